// Scope guards of the ITC design tool: a flag set for a call and put back on every way out, and
// a collection slot lent to an experiment the tool owns.
#pragma once

#include "experiments/xpcollection.h"
#include "isotherms/isothermflags.h"

// A flag set for a call and put back on every way out.
using FlagScope = IsoFlagGuard;

// Puts `x` into slot `slot` and empties the slot again (the experiment is not deleted).
class CollectionSlot {
 public:
  CollectionSlot(int slot, CExperiment* x) : slot_(slot) { ppAllExperiments[slot_] = x; }
  ~CollectionSlot() {
    ppAllExperiments[slot_] = nullptr;
    CheckXpTypes();
  }
  CollectionSlot(const CollectionSlot&) = delete;
  CollectionSlot& operator=(const CollectionSlot&) = delete;

 private:
  int slot_;
};
