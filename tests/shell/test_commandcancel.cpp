// A command is a transaction on the open analysis: cancelled before it did its work, it leaves
// everything as it was, whatever the dialogs of its chain wrote before the Cancel; answered
// through, it does its work. Whole program in script mode on the example analysis fitted, each
// question that no rule answers taking its suggestion.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "parameters/globalparams.h"
#include "parameters/modeltable.h"
#include "platform/script/commands.h"
#include "shell/analysiskeeper.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

namespace {

using plat::headless::Answer;
using plat::headless::Event;

// One answer for the first question of its kind whose caption or text holds `match`.
struct Rule {
  Answer::Kind kind;
  std::string match;
  Answer answer;
  bool used = false;
};

Rule TypeInto(const std::string& dialog, std::vector<std::pair<int, std::string>> fields) {
  Answer a;
  a.kind = Answer::Kind::Dialog;
  a.fields = std::move(fields);
  a.buttons = {plat::IDOK};
  return {Answer::Kind::Dialog, dialog, a};
}
Rule CancelDialog(const std::string& dialog) {
  Answer a;
  a.kind = Answer::Kind::Dialog;
  a.buttons = {plat::IDCANCEL};
  return {Answer::Kind::Dialog, dialog, a};
}
Rule Box(const std::string& match, int button) {
  Answer a;
  a.kind = Answer::Kind::MessageBox;
  a.button = button;
  return {Answer::Kind::MessageBox, match, a};
}
Rule Type(const std::string& match, const std::string& text) {
  Answer a;
  a.kind = Answer::Kind::Input;
  a.texts = {text};
  return {Answer::Kind::Input, match, a};
}
Rule CancelPrompt(const std::string& match) {
  Answer a;
  a.kind = Answer::Kind::Input;
  a.button = plat::IDCANCEL;
  return {Answer::Kind::Input, match, a};
}
Rule Open(const std::string& match, const std::string& path) {
  Answer a;
  a.kind = Answer::Kind::OpenFile;
  a.texts = {path};
  return {Answer::Kind::OpenFile, match, a};
}

// A titration of 20 injections of 10 µl (100 µM into 10 µM) with single-site heats.
void WriteTitration(const std::string& path) {
  const int n = 20;
  const double V = kITCTableCellVolume;
  std::vector<float> ratio(n + 1), heat(n + 1), vol(n + 1, 10.0f), syr(n + 2), cell(n + 2);
  for (int k = 1; k <= n + 1; ++k) {
    const double f = std::exp(-10.0 * (k - 1) / V);
    cell[k] = static_cast<float>(10.0 * f);
    syr[k] = static_cast<float>(100.0 * (1 - f));
  }
  for (int i = 1; i <= n; ++i) {
    ratio[i] = syr[i + 1] / cell[i + 1];
    heat[i] = static_cast<float>(-10.0 / (1 + std::exp(4.0 * (ratio[i] - 1.0))) - 0.3);
  }
  WriteITCDatFile(path.c_str(), n, ratio.data(), heat.data(), vol.data(), syr.data(), cell.data());
}

class CommandCancel : public ExampleSweepTest {
 protected:
  void TearDown() override {
    hb().setResponder(nullptr);
    runner_.reset();
    ExampleSweepTest::TearDown();
  }

