// The mass-action-law calculator and the boundary-structure command, against values computed
// independently of the solvers (nested bisection, closed forms) and against the model table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "kit/nrutil.h"
#include "models/cmodels.h"
#include "models/speciation.h"
#include "speciation_fixture.h"

namespace {

// The numbers after " = " in a result text, in order.
std::vector<double> Values(const std::string& text) {
  std::vector<double> v;
  for (std::size_t p = text.find(" = "); p != std::string::npos; p = text.find(" = ", p + 3))
    v.push_back(std::strtod(text.c_str() + p + 3, nullptr));
  return v;
}

using MassActionCalculator = SpeciationTest;
using BoundaryStructure = SpeciationTest;

struct Row {
  const char* name;
  bool* flag;
  int ncomps;
  std::vector<double> expected;  // uM, in the order of the result text
};

}  // namespace

// Default parameters, every total 1 uM.
TEST_F(MassActionCalculator, DefaultParametersAgreeWithIndependentSpeciation) {
  const Row rows[] = {
      {"A+B", &bHetABC, 2, {0.618034, 0.618034, 0.381966}},
      {"monomer-dimer", &bMonoDimer, 1, {0.854102, 0.072949}},
      {"A+B+B", &bHetABC2Site, 2, {0.609612, 0.561553, 0.342329, 0.048059}},
      {"A+B+B+B", &bHetABTrimer, 2, {0.607919, 0.541378, 0.329114, 0.059395, 0.003573}},
      {"triple", &bHetABCTriple, 3, {0.496040, 0.533779, 0.760815, 0.264776, 0.037739, 0.201445}},
      {"competitive", &bHetABC_comp, 3, {0.578719, 0.633425, 0.945294, 0.366575, 0.054706, 1, 1, 1}},
      {"two-step isodesmic", &b2StepIsodesmic, 1, {0.8392022, 0.07042603}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    *r.flag = true;
    hb().clear();
    for (const char* p : {"c(A) [uM]", "c(B) [uM]", "c(C) [uM]"}) {
      if (p[2] - 'A' >= r.ncomps) break;
      hb().expectInput(p, "1");
    }
    hb().expectMessageBox("", plat::IDOK);
    W().CmMassActionLaw();
    *r.flag = false;
    const std::vector<std::string> boxes = Shown("messagebox");
    ASSERT_EQ(boxes.size(), 1u);
    const std::vector<double> got = Values(boxes[0].substr(boxes[0].find(":\n\n")));
    ASSERT_GE(got.size(), r.expected.size());
    for (std::size_t i = 0; i < r.expected.size(); ++i) EXPECT_NEAR(got[i], r.expected[i], 2e-6) << i;
    EXPECT_FALSE(bMCForIsotherm);
  }
}

TEST_F(MassActionCalculator, TextsToTheCharacter) {
  bHetABC = true;
  Answer({{"c(A) [uM]", "1"}, {"c(B) [uM]", "1"}});
  hb().expectMessageBox("", plat::IDOK);
  W().CmMassActionLaw();
  EXPECT_EQ(Shown("messagebox").at(0),
            "with c(A,tot) = 1.000000 uM, c(B,tot) = 1.000000 uM:\n\n"
            "c[A] = 0.618034 uM\nc[B] = 0.618034 uM\nc[AB] = 0.381966 uM");
  EXPECT_EQ(hb().transcript().back().caption, "");

  // Monomer-dimer with the suggestion accepted writes its n; monomer-n-mer prints the integer n.
  bHetABC = false;
  bMonoDimer = true;
  ihomoassocn = 5;
  hb().clear();
  Answer({{"c(A) [uM]", "1"}});
  hb().expectMessageBox("", plat::IDOK);
  W().CmMassActionLaw();
  EXPECT_EQ(Shown("messagebox").at(0).rfind("with c(A,tot) = 1.000000 uM:\n\nc1 = ", 0), 0u);
  EXPECT_EQ(ihomoassocn, 2);
  EXPECT_EQ(HomoAssocKa, logKaMoDi);

  bMonoDimer = false;
  bHomoNAssoc = true;
  ihomoassocn = 3;
  HomoAssocKa = 12;
  hb().clear();
  Answer({{"c(A) [uM]", "2"}});
  hb().expectMessageBox("", plat::IDOK);
  W().CmMassActionLaw();
  const std::string t = Shown("messagebox").at(0);
  ASSERT_NE(t.find("\nc3 = "), std::string::npos) << t;
  // Printed free monomer and trimer: mass balance c1 + 3 c3 = 2 uM and c3 = K c1^3.
  const std::vector<double> v = Values(t.substr(t.find(":\n\n")));
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NEAR(v[0] + 3 * v[1], 2.0, 1e-5);
  EXPECT_NEAR(v[1], 1e12 * std::pow(v[0] * 1e-6, 3) * 1e6, 1e-5);
}

TEST_F(MassActionCalculator, IsodesmicPrintsTenValuesInExponentForm) {
  b2StepIsodesmic = true;
  Answer({{"c(A) [uM]", "1"}});
  hb().expectMessageBox("", plat::IDOK);
  W().CmMassActionLaw();
  const std::string t = Shown("messagebox").at(0);
  EXPECT_NE(t.find("c1 = 8.392022e-01 uM\nc2 = 7.042603e-02 uM\nc3 = "), std::string::npos) << t;
  EXPECT_EQ(Values(t.substr(t.find(":\n\n"))).size(), 10u);
  EXPECT_EQ(t.substr(t.size() - 4), "\n...");
}

TEST_F(MassActionCalculator, ITCLinkageTakesItsConstantFromKa25) {
  bHetABCGlobalITCTemp = true;
  logHetKa = 6;
  logKa25 = 7;
  Answer({{"c(A) [uM]", "1"}, {"c(B) [uM]", "1"}});
  hb().expectMessageBox("", plat::IDOK);
  W().CmMassActionLaw();
  // c + K c^2 = 1e-6 with K = 1e7.
  const double free = (-1 + std::sqrt(1 + 4 * 1e7 * 1e-6)) / (2 * 1e7) * 1e6;
  const std::vector<double> v = Values(Shown("messagebox").at(0).substr(Shown("messagebox").at(0).find(":\n\n")));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0], free, 2e-6);
}

