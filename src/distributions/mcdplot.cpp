// The hybrid distribution plot below the experiment panels: discrete species as points and
// continuous segments as lines in each experiment's colour, priors dashed, and on request the
// diffusion-broadened shapes the species would show; its s-range; and the integration of each
// experiment's distribution over an s-range (area and signal-weighted average s).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "distributions/mcddialogs.h"
#include "distributions/mcdplot.h"
#include "distributions/mcdsignals.h"
#include "distributions/mixcontidisc.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "kit/wincurve.h"
#include "parameters/modelstate.h"

// Null while no hybrid plot exists. InitializeMCDPlot creates it and CleanUpMCDPlot frees it and
// sets it back to null, so the code here tests this pointer before drawing.
CWINPlot* pMCDPlot = nullptr;
CScreenButton* pTestButton = nullptr;
float MCDPlotSmin = 0.0f, MCDPlotSmax = 1.0f;
bool bShowSappDiffBroadeing = false;
int DiffBroadGrey = 130;

namespace {

// Slot 0 is padding, as in the other arrays here that count from 1. Together with pcrange it backs
// the one placeholder curve that InitializeMCDPlot adds for each active experiment.
float psrange[3] = {0, 0, 1};  // [1..2]
// A range was set (full range, the user's rescale) since the plot was made.
bool mcdplotRangeSet = false;
float pcrange[3] = {0, 0, 1};
CVector* pSRange = nullptr;
CVector* pCRange = nullptr;
CCurve* pSCRange = nullptr;

// Multiplying by 0x010101 copies the level into all three colour bytes: 130 (0x82) becomes
// 0x828282. The level must stay within 0 to 255, or it carries into the next byte.
unsigned long Grey(int g) { return static_cast<unsigned long>(g) * 0x010101UL; }

// A borrowed view of one segment's s grid, masses and node count. It owns nothing, its arrays are
// read from index 1 to n, and it must not be kept across a rebuild of the MCDcont arrays.
struct SegmentView {
  const float* s;
  const float* m;
  int n;
};
// Any k other than 1 or 2 yields segment 3, so callers must keep k within 1 to 3. The pointers may
// be null, which callers test before reading.
SegmentView Seg(int k) {
  switch (k) {
    case 1:
      return {MCDcont1S, MCDcont1M, nMCDspecies1};
    case 2:
      return {MCDcont2S, MCDcont2M, nMCDspecies2};
    default:
      return {MCDcont3S, MCDcont3M, nMCDspecies3};
  }
}

// The fluorescence-detected mode: one discrete array, segment rows per signal.
bool FloMode() { return bFloMultiContiDisc && !bMultiWLContiDisc; }

// Fluorescence mode is tested first, then multi-wavelength, then the plain array. The result can
// be null, and it has to be paired with DiscAlloc, which picks the matching entry count.
const float* DiscArray(const CExperiment& e) {
  if (FloMode()) return e.FloLocMultiWLDiscConcs;
  return bMultiWLContiDisc ? e.LocMultiWLDiscConcs : e.MCDlocDiscConcs;
}
int DiscAlloc(const CExperiment& e) { return FloMode() ? e.allocflodisc : e.allocdisc; }
// Does not know the fluorescence mode, whose segment data are rows per signal. Code that may run
// in that mode goes through FloSegRow or SegEntry instead.
const float* SegArray(const CExperiment& e, int k) {
  if (bMultiWLContiDisc)
    return k == 1 ? e.LocMultiWLCont1Concs : k == 2 ? e.LocMultiWLCont2Concs : e.LocMultiWLCont3Concs;
  return k == 1 ? e.MCDlocCont1Concs : k == 2 ? e.MCDlocCont2Concs : e.MCDlocCont3Concs;
}
int SegAlloc(const CExperiment& e, int k) {
  return k == 1 ? e.alloccont1 : k == 2 ? e.alloccont2 : e.alloccont3;
}
// Row f of segment k's fluorescence concentrations, or null when the segment has no signal f.
const float* FloSegRow(const CExperiment& e, int k, int f) {
  float** rows = k == 1 ? e.FloLocMultiWLCont1Concs : k == 2 ? e.FloLocMultiWLCont2Concs : e.FloLocMultiWLCont3Concs;
  const int alloc = k == 1 ? e.allocflo1 : k == 2 ? e.allocflo2 : e.allocflo3;
  // The signal number and the row length are both checked before rows[f] is touched, so a caller
  // may loop over more signals than this segment has and simply skip the nulls.
  if (!rows || f < 1 || f > MCDSegmentSignalCount(k) || alloc < Seg(k).n) return nullptr;
  return rows[f];
}
// Entry i of segment k in the mode's arrays: in the fluorescence mode the largest over the
// segment's signals.
double SegEntry(const CExperiment& e, int k, int i) {
  // Outside the fluorescence mode the array is indexed without a null check. MCDBroadenedSegment
  // therefore tests SegArray and the allocation before it calls this.
  if (!FloMode()) return SegArray(e, k)[i];
  double m = 0;
  for (int f = 1; f <= MCDSegmentSignalCount(k); ++f)
    if (const float* r = FloSegRow(e, k, f))
      if (f == 1 || r[i] > m) m = r[i];
  return m;
}

}  // namespace

