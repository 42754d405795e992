// Helpers shared by the mass-conservation solvers' sources (not part of their interface).
#pragma once

#include <atomic>

#include "models/massaction.h"

// Brent's method of zbrenthiprec with the message flags passed in (null: no flag).
double BrentHighPrecision(double (*func)(double), double x1, double x2, double tol,
                          std::atomic<bool>* errorflag, std::atomic<bool>* warnedflag);

// The refinement of zbrentrelative with the root finder passed in.
double RelativeRootSearch(double (*finder)(double (*)(double), double, double, double),
                          double (*func)(double), double x1, double x2, double tol);

namespace massaction_detail {

// Tolerance of the free-concentration searches relative to the searched total (refined further
// by zbrentrelative where the root lies far below the total), and of the success test.
constexpr double kSearchTol = 1e-12;
constexpr double kSuccessTol = 1e-6;

inline double Factor(CENTERPIECETYPE cp, double eqsigma, double buoyM, double r0, double men,
                     double bot) {
  return AvConcSedEqExponential(cp, 1.0, eqsigma, buoyM, r0, men, bot);
}

// Non-negative root u of k·u² + p·u − t = 0 (t ≥ 0, k ≥ 0) in the form that does not cancel:
// 2t/(p + √(p² + 4kt)) for p ≥ 0, (√(p² + 4kt) − p)/(2k) otherwise; the linear limit t/p for
// k = 0.
double PositiveQuadraticRoot(double k, double p, double t);

}  // namespace massaction_detail
