// The alternating iteration of partial-boundary fits with both time-invariant (TI) and
// radial-invariant (RI) noise: a half step given the RI noise (solving for the amplitudes and
// the TI noise), then one given the TI noise (amplitudes and RI noise), repeated until the
// measure the half steps report settles. The half steps are passed in, so that the iteration's
// outcomes can be reached with any sequence of measures.
#pragma once

#include <functional>

enum class TIRIIterationEnd { Converged, NotConverging, Diverging, NotConverged };

// The three failure messages, shown with ErrorMessage.
extern const char* const kTIRINotConverging;
extern const char* const kTIRIDiverging;
extern const char* const kTIRINotConverged;

// When set (by tests), every measure a half step reports passes through it before it is
// compared, so that each way the iteration can end is reachable in a real run.
extern double (*TIRIMeasureFilter)(double measure);

// r0 = givenRI(), givenTI(), then pairs (givenRI, givenTI), each measure in single precision:
// a TI half step more than 1e-6 above the RI half step before it ends with "not converging (1)";
// a TI half step within 1e-6 of r0 (relative or absolute) converges; one above r0 ends with
// "diverging (2)"; else r0 takes its value, and after 1001 pairs the iteration ends with
// "not converged (3)". `pairs`, when given, gets the number of pairs run.
TIRIIterationEnd AlternateTIRIHalfSteps(const std::function<double()>& givenRI,
                                        const std::function<double()>& givenTI,
                                        int* pairs = nullptr);

// The least-squares optimum of the experiment's partial-boundary fit with both noise kinds at
// regularisation strength alpha, solved directly from the TI-centred normal matrix and the
// scans' windows: the amplitudes into the solution and the RI noise into pCommonRIBaseline,
// the point from which the alternating half steps reproduce it at once. False when the arrays
// are missing or a solve fails; the noise terms are then left as they were.
class CExperiment;
bool PBTIRIStartAtOptimum(CExperiment& e, double alpha);
