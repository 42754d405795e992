// Field maps of the three-component and four-component dialogs: model parameters in nearly
// every field of the record, the species block and the solver settings left alone.
#include <gtest/gtest.h>

#include "fieldmap_fixture.h"
#include "fitting/fitstate.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"

namespace {

// Each test switches on one model flag, queues the dialog's answers and then runs CmFitParams, so
// the answers must be in place before the command opens the dialog. F(name) then gives the value
// expected from the field of that name.
class TernaryMaps : public FieldMapTest {
 protected:
  // The base set-up runs first so that it cannot undo the flags cleared here. A test then only has
  // to raise the flag of its own model.
  void SetUp() override {
    FieldMapTest::SetUp();
    bSpeciesAnalysis = bNonInteract = false;
    bWithNonPartiSpec = bConcBMolarRatio = bSedEqMassConservation = false;
  }
  // The A, B and C rows every model with component C shares.
  void ExpectComponents(bool withC = true) {
    EXPECT_EQ(AssocMassA, F("d1Edit"));
    EXPECT_EQ(SHetA, F("sHetAEdit"));
    // The incompetent fractions of A and B are compared with fixed numbers, not with F, so the
    // answers must supply 0.5 and 0.25 for these two.
    EXPECT_EQ(IncompetentFractA, 0.5f);
    EXPECT_EQ(AssocMassB, F("d2Edit"));
    EXPECT_EQ(SHetB, F("sHetBEdit"));
    EXPECT_EQ(IncompetentFractB, 0.25f);
    // Each flag counts 1 when set, so 8 means that all eight are on. A lower sum does not tell
    // which one is missing.
    EXPECT_EQ(VaryMassA + VarySHetA + VaryIncompetentFractA + VaryMassB + VarySHetB +
                  VaryIncompetentFractB + VaryCtotHetA + VaryCtotHetB,
              8);
    // A caller passes false when its dialog has no component C.
    if (withC) {
      EXPECT_EQ(AssocMassC, F("c4Edit"));
      EXPECT_EQ(SHetC, F("c1Edit"));
      // A fraction above 1 is expected to be stored as 1: with 1.4 in the field the test wants 1,
      // with 0.75 it wants 0.75.
      EXPECT_EQ(IncompetentFractC, F("c2Edit") > 1 ? 1.0f : F("c2Edit"));
      EXPECT_EQ(VaryMassC + VarySHetC + VaryIncompetentFractC + VaryCtotHetC, 4);
    }
    EXPECT_EQ(logHetKa, F("d4Edit"));
    EXPECT_EQ(SHetAB, F("sHetAAEdit"));
    EXPECT_EQ(VarylogHetKa + VarySHetAB, 2);
  }
  // Solver settings and species block, which these dialogs use for other things.
  struct Untouched {
    // The initialisers copy the globals when the object is built, so it has to be created before
    // CmFitParams runs; later it would only compare the new values with themselves.
    float tol = FITTOL;
    int grid = nGridSize;
    float c1 = pfConcentration[1], s1 = pfSed[1];
    int exists1 = piComponentExist[1];
    void Check() const {
      // The comparisons are exact because nothing may write to these globals, not even a rounded
      // copy. Of the species block, only species 1 is sampled.
      EXPECT_EQ(FITTOL, tol);
      EXPECT_EQ(nGridSize, grid);
      EXPECT_EQ(pfConcentration[1], c1);
      EXPECT_EQ(pfSed[1], s1);
      EXPECT_EQ(piComponentExist[1], exists1);
    }
  };
};

}  // namespace

TEST_F(TernaryMaps, TripleTakesEveryFieldAndLeavesSolverAndSpecies) {
  bHetABCTriple = true;
  const Untouched before;
  Answer(929, Quiet(929, {{"c2Edit", "0.75"}}));
  W().CmFitParams();
  ExpectComponents();
  // Field names do not tell the quantity, as the dialogs reuse them: s1Edit is logHetkoff here,
  // logHetKab2Kab in the chain model and logHetKCD in the ring.
  EXPECT_EQ(logHetkoff, F("s1Edit"));
  EXPECT_EQ(logHetKAC, F("s4Edit"));
  EXPECT_EQ(SHetAC, F("sHetABEdit"));
  EXPECT_EQ(logHetkoffAC, F("d3Edit"));
  EXPECT_EQ(logHetABCcoop, F("s3Edit"));
  EXPECT_EQ(SHetABC, F("sHetAABEdit"));
  EXPECT_EQ(logHetkoffABCdissoCcoop, F("sHetAABBEdit"));
  EXPECT_EQ(logHetkoffABCdissoBcoop, F("blEdit"));
  EXPECT_EQ(VarylogHetkoff + VarylogHetKAC + VarySHetAC + VarylogHetkoffAC + VarylogHetABCcoop +
                VarySHetABC + VarylogHetkoffABCdissoCcoop + VarylogHetkoffABCdissoBcoop,
            8);
  before.Check();
}

