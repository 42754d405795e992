// Whole runs of the reacting-system solver: set-up checks and return codes, the work arrays,
// the matrices, the step control, the stop rules, and the physics against independent
// solutions (independent Lamm solutions for slow reactions, the plateau ODE of a rapid
// system, conservation of every component).
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "kinetics/kinetixfixture.h"
#include "lamm/lammfixture.h"

class KinetixRunTest : public KinetixTest {};

namespace {
std::vector<double> Times(int n, double first, double last) {
  std::vector<double> t;
  for (int i = 0; i < n; i++) t.push_back(first + (last - first) * i / (n > 1 ? n - 1 : 1));
  return t;
}
}  // namespace

TEST_F(KinetixRunTest, SetUpChecksGiveCodeFourWithTheirMessage) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 1e-6, 1e-6);
  struct Row {
    const char* why;
    double men, bot;
    int ngrid, maxcomp;
    const char* text;
  } rows[] = {
      {"meniscus = bottom", 7.0, 7.0, 100, 4, "the reacting system cannot be solved with meniscus 7 cm, bottom 7 cm"},
      {"one grid point", 6.0, 7.2, 1, 4, " S and 1 grid points (the fitting limits within a cell of positive height)"},
      {"table of another capacity", 6.0, 7.2, 100, 3,
       "the reacting system cannot be solved: its species and reactions were not loaded"},
  };
  for (const Row& r : rows) {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    KinetixRun k(50000, {600, 1200}, 21, r.men, r.bot);
    k.ngrid = r.ngrid;
    CSedKinetix& p = k.Load(t);
    if (r.maxcomp != 4)
      p.CKXSetReactSystemParams(3, 2, 15, r.maxcomp, t.s, t.D, t.M, t.ext, t.koff, t.KD, t.KA,
                                t.tot, t.content, t.koffmat);
    EXPECT_EQ(k.Run(), 4) << r.why;
    ASSERT_FALSE(Messages().empty()) << r.why;
    // Named in the user's words, never the solver's class.
    EXPECT_NE(Messages().front().find(r.text), std::string::npos) << r.why << ": " << Messages().front();
    EXPECT_EQ(Messages().front().find("CSedKinetix"), std::string::npos) << Messages().front();
  }
  // Fit limits given right to left are swapped and accepted.
  CSedKinetix p;
  p.CKXSetSimParams(2, 0, 6.0, 7.2, 7.0f, 6.2f);
  EXPECT_TRUE(p.bCKXSimParamsLoadOK);
  EXPECT_FLOAT_EQ(p.CKXSimFitLeftLim, 6.2f);
  EXPECT_FLOAT_EQ(p.CKXSimFitRightLim, 7.0f);
}

TEST_F(KinetixRunTest, RotorAccelerationCheck) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 1e-6, 1e-6);
  for (double acc : {100.0, 0.0001, 50.0}) {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    KinetixRun k(50000, {600}, 21);
    k.ramp = true, k.acceleration = acc, k.acceltime = acc > 1 ? 50000 / acc : 0, k.ngrid = 200;
    k.Load(t);
    int code = k.Run();
    if (acc == 50.0) {
      EXPECT_EQ(code, 5);
      EXPECT_EQ(Messages().front(), "too slow rotor acceleration");
      EXPECT_EQ(k.out[1][5], -1);  // nothing simulated
    } else {
      EXPECT_EQ(code, 0) << acc;
    }
  }
  // A ramp shorter than 10 s: full speed from the start.
  CSedKinetix p;
  p.CKXSimRampTime = 5, p.CKXConstOmega = 40000, p.CKXRotorAcceleration = 8000;
  p.CKXbAccelerating = true;
  EXPECT_EQ(p.CKXAvgAccelOmega(0, 1), 40000);
  EXPECT_FALSE(p.CKXbAccelerating);
  p.CKXSimRampTime = 100, p.CKXRotorAcceleration = 400;
  EXPECT_NEAR(p.CKXAvgAccelOmega(10, 10), std::sqrt((4000.0 * 4000 + 8000.0 * 8000) / 2), 1e-9);
}

