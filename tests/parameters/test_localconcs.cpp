// Local loading concentrations and their links, the link buttons, and the isotherm option
// commands, driven through scripted prompts.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "experiments/xpcollection.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "param_fixture.h"
#include "parameters/ormodels.h"
#include "parameters/paraminit.h"
#include "resources/commandids.h"
#include "store_snapshot.h"

namespace {

// Base for the concentration tests. SetUp clears the model flags that steer the prompts, and each
// test then sets the ones it needs. Loaded makes an experiment that reports no files, while files_
// remembers how many it was made for. Files lends those counts to the command under test, and
// RemoveAll uses them to release what Loaded allocated.
class LocalConcTest : public ModelWindowTest {
 protected:
  void SetUp() override {
    ModelWindowTest::SetUp();
    // Taken after the base SetUp and dropped as the last step of TearDown, after the base has
    // finished, so the snapshot outlives the experiments and the base's own cleanup.
    snapshot_ = std::make_unique<StoreSnapshot>();
    bSpeciesAnalysis = bNonInteract = false;
    bSedEqMassConservation = bConcBMolarRatio = bWithNonPartiSpec = false;
    bParamsInitialized = false;
  }
  void TearDown() override {
    // Runs for each test here: a scripted answer that was not asked for fails the test, even where
    // the test does not check for it.
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    RemoveAll();
    ModelWindowTest::TearDown();
    snapshot_.reset();
  }
  // The experiments hold no files, so the collection does not release their extra
  // concentrations: the fixture that made them does, before they go.
  void RemoveAll() {
    // NFILES is 0 by now, so the row count that free_matrix needs comes from files_. It has to be
    // the count Loaded passed to matrix.
    for (const auto& [k, files] : files_) {
      CExperiment* x = k >= 1 && k <= iMaxExp ? ppAllExperiments[k] : nullptr;
      if (x && x->ppMultiLocalExtraConcs) free_matrix(x->ppMultiLocalExtraConcs, 1, files, 1, NEXTRACONCS);
      if (x) x->ppMultiLocalExtraConcs = nullptr;
    }
    // A test may call this midway and load again. Emptying the map keeps the later call in
    // TearDown to the experiments made since.
    files_.clear();
    RemoveAllData();
  }
  // Puts an experiment into the slot, with NFILES at the real count while the defaults are set and
  // back at 0 on return. The extra concentrations form a 1-based matrix, files by NEXTRACONCS,
  // filled with zeros so that a cancelled prompt can be told from an answered one.
  CExperiment* Loaded(int slot, EXPERIMENTTYPE type, int files = 1) {
    CExperiment* x = Add(slot, type);
    x->NFILES = files;
    x->SetLoadDefaults();
    x->ppMultiLocalExtraConcs = matrix(1, files, 1, NEXTRACONCS);
    for (int f = 1; f <= files; f++)
      for (int j = 1; j <= NEXTRACONCS; j++) x->ppMultiLocalExtraConcs[f][j] = 0.0f;
    x->NFILES = 0;  // nothing else per file exists: the collection frees no scan arrays
    files_[slot] = files;
    CheckXpTypes();
    return x;
  }
  // Gives the experiments their file counts for the command under test.
  void Files(bool on) {
    // Turn this off again before the test ends: with a count above 0 the collection would release
    // per-file arrays that were not made. A slot that Loaded did not fill gets 0, since the map
    // lookup creates a zero entry.
    for (int k = 1; k <= iMaxExp; k++)
      if (ppAllExperiments[k]) ppAllExperiments[k]->NFILES = on ? files_[k] : 0;
  }
  // Texts of the transcript entries of one kind, in the order they were shown; the tests use it to
  // count prompts.
  std::vector<std::string> Asked(const char* kind) {
    std::vector<std::string> v;
    for (const auto& e : hb().transcript())
      if (e.kind == kind) v.push_back(e.text);
    return v;
  }
  std::unique_ptr<StoreSnapshot> snapshot_;
  std::map<int, int> files_;
};

using LocalConcentrations = LocalConcTest;
using IsothermCorrections = LocalConcTest;

}  // namespace

