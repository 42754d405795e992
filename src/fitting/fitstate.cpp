#include "fitting/fitstate.h"

bool bInOptimization = false;
