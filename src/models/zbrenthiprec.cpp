// The bracketed root finder of the mass-action solvers, its message flags, and the counting of
// repeated solver messages during fits.
#include <algorithm>
#include <cmath>

#include "kit/brent.h"
#include "kit/winutil.h"
#include "models/massactionimpl.h"

bool bMCForIsotherm = false;
constinit thread_local bool bMCABBExtControl = false;
constinit thread_local bool bMCTernABCExtControl = false;
constinit thread_local double MCABBInitial = 0.0;
constinit thread_local double MCABBPrecision = 1e-12;
constinit thread_local int MCABBcounttrials = 0;
constinit thread_local bool MCABBExtError = false;
std::atomic<bool> zbrenthiprecerror{false};
std::atomic<bool> zbrenthiprecwarned{false};
double SMALLCONCLIMITFORLOG = 1e-30;

int MALErrorCount = 0;
int MALMaxErrorCount = 10;
int EPTErrorCount = 0;
int EPTMaxErrorCount = 10;

bool CountedErrorMessage(int* counter, int maxcount, const char* text) {
  if (bInOptimization) {
    if (*counter <= maxcount) {
      ++*counter;
      return false;
    }
  } else {
    *counter = 0;
  }
  ErrorMessage(text, 0);
  return true;
}

namespace {

constexpr int kItMax = 1000;

bool SameSign(double a, double b) { return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0); }

}  // namespace

// The shared core of zbrenthiprec and of the isodesmic root finder, which differ only in their
// flags: Brent's iteration with a relative term of 2e-50, so the absolute tolerance decides.
double BrentHighPrecision(double (*func)(double), double x1, double x2, double tol,
                          std::atomic<bool>* errorflag, std::atomic<bool>* warnedflag) {
  BrentOutcome r = BrentIterate(func, x1, x2, tol, 2.0e-50, kItMax, [&] {
    ErrorMessage("Root must be bracketed in zbrenthiprec", 0);
    if (errorflag) *errorflag = true;
  });
  if (!r.converged && warnedflag && !*warnedflag) {
    ErrorMessage("Maximum number of iterations exceeded in zbrenthiprec", 0);
    *warnedflag = true;
  }
  return r.root;
}

double zbrenthiprec(double (*func)(double), double x1, double x2, double tol) {
  return BrentHighPrecision(func, x1, x2, tol, &zbrenthiprecerror, &zbrenthiprecwarned);
}

double zbrentrelative(double (*func)(double), double x1, double x2, double tol) {
  return RelativeRootSearch(zbrenthiprec, func, x1, x2, tol);
}

double RelativeRootSearch(double (*finder)(double (*)(double), double, double, double),
                          double (*func)(double), double x1, double x2, double tol) {
  constexpr double kRel = 1e-12;
  double x = finder(func, x1, x2, tol);
  double lo = std::min(x1, x2), hi = std::max(x1, x2);
  // Brent ends with the root inside [x − tol, x + tol]; while that interval is wide compared
  // with x, search it again with a tolerance relative to its upper end. The upper end shrinks
  // towards x by many decades per round, so a few rounds reach any root above the underflow.
  for (int round = 0; round < 12 && tol > 1e-9 * std::fabs(x); ++round) {
    double a = std::max(lo, x - tol), b = std::min(hi, x + tol);
    if (!(b > a)) break;
    double fa = func(a), fb = func(b);
    if (SameSign(fa, fb)) break;  // rounding at the ends: keep what we have
    double newtol = kRel * std::max(std::fabs(a), std::fabs(b));
    if (!(newtol > 0.0) || newtol >= tol) break;
    x = finder(func, a, b, newtol);
    tol = newtol;
  }
  return x;
}
