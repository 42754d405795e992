// Runs of the global discrete and continuous distributions: the experiment mapping, the work
// space, the algebra of amplitudes and distribution on the experiments' normal equations,
// the non-negative solve on the work space, the runs with their set-up, simulation of every
// species in every experiment, normal equations, solve and results, and the fit set-up,
// clean-up, re-solve and re-import.
#include "distributions/globaldist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/kernelstate.h"
#include "distributions/mixcontidisc.h"
#include "distributions/progresstext.h"
#include "evaluation/evaluation.h"
#include "evaluation/evalwords.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/newoptimize.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "lamm/clammid.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/sys/memory.h"
#include "platform/ui/ui.h"
#include "resources/globaltemplates.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"

// ---- kernel state ----
bool bSimForDistribution = false;
bool bSimForDistributionError = false;
int CurrentMNumber = 1;
int CurrentFloNumber = 1;
bool bNegativeSedSignal = false;
float CurrentM = 0;

bool bInContiOpt = false;

// ---- mapping and work space ----
std::uint64_t (*DistributionMemoryProbe)() = &plat::UsableMemoryBytes;
int iMappedMaxExp = 0;
bool bDistributionWorkSpaceAllocated = false;

double* GlobDistSolution = nullptr;
double* ExperimentAmplitudes = nullptr;
double* testAmplitudes = nullptr;
double* sumsummmuffsigma = nullptr;
double** ExpAmpGradient = nullptr;
double** ppGlobalNormalEquationsMatrix = nullptr;
double* pGlobalNormalEquationsInhomo = nullptr;
double** ppAlphaNormalMatrix = nullptr;
double* pGlobalNormalEquationsSolution = nullptr;
double* NNLSgradient = nullptr;
int* NNLSpset = nullptr;
double** NNLStestmatrix = nullptr;
double *NNLStestb = nullptr, *NNLScholdiag = nullptr, *NNLScholsol = nullptr,
       *NNLStestsol = nullptr;
double** ppSquareSecondDerivMatrix = nullptr;
double** MLCurvatureAlpha = nullptr;
double** MLmrqcovar = nullptr;
double *MLGradientBeta = nullptr, *MLlogsolution = nullptr, *MLmrqtmpchol1 = nullptr,
       *MLmrqatry = nullptr, *MLmrqda = nullptr, *MaxEntMrqOneda = nullptr,
       *Temp2fsigmavec = nullptr, *MLdisttmp = nullptr, *MLsofarbestdist = nullptr;
int *MLigooddirections = nullptr, *MLsubspacedimensions = nullptr;
double GlobalNPoints = 0, GlobalNormalEquationsSumSquareData = 0;

namespace {

int gWorkN = 0;      // n of the work space
int gWorkMaxExp = 0; // amplitude-sized arrays' length
bool gAmplitudeErrorShown = false;  // "error calculating xp amplitude" once per run
bool gNNLSFallbackShown = false;    // negative fallback amounts reported once per run
// Each mapped experiment's concentration factor at which its species signals were simulated:
// the amplitudes solved from those signals scale this value, however often the kept equations
// are solved again or re-imported.
std::vector<float> gSignalFactor;

// Blocks of the work space, 1-based in the layout of the numerical arrays (kit/nrutil.h), from
// calloc: null when the memory is not there (`short_` is then set), so that a run the memory
// cannot hold is refused instead of ending the program.
bool gShort = false;
double* Vec(int n) {
  auto* v = static_cast<double*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(double)));
  if (!v) gShort = true;
  return v;
}
double** Mat(int r, int c) {
  auto** m = static_cast<double**>(std::calloc(static_cast<size_t>(r) + 1, sizeof(double*)));
  auto* e = static_cast<double*>(std::calloc(static_cast<size_t>(r) * static_cast<size_t>(c) + 1, sizeof(double)));
  if (!m || !e) {
    std::free(m);
    std::free(e);
    gShort = true;
    return nullptr;
  }
  for (int i = 1; i <= r; ++i) m[i] = e + static_cast<size_t>(i - 1) * static_cast<size_t>(c);
  return m;
}
int* IVec(int n) {
  auto* v = static_cast<int*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(int)));
  if (!v) gShort = true;
  return v;
}
void FreeV(double*& v, int) {
  std::free(v);
  v = nullptr;
}
void FreeM(double**& m, int, int) {
  if (m) std::free(m[1]);
  std::free(m);
  m = nullptr;
}
void FreeI(int*& v, int) {
  std::free(v);
  v = nullptr;
}

bool TwoDMode() { return b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis; }

CExperiment& Xp(int e) { return *ppMappedExperiments[e]; }

// c·b^e and cᵀM^e c of experiment e; 2(M^e c) into twoMc when given.
void Overlaps(int e, const double* c, double* cb, double* cmc, double* twoMc = nullptr) {
  const CExperiment& x = Xp(e);
  *cb = *cmc = 0;
  for (int p = 1; p <= nDistribSpecies; ++p) {
    *cb += c[p] * x.pNormalEquationsInhomo[p];
    double mc = 0;
    for (int q = 1; q <= nDistribSpecies; ++q) mc += x.ppNormalEquationsMatrix[p][q] * c[q];
    if (twoMc) twoMc[p] = 2 * mc;
    *cmc += c[p] * mc;
  }
}

}  // namespace

