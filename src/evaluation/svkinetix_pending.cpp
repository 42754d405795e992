// Placeholder until the multi-threaded reacting-system evaluation is built: the experiments
// are evaluated one by one.
#include "evaluation/svkinetix.h"

bool CanRunMultiThreadSVKinetix() { return false; }
void RunMultiThreadSVKinetix(ZEZIWindow*) {}
