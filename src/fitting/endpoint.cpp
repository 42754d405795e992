#include "fitting/endpoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "fitting/plateauprobe.h"
#include "kit/nrutil.h"
#include "kit/polint.h"

const double kEndFallUnits = 0.1;
const double kEndBoundUnits = 9.0;
// A fall predicted from columns only near the point's own (a simplex's secants over one standard
// error, a Jacobian a short step away) finds the point's own fall within the angle between the
// spaces the columns span: below 0.4 of kEndFallUnits (the simplex's own stationary point, 0.2
// standard errors away, predicts 0.04 units) it keeps any fall the test's own columns would find
// below kEndFallUnits while that angle stays under 50 degrees.
const double kKnownFallShare = 0.4;

namespace {

// A symmetric matrix (0-based rows of the entries in idx) decomposed: eigenvalues descending,
// eigenvectors as columns.
struct Eigen {
  std::vector<double> value;
  std::vector<std::vector<double>> vec;  // vec[i][k]: component i of eigenvector k
};

Eigen Decompose(const std::vector<std::vector<double>>& a) {
  const int k = static_cast<int>(a.size());
  Eigen e;
  if (k == 0) return e;
  double** m = dmatrix(1, k, 1, k);
  double** v = dmatrix(1, k, 1, k);
  double* d = dvector(1, k);
  for (int i = 1; i <= k; i++)
    for (int j = 1; j <= k; j++) m[i][j] = a[i - 1][j - 1];
  int nrot = 0;
  djacobi(m, k, d, v, &nrot);
  deigsrt(d, v, k);
  e.value.assign(d + 1, d + k + 1);
  e.vec.assign(k, std::vector<double>(k));
  for (int i = 1; i <= k; i++)
    for (int j = 1; j <= k; j++) e.vec[i - 1][j - 1] = v[i][j];
  free_dvector(d, 1, k);
  free_dmatrix(v, 1, k, 1, k);
  free_dmatrix(m, 1, k, 1, k);
  return e;
}

// True when eigenvalue l lies below the resolution of the decomposition.
bool Unresolved(const Eigen& e, size_t l, double eps) {
  return !(e.value[l] > eps * std::max(e.value.front(), 0.0)) || !(e.value[l] > 0.0);
}

// The normal equations of the columns of J scaled to unit length: a = JsᵀJs, g = Jsᵀr and the
// column lengths (0: no effect).
struct Scaled {
  std::vector<double> norm;               // 1..n
  std::vector<std::vector<double>> a;     // 1..n
  std::vector<double> g;                  // 1..n
};

Scaled ScaleColumns(const std::vector<double>& J, const std::vector<double>* r, int m, int n) {
  Scaled s;
  s.norm.assign(n + 1, 0.0);
  s.a.assign(n + 1, std::vector<double>(n + 1, 0.0));
  s.g.assign(n + 1, 0.0);
  auto col = [&](int j) { return J.data() + static_cast<size_t>(j - 1) * m; };
  for (int j = 1; j <= n; j++) {
    double q = 0.0;
    for (int k = 0; k < m; k++) q += col(j)[k] * col(j)[k];
    s.norm[j] = std::sqrt(q);
  }
  for (int i = 1; i <= n; i++) {
    if (!(s.norm[i] > 0.0)) continue;
    for (int j = i; j <= n; j++) {
      if (!(s.norm[j] > 0.0)) continue;
      double q = 0.0;
      for (int k = 0; k < m; k++) q += col(i)[k] * col(j)[k];
      s.a[i][j] = s.a[j][i] = q / (s.norm[i] * s.norm[j]);
    }
    if (r) {
      double q = 0.0;
      for (int k = 0; k < m; k++) q += col(i)[k] * (*r)[k];
      s.g[i] = q / s.norm[i];
    }
  }
  return s;
}

// The minimum-norm solution over the entries idx of a_FF·x = b (b over idx), directions below
// the resolution eps left out.
std::vector<double> PseudoSolve(const Scaled& s, const std::vector<int>& idx, const std::vector<double>& b,
                                double eps) {
  const size_t k = idx.size();
  std::vector<std::vector<double>> a(k, std::vector<double>(k));
  for (size_t i = 0; i < k; i++)
    for (size_t j = 0; j < k; j++) a[i][j] = s.a[idx[i]][idx[j]];
  const Eigen e = Decompose(a);
  std::vector<double> x(k, 0.0);
  for (size_t l = 0; l < k; l++) {
    if (Unresolved(e, l, eps)) continue;
    double c = 0.0;
    for (size_t i = 0; i < k; i++) c += e.vec[i][l] * b[i];
    c /= e.value[l];
    for (size_t i = 0; i < k; i++) x[i] += c * e.vec[i][l];
  }
  return x;
}

double SumSquares(const std::vector<double>& J, const std::vector<double>& r, int m, int n,
                  const std::vector<double>& d) {
  double q = 0.0;
  for (int k = 0; k < m; k++) {
    double v = r[k];
    for (int j = 1; j <= n; j++) v += J[static_cast<size_t>(j - 1) * m + k] * d[j];
    q += v * v;
  }
  return q;
}

}  // namespace

