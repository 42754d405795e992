// The configuration file's writer and reader on the main window.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "config/ioconfig.h"
#include "experiments/xpfile.h"
#include "config/ioglobalpar.h"
#include "config/modelkeys.h"
#include "distributions/globaldist.h"
#include "distributions/prior.h"
#include "evaluation/families.h"
#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "fitting/groups.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "kit/filenumbers.h"
#include "legacysolvers/simalloc.h"
#include "multisignal/mwlstate.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modeltable.h"
#include "parameters/vbar.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

bool bFlushConfigFiles = true;

namespace {

constexpr int kMaxRedirections = 8;

int GridSize(double v) {
  if (v >= 2147483648.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(std::floor(v));
}

bool FolderWritable(const std::string& file) {
  std::string folder = ConfigFolderOf(file);
  if (folder.empty()) folder = ".";
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

std::string ConfigSettingLines() {
  std::string s;
  auto flag = [&](bool b, const char* name) { plat::CAppendF(s, "%d (%s)\n", b ? 1 : 0, name); };
  plat::CAppendF(s, "%d %s\n", bWithCompressibility ? 1 : 0,
                 FormatConfigReal(COMPRESSIBILITY).c_str());
  plat::CAppendF(s, "%f (CompressLimit)\n", CompressLimit);
  plat::CAppendF(s, "%f (threshold s for switching algorithms)\n", SCHANGEMETHOD);
  plat::CAppendF(s, "%f (nGridSize)\n", static_cast<double>(nGridSize));
  if (bFixedDt)
    plat::CAppendF(s, "%s (fixed -dt)\n", FormatConfigReal(-UserRelativeIncrease).c_str());
  else
    plat::CAppendF(s, "%s (adjust dt with max relative increase)\n",
                   FormatConfigReal(UserRelativeIncrease).c_str());
  plat::CAppendF(s, "%s (SRMAXSED)\n", FormatConfigReal(SRMAXSED).c_str());
  plat::CAppendF(s, "%s (SRMAXREACT)\n", FormatConfigReal(SRMAXREACT).c_str());
  flag(SRLIMITRANGE, "SRLIMITRANGE");
  flag(SRTESTING, "SRTESTING");
  plat::CAppendF(s, "%d (SRCORRLEVEL)\n", SRCORRLEVEL);
  flag(SRTESTING, "SRTESTING");
  flag(bSRFixedDt, "bSRFixedDt");
  flag(bShutOffBackDiffusion, "bShutOffBackDiffusion");
  flag(bRampOmega, "bRampOmega");
  plat::CAppendF(s, "%d (nSAItMax)\n", nSAItMax);
  plat::CAppendF(s, "%s (SAmaxTemp)\n", FormatConfigReal(SAmaxTemp).c_str());
  plat::CAppendF(s, "%d (nSANumberOfTemps)\n", nSANumberOfTemps);
  if (bSAFinalML)
    s += "1 (bSAFinalML)\n";
  else if (bSAFinalSimplex)
    s += "2 (bSAFinalSimplex)\n";
  else
    s += "0 (no final SA step)\n";
  plat::CAppendF(s, "%d (nDefaultGridSize)\n", nDefaultGridSize);
  plat::CAppendF(s, "%d (nGridSizeUpperLimit)\n", nGridSizeUpperLimit);
  plat::CAppendF(s, "%d (nGridSizeLowerLimit)\n", nGridSizeLowerLimit);
  plat::CAppendF(s, "%.1f (fGridSizePPS)\n", fGridSizePPS);
  flag(bAutoDynamicGridSize, "bAutoDynamicGridSize");
  flag(bAutoGridSed, "bAutoGridSed");
  plat::CAppendF(s, "%.1f (GridSedCoeff)\n", GridSedCoeff);
  plat::CAppendF(s, "%.1f (SCHANGEMETHODOPT)\n", SCHANGEMETHODOPT);
  flag(bOptimizeClaverieGrid, "bOptimizeClaverieGrid");
  flag(bWithLowLimCutOffIfPossible, "bWithLowLimCutOffIfPossible");
  plat::CAppendF(s, "%.1e (RELCUTOFFLIM)\n", RELCUTOFFLIM);
  plat::CAppendF(s, "%s (fAbsorbanceScanVelocity)\n",
                 FormatConfigReal(fAbsorbanceScanVelocity).c_str());
  plat::CAppendF(s, "%s (fAbsorbanceScanRadialResolution)\n",
                 FormatConfigReal(fAbsorbanceScanRadialResolution).c_str());
  flag(bCorrectAbsorbanceTimeRes, "bCorrectAbsorbanceTimeRes");
  flag(bCorrectAbsorbanceRadialRes, "bCorrectAbsorbanceRadialRes");
  plat::CAppendF(s, "%e (SettingsBackDiffusionLimit)\n", SettingsBackDiffusionLimit);
  return s;
}

namespace {

// Applies settings 1..n of a parsed configuration; the items a short list does not reach keep
// their values, except items 11 to 14, which take their defaults.
void ApplySettings(ZEZIWindow& w, const ConfigText& c) {
  const int n = std::min(c.nSettings, kConfigSettings);
  auto at = [&](int i) { return c.settings[static_cast<std::size_t>(i)]; };
  auto f = [&](int i) { return static_cast<float>(at(i)); };
  auto on = [&](int i) { return static_cast<float>(at(i)) > 0; };
  auto whole = [&](int i) { return static_cast<int>(std::floor(f(i))); };
  if (n == 0) {
    COMPRESSIBILITY = 0;
    CompressLimit = 40000;
  }
  if (n >= 1) {
    bWithCompressibility = f(1) == 1.0f;
    COMPRESSIBILITY = static_cast<float>(c.settings[kConfigSettings + 1]);
    CompressLimit = 40000;
    w.CheckMenuItem(817, bWithCompressibility);
  }
  if (n >= 2) CompressLimit = f(2);
  if (n >= 3) SCHANGEMETHOD = f(3);
  if (n >= 4) {
    const int g = GridSize(f(4));
    if (g != nGridSize) {
      nGridSize = g;
      ChangeNGrid(g);
    }
  }
  if (n >= 5) {
    bFixedDt = f(5) < 0;
    SetMaxDcc(std::fabs(f(5)));
  }
  if (n >= 6) SRMAXSED = f(6);
  if (n >= 7) SRMAXREACT = f(7);
  if (n >= 8) SRLIMITRANGE = on(8);
  if (n >= 9) SRTESTING = on(9);
  if (n >= 10) SRCORRLEVEL = whole(10);
  SRTESTING = n >= 11 ? on(11) : false;
  bSRFixedDt = n >= 12 ? on(12) : false;
  bShutOffBackDiffusion = n >= 13 ? on(13) : false;
  bRampOmega = n >= 14 ? on(14) : true;
  bTimesFromWWT = !bRampOmega;
  if (n >= 15) nSAItMax = whole(15);
  if (n >= 16) SAmaxTemp = f(16);
  if (n >= 17) nSANumberOfTemps = whole(17);
  if (n >= 18) {
    bSAFinalML = f(18) == 1.0f;
    bSAFinalSimplex = f(18) == 2.0f;
  }
  if (n >= 19) nDefaultGridSize = GridSize(f(19));
  if (n >= 20) nGridSizeUpperLimit = GridSize(f(20));
  if (n >= 21) nGridSizeLowerLimit = GridSize(f(21));
  if (n >= 22) fGridSizePPS = f(22);
  if (n >= 23) bAutoDynamicGridSize = on(23);
  if (n >= 24) bAutoGridSed = on(24);
  if (n >= 25) GridSedCoeff = f(25);
  TakeGridSedSetting();  // what runs; the next save says it
  if (n >= 26) SCHANGEMETHODOPT = f(26);
  if (n >= 27) bOptimizeClaverieGrid = on(27);
  if (n >= 28) bWithLowLimCutOffIfPossible = on(28);
  if (n >= 29) RELCUTOFFLIM = f(29);
  if (n >= 30) fAbsorbanceScanVelocity = f(30);
  if (n >= 31) fAbsorbanceScanRadialResolution = f(31);
  if (n >= 32) bCorrectAbsorbanceTimeRes = on(32);
  if (n >= 33) bCorrectAbsorbanceRadialRes = on(33);
  if (n >= 34) SettingsBackDiffusionLimit = f(34);
}

// Scan times of the velocity experiments after the rotor-speed setting changed.
void RebuildScanTimes() {
  CheckXpTypes();
  if (!bXpContainSVEL) return;
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || e->ExperimentType != SEDVELOCITY || !e->pAllParams) continue;
    for (int f = 1; f <= e->NFILES; ++f) {
      XLAPARAMETER& p = e->pAllParams[f];
      if (bTimesFromWWT) {
        const float omega = static_cast<float>(p.Omega * 0.10471975511965977);
        const float omega2 = omega * omega;
        if (omega2 > 0) p.ElapsedSeconds = p.OmegaSquareT / omega2;
      } else if (bRampOmega) {
        p.ElapsedSeconds = p.RealTime;
      }
    }
  }
}

bool IsLoaded(int slot) { return slot >= 1 && slot <= iMaxExp && ppAllExperiments[slot]; }

}  // namespace

bool ZEZIWindow::SaveConfigToFile(const char* filename) {
  const std::string path = filename ? filename : "";
  if (path.empty() || !FolderWritable(path)) {
    MessageBox(plat::FileFailureText(plat::CFormat("could not open file %s for writing", path.c_str()), path,
                                     plat::FileAccess::Write)
                   .c_str(),
               "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    bMakeDeepSaveConfig = bMakeDeepCopyConfig = false;
    return false;
  }
  // A parameter file its reader would refuse stops the save before any file is written.
  const std::string parText = GlobalParamsFileText(this);
  if (const std::string fault = GlobalParamsTextFault(this, parText); !fault.empty()) {
    MessageBox(plat::CFormat("could not save %s: %s\nnothing was saved: every file was left as it was",
                             path.c_str(), fault.c_str())
                   .c_str(),
               "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    bMakeDeepSaveConfig = bMakeDeepCopyConfig = false;
    return false;
  }
  // Experiments never saved get a name of their own, and this save writes their files; a save
  // that fails gives them back their state.
  struct Unnamed {
    CExperiment* e;
    std::string name;
  };
  std::vector<Unnamed> unnamed;
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (e && !e->bKnowExperimentFileName) {
      unnamed.push_back({e, e->ExperimentFileName});
      std::snprintf(e->ExperimentFileName, 260, "xp%d.xp", x);
      e->bKnowExperimentFileName = true;
      bMakeDeepSaveConfig = true;
    }
  }
  auto giveNamesBack = [&] {
    for (const Unnamed& u : unnamed) {
      std::snprintf(u.e->ExperimentFileName, 260, "%s", u.name.c_str());
      u.e->bKnowExperimentFileName = false;
    }
  };
  // Every file of the configuration is written together: all are replaced, or none.
  plat::FileSet files;
  struct Adopt {
    CExperiment* e;
    std::string name;
  };
  std::vector<Adopt> adopt;  // experiments that take their new file as their own
  const std::string folder = ConfigFolderOf(path);
  std::string s = "experiments:\n";
  std::vector<std::string> used;
  bool xpOk = true;
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e) continue;
    const std::string own = e->ExperimentFileName;
    if (bMakeConfigDirsRelative && !bMakeAbsolutePathSave) {
      const std::string target = UniqueConfigTarget(folder + ConfigNameOf(own), used);
      if (!bXPAlreadyInPlace) {
        // The data go into a new folder of their own first; the experiment file joins the set.
        if (!e->CopyDataFilesBeside(this, target.c_str(), bCopyRemoveTI)) {
          bMakeDeepSaveConfig = bMakeDeepCopyConfig = false;
          giveNamesBack();
          return false;
        }
        if (e->NFILES > 0)
          files.Add(target, e->FormatExperimentFile(target.c_str()));
        else
          xpOk = false;
      }
      plat::CAppendF(s, "%d %d %s\n", x, e->bIsActive ? 1 : 0, ConfigNameOf(target).c_str());
      continue;
    }
    std::string target = own;
    if (bMakeDeepSaveConfig || bMakeDeepCopyConfig)
      target = DeepSaveName(path, CurrentConfigPath, own, x);
    target = UniqueConfigTarget(target, used);
    const std::string row =
        bConfigDirIsRelative && !bMakeAbsolutePathSave ? ConfigNameOf(target) : target;
    plat::CAppendF(s, "%d %d %s\n", x, e->bIsActive ? 1 : 0, row.c_str());
    if (bMakeDeepCopyConfig || bMakeDeepSaveConfig) {
      if (e->NFILES == 0) {
        xpOk = false;  // an experiment without data has no file to write
        continue;
      }
      files.Add(target, e->FormatExperimentFile(target.c_str()));
      if (!bMakeDeepCopyConfig && !bDoNotRenameXps) adopt.push_back({e, target});
    }
  }
  s += "-1 0 end\n";
  bMakeDeepSaveConfig = bMakeDeepCopyConfig = false;

