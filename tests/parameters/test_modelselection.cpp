// Model selection: every command of the model table, the presets, the ITC linkage check and
// the classification queries.
#include <gtest/gtest.h>

#include "distributions/distribstate.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "param_fixture.h"
#include "parameters/globalparams.h"
#include "kit/cwinplot.h"
#include "resources/commandids.h"

using ModelSelection = ModelWindowTest;

namespace {
// Experiment-type summary that suits the ITC linkage command `id`.
void SuitItc(int id) {
  bAllXpITC = true;
  bAllXpITC_saltVariation = id == 567;
  bAllXpITC_TemperatureVariation = id == 568 || id == 569;
  bAllXpITC_BufferVariation = id == 569 || id == 575;
  bAllXpITC_pHVariation = id == 569;
}
}  // namespace

TEST_F(ModelSelection, EveryRowSetsOneFlagTheQueriesAgreeAndOneItemIsMarked) {
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  ASSERT_EQ(n, 41);
  W().CmHetABC();  // away from the start-up model, so that its command selects it again
  for (int i = 0; i < n; i++) {
    const ModelRow& r = rows[i];
    if (r.id == 520 || r.sequence == ModelSequence::TwoD) continue;  // below
    SuitItc(r.id);
    if (r.itc != ItcLinkage::None) M().insertBefore(267, plat::MenuItem::command(r.text, r.id));
    ASSERT_TRUE(W().Command(r.id)) << r.id;
    EXPECT_TRUE(*r.flag) << r.method;
    EXPECT_EQ(SetFlags(), 1) << r.method;
    EXPECT_EQ(Marked(), std::vector<int>{r.id}) << r.method;
    InteractingModelMacroscopicSpeciesNumber = 0;
    EXPECT_EQ(IsInteractingSystem(), r.components > 0) << r.method;
    EXPECT_EQ(InteractingModelMacroscopicSpeciesNumber, r.speciesCount) << r.method;
    EXPECT_EQ(IsOneComponentInteractingSystem(), r.components == 1) << r.method;
    EXPECT_EQ(IsTwoComponentInteractingSystem(), r.components == 2) << r.method;
    EXPECT_EQ(IsThreeComponentInteractingSystem(), r.components == 3) << r.method;
    EXPECT_EQ(IsQuadComponentInteractingSystem(), r.components == 4) << r.method;
    EXPECT_EQ(bNonInteract, r.components == 0 && r.sequence != ModelSequence::NonIdeal) << r.method;
    if (r.sequence != ModelSequence::MassBalance) {
      EXPECT_NE(pGLOBALpersistentModel, nullptr) << r.method;
    }
    if (r.itc != ItcLinkage::None) M().remove(r.id);
  }
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(ModelSelection, CommandsReachableOnlyFromCode) {
  W().CmContinuousSDistribution();
  EXPECT_TRUE(bContinuousSDistribution);
  EXPECT_FALSE(bSimulateSeparateExperiments);
  EXPECT_TRUE(bGlobalFitTotalConcs);
  W().Cm2dLoadPreviousData();
  EXPECT_TRUE(b2dDistMFFAnalysis);
  EXPECT_EQ(SetFlags(), 1);
  EXPECT_EQ(DistributionPlotType, M_FF_2dDISTRIBUTION);
  W().Cm2dPlotSD();
  EXPECT_EQ(DistributionPlotType, S_D_2dDISTRIBUTION);
  EXPECT_TRUE(b2dDistMFFAnalysis) << "the plot choice selects no model";
}

TEST_F(ModelSelection, ReselectingTheSelectedModelChangesNothing) {
  W().CmHetABC();
  CInteractionModel* table = pGLOBALpersistentModel;
  FITTOL = 0.5f;
  VarylogHetKa = 1;
  W().CmHetABC();
  EXPECT_EQ(pGLOBALpersistentModel, table);
  EXPECT_EQ(FITTOL, 0.5f);
  EXPECT_EQ(VarylogHetKa, 1);
  W().CmMonoDimer();
  EXPECT_NE(pGLOBALpersistentModel, nullptr);
  EXPECT_FALSE(bHetABC);
}

TEST_F(ModelSelection, ToleranceAndDetectionLimitByKindOfCommand) {
  FITTOL = 0.01f;
  W().CmSpeciesAnalysis();  // selected already at start: nothing happens
  W().CmVelBoundSlope();
  EXPECT_EQ(FITTOL, 0.01f);
  EXPECT_EQ(concdetectionlimit, 0.001f);
  W().CmHetABC2Site();
  EXPECT_EQ(FITTOL, 0.001f);
  EXPECT_EQ(concdetectionlimit, 4e-8f);
  EXPECT_FALSE(bSedEqMassConservation);
  FITTOL = 0.2f;
  W().CmNonidealSedimentation();
  EXPECT_EQ(FITTOL, 0.2f);
  EXPECT_EQ(concdetectionlimit, 4e-8f);
  W().CmHetABCTriple();
  EXPECT_TRUE(bSedEqMassConservation);
}

TEST_F(ModelSelection, InteractionModelsSwitchOnMandSFirst) {
  Add(1, SEDVELOCITY);
  bFitMandS = false;
  W().CmMixContiDisc();
  EXPECT_FALSE(bFitMandS) << "distribution commands leave it";
  W().CmMonoDimer();
  EXPECT_TRUE(bFitMandS);
  EXPECT_TRUE(M().find(217)->checked);
}

TEST_F(ModelSelection, MassBalanceScalesSmallLoadingsAndKeepsTheTable) {
  W().CmHetABC();
  CInteractionModel* table = pGLOBALpersistentModel;
  const float loads[] = {1e-6f, 2e-6f, 1e-6f};
  for (int x = 1; x <= 3; x++) {
    CExperiment* e = Add(x, SEDVELOCITY);
    e->SetLoadDefaults();
    e->pLocalConcentrations[1] = loads[x - 1];
  }
  ppAllExperiments[3]->bIsActive = false;
  W().CmSpeciesMassBalance();
  EXPECT_FLOAT_EQ(ppAllExperiments[1]->pLocalConcentrations[1], 0.1f);
  EXPECT_FLOAT_EQ(ppAllExperiments[2]->pLocalConcentrations[1], 2e-6f);
  EXPECT_FLOAT_EQ(ppAllExperiments[3]->pLocalConcentrations[1], 1e-6f);
  EXPECT_EQ(pGLOBALpersistentModel, table);
  EXPECT_EQ(piVaryConc[1], 1);
  EXPECT_FALSE(bAutoVaryConc);
}

TEST_F(ModelSelection, ItcLinkageRefusals) {
  struct Case {
    int id;
    bool all, t, b, p, s;
    const char* message;
  };
  const Case cases[] = {
      {568, true, true, false, false, true, "cannot have variation of salt concentration"},
      {568, false, true, false, false, false, "for this model, need only variable temperature"},
      {567, true, true, false, false, true, "can't analyze variation of salt with variable T"},
      {567, true, false, false, false, false, "require variation of salt concentration"},
      {569, true, true, true, false, false, "need data from variable pH, T, and buffer"},
      {575, true, false, true, true, false, "cannot have variation of pH"},
      {575, true, true, true, false, false, "cannot have variation of temperature"},
  };
  W().CmHetABC();
  for (const Case& c : cases) {
    bAllXpITC = c.all;
    bAllXpITC_TemperatureVariation = c.t;
    bAllXpITC_BufferVariation = c.b;
    bAllXpITC_pHVariation = c.p;
    bAllXpITC_saltVariation = c.s;
    hb().clear();
    hb().expectMessageBox("ERROR", plat::IDOK);
    W().Command(c.id);
    auto t = hb().transcript();
    ASSERT_EQ(t.size(), 1u) << c.id;
    EXPECT_NE(t[0].text.find(c.message), std::string::npos) << c.id << ": " << t[0].text;
    EXPECT_TRUE(bHetABC) << "the previous model stays";
    EXPECT_EQ(SetFlags(), 1);
  }
}

TEST_F(ModelSelection, PresetsAroundTheParameterFile) {
  Add(1, SEDVELOCITY)->InitializeSpectralChangeArrays();
  ppAllExperiments[1]->piFitSpectralChanges[2] = ppAllExperiments[1]->piFitSpectralChanges[5] = 1;
  ppAllExperiments[1]->piFitSpectralChanges[3] = 1;
  VaryAnisoBAABratio = VarySHetABC = 1;
  W().CmHetABC2SiteCompMACRO();
  EXPECT_EQ(logCoopAB12, -0.60206f);
  EXPECT_EQ(logHetAB2Ccoop, -0.60206f);
  EXPECT_EQ(SHetABC, 1.0f);
  EXPECT_EQ(VaryAnisoBAABratio + VarySHetABC, 0);
  EXPECT_EQ(ppAllExperiments[1]->piFitSpectralChanges[2] + ppAllExperiments[1]->piFitSpectralChanges[5], 0);
  EXPECT_EQ(ppAllExperiments[1]->piFitSpectralChanges[3], 1);

  VaryHetEnthalpyddABC = 3;
  W().CmHetABCTripleComp();
  EXPECT_EQ(SHetAC, 7.0f);
  EXPECT_EQ(HetEnthalpyAC, -8.0f);
  EXPECT_EQ(logHetABCcoop, 0.0f);
  EXPECT_EQ(VaryHetEnthalpyddABC, 0);

  logKaMoDi = 4.0f;
  VarySedDi = 1;
  bWithNonPartiSpec = true;
  W().CmIASingleSpec();
  EXPECT_EQ(logKaMoDi, 0.0f);
  EXPECT_EQ(ihomoassocn, 1);
  EXPECT_EQ(VarySedDi, 0);
  EXPECT_FALSE(bWithNonPartiSpec);

  IsodeFirstStepN = 4;
  W().CmIsodesmic();
  EXPECT_EQ(IsodeFirstStepN, 2);
  EXPECT_EQ(logIsodeKStep1, 5.0f);
}

TEST_F(ModelSelection, UnCheckAllSystemsClearsExactlyItsLists) {
  W().CmHetABTrimer();
  VarySHetABBB = VaryHetEnthalpyABBB = 1;
  VarylogHetkoff = VaryMassA = VarySHetC = VarylogHetKa = 1;
  CtotHetBCorrection = 2.0;
  bIsoConcCorrectionFitB = bVaryVBAR = bFitNonPartiConc = true;
  VaryGlobalITCCellConcCorrection = 1;
  InteractingModelMacroscopicSpeciesNumber = 5;
  bITCGlobalCompositionWarned2 = bIsothermCorrectionWarned = true;
  W().UnCheckAllSystems();
  EXPECT_EQ(VarySHetABBB + VaryHetEnthalpyABBB, 2) << "in neither list";
  EXPECT_EQ(VarylogHetkoff + VaryMassA + VarySHetC + VarylogHetKa, 0);
  EXPECT_EQ(CtotHetBCorrection, 1.0);
  EXPECT_FALSE(bIsoConcCorrectionFitB || bVaryVBAR || bFitNonPartiConc);
  EXPECT_EQ(VaryGlobalITCCellConcCorrection, 0);
  EXPECT_EQ(InteractingModelMacroscopicSpeciesNumber, 0);
  EXPECT_FALSE(bITCGlobalCompositionWarned2 || bIsothermCorrectionWarned);
  EXPECT_EQ(SetFlags(), 0);
  EXPECT_TRUE(Marked().empty());
}

TEST_F(ModelSelection, InstantaneousReactionNoticeOnlyWithVelocityData) {
  W().CmHetABBCTriple();
  EXPECT_EQ(Count("messagebox"), 0);
  W().CmHetABC();
  Add(1, SEDVELOCITY);
  hb().expectMessageBox("ATTENTION", plat::IDOK);
  W().CmHetABBCCTriple();
  EXPECT_EQ(Count("messagebox", "ATTENTION"), 1);
  EXPECT_TRUE(bHetABBCCTriple);
}

TEST_F(ModelSelection, FalseQueriesKeepTheStoredCount) {
  W().CmHetABCTriple();
  EXPECT_TRUE(IsThreeComponentInteractingSystem());
  EXPECT_EQ(InteractingModelMacroscopicSpeciesNumber, 6);
  EXPECT_FALSE(IsTwoComponentInteractingSystem());
  EXPECT_EQ(InteractingModelMacroscopicSpeciesNumber, 6);
  W().CmNonidealSedimentation();
  EXPECT_FALSE(IsInteractingSystem());
  EXPECT_EQ(InteractingModelMacroscopicSpeciesNumber, 0);
}

TEST_F(ModelSelection, MultiWavelengthAssignNeedsItsModeAndData) {
  W().CmMultiWLAssign();
  W().CmMultiWLContiDisc();
  ASSERT_NE(M().find(806), nullptr);
  W().CmMultiWLAssign();  // no experiment: nothing asked
  EXPECT_EQ(Count("messagebox"), 0);
  W().CmHetABC();
  EXPECT_EQ(M().find(806), nullptr);
}

// The distribution plot takes the lower part of the drawing space from the panels. Switching
// between the modes that show it (multi-signal, fluorescence, hybrid c(s)) lays it out as the
// first selection did, and a model without it gives the panels their whole height back.
TEST_F(ModelSelection, DistributionPlotKeepsItsPlaceOverModelSwitches) {
  const int fullBottom = CExperiment::AllXFrameBottom;
  W().CmMixContiDisc();
  ASSERT_NE(pMCDPlot, nullptr);
  const int top = pMCDPlot->YODMax, bottom = pMCDPlot->YODMin, panels = CExperiment::AllXFrameBottom;
  EXPECT_EQ(top, CONTINFRAMETOP);
  EXPECT_EQ(bottom, fullBottom);
  EXPECT_LT(panels, top);
  for (int id : {CM_MULTIWLCONTIDISC, CM_MONOCHROMFLOMULTICONTIDISC, CM_MIXCONTIDISC, CM_GLOBALMIXCONTIDISC,
                 CM_MIXCONTIDISC}) {
    ASSERT_TRUE(W().Command(id)) << id;
    ASSERT_NE(pMCDPlot, nullptr) << id;
    EXPECT_EQ(pMCDPlot->YODMax, top) << id;
    EXPECT_EQ(pMCDPlot->YODMin, bottom) << id;
    EXPECT_EQ(CExperiment::AllXFrameBottom, panels) << id;
  }
  W().CmSpeciesAnalysis();
  EXPECT_EQ(pMCDPlot, nullptr);
  EXPECT_EQ(CExperiment::AllXFrameBottom, fullBottom);
}

// Loadings a species analysis solved (signal: a total, species 2 as a fraction) become molar
// through each component's signal increment; where the increment is 0 no conversion exists and
// the loading is the 1 uM default. Loadings typed as molar are left alone.
TEST_F(ModelSelection, SolvedSignalLoadingsBecomeMolarOnlyThroughTheSignalIncrement) {
  piComponentExist[1] = piComponentExist[2] = 1;
  for (int x = 1; x <= 2; x++) {
    CExperiment* e = Add(x, SEDVELOCITY);
    e->SetLoadDefaults();
    e->Pathlength = 1.2f;
    e->xConcentrationFactor = 1.0f;
    e->xExtinctionCoeffA = 5e4f;
    e->xExtinctionCoeffB = 0.0f;  // B carries no signal
    e->pLocalConcentrations[1] = 1.2f;
    e->pLocalConcentrations[2] = 0.25f;
    e->pLocalConcentrations[3] = e->pLocalConcentrations[4] = 0.0f;  // no part in the run
  }
  ppAllExperiments[1]->bLoadingsInSignalUnits = true;
  W().CmHetABC();
  const float* lc = ppAllExperiments[1]->pLocalConcentrations;
  EXPECT_FLOAT_EQ(lc[1], 0.9f / 6e4f);
  EXPECT_FLOAT_EQ(lc[2], 1e-6f);
  EXPECT_FALSE(ppAllExperiments[1]->bLoadingsInSignalUnits);
  EXPECT_FLOAT_EQ(ppAllExperiments[2]->pLocalConcentrations[1], 1.2f) << "typed, so molar already";
  EXPECT_FLOAT_EQ(ppAllExperiments[2]->pLocalConcentrations[2], 0.25f);
}

// The loadings a species run leaves say by themselves which species took part, so that they
// convert alike in a session whose species list is another: species 1 unchecked, its stale
// loading is cleared, and species 2's signal becomes B whatever species the session knows.
TEST_F(ModelSelection, SignalLoadingsSayWhichSpeciesTookPart) {
  W().CmSpeciesAnalysis();
  CExperiment* e = Add(1, SEDVELOCITY);
  e->SetLoadDefaults();
  e->Pathlength = 1.0f;
  e->xConcentrationFactor = 1.0f;
  e->xExtinctionCoeffA = e->xExtinctionCoeffB = 5e4f;
  float* lc = e->pLocalConcentrations;
  lc[1] = 7.0f;  // left from before species 1 was unchecked
  lc[2] = 0.6f;
  lc[3] = 0.2f;
  lc[4] = 0.0f;
  piComponentExist[1] = 0;
  piComponentExist[2] = piComponentExist[3] = 1;
  piComponentExist[4] = 0;
  e->MakeConcsToC1Fractions();
  EXPECT_FLOAT_EQ(lc[1], 0.0f);
  EXPECT_FLOAT_EQ(lc[2], 0.8f);
  EXPECT_FLOAT_EQ(lc[3], 0.25f);
  piComponentExist[2] = piComponentExist[3] = 0;  // another session's species list
  piComponentExist[1] = 1;
  W().CmHetABC();
  EXPECT_FLOAT_EQ(lc[1], 1e-6f) << "no species 1: the default";
  EXPECT_FLOAT_EQ(lc[2], 0.6f / 5e4f);
}

// The c(s) dialog returns its s range through species 1's M and s fields. A switch from c(s) to
// the discrete distribution (which has no default parameter file of its own yet) starts species 1
// from its start values, and its dialog takes them at OK; a switch from another species model
// keeps the species as they were fitted.
TEST_F(ModelSelection, SwitchToASpeciesModelKeepsSpeciesOnlyFromAnotherSpeciesModel) {
  ASSERT_TRUE(bFitMandS);
  W().CmContinuousSDistribution();
  hb().expectDialog("320", {{406, "0.5"}, {407, "15"}});
  W().CmFitParams();
  ASSERT_EQ(Smin, 0.5f);
  ASSERT_EQ(Smax, 15.0f);
  W().CmDiscreteDistribution();
  ASSERT_TRUE(bDiscreteDistribution);
  EXPECT_EQ(pfDiffCoeff[1], 50000.0f);
  EXPECT_EQ(pfSed[1], 4.0f);
  EXPECT_EQ(piComponentExist[1], 1);
  hb().expectDialog("307", {});
  EXPECT_NO_THROW(W().CmFitParams()) << "the dialog refused the values it showed";
  EXPECT_EQ(pfDiffCoeff[1], 50000.0f);
  EXPECT_EQ(pfSed[1], 4.0f);

  W().CmSpeciesAnalysis();
  pfDiffCoeff[1] = 31000.0f;
  pfSed[1] = 5.5f;
  pfDiffCoeff[2] = 120000.0f;
  W().CmDiscreteDistribution();
  EXPECT_EQ(pfDiffCoeff[1], 31000.0f);
  EXPECT_EQ(pfSed[1], 5.5f);
  EXPECT_EQ(pfDiffCoeff[2], 120000.0f);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}
