// Conversion of buoyant molar masses from standard conditions to an experiment's buffer.
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

float CExperiment::Mbuoy20ToMbuoyapp(float mb20, float vbar, float density) {
  float buoy20 = 1.0f - VBAR20 * STANDARDDENSITY;
  if (buoy20 == 0.0f) return mb20;
  if (bWithHDExchange) {
    // Exchanged deuterium makes the particle heavier by f at the same volume.
    float f = (HDExchangeMax - 1.0f) * HDExchangeDmolfract + 1.0f;
    return mb20 * f * (1.0f - density * vbar / f) / buoy20;
  }
  return mb20 * (1.0f - vbar * density) / buoy20;
}
