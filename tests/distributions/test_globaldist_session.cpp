// Whole sessions of the global distributions on the headless back end, run by scripts as a new
// user would: a velocity template loads, the generator writes scans of three known species in
// "Global Discrete Distribution", they load with their true meniscus and bottom; c(s) is selected
// by its command, set in the Global Parameters dialog and solved plain, with Tikhonov and with
// maximum entropy; two sets loaded 1 : 2 are fitted as a discrete distribution, and an s × f/f0
// run exchanges its normal equations, which the re-import and re-solve commands act on. The
// copied distribution tables are checked against the species that made the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/generated_session.h"
#include "distributions/globaldist.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "distributions/mcdplot.h"
#include "distributions/mixcontidisc.h"
#include "distributions/normaleqcore.h"
#include "kit/cwinplot.h"
#include "kit/linsolve.h"
#include "platform/gdi/metafile.h"
#include "resources/globaltemplates.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"

namespace {

// The result text in a picture of the window (below).
std::vector<std::string> ResultLines(const std::string& svg);

class GlobalDistSession : public GeneratedSessionTest {
 protected:
  void SetUp() override {
    GeneratedSessionTest::SetUp();
    keep_ = {static_cast<float>(nDistribSpecies), Smin, Smax, PriorFrictionalRatio, AcceptedVarianceRatio};
  }
  void TearDown() override {
    EndDistributionSession();
    nDistribSpecies = static_cast<int>(keep_[0]);
    Smin = keep_[1], Smax = keep_[2], PriorFrictionalRatio = keep_[3], AcceptedVarianceRatio = keep_[4];
    KeyPollWork = 2e7;
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    GeneratedSessionTest::TearDown();
  }
  // Below, with the tests that use it.
  void ExpectAKeyStopsTheNormalEquations(const std::string& model, int n);
  // A 2-D run of the generated scans with the s range from 0.5 to s max, on its own grid, ending
  // in a picture of the result (run.svg), for the tests that press a key during it.
  std::string KeyRunScript(const char* sMax, const char* sStep, const char* ff0Step) const {
    return std::string("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 527\ndialog 318 ") +
           Id("meniscusCh") + "=0 " + Id("d1Edit") + "=0.5 " + Id("s1Edit") + "=" + sMax + " " + Id("c1Edit") + "=" +
           sStep + " " + Id("d3Edit") + "=1.0 " + Id("s3Edit") + "=1.9 " + Id("c4Edit") + "=" + ff0Step + " " +
           Id("autosgridCh") + "=0 press 1\ncommand 212\ncommand 542\ncommand 213\npicture \"" + dir_ + "run.svg\"\n";
  }
  // The result text of run.svg says the run was stopped by a key (below).
  void ExpectStoppedByAKey();
  void ExpectNoErrorBox();
  void ExpectEmptyMap();
  // Runs `script` on the generated x1.xp with a key pressed once `when` holds; true when the
  // program read the key. The run itself must end normally.
  bool RunWithKeyWhen(const std::string& script, std::function<bool()> when) {
    hb().injectKeyWhen(std::move(when));
    const int rc = Run(script, {dir_ + "x1.xp"});
    const bool read = !hb().peekKey();
    hb().injectKeyWhen(nullptr);
    EXPECT_EQ(rc, 0) << err_;
    return rc == 0 && read;
  }
  // Exports the equations of a 40-node s x f/f0 grid, the first experiment's onto a full disk
  // (/dev/full through a link of their name) or onto the test's folder.
  void ExpectExportOntoADisk(bool full) {
    ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("short", 3, "0.02"));
    const std::string R = RESULTSFILE2D;
    const std::vector<std::string> files = {R + "_export.txt", R + "_normaleq_specs.mat", R + "_normaleq1.mat",
                                            R + "_distconcs.mat", R + "_expamps.mat"};
    for (const std::string& f : files) std::filesystem::remove(f);
    if (full) std::filesystem::create_symlink("/dev/full", files[2]);
    std::string script = KeyRunScript("5", "0.5", "0.3");
    std::string answers = "messagebox Yes match \"pre-calculate internally?\"\n";
    if (!full) answers += "messagebox No match \"external optimization complete?\"\n";
    script.insert(script.find("command 213\n"), answers);
    script.insert(script.find(" press 1\n"), " 445=1");  // "export normal equations"
    out_.clear();
    ASSERT_EQ(Run(script, {dir_ + "x1.xp"}), 0) << err_;
    const bool said = out_.find("could not write " + files[2] + " (is the disk full?)") != std::string::npos;
    EXPECT_EQ(said, full) << out_;
    for (const std::string& f : files) EXPECT_EQ(std::filesystem::exists(f), !full) << f;
    EXPECT_EQ(out_.find("external optimization complete?") != std::string::npos, !full) << out_;
    bool noted = false;
    for (const std::string& l : ResultLines(Read("run.svg")))
      noted = noted || l.find("regularization: none (the normal equations could not be exported)") != std::string::npos;
    EXPECT_EQ(noted, full) << Read("run.svg");
    bExportNormalEquations = false;
  }
  std::vector<float> keep_;
};