TEST_F(MassActionCalculator, NoPromptWithoutAModelAndNothingShownAfterACancelledPrompt) {
  bSpeciesAnalysis = bNonInteract = true;
  hb().clear();
  hb().expectMessageBox("no mass action law to solve with the model \"Species Analysis\"", plat::IDOK);
  W().CmMassActionLaw();  // non-interacting species: no prompt, the reason said
  EXPECT_TRUE(Shown("input").empty());
  EXPECT_EQ(Shown("messagebox").size(), 1u);

  bSpeciesAnalysis = bNonInteract = false;
  bHetABCTriple = true;
  hb().clear();
  hb().expectInput("c(A) [uM]", "1");
  hb().expectInputCancel("c(B) [uM]");
  W().CmMassActionLaw();
  EXPECT_EQ(Shown("input").size(), 2u) << "a cancelled total ends the command";
  EXPECT_TRUE(Shown("messagebox").empty());
}

// The ring: zone and boundary lines list only entries above 1e-12 M; the ring complex closes
// its line without a comma.
TEST_F(MassActionCalculator, RingPatternLeavesOutTraceEntries) {
  bQuadABCD = true;
  logHetKa = logHetKBC = logHetKCD = logHetKDA = 6;
  logHetABCcoop = logHetBCDcoop = logHetCDAcoop = logHetDABcoop = logHetABCDcoop = 0;
  SHetA = 2, SHetB = 3, SHetC = 4, SHetD = 5;
  SHetAB = SHetBC = SHetCD = SHetDA = 6;
  SHetABC = SHetBCD = SHetCDA = SHetDAB = 8;
  SHetABCD = 10;
  Answer({{"c(A) [uM]", "1"}, {"c(B) [uM]", "1"}, {"c(C) [uM]", "1"}, {"c(D) [uM]", "1"}});
  hb().expectMessageBox("", plat::IDOK);
  W().CmMassActionLaw();
  const std::string t = Shown("messagebox").at(0);
  const std::size_t ept = t.find("\n\n\nEPT pattern for rapidly equilibrating systems:\nzone 1: ");
  ASSERT_NE(ept, std::string::npos) << t;
  EXPECT_NE(t.find("c[ABCD] = "), std::string::npos);
  for (int b = 1; b <= 4; ++b) EXPECT_NE(t.find("\nboundary " + std::to_string(b) + ":  "), std::string::npos);
  const std::size_t abcd = t.find("cABCD [");
  ASSERT_NE(abcd, std::string::npos) << t;
  EXPECT_EQ(t.substr(t.find(" uM]", abcd), 6), " uM] \n") << "the ring complex closes without a comma";
}

