// Sedimentation-equilibrium signals: sums of exponentials in r², scan by scan, onto the fit or
// the common-grid component slots that the algebraic step combines.
#pragma once

class CExperiment;

// Reduced factor σ = ω²/(2RT) (per buoyant g/mol per cm²) of scan s at its own speed and
// temperature.
double SedEqSigma(CExperiment* pxp, int s);
// One ideal species of apparent buoyant molar mass buoyM at loading (cell-average)
// concentration conc in signal units.
void SedEqCalculate(CExperiment* pxp, double buoyM, double conc);
// Adds the non-participating species (when bWithNonPartiSpec).
void SedEqAddNonPartiSpec(CExperiment* pxp);
// Whether the experiment's centerpiece has a cell average; otherwise shows "centerpiece type not
// implemented" once until bUnsupportedCenterpieceWarned is cleared, and returns false.
bool SedEqCenterpieceSupported(CExperiment* pxp);
// Cleared by the run and fit commands when they start.
extern bool bUnsupportedCenterpieceWarned;
