// The data generator and the Lamm settings at the ends of their ranges, run as a user runs them:
// scripts on the example analysis. A spacing finer than a scan file holds or more scans than
// load back is asked again naming the field; what will be written is said before it is; a write
// that fails is said; a grid cut-off that left a species out, or a grid size whose run takes
// minutes, is refused where it is typed and held to the range where it is stored.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/sourcetree.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "parameters/lammsettings.h"
#include "parameters/store_snapshot.h"
#include "platform/sys/files.h"
#include "platform/sys/memory.h"
#include "shell/program_fixture.h"

namespace {

namespace fs = std::filesystem;

class GeneratorScript : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    kept_.emplace();  // the Lamm settings the dialogs change are put back at the end
    ASSERT_TRUE(sourcetree::ExampleIsThere());
    fs::copy(sourcetree::Example(), dir_ + "example", fs::copy_options::recursive);
    fs::create_directories(dir_ + "gen");
  }
  void TearDown() override {
    kept_.reset();
    WholeProgramTest::TearDown();
  }
  // Runs `script` with the example opened at the start.
  int RunExample(const std::string& script) {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("autoack on\ndialog 306\n" + script, "test",
                                           {dir_ + "example/twospecies.talvorn"}, out, err);
    out_ = out.str();
    err_ = err.str() + "\n" + out_;
    return rc;
  }
  // The generator's dialogue for the example's velocity experiment: 6.2 to 7.2 cm at 50000 rpm;
  // `spacing` and `scans` are the lines answering those prompts, `save` the save line.
  static std::string Generate(const std::string& spacing, const std::string& scans, const std::string& save) {
    return "messagebox Yes match \"switch model\"\ndialog 307\n"
           "messagebox Yes match \"generate AUC velocity data\"\n"
           "input 1 match \"total concentration\"\ninput 0.01002 match viscosity\ninput 0.99823 match density\n"
           "input 20 match temperature\ninput 50000 match \"rotor speed\"\ninput 6.2 match meniscus\n"
           "input 7.2 match bottom\ninput 0 match noise\n" +
           spacing + "input 500 match \"time interval\"\n" + scans +
           "messagebox No match \"acceleration phase\"\n" + save + "command 214\n";
  }
  // The lines of the transcript of `kind` holding `text`.
  std::vector<std::string> Lines(const std::string& kind, const std::string& text) const {
    std::vector<std::string> found;
    std::istringstream in(out_);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(kind + "\t", 0) == 0 && line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }
  // `script` with its line `line` replaced by `lines`.
  static std::string Replaced(std::string script, const std::string& line, const std::string& lines) {
    const std::size_t at = script.find(line);
    return at == std::string::npos ? script : script.replace(at, line.size(), lines);
  }
  // The one asking again after `typed`, whose reason (its first line) holds `reason`.
  void ExpectAskedAgain(const std::string& typed, const std::string& reason) const {
    const auto asked = Lines("input", "\"" + typed + "\" refused");
    ASSERT_EQ(asked.size(), 1u) << typed << "\n" << out_;
    EXPECT_NE(asked[0].find(reason + "\\n"), std::string::npos) << asked[0];
  }
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ + "gen")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The written scans read back by the scan loader.
  bool LoadBack(CExperiment& y) const {
    std::string list;
    for (const std::string& n : Written()) list += n + "\n";
    y.ExperimentType = SEDVELOCITY;
    bDontLoadSpikes = false;
    return y.LoadVUZData(nullptr, (dir_ + "gen").c_str(), list.c_str());
  }
  std::optional<StoreSnapshot> kept_;
};

}  // namespace

