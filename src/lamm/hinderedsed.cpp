// Hard-sphere and sticky-sphere hindrance of sedimentation and diffusion.
#include "lamm/hinderedsed.h"

#include <cmath>

#include "evaluation/physconstants.h"

// Equals HINDERED_EXP + HINDERED_DF (4.27 + 2.28 = 6.55), the initial slope of the hard-sphere
// law. Change the three together, or the linear coefficient no longer matches the full formula.
const double HINDERED_HS = 6.55;
const double HINDERED_EXP = 4.27;
const double HINDERED_DF = 2.28;
const double HINDERED_SF = 0.89;
const double HINDERED_N = 0.43;
const double HINDERED_P = 1.85;
const float ZEROTEMP = 273.15f;
bool bConcDependHinderedSticky = false;

namespace {
// The gas constant of these formulas, erg/(mol K); kept as it is so that their molar masses
// stay as they were (it differs from the system's _GASCONSTANT_ in the fifth digit).
constexpr double kHindGasConstant = 8.31451e7;

bool NotNonNegative(float c) { return !(c >= 0); }  // negative or not a number

double Phi(float c, float k, float s, float D, float vbar, float rho, float T, float relvisc) {
  return Hind_ConcmgmlToPhi_noglobalsSD(c, k, s, D, vbar, rho, T, relvisc);
}
// The switch is read on each call, so flipping it during a run mixes the two laws. Hard spheres
// ignore tau.
double SedFactor(double phi, double tau) {
  return bConcDependHinderedSticky ? Hind_SedimentationReductionSP(phi, tau)
                                   : Hind_SedimentationReductionHS(phi);
}
// K must be SedFactor of the same phi and tau under the same switch setting, because the result is
// K divided by the structure factor.
double DiffFactor(double phi, double tau, double K) {
  return bConcDependHinderedSticky ? Hind_DiffusionReductionSP_knowsred(phi, tau, K)
                                   : Hind_DiffusionReductionHS_knowsred(phi, K);
}
double DiffFactorPhi(double phi, double tau) { return DiffFactor(phi, tau, SedFactor(phi, tau)); }
// K / S with S = 0 only at φ = 1, where K vanishes faster than S: the limit 0.
double Quotient(double K, double S) { return S == 0 ? 0 : K / S; }
}  // namespace

// The 0.001 turns mg/ml into g/ml, so c times vbar is a volume fraction, which k and the cubed
// frictional ratio enlarge. With c = 10, k = 1, ff0 = 1.2 and vbar = 0.73: 0.01 * 1.728 * 0.73 =
// 0.0126.
double Hind_ConcmgmlToPhi_noglobalsFR(float c, float k, float ff0, float vbar) {
  double f = ff0;
  return 0.001 * c * k * f * f * f * vbar;
}

// Goes from s and D to the molar mass, from there to the frictional ratio and then to φ. With D =
// 0 the mass, the ratio and φ are all 0, which means no hindrance.
double Hind_ConcmgmlToPhi_noglobalsSD(float c, float k, float s, float D, float vbar, float rho,
                                      float T, float relvisc) {
  if (NotNonNegative(c)) return 1;
  float M = (float)Hind_sDImpliedM(s, D, vbar * rho, T);
  float ff0 = Hind_CalculateFrictionalRatio(M, s, vbar, rho, relvisc);
  return Hind_ConcmgmlToPhi_noglobalsFR(c, k, ff0, vbar);
}

// Takes vbarrho before T, while Hind_SvedbergSandDtoM takes T first. Both are floats, so the
// compiler does not notice a swap.
double Hind_sDImpliedM(float s, float D, float vbarrho, float T) {
  if (D > 0.1f) D *= 1e-7f;
  return Hind_SvedbergSandDtoM(s, D, T, vbarrho);
}

// M = sRT / (D(1 − v̄ρ)), and 0 for D ≤ 0. A floating species (v̄ρ > 1) has a negative s, so its
// mass is still positive. With s = 4.3, D = 6e-7, T = 20 and v̄ρ = 0.73 the mass is about 64700.
double Hind_SvedbergSandDtoM(float s, float D, float T, float vbarrho) {
  if (D == 0) return 0;
  if (T > 200) T -= ZEROTEMP;
  if (D < 0) return 0;
  return (float)(1e-13 * s * (T + 273.15) * kHindGasConstant / (D * (1.0 - vbarrho)));
}

// Radius of the compact sphere with the molecule's volume; the 1e-6 turns ml into m³. The cube
// root goes through a logarithm, so volumes ≤ 0 must leave first. M = 66000 and vbar = 0.73 give
// 8.0e-26 m³ and 2.67e-9 m.
float Hind_CalculateRadius(float M, float vbar) {
  if (M == 0 || vbar == 0) return 0;
  float V = (float)((double)M / _AVOGADRO_ * vbar * 1e-6);
  if (V <= 0) return 0;
  return (float)std::exp(std::log(3.0 * V / (4.0 * _PI_)) * 0.333333333333333);
}