TEST_F(KinetixRunTest, WorkArraysAndGrid) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 1e-6, 1e-6);
  auto p = KinetixArrays(t, 500);
  EXPECT_EQ(p->CKXSedReactMemRows, 403);
  EXPECT_EQ(p->CKXFreeReactMolar[2] - p->CKXFreeReactMolar[1], 24 * 501);
  EXPECT_LE(p->CKXKinReactRefConcs[15] + 501, p->CKXdSedReactMemvec + 403 * 501);
  double* block = p->CKXdSedReactMemvec;
  EXPECT_TRUE(p->CKXAllocateSedReactMolarDist());  // same n: kept
  EXPECT_EQ(p->CKXdSedReactMemvec, block);
  EXPECT_EQ(p->CKXctotmgml, nullptr);
  EXPECT_EQ(p->CKXaonediag, nullptr);
  p->CKXnGridSize = 5;
  EXPECT_TRUE(p->CKXCheckSedReactMolarDistAllocation());
  EXPECT_EQ(p->CKXSedReactNGrid, 5);
  double want[] = {6.0, 6.3, 6.6, 6.9, 7.2};
  for (int i = 1; i <= 5; i++) EXPECT_NEAR(p->CKXGrid[i], want[i - 1], 1e-6);
}

// The concentration-dependent assembly from the element integrals equals the closed-form
// matrices when the dependence is switched off, and the open bottom changes only row n.
TEST_F(KinetixRunTest, TransportMatricesFromElementsAndOpenBottom) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 1e-6, 1e-6);
  t.D[2] = 0;
  const int n = 40;
  auto ideal = KinetixArrays(t, n);
  ideal->CKXOmega = 50000;
  ideal->CKXSRCalculatePhi();
  auto elem = std::make_unique<CSedKinetix>();
  t.Load(*elem);
  elem->CKXSetSimParams(2, 0, 6.0, 7.2, 6.0f, 7.2f);
  elem->CKXnGridSize = n;
  elem->LoadNonidealParameters(0, 0);
  ASSERT_TRUE(elem->CKXAllocateSedReactMolarDist());
  ASSERT_TRUE(elem->CKXInitializeIterationVectors());
  elem->CKXOmega = 50000;
  elem->CKXSRCalculatePhi();
  for (int s = 1; s <= 3; s++)
    for (int i = 1; i <= n; i++) {
      double scale = std::fabs(ideal->CKXphidiagReact[s][i]) + 1e-30;
      EXPECT_NEAR(elem->CKXphisubReact[s][i], ideal->CKXphisubReact[s][i], 1e-5 * scale);
      EXPECT_NEAR(elem->CKXphidiagReact[s][i], ideal->CKXphidiagReact[s][i], 1e-5 * scale);
      EXPECT_NEAR(elem->CKXphiupReact[s][i], ideal->CKXphiupReact[s][i], 1e-5 * scale);
      EXPECT_NEAR(elem->CKXbdiagReact[1][i], ideal->CKXbdiagReact[1][i], 1e-6 * ideal->CKXbdiagReact[1][i]);
    }
  // Mass matrix rows sum to the node weights ∫P_k r dr; columns of Φ sum to zero (a closed
  // cell keeps its mass).
  for (int j = 2; j < n; j++) {
    double col = ideal->CKXphiupReact[1][j - 1] + ideal->CKXphidiagReact[1][j] + ideal->CKXphisubReact[1][j + 1];
    // (to the single-precision spacing of the assembly)
    EXPECT_NEAR(col, 0, 1e-7 * std::fabs(ideal->CKXphiupReact[1][j - 1]));
  }
  double before[4];
  for (int s = 1; s <= 3; s++) before[s] = ideal->CKXphidiagReact[s][n];
  double sub2 = ideal->CKXphisubReact[2][n], mid = ideal->CKXphidiagReact[2][n / 2];
  ideal->CKXbShutOffBackDiffusion = true;
  ideal->CKXSRCalculatePhi();
  double rn = ideal->CKXGrid[n];
  double w = ideal->CKXomSqr * t.s[2] * 1e-13;
  EXPECT_NEAR(before[2] - ideal->CKXphidiagReact[2][n], w * rn * rn, 1e-12 * w * rn * rn);
  EXPECT_EQ(ideal->CKXphisubReact[2][n], sub2);  // D = 0
  EXPECT_EQ(ideal->CKXphidiagReact[2][n / 2], mid);
}

