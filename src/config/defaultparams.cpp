// Default parameter files of every model, the start-up model, and the menu commands that save
// and read global-parameter files.
#include <map>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "config/modelkeys.h"
#include "experiments/xpcollection.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/paths.h"
#include "shell/zeziwindow.h"

// Ties each model key to a default parameter file and to the menu command that starts the model,
// and keeps the start-up model in a text file of its own. IniModelFileNames has to run first,
// because it builds both the start-up file's path and the key-to-file map. The save and read
// commands look up the current model's table row, take a path from a dialog or from that map, and
// hand it to SaveGlobalParams or ReadGlobalParams. After a successful read the menu commands call
// CommandWorkDone and then CmFitParams.
std::string INIMODELFILE;
// When set, ReadDefaultGlobalParams returns false before it looks up a file, so
// CmReadDefaultGlobalParams ends without a message about the model.
bool bDontLoadDefaults = false;
// When set, ReadDefaultGlobalParams first goes through the active spectroscopy and anisotropy
// experiments whose SpecDataModel is not the current model.
bool bDontAskSwitchModels = false;

namespace {

// A static inside the function is built on first use, so the map exists however early it is asked
// for. It stays empty until IniModelFileNames fills it.
std::map<int, std::string>& DefaultFiles() {
  static std::map<int, std::string> files;
  return files;
}

const std::vector<std::pair<std::string, std::string>> kParFileTail = {
    {"Talvorn Parameter Files from Configurations (*.talvorn_PAR)", "*.talvorn_PAR"},
    {"All Files (*.*)", "*.*"}};

// The filter of a model: its own pair, then the configuration-parameter and all-files pairs.
std::vector<std::pair<std::string, std::string>> ModelFilter(const ModelKeyInfo& m) {
  std::vector<std::pair<std::string, std::string>> f = {{m.filterText, m.filterPattern}};
  f.insert(f.end(), kParFileTail.begin(), kParFileTail.end());
  return f;
}

using ModelCommand = void (ZEZIWindow::*)();
// Only SetDefaultModel uses this table, and a key without an entry here cannot be started by it.
// The three multi-wavelength keys share one command, so the command alone does not say which of
// them was asked for.
const std::map<int, ModelCommand>& ModelCommands() {
  static const std::map<int, ModelCommand> m = {
      {moteoctkey, &ZEZIWindow::CmMonoTetraOctamer},
      {moditekey, &ZEZIWindow::CmMonoDimerTetramer},
      {monmkey, &ZEZIWindow::CmMonoMmerNmer},
      {monkey, &ZEZIWindow::CmMonoNmer},
      {iasinglekey, &ZEZIWindow::CmIASingleSpec},
      {cfkey, &ZEZIWindow::CmConfChangeKin},
      {modikey, &ZEZIWindow::CmMonoDimer},
      {motrikey, &ZEZIWindow::CmMonoTrimer},
      {isodeskey, &ZEZIWindow::CmIsodesmic},
      {abckey, &ZEZIWindow::CmHetABC},
      {abcsaltkey, &ZEZIWindow::CmHetABCGlobalITCSalt},
      {abctempkey, &ZEZIWindow::CmHetABCGlobalITCTemp},
      {abctempphbufkey, &ZEZIWindow::CmHetABCGlobalITCTempPHBuffer},
      {abcbufkey, &ZEZIWindow::CmHetABCGlobalITCBuffer},
      {abctriplkey, &ZEZIWindow::CmHetABCTriple},
      {abcdquadkey, &ZEZIWindow::CmQuadABCD},
      {abbctriplkey, &ZEZIWindow::CmHetABBCTriple},
      {abbcctriplkey, &ZEZIWindow::CmHetABBCCTriple},
      {abcckey, &ZEZIWindow::CmHetABC2Site},
      {abtrimerkey, &ZEZIWindow::CmHetABTrimer},
      {aabcckey, &ZEZIWindow::CmHetAABC2Site},
      {aabbcckey, &ZEZIWindow::CmHetAABBCC2Site},
      {aabbcchhkey, &ZEZIWindow::CmHetAABBCCHomoHetero},
      {hybkey, &ZEZIWindow::CmMixContiDisc},
      {hybkeyglob, &ZEZIWindow::CmGlobalMixContiDisc},
      {discdistMBkey, &ZEZIWindow::CmDiscreteDistribution},
      {specieskey, &ZEZIWindow::CmSpeciesAnalysis},
      {velboundkey, &ZEZIWindow::CmVelBoundSlope},
      {speciesMBkey, &ZEZIWindow::CmSpeciesMassBalance},
      {nonideal1key, &ZEZIWindow::CmNonidealSedimentation},
      {multiwl1key, &ZEZIWindow::CmMultiWLContiDisc},
      {multiwl2key, &ZEZIWindow::CmMultiWLContiDisc},
      {multiwl3key, &ZEZIWindow::CmMultiWLContiDisc},
      {flomonochrkey, &ZEZIWindow::CmMonoChromFloMultiContiDisc},
      {abctriplcompkey, &ZEZIWindow::CmHetABCTripleComp},
      {abbctriplcompkey, &ZEZIWindow::CmHetABC2SiteComp},
      {abbctriplcompMacrokey, &ZEZIWindow::CmHetABC2SiteCompMACRO},
      {abbcctriplcomp2key, &ZEZIWindow::CmHetABC2SiteComp2},
      {abbcindepkey, &ZEZIWindow::CmHetABC2SiteIndep},
      {contisdistkey, &ZEZIWindow::CmContinuousSDistribution},
      {dist2dsffkey, &ZEZIWindow::Cm2dDistSFF},
      {dist2dmffkey, &ZEZIWindow::Cm2dDistMFF},
      {dist2dsrkey, &ZEZIWindow::Cm2dDistSR},
  };
  return m;
}

}  // namespace

