// The values a physical quantity can take: one table shared by the fits (the domains
// Marquardt-Levenberg keeps its steps in, the limits a fit reports ending on) and by the
// dialogs and files that check a typed or read value. Random-start limits are not domains.
#ifndef TALVORN_KIT_PHYSDOMAIN_H
#define TALVORN_KIT_PHYSDOMAIN_H

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

enum class PhysDomain {
  Signed,         // any finite value: enthalpies, heat capacities, s of a non-interacting species
                  // (flotation), second virial coefficients, log K, log k, baselines, spectral changes
  Positive,       // above 0: molar masses, D, ratios and levels
  NonNegative,    // 0 or more: concentrations, loadings
  Fraction,       // from 0 to 1: species fractions
  FrictionRatio,  // 1 or more: f/f0
};

struct PhysRange {
  double lo;
  double hi;
  bool loOpen;  // the lower end itself is outside (Positive)
};

inline PhysRange PhysDomainRange(PhysDomain d) {
  const double inf = std::numeric_limits<double>::infinity();
  switch (d) {
    case PhysDomain::Positive:
      return {0.0, inf, true};
    case PhysDomain::NonNegative:
      return {0.0, inf, false};
    case PhysDomain::Fraction:
      return {0.0, 1.0, false};
    case PhysDomain::FrictionRatio:
      return {1.0, inf, false};
    case PhysDomain::Signed:
      break;
  }
  return {-inf, inf, false};
}

// False for NaN and the infinities whatever the domain.
inline bool InPhysDomain(PhysDomain d, double v) {
  if (!std::isfinite(v)) return false;
  const PhysRange r = PhysDomainRange(d);
  if (r.loOpen ? !(v > r.lo) : !(v >= r.lo)) return false;
  return v <= r.hi;
}

// The domain in words, for a message naming a refused value ("must be above 0").
inline const char* PhysDomainText(PhysDomain d) {
  switch (d) {
    case PhysDomain::Positive:
      return "above 0";
    case PhysDomain::NonNegative:
      return "0 or more";
    case PhysDomain::Fraction:
      return "from 0 to 1";
    case PhysDomain::FrictionRatio:
      return "1 or more";
    case PhysDomain::Signed:
      break;
  }
  return "a finite number";
}


// ---- Typed numbers: what a number prompt takes ----
// A range of typed values: whole numbers (counts, slot numbers) or real values, each end open
// or closed. Whole ranges stay within what a long holds, so a typed count is compared as a
// double first and converted only once it is known to fit.
struct TypedRange {
  double lo;
  double hi;
  bool loOpen;
  bool hiOpen;
  bool whole;
};

constexpr TypedRange WholeRange(double lo, double hi) { return {lo, hi, false, false, true}; }
constexpr TypedRange RealRange(double lo, double hi, bool loOpen = false, bool hiOpen = false) {
  return {lo, hi, loOpen, hiOpen, false};
}
// A value stored in a float: within the float range.
constexpr double kTypedFloatMax = 3.4028234663852886e38;
inline TypedRange TypedRangeOf(PhysDomain d) {
  const PhysRange r = PhysDomainRange(d);
  return {std::fmax(r.lo, -kTypedFloatMax), std::fmin(r.hi, kTypedFloatMax), r.loOpen, false, false};
}

// False for NaN and the infinities whatever the range.
inline bool InTypedRange(const TypedRange& r, double v) {
  if (!std::isfinite(v)) return false;
  if (r.loOpen ? !(v > r.lo) : !(v >= r.lo)) return false;
  if (r.hiOpen ? !(v < r.hi) : !(v <= r.hi)) return false;
  return !r.whole || v == std::floor(v);
}

// The range in words, after "must": "be a whole number from 1 to 1000000", "lie strictly
// between 0 and 1", "be above 0".
inline std::string TypedRangeText(const TypedRange& r) {
  auto num = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.10g", v);
    return std::string(b);
  };
  const bool noLo = r.lo <= -kTypedFloatMax, noHi = r.hi >= kTypedFloatMax;
  if (r.whole) {
    if (noHi) return "be a whole number of " + num(r.lo) + " or more";
    return "be a whole number from " + num(r.lo) + " to " + num(r.hi);
  }
  if (noLo && noHi) return "be a finite number";
  if (noHi) return r.loOpen ? "be above " + num(r.lo) : "be " + num(r.lo) + " or more";
  if (noLo) return r.hiOpen ? "be below " + num(r.hi) : "be " + num(r.hi) + " or less";
  if (r.loOpen && r.hiOpen) return "lie strictly between " + num(r.lo) + " and " + num(r.hi);
  if (r.loOpen) return "be above " + num(r.lo) + " and at most " + num(r.hi);
  if (r.hiOpen) return "be at least " + num(r.lo) + " and below " + num(r.hi);
  return "lie from " + num(r.lo) + " to " + num(r.hi);
}

// Quantities of experiment fields and prompts beside the domains above.
constexpr TypedRange kMicromolarRange = RealRange(0, 1e7, true);  // above 0, at most 10 M
constexpr TypedRange kCorrectionFactorRange = RealRange(0, 100, true);
constexpr TypedRange kPHRange = RealRange(0, 14);
constexpr TypedRange kSurfaceConcentrationRange = RealRange(0, 1e12, true);  // signal units
constexpr TypedRange kCelsiusRange = RealRange(-273.15, 1000, true);  // above absolute zero

#endif  // TALVORN_KIT_PHYSDOMAIN_H
