// Placeholders of the distribution evaluations until they are built.
#include "distributions/distributionruns.h"

bool bInContiOpt = false;
bool bInMCDOpt = false;

bool DistributionRunsAvailable() { return false; }
void RunGlobalDiscreteDistribution(ZEZIWindow*) {}
void RunGlobalContinuousSDistribution(ZEZIWindow*) {}
void RunGlobMixContiDisc(ZEZIWindow*) {}
void RunMixContiDiscLocal(CExperiment*, ZEZIWindow*) {}
void MakeGlobalMCDLists() {}
void PrepareGlobalDiscreteDistributionFit() {}
void CleanUpGlobalDiscreteDistributionFit() {}
