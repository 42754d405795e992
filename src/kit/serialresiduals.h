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
// Noise correlated between near neighbours (a detector's or a correlator's own smoothing,
// oversampled optics: a 3-point moving average has a lag-1 autocorrelation of 2/3) also
// raises the lag-1 statistic. It is told from a smooth misfit by the same statistic at a
// longer lag, kSerialLongLag points: a curve smooth over that distance keeps its share there,
// noise correlated over fewer points has none.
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
  double longshare = 0.0;  // the same statistic at kSerialLongLag points (fewer on shorter curves)
  bool systematic = false;
  // Far from white noise at lag 1, but not at the long lag: noise correlated between near
  // neighbours, not a misfit.
  bool correlated = false;
  // Enough pairs that residuals all smooth would reach kSerialMinZ: otherwise (a titration of
  // 20 injections) the test cannot tell a misfit from noise, whatever they are.
  bool decidable = false;
};

// Residuals are systematic when the statistic lies kSerialMinZ standard errors or more from
// white noise (chance below 1e-5 even for the shortest curves that can reach it) and the
// smooth part takes at least kSerialMinShare of their variance (it outweighs the noise), at
// lag 1 and at the long lag alike.
constexpr double kSerialMinZ = 4.5;
constexpr double kSerialMinShare = 0.5;
constexpr int kSerialLongLag = 4;  // points

// Each curve is taken in the order of its abscissae; pairs never span two curves.
SerialResidualTest TestSerialResiduals(const std::vector<std::vector<ResidualPoint>>& curves);
