// Hydrodynamic conversions: the Svedberg relation at standard conditions (water, 20 °C),
// buoyant molar masses and sphere-based frictional quantities. The conversions to an
// experiment's buffer are members of CExperiment (experiments/xperimnt.h). All are pure
// functions of their arguments, the constants and the model parameters VBAR20 and HYDRATION,
// safe on worker threads.
//
// Units: s in S (1e-13 s); D in the Svedberg operations in 1e-7 cm²/s, in the Stokes-radius
// operations in cm²/s; masses g/mol; sphere radii m; frictional coefficients g/s.
#pragma once

#include <string>

// The buoyancy 1 − vbar·density of a particle of partial specific volume `vbar` (ml/g) in a
// solvent of `density` (g/ml).
double Buoyancy(double vbar, double density);
// Why the global v-bar at 20 °C (VBAR20) leaves no buoyancy in water at 20 °C a run can use
// (below kMinBuoyancy in magnitude; below it, or floating, where `sinking` asks for a positive
// one: the D of a species from its s and M), or "". The one refusal of a v-bar, shared by the
// global setting and every experiment's own.
std::string GlobalBuoyancyFault(bool sinking);
// Why an experiment's v-bar and buffer density (named `vbarName`, `densityName`, as the dialog
// labels them) leave no buoyancy a run can use, or, where the run converts s at 20 °C in water
// through the global v-bar (`viaGlobal`), why its v-bar floats a particle in water that the
// global v-bar sinks (or the other way round): the sign of every s would turn. "" when it runs.
std::string ExperimentBuoyancyFault(double vbar, double density, bool viaGlobal, const std::string& vbarName,
                                    const std::string& densityName);

// Buoyant molar mass at 20 °C in water: M20·(1 − v20·ρ20), v20 = VBAR20 when not given.
float M20ToMbuoy20(float M20);
float M20ToMbuoy20(float M20, float v20);

// D20 from s20 and M: |s20|·1e-6·STANDARDRT / (M·(1 − v·ρ20)), v = VBAR20 when not given; 0
// when M is 0. The same for s and −s (floating species).
float SvedbergEqS20MtoD20(float s20, float M);
float SvedbergEqS20MtoD20(float s20, float M, float v);
// M from s20 and D20: s20·1e-6·STANDARDRT / (D20·(1 − VBAR20·ρ20)) keeping the sign of s20;
// 0 unless D20 > 0.
float SvedbergEqS20D20toM(float s20, float D20);
// The same formula for any signs; 0 when s20 or D20 is 0.
float SvedbergEqS20D20toMNegOK(float s20, float D20);

// Frictional coefficient (1 − vbar·ρ20)·M/NA/(1e-13·s); 0 when s is not positive.
float CalculateFrictionalCoefficient20(float Mass, float sedcoeff, float vbar);
// Radius (m) of the anhydrous sphere of volume M/NA·vbar·1e-6 m³; 0 for a mass ≤ 0.
float CalculateAnHydrousRadius(float mass, float vbar);
// Radius (m) of the hydrated sphere, volume M/NA·(hydration/ρ20 + vbar)·1e-6; 0 for mass ≤ 0.
float CalculateHydratedRadius(float mass, float vbar, float hydration);
// Stokes friction 6π·η20·R·1000 (g/s) of the anhydrous sphere.
float CalculateAnHydrousf0(float mass, float vbar);
// f/f0 against the anhydrous and the hydrated sphere at VBAR20 (HYDRATION); 0 when s is 0 or
// f0 is 0.
float CalculateAnHydrousFrictionalRatio20(float Mass, float sedcoeff);
float CalculateHydratedFrictionalRatio20(float Mass, float sedcoeff);
// Stokes radius (m) kT20/(6π·η20·D·1e-4) of a D (cm²/s); 0 for D ≤ 0.
float CalculateD20toRh20(float diffcoeff);
// D (cm²/s) 1e4·kT20/(6π·η20·R) of a Stokes radius (m); 0 for R ≤ 0.
float CalculateRh20toD20(float radius);
// M of a sphere of s20 and frictional ratio ff0 (inverse of CalculateM20andff0ToS20); 0 when
// s20 or ff0 is not positive.
double CalculateS20andff0ToM(float s20, float ff0);
// s20 of a species of mass M and frictional ratio ff0; 0 when M or ff0 is not positive.
float CalculateM20andff0ToS20(float Mass, float ff0);
// Hydrated radius at VBAR20 and HYDRATION.
float CalculateRhHyd20(float mass);
