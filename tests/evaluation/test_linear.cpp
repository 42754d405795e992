// The algebraic step on synthetic component signals: the component map, total and fractions,
// non-negative concentrations, baseline weighting, partial-boundary windows and multi-speed
// equilibrium with per-scan concentrations.
#include <cmath>
#include <functional>

#include "common/denselsq.h"
#include "evalfixture.h"

namespace {

// Fixture that writes component signals and data straight into an experiment, so that the linear
// step is tested against known concentrations. A test fills the signals, then the data, and
// narrows the scan windows last if it needs them.
class EvalLinearTest : public EvalTest {
 protected:
  // Signal of component c in scan k at radius r (pure shapes; no Lamm solution needed).
  static double Shape(int c, int k, double r) {
    // A sigmoid boundary that moves outward and loses height with the scan number, faster for a
    // higher c. For c = 1, k = 1: t = 0.4, the midpoint is 6.26 and the plateau exp(-0.04) = 0.96.
    double t = 0.3 + 0.1 * k;
    double mid = 6.2 + 0.15 * c * t;
    return 1.0 / (1.0 + std::exp(-(r - mid) / (0.02 + 0.01 * c))) * std::exp(-0.1 * c * t);
  }
  static void SetSignals(CExperiment& x, std::initializer_list<int> comps) {
    for (int c : comps) {
      // The signals are written for concentration 1, and this records that reference. A signal
      // written at another scale needs its own value here, as in the test with 0.5.
      fSimCompoConcentrations[c] = 1.0f;
      for (int k = 1; k <= x.NFILES; ++k)
        for (int r = 1; r <= x.nCommonGrid; ++r)
          x.pppACommonLammFitData[c][k][r] = static_cast<float>(Shape(c, k, x.pCommonDataGrid[r]));
    }
  }
  // data = Σ conc[c]·shape + ti(r) + ri(k)
  static void SetData(CExperiment& x, std::vector<double> conc,
                      const std::function<double(double)>& ti = nullptr,
                      const std::function<double(int)>& ri = nullptr) {
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i) {
        double r = x.ppRData[k][i], v = 0;
        // All four components are summed, so conc needs four entries, with 0 for the absent ones.
        for (int c = 1; c <= 4; ++c) v += conc[c - 1] * Shape(c, k, r);
        if (ti) v += ti(r);
        if (ri) v += ri(k);
        x.ppAData[k][i] = static_cast<float>(v);
      }
    // The raw data have changed, so the averages on the common grid are made again from them.
    x.MakeCommonDataAvgs();
  }
  // Scan k's window on the common grid; the coverage of every point follows.
  static void SetWindow(CExperiment& x, int k, int L, int R) {
    x.iCommonGridLeftLimIndVEC[k] = L;
    x.iCommonGridRightLimIndVEC[k] = R;
    for (int r = 1; r <= x.nCommonGrid; ++r) {
      // lo = 0 means that no scan covers the point yet, since positions count from 1. lo and hi
      // are positions in time order, not scan numbers, and the range between them may include a
      // scan that does not cover the point.
      int lo = 0, hi = -1;
      for (int f = 1; f <= x.NFILES; ++f) {
        int s = x.CTIMEORDER[f];
        if (r >= x.iCommonGridLeftLimIndVEC[s] && r <= x.iCommonGridRightLimIndVEC[s]) {
          if (lo == 0) lo = f;
          hi = f;
        }
      }
      // An uncovered point gets the range 1 to 0, so a loop from min to max does not run at all.
      x.iCommonGridScanMinIndVEC[r] = lo == 0 ? 1 : lo;
      x.iCommonGridScanMaxIndVEC[r] = lo == 0 ? 0 : hi;
    }
    x.MakeCommonDataAvgs();
  }
};

double TI(double r) { return 0.01 * std::cos(15 * r); }
double RI(int k) { return 0.004 * k; }

