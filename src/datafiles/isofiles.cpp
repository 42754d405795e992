#include "datafiles/isofiles.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string_view>

#include "datafiles/textscan.h"
#include "kit/filenumbers.h"
#include "platform/sys/clocale.h"

const char* const kIsoZeroDominantText =
    "please replace 0 value in isotherm (dominant column) with very low concentration";

int IsothermFileData::Dominant() const {
  for (int c = 0; c < 4; ++c)
    if (abscissa[c]) return c;
  return 0;
}

namespace {

constexpr double kNoTieValue = -std::numeric_limits<double>::infinity();

// The text split into lines (line feeds removed; a last line without one counts).
struct Lines {
  std::vector<std::string_view> line;
  explicit Lines(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      line.emplace_back(text.data() + start, end - start);
      start = end + 1;
    }
  }
  int Count() const { return static_cast<int>(line.size()); }
};

// Scans up to `want` leading numbers of a line into `vals`; returns how many were numbers.
// A word ends the numbers (a text line is not a row); a decimal comma, a non-finite number or
// one outside the float range refuses the file (`refused` set).
int ScanNumbers(std::string_view line, int lineNo, int want, double* vals, bool& refused) {
  int count = 0;
  size_t pos = 0;
  while (count < want) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r'))
      ++pos;
    if (pos >= line.size()) break;
    size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    std::string_view tok = line.substr(pos, end - pos);
    double v = 0;
    NumberFault f = ParseFileNumber(tok, v);
    if (f == NumberFault::None) f = CheckFileFloat(v);
    if (f == NumberFault::Malformed || f == NumberFault::Missing) break;
    if (f != NumberFault::None) {
      refused = true;
      RefuseFile(lineNo, DescribeNumberFault(f, "value", tok));
      return count;
    }
    vals[count++] = v;
    pos = end;
  }
  return count;
}

size_t FindNoCase(const std::string& text, std::string_view word, size_t from = 0) {
  if (word.empty() || text.size() < word.size()) return std::string::npos;
  for (size_t i = from; i + word.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < word.size() &&
           std::toupper(static_cast<unsigned char>(text[i + k])) == word[k])
      ++k;
    if (k == word.size()) return i;
  }
  return std::string::npos;
}

// 0-based line index of a character position.
int LineOf(const std::string& text, size_t pos) {
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n'));
}

int Changes(const std::vector<float>& v, int n) {
  int c = 0;
  for (int i = 2; i <= n; ++i)
    if (v[i] != v[i - 1]) ++c;
  return c;
}

std::pair<double, double> MinMax(const std::vector<float>& v, int n) {
  double lo = v[1], hi = v[1];
  for (int i = 2; i <= n; ++i) {
    lo = std::min<double>(lo, v[i]);
    hi = std::max<double>(hi, v[i]);
  }
  return {lo, hi};
}

// (max − min)/(max + min); a column whose max + min is 0 never wins a tie-break.
double Contrast(const std::vector<float>& v, int n) {
  auto [lo, hi] = MinMax(v, n);
  return hi + lo == 0 ? kNoTieValue : (hi - lo) / (hi + lo);
}

// max/min; a column whose min is not positive never wins a tie-break.
double Ratio(const std::vector<float>& v, int n) {
  auto [lo, hi] = MinMax(v, n);
  return lo <= 0 ? kNoTieValue : hi / lo;
}

std::vector<float>* Column(IsothermFileData& d, int c) {
  switch (c) {
    case 0: return &d.CA;
    case 1: return &d.CB;
    case 2: return &d.CC;
    default: return &d.CD;
  }
}
std::vector<float>* PrettyColumn(IsothermFileData& d, int c) {
  switch (c) {
    case 0: return &d.PrettyCA;
    case 1: return &d.PrettyCB;
    case 2: return &d.PrettyCC;
    default: return &d.PrettyCD;
  }
}

