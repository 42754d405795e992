// The species population command: trajectories, rows and legends, refusals, and the explorer's
// piggy-back mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/cwinplot.h"
#include "models/speciation.h"
#include "shell/settings.h"
#include "speciation/relpop.h"
#include "speciation_fixture.h"

namespace {

using SpeciesPopulationCommand = SpeciationTest;

// Runs the population command for a model chosen by a global flag and reads the results where the
// command leaves them: the one-based arrays of the figure, the text files under TEMPPATH, or the
// external row block when PiggyBack supplies the totals. The first test skips the command and
// checks the population functions directly. Model flags are globals, so a test that changes model
// clears the old flag before it sets the next.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(f, l);) v.push_back(l);
  return v;
}

std::string Temp(const char* name) { return std::string(TEMPPATH) + name; }

// Piggy-back inputs that live for one test.
struct PiggyBack {
  std::vector<float> a, b, c;
  // The vectors are moved into the members before their data() is taken, so the global pointers
  // refer to memory this object owns and hold only while it lives.
  PiggyBack(std::vector<float> av, std::vector<float> bv, std::vector<float> cv = {})
      : a(std::move(av)), b(std::move(bv)), c(std::move(cv)) {
    bPiggyBackForNamesAndPercentOnly = true;
    // Element 0 is padding for one-based indexing: {0, 1e-6, 2e-6, 3e-6} counts as 3 points.
    iExternalRelPopInputnmax = static_cast<int>(a.size()) - 1;
    pExternalRelPopInputpAiconc = a.data();
    pExternalRelPopInputpBiconc = b.data();
    pExternalRelPopInputpCiconc = c.empty() ? nullptr : c.data();
  }
  ~PiggyBack() {
    bPiggyBackForNamesAndPercentOnly = false;
    // Runs before the member vectors are destroyed, so no global is left pointing at freed totals.
    pExternalRelPopInputpAiconc = pExternalRelPopInputpBiconc = pExternalRelPopInputpCiconc = nullptr;
    FreeExtRelPopSpecs();
  }
};

}  // namespace

// Each component's fractions add up to 1 at every point, for every model the plot covers, along
// a trajectory from trace amounts to a large excess of either component.
TEST_F(SpeciesPopulationCommand, FractionsOfEachComponentSumToOne) {
  const std::vector<float> a = LogSpacedTotals(1e-9f, 1e-3f, 25);
  // B is A reversed, so A rises while B falls: the first point has A at 1e-9 and B at 1e-3 M, the
  // middle one has both near 1e-6, the last is the first with the roles swapped.
  std::vector<float> b(a.rbegin(), a.rend());
  bool* flags[] = {&bMonoDimer, &bMonoTrimer, &bHomoNAssoc, &bMonoDimerTetramer, &bMonoMmerNmer,
                   &bMonoTetraOctamer, &bHetABC, &bHetABC2Site, &bHetABC2Site_indep, &bHetABTrimer,
                   &bHetAABC2Site, &bHetAABBCC2Site, &bHetAABBCCHomoHetero, &bHetABCTriple, &bHetABC_comp};
  for (bool* f : flags) {
    *f = true;
    // The model is read from the flags, so just one may be set here; it is cleared again before
    // the assertions that could leave the loop.
    const SpecModel m = SelectedSpeciationModel();
    SpeciesPopulation pop;
    const int nc = SpeciationComponents(m);
    ASSERT_TRUE(nc == 3 ? ThreeComponentPopulations(m, a, b, a, &pop) : OneTwoComponentPopulations(m, a, b, &pop));
    *f = false;
    ASSERT_FALSE(pop.rows.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
      double sum[3] = {0, 0, 0};
      for (std::size_t s = 0; s < pop.rows.size(); ++s) {
        const std::string& name = pop.names[s];
        // The legend tells which component a row belongs to: "free B" has its letter at index 5,
        // "B in AB" at index 0, and both add to sum[1]. One-component legends such as "monomer"
        // name no component, so all their rows go to sum[0].
        const int comp = nc == 1 ? 0 : name.find("free ") == 0 ? name[5] - 'A' : name[0] - 'A';
        sum[comp] += pop.rows[s][i];
      }
      for (int k = 0; k < nc; ++k) EXPECT_NEAR(sum[k], 1.0, 2e-4) << static_cast<int>(m) << " point " << i;
    }
  }
}

