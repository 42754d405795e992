// Confidence intervals by F statistics.
#include "fitting/confidence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fitting/constrainedfit.h"
#include "fitting/fixedtask.h"
#include "fitting/trajectory.h"
#include "kit/stats.h"
#include "kit/winutil.h"

// Finds how far one fixed parameter can move before the refitted chi-square reaches a critical
// value. TestLineSearchValue does one refit, SearchAlongLine repeats it in steps, and
// SearchConfidenceInterval runs that scan upward and downward from the best value and narrows the
// crossing; SearchAllConfidenceIntervals does so for each parameter in turn. The parameter stores
// that describe the task must be set up beforehand, since the trials read the fixed position from
// them. BKBINTERRUPT and bSTOPSUBDIMSEARCH end the scans, and a trial passes a stop upward as a
// negative chi-square.
float REPORTP1 = 0.683f;
float REPORTP2 = 0.95f;
float REPORTNPARS = 10.0f;
float REPORTNPOINTS = 100.0f;
int NMAXSEARCHTRIALS = 10000;
bool bDEBUGSUBDIMSEARCH = true;
bool bWITHSCREENOUTPUT = true;
unsigned iCountTestValues = 0;
float prevredchisq = 0.0f;
void (*pSearchProgressText)(const char* text, int x, int y) = nullptr;

namespace {

// An unconfirmed better-fit trial repeats its scan at most this often.
constexpr int kMaxUnconfirmedRepeats = 10;

using Vec = std::vector<float>;

void progress(const char* text, int x, int y) {
  if (bWITHSCREENOUTPUT && pSearchProgressText) pSearchProgressText(text, x, y);
}

bool searchStopped() { return BKBINTERRUPT || bSTOPSUBDIMSEARCH; }

}  // namespace

void StartSearchTrajectory(const AnalysisProblem& problem, float* start, float chisq) {
  if (!bDEBUGSUBDIMSEARCH || !problem.trajectory) return;
  InitializeSavingFitTrajectory(nullptr);
  RecordSearchTrial(problem, start, chisq);
}

void RecordSearchTrial(const AnalysisProblem& problem, float* v, float chisq) {
  if (!bDEBUGSUBDIMSEARCH || !problem.trajectory) return;
  SaveFitTrajectory(v, nullptr);
  AddChiSquareToFitTrajectory(chisq, nullptr);
}

void SetReportDegreesOfFreedom(float P, float npars, float npoints) {
  if (P < 1.0f) {
    REPORTNPARS = npars;
    REPORTNPOINTS = npoints;
  }
}

// A level of 1 or more is a plain factor: 1.5 with a best chi-square of 2.0 gives 3.0. Below 1 the
// result depends on REPORTNPOINTS and REPORTNPARS, so SetReportDegreesOfFreedom has to come first
// for a new task.
float CriticalChiSquare(float bestchisq, float P) {
  if (P >= 1.0f) return bestchisq * P;
  return bestchisq * static_cast<float>(AcceptableVarianceAltFlexPointsParams(P, REPORTNPOINTS, REPORTNPARS));
}

