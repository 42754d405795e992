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
  // The model dialogs: hybrid, multi-signal, fluorescence, species.
  SedimentationCoefficient,  // s in S, signed (flotation), within +-kMaxSedimentationS
  LaserPowerDrift,           // relative change per hour: signed (a decaying laser drifts below 0)
};

// The largest |s| (S) a dialog takes: beyond the largest particles sedimented (about 1e4 S);
// 1e30 would reach the solvers as a boundary that leaves the cell within the first step.
constexpr double kMaxSedimentationS = 1e5;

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
    case PhysDomain::SedimentationCoefficient:
      return {-kMaxSedimentationS, kMaxSedimentationS, false};
    case PhysDomain::LaserPowerDrift:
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
    case PhysDomain::SedimentationCoefficient:
      return "within -1e+05 to 1e+05 S";
    case PhysDomain::LaserPowerDrift:
    case PhysDomain::Signed:
      break;
  }
  return "a finite number";
}

#endif  // TALVORN_KIT_PHYSDOMAIN_H
