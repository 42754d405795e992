// The isotherm dispatch of an experiment: which calculator each kind, model and column count
// reaches (seen through its fit), the refusals with their messages, and the A-invisible switch.
#include "iso_fixture.h"

namespace {

// Fixture in which every species has its own s-value, so a calculator that mixed up or dropped a
// species would tend to shift the fit. SHetAB2AB = 1 is the setting under which the two-site rows
// of the dispatch table run; RefusalsSayWhy moves it to 1.2 to provoke a refusal.
class IsothermModelDispatch : public IsoTest {
 protected:
  // The base SetUp runs first so that the values below override whatever it assigns.
  void SetUp() override {
    IsoTest::SetUp();
    logHetKa = 6.0f;
    logHetKAC = 5.0f;
    SHetA = 3.0f;
    SHetB = 5.0f;
    SHetC = 4.0f;
    SHetAB = 7.0f;
    SHetABB = 9.0f;
    SHetABBB = 11.0f;
    SHetAC = 6.0f;
    SHetABC = 10.0f;
    SHetAB2AB = 1.0f;
  }
  // Every data set gets the same two points, so sets differ only in what the calculator does with
  // their index. Fits are addressed from 1: ppAFit[set][point].
  CExperiment* Xp(int ncomp, DATATYPE type, int nsets = 1) {
    const Totals t{4e-6, 6e-6, ncomp == 3 ? 3e-6 : 0.0};
    return Make(ncomp, std::vector<DataSet>(nsets, DataSet{t, {1e-6, 2e-6, 0.5e-6}}), type);
  }
};

// Each row: the model, the data, and the calculator whose fit RunISOTHERM must reproduce.
TEST_F(IsothermModelDispatch, EachCombinationReachesItsCalculator) {
  struct Case {
    // Points at the global model switch, which ModelScope holds for one loop pass so that rows do
    // not see each other's model.
    bool* model;
    int ncomp;
    DATATYPE type;
    int nspec;
    void (*calc)(CExperiment*);
  } cases[] = {
      {&bHetABC, 2, SWISOTHERMDATA, 0, SwIsothermCalculateABC},
      {&bHetABC2Site, 2, SWCOMPLEXISOTHERM, 0, SwComplexIsothermCalculateABC2Site},
      {&bHetABTrimer, 2, SIGFRACTCOMPLEXISOTHERM, 0, SwSigFractComplxIsothermCalculateABTrimer},
      {&bHetAABBCCHomoHetero, 2, MWISOTHERMDATA, 0, MwIsothermCalculateAABBCCHomoHetero},
      {&bHetABC2Site_indep, 2, SWISOTHERMDATA, 0, SwIsothermCalculateABC2Site_indep},
      {&bHetABCTriple, 3, MWISOTHERMDATA, 0, MwIsothermCalculateHetABCTriple},
      {&bHetABBCCTriple, 3, SWISOTHERMDATA, 0, SwIsothermCalculateHetABBCCTriple},
      {&bHetABC2Site_comp2, 3, SIGFRACTCOMPLEXISOTHERM, 0,
       SwSigFractComplxIsothermCalculateABC2Site_comp2},
      {&bHetABC, 2, PPOPISOTHERM, 3, PopIsothermCalculateABC},
      {&bHetABC_comp, 3, PPOPISOTHERM, 5, PopIsothermCalculateABC_comp},
      {&bHetABTrimer, 2, GILBERTSWFASTISO, 0, GilbertSwIsothermCalculateABTrimer},
      {&bHetABC2Site, 2, GILBERTPOPISO, 0, GilbertPopIsothermCalculateABC2Site},
  };
  for (const Case& c : cases) {
    ModelScope model(c.model);
    // A PPOPISOTHERM experiment has one data set per species, so the set count must equal nspec: 3
    // for A + B (A, B, AB), 5 for ABC_comp. The other kinds use two sets.
    const int nsets = c.type == PPOPISOTHERM ? c.nspec : 2;
    CExperiment* a = Xp(c.ncomp, c.type, nsets);
    CExperiment* b = Xp(c.ncomp, c.type, nsets);
    // Both twins need the same species count, because a is dispatched on it and b must be an
    // otherwise identical experiment.
    a->PCIsoNSpec = b->PCIsoNSpec = c.nspec;
    a->RunISOTHERM(nullptr);
    // The twin bypasses the dispatch. As the same routine should run on equal input, the
    // comparison below can ask for exact equality rather than a tolerance.
    c.calc(b);
    for (int f = 1; f <= nsets; ++f)
      for (int p = 1; p <= 2; ++p) {
        // -777 marks a fit value that was never written. Without this check, two untouched fits
        // would compare equal and the row would pass with nothing calculated.
        EXPECT_NE(a->ppAFit[f][p], -777.0f);
        EXPECT_EQ(a->ppAFit[f][p], b->ppAFit[f][p]) << c.type << " " << f << " " << p;
      }
  }
  EXPECT_TRUE(hb().transcript().empty()) << "no message on the way";
}

// The refusals: literal messages, and the fit left as it was.
TEST_F(IsothermModelDispatch, RefusalsSayWhy) {
  struct Case {
    bool* model;
    int ncomp;
    DATATYPE type;
    int nspec;
    const char* message;
  } cases[] = {
      {&bHetABC, 3, SWISOTHERMDATA, 0, "isotherm #1 incompatible with association model"},
      {&bHetABC, 1, SWISOTHERMDATA, 0,
       "model requires concentration data for two components, but only one component present in "
       "isotherm data file of xp #1 "},
      {&bHetABCTriple, 2, MWISOTHERMDATA, 0,
       "model requires concentration data for three components, but only 2 component(s) present "
       "in isotherm data file of xp #1 "},
      {&bQuadABCD, 3, SWISOTHERMDATA, 0,
       "model requires concentration data for four components, but only 3 component(s) present "
       "in isotherm data file of xp #1 "},
      {&bHetABC, 2, PPOPISOTHERM, 4, "model not implemented for isotherm experiment #1"},
      {&bHetAABC2Site, 2, GILBERTPOPISO, 0, "model not implemented for isotherm experiment #1"},
      {&bHetABC, 2, TITRATION, 0,
       "model not implemented for sedimentation equilibrium experiment #1"},
      {&bHetABC, 3, SWLIMITSISOTHERM, 0, "isotherm #1 incompatible with association model"},
  };
  for (const Case& c : cases) {
    ModelScope model(c.model);
    // The one-component row is built with two columns and only its count is lowered afterwards, so
    // the refusal depends on PCIsoNComp alone.
    CExperiment* x = Xp(c.ncomp == 1 ? 2 : c.ncomp, c.type);
    x->PCIsoNComp = c.ncomp;
    // With bHetABC a species count of 4 is refused, while the dispatch table above shows 3
    // reaching PopIsothermCalculateABC.
    x->PCIsoNSpec = c.nspec;
    // The answer must be queued before the run; a pending count of 0 afterwards shows that the
    // message box really appeared.
    hb().expectMessageBox(c.message, plat::IDOK);
    x->RunISOTHERM(nullptr);
    EXPECT_EQ(hb().pendingAnswers(), 0u) << c.message;
    EXPECT_EQ(x->ppAFit[1][1], -777.0f) << c.message;
  }
  // Sites distinguishable by s: the reaction-boundary isotherm says so.
  ModelScope model(&bHetABC2Site_indep);
  SHetAB2AB = 1.2f;
  CExperiment* x = Xp(2, GILBERTSWFASTISO);
  hb().expectMessageBox(
      "Sfast data #1: model only implemented for sites indistinguishable by s-value (sAB = sBA)",
      plat::IDOK);
  x->RunISOTHERM(nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // Non-ideality has no sw-limits isotherm.
  bNonidealHeteroAssoc = true;
  hb().expectMessageBox("sw limits isotherm #1 incompatible with nonideality model", plat::IDOK);
  // Two columns match the model, which keeps this refusal apart from the three-column one in the
  // table.
  Xp(2, SWLIMITSISOTHERM)->RunISOTHERM(nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// Two columns under a two-site competition model: yes appends C = 0 and computes, no computes
// nothing. The reaction-boundary kinds ask with their own prefix.
TEST_F(IsothermModelDispatch, AppendingAZeroComponentC) {
  ModelScope model(&bHetABC2Site_comp);
  CExperiment* no = Xp(2, SWCOMPLEXISOTHERM);
  hb().expectMessageBox("SW data #1: model requires 3 components - append data with C = 0?",
                        plat::IDNO);
  no->RunISOTHERM(nullptr);
  EXPECT_EQ(no->ppAFit[1][1], -777.0f);
  // Declining must leave the experiment at two components as well as leaving its fit unwritten.
  EXPECT_EQ(no->PCIsoNComp, 2);

  CExperiment* yes = Xp(2, SWCOMPLEXISOTHERM);
  hb().expectMessageBox("append data with C = 0?", plat::IDYES);
  yes->RunISOTHERM(nullptr);
  EXPECT_EQ(yes->PCIsoNComp, 3);
  EXPECT_TRUE(yes->bAllComponentCZero);
  CExperiment* ref = Xp(3, SWCOMPLEXISOTHERM);
  // The reference starts with non-zero C in both points, so C is cleared in the data and in the
  // dense curve's totals to match an appended column.
  for (int p = 1; p <= 2; ++p) ref->ppCCData[1][p] = ref->ppPrettyCCData[1][p] = 0.0f;
  SwComplexIsothermCalculateABC2Site_comp(ref);
  EXPECT_EQ(yes->ppAFit[1][1], ref->ppAFit[1][1]);

  CExperiment* g = Xp(2, GILBERTPOPISO);
  hb().expectMessageBox("EPT population data #1: model requires 3 components", plat::IDYES);
  g->RunISOTHERM(nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // The reference keeps two columns and sets the flag by hand: with C = 0 the competition model
  // must give the same result as the two-component two-site calculator.
  CExperiment* gref = Xp(2, GILBERTPOPISO);
  gref->bAllComponentCZero = true;  // the site constants of the competition model
  GilbertPopIsothermCalculateABC2Site(gref);
  EXPECT_EQ(g->ppAFit[1][1], gref->ppAFit[1][1]);
  // Once appended, the C column marks the data: no further question.
  g->RunISOTHERM(nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// A invisible only while an sw-type calculation runs: after a refusal, a following Mw isotherm
// sees A; the non-participating species are reported after the calculation.
TEST_F(IsothermModelDispatch, AInvisibleHeldOnlyDuringTheCalculation) {
  ModelScope model(&bHetABC);
  CExperiment* sw = Xp(3, SWISOTHERMDATA);
  sw->bSwIsothermAInvisible = true;
  // Three columns under the A + B model force the refusal, the path on which the switch could be
  // left on.
  hb().expectMessageBox("incompatible", plat::IDOK);
  sw->RunISOTHERM(nullptr);
  EXPECT_FALSE(SimSwAInvisible);
  AssocMassA = 50000.0f;
  AssocMassB = 30000.0f;
  CExperiment* mw = Xp(2, MWISOTHERMDATA);
  // The experiment asks for A invisible, yet its fit must equal that of a reference without the
  // request, since Mw isotherms ignore it.
  mw->bSwIsothermAInvisible = true;
  mw->RunISOTHERM(nullptr);
  CExperiment* ref = Xp(2, MWISOTHERMDATA);
  MwIsothermCalculateABC(ref);
  EXPECT_EQ(mw->ppAFit[1][1], ref->ppAFit[1][1]);

  CExperiment* inv = Xp(2, SWISOTHERMDATA);
  inv->bSwIsothermAInvisible = true;
  bWithNonPartiSpec = true;
  hb().expectMessageBox("non-participatinc species not implemented for isotherm #1", plat::IDOK);
  inv->RunISOTHERM(nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // With K = 1e6, 4 µM A and 6 µM B form 3 µM AB and leave 3 µM free B, so the molar average is
  // (5·3 + 7·3)/6 = 6.0. Finding it in the fit shows that the message did not prevent the
  // calculation.
  const double ab = ComplexAB(4e-6, 6e-6, 1e6), b = 6e-6 - ab;
  EXPECT_NEAR(inv->ppAFit[1][1], (5 * b + 7 * ab) / (b + ab), 1e-5);
  // The switch must also be off again after a calculation that ran to its end.
  EXPECT_FALSE(SimSwAInvisible);
}

}  // namespace
