// A command is a transaction on the open analysis: cancelled before it did its work, it leaves
// everything as it was, whatever the dialogs of its chain wrote before the Cancel; answered
// through, it does its work. Whole program in script mode on the example analysis fitted, each
// question that no rule answers taking its suggestion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/kindfiles.h"
#include "datafiles/itcfiles.h"
#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresulttext.h"
#include "fitting/bounds.h"
#include "fitting/errorsurface.h"
#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/groups.h"
#include "fitting/newoptimize.h"
#include "fields/examplesweep.h"
#include "parameters/globalparams.h"
#include "parameters/modeltable.h"
#include "platform/script/commands.h"
#include "platform/sys/clocale.h"
#include "shell/analysiskeeper.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"
#include "tools/toolshell.h"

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
// Values typed into the dialog, then its Cancel.
Rule TypeThenCancel(const std::string& dialog, std::vector<std::pair<int, std::string>> fields) {
  Rule r = TypeInto(dialog, std::move(fields));
  r.answer.buttons = {plat::IDCANCEL};
  return r;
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
Rule SaveAs(const std::string& match, const std::string& path) {
  Answer a;
  a.kind = Answer::Kind::SaveFile;
  a.texts = {path};
  return {Answer::Kind::SaveFile, match, a};
}
Rule Open(const std::string& match, const std::string& path) {
  Answer a;
  a.kind = Answer::Kind::OpenFile;
  a.texts = {path};
  return {Answer::Kind::OpenFile, match, a};
}

// An error analysis on the example fitted with a continuous c(s), and what it is answered.
struct AnalysisCase {
  const char* what;
  int command;
  std::vector<Rule> rules;
  bool cancelled;  // a Cancel before its work
};

class CommandCancel : public ExampleSweepTest {
 protected:
  void TearDown() override {
    hb().setResponder(nullptr);
    runner_.reset();
    ExampleSweepTest::TearDown();
  }

  // A program of its own; with `fitted`, the example read and fitted (seed 1).
  void Start(bool fitted) { Start(fitted, fitted); }
  // The example fitted with a continuous c(s) of 40 nodes from 0.5 to 15 S, f/f0 floated.
  void StartContinuous() {
    Start(false, true);
    Command(520, {});
    Command(212, {TypeInto("c(s)", {{405, "40"}, {406, "0.5"}, {407, "15"}, {419, "1.2"}, {416, "1"}, {413, "0.7"}})});
    Command(215, {Box("pre-calculate internally?", plat::IDYES), Box("external optimization complete?", plat::IDNO)});
    ASSERT_TRUE(bContinuousSDistribution);
    ASSERT_EQ(iFitPriorFrictionalRatio, 1);
  }
  // The example fitted with the hybrid model's global continuous segment of 40 nodes from 0.5 to
  // 15 S, its f/f0 floated, no discrete species.
  void StartHybrid() {
    Start(false, true);
    Command(348, {});
    Command(212, {TypeInto("", {{809, "1"}, {601, "40"}, {602, "0.5"}, {603, "15"}, {604, "1"}, {605, "1.2"},
                                {606, "1"}, {973, "0"}, {613, "1"}, {614, "0.7"}})});
    Command(215, {});
    ASSERT_TRUE(bGlobMixContiDisc);
    ASSERT_TRUE(MCDfitff01);
  }
  // What Copy Distribution Table copies now ("" when it copies nothing).
  std::string CopiedTable() {
    hb().setClipboardText("");
    Command(274, {});
    return hb().clipboardText();
  }
  // With `example`, the example read; with `fitted` as well, fitted.
  void Start(bool fitted, bool example) {
    FreshWithExample();
    Run(example ? std::vector<std::string>{dir_ + "example/twospecies.talvorn"} : std::vector<std::string>{}, fitted);
  }
  // The example's data (three scans) as two experiments, the second's concentration of A linked
  // to the first's, fitted.
  void StartLinkedPair() {
    FreshWithExample();
    CutToThreeScans();
    const std::string ex = dir_ + "example/";
    std::filesystem::copy_file(ex + "xp1.xp", ex + "xp2.xp");
    std::string config = Read("example/twospecies.talvorn");
    for (auto [from, to] : {std::pair<std::string, std::string>{"1 1 xp1.xp\n", "1 1 xp1.xp\n2 1 xp2.xp\n"},
                            {"\n2 2 2 2 2 2 2 0 0\n", "\n1 2 2 2 2 2 2 0 0\n"}}) {
      const std::size_t at = config.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      config.replace(at, from.size(), to);
    }
    std::ofstream(ex + "twospecies.talvorn") << config;
    Run({ex + "twospecies.talvorn"});
    ASSERT_EQ(GetNExpAllocated(), 2);
    ASSERT_EQ(iLINKCONCSA[2], 1);
  }
  // Loads the titration table `table` with the syringe at 100 uM, saving it beside as .xp.
  void LoadTitration(const std::string& table) {
    Answer save;
    save.kind = Answer::Kind::SaveFile;
    save.texts = {table + ".xp"};
    Command(905, {Open("", table), TypeInto("893", {{678, "0"}}), Type("enter syringe concentration", "100"),
                  {Answer::Kind::SaveFile, "", save}});
  }
  // A titration of 20 injections (syringe 100 uM) fitted with A + B <--> AB.
  void StartTitration() {
    Start(false);
    const std::string table = dir_ + "titration.dat";
    kindfiles::WriteSigmoidTitration(table);
    LoadTitration(table);
    ASSERT_EQ(GetNExpAllocated(), 1);
    Command(267, {});
    Command(212, {TypeInto("A + B <--> AB", {{428, "6"}, {425, "1"}, {908, "-10"}, {909, "1"}})});
    Line("command 215");
  }
  // A program of its own started with these arguments; a configuration among them is fitted
  // unless `fit` is false.
  void Run(const std::vector<std::string>& args, bool fit = true) {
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
    runner_ = std::make_unique<plat::script::Runner>(hb(), args);
    Line("seed 1");
    Line("picture \"" + dir_ + "start.svg\"");  // the program starts
    if (fit && !args.empty()) Line("command 215");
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
  // Line k of the result text of experiment 1 as the window draws it.
  static std::string ResultText(int k) {
    XpResultText t;
    ppAllExperiments[1]->BuildGlobalText(t, false);
    return t.line[k];
  }
  // The window as drawn now (a picture of it, SVG text).
  std::string Shown() {
    const std::string svg = dir_ + "shown.svg";
    Line("picture \"" + svg + "\"");
    return Read("shown.svg");
  }
  int Said(const std::string& part) const {
    int n = 0;
    for (const Event& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.text.find(part) != std::string::npos) ++n;
    return n;
  }

  // The caption and text of the last prompt or dialog shown.
  static std::string LastQuestion() {
    const std::vector<Event> t = plat::headless::defaultBackend().transcript();
    for (std::size_t k = t.size(); k-- > 0;)
      if (t[k].kind == "input" || t[k].kind == "dialog") return t[k].caption + " | " + t[k].text;
    return "";
  }

  void ExpectTheFitsDistributionAfter(bool hybrid, std::vector<AnalysisCase> cases);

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
      {"the same search with M1 typed and s1 unticked, its Experimental Parameters cancelled", 574,
       {TypeInto("Species Analysis", {{404, "0"}, {406, "60000"}}), CancelDialog("Experimental Parameters")}},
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

// The constraint entry stores limits only when it is answered through. With s1 bounded to
// [3, 4], a Cancel in any of its dialogs after values were typed (the MINIMUM Species Analysis,
// the Experimental Parameters after it, the MAXIMUM Species Analysis with 3.9 typed, the
// Experimental Parameters after that) ends it with the bound, values and flags as they were
// and no box; with two experiments, a Cancel at "edit experiment#" in either pass does the
// same. From no bound, a Cancel at MAXIMUM names no maximum. Answered through after those
// Cancels, the entry stores what was typed.
TEST_F(CommandCancel, AConstraintEntryCancelledInAnyDialogKeepsTheBoundsAsTheyWere) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const auto min = [](const std::string& s1) { return TypeInto("Species Analysis", {{404, "1"}, {407, s1}}); };
  const auto max = [](const std::string& s1) { return TypeInto("Species Analysis", {{407, s1}}); };
  const Rule xpOk = TypeInto("Experimental Parameters", {});
  const Rule xpTypedCancel = TypeThenCancel("Experimental Parameters", {{469, "5.97"}});
  const auto expectBound = [](float lo, float hi) {
    ASSERT_EQ(iConstrainParams, 1);
    EXPECT_STREQ(ConstrainParamsNames[1], "s1");
    EXPECT_FLOAT_EQ(ConstrainParamsMin[1], lo);
    EXPECT_FLOAT_EQ(ConstrainParamsMax[1], hi);
    EXPECT_TRUE(bFitWithConstraints);
  };

  Start(false, true);
  // From no bound: a Cancel in the MAXIMUM dialog, the maximum untyped, ends the entry without
  // the equal-ends box (it named a maximum of 3 the user never typed).
  auto before = State();
  const int equalEnds = Said("must differ");
  Command(589, {min("3"), xpOk, TypeThenCancel("Species Analysis", {})});
  EXPECT_EQ(AnalysisDifferences(before, State()), "");
  EXPECT_EQ(Said("must differ"), equalEnds);
  EXPECT_EQ(iConstrainParams, 0);
  Command(589, {min("3"), xpOk, max("4"), xpTypedCancel});
  EXPECT_EQ(AnalysisDifferences(before, State()), "");
  EXPECT_EQ(iConstrainParams, 0);

  Command(589, {min("3"), xpOk, max("4"), xpOk});
  ASSERT_NO_FATAL_FAILURE(expectBound(3, 4));
  const int boxes = Said("constrained is");
  struct Case {
    const char* what;
    std::vector<Rule> rules;
  } cases[] = {
      {"3.2 typed in MINIMUM, Cancel there", {TypeThenCancel("Species Analysis", {{407, "3.2"}})}},
      {"MINIMUM 3.2, meniscus typed and cancelled", {max("3.2"), xpTypedCancel}},
      {"MINIMUM 3.2, 3.9 typed in MAXIMUM, Cancel there",
       {max("3.2"), xpOk, TypeThenCancel("Species Analysis", {{407, "3.9"}})}},
      {"MINIMUM 3.2, MAXIMUM 3.9, Cancel in the Experimental Parameters after it",
       {max("3.2"), xpOk, max("3.9"), xpTypedCancel}},
  };
  before = State();
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command(589, c.rules);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
    ASSERT_NO_FATAL_FAILURE(expectBound(3, 4));
  }
  EXPECT_EQ(Said("constrained is"), boxes);
  // Answered on after the Cancels, the typed bound is stored and said.
  Command(589, {max("3.2"), xpOk, max("3.9"), xpOk});
  ASSERT_NO_FATAL_FAILURE(expectBound(3.2f, 3.9f));
  EXPECT_EQ(Said("constrained is"), boxes + 1);

  // Two experiments: the experiment dialogs are picked by number.
  StartLinkedPair();
  before = State();
  const std::vector<std::vector<Rule>> pickings = {
      {min("3"), CancelPrompt("edit experiment#")},
      {min("3"), Type("edit experiment#", "1"), xpOk, CancelPrompt("edit experiment#")},
      {min("3"), Type("edit experiment#", "2"), xpOk, max("4"), Type("edit experiment#", "1"), xpOk,
       CancelPrompt("edit experiment#")},
  };
  for (const auto& rules : pickings) {
    Command(589, rules);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
  }
  Command(589, {min("3"), Type("edit experiment#", "2"), xpOk, max("4"), Type("edit experiment#", "0")});
  ASSERT_NO_FATAL_FAILURE(expectBound(3, 4));
}

// Switch to Quben mode on a velocity analysis shows the ITC-only menu and at once the full
// one again, afresh from its resource: its marks show the state in use as before the switch,
// not the resource's defaults. On the example (Species Analysis, no bound) the model stays
// checked and List Constraints grey; with Marquardt-Levenberg chosen and a bound stored, those
// are checked and the list enabled.
TEST_F(CommandCancel, TheMenuSwitchedBackShowsTheStateInUse) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  // Every checked id, then every greyed one.
  const auto marks = [this] {
    const plat::MenuBar& m = Window()->Menu();
    std::string checked = m.name + " checked", grayed = " grayed";
    for (int id : m.commandIds()) {
      const plat::MenuItem* item = m.find(id);
      if (item->checked) checked += " " + std::to_string(id);
      if (item->grayed) grayed += " " + std::to_string(id);
    }
    return checked + grayed;
  };
  const auto has = [](const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  };
  Start(false, true);
  const std::string plain = marks();
  EXPECT_TRUE(has(plain, " 198 ") && has(plain, " 959 ") && has(plain, "grayed 588")) << plain;
  Command(1036, {});
  EXPECT_EQ(marks(), plain);

  Command(818, {});
  Command(589, {TypeInto("Species Analysis", {{404, "1"}, {407, "3"}}), TypeInto("Experimental Parameters", {}),
                TypeInto("Species Analysis", {{407, "4"}})});
  ASSERT_EQ(iConstrainParams, 1);
  const std::string bounded = marks();
  EXPECT_TRUE(has(bounded, " 198 ") && has(bounded, " 587 ") && has(bounded, " 818 ") && !has(bounded, " 959 ") &&
              !has(bounded, " 588")) << bounded;
  Command(1036, {});
  EXPECT_EQ(marks(), bounded);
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

// The GMMA commands and Groups pick groups with one prompt, whose "0" ends a group: a Cancel
// there, at a group's first member or at its second, ends the command before it refits or
// stores anything, and the linked pair stays as it was. Answered "0", the group ends and the
// command goes on.
TEST_F(CommandCancel, ACancelAtTheGroupPickingEndsTheCommand) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_NO_FATAL_FAILURE(StartLinkedPair());
  const auto before = State();
  const double fitted = CalculateReducedChiSquare();
  const std::string first = "pick xps for group 1";
  struct Case {
    const char* what;
    int command;
    std::vector<Rule> rules;
  } cases[] = {
      {"information matrix, at the first member", 584, {Box("group experiments?", plat::IDYES), CancelPrompt(first)}},
      {"information matrix, at the second member", 584,
       {Box("group experiments?", plat::IDYES), Type(first, "2"), CancelPrompt(first)}},
      {"consistency matrix", 585, {Box("group experiments?", plat::IDYES), CancelPrompt(first)}},
      {"adjust weights, at the second member", 595,
       {Box("group experiments?", plat::IDYES), Type(first, "1"), CancelPrompt(first)}},
      {"examine weight range", 597, {Box("group experiments?", plat::IDYES), CancelPrompt(first)}},
      {"Groups, at the second member", 596,
       {Box("want to group experiments?", plat::IDYES), Type(first, "1"), CancelPrompt(first)}},
      {"consistency matrix, both picked into one group: nothing to compare, said", 585,
       {Box("group experiments?", plat::IDYES), Type(first, "1"), Type(first, "2")}},
      {"adjust weights, both picked into one group: no weight to adjust, said", 595,
       {Box("group experiments?", plat::IDYES), Type(first, "1"), Type(first, "2")}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command(c.command, c.rules);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
  }
  EXPECT_EQ(Said("the consistency matrix compares two or more groups"), 1);
  EXPECT_EQ(Said("the weights are adjusted against one group kept for reference"), 1);
  EXPECT_NEAR(RunChiSquare(), fitted, 1e-6 * fitted);

  // "0" ends group 1 with xp 2 alone; xp 1 is then group 2, and the matrix is made of them.
  Command(584, {Box("group experiments?", plat::IDYES), Type(first, "2"), Type(first, "0"),
                Type("pick xps for group 2", "1")});
  EXPECT_EQ(nActiveExptsOrGroups, 2);
  EXPECT_STREQ(strGroupHeader, "groups:  \ngroup 1: xp 2 -SV-AUC\ngroup 2: xp 1 -SV-AUC\n");
}

// The ITC design tool shows its templates' dialogs in the collection's slots: a Cancel at a
// template's question (the first template's or a later one's) leaves the open analysis as it
// was, a titration or a linked pair; answered through, the series' last configuration, or the
// single configuration, replaces it.
TEST_F(CommandCancel, TheITCDesignToolKeepsTheOpenAnalysisUntilItsLastQuestion) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  int made = 0;
  // The series' questions up to the templates, every one taking its suggestion (one map of two
  // cell concentrations, the optimal-ratio rule) but the replicates.
  const auto SavedAs = [](const std::string& path) {
    Answer save;
    save.kind = Answer::Kind::SaveFile;
    save.texts = {path};
    return save;
  };
  auto series = [&](const char* replicates, std::vector<Rule> rest) {
    std::filesystem::create_directories(dir_ + "design");  // each program starts in a folder of its own
    Answer save;
    save.kind = Answer::Kind::SaveFile;
    save.texts = {dir_ + "design/s" + std::to_string(++made)};
    std::vector<Rule> rules = {Box("create series of configs?", plat::IDYES),
                               {Answer::Kind::SaveFile, "enter filename to save ITC config series", save},
                               Type("# of replicates per condition", replicates)};
    rules.insert(rules.end(), rest.begin(), rest.end());
    return rules;
  };
  // One configuration: its save path, then these answers.
  auto single = [&](std::vector<Rule> rest) {
    std::filesystem::create_directories(dir_ + "design");
    Answer save;
    save.kind = Answer::Kind::SaveFile;
    save.texts = {dir_ + "design/c" + std::to_string(++made)};
    std::vector<Rule> rules = {Box("create series of configs?", plat::IDNO),
                               {Answer::Kind::SaveFile, "enter filename to save ITC config", save}};
    rules.insert(rules.end(), rest.begin(), rest.end());
    return rules;
  };
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked pair" : "titration");
    if (linked) {
      ASSERT_NO_FATAL_FAILURE(StartLinkedPair());
    } else {
      ASSERT_NO_FATAL_FAILURE(StartTitration());
    }
    const auto before = State();
    const int n = GetNExpAllocated();
    const std::vector<Rule> cancelled[] = {
        series("1", {CancelPrompt("number of injections:")}),
        series("2", {Box("all xp's same parameters?", plat::IDNO), Type("simulated_ITC_xp_#_2", "20"),
                     CancelPrompt("simulated_ITC_xp_#_2")}),
        series("1", {CancelDialog("Experimental Parameters")}),
        series("1", {CancelDialog(linked ? "Species Analysis" : "A + B <--> AB")}),
        {Box("create series of configs?", plat::IDYES),
         {Answer::Kind::SaveFile, "enter filename to save ITC config series", SavedAs(dir_ + "design/noise")},
         CancelPrompt("constant noise contribution:")},
        // One configuration ends at a Cancel wherever it comes, values typed before it or not:
        // nothing goes on with a suggestion.
        single({CancelPrompt("number of experiments in config:")}),
        single({CancelPrompt("number of injections:")}),
        single({Type("number of experiments in config:", "2"), Type("number of injections:", "12"),
                CancelPrompt("injection volume (all equal):")}),
        single({Type("number of experiments in config:", "2"), Type("simulated_ITC_xp_#_2", "12"),
                CancelPrompt("simulated_ITC_xp_#_2")}),
        single({CancelDialog("Experimental Parameters")}),
        single({Type("injection volume (all equal):", "5"), CancelDialog(linked ? "Species Analysis" : "A + B <--> AB")}),
    };
    for (const std::vector<Rule>& rules : cancelled) {
      Command(580, rules);
      EXPECT_EQ(GetNExpAllocated(), n);
      EXPECT_EQ(AnalysisDifferences(before, State()), "");
      EXPECT_NE(LastQuestion().find(rules.back().match), std::string::npos)
          << "asked after the Cancel at \"" << rules.back().match << "\": " << LastQuestion();
    }
    // Nor is the series' folder or a configuration left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "design")) {
      EXPECT_NE(e.path().extension(), ".talvorn_series") << e.path();
      EXPECT_NE(e.path().extension(), ".talvorn") << e.path();
    }
  }

  // Answered through from the titration: the configurations are made and the last one, at 100
  // times the reference Kd in the cell, is the open analysis.
  ASSERT_NO_FATAL_FAILURE(StartTitration());
  const double kd = std::pow(10.0, -static_cast<double>(logHetKa)) * 1e6;
  Command(580, series("1", {}));
  const std::string folder = dir_ + "design/s" + std::to_string(made) + ".talvorn_series/";
  EXPECT_TRUE(std::filesystem::exists(folder + "cellc_1.talvorn/cellc_1.talvorn"));
  EXPECT_TRUE(std::filesystem::exists(folder + "cellc_2.talvorn/cellc_2.talvorn"));
  ASSERT_EQ(GetNExpAllocated(), 1);
  EXPECT_EQ(ppAllExperiments[1]->ExperimentType, ITC);
  EXPECT_NEAR(ppAllExperiments[1]->ITCInicellconc, 100 * kd, 1e-4 * kd);

  // One configuration of two experiments, the second following the first's set-up.
  Answer save;
  save.kind = Answer::Kind::SaveFile;
  save.texts = {dir_ + "design/one"};
  Command(580, {Box("create series of configs?", plat::IDNO),
                {Answer::Kind::SaveFile, "enter filename to save ITC config", save},
                Type("number of experiments in config:", "2"), Type("number of injections:", "12")});
  EXPECT_TRUE(std::filesystem::exists(dir_ + "design/one.talvorn/one.talvorn"));
  ASSERT_EQ(GetNExpAllocated(), 2);
  for (int x : {1, 2}) EXPECT_EQ(ppAllExperiments[x]->NDAT[1], 12) << x;
}

