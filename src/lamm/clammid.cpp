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
constexpr int kNBlock5 = sizeof(kBlock5) / sizeof(kBlock5[0]);
constexpr int kNBlockMH = sizeof(kBlockMH) / sizeof(kBlockMH[0]);

// Replaces the stored start profile (radii `grid`, concentrations `prof`, both 1..n) by copies
// of r[1..newN] and c[1..newN].
template <class T>
void ReplaceInitialProfile(double*& prof, double*& grid, int& n, int newN, const T* r,
                           const T* c) {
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

}  // namespace

CLammIdeal::CLammIdeal() = default;

CLammIdeal::~CLammIdeal() {
  CLDeallocateSpace();
  CLFreeTmpOutput();
  if (bCLownctimeorder && CLpCTIMEORDER) free_ivector(CLpCTIMEORDER, 1, CLnCtimeorderOwned_);
  if (CLdInitialConcentrationProfile)
    free_dvector(CLdInitialConcentrationProfile, 1, CLnInitialConcentrationProfileGridN);
  if (CLdInitialConcentrationProfileGrid)
    free_dvector(CLdInitialConcentrationProfileGrid, 1, CLnInitialConcentrationProfileGridN);
  delete pFlo;
  if (pFloMagConvolutionVector) free_vector(pFloMagConvolutionVector, 0, iFloMagConvolutionVector);
  if (tmpMagDriftFactorVec) free_dvector(tmpMagDriftFactorVec, 1, ntmpMagDriftFactorVec);
  if (pTmpBurnIntensityProfile) free_dvector(pTmpBurnIntensityProfile, 1, npTmpBurnIntensityProfile);
  if (pInitialBurnVec) free_dvector(pInitialBurnVec, 1, InitialBurnnGrid);
  if (pInitialBurnVecRad) free_dvector(pInitialBurnVecRad, 1, InitialBurnnGrid);
  if (CLspeedchangetimes) {
    free_dvector(CLspeedchangetimes, 1, CLnspeeds);
    free_dvector(CLendspeedchangetimes, 1, CLnspeeds);
    free_dvector(CLnewspeeds, 1, CLnspeeds);
    free_dvector(CLspeedchangeaccel, 1, CLnspeeds);
  }
}

void CLammIdeal::CLSetGlobalModelNonIAIdeal() {
  CLbNonInteract = true;
  bCLGlobalModelLoadOK = true;
}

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
  if (CLFitRightLim < CLFitLeftLim) {
    float t = CLFitLeftLim;
    CLFitLeftLim = CLFitRightLim;
    CLFitRightLim = t;
  }
  bool rightok = meniscus <= CLFitRightLim && CLFitRightLim <= bottom;
  bool leftok = meniscus <= CLFitLeftLim && CLFitLeftLim <= bottom;
  bCLSimParamsLoadOK = meniscus <= bottom && meniscus > 0 && bottom > 0 && rightok && leftok &&
                       iniconc >= 0 && d >= 0;
  bCLSimParamsLoadMeniscusOK = rightok;
  if (meniscus <= 0 || bottom <= 0) CLParamsLoadErrorType = 1;
  if (iniconc < 0) CLParamsLoadErrorType = 2;
  if (d < 0) CLParamsLoadErrorType = 3;
}

void CLammIdeal::CLAllocTmpOutput(int rows, int cols) {
  CLFreeTmpOutput();
  if (rows < 1 || cols < 1) return;
  CLpptmpOutputArray = matrix(1, rows, 1, cols);
  CLtmpRowsAlloc_ = CLnrowstmpOutputArray = rows;
  CLtmpColsAlloc_ = CLlengthtmpOutputArray = cols;
}

void CLammIdeal::CLFreeTmpOutput() {
  if (CLpptmpOutputArray) free_matrix(CLpptmpOutputArray, 1, CLtmpRowsAlloc_, 1, CLtmpColsAlloc_);
  CLpptmpOutputArray = nullptr;
  CLtmpRowsAlloc_ = CLtmpColsAlloc_ = 0;
  CLnrowstmpOutputArray = CLlengthtmpOutputArray = 0;
}