TEST_F(KinetixRunTest, StepControlRules) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1, 1e-6, 1e-6);
  auto p = KinetixArrays(t, 20);
  ASSERT_TRUE(p->CKXInitializeSedReactToEq());
  // Reaction limit of 0.05 s (SRMAXREACT/koff over a distance 10 from local equilibrium):
  p->CKXbSedReactInstantEq = false;
  p->CKXNumberOfIterations = 1;
  p->CKXSRMAXREACT = 0.5, p->CKXSRMINDT = 0.1, p->CKXMinTestCon = 1e-6;
  for (int j = 1; j <= 20; j++) p->CKXEQMolarTest[3][j] = 11, p->CKXTestFreeReactMolar[3][j] = 1;
  EXPECT_NEAR(p->CKXSRLimitTimeStepForReaction(1.0), 0.1, 1e-15);
  EXPECT_NEAR(p->CKXSRLimitTimeStepForReaction(0.08), 0.05, 1e-15);
  // A negative test value halves the three tolerances and reports the step as too large.
  p->CKXMaxRelativeIncrease = 1, p->CKXMinRelativeIncrease = 0.1,
  p->CKXDesiredRelativeIncrease = 0.3;
  for (int k = 1; k <= 3; k++)
    for (int j = 1; j <= 20; j++)
      p->CKXOldFreeReactMolar[k][j] = p->CKXTestFreeReactMolar[k][j] = 0.5;
  p->CKXTestFreeReactMolar[1][7] = -2e-8;
  EXPECT_EQ(p->CKXSRTestMaxRelativeDifference(), 1.0);
  EXPECT_EQ(p->CKXMaxRelativeIncrease, 0.5);
  EXPECT_EQ(p->CKXDesiredRelativeIncrease, 0.15);
  EXPECT_EQ(p->CKXiDecreaseStepSize, 1);
  // The sedimentation check gives up after 7 halvings: 1/128 of the step.
  p->CKXOmega = 60000;
  p->CKXSRCalculatePhi();
  for (int k = 1; k <= 3; k++)
    for (int j = 1; j <= 20; j++) p->CKXOldFreeReactMolar[k][j] = p->CKXFreeReactMolar[k][j];
  p->CKXNumberOfIterations = 1;
  p->CKXSRMAXSED = 1e-14;
  p->CKXSROneStepTest(64);
  EXPECT_TRUE(p->CKXbSRHadToReduceDt);
  EXPECT_DOUBLE_EQ(p->CKXPredictorDt, 0.5);
}

// Slow reactions (koff 1e-10 /s): the species sediment independently, so the total signal is
// the sum of independent Lamm solutions of each species at its loading-equilibrium
// concentration.
TEST_F(KinetixRunTest, SlowReactionsEqualIndependentLammSolutions) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-10, 2e-6, 1e-6);
  std::vector<double> times = Times(4, 1200, 4800);
  // Reference: three Lamm solutions.
  double c[4];
  {
    CSedKinetix q;
    q.CKXMassConservationABC(&c[1], &c[2], &c[3], 2e-6, 1e-6, 1e6);
  }
  std::vector<std::vector<double>> ref(times.size(), std::vector<double>(241, 0));
  for (int k = 1; k <= 3; k++) {
    LammSetup L(t.s[k], t.D[k], 50000, times, 241);
    L.Load(t.ext[k] * c[k]);
    ASSERT_EQ(L.p->CLRunSedimentation(), 0);
    for (size_t f = 0; f < times.size(); f++)
      for (int i = 1; i <= 241; i++) ref[f][i - 1] += L.out[f + 1][i];
  }
  double errs[2];
  int idx = 0;
  for (int ngrid : {250, 500}) {
    KinetixRun k(50000, times, 241);
    k.ngrid = ngrid;
    k.Load(t);
    ASSERT_EQ(k.Run(), 0);
    double err = 0, plateau = ref[0][120];
    for (size_t f = 0; f < times.size(); f++)
      for (int i = 1; i <= 221; i++)  // to 7.1 cm: the bottom pile-up is a test of its own
        err = std::fmax(err, std::fabs(k.out[f + 1][i] - ref[f][i - 1]));
    errs[idx++] = err / plateau;
  }
  // Both grids agree with the reference to its own accuracy.
  EXPECT_LT(errs[0], 2e-3);
  EXPECT_LT(errs[1], 2e-3);
}

