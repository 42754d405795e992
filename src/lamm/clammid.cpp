// CLammIdeal: construction, loading by the callers' setters, copying from a template for list
// runs, and the work vectors.
#include "lamm/clammid.h"

#include <cmath>
#include <cstring>

#include "datafiles/xladat.h"
#include "kit/nrutil.h"
#include "multisignal/fluorophore.h"

namespace {

// The work vectors held one block each (n + 1 doubles, index 0 unused).
double* CLammIdeal::*const kSingleVectors[] = {
    &CLammIdeal::CLCopyFree,  &CLammIdeal::CLFree,     &CLammIdeal::CLGrid,
    &CLammIdeal::CLOldFree,   &CLammIdeal::CLtmpvec1,  &CLammIdeal::CLtmpvec2,
    &CLammIdeal::CLvol,       &CLammIdeal::CLgam,      &CLammIdeal::CLEsub,
    &CLammIdeal::CLEdiag,     &CLammIdeal::CLEup,      &CLammIdeal::CLEdiagadd1,
    &CLammIdeal::CLEdiagminus1, &CLammIdeal::CLphiup,  &CLammIdeal::CLphidiag,
    &CLammIdeal::CLphisub,    &CLammIdeal::CLTestFree,
};
// The five tridiagonal bands sharing one block.
double* CLammIdeal::*const kBlock5[] = {&CLammIdeal::CLbup, &CLammIdeal::CLbdiag,
                                        &CLammIdeal::CLbsub, &CLammIdeal::CLbetspeed,
                                        &CLammIdeal::CLconvabs};
// The 17 moving-hat vectors sharing one block.
double* CLammIdeal::*const kBlockMH[] = {
    &CLammIdeal::CLmha1sub,        &CLammIdeal::CLmha1diag,       &CLammIdeal::CLmha1up,
    &CLammIdeal::CLmha2sub,        &CLammIdeal::CLmha2diag,       &CLammIdeal::CLmha2up,
    &CLammIdeal::CLmha3or4sub,     &CLammIdeal::CLmha3or4diag,    &CLammIdeal::CLmha3or4up,
    &CLammIdeal::CLmhr,            &CLammIdeal::CLphimaxspeedsub, &CLammIdeal::CLphimaxspeeddiag,
    &CLammIdeal::CLphimaxspeedup,  &CLammIdeal::CLemaxspeedsub,   &CLammIdeal::CLemaxspeeddiag,
    &CLammIdeal::CLemaxspeedup,    &CLammIdeal::CLgamspeed,
};
// The vectors of the concentration-dependent models sharing one block: local s and D, the
// element integrals, the total concentration.
double* CLammIdeal::*const kBlockLocal[] = {
    &CLammIdeal::CLsrad,       &CLammIdeal::CLdrad,       &CLammIdeal::CLaonesubim,
    &CLammIdeal::CLaonediagim, &CLammIdeal::CLaonesub,    &CLammIdeal::CLaonediag,
    &CLammIdeal::CLaoneup,     &CLammIdeal::CLaonediagip, &CLammIdeal::CLaoneupip,
    &CLammIdeal::CLatwosubim,  &CLammIdeal::CLatwodiagim, &CLammIdeal::CLatwosub,
    &CLammIdeal::CLatwodiag,   &CLammIdeal::CLatwoup,     &CLammIdeal::CLatwodiagip,
    &CLammIdeal::CLatwoupip,   &CLammIdeal::SimNonidCtotVec,
};
// Taken from the table, so a vector added there enlarges the shared block by itself. The 17
// entries of today give a block of 17 * (n + 1) doubles; the allocation, the placing of the
// pointers and the freeing each use this same count.
constexpr int kNBlockLocal = sizeof(kBlockLocal) / sizeof(kBlockLocal[0]);
constexpr int kNBlock5 = sizeof(kBlock5) / sizeof(kBlock5[0]);
constexpr int kNBlockMH = sizeof(kBlockMH) / sizeof(kBlockMH[0]);

// Replaces the stored start profile (radii `grid`, concentrations `prof`, both 1..n) by copies
// of r[1..newN] and c[1..newN].
template <class T>
void ReplaceInitialProfile(double*& prof, double*& grid, int& n, int newN, const T* r,
                           const T* c) {
  // The old bounds are needed to free the arrays, so n may change only after both are gone. r and
  // c must not point into the stored arrays, since these are released before the copying starts.
  if (prof) free_dvector(prof, 1, n);
  if (grid) free_dvector(grid, 1, n);
  n = newN;
  prof = dvector(1, n);
  grid = dvector(1, n);
  for (int i = 1; i <= n; i++) {
    grid[i] = r[i];
    prof[i] = c[i];
  }
}

// Members copied one by one from another object of the class. A pack of member pointers (not a
// tuple of them: a tuple of some 250 types costs the compiler many seconds).
template <auto... M>
struct MemberList {
  // Expands to one assignment for each listed member, in the order of the list. The assignment is
  // the member's own: a std::vector or std::string is duplicated, whereas for a raw pointer only
  // the address is taken over, which is why owned arrays go through the tables below.
  template <class C>
  static void Copy(C& to, const C& from) {
    ((to.*M = from.*M), ...);
  }
};

// The settings a list item takes from its template, by value: species, cell and fit window;
// load validity and model; discretisation; output target flags; solvent and physical
// conditions; band and synthetic boundary; fluorescence optics and photobleaching; rotor.
// A setting added to the class belongs here (or in the tables below), or list runs and
// threaded runs silently use its default.
using CopiedValues = MemberList<
    // species, cell and fit window
    &CLammIdeal::CLSedcoeff, &CLammIdeal::CLDiffcoeff, &CLammIdeal::CLIniUniConc,
    &CLammIdeal::CLMeniscus, &CLammIdeal::CLBottom, &CLammIdeal::CLFitLeftLim,
    &CLammIdeal::CLFitRightLim, &CLammIdeal::CLff0, &CLammIdeal::CLAbsOffsetTime,
    // load validity and model
    &CLammIdeal::bCLSimParamsLoadOK, &CLammIdeal::bCLSimParamsLoadMeniscusOK,
    &CLammIdeal::CLParamsLoadErrorType, &CLammIdeal::bCLLammDiscLoadOK,
    &CLammIdeal::bCLGlobalModelLoadOK, &CLammIdeal::bCLSelfAssocLoadOK,
    &CLammIdeal::bCLNonidLoadOK, &CLammIdeal::CLbNonInteract, &CLammIdeal::CLbLocalSandD,
    &CLammIdeal::CLbMonoDimer, &CLammIdeal::CLbMonoTrimer, &CLammIdeal::CLbMonoDimerTetramer,
    &CLammIdeal::CLbMonoTetraOctamer, &CLammIdeal::CLbMonoDimerKin,
    &CLammIdeal::CLbSingleNonidealSpec, &CLammIdeal::CLbContiDistribSNonideal1DiscM,
    &CLammIdeal::bPolyNonid, &CLammIdeal::CLbSelfAssociation, &CLammIdeal::CLbNonIdealInteract,
    &CLammIdeal::CLSedCoeffMo, &CLammIdeal::CLDiffcoeffMo,
    // concentration-dependent models
    &CLammIdeal::CLSedCoeffDi, &CLammIdeal::CLDiffcoeffDi, &CLammIdeal::CLlogKaMoDi,
    &CLammIdeal::CLSedCoeffMo148, &CLammIdeal::CLSedCoeffTe148, &CLammIdeal::CLSedCoeffOct148,
    &CLammIdeal::CLDiffcoeffMo148, &CLammIdeal::CLDiffcoeffTe148,
    &CLammIdeal::CLDiffcoeffOct148, &CLammIdeal::CLlogKaMoTe148, &CLammIdeal::CLlogKaMoOct148,
    &CLammIdeal::CLlogkcdeps, &CLammIdeal::CLlogkcdepd, &CLammIdeal::CLbRepulsiveCdepS,
    &CLammIdeal::CLbRepulsiveCdepD, &CLammIdeal::CLSignalPerMgMl, &CLammIdeal::bCLNonidHindered,
    &CLammIdeal::bCLNonidHinderedSticky, &CLammIdeal::CLmodinprecision,
    &CLammIdeal::CLmodi_cmin, &CLammIdeal::CLmodi_cmax, &CLammIdeal::fCLmodicorrlevel,
    // discretisation
    &CLammIdeal::CLnDefaultGridSize, &CLammIdeal::CLnGridSizeLowerLimit,
    &CLammIdeal::CLnGridSizeUpperLimit, &CLammIdeal::CLfGridSizePPS,
    &CLammIdeal::CLbAutoDynamicGridSize, &CLammIdeal::CLbOptimizeClaverieGrid,
    &CLammIdeal::CLbAutoSimMethod, &CLammIdeal::CLbMovingGrid, &CLammIdeal::CLbClaverieCN,
    &CLammIdeal::CLSCHANGEMETHOD, &CLammIdeal::CLSCHANGEMETHODOPT, &CLammIdeal::CLbFixedDt,
    &CLammIdeal::CLMaxRelativeIncrease, &CLammIdeal::CLMinRelativeIncrease,
    &CLammIdeal::CLDesiredRelativeIncrease, &CLammIdeal::CLUserRelativeIncrease,
    &CLammIdeal::CLTimestepAdjustFactor, &CLammIdeal::CLAdjustMixLinFactor,
    &CLammIdeal::CLEquilibriumCond, &CLammIdeal::CLdepletionratio, &CLammIdeal::CLRELCUTOFFLIM,
    &CLammIdeal::CLbWithLowLimCutOffIfPossible, &CLammIdeal::CLbRampOmega,
    &CLammIdeal::CLbForceShutOffBackDiffusion, &CLammIdeal::CLbSettingsMayShutOffBackDiffusion,
    &CLammIdeal::CLSettingsBackDiffusionLimit, &CLammIdeal::CLbAutoGridSed,
    &CLammIdeal::CLbRunToEquilibrium, &CLammIdeal::CLGridSedCoeff, &CLammIdeal::CLTESTRUN,
    &CLammIdeal::CLoldgridsize, &CLammIdeal::CLuserdefdt,
    // rotor and time step control
    &CLammIdeal::CLbCheckRotorAcceleration, &CLammIdeal::CLbExternControlUpperlimitdt,
    &CLammIdeal::ExternalUpperlimitdt, &CLammIdeal::CLVarSpeedShutOffDiffThreshold,
    // output target flags (the arrays are borrowed, below)
    &CLammIdeal::CLNFILES, &CLammIdeal::CLpnout, &CLammIdeal::bCLWithVariableOutputGrid,
    &CLammIdeal::bCLAddToSameOutputGrid, &CLammIdeal::CLSimNumber, &CLammIdeal::CLThreadNumber,
    &CLammIdeal::CLbDebugFiles, &CLammIdeal::CLDebugFolder,
    &CLammIdeal::CLbSimulationOutput, &CLammIdeal::CLbInOptimization, &CLammIdeal::CLbInContiOpt,
    &CLammIdeal::CLbIsAbsorbanceData, &CLammIdeal::CLbCorrectAbsorbanceTimeRes,
    &CLammIdeal::CLfAbsorbanceScanVelocity, &CLammIdeal::CLbCorrectAbsorbanceRadialRes,
    &CLammIdeal::CLfAbsorbanceScanRadialResolution, &CLammIdeal::CLbDepletionStopped,
    // solvent and physical conditions
    &CLammIdeal::CLTEMPERATURE, &CLammIdeal::CLVBAR, &CLammIdeal::CLBUFFERDENSITY,
    &CLammIdeal::CLRELVISCOSITY, &CLammIdeal::CLVBARRHO, &CLammIdeal::CLVBARPHI,
    &CLammIdeal::CLbufferdensity, &CLammIdeal::CLbufferviscosity,
    &CLammIdeal::CLbufferrelviscosity, &CLammIdeal::CLvbarrho,
    &CLammIdeal::CLbInhomogeneousSolvent, &CLammIdeal::CLbUniformSolvent,
    &CLammIdeal::CLbCompressibleSolvent, &CLammIdeal::CLbDynamicGradient,
    &CLammIdeal::CLbLinearSolventGradient, &CLammIdeal::CLbDynamicGradientWithCompressibility,
    &CLammIdeal::CLCOMPRESSIBILITY, &CLammIdeal::CLstartdens, &CLammIdeal::CLenddens,
    &CLammIdeal::CLstartvisc, &CLammIdeal::CLendvisc, &CLammIdeal::CLpViscosityCoefficients,
    &CLammIdeal::CLpDensityCoefficients, &CLammIdeal::CLC2IniConc,
    // second sedimenting component
    &CLammIdeal::CLSedimentSecondComponent, &CLammIdeal::bCLSecondCompLoadOK,
    &CLammIdeal::CLC2nGridSize, &CLammIdeal::CLC2Sedcoeff, &CLammIdeal::CLC2Diffcoeff,
    &CLammIdeal::CLbC2NonIdealSedimentation, &CLammIdeal::CLbC2isCsCl,
    &CLammIdeal::CLNONIDSFILE, &CLammIdeal::CLNONIDDFILE, &CLammIdeal::CLNonIdCoeffS,
    &CLammIdeal::CLNonIdCoeffD, &CLammIdeal::CLnNonIdS, &CLammIdeal::CLnNonIdD,
    &CLammIdeal::CLSaveSecondComponentInFile, &CLammIdeal::CLPlotSecondComponent,
    &CLammIdeal::pcCLSaveComp2Path,
    // band, synthetic boundary
    &CLammIdeal::CLbBandAnalysis, &CLammIdeal::CLbInvertBand,
    &CLammIdeal::CLbSynthBoundStepAnalysis, &CLammIdeal::CLbandthickness,
    &CLammIdeal::CLpresteppercent,
    // movie (the frames themselves belong to the caller)
    &CLammIdeal::bRecordMovieFrames, &CLammIdeal::nMovieFrames, &CLammIdeal::nMovieGrid,
    &CLammIdeal::MovieFrameTimes, &CLammIdeal::pMovieRadGrid, &CLammIdeal::ppMovieArray,
    &CLammIdeal::pppMovieSpecArray,
    // fluorescence optics
    &CLammIdeal::bCLwithFloMagGradient, &CLammIdeal::CLFloMagGradientDelta,
    &CLammIdeal::bCLwithFloMagDrift, &CLammIdeal::iFloWl, &CLammIdeal::bFloMagDriftLinear,
    &CLammIdeal::CLFloMagDriftLinearPerSec, &CLammIdeal::bFloMagDriftExponential,
    &CLammIdeal::CLFloMagDriftExpFactorPerSec, &CLammIdeal::CLFloMagDriftExpMaxAmp,
    &CLammIdeal::bCLWithFloMagShadow, &CLammIdeal::CLFloMagShadow,
    &CLammIdeal::bCLwithFloConvolution, &CLammIdeal::CLFloMagConvolution,
    &CLammIdeal::CLFloMagConvolutionDistFactor, &CLammIdeal::iCheckedDataEquidistant,
    &CLammIdeal::iConvolutionMen, &CLammIdeal::iConvolutionBot,
    // photobleaching
    &CLammIdeal::bSecondSignalState, &CLammIdeal::BurnStartTime, &CLammIdeal::BurnEndTime,
    &CLammIdeal::BurnResetTime, &CLammIdeal::BurnBeamWidth, &CLammIdeal::BurnRate,
    &CLammIdeal::BurnDepth, &CLammIdeal::BurnCenterRadius, &CLammIdeal::BurnZone,
    &CLammIdeal::BurnAsym, &CLammIdeal::BurnCenterRadius2, &CLammIdeal::BurnZone2,
    &CLammIdeal::BurnRate2Fract, &CLammIdeal::BurningMaxDt>;

// Pointers into what the template's caller owns: the window and plot shown, the scan headers,
// the output arrays and grids. The item writes through them; nobody frees them here.
using BorrowedPointers = MemberList<
    &CLammIdeal::CLpExWind, &CLammIdeal::CLpDataPlot, &CLammIdeal::pVUZDataToSimulate,
    &CLammIdeal::CLppOutputArray, &CLammIdeal::CLpOutputGrid, &CLammIdeal::CLppVarOutputGrid,
    &CLammIdeal::CLpVarnout>;

// Arrays the object owns, with their element count and first index: the copy gets its own
// arrays of the template's values.
template <class T>
struct OwnedArray {
  // The array is described by pointers to members, so one row serves both the object copied to and
  // the template.
  T* CLammIdeal::*p;
  // The last valid index rather than the element count: the array runs from lo to this value
  // inclusive. Several rows may name the same count member.
  int CLammIdeal::*n;
  // With a count member of 10, lo = 1 means 10 elements and lo = 0 means 11. The bounds given here
  // must agree with those the destructor passes when it frees the same array.
  int lo;
};
// Rows that share a count must be released together before that count changes; CopyCLammParams
// therefore walks the table once for each stage instead of finishing one row at a time.
constexpr OwnedArray<double> kOwnedDoubleArrays[] = {
    // the variable-speed schedule
    {&CLammIdeal::CLspeedchangetimes, &CLammIdeal::CLnspeeds, 1},
    {&CLammIdeal::CLendspeedchangetimes, &CLammIdeal::CLnspeeds, 1},
    {&CLammIdeal::CLnewspeeds, &CLammIdeal::CLnspeeds, 1},
    {&CLammIdeal::CLspeedchangeaccel, &CLammIdeal::CLnspeeds, 1},
    // the non-uniform start profile
    {&CLammIdeal::CLdInitialConcentrationProfile, &CLammIdeal::CLnInitialConcentrationProfileGridN, 1},
    {&CLammIdeal::CLdInitialConcentrationProfileGrid, &CLammIdeal::CLnInitialConcentrationProfileGridN, 1},
    // the species of the several-species model
    {&CLammIdeal::dCLPolyNonidConcArray, &CLammIdeal::iCLPolyNonidConcLengh, 1},
    {&CLammIdeal::dCLPolyNonidSedArray, &CLammIdeal::iCLPolyNonidConcLengh, 1},
    {&CLammIdeal::dCLPolyNonidDiffArray, &CLammIdeal::iCLPolyNonidConcLengh, 1},
    {&CLammIdeal::dCLPolyNonidExtincArray, &CLammIdeal::iCLPolyNonidConcLengh, 1},
    // the photobleaching before the run
    {&CLammIdeal::pInitialBurnVec, &CLammIdeal::InitialBurnnGrid, 1},
    {&CLammIdeal::pInitialBurnVecRad, &CLammIdeal::InitialBurnnGrid, 1},
};
// This array is indexed from 0 up to and including its count member, as the free_vector call in
// the destructor also assumes.
constexpr OwnedArray<float> kOwnedFloatArrays[] = {
    {&CLammIdeal::pFloMagConvolutionVector, &CLammIdeal::iFloMagConvolutionVector, 0},
};

}  // namespace

