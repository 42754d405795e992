// Lamm equation of one component in instantaneous self-association equilibrium (or of one
// species with concentration-dependent s and D) for its total concentration c(r, t), in signal
// units, with local s(c) (signal-weighted average) and D(c) (gradient average) at every node,
// re-evaluated in a predictor-corrector Crank-Nicolson step: on the static equidistant grid
// (MoDiEvolution) or on the moving-hat grid (MHMoDiEvolution). Both run on the global work
// arrays (legacysolvers/simalloc.h) and the time state (legacysolvers/simsettings.h) that the
// experiment evaluation sets, and hand every step to EachIterationOutput.
#pragma once

// ---- Entry points ---------------------------------------------------------------------------
// Preconditions: work arrays with the one-component family (and the moving-hat family for
// MHMoDiEvolution), Free[1..n] = loading concentration, the time state, pSimExperiment.
// Results: the scans written by the scan output; TriDiagError, DiscretizationError,
// NonidealRangeError.
void MoDiEvolution();
void MHMoDiEvolution();
// Grid[2..n−1] = the physical radii of the moving-hat nodes at ElapsedTime (after a moving-hat
// run; nothing after a static-grid run).
void MapCurrentGrid();

// ---- Model constants and step control ------------------------------------------------------
extern double K2tmp, K3tmp;           // KaMoDi², KaMoDi³ of the monomer-trimer model
extern double tmpHomoAssocKa;         // n-mer constant of the monomer-n-mer model
extern double SignalToMolarConcFact;  // two-step isodesmic: molar per signal unit
extern double SimIsodeKStep1, SimIsodeKStep2;
extern double PredictorDt, lasttrydt, oldtimeinc;
extern int iDecreaseStepSize;
extern float EquilibTest;
extern int corrlevel;  // 2; levels 1 and 3 exist but nothing selects them
// Relative-change limits of the run in hand: copies of MaxRelativeIncrease,
// MinRelativeIncrease and DesiredRelativeIncrease taken at the start of each run, so that the
// halving after negative concentrations never reaches the user's settings.
extern double MDMaxRelativeIncrease, MDMinRelativeIncrease, MDDesiredRelativeIncrease;
// The most steps a run may take before it ends in the discretisation error (0: no limit). A
// caller that repeats a failed run on a finer grid bounds the repetition with it. With
// MDStepLimitEndTime (s) above 0 the run also ends once it has taken a twentieth of the limit
// and its pace so far would need more than the limit to reach that time: a boundary the grid
// does not resolve creeps in ever shorter steps, and is given up early rather than at the limit.
extern long MDStepLimit;
extern double MDStepLimitEndTime;
// Grid nodes × steps of the MoDiEvolution runs since it was last set to 0: the work they did.
extern long long MDNodeSteps;
// The last run ended because its steps cannot reach its scans: kMDStalledSteps steps in a row
// did not advance the time (its step had shrunk to nothing), or it reached MDStepLimit or its
// pace would (the moving grid's fixed step is checked before the first step).
extern bool MDTimeStalled;
constexpr int kMDStalledSteps = 1000;

// ---- Look-up table of the table models -----------------------------------------------------
extern double** psdofctotmatrix;  // [1..nprecision][1..4]: c1, ctot(c1), s(c1), D(c1)
extern int nprecision;            // 1000
extern double cmin, cmax, cinc;   // 1e-5, 100, (cmax/cmin)^(1/(nprecision − 1))
extern bool bLookUpTable;
extern int previousuplimind;
extern double slookup, dlookup;
extern long nLookUps, nLookUpRowsScanned;  // counts of GetTablesandD and of the rows it read
void SetupLookUpTable();
void FreeLookUpTable();
void GetTablesandD(double conc);
double ctotofcmo(double cmo);
double sofcmo(double cmo);
double Dofcmo(double cmo);
// Monomer concentration of the monomer-trimer system at total concentration ctot (the real
// root of KaMoDi c1³ + c1 = ctot).
double CMONOMOTRI(double ctot);

// ---- Operations of the static-grid solver --------------------------------------------------
// Model constants by the first model flag set; false when the run must not start.
bool MDSetModelConstants();
double MDPropagateInTime();
// The step with the adaptive control of the static-grid solver, on the given test, corrector and
// bookkeeping steps; `limit` (may be null) bounds dt after every change of it.
// `plan` (may be null) gives the planned length of the next step, or 0 where the steps grow
// from their change instead.
struct MDStepOps {
  void (*test)(double timeinc);
  void (*correct)();
  void (*book)();
  void (*limit)();
  double (*plan)();
};
// s (S) and D (cm²/s) of the model at total concentration c, without the nonideality factor.
void MDLocalSD(double c, double& s, double& D);
// Planned steps of the static grid: the boundary of the loading concentration (s and D of the
// model there, taken at the start of the run) moves a fixed fraction of its width per step while
// it is inside the cell (0 otherwise: the steps then grow from their change). The steps are a
// smooth function of the parameters and time, so the scans are too.
extern bool bMDPlannedSteps;
double MDPlannedStep();
double MDPropagateWith(const MDStepOps& ops);
// While the rotor accelerates: dt ≤ SimRampdt, and the first step in a call (`cut` false) that
// would pass SimRampTime ends there.
void MDAccelerationLimit(bool& cut);
// The acceleration limit and the cut at the next scan time (clearing timeron); false, with
// dt = 1, when the step would be of zero length.
bool MDLimitStepStart(bool& rampcut);
// One Crank-Nicolson solve of the static grid from OldFree into `out` with srad, drad: the
// arithmetic of MDCalculatePhi, MDCalculateE and MDCrankNicolsonSolve (Φ stored as before) done
// row by row in one pass, so that the assembly runs while the elimination waits on its
// divisions. On a zero or non-finite pivot `out` keeps OldFree and TriDiagError is set.
void MDStaticCrankNicolson(double timeinc, double* out);
void MDOneStepTest(double timeinc);
void MDOneStepCorrect();
void MDOneStep2ndCorrect();
void MDBookKeeping();
double MDTestMaxRelativeDifference();
void MDCalculateBandA1A2();
void MDCalculatePhi();
void MDCalculateE(double timeinc);
void MDTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                        int dim);
void MDtridag(double* a, double* b, double* c, double* r, double* u, int n);
double MDCalculateMass();
// The time loop of both solvers around one step (`propagate` returns its relative change):
// the scan output after every step, the stops on errors, the equilibrium stop and, when
// `depleted` is given and says so, the depletion stop.
void MDTimeLoop(double (*propagate)(), bool (*depleted)() = nullptr);
// Largest relative change of a step from O to T over nodes 1..n, relative to values above
// theta (theta ≤ 0: 1e-4 × the largest T); the bottom node counts only when both values
// exceed theta, a node at or below theta whose increase exceeds it is related to a neighbour.
// A value of T below −1e-8 sets *negative and returns 0.
double RelativeChangeOfStep(const double* T, const double* O, int n, double theta,
                            bool* negative);
