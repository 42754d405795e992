/*
 * Supplies the program's random numbers: uniform values, normal deviates and random index orders.
 * gausdev, dgausdev and randminmax each own a file-wide generator that is built from GetSeed at
 * its first draw, so a change of seed takes effect through ResetRandomGenerators, which empties
 * all three and raises the epoch. The index orders draw through randminmax and so advance its
 * generator. GaussianStream carries its own generator, and ran1 keeps its state in the caller's
 * idum and a file-wide shuffle table; a reset leaves both alone.
 */
#include "kit/gausdev.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

// The seed enters through u alone. Copying u into v after the first step makes the xorshift state
// depend on the seed too, and the second step mixes again. w1 and w2 start from the same constants
// for every seed.
Ranlim32::Ranlim32(std::uint32_t j) : v(2244614371U), w1(521288629U), w2(362436069U) {
  u = j ^ v;
  int32();
  v = u;
  int32();
}

std::uint32_t Ranlim32::int32() {
  u = u * 2891336453U + 1640531513U;
  v ^= v >> 13;
  v ^= v << 17;
  v ^= v >> 5;
  // The low 16 bits are the current digit and the high 16 bits the carry. The sum cannot overflow:
  // 57225 * 65535 + 65535, the larger case, is still below 2^32.
  w1 = 33378U * (w1 & 0xffffU) + (w1 >> 16);
  w2 = 57225U * (w2 & 0xffffU) + (w2 >> 16);
  std::uint32_t x = u ^ (u << 9);
  x ^= x >> 17;
  x ^= x << 6;
  std::uint32_t y = w1 ^ (w1 << 17);
  y ^= y >> 15;
  y ^= y << 5;
  return (x + v) ^ (y + w2);
}

// The factor is 2^-32, so the largest result is 1 - 2^-32 and 1 itself is not reached.
double Ranlim32::doub() { return 2.32830643653869629e-10 * int32(); }

double Ranlim32::truedoub() {
  return 2.32830643653869629e-10 * (int32() + 2.32830643653869629e-10 * int32());
}

namespace {

unsigned int (*g_seedSource)() = nullptr;
bool g_seedGiven = false;
unsigned int g_seed = 0;  // the given seed
unsigned int g_epoch = 0;

// A generator seeded from GetSeed at its first use, running on for the rest of the program.
struct LazyGenerator {
  // The 0 is only a placeholder; get() replaces this generator before handing it out.
  Ranlim32 newran{0};
  bool IsInitialized = false;
  Ranlim32& get() {
    if (!IsInitialized) {
      newran = Ranlim32(GetSeed());
      IsInitialized = true;
    }
    return newran;
  }
};

// Polar-method state: one cached deviate, kept in single precision.
struct GaussState {
  LazyGenerator gen;
  // 1 while gset holds an unused deviate. gset is kept for sigma 1, so the two halves of a pair
  // can be scaled by different sigmas.
  int iset = 0;
  float gset = 0.0f;
};

// Separate states, so draws from one function do not shift the sequence of another.
GaussState g_gauss, g_dgauss;
LazyGenerator g_uniform;

// One accepted pair of the polar method: returns s2·fac and leaves s1·fac in *other.
double PolarDeviatePair(Ranlim32& r, double* other) {
  double s1, s2, rsq;
  // Draws points in the square from -1 to 1 until one falls inside the unit circle. A zero rsq is
  // rejected as well, because the logarithm and the division below need a positive value.
  do {
    s1 = 2.0 * r.doub() - 1.0;
    s2 = 2.0 * r.doub() - 1.0;
    rsq = s1 * s1 + s2 * s2;
  } while (rsq >= 1.0 || rsq == 0.0);
  // For s1 = s2 = 0.5, rsq is 0.5 and fac is sqrt(1.386 / 0.5) = 1.665, so both deviates are
  // 0.833.
  double fac = std::sqrt(-2.0 * std::log(rsq) / rsq);
  *other = s1 * fac;
  return s2 * fac;
}

// One accepted pair of the polar method: caches s1·fac, returns s2·fac.
double polarPair(GaussState& st) {
  double other = 0.0;
  const double d = PolarDeviatePair(st.gen.get(), &other);
  // The narrowing also applies to dgausdev: every second value it returns has float precision
  // only.
  st.gset = static_cast<float>(other);
  st.iset = 1;
  return d;
}

}  // namespace

void GaussianStream::Restart(std::uint32_t seed) {
  ran_ = Ranlim32(seed);
  // Without this the first value after a restart would still come from the old seed.
  cached_ = false;
}

double GaussianStream::Next(double sigma) {
  if (cached_) {
    cached_ = false;
    return sigma * cache_;
  }
  cached_ = true;
  return sigma * PolarDeviatePair(ran_, &cache_);
}

// The calendar time in seconds, taken once (a thread-safe initialisation: worker threads that
// seed generators of their own call GetSeed during a run, and GetSeed only reads).
static unsigned int ClockSeedOfTheRun() {
  static const unsigned int seed = static_cast<unsigned int>(std::time(nullptr));
  return seed;
}

unsigned int GetSeed() {
  // The flag decides, not the value, so 0 is a valid given seed.
  if (g_seedGiven) return g_seed;
  if (g_seedSource) return g_seedSource();
  return ClockSeedOfTheRun();
}

void SetRandomSeed(unsigned int seed) {
  g_seed = seed;
  g_seedGiven = true;
  ResetRandomGenerators();
}

void ClearRandomSeed() {
  g_seedGiven = false;
  ResetRandomGenerators();
}

unsigned int SeedInUse() { return GetSeed(); }
bool SeedIsGiven() { return g_seedGiven; }

