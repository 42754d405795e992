// What the global-array solvers call back in the experiment evaluation, which defines these
// functions: the rotor speed during acceleration, the scheme choice, the back-diffusion test
// and the per-step scan output.
#pragma once

class CExperiment;

// Rotor speed (rpm) for a step from t to t + dt of a linear ramp from rest: the root mean
// square of the speeds at both ends, at most SimConstOmega; SimConstOmega (and bAccelerating
// cleared) once t ≥ SimRampTime or when SimRampTime < 10 s.
double AvgAccelOmega(double time, double timeinterv);
// Static grid for |SimSedcoeff| below SCHANGEMETHOD/(rpm/30000)², moving grid above it.
void AdjustSedMethod(float om);
// True when back-diffusion from the bottom can be switched off (s in S, D in cm²/s, buoyant
// mass in g/mol, 0 for the Svedberg value).
bool TestNoBackDiffusion(double testsedcoeff, double testdiffcoeff, double testbuoyM,
                         CExperiment* pCurrentExperiment);
// Called by the solvers after every time step with the step's relative change: progress, the
// key poll, and the scan output of pSimExperiment once ElapsedTime reaches nextcurvetime; ends
// the run (running = 0) after the last scan, on a key press, or without an experiment.
void EachIterationOutput(double relinc);
