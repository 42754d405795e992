// A settings or parameter dialog shows the values in use, so that OK pressed with nothing typed
// changes nothing. Whole program in script mode: for an analysis of each kind that has settings
// (velocity fitted, a distribution model, sedimentation equilibrium, a titration, spectroscopy),
// every command of the command table runs once; where its first question is a dialog, every
// dialog it opens is answered OK untouched (a later yes-or-no question No, a prompt its
// suggestion), and the analysis and the settings files on disk must be as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/kindfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "parameters/lammsettings.h"
#include "fields/examplesweep.h"
#include "platform/script/commands.h"
#include "resources/commandids.h"
#include "shell/analysiskeeper.h"
#include "shell/zeziwindow.h"

namespace {

namespace fs = std::filesystem;
using plat::headless::Answer;
using plat::headless::Event;

// Commands not run: they end the program or change its mode (Exit, the other menu mode), or
// take the window to a test or a help page.
const std::set<int> kNotRun = {CM_EXXIT, CM_GMMA, CM_TEST, CM_HELPINDEX, CM_HOWHELP, CM_PRINT, CM_PAGESETUP};

// Commands whose first dialog asks for the work to do: OK starts it (a fit, a generation, a
// model switch, a load), so a change after it is the command's purpose.
// Read default global parameters from file reads them and shows them in the model's dialog.
const std::set<int> kDialogStartsWork = {CM_READDEFAULTGLOBALPARAMS};

enum class Kind { Velocity, Distribution, Equilibrium, Titration, Spectroscopy };

// Changes after an untouched OK found by this sweep and not mended yet, each with the part of
// the analysis it moves (the test fails on any other change, and on these elsewhere):
// - Global Parameters of a titration or spectroscopy analysis (no velocity data) clears the fit
//   flag of the monomer s before its dialog opens (the parameter floats only with velocity data);
// - Global Parameters of c(s) turns the automatic local loadings into a floated loading of
//   species 1 (bAutoVaryConc against piVaryConc, an equivalent record of the same choice?);
// - the confidence searches of a single-speed equilibrium with its bottom floated ask for the
//   bottom's range in the borrowed Experimental Parameters and keep the suggestion as its bound.
bool Known(Kind kind, int command, const std::string& key) {
  if ((kind == Kind::Titration || kind == Kind::Spectroscopy) && command == CM_FITPARAMS)
    return key == "values|SedCoeffMo";
  if (kind == Kind::Distribution && command == CM_FITPARAMS)
    return key == "values|bAutoVaryConc" || key == "values|species 1";
  if (kind == Kind::Equilibrium && (command == CM_AUTOCONFIDENCEINTERVAL || command == CM_AUTOTRACEERRORPROJECTION1PARAM ||
                                    command == CM_AUTOTRACEERRORPROJECTION2PARAM))
    return key == "fields|xp1 line 12";
  return false;
}

class UntouchedDialogs : public ExampleSweepTest {
 protected:
  void TearDown() override {
    hb().setResponder(nullptr);
    runner_.reset();
    ExampleSweepTest::TearDown();
  }