  // A program of its own; with `fitted`, the example read and fitted (seed 1).
  void Start(bool fitted) {
    FreshWithExample();
    rules_.clear();
    hb().setAutoAcknowledge(true);
    hb().setResponder([this](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
      for (Rule& r : rules_)
        if (!r.used && r.kind == kind &&
            (q.caption.find(r.match) != std::string::npos || q.text.find(r.match) != std::string::npos)) {
          r.used = true;
          return r.answer;
        }
      return Suggestion(kind, q);
    });
    runner_ = std::make_unique<plat::script::Runner>(
        hb(), fitted ? std::vector<std::string>{dir_ + "example/twospecies.talvorn"} : std::vector<std::string>{});
    Line("seed 1");
    Line("picture \"" + dir_ + "start.svg\"");  // the program starts
    if (fitted) Line("command 215");
  }
  // Every question no rule answers takes its suggestion (Yes, OK, the suggested text).
  static Answer Suggestion(Answer::Kind kind, const Event& q) {
    Answer a;
    a.kind = kind;
    if (kind == Answer::Kind::MessageBox) {
      const unsigned t = q.style & plat::MB_TYPEMASK;
      a.button = t == plat::MB_YESNO || t == plat::MB_YESNOCANCEL ? plat::IDYES : plat::IDOK;
    }
    if (kind == Answer::Kind::Input) a.texts = {q.answer.empty() ? "1" : q.answer};
    if (kind == Answer::Kind::Dialog) a.buttons = {plat::IDOK};
    return a;
  }
  void Line(const std::string& line) {
    std::vector<plat::script::Token> t;
    std::string error;
    ASSERT_TRUE(plat::script::Tokenize(line, t, error)) << error;
    bool ok = false;
    try {
      ok = runner_->Execute(t, error);
    } catch (const plat::headless::UnexpectedQuestion& q) {
      error = q.what();
    }
    ASSERT_TRUE(ok) << line << ": " << error;
  }
  // Runs command `id` with these rules; every rule must have been used.
  void Command(int id, std::vector<Rule> rules) {
    rules_ = std::move(rules);
    Line("command " + std::to_string(id));
    for (const Rule& r : rules_) EXPECT_TRUE(r.used) << "no question matched \"" << r.match << "\"";
  }
  ZEZIWindow* Window() { return static_cast<ZEZIWindow*>(hb().window().Content()); }
  std::map<std::string, std::string> State() { return AnalysisDigest(Window()); }
  // The reduced chi-square of a Global Run now.
  double RunChiSquare() {
    Line("command 213");
    return CalculateReducedChiSquare();
  }
  int Said(const std::string& part) const {
    int n = 0;
    for (const Event& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.text.find(part) != std::string::npos) ++n;
    return n;
  }

  std::vector<Rule> rules_;
  std::unique_ptr<plat::script::Runner> runner_;
};

// The paths of the chains that borrow the parameter dialogs, down to a Cancel after values were
// typed in them, and the generator's model switch and preparation: each leaves the whole state
// as it was (values, flags, model, settings, experiments, windows, distribution, result lines),
// and the next run gives the fit's chi-square.
TEST_F(CommandCancel, ACancelBeforeTheWorkLeavesTheAnalysisAsItWas) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  struct Case {
    const char* what;
    int command;
    std::vector<Rule> rules;
  } cases[] = {
      {"confidence search: s1 unticked, M1 60000, meniscus 5.93, Cancel at P", 574,
       {TypeInto("Species Analysis", {{404, "0"}, {406, "60000"}}),
        TypeInto("Experimental Parameters", {{469, "5.93"}}), CancelPrompt("please enter P")}},
      {"1-D projection: s1 typed 3.6, Cancel at the second report P", 577,
       {TypeInto("Species Analysis", {{404, "0"}, {407, "3.6"}}), CancelPrompt("2nd report P")}},
      {"2-D projection: M1 and s1 unticked, M1 60000, Cancel at the first report P", 578,
       {TypeInto("Species Analysis", {{403, "0"}, {404, "0"}, {406, "60000"}}), CancelPrompt("report P")}},
      {"the same search with its Species Analysis cancelled, the meniscus typed on", 574,
       {CancelDialog("Species Analysis"), TypeInto("Experimental Parameters", {{469, "5.93"}, {466, "1"}})}},
      {"generator: switch model Yes, Cancel in its dialog (nothing asked after it)", 214,
       {Box("switch model?", plat::IDYES), CancelDialog("Discrete")}},
      {"groups: Yes to grouping, Cancel at the first member of group 1", 596,
       {Box("want to group experiments?", plat::IDYES), CancelPrompt("pick xps for group 1")}},
      {"generator: Yes to an acceleration phase, Cancel at its rate", 214,
       {Box("switch model?", plat::IDYES), Box("rotor acceleration phase?", plat::IDYES),
        CancelPrompt("acceleration (rpm/sec)")}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(true);
    const auto before = State();
    const double fitted = CalculateReducedChiSquare();
    Command(c.command, c.rules);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
    EXPECT_NEAR(RunChiSquare(), fitted, 1e-6 * fitted);
  }
}

// The twin: the generator answered through switches the model it asked to switch and
// generates the set; a Cancel after the work keeps it.
TEST_F(CommandCancel, AGeneratorAnsweredThroughKeepsWhatItDid) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  std::filesystem::create_directories(dir_ + "gen");
  Answer save;
  save.kind = Answer::Kind::SaveFile;
  save.texts = {dir_ + "gen/generated"};
  Command(214, {Box("switch model?", plat::IDYES), Type("number of simulated scans", "3"),
                {Answer::Kind::SaveFile, "save generated velocity data", save}});
  EXPECT_TRUE(bDiscreteDistribution);
  EXPECT_FALSE(bSpeciesAnalysis);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "gen"));
  EXPECT_FALSE(std::filesystem::is_empty(dir_ + "gen"));
}

