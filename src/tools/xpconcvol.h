// The concentration-volume isotherm explorer: the three-component counterpart of the plane
// explorer, a stack of concentration planes over log10[A] × log10[B] (log10[C] in the [B]/[A]
// mode) with a plane slider, four slicing modes (constant [C], [C]/[A], [C]/[B] or [B]/[A]), the
// differential heats of thirteen titration types, trajectories, mixing plans and the hand-back of
// concentrations to the experiment generator. One instance at a time (`pMainConcVolumeIsotherm`).
//
// Grid point (i, j, k) has the index x = j + n(i − 1) + n²(k − 1) (n = npp1dIso, k the plane);
// 999999 in a log-concentration array stands for a concentration of exactly zero.
#pragma once

#include "tools/xpconcplane.h"

class CWINPlot3d;
class CScreenButtonBank;
class CScreenSliderDiscreteValueButton;

class CXConcVolumeIsotherm : public CXConcPlaneIsotherm {
 public:
  CXConcVolumeIsotherm();
  ~CXConcVolumeIsotherm() override;

  // ---- the overridden operations ----
  bool MakeISOPPlot3d(ZEZIWindow* pTWindow) override;
  void SetFrame(int top, int left, int bottom, int right) override;
  void ISOPButtonActions(int whichone, ZEZIWindow* pTWindow) override;
  void ISOPMouseTrajStart(float xclick, float yclick, ZEZIWindow* pTWindow) override;
  void ISOPMouseTrajEnd(float xclick, float yclick, ZEZIWindow* pTWindow) override;
  void ISOPMouseTrajRDblClk(float xclick, float yclick, ZEZIWindow* pTWindow) override;
  void ISOPConcInfo(ZEZIWindow* pTWindow, plat::gdi::Point point) override;
  void ISOPSaveDataToFile(ZEZIWindow* pTWindow) override;
  void ISOPPlotAction(float xclick, float yclick, ZEZIWindow* pTWindow) override;
  void ISOPlotActionDBL(float xclick, float yclick, ZEZIWindow* pTWindow) override;
  bool RecalculateISOPPlot3d(ZEZIWindow* pTWindow, bool recalcall) override;

  // ---- set-up, grid and signal ----
  // Makes the template from `xp`, adapts it and (withoutput) shows the volume. 1.
  int SetupXConcVolumeIsothermGivenData(ZEZIWindow* pTWindow, CExperiment* xp, bool withoutput);
  void CalculateIsoPVec3d(ZEZIWindow* pTWindow, long nmax, float* pAi, float* pBi, float* pCi,
                          float* out);
  int SpeciesRelativeSignals3d(CExperiment* pXp, long nvals, float* pA, float* pB, float* pC,
                               bool bconcarelog);
  bool GetISOPPlotCroppingInput3d(ZEZIWindow* pTWindow);
  void CropIsoPVec3d(long nmax, float* pAi, float* pBi, float* pCi, float* out);
  // The third quantity of a point on plane cparam (log10 when babinlog).
  float CalculateCmolarFromAandBmolar(float ainp, float binp, int cparam, bool babinlog);
  // Molar concentrations of a plot point on plane icparam (outputs may be null).
  void CalculateABCmolarFromXandY(float x, float y, int icparam, float* pA, float* pB, float* pC);
  void CalculateDiscreteABCmolarFromXandY(float xclick, float yclick, int icparam, float* pA,
                                          float* pB, float* pC, float* pSig);
  void ReturnSimulationConcs(ZEZIWindow* pTWindow, bool bmakeconcvecs);
  void MakeMouseTraj(ZEZIWindow* pTWindow);
  void DeleteIsoPPlot3d(bool bKillButtons);

