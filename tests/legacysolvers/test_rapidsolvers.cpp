// The static-grid and moving-hat solvers of rapidly self-associating systems, run from a
// loaded velocity experiment onto its scans, against numbers they share no code with: an
// independent Lamm solution of one species in the limits of weak and strong association, the
// plateau and second-moment boundary of mass action, and the conservation of mass.
#include <cmath>
#include <set>

#include "lamm/lammreference.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/solverfixture.h"

using GlobalArraySolvers = GlobalArrayRunTest;

namespace {

// Largest deviation of the scans' fits from an independent Lamm solution of one species, over
// the scan radii up to `right`.
double DeviationFromSingleSpecies(const CExperiment& x, const std::vector<double>& times,
                                  double s, double D, float rpm, double right) {
  std::vector<double> radii;
  const int f1 = x.CTIMEORDER[1];
  for (int i = 1; i <= x.NDAT[f1]; ++i) radii.push_back(x.ppRData[f1][i]);
  auto ref = LammReference{s, D, rpm, 6.0, 7.2, 1.0}.Solve(times, radii, 1200, 1.0);
  double dev = 0;
  for (int k = 1; k <= x.NFILES; ++k) {
    int f = x.CTIMEORDER[k];
    for (int i = 1; i <= x.NDAT[f]; ++i)
      if (x.ppRData[f][i] <= right)
        dev = std::fmax(dev, std::fabs(x.ppAFit[f][i] - ref[k - 1][i - 1]));
  }
  return dev;
}

double MonomerDimerS(double c, double K, double s1, double s2) {
  double x = 2 * K * c / (1 + std::sqrt(1 + 4 * K * c));  // c2/c1
  return (s1 + x * s2) / (1 + x);
}

}  // namespace

TEST_F(GlobalArraySolvers, AssociationLimitsAreTheSingleSpecies) {
  // logKaMoDi −8: no dimer at the loading; 12: all dimer. Either solver, to discretisation error.
  Experiment({900, 1800, 2700, 3600});
  bMonoDimer = true;
  SimSedCoeffMo = 4, SimSedCoeffDi = 7;
  SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 5e-7;
  struct Case { float logK; double s, D; };
  for (const Case& c : {Case{-8, 4, 7e-7}, Case{12, 7, 5e-7}}) {
    logKaMoDi = c.logK;
    for (bool moving : {false, true}) {
      Run(moving, 500, 1.0);
      EXPECT_EQ(TriDiagError + DiscretizationError, 0);
      EXPECT_LT(DeviationFromSingleSpecies(*xp_, times_, c.s, c.D, rpm_, 7.1), 4e-3)
          << "logK " << c.logK << (moving ? " moving hat" : " static grid");
    }
  }
}

TEST_F(GlobalArraySolvers, MonomerDimerFollowsMassActionTransport) {
  Experiment({1800, 2700, 3600, 4500});
  bMonoDimer = true;
  logKaMoDi = 5;  // K c ≈ 1 at the loading: half the signal in dimers
  SimSedCoeffMo = 4, SimSedCoeffDi = 7;
  SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 5e-7;
  const double c0 = 0.5, K = 1e5 * 2 / 1e5;
  auto id = TransportIdentity(c0, [&](double c) { return MonomerDimerS(c, K, 4, 7); });
  std::vector<double> plateauStatic;
  for (bool moving : {false, true}) {
    Run(moving, 500, c0);
    for (int k = 1; k <= 4; ++k) {
      EXPECT_NEAR(FitAt(k, 6.9) / id.plateau[k - 1], 1, 1e-3) << k << " moving " << moving;
      EXPECT_NEAR(SecondMoment(k, 6.9) / id.rw2[k - 1], 1, 2e-4) << k << " moving " << moving;
      if (!moving) plateauStatic.push_back(FitAt(k, 6.4));
      else EXPECT_NEAR(FitAt(k, 6.4), plateauStatic[k - 1], 5e-3);  // the two schemes agree
    }
  }
}

