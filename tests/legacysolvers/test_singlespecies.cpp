// The single-species drivers on the global arrays against what they share nothing with: an
// independent finite-volume Lamm solution, the transport identities of a sedimenting boundary,
// the sedimentation-equilibrium exponential, the planar closed forms of the rectangular channel
// under constant force, and the amounts and band self-test.
#include <cmath>
#include <cstdio>
#include <vector>

#include "lamm/geometryswitches.h"
#include "lamm/lammreference.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/singlespecies.h"
#include "legacysolvers/solverfixture.h"
#include "models/massaction.h"

class EarlierSolverSingleSpecies : public GlobalArrayRunTest {
 protected:
  void SetUp() override {
    GlobalArrayRunTest::SetUp();
    keep_ = {bLammLinear, bConstantForceLamm, bExternalLoad, bTestGeometry,
             bForceShutOffBackDiffusion, bShutOffBackDiffusion};
    keepEquilibriumCond_ = EquilibriumCond;
    bRampOmega = false;
    bTimesFromWWT = true;
  }
  void TearDown() override {
    bool* f[] = {&bLammLinear, &bConstantForceLamm, &bExternalLoad, &bTestGeometry,
                 &bForceShutOffBackDiffusion, &bShutOffBackDiffusion};
    for (size_t i = 0; i < keep_.size(); ++i) *f[i] = keep_[i];
    EquilibriumCond = keepEquilibriumCond_;
    GlobalArrayRunTest::TearDown();
  }
  // The static grid of n nodes over the experiment's cell, loaded with c0, s (S), D (cm²/s).
  void Prepare(int n, double c0, double s, double D) {
    CExperiment& x = *xp_;
    SimMeniscus = x.Meniscus;
    SimBottom = x.Bottom;
    SimFitLeftLim = x.Meniscus, SimFitRightLim = x.Bottom;
    SimOmega = SimConstOmega = rpm_;
    SimRampTime = 0, SimRampdt = 10;
    bAccelerating = false;
    bClaverieCN = true, bMovingGrid = false, bFixedDt = false;
    RemoveIterationVectors();
    nGridSize = n;
    ASSERT_TRUE(InitializeIterationVectors());
    for (int i = 1; i <= n; ++i) Free[i] = c0;
    SimSedcoeff = s;
    SimDiffcoeff = D;
    StartClock(x.pAllParams[x.CTIMEORDER[1]].ElapsedSeconds);
  }
  // The moving-hat family for n nodes, loading 1, steps of a tenth of the swap interval, the
  // scans going to the experiment.
  void PrepareMovingHat(int n, double s, double D) {
    Prepare(n, 1.0, s, D);
    bMovingGrid = true, bClaverieCN = false, bAutoGridSed = true;
    RemoveIterationVectors();
    ASSERT_TRUE(InitializeIterationVectors());
    for (int i = 1; i <= n; ++i) Free[i] = 1.0;
    MaxRelativeIncrease = 0.1;
    pSimExperiment = xp_.get();
  }
  // fixeddt > 0: steps of that length (s), else the adaptive control with the settings.
  void RunCCN(int n, double c0, double s, double D, double fixeddt = 0) {
    Prepare(n, c0, s, D);
    if (fixeddt > 0) bFixedDt = true, MaxRelativeIncrease = fixeddt;
    loaded_ = CCNCalculateMass();
    pSimExperiment = xp_.get();
    CCNCompleteEvolution();
    pSimExperiment = nullptr;
    ASSERT_EQ(TriDiagError + DiscretizationError, 0);
  }
  // Largest deviation of the scans from `ref` (reference values at the scans' radii).
  double Deviation(const std::vector<std::vector<double>>& ref) const {
    const CExperiment& x = *xp_;
    double worst = 0;
    for (int k = 1; k <= x.NFILES; ++k) {
      int f = x.CTIMEORDER[k];
      for (int i = 1; i <= x.NDAT[f]; ++i)
        worst = std::fmax(worst, std::fabs(x.ppAFit[f][i] - ref[k - 1][i - 1]));
    }
    return worst;
  }
  std::vector<double> Radii() const {
    int f = xp_->CTIMEORDER[1];
    return std::vector<double>(xp_->ppRData[f] + 1, xp_->ppRData[f] + xp_->NDAT[f] + 1);
  }
  // A moving-hat run in the maximum-speed regime (maximum relative increase 1, loading 1);
  // returns the relative change of the amount.
  double RunMaxSpeed(int n, double s, double D) {
    PrepareMovingHat(n, s, D);
    MaxRelativeIncrease = 1;
    InitializeGridAndMatrices();
    const double before = MHCalculateMass();
    MHCompleteEvolution();
    pSimExperiment = nullptr;
    EXPECT_EQ(TriDiagError + DiscretizationError, 0);
    EXPECT_TRUE(bMaxSpeed);
    return std::fabs(MHCalculateMass() / before - 1);
  }
  // The second scan against the sedimentation-equilibrium exponential of the loading of 3 S,
  // 6e-7 cm²/s at 12000 rpm in men..bot, to 1e-4.
  void ExpectEquilibriumExponential(double men, double bot) const {
    const double sigma = std::pow(2 * M_PI * 12000 / 60, 2) * 3e-13 / 6e-7;  // ω²s/D
    const double span = sigma * (bot * bot - men * men) / 2;
    for (double r : {6.9, 7.0, 7.1, 7.2}) {
      double c = span / (std::exp(span) - 1) * std::exp(sigma * (r * r - men * men) / 2);
      EXPECT_NEAR(FitAt(2, r), c, 1e-4 * c) << "r = " << r;
    }
  }
  std::vector<bool> keep_;
  double loaded_ = 0;  // sector amount at the start of the last run
  double keepEquilibriumCond_ = 0;
};