int Read_nSpeciesfor_GenerateDContiSed() { return 100; }

void ResetNNLSFallbackReport() {
  gNNLSFallbackShown = false;
  gAmplitudeErrorShown = false;
}

bool MapActiveExperiments() {
  iMappedMaxExp = 0;
  if (!ppAllExperiments || !ppMappedExperiments) return false;
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (e && e->bIsActive) ppMappedExperiments[++iMappedMaxExp] = e;
  }
  return iMappedMaxExp > 0;
}

bool AllocateDistributionWorkSpace() {
  FreeDistributionWorkSpace();
  const int n = nDistribSpecies;
  if (n < 1 || iMappedMaxExp < 1) return false;
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    if (!Xp(e).AllocateContiLammFitData(n) || !Xp(e).AllocateNormalEquationData(n)) {
      ErrorMessage("could not allocate the distribution work space, increase memory or take fewer scans", 0);
      for (int x = 1; x <= iMappedMaxExp; ++x) {
        Xp(x).FreeContiLammFitData();
        Xp(x).FreeNormalEquationData();
      }
      return false;
    }
  }
  gWorkN = n;
  gWorkMaxExp = iMaxExp > iMappedMaxExp ? iMaxExp : iMappedMaxExp;
  const int E = gWorkMaxExp;
  gShort = false;
  GlobDistSolution = Vec(n);
  ExperimentAmplitudes = Vec(E);
  testAmplitudes = Vec(E);
  sumsummmuffsigma = Vec(E);
  ExpAmpGradient = Mat(E, n);
  ppGlobalNormalEquationsMatrix = Mat(n, n);
  pGlobalNormalEquationsInhomo = Vec(n);
  ppAlphaNormalMatrix = Mat(n, n);
  pGlobalNormalEquationsSolution = Vec(n);
  NNLSgradient = Vec(n);
  NNLSpset = IVec(n);
  NNLStestmatrix = Mat(n, n);
  NNLStestb = Vec(n);
  NNLScholdiag = Vec(n);
  NNLScholsol = Vec(n);
  NNLStestsol = Vec(n);
  ppSquareSecondDerivMatrix = Mat(n, n);
  MLCurvatureAlpha = Mat(n, n);
  MLmrqcovar = Mat(n, n);
  MLGradientBeta = Vec(n);
  MLlogsolution = Vec(n);
  MLmrqtmpchol1 = Vec(n);
  MLmrqatry = Vec(n);
  MLmrqda = Vec(n);
  MaxEntMrqOneda = Vec(n);
  Temp2fsigmavec = Vec(n);
  MLdisttmp = Vec(n);
  MLsofarbestdist = Vec(n);
  MLigooddirections = IVec(n);
  MLsubspacedimensions = IVec(n);
  if (gShort) {
    FreeDistributionWorkSpace();
    ErrorMessage(plat::CFormat("the work space of a distribution of %d nodes could not be allocated: "
                               "nothing was run; take fewer nodes", n)
                     .c_str(),
                 0);
    return false;
  }
  bDistributionWorkSpaceAllocated = true;
  return true;
}

namespace {

// Whether mapped experiment e is still in the collection (an experiment closed since the run
// released its own blocks).
bool StillLoaded(int e) {
  if (!ppMappedExperiments || !ppMappedExperiments[e] || !ppAllExperiments) return false;
  for (int x = 1; x <= iMaxExp; ++x)
    if (ppAllExperiments[x] == ppMappedExperiments[e]) return true;
  return false;
}

// The kept work space still belongs to the active experiments it was made for.
bool KeptWorkSpaceValid() {
  if (!bDistributionWorkSpaceAllocated || iMappedMaxExp < 1) return false;
  for (int e = 1; e <= iMappedMaxExp; ++e)
    if (!StillLoaded(e) || !Xp(e).bIsActive || Xp(e).NormalEquationnmws != nDistribSpecies ||
        !Xp(e).pNormalEquationsSolution)
      return false;
  return gWorkN == nDistribSpecies && pSArray != nullptr;
}

}  // namespace

void FreeDistributionWorkSpace() {
  for (int e = 1; e <= iMappedMaxExp && ppMappedExperiments; ++e) {
    if (!StillLoaded(e)) continue;
    Xp(e).FreeContiLammFitData();
    Xp(e).FreeNormalEquationData();
  }
  const int n = gWorkN, E = gWorkMaxExp;
  FreeV(GlobDistSolution, n);
  FreeV(ExperimentAmplitudes, E);
  FreeV(testAmplitudes, E);
  FreeV(sumsummmuffsigma, E);
  FreeM(ExpAmpGradient, E, n);
  FreeM(ppGlobalNormalEquationsMatrix, n, n);
  FreeV(pGlobalNormalEquationsInhomo, n);
  FreeM(ppAlphaNormalMatrix, n, n);
  FreeV(pGlobalNormalEquationsSolution, n);
  FreeV(NNLSgradient, n);
  FreeI(NNLSpset, n);
  FreeM(NNLStestmatrix, n, n);
  FreeV(NNLStestb, n);
  FreeV(NNLScholdiag, n);
  FreeV(NNLScholsol, n);
  FreeV(NNLStestsol, n);
  FreeM(ppSquareSecondDerivMatrix, n, n);
  FreeM(MLCurvatureAlpha, n, n);
  FreeM(MLmrqcovar, n, n);
  FreeV(MLGradientBeta, n);
  FreeV(MLlogsolution, n);
  FreeV(MLmrqtmpchol1, n);
  FreeV(MLmrqatry, n);
  FreeV(MLmrqda, n);
  FreeV(MaxEntMrqOneda, n);
  FreeV(Temp2fsigmavec, n);
  FreeV(MLdisttmp, n);
  FreeV(MLsofarbestdist, n);
  FreeI(MLigooddirections, n);
  FreeI(MLsubspacedimensions, n);
  gWorkN = gWorkMaxExp = 0;
  gSignalFactor.clear();
  bDistributionWorkSpaceAllocated = false;
}

