// Bringing saved experiments back into the collection, and writing experiments out again:
// plain and deep copies (with their data files), deletion with the data folder, and the local
// rms residual file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xpfile.h"
#include "experiments/xpshell.h"
#include "kit/numberprompt.h"
#include "kit/progressline.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

namespace fs = std::filesystem;

namespace {

// "loading %s   " at x 50, y 50 + 20 × slot, and the progress bar after it.
void ShowLoadingProgress(ZEZIWindow* w, int slot, const char* path) {
  // Without a window no bar is created, and CloseLoadingProgress later finds a null pointer and
  // returns.
  if (!w) return;
  const std::string text = std::string("loading ") + path + "   ";
  // Stays 0 when no device context is available, which selects the fixed bar position (10, 10)
  // below.
  int width = 0;
  if (auto dc = XPClientDC(w)) {
    dc->SetBkMode(plat::gdi::TRANSPARENT);
    // Slot 3 puts the text at y = 110 and the bar at y = 120. A text 200 wide starts the bar at x
    // = 255.
    dc->TextOut(50, 50 + 20 * slot, text);
    width = plat::gdi::EstimateTextWidth(text, 16);
  }
  // The global pointer owns the bar until CloseLoadingProgress deletes it.
  CPLLoadingProgress = new CProgressLine();
  if (width > 0) CPLLoadingProgress->Setup(w, width + 55, 60 + 20 * slot);
  else CPLLoadingProgress->Setup(w, 10, 10);
}

// Does nothing when no bar is open, so AddExperiment can call it after a failed load even in
// silenced mode, where none was created.
void CloseLoadingProgress(ZEZIWindow* w) {
  if (!CPLLoadingProgress) return;
  if (w) CPLLoadingProgress->Close(w);
  delete CPLLoadingProgress;
  // Resetting the pointer makes a second call harmless.
  CPLLoadingProgress = nullptr;
}

// AddExperiment runs this after a successful load and also when the array is full, but not after a
// cancelled or failed load.
void ClosingSteps(ZEZIWindow* w) {
  XPUpdateXPDependentMenu(w);
  SortExperiments();
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments[i]) ppAllExperiments[i]->RescaleToShowAllExperiments();
  if (!bAddExperimentSILENCED) PlayAllExperimentButtons(w);
}

// The data directory of an experiment: the first field of its location string.
std::string SourceDirectory(const CExperiment& x) {
  // A null location string is parsed as an empty one.
  const XpDataLocation loc =
      XpParseLocation(x.LoadFilenamesString ? x.LoadFilenamesString : "", x.ExperimentFileName);
  return loc.directory;
}

}  // namespace

// Returns the slot the experiment was loaded into, or 0 when the array is full, the user cancels
// or the load fails. The steps are: find a slot, settle the path, reload, ask for the partial
// specific volume if needed, then refresh the display.
int AddExperiment(ZEZIWindow* pTWindow, const char* pExperimentFilename) {
  if (!ppAllExperiments) AllocateExperimentArray();
  int slot = 0;
  // Slots are 1-based, so 0 can mean none found. The loop stops at the first gap: with slots 1 and
  // 3 taken it picks 2.
  for (int i = 1; i <= iMaxExp && slot == 0; ++i)
    if (!ppAllExperiments[i]) slot = i;
  if (slot == 0) {
    XPMessageBox(pTWindow, "AddExperiment: maximum # of experiments reached", "LOADING FAILED",
                 plat::MB_OK);
    ClosingSteps(pTWindow);
    return 0;
  }
  std::string path = pExperimentFilename ? pExperimentFilename : "";
  // Declining the question or cancelling the file choice returns before anything is allocated, so
  // the slot stays free and nothing needs undoing.
  if (!file_exists(path.c_str())) {
    char buf[600];
    std::snprintf(buf, sizeof buf, "could not find %s - locate manually?", path.c_str());
    if (XPMessageBox(pTWindow, buf, "RELOADING EXPERIMENT", plat::MB_YESNO) != plat::IDYES)
      return 0;
    char located[260] = "";
    std::snprintf(buf, sizeof buf, "locate %s", path.c_str());
    if (!XPGetAPath(pTWindow, located, sizeof located, buf)) return 0;
    path = located;
  }
  CExperiment* x = new CExperiment();
  // The experiment enters the array before its file is read, so the failure branch has to clear
  // the slot as well as delete the object.
  ppAllExperiments[slot] = x;
  x->iExperimentNumber = slot;
  if (!bAddExperimentSILENCED) ShowLoadingProgress(pTWindow, slot, path.c_str());
  // Taken before the reload, so that XPReportLoadFailed receives the message count from before
  // this attempt.
  const int shown = XPMessagesShown();
  if (!x->ReloadExperiment(pTWindow, path.c_str())) {
    XPReportLoadFailed(pTWindow, shown, path);
    delete x;
    // Loops over the array test for null, so a pointer left here would lead them to a deleted
    // object.
    ppAllExperiments[slot] = nullptr;
    CloseLoadingProgress(pTWindow);
    return 0;
  }
  const CExperiment* first = ppAllExperiments[1];
  // The question is put only while a single experiment is allocated and it sits in slot 1; later
  // additions keep the VBAR20 already set.
  if (GetNExpAllocated() == 1 && !bDontAskVBar20 && !bAllXpITC && first &&
      (first->ExperimentType == SEDVELOCITY || first->ExperimentType == SEDEQUILIBRIUM ||
       first->ExperimentType == MULTISEDEQ || first->ExperimentType == ISOTHERM)) {
    // VBAR20 takes the loaded value before the prompt, so that value stands if the user cancels.
    VBAR20 = x->VBAR;
    float v = VBAR20;
    if (AskNumber(NumberPrompt::PartialSpecificVolume, &v, VBAR20, true,
                  "partial spec. volume at 20C (ml/g) ", "MACROMOLECULAR PARAMETERS at 20C"))
      VBAR20 = v;
  }
  if (x->ExperimentType == SEDVELOCITY && x->DataType == INTERFERENCE) {
    if (bShowOnly3rdIFPoint) x->SetDisplayOnlyEveryNthPoint();
    else x->ResetDisplayOnlyEveryNthPoint();
  }
  XPConfigUnknown(pTWindow);
  if (!bAddExperimentSILENCED) CloseLoadingProgress(pTWindow);
  ClosingSteps(pTWindow);
  return slot;
}