TEST_F(GlobalArraySolvers, RotorRampIsFollowed) {
  // 250 rpm/s from rest to 50000 rpm (200 s), steps ending at the end of the ramp.
  Experiment({600, 1200, 1800});
  accel_ = 250;
  bMonoDimer = true;
  logKaMoDi = 5;
  SimSedCoeffMo = 4, SimSedCoeffDi = 7;
  SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 5e-7;
  const double c0 = 0.5, K = 2;
  auto id = TransportIdentity(c0, [&](double c) { return MonomerDimerS(c, K, 4, 7); });
  for (bool moving : {false, true}) {
    Run(moving, 500, c0);
    EXPECT_FALSE(bAccelerating);
    EXPECT_EQ(SimOmega, 50000);
    for (int k = 1; k <= 3; ++k)
      EXPECT_NEAR(FitAt(k, 6.9) / id.plateau[k - 1], 1, 1e-3) << k << " moving " << moving;
  }
}

TEST_F(GlobalArraySolvers, TrimerTableAndNonidealModelsFollowTheirTransport) {
  Experiment({1800, 3600});
  SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 4e-7;
  const double c0 = 0.5;
  // Monomer-trimer: K c1³ + c1 = c.
  {
    bMonoTrimer = true;
    logKaMoDi = 10;
    SimSedCoeffMo = 4, SimSedCoeffDi = 9;
    const double K = 1e10 * 3 / 1e10;
    auto sbar = [&](double c) {
      double lo = 0, hi = c;
      for (int i = 0; i < 100; ++i) {
        double m = 0.5 * (lo + hi);
        (K * m * m * m + m < c ? lo : hi) = m;
      }
      double r = K * lo * lo;
      return (4 + r * 9) / (1 + r);
    };
    auto id = TransportIdentity(c0, sbar);
    for (bool moving : {false, true}) {
      Run(moving, 500, c0);
      for (int k = 1; k <= 2; ++k) {
        EXPECT_NEAR(FitAt(k, 6.9) / id.plateau[k - 1], 1, 1e-3) << "trimer " << moving;
        EXPECT_NEAR(SecondMoment(k, 6.9) / id.rw2[k - 1], 1, 2e-4) << "trimer " << moving;
      }
    }
    bMonoTrimer = false;
  }
  // The 1-2-4 table model: c = c1 + Ka c1² + Kb c1⁴, signal-weighted s.
  {
    bMonoDimerTetramer = true;
    logKaMoTe148 = 5, logKaMoOct148 = 15;
    Vary148SecondStepDiff = false;
    SimSedCoeffMo148 = 4, SimSedCoeffTe148 = 6, SimSedCoeffOct148 = 9;
    SimDiffcoeffMo148 = 7e-7, SimDiffcoeffTe148 = 5.5e-7, SimDiffcoeffOct148 = 4e-7;
    const double Ka = 1e5 * 2 / 1e5, Kb = 1e15 * 4 / 1e15;
    auto sbar = [&](double c) {
      double lo = 0, hi = c;
      for (int i = 0; i < 100; ++i) {
        double m = 0.5 * (lo + hi);
        (m + Ka * m * m + Kb * std::pow(m, 4) < c ? lo : hi) = m;
      }
      double c2 = Ka * lo * lo, c4 = Kb * std::pow(lo, 4);
      return (4 * lo + 6 * c2 + 9 * c4) / (lo + c2 + c4);
    };
    auto id = TransportIdentity(c0, sbar);
    nLookUps = nLookUpRowsScanned = 0;
    Run(false, 500, c0);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_NEAR(FitAt(k, 6.9) / id.plateau[k - 1], 1, 1e-3) << "1-2-4";
      EXPECT_NEAR(SecondMoment(k, 6.9) / id.rw2[k - 1], 1, 2e-4) << "1-2-4";
    }
    EXPECT_FALSE(bLookUpTable);  // freed at the end of the run
    EXPECT_LT(static_cast<double>(nLookUpRowsScanned) / nLookUps, 3);
    bMonoDimerTetramer = false;
  }
  // One species whose s falls with concentration: s̄ = s1/(1 + kcs c).
  {
    bNonIdealSedimentation = true;
    bRepulsiveCdep = true;
    kcdeps = -0.3f, kcdepd = -8;  // kcs ≈ 0.5 per signal unit
    SimSedCoeffMo = 6;
    const double kcs = std::pow(10.0, -0.3f);
    auto id = TransportIdentity(c0, [&](double c) { return 6 / (1 + kcs * c); });
    for (bool moving : {false, true}) {
      Run(moving, 500, c0);
      EXPECT_EQ(NonidealRangeError, 0);
      for (int k = 1; k <= 2; ++k) {
        EXPECT_NEAR(FitAt(k, 6.9) / id.plateau[k - 1], 1, 1e-3) << "nonideal " << moving;
        EXPECT_NEAR(SecondMoment(k, 6.9) / id.rw2[k - 1], 1, 2e-4) << "nonideal " << moving;
      }
    }
    // Beyond the range of the rule (kcs × loading > 1) nothing is simulated.
    Run(false, 200, 4.0);
    EXPECT_EQ(NonidealRangeError, 1);
    EXPECT_EQ(FitAt(1, 6.9), 0.0);
  }
}