// Simulated Annealing is chosen with its schedule once its last prompt is answered: a Cancel at
// any prompt, the earlier ones typed, ends it there and leaves the fit method, its check mark and
// the schedule as they were, without a word; answered through it is chosen with what was typed.
// The put-back after a Cancel covers the fit method a command switched.
TEST_F(CommandCancel, SimulatedAnnealingCancelledAtAnyPromptLeavesTheFitMethod) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  const std::vector<Rule> typed = {Type("starting 'temperature'", "0.5"), Type("# of temperature steps", "4"),
                                   Type("# of iterations per temperature", "20"), Type("final ML", "2")};
  auto checks = [&] {
    std::map<int, bool> c;
    for (int id : {818, 958, 959}) c[id] = hb().window().MenuBar().find(id)->checked;
    return c;
  };
  for (int method : {959, 818}) {
    Command(method, {});
    const auto before = State();
    const auto marks = checks();
    ASSERT_TRUE(marks.at(method));
    const float temperature = SAmaxTemp;
    const int steps = nSANumberOfTemps, iterations = nSAItMax;
    const bool ml = bSAFinalML, simplex = bSAFinalSimplex;
    for (std::size_t at = 0; at < typed.size(); ++at) {
      SCOPED_TRACE(method);
      SCOPED_TRACE(typed[at].match);
      std::vector<Rule> rules(typed.begin(), typed.begin() + at);
      rules.push_back(CancelPrompt(typed[at].match));
      Command(958, rules);
      EXPECT_NE(LastQuestion().find(typed[at].match), std::string::npos) << LastQuestion();
      EXPECT_FALSE(bSimAnnealMin);
      EXPECT_EQ(bMarquardLevenbergMin, method == 818);
      EXPECT_EQ(checks(), marks);
      EXPECT_EQ(SAmaxTemp, temperature);
      EXPECT_EQ(nSANumberOfTemps, steps);
      EXPECT_EQ(nSAItMax, iterations);
      EXPECT_EQ(bSAFinalML, ml);
      EXPECT_EQ(bSAFinalSimplex, simplex);
      EXPECT_EQ(AnalysisDifferences(before, State()), "");
    }
  }
  EXPECT_EQ(Said("The command was cancelled"), 0);

  // The twin: answered through, annealing with the schedule typed, its mark alone checked.
  Command(958, typed);
  EXPECT_TRUE(bSimAnnealMin);
  EXPECT_FALSE(bMarquardLevenbergMin);
  EXPECT_EQ(checks(), (std::map<int, bool>{{818, false}, {958, true}, {959, false}}));
  EXPECT_FLOAT_EQ(SAmaxTemp, 0.5f);
  EXPECT_EQ(nSANumberOfTemps, 4);
  EXPECT_EQ(nSAItMax, 20);
  EXPECT_TRUE(bSAFinalSimplex);
  EXPECT_FALSE(bSAFinalML);

  // A fit method switched under the keeper comes back with its mark, and nothing is named lost.
  const auto annealing = State();
  {
    AnalysisKeeper kept(Window());
    Command(818, {});
    ASSERT_TRUE(checks().at(818));
    EXPECT_EQ(kept.PutBack(), "");
  }
  EXPECT_TRUE(bSimAnnealMin);
  EXPECT_FALSE(bMarquardLevenbergMin);
  EXPECT_EQ(checks(), (std::map<int, bool>{{818, false}, {958, true}, {959, false}}));
  EXPECT_EQ(AnalysisDifferences(annealing, State()), "");
}