// The initialisers in the class give the starting state. Owned pointers begin as null, so an
// object that was never loaded can be destroyed or used as the target of a copy.
CLammIdeal::CLammIdeal() = default;

// Releases what the object owns and leaves borrowed output arrays, grids and movie targets to
// their owner. Each array is freed with the bounds it was allocated with, so a count member must
// not be changed while its array exists.
CLammIdeal::~CLammIdeal() {
  CLDeallocateSpace();
  CLFreeTmpOutput();
  // A scan order handed in by the caller or shared with a template is not freed here. The size
  // comes from CLnCtimeorderOwned_ because CLNFILES may have been given another value since the
  // allocation.
  if (bCLownctimeorder && CLpCTIMEORDER) free_ivector(CLpCTIMEORDER, 1, CLnCtimeorderOwned_);
  if (CLdInitialConcentrationProfile)
    free_dvector(CLdInitialConcentrationProfile, 1, CLnInitialConcentrationProfileGridN);
  if (CLdInitialConcentrationProfileGrid)
    free_dvector(CLdInitialConcentrationProfileGrid, 1, CLnInitialConcentrationProfileGridN);
  CLFreePolyLists();
  CLFreeLookUpTable();
  delete pFlo;
  if (pFloMagConvolutionVector) free_vector(pFloMagConvolutionVector, 0, iFloMagConvolutionVector);
  if (tmpMagDriftFactorVec) free_dvector(tmpMagDriftFactorVec, 1, ntmpMagDriftFactorVec);
  if (pTmpBurnIntensityProfile) free_dvector(pTmpBurnIntensityProfile, 1, npTmpBurnIntensityProfile);
  if (pInitialBurnVec) free_dvector(pInitialBurnVec, 1, InitialBurnnGrid);
  if (pInitialBurnVecRad) free_dvector(pInitialBurnVecRad, 1, InitialBurnnGrid);
  // The first pointer stands for all four: the schedule arrays have to be allocated and released
  // as a set, with CLnspeeds as their common length.
  if (CLspeedchangetimes) {
    free_dvector(CLspeedchangetimes, 1, CLnspeeds);
    free_dvector(CLendspeedchangetimes, 1, CLnspeeds);
    free_dvector(CLnewspeeds, 1, CLnspeeds);
    free_dvector(CLspeedchangeaccel, 1, CLnspeeds);
  }
}

