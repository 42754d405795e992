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
// bAutoGridSed). Steps of MaxRelativeIncrease × the swap interval: at 1 or more the
// maximum-speed regime (a step of 1 s, one of a tenth of the interval, one completing it, then
// whole intervals on one stored factorisation, shorter only to land on a scan time); below 1
// the fixed-step regime (steps of that length, cut at swaps, scans and the end of the ramp).
// A swap after every interval. A negative grid coefficient runs the static-grid driver instead.
extern double omomS;  // ω² s × 1e-13 of the species (1/s); omomSG that of the grid (modievol.h)
// Regime flags: maximum speed; first step; the step is a whole stored swap step; the step was
// cut to a scan time; the tenth-interval start step is still due.
extern bool bMaxSpeed, bstartstep, boptistep, bendtimerstep, bextrastart;
extern int iMHCountDecreaseStepSize;  // decreases after negative values (MHMaxRelativeDifference)
extern bool MHDebug;  // test run: the amount changed by more than 1e-8 relative in a step
void MHCompleteEvolution();
double MHPropagateInTime();
// One Crank-Nicolson step on the moving grid: a whole swap step from the stored factorisation;
// any other step with the corners at both of its ends (their mass averaged), diffusion scaled by
// the grid's expansion; every pivot tested; then CheckLimits.
void MHOneStep(double timeinc);
void MHBookKeeping();
// The relative change of the step (static-grid rule; reference 1e-4 × Free[n] when the grid
// moves with the species). A value below −1e-8 halves the run's three relative-increase
// settings, counts a decrease and returns twice the halved maximum.
double MHMaxRelativeDifference();
void MHSwapIndicees();
// Grid, end-element masses and the bands of every row (mass MHB, diffusion MHA1, sedimentation
// MHA2·omomS, grid motion MHA4·omomS under bAutoGridSed or MHA3·omomSG minus the sedimentation).
void InitializeGridAndMatrices();
// Sedimentation and grid-motion bands for the current SimOmega.
void MHUpdateOmegaMatrices();
// Builds and factorises (betspeed, gamspeed) the Crank-Nicolson matrices of a whole swap step.
void MHInitializeMaxSpeedMatrices();
// The rows of the first two and last two nodes now (into the bands), and at t after the last
// swap (kept for the end of the step; the frame's ends are restored).
void MakeCorner2x2s();
void MakeNextCorners(double t);
void TempUpdateMHGrid(double afterlastswap);
double MHalpha(double t);  // exp(omomSG t)
double MHCalculateMass();  // amount in the 2-degree, 1.2 cm sector
void MHCheckMassBalanceMatrices();  // nothing to check on the moving grid
// Elimination into gam, every pivot tested ("Error 1/2 in tridag", TriDiagError); the stored
// whole-step factorisation; products with one band matrix and with fact1·M1 + fact2·M2.
void MHtridag(double* a, double* b, double* c, double* r, double* u, int n);
void MHsupertridag(double* r, double* u);
void MHTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                        int dim);
void MHTriMatMultTwoVectors(double* sub1, double* diag1, double* up1, double fact1, double* sub2,
                            double* diag2, double* up2, double fact2, double* vec,
                            double* result, int dim);
// Only for D ≤ 2e-8: values beyond 1e35 in the last 21 nodes (s > 0, once |Free[n]| ≥ 1e30), or
// beyond 1e15 in the first 20 (s < 0, once |Free[1]| ≥ 1e15), are divided by 10.
void CheckLimits();
// Concentration slope at the bottom and at the meniscus, three-point, on the current grid.
double BotArchiSlope();
double MenArchiSlope();
