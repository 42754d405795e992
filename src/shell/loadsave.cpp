// The load commands of the main window, dropped files, saving, removing and reordering
// experiments, and the file-dialog services every subsystem uses.
#include "shell/loadsave.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "distributions/prior.h"
#include "evaluation/families.h"
#include "experiments/xpcollection.h"
#include "experiments/xpfile.h"
#include "experiments/xpshell.h"
#include "kit/numberprompt.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

// Turns a menu command or a dropped path into a loaded experiment, and supplies path dialogs to
// the rest of the window. A data load runs through the globals below: CmLoadExperiment fills
// DataFileList from its dialog, or takes the list EvDropFiles left there, then passes the folder
// and the joined names to AddExperiment. The outcome comes back in newExperimentNumber, where a
// value above 0 means that an experiment was added; the caption, the CmEnterVBar prompt and the
// save step depend on it. Experiment files (.xp) take the shorter way through AddExperimentFile.
std::string DataFileDirectory;
std::vector<std::string> DataFileList;
std::string IniDirectory;
std::string OutputFileName;
bool bFilePathDropped = false;
bool bSaveWhichOneIsNew = false;
// Holds back the CmEnterVBar prompt that can follow a load; EvDropFiles sets it for the duration
// of one file and then restores it.
bool bDontAskVBar20 = false;
// The n last accepted at the prompt of a velocity load, offered as the default at the next one.
int nskipfiles = 1;

std::string JoinLoadNames(const std::vector<std::string>& names) { return XpJoinNames(names); }

