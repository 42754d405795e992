// Placeholders of the fluorescence-detected evaluation until it is built.
#include "multisignal/multisignalruns.h"

bool MultiSignalRunsAvailable() { return false; }
void RunFloMultiContiDisc(ZEZIWindow*) {}
