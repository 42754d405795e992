// Metafiles: display lists of DC operations in logical units, recorded by a RecordingDC and
// replayed into any DC. Tests read the records directly (a tick label's position, a pen's
// colour).
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/gdi/gdi.h"

namespace plat::gdi {

namespace op {
struct SelectPen { Pen pen; };
struct SelectBrush { Brush brush; };
struct SelectFont { Font font; };
struct TextColor { Color color; };
struct BkColor { Color color; };
struct BkMode { int mode; };
struct TextAlign { unsigned align; };
struct Rop2 { int rop; };
struct MapMode { int mode; };
struct WindowExt { Size ext; };
struct ViewportExt { Size ext; };
struct WindowOrg { Point org; };
struct ViewportOrg { Point org; };
struct Save {};
struct Restore {};
struct MoveTo { Point p; };
struct LineTo { Point p; };
struct Polyline { std::vector<Point> pts; };
struct Polygon { std::vector<Point> pts; };
struct Rectangle { Rect r; };
struct Ellipse { Rect r; };
struct FillRect { Rect r; Brush brush; };
struct SetPixel { Point p; Color color; };
struct TextOut { Point p; std::string text; };
struct Play { std::shared_ptr<const Metafile> mf; };
}  // namespace op

using Record = std::variant<op::SelectPen, op::SelectBrush, op::SelectFont, op::TextColor,
                            op::BkColor, op::BkMode, op::TextAlign, op::Rop2, op::MapMode,
                            op::WindowExt, op::ViewportExt, op::WindowOrg, op::ViewportOrg,
                            op::Save, op::Restore, op::MoveTo, op::LineTo, op::Polyline,
                            op::Polygon, op::Rectangle, op::Ellipse, op::FillRect, op::SetPixel,
                            op::TextOut, op::Play>;

// A metafile reached through a handle is not changed again: a recording that plays it shares
// it (enable_shared_from_this) instead of copying its records.
class Metafile : public std::enable_shared_from_this<Metafile> {
 public:
  std::vector<Record> records;

  // Carries out every record on `dc` (without the state save/restore of DC::PlayMetafile).
  void ReplayInto(DC& dc) const;
  bool empty() const { return records.empty(); }

  // All records of one kind, in order (nested metafiles not included).
  template <typename T>
  std::vector<const T*> all() const {
    std::vector<const T*> out;
    for (auto& r : records)
      if (auto* p = std::get_if<T>(&r)) out.push_back(p);
    return out;
  }
};

// A metafile held by its owners; null means "no recording".
using MetafileHandle = std::shared_ptr<const Metafile>;

// The logical space of every recording and of the main window: floor(1.4f · 1000) × 1000.
constexpr int kLogicalWidth = 1399;
constexpr int kLogicalHeight = 1000;

// Records every call as a metafile record; State() follows the calls so that callers can read
// back what they set. Close() hands the recording over; the DC then starts a new one.
class RecordingDC : public DC {
 public:
  RecordingDC() = default;

  MetafileHandle Close();
  const Metafile& Current() const { return mf_; }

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
  void PlayMetafile(const Metafile& mf) override;
  // Records a reference to `mf` instead of a copy.
  void PlayMetafile(const MetafileHandle& mf);
  const DCState& State() const override { return st_; }

 private:
  Metafile mf_;
  DCState st_;
  std::vector<DCState> saved_;
};

}  // namespace plat::gdi
