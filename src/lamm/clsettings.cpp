#include "lamm/clsettings.h"

#include <cmath>
#include <cstdio>

#include "kit/filenumbers.h"
#include "kit/numberfields.h"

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
  const double magnitude = std::fabs(stored);
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", magnitude);
  const std::string why = NumberFieldFault(text, FieldQuantity::StepBound, kCLMaxRelativeIncreaseName);
  if (why.empty()) return out;
  const double hi = FieldQuantityRange(FieldQuantity::StepBound).hi;
  out.value = magnitude > hi ? std::copysign(hi, stored) : 1;
  std::snprintf(text, sizeof text, "; %g is used", out.value);
  out.said = why + text;
  return out;
}

std::string CLCorrectionLevelFieldFault(const std::string& text) {
  return CLTakeCorrectionLevel(text, false).said;
}
