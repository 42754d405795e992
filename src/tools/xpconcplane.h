// The concentration-plane isotherm explorer: a colour map of what an experiment would measure
// over the plane of the two total concentrations log10[A] × log10[B] of the current
// two-component interaction model. One explorer per loaded experiment (`ppAllConcPlanes`, drawn
// inside the experiment's panel) and one standalone explorer of the experiment generator
// (`pMainConcPlaneIsotherm`). The main window hit-tests the plot and buttons and hands the
// events to the operations below; the volume explorer derives from this class and overrides the
// virtual ones.
//
// Arrays are 1-based. On the axes and in the trajectory arrays concentrations are decimal
// logarithms of molar totals; a map value of exactly −1 marks a point blanked by the practical
// limits.
#pragma once

#include "platform/gdi/gdi.h"

class ZEZIWindow;
class CWINPlot;
class CScreenButton;
class CVector;
class CCurve;
class CExperiment;

class CXConcPlaneIsotherm {
 public:
  CXConcPlaneIsotherm();
  virtual ~CXConcPlaneIsotherm();
  CXConcPlaneIsotherm(const CXConcPlaneIsotherm&) = delete;
  CXConcPlaneIsotherm& operator=(const CXConcPlaneIsotherm&) = delete;

  // ---- the eleven overridable operations (x, y: log10 molar A and B) ----
  // Builds the figure: the plane builds its map unless it is a three-component explorer.
  virtual bool MakeISOPPlot3d(ZEZIWindow* pTWindow);
  // The standalone frame (plot-frame units); passed on to an existing plot.
  virtual void SetFrame(int top, int left, int bottom, int right);
  // Command button `whichone` (1..nISOPButtons).
  virtual void ISOPButtonActions(int whichone, ZEZIWindow* pTWindow);
  // Right press and release draw a trajectory; a right double click picks a loading point.
  virtual void ISOPMouseTrajStart(float xclick, float yclick, ZEZIWindow* pTWindow);
  virtual void ISOPMouseTrajEnd(float xclick, float yclick, ZEZIWindow* pTWindow);
  virtual void ISOPMouseTrajRDblClk(float xclick, float yclick, ZEZIWindow* pTWindow);
  // The totals under the pointer while the information cursor is on.
  virtual void ISOPConcInfo(ZEZIWindow* pTWindow, plat::gdi::Point point);
  // Exports the map to ParamSpace_A/_B/_Sig.txt in the work folder.
  virtual void ISOPSaveDataToFile(ZEZIWindow* pTWindow);
  // A left click (and double click) into the map: the totals there.
  virtual void ISOPPlotAction(float xclick, float yclick, ZEZIWindow* pTWindow);
  virtual void ISOPlotActionDBL(float xclick, float yclick, ZEZIWindow* pTWindow);
  // The plane has nothing to recalculate: false.
  virtual bool RecalculateISOPPlot3d(ZEZIWindow* pTWindow, bool recalcall);

  // ---- creation, template and evaluation ----
  // Builds the explorer of experiment `xpnb` (ignored for a number outside 1..iMaxExp or an
  // empty slot) and shows its map with the experiment's own trajectory.
  void SetupFromXPandShowExpData(ZEZIWindow* pTWindow, int xpnb);
  // Places the explorer over the experiment's panel (10 % narrower on each side).
  void SetAssociatedXPFrame(int top, int left, int bottom, int right);
  // A new template experiment with the parameters of `xp`.
  void AddXpTemplate(CExperiment* xp);
  // Makes the template from `xp` and adapts it to what the map can show; with `withoutput` the
  // adaptation's note is shown and the map drawn. Always true.
  bool SetupXConcPlaneIsothermGivenData(ZEZIWindow* pTWindow, CExperiment* xp, bool withoutput);
  // Hands the user trajectory to the waiting caller (count and three vectors it owns) and calls
  // the generator's follow-up. Nothing without a trajectory.
  void ReturnSimulationConcs(ZEZIWindow* pTWindow, bool bmakeconcvecs);
  // out[1..nmax] = the shown quantity at the points (pAi, pBi) (log10 molar).
  void CalculateIsoPVec(ZEZIWindow* pTWindow, int nmax, float* pAi, float* pBi, float* out);
  // The grid of the map: npp1dIso² points, A outer: x = (i − 1)·n + j.
  void MakeGrid();

