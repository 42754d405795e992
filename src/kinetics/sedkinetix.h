// The reacting-system sedimentation solver: one sedimentation-velocity experiment of species
// that interconvert by reactions of finite rate or by instantaneous equilibria. Every species
// obeys its own Lamm equation (linear finite elements on a static equidistant grid,
// Crank-Nicolson steps); between transport steps the species react at every grid point; the
// run starts from chemical equilibrium at the loading concentrations and writes the total
// signal of every scan into arrays that the caller owns.
//
// One object serves one run: the caller creates it, loads it through the setters in the
// order below, runs it once and deletes it. All state lives in the object, so several objects
// may run at once on worker threads (one object per thread). Concentration profiles are
// stored divided by the run's concentration scale (the mean of the component totals).
#pragma once

#include <atomic>
#include <string>
#include <vector>

class ZEZIWindow;
class CWINPlot;
struct XLAPARAMETER;

// Switch of the planned time steps of the reacting-system runs (on by default): the step
// lengths follow the motion and spreading of the species' boundaries, a smooth function of
// their s and D and of time, instead of growing from the last step's change. Off gives the
// grown steps (for comparisons). Each object takes the setting when it is made.
extern bool bKinetixPlannedSteps;
// Switch of the exact reaction step of A + B ⇌ AB and of the self-associations (monomer-dimer,
// monomer-trimer, monomer-n-mer, and the two-step monomer-dimer-tetramer, monomer-tetramer-
// octamer and monomer-m-mer-n-mer; on by default): each step relaxes the complexes along the
// solution of their rate laws at the step's reference totals (in closed form for the pair and
// the dimer, integrated within the step for two reactions in sequence), so that the relaxation
// rate where the parts pile up at the bottom does not bound the step length, and reactions far
// faster than the step end it at their local equilibrium. Off gives the explicit step bounded
// by that rate (for comparisons). Taken when an object is made.
extern bool bKinetixClosedFormPair;
// Switch of the linearly implicit reaction step of A + B + B, A + B + B + B and the triple
// complex A + B + C (on by default): grid points where the fastest reaction relaxes faster than the planned
// transport step allows the explicit step follow their rate laws by a stable, error-controlled
// Rosenbrock integration in reaction extents instead of shortening the step. Off gives the
// explicit step (for comparisons). Taken when an object is made.
extern bool bKinetixImplicitReaction;
// Time steps taken by the reacting-system runs of this process, summed over runs and threads
// (a measure of their work, for tests and benchmarks).
extern std::atomic<long long> KinetixSteps;

// The interaction model of a run, taken from the model flags when the object is made (and
// again when the run starts); the first flag set in this order wins.
enum CKXMODEL {
  CKXM_NONE = 0,
  CKXM_HETABC,
  CKXM_HETABC2SITE,
  CKXM_HETAABC2SITE,
  CKXM_HETABTRIMER,
  CKXM_HETABCTRIPLE,
  CKXM_HETABBCTRIPLE,
  CKXM_HETABBCCTRIPLE,
  CKXM_QUADABCD,
  CKXM_CONFCHANGE,
  CKXM_MONODIMER,
  CKXM_MONOTRIMER,
  CKXM_HOMONASSOC,
  CKXM_MONODIMERTETRAMER,
  CKXM_MONOTETRAOCTAMER,
  CKXM_MONOMMERNMER
};
CKXMODEL CKXModelFromFlags();

// One reaction X + Y ⇌ Z of a network (species indices from 0): its rate
// koff·(Ka·c[x]·c[y] − c[z]) advances its extent, which takes one X and one Y into one Z.
struct CKXBinaryReaction {
  int x, y, z;
  double koff, Ka;
};

class CSedKinetix {
 public:
  CSedKinetix();
  ~CSedKinetix();
  CSedKinetix(const CSedKinetix&) = delete;
  CSedKinetix& operator=(const CSedKinetix&) = delete;