TEST_F(EvalLinearTest, ComponentsOneAndThreeComeBackAsTotalAndFraction) {
  auto x = Load(SEDVELOCITY, Times(8, 600, 300), 150, 6.0f, 0.006f);
  SetComponents({1, 0, 1, 0});
  SetSignals(*x, {1, 3});
  SetData(*x, {2.0, 0, 1.0, 0});
  // The data hold no constant offset and this call fits concentrations alone, so the baseline has
  // to be 0 beforehand.
  x->xBaseline = 0;
  x->OptimizeConcs();
  EXPECT_EQ(ncomps, 2);
  EXPECT_EQ(compindx[1], 1);
  EXPECT_EQ(compindx[2], 3);
  // Slot 1 takes the total, 2.0 + 1.0 = 3.0, and slot 3 the fraction of component 3, 1.0 / 3.0.
  // The share of component 1 is what remains: 3.0 * (1 - 1/3) = 2.0.
  EXPECT_NEAR(x->pLocalConcentrations[1], 3.0, 1e-4);
  EXPECT_EQ(x->pLocalConcentrations[2], 0.0f);
  EXPECT_NEAR(x->pLocalConcentrations[3], 1.0 / 3.0, 1e-5);
  EXPECT_EQ(x->pLocalConcentrations[4], 0.0f);
  EXPECT_LE(MaxResidual(*x), 1e-5);
  // A model that MapComps has no rule for keeps the map.
  bNonInteract = false;
  MapComps();
  EXPECT_EQ(ncomps, 2);
}

TEST_F(EvalLinearTest, IdenticalComponentsStayNonNegative) {
  auto x = Load(SEDVELOCITY, Times(6, 600, 300), 120, 6.0f, 0.008f);
  SetComponents({1, 1, 0, 0});
  SetSignals(*x, {1});
  // Component 2 becomes an exact copy of component 1, which makes the normal equations singular:
  // only the sum of the two is determined, not how it is split.
  for (int k = 1; k <= x->NFILES; ++k)
    for (int r = 1; r <= x->nCommonGrid; ++r)
      x->pppACommonLammFitData[2][k][r] = x->pppACommonLammFitData[1][k][r];
  fSimCompoConcentrations[2] = 1.0f;
  SetData(*x, {0.8, 0, 0, 0});
  // The same check runs through three solvers: concentrations alone, with time-independent noise
  // and with radial-invariant noise.
  for (auto entry : {&CExperiment::OptimizeConcs, &CExperiment::OptimizeTimeIDNoiseAndConcs,
                     &CExperiment::OptimizeRIDNoiseAndConcs}) {
    for (int k = 1; k <= x->NFILES; ++k)  // fresh signals at unit concentration
      for (int r = 1; r <= x->nCommonGrid; ++r)
        x->pppACommonLammFitData[1][k][r] = x->pppACommonLammFitData[2][k][r] =
            static_cast<float>(Shape(1, k, x->pCommonDataGrid[r]));
    fSimCompoConcentrations[1] = fSimCompoConcentrations[2] = 1.0f;
    x->xBaseline = 0;
    (x.get()->*entry)();
    const float total = x->pLocalConcentrations[1], frac = x->pLocalConcentrations[2];
    EXPECT_TRUE(std::isfinite(total) && std::isfinite(frac));
    // Any split between the copies fits equally well, so the fraction is only held to 0 to 1,
    // while the total must be 0.8.
    EXPECT_GE(frac, 0.0f);
    EXPECT_LE(frac, 1.0f);
    EXPECT_NEAR(total, 0.8, 1e-4);
    EXPECT_LE(MaxResidual(*x), 1e-5);
  }
}

