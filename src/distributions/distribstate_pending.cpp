// Placeholders until the size distributions are built: the state with its start values and
// set-up steps that have nothing to set up yet. Replace with the real definitions.
#include "distributions/distribstate.h"

#include <cstdio>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"

DISTRIBUTIONPLOTTYPE DistributionPlotType = S_DISTRIBUTION;
bool bUseGridFromFile = false;
CWINPlot* pMCDPlot = nullptr;
CScreenButton* pTestButton = nullptr;
float MCDglobM[MAXMIXCONTIDISC + 1] = {};
float MCDglobS[MAXMIXCONTIDISC + 1] = {};
int MCDSpecExistArray[MAXMIXCONTIDISC + 1] = {};
int MCDfitM[MAXMIXCONTIDISC + 1] = {};
int MCDfitS[MAXMIXCONTIDISC + 1] = {};
int nMCDspecies1 = 0, nMCDspecies2 = 0, nMCDspecies3 = 0;
int nMCDlist = 0, MCDnactivedisc = 0;
float* MCDactivesdiscM = nullptr;
float* MCDactivesdiscS = nullptr;
float MCDff01 = 1.5f, MCDff02 = 1.2f, MCDff03 = 1.2f;
bool MCDfitff01 = true, MCDfitff02 = true, MCDfitff03 = true;
int nDistribSpecies = 100;
float Smin = 1.0f, Smax = 10.0f;
float PriorFrictionalRatio = 1.2f;
int iFitPriorFrictionalRatio = 0;
float AcceptedVarianceRatio = 0.9f;
float Smin2dfocus = 3.5f, Smax2dfocus = 5.5f, Sinc2dfocus = 0.2f, SminCoarse2d = 1.0f,
      SmaxCoarse2d = 10.0f, SincCoarse2d = 0.5f;
float ff0min2dfocus = 1.2f, ff0max2dfocus = 1.6f, ff0inc2dfocus = 0.1f, ff0minCoarse2d = 1.0f,
      ff0maxCoarse2d = 2.0f, ff0incCoarse2d = 0.2f;
float Rmin2dfocus = 8.0f, Rmax2dfocus = 13.0f, Rinc2dfocus = 1.0f, RminCoarse2d = 1.0f,
      RmaxCoarse2d = 50.0f, RincCoarse2d = 5.0f;
float Mmin2dfocus = 30000.0f, Mmax2dfocus = 100000.0f, Minc2dfocus = 10000.0f,
      MminCoarse2d = 1000.0f, MmaxCoarse2d = 1000000.0f;
float MngridCoarse2d = 10.0f;
bool bUse2grids2d = true;
bool bExportNormalEquations = true;

// Nothing makes the test button until the distribution plot exists.
void TestButtonAction(ZEZIWindow*) {}

void CleanUpMCDPlot() {
  delete pMCDPlot;
  pMCDPlot = nullptr;
}
void Change2dPlot() {}
void InitializeGlobMixContiDiscArrays() {}
void InitializeMCDPlot() {}

float* MCDcont1S = nullptr;
float* MCDcont2S = nullptr;
float* MCDcont3S = nullptr;
bool bGenerateContiSed = false;
// Without hybrid distributions every range holds no signal; the names give the slot.
void MCDContiIntegration(float, float, float* pintegral, float* pweightaverage, char** ppnames) {
  if (!ppAllExperiments) return;
  for (int j = 1; j <= iMaxExp; ++j) {
    if (!ppAllExperiments[j] || !ppAllExperiments[j]->bIsActive) continue;
    pintegral[j] = pweightaverage[j] = 0.0f;
    ppnames[j] = new char[256];
    std::snprintf(ppnames[j], 256, "%d", j);
  }
}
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

// Without distributions the plot (when a caller made one) shows the asked s-range itself.
void SetMCDDistRange(float smin, float smax) {
  if (pMCDPlot) pMCDPlot->SetXRange(smin, smax);
}
void SetMCDFullRange() {
  if (pMCDPlot && pMCDPlot->GetKurvenZahl() > 0) pMCDPlot->SetFullRange();
}
float* MCDcont1M = nullptr;
float* MCDcont2M = nullptr;
float* MCDcont3M = nullptr;
bool bWithPriorProb1 = false, bWithPriorProb2 = false, bWithPriorProb3 = false;
double* PriorProb1P = nullptr;
double* PriorProb2P = nullptr;
double* PriorProb3P = nullptr;
double *MapPriorProbMWLSeg11P = nullptr, *MapPriorProbMWLSeg12P = nullptr,
       *MapPriorProbMWLSeg13P = nullptr;
double *MapPriorProbMWLSeg21P = nullptr, *MapPriorProbMWLSeg22P = nullptr,
       *MapPriorProbMWLSeg23P = nullptr;
double *MapPriorProbMWLSeg31P = nullptr, *MapPriorProbMWLSeg32P = nullptr,
       *MapPriorProbMWLSeg33P = nullptr;
bool bDistributionDataAllocated = false;
float *pSArray = nullptr, *pDArray = nullptr, *pMArray = nullptr, *pFF0Array = nullptr,
      *pRhArray = nullptr, *pDistributionArray = nullptr;
