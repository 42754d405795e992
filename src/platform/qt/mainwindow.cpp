/*
 * Keeps a picture of the content in image_ and lets the canvas copy it to the screen, so a paint
 * event needs the content only when dirty_ is set and no command runs. Mouse, key, menu and drop
 * events become calls on the content through RunHandler, whose depth_ count tells the other
 * methods that a command is under way. While it is above zero, rendering for paint events and
 * closing are put off, and afterCommand makes up for them when the outermost handler returns.
 * Drawing requests from worker threads are passed to the UI thread, where image_ is used.
 */
#include "platform/qt/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "platform/abandon.h"
#include "platform/gdi/sinkdc.h"
#include "platform/qt/backend.h"
#include "platform/qt/painterdc.h"
#include "platform/threads.h"

namespace plat::qt {

// Mouse tracking delivers moves with no button down. The canvas takes the focus but handles no
// keys itself, so Qt passes them up to QtMainWindow::keyPressEvent. The opaque attribute stops Qt
// from clearing the background, which obliges paintEvent to cover the whole widget.
Canvas::Canvas(QtMainWindow& owner) : QWidget(&owner), owner_(owner) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::paintEvent(QPaintEvent*) {
  // Only the outermost paint event clears the flag; a nested one must leave it set for showNow.
  const bool outer = !owner_.inPaintEvent_;
  owner_.inPaintEvent_ = true;
  // A command may be midway through changing the content, so the old picture is shown and dirty_
  // stays set for afterCommand.
  if (owner_.dirty_ && !owner_.InCommand()) owner_.Render();
  if (outer) owner_.inPaintEvent_ = false;
  QPainter p(this);
  // The picture can be smaller than the canvas, as after a resize during a command; the white
  // covers the rest.
  p.fillRect(rect(), Qt::white);
  p.drawImage(0, 0, owner_.image_);
}

void Canvas::resizeEvent(QResizeEvent*) { owner_.Invalidate(); }

namespace {
// On a release, buttons() no longer holds the button that went up: a plain left click gives
// MK_LBUTTON on the press and 0 on the release.
unsigned modKeys(const QMouseEvent& e) {
  unsigned m = 0;
  if (e.buttons() & Qt::LeftButton) m |= MK_LBUTTON;
  if (e.buttons() & Qt::RightButton) m |= MK_RBUTTON;
  if (e.buttons() & Qt::MiddleButton) m |= MK_MBUTTON;
  if (e.modifiers() & Qt::ShiftModifier) m |= MK_SHIFT;
  if (e.modifiers() & Qt::ControlModifier) m |= MK_CONTROL;
  return m;
}
}  // namespace

void Canvas::mouse(QMouseEvent* e, MouseEvent::Kind left, MouseEvent::Kind right) {
  if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
  MouseEvent ev{e->button() == Qt::LeftButton ? left : right,
                {static_cast<int>(e->position().x()), static_cast<int>(e->position().y())}, modKeys(*e)};
  if (WindowContent* c = owner_.Content()) owner_.RunHandler([&] { c->Mouse(ev); });
}
void Canvas::mousePressEvent(QMouseEvent* e) {
  mouse(e, MouseEvent::Kind::LButtonDown, MouseEvent::Kind::RButtonDown);
}
void Canvas::mouseReleaseEvent(QMouseEvent* e) {
  mouse(e, MouseEvent::Kind::LButtonUp, MouseEvent::Kind::RButtonUp);
}
void Canvas::mouseDoubleClickEvent(QMouseEvent* e) {
  mouse(e, MouseEvent::Kind::LButtonDblClk, MouseEvent::Kind::RButtonDblClk);
}
void Canvas::mouseMoveEvent(QMouseEvent* e) {
  MouseEvent ev{MouseEvent::Kind::Move,
                {static_cast<int>(e->position().x()), static_cast<int>(e->position().y())}, modKeys(*e)};
  if (WindowContent* c = owner_.Content()) owner_.RunHandler([&] { c->Mouse(ev); });
}

namespace {
// An empty function stands for the steady clock. As a local static it is constructed on first use,
// whatever the order of static initialisation.
std::function<std::chrono::steady_clock::time_point()>& transientClock() {
  static std::function<std::chrono::steady_clock::time_point()> clock;
  return clock;
}
std::chrono::steady_clock::time_point transientNow() {
  return transientClock() ? transientClock()() : std::chrono::steady_clock::now();
}
}  // namespace

void QtMainWindow::SetTransientClock(std::function<std::chrono::steady_clock::time_point()> clock) {
  transientClock() = std::move(clock);
}

QtMainWindow::QtMainWindow(QtBackend& backend) : backend_(backend), canvas_(new Canvas(*this)) {
  setCentralWidget(canvas_);
  resize(1120, 800);
  // Fires in the event processing of a key poll or a box while the command runs.
  transientTimer_.setSingleShot(true);
  transientTimer_.setInterval(kTransientInterval);
  connect(&transientTimer_, &QTimer::timeout, this, [this] { showHeldTransient(); });
}

// The window keeps only the pointer: the owner must set nullptr before destroying the content, as
// GuiApp's destructor does.
void QtMainWindow::SetContent(WindowContent* content) {
  content_ = content;
  Invalidate();
}
void QtMainWindow::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }
std::string QtMainWindow::Caption() const { return windowTitle().toStdString(); }
void QtMainWindow::SetMenuBar(const plat::MenuBar& bar) {
  menu_ = bar;
  rebuildMenu();
}
// Needed after a change made through MenuBar(), which hands out menu_ itself and leaves the Qt
// menus as they were.
void QtMainWindow::MenuChanged() { rebuildMenu(); }