TEST_F(EvalLinearTest, BaselineAverageWeightsAndMasks) {
  auto x = Load(SEDVELOCITY, Times(3, 600, 300), 40, 6.0f, 0.02f);
  SetData(*x, {0, 0, 0, 0});
  // The fit is 0, so the residuals are the data: 0.1, 0.2 and 0.3 in scans 1 to 3.
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAData[k][i] = 0.1f * k, x->ppAFit[k][i] = 0;
  // Plain mean of data − fit over the fit windows.
  double s = 0;
  int n = 0;
  for (int k = 1; k <= 3; ++k)
    for (int i = x->pFitLeftLimInd[k]; i <= x->pFitRightLimInd[k]; ++i, ++n) s += 0.1 * k;
  EXPECT_NEAR(x->AveragePpARes(), s / n, 1e-6);
  // A confidence limit on the fit's side of a point (delta 0) weighs 1, not infinitely.
  x->ppADataConfidenceLimitUp = new float*[4]();
  x->ppADataConfidenceLimitDown = new float*[4]();
  for (int k = 1; k <= 3; ++k) {
    x->ppADataConfidenceLimitUp[k] = vector(1, x->NDAT[k]);
    x->ppADataConfidenceLimitDown[k] = vector(1, x->NDAT[k]);
    // The fit of 0 lies below the data, so the lower limit is the one on its side, and it
    // coincides with the data point. The upper limit is 1 away.
    for (int i = 1; i <= x->NDAT[k]; ++i)
      x->ppADataConfidenceLimitDown[k][i] = x->ppAData[k][i],
      x->ppADataConfidenceLimitUp[k][i] = x->ppAData[k][i] + 1;
  }
  x->bWeightWithDataConfidenceLimit = true;
  x->DataConfidenceLimitAverage = 0.5f;
  // Equal weights leave the plain mean unchanged, whereas infinite ones would give infinity over
  // infinity, which is not a number.
  EXPECT_NEAR(x->AveragePpARes(), s / n, 1e-6);
  // Weighting is switched off before the limits are freed. The rows go back with the bounds they
  // were allocated with, the outer arrays with delete[], and the pointers are nulled so that the
  // experiment keeps none to freed memory.
  x->bWeightWithDataConfidenceLimit = false;
  for (int k = 1; k <= 3; ++k) {
    free_vector(x->ppADataConfidenceLimitUp[k], 1, x->NDAT[k]);
    free_vector(x->ppADataConfidenceLimitDown[k], 1, x->NDAT[k]);
  }
  delete[] x->ppADataConfidenceLimitUp;
  delete[] x->ppADataConfidenceLimitDown;
  x->ppADataConfidenceLimitUp = x->ppADataConfidenceLimitDown = nullptr;
  // Every point masked out: baseline 0.
  int* mask = ivector(1, x->NDAT[1]);
  x->piMaskExcludedIsothermDataPoints = mask;
  // The excluded count equals the number of points in scan 1, which leaves no residual to average;
  // the result has to be exactly 0 and not 0/0.
  x->nNumberExcludedIsothermDataPoints = x->NDAT[1];
  x->OptimizeBaseline();
  EXPECT_EQ(x->xBaseline, 0.0f);
  // The mask belongs to the test, so the experiment lets go of it before it is freed.
  x->piMaskExcludedIsothermDataPoints = nullptr;
  x->nNumberExcludedIsothermDataPoints = 0;
  free_ivector(mask, 1, x->NDAT[1]);
}

TEST_F(EvalLinearTest, NoiseWithoutConcentrationsKeepsTheSimulatedScale) {
  auto x = Load(SEDVELOCITY, Times(6, 600, 300), 100, 6.0f, 0.01f);
  SetSignals(*x, {1});
  // The signal is halved and its reference set to 0.5 to match, as if it had been simulated at
  // that concentration.
  for (int k = 1; k <= x->NFILES; ++k)
    for (int r = 1; r <= x->nCommonGrid; ++r) x->pppACommonLammFitData[1][k][r] *= 0.5f;
  fSimCompoConcentrations[1] = 0.5f;
  // Deliberately different from 0.5: a solver that rescaled the signal to this value would miss
  // the data by 0.08 of the shape.
  x->pLocalConcentrations[1] = 0.42f;
  SetData(*x, {0.5, 0, 0, 0}, TI, RI);
  // One sample, scan 4 at grid point 50, shows whether the solver leaves the signal at the scale
  // it found.
  const float before = x->pppACommonLammFitData[1][4][50];
  x->OptimizeTimeIDRIDNoise();
  EXPECT_EQ(fSimCompoConcentrations[1], 0.5f);
  EXPECT_EQ(x->pLocalConcentrations[1], 0.42f);
  EXPECT_NEAR(x->pppACommonLammFitData[1][4][50], before, 1e-6);
  EXPECT_LE(MaxResidual(*x), 1e-5);
}

