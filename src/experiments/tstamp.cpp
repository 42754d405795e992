// The scan time-stamp check: the spread of the elapsed times recorded in the scan headers is
// compared with the spread of the files' modification times.
#include <cmath>
#include <cstring>
#include <string>

#include "experiments/tstamp.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "kit/sounds.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/filetimes.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

// The table owns its strings. There is one for the whole program, so building it for one
// experiment discards that of another.
char** ppLoadFileNamesTable = nullptr;
int iFileNamesTableSize = 0;

void ZEZIWindow::CmCheckTimestamps() {
  if (MessageBox("Always Check Timestamps Automatically?", "SET PREFERENCE", plat::MB_YESNO) ==
      plat::IDYES) {
    float t = 0.0f;
    // A Cancel at the threshold leaves the preference, and its file, as they were.
    if (!AskNumber(NumberPrompt::TimestampThreshold, &t, static_cast<float>(TIMESTAMPTHRESHOLD), true,
                   "threshold for correction factor", "SET PREFERENCE"))
      return;
    bAlwaysCheckFileTimestamp = true;
    TIMESTAMPTHRESHOLD = BoundedTimestampThreshold(t);
  } else {
    bAlwaysCheckFileTimestamp = false;
  }
  // The sign carries the switch, the magnitude the threshold.
  double scale = bAlwaysCheckFileTimestamp ? 100000.0 : -100000.0;
  // A threshold of 1.25 is stored as 25000 with the check on and as -25000 with it off.
  ChangeIniParams(10, static_cast<int>(std::floor((TIMESTAMPTHRESHOLD - 1.0) * scale)));
  CheckMenuItem(CM_CHECKTIMESTAMPS, bAlwaysCheckFileTimestamp);
}

// Clearing the pointer and the size afterwards lets this be called again with no table present, as
// the builder does before each build.
void CExperiment::DeleteLoadFileNameTable() {
  if (ppLoadFileNamesTable) {
    for (int i = 1; i <= iFileNamesTableSize; ++i) delete[] ppLoadFileNamesTable[i];
    delete[] ppLoadFileNamesTable;
  }
  ppLoadFileNamesTable = nullptr;
  iFileNamesTableSize = 0;
}

// Lists the paths in the order of CTIMEORDER, which must be filled before. excludenb is a scan
// number, not a place in time: with the order 2, 3, 1 and excludenb 3, the table holds scans 2 and
// 1. Zero or less keeps every scan.
void CExperiment::MakeReducedLoadFileNameTable(int excludenb) {
  DeleteLoadFileNameTable();
  std::string dir;
  if (LoadFilenamesString) {
    // LoadVUZData writes this string with the directory in the first pair of quotes, followed by
    // the file names in a second pair.
    const char* q1 = std::strchr(LoadFilenamesString, '"');
    const char* q2 = q1 ? std::strchr(q1 + 1, '"') : nullptr;
    if (q1 && q2) dir.assign(q1 + 1, q2);
  }
  // The loader strips trailing slashes, which leaves the root directory empty; this turns it back
  // into "/".
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
  int size = excludenb > 0 ? NFILES - 1 : NFILES;
  if (size < 0) size = 0;
  // The zeroed slots keep index 0 and the entries past the last path null.
  ppLoadFileNamesTable = new char*[size + 2]();
  int k = 0;
  for (int c = 1; c <= NFILES && k < size; ++c) {
    int f = CTIMEORDER[c];
    if (f == excludenb) continue;
    std::string p = dir + (ppDataFileNames && ppDataFileNames[f] ? ppDataFileNames[f] : "");
    char* t = new char[p.size() + 1];
    std::memcpy(t, p.c_str(), p.size() + 1);
    ppLoadFileNamesTable[++k] = t;
  }
  iFileNamesTableSize = k;
}

namespace {
void CouldNotOpen(const char* path) {
  const std::string t =
      plat::FileFailureText(std::string("\n\aAttention: could not open ") + path, path, plat::FileAccess::Read);
  ErrorMessage(t.c_str(), 0);
}
}  // namespace

