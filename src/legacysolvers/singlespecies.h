// Single-species Lamm-equation solvers on the global work arrays: a static-grid Crank-Nicolson
// solver (CCN…) for the sector cell and the special cell geometries, and a moving-hat solver
// (MH…). No command runs them: they are the plain counterparts of the rapid-association
// solvers (modievol.h) and check the finite elements and special geometries (felements.h).
// State: the globals of simalloc.h and simsettings.h; s = SimSedcoeff (S), D = SimDiffcoeff
// (cm²/s); scans through EachIterationOutput as for the other global-array runs.
#pragma once

// ---- Static grid ------------------------------------------------------------------------------
extern double CheckVal;              // sum of the band self-test residues
extern int iCountDecreaseStepSize;   // step decreases after negative values in a row
extern int newdiffmat;               // the Crank-Nicolson bands must be rebuilt
extern double holddt;

void CCNCompleteEvolution();
double CCNPropagateInTime();
void CCNOneStep(double timeinc);
void CCNCalculateE(double timeinc);
// Mass and transport bands of the sector cell on the equidistant grid (open bottom when
// back-diffusion is shut off), or of the switched-on special geometry.
void CCNCalculatePhi();
void CCNCalculateSpecialGeomPhi();
void CCNTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                         int dim);
// Elimination storing its factors in gam and betspeed; every pivot tested (zero or not
// finite: "Error 1 in tridag" for the first, "Error 2 in tridag" for a later one, TriDiagError).
void CCNtridag(double* a, double* b, double* c, double* r, double* u, int n);
void CCNSuperTridag(double* asub, double* r, double* u);
void CCNBookKeeping();
double CCNMaxRelativeDifference();
// Amount in a sector of 2 degrees and 1.2 cm height (sector cell), or 1.2 × the amount per unit
// width of the special geometry; both set CheckVal to 2147483647.
double CCNCalculateMass();
double CCNCalculateSpecialGeomMass();
// Adds to CheckVal the column sums of both Crank-Nicolson band matrices minus the node masses
// and the residues of unit vectors solved and multiplied back (0 to rounding when the bottom is
// closed).
void CheckMassBalanceMatrices();

// ---- Moving hat -------------------------------------------------------------------------------
// One species of s = SimSedcoeff ≥ 0 on the moving-hat grid (GridSedCoeff = s under
// bAutoGridSed): fixed steps of MaxRelativeIncrease × the swap interval (at most one interval),
// the first of 1 s, cut at swaps, scans and the end of the ramp; a swap after every interval.
// A negative grid coefficient runs the static-grid driver instead.
void MHCompleteEvolution();
double MHPropagateInTime();
// One Crank-Nicolson step on the moving grid: mass and transport bands at both ends of the step
// (ends of the cell placed on the reference grid, diffusion scaled by the grid's expansion),
// the mass averaged over the step; every pivot tested.
void MHOneStep(double timeinc);
void MHSwapIndicees();
void InitializeGridAndMatrices();
double MHCalculateMass();  // amount in the 2-degree, 1.2 cm sector
void MHtridag(double* a, double* b, double* c, double* r, double* u, int n);