// A preference answered and then cancelled at its threshold or thread count, and the agreement withdrawn in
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
  const bool threads = bWITHMULTITHREAD;
  const int count = iNUMBEROFTHREADS;
  Command(130, {Box("Use Multiple Threads?", plat::IDYES), CancelPrompt("number of threads")});
  EXPECT_EQ(Read("talvornparams.ini"), ini);
  EXPECT_EQ(bWITHMULTITHREAD, threads);
  EXPECT_EQ(iNUMBEROFTHREADS, count);
  EXPECT_EQ(hb().window().MenuBar().find(130)->checked, threads);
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
  kindfiles::WriteSigmoidTitration(table);
  const auto before = State();
  Command(905, {Open("", table), TypeInto("893", {{678, "0"}}), CancelPrompt("enter syringe concentration")});
  EXPECT_EQ(GetNExpAllocated(), 0);
  EXPECT_EQ(AnalysisDifferences(before, State()), "");
  EXPECT_FALSE(std::filesystem::exists(table + ".xp"));

  LoadTitration(table);
  ASSERT_EQ(GetNExpAllocated(), 1);
  const CExperiment* x = ppAllExperiments[1];
  EXPECT_FLOAT_EQ(x->ITCsyringconc, 100.0f);
  // The last injection's molar ratio, made with the syringe's 100 uM into the cell's 10 uM.
  const double f = std::exp(-10.0 * 20 / kITCTableCellVolume);
  EXPECT_NEAR(x->ppRData[1][20], 100.0 * (1 - f) / (10.0 * f), 0.01);

  // A Cancel at its last question, the file's save dialog, cancels the load as well.
  const auto one = State();
  Answer none;
  none.kind = Answer::Kind::SaveFile;
  Command(905, {Open("", table), TypeInto("893", {{678, "0"}}), Type("enter syringe concentration", "100"),
                {Answer::Kind::SaveFile, "", none}});
  EXPECT_EQ(GetNExpAllocated(), 1);
  EXPECT_EQ(AnalysisDifferences(one, State()), "");
}

