// The configuration commands of the Data and Copy menus, the start-up configuration, the
// remembered configuration folder and the best-so-far copies written during fits.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "config/modelkeys.h"
#include "evaluation/physconstants.h"
#include "experiments/noisecopy.h"
#include "experiments/xpcollection.h"
#include "parameters/lammsettings.h"
#include "parameters/vbar.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "shell/paths.h"
#include "shell/zeziwindow.h"

// Saves, loads, copies and pastes whole configurations and keeps track of which file is the
// current one. A command gets a path from a dialog, the clipboard or the start-up file, hands it
// to SaveConfigToFile or ReadConfigFromFile, and on success usually records it through
// MakeConfigCurrent. The kind of save is passed to the writer in shared bMake... flags, which are
// set just before the call and reset just after it. The file names below are empty until
// IniConfigFileNames has run, so it has to come before the start-up configuration or the
// remembered folder is used.
std::string INICONFIGFILE;
std::string OLDCONFIGDIRSTORAGEFILE;
std::string DEFAULTTMPCONFIGFILE;
std::string CONFIGDIR;
bool bCONFIGDIRknown = false;
std::string CurrentTmpConfigPath;
std::string NewConfigDestinationPath;
// One-shot signal from SaveConfigAs to FolderCopyConfig: the destination is already in
// NewConfigDestinationPath, so no second dialog is shown.
bool bCmDeepCopyConfigDontAskFilename = false;
// True until the first unreadable start-up file has been replaced without asking; after that
// SetDefaultConfig asks before each reset.
bool bIniResetStartupConfig = true;

// The folder strings are joined to the names without a separator, so TALVORNPATH and TEMPPATH must
// already end in one.
void IniConfigFileNames() {
  INICONFIGFILE = std::string(TALVORNPATH) + "talvornstartupconfig.ini";
  OLDCONFIGDIRSTORAGEFILE = std::string(TALVORNPATH) + "configdir.ini";
  DEFAULTTMPCONFIGFILE = std::string(TEMPPATH) + "tmpconfig.talvorn";
}

namespace {

const std::vector<std::pair<std::string, std::string>> kConfigFilters = {
    {"talvorn configuration (*.talvorn)", "*.talvorn"}, {"All Files (*.*)", "*.*"}};

// stat follows symbolic links, so a link to a regular file counts; a folder, a missing path or an
// empty one does not.
bool IsRegularFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The save dialog of a configuration, opened in the remembered folder.
plat::SaveFileRequest ConfigSaveRequest(const char* title) {
  plat::SaveFileRequest req;
  req.title = title;
  req.filters = kConfigFilters;
  req.initialFolder = CONFIGDIR;
  req.defaultExtension = "talvorn";
  req.askOverwrite = true;
  return req;
}

// Cuts at the last dot only: "run.01.xp" gives "run.01". Pass a bare file name, since a dot in a
// folder name would be cut at as well.
std::string StemOf(const std::string& name) {
  const std::size_t d = name.rfind('.');
  return d == std::string::npos ? name : name.substr(0, d);
}

}  // namespace

// ---- the configuration state ----

void ZEZIWindow::ConfigUnknown() {
  // A second change before the next save keeps the path of the configuration last current:
  // Save As compares the chosen folder with it.
  if (!CurrentConfigPath.empty()) RelativeConfigPath = CurrentConfigPath;
  CurrentConfigPath.clear();
  bConfigKnown = false;
  SetCaption("");
}

// With rememberFolder false the path becomes current but the folder offered by the next dialog
// stays as it was; the start-up file and a pasted configuration are recorded this way. With true,
// the known flag is set too, so that EnsureConfigDir does not put the stored folder over the new
// one.
void ZEZIWindow::MakeConfigCurrent(const std::string& path, bool rememberFolder) {
  CurrentConfigPath = path;
  SetCaption(path);
  bConfigKnown = true;
  if (rememberFolder) {
    CONFIGDIR = ConfigFolderOf(path);
    bCONFIGDIRknown = true;
    SaveOldConfigDirFile(CONFIGDIR);
  }
}

void ZEZIWindow::SaveOldConfigDirFile(const std::string& dir) {
  if (OLDCONFIGDIRSTORAGEFILE.empty()) return;
  plat::WriteFileAtomic(OLDCONFIGDIRSTORAGEFILE, dir);
}