// The sector cell against the independent finite-volume solution, converging as n doubles,
// with the amount constant in the closed cell.
TEST_F(EarlierSolverSingleSpecies, StaticGridEqualsTheIndependentLammSolution) {
  const std::vector<double> times = {600, 1200, 1800, 2400};
  Experiment(times);
  LammReference ref{4, 6e-7, 50000, kMen, kBot, 1.0};
  auto exact = ref.Solve(times, Radii(), 600, 1.0);
  double previous = 0;
  for (int n : {100, 200, 400}) {
    RunCCN(n, 1.0, 4, 6e-7, 2.0);
    double dev = Deviation(exact);
    if (previous > 0) {
      EXPECT_LT(dev, 0.5 * previous) << "n = " << n;
    }
    previous = dev;
    EXPECT_NEAR(CCNCalculateMass(), loaded_, 1e-10 * loaded_);
  }
  EXPECT_LT(previous, 2e-3);
}

// A boundary of little diffusion: the plateau falls as exp(−2sω²t) and the second-moment
// boundary moves as m·exp(sω²t), whatever the step control does.
TEST_F(EarlierSolverSingleSpecies, SharpBoundaryFollowsTheTransportIdentities) {
  const std::vector<double> times = {800, 1600, 2400};
  Experiment(times);
  RunCCN(1000, 1.0, 6, 2e-7, 2.0);
  const double w2 = std::pow(2 * M_PI * 50000 / 60, 2), s = 6e-13;
  for (int k = 1; k <= 3; ++k) {
    double t = times[k - 1];
    double plateau = std::exp(-2 * s * w2 * t);
    EXPECT_NEAR(FitAt(k, 7.0), plateau, 2e-4) << "scan " << k;
    double rw = kMen * std::exp(s * w2 * t);
    EXPECT_NEAR(std::sqrt(SecondMoment(k, 7.0)), rw, 2e-4) << "scan " << k;
  }
}

