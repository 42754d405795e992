// DLS correlation models: sums of decays exp(−1e-4·D·q²·10^x) over the log10 lag axis x.
#pragma once

class CExperiment;

// Per-scan scattering conditions of the last scan computed (q² in DLSscatvect).
extern float DLSrefindex, DLSscatangle, DLSwavelength, DLStemperature, DLSscatvect;

// q² = (4π n sin(θ/2)/λ)² of scan k into the globals above.
void DLSScatteringVector(CExperiment* pxp, int k);
// One non-interacting species of diffusion coefficient SimDiffcoeff and amplitude A.
void DLSCalculate(CExperiment* pxp, float A);
