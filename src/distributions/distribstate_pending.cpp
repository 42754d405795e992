// Placeholders until the size distributions are built: the state with its start values and
// set-up steps that have nothing to set up yet. Replace with the real definitions.
#include "distributions/distribstate.h"

#include "kit/cwinplot.h"

DISTRIBUTIONPLOTTYPE DistributionPlotType = S_DISTRIBUTION;
bool bUseGridFromFile = false;
CWINPlot* pMCDPlot = nullptr;
float MCDglobM[MAXMIXCONTIDISC + 1] = {};
float MCDglobS[MAXMIXCONTIDISC + 1] = {};
int MCDSpecExistArray[MAXMIXCONTIDISC + 1] = {};
int MCDfitM[MAXMIXCONTIDISC + 1] = {};
int MCDfitS[MAXMIXCONTIDISC + 1] = {};
int nMCDspecies1 = 0, nMCDspecies2 = 0, nMCDspecies3 = 0;
float MCDff01 = 1.5f, MCDff02 = 1.2f, MCDff03 = 1.2f;
bool MCDfitff01 = true, MCDfitff02 = true, MCDfitff03 = true;

void CleanUpMCDPlot() {
  delete pMCDPlot;
  pMCDPlot = nullptr;
}
void Change2dPlot() {}
void InitializeGlobMixContiDiscArrays() {}
void InitializeMCDPlot() {}

float MCDsmin1 = 0, MCDsmin2 = 0, MCDsmin3 = 0;
float MCDsmax1 = 15, MCDsmax2 = 15, MCDsmax3 = 15;
bool MCDlinlog1 = false, MCDlinlog2 = false, MCDlinlog3 = false;
bool MCDWithTikhReg = false;
float MCDWPval = 0.68f;
bool MCDbNormalize = false;
bool bMCDlinkM = false, bMCDlinkS = false;
int nMCDlinkMBase = 1, nMCDlinkMfrom = 2, nMCDlinkMto = 2;
int nMCDlinkSBase = 1, nMCDlinkSfrom = 2, nMCDlinkSto = 2;
bool bMCDfloatSpec1 = false;