// ---- global algebra ----

void MakeGlobalNormalEquations(const double* A) {
  const int n = nDistribSpecies;
  for (int p = 1; p <= n; ++p) {
    pGlobalNormalEquationsInhomo[p] = 0;
    for (int q = 1; q <= p; ++q) ppGlobalNormalEquationsMatrix[p][q] = 0;
  }
  GlobalNormalEquationsSumSquareData = 0;
  GlobalNPoints = 0;
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    const CExperiment& x = Xp(e);
    const double a = A[e], a2 = a * a;
    for (int p = 1; p <= n; ++p) {
      pGlobalNormalEquationsInhomo[p] += a * x.pNormalEquationsInhomo[p];
      for (int q = 1; q <= p; ++q) ppGlobalNormalEquationsMatrix[p][q] += a2 * x.ppNormalEquationsMatrix[p][q];
    }
    GlobalNormalEquationsSumSquareData += x.NormalEquationSumSquareData;
    for (int f = 1; f <= x.NFILES; ++f) {
      const int d = x.iCommonGridRightLimIndVEC[f] - x.iCommonGridLeftLimIndVEC[f] + 1;
      if (d > 0) GlobalNPoints += d;
    }
  }
  // The upper half from the lower, in tiles that stay in the cache (column by column, a matrix
  // of a few thousand nodes took a second on a loaded machine).
  constexpr int kTile = 64;
  double** M = ppGlobalNormalEquationsMatrix;
  for (int p0 = 1; p0 <= n; p0 += kTile)
    for (int q0 = p0; q0 <= n; q0 += kTile)
      for (int p = p0; p < p0 + kTile && p <= n; ++p)
        for (int q = std::max(q0, p + 1); q < q0 + kTile && q <= n; ++q) M[p][q] = M[q][p];
}

double CalculateGlobalNormalEqSOSQ(const double* A, const double* c) {
  double s = 0;
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    double cb, cmc;
    Overlaps(e, c, &cb, &cmc);
    s += Xp(e).NormalEquationSumSquareData - 2 * A[e] * cb + A[e] * A[e] * cmc;
  }
  return s;
}

void CalculateExpAmplitudeFromGlobalDistribution(double* A, double* c, bool normalize) {
  const int n = nDistribSpecies;
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    double cb, cmc;
    Overlaps(e, c, &cb, &cmc);
    if (cmc == 0 || !std::isfinite(cb / cmc)) {
      if (!gAmplitudeErrorShown) ErrorMessage("error calculating xp amplitude", 0);
      gAmplitudeErrorShown = true;
      A[e] = 1;
    } else {
      A[e] = cb / cmc;
    }
  }
  // A first amplitude of 0 (or not finite) cannot carry the scale: no normalisation then.
  if (normalize && iMappedMaxExp >= 1 && A[1] != 0 && std::isfinite(A[1])) {
    const double k = A[1];
    A[1] = 1;
    for (int e = 2; e <= iMappedMaxExp; ++e) A[e] /= k;
    for (int p = 1; p <= n; ++p) c[p] *= k;
  }
}

void CalculateExpAmpGradients(const double* c) {
  const int n = nDistribSpecies;
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    const CExperiment& x = Xp(e);
    double cb, cmc;
    Overlaps(e, c, &cb, &cmc, Temp2fsigmavec);
    sumsummmuffsigma[e] = cmc;
    for (int k = 1; k <= n; ++k) {
      if (e == 1 || cmc == 0) {
        ExpAmpGradient[e][k] = 0;
        continue;
      }
      ExpAmpGradient[e][k] = (x.pNormalEquationsInhomo[k] * cmc - Temp2fsigmavec[k] * cb) / (cmc * cmc);
    }
  }
}

