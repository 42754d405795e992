// The headless main window: keeps the content's last painted picture (a metafile in the
// logical space) and the transient drawing made after it, takes injected mouse, key, drop and
// command events, and renders what is shown to PNG or SVG. A long command draws without
// repainting (a fit shows its progress at every step, a Monte-Carlo analysis runs hundreds of
// fits): once the transient drawing held exceeds a budget, its older part is dropped (rendered
// into the picture's pixels first when pictures may be asked for), so the window holds one
// picture and a bounded list however long the command runs.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/metafile.h"
#include "platform/gdi/raster.h"
#include "platform/ui/window.h"

namespace plat::headless {

class HeadlessBackend;

// One transient drawing after the last paint: a drawing in client pixels, or a copy or
// restore of a pixel rectangle.
struct TransientItem {
  enum class Kind { Draw, SaveBits, RestoreBits };
  Kind kind = Kind::Draw;
  gdi::Metafile drawing;  // Draw: self-contained, in client pixels
  int handle = 0;         // SaveBits, RestoreBits
  gdi::Rect rect;         // SaveBits
};

class HeadlessWindow : public WindowHost {
 public:
  explicit HeadlessWindow(HeadlessBackend& owner) : owner_(owner) {}

  void SetContent(WindowContent* content) override;
  WindowContent* Content() const override;
  void SetCaption(const std::string& caption) override;
  std::string Caption() const override;
  void SetMenuBar(const plat::MenuBar& bar) override;
  plat::MenuBar& MenuBar() override { return menu_; }
  void MenuChanged() override;
  void SetAccelerators(const AcceleratorTable& table) override;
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

  // Test and script side. Events run on the calling thread (the user-interface thread); a
  // repaint requested by the handler follows when it returns.
  void SetClientSize(int width, int height);
  bool Command(int id);
  // Mouse event at client pixel (x, y).
  void Mouse(MouseEvent::Kind kind, int x, int y, unsigned modKeys = 0);
  // A key press between commands: an accelerator runs its command, any other key goes to the
  // content's KeyDown.
  void Key(const KeyEvent& e);
  // Dropped files; false when the window does not accept files.
  bool Drop(const std::vector<std::string>& paths);
  // Repaints when a repaint was requested (or nothing was painted yet).
  void ProcessPending();

  // The picture shown: the last paint (logical space, mapped onto the client size it was
  // painted for) and the transient drawing after it.
  gdi::MetafileHandle Painted() const;
  // The transient drawing still held as drawings: all of it since the last paint, unless
  // older drawing was folded into the picture's pixels (FoldedCount).
  std::vector<TransientItem> Transient() const;
  // Transient drawings folded into pixels since the last paint.
  std::size_t FoldedCount() const;
  // The memory the window holds for what it shows beyond the last paint: the transient
  // drawings, the folded pixels and the saved pixel rectangles, in bytes.
  std::size_t RetainedBytes() const;
  // Older transient drawing is folded once the drawings held exceed `bytes`.
  static constexpr std::size_t kTransientBudget = std::size_t{4} << 20;
  void SetTransientBudget(std::size_t bytes);
  // Whether older drawing is rendered into pixels before it is dropped, so that a picture taken
  // later shows it. Rendering costs far more than recording: it is asked for only where a
  // picture may follow (a script with picture lines); without it the folded drawing is gone.
  void KeepFoldedPixels(bool keep);
  int PaintCount() const;
  bool Captured() const;
  bool AcceptsFiles() const;
  void Reset();  // no content, no menu, nothing painted, default size

  // Renders what is shown (after any pending repaint) on a white client area. The SVG leaves
  // out saved and restored pixel rectangles and the drawing folded into pixels.
  gdi::Image RenderImage();
  std::string RenderSvg();
  bool SavePng(const std::string& path);
  bool SaveSvg(const std::string& path);

  // Adds transient drawing (client pixels); from a worker thread it is queued to the
  // user-interface thread.
  void AddTransient(TransientItem item);

 private:
  using SavedBits = std::map<int, std::pair<gdi::Rect, gdi::Image>>;
  void paintNow();
  void foldOldest();  // with mu_ held
  gdi::Image picture() const;  // the last paint with the folded drawing, in client pixels
  static void playTransient(gdi::Image& img, const std::vector<TransientItem>& items,
                            std::size_t count, SavedBits& saved);

  HeadlessBackend& owner_;
  mutable std::recursive_mutex mu_;
  WindowContent* content_ = nullptr;
  std::string caption_;
  plat::MenuBar menu_;
  AcceleratorTable accel_;
  bool acceptFiles_ = false;
  bool dirty_ = true;
  bool captured_ = false;
  int width_ = 1120, height_ = 800;
  gdi::MetafileHandle painted_;
  std::vector<TransientItem> transient_;
  std::size_t transientBytes_ = 0;
  std::size_t budget_ = kTransientBudget;
  bool keepPixels_ = false;
  std::optional<gdi::Image> folded_;  // the last paint and the folded drawing
  std::size_t foldedCount_ = 0;
  SavedBits foldedBits_;  // pixel rectangles saved by folded drawing
  std::vector<int> freedBits_;  // freed handles whose copy is not folded yet
  int paints_ = 0;
  int nextBits_ = 1;
};

}  // namespace plat::headless
