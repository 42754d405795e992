// Placeholders until the size distributions are built: the state with its start values and
// set-up steps that have nothing to set up yet. Replace with the real definitions.
#include "distributions/distribstate.h"

DISTRIBUTIONPLOTTYPE DistributionPlotType = S_DISTRIBUTION;
bool bUseGridFromFile = false;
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

void Change2dPlot() {}

bool bGenerateContiSed = false;
bool bDistributionDataAllocated = false;
float *pSArray = nullptr, *pDArray = nullptr, *pMArray = nullptr, *pFF0Array = nullptr,
      *pRhArray = nullptr, *pDistributionArray = nullptr;
