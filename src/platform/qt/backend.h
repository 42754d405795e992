// The Qt back end: Qt's message boxes, input and file dialogs, template dialogs laid out from
// their data, clipboard, cursors, sounds through a command-line audio player when one is
// installed, and key polling that lets paint and timer events through while a command runs.
#pragma once

#include <QObject>
#include <deque>
#include <memory>

#include "platform/qt/mainwindow.h"
#include "platform/ui/ui.h"

namespace plat::qt {

class QtBackend : public QObject, public Backend {
 public:
  QtBackend();
  ~QtBackend() override;

  int messageBox(const std::string& text, const std::string& caption, unsigned style, bool owned) override;
  bool inputDialog(const std::string& caption, const std::string& prompt, std::string& text) override;
  std::vector<std::string> openFileDialog(const OpenFileRequest& req) override;
  std::string saveFileDialog(const SaveFileRequest& req) override;
  void setClipboardText(const std::string& text) override;
  std::string clipboardText() override;
  void setClipboardPicture(const gdi::Metafile& picture, int widthHundredthsMm,
                           int heightHundredthsMm) override;
  void beep(unsigned style) override;
  void playSound(const std::string& path, bool sync) override;
  void setCursor(Cursor c) override;
  bool pollKey(int* charCode) override;
  bool peekKey() override;
  void requestQuit(int exitCode) override;
  bool quitRequested() const override { return quit_; }
  bool drawsOnScreen() const override { return true; }
  void runDialog(Dialog& d) override;
  WindowHost& mainWindow() override { return *window_; }
  void runOnUiThread(std::function<void()> fn, bool wait) override;

  QtMainWindow& Window() { return *window_; }
  int ExitCode() const { return exitCode_; }
  // Key presses recorded while polling and not taken by a poll are dropped after the command.
  void DropPendingKeys() { keys_.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void pump();
  std::unique_ptr<QtMainWindow> window_;
  std::deque<KeyEvent> keys_;
  bool polling_ = false;
  bool quit_ = false;
  int exitCode_ = 0;
};

// Lays out and runs a template dialog (rows of label, edit, check box; buttons below).
void RunTemplateDialog(Dialog& d, QWidget* parent);

}  // namespace plat::qt
