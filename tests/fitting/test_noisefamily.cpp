// The false-alarm rate of the noise check on fits of the right model to white noise. Compiled
// with optimisation (CMakeLists.txt), unlike the other test sources: its 40 000 fits are made
// here, in the test's own code, and took 9 to 21 processor-seconds at -O0.
#include <gtest/gtest.h>

#include "experiments/xpnoisecheck.h"
#include "../../bench/whitenoisefits.h"

namespace {

// The whole judgment of fits of the right model to white noise at the noise it is weighted by
// (bench/whitenoisefits.h: a line fitted back to each of two experiments, 12 scans of 60 points
// beside 20 scans of 3). The 3-point scans cannot alarm (z at most sqrt(2)) and do not count
// towards the serial family: its 14 tests alarm at z 3.80 each, where counting them (34 tests)
// gave 4.02; the chi-square family, one test per experiment, at 3.29. Over 40 000 such fits each
// family alarms at most at its stated 1e-3, and both together at most at kFitFalseAlarm: at the
// stated rates 40 and 80 alarms are expected, and more than 62 (or 110) has a chance below 1e-3
// under them. The fitted line leaves the residuals nearer the model than the noise, so the
// chi-square family runs below its bound (bench_noisefamily: 6.5e-4, 26 alarms expected here;
// 9.7e-4 on the noise itself), but not far below: fewer than 12 alarms (a chance below 1e-3 at
// that rate) is a threshold set too high, a test that has lost its power. White noise at its
// true noise gets no other warning.
TEST(NoiseFamily, AFitOnWhiteNoiseAlarmsAtItsStatedRate) {
  EXPECT_NEAR(SerialFamilyAlarmZ(whitenoise::SerialTestPairs()), 3.80, 0.005);
  EXPECT_NEAR(SerialAlarmZ(2), 3.29, 0.005);
  const whitenoise::Alarms a = whitenoise::CountAlarms(40000, 2027);
  EXPECT_LE(a.serial, 62);
  EXPECT_LE(a.excess, 62);
  EXPECT_GE(a.excess, 12);
  EXPECT_LE(a.either, 110);
  EXPECT_GT(a.either, a.excess);  // the serial family alarms on fits of its own too
  EXPECT_EQ(a.warned, a.either);
}

}  // namespace
