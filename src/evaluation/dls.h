// DLS correlation models: sums of decays exp(−1e-4·D·q²·10^x) over the log10 lag axis x.
#pragma once

#include "legacysolvers/simsettings.h"

class CExperiment;

// Per-scan scattering conditions of the last scan computed (q² in DLSscatvect).
extern float DLSrefindex, DLSscatangle, DLSwavelength, DLStemperature, DLSscatvect;

// q² = (4π n sin(θ/2)/λ)² of scan k into the globals above.
void DLSScatteringVector(CExperiment* pxp, int k);
// One non-interacting species of diffusion coefficient SimDiffcoeff and amplitude A.
void DLSCalculate(CExperiment* pxp, float A);

// Diffusion coefficients of the self-association species: legacysolvers/simsettings.h.

// Interacting models in a uniform solution: each species decays with its own D, weighted by
// c·M², normalised so that the model is DLSCoherenceAreas at zero lag (of which the
// non-participating species holds its own concentration), and added to ppAFit (squared for
// intensity data). Species concentrations of scan k go to ppMultiLocalConcentrations[k].
void DLSCalculateHomoAssoc(CExperiment* pxp);
void DLSCalculateHomoAssocMoDiTe(CExperiment* pxp);
void DLSCalculateHomoMN(CExperiment* pxp);
void DLSCalculateABC(CExperiment* pxp);
void DLSCalculateABC2Site(CExperiment* pxp);
void DLSCalculateABTrimer(CExperiment* pxp);
void DLSCalculateAABC2Site(CExperiment* pxp);
// Models without a DLS signal: they leave the fit as it is (the algebraic step then gives the
// baseline alone).
void DLSCalculateAABBCC2Site(CExperiment* pxp);
void DLSCalculateAABBCCHomoHetero(CExperiment* pxp);
void DLSCalculateHetABCTriple(CExperiment* pxp);
void DLSCalculateHetABBCTriple(CExperiment* pxp);
void DLSCalculateHetABBCCTriple(CExperiment* pxp);
void DLSCalculateABC_comp(CExperiment* pxp);
void DLSCalculateABC2Site_comp(CExperiment* pxp);
void DLSCalculateABC2Site_compMACRO(CExperiment* pxp);
void DLSCalculateABC2Site_comp2(CExperiment* pxp);
void DLSCalculateABC2Site_indep(CExperiment* pxp);
