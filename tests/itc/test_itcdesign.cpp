// The ITC design tool: the series arithmetic (grids, syringe rules, noise), the series list and
// results files written and read back, simulated tables against the closed-form single-site
// isotherm, whole configurations made, read back and run, and the commands driven headless.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../parameters/store_snapshot.h"
#include "../xpfiles/xp_fixture.h"
#include "config/ioconfig.h"
#include "datafiles/itcfiles.h"
#include "evaluation/physconstants.h"
#include "fitting/errorsurface.h"
#include "fitting/errorsurfaceplot.h"
#include "fitting/fixedtask.h"
#include "itc/itccalc.h"
#include "itc/itcdesign.h"
#include "itc_fixture.h"
#include "itcdesign/itcdesigntool.h"
#include "kit/gausdev.h"
#include "kit/cwinplot.h"
#include "parameters/globalparams.h"
#include "platform/sys/clocale.h"
#include "resources/globaltemplates.h"

namespace fs = std::filesystem;

namespace {

TEST(ITCDesignRules, GridsSyringeRulesAndNoise) {
  // Logarithmic grids include both ends.
  EXPECT_FLOAT_EQ(ITCDesignGridValue(1, 100, 3, 1), 1.0f);
  EXPECT_NEAR(ITCDesignGridValue(1, 100, 3, 2), 10.0f, 1e-5);
  EXPECT_NEAR(ITCDesignGridValue(1, 100, 3, 3), 100.0f, 1e-4);
  EXPECT_NEAR(ITCDesignGridValue(3, 30, 2, 2), 30.0f, 1e-5);

  // Optimal final molar ratio: 6.4 + 13 at c = 1, 6.4/100^0.2 + 0.13 at c = 100, and the
  // formula crosses the minimum 1.3 near c = 2942.
  EXPECT_NEAR(ITCDesignOptimalRm(1, 1.3f), 19.4f, 1e-5);
  EXPECT_NEAR(ITCDesignOptimalRm(100, 1.3f), 2.6777f, 1e-3);
  EXPECT_GT(ITCDesignOptimalRm(2900, 0), 1.3f);
  EXPECT_LT(ITCDesignOptimalRm(3000, 0), 1.3f);
  EXPECT_FLOAT_EQ(ITCDesignOptimalRm(1e5, 1.3f), 1.3f);

  const float V = 1400, n = 20, v = 10;
  const float fs = (V + n * v) / (n * v), fc = (n * v + V) / V;
  // Optimal ratio: the final molar ratio (titrant over cell after the last injection) is Rm.
  for (float c : {1.0f, 10.0f, 1000.0f}) {
    const float S = ITCDesignSyringeConc(ITCSyringeRule::OptimalRatio, V, n, v, c, 1.0f, 0, 1.3f);
    EXPECT_NEAR((S / fs) / (c / fc), ITCDesignOptimalRm(c, 1.3f), 1e-4 * ITCDesignOptimalRm(c, 1.3f)) << c;
  }
  struct Row {
    float c, kd, r, finalTitrant;
    const char* why;
  } rows[] = {
      {1, 1, 10, 10, "r·Kd above 2c: final titrant r·Kd"},
      {1, 1, 1, 2, "r·Kd below 2c: twice the cell concentration"},
      {100, 1, 500, 200, "f_s·Kd below c: exactly 2c"},
      {10, 5, 1, 20, "f_s·Kd ≥ c, r·Kd < 2c: 2c"},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(ITCDesignSyringeConc(ITCSyringeRule::KdMultiple, V, n, v, r.c, r.kd, r.r, 0) / fs,
                r.finalTitrant, 1e-4 * r.finalTitrant)
        << r.why;
  EXPECT_FLOAT_EQ(ITCDesignSyringeConc(ITCSyringeRule::FixedRatio, V, n, v, 7, 1, 10, 0), 70.0f);

  EXPECT_FLOAT_EQ(ITCDesignNoise(100, 0, 55), 100.0f);
  EXPECT_FLOAT_EQ(ITCDesignNoise(0, 2, 55), 110.0f);
  EXPECT_FLOAT_EQ(ITCDesignNoise(30, 4, 10), 50.0f);
}

// A folder per test with the A + B model at log K 6 (Kd 1 µM) and ΔH −10 kcal/mol.
class ITCDesignTest : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    W();  // the start-up selects its default model: the test's model comes after it
    model_ = std::make_unique<ModelScope>(&bHetABC);
    savedNonInteract_ = bNonInteract;
    bNonInteract = false;
    logHetKa = 6.0f;
    HetEnthalpyAB = -10.0f;
    VarylogHetKa = 1;
    VaryHetEnthalpyAB = 1;
    for (double* c : {&CtotHetACorrection, &CtotHetBCorrection, &CtotHetCCorrection, &CtotHetDCorrection})
      *c = 1.0;
    ResetRandomGenerators();
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    hb().setAutoAcknowledge(false);
    hb().clear();
    CleanUpErrorSurfacePlot(app_ ? &W() : nullptr, true);
    CleanupConstrainedParameters();
    DeleteConfigFileNames();
    b1dmap = b2dmap = false;
    bES_EXTERNAL = bESMinus1Skip = false;
    CurrentConfigPath = savedConfig_;
    bConfigKnown = false;
    XpTest::TearDown();
    model_.reset();
    bNonInteract = savedNonInteract_;
  }
  std::unique_ptr<CExperiment> Template(float cell, float syringe, float noise) {
    std::unique_ptr<CExperiment> t(NewITCTemplateExperiment());
    t->ITCInicellconc = cell;
    t->ITCsyringconc = t->ITCsyingeconcIniRef = syringe;
    t->ExperimentalNoise = noise;
    return t;
  }
  // Occupied slots (the collection's own count also counts the templates the test holds).
  static int Loaded() {
    int n = 0;
    for (int i = 1; i <= iMaxExp; ++i) n += ppAllExperiments[i] != nullptr;
    return n;
  }
  static ITCFileData ReadTable(const std::string& path) {
    ITCFileData d;
    EXPECT_TRUE(LoadVPITCFileAll(path.c_str(), d)) << path;
    return d;
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  StoreSnapshot store_;
  std::unique_ptr<ModelScope> model_;
  bool savedNonInteract_ = false;
  std::string savedConfig_ = CurrentConfigPath;
};

TEST_F(ITCDesignTest, SeriesListAndResultsAreWrittenAndReadBack) {
  // A two-dimensional list of four configurations in folders whose paths hold blanks.
  const std::string series = dir_ + "my series.talvorn_series/";
  fs::create_directories(series);
  const float c[] = {1.5f, 15.0f};
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      names.push_back(series + "cellc_" + std::to_string(i + 1) + "_cellc_" + std::to_string(k + 1) +
                      ".talvorn/cellc " + std::to_string(i + 1) + ".talvorn");
      AddConfigFileName(names.back().c_str(), 2, c[i], c[k]);
    }
  ASSERT_TRUE(WriteConfigNamesToListFile());
  const std::vector<std::string> list = Lines(series + "confignamelist.dat");
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0], "4");
  EXPECT_EQ(list[3], names[2]);
  EXPECT_EQ(Lines(series + "simparam2.dat")[1], "1.500000e+01");

  DeleteConfigFileNames();
  b2dmap = true;
  ASSERT_EQ(PopulateConfigNames((series + "confignamelist.dat").c_str()), 4);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ppConfigFileNames[i], names[i - 1]);
  EXPECT_FLOAT_EQ(ParamList1[3], 15.0f);
  EXPECT_FLOAT_EQ(ParamList2[3], 1.5f);
  EXPECT_FLOAT_EQ(Param1Min, 1.5f);
  EXPECT_FLOAT_EQ(Param2Max, 15.0f);
  EXPECT_EQ(nMaxResults, 4);

  // Results: a found interval and one with neither limit found.
  ResetConfigResults("log10(KAB)");
  AddConfigResult(5.9f, 6.1f);
  AddConfigResult(-1e10f, 1e10f);
  ASSERT_TRUE(WriteResultsToFile(names[0].c_str(), ResultParameterName.c_str()));
  const std::vector<std::string> res = Lines(series + "log10(KAB).dat");
  ASSERT_EQ(res.size(), 2u);
  EXPECT_EQ(res[1], "-10000000000.000000\t10000000000.000000\t\t20000000000.000000");

  // A parameter file of another length: the list is refused with its message.
  std::ofstream(series + "simparam2.dat") << "1\n2\n3\n";
  hb().expectMessageBox("could not find compatible # of points in " + series + "confignamelist.dat", plat::IDOK);
  EXPECT_EQ(PopulateConfigNames((series + "confignamelist.dat").c_str()), 0);
  EXPECT_EQ(nConfigFileNames, 0);
  hb().expectMessageBox("could not open " + dir_ + "none.dat", plat::IDOK);
  EXPECT_EQ(PopulateConfigNames((dir_ + "none.dat").c_str()), 0);
  // Damaged lists and parameter files say what is wrong instead of drawing nothing without a
  // word: a count beyond any series, a parameter file cut in its last number.
  std::ofstream(series + "simparam2.dat") << "1.5\n1.5\n15\n1";
  hb().expectMessageBox("simparam2.dat, line 4: the last row has no line end", plat::IDOK);
  EXPECT_EQ(PopulateConfigNames((series + "confignamelist.dat").c_str()), 0);
  const std::string badList = series + "badlist.dat";
  for (const char* count : {"2147483648", "0", "4,0"}) {
    std::ofstream(badList) << count << "\n" << names[0] << "\n";
    hb().expectMessageBox(badList + ", line 1: number of configurations: ", plat::IDOK);
    EXPECT_EQ(PopulateConfigNames(badList.c_str()), 0) << count;
    EXPECT_EQ(hb().pendingAnswers(), 0u) << count;
  }
  // A results row whose lower limit lies above its upper one is no interval.
  const std::string results = series + "log10(KAB).dat";
  std::ofstream(results) << "5.9\t6.1\t\t0.2\n6.2\t5.8\t\t-0.4\n";
  hb().expectMessageBox(results + ", line 2: the lower limit 6.2 lies above the upper limit 5.8", plat::IDOK);
  EXPECT_EQ(ReadSerialResults(results.c_str()), 0);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // A name that holds separators stays in the series folder.
  EXPECT_EQ(ITCDesignFileStem("../a/b"), ".._a_b");
}

