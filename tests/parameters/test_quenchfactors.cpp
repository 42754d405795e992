// Quench factors of the model's complexes: the lookup with its redirections and links, the
// signal coefficients and the editing dialog.
#include <gtest/gtest.h>

#include "evaluation/families.h"
#include "param_fixture.h"

class QuenchFactors : public ModelWindowTest {
 protected:
  CExperiment* AddQ(int slot) {
    CExperiment* e = Add(slot, ISOTHERM);
    e->iExperimentNumber = slot;
    e->DataType = SWLIMITSISOTHERM;
    e->bXpWithQuenchFactors = true;
    e->InitializeSpectralChangeArrays();
    for (int k = 1; k <= NMAXSpectralChanges; k++) ppiLINKSPECCHANGES[slot][k] = slot;
    return e;
  }
  void Select(bool* flag) {
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; i++) *rows[i].flag = false;
    *flag = true;
  }
};

TEST_F(QuenchFactors, LookupFollowsTheLinkAndOneRedirection) {
  Select(&bHetABBCTriple);  // three components, seven complexes
  CInteractionModel m;
  ASSERT_EQ(m.ncomps, 3);
  CExperiment* a = AddQ(1);
  CExperiment* b = AddQ(2);
  const float f[] = {0.5f, -1.0f, -50.0f, -2.0f, 0.0f, 2.5f, -6.0f};
  for (int k = 1; k <= 7; k++) a->pSpectralChanges[k] = f[k - 1];
  b->pSpectralChanges[1] = 9.0f;
  for (int k = 1; k <= NMAXSpectralChanges; k++) ppiLINKSPECCHANGES[2][k] = 1;
  struct Case {
    int species;
    double factor;
  };
  const Case cases[] = {{1, 1.0}, {3, 1.0}, {4, 0.5}, {5, 0.5}, {6, 1.0} /* beyond the array */,
                        {7, 1.0} /* to a redirection */, {8, 0.0}, {9, 2.5}, {10, 2.5}, {14, 1.0}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(m.GetSpeciesQuenchFactor(a, c.species), c.factor) << c.species;
    EXPECT_DOUBLE_EQ(m.GetSpeciesQuenchFactor(b, c.species), c.factor) << "linked, species " << c.species;
  }
  ppiLINKSPECCHANGES[2][1] = 2;
  EXPECT_DOUBLE_EQ(m.GetSpeciesQuenchFactor(b, 4), 9.0);
  b->pSpectralChanges[1] = -1e30f;  // stored far beyond the complexes: no whole number is made of it
  EXPECT_DOUBLE_EQ(m.GetSpeciesQuenchFactor(b, 4), 1.0);
  Select(&bMonoDimer);
  CInteractionModel empty;
  EXPECT_EQ(empty.GetSpeciesQuenchFactor(a, 1), 0.0);
  Select(&bSpeciesAnalysis);
}

// A negative entry q takes the factor of complex -floor(q), as the experiment file defines it
// and the result text writes it: -2.5 complex 3, -0.5 complex 1, -2 complex 2 (the lookup
// used to cut -2.5 to complex 2 and -0.5 to none).
TEST_F(QuenchFactors, ANegativeEntryTakesTheFactorOfComplexMinusItsFloor) {
  Select(&bHetABBCTriple);  // three components, seven complexes
  CInteractionModel m;
  ASSERT_EQ(m.ncomps, 3);
  CExperiment* a = AddQ(1);
  const float f[] = {0.5f, 0.25f, 0.125f, -2.5f, -0.5f, -2.0f, 1.0f};
  for (int k = 1; k <= 7; k++) a->pSpectralChanges[k] = f[k - 1];
  EXPECT_DOUBLE_EQ(m.GetSpeciesQuenchFactor(a, 3 + 4), 0.125);  // -2.5: complex 3
  EXPECT_DOUBLE_EQ(m.GetSpeciesQuenchFactor(a, 3 + 5), 0.5);    // -0.5: complex 1
  EXPECT_DOUBLE_EQ(m.GetSpeciesQuenchFactor(a, 3 + 6), 0.25);   // -2: complex 2
  EXPECT_EQ(QuenchRedirection(-2.5, 10), 3);
  EXPECT_EQ(QuenchRedirection(-0.5, 10), 1);
  EXPECT_EQ(QuenchRedirection(-2.0, 10), 2);
  EXPECT_EQ(QuenchRedirection(-10.5, 10), 0) << "beyond the complexes";
  EXPECT_EQ(QuenchRedirection(-1e30, 10), 0);
  EXPECT_EQ(QuenchRedirection(0.5, 10), 0) << "a factor";
  EXPECT_DOUBLE_EQ(QuenchFactorAsRun(-2.5, 1, 7), -3.0);
  EXPECT_DOUBLE_EQ(QuenchFactorAsRun(-0.5, 2, 7), -1.0);
  EXPECT_DOUBLE_EQ(QuenchFactorAsRun(-0.5, 1, 7), 1.0) << "its own complex counts fully";
  EXPECT_DOUBLE_EQ(QuenchFactorAsRun(-2.0, 1, 7), -2.0);
  Select(&bSpeciesAnalysis);
}

