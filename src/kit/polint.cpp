// Neville interpolation and the cyclic Jacobi method (Numerical Recipes ch. 3.1 and 11.1).
#include "kit/polint.h"

#include <cmath>
#include <vector>

#include "kit/nrutil.h"

// Arrays are 1-based. c and d hold the corrections that extend each partial polynomial by one
// point, and ns starts at the abscissa nearest x. For points (1, 10), (2, 20) and x = 1.4, y
// starts at 10, the correction is c[1] = 4 and the result is 14. With n = 1 the correction loop is
// skipped and *dy is not written.
void polint(float* xa, float* ya, int n, float x, float* y, float* dy) {
  std::vector<float> c(static_cast<std::size_t>(n) + 1), d(static_cast<std::size_t>(n) + 1);
  int ns = 1;
  float dif = std::fabs(x - xa[1]);
  for (int i = 1; i <= n; ++i) {
    float dift = std::fabs(x - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[i] = ya[i];
    d[i] = ya[i];
  }
  *y = ya[ns--];
  for (int m = 1; m < n; ++m) {
    for (int i = 1; i <= n - m; ++i) {
      float ho = xa[i] - x;
      float hp = xa[i + m] - x;
      float w = c[i + 1] - d[i];
      float den = ho - hp;
      // den equals xa[i] - xa[i + m], so x cancels out and only coinciding abscissae make it zero.
      if (den == 0.0f) nrerror("Error in routine polint");
      den = w / den;
      d[i] = hp * den;
      c[i] = ho * den;
    }
    *dy = 2 * ns < (n - m) ? c[ns + 1] : d[ns--];
    *y += *dy;
  }
}

namespace {

// Both old values are read before either is written, since each new one depends on both.
template <typename T>
void rotate(T** a, int i, int j, int k, int l, T s, T tau) {
  T g = a[i][j], h = a[k][l];
  a[i][j] = g - s * (h + g * tau);
  a[k][l] = h + s * (g - h * tau);
}

// Only the diagonal and upper triangle of a are read. b holds the diagonal as of the sweep's start
// and z sums the changes made since.
template <typename T>
void jacobiT(T** a, int n, T* d, T** v, int* nrot, const char* failure) {
  std::vector<T> b(static_cast<std::size_t>(n) + 1), z(static_cast<std::size_t>(n) + 1);
  for (int ip = 1; ip <= n; ++ip) {
    for (int iq = 1; iq <= n; ++iq) v[ip][iq] = 0;
    v[ip][ip] = 1;
  }
  for (int ip = 1; ip <= n; ++ip) {
    b[ip] = d[ip] = a[ip][ip];
    z[ip] = 0;
  }
  *nrot = 0;
  for (int i = 1; i <= 50; ++i) {
    T sm = 0;
    for (int ip = 1; ip <= n - 1; ++ip)
      for (int iq = ip + 1; iq <= n; ++iq) sm += std::fabs(a[ip][iq]);
    if (sm == 0) return;
    // The first three sweeps rotate only the larger elements: with n = 3 and sm = 9 the threshold
    // is 0.2. Later sweeps take every non-zero one.
    T tresh = i < 4 ? static_cast<T>(0.2 * sm / (n * n)) : T(0);
    for (int ip = 1; ip <= n - 1; ++ip) {
      for (int iq = ip + 1; iq <= n; ++iq) {
        T g = static_cast<T>(100.0 * std::fabs(a[ip][iq]));
        // Off-diagonal elements negligible against both diagonal ones are dropped (the sums
        // are rounded to the working precision on purpose).
        if (i > 4 && static_cast<T>(std::fabs(d[ip]) + g) == static_cast<T>(std::fabs(d[ip])) &&
            static_cast<T>(std::fabs(d[iq]) + g) == static_cast<T>(std::fabs(d[iq]))) {
          a[ip][iq] = 0;
        } else if (std::fabs(a[ip][iq]) > tresh) {
          T h = d[iq] - d[ip];
          T t;
          if (static_cast<T>(std::fabs(h) + g) == static_cast<T>(std::fabs(h))) {
            t = a[ip][iq] / h;
          } else {
            // Double constants: the intermediate expressions are evaluated in double.
            T theta = static_cast<T>(0.5 * h / a[ip][iq]);
            // The smaller root of t² + 2·theta·t - 1 = 0 keeps the angle within 45°; theta = 0.75
            // gives t = 0.5.
            t = static_cast<T>(1.0 / (std::fabs(theta) + std::sqrt(1.0 + double(theta) * theta)));
            if (theta < 0) t = -t;
          }
          T c = static_cast<T>(1.0 / std::sqrt(double(1 + t * t)));
          T s = t * c;
          T tau = static_cast<T>(s / (1.0 + c));
          h = t * a[ip][iq];
          z[ip] -= h;
          z[iq] += h;
          d[ip] -= h;
          d[iq] += h;
          a[ip][iq] = 0;
          // Three ranges of j keep every access above the diagonal.
          for (int j = 1; j <= ip - 1; ++j) rotate(a, j, ip, j, iq, s, tau);
          for (int j = ip + 1; j <= iq - 1; ++j) rotate(a, ip, j, j, iq, s, tau);
          for (int j = iq + 1; j <= n; ++j) rotate(a, ip, j, iq, j, s, tau);
          for (int j = 1; j <= n; ++j) rotate(v, j, ip, j, iq, s, tau);
          ++*nrot;
        }
      }
    }
    // Rebuilding d from b plus the summed changes limits the rounding error left by many small
    // updates.
    for (int ip = 1; ip <= n; ++ip) {
      b[ip] += z[ip];
      d[ip] = b[ip];
      z[ip] = 0;
    }
  }
  nrerror(failure);
}

// Selection sort; >= picks the last of equal values, and column k of v moves with d[k].
template <typename T>
void eigsrtT(T* d, T** v, int n) {
  for (int i = 1; i < n; ++i) {
    int k = i;
    T p = d[k];
    for (int j = i + 1; j <= n; ++j)
      if (d[j] >= p) p = d[k = j];
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
      for (int j = 1; j <= n; ++j) {
        T tmp = v[j][i];
        v[j][i] = v[j][k];
        v[j][k] = tmp;
      }
    }
  }
}

}  // namespace

void jacobi(float** a, int n, float* d, float** v, int* nrot) {
  jacobiT(a, n, d, v, nrot, "Too many iterations in routine jacobi");
}
void djacobi(double** a, int n, double* d, double** v, int* nrot) {
  jacobiT(a, n, d, v, nrot, "Too many iterations in routine djacobi");
}
void eigsrt(float* d, float** v, int n) { eigsrtT(d, v, n); }
void deigsrt(double* d, double** v, int n) { eigsrtT(d, v, n); }
