// One finite-element solution of the Lamm equation for one ideal sedimenting and diffusing
// species in the sector-shaped ultracentrifuge cell (CLammIdeal), and the worker threads that
// solve lists of such species (MultiThreadCLammIdeal).
//
// Units: radii cm, time s, s in svedberg (× 1e-13 gives s), D in cm²/s, rotor speeds rpm,
// accelerations rpm/s, concentrations in the caller's signal units. Vectors are 1-based.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ZEZIWindow;
class CWINPlot;
class CFluorophore;
class CAllFluorophores;
class CRotorSpeedProfile;
struct XLAPARAMETER;

// The load of a second sedimenting component (CLammIdeal::CLSetSecondComponentParams).
struct CLSecondComponentSettings {
  bool bSediment = true;
  int nGrid = 200;                 // points of its equidistant grid (at least 5)
  double s = 0, D = 0;             // constant s (S) and D (cm²/s)
  double iniConc = 0;              // uniform start concentration, mol/l
  // s and D from the concentration: caesium chloride, or polynomials p_1 + p_2 c + … given
  // here (p_1 first) or read, one number a line, from the files for those not given
  bool bConcDependent = false, bIsCsCl = false;
  std::vector<double> sCoeffs, dCoeffs;
  std::string sCoeffFile, dCoeffFile;
  // the solvent gradient the cosolute forms (apparent specific volume v̄' from the solvent
  // description), with the viscosity (relative) and density (g/ml) polynomials of its
  // concentration, p_1 first
  bool bDynamicGradient = false, bWithCompressibility = false;
  std::vector<double> viscCoeffs, densCoeffs;
  // its profile at each scan: saved as a scan file in the folder of savePath, drawn
  bool bSaveInFile = true, bPlot = true;
  std::string savePath;
};

// How the shortening of a step ended (clstepshrink.h).
enum class CLShortenOutcome {
  Done,      // the change is small enough, or an error flag ends the step
  ZeroStep,  // the step became 0 at the scan time: CLdt = 1, nothing taken
  Failed,    // the repeated step failed (its own error flag is set)
};

class CLammIdeal {
 public:
  CLammIdeal();
  virtual ~CLammIdeal();
  CLammIdeal(const CLammIdeal&) = delete;
  CLammIdeal& operator=(const CLammIdeal&) = delete;

  // ---- virtual operations (slot order) ----
  virtual void CopyCLammParams(const CLammIdeal& cltemplate);
  virtual void CLSelectLammAlgorithm();
  virtual void CLSetGridSize();
  virtual void CLSimulateLamm();

  // ---- loading (clammid.cpp) ----
  void CLSetGlobalModelNonIAIdeal();
  void CLSetSimParams(double s, double d, double meniscus, double bottom, double iniconc,
                      float fitleftlim, float fitrightlim);
  void CLSetOutputParameters(ZEZIWindow* pwind, CWINPlot* pdataplot, XLAPARAMETER* pxladata,
                             float** ppdataout, float* poutgrid, int nout, float** ppoutgrid,
                             int* pnout, bool bsimoutput, int* pctimeorder, int nfiles,
                             int simnumber, bool inopt, bool incontiopt, bool bcorrectabstimeres,
                             float fabsscanvel, bool bcorrectabsradres, float fscanabsradres,
                             bool bisabsdata);
  void CLSetAddingMode(bool bAddingmode);
  void CLSetLammDiscParams(int gridlowlim, int griduplim, float fgridsizepps,
                           bool bforceshutoffbackdiff, double settingsbackdifflim,
                           bool bsettingsmayshutoffbackdiff, bool boptimizeclaveriegrid,
                           bool bautodynamicgridsize, float ff0, bool brampomega, bool bfixdt,
                           int testrun, double equilibcond, double grids, bool bautogrids,
                           bool bruntoeq, bool bautosimmeth, double maxrinc, double minrinc,
                           double desrinc, double userrinc, int defngrid, int oldngrid, bool bmovg,
                           bool bclav, float deplratio, double relcutofflim, bool withlowlimcut,
                           double adjustfac, double timstpfac, double schangemethod,
                           double schangemethodopt);
  void CLCalculateFF0(double temperature, double vbar, double buffdens, double buffrelvisc);
  void CLSetAbsOffsetTime(float r1);
  void SetNewSimParamsandOuputArray(double s, double d, float** ppdataout, float* poutgrid,
                                    int nout, float** ppoutgrid, int* pnout);
  void CLSetCheckRotorAccelerationOff() { CLbCheckRotorAcceleration = false; }
  void CLSetTimeOffset(double timeoffset) { CLStartSimTime = timeoffset; }
  void SetExternalControlUpperlimitdt(double limit);
  void CLSetBandAnalysisParams(bool bbandanal, float thickness, bool binvertband);
  void CLSetSynthBoundStepAnalysisParams(float thickness, float prestepconcpercent);
  bool CLSetSpatialNonuniformInitialParams(int ndat, float* pR, float* pC);
  void CLCopyCGridToGlobal() {}

  int CLInitializeIterationVectors();
  void CLRemoveIterationVectors();
  bool CLChangeNGrid(int newgrid);
  void CLDeallocateSpace();
  // The grid size the work vectors hold (0 when none are allocated).
  int CLAllocatedGridSize() const { return CLallocN_; }

  // ---- running (clrun.cpp) ----
  int CLRunSedimentation();
  // The start of a pass (running flag, counters, first output time, first step and the
  // relative-increase limits, the movie) and its end (interrupt, pass statistics).
  void CLStartPass();
  void CLEndPass();
  void CLSimulateLammPostFix();
  bool CLCheckShuttingOffDiff();
  // A species that has reached sedimentation equilibrium long before the first scan (its
  // boundary crossed the cell, or diffusion evened out any departure from the equilibrium
  // profile, many times over): every scan is written with that profile, computed directly,
  // instead of stepping through the transient. False, with nothing written, for any other.
  bool CLSolveSettledBeforeFirstScan();

  // ---- diagnostics (cldebug.cpp; no command switches them on) ----
  // Progress lines of this solution appended to "debug_t%d.txt" (CLThreadNumber), and of the
  // list threads to "MTdebug_t%d.txt", in CLDebugFolder (the work folder, ending in a
  // separator; empty: the current folder), when CLbDebugFiles is set.
  bool CLbDebugFiles = false;
  std::string CLDebugFolder;
  bool CLbDebugSessionStarted = false;
  void CLDebugFileWrite(const char* string);
  // A vector of CLnGridSize (CLC2nGridSize) values: false, and CLbCheckOneArrayError set, when
  // a value is not finite, above 1e100 in size, or below 1e-100 without being 0.
  bool CLCheckOneArray(const double* vec);
  bool CLCheckOneArrayC2(const double* vec);
  // Clears CLbCheckOneArrayError; 0.
  int CLCheckArrays(const char* locationstring, bool bfileoutput);
  bool CLbCheckOneArrayError = false;

  // ---- grids (clgrid.cpp) ----
  bool CLTestNoBackDiffusion(double BDSedcoeff, double BDDiffcoeff);
  bool CLDynamicTestNoBackDiffusionRamping(double time, double currentomega, double BDSedcoeff,
                                           double BDDiffcoeff);
  void CLChangeBottomPos();
  // With back diffusion solved on the automatic static grid: adds nodes towards the bottom so
  // that the pile-up's decay length D/(ω²s b) holds as many points as the settings ask per
  // diffusion length; returns true when the grid was refined.
  bool CLRefineGridAtBottom();
  bool CLBottomRefinement(double base, double& h0, double& hb, double& width) const;
  float CLGridLeftRadius() const;
  float CLRampTravel() const;
  double CLStaticWantedSize() const;
  // Whether the automatic static grid resolves the species within the upper grid limit.
  bool CLStaticGridWithinLimit();
  // The automatic moving hat's size for the accuracy it reaches, at most `wanted` (the size
  // the points per diffusion length ask).
  double CLMovingHatAccurateSize(double wanted) const;
  int CLMakeClaverieGridDynamic(float rcrit);
  // Stretches the widening grid for back diffusion at reduced molar mass eqMsigma (1/cm²);
  // false when it leaves the grid as it is (no vectors, back diffusion shut off, an
  // equidistant grid, or no continuation that ends on the bottom).
  bool CLAdjustClaverieNonEqDistGridBackDiff(double eqMsigma);
  // b minus the last point of the grid continued from the adjustment's index with spacings
  // multiplied by `fact` at each point.
  double CLACNEAdjustFun(double fact);
  // Root of CLACNEAdjustFun in [a, c] by Brent's method (200 iterations, 6e-8·|x| + tol/2).
  double CLzbrent(double a, double c, double tol);