// Zone and boundary entries at or below 1e-12 M are left out; the rest print in uM.
TEST_F(BoundaryStructure, TraceEntriesAreLeftOut) {
  CInteractionModel m;
  m.SetSize(BINABC, 2, 3);
  std::snprintf(m.SpecNames[3], 100, "AB");
  m.npoints = 1;
  m.bEPTallocated = true;
  m.ppEPTBoundaryVelocitiesIsotherm = dmatrix(1, 1, 1, 2);
  m.pEPTBoundaryDominantsIsotherm = imatrix(1, 1, 1, 2);
  m.pppEPTComponentPatternIsotherm = f3tensor(1, 1, 1, 2, 1, 2);
  m.pppEPTSpeciesPatternIsotherm = f3tensor(1, 1, 1, 2, 1, 3);
  m.pppEPTCoMigratingSpeciesPatternIsotherm = f3tensor(1, 1, 1, 2, 1, 3);
  m.ppEPTBoundaryVelocitiesIsotherm[1][1] = 5, m.ppEPTBoundaryVelocitiesIsotherm[1][2] = 6.5;
  float** zone = m.pppEPTComponentPatternIsotherm[1];
  float** co = m.pppEPTCoMigratingSpeciesPatternIsotherm[1];
  zone[1][1] = 1e-12f, zone[1][2] = 2e-6f, zone[2][1] = 1e-6f, zone[2][2] = 3e-12f;
  co[1][1] = 0, co[1][2] = 1e-6f, co[1][3] = 1e-13f;
  co[2][1] = 0, co[2][2] = 0, co[2][3] = 0;
  EXPECT_EQ(BoundaryStructureText(m),
            "EPT pattern for rapidly equilibrating systems:"
            "\nzone 1: cBtot = 2.0000 uM, \nzone 2: cAtot = 1.0000 uM, cBtot = 0.0000 uM, \n "
            "\nboundary 1:  5.0000 S, comigrating B [1.0000 uM], \n"
            "\nboundary 2:  6.5000 S, comigrating \n");
}

// Every constant the calculator hands its solver agrees with the model table's overall constant
// of the same species (two lists written apart). Parameters get distinct values so that a wrong
// term shows.
TEST_F(MassActionCalculator, ConstantsAgreeWithTheModelTable) {
  int n = 0;
  const ParamRow* prow = ParameterRows(&n);
  float v = 0.13f;
  for (int i = 0; i < n; i++) {
    const std::string name = prow[i].name;
    const bool logish = name.rfind("log", 0) == 0 || name.find("Coop") != std::string::npos;
    if (prow[i].type == ParamType::Float && logish) *static_cast<float*>(prow[i].value) = (v += 0.07f);
  }
  using K = std::vector<double>;
  struct Case {
    bool* flag;
    SpecModel model;
    // table species name -> overall constant from the solver's constants
    std::map<std::string, std::function<double(const K&)>> overall;
  };
  auto at = [](int i) { return [i](const K& k) { return k[i]; }; };
  const Case cases[] = {
      {&bHetABC, SpecModel::AB, {{"AB", at(0)}}},
      {&bHetABC2Site, SpecModel::ABB, {{"AB", at(0)}, {"ABB", [](const K& k) { return k[0] * k[1]; }}}},
      {&bHetABC2Site_indep, SpecModel::ABBIndep, {{"AB", at(0)}, {"BA", at(1)}, {"ABB", at(2)}}},
      {&bHetABTrimer,
       SpecModel::ABTrimer,
       {{"AB", at(0)},
        {"ABB", [](const K& k) { return k[0] * k[1]; }},
        {"ABBB", [](const K& k) { return k[0] * k[1] * k[2]; }}}},
      {&bHetAABC2Site, SpecModel::AABC2Site, {{"AA", at(0)}, {"AB", at(1)}, {"AAB", at(2)}, {"AABB", at(3)}}},
      {&bHetAABBCC2Site,
       SpecModel::AABBCC2Site,
       {{"AA", at(0)}, {"BB", at(1)}, {"AB", at(2)}, {"AAB", at(3)}, {"ABB", at(4)}, {"AABB", at(5)}}},
      {&bHetAABBCCHomoHetero, SpecModel::AABBCCHomoHetero, {{"AA", at(0)}, {"BB", at(1)}, {"AB", at(2)}, {"AABB", at(3)}}},
      {&bHetABCTriple, SpecModel::TernABC, {{"AB", at(0)}, {"AC", at(1)}, {"ABC", at(2)}}},
      {&bHetABC_comp, SpecModel::TernABCcomp, {{"AB", at(0)}, {"AC", at(1)}}},
      // The table names the plain C complex BC and the cooperative one CB; the calculator's
      // labels are the other way round (same stoichiometry, B and C once each).
      {&bHetABC2Site_comp,
       SpecModel::TernABC2Sitecomp,
       {{"AB", at(0)}, {"BA", at(1)}, {"BAB", at(2)}, {"BC", at(3)}, {"CB", at(4)}, {"BCB", at(5)}}},
      {&bHetABC2Site_compMACRO,
       SpecModel::TernABC2SitecompMACRO,
       {{"AB", at(0)},
        {"BAB", [](const K& k) { return k[0] * k[1]; }},
        {"BC", at(2)},
        {"BCB", [](const K& k) { return k[2] * k[3]; }}}},
      {&bHetABC2Site_comp2,
       SpecModel::TernABC2Sitecomp2,
       {{"AB", at(0)}, {"BA", at(1)}, {"BAB", at(2)}, {"AC", at(3)}, {"CA", at(4)}, {"CAC", at(5)}, {"BAC", at(6)},
        {"CAB", at(7)}}},
      {&bHetABBCTriple,
       SpecModel::TernABBC,
       {{"AB", at(0)}, {"BA", at(1)}, {"BAB", at(2)}, {"AC", at(3)}, {"ABC", at(4)}, {"BAC", at(5)}, {"BABC", at(6)}}},
      {&bHetABBCCTriple,
       SpecModel::TernABBCC,
       {{"AB", at(0)}, {"BA", at(1)}, {"BAB", at(2)}, {"BC", at(3)}, {"ABC", at(4)}, {"BAC", at(5)}, {"BABC", at(6)},
        {"CBAB", at(7)}, {"CBABC", at(8)}}},
      {&bQuadABCD,
       SpecModel::QuadABCD,
       {{"AB", at(0)}, {"BC", at(1)}, {"CD", at(2)}, {"DA", at(3)}, {"ABC", at(4)}, {"BCD", at(5)}, {"CDA", at(6)},
        {"DAB", at(7)}, {"ABCD", at(8)}}},
  };
  for (bool closure : {true, false}) {
    bHetAABBCC2SiteClosure = closure;
    for (const Case& c : cases) {
      *c.flag = true;
      ASSERT_EQ(SelectedSpeciationModel(), c.model);
      const SpeciationSetup s = SpeciationConstants(c.model);
      CInteractionModel table;
      *c.flag = false;
      ASSERT_GT(table.nspecs, table.ncomps);
      EXPECT_EQ(static_cast<std::size_t>(table.nspecs - table.ncomps), c.overall.size()) << table.ModelString;
      for (int sp = table.ncomps + 1; sp <= table.nspecs; ++sp) {
        SCOPED_TRACE(std::string(table.ModelString) + " " + table.SpecNames[sp]);
        auto it = c.overall.find(table.SpecNames[sp]);
        ASSERT_NE(it, c.overall.end());
        const double want = table.SpecTotBindingConstants[sp];
        EXPECT_NEAR(it->second(s.K) / want, 1.0, 1e-5);  // sums of logs in single precision
      }
    }
  }
}

