// Run support of the global-array solvers beyond their callbacks (legacysolvers/simcallbacks.h):
// the results of the last back-diffusion test and the closed-form solution without diffusion.
#pragma once

// TestNoBackDiffusion: buoyant mass (g/mol), σ per unit buoyant mass, squared radii (cm²) of
// bottom, meniscus and right fit limit, and the equilibrium distribution normalised at the fit
// limit: its integral, the volume, the mean, and the concentration at the fit limit relative
// to the loading concentration.
extern double buoyMBackDiffusion, testeqsigma, testbotsq, testmensq, testrref,
    integralBackDiffusion, volumeBackDiffusion, avconcBackDiffusion, predictionatfitlim;

// ω²s (1/s) of the solution without diffusion.
extern double omomContiSed;
// c0·exp(−2 omomContiSed t) beyond the boundary SimMeniscus·exp(omomContiSed t), 0 before it,
// at radiusvec[1..n] into fitvalues[1..n]. Nothing calls these.
void LammNoDiffvec(float c0, double time, float* radiusvec, float* fitvalues, int n);
void LammNoDiffvec(float c0, double time, double* radiusvec, double* fitvalues, int n);