// A fitted titration (A + B <--> AB): the confidence search with its enthalpy typed -5 in the
// borrowed parameter dialog and cancelled at its P leaves the fit as it was; answered through,
// the search ends at the fit again.
TEST_F(CommandCancel, AConfidenceSearchOnATitrationKeepsNothingTypedAndCancelled) {
  ASSERT_NO_FATAL_FAILURE(StartTitration());
  const auto before = State();
  const double fitted = CalculateReducedChiSquare();
  struct Path {
    const char* what;
    std::vector<Rule> rules;
  } cancelled[] = {
      {"log K unticked, dH typed -5, Cancel at P",
       {TypeInto("A + B <--> AB", {{425, "0"}, {908, "-5"}}), CancelPrompt("please enter P")}},
      {"dH typed -5 and nothing unticked: the search refuses",
       {TypeInto("A + B <--> AB", {{908, "-5"}})}},
  };
  for (Path& p : cancelled) {
    SCOPED_TRACE(p.what);
    Command(574, p.rules);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
    EXPECT_NEAR(RunChiSquare(), fitted, 1e-6 * fitted);
  }
  EXPECT_EQ(Said("need to switch off floating of the parameter of interest"), 1);
  Command(574, {TypeInto("A + B <--> AB", {{425, "0"}, {908, "-5"}})});
  EXPECT_LE(RunChiSquare(), fitted * (1 + 1e-3));
}

// Generating equilibrium data needs mass conservation: cancelled in the template's dialog, the
// open analysis keeps it off; answered through, it is switched on and the user is told.
TEST_F(CommandCancel, AnEquilibriumGeneratorSaysItSwitchedMassConservationOn) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  Command(267, {});
  Line("command 213");             // the curves shown are the model's
  bSedEqMassConservation = false;  // the analysis fits without it
  std::filesystem::create_directories(dir_ + "gen");
  Answer save;
  save.kind = Answer::Kind::SaveFile;
  save.texts = {dir_ + "gen/SimSE"};
  const auto before = State();
  Command(581, {{Answer::Kind::SaveFile, "", save}, CancelDialog("")});
  EXPECT_EQ(AnalysisDifferences(before, State()), "");
  EXPECT_FALSE(bSedEqMassConservation);
  EXPECT_EQ(Said("Mass conservation is now on"), 0);

  Command(581, {{Answer::Kind::SaveFile, "", save}});
  EXPECT_TRUE(bSedEqMassConservation);
  EXPECT_EQ(Said("Mass conservation is now on"), 1);
}

// A Cancel after the work keeps it: a configuration read, then its parameter dialog cancelled,
// stays read.
TEST_F(CommandCancel, AConfigurationReadStaysReadWhenTheDialogAfterItIsCancelled) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(false);
  Command(804, {Open("", dir_ + "example/twospecies.talvorn"), CancelDialog("")});
  EXPECT_EQ(GetNExpAllocated(), 1);
  EXPECT_TRUE(bSpeciesAnalysis);
}

// The result lines hold a run's chi-square and rmsd only beside the values that run had: a
// model selected again (its default values read), a value typed or the experiments copied with
// their noise removed leave them saying that the values shown have not been run; a command or
// dialog that changes no value keeps the fit's, and a run of the new values shows its own.
TEST_F(CommandCancel, ResultLinesShowARunsChiSquareOnlyBesideTheValuesItRan) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string none = "glob red chisq: none (the values shown have not been run)";
  const std::string noRmsd = "locrmsd: none (the values shown have not been run)";
  struct Case {
    const char* what;
    std::vector<int> commands;
    std::vector<Rule> rules;  // for the last command
  } cases[] = {
      {"Species, Monomer-Dimer, Species", {197, 198}, {}},
      {"M1 typed in the Global Parameters", {212}, {TypeInto("Species Analysis", {{406, "60000"}})}},
      {"Copy All Data And Save As New Config, the noise removed", {928},
       {{Answer::Kind::SaveFile, "enter new filename for configuration", Answer{}},
        Box("remove TI and RI noise", plat::IDYES)}},
      {"Save Configuration As, a complete copy with the noise removed", {803},
       {{Answer::Kind::SaveFile, "", Answer{}}, Box("make complete copy", plat::IDYES),
        Box("remove TI and RI noise", plat::IDYES)}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(true);
    const std::string fitted = ResultText(kGlobSsrLine), rmsd = ResultText(kSsrLine);
    ASSERT_EQ(fitted.rfind("glob red chisq = 8.86", 0), 0u) << fitted;
    ASSERT_EQ(rmsd.rfind("locrmsd=0.0047", 0), 0u) << rmsd;
    // Show Last Fit Info and the Global Parameters answered untouched change no value.
    Command(543, {});
    Command(212, {});
    EXPECT_EQ(ResultText(kGlobSsrLine), fitted);
    EXPECT_EQ(ResultText(kSsrLine), rmsd);
    EXPECT_NE(ResultText(kNitLine).find("sim #"), std::string::npos);
    if (c.commands.front() == 928 || c.commands.front() == 803) {
      std::filesystem::create_directories(dir_ + "copy");
      c.rules.front().answer.kind = Answer::Kind::SaveFile;
      c.rules.front().answer.texts = {dir_ + "copy/copied.talvorn"};
    }
    for (std::size_t k = 0; k + 1 < c.commands.size(); ++k) Command(c.commands[k], {});
    Command(c.commands.back(), c.rules);
    Command(543, {});  // drawn again: what the window shows
    EXPECT_EQ(ResultText(kGlobSsrLine), none);
    EXPECT_EQ(ResultText(kSsrLine), noRmsd);
    EXPECT_EQ(ResultText(kNitLine), "");
    // A run of the values shown gives its own lines.
    const double chi = RunChiSquare();
    EXPECT_EQ(ResultText(kGlobSsrLine).rfind(plat::CFormat("glob red chisq = %e (n = 1776)", chi), 0), 0u)
        << ResultText(kGlobSsrLine);
    EXPECT_EQ(ResultText(kSsrLine).rfind("locrmsd=", 0), 0u) << ResultText(kSsrLine);
  }
}