// The spread in s (S) of a diffusing boundary of s and M when it reaches the right fit limit,
// or at the last scan if it gets there later; a boundary that never reaches it (s <= 0) takes
// the last scan's time too. 0 when there is no width (M = 0, s = 0) or no scan.
double MCDBroadeningSigma(CExperiment& e, float s, float M) {
  if (e.NFILES < 1 || !e.pAllParams || !e.CTIMEORDER || M <= 0) return 0.0;
  // CTIMEORDER is read from 1, so entry NFILES leads to the last scan. The NFILES and pointer
  // tests above have to come first.
  const XLAPARAMETER& last = e.pAllParams[e.CTIMEORDER[e.NFILES]];
  // Converts revolutions per minute to radians per second: 50000 gives about 5236.
  const double omega = last.Omega * 2 * M_PI / 60;
  const double D20 = SvedbergEqS20MtoD20(s, M);
  // Time for a boundary to move from the meniscus to the right fit limit, ln(r/m) / (omega² s),
  // with 1e-13 turning Svedberg units into seconds. For a meniscus of 6.0, a limit of 7.0, 50000
  // rpm and s = 5 this is about 0.154 / 1.37e-5, or 11200 s.
  double t = std::log(e.FitRightLim / e.Meniscus) / (omega * omega * s * 1e-13);
  // Written as !(t > 0) so that a NaN takes the last scan's time as well as a negative t does.
  // With s = 0 the division gives infinity, which the second test replaces.
  if (!(t > 0) || last.ElapsedSeconds < t) t = last.ElapsedSeconds;
  // A rotor speed of zero is caught here, after the division above but before omega enters the
  // variance.
  if (!(t > 0) || !(omega > 0)) return 0.0;
  // The diffusional spread in radius, sqrt(2Dt), divided by omega² t m gives the spread in s.
  // Squared, one factor t cancels and t stays in the denominator, so the width shrinks with time:
  // a boundary seen four times later is half as wide.
  const double var = 2 * D20 * 1e19 / (std::pow(omega, 4) * t * e.Meniscus * e.Meniscus);
  return var > 0 ? std::sqrt(var) : 0.0;
}

namespace {

// Includes the test for the plot itself. The two Gauss metafile methods rely on it, because they
// use pMCDPlot with no check of their own once points have been returned.
bool BroadeningShown(const CExperiment& e) {
  return bShowSappDiffBroadeing && e.ExperimentType == SEDVELOCITY && pMCDPlot;
}

}  // namespace

void SetupTestButton() {
  // Removes an earlier button first, so that repeated set-up does not leak one.
  CleanupTestButton();
  pTestButton = new CScreenButton;
  // The order is top, left, bottom, right. The button is 140 wide and 20 high, placed relative to
  // 1.4 times the frame's right edge: with a right edge of 500 it spans 550 to 690.
  pTestButton->SetFrame(CONTINFRAMETOP + 10, 1.4f * CONTINFRAMERIGHT - 150, CONTINFRAMETOP + 30,
                        1.4f * CONTINFRAMERIGHT - 10);
  char off[] = "disc. g*(s,tmax)";
  char on[] = "no g*";
  pTestButton->SetButtonText(off, static_cast<int>(std::strlen(off)), on,
                             static_cast<int>(std::strlen(on)));
  pTestButton->DrawScreenButtonMetaFile();
}

void CleanupTestButton() {
  delete pTestButton;
  // Resetting the pointer lets this be called again, as SetupTestButton and CleanUpMCDPlot both
  // do, without a double delete.
  pTestButton = nullptr;
}

