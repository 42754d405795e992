// The parameter store: start values, the row table, and the operations on the store as a whole.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "param_fixture.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "resources/commandids.h"
#include "shell/paths.h"

// Each test runs in its own process under CTest, so the globals hold their load-time values.
TEST(ParameterStore, EveryRowHoldsItsStartValueAndTheNonZeroFlagsAreTheListedOnes) {
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  // A lower bound only, so rows can be added without changing the test.
  ASSERT_GT(n, 150);
  std::set<std::string> names;
  std::set<std::string> floated;
  for (int i = 0; i < n; i++) {
    // Rows are looked up by name, so a name may occur once only; insert reports false for a
    // repeated one.
    EXPECT_TRUE(names.insert(rows[i].name).second) << "twice: " << rows[i].name;
    EXPECT_EQ(ParameterValue(rows[i]), rows[i].start) << rows[i].name;
    // A row without a float switch has a null pointer here, and some switches are bools. Reading a
    // bool through an int pointer would take in the bytes next to it, so those rows are left out.
    if (rows[i].vary && !rows[i].varyIsBool && *static_cast<const int*>(rows[i].vary) != 0)
      floated.insert(rows[i].name);
  }
  EXPECT_EQ(floated, (std::set<std::string>{"logHetKa", "HomoAssocKa", "logKaMoDi", "SedCoeffMo",
                                            "SedCoeffDi", "HetEnthalpyddABC"}));
  // The set above only shows that the flag is not 0. This one starts at 3, not at 1, so code that
  // tests for 1 would miss it.
  EXPECT_EQ(VaryHetEnthalpyddABC, 3);
}

TEST(ParameterStore, StartValuesTypesAndSpellingsAsGiven) {
  struct Case {
    const char* name;
    double value;
    ParamType type;
  };
  const Case cases[] = {
      {"fVaryVBARSmax", 100, ParamType::Float},  {"HYDRATION", 0.3f, ParamType::Float},
      {"AssocMassB", 45000, ParamType::Float},   {"SHetA", 3.5, ParamType::Float},
      {"logKb2b1ratio", -0.60206f, ParamType::Float},
      {"HetEnthalphyAB2Cratio", 1, ParamType::Float},
      {"NonPartiMass", 1000, ParamType::Double}, {"CtotHetDCorrection", 1.0, ParamType::Double},
      {"VelBoundFraction", 0.8, ParamType::Double}, {"IsodeFirstStepN", 2, ParamType::Int},
      {"ihomoassocn", 2, ParamType::Int},        {"bHetAABBCC2SiteClosure", 1, ParamType::Bool},
      {"bRepulsiveCdep", 1, ParamType::Bool},    {"deltaCpprotonationfree", 0.005f, ParamType::Float},
      {"logKaMoOct148", 7.4048f, ParamType::Float}, {"CtotHetD", 0, ParamType::Float}};
  for (const Case& c : cases) {
    const ParamRow* r = FindParameterRow(c.name);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(r->type, c.type) << c.name;
    // The relative part allows for float rounding, for example 0.045 on 45000. The small absolute
    // part is what remains for an expected value of 0, as for CtotHetD.
    EXPECT_NEAR(ParameterValue(*r), c.value, 1e-6 * std::fabs(c.value) + 1e-9) << c.name;
  }
  // This start value is not free: it follows from the five other constants, so that both ways of
  // building the complex give the same total. Whoever changes one of their start values must
  // change this one as well.
  EXPECT_NEAR(logKb2b1ratio, 2 * logHetKaA2 + logKa2Ka1ratio + logHetKaAMoDi - 2 * logHetKaB2 - logHetKaBMoDi, 1e-6);
  // The model flags at load: the species analysis alone.
  EXPECT_TRUE(bSpeciesAnalysis);
  EXPECT_TRUE(bNonInteract && bAutoVaryConc && bFitMandS && bSimulateSeparateExperiments);
  EXPECT_FALSE(bContinuous || bNonIdealMode);
  int nm = 0, set = 0;
  const ModelRow* models = ModelRows(&nm);
  // Each flag adds 0 or 1, so a sum of 1 means that exactly one model is selected.
  for (int i = 0; i < nm; i++) set += *models[i].flag;
  EXPECT_EQ(set, 1);
}

