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
// Solvent compressibility (per MPa) and the rotor speed above which it applies.
extern bool bWithCompressibility;           // false
extern float COMPRESSIBILITY;               // 0.000459
extern float CompressLimit;                 // 40000 rpm
