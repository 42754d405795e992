// The one Qt application of the GUI test program (offscreen), shared by its test files, and
// the program itself started in a folder of its own with its main window in the Qt window.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Answers the modal dialog that a blocking call shows (a box, a template dialog's Execute, a
// file dialog, a worker's question): from when it is made until it goes out of scope, a timer
// polls the event loop the call runs, and once a `W` has stayed the active modal widget for a
// turn of that loop, `answer` runs on it, once. It waits for the dialog rather than for a fixed
// time, up to `limit`; a dialog not shown by then fails the test naming `what`, and any modal
// widget shown later is closed so that the call returns. A dialog still open `limit` after its
// answer fails the test and is closed as well. A dialog never answered fails the test too.
template <class W = QWidget>
class AnswerDialog {
 public:
  static constexpr std::chrono::milliseconds kLimit = std::chrono::seconds(20);

  AnswerDialog(std::string what, std::function<void(W*)> answer, std::chrono::milliseconds limit = kLimit)
      : what_(std::move(what)), answer_(std::move(answer)), limit_(limit.count()) {
    clock_.start();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~AnswerDialog() {
    timer_.stop();
    if (!answered_ && !failed_) ADD_FAILURE() << what_ << " was never shown";
  }
  AnswerDialog(const AnswerDialog&) = delete;
  AnswerDialog& operator=(const AnswerDialog&) = delete;

  bool answered() const { return answered_; }

 private:
  static void Close(QWidget* w) {
    if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    else w->close();
  }
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (answered_) {
      if (modal && modal == target_ && clock_.elapsed() - answeredAt_ > limit_) {
        ADD_FAILURE() << what_ << " stayed open " << limit_ / 1000.0 << " s after its answer";
        Close(modal);
      }
      return;
    }
    if (failed_) {
      if (modal) Close(modal);
      return;
    }
    W* w = qobject_cast<W*>(modal);
    if (w && w->isVisible()) {
      if (w != seen_) {
        seen_ = w;  // answered at the next turn, after the dialog's own loop has run once
        return;
      }
      answered_ = true;
      target_ = w;
      answeredAt_ = clock_.elapsed();
      answer_(w);
    } else if (clock_.elapsed() > limit_) {
      failed_ = true;
      ADD_FAILURE() << what_ << " was not shown within " << limit_ / 1000.0 << " s";
      if (modal) Close(modal);
    }
  }

  std::string what_;
  std::function<void(W*)> answer_;
  qint64 limit_;
  QElapsedTimer clock_;
  QTimer timer_;
  QPointer<W> seen_;
  QPointer<QWidget> target_;
  qint64 answeredAt_ = 0;
  bool answered_ = false, failed_ = false;
};

// The push button of `dialog` with the text `text`, clicked; false when it has none.
inline bool ClickButton(QWidget* dialog, const QString& text) {
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == text) {
      b->click();
      return true;
    }
  return false;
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
