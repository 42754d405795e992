// DeviceDC: the common base of the DCs that draw (lists, rasteriser, SVG, Qt painter). It keeps
// the state and the mapping, turns logical coordinates into device units and calls the
// primitives below, which see device units and the current state.
#pragma once

#include <vector>

#include "platform/gdi/gdi.h"

namespace plat::gdi {

class DeviceDC : public DC {
 public:
  Pen SelectPen(const Pen& p) override;
  Brush SelectBrush(const Brush& b) override;
  Font SelectFont(const Font& f) override;
  Color SetTextColor(Color c) override;
  Color SetBkColor(Color c) override;
  int SetBkMode(int mode) override;
  unsigned SetTextAlign(unsigned align) override;
  int SetROP2(int rop) override;
  int SetMapMode(int mode) override;
  Size SetWindowExt(int cx, int cy) override;
  Size SetViewportExt(int cx, int cy) override;
  Point SetWindowOrg(int x, int y) override;
  Point SetViewportOrg(int x, int y) override;
  void SaveDC() override;
  void RestoreDC() override;
  Point MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Polyline(const std::vector<Point>& pts) override;
  void Polygon(const std::vector<Point>& pts) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void FillRect(const Rect& r, const Brush& b) override;
  void SetPixel(int x, int y, Color c) override;
  void TextOut(int x, int y, const std::string& text) override;
  const DCState& State() const override { return st_; }

  // The pen width in device pixels (at least 1).
  int DevicePenWidth() const;
  // The font height in device pixels (at least 1).
  int DeviceFontHeight() const;

 protected:
  // Primitives in device units. A polyline of two points is a line; the last point of a
  // polyline is excluded. Rectangles arrive normalised (left ≤ right, top ≤ bottom).
  virtual void DevPolyline(const std::vector<Point>& pts) = 0;
  virtual void DevPolygon(const std::vector<Point>& pts) = 0;
  virtual void DevRectangle(const Rect& r) = 0;
  virtual void DevEllipse(const Rect& r) = 0;
  virtual void DevFillRect(const Rect& r, const Brush& b) = 0;
  virtual void DevSetPixel(Point p, Color c) = 0;
  // Draws text at the reference point `ref` with the current alignment, font (height `px`
  // pixels), colours and background mode; returns the advance in device pixels.
  virtual int DevTextOut(Point ref, const std::string& text, int px) = 0;

  DCState st_;

 private:
  std::vector<DCState> saved_;
};

}  // namespace plat::gdi
