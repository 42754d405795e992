// Frame, automatic and fixed ranges, the data-to-logical mapping and its inverse, tick positions.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/cwinplot.h"
#include "kit/cwinplot_internal.h"

using plotdetail::CurveX;
using plotdetail::CurveY;
using plotdetail::TruncPos;

namespace {
constexpr float kMargin = 0.05f;  // share of the data span added on each side

// Widening of a degenerate range (equal or nearly equal ends) and the 5 % margins, for x and for
// the top of the y range. `lo` and `hi` are data values (not logarithms).
void WidenEqualEnds(float& lo, float& hi, bool log) {
  // One value repeated throughout gives no span to map: 5 becomes 4 to 6, and on a logarithmic
  // axis 10 becomes 1 to 100.
  if (lo != hi) return;
  if (log) {
    hi *= 10.0f;
    lo *= 0.1f;
  } else {
    hi += 1.0f;
    lo -= 1.0f;
  }
}

void WidenNearlyEqualEnds(float& lo, float& hi, bool log) {
  // The spread is judged relative to hi, or to lo when hi is 0; if both are 0 there is nothing to
  // divide by. On a logarithmic axis 100 to 100.5 is within 1 % and becomes about 90 to 110.55.
  float ref = hi != 0.0f ? hi : lo;
  if (ref == 0.0f) return;
  if (log) {
    if (std::fabs((hi - lo) / ref) < 0.01f) {
      hi *= 1.1f;
      lo *= 0.9f;
    }
  } else if (std::fabs((hi - lo) / std::fabs(ref)) < 1e-15f) {
    hi += 1.0f;
    lo -= 1.0f;
  }
}

// Adds the margin in decades, so it looks equally wide at both ends: 1 to 100 spans two decades
// and becomes about 0.79 to 126. Both values must be positive.
void LogMargins(float& lo, float& hi) {
  double llo = std::log10(lo), lhi = std::log10(hi);
  double d = lhi - llo;
  lo = static_cast<float>(std::pow(10.0, llo - kMargin * d));
  hi = static_cast<float>(std::pow(10.0, lhi + kMargin * d));
}

void OrderPair(float& a, float& b) {
  if (a > b) std::swap(a, b);
}
}  // namespace

void CWINPlot::SetFrame(int top, int left, int bottom, int right) {
  // The product is taken in double precision with the single-precision 1.4, so 75 gives 104.
  XRMin = static_cast<int>(left * static_cast<double>(xyExtentRatio));
  XRMax = static_cast<int>(right * static_cast<double>(xyExtentRatio));
  YODMin = bottom;
  YODMax = top;
  if (KurvenZahl > 0) {
    SetAbbildungsmatrix();
    // Ranges fixed on both axes keep their values, but their mapping follows the new frame:
    // a panel moved or shrunk would otherwise draw its data where the old frame lay.
    if (ExternXRange && ExternYRange) ComputeMapping();
  }
  // Area covered by the frame and its ticks. RecordOnce may move MinUsedx further left once the
  // label widths are known, and each SetFrame call starts afresh.
  MinUsedx = bTightXFrame ? XRMin - 5 : XRMin - MajorTickSize;
  MinUsedy = bTightBottomAxis ? YODMin : YODMin + MajorTickSize + 20;
  MaxUsedx = bTightXFrame ? XRMax + 5 : XRMax + MajorTickSize;
  MaxUsedy = bTightTopAxis ? YODMax : YODMax - MajorTickSize;
  ResizeButtons();
}

// Both ends are inclusive, and a curve without points yields 0 to -1, over which a loop does
// nothing. Each limit is checked alone against the point count: for 100 points, limits of 20 and
// 150 give 20 to 99.
CWINPlot::Window CWINPlot::IndexWindow(int k) {
  Window w{0, PointCount(k) - 1};
  if (piUseIndexLimits[k]) {
    int last = w.last;
    if (piLowerIndexLimit[k] >= 0 && piLowerIndexLimit[k] <= last) w.first = piLowerIndexLimit[k];
    if (piUpperIndexLimit[k] >= 0 && piUpperIndexLimit[k] <= last) w.last = piUpperIndexLimit[k];
  }
  return w;
}

