/*
 * Gives the model's geometry switches their storage and starts them all off.
 */
#include "lamm/geometryswitches.h"

bool bTestGeometry = false;
bool bLammLinear = false;
bool bExternalLoad = false;
bool bConstantForceLamm = false;
