// A small rasteriser for the DC operations, used by the headless back end to render the main
// window's picture to PNG without a GUI toolkit. Texts are drawn as one block per character
// (the glyphs' places, not their shapes).
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/device.h"

namespace plat::gdi {

// Pixels as 0x00BBGGRR, row by row from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<Color> pixels;
  Image() = default;
  Image(int w, int h, Color fill = 0xFFFFFF)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Color at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  Color& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Copies the pixels of `r` (clipped to the image) out, and back.
  Image copy(const Rect& r) const;
  void paste(const Image& part, int x, int y);
};

class RasterDC : public DeviceDC {
 public:
  explicit RasterDC(Image& img) : img_(img) {}

 protected:
  void DevPolyline(const std::vector<Point>& pts) override;
  void DevPolygon(const std::vector<Point>& pts) override;
  void DevRectangle(const Rect& r) override;
  void DevEllipse(const Rect& r) override;
  void DevFillRect(const Rect& r, const Brush& b) override;
  void DevSetPixel(Point p, Color c) override;
  int DevTextOut(Point ref, const std::string& text, int px) override;

 private:
  // Pixels of one operation are gathered first, so that an inverting operation inverts each
  // pixel once.
  void penLine(Point a, Point b, std::vector<Point>& out) const;
  void apply(std::vector<Point>& pts, Color c, int rop);
  void fillPolygon(const std::vector<Point>& pts, std::vector<Point>& out) const;
  Image& img_;
};

// The pixels of a one-pixel line from a towards b, b itself left out (Bresenham).
void LinePixels(Point a, Point b, std::vector<Point>& out);

// Encodes an image as PNG (8-bit RGB, stored deflate blocks).
std::string EncodePng(const Image& img);
bool WritePng(const std::string& path, const Image& img);

}  // namespace plat::gdi