// 1e-45 cm never ended and 1e-6 cm wrote 771 MB: a spacing below the 1e-4 cm a scan file's
// radii hold is asked again with the range; the least spacing writes scans whose radii read
// back 1e-4 cm apart, and the save dialog names their size first.
TEST_F(GeneratorScript, ASpacingFinerThanAScanFileHoldsIsAskedAgainAndTheLeastWritesDistinctRadii) {
  ASSERT_EQ(RunExample(Generate("input 1e-45 match \"density of points\"\ninput 1e-6 match \"density of points\"\n"
                                "input 1e-4 match \"density of points\"\n",
                                "input 20 match \"number of simulated scans\"\n", "save " + dir_ + "gen/velo\n")),
            0) << err_;
  for (const char* typed : {"1e-45", "1e-6"}) ExpectAskedAgain(typed, "radial data interval must be from 0.0001 to 1");
  const auto saved = Lines("save", "save generated velocity data as (20 scans of 10001 points, ");
  ASSERT_EQ(saved.size(), 1u) << out_;
  ASSERT_EQ(Written().size(), 20u);
  // The size said is the size written, within the widths of a row.
  std::uintmax_t bytes = 0;
  for (const std::string& n : Written()) bytes += fs::file_size(dir_ + "gen/" + n);
  const double said = std::atof(saved[0].substr(saved[0].find("points, ") + 8).c_str()) * 1e6;
  EXPECT_NEAR(bytes, said, 0.05 * said);
  CExperiment y;
  ASSERT_TRUE(LoadBack(y));
  ASSERT_EQ(y.NDAT[20], 10001);
  for (int i = 1; i <= 10001; i += 250) EXPECT_NEAR(y.ppRData[20][i], 6.2 + (i - 1) * 1e-4, 2e-5) << i;
  EXPECT_NEAR(y.ppRData[20][10001], 7.2, 2e-5);
}

// Beside it, the generator's own spacing writes the scans it always wrote.
TEST_F(GeneratorScript, AnOrdinarySpacingWritesTheScansAsBefore) {
  ASSERT_EQ(RunExample(Generate("input 0.003 match \"density of points\"\n", "input 20 match \"number of simulated scans\"\n",
                                "save " + dir_ + "gen/velo\n")),
            0) << err_;
  EXPECT_EQ(Lines("input", "refused").size(), 0u) << out_;
  EXPECT_EQ(Lines("save", "(20 scans of 334 points, ").size(), 1u) << out_;
  CExperiment y;
  ASSERT_TRUE(LoadBack(y));
  ASSERT_EQ(y.NFILES, 20);
  EXPECT_EQ(y.NDAT[1], 334);
  EXPECT_DOUBLE_EQ(y.pAllParams[20].RealTime, 10000.0);
}

// A scan file's absorbance is bounded by 1e4 OD. The generator's scans pile their loading up at
// the cell's base, a pellet some hundred times the loading, and read back; a loading whose pellet
// passes the bound is said and nothing is written, so that every scan written reads back.
TEST_F(GeneratorScript, APelletReadsBack) {
  const std::string script = Generate("input 0.003 match \"density of points\"\n",
                                      "input 20 match \"number of simulated scans\"\n", "save " + dir_ + "gen/velo\n");
  ASSERT_EQ(RunExample(script), 0) << err_;
  CExperiment y;
  ASSERT_TRUE(LoadBack(y));
  double pellet = 0;
  for (int f = 1; f <= y.NFILES; ++f)
    for (int i = 1; i <= y.NDAT[f]; ++i) pellet = std::max(pellet, static_cast<double>(y.ppAData[f][i]));
  EXPECT_GT(pellet, 10.0);
  EXPECT_LT(pellet, 1e4);
}

TEST_F(GeneratorScript, APelletBeyondWhatAnAbsorbanceScanHoldsIsNotWritten) {
  const std::string script = Generate("input 0.003 match \"density of points\"\n",
                                      "input 20 match \"number of simulated scans\"\n", "save " + dir_ + "gen/velo\n");
  ASSERT_EQ(RunExample(Replaced(script, "input 1 match \"total concentration\"",
                                "input 1000 match \"total concentration\"")),
            0) << err_;
  const auto said = Lines("messagebox", "NOTHING WRITTEN");
  ASSERT_EQ(said.size(), 1u) << out_;
  EXPECT_NE(said[0].find("beyond the 10000 an absorbance scan file holds"), std::string::npos) << said[0];
  EXPECT_TRUE(Written().empty());
}