// The totals are typed in uM and stored in M, so 3 becomes 3e-6. A link entry equal to its own
// slot number means that the experiment uses its own concentration.
TEST_F(LocalConcentrations, OneVelocityExperimentUnderABIsAskedOnlyItsTotals) {
  bHetABC = true;
  CExperiment* x = Loaded(1, SEDVELOCITY);
  hb().expectInput("total ca loaded [uM] in experiment 1:", "3");
  hb().expectInput("total cb loaded [uM] in experiment 1:", "4.5");
  W().CmInitializeParams();
  EXPECT_FLOAT_EQ(x->pLocalConcentrations[1], 3e-6f);
  EXPECT_FLOAT_EQ(x->pLocalConcentrations[2], 4.5e-6f);
  EXPECT_EQ(iLINKCONCSA[1], 1);
  EXPECT_TRUE(bParamsInitialized);
  EXPECT_EQ(Asked("input").size(), 2u) << "no link prompt with a single experiment";
}

TEST_F(LocalConcentrations, LinkToAnEmptySlotIsIgnored) {
  bHetABC = true;
  Loaded(1, SEDVELOCITY);
  CExperiment* x2 = Loaded(2, SEDVELOCITY);
  // Slot 5 is empty, so A falls back to experiment 2 itself and its total is then asked. B names
  // the loaded experiment 1 and takes the link.
  hb().expectInput("conc A of exp #2 linked to exp #", "5");
  hb().expectMessageBox("invalid redirection (will be ignored)", plat::IDOK);
  hb().expectInputCancel("total ca loaded [uM] in experiment 2:");
  hb().expectInput("conc B of exp #2 linked to exp #", "1");
  InitializeSedEqABC(&W(), 2);
  EXPECT_EQ(iLINKCONCSA[2], 2);
  EXPECT_EQ(iLINKCONCSB[2], 1) << "a linked B asks no value";
  EXPECT_FLOAT_EQ(x2->pLocalConcentrations[1], 1e-6f) << "cancel keeps the value";
}

TEST_F(LocalConcentrations, MultiSpeedSetsWithoutMassConservationNeedEqualFileCounts) {
  bHetABC = true;
  Loaded(1, MULTISEDEQ, 3);
  Loaded(2, MULTISEDEQ, 4);
  Loaded(3, MULTISEDEQ, 4);
  // The link check compares file counts, so they must be real here. Experiment 2 (4 files) may not
  // link to 1 (3 files) and keeps its own B; experiment 3 (4 files) may link to 2, with a reminder
  // about the file order.
  Files(true);
  hb().expectInputCancel("conc A of exp #2");
  hb().expectInput("conc B of exp #2 linked to exp #", "1");
  hb().expectMessageBox("invalid redirection for MULTISEDEQ sets without mass conservation",
                        plat::IDOK);
  hb().expectInput("conc A of exp #3", "3");
  hb().expectInput("conc B of exp #3 linked to exp #", "2");
  hb().expectMessageBox("make sure that files are loaded in the same order", plat::IDOK);
  InitializeSedEqABC(&W(), 2);
  InitializeSedEqABC(&W(), 3);
  // Back to 0 before the checks, so that TearDown finds no files to release.
  Files(false);
  EXPECT_EQ(iLINKCONCSB[2], 2);
  EXPECT_EQ(iLINKCONCSA[3], 3);
  EXPECT_EQ(iLINKCONCSB[3], 2);
}

// Slot 2 is left empty on purpose: the sequence has to step over it and still reach experiment 3.
// These values are stored as typed, without the uM scaling of the A and B totals.
TEST_F(LocalConcentrations, LoadingConcentrationsOfEveryActiveExperimentAreAsked) {
  bSpeciesMassBalance = bNonInteract = true;
  CExperiment* x1 = Loaded(1, SEDVELOCITY);
  CExperiment* x3 = Loaded(3, SEDVELOCITY);
  hb().expectInput("Experiment #1", "0.7");
  hb().expectInput("Experiment #3", "0.9");
  W().CmInitializeParams();
  EXPECT_FLOAT_EQ(x1->pLocalConcentrations[1], 0.7f);
  EXPECT_FLOAT_EQ(x3->pLocalConcentrations[1], 0.9f);
  EXPECT_TRUE(bParamsInitialized);
}