// Index of the winner among `cols` by `value`: the first when its value is at least every
// other; else the one greater than every other; -1 when none is.
int Winner(const std::vector<int>& cols, const std::vector<double>& value) {
  bool firstWins = true;
  for (size_t k = 1; k < cols.size(); ++k)
    if (!(value[0] >= value[k])) firstWins = false;
  if (firstWins) return cols[0];
  for (size_t k = 1; k < cols.size(); ++k) {
    bool greater = true;
    for (size_t j = 0; j < cols.size(); ++j)
      if (j != k && !(value[k] > value[j])) greater = false;
    if (greater) return cols[k];
  }
  return -1;
}

// Dominant column among A and B: more changes, then the larger contrast (B on a tie).
int DominantOfTwo(IsothermFileData& d) {
  int ca = Changes(d.CA, d.n), cb = Changes(d.CB, d.n);
  if (ca > cb) return 0;
  if (cb > ca) return 1;
  return Contrast(d.CA, d.n) > Contrast(d.CB, d.n) ? 0 : 1;
}

// Dominant column among `cols` (A first): counts, then on equal counts the ratios; -1 when the
// largest count or ratio is shared above A.
int DominantOfMany(IsothermFileData& d, const std::vector<int>& cols) {
  std::vector<double> counts, ratios;
  for (int c : cols) counts.push_back(Changes(*Column(d, c), d.n));
  bool allEqual = std::all_of(counts.begin(), counts.end(),
                              [&](double x) { return x == counts[0]; });
  if (!allEqual) return Winner(cols, counts);
  for (int c : cols) ratios.push_back(Ratio(*Column(d, c), d.n));
  int w = Winner(cols, ratios);
  return w < 0 ? 0 : w;
}

// Rules of the plotting grid that differ between the three formats.
struct GridRules {
  std::vector<int> partners;  // P1, P2 (, P3) in alphabetical order
  bool constantSumAllowed = false;
  enum Segments { One, RunsOfP1, PerRowUnlessEqual } segments = One;
  bool singleCurveJoinsRows = true;  // single curve makes one segment (RunsOfP1 / PerRow)
  bool orderedRange = true;          // lo and hi from the smaller and larger end value
  bool firstRuleOnly = false;        // value rules: only the first that holds applies
};

bool NonDecreasing(const std::vector<float>& v, int n) {
  for (int i = 2; i <= n; ++i)
    if (v[i] < v[i - 1]) return false;
  return true;
}