TEST_F(GlobalArraySolvers, MassIsConservedWithTheBottomClosed) {
  Experiment({1200, 2400, 3600});
  bMonoDimer = true;
  logKaMoDi = 5;
  SimSedCoeffMo = 4, SimSedCoeffDi = 7;
  SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 5e-7;
  const double c0 = 0.5;
  // ∫ c0 r dr over the cell, 2° sector, 1.2 cm path.
  const double loaded = c0 * 0.5 * (7.2 * 7.2 - 36.0) * M_PI / 90 * 1.2;
  Run(false, 400, c0);
  EXPECT_NEAR(MDCalculateMass() / loaded, 1, 1e-6);
  // The moving hat keeps mass exactly in its swaps; its steps, whose mass matrix changes along
  // the step at both ends, keep it to second order in the step: below 1e-3 at the default
  // one step per swap interval, a hundred times less at a tenth of it.
  double loss[2];
  for (int i = 0; i < 2; ++i) {
    maxrel_ = i == 0 ? 1.0 : 0.1;
    Run(true, 400, c0);
    EXPECT_GT(nswaps, 50);
    loss[i] = std::fabs(MHMoDiCalculateMass() / loaded - 1);
  }
  EXPECT_LT(loss[0], 1e-3);
  EXPECT_LT(loss[1], loss[0] / 50);
}

TEST_F(GlobalArraySolvers, EverySwapConservesMass) {
  bMonoDimer = true;
  nGridSize = 60;
  bMovingGrid = true;
  SimMeniscus = 6.0f, SimBottom = 7.2f;
  SimOmega = 50000;
  ASSERT_TRUE(InitializeIterationVectors());
  ElapsedTime = 100;
  for (double s : {5.0, 0.0}) {  // with diffusion, and pure sedimentation
    SimSedCoeffMo = 4, SimDiffcoeffMo = s > 0 ? 6e-7 : 0;
    GridSedCoeff = 4;
    MHMoDiInitializeGridAndMatrices();
    for (int k = 1; k <= nGridSize; ++k) Free[k] = 0.3 + 0.2 * std::sin(0.37 * k) + 0.01 * k;
    ElapsedTime = LastSwapTime + Swapdt;
    const double before = MHMoDiCalculateMass();
    MHMoDiSwapIndicees();
    EXPECT_EQ(LastSwapTime, ElapsedTime);
    EXPECT_EQ(mhr[1], 6.0);
    EXPECT_EQ(mhr[nGridSize], 7.2f);
    EXPECT_NEAR(MHMoDiCalculateMass() / before, 1, 1e-13);
    if (SimDiffcoeffMo == 0) EXPECT_EQ(Free[1], 0.0);
  }
  // A bottom value that would fall below its neighbour: both take one value, mass kept.
  ElapsedTime = LastSwapTime + Swapdt;
  const int n = nGridSize;
  for (int k = 1; k <= n; ++k) Free[k] = 1;
  Free[n] = 0.1, Free[n - 1] = 0.2;
  const double before = MHMoDiCalculateMass();
  MHMoDiSwapIndicees();
  EXPECT_EQ(Free[n], Free[n - 1]);
  EXPECT_GT(Free[n], 0.1);
  EXPECT_NEAR(MHMoDiCalculateMass() / before, 1, 1e-13);
}