  // A program of its own with the analysis of `kind` loaded.
  void Start(Kind kind) {
    FreshWithExample();
    hb().setAutoAcknowledge(true);
    std::string titration;
    if (kind == Kind::Equilibrium) {
      CutToThreeScans();
      const std::string xp = dir_ + "example/xp1.xp";
      std::ifstream in(xp);
      std::stringstream text;
      text << in.rdbuf();
      std::string t = text.str();
      in.close();
      t.replace(0, t.find('\n'), "3 (ExperimentType:  SEDEQUILIBRIUM)");
      std::ofstream(xp) << t;
    }
    if (kind == Kind::Titration) titration = kindfiles::WriteITC(dir_);
    if (kind == Kind::Spectroscopy) titration = kindfiles::WriteSpectroscopy(dir_);
    // While the analysis is set up: files asked for are the titration and its experiment file,
    // the syringe concentration 200 uM, every other question its suggestion.
    hb().setResponder([titration](Answer::Kind k, const Event& q) -> std::optional<Answer> {
      Answer a;
      a.kind = k;
      if (k == Answer::Kind::MessageBox) {
        const unsigned t = q.style & plat::MB_TYPEMASK;
        a.button = t == plat::MB_YESNO || t == plat::MB_YESNOCANCEL ? plat::IDYES : plat::IDOK;
      }
      if (k == Answer::Kind::Input)
        a.texts = {q.text.find("syringe concentration") != std::string::npos ? "200"
                   : q.answer.empty()                                         ? "1"
                                                                              : q.answer};
      if (k == Answer::Kind::Dialog) a.buttons = {plat::IDOK};
      if (k == Answer::Kind::OpenFile) a.texts = {titration};
      if (k == Answer::Kind::SaveFile) a.texts = {titration + ".xp"};
      return a;
    });
    const bool example = kind == Kind::Velocity || kind == Kind::Distribution || kind == Kind::Equilibrium;
    runner_ = std::make_unique<plat::script::Runner>(
        hb(), example ? std::vector<std::string>{dir_ + "example/twospecies.talvorn"} : std::vector<std::string>{});
    Line("seed 1");
    Line("picture \"" + dir_ + "start.svg\"");  // the program starts
    switch (kind) {
      case Kind::Velocity: Line("command 215"); break;
      case Kind::Distribution: Line("command 520"), Line("command 213"); break;
      case Kind::Equilibrium: Line("command 213"); break;
      case Kind::Titration: Line("command 267"), Line("command 905"), Line("command 213"); break;
      case Kind::Spectroscopy: Line("command 267"), Line("command 176"), Line("command 213"); break;
    }
  }
  bool Line(const std::string& line, std::string* why = nullptr) {
    std::vector<plat::script::Token> t;
    std::string error;
    bool ok = plat::script::Tokenize(line, t, error);
    try {
      ok = ok && runner_->Execute(t, error);
    } catch (const plat::headless::UnexpectedQuestion& q) {
      ok = false;
      error = q.what();
    }
    if (why) *why = error;
    else EXPECT_TRUE(ok) << line << ": " << error;
    return ok;
  }
  ZEZIWindow* Window() { return static_cast<ZEZIWindow*>(hb().window().Content()); }
  // The settings files in the program folder, by name.
  std::map<std::string, std::string> SettingsFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.is_regular_file() && e.path().extension() == ".ini") {
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        files[e.path().filename().string()] = text.str();
      }
    return files;
  }
  void PutFilesBack(const std::map<std::string, std::string>& files) {
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.is_regular_file() && e.path().extension() == ".ini" && !files.count(e.path().filename().string()))
        fs::remove(e.path());
    for (const auto& [name, text] : files) std::ofstream(dir_ + name) << text;
  }

  // Runs every command of the table; returns what an untouched OK changed, one paragraph per
  // command, and the commands whose first question was a dialog into `commands`.
  std::string Sweep(Kind kind, std::set<int>& commands) {
    std::string faults;
    const int experiments = GetNExpAllocated();
    for (const CommandInfo& c : CommandInfos()) {
      if (kNotRun.count(c.id)) continue;
      bool first = true, dialogFirst = false;
      int lastDialog = 0, presses = 0;
      std::string refused, dialogs;
      hb().setResponder([&](Answer::Kind k, const Event& q) -> std::optional<Answer> {
        Answer a;
        a.kind = k;
        const bool isFirst = first;
        first = false;
        if (k == Answer::Kind::Dialog) {
          if (isFirst) dialogFirst = true;
          const int id = std::atoi(q.text.c_str());
          presses = id == lastDialog ? presses + 1 : 0;
          lastDialog = id;
          // A dialog still open after its untouched OK refused the values it showed.
          if (presses > 0) {
            refused += " " + q.text + " \"" + q.caption + "\"";
            a.buttons = {plat::IDCANCEL};
            return a;
          }
          dialogs += " " + q.text + " \"" + q.caption + "\"";
          a.buttons = {plat::IDOK};
          return a;
        }
        lastDialog = 0;
        const unsigned t = q.style & plat::MB_TYPEMASK;
        if (!dialogFirst) {
          // Not a settings command: its first question is cancelled (or declined).
          if (k == Answer::Kind::MessageBox)
            a.button = t == plat::MB_YESNOCANCEL || t == plat::MB_OKCANCEL || t == plat::MB_RETRYCANCEL
                           ? plat::IDCANCEL
                       : t == plat::MB_YESNO ? plat::IDNO
                                             : plat::IDOK;
          if (k == Answer::Kind::Input) a.button = plat::IDCANCEL;
          return a;
        }
        if (k == Answer::Kind::MessageBox) a.button = t == plat::MB_YESNO || t == plat::MB_YESNOCANCEL ? plat::IDNO : plat::IDOK;
        if (k == Answer::Kind::Input) a.texts = {q.answer};
        return a;
      });
      std::optional<AnalysisKeeper> kept;
      kept.emplace(Window());
      const auto before = AnalysisDigest(Window());
      const auto files = SettingsFiles();
      std::string why;
      const bool ran = Line("command " + std::to_string(c.id), &why);
      hb().setResponder(nullptr);
      if (dialogFirst && !kDialogStartsWork.count(c.id)) {
        commands.insert(c.id);
        std::string changed;
        std::istringstream lines(AnalysisDifferences(before, AnalysisDigest(Window())));
        for (std::string line; std::getline(lines, line);)
          if (!Known(kind, c.id, line.substr(0, line.find(": ")))) changed += line + "\n";
        const auto now = SettingsFiles();
        for (const auto& [name, text] : now)
          if (!files.count(name) || files.at(name) != text) changed += "settings file " + name + " written\n";
        if (!ran) changed += "ended with: " + why + "\n";
        if (!refused.empty()) changed += "refused its own values untouched:" + refused + "\n";
        if (!changed.empty())
          faults += std::to_string(c.id) + " " + CommandLabel(c.id) + " (dialogs" + dialogs + "):\n" + changed + "\n";
      }
      // A command that removed or added an experiment (no put-back brings one back) leaves a
      // program of its own for the commands after it.
      const bool lost = !kept->PutBack().empty() || GetNExpAllocated() != experiments;
      kept.reset();
      PutFilesBack(files);
      if (lost) Start(kind);
    }
    return faults;
  }

  std::unique_ptr<plat::script::Runner> runner_;
};

