// The plot engine: a plot holds a list of curves (owned by its caller) with a style per curve,
// decorations, axis texts, a frame in the logical window space of 1399 x 1000 units and the
// mapping from data to logical units. It never draws on the screen itself: MakeMetaFile records
// the whole plot into a metafile that the main window replays.
//
// All logical positions are whole numbers; every float-to-position conversion truncates toward
// zero. Colours are Windows colour values 0x00BBGGRR.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/plotgdi.h"

class CVector;
class CCurve;
class CScreenButton;

enum SYMBOL {
  LINE = -1,
  NO = 0,
  CROSS = 1,
  CIRCLE = 2,
  TRIANGLE = 3,
  NUMBER = 4,
  SQUARE = 5,
  FULLCIRCLE = 6,
  SYMPOINT = 7,
  CIRCLEDROP = 8,
  SOLIDSQUARE = 9,
  BOLDCROSS = 10,
  SOLIDRECT = 11,
  BOLDLINE = 12,
  ERASEBOLDLINE = 13,
  DASH = 14,
  OPENCIRCLE = 15,
  DOT = 16,
  BOLDLINECIRCLES = 17,
  EXTRABOLDLINECIRCLES = 18,
  SOLIDRECT2 = 19,
  FILLEDPOLYGON = 20,
  BARGRAPH = 21,
};

// Scale of the logical space: x extent = floor(xyExtentRatio * MaxExtent) = 1399 (the
// single-precision 1.4 is 1.39999997615814), y extent 1000.
extern const float xyExtentRatio;
extern const float MaxExtent;
int LogicalExtentX();  // 1399
int LogicalExtentY();  // 1000

// Module-wide state of the recording and curve drawing (one thread at a time: the UI thread).
extern int RescaleNecessary;   // raised by DrawCurve when a drawn point lies outside the y range
extern float fcurrcol;         // relative colour of the colour-density point drawn last
extern unsigned long currcol;  // its colour value, or the colour of the projection being drawn
extern bool bdashshowdot;      // dash phase shared by every dashed drawing

// Font and text constants of the recording.
extern int nHeight;            // tick font height, 16
extern int nLabelHeight;       // axis-label font height, 18
extern int nCaptionHeight;     // caption font height, 30
extern int nyLabelEscapement;  // 900: the y label reads from bottom to top
extern int TickLabelTickDistance;  // 2

class CWINPlot {
 public:
  CWINPlot();
  explicit CWINPlot(CCurve& R);
  ~CWINPlot();
  CWINPlot(const CWINPlot&) = delete;
  CWINPlot& operator=(const CWINPlot&) = delete;

  // ---- curve list ----
  void AddCurve(CCurve* pR);
  int GetKurvenZahl() const { return KurvenZahl; }
  void DeleteLastCurve();
  void ClearAllCurves();
  void ChangeLastCurve(CCurve* pcurve);
  void ExchangeCurveAddress(int index, CCurve* data);
  CCurve* GetpData(int index);

  // ---- per-curve settings ----
  void SetSymbol(int index, SYMBOL sy);
  SYMBOL GetCurveSymbol(int index);
  void SetCurveColor(int n, unsigned long newcol);
  unsigned long GetCurveColor(int n);
  void AddLegendText(int nb, const char* text);
  void LegendOn() { withlegend = 1; }
  void LegendOff() { withlegend = 0; }
  void LoadIndexLimits(int index, int plotnmin, int plotnmax);
  void SetDefaultSymbol(int i);

  // ---- stock colours ----
  void InitializeStockColors();
  unsigned long GetStockColor(int n);
  void SetStockColor(int n, unsigned long newcol);