// A rapid system in the plateau: the components dilute radially at the rate of their
// species, d T_c/dt = −2ω² Σ_k ν_ck s_k c_k, with the species speciated by mass action at every
// moment. Integrated here by RK4 with the closed-form speciation.
TEST_F(KinetixRunTest, InstantaneousPlateauFollowsTheRadialDilutionOde) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(2e-7, 1, 2e-6, 1.5e-6, 2e-7, 2e-7, 2e-7);
  std::vector<double> times = Times(5, 600, 3000);
  KinetixRun k(50000, times, 241);
  k.ngrid = 600;
  k.Load(t);
  ASSERT_EQ(k.Run(), 0);
  EXPECT_TRUE(k.p->CKXbSedReactInstantEq);
  const double w2 = std::pow(2 * M_PI * 50000 / 60, 2) * 1e-13;
  auto speciate = [&](double At, double Bt, double* sp) {
    double a = CKXPositiveRoot(1 / 2e-7, 1 + (Bt - At) / 2e-7, At);
    double b = CKXPositiveRoot(1 / 2e-7, 1 + (At - Bt) / 2e-7, Bt);
    sp[1] = a, sp[2] = b, sp[3] = a * b / 2e-7;
  };
  auto deriv = [&](double At, double Bt, double* dA, double* dB) {
    double sp[4];
    speciate(At, Bt, sp);
    *dA = -2 * w2 * (t.s[1] * sp[1] + t.s[3] * sp[3]);
    *dB = -2 * w2 * (t.s[2] * sp[2] + t.s[3] * sp[3]);
  };
  double At = 2e-6, Bt = 1.5e-6, tt = 0;
  for (size_t f = 0; f < times.size(); f++) {
    const int nsub = 200;
    double h = (times[f] - tt) / nsub;
    for (int i = 0; i < nsub; i++) {
      double a1, b1, a2, b2, a3, b3, a4, b4;
      deriv(At, Bt, &a1, &b1);
      deriv(At + h / 2 * a1, Bt + h / 2 * b1, &a2, &b2);
      deriv(At + h / 2 * a2, Bt + h / 2 * b2, &a3, &b3);
      deriv(At + h * a3, Bt + h * b3, &a4, &b4);
      At += h / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
      Bt += h / 6 * (b1 + 2 * b2 + 2 * b3 + b4);
    }
    tt = times[f];
    double sp[4];
    speciate(At, Bt, sp);
    double plateau = t.ext[1] * sp[1] + t.ext[2] * sp[2] + t.ext[3] * sp[3];
    EXPECT_NEAR(k.At((int)f + 1, 6.9), plateau, 1e-3 * plateau) << "scan at " << times[f] << " s";
  }
}