// A preference answered and then cancelled at its threshold, and the agreement withdrawn in
// About with the exit then cancelled, leave the program's settings file and the program as they
// were; the preference answered through is set and written.
TEST_F(CommandCancel, APreferenceOrAgreementCancelledLeavesTheSettingsFile) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  const std::string ini = Read("talvornparams.ini");
  const bool check = bAlwaysCheckFileTimestamp;
  Command(600, {Box("Always Check Timestamps", plat::IDYES), CancelPrompt("threshold for correction factor")});
  EXPECT_EQ(Read("talvornparams.ini"), ini);
  EXPECT_EQ(bAlwaysCheckFileTimestamp, check);
  Command(221, {CancelDialog("About"), Box("save all data sets", plat::IDCANCEL)});
  EXPECT_FALSE(hb().quitRequested());
  EXPECT_TRUE(bDisclaimerYes);
  EXPECT_EQ(Read("talvornparams.ini"), ini);
  Command(600, {Box("Always Check Timestamps", plat::IDYES)});
  EXPECT_TRUE(bAlwaysCheckFileTimestamp);
  EXPECT_NE(Read("talvornparams.ini"), ini);
}

// A titration needs its syringe concentration: a Cancel where the load asks for it loads
// nothing (no titration at a placeholder of 1 uM); the concentration typed is taken, and the
// molar ratios are made with it.
TEST_F(CommandCancel, AnITCLoadCancelledAtItsSyringeConcentrationLoadsNothing) {
  Start(false);
  const std::string table = dir_ + "titration.dat";
  WriteTitration(table);
  const auto before = State();
  Command(905, {Open("", table), TypeInto("893", {{678, "0"}}), CancelPrompt("enter syringe concentration")});
  EXPECT_EQ(GetNExpAllocated(), 0);
  EXPECT_EQ(AnalysisDifferences(before, State()), "");
  EXPECT_FALSE(std::filesystem::exists(table + ".xp"));

  Answer save;
  save.kind = Answer::Kind::SaveFile;
  save.texts = {table + ".xp"};
  Command(905, {Open("", table), TypeInto("893", {{678, "0"}}), Type("enter syringe concentration", "100"),
                {Answer::Kind::SaveFile, "", save}});
  ASSERT_EQ(GetNExpAllocated(), 1);
  const CExperiment* x = ppAllExperiments[1];
  EXPECT_FLOAT_EQ(x->ITCsyringconc, 100.0f);
  // The last injection's molar ratio, made with the syringe's 100 uM into the cell's 10 uM.
  const double f = std::exp(-10.0 * 20 / kITCTableCellVolume);
  EXPECT_NEAR(x->ppRData[1][20], 100.0 * (1 - f) / (10.0 * f), 0.01);
}

}  // namespace