TEST_F(LocalConcentrations, ChoosingPromptsCanBeStoredAsPreference) {
  bHetABC = true;
  bAlwaysConcLinkButtonEntry = false;
  // The fifth number starts as 1, so reading 0 there afterwards shows that the No answer was
  // written to the file.
  Write("talvornparams.ini", "1\n0\n0\n1\n1\n0\n0\n50\n10\n1\n499\n");  // the file says "buttons"
  Loaded(1, SEDVELOCITY);
  Loaded(2, SEDVELOCITY);
  hb().expectMessageBox("show buttons instead of input dialog sequence?", plat::IDNO);
  hb().expectMessageBox("save in preferences?", plat::IDYES);
  hb().expectInputCancel("Experiment #");
  W().CmInitializeParams();
  std::ifstream in(dir_ + "talvornparams.ini");
  std::string line;
  // Leaves the fifth line in `line`.
  for (int k = 0; k < 5; k++) std::getline(in, line);
  EXPECT_EQ(std::atof(line.c_str()), 0.0) << "the preference (fifth number) stored as 0";
  EXPECT_TRUE(bParamsInitialized);
}

// The upper limit is asked before the lower one. The suggestions are 5.9 + 0.03 = 5.93 and 5.9 -
// 0.03 = 5.87 for the meniscus. For the bottom, 7.2 + 0.03 = 7.23 replaces the stored 7.21, which
// is too close.
TEST_F(LocalConcentrations, MeniscusAndBottomRangesSuggestAtLeastThreeHundredthsOfACentimetre) {
  CExperiment* x = Loaded(2, SEDVELOCITY);
  x->Meniscus = 5.9f;
  x->Bottom = 7.2f;
  x->MAXMENISCUS = x->MINMENISCUS = 0.0f;
  x->MAXBOTTOM = 7.21f;  // inside the least range: widened
  x->MINBOTTOM = 7.0f;
  x->blocalVaryMeniscus = x->blocalVaryBottom = true;
  hb().expectInput("set range for meniscus", "5.93");
  hb().expectInput("set range for meniscus", "5.87");
  hb().expectInput("set range for bottom", "7.3");
  hb().expectInputCancel("set range for bottom");
  W().CmGetMinMaxMenBot(2);
  std::string asked;
  // The recorded answer holds the typed text followed by the suggestion, so one search over the
  // joined lines checks the values and their order.
  for (const auto& e : hb().transcript())
    if (e.kind == "input") asked += e.answer + "\n";
  EXPECT_NE(asked.find("(suggested 5.930000)\n5.87 (suggested 5.870000)\n7.3 (suggested 7.230000)"),
            std::string::npos)
      << asked;
  EXPECT_FLOAT_EQ(x->MAXMENISCUS, 5.93f);
  EXPECT_FLOAT_EQ(x->MINMENISCUS, 5.87f);
  // A Cancel keeps the range that was there, the upper limit answered before it too.
  EXPECT_FLOAT_EQ(x->MAXBOTTOM, 7.21f);
  EXPECT_FLOAT_EQ(x->MINBOTTOM, 7.0f);
}

TEST_F(LocalConcentrations, ARadialLimitOutsideTheCellIsAskedAgain) {
  CExperiment* x = Loaded(2, SEDVELOCITY);
  x->Meniscus = 0.02f;  // 0.02 - 0.03 lies below the axis: the lower limit suggested is one the prompt takes
  x->MAXMENISCUS = x->MINMENISCUS = 0.0f;
  x->blocalVaryMeniscus = true;
  x->blocalVaryBottom = false;
  // The first two answers belong to the upper limit (21 refused, 0.05 taken), the last two to the
  // lower (-0.01 refused, 0.01 taken).
  hb().expectInput("set range for meniscus", "21");
  hb().expectInput("set range for meniscus", "0.05");
  hb().expectInput("set range for meniscus", "-0.01");
  hb().expectInput("set range for meniscus", "0.01");
  W().CmGetMinMaxMenBot(2);
  EXPECT_EQ(hb().pendingAnswers(), 0u) << "21 and -0.01 cm are asked again";
  // The lower limit's first prompt (answered -0.01; asked again, it shows what was typed).
  for (const auto& e : hb().transcript())
    if (e.kind == "input" && e.answer.rfind("-0.01 ", 0) == 0)
      EXPECT_EQ(e.answer.find("(suggested -"), std::string::npos) << e.answer;
  EXPECT_FLOAT_EQ(x->MAXMENISCUS, 0.05f);
  EXPECT_FLOAT_EQ(x->MINMENISCUS, 0.01f);
}

