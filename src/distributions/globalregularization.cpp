// Regularisation of the global continuous distributions: the second-derivative (Tikhonov)
// matrix on the distribution grid, the regularised alternation for a fixed strength, and the
// search of the strength in log space until the sum of squares has grown by the ratio that F
// statistics allow at the confidence level P, for Tikhonov-Phillips and maximum entropy.
#include <cmath>
#include <cstdio>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/globaldist.h"
#include "distributions/mixcontidisc.h"
#include "distributions/progresstext.h"
#include "kit/stats.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "shell/windowcommands.h"

double alphascale = 1, sosq0 = 0, AdjustToVarianceRatio = 1, ProbabilityPrecision = 0.02,
       TikhonovSolveDistPrecision = 1e-8;
float TraceNormal = 0;
int adiabrootiter = 0;
double sofarbestx = 0, sofarbesty = 0;

namespace {

int N() { return nDistribSpecies; }

int FitParams() { return N() < GlobalNPoints ? N() : 1; }

// Grid dimensions of the current distribution: the two-dimensional grid when one is selected
// and matches n, else one axis of n nodes.
void GridDims(int* nx, int* ny) {
  const bool twoD = b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis;
  *nx = static_cast<int>(grid2dnx);
  *ny = static_cast<int>(grid2dny);
  if (!twoD || *nx < 1 || *ny < 1 || static_cast<long long>(*nx) * *ny != N()) {
    *nx = N();
    *ny = 1;
  }
}

int gNy = 1;

void CopyDist(const double* from, double* to) {
  for (int i = 1; i <= N(); ++i) to[i] = from[i];
}

double Mean(const double* c) {
  double s = 0;
  for (int i = 1; i <= N(); ++i) s += c[i];
  return N() > 0 ? s / N() : 0.0;
}

// The probability of the variance ratio reached (y is its distance from the target ratio); a
// ratio at or below 1 has probability 0.
double PEstimate(double y) {
  const double r = y + AdjustToVarianceRatio;
  return r > 1.0 ? 1.0 - FProbabilityAltFlexPointsParams(r, GlobalNPoints, FitParams()) : 0.0;
}

void Progress(double y) {
  if (!hdcnormEQ) return;
  char line[200];
  if (bMaxEntRegularization)
    std::snprintf(line, sizeof line, "entropy = %f, alpha=%f, P = %f (please wait...)", Entropy,
                  MaxEntLambda, PEstimate(y));
  else if (TikhAlpha > 0)
    std::snprintf(line, sizeof line, "Tikhonov-Phillips alpha=%f, P = %f (please wait...)",
                  TikhAlpha, PEstimate(y));
  else
    return;
  DistProgressText(hdcnormEQ, 10, 70, line);
}

// The search's limit, with the target it did not reach and the setting that made it.
void TooManyIterations() {
  char text[300];
  std::snprintf(text, sizeof text,
                "too many iterations finding root: the sum of squares did not reach %g times its best, the "
                "ratio that confidence level (F-ratio) %g sets",
                AdjustToVarianceRatio, static_cast<double>(AcceptedVarianceRatio));
  ErrorMessage(text, 0);
}

// The checks and the target ratio common to both regularisations; false: no regularisation.
bool Target() {
  const double P = AcceptedVarianceRatio;
  // Three nodes at least: the scale divides by 6n − 12.
  if (P <= 0.5 || P == 1 || N() < 3) {
    MessageBoxOncePerFit("no regularization:  either P < 0.5, P = 1, or to low resolution", "", plat::MB_OK);
    return false;
  }
  if (P > 1) {
    MessageBoxOncePerFit("P > 1 => interpreting P value as chi-square ratio", "", plat::MB_OK);
    AdjustToVarianceRatio = P;
  } else {
    AdjustToVarianceRatio = AcceptableVarianceAltFlexPointsParams(P, GlobalNPoints, FitParams());
  }
  return true;
}

void Scale() {
  float t = 0;
  for (int i = 1; i <= N(); ++i) t += static_cast<float>(ppGlobalNormalEquationsMatrix[i][i]);
  TraceNormal = t;
  alphascale = TraceNormal / (6.0 * N() - 12.0);
}

// A key read during the search (BKBINTERRUPT) ends it where it stands: the flag stays raised
// for the command, which then says the run was stopped.
bool KeyStopsSearch() {
  if (!BKBINTERRUPT && WinKbHit()) BKBINTERRUPT = true;
  return BKBINTERRUPT;
}

void Polish(double* A, double* c) {
  if (BKBINTERRUPT) return;
  AverageSolution = Mean(c);
  MaxEntLambda = 0;
  mrqgotoconstraint = true;
  mrqtolerance = mrqstandardtolerance;
  MarquardLevenbergSolveDist(A, c);
}

// Alternation of amplitudes and regularised NNLS; true when it converged.
bool Alternate(double* A, double* c, double* value) {
  for (int pass = 1; pass <= 200; ++pass) {
    if (BKBINTERRUPT) return true;  // a key: the distribution stays where the solve ended
    const double old = *value;
    CalculateExpAmplitudeFromGlobalDistribution(A, c, true);
    CalculateDistConstantC(A, c, TikhAlpha);
    *value = TikhCalculateSOSQ(A, c);
    DisplayOptimizationStatus("ppd", *value);
    if (old != 0 && std::fabs((*value - old) / old) < TikhonovSolveDistPrecision) return true;
    if (old == 0 && *value == 0) return true;
  }
  return false;
}

}  // namespace

