// Whole program runs, headless, of a velocity analysis of interacting systems as a new user tries
// it: the generator writes template scans, the model at known values is run on them and the
// fits are saved with noise at three loadings; a second session loads the saved scans as new
// experiments (meniscus and bottom of the cell entered as they were), starts the fitted
// parameters 20 % off and fits them back with Global Fit, then the covariance report gives
// their errors.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "evaluation/svkinetix.h"
#include "fitting/fitproblem.h"
#include "fitting/velocityfit_fixture.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "parameters/store_snapshot.h"
#include "resources/globaltemplates.h"
#include "shell/program_fixture.h"

namespace {

constexpr float kMeniscus = 6.2f, kBottom = 7.2f;

// The reader of the covariance report's "label: value (error)" rows.
struct CovarianceReport : VelocityFitTest {
  using VelocityFitTest::ReportedErrors;
};

// One fitted parameter: its dialog edit and fit switch, the true value, the start, the label of
// its row in the covariance report and the global that holds it.
struct Fitted {
  const char* edit;
  const char* box;
  float truth, start;
  const char* label;
  float* value;
};

unsigned int Seed41() { return 41u; }

// Lamm settings typed in both sessions: the earlier reacting solver; every s counted slow, which
// puts the global-array solvers on the static grid.
const char* const kEarlierSolver = " 342=0";
const char* const kStaticGrid = " 870=1000";

class ReactingVelocityWholeProgram : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    Optimizer(3);
  }
  // The Lamm settings the sessions type go back for the tests that follow.
  void TearDown() override {
    WholeProgramTest::TearDown();
    bNewSedReactSimulation = keepNew_;
    bAutoDynamicGridSize = keepAutoGrid_;
    nDefaultGridSize = keepDefaultGrid_;
  }
  StoreSnapshot store_;
  bool keepNew_ = bNewSedReactSimulation, keepAutoGrid_ = bAutoDynamicGridSize;
  int keepDefaultGrid_ = nDefaultGridSize;

  // The model: its selection command, its dialog, the loadings (µM) of the three cells, the
  // parameters set to the truth (and held) in both sessions, and the fitted ones.
  std::string select_ = "command 267\n";
  std::string dialog_ = "\"A + B\"";
  std::vector<std::vector<float>> loadings_ = {{3, 6}, {6, 6}, {10, 5}};
  std::vector<std::pair<const char*, std::string>> held_;  // control, typed value
  std::vector<Fitted> fitted_;
  std::string noise_ = "0.005";  // the noise added to the saved fits
  int scans_ = 6;                // scans per experiment, interval_ s apart
  std::string interval_ = "900";
  std::string density_ = "0.01"; // radial spacing (cm) of the generated scans
  // Fields of the Lamm settings typed before the model in both sessions ("id=value" each).
  std::string lamm_;
  std::string Setup() const {
    if (lamm_.empty()) return "";
    return "dialog 880" + lamm_ +
           " press 1\nmessagebox No match \"save new parameters as startup default\"\ncommand 711\n";
  }
  // A + B: the constant and the s of the complex fitted back from `kStart` and `sStart`, by the
  // reacting solver on worker threads or by the earlier one on the calling thread.
  void ConstantAndComplexS(float kStart, float sStart, bool earlierSolver) {
    if (earlierSolver) lamm_ += kEarlierSolver;
    fitted_ = {{"s4Edit", "s4Ch", 6.0f, kStart, "log10(KAB)", &logHetKa},
               {"sHetABEdit", "sHetABCh", 6.5f, sStart, "sAB", &SHetAB}};
    WriteData();
    if (HasFatalFailure()) return;
    const std::string report = FitSavedData();
    EXPECT_EQ(bNewSedReactSimulation, !earlierSolver);
    EXPECT_EQ(CanRunMultiThreadSVKinetix(), !earlierSolver);
    CheckRecovered(report);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "fitted.par"));
  }
  // The short forms' data: four scans per experiment, on a finite-element grid of 300 points
  // (data and fit alike).
  void Short() { scans_ = 4, lamm_ += " 136=0 137=300"; }

  // The optimizer of the preferences: 1 simplex, 3 Marquardt-Levenberg.
  void Optimizer(int which) {
    Write("talvornparams.ini", "1\n0\n0\n" + std::to_string(which) + "\n0\n0\n0\n50\n10\n1\n499\n");
  }
  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
  static std::string Q(const std::string& path) { return "\"" + path + "\""; }
  static std::string F(float v) { return std::to_string(v); }

  // Two raw scans to start from: the generator replaces them by its own grid and times.
  std::string WriteRawScans() {
    const int n = 30;
    std::vector<float> r(n + 1), a(n + 1);
    for (int i = 1; i <= n; ++i) r[i] = 6.25f + 0.03f * i, a[i] = 0.5f;
    std::string names;
    for (int k = 1; k <= 2; ++k) {
      const std::string path = dir_ + "raw" + std::to_string(k) + ".RA1";
      std::ofstream(path) << FormatVUZFile("[T OK]velocity", n, r.data(), a.data(), nullptr, 'R', 1, 20.0f,
                                           50000, 600 * k, 1.6e10f * k, 280, false, 1);
      names += " " + Q(path);
    }
    return names;
  }

  // Opens the scans `names` as a new velocity experiment, saved as `xp`; an active hetero model
  // asks the loadings.
  std::string LoadExperiment(const std::string& names, int k, const std::string& xp,
                             const std::string& dialogFields, const std::string& loadings = "") const {
    const std::string vbar = k == 1 ? "input 0.73 match \"global vbar\"\n" : "";
    return "open" + names + "\ninput 1 match \"LOAD FILES\"\ndialog 399" + dialogFields + " press 1\n" +
           loadings + vbar + "save " + Q(xp) + "\ncommand 200\n";
  }

  // The model's parameters: the held ones at the truth, the fitted ones at the truth (held) or
  // at their start (fitted).
  std::string Params(bool truth) const {
    std::string s = select_ + "dialog " + dialog_;
    for (const auto& [control, v] : held_) s += " " + Id(control) + "=" + v;
    for (const Fitted& p : fitted_)
      s += " " + Id(p.edit) + "=" + F(truth ? p.truth : p.start) + " " + Id(p.box) + "=" + (truth ? "0" : "1");
    return s + " press 1\ncommand 212\n";
  }
  // The answers for experiment k's loadings, times `scale`, with the link questions when `links`.
  std::string LoadingAnswers(int k, bool links, float scale = 1) const {
    const std::string x = std::to_string(k);
    const std::vector<float>& c = loadings_[k - 1];
    if (c.size() == 1)
      return (links ? "input " + x + " match \"concs of exp #" + x + "\"\n" : std::string()) + "input " +
             F(scale * c[0]) + " match \"total ca loaded\"\n";
    std::string s;
    for (int i = 0; i < 2; ++i) {
      const std::string letter = i == 0 ? "A" : "B", suffix = i == 0 ? "a" : "b";
      if (links) s += "input " + x + " match \"conc " + letter + " of exp #" + x + "\"\n";
      s += "input " + F(scale * c[i]) + " match \"total c" + suffix + " loaded\"\n";
    }
    return s;
  }
  int Cells() const { return static_cast<int>(loadings_.size()); }
  // The loadings of the experiments (command 515).
  std::string Loadings() const {
    std::string s = "messagebox No match \"show buttons instead\"\nmessagebox No match \"save in preferences\"\n";
    for (int k = 1; k <= Cells(); ++k)
      s += "input " + std::to_string(k) + " match \"Experiment #\"\n" + LoadingAnswers(k, true);
    return s + "command 515\n";
  }

  // First session: templates from the generator, the model at the true values, the fits saved
  // with noise 0.005.
  void WriteData() {
    const std::string raw = WriteRawScans();
    std::filesystem::create_directories(dir_ + "gen");
    std::string s = "autoack on\n" + Setup();
    for (int k = 1; k <= Cells(); ++k) {
      s += LoadExperiment(raw, k, dir_ + "raw" + std::to_string(k) + ".xp", "");
      std::filesystem::create_directories(dir_ + "fit" + std::to_string(k));
    }
    s += "messagebox Yes match \"switch model?\"\ndialog \"Discrete Distribution\"\n";
    for (int k = 1; k <= Cells(); ++k)
      s += "messagebox Yes match \"generate AUC velocity data (set #" + std::to_string(k) +
           ")\"\ninput 1 match \"total concentration\"\ninput 0.01002 match \"buffer viscosity\"\n"
           "input 0.99823 match \"buffer density\"\ninput 20 match \"temperature\"\n"
           "input 50000 match \"rotor speed\"\ninput " + F(kMeniscus) + " match \"meniscus\"\ninput " +
           F(kBottom) + " match \"bottom\"\ninput 0 match \"std of noise\"\n"
           "input " + density_ + " match \"density of points\"\ninput " + interval_ + " match \"time interval\"\n"
           "input " + std::to_string(scans_) + " match \"number of simulated scans\"\n"
           "messagebox No match \"rotor acceleration\"\n"
           "save " + Q(dir_ + "gen/v" + std::to_string(k) + ".dat") + " match \"save generated velocity\"\n";
    s += "command 214\n" + Params(true) + Loadings() + "command 213\n";
    for (int k = 1; k <= Cells(); ++k)
      s += "input " + std::to_string(k) + " match \"save experiment #\"\nsave " +
           Q(dir_ + "fit" + std::to_string(k) + "/f.dat") + " match \"save fit in\"\n" +
           "input " + noise_ + " match \"add noise?\"\n";
    s += "command 203\n";
    SetSeedSource(Seed41);
    ResetRandomGenerators();
    ASSERT_EQ(Run(s), 0) << err_;
  }

  // The saved scans of experiment k, in order.
  std::string SavedScans(int k) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "fit" + std::to_string(k)))
      names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::string s;
    for (const std::string& n : names) s += " " + Q(n);
    return s;
  }

  // Second session: the saved scans as new experiments, start values 20 % off (the loadings
  // typed `loadStart_` times theirs), the `fit` commands, the covariance report and the
  // parameters saved. Returns the report text.
  float loadStart_ = 1;
  std::string FitSavedData(const std::string& fit = "command 215\ncommand 215\n") {
    RemoveAllData();
    // The program starts with the model of the last session and offers its parameters.
    std::string s = "autoack on\nmessagebox Yes match \" model?\"\n" + Setup();
    // With the hetero model active, each load asks the experiment's loadings; the
    // self-association model takes them afterwards.
    const bool self = loadings_[0].size() == 1;
    for (int k = 1; k <= Cells(); ++k)
      s += LoadExperiment(SavedScans(k), k, dir_ + "fit" + std::to_string(k) + ".xp",
                          " 469=" + F(kMeniscus) + " 470=" + F(kBottom) + " 471=0.005",
                          self ? "" : LoadingAnswers(k, k > 1, loadStart_));
    if (self) s += Loadings();
    s += Params(false) + fit + "command 541\nsave " + Q(dir_ + "fitted.par") +
         " match \"global parameter filename\"\ncommand 717\n";
    EXPECT_EQ(Run(s), 0) << err_;
    return CovarianceReportText();
  }

  // Every fitted parameter lies within three reported errors of its true value: the errors are
  // one standard deviation of the noise the data carry, and three leaves room for the one fixed
  // noise pattern without letting a fit that stopped early pass.
  void CheckRecovered(const std::string& report) const {
    const auto err = CovarianceReport::ReportedErrors(report);
    for (const Fitted& p : fitted_) {
      const auto e = err.find(p.label);
      ASSERT_NE(e, err.end()) << p.label << " not reported\n" << report << "\n" << out_;
      ASSERT_GT(e->second, 0) << p.label << "\n" << report;
      EXPECT_NEAR(*p.value, p.truth, 3 * e->second) << p.label << "\n" << report;
      // The figures go to the console for the runs by hand.
      std::printf("%s: %.5g (%.2g), truth %g\n", p.label, *p.value, e->second, p.truth);
    }
  }
};