// At long times the profile is the sedimentation-equilibrium exponential of the loading.
TEST_F(EarlierSolverSingleSpecies, LongRunReachesTheEquilibriumExponential) {
  const float men = 6.9f, bot = 7.2f;
  Experiment({150000, 300000}, 12000, men, bot, 61);
  EquilibriumCond = 1e-12;  // no early stop: the second scan is the long-time profile
  // Fixed steps of 10 s: Crank-Nicolson damps the short-wave modes of the start only when
  // Δt·D/h² is moderate (at the adaptive 1000 s steps they would still ring at the ends).
  RunCCN(300, 1.0, 3, 6e-7, 10.0);
  ExpectEquilibriumExponential(men, bot);
}

// The rectangular channel under constant force is the planar sedimentation-diffusion equation
// with velocity s·1e-4 cm/s: its amount stays, and at long times c ∝ exp(v x/D) normalised to
// the loading.
TEST_F(EarlierSolverSingleSpecies, ConstantForceChannelReachesThePlanarExponential) {
  const float men = 6.0f, bot = 6.5f;
  Experiment({5000, 150000}, 50000, men, bot, 101);
  bConstantForceLamm = true;
  EquilibriumCond = 1e-12;
  const double s = 1, D = 1e-5, v = s * 1e-4, L = bot - men;
  Prepare(200, 1.0, s, D);
  bFixedDt = true, MaxRelativeIncrease = 5;  // steps that damp the start's short waves
  double loaded = CCNCalculateSpecialGeomMass();
  EXPECT_NEAR(loaded, 1.2 * L, 1e-6);  // 1.2 × channel length per unit width
  pSimExperiment = xp_.get();
  CCNCompleteEvolution();
  pSimExperiment = nullptr;
  ASSERT_EQ(TriDiagError + DiscretizationError, 0);
  EXPECT_NEAR(CCNCalculateSpecialGeomMass(), loaded, 1e-9 * loaded);
  const double a = v * L / D;
  for (double x : {6.0, 6.1, 6.25, 6.4, 6.5}) {
    double c = a / (std::exp(a) - 1) * std::exp(v * (x - men) / D);
    EXPECT_NEAR(FitAt(2, x), c, 2e-3 * c) << "x = " << x;
  }
}

// The band self-test: with the bottom closed the column sums of both Crank-Nicolson matrices
// are the node masses and unit vectors come back unchanged; an open bottom loses mass at the
// last column. The amounts use 1.2 × 0.03490658503988659.
TEST_F(EarlierSolverSingleSpecies, BandSelfTestAndAmounts) {
  Experiment({600, 1200});
  Prepare(40, 1.0, 5, 6e-7);
  CCNCalculatePhi();
  CCNCalculateE(20);
  CheckVal = 0;
  CCNCalculateMass();
  EXPECT_EQ(CheckVal, 2147483647);
  CheckVal = 0;
  CheckMassBalanceMatrices();
  EXPECT_LT(CheckVal, 1e-10);
  bForceShutOffBackDiffusion = true;
  CCNCalculatePhi();
  CCNCalculateE(20);
  CheckVal = 0;
  CheckMassBalanceMatrices();
  EXPECT_GT(CheckVal, 1e-3);
  bForceShutOffBackDiffusion = false;
  double m = SimMeniscus, b = SimBottom;
  EXPECT_NEAR(CCNCalculateMass(), 1.2 * 0.03490658503988659 * (b * b - m * m) / 2, 1e-12);
}