// Saves the experiment file without the data file copying of DeepCopyExperimentToDisk. bInCopyX is
// set just for the duration of SaveExperiment and is cleared whether or not the save succeeds.
bool CExperiment::CopyExperimentToDisk(ZEZIWindow* pTWindow, const char* pSaveFileName) {
  bInCopyX = true;
  const bool ok = SaveExperiment(pTWindow, pSaveFileName);
  bInCopyX = false;
  return ok;
}

bool CExperiment::DeepCopyExperimentToDisk(ZEZIWindow* pTWindow, const char* pSaveFileName,
                                           bool bremoveTI) {
  // Clears bInCopyX on every way out, including the one where copying fails and the save is
  // skipped.
  struct Mark {
    bool& b;
    ~Mark() { b = false; }
  } mark{bInCopyX};
  bInCopyX = true;
  // The data files go first, and a failed copy stops the experiment file from being written.
  return CopyDataFilesBeside(pTWindow, pSaveFileName, bremoveTI) &&
         SaveExperiment(pTWindow, pSaveFileName);
}

// Copies each data file into a new folder beside the save file, named with a leading underscore:
// directory "d" and name "run" give "d/_run". The first failure returns false and leaves the files
// copied so far in place.
bool CExperiment::CopyDataFilesBeside(ZEZIWindow* pTWindow, const char* pSaveFileName,
                                      bool bremoveTI) {
  const std::string save = pSaveFileName ? pSaveFileName : "";
  const std::string base = XpDirectoryOf(save);
  const std::string folder = (base.empty() ? "" : base + "/") + "_" + XpNameOf(save);
  if (const std::error_code made = plat::CreateNewFolder(folder)) {
    XPMessageBox(pTWindow,
                 plat::FileFailureText("could not create new directory", folder, plat::FileAccess::MakeFolder, made)
                     .c_str(),
                 "", plat::MB_OK);
    return false;
  }
  std::error_code ec;
  std::string source = SourceDirectory(*this);
  // An empty source gets no separator, since "/" alone would turn relative file names into paths
  // from the root.
  if (!source.empty() && source.back() != '/' && source.back() != '\\') source += '/';
  for (int f = 1; f <= NFILES; ++f) {
    const std::string from = source + ppDataFileNames[f];
    const std::string to = folder + "/" + ppDataFileNames[f];
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      // The copy names whichever side failed: the data file read or the copy written.
      const bool unreadable = !!plat::ProbeFailure(from, plat::FileAccess::Read);
      XPMessageBox(pTWindow,
                   plat::FileFailureText("could not create new directory", unreadable ? from : to,
                                         unreadable ? plat::FileAccess::Read : plat::FileAccess::Write, ec)
                       .c_str(),
                   "", plat::MB_OK);
      return false;
    }
    // The subtraction reads and writes the copy, so the source data file keeps its noise. The
    // offset is the sum of both baselines, for example 0.02 + 0.01 = 0.03, and stays 0 unless the
    // RI noise is fitted locally and both arrays exist.
    if (bremoveTI) {
      float offset = 0.0f;
      if (blocalFitRINoise && pCommonRIBaseline && pCumCommonRIBaseline)
        offset = pCommonRIBaseline[f] + pCumCommonRIBaseline[f];
      SubtractOffsetAndTINoiseFromFile(pTWindow, to.c_str(), to.c_str(), offset);
    }
    if (ExperimentType == ITC) {
      const std::string name = ppDataFileNames[f];
      const auto dot = name.find_last_of('.');
      // "inj1.dat" has the companion "inj1.error-dat". The companion is optional: a missing one is
      // skipped without a message.
      const std::string err = (dot == std::string::npos ? name : name.substr(0, dot)) + ".error-dat";
      if (fs::exists(source + err)) {
        fs::copy_file(source + err, folder + "/" + err, fs::copy_options::overwrite_existing, ec);
        if (ec) {
          XPMessageBox(pTWindow,
                       plat::FileFailureText("could not copy error file", folder + "/" + err,
                                             plat::FileAccess::Write, ec)
                           .c_str(),
                       "", plat::MB_OK);
          return false;
        }
      }
    }
  }
  return true;
}