// The generated scans reach the cell base, where the pellet piles up steeply; the user moves the
// right fit limit away from it (a drag of the limit line), as with measured data.
TEST_F(GlobalDistSession, CsWithTikhonovAndMaxEntHoldsTheGeneratedSpecies) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("three"));
  const std::string cs = "dialog 320 " + Id("c1Edit") + "=100 " + Id("d1Edit") + "=0.5 " + Id("s1Edit") +
                         "=15.35 " + Id("c3Edit") + "=1.3 " + Id("d2Edit") + "=0.7 press 1\ncommand 212\n";
  // Global Run exchanges the normal equations (the exchange is on at start): the plain solution
  // is pre-calculated, no outside optimiser is waited for, and the re-solve command (688)
  // solves the kept equations with the chosen regularisation.
  const std::string run = "messagebox Yes match \"pre-calculate internally?\"\n"
                          "messagebox No match \"external optimization complete?\"\ncommand 213\n";
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 520\n" + cs + "command 294\n" + run +
                "command 274\ncommand 688\ncommand 274\ncommand 295\ncommand 688\ncommand 274\n",
                {dir_ + "x1.xp"}),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 1) << err_;
  EXPECT_EQ(ppAllExperiments[1]->FitRightLim, 7.1f);
  EXPECT_GT(MaxEntLambda, 0.0) << err_;
  // Both searches end at their target, without the messages of a search that gives up.
  EXPECT_EQ(out_.find("caught in local minimum"), std::string::npos) << err_;
  EXPECT_EQ(out_.find("too many iterations"), std::string::npos) << err_;
  EXPECT_EQ(out_.find("no regularization"), std::string::npos) << err_;
  CheckPeaks(0, "plain", 6, 5);
  CheckPeaks(1, "Tikhonov", 6, 5);
  CheckPeaks(2, "maximum entropy", 6, 5);
}

// Two sets of the three species loaded 1 : 2: "Global Discrete Distribution" fits their s-values
// from 3 % off with the amounts and the second set's amplitude by least squares; then s × f/f0
// runs on a focus grid, writes its results and exchange files, and the re-import (687) and the
// re-solve (688) give back the distribution the files hold and the plain solution.
TEST_F(GlobalDistSession, DiscreteFitOfTwoLoadingsAndTheExchangeOfATwoDimensionalRun) {
  std::filesystem::create_directories(dir_ + "double");
  std::string second = LoadTemplateAndGenerate("double", 2.0);
  second = second.substr(second.find(Species(2.0)));  // the model is discrete already
  ASSERT_EQ(Run(LoadTemplateAndGenerate("three", 1.0) + second), 0) << err_;
  RemoveAllData();
  ASSERT_EQ(Run("autoack on\nmessagebox Yes match \"switch to discrete distribution model?\"\n" +
                LoadGenerated("three", "x1.xp") + LoadGenerated("double", "x2.xp", false)),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 2) << err_;
  for (int e = 1; e <= 2; ++e) {
    ppAllExperiments[e]->FitRightLim = 7.1f;
    ASSERT_TRUE(ppAllExperiments[e]->SaveExperiment(nullptr, (dir_ + "x" + std::to_string(e) + ".xp").c_str()));
  }
  RemoveAllData();
  std::string species = Species(1.0);
  for (int k = 0; k < 3; ++k) {  // s 3 % high, floated
    std::ostringstream from, to;
    from << Id(("s" + std::to_string(k + 1) + "Edit").c_str()) << "=" << kS[k];
    to << Id(("s" + std::to_string(k + 1) + "Edit").c_str()) << "=" << 1.03 * kS[k] << " "
       << Id(("s" + std::to_string(k + 1) + "Ch").c_str()) << "=1";
    species.replace(species.find(from.str()), from.str().size(), to.str());
  }
  // s × f/f0 on the focus grid alone: s 1.5-10 by 0.5, f/f0 1.2-1.4 by 0.1 (54 nodes), no
  // regularisation, the exchange on: the plain solution pre-calculated, no outside optimiser.
  const std::string twoD =
      "command 527\ndialog 318 " + Id("meniscusCh") + "=0 " + Id("d1Edit") + "=1.5 " + Id("s1Edit") + "=10 " +
      Id("c1Edit") + "=0.5 " + Id("d3Edit") + "=1.2 " + Id("s3Edit") + "=1.4 " + Id("c4Edit") + "=0.1 " +
      Id("autosgridCh") + "=1 press 1\ncommand 212\ncommand 542\n"
      "messagebox Yes match \"pre-calculate internally?\"\n"
      "messagebox No match \"external optimization complete?\"\ncommand 213\ncommand 274\n"
      "command 687\ncommand 274\ncommand 688\ncommand 274\n";
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\nopen \"" + dir_ + "x2.xp\"\ncommand 523\n" +
                    species + " press 1\ncommand 212\ncommand 215\ncommand 274\n" + twoD,
                {dir_ + "x1.xp"}),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 2) << err_;
  // The discrete fit's table: the species' s and amounts (of the first set, amplitude 1); the
  // second set's amplitude, kept by the continuous runs after it (their own amplitudes ≈ 1).
  const auto discrete = Table(0);
  ASSERT_EQ(discrete.size(), 3u) << err_;
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(discrete[k][0], kS[k], 0.005 * kS[k]) << k;
    EXPECT_NEAR(discrete[k][5], kLoad[k], 0.01 * kLoad[k]) << k;
  }
  EXPECT_NEAR(ppAllExperiments[2]->xConcentrationFactor / ppAllExperiments[1]->xConcentrationFactor, 2.0, 0.01);

  // The results file and the exchange files of the s × f/f0 run.
  const std::string results = RESULTSFILE2D;
  std::ifstream head(results);
  float dims[2] = {0, 0};
  head >> dims[0] >> dims[1];
  EXPECT_EQ(dims[0], 18.0f);
  EXPECT_EQ(dims[1], 3.0f);
  for (const char* tail : {"_export.txt", "_normaleq_specs.mat", "_normaleq1.mat", "_normaleq2.mat",
                           "_distconcs.mat", "_expamps.mat"})
    EXPECT_TRUE(std::filesystem::exists(results + tail)) << tail;
  std::ifstream concs(results + "_distconcs.mat");
  std::vector<double> file;
  for (double v; concs >> v;) file.push_back(v);
  // Tables: the run's, after the re-import (the files' distribution), after the re-solve.
  const auto run = Table(1), imported = Table(2), resolved = Table(3);
  ASSERT_EQ(file.size(), 54u);
  ASSERT_EQ(run.size(), 54u) << err_;
  ASSERT_EQ(imported.size(), 54u) << err_;
  ASSERT_EQ(resolved.size(), 54u) << err_;
  double areas[3] = {0, 0, 0};
  for (size_t k = 0; k < 54; ++k) {
    EXPECT_NEAR(imported[k][5], file[k], 1e-5 * (std::fabs(file[k]) + 1e-6)) << k;
    EXPECT_NEAR(resolved[k][5], run[k][5], 1e-4 * (std::fabs(run[k][5]) + 1e-3)) << k;
    for (int p = 0; p < 3; ++p)
      if (std::fabs(run[k][0] - kS[p]) < 0.6) areas[p] += run[k][5];
  }
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(areas[p], kLoad[p], 0.03 * kLoad[p]) << p;
}

