// State the size-distribution analyses set while they ask the experiment evaluation for the
// signal of one basis species (a kernel).
#pragma once

extern bool bSimForDistribution;       // kernel mode
extern bool bSimForDistributionError;  // set by the evaluation when a kernel is not valid
extern int CurrentMNumber;             // kernel being computed
extern int CurrentFloNumber;           // fluorophore of the kernel
extern bool bNegativeSedSignal;        // kernels of negative sedimentation coefficients
