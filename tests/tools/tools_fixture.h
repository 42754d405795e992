// Shared set-up of the tools' tests: the A + B <-> AB model with s 3, 5, 7 S and K = 1 per µM,
// message boxes acknowledged and collected, a fresh work folder, every global restored.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modelscope.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/process.h"
#include "shell/settings.h"
#include "tools/pppredict.h"

// Gives a tools test a known two-component parameter set, a private work folder and a record of
// process starts. SetUp saves the globals before overwriting them, points TEMPPATH at the new
// folder and installs a hook that appends each argument vector to started(). The test body then
// checks written files through Read and shown dialogs through Boxes, and TearDown puts the saved
// state back and deletes the folder.
class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& be = plat::headless::defaultBackend();
    be.clear();
    be.setAutoAcknowledge(true);
    // The order here is the index TearDown uses, so a global added to this list needs its
    // counterpart at the same position there.
    saved_ = {logHetKa, SHetA, SHetB, SHetAB, SHetABB, SHetABBB, AssocMassA, AssocMassB,
              logKa2Ka1ratio, logKa2Ka1ratiotrimer, logKa3Ka1ratio};
    // A base-10 logarithm: 10^6 per M is the 1 per µM that the tests count on.
    logHetKa = 6;
    SHetA = 3;
    SHetB = 5;
    SHetAB = 7;
    AssocMassA = 30000;
    AssocMassB = 45000;
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name together keep tests that run in parallel out of each other's
    // folder.
    dir_ = (fs::temp_directory_path() / ("talvorn-tools-" + std::to_string(::getpid()) + "-" +
                                         info->test_suite_name() + "-" + info->name()))
               .string() +
           "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::strncpy(savedTemp_, TEMPPATH, sizeof savedTemp_ - 1);
    std::strncpy(TEMPPATH, dir_.c_str(), TALVORN_MAXPATH - 1);
    started().clear();
    plat::SetProcessHook([](const std::vector<std::string>& argv) { started().push_back(argv); });
  }
  void TearDown() override {
    plat::SetProcessHook(nullptr);
    logHetKa = saved_[0];
    SHetA = saved_[1];
    SHetB = saved_[2];
    SHetAB = saved_[3];
    SHetABB = saved_[4];
    SHetABBB = saved_[5];
    AssocMassA = saved_[6];
    AssocMassB = saved_[7];
    logKa2Ka1ratio = saved_[8];
    logKa2Ka1ratiotrimer = saved_[9];
    logKa3Ka1ratio = saved_[10];
    std::strncpy(TEMPPATH, savedTemp_, TALVORN_MAXPATH - 1);
    std::filesystem::remove_all(dir_);
    plat::headless::defaultBackend().clear();
  }
  // The function-local static lets the captureless hook reach the list without a fixture object.
  static std::vector<std::vector<std::string>>& started() {
    static std::vector<std::vector<std::string>> s;
    return s;
  }
  // A file that does not exist reads as an empty string, just like an empty one.
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static std::vector<plat::headless::Event> Boxes() {
    std::vector<plat::headless::Event> out;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox") out.push_back(e);
    return out;
  }
  static plat::headless::HeadlessBackend& Backend() { return plat::headless::defaultBackend(); }

  ModelScope model_{&bHetABC};
  // Choosing an interaction model leaves the non-interacting mode, as the model commands do.
  struct NonInteractOff {
    bool saved = bNonInteract;
    NonInteractOff() { bNonInteract = false; }
    ~NonInteractOff() { bNonInteract = saved; }
  } nonInteract_;
  std::vector<float> saved_;
  std::string dir_;
  char savedTemp_[TALVORN_MAXPATH] = "";
};