// c(s) with its frictional ratio floated: a Global Fit with nothing floated says so and changes
// nothing; floated from 1.5, the ratio comes to the 1.3 of the species that made the data
// (within what the 40-node grid resolves), with no F-statistics error box on the way.
TEST_F(GlobalDistSession, CsFloatsTheFrictionalRatioInGlobalFit) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("three"));
  bExportNormalEquations = false;
  const auto cs = [](const char* ff0, int fit) {
    return "dialog 320 " + Id("c1Edit") + "=40 " + Id("d1Edit") + "=0.5 " + Id("s1Edit") + "=15.35 " +
           Id("c3Edit") + "=" + ff0 + " " + Id("c3Ch") + "=" + std::to_string(fit) + " " + Id("d2Edit") +
           "=0.7 press 1\ncommand 212\n";
  };
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 520\ncommand 294\n" + cs("1.2", 0) +
                    "command 213\ncommand 274\nmessagebox OK match \"nothing to fit\"\ncommand 215\n" + cs("1.5", 1) +
                    "command 215\ncommand 274\n",
                {dir_ + "x1.xp"}),
            0)
      << err_;
  EXPECT_EQ(out_.find("caused error"), std::string::npos) << err_;
  EXPECT_EQ(iFitPriorFrictionalRatio, 1);
  EXPECT_NEAR(PriorFrictionalRatio, kFF0, 0.03) << err_;
  // The run before the fit and the fit's final run both copied their 40-node distribution.
  EXPECT_EQ(Table(0).size(), 40u) << err_;
  EXPECT_EQ(Table(1).size(), 40u) << err_;
}


// The result text in a picture of the window: the lines drawn in its bold info font, in order.
std::vector<std::string> ResultLines(const std::string& svg) {
  std::vector<std::string> lines;
  const std::string bold = "font-weight=\"700\"";
  for (size_t at = 0; (at = svg.find("<text ", at)) != std::string::npos; ++at) {
    const size_t head = svg.find('>', at), end = svg.find("</text>", at);
    if (head == std::string::npos || end == std::string::npos) break;
    if (svg.substr(at, head - at).find(bold) != std::string::npos)
      lines.push_back(svg.substr(head + 1, end - head - 1));
  }
  return lines;
}

// A Global Run of c(s) shows its fit in the result text, not its settings as fitted species: no
// "M = … | s = … | c = …" lines, while a Global Run of the discrete model on the same data shows
// its species. Data Range (Ctrl+D) after the run rescales the plots and keeps the result text,
// each time it is given, and so does Data Mark Size.
TEST_F(GlobalDistSession, CsResultTextHoldsNoSpeciesAndStaysThroughDataRange) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("three"));
  bExportNormalEquations = false;
  const std::string cs = "dialog 320 " + Id("c1Edit") + "=40 " + Id("d1Edit") + "=0.5 " + Id("s1Edit") +
                         "=12 " + Id("c3Edit") + "=1.3 " + Id("d2Edit") + "=0.7 press 1\ncommand 212\n";
  const auto picture = [&](const char* name) { return "picture \"" + dir_ + name + "\"\n"; };
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 520\ncommand 294\n" + cs +
                    "command 213\n" + picture("run.svg") + "press D ctrl\n" + picture("range.svg") + "press D ctrl\n" +
                    picture("range2.svg") + "input 4 match \"enter data mark size\"\ncommand 211\n" +
                    picture("mark.svg") +
                    "command 513\n" + Species(1.0) + " press 1\ncommand 212\ncommand 213\n" +
                    picture("discrete.svg"),
                {dir_ + "x1.xp"}),
            0)
      << err_;
  const auto run = ResultLines(Read("run.svg")), range = ResultLines(Read("range.svg")),
             discrete = ResultLines(Read("discrete.svg"));
  const auto has = [](const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  };
  ASSERT_TRUE(has(run, "glob red chisq = ")) << Read("run.svg");
  for (const char* species : {"M = ", "D*10e7 = ", "s = ", "c = "}) {
    EXPECT_FALSE(has(run, species)) << species;
    EXPECT_TRUE(has(discrete, species) || std::string(species) == "D*10e7 = ") << species;
  }
  // The discrete model's lines hold the species that made the data.
  for (double sk : kS) {
    char v[32];
    std::snprintf(v, sizeof v, "%.3f | ", sk);
    bool found = false;
    for (const std::string& l : discrete) found = found || (l.rfind("s = ", 0) == 0 && l.find(v) != std::string::npos);
    EXPECT_TRUE(found) << v;
  }
  EXPECT_EQ(range, run);
  EXPECT_EQ(ResultLines(Read("range2.svg")), run);  // and again at the next Data Range
  EXPECT_EQ(ResultLines(Read("mark.svg")), run);    // and through Data Mark Size
}

