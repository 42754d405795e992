// The Marquardt-Levenberg fit: unit scaling, the damped-step loop with its two-small-steps
// convergence and its end once no step can change the stored parameters, the covariance at
// the end, and the curvature file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/physconstants.h"
#include "fitting/endpoint.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "fitting/plateauprobe.h"
#include "fitting/randomstart.h"
#include "kit/nrutil.h"
#include "kit/progressline.h"
#include "kit/winutil.h"

namespace {

bool QuietFit() { return bInMonteCarloProc || bSearchConfidenceInterval || bTraceErrorProjection; }

void CloseProgress(ZEZIWindow* pWind) {
  if (!CPMLProgress) return;
  CPMLProgress->Close(pWind);
  delete CPMLProgress;
  CPMLProgress = nullptr;
}

// The Monte-Carlo start: the packed vector perturbed with a relative spread of 5 %.
void RandomizeMonteCarloStart(FitProblem& fp, float* v, int n) {
  float saved = INIRAND;
  INIRAND = 0.05f;
  float** m = matrix(1, 2, 1, n);
  for (int j = 1; j <= n; j++) m[1][j] = m[2][j] = v[j];
  fp.Randomize(2, m);
  for (int j = 1; j <= n; j++) v[j] = m[2][j];
  free_matrix(m, 1, 2, 1, n);
  INIRAND = saved;
}

// The domain of an entry in units of its start value u (as the fit scales it; u = 0: unscaled).
void ScaledDomain(const EntryDomain& d, float u, double* lo, double* hi) {
  *lo = d.lo, *hi = d.hi;
  if (u > 0.0f) *lo = d.lo / u, *hi = d.hi / u;
  if (u < 0.0f) *lo = d.hi / u, *hi = d.lo / u;
}

// The bound of entry j that the fit ended at: the one that held or shortened its last proposed
// step, or the one its value lies within 0.1 % of its start from (a start on it excepted);
// 0 when it ended clear of every bound.
int EntryEndedOnBound(const double* a, int n, const std::vector<double>& lo, const std::vector<double>& hi,
                      double* bound) {
  auto near = [](double x, double b) { return std::isfinite(b) && std::fabs(x - b) <= 1e-3; };
  int j = mlDomainLimited;
  if (j < 1 || j > n) j = 0;
  for (int k = 1; k <= n && !j; k++)
    if (pMLUnits[k] != 0.0f && ((near(a[k], lo[k]) && !near(1.0, lo[k])) || (near(a[k], hi[k]) && !near(1.0, hi[k]))))
      j = k;
  if (!j) return 0;
  *bound = std::fabs(a[j] - lo[j]) <= std::fabs(a[j] - hi[j]) ? lo[j] : hi[j];
  return j;
}

// A well-posed fit ends within about 16 evaluations per parameter and one; past a few times
// that the fit ends, not converged. Fits computed in double test convergence far more finely
// (hundreds of steps on a hard problem): only the step limit ends them.
const int kMLEvalsPerVertex = 60;
// Probes of entries without local effect that the fit goes on from, at most; a further probe
// that still finds a lower point ends the fit, not converged.
const int kMLProbeRounds = 3;
// Evaluations per vertex the fit is given past its limit to meet its own test where it stands:
// a fit that reached the optimum's chi-square just before the limit, its steps still rejected
// while the damping grows, has converged all the same.
const int kMLCapTestEvalsPerVertex = 20;
// The predicted fall of chi-square, in units of the fit's variance, below which a
// single-precision fit has converged.
const double kMLSettledFall = 1e-4;
// The least central-difference step of an entry whose range is known, in quarters of that range.
const double kRangeDiffStep = 1e-3;

// The entries whose standard error (given the others) exceeds their physical scale, an entry
// without any curvature among them: the probe's candidates. v holds the stored values of a.
std::vector<int> MLPlateauCandidates(const std::vector<EntryDomain>& domains, const float* v, int n, int npts) {
  std::vector<int> c;
  const double s2 = npts > n ? mlsosq / (npts - n) : 0.0;
  for (int j = 1; j <= n; j++) {
    const double u = pMLUnits[j] != 0.0f ? std::fabs(pMLUnits[j]) : 1.0;
    const double se = ppalpha[j][j] > 0.0 ? std::sqrt(s2 / ppalpha[j][j]) * u : HUGE_VAL;
    if (se > EntryPhysicalScale(domains[j], v[j]) && !OnAnswerBound(domains[j], v[j])) c.push_back(j);
  }
  return c;
}

// The labels of entries js, separated by commas.
std::string Labels(const std::vector<EntryDomain>& domains, const std::vector<int>& js) {
  std::string t;
  for (int j : js) t += (t.empty() ? "" : ", ") + domains[j].label;
  return t;
}

bool RangeKnown(const EntryDomain& d) { return d.span > 0.0 && std::isfinite(d.span); }

double SignedStepBound(double v) {
  const double inf = HUGE_VAL;
  return EntryPhysicalScale(EntryDomain{-inf, inf, ""}, v);
}

std::string Format(const char* fmt, double x, double y) {
  char buf[200];
  std::snprintf(buf, sizeof buf, fmt, x, y);
  return buf;
}

// How the least reduced chi-square moved over the last evals evaluations of a fit its limit
// ended.
std::string ChiOverStretch(float from, float to, int evals) {
  char text[160];
  if (to < from)
    std::snprintf(text, sizeof text, ", the reduced chi-square still falling from %.6g to %.6g over its last %d",
                  static_cast<double>(from), static_cast<double>(to), evals);
  else
    std::snprintf(text, sizeof text, ", the reduced chi-square unchanged over its last %d", evals);
  return text;
}

}  // namespace