// Every component's amount stays at its loading in a closed cell, for the modes and
// correction levels, while nothing has reached the bottom's depletion test.
TEST_F(KinetixRunTest, ComponentsAreConservedForEveryModeAndLevel) {
  struct Row {
    bool* flag;
    double koff;
  } rows[] = {{&bHetABC, 1e-3}, {&bHetABC, 1}, {&bMonoDimer, 1e-2}};
  for (const Row& r : rows)
    for (int level = 1; level <= 3; level++) {
      ModelFlag m(r.flag);
      SpeciesTable t;
      if (r.flag == &bHetABC) {
        t.HetABC(1e-6, r.koff, 2e-6, 1e-6);
      } else {
        t.nspecies = 2, t.ncomponents = 1;
        t.Species(1, 3, 6e-7, 1e5, {1});
        t.Species(2, 5, 4e-7, 2e5, {2});
        t.KA[2] = 1e6, t.koff[2] = r.koff, t.tot[1] = 3e-6;
      }
      KinetixRun k(50000, Times(3, 900, 2700), 61);
      k.ngrid = 150, k.testing = true, k.corrlevel = level;
      k.Load(t);
      ASSERT_EQ(k.Run(), 0);
      for (int c = 1; c <= t.ncomponents; c++)
        EXPECT_NEAR(k.p->CKXTotalMassComponents[c], t.tot[c], 1e-6 * t.tot[c])
            << "koff " << r.koff << " level " << level << " component " << c;
    }
}

TEST_F(KinetixRunTest, CorrectionLevelsDiffer) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 3e-3, 2e-6, 1e-6);
  std::vector<float> mid;
  // An earlier file's level 0 runs as 1, and 7 as 3.
  for (int level : {1, 2, 3, 0, 7}) {
    KinetixRun k(50000, {1800}, 121);
    k.ngrid = 150, k.corrlevel = level;
    k.Load(t);
    ASSERT_EQ(k.Run(), 0);
    mid.push_back(k.out[1][20]);
  }
  EXPECT_NE(mid[0], mid[1]);
  EXPECT_NE(mid[1], mid[2]);
  EXPECT_NEAR(mid[0], mid[1], 0.02 * std::fabs(mid[0]) + 1e-3);
  EXPECT_EQ(mid[3], mid[0]);
  EXPECT_EQ(mid[4], mid[2]);
}

// Rising koff takes the kinetic mode towards the instantaneous one.
TEST_F(KinetixRunTest, FastKineticsApproachTheInstantaneousEquilibrium) {
  ModelFlag m(&bHetABC);
  std::vector<double> times = Times(3, 1200, 3600);
  auto run = [&](double koff, std::vector<float>* row) {
    SpeciesTable t;
    t.HetABC(1e-6, koff, 2e-6, 1e-6);
    KinetixRun k(50000, times, 121);
    k.ngrid = 300;
    k.Load(t);
    ASSERT_EQ(k.Run(), 0);
    // To 6.9 cm: the pile-up at the bottom differs between any two discretisations.
    for (int f = 1; f <= 3; f++) row->insert(row->end(), k.out[f] + 1, k.out[f] + 101);
  };
  std::vector<float> inst, fast, slow;
  run(1.0, &inst);
  run(0.1, &fast);
  run(1e-4, &slow);
  auto dist = [&](const std::vector<float>& v) {
    double d = 0;
    for (size_t i = 0; i < v.size(); i++) d = std::fmax(d, std::fabs(v[i] - inst[i]));
    return d;
  };
  EXPECT_LT(dist(fast), 0.2 * dist(slow));
  EXPECT_LT(dist(fast), 0.02 * inst[60]);
}

TEST_F(KinetixRunTest, DepletedWindowZeroesTheRemainingScans) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 2e-6, 1e-6, 6e-7, 6e-7, 6e-7);
  t.s[1] = 10, t.s[2] = 8, t.s[3] = 15;
  KinetixRun k(50000, Times(10, 600, 6000), 61);
  k.ngrid = 300, k.fitright = 6.3;
  k.Load(t, 8);
  ASSERT_EQ(k.Run(), 0);
  ASSERT_TRUE(k.p->CKXbDepletionStopped);
  int first = k.p->CKXnextcurve;  // the window empties before scan 7 of 10
  ASSERT_EQ(first, 7);
  for (int f = 1; f < first; f++) EXPECT_NE(k.out[f][30], -1) << f;
  for (int f = first; f <= 10; f++)
    for (int i = 1; i <= 61; i++) ASSERT_EQ(k.out[f][i], 0) << f;
}