  // ---- texts and switches ----
  void SetXLabel(const char* label);
  void SetYLabel(const char* label);
  void RemoveXLabel();
  void RemoveYLabel();
  void SetYAxisMinLabel(const char* label);
  void SetYAxisMaxLabel(const char* label);
  void AddCaptionText(const char* text);
  void SetXLabelOffset(int movey) { xlabeloffset = movey; }
  void SetYLabelOffset(int movex) { ylabeloffset = movex; }
  void SetCaptionXOffset(int plusx) { captionxoffset = plusx; }
  void SetCaptionYOffset(int plusy) { captionyoffset = plusy; }
  void TwoSidedYLabelsOn() { bTwoSidedYLabels = true; }
  void TwoSidedYLabelsOff() { bTwoSidedYLabels = false; }
  void NoAxisScaleLabels() { bNoAxisScaleLabels = true; }
  void WithAxisScaleLabels() { bNoAxisScaleLabels = false; }
  void SetBackgroundWhite(bool background) { bBackground = background; }
  void ToggleAbszissaFromZero() { AbszissaFromZero = !AbszissaFromZero; }
  void AbszissaNotZero() { AbszissaFromZero = 0; }
  void ToggleLine() { WITHLINE = !WITHLINE; }
  void NoLine() { WITHLINE = 0; }
  void SetBackgrdColor(unsigned long c) { BckgrdColor = c; }
  void SetFrameColor(unsigned long c) { FrameColor = c; }
  void SetYLabelScaleFactor(float f) { YLabelScaleFactor = f; }
  void SetSymbolSize(int n);
  void SetSymbolSize2(int n) { DataMarkSize2 = n; }
  int GetSymbolSize() const { return DataMarkSize; }
  void SetTightAxisBottom() { bTightBottomAxis = true; }
  void SetTightAxisTop() { bTightTopAxis = true; }
  void SwitchPlotXlindataaslogON() { bPlotXLinDataInLogScale = true; }
  void SwitchPlotXlindataaslogOFF() { bPlotXLinDataInLogScale = false; }
  bool IsPlotXlindataaslog() const { return bPlotXLinDataInLogScale; }
  void SwitchPlotYlindataaslogON() { bPlotYLinDataInLogScale = true; }
  void SwitchPlotYlindataaslogOFF() { bPlotYLinDataInLogScale = false; }
  bool IsPlotYlindataaslog() const { return bPlotYLinDataInLogScale; }
  HMETAFILE GetHMetaFile() { return hMetaFile; }

  // ---- decorations ----
  void AddUpErrorBars(int index, float* UpErrors, int ndat);
  void AddDownErrorBars(int index, float* DownErrors, int ndat);
  void SetBarGraphLims(int index, float* leftlims, float* rightlims, int ndat);
  void AddShadeRange(CVector* pShade);
  void LoadExcludedPointMask(int* piMaskExcludedIsothermDataPoints, int ndat, SYMBOL xsymb,
                             unsigned long xcolor, int xsize);
  void MakeRandomPlotOrderForCurve(int min, int max);

  // ---- colour density ----
  void AddColorDensity(int index, float* pCols, int startind, int maxind, bool withprojections);
  void AddColorDensityFixMinMax(float cminval, float cmaxval);
  void AddColorDensityFixYScale(float ymin, float ymax);
  void AddColorDensityTicks() { bWithColorDensityTicks = true; }
  void MakeColorDensityStartPurple(bool onoff) { bColorDensityStartPurple = onoff; }
  void SetColorDensityMinus1BlackON() { ColorDensityMinus1Black = true; }
  void SetColorDensityMinus1BlackOFF() { ColorDensityMinus1Black = false; }
  void SetColorDensityMinus1WhiteON() { ColorDensityMinus1White = true; }
  void SetColorDensityMinus1WhiteOFF() { ColorDensityMinus1White = false; }
  void SetColorDensityMinus1SkipON() { ColorDensityMinus1Skip = true; }
  void SetColorDensityMinus1SkipOFF() { ColorDensityMinus1Skip = false; }
  void AddColorDensityBar(int xoffset) {
    bWithColorDensityBar = true;
    ColorDensityBarXOffset = xoffset;
  }
  void AddColorDensityBarMinMaxLabels(int displacex, const char* textmin, const char* textmax);
  void AddColorDensityBarCaption(int displacex, int displacey, const char* captiontext);
  unsigned long CalculateRelativeColorFromMap(float reltemp);

  // ---- click test and corner buttons ----
  bool CheckClickAction(float relx, float rely, float* xvalclicked, float* yvalclicked);
  void SetupTRButton_i(int i);
  void ResizeButtons();

  // ---- frame, ranges, mapping, ticks ----
  void SetFrame(int top, int left, int bottom, int right);
  void SetAbbildungsmatrix() { SetMapping(false); }
  void Rescale() { SetAbbildungsmatrix(); }
  // The curves whose points the automatic ranges have read since the plot was made: a curve
  // added extends the ranges by its own points, so plotting n curves reads each about once.
  long long RangeCurveReads() const { return rangeCurveReads_; }
  void SetFullRange();
  void SetRange(float xmin, float xmax, float ymin, float ymax);
  void SetXRange(float xmin, float xmax);
  void SetYRange(float ymin, float ymax);
  void SetXAutoYRange(float xmin, float xmax);
  void ComputeTicks(int MajorTicks, float min, float max, CVector** ppVec);
  int RToX(float r);
  int ODToY(float od);
  float XToR(int x);
  float YToOD(int y);
  float GetRMin() const { return RMin; }
  float GetRMax() const { return RMax; }
  float GetODMin() const { return ODMin; }
  float GetODMax() const { return ODMax; }
  float YToODColorDensityScale(int y);