// 5000 scans took 24 processor-seconds after they were written, each scan added to the plot
// reading every one before it again: the plot reads each scan's points about once (an added scan
// extends the ranges; the final rescale reads them all once more), and the save dialog names the
// memory the set holds.
TEST_F(GeneratorScript, ThePlotOfManyScansReadsEachScanOnce) {
  constexpr int kScans = 300;
  const std::string scans = "input " + std::to_string(kScans) + " match \"number of simulated scans\"\n";
  ASSERT_EQ(RunExample(Generate("input 0.003 match \"density of points\"\n", scans, "save " + dir_ + "gen/velo\n")), 0)
      << err_;
  EXPECT_EQ(Lines("save", "(300 scans of 334 points, 4.03 MB; about 59.8 MB in memory)").size(), 1u) << out_;
  const CExperiment* x = ppAllExperiments[1];
  ASSERT_EQ(x->NFILES, kScans);
  ASSERT_EQ(x->pDataPlot->GetKurvenZahl(), kScans);
  EXPECT_LE(x->pDataPlot->RangeCurveReads(), 6 * kScans);  // x and y as added, x and y at the rescale
  EXPECT_LE(x->pResPlot->RangeCurveReads(), 6 * kScans);
  // One more curve extends the ranges by its own points alone.
  const long long before = x->pDataPlot->RangeCurveReads();
  x->pDataPlot->AddCurve(x->ppCurves[1]);
  EXPECT_EQ(x->pDataPlot->RangeCurveReads() - before, 2);
  x->pDataPlot->DeleteLastCurve();
  EXPECT_EQ(Lines("messagebox", "plotting stopped").size(), 0u) << out_;
}

// A key pressed while the plot of many scans is made (once it shows a tenth of them) stops it;
// every scan is written, and the box says how many are shown.
TEST_F(GeneratorScript, AKeyStopsThePlotOfManyScansWithEveryScanWritten) {
  constexpr int kScans = 300;
  const std::string scans = "input " + std::to_string(kScans) + " match \"number of simulated scans\"\n";
  auto& b = plat::headless::defaultBackend();
  b.injectKeyWhen([] {
    const CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr;
    return x && x->NFILES == kScans && x->pDataPlot && x->pDataPlot->GetKurvenZahl() >= kScans / 10;
  });
  const int rc = RunExample(Generate("input 0.003 match \"density of points\"\n", scans, "save " + dir_ + "gen/velo\n"));
  b.injectKeyWhen(nullptr);
  ASSERT_EQ(rc, 0) << err_;
  const auto said = Lines("messagebox", "plotting stopped by a key: ");
  ASSERT_EQ(said.size(), 1u) << out_;
  const int shown = ppAllExperiments[1]->pDataPlot->GetKurvenZahl();
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, kScans);
  EXPECT_EQ(ppAllExperiments[1]->pResPlot->GetKurvenZahl(), shown);
  EXPECT_NE(said[0].find(std::to_string(shown) + " of the 300 scans are shown; all 300 were written"), std::string::npos)
      << said[0];
  EXPECT_EQ(Written().size(), static_cast<std::size_t>(kScans));
}

// A key at the simulation's first poll stopped the solver and the scans were written holding only
// their noise, without a word: nothing is written, and the box says why.
TEST_F(GeneratorScript, AKeyThatStopsTheSimulationWritesNothingAndSaysSo) {
  ASSERT_EQ(RunExample(Replaced(Generate("input 0.003 match \"density of points\"\n",
                                         "input 20 match \"number of simulated scans\"\n", "save " + dir_ + "gen/velo\n"),
                                "command 214\n", "key 1\ncommand 214\n")),
            0) << err_;
  EXPECT_EQ(Lines("messagebox", "the simulation was stopped by a key: nothing was written").size(), 1u) << out_;
  EXPECT_EQ(Lines("messagebox", "could not be generated").size(), 0u) << out_;
  EXPECT_TRUE(Written().empty());
}

// Beside it, a small set plots every scan with the ranges a whole recomputation gives.
TEST_F(GeneratorScript, ASmallSetPlotsEveryScanWithTheRangesOfAllItsScans) {
  ASSERT_EQ(RunExample(Generate("input 0.003 match \"density of points\"\n", "input 20 match \"number of simulated scans\"\n",
                                "save " + dir_ + "gen/velo\n")),
            0) << err_;
  CWINPlot* plot = ppAllExperiments[1]->pDataPlot;
  ASSERT_EQ(plot->GetKurvenZahl(), 20);
  const float shown[4] = {plot->RMin, plot->RMax, plot->ODMin, plot->ODMax};
  EXPECT_LT(shown[0], 6.2f);
  EXPECT_GT(shown[1], 7.19f);
  plot->SetFullRange();
  EXPECT_EQ(shown[0], plot->RMin);
  EXPECT_EQ(shown[1], plot->RMax);
  EXPECT_EQ(shown[2], plot->ODMin);
  EXPECT_EQ(shown[3], plot->ODMax);
}