// File names are appended to TALVORNPATH as it stands, so it must already be set and end in a
// separator. Clearing the map first lets a repeated call drop paths built from an earlier folder.
void IniModelFileNames() {
  INIMODELFILE = std::string(TALVORNPATH) + "talvornstartupmodel.ini";
  DefaultFiles().clear();
  // A model with an empty defaultFile gets no entry, and that absence is what the default-file
  // commands report as not implemented.
  for (const ModelKeyInfo& m : ModelKeyTable())
    if (*m.defaultFile) DefaultFiles()[m.key] = std::string(TALVORNPATH) + m.defaultFile;
}

// Gives an empty string for a key without a default file. Looking up with find, not with the index
// operator, keeps such a query from adding an empty entry to the map.
std::string DefaultParameterFile(int key) {
  auto it = DefaultFiles().find(key);
  return it == DefaultFiles().end() ? std::string() : it->second;
}

// The same test that SaveGlobalParamsToChosenFile makes, so a caller can learn beforehand whether
// saving would be refused.
bool CanSaveGlobalParams() {
  const ModelKeyInfo* m = CurrentModelKeyInfo();
  return m && *m->filterText;
}

// The list is built once, on the first call, and its order is the order of the entries. Results of
// FindModelKey are used directly, so a key added here must also have a row in the model table.
const std::vector<std::pair<std::string, std::string>>& GlobalParsFilterAll() {
  static const std::vector<std::pair<std::string, std::string>> all = [] {
    std::vector<std::pair<std::string, std::string>> f;
    const int order[] = {specieskey,   speciesMBkey, discdistMBkey, nonideal1key, hybkey,
                         iasinglekey,  cfkey,        modikey,       motrikey,     monkey,
                         moditekey,    moteoctkey,   monmkey,       abckey,       abcsaltkey,
                         abctempkey,   abcbufkey,    abctempphbufkey, abcckey,    abbcindepkey,
                         aabcckey,     aabbcckey,    abctriplkey,   abctriplcompkey,
                         abbctriplcompkey, abbcctriplcomp2key, abbctriplkey};
    for (int k : order) {
      const ModelKeyInfo* m = FindModelKey(k);
      f.emplace_back(m->filterText, m->filterPattern);
    }
    f.emplace_back("multi-wavelength velocity mode, single wl (*.global_wl1)", "*.global_wl1");
    f.emplace_back("multi-wavelength velocity mode, dual wl (*.global_wl2)", "*.global_wl2");
    f.emplace_back("multi-wavelength velocity mode, triple wl (*.global_wl3)", "*.global_wl3");
    for (int k : {contisdistkey, dist2dsffkey, dist2dmffkey, dist2dsrkey}) {
      const ModelKeyInfo* m = FindModelKey(k);
      f.emplace_back(m->filterText, m->filterPattern);
    }
    f.insert(f.end(), kParFileTail.begin(), kParFileTail.end());
    return f;
  }();
  return all;
}

void ZEZIWindow::CmSaveGlobalParams() { SaveGlobalParamsToChosenFile(); }

// True only when a path was chosen and SaveGlobalParams succeeded. An empty path from the dialog
// and a failed save both give false.
bool ZEZIWindow::SaveGlobalParamsToChosenFile() {
  const ModelKeyInfo* m = CurrentModelKeyInfo();
  if (!m || !*m->filterText) {
    MessageBox("not implemented for this model yet", "Save Global Parameters");
    return false;
  }
  plat::SaveFileRequest req;
  req.title = "enter global parameter filename ";
  req.filters = ModelFilter(*m);
  req.initialFolder = CONFIGDIR;
  req.askOverwrite = true;
  const std::string path = plat::backend().saveFileDialog(req);
  // Comes before the path is examined, so it also runs when the dialog returned nothing.
  ResetIniDirectory();
  return !path.empty() && SaveGlobalParams(path.c_str());
}

void ZEZIWindow::CmReadGlobalParams() {
  const ModelKeyInfo* m = CurrentModelKeyInfo();
  plat::OpenFileRequest req;
  req.title = "select global parameters file";
  // Reading, unlike saving, needs no current model with a filter of its own: without one the
  // dialog offers the filters of GlobalParsFilterAll.
  req.filters = m && *m->filterText ? ModelFilter(*m) : GlobalParsFilterAll();
  req.initialFolder = CONFIGDIR;
  const std::vector<std::string> paths = plat::backend().openFileDialog(req);
  ResetIniDirectory();
  if (paths.empty()) return;
  if (!ReadGlobalParams(paths.front().c_str(), true)) return;
  CommandWorkDone(CM_READGLOBALPARAMS);
  CmFitParams();
}