  // ---- recording ----
  bool MakeMetaFile();
  // An open recording with the window extent, the background of the used area drawn; the
  // caller draws on and closes it.
  std::unique_ptr<TMetaFileDC> GetBackgroundHMetaFile();
  void ReleaseMetaFile();

  // ---- curve drawing ----
  void DrawCurve(TDC& DC, int nr);
  void StartDash(TDC& DC, int x, int y);
  void Dash(TDC& DC, int xfrom, int yfrom, int xto, int yto);
  void EndDash(TDC& DC, int x, int y);
  void NumberMark(TDC& DC, int x, int y, int curvenb, int pointnb);
  void DrawFunction(TDC& DC, float (*func)(float), int Resolution, unsigned long col);
  void DrawErrorBars(TDC& DC, int iCurve, float* sigups, float* sigdowns, int lowind, int highind,
                     unsigned long col);

  // ---- overlays ----
  HMETAFILE GetExternVLineMetafile(float x, unsigned long col);
  HMETAFILE GetExternVDottedLineMetafile(float x, unsigned long col);
  HMETAFILE GetHighlightFrameMetaFile(unsigned long col);
  HMETAFILE GetExternCurveMetafileLimInd(CCurve* pR, int imin, int imax, unsigned long col,
                                         SYMBOL symb, int newDataMarkSize);
  HMETAFILE GetExternCurveMetafile(CCurve* pR, unsigned long col, SYMBOL symb,
                                   int newDataMarkSize);
  HMETAFILE GetExternCurveMetafile(float* pX, float* pY, int ndat, unsigned long col, SYMBOL symb,
                                   int newDataMarkSize);
  HMETAFILE GetExternCurveMetafile(double* pX, double* pY, int ndat, unsigned long col,
                                   SYMBOL symb, int newDataMarkSize);
  HMETAFILE GetExternCurveMetafile(float* pfX, double* pY, int ndat, unsigned long col,
                                   SYMBOL symb, int newDataMarkSize);
  HMETAFILE GetExternCurveMetafileRescaled(float* pfX, double* pY, int ndat, double plotmax,
                                           unsigned long col, SYMBOL symb, int newDataMarkSize);
  HMETAFILE GetExternCurveMetafileRescaled(float* pfX, float* pY, int ndat, double plotmax,
                                           unsigned long col, SYMBOL symb, int newDataMarkSize);
  HMETAFILE GetExternCurveMetafileLimInd(float* pX, float* pY, int ndat, int imin, int imax,
                                         unsigned long col, SYMBOL symb, int newDataMarkSize);
  HMETAFILE GetExternCurveMetafileColorGradientLimInd(CCurve* pR, int imin, int imax, int** ppRGB,
                                                      SYMBOL symb, int newDataMarkSize);
  HMETAFILE GetExternCurveMetafileColorGradient(float* pX, float* pY, int ndat, int** ppRGB,
                                                SYMBOL symb, int newDataMarkSize);
  bool MetaFileToClipboard(void* pWnd);

