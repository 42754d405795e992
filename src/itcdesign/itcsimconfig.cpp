// Simulated ITC configurations: a titration simulated with the current model and parameters and
// written as an ITC table, the experiment file made from it, and a configuration of such
// experiments gathered into a folder of its own and loaded as the current configuration.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "datafiles/itcfiles.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "itcdesign/itcdesignscope.h"
#include "itcdesign/itcdesigntool.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace fs = std::filesystem;

namespace {

// dir/name.ext split at the last '/' and the last '.' of the name.
struct SplitPath {
  std::string dir;   // with its final '/', empty for a bare name
  std::string name;  // without extension
  std::string ext;   // with its dot, or empty
};

SplitPath Split(const std::string& path) {
  SplitPath s;
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  s.dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const size_t dot = file.find_last_of('.');
  s.name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
  s.ext = dot == std::string::npos || dot == 0 ? std::string() : file.substr(dot);
  return s;
}

// The base name of an experiment's own name (its folder parts dropped), so that the files the
// makers derive from it stay in the chosen folder.
std::string ExperimentStem(const CExperiment& t) {
  std::string s = Split(t.ExperimentFileName ? t.ExperimentFileName : "").name;
  if (s.empty() || s == "." || s == "..") s = "simulated_ITC_xp";
  return s;
}

void CopyPath(char* to, const std::string& from) { std::snprintf(to, 260, "%s", from.c_str()); }

int FirstFreeSlot() {
  for (int i = 1; i <= iMaxExp; ++i)
    if (!ppAllExperiments[i]) return i;
  return 0;
}

// Removes every experiment (slot 1 while it is occupied).
void RemoveAll(ZEZIWindow* w) {
  int guard = iMaxExp + 1;
  while (ppAllExperiments[1] && guard-- > 0) RemoveExperiment(w, 1);
}

}  // namespace

void MakeITCDesignConfigCurrent(ZEZIWindow* pWind, const std::string& path) {
  CurrentConfigPath = path;
  pWind->SetCaption(path);
  bConfigKnown = true;
  CONFIGDIR = ConfigFolderOf(path);
  bCONFIGDIRknown = true;
  pWind->SaveOldConfigDirFile(CONFIGDIR);
}

CExperiment* NewITCTemplateExperiment() {
  auto* t = new CExperiment();
  t->DataType = TITRATION;
  t->ExperimentType = ITC;
  if (!t->pLocalConcentrations) t->pLocalConcentrations = vector(1, 4);
  for (int c = 1; c <= 4; ++c) t->pLocalConcentrations[c] = 0.0f;
  if (!t->pLocalExtraConcs) t->pLocalExtraConcs = vector(1, NEXTRACONCS);
  for (int j = 1; j <= NEXTRACONCS; ++j) t->pLocalExtraConcs[j] = 0.0f;
  t->ReplaceMolarRatios(4, 1.0f);
  t->bIsActive = true;
  t->ITCsyringconc = 100.0f;
  t->ITCsyingeconcIniRef = t->ITCsyringconc;
  t->ITCInicellconc = 10.0f;
  t->ITCSyringConcCorrFactor = t->ITCCellConcCorrFactor = 1.0f;
  t->ITCcellvolume = 1400.0f;
  t->bITCTitrateAintoB = true;
  t->ExperimentalNoise = 100.0;
  t->blocalAutoVaryBaseline = true;
  t->fAverageTemperature = 25.0f;
  return t;
}