// 100000 scans took 885 MB and wrote nothing, unsaid: the scans are from two to as many as the
// loader takes back (their common grid within its memory bound), asked again with that count;
// the count is the loader's own limit.
TEST_F(GeneratorScript, MoreScansThanLoadBackAreAskedAgainWithTheLoadersCount) {
  ASSERT_EQ(RunExample(Generate("input 0.003 match \"density of points\"\n",
                                "input 1 match \"number of simulated scans\"\ninput 100000 match \"number of simulated scans\"\n"
                                "input 3 match \"number of simulated scans\"\n",
                                "save " + dir_ + "gen/velo\n")),
            0) << err_;
  // One scan is no velocity experiment for the loader either.
  const int most = GeneratedScanLimit(6.2f, 7.2f, 0.003f);
  for (const char* typed : {"1", "100000"})
    ExpectAskedAgain(typed, "number of scans must be a whole number from 2 to " + std::to_string(most));
  // The loader's bound: the common grid of the scans (6.2 to 7.2 cm by 0.001 cm) fits for that
  // many scans and not for one more.
  const int grid = CommonGridPoints(6.2f, 6.2f + 333 * 0.003f, 1 << 30);
  EXPECT_GT(grid, 334);
  EXPECT_GE(CommonGridPointLimit(most), grid);
  EXPECT_LT(CommonGridPointLimit(most + 1), grid);
  EXPECT_EQ(Written().size(), 3u);
}

// Scans whose times a scan file cannot hold (beyond 1e12 s) are not written: the interval leaves
// room for two scans, which read back at their times.
TEST_F(GeneratorScript, AnIntervalBeyondAScanFilesTimesIsAskedAgain) {
  ASSERT_EQ(RunExample(Replaced(Generate("input 0.003 match \"density of points\"\n",
                                         "input 2 match \"number of simulated scans\"\n", "save " + dir_ + "gen/velo\n"),
                                "input 500 match \"time interval\"\n",
                                "input 1e12 match \"time interval\"\ninput 5e11 match \"time interval\"\n")),
            0) << err_;
  ExpectAskedAgain("1e12", "time between scans must be above 0 and at most 5e+11");
  CExperiment y;
  ASSERT_TRUE(LoadBack(y));
  EXPECT_DOUBLE_EQ(y.pAllParams[2].RealTime, 2.0 * static_cast<float>(5e11));  // the interval as a float holds it
}

// A scan that cannot be written is said, naming the file and how many were written.
TEST_F(GeneratorScript, AWriteThatFailsIsSaid) {
  ASSERT_EQ(RunExample(Generate("input 0.003 match \"density of points\"\n", "input 5 match \"number of simulated scans\"\n",
                                "save " + dir_ + "missing/velo\n")),
            0) << err_;
  const auto said = Lines("messagebox", "could not open " + dir_ + "missing/00001.r00");
  ASSERT_EQ(said.size(), 1u) << out_;
  EXPECT_NE(said[0].find("0 of 5 scans were written"), std::string::npos) << said[0];
}

// A rotor acceleration the Lamm solver refuses ("too slow rotor acceleration") is asked again;
// an instrument's ramps up the scans' speeds.
TEST_F(GeneratorScript, AnAccelerationTheSolverRefusesIsAskedAgain) {
  ASSERT_EQ(RunExample(Replaced(Generate("input 0.003 match \"density of points\"\n",
                                         "input 4 match \"number of simulated scans\"\n", "save " + dir_ + "gen/velo\n"),
                                "messagebox No match \"acceleration phase\"\n",
                                "messagebox Yes match \"acceleration phase\"\ninput 1e-45 match acceleration\n"
                                "input 200 match acceleration\n")),
            0) << err_;
  ExpectAskedAgain("1e-45", "acceleration must be from 150 to 200000");
  CExperiment y;
  ASSERT_TRUE(LoadBack(y));
  // At full speed from 250 s: the first scan's omega square t short of the ramp's.
  double speed = 0, ramp = 0;
  const double w2t = SyntheticOmegaSquareT(50000, 500, 200, &speed, &ramp);
  EXPECT_DOUBLE_EQ(ramp, 250);
  EXPECT_NEAR(y.pAllParams[1].OmegaSquareT, w2t, 1e-4 * w2t);
  EXPECT_LT(y.pAllParams[1].OmegaSquareT, SyntheticOmegaSquareT(50000, 500, -1, &speed, &ramp) * 0.9);
  EXPECT_NEAR(y.pAllParams[4].Omega, 50000, 1);
}

