// Sedimentation coefficients and buoyant molar masses between the experiment's buffer and
// standard conditions (water at 20 °C): s_exp = s20,w (η20,w/η)(1 − v̄ρ)/(1 − v̄ ρ20,w).
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"

float CExperiment::S20ToSapp(float s) {
  float buoy20 = 1.0f - VBAR * STANDARDDENSITY;
  if (buoy20 == 0.0f || fBufferViscosity <= 0.0f) return s;
  return s * (STANDARDVISCOSITY / fBufferViscosity) * (1.0f - VBAR * fBufferDensity) / buoy20;
}

float CExperiment::SappToS20(float s) {
  float buoy = 1.0f - VBAR * fBufferDensity;
  if (buoy == 0.0f) return s;
  return s * (fBufferViscosity / STANDARDVISCOSITY) * (1.0f - VBAR * STANDARDDENSITY) / buoy;
}

float CExperiment::MbuoyappToMbuoy20(float m) {
  float buoy = 1.0f - VBAR * fBufferDensity;
  if (buoy == 0.0f) return m;
  return m * (1.0f - VBAR * STANDARDDENSITY) / buoy;
}
