/*
 * Draws device-unit shapes into an Image in software. Most RasterDC operations work in two steps:
 * they gather the covered pixels in a vector, then pass it to apply, which clips to the image and
 * combines the colour with what is there. Shapes are filled before they are outlined, so the pen
 * ends up on top. DevFillRect and DevSetPixel bypass apply and overwrite directly. RasterDC holds
 * the Image by reference, so the image must outlive it.
 */
#include "platform/gdi/raster.h"

#include "platform/gdi/font5x7.h"

#include <algorithm>
#include <cmath>

namespace plat::gdi {

// The result keeps the full size of r, with white where r leaves the image, so pasting it at
// (r.left, r.top) puts each pixel back in place. An inverted r gives an empty image.
Image Image::copy(const Rect& r) const {
  Image part(std::max(0, r.width()), std::max(0, r.height()), 0xFFFFFF);
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x)
      if (contains(r.left + x, r.top + y)) part.at(x, y) = at(r.left + x, r.top + y);
  return part;
}

void Image::paste(const Image& part, int x0, int y0) {
  for (int y = 0; y < part.height; ++y)
    for (int x = 0; x < part.width; ++x)
      if (contains(x0 + x, y0 + y)) at(x0 + x, y0 + y) = part.at(x, y);
}

namespace {
bool lessPoint(const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

}  // namespace

// dy is kept negative, so err balances both axes in integers. From (0,0) to (4,2) the output is
// (0,0), (1,1), (2,1), (3,2); equal end points give nothing.
void LinePixels(Point a, Point b, std::vector<Point>& out) {
  int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  Point p = a;
  while (!(p.x == b.x && p.y == b.y)) {
    out.push_back(p);
    // Saved first because both tests must see the error from before either step.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      p.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      p.y += sy;
    }
  }
}

namespace {

// Pixel centres inside the polygon (even-odd rule).
void scanFill(const std::vector<std::pair<double, double>>& poly, int ymin, int ymax,
              std::vector<Point>& out) {
  std::vector<double> xs;
  for (int y = ymin; y <= ymax; ++y) {
    double cy = y + 0.5;
    xs.clear();
    for (std::size_t i = 0, n = poly.size(); i < n; ++i) {
      auto [x1, y1] = poly[i];
      auto [x2, y2] = poly[(i + 1) % n];
      // The half-open test counts a vertex lying on the scan line once, and it rejects horizontal
      // edges, so y2 − y1 is never zero here.
      if ((y1 <= cy) != (y2 <= cy)) xs.push_back(x1 + (cy - y1) * (x2 - x1) / (y2 - y1));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Picks pixels whose centre lies in the span, left end included and right end not: crossings
      // at 2.0 and 5.0 fill 2, 3 and 4, while a start at 2.6 begins at 3. Shapes sharing an edge
      // therefore do not overlap.
      int from = static_cast<int>(std::ceil(xs[k] - 0.5));
      int to = static_cast<int>(std::ceil(xs[k + 1] - 0.5));
      for (int x = from; x < to; ++x) out.push_back({x, y});
    }
  }
}
}  // namespace

void RasterDC::penLine(Point a, Point b, std::vector<Point>& out) const {
  std::vector<Point> centre;
  LinePixels(a, b, centre);
  int w = DevicePenWidth();
  if (w <= 1) {
    out.insert(out.end(), centre.begin(), centre.end());
    return;
  }
  // Stamps a w × w square on each centre pixel: w = 3 covers offsets −1 to 1, w = 2 covers −1 and
  // 0. Neighbouring stamps overlap, which apply has to sort out.
  int lo = -(w / 2), hi = lo + w;
  for (const Point& p : centre)
    for (int dy = lo; dy < hi; ++dy)
      for (int dx = lo; dx < hi; ++dx) out.push_back({p.x + dx, p.y + dy});
}

