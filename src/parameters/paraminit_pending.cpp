// Placeholder of the local-concentration command's state until it is built.
#include "parameters/paraminit.h"

bool bParamsInitialized = false;
