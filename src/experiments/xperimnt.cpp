// Construction, data loading by method, and the work areas the experiment owns itself:
// spectral-change arrays, the reacting-species table and the partial derivatives.
#include "experiments/xperimnt.h"

#include <cstring>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xploadutil.h"
#include "kit/nrutil.h"
#include "parameters/ormodels.h"

const int NEXTRACONCS = 3;
// Length of all four spectral tables. Allocation, copying and release use this constant, so the
// tables must not be given another size anywhere.
const int NMAXSpectralChanges = 10;
const float defaultconc = 5e-6f;

// Counts the living experiments: the constructor adds one and the destructor takes one away.
int CExperiment::nExperiments = 0;
bool CExperiment::bShowStacked = true;
int CExperiment::AllXFrameRight = 985;
int CExperiment::AllXFrameLeft = 50;
int CExperiment::AllXFrameTop = 25;
int CExperiment::AllXFrameBottom = 950;
int CExperiment::AllXFrameHorSpacing = 60;
bool CExperiment::bResidualsLinkScaletoDataPlot = true;
int CExperiment::AllXVerticalDist = 30;
int CExperiment::AllXVerticalDistAlt = -1;
int CExperiment::AllXVerticalPlotDist = 30;
float CExperiment::DataToResRatio = 4.0f;
int CExperiment::nglobres = 0;
int CExperiment::nglobresapp = 0;
double CExperiment::globredchisq = 0.0;
double CExperiment::globssr = 0.0;

// Three closed ranges of the enumeration, so the answer depends on the order of the DATATYPE
// values. A new kind inserted inside a range counts as an isotherm without any change here.
bool IsIsothermKind(DATATYPE t) {
  return (t >= SWISOTHERMDATA && t <= GILBERTPOPISO) ||
         (t >= SURFTITRATION && t <= FLUORQUENCHISOTHERM) ||
         (t >= SWCOMPLEXISOTHERM && t <= SWLIMITSISOTHERM);
}

// Clearing the bytes has to come first, as it would wipe whatever was set before. The class must
// therefore stay free of virtual functions and of members with constructors of their own, such as
// a std::string.
CExperiment::CExperiment() {
  // Every field starts at zero, false or null; the record holds only scalars, pointers and
  // plain records, so clearing its bytes is that state.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  Comment = new char[1000];
  Comment[0] = '\0';
  ExperimentFileName = new char[260];
  std::strcpy(ExperimentFileName, "not saved");
  XFrameLeft = 75;
  XFrameRight = 975;
  XDataFrameTop = 50;
  XDataFrameBottom = 475;
  XResFrameTop = 550;
  XResFrameBottom = 950;
  bShowExperiment = true;
  DataType = NODATA;
  ExperimentType = NONE;
  bConstantInitial = true;
  bDataIsOriginal = true;
  bITCRecalcConcs = true;
  bITCUnmixedNeck = true;
  ITCLocalMaxIncomp = 1.0f;
  QFluorescenceRatio = 1.0f;
  ITCSyringConcCorrFactor = 1.0f;
  ITCCellConcCorrFactor = 1.0f;
  bAIsAbzissa = true;
  bPlotIsothermInLogUnits = true;
  // The linear and logarithmic limits start out equal. The lower one is above zero because a
  // logarithmic axis cannot show zero.
  IsothermCMin = IsothermLogCMin = IsothermYMin = IsothermLogYMin = 0.001f;
  IsothermCMax = IsothermLogCMax = IsothermYMax = IsothermLogYMax = 1000.0f;
  fAverageTemperature = 4.0f;
  // 277 is the 4 degrees of the line above in kelvin, rounded; the two have to be changed
  // together.
  fRT = 277.0f * _GASCONSTANT_;
  fBufferDensity = STANDARDDENSITY;
  fBufferViscosity = STANDARDVISCOSITY;
  fBufferRelativeViscosity = 1.0f;
  VBAR = VBAR20;
  IniPolOrder = 1;
  INIEXTRADISTFACT = 1.0f;
  xConcentrationFactor = 1.0f;
  iStretchRefSet = 1;
  Centerpiece = DOUBLESECTOR;
  Rotor = NOROTOR;
  Pathlength = 1.2f;
  PBFsmax = 100.0f;
  xExtinctionCoeffA = xExtinctionCoeffB = xExtinctionCoeffC = xExtinctionCoeffD = 50000.0f;
  SWLIMITSISOTHERMsmin = 1.0f;
  SWLIMITSISOTHERMsmax = 10.0f;
  SWLIMITSISOTHERMslow = true;
  // The count including this experiment, so the first one gets 1. As the destructor counts down
  // again, the number is not a unique identifier.
  iExperimentNumber = ++nExperiments;
  ExperimentalNoise = 1.0;
  bNoiseIsDefault = false;
  bNoModelFit = false;
  WeightExperiment = 0.0;
  nlocres = 1;
  MCDCalculateNew = true;
  dMCDNEWeightSquare = 1.0;
  nVisualizePoints = 50;
  XPMAXSEDREACT = 15;
  XPMAXSEDREACTCOMPONENTS = 4;
  // These four small blocks exist for the whole life of the object, and the destructor releases
  // them without a null test.
  xpamatrix = matrix(1, 4, 1, 4);
  xpamatrix2 = matrix(1, 4, 1, 4);
  xpbmatrix = vector(1, 4);
  xpLammAvgs = vector(1, 4);
  bUseMonteCarloResiduals = true;
  flocextraweightfact = 1.0;
  bLEBSNeedNew = true;
  LEBS_NFILES = 50;
  LEBS_Omega = 50000.0f;
  fBufferIonizationEnthalpy = 1.22f;
  fBufferIonizationHeatCapacity = -0.045f;
  fpH = 7.5f;
  deltaHapplocal = -10.0f;
  DLSCoherenceAreas = 1.0;
}