// Leaves the flags of the concentration-dependent models as they are. CLAnyLocalModel looks at
// those and not at CLbNonInteract, so a model switched on earlier still gets its vectors.
void CLammIdeal::CLSetGlobalModelNonIAIdeal() {
  CLbNonInteract = true;
  bCLGlobalModelLoadOK = true;
}

// Stores the values even when they are unusable; the verdict is left in the flags. Call it before
// the setters that read the cell or the coefficients: CLSetLammDiscParams, CLCalculateFF0,
// CLSetAbsOffsetTime and CLSetSpatialNonuniformInitialParams.
void CLammIdeal::CLSetSimParams(double s, double d, double meniscus, double bottom,
                                double iniconc, float fitleftlim, float fitrightlim) {
  CLParamsLoadErrorType = 0;
  CLSedcoeff = s;
  CLDiffcoeff = d;
  CLMeniscus = meniscus;
  CLBottom = bottom;
  CLIniUniConc = iniconc;
  CLFitLeftLim = fitleftlim;
  CLFitRightLim = fitrightlim;
  // Limits given in reverse are accepted: 7.0 and 6.2 become a window from 6.2 to 7.0. The swap
  // has to precede the checks below, which tell left from right.
  if (CLFitRightLim < CLFitLeftLim) {
    float t = CLFitLeftLim;
    CLFitLeftLim = CLFitRightLim;
    CLFitRightLim = t;
  }
  bool rightok = meniscus <= CLFitRightLim && CLFitRightLim <= bottom;
  bool leftok = meniscus <= CLFitLeftLim && CLFitLeftLim <= bottom;
  // The tests are written so that a NaN in the cell, the window, the concentration or d compares
  // false and refuses the load. s is not tested, and a negative s is accepted for material that
  // floats.
  bCLSimParamsLoadOK = meniscus <= bottom && meniscus > 0 && bottom > 0 && rightok && leftok &&
                       iniconc >= 0 && d >= 0;
  bCLSimParamsLoadMeniscusOK = rightok;
  // The last matching test wins: a meniscus of 0 together with a negative d is reported as 3. A
  // window outside the cell refuses the load but leaves the type at 0, so the type alone does not
  // tell whether the load succeeded.
  if (meniscus <= 0 || bottom <= 0) CLParamsLoadErrorType = 1;
  if (iniconc < 0) CLParamsLoadErrorType = 2;
  if (d < 0) CLParamsLoadErrorType = 3;
}