TEST_F(ITCDesignTest, SimulatedTableHoldsTheSingleSiteIsotherm) {
  W();
  auto t = Template(10, 100, 0);
  char path[260];
  std::snprintf(path, sizeof path, "%s", (dir_ + "T.xp").c_str());
  ASSERT_TRUE(MakeSimulatedITCdatFromScratch(&W(), path, t.get(), 20.7f, 10));
  EXPECT_EQ(std::string(path), dir_ + "T.dat");
  EXPECT_EQ(Loaded(), 0);  // the simulation experiment is gone
  const ITCFileData d = ReadTable(path);
  ASSERT_EQ(d.n, 20);
  Titration tt;
  tt.n = 20;
  const std::vector<double> q = SingleSiteHeats(tt, 6.0, -10.0);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_NEAR(d.NormalisedHeat[i], q[i - 1], 1e-4 * std::fabs(q[0])) << i;
    EXPECT_FLOAT_EQ(d.InjVolume[i], 10.0f);
  }
  // First row: the entered concentrations; molar ratio = titrant after over cell before.
  EXPECT_NEAR(d.CellConc[1], 10.0f, 1e-5);
  EXPECT_NEAR(d.SyringeConc[1], 0.0f, 1e-6);
  double cell, inj, cell2, inj2;
  StateConcs(tt, 1, &cell, &inj);
  StateConcs(tt, 2, &cell2, &inj2);
  EXPECT_NEAR(d.MolarRatio[1], inj2 / cell, 1e-5);

  // The member form writes the same table; a template without injections is refused.
  std::snprintf(path, sizeof path, "%s", (dir_ + "U.xp").c_str());
  t->GenerateITC(&W(), path, 123.0f, 20, 10);
  EXPECT_EQ(ReadTable(path).NormalisedHeat[3], d.NormalisedHeat[3]);
  hb().expectMessageBox("cannot be simulated", plat::IDOK);
  EXPECT_FALSE(MakeSimulatedITCdatFromScratch(&W(), path, t.get(), 0.5f, 10));
}

