// A saved analysis reopened in a new program gives back the analysis as it was saved: the
// fields typed, every point of the fit window and the Global Run's chi-square.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/kindfiles.h"
#include "common/reopenfiles.h"
#include "common/sourcetree.h"
#include "platform/sys/process.h"
#include "platform/sys/files.h"

namespace {

namespace fs = std::filesystem;

class Reopen : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = (fs::temp_directory_path() /
            ("talvorn-reopen-" + std::to_string(::getpid()) + "-" + info->name())).string() + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "home");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Runs the program on `script` in a fresh process (the disclaimer is answered at the first
  // start); the transcript is returned, the exit status checked.
  std::string Run(const std::string& name, const std::string& script,
                  const std::vector<std::string>& args = {}) {
    const std::string first = fs::exists(dir_ + "home/talvornparams.ini") ? "" : "dialog 302 press 1\n";
    plat::WriteFileAtomic(dir_ + name + ".script", first + "autoack on\n" + script + "quit\n");
    std::vector<std::string> argv = {"sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\"", "sh",
                                     dir_ + name + ".txt", "env", "TALVORN_HOME=" + dir_ + "home",
                                     sourcetree::Program().string(), "--script", dir_ + name + ".script"};
    argv.insert(argv.end(), args.begin(), args.end());
    int code = -1;
    EXPECT_TRUE(plat::RunProcess(argv, &code).started);
    const std::string out = Read(dir_ + name + ".txt");
    EXPECT_EQ(code, 0) << name << "\n" << out;
    return out;
  }
  // The Global Run's line of the result text in a picture of the window.
  std::string RunLine(const std::string& svg) const {
    const std::string text = Read(dir_ + svg);
    const size_t at = text.find(">glob red chisq");
    if (at == std::string::npos) return "no result line in " + svg;
    return text.substr(at + 1, text.find('<', at) - at - 1);
  }
  // A Global Run, its result line kept as a picture, and the configuration saved.
  std::string RunAndSave(const std::string& svg, const std::string& cfg) const {
    return "command 213\npicture \"" + dir_ + svg + "\"\nsave \"" + dir_ + cfg +
           "\"\nmessagebox No match \"include new copies\"\ncommand 803\n";
  }
  // The fields of the last showing of the dialog captioned `caption` in a transcript.
  static std::string LastFields(const std::string& out, const std::string& caption) {
    const std::string key = "\ndialog\t" + caption + "\t";
    const size_t at = out.rfind(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    return "; " + out.substr(from, out.find('\t', from) - from) + ";";
  }
  // The reduced chi-square and n of a result line ("glob red chisq = X (n = N)").
  static std::pair<double, long> Chisq(const std::string& line) {
    double x = -1;
    long n = -1;
    std::sscanf(line.c_str(), "glob red chisq = %lf (n = %ld)", &x, &n);
    return {x, n};
  }
  // A titration kind loaded through its menu as a user does (its dialog confirmed as shown) and
  // set to A + B with log K 5.5 floated.
  std::string LoadTitration(const std::string& file, int dialog, const std::string& menu,
                            const std::string& answers = "") const {
    return "open \"" + file + "\"\ndialog " + std::to_string(dialog) + " press 1\n" + answers + "save \"" + dir_ +
           "E.xp\"\nmenu \"" + menu + "\"\ncommand 267\ndialog \"A + B <--> AB\" 428=5.5 425=1 908=-8 909=1 "
           "press 1\ncommand 212\n";
  }
  // The experiment dialog confirmed with `fields` typed; the experiment saved as X.xp.
  std::string TypeAndSaveExperiment(const std::string& fields) const {
    return "dialog \"Experimental Parameters\" " + fields + " press 1\nmenu \"Experiment Parameters\"\n"
           "dialog \"Experimental Parameters\" press 1\nsave \"" + dir_ + "X.xp\"\ncommand 524\n";
  }
  std::string dir_;
};

// A titration loaded with a syringe concentration typed other than the one its molar ratios were
// made with, run and saved as a configuration, reopens with that concentration and fits every
// injection, to the same chi-square; so does one typed as the file's own.
TEST_F(Reopen, ATitrationKeepsItsTypedSyringeConcentrationAndEveryInjection) {
  ASSERT_TALVORN_PROGRAM();
  const std::string dat = reopenfiles::WriteTitration(dir_);
  ASSERT_FALSE(dat.empty());
  for (const char* typed : {"100", "200"}) {
    SCOPED_TRACE(std::string("syringe ") + typed + " uM");
    const std::string cfg = std::string("itc") + typed + ".talvorn";
    Run(std::string("first") + typed,
        "command 267\nopen \"" + dat + "\"\ndialog 893 press 1\ninput " + typed + "\nsave \"" + dat +
            typed + ".xp\"\ncommand 905\ndialog \"A + B <--> AB\" 428=5.5 425=1 908=-8 909=1 press 1\n"
            "command 212\n" + RunAndSave("first.svg", cfg));
    const std::string first = RunLine("first.svg");
    ASSERT_NE(first.find("(n = 20)"), std::string::npos) << first;
    const std::string out = Run(std::string("second") + typed,
                                "dialog \"A + B <--> AB\" press 1\ncommand 213\npicture \"" + dir_ +
                                    "second.svg\"\ndialog 893 press 2\nmenu \"Experiment Parameters\"\n",
                                {dir_ + cfg});
    EXPECT_EQ(RunLine("second.svg"), first);
    EXPECT_NE(out.find("; 678=" + std::string(typed) + ".000;"), std::string::npos) << out;
  }
}

// A DLS fit window on the first and last lag (as loaded), saved and reopened, holds every lag;
// one set inside the data holds the same lags too.
TEST_F(Reopen, ADLSFitWindowHoldsItsLags) {
  ASSERT_TALVORN_PROGRAM();
  const std::string dat = reopenfiles::WriteCorrelation(dir_);
  ASSERT_FALSE(dat.empty());
  const std::string xp = dat + ".xp";
  Run("loaded", "open \"" + dat + "\"\ndialog 694 press 1\nsave \"" + xp +
                    "\"\nmenu \"Data/Load New DLS Data\"\n" +
                    RunAndSave("loaded.svg", "ends.talvorn"));
  const std::string ends = RunLine("loaded.svg");
  ASSERT_NE(ends.find("(n = 152)"), std::string::npos) << ends;
  Run("ends", "dialog 306 press 1\ncommand 213\npicture \"" + dir_ + "ends.svg\"\n", {dir_ + "ends.talvorn"});
  EXPECT_EQ(RunLine("ends.svg"), ends);

  // The window moved inside the data in the experiment file, then saved and reopened.
  std::string text = Read(xp);
  for (const auto& [label, value] : {std::pair{" (FitLeftLim)\n", "-5.500000"},
                                     std::pair{" (FitRightLim)\n", "-3.000000"}}) {
    const size_t at = text.find(label);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t start = text.rfind('\n', at) + 1;
    text.replace(start, at - start, value);
  }
  plat::WriteFileAtomic(xp, text);
  Run("inside", RunAndSave("inside.svg", "inside.talvorn"), {xp});
  const std::string inside = RunLine("inside.svg");
  ASSERT_EQ(inside.find("(n = 152)"), std::string::npos) << inside;
  Run("inside2", "dialog 306 press 1\ncommand 213\npicture \"" + dir_ + "inside2.svg\"\n",
      {dir_ + "inside.talvorn"});
  EXPECT_EQ(RunLine("inside2.svg"), inside);
}

// A spectroscopic and an anisotropy titration with an extinction coefficient floated (A as
// loaded, or B typed): the first program runs and fits without a question (the fit reaches
// points where the coefficients are 0 and judges them by their chi-square), saved and reopened
// it runs to the same chi-square and fits to the same one. The user's own coefficients at 0
// still bring the question at a Global Run.
TEST_F(Reopen, AFloatedExtinctionCoefficientFitsAndReopensToTheSameFit) {
  ASSERT_TALVORN_PROGRAM();
  struct Case {
    const char* name;
    std::string file;
    int dialog;
    const char* menu;
    const char* typed;
  };
  const std::vector<Case> cases = {
      {"anisotropy A", kindfiles::WriteAnisotropy(dir_), 169, "Data/Load New Steady-State Anisotropy Data",
       "475=1"},
      {"spectroscopy B", kindfiles::WriteSpectroscopy(dir_), 328, "Data/Load New Spectroscopy Data",
       "474=5e5 476=1"},
      {"spectroscopy A", kindfiles::WriteSpectroscopy(dir_), 328, "Data/Load New Spectroscopy Data", "475=1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cfg = std::string("ext") + c.name[0] + c.typed[2] + ".talvorn";
    Run("first", LoadTitration(c.file, c.dialog, c.menu) + TypeAndSaveExperiment(c.typed) +
                     RunAndSave("first.svg", cfg) + "command 215\npicture \"" + dir_ + "firstfit.svg\"\n",
        {"--seed", "1"});
    const std::string first = RunLine("first.svg"), firstFit = RunLine("firstfit.svg");
    ASSERT_NE(first.find("(n = 8)"), std::string::npos) << first;
    Run("second", "dialog \"A + B <--> AB\" press 1\ncommand 213\npicture \"" + dir_ +
                      "second.svg\"\ncommand 215\npicture \"" + dir_ + "secondfit.svg\"\n",
        {"--seed", "1", dir_ + cfg});
    EXPECT_EQ(RunLine("second.svg"), first);
    const auto [x1, n1] = Chisq(firstFit);
    const auto [x2, n2] = Chisq(RunLine("secondfit.svg"));
    EXPECT_EQ(n1, 8) << firstFit;
    EXPECT_EQ(n2, n1);
    EXPECT_NEAR(x2, x1, 1e-3 * x1);
  }
  // Both coefficients 0 as a file gives them (the dialog takes no such pair; the last case's
  // file): the Global Run of the reopened analysis asks, and a No ends it.
  std::string text = Read(dir_ + "X.xp");
  const std::string a = "\n1.000000e+06 (xExtinctionCoeffA)\n";
  const size_t at = text.find(a);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, a.size(), "\n0.000000e+00 (xExtinctionCoeffA)\n");
  plat::WriteFileAtomic(dir_ + "X.xp", text);
  const std::string out = Run("zero", "dialog \"A + B <--> AB\" press 1\nmessagebox No match \"are zero\"\ncommand 213\n",
                              {dir_ + "exts5.talvorn"});
  EXPECT_NE(out.find("oops - in xp#1 xExtinctionCoeff A and B are zero ... continue?\tNo"), std::string::npos)
      << out;
}

// An isotherm switched to "sw isotherm with limits smin", saved and reopened: the file (no
// quench-factor table yet) is in the current form, so the reopened program asks nothing, shows
// the choice and runs to the same chi-square. A file whose table has another number of changes
// than the program's is still offered the rewrite.
TEST_F(Reopen, AnIsothermWithLimitsReopensWithoutAQuestion) {
  ASSERT_TALVORN_PROGRAM();
  Run("first", LoadTitration(kindfiles::WriteSedIsotherm(dir_), 695, "Data/Load New AUC Isotherm Data",
                             "input 0.73 match \"global vbar\"\n") +
                   TypeAndSaveExperiment("464=1") + RunAndSave("first.svg", "limits.talvorn"));
  const std::string first = RunLine("first.svg");
  ASSERT_NE(first.find("(n = 5)"), std::string::npos) << first;
  const std::string shown = "dialog \"Experimental Parameters\" press 2\nmenu \"Experiment Parameters\"\n";
  std::string out = Run("second", "dialog \"A + B <--> AB\" press 1\ncommand 213\npicture \"" + dir_ +
                                      "second.svg\"\n" + shown,
                        {dir_ + "limits.talvorn"});
  EXPECT_EQ(RunLine("second.svg"), first);
  EXPECT_NE(LastFields(out, "Experimental Parameters").find("; 464=1;"), std::string::npos) << out;

  std::string text = Read(dir_ + "X.xp");
  const std::string none = "\n0 (# spectral changes)\n";
  const size_t at = text.find(none);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, none.size(), "\n1 (# spectral changes)\n0 1.000000e+00 (pSpectralChanges[1])\n");
  plat::WriteFileAtomic(dir_ + "X.xp", text);
  out = Run("older", "messagebox No match \"Save it in the current form\"\ndialog \"A + B <--> AB\" press 1\n" + shown,
            {dir_ + "limits.talvorn"});
  EXPECT_NE(out.find("is in an older form.\\nSave it in the current form?\tNo"), std::string::npos) << out;
}

