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

// Self-association of component A (monomer buoyant mass (1 − v̄ρ)·AssocMassA), with the loading
// and per-scan reference concentrations of the concentration partner iLINKCONCSA: with
// bSedEqMassConservation the free monomer at the reference radius follows from the loading
// (an incompetent fraction IncompetentFractA sediments as an inert ihomoassocincompn-mer) and is
// stored as entry 1 of the scan's ppMultiLocalConcentrations; otherwise entry 1 is the fitted
// free monomer and the molar oligomer concentrations go to entries 2 and 3.
// Monomer and n-mer (n = ihomoassocn, K = 10^HomoAssocKa; n < 2: one ideal species).
void SedEqCalculateHomoAssoc(CExperiment* pxp);
// Monomer, dimer and tetramer (logKaMoTe148, logKaMoOct148, Vary148SecondStepDiff).
void SedEqCalculateHomoAssocMoDiTe(CExperiment* pxp);
// Monomer, m-mer and n-mer (MoMNassocM, MoMNassocN).
void SedEqCalculateHomoMN(CExperiment* pxp);
// Extinctions of the first and second oligomer used instead of the stoichiometric multiples of
// the monomer's under SRTESTING (asked by the evaluation).
extern float testExt1, testExt2;
// Whether the experiment's centerpiece has a cell average; otherwise shows "centerpiece type not
// implemented" once until bUnsupportedCenterpieceWarned is cleared, and returns false.
bool SedEqCenterpieceSupported(CExperiment* pxp);
// Cleared by the run and fit commands when they start (ResetEvaluationRunState).
extern bool bUnsupportedCenterpieceWarned;