// Index of the first curve whose points must still be read. A stored extent counts only if it was
// taken on the same kind of scale and over exactly one curve fewer: stored over 4 curves with 5
// now present, it gives 4. In other cases the result is 0 and all curves are read.
int CWINPlot::FirstUnread(const Extent& e, bool log, bool added) const {
  return added && e.found && e.log == log && e.curves == KurvenZahl - 1 ? e.curves : 0;
}

void CWINPlot::ComputeXRange(int from) {
  bool log = bPlotXLinDataInLogScale;
  if (from > 0) {
    RMin = xExtent_.lo;
    RMax = xExtent_.hi;
  }
  for (int k = from; k < KurvenZahl; ++k) {
    Window w = IndexWindow(k);
    CVector* x = CurveX(ppDaten[k]);
    float lo, hi;
    if (log) {
      bool err = false;
      lo = x->GetMinLimitPositive(w.first, w.last, &err);
      hi = x->GetMaxLimitPositive(w.first, w.last, &err);
    } else {
      lo = x->GetMinLimit(w.first, w.last);
      hi = x->GetMaxLimit(w.first, w.last);
    }
    ++rangeCurveReads_;
    // Curve 0 sets the start values. When the loop begins later, the stored extent loaded above
    // takes that role.
    if (k == 0 || lo < RMin) RMin = lo;
    if (k == 0 || hi > RMax) RMax = hi;
  }
  // Stored before widening and margins. Otherwise each added curve would start from an already
  // enlarged range, and the margins would pile up.
  xExtent_ = {KurvenZahl, log, KurvenZahl > 0, RMin, RMax};
  WidenEqualEnds(RMin, RMax, log);
  WidenNearlyEqualEnds(RMin, RMax, log);
  if (log) {
    LogMargins(RMin, RMax);
  } else {
    // The span is taken once, before either end moves, so both margins are equal: 0 to 10 becomes
    // -0.5 to 10.5.
    float d = RMax - RMin;
    RMin -= kMargin * d;
    RMax += kMargin * d;
  }
}

// y range over the points whose mask entry is non-zero. `xAutoStyle` takes each window's
// points first .. last - 1, as the x-restricted automatic range does.
void CWINPlot::ComputeYRangeMasked(bool xAutoStyle) {
  bool log = bPlotYLinDataInLogScale;
  bool found = false;
  // If no point qualifies, both ends take the old lower limit, and the caller's widening opens a
  // range around it.
  float previous = ODMin;
  for (int k = 0; k < KurvenZahl; ++k) {
    Window w = IndexWindow(k);
    int last = xAutoStyle ? w.last - 1 : w.last;
    CVector* y = CurveY(ppDaten[k]);
    for (int i = w.first; i <= last; ++i) {
      // The entry for point i is at i + 1, so the array needs nExcludedPointMaskLength + 1
      // elements. One mask serves all curves, and points beyond its length are left out.
      if (i >= nExcludedPointMaskLength || pExcludedPointMask[i + 1] == 0) continue;
      float od = y->GetValue(i);
      // Written as a negation so that NaN is skipped along with zero and negative values.
      if (log && !(od > 0)) continue;
      if (!found) {
        ODMin = ODMax = od;
        found = true;
      } else {
        if (od < ODMin) ODMin = od;
        if (od > ODMax) ODMax = od;
      }
    }
  }
  if (!found) ODMin = ODMax = previous;
}