TEST_F(ITCDesignTest, ConfigurationIsMadeReadBackAndRunsOnItsOwnData) {
  W();
  // An experiment the user had loaded: its files are not the configuration's to delete.
  auto other = Template(20, 200, 0);
  char otherPath[260];
  std::snprintf(otherPath, sizeof otherPath, "%s", (dir_ + "mine.xp").c_str());
  ASSERT_TRUE(MakeSimulatedITCxpFromScratch(true, false, &W(), otherPath, other.get(), 8, 10));
  ASSERT_EQ(Loaded(), 1);
  ASSERT_TRUE(fs::exists(dir_ + "mine.xp"));
  ASSERT_TRUE(fs::exists(dir_ + "_mine.xp/mine.dat"));
  EXPECT_FALSE(fs::exists(dir_ + "mine.dat"));

  std::unique_ptr<CExperiment> t[3] = {nullptr, Template(10, 100, 0), Template(30, 250, 0)};
  std::snprintf(t[1]->ExperimentFileName, 260, "first");
  std::snprintf(t[2]->ExperimentFileName, 260, "../second");  // stays in the chosen folder
  t[2]->bITCUnmixedNeck = false;
  CExperiment* tp[3] = {nullptr, t[1].get(), t[2].get()};
  float ninj[3] = {0, 12, 15}, vol[3] = {0, 10, 8};
  char save[260];
  std::snprintf(save, sizeof save, "%s", (dir_ + "design.talvorn").c_str());
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(MakeSimulatedITCconfigFromScratch(false, &W(), save, 2, tp, ninj, vol));
  const std::string config = dir_ + "design.talvorn/design.talvorn";
  EXPECT_EQ(std::string(save), config);
  EXPECT_EQ(CurrentConfigPath, config);
  EXPECT_TRUE(bConfigKnown);
  ASSERT_TRUE(fs::exists(config));
  // The intermediate files are gone; the user's experiment's stay.
  for (const char* f : {"first.dat", "first.xp", "_first.xp", "second.xp", "_second.xp", "second.dat"})
    EXPECT_FALSE(fs::exists(dir_ + f)) << f;
  EXPECT_FALSE(fs::exists(dir_ + "../second.xp"));
  EXPECT_TRUE(fs::exists(dir_ + "mine.xp"));
  EXPECT_TRUE(fs::exists(dir_ + "_mine.xp/mine.dat"));

  // The configuration as loaded: the mine experiment and the two simulated ones, each running
  // onto its own noise-free data.
  ASSERT_EQ(Loaded(), 3);
  W().CmSimulate();
  for (int x = 1; x <= 3; ++x) {
    CExperiment* e = ppAllExperiments[x];
    ASSERT_NE(e, nullptr);
    const int n = e->NDAT[1];
    double top = 0;
    for (int i = 1; i <= n; ++i) top = std::max(top, std::fabs(double(e->ppAData[1][i])));
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(e->ppAFit[1][i], e->ppAData[1][i], 2e-5 * top) << x << " " << i;
    // Titrant and cell columns as the injection-concentration routine gives them, within the
    // table's rounding (mM with 6 decimals, the closing row with 5).
    std::vector<double> cell(n + 2), inj(n + 2);
    ITCCalculateConcentrations(e->bITCUnmixedNeck, e->ITCcellvolume, e->ITCInicellconc, e->ITCsyringconc,
                               e->ITCinjvol, n, cell.data(), inj.data());
    for (int k = 1; k <= n + 1; ++k) {
      EXPECT_NEAR(e->ITCcellconc[k], cell[k], 5.1e-3) << k;
      EXPECT_NEAR(e->ITCinjconc[k], inj[k], 5.1e-3) << k;
    }
  }
  EXPECT_EQ(ppAllExperiments[2]->NDAT[1], 12);
  EXPECT_EQ(ppAllExperiments[3]->NDAT[1], 15);
  EXPECT_FLOAT_EQ(ppAllExperiments[3]->ITCsyringconc, 250.0f);
  EXPECT_FALSE(ppAllExperiments[3]->bITCUnmixedNeck);

  // The folder exists now: the same configuration again is refused with its message.
  RemoveAllData();
  std::snprintf(save, sizeof save, "%s", (dir_ + "design.talvorn").c_str());
  hb().setAutoAcknowledge(false);
  hb().expectMessageBox("could not create new config directory", plat::IDOK);
  EXPECT_FALSE(MakeSimulatedITCconfigFromScratch(false, &W(), save, 1, tp, ninj, vol));
}

TEST_F(ITCDesignTest, NoiseOfTheTemplateShowsAsResidualScatter) {
  W();
  const float sigma = 150.0f;
  std::unique_ptr<CExperiment> t[3] = {nullptr, Template(10, 100, sigma), Template(20, 180, sigma)};
  CExperiment* tp[3] = {nullptr, t[1].get(), t[2].get()};
  std::snprintf(t[1]->ExperimentFileName, 260, "a");
  std::snprintf(t[2]->ExperimentFileName, 260, "b");
  float ninj[3] = {0, 40, 40}, vol[3] = {0, 6, 6};
  char save[260];
  std::snprintf(save, sizeof save, "%s", (dir_ + "noisy.talvorn").c_str());
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(MakeSimulatedITCconfigFromScratch(true, &W(), save, 2, tp, ninj, vol));
  EXPECT_EQ(Loaded(), 0);  // unloaded again
  ASSERT_TRUE(W().ReadConfigFromFile(save));
  W().CmSimulate();
  double ss = 0;
  int n = 0;
  for (int x = 1; x <= 2; ++x)
    for (int i = 1; i <= ppAllExperiments[x]->NDAT[1]; ++i, ++n) {
      const double r = ppAllExperiments[x]->ppAData[1][i] - ppAllExperiments[x]->ppAFit[1][i];
      ss += r * r;
    }
  // The baseline is solved algebraically at the Global Run; its mean is near 0.
  const double sd = std::sqrt(ss / n);
  EXPECT_NEAR(sd, sigma, 3.0 * sigma / std::sqrt(2.0 * n)) << n;
}

