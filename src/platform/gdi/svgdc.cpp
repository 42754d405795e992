/*
 * Turns drawing calls into SVG text: each Dev method appends elements to body_, and the
 * constructor puts the background there first, so the order of calls is the stacking order. Pen,
 * brush, font and text settings are read from st_ at the moment of the call, so later changes do
 * not touch elements already written. Document wraps body_ in the header and closing tag without
 * altering it, so it can be taken at any point.
 */
#include "platform/gdi/svgdc.h"

#include <cstdio>

namespace plat::gdi {

std::string CssColor(Color c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

namespace {
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // Other bytes pass through unchanged, so the text must already be in the encoding the
      // document header declares, UTF-8.
      default: out += c;
    }
  }
  return out;
}
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
std::string points(const std::vector<Point>& pts) {
  std::string s;
  // Half a unit moves a corner to the centre of its pixel: (3, 4) becomes "3.5,4.5", so a stroke
  // one unit wide covers that pixel rather than halves of two.
  for (auto& p : pts) s += num(p.x + 0.5) + "," + num(p.y + 0.5) + " ";
  return s;
}
}  // namespace

SvgDC::SvgDC(int width, int height, Color background) : width_(width), height_(height) {
  body_ += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" fill=\"" + CssColor(background) + "\"/>\n";
}

std::string SvgDC::Document() const {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width_) +
         "\" height=\"" + std::to_string(height_) + "\" viewBox=\"0 0 " + std::to_string(width_) +
         " " + std::to_string(height_) + "\">\n" + body_ + "</svg>\n";
}

std::string SvgDC::strokeAttrs() const {
  if (st_.pen.style == PenStyle::Null) return " stroke=\"none\"";
  // White under "difference" gives 255 minus the backdrop: a channel of 32 becomes 223.
  Color c = st_.rop2 == R2_NOT ? 0xFFFFFF : st_.pen.color;
  std::string s = " stroke=\"" + CssColor(c) + "\" stroke-width=\"" + std::to_string(DevicePenWidth()) + "\"";
  if (st_.rop2 != R2_COPYPEN) s += " style=\"mix-blend-mode:difference\"";
  return s;
}

std::string SvgDC::fillAttrs() const {
  // SVG paints a shape without a fill attribute black, so a hollow brush has to say "none".
  if (st_.brush.style == BrushStyle::Hollow) return " fill=\"none\"";
  return " fill=\"" + CssColor(st_.brush.color) + "\"";
}

void SvgDC::DevPolyline(const std::vector<Point>& pts) {
  body_ += "<polyline points=\"" + points(pts) + "\" fill=\"none\"" + strokeAttrs() + "/>\n";
}
void SvgDC::DevPolygon(const std::vector<Point>& pts) {
  body_ += "<polygon points=\"" + points(pts) + "\" fill-rule=\"evenodd\"" + fillAttrs() + strokeAttrs() + "/>\n";
}
void SvgDC::DevRectangle(const Rect& r) {
  // The right and bottom edges are exclusive: for 10 to 20 the outline runs from 10.5 to 19.5, and
  // a pen one unit wide covers pixels 10 to 19.
  body_ += "<rect x=\"" + num(r.left + 0.5) + "\" y=\"" + num(r.top + 0.5) + "\" width=\"" +
           num(r.width() - 1) + "\" height=\"" + num(r.height() - 1) + "\"" + fillAttrs() + strokeAttrs() + "/>\n";
}
void SvgDC::DevEllipse(const Rect& r) {
  body_ += "<ellipse cx=\"" + num((r.left + r.right) / 2.0) + "\" cy=\"" + num((r.top + r.bottom) / 2.0) +
           "\" rx=\"" + num(r.width() / 2.0) + "\" ry=\"" + num(r.height() / 2.0) + "\"" + fillAttrs() +
           strokeAttrs() + "/>\n";
}
void SvgDC::DevFillRect(const Rect& r, const Brush& b) {
  body_ += "<rect x=\"" + num(r.left) + "\" y=\"" + num(r.top) + "\" width=\"" + num(r.width()) +
           "\" height=\"" + num(r.height()) + "\" fill=\"" + CssColor(b.color) + "\"/>\n";
}
void SvgDC::DevSetPixel(Point p, Color c) {
  body_ += "<rect x=\"" + num(p.x) + "\" y=\"" + num(p.y) + "\" width=\"1\" height=\"1\" fill=\"" +
           CssColor(c) + "\"/>\n";
}

int SvgDC::DevTextOut(Point ref, const std::string& text, int px) {
  int w = EstimateTextWidth(text, px);
  const char* anchor = "start";
  if ((st_.textAlign & TA_HMASK) == TA_CENTER) anchor = "middle";
  if ((st_.textAlign & TA_HMASK) == TA_RIGHT) anchor = "end";
  const char* baseline = "text-before-edge";
  if ((st_.textAlign & TA_VMASK) == TA_BASELINE) baseline = "alphabetic";
  if ((st_.textAlign & TA_VMASK) == TA_BOTTOM) baseline = "text-after-edge";
  std::string rot;
  // The escapement counts tenths of a degree anticlockwise while SVG rotates clockwise, hence the
  // sign: 900 becomes a rotation of -90 about the reference point.
  if (st_.font.escapement != 0)
    rot = " transform=\"rotate(" + num(-st_.font.escapement / 10.0) + " " + num(ref.x) + " " + num(ref.y) + ")\"";
  if (st_.bkMode == OPAQUE) {
    // With px = 20 the ascent is 16 and the descent 4, so the box starts 16 above the baseline and
    // is 20 high. It is placed upright and then takes the same transform as the text.
    Point o = TextBaselineOrigin(ref, st_.textAlign, w, px * 4 / 5, px / 5, 0);
    body_ += "<rect x=\"" + num(o.x) + "\" y=\"" + num(o.y - px * 4 / 5) + "\" width=\"" + num(w) +
             "\" height=\"" + num(px) + "\" fill=\"" + CssColor(st_.bkColor) + "\"" + rot + "/>\n";
  }
  body_ += "<text x=\"" + num(ref.x) + "\" y=\"" + num(ref.y) + "\" font-size=\"" + num(px) +
           "\" font-family=\"" + (st_.font.family == FontFamily::Serif ? "serif" : "sans-serif") +
           "\" font-weight=\"" + std::to_string(st_.font.weight) + "\" fill=\"" + CssColor(st_.textColor) +
           "\" text-anchor=\"" + anchor + "\" dominant-baseline=\"" + baseline + "\"" + rot + ">" +
           escape(text) + "</text>\n";
  return w;
}

}  // namespace plat::gdi
