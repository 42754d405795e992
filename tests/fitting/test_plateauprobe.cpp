// Entries a fit finds locally without effect: the probe across their range before the fit ends,
// for the restarted simplex and Marquardt-Levenberg alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "fitfixture.h"
#include "fitting/fitstate.h"
#include "fitting/plateauprobe.h"
#include "kit/winutil.h"
#include "platform/headless/headless.h"

extern bool bSimAnnealMin;
extern bool bMarquardLevenbergMin;

using namespace fittest;

namespace {

unsigned gProbeSeed = 1;
unsigned ProbeSeed() { return gProbeSeed; }

class PlateauProbeTest : public ::testing::Test {
 protected:
  EngineState state;
  bool sa = bSimAnnealMin, ml = bMarquardLevenbergMin;
  void Use(bool useml) {
    bSimAnnealMin = false;
    bMarquardLevenbergMin = useml;
  }
  // Fits p with the optimizer from b1 = 1 and b2 = 20 (a peak's place beyond the data), boxes
  // acknowledged; the ending's text.
  std::string FitFromBeyondTheData(FunctionProblem& p, bool useml) {
    Use(useml);
    gProbeSeed = 1;
    SetSeedSource(ProbeSeed);
    ResetRandomGenerators();
    auto& hb = plat::headless::defaultBackend();
    hb.clear();
    hb.setAutoAcknowledge(true);
    p.par = {0, 1.0f, 20.0f};
    EXPECT_TRUE(OptimizeProblem(p, nullptr).fitted);
    return LastFitEnding().Text();
  }
  void TearDown() override {
    bSimAnnealMin = sa;
    bMarquardLevenbergMin = ml;
  }
};

// A problem whose entries are signed (a rate's log, a slope, an unused entry) with labels.
struct SignedProblem : LeastSquaresProblem {
  std::vector<EntryDomain> Domains() override {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<EntryDomain> d(1, EntryDomain{-inf, inf, ""});
    for (int j = 1; j <= Count(); j++) d.push_back({-inf, inf, "b" + std::to_string(j)});
    return d;
  }
  // npts points of truth(x) from x0 to x1 with white Gaussian noise of sigma (seeded).
  template <class F>
  void Sample(int npts, double x0, double x1, double s, unsigned seed, F truth) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, s);
    for (int i = 0; i < npts; ++i) {
      x.push_back(x0 + (x1 - x0) * i / (npts - 1));
      y.push_back(truth(x.back()) + noise(gen));
      sigma.push_back(s);
    }
  }
};

}  // namespace

// y = a·(1 − exp(−10^L·x)) on data that rise with rate 1 (L = 0) over x from 1 to 10, fitted
// from L = 2, where every point has risen already and the rate has no effect: a constant that
// misses the data. Both optimizers probe L across its range before they end, find the rise and
// go on to the optimum; neither names L undetermined.
TEST_F(PlateauProbeTest, AFitStartedOnARatesPlateauGoesOnToTheOptimum) {
  FITTOL = 0.001f;
  SignedProblem p;
  p.Sample(200, 1.0, 10.0, 0.01, 5, [](double x) { return 1 - std::exp(-x); });
  p.model = [](double x, const std::vector<float>& b) { return b[1] * (1 - std::exp(-std::pow(10.0, b[2]) * x)); };
  for (bool useml : {false, true}) {
    for (unsigned seed : {1u, 2u}) {
      SCOPED_TRACE(std::string(useml ? "Marquardt-Levenberg" : "simplex") + ", seed " + std::to_string(seed));
      Use(useml);
      gProbeSeed = seed;
      SetSeedSource(ProbeSeed);
      ResetRandomGenerators();
      p.par = {0, 0.9f, 2.0f};
      p.evaluations = 0;
      ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
      EXPECT_NEAR(p.par[2], 0.0, 0.01);  // its standard error is about 0.002
      EXPECT_NEAR(p.par[1], 1.0, 0.005);
      EXPECT_LT(p.evaluations, 400);
      EXPECT_EQ(LastFitEnding().Text(), "");
    }
  }
}

