/*
 * Converts sedimentation, diffusion and mass values between standard conditions (water at 20 °C)
 * and an experiment's buffer, and derives sphere radii and frictional ratios from them. Nearly
 * everything rests on the buoyancy 1 - vbar x density, which is often a divisor, so the two fault
 * functions give the reason why a v-bar and density cannot be used, or an empty string. The
 * experiment conversions come in inverse pairs, and their short overloads fill in the experiment's
 * own viscosity, density, v-bar or temperature. Values pass mostly as float, while the arithmetic
 * runs in double and is narrowed at the return.
 */
#include "evaluation/hydrodynamics.h"

#include <cmath>

#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "kit/physdomain.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"

namespace {
double Buoyancy20(double v20) { return 1.0 - v20 * STANDARDDENSITY; }
}  // namespace

double Buoyancy(double vbar, double density) { return 1.0 - vbar * density; }

std::string GlobalBuoyancyFault(bool sinking) {
  // With `sinking` the signed buoyancy is compared, so a floating v-bar fails however large its
  // magnitude; otherwise only closeness to zero fails.
  const double v = static_cast<double>(VBAR20), b = Buoyancy20(v);
  if (sinking ? b >= kMinBuoyancy : std::fabs(b) >= kMinBuoyancy) return std::string();
  // Solves 1 - v x density = kMinBuoyancy for v, which gives the largest v-bar that still sinks
  // well enough.
  const double below = (1.0 - kMinBuoyancy) / STANDARDDENSITY;
  return plat::CFormat("global vbar at 20C %g ml/g leaves no buoyancy a run can use in water at 20 C "
                       "(1 - vbar x %g g/ml = %.3g, at least %g needed)%s; set a vbar below %.4g ml/g (\"Set VBAR20\")",
                       v, static_cast<double>(STANDARDDENSITY), b, kMinBuoyancy,
                       sinking ? ": the D of a species from its s and M would not be positive" : "", below);
}

std::string ExperimentBuoyancyFault(double vbar, double density, bool viaGlobal, const std::string& vbarName,
                                    const std::string& densityName) {
  const double b = Buoyancy(vbar, density);
  // The negated comparison also catches NaN, which a plain `<` would let through.
  if (!(std::fabs(b) >= kMinBuoyancy))
    return plat::CFormat("%s %g with %s %g leaves no buoyancy a run can use (1 - vbar x density = %.3g, at least "
                         "%g either way): its species would neither sediment nor float",
                         vbarName.c_str(), vbar, densityName.c_str(), density, b, kMinBuoyancy);
  // Both v-bars are judged in water, not in the buffer. An own buoyancy of 0.27 against a global
  // -0.05 is refused, while two negative ones pass. A global value too close to zero is not
  // reported here, since its sign means little; GlobalBuoyancyFault covers that case.
  const double own = Buoyancy20(vbar), global = Buoyancy20(VBAR20);
  if (viaGlobal && std::fabs(global) >= kMinBuoyancy && (own < 0) != (global < 0))
    return plat::CFormat("%s %g %s a particle in water at 20 C (1 - vbar x %g g/ml = %.3g) that the global vbar at "
                         "20C %g ml/g %s: the s of every species would turn its sign in this buffer; give both the "
                         "same side of %.4g ml/g",
                         vbarName.c_str(), vbar, own < 0 ? "floats" : "sinks", static_cast<double>(STANDARDDENSITY),
                         own, static_cast<double>(VBAR20), global < 0 ? "floats" : "sinks",
                         1.0 / STANDARDDENSITY);
  return std::string();
}

float M20ToMbuoy20(float M20) { return static_cast<float>(M20 * Buoyancy20(VBAR20)); }
float M20ToMbuoy20(float M20, float v20) { return static_cast<float>(M20 * Buoyancy20(v20)); }

// s in S (1e-13 s) and D in 1e-7 cm²/s: s·1e-13/(D·1e-7) = s/D·1e-6.
float SvedbergEqS20MtoD20(float s20, float M) { return SvedbergEqS20MtoD20(s20, M, VBAR20); }

// Because |s20| is used, the sign of D comes from M and the buoyancy alone: a v that floats in
// water gives a negative D for a positive M. Only M = 0 is caught, so v must leave a nonzero
// buoyancy.
float SvedbergEqS20MtoD20(float s20, float M, float v) {
  if (M == 0) return 0;
  return static_cast<float>(std::fabs(static_cast<double>(s20)) * 1e-6 * STANDARDRT /
                            (M * Buoyancy20(v)));
}

float SvedbergEqS20D20toM(float s20, float D20) {
  if (!(D20 > 0)) return 0;
  return static_cast<float>(s20 * 1e-6 * STANDARDRT / (D20 * Buoyancy20(VBAR20)));
}