TEST_F(SpeciesPopulationCommand, DefaultRangeGivesOneHundredPointsAndFourFiles) {
  bMonoTetraOctamer = true;
  Answer({{"c min [uM]", "0.001"}, {"c max [uM]", "1000"}});
  W().CmSpeciesRelPopPlot();
  ASSERT_TRUE(bShowPSPPlot);
  EXPECT_EQ(nPSPPlotvals, 100);
  EXPECT_EQ(nPSPPlotspec, 3);
  // The figure holds log10 of the molar total, so 0.001 uM = 1e-9 M becomes -9, while the abscissa
  // file keeps uM.
  EXPECT_FLOAT_EQ(pPSPabscissadata[1], -9.0f);
  EXPECT_FLOAT_EQ(pPSPabscissadata[100], -3.0f);
  const std::vector<std::string> x = Lines(Temp("__abscissa.dat"));
  ASSERT_EQ(x.size(), 100u);
  EXPECT_EQ(x.front(), "0.001000");
  EXPECT_EQ(x.back(), "1000.000000");
  EXPECT_EQ(Lines(Temp("__species_protomer_percent_headers.txt")),
            (std::vector<std::string>{"monomer", "tetramer", "octamer"}));
  EXPECT_EQ(Lines(Temp("__species_protomer_percent.dat")).size(), 100u);
  const std::vector<std::string> t = Lines(Temp("__ctotA_ctotB_ctotC.dat"));
  ASSERT_EQ(t.size(), 100u);
  // With one component the B and C columns are still written, as zeros.
  EXPECT_EQ(t.front(), "0.001000\t0.000000\t0.000000");
  // Running the command also sets the shared stoichiometry to the 4 and 8 of the tetramer and
  // octamer.
  EXPECT_EQ(MoMNassocM, 4.0f);
  EXPECT_EQ(MoMNassocN, 8.0f);
  // The prompts suggest the range in uM.
  EXPECT_EQ(Shown("input").size(), 2u);
}

TEST_F(SpeciesPopulationCommand, ConstantATitrationRowsAndZeroTotal) {
  bHetABC = true;
  // Yes to the first question fixes A, so the prompts that follow ask for one A total and a range
  // of B.
  hb().expectMessageBox("input isotherm data", plat::IDYES);
  Answer({{"cA const [uM]", "0"}, {"cB min [uM]", "0.01"}, {"cB max [uM]", "100"}});
  W().CmSpeciesRelPopPlot();
  ASSERT_EQ(nPSPPlotspec, 4);
  for (int i = 1; i <= nPSPPlotvals; ++i) {
    // With a total of 0 a fraction would be 0/0; exact equality with 0 also rules out NaN, which
    // compares unequal to everything.
    EXPECT_EQ(ppPSPspecdata[1][i], 0.0f) << "no A: its fractions are 0";
    EXPECT_EQ(ppPSPspecdata[2][i], 0.0f);
    EXPECT_NEAR(ppPSPspecdata[3][i], 1.0f, 1e-6f) << "all B free";
  }
  EXPECT_EQ(Lines(Temp("__species_protomer_percent_headers.txt")),
            (std::vector<std::string>{"free A", "A in AB", "free B", "B in AB"}));
  EXPECT_FLOAT_EQ(pPSPabscissadata[1], -8.0f) << "the abscissa is the B totals";
}

TEST_F(SpeciesPopulationCommand, RefusedTrajectoriesShowNothing) {
  bHetABC = true;
  // The trajectories are offered one after another, and only a No to all three reaches the
  // refusal.
  for (const char* q : {"titration of constant A?", "titration of constant B?", "constant ratio B/A?"})
    hb().expectMessageBox(q, plat::IDNO);
  hb().expectMessageBox("", plat::IDOK);
  W().CmSpeciesRelPopPlot();
  EXPECT_EQ(Shown("messagebox").back(), "sorry, no other trajectory implemented");
  EXPECT_FALSE(bShowPSPPlot);
  EXPECT_FALSE(std::filesystem::exists(Temp("__abscissa.dat")));

  // A cancelled range prompt; then a minimum of 0, which has no logarithm: asked again with the
  // reason, and a cancel there shows nothing.
  bHetABC = false;
  bMonoDimer = true;
  hb().clear();
  hb().expectInputCancel("c min [uM]");
  W().CmSpeciesRelPopPlot();
  EXPECT_EQ(Shown("input").size(), 1u) << "no max prompt after a cancelled min";
  hb().clear();
  hb().expectInput("c min [uM]", "0");
  // The repeated prompt carries the allowed range in its own text, so matching that text also
  // checks that the reason is given.
  hb().expectInputCancel("c min [uM] must be from 1e-09 to 10000000");
  W().CmSpeciesRelPopPlot();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(bShowPSPPlot);

  // Three- and four-component models are not covered.
  bMonoDimer = false;
  bHetABCTriple = true;
  hb().clear();
  hb().expectMessageBox("", plat::IDOK);
  W().CmSpeciesRelPopPlot();
  // The whole list is compared, so a trajectory question asked before the refusal would fail here
  // too.
  EXPECT_EQ(Shown("messagebox"), std::vector<std::string>{"not yet implemented"});
  EXPECT_FALSE(bShowPSPPlot);
}

