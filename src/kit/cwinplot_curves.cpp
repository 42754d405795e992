// The plot model: construction, the curve list, per-curve and per-plot settings, stock colours,
// decorations, the colour map, the random drawing order, the click test and corner buttons.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/cwinplot.h"
#include "kit/cwinplot_internal.h"
#include "kit/gausdev.h"
#include "kit/screenbutton.h"

using plotdetail::CurveSize;

// Keeps the data behind a plot: parallel lists hold the pointer, symbol, legend, index limits and
// colour of each curve, and KurvenZahl is their common length. Curves are added, removed and
// cleared in all these lists together, and the per-curve setters test an index against KurvenZahl
// before they touch an entry. Error bars, bar limits, the exclusion mask, the drawing order and
// the colour-density settings are stored here and read when a curve is drawn. Curves and colour
// values are held by plain pointer, so the objects behind them must outlive their use in the plot.
const float xyExtentRatio = 1.4f;
const float MaxExtent = 1000.0f;
// The product is formed in double and then truncated. 1.4f is slightly below 1.4, so 1000 times it
// is about 1399.99998 and the result is 1399, not 1400.
int LogicalExtentX() {
  return static_cast<int>(static_cast<double>(xyExtentRatio) * static_cast<double>(MaxExtent));
}
int LogicalExtentY() { return static_cast<int>(MaxExtent); }

// These are static members, so a change made through one plot applies to every plot.
int CWINPlot::ErrorBarCaption = 8;
int CWINPlot::MinorTickSize = 5;
int CWINPlot::MajorTickSize = 8;
int CWINPlot::MinimalNumberOfLabels = 3;
int CWINPlot::TicksOnAllSides = 1;
int CWINPlot::TmpLogTicks = 0;

namespace {
// A null source becomes an empty string. Longer text is cut to cap - 1 characters, and the result
// always ends in a zero.
void CopyText(char* dst, std::size_t cap, const char* src) {
  std::snprintf(dst, cap, "%s", src ? src : "");
}
}  // namespace

CWINPlot::CWINPlot() { InitializeStockColors(); }

CWINPlot::CWINPlot(CCurve& R) : CWINPlot() {
  // AddCurve copies defaultSymbol into the new entry, so it has to be set before that call.
  defaultSymbol = NO;
  // The plot owns this CCurve object. The curve list holds just its address, so ownCurve_ must
  // live as long as that entry.
  ownCurve_ = std::make_unique<CCurve>(R.X, R.Y);
  AddCurve(ownCurve_.get());
}

CWINPlot::~CWINPlot() = default;

// ---- curve list ----

void CWINPlot::AddCurve(CCurve* pR) {
  int k = KurvenZahl;
  ppDaten.push_back(pR);
  psymbs.push_back(defaultSymbol);
  legend.emplace_back();
  piUseIndexLimits.push_back(0);
  piLowerIndexLimit.push_back(0);
  piUpperIndexLimit.push_back(0);
  CurveColorlist.push_back(k == 0 ? GetStockColor(1) : GetStockColor(k));
  ++KurvenZahl;
  // The mapping is set after the count has grown, so that the new curve is already part of the
  // plot.
  SetMapping(true);
  if (KurvenZahl == 1 && HasChanged == 0) MakeMetaFile();
}

void CWINPlot::DeleteLastCurve() {
  if (KurvenZahl == 0) return;
  // The remembered extents may come from the curve about to go, so they are dropped along with it.
  ForgetExtents();
  ppDaten.pop_back();
  psymbs.pop_back();
  legend.pop_back();
  piUseIndexLimits.pop_back();
  piLowerIndexLimit.pop_back();
  piUpperIndexLimit.pop_back();
  CurveColorlist.pop_back();
  --KurvenZahl;
  // With no curve left there is nothing to map, so the coefficients of the mapping go back to
  // zero.
  if (KurvenZahl == 0) abb11 = abb22 = abb01 = abb02 = 0;
}