// The transient of the closed planar cell under constant force against its eigenfunction
// series: c = c_eq + Σ a_n exp(−(D k_n² + v²/4D) t) e^{βx} (k_n cos k_n x + β sin k_n x),
// β = v/2D, k_n = nπ/L, with a_n from the uniform loading.
TEST_F(EarlierSolverSingleSpecies, ConstantForceTransientFollowsTheSeries) {
  const float men = 6.0f, bot = 6.5f;
  const std::vector<double> times = {1000, 4000};
  Experiment(times, 50000, men, bot, 101);
  bConstantForceLamm = true;
  const double s = 1, D = 1e-5, v = s * 1e-4, L = bot - men, beta = v / (2 * D);
  Prepare(250, 1.0, s, D);
  bFixedDt = true, MaxRelativeIncrease = 2;
  pSimExperiment = xp_.get();
  CCNCompleteEvolution();
  pSimExperiment = nullptr;
  ASSERT_EQ(TriDiagError + DiscretizationError, 0);
  const double a = v * L / D;
  auto ceq = [&](double x) { return a / (std::exp(a) - 1) * std::exp(v * x / D); };
  // Coefficients by Simpson's rule on 2000 intervals.
  const int M = 2000, N = 120;
  std::vector<double> coef(N + 1);
  for (int n = 1; n <= N; ++n) {
    double k = n * M_PI / L, sum = 0;
    for (int i = 0; i <= M; ++i) {
      double x = L * i / M;
      double f = (1 - ceq(x)) * std::exp(-beta * x) * (k * std::cos(k * x) + beta * std::sin(k * x));
      sum += f * (i == 0 || i == M ? 1 : (i % 2 ? 4 : 2));
    }
    coef[n] = sum * (L / M) / 3 / (L / 2 * (k * k + beta * beta));
  }
  auto series = [&](double x, double t) {
    double c = ceq(x);
    for (int n = 1; n <= N; ++n) {
      double k = n * M_PI / L;
      c += coef[n] * std::exp(-(D * k * k + v * v / (4 * D)) * t) * std::exp(beta * x) *
           (k * std::cos(k * x) + beta * std::sin(k * x));
    }
    return c;
  };
  for (int scan = 1; scan <= 2; ++scan)
    for (double x : {0.0, 0.1, 0.25, 0.4, 0.5}) {
      double c = series(x, times[scan - 1]);
      EXPECT_NEAR(FitAt(scan, men + x), c, 2e-3 * c) << "scan " << scan << ", x = " << x;
    }
}

// The external-loading cell: its loaded amount is 1.2 × the channel area ∫ w(r) dr of
// ExternalLoadFun (parallel walls, then the constriction narrowing linearly towards the bottom),
// the mass matrix agrees with the node masses (column sums), also in the elements the
// constriction cuts, which are integrated numerically, and sedimentation keeps the amount.
TEST_F(EarlierSolverSingleSpecies, ExternalLoadingCellAmountAndMassMatrix) {
  Experiment({1500, 3000});
  bExternalLoad = true;
  Prepare(240, 1.0, 4, 6e-7);
  InitializeSpecGeomFun();
  const double b = SimBottom, cut = ExtLoadOilCutR, c = ExtLoadConstriction, d = ExtLoadCutDR;
  ASSERT_GT(cut, SimMeniscus);
  ASSERT_LT(cut, b);
  const double area = (cut - SimMeniscus) + (b - cut) - c / (2 * d) * (b - cut) * (b - cut);
  const double loaded = CCNCalculateSpecialGeomMass();
  EXPECT_NEAR(loaded, 1.2 * area, 1e-6 * loaded);
  CCNCalculateSpecialGeomPhi();
  const int n = nGridSize;
  for (int j = 1; j <= n; ++j) {
    double column = (j > 1 ? bup[j - 1] : 0) + bdiag[j] + (j < n ? bsub[j + 1] : 0);
    EXPECT_NEAR(column, SpecGeomMassi(j), 1e-9 * SpecGeomMassi(j)) << "node " << j;
  }
  // Sedimentation into the constriction keeps the amount.
  pSimExperiment = xp_.get();
  CCNCompleteEvolution();
  pSimExperiment = nullptr;
  ASSERT_EQ(TriDiagError + DiscretizationError, 0);
  EXPECT_GT(Free[n], 2.0);  // material has piled up at the bottom
  EXPECT_NEAR(CCNCalculateSpecialGeomMass(), loaded, 1e-8 * loaded);
}