  // --- Set-up, in the order the experiment evaluation calls them -------------------------
  // Copies the caller's species table (1-based, capacities globmaxsedreact species ×
  // globmaxsedreactcomponents components, which must equal the object's capacities).
  void CKXSetReactSystemParams(int nsedreact, int nreactcomps, int globmaxsedreact,
                               int globmaxsedreactcomponents, double* svec, double* dvec,
                               double* Mvec, double* extvec, double* koffvec, double* KDvec,
                               double* KAvec, double* iniconcs, double** speccontents,
                               double** koffintospecmat);
  // Smallest s (S) and buoyant molar mass of the smallest species (g/mol), cell geometry and
  // fit window (cm).
  void CKXSetSimParams(double ssmall, double Mbsmall, double meniscus, double bottom,
                       float fitleftlim, float fitrightlim);
  void CKXSetOutputParameters(ZEZIWindow* pwind, CWINPlot* pdataplot, XLAPARAMETER* pxladata,
                              float** ppdataout, float* poutgrid, int nout, float** ppoutgrid,
                              int* pnout, bool bsimoutput, int* pctimeorder, int nfiles,
                              bool inopt, bool bcorrectabstimeres, float fabsscanvel,
                              bool bcorrectabsradres, float fscanabsradres, bool bisabsdata,
                              int dispx, int dispy);
  void CKXSetAddingMode(bool badding);
  void CKXLSetLammDiscParams(bool brampomega, bool bfixdt, int testrun, double equilibcond,
                             double maxrinc, double minrinc, double desrinc, int ngrid,
                             float deplratio, double adjustfac, double timstpfac,
                             bool bforcenobackdiff, double settingsbackdifflim,
                             bool bsettingsmayshutoffbackdiff);
  void LoadSedReactDiscParams(double srmaxsed, double srmaxreact, bool blimitrange,
                              bool bsrtesting, int corrlevel, double testconfact, double mindt,
                              double dtmin);
  void CKXSetAbsOffsetTime(float r1);
  void LoadNonidealParameters(double kcdepsweight, double cdepdweight);
  // 0 success (also after an early stop or a key press), 1 allocation, 2 discretisation (or a
  // setting refused, CKXFailure saying which), 3 singular matrix, 4 invalid parameters, 5 rotor
  // acceleration too slow.
  int CKXRunSedimentationReact();
  // Whether the run may not start with its settings: a grid or step bound of the user's below
  // what the solver takes (CKXbUserSettings), or fixed or planned steps whose count on this grid
  // would cost more than kCKXWorkBudget. CKXFailure then names the setting and the least value
  // the solver takes.
  bool CKXRefuseSettings();
  // The Lamm settings came from the user (LoadCKXStandard): the grid and the step bounds are
  // held to the least values the solver runs soundly with. A caller of its own runs any.
  bool CKXbUserSettings = false;

  // --- Run, rotor and stop rules -----------------------------------------------------------
  bool CKXTestNoBackDiffusion();
  void CKXCalculateRotorSpeedProfile();
  double CKXAvgAccelOmega(double time, double timeinterv);
  void CKXAdjustRampdt();
  void CKXSedReactEvolution();
  // The passes of the time loop: one propagation each, the per-step output, the depletion
  // and equilibrium stops (CKXbDepletionStopped, CKXbEquilibriumStopped say which ended it).
  // A scan is written only while every component's amount in the cell is its loaded amount
  // (less what left through an open bottom) and finite: otherwise the loop ends with the
  // discretisation error.
  void CKXTimeLoop();
  // Amount of each component in the cell, a[1..CKXNSEDREACTCOMPONENTS], in scaled units times
  // cm² (the element weights of the linear hat functions, the weights the transport keeps).
  void CKXComponentAmounts(double* a) const;
  bool CKXAmountsAsLoaded() const;
  // The radial range the step tests check: the fit window with SRLIMITRANGE, else the cell.
  void CKXSetTestedRange();
  void CKXInitializeDepletionTest();
  bool CKXDepletionInVisibleWindow();
  void CKXZeroRemainingScans();
  // Writes the per-species and total profiles of the current time as scan files into the
  // work folder (not called by the run).
  void OutputSedReactSpecies(int nb);

  // --- Work arrays and grid ----------------------------------------------------------------
  void CKXAllocateSedReactSpecTable();
  void CKXDeAllocateSedReactSpecTable();
  bool CKXAllocateSedReactMolarDist();
  void CKXRemoveSedReactMolarDist();
  bool CKXInitializeIterationVectors();
  void CKXRemoveIterationVectors();
  bool CKXCheckSedReactMolarDistAllocation();
  // Runs the engine on the caller's arrays (CKXbBorrowedArrays): the 24 per-species row tables
  // in the order of their group (FreeReactMolar, OldFreeReactMolar, ... KinReactRefConcs), the
  // two rows of the mass-matrix factors and the iteration vectors, all for n grid points.
  void CKXBorrowArrays(double** const rows[24], double* betspeedB, double* gamB, double* free,
                       double* grid, double* oldfree, double* tmpvec1, int n);
  void CKXChangeBottomPos();
  double CKXBkj(int k, int j);
  double CKXA1kji(int k, int j, int i);
  double CKXA2kji(int k, int j, int i);