// b1 + b2·x with b2 = 0.1 ± 0.3 (a signed entry near 0, its error above its magnitude) and an
// entry b3 the model does not use, on residuals correlated from point to point (lag-1 0.5) and
// within their noise. b2 changes chi-square by some eleven units over one unit of its scale:
// determined, not named; b3 is named, and the correlated residuals alone make no "not
// converged".
TEST_F(PlateauProbeTest, ASignedEntryNearZeroIsDeterminedAndOnlyTheEntryWithoutEffectIsNamed) {
  FITTOL = 0.001f;
  SignedProblem p;
  std::mt19937 gen(11);
  std::normal_distribution<double> noise(0.0, 1.0);
  double e = 0;
  for (int i = 0; i < 200; ++i) {
    p.x.push_back(-1.0 + 2.0 * i / 199);
    e = 0.5 * e + std::sqrt(0.75) * noise(gen);
    p.y.push_back(2.0 + 0.1 * p.x.back() + 2.5 * e);
    p.sigma.push_back(2.5);
  }
  p.model = [](double x, const std::vector<float>& b) { return b[1] + b[2] * x; };
  for (bool useml : {false, true}) {
    SCOPED_TRACE(useml ? "Marquardt-Levenberg" : "simplex");
    Use(useml);
    p.par = {0, 1.8f, 0.2f, 0.5f};
    ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
    const std::string ending = LastFitEnding().Text();
    EXPECT_NE(ending.find("left undetermined by the data: b3"), std::string::npos) << ending;
    EXPECT_EQ(ending.find("b2"), std::string::npos) << ending;
    EXPECT_EQ(ending.find("not converged"), std::string::npos) << ending;
  }
}

// b1 + floor(b2)·x: b2 acts in whole steps only, its chi-square flat between them. With the
// data sixty steps from the start, each probe finds a lower point further out and
// Marquardt-Levenberg goes on from it; when its probes are spent short of the optimum (the last
// one still finding a lower point) it says "not converged" rather than naming b2 undetermined.
// Started one step from the optimum of data six steps up, it gets there by a probe and ends
// with nothing to say.
TEST_F(PlateauProbeTest, MarquardtLevenbergOutOfProbesShortOfTheOptimumSaysNotConverged) {
  FITTOL = 0.001f;
  SignedProblem p;
  p.model = [](double x, const std::vector<float>& b) { return b[1] + std::floor(b[2]) * x; };
  Use(true);
  auto& hb = plat::headless::defaultBackend();
  for (const float start : {0.5f, 5.5f}) {
    SCOPED_TRACE(start);
    const double slope = start < 1.0f ? 60.0 : 6.0;
    p.x.clear(), p.y.clear(), p.sigma.clear();
    p.Sample(100, 0.0, 1.0, 0.1, 3, [slope](double x) { return 1.0 + slope * x; });
    hb.clear();
    if (start < 1.0f) hb.expectMessageBox("Marquardt-Levenberg stopped after 4 probes", plat::IDOK);
    p.par = {0, 1.0f, start};
    ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
    EXPECT_EQ(hb.pendingAnswers(), 0u);
    const std::string ending = LastFitEnding().Text();
    EXPECT_EQ(ending.find("left undetermined"), std::string::npos) << ending;
    if (start < 1.0f) {
      EXPECT_LT(p.par[2], 59.0f);
      EXPECT_NE(ending.find("(b2), each finding a point lower in chi-square: not converged"), std::string::npos)
          << ending;
    } else {
      EXPECT_EQ(std::floor(p.par[2]), 6.0f);
      EXPECT_EQ(ending, "");
    }
  }
}