namespace {

// Adds the A link buttons that the link action relabels. The array is indexed by experiment number
// from 1, and entry 0 stays null.
class ConcLinks : public LocalConcTest {
 protected:
  void SetUp() override {
    LocalConcTest::SetUp();
    ppConcAButtons = new CScreenButton*[iMaxExp + 1]();
    for (int k = 1; k <= iMaxExp; k++) ppConcAButtons[k] = new CScreenButton();
  }
  void TearDown() override {
    for (int k = 1; k <= iMaxExp; k++) delete ppConcAButtons[k];
    delete[] ppConcAButtons;
    ppConcAButtons = nullptr;
    LocalConcTest::TearDown();
  }
};

}  // namespace

// ConcLinkAClicked holds the experiment where the drag began, and the first argument is the one
// where it ended. From 4 to 2, experiment 4 takes its A from 2, and 2 keeps its own.
TEST_F(ConcLinks, DragLinksTheLargerNumberToTheOwnConcentration) {
  bHetABC = true;
  Loaded(2, SEDVELOCITY);
  Loaded(4, SEDVELOCITY);
  ConcLinkAClicked = 4;
  W().ConcLinkAEvLAction(2, 0, 0);
  EXPECT_EQ(iLINKCONCSA[4], 2);
  EXPECT_EQ(iLINKCONCSA[2], 2);
  const CScreenButton& b = *ppConcAButtons[4];
  EXPECT_STREQ(b.ButtonText, " as in  #2 ");
  EXPECT_EQ(b.ButtonBackgroundColorON, 0xE6E6E6ul);
  EXPECT_TRUE(b.bonstate && b.bUseBoldFont);

  // Both linked: refused, nothing changes.
  Loaded(5, SEDVELOCITY);
  Loaded(6, SEDVELOCITY);
  // Experiments 5 and 6 both take their A from elsewhere already, so neither has an own
  // concentration to link to.
  iLINKCONCSA[5] = 2;
  iLINKCONCSA[6] = 4;
  ConcLinkAClicked = 6;
  hb().expectMessageBox("invalid redirection", plat::IDOK);
  W().ConcLinkAEvLAction(5, 0, 0);
  EXPECT_EQ(iLINKCONCSA[5], 2);
  EXPECT_EQ(iLINKCONCSA[6], 4);
}

// Start and end on the same experiment count as a click: the link to 1 is replaced by the
// experiment's own concentration, which is then asked. It is stored as 2.5e-6 and shown on the
// button in uM with two decimals.
TEST_F(ConcLinks, ClickAsksTheOwnConcentrationAndShowsIt) {
  bHetABC = true;
  CExperiment* x = Loaded(3, SEDVELOCITY);
  iLINKCONCSA[3] = 1;
  ConcLinkAClicked = 3;
  hb().expectInput("total ca loaded [uM] in experiment 3:", "2.5");
  W().ConcLinkAEvLAction(3, 0, 0);
  EXPECT_EQ(iLINKCONCSA[3], 3);
  EXPECT_FLOAT_EQ(x->pLocalConcentrations[1], 2.5e-6f);
  EXPECT_STREQ(ppConcAButtons[3]->ButtonText, " cA=2.50 uM ");
  EXPECT_EQ(ppConcAButtons[3]->ButtonBackgroundColorON, 0xE6E6FAul) << "red 250, green and blue 230";
}

// No answers are scripted, because the flags are to be cleared without a question when the only
// isotherm does not allow the correction.
TEST_F(IsothermCorrections, NoIsothermAllowingCorrectionClearsTheFlags) {
  bHetABC = true;
  bVisualizeConcCorrectionMenu = true;
  Loaded(1, ISOTHERM)->bConcCorrectionLocalAllowed = false;
  bIsoConcCorrectionUsed = bIsoConcCorrectionFitA = bIsoConcCorrectionFitD = true;
  W().CmIsoConcCorrection();
  EXPECT_FALSE(bIsoConcCorrectionUsed || bIsoConcCorrectionFitA || bIsoConcCorrectionFitB ||
               bIsoConcCorrectionFitC || bIsoConcCorrectionFitD);
}