// Returns the files' time spread over the recorded one: files 3960 s apart against 3600 s recorded
// give 1.1. Fewer than two scans, or a file whose time cannot be read, give 1.0, the latter with
// *perrors set. The two arrays, when asked for, run from 1 to NFILES and pass to the caller to
// free; on an early return their pointers are not written.
double CExperiment::CheckElapsedTimesAgainstFileStamp(bool* perrors, double** ppElapsedRecorded,
                                                      double** ppElapsedFile) {
  if (perrors) *perrors = false;
  if (NFILES < 2) return 1.0;
  MakeReducedLoadFileNameTable(0);
  const int n = iFileNamesTableSize;
  int64_t tfirst = 0, tlast = 0;
  if (!plat::GetModificationSeconds(ppLoadFileNamesTable[1], &tfirst)) {
    CouldNotOpen(ppLoadFileNamesTable[1]);
    DeleteLoadFileNameTable();
    if (perrors) *perrors = true;
    return 1.0;
  }
  if (!plat::GetModificationSeconds(ppLoadFileNamesTable[n], &tlast)) {
    CouldNotOpen(ppLoadFileNamesTable[n]);
    DeleteLoadFileNameTable();
    if (perrors) *perrors = true;
    return 1.0;
  }
  const double fileSpread = static_cast<double>(tlast - tfirst);
  const double t0 = pAllParams[CTIMEORDER[1]].RealTime;
  const double recSpread = pAllParams[CTIMEORDER[NFILES]].RealTime - t0;
  // A recorded spread under a minute is too short for a ratio; the 0 also avoids dividing by zero
  // and is taken by CheckIsTimestampBad as no information.
  const double ratio = recSpread >= 60.0 ? fileSpread / recSpread : 0.0;
  double* rec = dvector(1, NFILES);
  double* fil = dvector(1, NFILES);
  // The ratio is already settled by the first and last scans; this pass fills the elapsed times of
  // each scan, counted from the first, and still fails the check if a file in between cannot be
  // read.
  for (int c = 1; c <= n; ++c) {
    int64_t t = 0;
    if (!plat::GetModificationSeconds(ppLoadFileNamesTable[c], &t)) {
      CouldNotOpen(ppLoadFileNamesTable[c]);
      free_dvector(rec, 1, NFILES);
      free_dvector(fil, 1, NFILES);
      DeleteLoadFileNameTable();
      if (perrors) *perrors = true;
      return 1.0;
    }
    rec[c] = pAllParams[CTIMEORDER[c]].RealTime - t0;
    fil[c] = static_cast<double>(t - tfirst);
  }
  if (ppElapsedRecorded)
    *ppElapsedRecorded = rec;
  else
    free_dvector(rec, 1, NFILES);
  if (ppElapsedFile)
    *ppElapsedFile = fil;
  else
    free_dvector(fil, 1, NFILES);
  DeleteLoadFileNameTable();
  return ratio;
}

// The first and last scans in time decide the result, and perror reports an unmarked scan between
// them after a marked first one. Without scans it returns true, so the caller stops before
// touching files.
bool CExperiment::AllScansTimeStampCorrected(bool* perror) {
  if (perror) *perror = false;
  if (NFILES < 1 || !pAllParams || !CTIMEORDER) return true;
  auto marked = [this](int c) { return HasTimeCheckedMarker(pAllParams[CTIMEORDER[c]].commentline); };
  const bool first = marked(1), last = marked(NFILES);
  if (first)
    for (int c = 2; c < NFILES; ++c)
      if (!marked(c) && perror) *perror = true;
  return first && last;
}

// *pcorrfactor is written only when the result is true: 0 for a mix of corrected and uncorrected
// scans, otherwise the measured ratio. The caller should set it beforehand, as LoadVUZData does
// with 1.0.
bool CExperiment::CheckIsTimestampBad(ZEZIWindow* pTWindow, double* pcorrfactor) {
  bool mixed = false;
  const bool all = AllScansTimeStampCorrected(&mixed);
  if (mixed) {
    ErrorMessage("Attention: some scans time corrected, others not", 0);
    if (pcorrfactor) *pcorrfactor = 0.0;
    return true;
  }
  if (all) return false;
  bool errors = false;
  double ratio = CheckElapsedTimesAgainstFileStamp(&errors, nullptr, nullptr);
  // Besides the 0 for a short recording, this catches files stamped almost together, as copying
  // can do: 5 s against 3600 s gives about 0.001.
  if (ratio <= 0.1) {
    plat::MessageBox("Attention: no time stamp information available", "CHECK TIME STAMP",
                     plat::MB_YESNO, pTWindow != nullptr);
    return false;
  }
  // Only files spread wider than the headers say count as bad: with a threshold of 1.05, 1.1 is
  // reported and 1.03 passes.
  if (ratio > TIMESTAMPTHRESHOLD) {
    if (pcorrfactor) *pcorrfactor = ratio;
    return true;
  }
  return false;
}
