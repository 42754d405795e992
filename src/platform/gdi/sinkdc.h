// SinkDC: a DC that turns every drawing call into a small self-contained metafile in device
// units (the state it needs, then the one operation) and hands it to a sink. The back ends use
// it for the transient overlay: the sink draws at once, or queues the drawing when it comes
// from a worker thread. A played metafile reaches the sink as one drawing (a frame of many
// symbols is shown once, not once per symbol).
#pragma once

#include <functional>

#include "platform/gdi/device.h"
#include "platform/gdi/metafile.h"

namespace plat::gdi {

class SinkDC : public DeviceDC {
 public:
  using Sink = std::function<void(Metafile&&)>;
  explicit SinkDC(Sink sink) : sink_(std::move(sink)) {}
  void PlayMetafile(const Metafile& mf) override;

 protected:
  void DevPolyline(const std::vector<Point>& pts) override;
  void DevPolygon(const std::vector<Point>& pts) override;
  void DevRectangle(const Rect& r) override;
  void DevEllipse(const Rect& r) override;
  void DevFillRect(const Rect& r, const Brush& b) override;
  void DevSetPixel(Point p, Color c) override;
  int DevTextOut(Point ref, const std::string& text, int px) override;

 private:
  // The state the operation needs (the font's with text) and the operation: to the sink, or
  // onto the drawing of the metafile being played.
  void draw(bool withFont, int px, Record&& op);
  Sink sink_;
  bool batching_ = false;
  Metafile batch_;
};

}  // namespace plat::gdi