// The DISABLED_ forms fit six scans of 100 points per experiment from 20 % off and take from
// 20 s to half an hour on one core (a hundred or more Global Runs of three experiments; the
// longest are A + B at the off-rate of 0.1/s, on either reacting solver): they are run by hand,
// any number in one process, with
//   test_evaluation --gtest_also_run_disabled_tests --gtest_filter='*WholeProgram.*'
// Each has a short form beside it that keeps the whole path (generated, saved with noise,
// loaded, fitted by Global Fit, covariance errors) on fewer and coarser scans, from a nearer
// start: a few seconds on one core.

// A + B <-> AB with the default off-rate 0.1/s, fitted on worker threads (Marquardt-Levenberg):
// the constant and the sedimentation coefficient of the complex. Last run: log K 5.987 (0.0035),
// s 6.509 (0.0029) S, a second fit does not move; from scans without noise both come back within
// their errors. By hand: about half an hour on one core.
TEST_F(ReactingVelocityWholeProgram, DISABLED_HeteroAssociationOnWorkerThreads) {
  ConstantAndComplexS(4.8f, 7.8f, false);
}

// Short form: four scans per experiment, started 10 % off, the off-rate held at 0.01/s (at the
// default 0.1/s the reaction sets the solver's steps and one fit takes minutes).
TEST_F(ReactingVelocityWholeProgram, HeteroAssociationFitsOnWorkerThreads) {
  Short();
  held_ = {{"HetkoffEdit", "-2"}};
  ConstantAndComplexS(5.4f, 7.15f, false);
}