TEST(ParameterStore, MembershipFollowsTheModels) {
  struct Case {
    const char* param;
    const char* model;
    bool owned;
  };
  // Several rows test a near miss as well: SHetABB belongs to the two-site model but not to the
  // simple one, and the trimer owns logHetkoff2trimer but not logHetkoff2.
  const Case cases[] = {
      {"SHetABB", "bHetABC2Site", true},         {"SHetABB", "bHetABC", false},
      {"logHetkoff2trimer", "bHetABTrimer", true}, {"logHetkoff2", "bHetABTrimer", false},
      {"logKb2b1ratio", "bHetAABBCC2Site", true}, {"SHetAB", "bHetABBCTriple", false},
      {"logKa25", "bHetABCGlobalITCBuffer", true}, {"AnisoA", "bHetABTrimer", false},
      {"AssocMassD", "bQuadABCD", true},          {"VelBoundFraction", "bVelBoundSlope", true},
      {"bFitMandS", "bSpeciesAnalysis", true},    {"MoMNassocN", "bMonoMmerNmer", true}};
  for (const Case& c : cases)
    EXPECT_EQ(ParameterOwnedBy(*FindParameterRow(c.param), c.model), c.owned) << c.param << " " << c.model;
  EXPECT_EQ(FindParameterRow("SHetAB")->gate, ParamGate::SValue);
  EXPECT_EQ(FindParameterRow("logHetkoffAC")->gate, ParamGate::Koff);
  EXPECT_EQ(FindParameterRow("HetEnthalpyddABCD")->gate, ParamGate::Enthalpy);
}

TEST(ParameterStore, InitializeParameterGivesOneComponentUnlessAFileWasRead) {
  // Leftovers that the call has to remove: a third component and a floated concentration.
  piComponentExist[3] = 1;
  piVaryConc[1] = 1;
  InitializeParameter();
  EXPECT_EQ(piComponentExist[1], 1);
  EXPECT_EQ(piComponentExist[3], 0);
  EXPECT_FLOAT_EQ(pfConcentration[1], 0.5f);
  EXPECT_FLOAT_EQ(pfSed[1], 4.0f);
  EXPECT_FLOAT_EQ(pfDiffCoeff[1], 50000.0f) << "M under the M-and-s switch";
  EXPECT_EQ(piVaryConc[1] + piVarySed[1] + piVaryDiffCoeff[1], 0);
  bFitMandS = false;
  InitializeParameter();
  // The same array holds M while bFitMandS is on and D while it is off, so the default changes
  // from 50000 to 5 with the switch.
  EXPECT_FLOAT_EQ(pfDiffCoeff[1], 5.0f);
  // Once a parameter file has been read, the call must leave the values alone, so the 9 set here
  // survives.
  bStartupParametersRead = true;
  pfSed[1] = 9.0f;
  InitializeParameter();
  EXPECT_FLOAT_EQ(pfSed[1], 9.0f);
  bStartupParametersRead = false;
  bFitMandS = true;
}

namespace {
// Floats every listed flag.
void FloatAll() {
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  // The rows hold const pointers to globals that are themselves writable, hence the cast. Bool
  // switches are skipped because writing an int through them would overwrite the bytes beside
  // them.
  for (int i = 0; i < n; i++)
    if (rows[i].vary && !rows[i].varyIsBool) *const_cast<int*>(static_cast<const int*>(rows[i].vary)) = 1;
  // These flags are an array with one entry per species, used from index 1, and are set here on
  // their own.
  for (int i = 1; i <= 4; i++) piVarySed[i] = 1;
}
// Sets the summary of loaded data by hand, without experiments. bXpContainSwIsotherm is always
// cleared, so a case that needs it must set it after this call.
void SetKinds(bool itc, bool sv, bool allEq, bool allItc, bool allDls, bool allIso) {
  bXpContainITC = itc;
  bXpContainSVEL = sv;
  bAllXpEquilibrium = allEq;
  bAllXpITC = allItc;
  bAllXpDLS = allDls;
  bAllXpIsotherm = allIso;
  bXpContainSVELorDLS = sv || allDls;
  bXpContainSwIsotherm = false;
}
}  // namespace