// The series command and the serial analysis on a 2 × 2 series, driven through the command
// table with every question scripted.
class ITCDesignCommands : public ITCDesignTest {
 protected:
  std::string series_;
  void SetUp() override {
    ITCDesignTest::SetUp();
    series_ = dir_ + "grid.talvorn_series/";
  }
  // Command 580: a two-dimensional series of cell concentrations 5 and 50 µM, syringe ten times
  // the cell, noise 2 × c, one experiment per group of 8 injections of 12 µl.
  void MakeSeries() {
    ExpectSeriesStart("grid.xyz", "0", "2");
    hb().expectMessageBox("1-d map of cell concs?", plat::IDNO);
    hb().expectMessageBox("2-d map of cell concs?", plat::IDYES);
    hb().expectInput("number of cell concentrations in series", "1");  // 2 at least: asked again
    hb().expectInput("number of cell concentrations must be a whole number from 2 to 30", "2");
    hb().expectInput("reference Kd", "-1");
    hb().expectInput("\"-1\" refused: reference Kd for simulation must be from 1e-09 to 10000000", "1");
    hb().expectInput("minimal cell concentration", "5");
    hb().expectInput("maximal cell concentration", "50");
    hb().expectMessageBox("optimal final molar ratio", plat::IDNO);
    hb().expectMessageBox("final xfold Kd", plat::IDNO);
    hb().expectInput("# of syringe/cell ratios per config", "0");  // 1 at least: asked again
    hb().expectInput("number of ratios must be a whole number from 1 to 30", "1");
    hb().expectInput("use syringe/cell ratio", "10");
    hb().expectInput("# of replicates per condition", "1");
    hb().expectMessageBox("all xp's same parameters?", plat::IDYES);
    hb().expectInput("number of injections", "8");
    hb().expectInput("injection volume", "12");
    hb().expectDialog("893", {});
    hb().expectDialog("A + B <--> AB", {});
    hb().setAutoAcknowledge(true);
    ASSERT_TRUE(hb().window().Command(580));
    hb().setAutoAcknowledge(false);
    ASSERT_EQ(hb().pendingAnswers(), 0u);
  }
  // The questions every series run starts with.
  void ExpectSeriesStart(const std::string& name, const std::string& noise, const std::string& factor) {
    hb().expectMessageBox("create series of configs?", plat::IDYES);
    hb().expectMessageBox("model and model parameters set?", plat::IDYES);
    hb().expectSaveFile("enter filename to save ITC config series", dir_ + name);
    hb().expectInput("constant noise contribution", noise);
    hb().expectInput("noise ~ (cell conc/uM) factor", factor);
  }
  // A one-dimensional map with Kd 1 µM, the optimal final molar ratio and one experiment.
  void ExpectOptimalMap(const char* count, const char* lo, const char* hi, const char* ninj, const char* vol) {
    hb().expectMessageBox("1-d map of cell concs?", plat::IDYES);
    hb().expectInput("reference Kd", "1");
    hb().expectInput("number of cell concentrations", count);
    hb().expectInput("minimal cell concentration", lo);
    hb().expectInput("maximal cell concentration", hi);
    hb().expectMessageBox("optimal final molar ratio", plat::IDYES);
    hb().expectInput("minimal Rm ratio", "1.3");
    hb().expectInput("# of replicates per condition", "1");
    hb().expectMessageBox("all xp's same parameters?", plat::IDYES);
    hb().expectInput("number of injections", ninj);
    hb().expectInput("injection volume", vol);
    hb().expectDialog("893", {});
    hb().expectDialog("A + B <--> AB", {});
  }
  // log10(KAB) held for the confidence search; one experiment shows its dialog at once, more
  // ask for a number first.
  void ExpectChoice(bool oneExperiment) {
    hb().expectMessageBox("adjustable parameters are:", plat::IDOK);
    hb().expectMessageBox("uncheck parameter for which confidence interval", plat::IDOK);
    hb().expectDialog("A + B <--> AB", {{GlobalParamsControlId("s4Ch"), "0"}});
    if (oneExperiment)
      hb().expectDialog("893", {});
    else
      hb().expectInput("edit experiment#", "0");  // none: a Cancel would end the search
    hb().expectMessageBox("constrained is", plat::IDOK);
  }
  void ExpectSearch(const char* P, const char* max, const char* min, const char* step) {
    hb().expectInput("please enter P", P);
    hb().expectInput("maximum value", max);
    hb().expectInput("minimum value", min);
    hb().expectInput("search step-size", step);
    hb().expectMessageBox("add Simplex before", plat::IDNO);
  }
  std::string Config(int i, int k) const {
    const std::string name = "cellc_" + std::to_string(i) + "_cellc_" + std::to_string(k) + ".talvorn";
    return series_ + name + "/" + name;
  }
};

