// Random numbers: the combined 32-bit generator Ranlim32, Gaussian deviates by the polar
// method, uniform values in a range, random orderings of index ranges, and the
// minimal-standard generator ran1 with a shuffle table. Not for security.
#pragma once

#include <cstdint>

// Combined generator (Numerical Recipes 3rd ed., Ranlim32): an LCG, an xorshift and two
// multiply-with-carry generators, all modulo 2^32.
struct Ranlim32 {
  std::uint32_t u, v, w1, w2;
  explicit Ranlim32(std::uint32_t j);
  std::uint32_t int32();
  double doub();      // [0, 1)
  double truedoub();  // [0, 1) with 64 random bits
};

// Normal deviates by the polar method from a generator of their own, started again from a seed
// on request: for draws that must not depend on what else drew random numbers before them
// (the start simplex of a solver inside one evaluation, on any worker thread).
class GaussianStream {
 public:
  explicit GaussianStream(std::uint32_t seed = 0) : ran_(seed) {}
  void Restart(std::uint32_t seed);
  double Next(double sigma);  // sigma times a standard normal deviate

 private:
  Ranlim32 ran_;
  bool cached_ = false;
  double cache_ = 0.0;
};

// The seed of every random generator of the run: the seed given by SetRandomSeed, else the
// installed seed source (tests), else the calendar time in seconds taken once, at the first call.
unsigned int GetSeed();
// Fixes the seed of the run (`seed N` in a script, `talvorn --seed N`): every generator starts
// again from it, so the same commands give the same results.
void SetRandomSeed(unsigned int seed);
// Forgets a given seed: the seed source or the clock again.
void ClearRandomSeed();
// The seed in use and whether it was given; both go into fit reports and trajectory files so a
// run can be repeated.
unsigned int SeedInUse();
bool SeedIsGiven();
// "random seed N (given)" or "random seed N (clock)".
const char* SeedText();
// Changes whenever the generators must start again from the seed: generators kept outside the
// kit compare it with the value they were seeded under.
unsigned int SeedEpoch();
// Test hook: the seed source for generators constructed from now on; null restores the clock.
void SetSeedSource(unsigned int (*source)());
// Makes gausdev, dgausdev and randminmax construct their generators again at their next call
// (from GetSeed) and drops the cached Gaussian deviates.
void ResetRandomGenerators();

float gausdev(float sigma);
double dgausdev(double sigma);
double randminmax(float min, float max);
float ran1(long* idum);

int DiscreteRandomOrderArrayShuffle(int* iorder, int imin, int imax, float fractionrand);
int DiscreteRandomOrderArray(int* iorder, int imin, int imax, float fractionrand);
