// The stores of the error-surface plot.
#include "fitting/errorsurface.h"

#include <cstdio>

#include "fitting/confidence.h"
#include "kit/nrutil.h"
#include "kit/stats.h"

// Keeps the sampled chi-square map and three overlay lines in parallel 1-based arrays that share
// one capacity, and turns the map into text. StoreErrorSurface1d, or PrepareErrorSurface2d
// followed by StoreAreaMap and StoreLine, fills the arrays and sets the counts that say how much
// of each is valid. ProbeIntervalText and ErrorSurface2dText then read them. Allocation frees the
// old arrays and resets the map count and the partial flag, so these are written after it.
int nChiSquareMap = 0;
int nChiSquareMapMax = 19000;
float* pChiSquareMapPara = nullptr;
float* pChiSquareMapPara2 = nullptr;
float* pChiSquareMapChi = nullptr;
int npline68 = 10, npline95 = 10, nplineMIN = 10;
float *p1ConfLimitX = nullptr, *p1ConfLimitY = nullptr, *p2ConfLimitX = nullptr,
      *p2ConfLimitY = nullptr, *pLineMINX = nullptr, *pLineMINY = nullptr;
int ErrorSurfaceDim = 1;
bool bErrorSurfacePartial = false;
float ACCEPTVARIANCE = 0.0f;

namespace {

// Every store has the same capacity, so freeing needs no count.
int gCapacity = 0;

void freeOne(float*& v) {
  if (v) free_vector(v, 1, gCapacity);
  v = nullptr;
}

void allocate(int capacity) {
  // Freeing comes before the new gCapacity is set, because free_vector needs the bounds the old
  // arrays were allocated with.
  FreeErrorSurfaceStores();
  gCapacity = capacity < 1 ? 1 : capacity;
  for (float** v : {&pChiSquareMapPara, &pChiSquareMapPara2, &pChiSquareMapChi, &p1ConfLimitX,
                    &p1ConfLimitY, &p2ConfLimitX, &p2ConfLimitY, &pLineMINX, &pLineMINY}) {
    *v = vector(1, gCapacity);
    for (int i = 1; i <= gCapacity; ++i) (*v)[i] = 0.0f;
  }
}

}  // namespace

void FreeErrorSurfaceStores() {
  for (float** v : {&pChiSquareMapPara, &pChiSquareMapPara2, &pChiSquareMapChi, &p1ConfLimitX,
                    &p1ConfLimitY, &p2ConfLimitX, &p2ConfLimitY, &pLineMINX, &pLineMINY})
    freeOne(*v);
  nChiSquareMap = 0;
  gCapacity = 0;
  bErrorSurfacePartial = false;
}

void StoreErrorSurface1d(const LineMap& map, float level1, float level2) {
  int n = static_cast<int>(map.x.size());
  allocate(n > nChiSquareMapMax ? n : nChiSquareMapMax);
  nChiSquareMap = n;
  for (int i = 1; i <= n; ++i) {
    pChiSquareMapPara[i] = map.x[i - 1];
    pChiSquareMapChi[i] = map.chi[i - 1];
  }
  npline68 = npline95 = 10;
  float first = n ? map.x.front() : 0.0f, last = n ? map.x.back() : 0.0f;
  for (int i = 1; i <= 10; ++i) {
    // Ten evenly spaced points make a level line: a map from 2 to 20 gives 2, 4, 6 and so on up to
    // 20.
    float x = first + (last - first) * (i - 1) / 9.0f;
    p1ConfLimitX[i] = p2ConfLimitX[i] = x;
    p1ConfLimitY[i] = level1;
    p2ConfLimitY[i] = level2;
  }
  ErrorSurfaceDim = 1;
  bErrorSurfacePartial = map.stopped;
}

void PrepareErrorSurface2d(float min1, float max1, float min2, float max2) {
  allocate(nChiSquareMapMax);
  // Entry 0 is a filler for the 1-based loop. The fifth corner repeats the first to close the
  // outline: ranges 0 to 2 and 1 to 3 give (0,1), (0,3), (2,3), (2,1), (0,1).
  const float xs[6] = {0, min1, min1, max1, max1, min1};
  const float ys[6] = {0, min2, max2, max2, min2, min2};
  nChiSquareMap = 5;
  npline68 = npline95 = nplineMIN = 5;
  for (int i = 1; i <= 5; ++i) {
    pChiSquareMapPara[i] = p1ConfLimitX[i] = p2ConfLimitX[i] = pLineMINX[i] = xs[i];
    pChiSquareMapPara2[i] = p1ConfLimitY[i] = p2ConfLimitY[i] = pLineMINY[i] = ys[i];
    pChiSquareMapChi[i] = 1.0f;
  }
  ErrorSurfaceDim = 2;
  bErrorSurfacePartial = false;
}

