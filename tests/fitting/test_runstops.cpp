// Global Runs that cannot end, or that a key ended, through the main window: settings no run can
// use (read from the Lamm settings file) are refused naming the setting, a key that stopped a
// run is said on the result text, and the covariance matrix at parameters no evaluation
// survives says the discretisation error once.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "experiments/xpresulttext.h"
#include "parameters/lammsettings.h"
#include "platform/headless/headless.h"
#include "resources/commandids.h"
#include "velocityfit_fixture.h"

namespace {

class RunStops : public VelocityFitTest {
 protected:
  void SetUp() override {
    VelocityFitTest::SetUp();
    path_ = appdir_ + "lammsettings.ini";
    ASSERT_TRUE(SaveLammPreferencesFile(path_.c_str()));
  }
  void TearDown() override {
    ASSERT_TRUE(ReadLammPreferencesFile(path_.c_str()));  // the settings as they were
    VelocityFitTest::TearDown();
  }
  // Forgets what was shown; unscripted boxes with only OK are acknowledged as a user would.
  static void Clear() {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> shown;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox") shown.push_back(e.caption + ": " + e.text);
    return shown;
  }
  static int Count(const std::vector<std::string>& boxes, const std::string& part) {
    int n = 0;
    for (const auto& b : boxes) n += b.find(part) != std::string::npos;
    return n;
  }
  // Reads the settings file with line `line` (1-based) replaced by `value`.
  bool ReadSettingsWith(int line, const std::string& value) {
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    lines.at(line - 1) = value;
    const std::string changed = appdir_ + "changed.ini";
    std::ofstream out(changed);
    for (const auto& l : lines) out << l << "\n";
    out.close();
    return ReadLammPreferencesFile(changed.c_str());
  }
  std::string ResultLine(CExperiment& x) {
    x.MakeDisplayStringsGlobal();
    return XpResult.line[kNitLine];
  }
  std::string path_;
};

// A density of grid points beyond any grid (the grid count overflowed and the run aborted) and
// a max dc/c of 0 (the steps never advanced and the run never ended): the settings file
// takes the nearest value the dialog takes instead, and should such a setting reach the solver all the same,
// Global Run says which setting cannot be used, once, and ends; with the settings as they were
// the same run fits the data.
TEST_F(RunStops, SettingsNoRunCanUseEndTheRunNamingTheSetting) {
  auto x = MakeExperiment(Times(10, 600, 600), 100);
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  struct Case {
    int line;
    const char* value;
    const char* said;
  };
  for (const Case& c : {Case{6, "1e30", "points per sigma = 1e+30 cannot be used"},
                        Case{17, "0", "max dc/c = 0 cannot be used"}}) {
    SCOPED_TRACE(c.said);
    EXPECT_TRUE(ReadSettingsWith(c.line, c.value));
    EXPECT_EQ(c.line == 6 ? fGridSizePPS : static_cast<float>(UserRelativeIncrease), c.line == 6 ? 50000.0f : 1.0f);
    if (c.line == 6) fGridSizePPS = 1e30f;
    else UserRelativeIncrease = 0;
    Clear();
    W().CmSimulate();
    EXPECT_EQ(Count(Boxes(), c.said), 1) << ::testing::PrintToString(Boxes());
    ASSERT_TRUE(ReadLammPreferencesFile(path_.c_str()));
  }
  // The legitimate neighbours: a dense grid and a small max dc/c run as any other.
  for (const Case& c : {Case{6, "40", nullptr}, Case{17, "0.1", nullptr}}) {
    ASSERT_TRUE(ReadSettingsWith(c.line, c.value));
    Clear();
    W().CmSimulate();
    EXPECT_EQ(Count(Boxes(), "cannot be used"), 0) << ::testing::PrintToString(Boxes());
    EXPECT_LT(CExperiment::globredchisq, 2.0) << c.line;
    ASSERT_TRUE(ReadLammPreferencesFile(path_.c_str()));
  }
}

// A key that ended a Global Run is said on the result text (its chi-square is that of an
// unfinished run); the next run that ends by itself says nothing of it.
TEST_F(RunStops, AGlobalRunAKeyEndedSaysSoOnTheResultText) {
  auto x = MakeExperiment(Times(10, 600, 600), 100);
  plat::headless::defaultBackend().injectKeyAtPoll(1, ' ');
  W().CmSimulate();
  EXPECT_NE(ResultLine(*x).find("Global Run STOPPED by a key"), std::string::npos) << ResultLine(*x);
  W().CmSimulate();
  EXPECT_EQ(ResultLine(*x), "");
}

// At a million times s (beyond the ±1e5 S an s can have) the covariance matrix used to run
// evaluations that all failed, one box each; the model's values are now refused before any
// evaluation, in one box naming the parameter, and nothing is computed.
TEST_F(RunStops, CovarianceAtAnSBeyondItsRangeSaysTheRefusalOnceAndComputesNothing) {
  auto x = MakeExperiment(Times(10, 600, 600), 100);
  bFitMandS = true;
  pfSed[1] = 1e6f * s, pfDiffCoeff[1] = 1e6f * 60000.0f;
  Clear();
  plat::DispatchCommand(W(), CM_COVARMAT);
  const auto boxes = Boxes();
  EXPECT_EQ(Count(boxes, "Species 1 s = 4e+06: must be from -100000 to 100000 S"), 1) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Count(boxes, "DISCRETIZATION ERROR"), 0) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Count(boxes, "ERROR ANALYSIS"), 0) << ::testing::PrintToString(boxes);
  bFitMandS = false;
}

}  // namespace
