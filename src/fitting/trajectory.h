// The fit trajectory file: every evaluation of the objective during a fit, one line each
// (running number, the trial vector, the reduced chi-square), in "FitTrajectory_%d.dat" in the
// work folder.
#pragma once

class ZEZIWindow;

extern char TrajectoryFile[260];
extern int TrajectoryNumber;              // only grows while the program runs (0)
extern bool bFitTrajectoryIsInitialized;  // a file was started; writers do nothing otherwise
extern int CountTrajectoryPointNumber;    // evaluations recorded in the current file
extern bool bInSimplexConstr;             // the fixed-parameter simplex runs
extern bool bInMLOptimConstr;             // the fixed-parameter Marquardt-Levenberg fit runs

bool InitializeSavingFitTrajectory(ZEZIWindow* pWind);
void SaveFitTrajectory(float* params, ZEZIWindow* pWind);
int AddChiSquareToFitTrajectory(float ret, ZEZIWindow* pWind);
void StartSavingFitTrajectory(float param, ZEZIWindow* pWind);
void StartSavingFitTrajectory(float param1, float param2, ZEZIWindow* pWind);

// Paths the engine writes to, given by the shell side: the work folder (with its trailing
// separator), the current configuration (empty when none) and the curvature file.
const char* FitWorkFolder();
const char* FitConfigPath();
const char* MLCurvatureFilePath();