  plat::CAppendF(s, "%s %s (vbar20, hydration)\n", FormatConfigReal(VBAR20).c_str(),
                 FormatConfigReal(HYDRATION).c_str());
  plat::CAppendF(s, "g %d (#global parameters)\n", kConfigSettings);
  s += ConfigSettingLines();
  s += "model:\n";
  MakeModelString();
  s += tmpmodelstr + " \n";

  const bool bare = bMakeConfigDirsRelative || bConfigDirIsRelative;
  const std::string parFile = folder + ConfigNameOf(path) + "_PAR";
  s += "parameter file:\n";
  s += (bare ? ConfigNameOf(parFile) : parFile) + "\n";
  files.Add(parFile, parText);

  s += "links:\n";
  plat::CAppendF(s, "%d (iMaxExp)\n", iMaxExp);
  s += "9 (#links)\n";
  for (int x = 1; x <= iMaxExp; ++x)
    plat::CAppendF(s, "%d %d %d %d %d %d %d %d %d\n", iLINKCONCSA[x], iLINKCONCSB[x],
                   iLINKCONCSC[x], iLINKMENBOTS[x], iLINKEXTCOEFFA[x], iLINKEXTCOEFFB[x],
                   iLINKEXTCOEFFC[x], iLINKMWLSET[x], iLINKMWLWL[x]);

