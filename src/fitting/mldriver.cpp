// The Marquardt-Levenberg fit: unit scaling, the damped-step loop with its two-small-steps
// convergence and its end once no step can change the stored parameters, the covariance at
// the end, and the curvature file.
#include <cmath>
#include <cstdio>
#include <vector>

#include "evaluation/physconstants.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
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

bool MLOptimizeProblem(FitProblem& fp, ZEZIWindow* pWind, const char* curvaturefile) {
  ScopedFitProblem installed(fp);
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
    return false;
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
    return true;
  }
  if (!AllocateMLSpace(n)) {
    CloseProgress(pWind);
    bSimulationOutput = savedoutput;
    return false;
  }
  float* v = vector(1, n);
  double* a = dvector(1, n);
  int* pia = ivector(1, n);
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
  auto release = [&] {
    CleanupMLSpace(n);
    free_ivector(pia, 1, n);
    free_dvector(a, 1, n);
    free_vector(v, 1, n);
    bSimulationOutput = savedoutput;
  };

  bInOptimization = true;
  mlsosq = 0.0;
  mllambda = -1.0;
  mlmin(pWind, a, pia, n, &mlsosq, &mllambda);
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
    MLSetErrorScaleSteps(MLErrorScaleSteps(n, fp.NumPoints(), fitstep, 0.5));
    mlcof(pWind, a, pia, n, ppalpha, pbeta, &mlsosq);
    if (JUMPOUT) return false;
    ochisq = mlsosq;
    mllambda = 0.01;
    armed = stop = false;
    return true;
  };
  if (!JUMPOUT && !bpdaTooSmall) {
    while (!JUMPOUT && !stop && nsimpl < mlmaxiter) {
      ++nsimpl;
      double oldsosq = mlsosq;
      mlmin(pWind, a, pia, n, &mlsosq, &mllambda);
      if (JUMPOUT) break;
      // No proposed step changes a stored parameter any more: nothing is left to try.
      if (bpdaTooSmall) {
        if (switchToErrorSteps()) continue;
        break;
      }
      if (mlsosq < oldsosq && (std::fabs((oldsosq - mlsosq) / oldsosq) < chirellim || mlsosq == 0.0)) {
        if (armed)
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
    if (!JUMPOUT && !stop && !bpdaTooSmall && !quiet)
      ErrorMessage("Marquardt-Levenberg not converged", 0);
  }

  if (JUMPOUT) {
    MLStoreScaled(a, v, n);
    JUMPOUT = false;
    SimplexSim(v, pWind);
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
    return false;
  }

  mllambda = 0.0;
  mlmin(pWind, a, pia, n, &mlsosq, &mllambda);
  MLStoreScaled(a, v, n);
  bInOptimization = false;
  SimplexSim(v, pWind);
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
  return true;
}