// ---- partial-boundary windows ----

TEST_F(EvalLinearTest, PartialBoundaryCoverageAndEmptyWindows) {
  auto x = Load(SEDVELOCITY, Times(5, 600, 300), 100, 6.0f, 0.01f);
  SetSignals(*x, {1});
  SetData(*x, {1, 0, 0, 0}, TI, RI);
  // The windows run from 20..50 for scan 1 to 60..90 for scan 5, so points 5 and 95 lie outside
  // all of them.
  for (int k = 1; k <= 5; ++k) SetWindow(*x, k, 10 + 10 * k, 40 + 10 * k);
  SetWindow(*x, 3, 50, 49);  // an empty window
  x->PBOptimizeTimeIDNoise();
  EXPECT_EQ(x->pCommonTIBaseline[5], 0.0f);  // covered by no scan
  EXPECT_EQ(x->pCommonTIBaseline[95], 0.0f);
  x->PBOptimizeTimeIDRIDNoise();
  // Scan 3 has no points in its window, so nothing determines its offset and it must be 0.
  EXPECT_EQ(x->pCommonRIBaseline[3], 0.0f);
  EXPECT_EQ(x->pCommonTIBaseline[5], 0.0f);
  // The scan offsets are left out of the data because the next solver has no term for them; with
  // them the concentration would not come back as 1.
  SetData(*x, {1, 0, 0, 0}, TI);  // what TI and a concentration can describe
  x->PBOptimizeTimeIDNoiseAndConcs();
  EXPECT_EQ(x->pCommonTIBaseline[5], 0.0f);
  EXPECT_NEAR(x->pLocalConcentrations[1], 1.0, 1e-3);
}

TEST_F(EvalLinearTest, PartialBoundaryIterationReachesTheClosedFormOnCommonWindows) {
  auto x = Load(SEDVELOCITY, Times(8, 600, 300), 120, 6.0f, 0.008f);
  auto wobble = [](double r) { return TI(r) + 0.002 * std::sin(97 * r * r); };
  SetSignals(*x, {1});
  SetData(*x, {0.9, 0, 0, 0}, wobble, RI);
  // Every third point moves by -0.006 to +0.006; for k = 1, i = 1 it is 0.003 * (8 % 5 - 2) =
  // 0.003. The two solvers are thus compared at a real least-squares minimum, not at an exact fit.
  for (int k = 1; k <= x->NFILES; ++k)  // some scan-to-scan disturbance beyond TI and RI
    for (int i = 1; i <= x->NDAT[k]; i += 3) x->ppAData[k][i] += 0.003f * ((k * 7 + i) % 5 - 2);
  x->MakeCommonDataAvgs();
  x->OptimizeTimeIDRIDNoiseAndConcs();
  const float closed = x->pLocalConcentrations[1];
  // Copied before the second solver overwrites the fit. ppAFit counts from 1 and the vector from
  // 0, hence fit[i - 1] below.
  std::vector<float> fit(x->ppAFit[5] + 1, x->ppAFit[5] + x->NDAT[5] + 1);
  // Signals go back to unit concentration, so the iteration starts from the same input as the
  // closed form.
  SetSignals(*x, {1});
  // Message boxes are acknowledged automatically during the run, which may raise some; they are
  // counted afterwards.
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  x->PBIterOptimizeTimeIDRIDNoiseandConcs();
  plat::headless::defaultBackend().setAutoAcknowledge(false);
  EXPECT_NEAR(x->pLocalConcentrations[1], closed, 2e-3 * closed);
  for (int i = 10; i < x->NDAT[5]; i += 17) EXPECT_NEAR(x->ppAFit[5][i], fit[i - 1], 2e-3) << i;
  EXPECT_LE(Boxes("TI-RI iterations"), 2);  // each message at most once per run
}