void GlobalDistSession::ExpectStoppedByAKey() {
  bool said = false;
  for (const std::string& l : ResultLines(Read("run.svg")))
    said = said || l.find("Global Run STOPPED by a key") != std::string::npos;
  EXPECT_TRUE(said) << Read("run.svg");
}

// A key during the normal equations of a distribution of n nodes, started as a user starts it
// (the model's lines `model`, then Global Run): the key is pressed once a counted share of the
// build's work is done, early (the clearing of the build's arrays, each double counted as
// kKeyPollTouchWork) and past the clearing (in the products),
// and the build reads it within KeyPollWork more multiply-adds plus one sweep of a pair of rows;
// no solve step follows, and the result text says the run was stopped by a key. The reads are
// counted in work: the grids are small and the poll work lowered in proportion (2e7 is five
// times the n² of 2 000 nodes, 2e5 that of 200), so that a build of hundreds of nodes is as long
// in reads as one of thousands.
void GlobalDistSession::ExpectAKeyStopsTheNormalEquations(const std::string& model, int n) {
  bExportNormalEquations = false;
  KeyPollWork = 2e5;
  // The products of the lower half, about, of the experiment the script loads, and the most
  // the clearing of the centred species and the products' sums can count.
  auto whole = [] {
    const CExperiment& x = *ppAllExperiments[1];
    return 0.5 * nDistribSpecies * static_cast<double>(nDistribSpecies) * x.NFILES * x.nCommonGrid;
  };
  auto clearing = [] {
    const CExperiment& x = *ppAllExperiments[1];
    const double n = nDistribSpecies;
    return kKeyPollTouchWork * (n * (static_cast<double>(x.NFILES) * x.nCommonGrid + 8) + 4 * n * (n + 3));
  };
  for (const bool early : {true, false}) {
    SCOPED_TRACE(early ? "early" : "in the products");
    RemoveAllData();
    const double start = NormalEqProductWork;
    const long steps = DistSolveInnerSteps;
    // The press, counted in the build's work: its clearing is known once the run loaded the data.
    auto pressAt = [&] { return start + (early ? 2 * KeyPollWork : clearing() + 2 * KeyPollWork); };
    // "user interrupt" is acknowledged
    const bool read = RunWithKeyWhen("autoack on\ninput 0.73 match \"partial spec. volume\"\n" + model +
                                         "command 213\npicture \"" + dir_ + "run.svg\"\n",
                                     [&] { return NormalEqProductWork >= pressAt(); });
    ASSERT_EQ(nDistribSpecies, n);
    EXPECT_TRUE(read) << "the key was read";
    EXPECT_GT(whole(), clearing() + 50 * KeyPollWork) << "the build is long enough to be stopped inside it";
    EXPECT_GE(NormalEqProductWork, pressAt());
    EXPECT_LE(NormalEqProductWork - pressAt(), KeyPollWork + 2.0 * 512 * n);
    EXPECT_EQ(DistSolveInnerSteps, steps) << "no solve step after the key";
    ExpectStoppedByAKey();
    ExpectNoErrorBox();
    if (b2dDistSFFAnalysis) ExpectEmptyMap();
  }
}

// A key stop is no error: no box captioned "ERROR" ("user interrupt" was one).
void GlobalDistSession::ExpectNoErrorBox() {
  for (const auto& e : hb().transcript())
    EXPECT_FALSE(e.kind == "messagebox" && e.caption == "ERROR") << e.text;
}

// The two-dimensional map of a run that computed no amount is drawn empty: every node in the
// colour of 0 (it was drawn in the curve's pen, solid red over the whole grid). The nodes are
// the plot's small squares (the colour bar's cells are 21 × 10).
void GlobalDistSession::ExpectEmptyMap() {
  for (int k = 1; k <= nDistribSpecies; ++k) ASSERT_EQ(pDistributionArray[k], 0.0f) << k;
  HMETAFILE mf = GetContiDistributionMetaFile();
  ASSERT_TRUE(mf);
  const plat::gdi::Color zero = CWINPlot().CalculateRelativeColorFromMap(0.0f);
  plat::gdi::Color brush = 0;
  int nodes = 0, coloured = 0;
  for (const auto& r : mf->records) {
    if (auto* b = std::get_if<plat::gdi::op::SelectBrush>(&r)) brush = b->brush.color;
    auto* rect = std::get_if<plat::gdi::op::Rectangle>(&r);
    if (rect && rect->r.right - rect->r.left == rect->r.bottom - rect->r.top && rect->r.right - rect->r.left < 60) {
      ++nodes;
      coloured += brush != zero;
    }
  }
  EXPECT_GE(nodes, nDistribSpecies / 2) << "the grid's nodes are drawn";
  EXPECT_EQ(coloured, 0) << "of " << nodes << " nodes";
}

// Three scans make a build of some 6e7 products, 300 times the poll's work.
TEST_F(GlobalDistSession, AKeyStopsTheNormalEquationsOfACsWithinItsPollWork) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("three", 3));
  ExpectAKeyStopsTheNormalEquations("command 520\ndialog 320 " + Id("c1Edit") + "=200 " + Id("d1Edit") + "=0.5 " +
                                        Id("s1Edit") + "=12 " + Id("c3Edit") + "=1.3 " + Id("d2Edit") +
                                        "=0.7 press 1\ncommand 212\n",
                                    200);
}

