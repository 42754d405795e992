// Sensor-surface isotherms: surface binding against the Langmuir isotherm and its two-site and
// two-ligand forms, surface competition against the solution equilibrium read through the
// calibration.
#include "experiments/xpcollection.h"
#include "isotherms/isothermcalc.h"
#include "iso_fixture.h"

namespace {

class IsothermSurface : public IsoTest {
 protected:
  // A surface-binding experiment: A on the surface at `sites`, B (and C) in solution.
  CExperiment* Surface(double sites, const DataSet& points, int ncomp = 2) {
    CExperiment* x = Make(ncomp, {points});
    x->ExperimentType = SURFBIND;
    x->DataType = SURFTITRATION;
    x->xExtinctionCoeffA = static_cast<float>(sites);
    return x;
  }
  // A surface-competition experiment with the calibration q → p for every data set.
  CExperiment* Competition(int ncomp, const std::vector<DataSet>& sets,
                           const std::vector<std::pair<float, float>>& calib) {
    CExperiment* x = Make(ncomp, sets);
    x->ExperimentType = SPRSOLCOMP;
    const int n = x->NFILES, m = static_cast<int>(calib.size());
    x->CalibNDAT = ivector(1, n);
    x->ppCalibAnalyteConc = new float*[n + 1]();
    x->ppCalibSignal = new float*[n + 1]();
    for (int f = 1; f <= n; ++f) {
      x->CalibNDAT[f] = m;
      x->ppCalibAnalyteConc[f] = vector(1, m);
      x->ppCalibSignal[f] = vector(1, m);
      for (int k = 1; k <= m; ++k) {
        x->ppCalibAnalyteConc[f][k] = calib[k - 1].first;
        x->ppCalibSignal[f][k] = calib[k - 1].second;
      }
    }
    // The loader's scale: free concentrations come out in µM.
    x->xExtinctionCoeffA = x->xExtinctionCoeffB = x->xExtinctionCoeffC = 1e6f;
    return x;
  }
};

double Langmuir(double sites, double K, double b) { return sites * K * b / (1.0 + K * b); }

TEST_F(IsothermSurface, OneSiteBindingIsTheLangmuirIsotherm) {
  logHetKa = 6.0f;
  const double K = 1e6, sites = 2.5, eB = 3.0;
  const DataSet pts = {{0, 1e-7, 0}, {0, 1.0 / K, 0}, {0, 4e-6, 0}, {0, 5e-5, 0}, {0, 0, 0}};
  struct Case {
    float incB;
    double bScale;  // B that binds, as a fraction of B in solution
  } cases[] = {{0.0f, 1.0}, {0.5f, 0.5}, {-0.5f, 0.5}, {1.0f, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.incB);
    IncompetentFractB = c.incB;
    CExperiment* x = Surface(sites, pts);
    x->xExtinctionCoeffB = static_cast<float>(eB);
    SURFBINDCalcABC(x);
    for (int p = 1; p <= 5; ++p) {
      const double want = eB * Langmuir(sites, K, c.bScale * pts[p - 1][1]);
      EXPECT_NEAR(x->ppAFit[1][p], want, 1e-6 * eB * sites) << p;
      EXPECT_EQ(x->ppPrettyFit[1][p], x->ppAFit[1][p]);
    }
    if (c.incB == 0.0f) {
      EXPECT_NEAR(x->ppAFit[1][2], eB * sites / 2.0, 1e-6);
    }
  }
  // No sites on the surface: nothing binds.
  IncompetentFractB = 0.0f;
  CExperiment* empty = Surface(0.0, pts);
  SURFBINDCalcABC(empty);
  for (int p = 1; p <= 5; ++p) EXPECT_EQ(empty->ppAFit[1][p], 0.0f);
}

TEST_F(IsothermSurface, TwoSitesAtAQuarterRatioAreTwoIndependentSites) {
  logHetKa = 6.0f;
  const double K1 = 1e6, sites = 1.5, eB = 2.0;
  const DataSet pts = {{0, 3e-7, 0}, {0, 2e-6, 0}, {0, 3e-5, 0}};
  // Independent identical sites of constant k: bound B = 2 sites k b / (1 + k b), k = K1 / 2.
  auto independent = [&](double b) { return 2.0 * Langmuir(sites, K1 / 2.0, b); };
  logKa2Ka1ratio = static_cast<float>(std::log10(0.25));
  CExperiment* x = Surface(sites, pts);
  x->xExtinctionCoeffB = static_cast<float>(eB);
  SURFBINDCalcABC2Site(x);
  for (int p = 1; p <= 3; ++p)
    EXPECT_NEAR(x->ppAFit[1][p], eB * independent(pts[p - 1][1]), 1e-6 * eB * sites) << p;

  // The macroscopic competition model without C takes its second step from logCoopAB12.
  {
    ModelScope model(&bHetABC2Site_compMACRO);
    logKa2Ka1ratio = -3.0f;
    logCoopAB12 = static_cast<float>(std::log10(0.25));
    CExperiment* y = Surface(sites, pts);
    y->xExtinctionCoeffB = static_cast<float>(eB);
    y->bAllComponentCZero = true;
    SURFBINDCalcABC2Site_compMACRO_compAllCZero(y);
    for (int p = 1; p <= 3; ++p)
      EXPECT_NEAR(y->ppAFit[1][p], eB * independent(pts[p - 1][1]), 1e-6 * eB * sites) << p;
  }

  // No second step: the one-site isotherm.
  logKa2Ka1ratio = -40.0f;
  CExperiment* one = Surface(sites, pts);
  one->xExtinctionCoeffB = static_cast<float>(eB);
  SURFBINDCalcABC2Site(one);
  for (int p = 1; p <= 3; ++p)
    EXPECT_NEAR(one->ppAFit[1][p], eB * Langmuir(sites, K1, pts[p - 1][1]), 1e-6) << p;
}

TEST_F(IsothermSurface, TwoLigandsWithoutCooperativityBindIndependently) {
  logHetKa = 6.0f;
  logHetKAC = 5.0f;
  logHetABCcoop = 0.0f;
  const double KB = 1e6, KC = 1e5, sites = 1.0;
  const DataSet pts = {{0, 1e-6, 0}, {0, 1e-6, 1e-5}, {0, 1e-6, 1e-3}, {0, 0, 2e-5}};
  // Bound B seen alone (C gives no signal) does not depend on C.
  CExperiment* x = Surface(sites, pts, 3);
  x->xExtinctionCoeffB = 1.0f;
  x->xExtinctionCoeffC = 0.0f;
  SURFBINDCalcHetABCTriple(x);
  for (int p = 1; p <= 3; ++p) EXPECT_NEAR(x->ppAFit[1][p], Langmuir(sites, KB, 1e-6), 1e-7) << p;
  EXPECT_EQ(x->ppAFit[1][4], 0.0f);

  // Bound C alone: C binds also where no B is in solution, and C's own incompetent fraction
  // takes its share even when A and B have none.
  for (float incC : {0.0f, 0.5f}) {
    SCOPED_TRACE(incC);
    IncompetentFractC = incC;
    CExperiment* y = Surface(sites, pts, 3);
    y->xExtinctionCoeffB = 0.0f;
    y->xExtinctionCoeffC = 1.0f;
    SURFBINDCalcHetABCTriple(y);
    for (int p = 2; p <= 4; ++p)
      EXPECT_NEAR(y->ppAFit[1][p], Langmuir(sites, KC, (1.0 - incC) * pts[p - 1][2]), 1e-7) << p;
  }
}

TEST_F(IsothermSurface, DuringAFitOnlyTheDataPointsAreEvaluated) {
  logHetKa = 6.0f;
  CExperiment* x = Surface(1.0, {{0, 1e-6, 0}});
  bInOptimization = true;
  SURFBINDCalcABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], 0.5, 1e-6);
  EXPECT_EQ(x->ppPrettyFit[1][1], -777.0f);
}

