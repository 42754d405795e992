/*
 * Keeps a window in memory as the recording of its last full paint plus a list of transient
 * drawings made since. Input methods pass events to the content and then call ProcessPending,
 * which runs queued work and repaints if something marked the window dirty. Drawing from other
 * threads is posted to the user-interface thread. When the list exceeds its byte budget,
 * foldOldest removes the oldest items, merging them into an image if pixels are kept; a full paint
 * discards the list and the image alike.
 */
#include "platform/headless/window.h"

#include <algorithm>

#include "platform/gdi/sinkdc.h"
#include "platform/headless/headless.h"
#include "platform/threads.h"

namespace plat::headless {

namespace {

// What a drawing holds in memory, near enough to budget by.
std::size_t DrawingBytes(const gdi::Metafile& m) {
  // Capacities rather than sizes, because they reflect what is allocated. Nested drawings are
  // added recursively, and one played twice counts twice.
  std::size_t n = sizeof(gdi::Metafile) + m.records.capacity() * sizeof(gdi::Record);
  for (const gdi::Record& r : m.records) {
    if (auto* p = std::get_if<gdi::op::Polyline>(&r))
      n += p->pts.capacity() * sizeof(gdi::Point);
    else if (auto* g = std::get_if<gdi::op::Polygon>(&r))
      n += g->pts.capacity() * sizeof(gdi::Point);
    else if (auto* t = std::get_if<gdi::op::TextOut>(&r))
      n += t->text.capacity();
    else if (auto* q = std::get_if<gdi::op::Play>(&r); q && q->mf)
      n += DrawingBytes(*q->mf);
  }
  return n;
}

std::size_t ItemBytes(const TransientItem& it) {
  // An item embeds its Metafile, and DrawingBytes counts that structure again, so it is taken off
  // once.
  return sizeof(TransientItem) - sizeof(gdi::Metafile) + DrawingBytes(it.drawing);
}

std::size_t ImageBytes(const gdi::Image& img) { return img.pixels.capacity() * sizeof(gdi::Color); }

}  // namespace

void HeadlessWindow::SetContent(WindowContent* content) {
  std::lock_guard lk(mu_);
  // Only the pointer is kept and nothing here deletes it: the content must outlive its use, until
  // it is replaced or Reset clears it.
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
  // Recorded after the lock is released. The back end's clear() holds its own lock while it takes
  // this one, so the opposite order could deadlock.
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
// Walks submenus depth first and lists only commands, so checked ids 3 and 7 give "3,7" whichever
// popup holds them.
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
    // Posted without waiting: on a worker thread this returns before the paint has happened.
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
  // The callback captures this window, so the DC must not outlive it.
  return std::make_unique<gdi::SinkDC>([this](gdi::Metafile&& m) {
    TransientItem it;
    it.drawing = std::move(m);
    AddTransient(std::move(it));
  });
}

// Queues a marker only; the pixels are copied when the list is played. The handle is drawn at once
// on the calling thread, so a worker can use it before its marker has been queued.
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
void HeadlessWindow::FreeBits(int handle) {
  if (!OnUiThread()) {  // after the drawing the worker queued before it
    owner_.runOnUiThread([this, handle] { FreeBits(handle); }, false);
    return;
  }
  std::lock_guard lk(mu_);
  // A copy already folded can go now, since the drawings before this call have no further use for
  // it. An unknown handle falls through and changes nothing.
  if (foldedBits_.erase(handle)) return;
  // The copy is still a drawing: forgotten when it is folded.
  for (const TransientItem& it : transient_)
    if (it.kind == TransientItem::Kind::SaveBits && it.handle == handle)
      freedBits_.push_back(handle);
}
void HeadlessWindow::SetCapture(bool on) {
  std::lock_guard lk(mu_);
  captured_ = on;
}

void HeadlessWindow::AddTransient(TransientItem item) {
  if (!OnUiThread()) {
    // std::function needs a copyable callable, so the item travels behind a shared pointer and is
    // moved out when the task runs.
    auto shared = std::make_shared<TransientItem>(std::move(item));
    owner_.runOnUiThread([this, shared] { AddTransient(std::move(*shared)); }, false);
    return;
  }
  std::lock_guard lk(mu_);
  // Measured before the move, which may empty the drawing.
  transientBytes_ += ItemBytes(item);
  transient_.push_back(std::move(item));
  if (transientBytes_ > budget_) foldOldest();
}

// Callers hold mu_. Going down to half the budget leaves room, so that the next small drawing does
// not fold again: with a budget of 100 and five items of 30, the total falls from 150 to 30 and
// four items go.
void HeadlessWindow::foldOldest() {
  // The oldest drawings, down to half the budget, go into the pixels in the order drawn.
  std::size_t count = 0, bytes = transientBytes_;
  while (count < transient_.size() && bytes > budget_ / 2) bytes -= ItemBytes(transient_[count++]);
  if (count == 0) return;
  // Without kept pixels the oldest items are simply dropped and only counted.
  if (keepPixels_) {
    // The first fold starts from the full paint; later ones continue on the same image.
    if (!folded_) folded_ = picture();
    playTransient(*folded_, transient_, count, foldedBits_);
  }
  transient_.erase(transient_.begin(), transient_.begin() + static_cast<std::ptrdiff_t>(count));
  transientBytes_ = bytes;
  foldedCount_ += count;
  // Copies freed while they were drawings are dropped now that they are pixels.
  auto stillDrawing = [&](int h) {
    return std::any_of(transient_.begin(), transient_.end(), [h](const TransientItem& it) {
      return it.kind == TransientItem::Kind::SaveBits && it.handle == h;
    });
  };
  // Has to follow the erase above, because stillDrawing searches what is left in the list. A freed
  // copy whose save is still listed must wait, or playing that save later would store it again.
  std::erase_if(freedBits_, [&](int h) {
    if (stillDrawing(h)) return false;
    foldedBits_.erase(h);
    return true;
  });
}

void HeadlessWindow::SetTransientBudget(std::size_t bytes) {
  std::lock_guard lk(mu_);
  budget_ = bytes;
  if (transientBytes_ > budget_) foldOldest();
}

void HeadlessWindow::KeepFoldedPixels(bool keep) {
  std::lock_guard lk(mu_);
  // Takes effect at the next fold: items folded while this is off leave no pixels behind.
  keepPixels_ = keep;
}

void HeadlessWindow::SetClientSize(int width, int height) {
  std::lock_guard lk(mu_);
  if (width == width_ && height == height_) return;
  // Sizes below 1 become 1, so the window has at least one pixel each way.
  width_ = width > 0 ? width : 1;
  height_ = height > 0 ? height : 1;
  dirty_ = true;
}

// Takes what it needs under the lock and calls Paint without it, so other threads are not held up
// by the content. Without content, an empty recording becomes the painted picture.
void HeadlessWindow::paintNow() {
  WindowContent* content;
  int w, h;
  {
    std::lock_guard lk(mu_);
    content = content_;
    w = width_;
    h = height_;
    // A full repaint supersedes all transient drawing.
    transient_.clear();
    transientBytes_ = 0;
    folded_.reset();
    foldedCount_ = 0;
    foldedBits_.clear();
    freedBits_.clear();
    // Cleared before Paint runs, so an Invalidate made during painting stays pending for the next
    // ProcessPending.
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
  // Comes before the dirty check, because queued work may itself invalidate the window.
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
  // Runs even for an unknown command, so pending work and paints are not left behind.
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
  // A nonzero id uses up the key: the content gets no KeyDown, even if the command turns out to be
  // unknown.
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
std::size_t HeadlessWindow::FoldedCount() const {
  std::lock_guard lk(mu_);
  return foldedCount_;
}
std::size_t HeadlessWindow::RetainedBytes() const {
  std::lock_guard lk(mu_);
  // The full paint itself is not counted, only what has been drawn since and the saved copies.
  std::size_t n = transientBytes_ + (folded_ ? ImageBytes(*folded_) : 0);
  for (const auto& [h, bits] : foldedBits_) n += ImageBytes(bits.second);
  return n;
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
  // The back end calls this with its own lock held, so nothing is recorded here. nextBits_ keeps
  // counting, so a handle from before the reset cannot match a new copy.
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
  transientBytes_ = 0;
  budget_ = kTransientBudget;
  keepPixels_ = false;
  folded_.reset();
  foldedCount_ = 0;
  foldedBits_.clear();
  freedBits_.clear();
  paints_ = 0;
}

}  // namespace plat::headless