TEST_F(IsothermCorrections, OneFactorPerComponentAndTheLoadingFloatsOnlyWithIsothermsAlone) {
  bVisualizeConcCorrectionMenu = true;
  struct Case {
    bool* model;
    std::vector<const char*> components;
  };
  // The two-component model runs first, so the D flag is checked as clear before the
  // four-component round sets it.
  for (const Case& k : {Case{&bHetABC, {"A", "B"}}, Case{&bQuadABCD, {"A", "B", "C", "D"}}}) {
    bHetABC = bQuadABCD = false;
    *k.model = true;
    // Frees slots 1 and 2 for the next round, together with their extra concentrations.
    RemoveAll();
    Loaded(1, ISOTHERM)->bConcCorrectionLocalAllowed = true;
    Loaded(2, SEDVELOCITY);
    VaryCtotHetA = 0;
    for (const char* c : k.components) {
      hb().expectInput(std::string("correction factor for conc ") + c, "1.05");
      hb().expectMessageBox(std::string("float correction factor for conc ") + c + "?",
                            plat::IDYES);
    }
    W().CmIsoConcCorrection();
    EXPECT_TRUE(bIsoConcCorrectionUsed);
    EXPECT_TRUE(bIsoConcCorrectionFitA);
    EXPECT_EQ(bIsoConcCorrectionFitD, k.components.size() == 4);
    EXPECT_EQ(VaryCtotHetA, 0) << "velocity data determine the loading concentration";
    // Compared with the float 1.05f because the factor passes through single precision; the double
    // 1.05 would not match.
    EXPECT_DOUBLE_EQ(CtotHetACorrection, 1.05f);
    EXPECT_TRUE(M().find(CM_ISOCONCCORRECTION) == nullptr ||
                M().find(CM_ISOCONCCORRECTION)->checked);
  }
}

// With three components the command only shows the message and leaves both flags clear. With the
// monomer-dimer model it asks for log10 of ks, so -1.5 stands for about 0.032, and No to "float?"
// keeps the value out of the fit.
TEST_F(IsothermCorrections, HydrodynamicNonIdealityIsNotImplementedForThreeComponents) {
  bHetABC_comp = true;
  bShowHydrodynamicIAIsothermMenu = true;
  Loaded(1, ISOTHERM);
  bXpContainSwIsotherm = true;
  bNonidealHeteroAssoc = bNonidealSelfAssoc = false;
  hb().expectMessageBox("currently not implemented", plat::IDOK);
  W().CmNonidealSedCoeffInIsotherm();
  EXPECT_FALSE(bNonidealHeteroAssoc || bNonidealSelfAssoc);

  bHetABC_comp = false;
  bMonoDimer = true;
  hb().expectMessageBox("with hydrodynamic nonideality in sedimentation?", plat::IDYES);
  hb().expectInput("log10(ks[1/mg/ml])", "-1.5");
  hb().expectMessageBox("float?", plat::IDNO);
  W().CmNonidealSedCoeffInIsotherm();
  EXPECT_TRUE(bNonidealSelfAssoc);
  EXPECT_FLOAT_EQ(logkcdepsmgml, -1.5f);
  EXPECT_FALSE(bFitkcdepsSelfAssoc);
}

TEST_F(IsothermCorrections, NonParticipatingConcentrationsOfEveryActiveExperiment) {
  bHetABC = bWithNonPartiSpec = true;
  CExperiment* x1 = Loaded(1, SEDVELOCITY);
  CExperiment* x3 = Loaded(3, SEDVELOCITY);
  // These concentrations are kept per file, so each experiment must show its one file to be asked
  // once. The cancel for experiment 3 leaves the 0 that Loaded put there.
  Files(true);
  hb().expectInput("exp #1", "0.2");
  hb().expectInputCancel("exp #3");
  W().CmLocalConcNonParti();
  Files(false);
  EXPECT_FLOAT_EQ(x1->ppMultiLocalExtraConcs[1][1], 0.2f);
  EXPECT_FLOAT_EQ(x3->ppMultiLocalExtraConcs[1][1], 0.0f);
  EXPECT_EQ(Asked("input").size(), 2u) << "the empty slot 2 does not end the sequence";
}