TEST_F(QuenchFactors, SignalCoefficientSumsTheComponentsOfTheComplex) {
  Select(&bHetABC2Site);
  CInteractionModel m;
  CExperiment* e = AddQ(1);
  e->Pathlength = 1.2f;
  e->xExtinctionCoeffA = 2.0f;
  e->xExtinctionCoeffB = 3.0f;
  iLINKEXTCOEFFA[1] = iLINKEXTCOEFFB[1] = 1;
  e->pSpectralChanges[2] = 0.5f;  // complex ABB
  EXPECT_NEAR(m.GetSpeciesSignalCoefficient(e, 4), 0.5 * 1.2 * (2.0 + 2 * 3.0), 1e-6);
  EXPECT_NEAR(m.GetSpeciesSignalCoefficient(e, 2), 1.2 * 3.0, 1e-6);
  Select(&bSpeciesAnalysis);
}

TEST_F(QuenchFactors, DialogRowsAndTheCommonSetOfTheFirstExperiment) {
  W().CmHetABC();
  CExperiment* a = AddQ(1);
  CExperiment* b = AddQ(2);
  hb().expectDialog("", {{1001, "0.7"}, {3001, "1"}});
  pGLOBALpersistentModel->AskUserForQuenchFactorsAllXp(&W());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(Count("dialog"), 1) << "the common set asks no second experiment";
  EXPECT_FLOAT_EQ(a->pSpectralChanges[1], 0.7f);
  EXPECT_FLOAT_EQ(a->pSpectralChanges[2], 1.0f);
  for (int k = 1; k <= NMAXSpectralChanges; k++) EXPECT_EQ(ppiLINKSPECCHANGES[2][k], 1);
  EXPECT_EQ(b->piFitSpectralChanges[1], 1);
  EXPECT_TRUE(bAllSpectralChangesWerePickedIdentical);
  // One complex and the link row.
  EXPECT_EQ(Count("dialog", "Quench Factors for xp#1"), 1);
  std::string fields;
  for (const auto& ev : hb().transcript())
    if (ev.kind == "dialog") fields = ev.text;
  EXPECT_NE(fields.find("1002="), std::string::npos) << fields;
  EXPECT_EQ(fields.find("1003="), std::string::npos) << fields;
}

TEST_F(QuenchFactors, LinkNumbersAndCancel) {
  W().CmHetABC();
  CExperiment* a = AddQ(1);
  CExperiment* b = AddQ(2);
  a->pSpectralChanges[1] = 0.3f;
  // xp 1: a link that is no experiment with quench factors is refused naming the field (it
  // was taken as the experiment itself, 2.5 as 2), then its own number keeps it unlinked.
  hb().setAutoAcknowledge(true);
  for (const char* link : {"99", "2.5", "-1", "3"}) hb().expectDialog("", {{1001, "5"}, {1002, link}});
  hb().expectDialog("", {{1001, "5"}, {1002, "1"}});
  hb().expectDialog("", {{1001, "6"}}, {plat::IDCANCEL});         // xp 2: cancelled
  pGLOBALpersistentModel->AskUserForQuenchFactorsAllXp(&W());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  int refusals = 0;
  for (const auto& e : hb().transcript())
    refusals += e.kind == "messagebox" && e.caption == "Input Error" && e.text.find("link xp#1 to xp#: ") != std::string::npos &&
                e.text.find("must be 0 (all experiments like this one) or the number of an experiment with quench "
                            "factors (1, 2)") != std::string::npos;
  EXPECT_EQ(refusals, 4);
  hb().setAutoAcknowledge(false);
  EXPECT_FLOAT_EQ(a->pSpectralChanges[1], 5.0f);
  EXPECT_EQ(ppiLINKSPECCHANGES[1][1], 1);
  EXPECT_FLOAT_EQ(b->pSpectralChanges[1], 1.0f) << "cancel applies nothing";
  EXPECT_EQ(ppiLINKSPECCHANGES[2][1], 2);
  EXPECT_EQ(b->piFitSpectralChanges[1], 0);

  hb().expectDialog("", {{1002, "2"}});  // a valid link: xp 1 takes the factors of xp 2
  hb().expectDialog("", {{1001, "6"}, {1002, "2"}});
  pGLOBALpersistentModel->AskUserForQuenchFactorsAllXp(&W());
  EXPECT_EQ(ppiLINKSPECCHANGES[1][1], 2);
  EXPECT_EQ(a->piFitSpectralChanges[1], 1);
  EXPECT_FLOAT_EQ(b->pSpectralChanges[1], 6.0f);

  hb().expectDialog("", {{1002, "0"}});  // 0 acts like the box
  pGLOBALpersistentModel->AskUserForQuenchFactorsAllXp(&W());
  EXPECT_TRUE(bAllSpectralChangesWerePickedIdentical);
  EXPECT_EQ(ppiLINKSPECCHANGES[2][3], 1);
  EXPECT_EQ(b->piFitSpectralChanges[1], 1);
}