void CalculateDistConstantC(double* A, double* c, double TikhParam) {
  const int n = nDistribSpecies;
  MakeGlobalNormalEquations(A);
  // The copy is some hundred megabytes at a few thousand nodes: the keyboard is read every 64
  // rows, and a key ends the solve before it starts.
  for (int p = 1; p <= n; ++p) {
    if (p % 64 == 0 && !BKBINTERRUPT && WinKbHit()) BKBINTERRUPT = true;
    if (BKBINTERRUPT) return;
    for (int q = 1; q <= n; ++q)
      ppAlphaNormalMatrix[p][q] = ppGlobalNormalEquationsMatrix[p][q] +
                                  (TikhParam != 0 ? TikhAlpha * ppSquareSecondDerivMatrix[p][q] : 0.0);
  }
  GlobalCholNNLS();
  // A key ends the solve wherever it stands (at 0 before its first step): the distribution
  // keeps the last complete solve.
  if (BKBINTERRUPT) return;
  for (int p = 1; p <= n; ++p) c[p] = pGlobalNormalEquationsSolution[p];
}

bool GlobalCholNNLS() {
  const int n = nDistribSpecies;
  const bool ok = CholNNLS(n, NNLSpset, pGlobalNormalEquationsSolution, NNLSgradient,
                           pGlobalNormalEquationsInhomo, ppAlphaNormalMatrix, NNLStestb,
                           NNLStestmatrix, NNLStestsol, NNLScholsol, NNLScholdiag, nullptr, nullptr);
  // The unconstrained fallback may go negative; amounts are concentrations.
  bool negative = false;
  for (int k = 1; k <= n; ++k)
    if (!(pGlobalNormalEquationsSolution[k] >= 0.0)) {
      pGlobalNormalEquationsSolution[k] = 0.0;
      negative = true;
    }
  if (negative && !gNNLSFallbackShown) {
    gNNLSFallbackShown = true;
    ErrorMessage("negative amounts of the unconstrained solution set to zero", 0);
  }
  return ok;
}

// ---- runs ----

namespace {

void DrawLine(ZEZIWindow* w, int y, const char* text) {
  if (w) CLDrawProgressText(w, 10, y, text);
}

void ErrorEnding(bool continuous) {
  if (bInContiOpt || bInContiSimplexSim) {
    BKBINTERRUPT = true;
    JUMPOUT = true;
    if (bInContiOpt) return;
  }
  if (continuous && TwoDMode()) Write2dResultsToFile();
  FreeDistributionWorkSpace();
}

void CopySpeciesBack() {
  if (!pSArray) return;
  int k = 0;
  for (int i = 1; i <= 4; ++i) {
    if (!piComponentExist[i]) continue;
    ++k;
    if (k > nDistribSpecies) break;
    pfSed[i] = pSArray[k];
    pfDiffCoeff[i] = bFitMandS ? pMArray[k] : pDArray[k] * 1e7f;
    pfConcentration[i] = pDistributionArray[k];
  }
}

int DiscreteSpeciesCount() {
  int n = 0;
  for (int i = 1; i <= 4; ++i)
    if (piComponentExist[i]) ++n;
  return n;
}

// Says why a run cannot start; a trial of a fit stops the fit there.
bool Refuse(const std::string& why) {
  // A fit that collects it says it once, at its end.
  if (!RaiseSolverFailure(why)) ErrorMessage((why + ": nothing was run").c_str(), 0);
  if (bInContiOpt || bInContiSimplexSim) {
    BKBINTERRUPT = true;
    JUMPOUT = true;
  }
  return false;
}

// The bytes a run of n nodes allocates over the mapped experiments: the table, the run's
// vectors and n × n matrices, and per experiment the species' signals on its common grid and
// its normal equations.
double RunBytes(int n) {
  const double n1 = n + 1.0, E = (iMaxExp > iMappedMaxExp ? iMaxExp : iMappedMaxExp) + 1.0;
  double bytes = 4.0 * 6 * n1 + 8.0 * (6 * n1 * n1 + E * n1 + 30 * n1);
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    const double f1 = Xp(e).NFILES + 1.0, g1 = Xp(e).nCommonGrid + 1.0;
    bytes += 4.0 * n1 * f1 * g1 + 8.0 * (2 * n1 * n1 + n1 * (f1 + g1 + 3) + f1 + g1) + 8.0 * (5 * n1 + n1 * f1);
  }
  return bytes;
}

// Whether the run's arrays fit in three quarters of the memory the process can use (the rest is
// left to the data, the solvers and the system).
bool FitsMemory(int n) {
  const std::uint64_t usable = DistributionMemoryProbe ? DistributionMemoryProbe() : 0;
  if (usable == 0) return true;
  const double budget = 0.75 * static_cast<double>(usable);
  if (RunBytes(n) <= budget) return true;
  int lo = 0, hi = n;  // the most nodes that fit: RunBytes grows with n
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (RunBytes(mid) <= budget) lo = mid;
    else hi = mid - 1;
  }
  const double MB = 1024.0 * 1024.0;
  return Refuse(plat::CFormat("a distribution of %d nodes needs about %.0f MB for its work space with these "
                              "experiments, more than the %.0f MB this computer can give it; at most %d "
                              "nodes fit",
                              n, RunBytes(n) / MB, budget / MB, lo));
}

