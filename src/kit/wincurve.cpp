/*
 * Answers queries on paired x and y vectors and moves them to and from two-column text files.
 * Queries use 0-based indices, while the peak lists and O1VecSaveXY use 1-based arrays. The range
 * extremes and LinearExtrapolate rely on ascending x, which Sort can establish; the nearest-point
 * searches and the mean visit every point and do not. IsVectorOwner decides whether X and Y are
 * deleted when they are replaced or the curve ends. File text is built or parsed completely before
 * the file or the curve is changed.
 */
#include "kit/wincurve.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/textnum.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"

int CCurve::count = 0;

CCurve::CCurve() { ++count; }

CCurve::CCurve(CVector* xin, CVector* yin) : X(xin), Y(yin) { ++count; }

// The two CVector objects made here belong to the curve. An offset of 1 hands over a 1-based array
// starting at its element 1.
CCurve::CCurve(float* pX, float* pY, unsigned int n, int xoffset, int yoffset)
    : IsVectorOwner(1), X(new CVector(n, pX + xoffset, 1)), Y(new CVector(n, pY + yoffset, 1)) {
  ++count;
}

CCurve::~CCurve() {
  if (IsVectorOwner) {
    delete X;
    delete Y;
  }
  --count;
}

CCurve& CCurve::operator=(const CCurve& other) {
  ++count;
  // Without this return, an owning curve assigned to itself would delete the vectors it goes on
  // using.
  if (this == &other) return *this;
  if (IsVectorOwner) {
    delete X;
    delete Y;
  }
  X = other.X;
  Y = other.Y;
  // If the other curve owns the vectors, it must outlive every use of them here.
  IsVectorOwner = 0;
  return *this;
}

float CCurve::GetXOfMax() const {
  unsigned int n = size();
  if (n == 0) return 0.0f;
  unsigned int best = 0;
  // The strict comparison keeps the first of equal maxima.
  for (unsigned int i = 1; i < n; ++i)
    if (y(i) > y(best)) best = i;
  return x(best);
}

namespace {
// Extreme y over the points with xmin <= x <= xmax among indices [from, to), stopping at the
// first x beyond xmax; 0 when no point qualifies.
template <typename Better>
float extremeInRange(const CCurve& c, float xmin, float xmax, unsigned int from, unsigned int to,
                     Better better) {
  // The flag lets the first point in range be taken whatever its value, so the maximum of −5 and
  // −2 is −2 and not the initial 0.
  bool found = false;
  float best = 0.0f;
  for (unsigned int i = from; i < to; ++i) {
    float xi = c.Xat(i);
    // Ends the search early, which is right only for ascending x; in unsorted data later points in
    // range would be missed.
    if (xi > xmax) break;
    if (xi < xmin) continue;
    float yi = c.Yat(i);
    if (!found || better(yi, best)) {
      best = yi;
      found = true;
    }
  }
  return best;
}
bool less(float a, float b) { return a < b; }
bool greater(float a, float b) { return a > b; }
}  // namespace

float CCurve::GetYMinInXRange(float xmin, float xmax) const {
  return extremeInRange(*this, xmin, xmax, 0, size(), less);
}

float CCurve::GetYMaxInXRange(float xmin, float xmax) const {
  return extremeInRange(*this, xmin, xmax, 0, size(), greater);
}

float CCurve::GetYMinInXRangeLimInd(float xmin, float xmax, int imin, int imax) const {
  // The limits are clamped while still signed, since a negative index would become huge as
  // unsigned. imax itself is excluded.
  if (imin < 0) imin = 0;
  if (imax > static_cast<int>(size())) imax = static_cast<int>(size());
  if (imax <= imin) return 0.0f;
  return extremeInRange(*this, xmin, xmax, imin, imax, less);
}

float CCurve::GetYMaxInXRangeLimInd(float xmin, float xmax, int imin, int imax) const {
  if (imin < 0) imin = 0;
  if (imax > static_cast<int>(size())) imax = static_cast<int>(size());
  if (imax <= imin) return 0.0f;
  return extremeInRange(*this, xmin, xmax, imin, imax, greater);
}

float CCurve::MeanYValueBetween(float lowx, float highx) const {
  double sum = 0;
  int n = 0;
  for (unsigned int i = 0; i < size(); ++i)
    if (x(i) >= lowx && x(i) <= highx) {
      sum += y(i);
      ++n;
    }
  return n ? static_cast<float>(sum / n) : 0.0f;
}

