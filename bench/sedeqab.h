// A + B <-> AB at sedimentation equilibrium, computed and fitted by the bench apart from the
// program: the free A and B at the cell's base from the loadings by the closed-form sector
// averages of the exponentials, the signal of every species at each radius, and a
// Levenberg-Marquardt of its own over log K, both molar masses and every cell's loadings. The
// endings bench takes the false-minimum class's optimum from it.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "densesolve.h"

namespace sedeqab {

// One scan: its radii (cm) and data, and sigma = omega² / (2 R T) (mol/g/cm²).
struct Scan {
  double sigma = 0;
  std::vector<double> r, y;
};

// One cell: its scans, meniscus and base (cm), the buoyancy factor 1 - vbar rho, the optical
// factor (path times concentration factor) and the extinctions of A and B (per M and cm).
struct Cell {
  std::vector<Scan> scans;
  double men = 0, bot = 0, buoyancy = 0, optics = 0, extA = 0, extB = 0;
};

// log K, the molar masses of A and B (g/mol), then the loadings of A and B (M) of each cell.
using Params = std::vector<double>;

// The sector average over [m, b] of exp(k (r² - b²)).
inline double SectorAverage(double k, double m, double b) {
  const double span = b * b - m * m;
  if (std::fabs(k * span) < 1e-12) return 1.0;
  return -std::expm1(-k * span) / (k * span);
}

// The signal of cell c, scan s at the parameters p (cell index ci into p's loadings).
inline void Signal(const Cell& c, const Scan& s, const Params& p, int ci, std::vector<double>* out) {
  const double K = std::pow(10.0, p[0]);
  const double kA = c.buoyancy * p[1] * s.sigma, kB = c.buoyancy * p[2] * s.sigma, kAB = kA + kB;
  const double nA = SectorAverage(kA, c.men, c.bot), nB = SectorAverage(kB, c.men, c.bot),
               nAB = SectorAverage(kAB, c.men, c.bot);
  const double totA = p[3 + 2 * ci], totB = p[4 + 2 * ci];
  // totA = a nA + K a b nAB, totB = b nB + K a b nAB: a from the first, b by bisection on the
  // second, which rises with b.
  auto freeA = [&](double b) { return totA / (nA + K * b * nAB); };
  double lo = 0.0, hi = std::max(0.0, totB) / nB;
  for (int it = 0; it < 200 && hi > lo; ++it) {
    const double b = 0.5 * (lo + hi);
    (b * nB + K * freeA(b) * b * nAB > totB ? hi : lo) = b;
  }
  const double b = 0.5 * (lo + hi), a = freeA(b);
  out->resize(s.r.size());
  for (size_t i = 0; i < s.r.size(); ++i) {
    const double d = s.r[i] * s.r[i] - c.bot * c.bot;
    (*out)[i] = c.optics * (c.extA * a * std::exp(kA * d) + c.extB * b * std::exp(kB * d) +
                            (c.extA + c.extB) * K * a * b * std::exp(kAB * d));
  }
}

inline double Ssr(const std::vector<Cell>& cells, const Params& p) {
  double ssr = 0;
  std::vector<double> f;
  for (size_t ci = 0; ci < cells.size(); ++ci)
    for (const Scan& s : cells[ci].scans) {
      Signal(cells[ci], s, p, static_cast<int>(ci), &f);
      for (size_t i = 0; i < f.size(); ++i) ssr += (s.y[i] - f[i]) * (s.y[i] - f[i]);
    }
  return ssr;
}

// The least-squares optimum from p over the entries `floated` names (log K, the masses, and the
// loadings where loadings is true), by Levenberg-Marquardt on the entries scaled by their start
// (log K as it is), forward differences; its sum of squares in *ssr.
inline Params Optimum(const std::vector<Cell>& cells, Params p, bool loadings, double* ssr) {
  const int n = static_cast<int>(p.size());
  std::vector<double> scale(n);
  for (int j = 0; j < n; ++j) scale[j] = j == 0 ? 1.0 : std::fabs(p[j]) > 0 ? std::fabs(p[j]) : 1.0;
  auto residuals = [&](const Params& q) {
    std::vector<double> r, f;
    for (size_t ci = 0; ci < cells.size(); ++ci)
      for (const Scan& s : cells[ci].scans) {
        Signal(cells[ci], s, q, static_cast<int>(ci), &f);
        for (size_t i = 0; i < f.size(); ++i) r.push_back(s.y[i] - f[i]);
      }
    return r;
  };
  auto sum = [](const std::vector<double>& r) {
    double t = 0;
    for (double v : r) t += v * v;
    return t;
  };
  std::vector<double> r = residuals(p);
  double now = sum(r), lambda = 1e-3;
  for (int iter = 0; iter < 500; ++iter) {
    std::vector<std::vector<double>> J(n);
    for (int j = 0; j < n; ++j) {
      if (j >= 3 && !loadings) {
        J[j].assign(r.size(), 0.0);
        continue;
      }
      Params q = p;
      const double h = 1e-7 * scale[j];
      q[j] += h;
      const std::vector<double> rq = residuals(q);
      J[j].resize(r.size());
      for (size_t i = 0; i < r.size(); ++i) J[j][i] = -(rq[i] - r[i]) / h * scale[j];
    }
    std::vector<std::vector<double>> A(n, std::vector<double>(n, 0.0));
    std::vector<double> g(n, 0.0);
    for (int a = 0; a < n; ++a) {
      for (size_t i = 0; i < r.size(); ++i) g[a] += J[a][i] * r[i];
      for (int c = 0; c <= a; ++c) {
        double t = 0;
        for (size_t i = 0; i < r.size(); ++i) t += J[a][i] * J[c][i];
        A[a][c] = A[c][a] = t;
      }
    }
    bool moved = false;
    for (int tries = 0; tries < 30 && !moved; ++tries) {
      // (A + lambda diag A) d = g; an entry held (a column of zeros) does not move.
      std::vector<std::vector<double>> M = A;
      for (int a = 0; a < n; ++a) M[a][a] = M[a][a] != 0 ? M[a][a] * (1.0 + lambda) : 1.0;
      std::vector<double> d;
      if (!benchsolve::SolveSmallSystem(M, g, &d)) {
        lambda *= 10;
        continue;
      }
      Params q = p;
      for (int a = 0; a < n; ++a) q[a] += d[a] * scale[a];
      const std::vector<double> rq = residuals(q);
      const double s = sum(rq);
      if (std::isfinite(s) && s < now) {
        moved = now - s > 1e-13 * now;
        p = q, r = rq, now = s;
        lambda = std::max(lambda / 10, 1e-12);
        if (!moved) break;
      } else {
        lambda *= 10;
      }
    }
    if (!moved) break;
  }
  *ssr = now;
  return p;
}

}  // namespace sedeqab