bool SetUp(bool continuous) {
  ResetNNLSFallbackReport();
  int n = nDistribSpecies;
  if (continuous) {
    if (TwoDMode()) {
      if (!bUseGridFromFile) {
        const std::string why = TwoDGridFault(TwoDAxisSettings(false), TwoDAxisSettings(true), bUse2grids2d);
        if (!why.empty()) return Refuse("the two-dimensional grid cannot be made: " + why);
      }
      n = Calculate2dGrid(nullptr, nullptr, nullptr, 0);  // a grid file says why it has no node
    } else if (bGenerateContiSed) {
      n = Read_nSpeciesfor_GenerateDContiSed();
    } else {
      const std::string why = DistributionCountFault(n, 1);
      if (!why.empty()) return Refuse("the c(s) resolution of " + why);
    }
  } else {
    n = DiscreteSpeciesCount();
  }
  if (n < 1) return false;
  if (!MapActiveExperiments()) return false;
  if (!FitsMemory(n)) return false;
  nDistribSpecies = n;
  if (!AllocateDistributionData()) return false;
  return AllocateDistributionWorkSpace();
}

// Species k's signal in experiment e, simulated by the experiment's evaluation in kernel mode.
void GlobalSignalOfSpecies(ZEZIWindow* pWind, bool continuous, int k, int e) {
  CurrentMNumber = k;
  Diffcoeff = pDArray[k];
  Sedcoeff = pSArray[k];
  CurrentM = pMArray[k];
  char text[200];
  if (continuous)
    std::snprintf(text, sizeof text,
                  "simulation %d for M = %.0f, D=%1.3e cm^2/sec, s=%.3fS, experiment #%d    ", k,
                  static_cast<double>(CurrentM), Diffcoeff, Sedcoeff, e);
  else
    std::snprintf(text, sizeof text,
                  "simulating for M = %.0f (D=%1.3e cm^2/sec, s=%.3fS), experiment #%d    ",
                  static_cast<double>(CurrentM), Diffcoeff, Sedcoeff, e);
  DrawLine(pWind, 30, text);
  Xp(e).RunSedimentation(pWind);
}

// Whether the kernels of x are Lamm solutions of single species (the velocity experiments).
bool GlobalSignalsAreLammSolutions(const CExperiment& x) {
  return x.ExperimentType == SEDVELOCITY && IsAUCData(x.DataType) && !bVelBoundSlope;
}

// The signals of every species in every experiment, the Lamm solutions on worker threads. The
// first species' run of each experiment makes, on this thread, what the evaluation checks and
// corrects for the experiment and reports what it refuses; the solvers of the other species of
// a velocity experiment are then set up here as that evaluation sets them up (same settings and
// output rows, so the same numbers as the one-by-one runs) and solved over all experiments at
// once, the costliest first. Closed-form kernels (equilibrium, DLS) stay on this thread, in
// the one-by-one order.
void GlobalSignalsOnWorkers(ZEZIWindow* pWind, bool continuous) {
  const int n = nDistribSpecies;
  for (int e = 1; e <= iMappedMaxExp && !bSimForDistributionError; ++e)
    GlobalSignalOfSpecies(pWind, continuous, 1, e);
  std::vector<std::unique_ptr<CLammIdeal>> problems(1);
  std::vector<int> experimentOf(1, 0);
  for (int k = 2; k <= n && !bSimForDistributionError; ++k) {
    for (int e = 1; e <= iMappedMaxExp && !bSimForDistributionError; ++e) {
      CExperiment& x = Xp(e);
      if (!GlobalSignalsAreLammSolutions(x)) {
        GlobalSignalOfSpecies(pWind, continuous, k, e);
        continue;
      }
      CurrentMNumber = k;  // the output rows of species k
      auto p = std::make_unique<CLammIdeal>();
      p->CLSetGlobalModelNonIAIdeal();
      x.SetCLammSimStandardParameters(x.S20ToSapp(pSArray[k]), x.D20ToDapp(pDArray[k]),
                                      x.xConcentrationFactor, 1, p.get(), pWind,
                                      bAccumulateSVData);
      problems.push_back(std::move(p));
      experimentOf.push_back(e);
    }
  }
  if (bSimForDistributionError || problems.size() < 2) return;
  DrawLine(pWind, 30, "solving Lamm equations...       ");
  Xp(1).ResetCLammErrors();
  int failed = 0;
  const int code = CLRunPreparedList(problems, iNUMBEROFLAMMTHREADS, &failed);
  if (code > 0) Xp(experimentOf[failed]).TranslateCLammErrors(code);
  SimulationErrorCheck(pWind);  // the boxes of a failed solution, an interrupt as an error
  if (code > 0) bSimForDistributionError = true;
}