TEST_F(KinetixRunTest, NoMaterialGivesZeroScans) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 0, 0);
  KinetixRun k(50000, {600, 1200}, 21);
  k.ngrid = 50;
  k.Load(t);
  EXPECT_EQ(k.Run(), 0);
  for (int f = 1; f <= 2; f++)
    for (int i = 1; i <= 21; i++) EXPECT_EQ(k.out[f][i], 0);
}

TEST_F(KinetixRunTest, EquilibriumStopWritesTheFinalProfileIntoTheRemainingScans) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1, 2e-6, 1e-6);
  KinetixRun k(3000, Times(6, 5000, 50000), 41);
  k.ngrid = 60, k.equilcond = 10;  // every pass counts as near equilibrium
  k.Load(t);
  ASSERT_EQ(k.Run(), 0);
  EXPECT_TRUE(k.p->CKXbEquilibriumStopped);
  for (int f = 1; f <= 6; f++)
    for (int i = 1; i <= 41; i++) ASSERT_NE(k.out[f][i], -1) << f;
  EXPECT_EQ(k.out[6][20], k.out[5][20]);
}

// A key stops the run within a few steps, not only at the next scan: on the user-interface
// thread the solver polls the keyboard at its first step and then every tenth of a second; a
// solver on a worker reads the interrupt flag, which the waiting thread raises on a key (or a
// failing worker), at every step.
CSedKinetix* gStepHookRun = nullptr;
long gStepHookRaiseAt = 0;
void RaiseInterruptAtStep(double) {
  CSedKinetix& p = *gStepHookRun;
  if (p.CKXNumberOfIterations == gStepHookRaiseAt) BKBINTERRUPT = true;
  if (p.CKXNumberOfIterations >= 5000) p.CKXrunning = 0;  // bounds a run that never stops
}

TEST_F(KinetixRunTest, AKeyStopsTheRunWithinAFewSteps) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 2e-6, 1e-6);
  {
    KinetixRun k(50000, Times(4, 3000, 6000), 41);
    k.ngrid = 200;
    k.Load(t);
    plat::headless::defaultBackend().injectKeyAtPoll(1);
    EXPECT_EQ(k.Run(), 0);
    EXPECT_TRUE(BKBINTERRUPT.load());
    EXPECT_TRUE(k.p->CKXINTERRUPT);
    EXPECT_LE(k.p->CKXNumberOfIterations, 1);
    EXPECT_EQ(k.out[1][20], -1);  // no scan written
  }
  BKBINTERRUPT = false;
  {
    KinetixRun k(50000, Times(4, 3000, 6000), 41);
    k.ngrid = 200;
    CSedKinetix& p = k.Load(t);
    p.CKXINOWNTHREAD = true;
    p.CKXpStepOutput = RaiseInterruptAtStep;
    gStepHookRun = &p, gStepHookRaiseAt = 10;
    EXPECT_EQ(k.Run(), 0);
    EXPECT_TRUE(p.CKXINTERRUPT);
    EXPECT_EQ(p.CKXNumberOfIterations, 10);
    gStepHookRun = nullptr;
  }
}

TEST_F(KinetixRunTest, ScannerEmulation) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 2e-6, 1e-6);
  KinetixRun k(50000, Times(3, 600, 1800), 41);
  k.ngrid = 200;
  CSedKinetix& p = k.Load(t);
  p.CKXSetOutputParameters(nullptr, nullptr, k.hdr.data(), k.out, k.grid, k.nout, nullptr,
                           nullptr, false, nullptr, 3, true, true, 2.43f, true, 0.008f, true, 10,
                           70);
  p.CKXSetAbsOffsetTime(6.0f - 0.0405f);
  EXPECT_NEAR(p.CKXAbsOffsetTime, 1.0, 1e-4);
  p.CKXSetAbsOffsetTime(6.1f);
  EXPECT_EQ(p.CKXAbsOffsetTime, 0);
  ASSERT_EQ(k.Run(), 0);
  EXPECT_EQ(p.CKXScansWritten, 3);  // each row once, after its 100 strips
  // Without absorbance data both emulations are off.
  p.CKXSetOutputParameters(nullptr, nullptr, k.hdr.data(), k.out, k.grid, k.nout, nullptr,
                           nullptr, false, nullptr, 3, true, true, 2.43f, true, 0.008f, false, 10,
                           70);
  EXPECT_FALSE(p.CKXbCorrectAbsorbanceTimeRes);
  EXPECT_FALSE(p.CKXbCorrectAbsorbanceRadialRes);
}

