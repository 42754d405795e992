<<<<<<< HEAD
// Numerical settings of the Lamm-equation solutions, the reacting-system step control and the
// solvent compressibility: globals read by the solvers and
// stored in the configuration file.
#pragma once

extern float SCHANGEMETHOD;                 // 5: normalised s of the automatic algorithm switch
extern float SCHANGEMETHODOPT;              // 60: the same during a fit
extern bool bSettingsMayShutOffBackDiffusion;  // true
extern bool bShutOffBackDiffusion;          // true
extern double SettingsBackDiffusionLimit;   // 0.001
extern bool bAutoDynamicGridSize;           // true
extern int nGridSize;                       // 500: grid of the global-array solvers
extern int nDefaultGridSize;                // 1000
extern float fGridSizePPS;                  // 5
extern int nGridSizeUpperLimit;             // 2000
extern int nGridSizeLowerLimit;             // 75
extern bool bRampOmega;                     // true; always the opposite of bTimesFromWWT
extern bool bFixedDt;                       // false
extern bool bAutoGridSed;                   // true
extern double GridSedCoeff;                 // 0
extern double MaxRelativeIncrease;          // 1
extern double MinRelativeIncrease;          // 0.1
extern double DesiredRelativeIncrease;      // 0.5
extern bool bOptimizeClaverieGrid;          // true
extern bool bWithLowLimCutOffIfPossible;    // true
extern double RELCUTOFFLIM;                 // 1e-6
extern bool bCorrectAbsorbanceTimeRes;      // false
extern bool bCorrectAbsorbanceRadialRes;    // false
extern float fAbsorbanceScanVelocity;       // 2.43 cm/min
extern float fAbsorbanceScanRadialResolution;  // 0.008 cm
extern double SRMAXSED;                     // 0.5
extern double SRMAXREACT;                   // 0.5
extern bool SRLIMITRANGE;                   // false
extern int SRCORRLEVEL;                     // 1
extern bool SRTESTING;                      // false
extern bool bSRFixedDt;                     // false
// Solvent compressibility (per MPa) and the rotor speed above which it applies.
extern bool bWithCompressibility;           // false
extern float COMPRESSIBILITY;               // 0.000459
extern float WATERCOMPRESSIBILITY;          // 0.000459
extern float CompressLimit;                 // 40000 rpm
=======
// Settings of the Lamm-equation solutions, read by the evaluation and the solvers.
#pragma once

extern int nGridSize;             // current grid size of the global-array solvers, 500
extern int oldgridsize;           // grid size the global-array work vectors were made for
extern int nDefaultGridSize;      // 1000
extern int nGridSizeLowerLimit;   // 75
extern int nGridSizeUpperLimit;   // 2000
extern float fGridSizePPS;        // grid points per boundary width, 5
extern bool bMovingGrid, bClaverieCN, bFixedDt, bAutoSimMethod, bOptimizeClaverieGrid,
    bAutoDynamicGridSize, bAutoGridSed;
extern double GridSedCoeff;
extern float SCHANGEMETHOD, SCHANGEMETHODOPT;
extern double RELCUTOFFLIM;
extern bool bWithLowLimCutOffIfPossible;
extern double MaxRelativeIncrease, MinRelativeIncrease, DesiredRelativeIncrease,
    UserRelativeIncrease;
extern double TimestepAdjustFactor, AdjustMixLinFactor, EquilibriumCond;
extern float depletionratio;
extern double SettingsBackDiffusionLimit;
extern bool bSettingsMayShutOffBackDiffusion, bShutOffBackDiffusion;
extern bool bRampOmega;
extern int TESTRUN;
extern bool bIntermediateSpeciesOutput;
// Reacting-system solver.
extern bool bNewSedReactSimulation, bSRFixedDt;
extern double SRMAXSED, SRMAXREACT;
extern bool SRLIMITRANGE, SRTESTING;
extern int SRCORRLEVEL;
extern double MINTESTCONFACT, SRMINDT, SRDTMIN, MINDIFFSEDLIMIT;
// Absorbance scanner emulation.
extern bool bCorrectAbsorbanceTimeRes, bCorrectAbsorbanceRadialRes;  // bIsAbsorbanceData: xladat.h
extern float fAbsorbanceScanVelocity, fAbsorbanceScanRadialResolution;
>>>>>>> main