TEST(ParameterStore, PreCheckClearsWhatTheLoadedExperimentsCannotDetermine) {
  FloatAll();
  SetKinds(false, true, false, false, false, false);  // velocity only
  // The check only takes float flags away, so every case starts with FloatAll. Velocity data carry
  // no heat, so the enthalpies listed next are cleared, while s values and off rates stay.
  PreCheckFloatingParamsForXps();
  for (int* f : {&VaryHetEnthalpyAB, &VaryHetEnthalpyddABC, &VaryHetEnthalpyddABCD, &VaryHetEnthalphyAB2Cratio})
    EXPECT_EQ(*f, 0);
  for (int* f : {&VarySHetAB, &VarySedMo, &VarylogHetkoff, &VaryHetEnthalpyABBB}) EXPECT_EQ(*f, 1);
  EXPECT_EQ(piVarySed[1], 1);

  FloatAll();
  SetKinds(true, false, false, true, false, false);  // ITC only
  // ITC is the reverse case: s values, masses and off rates are cleared, and the enthalpies stay
  // floated.
  PreCheckFloatingParamsForXps();
  for (int* f : {&VarySHetAB, &VarySHetABCD, &VarySedOct148, &VaryMassA, &VaryMassC, &VaryMassD,
                 &VarylogHetkoffAC, &VarylogHetkoff})
    EXPECT_EQ(*f, 0);
  EXPECT_EQ(piVarySed[4], 0);
  for (int* f : {&VarySHetABBB, &VaryHetEnthalpyABBB, &VaryHetEnthalpyAB}) EXPECT_EQ(*f, 1);

  FloatAll();
  SetKinds(false, false, false, false, false, true);  // isotherms only
  PreCheckFloatingParamsForXps();
  EXPECT_EQ(VarylogHetkoff + VarylogHetkoff2, 0);
  EXPECT_EQ(VarylogHetkoffAC + VarylogHetkoffABCdissoCcoop + VarylogHetkoffABCdissoBcoop, 3);

  FloatAll();
  SetKinds(false, false, false, false, true, false);  // DLS only
  PreCheckFloatingParamsForXps();
  EXPECT_EQ(VarylogHetkoffAC + VarylogHetkoffABCdissoCcoop + VarylogHetkoffABCdissoBcoop, 0);
  // Light scattering determines s (its D follows from s and M): the s flags stay.
  for (int* f : {&VarySHetAB, &VarySedMo, &VarySHetABCD}) EXPECT_EQ(*f, 1);
  EXPECT_EQ(piVarySed[1], 1);

  FloatAll();
  SetKinds(false, false, false, false, false, true);  // s_w isotherms only: s determined too
  // Must come after SetKinds, which clears it. With it, the isotherms carry s_w values, and the s
  // flags are kept.
  bXpContainSwIsotherm = true;
  PreCheckFloatingParamsForXps();
  for (int* f : {&VarySHetA, &VarySHetAB, &VarySHetABCD}) EXPECT_EQ(*f, 1);
  SetKinds(false, false, false, false, false, false);
}

TEST(ParameterStore, ConstrainParametersSettlesAlgebraicConcentrations) {
  struct Case {
    int vary1, vary2;
    bool local;
    bool autoAfter;
    int vary1After, vary2After;
  };
  // First case: both existing components float and concentrations are local, so the automatic mode
  // takes over and their own flags go to 0. Second case: only one of the two floats, so the choice
  // stays explicit. Third case: both float but concentrations are not local, so the flags stay as
  // well.
  const Case cases[] = {{1, 1, true, true, 0, 0}, {1, 0, true, false, 1, 0}, {1, 1, false, false, 1, 1}};
  for (const Case& c : cases) {
    bNonInteract = true;
    piComponentExist[1] = piComponentExist[2] = 1;
    piComponentExist[3] = piComponentExist[4] = 0;
    piVaryConc[1] = c.vary1;
    piVaryConc[2] = c.vary2;
    piVaryConc[3] = 1;  // a component that does not exist floats nothing
    bConclocal = c.local;
    // Starts at the opposite of the expected result, so the check passes only if the call really
    // sets the switch.
    bAutoVaryConc = !c.autoAfter;
    ConstrainParameters(nullptr);
    EXPECT_EQ(bAutoVaryConc, c.autoAfter);
    EXPECT_EQ(piVaryConc[1], c.vary1After);
    EXPECT_EQ(piVaryConc[2], c.vary2After);
    EXPECT_EQ(piVaryConc[3], 0);
  }
  bConclocal = true;
  bNonInteract = false;
  bSpeciesAnalysis = false;
  bHetABC = true;
  // The automatic mode belongs to models without interaction: under the hetero-association it is
  // switched off, even with local concentrations.
  bAutoVaryConc = true;
  ConstrainParameters(nullptr);
  EXPECT_FALSE(bAutoVaryConc);
  bHetABC = false;
  bSpeciesAnalysis = true;
}

using FitMandS = ModelWindowTest;