int index1d(int x, int y) { return y + gNy * (x - 1); }

bool CalculateSecondDerivativeMatrix() {
  const int n = N();
  int nx, ny;
  GridDims(&nx, &ny);
  gNy = ny;
  const float* X = pSArray;
  const float* Y = pFF0Array;
  double sx = 1, sy = 1;
  if (b2dDistSFFAnalysis) {
    sy = 0.1;
  } else if (b2dDistSRAnalysis) {
  } else if (b2dDistMFFAnalysis) {
    X = pMArray;
    sx = 10000;
    sy = 0.1;
  }
  std::vector<std::vector<double>> B(static_cast<size_t>(n) + 1, std::vector<double>(static_cast<size_t>(n) + 1, 0.0));
  // One axis: fixed index along the other, coordinate v, scale sc, nodes 1..m. A node whose
  // neighbours do not lie at distinct, finite coordinates (a grid read from a file with a
  // repeated node, a conversion that failed) has no difference quotient and adds nothing: its
  // row would hold infinities that spoil every solve with the matrix.
  auto spaced = [&](const float* v, int lo, int hi) {
    const double d = static_cast<double>(v[hi]) - v[lo];
    return std::isfinite(d) && d != 0;
  };
  auto axis = [&](int m, auto idx, const float* v, double sc) {
    if (m < 2) return;
    for (int t = 1; t <= m; ++t) {
      const int i = idx(t);
      if (t == 1 ? !spaced(v, i, idx(2))
                 : t == m ? !spaced(v, idx(m - 1), i)
                          : !spaced(v, idx(t - 1), i) || !spaced(v, i, idx(t + 1)) || !spaced(v, idx(t - 1), idx(t + 1)))
        continue;
      if (t == 1) {
        const int j = idx(2);
        const double d = 10 * sc / (v[j] - v[i]);
        B[i][i] += d;
        B[i][j] -= d;
      } else if (t == m) {
        const int j = idx(m - 1);
        const double d = 10 * sc / (v[i] - v[j]);
        B[i][j] -= d;
        B[i][i] += d;
      } else {
        const int mm = idx(t - 1), p = idx(t + 1);
        const double d = sc * sc * 2 / (v[p] - v[mm]);
        B[i][mm] += d / (v[i] - v[mm]);
        B[i][i] += d * (-1 / (v[p] - v[i]) - 1 / (v[i] - v[mm]));
        B[i][p] += d / (v[p] - v[i]);
      }
    }
  };
  if (X && Y) {
    for (int y = 1; y <= ny; ++y) axis(nx, [&](int x) { return index1d(x, y); }, X, sx);
    for (int x = 1; x <= nx; ++x) axis(ny, [&](int y) { return index1d(x, y); }, Y, sy);
  }
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l) {
      double s = 0;
      for (int i = 1; i <= n; ++i) s += B[i][k] * B[i][l];
      ppSquareSecondDerivMatrix[k][l] = s;
    }
  return true;
}

double TikhCalculateSOSQ(const double* A, const double* c) {
  double s = CalculateGlobalNormalEqSOSQ(A, c);
  if (TikhAlpha != 0) {
    double csc = 0;
    for (int k = 1; k <= N(); ++k)
      for (int l = 1; l <= N(); ++l) csc += c[k] * ppSquareSecondDerivMatrix[k][l] * c[l];
    s += TikhAlpha * csc;
  }
  return s;
}