// The same for a two-dimensional grid of 300 nodes (s 0.5-15 S by 0.5, f/f0 1.0-1.9 by 0.1) on a
// short data set.
TEST_F(GlobalDistSession, AKeyStopsTheNormalEquationsOfATwoDimensionalDistributionWithinItsPollWork) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("short", 3, "0.02"));
  ExpectAKeyStopsTheNormalEquations("command 527\ndialog 318 " + Id("meniscusCh") + "=0 " + Id("d1Edit") + "=0.5 " +
                                        Id("s1Edit") + "=15 " + Id("c1Edit") + "=0.5 " + Id("d3Edit") + "=1.0 " +
                                        Id("s3Edit") + "=1.9 " + Id("c4Edit") + "=0.1 " + Id("autosgridCh") +
                                        "=0 press 1\ncommand 212\ncommand 542\n",
                                    300);
}

// A key in the non-negative solve of a two-dimensional distribution, through the whole program:
// the key is pressed once the solve has done 3 KeyPollWork multiply-adds, and the solve reads
// it within KeyPollWork more plus one step of its own (a gradient of n², or a solve of the
// passive block of at most n² + n). No refinement step follows, and the result text says the
// run was stopped by a key. (The grid: s 0.5-10 by 0.5, f/f0 1.0-1.9 by 0.1, 200 nodes, with the
// poll work n²: a gradient costs n times the passive unknowns, so the solve of these nodes does
// some hundred times that in all, and a poll every few passes of the solve would miss the bound.)
TEST_F(GlobalDistSession, AKeyStopsTheNonNegativeSolveOfATwoDimensionalDistributionWithinItsPollWork) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("short", 3, "0.02"));
  bExportNormalEquations = false;
  const int n = 200;
  KeyPollWork = 1.0 * n * n;
  const double pressAt = NNLSWork + 3 * KeyPollWork;
  const long steps = DistSolveInnerSteps;
  const bool read = RunWithKeyWhen(KeyRunScript("10", "0.5", "0.1"), [&] { return NNLSWork >= pressAt; });
  ASSERT_EQ(nDistribSpecies, n);
  EXPECT_TRUE(read) << "the key was read";
  EXPECT_GE(NNLSWork, pressAt);
  EXPECT_LE(NNLSWork - pressAt, KeyPollWork + static_cast<double>(n) * n + n);
  // The refinement counts the check that sees the key and ends it, and no step.
  EXPECT_LE(DistSolveInnerSteps - steps, 1) << "no refinement step after the key";
  ExpectStoppedByAKey();
}

// With the exchange of the normal equations on, a key in the internal pre-calculation of a
// two-dimensional run ends the run where its solve stood: the solve reads the key within
// KeyPollWork and a step, and nothing follows it: no export of the equations (n² numbers, some
// seconds at 3 000 nodes, which used to run before the next box) and no wait for an outside
// solver. The result text says the run was stopped and its regularisation unfinished; no box
// calls it an error.
TEST_F(GlobalDistSession, AKeyInThePreCalculationEndsTheRunWithoutExportingOrWaiting) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("short", 3, "0.02"));
  const int n = 200;
  KeyPollWork = 1.0 * n * n;
  const std::string exported = std::string(RESULTSFILE2D) + "_normaleq1.mat";
  std::filesystem::remove(exported);
  // The first poll of the pre-calculation's non-negative solve: the first solve at amplitudes 1
  // runs without the progress window, the pre-calculation with it.
  const double start = NNLSWork;
  double pressAt = 0;
  const long steps = DistSolveInnerSteps;
  std::string script = KeyRunScript("10", "0.5", "0.1");
  script.insert(script.find("command 213\n"), "messagebox Yes match \"pre-calculate internally?\"\n");
  script.insert(script.find(" press 1\n"), " 445=1");  // "export normal equations"
  const bool read = RunWithKeyWhen(script, [&] {
    if (NNLSWork <= start || hdcnormEQ == nullptr) return false;
    if (pressAt == 0) pressAt = NNLSWork + 3 * KeyPollWork;
    return NNLSWork >= pressAt;
  });
  ASSERT_EQ(nDistribSpecies, n);
  EXPECT_TRUE(read) << "the key was read";
  EXPECT_LE(NNLSWork - pressAt, KeyPollWork + static_cast<double>(n) * n + n);
  EXPECT_LE(DistSolveInnerSteps - steps, 1) << "no refinement step after the key";
  EXPECT_FALSE(std::filesystem::exists(exported)) << "no export after the key";
  EXPECT_EQ(out_.find("external optimization complete?"), std::string::npos) << out_;
  ExpectStoppedByAKey();
  ExpectNoErrorBox();
  bool unfinished = false;
  for (const std::string& l : ResultLines(Read("run.svg")))
    unfinished = unfinished || l.find("regularization: unfinished (stopped by a key)") != std::string::npos;
  EXPECT_TRUE(unfinished) << Read("run.svg");
  bExportNormalEquations = false;
}

// A key while the equations are exported (n² numbers, seconds at thousands of nodes) ends the
// export at its next line: the files it had written are removed (half an exchange would read as
// a whole one), no outside solver is waited for, and the run is said stopped by a key.
TEST_F(GlobalDistSession, AKeyInTheExportEndsItAndLeavesNoHalfWrittenExchange) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("short", 3, "0.02"));
  const std::string R = RESULTSFILE2D;
  const std::vector<std::string> files = {R + "_export.txt", R + "_normaleq_specs.mat", R + "_normaleq1.mat"};
  for (const std::string& f : files) std::filesystem::remove(f);
  std::string script = KeyRunScript("10", "0.5", "0.1");
  script.insert(script.find("command 213\n"), "messagebox Yes match \"pre-calculate internally?\"\n");
  script.insert(script.find(" press 1\n"), " 445=1");  // "export normal equations"
  // Pressed once a quarter of the 200 × 200 numbers (about 13 bytes each) are on the disk.
  const bool read = RunWithKeyWhen(script, [&] {
    std::error_code ec;
    return std::filesystem::file_size(files[2], ec) > 130000 && !ec;
  });
  ASSERT_EQ(nDistribSpecies, 200);
  EXPECT_TRUE(read) << "the key was read";
  for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  EXPECT_EQ(out_.find("external optimization complete?"), std::string::npos) << out_;
  ExpectStoppedByAKey();
  ExpectNoErrorBox();
  bExportNormalEquations = false;
}

