// Sedimentation-equilibrium signals: sums of exponentials in r², scan by scan, onto the fit or
// the common-grid component slots that the algebraic step combines.
#pragma once

#include <functional>

class CExperiment;

// The per-scan frame of every equilibrium model: σ of the scan, meniscus and bottom (stretched
// per scan for multi-speed data under bCorrectRotorStretchMC), the reference radius (the
// unstretched bottom) and its square. Polls the keyboard (a key raises BKBINTERRUPT).
struct SedEqScanFrame {
  double sigma, men, bot, refrad, rref;
};
SedEqScanFrame SedEqFrame(CExperiment* pxp, int s);
// True when the model signal goes onto the common grid (slot XPCurrentComponent, overwritten)
// for the algebraic step, false when it is added to the fit at the scan's own radii.
bool SedEqCommonGridOutput(CExperiment* pxp);
// Writes signal(r) of scan s: over the common grid into slot XPCurrentComponent (overwritten)
// or added to the fit at the scan's radii, as SedEqCommonGridOutput says.
void SedEqOutput(CExperiment* pxp, int s, const std::function<double(double)>& signal);
// Whether scan s shows the display of one species (bVisualizeFreeComplex, display arrays
// allocated and a display grid for the scan).
bool SedEqDisplayOn(CExperiment* pxp, int s);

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
// Extinction of ABBB under SRTESTING (AB and ABB take testExt1 and testExt2).
extern float testExt3;
// Whether the experiment's centerpiece has a cell average; otherwise shows "centerpiece type not
// implemented" once until bUnsupportedCenterpieceWarned is cleared, and returns false.
bool SedEqCenterpieceSupported(CExperiment* pxp);
// Cleared by the run and fit commands when they start (ResetEvaluationRunState).
extern bool bUnsupportedCenterpieceWarned;

// Hetero-association models of A, B (and C): the species' reference concentrations follow from
// the experiment's own loading concentrations pLocalConcentrations[1..3] by mass conservation
// in the cell (bSedEqMassConservation; incompetent fractions sediment with their free
// component) or from the fitted free concentrations in places 1..3 of the scan's row of
// ppMultiLocalConcentrations by mass action. Complexes take the sums of their components'
// buoyant masses and extinctions. A + B with one, two and three sites of A for B; these store
// every species in the scan's row (A, B, AB, ABB, ABBB).
void SedEqCalculateABC(CExperiment* pxp);
void SedEqCalculateABC2Site(CExperiment* pxp);
void SedEqCalculateABTrimer(CExperiment* pxp);
// Components that also dimerise; every species is stored in the row, components first.
void SedEqCalculateAABC2Site(CExperiment* pxp);
void SedEqCalculateAABBCC2Site(CExperiment* pxp);
void SedEqCalculateAABBCCHomoHetero(CExperiment* pxp);
// Three components and the two-site models. The triple and the competition for A store every
// species; the others store the free components, and only under mass conservation.
void SedEqCalculateHetABCTriple(CExperiment* pxp);
void SedEqCalculateABC_comp(CExperiment* pxp);
void SedEqCalculateHetABBCTriple(CExperiment* pxp);
void SedEqCalculateABC2Site_indep(CExperiment* pxp);
void SedEqCalculateHetABBCCTriple(CExperiment* pxp);
void SedEqCalculateABC2Site_comp(CExperiment* pxp);
void SedEqCalculateABC2Site_compMACRO(CExperiment* pxp);
void SedEqCalculateABC2Site_comp2(CExperiment* pxp);