const char* SeedText() {
  // One buffer per thread: the next call on the same thread overwrites the text returned earlier.
  static thread_local char buf[64];
  std::snprintf(buf, sizeof buf, "random seed %u (%s)", GetSeed(), g_seedGiven ? "given" : "clock");
  return buf;
}

unsigned int SeedEpoch() { return g_epoch; }

// Generators already built keep their sequence; call ResetRandomGenerators to have them seeded
// from the new source.
void SetSeedSource(unsigned int (*source)()) { g_seedSource = source; }

void ResetRandomGenerators() {
  ++g_epoch;
  g_gauss = GaussState{};
  g_dgauss = GaussState{};
  g_uniform = LazyGenerator{};
}

float gausdev(float sigma) {
  g_gauss.gen.get();
  if (g_gauss.iset) {
    g_gauss.iset = 0;
    return sigma * g_gauss.gset;
  }
  return static_cast<float>(sigma * polarPair(g_gauss));
}

double dgausdev(double sigma) {
  g_dgauss.gen.get();
  if (g_dgauss.iset) {
    g_dgauss.iset = 0;
    return sigma * g_dgauss.gset;
  }
  return sigma * polarPair(g_dgauss);
}

double randminmax(float min, float max) { return min + (max - min) * g_uniform.get().doub(); }

namespace {
// Zero means the shuffle table has not been filled yet, which forces the set-up in ran1.
std::int32_t g_iy = 0;
std::int32_t g_iv[32];
}  // namespace

// Minimal standard generator of Park and Miller with a Bays-Durham shuffle (Numerical
// Recipes 2nd ed., ran1).
float ran1(long* idum) {
  const std::int32_t IA = 16807, IM = 2147483647, IQ = 127773, IR = 2836, NDIV = 67108864;
  auto step = [&]() {
    std::int32_t s = static_cast<std::int32_t>(*idum);
    std::int32_t k = s / IQ;
    // Schrage's method: IM = IA * IQ + IR, so IA * s modulo IM is formed without exceeding 32
    // bits. The first product is at most 16807 * 127772, just below IM.
    s = IA * (s - k * IQ) - IR * k;
    if (s < 0) s += IM;
    *idum = s;
  };
  // A negative *idum starts the sequence from its magnitude, -5 from 5. Zero, or a positive value
  // while the table is empty, starts it from 1.
  if (*idum <= 0 || !g_iy) {
    if (-(*idum) < 1)
      *idum = 1;
    else
      *idum = -(*idum);
    // The first eight steps (j = 39 to 32) are discarded as warm-up; the rest fill the table from
    // the top down.
    for (int j = 32 + 7; j >= 0; --j) {
      step();
      if (j < 32) g_iv[j] = static_cast<std::int32_t>(*idum);
    }
    g_iy = g_iv[0];
  }
  step();
  // The previous output picks the slot: NDIV is 2^26, so j runs from 0 to 31.
  int j = g_iy / NDIV;
  g_iy = g_iv[j];
  g_iv[j] = static_cast<std::int32_t>(*idum);
  float temp = static_cast<float>(4.656612875245797e-10 * g_iy);
  const float RNMX = 0.99999988f;  // 1 − 2^-23
  // Rounding to float can give 1.0; the cap keeps the result below it.
  return temp > RNMX ? RNMX : temp;
}

namespace {
int drawPosition(int imin, int imax) {
  return static_cast<int>(std::floor(randminmax(static_cast<float>(imin), static_cast<float>(imax)) + 0.5));
}
}  // namespace

int DiscreteRandomOrderArrayShuffle(int* iorder, int imin, int imax, float fractionrand) {
  if (!iorder || imin <= 0 || imax < imin) return 0;
  // Counts attempts, not swaps: imax 10 with fraction 0.5 makes five attempts, and one that draws
  // a equal to b changes nothing.
  int attempts = static_cast<int>(std::floor(imax * fractionrand));
  for (int t = 0; t < attempts; ++t) {
    int a = drawPosition(imin, imax);
    int b = drawPosition(imin, imax);
    if (a != b && a >= imin && a <= imax && b >= imin && b <= imax) {
      int tmp = iorder[a];
      iorder[a] = iorder[b];
      iorder[b] = tmp;
    }
  }
  return 1;
}

int DiscreteRandomOrderArray(int* iorder, int imin, int imax, float fractionrand) {
  if (!iorder || imin < 1 || imax < imin) return 0;
  if (imin == imax) {
    iorder[imin] = imin;
    return 1;
  }
  // Indexed by value from 1 to imax; it keeps each value from being placed twice.
  std::vector<char> used(static_cast<std::size_t>(imax) + 1, 0);
  int nused = 0;
  for (int i = 1; i < imin; ++i) {
    used[i] = 1;
    iorder[i] = i;
    ++nused;
  }
  // nused already counts the fixed values below imin. With imin 3, imax 10 and fraction 0.5 the
  // target is 5, so three values are drawn at random.
  int target = static_cast<int>(std::floor(imax * fractionrand));
  int pos = imin;
  // Draws of used values are wasted, so the number of tries is bounded; what is missing then is
  // filled in ascending order below.
  int maxAttempts = (imax - imin) * 10;
  for (int t = 0; t < maxAttempts && nused < target; ++t) {
    int n = drawPosition(imin, imax);
    if (n >= imin && n <= imax && !used[n]) {
      iorder[pos++] = n;
      used[n] = 1;
      ++nused;
    }
  }
  for (int n = imin; n <= imax && pos <= imax; ++n)
    if (!used[n]) {
      iorder[pos++] = n;
      used[n] = 1;
      ++nused;
    }
  if (nused != imax) {
    for (int i = imin; i <= imax; ++i) iorder[i] = i;
    return 0;
  }
  return 1;
}
