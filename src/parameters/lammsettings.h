// Numerical settings of the Lamm-equation solutions, the reacting-system step control and the
// solvent compressibility: globals read by the solvers and the evaluation, stored in the
// configuration file. (WATERCOMPRESSIBILITY, the default compressibility, is a constant of
// evaluation/physconstants.h; bIsAbsorbanceData is in datafiles/xladat.h.)
#pragma once

extern float SCHANGEMETHOD;                 // 5: normalised s of the automatic algorithm switch
extern float SCHANGEMETHODOPT;              // 60: the same during a fit
extern bool bSettingsMayShutOffBackDiffusion;  // true
extern bool bShutOffBackDiffusion;          // true
extern double SettingsBackDiffusionLimit;   // 0.001
extern bool bAutoDynamicGridSize;           // true
extern int nGridSize;                       // 500: grid of the global-array solvers
extern int oldgridsize;                     // grid the global-array work vectors were made for
extern int nDefaultGridSize;                // 1000
extern float fGridSizePPS;                  // 5
extern int nGridSizeUpperLimit;             // 2000
extern int nGridSizeLowerLimit;             // 75
extern bool bRampOmega;                     // true; always the opposite of bTimesFromWWT
extern bool bAutoSimMethod;                 // true
extern bool bClaverieCN;                    // false: static-grid Crank-Nicolson
extern bool bMovingGrid;                    // true: moving-hat scheme
extern bool bFixedDt;                       // false
extern bool bAutoGridSed;                   // true
extern double GridSedCoeff;                 // 0
extern double UserRelativeIncrease;         // 1: max dc/c
extern double MaxRelativeIncrease;          // 1
extern double MinRelativeIncrease;          // 0.1
extern double DesiredRelativeIncrease;      // 0.5
extern double TimestepAdjustFactor;         // 2
extern double AdjustMixLinFactor;           // 1
extern double EquilibriumCond;              // 1e-6
extern float depletionratio;                // 1e-4
extern int TESTRUN;                         // 0
extern bool bIntermediateSpeciesOutput;     // false
extern bool bOptimizeClaverieGrid;          // true
extern bool bWithLowLimCutOffIfPossible;    // true
extern double RELCUTOFFLIM;                 // 1e-6
extern bool bCorrectAbsorbanceTimeRes;      // false
extern bool bCorrectAbsorbanceRadialRes;    // false
extern float fAbsorbanceScanVelocity;       // 2.43 cm/min
extern float fAbsorbanceScanRadialResolution;  // 0.008 cm
extern bool bNewSedReactSimulation;         // true
extern double SRMAXSED;                     // 0.5
extern double SRMAXREACT;                   // 0.5
extern bool SRLIMITRANGE;                   // false
extern int SRCORRLEVEL;                     // 1
extern bool SRTESTING;                      // false
extern bool bSRFixedDt;                     // false
extern double MINTESTCONFACT, SRMINDT, SRDTMIN, MINDIFFSEDLIMIT;
// Solvent compressibility (per MPa) and the rotor speed above which it applies.
extern bool bWithCompressibility;           // false
extern float COMPRESSIBILITY;               // 0.000459
extern float CompressLimit;                 // 40000 rpm