bool Equal(const std::vector<float>& a, const std::vector<float>& b, int n) {
  for (int i = 1; i <= n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Value of partner Y at x by the data's piecewise line (or power law in log mode).
float Interpolate(const std::vector<float>& X, const std::vector<float>& Y, int n, double x,
                  bool linear) {
  int l, h;
  if (x <= X[1]) {
    l = 1;
    h = 2;
  } else if (x >= X[n]) {
    l = n - 1;
    h = n;
  } else {
    l = 1;
    while (X[l + 1] < x && l < n - 1) ++l;
    h = n;
    while (X[h - 1] > x && h > l + 1) --h;
  }
  const double xl = X[l], xh = X[h], yl = Y[l], yh = Y[h];
  if (yh == yl) return static_cast<float>(yh);
  // Logarithms need positive values; a pair with any other value is joined linearly.
  const bool logOk = !linear && x > 0 && xl > 0 && xh > 0 && yl > 0 && yh > 0;
  const auto joinedLinearly = [&] {
    if (xh == xl) return static_cast<float>((yl + yh) / 2);
    return static_cast<float>(yl + (yh - yl) * (x - xl) / (xh - xl));
  };
  if (!logOk) return joinedLinearly();
  const double lxl = std::log10(xl), lxh = std::log10(xh);
  if (lxh == lxl) return static_cast<float>(std::pow(10.0, (std::log10(yl) + std::log10(yh)) / 2));
  const float y = static_cast<float>(std::pow(
      10.0, std::log10(yl) + (std::log10(yh) - std::log10(yl)) * (std::log10(x) - lxl) /
                                 (lxh - lxl)));
  // A steep power law extrapolated beyond the data can leave the float range: the line stays
  // finite.
  return std::isfinite(y) ? y : joinedLinearly();
}

void BuildGrid(IsothermFileData& d, int X, const GridRules& r, const IsoGridSettings& s) {
  const int n = d.n;
  const int N = std::max(1, s.nPretty);
  const double dist = s.prettyDist;
  const std::vector<float>& x = *Column(d, X);
  const int P1 = r.partners[0], P2 = r.partners[1];
  const std::vector<float>& p1 = *Column(d, P1);
  const std::vector<float>& p2 = *Column(d, P2);

  const bool eqP1 = Equal(x, p1, n), eqP2 = Equal(x, p2, n);
  const double S = static_cast<double>(x[1]) + p1[1];
  bool constSum = r.constantSumAllowed;
  // Sums equal in the file's micromolar values may differ in the last bits once in molar
  // floats: a few float steps of S count as equal.
  for (int i = 1; constSum && i <= n; ++i)
    if (std::fabs(static_cast<double>(x[i]) + p1[i] - S) > 4 * FLT_EPSILON * std::fabs(S))
      constSum = false;
  bool single = s.singleCurve || NonDecreasing(x, n);
  for (int p : r.partners) single = single && (s.singleCurve || NonDecreasing(*Column(d, p), n));
  bool linear = p1[1] == 0 || p2[1] == 0;
  if (!linear) {
    linear = true;
    for (const std::vector<float>* p : {&p1, &p2}) {
      double mx = 0, mn = 1e10;
      for (int i = 1; i <= n; ++i) {
        mx = std::max<double>(mx, (*p)[i]);
        mn = std::min<double>(mn, (*p)[i]);
      }
      if (mn <= 0) mn = 1e-10;
      if (!((mx - mn) / mn < 10)) linear = false;
    }
  }

  std::vector<std::pair<int, int>> segs;
  switch (r.segments) {
    case GridRules::One: segs.push_back({1, n}); break;
    case GridRules::RunsOfP1:
      if (eqP1 || constSum || (single && r.singleCurveJoinsRows)) {
        segs.push_back({1, n});
      } else {
        int s0 = 1;
        for (int i = 2; i <= n + 1; ++i)
          if (i > n || p1[i] != p1[i - 1]) {
            segs.push_back({s0, i - 1});
            s0 = i;
          }
      }
      break;
    case GridRules::PerRowUnlessEqual:
      if ((eqP1 && eqP2) || (single && r.singleCurveJoinsRows)) {
        segs.push_back({1, n});
      } else {
        for (int i = 1; i <= n; ++i) segs.push_back({i, i});
      }
      break;
  }

  d.m = N * static_cast<int>(segs.size());
  for (int c = 0; c < 4; ++c) PrettyColumn(d, c)->assign(d.m + 1, 0.0f);
  for (size_t j = 0; j < segs.size(); ++j) {
    const int sRow = segs[j].first, eRow = segs[j].second;
    double lo, hi;
    if (r.orderedRange && x[eRow] <= x[sRow]) {
      lo = x[eRow] / dist;
      hi = x[sRow] * dist;
    } else {
      lo = x[sRow] / dist;
      hi = x[eRow] * dist;
    }
    for (int k = 1; k <= N; ++k) {
      double xv;
      if (lo == 0 && hi == 0) xv = 0;
      else if (N == 1) xv = lo;
      // Logarithmic spacing needs both ends of one sign: a range from a negative to a
      // positive value (a negative concentration in the file) is spaced evenly.
      else if (lo == 0 || hi == 0 || (lo < 0) != (hi < 0)) xv = lo + (k - 1) * (hi - lo) / (N - 1);
      else xv = lo * std::exp(std::log(hi / lo) * (k - 1) / (N - 1));
      const int idx = static_cast<int>(j) * N + k;
      float val[4];
      for (int c = 0; c < 4; ++c) val[c] = (*Column(d, c))[sRow];
      if (r.partners.size() < 3) val[3] = 0;  // D plays no part
      val[X] = static_cast<float>(xv);
      if (n > 1) {
        if (r.firstRuleOnly) {
          if (eqP1) val[P1] = val[X];
          else if (eqP2) val[P2] = val[X];
          else if (constSum) val[P1] = static_cast<float>(S - xv);
          else if (single) {
            val[P1] = Interpolate(x, p1, n, xv, linear);
            val[P2] = Interpolate(x, p2, n, xv, linear);
          }
        } else if (eqP1 || constSum || eqP2) {
          if (eqP1) val[P1] = val[X];
          else if (constSum) val[P1] = static_cast<float>(S - xv);
          if (eqP2) {
            val[P2] = val[X];
            val[r.partners[2]] = val[X];
          }
        } else if (single) {
          // Interpolated partners, and the one copied from another (D from C, or from A).
          switch (X) {
            case 0:
            case 1:
              val[P1] = Interpolate(x, p1, n, xv, linear);
              val[2] = Interpolate(x, d.CC, n, xv, linear);
              val[3] = val[2];
              break;
            case 2:
              val[0] = Interpolate(x, d.CA, n, xv, linear);
              val[1] = Interpolate(x, d.CB, n, xv, linear);
              val[3] = val[0];
              break;
            default:
              for (int c = 0; c < 3; ++c) val[c] = Interpolate(x, *Column(d, c), n, xv, linear);
          }
        }
      }
      for (int c = 0; c < 4; ++c) (*PrettyColumn(d, c))[idx] = val[c];
    }
  }
}

void ResizeColumns(IsothermFileData& d, int n) {
  d.n = n;
  for (int c = 0; c < 4; ++c) Column(d, c)->assign(n + 1, 0.0f);
  d.Signal.assign(n + 1, 0.0f);
  d.ConfidenceLimitUp.clear();
  d.ConfidenceLimitDown.clear();
}

void ToMolar(IsothermFileData& d) {
  for (int c = 0; c < 4; ++c)
    for (int i = 1; i <= d.n; ++i) (*Column(d, c))[i] *= 1e-6f;
}

// Concentrations are in µM: beyond 1e8 µM (100 M) a number is no solution anyone made (a
// misplaced exponent or unit), so the file is refused at that line rather than loaded.
constexpr double kMaxMicroMolar = 1e8;
// Signals (S, fringes, absorbance, counts, RU, populations, their confidence limits) stay far
// below kMaxSignal (kit/physdomain.h); a larger one is a misplaced exponent or a damaged
// number, and squared in a fit it would swamp every other point.

// Values [first, last) of one row within [lo, limit] (lo is -limit unless given); else the
// file is refused at its line.
bool ValuesInRange(const std::vector<double>& row, int first, int last, int line, double limit,
                   const char* field, double lo = std::nan("")) {
  if (std::isnan(lo)) lo = -limit;
  for (int k = first; k < last; ++k)
    if (CheckFileRange(row[static_cast<std::size_t>(k)], lo, limit) != NumberFault::None)
      return RefuseFile(line, DescribeNumberFault(NumberFault::OutOfRange, field,
                                                  FileValueText(row[static_cast<std::size_t>(k)]),
                                                  lo, limit));
  return true;
}

// The concentration columns (the first `nconc`) and the signal column of the rows.
bool ConcentrationsInRange(const std::vector<std::vector<double>>& rows, int nconc, int firstLine,
                           int signalColumn) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int line = firstLine + static_cast<int>(i);
    // A concentration is 0 or more (a titration starts at 0); a negative one is no solution.
    if (!ValuesInRange(rows[i], 0, nconc, line, kMaxMicroMolar, "concentration (micromolar)", 0.0) ||
        !ValuesInRange(rows[i], signalColumn, signalColumn + 1, line, kMaxSignal, "signal"))
      return false;
  }
  return true;
}

