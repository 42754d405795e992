/*
 * Defines the cell limits and species s-values as globals, with their values at program start.
 */
#include "legacysolvers/simsettings.h"

float SimMeniscus = 6.0f;
float SimBottom = 7.2f;
double SimSedcoeff = 5.0;
float SimIsodeSedcoeff1 = 1.0f;
float SimIsodeSedcoeff2 = 2.0f;
float SimSedCoeffMo = 0.0f, SimSedCoeffDi = 0.0f;
float SimSedCoeffMo148 = 0.0f, SimSedCoeffTe148 = 0.0f, SimSedCoeffOct148 = 0.0f;
