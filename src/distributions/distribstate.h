// State of the size distributions that model selection and the parameter store use.
#pragma once

#include "distributions/kernelstate.h"  // bSimForDistribution

class CWINPlot;

// Which distribution or two-dimensional projection is shown (3 to 10: two-dimensional).
enum DISTRIBUTIONPLOTTYPE {
  S_DISTRIBUTION = 0,
  M_FF_2dDISTRIBUTION = 3,
  S_FF_2dDISTRIBUTION = 4,
  Rh_FF_2dDISTRIBUTION = 5,
  S_D_2dDISTRIBUTION = 6,
  s_M_2dDISTRIBUTION = 7,
  Rh_M_2dDISTRIBUTION = 8,
  M_Rh_2dDISTRIBUTION = 9,
  S_Rh_2dDISTRIBUTION = 10
};
extern DISTRIBUTIONPLOTTYPE DistributionPlotType;

extern bool bUseGridFromFile;     // the 2-D grid is read from GRIDFILE2D
extern CWINPlot* pMCDPlot;        // the hybrid-distribution plot, or null

// Deletes the hybrid-distribution plot; pMCDPlot becomes null.
void CleanUpMCDPlot();
// Discards the current distribution curves so the plot is rebuilt for DistributionPlotType.
void Change2dPlot();
// (Re)initialises the lists of the hybrid continuous/discrete distribution model.
void InitializeGlobMixContiDiscArrays();
// Creates the hybrid-distribution plot.
void InitializeMCDPlot();
