// Shared run state of the global-array solvers, with its values at program start.
#include "legacysolvers/simsettings.h"

// Defines the run state that the solvers and the experiment evaluation share as globals. The
// values here hold only until the evaluation sets up a run; both object pointers start as null,
// meaning that no run is active.
float SimFitLeftLim = 6.0f, SimFitRightLim = 7.2f;
double SimOmega = 10000.0;
double SimConstOmega = 10000.0, SimRampTime = 0.0, SimRampdt = 1.0, SimRotorAcceleration = 0.0;
bool bAccelerating = false;
double Sedcoeff = 0.0, Diffcoeff = 0.0, Mbuoy = 0.0, SimDiffcoeff = 0.0, SimMbuoy = 0.0;
bool bTmpShutOffBackDiffusion = false, bForceShutOffBackDiffusion = false;
int DiscretizationError = 0, TriDiagError = 0;
int firstcurvetofit = 1;
bool bNoSed = false;

int running = 1;
long NumberOfIterations = 0;
double ElapsedTime = 0.0;
double dt = 1.0, userdefdt = 1.0;
int nextcurve = 0;
double nextcurvetime = 0.0;
double timert = 0.0;
// While this is 0, steps are not stopped at timert, so the starting timert of 0 has no effect.
int timeron = 0;
double Mass = 0.0;
int NonidealRangeError = 0;
double upperlimitdt = 1000.0;
CExperiment* pSimExperiment = nullptr;
ZEZIWindow* exttmpTWind = nullptr;

float SimExtinctionCoeffMono = 1.0f;
float kcdepdSelfAssoc = 0.0f;
double SimMolarConcentration = 0.0;
int SimIsodeFirstStepN = 2, SimIsodeAddN = 1;
float SimIsodeSedcoeffExponent = 0.6667f, SimIsodeM1buoy = 0.0f;