void TikhonovRegSolveExpAmpandGlobDist(double* A, double* c) {
  MakeGlobalNormalEquations(A);
  double value = TikhCalculateSOSQ(A, c);
  Polish(A, c);
  value = TikhCalculateSOSQ(A, c);
  Alternate(A, c, &value);
  if (BKBINTERRUPT) return;  // a key: the distribution of the last complete solve stays
  CalculateExpAmplitudeFromGlobalDistribution(A, c, true);
  Polish(A, c);
  value = TikhCalculateSOSQ(A, c);
  const bool converged = Alternate(A, c, &value);
  if (BKBINTERRUPT) return;
  CalculateExpAmplitudeFromGlobalDistribution(A, c, true);
  if (!converged) Polish(A, c);
}

bool SolveWithoutRegularization(double* A, double* c) {
  // No strength at all: with maximum entropy chosen, the solve would add the strength the last
  // search left in MaxEntLambda, and a fit's trials and the exchanged run's pre-calculation
  // would depend on which run came before them.
  TikhAlpha = 0;
  MaxEntLambda = 0;
  SolveExpAmpandGlobDist(A, c);
  if (BKBINTERRUPT) return true;  // a key: no strength is searched, so none is prepared
  MakeGlobalNormalEquations(A);
  sosq0 = CalculateGlobalNormalEqSOSQ(A, c);
  return true;
}

bool TikhonovRegularization(double* A, double* c) {
  TikhAlpha = 0;
  TikhonovSolveDistPrecision = 1e-8;
  bMaxEntRegularization = false;
  TikhonovRegSolveExpAmpandGlobDist(A, c);
  if (BKBINTERRUPT) return true;  // a key: no strength is searched
  CalculateSecondDerivativeMatrix();
  sosq0 = CalculateGlobalNormalEqSOSQ(A, c);
  Scale();
  if (!Target()) return true;
  const double ftol = (AdjustToVarianceRatio - 1) * 0.001;
  TikhonovSolveDistPrecision = 0.1 * ftol;
  CopyDist(c, MLsofarbestdist);
  Adiabatroot(TikhOptiSim, std::log(1e-8), 0.01, ftol, ProbabilityPrecision, A, c);
  MakeGlobalNormalEquations(A);
  sosq0 = CalculateGlobalNormalEqSOSQ(A, c);
  return true;
}

double TikhOptiSim(double a, double* A, double* c) {
  TikhAlpha = std::exp(a) * alphascale;
  CopyDist(MLsofarbestdist, c);
  TikhonovRegSolveExpAmpandGlobDist(A, c);
  MakeGlobalNormalEquations(A);
  return CalculateGlobalNormalEqSOSQ(A, c) / sosq0 - AdjustToVarianceRatio;
}

bool MaxEntRegularization(double* A, double* c) {
  bMaxEntRegularization = false;
  TikhAlpha = 0;
  SolveExpAmpandGlobDist(A, c);
  if (BKBINTERRUPT) return true;  // a key: no strength is searched
  MakeGlobalNormalEquations(A);
  sosq0 = CalculateGlobalNormalEqSOSQ(A, c);
  bMaxEntRegularization = true;
  Scale();
  double sum = 0;
  for (int i = 1; i <= N(); ++i) sum += c[i];
  MaxEntSumSolution = sum;
  AverageSolution = sum / N();
  for (int i = 1; i <= N(); ++i)
    if (c[i] == 0) c[i] = AverageSolution * 1e-4;
  if (!Target()) return true;
  CopyDist(c, MLsofarbestdist);
  Adiabatroot(MaxEntOptiSim, std::log(1e-4), 0.01, (AdjustToVarianceRatio - 1) * 0.001,
              ProbabilityPrecision, A, c);
  MakeGlobalNormalEquations(A);
  sosq0 = CalculateGlobalNormalEqSOSQ(A, c);
  return true;
}

double MaxEntOptiSim(double a, double* A, double* c) {
  MaxEntLambda = std::exp(a) * alphascale;
  CopyDist(MLsofarbestdist, c);
  const double lambda = MaxEntLambda;
  SolveExpAmpandGlobDist(A, c);
  MaxEntLambda = lambda;
  MakeGlobalNormalEquations(A);
  return CalculateGlobalNormalEqSOSQ(A, c) / sosq0 - AdjustToVarianceRatio;
}

