// SvgDC: writes the drawing as an SVG document in device units (pixels of a picture of the
// given size). Inverting and XOR operations use the "difference" blend mode, which inverts
// with white and approximates XOR with the pen's colour.
#pragma once

#include <string>

#include "platform/gdi/device.h"

namespace plat::gdi {

class SvgDC : public DeviceDC {
 public:
  SvgDC(int width, int height, Color background = 0xFFFFFF);
  // The finished document.
  std::string Document() const;

 protected:
  void DevPolyline(const std::vector<Point>& pts) override;
  void DevPolygon(const std::vector<Point>& pts) override;
  void DevRectangle(const Rect& r) override;
  void DevEllipse(const Rect& r) override;
  void DevFillRect(const Rect& r, const Brush& b) override;
  void DevSetPixel(Point p, Color c) override;
  int DevTextOut(Point ref, const std::string& text, int px) override;

 private:
  std::string strokeAttrs() const;
  std::string fillAttrs() const;
  int width_, height_;
  std::string body_;
};

// "#rrggbb" of a colour.
std::string CssColor(Color c);

}  // namespace plat::gdi