namespace {
// A menu text for Qt: '&' marks the mnemonic as in the resources, but an '&' before a blank
// stands for itself ("fit & residuals").
QString MenuText(const std::string& text) {
  QString t = QString::fromStdString(text);
  // "fit & residuals" becomes "fit && residuals", which Qt shows with one '&'; "&Global" has no
  // blank after the '&' and keeps its mnemonic.
  t.replace("& ", "&& ");
  return t;
}

void addItems(QtMainWindow& w, QMenu* menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& it : items) {
    switch (it.kind) {
      case MenuItem::Kind::Separator: menu->addSeparator(); break;
      case MenuItem::Kind::Popup: addItems(w, menu->addMenu(MenuText(it.text)), it.items); break;
      case MenuItem::Kind::Command: {
        QAction* a = menu->addAction(MenuText(it.text));
        a->setCheckable(it.checked);
        a->setChecked(it.checked);
        a->setEnabled(!it.grayed);
        // The id is copied because the item belongs to menu_, which the command may replace while
        // the action still exists.
        int id = it.id;
        QObject::connect(a, &QAction::triggered, &w, [&w, id] { w.RunCommand(id); });
        break;
      }
    }
  }
}
}  // namespace

void QtMainWindow::rebuildMenu() {
  // The old menus may be delivering the signal that led here: delete them later.
  for (QAction* a : menuBar()->actions())
    if (QMenu* m = a->menu()) m->deleteLater();
  menuBar()->clear();
  for (const MenuItem& p : menu_.popups) {
    if (p.kind == MenuItem::Kind::Popup) {
      addItems(*this, menuBar()->addMenu(MenuText(p.text)), p.items);
    } else if (p.kind == MenuItem::Kind::Command) {
      // A command on the bar itself ("&Global Parameters").
      QAction* a = menuBar()->addAction(MenuText(p.text));
      a->setEnabled(!p.grayed);
      int id = p.id;
      QObject::connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
  }
}

void QtMainWindow::AcceptFiles(bool on) {
  acceptFiles_ = on;
  setAcceptDrops(on);
}

// dirty_ is atomic, so a worker can set it directly; only the widget call has to go to the UI
// thread. Qt merges pending updates, so several calls in a row can end in a single Render.
void QtMainWindow::Invalidate() {
  dirty_ = true;
  if (OnUiThread()) canvas_->update();
  else backend_.runOnUiThread([this] { canvas_->update(); }, false);
}

// Unlike paintEvent, this renders even while a command runs and whether or not dirty_ is set.
void QtMainWindow::UpdateNow() {
  if (!OnUiThread()) {
    backend_.runOnUiThread([this] { UpdateNow(); }, false);
    return;
  }
  if (rendering_) return;  // asked from inside Paint: the Render under way draws everything
  Render();
  showNow();
}

void QtMainWindow::showNow() {
  // Inside a paint event a repaint would recurse: the image is shown when that paint ends.
  if (inPaintEvent_) canvas_->update();
  else canvas_->repaint();
}

// With drawings at 0, 40 and 100 ms of a command, the first is shown because transientShown_ is
// empty, the second is held and starts the timer, and the third is shown because a full 100 ms
// have passed; it also stops the timer, as the image already contains the second.
void QtMainWindow::showTransient() {
  if (!InCommand() || inPaintEvent_) {
    showNow();
    return;
  }
  const auto now = transientNow();
  if (!transientShown_ || now - *transientShown_ >= kTransientInterval) {
    transientHeld_ = false;
    transientTimer_.stop();
    transientShown_ = now;
    showNow();
    return;
  }
  transientHeld_ = true;
  // A running timer is left alone: restarting it at each drawing would put the display off for as
  // long as drawings kept coming.
  if (!transientTimer_.isActive()) transientTimer_.start();
}

void QtMainWindow::showHeldTransient() {
  transientTimer_.stop();
  if (!transientHeld_) return;
  transientHeld_ = false;
  // Counts as a showing, so the next drawing of the command waits a full interval from here.
  transientShown_ = transientNow();
  showNow();
}

gdi::Size QtMainWindow::ClientSize() const {
  if (isVisible()) return {canvas_->width(), canvas_->height()};
  // Before the window is shown the canvas is not laid out yet: the window less its menu bar.
  return {width(), height() - menuBar()->sizeHint().height()};
}

void QtMainWindow::Render() {
  if (rendering_) return;  // reached from inside Paint: the Render under way draws everything
  QSize size = canvas_->size();
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::white);
  // Cleared before Paint, so that an Invalidate made while painting still asks for another Render.
  dirty_ = false;
  if (!content_) return;
  QPainterDC dc(image_);
  SetMainWindowMapping(dc, size.width(), size.height());
  // From here on DrawTransient uses this DC, since an image can have only one active painter.
  rendering_ = &dc;
  try {
    content_->Paint(dc, size.width(), size.height());
  } catch (const plat::CommandAbandoned&) {
    // The failure has reported it; the picture stays as far as it was drawn.
  }
  rendering_ = nullptr;
}

