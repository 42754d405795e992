/*
 * Implements the drawing calls of a DC once for its back ends: each call maps its logical
 * coordinates with the current state, then hands device units to a Dev primitive. Setters swap a
 * field of st_ and return the old value, which lets callers put it back. The state is read at the
 * moment of drawing, so mapping and pen must be set before the call they are meant for.
 */
#include "platform/gdi/device.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plat::gdi {

Pen DeviceDC::SelectPen(const Pen& p) { return std::exchange(st_.pen, p); }
Brush DeviceDC::SelectBrush(const Brush& b) { return std::exchange(st_.brush, b); }
Font DeviceDC::SelectFont(const Font& f) { return std::exchange(st_.font, f); }
Color DeviceDC::SetTextColor(Color c) { return std::exchange(st_.textColor, c); }
Color DeviceDC::SetBkColor(Color c) { return std::exchange(st_.bkColor, c); }
int DeviceDC::SetBkMode(int mode) { return std::exchange(st_.bkMode, mode); }
unsigned DeviceDC::SetTextAlign(unsigned align) { return std::exchange(st_.textAlign, align); }
int DeviceDC::SetROP2(int rop) { return std::exchange(st_.rop2, rop); }
int DeviceDC::SetMapMode(int mode) { return std::exchange(st_.mapMode, mode); }
Size DeviceDC::SetWindowExt(int cx, int cy) {
  if (cx == 0 || cy == 0) return st_.windowExt;  // a zero extent would divide by zero
  return std::exchange(st_.windowExt, Size{cx, cy});
}
Size DeviceDC::SetViewportExt(int cx, int cy) {
  return std::exchange(st_.viewportExt, Size{cx, cy});
}
Point DeviceDC::SetWindowOrg(int x, int y) { return std::exchange(st_.windowOrg, Point{x, y}); }
Point DeviceDC::SetViewportOrg(int x, int y) {
  return std::exchange(st_.viewportOrg, Point{x, y});
}
void DeviceDC::SaveDC() { saved_.push_back(st_); }
void DeviceDC::RestoreDC() {
  // An unmatched RestoreDC is ignored and leaves the state as it is.
  if (saved_.empty()) return;
  st_ = saved_.back();
  saved_.pop_back();
}

int DeviceDC::DevicePenWidth() const {
  // Widths 0 and 1 stay one pixel at any scale. A width of 3 at scale 2.5 gives 7.5, rounded to 8.
  if (st_.pen.width <= 1) return 1;
  return std::max(1, static_cast<int>(std::lround(st_.pen.width * DeviceScaleX(st_))));
}
int DeviceDC::DeviceFontHeight() const {
  // The sign of the height is dropped, and tiny scales still give one pixel.
  return std::max(1, static_cast<int>(std::lround(std::abs(st_.font.height) * DeviceScaleY(st_))));
}

Point DeviceDC::MoveTo(int x, int y) { return std::exchange(st_.position, Point{x, y}); }

void DeviceDC::LineTo(int x, int y) {
  Point a = LogicalToDevice(st_, st_.position), b = LogicalToDevice(st_, {x, y});
  // The position is logical and moves even with a null pen, so the next LineTo starts in the right
  // place.
  st_.position = {x, y};
  if (st_.pen.style == PenStyle::Null) return;
  DevPolyline({a, b});
}

void DeviceDC::Polyline(const std::vector<Point>& pts) {
  if (pts.size() < 2 || st_.pen.style == PenStyle::Null) return;
  std::vector<Point> d;
  d.reserve(pts.size());
  for (auto& p : pts) d.push_back(LogicalToDevice(st_, p));
  DevPolyline(d);
}

void DeviceDC::Polygon(const std::vector<Point>& pts) {
  // Unlike Polyline, a null pen doesn't end the call here, because a polygon can still be filled.
  if (pts.size() < 2) return;
  std::vector<Point> d;
  d.reserve(pts.size());
  for (auto& p : pts) d.push_back(LogicalToDevice(st_, p));
  DevPolygon(d);
}

namespace {
Rect normalised(Point a, Point b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}
}  // namespace

void DeviceDC::Rectangle(int l, int t, int r, int b) {
  // A negative extent mirrors an axis and swaps the mapped corners, so they are sorted again after
  // mapping.
  DevRectangle(normalised(LogicalToDevice(st_, {l, t}), LogicalToDevice(st_, {r, b})));
}
void DeviceDC::Ellipse(int l, int t, int r, int b) {
  // The size is scaled as a length, not as the difference of two rounded corners: ellipses of
  // one logical size (the marks of a curve) come out equally large wherever they stand.
  Rect d = normalised(LogicalToDevice(st_, {l, t}), LogicalToDevice(st_, {r, b}));
  // At scale 1.5, a width of 5 from x = 0 would map to 0 and 8, but from x = 1 to 2 and 9, one
  // pixel narrower. Scaling the length gives 8 in both cases.
  d.right = d.left + static_cast<int>(std::lround(std::abs(r - l) * DeviceScaleX(st_)));
  d.bottom = d.top + static_cast<int>(std::lround(std::abs(b - t) * DeviceScaleY(st_)));
  DevEllipse(d);
}
void DeviceDC::FillRect(const Rect& r, const Brush& b) {
  if (b.style == BrushStyle::Hollow) return;
  DevFillRect(normalised(LogicalToDevice(st_, {r.left, r.top}),
                         LogicalToDevice(st_, {r.right, r.bottom})),
              b);
}
void DeviceDC::SetPixel(int x, int y, Color c) { DevSetPixel(LogicalToDevice(st_, {x, y}), c); }

void DeviceDC::TextOut(int x, int y, const std::string& text) {
  // With TA_UPDATECP the arguments x and y are ignored and the text starts at the current
  // position.
  bool updateCp = (st_.textAlign & TA_UPDATECP) != 0;
  Point ref = LogicalToDevice(st_, updateCp ? st_.position : Point{x, y});
  int advance = DevTextOut(ref, text, DeviceFontHeight());
  if (updateCp) {
    double sx = DeviceScaleX(st_);
    // The advance comes back in pixels and the position is logical: 30 pixels at scale 2 move it
    // by 15. A zero viewport extent makes the scale 0, and 1 is used instead to avoid dividing by
    // it.
    st_.position.x += static_cast<int>(std::lround(advance / (sx > 0 ? sx : 1.0)));
  }
}

}  // namespace plat::gdi