TEST_F(TernaryMaps, CompetitiveModelZeroesTheTernaryTerms) {
  bHetABC_comp = true;
  // These terms start above zero with their flags set; otherwise the zeros expected below would
  // hold even if the dialog cleared nothing.
  SHetABC = logHetABCcoop = HetEnthalpyddABC = 3.0f;
  logHetkoffABCdissoCcoop = logHetkoffABCdissoBcoop = 2.0f;
  VarySHetABC = VarylogHetABCcoop = VaryHetEnthalpyddABC = 1;
  VarylogHetkoffABCdissoCcoop = VarylogHetkoffABCdissoBcoop = 1;
  Answer(356, Quiet(356, {{"c2Edit", "0.75"}}));
  W().CmFitParams();
  // The five values add up to 13 before the dialog, and a positive one left behind would keep the
  // sum above 0.
  EXPECT_EQ(SHetABC + logHetABCcoop + HetEnthalpyddABC + logHetkoffABCdissoCcoop +
                logHetkoffABCdissoBcoop,
            0.0f);
  EXPECT_EQ(VarySHetABC + VarylogHetABCcoop + VaryHetEnthalpyddABC + VarylogHetkoffABCdissoCcoop +
                VarylogHetkoffABCdissoBcoop,
            0);
  EXPECT_EQ(logHetKAC, F("s4Edit"));
}

TEST_F(TernaryMaps, ChainModelTakesItsNineRowsAndTheOthersClearThem) {
  bHetABBCCTriple = true;
  // The ITC flag is up only while dialog 948 is answered, and is lowered before the second dialog
  // of this test, 560.
  bXpContainITC = true;
  const Untouched before;
  Answer(948, Quiet(948, {{"c2Edit", "0.75"}}));
  W().CmFitParams();
  bXpContainITC = false;
  ExpectComponents();
  EXPECT_EQ(logHetKab2Kab, F("s1Edit"));
  EXPECT_EQ(SHetAB2AB, F("grEdit"));
  EXPECT_EQ(HetEnthalpyAB2AB, F("HetkoffEdit"));
  EXPECT_EQ(logCoopAB12, F("Hetkoff2Edit"));
  EXPECT_EQ(SHetABB, F("sHetABBEdit"));
  EXPECT_EQ(HetEnthalpyABB, F("boEdit"));
  EXPECT_EQ(logHetKBC, F("s4Edit"));
  EXPECT_EQ(SHetBC, F("sHetABEdit"));
  EXPECT_FLOAT_EQ(HetEnthalpyBC, F("sHetBBEdit"));
  EXPECT_EQ(logHetAB1Ccoop, F("s3Edit"));
  EXPECT_EQ(SHetABC, F("sHetAABEdit"));
  EXPECT_EQ(HetEnthalpyddABC, F("mnEdit"));
  EXPECT_EQ(logHetAB2Ccoop, F("sHetAABBEdit"));
  EXPECT_EQ(SHetAB2Cratio, F("blEdit"));
  EXPECT_EQ(HetEnthalphyAB2Cratio, F("d3Edit"));
  EXPECT_EQ(HetBABCCoop, F("HetEnthalpyABBEdit"));
  EXPECT_EQ(SHetBABC, F("HetEnthalpyABEdit"));
  EXPECT_EQ(HetEnthalpyBABC, F("HetEnthalpyAABEdit"));
  EXPECT_EQ(HetCBABCoop, F("HetkoffAAEdit"));
  EXPECT_EQ(RSHetCBAB, F("HetEnthalpyAAEdit"));
  EXPECT_EQ(HetEnthalpyCBABratio, F("HetEnthalpyAABBEdit"));
  EXPECT_EQ(HetCBABCCoop, F("toEdit"));
  EXPECT_EQ(SHetCBABC, F("HetEnthalpyBBEdit"));
  EXPECT_EQ(HetEnthalpydCBABC, F("sgridEdit"));
  // This sum also prepares the second half: with all nine flags known to be on, the later 0 proves
  // that the other model cleared them.
  EXPECT_EQ(VaryHetBABCCoop + VarySHetBABC + VaryHetEnthalpyBABC + VaryHetCBABCoop +
                VarySHetCBAB + VaryHetEnthalpyCBAB + VaryHetCBABCCoop + VarySHetCBABC +
                VaryHetEnthalpydCBABC,
            9);
  before.Check();

  // The macroscopic competition model has none of them and never keeps its six cleared flags.
  bHetABBCCTriple = false;
  // The globals are not reset between the two dialogs, so the second one starts from what the
  // chain model left.
  bHetABC2Site_compMACRO = true;
  Answer(560, Quiet(560, {{"c2Edit", "0.75"}}));
  W().CmFitParams();
  EXPECT_EQ(VaryHetBABCCoop + VarySHetBABC + VaryHetEnthalpyBABC + VaryHetCBABCoop +
                VarySHetCBAB + VaryHetEnthalpyCBAB + VaryHetCBABCCoop + VarySHetCBABC +
                VaryHetEnthalpydCBABC,
            0);
  EXPECT_EQ(VarySHetABC + VaryHetEnthalpyddABC + VarylogHetKab2Kab + VarySHetAB2AB +
                VaryHetEnthalpyAB2AB + VarylogHetAB1Ccoop,
            0);
  EXPECT_EQ(logHetKab2Kab, F("s1Edit")) << "the value is taken, only its flag is cleared";
}

