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

// The current calendar time in seconds, or the value of the installed seed source.
unsigned int GetSeed();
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
