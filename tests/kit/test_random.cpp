#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/gausdev.h"
#include "kit_fixture.h"
#include "testseed.h"

namespace {
unsigned int seed777() { return 777; }
unsigned int seed4242() { return 4242; }

// Installs a fixed seed and fresh generators; the test program's seed again afterwards.
class RandomTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    SetSeedSource(seed777);
    ResetRandomGenerators();
  }
  void TearDown() override {
    RestartTestGenerators();
    KitTest::TearDown();
  }
};
}  // namespace

// Expected words computed independently from the generator's definition with Python integers
// (modulo 2^32), not with this code.
TEST_F(RandomTest, Ranlim32IsBitExact) {
  Ranlim32 r(12345);
  const std::uint32_t expect[4] = {2879372732u, 1513455160u, 4101140625u, 1615574606u};
  for (std::uint32_t e : expect) EXPECT_EQ(r.int32(), e);
  Ranlim32 z(0);
  EXPECT_EQ(z.int32(), 1389342611u);
  EXPECT_EQ(z.int32(), 3299180787u);
  Ranlim32 d(12345);
  EXPECT_EQ(d.doub(), 2879372732u * 2.32830643653869629e-10);
  for (int i = 0; i < 1000; ++i) {
    double x = d.doub();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
}

TEST_F(RandomTest, GaussianPairsAndTheCachedDeviate) {
  // Seed 777: the first accepted polar pair gives s2·fac = 1.0590615470409344 (returned) and
  // s1·fac = 1.2384371215307022 (cached in single precision: 1.2384371757507324), computed
  // independently with Python.
  EXPECT_FLOAT_EQ(gausdev(1.0f), 1.0590615272521973f);
  EXPECT_FLOAT_EQ(gausdev(3.0f), 3.0f * 1.2384371757507324f);  // cached, scaled by the new sigma
  ResetRandomGenerators();
  EXPECT_EQ(gausdev(0.0f), 0.0f);                          // draws the pair
  EXPECT_FLOAT_EQ(gausdev(1.0f), 1.2384371757507324f);     // uses the cached deviate
  ResetRandomGenerators();
  EXPECT_NEAR(dgausdev(1.0), 1.0590615470409344, 1e-14);  // its own generator, same seed
  EXPECT_EQ(dgausdev(2.0), 2.0 * 1.2384371757507324);       // the single-precision cache

  // Moments over many deviates.
  ResetRandomGenerators();
  const int n = 40000;
  double s = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    double g = gausdev(2.0f);
    s += g;
    s2 += g * g;
  }
  EXPECT_NEAR(s / n, 0.0, 0.04);
  EXPECT_NEAR(s2 / n, 4.0, 0.12);

  // Seeded runs repeat.
  SetSeedSource(seed4242);
  ResetRandomGenerators();
  std::vector<float> first;
  for (int i = 0; i < 5; ++i) first.push_back(gausdev(1.0f));
  ResetRandomGenerators();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(gausdev(1.0f), first[i]);
}

TEST_F(RandomTest, Ran1ShuffleTable) {
  // Park-Miller with a 32-entry shuffle from seed −1, computed independently with Python.
  long idum = -1;
  const float expect[4] = {0.4159993529319763f, 0.09196489304304123f, 0.7564104795455933f,
                           0.5297002196311951f};
  for (float e : expect) EXPECT_EQ(ran1(&idum), e);
  EXPECT_EQ(idum, 1617819336);
  idum = -1;  // a negative value re-initialises: the same sequence
  for (float e : expect) EXPECT_EQ(ran1(&idum), e);
  long zero = 0;  // 0 behaves as 1, and so as −1
  EXPECT_EQ(ran1(&zero), expect[0]);
  for (int i = 0; i < 10000; ++i) {
    float x = ran1(&idum);
    ASSERT_GT(x, 0.0f);
    ASSERT_LT(x, 1.0f);
  }
}

TEST_F(RandomTest, UniformRangeAndEndPositions) {
  for (int i = 0; i < 1000; ++i) {
    double x = randminmax(-2.0f, 3.0f);
    ASSERT_GE(x, -2.0);
    ASSERT_LT(x, 3.0);
  }
  // floor(randminmax(1, 5) + 0.5) reaches the ends with half the probability of the interior:
  // 1/8 for 1 and 5, 1/4 for 2, 3 and 4.
  std::vector<int> count(7, 0);
  const int n = 80000;
  for (int i = 0; i < n; ++i) ++count[static_cast<int>(std::floor(randminmax(1.0f, 5.0f) + 0.5))];
  EXPECT_EQ(count[0] + count[6], 0);
  EXPECT_NEAR(count[1] / double(n), 0.125, 0.006);
  EXPECT_NEAR(count[5] / double(n), 0.125, 0.006);
  EXPECT_NEAR(count[3] / double(n), 0.25, 0.008);
}

