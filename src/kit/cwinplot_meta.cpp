// Recording a plot into a metafile: background, shaded bands, curves, frame, ticks and labels,
// the colour-density bar, axis labels and caption.
#include <cmath>
#include <cstring>
#include <memory>

#include "kit/cwinplot.h"
#include "kit/cwinplot_internal.h"

using namespace plat::gdi;  // NOLINT: drawing types only (Pen, Brush, TA_* ...)

// One flag for all plots: RecordOnce clears it before drawing, and MakeMetaFile reads it
// afterwards to decide on a rescale.
int RescaleNecessary = 0;
// Height of the tick font, used for label offsets and width estimates. hTickFont is built from its
// own literal 16, so the two values have to be changed together.
int nHeight = 16;
int nLabelHeight = 18;
int nCaptionHeight = 30;
int nyLabelEscapement = 900;
int TickLabelTickDistance = 2;

namespace {
constexpr int kNormalWeight = 400;
Font PlotFont(int height, int escapement) {
  Font f;
  f.height = height;
  f.weight = kNormalWeight;
  f.escapement = escapement;
  f.family = FontFamily::Serif;  // roman family, no face name
  return f;
}
}  // namespace

const Font CWINPlot::hTickFont = PlotFont(16, 0);
const Font CWINPlot::hXLabelFont = PlotFont(18, 0);
// The escapement is in tenths of a degree: 900 turns the text by 90 degrees, so it reads upwards.
const Font CWINPlot::hYLabelFont = PlotFont(18, 900);
const Font CWINPlot::hCaptionFont = PlotFont(30, 0);

void CWINPlot::ReleaseMetaFile() {
  hMetaFile.reset();
  OwnMetaFile = false;
}

// Hands the caller a context that is still open, so more can be drawn over the background before
// it is closed. The rectangle gets a black outline here, whereas RecordOnce fills it without one.
std::unique_ptr<TMetaFileDC> CWINPlot::GetBackgroundHMetaFile() {
  auto dc = std::make_unique<TMetaFileDC>();
  dc->SetWindowExt(LogicalExtentX(), LogicalExtentY());
  dc->SelectPen(Pen::Solid(0, 0x000000));
  dc->SelectBrush(Brush::Solid(BckgrdColor));
  if (bBackground) dc->Rectangle(MinUsedx, MinUsedy, MaxUsedx, MaxUsedy);
  return dc;
}

bool CWINPlot::MakeMetaFile() {
  if (KurvenZahl == 0) return false;
  bool ok = RecordOnce();
  // A drawn point outside the y range asks for a rescale and one further recording. Only one:
  // a point no rescale can bring inside (y = 0 on a logarithmic axis) would ask again forever.
  if (RescaleNecessary && !(ExternXRange && ExternYRange)) {
    // Skipped when both ranges are fixed by the caller. If the second recording fails, the
    // metafile of the first stays in hMetaFile although false is returned.
    Rescale();
    ok = RecordOnce();
  }
  return ok;
}

