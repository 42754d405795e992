// A fresh program folder and default settings for each shell test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/sounds.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

// Puts the shell's settings globals back to fixed defaults and gives a gtest base class that runs
// each test in a folder of its own against the process-wide headless back end. SetUp makes the
// folder and resets the globals and the back end before it sets the program's path; TearDown
// deletes the folder. A derived fixture that overrides either must call it, and the file helpers
// take names relative to that folder.
inline void ResetShellGlobals() {
  bDisclaimerYes = false;
  bFirstTimeStartUp = true;
  bWITHMULTITHREAD = false;
  iNUMBEROFTHREADS = iNUMBEROFLAMMTHREADS = 1;
  bSwitchOnSounds = false;
  bSimAnnealMin = bMarquardLevenbergMin = false;
  bAlwaysConcLinkButtonEntry = bShowOnly3rdIFPoint = bSHOWISOTHERMSINGLEPRETTYCURVE = false;
  NPRETTY = 50;
  PRETTYDIST = 10.0f;
  bAlternateFStatistics = true;
  bAlwaysCheckFileTimestamp = true;
  TIMESTAMPTHRESHOLD = 1.005;
  bStartupConfigKnown = bStartupXPKnown = bSuppressLoadingProgress = false;
  StartupConfig.clear();
  StartupXP.clear();
  tempfilenb = 0;
  iQUBENMENU = 0;
  bVisualizeFreeComplexMenu = bShowConcLinkButtonMenu = bVisualizeConcCorrectionMenu = false;
  bShowHydrodynamicIAIsothermMenu = bVisualizeExcludeDataMenus = false;
  bVisualizeITCSaltDependenceModelMenu = bVisualizeITCTemperatureDependenceModelMenu = false;
  bVisualizeITCBufferPhTemperatureDependenceModelMenu = false;
  bVisualizeITCBufferDependenceModelMenu = false;
  // The entries the model commands insert (a new window's menu has none of them).
  bAssignWLMenu = bNonPartiSpecMenu = bFitVBARMenu = false;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name keep test processes running at once apart, as in
    // talvorn-shell-4711-CopyCommands-<test>/. The closing slash is needed because names are
    // appended to dir_ directly.
    dir_ = (fs::temp_directory_path() /
            ("talvorn-shell-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
             info->name()))
               .string() + "/";
    // An ended process's id can come round again, so files left under the same name are removed
    // first; an absent folder is no error.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    plat::SetProgramFolder(dir_);
    // A fit marks the global parameters unsaved, and the window's close then asks to save them:
    // each test starts as the program does, and the mark it leaves is put back.
    savedShouldSaveGlobal_ = bShouldSaveGlobal;
    bShouldSaveGlobal = false;
    ResetShellGlobals();
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().window().Reset();
    SetProgramPath(dir_);
    InitializeDirectories();
  }
  void TearDown() override {
    bShouldSaveGlobal = savedShouldSaveGlobal_;
    // Unset before the deletion, so the program folder does not name a directory that is gone.
    plat::SetProgramFolder("");
    std::filesystem::remove_all(dir_);
  }

  plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }
  // A missing file reads as empty text, just as an empty one does; Exists tells them apart.
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Replaces earlier content; the temporary stream closes at the end of the statement, so a
  // following Read sees the text.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ + name) << text;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ + name); }
  // The kind must match exactly, the caption only in part; the default empty part is found in
  // every caption, so Count("messagebox") counts all message boxes.
  int Count(const std::string& kind, const std::string& captionPart = "") const {
    int n = 0;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == kind && e.caption.find(captionPart) != std::string::npos) ++n;
    return n;
  }

  std::string dir_;
  bool savedShouldSaveGlobal_ = false;
};
