// The judgment of a fit's end point, whichever optimizer reached it: the test at the point and
// the fit going on from a point short of the optimum, the bounds the fit ended on, and what the
// residuals there say.
#include "fitting/endjudge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xpnoisecheck.h"
#include "experiments/xpresulttext.h"
#include "fitting/endpoint.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "fitting/plateauprobe.h"
#include "platform/abandon.h"

namespace {

// Evaluations per fitted entry and one that the end-point test may spend going on from a point
// short of the optimum, and the probes across the range of entries it finds without effect.
const int kEndEvalsPerVertex = 40;
const int kEndProbeRounds = 3;
// A predicted fall, in units of chi-square, below which a step that no halving confirms is taken
// for the roundings of a model computed in single precision (its fits carry roundings of a few
// 1e-7, which the test's derivatives see), not for a point off the optimum; said where it ends a fit.
const double kUnconfirmedUnits = 1.0;
// A predicted fall, in units of chi-square, below which the step is not confirmed by evaluating
// it: such a step moves the point by under sqrt(2 x 0.04), 0.3 of a standard error, a distance
// over which the linear model of a smooth fit holds (the same share of kEndFallUnits within which
// derivatives the optimizer measured decide alone, kKnownFallShare). A larger pass is confirmed.
const double kConfirmFallUnits = kKnownFallShare * kEndFallUnits;

// An entry the data leave open towards a limit no answer sits on (a log K towards 12 in a
// titration where every injection binds whole): flat within kOpenFlatUnits of chi-square over one
// physical scale in from the limit, the others refitted; the least value the data allow is the
// first of 2, 4 and 8 scales in from the limit where the chi-square has risen by kEndBoundUnits
// (three standard deviations of one degree of freedom), narrowed by kOpenHalvings halvings of the
// stretch before it: a value beyond which the data do not reach.
const double kOpenFlatUnits = 1.0;
const double kOpenReach[] = {2.0, 4.0, 8.0};
const int kOpenHalvings = 3;

std::string EntryLabels(const std::vector<EntryDomain>& domains, const std::vector<int>& js) {
  std::string t;
  for (int j : js) t += (t.empty() ? "" : ", ") + domains[j].label;
  return t;
}

// Puts point v (1..n) into the model and evaluates it once more, so that the window and the
// residuals are those of the point kept.
float Reevaluate(FitProblem& fp, std::vector<float> v, ZEZIWindow* pWind) {
  JUMPOUT = false;
  fp.Unpack(v.data());
  return SimplexSim(v.data(), pWind);
}

// An entry open towards the limit on side `upward`, and the least (or greatest) value the data
// allow.
struct OpenEntry {
  int entry = 0;
  bool upward = false;
  double limit = 0.0;
};

// The entries of the end point t (the model at t.x) within one physical scale of a limit no
// answer sits on (not a program limit, nor one the data push far beyond) that the data leave
// open towards it. The model is left at t.x.
std::vector<OpenEntry> OpenEntries(FitProblem& fp, ZEZIWindow* pWind, const EndPointTest& t,
                                   const std::vector<EntryDomain>& domains, const std::vector<int>& undetermined,
                                   int* spent) {
  std::vector<OpenEntry> out;
  const int n = fp.Count();
  const int dof = std::max(1, fp.NumPoints() - n);
  bool probed = false;
  for (int j = 1; j <= n && !JUMPOUT; j++) {
    const EntryDomain& d = domains[j];
    // Only a scale of its own (a decade of a log K, a quarter of a finite range) tells how near a
    // limit the entry lies; a half-open quantity's scale is its distance from the limit.
    const bool ownScale = d.decades || (std::isfinite(d.ScaleLo()) && std::isfinite(d.ScaleHi()));
    const double x = t.x[j], scale = EntryPhysicalScale(d, x);
    if (!ownScale || !(scale > 0.0) || !std::isfinite(scale)) continue;
    const bool openHi = std::isfinite(d.hi) && !d.answerAtHi && !d.hiCap;
    const bool openLo = std::isfinite(d.lo) && !d.answerAtLo && !d.loCap;
    // Near such a limit, the side it lies on; an entry left undetermined anywhere in its range
    // (one optimizer ends it far from the limit, another on it) may be open towards either.
    std::vector<int> sides;
    if (openHi && d.hi - x <= scale) sides = {1};
    else if (openLo && x - d.lo <= scale) sides = {-1};
    else if (std::find(undetermined.begin(), undetermined.end(), j) != undetermined.end()) {
      if (openHi) sides.push_back(1);
      if (openLo) sides.push_back(-1);
    }
    if (sides.empty()) continue;
    bool far = false;
    for (const EndPointBound& eb : t.bounds) far = far || (eb.entry == j && eb.pushed && eb.release > kEndBoundUnits);
    if (far) continue;
    auto rise = [&](double v) {
      probed = true;
      const float y = ProbeAt(fp, SimplexSim, t.x.data(), t.chi, j, v, pWind, spent);
      return std::isfinite(y) ? FallUnits(y, t.chi, dof) : HUGE_VAL;
    };
    int side = 0;
    double b = 0.0;
    for (int sd : sides) {
      const double lim = sd > 0 ? d.hi : d.lo, in = lim - sd * EntryPhysicalScale(d, lim);
      if (in >= d.lo && in <= d.hi && !JUMPOUT && rise(in) < kOpenFlatUnits) {
        side = sd;
        b = lim;
        break;
      }
    }
    if (side == 0) continue;
    const double reach = EntryPhysicalScale(d, b);
    double flat = b - side * reach;
    for (double k : kOpenReach) {
      const double v = b - side * k * reach;
      if (v < d.lo || v > d.hi || JUMPOUT) break;
      if (rise(v) < kEndBoundUnits) {
        flat = v;
        continue;
      }
      // Narrowed to a quarter of the stretch between the last value within reach and this one.
      double risen = v;
      for (int halving = 0; halving < kOpenHalvings && !JUMPOUT; halving++) {
        const double mid = 0.5 * (flat + risen);
        (rise(mid) >= kEndBoundUnits ? risen : flat) = mid;
      }
      out.push_back({j, side > 0, risen});
      break;
    }
  }
  if (probed && !JUMPOUT) {
    Reevaluate(fp, t.x, pWind);
    ++*spent;
  }
  return out;
}

// The entries of t.unseen to probe: those on which the optimizer's own probe (own.probed) left
// no verdict that still stands at t; of the others, the undetermined go into *kept (when given).
std::vector<int> StillToProbe(const FitEnding& own, const EndPointTest& t, int dof, std::vector<int>* kept) {
  std::vector<int> out;
  for (int j : t.unseen) {
    const bool stands = j < static_cast<int>(own.probed.size()) && VerdictStands(own.probed[j], t.x[j], t.chi, dof);
    if (!stands)
      out.push_back(j);
    else if (kept && own.probed[j].undetermined)
      kept->push_back(j);
  }
  return out;
}

// Whether the step of t turns back on the move the continuation made to t.x (move: t.x less the
// point before; empty where the point came otherwise): the cosine of the two, each entry in units
// of its standard error, below -1/2. Full Gauss-Newton steps across a valley whose curvature the
// residuals' own curvature nearly doubles (a misfit's large residuals) land almost as far past
// its floor as they started before it, each a little lower, turning back every time.
bool TurnsBack(const EndPointTest& t, const std::vector<float>& move) {
  if (move.size() != t.x.size()) return false;
  double dm = 0.0, dd = 0.0, mm = 0.0;
  for (size_t j = 1; j < t.x.size(); j++) {
    if (!(t.se[j] > 0.0) || !std::isfinite(t.se[j])) continue;
    const double d = (static_cast<double>(t.step[j]) - t.x[j]) / t.se[j], m = move[j] / t.se[j];
    dm += d * m, dd += d * d, mm += m * m;
  }
  return dd > 0.0 && mm > 0.0 && dm < -0.5 * std::sqrt(dd * mm);
}

}  // namespace

