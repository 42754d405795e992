// The fluorophore model: photophysics against its closed form, straightening of the recovery
// levels, the optimiser's lists, change tracking, the condition of the signal courses, and the
// flat list the parameter files keep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/nrutil.h"
#include "multisignal/fluorophore.h"
#include "platform/headless/headless.h"

namespace {

// The reference leads to one shared backend, so its transcript and its acknowledge setting outlive
// a single test; the fixture below therefore clears and restores them around each one.
plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }

class FluorophoreModel : public ::testing::Test {
 protected:
  // Clearing first drops boxes left by earlier tests, so Messages() holds only this test's.
  // Automatic acknowledgement lets the code under test raise a box without an answer scripted
  // beforehand.
  void SetUp() override {
    hb().clear();
    hb().setAutoAcknowledge(true);
  }
  void TearDown() override { hb().setAutoAcknowledge(false); }
  // Picks the message boxes out of the transcript in the order they appeared since SetUp. Tests
  // compare the whole list, so an extra or missing box fails them as surely as a wrong text.
  static std::vector<std::string> Messages() {
    std::vector<std::string> m;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") m.push_back(e.text);
    return m;
  }
};

// A switching fluorophore with resets at 1000 s and 2500 s.
void Switching(CFluorophore& F, float k, float ss) {
  const float t[] = {0, 1000, 2500};
  // The reset times go in first: a change of the reset count sets the levels back to 1 and their
  // fit flags off, so levels stored before this call would be lost. Element 0 of the array is a
  // filler, as indices start at 1.
  F.LoadResetTimes(2, t);
  F.pRateConstantsOn[1] = k;
  F.pInfTimeSteadyStateOn[1] = ss;
  F.bSwitching = true;
  F.ppRecoveryLevels[1][1] = 0.8f;
  F.ppRecoveryLevels[1][2] = 0.6f;
}

TEST_F(FluorophoreModel, ANewFluorophoreHasOneSignalAtLevelOneAndNothingToFloat) {
  CFluorophore F;
  EXPECT_EQ(F.nWavelengths, 1);
  EXPECT_EQ(F.pSpecificSignalCoeffs[1], 1.0f);
  EXPECT_EQ(F.pRateConstantsOn[1], 0.0f);
  EXPECT_EQ(F.pInfTimeSteadyStateOn[1], 1.0f);
  EXPECT_EQ(F.BurnResetTime, -1.0);
  EXPECT_EQ(F.BurnRate, 5.0);
  // With rate 0 the decay factor is exp(0) = 1, and the steady level is 1 as well, so the level is
  // exactly 1 at any time and can be compared without a tolerance.
  for (double t : {0.0, 10.0, 1e4, 1e6}) EXPECT_EQ(F.GetRelativeTemporalSignalLevel(1, t), 1.0);
  EXPECT_EQ(F.CountAdjustableParameters(), 0);
  EXPECT_EQ(F.CountPotentialVariables(), 9);
}

TEST_F(FluorophoreModel, SignalLevelFollowsTheClosedFormThroughResets) {
  CFluorophore F;
  Switching(F, -2.7f, 0.35f);  // the magnitude of the rate is used
  for (int i = 0; i < 200; ++i) {
    // The half second keeps the samples off the reset times: the nearest to the first reset are
    // 980.5 and 1000.5, so the test leaves open which side a time equal to a reset belongs to.
    const double t = i * 20.0 + 0.5;
    double start = 1, tau = t;
    if (t > 1000) start = F.ppRecoveryLevels[1][1], tau = t - 1000;
    // Past 2500 s both conditions hold and this one overwrites the first. At t = 2600.5 the course
    // starts from 0.6 with tau = 100.5; nothing decayed before the reset is carried over.
    if (t > 2500) start = F.ppRecoveryLevels[1][2], tau = t - 2500;
    const double I = F.pInfTimeSteadyStateOn[1];
    // The rate is per hour and the times are in seconds, hence the division by 3600. Only the
    // magnitude of the rate enters, so -2.7 still decays towards the steady fraction of the
    // starting level.
    const double want = start * (I + (1 - I) * std::exp(-std::fabs(F.pRateConstantsOn[1]) * tau / 3600));
    EXPECT_NEAR(F.GetRelativeTemporalSignalLevel(1, t), want, 1e-12 * want) << t;
  }
  // Without switching the resets are not used.
  F.bSwitching = false;
  // At 3600 s the exponent is just the rate, and both resets have been passed without effect. The
  // tolerance is absolute and wider because the model holds 0.35 and 2.7 as floats while the
  // expected value uses doubles.
  EXPECT_NEAR(F.GetRelativeTemporalSignalLevel(1, 3600),
              0.35 + 0.65 * std::exp(-2.7), 1e-7);
}