// Any earlier matrix is dropped first, also when the new size is empty. With no rows or no columns
// the pointer stays null and the sizes stay 0.
void CLammIdeal::CLAllocTmpOutput(int rows, int cols) {
  CLFreeTmpOutput();
  if (rows < 1 || cols < 1) return;
  CLpptmpOutputArray = matrix(1, rows, 1, cols);
  // The sizes are kept twice: the private pair records what was allocated and is what the freeing
  // relies on, while the public pair describes the matrix to the code that fills it.
  CLtmpRowsAlloc_ = CLnrowstmpOutputArray = rows;
  CLtmpColsAlloc_ = CLlengthtmpOutputArray = cols;
}

// Resets the pointer and the sizes, so a repeated call does nothing.
void CLammIdeal::CLFreeTmpOutput() {
  if (CLpptmpOutputArray) free_matrix(CLpptmpOutputArray, 1, CLtmpRowsAlloc_, 1, CLtmpColsAlloc_);
  CLpptmpOutputArray = nullptr;
  CLtmpRowsAlloc_ = CLtmpColsAlloc_ = 0;
  CLnrowstmpOutputArray = CLlengthtmpOutputArray = 0;
}

// The private matrix that receives the profiles before they are added onto the caller's rows.
static void BuildTmpOutput(CLammIdeal* p, void (CLammIdeal::*alloc)(int, int)) {
  // On a variable grid the scans differ in length and the matrix takes the longest: lengths 300,
  // 450 and 380 give 3 rows of 450. Without CLpVarnout the length is 0 and nothing is allocated.
  // In adding mode each row has CLpnout points. In neither mode is alloc called, so an older
  // matrix would survive; callers therefore free it beforehand. The allocator is private to the
  // class and is passed in by the member functions that call this.
  if (p->bCLWithVariableOutputGrid) {
    int mx = 0;
    if (p->CLpVarnout)
      for (int f = 1; f <= p->CLNFILES; f++)
        if (p->CLpVarnout[f] > mx) mx = p->CLpVarnout[f];
    (p->*alloc)(p->CLNFILES, mx);
  } else if (p->bCLAddToSameOutputGrid) {
    (p->*alloc)(p->CLNFILES, p->CLpnout);
  }
}