// Draws from back to front, so the order of the blocks decides what covers what. The axes come
// before the texts because RecordTexts places the y label by the width that RecordYAxis returns.
bool CWINPlot::RecordOnce() {
  RescaleNecessary = 0;
  TMetaFileDC dc;
  dc.SetWindowExt(LogicalExtentX(), LogicalExtentY());
  // The initial brush, pen and font are kept so that they can be selected again before the context
  // is closed.
  Brush initialBrush = dc.SelectBrush(Brush::Hollow());
  Pen initialPen = dc.SelectPen(Pen::Solid(0, 0x000000));
  dc.SelectPen(Pen::Null());
  Font initialFont = dc.State().font;

  dc.SelectBrush(Brush::Solid(BckgrdColor));
  // Logical y grows downwards and the names follow the data, so MaxUsedy is the upper edge of the
  // rectangle and MinUsedy the lower.
  if (bBackground) dc.FillRect(Rect{MinUsedx, MaxUsedy, MaxUsedx, MinUsedy}, Brush::Solid(BckgrdColor));

  for (int k = 0; k < ShadeZahl; ++k) {
    CVector* band = ppShades[k];
    if (!band) continue;
    // Elements 0 and 1 are the band's ends in data units. Either may be the larger, hence min and
    // max; vertically the band fills the whole frame.
    int rl = RToX(band->GetValue(0)), rr = RToX(band->GetValue(1));
    dc.FillRect(Rect{std::min(rl, rr), YODMax, std::max(rl, rr), YODMin},
                Brush::Solid(0xE6FAE6));
  }

  if (!MetaFileNoData) {
    // With a value of 3, curves 0, 3, 6 and so on are drawn; values below 1 count as 1.
    int n = iDiluteDisplayEveryNth < 1 ? 1 : iDiluteDisplayEveryNth;
    for (int nr = 0; nr < KurvenZahl; nr += n) DrawCurve(dc, nr);
  }

  dc.SelectPen(Pen::Solid(0, FrameColor));
  // The hollow brush keeps the frame rectangle from painting over the curves already drawn inside
  // it.
  dc.SelectBrush(Brush::Hollow());
  dc.Rectangle(XRMin, YODMin, XRMax, YODMax);

  dc.SetBkColor(BckgrdColor);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(FrameColor);
  dc.SetTextAlign(TA_CENTER | TA_TOP);
  dc.SelectFont(hTickFont);

  RecordXAxis(dc);
  int maxLabelWidth = bTightXFrame ? 0 : RecordYAxis(dc);
  if (!MetaFileNoData && bWithColorDensity && bWithColorDensityBar) RecordColorBar(dc);
  RecordTexts(dc, maxLabelWidth);

  // Widens the used area to the left when the labels need it. With XRMin 140, a major tick of 10
  // and a widest label of 64, the edge moves to 140 - 10 - 10 - 64 = 56. The background is already
  // painted by now, so the new edge first shows in a later recording.
  if (XRMin - MajorTickSize - 10 - maxLabelWidth < MinUsedx)
    MinUsedx = XRMin - MajorTickSize - 10 - maxLabelWidth;
  if (bTightXFrame) {
    MinUsedx = XRMin - 5;
    MaxUsedx = XRMax + 5;
  }

  dc.SelectPen(initialPen);
  dc.SelectBrush(initialBrush);
  dc.SelectFont(initialFont);
  HMETAFILE mf = dc.Close();
  if (!mf) return false;
  // The previous metafile is replaced only after Close has delivered a new one.
  hMetaFile = mf;
  OwnMetaFile = true;
  return true;
}

namespace {
// The text of tick k: the value times `factor`, or 10 to that power on a logarithmic axis.
std::string TickLabel(CVector& ticks, int k, bool log, float factor) {
  char text[20] = "";
  if (log)
    ticks.WriteInStringpow10(k, text, 20, factor);
  else
    ticks.WriteInString(k, text, 20, factor);
  return text;
}

// Ticks on a logarithmic axis are exponents, while RToX and ODToY expect data values and take the
// logarithm themselves. A tick at 2 therefore becomes 100.
float AxisValue(float v, bool log) { return log ? std::pow(10.0f, v) : v; }
}  // namespace

void CWINPlot::RecordXAxis(TDC& dc) {
  const int M = MajorTickSize, m = MinorTickSize, d = TickLabelTickDistance;
  bool log = bPlotXLinDataInLogScale;
  // The ticks are computed in decades on a logarithmic axis, so both limits must be positive
  // there.
  float lo = log ? std::log10(RMin) : RMin, hi = log ? std::log10(RMax) : RMax;
  for (int major = 1; major >= 0; --major) {
    CVector* ticks = nullptr;
    // TmpLogTicks is a hidden argument of ComputeTicks. It is reset straight after the call, so
    // that later callers get linear ticks.
    TmpLogTicks = log ? 1 : 0;
    ComputeTicks(major, lo, hi, &ticks);
    TmpLogTicks = 0;
    // ComputeTicks allocates a vector on each call, even for no ticks, and leaves it to the caller
    // to free.
    std::unique_ptr<CVector> owned(ticks);
    int len = major ? M : m;
    for (int k = 0; k < static_cast<int>(ticks->GetSize()); ++k) {
      int x = RToX(AxisValue(ticks->GetValue(k), log));
      if (!bTightBottomAxis) {
        dc.MoveTo(x, YODMin);
        dc.LineTo(x, YODMin + len);
        if (major && !bNoAxisScaleLabels)
          dc.TextOut(x, YODMin + M + d, TickLabel(*ticks, k, log, 1.0f));
      }
      if (TicksOnAllSides) {
        dc.MoveTo(x, YODMax);
        dc.LineTo(x, YODMax - len);
        // The extra stroke runs from the upper edge into the frame, because larger y lies lower.
        if (bBidirectionalTopTicks) {
          dc.MoveTo(x, YODMax);
          dc.LineTo(x, YODMax + len);
        }
      }
    }
  }
}

