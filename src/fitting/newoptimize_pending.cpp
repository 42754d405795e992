// Placeholder of the fitting engine's state until it is built.
#include "fitting/newoptimize.h"

bool bInMonteCarloProc = false;
bool bSTOPSUBDIMSEARCH = false;
bool bSearchConfidenceInterval = false;
bool bTraceErrorProjection = false;
