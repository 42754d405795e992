/*
 * Turns the text of dialog fields into checked numbers, and numbers into text for a field.
 * CheckNumberFields walks a dialog's fields and stops at the first refusal; a text goes to its
 * field's own rule, or through ParseFieldNumber for syntax and float range and then to the check
 * of its quantity. The reason for a refusal travels as a string, empty when the text is accepted.
 * The formatting functions work by trial: they print with some number of digits and test whether
 * the result fits or reads back as the value held.
 */
#include "kit/numberfields.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit/filenumbers.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"

bool ParseFieldNumber(const std::string& text, const std::string& name, double& v, std::string& why) {
  const std::string token = TypedToken(text);
  NumberFault f = ParseFileNumber(token, v);
  // A number may parse as a double and still not fit a float, such as 1e39; any fault found here
  // becomes OutOfRange.
  if (f == NumberFault::None && CheckFileFloat(v) != NumberFault::None) f = NumberFault::OutOfRange;
  if (f == NumberFault::None) return true;
  why = f == NumberFault::Missing ? name + ": a number is needed"
        : f == NumberFault::OutOfRange
            ? name + ": " + token.substr(0, 40) + " is beyond the range of a single-precision number"
            : DescribeNumberFault(f, name, token);
  return false;
}

std::string TypedToken(const std::string& text) {
  // An empty or blank text gives npos for both ends, so b is tested before the length is computed.
  const std::size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

std::string ShownValue(const std::string& text, double v) {
  char g[40];
  std::snprintf(g, sizeof g, "%g", v);
  // "%g" keeps six digits: 1234567 prints as 1.23457e+06, reads back as 1234570 and is therefore
  // shown as typed.
  return std::strtod(g, nullptr) == v ? std::string(g) : TypedToken(text);
}

std::string StoredZeroWords(double typed, double stored) {
  return stored == 0 && typed != 0 ? "is 0 in single precision, and " : "";
}

bool ZeroBesideRange(const TypedRange& r, double typed, double stored) {
  return r.orZero && stored == 0 && typed != 0;
}

std::string NumberFieldFault(const std::string& text, FieldQuantity q, const std::string& name) {
  double v = 0;
  std::string why;
  if (!ParseFieldNumber(text, name, v, why)) return why;
  // A count is kept in an int: 2147483647 is one, though its float is 2147483648.
  const double stored = FieldQuantityRange(q).whole ? v : StoredFloat(v);
  // This must come before the quantity check, which would take the stored 0 as a valid value. A
  // whole quantity never stops here, since its stored value is the typed one.
  if (ZeroBesideRange(FieldQuantityRange(q), v, stored))
    return name + ": " + ShownValue(text, v) + " " + kZeroNotTyped + "must " + TypedRangeText(FieldQuantityRange(q));
  why = FieldQuantityFault(q, stored);
  if (why.empty()) return why;
  return name + ": " + ShownValue(text, v) + " " + StoredZeroWords(v, stored) + why;
}

std::string NumberFieldFault(const std::string& text, const NumberField& f) {
  // A rule gets the raw text and supplies the whole message; the field's name is not added to it.
  return f.rule ? f.rule(text) : NumberFieldFault(text, f.quantity, f.name);
}

std::string CheckNumberFields(const plat::Dialog& d, const std::vector<NumberField>& fields) {
  for (const NumberField& f : fields) {
    const plat::Control* c = d.GetControl(f.id);
    // A field the user cannot see or change cannot be corrected, so it is not checked.
    if (!c || !c->visible || !c->enabled) continue;
    if (f.whenChecked && !d.IsChecked(f.whenChecked)) continue;
    std::string why = NumberFieldFault(c->text, f);
    if (!why.empty()) return why;
  }
  return std::string();
}

bool RefuseEntry(const std::string& why) {
  plat::Beep(plat::MB_ICONASTERISK);
  plat::MessageBox(("Invalid Entry\n" + why).c_str(), "Input Error", plat::MB_OK);
  return false;
}

void FormatFieldNumber(char* dst, std::size_t size, const char* fmt, double v) {
  char full[400];
  // Printed in full first, so that FitFieldText judges the complete number and not one already
  // cut.
  std::snprintf(full, sizeof full, fmt, v);
  FitFieldText(dst, size, full);
}

void FitFieldText(char* dst, std::size_t size, const std::string& text) {
  if (size == 0) return;
  double v = 0;
  // The formats of the dialogs end some numbers with a blank ("%.4f ").
  const std::size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  const std::string token = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  // The terminator needs a byte too, hence >=. With size 8, "1234567.25" fails at 9 and 8 digits
  // and fits at 7 as "1234567".
  if (text.size() >= size && ParseFileNumber(token, v) == NumberFault::None)
    for (int digits = 9; digits >= 1; --digits)
      if (static_cast<std::size_t>(std::snprintf(dst, size, "%.*g", digits, v)) < size) return;
  std::snprintf(dst, size, "%s", text.c_str());
}

namespace {
// The significant digits of a number's text, without the leading zeros and the zeros that end
// its fraction ("0.7300" has 2, "999999995904" 12).
int SignificantDigits(const char* text) {
  std::string m;
  for (const char* p = text; *p && *p != 'e' && *p != 'E'; ++p)
    if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') m += *p;
  // Only a fraction loses its end zeros: "100" counts 3, and "100.00" stops at the point and
  // counts 3 as well.
  if (m.find('.') != std::string::npos)
    while (!m.empty() && (m.back() == '0' || m.back() == '.')) {
      const bool dot = m.back() == '.';
      m.pop_back();
      if (dot) break;
    }
  int n = 0;
  bool leading = true;
  for (char c : m) {
    if (c == '.') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++n;
  }
  return n;
}
double AsFloat(double v) { return static_cast<float>(v); }
double AsDouble(double v) { return v; }
}  // namespace

std::string HeldNumberText(const char* fmt, double shown, double held, double (*readBack)(double), int keeps) {
  char text[400];
  std::snprintf(text, sizeof text, fmt, shown);
  if (!std::isfinite(shown)) return text;
  auto reads = [&](const char* t) { return readBack(std::strtod(t, nullptr)) == held; };
  // Two digits below the limit, 7 for a float, the format's own text is taken without a search for
  // a shorter one.
  if (reads(text) && SignificantDigits(text) <= keeps - 2) return text;
  for (int digits = 1; digits <= keeps; ++digits) {
    char g[40];
    // 0.123456 held as a float under "%.2f" fails as "0.12" and is found here at six digits.
    std::snprintf(g, sizeof g, "%.*g", digits, shown);
    // The format's own text where it says as much with no more digits.
    if (reads(g)) return reads(text) && SignificantDigits(text) <= digits ? std::string(text) : std::string(g);
  }
  return text;
}

std::string HeldNumberText(const char* fmt, double v, bool single) {
  // Nine digits tell any two floats apart, and 17 any two doubles.
  return single ? HeldNumberText(fmt, v, AsFloat(v), AsFloat, 9) : HeldNumberText(fmt, v, v, AsDouble, 17);
}
