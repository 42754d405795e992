// The general simplex solver on the stoichiometry of each specialised solver, and the solvers
// run concurrently on worker threads.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "fitting/fitstate.h"
#include "models/generalmal.h"
#include "models/massaction.h"
#include "platform/headless/headless.h"

namespace {

// Solves a two-component model (species columns: A, B, then complexes with their A and B
// counts and overall constants) with the general solver.
std::vector<double> General(std::vector<int> nA, std::vector<int> nB, std::vector<double> K,
                            double A, double B) {
  // nA and nB need at least as many entries as K, since the loop below reads all three with one
  // index.
  int ns = int(K.size()) + 2;
  // The fill of 1.0 gives the free species A and B their constant; only the complexes are
  // overwritten below.
  std::vector<double> kas(ns + 1, 1.0), rowA(ns + 1, 0.0), rowB(ns + 1, 0.0);
  rowA[1] = 1;
  rowB[2] = 1;
  // Complex i goes to column i + 3, because columns are 1-based and A and B take the first two:
  // K[0] lands in kas[3].
  for (size_t i = 0; i < K.size(); ++i) {
    kas[i + 3] = K[i];
    rowA[i + 3] = nA[i];
    rowB[i + 3] = nB[i];
  }
  std::vector<double*> mat = {nullptr, rowA.data(), rowB.data()};
  std::vector<double> sp(ns + 1), tot(3), tgt = {0, A, B};
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_TRUE(GeneralMassActionLaw(2, ns, kas.data(), mat.data(), sp.data(), tot.data(), tgt.data(),
                                   nullptr, true));
  return sp;
}

// general is 1-based and special 0-based, hence the shift by one. The caller must list special in
// the column order of the general model, with no zero entry, as each is a divisor.
void ExpectClose(const std::vector<double>& general, const std::vector<double>& special) {
  for (size_t i = 0; i < special.size(); ++i)
    EXPECT_NEAR(general[i + 1] / special[i], 1.0, 2e-5) << "species " << i + 1;
}

}  // namespace

TEST(GeneralVsSpecialised, EveryTwoComponentModel) {
  // K · A = 1.5 and K · B = 2, so binding is partial and both free species and complexes are
  // present in comparable amounts.
  const double A = 3e-6, B = 4e-6, K = 5e5;
  double n[8];
  {
    double a, b, ab, abb, abbb;
    MassConservationABTrimer(NOCENTERPIECE, &a, &b, &ab, &abb, &abbb, &n[0], &n[1], &n[2], &n[3],
                             &n[4], A, B, K, 0.5 * K, 0.3 * K, 0, 0, 0, 0, 0, 0);
    // The trimer solver takes stepwise constants, the general one overall constants, hence the
    // running products: 5e5, 1.25e11, 1.875e16.
    ExpectClose(General({1, 1, 1}, {1, 2, 3}, {K, K * 0.5 * K, K * 0.5 * K * 0.3 * K}, A, B),
                {a, b, ab, abb, abbb});
  }
  {
    double a, b, ab, ba, bab;
    MassConservationAB1B2(NOCENTERPIECE, &a, &b, &ab, &ba, &bab, &n[0], &n[1], &n[2], &n[3], &n[4], A,
                          B, K, 2 * K, 0.5 * K * K, 0, 0, 0, 0, 0, 0);
    // ab and ba have the same stoichiometry, so only their constants K and 2K tell them apart;
    // swapping them would show as a factor of 2.
    auto g = General({1, 1, 1}, {1, 1, 2}, {K, 2 * K, 0.5 * K * K}, A, B);
    ExpectClose(g, {a, b, ab, ba, bab});
  }
  {
    double a, aa, b, bb, ab, aab, bba, aabb;
    MassConservationAABBCC2Site(NOCENTERPIECE, &a, &aa, &b, &bb, &ab, &aab, &bba, &aabb, &n[0], &n[1],
                                &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], A, B, 2e5, 1e5, K, 3 * K * K,
                                2 * K * K, 4 * K * K * K, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    // general order: A, B, AA, BB, AB, AAB, BBA, AABB
    auto g = General({2, 0, 1, 2, 1, 2}, {0, 2, 1, 1, 2, 2},
                     {2e5, 1e5, K, 3 * K * K, 2 * K * K, 4 * K * K * K}, A, B);
    // The list is reordered to match the columns above: both free species come first, then the
    // dimers, unlike the output order of the dedicated solver.
    ExpectClose(g, {a, b, aa, bb, ab, aab, bba, aabb});
  }
  {
    double a, aa, b, ab, aab, aabb;
    MassConservationAABC2Site(NOCENTERPIECE, &a, &aa, &b, &ab, &aab, &aabb, &n[0], &n[1], &n[2], &n[3],
                              &n[4], &n[5], A, B, 2e5, K, 3 * K * K, 4 * K * K * K, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0);
    auto g = General({2, 1, 2, 2}, {0, 1, 1, 2}, {2e5, K, 3 * K * K, 4 * K * K * K}, A, B);
    ExpectClose(g, {a, b, aa, ab, aab, aabb});
  }
}