namespace {

using Filters = std::vector<std::pair<std::string, std::string>>;

// The lists are function statics, so the returned reference stays valid after the call. The three
// sedimentation types share one list, and a type without a case gets the all-files filter.
const Filters& FiltersOf(int type) {
  static const Filters auc = {{"All AUC Files (*.IP*;*.R*; *.F*)", "*.IP*;*.R*;*.F*"},
                              {"AUC Interference Files (*.IP*)", "*.IP*"},
                              {"AUC Absorbance Files (*.R*)", "*.R*"},
                              {"AUC Fluorescence Files (*.F*)", "*.F*"},
                              {"cell 1 (*.*1)", "*.*1"},
                              {"cell 2 (*.*2)", "*.*2"},
                              {"cell 3 (*.*3)", "*.*3"}};
  static const Filters dls = {{"DLS Files (*.dlsdat)", "*.dlsdat"}, {"All Files (*.*)", "*.*"}};
  static const Filters itc = {{"Exported NITPIC file (*.nitpic)", "*.nitpic"},
                              {"Exported ndh files  (*.DAT)", "*.DAT"},
                              {"Exported bnw files  (*.bnw)", "*.bnw"},
                              {"raw itc files  (*.itc)", "*.itc"},
                              {"All Files (*.*)", "*.*"}};
  static const Filters iso = {{"Isotherm Files (*.isotherm)", "*.isotherm"},
                              {"All Files (*.*)", "*.*"}};
  static const Filters surf = {{"Isotherm Files (*.surfisotherm)", "*.surfisotherm"},
                               {"All Files (*.*)", "*.*"}};
  static const Filters spr = {
      {"Surface Binding Solution Competition Files (*.sprsolc)", "*.sprsolc"},
      {"All Files (*.*)", "*.*"}};
  static const Filters spectro = {{"Steady-State Spectroscopy (*.siso)", "*.siso"},
                               {"All Files (*.*)", "*.*"}};
  static const Filters aniso = {
      {"Fluorescence Steady-State Anisotropy Files (*.faniso)", "*.faniso"},
      {"Steady-State Spectroscopy (*.siso)", "*.siso"},
      {"All Files (*.*)", "*.*"}};
  static const Filters all = {{"All Files (*.*)", "*.*"}};
  switch (type) {
    case SEDVELOCITY: case SEDEQUILIBRIUM: case MULTISEDEQ: return auc;
    case DLS: return dls;
    case ITC: return itc;
    case ISOTHERM: return iso;
    case SURFBIND: return surf;
    case SPRSOLCOMP: return spr;
    case SPECTROSCOPY: return spectro;
    case ANISOTROPY: return aniso;
    default: return all;
  }
}

const Filters kExperimentFilters = {{"Experiment Files (*.xp)", "*.xp"}, {"All Files (*.*)", "*.*"}};
const Filters kAllFilters = {{"All Files (*.*)", "*.*"}};

// Accepts both kinds of separator and drops the last one: "D:/run/a.xp" gives "D:/run", while a
// bare name gives an empty string.
std::string FolderOf(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? std::string() : path.substr(0, p);
}
std::string NameOf(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

void LoadIniDirectory() { LoadOldDirFile(IniDirectory); }

// Expects the extension with its dot and compares it exactly, so just the spellings listed here
// match. No extension leads to a sedimentation type, and NONE makes EvDropFiles pass over the
// file.
int ExtensionType(const std::string& ext) {
  if (ext == ".dlsdat") return DLS;
  if (ext == ".dat" || ext == ".DAT" || ext == ".itc" || ext == ".ITC" || ext == ".bnw") return ITC;
  if (ext == ".sprsolc" || ext == ".SPRSOLC") return SPRSOLCOMP;
  if (ext == ".siso" || ext == ".SISO") return SPECTROSCOPY;
  if (ext == ".faniso" || ext == ".FANISO") return ANISOTROPY;
  if (ext == ".surfisotherm") return SURFBIND;
  if (ext == ".isotherm") return ISOTHERM;
  return NONE;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& LoadFileFilters(int type) {
  return FiltersOf(type);
}

// ---- file-dialog services ----

void ZEZIWindow::ResetIniDirectory() { LoadIniDirectory(); }

bool ZEZIWindow::DoesFileExist(const char* filename) {
  std::string text;
  // A null name counts as a missing file; testing it first keeps the null from reaching
  // file_exists.
  return filename && file_exists(filename);
}

// Returns false and leaves filename untouched when the dialog is cancelled. The path is written
// with snprintf, so nchar must be the size of the caller's buffer, terminating zero included; a
// longer path is cut.
bool ZEZIWindow::GetAPath(char* filename, int nchar, const char* title) {
  LoadIniDirectory();
  plat::OpenFileRequest req;
  req.title = title;
  req.filters = kAllFilters;
  req.initialFolder = IniDirectory;
  const std::vector<std::string> paths = plat::backend().openFileDialog(req);
  if (paths.empty()) return false;
  std::snprintf(filename, static_cast<std::size_t>(nchar), "%s", paths.front().c_str());
  return true;
}

// The filter argument serves as the default extension and may be null; the list shown in the
// dialog is the all-files one. As in GetAPath, filename changes only on success.
bool ZEZIWindow::GetASavePath(char* filename, int nchar, const char* title, const char* filter) {
  LoadIniDirectory();
  plat::SaveFileRequest req;
  req.title = title;
  req.filters = kAllFilters;
  req.initialFolder = IniDirectory;
  req.defaultExtension = filter ? filter : "";
  req.askOverwrite = true;
  const std::string path = plat::backend().saveFileDialog(req);
  if (path.empty()) return false;
  std::snprintf(filename, static_cast<std::size_t>(nchar), "%s", path.c_str());
  return true;
}

// filename is input and output: on entry it must hold the suggested path, whose folder the dialog
// opens in instead of IniDirectory, and on success it is overwritten with the choice. The dialog
// is told not to ask about overwriting, unlike in GetASavePath, so a caller that needs the
// question has to ask it.
bool ZEZIWindow::SuggestASavePath(char* filename, int nchar, const char* title, const char* filter) {
  plat::SaveFileRequest req;
  req.title = title;
  req.filters = kAllFilters;
  req.suggestedName = filename;
  req.initialFolder = FolderOf(filename);
  req.defaultExtension = filter ? filter : "";
  req.askOverwrite = false;
  const std::string path = plat::backend().saveFileDialog(req);
  if (path.empty()) return false;
  std::snprintf(filename, static_cast<std::size_t>(nchar), "%s", path.c_str());
  return true;
}

// Returns filename itself when the file exists or the user has located another one; in the second
// case the buffer has been rewritten, so nchar must be its full size. Null means that the file is
// missing and bfix is off, or that the user declined or cancelled. A path picked in the dialog is
// not tested again.
char* ZEZIWindow::ValidatePath(char* filename, int nchar, bool bfix) {
  if (DoesFileExist(filename)) return filename;
  if (!bfix) return nullptr;
  char buf[600];
  std::snprintf(buf, sizeof buf, "cannot find %s - locate manually?", filename);
  if (MessageBox(buf, "FILE ERROR", plat::MB_YESNO) != plat::IDYES) return nullptr;
  std::snprintf(buf, sizeof buf, "locate %s", filename);
  return GetAPath(filename, nchar, buf) ? filename : nullptr;
}

// ---- loading ----

void ZEZIWindow::CmLoadExperiment(int type) {
  ConcLinkButtonsKill();
  LoadIniDirectory();
  if (!bFilePathDropped) {
    DataFileList.clear();
    plat::OpenFileRequest req;
    req.title = "select files";
    req.filters = FiltersOf(type);
    req.initialFolder = IniDirectory;
    // Several files chosen together go into one AddExperiment call as one experiment load; the
    // equilibrium type takes a single file.
    req.multiple = type != SEDEQUILIBRIUM;
    const std::vector<std::string> chosen = plat::backend().openFileDialog(req);
    if (chosen.empty()) {
      UpdateXPDependentMenu();
      CmDataRange();
      ExPaint();
      return;
    }
    DataFileList = chosen;
  }
  if (DataFileList.empty()) return;
  // The first file's folder stands for the whole load, because the other paths are cut down to
  // their names below. The files of one load must therefore share a folder.
  DataFileDirectory = FolderOf(DataFileList.front());
  if (type == SEDVELOCITY) {
    int n = std::max(1, nskipfiles);
    if (!AskCount(NumberPrompt::LoadEveryNth, &n, n, "load every n'th file:", "LOAD FILES")) {
      // Cancelled: nothing is loaded.
      UpdateXPDependentMenu();
      CmDataRange();
      ExPaint();
      return;
    }
    nskipfiles = n < 1 ? 1 : n;  // 0 loads every file
  }
  if (type == SEDVELOCITY || type == MULTISEDEQ)
    SaveOldDirFile((DataFileDirectory + "/").c_str(), 0);
  std::vector<std::string> names;
  for (const std::string& p : DataFileList) names.push_back(NameOf(p));
  // A raw .itc file chosen alone ends here without being loaded; the user is pointed to NITPIC and
  // may start it with that file.
  if (type == ITC && names.size() == 1) {
    const std::string& n = names.front();
    // The length test comes first because size() is unsigned: for a name of 3 characters, size() -
    // 4 would wrap round to a huge position and compare would throw.
    if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".itc") == 0) {
      MessageBox("Please load .itc data file in NITPIC first, then import xp-file to TALVORN",
                 "LOAD ITC DATA", plat::MB_OK);
      if (MessageBox("do you want to start NITPIC?", "LOAD ITC DATA", plat::MB_YESNO) ==
          plat::IDYES)
        CallNITPIC(DataFileList.front().c_str());
      return;
    }
  }
  // Kept so that the window title can go back to it if the files are refused or the save step
  // below drops the experiment.
  const std::string before = host_.Caption();
  const std::string caption = DataFileDirectory + "/" + names.front() + "...";
  SetCaption(caption);
  plat::backend().setCursor(plat::Cursor::Wait);
  AddExperiment(this, DataFileDirectory.c_str(), JoinLoadNames(names).c_str(),
                static_cast<EXPERIMENTTYPE>(type));
  // Forgetting the configuration reset the caption: the load's caption stays, or, when the
  // files were refused, the one from before (the window shows nothing of them).
  SetCaption(newExperimentNumber > 0 ? caption : before);
  // The question comes just for the listed types and when this load brought in the sole
  // experiment. With one already present GetNExpAllocated() gives 2, and CmEnterVBar is not
  // called.
  if (newExperimentNumber > 0 && GetNExpAllocated() == 1 && !bNonIdealMode && !bDontAskVBar20 &&
      (type == SEDVELOCITY || type == SEDEQUILIBRIUM || type == MULTISEDEQ || type == ISOTHERM))
    CmEnterVBar();
  plat::backend().setCursor(plat::Cursor::Arrow);
  if (newExperimentNumber > 0) {
    // The flag covers this one call and is taken back at once, so that a later save command is not
    // directed to the newest experiment.
    bSaveWhichOneIsNew = true;
    CmSaveExperiment();
    bSaveWhichOneIsNew = false;
    if (newExperimentNumber == 0) SetCaption(before);  // its file was cancelled: nothing added
  }
  UpdateXPDependentMenu();
  CmDataRange();
  ExPaint();
}

// The load commands differ just in the type, which selects the filters, the multiple-file choice
// and the prompts inside CmLoadExperiment.
void ZEZIWindow::CmLoadVelocityExperiment() { CmLoadExperiment(SEDVELOCITY); }
void ZEZIWindow::CmLoadEquilibriumyExperiment() { CmLoadExperiment(SEDEQUILIBRIUM); }
void ZEZIWindow::CmLoadMultiEQExperiment() { CmLoadExperiment(MULTISEDEQ); }
void ZEZIWindow::CmLoadDLSExperiment() { CmLoadExperiment(DLS); }
void ZEZIWindow::CmLoadIsothermExperiment() { CmLoadExperiment(ISOTHERM); }
void ZEZIWindow::CmLoadITCExperiment() { CmLoadExperiment(ITC); }
void ZEZIWindow::CmLoadSurfBindExperiment() { CmLoadExperiment(SURFBIND); }
void ZEZIWindow::CmLoadSurfBindCompExperiment() { CmLoadExperiment(SPRSOLCOMP); }
void ZEZIWindow::CmLoadSpectroscopyExperiment() { CmLoadExperiment(SPECTROSCOPY); }
void ZEZIWindow::CmLoadAnisotropyExperiment() { CmLoadExperiment(ANISOTROPY); }

namespace {

// An experiment file loaded alone: its signal loadings made molar where the current model reads
// molar ones, and loading concentrations the model's dialogs and prompts refuse said at the load,
// as a session's are (the runs leave it out until mended).
void AddExperimentFile(ZEZIWindow* w, const std::string& path) {
  // The conversion comes before the check, so the faults reported below are those of the loadings
  // as they now stand in the experiment.
  const int slot = SignalLoadingsToCurrentModel(AddExperiment(w, path.c_str()));
  // A load that yields no slot gives a null x and with it an empty fault list, so the function
  // then returns without a message.
  const CExperiment* x = slot > 0 && ppAllExperiments ? ppAllExperiments[slot] : nullptr;
  const std::vector<std::string> faults = x ? StoredLoadingFaults(*x) : std::vector<std::string>();
  if (faults.empty()) return;
  std::string text = path + "\nholds loading concentrations the current model does not take:";
  for (const std::string& f : faults) text += "\n  " + f;
  text += "\nThe experiment is loaded; a run leaves it out and a fit refuses it until they are changed under "
          "\"Concentrations (indep + associating species)\".";
  w->MessageBox(text.c_str(), "LOADING EXPERIMENT", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

}  // namespace

void ZEZIWindow::CmLoadCompleteExperiment() {
  StopSoundFun();
  LoadIniDirectory();
  plat::OpenFileRequest req;
  req.title = "select experiment";
  req.filters = kExperimentFilters;
  req.initialFolder = IniDirectory;
  const std::vector<std::string> chosen = plat::backend().openFileDialog(req);
  if (!chosen.empty()) {
    SaveOldDirFile(chosen.front().c_str(), 0);
    // Loading an experiment file also resets the n offered at the next velocity load to 1.
    nskipfiles = 1;
    AddExperimentFile(this, chosen.front());
  }
  CmDataRange();
  UpdateXPDependentMenu();
}

// Takes the paths one at a time in the order given, so several data files dropped together become
// separate loads, whereas several chosen in the dialog form one. A path whose extension is not
// recognised is skipped.
void ZEZIWindow::EvDropFiles(const std::vector<std::string>& paths) {
  StopSoundFun();
  for (const std::string& path : paths) {
    // A dot counts only behind the last separator: in "run.1/data" it belongs to the folder, and
    // the file has no extension.
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    const std::string ext =
        (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? ""
                                                                                  : path.substr(dot);
    // A configuration file ends the drop: paths before it have been handled, paths after it are
    // ignored.
    if (ext == ".talvorn") {
      LoadStartupConfig(path.c_str());
      break;
    }
    if (ext == ".talvorn_PAR") {
      ReadGlobalParams(path.c_str(), true);
    } else if (ext == ".talvorn_PRIOR") {
      ReadPriorFromFile(path.c_str(), true);
    } else if (ext == ".xp") {
      AddExperimentFile(this, path);
    } else if (const int type = ExtensionType(ext); type != NONE) {
      // The flag is shared with the menu loads, so its value is put back after the file. Of the
      // three types that leave it alone, ISOTHERM is the one for which CmLoadExperiment can ask
      // for CmEnterVBar.
      const bool keep = bDontAskVBar20;
      if (type != DLS && type != SURFBIND && type != ISOTHERM) bDontAskVBar20 = true;
      DataFileList = {path};
      // Must be on during the call, since CmLoadExperiment would otherwise clear the list just
      // filled and open its dialog; it goes off again so that the next menu load does ask.
      bFilePathDropped = true;
      CmLoadExperiment(type);
      bFilePathDropped = false;
      bDontAskVBar20 = keep;
    }
  }
}
