// A downhill simplex on an objective with numerical noise at the level of float roundings (as
// a Lamm solution with an adaptive grid has): once every vertex is the same point to within a
// few roundings, the run ends there instead of cycling to its evaluation limit.
#include <gtest/gtest.h>

#include <cmath>

#include "fitfixture.h"
#include "kit/nrutil.h"
#include "platform/headless/headless.h"

using namespace fittest;

TEST(SimplexNoise, ACollapsedSimplexEndsTheRunAtItsBestVertex) {
  EngineState state;
  plat::headless::defaultBackend().clear();
  // Two neighbouring floats: the lower one (odd mantissa) is the only point of value 1, so
  // every reflection is worse, and the midpoint of a contraction or shrink rounds (to even)
  // back to the upper one. Without a collapse test this cycles to the evaluation limit.
  const float lo = std::nextafter(1.0f, 2.0f), hi = std::nextafter(lo, 2.0f);
  FunctionProblem fp;
  fp.par = {0, hi};
  fp.f = [lo](const std::vector<float>& p) { return p[1] == lo ? 1.0f : 1.001f; };
  ScopedFitProblem installed(fp);
  float** p = matrix(1, 2, 1, 1);
  p[1][1] = hi;
  p[2][1] = lo;
  float y[3];
  for (int i = 1; i <= 2; i++) y[i] = SimplexSim(p[i], nullptr);
  int nfunk = 0;
  SimplexMin(nullptr, p, y, 1, 0.00005f, SimplexSim, &nfunk);
  EXPECT_LT(nfunk, 100);
  EXPECT_EQ(p[1][1], lo);
  EXPECT_EQ(y[1], 1.0f);
  for (const auto& e : plat::headless::defaultBackend().transcript())
    EXPECT_EQ(e.text.find("not converged"), std::string::npos) << e.text;
  free_matrix(p, 1, 2, 1, 1);
}