float TestLineSearchValue(const AnalysisProblem& problem, float ptestvalue, float* pallfitparameters,
                          int nall) {
  if (searchStopped() || nConstrainedParameters != 1 || !pallfitparameters) return -1.0f;
  int n = nStartingParameters, m = nAfterConstrainParameters;
  Vec full(n + 1), flo(m + 1), con(2);
  for (int i = 1; i <= n && i <= nall; ++i) full[i] = pallfitparameters[i];
  // Splits the caller's vector into floated and fixed parts; the fixed part is then overwritten by
  // the trial value and merged back, so that the refit starts from the previous fit with just that
  // entry moved.
  ConstrainOptiParsSplitUp(n, full.data(), m, flo.data(), 1, con.data(), piConstrainedParameterPosition);
  con[1] = ptestvalue;
  char line[160];
  if (bWITHSCREENOUTPUT) {
    ++iCountTestValues;
    std::snprintf(line, sizeof line, "%u: testing %f - optimizing from %f to                      ",
                  iCountTestValues, ptestvalue, prevredchisq);
    progress(line, 300, 50);
  }
  ConstrainOptiPars(n, full.data(), m, flo.data(), 1, con.data(), piConstrainedParameterPosition);
  if (bDEBUGSUBDIMSEARCH && problem.trajectory) StartSavingFitTrajectory(ptestvalue, nullptr);
  SimplMLOptimizeConstrained(problem, n, full.data(), m, flo.data(), 1, con.data(),
                             piConstrainedParameterPosition);
  // An interrupted refit is no result: the caller ends its scan.
  if (bSTOPSUBDIMSEARCH) return -1.0f;
  Vec fitted(problem.n + 1);
  // The fit leaves its result in the model, so the vector is read back from there. Handing it to
  // the caller lets the next step of a scan start from this fit rather than from the best one.
  problem.pack(fitted.data());
  if (nall == nStartingParameters)
    for (int i = 1; i <= nall; ++i) pallfitparameters[i] = fitted[i];
  float chisq = static_cast<float>(problem.objective(fitted.data()));
  RecordSearchTrial(problem, fitted.data(), chisq);
  if (bWITHSCREENOUTPUT) {
    std::snprintf(line, sizeof line, "%u: testing %f - optimizing from %f to %f ", iCountTestValues,
                  ptestvalue, prevredchisq, chisq);
    progress(line, 300, 50);
    prevredchisq = chisq;
  }
  return chisq;
}

bool SearchAlongLine(const AnalysisProblem& problem, float iniredchisq, float criticalchisq,
                     float iniParameterValue, float* iniAllParameterSet, int nallparams,
                     float parameterMaxValue, float parameterInterval,
                     float* pcriticalParameterValue, float* pfoundchisq,
                     float* pcriticalAllParameterSet, int* errornb) {
  // The product is positive only when the step points toward the range end: from 10 to 5 a step of
  // 0.1 gives -0.5 and is refused, as are a zero step and an empty range.
  if (nConstrainedParameters != 1 ||
      (parameterMaxValue - iniParameterValue) * parameterInterval <= 0.0f) {
    *errornb = -1;
    return false;
  }
  bool up = parameterMaxValue - iniParameterValue >= 0.0f;
  Vec work(iniAllParameterSet, iniAllParameterSet + nallparams + 1);
  float x = iniParameterValue, chisq = iniredchisq;
  int steps = 0;
  bool found = false, toomany = false, interrupted = false;
  // The bound is checked before the step, so the last trial can overshoot the range end: with an
  // end of 10 and a step of 0.1, a scan at 9.95 still tests 10.05.
  while (!searchStopped() && (up ? x < parameterMaxValue : x > parameterMaxValue)) {
    // A step below the float spacing at x (0.001 on a molar mass of 50000) would test the same
    // value up to NMAXSEARCHTRIALS times: it moves to the next float instead.
    const float next = x + parameterInterval;
    x = next != x ? next : std::nextafter(x, up ? HUGE_VALF : -HUGE_VALF);
    float c = TestLineSearchValue(problem, x, work.data(), nallparams);
    if (c < 0.0f) {
      interrupted = true;
      break;
    }
    chisq = c;
    *pcriticalParameterValue = x;
    *pfoundchisq = chisq;
    if (chisq >= criticalchisq) {
      found = true;
      break;
    }
    // A value below the starting chi-square means that the supposed best fit was not the minimum,
    // so the critical value derived from it no longer applies.
    if (chisq < iniredchisq) break;
    if (++steps > NMAXSEARCHTRIALS) {
      toomany = true;
      break;
    }
  }
  // An interrupted trial returns before it changes work, so this copies the vector of the last
  // completed trial.
  for (int i = 1; i <= nallparams; ++i) pcriticalAllParameterSet[i] = work[i];
  if (!interrupted && chisq < iniredchisq) {
    *errornb = 1;
    return false;
  }
  *errornb = interrupted ? 2 : toomany ? 3 : found ? 0 : 2;
  return true;
}