// The moving hat's adaptive step control (the run itself always takes fixed steps): set up as
// the run sets it, with the fixed-step switch cleared. The steps adapt to the relative change,
// end on every swap time, and the solution follows mass-action transport as the fixed steps do.
TEST_F(GlobalArraySolvers, MovingHatAdaptiveStepsFollowMassActionTransport) {
  Experiment({1800, 2700, 3600});
  bMonoDimer = true;
  logKaMoDi = 5;
  SimSedCoeffMo = 4, SimSedCoeffDi = 7;
  SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 5e-7;
  const double c0 = 0.5, K = 1e5 * 2 / 1e5;
  auto id = TransportIdentity(c0, [&](double c) { return MonomerDimerS(c, K, 4, 7); });
  Run(true, 400, c0);  // arrays, grid and clock as the evaluation makes them
  const int n = nGridSize;
  for (int i = 1; i <= n; ++i) Free[i] = c0;
  StartClock(xp_->pAllParams[xp_->CTIMEORDER[1]].RealTime);
  MDMaxRelativeIncrease = MaxRelativeIncrease;
  MDMinRelativeIncrease = MinRelativeIncrease;
  MDDesiredRelativeIncrease = DesiredRelativeIncrease;
  GridSedCoeff = (SimSedCoeffMo + SimSedCoeffDi) / 2;
  ASSERT_TRUE(MDSetModelConstants());
  TriDiagError = DiscretizationError = 0;
  MHMoDiInitializeGridAndMatrices();
  const double loaded = MHMoDiCalculateMass();
  bFixedDt = false;
  for (int i = 1; i <= n; ++i) OldFree[i] = Free[i];
  upperlimitdt = 1000;
  pSimExperiment = xp_.get();
  int steps = 0, offswap = 0;
  std::set<long> lengths;
  while (running && !TriDiagError && !DiscretizationError) {
    double swaptime = LastSwapTime + Swapdt;  // the next swap, made first when it is due now
    if (std::fabs(ElapsedTime - swaptime) < 1e-10) swaptime += Swapdt;
    EquilibTest = static_cast<float>(MHMDPropagateInTime());
    EachIterationOutput(EquilibTest);
    if (ElapsedTime > swaptime + 1e-9) ++offswap;  // a step passed a swap time
    lengths.insert(std::lround(dt * 1000));
    ++steps;
  }
  pSimExperiment = nullptr;
  MapCurrentGrid();
  bFixedDt = true;
  ASSERT_EQ(TriDiagError + DiscretizationError, 0);
  EXPECT_EQ(offswap, 0);
  EXPECT_GT(nswaps, 50);
  EXPECT_GT(lengths.size(), 3u);  // the step length did adapt
  EXPECT_NEAR(MHMoDiCalculateMass() / loaded, 1, 1e-3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(FitAt(k, 6.9) / id.plateau[k - 1], 1, 1e-3) << k;
    EXPECT_NEAR(SecondMoment(k, 6.9) / id.rw2[k - 1], 1, 2e-4) << k;
  }
}
