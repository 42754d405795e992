/*
 * Draws shapes given in device coordinates into a QImage, in two ways. Lines up to one pixel wide
 * and single pixels are written straight into the image memory, so gdi::LinePixels decides which
 * pixels they cover; wide lines, fills, ellipses and text go through a QPainter that stays open
 * for the object's lifetime. The pen, brush, raster mode and font come from st_, and the drawing
 * methods set what they need on the painter before using it, because an earlier call may have left
 * other settings.
 */
#include "platform/qt/painterdc.h"

#include <QFont>
#include <QFontMetrics>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "platform/gdi/raster.h"

namespace plat::qt {

QColor ToQColor(gdi::Color c) { return QColor(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c)); }

QPainterDC::QPainterDC(QImage& img) : img_(img), painter_(&img) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

// Ends painting before the image is used elsewhere; Render and DrawTransient rely on this.
QPainterDC::~QPainterDC() { painter_.end(); }

namespace {
QPainter::CompositionMode modeOf(int rop) {
  switch (rop) {
    case gdi::R2_NOT: return QPainter::RasterOp_NotDestination;
    case gdi::R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}
QPolygon toPolygon(const std::vector<gdi::Point>& pts) {
  QPolygon poly;
  for (auto& p : pts) poly << QPoint(p.x, p.y);
  return poly;
}
}  // namespace

void QPainterDC::setupPainter(bool withPen, bool withBrush) {
  if (withPen && st_.pen.style == gdi::PenStyle::Solid) {
    QPen pen(ToQColor(st_.pen.color));
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
    pen.setWidth(DevicePenWidth() > 1 ? DevicePenWidth() : 0);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
  } else {
    painter_.setPen(Qt::NoPen);
  }
  if (withBrush && st_.brush.style == gdi::BrushStyle::Solid) painter_.setBrush(ToQColor(st_.brush.color));
  else painter_.setBrush(Qt::NoBrush);
  painter_.setCompositionMode(modeOf(st_.rop2));
}

void QPainterDC::pixels(const std::vector<gdi::Point>& pts, gdi::Color c, int rop) {
  std::vector<gdi::Point> sorted = pts;
  // Under NOT or XOR a pixel written twice returns to its old colour, so points where segments
  // meet or cross must count once. Sorting by row, then column, puts equal points side by side, as
  // std::unique requires.
  if (rop != gdi::R2_COPYPEN) {
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  }
  QRgb pen = ToQColor(c).rgb();
  for (const gdi::Point& p : sorted) {
    // Direct writes bypass the painter's clipping, so points outside the image are skipped here.
    if (p.x < 0 || p.y < 0 || p.x >= img_.width() || p.y >= img_.height()) continue;
    QRgb* line = reinterpret_cast<QRgb*>(img_.scanLine(p.y));
    QRgb& d = line[p.x];
    switch (rop) {
      case gdi::R2_NOT: d = 0xFF000000u | (~d & 0x00FFFFFFu); break;
      // The top byte is forced to FF to keep the pixel opaque. Red FF0000 over white FFFFFF gives
      // 00FFFF, and drawing it again restores white.
      case gdi::R2_XORPEN: d = 0xFF000000u | ((d ^ pen) & 0x00FFFFFFu); break;
      default: d = pen; break;
    }
  }
}

void QPainterDC::DevPolyline(const std::vector<gdi::Point>& pts) {
  if (DevicePenWidth() <= 1) {
    std::vector<gdi::Point> px;
    // All segments are collected before pixels() runs, so duplicates are removed across the whole
    // line. Writing i + 1 < size() keeps an empty list from wrapping round.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) gdi::LinePixels(pts[i], pts[i + 1], px);
    pixels(px, st_.pen.color, st_.rop2);
    return;
  }
  setupPainter(true, false);
  painter_.drawPolyline(toPolygon(pts));
}

void QPainterDC::DevPolygon(const std::vector<gdi::Point>& pts) {
  setupPainter(false, true);
  painter_.drawPolygon(toPolygon(pts), Qt::OddEvenFill);
  if (st_.pen.style == gdi::PenStyle::Null) return;
  std::vector<gdi::Point> closed = pts;
  // DevPolyline does not close the figure, so the first point is repeated; with a visible pen, pts
  // must not be empty.
  closed.push_back(pts.front());
  DevPolyline(closed);
}

void QPainterDC::DevRectangle(const gdi::Rect& r) {
  if (r.width() < 1 || r.height() < 1) return;
  setupPainter(false, true);
  painter_.drawRect(QRect(r.left, r.top, r.width(), r.height()));
  if (st_.pen.style == gdi::PenStyle::Null) return;
  // Right and bottom lie outside the rectangle: for 10 to 20 the fill covers 10 to 19, and the
  // outline's far edge is at 19.
  int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  DevPolyline({{l, t}, {rr, t}, {rr, b}, {l, b}, {l, t}});
}

void QPainterDC::DevEllipse(const gdi::Rect& r) {
  setupPainter(true, true);
  // The size is one less because Qt's outline extends a one-pixel pen beyond the given size.
  painter_.drawEllipse(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

// Uses the brush passed in, not the one in st_, and ignores the raster mode.
void QPainterDC::DevFillRect(const gdi::Rect& r, const gdi::Brush& b) {
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.fillRect(QRect(r.left, r.top, r.width(), r.height()), ToQColor(b.color));
}

void QPainterDC::DevSetPixel(gdi::Point p, gdi::Color c) { pixels({p}, c, gdi::R2_COPYPEN); }

int QPainterDC::DevTextOut(gdi::Point ref, const std::string& text, int px) {
  QFont font(st_.font.family == gdi::FontFamily::Serif ? "Serif" : "Sans Serif");
  font.setStyleHint(st_.font.family == gdi::FontFamily::Serif ? QFont::Serif : QFont::SansSerif);
  // A height of 20 gives a 16-pixel font; max keeps tiny heights from reaching 0, which Qt does
  // not accept.
  font.setPixelSize(std::max(1, px * 4 / 5));  // the cell height includes the internal leading
  font.setWeight(static_cast<QFont::Weight>(std::clamp(st_.font.weight, 100, 900)));
  font.setItalic(st_.font.italic);
  QFontMetrics fm(font);
  QString s = QString::fromLocal8Bit(text.c_str());
  int w = fm.horizontalAdvance(s);
  gdi::Point o = gdi::TextBaselineOrigin(ref, st_.textAlign, w, fm.ascent(), fm.descent(), st_.font.escapement);
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.translate(o.x, o.y);
  // Escapement is in tenths of a degree counter-clockwise, while Qt turns clockwise: 900 becomes
  // -90, and the text runs upwards.
  painter_.rotate(-st_.font.escapement / 10.0);
  if (st_.bkMode == gdi::OPAQUE)
    painter_.fillRect(QRect(0, -fm.ascent(), w, fm.ascent() + fm.descent()), ToQColor(st_.bkColor));
  painter_.setFont(font);
  painter_.setPen(ToQColor(st_.textColor));
  painter_.drawText(0, 0, s);
  // Drops the shift and rotation, which would otherwise move later shapes.
  painter_.restore();
  return w;
}

}  // namespace plat::qt
