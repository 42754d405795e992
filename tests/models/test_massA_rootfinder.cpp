/*
 * Drives the Brent root searches and the counted error messages with small functions whose roots,
 * or lack of them, are known. Whether a message appeared is read from the transcript of the
 * headless backend. Error flags, the message counter and the transcript are global, so the fixture
 * resets them before each test and the expected counts start from zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fitting/fitstate.h"
#include "models/massaction.h"
#include "platform/headless/headless.h"

namespace {

int CountMessages(const std::string& text) {
  int n = 0;
  for (const auto& e : plat::headless::defaultBackend().transcript())
    if (e.kind == "messagebox" && e.text == text) ++n;
  return n;
}

double Cubic(double x) { return x * x * x - 2.0; }
// At least 1 everywhere, so no interval has a sign change.
double AlwaysPositive(double x) { return x * x + 1.0; }
double NeverConverges(double x) { return x < 0.3 ? -1.0 : 1.0; }  // jump: Brent bisects to it

struct MessageFixture : ::testing::Test {
  void SetUp() override {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    zbrenthiprecerror = false;
    zbrenthiprecwarned = false;
    bInOptimization = false;
    MALErrorCount = 0;
  }
  void TearDown() override { plat::headless::defaultBackend().setAutoAcknowledge(false); }
};

}  // namespace

TEST_F(MessageFixture, BrentFindsRootToAbsoluteTolerance) {
  double r = zbrenthiprec(Cubic, 0.0, 3.0, 1e-14);
  EXPECT_NEAR(r, std::cbrt(2.0), 1e-14);
  EXPECT_FALSE(zbrenthiprecerror);
  EXPECT_EQ(plat::headless::defaultBackend().transcript().size(), 0u);
}

TEST_F(MessageFixture, MissingBracketIsReportedEachTimeAndStillReturnsANumber) {
  double r = zbrenthiprec(AlwaysPositive, 1.0, 2.0, 1e-10);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_TRUE(zbrenthiprecerror);
  // Unlike the iteration limit message, this one is not silenced after its first appearance.
  zbrenthiprec(AlwaysPositive, 1.0, 2.0, 1e-10);
  EXPECT_EQ(CountMessages("Root must be bracketed in zbrenthiprec"), 2);
}

TEST_F(MessageFixture, IterationLimitMessageShownOncePerRun) {
  // A tolerance below the spacing of doubles cannot be met: the search runs 1000 iterations.
  double r1 = zbrenthiprec(NeverConverges, 0.0, 1.0, 0.0);
  zbrenthiprec(NeverConverges, 0.0, 1.0, 0.0);
  EXPECT_NEAR(r1, 0.3, 1e-15);
  EXPECT_EQ(CountMessages("Maximum number of iterations exceeded in zbrenthiprec"), 1);
  zbrenthiprecwarned = false;  // what Global Run and Global Fit do at their start
  zbrenthiprec(NeverConverges, 0.0, 1.0, 0.0);
  EXPECT_EQ(CountMessages("Maximum number of iterations exceeded in zbrenthiprec"), 2);
}

TEST_F(MessageFixture, CountedMessagesAreSilentForElevenOccurrencesInAFit) {
  bInOptimization = true;
  int shown = 0;
  for (int i = 1; i <= 13; ++i) shown += CountedErrorMessage(&MALErrorCount, MALMaxErrorCount, "x");
  EXPECT_EQ(shown, 2);  // the twelfth and thirteenth
  bInOptimization = false;
  // Outside a fit the message appears at once and the counter returns to zero, which brings the
  // total to 2 + 1 = 3.
  EXPECT_TRUE(CountedErrorMessage(&MALErrorCount, MALMaxErrorCount, "x"));
  EXPECT_EQ(MALErrorCount, 0);
  EXPECT_EQ(CountMessages("x"), 3);
}

namespace {
// The root 3.7e-25 is over a million times smaller than the absolute tolerance of 1e-18 used
// below, yet the function is steep enough there to locate it.
double TinyRoot(double x) { return std::cbrt(x) - std::cbrt(3.7e-25); }
}  // namespace

TEST_F(MessageFixture, RelativeSearchResolvesRootsFarBelowTheAbsoluteTolerance) {
  double plain = zbrenthiprec(TinyRoot, 0.0, 1e-6, 1e-18);
  double relative = zbrentrelative(TinyRoot, 0.0, 1e-6, 1e-18);
  EXPECT_GT(std::fabs(plain - 3.7e-25) / 3.7e-25, 1e-3);  // absolute tolerance alone: no digits
  // An error of 1e-33 is about 3e-9 of the root.
  EXPECT_NEAR(relative, 3.7e-25, 1e-33);
}
