// Model constants, the look-up table, the step control of the static grid, the moving hat's
// grid motion, and the run support the solvers call back (scheme choice, rotor ramp,
// back-diffusion test, scan output).
#include <cmath>
#include <vector>

#include "evaluation/simsupport.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/solverfixture.h"

using GlobalArrayStepControl = GlobalArrayRunTest;
using GlobalArrayRunSupport = GlobalArrayState;

TEST_F(GlobalArrayStepControl, ConstantsAndLookUpTable) {
  bMonoDimerTetramer = true;
  logKaMoTe148 = 4, logKaMoOct148 = 3;
  SimExtinctionCoeffMono = 10;
  Vary148SecondStepDiff = true;  // the second constant given relative to the first
  nGridSize = 20;
  bClaverieCN = true;
  ASSERT_TRUE(InitializeIterationVectors());
  for (int k = 1; k <= 20; ++k) Free[k] = 1;
  ASSERT_TRUE(MDSetModelConstants());
  EXPECT_NEAR(KaMoOct148, std::pow(10.0, 3 + 2 * 4) * 4 / 1000, 1e-6 * KaMoOct148);
  EXPECT_NEAR(KaMoTe148, 1e4 * 2 / 10, 1e-3);
  ASSERT_TRUE(bLookUpTable);
  double** t = psdofctotmatrix;
  EXPECT_NEAR(t[1][1], 1e-5, 1e-18);
  EXPECT_NEAR(t[nprecision][1], 100, 1e-9);
  // Below the first row and above the last: the end rows.
  GetTablesandD(0.5 * t[1][2]);
  EXPECT_EQ(slookup, t[1][3]);
  GetTablesandD(2 * t[nprecision][2]);
  EXPECT_EQ(slookup, t[nprecision][3]);
  EXPECT_EQ(dlookup, t[nprecision][4]);
  // Between rows: linear in the total concentration; a row hit exactly gives that row.
  GetTablesandD(t[500][2]);
  EXPECT_EQ(slookup, t[500][3]);
  double c = 0.25 * t[600][2] + 0.75 * t[601][2];
  GetTablesandD(c);
  EXPECT_NEAR(slookup, 0.25 * t[600][3] + 0.75 * t[601][3], 1e-12);
  EXPECT_EQ(previousuplimind, 601);
  // The search walks from the last row found, in either direction.
  long rows = nLookUpRowsScanned;
  GetTablesandD(t[605][2] * 0.999);
  EXPECT_EQ(previousuplimind, 605);
  EXPECT_LE(nLookUpRowsScanned - rows, 14);  // a few steps, then bisection
  rows = nLookUpRowsScanned;
  GetTablesandD(t[20][2] * 0.999);
  EXPECT_EQ(previousuplimind, 20);
  EXPECT_NEAR(slookup, t[19][3] + (t[20][2] * 0.999 - t[19][2]) / (t[20][2] - t[19][2]) * (t[20][3] - t[19][3]), 1e-12);
  // The table's own rows are the mass-action law of the model.
  const double c1 = t[700][1];
  EXPECT_NEAR(t[700][2], c1 + KaMoTe148 * c1 * c1 + KaMoOct148 * std::pow(c1, 4), 1e-9 * t[700][2]);
  FreeLookUpTable();
  EXPECT_FALSE(bLookUpTable);
  EXPECT_EQ(psdofctotmatrix, nullptr);
  bMonoDimerTetramer = false;
  // The monomer-trimer root, weak and strong association.
  bMonoTrimer = true;
  for (float logK : {-4.0f, 1.0f, 8.0f}) {
    logKaMoDi = logK;
    ASSERT_TRUE(MDSetModelConstants());
    for (double ctot : {1e-3, 0.7, 30.0}) {
      double c1 = CMONOMOTRI(ctot);
      EXPECT_NEAR(KaMoDi * c1 * c1 * c1 + c1, ctot, 1e-12 * ctot) << logK << " " << ctot;
    }
  }
}