void CWINPlot::ComputeYRange(int from) {
  bool log = bPlotYLinDataInLogScale;
  // The masked range and a colour density's own scale are read over every curve each time.
  yExtent_.found = false;
  if (nExcludedPointMaskLength > 0 && bDontScaleExcluded) {
    ComputeYRangeMasked(false);
  } else {
    // A flag rather than a test for k == 0, because the loop may start at a later curve with the
    // limits already loaded.
    bool first = true;
    if (from > 0 && !bWithColorDensity) {
      ODMin = yExtent_.lo;
      ODMax = yExtent_.hi;
      first = false;
    } else {
      from = 0;
    }
    for (int k = from; k < KurvenZahl; ++k) {
      // A colour density curve with its own fixed y scale must not stretch the common axis. Curve
      // 0 is read regardless.
      if (k >= 1 && bWithColorDensity && k == ColorDensityCurveNb && bwithColorDensityFixYScale)
        continue;
      Window w = IndexWindow(k);
      CVector* y = CurveY(ppDaten[k]);
      float lo, hi;
      if (log) {
        bool err = false;
        lo = y->GetMinLimitPositive(w.first, w.last, &err);
        hi = y->GetMaxLimitPositive(w.first, w.last, &err);
      } else {
        lo = y->GetMinLimit(w.first, w.last);
        hi = y->GetMaxLimit(w.first, w.last);
      }
      ++rangeCurveReads_;
      if (first || lo < ODMin) ODMin = lo;
      if (first || hi > ODMax) ODMax = hi;
      first = false;
    }
    // The raw extent is kept before the zero line and the margins change it, as in ComputeXRange.
    if (!first && !bWithColorDensity) yExtent_ = {KurvenZahl, log, true, ODMin, ODMax};
    if (!log && ODMin > 0 && AbszissaFromZero) ODMin = 0;
  }
  WidenEqualEnds(ODMin, ODMax, log);
  WidenNearlyEqualEnds(ODMin, ODMax, log);
  if (log) {
    LogMargins(ODMin, ODMax);
  } else {
    // The upper margin is added first and enlarges the span used for the lower one: 10 to 20
    // becomes 9.475 to 20.5. The lower margin applies only to positive minima and stops at 0, so
    // 0.1 to 10 starts at 0 and not at a negative value.
    ODMax += kMargin * (ODMax - ODMin);
    if (!AbszissaFromZero && ODMin > 0) {
      ODMin -= kMargin * (ODMax - ODMin);
      if (ODMin < 0) ODMin = 0;
    }
  }
}

// `added`: one curve was added to those the ranges were computed for, and only its points are
// read where the extent of the others is known.
void CWINPlot::SetMapping(bool added) {
  if (KurvenZahl == 0) {
    abb11 = abb22 = abb01 = abb02 = 0;
    RMin = ODMin = -1;
    RMax = ODMax = 1;
    xExtent_ = yExtent_ = Extent{};
    return;
  }
  if (ExternXRange && ExternYRange) return;
  // A curve with negative values switches the y axis back to linear. This has to come before the
  // ranges, since FirstUnread and ComputeYRange both go by the flag.
  if (bPlotYLinDataInLogScale) {
    // Curves read before were checked then.
    for (int k = std::max(1, FirstUnread(yExtent_, true, added)); k < KurvenZahl; ++k) {
      Window w = IndexWindow(k);
      if (CurveY(ppDaten[k])->GetMinLimit(w.first, w.last) < 0) {
        bPlotYLinDataInLogScale = false;
        break;
      }
    }
  }
  if (!ExternXRange) ComputeXRange(FirstUnread(xExtent_, bPlotXLinDataInLogScale, added));
  if (!ExternYRange) ComputeYRange(FirstUnread(yExtent_, bPlotYLinDataInLogScale, added));
  // ComputeMapping only ever sets HasChanged, so it is cleared first.
  HasChanged = 0;
  if (bPlotXLinDataInLogScale && (RMin < 0 || RMax < 0)) bPlotXLinDataInLogScale = false;
  ComputeMapping();
}

// Solves x = abb11 * r + abb01 for the frame edges, with r a decimal logarithm on a logarithmic
// axis. A frame from 140 to 740 and a range of 0 to 10 give abb11 = 60 and abb01 = 140, so 2.5 is
// drawn at 290. The two ends must differ.
void CWINPlot::ComputeXMapping() {
  double lo = RMin, hi = RMax;
  if (bPlotXLinDataInLogScale) {
    lo = std::log10(lo);
    hi = std::log10(hi);
  }
  abb11 = static_cast<float>((XRMax - XRMin) / (hi - lo));
  abb01 = static_cast<float>(XRMin - lo * abb11);
}

// The factor is negative for an ordered range, since the upper edge has the smaller coordinate.
// Edges 500 and 100 with a range of 0 to 2 give abb22 = -200 and abb02 = 500.
void CWINPlot::ComputeYMapping() {
  double lo = ODMin, hi = ODMax;
  if (bPlotYLinDataInLogScale) {
    lo = std::log10(lo);
    hi = std::log10(hi);
  }
  abb22 = static_cast<float>((YODMax - YODMin) / (hi - lo));
  abb02 = static_cast<float>(YODMin - lo * abb22);
}

void CWINPlot::ComputeMapping() {
  float old[4] = {abb11, abb01, abb22, abb02};
  ComputeXMapping();
  ComputeYMapping();
  float now[4] = {abb11, abb01, abb22, abb02};
  // A coefficient that was 0 had no mapping yet, as after SetMapping without curves, so replacing
  // it is not reported as a change.
  for (int i = 0; i < 4; ++i)
    if (now[i] != old[i] && old[i] != 0) HasChanged = 1;
}

