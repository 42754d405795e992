// The test a fit ends with, whichever optimizer reached its end point: the Jacobian of the
// weighted residuals there (central differences, one-sided on a bound), the Gauss-Newton step
// that keeps every entry within its domain, and the fall of chi-square it predicts. A point
// whose step predicts a fall below kEndFallUnits is the optimum; otherwise the fit goes on from
// the lower point the step reaches. The same Jacobian judges the entries on a bound (the fall
// releasing each would give) and the entries the data leave undetermined (their standard
// error, as the covariance report gives it, against their physical scale).
#pragma once

#include <vector>

#include "fitting/fitproblem.h"

class ZEZIWindow;

// The fall of chi-square, in units of the fit's variance (chi-square units, scaled by the
// reduced chi-square where that is above 1), below which a point is the optimum.
extern const double kEndFallUnits;
// The fall releasing an entry from its bound may give, in the same units, within which the
// bound holds the fit at its optimum (3 standard deviations of one degree of freedom).
extern const double kEndBoundUnits;

// The step d (1..n) minimising |r + J·d|² with dlo[j] <= d[j] <= dhi[j] (-inf/+inf where
// unbounded): J holds column j-1 for entry j, m rows each. Directions the columns leave without
// effect (a zero column, a combination below the resolution eps of the scaled normal equations)
// take no step. The fall is |r|² − |r + J·d|²; held[j] is -1 or +1 where entry j ends on its
// lower or upper bound with the data pushing beyond it, 0 otherwise.
struct BoundedStep {
  std::vector<double> d;
  double fall = 0.0;
  std::vector<int> held;
};
BoundedStep SolveBoundedStep(const std::vector<double>& J, const std::vector<double>& r, int m, int n,
                             const std::vector<double>& dlo, const std::vector<double>& dhi, double eps);

// The standard errors (1..n) from J at a variance s2 per point (the covariance report's
// figure), over the entries free[j]; HUGE_VAL for an entry without effect, or one a direction
// below the resolution eps moves; 0 for an entry not free.
std::vector<double> StandardErrors(const std::vector<double>& J, int m, int n, const std::vector<bool>& free,
                                   double s2, double eps);

// An entry on a bound at the end point, and what releasing it would give.
struct EndPointBound {
  int entry = 0;
  double bound = 0.0;
  bool answer = false;  // a true value can lie on it (a fraction at 0, an absent loading)
  bool cap = false;     // a limit of the program (M 1e12 g/mol, s ±1e5 S): never an answer
  bool pushed = false;  // the data push it beyond the bound (else it rests there)
  double release = 0.0; // the further fall freeing it would give, in units (0 unless pushed)
};

struct EndPointTest {
  bool ran = false;          // the Jacobian was built (a key or too few points: not)
  float chi = 0.0f;          // reduced chi-square at the point
  double fall = 0.0;         // the step's predicted fall, in units
  std::vector<float> x;      // the point (1..n)
  std::vector<float> step;   // where the step leads (1..n), inside the domains
  std::vector<int> moving;   // entries the step moves by half a standard error or more
  std::vector<EndPointBound> bounds;
  std::vector<double> se;    // standard errors (1..n); HUGE_VAL: no effect
  std::vector<int> unseen;   // entries whose error exceeds their physical scale (not on a bound)
  int evaluations = 0;
};

// What an optimizer knows of the derivatives where it ended, which the test takes instead of
// measuring them: the derivatives of every fitted point (as the problem reports its fits) by
// each entry (packed as the problem packs it) at `at`, and the fits and objective of the point
// it evaluated last.
struct EndPointJacobian {
  std::vector<float> at;        // 1..n: the point the columns belong to
  std::vector<double> columns;  // column j - 1 for entry j, NumPoints() values each
  // Measured as the test measures them (Marquardt-Levenberg's derivatives), not the secants
  // over a simplex's edges.
  bool derivatives = false;
  std::vector<float> end;       // 1..n: the point of fits and chi; empty: none kept
  std::vector<double> fits;
  float chi = 0.0f;
};

// The test at the point the model holds, through sim (the fit's objective): start is the fit's
// start (1..n), which tells an open-ended bound the entry came to from one it never left.
// Where `known` holds the optimizer's derivatives, the columns of the entries clear of their
// bounds are taken from it (none is evaluated), and its fits where it ended at the point; the
// test stands on them where they are derivatives at the point itself, or where the fall they
// predict lies below kKnownFallShare of kEndFallUnits, with no entry on a bound or left
// undetermined and the point within a standard error of `at`. Otherwise the test measures every
// column itself.
EndPointTest TestEndPoint(FitProblem& fp, const std::vector<float>& start, float (*sim)(float*, ZEZIWindow*),
                          ZEZIWindow* pWind, const EndPointJacobian* known = nullptr);
// The share of kEndFallUnits below which a fall predicted from a simplex's secants, or from
// derivatives at another point, stands for the test's own.
extern const double kKnownFallShare;

// The fall (in the units above) from reduced chi-square `from` to `to` of a problem with dof
// degrees of freedom.
double FallUnits(double from, double to, int dof);