  const std::string priorFile = folder + ConfigNameOf(path) + "_PRIOR";
  s += "prior file:\n";
  s += (bare ? ConfigNameOf(priorFile) : priorFile) + "\n";
  files.Add(priorFile, PriorFileText());

  plat::CAppendF(s, "%d (#spectral links)\n", NMAXSpectralChanges);
  for (int x = 1; x <= iMaxExp; ++x) {
    for (int k = 1; k <= NMAXSpectralChanges; ++k)
      plat::CAppendF(s, "%d ", ppiLINKSPECCHANGES[x][k]);
    s += "\n";
  }
  plat::CAppendF(s, "%d (#constraints)\n", iConstrainParams);
  for (int k = 1; k <= iConstrainParams; ++k)
    plat::CAppendF(s, "%s %s %s %d\n", ConstrainParamsNames[k],
                   FormatConfigReal(ConstrainParamsMin[k]).c_str(),
                   FormatConfigReal(ConstrainParamsMax[k]).c_str(),
                   ConstrainParamsAbsoluteIndex[k]);
  plat::CAppendF(s, "%d (bFitWithConstraints)\n", bFitWithConstraints ? 1 : 0);
  if (iiExptGroups && iGroupSizes && nActiveExptsOrGroups > 0) {
    plat::CAppendF(s, "%d (#groups)\n", nActiveExptsOrGroups);
    for (int g = 1; g <= nActiveExptsOrGroups; ++g) {
      plat::CAppendF(s, "%d ", iGroupSizes[g]);
      for (int m = 1; m <= iGroupSizes[g]; ++m) plat::CAppendF(s, "%d ", iiExptGroups[g][m]);
      s += "\n";
    }
  } else {
    s += "0 (#groups)\n";
  }

