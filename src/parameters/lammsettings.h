// Numerical settings of the Lamm-equation solutions, read by the Lamm solver, the evaluation,
// the reacting-system solver and the global-array solvers; edited in the dialog "Numerical
// Control of Lamm Equation Solution" (template 880) and kept in "talvornlammparams.ini".
#pragma once

#include <cstdint>
#include <string>

#include <vector>

#include "kit/numberfields.h"
#include "parameters/vbar.h"  // the solvent compressibility settings

extern float SCHANGEMETHOD;                      // threshold of the automatic algorithm choice, 5
extern float SCHANGEMETHODOPT;                   // the same during a fit, 60
extern bool bSettingsMayShutOffBackDiffusion;    // true
extern double SettingsBackDiffusionLimit;        // 0.001
extern bool bAutoDynamicGridSize;                // true
extern int nDefaultGridSize;                     // 1000
extern float fGridSizePPS;                       // grid points per boundary width, 5
extern int nGridSizeUpperLimit;                  // 2000
extern int nGridSizeLowerLimit;                  // 75
// The remedy where a boundary wants more grid points than any grid size gives: "more than any
// grid size takes: set fewer points per sigma than <fGridSizePPS>".
std::string NoGridSizeServes();
extern bool bRampOmega;                          // true; always the opposite of bTimesFromWWT
extern bool bClaverieCN;                         // static-grid Crank-Nicolson, false
extern bool bMovingGrid;                         // moving-hat scheme, true
extern bool bFixedDt;                            // false
extern bool bAutoGridSed;                        // true
extern double GridSedCoeff;                      // 0
// The moving hat runs each species at its own s under "automatic s_grid" and for any s_grid set
// by hand but 0 (held away from the species' s the grid moved the answer, by up to 2 %, with its
// distance); 0 holds the grid still.
bool GridSedFollowsSpecies();
// Where "automatic s_grid" is off with an s_grid other than 0 (from the dialog or a file), checks
// the box again, so that the settings show what runs, and returns what to say of it ("" when
// there is nothing to say).
std::string TakeGridSedSetting();
extern double UserRelativeIncrease;              // max dc/c per step, 1.0
extern double MaxRelativeIncrease;               // 1.0; a run's working copies of max dc/c
extern double MinRelativeIncrease;               // 0.1
extern double DesiredRelativeIncrease;           // 0.5
// Max dc/c as every door sets it (the Lamm settings dialog and file, the Global Parameters
// dialog, the configuration, a parameter file): the setting and the step bounds the solvers
// take from it, so that the value typed or stored is the value every solver runs with.
void SetMaxDcc(double v);
extern bool bOptimizeClaverieGrid;               // true
extern bool bExperimentalInitial;                // false
extern bool bWithLowLimCutOffIfPossible;         // true
extern double RELCUTOFFLIM;                      // 1e-6
extern bool bCorrectAbsorbanceTimeRes;           // false
extern bool bCorrectAbsorbanceRadialRes;         // false
extern float fAbsorbanceScanVelocity;            // cm/min, 2.43
extern float fAbsorbanceScanRadialResolution;    // cm, 0.008
extern double SRMAXSED;                          // 0.5
extern double SRMAXREACT;                        // 0.5
extern bool SRLIMITRANGE;                        // false
extern int SRCORRLEVEL;                          // 1
extern bool SRTESTING;                           // false
extern bool bIntermediateSpeciesOutput;          // false
extern bool bNewSedReactSimulation;              // true
extern bool bSRFixedDt;                          // false
extern double TimestepAdjustFactor;              // 2.0, never changed

// Grid sizes: the current size of the global-array solvers (500; the dialog sets it to the
// default size) and the size their work vectors were made for.
extern int nGridSize;
extern int oldgridsize;
// Further solver settings of the same family, not edited by the dialog.
extern double AdjustMixLinFactor, EquilibriumCond;  // 1.0, 1e-6
extern float depletionratio;                        // 1e-4
extern bool bShutOffBackDiffusion;                  // false
extern int TESTRUN;                                 // 0
extern double MINTESTCONFACT, SRMINDT, SRDTMIN, MINDIFFSEDLIMIT;  // 0
extern bool bAutoSimMethod;                         // automatic choice of the scheme, true

// Accepted ranges of the grid settings (kFieldGridSizeMin/Max): sizes outside them are refused
// by the dialog; far below, a grid holds no boundary, and beyond the largest a run takes
// minutes.
constexpr int kMinGridSize = 10;
constexpr int kMaxGridSize = 50000;

// The number fields of dialog 880 with what each may hold, in the order the dialog checks them.
std::vector<NumberField> LammNumberFields();

// The preferences file: 37 numbers, one a line ("%f"), lines 1 to 34 used. Reading applies
// them only when the file holds at least 37 numbers; writing goes through a temporary file and
// reports a failure ("Attention: could not open ...").
bool ReadLammPreferencesFile(const char* path);
bool SaveLammPreferencesFile(const char* path);

// The transfer record of dialog 880: texts of 20 characters, check and radio states 0 or 1.
struct LammTransferStruct {
  LammTransferStruct();
  char Schangemethod[20];
  std::uint32_t Eliminatebackdiff;
  char BackdiffLimit[20];
  std::uint32_t AutoDynamicGrid;
  char DefaultGridsize[20];
  char GridSizePPS[20];
  char GridSizeUpperLim[20];
  char GridSizeLowerLim[20];
  std::uint32_t TimesFromWWT;
  std::uint32_t Rampomega;
  std::uint32_t AutoSimMethod;
  std::uint32_t Fixdt;
  std::uint32_t FEClaverie;
  std::uint32_t FEMovingHat;
  std::uint32_t MHAutoGridSed;
  char MHGridSedCoeff[20];
  char GridTol[20];
  char Maxdcc[20];
  std::uint32_t ExpIniDist;
  char SchangemethodOpt[20];
  std::uint32_t ClaveriOptGrid;
  std::uint32_t AbandonLowGrid;
  char InactivateGridTol[20];
  std::uint32_t CorrAbsTimeRes;
  std::uint32_t CorrAbsRadiRes;
  char AbsRadiInt[20];
  char AbsScanVel[20];
  char Sedperstep[20];
  char Reactperstep[20];
  std::uint32_t Controlrange;
  char Correctionlevel[20];
  std::uint32_t Testingmode;
  std::uint32_t SaveIntermediate;
  std::uint32_t NewKinetix;
  std::uint32_t SRFixDt;
};