// The window, plot, data and output arrays are borrowed and must outlive their use here. The
// settings are stored first, because the temporary matrix and the convolution set-up at the end
// are derived from them. The result of the checks is left in bCLOutputParamsLoadOK.
void CLammIdeal::CLSetOutputParameters(ZEZIWindow* pwind, CWINPlot* pdataplot,
                                       XLAPARAMETER* pxladata, float** ppdataout,
                                       float* poutgrid, int nout, float** ppoutgrid, int* pnout,
                                       bool bsimoutput, int* pctimeorder, int nfiles,
                                       int simnumber, bool inopt, bool incontiopt,
                                       bool bcorrectabstimeres, float fabsscanvel,
                                       bool bcorrectabsradres, float fscanabsradres,
                                       bool bisabsdata) {
  CLpExWind = pwind;
  CLpDataPlot = pdataplot;
  pVUZDataToSimulate = pxladata;
  CLppOutputArray = ppdataout;
  CLpOutputGrid = poutgrid;
  CLpnout = nout;
  // Without a common grid the points of each scan come from ppoutgrid and pnout.
  if (!poutgrid || nout == 0) bCLWithVariableOutputGrid = true;
  CLppVarOutputGrid = ppoutgrid;
  CLpVarnout = pnout;
  // The common-grid case does not test poutgrid, since a null one has already selected the
  // variable grid above.
  bool ok = bCLWithVariableOutputGrid ? (ppoutgrid && pxladata && ppdataout && pnout)
                                      : (pxladata && ppdataout);
  CLbSimulationOutput = bsimoutput;
  // An order made by an earlier call has to go before the pointer is overwritten, and with the
  // length of that time, not with the new nfiles.
  if (bCLownctimeorder && CLpCTIMEORDER) free_ivector(CLpCTIMEORDER, 1, CLnCtimeorderOwned_);
  bCLownctimeorder = false;
  CLpCTIMEORDER = pctimeorder;
  CLNFILES = nfiles;
  // Without a given order the scans are taken as already sorted by time: 3 files give 1, 2, 3.
  // This array belongs to the object, and the flag and the length recorded with it let it be
  // released later.
  if (!pctimeorder && nfiles > 0) {
    CLpCTIMEORDER = ivector(1, nfiles);
    for (int i = 1; i <= nfiles; i++) CLpCTIMEORDER[i] = i;
    bCLownctimeorder = true;
    CLnCtimeorderOwned_ = nfiles;
  }
  CLSimNumber = simnumber;
  CLbInOptimization = inopt;
  CLbInContiOpt = incontiopt;
  CLbCorrectAbsorbanceTimeRes = bcorrectabstimeres;
  // A velocity of 0 or less means not given and keeps the present value, 2.43 unless it was
  // changed. The resolution below is treated the same way.
  if (fabsscanvel > 0) CLfAbsorbanceScanVelocity = fabsscanvel;
  // Tests the stored value, not the argument: the correction goes off only if no usable velocity
  // is known at all.
  if (CLfAbsorbanceScanVelocity <= 0) CLbCorrectAbsorbanceTimeRes = false;
  CLbCorrectAbsorbanceRadialRes = bcorrectabsradres;
  if (fscanabsradres > 0) CLfAbsorbanceScanRadialResolution = fscanabsradres;
  if (CLfAbsorbanceScanRadialResolution <= 0) CLbCorrectAbsorbanceRadialRes = false;
  CLbIsAbsorbanceData = bisabsdata;
  // Has to follow the assignments above, so that data of another kind get neither correction,
  // whatever the caller asked for.
  if (!bisabsdata) CLbCorrectAbsorbanceTimeRes = CLbCorrectAbsorbanceRadialRes = false;
  // BuildTmpOutput reads the grid mode, the number of scans and their lengths, so it must come
  // after these are stored.
  CLFreeTmpOutput();
  BuildTmpOutput(this, &CLammIdeal::CLAllocTmpOutput);
  bCLOutputParamsLoadOK = ok && nfiles > 0;
  if (bCLwithFloConvolution) {
    // The output radii may have changed, so what was derived from the earlier ones is reset and
    // set up again. SetNewSimParamsandOuputArray repeats the same sequence; keep the two alike.
    iCheckedDataEquidistant = 0;
    CheckAreDataEquidistant();
    SetUpConvolVector();
  }
}

// To be called with the output target loaded, because the matrix is sized by CLNFILES and CLpnout.
// If these are still 0 only the switch is set, and the next output load allocates the matrix.
// Switching the mode off keeps the matrix for a later return to it.
void CLammIdeal::CLSetAddingMode(bool bAddingmode) {
  // A variable grid uses the temporary matrix in any case, so the request is ignored and the
  // switch keeps its value.
  if (bCLWithVariableOutputGrid) return;
  bCLAddToSameOutputGrid = bAddingmode;
  if (bAddingmode && !CLpptmpOutputArray) CLAllocTmpOutput(CLNFILES, CLpnout);
}

