#include "fitting/simplexmodel.h"

#include <algorithm>
#include <cmath>

#include "fitting/fitproblem.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/polint.h"

namespace {

// Largest model kept: parameters, and doubles of fits over all vertices.
const int kMaxParameters = 60;
const double kMaxFitValues = 5e6;
// Eigenvalues below this fraction of the largest count as directions without curvature.
const double kNullCurvature = 1e-12;
// Smallest relative size of an oriented edge (its largest entry).
const double kMinAxis = 1e-4;
// Share of its largest relative move below which a flat direction leaves an entry's error alone.
const double kFlatShare = 1e-3;
// Share of the unconstrained step's decrease below which a step with entries held on their
// bounds counts as one that found no way down.
const double kHeldShare = 1e-2;

// The scale of an entry for relative sizes: its magnitude, 1 where it is 0.
double SecantMagnitude(double x) { return x != 0.0 ? std::fabs(x) : 1.0; }

// The scale of entry i (0-based) at x: its magnitude, or the quarter of its quantity's range
// in scales (0: none) where that is larger.
double Magnitude(const std::vector<double>& scales, int i, double x) {
  const double m = SecantMagnitude(x);
  return i < static_cast<int>(scales.size()) ? std::max(m, scales[i]) : m;
}

// The factor (at most 1) that keeps every entry of x + d within maxrel of its scale.
double Limit(const std::vector<double>& scales, const float* x, const double* d, int n, double maxrel) {
  double f = 1.0;
  for (int j = 1; j <= n; j++) {
    const double lim = maxrel * Magnitude(scales, j - 1, x[j]);
    if (std::fabs(d[j - 1]) * f > lim) f = lim / std::fabs(d[j - 1]);
  }
  return f;
}

}  // namespace

bool SimplexSecantModel::Usable(FitProblem& fp, int n) {
  if (n < 1 || n > kMaxParameters) return false;
  const int npts = fp.NumPoints();
  return npts > n && static_cast<double>(npts) * (n + 1) <= kMaxFitValues;
}

void SimplexSecantModel::SetScales(const std::vector<double>& scales) {
  scales_.assign(scales.size() > 1 ? scales.begin() + 1 : scales.end(), scales.end());
}

void SimplexSecantModel::SetDomains(const std::vector<EntryDomain>& domains) { domains_ = domains; }

void SimplexSecantModel::StepHeld(const std::vector<std::vector<double>>& dirs, const std::vector<double>& grad,
                                  const std::vector<double>& curv, double var) {
  const int K = static_cast<int>(dirs.size()), n = n_;
  const bool bounded = static_cast<int>(domains_.size()) == n + 1;
  held_.assign(n, false);
  std::vector<double> target(n, 0.0), z(K);
  // The unconstrained step and its decrease (the first round), for the shortened step below.
  std::vector<double> free;
  double freeDecrease = 0.0;
  // Each round stops at its bound every entry the step of the round before carries beyond one.
  for (int round = 0; round <= n; round++) {
    std::vector<int> h;
    for (int i = 0; i < n; i++)
      if (held_[i]) h.push_back(i);
    const int q = static_cast<int>(h.size());
    // z minimises −2 gᵀz + zᵀ diag(curv) z with the held entries' moves Σ dirs[k][i] z_k equal to
    // their targets t: z = (g − Cᵀλ) / curv, where (C diag(1/curv) Cᵀ) λ = C (g / curv) − t.
    std::vector<double> lambda(q + 1, 0.0);
    if (q > 0) {
      double** m = dmatrix(1, q, 1, q);
      std::vector<double> rhs(q + 1, 0.0), diag(q + 1);
      for (int a = 0; a < q; a++) {
        for (int c = 0; c < q; c++) {
          double t = 0.0;
          for (int k = 0; k < K; k++) t += dirs[k][h[a]] * dirs[k][h[c]] / curv[k];
          m[a + 1][c + 1] = t;
        }
        rhs[a + 1] = -target[h[a]];
        for (int k = 0; k < K; k++) rhs[a + 1] += dirs[k][h[a]] * grad[k] / curv[k];
      }
      SafeCholeskySolveNormalSystem(m, rhs.data(), q, lambda.data(), diag.data(), true);
      free_dmatrix(m, 1, q, 1, q);
    }
    double decrease = 0.0;
    for (int k = 0; k < K; k++) {
      double g = grad[k];
      for (int a = 0; a < q; a++) g -= dirs[k][h[a]] * lambda[a + 1];
      z[k] = g / curv[k];
      decrease += 2.0 * grad[k] * z[k] - curv[k] * z[k] * z[k];
    }
    step_.assign(n, 0.0);
    for (int k = 0; k < K; k++)
      for (int i = 0; i < n; i++) step_[i] += dirs[k][i] * z[k];
    distance_ = std::sqrt(std::max(decrease, 0.0) / var);
    if (round == 0) free = step_, freeDecrease = decrease;
    bool more = false;
    for (int i = 0; i < n && bounded; i++) {
      if (held_[i]) continue;
      const EntryDomain& d = domains_[i + 1];
      const double to = base_[i] + step_[i];
      if (!(to < d.lo || to > d.hi)) continue;
      target[i] = (to < d.lo ? d.lo : d.hi) - base_[i];
      held_[i] = more = true;
    }
    if (!more) break;
  }
  for (int i = 0; i < n; i++)
    if (held_[i]) step_[i] = target[i];
  // Entries held on their bounds together can leave the rounds a step that gains nothing, or
  // almost nothing, of what the unconstrained step gains (several targets far apart along
  // directions the others cannot follow): far from the optimum the model would take the point
  // for stationary, take no step to its minimum, and leave the fit to crawl from there. The
  // unconstrained step shortened as a whole to its first bound stays inside every domain and
  // gains (2t − t²) of that decrease: where the held step gains less than kHeldShare of it, the
  // model takes the shortened step where that gains more.
  const bool anyHeld = std::find(held_.begin(), held_.end(), true) != held_.end();
  if (!anyHeld || !(freeDecrease > 0.0) || distance_ * distance_ * var >= kHeldShare * freeDecrease) return;
  double t = 1.0;
  int blocking = -1;
  for (int i = 0; i < n; i++) {
    const EntryDomain& d = domains_[i + 1];
    const double to = base_[i] + free[i];
    double ti = 1.0;
    if (to < d.lo) ti = (d.lo - base_[i]) / free[i];
    if (to > d.hi) ti = (d.hi - base_[i]) / free[i];
    if (ti < t) t = std::max(0.0, ti), blocking = i;
  }
  const double shortened = (2.0 * t - t * t) * freeDecrease;
  if (!(shortened > distance_ * distance_ * var)) return;
  held_.assign(n, false);
  if (blocking >= 0) held_[blocking] = true;
  for (int i = 0; i < n; i++) step_[i] = t * free[i];
  distance_ = std::sqrt(shortened / var);
}