namespace {
// Ties keep the lowest index: with x = 1, 3 and a target of 2 the result is 0. An empty curve also
// returns 0 but leaves px and py unwritten.
template <typename Distance>
int nearest(const CCurve& c, unsigned int n, Distance dist, float* px, float* py) {
  if (n == 0) return 0;
  int best = 0;
  float dbest = dist(0);
  for (unsigned int i = 1; i < n; ++i) {
    float d = dist(i);
    if (d < dbest) {
      dbest = d;
      best = static_cast<int>(i);
    }
  }
  if (px) *px = c.Xat(best);
  if (py) *py = c.Yat(best);
  return best;
}
}  // namespace

int CCurve::GetNearestXData(float xv, float* px, float* py) const {
  return nearest(*this, size(), [&](unsigned int i) { return std::fabs(x(i) - xv); }, px, py);
}

int CCurve::GetNearestYData(float yv, float* px, float* py) const {
  return nearest(*this, size(), [&](unsigned int i) { return std::fabs(y(i) - yv); }, px, py);
}

int CCurve::GetNearestXYData(float xv, float yv, float* px, float* py) const {
  return nearest(
      *this, size(),
      [&](unsigned int i) {
        float dx = x(i) - xv, dy = y(i) - yv;
        // The squared distance orders points as the distance does, so no root is needed. x and y
        // weigh equally, so their units affect which point wins.
        return dx * dx + dy * dy;
      },
      px, py);
}

int CCurve::GetNearestXIndex(float xv) const { return GetNearestXData(xv, nullptr, nullptr); }

int CCurve::FindPeaks(float* pxlist, float* pylist, int* pIndlist, int nmax, int ncrit) const {
  if (nmax < 1 || ncrit < 1 || !pxlist || !pylist) return 0;
  int n = static_cast<int>(size());
  std::vector<int> peaks;  // 1-based point numbers
  // Points closer than ncrit to either end lack neighbours and cannot be peaks. The comparisons
  // are strict, so a flat top gives none. With ncrit = 1, y = 1, 3, 2, 5, 4 has peaks at points 2
  // and 4, listed as 4 and then 2.
  for (int i = ncrit + 1; i <= n - ncrit; ++i) {
    float yi = y(i - 1);
    bool peak = true;
    for (int j = 1; j <= ncrit && peak; ++j)
      peak = yi > y(i - 1 - j) && yi > y(i - 1 + j);
    if (peak) peaks.push_back(i);
  }
  // Exchange sort by descending y; equal values keep their order.
  for (std::size_t a = 1; a < peaks.size(); ++a)
    for (std::size_t b = a; b > 0 && y(peaks[b - 1] - 1) < y(peaks[b] - 1); --b)
      std::swap(peaks[b - 1], peaks[b]);
  // Cutting after the sort keeps the highest peaks when there are more than nmax.
  int nout = static_cast<int>(peaks.size()) < nmax ? static_cast<int>(peaks.size()) : nmax;
  for (int m = 1; m <= nout; ++m) {
    int p = peaks[m - 1];
    pxlist[m] = x(p - 1);
    pylist[m] = y(p - 1);
    if (pIndlist) pIndlist[m] = p;
  }
  return nout;
}

float CCurve::LinearExtrapolate(float xv) const {
  int n = static_cast<int>(size());
  if (n == 0) return 0.0f;
  if (n == 1) return y(0);
  int k = GetNearestXIndex(xv);
  if (x(k) == xv) return y(k);
  // lo and lo + 1 are the points around xv, or the two end points when xv lies outside. For x = 1,
  // 2, 4 with y = 10, 20, 40 and xv = 5, lo is 1 and the result is 20 + 3·20/2 = 50.
  int lo;
  if (x(k) > xv)
    lo = k == 0 ? 0 : k - 1;
  else
    lo = k == n - 1 ? k - 1 : k;
  float x0 = x(lo), x1 = x(lo + 1), y0 = y(lo), y1 = y(lo + 1);
  if (x1 == x0) return y0;
  return y0 + (xv - x0) * (y1 - y0) / (x1 - x0);
}

