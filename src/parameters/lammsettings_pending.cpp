// Placeholders of the Lamm-solver settings until their dialog and preferences file are built:
// the start values of the settings.
#include "parameters/lammsettings.h"

// Gives the globals declared extern in the settings header their storage and start values,
// together with three compressibility settings. The initialisers are constants, so the values are
// in place before run-time initialisation begins in the program.
int nGridSize = 500;
int oldgridsize = 500;
int nDefaultGridSize = 1000;
// Both limits lie within kMinGridSize to kMaxGridSize (10 to 50000), and the default size of 1000
// lies between them.
int nGridSizeLowerLimit = 75;
int nGridSizeUpperLimit = 2000;
float fGridSizePPS = 5.0f;
bool bMovingGrid = true, bClaverieCN = false, bFixedDt = false, bAutoSimMethod = true,
     bOptimizeClaverieGrid = true, bAutoDynamicGridSize = true, bAutoGridSed = true;
// The 0 would hold the moving-hat grid still, but only once bAutoGridSed is switched off.
double GridSedCoeff = 0.0;
float SCHANGEMETHOD = 5.0f, SCHANGEMETHODOPT = 60.0f;
double RELCUTOFFLIM = 1e-6;
bool bWithLowLimCutOffIfPossible = true;
// Keep minimum, desired and maximum in ascending order.
double MaxRelativeIncrease = 1.0, MinRelativeIncrease = 0.1, DesiredRelativeIncrease = 0.5,
       UserRelativeIncrease = 1.0;
double TimestepAdjustFactor = 2.0, AdjustMixLinFactor = 1.0, EquilibriumCond = 1e-6;
float depletionratio = 1e-4f;
double SettingsBackDiffusionLimit = 0.001;
bool bSettingsMayShutOffBackDiffusion = true, bShutOffBackDiffusion = false;
bool bRampOmega = true;
int TESTRUN = 0;
bool bIntermediateSpeciesOutput = false;
bool bNewSedReactSimulation = true, bSRFixedDt = false;
double SRMAXSED = 0.5, SRMAXREACT = 0.5;
bool SRLIMITRANGE = false, SRTESTING = false;
int SRCORRLEVEL = 1;
double MINTESTCONFACT = 0.0, SRMINDT = 0.0, SRDTMIN = 0.0, MINDIFFSEDLIMIT = 0.0;
bool bCorrectAbsorbanceTimeRes = false, bCorrectAbsorbanceRadialRes = false;
float fAbsorbanceScanVelocity = 2.43f, fAbsorbanceScanRadialResolution = 0.008f;
bool bWithCompressibility = false;
float COMPRESSIBILITY = 0.000459f;
float CompressLimit = 40000.0f;