// The moving hat against the independent finite-volume solution (10 and 100 S at 50000 rpm),
// closer as n doubles, with the amount kept through the swaps.
TEST_F(EarlierSolverSingleSpecies, MovingHatEqualsTheIndependentLammSolution) {
  struct Case {
    double s, D;
    std::vector<double> times;
  };
  for (const Case& c : {Case{10, 5e-7, {300, 600, 900}}, Case{100, 6e-7, {40, 80, 120}}}) {
    SCOPED_TRACE("s = " + std::to_string(c.s));
    Experiment(c.times);
    LammReference ref{c.s, c.D, 50000, kMen, kBot, 1.0};
    auto exact = ref.Solve(c.times, Radii(), 800, 0.25);
    double previous = 0;
    for (int n : {200, 400}) {
      PrepareMovingHat(n, c.s, c.D);
      InitializeGridAndMatrices();
      const double before = MHCalculateMass();
      MHCompleteEvolution();
      pSimExperiment = nullptr;
      ASSERT_EQ(TriDiagError + DiscretizationError, 0);
      EXPECT_GT(nswaps, 10);
      // The amount drifts at second order in the step between swaps (the swaps keep it).
      EXPECT_NEAR(MHCalculateMass(), before, 1e-4 * before) << "n = " << n;
      double dev = Deviation(exact);
      if (previous > 0) {
        EXPECT_LT(dev, 0.7 * previous) << "n = " << n;
      }
      previous = dev;
    }
    EXPECT_LT(previous, 1.5e-2);
  }
}

// Without diffusion the moving hat carries a sharp boundary: the second-moment position
// m·exp(sω²t), solvent on its meniscus side, the radially diluted plateau c0·exp(−2sω²t).
TEST_F(EarlierSolverSingleSpecies, MovingHatSharpBoundaryWithoutDiffusion) {
  const std::vector<double> times = {400, 800, 1200};
  Experiment(times);
  const int n = 300;
  PrepareMovingHat(n, 10, 0);
  MHCompleteEvolution();
  pSimExperiment = nullptr;
  ASSERT_EQ(TriDiagError + DiscretizationError, 0);
  const double w2s = std::pow(2 * M_PI * 50000 / 60, 2) * 10e-13;
  const double node = kMen * (std::pow(kBot / kMen, 1.0 / (n - 1)) - 1);  // node spacing
  for (int k = 1; k <= 3; ++k) {
    double t = times[k - 1], rb = kMen * std::exp(w2s * t);
    EXPECT_NEAR(FitAt(k, 7.0), std::exp(-2 * w2s * t), 1e-4) << "scan " << k;
    // (to the trapezoid rule of the 0.005 cm scan radii across the step)
    EXPECT_NEAR(std::sqrt(SecondMoment(k, 7.0)), rb, 5e-4) << "scan " << k;
    // Crank-Nicolson leaves a few wiggles next to the step; beyond them it is clean.
    EXPECT_NEAR(FitAt(k, rb + 10 * node), std::exp(-2 * w2s * t), 2e-3) << "scan " << k;
    EXPECT_NEAR(FitAt(k, rb - 10 * node), 0, 2e-3) << "scan " << k;
  }
}

// The maximum-speed regime (steps of a whole swap interval on one stored factorisation, shorter
// only to land on a scan time) against the independent finite-volume solution: closer as n
// doubles. The Crank-Nicolson mass of the end rows is the mean over the step, so the amount
// drifts at second order in the step; with whole-interval steps that is 1e-3 to 7e-3 here,
// falling as n doubles.
TEST_F(EarlierSolverSingleSpecies, MovingHatMaximumSpeedEqualsTheIndependentLammSolution) {
  struct Case {
    double s, D;
    std::vector<double> times;
    double tol, masstol;
  };
  for (const Case& c : {Case{10, 5e-7, {300, 600, 900}, 1.5e-3, 1.5e-3},
                        Case{100, 6e-7, {40, 80, 120}, 1.5e-2, 1e-2}}) {
    SCOPED_TRACE("s = " + std::to_string(c.s));
    Experiment(c.times);
    LammReference ref{c.s, c.D, 50000, kMen, kBot, 1.0};
    auto exact = ref.Solve(c.times, Radii(), 800, 0.25);
    double previous = 0, previousdrift = 0;
    for (int n : {200, 400}) {
      const double drift = RunMaxSpeed(n, c.s, c.D);
      EXPECT_EQ(MaxRelativeIncrease, 1);  // the setting stays as it was
      EXPECT_GT(nswaps, 10);
      EXPECT_LT(drift, c.masstol) << "n = " << n;
      double dev = Deviation(exact);
      if (previous > 0) {
        EXPECT_LT(dev, 0.7 * previous) << "n = " << n;
        EXPECT_LT(drift, previousdrift) << "n = " << n;
      }
      previous = dev, previousdrift = drift;
    }
    EXPECT_LT(previous, c.tol);
  }
}

