// A key in the solve of a large distribution: the non-negative solve and the refinement read the
// keyboard between inner iterations of some n² operations and along the rows of their sums, so a
// key ends the solve at a feasible point within a few of them. (One inner step of the refinement
// took minutes between reads of the keyboard at 2 000 nodes; the refinement's sums took seconds.)
// The reads are counted in work, so a small grid with the poll work lowered in proportion shows
// those of thousands of nodes: the poll work of 2e7 is five times the n² of 2 000 nodes, 2e5 that
// of 200.
#include <cmath>
#include <functional>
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
    KeyPollWork = 2e7;
    TikhAlpha = 0;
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

TEST_F(SolveKeys, AKeyEndsTheSolveWithinItsPollWorkAndAFewInnerSteps) {
  auto& hb = plat::headless::defaultBackend();
  KeyPollWork = 2e5;
  for (const int n : {200, 300}) {
    SCOPED_TRACE(std::to_string(n) + " nodes");
    Make(n);
    // The non-negative solve of the alternation: the key is pressed once a counted share of
    // its work is done (the whole solve is some hundred passes of n² each), and the solve reads
    // it within KeyPollWork more multiply-adds plus one step (a gradient of n², or a solve of
    // the passive block of at most n² + n).
    std::vector<double> A(iMaxExp + 1, 1.0), c(n + 1, 0.01);
    BKBINTERRUPT = false;
    MaxEntItercount = 0;
    const double pressAt = NNLSWork + 3 * KeyPollWork;
    hb.injectKeyWhen([&] { return NNLSWork >= pressAt; });
    SolveExpAmpandGlobDist(A.data(), c.data());
    const bool read = !hb.peekKey();
    hb.injectKeyWhen(nullptr);
    EXPECT_TRUE(read) << "the key was read";
    EXPECT_TRUE(BKBINTERRUPT);
    EXPECT_GE(NNLSWork, pressAt);
    EXPECT_LE(NNLSWork - pressAt, KeyPollWork + static_cast<double>(n) * n + n);
    EXPECT_EQ(MaxEntItercount, 0) << "the refinement took no step";
    for (int k = 1; k <= n; ++k) ASSERT_GE(c[k], 0.0) << k;
    // The refinement from a feasible start: between two reads of the keyboard lie at most
    // KeyPollWork / n² + 1 inner steps, and the key ends it within the step it comes in. The key
    // is pressed once the first step's walk has done a few reads' worth of inner steps.
    for (int k = 1; k <= n; ++k) c[k] = std::fmax(std::sin(k / 40.0), 0.0) + 0.01;
    BKBINTERRUPT = false;
    DistSolveInnerSteps = 0;
    MaxEntItercount = 0;
    const double perRead = KeyPollWork / (static_cast<double>(n) * n) + 1;
    const long stepAt = static_cast<long>(3 * perRead);
    hb.injectKeyWhen([&] { return DistSolveInnerSteps >= stepAt; });
    MarquardLevenbergSolveDist(A.data(), c.data());
    const bool readInWalk = !hb.peekKey();
    hb.injectKeyWhen(nullptr);
    EXPECT_TRUE(readInWalk) << "the key was read";
    EXPECT_TRUE(BKBINTERRUPT);
    EXPECT_LE(DistSolveInnerSteps, stepAt + perRead + 1);
    EXPECT_LE(MaxEntItercount, 1);
    for (int k = 1; k <= n; ++k) ASSERT_GE(c[k], 0.0) << k;
    FreeDistributionWorkSpace();
    x_.reset();
  }
}