TEST_F(TernaryMaps, TwoSiteCompetitionForAKeepsItsSixPairsAndRefusesANonNumberRatio) {
  bHetABC2Site_comp2 = true;
  Answer(483, Quiet(483, {{"c2Edit", "0.75"}}));
  W().CmFitParams();
  EXPECT_EQ(HetBABCCoop, F("KBACEdit"));
  EXPECT_EQ(SHetBABC, F("sBACEdit"));
  EXPECT_EQ(HetCBABCoop, F("KCABEdit"));
  EXPECT_EQ(RSHetCBAB, F("sCABEdit"));
  EXPECT_EQ(VaryHetBABCCoop + VarySHetBABC + VaryHetCBABCoop + VarySHetCBAB, 4);
  EXPECT_EQ(VaryHetCBABCCoop + VarySHetCBABC + VaryHetEnthalpydCBABC, 0);

  bXpContainSpectroscopy = true;
  // OK meets a ratio that is no number, so the dialog stays open after the message box, and the
  // second press, Cancel, closes it.
  Answer(482, Quiet(482, {{"c2Edit", "0.75"}, {"filenameEdit", "ratio"}}),
         {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Invalid Entry", plat::IDOK);
  W().CmFitParams();
  Answer(482, Quiet(482, {{"c2Edit", "0.75"}, {"filenameEdit", "-1.5"}, {"toEdit", "-0.25"}}));
  W().CmFitParams();
  bXpContainSpectroscopy = false;
  // The sign is dropped on reading: -1.5 typed is stored as 1.5, and -0.25 as 0.25.
  EXPECT_EQ(AnisoCABBACratio, 1.5f);
  EXPECT_EQ(AnisoCB, 0.25f);
  EXPECT_EQ(AnisoBAC, F("mxEdit"));
  EXPECT_EQ(AnisoA, F("HetEnthalpyABBEdit"));
  EXPECT_EQ(VaryAnisoCABBACratio + VaryAnisoCB + VaryAnisoBAC, 3);
}

TEST_F(TernaryMaps, IndependentSitesCarryTheConcentrationsAndHaveNoC) {
  bHetABC2Site_indep = true;
  // The flags of C are raised beforehand so that the 0 expected after the dialog shows they were
  // cleared.
  VaryMassC = VarySHetC = VaryIncompetentFractC = VaryCtotHetC = 1;
  const Untouched before;
  Answer(366, Quiet(366));
  W().CmFitParams();
  // The check of C is skipped because c1Edit, the s-value of C in the other models, carries the
  // concentration of A here.
  ExpectComponents(false);
  EXPECT_EQ(VaryMassC + VarySHetC + VaryIncompetentFractC + VaryCtotHetC, 0);
  // The field is scaled by 1e-6 on the way in, so 2 typed becomes 2e-6; the comparison allows for
  // float rounding.
  EXPECT_FLOAT_EQ(CtotHetA, F("c1Edit") * 1e-6f);
  EXPECT_EQ(logHetKab2Kab, F("s1Edit"));
  EXPECT_EQ(SHetAB2AB, F("grEdit"));
  EXPECT_EQ(logCoopAB12, F("Hetkoff2Edit"));
  EXPECT_EQ(VarylogHetAB1Ccoop + VarySHetABC + VaryHetBABCCoop, 0);
  before.Check();
}

TEST_F(TernaryMaps, RingTakesItsTwentyEightRowsAndTheEnergyOption) {
  bQuadABCD = true;
  const Untouched before;
  Answer(1083, Quiet(1083, {{"c2Edit", "0.75"}, {"dHCABEdit", "0.125"}}));
  W().CmFitParams();
  ExpectComponents();
  EXPECT_EQ(VaryCtotHetD, 1);
  // Component D sits in fields named for CAB, which the two-site competition model uses for
  // HetCBABCoop and RSHetCBAB.
  EXPECT_EQ(AssocMassD, F("sCABEdit"));
  EXPECT_EQ(SHetD, F("KCABEdit"));
  EXPECT_EQ(IncompetentFractD, 0.125f);
  EXPECT_EQ(logHetKBC, F("s4Edit"));
  EXPECT_EQ(logHetKCD, F("s1Edit"));
  EXPECT_EQ(SHetCD, F("grEdit"));
  EXPECT_EQ(HetEnthalpyCD, F("HetkoffEdit"));
  EXPECT_EQ(logHetKDA, F("HetEnthalpyABBEdit"));
  EXPECT_EQ(SHetDA, F("HetEnthalpyABEdit"));
  EXPECT_EQ(HetEnthalpyDA, F("HetEnthalpyAABEdit"));
  EXPECT_EQ(logHetABCcoop, F("s3Edit"));
  EXPECT_EQ(SHetABC, F("sHetAABEdit"));
  EXPECT_EQ(HetEnthalpyddABC, F("mnEdit"));
  EXPECT_EQ(logHetBCDcoop, F("Hetkoff2Edit"));
  EXPECT_EQ(SHetBCD, F("sHetABBEdit"));
  EXPECT_EQ(HetEnthalpyddBCD, F("boEdit"));
  EXPECT_EQ(logHetCDAcoop, F("sHetAABBEdit"));
  EXPECT_EQ(SHetCDA, F("blEdit"));
  EXPECT_EQ(HetEnthalpyddCDA, F("d3Edit"));
  EXPECT_EQ(logHetDABcoop, F("HetkoffAAEdit"));
  EXPECT_EQ(SHetDAB, F("HetEnthalpyAAEdit"));
  EXPECT_EQ(HetEnthalpyddDAB, F("HetEnthalpyAABBEdit"));
  EXPECT_EQ(logHetABCDcoop, F("toEdit"));
  EXPECT_EQ(SHetABCD, F("HetEnthalpyBBEdit"));
  EXPECT_EQ(HetEnthalpyddABCD, F("sgridEdit"));
  // Six groups of three flags: CD, DA, BCD, CDA, DAB and ABCD. The flags of BC and ABC are not
  // part of this sum.
  EXPECT_EQ(VarylogHetKCD + VarySHetCD + VaryHetEnthalpyCD + VarylogHetKDA + VarySHetDA +
                VaryHetEnthalpyDA + VarylogHetBCDcoop + VarySHetBCD + VaryHetEnthalpyddBCD +
                VarylogHetCDAcoop + VarySHetCDA + VaryHetEnthalpyddCDA + VarylogHetDABcoop +
                VarySHetDAB + VaryHetEnthalpyddDAB + VarylogHetABCDcoop + VarySHetABCD +
                VaryHetEnthalpyddABCD,
            18);
  EXPECT_TRUE(bABCDEnergyTot);
  before.Check();
  // The first answer left the energy option on, so answering again with KBACCh at 0 shows that the
  // dialog can also switch it off.
  Answer(1083, Quiet(1083, {{"c2Edit", "0.75"}, {"KBACCh", "0"}}));
  W().CmFitParams();
  EXPECT_FALSE(bABCDEnergyTot);
}