// A boundary of almost no diffusion (D 1e-8): whole swap steps carry it as the diffusion-free
// identities say (plateau c0·exp(−2sω²t), second-moment position m·exp(sω²t), solvent behind).
// Without any diffusion the run keeps tenth-interval steps.
TEST_F(EarlierSolverSingleSpecies, MovingHatMaximumSpeedSharpBoundary) {
  const std::vector<double> times = {400, 800, 1200};
  Experiment(times);
  const int n = 300;
  RunMaxSpeed(n, 10, 1e-8);
  const double w2s = std::pow(2 * M_PI * 50000 / 60, 2) * 10e-13;
  const double node = kMen * (std::pow(kBot / kMen, 1.0 / (n - 1)) - 1);
  for (int k = 1; k <= 3; ++k) {
    double t = times[k - 1], rb = kMen * std::exp(w2s * t);
    EXPECT_NEAR(FitAt(k, 7.0), std::exp(-2 * w2s * t), 1e-5) << "scan " << k;
    EXPECT_NEAR(std::sqrt(SecondMoment(k, 7.0)), rb, 2e-4) << "scan " << k;
    EXPECT_NEAR(FitAt(k, rb + 10 * node), std::exp(-2 * w2s * t), 1e-3) << "scan " << k;
    EXPECT_NEAR(FitAt(k, rb - 10 * node), 0, 1e-3) << "scan " << k;
  }
  PrepareMovingHat(n, 10, 0);
  MaxRelativeIncrease = 1;
  MHCompleteEvolution();
  pSimExperiment = nullptr;
  EXPECT_FALSE(bMaxSpeed);
  EXPECT_NEAR(FitAt(3, 7.0), std::exp(-2 * w2s * times[2]), 1e-4);
}

// Long times in a short column at low speed: hundreds of whole swap steps end on the
// sedimentation-equilibrium exponential of the loading, the amount kept.
TEST_F(EarlierSolverSingleSpecies, MovingHatLongRunReachesTheEquilibriumExponential) {
  const float men = 6.9f, bot = 7.2f;
  Experiment({150000, 300000}, 12000, men, bot, 61);
  EquilibriumCond = 1e-12;
  EXPECT_LT(RunMaxSpeed(100, 3, 6e-7), 1e-4);
  ExpectEquilibriumExponential(men, bot);
}

