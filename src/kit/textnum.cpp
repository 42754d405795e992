/*
 * Reads and writes numbers through std::from_chars and std::to_chars, so the process locale has no
 * effect. A scanner read skips white space and hands the cursor to readNumber, which moves it only
 * on success; the three-way result is then split into the return value and notFinite_. The append
 * functions share one formatter and differ only in the chars_format they pass.
 */
#include "kit/textnum.h"

#include <charconv>
#include <cmath>

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads one number at pos: 1 read, 0 none there, 2 a number that is not finite (NaN,
// infinity, overflow), position unchanged.
template <typename T>
int readNumber(std::string_view text, std::size_t& pos, T& out) {
  std::size_t p = pos;
  if (p < text.size() && text[p] == '+') ++p;  // from_chars refuses a leading plus
  if (p < text.size() && text[p] == '+') return 0;
  const char* first = text.data() + p;
  const char* last = text.data() + text.size();
  T value{};
  auto res = std::from_chars(first, last, value, std::chars_format::general);
  // The error code does not tell too large from too small, so the text is read again as a double
  // and the sign of its exponent decides: for a float, "1e-50" becomes 0 while "1e50" returns 2.
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow has no finite value.
    double d = 0;
    auto r2 = std::from_chars(first, last, d, std::chars_format::general);
    if (r2.ptr == first) return 0;
    const std::string_view digits(first, static_cast<std::size_t>(r2.ptr - first));
    const auto e = digits.find_first_of("eE");
    const bool underflow =
        e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
    if (!underflow) return 2;
    value = r2.ec == std::errc() ? static_cast<T>(d) : T(0);
    res.ptr = r2.ptr;
  } else if (res.ec != std::errc()) {
    return 0;
  }
  if (!std::isfinite(value)) return 2;
  out = value;
  pos = static_cast<std::size_t>(res.ptr - text.data());
  return 1;
}

template <typename T>
void appendFormatted(std::string& out, double value, std::chars_format fmt, int precision) {
  // The largest double has 309 digits before the point, so with sign, point and 6 decimals it
  // takes 317 characters. A result that does not fit appends nothing.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
  if (res.ec != std::errc()) return;
  out.append(buf, res.ptr);
}
}  // namespace

void TextScanner::SkipSpace() {
  while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
}

bool TextScanner::ReadFloat(float& out) {
  SkipSpace();
  const int r = readNumber(text_, pos_, out);
  // Set anew by each read, so NotFinite describes the latest one only.
  notFinite_ = r == 2;
  return r == 1;
}

bool TextScanner::ReadDouble(double& out) {
  SkipSpace();
  const int r = readNumber(text_, pos_, out);
  notFinite_ = r == 2;
  return r == 1;
}

bool TextScanner::AtDecimalComma() const {
  // After reading "6,5" the cursor is on the comma and this is true; for "6, 5" it is false. A
  // comma-separated "1,2" also gives true.
  return pos_ + 1 < text_.size() && text_[pos_] == ',' && text_[pos_ + 1] >= '0' &&
         text_[pos_ + 1] <= '9';
}

int TextScanner::Line() const {
  int line = 1;
  for (std::size_t p = 0; p < pos_ && p < text_.size(); ++p)
    if (text_[p] == '\n') ++line;
  return line;
}

void TextScanner::SkipSeparator() {
  // White space is not skipped first, so a blank before the separator hides it.
  if (pos_ < text_.size() && (text_[pos_] == ';' || text_[pos_] == ',')) ++pos_;
}

void TextScanner::SkipRestOfLine() {
  while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  if (pos_ < text_.size()) ++pos_;
}

bool TextScanner::OnlySpaceLeft() const {
  for (std::size_t p = pos_; p < text_.size(); ++p)
    if (!isSpace(text_[p])) return false;
  return true;
}

int CountTextLines(std::string_view text) {
  if (text.empty()) return 1;
  int n = 0;
  for (char c : text)
    if (c == '\n') ++n;
  if (text.back() != '\n') ++n;
  return n;
}

void AppendFixed(std::string& out, double value, int precision) {
  appendFormatted<double>(out, value, std::chars_format::fixed, precision);
}

void AppendScientific(std::string& out, double value, int precision) {
  appendFormatted<double>(out, value, std::chars_format::scientific, precision);
}

void AppendGeneral(std::string& out, double value, int precision) {
  appendFormatted<double>(out, value, std::chars_format::general, precision);
}