// An export onto a full disk (the first experiment's equations written to /dev/full, through a
// link of their name) is said naming the file, and every file of the exchange is removed, as after
// a key: no outside solver is waited for, and a later import cannot meet a cut file. Its twin
// (below), the same export onto a disk with room, writes every file and waits for the outside
// solver.
TEST_F(GlobalDistSession, AnExportOntoAFullDiskIsSaidAndLeavesNoCutExchange) { ExpectExportOntoADisk(true); }
TEST_F(GlobalDistSession, AnExportOntoADiskWithRoomWritesEveryFileAndWaits) { ExpectExportOntoADisk(false); }

// The same through the script's `key N`: an unkeyed run counts the reads of the keyboard up to
// the pre-calculation and through it (the reads of the species' Lamm solutions before it follow
// the clock, so N is taken in the middle of the pre-calculation's hundreds of reads: the poll work
// lowered to n² reads it every pass), and the script presses the key at read N. The work after
// that read is one poll's worth of the solve and one step: the run exports nothing, asks for no
// outside solver and draws the distribution where the solve stood.
TEST_F(GlobalDistSession, AScriptKeyAtAReadOfThePreCalculationEndsTheRunThere) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("short", 3, "0.02"));
  const int n = 200;
  KeyPollWork = static_cast<double>(n) * n;
  const std::string exported = std::string(RESULTSFILE2D) + "_normaleq1.mat";
  std::string script = KeyRunScript("10", "0.5", "0.1");
  script.insert(script.find(" press 1\n"), " 445=1");  // "export normal equations"
  script.insert(script.find("command 213\n"), "messagebox Yes match \"pre-calculate internally?\"\n");
  // Counting: the reads of the pre-calculation (its solve runs with the progress window).
  std::string counting = script;
  counting.insert(counting.find("command 213\n"), "messagebox No match \"external optimization complete?\"\n");
  int first = 0, last = 0;
  double nnls = NNLSWork;
  hb().injectKeyWhen([&] {
    if (hdcnormEQ != nullptr && NNLSWork > nnls) {
      if (first == 0) first = hb().pollCount();
      last = hb().pollCount();
    }
    if (hdcnormEQ == nullptr) nnls = NNLSWork;  // the first solve runs without the window
    return false;
  });
  ASSERT_EQ(Run(counting, {dir_ + "x1.xp"}), 0) << err_;
  hb().injectKeyWhen(nullptr);
  ASSERT_GT(last - first, 100) << "the pre-calculation reads the keyboard often";
  ASSERT_TRUE(std::filesystem::exists(exported)) << "unkeyed, the equations are exported";
  std::filesystem::remove(exported);
  // Keyed at the middle read; the counters at the read before it.
  const int key = (first + last) / 2;
  double workBefore = -1;
  long stepsBefore = 0;
  hb().injectKeyWhen([&] {
    if (hb().pollCount() == key - 1) workBefore = NNLSWork, stepsBefore = DistSolveInnerSteps;
    return false;
  });
  script.insert(script.find("command 213\n"), "key " + std::to_string(key) + "\n");
  out_.clear();
  RemoveAllData();
  bDontAskVBar20 = false;
  std::filesystem::remove(RESULTSFILE2D);  // the dialog would ask to overwrite it
  ASSERT_EQ(Run(script, {dir_ + "x1.xp"}), 0) << err_;
  hb().injectKeyWhen(nullptr);
  ASSERT_GE(workBefore, 0) << "the run reached read " << key;
  EXPECT_LE(NNLSWork - workBefore, 2 * KeyPollWork + static_cast<double>(n) * n + n) << "one read's work and a step";
  EXPECT_LE(DistSolveInnerSteps - stepsBefore, 1);
  EXPECT_FALSE(std::filesystem::exists(exported)) << "no export after the key";
  EXPECT_EQ(out_.find("external optimization complete?"), std::string::npos) << out_;
  ExpectStoppedByAKey();
  ExpectNoErrorBox();
}

// A key read in the run's first solve, the one at amplitudes 1, leaves every amount at 0 where
// the solve stood. That says nothing of the data: the run ends as stopped by a key, without the
// box that no species describes the data, and no further solve step follows.
TEST_F(GlobalDistSession, AKeyInTheFirstSolveEndsTheRunAsStoppedNotAsDescribingNothing) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("short", 3, "0.02"));
  bExportNormalEquations = false;
  // The first poll once the normal equations are built (the build draws its progress through
  // hdcnormEQ, which the first solve at amplitudes 1 runs without).
  const double built = NormalEqProductWork;
  const long steps = DistSolveInnerSteps;
  const bool read = RunWithKeyWhen(KeyRunScript("10", "0.5", "0.3"),
                                   [&] { return NormalEqProductWork > built && hdcnormEQ == nullptr; });
  EXPECT_TRUE(read) << "the key was read";
  EXPECT_EQ(out_.find("every amount came out 0"), std::string::npos) << out_;
  EXPECT_LE(DistSolveInnerSteps - steps, 1) << "no solve step after the key";
  ExpectStoppedByAKey();
}