// Removes the experiment file, then the data files, then their folder, and stops at the first
// failure without restoring anything. A file that is already gone also counts as a failure,
// because fs::remove then returns false.
bool CExperiment::___DeleteAssociatedFiles___() {
  if (!bKnowExperimentFileName) return false;
  std::error_code ec;
  if (!fs::remove(ExperimentFileName, ec)) return false;
  std::string dir = SourceDirectory(*this);
  // For a relative path the data folder carries the underscore that CopyDataFilesBeside adds:
  // "data/run1" becomes "data/_run1", while "data/_run1" is left as it is.
  if (bExPathIsRelative) {
    const std::string last = XpNameOf(dir);
    if (!last.empty() && last[0] != '_') dir = XpDirectoryOf(dir) + "/_" + last;
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (int f = 1; f <= NFILES; ++f)
    if (!fs::remove(dir + ppDataFileNames[f], ec)) return false;
  // fs::remove takes away a directory only if it is empty, so a folder holding other files stays
  // and the result is false.
  return fs::remove(dir, ec);
}

// Builds the whole text in memory, one line per data set in time order, and writes it in a single
// step at the end.
bool CExperiment::MakeLocalRMSDFile(ZEZIWindow* pTWindow, const char* filename) {
  std::string out;
  char line[600];
  if (bKnowExperimentFileName)
    std::snprintf(line, sizeof line, "local rms error in individual data sets of %s\n",
                  ExperimentFileName);
  else
    std::snprintf(line, sizeof line, "local rms error in individual data sets\n");
  out += line;
  for (int c = 1; c <= NFILES; ++c) {
    const int s = CTIMEORDER[c];
    int from = 1, to = NDAT[s];
    // Both fit limits of the scan must be at least 1 before any window applies, including the
    // rotor stretch and sloped ones. Otherwise the whole scan, 1 to NDAT, is used.
    if (pFitLeftLimInd && pFitRightLimInd && pFitLeftLimInd[s] >= 1 && pFitRightLimInd[s] >= 1) {
      if (bCorrectRotorStretchTI && pStretchFitLeftLimInd && pStretchFitRightLimInd) {
        from = pStretchFitLeftLimInd[s];
        to = pStretchFitRightLimInd[s];
      } else if (bVelBoundSlope) {
        // A scan that is not visible gets the range 1 to 0, which runs the loop below zero times
        // and reports 0.
        from = iVelBoundVisible && iVelBoundVisible[s] ? iVelBoundMin[s] : 1;
        to = iVelBoundVisible && iVelBoundVisible[s] ? iVelBoundMax[s] : 0;
      } else {
        from = pFitLeftLimInd[s];
        to = pFitRightLimInd[s];
      }
    }
    double sum = 0.0;
    int n = 0;
    for (int i = from; i <= to; ++i, ++n) {
      const double r = static_cast<double>(ppAData[s][i]) - ppAFit[s][i];
      sum += r * r;
    }
    // A window without points has no rms: 0 is reported for it.
    const double rms = n > 0 ? std::sqrt(sum / n) : 0.0;
    std::snprintf(line, sizeof line, "%s - %f\n", ppDataFileNames[s], rms);
    out += line;
  }
  if (!plat::WriteFileAtomic(filename, out)) {
    std::snprintf(line, sizeof line, "could not open %s", filename);
    XPMessageBox(pTWindow, plat::FileFailureText(line, filename, plat::FileAccess::Write).c_str(), "ERROR", plat::MB_OK);
    return false;
  }
  return true;
}
