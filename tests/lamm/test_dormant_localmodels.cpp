// Concentration-dependent s and D: the rules at their limits, the look-up table, the Cardano
// root, the transport matrix against the ideal assembly, runs that must reduce to the ideal
// solver, conservation of the amount, and the range and load errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lammfixture.h"
#include "lamm/hinderedsed.h"

namespace {

const std::vector<double> kTimes = {500, 1200, 2000};

// The fixture's fixed equidistant static grid, as the concentration-dependent models force.
LammSetup& Fixed(LammSetup& S, int n = 300) {
  S.autosim = S.autosize = S.optimize = S.mayshutoff = false;
  S.defngrid = n;
  return S;
}

// A single species whose s and D depend on the concentration (linear by default).
void SingleSpecies(CLammIdeal& p, double s, double D, double c0, float logks, float logkd,
                   bool repulsive, bool hindered = false) {
  p.CLSetNonidParams(false, true, true, false, false, 0, nullptr, nullptr, nullptr, nullptr, logks,
                     logkd, repulsive, repulsive, 3.3, hindered, false, s, D, c0);
}

// Monomer-dimer with monomer (s1, D1) and dimer (s2, D2), log K.
void MonoDimer(CLammIdeal& p, double c0, float logK, float s1 = 4, float D1 = 6e-7f,
               float s2 = 6.3f, float D2 = 4.8e-7f) {
  p.CLSetInstantSelfassModel(true, false, true, false, false, false, s1, s2, D1, D2, logK,
                             (float)c0, false, 0, 0, false, false, 3.3, false, false, 0, 0, 0, 0,
                             0, 0, 0, 0);
}

double MaxDiff(const LammSetup& a, const LammSetup& b) {
  double m = 0;
  for (int f = 1; f <= a.nfiles(); f++)
    for (int i = 1; i <= a.nout; i++) m = std::max(m, (double)std::fabs(a.out[f][i] - b.out[f][i]));
  return m;
}

// Amount in the cell of the solver's current profile, from its own lumped masses.
double AmountStart(const CLammIdeal& p, double c0) {
  return c0 * 0.5 * (p.CLBottom * p.CLBottom - p.CLMeniscus * p.CLMeniscus) * 1.2 *
         0.03490658503988659;
}

}  // namespace

TEST(LammDormantLocalModels, RulesAtTheirLimitsAndTheCardanoRoot) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammIdeal& p = Fixed(S, 50).Load(1.0);
  MonoDimer(p, 1.0, 0);
  p.CLnGridSize = 50;
  ASSERT_EQ(p.CLInitializeIterationVectors(), 1);
  for (int i = 1; i <= 50; i++) p.CLOldFree[i] = p.CLTestFree[i] = 0.1 * i;
  // K = 0: monomer everywhere, at every concentration.
  p.CLKaMoDi = 0;
  p.CLMDMakeTestSMoSandDRad();
  for (int i = 1; i <= 50; i++) {
    EXPECT_DOUBLE_EQ(p.CLsrad[i], 4);
    EXPECT_FLOAT_EQ(p.CLdrad[i], 6e-7f);
  }
  // Weight-average s of the dimerising system: c = 2, K = 1 → monomer 1, dimer 1.
  p.CLKaMoDi = 1;
  p.CLOldFree[7] = 2;
  p.CLMDMakeTestSMoSandDRad();
  EXPECT_NEAR(p.CLsrad[7], (4 + 6.3) / 2, 1e-6);

  // The monomer of the monomer-trimer model solves K x³ + x = c.
  struct Row {
    double K, c;
  } rows[] = {{1, 1}, {1e-3, 5}, {1e3, 0.2}, {0.5, 1e-6}, {20, 30}};
  for (const Row& r : rows) {
    p.CLKaMoDi = (float)r.K;
    p.CLK2tmp = (double)p.CLKaMoDi * p.CLKaMoDi;
    p.CLK3tmp = p.CLK2tmp * p.CLKaMoDi;
    double x = p.CLCMONOMOTRI(r.c);
    EXPECT_NEAR(p.CLKaMoDi * x * x * x + x, r.c, 1e-12 * (1 + r.c)) << r.K << " " << r.c;
    EXPECT_GT(x, 0);
  }
  p.CLKaMoDi = 0;
  EXPECT_EQ(p.CLCMONOMOTRI(0.7), 0.7);  // no association: all monomer

  // Several species with 1 − kcs·e < 0: s is 0, not negative.
  double conc[] = {0, 1, 2}, sl[] = {0, 3, 9}, Dl[] = {0, 6e-7, 3e-7};
  p.CLSetNonidParams(false, false, true, false, true, 2, conc, sl, Dl, nullptr, 0, -8, true,
                     true, 3.3, false, false, 3, 6e-7, 3);
  ASSERT_TRUE(p.bCLNonidLoadOK);
  p.CLRemoveIterationVectors();
  p.CLnGridSize = 50;
  ASSERT_EQ(p.CLInitializeIterationVectors(), 1);
  p.CLkcs = 0.5f;  // prepared coefficient: 1 − 0.5·e
  p.CLkcd = 0;
  for (int i = 1; i <= 50; i++) {
    p.CLOldFreeMassSigNonidSpecArray[1][i] = i <= 25 ? 0.5 : 2;
    p.CLOldFreeMassSigNonidSpecArray[2][i] = i <= 25 ? 0.5 : 1;
  }
  p.CLPolyCDEPMakeTestSandDRad();
  EXPECT_DOUBLE_EQ(p.CLsradArray[1][10], 0.5 * 3);
  EXPECT_DOUBLE_EQ(p.CLsradArray[2][10], 0.5 * 9);
  EXPECT_EQ(p.CLsradArray[1][40], 0);
  EXPECT_EQ(p.CLsradArray[2][40], 0);
  EXPECT_DOUBLE_EQ(p.CLDradArray[2][40], 3e-7);
}