void InitializeMCDPlot() {
  ShrinkExperimentPlotsForDistribution();
  // An existing plot object is reused, so this can be called again to reset the range and rebuild
  // the curve list.
  if (!pMCDPlot) pMCDPlot = new CWINPlot;
  pMCDPlot->SetFrame(CONTINFRAMETOP, CONTINFRAMELEFT, CONTINFRAMEBOTTOM, CONTINFRAMERIGHT);
  MCDPlotSmin = 0.0f;
  MCDPlotSmax = 1.0f;
  // Clears the mark of a chosen range, so that SetMCDFullRangeIfUnset can fit the new plot to the
  // results.
  mcdplotRangeSet = false;
  psrange[1] = 0, psrange[2] = 1, pcrange[1] = 0, pcrange[2] = 1;
  // The placeholder vectors and curve are made once and kept through later calls; CleanUpMCDPlot
  // frees them.
  if (!pSCRange) {
    pSRange = new CVector;
    pSRange->UseNRCArray(psrange, 2, 1);
    pCRange = new CVector;
    pCRange->UseNRCArray(pcrange, 2, 1);
    pSCRange = new CCurve(pSRange, pCRange);
  }
  pMCDPlot->SetXLabel("sed coefficient [S]");
  pMCDPlot->SetYLabel("concentration");
  pMCDPlot->ClearAllCurves();
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    // Each active experiment gets the same placeholder curve with symbol and line switched off; it
    // carries the experiment's colour. The real distributions are separate metafiles gathered in
    // MCDOverlayMetaFiles.
    pMCDPlot->AddCurve(pSCRange);
    pMCDPlot->SetSymbol(0, NO);
    pMCDPlot->SetSymbolSize(0);
    pMCDPlot->NoLine();
    pMCDPlot->SetCurveColor(x - 1, CExperiment::GetCurveColor(e->iExperimentNumber, 0));
  }
  pMCDPlot->LegendOff();
  pMCDPlot->nLineLegend = GetNExpAllocated();
  SetupTestButton();
}

void CleanUpMCDPlot() {
  // The plot goes before the curve it was given, and the curve before the two vectors it was built
  // from, so nothing is freed while a later object in the chain still refers to it.
  delete pMCDPlot;
  pMCDPlot = nullptr;
  delete pSCRange;
  delete pSRange;
  delete pCRange;
  pSCRange = nullptr;
  pSRange = pCRange = nullptr;
  CleanupTestButton();
}

HMETAFILE GetMCDMetaFile() {
  if (!pMCDPlot) return HMETAFILE();
  // SetMCDDistRange marks the range as chosen, but a redraw is not a choice. Without saving and
  // restoring the flag, the first drawing would stop SetMCDFullRangeIfUnset from ever fitting the
  // range to results that arrive later.
  const bool chosen = mcdplotRangeSet;
  SetMCDDistRange(MCDPlotSmin, MCDPlotSmax);
  mcdplotRangeSet = chosen;
  pMCDPlot->MakeMetaFile();
  return pMCDPlot->GetHMetaFile();
}

// Stores the s-range and fits the concentration axis to the largest value inside it, over the
// discrete species and segments of the active experiments. Priors and broadened shapes are not
// counted. For a range of 2 to 8 and points (1, 5.0), (4, 0.7), (6, 1.2) the axis runs from 0 to
// 1.2, since the point at s = 1 lies outside.
void SetMCDDistRange(float smin, float smax) {
  if (!pMCDPlot) return;
  mcdplotRangeSet = true;
  MCDPlotSmin = smin;
  MCDPlotSmax = smax;
  float cmax = 0;
  // Both limits are inclusive. As cmax starts at 0, negative values never set the axis.
  auto take = [&](float s, float c) {
    if (s >= smin && s <= smax && c > cmax) cmax = c;
  };
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    if (const float* d = DiscArray(*e))
      for (int i = 1; i <= MCDnactivedisc && i <= DiscAlloc(*e) && MCDactivesdiscS; ++i)
        take(MCDactivesdiscS[i], d[i]);
    for (int k = 1; k <= 3; ++k) {
      SegmentView g = Seg(k);
      if (!g.s) continue;
      if (FloMode()) {
        for (int f = 1; f <= e->MCDLammNFlo; ++f)
          if (const float* c = FloSegRow(*e, k, f))
            for (int i = 1; i <= g.n; ++i) take(g.s[i], c[i]);
        // In the fluorescence mode the rows just scanned replace the single array per segment, so
        // the code below must not run.
        continue;
      }
      const float* c = SegArray(*e, k);
      if (!c) continue;
      for (int i = 1; i <= g.n && i <= SegAlloc(*e, k); ++i) take(g.s[i], c[i]);
    }
  }
  // The plot class keeps its old range for an empty one: the s-range is set apart, and the
  // concentration axis only when some curve has a value in it.
  pMCDPlot->SetXRange(smin, smax);
  if (cmax > 0) pMCDPlot->SetYRange(0.0f, cmax);
}