  // ---- rotor (clrotor.cpp) ----
  void CLCalculateRotorSpeedProfile();
  void CLAdjustRampdt();
  double SimLimitdt(bool bSetRampLimit, bool* pbRampLimitSet);
  double CLAvgAccelOmega(double time, double timeinterv);
  bool CLCheckSpeedsEqAreRampingUp(double fromtime);
  void CLRotorSpeedBookKeeping(double time);
  double GetRotorSpeed(double time);
  void CLLoadVariableRotorSpeedParams(int nrotorspeeds, float* rotorspeedchangetimeslist,
                                      float* rotorspeedlist, float* accelerationlist,
                                      int checkscanlevel, double VarSpeedShutOffDiffThreshold);
  // The schedule of a rotor speed profile (its steps and scan check level).
  void CLSetRotorSpeedProfile(CRotorSpeedProfile* pOmegaProfile,
                              double VarSpeedShutOffDiffThreshold);

  // ---- output (cloutput.cpp) ----
  void CLInitializeConcentrations();
  void CLEachIterationOutput(double relinc);
  void CLLogConvoluteScan(int n, double width, double* radii, double* absorbances);
  void CLLogConvoluteScan(int np, float width, float* radii, float* absorbances);
  // Movie of the profile: frames at given times interpolated onto given radii, into
  // pppSpecArray[CLSimNumber] (one movie per list item) when given, else into ppArray; time
  // steps end at the frame times while recording.
  void InitiateMovieRecording(int nframes, int nmoviegrid, float** ppArray, float*** pppSpecArray,
                              double* times, float* pradgrid);
  void RecordAdvanceMovieFrame(double time);
  void CLStartMovie();
  void CLRecordMovieFrame(double time, double* grid);  // the profile on `grid`
  // Frames not reached get the last recorded one (all 0 when none was recorded).
  void FinishupRemainingMovieFrames();
  // The target row of scan f (temporary row for a variable grid or adding mode) and its radii.
  float* CLTargetRow(int f);
  float* CLScanRadii(int f);
  int CLScanNPoints(int f);
  double CLScanTime(int f) const;

  // ---- solutions without diffusion (clnodiff.cpp) ----
  void CLSimulateNoDiff();
  void CLSimulateNoSedNoDiff();
  void CLLammNoDiffvec(float c0, double elapsedtime, double rotorspeed, double omomt,
                       float* radiusvec, float* fitvalues, int n);
  // The same in a compressible solvent, at rotor speed w (rad/s) and time t.
  void CLCompressibleNoDiffProfile(float c0, double w, double t, float* radiusvec,
                                   float* fitvalues, int n);

  // ---- lists and threads (cllist.cpp) ----
  // Worker threads of the threaded list runners: the caller hands in its setting (the Lamm
  // thread count of the preferences); at least 1.
  void CLSetNumberOfThreads(int n) { CLnThreads_ = n < 1 ? 1 : n; }
  int CLNumberOfThreads() const { return CLnThreads_; }
  int CLRunMTList(int Nlist, double* Slist, double* DList, float VBAR, float*** pppdataoutarray,
                  float* poutgrid, int nout, float** ppoutgrid, int* pnout);
  int CLRunMTList(int Nlist, double* Slist, double* DList, double* VBARList,
                  float*** pppdataoutarray, float* poutgrid, int nout, float** ppoutgrid,
                  int* pnout);
  int CLRunList(int Nlist, double* Slist, double* DList, float VBAR, float*** pppdataoutarray,
                float* poutgrid, int nout, float** ppoutgrid, int* pnout);
  int CLRunList(int Nlist, double* Slist, double* DList, double* VBARList,
                float*** pppdataoutarray, float* poutgrid, int nout, float** ppoutgrid,
                int* pnout);
  int CLRunMTListWithSpatialInitial(int Nlist, double* Slist, double* DList, float VBAR,
                                    float*** pppdataoutarray, float* poutgrid, int nout,
                                    float** ppoutgrid, int* pnout, int iinidat, float* pRini,
                                    float** pCini);
  int CLRunMTListWithSpatialInitial(int Nlist, double* Slist, double* DList, double* VBARList,
                                    float*** pppdataoutarray, float* poutgrid, int nout,
                                    float** ppoutgrid, int* pnout, int iinidat, float* pRini,
                                    float** pCini);
  bool CLWinKbHit();
  void CLSimInfoDisplay(int xout, int yout);

