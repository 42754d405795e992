// The float store: one slot per candidate fit flag, in a fixed walk of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "fitting/fitstate.h"  // NFLOATSTORE

extern int FLOATSTORE[NFLOATSTORE + 1];  // slots 1..1000

void InitializeFloatStore();
// Records the set fit flags. False when a set flag would fall beyond slot 1000 ("Error:
// Running out of floating parameter storage"): callers then stop and leave the flags alone.
bool RememberWhatToFloat();
void RestoreWhatToFloat();
// Every slot of the walk with the fit flag it stands for, where that flag lives (null for the
// signal factors that always float and the fluorophore set's flags, which live in a copy) and
// its size. An experiment switched off shows its flags too, in the slots it takes when on.
void VisitFitFlags(const std::function<void(int slot, void* flag, std::size_t size)>& visit);
// The fit flags the walk visits, kept as they are and put back byte for byte (those the store
// does not record among them).
class KeptFitFlags {
 public:
  KeptFitFlags();
  void PutBack() const;

 private:
  std::vector<std::pair<void*, std::vector<unsigned char>>> kept_;
};
// The number of slots the walk of the current state takes.
int FloatStoreSlotCount();
