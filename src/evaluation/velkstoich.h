// The species table of the current hetero-association model as the limit-isotherm calculator
// takes it: apparent s of every species, overall association constants, composition and signal
// factors.
#pragma once

class CExperiment;

// For experiment pCurrentExperiment: *pncomps components and *pnspecs species (free components
// first, constant 1), new 1-based arrays of the species' apparent sedimentation coefficients
// (S; s20 values scaled by S20ToSapp(1) unless bBufferCorrectionsMade), overall constants (M⁻¹
// per bound partner), the composition matrix [component][species] and the signal factors
// (quench factors of the experiment when bXpWithQuenchFactors, else 1). The caller releases them
// with free_dvector(·, 1, nspecs) and free_dmatrix(·, 1, ncomps, 1, nspecs). A model without a
// table gives 0 components, 0 species and null arrays.
void MakeModelVelKStoich(CExperiment* pCurrentExperiment, int* pncomps, int* pnspecs,
                         double** ppspecvelocities, double** ppKas, double*** pppStoichMat,
                         double** ppQuenchFactors);