TEST_F(FluorophoreModel, StraighteningNormalisesTheTieRangeAndSetsTiedLevels) {
  struct Case {
    bool exponential;
    float level2;
  } cases[] = {{false, 0.8f}, {true, 0.8f * 0.8f}};
  // Both cases tie level 2 to level 1, which is 0.8. A plain tie copies it; the exponential tie
  // makes level 2 its square, 0.8 × 0.8 = 0.64. The 0.6 set by Switching is replaced either way.
  for (const Case& c : cases) {
    CFluorophore F;
    Switching(F, 1, 0.5f);
    F.bRecoveryAllSame = true;
    F.bRecoveryExponential = c.exponential;
    // The range is given backwards and ends past the two resets. Straightening must both swap the
    // ends and cut the upper one, turning 3..1 into 1..2.
    F.AllSameFrom = 3;
    F.AllSameTo = 1;
    F.pbFitRecoveryLevels[2] = true;
    F.StraightenOutRecoveryLevels();
    EXPECT_EQ(F.AllSameFrom, 1);
    EXPECT_EQ(F.AllSameTo, 2);
    EXPECT_FLOAT_EQ(F.ppRecoveryLevels[1][2], c.level2);
    EXPECT_FALSE(F.pbFitRecoveryLevels[2]) << "a tied level does not float";
  }
  // A fluorophore that does not switch loses its recovery flags and lists no levels.
  CFluorophore F;
  Switching(F, 1, 0.5f);
  F.pbFitRecoveryLevels[1] = F.pbFitRecoveryLevels[2] = true;
  EXPECT_EQ(F.CountAdjustableParameters(), 2);
  F.bSwitching = false;
  // Counting is not a pure query: this call also clears the recovery fit flags of a fluorophore
  // that does not switch, which the next check relies on. Setting bSwitching alone leaves them as
  // they were.
  EXPECT_EQ(F.CountAdjustableParameters(), 0);
  EXPECT_FALSE(F.pbFitRecoveryLevels[1]);
  EXPECT_EQ(F.CountPotentialVariables(), 9);
}

TEST_F(FluorophoreModel, ResetTimesSignalsAndLevelLoadingKeepOrReplaceAsTheCountSays) {
  CFluorophore F;
  Switching(F, 1, 0.5f);
  F.pbFitRecoveryLevels[1] = true;
  const float same[] = {0, 1200, 2400};
  F.LoadResetTimes(2, same);  // same count: times only
  EXPECT_EQ(F.pResetTimes[1], 1200.0f);
  EXPECT_EQ(F.ppRecoveryLevels[1][1], 0.8f);
  EXPECT_TRUE(F.pbFitRecoveryLevels[1]);
  const float three[] = {0, 100, 200, 300};
  F.LoadResetTimes(3, three);  // another count: levels 1, flags off
  EXPECT_EQ(F.nResetTimes, 3);
  EXPECT_EQ(F.ppRecoveryLevels[1][1], 1.0f);
  EXPECT_FALSE(F.pbFitRecoveryLevels[1]);
  // A count of 0 is ignored rather than taken as a request to remove the resets, so the three
  // loaded above remain.
  F.LoadResetTimes(0, three);
  EXPECT_EQ(F.nResetTimes, 3);

  F.ppRecoveryLevels[1][2] = 0.7f;
  // Growing the number of signals keeps what signal 1 had, including its 0.7 level, and starts
  // signal 2 with levels and coefficient of 1.
  F.ExpandWavelengths(2);
  EXPECT_EQ(F.nWavelengths, 2);
  EXPECT_EQ(F.ppRecoveryLevels[1][2], 0.7f);
  EXPECT_EQ(F.ppRecoveryLevels[2][2], 1.0f);
  EXPECT_EQ(F.pSpecificSignalCoeffs[2], 1.0f);
  EXPECT_EQ(F.pInfTimeSteadyStateOn[1], 0.5f);
  F.LoadRecoveryLevels(2, 3, 0.25f);
  EXPECT_EQ(F.ppRecoveryLevels[2][3], 0.25f);
  // Three calls are out of range but only two boxes follow: index 0 passes silently, signal 3
  // exceeds the two present, and reset 4 exceeds the three present.
  F.LoadRecoveryLevels(0, 1, 9);  // ignored
  F.LoadRecoveryLevels(3, 1, 9);
  F.LoadRecoveryLevels(1, 4, 9);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"LoadRecoveryLevels error: wl index exceeding nWavelengths",
                                                  "LoadRecoveryLevels error: n index exceeding nResetTimes"}));
}