TEST_F(RandomTest, RandomOrders) {
  std::vector<int> order(21, 0);
  EXPECT_EQ(DiscreteRandomOrderArray(order.data(), 1, 20, 0.0f), 1);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(order[i], i);  // no random phase: identity

  for (int trial = 0; trial < 20; ++trial) {
    std::fill(order.begin(), order.end(), 0);
    ASSERT_EQ(DiscreteRandomOrderArray(order.data(), 3, 20, 0.8f), 1);
    std::vector<int> sorted(order.begin() + 1, order.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sorted[i], i + 1);  // a permutation of 1..20
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 2);
  }
  order[7] = 99;
  EXPECT_EQ(DiscreteRandomOrderArray(order.data(), 7, 7, 0.8f), 1);
  EXPECT_EQ(order[7], 7);
  EXPECT_EQ(DiscreteRandomOrderArray(order.data(), 0, 7, 0.8f), 0);
  EXPECT_EQ(DiscreteRandomOrderArray(nullptr, 1, 7, 0.8f), 0);
  EXPECT_EQ(DiscreteRandomOrderArray(order.data(), 5, 4, 0.8f), 0);

  std::vector<int> five = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(DiscreteRandomOrderArrayShuffle(five.data(), 1, 5, 0.1f), 1);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(five[i], i);  // floor(0.5) = 0 attempts
  std::vector<int> many(101);
  for (int i = 0; i <= 100; ++i) many[i] = i;
  EXPECT_EQ(DiscreteRandomOrderArrayShuffle(many.data(), 1, 100, 0.5f), 1);
  std::vector<int> sorted(many.begin() + 1, many.end());
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(sorted[i], i + 1);
  EXPECT_NE(many, [] { std::vector<int> id(101); for (int i = 0; i <= 100; ++i) id[i] = i; return id; }());
  EXPECT_EQ(DiscreteRandomOrderArrayShuffle(many.data(), 0, 100, 0.5f), 0);
  EXPECT_EQ(DiscreteRandomOrderArrayShuffle(nullptr, 1, 100, 0.5f), 0);
}

// A given seed wins over the clock and the seed source and restarts every generator, so the
// same calls give the same numbers; the seed in use is named for reports.
TEST_F(RandomTest, AGivenSeedRepeatsEveryGenerator) {
  auto draw = [] {
    std::vector<double> v;
    for (int i = 0; i < 5; ++i) v.push_back(gausdev(1.0f));
    for (int i = 0; i < 5; ++i) v.push_back(dgausdev(1.0));
    for (int i = 0; i < 5; ++i) v.push_back(randminmax(0.0f, 1.0f));
    return v;
  };
  SetRandomSeed(31);
  const unsigned int epoch = SeedEpoch();
  const std::vector<double> first = draw();
  draw();  // the generators run on ...
  SetRandomSeed(31);  // ... and start again
  EXPECT_NE(SeedEpoch(), epoch);
  EXPECT_EQ(draw(), first);
  EXPECT_EQ(GetSeed(), 31u);
  EXPECT_TRUE(SeedIsGiven());
  EXPECT_STREQ(SeedText(), "random seed 31 (given)");
  SetRandomSeed(32);
  EXPECT_NE(draw(), first);
  ClearRandomSeed();
  EXPECT_FALSE(SeedIsGiven());
  EXPECT_EQ(GetSeed(), 777u);  // the seed source again
  EXPECT_STREQ(SeedText(), "random seed 777 (clock)");
}

// A stream of its own gives the polar pairs of its seed (the same values as above, computed
// independently with Python), keeps the second deviate in double precision, and repeats after
// a restart whatever the shared generators gave out meanwhile.
TEST_F(RandomTest, GaussianStreamRestartsFromItsSeed) {
  GaussianStream g(777);
  EXPECT_NEAR(g.Next(1.0), 1.0590615470409344, 1e-14);
  EXPECT_NEAR(g.Next(2.0), 2.0 * 1.2384371215307022, 1e-14);
  std::vector<double> run;
  for (int i = 0; i < 5; ++i) run.push_back(g.Next(1.0));
  g.Restart(777);
  gausdev(1.0f);
  g.Next(1.0);
  g.Next(1.0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g.Next(1.0), run[i]) << i;
}