// Negative pairs are meaningful here: s = -2 with D = -5 gives the same M as 2 with 5, where
// SvedbergEqS20D20toM returns 0.
float SvedbergEqS20D20toMNegOK(float s20, float D20) {
  if (s20 == 0 || D20 == 0) return 0;
  return static_cast<float>(s20 * 1e-6 * STANDARDRT / (D20 * Buoyancy20(VBAR20)));
}

// ---- experiment conditions ----

bool CExperiment::HDExchangeFactor(float* h) {
  *h = 1.0f;
  // The factor is already 1 when this returns false. Otherwise it grows linearly with the D mole
  // fraction, from 1 at fraction 0 to HDExchangeMax at fraction 1.
  if (!bWithHDExchange || !NeedAnyHDExchange()) return false;
  *h = static_cast<float>(1.0 + (HDExchangeMax - 1.0) * HDExchangeDmolfract);
  return true;
}

float CExperiment::Mbuoy20ToMbuoyapp(float mb20, float vbar, float density, float v20) {
  float h;
  // Exchange multiplies the mass by h but leaves the volume unchanged, so v-bar per gram drops to
  // vbar / h and the product reduces to h - vbar x density. With h = 1.01, vbar 0.73 and density
  // 1.1 this is 0.207 instead of 0.197.
  double b = HDExchangeFactor(&h) ? h * (1.0 - (vbar / h) * density) : 1.0 - vbar * density;
  return static_cast<float>(mb20 / Buoyancy20(v20) * b);
}

float CExperiment::Mbuoy20ToMbuoyapp(float mb20, float vbar, float density) {
  return Mbuoy20ToMbuoyapp(mb20, vbar, density, VBAR20);
}

float CExperiment::Mbuoy20ToMbuoyapp(float mb20, float s20) {
  return Mbuoy20ToMbuoyapp(mb20, GetCurrentVBAR(s20), fBufferDensity, VBAR20);
}

// Inverse of Mbuoy20ToMbuoyapp for the same arguments and exchange settings; b is the divisor
// here, so the buffer must not match the particle's density.
float CExperiment::MbuoyappToMbuoy20(float mbapp, float vbar, float density, float v20) {
  float h;
  double b = HDExchangeFactor(&h) ? h * (1.0 - (vbar / h) * density) : 1.0 - vbar * density;
  return static_cast<float>(mbapp * Buoyancy20(v20) / b);
}

// The standard side uses the global VBAR20 and the buffer side the `vbar` passed in, so opposite
// buoyancy signs would flip s. With buoyancies 0.25 (water) and 0.20 (buffer) and twice the
// standard viscosity, s20 = 4 becomes 4 x 0.8 / 2 = 1.6.
double CExperiment::S20ToSapp(double s20, float viscosity, float density, float vbar) {
  float h;
  double b = HDExchangeFactor(&h) ? h * (1.0 - (vbar / h) * density) : 1.0 - vbar * density;
  return s20 * b * STANDARDVISCOSITY / (Buoyancy20(VBAR20) * viscosity);
}

double CExperiment::S20ToSapp(double s20) {
  return S20ToSapp(s20, fBufferViscosity, fBufferDensity, GetCurrentVBAR(static_cast<float>(s20)));
}

double CExperiment::SappToS20(double sapp, float viscosity, float density, float vbar) {
  float h;
  double b = HDExchangeFactor(&h) ? h * (1.0 - (vbar / h) * density) : 1.0 - vbar * density;
  return sapp * Buoyancy20(VBAR20) * viscosity / (b * STANDARDVISCOSITY);
}

// `temperature` is in °C and is shifted to the absolute scale before the ratio is taken. D rises
// with temperature and falls with viscosity; buoyancy plays no part.
double CExperiment::D20ToDapp(double d20, float viscosity, float temperature) {
  return d20 * ((temperature + _ABSOLUTETEMPERATURE_) / STANDARDTEMPERATURE) * STANDARDVISCOSITY /
         viscosity;
}

double CExperiment::D20ToDapp(double d20) {
  return D20ToDapp(d20, fBufferViscosity, fAverageTemperature);
}

double CExperiment::DappToD20(double dapp, float viscosity, float temperature) {
  return dapp * (STANDARDTEMPERATURE / (temperature + _ABSOLUTETEMPERATURE_)) * viscosity /
         STANDARDVISCOSITY;
}

// ---- spheres ----
// Sphere quantities of a non-positive mass, s, ratio or radius have no meaning: they give 0
// rather than the NaN or infinity of the formulas.

float CalculateFrictionalCoefficient20(float Mass, float sedcoeff, float vbar) {
  if (!(sedcoeff > 0)) return 0;
  return static_cast<float>((1.0 - vbar * STANDARDDENSITY) * Mass / _AVOGADRO_ /
                            (1e-13 * sedcoeff));
}