void StoreAreaMap(const AreaMap& map) {
  // After a free there are no arrays. Allocating here moves them and zeroes the lines, so a plot
  // that wraps the old ones has to be rebuilt.
  if (gCapacity < nChiSquareMapMax) allocate(nChiSquareMapMax);
  int k = 0;
  for (const AreaColumn& col : map)
    for (size_t r = 0; r < col.x2.size() && k < nChiSquareMapMax; ++r) {
      ++k;
      pChiSquareMapPara[k] = col.x1;
      pChiSquareMapPara2[k] = col.x2[r];
      pChiSquareMapChi[k] = col.chi[r];
    }
  nChiSquareMap = k;
}

void StoreLine(int which, const LinePoints& line) {
  int n = static_cast<int>(line.x.size());
  // A line longer than the arrays is refused whole, not cut. With nothing allocated gCapacity is
  // 0, so no line gets as far as a null pointer.
  if (n == 0 || n > gCapacity) return;
  float* xs = which == 1 ? p1ConfLimitX : which == 2 ? p2ConfLimitX : pLineMINX;
  float* ys = which == 1 ? p1ConfLimitY : which == 2 ? p2ConfLimitY : pLineMINY;
  for (int i = 1; i <= n; ++i) {
    xs[i] = line.x[i - 1];
    ys[i] = line.y[i - 1];
  }
  (which == 1 ? npline68 : which == 2 ? npline95 : nplineMIN) = n;
}

std::string ProbeIntervalText(const std::string& label, float P, float* pcritical) {
  int n = nChiSquareMap;
  if (n <= 0) return std::string();
  int ib = 1;
  for (int i = 2; i <= n; ++i)
    if (pChiSquareMapChi[i] < pChiSquareMapChi[ib]) ib = i;
  float best = pChiSquareMapChi[ib], b = pChiSquareMapPara[ib];
  float crit;
  // From 1 upwards P is a plain factor on the best chi-square; below 1 it is a probability that is
  // first converted to such a factor.
  if (P >= 1.0f) {
    crit = best * P;
  } else {
    ACCEPTVARIANCE = static_cast<float>(AcceptableVarianceAltFlexPointsParams(P, REPORTNPOINTS, REPORTNPARS));
    crit = best * ACCEPTVARIANCE;
  }
  if (pcritical) *pcritical = crit;
  // Walks inwards from both ends while the chi-square is above crit, so the bounds are mapped
  // points just outside it, without interpolation. Chi-squares 9, 4, 1, 2, 4, 9 with crit 3 give
  // left 2 and right 5. If an end point is already within crit, its index stays at the end and
  // that side reads as not found.
  int left = 1;
  for (int i = 1; i <= n && pChiSquareMapChi[i] > crit; ++i) left = i;
  int right = n;
  for (int i = n; i >= 1 && pChiSquareMapChi[i] > crit; --i) right = i;
  char buf[400];
  const char* name = label.c_str();
  bool factor = P >= 1.0f;
  double shown = factor ? P : 100.0 * P;
  const char* head = factor ? "best-fit value of %s is %.4f, (factor %f increase) confidence interval "
                            : "best-fit value of %s is %.4f, %.3f%% confidence interval ";
  int len = std::snprintf(buf, sizeof buf, head, name, b, shown);
  bool noLeft = left == 1, noRight = right == n;
  if (noLeft && noRight)
    std::snprintf(buf + len, sizeof buf - len, "not determined ");
  else if (noLeft)
    std::snprintf(buf + len, sizeof buf - len, "[not found - %.4f]", pChiSquareMapPara[right]);
  else if (noRight)
    std::snprintf(buf + len, sizeof buf - len, "[%.4f - not found]", pChiSquareMapPara[left]);
  else
    std::snprintf(buf + len, sizeof buf - len, "[%.4f - %.4f]", pChiSquareMapPara[left], pChiSquareMapPara[right]);
  std::string text = buf;
  if (!factor) {
    std::snprintf(buf, sizeof buf,
                  "\n(for P = %f, critical chisq ratio = %f, ndat = %.0f, npars = %.0f, degfree1 = %.0f, "
                  "degfree2 = %.0f)",
                  P, ACCEPTVARIANCE, REPORTNPOINTS, REPORTNPARS, DEGFREE1, DEGFREE2);
    text += buf;
  }
  return text;
}

std::string ErrorSurface2dText() {
  std::string text;
  // A float in %e takes at most 13 characters, so three of them with separators fit.
  char buf[64];
  for (int i = 1; i <= nChiSquareMap; ++i) {
    std::snprintf(buf, sizeof buf, "%e %e %e\n", pChiSquareMapPara[i], pChiSquareMapPara2[i],
                  pChiSquareMapChi[i]);
    text += buf;
  }
  return text;
}
