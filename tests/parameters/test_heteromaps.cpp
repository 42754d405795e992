// Field maps of the two-component hetero-association dialogs: concentrations of experiment 1
// and the molar ratio, the constants of each model, the ITC linkage and anisotropy variants.
#include <gtest/gtest.h>

#include "experiments/xpcollection.h"
#include "fieldmap_fixture.h"
#include "fitting/fitstate.h"
#include "kit/numberfields.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"

namespace {

// Checks the dialogs for A and B association: typed values are compared with the model's
// constants, and concentrations with those of experiment 1. SetUp() turns off the non-interacting
// models, the molar ratio and mass balance; a test raises its model flag, adds data through
// Loaded() if it needs any, queues the dialog and then its message boxes in the order they appear,
// and runs CmFitParams(). Several edit fields are shared between models and data types, so the
// same field name can feed a different parameter from one test to the next.
class HeteroMaps : public FieldMapTest {
 protected:
  void SetUp() override {
    FieldMapTest::SetUp();
    bSpeciesAnalysis = bNonInteract = false;
    bWithNonPartiSpec = bConcBMolarRatio = bSedEqMassConservation = false;
  }
  // Applies the load defaults and refreshes the experiment-type flags before returning, so
  // concentrations and ratios that a test needs are assigned after this call.
  CExperiment* Loaded(int slot, EXPERIMENTTYPE type) {
    CExperiment* x = Add(slot, type);
    x->SetLoadDefaults();
    CheckXpTypes();
    return x;
  }
  // Returns the message texts in the order shown, so an empty result means the command ran without
  // any message.
  std::vector<std::string> Messages() {
    std::vector<std::string> m;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") m.push_back(e.text);
    return m;
  }
};

}  // namespace

TEST_F(HeteroMaps, OneSiteModelTakesEveryFieldIntoItsParameter) {
  bHetABC = true;
  Answer(314, Quiet(314));
  W().CmFitParams();
  EXPECT_EQ(logHetKa, F("s4Edit"));
  EXPECT_EQ(VarylogHetKa, 1);
  EXPECT_EQ(AssocMassA, F("d1Edit"));
  EXPECT_EQ(AssocMassB, F("d2Edit"));
  EXPECT_EQ(SHetA, F("sHetAEdit"));
  EXPECT_EQ(SHetB, F("sHetBEdit"));
  EXPECT_EQ(SHetAB, F("sHetABEdit"));
  // Fit flags are 0 or 1, so a sum of 3 means that all three are set.
  EXPECT_EQ(VarySHetA + VarySHetB + VarySHetAB, 3);
  EXPECT_EQ(IncompetentFractA, 0.5f);
  EXPECT_EQ(IncompetentFractB, 0.25f);
  EXPECT_EQ(VaryIncompetentFractA + VaryIncompetentFractB, 2);
  EXPECT_EQ(logHetkoff, F("HetkoffEdit"));
  EXPECT_EQ(VarylogHetkoff, 1);
  EXPECT_EQ(VaryCtotHetA + VaryCtotHetB, 2);
  EXPECT_FLOAT_EQ(CtotHetA, F("c1Edit") * 1e-6f) << "the store keeps molar concentrations";
  EXPECT_TRUE(bSedEqMassConservation);
  EXPECT_FALSE(bConcBMolarRatio);
  EXPECT_FALSE(bWithEqNonIdeality);
}

TEST_F(HeteroMaps, RatioOptionShowsTheRatioAndKeepsItOnOk) {
  bHetABC = true;
  bConcBMolarRatio = bSedEqMassConservation = true;
  CExperiment* x = Loaded(1, SEDVELOCITY);
  // B's concentration is left unset here because the command derives it from A and the ratio: 3e-6
  // times 2 gives 6e-6. The dialog is accepted as shown, so c2Edit displays the ratio 2.00000 and
  // not a concentration.
  x->pLocalConcentrations[1] = 3e-6f;
  x->ABCMolarRatios[1] = 2.0f;
  hb().expectDialog("314", {});
  W().CmFitParams();
  EXPECT_STREQ(W().ParamTransferStruct.c2Edit, "2.00000");
  EXPECT_FLOAT_EQ(x->pLocalConcentrations[1], 3e-6f);
  EXPECT_FLOAT_EQ(x->pLocalConcentrations[2], 6e-6f);
  EXPECT_FLOAT_EQ(x->ABCMolarRatios[1], 2.0f);
}