// Depends on the default-file map and not on filterText, so a model may allow this command and
// refuse the save dialog, or the reverse. No file name is asked for here.
void ZEZIWindow::CmSaveGlobalParamsAsDefault() {
  const ModelKeyInfo* m = CurrentModelKeyInfo();
  const std::string file = m ? DefaultParameterFile(m->key) : std::string();
  if (file.empty()) {
    MessageBox("not implemented for this model yet", "Save Current Global Parameters As Default");
    return;
  }
  SaveGlobalParams(file.c_str());
}

void ZEZIWindow::CmReadDefaultGlobalParams() {
  if (!ReadDefaultGlobalParams()) return;
  CommandWorkDone(CM_READDEFAULTGLOBALPARAMS);
  CmFitParams();
}

// Returns true only when the default file was read.
bool ZEZIWindow::ReadDefaultGlobalParams() {
  if (bDontAskSwitchModels && ppAllExperiments) {
    bool told = false;
    // Slots count from 1 up to and including iMaxExp, and a slot may be null.
    for (int x = 1; x <= iMaxExp; ++x) {
      CExperiment* e = ppAllExperiments[x];
      if (!e || !e->bIsActive) continue;
      if (e->ExperimentType != SPECTROSCOPY && e->ExperimentType != ANISOTROPY) continue;
      if (e->SpecDataModel == GetGlobalModelID()) continue;
      // With three mismatched experiments the message appears once, before the first, while
      // CmModifyExperiment runs for all three.
      if (!told) {
        MessageBox("need new xp entries for species' spectral changes", "SWITCHING MODELS");
        told = true;
      }
      CmModifyExperiment(x);
    }
  }
  // Tested after the loop, so the experiments are still brought up for change when defaults are
  // not to be loaded.
  if (bDontLoadDefaults) return false;
  const ModelKeyInfo* m = CurrentModelKeyInfo();
  const std::string file = m ? DefaultParameterFile(m->key) : std::string();
  if (file.empty()) {
    MessageBox("not implemented for this model yet", "Read Default Global Parameters From File");
    return false;
  }
  return ReadGlobalParams(file.c_str(), false);
}

// The name is fixed: the current parameters go to species.ini whichever model is selected, without
// consulting the map.
void ZEZIWindow::WriteDefaultGlobalParamsFile() {
  SaveGlobalParams((std::string(TALVORNPATH) + "species.ini").c_str());
}

// The first line written here is what SetDefaultModel(0) later turns back into a key through
// ModelKeyOfHeader.
void ZEZIWindow::CmSetDefaultModel() {
  MakeModelString();
  if (!plat::WriteFileAtomic(INIMODELFILE, tmpmodelstr + " \n"))
    MessageBox(plat::FileFailureText(plat::CFormat("could not open file %s for writing", INIMODELFILE.c_str()),
                                     INIMODELFILE, plat::FileAccess::Write)
                   .c_str(),
               "ERROR", plat::MB_OK | plat::MB_ICONERROR);
}

// Key 0 means "take the model from the start-up file"; another value is used as the key itself.
// Returns true when the model is already active or its command was called.
bool ZEZIWindow::SetDefaultModel(int xmodelkey) {
  if (xmodelkey == 0) {
    std::string text;
    if (!plat::ReadTextFile(INIMODELFILE, text)) return false;
    // A blank file counts as no choice and is passed over silently like an unreadable one; only
    // text that names no model brings a message.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
    xmodelkey = ModelKeyOfHeader(text);
    if (!FindModelKey(xmodelkey)) {
      // The file is kept; the program starts with the model it has.
      const std::size_t nl = text.find_first_of("\r\n");
      // Only the first line is quoted, cut to 40 characters. Without a line end nl is npos, and
      // substr then takes the whole text.
      MessageBox(plat::CFormat("%s, line 1: \"%.40s\" names no model; the default model is kept",
                               INIMODELFILE.c_str(), text.substr(0, nl).c_str())
                     .c_str(),
                 "DEFAULT MODEL");
      return false;
    }
  }
  const ModelKeyInfo* m = FindModelKey(xmodelkey);
  auto cmd = ModelCommands().find(xmodelkey);
  // A key read from the file is known to have a table row by now, but one passed by the caller is
  // not, and a model with a row may still lack a command.
  if (!m || cmd == ModelCommands().end()) return false;
  const bool multi = xmodelkey == multiwl1key || xmodelkey == multiwl2key ||
                     xmodelkey == multiwl3key;
  // The multi-wavelength keys are judged by one shared flag, the others by the flag in their row.
  // With bMultiWLContiDisc set, a request for multiwl3key returns true without calling the command
  // again.
  if (multi ? bMultiWLContiDisc : *m->flag) return true;
  (this->*cmd->second)();
  return true;
}
