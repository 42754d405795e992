/*
 * Defines the isotherm mode flags with their values at start-up.
 */
#include "isotherms/isothermflags.h"

bool SimSwAInvisible = false;
bool SimComplexOnlyVisible = false;
bool bPartialPop = false;
bool bPseudoParticleIsotherm = true;
bool bGilbertOutputToDisk = false;
int GilbertFilenameCount = 0;
