// ListDC: an inspectable DC for tests. Every drawing call becomes one Item in device units
// with the state it was drawn with, so a test can ask where a label landed or which colour a
// line had after a metafile was replayed through a mapping.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/device.h"

namespace plat::gdi {

struct DrawItem {
  enum class Kind { Line, Polygon, Rectangle, Ellipse, FillRect, Pixel, Text };
  Kind kind = Kind::Line;
  std::vector<Point> pts;  // Line: the polyline's points (a line has two); Polygon: corners
  Rect rect;               // Rectangle, Ellipse, FillRect
  Pen pen;
  Brush brush;             // Rectangle, Ellipse, Polygon: the current brush; FillRect: its own
  Color color = 0;         // Pixel colour; Text colour
  int rop2 = R2_COPYPEN;
  // Text: reference point in pts[0], the left end of its baseline in pts[1] (with the
  // estimated metrics), the text, alignment, font and its height in pixels.
  std::string text;
  unsigned align = 0;
  Font font;
  int fontPixels = 0;
  int bkMode = OPAQUE;
  Color bkColor = 0;
};

class ListDC : public DeviceDC {
 public:
  std::vector<DrawItem> items;

  // The text items, in drawing order.
  std::vector<const DrawItem*> texts() const;
  // The first text item whose text equals `s`, or null.
  const DrawItem* findText(const std::string& s) const;

 protected:
  void DevPolyline(const std::vector<Point>& pts) override;
  void DevPolygon(const std::vector<Point>& pts) override;
  void DevRectangle(const Rect& r) override;
  void DevEllipse(const Rect& r) override;
  void DevFillRect(const Rect& r, const Brush& b) override;
  void DevSetPixel(Point p, Color c) override;
  int DevTextOut(Point ref, const std::string& text, int px) override;

 private:
  DrawItem base(DrawItem::Kind k) const;
};

}  // namespace plat::gdi
