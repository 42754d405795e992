// The local sum of squared residuals of one experiment and the reduced chi-square over all
// active experiments that every fit minimises.
#include <cmath>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xpresultstamp.h"
#include "experiments/xpshell.h"
#include "fitting/newoptimize.h"
#include "kit/serialresiduals.h"
#include "parameters/ormodels.h"

namespace {

// Point range of scan s that counts; false when the scan contributes nothing.
bool ScanRange(const CExperiment& x, int s, int* first, int* last) {
  int a = 0, b = 0;
  // The rotor stretch limits take precedence over the sloped bounds, and those over the plain fit
  // limits. If the arrays of the chosen kind are missing, the scan is dropped rather than tried
  // with another kind.
  if (x.bCorrectRotorStretchTI) {
    if (!x.pStretchFitLeftLimInd || !x.pStretchFitRightLimInd) return false;
    a = x.pStretchFitLeftLimInd[s];
    b = x.pStretchFitRightLimInd[s];
  } else if (bVelBoundSlope) {
    if (!x.iVelBoundMin || !x.iVelBoundMax || !x.iVelBoundVisible) return false;
    if (x.iVelBoundVisible[s] == 0) return false;
    a = x.iVelBoundMin[s];
    b = x.iVelBoundMax[s];
  } else {
    if (!x.pFitLeftLimInd || !x.pFitRightLimInd) return false;
    a = x.pFitLeftLimInd[s];
    b = x.pFitRightLimInd[s];
  }
  // Points are numbered from 1, so a limit of 0 or less means that no window is set.
  if (a <= 0 || b <= 0) return false;
  // Limits 5 to 900 on a scan of 800 points become 5 to 800. If the start lies beyond the end, the
  // result is still true and the caller's loop runs zero times.
  if (b > x.NDAT[s]) b = x.NDAT[s];
  *first = a;
  *last = b;
  return true;
}

}  // namespace

// Once any points are excluded, a point counts only if its mask entry is exactly 1; a missing mask
// or an index beyond NDAT[1] rejects it. The free signal flags are consulted for scan 1 alone.
bool CExperiment::PointCounts(int s, int i) const {
  if (nNumberExcludedIsothermDataPoints != 0 &&
      (!piMaskExcludedIsothermDataPoints || i > NDAT[1] || piMaskExcludedIsothermDataPoints[i] != 1))
    return false;
  return !(piPointsWithoutFreeSignal && s == 1 && i <= NDAT[1] && piPointsWithoutFreeSignal[i]);
}

namespace {

// Every residual that enters the local sum of squares, fit − data (ITC scaled by the syringe
// correction, weighted by the data's confidence limits when so set): f(scan, point, residual),
// scan by scan in time order, each along its points. Clears the confidence-limit weighting
// when the limits are missing, as the sum does.
template <class F>
void ForEachCountedResidual(CExperiment& x, F f) {
  if (!x.CTIMEORDER || !x.NDAT || !x.ppAFit || !x.ppAData) return;
  for (int c = 1; c <= x.NFILES; ++c) {
    const int s = x.CTIMEORDER[c];
    int first, last;
    if (!ScanRange(x, s, &first, &last)) continue;
    const bool limits = x.ppADataConfidenceLimitUp && x.ppADataConfidenceLimitDown &&
                        x.ppADataConfidenceLimitUp[s] && x.ppADataConfidenceLimitDown[s];
    // This switches the flag off on the experiment itself, so it stays off for the following scans
    // and later calls.
    if (x.bWeightWithDataConfidenceLimit && (x.DataConfidenceLimitAverage == 0.0f || !limits))
      x.bWeightWithDataConfidenceLimit = false;
    for (int i = first; i <= last; ++i) {
      if (!x.PointCounts(s, i)) continue;
      double e = static_cast<double>(x.ppAFit[s][i]) - static_cast<double>(x.ppAData[s][i]);
      if (x.ExperimentType == ITC) e *= x.ITCSyringConcCorrFactor;
      if (x.bWeightWithDataConfidenceLimit) {
        // Uses the limit on the side where the fit lies. With fit 1.2, data 1.0, upper limit 1.4
        // and average 0.2, d is 0.4 and the residual 0.2 becomes 0.2 / (0.4 / 0.2) = 0.1.
        double d = e > 0 ? x.ppADataConfidenceLimitUp[s][i] - x.ppAData[s][i]
                         : x.ppAData[s][i] - x.ppADataConfidenceLimitDown[s][i];
        // A limit equal to the data would divide by zero, so that residual stays unweighted.
        if (d != 0.0) e = e / (d / x.DataConfidenceLimitAverage);
      }
      f(s, i, e);
    }
  }
}

}  // namespace