void RasterDC::apply(std::vector<Point>& pts, Color c, int rop) {
  // Inverting or XORing a pixel twice would restore it, so duplicates are removed; sorting makes
  // them adjacent for std::unique. Plain copying can repeat harmlessly and skips the cost.
  if (rop != R2_COPYPEN) {
    std::sort(pts.begin(), pts.end(), lessPoint);
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  }
  for (const Point& p : pts) {
    if (!img_.contains(p.x, p.y)) continue;
    Color& d = img_.at(p.x, p.y);
    switch (rop) {
      // The mask keeps the unused top byte zero: white 0xFFFFFF becomes 0, not 0xFF000000.
      case R2_NOT: d = ~d & 0xFFFFFF; break;
      case R2_XORPEN: d = (d ^ c) & 0xFFFFFF; break;
      default: d = c; break;
    }
  }
}

void RasterDC::fillPolygon(const std::vector<Point>& pts, std::vector<Point>& out) const {
  std::vector<std::pair<double, double>> poly;
  // Needs at least one point. Rows are clipped to the image below; columns are left for apply to
  // clip.
  int ymin = pts[0].y, ymax = pts[0].y;
  for (const Point& p : pts) {
    poly.emplace_back(p.x, p.y);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  scanFill(poly, std::max(ymin, 0), std::min(ymax, img_.height - 1), out);
}

void RasterDC::DevPolyline(const std::vector<Point>& pts) {
  std::vector<Point> px;
  // Each segment omits its end, so a joint comes from the next segment alone and the last point of
  // the polyline is not drawn by a thin pen.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) penLine(pts[i], pts[i + 1], px);
  apply(px, st_.pen.color, st_.rop2);
}

void RasterDC::DevPolygon(const std::vector<Point>& pts) {
  if (st_.brush.style == BrushStyle::Solid) {
    std::vector<Point> fill;
    fillPolygon(pts, fill);
    apply(fill, st_.brush.color, st_.rop2);
  }
  if (st_.pen.style == PenStyle::Null) return;
  std::vector<Point> px;
  // The modulo closes the outline with an edge from the last corner to the first.
  for (std::size_t i = 0; i < pts.size(); ++i) penLine(pts[i], pts[(i + 1) % pts.size()], px);
  apply(px, st_.pen.color, st_.rop2);
}

void RasterDC::DevRectangle(const Rect& r) {
  if (r.right - r.left < 1 || r.bottom - r.top < 1) return;
  if (st_.brush.style == BrushStyle::Solid) {
    std::vector<Point> fill;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) fill.push_back({x, y});
    apply(fill, st_.brush.color, st_.rop2);
  }
  if (st_.pen.style == PenStyle::Null) return;
  // The outline lies inside the rectangle: columns left … right − 1, rows top … bottom − 1.
  int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  std::vector<Point> px;
  // Running round in one direction lets each side supply the corner that the side before it left
  // out.
  penLine({l, t}, {rr, t}, px);
  penLine({rr, t}, {rr, b}, px);
  penLine({rr, b}, {l, b}, px);
  penLine({l, b}, {l, t}, px);
  // In a 1 × 1 rectangle all four sides have equal ends and yield nothing, so its pixel is added
  // here.
  if (l == rr && t == b) px.push_back({l, t});
  apply(px, st_.pen.color, st_.rop2);
}