// The confidence block after the keyword at `kw`: exactly n lines of two numbers. Empty
// limits when it does not fit; false only when a number refused the file.
bool ReadConfidence(const std::string& text, size_t kw, IsothermFileData& d) {
  size_t start = text.find('\n', kw);
  if (start == std::string::npos) return true;
  ++start;
  const int firstLine = LineOf(text, start) + 1;
  const std::string block = text.substr(start);
  Lines lines(block);
  const int L = static_cast<int>(std::count(text.begin() + static_cast<long>(start), text.end(),
                                            '\n')) + 1;
  if (L < d.n || lines.Count() == 0) return true;
  bool refused = false;
  double v[5];
  if (ScanNumbers(lines.line[0], firstLine, 5, v, refused) != 2) return !refused;
  std::vector<float> lo(1), hi(1);
  for (int i = 0; i < lines.Count() && i < L; ++i) {
    if (ScanNumbers(lines.line[i], firstLine + i, 2, v, refused) < 2) break;
    lo.push_back(static_cast<float>(v[0]));
    hi.push_back(static_cast<float>(v[1]));
  }
  if (refused) return false;
  for (std::size_t i = 1; i < lo.size(); ++i)
    if (!ValuesInRange({lo[i], hi[i]}, 0, 2, firstLine + static_cast<int>(i) - 1, kMaxSignal,
                       "confidence limit"))
      return false;
  if (static_cast<int>(lo.size()) - 1 != d.n) return true;
  d.ConfidenceLimitDown = lo;
  d.ConfidenceLimitUp = hi;
  return true;
}