TEST_F(FluorophoreModel, ACopyComparesEqualAndEverySolverValueBreaksTheEquality) {
  CFluorophore F, G;
  Switching(F, 2, 0.4f);
  F.bBurning = true;
  F.BurnRate = 7.5;
  // The size has to be set before the radii are written, since it makes room for the entries used
  // on the next line.
  F.SetInitialBurnSize(2);
  F.pInitialBurnRad[2] = 6.8;
  F.bWithInitialBurn = true;
  EXPECT_FALSE(F.AreLammSimParamsSameAs(nullptr));
  F.CopyFloTo(&G);
  EXPECT_TRUE(G.AreLammSimParamsSameAs(&F));
  EXPECT_EQ(G.BurnRate, 7.5);
  // The reset times and the beam width shape the solutions as well.
  G.pResetTimes[2] += 1;
  EXPECT_FALSE(G.AreLammSimParamsSameAs(&F));
  // F is copied over G again after each change, so every inequality that follows has a single
  // cause. The copy must also carry the initial burn entries, or changing G's second radius below
  // would have nothing to act on.
  F.CopyFloTo(&G);
  G.BurnBeamWidth = 0.02;
  EXPECT_FALSE(G.AreLammSimParamsSameAs(&F));
  F.CopyFloTo(&G);
  G.pInitialBurnRad[2] = 6.9;
  EXPECT_FALSE(G.AreLammSimParamsSameAs(&F));
  F.CopyFloTo(&G);
  G.bFitRateConstants = !F.bFitRateConstants;  // fit flags do not matter
  // The tie flag is not compared either; the comparison still succeeds because the levels
  // themselves are equal.
  G.bRecoveryAllSame = true;
  EXPECT_TRUE(G.AreLammSimParamsSameAs(&F));
}

class FluorophoreSet : public FluorophoreModel {
 protected:
  void SetUp() override {
    FluorophoreModel::SetUp();
    // Runs after the base SetUp and gives fluorophores 1 to 3 with their defaults, all inactive. A
    // test must switch on the ones it wants counted or listed.
    set_.Allocate(3);
  }
  CAllFluorophores set_;
};

