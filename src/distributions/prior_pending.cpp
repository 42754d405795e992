// Placeholder until the size distributions are built. Replace with the real definition.
#include "distributions/prior.h"

void IniMaxEntPriorLists() {}
// No prior lists exist yet: nothing to write, nothing read.
bool WritePriorToFile(const char*) { return true; }
bool ReadPriorFromFile(const char*, bool) { return false; }
