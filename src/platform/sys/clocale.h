// Numbers in text files are read and written in the C locale whatever locale the GUI toolkit
// has set for the process: these helpers format and convert with a private "C" locale object.
#pragma once

#include <cstdarg>
#include <string>

namespace plat {

// printf-style formatting in the C locale.
std::string CFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string CVFormat(const char* fmt, va_list ap);
// Appends the formatted text to `out`.
void CAppendF(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// strtod in the C locale. `end` (when not null) receives the first character not used.
double CStrtod(const char* text, char** end);
// The C library's atof in the C locale: leading blanks skipped, trailing characters ignored,
// 0 when the text does not start with a number.
double CAtof(const char* text);
// atoi-like: the number as CAtof reads it, truncated towards zero (strtol semantics for the
// integer part, so "12.7" gives 12).
long CAtol(const char* text);

}  // namespace plat
