// Saving experiment files, fits and noise; removing and reordering experiments; editing files.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "experiments/xpcollection.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/ui/boxstyle.h"
#include "platform/ui/ui.h"
#include "shell/loadsave.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

const std::vector<std::pair<std::string, std::string>> kExperimentFilters = {
    {"Experiment Files (*.xp)", "*.xp"}, {"All Files (*.*)", "*.*"}};
const std::vector<std::pair<std::string, std::string>> kAllFilters = {{"All Files (*.*)", "*.*"}};

// A save dialog; the chosen path goes to OutputFileName. False on cancel.
bool SaveDialog(const char* title, const std::vector<std::pair<std::string, std::string>>& filters,
                const std::string& suggested, const char* defExt) {
  LoadOldDirFile(IniDirectory);
  plat::SaveFileRequest req;
  req.title = title;
  req.filters = filters;
  req.initialFolder = IniDirectory;
  req.suggestedName = suggested;
  req.defaultExtension = defExt;
  req.askOverwrite = true;
  const std::string path = plat::backend().saveFileDialog(req);
  if (path.empty()) return false;
  OutputFileName = path;
  return true;
}

CExperiment* Slot(int i) {
  return (ppAllExperiments && i >= 1 && i <= iMaxExp) ? ppAllExperiments[i] : nullptr;
}

// The name the save dialog offers for an experiment: its own file, or the folder of its data
// with the name of its first data file and ".xp".
std::string SuggestedXpName(const CExperiment& x) {
  if (x.bKnowExperimentFileName) return x.ExperimentFileName;
  std::string dir = x.pDataDirectory ? x.pDataDirectory : "";
  const std::string first = (x.ppDataFileNames && x.NFILES >= 1) ? x.ppDataFileNames[1] : "";
  return dir + first + ".xp";
}

// Asks experiment numbers in a loop; `each` runs for every occupied slot named.
template <typename Fn>
void AskEachExperiment(const char* prompt, const char* caption, Fn each) {
  int n = 1;
  for (;;) {
    int k = n;
    if (!AskCount(NumberPrompt::ExperimentSlotOrNone, &k, n, prompt, caption)) return;
    if (k == 0 || !Slot(k)) return;
    each(k);
    n = std::min(k + 1, iMaxExp);
    if (n > GetNExpAllocated()) return;
  }
}

}  // namespace

void ZEZIWindow::CmSaveExperiment() {
  const int which = bSaveWhichOneIsNew ? newExperimentNumber : 1;
  if (bSaveWhichOneIsNew || GetNExpAllocated() == 1) {
    CExperiment* x = Slot(which);
    if (!x) return;
    if (!bSaveWhichOneIsNew) CmModifyExperiment(which);
    if (SaveDialog("save experiment xp file as", kExperimentFilters, SuggestedXpName(*x), "*"))
      x->SaveExperiment(this, OutputFileName.c_str());
    else if (bSaveWhichOneIsNew) {
      // Cancelling the file of a freshly loaded experiment cancels the load.
      RemoveExperiment(this, x->iExperimentNumber);
      newExperimentNumber = 0;
    }
    return;
  }
  AskEachExperiment("save experiment #", "SAVE EXPERIMENT", [&](int k) {
    CmModifyExperiment(k);
    if (SaveDialog("save experiment data as", kExperimentFilters, SuggestedXpName(*Slot(k)), "*"))
      Slot(k)->SaveExperiment(this, OutputFileName.c_str());
  });
}

// An experiment never saved has no file of its own ("not saved" or its data folder): it is
// left out rather than written under that text. The files are written together: all are
// replaced, or none.
void ZEZIWindow::CmSaveAll() {
  // Said where the user gave the command; Update Configuration runs it as well.
  if (OutermostCommand() == CM_SAVEALL && NoDataSaid(CommandLabel(CM_SAVEALL), "the experiments saved are the loaded ones"))
    return;
  plat::FileSet files;
  for (int i = 1; i <= iMaxExp; ++i)
    if (CExperiment* x = Slot(i); x && x->bKnowExperimentFileName && x->NFILES > 0)
      files.Add(x->ExperimentFileName, x->FormatExperimentFile(x->ExperimentFileName));
  if (!files.Empty()) CommitConfigFiles(this, files, true);
}

