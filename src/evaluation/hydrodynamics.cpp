#include "evaluation/hydrodynamics.h"

#include <cmath>

#include "evaluation/physconstants.h"
#include "evaluation/standardconditions.h"
#include "parameters/ormodels.h"

// s in S (1e-13 s) and D in 1e-7 cm²/s: s·1e-13/(D·1e-7) = s/D·1e-6.
float SvedbergEqS20MtoD20(float s20, float M) {
  if (M == 0) return 0;
  return std::fabs(s20) * 1e-6f * STANDARDRT / (M * (1 - VBAR20 * STANDARDDENSITY));
}

float SvedbergEqS20D20toM(float s20, float D20) {
  if (!(D20 > 0)) return 0;
  return s20 * 1e-6f * STANDARDRT / (D20 * (1 - VBAR20 * STANDARDDENSITY));
}
