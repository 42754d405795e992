// Physical constants and the settings of the per-experiment evaluation.
#pragma once

extern const float _PI_;                      // 3.1415927
extern const float _ABSOLUTETEMPERATURE_;     // 273.15: kelvin minus degrees Celsius
extern const float _GASCONSTANT_;             // 8.314472e7 erg/(mol K)
extern const float STANDARDDENSITY;           // 0.99823 g/ml, water at 20 °C
extern const float STANDARDVISCOSITY;         // 0.001002 Pa s, water at 20 °C
extern const float FourholeRotorStretchModule;   // 8.62e-6 cm per (1000 rpm)²
extern const float EightholeRotorStretchModule;  // 9.59e-6 cm per (1000 rpm)²

extern bool NoAlgebOpt;         // no algebraic elimination of linear parameters
extern bool bSimulationOutput;  // show intermediate simulation results