TEST_F(FluorophoreSet, TheLaserValuesAloneListInTheirOrder) {
  set_.bFitLaserPowerTimeDrift = set_.bFitRadialSigMagDrift = set_.bFitLaserConeDiameter = true;
  set_.LaserPowerTimeDrift = 0.1f;
  set_.RadialSigMagDrift = 1.2f;
  set_.LaserConeDiameter = 0.3f;
  EXPECT_EQ(set_.CountAdjustableParameters(), 3);
  int n = 0;
  const float* v = set_.MakeListOfAdjustableParameters(&n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(v[1], 0.1f);
  EXPECT_EQ(v[2], 1.2f);
  EXPECT_EQ(v[3], 0.3f);
  EXPECT_EQ(set_.LaserConeDiameter, 0.3f);
}

// The fit keeps each floated value in its own quantity: a laser that loses power drifts below
// 0 (the drift is signed), while a rate constant, the radial gradient and the cone stay 0 or
// more; the drift's entry follows the fluorophores' own entries.
TEST_F(FluorophoreSet, TheLaserDriftAloneIsSigned) {
  set_.IsActive[1] = true;
  set_.pFLO[1].bFitRateConstants = true;
  set_.bFitLaserPowerTimeDrift = set_.bFitRadialSigMagDrift = set_.bFitLaserConeDiameter = true;
  // The four entries are the rate of fluorophore 1, then drift, radial gradient and cone. Domains
  // are looked up by position in this list, so they shift whenever a float flag before them
  // changes.
  ASSERT_EQ(set_.CountAdjustableParameters(), 4);
  EXPECT_EQ(set_.AdjustableParameterDomain(1), PhysDomain::NonNegative);
  EXPECT_EQ(set_.AdjustableParameterDomain(2), PhysDomain::LaserPowerDrift);
  EXPECT_EQ(set_.AdjustableParameterDomain(3), PhysDomain::NonNegative);
  EXPECT_EQ(set_.AdjustableParameterDomain(4), PhysDomain::NonNegative);
  EXPECT_TRUE(InPhysDomain(PhysDomain::LaserPowerDrift, -0.05));
  EXPECT_EQ(PhysDomainRange(PhysDomain::LaserPowerDrift).lo, -HUGE_VAL);
  set_.bFitLaserPowerTimeDrift = false;  // the gradient moves up into the drift's place
  EXPECT_EQ(set_.AdjustableParameterDomain(2), PhysDomain::NonNegative);
}

TEST_F(FluorophoreSet, AdjustableAndFlagListsRoundTripAndRefuseWrongLengths) {
  set_.IsActive[1] = set_.IsActive[3] = true;
  const float t[] = {0, 600, 1800};
  set_.SetResetTimes(2, t);
  CFluorophore& A = set_.pFLO[1];
  CFluorophore& C = set_.pFLO[3];
  A.bSwitching = true;
  A.bFitRateConstants = true;
  A.pRateConstantsOn[1] = 3.6f;
  A.pbFitRecoveryLevels[2] = true;
  A.ppRecoveryLevels[1][2] = 0.55f;
  C.bFitSteadyStateLevels = C.bFitBurnZone2 = true;
  C.pInfTimeSteadyStateOn[1] = 0.7f;
  C.BurnZone2 = 0.33;
  set_.pFLO[2].bFitRateConstants = true;  // inactive: not listed
  set_.bFitRadialSigMagDrift = true;
  int n = 0;
  const float* v = set_.MakeListOfAdjustableParameters(&n);
  ASSERT_EQ(n, 5);
  // Entries run by fluorophore and then the laser: rate and level 2 of fluorophore 1, steady level
  // and BurnZone2 of fluorophore 3, and the radial gradient at its default of 1. Fluorophore 2 is
  // floated but inactive and leaves no gap.
  const std::vector<float> want{3.6f, 0.55f, 0.7f, 0.33f, 1.0f};
  for (int k = 1; k <= n; ++k) EXPECT_EQ(v[k], want[k - 1]) << k;
  // Applying the list unchanged leaves every value as it was (bit for bit).
  std::vector<float> copy(v, v + n + 1);
  CFluorophore before;
  A.CopyFloTo(&before);
  ASSERT_TRUE(set_.ApplyListOfAdjustableParameters(copy.data(), n));
  EXPECT_TRUE(A.AreLammSimParamsSameAs(&before));
  // BurnZone2 is a double but travels through a float list, so it comes back as the float nearest
  // to 0.33 and not as the double 0.33 assigned above.
  EXPECT_EQ(C.BurnZone2, static_cast<double>(0.33f));
  copy[2] = 0.4f;
  copy[5] = 1.5f;
  ASSERT_TRUE(set_.ApplyListOfAdjustableParameters(copy.data(), n));
  EXPECT_EQ(A.ppRecoveryLevels[1][2], 0.4f);
  EXPECT_EQ(set_.RadialSigMagDrift, 1.5f);
  // One entry too few is refused with a box; the length must equal the number of floated values at
  // the time of the call.
  EXPECT_FALSE(set_.ApplyListOfAdjustableParameters(copy.data(), n - 1));

  // Flags: 9 + 2 resets for the switching one, 9 for the other, 3 for the laser.
  int m = 0;
  int* f = set_.CreateListOfPotentialVariables(&m);
  ASSERT_EQ(m, 11 + 9 + 3);
  // Fluorophore 1 takes entries 1 to 11: rate, steady level, two recovery levels, then seven burn
  // flags. Fluorophore 3 does not switch, so it has no level entries and takes 12 to 20; its
  // steady level is 12 + 1 = 13. The laser flags are 21 to 23.
  EXPECT_EQ(f[1], 1);   // rate of fluorophore 1
  EXPECT_EQ(f[4], 1);   // its recovery level 2
  EXPECT_EQ(f[13], 1);  // steady level of fluorophore 3
  EXPECT_EQ(f[19], 1);  // its BurnZone2
  EXPECT_EQ(f[22], 1);  // radial gradient
  std::vector<int> flags(f, f + m + 1);
  flags[1] = 0;
  flags[11] = 1;  // BurnRate2Fract of fluorophore 1
  ASSERT_TRUE(set_.ApplyListOfVariation(flags.data(), m));
  EXPECT_FALSE(A.bFitRateConstants);
  EXPECT_TRUE(A.bFitBurnRate2Fract);
  EXPECT_FALSE(set_.ApplyListOfVariation(flags.data(), m + 1));
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"the fluorophore parameters given do not match those floated (a fault of the program)",
                                      "the fluorophore float flags given do not match the fluorophores (a fault of the "
                                      "program)"}));
}