bool LoadIsothermCore(const std::string& raw, IsothermFileData& d, const IsoGridSettings& s) {
  // A last row without its line end was cut: it is not read, and the load says so.
  const std::string text = datafiles::DropUnterminatedRow(datafiles::NormalizeLineEnds(raw), 0);
  Lines lines(text);
  if (lines.Count() == 0) return RefuseFile(0, "the file is empty");
  bool refused = false;
  double v[5];
  const int c = ScanNumbers(lines.line[0], 1, 5, v, refused);
  if (refused) return false;
  if (c < 2) return RefuseFile(1, "the first row holds fewer than two numbers");

  const size_t kw = FindNoCase(text, "CONFIDENCE");
  const int capacity = kw == std::string::npos ? lines.Count() : LineOf(text, kw) + 1;
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < capacity && i < lines.Count(); ++i) {
    if (ScanNumbers(lines.line[i], i + 1, c, v, refused) < c) break;
    rows.emplace_back(v, v + c);
  }
  if (refused || !ConcentrationsInRange(rows, c - 1, 1, c - 1)) return false;
  const int n = static_cast<int>(rows.size());
  ResizeColumns(d, n);
  for (int i = 1; i <= n; ++i) {
    for (int k = 0; k < c - 1; ++k) (*Column(d, k))[i] = static_cast<float>(rows[i - 1][k]);
    d.Signal[i] = static_cast<float>(rows[i - 1][c - 1]);
  }

  int dom = 0;
  if (c == 3) dom = DominantOfTwo(d);
  else if (c >= 4) dom = DominantOfMany(d, c == 5 ? std::vector<int>{0, 1, 2, 3}
                                                  : std::vector<int>{0, 1, 2});
  if (dom >= 0) {
    for (int k = 0; k < (c == 5 ? 4 : 3); ++k) d.abscissa[k] = k == dom;
  }

  bool falling = true;
  for (int k = 0; k < 4 && falling; ++k)
    for (int i = 2; i <= n; ++i)
      if (!((*Column(d, k))[i - 1] >= (*Column(d, k))[i])) falling = false;
  if (falling) {
    for (int k = 0; k < 4; ++k) std::reverse(Column(d, k)->begin() + 1, Column(d, k)->end());
    std::reverse(d.Signal.begin() + 1, d.Signal.end());
  }
  if (kw != std::string::npos) {
    if (!ReadConfidence(text, kw, d)) return false;
    if (falling && !d.ConfidenceLimitUp.empty()) {
      std::reverse(d.ConfidenceLimitUp.begin() + 1, d.ConfidenceLimitUp.end());
      std::reverse(d.ConfidenceLimitDown.begin() + 1, d.ConfidenceLimitDown.end());
    }
  }
  ToMolar(d);
  const int X = d.Dominant();
  for (int i = 1; i <= n; ++i)
    if ((*Column(d, X))[i] == 0) return RefuseFile(i, kIsoZeroDominantText);

  GridRules r;
  for (int k = 0; k < 4; ++k)
    if (k != X) r.partners.push_back(k);
  r.constantSumAllowed = c == 3;
  r.segments = c == 2 ? GridRules::One : c == 3 ? GridRules::RunsOfP1
                                                : GridRules::PerRowUnlessEqual;
  BuildGrid(d, X, r, s);
  return true;
}

}  // namespace

