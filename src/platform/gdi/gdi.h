// Drawing surfaces: colours, pens, brushes, fonts, text alignment, raster operations, mapping
// modes, and the abstract device context `DC` through which the system draws. A plot records
// its picture into a Metafile (metafile.h) through a RecordingDC; the picture is replayed into
// any DC: the Qt painter, an SVG writer, the rasteriser of the headless back end, or the
// inspectable ListDC of the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::gdi {

// A colour as 0x00BBGGRR: red in the low byte.
using Color = std::uint32_t;
constexpr Color RGB(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(Color c) { return static_cast<int>((c >> 16) & 0xFF); }

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
  int cx = 0, cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class PenStyle { Solid, Null };
// A pen. Width 0 is one device pixel whatever the mapping; wider pens scale with it.
struct Pen {
  PenStyle style = PenStyle::Solid;
  int width = 0;
  Color color = 0;
  static Pen Solid(int width, Color c) { return {PenStyle::Solid, width, c}; }
  static Pen Null() { return {PenStyle::Null, 0, 0}; }
  friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle { Solid, Hollow };
struct Brush {
  BrushStyle style = BrushStyle::Solid;
  Color color = 0xFFFFFF;
  static Brush Solid(Color c) { return {BrushStyle::Solid, c}; }
  static Brush Hollow() { return {BrushStyle::Hollow, 0}; }
  friend bool operator==(const Brush&, const Brush&) = default;
};

enum class FontFamily { Serif, SansSerif };
// A font: height in logical units (cell height), weight (400 normal, 700 bold), escapement in
// tenths of a degree counter-clockwise (900: text reads from bottom to top).
struct Font {
  int height = 16;
  int weight = 400;
  int escapement = 0;
  FontFamily family = FontFamily::SansSerif;
  bool italic = false;
  friend bool operator==(const Font&, const Font&) = default;
};

// Text alignment: one horizontal and one vertical flag, optionally with TA_UPDATECP (the text
// starts at the current position, which then moves to the text's end).
enum : unsigned {
  TA_NOUPDATECP = 0,
  TA_UPDATECP = 1,
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
  TA_HMASK = 6,
  TA_VMASK = 24,
};
// Background modes for text.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
// Raster operations of lines, outlines and pixels: copy the pen, invert the destination (the
// pen's colour is ignored; drawing twice restores the picture), or XOR with the pen's colour.
enum : int { R2_NOT = 6, R2_XORPEN = 7, R2_COPYPEN = 13 };
// Mapping modes: MM_TEXT maps one logical unit to one pixel; MM_ANISOTROPIC maps the window
// (origin, extent) onto the viewport (origin, extent), each axis on its own.
enum : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };

// Everything a device context keeps between calls.
struct DCState {
  Pen pen = Pen::Solid(0, 0);
  Brush brush = Brush::Solid(0xFFFFFF);
  Font font;
  Color textColor = 0;
  Color bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  unsigned textAlign = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int mapMode = MM_TEXT;
  Point windowOrg, viewportOrg;
  Size windowExt{1, 1}, viewportExt{1, 1};
  Point position;  // the current position (logical)
};

class Metafile;

// An abstract drawing surface. Coordinates are logical; the mapping mode turns them into the
// surface's device units. Lines include their start and exclude their end pixel. Rectangle and
// Ellipse outline with the pen and fill with the brush; FillRect fills without outline. The
// right and bottom edges of rectangles are exclusive, as for lines.
class DC {
 public:
  virtual ~DC() = default;

  // Selection; each returns the previous object or value.
  virtual Pen SelectPen(const Pen& p) = 0;
  virtual Brush SelectBrush(const Brush& b) = 0;
  virtual Font SelectFont(const Font& f) = 0;
  virtual Color SetTextColor(Color c) = 0;
  virtual Color SetBkColor(Color c) = 0;
  virtual int SetBkMode(int mode) = 0;
  virtual unsigned SetTextAlign(unsigned align) = 0;
  virtual int SetROP2(int rop) = 0;

  virtual int SetMapMode(int mode) = 0;
  virtual Size SetWindowExt(int cx, int cy) = 0;
  virtual Size SetViewportExt(int cx, int cy) = 0;
  virtual Point SetWindowOrg(int x, int y) = 0;
  virtual Point SetViewportOrg(int x, int y) = 0;

  // Saves the whole state on a stack; RestoreDC pops it.
  virtual void SaveDC() = 0;
  virtual void RestoreDC() = 0;

  virtual Point MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void Polyline(const std::vector<Point>& pts) = 0;
  virtual void Polygon(const std::vector<Point>& pts) = 0;
  virtual void Rectangle(int left, int top, int right, int bottom) = 0;
  virtual void Ellipse(int left, int top, int right, int bottom) = 0;
  virtual void FillRect(const Rect& r, const Brush& b) = 0;
  virtual void SetPixel(int x, int y, Color c) = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;

  // Replays a metafile: the state is saved, the records are carried out on this DC in order
  // (a window extent or origin set by the recording replaces this DC's), then the state is
  // restored.
  virtual void PlayMetafile(const Metafile& mf);

  virtual const DCState& State() const = 0;

  // Convenience forms.
  void Rectangle(const Rect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void Ellipse(const Rect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  Point GetCurrentPosition() const { return State().position; }
};

// Logical ↔ device conversions of a state's mapping (MM_TEXT: identity).
Point LogicalToDevice(const DCState& s, Point p);
Point DeviceToLogical(const DCState& s, Point p);
// Scales a logical length along x or y into device units (absolute value).
double DeviceScaleX(const DCState& s);
double DeviceScaleY(const DCState& s);

// Text metrics used where no real font is at hand (lists, SVG, the rasteriser): average
// character width 0.5 × height, ascent 0.8 × height, descent 0.2 × height.
int EstimateTextWidth(const std::string& text, int height);

// Where the text starts on its baseline (left end), given the reference point, the alignment
// flags, the text's width, ascent and descent, and its escapement, all in device units with y
// downwards.
Point TextBaselineOrigin(Point ref, unsigned align, int width, int ascent, int descent,
                         int escapement);

}  // namespace plat::gdi