void CWINPlot::ClearAllCurves() {
  if (KurvenZahl == 0) return;
  ForgetExtents();
  ppBarGraphLeftLims.clear();
  ppBarGraphRightLims.clear();
  ppDaten.clear();
  psymbs.clear();
  legend.clear();
  piUseIndexLimits.clear();
  piLowerIndexLimit.clear();
  piUpperIndexLimit.clear();
  CurveColorlist.clear();
  withlegend = 0;
  bBarGraphLimsSet = false;
  KurvenZahl = 0;
  // The next SetBarGraphLims sizes its lists from this value, which gives 101 slots, 0 to 100.
  BarGraphDataMax = 100;
}

// Just the data pointer changes: symbol, colour, legend and index limits carry over to the new
// curve. The mapping is recomputed before the metafile is made, because the drawing depends on it.
void CWINPlot::ChangeLastCurve(CCurve* pcurve) {
  if (KurvenZahl == 0) return;
  ppDaten[KurvenZahl - 1] = pcurve;
  SetAbbildungsmatrix();
  MakeMetaFile();
}

void CWINPlot::ExchangeCurveAddress(int index, CCurve* data) {
  if (index >= 0 && index < KurvenZahl) ppDaten[index] = data;
  ForgetExtents();
}

CCurve* CWINPlot::GetpData(int index) {
  return (index >= 0 && index < KurvenZahl) ? ppDaten[index] : nullptr;
}

// There is no range test here, so callers must check k against the curve count first, as
// LoadIndexLimits and the error bar methods do.
int CWINPlot::PointCount(int k) { return CurveSize(ppDaten[k]); }

// ---- per-curve settings ----

void CWINPlot::SetSymbol(int index, SYMBOL sy) {
  if (index >= 0 && index < KurvenZahl) psymbs[index] = sy;
}

SYMBOL CWINPlot::GetCurveSymbol(int index) {
  return (index >= 0 && index < KurvenZahl) ? psymbs[index] : NO;
}

void CWINPlot::SetCurveColor(int n, unsigned long newcol) {
  if (n >= 0 && n < KurvenZahl) CurveColorlist[n] = newcol;
}

unsigned long CWINPlot::GetCurveColor(int n) {
  return (n >= 0 && n < KurvenZahl) ? CurveColorlist[n] : 0;
}

void CWINPlot::AddLegendText(int nb, const char* text) {
  if (nb < 0 || nb >= KurvenZahl || !text) return;
  // At most 99 characters are kept, and strnlen stops there, so a longer text is never read past
  // that point.
  legend[nb].assign(text, strnlen(text, 99));
}

// Both limits are inclusive and count from 0. For a curve of 10 points, (2, 5) keeps points 2 to
// 5, while (-1, 20) becomes 0 to 9. The extents are forgotten because another part of the data may
// now decide the range.
void CWINPlot::LoadIndexLimits(int index, int plotnmin, int plotnmax) {
  if (index < 0 || index >= KurvenZahl) return;
  int n = PointCount(index);
  piLowerIndexLimit[index] = plotnmin < 0 ? 0 : plotnmin;
  piUpperIndexLimit[index] = (plotnmax >= 0 && plotnmax < n) ? plotnmax : n - 1;
  piUseIndexLimits[index] = 1;
  ForgetExtents();
}

void CWINPlot::SetDefaultSymbol(int i) {
  if (i <= 0)
    defaultSymbol = NO;
  else if (i <= 4)
    defaultSymbol = static_cast<SYMBOL>(i);
  else
    defaultSymbol = static_cast<SYMBOL>(i % 4);
}

// ---- stock colours ----

void CWINPlot::InitializeStockColors() {
  // Red is in the lowest byte and blue in the highest, so 0x0000FF is red and 0xFF0000 is blue.
  // GetStockColor takes its index modulo 10, so the list must keep ten entries.
  StockColorlist = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0x6464FF,
                    0xFFFF00, 0xFF0000, 0xFFC864, 0xFF00FF, 0x006464};
}