bool LoadIsothermText(const std::string& text, IsothermFileData& out, const IsoGridSettings& s) {
  ClearFileReport();
  return LoadIsothermCore(text, out, s);
}

bool LoadIsothermFile(const char* filename, IsothermFileData& out, const IsoGridSettings& s) {
  std::string text;
  if (!datafiles::ReadNamedFile(filename, text)) return false;
  const bool ok = LoadIsothermCore(text, out, s);
  NameFileReport(filename);
  return ok;
}

// --- SPR surface competition -------------------------------------------------------------

bool IsSPRSurfCompIsothermText(const std::string& text) {
  if (text.size() < 4) return false;
  const size_t p = text.find("CAL");
  return p != std::string::npos && p + 3 < text.size();
}

bool IsSPRSurfCompIsothermFile(const char* filename) {
  std::string text;
  if (!datafiles::ReadNamedFile(filename, text)) return false;
  return IsSPRSurfCompIsothermText(text);
}

namespace {

bool LoadSPRCore(const std::string& raw, IsothermFileData& d, const IsoGridSettings& s) {
  const std::string text = datafiles::DropUnterminatedRow(datafiles::NormalizeLineEnds(raw), 0);
  Lines lines(text);
  const size_t cal = text.find("CAL");
  if (cal == std::string::npos) return RefuseFile(0, "did not find CALIBRATION header");
  const int calLine = LineOf(text, cal) + 1;  // 0-based index of the first calibration row
  size_t calStart = text.find('\n', cal);
  calStart = calStart == std::string::npos ? text.size() : calStart + 1;
  const size_t ata = text.find("ATA", calStart);
  if (ata == std::string::npos) return RefuseFile(0, "did not find COMPETITION_DATA header");
  const int ataLine = LineOf(text, ata);
  bool refused = false;
  double v[5];
  if (calLine >= lines.Count() ||
      ScanNumbers(lines.line[calLine], calLine + 1, 5, v, refused) != 2) {
    if (refused) return false;
    return RefuseFile(calLine + 1, "wrong number of columns in CALIBRATION section");
  }
  std::vector<float> q(1), p(1);
  for (int i = calLine; i < ataLine; ++i) {
    if (ScanNumbers(lines.line[i], i + 1, 2, v, refused) < 2) break;
    if (!ConcentrationsInRange({{v[0], v[1]}}, 1, i + 1, 1)) return false;
    q.push_back(static_cast<float>(v[0]));
    p.push_back(static_cast<float>(v[1]));
  }
  if (refused) return false;
  const int k = static_cast<int>(q.size()) - 1;
  for (int c = 0; c < 4; ++c) d.abscissa[c] = c == 0;
  for (int i = 2; i <= k; ++i)
    if (q[i] < q[i - 1] || p[i] < p[i - 1])
      return RefuseFile(calLine + i, "data in CALIBRATION section is not monotonically increasing");

  const int compLine = ataLine + 1;
  int c = compLine < lines.Count() ? ScanNumbers(lines.line[compLine], compLine + 1, 5, v, refused)
                                   : 0;
  if (refused) return false;
  if (c < 2) return RefuseFile(compLine + 1, "no rows in COMPETITION_DATA section");
  const int cols = (c == 4 || c == 3) ? c : 2;
  std::vector<std::vector<double>> rows;
  for (int i = compLine; i < lines.Count(); ++i) {
    if (ScanNumbers(lines.line[i], i + 1, cols, v, refused) < cols) break;
    rows.emplace_back(v, v + cols);
  }
  if (refused || !ConcentrationsInRange(rows, cols - 1, compLine + 1, cols - 1)) return false;
  const int n = static_cast<int>(rows.size());
  ResizeColumns(d, n);
  for (int i = 1; i <= n; ++i) {
    for (int col = 0; col < cols - 1; ++col)
      (*Column(d, col))[i] = static_cast<float>(rows[i - 1][col]);
    d.Signal[i] = static_cast<float>(rows[i - 1][cols - 1]);
  }
  int dom = 0;
  if (cols == 4) dom = DominantOfMany(d, {0, 1, 2});
  else if (cols == 3) dom = DominantOfTwo(d);
  if (dom < 0) dom = 0;  // shared largest count above A: A stays
  for (int col = 0; col < 3; ++col) d.abscissa[col] = col == dom;
  ToMolar(d);

  d.CalibAnalyteConc = q;
  d.CalibSignal = p;
  d.calibNDAT = k;
  GridRules r;
  for (int col = 0; col < 3; ++col)
    if (col != dom) r.partners.push_back(col);
  r.constantSumAllowed = cols == 3;
  r.segments = cols == 4 ? GridRules::PerRowUnlessEqual
               : cols == 3 ? GridRules::RunsOfP1 : GridRules::One;
  r.singleCurveJoinsRows = cols != 4;
  r.firstRuleOnly = true;
  BuildGrid(d, dom, r, s);
  return true;
}

}  // namespace

