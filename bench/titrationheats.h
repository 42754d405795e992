// The heats of a titration of B into A computed here in double precision, apart from the
// program: the 1:1 model (A + B <-> AB, a fraction of A incompetent) and two classes of
// independent sites on A, both over the states of an unmixed neck; and the least-squares
// optimum of the 1:1 model on a table, found by a grid over log K (and the fraction) with the
// linear entries (enthalpy, baseline, slope) solved exactly at every node, then polished by a
// Levenberg-Marquardt of its own. The benchmark of how fits end takes its titrations' optima
// from here, so that they do not rest on the optimizers it judges.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "../tests/common/massaction.h"
#include "densesolve.h"

namespace titrheats {

// A titration as a table holds it (1-based: injection i takes state i to i + 1; state 1 is
// before the first injection): injection volumes (µl), cell volume (µl), the syringe
// concentration (µM), the cell and titrant concentrations of every state (µM), and each
// injection's molar ratio and heat (cal per mole of injectant).
struct Table {
  double V = 0, S = 0;
  std::vector<double> v, cell, inj, ratio, heat;
  int Count() const { return static_cast<int>(heat.size()) - 1; }
};

// Cell and titrant concentrations (µM) after `added` µl of titrant, unmixed neck.
inline void State(double V, double added, double c0, double S, double* cell, double* inj) {
  const double a = added / (2.0 * V);
  *cell = c0 * (1.0 - a) / (1.0 + a);
  *inj = S * (added / V) / (1.0 + a);
}

// The concentrations of every state of n injections of v into V (c0 in the cell, S in the
// syringe); ratio and heat left 0.
inline Table States(double V, double c0, double S, const std::vector<double>& v) {
  Table t;
  t.V = V, t.S = S;
  const int n = static_cast<int>(v.size());
  t.v.assign(n + 1, 0.0), t.ratio.assign(n + 1, 0.0), t.heat.assign(n + 1, 0.0);
  t.cell.assign(n + 2, 0.0), t.inj.assign(n + 2, 0.0);
  double added = 0;
  State(V, 0, c0, S, &t.cell[1], &t.inj[1]);
  for (int i = 1; i <= n; ++i) {
    t.v[i] = v[i - 1];
    added += t.v[i];
    State(V, added, c0, S, &t.cell[i + 1], &t.inj[i + 1]);
  }
  return t;
}

// The heat of injection i (cal per mole of injectant) from the heat content h (cal/L) of the
// states before and after it.
inline double InjectionHeat(const Table& t, int i, double before, double after) {
  const double w = t.v[i] / (2.0 * t.V);
  return (after * (1 + w) - before * (1 - w)) * t.V / (t.S * t.v[i] * 1e-6);
}

// Bound B per total A of two classes of independent sites (n1 and n2 sites per A, constants K1
// and K2 in 1/M) at totals a and b (M): the free B found by bisection, the fraction of each
// class filled returned in theta.
inline void TwoClasses(double a, double b, double n1, double K1, double n2, double K2, double theta[2]) {
  theta[0] = theta[1] = 0;
  if (!(a > 0) || !(b > 0)) return;
  double lo = 0, hi = b;
  for (int k = 0; k < 200; ++k) {
    const double x = 0.5 * (lo + hi);
    const double bound = a * (n1 * K1 * x / (1 + K1 * x) + n2 * K2 * x / (1 + K2 * x));
    (x + bound > b ? hi : lo) = x;
  }
  const double x = 0.5 * (lo + hi);
  theta[0] = K1 * x / (1 + K1 * x), theta[1] = K2 * x / (1 + K2 * x);
}

// Heats per kcal/mol of enthalpy of the 1:1 model at log K with a fraction f of A incompetent.
inline std::vector<double> UnitHeats(const Table& t, double logK, double f) {
  const double K = std::pow(10.0, logK), act = 1.0 - f;
  const int n = t.Count();
  std::vector<double> ab(n + 2), g(n + 1);
  for (int k = 1; k <= n + 1; ++k) ab[k] = ComplexAB(act * t.cell[k] * 1e-6, t.inj[k] * 1e-6, K);
  for (int i = 1; i <= n; ++i) g[i] = InjectionHeat(t, i, 1000.0 * ab[i], 1000.0 * ab[i + 1]);
  return g;
}

// Entries of the 1:1 model; baseline in cal/mol, slope in kcal/mol per molar ratio.
struct OneToOne {
  double logK = 0, dH = 0, baseline = 0, slope = 0, fraction = 0;
  double ssr = HUGE_VAL;
};

// What of the 1:1 model is floated besides log K and the enthalpy, and where log K may go.
struct Floats {
  bool baseline = true, slope = false, fraction = false;
  double logKMin = 1, logKMax = 12;
};

// The heats of the 1:1 model at p.
inline std::vector<double> Heats(const Table& t, const OneToOne& p) {
  std::vector<double> g = UnitHeats(t, p.logK, p.fraction);
  for (int i = 1; i <= t.Count(); ++i) g[i] = p.dH * g[i] + p.baseline + 1000.0 * p.slope * t.ratio[i];
  return g;
}

inline double Ssr(const Table& t, const OneToOne& p) {
  const std::vector<double> q = Heats(t, p);
  double s = 0;
  for (int i = 1; i <= t.Count(); ++i) s += (t.heat[i] - q[i]) * (t.heat[i] - q[i]);
  return s;
}

// The enthalpy, baseline and slope that fit the table best at log K and fraction of p, by
// linear least squares; p's ssr set.
inline void LinearEntries(const Table& t, const Floats& fl, OneToOne* p) {
  const std::vector<double> g = UnitHeats(t, p->logK, p->fraction);
  const int n = t.Count();
  std::vector<std::vector<double>> cols = {g};
  if (fl.baseline) cols.push_back(std::vector<double>(n + 1, 1.0));
  if (fl.slope) {
    std::vector<double> s(n + 1);
    for (int i = 1; i <= n; ++i) s[i] = 1000.0 * t.ratio[i];
    cols.push_back(s);
  }
  const int m = static_cast<int>(cols.size());
  std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
  std::vector<double> b(m, 0.0), x;
  for (int r = 0; r < m; ++r) {
    for (int c = 0; c < m; ++c)
      for (int i = 1; i <= n; ++i) a[r][c] += cols[r][i] * cols[c][i];
    for (int i = 1; i <= n; ++i) b[r] += cols[r][i] * (t.heat[i] - (fl.baseline ? 0.0 : p->baseline) -
                                                      (fl.slope ? 0.0 : 1000.0 * p->slope * t.ratio[i]));
  }
  if (!benchsolve::SolveSmallSystem(a, b, &x)) {
    p->ssr = HUGE_VAL;
    return;
  }
  int k = 0;
  p->dH = x[k++];
  if (fl.baseline) p->baseline = x[k++];
  if (fl.slope) p->slope = x[k++];
  p->ssr = Ssr(t, *p);
}

// Levenberg-Marquardt over every floated entry from p, the entries kept within their domains
// (log K within its limits, the fraction at 0 or above: an entry stepped beyond is put on its
// bound and held there). Returns the best point met.
inline OneToOne Polish(const Table& t, const Floats& fl, OneToOne p) {
  auto get = [&](const OneToOne& q) {
    std::vector<double> x = {q.logK, q.dH};
    if (fl.baseline) x.push_back(q.baseline);
    if (fl.slope) x.push_back(q.slope);
    if (fl.fraction) x.push_back(q.fraction);
    return x;
  };
  auto put = [&](const std::vector<double>& x) {
    OneToOne q = p;
    int k = 0;
    q.logK = std::clamp(x[k++], fl.logKMin, fl.logKMax), q.dH = x[k++];
    if (fl.baseline) q.baseline = x[k++];
    if (fl.slope) q.slope = x[k++];
    if (fl.fraction) q.fraction = std::clamp(x[k++], 0.0, 0.99);
    q.ssr = Ssr(t, q);
    return q;
  };
  const int n = t.Count();
  std::vector<double> x = get(p);
  const int m = static_cast<int>(x.size());
  p = put(x);
  double lambda = 1e-3;
  for (int iter = 0; iter < 500; ++iter) {
    // Held: entries on a bound whose gradient pushes beyond it.
    const std::vector<double> r0 = Heats(t, p);
    std::vector<std::vector<double>> J(m, std::vector<double>(n + 1));
    for (int j = 0; j < m; ++j) {
      const double h = 1e-6 * std::max(1.0, std::fabs(x[j]));
      std::vector<double> xp = x, xm = x;
      xp[j] += h, xm[j] -= h;
      OneToOne a = put(xp), b = put(xm);
      const std::vector<double> qa = Heats(t, a), qb = Heats(t, b);
      const double span = (get(a)[j] - get(b)[j]);
      for (int i = 1; i <= n; ++i) J[j][i] = span != 0 ? (qa[i] - qb[i]) / span : 0.0;
    }
    std::vector<std::vector<double>> A(m, std::vector<double>(m, 0.0));
    std::vector<double> g(m, 0.0);
    for (int a = 0; a < m; ++a) {
      for (int b = 0; b < m; ++b)
        for (int i = 1; i <= n; ++i) A[a][b] += J[a][i] * J[b][i];
      for (int i = 1; i <= n; ++i) g[a] += J[a][i] * (t.heat[i] - r0[i]);
    }
    std::vector<bool> held(m, false);
    for (int j = 0; j < m; ++j) {
      const std::vector<double> xj = get(p);
      const bool onLow = (j == 0 && xj[0] <= fl.logKMin) || (fl.fraction && j == m - 1 && xj[j] <= 0.0);
      const bool onHigh = j == 0 && xj[0] >= fl.logKMax;
      held[j] = (onLow && g[j] < 0) || (onHigh && g[j] > 0);
    }
    bool better = false;
    for (int tries = 0; tries < 30 && !better; ++tries) {
      std::vector<std::vector<double>> B = A;
      std::vector<double> rhs = g, step;
      for (int j = 0; j < m; ++j) {
        B[j][j] *= 1 + lambda;
        if (B[j][j] == 0) B[j][j] = 1e-30;
        if (held[j]) {
          for (int k = 0; k < m; ++k) B[j][k] = B[k][j] = 0;
          B[j][j] = 1, rhs[j] = 0;
        }
      }
      if (!benchsolve::SolveSmallSystem(B, rhs, &step)) break;
      std::vector<double> xn = x;
      for (int j = 0; j < m; ++j) xn[j] += step[j];
      const OneToOne q = put(xn);
      if (q.ssr < p.ssr) {
        better = p.ssr - q.ssr > 1e-13 * p.ssr;
        p = q, x = get(q), lambda = std::max(lambda / 10, 1e-12);
        if (!better) return p;
      } else {
        lambda *= 10;
      }
    }
    if (!better) break;
  }
  return p;
}

// The least-squares optimum of the 1:1 model on t: a grid of log K in steps of 0.01 within its
// limits (and of the fraction in steps of 0.01 from 0 to 0.9 when floated), the linear entries
// solved at each node; the best node, and `from` when given, polished; the lower kept.
inline OneToOne Optimum(const Table& t, const Floats& fl, const OneToOne* from = nullptr) {
  OneToOne best;
  const int nf = fl.fraction ? 91 : 1;
  for (int a = 0; a < nf; ++a)
    for (double k = fl.logKMin; k <= fl.logKMax + 1e-9; k += 0.01) {
      OneToOne p;
      if (from) p = *from;
      p.logK = std::min(k, fl.logKMax), p.fraction = fl.fraction ? 0.01 * a : (from ? from->fraction : 0.0);
      LinearEntries(t, fl, &p);
      if (p.ssr < best.ssr) best = p;
    }
  best = Polish(t, fl, best);
  if (from) {
    OneToOne q = *from;
    q.ssr = Ssr(t, q);
    q = Polish(t, fl, q);
    if (q.ssr < best.ssr) best = q;
  }
  return best;
}

// Runs of one sign among the residuals of p on t.
inline int SignRuns(const Table& t, const OneToOne& p) {
  const std::vector<double> q = Heats(t, p);
  int runs = 0;
  double last = 0;
  for (int i = 1; i <= t.Count(); ++i) {
    const double r = t.heat[i] - q[i];
    if (r != 0 && (last == 0 || (r > 0) != (last > 0))) ++runs;
    if (r != 0) last = r;
  }
  return runs;
}

}  // namespace titrheats
