#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/metafile.h"

namespace plat::gdi {

void DC::PlayMetafile(const Metafile& mf) {
  SaveDC();
  mf.ReplayInto(*this);
  RestoreDC();
}

namespace {
bool mapped(const DCState& s) {
  return s.mapMode == MM_ANISOTROPIC && s.windowExt.cx != 0 && s.windowExt.cy != 0;
}
// Device = (logical − window origin) · viewport extent / window extent + viewport origin,
// rounded to the nearest pixel.
int mapCoord(long long v, int wOrg, int wExt, int vOrg, int vExt) {
  long long num = (v - wOrg) * static_cast<long long>(vExt);
  double d = static_cast<double>(num) / wExt;
  return static_cast<int>(std::floor(d + 0.5)) + vOrg;
}
}  // namespace

Point LogicalToDevice(const DCState& s, Point p) {
  if (!mapped(s)) return p;
  return {mapCoord(p.x, s.windowOrg.x, s.windowExt.cx, s.viewportOrg.x, s.viewportExt.cx),
          mapCoord(p.y, s.windowOrg.y, s.windowExt.cy, s.viewportOrg.y, s.viewportExt.cy)};
}

Point DeviceToLogical(const DCState& s, Point p) {
  if (!mapped(s) || s.viewportExt.cx == 0 || s.viewportExt.cy == 0) return p;
  return {mapCoord(p.x, s.viewportOrg.x, s.viewportExt.cx, s.windowOrg.x, s.windowExt.cx),
          mapCoord(p.y, s.viewportOrg.y, s.viewportExt.cy, s.windowOrg.y, s.windowExt.cy)};
}

double DeviceScaleX(const DCState& s) {
  return mapped(s) ? std::fabs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx) : 1.0;
}
double DeviceScaleY(const DCState& s) {
  return mapped(s) ? std::fabs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy) : 1.0;
}

int EstimateTextWidth(const std::string& text, int height) {
  return static_cast<int>(text.size()) * std::max(1, height) / 2;
}

Point TextBaselineOrigin(Point ref, unsigned align, int width, int ascent, int descent,
                         int escapement) {
  // Offsets along the text direction (dx) and perpendicular to it, downwards (dy), of the
  // baseline's left end relative to the reference point, in the unrotated frame.
  double dx = 0, dy = 0;
  switch (align & TA_HMASK) {
    case TA_CENTER: dx = -width / 2.0; break;
    case TA_RIGHT: dx = -width; break;
    default: break;
  }
  switch (align & TA_VMASK) {
    case TA_BASELINE: dy = 0; break;
    case TA_BOTTOM: dy = -descent; break;
    default: dy = ascent; break;  // TA_TOP
  }
  double a = escapement * M_PI / 1800.0;
  double c = std::cos(a), s = std::sin(a);
  // Text direction (c, −s) in y-down coordinates; the downward normal is (s, c).
  double x = ref.x + dx * c + dy * s;
  double y = ref.y - dx * s + dy * c;
  return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

}  // namespace plat::gdi