bool ZEZIWindow::SaveAllForExit() {
  plat::FileSet files;
  std::vector<std::pair<CExperiment*, std::string>> named;  // take their new file after
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = Slot(i);
    if (!x || x->NFILES == 0) continue;  // no data, nothing to keep
    std::string path = x->ExperimentFileName;
    if (!x->bKnowExperimentFileName) {
      if (!SaveDialog("save experiment xp file as", kExperimentFilters, SuggestedXpName(*x), "*"))
        return false;
      path = OutputFileName;
      named.emplace_back(x, path);
    }
    files.Add(path, x->FormatExperimentFile(path.c_str()));
  }
  if (!files.Empty() && !CommitConfigFiles(this, files, true)) return false;
  if (!bDoNotRenameXps)
    for (const auto& [x, path] : named) {
      std::snprintf(x->ExperimentFileName, 260, "%s", path.c_str());
      x->bKnowExperimentFileName = true;
    }
  return true;
}

namespace {

// "#2 (xp2.xp)": the experiment in slot i by its number and file, as the user knows it.
std::string ExperimentInWords(int i) {
  const CExperiment* x = ppAllExperiments[i];
  std::string s = "#" + std::to_string(i);
  if (x && x->bKnowExperimentFileName && x->ExperimentFileName && x->ExperimentFileName[0])
    s += " (" + std::filesystem::path(x->ExperimentFileName).filename().string() + ")";
  return s;
}

// "#1 (xp1.xp), #2 (xp3.xp)": every loaded experiment.
std::string LoadedExperimentsInWords() {
  std::string s;
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments[i]) s += (s.empty() ? "" : ", ") + ExperimentInWords(i);
  return s.empty() ? "none" : s;
}

}  // namespace

void ZEZIWindow::CmRemoveExperiment() {
  ConcLinkButtonsKill();
  if (GetNExpAllocated() == 1) {
    RemoveExperiment(this, 1);
    ExPaint();
  } else {
    // The first ask offers experiment #1. Once one went, the numbers of those after it move up:
    // the next ask says which went and what is left, and offers none (0), so that a Return
    // removes nothing the user did not choose.
    std::string said;
    for (;;) {
      int v = said.empty() ? 1 : 0;
      const std::string prompt = said + "remove experiment#" + (said.empty() ? "" : " (0: none)");
      if (!AskCount(said.empty() ? NumberPrompt::ExperimentSlot : NumberPrompt::ExperimentSlotOrNone, &v, v,
                    prompt.c_str(), "REMOVE EXPERIMENT FROM ANALYSIS"))
        break;
      const CExperiment* x = v >= 1 && v <= iMaxExp ? ppAllExperiments[v] : nullptr;
      if (!x) {
        if (v == 0) break;
        said = "there is no experiment #" + std::to_string(v) + "; loaded: " + LoadedExperimentsInWords() + "\n";
        continue;
      }
      const std::string went = ExperimentInWords(v);
      if (!RemoveExperiment(this, v)) {
        ExPaint();
        MessageBox(("experiment " + went + " was removed; no experiment is left").c_str(),
                   "REMOVE EXPERIMENT FROM ANALYSIS", plat::MB_OK);
        break;
      }
      ExPaint();
      said = "experiment " + went + " was removed; left: " + LoadedExperimentsInWords() + "\n";
    }
  }
  ConfigUnknown();
  CmDataRange();
  if (GetNExpAllocated() == 0) ExPaint();
}

void ZEZIWindow::CmSwitchXp() {
  ConcLinkButtonsKill();
  const int n = GetNExpAllocated();
  const std::string caption = CommandLabel(CM_SWITCHXP);
  if (NoDataSaid(caption, "the order switched is that of the loaded experiments")) return;
  if (n < 2) {
    MessageBox("one experiment is loaded: the order switched is that of two or more - load another experiment",
               caption.c_str(), plat::MB_OK);
    return;
  }
  if (n == 2) {
    SwitchExperiments(1, 2);
  } else {
    int i = 1, j = 1;
    if (!AskCount(NumberPrompt::ExperimentSlot, &i, 1, "switch experiment#", "SWITCH EXPERIMENT FROM ANALYSIS"))
      return;
    if (!AskCount(NumberPrompt::ExperimentSlot, &j, i, "with experiment#", "SWITCH EXPERIMENT FROM ANALYSIS")) return;
    if (i < 1 || i > n || j < 1 || j > n || i == j) return;
    SwitchExperiments(std::min(i, j), std::max(i, j));
  }
  CmDataRange();
  ExPaint();
}