TEST_F(ITCDesignCommands, TwoDimensionalSeriesIsMadeAndListed) {
  ShowWindow();
  MakeSeries();
  EXPECT_TRUE(b2dmap);
  EXPECT_FALSE(b1dmap);
  EXPECT_EQ(Loaded(), 0);
  EXPECT_FALSE(bConfigKnown);
  ASSERT_EQ(nConfigFileNames, 4);
  const float c[] = {5, 50};
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 2; ++k) {
      const int j = (i - 1) * 2 + k;
      EXPECT_EQ(ppConfigFileNames[j], Config(i, k));
      ASSERT_TRUE(fs::exists(Config(i, k)));
      EXPECT_NEAR(ParamList1[j], c[i - 1], 1e-4);
      EXPECT_NEAR(ParamList2[j], c[k - 1], 1e-4);
    }
  // The list files read back give the same list.
  const std::vector<std::string> names(ppConfigFileNames.begin(), ppConfigFileNames.end());
  DeleteConfigFileNames();
  ASSERT_EQ(PopulateConfigNames((series_ + "confignamelist.dat").c_str()), 4);
  EXPECT_EQ(ppConfigFileNames, names);
  EXPECT_NEAR(ParamList2[2], 50.0f, 1e-3);

  // Configuration (1, 2): the first group at 5 µM, the second at 50 µM; syringe ten times the
  // cell in both groups; noise 2 × c; the set-up of the dialogs.
  ASSERT_TRUE(W().ReadConfigFromFile(Config(1, 2).c_str()));
  ASSERT_EQ(Loaded(), 2);
  for (int x = 1; x <= 2; ++x) {
    const CExperiment& e = *ppAllExperiments[x];
    const float cell = c[x - 1];
    EXPECT_NEAR(e.ITCInicellconc, cell, 1e-4 * cell);
    EXPECT_NEAR(e.ITCsyringconc, 10 * cell, 1e-3 * cell);
    EXPECT_NEAR(e.ExperimentalNoise, 2 * cell, 1e-3 * cell);
    EXPECT_EQ(e.NDAT[1], 8);
    EXPECT_FLOAT_EQ(e.ITCinjvol[1], 12.0f);
    EXPECT_NE(std::string(e.ExperimentFileName).find("simITC_xp" + std::to_string(x) + "_rep1_scratio1"),
              std::string::npos);
  }
  // Nothing is left beside the series folder but the series itself.
  int entries = 0;
  for (const auto& f : fs::directory_iterator(dir_)) entries += f.path().filename() != "data";
  EXPECT_GE(entries, 1);
  EXPECT_FALSE(fs::exists(dir_ + "simITC_xp1_rep1_scratio1.xp"));
}

TEST_F(ITCDesignCommands, RefusedAndEmptySeries) {
  ShowWindow();
  // No to both maps: an empty series folder and an empty list.
  ExpectSeriesStart("empty", "100", "0");
  hb().expectMessageBox("1-d map of cell concs?", plat::IDNO);
  hb().expectMessageBox("2-d map of cell concs?", plat::IDNO);
  hb().expectMessageBox("3-d map", plat::IDYES);
  ASSERT_TRUE(hb().window().Command(580));
  EXPECT_TRUE(fs::is_directory(dir_ + "empty.talvorn_series"));
  EXPECT_TRUE(fs::is_empty(dir_ + "empty.talvorn_series"));
  EXPECT_EQ(nConfigFileNames, 0);
  // The folder exists: nothing is made.
  hb().expectMessageBox("create series of configs?", plat::IDYES);
  hb().expectMessageBox("model and model parameters set?", plat::IDYES);
  hb().expectSaveFile("enter filename to save ITC config series", dir_ + "empty.talvorn");
  hb().expectMessageBox("could not create new directory", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(580));
  // Three syringe ratios and ten replicates in two groups need 60 slots: refused before any
  // template is made, with the product and the limit.
  ExpectSeriesStart("big", "100", "0");
  hb().expectMessageBox("1-d map of cell concs?", plat::IDNO);
  hb().expectMessageBox("2-d map of cell concs?", plat::IDYES);
  hb().expectInput("number of cell concentrations in series", "2");
  hb().expectInput("reference Kd", "1");
  hb().expectInput("minimal cell concentration", "0");
  hb().expectInput("minimal cell concentration must be from 1e-09 to 10000000", "1");
  hb().expectInput("maximal cell concentration", "10");
  hb().expectMessageBox("optimal final molar ratio", plat::IDNO);
  hb().expectMessageBox("final xfold Kd", plat::IDNO);
  hb().expectInput("# of syringe/cell ratios per config", "3");
  hb().expectInput("minimum syringe/cell ratio", "3");
  hb().expectInput("maximum syringe/cell ratio", "30");
  hb().expectInput("# of replicates per condition", "10");
  hb().expectMessageBox("60 experiments per configuration (10 replicates x 3 syringe values x 2 groups) exceed "
                        "the 30 experiment slots",
                        plat::IDOK);
  ASSERT_TRUE(hb().window().Command(580));
  EXPECT_EQ(Loaded(), 0);
  // A cancelled prompt ends the run.
  hb().expectMessageBox("create series of configs?", plat::IDYES);
  hb().expectMessageBox("model and model parameters set?", plat::IDYES);
  hb().expectSaveFile("enter filename to save ITC config series", dir_ + "cancelled");
  hb().expectInputCancel("constant noise contribution");
  ASSERT_TRUE(hb().window().Command(580));
}

TEST_F(ITCDesignCommands, SingleConfigurationCommandLimitsAndFollowsTheTemplates) {
  ShowWindow();
  hb().expectMessageBox("create series of configs?", plat::IDNO);
  hb().expectSaveFile("enter filename to save ITC config", dir_ + "one.cfg");
  hb().expectInput("number of experiments in config", "45");
  hb().expectInput("number of experiments must be a whole number from 1 to 30", "30");
  hb().expectInput("number of injections", "3");
  hb().expectInput("injection volume", "9");
  hb().expectDialog("893", {});
  // Each later template suggests the previous one's count and volume; the suggestions are taken.
  for (int x = 2; x <= 30; ++x) {
    hb().expectInput("number of injections", "3");
    hb().expectInput("injection volume", "9");
    hb().expectDialog("893", {});
  }
  hb().expectDialog("A + B <--> AB", {});
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(hb().window().Command(580));
  hb().setAutoAcknowledge(false);
  int followed = 0;
  for (const auto& e : hb().transcript())
    if (e.kind == "input" && (e.answer == "3 (suggested 3)" || e.answer == "9 (suggested 9.000000)")) ++followed;
  EXPECT_EQ(followed, 2 * 29);
  const std::string config = dir_ + "one.talvorn/one.talvorn";
  EXPECT_EQ(CurrentConfigPath, config);
  ASSERT_EQ(Loaded(), 30);
  for (int x = 1; x <= 30; ++x) {
    ASSERT_EQ(ppAllExperiments[x]->NDAT[1], 3) << x;
    EXPECT_FLOAT_EQ(ppAllExperiments[x]->ITCinjvol[3], 9.0f) << x;
  }
}