// Stores the settings of the numerical scheme. Call it after CLSetSimParams, because the verdict
// at the end depends on the diffusion coefficient.
void CLammIdeal::CLSetLammDiscParams(
    int gridlowlim, int griduplim, float fgridsizepps, bool bforceshutoffbackdiff,
    double settingsbackdifflim, bool bsettingsmayshutoffbackdiff, bool boptimizeclaveriegrid,
    bool bautodynamicgridsize, float ff0, bool brampomega, bool bfixdt, int testrun,
    double equilibcond, double grids, bool bautogrids, bool bruntoeq, bool bautosimmeth,
    double maxrinc, double minrinc, double desrinc, double userrinc, int defngrid, int oldngrid,
    bool bmovg, bool bclav, float deplratio, double relcutofflim, bool withlowlimcut,
    double adjustfac, double timstpfac, double schangemethod, double schangemethodopt) {
  CLbRampOmega = brampomega;
  CLbFixedDt = bfixdt;
  CLTESTRUN = testrun;
  CLEquilibriumCond = equilibcond;
  CLGridSedCoeff = grids;
  CLbAutoGridSed = bautogrids;
  CLbRunToEquilibrium = bruntoeq;
  CLbAutoSimMethod = bautosimmeth;
  CLMaxRelativeIncrease = maxrinc;
  CLMinRelativeIncrease = minrinc;
  CLDesiredRelativeIncrease = desrinc;
  CLUserRelativeIncrease = userrinc;
  CLnDefaultGridSize = defngrid;
  CLoldgridsize = oldngrid;
  // The two schemes exclude each other; if both are requested the static grid wins.
  CLbMovingGrid = bmovg && !bclav;
  CLbClaverieCN = bclav;
  CLdepletionratio = deplratio;
  CLRELCUTOFFLIM = relcutofflim;
  CLbWithLowLimCutOffIfPossible = withlowlimcut;
  CLAdjustMixLinFactor = adjustfac;
  CLTimestepAdjustFactor = timstpfac;
  CLSCHANGEMETHOD = schangemethod;
  CLSCHANGEMETHODOPT = schangemethodopt;
  CLff0 = ff0;
  CLbAutoDynamicGridSize = bautodynamicgridsize;
  CLbOptimizeClaverieGrid = boptimizeclaveriegrid;
  CLbForceShutOffBackDiffusion = bforceshutoffbackdiff;
  CLbSettingsMayShutOffBackDiffusion = bsettingsmayshutoffbackdiff;
  // For this limit and the three grid settings below, a value of 0 or less means not given and
  // leaves the present one in force.
  if (settingsbackdifflim > 0) CLSettingsBackDiffusionLimit = settingsbackdifflim;
  if (fgridsizepps > 0) CLfGridSizePPS = fgridsizepps;
  if (gridlowlim > 0) CLnGridSizeLowerLimit = gridlowlim;
  if (griduplim > 0) CLnGridSizeUpperLimit = griduplim;
  // A frictional ratio is demanded only of a species that diffuses: D = 0 with ff0 = 0 is
  // accepted, D = 5e-7 with ff0 = 0 is refused.
  bCLLammDiscLoadOK = (ff0 > 0) || !(CLDiffcoeff > 0);
}

// Derives the frictional ratio from s and D: first the molar mass, then the friction of a smooth
// sphere of that mass, then the ratio of the real friction to it. CLSetSimParams must have stored
// s and D. For s = 4, D = 6e-7, 20 degrees, vbar 0.73, density 1 and relative viscosity 1 the
// result is about 1.38. A later CLSetLammDiscParams replaces it by its own argument.
void CLammIdeal::CLCalculateFF0(double temperature, double vbar, double buffdens,
                                double buffrelvisc) {
  CLRELVISCOSITY = (float)buffrelvisc;
  CLBUFFERDENSITY = (float)buffdens;
  CLVBAR = (float)vbar;
  CLVBARRHO = (float)(vbar * buffdens);
  CLTEMPERATURE = (float)temperature;
  double M = 0;
  // Svedberg equation, M = s R T / ((1 - vbar rho) D), in cgs units; the factor 1e7 turns the gas
  // constant from joule into erg. The example above gives about 60200 g/mol. Without diffusion M
  // stays 0, and so does the final ratio.
  if (CLDiffcoeff > 0)
    M = CLSedcoeff * 1e-13 * (temperature + 273.15) * 8.31451 * 1e7 /
        ((1.0 - CLVBARRHO) * CLDiffcoeff);
  double f0 = 0;
  // A mass that is not positive, as when s and the buoyancy term have opposite signs, has no
  // equivalent sphere. f0 then stays 0 and the result is 0 instead of the logarithm of a negative
  // number.
  if (M > 0 && vbar > 0) {
    // Volume of one molecule in cubic metres, where 1e-6 converts from cubic centimetres. The
    // radius below is the cube root of 3V / (4 pi), taken through the logarithm; the example gives
    // about 2.6e-9 m.
    double V = 1.6605392767355127e-24 * M * vbar * 1e-6;
    if (V > 0) {
      double R0 = std::exp(std::log(3 * V * 0.07957747163687819) * 0.333333333333333);
      f0 = 0.018887255011800004 * CLRELVISCOSITY * R0 * 1000;
    }
  }
  double ff0 = 0;
  // The real friction is the buoyant mass of one molecule divided by s in seconds. For floating
  // material the buoyancy term and s are both negative, so the ratio comes out positive.
  if (f0 > 0 && CLSedcoeff != 0)
    ff0 = (1.0 - CLVBARRHO) * M * 1.6605392767355127e-24 / (CLSedcoeff * 1e-13) / f0;
  CLff0 = (float)ff0;
}

// Uses the meniscus from CLSetSimParams and the scan settings from CLSetOutputParameters, so it
// has to follow both. The offset is the distance from r1 up to the meniscus divided by the scan
// velocity; an r1 at or beyond the meniscus gives 0.
void CLammIdeal::CLSetAbsOffsetTime(float r1) {
  CLAbsOffsetTime = 0;
  if (CLbIsAbsorbanceData && CLfAbsorbanceScanVelocity > 0 && CLbCorrectAbsorbanceTimeRes) {
    CLAbsOffsetTime = (CLMeniscus - r1) / CLfAbsorbanceScanVelocity;
    if (CLAbsOffsetTime < 0) CLAbsOffsetTime = 0;
  }
}