TEST_F(FluorophoreSet, ResizingKeepsTheFirstFluorophoresAndTheirActiveFlags) {
  set_.IsActive[2] = true;
  set_.pFLO[2].pRateConstantsOn[1] = 4.5f;
  set_.Allocate(2);
  ASSERT_EQ(set_.nFLO, 2);
  EXPECT_TRUE(set_.IsActive[2]);
  EXPECT_EQ(set_.pFLO[2].pRateConstantsOn[1], 4.5f);
  // A request for 0 does not empty the set: after the next call fluorophore 2 is still active, as
  // the count of 1 below shows.
  set_.Allocate(0);
  set_.Allocate(2);
  EXPECT_EQ(set_.nFLO, 2);
  // GetNFLOs has to run before the index tables are read. With only fluorophore 2 active, active
  // number 1 maps to absolute 2, and absolute 1 maps to 0, which stands for inactive.
  EXPECT_EQ(set_.GetNFLOs(), 1);
  EXPECT_EQ(set_.ActiveToAbsoluteIndex[1], 2);
  EXPECT_EQ(set_.AbsoluteToActiveIndex[1], 0);
  EXPECT_EQ(set_.AbsoluteToActiveIndex[2], 1);
}

TEST_F(FluorophoreSet, ChangeTrackingSeesFluorophoreAndOpticsValues) {
  set_.IsActive[1] = set_.IsActive[2] = true;
  // Before GetNFLOs has run, the query reports a change and raises a box, so a caller that skips
  // that step solves again instead of reusing old solutions.
  EXPECT_TRUE(set_.DidFluorophoreParameterChange(1));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"the active fluorophores are not set (a fault of the program)"}));
  set_.GetNFLOs();
  EXPECT_TRUE(set_.DidFluorophoreParameterChange(1)) << "never simulated";
  set_.RememberSimulatedFlurophoreParameters(1);
  set_.RememberSimulatedFlurophoreParameters(2);
  EXPECT_FALSE(set_.DidFluorophoreParameterChange(1));
  // References are kept per fluorophore, so a new rate in fluorophore 2 leaves the answer for
  // fluorophore 1 unchanged.
  set_.pFLO[2].pRateConstantsOn[1] = 1;
  EXPECT_FALSE(set_.DidFluorophoreParameterChange(1));
  EXPECT_TRUE(set_.DidFluorophoreParameterChange(2));
  set_.RememberSimulatedFlurophoreParameters(2);
  // The set's optics values are used by every fluorophore's solutions.
  float* optics[] = {&set_.LaserPowerTimeDrift, &set_.RadialSigMagDrift, &set_.LaserConeDiameter,
                     &set_.ConvolutionRadius};
  for (float* o : optics) {
    // The old value is saved and put back instead of subtracting 0.01 again, because float
    // rounding could leave a slightly different number that would still count as a change.
    const float keep = *o;
    *o += 0.01f;
    EXPECT_TRUE(set_.DidFluorophoreParameterChange(1));
    EXPECT_TRUE(set_.DidFluorophoreParameterChange(2));
    *o = keep;
    EXPECT_FALSE(set_.DidFluorophoreParameterChange(2));
  }
  set_.Allocate(4);  // fresh references: everything counts as changed
  // The active list is set again so that the result below comes from the fresh references and not
  // from an unset list, as in the first check of this test.
  set_.GetNFLOs();
  EXPECT_TRUE(set_.DidFluorophoreParameterChange(1));
}

