// A whole program run on the headless back end: a fresh program folder with accepted
// preferences, the main window registered for script mode, and the script's transcript kept.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "experiments/xpcollection.h"
#include "modelscope.h"
#include "parameters/store_snapshot.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "shell/shell_fixture.h"
#include "testseed.h"

class WholeProgramTest : public ShellTest {
 protected:
  void SetUp() override {
    // The parameter store and the solver and distribution settings, which a configuration or a
    // dialog of the test's script sets, are put back at its end.
    store_.emplace();
    ShellTest::SetUp();
    // The program's start: its model and its generators, whatever an earlier test left.
    StartModels();
    RestartTestGenerators();
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    RegisterTalvornMainWindow();
  }
  void TearDown() override {
    RemoveAllData();
    RestartTestGenerators();
    plat::SetContentFactory(nullptr);
    ShellTest::TearDown();
    store_.reset();
  }
  // Runs the script; out_ holds the transcript, err_ the errors followed by the transcript.
  int Run(const std::string& script) {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(script, "test", {}, out, err);
    out_ = out.str();
    err_ = err.str() + "\n" + out_;
    return rc;
  }
  // The text of the covariance report the last fit's error analysis wrote below the program
  // folder, empty when there is none.
  std::string CovarianceReportText() const {
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
      if (e.path().string().find("CovarianceMatrix_Results") != std::string::npos) {
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
      }
    return "";
  }
  std::string out_, err_;
 private:
  std::optional<StoreSnapshot> store_;
};