// The residuals of the experiments of a production fit a cap or a limit stopped, where they
// follow a curve along the data: the same words a converged fit's misfit box has, so that a fit
// crawling far off the data is told so whichever optimizer ran. Empty otherwise.
std::string StoppedFitMisfit(FitProblem& fp, const FitEnding& ending) {
  if (&fp != &ProductionFitProblem() || (ending.kind != FitEndKind::OptimizerCap && ending.kind != FitEndKind::Limit))
    return "";
  CalculateReducedChiSquare();
  const std::string misfit = MisfitWarningText(CheckExperimentNoise());
  return misfit.empty() ? "" : "\n\nThe residuals are systematic:\n" + misfit;
}

// The bounds the fit ended on, judged once the optimizer is done (also when an entry started
// there: the data did not move it off). Where an answer can lie on the bound (an absent
// species' loading, a fraction of 0 or 1) and the optimizer met its own test, the fit
// converged there and a note says so; so too where the optimizer found that the data favour a
// value beyond the bound by less than their noise explains (the D of a superfluous species at
// 0). Any other bound (a molar mass or D at 0, f/f0 at 1, log K at its cap) is no answer, and
// the fit did not converge.
void JudgeBounds(FitProblem& fp, const std::vector<float>& start, FitEnding& ending) {
  const int n = fp.Count();
  const std::vector<EntryDomain> domains = fp.Domains();
  if (n == 0 || static_cast<int>(domains.size()) != n + 1 || static_cast<int>(start.size()) != n + 1) return;
  std::vector<float> end(n + 1);
  fp.Pack(n, end.data());
  std::string limit;
  bool answered = false;
  for (int k = 1; k <= n; k++) {
    const EntryDomain& d = domains[k];
    double bound;
    if (!EntryOnBound(d, end[k], start[k], &bound)) {
      if (k != ending.held) continue;
      bound = std::fabs(end[k] - d.lo) <= std::fabs(end[k] - d.hi) ? d.lo : d.hi;
    }
    char text[300];
    if (bound == d.lo ? d.answerAtLo : d.answerAtHi) {
      std::snprintf(text, sizeof text, "%s at its limit %g (the data favour a value beyond it)", d.label.c_str(),
                    bound);
      ending.notes.push_back(text);
      answered = true;
    } else if (limit.empty()) {
      std::snprintf(text, sizeof text, "stopped at the limit %g of %s (ended at %g)", bound, d.label.c_str(),
                    static_cast<double>(end[k]));
      limit = text;
    }
  }
  if (!limit.empty()) {
    // What the optimizer said of its own ending (its caps, entries left undetermined) follows.
    ending.message = ending.message.empty() ? limit : limit + "; " + ending.message;
    ending.kind = FitEndKind::Limit;
  } else if (answered && ending.kind == FitEndKind::Converged) {
    ending.kind = FitEndKind::ConvergedOnBound;
  }
}