  // The configuration itself goes in last.
  files.Add(path, s);
  if (!CommitConfigFiles(this, files, bFlushConfigFiles)) {
    giveNamesBack();
    return false;
  }
  for (const Adopt& a : adopt) {
    std::snprintf(a.e->ExperimentFileName, 260, "%s", a.name.c_str());
    a.e->bKnowExperimentFileName = true;
  }
  return xpOk;
}

bool CommitConfigFiles(ZEZIWindow* w, plat::FileSet& files, bool flush) {
  std::vector<std::string> failed;
  if (files.Commit(flush, &failed)) return true;
  std::string msg;
  for (const std::string& f : failed)
    msg += plat::FileFailureText(plat::CFormat("could not open file %s for writing", f.c_str()), f,
                                 plat::FileAccess::Write) +
           "\n";
  msg += "nothing was saved: every file was left as it was";
  w->MessageBox(msg.c_str(), "ERROR", plat::MB_OK | plat::MB_ICONERROR);
  return false;
}

namespace {

// The redirections followed by the reading under way, to find cycles.
std::vector<std::string> gConfigCallChain;

std::string CanonicalOrSelf(const std::string& p) {
  std::error_code ec;
  const auto c = std::filesystem::weakly_canonical(p, ec);
  return ec ? p : c.string();
}

}  // namespace