// Steps back after each swap and forward otherwise, so sorted data take one pass and equal x keep
// their order. The swaps act on the vectors themselves, so another curve sharing them sees the new
// order.
void CCurve::Sort() {
  unsigned int n = size();
  unsigned int j = 0;
  while (j + 1 < n) {
    if (x(j) > x(j + 1)) {
      std::swap(X->pData[j], X->pData[j + 1]);
      std::swap(Y->pData[j], Y->pData[j + 1]);
      if (j > 0) --j;
    } else {
      ++j;
    }
  }
}

namespace {
bool writeTwoColumns(const char* filename, const std::string& text) {
  // A null name skips the write and is reported with an empty path.
  if (filename && plat::WriteFileAtomic(filename, text)) return true;
  const std::string path = filename ? filename : "";
  const std::string msg = plat::FileFailureText("\n\aAttention: could not open " + path, path, plat::FileAccess::Write);
  ErrorMessage(msg.c_str(), 0);
  return false;
}
}  // namespace

int CCurve::WriteToFile(char* filename) const {
  std::string out;
  for (unsigned int i = 0; i < size(); ++i) {
    AppendScientific(out, x(i));
    out += ' ';
    AppendScientific(out, y(i));
    out += '\n';
  }
  return writeTwoColumns(filename, out) ? 1 : 0;
}

int O1VecSaveXY(char* filename, int n, float* xvec, float* yvec) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    // Fixed notation keeps six decimals, so 1e-7 is written as 0.000000.
    AppendFixed(out, xvec[i]);
    out += ' ';
    AppendFixed(out, yvec[i]);
    out += '\n';
  }
  return writeTwoColumns(filename, out) ? 1 : 0;
}

namespace {
// Reads columns col1 and col2 of one line; false when the line lacks one of them.
bool readColumns(const std::string& line, int col1, int col2, float& xv, float& yv) {
  TextScanner scan(line);
  float value;
  // Every column up to col2 must be a number, even those not wanted; later ones are ignored. A
  // comma separates columns, so "6,5" gives 6 and 5.
  for (int c = 1; c <= col2; ++c) {
    if (!scan.ReadFloat(value)) return false;
    scan.SkipSeparator();
    if (c == col1) xv = value;
    if (c == col2) yv = value;
  }
  return true;
}
}  // namespace

int CCurve::ReadDataFromFile(char* filename, int col1, int col2) {
  return ReadAndAverageDataFromFile(filename, col1, col2, 1);
}

int CCurve::ReadAndAverageDataFromFile(char* filename, int col1, int col2, int nAvg) {
  std::string text;
  if (!filename || !plat::ReadTextFile(filename, text)) {
    const std::string path = filename ? filename : "";
    const std::string msg = plat::FileFailureText("\n\aAttention: could not open " + path, path, plat::FileAccess::Read);
    ErrorMessage(msg.c_str(), 0);
    return 0;
  }
  // readColumns needs col2 but not col1 to end its pass, so the order is checked here. This
  // failure shows no message.
  if (col1 < 1 || col2 <= col1 || nAvg < 1) return 0;
  int nlines = CountTextLines(text);
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  // Makes the list match the count used below; added lines are blank and fail in readColumns, so
  // an empty file returns 0.
  lines.resize(static_cast<std::size_t>(nlines));
  // Rounds up so that leftover lines form a last, shorter block: 7 lines with nAvg = 3 give 3
  // points, the last averaged over its single line.
  unsigned int npoints = static_cast<unsigned int>(nlines / nAvg + (nlines % nAvg ? 1 : 0));
  // Read into new vectors first so that a failure leaves the curve as it was.
  auto nx = std::make_unique<CVector>(npoints, 1);
  auto ny = std::make_unique<CVector>(npoints, 1);
  for (unsigned int p = 0; p < npoints; ++p) {
    int first = static_cast<int>(p) * nAvg;
    int last = first + nAvg < nlines ? first + nAvg : nlines;
    double sx = 0, sy = 0;
    for (int l = first; l < last; ++l) {
      float xv = 0, yv = 0;
      // One unreadable line, even a blank one, rejects the whole file.
      if (!readColumns(lines[static_cast<std::size_t>(l)], col1, col2, xv, yv)) return 0;
      sx += xv;
      sy += yv;
    }
    nx->pData[p] = static_cast<float>(sx / (last - first));
    ny->pData[p] = static_cast<float>(sy / (last - first));
  }
  if (IsVectorOwner) {
    delete X;
    delete Y;
  }
  X = nx.release();
  Y = ny.release();
  IsVectorOwner = 1;
  return 1;
}