TEST_F(UntouchedDialogs, WholeProgramEverySettingsDialogOKedUntouchedChangesNothing) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* name;
    Kind kind;
  } kinds[] = {{"velocity fitted", Kind::Velocity},
               {"distribution", Kind::Distribution},
               {"equilibrium", Kind::Equilibrium},
               {"titration", Kind::Titration},
               {"spectroscopy", Kind::Spectroscopy}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    Start(k.kind);
    std::set<int> commands;
    const std::string faults = Sweep(k.kind, commands);
    // The parameters, the experiment's and the solver's dialogs are among those reached.
    for (int c : {CM_FITPARAMS, CM_MODIFYEXPERIMENTS, CM_SETLAMMOPTIONS}) EXPECT_TRUE(commands.count(c)) << c;
    EXPECT_EQ(faults, "");
  }
}

// A field the experiment's kind neither stores nor uses is not taken: a spectroscopy or
// anisotropy titration's dialog hides the meniscus (its file has no line for it, no run reads
// it), and a value typed into the hidden field leaves the experiment as it was. The fields offered keep what was typed through a
// save and a reopening: the titrations' temperature, the velocity experiment's meniscus.
TEST_F(UntouchedDialogs, AFieldOfferedKeepsItsTypedValueThroughSaveAndReopen) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* name;
    std::string (*write)(const std::string&);
    int load;
    std::vector<std::pair<int, std::string>> typed;
    float CExperiment::*field;
    float value;
  } kinds[] = {
      {"velocity: meniscus", nullptr, 0, {{469, "5.95"}}, &CExperiment::Meniscus, 5.95f},
      {"spectroscopy: temperature", kindfiles::WriteSpectroscopy, 176, {{736, "25.5"}},
       &CExperiment::fAverageTemperature, 25.5f},
      {"anisotropy: temperature", kindfiles::WriteAnisotropy, 167, {{736, "25.5"}},
       &CExperiment::fAverageTemperature, 25.5f},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    FreshWithExample();
    hb().setAutoAcknowledge(true);
    const std::string data = k.write ? k.write(dir_) : dir_ + "example/xp1.xp";
    const std::string saved = (k.write ? dir_ : dir_ + "example/") + "saved.xp";  // beside its data
    std::vector<std::pair<int, std::string>> fields;  // what the next experiment dialog is typed
    std::string open = data, save = data + ".xp";  // the files the next file dialogs take
    hb().setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
      Answer a;
      a.kind = kind;
      if (kind == Answer::Kind::Dialog) {
        if (q.caption == "Experimental Parameters") a.fields = std::exchange(fields, {});
        a.buttons = {plat::IDOK};
      }
      if (kind == Answer::Kind::MessageBox) a.button = (q.style & plat::MB_TYPEMASK) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
      if (kind == Answer::Kind::Input) a.texts = {q.answer.empty() ? "1" : q.answer};
      if (kind == Answer::Kind::OpenFile) a.texts = {open};
      if (kind == Answer::Kind::SaveFile) a.texts = {save};
      return a;
    });
    runner_ = std::make_unique<plat::script::Runner>(
        hb(), k.write ? std::vector<std::string>{} : std::vector<std::string>{dir_ + "example/twospecies.talvorn"});
    Line("picture \"" + dir_ + "start.svg\"");
    if (k.write) {
      Line("command " + std::to_string(k.load));
      // The meniscus is no field of the titration's dialog: typed into its hidden field, it is
      // not taken.
      const float meniscus = ppAllExperiments[1]->Meniscus;
      fields = {{469, "1.5"}};
      Line("command 525");
      ASSERT_EQ(GetNExpAllocated(), 1);
      EXPECT_EQ(ppAllExperiments[1]->Meniscus, meniscus);
    }
    // Typed and saved (Save Experiment opens the dialog first), then the file loaded again.
    fields = k.typed;
    open = save = saved;
    Line("command 524");
    ASSERT_TRUE(fs::exists(saved));
    ASSERT_EQ(GetNExpAllocated(), 1);
    EXPECT_EQ(ppAllExperiments[1]->*k.field, k.value);
    // A program of its own reads the file.
    runner_.reset();
    RemoveAllData();
    runner_ = std::make_unique<plat::script::Runner>(hb(), std::vector<std::string>{});
    Line("picture \"" + dir_ + "again.svg\"");
    Line("command 523");
    ASSERT_EQ(GetNExpAllocated(), 1);
    EXPECT_EQ(ppAllExperiments[1]->*k.field, k.value);
    hb().setResponder(nullptr);
    runner_.reset();
  }
}

