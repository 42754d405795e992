// The generator's template experiment.
#include "tools/xpgenerate.h"

CExperiment* pSIMParameterTemplateXP = nullptr;