TEST_F(ITCDesignCommands, SerialAnalysisWritesIntervalsAndDrawsTheMap) {
  ShowWindow();
  MakeSeries();
  // The analysis of the series just made: log10(KAB) held, ΔH and the baselines refitted.
  hb().expectDialog("A + B <--> AB", {});
  ExpectChoice(false);
  ExpectSearch("0.95", "6.5", "5.5", "0.02");
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(hb().window().Command(582));
  hb().setAutoAcknowledge(false);
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(bDontRefreshScreen2);
  EXPECT_EQ(nConstrainedParameters, 0);  // released
  EXPECT_EQ(VarylogHetKa, 1);            // the user's fit flags again
  ASSERT_EQ(nResults, 4);
  EXPECT_EQ(ResultParameterName, "log10(KAB)");
  EXPECT_EQ(CurrentConfigPath, Config(2, 2));
  // Each configuration's own file, and the series' table of all intervals.
  const std::vector<std::string> own = Lines(series_ + "cellc_1_cellc_1.talvorn/log10(KAB).dat");
  ASSERT_EQ(own.size(), 4u);
  EXPECT_EQ(own[0].rfind("best-fit: ", 0), 0u);
  EXPECT_EQ(own[1], "95.0% level confidence interval:");
  const std::vector<std::string> all = Lines(series_ + "log10(KAB).dat");
  ASSERT_EQ(all.size(), 4u);
  for (int i = 1; i <= 4; ++i) {
    const float lo = ConfigResults[i][1], up = ConfigResults[i][2];
    EXPECT_LT(lo, 6.0f) << i;
    EXPECT_GT(up, 6.0f) << i;
    EXPECT_LT(up - lo, 0.5f) << i;
    EXPECT_EQ(all[i - 1], plat::CFormat("%f\t%f\t\t%f", lo, up, up - lo));
  }
  EXPECT_FLOAT_EQ(std::stof(own[2]), ConfigResults[1][1]);

  // The map: one point per configuration at the log10 cell concentrations, valued with the
  // interval widths; symbols tile the frame.
  ASSERT_NE(pESErrorSurfacePlot, nullptr);
  EXPECT_TRUE(bES_EXTERNAL);
  EXPECT_EQ(nChiSquareMap, 4);
  EXPECT_EQ(nChiSquareMapMax, 19000);  // the shared capacity is kept for later projections
  EXPECT_NEAR(pChiSquareMapPara[2], std::log10(5.0f), 1e-5);
  EXPECT_NEAR(pChiSquareMapPara2[2], std::log10(50.0f), 1e-5);
  EXPECT_FLOAT_EQ(pChiSquareMapChi[3], ConfigResults[3][2] - ConfigResults[3][1]);
  EXPECT_EQ(pESErrorSurfacePlot->DataMarkSize, (ESFRAMEbottom - ESFRAMEtop) / 4 + 3);
  EXPECT_EQ(pESErrorSurfacePlot->AsymDataMarkSize, static_cast<int>(1.4 * (ESFRAMEright - ESFRAMEleft) / 4.0) + 3);
  std::string title = ESExt_Title;
  EXPECT_EQ(title, "confidence intervals of log10(KAB)");

  // The interactive search on the last configuration, with the same level, range and step,
  // finds the interval the series recorded for it.
  ExpectChoice(false);
  ExpectSearch("0.95", "6.5", "5.5", "0.02");
  hb().expectMessageBox("interval from", plat::IDOK);
  W().CmAutoConfidenceInterval();
  std::string report;
  for (const auto& e : hb().transcript())
    if (e.kind == "messagebox" && e.text.find("interval from") != std::string::npos) report = e.text;
  float ilow = 0, iup = 0;
  const size_t at = report.find("95.0% interval from ");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "95.0%% interval from %f to %f", &ilow, &iup), 2) << report;
  EXPECT_NEAR(ilow, ConfigResults[4][1], 0.005);
  EXPECT_NEAR(iup, ConfigResults[4][2], 0.005);
  CleanupConstrainedParameters();

  // The map rebuilt from the written table alone (command 583); Escape clears it.
  const std::vector<float> widths = {pChiSquareMapChi[1], pChiSquareMapChi[2], pChiSquareMapChi[3],
                                     pChiSquareMapChi[4]};
  CleanUpErrorSurfacePlot(&W(), true);
  DeleteConfigFileNames();
  hb().expectOpenFile("enter table of config series names", {series_ + "log10(KAB).dat"});
  ASSERT_TRUE(hb().window().Command(583));
  ASSERT_NE(pESErrorSurfacePlot, nullptr);
  EXPECT_EQ(nResults, 4);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(pChiSquareMapChi[i], widths[i - 1], 1e-5) << i;
  W().EvChar(plat::KeyEvent{plat::VK_ESCAPE, 27});
  EXPECT_EQ(pESErrorSurfacePlot, nullptr);
}

TEST_F(ITCDesignTest, MapCapsEarlyResultsAndSkipsMissingOnes) {
  ShowWindow();
  SetSeriesDimension(2);
  for (int i = 1; i <= 4; ++i) AddConfigFileName((dir_ + "c" + std::to_string(i) + "/c.talvorn").c_str(), 2,
                                                 float(i), float(10 * i));
  nMaxResults = 4;
  Param1Min = 1;
  Param1Max = 4;
  Param2Min = 10;
  Param2Max = 40;
  ResetConfigResults("p");
  SetupSerialAnalyisPlot(&W());
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(pChiSquareMapChi[i], 1.0f) << i;  // no results yet
  AddConfigResult(1.0f, 11.0f);  // width 10
  AddConfigResult(3.0f, 4.0f);   // width 1: the first is capped at 5
  UpdateSerialAnalysisPlot(&W());
  EXPECT_FLOAT_EQ(pChiSquareMapChi[1], 5.0f);
  EXPECT_FLOAT_EQ(pChiSquareMapChi[2], 1.0f);
  EXPECT_FLOAT_EQ(pChiSquareMapChi[3], -1.0f);
  EXPECT_FLOAT_EQ(pChiSquareMapChi[4], -1.0f);
  AddConfigResult(0.0f, 2.0f);
  AddConfigResult(0.0f, 3.0f);
  UpdateSerialAnalysisPlot(&W());  // complete: no cap
  EXPECT_FLOAT_EQ(pChiSquareMapChi[1], 10.0f);
  // A one-dimensional series shows no map.
  CleanUpErrorSurfacePlot(&W(), true);
  SetSeriesDimension(1);
  SetupSerialAnalyisPlot(&W());
  EXPECT_EQ(pESErrorSurfacePlot, nullptr);
}

