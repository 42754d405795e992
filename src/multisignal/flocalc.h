// The condition calculator of the fluorescence-detected mode: how well the fluorophores in use can
// be told apart by the time courses of their signals in a velocity run, given the scan times, the
// rotor speed, the meniscus and an s-value.
#pragma once

#include <string>
#include <vector>

class CAllFluorophores;

struct FloConditionResult {
  int nflo = 0;                              // fluorophores in use
  float kappa = 0;                           // λ1/λF, 0 when λF ≤ 0
  std::vector<float> eigen;                  // [1..F], descending
  std::vector<float> weights;                // time weights [1..N]
  std::vector<std::vector<float>> signals;   // [1..F][1..N]
  std::vector<std::vector<float>> gram;      // [1..F][1..F]
  double neff = 0;                           // effective number of data points
  double error = -1;                         // relative concentration error for a 1 % data error
};

constexpr double kFloRmax = 7.15;     // outer radius of the solution column (cm)
constexpr double kFloDeltaR = 0.002;  // radial data spacing (cm)

// times[1..N] in s. Needs at least two fluorophores in use (nflo < 2 leaves everything else empty).
FloConditionResult FloCondition(CAllFluorophores& set, const std::vector<float>& times, double rpm,
                                double meniscus, double s);
// The report text of one s-value; noise is the data noise in counts.
std::string FloConditionReport(const FloConditionResult& r, double noise);