// s 3, 5 and 7 S, log Ka 6, totals 1 and 5 uM: the undisturbed boundary of excess B at 5 S and
// the reaction boundary at 6.2297 S from the closed form of effective particle theory.
TEST_F(BoundaryStructure, TwoComponentPatternMatchesTheClosedForm) {
  bHetABC = true;
  SHetA = 3, SHetB = 5, SHetAB = 7;
  logHetKa = 6;
  Answer({{"c(A) [uM]", "1"}, {"c(B) [uM]", "5"}});
  hb().expectMessageBox("", plat::IDOK);
  W().CmPPPredict();
  const std::string t = Shown("messagebox").at(0);
  EXPECT_EQ(t.rfind("A+B<->C hetero-association model model with c(A,tot) = 1.000000 uM, c(B,tot) = 5.000000 uM:\n\n"
                    "EPT pattern for rapidly equilibrating systems:\nzone 1: ",
                    0),
            0u)
      << t;
  EXPECT_NE(t.find("\nboundary 1:  5.0000 S, comigrating B ["), std::string::npos) << t;
  EXPECT_NE(t.find("\nboundary 2:  6.2297 S, comigrating "), std::string::npos) << t;
  EXPECT_EQ(t.find("cCtot"), std::string::npos);
  EXPECT_EQ(t.find("cDtot"), std::string::npos);
  // Every species entry ends with ", ", the last one too.
  for (std::size_t p = t.find(" uM]"); p != std::string::npos; p = t.find(" uM]", p + 1))
    EXPECT_EQ(t.substr(p + 4, 2), ", ");
}

TEST_F(BoundaryStructure, OtherModelsAndCancelledPrompts) {
  bMonoDimer = true;  // one component: only the refusal, no prompt
  hb().expectMessageBox("", plat::IDOK);
  W().CmPPPredict();
  EXPECT_EQ(Shown("messagebox"), std::vector<std::string>{"only for multi-component models"});
  EXPECT_TRUE(Shown("input").empty());

  // An ITC linkage analysis has no model table.
  bMonoDimer = false;
  bHetABCGlobalITCSalt = true;
  hb().clear();
  Answer({{"c(A) [uM]", "1"}, {"c(B) [uM]", "1"}});
  hb().expectMessageBox("", plat::IDOK);
  W().CmPPPredict();
  const std::string t = Shown("messagebox").at(0);
  EXPECT_EQ(t.substr(t.size() - 31), " -- error in general EPT module");

  hb().clear();
  hb().expectInputCancel("c(A) [uM]");
  W().CmPPPredict();
  EXPECT_TRUE(Shown("messagebox").empty());
}
