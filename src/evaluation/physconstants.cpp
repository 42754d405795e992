#include "evaluation/physconstants.h"

const float _PI_ = 3.1415927f;
const float _ABSOLUTETEMPERATURE_ = 273.15f;
const float _GASCONSTANT_ = 8.314472e7f;
const float STANDARDDENSITY = 0.99823f;
const float STANDARDVISCOSITY = 0.001002f;
const float FourholeRotorStretchModule = 8.62e-6f;
const float EightholeRotorStretchModule = 9.59e-6f;

bool NoAlgebOpt = false;
bool bSimulationOutput = false;