BoundedStep SolveBoundedStep(const std::vector<double>& J, const std::vector<double>& r, int m, int n,
                             const std::vector<double>& dlo, const std::vector<double>& dhi, double eps) {
  BoundedStep out;
  out.d.assign(n + 1, 0.0);
  out.held.assign(n + 1, 0);
  const Scaled sc = ScaleColumns(J, &r, m, n);
  // In scaled units: s = d·norm. A point outside its domain counts as on the bound.
  std::vector<double> lo(n + 1), hi(n + 1), s(n + 1, 0.0);
  std::vector<int> state(n + 1, 0);  // 0 free, -1 on lo, +1 on hi, 2 without effect
  for (int j = 1; j <= n; j++) {
    lo[j] = std::min(dlo[j], 0.0) * sc.norm[j];
    hi[j] = std::max(dhi[j], 0.0) * sc.norm[j];
    if (!(sc.norm[j] > 0.0))
      state[j] = 2;
    else if (lo[j] == 0.0 && sc.g[j] > 0.0)
      state[j] = -1;
    else if (hi[j] == 0.0 && sc.g[j] < 0.0)
      state[j] = 1;
  }
  double gmax = 0.0;
  for (int j = 1; j <= n; j++) gmax = std::max(gmax, std::fabs(sc.g[j]));
  const double gtol = 1e-12 * gmax;
  for (int iter = 0; iter < 4 * n + 4; iter++) {
    std::vector<int> F;
    for (int j = 1; j <= n; j++) {
      if (state[j] == -1) s[j] = lo[j];
      if (state[j] == 1) s[j] = hi[j];
      if (state[j] == 2) s[j] = 0.0;
      if (state[j] == 0) F.push_back(j);
    }
    std::vector<double> b(F.size());
    for (size_t i = 0; i < F.size(); i++) {
      double q = -sc.g[F[i]];
      for (int j = 1; j <= n; j++)
        if (state[j] != 0) q -= sc.a[F[i]][j] * s[j];
      b[i] = q;
    }
    const std::vector<double> p = PseudoSolve(sc, F, b, eps);
    // The longest part of the way to p that stays inside the bounds.
    double t = 1.0;
    int blocking = 0, side = 0;
    for (size_t i = 0; i < F.size(); i++) {
      const int j = F[i];
      const double dj = p[i] - s[j];
      double tj = 1.0;
      int sj = 0;
      if (p[i] < lo[j] && dj < 0.0) tj = (lo[j] - s[j]) / dj, sj = -1;
      if (p[i] > hi[j] && dj > 0.0) tj = (hi[j] - s[j]) / dj, sj = 1;
      if (tj < t) t = std::max(0.0, tj), blocking = j, side = sj;
    }
    for (size_t i = 0; i < F.size(); i++) s[F[i]] += t * (p[i] - s[F[i]]);
    if (blocking) {
      // The bound that blocked it (its value rounded a hair past or short of it).
      state[blocking] = side;
      continue;
    }
    // At the minimum over the free entries: release the held entry the data pull back inside
    // most strongly, if any.
    int release = 0;
    double worst = gtol;
    for (int j = 1; j <= n; j++) {
      if (state[j] != -1 && state[j] != 1) continue;
      double G = sc.g[j];
      for (int k = 1; k <= n; k++) G += sc.a[j][k] * s[k];
      const double pull = state[j] == -1 ? -G : G;
      if (pull > worst) worst = pull, release = j;
    }
    if (!release) break;
    state[release] = 0;
  }
  for (int j = 1; j <= n; j++) {
    out.d[j] = sc.norm[j] > 0.0 ? s[j] / sc.norm[j] : 0.0;
    if (state[j] == -1 || state[j] == 1) out.held[j] = state[j];
  }
  double r2 = 0.0;
  for (int k = 0; k < m; k++) r2 += r[k] * r[k];
  out.fall = r2 - SumSquares(J, r, m, n, out.d);
  return out;
}

