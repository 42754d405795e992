// Exit after a fit, as a user answers its questions in script mode on the example analysis: a
// save the user asked for and then cancelled in its file dialog keeps the program running with
// nothing written; a file chosen is written and the program ends; No ends it without a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "common/sourcetree.h"
#include "parameters/modelstate.h"
#include "shell/program_fixture.h"

namespace {

namespace fs = std::filesystem;

class ExitAfterFit : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(sourcetree::ExampleIsThere());
    fs::copy(sourcetree::Example(), dir_ + "example", fs::copy_options::recursive);
  }
  // The example opened and fitted, then Exit with `answers` queued before it and `after` once
  // it returned; whether the program quit (with exit code 0).
  bool FitThenExit(const std::string& answers, const std::string& after = "") {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(
        "autoack on\ndialog 306\nseed 1\ncommand 215\nmessagebox No match \"save all data sets\"\n" + answers +
            "menu Data/Exit\n" + after,
        "test", {dir_ + "example/twospecies.talvorn"}, out, err);
    out_ = out.str();
    err_ = err.str() + "\n" + out_;
    EXPECT_EQ(rc, 0) << err_;
    return out_.find("\nquit\t\t0\t") != std::string::npos;
  }
  void TearDown() override {
    bShouldSaveGlobal = false;  // set by the fit: a later Exit would ask to save
    WholeProgramTest::TearDown();
  }
  std::string Parameters() const { return dir_ + "kept.global_species"; }
};

TEST_F(ExitAfterFit, ACancelledSaveOfTheParametersReturnsToTheWindow) {
  // Yes, then Cancel in the file dialog: the program runs on (the picture after it is drawn).
  EXPECT_FALSE(FitThenExit("messagebox Yes match \"save current global parameters?\"\nsave cancel\n",
                           "picture \"" + dir_ + "after.svg\"\n"))
      << out_;
  EXPECT_TRUE(fs::exists(dir_ + "after.svg")) << out_;
  EXPECT_FALSE(fs::exists(Parameters()));

  // Twins: a file chosen is written and the program ends; No ends it with nothing written.
  EXPECT_TRUE(FitThenExit("messagebox Yes match \"save current global parameters?\"\nsave \"" + Parameters() + "\"\n"))
      << out_;
  EXPECT_TRUE(fs::exists(Parameters()));
  fs::remove(Parameters());
  EXPECT_TRUE(FitThenExit("messagebox No match \"save current global parameters?\"\n")) << out_;
  EXPECT_FALSE(fs::exists(Parameters()));
}

}  // namespace
