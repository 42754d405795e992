/*
 * Gives the three-component solvers their shared search, mass check and failure dump. OuterSearch
 * picks its method from bMCTernABCExtControl: normally it searches the full bracket to a relative
 * precision, while a warm start steps away from an earlier solution by doubling or halving until
 * the sign changes. InnerSearch takes the full bracket in both modes. The warm-start variables are
 * thread-local, but the three plain doubles below them are shared by all threads.
 */
#include "models/ternary_common.h"

#include <cmath>
#include <cstdio>

#include "models/massaction.h"
#include "models/ternary.h"
#include "platform/sys/files.h"

constinit thread_local double MCTernABCInitial = 0;
constinit thread_local double MCTernABBCInitial = 0;
constinit thread_local double MCTernABBCCInitial = 0;
constinit thread_local double MCTernABC2SiteInitial = 0;
constinit thread_local bool MCTernABCExtError = false;
double ZBRENTABBCPrec = 1e-10;
double concrenormthreshold = 1e6;
double concrenormfact = 1000;

namespace terncommon {

double Cell::N(double buoyM) const {
  return AvConcSedEqExponential(cp, 1.0, eqsigma, buoyM, refradius, meniscus, bottom);
}

namespace {

// Warm start: from the caller's previous solution, widen the bracket by factors of 2 (or 0.5)
// until the imbalance changes sign; after 100 steps fall back to the full bracket.
double WarmStartSearch(double (*f)(double), double ymax, double start) {
  double y0 = start, f0 = f(y0);
  double y1 = start == 0 ? ymax : 2 * start, f1 = f(y1);
  MCABBcounttrials = 0;
  MCTernABCExtError = false;
  double factor = 2;
  // An imbalance that grows in size from start to twice start has its root lower down, so the
  // steps halve. With f(3) = 1 and f(6) = 2 the brackets run 6 to 3, then 3 to 1.5, so y1 may lie
  // below y0.
  if ((f0 > 0 && f1 > f0) || (f0 < 0 && f1 < f0)) factor = 0.5;
  while (f1 * f0 > 0) {
    y0 = y1;
    y1 *= factor;
    f1 = f(y1);
    if (++MCABBcounttrials > 100) {
      MCTernABCExtError = true;
      break;
    }
  }
  const double tol = MCABBPrecision * 1e-6;
  if (MCTernABCExtError) return zbrenthiprec(f, 0.0, ymax, tol);
  return zbrenthiprec(f, y0, y1, tol);
}

}  // namespace

double OuterSearch(double (*f)(double), double ymax, double normaltol, double start) {
  if (bMCTernABCExtControl) return WarmStartSearch(f, ymax, start);
  return zbrentrelative(f, 0.0, ymax, normaltol);
}

double InnerSearch(double (*f)(double), double ymax, double tol) {
  return zbrentrelative(f, 0.0, ymax, tol);
}

bool MassOK(double mass, double total) {
  if (total == 0) return mass == 0;
  // For a total of 2, masses from 1.998 to 2.002 pass.
  return std::fabs(mass - total) <= 0.001 * std::fabs(total);
}

void WriteDumpFile(const char* name, double atot, double btot, double ctot,
                   const std::vector<std::pair<const char*, double>>& constants, double freea,
                   double freeb, double freec) {
  std::string text;
  char line[128];
  auto add = [&](const char* label, double v) {
    std::snprintf(line, sizeof line, "%s = %.12e\n", label, v);
    text += line;
  };
  add("Atot", atot);
  add("Btot", btot);
  add("Ctot", ctot);
  for (const auto& [label, v] : constants) add(label, v);
  add("testfreea", freea);
  add("testfreeb", freeb);
  add("testfreec", freec);
  plat::WriteFileAtomic(plat::WorkFolder() + name, text);
}

}  // namespace terncommon
