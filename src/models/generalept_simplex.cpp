// Downhill simplex of Nelder and Mead for the flux mismatch of the effective-particle
// drag-along search (reflection −1, expansion 2, contraction 0.5, shrink towards the best).
#include <cmath>
#include <utility>

#include "kit/nrutil.h"
#include "models/generalept.h"
#include "models/massaction.h"
#include "models/simplexsteps.h"

namespace {
// Tested once per step, so the count can pass this limit by the evaluations of the last step.
constexpr int kMaxEvaluations = 100000;
constexpr double kConvergedValue = 1e-10;  // below this a stopped search is not reported
}  // namespace

// Moves the worst vertex along the line through the centroid of the others and keeps the trial
// only if it is lower. With ndim = 2 and fac = -1, fac1 is 1 and fac2 is 2; coordinates 0, 1 and a
// worst of 5 sum to 6, giving 6 - 10 = -4, the reflection of 5 about 0.5.
double GeneralEPTamotry(double** p, double* y, double* psum, int ndim, double* speciesspace,
                        int ncomps, int nspecs, double* pKas, double* dv, double** ppStoichMat,
                        int* lowercomp, double** ppAmat, double* tmpspace, double* RHS,
                        double* scale, double* upper, bool blog, double avgconc2, int ihi,
                        double fac, double* ptry) {
  const double fac1 = (1.0 - fac) / ndim;
  const double fac2 = fac1 - fac;
  for (int j = 1; j <= ndim; ++j) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
  const double ytry = DragAlongMismatchFun(ptry, speciesspace, ncomps, nspecs, pKas, dv,
                                           ppStoichMat, lowercomp, ppAmat, tmpspace, RHS, scale,
                                           upper, blog, avgconc2);
  if (ytry < y[ihi]) {
    y[ihi] = ytry;
    for (int j = 1; j <= ndim; ++j) {
      // The running sum needs the old coordinate, so it is updated before the vertex is
      // overwritten.
      psum[j] += ptry[j] - p[ihi][j];
      p[ihi][j] = ptry[j];
    }
  }
  // The trial value is returned even when it was not kept, because the caller picks its next move
  // from it.
  return ytry;
}

void GeneralEPTSimplexMin(double** p, double* y, int ndim, float ftol, double* speciesspace,
                          int ncomps, int nspecs, double* pKas, double* dv, double** ppStoichMat,
                          int* lowercomp, double** ppAmat, double* tmpspace, double* RHS,
                          double* scale, double* upper, bool blog, double avgconc2, int* nfunk) {
  const int mpts = ndim + 1;
  double* psum = dvector(1, ndim);
  double* ptry = dvector(1, ndim);
  auto amotry = [&](int ihi, double fac) {
    return GeneralEPTamotry(p, y, psum, ndim, speciesspace, ncomps, nspecs, pKas, dv,
                            ppStoichMat, lowercomp, ppAmat, tmpspace, RHS, scale, upper, blog,
                            avgconc2, ihi, fac, ptry);
  };
  *nfunk = 0;
  SimplexVertexSum(p, ndim, psum);
  for (;;) {
    int ilo, ihi, inhi;
    SimplexRank(y, mpts, &ilo, &ihi, &inhi);
    const double denom = std::fabs(y[ihi]) + std::fabs(y[ilo]);
    // Mismatches are not negative, so a zero sum means that every vertex fits exactly; leaving
    // here avoids 0 / 0.
    if (denom == 0) break;
    const double rtol = 2.0 * std::fabs(y[ihi] - y[ilo]) / denom;
    if (rtol < ftol) {
      // Only this exit moves the best vertex to slot 1. After the others it may sit anywhere,
      // which is why EvaluateDragAlong searches all vertices.
      std::swap(y[1], y[ilo]);
      for (int j = 1; j <= ndim; ++j) std::swap(p[1][j], p[ilo][j]);
      break;
    }
    if (*nfunk >= kMaxEvaluations) {
      if (y[ilo] > kConvergedValue)
        CountedErrorMessage(&EPTErrorCount, EPTMaxErrorCount,
                            "General EPT Nelder-Mead not converged");
      break;
    }
    *nfunk += 2;
    double ytry = amotry(ihi, -1.0);
    if (ytry <= y[ilo]) {
      // The reflected point has already replaced the worst vertex, so factor 2 stretches further
      // in the same direction.
      amotry(ihi, 2.0);
    } else if (ytry >= y[inhi]) {
      // Taken after the reflection, which may already have lowered this value; the contraction has
      // to beat the current one.
      const double ysave = y[ihi];
      ytry = amotry(ihi, 0.5);
      if (ytry >= ysave) {
        SimplexShrink(p, y, psum, ndim, ilo, [&](double* vertex) {
          return DragAlongMismatchFun(vertex, speciesspace, ncomps, nspecs, pKas, dv,
                                      ppStoichMat, lowercomp, ppAmat, tmpspace, RHS, scale, upper,
                                      blog, avgconc2);
        });
        *nfunk += ndim;
      }
    } else {
      // Two evaluations were charged in advance, but a plain reflection uses one.
      --*nfunk;
    }
  }
  free_dvector(ptry, 1, ndim);
  free_dvector(psum, 1, ndim);
}