// The parts of the moving hat: a whole swap step from the stored factorisation equals the same
// step assembled from the corners at both ends; the two-matrix product; the checks on pivots,
// relative change and overflow; the end slopes of a parabola.
TEST_F(EarlierSolverSingleSpecies, MovingHatPartsAgreeWithTheirDefinitions) {
  Experiment({600, 1200});
  const int n = 60;
  PrepareMovingHat(n, 10, 5e-7);
  GridSedCoeff = SimSedcoeff;
  InitializeGridAndMatrices();
  for (int i = 1; i <= n; ++i) OldFree[i] = 1 + 0.3 * std::sin(0.2 * i);
  bMaxSpeed = true;
  MHInitializeMaxSpeedMatrices();
  MHOneStep(Swapdt);
  ASSERT_TRUE(boptistep);
  std::vector<double> stored(Free + 1, Free + n + 1);
  bMaxSpeed = false;
  MHOneStep(Swapdt);
  ASSERT_FALSE(boptistep);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(Free[i], stored[i - 1], 1e-12) << i;
  EXPECT_NEAR(MHalpha(Swapdt), SwapRFact, 1e-12);

  // (2·M1 − 0.5·M2)·v against the two products.
  std::vector<double> m1[3], m2[3], v(n + 1), r(n + 1), p1(n + 1), p2(n + 1);
  for (int d = 0; d < 3; ++d) {
    m1[d].assign(n + 1, 0), m2[d].assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) m1[d][i] = 1 + d + 0.01 * i, m2[d][i] = 2 - d + 0.03 * i;
  }
  for (int i = 1; i <= n; ++i) v[i] = std::cos(0.1 * i);
  MHTriMatMultTwoVectors(m1[0].data(), m1[1].data(), m1[2].data(), 2, m2[0].data(),
                         m2[1].data(), m2[2].data(), -0.5, v.data(), r.data(), n);
  MHTriMatMultVector(m1[0].data(), m1[1].data(), m1[2].data(), v.data(), p1.data(), n);
  MHTriMatMultVector(m2[0].data(), m2[1].data(), m2[2].data(), v.data(), p2.data(), n);
  for (int i = 1; i <= n; ++i) EXPECT_NEAR(r[i], 2 * p1[i] - 0.5 * p2[i], 1e-12) << i;

  // A zero pivot after the first is caught too.
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  double a[4] = {0, 0, 1, 1}, b[4] = {0, 1, 1, 1}, c[4] = {0, 1, 1, 0}, rhs[4] = {0, 1, 1, 1},
         u[4] = {0, 0, 0, 0};
  TriDiagError = 0;
  MHtridag(a, b, c, rhs, u, 3);
  EXPECT_EQ(TriDiagError, 1);
  EXPECT_EQ(Boxes("Error 2 in tridag"), 1);
  TriDiagError = 0;
  plat::headless::defaultBackend().setAutoAcknowledge(false);

  // A negative value halves the run's three settings, not the user's, and says "too large".
  MDMaxRelativeIncrease = 1, MDMinRelativeIncrease = 0.1, MDDesiredRelativeIncrease = 0.5;
  iMHCountDecreaseStepSize = 0;
  for (int i = 1; i <= n; ++i) OldFree[i] = Free[i] = 1;
  Free[10] = -1e-6;
  EXPECT_EQ(MHMaxRelativeDifference(), 1.0);
  EXPECT_EQ(MDMaxRelativeIncrease, 0.5);
  EXPECT_EQ(MDDesiredRelativeIncrease, 0.25);
  EXPECT_EQ(iMHCountDecreaseStepSize, 1);
  EXPECT_EQ(MaxRelativeIncrease, 0.1);  // the user's setting (PrepareMovingHat's)
  Free[10] = 1.05;
  EXPECT_NEAR(MHMaxRelativeDifference(), 0.05, 1e-12);

  // Overflow clamp: only for D ≤ 2e-8 and only once the bottom value is beyond 1e30.
  for (int i = 1; i <= n; ++i) Free[i] = 1;
  Free[n] = 1e36, Free[n - 5] = 2e35, Free[n - 30] = 1e36;
  CheckLimits();
  EXPECT_EQ(Free[n], 1e36);  // D 5e-7: untouched
  SimDiffcoeff = 1e-8;
  CheckLimits();
  EXPECT_NEAR(Free[n], 1e35, 1e21);
  EXPECT_NEAR(Free[n - 5], 2e34, 1e20);
  EXPECT_EQ(Free[n - 30], 1e36);  // beyond the last 21 nodes
  SimDiffcoeff = 5e-7;

  // The end slopes of c = (r − 6)² + r on the current grid: 2(r − 6) + 1.
  ElapsedTime = LastSwapTime + 0.3 * Swapdt;
  for (int i = 1; i <= n; ++i) {
    double x = i == 1 ? SimMeniscus : i == n ? SimBottom : mhr[i] * MHalpha(0.3 * Swapdt);
    Free[i] = (x - 6) * (x - 6) + x;
  }
  EXPECT_NEAR(MenArchiSlope(), 2 * (SimMeniscus - 6) + 1, 1e-9);
  EXPECT_NEAR(BotArchiSlope(), 2 * (SimBottom - 6) + 1, 1e-9);
}