bool WriteCurvatureFile(const char* path, const float* values, int n) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  for (int k = 1; k <= n; k++) {
    std::fprintf(f, "%d: %e\t(%e)\t - ", k, values[k], std::sqrt(ppalpha[k][k]));
    for (int l = 1; l <= n; l++) std::fprintf(f, "%e\t", ppalpha[k][l]);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
  return true;
}

FitEnding MLOptimizeProblem(FitProblem& fp, ZEZIWindow* pWind, const char* curvaturefile, int budget) {
  ScopedFitProblem installed(fp);
  FitEnding ending;
  const bool quiet = QuietFit();
  if (!quiet && pWind) {
    CPMLProgress = new CProgressLine();
    CPMLProgress->Setup(pWind, 10, 10);
  }
  nsimpl = 0;
  bool savedoutput = bSimulationOutput;
  bSimulationOutput = false;
  if (!fp.Prepare(pWind)) {
    CloseProgress(pWind);
    bSimulationOutput = savedoutput;
    return ending;
  }
  if (!quiet) fp.Repaint(pWind);
  JUMPOUT = false;
  nOptiIt = 0;
  nOptiItTot = 0;
  if (!quiet) fp.Display(pWind);
  const int n = fp.Count();
  if (n == 0) {
    CloseProgress(pWind);
    bSimulationOutput = savedoutput;
    ending.fitted = true;
    return ending;
  }
  if (!AllocateMLSpace(n)) {
    CloseProgress(pWind);
    bSimulationOutput = savedoutput;
    return ending;
  }
  std::vector<float> vstore(n + 1);
  std::vector<double> astore(n + 1);
  std::vector<int> piastore(n + 1);
  float* v = vstore.data();
  double* a = astore.data();
  int* pia = piastore.data();
  fp.Pack(n, v);
  if (bInMonteCarloProc && bMonteCarloRandomizeStartingPoints) RandomizeMonteCarloStart(fp, v, n);
  for (int j = 1; j <= n; j++) {
    if (v[j] != 0.0f) {
      pMLUnits[j] = v[j];
      v[j] = 1.0f;
    } else {
      pMLUnits[j] = 0.0f;
    }
    a[j] = v[j];
    pia[j] = 1;
  }
  // The physical domain of every entry in its scaled units: the damped steps stay inside it.
  const std::vector<EntryDomain> domains = fp.Domains();
  std::vector<double> lo(n + 1, -HUGE_VAL), hi(n + 1, HUGE_VAL);
  if (static_cast<int>(domains.size()) == n + 1) {
    for (int j = 1; j <= n; j++) ScaledDomain(domains[j], pMLUnits[j], &lo[j], &hi[j]);
    MLSetDomain(lo, hi);
    // A signed entry (a log K or log k, an s, an enthalpy) moves at most a quarter of its
    // magnitude, or one unit, in one step. A Gauss-Newton step extrapolates a log K or log k
    // linearly, and far from the optimum (the loadings still off) it throws an entry of little
    // local effect decades away, onto a plateau where it has none and from which no step leads
    // back.
    std::vector<std::function<double(double)>> bounds(n + 1);
    for (int j = 1; j <= n; j++)
      if (domains[j].lo < 0.0) bounds[j] = SignedStepBound;
    MLSetStepBounds(bounds);
  }
  auto release = [&] {
    CleanupMLSpace(n);
    bSimulationOutput = savedoutput;
  };
  // A numerical failure abandons the fit by exception: its work space and progress go with it.
  OnUnwind unwinding([&] {
    release();
    bInOptimization = false;
    CloseProgress(pWind);
  });

  // Entries whose range is known (a baseline against the span of the heats) are held at their
  // start while the forward differences bring the others to their optimum, and let go with the
  // central differences. A baseline near 0 has no forward step the fitted points register (its
  // derivative is noise that drags the others' steps), and one those steps see well is drawn,
  // from a far log K, into a valley of weak binding (log K 3, baseline 2e4 cal/mol).
  std::vector<int> heldEntries;
  if (budget <= 0 && !fp.FitsAreDouble() && fp.NumPoints() > n && static_cast<int>(domains.size()) == n + 1) {
    for (int j = 1; j <= n; j++)
      if (RangeKnown(domains[j])) heldEntries.push_back(j);
    if (static_cast<int>(heldEntries.size()) == n) heldEntries.clear();
    for (int j : heldEntries) pia[j] = 0;
  }

  bInOptimization = true;
  mlsosq = 0.0;
  mllambda = -1.0;
  mlmin(pWind, a, pia, n, &mlsosq, &mllambda);
  const double startchi = MLStartObjective();
  fp.BestSoFar(pWind);
  bool armed = false, stop = false;
  // Fits computed in double resolve far smaller improvements than single-precision ones.
  const double chirellim = fp.FitsAreDouble() ? MLCHIRELLIMDOUBLE : MLCHIRELLIM;
  // A single-precision model whose values change in small steps with its parameters (an
  // adaptive solver's step or grid count) spoils forward differences over the fit's small
  // steps: the damped steps then lead nowhere and the fit ends short of the minimum. Where it
  // would end, the derivatives are built once more by central differences over half a
  // standard error of each parameter, and the fit goes on with them until it ends again.
  bool errorSteps = fp.FitsAreDouble();
  auto switchToErrorSteps = [&] {
    if (errorSteps || fp.NumPoints() <= n) return false;
    errorSteps = true;
    std::vector<double> fitstep(n + 1);
    for (int j = 1; j <= n; j++) fitstep[j] = std::fabs(MLDPARAMS[j] - a[j]);
    // An entry whose range is known (a baseline against the span of the heats) steps at least a
    // thousandth of a quarter of it: its fit step, relative to a value near 0, moves the fitted
    // points by no more than their roundings, and its standard error, from a derivative of noise,
    // is no measure either.
    for (int j = 1; j <= n && static_cast<int>(domains.size()) == n + 1; j++)
      if (RangeKnown(domains[j])) {
        const double u = pMLUnits[j] != 0.0f ? std::fabs(static_cast<double>(pMLUnits[j])) : 1.0;
        fitstep[j] = std::max(fitstep[j], kRangeDiffStep * domains[j].span / 4 / u);
      }
    // The steps of the entries fitted so far from their standard errors; a held entry, never
    // fitted yet, steps by its least step.
    MLSetErrorScaleSteps(MLErrorScaleSteps(n, fp.NumPoints(), fitstep, 0.5, pia));
    if (!heldEntries.empty()) {
      for (int j : heldEntries) pia[j] = 1;
      mfit = n;
      heldEntries.clear();
    }
    // The other entries settled, an entry whose range is known moves by up to a quarter of that
    // range in one step: a baseline goes to its optimum at once instead of crawling there by a
    // quarter of its own magnitude per step from near 0.
    if (static_cast<int>(domains.size()) == n + 1) {
      std::vector<std::function<double(double)>> bounds(n + 1);
      for (int j = 1; j <= n; j++) {
        if (!(domains[j].lo < 0.0)) continue;
        const double q = RangeKnown(domains[j]) ? domains[j].span / 4 : 0.0;
        bounds[j] = [q](double v) { return std::max(q, SignedStepBound(v)); };
      }
      MLSetStepBounds(bounds);
    }
    mlcof(pWind, a, pia, n, ppalpha, pbeta, &mlsosq);
    if (JUMPOUT) return false;
    ochisq = mlsosq;
    mllambda = 0.01;
    armed = stop = false;
    return true;
  };
  const int startcount = SucceededEvaluations();
  const int evallimit = budget > 0 ? budget : fp.FitsAreDouble() ? mlmaxiter * 1000 : kMLEvalsPerVertex * (n + 1);
  int evalcap = evallimit + startcount;
  // Where the limit was reached: the evaluations then (as the result text counts them) and the
  // least reduced chi-square so far; < 0 while it was not.
  int capcount = -1;
  float capchi = 0.0f;
  const std::vector<EntryDomain> probedomains = ProbeDomains(fp, n);
  std::vector<int> undetermined;
  // What the last probe found of each entry, for the test at the end point.
  std::vector<ProbeVerdict> verdicts(n + 1);
  // The probe once more after the last one the fit went on from found a lower point again: the
  // fit ends above a point it can find, not converged.
  bool probesSpent = false;
  for (int probes = 0; !JUMPOUT && !bpdaTooSmall; ++probes) {
    while (!JUMPOUT && !stop && nsimpl < mlmaxiter && SucceededEvaluations() < evalcap) {
      ++nsimpl;
      double oldsosq = mlsosq;
      mlmin(pWind, a, pia, n, &mlsosq, &mllambda);
      if (JUMPOUT) break;
      // No proposed step changes a stored parameter any more: nothing is left to try.
      if (bpdaTooSmall) {
        if (switchToErrorSteps()) continue;
        break;
      }
      // A step held by a bound that an entry sits on, changing nothing, counts as a small step
      // too: the data push the entry against the bound, and the fit settles there.
      const int held = mlDomainLimited;
      const bool onbound = held >= 1 && held <= n && (a[held] == lo[held] || a[held] == hi[held]);
      const bool improved = mlsosq < oldsosq || (onbound && mlsosq == oldsosq);
      const bool small = improved && (std::fabs((oldsosq - mlsosq) / oldsosq) < chirellim || mlsosq == 0.0);
      // A single-precision fit whose undamped step would lower chi-square by less than a
      // ten-thousandth of its variance (about 0.01 standard errors from the minimum) has
      // converged: its relative changes of the sum of squares, from fits rounded to single
      // precision, chase those roundings for dozens of evaluations before two in a row fall
      // below the relative test.
      const bool settled = !fp.FitsAreDouble() && fp.NumPoints() > n &&
                           MLPredictedFall() < kMLSettledFall * mlsosq / (fp.NumPoints() - n);
      if (small || settled) {
        if (armed || settled)
          stop = true;
        else
          armed = true;
        if (!quiet) {
          fp.BestSoFar(pWind);
          fp.Display(pWind);
        }
      }
      if (stop && switchToErrorSteps()) continue;
    }
    // Held entries are let go before the fit ends, wherever the forward steps stopped.
    if (!JUMPOUT && !heldEntries.empty() && switchToErrorSteps()) {
      --probes;
      continue;
    }
    // At the limit the fit is given a short stretch to meet its own test where it stands (a
    // budget given by the caller is that stretch already).
    if (!JUMPOUT && !(stop || bpdaTooSmall) && nsimpl < mlmaxiter && capcount < 0 && budget <= 0) {
      capcount = nOptiItTot;
      FitBestPoint(&capchi, nullptr);
      evalcap = SucceededEvaluations() + kMLCapTestEvalsPerVertex * (n + 1);
      --probes;
      continue;
    }
    // Before it ends, the entries without effect here are probed across their range; the fit
    // goes on from a point lower by more than a few units of chi-square. A fit given a budget
    // only tests the point it started from.
    if (JUMPOUT || !(stop || bpdaTooSmall) || SucceededEvaluations() >= evalcap || budget > 0) break;
    std::vector<float> here(n + 1);
    MLStoreScaled(a, here.data(), n);
    undetermined = MLPlateauCandidates(probedomains, here.data(), n, fp.NumPoints());
    if (undetermined.empty()) break;
    const float herechi = SimplexSim(here.data(), pWind);
    const PlateauProbe pr = ProbePlateaus(fp, SimplexSim, here.data(), herechi, undetermined, pWind);
    KeepVerdicts(pr, undetermined, probedomains, here.data(), herechi, verdicts);
    if (JUMPOUT || !pr.lower) {
      undetermined = pr.undetermined;
      // Entries went onto bounds where their answer lies: the fit ends there.
      if (!JUMPOUT && pr.moved)
        for (int j = 1; j <= n; j++) a[j] = pMLUnits[j] != 0.0f ? pr.point[j] / static_cast<double>(pMLUnits[j]) : pr.point[j];
      break;
    }
    if (probes >= kMLProbeRounds) {
      probesSpent = true;
      break;
    }
    for (int j = 1; j <= n; j++) a[j] = pMLUnits[j] != 0.0f ? pr.point[j] / static_cast<double>(pMLUnits[j]) : pr.point[j];
    mllambda = -1.0;
    mlmin(pWind, a, pia, n, &mlsosq, &mllambda);
    armed = stop = false;
  }
  // Why the fit ends short of a minimum: the step limit. A bound of an entry's domain that
  // held its last steps is told to the driver, which judges whether an answer can lie there.
  // A fit whose chi-square no longer moved over the stretch past its limit (its steps chase
  // the roundings of a single-precision objective) has settled at its minimum.
  float lastchi = 0.0f;
  const bool settled = capcount >= 0 && FitBestPoint(&lastchi, nullptr) &&
                       ChiSquareSettled(capchi, lastchi, fp.NumPoints() - n);
  const bool capped = !JUMPOUT && !stop && !bpdaTooSmall && !settled;
  double bound = 0.0;
  const int limited = JUMPOUT ? 0 : EntryEndedOnBound(a, n, lo, hi, &bound);
  // An entry the bound held has converged there: it is no undetermined one. On a bound where
  // its answer can lie (an absent species' loading at 0) it ends on the bound its note names,
  // not a rounding away (5e-13 M for 0, whose relative derivative steps no fitted point
  // registers); other bounds (a molar mass's 0) are never evaluated.
  if (limited) {
    undetermined.erase(std::remove(undetermined.begin(), undetermined.end(), limited), undetermined.end());
    const bool answer = static_cast<int>(domains.size()) == n + 1 &&
                        (bound == lo[limited] ? domains[limited].answerAtLo : domains[limited].answerAtHi);
    if (answer && std::fabs(a[limited] - bound) <= 1e-3) a[limited] = bound;
  }

  if (JUMPOUT) {
    MLStoreScaled(a, v, n);
    // The point kept is the lowest evaluated, the one whose chi-square the line showed.
    float lowestchi = 0.0f;
    const std::vector<float>* found = FitBestPoint(&lowestchi, nullptr);
    const std::vector<float> lowest = found ? *found : std::vector<float>();
    JUMPOUT = false;
    const float here = SimplexSim(v, pWind);
    if (static_cast<int>(lowest.size()) == n + 1 && lowestchi < here) {
      for (int j = 1; j <= n; j++) v[j] = lowest[j];
      JUMPOUT = false;
      SimplexSim(v, pWind);
    }
    if (bInMonteCarloProc) {
      fp.StoreParameters(v);
      MCJUMPOUT = true;
    }
    release();
    if (bOptiTmpSave) fp.TmpSave(pWind);
    fp.Repaint(pWind);
    fp.Display(pWind);
    bInOptimization = false;
    CloseProgress(pWind);
    return ending;
  }

  mllambda = 0.0;
  mlmin(pWind, a, pia, n, &mlsosq, &mllambda);
  MLStoreScaled(a, v, n);
  bInOptimization = false;
  const double endchi = SimplexSim(v, pWind);
  // The derivatives of the last normal equations go to the test at the end point, with the fits
  // of this last evaluation: central differences are what the test would measure; forward ones
  // (a model computed in double) decide only a point clearly at its optimum, as secants do (on
  // a model with steps or kinks one side sees nothing where the other sees the data).
  {
    auto kept = std::make_shared<EndPointJacobian>();
    bool central = false;
    if (!JUMPOUT && !quiet && fp.NumPoints() > n && MLKeptDerivatives(n, kept->at, kept->columns, &central)) {
      kept->derivatives = central;
      kept->end.assign(v, v + n + 1);
      kept->fits.assign(fp.NumPoints(), 0.0);
      fp.CurrentFits(kept->fits.data());
      kept->chi = static_cast<float>(endchi);
      ending.jacobian = kept;
    }
    if (!JUMPOUT && !quiet) ending.probed = PackedVerdicts(fp, verdicts, v);
  }
  ending.held = limited;
  // Normal equations without curvature: no parameter changes any fitted point, and no step
  // was ever taken.
  bool curvature = false;
  for (int j = 1; j <= n; j++) curvature = curvature || ppalpha[j][j] != 0.0;
  if (capped) {
    // Which limit, and how far the chi-square still fell past it.
    std::string text = nsimpl >= mlmaxiter
                           ? Format("stopped at the limit of %g steps (%g evaluations)", mlmaxiter, nOptiItTot)
                           : Format("stopped after %g evaluations, at its limit of %g", nOptiItTot, evallimit);
    if (capcount >= 0) text += ChiOverStretch(capchi, lastchi, nOptiItTot - capcount);
    ending.Say(FitEndKind::OptimizerCap, text);
  } else if (probesSpent)
    ending.Say(FitEndKind::OptimizerCap,
               Format("stopped after %g probes along entries without local effect (", kMLProbeRounds + 1, 0) +
                   Labels(probedomains, undetermined) + "), each finding a point lower in chi-square");
  else if (!curvature && SucceededEvaluations() > 0)
    ending.Say(FitEndKind::NothingLearnt,
               "never moved from its start: the fitted points do not change with any parameter");
  // The objective far above the start's (its evaluation changed under the fit): no fit either.
  else if (startchi > 0.0 && endchi > 1.1 * startchi)
    ending.Say(FitEndKind::NumericalFailure,
               Format("ended with reduced chi-square %g, above the %g of its start", endchi, startchi));
  if (bInMonteCarloProc) {
    fp.Display(pWind);
    fp.StoreParameters(v);
  }
  if (!quiet && curvaturefile) WriteCurvatureFile(curvaturefile, v, n);
  release();
  if (!quiet) {
    if (bOptiTmpSave) fp.TmpSave(pWind);
    fp.Repaint(pWind);
    fp.Display(pWind);
  }
  CloseProgress(pWind);
  ending.fitted = true;
  return ending;
}
