// Simulated annealing: a downhill simplex whose vertex values carry thermal fluctuations
// (Numerical Recipes 2nd ed. §10.9, amebsa/amotsa) at a falling, quadratic schedule of
// temperatures relative to the best chi-square, keeping the best point ever evaluated, then
// handing over to a plain optimizer at temperature 0.
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "evaluation/physconstants.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"

float SAmaxTemp = 2.0f;
int nSANumberOfTemps = 10;
int nSAItMax = 500;
long RANINI = -3;
float SAStepTemperature = 2.0f;

float SATemperatureAt(float tmax, int t, int n) {
  if (n < 2) return tmax;  // a schedule of one step has no slope; the command refuses it
  long double frac = 1.0L - static_cast<long double>(t) / (n - 1);
  return static_cast<float>(tmax * frac * frac);
}

namespace {

AnnealStage gStage = AnnealStage::Temperatures;
bool gAtATemperature = false;

// A fluctuated value: y plus a non-negative thermal amount (tt ≤ 0, ln u < 0).
float Fluctuate(float y, float tt) {
  return static_cast<float>(y + tt * std::log(static_cast<double>(ran1(&RANINI))));
}

// True when the vertex values y[1..mpts] meet the relative tolerance ftol as a run at
// temperature 0 tests them (its ranking is of the values themselves).
bool SimplexSettled(const float* y, int mpts, float ftol) {
  float lo = y[1], hi = y[1];
  for (int i = 2; i <= mpts; i++) lo = std::fmin(lo, y[i]), hi = std::fmax(hi, y[i]);
  const double dhi = hi, dlo = lo;
  const float rtol = static_cast<float>(2.0 * std::fabs(dhi - dlo) / (std::fabs(dlo) + std::fabs(dhi)));
  return !(rtol >= ftol);
}

}  // namespace

AnnealStage AnnealingStage() { return gStage; }
bool AnnealingAtATemperature() { return gAtATemperature; }

const char* AnnealingMethodName() {
  if (!bSAFinalML && !bSAFinalSimplex) return "Simulated annealing";
  switch (gStage) {
    case AnnealStage::FinalML:
      return "Simulated annealing, in its final Marquardt-Levenberg stage,";
    case AnnealStage::FinalSimplex:
      return "Simulated annealing, in its final simplex stage,";
    default:
      return "Simulated annealing, during its temperature steps,";
  }
}

float amotsa(float chisqTemperature, ZEZIWindow* pWind, float** p, float* y, float* psum,
             int ndim, float* pb, float* yb, float (*funk)(float*, ZEZIWindow*), int ihi,
             float* yhi, float fac) {
  std::vector<float> ptry(ndim + 1);
  float fac1 = (1.0f - fac) / ndim;
  float fac2 = fac1 - fac;
  for (int j = 1; j <= ndim; j++) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
  float ytry = funk(ptry.data(), pWind);
  if (ytry <= *yb) {
    for (int j = 1; j <= ndim; j++) pb[j] = ptry[j];
    *yb = ytry;
  }
  float yflu = static_cast<float>(ytry - chisqTemperature * std::log(static_cast<double>(ran1(&RANINI))));
  if (yflu < *yhi) {
    y[ihi] = ytry;
    *yhi = yflu;
    for (int j = 1; j <= ndim; j++) {
      psum[j] += ptry[j] - p[ihi][j];
      p[ihi][j] = ptry[j];
    }
  }
  return yflu;
}

bool SASimplexMin(float Temperature, ZEZIWindow* pWind, float** p, float* y, int ndim, float* pb,
                  float* yb, float ftol, float (*funk)(float*, ZEZIWindow*), int* nfunk) {
  FitProblem& fp = ActiveFitProblem();
  const int mpts = ndim + 1;
  const float tt = -(*yb) * Temperature;
  std::vector<float> psum(ndim + 1);
  auto sumcolumns = [&] {
    for (int j = 1; j <= ndim; j++) {
      float sum = 0.0f;
      for (int i = 1; i <= mpts; i++) sum += p[i][j];
      psum[j] = sum;
    }
  };
  sumcolumns();
  for (;;) {
    if (JUMPOUT) return false;
    int ilo = 1, ihi = 2;
    float ylo = Fluctuate(y[1], tt);
    float yhi = Fluctuate(y[2], tt);
    float ynhi = ylo;
    if (ylo > yhi) {
      ihi = 1;
      ilo = 2;
      ynhi = yhi;
      std::swap(ylo, yhi);
    }
    for (int i = 3; i <= mpts; i++) {
      float yt = Fluctuate(y[i], tt);
      if (yt <= ylo) {
        ilo = i;
        ylo = yt;
      }
      if (yt > yhi) {
        ynhi = yhi;
        ihi = i;
        yhi = yt;
      } else if (yt > ynhi) {
        ynhi = yt;
      }
    }
    fp.Unpack(p[ilo]);
    chisq = y[ilo];
    EachSimplexItOut(pWind);
    if (bOptiTmpSave) TmpSaveBestParams(pWind, true);
    double dhi = yhi, dlo = ylo;
    float rtol = static_cast<float>(2.0 * std::fabs(dhi - dlo) / (std::fabs(dlo) + std::fabs(dhi)));
    const bool met = !(rtol >= ftol);
    if (met || *nfunk < 0) {
      std::swap(y[1], y[ilo]);
      for (int j = 1; j <= ndim; j++) std::swap(p[1][j], p[ilo][j]);
      return met;
    }
    *nfunk -= 2;
    float ytry = amotsa(tt, pWind, p, y, psum.data(), ndim, pb, yb, funk, ihi, &yhi, -1.0f);
    if (ytry <= ylo) {
      amotsa(tt, pWind, p, y, psum.data(), ndim, pb, yb, funk, ihi, &yhi, 2.0f);
    } else if (ytry >= ynhi) {
      float ysave = yhi;
      ytry = amotsa(tt, pWind, p, y, psum.data(), ndim, pb, yb, funk, ihi, &yhi, 0.5f);
      if (ytry >= ysave) {
        for (int i = 1; i <= mpts; i++) {
          if (i == ilo) continue;
          for (int j = 1; j <= ndim; j++) p[i][j] = psum[j] = 0.5f * (p[i][j] + p[ilo][j]);
          y[i] = funk(psum.data(), pWind);
        }
        *nfunk -= ndim;
        sumcolumns();
      }
    } else {
      ++(*nfunk);
    }
  }
}