// Three species, each scan its own window (both edges moving outward from scan to scan, as the
// boundaries do, so the scans overlap only in part), TI and RI in the data and a disturbance
// neither describes.
class EvalPartialTIRITest : public EvalLinearTest {
 protected:
  std::unique_ptr<CExperiment> Make(int nf, int np) {
    auto x = Load(SEDVELOCITY, Times(nf, 600, 300), np, 6.0f, 0.008f);
    // Windows are given in grid points and the fit is later read with the same index as the grid,
    // so the grid must match the data points one to one.
    EXPECT_EQ(x->nCommonGrid, np);
    SetComponents({1, 1, 1, 0});
    SetSignals(*x, {1, 2, 3});
    // The scan offsets jump as well as drift: 0.018 in scan 3, then -0.016 in scan 4.
    SetData(
        *x, {0.5, 0.3, 0.4, 0}, [](double r) { return 0.05 * std::sin(9 * r); },
        [](int k) { return 0.01 * (k % 4) - 0.004 * k; });
    // Every second point moves by up to 0.012 either way, so the least sum of squares is well
    // above 0 and a ratio to it is meaningful.
    for (int k = 1; k <= nf; ++k)
      for (int i = 1; i <= x->NDAT[k]; i += 2)
        x->ppAData[k][i] += 0.004f * ((k * 5 + i * 3) % 7 - 3);
    x->MakeCommonDataAvgs();
    // Scan 1 gets points 8 to 51 and scan 12 points 63 to 117, which do not overlap: their offsets
    // are tied together only through the scans between. Each call redoes the coverage from all
    // windows, so it is right after the last one.
    for (int k = 1; k <= nf; ++k) SetWindow(*x, k, 3 + 5 * k, 45 + 6 * k);
    return x;
  }
};

// Σ (data − fit)² over the windows, and the largest difference of the fit from the dense one.
std::pair<double, double> FitAgainstDense(const CExperiment& x, const DenseHybridProblem& dense,
                                          const std::vector<double>& c) {
  double sosq = 0, worst = 0;
  for (size_t r = 0; r < dense.rows.size(); ++r) {
    // Each dense row names its scan and grid point, so only points inside a window are compared.
    const auto [f, i] = dense.rows[r];
    const double y = x.ppACommonGridAbs[f][i];
    double fitted = y - dense.y[r];  // the dense fit: data less its residual
    // The dense residual is dense.y less the sum of c times X. Taking it from the data gives the
    // fit with its offsets included, without solving for them. Fits are compared rather than
    // offsets, because a constant can move between TI and RI without changing the fit.
    for (size_t k = 0; k < c.size(); ++k) fitted += c[k] * dense.X[k][r];
    sosq += (y - x.ppAFit[f][i]) * (y - x.ppAFit[f][i]);
    worst = std::max(worst, std::fabs(x.ppAFit[f][i] - fitted));
  }
  return {sosq, worst};
}

// The joint TI+RI+loadings solve must reach the least sum of squares with every offset free.
TEST_F(EvalPartialTIRITest, LoadingsTIAndRIReachTheDenseLeastSquares) {
  auto x = Make(12, 120);
  const CExperiment& e = *x;
  // The reference takes its signals from Shape, not from the experiment's arrays, and is built
  // before the solver runs, so nothing the solver does to those arrays can reach it.
  DenseHybridProblem dense(
      e, 3, [&e](int c, int f, int i) { return Shape(c, f, e.pCommonDataGrid[i]); }, true,
      DenseHybridProblem::kTI | DenseHybridProblem::kRI);
  const std::vector<double> c = ProjectedGradientNNLS(dense.Gram(), dense.Rhs());
  const double best = dense.SumSquares(c);
  // All loadings must be clearly positive, so that the non-negativity limit is not active and the
  // reference is the free minimum.
  ASSERT_GT(c[0], 0.1);
  ASSERT_GT(c[1], 0.1);
  ASSERT_GT(c[2], 0.1);

  plat::headless::defaultBackend().setAutoAcknowledge(true);
  x->PBIterOptimizeTimeIDRIDNoiseandConcs();
  plat::headless::defaultBackend().setAutoAcknowledge(false);
  // No message at all is accepted here: the iteration has to finish without one.
  EXPECT_EQ(Boxes("TI-RI iterations"), 0);
  const auto [sosq, worst] = FitAgainstDense(*x, dense, c);
  EXPECT_NEAR(sosq / best, 1.0, 1e-4) << sosq << " against " << best;
  EXPECT_LT(worst, 1e-5);
  // The loadings: the total in slot 1, the others as fractions of it.
  const double total = c[0] + c[1] + c[2];
  EXPECT_NEAR(x->pLocalConcentrations[1], total, 1e-5 * total);
  EXPECT_NEAR(x->pLocalConcentrations[2], c[1] / total, 1e-5);
  EXPECT_NEAR(x->pLocalConcentrations[3], c[2] / total, 1e-5);
}