// Returns the largest label width estimate (characters x tick font height).
int CWINPlot::RecordYAxis(TDC& dc) {
  const int M = MajorTickSize, m = MinorTickSize, d = TickLabelTickDistance, h = nHeight;
  bool log = bPlotYLinDataInLogScale;
  float lo = log ? std::log10(ODMin) : ODMin, hi = log ? std::log10(ODMax) : ODMax;
  int widest = 0;
  dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
  for (int major = 1; major >= 0; --major) {
    CVector* ticks = nullptr;
    TmpLogTicks = log ? 1 : 0;
    ComputeTicks(major, lo, hi, &ticks);
    TmpLogTicks = 0;
    std::unique_ptr<CVector> owned(ticks);
    int len = major ? M : m;
    for (int k = 0; k < static_cast<int>(ticks->GetSize()); ++k) {
      int y = ODToY(AxisValue(ticks->GetValue(k), log));
      dc.MoveTo(XRMin, y);
      dc.LineTo(XRMin - len, y);
      if (major) {
        std::string label = TickLabel(*ticks, k, log, YLabelScaleFactor);
        // Estimates the width as one font height per character: five characters at height 16 count
        // as 80. Labels that are not drawn count too.
        int w = static_cast<int>(label.size()) * h;
        if (w > widest) widest = w;
        // Where another plot adjoins (tight axis), a label stays within this plot's height so
        // that the labels of the two plots cannot overlap.
        const bool clash = (bTightBottomAxis && y + h / 3 > YODMin) ||
                           (bTightTopAxis && y + h / 3 - h < YODMax);
        // The baseline sits a third of the font height below the tick (16 / 3 = 5 units), which
        // roughly centres the digits on it.
        if (!bNoAxisScaleLabels && !clash) dc.TextOut(XRMin - M - d, y + h / 3, label);
        if (TicksOnAllSides) {
          dc.MoveTo(XRMax, y);
          dc.LineTo(XRMax + M, y);
          if (bTwoSidedYLabels && !bNoAxisScaleLabels && !clash) {
            dc.SetTextAlign(TA_LEFT | TA_BASELINE);
            dc.TextOut(XRMax + M + d, y + h / 3, label);
            // The next label is drawn left of the frame and relies on right alignment.
            dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
          }
        }
      } else if (TicksOnAllSides) {
        dc.MoveTo(XRMax, y);
        dc.LineTo(XRMax + m, y);
      }
    }
  }
  return widest;
}

