// Puts the program's start state back before every test (tests/common/startstate.h).
#include "common/startstate.h"

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/bounds.h"
#include "fitting/errorsurfaceplot.h"
#include "fitting/groups.h"
#include "fitting/newoptimize.h"
#include "kit/cwinplot.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "legacysolvers/simalloc.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"
#include "shell/analysiskeeper.h"
#include "shell/loadsave.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"
#include "speciation/pspplot.h"
#include "tools/ebelplot.h"
#include "tools/pppredict.h"
#include "tools/xpconcplane.h"
#include "tools/xpconcvol.h"
#include "testseed.h"

namespace {

// The flags outside the keeper's registry that a command or a test leaves set: the one-time
// warnings, the questions a configuration suppresses, the stop flags and the unsaved mark.
void FlagRegions(AnalysisRegions& r) {
  for (bool* b : {&bIsoConcCorrectionFitA, &bIsoConcCorrectionFitB, &bIsoConcCorrectionFitC,
                  &bIsoConcCorrectionFitD, &bITCConcentrationCorrectionWarned, &bIsothermCorrectionWarned,
                  &bShouldSaveGlobal, &bDontAskSwitchModels, &bDontLoadDefaults, &bModelFromConfiguration,
                  &JUMPOUT, &MCJUMPOUT, &bInOptimization})
    r.emplace_back(b, sizeof *b);
}

// The program's paths and preferences (shell/settings.h) and the menu entries inserted at run
// time: a shell test's program folder is gone after it.
void SettingsRegions(AnalysisRegions& r) {
  for (char* path : {TALVORNPATH, TEMPPATH, INIPARAMSFILE, INILAMMPREFSFILE, OLDDIRSTORAGEFILE, COVARFILE,
                     TEMPFILENAME})
    r.emplace_back(path, TALVORN_MAXPATH);
  for (bool* b : {&bStartupConfigKnown, &bStartupXPKnown, &bSuppressLoadingProgress, &bDisclaimerYes,
                  &bFirstTimeStartUp, &bWITHMULTITHREAD, &bSimAnnealMin, &bMarquardLevenbergMin,
                  &bAlwaysConcLinkButtonEntry, &bShowOnly3rdIFPoint, &bSHOWISOTHERMSINGLEPRETTYCURVE,
                  &bAlternateFStatistics, &bAlwaysCheckFileTimestamp, &bDontAskVBar20, &bSwitchOnSounds,
                  &bVisualizeFreeComplexMenu, &bShowConcLinkButtonMenu, &bVisualizeConcCorrectionMenu,
                  &bShowHydrodynamicIAIsothermMenu, &bVisualizeExcludeDataMenus,
                  &bVisualizeITCSaltDependenceModelMenu, &bVisualizeITCTemperatureDependenceModelMenu,
                  &bVisualizeITCBufferPhTemperatureDependenceModelMenu, &bVisualizeITCBufferDependenceModelMenu,
                  &bAssignWLMenu, &bNonPartiSpecMenu, &bFitVBARMenu})
    r.emplace_back(b, sizeof *b);
  for (int* i : {&tempfilenb, &iNUMBEROFTHREADS, &iNUMBEROFLAMMTHREADS, &DILUTEDISPLAYEVERYNTH, &NPRETTY, &iQUBENMENU})
    r.emplace_back(i, sizeof *i);
  for (bool* b : {&bCONFIGDIRknown, &bCmDeepCopyConfigDontAskFilename, &bIniResetStartupConfig})
    r.emplace_back(b, sizeof *b);
  r.emplace_back(&PRETTYDIST, sizeof PRETTYDIST);
  // The panels' layout and the global statistics all experiments share.
  for (int* i : {&CExperiment::AllXFrameRight, &CExperiment::AllXFrameLeft, &CExperiment::AllXFrameTop,
                 &CExperiment::AllXFrameBottom, &CExperiment::AllXFrameHorSpacing, &CExperiment::AllXVerticalDist,
                 &CExperiment::AllXVerticalDistAlt, &CExperiment::AllXVerticalPlotDist, &CExperiment::nglobres,
                 &CExperiment::nglobresapp})
    r.emplace_back(i, sizeof *i);
  for (bool* b : {&CExperiment::bShowStacked, &CExperiment::bResidualsLinkScaletoDataPlot})
    r.emplace_back(b, sizeof *b);
  r.emplace_back(&CExperiment::DataToResRatio, sizeof CExperiment::DataToResRatio);
  r.emplace_back(&CExperiment::globredchisq, sizeof CExperiment::globredchisq);
  r.emplace_back(&CExperiment::globssr, sizeof CExperiment::globssr);
}

void StartRegions(AnalysisRegions& r) {
  AnalysisGlobalRegions(r);
  AnalysisSolutionRegions(r);
  FlagRegions(r);
  SettingsRegions(r);
  r.emplace_back(&TIMESTAMPTHRESHOLD, sizeof TIMESTAMPTHRESHOLD);
}

// The names kept as strings: the configuration's and the data's folders and files, the paths
// made from the program folder (empty until a test makes them) and the start-up arguments.
std::vector<std::string*> StringGlobals() {
  return {&CurrentConfigPath, &RelativeConfigPath, &ConfigReadError, &INICONFIGFILE, &OLDCONFIGDIRSTORAGEFILE,
          &DEFAULTTMPCONFIGFILE, &CONFIGDIR, &CurrentTmpConfigPath, &NewConfigDestinationPath, &INIMODELFILE,
          &DataFileDirectory, &IniDirectory, &OutputFileName, &StartupConfig, &StartupXP,
          &ActiveConstraintsParameterNames, &SOUNDFILEERROR, &SOUNDFILEINFO, &SOUNDFILEQUESTION,
          &SOUNDFILEFITDONE, &SOUNDFILEHI, &SOUNDFILEBYE, &SOUNDFILEACKNOWLEDGE, &SOUNDFILEBEER};
}

// Closes every full-window figure a test left shown: the window paints it in place of the
// panels (so the next test's run draws no result lines) and it takes the next test's clicks and
// keys. A program ending in the test process leaves them, as no program ending in its own does.
void CloseFigures() {
  DeletePSPPlot(nullptr);
  bShowPPMovie = false;  // closing the movie would draw the calculator's plot again
  KillPPMovie(nullptr);
  DeletePPPlot(nullptr, true);
  if (pESErrorSurfacePlot || bESShowErrorSurfacePlot) CleanUpErrorSurfacePlot(nullptr, true);
  delete pMainConcPlaneIsotherm;
  pMainConcPlaneIsotherm = nullptr;
  delete pMainConcVolumeIsotherm;
  pMainConcVolumeIsotherm = nullptr;
  delete pCEbelPlot;
  pCEbelPlot = nullptr;
  ForgetAdHocPlot();
}

}  // namespace

