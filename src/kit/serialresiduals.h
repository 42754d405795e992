// Whether the residuals of a fit are noise or a misfit: the pooled lag-1 autocorrelation of
// the residuals along each curve (a scan along the radius, an isotherm along its
// concentrations, a titration along its injections).
//
// For white noise the statistic has mean 0 and standard error 1/sqrt(pairs) (products of
// neighbours are uncorrelated); for residuals made of a curve smooth on the scale of the
// point spacing plus white noise it estimates the share of the residuals' variance that the
// smooth curve takes. A reduced chi-square far above 1 is then explained either by a noise
// set too small (white residuals) or by a fit that does not describe the data (systematic
// residuals: a false minimum, wrong start values or the wrong model).
//
// Noise correlated between neighbours (a detector's or a correlator's own smoothing) raises the
// statistic just as a misfit does: the test cannot tell the two apart, and says only that the
// residuals are not white.
#pragma once

#include <vector>

// One point of a residual curve: its abscissa, its residual and its weight; it counts as
// r·sqrt(w). Points with a weight ≤ 0 or anything not finite are left out (their neighbours
// become neighbours).
struct ResidualPoint {
  double x = 0.0;
  double r = 0.0;
  double w = 1.0;
};

struct SerialResidualTest {
  int points = 0;       // points counted
  int pairs = 0;        // neighbour pairs along the curves
  double lag1 = 0.0;    // Σ e_i e_{i+1} / Σ (e_i² + e_{i+1}²)/2 over all pairs, in [-1, 1]
  double z = 0.0;       // lag1 · sqrt(pairs): standard errors away from white noise
  bool systematic = false;
  // Enough pairs that residuals all smooth would reach the alarm (sqrt(pairs) ≥ alarm z):
  // otherwise (a titration of 8 injections) the test cannot tell a misfit from noise.
  bool decidable = false;
};

// The false-alarm rate of one family of tests of a fit on white noise: the chance that residuals
// of the right model at its true noise are called systematic by any of the serial tests (each
// experiment pooled, and each of its scans where it has several), and, a family of its own, the
// chance that any experiment's chi-square excess alarms. Each test of a family of m alarms at
// kSerialFalseAlarm / m (Bonferroni), so each family's rate stays at most this, and the whole
// judgment of a fit at most kFitFalseAlarm. Both are upper bounds: the tests of a family are
// correlated (a pool and its scans), and residuals of a fit lie nearer their model than the
// noise itself (at 30 points and 3 parameters fitted, the serial test alarms at about 1e-5).
constexpr double kSerialFalseAlarm = 1e-3;
constexpr double kFitFalseAlarm = 2 * kSerialFalseAlarm;

// The z one test alarms at when `tests` are made: the upper 1 − kSerialFalseAlarm/tests quantile
// of the normal distribution (the statistic's null distribution, mean 0 and standard error
// 1/sqrt(pairs)): 3.09 for one test, 4.26 for a hundred, 4.75 for a thousand.
double SerialAlarmZ(int tests);

// The z the serial tests of one fit alarm at, the tests judging pairs[i] neighbour pairs each.
// Only a test that can alarm counts towards the family: the statistic lies within [-1, 1], so a
// test of p pairs never reaches z beyond sqrt(p) (a scan of 3 points: 1.41). The family is the
// least m for which no more than m tests can reach SerialAlarmZ(m); 600 scans of 3 points beside
// one pool leave the pool's alarm at 3.09, not 4.64.
double SerialFamilyAlarmZ(const std::vector<int>& pairs);

// The reduced chi-square `redchisq` of n points of white noise at their true noise, as a standard
// normal deviate (Wilson-Hilferty: (redchisq^(1/3) - (1 - 2/(9n))) / sqrt(2/(9n))), so that
// SerialAlarmZ's quantiles give their stated rate also for a few points, where the chi-square
// is skewed ((redchisq - 1) sqrt(n/2) alarms eight times too often at n = 10).
double ChiSquareExcessZ(double redchisq, int n);

// The neighbour pairs TestSerialResiduals judges along the curves (those of the points it counts).
int SerialPairs(const std::vector<std::vector<ResidualPoint>>& curves);

// Residuals are systematic when the statistic lies at least `alarm` standard errors above white
// noise (residuals that alternate in sign are no misfit). Each curve is taken in the order of its
// abscissae; pairs never span two curves.
SerialResidualTest TestSerialResiduals(const std::vector<std::vector<ResidualPoint>>& curves,
                                       double alarm = SerialAlarmZ(1));
