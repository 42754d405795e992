// The float store and the parameter bounds: slot numbering, the remember/restore round trip,
// overflow, and the clamping of trial vectors by label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/bounds.h"
#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/paramvector.h"
#include "kit/nrutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "distributions/distribstate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "platform/headless/headless.h"

namespace {

class FloatStore : public ::testing::Test {
 protected:
  CExperiment** savedTable = nullptr;
  int* savedMenBot = nullptr;
  int* menbot = nullptr;
  std::vector<CExperiment*> owned;
  bool species = bSpeciesAnalysis;
  // Model values the tests write through the unpacking (a log K clamped to its bound): later
  // tests build their data from the defaults.
  float logK = logHetKa, incompetentA = IncompetentFractA;
  void SetUp() override {
    bSpeciesAnalysis = false;  // the start-up model; these tests select their own
    savedTable = ppAllExperiments;
    ppAllExperiments = new CExperiment*[31]();
    savedMenBot = iLINKMENBOTS;
    menbot = ivector(1, 30);
    for (int i = 1; i <= 30; i++) menbot[i] = i;
    iLINKMENBOTS = menbot;
    bXpContainAnisotropy = bXpContansKinetics = bXpContainSVELorDLS = false;
    bMixContiDisc = bGlobMixContiDisc = bMultiWLContiDisc = bFloMultiContiDisc = false;
    InitializeFloatStore();
    RestoreWhatToFloat();
  }
  void TearDown() override {
    for (auto* e : owned) delete e;
    delete[] ppAllExperiments;
    ppAllExperiments = savedTable;
    free_ivector(menbot, 1, 30);
    iLINKMENBOTS = savedMenBot;
    ResetConstraints();
    bSpeciesAnalysis = species;
    logHetKa = logK, IncompetentFractA = incompetentA;
  }
  CExperiment* Put(int slot) {
    auto* e = new CExperiment();
    e->ExperimentType = SEDVELOCITY;
    e->bIsActive = true;
    e->iExperimentNumber = slot;
    ppAllExperiments[slot] = e;
    owned.push_back(e);
    return e;
  }
  static int SetSlot() {
    for (int i = 1; i <= NFLOATSTORE; i++)
      if (FLOATSTORE[i]) return i;
    return 0;
  }
};

}  // namespace

TEST_F(FloatStore, BlockOneTakesTwentyOneSlotsPerExperimentSlot) {
  // No experiment: block 1 ends at 630 and VarylogHetkoff owns slot 631.
  bXpContansKinetics = true;
  VarylogHetkoff = 1;
  ASSERT_TRUE(RememberWhatToFloat());
  EXPECT_EQ(SetSlot(), 631);
  VarylogHetkoff = 0;
  // Experiment 2's meniscus owns slot 22.
  Put(2)->blocalVaryMeniscus = true;
  ASSERT_TRUE(RememberWhatToFloat());
  EXPECT_EQ(SetSlot(), 22);
}

// The hybrid, multi-signal and fluorescence blocks come between the experiments and the
// kinetics flags; the slot of VarylogHetkoff shows their sizes.
TEST_F(FloatStore, DistributionAndSignalBlocksShiftLaterSlots) {
  CAllFluorophores flo;
  CAllFluorophores* savedFlo = pFLUOROPHORES;
  pFLUOROPHORES = &flo;
  Put(1);
  Put(3);
  Put(4)->bIsActive = false;
  bXpContansKinetics = true;
  VarylogHetkoff = 1;
  struct Case {
    bool mix, glob, mwl, fluo;
    int species;
    int koffSlot;
  };
  const Case cases[] = {
      {true, false, false, false, 40, 630 + 23 + 1},      // discrete pairs and three ratios
      {false, true, false, false, 40, 630 + 1 + 23 + 1},  // plus experiment 3's signal factor
      {false, true, false, false, 0, 630 + 23 + 1},       // no segment: no signal factors
      {false, false, true, false, 0, 630 + 23 + 9 + 1},   // plus the chromophore extinctions
      {false, false, false, true, 0, 630 + 23 + 9 + 3 + 1},  // plus the fluorophore set's flags
  };
  for (const Case& c : cases) {
    bMixContiDisc = c.mix;
    bGlobMixContiDisc = c.glob;
    bMultiWLContiDisc = c.mwl;
    bFloMultiContiDisc = c.fluo;
    nMCDspecies2 = c.species;
    ASSERT_TRUE(RememberWhatToFloat());
    int last = 0;
    for (int i = 1; i <= NFLOATSTORE; i++)
      if (FLOATSTORE[i]) last = i;
    EXPECT_EQ(last, c.koffSlot) << c.mix << c.glob << c.mwl << c.fluo;
    if (c.glob && c.species) {
      EXPECT_EQ(SetSlot(), 631);  // the signal factor always floats
    }
  }
  VarylogHetkoff = 0;
  bMixContiDisc = bGlobMixContiDisc = bMultiWLContiDisc = bFloMultiContiDisc = false;
  nMCDspecies2 = 0;
  pFLUOROPHORES = savedFlo;
}