TEST_F(HeteroMaps, SwitchingTheRatioOnAsksWhetherToKeepThePreviousRatio) {
  bHetABC = true;
  bSedEqMassConservation = true;
  struct Case {
    int answer;
    float ratio;
  };
  // No takes the typed ratio, so B becomes 3e-6 times 5, or 1.5e-5. Yes drops the typed 5 for the
  // stored ratio 2, and B stays at 6e-6.
  for (const Case& k : {Case{plat::IDNO, 5.0f}, Case{plat::IDYES, 2.0f}}) {
    // Each case needs a new experiment and the option off again, since the question is asked when
    // the option goes from off to on.
    RemoveAllData();
    bConcBMolarRatio = false;
    CExperiment* x = Loaded(1, SEDVELOCITY);
    x->pLocalConcentrations[1] = 3e-6f;
    x->pLocalConcentrations[2] = 6e-6f;  // the ratio kept while the option is off: 2
    // expectDialog() takes control numbers, so field names are translated first. Unticking
    // locBaselineCh and ticking globBaselineCh switches c2Edit from a concentration to a ratio.
    hb().expectDialog("314", {{GlobalParamsControlId("c2Edit"), "5"},
                              {GlobalParamsControlId("locBaselineCh"), "0"},
                              {GlobalParamsControlId("globBaselineCh"), "1"}});
    hb().expectMessageBox("use previous molar ratio for experiment 1?", k.answer);
    W().CmFitParams();
    EXPECT_TRUE(bConcBMolarRatio);
    EXPECT_FLOAT_EQ(x->ABCMolarRatios[1], k.ratio);
    EXPECT_FLOAT_EQ(x->pLocalConcentrations[2], 3e-6f * k.ratio);
  }
}

TEST_F(HeteroMaps, RatioWithEquilibriumDataSwitchesMassBalanceOnWithBothMessages) {
  bHetABC = true;
  Loaded(1, SEDEQUILIBRIUM);
  // Mass balance is unticked in the same dialog that turns the ratio on. The ratio cannot work
  // without it, so the command switches it back on and says so.
  hb().expectDialog("314", {{GlobalParamsControlId("s2Ch"), "0"},
                            {GlobalParamsControlId("locBaselineCh"), "0"},
                            {GlobalParamsControlId("globBaselineCh"), "1"}});
  hb().expectMessageBox("use previous molar ratio", plat::IDYES);
  hb().expectMessageBox("required for using molar ratio B/A constraint", plat::IDOK);
  hb().expectMessageBox("Please initialize local concentrations!", plat::IDOK);
  W().CmFitParams();
  EXPECT_TRUE(bSedEqMassConservation);
}