// Steps 2-9 of a run: table, signals, normal equations. False after an error ending.
bool SignalsAndNormalEquations(ZEZIWindow* pWind, bool continuous) {
  MakeParameterDistributionTable();
  const int n = nDistribSpecies;
  gSignalFactor.assign(iMappedMaxExp + 1, 0.0f);
  for (int e = 1; e <= iMappedMaxExp; ++e) gSignalFactor[e] = Xp(e).xConcentrationFactor;
  bSimForDistributionError = false;
  bSimForDistribution = true;
  ResetGridHeldAtUpperLimit();
  if (bWITHMULTITHREAD)
    GlobalSignalsOnWorkers(pWind, continuous);
  else
    for (int k = 1; k <= n && !bSimForDistributionError; ++k)
      for (int e = 1; e <= iMappedMaxExp && !bSimForDistributionError; ++e)
        GlobalSignalOfSpecies(pWind, continuous, k, e);
  bSimForDistribution = false;
  if (!bSimForDistributionError) SayKernelGridHeld(pWind);
  if (bSimForDistributionError) {
    ErrorEnding(continuous);
    return false;
  }
  if (!bInContiOpt) BKBINTERRUPT = false;
  hdcnormEQ = pWind;
  char text[200];
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    CExperiment& x = Xp(e);
    if (x.ExperimentType == MULTISEDEQ &&
        (x.blocalFitTimeIndepNoise || x.bCorrectRotorStretchTI || x.bCorrectRotorStretchMC)) {
      plat::MessageBox("sorry - TI correction for MULTISEDEQ data not supported in this model",
                       "ATTENTION", plat::MB_OK);
      hdcnormEQ = nullptr;
      ErrorEnding(continuous);
      return false;
    }
    std::snprintf(text, sizeof text, "calculating normal equations experiment #%d ", e);
    DrawLine(pWind, 50, text);
    if (x.blocalFitTimeIndepNoise && x.blocalFitRINoise)
      x.MakeNormalEquationWithTIRI();
    else if (x.blocalFitTimeIndepNoise)
      x.MakeNormalEquationWithTI();
    else if (x.blocalFitRINoise)
      x.MakeNormalEquationWithRI();
    else if (x.blocalAutoVaryBaseline)
      x.MakeNormalEquationsWithBaseline();
    else
      x.MakeNormalEquations();
    if (BKBINTERRUPT) break;
    x.WeightNormalEquations();
  }
  hdcnormEQ = nullptr;
  // A key stopped the build: the run ends there as stopped by a key, which the result text says
  // (a fit ends at its best point); it is no error, and no box asks to be acknowledged.
  if (BKBINTERRUPT) {
    if (!bInContiOpt) FreeDistributionWorkSpace();
    return false;
  }
  return true;
}

// What the last solve shown applied: the result text states it.
std::string gRegularizationNote;
constexpr const char* kStoppedNote = "regularization: unfinished (stopped by a key)";

const char* ConfidenceText() { return AcceptedVarianceRatio > 1 ? "chi-square ratio" : "P"; }

void ContinuousSolve(ZEZIWindow* pWind) {
  DistProgressFlush flush;
  hdcnormEQ = pWind;
  // The regularisations set the target ratio only when they search a strength.
  AdjustToVarianceRatio = 0;
  const bool trial = bInContiOpt || bInContiSimplexSim;
  if (trial)
    SolveWithoutRegularization(ExperimentAmplitudes, GlobDistSolution);
  else if (bMaxEntRegularization)
    MaxEntRegularization(ExperimentAmplitudes, GlobDistSolution);
  else if (bTikhonovRegularization)
    TikhonovRegularization(ExperimentAmplitudes, GlobDistSolution);
  else
    SolveWithoutRegularization(ExperimentAmplitudes, GlobDistSolution);
  hdcnormEQ = nullptr;
  if (trial) return;
  if (BKBINTERRUPT) {  // a key ended the solve before a strength was settled
    gRegularizationNote = kStoppedNote;
    return;
  }
  const bool searched = AdjustToVarianceRatio > 0;
  if (bMaxEntRegularization && searched)
    gRegularizationNote = plat::CFormat("regularization: maximum entropy, %s = %.3f, lambda = %.4g",
                                        ConfidenceText(), AcceptedVarianceRatio, MaxEntLambda);
  else if (bTikhonovRegularization && !bMaxEntRegularization && searched)
    gRegularizationNote = plat::CFormat("regularization: Tikhonov-Phillips, %s = %.3f, alpha = %.4g",
                                        ConfidenceText(), AcceptedVarianceRatio, TikhAlpha);
  else if (bMaxEntRegularization || bTikhonovRegularization)
    gRegularizationNote = plat::CFormat("regularization: none (%s = %.3f allows none)", ConfidenceText(),
                                        AcceptedVarianceRatio);
  else
    gRegularizationNote = "regularization: none";
}

// Step 11: the distribution shown, the experiments' amounts and fitted scans. The species
// signals were simulated at each experiment's concentration factor, so the amplitude found
// scales that factor, in the discrete and the continuous runs alike: the factor equals the
// amplitude when it was 1 (loaded data), a repeated run or fit evaluation keeps it, and a
// re-solve or re-import of the kept equations replaces the amplitude instead of compounding it.
void Results() {
  const int n = nDistribSpecies;
  for (int k = 1; k <= n; ++k) pDistributionArray[k] = static_cast<float>(GlobDistSolution[k]);
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    CExperiment& x = Xp(e);
    const double A = ExperimentAmplitudes[e];
    for (int k = 1; k <= n; ++k) x.pNormalEquationsSolution[k] = A * GlobDistSolution[k];
    x.CalculateppAFit();
    const float simulated =
        e < static_cast<int>(gSignalFactor.size()) ? gSignalFactor[e] : x.xConcentrationFactor;
    x.xConcentrationFactor = static_cast<float>(simulated * A);
    x.bPaintFit = true;
  }
}

