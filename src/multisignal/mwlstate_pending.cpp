// Placeholders until the multi-signal analysis is built: its counters with start values.
#include "multisignal/mwlstate.h"

int gNSETS = 0;
int gNMULTIWLVEL = 0;
bool bNWLLINKSknown = false;