// The grid cut-off at the top of its former range (log10 0) left the example's second species
// out (its loading 0, reduced chi-square 387): refused naming the field; the new top runs as the
// untruncated grid does, to 0.2 %.
TEST_F(GeneratorScript, AGridCutOffThatLeavesASpeciesOutIsRefusedAndTheTopRunsAsTheFullGrid) {
  const auto loadings = [this](const std::string& setting) {
    ASSERT_EQ(RunExample(setting + "messagebox No match \"startup default\"\ncommand 711\ncommand 213\n"), 0) << err_;
  };
  loadings("dialog 880 151=1 152=-7\n");
  ASSERT_NE(ppAllExperiments[1], nullptr);
  const float full1 = ppAllExperiments[1]->pLocalConcentrations[1], full2 = ppAllExperiments[1]->pLocalConcentrations[2];
  ASSERT_GT(full2, 0.3f);
  TearDown();
  SetUp();
  loadings("dialog 880 151=1 152=0\ndialog 880 151=1 152=-3\n");
  const auto refused = Lines("messagebox", "Invalid Entry");
  ASSERT_EQ(refused.size(), 1u) << out_;
  EXPECT_NE(refused[0].find("dynamically truncate grid (log10 of the cut-off): 0 must be from -30 to -3"),
            std::string::npos) << refused[0];
  EXPECT_FLOAT_EQ(RELCUTOFFLIM, 1e-3f);
  EXPECT_NEAR(ppAllExperiments[1]->pLocalConcentrations[1], full1, 0.002 * full1);
  EXPECT_NEAR(ppAllExperiments[1]->pLocalConcentrations[2], full2, 0.002 * full2);
}

// A configuration of an earlier version holding a cut-off of 1 loads the top, said with its
// line; the example's own 1e-6 loads unsaid.
TEST_F(GeneratorScript, AStoredCutOffBeyondTheTopLoadsAsTheTopWithItsLine) {
  const std::string path = dir_ + "example/twospecies.talvorn";
  std::string config;
  ASSERT_TRUE(plat::ReadFile(path, config));
  const std::string stored = "1.0e-06 (RELCUTOFFLIM)";
  const std::size_t at = config.find(stored);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(RunExample("command 213\n"), 0) << err_;
  EXPECT_EQ(Lines("messagebox", "RELCUTOFFLIM").size(), 0u) << out_;
  EXPECT_FLOAT_EQ(RELCUTOFFLIM, 1e-6f);
  config.replace(at, stored.size(), "1 (RELCUTOFFLIM)");
  std::ofstream(path) << config;
  ASSERT_EQ(RunExample("command 213\n"), 0) << err_;
  const auto said = Lines("messagebox", "RELCUTOFFLIM");
  ASSERT_EQ(said.size(), 1u) << out_;
  const int line = 1 + static_cast<int>(std::count(config.begin(), config.begin() + static_cast<long>(at), '\n'));
  EXPECT_NE(said[0].find("line " + std::to_string(line) + ": RELCUTOFFLIM: 1 must be from 1e-30 to 0.001; 0.001 is used"),
            std::string::npos) << said[0];
  EXPECT_FLOAT_EQ(RELCUTOFFLIM, 1e-3f);
  EXPECT_GT(ppAllExperiments[1]->pLocalConcentrations[2], 0.3f) << "the second species is in the run";
}

// A grid size whose run of the example takes minutes (100000 points: 90 CPU-s) is refused naming
// the field; the top of the range is taken.
TEST_F(GeneratorScript, AGridSizeBeyondTheTopIsRefusedAndTheTopTaken) {
  ASSERT_EQ(RunExample("dialog 880 136=0 137=100000 140=100000\ndialog 880 136=0 137=50000 140=50000\n"
                       "messagebox No match \"startup default\"\ncommand 711\n"),
            0) << err_;
  const auto refused = Lines("messagebox", "Invalid Entry");
  ASSERT_EQ(refused.size(), 1u) << out_;
  EXPECT_NE(refused[0].find("100000 must be a whole number from 10 to 50000"), std::string::npos) << refused[0];
  EXPECT_EQ(nDefaultGridSize, 50000);
  EXPECT_EQ(nGridSizeUpperLimit, 50000);
}