// Indexes past the list wrap around, so 12 gives entry 2. A negative index gives a light grey
// instead of an entry.
unsigned long CWINPlot::GetStockColor(int n) {
  if (n < 0) return 0xC8C8C8;
  return StockColorlist[n % 10];
}

void CWINPlot::SetStockColor(int n, unsigned long newcol) {
  if (n >= 0 && n <= 9) StockColorlist[n] = newcol;
}

// ---- texts ----

void CWINPlot::SetXLabel(const char* label) {
  CopyText(xlabel, sizeof xlabel, label);
  withxlabel = 1;
}
void CWINPlot::SetYLabel(const char* label) {
  CopyText(ylabel, sizeof ylabel, label);
  withylabel = 1;
}
void CWINPlot::RemoveXLabel() {
  xlabel[0] = 0;
  withxlabel = 0;
}
void CWINPlot::RemoveYLabel() {
  ylabel[0] = 0;
  withylabel = 0;
}
void CWINPlot::SetYAxisMinLabel(const char* label) {
  CopyText(yaxisminlabel, sizeof yaxisminlabel, label);
  withyaxisminlabel = 1;
}
void CWINPlot::SetYAxisMaxLabel(const char* label) {
  CopyText(yaxismaxlabel, sizeof yaxismaxlabel, label);
  withyaxismaxlabel = 1;
}
void CWINPlot::AddCaptionText(const char* text) {
  CopyText(caption, sizeof caption, text);
  withcaption = 1;
}

void CWINPlot::SetSymbolSize(int n) {
  DataMarkSize = n;
  // The caps of the error bars follow the symbol size: n = 5 gives floor(7.5) = 7. Because
  // ErrorBarCaption is static, the add methods for error bars set it again from the DataMarkSize
  // of their plot.
  ErrorBarCaption = static_cast<int>(std::floor(1.5 * n));
}

// ---- decorations ----

void CWINPlot::ErrorBarsTo(std::vector<std::unique_ptr<CVector>>& slots, int slotMax, int index,
                           float* data, int ndat) {
  // Sizing to slotMax + 1 makes every index from 0 to slotMax valid, and callers must have checked
  // index against slotMax. Slots that were never filled stay null, which the drawing code tests
  // for.
  if (slots.empty()) slots.resize(slotMax + 1);
  auto v = std::make_unique<CVector>();
  v->UseNRCArray(data, ndat, 1);
  // Assigning the new vector frees one stored earlier for the same curve, so repeated calls
  // replace the bars instead of piling up.
  slots[index] = std::move(v);
}

void CWINPlot::AddUpErrorBars(int index, float* UpErrors, int ndat) {
  if (index < 0 || index >= KurvenZahl) return;
  if (ppUpErrorData.empty()) ppUpErrorData.resize(ErrorDataMax + 1);
  // Drawing reads one bar per point with the index of the point, so an array of another length is
  // refused. A refused call leaves the flag and any earlier bars unchanged.
  if (index > ErrorDataMax || ndat != PointCount(index) || !UpErrors) return;
  ErrorBarsTo(ppUpErrorData, ErrorDataMax, index, UpErrors, ndat);
  bWithUpErrors = true;
  ErrorBarCaption = static_cast<int>(std::floor(1.5 * DataMarkSize));
}

void CWINPlot::AddDownErrorBars(int index, float* DownErrors, int ndat) {
  if (index < 0 || index >= KurvenZahl) return;
  if (ppDownErrorData.empty()) ppDownErrorData.resize(ErrorDataMax + 1);
  if (index > ErrorDataMax || ndat != PointCount(index) || !DownErrors) return;
  ErrorBarsTo(ppDownErrorData, ErrorDataMax, index, DownErrors, ndat);
  bWithDownErrors = true;
  ErrorBarCaption = static_cast<int>(std::floor(1.5 * DataMarkSize));
}