  // ---- second sedimenting component (clsedcomp2.cpp; no command sets one) ----
  // A cosolute (caesium chloride, say) sedimenting on its own equidistant grid between the same
  // meniscus and bottom, advanced over every step of the main species; its profile can form
  // the solvent gradient the main species sediments in. An invalid load refuses the run.
  void CLSetSecondComponentParams(const CLSecondComponentSettings& settings);
  bool CLSecondComponentInitializeIterationVectors();
  void CLSecondComponentRemoveIterationVectors();
  bool CLInitializeSecondComponent();
  // Called by the schemes before and after each main step.
  void CLSecondComponentMarkStepStart();
  void CLSecondComponentPropagateInTime();
  void CLSecondComponentOneStep(double dt);
  void CLSecondComponentCalculatePhi();
  void CLSecondComponentCalculateE(double dt);
  void CLSecondComponentLoadNonidCoeffs();
  // Tridiagonal solve keeping its pivots (CLC2betspeed, CLC2gam), and the re-solve with them.
  void CLC2tridag(double* a, double* b, double* c, double* r, double* u, int n);
  void CLC2SuperTridag(double* asub, double* r, double* u);
  void CLC2TriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                            int n);
  void CLC2UpdateCondDependSandD();
  void CLC2CorrectCondDependSandD();
  void CLC2MDCalculateBandA1A2();
  void CLC2MDCalculatePhi();
  void CLC2MDCalculateE(double dt);
  void CLC2MDOneStepTest(double dt);
  void CLC2MDOneStepCorrect();
  // ∫ φ_k φ_j r, ∫ φ_i φ_k′ φ_j′ r and ∫ φ_i φ_j φ_k′ r² on the cosolute's grid (exact).
  double CLC2Bkj(int k, int j);
  double CLC2A1kji(int k, int j, int i);
  double CLC2A2kji(int k, int j, int i);
  // Amount of cosolute in the sector (Σ of B·c, the conserved quantity of the scheme).
  double CLC2CalculateAmount();
  double CLCsCltoS(double molar);  // caesium chloride s (S) at c mol/l
  double CLCsCltoD(double molar);  // caesium chloride D (cm²/s) at c mol/l
  // p_1 + p_2 c + … + p_n c^(n−1) of the 1-based coefficients; 0 for none.
  double CLExpandPolynomial(const double* coeffs, int n, double c);
  // Its profile at scan f: drawn and saved as a scan file (the first list item, outside fits).
  void CLSecondComponentOutput(int f);
  // f and b of a dynamic gradient from the cosolute profile mapped onto `rgrid`.
  void CLUpdateSolvent(double* rgrid);

  // ---- concentration-dependent models (clmodisim.cpp; no command selects them) ----
  // Rapid self-association (monomer-dimer, monomer-trimer, monomer-tetramer-octamer,
  // monomer-dimer-tetramer) with optional non-ideality; the load is checked for the parameter
  // set of the model chosen.
  void CLSetInstantSelfassModel(bool blocalsandd, bool bnoninteract, bool b12, bool b148,
                                bool b124, bool b13, float smo, float sdi, float Dmo, float Ddi,
                                float logKamodi, float ctotmodi, bool bwnonideal, float logks,
                                float logkd, bool brepusivecdepS, bool brepusivecdepD,
                                double sigpermg, bool bhindered, bool bsticky, float smo148,
                                float ste148, float soct148, float Dmo148, float Dte148,
                                float Doct148, float kmote148, float kmooct148);
  // One species with concentration-dependent s and D, or several species sharing one
  // concentration dependence (lists 1-based).
  void CLSetNonidParams(bool bnoninteract, bool bcdep, bool blocalsandd, bool contsnonid1,
                        bool bpolynonid, int nbspecies, double* ctotlist, double* slist,
                        double* Dlist, double* siglist, float logks, float logkd,
                        bool brepusivecdepS, bool brepusivecdepD, double sigpermg,
                        bool bhindered, bool bsticky, double snonid1, double Dnonid1,
                        double conc1);
  // The prepared non-ideality coefficients CLkcs, CLkcd; false (CLNonidealRangeError set) when
  // the linear law is out of range at the meniscus concentration.
  bool CLPrepareNonidCoefficients();
  void MoDiEvolution();
  double CLMDPropagateInTime();
  void MDOneStepTest(double dt);
  void MDOneStepCorrect();
  double MDTestMaxRelativeDifference();
  void MDBookKeeping();
  void CLMDRedistributeF1();
  void MDCalculateE(double dt);
  void CLMDCalculateBandA1A2();
  void CLMDCalculatePhi();
  void CLMDTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                            int n);
  void CLMDtridag(double* a, double* b, double* c, double* r, double* u, int n);
  double CLMDCalculateMass();
  // One step of `oldc` into `newc` with the matrices built: Crank-Nicolson (mode > 0),
  // explicit (mode < 0) or none (0).
  void CLMDStepOne(double* oldc, double* newc, int mode);
  // local s and D rules: predictor (old concentrations), corrector (old and predicted),
  // second corrector
  double CLCMONOMOTRI(double ctot);
  void CLMDMakeTestSMoSandDRad();
  void CLMDCorrectSMoSandDRad();
  void CLMD2ndCorrectSMoSandDRad();
  void CLMoTriMakeTestSMoSandDRad();
  void CLMoTriCorrectSMoSandDRad();
  void CLMoTri2ndCorrectSMoSandDRad();
  void CLCDEPMakeTestSMoSandDRad();
  void CLCDEPCorrectSMoSandDRad();
  void CLCDEP2ndCorrectSMoSandDRad();
  void CLLookUpMakeTestSMoSandDRad();
  void CLLookUpCorrectSMoSandDRad();
  void CLLookUp2ndCorrectSMoSandDRad();
  void CLPolyCDEPMakeTestSandDRad();
  void CLPolyCDEPCorrectSandDRad();
  void CLPolyCDEP2ndCorrectSandDRad();
  double CLctotofcmo(double cmo);
  double CLsofcmo(double cmo);
  double CLDofcmo(double cmo);
  void CLSetupLookUpTable();
  void CLFreeLookUpTable();
  void CLGetTablesandD(double ctot);
  // The non-ideality factors of s and D at concentration c (signal units) with the reference
  // s and D of the model. A factor that is negative or not a number is out of the model's
  // range: CLNonidealRangeError is set and 0 is returned.
  double CLNonidSFactor(double c, double sref, double dref);
  double CLNonidDFactor(double c, double sref, double dref);
  bool CLAnyLocalModel() const {
    return CLbLocalSandD || CLbMonoDimer || CLbMonoTrimer || CLbMonoDimerTetramer ||
           CLbMonoTetraOctamer || CLbSingleNonidealSpec || bPolyNonid ||
           CLbContiDistribSNonideal1DiscM;
  }

  // ---- inhomogeneous solvent (clinhomosolv.cpp; no command sets one) ----
  // The solvent: uniform, compressible (density from pressure), or a static linear gradient
  // between meniscus and bottom densities (g/ml) and viscosities (Pa s).
  void CLSetStaticBufferGradient(bool binh, bool bunif, bool bcompress, bool blinear,
                                 double compressibility, float vbarphi, float relvisc,
                                 float globalbufferdens, float vbar, float globalvbarrho,
                                 float bufferdens, float buffervisc, float bufferrelvisc,
                                 float vbarrho, double startdens, double enddens,
                                 double startvisc, double endvisc);
  // Relative fluidity f and buoyancy b at the nodes of `rgrid` (s·f·b, D·f).
  void CLInitializeSolvent(double* rgrid);
  void CLCalculateLocalDensity(double* localdensity, double* rgrid, double rho0,
                               double compressibility);
  double CLConcToVisc(double c);  // cosolute solution viscosity, Pa s
  double CLConcToDens(double c);  // cosolute solution density, g/ml
  double CLGetAverageSinSolvent(double s);
  // ∫ f r φ_k′ φ_j′ and ∫ f b r² φ_j φ_k′ over the elements up to node nmax, f and b linear
  // between the nodes; the bottom-row terms when back diffusion is shut off.
  double CLMHA1InhomogeneousSolvent(int k, int j, double* rgrid, int nmax);
  double CLMHA2InhomogeneousSolvent(int k, int j, double* rgrid, int nmax);
  double CLMHA1InhomogeneousSolventCorrBackDiff(double* rgrid, int nmax);
  double CLMHA2InhomogeneousSolventCorrBackDiff(double* rgrid, int nmax);

  // ---- fluorescence optics and photobleaching (clfluor.cpp, clburn.cpp) ----
  void CLExtractAllFluorophoreParameters(CAllFluorophores* pAllFlos, int whichone);
  void CLSetFloMagDrift(CFluorophore* pFlotmpl, int wl, bool bdrift, float driftperhour);
  void CLSetFloMagDrift(bool switchon, bool bdrift, float driftperhour, bool bexponential,
                        float exponentperhour, float maxamp);
  void CLSetFloMagGradient(bool switchon, float gradient);
  void CLSetFloConvolution(bool switchon, float radrange, float distfactor);
  void CLSetFloMagShadow(bool switchon, float radrange);
  double CLCalculateMagDriftFactor(double tmptime);
  bool CLCalculateMagDriftFactorVecRefined(double tmptime, int nrads, float* radvec, double rpm,
                                           double svalue);
  void CheckAreDataEquidistant();
  void SetUpConvolVector();
  void FloConvolution(float* sigvec, float* radvec, int nrad, float convolwidth, float distfactor,
                      float meniscus, float bottom);
  void FloMagShadow(float* sigvec, float* radvec, int nrad, float bottom, float conewidth);
  void CLApplyFloCorrections(int f, float* row, double scantime);
  bool CLAnyFloCorrection() const;
  bool LoadBurnParameters(double start, double end, double reset, double beamwidth, double rate,
                          double centerradius, double zone, double depth, double asym,
                          double centerradius2, double zone2, double rate2fract);
  bool InitializeBurn();
  void Burn(double timeinc);
  void UnBurnAll();
  void LoadInitialBurnParameters(int ngrid, double* factrads, double* factvec);
  void InitialBurn();

  // ---- static-grid Crank-Nicolson (clclavcn.cpp, clccnwindow.cpp) ----
  void CLCCNCompleteEvolution();
  double CLCCNPropagateInTime();
  void CLCCNOneStep(double timeinc);
  // Checks the five values c[L−1 … L+3] at the lower limit L of the active window after a
  // step: a depleted meniscus (values rising towards the plateau, none below −cutoff) stands;
  // an oscillating thin edge is smoothed to a rising ramp of the same sum; any other thin edge
  // sets CLTriDiagError (the pass is repeated without the lower cutoff).
  void CLCCNLowerEdgeGuard(double* c, int L);
  void CLCCNBookKeeping();
  void CLCCNGrowStep(double inc);
  double CLCCNMaxRelativeDifference();
  void CLCCNCalculatePhi(int nmax);
  void CLModifyPhiNewUpLim(int newuplim);
  void CLCCNCalculateE(double timeinc, int nmax);
  void CLCCNTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                             int dim);
  void CLCCNtridag(double* a, double* b, double* c, double* r, double* u, int n);
  void CLCCNSuperTridag(double* asub, double* r, double* u, int ngrid);
  double CLCCNCalculateMass();
  void CLCCNRedistributeF1();
  void CLCCNRedistributeF1Dark();
  int CLSetilowlimCutoff();
  int CLSetiuplimCutoff(double time);
  void CLInitializeDepletionTest();
  bool CLDepletionInVisibleWindow();
  void CLCCNAssembleRow(int k, int m, double omoms);
  void CLCCNApplyShutOffRowM(int m, double omoms);
  void CLCCNLimitStep(bool* pbRampLimitSet);
  double CLCCNLumpedMass(int k, int m);

  // ---- finite-element matrix elements (clmatelem.cpp) ----
  double CLNonEquidistCLmhrMass(int k, int nmax);
  double CLNonEquidistCLBmat(int k, int j, int nmax);
  double CLNonEquidistCLA1(int k, int j, int nmax);
  double CLNonEquidistCLA2(int k, int j, int nmax);
  double CLMHMass(int k);
  double CLMHB(int k, int j);
  double CLMHA1(int k, int j);
  double CLMHA2(int k, int j);
  double CLMHA3(int k, int j);
  double CLMHA4(int k, int j);
  double CLBkj(int k, int j);
  double CLA1kji(int k, int j, int i);
  double CLA2kji(int k, int j, int i);
  // Elements no scheme uses yet: ∫ r φ_k φ_j φ_i on the equidistant grid; on the moving-hat
  // grid the mass, B, A1, A2 (without shut-off terms), A3, and ∫ r φ_k φ_j φ_i (T),
  // ∫ r² φ_k′ φ_j φ_i (U), ∫ r φ_k′ φ_j′ φ_i (W), W(k,j,i) + W(k,i,j), −∫ r ṽ φ_k φ_j φ_i′
  // (Y, arguments k, i, j) and Y(k,i,j) + Y(k,j,i) with ṽ the velocity of the moving nodes.
  double CLA3kji(int k, int j, int i);
  double CLmhrMass(int k);
  double CLBmat(int k, int j);
  double CLA1(int k, int j);
  double CLA2(int k, int j);
  double CLA3(int k, int j);
  double CLTkji(int k, int j, int i);
  double CLUkji(int k, int j, int i);
  double CLWkji(int k, int j, int i);
  double CLWbarkji(int k, int j, int i);
  double CLYkji(int k, int i, int j);
  double CLYbarkji(int k, int j, int i);

  // ---- moving hat (clmovehat.cpp, clmhstep.cpp) ----
  void CLMHCompleteEvolution();
  double CLMHPropagateInTime();
  double CLMHMaxSpeedSchedule(bool* pbRampLimitSet);
  double CLMHFixedFractionStep(bool* pbRampLimitSet);
  double CLMHVariableStep(bool* pbRampLimitSet, bool timerPending);
  void CLMHRepairEndValue();
  void CLMHForeseeEndValue();
  void CLMHBookKeeping();
  void CLMHSwapIndicees();
  void CLMapCurrentGrid();
  double CLMHalpha(double t);
  double CLMHMaxRelativeDifference();
  double BotArchiSlope();
  double MenArchiSlope();
  void CLInitializeGrid();
  void CLMHInitializeGridAndMatrices();
  void CLMHUpdateOmegaMatrices();
  void CLMHInitializeMaxSpeedMatrices();
  void CLMHMakeCorner2x2s();
  void CLMHMakeNextCorners(double t);
  void CLTempUpdateMHGrid(double afterlastswap);
  void CLMHOneStep(double timeinc);
  void CLMHTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                            int dim);
  void CLMHTriMatMultTwoVectors(double* sub1, double* diag1, double* up1, double fact1,
                                double* sub2, double* diag2, double* up2, double fact2,
                                double* vec, double* result, int dim);
  void CLMHtridag(double* a, double* b, double* c, double* r, double* u, int n);
  void CLMHsupertridag(double* r, double* u);
  void CLMHWholeIntervalSolve();
  void CLMHCheckLimits();
  double CLMHCalculateMass();
  void CLMHCheckMassBalanceMatrices() {}
  bool CLMHUseA3Form(bool bcorners) const;
  void CLMHCornerValues(double* b8, double* a18, double* a28, double* t8);

  // ======================= members =======================
  // 1. species, cell and fit window
  double CLSedcoeff = 0;   // S
  double CLDiffcoeff = 0;  // cm²/s
  double CLIniUniConc = 0;
  double CLMeniscus = 0, CLBottom = 0;  // cm
  float CLFitLeftLim = 7.0f, CLFitRightLim = 6.0f;
  float CLff0 = 1.0f;
  // 2. load validity
  bool bCLSimParamsLoadOK = false, bCLSimParamsLoadMeniscusOK = false;
  int CLParamsLoadErrorType = 0;
  bool bCLLammDiscLoadOK = false, bCLOutputParamsLoadOK = false, bCLGlobalModelLoadOK = false;
  bool bCLSelfAssocLoadOK = true, bCLNonidLoadOK = true;
  // 3. model flags (only the non-interacting ideal species is live)
  bool CLbNonInteract = false;
  bool CLbLocalSandD = false, CLbMonoDimer = false, CLbMonoTrimer = false;
  bool CLbMonoDimerTetramer = false, CLbMonoTetraOctamer = false, CLbMonoDimerKin = false;
  bool CLbSingleNonidealSpec = false, CLbContiDistribSNonideal1DiscM = false, bPolyNonid = false;
  bool CLbSelfAssociation = false, CLbNonIdealInteract = false;
  double CLSedCoeffMo = 0, CLDiffcoeffMo = 0;
  // concentration-dependent models: oligomer s and D (the trimer for the monomer-trimer
  // model), log association constant, prepared constants (signal-concentration units)
  double CLSedCoeffDi = 0, CLDiffcoeffDi = 0;
  float CLlogKaMoDi = 0, CLKaMoDi = 0;
  double CLK2tmp = 0, CLK3tmp = 0;
  // the 1-4-8 (or 1-2-4) models: s and D of monomer, tetramer (dimer), octamer (tetramer)
  double CLSedCoeffMo148 = 0, CLSedCoeffTe148 = 0, CLSedCoeffOct148 = 0;
  double CLDiffcoeffMo148 = 0, CLDiffcoeffTe148 = 0, CLDiffcoeffOct148 = 0;
  float CLlogKaMoTe148 = 0, CLlogKaMoOct148 = 0;
  double CLKaMoTe148 = 0, CLKaMoOct148 = 0;
  // non-ideality: log coefficients (hindered: the volume factor and stickiness themselves),
  // repulsion switches, prepared coefficients, signal per mg/ml, hindered-settling switches
  float CLlogkcdeps = -8.0f, CLlogkcdepd = -8.0f;
  bool CLbRepulsiveCdepS = false, CLbRepulsiveCdepD = false;
  float CLkcs = 1e-8f, CLkcd = 1e-8f;
  double CLSignalPerMgMl = 3.3;
  bool bCLNonidHindered = false, bCLNonidHinderedSticky = false;
  // several species sharing one concentration dependence: P, loading concentrations, s, D and
  // signal per mass concentration (1..P)
  int iCLPolyNonidConcLengh = 0;
  double *dCLPolyNonidConcArray = nullptr, *dCLPolyNonidSedArray = nullptr;
  double *dCLPolyNonidDiffArray = nullptr, *dCLPolyNonidExtincArray = nullptr;
  // species × grid matrices of the several-species model ([1..P][0..N])
  double **CLFreeMassSigNonidSpecArray = nullptr, **CLOldFreeMassSigNonidSpecArray = nullptr;
  double **CLTestFreeMassSigNonidSpecArray = nullptr, **CLFreeNonidSpecArray = nullptr;
  double **CLOldFreeNonidSpecArray = nullptr, **CLTestFreeNonidSpecArray = nullptr;
  double **CLsradArray = nullptr, **CLDradArray = nullptr;
  // look-up table of the 1-4-8 and 1-2-4 models: rows of (monomer, total, s, D)
  bool CLbLookUpTable = false;
  double** CLpsdofctotmatrix = nullptr;
  int CLmodinprecision = 1000;
  double CLmodi_cmin = 1e-5, CLmodi_cmax = 100, CLmodi_cinc = 1;
  int CLmodi_previousuplimind = 1;
  double CLslookup = 0, CLdlookup = 0, CLslookup2 = 0, CLdlookup2 = 0;
  // evolution state
  double CalculateBandOmega = -1;
  double CLConcdepPredictorDt = 1.0;
  float fCLmodicorrlevel = 2.0f;
  double CLMDupperlimitdt = 1000.0;
  // local s (S) and D (cm²/s) per node, the element integrals A1 and A2 (A2 times ω²·1e-13)
  // for the seven node combinations of a row, and the total concentration per node
  double *CLsrad = nullptr, *CLdrad = nullptr;
  double *CLaonesubim = nullptr, *CLaonediagim = nullptr, *CLaonesub = nullptr;
  double *CLaonediag = nullptr, *CLaoneup = nullptr, *CLaonediagip = nullptr;
  double *CLaoneupip = nullptr;
  double *CLatwosubim = nullptr, *CLatwodiagim = nullptr, *CLatwosub = nullptr;
  double *CLatwodiag = nullptr, *CLatwoup = nullptr, *CLatwodiagip = nullptr;
  double *CLatwoupip = nullptr;
  double* SimNonidCtotVec = nullptr;
  // 4. discretisation settings
  int CLnDefaultGridSize = 1000, CLnGridSizeLowerLimit = 100, CLnGridSizeUpperLimit = 2000;
  float CLfGridSizePPS = 5.0f;
  bool CLbAutoDynamicGridSize = true, CLbOptimizeClaverieGrid = true, CLbAutoSimMethod = true;
  bool CLbMovingGrid = false, CLbClaverieCN = true;
  double CLSCHANGEMETHOD = 5.0, CLSCHANGEMETHODOPT = 60.0;
  bool CLbFixedDt = false;
  double CLMaxRelativeIncrease = 1.0, CLMinRelativeIncrease = 0.1;
  double CLDesiredRelativeIncrease = 0.3, CLUserRelativeIncrease = 1.0;
  double CLTimestepAdjustFactor = 2.0, CLAdjustMixLinFactor = 1.0, CLEquilibriumCond = 1e-6;
  float CLdepletionratio = 1e-4f;
  double CLRELCUTOFFLIM = 1e-6;
  bool CLbWithLowLimCutOffIfPossible = true, CLbRampOmega = true;
  bool CLbForceShutOffBackDiffusion = false, CLbSettingsMayShutOffBackDiffusion = true;
  double CLSettingsBackDiffusionLimit = 1e-4;
  bool CLbAutoGridSed = true, CLbRunToEquilibrium = false;
  double CLGridSedCoeff = 1.0;  // S
  int CLTESTRUN = 0, CLoldgridsize = 0;
  double CLuserdefdt = 1.0;  // s
  // 5. grid state
  int CLnGridSize = 0, CLitervecalloc = 0;
  bool CLbShutOffBackDiffusion = false, CLbCantUseGridCutoffs = false;
  bool CLbCNNfixF1Instability = false, CLbNoSed = false;
  float CLfMinMovingHatGridSize = 0, CLfMinClaverieGridSize = 0, CLfMinClaverieMinr = 0;
  bool CLbClaverieGridNonEquiDistant = false, CLbClaverieMakeDecreasingGrid = false;
  // Set while the vectors of a static grid refined towards the bottom are allocated
  // (CLRefineGridAtBottom): spacing CLBottomGridH0 in the cell, CLBottomGridHB at the bottom.
  bool CLbClaverieMakeBottomGrid = false;
  double CLBottomGridH0 = 0, CLBottomGridHB = 0, CLBottomGridLayer = 0;
  double CLClaverieDecreasingGridRCrit = 0, CLClaverieDecreasingGridDR0 = 0;
  // scale of the widening beyond RCrit (1: the widening as the walk finds it; the dynamic grid
  // sets it so that its count of points ends exactly on the bottom)
  double CLClaverieDecreasingGridStretch = 1;
  // The automatic size of the static grid before it was rounded onto the ladder of sizes (0
  // when the size was not chosen automatically), and the size whose spacing the refined and
  // the widening grids start from: that one, else the present size.
  double CLGridWantedSize = 0;
  double CLGridBaseSize() const {
    return CLGridWantedSize > 1 ? CLGridWantedSize : (double)CLnGridSize;
  }
  double CLCBPri = 0, CLCBPdr = 0;
  // 6. time and rotor
  double CLElapsedTime = 0, CLStartSimTime = 0, CLdt = 1.0, CLupperlimitdt = 1000.0;
  long CLNumberOfIterations = 0;
  // Passes of the last run (the first and its fallbacks) and their node-steps (grid size times
  // accepted steps), for the benchmarks.
  int CLPassesRun = 0;
  double CLNodeStepsAllPasses = 0;
  int CLrunning = 0, CLtimeron = 0;
  double CLtimert = 0;
  int CLnextcurve = 1;
  double CLnextcurvetime = 0, CLAbsOffsetTime = 0;
  bool CLbCheckRotorAcceleration = true, CLbAccelerating = false;
  double CLRampdt = 10, CLRampTime = 0, CLOmega = 0, CLConstOmega = 10000;
  double CLRotorAcceleration = 0, CLOmOmS = 0;
  bool CLbExternControlUpperlimitdt = false;
  double ExternalUpperlimitdt = 0;
  bool CLVariableRotorSpeed = false, CLFinalSpeedReached = false;
  bool CLCurrentSpeedStepReached = false;
  int CLCurrentSpeedStep = 1, CLnspeeds = 0;
  // speed schedule, 1-based: start of step k (s), end of its speed change (s), target (rpm),
  // acceleration (rpm/s)
  double *CLspeedchangetimes = nullptr, *CLendspeedchangetimes = nullptr;
  double *CLnewspeeds = nullptr, *CLspeedchangeaccel = nullptr;
  double CLVarSpeedShutOffDiffThreshold = 0;
  // 7. work vectors
  double *CLGrid = nullptr, *CLFree = nullptr, *CLCopyFree = nullptr, *CLOldFree = nullptr;
  double *CLTestFree = nullptr, *CLtmpvec1 = nullptr, *CLtmpvec2 = nullptr, *CLvol = nullptr;
  double *CLgam = nullptr, *CLEsub = nullptr, *CLEdiag = nullptr, *CLEup = nullptr;
  double *CLEdiagadd1 = nullptr, *CLEdiagminus1 = nullptr;
  double *CLphiup = nullptr, *CLphidiag = nullptr, *CLphisub = nullptr;
  double *CLbup = nullptr, *CLbdiag = nullptr, *CLbsub = nullptr, *CLbetspeed = nullptr;
  double* CLconvabs = nullptr;
  double *CLmha1sub = nullptr, *CLmha1diag = nullptr, *CLmha1up = nullptr;
  double *CLmha2sub = nullptr, *CLmha2diag = nullptr, *CLmha2up = nullptr;
  double *CLmha3or4sub = nullptr, *CLmha3or4diag = nullptr, *CLmha3or4up = nullptr;
  double* CLmhr = nullptr;
  double *CLphimaxspeedsub = nullptr, *CLphimaxspeeddiag = nullptr, *CLphimaxspeedup = nullptr;
  double *CLemaxspeedsub = nullptr, *CLemaxspeeddiag = nullptr, *CLemaxspeedup = nullptr;
  double* CLgamspeed = nullptr;
  double *CLphiNEXTsub = nullptr, *CLphiNEXTdiag = nullptr, *CLphiNEXTup = nullptr;
  double *CLFreeDark = nullptr, *CLOldFreeDark = nullptr;
  // 8. output target
  ZEZIWindow* CLpExWind = nullptr;
  CWINPlot* CLpDataPlot = nullptr;
  XLAPARAMETER* pVUZDataToSimulate = nullptr;
  int CLNFILES = 0;
  int* CLpCTIMEORDER = nullptr;
  bool bCLownctimeorder = false;
  float** CLppOutputArray = nullptr;
  float* CLpOutputGrid = nullptr;
  int CLpnout = 0;
  float** CLppVarOutputGrid = nullptr;
  int* CLpVarnout = nullptr;
  bool bCLWithVariableOutputGrid = false, bCLAddToSameOutputGrid = false;
  float** CLpptmpOutputArray = nullptr;
  int CLnrowstmpOutputArray = 0, CLlengthtmpOutputArray = 0;
  int CLSimNumber = 1, CLThreadNumber = 0;
  bool CLbSimulationOutput = false, CLbInOptimization = true, CLbInContiOpt = true;
  bool CLbIsAbsorbanceData = false, CLbCorrectAbsorbanceTimeRes = false;
  float CLfAbsorbanceScanVelocity = 2.43f;  // cm/min
  bool CLbCorrectAbsorbanceRadialRes = false;
  float CLfAbsorbanceScanRadialResolution = 0.008f;  // cm
  bool CLbAccuCopying = false;
  int CLNumberOfScanTimeUpdates = 100;
  double CLScanTimeAccuInterval = 0, CLTotalScanTimeNeeded = 0, CLScanTimeAccumulated = 0;
  int CLiScanTimeGridIndexInterval = 0, CLiScanTimeGridIndexAccumulated = 0;
  int CLiScanTimeUpdatesMade = 0;
  double CLAbsScannerEndPos = 0;
  bool CLbSwitchToNextCurve = true, CLbDepletionStopped = false;
  // Set when the static grid ended the run on its near-equilibrium test (as opposed to a
  // depletion of the visible window): the scans not reached receive the final profile.
  bool CLbEquilibriumStopped = false;
  // Time-order position of the last scan written in the current pass (0 before the first).
  int CLnScansWritten = 0;
  // 9. errors and interruption
  int CLDiscretizationError = 0, CLTriDiagError = 0, CLNonidealRangeError = 0;
  bool CLINOWNTHREAD = false, CLINTERRUPT = false;
  // 10. physical conditions
  float CLTEMPERATURE = 20.0f, CLVBAR = 0.73f, CLBUFFERDENSITY = 1.0f, CLRELVISCOSITY = 1.0f;
  float CLVBARRHO = 0.73f, CLVBARPHI = 0.73f;
  double CLbufferdensity = 0.99823, CLbufferviscosity = 0.001002, CLbufferrelviscosity = 1.0;
  double CLvbarrho = 0.728708;
  bool CLbInhomogeneousSolvent = false, CLbUniformSolvent = true;
  bool CLbCompressibleSolvent = false, CLbDynamicGradient = false;
  bool CLbLinearSolventGradient = false, CLbDynamicGradientWithCompressibility = false;
  double CLCOMPRESSIBILITY = 0.000459;  // per MPa
  double CLstartdens = 0, CLenddens = 0, CLstartvisc = 0, CLendvisc = 0;
  // f, b, the local density under pressure and the cosolute on the main grid ([1..N])
  int CLnGridSolvent = 0;
  std::vector<double> CLrelvisc, CLrelbuoy, CLlocalpressuredensity, CLC2inMacroGrid;
  float CLpressuredensinc = 0;
  // cosolute polynomials ([1..n]) and its initial concentration (molar)
  std::vector<double> CLpViscosityCoefficients, CLpDensityCoefficients;
  double CLC2IniConc = 0;
  // 11. band, synthetic boundary, non-uniform start
  bool CLbBandAnalysis = false, CLbInvertBand = false, CLbSynthBoundStepAnalysis = false;
  double CLbandthickness = 0.1, CLpresteppercent = 0;
  bool CLbSpatialNonuniformInitial = false;
  double *CLdInitialConcentrationProfile = nullptr, *CLdInitialConcentrationProfileGrid = nullptr;
  int CLnInitialConcentrationProfileGridN = 0;
  bool bRecordMovieFrames = false;
  // A template whose list items are solved as non-ideal solution objects.
  bool bMakeNonIdealMultiThread = false;
  int nMovieFrames = 0, nMovieGrid = 0, iNextMovieFrame = 1, nMovieFramesRecorded = 0;
  double NextMovieFrameTime = 0;
  std::vector<double> MovieFrameTimes;  // [1..nMovieFrames]
  float* pMovieRadGrid = nullptr;       // borrowed, [1..nMovieGrid]
  float** ppMovieArray = nullptr;       // borrowed targets
  float*** pppMovieSpecArray = nullptr;
  float** ppMovieTarget = nullptr;      // the frames of this run
  // second sedimenting component: load, grid, profiles (molar), constant s (S) and D (cm²/s)
  bool CLSedimentSecondComponent = false, bCLSecondCompLoadOK = true;
  int CLC2nGridSize = 0, CLAllocatedC2nGridSize = 0;
  double *CLC2Grid = nullptr, *CLC2Free = nullptr, *CLC2OldFree = nullptr;
  double *CLC2TestFree = nullptr;
  double CLC2Sedcoeff = 0, CLC2Diffcoeff = 0;
  // concentration dependence: caesium chloride, or polynomials of s and D ([1..n]) read from
  // the two coefficient files
  bool CLbC2NonIdealSedimentation = false, CLbC2isCsCl = false;
  std::string CLNONIDSFILE, CLNONIDDFILE;
  std::vector<double> CLNonIdCoeffS, CLNonIdCoeffD;
  int CLnNonIdS = 0, CLnNonIdD = 0;
  // local s and D, the matrices of the constant and of the concentration-dependent step
  double *CLC2sloc = nullptr, *CLC2Dloc = nullptr;
  double *CLC2bsub = nullptr, *CLC2bdiag = nullptr, *CLC2bup = nullptr;
  double *CLC2phisub = nullptr, *CLC2phidiag = nullptr, *CLC2phiup = nullptr;
  double *CLC2Esub = nullptr, *CLC2Ediag = nullptr, *CLC2Eup = nullptr;
  double *CLC2Ediagminus1 = nullptr, *CLC2vol = nullptr, *CLC2Ediagadd1 = nullptr;
  double *CLC2tmpvec1 = nullptr, *CLC2tmpvec2 = nullptr, *CLC2gam = nullptr;
  double* CLC2betspeed = nullptr;
  double *CLC2aonesubim = nullptr, *CLC2aonediagim = nullptr, *CLC2aonesub = nullptr;
  double *CLC2aonediag = nullptr, *CLC2aoneup = nullptr, *CLC2aonediagip = nullptr;
  double *CLC2aoneupip = nullptr;
  double *CLC2atwosubim = nullptr, *CLC2atwodiagim = nullptr, *CLC2atwosub = nullptr;
  double *CLC2atwodiag = nullptr, *CLC2atwoup = nullptr, *CLC2atwodiagip = nullptr;
  double *CLC2atwoupip = nullptr;
  // steps: current, of the current matrices, of the last predictor; the matrices must be
  // rebuilt; grid spacing; rotor speed (rpm) of the step and those Φ and the element
  // matrices were built for
  double CLC2tinc = 0, CLC2oldtimeinc = 0, CLC2PredictorDt = 0;
  int CLC2newdiffmat = 1;
  double CLC2DZ = 0;
  double CLC2Omega = 0, CLC2PhiOmega = -1, CLC2BandOmega = -1;
  bool CLC2BandAnalysis = false, CLC2TriDiagFailed = false;
  // start time and acceleration state of the main step just taken, the previous increment
  double CLPreviousElapsedTime = 0, CLPreviousTimeInc = 0;
  bool CLC2StepAccelerating = false;
  int CLC2SpeedStepAtStart = 1;
  // output of its profile at each scan: a "comp2_%d.r00" scan file in the save path's folder,
  // a curve in the plot
  bool CLSaveSecondComponentInFile = true, CLPlotSecondComponent = true;
  std::string pcCLSaveComp2Path;
  // fluorescence optics
  bool bCLwithFloMagGradient = false;
  double CLFloMagGradientDelta = 0;
  bool bCLwithFloMagDrift = false;
  CFluorophore* pFlo = nullptr;
  int iFloWl = 0;
  bool bFloMagDriftLinear = false;
  double CLFloMagDriftLinearPerSec = 0;
  bool bFloMagDriftExponential = false;
  double CLFloMagDriftExpFactorPerSec = 0, CLFloMagDriftExpMaxAmp = 1.0;
  double* tmpMagDriftFactorVec = nullptr;
  int ntmpMagDriftFactorVec = 0;
  bool tmpMagDriftFactorVecOK = false;
  bool bCLWithFloMagShadow = false;
  double CLFloMagShadow = 0;
  bool bCLwithFloConvolution = false;
  double CLFloMagConvolution = 0, CLFloMagConvolutionDistFactor = 2.0;
  int iCheckedDataEquidistant = -1;
  float* pFloMagConvolutionVector = nullptr;
  int iFloMagConvolutionVector = 0, iConvolutionMen = 0, iConvolutionBot = 0;
  // photobleaching
  bool bSecondSignalState = false;
  double BurnStartTime = 0, BurnEndTime = 0, BurnResetTime = -1.0;
  double BurnBeamWidth = 0, BurnRate = 0, BurnDepth = 0;
  double BurnCenterRadius = 0, BurnZone = 0, BurnAsym = 1.0;
  double BurnCenterRadius2 = 0, BurnZone2 = 0, BurnRate2Fract = 0;
  double BurningMaxDt = 1.0;
  bool bWhileBurning = false, bAllBurnOver = false;
  double* pTmpBurnIntensityProfile = nullptr;
  int npTmpBurnIntensityProfile = 0;
  bool bInitialBurned = false;
  double *pInitialBurnVec = nullptr, *pInitialBurnVecRad = nullptr;
  int InitialBurnnGrid = 0;

  // ---- static-grid scheme internals ----
  int CLiActiveLOWLIM = 1, CLiActiveUPLIM = 1, CLiMaxActiveLOWLIM = 1, CLiActiveUPLIMInc = 1;
  int CLiCurrentPhiuplim = 1, CLiPhiCalculated = 1;
  bool CLbNeedNewEMat = true;
  int CLnewdiffmat = 0;
  double CLoldtimeinc = 1.0;
  double CLholddt = 0, CLlasttrydt = 1, CLincrease = 0;
  int CLiCountDecreaseStepSize = 0;
  double CLclowlimcutoff = 1e-6, CLcuplimcutoff = 1.0, CLc0cutoffreference = 1.0;
  bool CLbWithSimLimCutOff = false, CLbNoLowlimCutoff = true, CLbNoUplimCutoff = true;
  double CLCCNomomContiSed = 0, CLINIPLATEAU = 1.0, CLUPLIMplateauheight = 1.0;
  double CLUPLIMplateauCalcTime = 0;
  float CLdepletion = 1.0f;
  int CLdepletiontestindx = 1;
  float CLEquilibTest = 1;
  bool CLboscillating = false;
  // Range a sound profile stays in (set at the start of each pass from the loading and the
  // equilibrium at the end the material moves to); values outside it are a discretisation
  // failure, not a solution.
  // Work of the static-grid step done once: B·c_old and Φ·c_old of the profile a step starts
  // from (kept while the control retries the step with other lengths), and the factorisations
  // of E_L for the last few step lengths (halving and doubling return to them). Both are tied
  // to CLCCNMatVersion, which changes whenever B or Φ change.
  struct CCNFactorisation {
    double dt = 0;
    long version = -1;
    long lastuse = 0;
    std::vector<double> aib, gam, ibeta;  // sub-diagonal of E_L over the pivot, multipliers,
                                          // reciprocal pivots
  };
  long CLCCNMatVersion = 0, CLCCNUseCounter = 0;
  long CLCCNRhsVersion = -1;
  int CLCCNRhsLow = 0, CLCCNRhsUp = 0;
  bool CLCCNRetryFromSameOld = false;  // set by the step control around a retried attempt
  bool CLCCNBlowUp = false;            // the last fast solve met a value beyond ±1e100
  // The largest relative change of the last fast solve, found during its back substitution
  // (valid until the profile is changed otherwise).
  bool CLCCNFusedValid = false, CLCCNFusedNegative = false;
  double CLCCNFusedInc = 0, CLCCNFusedMax = 0, CLCCNLastMax = 0;
  // Smallest and largest value the last fast solve (static grid, or whole interval of the moving
  // hat) wrote, for the range check of the accepted profile.
  bool CLCCNRangeValid = false;
  double CLCCNSolvedMin = 0, CLCCNSolvedMax = 0;
  std::vector<double> CLCCNBo, CLCCNPo;
  CCNFactorisation CLCCNFact[4];
  // The moving hat's general steps: E depends on the step length and on the time since the
  // last swap, which repeat from interval to interval, so its factorisations are kept too
  // (tied to CLMHMatVersion, changed with the grid and the rotor speed).
  CCNFactorisation CLMHFact[4];
  double CLMHFactTau[4] = {0, 0, 0, 0};
  long CLMHMatVersion = 0;
  // B c_old and Q c_old of the general step, kept for attempts retaken from the same profile
  // (set by the repair around its retakes).
  std::vector<double> CLMHBo, CLMHQo;
  long CLMHRhsVersion = -1;
  double CLMHRhsTau = 0;
  bool CLMHRetryFromSameOld = false;
  // The rate (per second) at which the end value that the material leaves fell in the last
  // booked step, while steps are limited by it (a repaired or a foreseen step); 0 otherwise.
  double CLMHEndRate = 0;
  void CLCCNSolveLight(double timeinc, int U);
  double CLSoundLowerBound = -1e100, CLSoundUpperBound = 1e100;
  int CLiSoundFrom = 1, CLiSoundTo = 0x7fffffff;  // nodes checked: the fit window
  void CLInitializeSoundBounds();
  bool CLProfileIsSound(int from, int to);
  // ∫ω² dt from the start of the run to `time` (1/s), from the rotor profile.
  double CLOmegaSquareTime(double time) const;
  // The sedimenting (floating) boundary has passed the right (left) fit limit.
  bool CLBoundaryLeftFitWindow() const;
  double CLCCNrellimit = 0, CLCCNmaxlim = 0, CLCCNmmax = 0, CLCCNmemo = 0, CLCCNfold = 1.0;
  double CLCCNdfnew = 0;
  double CLMass = 0;
  // Every pivot of the kept factorisation was non-zero and finite.
  bool CLbFactorisationOK = false;
  // back-diffusion adjustment of the widening grid: critical radius, index and spacing of the
  // first point beyond it, a tenth of σ, and the growth factor of the spacings beyond it
  double CLacnebackdiffRcrit = 0, CLacnebackdiffDR = 0, CLacneeqsig = 0;
  int CLacnebackdiffi = 0;
  double CLacnebottdiffFACT = 1.0;

  // ---- moving-hat internals ----
  double CLomomS = 0, CLomomSG = 0, CLBotMenRatio = 1, CLSwapRFact = 1, CLSwapdt = 0;
  double CLLastSwapTime = 0;
  int CLnswaps = 0;
  double CLdistfac = 1, CLMHoldMeniscus = 0, CLMHoldBottom = 0, CLzeitfact = 1;
  double CLoptifixdt = 0;
  bool CLbMaxSpeed = false, CLbstartstep = false, CLbextrastart = true;
  bool CLbstarttimerstep = false, CLbendtimerstep = false, CLboptistep = false;
  double CLmold = 0, CLcn1 = 0, CLcn2 = 0, CLcnnm1 = 0, CLcnn = 0, CLvonm1high = 0;
  double CLMHpropag = 1;
  double CLvn1 = 0, CLvn2 = 0, CLvn2low = 0, CLv3low = 0, CLvnm2high = 0, CLvnnm1high = 0;
  double CLvnnm1 = 0, CLvnn = 0;
  double CLb11NEXT = 0, CLb12NEXT = 0, CLb21NEXT = 0, CLb22NEXT = 0;
  double CLbmmNEXT = 0, CLbmnNEXT = 0, CLbnmNEXT = 0, CLbnnNEXT = 0;
  double CLa111NEXT = 0, CLa112NEXT = 0, CLa121NEXT = 0, CLa122NEXT = 0;
  double CLa1mmNEXT = 0, CLa1mnNEXT = 0, CLa1nmNEXT = 0, CLa1nnNEXT = 0;
  double CLa211NEXT = 0, CLa212NEXT = 0, CLa221NEXT = 0, CLa222NEXT = 0;
  double CLa2mmNEXT = 0, CLa2mnNEXT = 0, CLa2nmNEXT = 0, CLa2nnNEXT = 0;
  double CLa3or411NEXT = 0, CLa3or412NEXT = 0, CLa3or421NEXT = 0, CLa3or422NEXT = 0;
  double CLa3or4mmNEXT = 0, CLa3or4mnNEXT = 0, CLa3or4nmNEXT = 0, CLa3or4nnNEXT = 0;
  double CLDZ = 0;

 protected:
  double* CLblockLocal_ = nullptr;  // the local-model vectors
  int CLPolyAllocN_ = 0;            // grid size of the species matrices
  void CLAllocPolyMatrices(int n);
  void CLFreePolyMatrices();
  void CLFreePolyLists();
  void CLStoreNonidCoefficients(float logks, float logkd, bool repulsiveS, bool repulsiveD,
                                double sigpermg, bool bhindered, bool bsticky);
  // predictor and corrector rules of the model in force
  void CLMDPredictorRule();
  void CLMDCorrectorRule(bool second);
  double CLMDMaxRelDiff(const double* co, const double* ct);
  void CLMDGrowStep(double dt);
  double CLMDShrinkStep(double upper, bool countfloor);
  template <class Again>
  friend CLShortenOutcome CLShortenStep(CLammIdeal& p, double upper, bool countfloor,
                                        bool cuttimer, bool& attimer, bool& rampset, Again again);

 private:
  int CLnThreads_ = 1;
  int CLallocN_ = 0;  // grid size the work vectors were allocated for
  int CLtmpRowsAlloc_ = 0, CLtmpColsAlloc_ = 0;
  int CLnCtimeorderOwned_ = 0;
  double* CLblock5_ = nullptr;
  double* CLblockMH_ = nullptr;
  std::vector<double> CLC2block_, CLC2blockLocal_;  // the cosolute's vectors
  void CLAllocTmpOutput(int rows, int cols);
  void CLFreeTmpOutput();
  int CLFallbacks();
  void CLRepeatPass();
  void CLOutputScanRow(int f);
  bool CLAssembleScanProfile(int f);
  void CLSwitchToNextScan();
  void CLFillRemainingScans(bool bzeros);
};