// Derived results go before the data they were sized by, and the data before the settings.
// Pointers released in the loaded branch are set to null, because the common part below it tests
// some of them again.
CExperiment::~CExperiment() {
  // The free-species curves are released here too when the experiment goes with them shown.
  if (ppRVisualize || ppAVisualize) RemoveVisualizeFree();
  FreeMultiWLLocMatrices();
  if (bIsLoaded) {
    if (bSomeIsothermDataPointsExcluded) UpdateExcludedIsothermDataPoints(nullptr, 0, true);
    // Must run before FreeData, because the release reads NFILES and NDAT for its bounds.
    if (pppPartialDerivatives) FreePartialDerivatives();
    if (hNormalEquations) FreeNormalEquationData();
    if (ContiLammFitnmws) FreeContiLammFitData();
    if (MCDLammFitnmws) FreeMCDLammFitData();
    MCDFreeNormalEquationData(MCDNormalEquationnmws);
    MCDFreeGlobNormalEquationData(MCDGlobNormalEquationnmws);
    if (MCDLammNFlo) FreePrimaryLammFitDataFlo();
    RemoveLammSimData();
    FreeCommonData();
    FreeData();
    FreeIniData();
    if (pLocalConcentrations) free_vector(pLocalConcentrations, 1, 4);
    if (pLocalExtraConcs) free_vector(pLocalExtraConcs, 1, NEXTRACONCS);
    // Without these nulls the test further down would release the same blocks a second time.
    pLocalConcentrations = nullptr;
    pLocalExtraConcs = nullptr;
    bIsLoaded = false;
    bIsActive = false;
    DataType = NODATA;
  } else if (NFILES > 0) {
    // A load that failed half-way has already released its data; anything left goes here.
    FreeData();
  }
  // An experiment without data can still hold scan headers and a calibration copied from
  // another's settings.
  delete[] pAllParams;
  pAllParams = nullptr;
  XPFreeCalibration(*this);
  XPDeAllocateSedReactSpecTable();
  delete[] Comment;
  delete[] ExperimentFileName;
  Comment = ExperimentFileName = nullptr;
  DeAllocateSpectralChangeArrays();
  if (pLocalConcentrations) free_vector(pLocalConcentrations, 1, 4);
  if (pLocalExtraConcs) free_vector(pLocalExtraConcs, 1, NEXTRACONCS);
  FreeMolarRatios();
  free_matrix(xpamatrix, 1, 4, 1, 4);
  free_matrix(xpamatrix2, 1, 4, 1, 4);
  free_vector(xpbmatrix, 1, 4);
  free_vector(xpLammAvgs, 1, 4);
  bKnowExperimentFileName = false;
  --nExperiments;
  // No slot of the collection keeps pointing at a destroyed experiment (the distribution work
  // space and the explorers find their experiments through the slots).
  if (ppAllExperiments)
    for (int i = 1; i <= iMaxExp; ++i)
      if (ppAllExperiments[i] == this) ppAllExperiments[i] = nullptr;
}