// The result text on screen stays as it was after a command cancelled before its work, whatever
// question was cancelled (the put-back repaints the window); an untouched OK keeps it too. An OK
// that changes a value leaves no chi-square on screen: it is not that of the values shown.
TEST_F(CommandCancel, ACancelLeavesTheResultTextOnScreen) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::vector<std::pair<int, std::string>> minimum = {{402, "0"}, {403, "0"}, {404, "1"}, {409, "0"},
                                                            {410, "0"}, {411, "0"}, {407, "3.0"}};
  struct Case {
    const char* what;
    int command;
    std::vector<Rule> rules;
  } cases[] = {
      {"Experimental Parameters cancelled", 525, {CancelDialog("Experimental Parameters")}},
      {"Experimental Parameters untouched, OK", 525, {TypeInto("Experimental Parameters", {})}},
      {"confidence search: s1 unticked, Cancel at P", 574,
       {TypeInto("Species Analysis", {{404, "0"}}), CancelPrompt("please enter P")}},
      {"confidence search: its Species Analysis cancelled", 574, {CancelDialog("Species Analysis")}},
      {"1-D projection: Cancel at the first report P", 577,
       {TypeInto("Species Analysis", {{404, "0"}}), CancelPrompt("report P")}},
      {"2-D projection: Cancel at the first report P", 578,
       {TypeInto("Species Analysis", {{403, "0"}, {404, "0"}}), CancelPrompt("report P")}},
      {"critical chi-square: Cancel at its first prompt", 882, {CancelPrompt("enter desired confidence level")}},
      {"constraint entry: Cancel at the MAXIMUM dialog", 589,
       {Box("check parameters", plat::IDYES), TypeInto("Species Analysis", minimum), Box("MAXIMUM", plat::IDYES),
        CancelDialog("Species Analysis")}},
      {"generator: Cancel in its model dialog", 214, {Box("switch model?", plat::IDYES), CancelDialog("Discrete")}},
  };
  Start(true);
  const std::string fitted = ResultText(kGlobSsrLine);
  ASSERT_EQ(fitted.rfind("glob red chisq = 8.86", 0), 0u) << fitted;
  const std::string chisq = fitted.substr(0, fitted.find(')') + 1);
  EXPECT_NE(Shown().find(chisq), std::string::npos);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command(c.command, c.rules);
    const std::string svg = Shown();
    EXPECT_NE(svg.find(chisq), std::string::npos);
    EXPECT_NE(svg.find("locrmsd="), std::string::npos);
  }
  Command(525, {TypeInto("Experimental Parameters", {{469, "5.93"}})});
  EXPECT_EQ(Shown().find("glob red chisq = "), std::string::npos);

  // Group picking on two experiments, cancelled at the first member.
  ASSERT_NO_FATAL_FAILURE(StartLinkedPair());
  const std::string pair = ResultText(kGlobSsrLine);
  const std::string pairChisq = pair.substr(0, pair.find(')') + 1);
  ASSERT_NE(Shown().find(pairChisq), std::string::npos) << pair;
  Command(584, {Box("group experiments?", plat::IDYES), CancelPrompt("pick xps for group 1")});
  EXPECT_NE(Shown().find(pairChisq), std::string::npos);
}

// A Cancel in a dialog the confidence search or a projection borrows ends it there: no further
// dialog, no search, no word blaming the user for a parameter left floated; the analysis as it
// was.
TEST_F(CommandCancel, ACancelInABorrowedDialogEndsTheSearchQuietly) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  struct Case {
    const char* what;
    int command;
    std::vector<Rule> rules;
  } cases[] = {
      {"confidence search, Species Analysis cancelled", 574, {CancelDialog("Species Analysis")}},
      {"1-D projection, Species Analysis cancelled", 577, {CancelDialog("Species Analysis")}},
      {"2-D projection, Species Analysis cancelled", 578, {CancelDialog("Species Analysis")}},
      {"confidence search, s1 unticked, Experimental Parameters cancelled", 574,
       {TypeInto("Species Analysis", {{404, "0"}}), CancelDialog("Experimental Parameters")}},
      {"2-D projection, M1 and s1 unticked, Experimental Parameters cancelled", 578,
       {TypeInto("Species Analysis", {{403, "0"}, {404, "0"}}), CancelDialog("Experimental Parameters")}},
  };
  Start(true);
  const auto asked = [](const std::string& kind, const std::string& part) {
    int n = 0;
    for (const Event& e : plat::headless::defaultBackend().transcript())
      if (e.kind == kind && (e.caption.find(part) != std::string::npos || e.text.find(part) != std::string::npos))
        ++n;
    return n;
  };
  const auto before = State();
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool inSpecies = c.rules.front().answer.buttons == std::vector<int>{plat::IDCANCEL};
    const int parameters = asked("dialog", "Experimental Parameters"), prompts = asked("input", "");
    Command(c.command, c.rules);
    EXPECT_EQ(asked("dialog", "Experimental Parameters") - parameters, inSpecies ? 0 : 1);
    EXPECT_EQ(asked("input", ""), prompts);
    EXPECT_EQ(Said("need to switch off floating"), 0);
    EXPECT_EQ(Said("constrained is"), 0);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
  }
}

// A meniscus typed in the dialog of a first load moves the data's own window (the scans' range
// within the margins of the cell) without a word: the same points as before, 6.055 to 6.889 cm.
// A meniscus or bottom typed across a window the user set (the example's, read from its file)
// moves it and says so.
TEST_F(CommandCancel, TheFitWindowBoxComesOnlyWhereTheUsersWindowMoved) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string data = sourcetree::Example().string() + "/_xp1.xp/";
  for (const char* bottom : {"", "6.85"}) {
    SCOPED_TRACE(bottom);
    Start(false);
    Answer open, save;
    open.kind = Answer::Kind::OpenFile;
    open.texts = {data + "ts101.ip1", data + "ts102.ip1", data + "ts103.ip1"};
    save.kind = Answer::Kind::SaveFile;
    save.texts = {dir_ + "loaded.xp"};
    std::vector<std::pair<int, std::string>> typed = {{469, "6.05"}};
    if (*bottom) typed.push_back({470, bottom});
    Command(200, {{Answer::Kind::OpenFile, "", open}, TypeInto("Experimental Parameters", typed),
                  {Answer::Kind::SaveFile, "", save}});
    ASSERT_EQ(GetNExpAllocated(), 1);
    EXPECT_EQ(Said("reached beyond meniscus"), 0);
    const CExperiment* x = ppAllExperiments[1];
    EXPECT_NEAR(x->FitLeftLim, 6.055, 1e-5);
    EXPECT_NEAR(x->FitRightLim, *bottom ? 6.845 : 6.889, 1e-5);
  }
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> typed;
    const char* said;  // "" for no box
  } cases[] = {
      {"meniscus inside the window", {{469, "6.1"}},
       "The fit window 6.0050 to 6.8890 cm reached beyond meniscus 6.1000 or bottom 6.9440:\nit is now 6.1050 to "
       "6.8890 cm."},
      {"bottom inside the window", {{470, "6.85"}},
       "The fit window 6.0050 to 6.8890 cm reached beyond meniscus 5.9500 or bottom 6.8500:\nit is now 6.0050 to "
       "6.8450 cm."},
      {"meniscus below the window", {{469, "5.98"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(true);
    Command(525, {TypeInto("Experimental Parameters", c.typed)});
    EXPECT_EQ(Said("reached beyond meniscus"), *c.said ? 1 : 0);
    if (*c.said) {
      EXPECT_EQ(Said(c.said), 1);
    }
  }
}

// A meniscus or bottom typed across the example's window moves it; typed back, the window comes
// back (a meniscus of 6.889 then 5.95 left it at 6.894 to 6.939 cm) and the Global Run gives the
// example's chi-square on its 1776 points; typed to a value between, the window comes back as
// far as the cell allows, and stays remembered. A window set after the move is the user's:
// typing then moves it from there. A Cancel of the dialog leaves the moved window as it is.
TEST_F(CommandCancel, AWindowMovedByATypedMeniscusComesBackWhenItIsTypedBack) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const CExperiment* x = nullptr;
  auto type = [&](int field, const char* value) {
    Command(525, {TypeInto("Experimental Parameters", {{field, value}})});
    x = ppAllExperiments[1];
  };
  auto window = [&] { return plat::CFormat("%.4f to %.4f", x->FitLeftLim, x->FitRightLim); };
  struct Case {
    const char* what;
    std::vector<std::pair<int, const char*>> typed;  // in turn
    const char* window;
    const char* said;  // the last box, "" for none after the first
  } cases[] = {
      {"meniscus past the data, then back", {{469, "6.889"}, {469, "5.95"}}, "6.0050 to 6.8890",
       "The fit window 6.8940 to 6.9390 cm was moved from 6.0050 to 6.8890 cm by an earlier meniscus or bottom:\nwith "
       "meniscus 5.9500 and bottom 6.9440 it is now 6.0050 to 6.8890 cm."},
      {"meniscus inside, then between, then back", {{469, "6.5"}, {469, "6.2"}, {469, "5.95"}}, "6.0050 to 6.8890",
       "with meniscus 5.9500 and bottom 6.9440 it is now 6.0050 to 6.8890 cm."},
      {"bottom inside, then back", {{470, "6.85"}, {470, "6.944"}}, "6.0050 to 6.8890",
       "with meniscus 5.9500 and bottom 6.9440 it is now 6.0050 to 6.8890 cm."},
      {"meniscus inside, then a meniscus still inside", {{469, "6.5"}, {469, "6.2"}}, "6.2050 to 6.8890",
       "with meniscus 6.2000 and bottom 6.9440 it is now 6.2050 to 6.8890 cm."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(true);
    for (auto [field, value] : c.typed) type(field, value);
    EXPECT_EQ(window(), c.window);
    EXPECT_EQ(Said(c.said), 1);
  }
  // Back to the example's window, the run is the one before the meniscus moved.
  Start(true);
  const double before = RunChiSquare();
  type(469, "6.889");
  type(469, "5.95");
  EXPECT_NEAR(RunChiSquare(), before, 1e-9 * before);
  EXPECT_NE(ResultText(kGlobSsrLine).find("(n = 1776)"), std::string::npos) << ResultText(kGlobSsrLine);
  // A Cancel keeps the moved window; typing back after it still brings the window back.
  Start(true);
  type(469, "6.5");
  Command(525, {CancelDialog("Experimental Parameters")});
  EXPECT_EQ(window(), "6.5050 to 6.8890");
  type(469, "5.95");
  EXPECT_EQ(window(), "6.0050 to 6.8890");
  // A window set after the move is the user's own: it moves from there, and nothing comes back.
  Start(true);
  type(469, "6.5");
  ppAllExperiments[1]->FitLeftLim = 6.6f;
  ppAllExperiments[1]->SetFitLeftLimIndices();
  type(469, "5.95");
  EXPECT_EQ(window(), "6.6000 to 6.8890");
  EXPECT_EQ(Said("by an earlier meniscus"), 0);
}

// The example fitted with a continuous c(s): the generator's model switch answered Yes and a
// Cancel at any later question puts the c(s) back with its solved distribution, as Copy
// Distribution Table copies it and the plot draws it, and says nothing is lost.
TEST_F(CommandCancel, AGeneratorCancelledAfterItsModelSwitchKeepsTheDistribution) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  struct Case {
    const char* what;
    std::vector<Rule> rules;
  } cases[] = {
      {"Cancel in the Discrete Distribution dialog", {Box("switch model?", plat::IDYES), CancelDialog("Discrete")}},
      {"Cancel at the total concentration", {Box("switch model?", plat::IDYES), CancelPrompt("total concentration")}},
      {"Cancel at the rotor speed", {Box("switch model?", plat::IDYES), CancelPrompt("rotor speed")}},
      {"Cancel at the acceleration rate, the last prompt",
       {Box("switch model?", plat::IDYES), Box("rotor acceleration phase?", plat::IDYES),
        CancelPrompt("acceleration (rpm/sec)")}},
  };
  StartContinuous();
  const std::string table = CopiedTable();
  ASSERT_EQ(std::count(table.begin(), table.end(), '\n'), 40) << table;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = State();
    Command(214, c.rules);
    EXPECT_TRUE(bContinuousSDistribution);
    EXPECT_EQ(DistributionTableLength(), 40);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
    EXPECT_EQ(CopiedTable(), table);
  }
  EXPECT_EQ(Said("put back as it was before it, except"), 0);
}

