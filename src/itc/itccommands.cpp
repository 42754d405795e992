// The main window's titration-calorimetry commands: the thermodynamic report and the
// subtraction of a reference titration.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "itc/itcreport.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/boxstyle.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"

// The report is built as one string that serves both the file and the window, so what is shown is
// the text that was written.
void ZEZIWindow::CmDisplayThermoInfo() {
  MakeThermoFilename();
  // With no experiment in slot 1 the report is made for 20 degrees above the absolute offset.
  // Otherwise slot 1 alone sets the temperature, whatever its type, and other loaded experiments
  // are not averaged in.
  float T = _ABSOLUTETEMPERATURE_ + 20.0f;
  if (GetNExpAllocated() > 0 && ppAllExperiments[1])
    T = _ABSOLUTETEMPERATURE_ + ppAllExperiments[1]->fAverageTemperature;
  const std::string text = ThermoReportText(thermoinfofile, T, bXpContainITC) + " ";
  // The write comes before the display, and a failure returns here, so the report window opens
  // only on a file that exists.
  if (!plat::WriteFileAtomic(thermoinfofile, text)) {
    const std::string msg =
        plat::FileFailureText("could not open file " + thermoinfofile + " for writing", thermoinfofile, plat::FileAccess::Write);
    MessageBox(msg.c_str(), "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  OpenWrittenReport(thermoinfofile, "thermodynamic report", text, CommandLabel(CM_DISPLAYTHERMOINFO),
                    plat::MB_OK | plat::MB_ICONEXCLAMATION | plat::MB_FIXEDFONT);
}

namespace {

const char* kCaption = "SUBTRACT ITC REFERENCE";

// The range and null tests come before the array access, so any number can be passed, including
// the 0 that AskSlot gives for a cancel. A non-null result has NDAT and at least one scan, which
// is what lets the caller index scan 1.
CExperiment* ITCInSlot(int k) {
  if (k < 1 || k > iMaxExp || !ppAllExperiments) return nullptr;
  CExperiment* x = ppAllExperiments[k];
  return x && x->ExperimentType == ITC && x->NDAT && x->NFILES >= 1 ? x : nullptr;
}

// A slot number asked for by prompt; 0 (no experiment) when cancelled or beyond the slots.
int AskSlot(const char* prompt) {
  int n = 0;
  if (!AskCount(NumberPrompt::ExperimentSlot, &n, 1, prompt, kCaption)) return 0;
  return n <= iMaxExp ? n : 0;
}

struct PathParts {
  std::string dir, base, ext;  // dir ends with '/' when not empty; ext with its dot
};
// Splits at the last slash, then at the last dot of what follows: "a/b.c/run.1.dat" gives dir
// "a/b.c/", base "run.1" and ext ".dat".
PathParts Split(const std::string& p) {
  PathParts r;
  const std::size_t slash = p.find_last_of('/');
  std::string file = p;
  if (slash != std::string::npos) {
    r.dir = p.substr(0, slash + 1);
    file = p.substr(slash + 1);
  }
  // Searching the name without its directory keeps a dot in a folder name from being taken for the
  // extension.
  const std::size_t dot = file.find_last_of('.');
  r.base = dot == std::string::npos ? file : file.substr(0, dot);
  r.ext = dot == std::string::npos ? std::string() : file.substr(dot);
  return r;
}

}  // namespace

// Sample minus reference, injection by injection, with the confidence half-widths added in
// quadrature. Everything is computed aside and every file written before the sample changes,
// so a failed write leaves the loaded experiments as they were.
void ZEZIWindow::CmSubtractRefITC() {
  if (MessageBox("You need to have both sample and reference titration loaded as regular xps - "
                 "proceed?",
                 kCaption, plat::MB_YESNO) != plat::IDYES ||
      !bXpContainITC)
    return;
  int nITC = 0;
  for (int k = 1; k <= iMaxExp; ++k) nITC += ITCInSlot(k) ? 1 : 0;
  if (nITC < 2) return;
  const int s = AskSlot("which one is sample?(#)");
  CExperiment* xs = ITCInSlot(s);
  if (!xs) return;
  const int r = AskSlot("which one is reference?(#)");
  CExperiment* xr = ITCInSlot(r);
  if (!xr) return;
  if (r == s) {
    ErrorMessage("error: sample and reference must be two different experiments", 0);
    return;
  }
  // Only scan 1 of either experiment takes part. The equal counts checked next let one index run
  // through both sets of arrays.
  const int n = xs->NDAT[1];
  if (xr->NDAT[1] != n) return ErrorMessage("error: # of injections must be equal", 0);
  // Volumes are compared exactly, without tolerance, here and for each injection: heats are
  // subtracted by index, so injection k must mean the same step in both titrations.
  if (xr->ITCcellvolume != xs->ITCcellvolume) return ErrorMessage("error: cell volume must be equal", 0);
  for (int k = 1; k <= n; ++k)
    if (xr->ITCinjvol[k] != xs->ITCinjvol[k])
      return ErrorMessage("error: injection schedule must be same", 0);

  // The corrected heats and limits, aside.
  std::vector<float> heat(n + 1), up(n + 1), down(n + 1);
  auto hasLimits = [](const CExperiment* x) {
    return x->bWeightWithDataConfidenceLimit && x->ppADataConfidenceLimitUp &&
           x->ppADataConfidenceLimitDown && x->ppADataConfidenceLimitUp[1] &&
           x->ppADataConfidenceLimitDown[1];
  };
  // A combined half-width needs one from each titration, so limits on one side only are dropped
  // after the message, and the subtraction still goes ahead.
  const bool limits = hasLimits(xs) && hasLimits(xr);
  if (hasLimits(xs) != hasLimits(xr))
    ErrorMessage("only one of sample and reference carries confidence limits: the corrected "
                 "titration is saved without limits",
                 0);
  for (int l = 1; l <= n; ++l) {
    const float as = xs->ppAData[1][l], ar = xr->ppAData[1][l];
    heat[l] = as - ar;
    if (limits) {
      const float us = xs->ppADataConfidenceLimitUp[1][l], ur = xr->ppADataConfidenceLimitUp[1][l];
      const float ds = xs->ppADataConfidenceLimitDown[1][l],
                  dr = xr->ppADataConfidenceLimitDown[1][l];
      // Sample 10 with upper limit 13 and reference 2 with upper limit 6 give heat 8, half-width
      // sqrt(9 + 16) = 5 and upper limit 13. The lower side is worked out separately, so
      // asymmetric limits stay asymmetric.
      up[l] = heat[l] + std::sqrt((us - as) * (us - as) + (ur - ar) * (ur - ar));
      down[l] = heat[l] - std::sqrt((ds - as) * (ds - as) + (dr - ar) * (dr - ar));
    }
  }

  // Names: the data directory of the load string, the table's base name with "_corr".
  const std::string load = xs->LoadFilenamesString ? xs->LoadFilenamesString : "";
  const std::size_t q1 = load.find('"');
  // A missing first quote passes its npos on to q2, so either quote missing leaves the directory
  // empty and the new names relative.
  const std::size_t q2 = q1 == std::string::npos ? q1 : load.find('"', q1 + 1);
  std::string dataDir = q2 == std::string::npos ? std::string() : load.substr(q1 + 1, q2 - q1 - 1);
  // Two forms are kept: dirSlash builds file paths, while dataDir goes back into the load string
  // as it was read.
  std::string dirSlash = dataDir;
  if (!dirSlash.empty() && dirSlash.back() != '/') dirSlash += '/';
  const PathParts table = Split(xs->ppDataFileNames && xs->ppDataFileNames[1] ? xs->ppDataFileNames[1] : "");
  const std::string newName = table.base + "_corr" + table.ext;
  const std::string tablePath = dirSlash + newName;
  const std::string errorPath = dirSlash + table.base + "_corr.error-dat";
  // A sample never saved has no experiment file to name the new one after: it goes beside the
  // corrected table.
  const PathParts xpfile = Split(xs->ExperimentFileName ? xs->ExperimentFileName : "");
  const std::string xpPath = xs->bKnowExperimentFileName
                                 ? xpfile.dir + xpfile.base + "_corr" + xpfile.ext
                                 : dirSlash + table.base + "_corr.xp";

  // The table with the sample's stored concentrations and molar ratios and the new heats.
  std::vector<float> C(n + 2), X(n + 2), R(n + 1);
  // Concentrations have n + 1 states, state i + 1 following injection i, hence the size n + 2 for
  // 1-based use. X[1] keeps its initial 0, as no titrant has been added yet.
  C[1] = xs->ITCInicellconc;
  for (int i = 1; i <= n; ++i) {
    C[i + 1] = xs->ITCcellconc ? xs->ITCcellconc[i + 1] : 0.0f;
    X[i + 1] = xs->ITCinjconc ? xs->ITCinjconc[i + 1] : 0.0f;
    R[i] = xs->ppRData[1][i];
  }
  if (!WriteITCDatFile(tablePath.c_str(), n, R.data(), heat.data(), xs->ITCinjvol, X.data(),
                       C.data())) {
    ErrorMessage(
        plat::FileFailureText("\n\aAttention: could not open " + tablePath, tablePath, plat::FileAccess::Write).c_str(), 0);
    return;
  }
  if (limits) {
    std::string lines;
    char row[64];
    for (int l = 1; l <= n; ++l) {
      std::snprintf(row, sizeof row, "%1.6f\t%1.6f\n", up[l], down[l]);
      lines += row;
    }
    // The sample is still unchanged here, so this return has nothing to restore, though the table
    // written above stays on disk.
    if (!plat::WriteFileAtomic(errorPath, lines)) {
      ErrorMessage(
          plat::FileFailureText("\n\aAttention: could not open " + errorPath, errorPath, plat::FileAccess::Write).c_str(), 0);
      return;
    }
  }

  // Now the sample takes the corrected heats and names; it is put back if its file fails.
  std::vector<float> oldData(xs->ppAData[1] + 1, xs->ppAData[1] + 1 + n),
      oldFit(xs->ppAFit[1] + 1, xs->ppAFit[1] + 1 + n);
  // The fit is overwritten along with the data, so both arrays hold the corrected heats when the
  // experiment is saved.
  for (int l = 1; l <= n; ++l) xs->ppAData[1][l] = xs->ppAFit[1][l] = heat[l];
  const std::string newLoad = "\"" + dataDir + "\" \"\"" + newName + "\"";
  // The old strings are kept, not freed, until the save has succeeded, so undoing the change is
  // just a matter of putting the pointers back.
  char* oldLoad = xs->LoadFilenamesString;
  char* oldFile = xs->ppDataFileNames ? xs->ppDataFileNames[1] : nullptr;
  xs->LoadFilenamesString = new char[newLoad.size() + 1];
  std::snprintf(xs->LoadFilenamesString, newLoad.size() + 1, "%s", newLoad.c_str());
  if (xs->ppDataFileNames) {
    xs->ppDataFileNames[1] = new char[newName.size() + 1];
    std::snprintf(xs->ppDataFileNames[1], newName.size() + 1, "%s", newName.c_str());
  }
  if (!xs->SaveExperiment(this, xpPath.c_str())) {
    for (int l = 1; l <= n; ++l) {
      // The saved copies are 0-based while the experiment's arrays start at 1, hence l - 1.
      xs->ppAData[1][l] = oldData[l - 1];
      xs->ppAFit[1][l] = oldFit[l - 1];
    }
    delete[] xs->LoadFilenamesString;
    xs->LoadFilenamesString = oldLoad;
    if (xs->ppDataFileNames) {
      delete[] xs->ppDataFileNames[1];
      xs->ppDataFileNames[1] = oldFile;
    }
    return;
  }
  // From here the old strings have no other owner. oldFile is null when there was no name table,
  // which delete[] accepts.
  delete[] oldLoad;
  delete[] oldFile;
  RemoveExperiment(this, s);
  // Removing the sample moves later slots down by one: with s = 2 and r = 5 the reference is now
  // in slot 4, while with s = 5 and r = 2 it stays in 2. Neither xs nor xr may be used after this.
  RemoveExperiment(this, r > s ? r - 1 : r);
  // The corrected titration comes back from the file just saved, so it replaces both originals as
  // a newly loaded experiment.
  AddExperiment(this, xpPath.c_str());
}