TEST_F(FloatStore, DistributionFlagsRoundTripUnderTheirConditions) {
  CAllFluorophores flo;
  CAllFluorophores* savedFlo = pFLUOROPHORES;
  pFLUOROPHORES = &flo;
  bFloMultiContiDisc = true;
  nMCDspecies1 = 20;
  nMCDspecies2 = 0;
  MCDSpecExistArray[2] = 1;
  MCDfitM[2] = MCDfitS[2] = 1;
  MCDfitM[5] = 1;  // species 5 does not exist
  MCDfitff01 = MCDfitff02 = true;
  bFitChromo2WL3 = true;
  flo.bFitRadialSigMagDrift = true;
  ASSERT_TRUE(RememberWhatToFloat());
  EXPECT_EQ(FLOATSTORE[630 + 3], 1);  // MCDfitM[2]
  EXPECT_EQ(FLOATSTORE[630 + 4], 1);  // MCDfitS[2]
  EXPECT_EQ(FLOATSTORE[630 + 21], 1);  // MCDfitff01
  EXPECT_EQ(FLOATSTORE[630 + 23 + 6], 1);  // bFitChromo2WL3
  EXPECT_EQ(FLOATSTORE[630 + 23 + 9 + 2], 1);  // the radial drift flag of the fluorophore set
  // Changed flags are put back from the store; those not recorded are cleared.
  MCDfitS[2] = 0;
  bFitChromo2WL3 = false;
  flo.bFitRadialSigMagDrift = false;
  flo.bFitLaserConeDiameter = true;
  RestoreWhatToFloat();
  EXPECT_EQ(MCDfitM[2], 1);
  EXPECT_EQ(MCDfitS[2], 1);
  EXPECT_EQ(MCDfitM[5], 0);
  EXPECT_TRUE(MCDfitff01);
  EXPECT_FALSE(MCDfitff02);  // empty segment
  EXPECT_TRUE(bFitChromo2WL3);
  EXPECT_TRUE(flo.bFitRadialSigMagDrift);
  EXPECT_FALSE(flo.bFitLaserConeDiameter);
  MCDSpecExistArray[2] = MCDfitM[2] = MCDfitS[2] = 0;
  MCDfitff01 = MCDfitff02 = true;  // start-up values
  bFitChromo2WL3 = false;
  nMCDspecies1 = 0;
  bFloMultiContiDisc = false;
  pFLUOROPHORES = savedFlo;
}

TEST_F(FloatStore, RoundTripClearsFlagsWhoseRecordingConditionFails) {
  CExperiment* own = Put(1);
  CExperiment* linked = Put(2);
  own->blocalVaryMeniscus = linked->blocalVaryMeniscus = true;
  iLINKMENBOTS[2] = 1;
  VarylogHetkoff = 1;  // recorded only with kinetics data
  VarylogHetKa = 1;
  ASSERT_TRUE(RememberWhatToFloat());
  RestoreWhatToFloat();
  EXPECT_TRUE(own->blocalVaryMeniscus);
  EXPECT_FALSE(linked->blocalVaryMeniscus);
  EXPECT_EQ(VarylogHetkoff, 0);
  EXPECT_EQ(VarylogHetKa, 1);
  VarylogHetKa = 0;
}