void CWINPlot::SetFullRange() {
  ExternXRange = 0;
  ExternYRange = 0;
  SetAbbildungsmatrix();
}

// A reversed pair (a user typing the larger value first) is ordered rather than mirroring the
// mapping and handing the tick computation an empty range.
void CWINPlot::SetRange(float xmin, float xmax, float ymin, float ymax) {
  if (KurvenZahl == 0) {
    SetAbbildungsmatrix();
    return;
  }
  // Ends closer than 1e-10 are refused and the current range stays. The limit is absolute, so it
  // also applies to data that is itself that small.
  if (std::fabs(ymin - ymax) < 1e-10f || std::fabs(xmin - xmax) < 1e-10f) return;
  if (ymax > 1e10f) ymax = 1.0f;
  OrderPair(xmin, xmax);
  OrderPair(ymin, ymax);
  // Replacing a huge ymax by 1 can make the ends meet, for instance with ymin = 1, and
  // ComputeYMapping would then divide by zero.
  if (ymin == ymax) return;
  ExternXRange = ExternYRange = 1;
  RMin = xmin;
  RMax = xmax;
  ODMin = ymin;
  ODMax = ymax;
  ComputeMapping();
}

void CWINPlot::SetXRange(float xmin, float xmax) {
  if (KurvenZahl == 0) {
    SetAbbildungsmatrix();
    return;
  }
  OrderPair(xmin, xmax);
  ExternXRange = 1;
  RMin = xmin;
  RMax = xmax;
  // ComputeXMapping does not touch this flag, so it remains 0 after the call, unlike after
  // SetRange.
  HasChanged = 0;
  ComputeXMapping();
}

void CWINPlot::SetYRange(float ymin, float ymax) {
  if (KurvenZahl == 0) {
    SetAbbildungsmatrix();
    return;
  }
  OrderPair(ymin, ymax);
  ExternYRange = 1;
  ODMin = ymin;
  ODMax = ymax;
  HasChanged = 0;
  ComputeYMapping();
}

void CWINPlot::SetXAutoYRange(float xmin, float xmax) {
  if (KurvenZahl == 0) {
    SetAbbildungsmatrix();
    return;
  }
  OrderPair(xmin, xmax);
  ExternXRange = 1;
  // Leaves y automatic, so the next SetMapping computes it again, then without the restriction to
  // this x interval.
  ExternYRange = 0;
  RMin = xmin;
  RMax = xmax;
  bool log = bPlotYLinDataInLogScale;
  if (nExcludedPointMaskLength > 0 && bDontScaleExcluded) {
    ComputeYRangeMasked(true);
  } else {
    for (int k = 0; k < KurvenZahl; ++k) {
      Window w = IndexWindow(k);
      float lo = ppDaten[k]->GetYMinInXRangeLimInd(xmin, xmax, w.first, w.last);
      float hi = ppDaten[k]->GetYMaxInXRangeLimInd(xmin, xmax, w.first, w.last);
      if (k == 0 || lo < ODMin) ODMin = lo;
      if (k == 0 || hi > ODMax) ODMax = hi;
    }
    if (ODMin > 0 && AbszissaFromZero) ODMin = 0;
  }
  if (ODMin == ODMax) {
    if (log) {
      ODMax *= 10.0f;
      ODMin *= 0.1f;
      // Scaling cannot open a range whose ends are both 0, so 0.1 to 1 is used instead.
      if (ODMax == 0) ODMax = 1.0f;
      if (ODMin == 0) ODMin = 0.1f * ODMax;
    } else {
      ODMax += 1.0f;
      ODMin -= 1.0f;
    }
  }
  HasChanged = 0;
  ComputeMapping();
}

int CWINPlot::RToX(float r) {
  if (bPlotXLinDataInLogScale) {
    // Zero, negative values and NaN have no logarithm and are placed a fixed distance from the
    // left edge.
    if (!(r > 0)) return XRMin - PlotLogZeroDist;
    return TruncPos(static_cast<double>(abb11) * std::log10(static_cast<double>(r)) + abb01);
  }
  return TruncPos(static_cast<double>(abb11) * r + abb01);
}