TEST_F(GlobalArrayStepControl, StepsEndOnScansAndTheRunStopsAtTheLast) {
  Experiment({700, 1300, 1900});
  bMonoDimer = true;
  logKaMoDi = 5;
  SimSedCoeffMo = 4, SimSedCoeffDi = 7;
  SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 5e-7;
  Run(false, 300, 0.5);
  EXPECT_DOUBLE_EQ(ElapsedTime, 1900);  // the last step ends on the last scan
  EXPECT_EQ(nextcurve, 4);
  EXPECT_EQ(running, 0);
  for (int k = 1; k <= 3; ++k) EXPECT_GT(FitAt(k, 6.9), 0.4);
  // The user's relative-change settings are not touched by the run.
  EXPECT_EQ(MaxRelativeIncrease, 1);
  // With the loading concentrations solved algebraically the same profiles go onto the common
  // grid of the component, replacing what was there.
  std::vector<double> scanmode;
  for (int k = 1; k <= 3; ++k) scanmode.push_back(FitAt(k, 6.5));
  ASSERT_NE(xp_->pCommonDataGrid, nullptr);
  ASSERT_NE(xp_->pppACommonLammFitData[1], nullptr);
  bAutoVaryConc = true;
  xp_->XPCurrentComponent = 1;
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= xp_->nCommonGrid; ++i) xp_->pppACommonLammFitData[1][k][i] = 7;
  Run(false, 300, 0.5);
  bAutoVaryConc = false;
  const int j = 101;  // the common grid is the scans' radii here
  ASSERT_NEAR(xp_->pCommonDataGrid[j], 6.5, 1e-5);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(xp_->pppACommonLammFitData[1][xp_->CTIMEORDER[k]][j], scanmode[k - 1], 1e-5);
    EXPECT_EQ(FitAt(k, 6.5), 0.0);  // the scans' fits stay as the run found them
  }
  // Moving hat: one step per swap interval by default, the first step 1 s.
  Run(true, 300, 0.5);
  EXPECT_DOUBLE_EQ(ElapsedTime, 1900);
  EXPECT_TRUE(bFixedDt);
  // The grid moves at the rung of the ladder 2^(k/8) S nearest the mean s of 5.5 S.
  EXPECT_DOUBLE_EQ(GridSedCoeff, std::exp2(2.5));
  EXPECT_NEAR(Swapdt, std::log(7.2f / 6.0) / (299 * MoDiomom * std::exp2(2.5)), 1e-9);
  EXPECT_LE(NumberOfIterations, static_cast<long>(1900 / Swapdt) + 6);
  EXPECT_EQ(MaxRelativeIncrease, 1);
}

TEST_F(GlobalArrayStepControl, SlowGridAndFloatingSpecies) {
  Experiment({30, 60});
  bMonoDimer = true;
  logKaMoDi = 5;
  SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 5e-7;
  // A grid coefficient of 0: the grid stands still and the steps are 0.1 s.
  SimSedCoeffMo = 0, SimSedCoeffDi = 0;
  Run(true, 100, 0.5);
  EXPECT_EQ(Swapdt, 1e10);
  EXPECT_EQ(nswaps, 0);
  EXPECT_NEAR(optifixdt, 0.1, 1e-15);
  EXPECT_NEAR(NumberOfIterations, 1 + (60 - 1) / 0.1, 2);
  EXPECT_EQ(MaxRelativeIncrease, 1);  // the lowered limit was the run's own
  // Floating species on the moving grid: the static grid runs instead, forward in time.
  SimSedCoeffMo = -4, SimSedCoeffDi = -7;
  Run(true, 100, 0.5);
  EXPECT_DOUBLE_EQ(ElapsedTime, 60);
  EXPECT_FALSE(bMHGridInUse);
  EXPECT_NEAR(Grid[2] - Grid[1], (7.2f - 6.0) / 99, 1e-12);  // the equidistant grid, kept
  EXPECT_GT(FitAt(2, 6.0), 0.5);                   // material floats to the meniscus
}

