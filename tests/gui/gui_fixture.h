// The one Qt application of the GUI test program (offscreen), shared by its test files, and
// the program itself started in a folder of its own with its main window in the Qt window.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "experiments/xpcollection.h"
#include "platform/qt/gui.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace guitest {

// Created and started (window shown, no content) at the first use.
inline plat::qt::GuiApp& App() {
  static plat::qt::GuiApp* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char arg0[] = "test_gui";
    static char* argv[] = {arg0, nullptr};
    auto* a = new plat::qt::GuiApp(argc, argv);
    a->Start([](const std::vector<std::string>&) { return std::unique_ptr<plat::WindowContent>(); }, {});
    return a;
  }();
  return *app;
}

inline void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The program's main window is the content of the Qt window while this lives; the content
// shown before and the folder come back at the end.
struct ProgramWindow {
  std::filesystem::path dir;
  std::unique_ptr<ZEZIApp> app;
  std::unique_ptr<ZEZIWindow> zw;
  plat::WindowContent* before = nullptr;
  explicit ProgramWindow(const std::string& stem) {
    before = App().Window().Content();
    dir = std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    const std::string home = dir.string() + "/";
    plat::SetProgramFolder(home);
    std::ofstream(dir / "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
    SetProgramPath(home);
    InitializeDirectories();
    bAlwaysCheckFileTimestamp = false;
    const char* argv0 = "talvorn";
    app = StartTalvorn(1, &argv0);
    if (app) zw = app->ReleaseMainWindow();
  }
  ~ProgramWindow() {
    RemoveAllData();
    App().Window().SetContent(before);
    zw.reset();
    app.reset();
    App().Window().Invalidate();
    settle();
    plat::SetProgramFolder("");
    std::filesystem::remove_all(dir);
  }
};

}  // namespace guitest
