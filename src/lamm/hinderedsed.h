// Hindered settling: how s and D of a macromolecule fall with its own concentration in crowded
// solutions, for hard spheres or adhesive (sticky) hard spheres whose effective volume follows
// from s and D through the Svedberg relation and the frictional ratio. The concentration-
// dependent solvers use the factors as local multipliers of s and D at every grid point.
//
// Units: c in mg/ml, s in svedberg, D in cm²/s (a value above 0.1 is read as 1e-7 cm²/s),
// v̄ in ml/g, ρ in g/ml, T in °C (a value above 200 is read as kelvin), viscosity relative to
// water at 20 °C. φ is the effective volume fraction, τ the Baxter stickiness parameter.
#pragma once

// First-order hard-sphere coefficient of sedimentation hindrance.
extern const double HINDERED_HS;   // 6.55
extern const double HINDERED_EXP;  // 4.27, exponent of (1 − φ)
extern const double HINDERED_DF;   // 2.28, coefficient of φ in the denominator
extern const double HINDERED_SF;   // 0.89, weight of the stickiness term
extern const double HINDERED_N;    // 0.43, stickiness function coefficient
extern const double HINDERED_P;    // 1.85, stickiness function exponent
extern const float ZEROTEMP;       // 273.15, subtracted from temperatures in kelvin
// Selects the sticky-sphere formulas; false (hard spheres) unless changed by code.
extern bool bConcDependHinderedSticky;

// ---- volume fraction and hydrodynamics ----
double Hind_ConcmgmlToPhi_noglobalsFR(float concmgml, float volcorrparam, float frictionalratio,
                                      float vbar);
// 1 for a negative (or not-a-number) concentration.
double Hind_ConcmgmlToPhi_noglobalsSD(float concmgml, float volcorrparam, float s, float D,
                                      float vbar, float buffdensity, float temp, float relvisc);
double Hind_sDImpliedM(float s, float D, float vbarrho, float temp);
// Molar mass in g/mol from the Svedberg relation (this module's gas constant 8.31451e7).
double Hind_SvedbergSandDtoM(float s, float D, float temp, float vbarrho);
float Hind_CalculateRadius(float M, float vbar);                     // m
float Hind_Calculatef0(float M, float vbar, float relvisc);          // g/s
float Hind_CalculateFrictionalCoefficient(float M, float s, float vbar, float density);  // g/s
// 0 when M or v̄ is 0, or when the sphere's friction is 0 (negative M or v̄).
float Hind_CalculateFrictionalRatio(float M, float s, float vbar, float density, float relvisc);
float HindImpliedFf0_standard(float M, float s, float vbar, float density, float relvisc);

// ---- reduction factors ----
double Hind_StructurefactorHS(double phi);
double Hind_StructurefactorSP(double phi, double tau);
// Not a number when no real root exists (τ below the adhesive spinodal at that φ).
double Hind_functionLambda(double phi, double tau);
double Hind_functionF(double phi, double tau);
double Hind_SedimentationReductionHS(double phi);
double Hind_SedimentationReductionSP(double phi, double tau);  // −1 out of range
// K/S; −1 when φ > 1 (sticky: also τ ≤ 0); 0 at φ = 1, the limit of K/S there.
double Hind_DiffusionReductionHS(double phi);
double Hind_DiffusionReductionSP(double phi, double tau);
double Hind_DiffusionReductionHS_knowsred(double phi, double K);
double Hind_DiffusionReductionSP_knowsred(double phi, double tau, double K);
double Hind_BaxterTtoB2red(double tau);

// ---- combined entry points (hard or sticky spheres by bConcDependHinderedSticky) ----
// Reduced s and D through the pointers; returns φ. A negative concentration returns 1 and
// leaves the outputs alone.
double Hind_SedimentationDiffusion_noglobalsSD_retphi(float concmgml, float volcorrparam,
                                                      double baxterT, float s, float D, float vbar,
                                                      float buffdensity, float temp,
                                                      float relvisc, double* sc, double* Dc);
// The factors K and K/S through the pointers; returns φ.
double Hind_SedimentationDiffusionRelativeReduction_noglobalsS(
    float concmgml, float volcorrparam, double baxterT, float s, float D, float vbar,
    float buffdensity, float temp, float relvisc, double* sfac, double* Dfac);
double Hind_SedimentationRelativeReduction_noglobalsSD(float concmgml, float volcorrparam,
                                                       double baxterT, float s, float D,
                                                       float vbar, float buffdensity, float temp,
                                                       float relvisc);
double Hind_DiffusionRelChange_noglobalsSD(float concmgml, float volcorrparam, double baxterT,
                                           float s, float D, float vbar, float buffdensity,
                                           float temp, float relvisc);
double Hind_SedimentationRelativeReduction_noglobalsFR(float concmgml, float volcorrparam,
                                                       double baxterT, float frictionalratio,
                                                       float vbar);
double Hind_DiffusionRelChange_noglobalsFR(float concmgml, float volcorrparam, double baxterT,
                                           float frictionalratio, float vbar);
// Equivalent linear coefficients per mg/ml: k_s = K(c) − K(c + 1), k_D = (K/S)(c + 1) − (K/S)(c).
float Hind_GetNI_ks_equivalent_noglobalsSD(float concmgml, float volcorrparam, double baxterT,
                                           float s, float D, float vbar, float buffdensity,
                                           float temp, float relvisc);
float Hind_GetNI_kd_equivalent_noglobalsSD(float concmgml, float volcorrparam, double baxterT,
                                           float s, float D, float vbar, float buffdensity,
                                           float temp, float relvisc);
float Hind_GetNI_ks_equivalent_noglobalsFR(float concmgml, float volcorrparam, double baxterT,
                                           float frictionalratio, float vbar);
float Hind_GetNI_kd_equivalent_noglobalsFR(float concmgml, float volcorrparam, double baxterT,
                                           float frictionalratio, float vbar);
// k_s in ml/g of the first-order hard-sphere law.
double Hind_RedKsToKs_mlg_FR(float volcorrparam, float frictionalratio, float vbar);
