// Stand-ins until the per-experiment evaluation is built: the model run does nothing, and the
// local v-bar is the experiment's own.
#include "experiments/xperimnt.h"

void CExperiment::RunSedimentation(ZEZIWindow*) {}

float CExperiment::GetCurrentVBAR(float) { return VBAR; }