bool LoadSPRSurfCompIsothermText(const std::string& text, IsothermFileData& out,
                                 const IsoGridSettings& s) {
  ClearFileReport();
  return LoadSPRCore(text, out, s);
}

bool LoadSPRSurfCompIsothermFile(const char* filename, IsothermFileData& out,
                                 const IsoGridSettings& s) {
  std::string text;
  if (!datafiles::ReadNamedFile(filename, text)) return false;
  const bool ok = LoadSPRCore(text, out, s);
  NameFileReport(filename);
  return ok;
}

// --- Partial-concentration files ---------------------------------------------------------

namespace {

constexpr std::string_view kPConcWord = "PARTIAL CONCENTRATION ISOTHERM";
constexpr std::string_view kGilbertWord = "GILBERT PARTIAL CONCENTRATION ISOTHERM";

// The counts read at the fixed place after the keyword and one separator, at the start of
// the text.
bool ProbePConc(const std::string& text, std::string_view word, bool gilbert, int* pc, int* ps) {
  if (text.empty() || FindNoCase(text, word) == std::string::npos) return false;
  const size_t at = word.size() + 1;
  if (at >= text.size()) return false;
  const std::string rest = text.substr(at, text.find('\n', at) - at);
  int c = 0, s = 0;
  size_t pos = 0;
  for (int* out : {&c, &s}) {
    while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == '\t')) ++pos;
    size_t end = pos;
    if (end < rest.size() && (rest[end] == '-' || rest[end] == '+')) ++end;
    while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end]))) ++end;
    // A lone sign or an over-long count is no count: the text is not this kind of file.
    double value = 0.0;
    if (ParseFileNumber(std::string_view(rest).substr(pos, end - pos), value) !=
            NumberFault::None ||
        CheckFileInteger(value, 1, 99, *out) != NumberFault::None)
      return false;
    pos = end;
  }
  if (c <= 0 || s <= 0 || (gilbert && c != s)) return false;
  if (pc) *pc = c;
  if (ps) *ps = s;
  return true;
}