void QtMainWindow::DrawTransient(const gdi::Metafile& m) {
  if (rendering_) {
    // Buttons and texts drawn through ClientDC during Paint: into the open painter, in
    // client pixels, leaving the painter's mapping as it was.
    rendering_->SaveDC();
    rendering_->SetMapMode(gdi::MM_TEXT);
    rendering_->SetWindowOrg(0, 0);
    rendering_->SetViewportOrg(0, 0);
    rendering_->PlayMetafile(m);
    rendering_->RestoreDC();
    return;
  }
  if (image_.isNull()) return;
  {
    // The block ends this painter before showTransient, whose repaint may lead to a Render that
    // opens its own.
    QPainterDC dc(image_);
    dc.PlayMetafile(m);
  }
  showTransient();
}

std::unique_ptr<gdi::DC> QtMainWindow::ClientDC() {
  return std::make_unique<gdi::SinkDC>([this](gdi::Metafile&& m) {
    if (OnUiThread()) {
      DrawTransient(m);
      return;
    }
    // The posted function can run after this one has returned, so it shares ownership of the
    // metafile.
    auto shared = std::make_shared<gdi::Metafile>(std::move(m));
    backend_.runOnUiThread([this, shared] { DrawTransient(*shared); }, false);
  });
}

int QtMainWindow::SaveBits(const gdi::Rect& r) {
  // The atomic counter gives a worker its handle at once, before the copy has been made.
  int h = nextBits_++;
  // From a worker the copy is queued behind its drawing, so it sees what was drawn before.
  auto copy = [this, h, r] { bits_[h] = {r, image_.copy(r.left, r.top, r.width(), r.height())}; };
  if (OnUiThread()) copy();
  else backend_.runOnUiThread(copy, false);
  return h;
}
// Puts the saved area back where it was taken. The copy stays stored until FreeBits, so a handle
// can be restored repeatedly; an unknown handle is ignored.
void QtMainWindow::RestoreBits(int handle) {
  if (!OnUiThread()) {
    backend_.runOnUiThread([this, handle] { RestoreBits(handle); }, false);
    return;
  }
  auto f = bits_.find(handle);
  if (f == bits_.end() || image_.isNull()) return;
  {
    QPainter p(&image_);
    p.drawImage(f->second.first.left, f->second.first.top, f->second.second);
  }
  showTransient();
}
void QtMainWindow::FreeBits(int handle) {
  if (!OnUiThread()) {
    backend_.runOnUiThread([this, handle] { FreeBits(handle); }, false);
    return;
  }
  bits_.erase(handle);
}
void QtMainWindow::SetCapture(bool on) {
  // Widgets belong to the UI thread; a worker's request is dropped, not posted.
  if (!OnUiThread()) return;
  if (on) canvas_->grabMouse();
  else canvas_->releaseMouse();
}

void QtMainWindow::RunHandler(const std::function<void()>& f) {
  ++depth_;
  try {
    f();
  } catch (const std::exception& e) {
    // depth_ is still raised while the box is open, so a close requested meanwhile waits for
    // afterCommand.
    backend_.messageBox(std::string("The command was abandoned: ") + e.what(), "Error",
                        MB_OK | MB_ICONHAND, true);
  }
  --depth_;
  afterCommand();
}