  // --- Transport step and step control -----------------------------------------------------
  double CKXSedReactPropagateInTime();
  void CKXSRCalculatePhi();
  void CKXSRCalculateE(double timeinc);
  void CKXSRTestSedimentAllSpecies(double timeinc);
  bool CKXSRCheckSedimentationPerStep(double dtused);
  void CKXSROneStepTest(double timeinc);
  double CKXSRLimitTimeStepForReaction(double dt);
  double CKXLimitExponentialProgress(double dt, int koffreact, int eqspecies);
  void CKXSROneStepCorrect();
  void CKXSRCorrectSedimentation(double timeinc);
  void CKXSRBookKeeping();
  double CKXSRTestMaxRelativeDifference();
  // The planned steps: whether they apply to this run, and the step at time t.
  bool CKXPlannedStepsApply() const;
  double CKXPlannedStep(double t) const;
  double CKXPlannedStepFor(double t, double maxdcc) const;  // the same at another max dc/c
  // Walks the planned steps at max dc/c `maxdcc` from time `from` until `to` (at most `cap`
  // steps) and returns how many it took; `times`, when given, receives the start and the time
  // after every kCKXPlanStride-th step.
  long CKXWalkPlan(double from, double to, double maxdcc, long cap, std::vector<double>* times) const;
  // The planned steps from the start of the time loop to time t (CKXPlanTimes, CKXPlanSteps).
  double CKXPlannedStepsTo(double t) const;
  // The planned steps from 0 to time `last` at max dc/c `maxdcc`, at most `cap` (with the
  // run's longest step, which it sets).
  long CKXPlanStepsTo(double last, double maxdcc, long cap);
  // The least max dc/c whose plan to `last` takes at most `steps`; HUGE_VAL beyond 1.
  double CKXLeastMaxDcc(double last, long steps);
  double CKXLastScanTime() const;
  // The longest step over which the explicit reaction step relaxes every complex and its parts
  // monotonically (planned steps only). Points where every reaction relaxes within a
  // fiftieth of the planned step dt are marked in CKXLocalEqPoint and limit nothing: their
  // reaction step takes the local equilibrium (the implicit step, for models that have it).
  double CKXReactionStabilityLimit(double dt);
  // The correction level the present step runs at: the user's, or at least 3 for A + B + B and
  // for a step of A + B that speciates points at their equilibrium (see skxtransport.cpp).
  int CKXStepCorrectionLevel() const;
  double CKXSRCalculateMass();
  void CKXupdatectotmgml();
  void CKXSRtridag(double* a, double* b, double* c, double* r, double* u, int n, int species);
  void CKXSRSuperTridag(double* asub, double* r, double* u, int species);
  void CKXSRtridagB(double* a, double* b, double* c, double* r, double* u, int n);
  void CKXSRSuperTridagB(double* asub, double* r, double* u);
  void CKXSRTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                             int dim);

  // --- Reaction step and local equilibrium -------------------------------------------------
  void CKXSRReactAllSpecies(double timeinc, double bteststep);
  void CKXMakeKinReactRefConcs(bool bteststep);
  // Sets negative values to zero keeping each species' amount; returns the most negative value
  // found (0 when none).
  double CKXClampKeepingAmounts(double** C);
  // The most negative value (0 when none), over the whole grid or over the fitted radii only.
  double CKXMostNegative(double** C, bool fittedRangeOnly = false) const;
  void CKXKeepTotalsNonNegative(double** C);
  void CKXFindFreeForms();
  void CKXResetWarmStarts();
  bool CKXInitializeSedReactToEq();
  void CKXMakeEqMolar(bool bteststep, bool buserefconcs);

  // --- Scan output -------------------------------------------------------------------------
  void CKXEachIterationOutput(double relinc);
  void CLLogConvoluteScan(int np, double convwidth, double* pradvals, double* psignals);
  bool CKXWinKbHit();

  // --- Mass-action solvers (any consistent units; outputs free forms first) ---------------
  bool CKXMassConservationABC(double* ca, double* cb, double* cab, double ctota, double ctotb,
                              double Ka);
  bool CKXMassConservationABB(double* ca, double* cb, double* cab, double* cabb, double ctota,
                              double ctotb, double Ka, double Ka2);
  bool CKXMassConservationABTrimer(double* ca, double* cb, double* cab, double* cabb,
                                   double* cabbb, double ctota, double ctotb, double Ka,
                                   double Ka2, double Ka3);
  bool CKXMassConservationAB1B2(double* ca, double* cb, double* cab, double* cba, double* cbab,
                                double ctota, double ctotb, double KAB, double KBA,
                                double KBAB);
  bool CKXMassConservationAABC2Site(double* ca, double* cb, double* caa, double* cab,
                                    double* caab, double* caabb, double ctota, double ctotb,
                                    double KAA, double KAB, double K21, double K22);
  bool CKXMassConservationAAn(double* ca, double* ccomplex, double ctota, double Ka,
                              double stoichiometrie);
  bool CKXMassConservationAmn(double* c1, double* cm, double* cn, double ctota, double KM,
                              double KN, int stoichM, int stoichN);
  bool CKXMassConservationA124(double* c1, double* c2, double* c4, double ctota, double Ka12,
                               double Ka14);
  bool CKXMassConservationTernABC(double* ca, double* cb, double* cc, double* cab, double* cac,
                                  double* cabc, double ctota, double ctotb, double ctotc,
                                  double Kab, double Kac, double Kabc);
  bool CKXMassConservationTernABBC(double* ca, double* cb, double* cc, double* cab, double* cba,
                                   double* cbab, double* cac, double* cabc, double* cbac,
                                   double* cbabc, double ctota, double ctotb, double ctotc,
                                   double KAB, double KBA, double KBAB, double KAC, double KABC,
                                   double KBAC, double KBABC);
  bool CKXMassConservationTernABBCC(double* ca, double* cb, double* cc, double* cab, double* cba,
                                    double* cbab, double* cbc, double* cabc, double* cbac,
                                    double* cbabc, double* ccbab, double* ccbabc, double ctota,
                                    double ctotb, double ctotc, double KAB, double KBA,
                                    double KBAB, double KBC, double KABC, double KBAC,
                                    double KBABC, double KCBAB, double KCBABC);
  bool CKXMassConservationQuadABCD(double* cmolarfreeA, double* cmolarfreeB,
                                   double* cmolarfreeC, double* cmolarfreeD, double* cmolarAB,
                                   double* cmolarBC, double* cmolarCD, double* cmolarDA,
                                   double* cmolarABC, double* cmolarBCD, double* cmolarCDA,
                                   double* cmolarDAB, double* cmolarABCD, double catot,
                                   double cbtot, double cctot, double cdtot, double totKAB,
                                   double totKBC, double totKCD, double totKDA, double totKABC,
                                   double totKBCD, double totKCDA, double totKDAB,
                                   double totKABCD);

  double CKXMassImbalanceABB(double a);
  double CKXMassImbalanceABBB(double b);
  double CKXMassImbalanceAB1B2(double a);
  double CKXMassImbalanceAABC2Site(double a);
  double CKXMassImbalanceAAn(double a);
  double CKXMassImbalanceAmn(double a);
  double CKXMassImbalanceA124(double a);
  double CKXMassImbalanceTernABC(double a);
  double CKXMassImbalanceTernABBC(double b);
  double CKXMassImbalanceTernABBCC(double c);
  double CKXSecondMassImbalanceTernABBCC(double b);

  double CKXzbrenthiprecABB(double x1, double x2, double tol);
  double CKXzbrenthiprecABBB(double x1, double x2, double tol);
  double CKXzbrenthiprecAB1B2(double x1, double x2, double tol);
  double CKXzbrenthiprecAABC2Site(double x1, double x2, double tol);
  double CKXzbrenthiprecAAn(double x1, double x2, double tol);
  double CKXzbrenthiprecAmn(double x1, double x2, double tol);
  double CKXzbrenthiprecA124(double x1, double x2, double tol);
  double CKXzbrenthiprecTernABC(double x1, double x2, double tol);
  double CKXzbrenthiprecTernABBC(double x1, double x2, double tol);
  double CKXzbrenthiprecTernABBCC(double x1, double x2, double tol);
  double CKXzbrenthiprecSecondTernABBCC(double x1, double x2, double tol);

  // =========================================================================================
  // Binding of the earlier global-array solver, which runs this engine on its own arrays and
  // settings (all off for a run of the object itself):
  // - CKXbBorrowedArrays: the per-species rows and iteration vectors belong to the caller and
  //   are never allocated or freed here;
  // - CKXbModelSolvers: point speciation by the interaction-model solvers (uniform cell,
  //   cell-average factors discarded) in place of the engine's own;
  // - CKXbNoRingModel: the four-component ring has no reaction and no step limits;
  // - CKXpStepOutput: called after every step in place of CKXEachIterationOutput.
  bool CKXbBorrowedArrays = false;
  bool CKXbModelSolvers = false;
  bool CKXbNoRingModel = false;
  void (*CKXpStepOutput)(double relinc) = nullptr;

  // Members. Public so that the evaluation and the tests can read the state of a run.

  CKXMODEL CKXmodel = CKXM_NONE;

  // Geometry and rotor.
  float CKXSimMeniscus = 0, CKXSimBottom = 0;        // cm
  float CKXSimFitLeftLim = 7, CKXSimFitRightLim = 6;  // cm
  double CKXSimSedcoeff = 5;                          // S, smallest s of the model
  double CKXSimBuoyantMass = 0;                       // g/mol
  bool CKXbRampOmega = true, CKXbAccelerating = false;
  double CKXSimRampTime = 0;          // s
  double CKXRotorAcceleration = 0;    // rpm/s
  double CKXConstOmega = 10000;       // rpm
  double CKXOmega = 0;                // rpm of the current step
  double CKXRampdt = 0;               // s
  bool CKXbShutOffBackDiffusion = false, CKXbForceShutOffBackDiffusion = false;
  bool CKXbSettingsMayShutOffBackDiffusion = true;
  double CKXSettingsBackDiffusionLimit = 1e-4;

  // Species table [1..CKXMAXSEDREACT], components [1..CKXMAXSEDREACTCOMPONENTS].
  int CKXNSEDREACTSPECIES = 3, CKXNSEDREACTCOMPONENTS = 2;
  int CKXMAXSEDREACT = 15, CKXMAXSEDREACTCOMPONENTS = 4;
  bool CKXbSedReactSpecVecsAllocated = false;
  double *CKXSvecSpecies = nullptr, *CKXDvecSpecies = nullptr, *CKXMvecSpecies = nullptr,
         *CKXExtivecSpecies = nullptr, *CKXkoffvecSpecies = nullptr, *CKXKDvecspecies = nullptr,
         *CKXKAvecspecies = nullptr, *CKXSedReactIniMolarconcs = nullptr,
         *CKXStoich1vecSpecies = nullptr, *CKXStoich2vecSpecies = nullptr,
         *CKXkonvecSpecies = nullptr;
  double *CKXSedReactIniConcsTot = nullptr, *CKXTotalMassComponents = nullptr;
  double **CKXkoffIntoSpeciesMat = nullptr, **CKXSpeciesContentOfComponents = nullptr;

  // Grid and per-species rows (one block of (25·CKXMAXSEDREACT + 28)·(n + 1) doubles).
  int CKXnGridSize = 500, CKXSedReactNGrid = 500;
  bool CKXbMovingGrid = false, CKXbClaverieCN = true;
  bool CKXbSedReactMolarVecsAllocated = false;
  double* CKXdSedReactMemvec = nullptr;
  long CKXSedReactMemRows = 0;  // rows of n + 1 doubles in the block
  double *CKXTestFree = nullptr, *CKXbetspeedReactB = nullptr, *CKXgamReactB = nullptr;
  double **CKXFreeReactMolar = nullptr, **CKXOldFreeReactMolar = nullptr,
         **CKXTestFreeReactMolar = nullptr, **CKXbsubReact = nullptr, **CKXbdiagReact = nullptr,
         **CKXbupReact = nullptr, **CKXphisubReact = nullptr, **CKXphidiagReact = nullptr,
         **CKXphiupReact = nullptr, **CKXEsubReact = nullptr, **CKXEdiagReact = nullptr,
         **CKXEupReact = nullptr, **CKXEdiagminus1React = nullptr, **CKXvolReact = nullptr,
         **CKXEdiagadd1React = nullptr, **CKXbetspeedReact = nullptr, **CKXgamReact = nullptr,
         **CKXEQMolar = nullptr, **CKXEQMolarDiff = nullptr, **CKXEQMolarTest = nullptr,
         **CKXTestReactFlux = nullptr, **CKXReactFlux = nullptr,
         **CKXSedCorrectForFlux = nullptr, **CKXKinReactRefConcs = nullptr;
  double* CKXctotmgml = nullptr;  // g/l, with bCKXNonideal
  int CKXctotmgmlN = 0;
  // Iteration vectors [0..n].
  int CKXitervecalloc = 0;
  int CKXitervecN = 0;
  double *CKXconvabs = nullptr, *CKXCopyFree = nullptr, *CKXFree = nullptr, *CKXGrid = nullptr,
         *CKXOldFree = nullptr, *CKXtmpvec1 = nullptr;
  // Element bands of concentration-dependent sedimentation [1..n].
  int CKXelemN = 0;
  double *CKXscorrectfact = nullptr, *CKXdcorrectfact = nullptr;
  double *CKXaonesubim = nullptr, *CKXaonediagim = nullptr, *CKXaonesub = nullptr,
         *CKXaonediag = nullptr, *CKXaoneup = nullptr, *CKXaonediagip = nullptr,
         *CKXaoneupip = nullptr;
  double *CKXatwosubim = nullptr, *CKXatwodiagim = nullptr, *CKXatwosub = nullptr,
         *CKXatwodiag = nullptr, *CKXatwoup = nullptr, *CKXatwodiagip = nullptr,
         *CKXatwoupip = nullptr;

  // Time stepping.
  double CKXdt = 1;
  bool CKXbSRFixedDt = false;
  double CKXMaxRelativeIncrease = 1, CKXMinRelativeIncrease = 0.1,
         CKXDesiredRelativeIncrease = 0.3;
  double CKXSRMAXSED = 0.5, CKXSRMAXREACT = 0.5, CKXSRMINDT = 0.1, CKXSRDTMIN = 0.001;
  double CKXMINTESTCONFACT = 0.001;
  int CKXSRCORRLEVEL = 1;
  bool CKXSRLIMITRANGE = false, CKXSRTESTING = false;
  double CKXTimestepAdjustFactor = 2, CKXAdjustMixLinFactor = 1;
  double CKXsrupperlimitdt = 1000;
  double CKXEquilibriumCond = 1e-6;
  float CKXdepletionratio = 1e-4f;
  int CKXTESTRUN = 0;
  double CKXPredictorDt = 0, CKXReducedDt = 1, CKXoldtimeinc = 1, CKXincrease = 0;
  bool CKXbSRHadToReduceDt = false;
  int CKXiDecreaseStepSize = 0, CKXsrdmaxspecies = 0;
  int CKXnToleranceHalvings = 0;  // halvings of the tolerances in this run
  // Counts of the run's step control: test transport steps, halvings by the sedimentation
  // check, reductions by the relative change, steps shortened by the reaction limit.
  long CKXnTestSteps = 0, CKXnSedHalvings = 0, CKXnReductions = 0, CKXnReactionLimited = 0;
  // Steps in a row that the step control left at its floor (a reaction limit below SRMINDT, or
  // the relative-change reduction at SRDTMIN without meeting its test). More than
  // kCKXFloorStepsLimit end the run with the discretisation error and CKXFailure. So do
  // kCKXFloorStepsLimit planned steps whose pace would need more than kCKXStepBudget further
  // steps to reach the last scan: such a run cannot get there (monomer-dimer with the
  // monomer's s at 0). Steps that are short but get there are no failure.
  static constexpr long kCKXFloorStepsLimit = 1000;
  static constexpr double kCKXStepBudget = 1e6;
  // The most planned steps at max dc/c 1 of a run the grid can follow (the example's: some 400).
  static constexpr long kCKXPlanLimit = 100000;
  // The share of a species' largest value below which its changes bound no step.
  static constexpr double kCKXNegligibleShare = 1e-4;
  // The longest step (s).
  static constexpr double kCKXUpperLimitDt = 100;
  long CKXnFloorSteps = 0;
  static constexpr long kCKXPlanStride = 16;
  std::vector<double> CKXPlanTimes;  // the time after every kCKXPlanStride-th planned step
  long CKXPlanSteps = 0;             // the planned steps to the last scan (or the cap)
  bool CKXbFloorStep = false;  // the step just taken was held at a floor
  // Why the run failed, in words (empty when it did not, or said so through ShowError's box).
  std::string CKXFailure;
  double CKXtmpmaxsed = 0;
  int CKXitmpmaxsed = 0;
  double CKXMinTestCon = 0;
  int CKXiSRMinLim = 1, CKXiSRMaxLim = 1;
  double CKXMass = 0;
  double CKXri = 0, CKXom = 0, CKXomSqr = 0, CKXdz = 0, CKXdzdz = 0, CKXSROmegaSqrSed = 0;
  double CKXsrdmax = 0, CKXsrdrellimit = 1e-4;
  double CKXd0 = 0;  // the previous length within one adjustment of the step
  bool CKXbPlannedSteps = true;  // bKinetixPlannedSteps when the object was made
  bool CKXbClosedFormPair = true;  // bKinetixClosedFormPair when the object was made
  bool CKXbBFactorised = false;
  bool CKXbLandingStep = false;     // the current step ends exactly on CKXtimert
  bool CKXbLandingCleared = false;  // this step cleared CKXtimeron to land
  int CKXnearEquilibriumPasses = 0;
  // The clamp of the reaction step: the most negative value it set to zero within the fitted
  // radii in the current test step (scaled units), and over the run the signal amount it moved
  // between grid points and the amount it could not take from anywhere (a species whose whole
  // row was negative).
  double CKXTestStepNegative = 0, CKXClampMoved = 0, CKXClampCreated = 0;
  // Component amounts at the start of the time loop (CKXComponentAmounts) and their allowed
  // relative deviation.
  double CKXLoadedAmounts[5] = {0, 0, 0, 0, 0};
  double CKXAmountTolerance = 1e-6;
  // The free form of each component (species index; 0 when the model has none).
  int CKXFreeFormOf[5] = {0, 0, 0, 0, 0};
  // Grid points (1..n) whose reactions relax far faster than the planned step: the reaction
  // step of a finite-rate run speciates them at their local equilibrium.
  std::vector<char> CKXLocalEqPoint;
  // Grid points (1..n) whose fastest reaction the explicit step could follow only at steps far
  // below the planned one: their reaction step is the linearly implicit one.
  std::vector<char> CKXImplicitPoint;
  bool CKXbImplicitReaction = true;  // bKinetixImplicitReaction when the object was made
  long CKXnImplicitSubsteps = 0;     // substeps of the implicit reaction step over the run

  // Run state.
  int CKXrunning = 0;
  bool CKXINTERRUPT = false, CKXINOWNTHREAD = false;
  long CKXNumberOfIterations = 0;
  double CKXElapsedTime = 0;
  int CKXnextcurve = 1;
  double CKXnextcurvetime = 0;
  int CKXtimeron = 0;
  double CKXtimert = 0, CKXholddt = 0;
  float CKXEquilibTest = 1;
  float CKXdepletion = 1;
  int CKXdepletiontestindx = 1;
  double CKXLoadedSignal = 0;  // the largest signal of the loaded cell
  double CKXOmegaSqrT = 0;     // ω²t of the time loop so far (1/s)
  bool CKXbDepletionStopped = false, CKXbEquilibriumStopped = false;
  int CKXDiscretizationError = 0, CKXTriDiagError = 0;

  bool bCKXSedSystemParamsLoadOK = false, bCKXSimParamsLoadOK = false,
       bCKXOutputParamsLoadOK = false, bCKXSedReactDiscParamsLoadOK = false,
       bCKXLammDiscLoadOK = false;

  bool bCKXNonideal = false;
  double CKXkcdepS = 0, CKXkcdepD = 0;  // ml/mg (1/(g/l))

  // Reaction step and equilibrium.
  bool CKXbREACTCENTERED = true, CKXbSedReactInstantEq = false;
  double CKXSedReactConcScale = 1;
  double CKXSelfAssStoich1 = 2, CKXSelfAssStoich2 = 4, CKXSelfASsocSeqStep2 = 2;
  double CKXEqMolarTime = 0;
  double CKXEffectiveKd = 0, CKXEffectiveKd2 = 0, CKXEffectiveKd3 = 0, CKXEffectiveKd4 = 0,
         CKXEffectiveKd5 = 0, CKXEffectiveKd6 = 0, CKXEffectiveKd7 = 0, CKXEffectiveKd8 = 0,
         CKXEffectiveKd9 = 0, CKXEffectiveKa = 0, CKXEffectiveKa2 = 0,
         CKXEffectiveSeqStep2Ka = 0;
  double CKXQuadInitial[5] = {0, 0, 0, 0, 0};  // warm start of the ring speciation

  // Mass-action solver state (meaningful only during one solver call).
  bool CKXbMCForIsotherm = true, CKXbMCABBExtControl = false, CKXbMCTernABCExtControl = false;
  double CKXMCABBInitial = 0, CKXMCTernABCInitial = 0, CKXMCTernABBCInitial = 0,
         CKXMCTernABBCCInitial = 0;
  double CKXMCABBPrecision = 1e-12, CKXZBRENTABBCPrec = 1e-10;
  int CKXMCABBcounttrials = 0;
  bool CKXMCABBExtError = false, CKXMCTernABCExtError = false;
  bool CKXzbrenthiprecwarned = false, CKXzbrentbracketwarned = false;
  long CKXImbalanceEvaluations = 0;  // imbalance evaluations (benchmarks)
  long CKXSolverCalls = 0;           // root-searching solver calls of the reaction step
  double CKXmbatot = 0, CKXmbbtot = 0, CKXmbctot = 0, CKXmbK1mab = 0, CKXmbK2K1mabb = 0,
         CKXmbK3K2K1mabbb = 0, CKXmbnKABBA = 0, CKXmbnKBAB = 0, CKXmbKAAnaa = 0,
         CKXmbKABnab = 0, CKXmbK21naab = 0, CKXmbK22naabb = 0, CKXmbKaNIcomplex = 0,
         CKXmbstoi = 0, CKXmbKa12 = 0, CKXmbKa14 = 0, CKXtmpsquare = 0;
  int CKXmbstoichM = 0, CKXmbstoichN = 0;
  double CKXmbKM = 0, CKXmbKN = 0;
  double CKXmbfreeb = 0, CKXternfreea = 0, CKXternfreeb = 0, CKXternfreec = 0,
         CKXimbaltern = 0;
  double CKXmassa = 0, CKXmassb = 0, CKXmassc = 0;
  double CKXternA0 = 0, CKXternA1 = 0, CKXternA2 = 0, CKXternA3 = 0, CKXternA4 = 0;
  double CKXternKab = 0, CKXternKac = 0, CKXternKabc = 0, CKXternBtot = 0, CKXternCtot = 0;
  double CKXternABCsign = 1;
  double CKXternKAB = 0, CKXternKBA = 0, CKXternKBAB = 0, CKXternKAC = 0, CKXternKABC = 0,
         CKXternKBAC = 0, CKXternKBABC = 0, CKXternKBC = 0, CKXternKCBAB = 0,
         CKXternKCBABC = 0;
  double CKXternABBCC_E = 0, CKXternABBCC_F = 0, CKXternABBCC_G = 0;
  double CKXprefgood2ndMIBb = 0;

  // Output and display.
  ZEZIWindow* CKXpExWind = nullptr;
  CWINPlot* CKXpDataPlot = nullptr;
  XLAPARAMETER* pVUZDataToSimulate = nullptr;
  int CKXNFILES = 0;
  int* CKXpCTIMEORDER = nullptr;
  bool bCKXownctimeorder = false;
  float** CKXppOutputArray = nullptr;
  float* CKXpOutputGrid = nullptr;
  int CKXpnout = 0;
  float** CKXppVarOutputGrid = nullptr;
  int* CKXpVarnout = nullptr;
  bool bCKXWithVariableOutputGrid = false, bCKXAddToSameOutputGrid = false;
  float** CKXpptmpOutputArray = nullptr;
  int CKXnrowstmpOutputArray = 0, CKXlengthtmpOutputArray = 0;
  bool CKXbSimulationOutput = true, CKXbInOptimization = false;
  int CKXTextOutX = 10, CKXTextOutY = 70;

  // Scanning absorbance optics.
  bool CKXbIsAbsorbanceData = true, CKXbCorrectAbsorbanceTimeRes = false;
  float CKXfAbsorbanceScanVelocity = 2.43f;  // cm/min
  bool CKXbCorrectAbsorbanceRadialRes = false;
  float CKXfAbsorbanceScanRadialResolution = 0.008f;  // cm
  double CKXAbsOffsetTime = 0;                        // s
  double CKXNumberOfScanTimeUpdates = 100;
  double CKXTotalScanTimeNeeded = 0, CKXScanTimeAccuInterval = 0, CKXScanTimeAccumulated = 0,
         CKXAbsScannerEndPos = 0;
  int CKXiScanTimeGridIndexInterval = 0, CKXiScanTimeGridIndexAccumulated = 0,
      CKXiScanTimeUpdatesMade = 0;
  bool CKXbAccuCopying = false, CKXbSwitchToNextCurve = true;
  int CKXScansWritten = 0;  // scans written by this run (progress and tests)

 private:
  double ScanTime(int file) const;
  double CKXRampLimit(double dt, bool* cutdone);
  double CKXNegativeTestValue();
  void CKXFinishStep();
  void SpeciesRowMembers(double*** rows[24]);
  void ElementBandMembers(double** bands[16]);
  void FreeStaging();
  void MakeStaging(int rows, int cols);
  void ShowError(const char* text);
  void ReactInstantPoint(int j, double** src, double** flux, bool record);
  bool ReactLocalEqPoint(int j, double** C, double** flux);
  // The linearly implicit step at point j (models with a binary network, see
  // ImplicitNetwork); false, with nothing changed, for other models.
  bool ReactImplicitPoint(int j, double** C, double** flux, double dt);
  int ImplicitNetwork(CKXBinaryReaction* r) const;
  void ReactKineticPoint(int j, double** ref, double** eq, double** flux, double dt,
                         double** target);
  // Point speciation by the engine's solvers or, with CKXbModelSolvers, the model solvers.
  void SpeciateABC(double* ca, double* cb, double* cab, double At, double Bt, double Ka);
  void SpeciateABB(double* w, double At, double Bt, double K1, double K2);
  void SpeciateAABC2Site(double* w, double At, double Bt, double KAA, double KAB, double K21,
                         double K22);
  void SpeciateABTrimer(double* w, double At, double Bt, double K1, double K2, double K3);
  void SpeciateAB1B2(double* a, double* b, double* ab, double* ba, double* bab, double At,
                     double Bt, double KAB, double KBA, double KBAB);
  void SpeciateTernABC(double* w, double At, double Bt, double Ct, double KAB, double KAC,
                       double KABC);
  void SpeciateTernABBC(double* w, double At, double Bt, double Ct, const double* K);
  void SpeciateTernABBCC(double* w, double At, double Bt, double Ct, const double* K);
  void SpeciateAAn(double* ca, double* cn, double At, double Ka, double n);
  void SpeciateAmn(double* c1, double* cm, double* cn, double At, double KM, double KN, int m,
                   int n);
  void TwoSiteSolve(double At, double Bt, double KAB, double KBA, double KBAB, double* a,
                    double* b, double* ab, double* ba, double* bab);
  double RunInitialValueSearch(double (CSedKinetix::*imb)(double),
                               double (CSedKinetix::*finder)(double, double, double),
                               double x0, double firsttrial, double tol, double fallback,
                               bool* errflag);
  double BrentOn(double (CSedKinetix::*imb)(double), double x1, double x2, double tol);
};