// The refinement's sums and curvatures (some n² multiply-adds per pass, several passes between
// two inner steps: seconds at 3 000 nodes) read the keyboard along their rows. With the poll work
// lowered to a row, each pass of n rows reads it about n times; a key pressed inside a pass ends
// the sums within a row, and the refinement then takes no step. The polls change no number: the
// refinement without a key ends where it ends with the poll work of the program.
TEST_F(SolveKeys, TheRefinementsSumsReadTheKeyboardAlongTheirRows) {
  auto& hb = plat::headless::defaultBackend();
  const int n = 200;
  Make(n);
  ASSERT_TRUE(CalculateSecondDerivativeMatrix());
  std::vector<double> A(iMaxExp + 1, 1.0), start(n + 1);
  for (int k = 1; k <= n; ++k) start[k] = std::fmax(std::sin(k / 40.0), 0.0) + 0.01;
  for (const double alpha : {0.0, 1e-3}) {
    SCOPED_TRACE(alpha > 0 ? "Tikhonov" : "plain");
    TikhAlpha = alpha;
    // Unkeyed, with the program's poll work and with a read every row: the same refinement.
    std::vector<double> plain = start, rowwise = start;
    KeyPollWork = 2e7;
    BKBINTERRUPT = false;
    MarquardLevenbergSolveDist(A.data(), plain.data());
    const int steps = MaxEntItercount;
    KeyPollWork = n;
    MarquardLevenbergSolveDist(A.data(), rowwise.data());
    EXPECT_FALSE(BKBINTERRUPT);
    EXPECT_EQ(MaxEntItercount, steps);
    EXPECT_GT(steps, 1) << "the refinement takes steps";
    for (int k = 1; k <= n; ++k) ASSERT_EQ(plain[k], rowwise[k]) << k;
    // A pass of n rows reads the keyboard about n times: the curvature's passes and the sums'
    // (the sums' loop over the nodes is a row of n only with the Tikhonov term).
    std::vector<double> c = start;
    int polls = hb.pollCount();
    InitializeCurvature(A.data(), c.data());
    EXPECT_GE(hb.pollCount() - polls, 2 * n) << "the curvature's rows";
    double chisq = 0;
    polls = hb.pollCount();
    MaxEntmrqcof(c.data(), MLCurvatureAlpha, MLGradientBeta, &chisq);
    EXPECT_GE(hb.pollCount() - polls, (alpha > 0 ? 3 : 1) * n) << "the sums' rows";
    // A key inside a pass ends it within a row: the curvature's copy of the global matrix (after
    // two passes of n² counted whole; its writes count as fresh memory), the products M c of the
    // sums (after three).
    for (const double share : {0.25, 0.75}) {
      SCOPED_TRACE(share);
      const struct {
        const char* what;
        double at;
        std::function<void()> run;
      } passes[] = {{"curvature", 2.0 * n * n + share * kKeyPollTouchWork * n * (n + 1) / 2,
                     [&] { InitializeCurvature(A.data(), c.data()); }},
                    {"sums", 3.0 * n * n + share * n * n,
                     [&] { MaxEntmrqcof(c.data(), MLCurvatureAlpha, MLGradientBeta, &chisq); }},
                    {"refinement", 2.0 * n * n + share * kKeyPollTouchWork * n * (n + 1) / 2,
                     [&] { MarquardLevenbergSolveDist(A.data(), c.data()); }}};
      for (const auto& pass : passes) {
        SCOPED_TRACE(pass.what);
        c = start;
        BKBINTERRUPT = false;
        MaxEntItercount = 0;
        const double pressAt = DistSolveWork + pass.at;
        hb.injectKeyWhen([&] { return DistSolveWork >= pressAt; });
        pass.run();
        const bool read = !hb.peekKey();
        hb.injectKeyWhen(nullptr);
        EXPECT_TRUE(read) << "the key was read";
        EXPECT_TRUE(BKBINTERRUPT);
        EXPECT_LE(DistSolveWork - pressAt, KeyPollWork + kKeyPollTouchWork * n) << "within a row of the key";
        EXPECT_EQ(MaxEntItercount, 0) << "no step";
        for (int k = 1; k <= n; ++k) ASSERT_GE(c[k], 0.0) << k;
      }
    }
  }
  x_.reset();
}

// The weighting of an experiment's normal equations and the copy of the global ones before a
// non-negative solve (some hundred megabytes at a few thousand nodes) read the keyboard every 64
// rows: a key there ends the run before the solve, which takes no step and leaves the
// distribution as it was. Without a key both read it n / 64 times and the solve runs.
TEST_F(SolveKeys, TheWeightingAndTheCopyBeforeASolveReadTheKeyEvery64Rows) {
  auto& hb = plat::headless::defaultBackend();
  const int n = 200;
  Make(n);
  CExperiment& x = *ppMappedExperiments[1];
  for (const bool key : {false, true}) {
    SCOPED_TRACE(key ? "key" : "no key");
    BKBINTERRUPT = false;
    hb.clear();
    if (key) hb.injectKeyAtPoll(2);
    const int before = hb.pollCount();
    x.WeightNormalEquations();
    EXPECT_EQ(hb.pollCount() - before, key ? 2 : n / 64);
    EXPECT_EQ(BKBINTERRUPT, key);
    BKBINTERRUPT = false;
    std::vector<double> A(iMaxExp + 1, 1.0), c(n + 1, 0.5);
    const double work = NNLSWork;
    if (key) hb.injectKeyAtPoll(2);
    const int copy = hb.pollCount();
    CalculateDistConstantC(A.data(), c.data(), 0);
    EXPECT_EQ(BKBINTERRUPT, key);
    if (key) {
      EXPECT_EQ(hb.pollCount() - copy, 2);
      EXPECT_EQ(NNLSWork, work) << "no solve";
      for (int k = 1; k <= n; ++k) ASSERT_EQ(c[k], 0.5) << k;
    } else {
      EXPECT_GE(hb.pollCount() - copy, n / 64);
      EXPECT_GT(NNLSWork, work) << "the solve ran";
    }
  }
  x_.reset();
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