TEST(LammDormantLocalModels, LookUpTableRowsInterpolationAndEnds) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammIdeal& p = Fixed(S, 50).Load(1.0);
  p.CLSetInstantSelfassModel(true, false, false, true, false, false, 0, 0, 0, 0, 0, 1.0f, false,
                             0, 0, false, false, 3.3, false, false, 4, 10, 15, 6e-7f, 4e-7f,
                             3e-7f, 6, 12);
  ASSERT_TRUE(p.bCLSelfAssocLoadOK);
  p.CLbLookUpTable = true;
  p.CLKaMoTe148 = 1e-2;
  p.CLKaMoOct148 = 1e-4;
  p.CLmodinprecision = 200;
  p.CLSetupLookUpTable();
  double** M = p.CLpsdofctotmatrix;
  ASSERT_NE(M, nullptr);
  // Rows hold their totals: x + K4 x⁴ + K8 x⁸, and span cmin … cmax in monomer.
  for (int i : {1, 57, 200}) {
    double x = M[i][1];
    EXPECT_NEAR(M[i][2], x + 1e-2 * std::pow(x, 4) + 1e-4 * std::pow(x, 8), 1e-12 * M[i][2]);
  }
  EXPECT_DOUBLE_EQ(M[1][1], 1e-5);
  EXPECT_NEAR(M[200][1], 100, 1e-9);
  // A tabulated total returns its row; between rows: linear in the total; below row 1: row 1.
  p.CLGetTablesandD(M[120][2]);
  EXPECT_EQ(p.CLslookup, M[120][3]);
  EXPECT_EQ(p.CLdlookup, M[120][4]);
  double c = 0.25 * M[130][2] + 0.75 * M[131][2];
  p.CLGetTablesandD(c);
  EXPECT_NEAR(p.CLslookup, 0.25 * M[130][3] + 0.75 * M[131][3], 1e-12);
  // the walk resumes below the row found last and still finds lower rows
  p.CLGetTablesandD(0.5 * (M[125][2] + M[126][2]));
  EXPECT_NEAR(p.CLslookup, 0.5 * (M[125][3] + M[126][3]), 1e-12);
  p.CLGetTablesandD(1e-9);
  EXPECT_EQ(p.CLslookup, M[1][3]);
  p.CLGetTablesandD(1e30);
  EXPECT_EQ(p.CLslookup, M[200][3]);
  p.CLFreeLookUpTable();
  EXPECT_EQ(p.CLpsdofctotmatrix, nullptr);
  EXPECT_FALSE(p.CLbLookUpTable);
}

TEST(LammDormantLocalModels, TransportMatrixFromConstantLocalValuesIsTheIdealOne) {
  for (bool shutoff : {false, true}) {
    LammSetup S(4, 6e-7, 50000, kTimes);
    CLammIdeal& p = Fixed(S, 120).Load(1.0);
    p.CLbLocalSandD = p.CLbSingleNonidealSpec = true;
    p.CLnGridSize = 120;
    ASSERT_EQ(p.CLInitializeIterationVectors(), 1);
    p.CLCalculateRotorSpeedProfile();
    p.CLbShutOffBackDiffusion = shutoff;
    for (int i = 1; i <= 120; i++) {
      p.CLsrad[i] = 4;
      p.CLdrad[i] = 6e-7;
    }
    p.CalculateBandOmega = -1;
    p.CLMDCalculateBandA1A2();
    p.CLMDCalculatePhi();
    std::vector<double> ms(p.CLphisub, p.CLphisub + 121), md(p.CLphidiag, p.CLphidiag + 121),
        mu(p.CLphiup, p.CLphiup + 121), bd(p.CLbdiag, p.CLbdiag + 121);
    p.CLCCNCalculatePhi(120);
    double scale = std::fabs(p.CLphidiag[60]);
    for (int k = 1; k <= 120; k++) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(ms[k], p.CLphisub[k], 1e-11 * scale);
      EXPECT_NEAR(md[k], p.CLphidiag[k], 1e-11 * scale);
      EXPECT_NEAR(mu[k], p.CLphiup[k], 1e-11 * scale);
      EXPECT_NEAR(bd[k], p.CLbdiag[k], 1e-14);
    }
  }
}

