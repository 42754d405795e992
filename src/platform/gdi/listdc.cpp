/*
 * Turns device-level drawing calls into DrawItem entries in items and lets callers search that
 * list. Each Dev call starts from base(), which stamps the pen, brush and raster mode now in st_,
 * then adds its own geometry and appends the item, so later state changes leave earlier items as
 * they were.
 */
#include "platform/gdi/listdc.h"

namespace plat::gdi {

DrawItem ListDC::base(DrawItem::Kind k) const {
  DrawItem it;
  it.kind = k;
  it.pen = st_.pen;
  it.brush = st_.brush;
  it.rop2 = st_.rop2;
  return it;
}

// The pointers aim into items, so a later drawing call that makes the vector grow leaves them
// dangling; the same holds for findText.
std::vector<const DrawItem*> ListDC::texts() const {
  std::vector<const DrawItem*> out;
  for (auto& it : items)
    if (it.kind == DrawItem::Kind::Text) out.push_back(&it);
  return out;
}

const DrawItem* ListDC::findText(const std::string& s) const {
  for (auto& it : items)
    if (it.kind == DrawItem::Kind::Text && it.text == s) return &it;
  return nullptr;
}

void ListDC::DevPolyline(const std::vector<Point>& pts) {
  DrawItem it = base(DrawItem::Kind::Line);
  it.pts = pts;
  items.push_back(std::move(it));
}
void ListDC::DevPolygon(const std::vector<Point>& pts) {
  DrawItem it = base(DrawItem::Kind::Polygon);
  it.pts = pts;
  items.push_back(std::move(it));
}
void ListDC::DevRectangle(const Rect& r) {
  DrawItem it = base(DrawItem::Kind::Rectangle);
  it.rect = r;
  items.push_back(std::move(it));
}
void ListDC::DevEllipse(const Rect& r) {
  DrawItem it = base(DrawItem::Kind::Ellipse);
  it.rect = r;
  items.push_back(std::move(it));
}
void ListDC::DevFillRect(const Rect& r, const Brush& b) {
  DrawItem it = base(DrawItem::Kind::FillRect);
  it.rect = r;
  // Replaces the current brush that base() copied.
  it.brush = b;
  items.push_back(std::move(it));
}
void ListDC::DevSetPixel(Point p, Color c) {
  DrawItem it = base(DrawItem::Kind::Pixel);
  it.pts = {p};
  it.color = c;
  items.push_back(std::move(it));
}
int ListDC::DevTextOut(Point ref, const std::string& text, int px) {
  DrawItem it = base(DrawItem::Kind::Text);
  int w = EstimateTextWidth(text, px);
  // Integer division splits the height into ascent and descent: px = 12 gives 9 and 2.
  it.pts = {ref, TextBaselineOrigin(ref, st_.textAlign, w, px * 4 / 5, px / 5, st_.font.escapement)};
  it.text = text;
  it.color = st_.textColor;
  it.align = st_.textAlign;
  it.font = st_.font;
  it.fontPixels = px;
  it.bkMode = st_.bkMode;
  it.bkColor = st_.bkColor;
  items.push_back(std::move(it));
  return w;
}

}  // namespace plat::gdi