// Worker thread of a list run: thread k of N solves the items m with m mod N + 1 = k.
// The items of a threaded list in the order they are dealt, costliest first (the estimate
// grows with |s|/D, which sets the grid size and the number of steps), each taken once by
// whichever worker is free. Items whose s or D is not a finite number come first: they fail at
// once and stop the list before work is spent on the others.
struct CLListDealer {
  std::vector<int> order;
  std::atomic<int> next{0};
  CLListDealer(int Nlist, const double* Slist, const double* DList);
  // The next item, or 0 when none is left.
  int Take();
};

class MultiThreadCLammIdeal {
 public:
  MultiThreadCLammIdeal() = default;
  virtual ~MultiThreadCLammIdeal();
  void SetThreadNb(int n) { ithreadnb = n; }
  void LoadListandOutputParams(CLammIdeal* pCLTempl, int Nlist, double* Slist, double* DList,
                               double* VBARList, float*** pppdataoutarray, float* poutgrid,
                               int nout, float** ppoutgrid, int* pnout);
  void LoadSpatialInitialParams(int iinidat, float* pRini, float** ppCini);
  void LoadErrorArrays(int* pierr, int* pisim);
  // Workers that share a dealer take their items from it; a worker without one takes the
  // items m with m mod N + 1 = its number.
  void LoadDealer(CLListDealer* d) { pDealer = d; }
  void Start();
  void Wait();
  virtual int Run();