// The private matrix that receives the profiles before they are added onto the caller's rows.
static void BuildTmpOutput(CLammIdeal* p, void (CLammIdeal::*alloc)(int, int)) {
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
  if (!poutgrid || nout == 0) bCLWithVariableOutputGrid = true;
  CLppVarOutputGrid = ppoutgrid;
  CLpVarnout = pnout;
  bool ok = bCLWithVariableOutputGrid ? (ppoutgrid && pxladata && ppdataout && pnout)
                                      : (pxladata && ppdataout);
  CLbSimulationOutput = bsimoutput;
  if (bCLownctimeorder && CLpCTIMEORDER) free_ivector(CLpCTIMEORDER, 1, CLnCtimeorderOwned_);
  bCLownctimeorder = false;
  CLpCTIMEORDER = pctimeorder;
  CLNFILES = nfiles;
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
  if (fabsscanvel > 0) CLfAbsorbanceScanVelocity = fabsscanvel;
  if (CLfAbsorbanceScanVelocity <= 0) CLbCorrectAbsorbanceTimeRes = false;
  CLbCorrectAbsorbanceRadialRes = bcorrectabsradres;
  if (fscanabsradres > 0) CLfAbsorbanceScanRadialResolution = fscanabsradres;
  if (CLfAbsorbanceScanRadialResolution <= 0) CLbCorrectAbsorbanceRadialRes = false;
  CLbIsAbsorbanceData = bisabsdata;
  if (!bisabsdata) CLbCorrectAbsorbanceTimeRes = CLbCorrectAbsorbanceRadialRes = false;
  CLFreeTmpOutput();
  BuildTmpOutput(this, &CLammIdeal::CLAllocTmpOutput);
  bCLOutputParamsLoadOK = ok && nfiles > 0;
  if (bCLwithFloConvolution) {
    iCheckedDataEquidistant = 0;
    CheckAreDataEquidistant();
    SetUpConvolVector();
  }
}

void CLammIdeal::CLSetAddingMode(bool bAddingmode) {
  if (bCLWithVariableOutputGrid) return;
  bCLAddToSameOutputGrid = bAddingmode;
  if (bAddingmode && !CLpptmpOutputArray) CLAllocTmpOutput(CLNFILES, CLpnout);
}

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
  if (settingsbackdifflim > 0) CLSettingsBackDiffusionLimit = settingsbackdifflim;
  if (fgridsizepps > 0) CLfGridSizePPS = fgridsizepps;
  if (gridlowlim > 0) CLnGridSizeLowerLimit = gridlowlim;
  if (griduplim > 0) CLnGridSizeUpperLimit = griduplim;
  bCLLammDiscLoadOK = (ff0 > 0) || !(CLDiffcoeff > 0);
}

void CLammIdeal::CLCalculateFF0(double temperature, double vbar, double buffdens,
                                double buffrelvisc) {
  CLRELVISCOSITY = (float)buffrelvisc;
  CLBUFFERDENSITY = (float)buffdens;
  CLVBAR = (float)vbar;
  CLVBARRHO = (float)(vbar * buffdens);
  CLTEMPERATURE = (float)temperature;
  double M = 0;
  if (CLDiffcoeff > 0)
    M = CLSedcoeff * 1e-13 * (temperature + 273.15) * 8.31451 * 1e7 /
        ((1.0 - CLVBARRHO) * CLDiffcoeff);
  double f0 = 0;
  if (M > 0 && vbar > 0) {
    double V = 1.6605392767355127e-24 * M * vbar * 1e-6;
    if (V > 0) {
      double R0 = std::exp(std::log(3 * V * 0.07957747163687819) * 0.333333333333333);
      f0 = 0.018887255011800004 * CLRELVISCOSITY * R0 * 1000;
    }
  }
  double ff0 = 0;
  if (f0 > 0 && CLSedcoeff != 0)
    ff0 = (1.0 - CLVBARRHO) * M * 1.6605392767355127e-24 / (CLSedcoeff * 1e-13) / f0;
  CLff0 = (float)ff0;
}

void CLammIdeal::CLSetAbsOffsetTime(float r1) {
  CLAbsOffsetTime = 0;
  if (CLbIsAbsorbanceData && CLfAbsorbanceScanVelocity > 0 && CLbCorrectAbsorbanceTimeRes) {
    CLAbsOffsetTime = (CLMeniscus - r1) / CLfAbsorbanceScanVelocity;
    if (CLAbsOffsetTime < 0) CLAbsOffsetTime = 0;
  }
}