  // ---- relative species signals (rows 1..n of nvals + 1 floats in one block) ----
  bool AllocateRelativeSignals(int nspec, long nvals);
  void FreeRelativeSignals();
  // Per point the relative species signals of the current two-component model for `pXp`'s kind
  // (for ITC the total reaction heat and heat fractions); the number of rows, 0 when none.
  int SpeciesRelativeSignals(CExperiment* pXp, int nvals, float* pA, float* pB, bool bconcarelog);

  // ---- the plot ----
  bool MakeISOPPlot(ZEZIWindow* pTWindow);
  // MakeISOPPlot3d and RecalculateISOPPlot3d for a three-component explorer, else MakeISOPPlot.
  int MakeISOPPlotAny(ZEZIWindow* pTWindow);
  // Releases the figure; with bKillButtons also the buttons, the template, the experiment
  // trajectory, the relative signals and the families.
  void DeleteIsoPPlot(bool bKillButtons);
  void FreeGridlines();
  void FreeIsoTrajFamilyEnv();
  void FreeIsoTrajFamilyXPEnv();
  void FreeIsoTrajFamilyData();
  void FreeIsoTrajFamilyXPData();

  // ---- interaction ----
  // Sample point k of the user trajectory (log10 molar with blog, molar otherwise).
  bool GetISOPSampleTrajConc(int k, bool blog, float* pcA, float* pcB);
  void CreateExperimentalDataTrajectory(ZEZIWindow* pTWindow, CExperiment* xp);
  // Volumes (µl) of stock A, stock B and buffer that make `totalvol` with the wanted mg/ml.
  static bool IsoMixABFromStock(float wantAmgml, float wantBmgml, float stockAmgml,
                                float stockBmgml, float totalvol, float* needAvol,
                                float* needBvol, float* needBuffvol);
  void ISOPrintTrajMixInformation(ZEZIWindow* pTWindow);
  void ISOPrintTrajBOnlyMixInformation(ZEZIWindow* pTWindow);
  void PreviewITCTitration(ZEZIWindow* pTWindow, int x, int y);

  // ---- buttons and cropping ----
  void ISOPSetupButtons(ZEZIWindow* pTWindow);
  void ISOPKillButtons();
  void ISOPSetupSpeciesButtons(ZEZIWindow* pTWindow);
  void ISOPSpeciesKillButtons();
  void ISOPSpeciesButtonActions(int whichone, ZEZIWindow* pTWindow);
  void ISOPSetupSpeciesSignalButtons(ZEZIWindow* pTWindow);
  void ISOPSpeciesSignalKillButtons();
  void ISOPSpeciesSignalButtonActions(int whichone, ZEZIWindow* pTWindow);
  bool GetISOPPlotCroppingInput(ZEZIWindow* pTWindow);
  void CropIsoPVec(int nmax, float* pAi, float* pBi, float* out);

  // ---- members ----
  bool bis3d = false;
  CWINPlot* pISOPPlot = nullptr;
  bool bShowISOPPlot = false;
  bool bWithGivenExpData = false;
  int nISOPButtons = 0;
  CScreenButton** ppISOPButtons = nullptr;  // 1..nISOPButtons
  bool bISOPButtonDontShowFirstForITC = false;
  int loweredgeofISOPButtons = 0, loweredgeofSpeciesButtons = 0;
  int nISOPSpeciesButtons = 0;
  CScreenButton** ppISOPSpeciesButtons = nullptr;
  int IsoFRAMEtop, IsoFRAMEbottom, IsoFRAMEleft, IsoFRAMEright;

