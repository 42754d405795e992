// Multi-signal sedimentation velocity: the experiments that recorded one sample with one to three
// signals (wavelengths or optical systems) form a set; each set is decomposed by one
// non-negative fit over all its signals into discrete species with their own spectra and up to
// three spectral components per continuous segment of the hybrid model.
//
// Words: a signal is one wavelength or optical system of a set (1..gNMULTIWLVEL); a chromophore
// is one of up to three spectral building blocks whose extinction at each signal is given in
// MultiWLChromoExt; a spectral component is one of up to three distributions into which a
// continuous segment is split.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class CExperiment;
class ZEZIWindow;

constexpr int NMAXWL = 3;  // largest number of signals; rows of every per-signal table

extern int gNSETS;            // number of multi-signal sets in use
extern int gNMULTIWLVEL;      // number of signals per set
extern bool bNWLLINKSknown;   // every loaded experiment has its set and signal number

// Extinction tables of the multi-signal mode (1-based): discrete species j at signal w (or the
// number of chromophores w it carries when entered in multiples), and the continuous segments'
// components.
extern float MultiWLExtDisc[11][4];   // [1..10][1..3]
extern float MultiWLExtCont1[4][4], MultiWLExtCont2[4][4], MultiWLExtCont3[4][4];  // [1..3][1..3]
// Effective extinctions per signal made from the entered tables by MakeRealWLExt.
extern float RealMultiWLExtDisc[11][4];
extern float RealMultiWLExtCont1[4][4], RealMultiWLExtCont2[4][4], RealMultiWLExtCont3[4][4];
// Effective extinctions of the active discrete species in the order of the active list.
extern float MultiWLactivediscE[11][4];
extern bool bExtInChromophoreMultiples;
extern int bExtInChromMultiplesDisc[11];  // [1..10]
extern bool bExtInChromMultiplesDiscExcept1;  // species 1 keeps its entered spectrum
// Components switched on per segment, their counts and rank order (switched-on first).
extern int WithCont1Chroms[4], WithCont2Chroms[4], WithCont3Chroms[4];  // [1..3]
extern int gNMULTIWLCONT1, gNMULTIWLCONT2, gNMULTIWLCONT3;
extern int Cont1Indx[4], Cont2Indx[4], Cont3Indx[4];  // [1..3]
extern int nMultiWLParametersEntered;  // signals the spectral data were entered for, 1..3
// The tables above at their first-time values: every discrete species given in chromophore
// multiples, every entered and effective extinction and every chromophore extinction 0, each
// segment carrying its three components in order.
void SetMultiWLTablesToStart();
extern double GlobExtScale;            // extinction scale of the current run
// Total-concentration (mass conservation) constraint.
extern bool bWithMultWLTotalConcReg, bAutoAdjustWLTotalConcRegAlpha;
extern double dMultiWLTotalConcRegAlpha, InitialdMultiWLTotalConcRegAlpha;
extern double dMultiWLTotalConc1, dMultiWLTotalConc2, dMultiWLTotalConc3;
extern bool bAutoAdjustWLTotalConcTolerance;
extern double dMultiWLTotalConcTolerance;
extern bool bTotalConcConstraintRelative;
extern float fMultiWLTotalConcSMIN, fMultiWLTotalConcSMAX;
extern double pMultiWLTotalConcVecGamma[4];  // [1..3] per-chromophore factor of the constraint
extern double AddTikhonovRegAlpha;           // Tikhonov weight laid on inside a constraint trial
// Total concentrations found by the last constrained run (set 1).
extern float fFoundWLTotoalConc1, fFoundWLTotoalConc2, fFoundWLTotoalConc3;
// Iteration-limit record of the non-negative solver during one weight search.
extern bool bHadNNLSProblemOnce, bHadNNLSProblemTwice, bNNLSProblemPersist;
// Spectral discrimination of the chromophores: whether they are used, and its D-norm.
extern bool bChromophoresUsed;
extern double dMultiWLDNorm;

// A matrix [1..n][1..n] in one owned block, handed to the solvers as double**.
class MWLMatrix {
 public:
  void Resize(int n);
  void Clear();
  double** p() { return rows_.empty() ? nullptr : rows_.data(); }
  double* operator[](int i) { return rows_[i]; }
  const double* operator[](int i) const { return rows_[i]; }
  int size() const { return n_; }

 private:
  int n_ = 0;
  std::vector<double> data_;
  std::vector<double*> rows_;
};