  int ithreadnb = 0;
  int *perrorout = nullptr, *perrorsim = nullptr;
  CLammIdeal* pTemplate = nullptr;
  CLammIdeal* pExecutioner = nullptr;
  int nList = 0;
  double *slist = nullptr, *dlist = nullptr, *vbarlist = nullptr;
  float*** pppdataoutarray = nullptr;
  float* poutgrid = nullptr;
  int nout = 0;
  float** ppoutgrid = nullptr;
  int* pnout = nullptr;
  int iinidist = 0;
  float* pRinidist = nullptr;
  float** ppCinidist = nullptr;
  bool bMakeNonIdeal = false;
  CLListDealer* pDealer = nullptr;
  // progress lines in "MTdebug_t%d.txt" when the template asks for debug files
  bool bDebug = false;
  std::string debugFolder;
  void DebugLine(const std::string& text);

 private:
  std::thread thread_;
  std::atomic<bool> done_{false};
};

// The largest grid size the automatic dynamic grid size wanted beyond its upper limit since
// ResetGridHeldAtUpperLimit (0 where none did): such a grid is coarser than its points per sigma
// ask, which a caller may have to say. Any thread may record one.
void ResetGridHeldAtUpperLimit();
double GridHeldAtUpperLimit();

// Appends text to folder + name; false, after a message, when the file cannot be opened.
bool CLAppendDebugText(const std::string& folder, const std::string& name, const std::string& text);
// printf-style formatting into a string (lines of the debug files).
std::string CLDebugFormat(const char* format, ...);

// Solves list item m on a private copy of the template. ithread is 0 on the calling thread.
int CLSolveListItem(const CLammIdeal& templ, int m, int ithread, double s, double d, double vbar,
                    float** ppdataout, float* poutgrid, int nout, float** ppoutgrid, int* pnout,
                    int iinidist, float* pRini, float* pCini);

// Solves problems that the caller has set up completely (one solver object each, every one
// writing only its own outputs) on nthreads worker threads, the costliest first; the calling
// thread polls the keyboard meanwhile (a key press stops the dealing). The problems are
// problems[1..n] (problems[0] is not used); each solver is deleted once it has run, so that
// its work arrays do not outlive it. Returns 0, or the code of the first failure with its
// index in *failed; after a failure no further problem is started.
int CLRunPreparedList(std::vector<std::unique_ptr<CLammIdeal>>& problems, int nthreads,
                      int* failed);