// ---- surface competition ----

TEST_F(IsothermSurface, CompetitionReadsFreeBInMicromolarThroughTheCalibration) {
  logHetKa = 6.0f;
  const double K = 1e6;
  const DataSet pts = {{1e-6, 2e-6, 0}, {5e-6, 2e-6, 0}, {2e-5, 1e-5, 0}, {0, 3e-6, 0}};
  CExperiment* x = Competition(2, {pts}, {{1.0f, 1.0f}, {2.0f, 2.0f}});  // identity
  x->SurfCompBindFreeB = true;
  SPRSurfCompCalcABC(x);
  for (int p = 1; p <= 4; ++p) {
    const double a = pts[p - 1][0], b = pts[p - 1][1];
    const double freeB = a > 0 ? b - ComplexAB(a, b, K) : b;
    EXPECT_NEAR(x->ppAFit[1][p], freeB * 1e6, 1e-5 * freeB * 1e6 + 1e-6) << p;
  }
}

TEST_F(IsothermSurface, CompetitionCalibrationInterpolatesExtrapolatesAndClipsAtZero) {
  logHetKa = -30.0f;  // A alone in solution: its free concentration is its total
  const DataSet pts = {{3e-6, 0, 0}, {5e-6, 0, 0}, {0.5e-6, 0, 0}, {0, 0, 0}, {1.5e-6, 0, 0}};
  CExperiment* x = Competition(2, {pts}, {{1, 10}, {2, 20}, {4, 30}});
  x->SurfCompBindFreeA = true;
  SPRSurfCompCalcABC(x);
  const float want[] = {25, 35, 5, 0, 15};
  for (int p = 1; p <= 5; ++p) EXPECT_NEAR(x->ppAFit[1][p], want[p - 1], 1e-4) << p;

  // A first segment that falls below zero: the signal is clipped at 0.
  CExperiment* y = Competition(2, {{{0.5e-6, 0, 0}}}, {{1, 1}, {2, 10}});
  y->SurfCompBindFreeA = true;
  SPRSurfCompCalcABC(y);
  EXPECT_EQ(y->ppAFit[1][1], 0.0f);

  // During a fit the dense curve is neither recomputed nor converted again.
  bInOptimization = true;
  CExperiment* z = Competition(2, {pts}, {{1, 10}, {2, 20}, {4, 30}});
  z->SurfCompBindFreeA = true;
  SPRSurfCompCalcABC(z);
  EXPECT_NEAR(z->ppAFit[1][1], 25.0f, 1e-4);
  EXPECT_EQ(z->ppPrettyFit[1][1], -777.0f);
}

