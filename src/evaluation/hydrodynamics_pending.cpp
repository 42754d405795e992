// Placeholder of the global-parameter service until the varying partial-specific-volume mode
// is built: the experiment's own v-bar.
#include "experiments/xperimnt.h"

float CExperiment::GetCurrentVBAR(float) { return VBAR; }