float CalculateAnHydrousRadius(float mass, float vbar) {
  if (!(mass > 0) || !(vbar > 0)) return 0;
  // The 1e-6 turns ml into m³. The cube root is taken as exp(log / 3), which needs a positive
  // volume, hence the guard above.
  double V = static_cast<double>(mass) / _AVOGADRO_ * vbar * 1e-6;
  return static_cast<float>(std::exp(0.333333333333333 * std::log(3.0 * V / (4.0 * _PI_))));
}

float CalculateHydratedRadius(float mass, float vbar, float hydration) {
  // Bound water is counted at the density of water and added to the volume per gram; the sum is
  // what must be positive, not v-bar alone.
  double vol = hydration / STANDARDDENSITY + vbar;
  if (!(mass > 0) || !(vol > 0)) return 0;
  double V = static_cast<double>(mass) / _AVOGADRO_ * vol * 1e-6;
  return static_cast<float>(std::exp(0.333333333333333 * std::log(3.0 * V / (4.0 * _PI_))));
}

float CalculateAnHydrousf0(float mass, float vbar) {
  float R = CalculateAnHydrousRadius(mass, vbar);
  return static_cast<float>(6.0 * _PI_ * STANDARDVISCOSITY * R * 1000.0);
}

float CalculateAnHydrousFrictionalRatio20(float Mass, float sedcoeff) {
  float f0 = CalculateAnHydrousf0(Mass, VBAR20);
  // f0 is 0 for a non-positive mass or VBAR20, so this also prevents a division by zero. A
  // negative s gives 0 through f.
  if (sedcoeff == 0 || f0 == 0) return 0;
  float f = CalculateFrictionalCoefficient20(Mass, sedcoeff, VBAR20);
  return static_cast<float>(static_cast<double>(f) / f0);
}

float CalculateHydratedFrictionalRatio20(float Mass, float sedcoeff) {
  float R = CalculateHydratedRadius(Mass, VBAR20, HYDRATION);
  float f0 = static_cast<float>(6.0 * _PI_ * STANDARDVISCOSITY * 1000.0 * R);
  if (sedcoeff == 0 || f0 == 0) return 0;
  float f = CalculateFrictionalCoefficient20(Mass, sedcoeff, VBAR20);
  return static_cast<float>(static_cast<double>(f) / f0);
}

float CalculateD20toRh20(float diffcoeff) {
  // The 1e-4 turns cm²/s into m²/s.
  double den = 6.0 * _PI_ * STANDARDVISCOSITY * diffcoeff * 1e-4;
  if (!(den > 0)) return 0;
  return static_cast<float>(static_cast<double>(_BOLTZMANNCONSTANT_) * STANDARDTEMPERATURE / den);
}

float CalculateRh20toD20(float radius) {
  if (!(radius > 0)) return 0;
  return static_cast<float>(1e4 * _BOLTZMANNCONSTANT_ * STANDARDTEMPERATURE /
                            (6.0 * _PI_ * STANDARDVISCOSITY * radius));
}

double CalculateS20andff0ToM(float s20, float ff0) {
  if (!(s20 > 0) || !(ff0 > 0)) return 0;
  double b = std::exp(0.333333333333 * std::log(3.0 * VBAR20 * 1e-6 / (4.0 * _PI_))) * 6.0 * _PI_ *
             STANDARDVISCOSITY * 1000.0;
  double c = (1.0 - VBAR20 * STANDARDDENSITY) / (s20 * 1e-13);
  // For a particle mass m = M/NA, friction is ff0 x b x m^(1/3) from the sphere and c x m from
  // sedimentation. Equating them gives m^(2/3) = ff0 x b / c = x, hence the power 1.5 below. A
  // floating VBAR20 makes c and x negative and returns 0, as the logarithm needs a positive x.
  double x = ff0 * b / c;
  if (!(x > 0)) return 0;
  return _AVOGADRO_ * std::exp(1.5 * std::log(x));
}

float CalculateM20andff0ToS20(float Mass, float ff0) {
  if (!(Mass > 0) || !(ff0 > 0)) return 0;
  float f0 = CalculateAnHydrousf0(Mass, VBAR20);
  if (f0 == 0) return 0;
  // The 1e13 converts seconds to S. The result takes the sign of the water buoyancy, so
  // CalculateS20andff0ToM recovers the mass only when VBAR20 sinks.
  return static_cast<float>(Mass * (1.0 - VBAR20 * STANDARDDENSITY) / _AVOGADRO_ / (ff0 * f0) *
                            1e13);
}

float CalculateRhHyd20(float mass) { return CalculateHydratedRadius(mass, VBAR20, HYDRATION); }