std::vector<double> StandardErrors(const std::vector<double>& J, int m, int n, const std::vector<bool>& free,
                                   double s2, double eps) {
  std::vector<double> se(n + 1, 0.0);
  const Scaled sc = ScaleColumns(J, nullptr, m, n);
  std::vector<int> idx;
  for (int j = 1; j <= n; j++) {
    if (!free[j]) continue;
    if (sc.norm[j] > 0.0)
      idx.push_back(j);
    else
      se[j] = HUGE_VAL;
  }
  const size_t k = idx.size();
  std::vector<std::vector<double>> a(k, std::vector<double>(k));
  for (size_t i = 0; i < k; i++)
    for (size_t j = 0; j < k; j++) a[i][j] = sc.a[idx[i]][idx[j]];
  const Eigen e = Decompose(a);
  for (size_t i = 0; i < k; i++) {
    double c = 0.0;
    bool unseen = false;
    for (size_t l = 0; l < k; l++) {
      if (Unresolved(e, l, eps)) {
        unseen = unseen || std::fabs(e.vec[i][l]) > 0.1;
        continue;
      }
      c += e.vec[i][l] * e.vec[i][l] / e.value[l];
    }
    se[idx[i]] = unseen ? HUGE_VAL : std::sqrt(s2 * c) / sc.norm[idx[i]];
  }
  return se;
}

double FallUnits(double from, double to, int dof) {
  return (from - to) * std::max(1, dof) / std::max(1.0, std::fabs(to));
}