void SearchConfidenceInterval(const AnalysisProblem& problem, float inistep, float* maxval,
                              float* minval, float* bestval, float* uplim, bool* pbfounduplim,
                              float* lowerlim, bool* pbfoundlowerlim) {
  BKBINTERRUPT = false;
  bSTOPSUBDIMSEARCH = false;
  int n = nStartingParameters, m = nAfterConstrainParameters;
  Vec best(pStartingParameterStore, pStartingParameterStore + n + 1);
  auto refreshStores = [&] {
    for (int i = 1; i <= n; ++i) pStartingParameterStore[i] = best[i];
    ConstrainOptiParsSplitUp(n, best.data(), m, pAfterConstrainParameterStore, 1,
                             pConstrainedParameterStore, piConstrainedParameterPosition);
  };
  refreshStores();
  float bval = pConstrainedParameterStore[1];
  float chibest = static_cast<float>(problem.objective(best.data()));
  *bestval = bval;
  StartSearchTrajectory(problem, best.data(), chibest);
  if (bWITHSCREENOUTPUT) iCountTestValues = 0;
  prevredchisq = chibest;
  float crit = CriticalChiSquare(chibest, REPORTP1);

  // Index 0 is the upward scan and 1 the downward one. repeat asks for a scan of that direction,
  // found says that limit holds a crossing.
  bool found[2] = {false, false}, repeat[2] = {true, true};
  float limit[2] = {0.0f, 0.0f};
  float* range[2] = {maxval, minval};
  bSearchConfidenceInterval = true;
  Vec work(n + 1), out(n + 1), retest(n + 1);

  // A confirmed better fit at x (vector v, chi-square c) becomes the best fit.
  auto takeBetterFit = [&](int dir, float x, const Vec& v, float c) {
    // A lower best chi-square lowers the critical value too: with a factor of 1.1, going from 2.0
    // to 1.8 moves it from 2.2 to 1.98. The opposite limit was measured against the old one, so it
    // is discarded and that direction scanned again.
    bval = x;
    chibest = c;
    crit = CriticalChiSquare(chibest, REPORTP1);
    best = v;
    refreshStores();
    repeat[1 - dir] = true;
    found[1 - dir] = false;
  };
  // Tests x again from v; true with the vector and chi-square when it confirms a better fit.
  auto confirm = [&](float x, const Vec& v, Vec& into, float& c) {
    into = v;
    c = TestLineSearchValue(problem, x, into.data(), n);
    return c >= 0.0f && c < chibest;
  };

  while (!bSTOPSUBDIMSEARCH && !BKBINTERRUPT && (repeat[0] || repeat[1])) {
    for (int dir = 0; dir < 2; ++dir) {
      if (!repeat[dir] || bSTOPSUBDIMSEARCH || BKBINTERRUPT) continue;
      repeat[dir] = false;
      float s = dir == 0 ? inistep : -inistep;
      int unconfirmed = 0;
      bool ended = false;
      while (!ended && !found[dir] && !bSTOPSUBDIMSEARCH && !BKBINTERRUPT) {
        // Each scan restarts from the best vector, as the previous one left its own refits in
        // work.
        work = best;
        float x1 = bval, c1 = chibest;
        int code = -1;
        SearchAlongLine(problem, chibest, crit, bval, work.data(), n, *range[dir], s, &x1, &c1,
                        out.data(), &code);
        if (code == 0) {
          found[dir] = true;
          limit[dir] = x1;
          ended = true;
          // One step back brackets the crossing from the near side. That point is refitted from
          // the vector of x1; if the two chi-squares are equal or the trial is stopped, the coarse
          // limit x1 stands.
          float x0 = x1 - s;
          Vec v = out;
          float c0 = TestLineSearchValue(problem, x0, v.data(), n);
          if (c0 < 0.0f || c1 == c0) continue;
          // Linear interpolation between the two trials: with a critical value of 1.10, 1.05 at
          // 3.0 and 1.15 at 3.1 it gives 3.05.
          float xi = x0 + (crit - c0) * (x1 - x0) / (c1 - c0);
          float ci = TestLineSearchValue(problem, xi, v.data(), n);
          if (ci < 0.0f) continue;
          if (ci >= crit) {
            limit[dir] = xi;
            continue;
          }
          // The interpolated point still lies below the critical value, so a scan with a tenth of
          // the step goes on from it. Code 0 refines the limit; if this scan runs out of range,
          // the coarse one remains.
          float xf = xi, cf = ci;
          int fcode = -1;
          Vec fout(n + 1);
          SearchAlongLine(problem, chibest, crit, xi, v.data(), n, *range[dir], s / 10.0f, &xf,
                          &cf, fout.data(), &fcode);
          if (fcode == 0) {
            limit[dir] = xf;
          } else if (fcode == 1) {
            Vec conf;
            float cc;
            if (confirm(xf, fout, conf, cc)) takeBetterFit(dir, xf, conf, cc);
          }
        } else if (code == 1) {
          Vec conf;
          float cc;
          // A better fit has to show twice, as a noisy refit can dip below the best by chance.
          // Once confirmed, the loop scans on from the new best; otherwise it repeats the scan,
          // and the eleventh unconfirmed dip gives the direction up. A negative cc means that the
          // test was stopped.
          if (confirm(x1, out, conf, cc)) {
            takeBetterFit(dir, x1, conf, cc);
            unconfirmed = 0;
          } else if (cc < 0.0f || ++unconfirmed > kMaxUnconfirmedRepeats) {
            ended = true;  // no limit for this direction
          }
        } else if (code == 3) {
          *range[dir] = x1;
          // The range end now holds the last value tested, so a limit reported as not found refers
          // to what was scanned.
          ended = true;
        } else {
          ended = true;  // −1: nothing to scan; 2: range end or interrupt
        }
      }
    }
  }
  bSearchConfidenceInterval = false;
  // The trials leave the model at their last refit; evaluating the best vector brings it back.
  problem.objective(best.data());
  *bestval = bval;
  *uplim = limit[0];
  *pbfounduplim = found[0];
  *lowerlim = limit[1];
  *pbfoundlowerlim = found[1];
}