// The same with the earlier reacting solver (the switch of the Lamm settings cleared in both
// sessions): the calling-thread path. Last run: log K 5.982 (0.0046), s 6.512 S, the minimum of
// the reacting solver above within 0.005 in log K. By hand: over 20 minutes on a shared core.
TEST_F(ReactingVelocityWholeProgram, DISABLED_HeteroAssociationWithTheEarlierSolver) {
  ConstantAndComplexS(4.8f, 7.8f, true);
}

// Short form: four scans per experiment, started 10 % off, the off-rate held at 0.01/s as on
// worker threads above.
TEST_F(ReactingVelocityWholeProgram, HeteroAssociationFitsWithTheEarlierSolver) {
  Short();
  held_ = {{"HetkoffEdit", "-2"}};
  ConstantAndComplexS(5.4f, 7.15f, true);
}

// Slow kinetics (off-rate 1e-3/s): the constant and the off-rate, started 20 % off on the slow
// side. Last run (17 s): log K 5.998 (0.0037), log koff -3.034 (0.037), the error equal to the
// half-width of chi-square's own curvature. From the fast side (log koff -2.4, with log K 4.8)
// chi-square first falls towards faster rates: the fit crosses 0.1/s, where the model is
// instantaneous and no longer depends on the off-rate, and stays there.
TEST_F(ReactingVelocityWholeProgram, DISABLED_HeteroAssociationWithSlowKinetics) {
  fitted_ = {{"s4Edit", "s4Ch", 6.0f, 4.8f, "log10(KAB)", &logHetKa},
             {"HetkoffEdit", "HetkoffCh", -3.0f, -3.6f, "log(k-)", &logHetkoff}};
  WriteData();
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData());
}