namespace {

// How a column of the Jacobian was measured: at x ± h (central), or at x + h and x + 2h on one
// side (h negative: below), the reference fits taken last.
struct Column {
  double h = 0.0, h2 = 0.0;  // one side: the steps to the two points
  bool central = true;
  bool failed = false;
  std::vector<double> a, b;  // fits at the two points
};

// The stored value of x + t, and the step that took.
double Shifted(const std::vector<float>& x, int j, double t, std::vector<float>& v) {
  v = x;
  v[j] = static_cast<float>(x[j] + t);
  return static_cast<double>(v[j]) - x[j];
}

bool Usable(float y) { return std::isfinite(y) && y < OBJECTIVE_STOPPED; }

// Measures entry j over step h within [lo, hi]: central where both sides have room, else on the
// side that has it.
Column Measure(FitProblem& fp, const std::vector<float>& x, int j, double h, double lo, double hi,
               float (*sim)(float*, ZEZIWindow*), ZEZIWindow* pWind, int* evals) {
  Column c;
  const int npts = fp.NumPoints();
  const double up = hi - x[j], down = x[j] - lo;
  std::vector<float> v;
  auto at = [&](double t, std::vector<double>& fits, double* taken) {
    *taken = Shifted(x, j, t, v);
    const float y = sim(v.data(), pWind);
    ++*evals;
    if (JUMPOUT || !Usable(y) || *taken == 0.0) return false;
    fits.assign(npts, 0.0);
    fp.CurrentFits(fits.data());
    return true;
  };
  double t1 = 0.0, t2 = 0.0;
  if (up >= h && down >= h) {
    c.central = true;
    if (at(h, c.a, &t1) && at(-h, c.b, &t2)) {
      c.h = t1 - t2;
      return c;
    }
    if (JUMPOUT) return c;
  }
  // One side: the one with room (above first).
  const double room = std::max(up, down);
  if (!(room > 0.0)) {
    c.failed = true;
    return c;
  }
  const double side = up >= down ? 1.0 : -1.0;
  const double hh = std::min(h, room / 2);
  c.central = false;
  if (at(side * hh, c.a, &t1) && at(2 * side * hh, c.b, &t2) && t1 != t2) {
    c.h = t1;
    c.h2 = t2;
    return c;
  }
  c.failed = true;
  return c;
}

// The range of values an entry's quantity takes, against which its standard error is read: its
// physical scale (a decade of a log K, a quarter of a fraction's range or of a baseline's span);
// a quantity bounded on one side only (a molar mass, a D, a concentration) reaches far beyond
// its distance from that bound, and one near the bound with a standard error larger than that
// distance is still a value the data tell from the values beyond (a hundred times further).
double RangeOfQuantity(const EntryDomain& d, double v) {
  const double s = EntryPhysicalScale(d, v);
  const bool lo = std::isfinite(d.ScaleLo()), hi = std::isfinite(d.ScaleHi());
  // A bare parameter of a problem that names no quantities: its magnitude, or a unit; an error
  // within it still tells the value from 0.
  if (d.bare) return std::max(1.0, std::fabs(v));
  return !d.decades && lo != hi ? 100.0 * s : s;
}

// The problem's forward steps from x (1..n) into out: those of Marquardt-Levenberg's work space,
// here of the unscaled vector.
void ProblemSteps(FitProblem& fp, int n, std::vector<double>& x, std::vector<double>& out) {
  double* const savedSteps = MLDPARAMS;
  float* const savedUnits = pMLUnits;
  MLDPARAMS = out.data();
  pMLUnits = nullptr;
  fp.DerivativeSteps(n, x.data(), out.data());
  MLDPARAMS = savedSteps;
  pMLUnits = savedUnits;
}

// The finite bound of a quantity bounded on one side only (no width, no decades, no span of the
// signal to scale by), or NaN. Its distance from that bound is its only scale, which vanishes on
// the bound.
double OneSidedBound(const EntryDomain& d) {
  if (d.decades || (d.span > 0.0 && std::isfinite(d.span))) return NAN;
  const bool lo = std::isfinite(d.ScaleLo()), hi = std::isfinite(d.ScaleHi());
  return lo == hi ? NAN : lo ? d.lo : d.hi;
}

// The value whose scale an entry at v that the fit started at `start` is measured by: of a
// one-sided quantity, whichever of the two lies farther from its bound (a slope walked from 0.02
// to 1e-10 over 0 keeps the scale of 0.02); otherwise v.
double ScaleValue(const EntryDomain& d, double v, double start) {
  const double b = OneSidedBound(d);
  return std::isfinite(b) && std::fabs(start - b) > std::fabs(v - b) ? start : v;
}

}  // namespace