void StartAmplitudes() {
  for (int e = 1; e <= iMappedMaxExp; ++e) ExperimentAmplitudes[e] = 1;
  CalculateDistConstantC(ExperimentAmplitudes, GlobDistSolution, 0);
}

// Species k leaves no signal in any experiment once the baseline and the systematic noise are
// taken out (a species of s 0 and D 0 is constant, which the noise takes up whole).
bool SignalGone(int k) {
  for (int e = 1; e <= iMappedMaxExp; ++e)
    if (Xp(e).ppNormalEquationsMatrix[k][k] != 0) return false;
  return true;
}

// The label of discrete species k's field `field` ('s', 'd' or 'c') in the dialog.
std::string DiscreteSpeciesLabel(int k, char field) {
  int i = 0;
  for (int seen = 0; i < 4 && seen < k;)
    if (piComponentExist[++i]) ++seen;
  return GlobalParamsFieldLabel(bFitMandS ? 307 : 308, plat::CFormat("%c%dEdit", field, i));
}

// "Species 2 s 0 S, Species 2 M 57000": discrete species k as the dialog names its fields.
std::string DiscreteSpeciesText(int k) {
  const std::string s = DiscreteSpeciesLabel(k, 's');
  const std::string m = DiscreteSpeciesLabel(k, 'd');
  return plat::CFormat("%s %g S, %s %g", s.c_str(), pSArray[k], m.c_str(), bFitMandS ? pMArray[k] : pDArray[k] * 1e7f);
}
constexpr const char* kNoSignalLeft = ": no signal is left once the baseline and the systematic noise are taken out";

// After a discrete run beside species that were determined: the species whose signal the
// baseline and the systematic noise take up whole, their amounts undetermined. Each is named by
// its amount field, where the 0 is shown ("Species 3 c, with Species 3 s 0 S, ..."): the run
// puts its amounts there, whatever was typed.
void SayUndeterminedSpecies() {
  std::string t;
  for (int k = 1; k <= nDistribSpecies; ++k) {
    if (!SignalGone(k)) continue;
    const std::string amount = DiscreteSpeciesLabel(k, 'c');
    t += "\n" + (amount.empty() ? std::string() : amount + ", with ") + DiscreteSpeciesText(k) + kNoSignalLeft;
  }
  if (!t.empty())
    plat::MessageBox(("the amount of a species is undetermined (shown as 0):" + t).c_str(), "WARNING", plat::MB_OK);
}

// "s min -1, s max 0 S": the settings of a two-dimensional grid's first axis as the dialog
// labels them, with the coarse ones where the coarse grid is in use.
std::string TwoDAxisText() {
  const GridAxisSettings g = TwoDAxisSettings(false);
  const char* x = b2dDistMFFAnalysis ? "M" : "s";
  std::string t = plat::CFormat("%s min %g, %s max %g", x, g.min, x, g.max);
  if (bUse2grids2d) t += plat::CFormat(", %s min (coarse) %g, %s max (coarse) %g", x, g.minCoarse, x, g.maxCoarse);
  return t + (b2dDistMFFAnalysis ? " g/mol" : " S");
}

// The first solve, at amplitudes 1, found no amount above 0: no species of the run matches the
// data (each one's signal runs against it, or none is left once the baseline and the systematic
// noise are taken out), and no experiment's amplitude can then be determined. Outside a fit the
// run stops with one message naming the settings that made those species; "" when an amount was
// found. (A fit's trial with no amount is a poor point the fit moves away from.)
std::string NoAmountFault(bool continuous) {
  if (bInContiOpt || bInContiSimplexSim) return std::string();
  // A key that ended the first solve left its amounts at 0 where it stood: they say nothing of
  // the data, and the run ends as one stopped by a key.
  if (BKBINTERRUPT) return std::string();
  const int n = nDistribSpecies;
  for (int k = 1; k <= n; ++k)
    if (GlobDistSolution[k] > 0 && std::isfinite(GlobDistSolution[k])) return std::string();
  const std::string tail =
      ": every amount came out 0, so the experiments' amplitudes cannot be determined; the fitted curves "
      "are left as they were";
  if (!continuous) {
    std::string t = "no species of the discrete distribution describes the data" + tail;
    for (int k = 1; k <= n; ++k)
      t += "\n" + DiscreteSpeciesText(k) +
           (SignalGone(k) ? kNoSignalLeft : ": its signal does not match the data with an amount above 0");
    return t;
  }
  if (TwoDMode())
    return (bUseGridFromFile ? std::string("no node of the grid file ") + GRIDFILE2D
                             : "no node of the grid from " + TwoDAxisText()) +
           " describes the data" + tail;
  std::string t = plat::CFormat("no species from s min %g to s max %g S with frictional ratio %g describes the data",
                                Smin, Smax, PriorFrictionalRatio) +
                  tail;
  if (Smax <= 0) t += "\n(a c(s) species of s 0 or below has no molar mass and does not diffuse)";
  return t;
}

// Stops a run whose first solve found no amount, saying why; false when it goes on.
bool StoppedForNoAmount(bool continuous) {
  const std::string why = NoAmountFault(continuous);
  if (why.empty()) return false;
  ErrorMessage(why.c_str(), 0);
  FreeDistributionWorkSpace();
  return true;
}

}  // namespace