TEST_F(FluorophoreSet, IndistinguishableFluorophoresAndTheConditionNumber) {
  // Thirty scans from 300 s to 9000 s with weights 1/i. The unequal weights make the Gram matrix
  // depend on the weighting, so leaving it out would show. Element 0 of both arrays is unused.
  const int nt = 30;
  std::vector<float> t(nt + 1), w(nt + 1);
  for (int i = 1; i <= nt; ++i) {
    t[i] = 300.0f * i;
    w[i] = 1.0f / i;
  }
  EXPECT_EQ(set_.CalculateConditionNumber(nt, t.data(), w.data(), nullptr, nullptr, nullptr), 0.0f);
  set_.IsActive[1] = true;
  // A single course gives a 1 × 1 Gram matrix whose only eigenvalue is both largest and smallest,
  // so the ratio is 1. With none active the result above is 0.
  EXPECT_EQ(set_.CalculateConditionNumber(nt, t.data(), w.data(), nullptr, nullptr, nullptr), 1.0f);
  set_.IsActive[2] = true;
  EXPECT_TRUE(set_.AreFluorophoresLinearDependent());
  // The box names the pair by the dialog's own labels.
  EXPECT_EQ(set_.DependentFluorophoresInWords().rfind("fluoro 1 and fluoro 2: same rate constant [1/hour] ", 0), 0u)
      << set_.DependentFluorophoresInWords();
  set_.pFLO[2].pRateConstantsOn[1] = 3.6f;
  set_.pFLO[2].pInfTimeSteadyStateOn[1] = 0.3f;
  EXPECT_FALSE(set_.AreFluorophoresLinearDependent());
  EXPECT_EQ(set_.DependentFluorophoresInWords(), "");

  // The test's own 2 × 2 Gram matrix and its eigenvalues.
  double G[3][3] = {};
  // The Gram matrix sums weighted products of the two courses. Fluorophore 1 has rate 0 and stays
  // at 1; fluorophore 2 falls as 0.3 + 0.7·exp(-t/1000), about 0.82 at 300 s. The matrix is
  // symmetric, so its lower half is not filled.
  for (int i = 1; i <= nt; ++i) {
    const double c1 = 1.0;
    const double c2 = 0.3 + 0.7 * std::exp(-3.6 * t[i] / 3600);
    G[1][1] += c1 * c1 * w[i];
    G[1][2] += c1 * c2 * w[i];
    G[2][2] += c2 * c2 * w[i];
  }
  const double tr = G[1][1] + G[2][2], det = G[1][1] * G[2][2] - G[1][2] * G[1][2];
  const double l1 = tr / 2 + std::sqrt(tr * tr / 4 - det), l2 = tr / 2 - std::sqrt(tr * tr / 4 - det);
  // eig has three places because its two values sit at 1 and 2. The matrices belong to the test
  // and must be freed with the same index bounds they were made with.
  float eig[3], **sig = matrix(1, 2, 1, nt), **gram = matrix(1, 2, 1, 2);
  const float kappa = set_.CalculateConditionNumber(nt, t.data(), w.data(), eig, sig, gram);
  EXPECT_NEAR(kappa, l1 / l2, 1e-4 * l1 / l2);
  EXPECT_NEAR(eig[1], l1, 1e-5 * l1);
  // The tolerance is scaled by the large eigenvalue: rounding in float arithmetic is relative to
  // the size of the matrix, so the small eigenvalue cannot be held to its own relative error.
  EXPECT_NEAR(eig[2], l2, 1e-4 * l1);
  EXPECT_NEAR(gram[1][2], G[1][2], 1e-5 * G[1][2]);
  EXPECT_NEAR(sig[2][nt], 0.3 + 0.7 * std::exp(-3.6 * t[nt] / 3600), 1e-6);
  // Identical courses: no positive smallest eigenvalue.
  set_.pFLO[2].pRateConstantsOn[1] = 0;
  set_.pFLO[2].pInfTimeSteadyStateOn[1] = 1;
  // Two equal courses make all four Gram entries the same value a, with eigenvalues 2a and 0. The
  // ratio would divide by zero, so 0 is returned, the same value as for an empty set.
  EXPECT_EQ(set_.CalculateConditionNumber(nt, t.data(), w.data(), eig, nullptr, nullptr), 0.0f);
  free_matrix(sig, 1, 2, 1, nt);
  free_matrix(gram, 1, 2, 1, 2);
}

// ---- the flat list of the parameter files ----

std::vector<float> ListOf(CAllFluorophores& s, std::vector<std::string>* names = nullptr) {
  int n = 0;
  // The first call passes no name buffers and only learns the number of items. The second gets one
  // buffer of 100 characters per item and fills names and values.
  s.CreateListofTotalNumberOfParametersToBeSaved(&n, nullptr, 0, 0);
  std::vector<std::vector<char>> text(n + 1, std::vector<char>(100, '\0'));
  std::vector<char*> ptr(n + 1, nullptr);
  for (int i = 1; i <= n; ++i) ptr[i] = text[i].data();
  int m = n;
  float* v = s.CreateListofTotalNumberOfParametersToBeSaved(&m, ptr.data(), n, 100);
  std::vector<float> out(v, v + n + 1);
  // Element 0 is not part of the list. Giving it a fixed value lets whole vectors be compared with
  // ==, as the write, restore and write test does.
  out[0] = 0;
  free_vector(v, 1, n);
  if (names) {
    names->assign(1, "");
    for (int i = 1; i <= n; ++i) names->push_back(text[i].data());
  }
  return out;
}

// Restores from a list padded to the parameter reader's capacity.
bool Restore(CAllFluorophores& s, std::vector<float> list, int nfound = -1) {
  // By default every element but the unused first counts as found. This must be worked out before
  // the resize below, or the zero padding would be taken for stored items.
  if (nfound < 0) nfound = static_cast<int>(list.size()) - 1;
  list.resize(CAllFluorophores::kListCapacity + 1, 0.0f);
  return s.RestoreListofTotalNumberOfParametersToBeSaved(list.data(), CAllFluorophores::kListCapacity, nfound);
}