TEST_F(GlobalArrayStepControl, EquilibriumStopWritesTheScansStillDue) {
  // A short column reaches sedimentation equilibrium long before the late scans.
  Experiment({2e4, 1.5e5, 3e5, 4.5e5}, 20000, 6.9f, 7.1f, 41);
  bMonoDimer = true;
  logKaMoDi = -8;
  SimSedCoeffMo = 2, SimSedCoeffDi = 3;
  SimDiffcoeffMo = 6e-7, SimDiffcoeffDi = 5e-7;
  Run(false, 100, 1.0);
  EXPECT_LT(ElapsedTime, 4.5e5);  // stopped by the equilibrium rule
  EXPECT_EQ(nextcurve, 5);       // every scan written
  EXPECT_GT(FitAt(4, 7.05), 1.0);
  EXPECT_NEAR(FitAt(4, 7.05), FitAt(3, 7.05), 1e-3);
}

TEST_F(GlobalArrayStepControl, MapCurrentGridFollowsTheFrame) {
  bMonoDimer = true;
  bMovingGrid = true;
  nGridSize = 12;
  SimMeniscus = 6.0f, SimBottom = 7.2f;
  SimOmega = 50000;
  GridSedCoeff = 5;
  ASSERT_TRUE(InitializeIterationVectors());
  ElapsedTime = 40;
  MHMoDiInitializeGridAndMatrices();
  Grid[1] = -1, Grid[12] = -2;
  MapCurrentGrid();
  for (int i = 2; i <= 11; ++i) EXPECT_EQ(Grid[i], mhr[i]);
  EXPECT_EQ(Grid[1], -1);
  EXPECT_EQ(Grid[12], -2);
  ElapsedTime = 40 + 0.5 * Swapdt;
  MapCurrentGrid();
  const double f = std::exp(omomSG * 0.5 * Swapdt);
  for (int i = 2; i <= 11; ++i) EXPECT_NEAR(Grid[i] / mhr[i], f, 1e-14);
}

TEST_F(GlobalArrayRunSupport, SchemeChoiceRampAndBackDiffusion) {
  const float keep = SCHANGEMETHOD;
  SCHANGEMETHOD = 5;
  bMonoDimer = true;
  nGridSize = 50;
  bClaverieCN = true, bMovingGrid = false;
  SimMeniscus = 6.0f, SimBottom = 7.2f;
  ASSERT_TRUE(InitializeIterationVectors());
  struct Case { float rpm; double s; bool moving; };
  for (const Case& c : {Case{30000, 4, false}, Case{30000, 6, true}, Case{30000, -6, true},
                        Case{60000, 1.2, false}, Case{60000, 1.3, true}}) {
    SimSedcoeff = c.s;
    AdjustSedMethod(c.rpm);
    EXPECT_EQ(bMovingGrid, c.moving) << c.rpm << " " << c.s;
    EXPECT_EQ(bClaverieCN, !c.moving);
    EXPECT_EQ(hmmats != nullptr, c.moving);  // arrays re-laid for the method
    if (c.moving) EXPECT_TRUE(bAutoGridSed);
  }
  SCHANGEMETHOD = keep;

  const double keepRamp = SimRampTime, keepAcc = SimRotorAcceleration, keepOm = SimConstOmega;
  SimConstOmega = 50000, SimRotorAcceleration = 200;
  SimRampTime = 5;  // too short a ramp to simulate
  bAccelerating = true;
  EXPECT_EQ(AvgAccelOmega(0, 1), 50000);
  EXPECT_FALSE(bAccelerating);
  SimRampTime = 250;
  bAccelerating = true;
  EXPECT_NEAR(AvgAccelOmega(0, 1), std::sqrt(0.5) * 200, 1e-9);
  EXPECT_NEAR(AvgAccelOmega(100, 10), std::sqrt(0.5 * (2e4 * 2e4 + 2.2e4 * 2.2e4)), 1e-6);
  EXPECT_EQ(AvgAccelOmega(249, 10), 50000);  // capped at the final speed
  EXPECT_TRUE(bAccelerating);
  EXPECT_EQ(AvgAccelOmega(250, 10), 50000);
  EXPECT_FALSE(bAccelerating);
  SimRampTime = keepRamp, SimRotorAcceleration = keepAcc, SimConstOmega = keepOm;

  // Back-diffusion: never for s ≤ 0; for a heavy species at high speed it can be neglected.
  CExperiment x;
  x.fAverageTemperature = 20;
  const bool keepShut = bShutOffBackDiffusion;
  bShutOffBackDiffusion = true;
  SimOmega = 50000, SimFitRightLim = 7.0f;
  EXPECT_FALSE(TestNoBackDiffusion(0, 6e-7, 0, &x));
  EXPECT_TRUE(TestNoBackDiffusion(50, 3e-7, 0, &x));
  EXPECT_FALSE(TestNoBackDiffusion(0.5, 6e-7, 0, &x));
  // The Svedberg mass: s RT/D.
  EXPECT_NEAR(buoyMBackDiffusion, 0.5e-13 * 293.15 * 8.31451e7 / 6e-7, 1e-6);
  bShutOffBackDiffusion = keepShut;
}

