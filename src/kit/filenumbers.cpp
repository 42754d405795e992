/*
 * Turns text from files into checked numbers and collects the problems met while reading. Parsing
 * and the range checks answer with the same fault codes, which DescribeNumberFault makes into
 * messages. Refusals and warnings gather in one report per thread, which keeps the first refusal
 * and all warnings in order. The report lasts until ClearFileReport, so it has to be cleared
 * before another file is read. NameFileReport adds the file name once the entries exist.
 */
#include "kit/filenumbers.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// The whole token must be a number; surrounding blanks make it malformed. `value` is written only
// when the result is None.
NumberFault ParseFileNumber(std::string_view token, double& value) {
  if (token.empty()) return NumberFault::Missing;
  std::size_t p = 0;
  // from_chars rejects a leading plus, so one is stepped over. "+-5" and a lone "+" remain
  // malformed.
  if (token[0] == '+' && token.size() > 1 && token[1] != '-' && token[1] != '+') p = 1;
  const char* first = token.data() + p;
  const char* last = token.data() + token.size();
  double v = 0.0;
  auto res = std::from_chars(first, last, v, std::chars_format::general);
  if (res.ec == std::errc::invalid_argument) {
    return token.find(',') != std::string_view::npos ? NumberFault::DecimalComma
                                                     : NumberFault::Malformed;
  }
  if (res.ptr != last) {
    // "6,0" or "20,5": the digits after the comma would otherwise be lost.
    if (*res.ptr == ',') return NumberFault::DecimalComma;
    return NumberFault::Malformed;
  }
  if (res.ec == std::errc::result_out_of_range) {
    // Tiny values read as zero; huge ones have no finite value.
    std::string_view digits(first, static_cast<std::size_t>(last - first));
    // from_chars gives the same error for both directions, so the exponent's sign decides: 1e-400
    // reads as 0, 1e400 is refused.
    const auto e = digits.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-') {
      value = 0.0;
      return NumberFault::None;
    }
    return NumberFault::NotFinite;
  }
  if (!std::isfinite(v)) return NumberFault::NotFinite;  // "inf", "nan"
  value = v;
  return NumberFault::None;
}

NumberFault CheckFileRange(double value, double lo, double hi) {
  if (!std::isfinite(value)) return NumberFault::NotFinite;
  return value >= lo && value <= hi ? NumberFault::None : NumberFault::OutOfRange;
}

NumberFault CheckFileInteger(double value, int lo, int hi, int& out) {
  if (!std::isfinite(value)) return NumberFault::NotFinite;
  // Truncation comes before the check, so 3.9 gives 3, and -0.5 passes a lower limit of 0. `out`
  // is unchanged on a fault.
  const double t = std::trunc(value);
  if (t < lo || t > hi) return NumberFault::OutOfRange;
  out = static_cast<int>(t);
  return NumberFault::None;
}

NumberFault CheckFileFloat(double value) {
  if (!std::isfinite(value)) return NumberFault::NotFinite;
  return std::fabs(value) <= FLT_MAX ? NumberFault::None : NumberFault::OutOfRange;
}

std::string FileValueText(double value) {
  // A value a reader keeps in a float (3e12 kept as 3000000053248) is written as the shortest
  // text of that float.
  const bool inFloat = std::isfinite(value) && std::fabs(value) <= FLT_MAX &&
                       static_cast<double>(static_cast<float>(value)) == value;
  char buf[64];
  // Tries longer texts until one reads back as the same value; 17 digits are enough for any
  // double.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, value);
    if (!std::isfinite(value)) break;
    const double back = std::strtod(buf, nullptr);
    if (back == value || (inFloat && static_cast<float>(back) == static_cast<float>(value))) break;
  }
  return buf;
}

std::string PhysDomainFault(PhysDomain d, std::string_view field, double value) {
  if (InPhysDomain(d, value)) return std::string();
  std::string s(field);
  if (!s.empty()) s += ": ";
  return s + FileValueText(value) + " must be " + PhysDomainText(d);
}

std::string DescribeNumberFault(NumberFault fault, std::string_view field, std::string_view token,
                                double lo, double hi) {
  std::string s(field);
  if (!s.empty()) s += ": ";
  // The cut to 40 characters also keeps the range message within its buffer.
  const std::string tok(token.substr(0, 40));
  switch (fault) {
    case NumberFault::None: s += "no fault"; break;
    case NumberFault::Missing: s += "missing"; break;
    case NumberFault::Malformed: s += "\"" + tok + "\" is not a number"; break;
    case NumberFault::DecimalComma: s += "\"" + tok + "\" is not a number (decimal comma?)"; break;
    case NumberFault::NotFinite: s += "\"" + tok + "\" is not a finite number"; break;
    case NumberFault::OutOfRange: {
      char buf[160];
      // Callers with no limits to show pass lo and hi equal.
      if (lo < hi)
        std::snprintf(buf, sizeof buf, "%s is outside %g to %g", tok.c_str(), lo, hi);
      else
        std::snprintf(buf, sizeof buf, "%s is out of range", tok.c_str());
      s += buf;
      break;
    }
  }
  return s;
}

std::string FileProblem::Text() const {
  std::string s = file;
  if (line > 0) {
    if (!s.empty()) s += ", ";
    s += "line " + std::to_string(line);
  }
  if (!s.empty()) s += ": ";
  return s + what;
}

FileReadReport& CurrentFileReport() {
  thread_local FileReadReport report;
  return report;
}

void ClearFileReport() { CurrentFileReport() = FileReadReport{}; }

bool RefuseFile(int line, std::string what) {
  FileReadReport& r = CurrentFileReport();
  // Only the first refusal is kept. The constant false lets a reader refuse and return in one
  // statement.
  if (!r.refused) {
    r.refused = true;
    r.refusal = FileProblem{r.refusal.file, line, std::move(what)};
  }
  return false;
}

size_t UnterminatedRowStart(std::string_view text, int* line) {
  if (text.empty() || text.back() == '\n') return std::string_view::npos;
  const size_t lastEnd = text.rfind('\n');
  const size_t start = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
  bool blank = true;
  for (size_t i = start; i < text.size() && blank; ++i)
    if (!std::isspace(static_cast<unsigned char>(text[i]))) blank = false;
  if (blank) return std::string_view::npos;
  int n = 1;
  for (size_t i = 0; i < start; ++i)
    if (text[i] == '\n') ++n;
  if (line) *line = n;
  return start;
}

void WarnFile(int line, std::string what) {
  CurrentFileReport().warnings.push_back(FileProblem{"", line, std::move(what)});
}

void NameFileReport(const std::string& file) {
  FileReadReport& r = CurrentFileReport();
  r.refusal.file = file;
  // Names only the warnings present now; those added later have an empty name until the next call.
  for (FileProblem& w : r.warnings) w.file = file;
}

std::string FileRefusalText() {
  const FileReadReport& r = CurrentFileReport();
  return r.refused ? r.refusal.Text() : std::string();
}

std::string FileWarningsText() {
  std::string s;
  for (const FileProblem& w : CurrentFileReport().warnings) {
    if (!s.empty()) s += '\n';
    s += w.Text();
  }
  return s;
}