void RasterDC::DevEllipse(const Rect& r) {
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double ax = (r.right - r.left) / 2.0, ay = (r.bottom - r.top) / 2.0;
  if (ax <= 0 || ay <= 0) return;
  // Tests the pixel's centre. For a 4 × 4 box, pixel (0,0) gives 0.5625 + 0.5625 = 1.125 and is
  // outside; (1,0) gives 0.625 and is inside.
  auto inside = [&](int x, int y) {
    double u = (x + 0.5 - cx) / ax, v = (y + 0.5 - cy) / ay;
    return u * u + v * v <= 1.0;
  };
  std::vector<Point> fill, edge;
  // With a null pen w is 0, the border loop never runs and all inside pixels go to fill.
  int w = st_.pen.style == PenStyle::Null ? 0 : DevicePenWidth();
  // Only the pixels of the image: a mark far larger than the window fills no more than it.
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, img_.height); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, img_.width); ++x) {
      if (!inside(x, y)) continue;
      bool border = false;
      // A border pixel has the outside within w steps along an axis. The test uses the ellipse,
      // not the image, so a shape cut off by the image edge gets no outline there.
      for (int d = 1; d <= w && !border; ++d)
        border = !inside(x - d, y) || !inside(x + d, y) || !inside(x, y - d) || !inside(x, y + d);
      (border ? edge : fill).push_back({x, y});
    }
  if (st_.brush.style == BrushStyle::Solid) apply(fill, st_.brush.color, st_.rop2);
  if (w > 0) apply(edge, st_.pen.color, st_.rop2);
  else if (st_.brush.style == BrushStyle::Solid) apply(edge, st_.brush.color, st_.rop2);
}

void RasterDC::DevFillRect(const Rect& r, const Brush& b) {
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, img_.height); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, img_.width); ++x) img_.at(x, y) = b.color;
}

void RasterDC::DevSetPixel(Point p, Color c) {
  if (img_.contains(p.x, p.y)) img_.at(p.x, p.y) = c;
}

int RasterDC::DevTextOut(Point ref, const std::string& text, int px) {
  int w = EstimateTextWidth(text, px);
  int ascent = px * 4 / 5, descent = px / 5;
  Point o = TextBaselineOrigin(ref, st_.textAlign, w, ascent, descent, st_.font.escapement);
  // Escapement is in tenths of a degree, counter-clockwise: 900 gives a quarter turn, so at(10, 0)
  // lies 10 pixels above o.
  double a = st_.font.escapement * M_PI / 1800.0, c = std::cos(a), s = std::sin(a);
  // (along, up) in the text's frame → device pixels.
  auto at = [&](double along, double up) {
    return std::pair<double, double>{o.x + along * c - up * s, o.y - along * s - up * c};
  };
  auto quad = [&](double a0, double a1, double u0, double u1, Color col) {
    std::vector<std::pair<double, double>> poly = {at(a0, u0), at(a1, u0), at(a1, u1), at(a0, u1)};
    double ymin = poly[0].second, ymax = ymin;
    for (auto& p : poly) {
      ymin = std::min(ymin, p.second);
      ymax = std::max(ymax, p.second);
    }
    std::vector<Point> pts;
    scanFill(poly, std::max(0, static_cast<int>(std::floor(ymin))),
             std::min(img_.height - 1, static_cast<int>(std::ceil(ymax))), pts);
    // Text is always copied, whatever rop2 says.
    apply(pts, col, R2_COPYPEN);
  };
  // Must come before the glyphs, or it would cover them.
  if (st_.bkMode == OPAQUE) quad(0, w, -descent, ascent, st_.bkColor);
  // Glyphs of the 5 × 7 font: a cell of 6 × 7 dots stretched over the character's width and
  // the ascent; the bottom row sits on the baseline.
  double cw = px / 2.0, dx = cw / 6.0, dy = ascent / 7.0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char* g = Glyph5x7(text[i]);
    for (int col = 0; col < 5; ++col)
      for (int row = 0; row < 7; ++row)
        if (g[col] >> row & 1) {
          // Each column is a byte whose bit 0 is the top dot, so row 0 starts 6 · dy above the
          // baseline and row 6 on it. The sixth dot column stays blank as the gap between
          // characters.
          double a0 = i * cw + col * dx, u0 = (6 - row) * dy;
          quad(a0, a0 + dx, u0, u0 + dy, st_.textColor);
        }
  }
  return w;
}

}  // namespace plat::gdi