// The extents xi[0..nr-1] by which nr ≤ 4 binary reactions among ns ≤ 6 species advance over
// dt, while the transport moves the concentrations linearly from start[] to target[] (equal
// arrays: a uniform cell without transport). A second-order L-stable Rosenbrock step in the
// extents with the reactions' Jacobian, its substeps halved where two half steps disagree
// with one whole step or a concentration would turn negative: a reaction far faster than dt
// is followed at its local equilibrium, slow ones to the tolerance. Totals are kept exactly
// (the step is in extents) and target + stoichiometry·xi stays non-negative. Returns the number
// of substeps taken.
int CKXImplicitReactionExtents(const CKXBinaryReaction* r, int nr, int ns, const double* start,
                               const double* target, double dt, double* xi);

// Pair solve of X + Y ⇌ XY with constant K: free x, y and complex z from the totals, without
// cancellation, with the limiting regimes of traces, weak and complete binding.
void CKXPairSolve(double xt, double yt, double K, double* x, double* y, double* z);
// The non-negative root of q·x² + p·x − c = 0 (c ≥ 0, q > 0), evaluated without cancellation.
double CKXPositiveRoot(double q, double p, double c);

// Scan files of type R in the work folder for the profiles of one moment: "<nb>.R<s>" with
// scale × molar[s][1..n] for each species s and "total<nb>.R00" with total[1..n], all on
// grid[1..n], headed with floor(rpm), floor(time) and ω²t, values in single precision. False
// when a file could not be written.
bool WriteSedReactSpeciesFiles(int nb, int n, const double* grid, double* const* molar,
                               int nspecies, double scale, const double* total, double rpm,
                               double time);

// The least Lamm settings the reacting solver runs soundly with, where they are the user's
// (measured on the example's data with A + B and the monomer-dimer, docs/DEVELOPERS.md): below
// 100 grid points its boundaries are not resolved (the scans move by far more than at 100, or
// the run fails), and step bounds below 1e-3 halve every step to no end.
constexpr int kCKXLeastGridSize = 100;
constexpr double kCKXLeastStepBound = 1e-3;
// What one run may cost, in species times grid points times steps: some 300 times the
// example's default run (A + B at max dc/c 0.005 costs 2.4e8).
constexpr double kCKXWorkBudget = 4e8;
// A failure that names a Lamm setting (not the model's values) starts with these words.
inline constexpr const char* kCKXSettingFailure = "Lamm equation setting ";
bool CKXFailureNamesSetting(const std::string& failure);

// The node a depletion test watches on grid[1..n]: for s > 0 the first right of the right fit
// limit (n when none), for s < 0 the last at or left of the left fit limit (1 when none), for
// s = 0 `previous`.
int DepletionTestNode(const double* grid, int n, double s, float fitleft, float fitright,
                      int previous);
