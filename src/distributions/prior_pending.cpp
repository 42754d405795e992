// Placeholder until the size distributions are built. Replace with the real definition.
#include "distributions/prior.h"

void IniMaxEntPriorLists() {}