void CWINPlot::SetBarGraphLims(int index, float* leftlims, float* rightlims, int ndat) {
  if (index < 0 || index >= KurvenZahl) return;
  // Both lists are sized together, which is why DrawSymbol can test the length of the left list
  // alone before it indexes both.
  if (ppBarGraphLeftLims.empty()) {
    ppBarGraphLeftLims.resize(BarGraphDataMax + 1);
    ppBarGraphRightLims.resize(BarGraphDataMax + 1);
  }
  if (index > BarGraphDataMax || ndat != PointCount(index) || !leftlims || !rightlims) return;
  ErrorBarsTo(ppBarGraphLeftLims, BarGraphDataMax, index, leftlims, ndat);
  ErrorBarsTo(ppBarGraphRightLims, BarGraphDataMax, index, rightlims, ndat);
  bBarGraphLimsSet = true;
}

void CWINPlot::AddShadeRange(CVector* pShade) {
  // Once ShadeZahlMaX ranges are stored, further ones are dropped without a message.
  if (ShadeZahl >= ShadeZahlMaX) return;
  ppShades.push_back(pShade);
  ++ShadeZahl;
}

// A mask entry of 0 marks a point as excluded, and any other value keeps it. The entries are
// copied, so the caller may release its array afterwards.
void CWINPlot::LoadExcludedPointMask(int* mask, int ndat, SYMBOL xsymb, unsigned long xcolor,
                                     int xsize) {
  if (ndat == 0 || !mask || ndat < 0) return;
  pExcludedPointMask.assign(1, 0);  // entry 0 unused: the caller's array starts at 1
  // Point i, counted from 0, has entry i + 1. With ndat = 3 this copies mask[1] to mask[3], and
  // the vector has 4 entries.
  pExcludedPointMask.insert(pExcludedPointMask.end(), mask + 1, mask + ndat + 1);
  nExcludedPointMaskLength = ndat;
  ForgetExtents();
  sExcludedSymbol = xsymb;
  cExcludedColor = xcolor;
  iExcludedSize = xsize;
}

// Entries min + 1 to max hold point numbers counted from 1. DrawCurve therefore reads entry data +
// 1 and subtracts one from the value.
void CWINPlot::MakeRandomPlotOrderForCurve(int min, int max) {
  if (max < 1) return;
  // An order built for another upper limit does not fit the new point count, so it is dropped and
  // built afresh below.
  if (!pPlotOrder.empty() && iPlotOrderSize != max) {
    pPlotOrder.clear();
    iPlotOrderSize = 0;
  }
  if (!pPlotOrder.empty()) {
    // An order of the right size is reshuffled in place rather than rebuilt, so repeated drawings
    // start from the previous order.
    DiscreteRandomOrderArrayShuffle(pPlotOrder.data(), min + 1, max, 0.1f);
    return;
  }
  pPlotOrder.assign(max + 1, 0);
  DiscreteRandomOrderArray(pPlotOrder.data(), min + 1, max, 0.8f);
  iPlotOrderSize = max;
}

// ---- colour density ----

void CWINPlot::AddColorDensity(int index, float* pCols, int startind, int maxind,
                               bool withprojections) {
  if (!pCols) return;
  ColorDensityCurveNb = index;
  // The pointer goes into the caller's array without a copy. With startind = 1 and maxind = 50,
  // pColorDensity[0] is pCols[1] and the length is 50, so the drawing code can count from 0.
  pColorDensity = pCols + startind;
  ColorDensityLength = maxind - startind + 1;
  bWithColorDensity = true;
  bWithColorDensityProjections = withprojections;
}

void CWINPlot::AddColorDensityFixMinMax(float cminval, float cmaxval) {
  fColorDensityColorMin = cminval;
  fColorDensityColorMax = cmaxval;
  // DrawCurve divides by max - min, so equal limits are spread: 3 and 3 become 3 and 6. For 0 and
  // 0 doubling changes nothing, and the maximum becomes 1.
  if (fColorDensityColorMax == fColorDensityColorMin) {
    fColorDensityColorMax = 2 * fColorDensityColorMin;
    if (fColorDensityColorMax == fColorDensityColorMin)
      fColorDensityColorMax = fColorDensityColorMin + 1;
  }
  bColorDensityFixRange = true;
}