// The same with the loadings held (each species at unit loading): TI and RI alone.
TEST_F(EvalPartialTIRITest, TIAndRIWithHeldLoadingsReachTheDenseLeastSquares) {
  auto x = Make(12, 120);
  const CExperiment& e = *x;
  // One column, the sum of the three shapes at loading 1. The data were made with 0.5, 0.3 and
  // 0.4, so the misfit is larger here, and only the offsets may reduce it.
  DenseHybridProblem dense(
      e, 1,
      [&e](int, int f, int i) {
        double s = 0;
        for (int c = 1; c <= 3; ++c) s += Shape(c, f, e.pCommonDataGrid[i]);
        return s;
      },
      true, DenseHybridProblem::kTI | DenseHybridProblem::kRI);
  // The loading is passed in as 1 and not solved for, matching a solver that leaves concentrations
  // alone.
  const double best = dense.SumSquares({1.0});
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  x->PBOptimizeTimeIDRIDNoise();
  plat::headless::defaultBackend().setAutoAcknowledge(false);
  EXPECT_EQ(Boxes("TI-RI iterations"), 0);
  const auto [sosq, worst] = FitAgainstDense(*x, dense, {1.0});
  EXPECT_NEAR(sosq / best, 1.0, 1e-4) << sosq << " against " << best;
  EXPECT_LT(worst, 1e-5);
}

// ---- multi-speed equilibrium ----

class EvalMultiSpeedTest : public EvalLinearTest {
 protected:
  // Exponentials of two species at three speeds, simulated at unit reference concentration.
  std::unique_ptr<CExperiment> Make(int nscans) {
    std::vector<float> rpm;
    // The speeds repeat every three scans: 10000, 15000, 20000, then 10000 again.
    for (int k = 0; k < nscans; ++k) rpm.push_back(10000.0f + 5000.0f * (k % 3));
    auto x = Load(MULTISEDEQ, Times(nscans, 20000, 20000), 80, 6.9f, 0.004f, 0, 'P', 0, rpm);
    for (int k = 1; k <= x->NFILES; ++k) {
      // Revolutions per minute to radians per second: 10000 becomes about 1047.
      double w = 2 * M_PI * x->pAllParams[k].Omega / 60;
      for (int c = 1; c <= 2; ++c) {
        x->ppMultiLocalConcentrations[k][c] = 1.0f;
        for (int r = 1; r <= x->nCommonGrid; ++r) {
          double rr = x->pCommonDataGrid[r];
          // The exponent is 0 at radius 7.2, so each signal is 1 there. At 6.9, component 1 falls
          // to about 0.47 at 10000 rpm and 0.05 at 20000.
          x->pppACommonLammFitData[c][k][r] = static_cast<float>(
              std::exp(c * 8000.0 * w * w / (2 * 8.314e7 * 293) * (rr * rr - 7.2 * 7.2)));
        }
      }
    }
    return x;
  }
  // Both concentrations vary from scan to scan, so one shared value could not fit. Scan 1 has 0.6
  // and 0.25, scan 4 has 0.9 and 0.2.
  static double Conc(int k, int c) { return c == 1 ? 0.5 + 0.1 * k : 0.2 + 0.05 * (k % 4); }
  static void MakeData(CExperiment& x, const std::function<double(double)>& ti) {
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i) {
        double v = ti(x.ppRData[k][i]);
        // Reads the signals at unit concentration, so this must run after Make and before a
        // solver. The data index i serves as the grid index too.
        for (int c = 1; c <= 2; ++c) v += Conc(k, c) * x.pppACommonLammFitData[c][k][i];
        x.ppAData[k][i] = static_cast<float>(v);
      }
    x.MakeCommonDataAvgs();
  }
};