// Stokes friction of that sphere. The condition is written so that a NaN also ends in 0, the value
// Hind_CalculateFrictionalRatio tests before it divides.
float Hind_Calculatef0(float M, float vbar, float relvisc) {
  if (!(M > 0 && vbar > 0)) return 0;
  float r = Hind_CalculateRadius(M, vbar);
  return (float)(6.0 * _PI_ * STANDARDVISCOSITY * relvisc * r * 1000.0);
}

float Hind_CalculateFrictionalCoefficient(float M, float s, float vbar, float density) {
  if (s == 0) return 0;
  return (float)((1.0 - (double)vbar * density) * M / _AVOGADRO_ / (1e-13 * s));
}

// When M was derived from the same s and D, the buoyancy term and s cancel in f, leaving RT/(N D).
// The ratio then depends on v̄ only through the size of the compact sphere.
float Hind_CalculateFrictionalRatio(float M, float s, float vbar, float density, float relvisc) {
  if (M == 0 || vbar == 0) return 0;
  float f = Hind_CalculateFrictionalCoefficient(M, s, vbar, density);
  float f0 = Hind_Calculatef0(M, vbar, relvisc);
  if (f0 == 0) return 0;
  return f / f0;
}

float HindImpliedFf0_standard(float M, float s, float vbar, float density, float relvisc) {
  return Hind_CalculateFrictionalRatio(M, s, vbar, density, relvisc);
}

// For φ = 0.1: 0.81 / 1.2 = 0.675, squared 0.456. At φ = 1 the result is 0, which Quotient
// handles.
double Hind_StructurefactorHS(double phi) {
  if (phi <= 0 || phi > 1) return 1;
  double q = (1 - phi) * (1 - phi) / (1 + 2 * phi);
  return q * q;
}

// Takes the smaller root of λ² − 2aλ + b = 0, which tends to 1/τ as φ goes to 0, while the other
// root grows without limit. The 0 returned with the switch off makes the sticky structure factor
// equal the hard-sphere one. A NaN passes through the structure factor and K/S to the caller.
double Hind_functionLambda(double phi, double tau) {
  if (!bConcDependHinderedSticky || !(phi > 0 && phi <= 1) || !(tau > 0)) return 0;
  double a = 6 * (1 / (1 - phi) + tau / phi);
  double disc = a * a - 12 * (1 + phi / 2) / (phi * (1 - phi) * (1 - phi));
  if (disc < 0) return NAN;
  return a - std::sqrt(disc);
}

double Hind_StructurefactorSP(double phi, double tau) {
  if (phi <= 0 || phi > 1 || tau <= 0) return 1;
  double d = 1 + 2 * phi - Hind_functionLambda(phi, tau) * phi * (1 - phi);
  if (d == 0) return 1;
  double q = (1 - phi) * (1 - phi) / d;
  return q * q;
}

// Grows like φ/τ while that is small and levels off at 0.43^(−1/1.85), about 1.58, so strong
// stickiness has a bounded effect.
double Hind_functionF(double phi, double tau) {
  if (!bConcDependHinderedSticky || !(tau > 0) || !(phi > 0 && phi <= 1)) return 0;
  double x = phi / tau;
  double den = std::pow(1 + HINDERED_N * std::pow(x, HINDERED_P), 1 / HINDERED_P);
  return den == 0 ? 0 : x / den;
}

// Passes through 0 at τ = 0.25 and is negative below it, where attraction outweighs the excluded
// volume.
double Hind_BaxterTtoB2red(double tau) {
  return bConcDependHinderedSticky && tau > 0 ? 1 - 1 / (4 * tau) : 1;
}

// For φ = 0.1: 0.9^4.27 = 0.638, divided by 1.228 gives 0.519.
double Hind_SedimentationReductionHS(double phi) {
  if (phi <= 0 || phi > 1) return 1;
  return std::pow(1 - phi, HINDERED_EXP) / (1 + HINDERED_DF * phi);
}

// The range test comes first, so τ ≤ 0 gives −1 even at φ = 0. The stickiness term lowers the
// denominator, so sticky spheres settle faster than hard ones at the same φ.
double Hind_SedimentationReductionSP(double phi, double tau) {
  if (phi > 1 || tau <= 0) return -1;
  if (phi <= 0) return 1;
  return std::pow(1 - phi, HINDERED_EXP) /
         (1 + HINDERED_DF * phi - HINDERED_SF * Hind_functionF(phi, tau));
}

// At φ = 0.1 this is 0.519 / 0.456 = 1.14: diffusion speeds up while sedimentation slows down,
// because S falls faster than K.
double Hind_DiffusionReductionHS_knowsred(double phi, double K) {
  if (phi > 1) return -1;
  return Quotient(K, Hind_StructurefactorHS(phi));
}