void CWINPlot::AddColorDensityFixYScale(float ymin, float ymax) {
  // Equal limits would give a zero divisor in DrawCurve, so they serve as the way to switch the
  // fixed scale off.
  if (ymin == ymax) {
    bwithColorDensityFixYScale = false;
    ColorDensityFixYScaleMin = ColorDensityFixYScaleMax = 0;
    return;
  }
  bwithColorDensityFixYScale = true;
  // The limits may come in either order: (5, 2) is stored as 2 to 5, and the clamping in DrawCurve
  // relies on min < max.
  ColorDensityFixYScaleMin = std::fmin(ymin, ymax);
  ColorDensityFixYScaleMax = std::fmax(ymin, ymax);
}

void CWINPlot::AddColorDensityBarMinMaxLabels(int displacex, const char* textmin,
                                              const char* textmax) {
  ColorDensityBarLabelsXOffset = displacex;
  CopyText(ColorBarMinLabel, sizeof ColorBarMinLabel, textmin);
  CopyText(ColorBarMaxLabel, sizeof ColorBarMaxLabel, textmax);
  bWithColorDensityBarLabels = true;
}

void CWINPlot::AddColorDensityBarCaption(int displacex, int displacey, const char* captiontext) {
  ColorDensityBarCaptionXOffset = displacex;
  ColorDensityBarCaptionYOffset = displacey;
  CopyText(ColorBarCaption, sizeof ColorBarCaption, captiontext);
  bWithColorDensityBarCaption = true;
}

// White (or grey) through blue, cyan, yellow and red to dark red (or black).
unsigned long CWINPlot::CalculateRelativeColorFromMap(float reltemp) {
  // The marker value -1 has to be tested before the clamp below, which would turn it into 0. Black
  // wins if several of the Minus1 flags are set.
  if (ColorDensityMinus1Black && reltemp == -1.0f) return 0x000000;
  if ((ColorDensityMinus1Skip || ColorDensityMinus1White) && reltemp == -1.0f) return 0xFFFFFF;
  // These are the upper ends of the colour bands. Without the purple start, t = 0.1 lies halfway
  // to N1, so red and green are 0.5 and blue is 1, which gives 0xFF7F7F.
  const float N0 = 0.05f, N1 = 0.2f, N2 = 0.4f, N3 = 0.65f, N4 = 0.9f;
  float t = reltemp < 0 ? 0 : (reltemp > 1 ? 1 : reltemp);
  float r, g, b;
  bool purple = bColorDensityStartPurple;
  if (purple && t <= N0) {
    r = (t / N0) * 150 / 255 + ((N0 - t) / N0) * 100 / 255;
    g = ((N0 - t) / N0) * 100 / 255;
    b = (t / N0) * 211 / 255 + ((N0 - t) / N0) * 100 / 255;
  } else if (t <= N1) {
    if (purple) {
      r = (1 - t / N1) * 150 / 255;
      g = 0;
      b = t / N1 + ((N1 - t) / N1) * 211 / 255;
    } else {
      r = g = 1 - t / N1;
      b = 1;
    }
  } else if (t <= N2) {
    r = 0;
    g = (t - N1) / (N2 - N1);
    b = 1;
  } else if (t <= N3) {
    r = (t - N2) / (N3 - N2);
    g = 1;
    b = 1 - (t - N2) / (N3 - N2);
  } else if (t <= N4) {
    r = 1;
    g = 1 - (t - N3) / (N4 - N3);
    b = 0;
  } else {
    // The default map ends at three quarters red, so t = 1 gives 191 (0xBF). With the purple start
    // it fades to black.
    r = purple ? 1 - (t - N4) / (1 - N4) : 1 - (t - N4) / (4 * (1 - N4));
    g = b = 0;
  }
  // floor(255 f); the small allowance keeps a component that is whole in exact arithmetic
  // (100/255 of 255) from dropping one step through single-precision rounding.
  auto byte = [](float f) {
    int v = static_cast<int>(std::floor(255.0 * f + 1e-3));
    return static_cast<unsigned long>(v < 0 ? 0 : (v > 255 ? 255 : v));
  };
  return byte(r) | (byte(g) << 8) | (byte(b) << 16);
}