bool LoadPConcCore(const std::string& raw, int C, int S, int f, IsothermFileData& d,
                   const IsoGridSettings& s) {
  if (f < 1 || f > S || C < 1 || S < 1) return RefuseFile(0, "no such species in the file");
  if (C > 3) return RefuseFile(1, "more than three components");
  const std::string all = datafiles::DropUnterminatedRow(datafiles::NormalizeLineEnds(raw), 1);
  const size_t nl = all.find('\n');
  if (nl == std::string::npos || nl + 1 >= all.size()) return RefuseFile(0, "no data rows");
  const std::string text = all.substr(nl + 1);
  Lines lines(text);  // views into `text`, which outlives them
  bool refused = false;
  double v[10];
  const int first = ScanNumbers(lines.line[0], 2, 10, v, refused);
  if (refused) return false;
  if (first != C + S)
    return RefuseFile(2, "the first row does not hold the numbers of components and species");
  const size_t kw = FindNoCase(text, "CONFIDENCE");
  const int capacity = kw == std::string::npos ? lines.Count() : LineOf(text, kw) + 1;
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < capacity && i < lines.Count(); ++i) {
    if (ScanNumbers(lines.line[i], i + 2, C + f, v, refused) < C + f) break;
    rows.emplace_back(v, v + C + f);
  }
  if (refused || !ConcentrationsInRange(rows, C, 2, C + f - 1)) return false;
  const int n = static_cast<int>(rows.size());
  if (n == 0) return RefuseFile(2, "no data rows");
  ResizeColumns(d, n);
  for (int i = 1; i <= n; ++i) {
    for (int k = 0; k < C; ++k) (*Column(d, k))[i] = static_cast<float>(rows[i - 1][k]);
    d.Signal[i] = static_cast<float>(rows[i - 1][C + f - 1]);
  }
  const int dom = DominantOfTwo(d);
  for (int k = 0; k < 4; ++k) d.abscissa[k] = k == dom;
  if (kw != std::string::npos && !ReadConfidence(text, kw, d)) return false;
  ToMolar(d);
  GridRules r;
  r.partners = dom == 0 ? std::vector<int>{1, 2} : std::vector<int>{0, 2};
  r.constantSumAllowed = C + S >= 3;
  r.segments = C == 1 ? GridRules::One : C == 2 ? GridRules::RunsOfP1
                                                : GridRules::PerRowUnlessEqual;
  r.singleCurveJoinsRows = C != 3;
  r.orderedRange = false;
  r.firstRuleOnly = true;
  BuildGrid(d, dom, r, s);
  return true;
}

std::string UpperText(const char* filename, bool& ok) {
  std::string text;
  ok = datafiles::ReadNamedFile(filename, text);
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

}  // namespace

bool IsPConcIsothermText(const std::string& text, int* pc, int* ps) {
  return ProbePConc(text, kPConcWord, false, pc, ps);
}
bool IsPConcIsothermGilbertText(const std::string& text, int* pc, int* ps) {
  return ProbePConc(text, kGilbertWord, true, pc, ps);
}
bool IsPConcIsotherm(const char* filename, int* pc, int* ps) {
  bool ok = false;
  const std::string text = UpperText(filename, ok);
  return ok && IsPConcIsothermText(text, pc, ps);
}
bool IsPConcIsothermGilbert(const char* filename, int* pc, int* ps) {
  bool ok = false;
  const std::string text = UpperText(filename, ok);
  return ok && IsPConcIsothermGilbertText(text, pc, ps);
}

bool LoadPConcIsothermText(const std::string& text, int ncomponents, int nspecies,
                           int loadspecnumber, IsothermFileData& out, const IsoGridSettings& s) {
  ClearFileReport();
  return LoadPConcCore(text, ncomponents, nspecies, loadspecnumber, out, s);
}

bool LoadPConcIsothermFile(const char* filename, int ncomponents, int nspecies,
                           int loadspecnumber, IsothermFileData& out, const IsoGridSettings& s) {
  std::string text;
  if (!datafiles::ReadNamedFile(filename, text)) return false;
  const bool ok = LoadPConcCore(text, ncomponents, nspecies, loadspecnumber, out, s);
  NameFileReport(filename);
  return ok;
}

std::string IsothermTableText(int n, const float* CA, const float* CB, const float* CC,
                              const float* signal) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    if (CC)
      plat::CAppendF(out, "%f %f %f %f\n", CA[i] * 1e6, CB[i] * 1e6, CC[i] * 1e6,
                     static_cast<double>(signal[i]));
    else
      plat::CAppendF(out, "%f %f %f\n", CA[i] * 1e6, CB[i] * 1e6, static_cast<double>(signal[i]));
  }
  return out;
}