// The c-value window of ITC: a one-dimensional series from Kd/10 to 10^4 Kd with the optimal
// final molar ratio and constant noise. The interval of log K is narrowest in between and each
// width follows the linearised estimate from the Jacobian of the closed-form heats.
TEST_F(ITCDesignCommands, IntervalsFollowTheCValueWindow) {
  ShowWindow();
  const float sigma = 50.0f;
  ExpectSeriesStart("window", std::to_string(sigma), "0");
  ExpectOptimalMap("6", "0.1", "10000", "25", "10");
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(hb().window().Command(580));
  ASSERT_EQ(nConfigFileNames, 6);
  EXPECT_TRUE(b1dmap);
  EXPECT_EQ(CurrentConfigPath, "");   // the last configuration stays loaded, not current
  EXPECT_EQ(Loaded(), 1);
  hb().expectDialog("A + B <--> AB", {});
  ExpectChoice(true);
  ExpectSearch("0.683", "8", "4", "0.01");  // the suggestion for a log10(K: b ± 2 in steps of 0.01
  ASSERT_TRUE(hb().window().Command(582));
  hb().setAutoAcknowledge(false);
  ASSERT_EQ(nResults, 6);
  // The suggestions for a name with "log10(K": b ± 2 in steps of 0.01.
  std::vector<std::string> suggested;
  for (const auto& e : hb().transcript())
    if (e.kind == "input" && (e.text.find("value for search") != std::string::npos ||
                              e.text.find("search step-size") != std::string::npos))
      suggested.push_back(e.answer);
  ASSERT_EQ(suggested.size(), 3u);
  EXPECT_NE(suggested[0].find("suggested 8.000000"), std::string::npos) << suggested[0];
  EXPECT_NE(suggested[1].find("suggested 4.000000"), std::string::npos) << suggested[1];
  EXPECT_NE(suggested[2].find("suggested 1.000000e-02"), std::string::npos) << suggested[2];
  EXPECT_EQ(pESErrorSurfacePlot, nullptr);  // no map for one dimension
  EXPECT_EQ(Lines(dir_ + "window.talvorn_series/log10(KAB).dat").size(), 6u);

  std::vector<double> width(7), estimate(7);
  double narrowest = 1e30;
  for (int i = 1; i <= 6; ++i) {
    ASSERT_TRUE(W().ReadConfigFromFile(ppConfigFileNames[i].c_str()));
    const CExperiment& e = *ppAllExperiments[1];
    Titration t;
    t.n = e.NDAT[1];
    t.V = e.ITCcellvolume;
    t.c0 = e.ITCInicellconc;
    t.S = e.ITCsyringconc;
    t.v = e.ITCinjvol[1];
    t.unmixedNeck = e.bITCUnmixedNeck;
    // Jacobian of the heats in log K, ΔH and the baseline; covariance σ²(JᵀJ)⁻¹.
    const double h = 1e-4;
    const std::vector<double> q0 = SingleSiteHeats(t, 6.0, -10.0), qk = SingleSiteHeats(t, 6.0 + h, -10.0),
                              qh = SingleSiteHeats(t, 6.0, -10.0 + h);
    double A[3][3] = {};
    for (int j = 0; j < t.n; ++j) {
      const double g[3] = {(qk[j] - q0[j]) / h, (qh[j] - q0[j]) / h, 1.0};
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) A[a][b] += g[a] * g[b];
    }
    // (A⁻¹)₀₀ by cofactors.
    const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                       A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                       A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    const double inv00 = (A[1][1] * A[2][2] - A[1][2] * A[2][1]) / det;
    estimate[i] = 2.0 * sigma * std::sqrt(inv00);  // ±1 standard error
    width[i] = ConfigResults[i][2] - ConfigResults[i][1];
    narrowest = std::min(narrowest, width[i]);
    ASSERT_LT(ConfigResults[i][2], 1e9f) << i;
    ASSERT_GT(ConfigResults[i][1], -1e9f) << i;
  }
  // The F statistics of the projection widen every interval by one factor (the parameters
  // refitted and the points are the same in every configuration); one noise draw per
  // configuration moves each width by some 15 %, while the estimate spans a factor of 10.
  double mean = 0;
  for (int i = 1; i <= 6; ++i) mean += width[i] / estimate[i] / 6;
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(width[i] / estimate[i] / mean, 1.0, 0.25) << i;
  EXPECT_GT(mean, 1.0);
  EXPECT_LT(mean, 2.0);
  EXPECT_GE(width[1], 1.5 * narrowest);
  EXPECT_GE(width[6], 1.5 * narrowest);
  EXPECT_LT(std::min(width[3], width[4]), std::min(width[1], width[6]));
}