TEST(GeneralVsSpecialised, MonomerDimerTetramer) {
  double c1, c2, c4, n1, n2, n4;
  MassConservationA124(NOCENTERPIECE, &c1, &c2, &c4, &n1, &n2, &n4, nullptr, 1e-5, 1e5, 1e16, 0, 0, 0,
                       0, 1, 0, 0, 0);
  // Overall constants and monomer counts per species. About 3.3e-6 M stays monomer, 2.1e-6 M sits
  // in dimers and 4.6e-6 M in tetramers, so each species weighs in the balance.
  double kas[4] = {0, 1, 1e5, 1e16}, row[4] = {0, 1, 2, 4};
  double* mat[2] = {nullptr, row};
  double sp[4], tot[2], tgt[2] = {0, 1e-5};
  ASSERT_TRUE(GeneralMassActionLaw(1, 3, kas, mat, sp, tot, tgt, nullptr, true));
  EXPECT_NEAR(sp[1] / c1, 1.0, 1e-5);
  EXPECT_NEAR(sp[3] / c4, 1.0, 1e-5);
}

TEST(GeneralVsSpecialised, UndefinedConstantsAreReportedAndCountedInFits) {
  auto& be = plat::headless::defaultBackend();
  be.clear();
  be.setAutoAcknowledge(true);
  // Only the constant of the complex is undefined; stoichiometry and totals are valid.
  double kas[4] = {0, 1, 1, std::nan("")};
  double rowA[4] = {0, 1, 0, 1}, rowB[4] = {0, 0, 1, 1};
  double* mat[3] = {nullptr, rowA, rowB};
  double sp[4], tot[3], tgt[3] = {0, 1e-6, 1e-6};
  EXPECT_FALSE(GeneralMassActionLaw(2, 3, kas, mat, sp, tot, tgt, nullptr, true));
  ASSERT_EQ(be.transcript().size(), 1u);  // no restarts around an undefined point
  EXPECT_EQ(be.transcript()[0].text, "Error in Mass Action Law Nelder-Mead");
  be.clear();
  be.setAutoAcknowledge(true);
  bInOptimization = true;
  // The count must start at zero, since it decides which of the calls below stay silent.
  MALErrorCount = 0;
  // Calls 1 to 11 are only counted; calls 12 and 13 leave the two entries expected below.
  for (int i = 1; i <= 13; ++i) GeneralMassActionLaw(2, 3, kas, mat, sp, tot, tgt, nullptr, true);
  ASSERT_EQ(be.transcript().size(), 2u);  // the first eleven were counted silently
  EXPECT_EQ(be.transcript()[0].text, "Errors in Mass Action Law Nelder-Mead");
  // These globals are shared with the tests that run later in the same program, so they are put
  // back.
  bInOptimization = false;
  MALErrorCount = 0;
  be.setAutoAcknowledge(false);
}

TEST(Threads, SolversKeepTheirProblemPerThread) {
  // Each thread solves its own series of problems; interleaved problem state would show up
  // as results that differ from the serial ones.
  auto work = [](int seed, std::vector<double>* out) {
    for (int i = 0; i < 200; ++i) {
      // A cycles through 50 values (1e-7 to 5e-6) and B through 40 (2e-7 to 8e-6), so the 200
      // steps give 200 different pairs. The seed shifts the start: seed 1 begins at A = 3.8e-6, B
      // = 2.4e-6, so the threads work on different problems at the same step.
      double A = 1e-7 * (1 + (seed * 37 + i) % 50), B = 2e-7 * (1 + (seed * 11 + i) % 40);
      double a, b, ab, abb, n[4];
      MassConservationABB(NOCENTERPIECE, &a, &b, &ab, &abb, &n[0], &n[1], &n[2], &n[3], A, B, 1e7,
                          3e6, 0, 0, 0, 0, 0, 0);
      out->push_back(a);
    }
  };
  // Sized before the threads start, so each one appends to its own vector and the pointers stay
  // valid.
  std::vector<std::vector<double>> serial(4), parallel(4);
  for (int t = 0; t < 4; ++t) work(t, &serial[t]);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, t, &parallel[t]);
  for (auto& th : threads) th.join();
  // Exact equality on purpose: the same inputs must give the same bits, and a tolerance could hide
  // slight interference between threads.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(serial[t], parallel[t]);
}
