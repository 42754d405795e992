// What the global-array solvers call back in the experiment evaluation: the scheme choice, the
// rotor speed during acceleration, the back-diffusion test and the per-step scan output.
#include "evaluation/simsupport.h"

#include <cmath>
#include <cstdio>

#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

// Supports a running sedimentation simulation from two sides. Before and during a run, one part
// picks between static and moving grid, gives the effective rotor speed of a step and estimates
// whether back-diffusion reaches the fitted range. Then, after a time step, the per-step output
// stores a scan once simulated time reaches it and ends the run through the shared flag running.
// State passes almost wholly through globals, so the Sim* values, Grid, Free and nextcurve must be
// set for the current species beforehand.
double buoyMBackDiffusion = 0, testeqsigma = 0, testbotsq = 0, testmensq = 0, testrref = 0,
       integralBackDiffusion = 0, volumeBackDiffusion = 0, avconcBackDiffusion = 0,
       predictionatfitlim = 0;
// At the initial 0 the solution without diffusion stays at the loading concentration from the
// meniscus outwards.
double omomContiSed = 0;

namespace {
char timetext1[80], timetext2[80], timetext3[80], timetext4[120];
}  // namespace

// The threshold scales with 1/om², since migration grows with s·ω²: at 60000, q is 2 and the
// threshold is a quarter of SCHANGEMETHOD. The grid is rebuilt only when the scheme really
// changes, and a coefficient exactly at the threshold keeps the current one.
void AdjustSedMethod(float om) {
  float q = om / 30000.0f;
  float q2 = q * q;
  const double thr = SCHANGEMETHOD / q2;
  if (std::fabs(SimSedcoeff) < thr && !bClaverieCN) {  // static grid for slow species
    bClaverieCN = true;
    bFixedDt = bMovingGrid = false;
    ChangeNGrid(nGridSize);
  }
  if (std::fabs(SimSedcoeff) > thr && !bMovingGrid) {  // moving grid for fast species
    bClaverieCN = false;
    bMovingGrid = bAutoGridSed = true;
    ChangeNGrid(nGridSize);
  }
}

// Ramps shorter than 10 count as instantaneous. This function only clears bAccelerating, it never
// sets it.
double AvgAccelOmega(double time, double timeinterv) {
  if (SimRampTime < 10) {
    bAccelerating = false;
    return SimConstOmega;
  }
  double omega;
  if (time >= SimRampTime) {
    omega = SimConstOmega;
    bAccelerating = false;
  } else {
    const double a = SimRotorAcceleration;
    const double w0 = a * time, w1 = a * (time + timeinterv);
    // Root mean square of the speeds at both ends of the step, because the centrifugal field goes
    // with ω². Speeds of 1000 and 1200 give about 1104.5, not 1100.
    omega = std::sqrt(0.5 * (w0 * w0 + w1 * w1));
  }
  // A step that straddles the end of the ramp would otherwise exceed the final speed.
  return std::fmin(omega, SimConstOmega);
}

// True means back-diffusion is negligible at the right fit limit. The early false returns leave
// some or all result globals at their previous values.
bool TestNoBackDiffusion(double testsedcoeff, double testdiffcoeff, double testbuoyM,
                         CExperiment* pCurrentExperiment) {
  if (!bShutOffBackDiffusion || testsedcoeff <= 0 || !pCurrentExperiment) return false;
  const double T = pCurrentExperiment->fAverageTemperature + 273.15;
  buoyMBackDiffusion = testbuoyM;
  if (buoyMBackDiffusion == 0) {
    if (!(testdiffcoeff > 0)) return false;
    // Svedberg relation M_b = sRT/D: 1e-13 turns svedbergs into seconds and 1e7 turns joules into
    // erg, so D is in cm²/s here.
    buoyMBackDiffusion = 1e-13 * testsedcoeff * T * 8.31451 * 1e7 / testdiffcoeff;
  }
  const double w = SimOmega * 2 * M_PI / 60;
  testeqsigma = w * w / (T * 166289440.0);  // 166289440 = 2 × 8.314472e7
  testbotsq = static_cast<double>(SimBottom) * SimBottom;
  testmensq = static_cast<double>(SimMeniscus) * SimMeniscus;
  testrref = static_cast<double>(SimFitRightLim) * SimFitRightLim;
  const double x = buoyMBackDiffusion * testeqsigma;
  // So steep a gradient is decided without the exponentials, which could overflow; the integral,
  // mean and prediction keep their earlier values.
  if (x > 300) return true;
  // Integral of r·exp(x(r² − testrref)) from meniscus to bottom. With x = 1 and radii 6.0, 7.0
  // (limit) and 7.2 it is about 8.56; divided by the volume 7.92 the mean is 1.08, so the
  // prediction is 0.93. With x = 5 the prediction falls to about 5e-5.
  integralBackDiffusion =
      (std::exp(x * (testbotsq - testrref)) - std::exp(x * (testmensq - testrref))) / (2 * x);
  volumeBackDiffusion = (testbotsq - testmensq) * 0.5;
  avconcBackDiffusion = integralBackDiffusion / volumeBackDiffusion;
  predictionatfitlim = static_cast<float>(1 / avconcBackDiffusion);
  return predictionatfitlim < SettingsBackDiffusionLimit;
}

void EachIterationOutput(double relinc) {
  if (pSimExperiment) pSimExperiment->EachIterationOutput(relinc);
  else running = 0;  // nothing to write onto: the run ends
}

