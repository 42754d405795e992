// The probe of entries without local effect before a fit ends (see plateauprobe.h).
#include "fitting/plateauprobe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"

const double kProbeGain = 9.0;
// A fall of the chi-square (in units of the fit's variance per degree of freedom) since an
// entry's last probe beyond which it is probed again.
const double kReprobeUnits = 1.0;

namespace {

// A rise below this many units one physical scale away leaves the entry undetermined: the data
// do not tell that value from the fitted one by one standard error.
const double kDeterminedRise = 1.0;
// Relative step of the refit's forward differences: far coarser than a fit's derivative steps,
// so that single-precision fits still resolve it.
const double kProbeDiffStep = 1e-3;
// Gauss-Newton steps of the other entries at a probed value, at most.
const int kRefitSteps = 3;

bool InsideDomain(const EntryDomain& d, double x) {
  return std::isfinite(x) && x > d.lo && x < d.hi;
}

// The probe values of entry v in order: the pair one physical scale away first (the pair the
// judgment reads), then pairs further out. A signed entry is stepped by whole scales out to four
// (for an s of 24 S placed beyond the data: 18, 12, 6 and 0 S on the near side, where the data
// of a species lie) and then once to eight; doubling from two scales to four would step from
// 12 S straight to 0 S over the data.
std::vector<double> ProbeValues(const EntryDomain& d, double v) {
  std::vector<double> out;
  const double u = EntryPhysicalScale(d, v);
  if (!(u > 0.0) || !std::isfinite(u)) return out;
  const bool lo = std::isfinite(d.ScaleLo()), hi = std::isfinite(d.ScaleHi());
  if (lo != hi) {
    // Half-open: multiples of the distance from the bound.
    const double b = lo ? d.lo : d.hi, w = v - b;
    for (double f : {0.5, 2.0, 0.25, 4.0}) out.push_back(b + w * f);
  } else {
    for (double k : {1.0, 2.0, 3.0, 4.0, 8.0}) {
      out.push_back(v - k * u);
      out.push_back(v + k * u);
    }
  }
  return out;
}

// Solves the symmetric system a x = b (0-based, m × m) by Gaussian elimination with partial
// pivoting; false when it is singular.
bool SolveSmall(std::vector<double> a, std::vector<double> b, int m, std::vector<double>& x) {
  for (int c = 0; c < m; c++) {
    int p = c;
    for (int r = c + 1; r < m; r++)
      if (std::fabs(a[r * m + c]) > std::fabs(a[p * m + c])) p = r;
    if (!(std::fabs(a[p * m + c]) > 0.0)) return false;
    if (p != c) {
      for (int k = 0; k < m; k++) std::swap(a[p * m + k], a[c * m + k]);
      std::swap(b[p], b[c]);
    }
    for (int r = c + 1; r < m; r++) {
      const double f = a[r * m + c] / a[c * m + c];
      for (int k = c; k < m; k++) a[r * m + k] -= f * a[c * m + k];
      b[r] -= f * b[c];
    }
  }
  x.assign(m, 0.0);
  for (int c = m - 1; c >= 0; c--) {
    double s = b[c];
    for (int k = c + 1; k < m; k++) s -= a[c * m + k] * x[k];
    x[c] = s / a[c * m + c];
  }
  for (double v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

struct Prober {
  FitProblem& fp;
  float (*sim)(float*, ZEZIWindow*);
  ZEZIWindow* pWind;
  int n;
  std::vector<EntryDomain> dom;
  double dof;
  float ybest;
  int evaluations = 0;

  float Eval(std::vector<float>& x) {
    ++evaluations;
    return sim(x.data(), pWind);
  }
  // Chi-square of y above the best point, in units of the best point's variance per degree of
  // freedom.
  double Units(float y) const {
    const double ref = ybest > 0.0f ? ybest : std::numeric_limits<float>::min();
    return std::isfinite(y) ? (static_cast<double>(y) - ybest) / ref * dof : HUGE_VAL;
  }

  // One Gauss-Newton step of the entries other than j from x (just evaluated, value y): its
  // point into x and value into y when lower.
  void Refit(int j, std::vector<float>& x, float& y) {
    const int m = fp.NumPoints();
    if (m <= n) return;
    std::vector<double> f0(m), fk(m);
    std::vector<MLPointWeight> w(m);
    fp.CurrentFits(f0.data());
    fp.PointWeights(w.data());
    std::vector<double> r(m), wt(m);
    for (int k = 0; k < m; k++) {
      r[k] = (w[k].data - f0[k]) * w[k].dyscale;
      const double c = r[k] < 0 ? w[k].cneg : w[k].cpos;
      wt[k] = w[k].weight * c * c;
    }
    std::vector<int> idx;
    std::vector<std::vector<double>> g;
    for (int k = 1; k <= n; k++) {
      if (k == j) continue;
      std::vector<float> xk = x;
      const double h0 = x[k] != 0.0f ? kProbeDiffStep * std::fabs(x[k]) : kProbeDiffStep * EntryPhysicalScale(dom[k], 0.0);
      xk[k] = static_cast<float>(x[k] + (InsideDomain(dom[k], x[k] + h0) ? h0 : -h0));
      const double h = static_cast<double>(xk[k]) - x[k];
      if (h == 0.0 || !InsideDomain(dom[k], xk[k])) continue;
      const float yk = Eval(xk);
      if (JUMPOUT) return;
      if (!std::isfinite(yk) || fp.LastEvaluationFailed()) continue;
      fp.CurrentFits(fk.data());
      std::vector<double> col(m);
      for (int i = 0; i < m; i++) col[i] = (fk[i] - f0[i]) * w[i].dyscale / h;
      idx.push_back(k);
      g.push_back(std::move(col));
    }
    const int q = static_cast<int>(idx.size());
    if (q == 0) return;
    std::vector<double> a(static_cast<size_t>(q) * q, 0.0), b(q, 0.0), d;
    for (int u = 0; u < q; u++) {
      for (int v = 0; v <= u; v++) {
        double s = 0.0;
        for (int i = 0; i < m; i++) s += wt[i] * g[u][i] * g[v][i];
        a[u * q + v] = a[v * q + u] = s;
      }
      double s = 0.0;
      for (int i = 0; i < m; i++) s += wt[i] * g[u][i] * r[i];
      b[u] = s;
    }
    // A light damping keeps directions without curvature from taking the step.
    for (int u = 0; u < q; u++) a[u * q + u] = a[u * q + u] * (1.0 + 1e-6) + 1e-300;
    if (!SolveSmall(a, b, q, d)) return;
    // At most 90 % of the way to a bound, at most ten times an entry's magnitude.
    double t = 1.0;
    for (int u = 0; u < q; u++) {
      const int k = idx[u];
      const double lim = d[u] > 0 ? dom[k].hi - x[k] : x[k] - dom[k].lo;
      if (std::fabs(d[u]) * t > 0.9 * lim) t = 0.9 * lim / std::fabs(d[u]);
      if (x[k] != 0.0f && std::fabs(d[u]) * t > 10.0 * std::fabs(x[k])) t = 10.0 * std::fabs(x[k]) / std::fabs(d[u]);
    }
    for (double s : {t, t / 4}) {
      std::vector<float> xt = x;
      for (int u = 0; u < q; u++) xt[idx[u]] = static_cast<float>(x[idx[u]] + s * d[u]);
      const float yt = Eval(xt);
      if (JUMPOUT) return;
      if (std::isfinite(yt) && !fp.LastEvaluationFailed() && yt < y) {
        x = xt, y = yt;
        return;
      }
    }
  }
};

// The bound of d within one physical scale of v where an answer can lie; NaN when none.
double AnswerBoundNear(const EntryDomain& d, double v) {
  const double u = EntryPhysicalScale(d, v);
  if (d.answerAtLo && std::isfinite(d.lo) && v - d.lo <= u) return d.lo;
  if (d.answerAtHi && std::isfinite(d.hi) && d.hi - v <= u) return d.hi;
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

double EntryPhysicalScale(const EntryDomain& d, double v) {
  if (d.decades) return 1.0;
  // A cap (an s of 1e5 S, a molar mass of 1e12 g/mol) is no scale of the entry.
  const bool lo = std::isfinite(d.ScaleLo()), hi = std::isfinite(d.ScaleHi());
  if (lo && hi) return (d.hi - d.lo) / 4;
  if (lo) return v - d.lo;
  if (hi) return d.hi - v;
  // A quantity whose range in this analysis is known (a baseline across the span of the
  // signal): a quarter of that range, however near 0 its value lies.
  if (d.span > 0.0 && std::isfinite(d.span)) return d.span / 4;
  return std::max(1.0, std::fabs(v) / 4);
}

void ProbeReach(const EntryDomain& d, double v, double* lo, double* hi) {
  const std::vector<double> values = ProbeValues(d, v);
  *lo = *hi = v;
  for (size_t i = 0; i < values.size() && i < 2; i++) *lo = std::min(*lo, values[i]), *hi = std::max(*hi, values[i]);
}

std::vector<EntryDomain> ProbeDomains(FitProblem& fp, int n) {
  std::vector<EntryDomain> d = fp.Domains();
  if (static_cast<int>(d.size()) == n + 1) return d;
  const double inf = std::numeric_limits<double>::infinity();
  d.assign(n + 1, EntryDomain{-inf, inf, ""});
  for (int j = 1; j <= n; j++) d[j].label = "p" + std::to_string(j), d[j].bare = true;
  return d;
}

bool VerdictStands(const ProbeVerdict& v, double x, float y, double dof) {
  return v.known && x >= v.lo && x <= v.hi && (static_cast<double>(v.chi) - y) * dof <= kReprobeUnits * std::fabs(y);
}

void KeepVerdicts(const PlateauProbe& pr, const std::vector<int>& probed, const std::vector<EntryDomain>& domains,
                  const float* at, float chi, std::vector<ProbeVerdict>& verdicts) {
  if (JUMPOUT || pr.lower || pr.moved) return;
  for (int j : probed) {
    ProbeVerdict& v = verdicts[j];
    v.known = true;
    v.undetermined = std::find(pr.undetermined.begin(), pr.undetermined.end(), j) != pr.undetermined.end();
    ProbeReach(domains[j], at[j], &v.lo, &v.hi);
    v.chi = chi;
  }
}

std::vector<ProbeVerdict> PackedVerdicts(FitProblem& fp, const std::vector<ProbeVerdict>& verdicts, const float* at) {
  const int n = fp.Count();
  std::vector<ProbeVerdict> out(n + 1);
  if (n < 1 || static_cast<int>(verdicts.size()) != n + 1) return out;
  std::vector<float> packed(n + 1, 0.0f);
  fp.Pack(n, packed.data());
  for (int j = 1; j <= n; j++) {
    const ProbeVerdict& v = verdicts[j];
    if (!v.known) continue;
    const double own = at[j], p = packed[j];
    if (own == 0.0 && p != 0.0) continue;
    const double f = own != 0.0 ? p / own : 1.0;
    if (!(f > 0.0) || !std::isfinite(f)) continue;
    out[j] = v;
    out[j].lo = v.lo * f, out[j].hi = v.hi * f;
  }
  return out;
}

bool OnAnswerBound(const EntryDomain& d, double v) {
  double b = 0.0;
  return EntryOnBound(d, v, v, &b) && (b == d.lo ? d.answerAtLo : d.answerAtHi);
}

PlateauProbe ProbePlateaus(FitProblem& fp, float (*sim)(float*, ZEZIWindow*), const float* start, float ystart,
                           const std::vector<int>& candidates, ZEZIWindow* pWind) {
  PlateauProbe out;
  const int n = fp.Count();
  const int m = fp.NumPoints();
  const ProbeEvaluations failuresNotLower;
  // The point probed from: the best point, or where an entry went onto its bound.
  std::vector<float> here(start, start + n + 1);
  Prober p{fp, sim, pWind, n, ProbeDomains(fp, n), static_cast<double>(std::max(1, m - n)), ystart};
  for (int j : candidates) {
    if (JUMPOUT) break;
    // An entry within its scale of a bound where its answer can lie (an absent species'
    // loading beside 0): where the bound, the others refitted, is lower, the data favour
    // a value beyond it and the entry has converged there.
    const double b = AnswerBoundNear(p.dom[j], here[j]);
    if (std::isfinite(b) && static_cast<float>(b) != here[j]) {
      std::vector<float> x = here;
      x[j] = static_cast<float>(b);
      float y = p.Eval(x);
      if (JUMPOUT) break;
      if (std::isfinite(y) && !fp.LastEvaluationFailed()) {
        for (int step = 0; step < kRefitSteps && !JUMPOUT; step++) {
          const float before = y;
          p.Refit(j, x, y);
          if (!(y < before)) break;
        }
        if (JUMPOUT) break;
        if (p.Units(y) < -kProbeGain) {
          // Far lower: the fit goes on from there.
          out.lower = true;
          out.point = x;
          out.y = y;
          out.evaluations = p.evaluations;
          return out;
        }
        if (y < p.ybest) {
          here = x;
          p.ybest = y;
          out.moved = true;
          continue;
        }
      }
    }
    const std::vector<double> values = ProbeValues(p.dom[j], here[j]);
    double rise = HUGE_VAL;  // the smaller rise of the nearest pair
    // Every value of the entry is probed, each refitted, and the fit goes on from the lowest: the
    // first lower point may lie on the slope of a false basin that the lowest one is not in.
    std::vector<float> lowest;
    float ylowest = 0.0f;
    // The fits at the values probed so far, each with its refitted value: at a value with the
    // same fits as one of them the entry had no effect in between, and the refit from there
    // would take the same steps to the same value.
    std::vector<std::pair<std::vector<double>, float>> seen;
    std::vector<double> fits(m > n ? m : 0);
    for (size_t i = 0; i < values.size(); i++) {
      std::vector<float> x = here;
      x[j] = static_cast<float>(values[i]);
      if (!InsideDomain(p.dom[j], x[j]) || x[j] == here[j]) continue;
      float y = p.Eval(x);
      if (JUMPOUT) break;
      if (!std::isfinite(y) || fp.LastEvaluationFailed()) continue;
      if (!fits.empty()) fp.CurrentFits(fits.data());
      const auto same = std::find_if(seen.begin(), seen.end(), [&](const auto& f) { return f.first == fits; });
      if (!fits.empty() && same != seen.end()) {
        if (i < 2) rise = std::min(rise, p.Units(same->second));
        continue;
      }
      // A few Gauss-Newton steps of the others, while they still lower the chi-square.
      for (int step = 0; step < kRefitSteps && !JUMPOUT; step++) {
        const float before = y;
        p.Refit(j, x, y);
        if (!(y < before)) break;
      }
      if (!fits.empty()) seen.emplace_back(fits, y);
      if (JUMPOUT) break;
      if (p.Units(y) < -kProbeGain && (lowest.empty() || y < ylowest)) lowest = x, ylowest = y;
      if (i < 2) rise = std::min(rise, p.Units(y));
    }
    if (JUMPOUT) break;
    if (!lowest.empty()) {
      out.lower = true;
      out.point = lowest;
      out.y = ylowest;
      out.evaluations = p.evaluations;
      return out;
    }
    if (rise < kDeterminedRise) out.undetermined.push_back(j);
  }
  if (out.moved) {
    out.point = here;
    out.y = p.ybest;
  }
  out.evaluations = p.evaluations;
  return out;
}

float ProbeAt(FitProblem& fp, float (*sim)(float*, ZEZIWindow*), const float* x0, float y0, int j, double v,
              ZEZIWindow* pWind, int* evaluations) {
  const int n = fp.Count();
  const int m = fp.NumPoints();
  const ProbeEvaluations failuresNotLower;
  Prober p{fp, sim, pWind, n, ProbeDomains(fp, n), static_cast<double>(std::max(1, m - n)), y0};
  std::vector<float> x(x0, x0 + n + 1);
  x[j] = static_cast<float>(v);
  float y = p.Eval(x);
  if (!JUMPOUT && std::isfinite(y) && !fp.LastEvaluationFailed()) {
    for (int step = 0; step < kRefitSteps && !JUMPOUT; step++) {
      const float before = y;
      p.Refit(j, x, y);
      if (!(y < before)) break;
    }
  } else if (!JUMPOUT) {
    y = std::numeric_limits<float>::infinity();
  }
  *evaluations += p.evaluations;
  return y;
}
