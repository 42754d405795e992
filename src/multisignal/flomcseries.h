// Monte Carlo of the fluorescence-detected decomposition: a series of synthetic data sets (best
// fit plus Gaussian noise of the fit's rms deviation) solved again with the same bases, the store
// of their solutions, and the report of each fluorophore's integrated concentration and
// weight-average s over an s range with percentile intervals.
#pragma once

#include <string>

class ZEZIWindow;

// The store: row s (1..nMCsimsallocated) of ppMCSolutionStore holds iteration s's solution
// [1..nMClength]; pMCSSRStore[s] its sum of squared residuals. hMonteCarloArray is the block
// (null when there is no store).
extern double* hMonteCarloArray;
extern double** ppMCSolutionStore;
extern double* pMCSSRStore;
extern int nMCsimsallocated;
extern int nMClength;
extern int nMonteCarloSim;        // the current iteration (0 before the first)
extern int nMonteCarloTotalSims;  // iterations asked for
// Iterations stored (a series stopped early holds fewer than asked for), and whether the solve
// of iteration s failed [1..nMCsimsallocated] (such rows are left out of the statistics).
extern int nMCcompletedSims;
extern bool* pMCFailedStore;
extern bool bMonteCarloForIntegration;
extern char mcstorename[1024];
extern char MultiWLMessageFlo2[200];

bool MCMCAllocateMonteCarloStore(int nsims, int length);
void MCMCCleanUpMonteCarloStore();
// Appends iteration nMonteCarloSim's line to mcstorename.
void MCUpdateFile();
bool MCMCMonteCarloSetupIterations(ZEZIWindow* pWind);
bool MCMCMonteCarloRunIteration();
void MCMCCleanUpMonteCarloIterations(ZEZIWindow* pWind);
// The series (path: a file in the folder of the per-iteration file, whose name is used).
bool MCMCMonteCarloDistributions(ZEZIWindow* pWind, int nsims, const char* path, bool withfile);
// The series, then the first report.
void MCMCMonteCarloSw(ZEZIWindow* pWind, int nsims, float P, float smin, float smax, const char* path,
                      bool withfile);
// Lower and upper percentile ranks of n values at coverage P, within 1..n.
void MCMCRanks(int n, float P, int* lower, int* upper);
// The report over the stored iterations, and showing it. Where the series kept the decomposition
// of the measured data it started from, each fluorophore's mean sw and c are tested against the
// fit's (said beside them where they stand off) and the result tables hold the fit afterwards;
// else they hold the last iteration evaluated.
std::string MCMCMonteCarloReport(float P, float smin, float smax);
void MCMCMonteCarloChangeIntegration(ZEZIWindow* pWind, float P, float smin, float smax);