class DistViewSession : public GlobalDistSession {
 protected:
  // The s × Rh distribution on a focus grid alone (s 1.5-10 by 0.5, Rh 2-6 nm by 1: 90 nodes),
  // no regularisation, no exchange.
  std::string SRh() const {
    return "command 544\ndialog 319 " + Id("meniscusCh") + "=0 " + Id("d1Edit") + "=1.5 " + Id("s1Edit") + "=10 " +
           Id("c1Edit") + "=0.5 " + Id("d3Edit") + "=2 " + Id("s3Edit") + "=6 " + Id("c4Edit") + "=1 " +
           Id("autosgridCh") + "=0 press 1\ncommand 212\ncommand 542\ncommand 213\n";
  }
  std::string Picture(const char* name) const { return "picture \"" + dir_ + name + "\"\n"; }
  const std::string start_ = "autoack on\ninput 0.73 match \"partial spec. volume\"\n";
};

// The two-dimensional plot carries its colour bar right of its frame and inside the window, with
// ticks that read the amounts of the nodes: from 0 up to no more than the largest amount.
TEST_F(DistViewSession, TwoDimensionalPlotReadsColoursAsAmounts) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("three"));
  // Data Mark Size sets the size of the colour marks and of the data marks, and keeps the
  // result text of the run (it was erased until the next run).
  ASSERT_EQ(Run(start_ + SRh() + Picture("rh.svg") + "input 12 match \"2d area color mark\"\n"
                "input 4 match \"enter data mark size\"\ncommand 211\n" + Picture("mark.svg"),
                {dir_ + "x1.xp"}),
            0)
      << err_;
  EXPECT_EQ(SymbolSize2d, 12);
  SymbolSize2d = 10;
  const auto run = ResultLines(Read("rh.svg"));
  EXPECT_FALSE(run.empty());
  EXPECT_EQ(ResultLines(Read("mark.svg")), run);
  HMETAFILE mf = GetContiDistributionMetaFile();
  ASSERT_TRUE(mf);
  float cmax = 0;
  for (int k = 1; k <= nDistribSpecies; ++k) cmax = std::max(cmax, pDistributionArray[k]);
  ASSERT_EQ(nDistribSpecies, 90);
  ASSERT_GT(cmax, 0.0f);
  // The bar's cells are the rectangles 21 units wide; its tick labels stand right of them.
  int cells = 0, barLeft = 1399, barRight = 0;
  for (const auto& r : mf->records)
    if (auto* rect = std::get_if<plat::gdi::op::Rectangle>(&r); rect && rect->r.right - rect->r.left == 21)
      ++cells, barLeft = std::min(barLeft, rect->r.left), barRight = std::max(barRight, rect->r.right);
  std::vector<double> ticks;
  bool caption = false;
  for (const auto& r : mf->records)
    if (auto* t = std::get_if<plat::gdi::op::TextOut>(&r)) {
      if (t->text == "c per node") caption = true;
      else if (t->p.x > barLeft + 20) ticks.push_back(std::atof(t->text.c_str()));
    }
  EXPECT_GE(cells, 10);
  EXPECT_LE(barRight, 1399 - 60);  // the bar and its labels stay inside the window
  EXPECT_TRUE(caption);
  ASSERT_GE(ticks.size(), 2u);
  EXPECT_EQ(*std::min_element(ticks.begin(), ticks.end()), 0.0);
  EXPECT_LE(*std::max_element(ticks.begin(), ticks.end()), cmax);
  EXPECT_GE(*std::max_element(ticks.begin(), ticks.end()), 0.4 * cmax);
}

// The lines of the result text in a picture that begin with `start`.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& l : lines)
    if (l.rfind(start, 0) == 0) found.push_back(l);
  return found;
}

size_t Occurrences(const std::string& text, const char* what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// s × Rh is run, then the model is switched to c(s): the window is repainted at once without the
// fitted curves, the result text and the plot of the s × Rh run, and the c(s) run that follows
// draws its distribution over s, not on the Rh axis of the two-dimensional view. Reading a
// configuration of the same model drops the c(s) run of the data it replaces.
TEST_F(DistViewSession, ModelSwitchRepaintsWithTheNewModelsView) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("three"));
  const std::string cs = "command 520\n" + Picture("switched.svg") + "dialog 320 " + Id("c1Edit") + "=40 " +
                         Id("d1Edit") + "=0.5 " + Id("s1Edit") + "=12 " + Id("c3Edit") + "=1.3 " + Id("c3Ch") +
                         "=0 " + Id("d2Edit") + "=0.7 press 1\ncommand 212\ncommand 542\ncommand 213\n" +
                         Picture("cs.svg");
  // The c(s) configuration saved and read again: the run of the data it replaces is not shown.
  const std::string reread = "save \"" + dir_ + "cs.talvorn\"\nmessagebox No match \"include new copies\"\n"
                             "command 803\nopen \"" + dir_ + "cs.talvorn\" match \"select configuration file\"\n"
                             "dialog 320 press 2\ncommand 804\n" + Picture("read.svg");
  ASSERT_EQ(Run(start_ + SRh() + Picture("rh.svg") + cs + reread, {dir_ + "x1.xp"}), 0) << err_;
  const std::string rh = Read("rh.svg"), switched = Read("switched.svg"), csRun = Read("cs.svg");
  EXPECT_NE(rh.find("Rh [m]"), std::string::npos);
  EXPECT_FALSE(LinesStarting(ResultLines(rh), "glob red chisq = ").empty()) << rh;
  // Nothing of the s × Rh run after the switch: no result text, no distribution plot, and not
  // its fitted scans drawn over the data (fewer lines than the picture of the run).
  EXPECT_TRUE(ResultLines(switched).empty()) << switched;
  EXPECT_EQ(switched.find("Rh [m]"), std::string::npos);
  EXPECT_EQ(switched.find("c per node"), std::string::npos);
  EXPECT_LT(Occurrences(switched, "<polyline"), Occurrences(rh, "<polyline"));
  // The c(s) run: its own axes and its own result text.
  EXPECT_EQ(csRun.find("Rh [m]"), std::string::npos);
  EXPECT_NE(csRun.find("c(s)"), std::string::npos);
  EXPECT_NE(csRun.find("sed coefficient [S]"), std::string::npos);
  const auto lines = ResultLines(csRun);
  EXPECT_FALSE(LinesStarting(lines, "f/f0 = 1.300 (fixed)").empty()) << csRun;
  EXPECT_FALSE(LinesStarting(lines, "regularization: none").empty()) << csRun;
  const std::string read = Read("read.svg");
  EXPECT_TRUE(ResultLines(read).empty()) << read;
  EXPECT_EQ(read.find("c(s)"), std::string::npos);
  EXPECT_LT(Occurrences(read, "<polyline"), Occurrences(csRun, "<polyline"));
}