void RunGlobalDiscreteDistribution(ZEZIWindow* pWind) {
  if (!bInContiOpt && !SetUp(false)) return;
  if (!bDistributionWorkSpaceAllocated) return;
  if (!SignalsAndNormalEquations(pWind, false)) return;
  StartAmplitudes();
  if (StoppedForNoAmount(false)) return;
  bMaxEntRegularization = false;
  SolveExpAmpandGlobDist(ExperimentAmplitudes, GlobDistSolution);
  Results();
  if (!bInContiOpt) {
    SayUndeterminedSpecies();
    FreeDistributionWorkSpace();
    CopySpeciesBack();
  }
}

void RunGlobalContinuousSDistribution(ZEZIWindow* pWind) {
  if (!bInContiOpt && !SetUp(true)) return;
  if (!bDistributionWorkSpaceAllocated) return;
  if (!SignalsAndNormalEquations(pWind, true)) return;
  StartAmplitudes();
  if (StoppedForNoAmount(true)) return;
  // Trials of a fit solve internally without asking; other runs exchange their equations. A key
  // in the first solve or in the pre-calculation ends the run where its solve stood: nothing is
  // exported (n² numbers, seconds at thousands of nodes) and no outside solver is waited for.
  if (bExportNormalEquations && !bInContiSimplexSim && !bInContiOpt && !BKBINTERRUPT) {
    gRegularizationNote = "regularization: none (normal equations exported; not solved)";
    if (MessageBoxOncePerFit("pre-calculate internally?", "", plat::MB_YESNO) == plat::IDYES) {
      DistProgressFlush flush;
      hdcnormEQ = pWind;
      SolveWithoutRegularization(ExperimentAmplitudes, GlobDistSolution);
      hdcnormEQ = nullptr;
      gRegularizationNote = "regularization: none (normal equations exported";
      if (bMaxEntRegularization || bTikhonovRegularization)
        gRegularizationNote += bMaxEntRegularization ? "; Recalculate Internal applies maximum entropy"
                                                     : "; Recalculate Internal applies Tikhonov-Phillips";
      gRegularizationNote += ")";
    }
    if (BKBINTERRUPT || !ExportNormalEquations()) {
      gRegularizationNote = BKBINTERRUPT ? kStoppedNote : "regularization: none (the normal equations could not be exported)";
    } else {
      if (MessageBoxOncePerFit("external optimization complete?", "WAIT", plat::MB_YESNO) == plat::IDYES &&
          ImportResults(ExperimentAmplitudes, GlobDistSolution))
        gRegularizationNote = "regularization: by the outside solver (distribution imported)";
    }
  } else {
    ContinuousSolve(pWind);
  }
  Results();
  if (TwoDMode()) Write2dResultsToFile();
  // The exchanged equations stay for Recalculate Internal; a run a key stopped exchanged none.
  if (!bInContiOpt && !(bExportNormalEquations && !bInContiSimplexSim && !BKBINTERRUPT)) FreeDistributionWorkSpace();
}

void PrepareGlobalDiscreteDistributionFit() {
  bInContiOpt = true;
  ResetNNLSFallbackReport();
  nDistribSpecies = DiscreteSpeciesCount();
  if (nDistribSpecies < 1) return;
  if (!MapActiveExperiments()) return;
  if (!AllocateDistributionData()) return;
  AllocateDistributionWorkSpace();
}

void CleanUpGlobalDiscreteDistributionFit() {
  bInContiOpt = false;
  FreeDistributionWorkSpace();
  CopySpeciesBack();
}

void RecalculateInternallyContinuousDistribution(ZEZIWindow* pWind) {
  if (nDistribSpecies < 1 || !KeptWorkSpaceValid() || !bExportNormalEquations) return;
  StartAmplitudes();
  if (StoppedForNoAmount(true)) return;
  ContinuousSolve(pWind);
  Results();
  if (TwoDMode()) Write2dResultsToFile();
  WriteDistributionToDisk();
}

void ReImportGlobalContinuousDistribution(ZEZIWindow*) {
  if (nDistribSpecies < 1 || !KeptWorkSpaceValid()) return;
  if (!ImportResults(ExperimentAmplitudes, GlobDistSolution)) return;
  gRegularizationNote = "regularization: by the outside solver (distribution imported)";
  Results();
  if (TwoDMode()) Write2dResultsToFile();
}

const char* GlobalDistRegularizationNote() { return gRegularizationNote.c_str(); }

void ForgetGlobalDistRegularizationNote() { gRegularizationNote.clear(); }

void SetGlobalDistRegularizationNote(const std::string& note) { gRegularizationNote = note; }

void AddDistributionWorkRegions(std::vector<std::pair<void*, std::size_t>>& r) {
  const auto add = [&r](double* a, int n) {
    const bool held = bDistributionWorkSpaceAllocated && a && n > 0;
    r.emplace_back(held ? a + 1 : nullptr, held ? static_cast<std::size_t>(n) * sizeof(double) : 0);
  };
  add(GlobDistSolution, gWorkN);
  add(ExperimentAmplitudes, gWorkMaxExp);
}