// The type selects the loader, and the common defaults are set only after it succeeds. On failure
// the function returns false with ExperimentType already changed; NONE and unknown types return
// before anything is touched.
bool CExperiment::LoadData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory,
                           const char* DataFileNames, EXPERIMENTTYPE type) {
  if (type == NONE) return false;
  bool ok = false;
  switch (type) {
    case SEDVELOCITY:
    case SEDEQUILIBRIUM:
    case MULTISEDEQ:
    case ELECTROPHORESIS:
      bValidatePathFix = (type != SEDVELOCITY);
      ExperimentType = type;
      ok = LoadVUZData(pTWindow, pLoadDataDirectory, DataFileNames);
      break;
    case DLS:
      bValidatePathFix = true;
      ExperimentType = type;
      // Only DLS has its data kind fixed before loading; the other cases set no DataType here.
      DataType = AUTOCORRELATIONFCT;
      ok = LoadDLSData(pTWindow, pLoadDataDirectory, DataFileNames);
      break;
    case ISOTHERM:
    case SURFBIND:
    case SPRSOLCOMP:
    case SPECTROSCOPY:
    case ANISOTROPY:
      bValidatePathFix = true;
      ExperimentType = type;
      ok = LoadIsothermData(pTWindow, pLoadDataDirectory, DataFileNames);
      break;
    case ITC:
      bValidatePathFix = true;
      ExperimentType = type;
      ok = LoadITCData(pTWindow, pLoadDataDirectory, DataFileNames);
      break;
    default:
      return false;  // unknown type: the experiment stays as it is
  }
  if (!ok) return false;

  // Comes after the loader because the defaults depend on DataType, and for fluorescence quenching
  // also on the loaded points.
  SetLoadDefaults();
  return true;
}