// A resolution typed in the c(s) dialog and not yet run makes no table of its size: the table
// copied is the run's 40 nodes, not 41 read past its end; a run then makes the 41.
TEST_F(CommandCancel, TheDistributionCopiedIsTheRunsWhateverResolutionIsTyped) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  StartContinuous();
  const std::string table = CopiedTable();
  Command(212, {TypeInto("c(s)", {{405, "41"}})});
  EXPECT_EQ(nDistribSpecies, 41);
  EXPECT_EQ(CopiedTable(), table);
  Line("command 213");
  const std::string run = CopiedTable();
  EXPECT_EQ(std::count(run.begin(), run.end(), '\n'), 41) << run;
}

// Each analysis from the example fitted with a continuous c(s), then the distribution Copy
// Distribution Table copies: the fit's, with the fit's f/f0 and 40 nodes; on a path with a
// Cancel before the work, the whole analysis as it was; no put back said lost.
void CommandCancel::ExpectTheFitsDistributionAfter(bool hybrid, std::vector<AnalysisCase> cases) {
  const float& ratioNow = hybrid ? MCDff01 : PriorFrictionalRatio;
  for (AnalysisCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (hybrid) StartHybrid();
    else StartContinuous();
    const std::string table = CopiedTable();
    ASSERT_EQ(std::count(table.begin(), table.end(), '\n'), 40) << table;
    const float ratio = ratioNow;
    const auto before = State();
    Command(c.command, std::move(c.rules));
    EXPECT_EQ(CopiedTable(), table);
    EXPECT_EQ(ratioNow, ratio);
    if (!hybrid) {
      EXPECT_EQ(DistributionTableLength(), 40);
    }
    if (c.cancelled) {
      EXPECT_EQ(AnalysisDifferences(before, State()), "");
    }
    EXPECT_EQ(Said("put back as it was before it, except"), 0);
  }
}

// The confidence search and the 1-D projection on a c(s) borrow its dialog, typed away (41
// nodes, the s range and P moved, f/f0 unticked as the parameter searched): a Cancel in the
// borrowed Experimental Parameters ends the chain and puts the whole analysis back, distribution
// included; answered through, the search ends with the fit's values and the fit's distribution
// (the settings typed stay, for the next run).
TEST_F(CommandCancel, ASearchOnACSLeavesTheFitsDistribution) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const auto typed = [] {
    return TypeInto("c(s)", {{405, "41"}, {406, "0.505"}, {407, "15.15"}, {419, "1.461"}, {416, "0"}, {413, "0.707"}});
  };
  // Marquardt-Levenberg alone at each step (a few seconds).
  const auto plain = [] { return Box("add Simplex before", plat::IDNO); };
  ExpectTheFitsDistributionAfter(false, {
      {"search, Cancel in Experimental Parameters: it ends there", 574,
       {typed(), CancelDialog("Experimental Parameters")}, true},
      {"1-D projection, Cancel in Experimental Parameters: it ends there", 577,
       {typed(), CancelDialog("Experimental Parameters")}, true},
      {"search answered through", 574, {typed(), plain()}, false},
  });
}

// A search refused for the number of parameters unticked in its borrowed dialog ends before its
// work: the values typed there go back with the rest (they stayed, taken for a better fit found,
// and on a c(s) the distribution solved at them stayed too). The 2-D projection with two unticked
// and the search with one go on (ACancelBeforeTheWorkLeavesTheAnalysisAsItWas, ASearchOnACS...).
TEST_F(CommandCancel, ASearchRefusedForItsParameterCountLeavesTheAnalysisAsItWas) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* what;
    int command;
    std::vector<std::pair<int, std::string>> typed;
  } cases[] = {
      {"confidence search, M1 and s1 unticked, M1 60000", 574, {{403, "0"}, {404, "0"}, {406, "60000"}}},
      {"1-D projection, M1 and s1 unticked, s1 3.6", 577, {{403, "0"}, {404, "0"}, {407, "3.6"}}},
      {"2-D projection, s1 unticked and typed 3.6", 578, {{404, "0"}, {407, "3.6"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(true);
    const auto before = State();
    const double fitted = CalculateReducedChiSquare();
    Command(c.command, {TypeInto("Species Analysis", c.typed)});
    EXPECT_EQ(Said("sorry, only"), 1);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
    EXPECT_NEAR(RunChiSquare(), fitted, 1e-6 * fitted);
  }
  ExpectTheFitsDistributionAfter(false, {{"2-D projection of f/f0 alone, typed 1.461", 578,
                                          {TypeInto("c(s)", {{405, "41"}, {419, "1.461"}, {416, "0"}})}, true}});
}

// The Monte Carlo and the covariance matrix on a c(s) and on the hybrid model's continuous
// segment, answered through or cancelled, leave the fit's distribution.
TEST_F(CommandCancel, AMonteCarloOrCovarianceOnADistributionLeavesTheFitsDistribution) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  for (bool hybrid : {false, true}) {
    SCOPED_TRACE(hybrid ? "hybrid" : "c(s)");
    ExpectTheFitsDistributionAfter(hybrid, {
        {"Monte Carlo of 3 answered through", 547,
         {Type("number of iterations", "3"), SaveAs("Monte-Carlo", dir_ + "mc.txt")}, false},
        {"Monte Carlo cancelled at its save dialog", 547, {Type("number of iterations", "3")}, true},
        {"Monte Carlo cancelled at its iterations", 547, {CancelPrompt("number of iterations")}, true},
        {"covariance matrix", 541, {}, false},
    });
  }
}

// The constraint entry and the confidence search borrow the parameter dialogs and record the fit
// flags while they do: answered through, the entry stores its bound and the search ends at the
// fit, each leaving the fit flags and that record as they were; a Cancel in the entry's second
// dialog stores nothing.
TEST_F(CommandCancel, ChainsThatBorrowTheParameterDialogsLeaveTheFitFlagsRecordAsItWas) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  const std::vector<int> store(FLOATSTORE, FLOATSTORE + NFLOATSTORE + 1);
  auto flags = [this] {
    std::map<std::string, std::string> only;
    for (const auto& [k, v] : State())
      if (k.rfind("values|", 0) == 0 && v.find(" fit ") != std::string::npos) only[k] = v;
    return only;
  };
  const auto before = flags();
  const std::vector<std::pair<int, std::string>> minimum = {{402, "0"}, {403, "0"}, {404, "1"}, {409, "0"},
                                                            {410, "0"}, {411, "0"}, {407, "3.0"}};
  Command(589, {Box("check parameters", plat::IDYES), TypeInto("Species Analysis", minimum), Box("MAXIMUM", plat::IDYES),
                CancelDialog("Species Analysis")});
  EXPECT_EQ(iConstrainParams, 0);
  Command(589, {Box("check parameters", plat::IDYES), TypeInto("Species Analysis", minimum), Box("MAXIMUM", plat::IDYES),
                TypeInto("Species Analysis", {{407, "4.0"}})});
  EXPECT_EQ(iConstrainParams, 1);
  EXPECT_EQ(std::vector<int>(FLOATSTORE, FLOATSTORE + NFLOATSTORE + 1), store);
  EXPECT_EQ(AnalysisDifferences(before, flags()), "");
  Command(574, {TypeInto("Species Analysis", {{404, "0"}})});
  EXPECT_EQ(std::vector<int>(FLOATSTORE, FLOATSTORE + NFLOATSTORE + 1), store);
  EXPECT_EQ(AnalysisDifferences(before, flags()), "");
}