// The extinction flags are recorded only beside data with extinctions; with only DLS (or only
// ITC) data a round trip (the constraints entry, an error-surface search) leaves them as set,
// and beside velocity data it records and restores them.
TEST_F(FloatStore, ExtinctionFlagsSurviveARoundTripWithOnlyDlsData) {
  struct Case {
    bool allDls, allItc;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
    CExperiment* e = Put(1);
    e->ExperimentType = c.allDls ? DLS : c.allItc ? ITC : SEDVELOCITY;
    bAllXpDLS = c.allDls;
    bAllXpITC = c.allItc;
    e->bVaryExtinctionCoeffA = true;
    e->bVaryExtinctionCoeffB = false;
    ASSERT_TRUE(RememberWhatToFloat());
    e->bVaryExtinctionCoeffB = true;  // changed in between: put back only where recorded
    RestoreWhatToFloat();
    EXPECT_TRUE(e->bVaryExtinctionCoeffA) << c.allDls << c.allItc;
    EXPECT_EQ(e->bVaryExtinctionCoeffB, c.allDls || c.allItc) << c.allDls << c.allItc;
    ppAllExperiments[1] = nullptr;
  }
  bAllXpDLS = bAllXpITC = false;
}

TEST_F(FloatStore, BoundsClampByLabelAndReportTheHitSide) {
  bHetABC = true;
  VarylogHetKa = 1;
  VaryIncompetentFractA = 1;
  ASSERT_EQ(ParameterLabels(), (std::vector<std::string>{"log10(KAB)", "incomp A fraction"}));
  char n1[] = "log10(KAB)", n2[] = "incomp A fraction";
  char* names[] = {nullptr, n1, n2};
  float mins[] = {0, 7.0f, 0.3f}, maxs[] = {0, 5.0f, 0.6f};  // the first pair is swapped on entry
  int slots[] = {0, 700, 701};
  InstallConstraints(2, names, mins, maxs, slots);
  EXPECT_FLOAT_EQ(ConstrainParamsMin[1], 5.0f);
  float in[] = {0, 5.0f, 0.9f}, out[3];
  ApplyConstraintsToPars(in, out, 2);
  EXPECT_FLOAT_EQ(out[1], 5.0f);  // equal to its minimum: a hit on the minimum
  EXPECT_FLOAT_EQ(out[2], 0.6f);
  EXPECT_TRUE(bConstraintsActive);
  EXPECT_EQ(ActiveConstraintsParameterNames,
            "log10(KAB) [5.000000* - 7.000000], incomp A fraction [0.300000 - 0.600000*]");
  float inside[] = {0, 6.0f, 0.4f};
  ApplyConstraintsToPars(inside, out, 2);
  EXPECT_FALSE(bConstraintsActive);
  // Written through the unpacking: the parameters take the bound, the caller's vector not.
  bFitWithConstraints = true;
  float trial[] = {0, 9.0f, 0.4f};
  OptiParsToSimValues(trial);
  EXPECT_FLOAT_EQ(logHetKa, 7.0f);
  EXPECT_FLOAT_EQ(trial[1], 9.0f);
  EXPECT_FALSE(bConstrainingRightNow);
  bFitWithConstraints = false;
  bHetABC = false;
  VarylogHetKa = VaryIncompetentFractA = 0;
}

TEST_F(FloatStore, ABoundWhoseSlotNowBelongsToAnotherParameterLosesItsMask) {
  bHetABC = true;
  bXpContainSVELorDLS = true;
  VarySHetA = 1;
  ASSERT_TRUE(RememberWhatToFloat());
  const int slotA = SetSlot();
  ASSERT_GT(slotA, 0);
  char good[] = "sA", stale[] = "sB";
  char* names[] = {nullptr, good, stale};
  float mins[] = {0, 1, 1}, maxs[] = {0, 2, 2};
  int slots[] = {0, slotA, slotA + 1};  // slot A+1 is VarySHetB's and carries "sB": still right
  InstallConstraints(2, names, mins, maxs, slots);
  std::snprintf(ConstrainParamsNames[2], PARNAMEMAX, "%s", "sC");  // label no longer matches
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  CheckConstraintSlots();
  plat::headless::defaultBackend().setAutoAcknowledge(false);
  EXPECT_EQ(CONSTRAINSTOREABSPOS[slotA], 1);
  EXPECT_EQ(CONSTRAINSTOREABSPOS[slotA + 1], 0);
  EXPECT_EQ(VarySHetA, 1);  // the user's flags are back
  EXPECT_EQ(VarySHetB, 0);
  VarySHetA = 0;
  bHetABC = false;
}