  // ---- members (public: many callers write them directly) ----
  HMETAFILE hMetaFile = nullptr;
  bool MetaFileNoData = false;
  bool OwnMetaFile = false;
  bool bNoSymbolOnFrame = false;
  int iDiluteDisplayEveryNth = 1;
  bool bWithUpErrors = false, bWithDownErrors = false;
  std::vector<std::unique_ptr<CVector>> ppUpErrorData, ppDownErrorData;  // slots 0..ErrorDataMax
  int ErrorDataMax = 100;
  std::vector<std::unique_ptr<CVector>> ppBarGraphLeftLims, ppBarGraphRightLims;
  bool bBarGraphLimsSet = false;
  int BarGraphDataMax = 100;
  int ColorDensityCurveNb = -1;
  bool bWithColorDensity = false;
  bool bWithColorDensityBar = false;
  int ColorDensityBarXOffset = 0;
  float fColorDensityColorMax = 0, fColorDensityColorMin = 0;
  bool bColorDensityFixRange = false;
  std::vector<int> pExcludedPointMask;  // 1-based copy: entry k + 1 belongs to point k
  int nExcludedPointMaskLength = 0;
  unsigned long cExcludedColor = 0xC8C8C8;
  int iExcludedSize = 3;
  SYMBOL sExcludedSymbol = CROSS;
  bool bDontScaleExcluded = false;
  int ColorDensityBarLabelsXOffset = 0;
  bool bWithColorDensityBarLabels = false;
  char ColorBarMinLabel[100] = "", ColorBarMaxLabel[100] = "";
  std::vector<int> pPlotOrder;  // 1-based random drawing order
  int iPlotOrderSize = 0;
  bool bRandomizePlotOrder = false;
  bool bWithColorDensityBarCaption = false;
  int ColorDensityBarCaptionXOffset = 0, ColorDensityBarCaptionYOffset = 0;
  char ColorBarCaption[500] = "";
  bool ColorDensityMinus1Black = false, ColorDensityMinus1Skip = false,
       ColorDensityMinus1White = false;
  int ShadeZahl = 0;
  int ShadeZahlMaX = 10;
  std::vector<CVector*> ppShades;  // the caller's vectors, band k at index k - 1
  float* pColorDensity = nullptr;  // the caller's colour values; element 0 belongs to point 0
  float ColorDensityScale = 0;
  int ColorDensityLength = 0;
  bool bWithColorDensityTicks = false;
  bool bColorDensityStartPurple = false;
  bool bWithColorDensityProjections = false;
  bool bwithColorDensityFixYScale = false;
  float ColorDensityFixYScaleMin = 0, ColorDensityFixYScaleMax = 0;
  int nxprojections = 0;
  float *pxcoordXprojections = nullptr, *pycoordXprojections = nullptr;
  int nyprojections = 0;
  float *pxcoordYprojections = nullptr, *pycoordYprojections = nullptr;
  bool bTwoSidedYLabels = false;
  bool bBackground = true;
  int nLineLegend = 0;
  bool bNoAxisScaleLabels = false;
  std::vector<unsigned long> CurveColorlist;
  int DataMarkSize = 10, AsymDataMarkSize = 10, DataMarkSize2 = 10, AsymDataMarkSize2 = 10;
  bool bNoXBackTrack = false;
  float YLabelScaleFactor = 1.0f;
  bool bPlotXLinDataInLogScale = false, bPlotYLinDataInLogScale = false;
  int PlotLogZeroDist = 20;
  std::vector<int> piUseIndexLimits, piLowerIndexLimit, piUpperIndexLimit;
  bool bTightXFrame = false, bTightBottomAxis = false, bTightTopAxis = false,
       bBidirectionalTopTicks = false;
  int KurvenZahl = 0;
  std::vector<CCurve*> ppDaten;
  std::vector<SYMBOL> psymbs;
  char yaxisminlabel[100] = "", yaxismaxlabel[100] = "";
  int withyaxisminlabel = 0, withyaxismaxlabel = 0;
  char xlabel[100] = "", ylabel[100] = "", caption[100] = "";
  int xlabeloffset = 0, ylabeloffset = 0;
  int captionxoffset = 0, captionyoffset = 0;
  int withcaption = 0, withxlabel = 0, withylabel = 0;
  std::vector<std::string> legend;  // empty text: no legend
  int withlegend = 0;
  int XRMin = 0, XRMax = 0, YODMin = 0, YODMax = 0;
  int ExternXRange = 0, ExternYRange = 0;
  int AbszissaFromZero = 0;
  int HasChanged = 1;
  float abb11 = 0, abb22 = 0, abb01 = 0, abb02 = 0;
  float RMin = 0, RMax = 0, ODMin = 0, ODMax = 0;
  int MinUsedx = 0, MinUsedy = 0, MaxUsedx = 0, MaxUsedy = 0;
  int WITHLINE = 0;
  SYMBOL defaultSymbol = LINE;
  std::vector<unsigned long> StockColorlist;
  unsigned long BckgrdColor = 0xFFFFFF;
  unsigned long FrameColor = 0x000000;
  std::vector<std::unique_ptr<CScreenButton>> ppButtons;  // corner buttons 1..5 at index 1..5
  int nButtons = 0;
  int nButtonSize = 20;

  // Class-wide values.
  static int ErrorBarCaption;        // half width of an error-bar cap, 8
  static int MinorTickSize;          // 5
  static int MajorTickSize;          // 8
  static int MinimalNumberOfLabels;  // 3
  static int TicksOnAllSides;        // 1
  static int TmpLogTicks;            // set around the tick computation of a logarithmic axis
  // The four fonts shared by every plot.
  static const plat::gdi::Font hTickFont;
  static const plat::gdi::Font hXLabelFont;
  static const plat::gdi::Font hYLabelFont;
  static const plat::gdi::Font hCaptionFont;

