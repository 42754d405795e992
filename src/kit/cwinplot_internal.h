// Helpers shared by the plot engine's source files.
#pragma once

#include <cmath>

#include "kit/wincurve.h"
#include "kit/winvecmo.h"

namespace plotdetail {

inline CVector* CurveX(CCurve* c) { return c->X; }
inline CVector* CurveY(CCurve* c) { return c->Y; }
inline int CurveSize(CCurve* c) {
  return (c && c->X) ? static_cast<int>(c->X->lnElements) : 0;
}

// A logical position from a computed coordinate: truncation toward zero. Values that are not
// finite or lie far outside the logical space are held at +-1e6, well outside any frame.
inline int TruncPos(double v) {
  if (std::isnan(v)) return -1000000;
  if (v > 1e6) return 1000000;
  if (v < -1e6) return -1000000;
  return static_cast<int>(v);
}

}  // namespace plotdetail