// Only widens: it starts from the current limits and stretches them to the listed s values. From
// the initial 0 to 1, a list from 0.5 to 12 gives 0 to 12, while a range already at 0 to 20 stays.
// Without a plot the limits are still updated.
void SetMCDFullRange() {
  for (int j = 1; j <= nMCDlist && MCDSlist; ++j) {
    const float s = static_cast<float>(MCDSlist[j]);
    if (s < MCDPlotSmin) MCDPlotSmin = s;
    if (s > MCDPlotSmax) MCDPlotSmax = s;
  }
  if (pMCDPlot) SetMCDDistRange(MCDPlotSmin, MCDPlotSmax);
}

void SetMCDFullRangeIfUnset() {
  // An empty list leaves the flag unset, so a later call can still fit the range once there are
  // results.
  if (pMCDPlot && !mcdplotRangeSet && nMCDlist > 0) SetMCDFullRange();
}

// ---- curves of one experiment ----

HMETAFILE CExperiment::GetLocalMCDMetaFileDisc() {
  const float* d = DiscArray(*this);
  // The plot is handed MCDnactivedisc entries, so an array allocated shorter than that draws
  // nothing. The empty handle returned is dropped by MCDOverlayMetaFiles.
  if (!pMCDPlot || !MCDactivesdiscS || MCDnactivedisc < 1 || !d || DiscAlloc(*this) < MCDnactivedisc)
    return HMETAFILE();
  return pMCDPlot->GetExternCurveMetafile(MCDactivesdiscS, const_cast<float*>(d), MCDnactivedisc,
                                          GetCurveColor(iExperimentNumber, 0), CIRCLEDROP, 7);
}

HMETAFILE CExperiment::GetLocalMCDMetaFileConti(int k) {
  SegmentView g = Seg(k);
  const float* c = SegArray(*this, k);
  if (!pMCDPlot || !g.s || g.n < 1 || !c || SegAlloc(*this, k) < g.n) return HMETAFILE();
  return pMCDPlot->GetExternCurveMetafile(const_cast<float*>(g.s), const_cast<float*>(c), g.n,
                                          GetCurveColor(iExperimentNumber, 0), BOLDLINE, 1);
}

HMETAFILE CExperiment::GetLocalMCDMetaFilePrior(int k, double plotmax) {
  SegmentView g = Seg(k);
  if (!pMCDPlot || !g.s || g.n < 1) return HMETAFILE();
  // Multi-wavelength priors are float arrays drawn in the experiment's colour; the others are
  // double arrays drawn in grey. Both are passed with plotmax for rescaling, since a prior's own
  // scale need not match the concentrations.
  if (bMultiWLContiDisc) {
    float* p = k == 1 ? LocMultiWLPrior1 : k == 2 ? LocMultiWLPrior2 : LocMultiWLPrior3;
    if (!p) return HMETAFILE();
    return pMCDPlot->GetExternCurveMetafileRescaled(const_cast<float*>(g.s), p, g.n, plotmax,
                                                    GetCurveColor(iExperimentNumber, 0), DASH, 1);
  }
  double* p = k == 1 ? PriorProb1P : k == 2 ? PriorProb2P : PriorProb3P;
  if (!p) return HMETAFILE();
  return pMCDPlot->GetExternCurveMetafileRescaled(const_cast<float*>(g.s), p, g.n, plotmax,
                                                  Grey(150), DASH, 1);
}