void CLammIdeal::SetNewSimParamsandOuputArray(double s, double d, float** ppdataout,
                                              float* poutgrid, int nout, float** ppoutgrid,
                                              int* pnout) {
  CLSedcoeff = s;
  CLDiffcoeff = d;
  CLFreeTmpOutput();
  CLppOutputArray = ppdataout;
  CLpOutputGrid = poutgrid;
  CLpnout = nout;
  CLppVarOutputGrid = ppoutgrid;
  CLpVarnout = pnout;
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

bool CLammIdeal::CLSetSpatialNonuniformInitialParams(int ndat, float* pR, float* pC) {
  CLbSpatialNonuniformInitial = false;
  if (bPolyNonid || !pR || !pC || ndat < 1) return false;
  if (pR[1] > CLMeniscus || pR[ndat] < CLBottom) return false;
  ReplaceInitialProfile(CLdInitialConcentrationProfile, CLdInitialConcentrationProfileGrid,
                        CLnInitialConcentrationProfileGridN, ndat, pR, pC);
  CLbSpatialNonuniformInitial = true;
  return true;
}

void CLammIdeal::CopyCLammParams(const CLammIdeal& t) {
  // band, synthetic boundary, output target and display
  CLbBandAnalysis = t.CLbBandAnalysis;
  CLbInvertBand = t.CLbInvertBand;
  CLbSynthBoundStepAnalysis = t.CLbSynthBoundStepAnalysis;
  CLbandthickness = t.CLbandthickness;
  CLpresteppercent = t.CLpresteppercent;
  CLpExWind = t.CLpExWind;
  CLpDataPlot = t.CLpDataPlot;
  pVUZDataToSimulate = t.pVUZDataToSimulate;
  CLppOutputArray = t.CLppOutputArray;
  CLpOutputGrid = t.CLpOutputGrid;
  CLpnout = t.CLpnout;
  bCLWithVariableOutputGrid = t.bCLWithVariableOutputGrid;
  bCLAddToSameOutputGrid = t.bCLAddToSameOutputGrid;
  CLppVarOutputGrid = t.CLppVarOutputGrid;
  CLpVarnout = t.CLpVarnout;
  CLbSimulationOutput = t.CLbSimulationOutput;
  if (bCLownctimeorder && CLpCTIMEORDER) free_ivector(CLpCTIMEORDER, 1, CLnCtimeorderOwned_);
  CLpCTIMEORDER = t.CLpCTIMEORDER;
  bCLownctimeorder = false;
  CLNFILES = t.CLNFILES;
  CLSimNumber = t.CLSimNumber;
  CLThreadNumber = t.CLThreadNumber;
  CLbInOptimization = t.CLbInOptimization;
  CLbInContiOpt = t.CLbInContiOpt;
  CLbIsAbsorbanceData = t.CLbIsAbsorbanceData;
  CLbCorrectAbsorbanceTimeRes = t.CLbCorrectAbsorbanceTimeRes;
  CLfAbsorbanceScanVelocity = t.CLfAbsorbanceScanVelocity;
  CLbCorrectAbsorbanceRadialRes = t.CLbCorrectAbsorbanceRadialRes;
  CLfAbsorbanceScanRadialResolution = t.CLfAbsorbanceScanRadialResolution;
  // solvent
  CLbufferdensity = t.CLbufferdensity;
  CLbufferviscosity = t.CLbufferviscosity;
  CLbufferrelviscosity = t.CLbufferrelviscosity;
  CLvbarrho = t.CLvbarrho;
  CLVBARPHI = t.CLVBARPHI;
  CLbInhomogeneousSolvent = t.CLbInhomogeneousSolvent;
  CLbUniformSolvent = t.CLbUniformSolvent;
  CLbCompressibleSolvent = t.CLbCompressibleSolvent;
  CLbDynamicGradient = t.CLbDynamicGradient;
  // discretisation
  CLbRampOmega = t.CLbRampOmega;
  CLbCheckRotorAcceleration = t.CLbCheckRotorAcceleration;
  CLbFixedDt = t.CLbFixedDt;
  CLTESTRUN = t.CLTESTRUN;
  CLEquilibriumCond = t.CLEquilibriumCond;
  CLGridSedCoeff = t.CLGridSedCoeff;
  CLbAutoGridSed = t.CLbAutoGridSed;
  CLbRunToEquilibrium = t.CLbRunToEquilibrium;
  CLbAutoSimMethod = t.CLbAutoSimMethod;
  CLMaxRelativeIncrease = t.CLMaxRelativeIncrease;
  CLMinRelativeIncrease = t.CLMinRelativeIncrease;
  CLDesiredRelativeIncrease = t.CLDesiredRelativeIncrease;
  CLUserRelativeIncrease = t.CLUserRelativeIncrease;
  CLnDefaultGridSize = t.CLnDefaultGridSize;
  CLoldgridsize = t.CLoldgridsize;
  CLbMovingGrid = t.CLbMovingGrid;
  CLbClaverieCN = t.CLbClaverieCN;
  CLdepletionratio = t.CLdepletionratio;
  CLRELCUTOFFLIM = t.CLRELCUTOFFLIM;
  CLbWithLowLimCutOffIfPossible = t.CLbWithLowLimCutOffIfPossible;
  CLAdjustMixLinFactor = t.CLAdjustMixLinFactor;
  CLTimestepAdjustFactor = t.CLTimestepAdjustFactor;
  CLSCHANGEMETHOD = t.CLSCHANGEMETHOD;
  CLSCHANGEMETHODOPT = t.CLSCHANGEMETHODOPT;
  CLff0 = t.CLff0;
  CLnGridSizeLowerLimit = t.CLnGridSizeLowerLimit;
  CLnGridSizeUpperLimit = t.CLnGridSizeUpperLimit;
  CLfGridSizePPS = t.CLfGridSizePPS;
  CLbAutoDynamicGridSize = t.CLbAutoDynamicGridSize;
  CLbOptimizeClaverieGrid = t.CLbOptimizeClaverieGrid;
  CLbForceShutOffBackDiffusion = t.CLbForceShutOffBackDiffusion;
  CLbSettingsMayShutOffBackDiffusion = t.CLbSettingsMayShutOffBackDiffusion;
  CLSettingsBackDiffusionLimit = t.CLSettingsBackDiffusionLimit;
  // validity, model, species
  bCLSimParamsLoadOK = t.bCLSimParamsLoadOK;
  bCLSimParamsLoadMeniscusOK = t.bCLSimParamsLoadMeniscusOK;
  bCLLammDiscLoadOK = t.bCLLammDiscLoadOK;
  bCLGlobalModelLoadOK = t.bCLGlobalModelLoadOK;
  bCLSelfAssocLoadOK = t.bCLSelfAssocLoadOK;
  bCLNonidLoadOK = t.bCLNonidLoadOK;
  CLbNonInteract = t.CLbNonInteract;
  CLbLocalSandD = t.CLbLocalSandD;
  CLbMonoDimer = t.CLbMonoDimer;
  CLbMonoTrimer = t.CLbMonoTrimer;
  CLbMonoDimerTetramer = t.CLbMonoDimerTetramer;
  CLbMonoTetraOctamer = t.CLbMonoTetraOctamer;
  CLbMonoDimerKin = t.CLbMonoDimerKin;
  CLbSingleNonidealSpec = t.CLbSingleNonidealSpec;
  CLbContiDistribSNonideal1DiscM = t.CLbContiDistribSNonideal1DiscM;
  bPolyNonid = t.bPolyNonid;
  CLbSelfAssociation = t.CLbSelfAssociation;
  CLbNonIdealInteract = t.CLbNonIdealInteract;
  CLSedCoeffMo = t.CLSedCoeffMo;
  CLDiffcoeffMo = t.CLDiffcoeffMo;
  CLSedcoeff = t.CLSedcoeff;
  CLDiffcoeff = t.CLDiffcoeff;
  CLMeniscus = t.CLMeniscus;
  CLBottom = t.CLBottom;
  CLIniUniConc = t.CLIniUniConc;
  CLAbsOffsetTime = t.CLAbsOffsetTime;
  CLFitLeftLim = t.CLFitLeftLim;
  CLFitRightLim = t.CLFitRightLim;
  CLParamsLoadErrorType = t.CLParamsLoadErrorType;
  CLbDepletionStopped = t.CLbDepletionStopped;
  // physical conditions
  CLTEMPERATURE = t.CLTEMPERATURE;
  CLVBAR = t.CLVBAR;
  CLBUFFERDENSITY = t.CLBUFFERDENSITY;
  CLRELVISCOSITY = t.CLRELVISCOSITY;
  CLVBARRHO = t.CLVBARRHO;
  // fluorescence optics and photobleaching
  bCLwithFloMagGradient = t.bCLwithFloMagGradient;
  CLFloMagGradientDelta = t.CLFloMagGradientDelta;
  bCLwithFloMagDrift = t.bCLwithFloMagDrift;
  iFloWl = t.iFloWl;
  bFloMagDriftLinear = t.bFloMagDriftLinear;
  CLFloMagDriftLinearPerSec = t.CLFloMagDriftLinearPerSec;
  bFloMagDriftExponential = t.bFloMagDriftExponential;
  CLFloMagDriftExpFactorPerSec = t.CLFloMagDriftExpFactorPerSec;
  CLFloMagDriftExpMaxAmp = t.CLFloMagDriftExpMaxAmp;
  bCLWithFloMagShadow = t.bCLWithFloMagShadow;
  CLFloMagShadow = t.CLFloMagShadow;
  bCLwithFloConvolution = t.bCLwithFloConvolution;
  CLFloMagConvolution = t.CLFloMagConvolution;
  CLFloMagConvolutionDistFactor = t.CLFloMagConvolutionDistFactor;
  iCheckedDataEquidistant = t.iCheckedDataEquidistant;
  iConvolutionMen = t.iConvolutionMen;
  iConvolutionBot = t.iConvolutionBot;
  bSecondSignalState = t.bSecondSignalState;
  BurnStartTime = t.BurnStartTime;
  BurnEndTime = t.BurnEndTime;
  BurnResetTime = t.BurnResetTime;
  BurnBeamWidth = t.BurnBeamWidth;
  BurnRate = t.BurnRate;
  BurnDepth = t.BurnDepth;
  BurnCenterRadius = t.BurnCenterRadius;
  BurnZone = t.BurnZone;
  BurnAsym = t.BurnAsym;
  BurnCenterRadius2 = t.BurnCenterRadius2;
  BurnZone2 = t.BurnZone2;
  BurnRate2Fract = t.BurnRate2Fract;
  BurningMaxDt = t.BurningMaxDt;
  ExternalUpperlimitdt = t.ExternalUpperlimitdt;
  CLbExternControlUpperlimitdt = t.CLbExternControlUpperlimitdt;
  // the variable-speed schedule
  if (CLspeedchangetimes) {
    free_dvector(CLspeedchangetimes, 1, CLnspeeds);
    free_dvector(CLendspeedchangetimes, 1, CLnspeeds);
    free_dvector(CLnewspeeds, 1, CLnspeeds);
    free_dvector(CLspeedchangeaccel, 1, CLnspeeds);
    CLspeedchangetimes = CLendspeedchangetimes = CLnewspeeds = CLspeedchangeaccel = nullptr;
  }
  CLVariableRotorSpeed = t.CLVariableRotorSpeed && t.CLnspeeds > 0 && t.CLspeedchangetimes;
  CLnspeeds = CLVariableRotorSpeed ? t.CLnspeeds : 0;
  CLVarSpeedShutOffDiffThreshold = t.CLVarSpeedShutOffDiffThreshold;
  if (CLVariableRotorSpeed) {
    int n = CLnspeeds;
    CLspeedchangetimes = dvector(1, n);
    CLendspeedchangetimes = dvector(1, n);
    CLnewspeeds = dvector(1, n);
    CLspeedchangeaccel = dvector(1, n);
    for (int k = 1; k <= n; k++) {
      CLspeedchangetimes[k] = t.CLspeedchangetimes[k];
      CLendspeedchangetimes[k] = t.CLendspeedchangetimes[k];
      CLnewspeeds[k] = t.CLnewspeeds[k];
      CLspeedchangeaccel[k] = t.CLspeedchangeaccel[k];
    }
  }
  // owned copies
  CLbSpatialNonuniformInitial = false;
  if (t.CLbSpatialNonuniformInitial && t.CLdInitialConcentrationProfile) {
    ReplaceInitialProfile(CLdInitialConcentrationProfile, CLdInitialConcentrationProfileGrid,
                          CLnInitialConcentrationProfileGridN,
                          t.CLnInitialConcentrationProfileGridN,
                          t.CLdInitialConcentrationProfileGrid, t.CLdInitialConcentrationProfile);
    CLbSpatialNonuniformInitial = true;
  }
  delete pFlo;
  pFlo = nullptr;
  if (t.pFlo) {
    pFlo = new CFluorophore;
    t.pFlo->CopyFloTo(pFlo);
  }
  if (pFloMagConvolutionVector) free_vector(pFloMagConvolutionVector, 0, iFloMagConvolutionVector);
  pFloMagConvolutionVector = nullptr;
  iFloMagConvolutionVector = 0;
  if (t.pFloMagConvolutionVector) {
    iFloMagConvolutionVector = t.iFloMagConvolutionVector;
    pFloMagConvolutionVector = vector(0, iFloMagConvolutionVector);
    for (int i = 0; i <= iFloMagConvolutionVector; i++)
      pFloMagConvolutionVector[i] = t.pFloMagConvolutionVector[i];
  }
  bInitialBurned = false;
  if (t.bInitialBurned && t.pInitialBurnVec)
    LoadInitialBurnParameters(t.InitialBurnnGrid, t.pInitialBurnVecRad, t.pInitialBurnVec);
  CLFreeTmpOutput();
  BuildTmpOutput(this, &CLammIdeal::CLAllocTmpOutput);
}

int CLammIdeal::CLInitializeIterationVectors() {
  if (CLnGridSize <= 0) return 0;
  if (!CLitervecalloc) {
    int n = CLnGridSize;
    for (auto pm : kSingleVectors) this->*pm = dvector(0, n);
    CLblock5_ = dvector(0, kNBlock5 * (n + 1) - 1);
    for (int k = 0; k < kNBlock5; k++) this->*kBlock5[k] = CLblock5_ + k * (n + 1);
    if (bSecondSignalState) {
      CLFreeDark = dvector(0, n);
      CLOldFreeDark = dvector(0, n);
    }
    if (CLbMovingGrid) {
      CLblockMH_ = dvector(0, kNBlockMH * (n + 1) - 1);
      for (int k = 0; k < kNBlockMH; k++) this->*kBlockMH[k] = CLblockMH_ + k * (n + 1);
      CLphiNEXTsub = CLEdiagminus1;
      CLphiNEXTdiag = CLvol;
      CLphiNEXTup = CLEdiagadd1;
    }
    CLallocN_ = n;
    CLoldgridsize = n;
    CLitervecalloc = 1;
  }
  CLChangeBottomPos();
  return 1;
}

void CLammIdeal::CLRemoveIterationVectors() {
  int n = CLallocN_;
  for (auto pm : kSingleVectors) {
    if (this->*pm) free_dvector(this->*pm, 0, n);
    this->*pm = nullptr;
  }
  if (CLblock5_) free_dvector(CLblock5_, 0, kNBlock5 * (n + 1) - 1);
  CLblock5_ = nullptr;
  for (auto pm : kBlock5) this->*pm = nullptr;
  if (CLFreeDark) free_dvector(CLFreeDark, 0, n);
  if (CLOldFreeDark) free_dvector(CLOldFreeDark, 0, n);
  CLFreeDark = CLOldFreeDark = nullptr;
  if (CLblockMH_) free_dvector(CLblockMH_, 0, kNBlockMH * (n + 1) - 1);
  CLblockMH_ = nullptr;
  for (auto pm : kBlockMH) this->*pm = nullptr;
  CLphiNEXTsub = CLphiNEXTdiag = CLphiNEXTup = nullptr;
  CLitervecalloc = 0;
  CLallocN_ = 0;
}

bool CLammIdeal::CLChangeNGrid(int newgrid) {
  if (!CLitervecalloc) return false;
  CLRemoveIterationVectors();
  CLnGridSize = newgrid;
  return CLInitializeIterationVectors() == 1;
}

void CLammIdeal::CLDeallocateSpace() { CLRemoveIterationVectors(); }
