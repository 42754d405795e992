// F probabilities through the regularised incomplete beta function and critical variance
// ratios by Brent's method (Numerical Recipes ch. 6.1-6.4 and 9.3).
#include "kit/stats.h"

#include <cmath>
#include <cstdio>

#include "kit/brent.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"

// These globals carry the settings into FProbabDiffAltFlex, because zbrent accepts only a function
// of one double. Calculations that overlap would overwrite each other's values.
double DEGFREE1 = 0.0, DEGFREE2 = 0.0;
// AcceptableVarianceAltFlexPointsParams stores the tail probability here, 1 minus the requested
// confidence.
double CONFIDENCELEVEL = 0.683;
double variance = 0.0;
double probab = 0.0;
double ftest1 = 0.0, ftest2 = 0.0;
bool bbetaierror = false;
// Series coefficients for gammln, which adds them in this order.
double cof[6] = {76.18009172947146,     -86.50532032941678,    24.01409824083091,
                 -1.231739572450155,    0.001208650973866179,  -5.395239384953e-06};

namespace {

// For 100 points and 4 parameters the alternate statistics use 4 and 96 degrees of freedom, the
// others 97 and 96.
void setDegreesOfFreedom(double npoints, double nfitparams) {
  if (bAlternateFStatistics) {
    DEGFREE1 = nfitparams;
    DEGFREE2 = npoints - nfitparams;
  } else {
    DEGFREE1 = npoints - nfitparams + 1;
    DEGFREE2 = npoints - nfitparams;
  }
}

// With those numbers a variance ratio of 1.1 gives F = 0.1 * 96 / 4 = 2.4 in the alternate
// statistics and 1.1 * 96 / 97, about 1.089, otherwise.
double fValue(double varianceratio) {
  if (bAlternateFStatistics) return (varianceratio - 1.0) * DEGFREE2 / DEGFREE1;
  return varianceratio * DEGFREE2 / DEGFREE1;
}

// Q of the F value under the current degrees of freedom; `format` reports an argument error.
double upperTail(double fval, const char* format) {
  // An F value at or below 0 (a variance ratio at or below 1 in the alternate statistics): the
  // whole distribution lies above it.
  if (fval <= 0.0) return 1.0;
  double x = DEGFREE2 / (DEGFREE2 + DEGFREE1 * fval);
  double q = betai(0.5 * DEGFREE2, 0.5 * DEGFREE1, x);
  // The flag is cleared once reported, otherwise every later call would report the same error
  // again.
  if (bbetaierror) {
    bbetaierror = false;
    char msg[200];
    std::snprintf(msg, sizeof msg, format, DEGFREE2, DEGFREE1, fval);
    ErrorMessage(msg, 0);
  }
  return q;
}

bool degreesUsable() { return DEGFREE1 > 0.0 && DEGFREE2 > 0.0; }

// The bracket search: unit steps up to 101 as always, then doubling (up to
// kMaxCriticalVarianceRatio) so that few
// degrees of freedom at high confidence, whose critical ratios lie in the hundreds or
// thousands, are still bracketed.
bool widenBracket(double& r) {
  // Equal signs mean that no crossing has been found between ratio 1 and r. ftest1 stays fixed
  // while r and ftest2 move together.
  while (ftest1 * ftest2 > 0.0) {
    if (r <= 100.0)
      r += 1.0;
    else if (r < kMaxCriticalVarianceRatio)
      r *= 2.0;
    else
      return false;
    ftest2 = FProbabDiffAltFlex(r);
  }
  return true;
}

}  // namespace

// Its zero is the critical variance ratio. Unusable degrees of freedom also return 0, which a root
// search would take for a solution, so they must be checked beforehand.
double FProbabDiffAltFlex(double varianceratio) {
  if (!degreesUsable()) return 0.0;
  probab = upperTail(fValue(varianceratio),
                     "was calling betai with df2 = %f, df2 = %f, uvr = %f caused error");
  return probab - CONFIDENCELEVEL;
}

double FProbabilityAltFlexPointsParams(double varianceratio, double npoints, double nfitparams) {
  if (npoints == 0.0 || nfitparams == 0.0) return 0.0;
  setDegreesOfFreedom(npoints, nfitparams);
  // No F distribution without positive degrees of freedom on both sides.
  if (!degreesUsable()) return 0.0;
  return upperTail(fValue(varianceratio),
                   "was calling betai with df2 = %f, df1 = %f, uvr = %f caused error");
}

double AcceptableVarianceAltFlexPointsParams(double confidencelevel, double npoints,
                                             double nfitparams) {
  setDegreesOfFreedom(npoints, nfitparams);
  if (!degreesUsable()) return 0.0;
  // A confidence of 0.95 becomes a tail of 0.05, the quantity that upperTail delivers.
  CONFIDENCELEVEL = 1.0 - confidencelevel;
  ftest1 = FProbabDiffAltFlex(1.0);
  double r = 2.0;
  ftest2 = FProbabDiffAltFlex(r);
  if (!widenBracket(r)) {
    char msg[200];
    std::snprintf(msg, sizeof msg, "Error - can't find F-value with p = %f, f1 = %f, f2 = %f",
                  confidencelevel, DEGFREE1, DEGFREE2);
    ErrorMessage(msg, 0);
    r = 101.0;
  }
  variance = zbrent(FProbabDiffAltFlex, 1.0, r, 1e-7);
  return variance;
}

