// The float store: one slot per candidate fit flag, in a fixed walk of its own.
#pragma once

#include "fitting/fitstate.h"  // NFLOATSTORE

extern int FLOATSTORE[NFLOATSTORE + 1];  // slots 1..1000

void InitializeFloatStore();
// Records the set fit flags. False when a set flag would fall beyond slot 1000 ("Error:
// Running out of floating parameter storage"): callers then stop and leave the flags alone.
bool RememberWhatToFloat();
void RestoreWhatToFloat();
// The number of slots the walk of the current state takes.
int FloatStoreSlotCount();