// b1·exp(−((x − b2)/0.5)²) on data over x from 0 to 16 with a large peak at 5 and a small one
// at 15, started at b2 = 20, beyond the data, where neither entry has an effect. The probe of b2
// finds the small peak one scale (5) away first: a fit going on from there ends in its false
// basin. It finds the large one at a quarter of b2, where a ladder doubling from two scales to
// four steps over it, and goes on from that lowest point to the optimum. Beside it the same fit
// of data without any peak: no probed point is lower, the probe does not move b2 into the data,
// and b2 is named undetermined with no "not converged".
TEST_F(PlateauProbeTest, TheFitGoesOnFromTheLowestProbedPointNotTheFirstLowerOne) {
  FITTOL = 0.001f;
  auto peak = [](double x, double at) { return std::exp(-std::pow((x - at) / 0.5, 2)); };
  for (bool useml : {false, true}) {
    for (bool peaks : {true, false}) {
      SCOPED_TRACE(std::string(useml ? "Marquardt-Levenberg" : "simplex") + (peaks ? ", two peaks" : ", no peak"));
      SignedProblem p;
      p.Sample(200, 0.0, 16.0, 0.02, 7, [&](double x) { return peaks ? peak(x, 5) + 0.3 * peak(x, 15) : 0.0; });
      p.model = [&](double x, const std::vector<float>& b) { return b[1] * peak(x, b[2]); };
      const std::string ending = FitFromBeyondTheData(p, useml);
      EXPECT_EQ(ending.find("not converged"), std::string::npos) << ending;
      if (peaks) {
        EXPECT_NEAR(p.par[2], 5.0, 0.01);
        EXPECT_NEAR(p.par[1], 1.0, 0.02);
        EXPECT_EQ(ending, "");
      } else {
        EXPECT_GT(p.par[2], 17.0f);
        EXPECT_NE(ending.find("left undetermined by the data"), std::string::npos) << ending;
        EXPECT_NE(ending.find("b2"), std::string::npos) << ending;
      }
    }
  }
}

namespace {

// Entries with labels "b1", "b2", ...: signed, except those given a span (the extent of their
// quantity in this analysis) or a floor at 0 where an answer can lie (an absent loading).
struct DomainProblem : SignedProblem {
  std::vector<double> span;  // 1-based; 0: none
  int floored = 0;           // the entry kept at 0 or more, written back as the clamp does
  std::function<bool(const std::vector<float>&)> uncomputable;  // where the model's solver gives up
  std::vector<EntryDomain> Domains() override {
    std::vector<EntryDomain> d = SignedProblem::Domains();
    for (int j = 1; j <= Count(); j++) {
      if (j < static_cast<int>(span.size())) d[j].span = span[j];
      if (j == floored) d[j].lo = 0.0, d[j].answerAtLo = true;
    }
    return d;
  }
  void Unpack(float* v) override {
    if (floored) v[floored] = std::max(0.0f, v[floored]);
    SignedProblem::Unpack(v);
  }
  float Evaluate(float* v, ZEZIWindow* w) override {
    Unpack(v);
    if (uncomputable && uncomputable(par)) {
      RaiseSolverFailure("the solver gave up");
      return 0.0f;
    }
    return SignedProblem::Evaluate(v, w);
  }
};

}  // namespace

// Heats h·g(x) on a baseline b2 of about −67 ± 40 (the data span some 9 000) and an entry b3
// the model does not use, both given the span of the data as their range. b2 lies within a
// quarter of its own value of 0 in its errors' terms, but across the span of the data it is
// determined: neither optimizer names it; b3 is named.
TEST_F(PlateauProbeTest, ABaselineIsJudgedAcrossTheSpanOfTheDataNotItsOwnValue) {
  FITTOL = 0.001f;
  DomainProblem p;
  p.Sample(25, 0.0, 2.5, 100.0, 9, [](double x) { return -9000.0 / (1 + std::exp(6 * (x - 1))) - 67; });
  p.model = [](double x, const std::vector<float>& b) { return b[1] / (1 + std::exp(6 * (x - 1))) + b[2]; };
  p.span = {0, 0, 9000, 9000};
  for (bool useml : {false, true}) {
    SCOPED_TRACE(useml ? "Marquardt-Levenberg" : "simplex");
    Use(useml);
    p.par = {0, -8000.0f, -300.0f, 0.0f};
    ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
    const std::string ending = LastFitEnding().Text();
    EXPECT_NE(ending.find("left undetermined by the data: b3"), std::string::npos) << ending;
    EXPECT_EQ(ending.find("b2"), std::string::npos) << ending;
    EXPECT_EQ(ending.find("not converged"), std::string::npos) << ending;
    EXPECT_NEAR(p.par[2], -67.0, 120.0);
  }
}

