// Work arrays of the global-array sedimentation solvers: one set of global vectors of
// nGridSize + 1 doubles (index 0 unused), allocated in zero-filled families that follow the
// selected model and method, and the radial grid over SimMeniscus..SimBottom.
#pragma once

// 1 while the work arrays exist, 0 otherwise.
extern int itervecalloc;

// Core family, always present (one block each).
extern double *Free, *Grid, *OldFree, *tmpvec1, *tmpvec2, *vol, *gam, *Esub, *Ediag, *Eup,
    *Ediagadd1, *Ediagminus1, *phiup, *phidiag, *phisub;
// Mass matrix B and the stored pivots of the single-species eliminations.
extern double *bup, *bdiag, *bsub, *betspeed;
// Multi-component family (two- to four-component interacting systems): reserved, read by no
// solver.
extern double *FreeA, *FreeB, *OldFreeA, *OldFreeB, *DeltaA, *DeltaB, *SedAMatkkp1, *SedAMatkk,
    *SedAMatkkm1, *SedBMatkkp1, *SedBMatkk, *SedBMatkkm1, *KTtenskkm1km1, *KTtenskkm1k,
    *KTtenskkkm1, *KTtenskkk, *KTtenskkkp1, *KTtenskkp1k, *KTtenskkp1kp1, *KZtenskkm1km1,
    *KZtenskkm1k, *KZtenskkkm1, *KZtenskkk, *KZtenskkkp1, *KZtenskkp1k, *KZtenskkp1kp1,
    *ABCInhomo, *ABComplex;
// Moving-hat family (bMovingGrid): mhr holds the frame coordinates of the moving nodes,
// mha3or4… the grid-motion bands; the rest serve the single-species moving-hat solver.
extern double *mha1sub, *mha1diag, *mha1up, *mha2sub, *mha2diag, *mha2up, *mha3or4sub,
    *mha3or4diag, *mha3or4up, *mhr, *phimaxspeedsub, *phimaxspeeddiag, *phimaxspeedup,
    *emaxspeedsub, *emaxspeeddiag, *emaxspeedup, *gamspeed;
// End-of-step transport matrix of the moving hat, in the storage of Ediagminus1, vol,
// Ediagadd1 (null without the moving grid).
extern double *phiNEXTsub, *phiNEXTdiag, *phiNEXTup;
// One-component family (rapid self-association, concentration-dependent sedimentation): local
// s (S) and D (cm²/s) per node, the seven diffusion (aone…) and sedimentation (atwo…) element
// bands, and the concentration after the test step.
extern double *srad, *aonediagim, *aonesubim, *aonediag, *aonesub, *aoneup, *aonediagip,
    *aoneupip, *atwodiagim, *atwosubim, *atwodiag, *atwosub, *atwoup, *atwodiagip, *atwoupip,
    *drad, *TestFree;
// Start of each family's block (null when the family is not allocated).
extern double *hbup, *hHetFree, *hmmats, *hsrad;

// Allocates the families the current model and method need (unless already allocated), checks
// them and rebuilds the grid. False means nothing is allocated (also for nGridSize < 2).
bool InitializeIterationVectors();
// While allocated: frees everything, sets nGridSize = newgrid, allocates again and returns
// the result of InitializeIterationVectors. Not allocated, or newgrid < 2: false and nothing
// changes (not even nGridSize).
bool ChangeNGrid(int newgrid);
// Frees every family and nulls every pointer; safe when nothing is allocated.
void RemoveIterationVectors();
// Rebuilds Grid over SimMeniscus..SimBottom for the method in use: the geometric moving-hat
// grid (bMovingGrid), the equidistant grid with both ends (bClaverieCN), or cell centres.
void ChangeBottomPos();

// ---- Reacting-species table of the earlier reacting-system solver (one per program run) ----
extern bool bSedReactSpecVecsAllocated;
// Allocates the table once (dvector/dmatrix, never freed).
void AllocateSedReactSpecTable();

// ---- Molar distributions of the reacting species (n + 1 doubles per vector) ----------------
extern bool bSedReactMolarVecsAllocated;
extern int SedReactNGrid;  // the n they were made for
extern double **FreeReactMolar, **OldFreeReactMolar, **TestFreeReactMolar, **bsubReact,
    **bdiagReact, **bupReact, **phisubReact, **phidiagReact, **phiupReact, **EsubReact,
    **EdiagReact, **EupReact, **Ediagminus1React, **volReact, **Ediagadd1React,
    **betspeedReact, **gamReact, **EQMolar, **EQMolarDiff, **EQMolarTest, **TestReactFlux,
    **ReactFlux, **SedCorrectForFlux, **KinReactRefConcs;  // [1..MAXSEDREACT]
extern double *betspeedReactB, *gamReactB;
extern double* dSedReactMemvec;  // the zero-filled block holding all of them
// Makes the distributions match nGridSize, makes sure the work arrays exist, rebuilds the grid.
bool CheckSedReactMolarDistAllocation();
// Allocates the distributions for nGridSize (no change when they exist for this n).
bool AllocateSedReactMolarDist();
void RemoveSedReactMolarDist();