// An x outside 0..1 sets bbetaierror but still returns 0 or 1; the caller has to read and clear
// the flag.
double betai(double a, double b, double x) {
  if (x < 0.0 || x > 1.0) bbetaierror = true;
  double bt = 0.0;
  if (x > 0.0 && x < 1.0)
    bt = std::exp(gammln(a + b) - gammln(a) - gammln(b) + a * std::log(x) + b * std::log(1.0 - x));
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  // The continued fraction converges quickly only below this threshold; above it the mirrored
  // integral is subtracted from 1. For a = b = 1 the threshold is 0.5, so x = 0.75 is computed as
  // 1 - 0.25.
  if (x < (a + 1.0) / (a + b + 2.0)) return bt * betacf(a, b, x) / a;
  return 1.0 - bt * betacf(b, a, 1.0 - x) / b;
}

// Builds the fraction from running ratios c and d, two terms per pass. FPMIN replaces values near
// zero that would break the divisions, and the loop ends once a factor differs from 1 by less than
// EPS.
double betacf(double a, double b, double x) {
  const int MAXIT = 10000;
  const double EPS = 3.0e-7, FPMIN = 1.0e-30;
  double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double c = 1.0, d = 1.0 - qab * x / qap;
  if (std::fabs(d) < FPMIN) d = FPMIN;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= MAXIT; ++m) {
    int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < FPMIN) d = FPMIN;
    c = 1.0 + aa / c;
    if (std::fabs(c) < FPMIN) c = FPMIN;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < FPMIN) d = FPMIN;
    c = 1.0 + aa / c;
    if (std::fabs(c) < FPMIN) c = FPMIN;
    d = 1.0 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1.0) < EPS) return h;
  }
  // nrerror must not return here, since the function has no value to give without convergence.
  nrerror("a or b too big, or MAXIT too small in betacf");
}

// Works with logarithms so that large arguments do not overflow; xx must be above 0.
double gammln(double xx) {
  double x = xx, y = xx;
  double tmp = x + 5.5;
  tmp -= (x + 0.5) * std::log(tmp);
  double ser = 1.000000000190015;
  for (int j = 0; j <= 5; ++j) ser += cof[j] / ++y;
  return -tmp + std::log(2.5066282746310007 * ser / x);
}

// Returns 0 after a message if BrentIterate does not converge, so a caller can tell this from a
// root, which lies between x1 and x2, only if 0 is outside that range.
double zbrent(double (*func)(double), double x1, double x2, double tol) {
  const int ITMAX = 100;
  const double EPS = 3.0e-8;
  BrentOutcome r = BrentIterate(func, x1, x2, tol, 2.0 * EPS, ITMAX, [] {
    ErrorMessage("Root must be bracketed in zbrent - Error in F-statistics", 0);
  });
  if (r.converged) return r.root;
  ErrorMessage("Maximum number of iterations exceeded in zbrent", 0);
  return 0.0;
}

// Compares the number of sign runs in the residuals with the number expected by chance. Residuals
// 3 positive and 2 negative in 3 runs give mu = 3.4, sigma about 0.917 and a result near 0.11. A
// single data set returns 0.
float RunsZ(float** ppData, float** ppFit, int nsetstart, int nsetend, int* timeorder,
            int* nIndexStart, int* nIndexEnd, int NFILES) {
  if (NFILES == 0 || nsetstart == nsetend) return 0.0f;
  double nplus = 0, nminus = 0, runs = 0;
  for (int k = nsetstart; k <= nsetend; ++k) {
    int scan = timeorder ? timeorder[k] : k;
    double sign = 0;
    for (int j = nIndexStart[scan]; j <= nIndexEnd[scan]; ++j) {
      double res = double(ppData[scan][j]) - double(ppFit[scan][j]);
      if (res > 0)
        ++nplus;
      else
        ++nminus;
      // Each data set opens a new run, even if the sign carries over. A zero residual counts as
      // negative but does not end a run later in the set.
      if (j == nIndexStart[scan]) {
        sign = res > 0 ? 1.0 : -1.0;
        ++runs;
      } else if (res * sign < 0) {
        sign = -sign;
        ++runs;
      }
    }
  }
  double n = nplus + nminus;
  if (n == 0 || n - 1 == 0) return 0.0f;
  double mu = 2 * nplus * nminus / n + 1;
  double sigma = std::sqrt(2 * nplus * nminus * (2 * nplus * nminus - n) / (n * n * (n - 1)));
  // Happens when all residuals have the same sign, and would otherwise divide by zero.
  if (sigma == 0) return 0.0f;
  return static_cast<float>(std::fabs((runs - mu + 0.5) / sigma));
}

// alpha is the two-sided rate. The negated tests turn NaN arguments away along with those out of
// range.
double StudentTCritical(double df, double alpha) {
  if (!(df > 0) || !(alpha > 0 && alpha < 1)) return NAN;
  // P(|T| > t) = I_{df/(df + t²)}(df/2, 1/2), falling in t: bisection between bounds doubled
  // until the upper one lies beyond the rate.
  const auto tail = [df](double t) { return betai(0.5 * df, 0.5, df / (df + t * t)); };
  // For df = 10 and alpha = 0.05 the doubling stops at lo = 2 and hi = 4, and the bisection closes
  // in on about 2.228.
  double lo = 0.0, hi = 1.0;
  while (tail(hi) > alpha && hi < 1e300) lo = hi, hi *= 2;
  for (int i = 0; i < 200 && hi - lo > 1e-10 * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    (tail(mid) > alpha ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}
