// The protomer species population plot: one figure at a time, its paint, and its four files
// with their names and failure chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/startstate.h"
#include "config/ioconfig.h"
#include "kit/cwinplot.h"
#include "shell/settings.h"
#include "speciation_fixture.h"

namespace {

// 1-based data for a figure of nspec rows over nvals points.
struct Figure {
  std::vector<float> x;
  std::vector<std::vector<float>> rows;
  std::vector<float*> rowPtr;
  std::vector<std::string> names;
  std::vector<char*> namePtr;
  Figure(std::vector<float> xs, std::vector<std::vector<float>> r, std::vector<std::string> n)
      : rows(std::move(r)), names(std::move(n)) {
    x.push_back(0);
    x.insert(x.end(), xs.begin(), xs.end());
    rowPtr.push_back(nullptr);
    namePtr.push_back(nullptr);
    for (auto& row : rows) {
      row.insert(row.begin(), 0.0f);
      rowPtr.push_back(row.data());
    }
    for (auto& s : names) namePtr.push_back(s.data());
  }
  int nvals() const { return static_cast<int>(x.size()) - 1; }
  int nspec() const { return static_cast<int>(rows.size()); }
  void Make(ZEZIWindow* w) { MakePSPPlot(w, nvals(), nspec(), x.data(), rowPtr.data(), namePtr.data()); }
  void Save(ZEZIWindow* w) {
    std::vector<float> zero(x.size(), 0.0f);
    SavePSPPlot(w, nvals(), nspec(), x.data(), rowPtr.data(), x.data(), x.data(), zero.data(), namePtr.data());
  }
};

std::string FileText(const std::string& path) {
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

using PspPlot = SpeciationTest;

}  // namespace

TEST_F(PspPlot, SecondFigureReplacesTheFirstAndDeleteClearsEverything) {
  Figure one({1e-6f, 1e-5f}, {{0.1f, 0.2f}, {0.9f, 0.8f}}, {"free A", "A in AB"});
  Figure two({1e-6f, 1e-5f, 1e-4f}, {{0.5f, 0.4f, 0.3f}}, {"monomer"});
  one.Make(&W());
  two.Make(&W());
  ASSERT_NE(pPSPPlot, nullptr);
  EXPECT_EQ(pPSPPlot->GetKurvenZahl(), 1);
  EXPECT_EQ(nPSPPlotspec, 1);
  EXPECT_EQ(nPSPPlotvals, 3);
  EXPECT_FLOAT_EQ(pPSPabscissadata[3], -4.0f);
  EXPECT_EQ(ppPSPspecdata[1][2], 0.4f);
  EXPECT_EQ(pPSPPlot->GetCurveSymbol(0), LINE);
  ASSERT_NE(pPSPPlot->GetHMetaFile(), nullptr);
  DeletePSPPlot(&W());
  EXPECT_EQ(pPSPPlot, nullptr);
  EXPECT_FALSE(bShowPSPPlot);
  EXPECT_EQ(nPSPPlotspec, 0);
  EXPECT_EQ(nPSPPlotvals, 0);
  EXPECT_EQ(ppPSPCurves, nullptr);
}

// Escape removes the figure (an error-surface plot shown over it goes first).
TEST_F(PspPlot, EscapeRemovesTheFigure) {
  Figure f({1e-6f, 1e-5f}, {{0.1f, 0.2f}}, {"monomer"});
  f.Make(&W());
  plat::KeyEvent esc;
  esc.key = plat::VK_ESCAPE;
  esc.ch = 27;
  W().EvChar(esc);
  EXPECT_EQ(pPSPPlot, nullptr);
  EXPECT_FALSE(bShowPSPPlot);
  EXPECT_EQ(nPSPPlotspec, 0);
  EXPECT_EQ(nPSPPlotvals, 0);
}

// A total of 0 or below has no logarithm: that point is left out of the curves.
TEST_F(PspPlot, NonPositiveAbscissaIsLeftOut) {
  Figure f({0.0f, 1e-6f, -1e-6f, 1e-5f}, {{0.1f, 0.2f, 0.3f, 0.4f}}, {"monomer"});
  f.Make(&W());
  ASSERT_EQ(nPSPPlotvals, 2);
  EXPECT_FLOAT_EQ(pPSPabscissadata[1], -6.0f);
  EXPECT_EQ(ppPSPspecdata[1][1], 0.2f);
  EXPECT_EQ(ppPSPspecdata[1][2], 0.4f);
}

TEST_F(PspPlot, FilesWithoutConfigurationGoToTheWorkFolder) {
  bConfigKnown = false;
  Figure f({1e-6f, 2e-6f}, {{0.5f, 0.25f}, {0.5f, 0.75f}}, {"free A", "A in AB"});
  f.Save(&W());
  const std::string t = TEMPPATH;
  EXPECT_EQ(FileText(t + "__species_protomer_percent.dat"), "\t0.500000\t0.500000\n\t0.250000\t0.750000\n");
  EXPECT_EQ(FileText(t + "__abscissa.dat"), "1.000000\n2.000000\n");
  EXPECT_EQ(FileText(t + "__ctotA_ctotB_ctotC.dat"), "1.000000\t1.000000\t0.000000\n2.000000\t2.000000\t0.000000\n");
  EXPECT_EQ(FileText(t + "__species_protomer_percent_headers.txt"), "free A\nA in AB\n");
}

// Named after the current configuration, beside it. A file that cannot be written is reported;
// after the abscissa file nothing more is written, after the totals file no headers.
TEST_F(PspPlot, ConfigurationNamesAndFailureChain) {
  namespace fs = std::filesystem;
  const std::string dir = std::string(TEMPPATH) + "cfg/";
  fs::create_directories(dir);
  bConfigKnown = true;
  CurrentConfigPath = dir + "run7.cfg";
  Figure f({1e-6f}, {{1.0f}}, {"monomer"});
  struct Case {
    const char* blocked;  // a folder in the way of this file
    std::vector<const char*> written;
  };
  const Case cases[] = {
      {nullptr, {"species_protomer_percent.dat", "abscissa.dat", "ctotA_ctotB_ctotC.dat", "species_protomer_percent_headers.txt"}},
      {"species_protomer_percent.dat", {"abscissa.dat", "ctotA_ctotB_ctotC.dat", "species_protomer_percent_headers.txt"}},
      {"abscissa.dat", {"species_protomer_percent.dat"}},
      {"ctotA_ctotB_ctotC.dat", {"species_protomer_percent.dat", "abscissa.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked ? c.blocked : "none");
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.blocked) fs::create_directories(dir + "run7_" + c.blocked);
    hb().clear();
    if (c.blocked) hb().expectMessageBox("", plat::IDOK);
    f.Save(&W());
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, static_cast<int>(c.written.size()));
    for (const char* w : c.written) EXPECT_TRUE(fs::is_regular_file(dir + "run7_" + w)) << w;
    if (c.blocked) {
      ASSERT_EQ(Shown("messagebox").size(), 1u);
      // A folder in the file's place: the file and why.
      EXPECT_EQ(Shown("messagebox")[0],
                "\n\aAttention: could not open " + dir + "run7_" + c.blocked + "\nIs a directory");
    }
  }
  bConfigKnown = false;
  CurrentConfigPath.clear();
}

// A figure a test leaves shown is painted in place of the next test's panels (its runs then show
// no result lines): the start state every test begins from closes it, with the ad hoc plot.
TEST(PspPlotStart, AFigureLeftShownIsClosedBeforeTheNextTest) {
  const ProgramStartState start;
  Figure f({1e-6f, 1e-5f}, {{0.2f, 0.8f}, {0.8f, 0.2f}}, {"A", "AB"});
  f.Make(nullptr);
  pCAdHocPlot = new CAdHocPlot();
  pAdHocPlot = pCAdHocPlot->pCPlot.get();
  ASSERT_TRUE(bShowPSPPlot && pPSPPlot);
  start.PutBack();
  EXPECT_FALSE(bShowPSPPlot);
  EXPECT_EQ(pPSPPlot, nullptr);
  EXPECT_EQ(pAdHocPlot, nullptr);
  EXPECT_EQ(pCAdHocPlot, nullptr);
}
