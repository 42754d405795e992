// A saved analysis reopened in a new program gives back the analysis as it was saved: the
// fields typed, every point of the fit window and the Global Run's chi-square.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

}  // namespace
