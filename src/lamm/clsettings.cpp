/*
 * Decides what the solver uses for a numeric setting that was typed or read from storage. Each
 * function checks the value against the range of its field and returns the value to use together
 * with a text, which is empty when nothing had to be said. Stored values out of range are mostly
 * moved to a usable one; the caller has to show the text and honour a refusal.
 */
#include "lamm/clsettings.h"

#include <cmath>
#include <cstdio>

#include "kit/filenumbers.h"
#include "kit/numberfields.h"
#include "platform/sys/clocale.h"

CLCorrectionLevel CLTakeCorrectionLevel(std::string_view text, bool fromFile) {
  CLCorrectionLevel out;
  const std::string typed(text);
  out.said = NumberFieldFault(typed, FieldQuantity::CorrectionLevel, kCLCorrectionLevelName);
  double v = 0;
  if (out.said.empty()) {
    ParseFieldNumber(typed, kCLCorrectionLevelName, v, out.said);
    out.level = static_cast<int>(v);
    return out;
  }
  // The level stays 0, meaning refused, unless this branch maps an older stored level: 7 becomes
  // 3, while 2.5 is refused.
  if (fromFile && ParseFileNumber(typed, v) == NumberFault::None && v == std::floor(v) && v >= 0 &&
      v <= 10) {
    out.level = CLCorrectionLevelRun(static_cast<int>(v));
    char used[32];
    std::snprintf(used, sizeof used, "; %d is used", out.level);
    out.said += used;
  }
  return out;
}

CLMaxRelativeIncrease CLTakeMaxRelativeIncrease(double stored) {
  CLMaxRelativeIncrease out;
  out.value = stored;
  // The sign selects fixed steps, so only the magnitude is checked and the sign is put back: -250
  // becomes -100.
  const double magnitude = std::fabs(stored);
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", magnitude);
  const std::string why = NumberFieldFault(text, FieldQuantity::MaxDcc, kCLMaxRelativeIncreaseName);
  if (why.empty()) return out;
  const FieldRange r = FieldQuantityRange(FieldQuantity::MaxDcc);
  out.value = magnitude > r.hi ? std::copysign(r.hi, stored)
              : magnitude > 0  ? std::copysign(r.lo, stored)
                               : 1;
  std::snprintf(text, sizeof text, "; %g is used", out.value);
  out.said = why + text;
  return out;
}

CLStoredGridSize CLTakeGridSize(double stored, const char* name) {
  CLStoredGridSize out;
  const FieldRange r = FieldQuantityRange(FieldQuantity::GridSize);
  const double whole = std::floor(stored);
  // Clamped before the conversion, since a huge value would overflow an int. Dropping a fraction
  // within the range is not reported.
  out.value = whole > r.hi ? static_cast<int>(r.hi) : whole < r.lo ? static_cast<int>(r.lo) : static_cast<int>(whole);
  if (out.value == whole) return out;
  out.said = plat::CFormat("%s: %.10g must %s; %d is used", name, stored, TypedRangeText(r).c_str(), out.value);
  return out;
}

CLStoredPointsPerS CLTakeGridPointsPerS(double stored, const char* name) {
  CLStoredPointsPerS out;
  const FieldRange r = FieldQuantityRange(FieldQuantity::GridPointsPerS);
  out.value = stored;
  if (InTypedRange(r, stored)) return out;
  out.said = plat::CFormat("%s: %.10g must %s", name, stored, TypedRangeText(r).c_str());
  // Tested in single precision: a tiny positive value such as 1e-60 becomes 0 there and is
  // refused.
  if (!(static_cast<float>(stored) > 0)) {
    out.refused = true;
    return out;
  }
  out.value = stored > r.hi ? r.hi : r.lo;
  out.said += plat::CFormat("; %g is used", out.value);
  return out;
}

std::string CLCorrectionLevelFieldFault(const std::string& text) {
  return CLTakeCorrectionLevel(text, false).said;
}