double Hind_DiffusionReductionSP_knowsred(double phi, double tau, double K) {
  if (phi > 1 || tau <= 0) return -1;
  return Quotient(K, Hind_StructurefactorSP(phi, tau));
}

double Hind_DiffusionReductionHS(double phi) {
  return Hind_DiffusionReductionHS_knowsred(phi, Hind_SedimentationReductionHS(phi));
}

double Hind_DiffusionReductionSP(double phi, double tau) {
  return Hind_DiffusionReductionSP_knowsred(phi, tau, Hind_SedimentationReductionSP(phi, tau));
}

double Hind_SedimentationDiffusion_noglobalsSD_retphi(float c, float k, double tau, float s,
                                                      float D, float vbar, float rho, float T,
                                                      float relvisc, double* sc, double* Dc) {
  // The caller must preset *sc and *Dc, since this path does not write them. The returned 1 can
  // also be a genuine φ, so it does not by itself identify a bad concentration.
  if (NotNonNegative(c)) return 1;
  double phi = Phi(c, k, s, D, vbar, rho, T, relvisc);
  // K is computed once and used for both outputs, which keeps s and D on the same law.
  double K = SedFactor(phi, tau);
  *sc = s * K;
  *Dc = D * DiffFactor(phi, tau, K);
  return phi;
}

double Hind_SedimentationDiffusionRelativeReduction_noglobalsS(float c, float k, double tau,
                                                               float s, float D, float vbar,
                                                               float rho, float T, float relvisc,
                                                               double* sfac, double* Dfac) {
  if (NotNonNegative(c)) return 1;
  double phi = Phi(c, k, s, D, vbar, rho, T, relvisc);
  double K = SedFactor(phi, tau);
  *sfac = K;
  *Dfac = DiffFactor(phi, tau, K);
  return phi;
}

double Hind_SedimentationRelativeReduction_noglobalsSD(float c, float k, double tau, float s,
                                                       float D, float vbar, float rho, float T,
                                                       float relvisc) {
  // Here 1 is a factor, meaning an unreduced s, not a volume fraction as in the two functions
  // above.
  if (NotNonNegative(c)) return 1;
  return SedFactor(Phi(c, k, s, D, vbar, rho, T, relvisc), tau);
}

double Hind_DiffusionRelChange_noglobalsSD(float c, float k, double tau, float s, float D,
                                           float vbar, float rho, float T, float relvisc) {
  if (NotNonNegative(c)) return 1;
  return DiffFactorPhi(Phi(c, k, s, D, vbar, rho, T, relvisc), tau);
}

// With the frictional ratio given, φ needs neither s, D, density nor temperature.
double Hind_SedimentationRelativeReduction_noglobalsFR(float c, float k, double tau, float ff0,
                                                       float vbar) {
  if (NotNonNegative(c)) return 1;
  return SedFactor(Hind_ConcmgmlToPhi_noglobalsFR(c, k, ff0, vbar), tau);
}

double Hind_DiffusionRelChange_noglobalsFR(float c, float k, double tau, float ff0, float vbar) {
  if (NotNonNegative(c)) return 1;
  return DiffFactorPhi(Hind_ConcmgmlToPhi_noglobalsFR(c, k, ff0, vbar), tau);
}

float Hind_GetNI_ks_equivalent_noglobalsSD(float c, float k, double tau, float s, float D,
                                           float vbar, float rho, float T, float relvisc) {
  return (float)(Hind_SedimentationRelativeReduction_noglobalsSD(c, k, tau, s, D, vbar, rho, T,
                                                                 relvisc) -
                 Hind_SedimentationRelativeReduction_noglobalsSD(c + 1, k, tau, s, D, vbar, rho,
                                                                 T, relvisc));
}

float Hind_GetNI_kd_equivalent_noglobalsSD(float c, float k, double tau, float s, float D,
                                           float vbar, float rho, float T, float relvisc) {
  return (float)(Hind_DiffusionRelChange_noglobalsSD(c + 1, k, tau, s, D, vbar, rho, T, relvisc) -
                 Hind_DiffusionRelChange_noglobalsSD(c, k, tau, s, D, vbar, rho, T, relvisc));
}

float Hind_GetNI_ks_equivalent_noglobalsFR(float c, float k, double tau, float ff0, float vbar) {
  return (float)(Hind_SedimentationRelativeReduction_noglobalsFR(c, k, tau, ff0, vbar) -
                 Hind_SedimentationRelativeReduction_noglobalsFR(c + 1, k, tau, ff0, vbar));
}

float Hind_GetNI_kd_equivalent_noglobalsFR(float c, float k, double tau, float ff0, float vbar) {
  return (float)(Hind_DiffusionRelChange_noglobalsFR(c + 1, k, tau, ff0, vbar) -
                 Hind_DiffusionRelChange_noglobalsFR(c, k, tau, ff0, vbar));
}

double Hind_RedKsToKs_mlg_FR(float k, float ff0, float vbar) {
  double f = ff0;
  return HINDERED_HS * k * f * f * f * vbar;
}
