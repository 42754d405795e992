/*
 * Records DC calls as a list of variant records and plays such a list back into another DC. The
 * RecordingDC setters append a record, then update st_ and hand back the value they replaced;
 * polylines and closed shapes only append. Coordinates are stored as given, with the mapping state
 * tracked but not applied. Close() wraps the list in a shared handle, and ReplayInto passes the
 * records to the matching DC methods in recorded order, which matters because drawing records
 * depend on the state records before them.
 */
#include "platform/gdi/metafile.h"

#include <utility>

namespace plat::gdi {

namespace {
// Merges the lambdas given to std::visit into one callable by inheriting from each and pulling in
// its call operator, so overload resolution on the record's type picks the handler.
template <class... Ts>
struct overloaded : Ts... {
  using Ts::operator()...;
};
// Lets overloaded{...} deduce its bases from the lambdas, whose types cannot be named.
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;
}  // namespace

// std::visit needs a handler for each alternative of Record, so adding an op without a lambda here
// fails to compile. dc must not be the recorder that owns this list, since appending would disturb
// the loop.
void Metafile::ReplayInto(DC& dc) const {
  for (const Record& r : records) {
    std::visit(overloaded{
                   [&](const op::SelectPen& o) { dc.SelectPen(o.pen); },
                   [&](const op::SelectBrush& o) { dc.SelectBrush(o.brush); },
                   [&](const op::SelectFont& o) { dc.SelectFont(o.font); },
                   [&](const op::TextColor& o) { dc.SetTextColor(o.color); },
                   [&](const op::BkColor& o) { dc.SetBkColor(o.color); },
                   [&](const op::BkMode& o) { dc.SetBkMode(o.mode); },
                   [&](const op::TextAlign& o) { dc.SetTextAlign(o.align); },
                   [&](const op::Rop2& o) { dc.SetROP2(o.rop); },
                   [&](const op::MapMode& o) { dc.SetMapMode(o.mode); },
                   [&](const op::WindowExt& o) { dc.SetWindowExt(o.ext.cx, o.ext.cy); },
                   [&](const op::ViewportExt& o) { dc.SetViewportExt(o.ext.cx, o.ext.cy); },
                   [&](const op::WindowOrg& o) { dc.SetWindowOrg(o.org.x, o.org.y); },
                   [&](const op::ViewportOrg& o) { dc.SetViewportOrg(o.org.x, o.org.y); },
                   [&](const op::Save&) { dc.SaveDC(); },
                   [&](const op::Restore&) { dc.RestoreDC(); },
                   [&](const op::MoveTo& o) { dc.MoveTo(o.p.x, o.p.y); },
                   [&](const op::LineTo& o) { dc.LineTo(o.p.x, o.p.y); },
                   [&](const op::Polyline& o) { dc.Polyline(o.pts); },
                   [&](const op::Polygon& o) { dc.Polygon(o.pts); },
                   [&](const op::Rectangle& o) { dc.Rectangle(o.r); },
                   [&](const op::Ellipse& o) { dc.Ellipse(o.r); },
                   [&](const op::FillRect& o) { dc.FillRect(o.r, o.brush); },
                   [&](const op::SetPixel& o) { dc.SetPixel(o.p.x, o.p.y, o.color); },
                   [&](const op::TextOut& o) { dc.TextOut(o.p.x, o.p.y, o.text); },
                   [&](const op::Play& o) {
                     // A nested recording goes through PlayMetafile, not ReplayInto, so its state
                     // changes are undone afterwards; a null handle is skipped.
                     if (o.mf) dc.PlayMetafile(*o.mf);
                   },
               },
               r);
  }
}

// After the move the old records are in an unspecified state, so a fresh Metafile is assigned. The
// state and save stack are reset too, so a RestoreDC in the next recording cannot reach a state
// saved in this one.
MetafileHandle RecordingDC::Close() {
  auto out = std::make_shared<Metafile>(std::move(mf_));
  mf_ = Metafile();
  st_ = DCState();
  saved_.clear();
  return out;
}

// Returns the old pen so that a caller can select it again to undo the change; that undo becomes
// one more record.
Pen RecordingDC::SelectPen(const Pen& p) {
  mf_.records.push_back(op::SelectPen{p});
  return std::exchange(st_.pen, p);
}
Brush RecordingDC::SelectBrush(const Brush& b) {
  mf_.records.push_back(op::SelectBrush{b});
  return std::exchange(st_.brush, b);
}
Font RecordingDC::SelectFont(const Font& f) {
  mf_.records.push_back(op::SelectFont{f});
  return std::exchange(st_.font, f);
}
Color RecordingDC::SetTextColor(Color c) {
  mf_.records.push_back(op::TextColor{c});
  return std::exchange(st_.textColor, c);
}
Color RecordingDC::SetBkColor(Color c) {
  mf_.records.push_back(op::BkColor{c});
  return std::exchange(st_.bkColor, c);
}
int RecordingDC::SetBkMode(int mode) {
  mf_.records.push_back(op::BkMode{mode});
  return std::exchange(st_.bkMode, mode);
}
unsigned RecordingDC::SetTextAlign(unsigned align) {
  mf_.records.push_back(op::TextAlign{align});
  return std::exchange(st_.textAlign, align);
}
int RecordingDC::SetROP2(int rop) {
  mf_.records.push_back(op::Rop2{rop});
  return std::exchange(st_.rop2, rop);
}
int RecordingDC::SetMapMode(int mode) {
  mf_.records.push_back(op::MapMode{mode});
  return std::exchange(st_.mapMode, mode);
}
Size RecordingDC::SetWindowExt(int cx, int cy) {
  mf_.records.push_back(op::WindowExt{{cx, cy}});
  return std::exchange(st_.windowExt, Size{cx, cy});
}
Size RecordingDC::SetViewportExt(int cx, int cy) {
  mf_.records.push_back(op::ViewportExt{{cx, cy}});
  return std::exchange(st_.viewportExt, Size{cx, cy});
}
Point RecordingDC::SetWindowOrg(int x, int y) {
  mf_.records.push_back(op::WindowOrg{{x, y}});
  return std::exchange(st_.windowOrg, Point{x, y});
}
Point RecordingDC::SetViewportOrg(int x, int y) {
  mf_.records.push_back(op::ViewportOrg{{x, y}});
  return std::exchange(st_.viewportOrg, Point{x, y});
}
void RecordingDC::SaveDC() {
  mf_.records.push_back(op::Save{});
  saved_.push_back(st_);
}
void RecordingDC::RestoreDC() {
  // Recorded even when nothing was saved; st_ then stays as it is.
  mf_.records.push_back(op::Restore{});
  if (!saved_.empty()) {
    st_ = saved_.back();
    saved_.pop_back();
  }
}
Point RecordingDC::MoveTo(int x, int y) {
  mf_.records.push_back(op::MoveTo{{x, y}});
  return std::exchange(st_.position, Point{x, y});
}
void RecordingDC::LineTo(int x, int y) {
  mf_.records.push_back(op::LineTo{{x, y}});
  st_.position = {x, y};
}
void RecordingDC::Polyline(const std::vector<Point>& pts) { mf_.records.push_back(op::Polyline{pts}); }
void RecordingDC::Polygon(const std::vector<Point>& pts) { mf_.records.push_back(op::Polygon{pts}); }
void RecordingDC::Rectangle(int l, int t, int r, int b) {
  mf_.records.push_back(op::Rectangle{{l, t, r, b}});
}
void RecordingDC::Ellipse(int l, int t, int r, int b) {
  mf_.records.push_back(op::Ellipse{{l, t, r, b}});
}
void RecordingDC::FillRect(const Rect& r, const Brush& b) { mf_.records.push_back(op::FillRect{r, b}); }
void RecordingDC::SetPixel(int x, int y, Color c) { mf_.records.push_back(op::SetPixel{{x, y}, c}); }
void RecordingDC::TextOut(int x, int y, const std::string& text) {
  mf_.records.push_back(op::TextOut{{x, y}, text});
  // Text moves the current position only under TA_UPDATECP: x grows by the estimated width at the
  // font's height, y stays.
  if (st_.textAlign & TA_UPDATECP) st_.position.x += EstimateTextWidth(text, st_.font.height);
}
void RecordingDC::PlayMetafile(const Metafile& mf) {
  // lock() yields a handle only if a shared_ptr already owns mf, and the record then shares it. A
  // metafile on the stack, or the one returned by Current(), has no such owner, so it is copied
  // and later changes to it do not reach this recording.
  if (MetafileHandle held = mf.weak_from_this().lock())
    mf_.records.push_back(op::Play{std::move(held)});
  else
    mf_.records.push_back(op::Play{std::make_shared<Metafile>(mf)});
}
void RecordingDC::PlayMetafile(const MetafileHandle& mf) {
  if (mf) mf_.records.push_back(op::Play{mf});
}

}  // namespace plat::gdi