int SearchAllConfidenceIntervals(const AnalysisProblem& problem, float conflevel1, int npar,
                                 float* mintry, float* maxtry, float* steps, float* confidmin,
                                 float* confidmax, int nlinear, const std::string* names) {
  bSTOPSUBDIMSEARCH = false;
  bSearchConfidenceInterval = true;
  if (problem.n != npar) {
    bSearchConfidenceInterval = false;
    return 0;
  }
  int searched = 0;
  Vec start(npar + 1);
  // The values at entry, restored after each parameter so that every search starts from the same
  // point.
  problem.pack(start.data());
  REPORTP1 = conflevel1;
  char line[200];
  for (int p = 1; p <= npar && !bSTOPSUBDIMSEARCH; ++p) {
    if (names)
      std::snprintf(line, sizeof line, "now determining error projections for parameter %s",
                    names[p].c_str());
    else
      std::snprintf(line, sizeof line, "now determining error projections for parameter %d", p);
    progress(line, 350, 200);
    if (!GetConstrainedParametersAuto(problem, p, nlinear)) break;
    SetReportDegreesOfFreedom(REPORTP1, static_cast<float>(nStartingParameters_pluslinear),
                              problem.npoints ? static_cast<float>(problem.npoints()) : REPORTNPOINTS);
    bSearchConfidenceInterval = false;
    AllocateSearchWorkVectors();
    SearchRange r{maxtry[p], mintry[p], steps[p]};
    float savedTrials = static_cast<float>(NMAXSEARCHTRIALS);
    // Enlarges the step to keep within NMAXSEARCHTRIALS: a range of 100 at 0.001 would take 100000
    // trials, so with 10000 allowed the step becomes 0.01.
    if (r.step != 0.0f && std::fabs(r.maxval - r.minval) / std::fabs(r.step) > savedTrials)
      r.step = std::fabs(r.maxval - r.minval) / savedTrials;
    if (r.maxval < r.minval) std::swap(r.maxval, r.minval);
    r.step = std::fabs(r.step);
    float bestv, up, low;
    bool fup, flow;
    SearchConfidenceInterval(problem, r.step, &r.maxval, &r.minval, &bestv, &up, &fup, &low, &flow);
    problem.unpack(start.data());
    // A key ends the whole search; the parameter it cut short has no limits (its range ends
    // are none).
    if (BKBINTERRUPT || bSTOPSUBDIMSEARCH) break;
    confidmin[p] = flow ? low : r.minval;
    confidmax[p] = fup ? up : r.maxval;
    ++searched;
  }
  bSearchConfidenceInterval = false;
  return searched;
}

