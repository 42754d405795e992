// Field maps of the "Global Parameters" dialogs: a distinct value typed into every visible
// field must arrive in the parameter the field carries, through its format and read-back rule.
// The expected pairings are written out here, independently of the maps in the sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "distributions/distribstate.h"
#include "fieldmap_fixture.h"
#include "fitting/fitstate.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "resources/globaltemplates.h"
#include "resources/commandids.h"
#include "shell/paths.h"

namespace {

// Drives the global-parameters command with scripted dialog answers and checks which store
// variable each edit field or check box ends up in. A test picks a model through Select(), queues
// a dialog and its message boxes, runs CmFitParams() and compares globals with F(name), the number
// typed into that field. The model flags and parameters are process-wide globals, so a test
// presets the values whose change it wants to see, and the answers must be queued before the
// command runs. The tests also cover refused entries, fields that change meaning with the model,
// and options that reopen the dialog.
class FieldMaps : public FieldMapTest {
 protected:
  // Prepares the shared switches and then raises the one model flag. It does not lower a flag
  // raised earlier, so a test that changes model halfway must clear the old one itself. It also
  // turns the non-participating species off, so a test that wants them sets bWithNonPartiSpec
  // after this call.
  void Select(bool& flag) {
    bSpeciesAnalysis = bWithNonPartiSpec = false;
    bNonInteract = !IsInteractingSystemFlag(flag);
    flag = true;
  }
  // Compares addresses, not values: the argument must be the global itself, since a copy of it
  // would match none of the five and count as interacting. The five listed models are those for
  // which Select() sets bNonInteract.
  static bool IsInteractingSystemFlag(bool& flag) {
    return &flag != &bContinuousSDistribution && &flag != &b2dDistMFFAnalysis &&
           &flag != &b2dDistSFFAnalysis && &flag != &b2dDistSRAnalysis &&
           &flag != &bNonIdealSedimentation;
  }
  // Counts message boxes in the transcript by substring, so 0 proves that a box with that wording
  // did not appear.
  int Messages(const std::string& text) {
    int n = 0;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && e.text.find(text) != std::string::npos) n++;
    return n;
  }
};

}  // namespace

TEST_F(FieldMaps, ContinuousDistribution) {
  Select(bContinuousSDistribution);
  // Starts at 0 so that the 1 expected below can come from nothing but the ticked box.
  iFitPriorFrictionalRatio = 0;
  // The species count is an int, so a whole number is typed in place of the field's default text.
  Answer(320, {{"c1Edit", "55"}});
  W().CmFitParams();
  EXPECT_EQ(nDistribSpecies, 55);
  EXPECT_EQ(Smin, F("d1Edit"));
  EXPECT_EQ(Smax, F("s1Edit"));
  EXPECT_EQ(PriorFrictionalRatio, F("c3Edit"));
  EXPECT_EQ(iFitPriorFrictionalRatio, 1);
  EXPECT_EQ(AcceptedVarianceRatio, F("d2Edit"));
}