// GMMA's consistency matrix and weight adjustment compare groups of experiments: the two
// experiments put in one group leave nothing to compare, and the command says so (the report
// read comparisons never made, and the weights ended without a word); in two groups the
// consistency report is written.
TEST_F(CommandCancel, GmmaWithTheExperimentsInOneGroupSaysThereIsNothingToCompare) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  Command(523, {Open("", dir_ + "example/xp1.xp")});
  ASSERT_EQ(GetNExpAllocated(), 2);
  const std::string nothing = "one group of all active experiments";
  Command(585, {Box("group experiments?", plat::IDYES), Type("pick xps for group 1", "1"),
                Type("pick xps for group 1", "2")});
  EXPECT_EQ(Said(nothing), 1);
  Command(595, {Box("group experiments?", plat::IDYES), Type("pick xps for group 1", "1"),
                Type("pick xps for group 1", "2")});
  EXPECT_EQ(Said(nothing), 2);

  Command(585, {Box("group experiments?", plat::IDYES), Type("pick xps for group 1", "1"),
                Type("pick xps for group 1", "0")});
  EXPECT_EQ(Said(nothing), 2);
  EXPECT_EQ(nActiveExptsOrGroups, 2);
  // the report written and opened (in an editor, or shown where none starts)
  int opened = 0;
  for (const Event& e : hb().transcript()) opened += e.text.find("ConsistencyMatrix_Results") != std::string::npos;
  EXPECT_EQ(opened, 1);
}

// Velocity data are fitted with mass balance whatever its switch holds: A + B's Global Parameters
// shows it on, and an untouched OK takes it as shown without a word; unticked, the dialog says it
// is needed and puts it back on.
TEST_F(CommandCancel, GlobalParametersShowsTheMassBalanceTheVelocityRunUses) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  Command(267, {});
  ASSERT_FALSE(bSedEqMassConservation);
  Command(212, {});
  EXPECT_EQ(Said("switching on mass balance"), 0);
  EXPECT_TRUE(bSedEqMassConservation);
  Command(212, {TypeInto("A + B <--> AB", {{411, "0"}})});
  EXPECT_EQ(Said("switching on mass balance"), 1);
  EXPECT_TRUE(bSedEqMassConservation);
}

// A generator that ends having generated nothing leaves the analysis as it was: "switch model?"
// Yes, then No at the only set, from the example fitted with its species or with a c(s) (the
// distribution stays the fit's). Answered through, it keeps its model (the test above).
TEST_F(CommandCancel, AGeneratorThatGeneratesNothingLeavesTheAnalysisAsItWas) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  for (bool continuous : {false, true}) {
    SCOPED_TRACE(continuous ? "c(s)" : "species");
    if (continuous) {
      StartContinuous();
    } else {
      Start(true);
    }
    const std::string table = continuous ? CopiedTable() : "";
    const auto before = State();
    const double fitted = CalculateReducedChiSquare();
    Command(214, {Box("switch model?", plat::IDYES), Box("generate AUC velocity data", plat::IDNO)});
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
    EXPECT_FALSE(bDiscreteDistribution);
    EXPECT_EQ(bContinuousSDistribution, continuous);
    if (continuous) {
      EXPECT_EQ(CopiedTable(), table);
    }
    EXPECT_NEAR(RunChiSquare(), fitted, 1e-6 * fitted);
    EXPECT_EQ(Said("put back as it was before it, except"), 0);
  }
}

// The range prompts of the error analyses on the example fitted (s1 3.4937, M1 50 534): ends
// typed the wrong way round are named and asked again, suggested the other way round (not
// swapped silently); a range that leaves out the best-fit value is said; a range about it
// says nothing. Each path then ends with a Cancel before its work, putting everything back.
TEST_F(CommandCancel, RangePromptsSayReversedEndsAndARangeThatLeavesOutTheBestFit) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string reversed = "typed the wrong way round - please enter them again";
  const std::string leftOut = "leaves out its best-fit value";
  const auto s1Only = [] { return TypeInto("Species Analysis", {{404, "0"}}); };
  struct Case {
    const char* what;
    int command;
    std::vector<Rule> rules;
    const char* said;      // the range's box ("" for none)
    bool swapped;          // the wrong way round was said, and the ends asked again
    const char* maxPrompt; // the maximum's prompt, asked again suggesting the typed minimum
    const char* again;     // that suggestion
  } cases[] = {
      {"1-D: 3.40 over 3.45, both below the best", 577,
       {s1Only(), Type("max value for search", "3.40"), Type("min value for search", "3.45"), CancelPrompt("1st report P")},
       "the projection range of s1 from 3.4 to 3.45 leaves out its best-fit value 3.4937", true, "max value for search",
       "3.45"},
      {"1-D: 3.60 over 3.55, in order, above the best", 577,
       {s1Only(), Type("max value for search", "3.60"), Type("min value for search", "3.55"), CancelPrompt("1st report P")},
       "the projection range of s1 from 3.55 to 3.6 leaves out its best-fit value 3.4937", false, "", ""},
      {"1-D: the suggested range about the best", 577, {s1Only(), CancelPrompt("1st report P")}, "", false, "", ""},
      {"2-D: s1 the wrong way round about the best, M1 suggested", 578,
       {TypeInto("Species Analysis", {{403, "0"}, {404, "0"}}), Type("enter max for s1", "3.45"),
        Type("enter min for s1", "3.55"), CancelPrompt("1st report P")},
       "", true, "enter max for s1", "3.55"},
      {"2-D: M1 below the best", 578,
       {TypeInto("Species Analysis", {{403, "0"}, {404, "0"}}), Type("enter max for D/M1", "49000"),
        Type("enter min for D/M1", "48000"), CancelPrompt("1st report P")},
       "the projection range of D/M1 from 48000 to 49000 leaves out its best-fit value 50534.3281", false, "", ""},
      {"confidence search: the wrong way round about the best", 574,
       {s1Only(), Type("please enter P", "0.683"), Type("please enter maximum value", "3.45"),
        Type("please enter minimum value", "3.55"), CancelPrompt("search step-size")},
       "", true, "please enter maximum value", "3.55"},
      {"confidence search: above the best", 574,
       {s1Only(), Type("please enter P", "0.683"), Type("please enter maximum value", "3.52"),
        Type("please enter minimum value", "3.50"), CancelPrompt("search step-size")},
       "the search range of s1 from 3.5 to 3.52 leaves out its best-fit value 3.4937", false, "", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(true);
    const auto before = State();
    Command(c.command, c.rules);
    EXPECT_EQ(Said(reversed), c.swapped ? 1 : 0);
    EXPECT_EQ(Said(leftOut), *c.said ? 1 : 0);
    if (*c.said) {
      EXPECT_EQ(Said(c.said), 1);
    }
    if (c.swapped) {
      // The maximum asked again suggests the minimum typed: one OK takes the ends in order.
      std::vector<std::string> asked;
      for (const Event& e : hb().transcript())
        if (e.kind == "input" && e.text.find(c.maxPrompt) != std::string::npos) asked.push_back(e.answer);
      ASSERT_EQ(asked.size(), 2u);
      EXPECT_NE(asked[1].find(std::string("(suggested ") + c.again), std::string::npos) << asked[1];
    }
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
  }
  // Equal ends are still refused by the search, and said as before.
  Start(true);
  Command(574, {s1Only(), Type("please enter P", "0.683"), Type("please enter maximum value", "3.5"),
                Type("please enter minimum value", "3.5"), CancelPrompt("search step-size")});
  EXPECT_EQ(Said("must differ from minimum value for search"), 1);
  EXPECT_EQ(Said(reversed), 0);
}

