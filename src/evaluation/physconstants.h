// Physical constants and the settings of the per-experiment evaluation.
#pragma once

#include "evaluation/standardconditions.h"  // STANDARDTEMPERATURE, STANDARDRT

extern const float _AVOGADRO_;                // 6.02214e23 1/mol
extern const float _GASCONSTANT_;             // 8.314472e7 erg/(mol K)
extern const float _BOLTZMANNCONSTANT_;       // 1.38065e-23 J/K
extern const float _PI_;                      // 3.1415927
extern const float _ABSOLUTETEMPERATURE_;     // 273.15: kelvin minus degrees Celsius
extern const float STANDARDVISCOSITY;         // 0.001002 Pa s, water at 20 °C
extern const float STANDARDRELVISCOSITY;      // 1.0, relative viscosity of water
extern const float STANDARDDENSITY;           // 0.99823 g/ml, water at 20 °C
extern const float NORMALTEMPERATURECELSIUS;  // 20.0 °C
extern const float FourholeRotorStretchModule;   // 8.62e-6 cm per (1000 rpm)²
extern const float EightholeRotorStretchModule;  // 9.59e-6 cm per (1000 rpm)²
extern const float WATERCOMPRESSIBILITY;         // 0.000459, default solvent compressibility

extern bool NoAlgebOpt;         // no algebraic elimination of linear parameters
extern bool bSimulationOutput;  // show intermediate simulation results