TEST_F(FluorophoreSet, TheDefaultListHas117NamedItems) {
  std::vector<std::string> names;
  const std::vector<float> v = ListOf(set_, &names);
  ASSERT_EQ(v.size(), 118u);
  EXPECT_EQ(names[1], "nFLO");
  EXPECT_EQ(names[12], "ConvolutionRadius");
  EXPECT_EQ(names[13], "pFLO[1].nWavelengths");
  // The header takes 9 + 3 = 12 items and each fluorophore without resets takes 35, so the second
  // starts at 48 and the total is 12 + 3 × 35 = 117.
  EXPECT_EQ(names[13 + 35], "pFLO[2].nWavelengths");
  EXPECT_EQ(names[117], "pFLO[3].bFitBurnRate2Fract");
  EXPECT_EQ(v[11], 0.12f);
  EXPECT_EQ(v[12], 0.02f);
}

TEST_F(FluorophoreSet, WriteRestoreWriteGivesTheSameList) {
  set_.IsActive[1] = set_.IsActive[2] = true;
  const float t[] = {0, 700, 1900, 3100};
  // Must come before the recovery levels and their flags are set below, since a new reset count
  // puts those back to their defaults.
  set_.SetResetTimes(3, t);
  set_.bFitLaserConeDiameter = true;
  set_.LaserPowerTimeDrift = -0.05f;
  CFluorophore& A = set_.pFLO[2];
  A.bSwitching = A.bRecoveryAllSame = A.bRecoveryExponential = true;
  A.AllSameFrom = 2;
  A.AllSameTo = 3;
  A.ppRecoveryLevels[1][1] = 0.9f;
  A.ppRecoveryLevels[1][2] = 0.7f;
  A.pbFitRecoveryLevels[1] = true;
  A.bBurning = A.bWithBurnReset = A.bFitBurnZone = true;
  A.BurnCenterRadius = 6.75;  // values a float keeps exactly
  A.BurnResetTime = 2000;
  A.bWithInitialBurn = true;
  A.SetInitialBurnSize(3);
  // Radii 6.625, 6.75, 6.875 and factors 0.75, 0.5, 0.25 are exact in binary, so they survive the
  // float list unchanged.
  for (int i = 1; i <= 3; ++i) {
    A.pInitialBurnRad[i] = 6.5 + 0.125 * i;
    A.pInitialBurnFact[i] = 1.0 - 0.25 * i;
  }
  set_.pFLO[3].pSpecificSignalCoeffs[1] = 0.7f;
  const std::vector<float> first = ListOf(set_);
  // With three resets this is 15 + 3 × 44 + 6 = 153. The last six are the three radii and three
  // factors of the initial burn, which only fluorophore 2 has.
  EXPECT_EQ(first.size() - 1, 9u + 3 + 3 + 3 * (32 + 3 + 2 * 3 + 3) + 2 * 3);

  CAllFluorophores other;
  // Starting from five fluorophores shows that the restore takes the size from the list and drops
  // the surplus.
  other.Allocate(5);
  ASSERT_TRUE(Restore(other, first));
  EXPECT_EQ(other.nFLO, 3);
  EXPECT_EQ(ListOf(other), first);
  EXPECT_EQ(other.pFLO[2].pInitialBurnFact[3], 0.25);
  EXPECT_EQ(other.pFLO[2].BurnCenterRadius, 6.75);
  EXPECT_EQ(other.pFLO[2].pResetTimes[3], 3100.0f);
}

TEST_F(FluorophoreSet, FlagsCountsAndTheBurnSectionAreReadAsStored) {
  std::vector<float> v = ListOf(set_);
  // A value just below 1 reads as on while 0.5 reads as off, so being nonzero is not enough. The
  // set's own flags are given the opposite values first, so the results can only come from the
  // list.
  v[2] = 0.9999995f;  // IsActive[1]
  v[3] = 0.5f;        // IsActive[2]
  set_.IsActive[1] = false;
  set_.IsActive[2] = true;
  ASSERT_TRUE(Restore(set_, v));
  EXPECT_TRUE(set_.IsActive[1]);
  EXPECT_FALSE(set_.IsActive[2]);

  // A burn centre outside (5, 8) marks a list without burn sections: burning off.
  for (float centre : {8.0f, 5.0f}) {
    CAllFluorophores s;
    s.Allocate(1);
    s.pFLO[1].bBurning = true;
    s.pFLO[1].BurnRate = 9;
    std::vector<float> one = ListOf(s);
    one[32] = centre;  // pFLO[1].BurnCenterRadius (no resets: its items run 11..45)
    one[23] = 1;       // its bBurning
    ASSERT_TRUE(Restore(s, one));
    EXPECT_FALSE(s.pFLO[1].bBurning) << centre;
    EXPECT_EQ(s.pFLO[1].BurnRate, 9.0) << "values kept";
  }
}