TEST(LammDormantLocalModels, ModelsWithoutDependenceSolveLikeTheIdealSpecies) {
  LammSetup ideal(4, 6e-7, 50000, kTimes), dimer(6.3, 4.8e-7, 50000, kTimes);
  ASSERT_EQ(Fixed(ideal).Load(1.0).CLRunSedimentation(), 0);
  ASSERT_EQ(Fixed(dimer).Load(1.0).CLRunSedimentation(), 0);
  double plateau = 1.0;
  struct Case {
    const char* name;
    void (*set)(CLammIdeal&);
    bool dimerlike;
  } cases[] = {
      {"linear coefficients 1e-30", [](CLammIdeal& p) { SingleSpecies(p, 4, 6e-7, 1, -30, -30, true); }, false},
      {"hindered with volume factor 0",
       [](CLammIdeal& p) { SingleSpecies(p, 4, 6e-7, 1, 0, 0, true, true); }, false},
      {"monomer-dimer K → 0", [](CLammIdeal& p) { MonoDimer(p, 1, -20); }, false},
      {"monomer-dimer K → ∞", [](CLammIdeal& p) { MonoDimer(p, 1, 20); }, true},
      {"monomer-trimer K → 0",
       [](CLammIdeal& p) {
         p.CLSetInstantSelfassModel(true, false, false, false, false, true, 4, 8, 6e-7f, 4e-7f,
                                    -20, 1, false, 0, 0, false, false, 3.3, false, false, 0, 0,
                                    0, 0, 0, 0, 0, 0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LammSetup S(4, 6e-7, 50000, kTimes);
    CLammIdeal& p = Fixed(S).Load(1.0);
    c.set(p);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    // both plan their steps from the boundary's motion (the oligomer models from their
    // fastest species): the time errors agree to 1e-4, a model with s 1 % off differs by 7e-3
    EXPECT_LT(MaxDiff(S, c.dimerlike ? dimer : ideal), 1e-4 * plateau);
    // something moved: the meniscus is cleared by the last scan
    EXPECT_LT(S.At(3, 6.02), 0.05);
  }
}

TEST(LammDormantLocalModels, AmountInTheCellIsKeptByEveryRuleFamily) {
  struct Case {
    const char* name;
    void (*set)(CLammIdeal&);
  } cases[] = {
      {"monomer-dimer", [](CLammIdeal& p) { MonoDimer(p, 1, 0.5f); }},
      {"monomer-trimer",
       [](CLammIdeal& p) {
         p.CLSetInstantSelfassModel(true, false, false, false, false, true, 4, 8, 6e-7f, 4e-7f,
                                    0.3f, 1, false, 0, 0, false, false, 3.3, false, false, 0, 0,
                                    0, 0, 0, 0, 0, 0);
       }},
      {"single species, linear", [](CLammIdeal& p) { SingleSpecies(p, 4, 6e-7, 1, -1, -1.3f, true); }},
      {"single species, hindered",
       [](CLammIdeal& p) { SingleSpecies(p, 4, 6e-7, 1, 30, 1, true, true); }},
      {"1-4-8 table",
       [](CLammIdeal& p) {
         // (oligomers slow enough for the grid: no oscillation behind the boundary)
         p.CLSetInstantSelfassModel(true, false, false, true, false, false, 0, 0, 0, 0, 0, 1,
                                    false, 0, 0, false, false, 3.3, false, false, 4, 6, 8,
                                    6e-7f, 5e-7f, 4e-7f, -1, -2);
       }},
      {"several species",
       [](CLammIdeal& p) {
         static double conc[] = {0, 0.6, 0.4}, sl[] = {0, 3, 7}, Dl[] = {0, 6e-7, 4e-7};
         p.CLSetNonidParams(false, false, true, false, true, 2, conc, sl, Dl, nullptr, -1, -1,
                            true, true, 3.3, false, false, 3, 6e-7, 1);
         p.CLbForceShutOffBackDiffusion = false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LammSetup S(4, 6e-7, 50000, kTimes);
    CLammIdeal& p = Fixed(S).Load(1.0);
    c.set(p);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    double start = AmountStart(p, 1.0);
    EXPECT_NEAR(p.CLMDCalculateMass(), start, 1e-10 * start);
    EXPECT_LT(S.At(3, 6.05), 0.3);  // it sedimented
  }
}

TEST(LammDormantLocalModels, CoefficientsBeyondTheModelsRangeStopTheRun) {
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  // kcs·c(meniscus) = 1.2 at the start: code 7, the scans untouched.
  {
    LammSetup S(4, 6e-7, 50000, kTimes);
    CLammIdeal& p = Fixed(S).Load(1.0);
    SingleSpecies(p, 4, 6e-7, 1.0, (float)std::log10(1.2 * 3.3), -8, true);
    for (int f = 1; f <= 3; f++)
      for (int i = 1; i <= S.nout; i++) S.out[f][i] = -5;
    EXPECT_EQ(p.CLRunSedimentation(), 7);
    EXPECT_EQ(S.out[2][100], -5);
    EXPECT_DOUBLE_EQ(p.CLFree[1], 1.0);
  }
  // Hindered settling beyond φ = 1: the diffusion factor is −1, never a negative D.
  {
    LammSetup S(4, 6e-7, 50000, kTimes);
    CLammIdeal& p = Fixed(S).Load(1.0);
    SingleSpecies(p, 4, 6e-7, 50, 2000, 1, true, true);
    EXPECT_EQ(p.CLRunSedimentation(), 7);
    EXPECT_EQ(p.CLNonidealRangeError, 1);
  }
  // A species list with D = 0: the load is invalid, code 6.
  {
    LammSetup S(4, 6e-7, 50000, kTimes);
    CLammIdeal& p = Fixed(S).Load(1.0);
    double conc[] = {0, 1, 1}, sl[] = {0, 3, 7}, Dl[] = {0, 6e-7, 0};
    p.CLSetNonidParams(false, false, true, false, true, 2, conc, sl, Dl, nullptr, -1, -1, true,
                       true, 3.3, false, false, 3, 6e-7, 1);
    EXPECT_EQ(p.CLRunSedimentation(), 6);
    EXPECT_EQ(LammMessages().back(), "the Lamm equation cannot be solved: the non-ideality parameters were not loaded (a fault "
              "of the program)");
  }
  // Each self-association model checks its own parameters: the dimer model without the
  // 1-4-8 values is fine, without a dimer D it is not.
  {
    LammSetup S(4, 6e-7, 50000, kTimes);
    CLammIdeal& p = Fixed(S).Load(1.0);
    MonoDimer(p, 1, 0);
    EXPECT_TRUE(p.bCLSelfAssocLoadOK);
    EXPECT_FLOAT_EQ((float)p.CLSedCoeffMo, 4);  // its own monomer, not the 1-4-8 one
    MonoDimer(p, 1, 0, 4, 6e-7f, 6.3f, 0);
    EXPECT_FALSE(p.bCLSelfAssocLoadOK);
    EXPECT_EQ(p.CLRunSedimentation(), 4);
  }
  plat::headless::defaultBackend().setAutoAcknowledge(false);
}

TEST(LammDormantLocalModels, NegativePredictionsHalveTheStepLimitsUntilTheRunGivesUp) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammIdeal& p = Fixed(S, 50).Load(1.0);
  MonoDimer(p, 1, 0);
  p.CLnGridSize = 50;
  ASSERT_EQ(p.CLInitializeIterationVectors(), 1);
  for (int i = 1; i <= 50; i++) p.CLOldFree[i] = p.CLTestFree[i] = 1;
  p.CLTestFree[20] = -1;
  p.CLclowlimcutoff = 1e-6;
  p.CLMaxRelativeIncrease = 0.8;
  p.CLMinRelativeIncrease = 0.04;
  p.CLDesiredRelativeIncrease = 0.16;
  p.CLiCountDecreaseStepSize = 0;
  EXPECT_DOUBLE_EQ(p.MDTestMaxRelativeDifference(), 0.8);  // twice the halved limit
  EXPECT_DOUBLE_EQ(p.CLMaxRelativeIncrease, 0.4);
  EXPECT_DOUBLE_EQ(p.CLMinRelativeIncrease, 0.02);
  EXPECT_DOUBLE_EQ(p.CLDesiredRelativeIncrease, 0.08);
  EXPECT_EQ(p.CLiCountDecreaseStepSize, 1);
  // Without negatives: the largest relative change, including the bottom node.
  p.CLTestFree[20] = 1.25;
  p.CLTestFree[50] = 1.5;
  EXPECT_DOUBLE_EQ(p.MDTestMaxRelativeDifference(), 0.5);
}