// Fills x[1..50] and y[1..50], so both buffers need at least 51 entries. The return value is the
// number of points, 0 when there is nothing to draw.
int MCDBroadenedDisc(CExperiment& e, int species, float* x, float* y) {
  const float* amp = DiscArray(e);
  // The species number is checked against the active count and the allocations, because
  // MCDOverlayMetaFiles calls this for every number up to MAXMIXCONTIDISC.
  if (!BroadeningShown(e) || !MCDactivesdiscS || !MCDactivesdiscM || !e.MCDlocDiscConcs || !amp ||
      species < 1 || species > MCDnactivedisc || species > e.allocdisc || species > DiscAlloc(e))
    return 0;
  const float s = MCDactivesdiscS[species], M = MCDactivesdiscM[species];
  const double sigma = MCDBroadeningSigma(e, s, M);
  if (sigma <= 0) return 0;  // no width: nothing to broaden
  const float A = amp[species];
  // Samples a Gaussian of height A, not of area A, from 3 sigma below s to 3 sigma above in 49
  // equal steps. For s = 5 and sigma = 0.5, x runs from 3.5 to 6.5 in steps of about 0.061, and y
  // at both ends is A·exp(-4.5), about 0.011 A.
  for (int j = 1; j <= 50; ++j) {
    x[j] = static_cast<float>(s - 3 * sigma + 6 * sigma * (j - 1) / 49);
    y[j] = static_cast<float>(A * std::exp(-(s - x[j]) * (s - x[j]) / (2 * sigma * sigma)));
  }
  return 50;
}

// Broadens only the first and last nodes of the segment and sums the two Gaussians; the nodes
// between add nothing. The buffers follow the same rule as in MCDBroadenedDisc.
int MCDBroadenedSegment(CExperiment& e, int k, float* x, float* y) {
  SegmentView g = Seg(k);
  const float* c = k == 1 ? e.MCDlocCont1Concs : k == 2 ? e.MCDlocCont2Concs : e.MCDlocCont3Concs;
  if (!BroadeningShown(e) || !g.s || !g.m || g.n < 1 || !c || SegAlloc(e, k) < g.n) return 0;
  // SegEntry reads the mode's own array, which may differ from the one tested above, so that array
  // has to exist too.
  if (FloMode() ? !FloSegRow(e, k, 1) : !SegArray(e, k)) return 0;
  const float s1 = g.s[1], sn = g.s[g.n];
  const double sig1 = MCDBroadeningSigma(e, s1, g.m[1]), sign = MCDBroadeningSigma(e, sn, g.m[g.n]);
  // One end without a width is allowed: its Gaussian is left out and the curve starts or stops
  // exactly at that node.
  if (sig1 <= 0 && sign <= 0) return 0;
  const double a1 = SegEntry(e, k, 1), an = SegEntry(e, k, g.n);
  // Each end is extended by three of its own sigmas. With ends at 2 and 10 and sigmas of 0.2 and
  // 0.5 the curve runs from 1.4 to 11.5.
  const double from = s1 - 3 * sig1, to = sn + 3 * sign;
  for (int j = 1; j <= 50; ++j) {
    const double v = from + (to - from) * (j - 1) / 49;
    double val = 0;
    if (sig1 > 0) val += a1 * std::exp(-(s1 - v) * (s1 - v) / (2 * sig1 * sig1));
    if (sign > 0) val += an * std::exp(-(sn - v) * (sn - v) / (2 * sign * sign));
    x[j] = static_cast<float>(v);
    y[j] = static_cast<float>(val);
  }
  return 50;
}

HMETAFILE CExperiment::GetLocalMCDMetaFileDiscGauss(int species) {
  // 51 entries because the points are filled from index 1 to 50.
  float x[51], y[51];
  const int n = MCDBroadenedDisc(*this, species, x, y);
  if (n < 1) return HMETAFILE();
  return pMCDPlot->GetExternCurveMetafile(x, y, n, Grey(DiffBroadGrey), DASH, 1);
}

HMETAFILE CExperiment::GetLocalMCDMetaFileContiGauss(int k) {
  float x[51], y[51];
  const int n = MCDBroadenedSegment(*this, k, x, y);
  if (n < 1) return HMETAFILE();
  return pMCDPlot->GetExternCurveMetafile(x, y, n, Grey(DiffBroadGrey), DASH, 1);
}

HMETAFILE CExperiment::GetLocalMCDMetaFileContiFlo(int k, int f) {
  SegmentView g = Seg(k);
  // FloSegRow already checks the signal number and the row length, so a null here covers a signal
  // that this segment lacks.
  const float* c = FloSegRow(*this, k, f);
  if (!pMCDPlot || !g.s || g.n < 1 || !c) return HMETAFILE();
  return pMCDPlot->GetExternCurveMetafile(const_cast<float*>(g.s), const_cast<float*>(c), g.n,
                                          GetCurveColor(MCDSegmentSignalOrder(k, f), 0), BOLDLINE, 1);
}

