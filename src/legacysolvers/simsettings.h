// Settings of the current sedimentation simulation read by the model code.
#pragma once

extern float SimMeniscus;        // cm
extern float SimBottom;          // cm
extern double SimSedcoeff;       // s of the non-interacting species (S), 5.0
extern float SimIsodeSedcoeff1;  // s of the isodesmic monomer (S), 1
extern float SimIsodeSedcoeff2;  // s of the isodesmic n-mer (S), 2

// Run state of the global-array solvers, set by the experiment evaluation before a run.
extern float SimFitLeftLim, SimFitRightLim;  // cm
extern double SimOmega;                      // rpm of the last scan
extern double SimConstOmega, SimRampTime, SimRampdt, SimRotorAcceleration;
extern bool bAccelerating;                   // the rotor ramp is simulated
// Coefficients of the species being simulated: at 20 °C in water (Sedcoeff in S, Diffcoeff in
// cm²/s, Mbuoy g/mol) and at the experiment's conditions (Sim...).
extern double Sedcoeff, Diffcoeff, Mbuoy, SimDiffcoeff, SimMbuoy;
extern bool bTmpShutOffBackDiffusion, bForceShutOffBackDiffusion;
extern int DiscretizationError, TriDiagError;  // error flags of the last run (0 or 1)
extern int firstcurvetofit;                    // first scan (time order) the fit covers
extern bool bNoSed;

// Work vectors of the global-array solvers: the radial grid and the concentrations,
// double[1..nGridSize]; itervecalloc is non-zero while they exist.
extern double* Grid;
extern double* Free;
extern int itervecalloc;
// Allocates the work vectors for nGridSize points (oldgridsize follows) and builds the grid.
void InitializeIterationVectors();
// (ChangeNGrid and RemoveIterationVectors: legacysolvers/simalloc.h.)
// Rebuilds Grid over SimMeniscus..SimBottom.
void ChangeBottomPos();

// Species s-values of the self-association isotherms at the experiment's conditions (S), set
// by the experiment evaluation before it calls a self-association isotherm: monomer and n-mer
// of the monomer-n-mer models, and the three species of the monomer-dimer-tetramer and
// monomer-m-mer-n-mer models in that order. The incompetent oligomer's s is SimSedcoeff.
extern float SimSedCoeffMo, SimSedCoeffDi;
extern float SimSedCoeffMo148, SimSedCoeffTe148, SimSedCoeffOct148;
