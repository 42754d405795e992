// Internal helpers shared by the three-component solvers (not a public interface).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "models/centerpiece.h"

namespace terncommon {

// Cell-average factor of a species of buoyant mass buoyM (1 outside sedimentation equilibrium).
struct Cell {
  CENTERPIECETYPE cp;
  double eqsigma, refradius, meniscus, bottom;
  double N(double buoyM) const;
};

// Outer search for the free concentration of the searched component on [0, ymax]:
// normal mode converges to a precision relative to the root (starting from the absolute
// tolerance `normaltol`); warm-start mode (bMCTernABCExtControl) widens a bracket from `start`
// and searches it with MCABBPrecision × 1e-6.
double OuterSearch(double (*f)(double), double ymax, double normaltol, double start);
// Inner search of a nested solver: root on [0, ymax] to a relative precision.
double InnerSearch(double (*f)(double), double ymax, double tol);

// True when mass agrees with its total within 0.1 % (a zero total needs an exact match).
bool MassOK(double mass, double total);

// Writes the failure dump file `name` in the work folder: the three totals, the labelled
// constants and the returned free concentrations, one "label = %.12e" line each. Replaces the
// previous file; a file that cannot be written is skipped.
void WriteDumpFile(const char* name, double atot, double btot, double ctot,
                   const std::vector<std::pair<const char*, double>>& constants, double freea,
                   double freeb, double freec);

}  // namespace terncommon
