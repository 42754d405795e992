/*
 * Builds the window's current look on demand, as pixels or as SVG, by playing the last full paint
 * and then the transient drawings in their order. Both ways first run pending work, then use
 * copies of the window's state, so rendering does not alter the stored drawings.
 */
#include "platform/gdi/raster.h"
#include "platform/gdi/svgdc.h"
#include "platform/headless/window.h"
#include "platform/sys/files.h"

namespace plat::headless {

gdi::Image HeadlessWindow::picture() const {
  std::lock_guard lk(mu_);
  // folded_ already contains the full paint and the oldest drawings, so only the remaining ones
  // need playing on top.
  if (folded_) return *folded_;
  gdi::Image img(width_, height_);
  gdi::RasterDC dc(img);
  SetMainWindowMapping(dc, width_, height_);
  if (painted_) dc.PlayMetafile(*painted_);
  return img;
}

void HeadlessWindow::playTransient(gdi::Image& img, const std::vector<TransientItem>& items,
                                   std::size_t count, SavedBits& saved) {
  gdi::RasterDC pixels(img);  // client pixels
  for (std::size_t k = 0; k < count && k < items.size(); ++k) {
    const TransientItem& it = items[k];
    switch (it.kind) {
      case TransientItem::Kind::Draw: pixels.PlayMetafile(it.drawing); break;
      // Copies the pixels as they stand at this point of the sequence, which is why items must be
      // played in order.
      case TransientItem::Kind::SaveBits: saved[it.handle] = {it.rect, img.copy(it.rect)}; break;
      case TransientItem::Kind::RestoreBits:
        if (auto f = saved.find(it.handle); f != saved.end())
          img.paste(f->second.second, f->second.first.left, f->second.first.top);
        break;
    }
  }
}

gdi::Image HeadlessWindow::RenderImage() {
  ProcessPending();
  std::vector<TransientItem> transient;
  SavedBits saved;
  gdi::Image img;
  {
    std::lock_guard lk(mu_);
    img = picture();
    transient = transient_;
    // Restores may refer to copies whose save was already folded, so those are the starting set.
    saved = foldedBits_;
  }
  playTransient(img, transient, transient.size(), saved);
  return img;
}

std::string HeadlessWindow::RenderSvg() {
  ProcessPending();
  gdi::Size size = ClientSize();
  gdi::MetafileHandle painted = Painted();
  std::vector<TransientItem> transient = Transient();
  gdi::SvgDC dc(size.cx, size.cy);
  SetMainWindowMapping(dc, size.cx, size.cy);
  if (painted) dc.PlayMetafile(*painted);
  // Transient drawings are in client pixels, unlike the main paint.
  dc.SetMapMode(gdi::MM_TEXT);
  for (const TransientItem& it : transient)
    if (it.kind == TransientItem::Kind::Draw) dc.PlayMetafile(it.drawing);
  return dc.Document();
}

bool HeadlessWindow::SavePng(const std::string& path) { return gdi::WritePng(path, RenderImage()); }
bool HeadlessWindow::SaveSvg(const std::string& path) { return WriteFileAtomic(path, RenderSvg()); }

}  // namespace plat::headless
