#include "evaluation/standardconditions.h"

// 273.15 + 20 and R = 8.314472e7 erg/(mol·K), each stored as float.
float STANDARDTEMPERATURE = 273.15f + 20.0f;
float STANDARDRT = float(STANDARDTEMPERATURE * 8.314472e7f);
const float _GASCONSTANT_KCALMOL_ = 0.0019872156f;
