// Static-grid scheme: the active window (the depleted region near the meniscus is left out,
// the radially diluted plateau near the bottom is computed in closed form), the stop when the
// species has left the visible window, the amount of material and the meniscus fix.
#include <cmath>

#include "lamm/clammid.h"

int CLammIdeal::CLSetilowlimCutoff() {
  if (CLbNoLowlimCutoff || CLbCantUseGridCutoffs) {
    CLiActiveLOWLIM = 1;
    return 1;
  }
  bool dark = bSecondSignalState && !bAllBurnOver && CLFreeDark;
  for (int i = CLiActiveLOWLIM; i <= CLiActiveUPLIM - 10; i++) {
    double s3 = CLFree[i] + CLFree[i + 1] + CLFree[i + 2];
    if (dark) s3 += CLFreeDark[i] + CLFreeDark[i + 1] + CLFreeDark[i + 2];
    if (s3 / 3 > CLclowlimcutoff) break;
    CLiActiveLOWLIM = i;
  }
  if (CLiActiveLOWLIM > CLiMaxActiveLOWLIM) CLiActiveLOWLIM = CLiMaxActiveLOWLIM;
  return CLiActiveLOWLIM;
}

int CLammIdeal::CLSetiuplimCutoff(double time) {
  int n = CLnGridSize;
  if (CLbNoUplimCutoff || CLbCantUseGridCutoffs || (bSecondSignalState && bAllBurnOver)) {
    CLiActiveUPLIM = n;
    return n;
  }
  if (CLiActiveUPLIM == n) return n;
  if (CLbRampOmega || CLVariableRotorSpeed)
    CLUPLIMplateauheight *= std::exp(-2 * CLCCNomomContiSed * (time - CLUPLIMplateauCalcTime));
  else
    CLUPLIMplateauheight = CLINIPLATEAU * std::exp(-2 * CLCCNomomContiSed * time);
  CLUPLIMplateauCalcTime = time;
  CLcuplimcutoff = (1 - CLclowlimcutoff) * CLUPLIMplateauheight;
  int newlim = CLiActiveUPLIM;
  for (int i = CLiActiveUPLIM; i >= CLiActiveUPLIM - CLiActiveUPLIMInc && i >= 3; i--) {
    if ((CLFree[i] + CLFree[i - 1] + CLFree[i - 2]) / 3 < CLcuplimcutoff) {
      newlim = CLiActiveUPLIM + CLiActiveUPLIMInc;
      break;
    }
  }
  if (newlim > CLiActiveUPLIM) {
    CLiActiveUPLIM = newlim > n - 10 ? n : newlim;
    CLModifyPhiNewUpLim(CLiActiveUPLIM);
  }
  return CLiActiveUPLIM;
}

void CLammIdeal::CLInitializeDepletionTest() {
  int n = CLnGridSize;
  if (CLSedcoeff > 0) {
    CLdepletiontestindx = n;
    for (int i = 1; i <= n; i++)
      if (CLGrid[i] > CLFitRightLim) {
        CLdepletiontestindx = i;
        break;
      }
  } else if (CLSedcoeff < 0) {
    CLdepletiontestindx = 1;
    for (int i = 1; i <= n && CLGrid[i] <= CLFitLeftLim; i++) CLdepletiontestindx = i;
  }
  int k = CLdepletiontestindx;
  double c = CLFree[k] + (bSecondSignalState && CLFreeDark ? CLFreeDark[k] : 0);
  CLdepletion = (float)(CLdepletionratio * c);
  CLbDepletionStopped = false;
}

// The species has left the visible window when the test node beyond the fit window has lost
// its plateau (or the lower cutoff has passed it). That can only happen after the boundary has
// moved past the fit limit: before, a low value is an oscillation of the discretisation. A
// strongly negative one is reported as a discretisation error, so that the fallbacks run; a
// small one does not stop the run.
bool CLammIdeal::CLDepletionInVisibleWindow() {
  if (CLbInhomogeneousSolvent || CLbBandAnalysis || CLbSpatialNonuniformInitial) return false;
  int k = CLdepletiontestindx;
  bool dark = bSecondSignalState && !bAllBurnOver && CLFreeDark;
  double c = CLFree[k] + (dark ? CLFreeDark[k] : 0);
  if (c < CLdepletion || CLiActiveLOWLIM > k) {
    if (!CLBoundaryLeftFitWindow()) {
      if (c < CLSoundLowerBound) {
        CLboscillating = true;
        CLDiscretizationError = 1;
      }
      return false;
    }
    CLbDepletionStopped = true;
    return true;
  }
  return false;
}

bool CLammIdeal::CLBoundaryLeftFitWindow() const {
  double x = CLSedcoeff * 1e-13 * CLOmegaSquareTime(CLElapsedTime);
  if (CLSedcoeff > 0) return CLMeniscus * std::exp(x) > CLFitRightLim;
  if (CLSedcoeff < 0) return CLBottom * std::exp(x) < CLFitLeftLim;
  return false;
}