bool MakeSimulatedITCdatFromScratch(ZEZIWindow* pWind, char* savepath,
                                    CExperiment* pParameterTemplateXP, float fninj, float injvol) {
  const int n = static_cast<int>(std::floor(fninj));
  if (n < 1 || !(injvol > 0.0f)) {
    plat::MessageBox(plat::CFormat("simulated ITC experiment %s: %d injections of %g ul cannot be simulated",
                                 pParameterTemplateXP->ExperimentFileName, n, injvol),
                     "simulate ITC config", plat::MB_OK);
    return false;
  }
  const int slot = FirstFreeSlot();
  if (slot == 0) {
    plat::MessageBox("no free experiment slot for the simulation (at most iMaxExp experiments)",
                     "simulate ITC config", plat::MB_OK);
    return false;
  }
  // Step 1: the simulation experiment in the first free slot.
  auto x = std::make_unique<CExperiment>();
  x->DataType = TITRATION;
  x->ExperimentType = ITC;
  if (!x->CreateDummyDataStructures(1, n, nullptr, nullptr, nullptr)) return false;
  x->ReplaceMolarRatios(4, 1.0f);
  CopyXpITCParameters(pParameterTemplateXP, x.get());
  x->bITCRecalcConcs = true;
  x->blocalAutoVaryBaseline = false;
  x->bWeightWithDataConfidenceLimit = false;
  x->iExperimentNumber = slot;
  CollectionSlot held(slot, x.get());
  CheckXpTypes();

  // Step 2: dir/T.dat.
  const SplitPath sp = Split(savepath);
  const std::string table = sp.dir + sp.name + ".dat";
  CopyPath(savepath, table);

  // Steps 3-5: volumes, concentrations of every state, molar ratios.
  for (int i = 1; i <= n; ++i) x->ITCinjvol[i] = injvol;
  std::vector<double> cell(n + 2), inj(n + 2);
  ITCCalculateConcentrations(x->bITCUnmixedNeck, x->ITCcellvolume,
                             x->ITCCellConcCorrFactor * x->ITCInicellconc,
                             x->ITCSyringConcCorrFactor * x->ITCsyringconc, x->ITCinjvol, n,
                             cell.data(), inj.data());
  for (int k = 1; k <= n + 1; ++k) {
    x->ITCcellconc[k] = static_cast<float>(cell[k]);
    x->ITCinjconc[k] = static_cast<float>(inj[k]);
  }
  for (int j = 1; j <= n; ++j) {
    x->ppRData[1][j] = cell[j] > 0.0 ? static_cast<float>(inj[j + 1] / cell[j]) : 0.0f;
    x->ppAData[1][j] = x->ppADataRef[1][j] = x->ppAFit[1][j] = 0.0f;
  }
  x->FitLeftLim = x->ppRData[1][1];
  x->FitRightLim = x->ppRData[1][n];
  x->bIsActive = true;

  // Step 6: the heats of the current model.
  {
    FlagScope quiet(bSimulationOutput, false);
    x->RunSedimentation(pWind);
  }
  // Step 7: the template's noise.
  std::vector<float> heat(n + 1);
  const double noise = pParameterTemplateXP->ExperimentalNoise;
  for (int j = 1; j <= n; ++j)
    heat[j] = x->ppAFit[1][j] + (noise > 0.0 ? gausdev(static_cast<float>(noise)) : 0.0f);
  // Step 8: the table.
  const bool written = WriteITCDatFile(table.c_str(), n, x->ppRData[1], heat.data(), x->ITCinjvol,
                                       x->ITCinjconc, x->ITCcellconc);
  if (!written)
    ErrorMessage(plat::FileFailureText(plat::CFormat("\n\aAttention: could not open %s", table.c_str()), table,
                                       plat::FileAccess::Write)
                     .c_str(),
                 0);
  // Step 9: the simulation experiment goes (the slot guard empties its slot).
  return written;
}

void CExperiment::GenerateITC(ZEZIWindow* pTWindow, char* filename, float, int ninject,
                              float Useinjvol) {
  MakeSimulatedITCdatFromScratch(pTWindow, filename, this, static_cast<float>(ninject), Useinjvol);
}