// Every early end of the serial analysis releases the parameter choice, restores the fit flags
// and resumes painting: a cancelled prompt, an interrupted search, a result file that cannot be
// written and a configuration that cannot be read.
TEST_F(ITCDesignCommands, SerialAnalysisReleasesEverythingOnEveryEarlyEnd) {
  ShowWindow();
  ExpectSeriesStart("ends", "30", "0");
  ExpectOptimalMap("2", "5", "20", "10", "20");
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(hb().window().Command(580));
  ASSERT_EQ(nConfigFileNames, 2);
  const std::string first = ppConfigFileNames[1], folder = ITCDesignFolderOf(first) + "/";

  auto choose = [&] {
    hb().expectDialog("A + B <--> AB", {});
    ExpectChoice(true);
  };
  auto settings = [&] { ExpectSearch("0.683", "7", "5", "0.01"); };
  auto released = [&](const char* why) {
    EXPECT_EQ(hb().pendingAnswers(), 0u) << why;
    EXPECT_EQ(nConstrainedParameters, 0) << why;
    EXPECT_EQ(pCurrentBestFitParameterStore, nullptr) << why;
    EXPECT_EQ(VarylogHetKa, 1) << why;
    EXPECT_FALSE(bDontRefreshScreen2) << why;
  };
  // A cancelled step.
  choose();
  hb().expectInput("please enter P", "0.683");
  hb().expectInput("maximum value", "7");
  hb().expectInputCancel("minimum value");
  ASSERT_TRUE(hb().window().Command(582));
  released("cancel");
  EXPECT_EQ(nResults, 0);
  // A key press during the first search: that configuration records the interruption. Its step
  // of 0.00001 over a range of 1 would take 100000 steps: it becomes 0.0001, with the message.
  choose();
  hb().expectInput("please enter P", "0.683");
  hb().expectInput("maximum value", "6.5");
  hb().expectInput("minimum value", "5.5");
  hb().expectInput("search step-size", "0.00001");
  hb().expectMessageBox("# of steps between min and max could exceed 10000 - reducing stepsize to 0.000100",
                        plat::IDOK);
  hb().expectMessageBox("add Simplex before", plat::IDNO);
  hb().injectKeyAtPoll(2000);
  ASSERT_TRUE(hb().window().Command(582));
  released("interrupt");
  EXPECT_EQ(nResults, 0);
  const std::vector<std::string> own = Lines(folder + "log10(KAB).dat");
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[1], "68.3% level confidence interval search interrupted");
  BKBINTERRUPT = false;
  // The result file cannot be written (a folder stands in its place).
  fs::remove(folder + "log10(KAB).dat");
  fs::create_directory(folder + "log10(KAB).dat");
  choose();
  settings();
  hb().setAutoAcknowledge(false);
  hb().expectMessageBox("could not open " + folder + "log10(KAB).dat", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(582));
  released("unwritable");
  EXPECT_EQ(nResults, 0);
  // A list whose first configuration is missing: the command ends before anything is chosen.
  fs::remove_all(ITCDesignFolderOf(first));
  hb().expectMessageBox("could not open " + first, plat::IDOK);
  ASSERT_TRUE(hb().window().Command(582));
  released("missing");
  // Without a series in memory the list is read from disk after the dimension is given; a
  // dimension other than 1 or 2 is asked again, and Cancel ends the command.
  const std::string list = ITCDesignFolderOf(ITCDesignFolderOf(first)) + "/confignamelist.dat";
  DeleteConfigFileNames();
  hb().expectOpenFile("enter table of config series names", {list});
  hb().expectInput("1-dim or 2-dim?", "3");
  hb().expectInputCancel("the dimension must be a whole number from 1 to 2");
  ASSERT_TRUE(hb().window().Command(582));
  EXPECT_EQ(nConfigFileNames, 0);
  hb().expectOpenFile("enter table of config series names", {list});
  hb().expectInput("1-dim or 2-dim?", "1");
  hb().expectMessageBox("could not open " + first, plat::IDOK);
  ASSERT_TRUE(hb().window().Command(582));
  EXPECT_EQ(nConfigFileNames, 2);
  EXPECT_TRUE(b1dmap);
  released("read list");
}

// The linear regime (c = 10, noise 1 % of the first heat): the interval of log K is symmetric
// about the best fit, and the same noise draws at twice the noise give twice the width.
TEST_F(ITCDesignCommands, LinearRegimeIntervalIsSymmetricAndScalesWithTheNoise) {
  ShowWindow();
  const std::string folder = dir_ + "linear.talvorn_series/";
  fs::create_directories(folder);
  hb().setAutoAcknowledge(true);
  for (int k = 1; k <= 2; ++k) {
    std::unique_ptr<CExperiment> t[2] = {nullptr, Template(10, 120, 100.0f * k)};
    std::snprintf(t[1]->ExperimentFileName, 260, "titration");
    // As the experiment dialog leaves a template: no baseline floated (a baseline floated at 0
    // stops the constrained refits of the search; see the fitting engine's zero-step rule).
    t[1]->blocalAutoVaryBaseline = false;
    CExperiment* tp[2] = {nullptr, t[1].get()};
    float ninj[2] = {0, 25}, vol[2] = {0, 10};
    char save[260];
    std::snprintf(save, sizeof save, "%s", (folder + "noise" + std::to_string(k) + ".talvorn").c_str());
    ResetRandomGenerators();  // the same draws for both
    ASSERT_TRUE(MakeSimulatedITCconfigFromScratch(true, &W(), save, 1, tp, ninj, vol));
    if (k == 1) DeleteConfigFileNames();
    AddConfigFileName(save, 1, 10.0f, 0.0f);
  }
  SetSeriesDimension(1);
  hb().expectDialog("A + B <--> AB", {});
  ExpectChoice(true);
  ExpectSearch("0.683", "6.5", "5.5", "0.002");
  ASSERT_TRUE(hb().window().Command(582));
  hb().setAutoAcknowledge(false);
  ASSERT_EQ(nResults, 2);
  double width[3] = {};
  for (int k = 1; k <= 2; ++k) {
    const std::vector<std::string> own = Lines(folder + "noise" + std::to_string(k) + ".talvorn/log10(KAB).dat");
    ASSERT_EQ(own.size(), 4u);
    const double best = std::stod(own[0].substr(10)), lo = std::stod(own[2]), up = std::stod(own[3]);
    EXPECT_NEAR((up - best) / (best - lo), 1.0, 0.1) << k;
    width[k] = up - lo;
  }
  EXPECT_NEAR(width[2] / width[1], 2.0, 0.1);
}

}  // namespace
