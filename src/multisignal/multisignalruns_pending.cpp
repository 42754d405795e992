// Placeholders of the multi-signal evaluations until they are built.
#include "multisignal/multisignalruns.h"

bool MultiSignalRunsAvailable() { return false; }
void MakeRealWLExt() {}
void RunMultiWLContiDisc(ZEZIWindow*) {}
void RunFloMultiContiDisc(ZEZIWindow*) {}