// The molar masses' fit boxes of A + B: a titration followed by its signal cannot determine a
// molar mass (no fit floats it, no file of the model keeps the box), so the dialog shows them
// unticked after they were ticked, in the session and reopened, while the log K box it keeps
// comes back ticked. A sedimentation isotherm determines them: ticked, they stay ticked.
TEST_F(Reopen, MolarMassBoxesShowWhatTheTitrationsFit) {
  ASSERT_TALVORN_PROGRAM();
  const std::string masses = "dialog \"A + B <--> AB\" 403=1 410=1 press 1\ncommand 212\n",
                    shown = "dialog \"A + B <--> AB\" press 2\ncommand 212\n";
  std::string out = Run("first", LoadTitration(kindfiles::WriteSpectroscopy(dir_), 328,
                                               "Data/Load New Spectroscopy Data") +
                                     masses + RunAndSave("first.svg", "masses.talvorn") + shown);
  for (const char* f : {"; 403=0;", "; 410=0;", "; 425=1;"})
    EXPECT_NE(LastFields(out, "A + B <--> AB").find(f), std::string::npos) << f << "\n" << out;
  out = Run("second", "dialog \"A + B <--> AB\" press 1\ncommand 213\n" + shown, {dir_ + "masses.talvorn"});
  for (const char* f : {"; 403=0;", "; 410=0;", "; 425=1;"})
    EXPECT_NE(LastFields(out, "A + B <--> AB").find(f), std::string::npos) << f << "\n" << out;

  out = Run("isotherm", LoadTitration(kindfiles::WriteSedIsotherm(dir_), 695, "Data/Load New AUC Isotherm Data",
                                      "input 0.73 match \"global vbar\"\n") +
                            masses + "command 213\n" + shown);
  for (const char* f : {"; 403=1;", "; 410=1;"})
    EXPECT_NE(LastFields(out, "A + B <--> AB").find(f), std::string::npos) << f << "\n" << out;
}

}  // namespace