TEST_F(FieldMaps, TwoDimensionalDistributionsAndTheSolverFields) {
  Select(b2dDistMFFAnalysis);
  // Differs from the 2 typed into mxEdit, because the minimum and desired increases are derived
  // again when the maximum changes: here they become 0.1 and 0.4.
  MaxRelativeIncrease = 1.0;
  const std::string grid = dir_ + "g.2ddat";
  Write("g.2ddat", "1 1\n");
  // The grid file written above exists on disk before its path is typed. boEdit holds a number of
  // grid points in this dialog, hence the whole number 12.
  Answer(317, {{"boEdit", "12"}, {"filenameEdit", "res.2ddat"}, {"filenameEdit2", grid},
               {"grEdit", "800"}, {"mxEdit", "2"}});
  W().CmFitParams();
  EXPECT_EQ(Mmin2dfocus, F("d1Edit"));
  EXPECT_EQ(Mmax2dfocus, F("s1Edit"));
  EXPECT_EQ(Minc2dfocus, F("c1Edit"));
  EXPECT_EQ(ff0min2dfocus, F("d3Edit"));
  EXPECT_EQ(ff0max2dfocus, F("s3Edit"));
  EXPECT_EQ(ff0inc2dfocus, F("c4Edit"));
  EXPECT_EQ(MminCoarse2d, F("c3Edit"));
  EXPECT_EQ(MmaxCoarse2d, F("blEdit"));
  EXPECT_EQ(MngridCoarse2d, 12.0f);
  EXPECT_EQ(ff0minCoarse2d, F("d4Edit"));
  EXPECT_EQ(ff0maxCoarse2d, F("sgridEdit"));
  EXPECT_EQ(ff0incCoarse2d, F("mnEdit"));
  EXPECT_EQ(AcceptedVarianceRatio, F("d2Edit"));
  EXPECT_TRUE(bUse2grids2d && bUseGridFromFile && bExportNormalEquations);
  EXPECT_STREQ(RESULTSFILE2D, "res.2ddat");
  EXPECT_EQ(GRIDFILE2D, grid);
  EXPECT_EQ(piComponentExist[4], 0) << "the component switch carries the grid-file option";
  EXPECT_EQ(nGridSize, 800);
  EXPECT_DOUBLE_EQ(MinRelativeIncrease, 0.1);
  EXPECT_DOUBLE_EQ(DesiredRelativeIncrease, 0.4);

  // The same maximum again leaves the derived values; the grid file is taken only while the
  // grid comes from a file.
  MinRelativeIncrease = 0.3;
  // Neither 0.3 nor 0.7 is what a maximum of 2 gives (0.1 and 0.4), so a repeated derivation would
  // show. The maximum is typed as "2.0" to prove that the number is compared and not its text.
  DesiredRelativeIncrease = 0.7;
  // With comp4Ch unticked the grid no longer comes from a file, so the name typed beside it is
  // dropped and GRIDFILE2D keeps the path from the first run.
  Answer(317, {{"comp4Ch", "0"}, {"filenameEdit2", "other.2ddat"}, {"mxEdit", "2.0"}});
  W().CmFitParams();
  EXPECT_DOUBLE_EQ(MinRelativeIncrease, 0.3);
  EXPECT_DOUBLE_EQ(DesiredRelativeIncrease, 0.7);
  EXPECT_FALSE(bUseGridFromFile);
  EXPECT_EQ(GRIDFILE2D, grid);

  // s-R: the second axis is the Stokes radius.
  b2dDistMFFAnalysis = false;
  // The M-f/f0 flag had to be lowered first, as two model flags would otherwise be up together. In
  // dialog 319 the same fields feed other variables: boEdit, a point count before, now carries the
  // coarse s increment.
  b2dDistSRAnalysis = true;
  Answer(319, {{"comp4Ch", "0"}, {"mxEdit", "2"}});
  W().CmFitParams();
  EXPECT_EQ(Smin2dfocus, F("d1Edit"));
  EXPECT_EQ(Rmin2dfocus, F("d3Edit"));
  EXPECT_EQ(RincCoarse2d, F("mnEdit"));
  EXPECT_EQ(SincCoarse2d, F("boEdit"));
}