// Leaves dir untouched when there is no stored file or its first line is empty. A text without a
// line end, which is how SaveOldConfigDirFile writes it, is taken whole.
void ZEZIWindow::LoadOldConfigDirFile(std::string& dir) {
  std::string text;
  if (OLDCONFIGDIRSTORAGEFILE.empty() || !plat::ReadTextFile(OLDCONFIGDIRSTORAGEFILE, text)) return;
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  if (line.empty()) return;
  // The stored text is a folder: keep it whole.
  if (line.back() != '/' && line.back() != '\\') line += '/';
  dir = ConfigFolderOf(line);
}

// Reads the stored folder at most once. The flag is set even when nothing was found, and a folder
// already set by MakeConfigCurrent is not overwritten.
void ZEZIWindow::EnsureConfigDir() {
  if (!bCONFIGDIRknown) {
    LoadOldConfigDirFile(CONFIGDIR);
    bCONFIGDIRknown = true;
  }
}

// ---- writer modes ----

bool ZEZIWindow::DeepSaveConfig(const char* path) {
  // A deep save writes new experiment files along with the configuration, and the experiments in
  // memory then take those files as their own, unless bDoNotRenameXps or bMakeConfigDirsRelative
  // is set.
  bMakeDeepSaveConfig = true;
  const bool ok = SaveConfigToFile(path);
  bMakeDeepSaveConfig = false;
  return ok;
}

// Writes new experiment files as DeepSaveConfig does, but experiments that already have a file
// name keep it, so the session goes on working with its original files.
bool ZEZIWindow::DeepCopyConfig(const char* path) {
  bMakeDeepCopyConfig = true;
  const bool ok = SaveConfigToFile(path);
  bMakeDeepCopyConfig = false;
  return ok;
}

// Experiment rows get their full target paths even if the loaded configuration uses bare names, so
// that the rows still resolve when the file lies in another folder.
bool ZEZIWindow::SaveConfigToFileWithXpAbsolute(const char* path) {
  bMakeAbsolutePathSave = true;
  bMakeDeepSaveConfig = true;
  const bool ok = SaveConfigToFile(path);
  // The writer clears the two deep flags itself but not this one; left set, it would put full
  // paths into the rows of later saves.
  bMakeAbsolutePathSave = false;
  bMakeDeepSaveConfig = false;
  return ok;
}

// Makes the start-up file a single CALL line that the reader follows to the real configuration. A
// configuration with bare file names has to stay in its own folder, so it is pointed to and not
// copied.
bool ZEZIWindow::RedirectDefaultConfig(const char* path) {
  if (!plat::WriteFileAtomic(INICONFIGFILE, plat::CFormat("CALL %s\n", path))) {
    MessageBox(plat::FileFailureText(plat::CFormat("could not open file %s for writing", INICONFIGFILE.c_str()),
                                     INICONFIGFILE, plat::FileAccess::Write)
                   .c_str(),
               "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return false;
  }
  return true;
}

// ---- commands ----

void ZEZIWindow::CmUpdateConfig() {
  // A cancelled dialog or a failed save returns here, before the question about the xp-files is
  // asked.
  if (!bConfigKnown) {
    if (!SaveConfigAs()) return;
  } else if (!SaveConfigToFile(CurrentConfigPath.c_str())) {
    return;
  }
  if (!bXPAlreadyInPlace &&
      MessageBox("Configuration Updated. \nAlso update local parameters in current xp-files?",
                 "UPDATE CONFIGURATION", plat::MB_YESNO) == plat::IDYES)
    CmSaveAll();
}

void ZEZIWindow::CmSaveConfig() { SaveConfigAs(); }

namespace {
// Two folders name the same place ("dir/" and "dir/./", or through a link).
bool SameConfigFolder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ea, eb;
  // An empty folder stands for the working directory, so "" and "." compare equal.
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a.empty() ? "." : a, ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b.empty() ? "." : b, eb);
  // A path that cannot be resolved counts as a different folder, which leads SaveConfigAs to ask
  // and not to save rows that may point nowhere.
  return !ea && !eb && pa == pb;
}
}  // namespace