// Short form: four scans per experiment, started 10 % off on the slow side.
TEST_F(ReactingVelocityWholeProgram, HeteroAssociationFitsSlowKinetics) {
  Short();
  fitted_ = {{"s4Edit", "s4Ch", 6.0f, 5.4f, "log10(KAB)", &logHetKa},
             {"HetkoffEdit", "HetkoffCh", -3.0f, -3.3f, "log(k-)", &logHetkoff}};
  WriteData();
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData());
}

// Monomer-dimer with an off-rate of 1/s: the rapid path of the global-array solvers,
// Marquardt-Levenberg from 20 % off in the constant and both s; on the moving hat (the default
// for a monomer of 6 S at 50000 rpm) and on the static grid (every s counted slow in the Lamm
// settings).
class MonomerDimerWholeProgram : public ReactingVelocityWholeProgram {
 protected:
  void TearDown() override {
    ReactingVelocityWholeProgram::TearDown();
    SCHANGEMETHOD = keepSch_;
  }
  float keepSch_ = SCHANGEMETHOD;
  // The constant and both s fitted back from `off` (a fraction) away from the truth.
  void FitBack(float off = 0.2f) {
    select_ = "command 197\n";
    dialog_ = "321";
    loadings_ = {{2}, {6}, {15}};
    held_ = {{"HetkoffEdit", "0"}};
    fitted_ = {{"s4Edit", "s4Ch", 5.0f, 5.0f * (1 + off), "log10(Ka12)", &logKaMoDi},
               {"s3Edit", "s1Ch", 6.0f, 6.0f * (1 + off), "s1", &SedCoeffMo},
               {"d3Edit", "c2Ch", 10.0f, 10.0f * (1 + off), "s2", &SedCoeffDi}};
    WriteData();
    if (HasFatalFailure()) return;
    const std::string report = FitSavedData();
    EXPECT_FALSE(CanRunMultiThreadSVKinetix());
    CheckRecovered(report);
  }
};

// By hand: about 30 s on a shared core.
TEST_F(MonomerDimerWholeProgram, DISABLED_MovingHat) { FitBack(); }

// Short form: four scans per experiment, started 10 % off.
TEST_F(MonomerDimerWholeProgram, FitsOnTheMovingHat) {
  Short();
  FitBack(0.1f);
  EXPECT_TRUE(bMovingGrid);
}

// By hand: about 20 s on a shared core.
TEST_F(MonomerDimerWholeProgram, DISABLED_StaticGrid) {
  lamm_ += kStaticGrid;
  FitBack();
  EXPECT_TRUE(bClaverieCN);
  EXPECT_FALSE(bMovingGrid);
}

// Short form: four scans per experiment, started 10 % off.
TEST_F(MonomerDimerWholeProgram, FitsOnTheStaticGrid) {
  Short();
  lamm_ += kStaticGrid;
  FitBack(0.1f);
  EXPECT_TRUE(bClaverieCN);
  EXPECT_FALSE(bMovingGrid);
}

