#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/isodesmic.h"
#include "parameters/globalparams.h"

namespace {

struct IsodesmicParams : ::testing::Test {
  void SetUp() override { Set(2, 1, 5.0f, 0.0f); }
  void TearDown() override { Set(2, 1, 5.0f, 0.0f); }
  static void Set(int n, int m, float logK1, float logK2) {
    IsodeFirstStepN = n;
    IsodeAddN = m;
    logIsodeKStep1 = logK1;
    logIsodeKStep2 = logK2;
  }
};

// Total of the series summed term by term in long double until the terms vanish.
double BruteForceTotal(double c, int n, int m, double K1, double K2) {
  long double sum = c, term = K1 * std::pow((long double)c, n), ratio = K2 * std::pow((long double)c, m);
  int size = n;
  for (int k = 0; k < 200000 && term * size > 1e-22L * sum; ++k, term *= ratio, size += m)
    sum += size * term;
  return double(sum);
}

}  // namespace

TEST_F(IsodesmicParams, PureIsodesmicClosedForms) {
  // Initial parameters: n = 2, m = 1, K1 = K2 = 1e5 M⁻¹.
  const double K = 1e5;
  for (double c : {1e-9, 1e-6, 5e-6, 9.9e-6}) EXPECT_NEAR(IsodesC1ToCtot(c) / (c / std::pow(1 - K * c, 2)), 1.0, 1e-12);
  for (double x : {1e-12, 1e-8, 1e-6, 1e-4, 1e-2}) {
    // c = [(2Kx + 1) − √(4Kx + 1)]/(2K²x), in the form without cancellation.
    double expect = 2.0 * x / ((2 * K * x + 1) + std::sqrt(4 * K * x + 1));
    double c = IsodesCtotToC1(x);
    EXPECT_NEAR(c / expect, 1.0, 1e-7) << x;  // the series is truncated at 1e-8 of the total
  }
}

TEST_F(IsodesmicParams, GeneralSeriesAgainstTermByTermSum) {
  struct Case { int n, m; float logK1, logK2; };
  for (Case p : {Case{3, 1, 10.0f, 0.3f}, Case{2, 2, 6.0f, -0.5f}, Case{4, 3, 15.0f, 9.0f}}) {
    Set(p.n, p.m, p.logK1, p.logK2);
    IsodeSetBindingConstants();
    for (double ctot : {1e-12, 1e-9, 1e-6, 1e-3, 1e-2}) {
      double c1 = IsodesCtotToC1(ctot);
      ASSERT_GT(c1, 0.0);
      double back = BruteForceTotal(c1, p.n, p.m, tmpIsoKA1, tmpIsoKA2);
      EXPECT_NEAR(back / ctot, 1.0, 5e-7) << p.n << " " << p.m << " " << ctot;
    }
  }
}

TEST_F(IsodesmicParams, AdditionConstantsByStepSizes) {
  Set(3, 1, 10.0f, 1.0f);  // m = 1: Kd2 = 10·Kd1 with Kd1 = K1^(−1/2)
  IsodeSetBindingConstants();
  EXPECT_NEAR(tmpIsoKD1, 1e-5, 1e-17);
  EXPECT_NEAR(tmpIsoKA2, 1.0 / (10.0 * 1e-5), 1e-6);
  Set(3, 3, 10.0f, 1.0f);  // m = n: K2 = K1/Kd2
  IsodeSetBindingConstants();
  EXPECT_NEAR(tmpIsoKA2 / (1e10 / 1e-4), 1.0, 1e-6);
  Set(3, 2, 10.0f, 8.0f);  // other m: the constant itself, no Kdiso
  IsodeSetBindingConstants();
  EXPECT_EQ(tmpIsoKD2, 0.0);
  EXPECT_NEAR(tmpIsoKA2 / 1e8, 1.0, 1e-6);
}

TEST_F(IsodesmicParams, SpeciesVectorsAndEdges) {
  double c1 = IsodesCtotToC1(5e-6);
  std::vector<double> conc(401);
  std::vector<int> size(401);
  IsodesPartialMolarConcsC1(c1, 400, conc.data(), size.data());
  double total = 0;
  for (int i = 1; i <= 400; ++i) total += size[i] * conc[i];
  EXPECT_NEAR(total / 5e-6, 1.0, 1e-6);
  EXPECT_EQ(size[2], 2);
  EXPECT_EQ(size[5], 5);
  std::vector<float> prot(11);
  IsodesPartialProtomerConcs(5e-6f, 10, prot.data());
  EXPECT_NEAR(prot[2] / (2 * conc[2]), 1.0, 1e-5);

  EXPECT_EQ(IsodesCtotToC1(0.0), 0.0);
  EXPECT_EQ(IsodesC1ToCtot(0.0), 0.0);
  IsodesCtotToC1(5e-6);
  EXPECT_EQ(IsodesMassDefect(1e-5), 1e10);  // at c1max = 1/K2
  // Term counts of 0 or −1 still tabulate the monomer and the n-mer.
  EXPECT_EQ(IsodesSpeciesCount(0), 2);
  EXPECT_EQ(IsodesSpeciesCount(-1), 2);
  EXPECT_EQ(IsodesSpeciesCount(7), 14);
}

TEST_F(IsodesmicParams, LocalFunctionsForTheRapidEquilibriumSolver) {
  // Same constants passed explicitly: K1 linear, K2 as the log ratio.
  double c = 3e-6;
  double local = IsodesCtotFromC1(c, 2, 1, 1.0f, 2.0f, 0.66666f, 7500.0f, 1e5f, 0.0f);
  EXPECT_NEAR(local / IsodesC1ToCtot(c), 1.0, 1e-12);
  EXPECT_EQ(IsodesCtotFromC1(2e-5, 2, 1, 1, 2, 0.66666f, 7500, 1e5f, 0.0f), 1e10);  // diverges
  EXPECT_EQ(IsodesCtotFromC1(0.0, 2, 1, 1, 2, 0.66666f, 7500, 1e5f, 0.0f), 0.0);
  // All species with one s: the weight average is that s.
  EXPECT_NEAR(IsodesSWFromC1(c, 2, 1, 4.0f, 4.0f, 0.0f, 7500, 1e5f, 0.0f), 4.0, 1e-4);
  // Very dilute: no addition term; still monomer and dimer, so D is the monomer's.
  double d = IsodesDgradFromC1(1e-14, 2, 1, 1.0f, 2.0f, 0.66666f, 7500, 1e5f, 0.0f);
  EXPECT_TRUE(std::isfinite(d));
  EXPECT_GT(d, 0.0);
}