HMETAFILE CExperiment::GetLocalMCDMetaFilePriorFlo(int k, int f, double plotmax) {
  SegmentView g = Seg(k);
  float** rows = k == 1 ? FloLocMultiWLPrior1 : k == 2 ? FloLocMultiWLPrior2 : FloLocMultiWLPrior3;
  const int alloc = k == 1 ? allocflo1 : k == 2 ? allocflo2 : allocflo3;
  // The prior rows are checked against the same allocation count and signal count that FloSegRow
  // uses for the concentrations, before rows[f] is read.
  if (!pMCDPlot || !g.s || g.n < 1 || !rows || alloc < g.n || f < 1 || f > MCDSegmentSignalCount(k))
    return HMETAFILE();
  return pMCDPlot->GetExternCurveMetafileRescaled(const_cast<float*>(g.s), rows[f], g.n, plotmax,
                                                  GetCurveColor(f, 0), DASH, 1);
}

// The wrappers from here on fix the segment number k for the shared methods above, so a change of
// behaviour belongs in those.
HMETAFILE CExperiment::GetLocalMCDMetaFileConti1Flo(int f) { return GetLocalMCDMetaFileContiFlo(1, f); }
HMETAFILE CExperiment::GetLocalMCDMetaFileConti2Flo(int f) { return GetLocalMCDMetaFileContiFlo(2, f); }
HMETAFILE CExperiment::GetLocalMCDMetaFileConti3Flo(int f) { return GetLocalMCDMetaFileContiFlo(3, f); }
HMETAFILE CExperiment::GetLocalMCDMetaFilePrior1Flo(int f, double m) { return GetLocalMCDMetaFilePriorFlo(1, f, m); }
HMETAFILE CExperiment::GetLocalMCDMetaFilePrior2Flo(int f, double m) { return GetLocalMCDMetaFilePriorFlo(2, f, m); }
HMETAFILE CExperiment::GetLocalMCDMetaFilePrior3Flo(int f, double m) { return GetLocalMCDMetaFilePriorFlo(3, f, m); }
HMETAFILE CExperiment::GetLocalMCDMetaFileConti1() { return GetLocalMCDMetaFileConti(1); }
HMETAFILE CExperiment::GetLocalMCDMetaFileConti2() { return GetLocalMCDMetaFileConti(2); }
HMETAFILE CExperiment::GetLocalMCDMetaFileConti3() { return GetLocalMCDMetaFileConti(3); }
HMETAFILE CExperiment::GetLocalMCDMetaFilePrior1(double m) { return GetLocalMCDMetaFilePrior(1, m); }
HMETAFILE CExperiment::GetLocalMCDMetaFilePrior2(double m) { return GetLocalMCDMetaFilePrior(2, m); }
HMETAFILE CExperiment::GetLocalMCDMetaFilePrior3(double m) { return GetLocalMCDMetaFilePrior(3, m); }
HMETAFILE CExperiment::GetLocalMCDMetaFileConti1Gauss() { return GetLocalMCDMetaFileContiGauss(1); }
HMETAFILE CExperiment::GetLocalMCDMetaFileConti2Gauss() { return GetLocalMCDMetaFileContiGauss(2); }
HMETAFILE CExperiment::GetLocalMCDMetaFileConti3Gauss() { return GetLocalMCDMetaFileContiGauss(3); }