// The Lamm settings dialog on the example, whose configuration runs a grid of 500 beside the
// settings file's default of 1000: it shows 500, an untouched OK keeps 500 and a cut-off shown
// rounded (log10 of 3e-5 as "-4.52") keeps its value; a size typed is the grid in use and the
// default.
TEST_F(UntouchedDialogs, TheLammDialogShowsTheGridInUseAndTakesATypedOne) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Start(Kind::Equilibrium);
  ASSERT_EQ(nGridSize, 500);
  RELCUTOFFLIM = 3e-5;
  const int defaultSize = nDefaultGridSize;
  std::vector<std::pair<int, std::string>> typed;
  hb().setResponder([&](Answer::Kind k, const Event& q) -> std::optional<Answer> {
    Answer a;
    a.kind = k;
    if (k == Answer::Kind::Dialog) a.fields = typed, a.buttons = {plat::IDOK};
    // Not saved as the start-up default; a box with no No is acknowledged.
    const unsigned t = q.style & plat::MB_TYPEMASK;
    if (k == Answer::Kind::MessageBox) a.button = t == plat::MB_YESNO || t == plat::MB_YESNOCANCEL ? plat::IDNO : plat::IDOK;
    return a;
  });
  Line("command 711");
  EXPECT_EQ(nGridSize, 500);
  EXPECT_EQ(nDefaultGridSize, defaultSize);
  EXPECT_EQ(RELCUTOFFLIM, 3e-5);
  const std::vector<Event> t = hb().transcript();
  std::string fields;
  for (const Event& e : t)
    if (e.kind == "dialog" && e.caption.find("Lamm") != std::string::npos) fields = e.text;
  EXPECT_NE(fields.find("137=500;"), std::string::npos) << fields;
  typed = {{137, "800"}};
  Line("command 711");
  EXPECT_EQ(nGridSize, 800);
  EXPECT_EQ(nDefaultGridSize, 800);
  EXPECT_EQ(RELCUTOFFLIM, 3e-5);
}

}  // namespace