// One multi-signal set: one experiment per signal (not owned) and the global problem over the
// unknowns (active discrete species first, then per component rank the blocks of segments 1, 2,
// 3). The unknowns are concentrations times ExtScale.
class CmwlXSet {
 public:
  // Shared by all sets, set by every run.
  static int NMULTIWLVEL;
  static int NMWLCONT1, NMWLCONT2, NMWLCONT3;
  static int nMultiWLlist;

  CmwlXSet();
  ~CmwlXSet();
  CmwlXSet(const CmwlXSet&) = delete;
  CmwlXSet& operator=(const CmwlXSet&) = delete;

  bool AssignExperiment(int wl, CExperiment* pX);
  bool IsComplete() const;
  static bool SetMWLMode(int nwl, int nwlcont1, int nwlcont2, int nwlcont3);
  static void SetNSpec();
  void AllocateMultiWLGlobalData();
  void DeallocateMultiWLGlobalData();

  // The global problem.
  void MakeGlobalMultiWLMatrix();
  double MultiWLCalculateSOSQ();
  bool MakeTotalConcContributionsWeights();
  void ReportChromophoreTotalConc();
  double ReportTotalConcDefectFromTarget();
  void MultiWLContiNormalization();

  // Regularisation.
  void AddTotalConcConstraintsToGlobalMultiWLMatrix(double ctotalphainput);
  void MultiWLMakeRegularizedNormalMatrixTotalConc(double ctotalphainput);
  void MultiWLMakeRegularizedNormalMatrix_MC(double areg);
  void MultiWLAddTikhTermsToRegularizedNormalMatrix(double areg);
  void MultiWLContiRegularization();
  double MultiWLRegOptiSim(double a);
  double MultiWLzbrentRegOptiSim(double x1, double x2, double tol);
  double AutoAdjustWLTotalConcRegularization();
  double AdjustTotalConcRegGivenTikhonovReg(double Tikhalpha);
  bool MultiWLRegTotalConcSim(double logtestalpha, double* PResi, double* MResi);
  double MultiWLzbrentRegTotalConcSim(double x1, double x2, double tol, int OptiID);

  // The decomposition of this set.
  void RunMultiWLXSet(ZEZIWindow* pWind);
  // The memory holding this set's decomposition: the discrete and segment concentrations, the
  // solution of its global problem, its extinction scale, the total concentrations found and the
  // regularisation strength.
  void AddSolutionRegions(std::vector<std::pair<void*, std::size_t>>& r);

  // The fluorescence decomposition of this set (its one experiment in slot 1): the run, the
  // global problem taken from the experiment's normal equations, the count weights of the
  // total-concentration constraint, the result step.
  void RunFloMCMCXSet(ZEZIWindow* pWind);
  void MakeGlobalMultiWLMatrixFlo();
  bool MakeTotalConcContributionsWeightsFlo();
  void FloWriteResults();
  bool bFlo = false;  // a fluorescence set

  // Monte Carlo of the fluorescence decomposition: set-up from the real data; the decomposition
  // of the measured data after the set-up (false when its solve failed); one iteration on new
  // synthetic data (false when its solve failed: the solution is then 0); the result step from a
  // given solution[1..n] (false unless n is nMultiWLlist); restoring the measured data.
  bool MonteCarloPrepareFloMCMCXSet(ZEZIWindow* pWind);
  bool MonteCarloSolveMeasuredFloMCMCXSet();
  bool MonteCarloRunIterationFloMCMCXSet();
  bool MonteCarloCopyResultsOverFloMCMCXSet(int n, const double* solution);
  void MonteCarloCleanupFloMCMCXSet();

  // Solves the regularised pair into the solution (negative values zeroed). False on failure
  // (solution 0); *atLimit tells whether the solver stopped at its iteration limit.
  bool SolveRegularized(bool* atLimit = nullptr);

  int setnb = 0;
  CExperiment* ppmwlX[NMAXWL + 1] = {};  // experiment of signal w [1..NMAXWL]
  // Results: views into owned storage (null until allocated). Row w of a segment's matrix is
  // the component of rank w [1..NMAXWL][1..grid points].
  float* MultiWLDiscConcs = nullptr;
  float** MultiWLCont1Concs = nullptr;
  float** MultiWLCont2Concs = nullptr;
  float** MultiWLCont3Concs = nullptr;
  int MultiWLndiscalloc = 0, MultiWLncont1alloc = 0, MultiWLncont2alloc = 0,
      MultiWLncont3alloc = 0, nMultiWLlistalloc = 0;
  double ExtScale = 1.0;