// The result comes from DispatchCommand; it is also false without content or when the command ends
// in an exception.
bool QtMainWindow::RunCommand(int id) {
  bool known = false;
  if (content_) RunHandler([&] { known = DispatchCommand(*content_, id); });
  return known;
}

// Does its work only when the outermost handler has returned. Resetting transientShown_ lets the
// first drawing of the next command appear at once. A quit goes before a pending close and cancels
// it, so CanClose is not asked on that path.
void QtMainWindow::afterCommand() {
  if (depth_ > 0) return;
  showHeldTransient();  // the window shows the last state the command drew
  transientShown_.reset();
  backend_.DropPendingKeys();
  if (backend_.quitRequested()) {
    closePending_ = false;
    QApplication::exit(backend_.ExitCode());
    return;
  }
  if (closePending_) {
    // Cleared before close(), so that a refusal by CanClose does not bring the request back after
    // the next command.
    closePending_ = false;
    close();
    return;
  }
  // Catches up on an Invalidate made during the command, when paintEvent would not render.
  if (dirty_) canvas_->update();
}

void QtMainWindow::closeEvent(QCloseEvent* e) {
  if (InCommand()) {
    closePending_ = true;  // honoured when the command has returned
    e->ignore();
    return;
  }
  if (content_ && !content_->CanClose()) {
    e->ignore();
    return;
  }
  e->accept();
}

void QtMainWindow::KeyPress(const KeyEvent& e) {
  // Id 0 means that the table has no entry. A key found there does not reach KeyDown, whatever
  // RunCommand returns.
  if (int id = LookupAccelerator(accel_, e)) {
    RunCommand(id);
    return;
  }
  if (content_) RunHandler([&] { content_->KeyDown(e); });
}

// A key of the accelerator table is the table's, before any shortcut of the same key: the menu
// bar takes Alt and an item's underlined letter ("&Global Parameters"), which would otherwise
// open that item instead of the command the table gives Alt+G.
bool QtMainWindow::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    const KeyEvent k = ToKeyEvent(*static_cast<QKeyEvent*>(e));
    if (k.key != 0 && LookupAccelerator(accel_, k)) {
      // Accepting the override makes Qt deliver the key as an ordinary press, which reaches the
      // table through keyPressEvent and KeyPress.
      e->accept();
      return true;
    }
  }
  return QMainWindow::event(e);
}

void QtMainWindow::keyPressEvent(QKeyEvent* e) {
  KeyEvent k = ToKeyEvent(*e);
  // Keys without a code in ToKeyEvent are left to Qt and do not reach the content.
  if (k.key == 0) {
    QMainWindow::keyPressEvent(e);
    return;
  }
  KeyPress(k);
}

void QtMainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (acceptFiles_ && e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void QtMainWindow::dropEvent(QDropEvent* e) {
  std::vector<std::string> paths;
  // Only local files have a path to pass on; a drop with none of them is not accepted.
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdString());
  if (paths.empty() || !content_) return;
  e->acceptProposedAction();
  RunHandler([&] { content_->DropFiles(paths); });
}

KeyEvent ToKeyEvent(const QKeyEvent& e) {
  KeyEvent k;
  int q = e.key();
  // Qt's codes for A to Z and 0 to 9 equal the virtual key codes, so they pass unchanged. The
  // function keys are shifted: F5 gives VK_F1 + 4.
  if ((q >= Qt::Key_A && q <= Qt::Key_Z) || (q >= Qt::Key_0 && q <= Qt::Key_9)) k.key = q;
  else if (q >= Qt::Key_F1 && q <= Qt::Key_F12) k.key = VK_F1 + (q - Qt::Key_F1);
  else {
    static const std::pair<int, int> keys[] = {
        {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL},
        {Qt::Key_Alt, VK_MENU},       {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
        {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
        {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
        {Qt::Key_Delete, VK_DELETE}};
    for (auto& [qk, vk] : keys)
      if (q == qk) k.key = vk;
  }
  QString t = e.text();
  // -1 stands for a key without text. Characters above 127 come out negative through signed char:
  // 0xE9 gives -23.
  k.ch = t.isEmpty() ? -1 : static_cast<int>(static_cast<signed char>(t.toLatin1().at(0)));
  k.shift = e.modifiers() & Qt::ShiftModifier;
  k.ctrl = e.modifiers() & Qt::ControlModifier;
  k.alt = e.modifiers() & Qt::AltModifier;
  return k;
}

}  // namespace plat::qt