// Prepares a loaded object for another species: only s, D and the output target change. The cell,
// the data, the number and order of scans and the scheme settings stay from the earlier loads, and
// so do the validity flags of those loads.
void CLammIdeal::SetNewSimParamsandOuputArray(double s, double d, float** ppdataout,
                                              float* poutgrid, int nout, float** ppoutgrid,
                                              int* pnout) {
  CLSedcoeff = s;
  CLDiffcoeff = d;
  // Freed explicitly, because BuildTmpOutput leaves an old matrix in place when the new target
  // needs none.
  CLFreeTmpOutput();
  CLppOutputArray = ppdataout;
  CLpOutputGrid = poutgrid;
  CLpnout = nout;
  CLppVarOutputGrid = ppoutgrid;
  CLpVarnout = pnout;
  // A common grid needs both its radii and a positive number of points; otherwise the target is
  // read as a variable grid, and the check below then demands ppoutgrid and pnout.
  bCLWithVariableOutputGrid = !(poutgrid && nout > 0);
  bool ok = ppdataout && (!bCLWithVariableOutputGrid || (ppoutgrid && pnout));
  BuildTmpOutput(this, &CLammIdeal::CLAllocTmpOutput);
  bCLOutputParamsLoadOK = ok;
  if (bCLwithFloConvolution) {
    iCheckedDataEquidistant = 0;
    CheckAreDataEquidistant();
    SetUpConvolVector();
  }
}

// A limit of 0 or less, or NaN, is ignored and an earlier limit stays in force; this method has no
// value that switches the limit off again.
void CLammIdeal::SetExternalControlUpperlimitdt(double limit) {
  if (limit > 0) {
    ExternalUpperlimitdt = limit;
    CLbExternControlUpperlimitdt = true;
  }
}

void CLammIdeal::CLSetBandAnalysisParams(bool bbandanal, float thickness, bool binvertband) {
  CLbBandAnalysis = bbandanal;
  CLbandthickness = thickness;
  CLbInvertBand = binvertband;
}

void CLammIdeal::CLSetSynthBoundStepAnalysisParams(float thickness, float prestepconcpercent) {
  CLbandthickness = thickness;
  CLpresteppercent = prestepconcpercent;
  CLbSynthBoundStepAnalysis = thickness > 0 && prestepconcpercent > 0;
  if (thickness > 0 && prestepconcpercent == 0) {
    CLbBandAnalysis = true;
    CLbInvertBand = true;
  }
}

// Arrays are 1-based. Call it after CLSetSimParams, since the profile is checked against the cell.
// Everything is checked before the stored copy is touched: a refused profile returns false with
// the switch off, while the arrays of an earlier one remain in memory.
bool CLammIdeal::CLSetSpatialNonuniformInitialParams(int ndat, float* pR, float* pC) {
  CLbSpatialNonuniformInitial = false;
  if (bPolyNonid || !pR || !pC || ndat < 2) return false;
  // The points must reach from the meniscus or above it to the bottom or beyond, so that each
  // radius of the cell lies between two of them and nothing has to be extrapolated.
  if (pR[1] > CLMeniscus || pR[ndat] < CLBottom) return false;
  // The profile is interpolated linearly between its points: they must rise and be numbers.
  for (int i = 1; i <= ndat; i++) {
    if (!std::isfinite(pR[i]) || !std::isfinite(pC[i])) return false;
    // Equal radii are refused as well: an interval of width 0 would put a zero in the denominator
    // of the interpolation.
    if (i > 1 && !(pR[i] > pR[i - 1])) return false;
  }
  ReplaceInitialProfile(CLdInitialConcentrationProfile, CLdInitialConcentrationProfileGrid,
                        CLnInitialConcentrationProfileGridN, ndat, pR, pC);
  CLbSpatialNonuniformInitial = true;
  return true;
}

// Makes this object a private working copy of t. t must be a different object, because arrays are
// freed here before t is read, and it must outlive the copy, which goes on using t's scan order
// even where t owns it. Work vectors and the progress of a run are not taken over, nor is
// bCLOutputParamsLoadOK, which waits for an output load of this object.
void CLammIdeal::CopyCLammParams(const CLammIdeal& t) {
  CLFreePolyMatrices();  // sized by the species count about to change
  CopiedValues::Copy(*this, t);
  BorrowedPointers::Copy(*this, t);
  // A private member cannot be named in the lists above, which stand outside the class, so it is
  // copied by hand.
  CLnThreads_ = t.CLnThreads_;
  // the scan order: borrowed too, after freeing one made for this object
  if (bCLownctimeorder && CLpCTIMEORDER) free_ivector(CLpCTIMEORDER, 1, CLnCtimeorderOwned_);
  // CLNFILES already holds the template's value at this point, which is why the release above goes
  // by the recorded length. With the ownership flag cleared, the destructor leaves the shared
  // order alone.
  CLpCTIMEORDER = t.CLpCTIMEORDER;
  bCLownctimeorder = false;
  // owned arrays: all freed first (several share one count), then copied with their counts
  for (const auto& a : kOwnedDoubleArrays)
    if (this->*a.p) {
      // Needs the old count. When a schedule of 3 steps is replaced by one of 5, all four arrays
      // are freed as 1..3, then CLnspeeds becomes 5, then four arrays 1..5 are made. Updating the
      // count between two of them would free the rest with wrong bounds.
      free_dvector(this->*a.p, a.lo, this->*a.n);
      this->*a.p = nullptr;
    }
  for (const auto& a : kOwnedFloatArrays)
    if (this->*a.p) {
      free_vector(this->*a.p, a.lo, this->*a.n);
      this->*a.p = nullptr;
    }
  // The count is taken over even where the template has no array; rows sharing a count just assign
  // the same value again.
  for (const auto& a : kOwnedDoubleArrays) this->*a.n = t.*a.n;
  for (const auto& a : kOwnedFloatArrays) this->*a.n = t.*a.n;
  for (const auto& a : kOwnedDoubleArrays)
    if (t.*a.p && t.*a.n >= a.lo) {
      this->*a.p = dvector(a.lo, t.*a.n);
      // Both pointers are offset, so the copying starts at the first valid element; from lo to n
      // there are n - lo + 1 of them.
      std::memcpy(this->*a.p + a.lo, t.*a.p + a.lo, (t.*a.n - a.lo + 1) * sizeof(double));
    }
  for (const auto& a : kOwnedFloatArrays)
    if (t.*a.p && t.*a.n >= a.lo) {
      this->*a.p = vector(a.lo, t.*a.n);
      std::memcpy(this->*a.p + a.lo, t.*a.p + a.lo, (t.*a.n - a.lo + 1) * sizeof(float));
    }
  // the switches of the owned arrays hold only where the arrays came along
  CLVariableRotorSpeed = t.CLVariableRotorSpeed && CLspeedchangetimes && CLnspeeds > 0;
  CLbSpatialNonuniformInitial = t.CLbSpatialNonuniformInitial && CLdInitialConcentrationProfile;
  bInitialBurned = t.bInitialBurned && pInitialBurnVec;
  // Each object deletes its own pFlo in the destructor, so the copy needs a separate one; sharing
  // the pointer would delete it twice.
  delete pFlo;
  pFlo = nullptr;
  if (t.pFlo) {
    pFlo = new CFluorophore;
    t.pFlo->CopyFloTo(pFlo);
  }
  // Comes last because the size depends on the grid mode, the number of scans and the borrowed
  // CLpVarnout copied above. The matrix is private to each copy, so items solved in parallel do
  // not write into one another's profiles.
  CLFreeTmpOutput();
  BuildTmpOutput(this, &CLammIdeal::CLAllocTmpOutput);
}

