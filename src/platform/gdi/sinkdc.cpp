#include "platform/gdi/sinkdc.h"

namespace plat::gdi {

Metafile SinkDC::begin(bool withFont, int px) const {
  Metafile m;
  // The state records and the one operation after them, in one allocation: a run's progress
  // lines come here several times for each step of its solver.
  m.records.reserve(withFont ? 8 + 1 : 3 + 1);
  m.records.push_back(op::SelectPen{Pen{st_.pen.style, DevicePenWidth() > 1 ? DevicePenWidth() : st_.pen.width, st_.pen.color}});
  m.records.push_back(op::SelectBrush{st_.brush});
  m.records.push_back(op::Rop2{st_.rop2});
  if (withFont) {
    Font f = st_.font;
    f.height = px;
    m.records.push_back(op::SelectFont{f});
    m.records.push_back(op::TextColor{st_.textColor});
    m.records.push_back(op::BkColor{st_.bkColor});
    m.records.push_back(op::BkMode{st_.bkMode});
    m.records.push_back(op::TextAlign{st_.textAlign & ~static_cast<unsigned>(TA_UPDATECP)});
  }
  return m;
}

void SinkDC::deliver(Metafile&& m) {
  if (!batching_) {
    sink_(std::move(m));
    return;
  }
  // Every piece selects the state it needs, so the pieces can follow one another.
  for (auto& r : m.records) batch_.records.push_back(std::move(r));
}

void SinkDC::PlayMetafile(const Metafile& mf) {
  if (batching_) {  // a metafile inside the one being played
    DeviceDC::PlayMetafile(mf);
    return;
  }
  batching_ = true;
  batch_ = Metafile();
  try {
    DeviceDC::PlayMetafile(mf);
  } catch (...) {
    batching_ = false;
    throw;
  }
  batching_ = false;
  if (!batch_.empty()) sink_(std::move(batch_));
  batch_ = Metafile();
}

void SinkDC::DevPolyline(const std::vector<Point>& pts) {
  Metafile m = begin();
  m.records.push_back(op::Polyline{pts});
  deliver(std::move(m));
}
void SinkDC::DevPolygon(const std::vector<Point>& pts) {
  Metafile m = begin();
  m.records.push_back(op::Polygon{pts});
  deliver(std::move(m));
}
void SinkDC::DevRectangle(const Rect& r) {
  Metafile m = begin();
  m.records.push_back(op::Rectangle{r});
  deliver(std::move(m));
}
void SinkDC::DevEllipse(const Rect& r) {
  Metafile m = begin();
  m.records.push_back(op::Ellipse{r});
  deliver(std::move(m));
}
void SinkDC::DevFillRect(const Rect& r, const Brush& b) {
  Metafile m = begin();
  m.records.push_back(op::FillRect{r, b});
  deliver(std::move(m));
}
void SinkDC::DevSetPixel(Point p, Color c) {
  Metafile m = begin();
  m.records.push_back(op::SetPixel{p, c});
  deliver(std::move(m));
}
int SinkDC::DevTextOut(Point ref, const std::string& text, int px) {
  Metafile m = begin(true, px);
  m.records.push_back(op::TextOut{ref, text});
  deliver(std::move(m));
  return EstimateTextWidth(text, px);
}

}  // namespace plat::gdi
