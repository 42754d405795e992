// Placeholder until the tools subsystem builds the explorer's generator: nothing sets a
// template experiment, so there is nothing to finish.
#include "tools/xpgenerate.h"

void FinishWithoutSimulations(ZEZIWindow*) {}
