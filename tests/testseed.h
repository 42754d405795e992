// The seed every test program's random generators start from instead of the clock, so a test
// that draws noise or fits from random starts takes the same path on every run.
#pragma once

#include "kit/gausdev.h"

inline unsigned int TestSeed() { return 20261213u; }

// The generators start again from the tests' seed, as at the test program's start: a seed given
// since (a script's "seed" line) is dropped.
inline void RestartTestGenerators() {
  SetSeedSource(TestSeed);
  ClearRandomSeed();
}