// The concentration blocks are replaced and not just reset, so the function can run on an
// experiment that already has them.
void CExperiment::SetLoadDefaults() {
  bIsActive = true;
  if (pLocalConcentrations) free_vector(pLocalConcentrations, 1, 4);
  if (pLocalExtraConcs) free_vector(pLocalExtraConcs, 1, NEXTRACONCS);
  pLocalConcentrations = vector(1, 4);
  for (int i = 1; i <= 4; ++i) pLocalConcentrations[i] = 1e-6f;
  pLocalExtraConcs = vector(1, NEXTRACONCS);
  ReplaceMolarRatios(4, 1.0f);
  // Overrides the first of the values just set, so it has to follow the loop.
  if (bNonIdealSedimentation) pLocalConcentrations[1] = 1.0f;

  // Three groups: the first switches on both noise fits and the varying baseline, the isotherm
  // kinds switch all three off, and the rest, absorbance scans for example, vary only the
  // baseline.
  switch (DataType) {
    case INTERFERENCE:
    case ELECTROPHORESISDATA:
    case FLUORESCENCEDATA:
      blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = true;
      break;
    case SWISOTHERMDATA:
    case MWISOTHERMDATA:
    case PPOPISOTHERM:
    case GILBERTSWFASTISO:
    case GILBERTPOPISO:
    case SURFTITRATION:
    case SURFCOMPISOTHERM:
    case ANISOTROPISOTHERM:
    case FLUORQUENCHISOTHERM:
    case SWCOMPLEXISOTHERM:
    case SIGFRACTCOMPLEXISOTHERM:
    case SWLIMITSISOTHERM:
      blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = false;
      break;
    default:
      blocalFitTimeIndepNoise = blocalFitRINoise = false;
      blocalAutoVaryBaseline = true;
      break;
  }

  // Keeps a copy of the signal as loaded in ppADataRef[1], apart from the working values in
  // ppAData[1]. The slot array is created first if the loader did not make one.
  if (DataType == FLUORQUENCHISOTHERM && NFILES >= 1 && ppAData && ppAData[1]) {
    if (!ppADataRef) {
      ppADataRef = new float*[NFILES + 1];
      for (int f = 0; f <= NFILES; ++f) ppADataRef[f] = nullptr;
    }
    if (ppADataRef[1]) free_vector(ppADataRef[1], 1, NDAT[1]);
    ppADataRef[1] = vector(1, NDAT[1]);
    for (int i = 1; i <= NDAT[1]; ++i) ppADataRef[1][i] = ppAData[1][i];
    bDataIsOriginal = true;
    bNormalizeSpectroscopyData = false;
    bNoIsothermAveragingForSpectroscopy = true;
  }
  if (DataType == ANISOTROPISOTHERM) bAnisotropyIsothermAveraging = true;
  if (DataType == ANISOTROPISOTHERM || DataType == FLUORQUENCHISOTHERM ||
      DataType == SWLIMITSISOTHERM)
    InitializeSpectralChangeArrays();
}

// Each array is tested separately, so repeated calls neither leak nor overwrite existing values. A
// new pSpectralChanges starts at 1 for SWLIMITSISOTHERM and at 0 for the other kinds.
void CExperiment::InitializeSpectralChangeArrays() {
  if (!pSpectralChanges) {
    pSpectralChanges = vector(1, NMAXSpectralChanges);
    float v = DataType == SWLIMITSISOTHERM ? 1.0f : 0.0f;
    for (int j = 1; j <= NMAXSpectralChanges; ++j) pSpectralChanges[j] = v;
  }
  if (!piFitSpectralChanges) piFitSpectralChanges = ivector(1, NMAXSpectralChanges);
  if (!LocalAnisotropySpecies) LocalAnisotropySpecies = vector(1, NMAXSpectralChanges);
  if (!pFitLocalAnisotropySpecies) pFitLocalAnisotropySpecies = ivector(1, NMAXSpectralChanges);
}

void CExperiment::DeAllocateSpectralChangeArrays() {
  if (pSpectralChanges) free_vector(pSpectralChanges, 1, NMAXSpectralChanges);
  if (piFitSpectralChanges) free_ivector(piFitSpectralChanges, 1, NMAXSpectralChanges);
  if (LocalAnisotropySpecies) free_vector(LocalAnisotropySpecies, 1, NMAXSpectralChanges);
  if (pFitLocalAnisotropySpecies) free_ivector(pFitLocalAnisotropySpecies, 1, NMAXSpectralChanges);
  // The nulls make a second call harmless and let InitializeSpectralChangeArrays allocate again.
  pSpectralChanges = nullptr;
  piFitSpectralChanges = nullptr;
  LocalAnisotropySpecies = nullptr;
  pFitLocalAnisotropySpecies = nullptr;
}

