// The Ebel B-v figure of detergent binding from density-contrast sedimentation: for every
// frictional ratio of a grid, the bound amount B (g/g protein) over the partial specific volume
// of the bound component at which the predicted s meets each of the four measured limits (smin
// and smax in H2O and in D2O), and the region where both ranges are met; a slider through the
// frictional ratios and a column of input buttons.
#pragma once

class ZEZIWindow;
class CWINPlot3d;
class CScreenButton;
class CScreenSliderDiscreteValueButton;
class CVector;
class CCurve;
namespace plat::gdi {
class DC;
}

class CXEbelPlotFigure {
 public:
  CXEbelPlotFigure();
  ~CXEbelPlotFigure();
  CXEbelPlotFigure(const CXEbelPlotFigure&) = delete;
  CXEbelPlotFigure& operator=(const CXEbelPlotFigure&) = delete;

  // ---- numbers ----
  bool AllocateArrays();
  void RemoveArrays();
  // s target minus the predicted s at bound amount ytest, for the current solvent, target,
  // f/f0 and BV_X.
  double BV_VbarResidual(double ytest);
  // The bound amount at v̄ = x where the residual vanishes: a scan in steps of 0.001 from
  // yguess up past ymax, then down below ymin, refined by Brent. impOK false without a root
  // in [ymin, ymax] (the value is then 0 or 1 % of the range beyond the violated limit).
  float ImplicitBVbarFun(float x, bool* impOK, float ymin, float ymax, float yguess);
  double BVzbrent(double x1, double x2, double tol);
  void CalculateBVCurves(float ff0);
  void CalculateIsoPVec3d();
  bool CalculatePolygon(float testf);

  // ---- the figure ----
  void SetupEbelPlot(ZEZIWindow* pTWindow);
  bool RecalculateISOPPlot3d(ZEZIWindow* pTWindow);
  void ISOPSetupButtons(ZEZIWindow* pTWindow);
  void ISOPNameButtons();
  void ISOPKillButtons();
  // A press into the plot: reports the particle of the clicked vbar and bound amount.
  void ISOPPlotAction(float xclick, float yclick, ZEZIWindow* pTWindow);
  // The report text of a click at (v, B) for the shown f/f0.
  void ClickReport(float v, float B, char* text, int nchar);
  // The input button `whichone` (1..nISOPButtons) was pressed.
  void ISOPButtonActions(int whichone, ZEZIWindow* pTWindow);
  // A left double click into the plot.
  void ISOPlotActionDBL(float xclick, float yclick, ZEZIWindow* pTWindow);
  void SetupSlider(ZEZIWindow* pTWindow);
  void SliderActionPrepareforMoving(ZEZIWindow* pTWindow);
  void SliderActionMove(ZEZIWindow* pTWindow, float fraction);
  void SliderAction(ZEZIWindow* pTWindow, float fraction);
  void SliderActionStopMoving();
  bool ChangeISOPPlot3d(ZEZIWindow* pTWindow);
  // Writes the four curves of the shown f/f0 into the work folder; false on a write failure.
  bool ISOPSaveDataToFile(ZEZIWindow* pTWindow);
  // Releases the arrays (and with bKillButtons the plot, slider and buttons) and hides it.
  void DeleteIsoPPlot3d(bool bKillButtons);
  // The slider index of a fraction (1..nff0vals).
  int SliderIndex(float fraction) const;

  CWINPlot3d* pISOPPlot3d = nullptr;
  bool bShowPlot = false;
  bool bArraysAllocated = false;
  CVector *pvvec = nullptr, *psminHvec = nullptr, *psmaxHvec = nullptr, *psminDvec = nullptr,
          *psmaxDvec = nullptr;
  CCurve *psminHCurve = nullptr, *psmaxHCurve = nullptr, *psminDCurve = nullptr,
         *psmaxDCurve = nullptr;
  int nISOPButtons = 19;
  CScreenButton** ppISOPButtons = nullptr;  // 1..nISOPButtons, entries may be null
  int IsoFRAMEtop, IsoFRAMEbottom, IsoFRAMEleft, IsoFRAMEright;
  int currentHMetaFilenumber = 0;
  CScreenSliderDiscreteValueButton* pSlider = nullptr;
  bool bSliderClicked = false;
  plat::gdi::DC* HoldDCtmp = nullptr;

  float BV_FF0HYP = 1.25f, BV_ETA = 1, BV_RHO = 1;
  float BV_ETAH = 1.558f, BV_RHOH = 1.039f, BV_ETAD = 1.796f, BV_RHOD = 1.132f;
  float BV_S = 5.1f;
  float BV_MDMHP = 1, BV_MDMHD = 1, BV_MDMHPH = 1, BV_MDMHDH = 1;
  float BV_MDMHPD = 1.012f, BV_MDMHDD = 1.014f;
  float BV_VBARP = 0.751f, BV_MPROT = 129056, BV_X = 0;
  float BV_VPLOTMIN = 0.7f, BV_VPLOTMAX = 0.9f, BV_BPLOTMIN = 0.5f, BV_BPLOTMAX = 4;
  float BV_FF0PLOTMIN = 1, BV_FF0PLOTMAX = 2;
  float BV_SMINH = 4.5f, BV_SMAXH = 4.7f, BV_SMIND = 2.5f, BV_SMAXD = 2.7f;

  float* BV_vvec = nullptr;
  float *BV_BsminHvec = nullptr, *BV_BsminDvec = nullptr, *BV_BsmaxHvec = nullptr,
        *BV_BsmaxDvec = nullptr;
  float **sminHmat = nullptr, **smaxHmat = nullptr, **sminDmat = nullptr, **smaxDmat = nullptr;
  float* ff0vec = nullptr;
  int BV_npoints = 100;
  int nff0vals = 21;
  float fnpp1dIsoC = 21.0f;
  int npolyseg = 20;
  int npolytot = 81;
  float *polyv = nullptr, *polyB = nullptr;
  CVector *pCpolyv = nullptr, *pCpolyB = nullptr;
  CCurve* ppolyCurve = nullptr;

 private:
  // The sizes the arrays were made with (the counts may be changed between).
  int allocNpoints_ = 0, allocNff0_ = 0, allocNpoly_ = 0;
  // The row of the four matrices whose curves the four B vectors hold (0: none).
  int rowInVectors_ = 0;
  void CopyRowToVectors(int k);
};

// The first crossing of the curves py1 and py2 over px[1..np], both strictly inside
// (ymin, ymax); false when there is none.
bool FirstIntersectionInRangeTwoVectorsCommonX(int np, float* px, float* py1, float* py2,
                                               float* xcross, float* ycross, float ymin,
                                               float ymax);

// The menu command: a new figure (the old one deleted first) with its buttons.
void EbelPlotCommand(ZEZIWindow* pTWindow);

// The B-v figure (null while none is open).
extern CXEbelPlotFigure* pCEbelPlot;