TEST_F(FitMandS, ToggledTwiceReturnsTheDiffusionCoefficients) {
  Add(1, SEDVELOCITY);
  bFitMandS = false;
  pfSed[1] = 4.0f;
  // In units of 1e-7 cm²/s. With M = sRT / (D(1 - v * density)) and water at 20 °C, 4e-13 * 2437 /
  // (7.18749e-11 * 0.2713) is about 50 kg/mol, the 50000 expected below.
  pfDiffCoeff[1] = 7.18749f;
  pfSed[2] = 3.0f;
  // D stands in the denominator of the conversion, so a species with D = 0 needs its own answer.
  pfDiffCoeff[2] = 0.0f;
  VBAR20 = 0.73f;
  W().CmFitMandS();
  EXPECT_TRUE(bFitMandS);
  EXPECT_NEAR(pfDiffCoeff[1], 50000.0f, 5.0f) << "s 4 S, D 7.18749, v 0.73 is M 50000";
  EXPECT_FLOAT_EQ(pfDiffCoeff[2], 0.0f) << "D = 0 gives M = 0";
  EXPECT_TRUE(M().find(217)->checked);
  W().CmFitMandS();
  EXPECT_FALSE(bFitMandS);
  // The value has gone to M and back in float, so it is compared within two parts in a million and
  // not for equality.
  EXPECT_NEAR(pfDiffCoeff[1], 7.18749f, 2e-6f * 7.18749f);
  EXPECT_FALSE(M().find(217)->checked);
}

TEST_F(FitMandS, WithoutExperimentsOnlyTheSwitchChanges) {
  pfDiffCoeff[1] = 5.0f;
  // The test compares with the state it finds, so it holds for either start setting of the switch.
  // The number in pfDiffCoeff is not converted here.
  const bool before = bFitMandS;
  W().CmFitMandS();
  EXPECT_NE(bFitMandS, before);
  EXPECT_FLOAT_EQ(pfDiffCoeff[1], 5.0f);
}

using Constrain = ModelWindowTest;

TEST_F(Constrain, FloatedCorrectionFactorsWarnOnceAndMarkTheCorrectionItem) {
  W().CmHetABC();
  Add(1, ISOTHERM);
  bXpContainIsotherm = bIsoConcCorrectionUsed = true;
  // Inserted by hand so that there is an item whose mark can be checked.
  M().insertBefore(CM_ENTERVBAR, plat::MenuItem::command("Concentration Correction Factors", CM_ISOCONCCORRECTION));
  bIsoConcCorrectionFitC = true;  // C is not in a two-component model: no warning
  ConstrainParameters(&W());
  EXPECT_EQ(Count("messagebox"), 0);
  // The mark and the warning follow different rules: any floated factor marks the item, even that
  // of C, while the warning looks only at components of the selected model.
  EXPECT_TRUE(M().find(CM_ISOCONCCORRECTION)->checked);
  bIsoConcCorrectionFitC = false;
  bIsoConcCorrectionFitB = true;
  hb().expectMessageBox("Warning", plat::IDYES);
  hb().expectMessageBox("Warning", plat::IDYES);  // suppress for the session
  ConstrainParameters(&W());
  EXPECT_TRUE(bIsothermCorrectionWarned);
  // No answer is queued for this call. The session flag is set by now, so no box appears and the
  // count stays at the two from the call before.
  ConstrainParameters(&W());
  EXPECT_EQ(Count("messagebox", "Warning"), 2);
  bIsoConcCorrectionFitB = false;
  ConstrainParameters(&W());
  EXPECT_FALSE(M().find(CM_ISOCONCCORRECTION)->checked);
  bXpContainIsotherm = bIsoConcCorrectionUsed = false;
}

TEST_F(Constrain, TwoDimensionalResultsFileKeptOrReplaced) {
  Write("results.2ddat", "x");
  // RESULTSFILE2D is a fixed char array, so the copy is limited to its size. It names the file
  // just written, which is what the question below is about.
  std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", (dir_ + "results.2ddat").c_str());
  W().Cm2dDistSFF();
  // The answers are queued in the order the program asks: No to the first question leads to the
  // save dialog, and the path chosen there replaces the stored name.
  hb().expectMessageBox("2d analysis", plat::IDNO);
  hb().expectSaveFile("save 2d distribution as", dir_ + "other.2ddat");
  ConstrainParameters(&W());
  EXPECT_EQ(std::string(RESULTSFILE2D), dir_ + "other.2ddat");
  // Nothing left in the queue shows that both the question and the save dialog came up.
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}