bool ZEZIWindow::SaveConfigAs() {
  EnsureConfigDir();
  const plat::SaveFileRequest req = ConfigSaveRequest("enter configuration filename ");
  const std::string chosen = plat::backend().saveFileDialog(req);
  ResetIniDirectory();
  if (chosen.empty()) return false;
  if (bConfigDirIsRelative) {
    // After ConfigUnknown the current path is empty and RelativeConfigPath still holds the last
    // one. Bare names resolve against the configuration's own folder: from /a/run.talvorn, saving
    // as /a/run2.talvorn goes on, while /b/run.talvorn brings up the offer of a full copy. With
    // neither path known there is nothing to compare and the save goes on.
    const std::string ref = CurrentConfigPath.empty() ? RelativeConfigPath : CurrentConfigPath;
    if (!ref.empty() && !SameConfigFolder(ConfigFolderOf(chosen), ConfigFolderOf(ref))) {
      if (MessageBox("configuration has relative path information,\ndirectory cannot be "
                     "changed!\nmake complete copy instead?",
                     "SAVE CONFIGURATION", plat::MB_YESNO) == plat::IDYES) {
        bCmDeepCopyConfigDontAskFilename = true;
        NewConfigDestinationPath = chosen;
        // FolderCopyConfig makes the copy current itself, so nothing is recorded here.
        return FolderCopyConfig();
      }
      MessageBox("ERROR: configuration was NOT SAVED", "SAVE CONFIGURATION");
      return false;
    }
  }
  const bool deep = MessageBox("include new copies of xp-files?", "SAVE CONFIGURATION",
                               plat::MB_YESNO) == plat::IDYES;
  // Even the plain save turns into a deep one inside SaveConfigToFile when an experiment has never
  // had a file name.
  const bool ok = deep ? DeepSaveConfig(chosen.c_str()) : SaveConfigToFile(chosen.c_str());
  if (!ok) return false;
  MakeConfigCurrent(chosen, true);
  return true;
}

void ZEZIWindow::CmReadConfig() {
  EnsureConfigDir();
  plat::backend().setCursor(plat::Cursor::Wait);
  plat::OpenFileRequest req;
  req.title = "select configuration file";
  req.filters = kConfigFilters;
  req.initialFolder = CONFIGDIR;
  const std::vector<std::string> chosen = plat::backend().openFileDialog(req);
  ResetIniDirectory();
  if (!chosen.empty()) {
    if (ReadConfigAndReport(chosen.front())) {
      MakeConfigCurrent(chosen.front(), true);
      ResetWarningMessages();
      CmFitParams();
    }
  }
  // Reached after a cancelled dialog and a failed read as well, so the wait cursor and the loading
  // flag do not outlast the command.
  plat::backend().setCursor(plat::Cursor::Arrow);
  bSuppressLoadingProgress = false;
  ExPaint();
}

// Any failure makes the configuration unknown, even one that left the loaded data alone, so the
// next update asks for a file name. ConfigReadError is cleared at the start of each read; if it is
// still empty after a failure, the reader has already shown its own message.
bool ZEZIWindow::ReadConfigAndReport(const std::string& path) {
  if (ReadConfigFromFile(path.c_str())) {
    plat::NoteWorkDone();  // the configuration read is what the command is for: a Cancel after keeps it
    return true;
  }
  ConfigUnknown();
  // A file that could not be opened was reported by the reader itself.
  if (!ConfigReadError.empty())
    MessageBox(plat::CFormat("could not read configuration %s\n%s", path.c_str(),
                             ConfigReadError.c_str())
                   .c_str(),
               "LOADING CONFIGURATION", plat::MB_OK | plat::MB_ICONERROR);
  return false;
}

void ZEZIWindow::CmSetDefaultConfig() {
  if (bConfigDirIsRelative) {
    RedirectDefaultConfig(CurrentConfigPath.c_str());
    return;
  }
  // The start-up file then becomes the current configuration, so a later update writes to it; its
  // folder is not remembered.
  if (!SaveConfigToFile(INICONFIGFILE.c_str())) return;
  MakeConfigCurrent(INICONFIGFILE, false);
}