bool ZEZIWindow::ReadConfigFromFile(const char* filename) {
  ConfigReadError.clear();
  const std::string path = filename ? filename : "";
  std::string text;
  if (path.empty() || !plat::ReadTextFile(path, text)) {
    MessageBox(plat::FileFailureText(plat::CFormat("could not open %s", path.c_str()), path, plat::FileAccess::Read)
                   .c_str(),
               "Attention");
    return false;
  }
  ConfigText c;
  std::string error;
  if (!ParseConfigText(text, c, error)) {
    ConfigReadError = error;
    return false;
  }
  if (!c.redirect.empty()) {
    // A relative redirection names a file below the referring file's folder.
    const std::string target =
        ConfigPathIsAbsolute(c.redirect)
            ? ResolveConfigPath(c.redirect, path, nullptr)
            : ConfigFolderOf(path) + ConfigSlashes(c.redirect);
    const std::string key = CanonicalOrSelf(target);
    if (gConfigCallChain.empty()) gConfigCallChain.push_back(CanonicalOrSelf(path));
    if (std::find(gConfigCallChain.begin(), gConfigCallChain.end(), key) !=
            gConfigCallChain.end() ||
        static_cast<int>(gConfigCallChain.size()) > kMaxRedirections) {
      std::string chain;
      for (const auto& p : gConfigCallChain) chain += p + "\n";
      MessageBox(plat::CFormat("configuration %s redirects in a cycle or too deeply:\n%s%s",
                               path.c_str(), chain.c_str(), target.c_str())
                     .c_str(),
                 "Attention");
      gConfigCallChain.clear();
      return false;
    }
    gConfigCallChain.push_back(key);
    const bool ok = ReadConfigFromFile(target.c_str());
    gConfigCallChain.clear();
    return ok;
  }
  gConfigCallChain.clear();

  // Everything the configuration names must be there before what is loaded is replaced: a
  // refused configuration leaves the session as it was.
  for (const auto& row : c.rows) {
    const std::string xp = ResolveConfigPath(row.path, path, nullptr);
    std::string xtext;
    double type = 0;
    if (!plat::ReadTextFile(xp, xtext)) {
      ConfigReadError = plat::CFormat("experiment file %s could not be read", xp.c_str());
      return false;
    }
    if (!XpLeadingNumber(xtext.substr(0, xtext.find('\n')), type)) {
      ConfigReadError = plat::CFormat("%s is not an experiment file", xp.c_str());
      return false;
    }
  }

  // The text is sound: now replace what is loaded, with the results shown of it.
  if (GetNExpAllocated() > 0) RemoveAllData();
  FreeDistributionData();
  ForgetShownResults(this);
  bConfigDirIsRelative = false;
  const bool keepAsk = bDontAskVBar20;
  // An experiment that cannot be loaded (a scan refused at its line, said by the loader) costs
  // that experiment, said, and the rest load. What the file names by slot (links, spectral links,
  // groups) follows the experiments to the slots they take; the bounds, which name positions of
  // the parameters of the whole set, are then not taken.
  std::vector<std::string> warnings = c.warnings;
  std::vector<int> slotOf(c.rows.size() + 1, 0);  // the slot of the file's experiment k, 0: lost
  std::vector<int> rowOf(static_cast<std::size_t>(iMaxExp) + 1, 0);
  std::vector<std::string> xpPaths;  // the file of the file's experiment k + 1
  int lost = 0;
  for (std::size_t k = 0; k < c.rows.size(); ++k) {
    bool relative = false;
    const std::string xp = ResolveConfigPath(c.rows[k].path, path, &relative);
    xpPaths.push_back(xp);
    if (relative) bConfigDirIsRelative = true;
    bDontAskVBar20 = true;
    const int slot = AddExperiment(this, xp.c_str());
    bDontAskVBar20 = keepAsk;
    if (slot <= 0 || !ppAllExperiments[slot]) {
      const std::string why = FileRefusalText();
      warnings.push_back(plat::CFormat("experiment %d, file %s, could not be loaded%s%s: it was left out",
                                       static_cast<int>(k) + 1, xp.c_str(), why.empty() ? "" : ": ", why.c_str()));
      ++lost;
      continue;
    }
    slotOf[k + 1] = slot;
    if (slot <= iMaxExp) rowOf[static_cast<std::size_t>(slot)] = static_cast<int>(k) + 1;
    if (!c.rows[k].active) {
      ppAllExperiments[slot]->bIsActive = false;
      ppAllExperiments[slot]->bShowExperiment = false;
    }
  }
  if (lost > 0 && lost == static_cast<int>(c.rows.size())) {
    ConfigReadError = lost == 1 ? warnings.back() : "none of its experiments could be loaded";
    CheckXpTypes();
    UpdateXPDependentMenu();
    return false;
  }
  CmDataRange();
  VBAR20 = c.vbar20;
  HYDRATION = c.hydration;
  ApplySettings(*this, c);
  RebuildScanTimes();

  // The models' values of the session read before are not this one's: a model switched to
  // later starts from its default parameter file or the start values, as after a fresh start.
  RestoreModelStartValues();
  if (c.modelKey != 0) {
    bModelFromConfiguration = true;
    SetDefaultModel(c.modelKey);
    bModelFromConfiguration = false;
  }
  if (!c.parFile.empty()) {
    const std::string par = ResolveConfigPath(c.parFile, path, nullptr);
    bDontAskSwitchModels = true;
    ReadGlobalParams(par.c_str(), true);  // a missing file is said, the defaults then stand
    bDontAskSwitchModels = false;
  }
  // A switch to the configuration's model made its signal loadings molar; where that model was
  // selected already (or the file names none) no switch ran, and the experiments' own marks say.
  for (int x = 1; x <= iMaxExp; ++x) SignalLoadingsToCurrentModel(x);

  // The file's experiment `v` in the slot it took; an experiment left out names no slot (0).
  const auto slotNow = [&](int v) {
    return lost == 0 || v < 1 || v >= static_cast<int>(slotOf.size()) ? v : slotOf[static_cast<std::size_t>(v)];
  };
  // The file's row of slot `x`: its own number, or the experiment that took it after one was
  // left out (0: none).
  const auto rowNow = [&](int x) { return lost == 0 ? x : rowOf[static_cast<std::size_t>(x)]; };
  // The file's experiment `row` in words: its number in the file and its file.
  const auto experimentNamed = [&](int row) {
    return row >= 1 && row <= static_cast<int>(xpPaths.size())
               ? plat::CFormat("experiment %d (%s)", row, xpPaths[static_cast<std::size_t>(row - 1)].c_str())
               : plat::CFormat("experiment %d", row);
  };
  // Why the file's experiment `named` cannot be linked to.
  const auto whyNotLinked = [&](int named) {
    if (named >= 1 && named <= static_cast<int>(c.rows.size()))
      return experimentNamed(named) + ", which was left out";
    return plat::CFormat("experiment %d, which the configuration does not hold", named);
  };
  // The links of one experiment that name none loaded, said once for each experiment they name.
  const auto sayUnlinked = [&](int x, int row, const std::vector<std::pair<int, std::string>>& failed,
                               const char* kind) {
    std::vector<int> said;
    for (const auto& [named, _] : failed) {
      if (std::find(said.begin(), said.end(), named) != said.end()) continue;
      said.push_back(named);
      std::string which;
      for (const auto& [n2, name] : failed)
        if (n2 == named) which += (which.empty() ? "" : ", ") + name;
      warnings.push_back(IsLoaded(x) ? plat::CFormat("%s: its %s of %s named %s: unlinked", experimentNamed(row).c_str(),
                                                     kind, which.c_str(), whyNotLinked(named).c_str())
                                     : plat::CFormat("link row %d: its %s of %s named %d, beyond the %d experiments "
                                                     "a configuration holds: unlinked",
                                                     x, kind, which.c_str(), named, iMaxExp));
    }
  };
  // Links: a link must name a loaded experiment (or, for a row without one, any row).
  bNWLLINKSknown = c.linkColumns > 5;
  int* tabs[7] = {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC, iLINKMENBOTS,
                  iLINKEXTCOEFFA, iLINKEXTCOEFFB, iLINKEXTCOEFFC};
  static const char* const linkNames[7] = {"loading of A", "loading of B", "loading of C", "meniscus and bottom",
                                           "extinction coefficient of A", "extinction coefficient of B",
                                           "extinction coefficient of C"};
  for (int x = 1; x <= iMaxExp; ++x) {
    const int row = rowNow(x);
    const bool inFile = row >= 1 && row <= static_cast<int>(c.links.size());
    std::vector<std::pair<int, std::string>> failed;
    for (int t = 0; t < 7; ++t) {
      const int named = inFile ? c.links[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(t)] : x;
      int v = inFile ? slotNow(named) : x;
      const bool ok = IsLoaded(x) ? IsLoaded(v) : (v >= 1 && v <= iMaxExp);
      if (!ok) {
        failed.emplace_back(named, linkNames[t]);
        v = x;
      }
      tabs[t][x] = v;
    }
    sayUnlinked(x, row, failed, failed.size() == 1 ? "link" : "links");
    int set = inFile ? c.links[static_cast<std::size_t>(row - 1)][7] : 0;
    int wl = inFile ? c.links[static_cast<std::size_t>(row - 1)][8] : 0;
    if (set < 0 || set > iMaxmwlXSets || wl < 0) {
      warnings.push_back(plat::CFormat("multi-signal set %d / signal %d of experiment %d ignored",
                                       set, wl, x));
      set = wl = 0;
    }
    iLINKMWLSET[x] = set;
    iLINKMWLWL[x] = wl;
    if (IsLoaded(x) && (set == 0 || wl == 0)) bNWLLINKSknown = false;
  }
  for (int x = 1; x <= iMaxExp; ++x) {
    gNSETS = std::max(gNSETS, iLINKMWLSET[x]);
    gNMULTIWLVEL = std::max(gNMULTIWLVEL, iLINKMWLWL[x]);
  }

  // Loading concentrations the dialogs and prompts refuse (written before they checked them, or
  // edited by hand) load as they stand, so that they can be mended; with the model and the links
  // in place, the load names them and the runs refuse them.
  const std::vector<std::string> loading = StoredLoadingFaultsOfAll();
  for (const std::string& f : loading) warnings.push_back(f);
  if (!loading.empty())
    warnings.push_back("They were loaded; a run leaves their experiments out and a fit refuses them until they "
                       "are changed under \"Concentrations (indep + associating species)\".");

  if (c.hasPrior) ReadPriorFromFile(ResolveConfigPath(c.priorPath, path, nullptr).c_str(), true);

  // Spectral links.
  const bool spectralRead = c.spectral.size() == static_cast<std::size_t>(iMaxExp);
  for (int x = 1; x <= iMaxExp; ++x) {
    const int row = rowNow(x);
    std::vector<std::pair<int, std::string>> failed;
    for (int k = 1; k <= NMAXSpectralChanges; ++k) {
      const int named = spectralRead && row >= 1
                            ? c.spectral[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(k - 1)]
                            : x;
      int v = spectralRead && row >= 1 ? slotNow(named) : x;
      if (IsLoaded(x) ? !IsLoaded(v) : (v < 1 || v > iMaxExp)) {
        failed.emplace_back(named, plat::CFormat("complex %d", k));
        v = x;
      }
      ppiLINKSPECCHANGES[x][k] = v;
    }
    sayUnlinked(x, row, failed, failed.size() == 1 ? "spectral link" : "spectral links");
  }
  if (c.hasSpectral && !spectralRead && c.spectralCount > 0) {
    CheckXpTypes();
    if (bXpContainAnisotropy && bXpContainSpectroscopy)
      MessageBox("could not load correct number of links between species spectral changes - "
                 "need to re-enter and re-save (sorry!)",
                 "Loading Configuration");
  }

  // Bounds.
  ClearConstraintRecords();
  bFitWithConstraints = false;
  if (!c.bounds.empty() && lost > 0) {
    warnings.push_back(plat::CFormat("the %d bounds of parameters were not taken: they name the parameters of all "
                                     "%d experiments, of which %d %s left out",
                                     static_cast<int>(c.bounds.size()), static_cast<int>(c.rows.size()), lost,
                                     lost == 1 ? "was" : "were"));
  } else if (!c.bounds.empty()) {
    AllocateConstraintRecords(static_cast<int>(c.bounds.size()));
    for (std::size_t k = 0; k < c.bounds.size(); ++k) {
      const int i = static_cast<int>(k) + 1;
      std::snprintf(ConstrainParamsNames[i], PARNAMEMAX, "%s", c.bounds[k].label.c_str());
      ConstrainParamsMin[i] = c.bounds[k].min;
      ConstrainParamsMax[i] = c.bounds[k].max;
      ConstrainParamsAbsoluteIndex[i] = c.bounds[k].slot;
      CONSTRAINSTOREABSPOS[c.bounds[k].slot] = 1;
    }
    bFitWithConstraints = c.boundsOn;
  }
  CheckMenuItem(587, bFitWithConstraints);
  Menu().enable(588, iConstrainParams > 0);
  MenuChanged();

  // Groups: members must be distinct active experiments, at most one table's worth.
  DeleteGroups();
  if (!c.groups.empty()) {
    const int n = GetNExpActive();
    std::set<int> seen;
    bool ok = static_cast<int>(c.groups.size()) <= n;
    std::vector<std::vector<int>> groups = c.groups;
    for (auto& g : groups)
      for (int& m : g) {
        m = slotNow(m);
        ok = ok && IsLoaded(m) && ppAllExperiments[m]->bIsActive && seen.insert(m).second;
      }
    ok = ok && static_cast<int>(seen.size()) <= n;
    if (!ok) {
      warnings.push_back("the experiment groups do not match the active experiments: no groups");
    } else {
      MakeGroups(groups, n);
    }
  }

  if (!warnings.empty()) {
    std::string msg = plat::CFormat("configuration %s:\n", path.c_str());
    for (const auto& wtext : warnings) msg += wtext + "\n";
    MessageBox(msg.c_str(), "Loading Configuration", plat::MB_OK | plat::MB_ICONWARNING);
  }
  CheckXpTypes();
  UpdateXPDependentMenu();
  HarmonizePrettyLimitsForSlimIsotherms();
  return true;
}