  float *pAIsoTraj = nullptr, *pBIsoTraj = nullptr;
  CVector *pVAIsoTraj = nullptr, *pVBIsoTraj = nullptr;
  CCurve* pIsoTrajCurve = nullptr;
  float AIsoTrajMarker = 0, BIsoTrajMarker = 0;
  float *pAIsoTrajMarker = nullptr, *pBIsoTrajMarker = nullptr;
  CVector *pVAIsoTrajMarker = nullptr, *pVBIsoTrajMarker = nullptr;
  CCurve* pIsoTrajCurveMarker = nullptr;
  float *pAIsoTrajXP = nullptr, *pBIsoTrajXP = nullptr;
  CVector *pVAIsoTrajXP = nullptr, *pVBIsoTrajXP = nullptr;
  CCurve* pIsoTrajXPCurve = nullptr;
  int ntrIsoPointsXP = 0;
  float AIsoTrajXPMarker = 0, BIsoTrajXPMarker = 0;
  float *pAIsoTrajXPMarker = nullptr, *pBIsoTrajXPMarker = nullptr;
  CVector *pVAIsoTrajXPMarker = nullptr, *pVBIsoTrajXPMarker = nullptr;
  CCurve* pIsoTrajXPCurveMarker = nullptr;
  int* ntrIsoPointsFamilyXP = nullptr;
  int ntrIsoPointFamilyXPSize = 0;
  float **ppAIsoTrajFamilyXP = nullptr, **ppBIsoTrajFamilyXP = nullptr;
  CVector **ppVAIsoTrajFamilyXP = nullptr, **ppVBIsoTrajFamilyXP = nullptr;
  CCurve** ppIsoTrajCurveFamilyXP = nullptr;
  int* ntrIsoPointsFamily = nullptr;
  int ntrIsoPointFamilySize = 0;
  float **ppAIsoTrajFamily = nullptr, **ppBIsoTrajFamily = nullptr;
  CVector **ppVAIsoTrajFamily = nullptr, **ppVBIsoTrajFamily = nullptr;
  CCurve** ppIsoTrajCurveFamily = nullptr;
  int ntrIsoPoints = 100;
  bool bISOPShowTrajXP = false;
  bool bISOPUserMouseTraj = false;
  bool bISOPUserMouseTrajDoneOnce = false;
  int ISOPUserMouseNSamples = 10;
  bool bSEPickTrajectories = false, bSVPickTrajectories = false;
  bool bIsoPCropConc = false;
  bool bISOPReferenceAvailable = false, bISOPShowDifference = false;
  float* pIsoSignalReference = nullptr;  // npptheoIso values
  int nIsoEQMpoints = 10;
  float *pAIsoEQM = nullptr, *pBIsoEQM = nullptr;
  CVector *pAIsoEQMV = nullptr, *pBIsoEQMV = nullptr;
  CCurve* pIsoEQMCurve = nullptr;
  int nGridLines = 0, iGridlinelength = 10;
  float **ppAGridlines = nullptr, **ppBGridlines = nullptr;
  CVector **ppVAGridlines = nullptr, **ppVBGridlines = nullptr;
  CCurve** ppCuGridlines = nullptr;
  int npp1dIso = 86;
  int npptheoIso = 0;
  float *pAiIso = nullptr, *pBiIso = nullptr, *pIsoSignal = nullptr;
  CVector *pAiIsoV = nullptr, *pBiIsoV = nullptr;
  CCurve* pABiIsoCurve = nullptr;
  float ABiIsoMin = 0, ABiIsoMax = 0;
  bool bISOPShowSpecies = false;
  char* ISOPSpeciesName = nullptr;  // 1000 characters
  int nISOPSpeciesNumber = 0;
  float** ppRelativeSignalMat = nullptr;
  float* hMemppRelativeSignalMat = nullptr;
  int nNumberRelativeSignals = 0, nidatRelativeSignals = 0;
  char** RelativeSignalNames = nullptr;
  int RelativeSignalNamesLengh = 100;
  int nRelativeSignalNamesHeld = 0;  // name buffers in RelativeSignalNames
  int nISOPSpeciesSignalNumber = 0;
  int nISOPSpeciesSignalButtons = 0;
  CScreenButton** ppISOPSpeciesSignalButtons = nullptr;
  CExperiment* pIsoTemplateXP = nullptr;
  bool bISOPWaitingForReturn = false;
  int* pnReturnIsothermN = nullptr;
  float **ppReturnIsothermcA = nullptr, **ppReturnIsothermcB = nullptr,
        **ppReturnIsothermcC = nullptr;
  float IsoConcScale = 1e-6f, IsoLogConcScale = -6;
  float IsoPAmin = -8, IsoPAmax = -4, IsoPBmin = -8, IsoPBmax = -4;
  float IsoPlogrange = 2;
  bool bISOPCropWasDoneOnce = false, bCropMinSet = false;
  float PPCropAMinMgml = 0, PPCropAMaxMgml = 10, PPCropBMinMgml = 0, PPCropBMaxMgml = 10;
  float PPCropMinSig = 0, PPCropMaxSig = 10;
  float PPPathlength = 1, PPSampleVolume = 440, PPExtA = 1, PPExtB = 1;
  bool bPiggyBackSpeciesSignalsToMass = false;
  float largestcomplexmass = 0;
  bool bPPWantJob = false;
  float PPJobConc = 1;
  int AssociatedXPFrameTop = 0, AssociatedXPFrameBottom = 0, AssociatedXPFrameLeft = 0,
      AssociatedXPFrameRight = 0;
  int AssociatedXPNumber = 0;
  int XPdynamicDataMarkSize = 5;
  int buttonheight = 25;