// Returns 1 whether or not it allocates. A table made for 15 species stays at 15 when 30 are
// requested later; it has to be released first to grow.
int CExperiment::XPAllocateSedReactSpecTable(int maxsedreact, int maxsedreactcomponents) {
  if (XPbSedReactSpecVecsAllocated) {
    // The table keeps the capacities it was allocated with; they are what its release needs.
    return 1;
  }
  XPMAXSEDREACT = maxsedreact;
  XPMAXSEDREACTCOMPONENTS = maxsedreactcomponents;
  // Holds the addresses of the member pointers, so the loop can set the members themselves. The
  // list must match the one in XPDeAllocateSedReactSpecTable, or a vector is leaked.
  double** species[] = {&XPSvecSpecies,       &XPDvecSpecies,       &XPMvecSpecies,
                        &XPExtivecSpecies,    &XPStoich1vecSpecies, &XPStoich2vecSpecies,
                        &XPkonvecSpecies,     &XPkoffvecSpecies,    &XPKDvecspecies,
                        &XPKAvecspecies,      &XPSedReactIniMolarconcs};
  for (double** p : species) *p = dvector(1, maxsedreact);
  XPSedReactIniConcsTot = dvector(1, maxsedreactcomponents);
  XPTotalMassComponents = dvector(1, maxsedreactcomponents);
  XPSpeciesContentOfComponents = dmatrix(1, maxsedreact, 1, maxsedreactcomponents);
  XPkoffIntoSpeciesMat = dmatrix(1, maxsedreact, 1, maxsedreact);
  XPbSedReactSpecVecsAllocated = true;
  return 1;
}

void CExperiment::XPDeAllocateSedReactSpecTable() {
  // The destructor calls this unconditionally, so the flag has to stop it when no table was made.
  if (!XPbSedReactSpecVecsAllocated) return;
  double** species[] = {&XPSvecSpecies,       &XPDvecSpecies,       &XPMvecSpecies,
                        &XPExtivecSpecies,    &XPStoich1vecSpecies, &XPStoich2vecSpecies,
                        &XPkonvecSpecies,     &XPkoffvecSpecies,    &XPKDvecspecies,
                        &XPKAvecspecies,      &XPSedReactIniMolarconcs};
  for (double** p : species) {
    free_dvector(*p, 1, XPMAXSEDREACT);
    *p = nullptr;
  }
  free_dvector(XPSedReactIniConcsTot, 1, XPMAXSEDREACTCOMPONENTS);
  free_dvector(XPTotalMassComponents, 1, XPMAXSEDREACTCOMPONENTS);
  free_dmatrix(XPSpeciesContentOfComponents, 1, XPMAXSEDREACT, 1, XPMAXSEDREACTCOMPONENTS);
  free_dmatrix(XPkoffIntoSpeciesMat, 1, XPMAXSEDREACT, 1, XPMAXSEDREACT);
  XPSedReactIniConcsTot = XPTotalMassComponents = nullptr;
  XPSpeciesContentOfComponents = XPkoffIntoSpeciesMat = nullptr;
  XPbSedReactSpecVecsAllocated = false;
}

// NFILES and NDAT must be final. The index order is data set, parameter, point: with ndim = 3 and
// 100 points, each data set gets a 3 by 100 matrix and a reference vector of 100.
bool CExperiment::AllocatePartialDerivatives(int ndim) {
  if (pppPartialDerivatives) FreePartialDerivatives();
  PartialDerivativesDim = ndim;
  pppPartialDerivatives = new float**[NFILES + 1];
  ppRefForPartialDif = new float*[NFILES + 1];
  pppPartialDerivatives[0] = nullptr;
  ppRefForPartialDif[0] = nullptr;
  for (int f = 1; f <= NFILES; ++f) {
    pppPartialDerivatives[f] = matrix(1, ndim, 1, NDAT[f]);
    ppRefForPartialDif[f] = vector(1, NDAT[f]);
  }
  return true;
}

// Uses the current NFILES and NDAT and the stored dimension as bounds, so it must run before any
// of them changes. With nothing allocated it only resets the fields.
bool CExperiment::FreePartialDerivatives() {
  if (pppPartialDerivatives) {
    for (int f = 1; f <= NFILES; ++f) {
      free_matrix(pppPartialDerivatives[f], 1, PartialDerivativesDim, 1, NDAT[f]);
      free_vector(ppRefForPartialDif[f], 1, NDAT[f]);
    }
  }
  delete[] pppPartialDerivatives;
  delete[] ppRefForPartialDif;
  pppPartialDerivatives = nullptr;
  ppRefForPartialDif = nullptr;
  PartialDerivativesDim = 0;
  return true;
}
