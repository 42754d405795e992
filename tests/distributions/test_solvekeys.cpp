// A key in the solve of a large distribution: the non-negative solve and the refinement of a
// c(s) of 2 000 nodes and of a two-dimensional grid of 3 000 read the keyboard between inner
// iterations of some n² operations, so a key ends the solve at a feasible point within a few
// of them. (One inner step of the refinement took minutes between reads of the keyboard.)
#include <cmath>
#include <memory>
#include <vector>

#include "distributions/globaldist.h"
#include "kit/linsolve.h"
#include "hybridfixture.h"
#include "platform/headless/headless.h"

namespace {

class SolveKeys : public HybridTest {
 protected:
  void TearDown() override {
    FreeDistributionWorkSpace();
    nDistribSpecies = 100;
    BKBINTERRUPT = false;
    HybridTest::TearDown();
  }
  // The normal equations of one experiment on n nodes: M[p][q] = exp(-|p - q| / 8), positive
  // definite, and b = M t for a t that changes sign along the nodes, so that the non-negative
  // solution holds many nodes at zero (the solve's long case).
  void Make(int n) {
    x_ = Load(SEDVELOCITY, Times(3, 600, 300), 20, 6.0f, 0.01f);
    Slot(*x_, 1);
    x_->bIsActive = true;
    nDistribSpecies = n;
    ASSERT_TRUE(MapActiveExperiments());
    ASSERT_TRUE(AllocateDistributionWorkSpace());
    CExperiment& x = *ppMappedExperiments[1];
    std::vector<double> t(n + 1);
    for (int q = 1; q <= n; ++q) t[q] = std::sin(q / 40.0);
    x.NormalEquationSumSquareData = 1e3;
    for (int p = 1; p <= n; ++p) {
      double b = 0;
      for (int q = 1; q <= n; ++q) {
        const double m = std::exp(-std::abs(p - q) / 8.0);
        x.ppNormalEquationsMatrix[p][q] = m;
        b += m * t[q];
      }
      x.pNormalEquationsInhomo[p] = b;
    }
  }
  std::unique_ptr<CExperiment> x_;
};

TEST_F(SolveKeys, AKeyEndsTheSolveOfThousandsOfNodesWithinAFewInnerSteps) {
  auto& hb = plat::headless::defaultBackend();
  for (const int n : {2000, 3000}) {
    SCOPED_TRACE(std::to_string(n) + " nodes");
    Make(n);
    // The non-negative solve of the alternation: the key is pressed once a counted share of
    // its work is done (the whole solve is some thousand passes of n² each), and the solve reads
    // it within kNNLSPollWork more multiply-adds plus one step (a gradient of n², or a solve of
    // the passive block of at most n² + n).
    std::vector<double> A(iMaxExp + 1, 1.0), c(n + 1, 0.01);
    BKBINTERRUPT = false;
    MaxEntItercount = 0;
    const double pressAt = NNLSWork + 3 * kNNLSPollWork;
    hb.injectKeyWhen([&] { return NNLSWork >= pressAt; });
    SolveExpAmpandGlobDist(A.data(), c.data());
    const bool read = !hb.peekKey();
    hb.injectKeyWhen(nullptr);
    EXPECT_TRUE(read) << "the key was read";
    EXPECT_TRUE(BKBINTERRUPT);
    EXPECT_GE(NNLSWork, pressAt);
    EXPECT_LE(NNLSWork - pressAt, kNNLSPollWork + static_cast<double>(n) * n + n);
    EXPECT_EQ(MaxEntItercount, 0) << "the refinement took no step";
    for (int k = 1; k <= n; ++k) ASSERT_GE(c[k], 0.0) << k;
    // The refinement from a feasible start: between two reads of the keyboard lie at most
    // kDistSolvePollWork / n² + 1 inner steps, and the key ends it within the step it comes in.
    for (const int poll : {4}) {
      SCOPED_TRACE("key at read " + std::to_string(poll));
      for (int k = 1; k <= n; ++k) c[k] = std::fmax(std::sin(k / 40.0), 0.0) + 0.01;
      BKBINTERRUPT = false;
      DistSolveInnerSteps = 0;
      MaxEntItercount = 0;
      hb.injectKeyAtPoll(poll);
      MarquardLevenbergSolveDist(A.data(), c.data());
      EXPECT_TRUE(BKBINTERRUPT);
      const double perRead = kDistSolvePollWork / (static_cast<double>(n) * n) + 1;
      EXPECT_LE(DistSolveInnerSteps, poll * perRead + 1);
      EXPECT_LE(MaxEntItercount, 1);
      for (int k = 1; k <= n; ++k) ASSERT_GE(c[k], 0.0) << k;
    }
    FreeDistributionWorkSpace();
    x_.reset();
  }
}

// A key in a regularised solve is kept to the end of the run, which then says it was stopped:
// the search of the regularisation strength is not run after it (the key used to be cleared
// there, and a distribution of thousands of nodes went on for minutes), and the distribution
// left is non-negative. Without a key the same solves search their strength to the end.
TEST_F(SolveKeys, AKeyInARegularisedSolveEndsTheStrengthSearch) {
  auto& hb = plat::headless::defaultBackend();
  const int n = 80;
  Make(n);
  const float ratio = AcceptedVarianceRatio;
  AcceptedVarianceRatio = 1.1f;  // a chi-square ratio: the search runs on any number of points
  const struct {
    const char* what;
    bool (*solve)(double*, double*);
  } regularisations[] = {{"maximum entropy", MaxEntRegularization},
                         {"Tikhonov-Phillips", TikhonovRegularization}};
  for (const auto& r : regularisations) {
    SCOPED_TRACE(r.what);
    // Unkeyed first: the reads of the keyboard the whole solve makes, and its search.
    int reads = 0, searched = 0;
    for (const int stage : {0, 1, 2}) {
      const int key = stage == 0 ? 0 : stage == 1 ? 2 : reads / 2;
      SCOPED_TRACE("key at read " + std::to_string(key) + " of " + std::to_string(reads));
      std::vector<double> A(iMaxExp + 1, 1.0), c(n + 1, 0.01);
      BKBINTERRUPT = false;
      adiabrootiter = 0;
      hb.clear();
      if (key > 0) hb.injectKeyAtPoll(key);
      hb.setAutoAcknowledge(true);  // "P > 1 => interpreting P value as chi-square ratio"
      const int before = hb.pollCount();
      r.solve(A.data(), c.data());
      hb.setAutoAcknowledge(false);
      EXPECT_EQ(BKBINTERRUPT, key > 0);
      if (stage == 0) {
        reads = hb.pollCount() - before;
        searched = adiabrootiter;
        EXPECT_GT(searched, 3) << "the strength is searched";
      } else if (stage == 1) {
        EXPECT_EQ(adiabrootiter, 0) << "no search after a key in the first solve";
      } else {
        EXPECT_LT(adiabrootiter, searched) << "the search ends at the key";
        EXPECT_LE(hb.pollCount() - before, key + 1);
      }
      for (int k = 1; k <= n; ++k) ASSERT_GE(c[k], 0.0) << k;
      for (const auto& e : hb.transcript())  // "error calculating xp amplitude" of a zeroed solve
        EXPECT_FALSE(e.kind == "messagebox" && e.text.find("error") != std::string::npos) << e.text;
    }
  }
  AcceptedVarianceRatio = ratio;
  FreeDistributionWorkSpace();
  x_.reset();
}

}  // namespace
