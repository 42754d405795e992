// Three-component mass-action solvers: triple complex, A with two B sites and C, the
// quintuple complex, and the two-site competition models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "models/massaction.h"
#include "models/ternary.h"
#include "massB_fixture.h"
#include "platform/sys/files.h"

namespace {

constexpr CENTERPIECETYPE kNo = NOCENTERPIECE;

// Relative deviation of a mass from its total (absolute for a zero total).
double Dev(double mass, double total) {
  return total == 0 ? std::fabs(mass) : std::fabs(mass - total) / total;
}

// Independent closed form of A + B <-> AB (free A), written out here so that it does not share
// code with any solver: a = [(A−B)K − 1 + √((1 + K(B−A))² + 4KA)]/(2K).
double FreeAofABC(double A, double B, double K) {
  const double q = 1 + K * (B - A);
  const double root = std::sqrt(q * q + 4 * K * A);
  return q > 0 ? 2 * A / (q + root) : (root - q) / (2 * K);
}

struct Tern {
  double a, b, c, ab, ac, abc, na, nb, nc, nab, nac, nabc;
  bool ok;
};

Tern SolveTernABC(double A, double B, double C, double Kab, double Kac, double Kabc) {
  Tern t{};
  t.ok = MassConservationTernABC(kNo, &t.a, &t.b, &t.c, &t.ab, &t.ac, &t.abc, &t.na, &t.nb, &t.nc,
                                 &t.nab, &t.nac, &t.nabc, A, B, C, Kab, Kac, Kabc, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0);
  return t;
}

// A+B+B+C model in plain solution; o = a, b, c, ab, ba, bab, ac, abc, bac, babc.
bool SolveABBC(double A, double B, double C, const double (&K)[7], double (&o)[10]) {
  double n[10];
  return MassConservationTernABBC(kNo, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7],
                                  &o[8], &o[9], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
                                  &n[7], &n[8], &n[9], A, B, C, K[0], K[1], K[2], K[3], K[4],
                                  K[5], K[6], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

using TernaryTest = QuietSolverTest;

const double kKs[] = {1e-3, 1e3, 1e6, 1e9, 1e12, 1e15};
const double kTots[] = {1e-12, 1e-9, 1e-6, 1e-2};

}  // namespace

// Every component balance holds to 1e-6 relative, and the solver says so, over constants of
// 1e-3 to 1e15 M⁻¹ and totals of 1e-12 to 1e-2 M.
TEST_F(TernaryTest, TripleComplexConservesMassAtExtremes) {
  for (double K : kKs)
    for (double A : kTots)
      for (double B : kTots)
        for (double C : {1e-12, 1e-6, 1e-2}) {
          const double Kabc = K * 1e3;  // mildly cooperative triple
          const Tern t = SolveTernABC(A, B, C, K, K / 10, Kabc);
          SCOPED_TRACE(testing::Message() << "K " << K << " A " << A << " B " << B << " C " << C);
          ASSERT_TRUE(std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c));
          EXPECT_LT(Dev(t.a + t.ab + t.ac + t.abc, A), 1e-6);
          EXPECT_LT(Dev(t.b + t.ab + t.abc, B), 1e-6);
          EXPECT_LT(Dev(t.c + t.ac + t.abc, C), 1e-6);
          EXPECT_TRUE(t.ok);
        }
}