// Every distribution mode's run states in its result text the frictional ratio it fitted and the
// regularisation its solve applied; the two-dimensional runs give the weight average of their
// distribution, which lies at the 1.3 of the species that made the data.
TEST_F(DistViewSession, EveryDistributionRunNamesItsRatioAndRegularization) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("three"));
  bExportNormalEquations = false;
  const auto focus = [&](int dialog, const char* x) {
    return "dialog " + std::to_string(dialog) + " " + Id("meniscusCh") + "=0 " + x + " " + Id("d3Edit") + "=1.2 " +
           Id("s3Edit") + "=1.4 " + Id("c4Edit") + "=0.1 " + Id("d2Edit") + "=0.7 " + Id("autosgridCh") +
           "=0 press 1\ncommand 212\n";
  };
  const std::string sGrid = Id("d1Edit") + "=1.5 " + Id("s1Edit") + "=10 " + Id("c1Edit") + "=0.5";
  const std::string mGrid = Id("d1Edit") + "=10000 " + Id("s1Edit") + "=250000 " + Id("c1Edit") + "=20000";
  const std::string segment = " 809=1 601=100 602=0.5 603=15.35 604=1 605=1.3 606=0 973=0 613=";
  struct Mode {
    const char* name;
    std::string script;
    const char* ratio;           // the start of the ratio's line
    const char* regularization;  // the start of the regularisation's line
    bool weightAverage;          // the ratio line holds the distribution's weight average
  };
  const Mode modes[] = {
      {"c(s), Tikhonov",
       "command 520\ndialog 320 " + Id("c1Edit") + "=40 " + Id("d1Edit") + "=0.5 " + Id("s1Edit") + "=12 " +
           Id("c3Edit") + "=1.3 " + Id("c3Ch") + "=0 " + Id("d2Edit") + "=0.7 press 1\ncommand 212\ncommand 294\ncommand 213\n",
       "f/f0 = 1.300 (fixed)", "regularization: Tikhonov-Phillips, P = 0.700, alpha = ", false},
      {"s x f/f0, maximum entropy", "command 527\n" + focus(318, sGrid.c_str()) + "command 295\ncommand 213\n",
       "weight-average f/f0 = ", "regularization: maximum entropy, P = 0.700, lambda = ", true},
      {"M x f/f0, none", "command 529\n" + focus(317, mGrid.c_str()) + "command 542\ncommand 213\n",
       "weight-average f/f0 = ", "regularization: none", true},
      {"s x Rh, exchanged",
       SRh().replace(SRh().find(Id("autosgridCh") + "=0"), Id("autosgridCh").size() + 2, Id("autosgridCh") + "=1") +
           "",
       "weight-average f/f0 = ", "regularization: none (normal equations exported", false},
      {"hybrid, local, Tikhonov", "command 549\ndialog 666" + segment + "1 614=0.7 press 1\ncommand 212\ncommand 213\n",
       "cont1 [0.50 - 15.35 (100  lin)] ff0 = 1.300", "regularization: Tikhonov-Phillips, P = 0.700, alpha = ", false},
      {"hybrid, global, none", "command 348\ndialog 349" + segment + "0 press 1\ncommand 212\ncommand 213\n",
       "cont1 [0.50 - 15.35 (100  lin)] ff0 = 1.300", "regularization: none", false},
  };
  std::string script = start_;
  int n = 0;
  for (const Mode& m : modes) {
    std::string lines = m.script;
    // A two-dimensional dialog after the first asks to overwrite the results file.
    if (n == 2 || n == 3) {
      const size_t ok = lines.find("press 1\n") + 8;
      lines.insert(ok, "messagebox Yes match \"already exists - overwrite?\"\n");
    }
    // The exchanged run pre-calculates the plain solution and waits for no outside solver.
    if (std::string(m.name).find("exchanged") != std::string::npos)
      lines.insert(lines.rfind("command 213"), "messagebox Yes match \"pre-calculate internally?\"\n"
                                               "messagebox No match \"external optimization complete?\"\n");
    script += lines;
    script += Picture(("mode" + std::to_string(n++) + ".svg").c_str());
  }
  ASSERT_EQ(Run(script, {dir_ + "x1.xp"}), 0) << err_;
  n = 0;
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    const auto lines = ResultLines(Read("mode" + std::to_string(n++) + ".svg"));
    const auto ratio = LinesStarting(lines, m.ratio);
    ASSERT_EQ(ratio.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(LinesStarting(lines, m.regularization).size(), 1u) << ::testing::PrintToString(lines);
    if (m.weightAverage) EXPECT_NEAR(std::atof(ratio[0].c_str() + std::strlen(m.ratio)), kFF0, 0.05) << ratio[0];
  }
}

}  // namespace