TEST(GlobalArrayNoDiffusion, SharpBoundaryWithRadialDilution) {
  const float keepM = SimMeniscus;
  SimMeniscus = 6.0f;
  omomContiSed = 2e-5;
  double r[] = {0, 6.0, 6.1, 6.2, 6.3}, c[5];
  LammNoDiffvec(2.0f, 1000, r, c, 4);
  const double boundary = 6.0 * std::exp(0.02);  // 6.121
  for (int i = 1; i <= 4; ++i)
    EXPECT_NEAR(c[i], r[i] >= boundary ? 2 * std::exp(-0.04) : 0, 1e-12);
  SimMeniscus = keepM;
}

// The one-pass Crank-Nicolson solve of the static grid gives, bit for bit, what assembling Φ,
// the two band matrices, the product and the elimination in turn gives; a zero pivot leaves
// the start profile and raises the tridiagonal error.
TEST_F(GlobalArrayRunSupport, OnePassSolveEqualsTheStepByStepSolve) {
  bMonoDimer = true;  // the one-component work arrays
  StaticGrid(40, 6.0f, 7.2f);
  SimOmega = 50000;
  for (int k = 1; k <= nGridSize; ++k) {
    OldFree[k] = 0.5 + 0.3 * std::sin(0.7 * k);
    srad[k] = 4 + 0.1 * std::cos(1.3 * k);
    drad[k] = 6e-7 * (1 + 0.2 * std::sin(0.4 * k));
  }
  MDCalculateBandA1A2();
  std::vector<double> stepwise(nGridSize + 1);
  TriDiagError = 0;
  MDCalculatePhi();
  MDCalculateE(7.5);
  MDCrankNicolsonSolve(stepwise.data());
  const std::vector<double> phi(phidiag, phidiag + nGridSize + 1);
  MDStaticCrankNicolson(7.5, TestFree);
  EXPECT_EQ(TriDiagError, 0);
  for (int k = 1; k <= nGridSize; ++k) {
    EXPECT_EQ(TestFree[k], stepwise[k]) << k;
    EXPECT_EQ(phidiag[k], phi[k]) << k;
  }
  for (int k = 1; k <= nGridSize; ++k) bdiag[k] = 0, bsub[k] = bup[k] = 0, srad[k] = drad[k] = 0;
  MDStaticCrankNicolson(7.5, TestFree);
  EXPECT_EQ(TriDiagError, 1);
  for (int k = 1; k <= nGridSize; ++k) EXPECT_EQ(TestFree[k], OldFree[k]);
  TriDiagError = 0;
}
