// Numbers read from files, checked once for every reader: a number is a whole token in the C
// locale, finite, and inside the range of the variable it goes to and of what it means.
// Readers report what they refuse, and what they warn about, as file problems that name the
// file, the line and what was wrong; the caller that talks to the user shows them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/physdomain.h"

// Why a number from a file was refused.
enum class NumberFault {
  None,
  Missing,       // no token where a number must stand
  Malformed,     // characters that are not part of a number
  DecimalComma,  // a comma where the decimal point belongs ("6,0")
  NotFinite,     // "nan", "inf", or beyond the range of a double
  OutOfRange     // a number outside what its destination holds or its meaning allows
};

// Converts one whole token (no blanks in it): every character must belong to the number.
NumberFault ParseFileNumber(std::string_view token, double& value);
// The value inside [lo, hi] (NaN never is).
NumberFault CheckFileRange(double value, double lo, double hi);
// The value cut towards zero as an integer inside [lo, hi].
NumberFault CheckFileInteger(double value, int lo, int hi, int& out);
// A float destination: finite and inside the float range.
NumberFault CheckFileFloat(double value);
// "FIELD: "TOKEN" is not a number (decimal comma?)", "FIELD: 3e+09 is outside 0 to 99", ...
std::string DescribeNumberFault(NumberFault fault, std::string_view field, std::string_view token,
                                double lo = 0, double hi = 0);

// "FIELD: VALUE must be DOMAIN" when `value` lies outside the quantity's domain, else "".
// VALUE is written as typed: the shortest text that reads back to `value` (1000001, not 1e+06).
std::string PhysDomainFault(PhysDomain d, std::string_view field, double value);
// The shortest text that reads back to `value` ("1000001", "202.827", "1e-13").
std::string FileValueText(double value);

// Every writer ends its rows with a line end, so text after the last line end is a row that
// was cut. Returns where that row starts and sets *line to its 1-based line, or returns
// std::string_view::npos when the text ends with a line end or only white space follows it.
std::size_t UnterminatedRowStart(std::string_view text, int* line);

// A problem found in a file.
struct FileProblem {
  std::string file;  // path; empty while the reader has only the bytes
  int line = 0;      // 1-based; 0 for the file as a whole
  std::string what;
  // "FILE, line N: WHAT" (the parts that are known).
  std::string Text() const;
};

// The report of the last read on this thread: the refusal (at most one) and the warnings.
// A reader clears it when it starts; the path wrapper names the file.
struct FileReadReport {
  bool refused = false;
  FileProblem refusal;
  std::vector<FileProblem> warnings;
};
FileReadReport& CurrentFileReport();
void ClearFileReport();
// Records the refusal (the first one counts) and returns false, so readers can write
// `return RefuseFile(line, text)` where they fail.
bool RefuseFile(int line, std::string what);
void WarnFile(int line, std::string what);
void NameFileReport(const std::string& file);
// The refusal's text, or an empty string when the last read refused nothing.
std::string FileRefusalText();
// All warnings of the last read as one text (one per line), empty when none.
std::string FileWarningsText();