// Objects share nothing: runs on threads give the same bytes as the same runs in sequence.
TEST_F(KinetixRunTest, RunsOnThreadsEqualRunsInSequence) {
  ModelFlag m(&bHetABC);
  auto run = [](double koff, std::vector<float>* res) {
    SpeciesTable t;
    t.HetABC(1e-6, koff, 2e-6, 1e-6);
    KinetixRun k(50000, Times(3, 900, 2700), 61);
    k.ngrid = 200;
    k.Load(t);
    EXPECT_EQ(k.Run(), 0);
    for (int f = 1; f <= 3; f++) res->insert(res->end(), k.out[f] + 1, k.out[f] + 62);
  };
  const double koffs[] = {1e-3, 1.0, 1e-2, 0.5};
  std::vector<std::vector<float>> serial(4), par(4);
  for (int i = 0; i < 4; i++) run(koffs[i], &serial[i]);
  std::vector<std::thread> th;
  for (int i = 0; i < 4; i++) th.emplace_back(run, koffs[i], &par[i]);
  for (auto& x : th) x.join();
  for (int i = 0; i < 4; i++) EXPECT_EQ(par[i], serial[i]) << i;
}

// Long times at low speed in a short column: sedimentation equilibrium. Each species follows
// exp(s ω² (r² − r_ref²)/(2D)) (buoyant masses additive: s/D of AB = s/D of A + s/D of B),
// AB = K·A·B at every radius, and the amounts stay at the loadings.
TEST_F(KinetixRunTest, LongRunReachesSedimentationEquilibrium) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1, 2e-6, 1e-6, 6e-7, 8e-7, 6.0 / (4 / 6e-7 + 2 / 8e-7));
  std::vector<double> times;
  for (int i = 1; i <= 10; i++) times.push_back(2e4 * i);
  KinetixRun k(5000, times, 61, 6.9, 7.2);
  k.ngrid = 100, k.testing = true, k.equilcond = 1e-9;
  k.Load(t);
  ASSERT_EQ(k.Run(), 0);
  CSedKinetix& p = *k.p;
  const int n = p.CKXnGridSize, ref = n / 2;
  const double s = p.CKXSedReactConcScale, w2 = std::pow(2 * M_PI * 5000 / 60, 2);
  const double rr = p.CKXGrid[ref];
  for (int sp = 1; sp <= 3; sp++) {
    double sigma = t.s[sp] * 1e-13 * w2 / (2 * t.D[sp]);
    for (int i = 1; i <= n; i++) {
      double r = p.CKXGrid[i];
      double want = p.CKXFreeReactMolar[sp][ref] * std::exp(sigma * (r * r - rr * rr));
      ASSERT_NEAR(p.CKXFreeReactMolar[sp][i], want, 1e-4 * want) << "species " << sp << " r " << r;
    }
  }
  for (int i = 1; i <= n; i++)
    EXPECT_NEAR(p.CKXFreeReactMolar[3][i],
                p.CKXFreeReactMolar[1][i] * p.CKXFreeReactMolar[2][i] * s / 1e-6,
                1e-12 * p.CKXFreeReactMolar[3][i]);
  EXPECT_NEAR(p.CKXTotalMassComponents[1], 2e-6, 2e-12);
  EXPECT_NEAR(p.CKXTotalMassComponents[2], 1e-6, 1e-12);
  // The last scan shows that profile.
  EXPECT_NEAR(k.At(10, 7.2), p.CKXFree[n], 1e-5 * p.CKXFree[n]);
}