// Only writes the file: nothing in memory changes until it is read. The result holds no
// experiments, the default settings and the Species Analysis model.
void ZEZIWindow::CmResetDefaultConfig() {
  std::string s = "experiments:\n-1 0 end\n";
  plat::CAppendF(s, "%f %f (vbar20, hydration)\n", 0.73, 0.3);
  plat::CAppendF(s, "g %d (#global parameters)\n", kConfigSettings);
  plat::CAppendF(s, "%d %f\n", 1, WATERCOMPRESSIBILITY);
  // ApplySettings takes these rows by position, not by the text in brackets. With the
  // compressibility row above they make 34, the last number it looks for, and ConfigSettingLines
  // writes the same order, so a row has to be added or moved in all three places. SRTESTING stands
  // at 9 and 11; the later one decides.
  s += "40000 (CompressLimit)\n"
       "5 (threshold s for switching algorithms)\n"
       "500 (nGridSize)\n"
       "1 (adjust dt with max relative increase)\n"
       "0.5 (SRMAXSED)\n"
       "0.5 (SRMAXREACT)\n"
       "0 (SRLIMITRANGE)\n"
       "0 (SRTESTING)\n"
       "1 (SRCORRLEVEL)\n"
       "0 (SRTESTING)\n"
       "0 (bSRFixedDt)\n"
       "1 (bShutOffBackDiffusion)\n"
       "1 (bRampOmega)\n"
       "500 (nSAItMax)\n"
       "2 (SAmaxTemp)\n"
       "10 (nSANumberOfTemps)\n"
       "1 (bSAFinalML)\n"
       "1000 (nDefaultGridSize)\n"
       "2000 (nGridSizeUpperLimit)\n"
       "75 (nGridSizeLowerLimit)\n"
       "5 (fGridSizePPS)\n"
       "1 (bAutoDynamicGridSize)\n"
       "1 (bAutoGridSed)\n"
       "0 (GridSedCoeff)\n"
       "60 (SCHANGEMETHODOPT)\n"
       "1 (bOptimizeClaverieGrid)\n"
       "1 (bWithLowLimCutOffIfPossible)\n"
       "0.000001 (RELCUTOFFLIM)\n"
       "2.43 (fAbsorbanceScanVelocity)\n"
       "0.008 (fAbsorbanceScanRadialResolution)\n"
       "0 (bCorrectAbsorbanceTimeRes)\n"
       "0 (bCorrectAbsorbanceRadialRes)\n"
       "0.0005 (SettingsBackDiffusionLimit)\n";
  s += "model:\n";
  plat::CAppendF(s, "%d (Species Analysis)\n", static_cast<int>(specieskey));
  s += "parameter file:\n";
  s += std::string(TALVORNPATH) + "species.ini\n";
  s += "links:\n";
  plat::CAppendF(s, "%d (iMaxExp)\n", iMaxExp);
  s += "9 (#links)\n";
  // Each slot is linked to itself, which means unlinked, and has no multi-signal set or signal:
  // slot 3 gives "3 3 3 3 3 3 3 0 0".
  for (int i = 1; i <= iMaxExp; ++i)
    plat::CAppendF(s, "%d %d %d %d %d %d %d %d %d\n", i, i, i, i, i, i, i, 0, 0);
  if (!plat::WriteFileAtomic(INICONFIGFILE, s))
    MessageBox(plat::FileFailureText(plat::CFormat("could not open file %s for writing", INICONFIGFILE.c_str()),
                                     INICONFIGFILE, plat::FileAccess::Write)
                   .c_str(),
               "ERROR", plat::MB_OK | plat::MB_ICONERROR);
}

// Returns true only when the start-up file was read. After a reset it returns false, as the fresh
// file is written but not loaded here.
bool ZEZIWindow::SetDefaultConfig() {
  std::error_code ec;
  if (!std::filesystem::exists(INICONFIGFILE, ec)) {
    // Nothing to lose and nothing to tell: a missing start-up file is simply made afresh.
    CmResetDefaultConfig();
    return false;
  }
  // Calls the reader directly and not through ReadConfigAndReport, because a failure is answered
  // below with a reset.
  const bool ok = ReadConfigFromFile(INICONFIGFILE.c_str());
  if (ok) {
    if (bMultiWLContiDisc || bFloMultiContiDisc) CmFitParams();
    MakeConfigCurrent(INICONFIGFILE, false);
    return true;
  }
  if (bIniResetStartupConfig) {
    bIniResetStartupConfig = false;
    // The unreadable file is kept as a backup before a fresh one replaces it.
    std::string note;
    {
      const std::string backup = INICONFIGFILE + ".bak";
      // A successful rename clears ec, which the exists call above also used; the message names
      // the backup only in that case.
      std::filesystem::rename(INICONFIGFILE, backup, ec);
      if (!ec) note = "\nthe old file was kept as " + backup;
    }
    MessageBox(("creating new startup configuration file" + note).c_str(),
               "LOADING STARTUP CONFIGURATION");
    CmResetDefaultConfig();
  } else if (MessageBox("could not read default configuration - reset?",
                        "LOADING STARTUP CONFIGURATION", plat::MB_YESNO) == plat::IDYES) {
    CmResetDefaultConfig();
  }
  return false;
}