// Returns 0 without a grid size and 1 otherwise. Vectors that exist are kept without comparing
// their size with CLnGridSize, so a new size has to go through CLChangeNGrid.
int CLammIdeal::CLInitializeIterationVectors() {
  if (CLnGridSize <= 0) return 0;
  if (!CLitervecalloc) {
    int n = CLnGridSize;
    for (auto pm : kSingleVectors) this->*pm = dvector(0, n);
    CLblock5_ = dvector(0, kNBlock5 * (n + 1) - 1);
    // Each band takes n + 1 consecutive places of the block. With n = 100 the five bands start at
    // 0, 101, 202, 303 and 404, and the last index is 504.
    for (int k = 0; k < kNBlock5; k++) this->*kBlock5[k] = CLblock5_ + k * (n + 1);
    // Decided at the moment of allocation: bSecondSignalState must be set before the vectors are
    // made, as switching it on later adds nothing until they are rebuilt. The same holds for
    // CLbMovingGrid below.
    if (bSecondSignalState) {
      CLFreeDark = dvector(0, n);
      CLOldFreeDark = dvector(0, n);
    }
    if (CLbMovingGrid) {
      CLblockMH_ = dvector(0, kNBlockMH * (n + 1) - 1);
      for (int k = 0; k < kNBlockMH; k++) this->*kBlockMH[k] = CLblockMH_ + k * (n + 1);
      // These three are second names for vectors allocated above, not storage of their own.
      // Writing through one name changes the other, and they must not be freed.
      CLphiNEXTsub = CLEdiagminus1;
      CLphiNEXTdiag = CLvol;
      CLphiNEXTup = CLEdiagadd1;
    }
    // Remembers the real size of the vectors, which the freeing needs even after CLnGridSize has
    // moved on.
    CLallocN_ = n;
    CLoldgridsize = n;
    CLitervecalloc = 1;
  }
  // The vectors of the concentration-dependent models, also when a model was switched on
  // after the others were allocated.
  if (CLAnyLocalModel()) {
    // The size of the existing vectors, not CLnGridSize, so that a model switched on later gets
    // vectors of matching length.
    int n = CLallocN_;
    if (!CLblockLocal_) {
      CLblockLocal_ = dvector(0, kNBlockLocal * (n + 1) - 1);
      // Cleared as a whole, so the local-model vectors start from 0.
      std::memset(CLblockLocal_, 0, kNBlockLocal * (n + 1) * sizeof(double));
      for (int k = 0; k < kNBlockLocal; k++) this->*kBlockLocal[k] = CLblockLocal_ + k * (n + 1);
    }
    if (bPolyNonid && !CLFreeMassSigNonidSpecArray) CLAllocPolyMatrices(n);
  }
  // Done on each successful call, also when the vectors already existed.
  CLChangeBottomPos();
  return 1;
}

// Can be called with nothing allocated. It goes by CLallocN_ throughout, so that number may be
// reset only at the very end.
void CLammIdeal::CLRemoveIterationVectors() {
  int n = CLallocN_;
  for (auto pm : kSingleVectors) {
    if (this->*pm) free_dvector(this->*pm, 0, n);
    this->*pm = nullptr;
  }
  if (CLblock5_) free_dvector(CLblock5_, 0, kNBlock5 * (n + 1) - 1);
  CLblock5_ = nullptr;
  // These pointers lead into the block just released. They are only cleared; freeing them singly
  // would hand back addresses that were not allocated on their own.
  for (auto pm : kBlock5) this->*pm = nullptr;
  if (CLFreeDark) free_dvector(CLFreeDark, 0, n);
  if (CLOldFreeDark) free_dvector(CLOldFreeDark, 0, n);
  CLFreeDark = CLOldFreeDark = nullptr;
  if (CLblockMH_) free_dvector(CLblockMH_, 0, kNBlockMH * (n + 1) - 1);
  CLblockMH_ = nullptr;
  for (auto pm : kBlockMH) this->*pm = nullptr;
  // Their storage went with the single vectors above, so only the second names are cleared.
  CLphiNEXTsub = CLphiNEXTdiag = CLphiNEXTup = nullptr;
  if (CLblockLocal_) free_dvector(CLblockLocal_, 0, kNBlockLocal * (n + 1) - 1);
  CLblockLocal_ = nullptr;
  for (auto pm : kBlockLocal) this->*pm = nullptr;
  CLFreePolyMatrices();
  // Lets the next CLInitializeIterationVectors allocate afresh, with the switches and the grid
  // size in force then.
  CLitervecalloc = 0;
  CLallocN_ = 0;
}

// The contents of the vectors are lost, so a profile that is still needed must be saved first.
// Without vectors it returns false and leaves CLnGridSize alone. A size of 0 or less is stored and
// also returns false, with the old vectors already gone.
bool CLammIdeal::CLChangeNGrid(int newgrid) {
  if (!CLitervecalloc) return false;
  CLRemoveIterationVectors();
  CLnGridSize = newgrid;
  return CLInitializeIterationVectors() == 1;
}

// Releases the vectors of the main species and those of the second component, each with its own
// record of sizes. The loaded settings stay, so the object can be given new vectors afterwards.
void CLammIdeal::CLDeallocateSpace() {
  CLRemoveIterationVectors();
  CLSecondComponentRemoveIterationVectors();
}
