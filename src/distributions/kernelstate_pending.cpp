// Placeholders of the size-distribution state until the distributions are built.
#include "distributions/kernelstate.h"

bool bSimForDistribution = false;
bool bSimForDistributionError = false;
int CurrentMNumber = 1;
int CurrentFloNumber = 1;
bool bNegativeSedSignal = false;