void CWINPlot::RecordColorBar(TDC& dc) {
  const int M = MajorTickSize, m = MinorTickSize, d = TickLabelTickDistance, h = nHeight;
  int xx = XRMax + ColorDensityBarXOffset;
  // One segment per 10 units of height: a frame 400 high gives 41. At least two are needed,
  // because the position formula divides by nb - 1.
  int nb = (YODMin - YODMax) / 10 + 1;
  if (nb == 1) nb = 2;
  for (int i = 1; i <= nb; ++i) {
    unsigned long col = CalculateRelativeColorFromMap(static_cast<float>(i) / nb);
    Pen oldPen = dc.SelectPen(Pen::Solid(0, col));
    Brush oldBrush = dc.SelectBrush(Brush::Solid(col));
    // Segment centres run from 10 units above the lower edge to 10 below the upper. For a frame
    // from 500 to 100 they go from 490 to 110 in steps of 9.5, less than the segment height of 10,
    // so no gaps open between neighbours.
    int yy = (YODMin - 10) + static_cast<int>(std::floor(static_cast<double>(i - 1) / (nb - 1) *
                                                        ((YODMax + 10) - (YODMin - 10))));
    if (i < nb)
      dc.Rectangle(xx, yy - 5, xx + 21, yy + 5);
    else
      dc.Rectangle(xx, YODMax, xx + 21, yy + 5);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
  }
  Pen oldPen = dc.SelectPen(Pen::Solid(0, 0x000000));
  dc.MoveTo(xx - 1, YODMin - 1);
  dc.LineTo(xx + 20, YODMin - 1);
  dc.LineTo(xx + 20, YODMax);
  dc.LineTo(xx - 1, YODMax);
  dc.LineTo(xx - 1, YODMin - 1);
  dc.SelectPen(oldPen);

  if (bWithColorDensityBarLabels) {
    dc.SetTextAlign(TA_LEFT | TA_BASELINE);
    int x = xx + d + 20 + captionxoffset + ColorDensityBarLabelsXOffset;
    dc.TextOut(x, YODMin + h / 3, ColorBarMinLabel);
    dc.TextOut(x, YODMax + h / 3, ColorBarMaxLabel);
    dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
  }
  if (bWithColorDensityBarCaption) {
    dc.SetTextAlign(TA_LEFT | TA_BASELINE);
    dc.TextOut(xx + ColorDensityBarCaptionXOffset, YODMax - h / 3 + ColorDensityBarCaptionYOffset,
               ColorBarCaption);
    dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
  }
  if (!bWithColorDensityTicks) return;
  TmpLogTicks = 0;
  float lo = bColorDensityFixRange ? fColorDensityColorMin : 0.0f;
  float hi = bColorDensityFixRange ? fColorDensityColorMax : ColorDensityScale;
  // yOf divides by hi - lo, so an empty colour range gets no ticks.
  if (!(hi != lo)) return;
  // Maps lo to the lower edge and hi to the upper. With edges 500 and 100 and a range of 0 to 2,
  // the value 0.5 lands at 500 - 400 * 0.25 = 400.
  auto yOf = [&](float v) {
    return plotdetail::TruncPos(YODMin - (YODMin - YODMax) * static_cast<double>(v - lo) / (hi - lo));
  };
  for (int major = 1; major >= 0; --major) {
    CVector* ticks = nullptr;
    ComputeTicks(major, lo, hi, &ticks);
    std::unique_ptr<CVector> owned(ticks);
    for (int k = 0; k < static_cast<int>(ticks->GetSize()); ++k) {
      int y = yOf(ticks->GetValue(k));
      dc.MoveTo(xx + 20, y);
      dc.LineTo(xx + 20 + (major ? M : m), y);
      if (major) {
        dc.SetTextAlign(TA_LEFT | TA_BASELINE);
        dc.TextOut(xx + 20 + M + d, y + h / 3, TickLabel(*ticks, k, false, YLabelScaleFactor));
      }
    }
  }
}

void CWINPlot::RecordTexts(TDC& dc, int W) {
  const int M = MajorTickSize, d = TickLabelTickDistance, h = nHeight;
  int xmid = static_cast<int>(XRMin + 0.5 * (XRMax - XRMin));
  dc.SelectFont(hXLabelFont);
  dc.SetTextAlign(TA_CENTER | TA_TOP);
  if (!bTightBottomAxis && withxlabel) dc.TextOut(xmid, YODMin + M + h + d + xlabeloffset, xlabel);

  dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
  // W is the widest y label estimate, and half of it is kept clear. With XRMin 140, W 64, M 10 and
  // no offset, the texts are anchored at 98.
  int xy = XRMin - W / 2 - M - ylabeloffset;
  if (withyaxisminlabel) dc.TextOut(xy, YODMin, yaxisminlabel);
  if (withyaxismaxlabel) dc.TextOut(xy, YODMax, yaxismaxlabel);

  if (withylabel) {
    dc.SetTextAlign(TA_CENTER | TA_BOTTOM);
    dc.SelectFont(hYLabelFont);
    dc.TextOut(xy, static_cast<int>(YODMin + 0.5 * (YODMax - YODMin)), ylabel);
    dc.SetTextAlign(TA_CENTER | TA_TOP);
  }
  if (withcaption) {
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.SelectFont(hCaptionFont);
    // A positive captionxoffset moves the caption left, while in RecordColorBar it moves the bar's
    // labels right. A positive captionyoffset moves the caption down.
    dc.TextOut(static_cast<int>(XRMin + 0.5 * (XRMax - XRMin) - captionxoffset),
               YODMax - nCaptionHeight - d + captionyoffset, caption);
  }
}