// Builds the list in painting order, so later entries lie over earlier ones: the broadened shapes
// end up beneath the discrete symbols and segment lines.
std::vector<HMETAFILE> MCDOverlayMetaFiles() {
  std::vector<HMETAFILE> out;
  if (!pMCDPlot || !(bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc))
    return out;
  // While a parameter dialog is open the multi-signal and fluorescence plot is left out.
  if ((bMultiWLContiDisc || bFloMultiContiDisc) && bPARAMBOXOPEN) return out;
  // Methods with nothing to draw return an empty handle, and filtering it here spares each call
  // below its own test.
  auto add = [&](HMETAFILE h) {
    if (h) out.push_back(h);
  };
  add(GetMCDMetaFile());
  // Read after GetMCDMetaFile has refreshed the axis range, so that the priors are scaled to the
  // plot as it is now and not to its previous range.
  const double plotmax = pMCDPlot->GetODMax();
  const bool on[] = {bWithPriorProb1, bWithPriorProb2, bWithPriorProb3};
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) add(e->GetLocalMCDMetaFileDiscGauss(i));
    for (int k = 1; k <= 3; ++k) add(e->GetLocalMCDMetaFileContiGauss(k));
    add(e->GetLocalMCDMetaFileDisc());
    if (FloMode()) {
      // Per-signal switches for the priors. Each pointer may be null and is indexed from 1, hence
      // the null test and the MCDMAXSIGNALS limit before with[k - 1][f] is read.
      bool* with[] = {e->FlobWithLocMultiWLPrior1, e->FlobWithLocMultiWLPrior2, e->FlobWithLocMultiWLPrior3};
      for (int f = 1; f <= e->MCDLammNFlo; ++f)
        for (int k = 1; k <= 3; ++k) add(e->GetLocalMCDMetaFileContiFlo(k, f));
      for (int f = 1; f <= e->MCDLammNFlo; ++f)
        for (int k = 1; k <= 3; ++k)
          if (SegAlloc(*e, k) > 0 && with[k - 1] && f <= MCDMAXSIGNALS && with[k - 1][f])
            add(e->GetLocalMCDMetaFilePriorFlo(k, f, plotmax));
      continue;
    }
    for (int k = 1; k <= 3; ++k) add(e->GetLocalMCDMetaFileConti(k));
    for (int k = 1; k <= 3; ++k)
      if (on[k - 1]) add(e->GetLocalMCDMetaFilePrior(k, plotmax));
  }
  return out;
}

// ---- integration ----

float GetAddIntegral(bool bWeight, float smin, float smax, float rightsinput, float leftsinput,
                     float dlinput, float drinput) {
  // Two nodes at the same s enclose no area, and the slope below would divide by zero.
  if (rightsinput == leftsinput) return 0.0f;
  // Between the nodes the concentration is c = m·s + q. For nodes (2, 1) and (4, 3), m = 1 and q =
  // -1.
  const float m = (drinput - dlinput) / (rightsinput - leftsinput);
  const float q = dlinput - m * leftsinput;
  float left = leftsinput, right = rightsinput, cl = dlinput, cr = drinput;
  if (right <= smin || left >= smax) return 0.0f;
  // Moving an end to the limit needs its concentration recomputed on the same line. With a range
  // of 3 to 10 the nodes (2, 1) and (4, 3) are cut to (3, 2) and (4, 3), which gives an area of
  // 2.5.
  if (left < smin) {
    left = smin;
    cl = m * left + q;
  }
  if (right > smax) {
    right = smax;
    cr = m * right + q;
  }
  // The exact integral of s·(m·s + q), not a trapezoid, as the integrand is quadratic. In the same
  // example it is 37/3 - 7/2 = 8.83, and divided by the area 2.5 gives an average s of 3.53.
  if (bWeight)
    return m * (right * right * right - left * left * left) / 3 + q * (right * right - left * left) / 2;
  return (cl + cr) / 2 * (right - left);
}

// Adds one component segment's amount (S) and s-weighted amount (T) between smin and smax:
// trapezoids cut at the limits when the distribution is normalised, node values otherwise.
static void AddSegmentIntegral(const SegmentView& v, const float* c, float smin, float smax, float& S,
                               float& T) {
  // Adds to S and T without resetting them, so the caller can sum several segments. A segment with
  // a single node has no interval and adds nothing in the normalised case.
  if (MCDbNormalize) {
    for (int k = 1; k < v.n; ++k) {
      S += GetAddIntegral(false, smin, smax, v.s[k + 1], v.s[k], c[k], c[k + 1]);
      T += GetAddIntegral(true, smin, smax, v.s[k + 1], v.s[k], c[k], c[k + 1]);
    }
  } else {
    // Here a node counts in full or not at all, with both limits inclusive, so moving a limit
    // between two nodes changes nothing.
    for (int k = 1; k <= v.n; ++k)
      if (v.s[k] >= smin && v.s[k] <= smax) {
        S += c[k];
        T += c[k] * v.s[k];
      }
  }
}