// Incompetent fractions outside 0 to 1 are refused naming the field, not forced into range.
TEST_F(HeteroMaps, IncompetentFractionOutsideZeroToOneIsRefused) {
  bHetABC = true;
  IncompetentFractA = IncompetentFractB = 0.5f;
  // c3Edit is the fraction of B and s2Edit that of A. OK is refused for 2, and Cancel then leaves
  // the dialog with the old 0.5.
  Answer(314, Quiet(314, {{"c3Edit", "2"}}), {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("must be from 0 to 1", plat::IDOK);
  W().CmFitParams();
  EXPECT_EQ(IncompetentFractB, 0.5f);
  // Empties the transcript too, so the final check for no messages covers just the second run,
  // where the limits 1 and 0 are accepted.
  hb().clear();
  Answer(314, Quiet(314, {{"c3Edit", "1"}, {"s2Edit", "0"}}));
  W().CmFitParams();
  EXPECT_EQ(IncompetentFractB, 1.0f);
  EXPECT_EQ(IncompetentFractA, 0.0f);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(HeteroMaps, SelfAssociatingAAndBRecomputeTheRingRatio) {
  bHetAABBCC2Site = true;
  bXpContainITC = true;  // the ITC variant shows the enthalpies
  // Starts at 1 so that the reset to 0 is visible: in this model the fourth component switch does
  // not describe a component.
  piComponentExist[4] = 1;
  Answer(927, Quiet(927));
  W().CmFitParams();
  bXpContainITC = false;
  EXPECT_EQ(logKa2Ka1ratio, F("mnEdit"));
  EXPECT_EQ(logHetKaAMoDi, F("d4Edit"));
  EXPECT_EQ(logHetKaA2, F("s3Edit"));
  EXPECT_EQ(VarylogHetKaA2, 1);
  EXPECT_EQ(piComponentExist[4], 0);
  EXPECT_EQ(logHetKaBMoDi, F("boEdit"));
  EXPECT_EQ(logHetKaB2, F("blEdit"));
  EXPECT_EQ(SHetAA, F("sHetAAEdit"));
  EXPECT_EQ(SHetAAB, F("sHetAABEdit"));
  EXPECT_EQ(SHetAABB, F("sHetAABBEdit"));
  EXPECT_EQ(SHetBB, F("sHetBBEdit"));
  EXPECT_EQ(SHetABB, F("sHetABBEdit"));
  EXPECT_EQ(HetEnthalpyAA, F("HetEnthalpyAAEdit"));
  EXPECT_EQ(diffHetEnthalpyAAB, F("HetEnthalpyAABEdit"));
  EXPECT_EQ(diffHetEnthalpyAABB, F("HetEnthalpyAABBEdit"));
  EXPECT_EQ(diffHetEnthalpyABB, F("HetEnthalpyABBEdit"));
  EXPECT_EQ(HetEnthalpyBB, F("HetEnthalpyBBEdit"));
  EXPECT_EQ(HetEnthalpyAB, F("HetEnthalpyABEdit"));
  EXPECT_TRUE(bHetAABBCC2SiteClosure);
  // The last constant is not typed but follows from the other five, which closes the binding
  // cycle. With logHetKaA2 4, logKa2Ka1ratio 1, logHetKaAMoDi 3, logHetKaB2 2 and logHetKaBMoDi 5
  // it would be 8 + 1 + 3 - 4 - 5 = 3.
  EXPECT_FLOAT_EQ(logKb2b1ratio,
                  2 * F("s3Edit") + F("mnEdit") + F("d4Edit") - 2 * F("blEdit") - F("boEdit"));
}

TEST_F(HeteroMaps, TrimerUsesItsOwnRatiosAndThirdStep) {
  bHetABTrimer = true;
  Answer(172, Quiet(172));
  W().CmFitParams();
  EXPECT_EQ(logKa2Ka1ratiotrimer, F("mnEdit"));
  EXPECT_EQ(logHetkoff2trimer, F("Hetkoff2Edit"));
  EXPECT_EQ(SHetABB, F("sHetABBEdit"));
  // The trimer borrows fields that hold s-values of other complexes elsewhere: sHetAAEdit is the s
  // of ABBB here, sHetAABEdit the third-step ratio and sHetBBEdit the third off-rate.
  EXPECT_EQ(SHetABBB, F("sHetAAEdit"));
  EXPECT_EQ(VarySHetABBB, 1);
  EXPECT_EQ(logKa3Ka1ratio, F("sHetAABEdit"));
  EXPECT_EQ(VarylogKa3Ka1ratio, 1);
  EXPECT_EQ(logHetkoff3, F("sHetBBEdit"));
  EXPECT_EQ(VarylogHetkoff3, 1);
}

TEST_F(HeteroMaps, TemperatureLinkageConvertsTheHeatCapacityAndLeavesTheOneSiteConstants) {
  bHetABCGlobalITCTemp = true;
  bAllXpITC = bXpContainITC = true;
  // Known values for the one-site constants, whose fields this variant reuses for logKa25,
  // deltaH25 and the heat capacity. They must come out unchanged, with their fit flags still 0.
  logHetKa = 6.5f;
  logHetkoff = -1.25f;
  HetEnthalpyAB = -9.5f;
  VarylogHetKa = VarylogHetkoff = VaryHetEnthalpyAB = 0;
  // HetkoffEdit carries the heat capacity here, and the stored value is a thousandth of the typed
  // one: 150 becomes 0.15.
  Answer(571, Quiet(571, {{"HetkoffEdit", "150"}}));
  W().CmFitParams();
  bAllXpITC = bXpContainITC = false;
  EXPECT_FLOAT_EQ(HeatCapacity25, 0.15f);
  EXPECT_EQ(VaryHeatCapacity25, 1);
  EXPECT_EQ(logKa25, F("s4Edit"));
  EXPECT_EQ(deltaH25, F("HetEnthalpyABEdit"));
  EXPECT_EQ(VarylogKa25 + VarydeltaH25, 2);
  EXPECT_EQ(logHetKa, 6.5f);
  EXPECT_EQ(logHetkoff, -1.25f);
  EXPECT_EQ(HetEnthalpyAB, -9.5f);
  EXPECT_EQ(VarylogHetKa + VarylogHetkoff + VaryHetEnthalpyAB, 0);
}

TEST_F(HeteroMaps, LinkageWithoutAllItcDataEndsSilently) {
  bHetABCGlobalITCSalt = true;
  // No dialog is queued, because the command is expected to return before opening one when the
  // data are not all ITC.
  W().CmFitParams();
  EXPECT_FALSE(bDontRefreshScreen);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(HeteroMaps, AnisotropiesArePositiveAndTheSolverSettingsPassUnchanged) {
  bHetABC2Site = true;
  bXpContainSpectroscopy = true;
  FITTOL = 0.0012345f;
  MaxRelativeIncrease = 1.23456789;
  // Four borrowed fields carry the anisotropies of A, B, AB and ABB. A minus sign is dropped, so
  // -0.2 is stored as 0.2, unlike the monomer-dimer variant, which keeps it.
  Answer(331, Quiet(331, {{"toEdit", "-0.2"}, {"mxEdit", "0.3"}, {"XSpecEditM", "0.4"},
                     {"XSpecEditS", "-0.5"}}));
  W().CmFitParams();
  bXpContainSpectroscopy = false;
  EXPECT_EQ(AnisoA, 0.2f);
  EXPECT_EQ(AnisoB, 0.3f);
  EXPECT_EQ(AnisoAB, 0.4f);
  EXPECT_EQ(AnisoABB, 0.5f);
  EXPECT_EQ(VaryAnisoA + VaryAnisoB + VaryAnisoAB + VaryAnisoABB, 4);
  EXPECT_EQ(FITTOL, 0.0012345f);
  EXPECT_EQ(MaxRelativeIncrease, 1.23456789);
}

TEST_F(HeteroMaps, WithIsothermDataTheFieldsAreCorrectionFactorsNotConcentrations) {
  bHetABC = true;
  CExperiment* x = Loaded(1, SEDVELOCITY);
  x->pLocalConcentrations[1] = 3e-6f;
  x->pLocalConcentrations[2] = 4e-6f;
  bXpContainIsotherm = true;
  CtotHetACorrection = 1.0;
  CtotHetBCorrection = 0.987654321;
  // The correction factor as its field shows it (the digits a float keeps of it): left so.
  Answer(314, Quiet(314, {{"c1Edit", "1.1"}, {"c2Edit", HeldNumberText("%.3e", CtotHetBCorrection, true)}}));
  W().CmFitParams();
  bXpContainIsotherm = false;
  EXPECT_DOUBLE_EQ(CtotHetACorrection, 1.1);
  EXPECT_DOUBLE_EQ(CtotHetBCorrection, 0.987654321) << "untouched: kept exactly";
  EXPECT_FLOAT_EQ(x->pLocalConcentrations[1], 3e-6f);
  EXPECT_FLOAT_EQ(x->pLocalConcentrations[2], 4e-6f);
}
