/*
 * Defines the shared constants and two run-time switches; the header's extern declarations give
 * these const objects external linkage, so the include must stay.
 */
#include "evaluation/physconstants.h"

const float _AVOGADRO_ = 6.02214e23f;
const float _GASCONSTANT_ = 8.314472e7f;
// In joules, while the gas constant is in erg: _GASCONSTANT_ / _AVOGADRO_ gives 1.38065e-16, 1e7
// times this.
const float _BOLTZMANNCONSTANT_ = 1.38065e-23f;
const float _PI_ = 3.1415927f;
const float _ABSOLUTETEMPERATURE_ = 273.15f;
const float STANDARDVISCOSITY = 0.001002f;
const float STANDARDRELVISCOSITY = 1.0f;
const float STANDARDDENSITY = 0.99823f;
const float NORMALTEMPERATURECELSIUS = 20.0f;
const float FourholeRotorStretchModule = 8.62e-6f;
const float EightholeRotorStretchModule = 9.59e-6f;
const float WATERCOMPRESSIBILITY = 0.000459f;

bool NoAlgebOpt = false;
bool bSimulationOutput = false;