// A factor row takes a factor or -x redirecting its complex to another complex x: a redirection
// to no complex (-2.5, a complex beyond the model's, the complex itself, -1e30) is refused naming
// the row, where it was taken and gave the complex its full signal without a word.
TEST_F(QuenchFactors, FactorRowsTakeFactorsAndRedirectionsToAnotherComplexOnly) {
  W().CmHetABC2Site();  // two complexes, AB and ABB
  CExperiment* a = AddQ(1);
  hb().setAutoAcknowledge(true);
  for (const char* redir : {"-2.5", "-1", "-3", "-1e30"}) hb().expectDialog("", {{1001, redir}});
  hb().expectDialog("", {{1001, "-2"}, {1002, "1"}});  // AB takes the factor of ABB
  pGLOBALpersistentModel->AskUserForQuenchFactorsAllXp(&W());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  int refusals = 0;
  for (const auto& e : hb().transcript())
    refusals += e.kind == "messagebox" && e.caption == "Input Error" &&
                e.text.find("(1) Quench Complex") != std::string::npos &&
                e.text.find("must be a factor of 0 or above, or -x redirecting to another complex (x a whole number "
                            "from 1 to 2, not this complex's own)") != std::string::npos;
  EXPECT_EQ(refusals, 4);
  EXPECT_FLOAT_EQ(a->pSpectralChanges[1], -2.0f);
  a->pSpectralChanges[2] = 0.25f;
  EXPECT_DOUBLE_EQ(pGLOBALpersistentModel->GetSpeciesQuenchFactor(a, 3), 0.25);  // AB, redirected to ABB

  // With one complex there is no other to redirect to; a factor is taken.
  W().CmHetABC();
  hb().clear();
  hb().setAutoAcknowledge(true);
  hb().expectDialog("", {{1001, "-1"}});
  hb().expectDialog("", {{1001, "0"}, {1002, "1"}});
  pGLOBALpersistentModel->AskUserForQuenchFactorsAllXp(&W());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  int none = 0;
  for (const auto& e : hb().transcript())
    none += e.kind == "messagebox" && e.text.find("there is no other complex to redirect to") != std::string::npos;
  EXPECT_EQ(none, 1);
  EXPECT_FLOAT_EQ(a->pSpectralChanges[1], 0.0f);
  hb().setAutoAcknowledge(false);
}

// A stored factor is read before the model is known; a run refuses one that redirects to a
// complex the current model does not have, as the dialog would, and takes it under a model that
// has that complex.
TEST_F(QuenchFactors, RunRefusesARedirectionToAComplexTheModelLacks) {
  Select(&bHetABC2Site);  // AB and ABB
  CExperiment* a = AddQ(1);
  a->pSpectralChanges[2] = 0.25f;
  const auto quench = [&] {
    const std::string why = WhyNotEvaluable(*a);
    return why.find("quench factor") == std::string::npos ? std::string() : why;
  };
  a->pSpectralChanges[1] = -3.0f;
  EXPECT_EQ(quench(), "experiment #1: quench factor of complex 1 (AB): -3 must be a factor of 0 or above, or -x "
                      "redirecting to another complex (x a whole number from 1 to 2, not this complex's own)");
  a->pSpectralChanges[1] = -2.0f;
  EXPECT_EQ(quench(), "");
  CInteractionModel m;
  EXPECT_DOUBLE_EQ(m.GetSpeciesQuenchFactor(a, 3), 0.25);  // AB takes ABB's factor
  a->pSpectralChanges[1] = -3.0f;
  Select(&bHetABBCTriple);  // seven complexes: the third is there
  EXPECT_EQ(quench(), "");
  a->bXpWithQuenchFactors = false;  // signed spectral changes of another kind are not factors
  Select(&bHetABC2Site);
  EXPECT_EQ(quench(), "");
  Select(&bSpeciesAnalysis);
}