// A + B <-> AB in two cells (3 + 3 and 2 + 6 µM) with the constant, the s of the complex and
// the four loadings floated, started 10 % off: the loadings of A and B in the first cell
// correlate near -0.98 and log K with s(AB) near -0.7 (on the short forms' four scans; more
// with more scans), a narrow valley of chi-square. The default optimizer must end within half
// a standard error of the least-squares optimum, which Marquardt-Levenberg finds from the same
// start on the same data, and neither covariance report may find a gradient pointing further.
class HeteroValleyWholeProgram : public ReactingVelocityWholeProgram {
 protected:
  // The fitted vector as the fit packs it, and the errors of the report's rows in that order.
  struct EndPoint {
    std::vector<float> values;
    std::vector<std::pair<std::string, double>> errors;
    std::string report;
  };
  EndPoint Fit(int optimizer) {
    Optimizer(optimizer);
    EndPoint p;
    const auto start = std::chrono::steady_clock::now();
    p.report = FitSavedData("command 215\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int n = ProductionFitProblem().Count();
    p.values.assign(n + 1, 0.0f);
    ProductionFitProblem().Pack(n, p.values.data());
    std::istringstream in(p.report);
    std::string line;
    while (std::getline(in, line)) {
      const size_t colon = line.find(": \t");
      double value, error;
      if (colon != std::string::npos && colon >= 30 &&
          std::sscanf(line.c_str() + colon + 3, "%le\t(%le)", &value, &error) == 2)
        p.errors.emplace_back(line.substr(0, line.find_last_not_of(' ', colon - 1) + 1), error);
    }
    std::printf("%s: session of %.1f s\n", optimizer == 1 ? "simplex" : "Marquardt-Levenberg", seconds);
    return p;
  }
  void Valley(float koffStart) {
    loadings_ = {{3, 3}, {2, 6}};
    held_ = {{"c1Ch", "1"}, {"c2Ch", "1"}};
    fitted_ = {{"s4Edit", "s4Ch", 6.0f, 5.4f, "log10(KAB)", &logHetKa},
               {"sHetABEdit", "sHetABCh", 6.5f, 7.15f, "sAB", &SHetAB}};
    if (koffStart < 0)
      fitted_.push_back({"HetkoffEdit", "HetkoffCh", -3.0f, koffStart, "log(k-)", &logHetkoff});
    else
      held_.push_back({"HetkoffEdit", "-2"});
    loadStart_ = 1.1f;
    WriteData();
    if (HasFatalFailure()) return;
    const EndPoint ml = Fit(3), nm = Fit(1);
    ASSERT_EQ(ml.errors.size(), nm.values.size() - 1) << ml.report;
    ASSERT_EQ(ml.values.size(), nm.values.size());
    for (size_t i = 1; i < ml.values.size(); ++i) {
      const double e = ml.errors[i - 1].second, d = (nm.values[i] - ml.values[i]) / e;
      std::printf("%s: optimum %.6g (%.2g), simplex %.6g, %.2f errors away\n", ml.errors[i - 1].first.c_str(),
                  ml.values[i], e, nm.values[i], d);
      EXPECT_LT(std::fabs(d), 0.5) << ml.errors[i - 1].first << "\n" << nm.report;
    }
    EXPECT_EQ(nm.report.find("not converged"), std::string::npos) << nm.report;
    EXPECT_EQ(ml.report.find("not converged"), std::string::npos) << ml.report;
  }
};

// By hand, the shape of a real run: 40 scans per experiment, 300 s apart, on the 300-point
// grid; the fit times and evaluations of both optimizers go to the console.
TEST_F(HeteroValleyWholeProgram, DISABLED_FortyScansWithTheRateHeld) {
  scans_ = 40, interval_ = "300", lamm_ += " 136=0 137=300";
  Valley(0);
}

TEST_F(HeteroValleyWholeProgram, DISABLED_FortyScansWithTheRateFloated) {
  scans_ = 40, interval_ = "300", lamm_ += " 136=0 137=300";
  Valley(-3.3f);
}

// Short forms: four scans per experiment, 900 s apart. The off-rate held at 0.01/s, on a
// 200-point grid (about half a minute).
TEST_F(HeteroValleyWholeProgram, SimplexReachesTheOptimumWithTheRateHeld) {
  Short();
  lamm_ += " 137=200";
  Valley(0);
}

// The off-rate of 0.001/s floated from 0.0005/s.
TEST_F(HeteroValleyWholeProgram, SimplexReachesTheOptimumWithTheRateFloated) {
  Short();
  Valley(-3.3f);
}

}  // namespace
