// The values a physical quantity can take: one table shared by the fits (the domains
// Marquardt-Levenberg keeps its steps in, the limits a fit reports ending on) and by the
// dialogs and files that check a typed or read value. Random-start limits are not domains.
#ifndef TALVORN_KIT_PHYSDOMAIN_H
#define TALVORN_KIT_PHYSDOMAIN_H

#include <cmath>
#include <limits>

enum class PhysDomain {
  Signed,         // any finite value: enthalpies, heat capacities, s of a non-interacting species
                  // (flotation), second virial coefficients, log K, log k, baselines, spectral changes
  Positive,       // above 0: molar masses, D, ratios and levels
  NonNegative,    // 0 or more: concentrations, loadings
  Fraction,       // from 0 to 1: species fractions
  FrictionRatio,  // 1 or more: f/f0

  // Values of data files, checked where a reader takes them.
  ScatteringAngle,  // above 0 and at most 180 degrees
  RefractiveIndex,  // from 1 to 3: a solvent's refractive index
  LaserWavelength,  // above 0 and at most 1e-3 m: light, in metres (633 nm is 6.33e-7)
  Correlation,      // from -1 to 10: g2 - 1 or g1 of a normalised correlation function
  NodeAmount,       // from 0 to 1e12: the signal of one node of a distribution
  GridStep,         // above 0 and at most 1e10: the increment of a distribution grid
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
    case PhysDomain::ScatteringAngle:
      return {0.0, 180.0, true};
    case PhysDomain::RefractiveIndex:
      return {1.0, 3.0, false};
    case PhysDomain::LaserWavelength:
      return {0.0, 1e-3, true};
    case PhysDomain::Correlation:
      return {-1.0, 10.0, false};
    case PhysDomain::NodeAmount:
      return {0.0, 1e12, false};
    case PhysDomain::GridStep:
      return {0.0, 1e10, true};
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
    case PhysDomain::ScatteringAngle:
      return "above 0 and at most 180 degrees";
    case PhysDomain::RefractiveIndex:
      return "from 1 to 3";
    case PhysDomain::LaserWavelength:
      return "above 0 and at most 0.001 (metres)";
    case PhysDomain::Correlation:
      return "from -1 to 10";
    case PhysDomain::NodeAmount:
      return "from 0 to 1e12";
    case PhysDomain::GridStep:
      return "above 0 and at most 1e10";
    case PhysDomain::Signed:
      break;
  }
  return "a finite number";
}

#endif  // TALVORN_KIT_PHYSDOMAIN_H