TEST_F(FluorophoreSet, AListOfTwoShrinksTheSetAndAPreBurnListRestoresEveryFluorophore) {
  // Written before the burn parameters existed: per fluorophore up to the exponential flag.
  std::vector<float> v{0, 2, 1, 1, 0, 0, 0, 0, 1, 0, 0.12f, 0.02f};
  for (float rate : {1.5f, 2.5f}) {
    // Each block has 12 items after a header of 9 + 2 = 11, so the rates sit at items 14 and 26.
    // Different rates show that the second block is read from its own start.
    const std::vector<float> f{1, 1, rate, 0, 0.6f, 0, 0, 0, 0, 1, 1, 0};
    v.insert(v.end(), f.begin(), f.end());
  }
  set_.pFLO[1].bBurning = true;
  ASSERT_TRUE(Restore(set_, v));
  ASSERT_EQ(set_.nFLO, 2);
  EXPECT_EQ(set_.pFLO[1].pRateConstantsOn[1], 1.5f);
  EXPECT_EQ(set_.pFLO[2].pRateConstantsOn[1], 2.5f);
  EXPECT_EQ(set_.pFLO[2].pInfTimeSteadyStateOn[1], 0.6f);
  EXPECT_FALSE(set_.pFLO[1].bBurning);
}

TEST_F(FluorophoreSet, ANonBurningFluorophoreWithZeroBurnValuesGetsTheWorkingDefaults) {
  set_.Allocate(1);
  std::vector<float> v = ListOf(set_);
  for (int e = 23; e <= 45; ++e) v[e] = 0;  // the burn section
  // 6.5 lies inside (5, 8), so the section is accepted as present although its other values are
  // zero. That is what brings the replacement by defaults into play.
  v[32] = 6.5f;                            // a centre that marks the section
  ASSERT_TRUE(Restore(set_, v));
  const CFluorophore& F = set_.pFLO[1];
  EXPECT_FALSE(F.bBurning);
  EXPECT_EQ(F.BurnResetTime, -1);
  // The expected values are doubles: 0.01 passed through the float list would not compare equal,
  // so these must be set by the restore itself.
  EXPECT_EQ(F.BurnBeamWidth, 0.01);
  EXPECT_EQ(F.BurnDepth, 0.4);
  EXPECT_EQ(F.BurnZone, 0.1);
  EXPECT_EQ(F.BurnAsym, 0.1);
  EXPECT_EQ(F.BurnCenterRadius2, 6.5);
  EXPECT_EQ(F.BurnZone2, 0.3);
  EXPECT_EQ(F.BurnRate2Fract, 0);
}

TEST_F(FluorophoreSet, ADamagedListIsRefusedAndChangesNothing) {
  set_.LaserConeDiameter = 0.3f;
  const std::vector<float> good = ListOf(set_);
  struct Case {
    int item;
    float value;
  } cases[] = {{1, 101}, {1, 0}, {1, -2}, {5, 2e6f}, {13, 4}, {20, 5000},
               // the tie range of fluorophore 1: beyond any reset number, or not a number
               {22, 3e9f}, {23, -3e9f}, {22, std::nanf("")}};
  for (const Case& c : cases) {
    std::vector<float> v = good;
    v[c.item] = c.value;
    // A good header value is changed along with the damaged item. If the restore copied the header
    // before checking the rest, the cone would end at 0.9 and not 0.3.
    v[11] = 0.9f;
    EXPECT_FALSE(Restore(set_, v)) << c.item;
    EXPECT_EQ(set_.nFLO, 3);
    EXPECT_EQ(set_.LaserConeDiameter, 0.3f);
  }
  // Counts that run past the end of the list.
  std::vector<float> v = good;
  // Item 5 is the reset count, and 9990 resets need far more items than the 117 found. The zero
  // padding must not be read as data, and the set's count has to stay 0.
  v[5] = 9990;
  EXPECT_FALSE(Restore(set_, v));
  EXPECT_EQ(set_.nresettimes, 0);
}

}  // namespace