  // Shown slice of a three-component explorer (the plane has one).
  int currentHMetaFilenumber = 0;

  // Arms the explorer of an experiment to hand its trajectory to a generation started from it.
  void AfterthoughtSetupGraphic2compIsothermConcs(ZEZIWindow* pTWindow);

 protected:
  // Dummy data structures in `t` with the scans and points of `xp` and its rotor speeds.
  static void DummyScansLike(CExperiment* t, const CExperiment* xp);
  // Button 5 on and 8 highlighted for a shown trajectory; button 10 follows the difference.
  void ShowTrajectoryButtons(ZEZIWindow* pTWindow);
  bool IsITCTemplate() const;
  // The template's kinds the buttons treat as having nothing to switch.
  bool NeutralKind() const;
  bool SurfaceTitrationTemplate() const;
};

// Explorer per experiment [1..iMaxExp] (made by the collection), null = none.
extern CXConcPlaneIsotherm** ppAllConcPlanes;
extern bool bAllConcPlanesOn;  // state of "Display 2d Isotherms"
// The generator's standalone explorer (null while none is open).
extern CXConcPlaneIsotherm* pMainConcPlaneIsotherm;
// Experiment whose explorer delivered the last trajectory (0: the standalone explorer).
extern int ConcPlaneSimulateXPNumber;

// Number of experiments that have an explorer.
int NumberCXConcPlanesShown();
// The shown values v[1..n] as their difference to the reference ref[1..n] (absolute when
// `absolute`); a point blanked by cropping (-1) in either stays blanked.
void DifferenceToReference(float* v, const float* ref, long n, bool absolute);
// Command "Display 2d Isotherms": explorers for all experiments on, or all off.
void DisplaySurfCompIsoxpCommand(ZEZIWindow* pTWindow);
// Applies experiment `source`'s cropping to the explorers of all other experiments.
void CXConcPlaneCopyCropToAll(ZEZIWindow* pTWindow, int source);
