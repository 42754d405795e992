// Placeholders of the distribution evaluations until they are built.
#include "distributions/distributionruns.h"

#include "kit/winutil.h"

// Stands in for globaldist.cpp with the same flag and functions, so a program can link only one of
// the two. The runs return silently; re-import and recalculation show a message.
bool bInContiOpt = false;

bool DistributionRunsAvailable() { return false; }
void RunGlobalDiscreteDistribution(ZEZIWindow*) {}
void RunGlobalContinuousSDistribution(ZEZIWindow*) {}
// Leaves bInContiOpt unchanged and allocates nothing, so the clean-up has nothing to undo.
void PrepareGlobalDiscreteDistributionFit() {}
void CleanUpGlobalDiscreteDistributionFit() {}
void ReImportGlobalContinuousDistribution(ZEZIWindow*) {
  ErrorMessage("Importing a distribution is not available yet in this version.", 0);
}
void RecalculateInternallyContinuousDistribution(ZEZIWindow*) {
  ErrorMessage("Recalculating a distribution internally is not available yet in this version.", 0);
}