// A null name becomes an empty path, which the reader refuses with a message.
void ZEZIWindow::LoadStartupConfig(const char* fileName) {
  const std::string path = fileName ? fileName : "";
  if (!ReadConfigAndReport(path)) return;
  MakeConfigCurrent(path, true);
  CmFitParams();
}

void ZEZIWindow::CmDeepCopyConfig() { FolderCopyConfig(); }

bool ZEZIWindow::FolderCopyConfig() {
  std::string chosen;
  if (bCmDeepCopyConfigDontAskFilename) {
    // Cleared at once, so that the next copy command shows its dialog again even if this one
    // fails.
    bCmDeepCopyConfigDontAskFilename = false;
    chosen = NewConfigDestinationPath;
  } else {
    EnsureConfigDir();
    plat::SaveFileRequest req =
        ConfigSaveRequest("enter new filename for configuration and data path");
    // With a single experiment loaded, its own file suggests the name: run1.xp offers
    // run1.talvorn, in its data folder if that is known. The loop is needed because the experiment
    // may sit in any slot.
    if (GetNExpAllocated() == 1) {
      for (int x = 1; x <= iMaxExp; ++x) {
        CExperiment* e = ppAllExperiments[x];
        if (e && e->bKnowExperimentFileName) {
          req.initialFolder = e->pDataDirectory ? ConfigFolderOf(e->pDataDirectory) : CONFIGDIR;
          req.suggestedName = StemOf(ConfigNameOf(e->ExperimentFileName)) + ".talvorn";
        }
      }
    }
    chosen = plat::backend().saveFileDialog(req);
    ResetIniDirectory();
    if (chosen.empty()) return false;
  }
  // D/dir/name.ext becomes the folder D/dir/name.ext/ holding name.ext.
  const std::string folder = chosen + "/";
  NewConfigDestinationPath = folder + ConfigNameOf(chosen);
  bCopyRemoveTI = false;
  CheckXpTypes();
  if (bXpContainAUCDirect &&
      MessageBox("remove TI and RI noise?", "COPY CONFIGURATION DATA", plat::MB_YESNO) ==
          plat::IDYES)
    bCopyRemoveTI = true;
  // A noise-corrected copy must be one the program reads back: a scan whose corrected signal
  // lies beyond what its reader takes is named, and nothing is written.
  if (bCopyRemoveTI)
    for (int x = 1; x <= iMaxExp; ++x)
      if (ppAllExperiments[x])
        if (const std::string why = NoiseCorrectedCopyFault(*ppAllExperiments[x]); !why.empty()) {
          bCopyRemoveTI = false;
          MessageBox(("the noise-corrected copy was not written: " + why).c_str(), "COPY CONFIGURATION DATA");
          return false;
        }
  // The noise question and check come first, so a refusal there leaves no folder behind. The
  // clean-up after a failed save removes the whole folder and relies on this call having newly
  // made it.
  if (const std::error_code made = plat::CreateNewFolder(chosen)) {
    MessageBox(plat::FileFailureText("could not create new directory", chosen, plat::FileAccess::MakeFolder, made).c_str(),
               "COPY CONFIGURATION DATA");
    return false;
  }
  std::error_code ec;
  // Makes the writer copy the data files beside each experiment file and list bare names, so that
  // the finished folder can be moved as a whole.
  bMakeConfigDirsRelative = true;
  const bool saved = DeepSaveConfig(NewConfigDestinationPath.c_str());
  bMakeConfigDirsRelative = false;
  bCopyRemoveTI = false;
  // The writer can also return false after the configuration was written, when an experiment holds
  // no data; the file then exists and the folder is kept.
  if (!saved) {
    // The folder was made by this command: a copy that wrote no configuration leaves nothing
    // half-made behind.
    if (!std::filesystem::exists(NewConfigDestinationPath, ec)) std::filesystem::remove_all(chosen, ec);
    return false;
  }
  // The writer does not rename the experiments in memory for a relative copy, so reading the copy
  // back is what moves the session over to the new files.
  if (!ReadConfigAndReport(NewConfigDestinationPath)) return false;
  MakeConfigCurrent(NewConfigDestinationPath, true);
  CmFitParams();
  return true;
}