// dt within 0.1 … 10 times the last tried step, at most upperlimitdt and at least 1e-15 s.
void MDStepBounds(double lasttry);
// Time and step count advanced by dt; at the end of the rotor ramp the speed becomes constant
// and `rebuildforomega` remakes the sedimentation elements.
void MDAdvanceTime(void (*rebuildforomega)());
// Left × out = right × OldFree with the Crank-Nicolson matrices made; on a zero pivot `out`
// keeps OldFree and TriDiagError is set.
void MDCrankNicolsonSolve(double* out);
// The test-step and corrector rules of the model in use.
void MDTestRuleOfModel();
void MDCorrectRuleOfModel();
// After the equilibrium stop: hands the final profile to the scan output for every scan not
// yet written.
void MDWriteRemainingScans();
// Local s and D of every node into srad, drad: at OldFree (…MakeTest…), the mean of OldFree
// and TestFree (…Correct…), the mean of OldFree and Free (…2ndCorrect…).
void MDMakeTestSMoSandDRad();
void MDCorrectSMoSandDRad();
void MD2ndCorrectSMoSandDRad();
void MoTriMakeTestSMoSandDRad();
void MoTriCorrectSMoSandDRad();
void MoTri2ndCorrectSMoSandDRad();
void CDEPMakeTestSMoSandDRad();
void CDEPCorrectSMoSandDRad();
void CDEP2ndCorrectSMoSandDRad();
void LookUpMakeTestSMoSandDRad();
void LookUpCorrectSMoSandDRad();
void LookUp2ndCorrectSMoSandDRad();

// ---- Moving-hat solver ---------------------------------------------------------------------
extern double MoDiomom;      // ω² × 1e-13 (1/s² per S)
extern double omomSG;        // MoDiomom × GridSedCoeff at the start of the run (1/s)
extern double BotMenRatio, SwapRFact, Swapdt, LastSwapTime, optifixdt;
extern int nswaps;
extern double zeitfact, propag, distfac;
extern double vn1, vn2, vn3, vnn, vnnm1, mold, cnnm1, cnn, cn1, cn2;
extern double oldMeniscus, oldBottom;
extern bool bMHGridInUse;  // the moving frame holds the last run's nodes
// The automatic grid coefficient (S) for a species of s: the nearest rung of the ladder 2^(k/8)
// (rungs 9 % apart; s ≤ 0 unchanged). Within a rung the nodes, swap times and steps of a run do
// not depend on s, so the scans change smoothly with the parameters; a grid that followed s
// exactly slid its nodes past the scan radii and its swaps past the scan times, and
// chi-square changed in a sawtooth.
double GridSedCoeffRung(double s);
double MHMDPropagateInTime();
void MHMDOneStepTest(double timeinc);
void MHMDOneStepCorrect();
void MHMDBookKeeping();
void MHMDCalculatePhiandE(double timeinc);
void MHMoDiInitializeGridAndMatrices();
// The moving-hat grid of the run (inner nodes geometric between meniscus and bottom) with the
// swap interval and the end-element masses, for GridSedCoeff ≥ 0 at SimOmega.
void MHLayGrid();
// The swap of a species of s (S) and D (cm²/s): inner values shift one node, the end values
// follow from the amounts so that the total is kept.
void MHSwapNodes(double sedcoeff, double diffcoeff);
void MoDiMakeCorner2x2s();
void MoDiMakeNextCorners(double t);
void MoDiTempUpdateMHGrid(double afterlastswap);
void MHMoDiSwapIndicees();
void MHMDUpdateOmegaMatrices();
double MHMoDiCalculateMass();
void MHMDMakeTestSMoSandDRad();
void MHMDCorrectSMoSandDRad();
void MHMD2ndCorrectSMoSandDRad();
void MHMoTriMakeTestSMoSandDRad();
void MHMoTriCorrectSMoSandDRad();
void MHMoTri2ndCorrectSMoSandDRad();
void MHMDTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                          int dim);
void MHMDtridag(double* a, double* b, double* c, double* r, double* u, int n);
double MHMDTestMaxRelativeDifference();