// Without C, and for the competition form without ABC, the triple-complex solver reproduces the
// closed form of A + B <-> AB; a constant above 1e6 goes through the rescaled units.
TEST_F(TernaryTest, ReducesToTheOneSiteClosedForm) {
  for (double Kab : {1e4, 1e8, 1e13}) {
    const double A = 2e-6, B = 5e-6;
    const Tern t = SolveTernABC(A, B, 1e-6, Kab, 0, 0);
    const double a = FreeAofABC(A, B, Kab);
    EXPECT_NEAR(t.a, a, 1e-9 * a) << Kab;
    EXPECT_NEAR(t.ab, A - a, 1e-9 * A) << Kab;
    EXPECT_DOUBLE_EQ(t.c, 1e-6);
  }
  // Competition for A: AB and AC with Kabc = 0 match the comp entry point.
  Tern t = SolveTernABC(3e-6, 2e-6, 4e-6, 1e6, 3e5, 0);
  double a, b, c, ab, ac, na, nb, nc, nab, nac;
  ASSERT_TRUE(MassConservationTernABCcomp(kNo, &a, &b, &c, &ab, &ac, &na, &nb, &nc, &nab, &nac,
                                          3e-6, 2e-6, 4e-6, 1e6, 3e5, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_DOUBLE_EQ(ab, t.ab);
  EXPECT_DOUBLE_EQ(ac, t.ac);
  EXPECT_LT(Dev(a + ab + ac, 3e-6), 1e-9);
}

// A large excess of A binds most of a trace of B although Kab·Btot is tiny: B must not be
// dropped from the solve.
TEST_F(TernaryTest, PartnerInExcessKeepsBInTheSolve) {
  const double A = 1e-2, B = 1e-12, C = 1e-6;
  const Tern t = SolveTernABC(A, B, C, 1e4, 1e2, 0);
  EXPECT_TRUE(t.ok);
  EXPECT_GT(t.ab, 0.9 * B);  // 1e4·1e-2 / (1 + 1e4·1e-2) ≈ 99 % bound
  EXPECT_LT(Dev(t.b + t.ab, B), 1e-9);

  double o[10];
  ASSERT_TRUE(SolveABBC(A, B, C, {1e4, 1e3, 1e7, 1e2, 1e6, 1e6, 1e9}, o));
  const double b = o[1], ab = o[3], ba = o[4], bab = o[5], abc = o[7], bac = o[8], babc = o[9];
  EXPECT_GT(ab + ba, 0.9 * B);
  EXPECT_LT(Dev(b + ab + ba + 2 * bab + abc + bac + 2 * babc, B), 1e-9);
}

// A+B+B+C model: C bound only through ABC, BAC and BABC (KAC = 0) still counts in the C
// balance; and the full model conserves mass at extremes.
TEST_F(TernaryTest, ABBCConservesMassIncludingCBoundOnlyInTriples) {
  auto check = [](double A, double B, double C, double K, double KAC) {
    double o[10];
    const bool ok = SolveABBC(A, B, C, {K, K / 2, K * K / 10, KAC, K * 100, K * 50, K * K}, o);
    const double a = o[0], b = o[1], c = o[2], ab = o[3], ba = o[4], bab = o[5], ac = o[6],
                 abc = o[7], bac = o[8], babc = o[9];
    SCOPED_TRACE(testing::Message() << "K " << K << " A " << A << " B " << B << " C " << C);
    ASSERT_TRUE(std::isfinite(a) && std::isfinite(b) && std::isfinite(c));
    EXPECT_LT(Dev(a + ab + ba + bab + ac + abc + bac + babc, A), 1e-6);
    EXPECT_LT(Dev(b + ab + ba + 2 * bab + abc + bac + 2 * babc, B), 1e-6);
    EXPECT_LT(Dev(c + ac + abc + bac + babc, C), 1e-6);
    EXPECT_TRUE(ok);
  };
  check(1e-5, 1e-5, 1e-5, 1e6, 0);  // C binds only to A carrying B
  for (double K : {1e-3, 1e3, 1e6, 1e9})
    for (double A : kTots)
      for (double B : {1e-12, 1e-6, 1e-2})
        for (double C : {1e-9, 1e-5}) check(A, B, C, K, K / 3);
}

// Independent two sites: with Kab = Kbab = 0 only BA forms, by the closed form with Kba.
TEST_F(TernaryTest, IndependentSitesFormOnlyTheOccupiedSite) {
  double a, b, ab, ba, bab, na, nb, nab, nba, nbab;
  ASSERT_TRUE(MassConservationABBIndep(kNo, &a, &b, &ab, &ba, &bab, &na, &nb, &nab, &nba, &nbab,
                                       4e-6, 3e-6, 0, 2e6, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(ab, 0);
  EXPECT_EQ(bab, 0);
  EXPECT_NEAR(a, FreeAofABC(4e-6, 3e-6, 2e6), 1e-15);
  EXPECT_NEAR(ba, 4e-6 - a, 1e-15);
}

TEST_F(TernaryTest, QuintupleComplexConservesMassAndReduces) {
  auto solve = [](double A, double B, double C, double K, double* out, double* nout) {
    double* o = out;
    double* n = nout;
    return MassConservationTernABBCC(
        kNo, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], &o[10], &o[11],
        &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], A, B,
        C, K, K / 2, K * K / 5, K / 3, K * K / 3, K * K / 6, K * K * K / 10, K * K * K / 20,
        K * K * K * K / 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  };
  double o[12], n[12];
  for (double K : {1e-3, 1e3, 1e6, 1e8})
    for (double A : kTots)
      for (double B : {1e-12, 1e-6, 1e-2})
        for (double C : {1e-9, 1e-5}) {
          SCOPED_TRACE(testing::Message() << "K " << K << " A " << A << " B " << B << " C " << C);
          const bool ok = solve(A, B, C, K, o, n);
          const double a = o[0], b = o[1], c = o[2], ab = o[3], ba = o[4], bab = o[5], bc = o[6],
                       abc = o[7], bac = o[8], babc = o[9], cbab = o[10], cbabc = o[11];
          ASSERT_TRUE(std::isfinite(a) && std::isfinite(b) && std::isfinite(c));
          EXPECT_LT(Dev(a + ab + ba + bab + abc + bac + babc + cbab + cbabc, A), 1e-6);
          EXPECT_LT(Dev(b + ab + ba + 2 * bab + bc + abc + bac + 2 * (babc + cbab + cbabc), B),
                    1e-6);
          EXPECT_LT(Dev(c + bc + abc + bac + babc + cbab + 2 * cbabc, C), 1e-6);
          EXPECT_TRUE(ok);
        }
}

// Sedimentation equilibrium: every balance holds with the species' cell-average factors.
TEST_F(TernaryTest, CellAverageFactorsWeighTheBalances) {
  double a, b, c, ab, ac, abc, na, nb, nc, nab, nac, nabc;
  const double sigma = 1e-4 * 1.0;  // with buoyant masses of 1e4..3e4 g/mol
  ASSERT_TRUE(MassConservationTernABC(DOUBLESECTOR, &a, &b, &c, &ab, &ac, &abc, &na, &nb, &nc,
                                      &nab, &nac, &nabc, 2e-6, 3e-6, 1e-6, 1e6, 2e5, 1e12, sigma,
                                      1e4, 1.5e4, 0.8e4, 2.5e4, 1.8e4, 3.3e4, 7.0, 6.9, 7.2));
  EXPECT_NE(na, 1.0);
  EXPECT_LT(Dev(na * a + nab * ab + nac * ac + nabc * abc, 2e-6), 1e-9);
  EXPECT_LT(Dev(nb * b + nab * ab + nabc * abc, 3e-6), 1e-9);
  EXPECT_LT(Dev(nc * c + nac * ac + nabc * abc, 1e-6), 1e-9);
}

// A failed success test writes the dump file of inputs and returned free concentrations into
// the work folder.
TEST_F(TernaryTest, FailureWritesTheDumpFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "talvorn_massB_dump";
  fs::create_directories(dir);
  plat::SetWorkFolder(dir.string());
  fs::remove(dir / "ternabbc.dat");
  double o[10];
  EXPECT_FALSE(SolveABBC(1e-6, 2e-6, 3e-6, {1e6, std::nan(""), 0, 0, 0, 0, 0}, o));
  plat::SetWorkFolder("");
  std::ifstream in(dir / "ternabbc.dat");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Atot = 1.000000000000e-06");
  EXPECT_EQ(lines[3], "Kab = 1.000000000000e+06");
  EXPECT_EQ(lines[9], "Kbabc = 0.000000000000e+00");
  EXPECT_EQ(lines[10].rfind("testfreea = ", 0), 0u);
  fs::remove_all(dir);
}

// Warm start from a previous solution: the same result as the normal search.
TEST_F(TernaryTest, WarmStartFindsTheSameRoot) {
  const Tern ref = SolveTernABC(3e-6, 2e-6, 4e-6, 5e5, 3e5, 1e11);
  bMCTernABCExtControl = true;
  MCABBPrecision = 1e-12;
  MCTernABCInitial = ref.a * 1.3;
  const Tern warm = SolveTernABC(3e-6, 2e-6, 4e-6, 5e5, 3e5, 1e11);
  MCTernABCInitial = 0;
  const Tern cold = SolveTernABC(3e-6, 2e-6, 4e-6, 5e5, 3e5, 1e11);
  bMCTernABCExtControl = false;
  EXPECT_FALSE(MCTernABCExtError);
  EXPECT_NEAR(warm.a, ref.a, 1e-15);
  EXPECT_NEAR(cold.a, ref.a, 1e-15);
  EXPECT_TRUE(warm.ok && cold.ok);
}

// The solve contexts are per thread: nested solvers running on several threads at once give
// exactly the single-thread results.
TEST_F(TernaryTest, ConcurrentSolvesMatchSingleThreadResults) {
  auto solveAll = [](std::vector<double>& out) {
    out.clear();
    for (int i = 0; i < 40; ++i) {
      const double A = 1e-8 * std::pow(10.0, i % 5), B = 1e-8 * std::pow(10.0, i / 8);
      double o[12], n[12];
      const double K = 1e6;
      MassConservationTernABBCC(NOCENTERPIECE, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6],
                                &o[7], &o[8], &o[9], &o[10], &o[11], &n[0], &n[1], &n[2], &n[3],
                                &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], A, B,
                                1e-6, K, K / 2, K * K / 5, K / 3, K * K / 3, K * K / 6,
                                K * K * K / 10, K * K * K / 20, K * K * K * K / 50, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      out.insert(out.end(), o, o + 12);
    }
  };
  std::vector<double> reference;
  solveAll(reference);
  std::vector<std::vector<double>> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&r, &solveAll] { solveAll(r); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, reference);
}