// 5000 scans of 1001 points were said to take about 1.8 GB and took 3.94 GB in the window (1.39 GB
// without one), and a count whose run takes more memory than the computer holds was taken. The
// amount the save dialog states for a set is checked against the memory its generation takes,
// measured: the peak resident memory of this process while 150 scans of 1001 points are made
// and written grows by the stated amount less the program's own (its start and the example)
// (the bench, bench/bench_generatorplot.cpp, measures the whole program's peak at up to 5000
// scans).
TEST_F(GeneratorScript, TheMemoryStatedForAGeneratedSetIsTheMemoryItsGenerationTakes) {
  constexpr int kScans = 150;
  auto status = [](const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) * 1024.0;
    return -1.0;
  };
  const bool resettable = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
  if (!resettable || status("VmHWM:") < 0) GTEST_SKIP() << "this system does not let a process measure its peak";
  ASSERT_EQ(RunExample(""), 0) << err_;  // the program's own memory: the example loaded
  // Memory an earlier test freed goes back to the system first: held by the allocator, it would
  // serve the generation without showing in the peak.
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = status("VmRSS:");
  ASSERT_EQ(RunExample(Generate("input 0.001 match \"density of points\"\n",
                                "input " + std::to_string(kScans) + " match \"number of simulated scans\"\n",
                                "save " + dir_ + "gen/velo\n")),
            0) << err_;
  const double grown = status("VmHWM:") - before;
  ASSERT_EQ(Written().size(), static_cast<std::size_t>(kScans)) << out_;
  const auto saved = Lines("save", "(" + std::to_string(kScans) + " scans of 1001 points, ");
  ASSERT_EQ(saved.size(), 1u) << out_;
  const std::size_t about = saved[0].find("; about ");
  ASSERT_NE(about, std::string::npos) << saved[0];
  const double stated = std::atof(saved[0].c_str() + about + 8) *
                        (saved[0].find(" GB in memory", about) != std::string::npos ? 1e9 : 1e6);
  const double program = 25e6;  // the program's start with the example, as the statement counts it
  // Measured here, the growth runs about a fifth above the statement (50 MB against 42 MB); the
  // mistakes it guards against were twice and more.
  const double ratio = grown / (stated - program);
  EXPECT_GT(ratio, 0.8) << "grew by " << grown / 1e6 << " MB; " << saved[0];
  EXPECT_LT(ratio, 1.4) << "grew by " << grown / 1e6 << " MB; " << saved[0];
}

// The count of scans is bounded by the memory the program may take as well as by what the loader
// takes back: the largest count offered is stated to fit in that memory, and where the memory
// bounds it the prompt says so, naming the memory; where it does not (a computer of 24 GB) the
// loader's largest count is offered, with no word of memory. Run under a memory cap, the same
// holds with the cap's bound.
TEST_F(GeneratorScript, TheLargestCountOfScansFitsInTheMemoryTheProgramMayTake) {
  const double usable = static_cast<double>(plat::UsableMemoryBytes());
  ASSERT_GT(usable, 0.0);
  const int points = GeneratedScanPoints(6.2f, 7.2f, 0.001f);
  ASSERT_EQ(points, 1001);
  const long loaders = GeneratedScanLimit(6.2f, 7.2f, 0.001f);
  // Asked for one more than the loader takes: refused with the largest count offered.
  ASSERT_EQ(RunExample(Generate("input 0.001 match \"density of points\"\n",
                                "input " + std::to_string(loaders + 1) + " match \"number of simulated scans\"\n"
                                "input 2 match \"number of simulated scans\"\n",
                                "save cancel\n")),
            0) << err_;
  const auto asked = Lines("input", "\"" + std::to_string(loaders + 1) + "\" refused");
  ASSERT_EQ(asked.size(), 1u) << out_;
  const std::string range = "number of scans must be a whole number from 2 to ";
  const std::size_t at = asked[0].find(range);
  ASSERT_NE(at, std::string::npos) << asked[0];
  const long most = std::atol(asked[0].c_str() + at + range.size());
  ASSERT_GE(most, 2) << asked[0];
  ASSERT_LE(most, loaders) << asked[0];
  const bool bounded = asked[0].find("do not fit in the ") != std::string::npos;
  EXPECT_EQ(bounded, most < loaders) << asked[0];
  // The largest count offered: the save dialog states it within the memory the program may take
  // (the program as it starts again: the generator switched its model).
  RemoveAllData();
  StartModels();
  ASSERT_EQ(RunExample(Generate("input 0.001 match \"density of points\"\n",
                                "input " + std::to_string(most) + " match \"number of simulated scans\"\n",
                                "save cancel\n")),
            0) << err_;
  EXPECT_EQ(Lines("input", "do not fit").size(), 0u) << out_;
  const auto saved = Lines("save", "(" + std::to_string(most) + " scans of 1001 points, ");
  ASSERT_EQ(saved.size(), 1u) << out_;
  const std::size_t about = saved[0].find("; about ");
  ASSERT_NE(about, std::string::npos) << saved[0];
  const double stated = std::atof(saved[0].c_str() + about + 8) *
                        (saved[0].find(" GB in memory", about) != std::string::npos ? 1e9 : 1e6);
  EXPECT_LE(stated, usable * 1.001) << saved[0];
  EXPECT_EQ(saved[0].find("more than the"), std::string::npos) << saved[0];
  // Where the memory bounds the count, one scan more would not fit: the largest offered is within
  // a scan's memory of the bound.
  if (bounded) EXPECT_GT(stated + 2.0 * stated / most, usable * 0.999) << saved[0];
  EXPECT_TRUE(Written().empty());
}