// The fluorescence mode: per fluorophore rank j of the first active experiment, the discrete
// species in [smin, smax] plus the part of rank j's component distributions in that range.
static void FloContiIntegration(float smin, float smax, float* pintegral, float* pweightaverage,
                                char** ppnames) {
  CExperiment* e = nullptr;
  for (int x = 1; x <= iMaxExp && !e; ++x)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) e = ppAllExperiments[x];
  // With no active experiment the output arrays are left as they were, so the caller has to
  // initialise them.
  if (!e) return;
  // Slot 0 is a dummy so that g can run from 1 to 3, as it does in Seg.
  float** conc[] = {nullptr, e->FloLocMultiWLCont1Concs, e->FloLocMultiWLCont2Concs, e->FloLocMultiWLCont3Concs};
  const int alloc[] = {0, e->allocflo1, e->allocflo2, e->allocflo3};
  for (int j = 1; j <= e->MCDLammNFlo; ++j) {
    // The name buffer is allocated here and not freed here, so the caller has to release it with
    // delete[]. All three output arrays are filled from index 1 up to MCDLammNFlo and must be that
    // large.
    ppnames[j] = new char[256];
    std::snprintf(ppnames[j], 256, "%d", j);
    float S = 0, T = 0;
    // A discrete species counts for the fluorophore it carries (the dialog keeps each pure),
    // not for every fluorophore.
    for (int k = 1; e->FloLocMultiWLDiscConcs && MCDactivesdiscS && k <= MCDnactivedisc && k <= e->allocflodisc; ++k) {
      const float sk = MCDactivesdiscS[k];
      if (sk >= smin && sk <= smax && MCDDiscreteSignalCount(k, j) > 0) {
        S += e->FloLocMultiWLDiscConcs[k];
        T += e->FloLocMultiWLDiscConcs[k] * sk;
      }
    }
    for (int g = 1; g <= 3; ++g) {
      SegmentView v = Seg(g);
      // A segment with fewer signals than j is skipped before conc[g][j] is read.
      if (!conc[g] || !v.s || alloc[g] < v.n || j > MCDSegmentSignalCount(g)) continue;
      const float* c = conc[g][j];
      AddSegmentIntegral(v, c, smin, smax, S, T);
    }
    pintegral[j] = S;
    pweightaverage[j] = S > 0 ? T / S : 0.0f;
  }
}

// Writes one result per active experiment, or per fluorophore in the fluorescence mode. Slots of
// inactive experiments are not touched, so the caller should preset them if it means to read them.
void MCDContiIntegration(float smin, float smax, float* pintegral, float* pweightaverage,
                         char** ppnames) {
  if (!ppAllExperiments) return;
  if (bFloMultiContiDisc && !bMultiWLContiDisc) {
    FloContiIntegration(smin, smax, pintegral, pweightaverage, ppnames);
    return;
  }
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    // Results go to the experiment's own number, with the array position as a fallback when that
    // number is not positive. The output arrays must cover the largest such number.
    const int index = e->iExperimentNumber > 0 ? e->iExperimentNumber : x;
    // Allocated with new[] for the caller to release. The file name is cut to 255 characters
    // below, so that it and its terminator fit.
    ppnames[index] = new char[256];
    if (bMultiWLContiDisc)
      std::snprintf(ppnames[index], 256, "%d", index);
    else
      std::snprintf(ppnames[index], 256, "%.255s",
                    e->ExperimentFileName ? e->ExperimentFileName : "");
    float S = 0, T = 0;
    const float* d = DiscArray(*e);
    // Each species inside the inclusive limits adds its amount to S and its amount times s to T.
    // Amounts of 0.3 at 4 S and 0.1 at 6 S give S = 0.4 and T = 1.8, an average of 4.5.
    for (int k = 1; d && MCDactivesdiscS && k <= MCDnactivedisc && k <= e->allocdisc; ++k) {
      const float s = MCDactivesdiscS[k];
      if (s >= smin && s <= smax) {
        S += d[k];
        T += d[k] * s;
      }
    }
    for (int g = 1; g <= 3; ++g) {
      SegmentView v = Seg(g);
      const float* c = SegArray(*e, g);
      if (!c || !v.s || SegAlloc(*e, g) < v.n) continue;
      AddSegmentIntegral(v, c, smin, smax, S, T);
    }
    pintegral[index] = S;
    // A total that is zero or negative reports an average of 0 instead of dividing by it.
    pweightaverage[index] = S > 0 ? T / S : 0.0f;
  }
}