EndPointTest TestEndPoint(FitProblem& fp, const std::vector<float>& start, float (*sim)(float*, ZEZIWindow*),
                          ZEZIWindow* pWind, const EndPointJacobian* known) {
  EndPointTest t;
  const int n = fp.Count();
  const int npts = fp.NumPoints();
  if (n < 1 || npts <= n) return t;
  const std::vector<EntryDomain> real = fp.Domains();
  const bool bounded = static_cast<int>(real.size()) == n + 1;
  const std::vector<EntryDomain> domains = ProbeDomains(fp, n);
  const bool dbl = fp.FitsAreDouble();
  const double eps = dbl ? 1e-12 : 1e-9;
  t.x.assign(n + 1, 0.0f);
  fp.Pack(n, t.x.data());
  std::vector<double> lo(n + 1, -HUGE_VAL), hi(n + 1, HUGE_VAL);
  for (int j = 1; j <= n && bounded; j++) lo[j] = real[j].lo, hi[j] = real[j].hi;

  // The steps: the problem's forward steps, ten times over for a model computed in single
  // precision (its fits carry roundings of a few 1e-7), and never below a ten-thousandth of the
  // entry's physical scale there.
  std::vector<double> xd(n + 1), fwd(n + 1), h(n + 1);
  for (int j = 1; j <= n; j++) xd[j] = t.x[j];
  ProblemSteps(fp, n, xd, fwd);
  // An entry of a one-sided quantity a hair off its bound (a slope at 2e-10 over 0) takes the
  // step the problem takes at its start, or at the bound when it started there: one relative to
  // its value would fall below what the fits resolve.
  std::vector<double> sv(n + 1), ref = xd, fwdRef(n + 1);
  for (int j = 1; j <= n; j++) {
    sv[j] = ScaleValue(domains[j], xd[j], start.size() == t.x.size() ? start[j] : xd[j]);
    const double b = OneSidedBound(domains[j]);
    const double s0 = start.size() == t.x.size() ? start[j] : xd[j];
    if (std::isfinite(b)) ref[j] = s0 == b ? b : sv[j];
  }
  ProblemSteps(fp, n, ref, fwdRef);
  for (int j = 1; j <= n; j++) {
    h[j] = std::fabs(fwd[j] - xd[j]);
    const double b = OneSidedBound(domains[j]), hr = std::fabs(fwdRef[j] - ref[j]);
    if (std::isfinite(b) && std::fabs(xd[j] - b) < hr) h[j] = std::max(h[j], hr);
    if (!(h[j] > 0.0)) h[j] = 1e-4 * std::max(1.0, std::fabs(xd[j]));
    if (!dbl) {
      h[j] *= 10.0;
      const double scale = EntryPhysicalScale(domains[j], xd[j]);
      if (scale > 0.0 && std::isfinite(scale)) h[j] = std::max(h[j], 1e-4 * scale);
    }
  }
  ProbeEvaluations guard;
  std::vector<Column> cols(n + 1);
  auto measure = [&](int j) {
    cols[j] = Measure(fp, t.x, j, h[j], lo[j], hi[j], sim, pWind, &t.evaluations);
    return !JUMPOUT;
  };
  // The optimizer's columns where they fit the problem, for the entries with room for a step on
  // either side (one at or beside a bound is measured here, on the side it has).
  const bool given = known && known->at.size() == t.x.size() &&
                     known->columns.size() == static_cast<size_t>(npts) * n;
  std::vector<bool> taken(n + 1, false);
  bool measured = false;
  for (int j = 1; j <= n; j++) {
    taken[j] = given && hi[j] - xd[j] >= h[j] && xd[j] - lo[j] >= h[j];
    if (taken[j]) continue;
    measured = true;
    if (!measure(j)) return t;
  }
  // The reference last: the model is left at the point. The optimizer's last evaluation was
  // the reference where it ended here and nothing was measured since.
  std::vector<float> v = t.x;
  std::vector<double> fit0(npts);
  if (given && !measured && known->end == t.x && static_cast<int>(known->fits.size()) == npts &&
      Usable(known->chi)) {
    t.chi = known->chi;
    fit0 = known->fits;
  } else {
    t.chi = sim(v.data(), pWind);
    ++t.evaluations;
    if (JUMPOUT || !Usable(t.chi)) return t;
    fp.CurrentFits(fit0.data());
  }
  std::vector<MLPointWeight> w(npts);
  fp.PointWeights(w.data());
  std::vector<double> r(npts), sw(npts);
  double S = 0.0;
  for (int k = 0; k < npts; k++) {
    const double dy = (w[k].data - fit0[k]) * w[k].dyscale;
    const double c = dy < 0 ? w[k].cneg : w[k].cpos;
    sw[k] = w[k].dyscale * c * std::sqrt(std::max(0.0, w[k].weight));
    r[k] = dy * c * std::sqrt(std::max(0.0, w[k].weight));
    S += r[k] * r[k];
  }
  std::vector<double> J(static_cast<size_t>(npts) * n, 0.0);
  auto fill = [&](int j) {
    const Column& c = cols[j];
    double* col = J.data() + static_cast<size_t>(j - 1) * npts;
    if (taken[j]) {
      const double* d = known->columns.data() + static_cast<size_t>(j - 1) * npts;
      for (int k = 0; k < npts; k++) col[k] = -d[k] * sw[k];
      return;
    }
    for (int k = 0; k < npts; k++) {
      double dfit = 0.0;
      if (c.failed || c.h == 0.0)
        dfit = 0.0;
      else if (c.central)
        dfit = (c.a[k] - c.b[k]) / c.h;
      else  // the slope at 0 of the parabola through the reference and the two points
        dfit = -(c.h + c.h2) / (c.h * c.h2) * fit0[k] + c.h2 / (c.h * (c.h2 - c.h)) * c.a[k] -
               c.h / (c.h2 * (c.h2 - c.h)) * c.b[k];
      col[k] = -dfit * sw[k];
    }
  };
  const int dof = std::max(1, npts - n);
  // An entry that changes the chi-square by less than a millionth of a unit across the range of
  // its quantity has no effect: its column is dropped (a peak's place far beyond the data, whose
  // fits differ by 1e-28).
  auto fillSeen = [&](int j) {
    fill(j);
    double* col = J.data() + static_cast<size_t>(j - 1) * npts;
    double q = 0.0;
    for (int k = 0; k < npts; k++) q += col[k] * col[k];
    double range = std::max(RangeOfQuantity(domains[j], sv[j]), std::fabs(xd[j]));
    // A one-sided quantity a hair off its bound has no range there: its unit, as on the bound.
    if (!(range > 0.0) || !std::isfinite(range) || (std::isfinite(OneSidedBound(domains[j])) && range < 1.0))
      range = 1.0;
    const double unitS = std::max(S / std::max(static_cast<double>(t.chi) * dof, 1e-300), S / dof);
    if (std::sqrt(q) * range < 1e-3 * std::sqrt(unitS))
      for (int k = 0; k < npts; k++) col[k] = 0.0;
  };
  for (int j = 1; j <= n; j++) fillSeen(j);
  const double s2 = S / dof;
  std::vector<bool> all(n + 1, true);
  t.se = StandardErrors(J, npts, n, all, s2, eps);
  // A model computed in single precision whose values change in small steps with its parameters
  // (an adaptive solver's step or grid count) is measured again over half a standard error of
  // the entries the first steps measured far below that, as the covariance report does.
  if (!dbl) {
    bool again = false;
    for (int j = 1; j <= n; j++) {
      if (!std::isfinite(t.se[j]) || cols[j].failed || taken[j]) continue;
      const double want = std::min(0.5 * t.se[j], 100.0 * h[j]);
      if (want > 4.0 * h[j]) {
        h[j] = want;
        if (!measure(j)) return t;
        again = true;
      }
    }
    if (again) {
      v = t.x;
      t.chi = sim(v.data(), pWind);
      ++t.evaluations;
      if (JUMPOUT || !Usable(t.chi)) return t;
      fp.CurrentFits(fit0.data());
      for (int j = 1; j <= n; j++) fillSeen(j);
      t.se = StandardErrors(J, npts, n, all, s2, eps);
    }
  }
  // Sums of squares into units of the fit's variance: a unit of chi-square, or the sum of
  // squares per degree of freedom where that is larger at the lower point (after the fall).
  const double chisquare = static_cast<double>(t.chi) * dof;
  const double perChi = S > 0.0 && chisquare > 0.0 ? S / chisquare : HUGE_VAL;
  auto units = [&](double fall) {
    if (!std::isfinite(perChi)) return 0.0;
    return std::max(0.0, fall) / std::max(perChi, (S - fall) / dof);
  };
  std::vector<double> dlo(n + 1), dhi(n + 1);
  for (int j = 1; j <= n; j++) dlo[j] = lo[j] - xd[j], dhi[j] = hi[j] - xd[j];
  const BoundedStep step = SolveBoundedStep(J, r, npts, n, dlo, dhi, eps);
  t.fall = units(step.fall);
  t.ran = true;
  // Where the step leads, inside the domains; an entry whose range has no other scale moves at
  // most four physical scales at once (a log K no more than four decades).
  double shorten = 1.0;
  for (int j = 1; j <= n; j++) {
    const EntryDomain& d = domains[j];
    if (!(d.decades || !std::isfinite(d.ScaleLo()))) continue;
    const double most = 4.0 * EntryPhysicalScale(d, xd[j]);
    if (std::fabs(step.d[j]) > most && most > 0.0) shorten = std::min(shorten, most / std::fabs(step.d[j]));
  }
  t.step.assign(n + 1, 0.0f);
  for (int j = 1; j <= n; j++)
    t.step[j] = static_cast<float>(std::clamp(xd[j] + shorten * step.d[j], lo[j], hi[j]));
  double most = 0.0;
  int mostj = 0;
  for (int j = 1; j <= n; j++) {
    if (step.d[j] == 0.0) continue;
    const double inErrors = std::isfinite(t.se[j]) && t.se[j] > 0.0 ? std::fabs(step.d[j]) / t.se[j] : HUGE_VAL;
    if (inErrors >= 0.5) t.moving.push_back(j);
    if (inErrors > most) most = inErrors, mostj = j;
  }
  if (t.moving.empty() && mostj) t.moving.push_back(mostj);

  // The entries on a bound, and what releasing each would give.
  std::vector<bool> free(n + 1, true);
  for (int j = 1; j <= n && bounded; j++) {
    double b = 0.0;
    const bool on = EntryOnBound(real[j], t.x[j], start.size() == t.x.size() ? start[j] : t.x[j], &b);
    // The step holds it on a bound it lies within a derivative step or a hundredth of its standard
    // error of (a fit from 0 that ended at 1e-10): it lies on it.
    const double hair = std::max(h[j], std::isfinite(t.se[j]) ? 0.01 * t.se[j] : 0.0);
    const bool heldHere =
        step.held[j] != 0 && std::fabs(t.x[j] - (step.held[j] < 0 ? lo[j] : hi[j])) <= hair;
    if (!on && !heldHere) continue;
    if (!on) b = step.held[j] < 0 ? lo[j] : hi[j];
    EndPointBound eb;
    eb.entry = j;
    eb.bound = b;
    eb.answer = b == real[j].lo ? real[j].answerAtLo : real[j].answerAtHi;
    eb.cap = b == real[j].lo ? real[j].loCap : real[j].hiCap;
    std::vector<double> rlo = dlo, rhi = dhi;
    (b == real[j].lo ? rlo[j] : rhi[j]) = b == real[j].lo ? -HUGE_VAL : HUGE_VAL;
    eb.pushed = step.held[j] != 0;
    if (eb.pushed) {
      const BoundedStep released = SolveBoundedStep(J, r, npts, n, rlo, rhi, eps);
      eb.release = std::max(0.0, released.fall - step.fall) / std::max(perChi, (S - released.fall) / dof);
      if (!std::isfinite(perChi)) eb.release = 0.0;
    }
    t.bounds.push_back(eb);
    free[j] = false;
  }
  // The errors the entries are judged by are the covariance report's: at the noise the data are
  // weighted by (a unit of chi-square per point), not inflated by a misfit's reduced chi-square.
  // Where the residuals lie far below that noise (a problem weighted 1 whose residuals are
  // thousandths), their own scatter: the smaller of the two, so that neither a misfit nor a
  // weight of 1 makes a determined entry look undetermined.
  t.se = StandardErrors(J, npts, n, free, std::isfinite(perChi) ? std::min(perChi, s2) : s2, eps);
  for (int j = 1; j <= n; j++) {
    if (!free[j]) continue;
    // A one-sided quantity on its bound that never left it has no range to read its error
    // against: only one without effect is undetermined.
    const double range = RangeOfQuantity(domains[j], sv[j]);
    if (range > 0.0 ? t.se[j] > range : !std::isfinite(t.se[j])) t.unseen.push_back(j);
  }
  if (!given) return t;
  // The optimizer's derivatives at this very point stand as the test's own where no entry lies
  // on a bound (there its own steps may have been clamped to the bound, hiding how far the data
  // push beyond it). Other columns (a simplex's secants, derivatives a step away) decide only a
  // point clearly at its optimum, with nothing on a bound or undetermined, within a standard
  // error of where they were measured; anything else the test measures itself.
  bool stands = known->derivatives && known->at == t.x && t.bounds.empty();
  if (!stands) {
    stands = t.fall <= kKnownFallShare * kEndFallUnits && t.bounds.empty() && t.unseen.empty();
    for (int j = 1; j <= n && stands; j++)
      stands = std::fabs(static_cast<double>(t.x[j]) - known->at[j]) <= t.se[j];
  }
  if (stands) return t;
  EndPointTest measuredHere = TestEndPoint(fp, start, sim, pWind, nullptr);
  measuredHere.evaluations += t.evaluations;
  return measuredHere;
}