void ZEZIWindow::CmEditDataFiles() {
  plat::OpenFileRequest req;
  req.title = "Select File to Edit";
  req.filters = {{"Experiment files (*.xp)", "*.xp*"}, {"All Files (*.*)", "*.*"}};
  const std::vector<std::string> chosen = plat::backend().openFileDialog(req);
  if (chosen.empty()) return;
  OpenFileForEditing(chosen.front().c_str());
}

void ZEZIWindow::CmSaveFit() {
  if (NoDataSaid(CommandLabel(CM_SAVEFIT), "the fit saved is that of a loaded experiment")) return;
  if (!CExperiment::ExportsAvailable()) {  // said before any file or noise is asked for
    CommandNotAvailable("Save Fit Data");
    return;
  }
  auto one = [&](int k) {
    CExperiment* x = Slot(k);
    if (!x) return;
    const bool chosen =
        SaveDialog("save fit in (specify directory and dummy name)", kAllFilters, "", "DAT");
    if (chosen) {
      float noise = 0.0f;
      AskNumber(NumberPrompt::NoiseLevel, &noise, 0.0f, true, "add noise?", "SAVE EXPERIMENT");
      x->SaveFit(this, OutputFileName.c_str(), noise);
    }
    // The partial-boundary raw data go to the name just confirmed, never to a stale one.
    const bool sed = x->ExperimentType == SEDVELOCITY || x->ExperimentType == SEDEQUILIBRIUM ||
                     x->ExperimentType == MULTISEDEQ;
    if (chosen && sed && x->bPartialBoundaryFit &&
        MessageBox("save partial boundary raw data set?", "SAVE EXPERIMENT", plat::MB_YESNO) ==
            plat::IDYES)
      x->SaveRawDataFilesLim(OutputFileName.c_str(), false);
  };
  if (GetNExpAllocated() == 1) one(1);
  else AskEachExperiment("save experiment #", "SAVE EXPERIMENT", one);
}

void ZEZIWindow::CmSaveTINoise() {
  if (NoDataSaid(CommandLabel(CM_SAVETINOISE), "the noise saved is the one fitted to a loaded experiment")) return;
  if (!CExperiment::ExportsAvailable()) {
    CommandNotAvailable("save TI Noise in file");
    return;
  }
  auto one = [&](int k) {
    CExperiment* x = Slot(k);
    if (!x || !NoiseFittedOrSaid(x->blocalFitTimeIndepNoise, k, "TI", CommandLabel(CM_SAVETINOISE))) return;
    plat::SaveFileRequest req;
    req.title = "save time independent noise component as";
    req.filters = kAllFilters;
    req.suggestedName = "TIN.rxx";
    req.askOverwrite = true;
    const std::string path = plat::backend().saveFileDialog(req);
    if (path.empty()) return;
    OutputFileName = path;
    x->SaveTimeIndependentNoise(OutputFileName.c_str());
  };
  if (GetNExpAllocated() == 1) one(1);
  else AskEachExperiment("of which experiment?", "SAVE SYSTEMATIC NOISE", one);
}

// "Display Local RMS Errors": the rms residual of every data set of one experiment, written to
// "localrmsd.txt" in the work folder and opened in the text editor.
void ZEZIWindow::CmLocalRmsd() {
  const int n = GetNExpAllocated();
  if (NoDataSaid(CommandLabel(CM_LOCALRMSD), "the local errors shown are those of a loaded experiment's fit")) return;
  int k = 1;
  if (n > 1) {
    if (!AskCount(NumberPrompt::ExperimentSlot, &k, 1, "Data Set #", "COPY DATA TABLE")) return;
  }
  CExperiment* x = Slot(k);
  if (!x) return;
  const std::string file = std::string(TEMPPATH) + "localrmsd.txt";
  if (x->MakeLocalRMSDFile(this, file.c_str()))
    OpenWrittenReport(file, "local rms report", CommandLabel(CM_LOCALRMSD), plat::MB_OK | plat::MB_FIXEDFONT);
}