double ExpectedIntervalHalfWidth(double error, double chi2, double npoints, float P) {
  // For a factor of 1.1, a chi-square of 1 and 100 points the sum may rise by 10, so an error of
  // 0.2 gives 0.2 × sqrt(10), about 0.63. A negative rise turns the root into NaN, and the return
  // line makes that and a rise of 0 into 0.
  const double rise = (CriticalChiSquare(1.0f, P) - 1.0) * chi2 * npoints;
  const double h = std::fabs(error) * std::sqrt(rise);
  return rise > 0.0 && std::isfinite(h) ? h : 0.0;
}

SearchRange SuggestConfidenceRange(const std::string& label, float best, double halfwidth) {
  const bool logK = label.find("log10(K") != std::string::npos;
  if (halfwidth > 0.0 && std::isfinite(halfwidth)) {
    const float reach = static_cast<float>(std::max(3.0 * halfwidth, logK ? 2.0 : 0.0));
    return {best + reach, best - reach, static_cast<float>(halfwidth / 10.0)};
  }
  if (logK) return {best + 2.0f, best - 2.0f, 0.01f};
  // A negative best value gives a negative step, -0.04 for -4, which CheckSearchRange turns
  // positive.
  return {best + 0.1f * std::fabs(best), best - 0.1f * std::fabs(best), 0.01f * best};
}

bool CheckSearchRange(SearchRange& r) {
  bool reduced = false;
  // The absolute values let this test work on a reversed range as well, and a step of 0 is passed
  // through instead of divided by.
  if (r.step != 0.0f && std::fabs(r.maxval - r.minval) / std::fabs(r.step) > NMAXSEARCHTRIALS) {
    r.step = std::fabs(r.maxval - r.minval) / NMAXSEARCHTRIALS;
    reduced = true;
  }
  if (r.maxval < r.minval) std::swap(r.maxval, r.minval);
  r.step = std::fabs(r.step);
  return reduced;
}

std::string ConfidenceReportText(const std::string& label, float best, bool interrupted,
                                 bool newbest, float P, bool foundlow, float low, float minval,
                                 bool foundup, float up, float maxval, bool fitted) {
  std::string text;
  char buf[256];
  std::snprintf(buf, sizeof buf, fitted ? "best-fit value of %s is %.4f " : "current value of %s is %.4f ",
                label.c_str(), best);
  text += buf;
  if (interrupted) return text + " confidence interval search interrupted ";
  if (newbest) text += "[NEW BEST FIT FOUND] ";
  if (foundlow)
    std::snprintf(buf, sizeof buf, " - %.1f%% interval from %.4f", 100.0 * P, low);
  else
    std::snprintf(buf, sizeof buf, " - %.1f%% interval from (< %.4f; limit not found)", 100.0 * P, minval);
  text += buf;
  if (foundup)
    std::snprintf(buf, sizeof buf, " to %.4f", up);
  else
    std::snprintf(buf, sizeof buf, " to (> %.4f; limit not found)", maxval);
  text += buf;
  // Where a limit was not found, the range end shown stands in for it.
  double lo = foundlow ? low : minval, hi = foundup ? up : maxval;
  // This test comes first because such a label contains log10 as well. The sign change swaps the
  // ends: limits of 5 and 6 for log K give 1/K from 1e-6 to 1e-5.
  if (label.find("log10(K") != std::string::npos) {
    std::snprintf(buf, sizeof buf, " ( i.e. 1/K range [%e, %e])", std::pow(10.0, -hi), std::pow(10.0, -lo));
    text += buf;
  } else if (label.find("log10") != std::string::npos) {
    std::snprintf(buf, sizeof buf, " (i.e. [%e, %e])", std::pow(10.0, lo), std::pow(10.0, hi));
    text += buf;
  }
  return text;
}