  std::vector<double> MultiWLpNormalEquationsSolution;  // [1..n]
  MWLMatrix ppMultiWLGlobMatrix, ppMultiWLGlobAlphaRegMatrix, ppMultiWLGlobMatrixSOSQ,
      ppMultiWLGlobMatrix_MC, TempppMultiWLGlobMatrix;
  std::vector<double> pMultiWLGlobAlphaRegInhomo, pMultiWLGlobInhomo, pMultiWLGlobInhomoSOSQ,
      pMultiWLGlobInhomo_MC, TemppMultiWLGlobInhomo;
  double MultiWLGlobSumSquareData = 0;
  std::vector<double> MultiWLNNLSgradient, MultiWLNNLStestb, MultiWLNNLStestsol,
      MultiWLNNLScholsol, MultiWLNNLScholdiag;
  std::vector<int> MultiWLNNLSpset;
  double MultiWLCurrentSOSQ = 0, MultiWLsosq0 = 0, MultiWLAdjustToVarianceRatio = 1.0;
  double MultiWLdegfree1 = 0, MultiWLdegfree2 = 0, MultiWLalphascale = 0, MultiWLalphaopt = 0;
  MWLMatrix ppdMultiWLTotalConcsCountWeights;  // rows [1..NMAXWL] used, columns [1..n]
  double pMultiWLTotalConcVec[4] = {};        // [1..3] targets times ExtScale
  double dFoundTotalConc1 = 0, dFoundTotalConc2 = 0, dFoundTotalConc3 = 0;

 private:
  std::vector<float> discStore_;
  std::vector<float> contStore_[3];
  std::vector<float*> contRows_[3];
  bool VarianceRatioTarget(double* tol);
  void IterationRecordMessage() const;
  void ProgressText(const char* text) const;
  double TotalConcPenaltyScale() const;
  void AddTotalConcPenalty(MWLMatrix& A, std::vector<double>& b, double alpha);
  void AddTikhonov(MWLMatrix& A, double areg);
  void WriteResults();
  // The total-concentration constraint switched off, with its message, where it cannot hold:
  // species not in chromophore multiples, or no weights (from the set's signals, or with `flo`
  // from the fluorescence set's one experiment); a warning when both weights are searched.
  void TotalConcConstraintChecks(bool flo);
  bool SolveGlobalProblem();
  void SimulateFloData(ZEZIWindow* pWind);
};

// The unknowns of a set in order: the local basis entry L(u) each maps to, its segment (0 for a
// discrete species), component rank and grid point (or active-species number).
struct MWLUnknown {
  int L = 0, seg = 0, rank = 0, point = 0;
};
std::vector<MWLUnknown> MWLUnknownOrder();  // [1..nMultiWLlist]; index 0 unused
// Extinction of an unknown at a signal from the effective tables.
double MWLExtinction(const MWLUnknown& u, int signal);
// Fills MultiWLactivediscE from RealMultiWLExtDisc in the order of the active species list.
void MakeMultiWLactivediscE();

// Every multi-signal set's decomposition (CmwlXSet::AddSolutionRegions) and the total
// concentrations the last constrained run reported, appended to r.
void AddMultiSignalSolutionRegions(std::vector<std::pair<void*, std::size_t>>& r);

// Links of experiments to sets and signals. Complete: each set has one active experiment per
// signal (inactive experiments keep their links for when they are active again).
bool bMWLSetsComplete();
// The number of signals of the links; asks them when unknown and askLinks is set.
int GetNWLs(bool askLinks = true);

// The multi-signal sets as they stand (the signal and set counts, every slot's set and signal,
// the components switched on and their order, the signal count the parameters were entered for,
// the spectral discrimination of the set's signals),
// put back when it goes. Held where a command runs some of the experiments alone (one experiment
// of a local fit, one group of GMMA): that run asks the sets of its own experiments and takes the
// answers for itself, and the sets of the whole analysis come back after it.
class MultiSignalSetsKept {
 public:
  MultiSignalSetsKept();
  ~MultiSignalSetsKept();
  MultiSignalSetsKept(const MultiSignalSetsKept&) = delete;
  MultiSignalSetsKept& operator=(const MultiSignalSetsKept&) = delete;

 private:
  int sets_, signals_, entered_;
  bool known_;
  double discrimination_;
  bool mode_[3];
  std::vector<int> set_, signal_;  // [0..iMaxExp]
  int with_[3][4], index_[3][4], count_[3];
};