 private:
  struct Window {  // index window first .. last of a curve
    int first, last;
  };
  Window IndexWindow(int k);
  int PointCount(int k);
  // The data's extent along one axis (before margins) over the curves [0, curves), as the last
  // range computation found it, and the scale it was read in.
  struct Extent {
    int curves = 0;
    bool log = false;
    bool found = false;
    float lo = 0, hi = 0;
  };
  Extent xExtent_, yExtent_;
  long long rangeCurveReads_ = 0;
  // The first curve whose points the ranges still have to read: after one curve was added to
  // curves whose extent is known (in the same scale), that curve alone.
  int FirstUnread(const Extent& e, bool log, bool added) const;
  // A curve's window or data changed: the next ranges read every curve.
  void ForgetExtents() { xExtent_ = yExtent_ = Extent{}; }
  void SetMapping(bool added);
  void ComputeXRange(int from);
  void ComputeYRange(int from);
  void ComputeYRangeMasked(bool xAutoStyle);
  void ComputeMapping();
  void ComputeXMapping();
  void ComputeYMapping();
  void ErrorBarsTo(std::vector<std::unique_ptr<CVector>>& slots, int slotMax, int index,
                   float* data, int ndat);
  std::unique_ptr<CCurve> ownCurve_;  // the curve record made by CWINPlot(CCurve&)
  bool RecordOnce();
  void RecordXAxis(TDC& dc);
  int RecordYAxis(TDC& dc);
  void RecordColorBar(TDC& dc);
  void RecordTexts(TDC& dc, int maxLabelWidth);
  void DrawSymbol(TDC& DC, SYMBOL sy, int x, int y, int x0, int y0, int nr, int i,
                  bool lastIndex, bool startRun);
  void DrawPointErrorBars(TDC& DC, int nr, int i, int xx, int yy);
  void DrawProjections(TDC& DC, int datMax);
  plat::gdi::Pen symbolPen_;  // the pen of the point being drawn (ERASEBOLDLINE returns to it)
  HMETAFILE CurveOverlay(CCurve* pR, int imin, int imax, unsigned long col, SYMBOL symb,
                         int newDataMarkSize, int** ppRGB);
};

// A plot with one recording per slice of a third dimension.
class CWINPlot3d : public CWINPlot {
 public:
  CWINPlot3d() = default;
  ~CWINPlot3d();
  bool AllocateAllMetaFiles(int ntot);
  bool MakeMetaFile(int nb);
  HMETAFILE GetHMetaFile3d(int nb);
  void DeleteAllMetaFiles();

  std::vector<HMETAFILE> pMetaFileArray;  // slots 1..nMetaFiles at index 1..nMetaFiles
  int nMetaFiles = 0;
};

// A throw-away plot of up to 100 curves over the caller's 1-based float arrays.
class CAdHocPlot {
 public:
  CAdHocPlot();
  ~CAdHocPlot();
  CAdHocPlot(const CAdHocPlot&) = delete;
  CAdHocPlot& operator=(const CAdHocPlot&) = delete;

  // Appends the curve x[1..npoints], y[1..npoints]; the answer is its index in the plot, or -1
  // when all 100 slots are taken or npoints < 1 (nothing is added then). With `bOwnArrays` the
  // plot releases both arrays (free_vector(a, 1, npoints)) when it is destroyed; otherwise
  // they stay the caller's.
  int AddNRCPlot(int npoints, float* pXdat, float* pYdat, bool bOwnArrays = false);

  std::unique_ptr<CWINPlot> pCPlot;
  int ncurvesmax = 100;
  std::vector<int> pPoints;  // slots 1..100; 0 marks a free slot
  std::vector<float*> pX, pY;
  std::vector<std::unique_ptr<CVector>> pCX, pCY;
  std::vector<std::unique_ptr<CCurve>> pCurves;
  std::vector<bool> deletecurves;
};

// The ad-hoc plot shown over the main window and its plot. ForgetAdHocPlot destroys it.
extern CAdHocPlot* pCAdHocPlot;
extern CWINPlot* pAdHocPlot;
void ForgetAdHocPlot();
// Records the ad-hoc plot and plays it at once into the main window's client area.
void PlayAdHocPlotNow();