TEST_F(FieldMaps, GridSizesTheSolversCannotAllocateAreRefused) {
  Select(bNonIdealSedimentation);
  const int before = nGridSize;
  // One entry for each way to fail: too large for a 32-bit int, below the minimum of 10, negative,
  // fractional, and a number followed by text.
  for (const char* g : {"3e9", "5", "-100", "600.5", "600 points"}) {
    hb().clear();
    // A refused OK leaves the dialog open, so a second button is needed to leave it. Cancel ends
    // the command with the old grid size, and the check for no pending answers proves that both
    // buttons and the message box were used.
    Answer(315, {{"grEdit", g}}, {plat::IDOK, plat::IDCANCEL});
    hb().expectMessageBox("Invalid Entry", plat::IDOK);
    W().CmFitParams();
    EXPECT_EQ(nGridSize, before) << g;
    EXPECT_EQ(hb().pendingAnswers(), 0u) << g;
  }
  // A size between two whole numbers is refused saying why.
  hb().clear();
  Answer(315, {{"grEdit", "600.5"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Grid Size: 600.5 must be a whole number from 10 to 50000", plat::IDOK);
  W().CmFitParams();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(FieldMaps, NonIdealSedimentation) {
  Select(bNonIdealSedimentation);
  // The tolerance is typed in per cent and stored as a fraction: 0.5 becomes a FITTOL of 0.005.
  Answer(315, {{"toEdit", "0.5"}, {"grEdit", "600"}});
  W().CmFitParams();
  EXPECT_EQ(VarykcdepConcs, 1);
  EXPECT_EQ(kcdepSedcoeff, F("s1Edit"));
  EXPECT_EQ(VarykcdepSedcoeff, 1);
  EXPECT_EQ(kcdepDiffcoeff, F("d1Edit"));
  EXPECT_EQ(VarykcdepDiffcoeff, 1);
  EXPECT_EQ(kcdeps, F("c2Edit"));
  EXPECT_EQ(Varykcdeps, 1);
  EXPECT_EQ(kcdepd, F("c3Edit"));
  EXPECT_EQ(Varykcdepd, 1);
  EXPECT_TRUE(bRepulsiveCdep);
  EXPECT_FLOAT_EQ(FITTOL, 0.005f);
  EXPECT_EQ(nGridSize, 600);
  EXPECT_TRUE(bClaverieCN && bMovingGrid);
  // Not an interacting model: the species block takes the same fields.
  EXPECT_EQ(pfSed[1], F("s1Edit"));
  EXPECT_EQ(pfDiffCoeff[1], F("d1Edit"));
  EXPECT_EQ(pfConcentration[2], F("c2Edit"));
}

TEST_F(FieldMaps, MonomerNmerTakesEveryCommonRowAndItsConstants) {
  Select(bHomoNAssoc);
  bSedEqMassConservation = false;
  IncompetentFractA = 0.0f;
  // 0.125 has an exact float representation, so the exact comparison below shows that the unticked
  // virial option left the coefficient alone rather than storing the text of its field.
  EqSecondVirialB = 0.125f;
  // The incompetent fraction must lie from 0 to 1, and c2Edit and c3Edit hold oligomer sizes, so
  // these three need chosen values. They arrive as 0.25, ihomoassocn 3 and ihomoassocincompn 2.
  Answer(398, {{"s2Edit", "0.25"}, {"eqWithVirialBCh", "0"}, {"XSpecWithCh", "0"},
               {"c2Edit", "3"}, {"c3Edit", "2"}});
  W().CmFitParams();
  EXPECT_EQ(VaryCtotHetA, 1);
  EXPECT_EQ(AssocMassA, F("d1Edit"));
  EXPECT_EQ(VaryMassA, 1);
  EXPECT_EQ(SedCoeffMo, F("s3Edit"));
  EXPECT_EQ(VarySedMo, 1);
  EXPECT_EQ(SedCoeffDi, F("d3Edit"));
  EXPECT_EQ(VarySedDi, 1);
  EXPECT_EQ(IncompetentFractA, 0.25f);
  EXPECT_EQ(VaryIncompetentFractA, 1);
  EXPECT_EQ(logHetkoff, F("HetkoffEdit"));
  EXPECT_EQ(VarylogHetkoff, 1);
  EXPECT_TRUE(bNonidealSelfAssoc && bFitkcdepsSelfAssoc);
  EXPECT_FALSE(bNonidealHeteroAssoc);
  EXPECT_EQ(logkcdepsmgml, F("mnEdit"));
  EXPECT_FALSE(bWithEqNonIdeality);
  EXPECT_EQ(VaryEqSecondVirialB, 0);
  EXPECT_EQ(EqSecondVirialB, 0.125f) << "kept while the option is off";
  EXPECT_EQ(HomoAssocKa, F("s4Edit"));
  EXPECT_EQ(VaryHomoAssocKa, 1);
  EXPECT_EQ(ihomoassocn, 3);
  EXPECT_EQ(ihomoassocincompn, 2);
  EXPECT_TRUE(bSedEqMassConservation);
  EXPECT_FALSE(bWithNonPartiSpec);
  EXPECT_EQ(Messages("incompetent"), 0);
}

TEST_F(FieldMaps, MassBalanceOffWithoutEquilibriumDataIsSwitchedOnSilently) {
  Select(bHomoNAssoc);
  bSedEqMassConservation = false;
  // The incompetent fraction is typed as 0 because a nonzero one without mass balance brings up a
  // message of its own, which would spoil the check for silence.
  Answer(398, {{"s2Ch", "0"}, {"s2Edit", "0"}, {"eqWithVirialBCh", "0"}, {"XSpecWithCh", "0"}});
  W().CmFitParams();
  EXPECT_TRUE(bSedEqMassConservation);
  EXPECT_EQ(Messages("mass balance"), 0);
}

TEST_F(FieldMaps, TwoStepModelsDivertTheFourthComponentSwitch) {
  Select(bMonoDimerTetramer);
  // Starts at 1 so that the 0 expected below shows the command resetting it. In this dialog
  // comp4Ch sets VarySedOct148 and says nothing about a fourth component.
  piComponentExist[4] = 1;
  Answer(323, {{"s2Edit", "0"}, {"eqWithVirialBCh", "0"}, {"XSpecWithCh", "0"}});
  W().CmFitParams();
  EXPECT_EQ(SedCoeffMo148, F("s3Edit"));
  EXPECT_EQ(SedCoeffTe148, F("d3Edit"));
  EXPECT_EQ(SedCoeffOct148, F("boEdit"));
  EXPECT_EQ(VarySedOct148, 1);
  EXPECT_EQ(piComponentExist[4], 0) << "comp4Ch floats the s of the largest species";
  EXPECT_EQ(logKaMoTe148, F("s4Edit"));
  EXPECT_EQ(VarylogKaMoTe148, 1);
  EXPECT_EQ(logKaMoOct148, F("c2Edit"));
  EXPECT_EQ(VarylogKaMoOct148, 1);
  EXPECT_TRUE(Vary148SecondStepDiff);
  EXPECT_EQ(logHetkoff2, F("Hetkoff2Edit"));
  EXPECT_EQ(VarylogHetkoff2, 1);
  EXPECT_EQ(logHetkoff, F("HetkoffEdit"));
}

TEST_F(FieldMaps, OligomerSizesAreOrderedAndKeptInRange) {
  // The first text goes into d2Edit and the second into c4Edit; the wanted values are what the
  // model's two size parameters hold after OK.
  struct Case {
    bool* flag;
    int id;
    const char *first, *second;
    float wantFirst, wantSecond;
  };
  // For the m-mer/n-mer model 6 and 3 are swapped to 3 and 6, and the equal pair 4 and 4 becomes 4
  // and 5, so that n stays above m. The isodesmic sizes are independent steps: 2 and 1 stay as
  // typed, where a swap would give 1 and 2.
  const Case cases[] = {
      {&bMonoMmerNmer, 325, "6", "3", 3, 6},  {&bMonoMmerNmer, 325, "4", "4", 4, 5},
      {&b2StepIsodesmic, 565, "2", "1", 2, 1}, {&b2StepIsodesmic, 565, "3", "5", 3, 5},
  };
  for (const Case& k : cases) {
    // Select() raises one flag and lowers no other model, so the flag of the previous case has to
    // go first.
    bMonoMmerNmer = b2StepIsodesmic = false;
    Select(*k.flag);
    Answer(k.id, {{"d2Edit", k.first}, {"c4Edit", k.second}, {"s2Edit", "0"},
                  {"eqWithVirialBCh", "0"}, {"XSpecWithCh", "0"}});
    W().CmFitParams();
    if (k.flag == &bMonoMmerNmer) {
      EXPECT_EQ(MoMNassocM, k.wantFirst) << k.first << " " << k.second;
      EXPECT_EQ(MoMNassocN, k.wantSecond) << k.first << " " << k.second;
    } else {
      EXPECT_EQ(IsodeFirstStepN, k.wantFirst) << k.first;
      EXPECT_EQ(IsodeAddN, k.wantSecond) << k.second;
      EXPECT_EQ(IsodeSedcoeff1, F("s3Edit"));
      EXPECT_EQ(IsodeSedcoeff2, F("d3Edit"));
      EXPECT_EQ(IsodeSedcoeffExponent, F("boEdit"));
      EXPECT_EQ(logIsodeKStep1, F("s4Edit"));
      EXPECT_EQ(logIsodeKStep2, F("c2Edit"));
    }
  }
}

// The m-mer and n-mer sizes are oligomers the solvers count in ints: 0, -1, 1, 2.5 and 1e30
// (which reached an int cast undefined) are refused naming the field; 1e6 is taken.
TEST_F(FieldMaps, MmerNmerSizesOutsideTwoToAMillionAreRefusedNamingTheField) {
  Select(bMonoMmerNmer);
  for (const char* typed : {"0", "-1", "1", "2.5", "1e30", "1000000"}) {
    SCOPED_TRACE(typed);
    hb().clear();
    // Set again for each entry, so that a refusal is seen as n still being 6 whatever the entry
    // before it did.
    MoMNassocM = 3, MoMNassocN = 6;
    const bool taken = std::string(typed) == "1000000";
    const std::map<std::string, std::string> fields = {
        {"d2Edit", "3"}, {"c4Edit", typed}, {"s2Edit", "0"}, {"eqWithVirialBCh", "0"}, {"XSpecWithCh", "0"}};
    if (taken) {
      Answer(325, fields);
    } else {
      Answer(325, fields, {plat::IDOK, plat::IDCANCEL});
      // The message shows the parsed number in %g form and not the typed text, so "1e30" is
      // expected as "1e+30". The label is looked up from dialog and field, which ties the message
      // to c4Edit.
      hb().expectMessageBox(GlobalParamsFieldLabel(325, "c4Edit") + ": " + plat::CFormat("%g", std::atof(typed)) +
                                " must be a whole number from 2 to 1000000",
                            plat::IDOK);
    }
    W().CmFitParams();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(MoMNassocM, 3.0f);
    // One million is exactly representable as a float, so the upper limit can be compared without
    // a tolerance.
    EXPECT_EQ(MoMNassocN, taken ? 1e6f : 6.0f);
  }
}

// An incompetent fraction outside 0 to 1 is refused naming the field (it was once forced into
// range without a word); 0 and 1 themselves are taken; without mass balance it is set to 0
// with a message.
TEST_F(FieldMaps, IncompetentFractionOutsideZeroToOneIsRefusedAndNeedsMassBalance) {
  Select(bMonoDimer);
  struct Case {
    const char* typed;
    const char* massBalance;
    float want;  // -1: refused, the value stays
    int messages;
  };
  // Both limits, 0 and 1, are taken, and 1.5 and -0.2 lie just outside. The last case is a valid
  // 0.3 with mass balance off: it is stored as 0 after one message, and its fit flag is cleared
  // too.
  for (const Case& k : {Case{"1.5", "1", -1, 0}, Case{"-0.2", "1", -1, 0}, Case{"1", "1", 1.0f, 0},
                        Case{"0", "1", 0.0f, 0}, Case{"0.3", "0", 0.0f, 1}}) {
    SCOPED_TRACE(k.typed);
    hb().clear();
    // 0.25 is none of the typed values, so a refused entry can be told from one that was stored or
    // forced to a limit.
    IncompetentFractA = 0.25f;
    const std::map<std::string, std::string> typed = {
        {"s2Edit", k.typed}, {"s2Ch", k.massBalance}, {"eqWithVirialBCh", "0"}, {"XSpecWithCh", "0"}};
    if (k.want < 0) {
      Answer(321, typed, {plat::IDOK, plat::IDCANCEL});
      hb().expectMessageBox(std::string("Invalid Entry\nincompetent fraction: ") + k.typed + " must be from 0 to 1",
                            plat::IDOK);
    } else {
      Answer(321, typed);
    }
    if (k.messages) hb().expectMessageBox("requires mass balance constraint", plat::IDOK);
    W().CmFitParams();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(IncompetentFractA, k.want < 0 ? 0.25f : k.want);
    if (k.messages) EXPECT_EQ(VaryIncompetentFractA, 0);
    // The other fields of an accepted dialog must still arrive, even when the fraction itself was
    // set back to 0.
    if (k.want >= 0) EXPECT_EQ(logKaMoDi, F("s4Edit"));
  }
}

// The loading concentration (uM) and the extinction coefficient of experiment 1 that the
// monomer-dimer dialog shows are kept where typed (they were dropped without a word), so the
// dialog opened again shows them.
TEST_F(FieldMaps, MonomerDimerKeepsATypedConcentrationAndExtinction) {
  Select(bMonoDimer);
  CExperiment* e = Add(1, SEDVELOCITY);
  e->xExtinctionCoeffA = 50000.0f;
  CtotHetA = 1e-6f;
  // The concentration is typed in micromolar and stored in molar: 3.5 becomes 3.5e-6. The
  // extinction coefficient goes unscaled into experiment 1, which therefore has to be added before
  // the command runs.
  Answer(321, {{"c1Edit", "3.5"}, {"s1Edit", "41000"}, {"s2Edit", "0"}, {"eqWithVirialBCh", "0"},
               {"XSpecWithCh", "0"}});
  W().CmFitParams();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FLOAT_EQ(CtotHetA, 3.5e-6f);
  EXPECT_EQ(e->xExtinctionCoeffA, 41000.0f);
}

TEST_F(FieldMaps, NonParticipatingSpeciesMassAndVolumeArePositive) {
  Select(bMonoDimer);
  // Must follow Select(), which clears it; with the option on, the command opens variant 706
  // instead of 321.
  bWithNonPartiSpec = true;
  // Mass and volume lose their minus sign, so -50000 becomes 50000 and -0.7 becomes 0.7. The
  // s-value keeps its sign, and -1.5 stays -1.5.
  Answer(706, {{"XSpecEditM", "-50000"}, {"XSpecEditV", "-0.7"}, {"XSpecEditS", "-1.5"},
               {"XSpecCCh", "0"}, {"s2Edit", "0"}, {"eqWithVirialBCh", "0"}});
  W().CmFitParams();
  EXPECT_DOUBLE_EQ(NonPartiMass, 50000.0);
  EXPECT_DOUBLE_EQ(NonPartiVbar, 0.7);
  EXPECT_DOUBLE_EQ(NonPartiS, -1.5);
  EXPECT_TRUE(bFitNonPartiMass && bFitNonPartiVbar && bFitNonPartiS);
  EXPECT_FALSE(bFitNonPartiConc);
  EXPECT_TRUE(bWithNonPartiSpec);
}

TEST_F(FieldMaps, AnisotropyVariantLeavesTheSolverSettingsExactlyAsTheyWere) {
  Select(bMonoDimer);
  bXpContainAnisotropy = true;
  // More digits than a short display format would hold, so a tolerance or maximum that went
  // through a text field and back would come out changed.
  FITTOL = 0.0012345f;
  MaxRelativeIncrease = 1.23456789;
  // In this variant toEdit and mxEdit carry the two anisotropies instead of the solver's tolerance
  // and maximum increase. A negative anisotropy is accepted as typed.
  Answer(1053, {{"toEdit", "-0.25"}, {"mxEdit", "0.3"}, {"s2Edit", "0"}, {"eqWithVirialBCh", "0"},
                {"XSpecWithCh", "0"}});
  W().CmFitParams();
  EXPECT_EQ(AnisoA, -0.25f);
  EXPECT_EQ(AnisoAA, 0.3f);
  EXPECT_EQ(VaryAnisoA, 1);
  EXPECT_EQ(VaryAnisoAA, 1);
  EXPECT_EQ(FITTOL, 0.0012345f);
  EXPECT_EQ(MaxRelativeIncrease, 1.23456789);
  bXpContainAnisotropy = false;
}

TEST_F(FieldMaps, SingleSpeciesResetsTheAssociationOptions) {
  Select(bIASingleSpec);
  // The association options, fit flags and incompetent size are all set away from the values
  // expected afterwards, so the test shows that choosing a single species clears leftovers from an
  // earlier model.
  bWithNonPartiSpec = bNonidealSelfAssoc = bWithEqNonIdeality = true;
  IncompetentFractA = 0.5f;
  VarylogKaMoDi = VarySedDi = VarylogHetkoff = 1;
  ihomoassocincompn = 3;
  Answer(907);
  W().CmFitParams();
  EXPECT_EQ(SedCoeffMo, F("s3Edit"));
  EXPECT_EQ(AssocMassA, F("d1Edit"));
  EXPECT_FALSE(bWithNonPartiSpec || bNonidealSelfAssoc || bWithEqNonIdeality);
  EXPECT_EQ(IncompetentFractA, 0.0f);
  EXPECT_EQ(VarylogKaMoDi + VarySedDi + VarylogHetkoff, 0);
  EXPECT_EQ(ihomoassocincompn, 1);
}

TEST_F(FieldMaps, SwitchingOnNonParticipatingSpeciesReopensTheDialogOnce) {
  Select(bMonoDimer);
  bWithNonPartiSpec = false;
  // Cancel after ticking changes nothing.
  Answer(321, {{"XSpecWithCh", "1"}}, {plat::IDCANCEL});
  W().CmFitParams();
  EXPECT_FALSE(bWithNonPartiSpec);
  // OK opens the variant with the species group; the menu item is inserted once.
  Answer(321, {{"XSpecWithCh", "1"}, {"s2Edit", "0"}, {"eqWithVirialBCh", "0"}});
  // Queued second because the dialogs appear in this order within one CmFitParams() call: OK in
  // 321 with the box ticked leads straight to 706, which is accepted as shown.
  hb().expectDialog("706", {});
  W().CmFitParams();
  EXPECT_TRUE(bWithNonPartiSpec);
  EXPECT_TRUE(bNonPartiSpecMenu);
  EXPECT_NE(M().find(CM_LOCALCONCNONPARTI), nullptr);
}