void SimplexSecantModel::Begin(FitProblem& fp, int n) {
  n_ = n;
  npts_ = fp.NumPoints();
  valid_ = false;
  fits_.assign(static_cast<size_t>(npts_) * (n + 1), 0.0);
}

void SimplexSecantModel::Take(FitProblem& fp, int i) {
  if (fp.NumPoints() != npts_) return;  // a problem whose points changed gives no model
  fp.CurrentFits(fits_.data() + static_cast<size_t>(i - 1) * npts_);
}

void SimplexSecantModel::Put(int i, const std::vector<double>& fits) {
  if (static_cast<int>(fits.size()) != npts_) return;
  std::copy(fits.begin(), fits.end(), fits_.begin() + static_cast<size_t>(i - 1) * npts_);
}

bool SimplexSecantModel::Build(FitProblem& fp, float** p) {
  valid_ = false;
  const int n = n_, m = npts_;
  if (n < 1 || m <= n) return false;
  if (fp.NumPoints() != m) return false;
  std::vector<MLPointWeight> w(m);
  fp.PointWeights(w.data());

  // Normal equations in the coordinates of the edges: a = Gᵀ W G, b = Gᵀ W r.
  const double* f1 = fits_.data();
  std::vector<double> r(m), wt(m), g(static_cast<size_t>(n) * m);
  double sosq = 0.0;
  for (int k = 0; k < m; k++) {
    r[k] = (w[k].data - f1[k]) * w[k].dyscale;
    const double c = r[k] < 0 ? w[k].cneg : w[k].cpos;
    wt[k] = w[k].weight * c * c;
    sosq += wt[k] * r[k] * r[k];
  }
  if (!(sosq > 0.0) || !std::isfinite(sosq)) return false;
  for (int j = 0; j < n; j++) {
    const double* fj = fits_.data() + static_cast<size_t>(j + 1) * m;
    double* gj = g.data() + static_cast<size_t>(j) * m;
    for (int k = 0; k < m; k++) gj[k] = (fj[k] - f1[k]) * w[k].dyscale;
  }
  double** a = dmatrix(1, n, 1, n);
  double** v = dmatrix(1, n, 1, n);
  double* d = dvector(1, n);
  std::vector<double> b(n + 1, 0.0);
  for (int j = 1; j <= n; j++) {
    const double* gj = g.data() + static_cast<size_t>(j - 1) * m;
    for (int l = 1; l <= j; l++) {
      const double* gl = g.data() + static_cast<size_t>(l - 1) * m;
      double s = 0.0;
      for (int k = 0; k < m; k++) s += wt[k] * gj[k] * gl[k];
      a[j][l] = a[l][j] = s;
    }
    double s = 0.0;
    for (int k = 0; k < m; k++) s += wt[k] * gj[k] * r[k];
    b[j] = s;
  }
  bool finite = true;
  for (int j = 1; j <= n; j++)
    for (int l = 1; l <= n; l++) finite = finite && std::isfinite(a[j][l]);
  int nrot = 0;
  if (finite) {
    try {
      djacobi(a, n, d, v, &nrot);
      deigsrt(d, v, n);
    } catch (const NumericalFailure&) {
      finite = false;  // no model: the pass goes on as without one
    }
  }
  edges_.assign(static_cast<size_t>(n) * n, 0.0);
  base_.assign(n, 0.0);
  for (int i = 0; i < n; i++) {
    base_[i] = p[1][i + 1];
    for (int j = 0; j < n; j++) edges_[static_cast<size_t>(j) * n + i] = static_cast<double>(p[j + 2][i + 1]) - p[1][i + 1];
  }
  if (finite && d[1] > 0.0) {
    // The decrease the model predicts and its step, over the directions with curvature; a
    // direction without keeps its edge's length and adds nothing to the step.
    double decrease = 0.0;
    std::vector<double> coef(n + 1, 0.0);
    std::vector<bool> flat(n + 1);
    for (int k = 1; k <= n; k++) {
      flat[k] = !(d[k] > kNullCurvature * d[1]);
      if (flat[k]) continue;
      for (int j = 1; j <= n; j++) coef[k] += v[j][k] * b[j];
      decrease += coef[k] * coef[k] / d[k];
    }
    // The variance per degree of freedom, in the weights' units, from the sum of squares the
    // model predicts at its minimum (the sum at vertex 1 overstates it far from there).
    const double var = std::max(sosq - decrease, 1e-6 * sosq) / (m - n);
    axes_.assign(static_cast<size_t>(n) * n, 0.0);
    for (int k = 1; k <= n; k++) {
      const double len = flat[k] ? 1.0 : std::sqrt(var / d[k]);
      // Axis k in parameter units: the edges combined by eigenvector k, one standard error long.
      for (int i = 0; i < n; i++) {
        double s = 0.0;
        for (int j = 0; j < n; j++) s += edges_[static_cast<size_t>(j) * n + i] * v[j + 1][k];
        axes_[static_cast<size_t>(k - 1) * n + i] = s * len;
      }
    }
    // Standard errors: the axes of the directions with curvature are one error long each; an
    // entry that a flat direction moves (by more than a trace of what it moves most) has none.
    se_.assign(n, 0.0);
    for (int k = 1; k <= n; k++) {
      const double* ax = axes_.data() + static_cast<size_t>(k - 1) * n;
      if (!flat[k]) {
        for (int i = 0; i < n; i++) se_[i] += ax[i] * ax[i];
        continue;
      }
      double most = 0.0;
      for (int i = 0; i < n; i++) most = std::max(most, std::fabs(ax[i]) / Magnitude(scales_, i, base_[i]));
      for (int i = 0; i < n; i++)
        if (std::fabs(ax[i]) / Magnitude(scales_, i, base_[i]) > kFlatShare * most) se_[i] = HUGE_VAL;
    }
    for (double& e : se_) e = std::sqrt(e);
    // The step and the distance take the directions the data determine: along one whose
    // standard error moves an entry by more than the entry's magnitude (a species without
    // loading, a log K on its plateau) a stationary point is no optimum to reach, the step
    // would walk the entry off to absurd values, and the roundings of its tiny curvature
    // would keep the fit from ever counting as stationary.
    std::vector<std::vector<double>> dirs;
    std::vector<double> grad, curv;
    for (int k = 1; k <= n; k++) {
      if (flat[k]) continue;
      bool free = false;
      const double* ax = axes_.data() + static_cast<size_t>(k - 1) * n;
      for (int i = 0; i < n; i++) free = free || std::fabs(ax[i]) > Magnitude(scales_, i, base_[i]);
      if (free) continue;
      // Axis k per unit of its coefficient, in parameter units.
      std::vector<double> dir(n, 0.0);
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) dir[i] += edges_[static_cast<size_t>(j) * n + i] * v[j + 1][k];
      dirs.push_back(std::move(dir));
      grad.push_back(coef[k]);
      curv.push_back(d[k]);
    }
    determined_ = static_cast<int>(dirs.size());
    StepHeld(dirs, grad, curv, var);
    valid_ = std::isfinite(distance_);
    for (double s : step_) valid_ = valid_ && std::isfinite(s);
    for (double s : axes_) valid_ = valid_ && std::isfinite(s);
  }
  free_dvector(d, 1, n);
  free_dmatrix(v, 1, n, 1, n);
  free_dmatrix(a, 1, n, 1, n);
  return valid_;
}

