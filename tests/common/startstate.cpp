// Puts the program's start state back before every test (tests/common/startstate.h).
#include "common/startstate.h"

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "datafiles/xladat.h"
#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "fitting/bounds.h"
#include "fitting/errorsurfaceplot.h"
#include "fitting/groups.h"
#include "fitting/newoptimize.h"
#include "kit/cwinplot.h"
#include "kit/glide.h"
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
#include "shell/mouse.h"
#include "shell/settings.h"
#include "shell/viewrange.h"
#include "shell/windowcommands.h"
#include "shell/zeziwindow.h"
#include "speciation/pspplot.h"
#include "tools/ebelplot.h"
#include "testseed.h"
#include "tools/ppmovie.h"
#include "tools/pppredict.h"
#include "tools/xpconcplane.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"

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

// The main window's view and pointer state: the zoom history's levels, the ranges and lines
// selected, a marker line grabbed or dropped with its confirm buttons, a tentative limit, the
// drag between link buttons, a right drag, the menu's display switches, the tools' figures'
// flags (their memory is closed by CloseFigures first) and the generator's settings.
void WindowRegions(AnalysisRegions& r) {
  const auto add = [&r](auto& v) { r.emplace_back(static_cast<void*>(&v), sizeof v); };
  add(PrevRangeIndex), add(SelectRange), add(bSelectLim), add(bSetMeniscus), add(bSetFitLeftLim), add(TempLim);
  add(bAdHocPlotShown), add(bDontEraseAdHocPlot), add(bPaintData), add(bPaintResiduals), add(bNoScreenRedraw);
  add(bShowConcLinkButtons), add(ConcLinkAClicked), add(ConcLinkBClicked), add(ConcLinkCClicked);
  add(GrabPlotNumber), add(bGrabMeniscus), add(bGrabBottom), add(bGrabFitLeftLim), add(bGrabFitRightLim);
  add(bGrabMinMeniscus), add(bGrabMaxMeniscus), add(bGrabMinBottom), add(bGrabMaxBottom), add(MeniscusRefpix);
  add(BottomRefpix), add(FitLeftLimRefpix), add(FitRightLimRefpix), add(MinMeniscusRefpix), add(MaxMeniscusRefpix);
  add(MinBottomRefpix), add(MaxBottomRefpix), add(bGrabLine), add(bGrabPixPrecision), add(bGrabLineWaitConfirm);
  add(TempLimPixx), add(bMouseSlidingCaught), add(bMouseCapturedByConcLinkButton), add(bGrabAlongMeniscusLimits);
  add(bGrabAlongBottomLimits), add(TentativeMinMeniscus), add(TentativeMaxMeniscus), add(bAltYesNoButton);
  add(YesNoButtonPosX), add(YesNoButtonPosY), add(bCursorArrow), add(bSetBottom), add(bSetFitRightLim);
  add(xmousepostext), add(iConcLinkAClickedX), add(iConcLinkAClickedY), add(iConcLinkBClickedX);
  add(iConcLinkBClickedY), add(iConcLinkCClickedX), add(iConcLinkCClickedY), add(ConcLinkMouseOriginX);
  add(ConcLinkMouseOriginY), add(ConcLinkMouseDestX), add(ConcLinkMouseDestY);
  // A right drag under way and what its rectangle will do: zoom, exclude an isotherm's points,
  // integrate or rescale the distribution.
  add(MouseDeterminedRanges), add(SelectDistRange), add(BeginPoint), add(EndPoint), add(PrevEndPoint);
  add(Capturing), add(ExcludeIsothermDataPointsInXP), add(SymbolSize2d), add(bIntegrateDist), add(bRescaleDist);
  add(bGetDistRange), add(bFilePathDropped), add(bSaveWhichOneIsNew);
  // The glide of a released line: its switch (set at the start: no glide), the samples and the
  // velocity of the last drag, the constants of the trajectory.
  add(bDontMoveMouse), add(bMouseunidirbounce), add(nMouseTimesRecorded), add(MouseTimes), add(MousePoints);
  add(MouseVelocity), add(waitedfor), add(MouseDeceleration), add(MouseGravity), add(MouseBounceLoss);
  add(MouseSlideUpdateDT);
  // The menu's toggles that no preference file holds.
  add(bXPSimStandardParams), add(bDontLoadSpikes), add(bSaveFitTrajectory), add(bScaleColorTime);
  // The figures' shown flags and cursors, and the error surface's external mode with its texts.
  add(bShowPPPlot), add(bShowPPMovie), add(bPPCursor), add(bPPCursorI), add(bShowPSPPlot), add(bAllConcPlanesOn);
  add(bESShowErrorSurfacePlot), add(bESCursor), add(bES_EXTERNAL), add(bESMinus1Black), add(bESMinus1Skip);
  add(ESExt_Title), add(ESExt_XLabel), add(ESExt_YLabel), add(ESExt_SaveButtonString), add(ESExt_CopyButtonString);
  add(ESExt_PLevelButtonString), add(ESExt_CancelButtonString), add(ESExt_RescaleButtonString);
  // The generator's settings: files, the trajectory's length, the explorer's and loading
  // choices, the titration plan.
  add(iSIMTemplateXP), add(SimSavePath), add(SimConfigName), add(iSIMnpoints), add(bWithGraphicConcFinish);
  add(bloadsimulatdata), add(ConcPlaneSimulateXPNumber), add(SimITCtype), add(SimITCsyringconc), add(SimITCcellconc);
  add(SimITCInjVols), add(SimITCnInjections), add(SimITCtotinjfraction), add(SimITCmixcellratio);
  add(SimITCmixcellratio2), add(SimITCmixsyringeratio);
}