// ---- click test and corner buttons ----

bool CWINPlot::CheckClickAction(float relx, float rely, float* xvalclicked, float* yvalclicked) {
  // Limits that are all zero mean that no frame has been laid out, so no click can hit it.
  if (XRMin == 0 && YODMin == 0 && XRMax == 0 && YODMax == 0) return false;
  // Horizontal positions are stretched by the ratio of the extents before they are compared: relx
  // = 500 becomes just under 700, and the cast below makes it 699.
  double x = static_cast<double>(xyExtentRatio) * relx;
  auto between = [](double v, double a, double b) {
    return (v >= a && v <= b) || (v >= b && v <= a);
  };
  // The frame limits may run in either direction, so between accepts both orders. The limit on the
  // YODMax side is moved by nButtonSize, the size of the number button.
  bool on = between(x, XRMin, XRMax) && between(rely, YODMin, YODMax + nButtonSize);
  if (!on) return false;
  if (xvalclicked) *xvalclicked = XToR(static_cast<int>(x));
  if (yvalclicked) *yvalclicked = YToOD(static_cast<int>(rely));
  return true;
}

void CWINPlot::SetupTRButton_i(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", i);
  // The first call builds all five buttons. Later calls change just the text of button 1, so the
  // other buttons keep their state.
  if (nButtons == 0) {
    struct ButtonLook {
      const char* text;
      bool moderate;
      unsigned long off, on;
    };
    const ButtonLook looks[5] = {{text, true, 0xFFC796, 0x9696FF},
                           {"X", false, 0xC89664, 0x9696FF},
                           {"i", false, 0x4BFF7D, 0xC8C8FF},
                           {"e", false, 0x70FFCA, 0xC8C8FF},
                           {"s", false, 0x969696, 0x70C8FF}};
    ppButtons.clear();
    // Buttons count from 1, so slot 0 stays null and loops over the list must start at 1.
    ppButtons.resize(6);
    for (int k = 1; k <= 5; ++k) {
      auto b = std::make_unique<CScreenButton>();
      b->nstates = 1;
      const ButtonLook& s = looks[k - 1];
      int len = static_cast<int>(std::strlen(s.text));
      b->SetButtonText(const_cast<char*>(s.text), len, const_cast<char*>(s.text), len);
      if (s.moderate)
        b->SetTextLowModerate();
      else
        b->SetTextLow();
      b->ButtonBackgroundColor = s.off;
      b->ButtonBackgroundColorON = s.on;
      ppButtons[k] = std::move(b);
    }
    nButtons = 5;
  } else {
    int len = static_cast<int>(std::strlen(text));
    ppButtons[1]->SetButtonText(text, len, text, len);
  }
  ResizeButtons();
}

void CWINPlot::ResizeButtons() {
  if (nButtons == 0) return;
  float s = static_cast<float>(nButtonSize), h = s / 2;
  float t = YODMax + 1.0f, r = static_cast<float>(XRMax);
  // Each row holds vertical start, left, vertical end and right. With nButtonSize 20, YODMax 900
  // and XRMax 1300, the number button spans 901 to 921 vertically and 1280 to 1300 horizontally,
  // and the half-size buttons are placed around its edges. Rows must stay in the order of the
  // looks table in SetupTRButton_i.
  const float frames[5][4] = {{t, r - s, t + s, r},
                              {t + h, r + 1, t + s, r + 1 + h},
                              {t, r + 1, t + h, r + 1 + h},
                              {t + s, r + 1 - h, t + 1.5f * s, r},
                              {t + s, r - s, t + 1.5f * s, r - h}};
  for (int k = 1; k <= nButtons; ++k) {
    ppButtons[k]->SetFrame(frames[k - 1][0], frames[k - 1][1], frames[k - 1][2],
                           frames[k - 1][3]);
    // Each metafile is drawn after its frame is set, since the drawing has to match the new place.
    ppButtons[k]->DrawScreenButtonMetaFile();
  }
}
