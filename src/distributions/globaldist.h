// Global discrete and continuous distributions: one distribution c[1..n] shared by all active
// experiments, one amplitude A_e per experiment (the first is 1), the fit of experiment e
// A_e·Σ c_k F_k,e plus its baseline or systematic noise. The work space, the global algebra on
// the experiments' normal equations, the non-negative solve, the refinement by constrained
// Levenberg-Marquardt and the Tikhonov and maximum-entropy regularisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CExperiment;
class ZEZIWindow;

// The analysis modes (set and cleared by the model commands, which own them).
extern bool bDiscreteDistribution, bContinuousSDistribution, b2dDistSFFAnalysis,
    b2dDistMFFAnalysis, b2dDistSRAnalysis;

// ---- experiment mapping ----
// ppMappedExperiments (experiments/xpcollection.h) [1..iMappedMaxExp]: existing, active, slot order
extern int iMappedMaxExp;
bool MapActiveExperiments();

// ---- run state ----
extern float CurrentM;           // molar mass of the species being simulated
extern bool bDistributionWorkSpaceAllocated;

// ---- work space ----
extern double* GlobDistSolution;       // [1..n] the distribution
extern double* ExperimentAmplitudes;   // [1..iMaxExp]
extern double* testAmplitudes;         // [1..iMaxExp]
extern double* sumsummmuffsigma;       // [1..iMaxExp] cᵀM^e c
extern double** ExpAmpGradient;        // [e][k] ∂A_e/∂c_k
extern double** ppGlobalNormalEquationsMatrix;
extern double* pGlobalNormalEquationsInhomo;
extern double** ppAlphaNormalMatrix;
extern double* pGlobalNormalEquationsSolution;
extern double* NNLSgradient;
extern int* NNLSpset;
extern double** NNLStestmatrix;
extern double *NNLStestb, *NNLScholdiag, *NNLScholsol, *NNLStestsol;
extern double** ppSquareSecondDerivMatrix;
extern double** MLCurvatureAlpha;
extern double** MLmrqcovar;
extern double *MLGradientBeta, *MLlogsolution, *MLmrqtmpchol1, *MLmrqatry, *MLmrqda,
    *MaxEntMrqOneda, *Temp2fsigmavec, *MLdisttmp, *MLsofarbestdist;
extern int *MLigooddirections, *MLsubspacedimensions;
extern double GlobalNPoints, GlobalNormalEquationsSumSquareData;

bool AllocateDistributionWorkSpace();
// The bytes of memory a run may take three quarters of (plat::UsableMemoryBytes; 0: not known,
// no check); tests put their own figure here.
extern std::uint64_t (*DistributionMemoryProbe)();
void FreeDistributionWorkSpace();

// ---- global algebra (pAmps [1..E], pDist [1..n]) ----
void MakeGlobalNormalEquations(const double* pAmps);
double CalculateGlobalNormalEqSOSQ(const double* pExpAmps, const double* pGlobDist);
void CalculateExpAmplitudeFromGlobalDistribution(double* pAmps, double* pDist, bool normalize);
void CalculateExpAmpGradients(const double* pDist);
void CalculateDistConstantC(double* pAmps, double* pDist, double TikhParam);
int Read_nSpeciesfor_GenerateDContiSed();

// ---- non-negative least squares on the work space ----
// x ≥ 0 minimising ½xᵀNx − yᵀx for N = ppAlphaNormalMatrix, y = pGlobalNormalEquationsInhomo
// into pGlobalNormalEquationsSolution; false after a reported failure (negative values of the
// unconstrained fallback are set to 0 and reported once per run).
bool GlobalCholNNLS();
void ResetNNLSFallbackReport();

// ---- refinement by constrained Levenberg-Marquardt ----
extern double TikhAlpha, MaxEntLambda;
extern double mrqalamda, MLtestsosq;
extern double distochisq;  // objective at the last accepted point of the refinement
extern double mrqstandardtolerance, mrqtolerance;
extern bool mrqgotoconstraint, mrqMakeNextStepInSubspace;
extern double mrqapproachconstraintfact, minstepfact;
extern bool MLbconverged, MLbsecondconverged;
extern double AverageSolution, MaxEntSumSolution, Entropy;
extern int MaxEntmaxiter, MaxEntItercount;
// The key poll of the refinement's inner loops (a pass of a step's active-set walk, a column of
// its factorisation, a pass of a subspace step), each some n² multiply-adds: the keyboard is
// read whenever KeyPollWork (kit/linsolve.h) of them were done since the last read, so a key
// ends the solve at its current point well within a second at any number of nodes.
// DistSolveInnerSteps counts the inner iterations (tests measure in them). The passes of the
// refinement's sums and curvatures (MaxEntmrqcof, InitializeCurvature) read the keyboard the
// same way along their rows of n; DistSolveWork counts the work of both (tests measure in it).
extern long DistSolveInnerSteps;
extern double DistSolveWork;

void SolveExpAmpandGlobDist(double* pAmps, double* pDist);
void MarquardLevenbergSolveDist(double* pAmps, double* pDist);
void NonNegativeMaxEntmrqmin(double* a, double** alpha, double* beta, double* chisq,
                             double* alamda);
void MaxEntmrqcof(double* c, double** curvature, double* gradient, double* chisq);
void InitializeCurvature(double* pAmps, double* pDist);
void DisplayOptimizationStatus(const char* text, double sosq);

// ---- regularisation ----
extern double alphascale, sosq0, AdjustToVarianceRatio, ProbabilityPrecision,
    TikhonovSolveDistPrecision;
extern float TraceNormal;
extern int adiabrootiter;
extern double sofarbestx, sofarbesty;

bool SolveWithoutRegularization(double* pAmps, double* pDist);
bool TikhonovRegularization(double* pAmps, double* pDist);
bool MaxEntRegularization(double* pAmps, double* pDist);
double TikhOptiSim(double a, double* pAmps, double* pDist);
double MaxEntOptiSim(double a, double* pAmps, double* pDist);
double Adiabatroot(double (*func)(double, double*, double*), double x1, double inistep,
                   double ftol, double ptol, double* pAmps, double* pDist);
void TikhonovRegSolveExpAmpandGlobDist(double* pAmps, double* pDist);
double TikhCalculateSOSQ(const double* pExpAmps, const double* pGlobDist);
bool CalculateSecondDerivativeMatrix();
int index1d(int x, int y);

// ---- parameter table, grids and files ----
extern float grid2dnx, grid2dny, grid2dxcol, grid2dycol, grid2dnongridspecs;
extern bool bDistributionPlotArraysAllocated;
extern int SymbolSize2d;
extern char EXTERNALCOMMFILE[260], EXTERNALCONCSFILE[260], EXTERNALAMPSFILE[260];

bool AllocateDistributionData();
void FreeDistributionData();
void MakeParameterDistributionTable();
int Calculate2dGrid(float* svals, float* Mvals, float* ff0vals, int nvals);
int Read2dGridFromFile(float* Svals, float* Mvals, float* FF0vals, int nvals);
void Write2dResultsToFile();
// False when a key stopped it or a file could not be opened or written whole (a full disk,
// said in a box): the files it had written are removed.
bool ExportNormalEquations();
// The distribution and amplitudes into the exchange files; a file that could not be written is
// said and removed.
void WriteDistributionToDisk();
bool ImportResults(double* pAmps, double* pDist);
