#include "platform/gdi/sinkdc.h"

namespace plat::gdi {

void SinkDC::draw(bool withFont, int px, Record&& op) {
  // Each piece selects the state it needs, so the pieces can follow one another: while a
  // metafile is played they are appended to its drawing where they stand; else each goes to the
  // sink alone, its records in one allocation (a run's progress lines come here several times
  // for each step of its solver, and a played curve once for each of its segments).
  Metafile single;
  Metafile& m = batching_ ? batch_ : single;
  if (!batching_) m.records.reserve(withFont ? 8 + 1 : 3 + 1);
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
  m.records.push_back(std::move(op));
  if (!batching_) sink_(std::move(single));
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
  draw(false, 0, op::Polyline{pts});
}
void SinkDC::DevPolygon(const std::vector<Point>& pts) {
  draw(false, 0, op::Polygon{pts});
}
void SinkDC::DevRectangle(const Rect& r) {
  draw(false, 0, op::Rectangle{r});
}
void SinkDC::DevEllipse(const Rect& r) {
  draw(false, 0, op::Ellipse{r});
}
void SinkDC::DevFillRect(const Rect& r, const Brush& b) {
  draw(false, 0, op::FillRect{r, b});
}
void SinkDC::DevSetPixel(Point p, Color c) {
  draw(false, 0, op::SetPixel{p, c});
}
int SinkDC::DevTextOut(Point ref, const std::string& text, int px) {
  draw(true, px, op::TextOut{ref, text});
  return EstimateTextWidth(text, px);
}

}  // namespace plat::gdi