TEST_F(IsothermSurface, CompetitionCountsFreeAAndItsDimerButNoComplexOrOtherComponent) {
  // A dimerises but does not bind B: everything of A is free A, AA or incompetent A, so the
  // surface sees all of A's total (a homodimer as two molecules), and none of B.
  logHetKaAMoDi = 6.0f;
  logHetKa = -30.0f;
  IncompetentFractA = 0.2f;
  IncompetentFractB = 0.3f;
  const DataSet pts = {{2e-6, 1e-6, 0}, {8e-6, 3e-6, 0}};
  CExperiment* x = Competition(2, {pts}, {{1, 1}, {2, 2}});
  x->SurfCompBindFreeA = true;
  SPRSurfCompCalcAABC2Site(x);
  for (int p = 1; p <= 2; ++p) EXPECT_NEAR(x->ppAFit[1][p], pts[p - 1][0] * 1e6, 1e-4) << p;

  // B on the surface instead: its free part and its incompetent part, i.e. all of B.
  CExperiment* y = Competition(2, {pts}, {{1, 1}, {2, 2}});
  y->SurfCompBindFreeB = true;
  SPRSurfCompCalcAABC2Site(y);
  for (int p = 1; p <= 2; ++p) EXPECT_NEAR(y->ppAFit[1][p], pts[p - 1][1] * 1e6, 1e-4) << p;
}

TEST_F(IsothermSurface, CompetitionWithoutCalibrationOrFlagIsZero) {
  logHetKa = 6.0f;
  CExperiment* x = Competition(2, {{{1e-6, 1e-6, 0}}}, {{1, 1}, {2, 2}});
  SPRSurfCompCalcABC(x);  // no component binds the surface
  EXPECT_EQ(x->ppAFit[1][1], 0.0f);
  CExperiment* y = Competition(2, {{{1e-6, 1e-6, 0}}}, {{1, 1}, {2, 2}});
  y->SurfCompBindFreeB = true;
  y->CalibNDAT[1] = 0;
  SPRSurfCompCalcABC(y);
  EXPECT_EQ(y->ppAFit[1][1], 0.0f);
}

}  // namespace
