// The headless main window: keeps the content's last painted picture (a metafile in the
// logical space) and the transient drawing made after it, takes injected mouse, key, drop and
// command events, and renders what is shown to PNG or SVG.
#pragma once

#include <mutex>
#include <string>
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
  std::vector<TransientItem> Transient() const;
  int PaintCount() const;
  bool Captured() const;
  bool AcceptsFiles() const;
  void Reset();  // no content, no menu, nothing painted, default size

  // Renders what is shown (after any pending repaint) on a white client area. The SVG leaves
  // out saved and restored pixel rectangles.
  gdi::Image RenderImage();
  std::string RenderSvg();
  bool SavePng(const std::string& path);
  bool SaveSvg(const std::string& path);

  // Adds transient drawing (client pixels); from a worker thread it is queued to the
  // user-interface thread.
  void AddTransient(TransientItem item);

 private:
  void paintNow();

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
  int paints_ = 0;
  int nextBits_ = 1;
};

}  // namespace plat::headless
