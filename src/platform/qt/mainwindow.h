// The Qt main window: a QMainWindow with the menu bar built from plat::MenuBar and a canvas
// that shows a backing image. A full repaint replays the content's Paint into the image with
// the 1399 × 1000 logical space mapped onto the client area; transient drawing goes straight
// into the image. Outside a command it is shown at once; while a command runs (a fit draws its
// progress at every evaluation) the window is repainted at most every kTransientInterval of wall
// time, and what was held back is shown when the interval has passed (at the next drawing or when
// events are processed) and always when the command ends.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/ui/window.h"

namespace plat::qt {

class QtBackend;
class QtMainWindow;

class Canvas : public QWidget {
 public:
  explicit Canvas(QtMainWindow& owner);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void mouse(QMouseEvent* e, MouseEvent::Kind left, MouseEvent::Kind right);
  QtMainWindow& owner_;
};

class QtMainWindow : public QMainWindow, public WindowHost {
 public:
  explicit QtMainWindow(QtBackend& backend);

  // WindowHost
  void SetContent(WindowContent* content) override;
  WindowContent* Content() const override { return content_; }
  void SetCaption(const std::string& caption) override;
  std::string Caption() const override;
  void SetMenuBar(const plat::MenuBar& bar) override;
  plat::MenuBar& MenuBar() override { return menu_; }
  void MenuChanged() override;
  void SetAccelerators(const AcceleratorTable& table) override { accel_ = table; }
  const AcceleratorTable& Accelerators() const override { return accel_; }
  void AcceptFiles(bool on) override;
  void Invalidate() override;
  void UpdateNow() override;
  gdi::Size ClientSize() const override;
  std::unique_ptr<gdi::DC> ClientDC() override;
  int SaveBits(const gdi::Rect& r) override;
  void RestoreBits(int handle) override;
  void FreeBits(int handle) override;
  void SetCapture(bool on) override;

  // Runs a command (menu, accelerator) through the content's command table; afterwards a
  // requested repaint, close or quit takes effect.
  bool RunCommand(int id);
  // Runs any handler of the content as a command would run. A failure that escapes it is
  // reported in a box and the program goes on, so that unsaved work can still be saved.
  void RunHandler(const std::function<void()>& f);
  bool InCommand() const { return depth_ > 0; }
  void RequestCloseLater() { closePending_ = true; }

  const QImage& Picture() const { return image_; }
  // Replays the content into the backing image now.
  void Render();
  // Transient drawing in client pixels: during a Render it goes into the painter already open
  // on the image; otherwise into the image, shown at once (or with the next paint when it
  // comes from inside a paint event, which must not repaint itself).
  void DrawTransient(const gdi::Metafile& m);
  void KeyPress(const KeyEvent& e);

  // The least wall time between two repaints of transient drawing during a command: a repaint
  // of the whole window costs milliseconds and slows the computation after it.
  static constexpr std::chrono::milliseconds kTransientInterval{100};
  // The clock of that limit; tests set a fixed one (an empty function restores the steady clock).
  static void SetTransientClock(std::function<std::chrono::steady_clock::time_point()> clock);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  friend class Canvas;
  void afterCommand();
  void showNow();
  // Shows transient drawing now, or (during a command, within kTransientInterval of the last
  // time) marks it to be shown later.
  void showTransient();
  void showHeldTransient();
  void rebuildMenu();

  QtBackend& backend_;
  Canvas* canvas_;
  WindowContent* content_ = nullptr;
  plat::MenuBar menu_;
  AcceleratorTable accel_;
  QImage image_;
  std::atomic<bool> dirty_{true};
  bool acceptFiles_ = false;
  bool closePending_ = false;
  int depth_ = 0;
  gdi::DC* rendering_ = nullptr;  // the DC of a Render in progress
  bool inPaintEvent_ = false;
  std::map<int, std::pair<gdi::Rect, QImage>> bits_;
  bool transientHeld_ = false;  // drawn into the image, not shown yet
  std::optional<std::chrono::steady_clock::time_point> transientShown_;  // during this command
  QTimer transientTimer_;
  std::atomic<int> nextBits_{1};
};

// Key events of Qt in the layer's terms (virtual key code, character, modifiers).
KeyEvent ToKeyEvent(const QKeyEvent& e);

}  // namespace plat::qt