// Writing 5000 scans ran for seconds without a key poll: a key stops the writing, the scans
// written stay and the box says how many; beside it, a small set with no key is written whole
// (AnOrdinarySpacingWritesTheScansAsBefore).
TEST_F(GeneratorScript, AKeyStopsTheWritingOfTheScansAndSaysHowManyWereWritten) {
  constexpr int kScans = 200;
  auto& b = plat::headless::defaultBackend();
  const std::string folder = dir_ + "gen";
  b.injectKeyWhen([folder] {
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    return n >= 10;
  });
  const int rc = RunExample(Generate("input 0.003 match \"density of points\"\n",
                                     "input " + std::to_string(kScans) + " match \"number of simulated scans\"\n",
                                     "save " + dir_ + "gen/velo\n"));
  b.injectKeyWhen(nullptr);
  ASSERT_EQ(rc, 0) << err_;
  const auto said = Lines("messagebox", "writing stopped by a key: ");
  ASSERT_EQ(said.size(), 1u) << out_;
  const std::size_t written = Written().size();
  EXPECT_GE(written, 10u);
  EXPECT_LT(written, static_cast<std::size_t>(kScans));
  EXPECT_NE(said[0].find(std::to_string(written) + " of the 200 scans were written to " + dir_ + "gen/"), std::string::npos)
      << said[0];
  EXPECT_EQ(Lines("messagebox", "all 200 were written").size(), 0u) << out_;
}

// Remove Experiment with two loaded asked "remove experiment#" again offering 1, the number the
// other experiment had taken, with no word of the one removed: a second Return removed it too.
// The next ask says which went and what is left and offers none; typing a number still removes.
TEST_F(GeneratorScript, RemoveExperimentSaysWhichWentAndWhatIsLeftAndOffersNone) {
  const std::string twice = "open \"" + dir_ + "example/xp1.xp\"\ncommand 523\n";
  for (const char* second : {"0", "1"}) {
    ASSERT_EQ(RunExample(twice + "input 1 match \"remove experiment#\"\ninput " + second +
                         " match \"remove experiment#\"\ncommand 239\n"),
              0) << err_;
    const auto asked = Lines("input", "remove experiment#");
    ASSERT_EQ(asked.size(), 2u) << out_;
    EXPECT_NE(asked[0].find("(suggested 1)"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("experiment #1 (xp1.xp) was removed; left: #1 (xp1.xp)"), std::string::npos) << asked[1];
    EXPECT_NE(asked[1].find("(suggested 0)"), std::string::npos) << asked[1];
    if (std::string(second) == "0") {
      EXPECT_EQ(GetNExpAllocated(), 1);
    } else {
      EXPECT_EQ(GetNExpAllocated(), 0);
      EXPECT_EQ(Lines("messagebox", "experiment #1 (xp1.xp) was removed; no experiment is left").size(), 1u) << out_;
      continue;
    }
    TearDown();
    SetUp();
  }
}