// The verdict at the point the optimizer ended at, the same whichever optimizer reached it (see
// fitting/endpoint.h): converged where the bound-constrained Gauss-Newton step predicts a fall
// below kEndFallUnits. Otherwise, where goOn, the fit goes on by such steps (a step that does
// not lower the chi-square is halved up to three times) and is tested again, within
// kEndEvalsPerVertex per vertex; a fit that does not get there within it ends not converged,
// naming the fall left and the entries the step moves. At the optimum the entries on a bound are
// judged by the fall releasing each would give, and the entries whose standard error exceeds
// their physical scale are probed across their range; those the probe finds without effect are
// named; own is what the optimizer returned. The verdict is returned; none where the test could
// not run (too few points, or a key stopped it: the objective says).
std::optional<FitEnding> JudgeEndPoint(FitProblem& fp, ZEZIWindow* pWind, const std::vector<float>& start, bool goOn,
                                       const FitEnding& own, bool* stationary) {
  const int n = fp.Count();
  const int npts = fp.NumPoints();
  if (n < 1 || npts <= n) return std::nullopt;
  const std::vector<EntryDomain> domains = ProbeDomains(fp, n);
  const int dof = npts - n;
  const int budget = kEndEvalsPerVertex * (n + 1);
  int spent = 0, probes = 0;
  bool converged = false, probesSpent = false, mlTried = false, stuck = false, unconfirmed = false;
  // The fall a confirmed step realised where the budget ended at its lower point (0: none).
  double realised = 0.0;
  const bool capped = own.kind == FitEndKind::OptimizerCap;
  std::vector<int> undetermined;
  // The test works on the packed vector, whatever representation the optimizer had.
  ForgetFitBestPoint();
  EndPointTest t;
  // The move the last step of the continuation made (empty: the point came otherwise).
  std::vector<float> lastMove;
  for (;;) {
    const std::vector<float> move = std::exchange(lastMove, {});
    t = TestEndPoint(fp, start, SimplexSim, pWind, spent == 0 ? own.jacobian.get() : nullptr);
    spent += t.evaluations;
    if (!t.ran) break;
    if (t.fall <= kEndFallUnits) {
      // The predicted fall confirmed by one evaluation of the step: where the step lowers the
      // chi-square by more after all (a model the linear one misjudges), the fit goes on from
      // there and is tested again. A step onto a bound the point is off is not tried (a positive
      // quantity's 0 is no point of its model).
      bool inside = t.step != t.x;
      for (int j = 1; j <= n && inside; j++) {
        const EntryDomain& d = domains[j];
        inside = !((t.step[j] == static_cast<float>(d.lo) || t.step[j] == static_cast<float>(d.hi)) &&
                   t.step[j] != t.x[j]);
      }
      if (goOn && inside && t.fall > kConfirmFallUnits) {
        float y;
        {
          ProbeEvaluations guard;
          y = SimplexSim(t.step.data(), pWind);
        }
        ++spent;
        if (JUMPOUT) break;
        if (std::isfinite(y) && FallUnits(t.chi, y, dof) > kEndFallUnits) {
          // A lower point is kept; where the budget is spent, the fit ends there not converged,
          // the fall this step realised still open.
          fp.BestSoFar(pWind);
          if (spent < budget) continue;
          realised = FallUnits(t.chi, y, dof);
          break;
        }
        Reevaluate(fp, t.x, pWind);
        ++spent;
      }
      // At the optimum: the entries without effect here are tried across their range, but for
      // those the optimizer's own probe judged from here.
      std::vector<int> kept;
      const std::vector<int> unprobed = StillToProbe(own, t, dof, &kept);
      if (!unprobed.empty()) {
        ++probes;
        PlateauProbe pr = ProbePlateaus(fp, SimplexSim, t.x.data(), t.chi, unprobed, pWind);
        spent += pr.evaluations;
        if (JUMPOUT) break;
        if (pr.lower && probes > kEndProbeRounds) {
          // Each probe still finds a lower point: the fit ends above one it can find.
          probesSpent = true;
          Reevaluate(fp, t.x, pWind);
          break;
        }
        if (pr.lower || pr.moved) {
          Reevaluate(fp, pr.point, pWind);
          ++spent;
          continue;
        }
        undetermined = pr.undetermined;
        Reevaluate(fp, t.x, pWind);
        ++spent;
      }
      undetermined.insert(undetermined.end(), kept.begin(), kept.end());
      std::sort(undetermined.begin(), undetermined.end());
      converged = true;
      break;
    }
    if (!goOn || spent >= budget) break;
    // Go on from the lower point the step reaches, or a half, a quarter, an eighth of the way.
    bool lower = false;
    float y = 0.0f;
    double along = 0.0;
    std::vector<float> trial(n + 1);
    for (double f : {1.0, 0.5, 0.25, 0.125, 1.0 / 32, 1.0 / 128}) {
      for (int j = 1; j <= n; j++) trial[j] = static_cast<float>(t.x[j] + f * (t.step[j] - t.x[j]));
      {
        ProbeEvaluations guard;
        y = SimplexSim(trial.data(), pWind);
      }
      ++spent;
      if (JUMPOUT) break;
      if (std::isfinite(y) && y < t.chi) {
        lower = true;
        along = f;
        break;
      }
    }
    if (JUMPOUT) break;
    if (lower && spent < budget && TurnsBack(t, move)) {
      // A zigzag across a valley: the chi-square first falls along the step at twice the
      // predicted fall per step, whatever the curvature; with the fall realised at `along`, a
      // parabola puts its least value at `least`. Where that lies under 2/3 of the way to the
      // point found (the step overshoots the valley's floor), the point there is tried, and kept
      // where it is lower.
      const double realised = FallUnits(t.chi, y, dof);
      const double c = (2.0 * t.fall * along - realised) / (along * along);
      const double least = c > 0.0 ? t.fall / c : 0.0;
      std::vector<float> there(n + 1);
      bool inside = least > 0.0 && least < along / 1.5;
      for (int j = 1; j <= n && inside; j++) {
        there[j] = static_cast<float>(t.x[j] + least * (t.step[j] - t.x[j]));
        inside = there[j] >= domains[j].lo && there[j] <= domains[j].hi;
      }
      if (inside) {
        float z;
        {
          ProbeEvaluations guard;
          z = SimplexSim(there.data(), pWind);
        }
        ++spent;
        if (JUMPOUT) break;
        if (std::isfinite(z) && z < y)
          trial = there;
        else {
          Reevaluate(fp, trial, pWind);
          ++spent;
        }
      }
    }
    if (!lower && !mlTried && spent < budget) {
      // The linear model of the fits holds over no part of the step (a curved valley): a
      // Marquardt-Levenberg fit from here, with the budget left, goes on where it can; the lower
      // of its end and the point is kept, and tested again.
      mlTried = true;
      const int count = nOptiItTot, steps = nsimpl, made = TriedEvaluations();
      bool ran = false;
      try {
        ran = MLOptimizeProblem(fp, pWind, nullptr, budget - spent).fitted;
      } catch (const plat::CommandAbandoned&) {
        ran = false;
      }
      nOptiItTot += count;
      nsimpl += steps;
      spent += TriedEvaluations() - made;
      if (ObjectiveStoppedByKey() || JUMPOUT) {
        JUMPOUT = true;
        break;
      }
      ForgetObjectiveStop();
      std::vector<float> end(n + 1);
      fp.Pack(n, end.data());
      y = ran ? SimplexSim(end.data(), pWind) : t.chi;
      ++spent;
      if (std::isfinite(y) && y < t.chi) {
        fp.BestSoFar(pWind);
        continue;
      }
    }
    const std::vector<int> unprobed = lower ? std::vector<int>() : StillToProbe(own, t, dof, nullptr);
    if (!unprobed.empty() && probes < kEndProbeRounds) {
      // Entries of little effect here (a log K in a valley of weak binding): across their range
      // the chi-square may fall far.
      ++probes;
      Reevaluate(fp, t.x, pWind);
      const PlateauProbe pr = ProbePlateaus(fp, SimplexSim, t.x.data(), t.chi, unprobed, pWind);
      spent += pr.evaluations + 1;
      if (JUMPOUT) break;
      if (pr.lower) {
        Reevaluate(fp, pr.point, pWind);
        ++spent;
        continue;
      }
    }
    if (!lower) {
      // No lower point: the chi-square is not stationary here, but no step found a lower point
      // (a rough objective, or one that does not follow the fits the problem reports). Where
      // the optimizer's own limit stopped it, that limit is said; otherwise this.
      Reevaluate(fp, t.x, pWind);
      // A fall of less than a unit that no step realises lies in the roundings of a model
      // computed in single precision, and is said; a model in double precision has none.
      if (t.fall <= kUnconfirmedUnits && !fp.FitsAreDouble()) {
        converged = true;
        unconfirmed = true;
        break;
      }
      if (capped) return std::nullopt;
      stuck = true;
      break;
    }
    fp.BestSoFar(pWind);
    lastMove.assign(n + 1, 0.0f);
    for (int j = 1; j <= n; j++) lastMove[j] = trial[j] - t.x[j];
  }
  if (!t.ran || JUMPOUT) {
    // A key: the best point evaluated is kept. A test that could not run leaves the point.
    const std::vector<float>* best = FitBestPoint(nullptr, nullptr);
    if (JUMPOUT && best)
      Reevaluate(fp, *best, pWind);
    else if (!JUMPOUT && t.evaluations > 0)
      Reevaluate(fp, t.x, pWind);
    return std::nullopt;
  }
  // An entry noted on a bound ends on it, not a rounding away (5e-13 M for 0, which no fitted
  // point registers), where that costs the fit nothing.
  if (converged) {
    std::vector<float> on = t.x;
    bool moved = false;
    for (const EndPointBound& b : t.bounds)
      if ((b.answer || b.pushed) && !b.cap && b.release <= kEndBoundUnits &&
          on[b.entry] != static_cast<float>(b.bound)) {
        on[b.entry] = static_cast<float>(b.bound);
        moved = true;
      }
    if (moved) {
      const float y = Reevaluate(fp, on, pWind);
      if (!(std::isfinite(y) && FallUnits(t.chi, y, dof) >= -kEndFallUnits)) Reevaluate(fp, t.x, pWind);
    }
  }
  // Entries the data leave open towards a limit: one verdict, whichever optimizer ended where in
  // the open range.
  std::vector<OpenEntry> open;
  if (converged) open = OpenEntries(fp, pWind, t, domains, undetermined, &spent);
  auto isOpen = [&](int j) {
    return std::any_of(open.begin(), open.end(), [j](const OpenEntry& o) { return o.entry == j; });
  };
  if (JUMPOUT) {
    const std::vector<float>* best = FitBestPoint(nullptr, nullptr);
    if (best) Reevaluate(fp, *best, pWind);
    return std::nullopt;
  }
  if (stationary) *stationary = converged && !probesSpent;
  FitEnding e;
  e.fitted = true;
  std::string limit;
  bool answered = false;
  for (const EndPointBound& b : t.bounds) {
    const EntryDomain& d = domains[b.entry];
    const double at = t.x[b.entry];
    if (isOpen(b.entry)) continue;
    if (!b.cap && !b.answer && !b.pushed && converged) {
      // A limit no answer sits on that the fit rests on without the data pushing beyond it (a
      // range the user typed, the optimum on its end): the optimum lies there or inside.
      continue;
    }
    if (b.cap || (!b.answer && !b.pushed)) {
      // A limit of the program, or one no answer sits on that the fit rests on.
      if (limit.empty())
        limit = XpFormat("stopped at the limit %g of %s (ended at %g)", b.bound, d.label.c_str(), at);
    } else if (b.release <= kEndBoundUnits) {
      e.notes.push_back(XpFormat("%s at its limit %g (the data favour a value beyond it)", d.label.c_str(), b.bound));
      answered = true;
    } else if (limit.empty()) {
      // Any bound the data push far beyond, whether an answer can lie on it or not.
      limit = XpFormat(
          "stopped at the limit %g of %s, the data favouring a value beyond it by %.3g units of chi-square, more "
          "than their noise explains",
          b.bound, d.label.c_str(), b.release);
    }
  }
  if (!undetermined.empty() || !open.empty()) {
    std::string names;
    for (const OpenEntry& o : open)
      names += (names.empty() ? "" : ", ") + domains[o.entry].label +
               XpFormat(o.upward ? " (at least %.3g)" : " (at most %.3g)", o.limit);
    for (int j : undetermined) {
      if (isOpen(j)) continue;
      names += (names.empty() ? "" : ", ") + domains[j].label +
               (std::isfinite(t.se[j]) ? XpFormat(" (+-%.3g)", t.se[j]) : std::string(" (no effect on the fit)"));
    }
    e.notes.push_back("left undetermined by the data: " + names);
  }
  if (unconfirmed)
    e.notes.push_back(XpFormat("converged within the roundings of its single-precision model (a step of %s predicts "
                               "a fall of %.3g units that no part of it realises)",
                               EntryLabels(domains, t.moving).c_str(), t.fall));
  if (!limit.empty()) {
    e.kind = FitEndKind::Limit;
    e.message = limit;
  } else if (answered) {
    e.kind = FitEndKind::ConvergedOnBound;
  }
  if (probesSpent) {
    e.message = XpFormat("stopped after %d probes along entries without local effect (%s), each finding a point lower "
                          "in chi-square",
                          probes, EntryLabels(domains, t.unseen).c_str());
    e.kind = FitEndKind::OptimizerCap;
  } else if (stuck) {
    const std::string left = XpFormat(
        "stopped after %d evaluations where the chi-square is not stationary: a step of %s would lower it by %.3g "
        "units, but no part of it does",
        FitEvaluations(), EntryLabels(domains, t.moving).c_str(), t.fall);
    e.message = e.message.empty() ? left : e.message + "; " + left;
    if (e.kind != FitEndKind::Limit) e.kind = FitEndKind::OptimizerCap;
  } else if (!converged) {
    // The budget ended either before a step was taken (its predicted fall still open) or at the
    // lower point the last step reached (its fall realised, that point not tested again).
    const std::string left =
        realised > 0.0
            ? XpFormat("stopped after %d evaluations at the lower point a step of %s reached, %.3g units of "
                       "chi-square below the last point tested",
                       FitEvaluations(), EntryLabels(domains, t.moving).c_str(), realised)
            : XpFormat("stopped after %d evaluations, a step of %s still lowering the chi-square by %.3g units",
                       FitEvaluations(), EntryLabels(domains, t.moving).c_str(), t.fall);
    e.message = e.message.empty() ? left : e.message + "; " + left;
    if (e.kind != FitEndKind::Limit) e.kind = FitEndKind::OptimizerCap;
  }
  return e;
}

// The residuals of a production fit whose optimizer converged, judged against each
// experiment's noise: where they follow a curve along the data, the fit converged on a misfit
// and its ending says so (the optimizer still met its test).
void JudgeResiduals(FitProblem& fp, FitEnding& ending) {
  if (&fp != &ProductionFitProblem() || !ending.fitted || !ending.Converged()) return;
  CalculateReducedChiSquare();
  ending.residuals = CheckExperimentNoise();
  if (MisfitWarningText(ending.residuals).empty()) return;
  ending.kind = FitEndKind::Misfit;
  ending.message = kMisfitEnding;
}