void SimplexSecantModel::StepPoint(double t, double maxrel, float* out) const {
  std::vector<float> x(n_ + 1);
  std::vector<double> d(n_);
  for (int i = 0; i < n_; i++) {
    x[i + 1] = static_cast<float>(base_[i]);
    d[i] = t * step_[i];
  }
  const double f = Limit(scales_, x.data(), d.data(), n_, maxrel);
  for (int i = 0; i < n_; i++) out[i + 1] = static_cast<float>(base_[i] + f * d[i]);
}

bool SimplexSecantModel::OrientedRows(float** p, double c, double maxrel) const {
  if (!valid_) return false;
  std::vector<double> d(n_);
  for (int k = 0; k < n_; k++) {
    for (int i = 0; i < n_; i++) d[i] = c * axes_[static_cast<size_t>(k) * n_ + i];
    double f = Limit(scales_, p[1], d.data(), n_, maxrel);
    // An axis so short that it would vanish in single precision is lengthened to the size
    // of a derivative step.
    double rel = 0.0;
    for (int i = 0; i < n_; i++)
      rel = std::max(rel, f * std::fabs(d[i]) / Magnitude(scales_, i, p[1][i + 1]));
    if (rel > 0.0 && rel < kMinAxis) f *= kMinAxis / rel;
    for (int i = 0; i < n_; i++) p[k + 2][i + 1] = static_cast<float>(p[1][i + 1] + f * d[i]);
  }
  return true;
}