void CExperiment::EachIterationOutput(double relinc) {
  if (bSimulationOutput && !bSimForDistribution) DisplaySimEvolutionInfo(static_cast<float>(relinc));
  // A key press does not return here: a scan already due is still stored below.
  if (WinKbHit()) {
    running = 0;
    BKBINTERRUPT = true;
  }
  if (ElapsedTime < nextcurvetime) return;
  // Checked before nextcurve indexes CTIMEORDER, whose entries translate the rank in time into the
  // scan's row.
  if (nextcurve < 1 || nextcurve > NFILES) {
    running = 0;
    return;
  }
  const int k = CTIMEORDER[nextcurve];
  if (bMovingGrid) MapCurrentGrid();
  if (!bSimForDistribution) {
    // Without these options the signal is mapped straight to the data radii and added, so
    // successive species sum up in ppAFit. Otherwise each component keeps its own curve on the
    // common grid.
    if (!bAutoVaryConc && !blocalFitRINoise && !blocalFitTimeIndepNoise) {
      // A grid the mapping refuses leaves the scan's share at zero rather than stale.
      for (int j = 1; j <= NDAT[k]; ++j) ppAFittmp[k][j] = 0;
      O1LinearMapToNewGrid(NDAT[k], ppRData[k], ppAFittmp[k], nGridSize, Grid, Free);
      for (int j = 1; j <= NDAT[k]; ++j) ppAFit[k][j] += ppAFittmp[k][j];
    } else {
      float* dest = pppACommonLammFitData[XPCurrentComponent][k];
      if (bAccumulateSVData)
        O1LinearMapToNewGridAdd(nCommonGrid, pCommonDataGrid, dest, nGridSize, Grid, Free);
      else
        O1LinearMapToNewGrid(nCommonGrid, pCommonDataGrid, dest, nGridSize, Grid, Free);
    }
  } else if (!bMixContiDisc && !bGlobMixContiDisc && !bMultiWLContiDisc) {
    ContiCopyCurve(k, Grid, Free, nGridSize);
  } else {
    MCDCopyCurve(k, Grid, Free, nGridSize);
  }
  if (bIntermediateSpeciesOutput) OutputSedReactSpecies(nextcurve);
  // At most one scan is stored per call; if a long step passes two scan times, the second waits
  // for the next call.
  ++nextcurve;
  if (nextcurve > NFILES) {
    running = 0;
    return;
  }
  const XLAPARAMETER& next = pAllParams[CTIMEORDER[nextcurve]];
  nextcurvetime = bTimesFromWWT ? next.ElapsedSeconds : next.RealTime;
  timeron = 1;
  timert = nextcurvetime;
}

void CExperiment::DisplaySimEvolutionInfo(float relinc) {
  if (!exttmpTWind) return;
  std::snprintf(timetext1, sizeof timetext1, "dt = %f sec  ", dt);
  std::snprintf(timetext2, sizeof timetext2, "#it = %ld   ", NumberOfIterations);
  if (TESTRUN)
    std::snprintf(timetext3, sizeof timetext3, "t = %.0f sec (M=%f) ", ElapsedTime, Mass);
  else
    std::snprintf(timetext3, sizeof timetext3, "t = %.0f sec  ", ElapsedTime);
  if (!bSedReactSimulation)
    std::snprintf(timetext4, sizeof timetext4, "ri=%f  ", relinc);
  else if (bSedReactInstantEq)
    std::snprintf(timetext4, sizeof timetext4,
                  "ri=%f  (calculate with instantaneous reaction, level %d)   ", relinc,
                  SRCORRLEVEL);
  else
    std::snprintf(timetext4, sizeof timetext4,
                  "ri=%f  (calculate with reaction kinetic, level %d)   ", relinc, SRCORRLEVEL);
  CLDrawProgressText(exttmpTWind, 10, 70, timetext1);
  CLDrawProgressText(exttmpTWind, 10, 90, timetext2);
  CLDrawProgressText(exttmpTWind, 10, 110, timetext3);
  CLDrawProgressText(exttmpTWind, 10, 130, timetext4);
}

void CExperiment::ContiCopyCurve(int t, double* G, double* F, int n) {
  O1LinearMapToNewGrid(nCommonGrid, pCommonDataGrid, pppAContiLammFitData[CurrentMNumber][t], n,
                       G, F);
}

void CExperiment::MCDCopyCurve(int t, double* G, double* F, int n) {
  float* dest = pppAMCDLammFitData[CurrentMNumber][t];
  O1LinearMapToNewGrid(nCommonGrid, pCommonDataGrid, dest, n, G, F);
  // The sign is flipped after mapping, so Free itself stays untouched for the solver.
  if (bNegativeSedSignal)
    for (int i = 1; i <= nCommonGrid; ++i) dest[i] = -dest[i];
}

namespace {
template <class T>
void NoDiffusionProfile(float c0, double time, const T* r, T* c, int n) {
  // With omomContiSed·time = 0.1 and a meniscus of 6.0, the boundary lies at 6.63 and the plateau
  // is 0.819·c0.
  const double boundary = SimMeniscus * std::exp(omomContiSed * time);
  const double plateau = c0 * std::exp(-2 * omomContiSed * time);  // radial dilution
  for (int i = 1; i <= n; ++i) c[i] = r[i] >= boundary ? static_cast<T>(plateau) : T(0);
}
}  // namespace

void LammNoDiffvec(float c0, double time, float* radiusvec, float* fitvalues, int n) {
  NoDiffusionProfile(c0, time, radiusvec, fitvalues, n);
}
void LammNoDiffvec(float c0, double time, double* radiusvec, double* fitvalues, int n) {
  NoDiffusionProfile(c0, time, radiusvec, fitvalues, n);
}