TEST_F(EvalMultiSpeedTest, PerScanConcentrationsWithTINoise) {
  SetComponents({1, 1, 0, 0});
  auto x = Make(6);
  ASSERT_FALSE(x->bNewCommonData);
  MakeData(*x, TI);
  x->MultiEQOptimizeTimeIDNoiseAndConcs();
  for (int k = 1; k <= 6; ++k) {
    double c1 = Conc(k, 1), c2 = Conc(k, 2);
    // Each scan has its own total and fraction: in scan 1, 0.6 + 0.25 = 0.85 and 0.25 / 0.85 =
    // 0.294.
    EXPECT_NEAR(x->ppMultiLocalConcentrations[k][1], c1 + c2, 1e-3) << k;
    EXPECT_NEAR(x->ppMultiLocalConcentrations[k][2], c2 / (c1 + c2), 1e-3) << k;
  }
  EXPECT_LE(MaxResidual(*x), 1e-4);
}

TEST_F(EvalMultiSpeedTest, ZeroShiftsGiveTheUnstretchedResults) {
  SetComponents({1, 1, 0, 0});
  auto a = Make(6);
  MakeData(*a, TI);
  a->MultiEQOptimizeTimeIDRIDNoiseAndConcs();
  auto b = Make(6);
  MakeData(*b, TI);
  // The comparison only holds without any stretch, so this is checked before the second solver
  // runs.
  ASSERT_EQ(b->imaxStretch, 0);
  b->MultiEQStretchOptimizeTimeIDRIDNoiseAndConcs();
  for (int k = 1; k <= 6; ++k) {
    EXPECT_NEAR(a->ppMultiLocalConcentrations[k][1], b->ppMultiLocalConcentrations[k][1], 1e-5);
    // RI and TI are compared separately, so both solvers must also divide a shared constant
    // between them in the same way.
    EXPECT_NEAR(a->pCommonRIBaseline[k], b->pCommonRIBaseline[k], 1e-5);
  }
  for (int r = 1; r <= a->nCommonGrid; r += 9)
    EXPECT_NEAR(a->pCommonTIBaseline[r], b->pCommonTIBaseline[r], 1e-5);
}

TEST_F(EvalMultiSpeedTest, BaselineAndPerScanConcentrationsJointly) {
  SetComponents({1, 1, 0, 0});
  auto x = Make(5);
  // A TI term that is the same at each radius is simply a baseline, here 0.07.
  MakeData(*x, [](double) { return 0.07; });
  x->MultiEqOptimizeBaselineAndConcs();
  EXPECT_NEAR(x->xBaseline, 0.07, 1e-4);
  for (int k = 1; k <= 5; ++k)
    EXPECT_NEAR(x->ppMultiLocalConcentrations[k][1], Conc(k, 1) + Conc(k, 2), 1e-3) << k;
}

TEST_F(EvalMultiSpeedTest, OneScanLeavesNothingForTheConcentrationsWithTI) {
  SetComponents({1, 0, 0, 0});
  auto x = Make(1);
  MakeData(*x, TI);
  x->MultiEQOptimizeTimeIDNoiseAndConcs();
  // With a single scan, TI has one free value per radius and can take up the whole signal, so the
  // concentration is undetermined and must come out as exactly 0.
  EXPECT_EQ(x->ppMultiLocalConcentrations[1][1], 0.0f);
}

}  // namespace
