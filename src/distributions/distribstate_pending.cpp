// Placeholders until the size distributions are built: the state with its start values and
// set-up steps that have nothing to set up yet. Replace with the real definitions.
#include "distributions/distribstate.h"

#include "kit/cwinplot.h"

DISTRIBUTIONPLOTTYPE DistributionPlotType = S_DISTRIBUTION;
bool bUseGridFromFile = false;
CWINPlot* pMCDPlot = nullptr;

void CleanUpMCDPlot() {
  delete pMCDPlot;
  pMCDPlot = nullptr;
}
void Change2dPlot() {}
void InitializeGlobMixContiDiscArrays() {}
void InitializeMCDPlot() {}