double Adiabatroot(double (*func)(double, double*, double*), double x1, double inistep,
                   double ftol, double ptol, double* A, double* c) {
  const double P = AcceptedVarianceRatio;
  adiabrootiter = 1;
  double x = x1;
  double y = func(x, A, c);
  if (KeyStopsSearch()) return x;  // the solve at the first strength ended where it stood
  // Upwards from a value below the target (the usual case at a negligible strength), else
  // downwards.
  double h = y > 0 ? -std::fabs(inistep) : std::fabs(inistep);
  const double hmax = 0.5;
  sofarbestx = x;
  sofarbesty = y;
  CopyDist(c, MLsofarbestdist);
  bool converging = false;
  mrqtolerance = 0.01 * ftol < mrqstandardtolerance ? 0.01 * ftol : mrqstandardtolerance;
  auto better = [&]() {
    sofarbestx = x;
    sofarbesty = y;
    CopyDist(c, MLsofarbestdist);
  };
  while (std::fabs(y) > ftol) {
    ++adiabrootiter;
    const bool wasPositive = y > 0;
    const double yprev = y;
    x += h;
    y = func(x, A, c);
    if (KeyStopsSearch()) {  // a key: the best distribution of the search so far
      CopyDist(MLsofarbestdist, c);
      return sofarbestx;
    }
    if (std::fabs(y) < ftol) break;
    // A flat stretch: walk on with growing steps; the walk counts towards the limit.
    bool stop = false;
    while (y == yprev) {
      if (++adiabrootiter > 200 || KeyStopsSearch()) {
        stop = true;
        break;
      }
      if (h < hmax) h *= 1.5;
      x += h;
      y = func(x, A, c);
      Progress(y);
    }
    if (stop) {
      if (BKBINTERRUPT) {
        CopyDist(MLsofarbestdist, c);
        return sofarbestx;
      }
      if (adiabrootiter > 200) TooManyIterations();
      break;
    }
    const bool notWorse = std::fabs(y) <= std::fabs(sofarbesty) + ftol;
    if (notWorse && std::fabs(y) > 0.02 && !converging) {
      h = y < 0 ? 0.5 : -0.5;
      if (y * sofarbesty < 0) {
        h *= 0.5;
        converging = true;
      }
      if (sofarbesty != 0) better();
    } else if (notWorse && std::fabs(y) > 0.001 && !converging) {
      // Steps of 0.125 while the root is not yet bracketed, doubled (up to the largest step)
      // while they keep the direction: near a ratio of 1 (many data points) this stretch can
      // span ten units of log strength.
      const double dir = y < 0 ? 1.0 : -1.0;
      h = dir * (h * dir > 0 ? std::fmin(std::fmax(2 * std::fabs(h), 0.125), hmax) : 0.125);
      if (y * sofarbesty < 0) {
        h *= 0.5;
        converging = true;
      }
      if (sofarbesty != 0) better();
    } else if (notWorse && sofarbesty != 0) {
      if (std::fabs(y) > 0.001) {
        if (y < 0) {
          h = wasPositive ? 0.5 * std::fabs(h) : std::fmin(2 * std::fabs(h), 0.5);
        } else {
          if (wasPositive) {
            h = -1.7 * std::fabs(h);
            if (std::fabs(h) > 0.1) h = -0.5;
          } else {
            h = -0.3 * std::fabs(h);
          }
        }
      } else if (y * sofarbesty < 0) {
        h = (sofarbestx - sofarbesty * (x - sofarbestx) / (y - sofarbesty)) - x;
      }
      better();
    } else {
      x = sofarbestx;
      y = sofarbesty;
      if (sofarbesty != 0) converging = false;
      h *= 0.5;
      if (KeyStopsSearch()) {
        CopyDist(MLsofarbestdist, c);
        return sofarbestx;
      }
      if (std::fabs(h) <= 1e-9) {
        char text[160];
        std::snprintf(text, sizeof text, "caught in local minimum or user interrupt at P = %f",
                      PEstimate(sofarbesty));
        plat::MessageBox(text, "ATTENTION", plat::MB_OK);
        CopyDist(MLsofarbestdist, c);
        return sofarbestx;
      }
    }
    Progress(y);
    if (std::fabs(PEstimate(y) - P) < ptol) break;
    if (adiabrootiter > 200) {
      TooManyIterations();
      break;
    }
  }
  return x;
}