namespace {
// While a fit runs its best-so-far copies are replaced as often as it improves; they reach the
// disk at most this often. The copy at the end of a fit always does.
constexpr auto kBestSoFarFlushInterval = std::chrono::seconds(5);
// The default value means that nothing has been flushed yet, so the first copy goes to disk
// whatever the clock says.
std::chrono::steady_clock::time_point gLastBestSoFarFlush{};
}  // namespace

// Writes the copy beside the current configuration with a leading tilde, /d/run.talvorn to
// /d/~run.talvorn, or to the temporary default when no configuration is known.
void ZEZIWindow::TmpUpateConfig(bool duringFit) {
  if (bConfigKnown)
    CurrentTmpConfigPath =
        ConfigFolderOf(CurrentConfigPath) + "~" + ConfigNameOf(CurrentConfigPath);
  else
    CurrentTmpConfigPath = DEFAULTTMPCONFIGFILE;
  const auto now = std::chrono::steady_clock::now();
  // After a flush at 10 s, copies made during the fit at 12 s and 14 s are written without one,
  // and a copy at 15 s is flushed again.
  const bool flush = !duringFit || gLastBestSoFarFlush == std::chrono::steady_clock::time_point{} ||
                     now - gLastBestSoFarFlush >= kBestSoFarFlushInterval;
  // The copy is written as if it were the current configuration's own deep copy: its
  // experiment files are named after the copy.
  bFlushConfigFiles = flush;
  DeepCopyConfig(CurrentTmpConfigPath.c_str());
  // Back to the default, so that ordinary saves are flushed.
  bFlushConfigFiles = true;
  // Moves on only with a flush; if each copy restarted the interval, a fit that improves every
  // second would never reach five seconds.
  if (flush) gLastBestSoFarFlush = now;
}

void ZEZIWindow::CmCopyConfigToClpb() {
  const char* tmp = MakeTempName(".talvorn");
  if (!tmp) return;
  const std::string path = tmp;
  // The deep save writes experiment copies for the temporary configuration; this keeps the
  // experiments in the session from taking those copies as their own files.
  bDoNotRenameXps = true;
  const bool ok = SaveConfigToFileWithXpAbsolute(path.c_str());
  bDoNotRenameXps = false;
  if (!ok) return;
  // Set only after a successful save. The second line, the current path, may be empty; the paste
  // uses just the first.
  plat::backend().setClipboardText(path + "\n" + CurrentConfigPath + "\n");
}

void ZEZIWindow::CmPasteConfigFromClpb() {
  const std::string text = plat::backend().clipboardText();
  if (text.empty()) {
    MessageBox("the clipboard is empty: \"Copy Current Config. To Clipboard\" puts the configuration there",
               "PASTE CONFIGURATION");
    return;
  }
  // The first line names the configuration file, as the copy writes it.
  std::string path = text.substr(0, text.find('\n'));
  while (!path.empty() && (path.back() == '\r' || path.back() == ' ')) path.pop_back();
  // Checked before reading, because a failed ReadConfigAndReport would make the session's
  // configuration unknown just because other text was on the clipboard.
  if (!IsRegularFile(path)) {
    MessageBox(plat::CFormat("the clipboard names no configuration file:\n%s", path.c_str())
                   .c_str(),
               "PASTE CONFIGURATION");
    return;
  }
  if (!ReadConfigAndReport(path)) return;
  // The pasted file usually lies in a temporary folder, so that folder is not remembered for the
  // dialogs.
  MakeConfigCurrent(path, false);
  if (bMultiWLContiDisc || bFloMultiContiDisc) CmFitParams();
}