// y = b1 + b2·x with b2 a loading kept at 0 or more, on data whose slope lies below 0: by about
// one standard error both optimizers end with b2 on 0 and one note, "at its limit 0 (the data
// favour a value beyond it)", nothing named undetermined; by about four (releasing b2 would
// lower the chi-square by 13.6 units, more than noise explains) the data are not fitted under
// the bound, and both say so, not converged. Beside it, data of slope 0.3 end with b2 there and
// nothing said.
TEST_F(PlateauProbeTest, AnAbsentLoadingEndsOnItsBoundWithOneNote) {
  FITTOL = 0.001f;
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  for (double slope : {-0.03, -0.12, 0.3}) {
    DomainProblem p;
    p.Sample(100, 0.0, 1.0, 0.1, 5, [slope](double x) { return 1.0 + slope * x; });
    p.model = [](double x, const std::vector<float>& b) { return b[1] + b[2] * x; };
    p.floored = 2;
    for (bool useml : {false, true}) {
      SCOPED_TRACE(std::string(useml ? "Marquardt-Levenberg" : "simplex") + ", slope " + std::to_string(slope));
      Use(useml);
      p.par = {0, 1.2f, 0.2f};
      ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
      const std::string ending = LastFitEnding().Text();
      if (slope > 0) {
        EXPECT_EQ(ending, "");
        EXPECT_NEAR(p.par[2], slope, 0.1);
      } else if (slope < -0.1) {
        EXPECT_EQ(ending,
                  "stopped at the limit 0 of b2, the data favouring a value beyond it by 13.6 units of chi-square, "
                  "more than their noise explains: not converged");
        EXPECT_NEAR(p.par[2], 0.0f, 1e-6f);
      } else {
        EXPECT_EQ(ending, "b2 at its limit 0 (the data favour a value beyond it)");
        EXPECT_NEAR(p.par[2], 0.0f, 1e-6f);
      }
    }
  }
}

// The fit of b1·peak(x − b2) started beyond the data at b2 = 20 (the probe's values then pass
// through b2 = 0 and below, where this model's solver gives up): a point that cannot be
// computed is no lower point, and the fit ends as it would without it. With a peak in the data
// the probe finds it and the fit reaches it; without one b2 (and the amplitude beside it) is
// named undetermined, and neither fit says the model could not be computed.
TEST_F(PlateauProbeTest, AProbedPointTheModelCannotBeComputedAtIsNoLowerPoint) {
  FITTOL = 0.001f;
  auto peak = [](double x, double at) { return std::exp(-std::pow((x - at) / 0.5, 2)); };
  for (bool useml : {false, true}) {
    for (bool peaks : {true, false}) {
      SCOPED_TRACE(std::string(useml ? "Marquardt-Levenberg" : "simplex") + (peaks ? ", a peak" : ", no peak"));
      DomainProblem p;
      p.Sample(200, 0.0, 16.0, 0.02, 7, [&](double x) { return peaks ? peak(x, 5) : 0.0; });
      p.model = [&](double x, const std::vector<float>& b) { return b[1] * peak(x, b[2]); };
      p.uncomputable = [](const std::vector<float>& b) { return b[2] <= 0.0f; };
      const std::string ending = FitFromBeyondTheData(p, useml);
      EXPECT_EQ(ending.find("could not be computed"), std::string::npos) << ending;
      EXPECT_EQ(ending.find("not converged"), std::string::npos) << ending;
      if (peaks) {
        EXPECT_NEAR(p.par[2], 5.0, 0.01);
        EXPECT_EQ(ending, "");
      } else {
        EXPECT_NE(ending.find("left undetermined by the data: "), std::string::npos) << ending;
        EXPECT_NE(ending.find("b2 ("), std::string::npos) << ending;
      }
    }
  }
}
