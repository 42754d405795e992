// QPainterDC: draws the DC operations into a QImage with QPainter. One-pixel lines are set
// pixel by pixel with the same rule as the rest of the layer (end pixel excluded), so that an
// inverting line drawn twice restores the picture exactly.
#pragma once

#include <QImage>
#include <QPainter>

#include "platform/gdi/device.h"

namespace plat::qt {

class QPainterDC : public gdi::DeviceDC {
 public:
  explicit QPainterDC(QImage& img);
  ~QPainterDC() override;

 protected:
  void DevPolyline(const std::vector<gdi::Point>& pts) override;
  void DevPolygon(const std::vector<gdi::Point>& pts) override;
  void DevRectangle(const gdi::Rect& r) override;
  void DevEllipse(const gdi::Rect& r) override;
  void DevFillRect(const gdi::Rect& r, const gdi::Brush& b) override;
  void DevSetPixel(gdi::Point p, gdi::Color c) override;
  int DevTextOut(gdi::Point ref, const std::string& text, int px) override;

 private:
  void setupPainter(bool withPen, bool withBrush);
  void pixels(const std::vector<gdi::Point>& pts, gdi::Color c, int rop);
  QImage& img_;
  QPainter painter_;
};

QColor ToQColor(gdi::Color c);

}  // namespace plat::qt