// Leaves the count in nlocres and the sum in locssr for CalculateReducedChiSquare. With no counted
// point, locrmsd keeps its earlier value.
double CExperiment::CalculateLocalSSR() {
  nlocres = 0;
  locssr = 0.0;
  ForEachCountedResidual(*this, [&](int, int, double e) {
    locssr += e * e;
    ++nlocres;
  });
  if (nlocres == 0) return 0.0;
  locrmsd = std::sqrt(locssr / nlocres);
  return locssr;
}

// Runs through the same points as CalculateLocalSSR, giving one curve per scan; a scan without
// counted points gets no curve.
std::vector<std::vector<ResidualPoint>> CExperiment::ResidualCurves() {
  std::vector<std::vector<ResidualPoint>> curves;
  int last = -1;
  ForEachCountedResidual(*this, [&](int s, int i, double e) {
    if (s != last) curves.emplace_back();
    last = s;
    // Without radius data the point number serves as the abscissa.
    const double x = ppRData && ppRData[s] ? ppRData[s][i] : i;
    curves.back().push_back({x, e, 1.0});
  });
  return curves;
}

double CExperiment::CalculateLocalMonteCarloSSR() { return CalculateLocalSSR(); }

// Works in two passes, because the weights need the point counts of the experiments, above all of
// the first active one, which is the reference.
double CalculateReducedChiSquare() {
  CExperiment* first = nullptr;
  for (int i = 1; i <= iMaxExp && !first; ++i)
    if (ppAllExperiments && ppAllExperiments[i] && ppAllExperiments[i]->bIsActive)
      first = ppAllExperiments[i];
  CExperiment::nglobres = 0;
  CExperiment::nglobresapp = 0;
  CExperiment::globredchisq = 0.0;
  CExperiment::globssr = 0.0;
  // Recorded even when no experiment is active, so that GlobalRunResultsCurrent compares against
  // the set of this call.
  NoteChiSquareSummed();
  if (!first) return 0.0;
  double S = 0.0;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!x || !x->bIsActive) continue;
    // Zeroing removes counts of an earlier fit; the experiment then adds nothing in the second
    // pass.
    if (x->bNoModelFit) {
      x->nlocres = 0;
      x->locssr = 0.0;
      continue;
    }
    if (bInMonteCarloProc)
      x->CalculateLocalMonteCarloSSR();
    else
      x->CalculateLocalSSR();
  }
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!x || !x->bIsActive) continue;
    double w;
    if (x->ExperimentalNoise > 0) {
      w = 1.0 / (x->ExperimentalNoise * x->ExperimentalNoise);
      // Noise 0.01 gives w = 10000; a WeightExperiment of 50 over 100 points raises it by the
      // factor 1.5 to 15000. Without a known noise the same setting gives 0.5.
      if (x->WeightExperiment != 0 && x->nlocres > 0) w *= x->WeightExperiment / x->nlocres + 1.0;
    } else {
      w = (x->WeightExperiment != 0 && x->nlocres > 0) ? x->WeightExperiment / x->nlocres : 1.0;
    }
    CExperiment::nglobres += x->nlocres;
    if (x->bMultiplyWeightSqrtNxN1 && x->nlocres > 0 && first->nlocres > 0) {
      // With 400 points against 100 in the reference, f is 4: the sum is divided by 4 and only 100
      // points enter nglobresapp, while nglobres still counts 400.
      double f = static_cast<double>(x->nlocres) / first->nlocres;
      x->flocextraweightfact = f;
      S += x->locssr * w / f;
      CExperiment::nglobresapp += first->nlocres;
    } else {
      x->flocextraweightfact = 1.0;
      S += x->locssr * w;
      CExperiment::nglobresapp += x->nlocres;
    }
    CExperiment::globssr += x->locssr;
  }
  // With no points counted there is nothing to divide by, and globredchisq keeps the 0 set above.
  if (CExperiment::nglobresapp == 0) return 0.0;
  CExperiment::globredchisq = S / CExperiment::nglobresapp;
  return CExperiment::globredchisq;
}

void PrintDisplayInfo(ZEZIWindow* pTWindow, TDC* hdc, int xoffset, int yoffset) {
  if (!ppAllExperiments) return;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!x) continue;
    // The global parameters are printed with experiment number 1 and the others print just their
    // local ones, so the shared values appear once.
    if (x->iExperimentNumber == 1)
      x->PrintDisplayGlobBestParams(pTWindow, hdc, xoffset, yoffset);
    else
      x->PrintDisplayLocBestParams(pTWindow, hdc, xoffset, yoffset);
  }
}

void DisplayInfo(ZEZIWindow* pTWindow) {
  if (!ppAllExperiments) return;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!x) continue;
    if (x->iExperimentNumber == 1)
      x->DisplayGlobBestParams(pTWindow);
    else
      x->DisplayLocBestParams(pTWindow);
  }
  // Drawn once, after the parameters of all experiments.
  XPDisplayConcLinkButtons(pTWindow);
}
