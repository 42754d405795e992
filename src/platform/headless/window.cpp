#include "platform/headless/window.h"

#include "platform/gdi/sinkdc.h"
#include "platform/headless/headless.h"
#include "platform/threads.h"

namespace plat::headless {

void HeadlessWindow::SetContent(WindowContent* content) {
  std::lock_guard lk(mu_);
  content_ = content;
  dirty_ = true;
}
WindowContent* HeadlessWindow::Content() const {
  std::lock_guard lk(mu_);
  return content_;
}
void HeadlessWindow::SetCaption(const std::string& caption) {
  {
    std::lock_guard lk(mu_);
    caption_ = caption;
  }
  owner_.record({"caption", caption, "", "", 0, true});
}
std::string HeadlessWindow::Caption() const {
  std::lock_guard lk(mu_);
  return caption_;
}
void HeadlessWindow::SetMenuBar(const plat::MenuBar& bar) {
  {
    std::lock_guard lk(mu_);
    menu_ = bar;
  }
  MenuChanged();
}

namespace {
void describe(const std::vector<MenuItem>& items, std::string& checked, std::string& grayed) {
  for (const MenuItem& it : items) {
    if (it.kind == MenuItem::Kind::Popup) describe(it.items, checked, grayed);
    if (it.kind != MenuItem::Kind::Command) continue;
    if (it.checked) checked += (checked.empty() ? "" : ",") + std::to_string(it.id);
    if (it.grayed) grayed += (grayed.empty() ? "" : ",") + std::to_string(it.id);
  }
}
}  // namespace

void HeadlessWindow::MenuChanged() {
  std::string checked, grayed, name;
  {
    std::lock_guard lk(mu_);
    describe(menu_.popups, checked, grayed);
    name = menu_.name;
  }
  owner_.record({"menu", name, "checked " + checked + "; grayed " + grayed, "", 0, true});
}
void HeadlessWindow::SetAccelerators(const AcceleratorTable& table) {
  std::lock_guard lk(mu_);
  accel_ = table;
}
void HeadlessWindow::AcceptFiles(bool on) {
  std::lock_guard lk(mu_);
  acceptFiles_ = on;
}
void HeadlessWindow::Invalidate() {
  std::lock_guard lk(mu_);
  dirty_ = true;
}
void HeadlessWindow::UpdateNow() {
  if (!OnUiThread()) {
    owner_.runOnUiThread([this] { UpdateNow(); }, false);
    return;
  }
  paintNow();
}
gdi::Size HeadlessWindow::ClientSize() const {
  std::lock_guard lk(mu_);
  return {width_, height_};
}

std::unique_ptr<gdi::DC> HeadlessWindow::ClientDC() {
  return std::make_unique<gdi::SinkDC>([this](gdi::Metafile&& m) {
    TransientItem it;
    it.drawing = std::move(m);
    AddTransient(std::move(it));
  });
}

int HeadlessWindow::SaveBits(const gdi::Rect& r) {
  TransientItem it;
  it.kind = TransientItem::Kind::SaveBits;
  it.rect = r;
  {
    std::lock_guard lk(mu_);
    it.handle = nextBits_++;
  }
  int h = it.handle;
  AddTransient(std::move(it));
  return h;
}
void HeadlessWindow::RestoreBits(int handle) {
  TransientItem it;
  it.kind = TransientItem::Kind::RestoreBits;
  it.handle = handle;
  AddTransient(std::move(it));
}
void HeadlessWindow::FreeBits(int) {}
void HeadlessWindow::SetCapture(bool on) {
  std::lock_guard lk(mu_);
  captured_ = on;
}

void HeadlessWindow::AddTransient(TransientItem item) {
  if (!OnUiThread()) {
    auto shared = std::make_shared<TransientItem>(std::move(item));
    owner_.runOnUiThread([this, shared] { AddTransient(std::move(*shared)); }, false);
    return;
  }
  std::lock_guard lk(mu_);
  transient_.push_back(std::move(item));
}

void HeadlessWindow::SetClientSize(int width, int height) {
  std::lock_guard lk(mu_);
  if (width == width_ && height == height_) return;
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  dirty_ = true;
}

void HeadlessWindow::paintNow() {
  WindowContent* content;
  int w, h;
  {
    std::lock_guard lk(mu_);
    content = content_;
    w = width_;
    h = height_;
    transient_.clear();  // a full repaint supersedes all transient drawing
    dirty_ = false;
    ++paints_;
  }
  gdi::RecordingDC rec;
  SetMainWindowMapping(rec, w, h);
  if (content) content->Paint(rec, w, h);
  gdi::MetafileHandle mf = rec.Close();
  std::lock_guard lk(mu_);
  painted_ = mf;
}

void HeadlessWindow::ProcessPending() {
  owner_.pumpUi();
  bool dirty;
  {
    std::lock_guard lk(mu_);
    dirty = dirty_;
  }
  if (dirty) paintNow();
}

bool HeadlessWindow::Command(int id) {
  WindowContent* content = Content();
  bool known = content && DispatchCommand(*content, id);
  ProcessPending();
  return known;
}

void HeadlessWindow::Mouse(MouseEvent::Kind kind, int x, int y, unsigned modKeys) {
  if (WindowContent* content = Content()) content->Mouse({kind, {x, y}, modKeys});
  ProcessPending();
}

void HeadlessWindow::Key(const KeyEvent& e) {
  AcceleratorTable table;
  {
    std::lock_guard lk(mu_);
    table = accel_;
  }
  if (int id = LookupAccelerator(table, e)) {
    Command(id);
    return;
  }
  if (WindowContent* content = Content()) content->KeyDown(e);
  ProcessPending();
}

bool HeadlessWindow::Drop(const std::vector<std::string>& paths) {
  if (!AcceptsFiles()) return false;
  if (WindowContent* content = Content()) content->DropFiles(paths);
  ProcessPending();
  return true;
}

gdi::MetafileHandle HeadlessWindow::Painted() const {
  std::lock_guard lk(mu_);
  return painted_;
}
std::vector<TransientItem> HeadlessWindow::Transient() const {
  std::lock_guard lk(mu_);
  return transient_;
}
int HeadlessWindow::PaintCount() const {
  std::lock_guard lk(mu_);
  return paints_;
}
bool HeadlessWindow::Captured() const {
  std::lock_guard lk(mu_);
  return captured_;
}
bool HeadlessWindow::AcceptsFiles() const {
  std::lock_guard lk(mu_);
  return acceptFiles_;
}
void HeadlessWindow::Reset() {
  std::lock_guard lk(mu_);
  content_ = nullptr;
  caption_.clear();
  menu_ = plat::MenuBar();
  accel_ = AcceleratorTable();
  acceptFiles_ = false;
  dirty_ = true;
  captured_ = false;
  width_ = 1120;
  height_ = 800;
  painted_.reset();
  transient_.clear();
  paints_ = 0;
}

}  // namespace plat::headless