TEST_F(SpeciesPopulationCommand, ConstantRatioTrajectory) {
  bHetABC2Site = true;
  hb().expectMessageBox("titration of constant A?", plat::IDNO);
  hb().expectMessageBox("titration of constant B?", plat::IDNO);
  hb().expectMessageBox("constant ratio B/A?", plat::IDYES);
  Answer({{"cB/cA ratio", "2"}, {"cA min [uM]", "0.1"}, {"cA max [uM]", "10"}});
  W().CmSpeciesRelPopPlot();
  ASSERT_EQ(nPSPPlotspec, 6);
  const std::vector<std::string> t = Lines(Temp("__ctotA_ctotB_ctotC.dat"));
  // cB is the ratio times cA at each end of the range: 2 × 0.1 = 0.2 and 2 × 10 = 20 uM.
  EXPECT_EQ(t.front(), "0.100000\t0.200000\t0.000000");
  EXPECT_EQ(t.back(), "10.000000\t20.000000\t0.000000");
  EXPECT_EQ(pPSPPlot->GetKurvenZahl(), 6);
}

// Piggy-back: no prompts, figure or files; rows in one block of the documented layout; a null C
// vector means no C; the next call replaces the block.
TEST_F(SpeciesPopulationCommand, PiggyBackReturnsOneBlockOfRows) {
  bHetABCTriple = true;
  hb().clear();
  {
    PiggyBack in({0, 1e-6f, 2e-6f, 3e-6f}, {0, 1e-6f, 1e-6f, 1e-6f});
    // Three-component models have their own command here; CmSpeciesRelPopPlot answers the same
    // model with "not yet implemented" outside piggy-back mode.
    W().CmSpeciesRelPopPlot3();
    // A can be free or in AB, AC or ABC (4 rows), B free or in AB or ABC (3), C free or in AC or
    // ABC (3), which makes 10; the C rows start at 8.
    ASSERT_EQ(iExternRelPopnspec, 10);
    EXPECT_EQ(iExternRelPopnvals, 3);
    EXPECT_EQ(iExternRelPopnamemaxlength, 100);
    EXPECT_STREQ(ExternRelPopspeciesnamemat[10], "C in ABC");
    const float* block = hMemExtRelPopSpecs.get();
    // Each row takes nvals + 1 = 4 floats because its element 0 is unused, so row 10 starts 36
    // floats into the block.
    for (int s = 1; s <= 10; ++s) EXPECT_EQ(ppExternRelPopspeciespercentconcmat[s], block + (s - 1) * 4);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(ppExternRelPopspeciespercentconcmat[1][i] + ppExternRelPopspeciespercentconcmat[2][i], 1.0f, 1e-5f)
          << "without C, A is free or in AB";
      EXPECT_EQ(ppExternRelPopspeciespercentconcmat[8][i], 0.0f) << "C fractions are 0";
    }
    W().CmSpeciesRelPopPlot3();
    EXPECT_NE(hMemExtRelPopSpecs.get(), nullptr);
    // The row pointers have to follow the new block; ones kept from the first call would point
    // into the replaced memory.
    EXPECT_EQ(ppExternRelPopspeciespercentconcmat[1], hMemExtRelPopSpecs.get());
  }
  bHetABCTriple = false;
  bHetABC = true;
  {
    PiggyBack in({0, 1e-6f, 2e-6f}, {0, 1e-6f, 5e-6f});
    W().CmSpeciesRelPopPlot();
    EXPECT_EQ(iExternRelPopnspec, 4);
    EXPECT_EQ(iExternRelPopnvals, 2);
    // At 1 uM each and K = 1e6 per M, free A in uM solves x + x² = 1, which gives 0.618034.
    EXPECT_NEAR(ppExternRelPopspeciespercentconcmat[1][1], 0.618034f, 1e-5f);
  }
  EXPECT_TRUE(hb().transcript().empty()) << "no question, box or file in piggy-back mode";
  EXPECT_FALSE(bShowPSPPlot);
  EXPECT_FALSE(std::filesystem::exists(Temp("__abscissa.dat")));
}

// While the figure is shown, Global Parameters runs the command again for the new values.
TEST_F(SpeciesPopulationCommand, GlobalParametersRedrawsTheFigure) {
  bHetABC = true;
  hb().expectMessageBox("titration of constant A?", plat::IDYES);
  Answer({{"cA const [uM]", "1"}, {"cB min [uM]", "0.01"}, {"cB max [uM]", "100"}});
  W().CmSpeciesRelPopPlot();
  ASSERT_TRUE(bShowPSPPlot);
  // Copied as a value, since the redraw replaces the arrays it comes from.
  const float before = ppPSPspecdata[1][50];
  hb().expectDialog("A + B <--> AB", {{428, "8"}});
  // The redraw runs the whole command again, so its question and prompts need a second set of
  // answers; the same totals leave the binding constant as the only difference at point 50.
  hb().expectMessageBox("titration of constant A?", plat::IDYES);
  Answer({{"cA const [uM]", "1"}, {"cB min [uM]", "0.01"}, {"cB max [uM]", "100"}});
  W().CmFitParams();
  EXPECT_EQ(logHetKa, 8.0f);
  ASSERT_TRUE(bShowPSPPlot);
  EXPECT_LT(ppPSPspecdata[1][50], before) << "tighter binding leaves less A free";
}
