// Hydrodynamic conversions of the Svedberg equation at standard conditions (water, 20 °C).
#pragma once

// Diffusion coefficient D20 (1e-7 cm²/s) of a species of s20 (S) and molar mass M (g/mol):
// |s20|·1e-6·STANDARDRT / (M·(1 − VBAR20·STANDARDDENSITY)); 0 when M is 0.
float SvedbergEqS20MtoD20(float s20, float M);
// Molar mass (g/mol) from s20 (S) and D20 (1e-7 cm²/s): s20·1e-6·STANDARDRT /
// (D20·(1 − VBAR20·STANDARDDENSITY)); 0 when D20 is not positive.
float SvedbergEqS20D20toM(float s20, float D20);
