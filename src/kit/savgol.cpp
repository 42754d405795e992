// Savitzky-Golay smoothing (Numerical Recipes ch. 14.8) of a CVector.
#include <cmath>
#include <cstdio>
#include <vector>

#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"

// Fills c[1..np] with the weights that fit a polynomial of degree m by least squares to nl points
// on the left, the point itself and nr on the right, and yield its coefficient of order ld (0 for
// the smoothed value). All arrays count from 1, so c needs np + 1 floats.
void savgol(float* c, int np, int nl, int nr, int ld, int m) {
  if (np < nl + nr + 1 || nl < 0 || nr < 0 || ld > m || nl + nr < m || m < 0 || ld < 0)
    nrerror("bad args in savgol");
  int size = m + 1;
  std::vector<int> indx(static_cast<std::size_t>(size) + 1);
  std::vector<float> rows(static_cast<std::size_t>(size * size) + 1);
  std::vector<float*> a(static_cast<std::size_t>(size) + 1);
  for (int i = 1; i <= size; ++i) a[i] = rows.data() + (i - 1) * size;  // a[i][1..size]
  std::vector<float> b(static_cast<std::size_t>(size) + 1, 0.0f);
  // Moment matrix a[i][j] = Σ_k k^(i+j-2), filled along its anti-diagonals.
  for (int ipj = 0; ipj <= 2 * m; ++ipj) {
    // The start value is the k = 0 term, which is 1 for power 0 and 0 for higher powers.
    float sum = ipj ? 0.0f : 1.0f;
    for (int k = 1; k <= nr; ++k) sum += static_cast<float>(std::pow(double(k), double(ipj)));
    for (int k = 1; k <= nl; ++k) sum += static_cast<float>(std::pow(double(-k), double(ipj)));
    // Entries with equal i + j share one sum. For m = 2 and ipj = 3, mm is 1 and the sum goes to
    // a[2][3] and a[3][2].
    int mm = ipj < 2 * m - ipj ? ipj : 2 * m - ipj;
    for (int imj = -mm; imj <= mm; imj += 2) a[1 + (ipj + imj) / 2][1 + (ipj - imj) / 2] = sum;
  }
  float d;
  ludcmp(a.data(), size, indx.data(), &d);
  // Solving for a unit vector gives one column of the inverse matrix, which is all that the
  // weights of one order need.
  b[ld + 1] = 1.0f;
  lubksb(a.data(), size, indx.data(), b.data());
  for (int kk = 1; kk <= np; ++kk) c[kk] = 0.0f;
  for (int k = -nl; k <= nr; ++k) {
    float sum = b[1];
    float fac = 1.0f;
    for (int q = 1; q <= m; ++q) sum += b[q + 1] * (fac *= static_cast<float>(k));
    // Weights are stored wrapped around: with np = 5, offset 0 lands in c[1], offset -2 in c[3]
    // and offset 1 in c[5].
    c[((np - k) % np) + 1] = sum;
  }
}

namespace {
// Coefficients for the window -left..right, indexed by offset + left.
std::vector<float> windowCoefficients(int left, int right, int order) {
  int np = left + right + 1;
  std::vector<float> out(static_cast<std::size_t>(np));
  // Order 1 takes the plain mean of the window without a matrix solution.
  if (order == 1) {
    for (float& v : out) v = 1.0f / static_cast<float>(np);
    return out;
  }
  std::vector<float> c(static_cast<std::size_t>(np) + 1);
  savgol(c.data(), np, left, right, 0, order);
  for (int k = -left; k <= right; ++k) out[static_cast<std::size_t>(k + left)] = c[((np - k) % np) + 1];
  return out;
}
}  // namespace

// Smooths in place and returns 1, or returns 0 with the data untouched. For orders other than 1,
// the order must not exceed nleft or nright, because the end points have only one side of the
// window and savgol rejects too few points.
int CVector::SavitzkyGolaySmooth(int nleft, int nright, int order) {
  int np = nleft + nright + 1;
  if (np <= 1) return 0;
  int n = static_cast<int>(lnElements);
  if (n < np) {
    char msg[120];
    std::snprintf(msg, sizeof msg, "window for smoothing too big!\n%d+%d+1<%d", nleft, nright, n);
    ErrorMessage(msg, 0);
    return 0;
  }
  // Results are collected apart because later windows still read the unsmoothed neighbours.
  std::vector<float> out(static_cast<std::size_t>(n));
  std::vector<float> full = windowCoefficients(nleft, nright, order);
  for (int i = 0; i < n; ++i) {
    // The window shrinks at the ends: with n = 10 and 2 points a side, i = 0 uses offsets 0..2 and
    // i = 8 uses -2..1.
    int left = i < nleft ? i : nleft;
    int right = i >= n - nright ? n - 1 - i : nright;
    std::vector<float> edge;
    const std::vector<float>& c =
        (left == nleft && right == nright) ? full : (edge = windowCoefficients(left, right, order));
    float s = 0.0f;
    for (int k = -left; k <= right; ++k) s += c[static_cast<std::size_t>(k + left)] * pData[i + k];
    out[static_cast<std::size_t>(i)] = s;
  }
  for (int i = 0; i < n; ++i) pData[i] = out[static_cast<std::size_t>(i)];
  return 1;
}

// Smooths unevenly spaced data by mapping it to an even grid, smoothing there and mapping back to
// the vector's own abscissae. nleft and nright therefore count grid points, not data points.
int CVector::SavitzkyGolaySmoothEquidist(int ntotalinterp, CVector* pXvals, int nleft, int nright,
                                         int order) {
  if (!pXvals || pXvals->lnElements != lnElements) return 0;
  if (ntotalinterp < 2 || lnElements == 0) return 0;
  float xmin = pXvals->GetMin(), xmax = pXvals->GetMax();
  int n = static_cast<int>(lnElements);
  std::vector<float> grid(static_cast<std::size_t>(ntotalinterp) + 1);
  std::vector<float> mapped(static_cast<std::size_t>(ntotalinterp) + 1, 0.0f);
  for (int r = 1; r <= ntotalinterp; ++r)
    grid[r] = xmin + (xmax - xmin) * static_cast<float>(r - 1) / static_cast<float>(ntotalinterp - 1);
  // 1-based views of the vector's own abscissae and values.
  float* x1 = pXvals->pData - 1;
  float* v1 = pData - 1;
  O1LinearMapToNewGrid(ntotalinterp, grid.data(), mapped.data(), n, x1, v1);
  CVector smooth;
  // The map back reads mapped, not smooth, so the smoothing has to take place in this very
  // storage.
  smooth.UseNRCArray(mapped.data(), static_cast<unsigned int>(ntotalinterp), 1);
  if (!smooth.SavitzkyGolaySmooth(nleft, nright, order)) return 0;
  O1LinearMapToNewGrid(n, x1, v1, ntotalinterp, grid.data(), mapped.data());
  return 1;
}
