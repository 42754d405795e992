/*
 * Holds the start values of the fit's shared switches, counters and tolerances; there are only
 * plain definitions here, so code that sets a run flag has to clear it again itself.
 */
#include "fitting/fitstate.h"

#include "fitting/newoptimize.h"
#include "kit/fitrunstate.h"

bool bConstraintInfoReleased = false;
bool bFitWithConstraints = false;
bool bConstrainingRightNow = false;
bool bDontRefreshScreen2 = false;
bool bMonteCarloRandomizeStartingPoints = false;

bool bInMonteCarloProc = false;
bool bFitUnderWay = false;
bool MCJUMPOUT = false;
bool JUMPOUT = false;
bool bInContiSimplexSim = false;
bool bSTOPSUBDIMSEARCH = false;
bool bSearchConfidenceInterval = false;
bool bTraceErrorProjection = false;
int nsimpl = 0;
int nOptiIt = 0;
int nOptiItTot = 0;
float chisq = 0;

// The defaults from here on apply until a command changes them.
float FITTOL = 0.01f;
bool bOptiTmpSave = true;
bool bSaveFitTrajectory = false;
float SATemperature = 1.0f;
bool bSAFinalML = true;
bool bSAFinalSimplex = false;
bool bDiscretErrorWasWarned = false;
float concdetectionlimit = 0.001f;