double SimplexSecantModel::StandardError(int i) const {
  if (!valid_ || i < 1 || i > static_cast<int>(se_.size())) return 0.0;
  return se_[i - 1];
}

bool SimplexSecantModel::Jacobian(std::vector<double>& columns) const {
  if (!valid_) return false;
  const int n = n_, m = npts_;
  // The fits change along edge j by G_j = J·e_j: J = G·E⁻¹, with E⁻¹ by Gauss-Jordan
  // elimination with partial pivoting (edges one standard error long along the principal axes
  // are far from parallel; a pivot lost in the roundings gives no Jacobian).
  std::vector<double> a(static_cast<size_t>(n) * n), inv(static_cast<size_t>(n) * n, 0.0);
  double largest = 0.0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      a[static_cast<size_t>(i) * n + j] = edges_[static_cast<size_t>(j) * n + i];
      largest = std::max(largest, std::fabs(edges_[static_cast<size_t>(j) * n + i]));
    }
  for (int i = 0; i < n; i++) inv[static_cast<size_t>(i) * n + i] = 1.0;
  for (int c = 0; c < n; c++) {
    int piv = c;
    for (int r = c + 1; r < n; r++)
      if (std::fabs(a[static_cast<size_t>(r) * n + c]) > std::fabs(a[static_cast<size_t>(piv) * n + c])) piv = r;
    const double pv = a[static_cast<size_t>(piv) * n + c];
    if (!(std::fabs(pv) > 1e-12 * largest)) return false;
    for (int k = 0; k < n; k++) {
      std::swap(a[static_cast<size_t>(c) * n + k], a[static_cast<size_t>(piv) * n + k]);
      std::swap(inv[static_cast<size_t>(c) * n + k], inv[static_cast<size_t>(piv) * n + k]);
    }
    for (int k = 0; k < n; k++) {
      a[static_cast<size_t>(c) * n + k] /= pv;
      inv[static_cast<size_t>(c) * n + k] /= pv;
    }
    for (int r = 0; r < n; r++) {
      const double f = a[static_cast<size_t>(r) * n + c];
      if (r == c || f == 0.0) continue;
      for (int k = 0; k < n; k++) {
        a[static_cast<size_t>(r) * n + k] -= f * a[static_cast<size_t>(c) * n + k];
        inv[static_cast<size_t>(r) * n + k] -= f * inv[static_cast<size_t>(c) * n + k];
      }
    }
  }
  // inv is E⁻¹: row j belongs to edge j, column i to entry i.
  columns.assign(static_cast<size_t>(n) * m, 0.0);
  const double* f1 = fits_.data();
  for (int j = 0; j < n; j++) {
    const double* fj = fits_.data() + static_cast<size_t>(j + 1) * m;
    for (int i = 0; i < n; i++) {
      const double w = inv[static_cast<size_t>(j) * n + i];
      if (w == 0.0) continue;
      double* col = columns.data() + static_cast<size_t>(i) * m;
      for (int k = 0; k < m; k++) col[k] += (fj[k] - f1[k]) * w;
    }
  }
  for (double v : columns)
    if (!std::isfinite(v)) return false;
  return true;
}