int CWINPlot::ODToY(float od) {
  if (bPlotYLinDataInLogScale) {
    if (!(od > 0)) return YODMin - PlotLogZeroDist;
    return TruncPos(static_cast<double>(abb22) * std::log10(static_cast<double>(od)) + abb02);
  }
  return TruncPos(static_cast<double>(abb22) * od + abb02);
}

// Inverse of RToX, up to the fraction lost there by truncation. It needs a computed mapping: abb11
// is 0 while the plot has no curves.
float CWINPlot::XToR(int x) {
  double v = (x - static_cast<double>(abb01)) / abb11;
  return static_cast<float>(bPlotXLinDataInLogScale ? std::pow(10.0, v) : v);
}

float CWINPlot::YToOD(int y) {
  double v = (y - static_cast<double>(abb02)) / abb22;
  return static_cast<float>(bPlotYLinDataInLogScale ? std::pow(10.0, v) : v);
}

float CWINPlot::YToODColorDensityScale(int y) {
  if (!bwithColorDensityFixYScale) return 0;
  // YODMin maps to the scale's minimum and YODMax to its maximum. With edges 500 and 100 and a
  // scale of 0 to 8, y = 400 gives -100 * 8 / -400 = 2.
  return ColorDensityFixYScaleMin + (y - YODMin) *
                                        (ColorDensityFixYScaleMax - ColorDensityFixYScaleMin) /
                                        static_cast<float>(YODMax - YODMin);
}

namespace {
struct TickGrid {
  float step, first;
  int count;
};

TickGrid GridFor(float step, float min, float max) {
  TickGrid g{step, 0, 0};
  float f = std::floor(min / step);
  g.first = (f * step == min) ? min : (f + 1.0f) * step;
  g.count = static_cast<int>(std::floor((max - g.first) / step)) + 1;
  return g;
}
}  // namespace

void CWINPlot::ComputeTicks(int MajorTicks, float min, float max, CVector** ppVec) {
  std::vector<float> ticks;
  bool valid = std::isfinite(min) && std::isfinite(max) && std::fabs(min) <= 1e30f &&
               std::fabs(max) <= 1e30f && min != max;
  // A reversed range is ordered: its ticks are those of the same interval.
  if (valid) OrderPair(min, max);
  if (valid) {
    // Largest power of ten not above the span: a span of 30 gives a step of 10.
    float step = std::pow(10.0f, std::floor(std::log10(std::fabs(max - min))));
    TickGrid g = GridFor(step, min, max);
    if (TmpLogTicks && MajorTicks == 0) {
      if (g.count > 0) {
        // Walks down from the first major tick through 9, 8, 7 and so on of the decade below,
        // until min is reached. With step 1 and first 1 (value 10), the first tick is 0.954, the
        // logarithm of 9.
        for (int i = 1; i < 10; ++i) {
          float v = g.first - g.step * (1.0f - std::log10(static_cast<float>(10 - i)));
          if (!(v > min)) break;
          ticks.push_back(v);
        }
        for (int k = 0; k + 1 < g.count; ++k)
          for (int j = 2; j <= 9; ++j)
            ticks.push_back(g.first + k * g.step + g.step * std::log10(static_cast<float>(j)));
        float last = g.first + (g.count - 1) * g.step;
        for (int j = 2; j <= 9; ++j) {
          float v = last + g.step * std::log10(static_cast<float>(j));
          if (!(v < max)) break;
          ticks.push_back(v);
        }
      }
    } else {
      // Too few ticks halve the step: 0.3 to 1.8 has only 1 at step 1, but 0.5, 1 and 1.5 at step
      // 0.5. Logarithmic axes are exempt, as half a decade is no round value.
      if (!TmpLogTicks && g.count < MinimalNumberOfLabels) g = GridFor(step * 0.5f, min, max);
      // Minor ticks divide the major step by 5, or by 10 when there are at most two major ticks.
      // The major grid is worked out first in both passes for this reason.
      if (MajorTicks == 0) g = GridFor(g.count > 2 ? g.step * 0.2f : g.step * 0.1f, min, max);
      if (g.count > 10000) g.count = 10000;
      for (int k = 0; k < g.count; ++k) ticks.push_back(g.first + k * g.step);
    }
  }
  *ppVec = ticks.empty() ? new CVector()
                         : new CVector(static_cast<unsigned>(ticks.size()), ticks.data(), 1);
}
