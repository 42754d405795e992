// Settings of the current sedimentation simulation read by the model code.
#pragma once

#include "legacysolvers/simalloc.h"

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

// Work vectors and grid: legacysolvers/simalloc.h.

// Time state of a global-array run: set by the experiment evaluation before the run, advanced
// by the solvers and by the scan output (EachIterationOutput), which ends the run.
extern int running;                 // the time loop goes on while non-zero; 1
extern long NumberOfIterations;     // steps taken in the run
extern double ElapsedTime;          // simulated time, s
extern double dt, userdefdt;        // current step and step at the start of a run, s; 1, 1
extern int nextcurve;               // next scan (time order) to be written
extern double nextcurvetime;        // its time, s
extern double timert;               // time at which steps must stop (next scan), s
extern int timeron;                 // steps stop at timert while non-zero
extern double Mass;                 // amount in the cell, kept under TESTRUN only
extern int NonidealRangeError;      // kcs × loading concentration > 1 in the last run
extern double upperlimitdt;         // longest time step, s; 1000
class CExperiment;
class ZEZIWindow;
extern CExperiment* pSimExperiment;  // the experiment being simulated (null outside a run)
extern ZEZIWindow* exttmpTWind;      // the window for progress texts (null outside a run)

// Self-association working values at the experiment's conditions, set by the experiment
// evaluation before a global-array run.
extern float SimExtinctionCoeffMono;  // signal of one molar unit of monomer
extern float kcdepdSelfAssoc;         // D × (1 + kcdepdSelfAssoc c) with nonideality
extern double SimMolarConcentration;  // molar loading of the two-step isodesmic model
extern int SimIsodeFirstStepN, SimIsodeAddN;
extern float SimIsodeSedcoeffExponent, SimIsodeM1buoy;

// Species s-values of the self-association isotherms at the experiment's conditions (S), set
// by the experiment evaluation before it calls a self-association isotherm: monomer and n-mer
// of the monomer-n-mer models, and the three species of the monomer-dimer-tetramer and
// monomer-m-mer-n-mer models in that order. The incompetent oligomer's s is SimSedcoeff.
extern float SimSedCoeffMo, SimSedCoeffDi;
extern float SimSedCoeffMo148, SimSedCoeffTe148, SimSedCoeffOct148;
// Diffusion coefficients (cm²/s, at the experiment's conditions) of the self-association
// species, set by the evaluation: monomer and n-mer; monomer, small and large oligomer of the
// three-species models.
extern double SimDiffcoeffMo, SimDiffcoeffDi, SimDiffcoeffMo148, SimDiffcoeffTe148,
    SimDiffcoeffOct148;
