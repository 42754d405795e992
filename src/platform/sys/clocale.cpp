/*
 * Formats and parses numbers with one shared "C" locale object; all formatting passes through
 * CVFormat, which switches the locale of the calling thread only.
 */
#include "platform/sys/clocale.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plat {

namespace {
locale_t CLocale() {
  // Made on first use and kept until the process ends.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return loc;
}
}  // namespace

std::string CVFormat(const char* fmt, va_list ap) {
  locale_t old = uselocale(CLocale());
  va_list ap2;
  // The first vsnprintf uses up ap, so a second pass needs its own copy: 600 characters do not fit
  // buf and are formatted again into 601 bytes.
  va_copy(ap2, ap);
  char buf[512];
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  std::string out;
  if (n >= 0 && static_cast<size_t>(n) < sizeof buf) {
    out.assign(buf, static_cast<size_t>(n));
  } else if (n >= 0) {
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, ap2);
    out.assign(big.data(), static_cast<size_t>(n));
  }
  va_end(ap2);
  // Without this the thread would stay in the C locale.
  uselocale(old);
  return out;
}

std::string CFormat(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = CVFormat(fmt, ap);
  va_end(ap);
  return s;
}

void CAppendF(std::string& out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  out += CVFormat(fmt, ap);
  va_end(ap);
}

double CStrtod(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

double CAtof(const char* text) { return text ? strtod_l(text, nullptr, CLocale()) : 0.0; }

long CAtol(const char* text) { return text ? strtol_l(text, nullptr, 10, CLocale()) : 0; }

}  // namespace plat