std::string AnnealingCapText() {
  // Every evaluation the fit made, as the result text's line counts them.
  char text[120];
  std::snprintf(text, sizeof text, "stopped after %d evaluations, at its limit of %d at the last temperature",
                FitEvaluations(), nSAItMax);
  return text;
}

FitEnding SAOptimizeProblem(FitProblem& fp, ZEZIWindow* pWind) {
  ScopedFitProblem installed(fp);
  FitEnding ending;
  SATemperature = SAmaxTemp;
  gStage = AnnealStage::Temperatures;
  SAStepTemperature = SAmaxTemp;
  SimplexFitStart st = BeginSimplexFit(fp, pWind);
  if (st.ndim <= 0) {
    ending.fitted = st.ndim == 0;
    return ending;
  }
  const int ndim = st.ndim;
  const float ftol = st.ftol;
  int budget = 0;
  const int mpts = ndim + 1;
  float** p = matrix(1, mpts, 1, ndim);
  float* y = vector(1, mpts);
  float* pb = vector(1, ndim);
  float yb = 1e10f;
  // A key or a model that could not be computed (the objective said which) stopped the stages
  // at their best point. The final stage, where one is set, still runs from there.
  bool stopped = false;
  // The run at the last temperature (0: no fluctuations) spent its budget before it converged.
  bool capped = false;
  auto release = [&] {
    free_vector(pb, 1, ndim);
    free_vector(y, 1, mpts);
    free_matrix(p, 1, mpts, 1, ndim);
    bSimulationOutput = st.savedoutput;
  };
  {  // a numerical failure abandoning the stages below frees the simplex on its way out
    OnUnwind unwinding(release);

    fp.Pack(ndim, p[1]);
    fp.Randomize(mpts, p);
    for (int i = mpts; i >= 1; i--) y[i] = SimplexSim(p[i], pWind);
    int best = SimplexBestRow(y, mpts);
    yb = y[best];
    fp.Unpack(p[best]);
    fp.Pack(ndim, pb);

    RANINI = -3;
    ran1(&RANINI);
    for (int t = 0; t < nSANumberOfTemps; t++) {
      if (JUMPOUT) break;
      ++nsimpl;
      nOptiIt = 0;
      budget = nSAItMax;
      SATemperature = SAStepTemperature = SATemperatureAt(SAmaxTemp, t, nSANumberOfTemps);
      gAtATemperature = true;
      bool met = false;
      {
        OnUnwind leaving([] { gAtATemperature = false; });
        met = SASimplexMin(SATemperature, pWind, p, y, ndim, pb, &yb, ftol, SimplexSim, &budget);
      }
      gAtATemperature = false;
      fp.BestSoFar(pWind);
      // A run that met its tolerance with budget left ends the schedule.
      if (met && budget > 0) break;
      if (t == nSANumberOfTemps - 1 && !met && !JUMPOUT) capped = !SimplexSettled(y, mpts, ftol);
    }

  stopped = JUMPOUT;
  FinishSimplexFit(fp, pWind, pb);
  stopped = stopped || JUMPOUT;
  }
  release();
  fp.AfterRelease(pWind);
  if (bOptiTmpSave) fp.TmpSave(pWind);

  SATemperature = 0.0f;
  OnUnwind restoreTemperature([] { SATemperature = SAmaxTemp; });
  if (bSAFinalML || bSAFinalSimplex) {
    // The final stage starts afresh from the annealing's best point: what stopped the stages is
    // spent, and the final stage's ending is the fit's (a key during it says so).
    ForgetObjectiveStop();
    gStage = bSAFinalML ? AnnealStage::FinalML : AnnealStage::FinalSimplex;
    ending = OptimizeProblem(fp, pWind);
  } else {
    fp.Repaint(pWind);
    fp.Display(pWind);
    // The driver tests the best point as at any cap of an optimizer.
    if (capped && !stopped) ending.Say(FitEndKind::OptimizerCap, AnnealingCapText());
  }
  SATemperature = SAmaxTemp;
  ending.fitted = true;
  return ending;
}