  // ---- the slider ----
  void SetupSlider(ZEZIWindow* pTWindow);
  // Plane of a slider fraction (1..npp1dIsoC).
  int PlaneOfFraction(float fraction) const;
  void SliderActionPrepareforMoving(ZEZIWindow* pTWindow);
  void SliderActionMove(ZEZIWindow* pTWindow, float fraction);
  void SliderAction(ZEZIWindow* pTWindow, float fraction);
  void SliderActionStopMoving();
  int ChangeISOPPlot3d();

  // ---- interaction ----
  void SetupSelectionButtons(ZEZIWindow* pTWindow);
  void RemoveSelectionButtons();
  void SelectionButtonsAction(int whichone, ZEZIWindow* pTWindow);
  void SetupITCSelectionButtons(ZEZIWindow* pTWindow);
  void SelectITCSimType(ZEZIWindow* pTWindow, int which);
  void RemoveITCSelectionButtons(ZEZIWindow* pTWindow);
  bool GetISOPSampleTrajConc3d(int nb, bool binlog, float* pcA, float* pcB, float* pcC);
  static bool IsoMixABCFromStock3d(float wantAmgml, float wantBmgml, float wantCmgml,
                                   float stockAmgml, float stockBmgml, float stockCmgml,
                                   float totalvol, float* needAvol, float* needBvol,
                                   float* needCvol, float* needBuffvol);
  void ISOPrintTrajMixInformation3d(ZEZIWindow* pTWindow);

  // ---- members ----
  CWINPlot3d* pISOPPlot3d = nullptr;  // one recording per plane
  float fnpp1dIsoC = 0;
  int npp1dIsoC = 31;
  long npptheoIso3d = 0;
  float *pAisoComp = nullptr, *pBisoComp = nullptr, *pCisoComp = nullptr, *pSigisoComp = nullptr;
  float* pCiIso = nullptr;  // plane values [1..npp1dIsoC]
  float ABCiIsoMin = 0, ABCiIsoMax = 0;
  bool bfirstCvalueZero = false;
  float IsoPlotrangeA = 2, IsoPlotrangeB = 2, IsoPlotrangeC = 2;
  bool bCisConstant = true, bCRatioAisConstant = false, bCRatioBisConstant = false,
       bARatioBisConstant = false;
  int nselectionbuttons = 4;
  CScreenButton** pCSelectionButtons = nullptr;  // 1..nselectionbuttons, entries may be null
  CScreenSliderDiscreteValueButton* pSlider = nullptr;
  bool bSliderClicked = false;
  bool bHoldingDC = false;  // a slider drag holds the window for direct replay
  int SymbolSize3d = 6;
  float PPCropCMinMgml = 0, PPCropCMaxMgml = 10;
  float PPExtC = 1;
  float* pCIsoTraj = nullptr;
  float CIsoTrajMarker = 0;
  CScreenButtonBank* pITCSelectionButtons = nullptr;  // the titration-type bank, may be null
  int PlayMouseTrajMetafile = 0;                      // plane of the user's trajectory

 private:
  bool ITCTemplate() const { return IsITCTemplate(); }
  void ITCDesign(ZEZIWindow* pTWindow);
  void SeriesDesign(ZEZIWindow* pTWindow);
};

// The volume explorer over the whole main window (null while none is open).
extern CXConcVolumeIsotherm* pMainConcVolumeIsotherm;
// A right double click on a calorimetric template passes as the end of a trajectory.
extern bool bUserDoubleClickPassedThroughToTraj;

// The titration types 1..14 shared by the explorers and the generator: label, syringe and cell
// component (0 A, 1 B, 2 C) and the components mixed in with their ratio.
struct ITCTitrationType {
  const char* label;
  int syringe, cell;
  int syringeMix;  // −1: none
  int cellMix;     // −1: none
};
const ITCTitrationType* ITCTitrationTypeOf(int type);  // null outside 1..14
// The differential heat dQ/dc of `type` at grid point x from the relative-signal row R.
void DifferentialHeats(int type, int n, int m, const float* logA, const float* logB,
                       const float* logC, const float* R, float mixsyringeratio, float* out);