bool MakeSimulatedITCxpFromScratch(bool bsilent, bool bdontdisplaydata, ZEZIWindow* pWind,
                                   char* savepath, CExperiment* pParameterTemplateXP, float fninj,
                                   float injvol) {
  const std::string xppath = savepath;
  char table[260];
  CopyPath(table, xppath);
  if (!MakeSimulatedITCdatFromScratch(pWind, table, pParameterTemplateXP, fninj, injvol)) return false;
  const SplitPath tp = Split(table);
  int k = 0;
  {
    FlagScope silent(bLOADSILENT, true);
    k = AddExperiment(pWind, tp.dir.c_str(), (tp.name + tp.ext).c_str(), ITC);
  }
  if (k < 1 || !ppAllExperiments[k]) {
    std::error_code ec;
    fs::remove(table, ec);
    return false;
  }
  CExperiment* x = ppAllExperiments[k];
  x->iExperimentNumber = k;  // a silent load does not number (sort) the collection
  x->SaveExperiment(pWind, xppath.c_str());
  CopyXpITCParameters(pParameterTemplateXP, x);
  // The table holds heats per mole of injectant; the raw heats follow from the template's
  // syringe concentration, so that a renormalisation gives the table's heats back.
  x->ITCsyingeconcIniRef = x->ITCSyringConcCorrFactor * x->ITCsyringconc;
  for (int j = 1; j <= x->NDAT[1]; ++j)
    x->ppADataRef[1][j] = x->ppAData[1][j] * x->ITCsyingeconcIniRef * x->ITCinjvol[j] * 1e-6f;
  if (!bsilent) {
    FlagScope silenced(bAddExperimentSILENCED, true);
    pWind->CmModifyExperiment(k);
  }
  {
    FlagScope relative(bMakeConfigDirsRelative, true);
    x->DeepCopyExperimentToDisk(pWind, xppath.c_str(), false);
  }
  std::error_code ec;
  fs::remove(table, ec);
  RemoveExperiment(pWind, k);
  if (!bdontdisplaydata) AddExperiment(pWind, xppath.c_str());
  return true;
}

bool MakeSimulatedITCconfigFromScratch(bool bremoveall, ZEZIWindow* pWind, char* savepath,
                                       int nxps, CExperiment** pParameterTemplatesXP,
                                       float* pfninj, float* pinjvol) {
  const SplitPath sp = Split(savepath);
  // Step 2: the experiments, each loaded; the files this call made, to be deleted afterwards.
  std::vector<std::string> made;
  for (int x = 1; x <= nxps; ++x) {
    char xp[260];
    CopyPath(xp, sp.dir + ExperimentStem(*pParameterTemplatesXP[x]) + ".xp");
    bool ok = false;
    {
      FlagScope silenced(bAddExperimentSILENCED, true);
      ok = MakeSimulatedITCxpFromScratch(true, false, pWind, xp, pParameterTemplatesXP[x], pfninj[x],
                                         pinjvol[x]);
    }
    if (!ok) return false;
    made.push_back(xp);
  }
  // Step 3: Global Run.
  pWind->CmSimulate();
  // Step 4: the configuration folder.
  const std::string folder = sp.dir + sp.name + sp.ext;
  const std::string config = folder + "/" + sp.name + sp.ext;
  if (const std::error_code made = plat::CreateNewFolder(folder)) {
    plat::MessageBox(
        plat::FileFailureText("could not create new config directory", folder, plat::FileAccess::MakeFolder, made),
        "simulate ITC config", plat::MB_OK);
    return false;
  }
  // Step 5: the deep copy; the experiments keep their own names and load strings.
  {
    FlagScope relative(bMakeConfigDirsRelative, true);
    FlagScope names(bDoNotRenameXps, true);
    pWind->DeepCopyConfig(config.c_str());
  }
  // Step 6: only the files made here go (the experiment file, its table folder).
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bKnowExperimentFileName) continue;
    for (const std::string& m : made)
      if (m == e->ExperimentFileName) {
        e->___DeleteAssociatedFiles___();
        break;
      }
  }
  // Steps 7-8: the configuration read back and made current.
  {
    FlagScope silenced(bAddExperimentSILENCED, true);
    RemoveAll(pWind);
    pWind->ReadConfigFromFile(config.c_str());
  }
  MakeITCDesignConfigCurrent(pWind, config);
  plat::NoteWorkDone();  // a configuration made and loaded: a Cancel after it keeps it
  // Step 9.
  CopyPath(savepath, config);
  if (bremoveall) {
    FlagScope silenced(bAddExperimentSILENCED, true);
    RemoveAll(pWind);
  }
  return true;
}