// Bounds from mass conservation: no value falls below −0.1 of the largest loaded value, and
// none rises above a few times what the equilibrium holds at the end the material moves to,
// c_eq/c̄ = x/(1 − e^(−x)) with x = ω²|s|(b² − m²)/(2D). They are checked on the nodes of the
// fit window, leaving out the two nodes at either end of the cell: an unresolved pile-up at
// the bottom (or at the meniscus for floating material) makes them swing for a while without
// touching the fitted profile, but once the swings reach the window the result is wrong.
void CLammIdeal::CLInitializeSoundBounds() {
  int n = CLnGridSize;
  bool dark = bSecondSignalState && CLFreeDark;
  double load = 0;
  for (int i = 1; i <= n; i++) {
    double c = std::fabs(CLFree[i]) + (dark ? std::fabs(CLFreeDark[i]) : 0);
    if (c > load) load = c;
  }
  double w = CLConstOmega * (2 * M_PI / 60);
  double factor = 1;
  if (CLDiffcoeff > 0) {
    double x = w * w * std::fabs(CLSedcoeff) * 1e-13 *
               (CLBottom * CLBottom - CLMeniscus * CLMeniscus) / (2 * CLDiffcoeff);
    if (x > 1e-12) factor = x / -std::expm1(-x);
  } else {
    factor = 1e100;
  }
  CLSoundLowerBound = -0.1 * load;
  CLSoundUpperBound = 3 * load * factor;
  CLiSoundFrom = 1;
  CLiSoundTo = n;
  while (CLiSoundFrom < n && CLGrid[CLiSoundFrom] < CLFitLeftLim) CLiSoundFrom++;
  while (CLiSoundTo > 1 && CLGrid[CLiSoundTo] > CLFitRightLim) CLiSoundTo--;
  if (CLiSoundFrom < 3) CLiSoundFrom = 3;
  if (CLiSoundTo > n - 2) CLiSoundTo = n - 2;
}

bool CLammIdeal::CLProfileIsSound(int from, int to) {
  if (from < CLiSoundFrom) from = CLiSoundFrom;
  if (to > CLiSoundTo) to = CLiSoundTo;
  const double lo = CLSoundLowerBound, hi = CLSoundUpperBound;
  bool dark = bSecondSignalState && !bAllBurnOver && CLFreeDark;
  bool ok = true;
  for (int i = from; i <= to; i++) ok &= CLFree[i] >= lo && CLFree[i] <= hi;
  if (dark)
    for (int i = from; i <= to; i++) ok &= CLFreeDark[i] >= lo && CLFreeDark[i] <= hi;
  if (!ok) {
    CLboscillating = true;
    CLDiscretizationError = 1;
  }
  return ok;
}

// Lumped mass ∫ r φ_k of node k on the static grid (closed form when equidistant).
double CLammIdeal::CLCCNLumpedMass(int k, int m) {
  if (CLbClaverieGridNonEquiDistant) return CLNonEquidistCLmhrMass(k, m);
  int n = CLnGridSize;
  double h = (CLBottom - CLMeniscus) / (n - 1);
  if (k == 1) return h * (3 * CLGrid[1] + h) / 6;
  if (k == n) return h * (3 * CLGrid[n] - h) / 6;
  return h * CLGrid[k];
}

// Cell height 1.2 cm times a 2° sector (in radians).
static constexpr double kSectorFactor = 1.2 * 0.03490658503988659;

double CLammIdeal::CLCCNCalculateMass() {
  int n = CLnGridSize;
  bool dark = bSecondSignalState && !bAllBurnOver && CLFreeDark;
  double sum = 0;
  for (int i = 1; i <= n; i++)
    sum += CLCCNLumpedMass(i, n) * (CLFree[i] + (dark ? CLFreeDark[i] : 0));
  return sum * kSectorFactor;
}

// A small negative value at the meniscus is mirrored and its amount taken from node 2, so that
// Σ m_i c_i stays unchanged.
static void RedistributeF1(CLammIdeal* p, double* c) {
  if (!p->CLbCNNfixF1Instability) return;
  if (!(-p->CLclowlimcutoff < c[1] && c[1] < 0)) return;
  int n = p->CLnGridSize;
  double m1 = p->CLCCNLumpedMass(1, n), m2 = p->CLCCNLumpedMass(2, n);
  double a = std::fabs(c[1]);
  c[1] = a;
  c[2] -= 2 * a * m1 / m2;
}

void CLammIdeal::CLCCNRedistributeF1() { RedistributeF1(this, CLFree); }

void CLammIdeal::CLCCNRedistributeF1Dark() {
  if (CLFreeDark) RedistributeF1(this, CLFreeDark);
}