// A projection over a range that leaves out the best fit is said and runs: as every projection,
// it steps from the best-fit value to the ends of the range (here only up, to 3.60): every point
// lies from the best fit to a step past 3.60, none below the best fit's chi-square.
TEST_F(CommandCancel, AProjectionOverARangeBesideTheBestFitIsSaidAndRuns) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  const double fitted = CalculateReducedChiSquare();
  Command(577, {TypeInto("Species Analysis", {{404, "0"}}), Box("trace until certain factor", plat::IDNO),
                Type("max value for search", "3.60"), Type("min value for search", "3.58"),
                Type("tracing w step-size", "0.01"), Box("add Simplex before", plat::IDNO)});
  EXPECT_EQ(Said("leaves out its best-fit value 3.4937, where the projection starts: it steps from there to the "
                 "ends of the range"),
            1);
  ASSERT_GE(nChiSquareMap, 2);
  for (int i = 1; i <= nChiSquareMap; ++i) {
    EXPECT_GE(pChiSquareMapPara[i], 3.4937f - 1e-4f);
    EXPECT_LE(pChiSquareMapPara[i], 3.61f + 1e-4f);
    EXPECT_GE(pChiSquareMapChi[i], fitted * (1 - 1e-6));
  }
  EXPECT_GE(pChiSquareMapPara[nChiSquareMap], 3.60f - 1e-4f);
}

// A Cancel at a prompt of the constraint entry's experiment dialog (the upper or the lower limit
// of a meniscus floated in it) ends the entry as a No at MINIMUM or MAXIMUM does: nothing is
// stored, nothing said of equal ends, the analysis as it was. Answered through with the
// meniscus's ends typed apart, the limits are stored.
TEST_F(CommandCancel, ACancelAtTheConstraintEntrysRangePromptsEndsIt) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::vector<std::pair<int, std::string>> minimum = {{402, "0"}, {403, "0"}, {404, "1"}, {409, "0"},
                                                            {410, "0"}, {411, "0"}, {407, "3.0"}};
  const auto with = [&](std::vector<Rule> more) {
    std::vector<Rule> r{Box("check parameters", plat::IDYES), TypeInto("Species Analysis", minimum),
                        TypeInto("Experimental Parameters", {{466, "1"}})};
    r.insert(r.end(), more.begin(), more.end());
    return r;
  };
  const struct {
    const char* what;
    std::vector<Rule> rules;
  } cases[] = {
      {"Cancel at the meniscus's upper limit", with({CancelPrompt("enter upper limit")})},
      {"Cancel at the meniscus's lower limit", with({CancelPrompt("enter lower limit")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(true);
    const auto before = State();
    Command(589, c.rules);
    EXPECT_EQ(iConstrainParams, 0);
    EXPECT_EQ(Said("now enter MAXIMUM"), 0);
    EXPECT_EQ(Said("equal ends"), 0);
    EXPECT_EQ(AnalysisDifferences(before, State()), "");
  }
  Start(true);
  Command(589, with({Box("MAXIMUM", plat::IDYES), TypeInto("Species Analysis", {{407, "4.0"}}),
                     TypeInto("Experimental Parameters", {{469, "5.97"}})}));
  EXPECT_EQ(iConstrainParams, 2);
  EXPECT_EQ(Said("constrained are"), 1);
}

// The ITC load's syringe concentration asked again after a refused 0 suggests the prompt's own
// 1 uM, not the 0; a Cancel there loads nothing.
TEST_F(CommandCancel, TheSyringeConcentrationAskedAgainSuggestsAValidValue) {
  Start(false);
  const std::string table = dir_ + "titration.dat";
  kindfiles::WriteSigmoidTitration(table);
  Command(905, {Open("", table), TypeInto("893", {{678, "0"}}), Type("enter syringe concentration", "0"),
                CancelPrompt("enter syringe concentration")});
  std::vector<std::string> asked;
  for (const Event& e : hb().transcript())
    if (e.kind == "input" && e.text.find("enter syringe concentration") != std::string::npos) asked.push_back(e.answer);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "0 (suggested 1.000000)");
  EXPECT_EQ(asked[1], "Cancel (suggested 1.000000)");
  EXPECT_EQ(GetNExpAllocated(), 0);
}

// A folder that cannot be made (it exists, or a file stands in its place) is said under the
// caption of the command's other boxes: the copy of a configuration's data, the ITC
// configuration series and the generators alike.
TEST_F(CommandCancel, AFolderThatCannotBeMadeIsSaidUnderTheCommandsCaption) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const auto captionOf = [this](const std::string& text) {
    std::string caption = "(none said)";
    for (const Event& e : hb().transcript())
      if (e.kind == "messagebox" && e.text.rfind(text, 0) == 0) caption = e.caption;
    return caption;
  };
  Start(true);
  std::filesystem::create_directories(dir_ + "copy/copied.talvorn");
  Command(928, {SaveAs("enter new filename for configuration", dir_ + "copy/copied.talvorn"),
                Box("remove TI and RI noise", plat::IDNO)});
  EXPECT_EQ(captionOf("could not create new directory"), "COPY CONFIGURATION DATA");

  ASSERT_NO_FATAL_FAILURE(StartTitration());
  std::filesystem::create_directories(dir_ + "design/s.talvorn_series");
  Command(580, {Box("create series of configs?", plat::IDYES),
                SaveAs("enter filename to save ITC config series", dir_ + "design/s")});
  EXPECT_EQ(captionOf("could not create new directory"), "simulate ITC config series");

  // The velocity generator's configuration folder (a file stands where it goes), after its
  // global parameters were typed: said under the generator's caption, and the analysis is put
  // back, log K included.
  Start(true);
  Command(267, {});
  std::string work = ToolsWorkFolder();
  if (!work.empty() && work.back() != '/') work += '/';
  std::filesystem::create_directories(work);
  std::ofstream(work + "simconfig1.talvorn") << "a file\n";
  const auto before = State();
  Command(1012, {TypeInto("A + B <--> AB", {{428, "5"}})});
  EXPECT_EQ(captionOf("could not create new config directory"), "generate SV data");
  EXPECT_EQ(AnalysisDifferences(before, State()), "");
}

// The residual plot shows the residuals of the fit shown: after a model selection (no fit
// shown) none, not the data against a fit of zero; a run makes them data less fit again.
TEST_F(CommandCancel, NoResidualsAreShownAfterAModelSelection) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(true);
  const auto residuals = [this] {
    Line("picture \"" + dir_ + "shown.svg\"");
    const CExperiment* x = ppAllExperiments[1];
    double sum = 0, off = 0;
    for (int f = 1; f <= x->NFILES; ++f)
      for (int i = x->pFitLeftLimInd[f]; i <= x->pFitRightLimInd[f]; ++i) {
        sum += std::fabs(x->ppARes[f][i]);
        off = std::max<double>(off, std::fabs(x->ppARes[f][i] - (x->ppAData[f][i] - x->ppAFit[f][i])));
      }
    return std::make_pair(sum, off);
  };
  auto [fitted, off] = residuals();
  EXPECT_GT(fitted, 0);
  EXPECT_EQ(off, 0);
  Command(197, {});
  Command(198, {});
  EXPECT_EQ(residuals().first, 0);
  Line("command 213");
  std::tie(fitted, off) = residuals();
  EXPECT_GT(fitted, 0);
  EXPECT_EQ(off, 0);
}

}  // namespace