struct ProgramStartState::Kept {
  std::map<void*, std::vector<char>> bytes;  // by address
  LastFitRecord lastFit;
  std::string regularizationNote;
  int speciesNumber = 0;
  std::vector<std::string> strings;
  std::vector<std::string> dataFiles;
};

ProgramStartState::ProgramStartState() : kept_(std::make_unique<Kept>()) {
  AnalysisRegions r;
  StartRegions(r);
  for (const auto& [at, size] : r) {
    const char* c = static_cast<const char*>(at);
    kept_->bytes[at].assign(c, c + size);
  }
  kept_->lastFit = KeepLastFitRecord();
  const char* note = GlobalDistRegularizationNote();
  kept_->regularizationNote = note ? note : "";
  kept_->speciesNumber = InteractingModelMacroscopicSpeciesNumber.load();
  for (const std::string* g : StringGlobals()) kept_->strings.push_back(*g);
  kept_->dataFiles = DataFileList;
}

ProgramStartState::~ProgramStartState() = default;

void ProgramStartState::PutBack() const {
  RemoveAllData();
  DeleteGroups();
  ResetConstraints();
  CloseFigures();
  // Only memory that is where it was and as large: an array freed since may hold something
  // else now.
  AnalysisRegions r;
  StartRegions(r);
  for (const auto& [at, size] : r) {
    const auto k = kept_->bytes.find(at);
    if (k != kept_->bytes.end() && k->second.size() == size) std::memcpy(at, k->second.data(), size);
  }
  // The solver's work vectors were made for the grid a test set.
  if (itervecalloc) RemoveIterationVectors();
  InteractingModelMacroscopicSpeciesNumber = kept_->speciesNumber;
  PutBackLastFitRecord(kept_->lastFit);
  SetGlobalDistRegularizationNote(kept_->regularizationNote);
  BKBINTERRUPT = false;
  // No folder set over TALVORN_HOME's, as the main starts the tests.
  plat::SetProgramFolder("");
  plat::SetWorkFolder("");
  const std::vector<std::string*> strings = StringGlobals();
  for (std::size_t k = 0; k < strings.size(); ++k) *strings[k] = kept_->strings[k];
  DataFileList = kept_->dataFiles;
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().window().Reset();
  RestartTestGenerators();
}