void StartRegions(AnalysisRegions& r) {
  AnalysisGlobalRegions(r);
  AnalysisSolutionRegions(r);
  FlagRegions(r);
  SettingsRegions(r);
  r.emplace_back(&TIMESTAMPTHRESHOLD, sizeof TIMESTAMPTHRESHOLD);
  WindowRegions(r);
}

// Closes every figure of the tools a test left open, which would take the next test's clicks,
// keys and paints (the window paints a full-window figure in place of the panels, so the next
// test's run would draw no result lines): the generation under way with its template, the concentration explorers,
// the B-v figure, the effective-particle calculator and its movie, the error surface, the
// species population plot, the ad-hoc plot and the distribution plot. None is open at the start.
void CloseFigures() {
  if (pSIMParameterTemplateXP) FinishWithoutSimulations(nullptr);
  EndPreparation(nullptr, true);  // nothing of a preparation left to put back later
  delete pMainConcPlaneIsotherm;
  pMainConcPlaneIsotherm = nullptr;
  delete pMainConcVolumeIsotherm;
  pMainConcVolumeIsotherm = nullptr;
  delete pCEbelPlot;
  pCEbelPlot = nullptr;
  bShowPPMovie = false;  // the movie's end would redraw the calculator's plot
  KillPPMovie(nullptr);
  SetPPMovieClock(nullptr);
  DeletePPPlot(nullptr, true);
  CleanUpErrorSurfacePlot(nullptr, true);
  DeletePSPPlot(nullptr);
  ForgetAdHocPlot();
  CleanUpMCDPlot();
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

}  // namespace

struct ProgramStartState::Kept {
  std::map<void*, std::vector<char>> bytes;  // by address
  LastFitRecord lastFit;
  std::string regularizationNote;
  int speciesNumber = 0;
  std::vector<std::string> strings;
  std::vector<std::string> dataFiles;
  int tableLength = 0;  // of the distribution table held
};

ProgramStartState::ProgramStartState() : kept_(std::make_unique<Kept>()) {
  AnalysisRegions r;
  StartRegions(r);
  for (const auto& [at, size] : r) {
    const char* c = static_cast<const char*>(at);
    kept_->bytes[at].assign(c, c + size);
  }
  kept_->tableLength = DistributionTableLength();
  kept_->lastFit = KeepLastFitRecord();
  const char* note = GlobalDistRegularizationNote();
  kept_->regularizationNote = note ? note : "";
  kept_->speciesNumber = InteractingModelMacroscopicSpeciesNumber.load();
  for (const std::string* g : StringGlobals()) kept_->strings.push_back(*g);
  kept_->dataFiles = DataFileList;
}

ProgramStartState::~ProgramStartState() = default;

void ProgramStartState::PutBack() const {
  CloseFigures();
  RemoveAllData();  // with each experiment's concentration explorer
  DeleteGroups();
  ResetConstraints();
  // The distribution table as long as it was (none at the start).
  ResizeDistributionTable(kept_->tableLength);
  // Only memory that is where it was and as large: an array freed since may hold something
  // else now.
  AnalysisRegions r;
  StartRegions(r);
  for (const auto& [at, size] : r) {
    const auto k = kept_->bytes.find(at);
    if (size && k != kept_->bytes.end() && k->second.size() == size) std::memcpy(at, k->second.data(), size);
  }
  // The solver's work vectors were made for the grid a test set.
  if (itervecalloc) RemoveIterationVectors();
  InteractingModelMacroscopicSpeciesNumber = kept_->speciesNumber;
  PutBackLastFitRecord(kept_->lastFit);
  SetGlobalDistRegularizationNote(kept_->regularizationNote);
  BKBINTERRUPT = false;
  SetMouseClock(nullptr);  // a test's own clock of the glide's samples goes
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
