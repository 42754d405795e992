// Copies of experiment settings, and the empty data structures of a synthetic experiment that
// the simulation tools fill.
#include "experiments/xpcopies.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "experiments/xperimnt.h"
#include "experiments/xploadutil.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "parameters/ormodels.h"
#include "shell/settings.h"

// Plain assignment between two pointers that must be named fromXP and toXP. It suits fields held
// by value; a pointer field passed here would leave both experiments holding one block, so the
// tables further down are duplicated by their own code.
#define COPYFIELD(f) toXP->f = fromXP->f

// Fields are assigned one by one, so a new ITC setting reaches a copy only when a line for it is
// added here. The injection tables ITCinjvol, ITCinjconc and ITCcellconc are not among them.
void CopyXpITCParameters(CExperiment* fromXP, CExperiment* toXP) {
  if (!fromXP || !toXP) return;
  COPYFIELD(bBufferCorrectionsMade);
  COPYFIELD(bDataIsOriginal);
  COPYFIELD(bITCTitrateBintoA);
  COPYFIELD(bITCTitrateAintoB);
  COPYFIELD(bITCTitrateCintoAB);
  COPYFIELD(bITCTitrateABintoC);
  COPYFIELD(bITCTitrateBintoAC);
  COPYFIELD(bITCTitrateAintoBC);
  COPYFIELD(bITCTitrateAintoBCD);
  COPYFIELD(bITCTitrateACintoB);
  COPYFIELD(bITCTitrateBCintoA);
  COPYFIELD(bITCTitrateBCintoAC);
  COPYFIELD(bITCTitrateCintoA);
  COPYFIELD(bITCTitrateAintoC);
  COPYFIELD(bITCTitrateBintoC);
  COPYFIELD(bITCTitrateCintoB);
  COPYFIELD(ITCTripleIniCtoARatio);
  COPYFIELD(ITCTripleIniCtoBRatio);
  COPYFIELD(ITCTripleIniDtoBRatio);
  COPYFIELD(ITCTripleIniBtoARatio);
  COPYFIELD(ITCTripleIniCtoBSyringeRatio);
  COPYFIELD(ITCcellvolume);
  COPYFIELD(ITCInicellconc);
  COPYFIELD(ITCsyringconc);
  COPYFIELD(ITCSyringConcCorrFactor);
  COPYFIELD(ITCCellConcCorrFactor);
  COPYFIELD(bFitITCSyringConcCorrGlobal);
  COPYFIELD(bFitITCSyringConcCorrLocal);
  COPYFIELD(bFitITCCellConcCorrLocal);
  COPYFIELD(bFitITCCellConcCorrGlobal);
  COPYFIELD(bITCRecalcConcs);
  COPYFIELD(bITCStoredConcs);
  COPYFIELD(bITCUnmixedNeck);
  COPYFIELD(bITCwasSIM);
  COPYFIELD(bITCLocalIncompA);
  COPYFIELD(bITCLocalIncompB);
  COPYFIELD(bITCLocalIncompC);
  COPYFIELD(bITCLocalIncompD);
  COPYFIELD(ITCLocalMaxIncomp);
  COPYFIELD(ITCLocalIncompA);
  COPYFIELD(ITCLocalIncompB);
  COPYFIELD(ITCLocalIncompC);
  COPYFIELD(ITCLocalIncompD);
  COPYFIELD(FitITCLocalIncompA);
  COPYFIELD(FitITCLocalIncompB);
  COPYFIELD(FitITCLocalIncompC);
  COPYFIELD(FitITCLocalIncompD);
  COPYFIELD(FitITCBaselineSlope);
  COPYFIELD(ITCBaselineSlope);
  // fRT travels with the temperature it belongs to, so nothing is recomputed here; copying only
  // one of the two would leave them inconsistent.
  COPYFIELD(fRT);
  COPYFIELD(fAverageTemperature);
  COPYFIELD(xBaseline);
  COPYFIELD(WeightExperiment);
  COPYFIELD(ExperimentalNoise);
  COPYFIELD(bNoiseIsDefault);
  COPYFIELD(blocalAutoVaryBaseline);
  COPYFIELD(bUseMonteCarloNoise);
  COPYFIELD(bUseMonteCarloResiduals);
  COPYFIELD(MonteCarloNoise);
  COPYFIELD(bMultiplyWeightSqrtNxN1);
  COPYFIELD(flocextraweightfact);
  COPYFIELD(bAllComponentCZero);
  COPYFIELD(bAllComponentDZero);
  COPYFIELD(fBufferIonizationEnthalpy);
  COPYFIELD(fBufferIonizationHeatCapacity);
  COPYFIELD(fpH);
  COPYFIELD(fCosolventConc);
  COPYFIELD(deltaHapplocal);
  COPYFIELD(VarydeltaHapplocal);
  COPYFIELD(nProtonslocal);
  COPYFIELD(logKapplocal);
  COPYFIELD(ITCBaseline);
  COPYFIELD(VaryITCBaseline);
}

namespace {

// The result is indexed 1..n and belongs to the caller, who releases it with free_vector for float
// or free_ivector for int. Another element type does not compile, since the second branch yields
// an int pointer.
template <typename T>
T* CopyOfVector(const T* src, int n) {
  T* v = nullptr;
  // The branch for the other type is discarded at compile time. With an ordinary if both would
  // have to compile, and an int pointer cannot be assigned to a float pointer.
  if constexpr (std::is_same_v<T, float>)
    v = vector(1, n);
  else
    v = ivector(1, n);
  for (int j = 1; j <= n; ++j) v[j] = src[j];
  return v;
}

// Replaces `dst` (of NMAXSpectralChanges slots) by a copy of `src` when the source has one.
template <typename T>
void CopySpectralTable(T*& dst, const T* src) {
  // A source without a table leaves the target's own table in place instead of clearing it.
  if (!src) return;
  if (dst) {
    if constexpr (std::is_same_v<T, float>)
      free_vector(dst, 1, NMAXSpectralChanges);
    else
      free_ivector(dst, 1, NMAXSpectralChanges);
  }
  // dst is a reference to the experiment's own pointer, so this assignment updates the field
  // itself. The old block had to be released first, as its address is lost here.
  dst = CopyOfVector(src, NMAXSpectralChanges);
}

}  // namespace

// Scalars are assigned directly, while the calibration, scan headers and spectral tables are
// duplicated, so each experiment can release its own. NFILES is not copied: the target keeps its
// own count of data sets, and its calibration tables are sized by it.
void CopyXpParametersButNoDataNoPlots(CExperiment* fromXP, CExperiment* toXP) {
  COPYFIELD(bPaintFit);
  COPYFIELD(bShowExperiment);
  COPYFIELD(bBufferCorrectionsMade);
  COPYFIELD(DataType);
  COPYFIELD(ExperimentType);
  COPYFIELD(bExperimentalInitial);
  COPYFIELD(bConstantInitial);
  COPYFIELD(bFirstIsIni);
  COPYFIELD(bNormalizeSpectroscopyData);

  // The calibration of an SPR competition experiment: its first data set, as the target's only.
  if (fromXP->CalibNDAT && fromXP->ppCalibAnalyteConc && fromXP->ppCalibSignal &&
      fromXP->ppCalibAnalyteConc[1] && fromXP->ppCalibSignal[1]) {
    // The target's own tables go first; the new ones cover every data set it may hold.
    const int n = fromXP->CalibNDAT[1];
    XPFreeCalibration(*toXP);
    // At least one slot is needed because entry 1 is written below even when the target has no
    // data sets yet. With NFILES = 3 and n = 12 the counts end up as 12, 0, 0.
    const int sets = std::max(toXP->NFILES, 1);
    toXP->CalibNDAT = ivector(1, sets);
    for (int f = 1; f <= sets; ++f) toXP->CalibNDAT[f] = 0;
    toXP->CalibNDAT[1] = n;
    toXP->ppCalibAnalyteConc = XPNewPointerArray<float*>(sets);
    toXP->ppCalibSignal = XPNewPointerArray<float*>(sets);
    toXP->ppCalibAnalyteConc[1] = CopyOfVector(fromXP->ppCalibAnalyteConc[1], n);
    toXP->ppCalibSignal[1] = CopyOfVector(fromXP->ppCalibSignal[1], n);
  }

  // Scan headers: only into a target that has none.
  if (fromXP->pAllParams && !toXP->pAllParams) {
    // The empty parentheses value-initialise the records, which for plain records means zeros, so
    // members not copied below, such as commentline, hold no garbage. Headers count from 1, hence
    // the extra entry; the destructor releases the array with delete[].
    toXP->pAllParams = new XLAPARAMETER[fromXP->NFILES + 1]();
    for (int f = 1; f <= fromXP->NFILES; ++f) {
      const XLAPARAMETER& s = fromXP->pAllParams[f];
      XLAPARAMETER& d = toXP->pAllParams[f];
      d.ScanType = s.ScanType;
      d.cell = s.cell;
      d.Temperature = s.Temperature;
      d.Omega = s.Omega;
      d.ElapsedSeconds = s.ElapsedSeconds;
      d.OmegaSquareT = s.OmegaSquareT;
      d.Wavelength = s.Wavelength;
      d.nAverages = s.nAverages;
      d.nPoints = s.nPoints;
      d.RealTime = s.RealTime;
      d.Accelerationdwdt = s.Accelerationdwdt;
      d.AccelerationTime = s.AccelerationTime;
      d.couldreadftime = s.couldreadftime;
    }
  }

  // Some fields, such as bBufferCorrectionsMade and the Monte Carlo settings, are assigned both
  // there and in this function. The source does not change in between, so the order of the two
  // assignments does not matter.
  CopyXpITCParameters(fromXP, toXP);

  COPYFIELD(ITCsyingeconcIniRef);
  COPYFIELD(QFluorescenceRatio);
  COPYFIELD(bAIsAbzissa);
  COPYFIELD(bBIsAbzissa);
  COPYFIELD(bCIsAbzissa);
  COPYFIELD(bDIsAbzissa);
  COPYFIELD(bPlotIsothermInLogUnits);
  COPYFIELD(bSwIsothermAInvisible);
  COPYFIELD(SurfCompBindFreeA);
  COPYFIELD(SurfCompBindFreeB);
  COPYFIELD(SurfCompBindFreeC);
  COPYFIELD(IsothermCMin);
  COPYFIELD(IsothermCMax);
  COPYFIELD(IsothermLogCMin);
  COPYFIELD(IsothermLogCMax);
  COPYFIELD(IsothermYMin);
  COPYFIELD(IsothermYMax);
  COPYFIELD(IsothermLogYMin);
  COPYFIELD(IsothermLogYMax);
  COPYFIELD(PCIsoNComp);
  COPYFIELD(PCIsoNSpec);
  COPYFIELD(fBufferDensity);
  COPYFIELD(fBufferViscosity);
  COPYFIELD(fBufferRelativeViscosity);
  COPYFIELD(bBufferStandardConditionsWarned);
  COPYFIELD(VBAR);
  COPYFIELD(bContainsNoBackdiffusion);
  COPYFIELD(IniPolOrder);
  COPYFIELD(INIEXTRADISTFACT);
  COPYFIELD(FitLeftLim);
  COPYFIELD(FitRightLim);
  COPYFIELD(bNoLimitError);
  COPYFIELD(Meniscus);
  COPYFIELD(Bottom);
  COPYFIELD(xConcentrationFactor);
  COPYFIELD(Centerpiece);
  COPYFIELD(Pathlength);
  COPYFIELD(Rotor);
  COPYFIELD(bCorrectRotorStretchTI);
  COPYFIELD(bCorrectRotorStretchMC);
  COPYFIELD(iStretchRefSet);
  COPYFIELD(imaxStretch);
  COPYFIELD(fmaxStretch);
  COPYFIELD(bPartialBoundaryFit);
  COPYFIELD(PBFsmin);
  COPYFIELD(PBFsmax);
  COPYFIELD(xExtinctionCoeffA);
  COPYFIELD(xExtinctionCoeffB);
  COPYFIELD(bVaryExtinctionCoeffA);
  COPYFIELD(bVaryExtinctionCoeffB);
  COPYFIELD(xExtinctionCoeffC);
  COPYFIELD(bVaryExtinctionCoeffC);
  COPYFIELD(xExtinctionCoeffD);
  COPYFIELD(bVaryExtinctionCoeffD);
  COPYFIELD(SWLIMITSISOTHERMsmin);
  COPYFIELD(SWLIMITSISOTHERMsmax);
  COPYFIELD(SWLIMITSISOTHERMslow);
  COPYFIELD(SWLIMITSISOTHERMfast);
  COPYFIELD(SWLIMITSISOTHERMsignaliso);
  COPYFIELD(MAXMENISCUS);
  COPYFIELD(MINMENISCUS);
  COPYFIELD(MAXBOTTOM);
  COPYFIELD(MINBOTTOM);
  COPYFIELD(bMenBotConstraintWarned);
  COPYFIELD(fFitAbsTotal);
  COPYFIELD(nFitTotal);
  COPYFIELD(iCommonGridLeftLimInd);
  COPYFIELD(iCommonGridRightLimInd);
  COPYFIELD(blocalFitTimeIndepNoise);
  COPYFIELD(blocalFitRINoise);
  COPYFIELD(blocalVaryMeniscus);
  COPYFIELD(blocalVaryBottom);
  COPYFIELD(blocalVaryMeniscusWarned);
  COPYFIELD(VisualizeA);
  COPYFIELD(VisualizeB);
  COPYFIELD(VisualizeC);
  COPYFIELD(VisualizeAB);
  COPYFIELD(VisualizeABB);
  COPYFIELD(VisualizeABBB);
  COPYFIELD(VisualizeAABB);
  COPYFIELD(VisualizeAAB);
  COPYFIELD(VisualizeAA);
  COPYFIELD(VisualizeBB);
  COPYFIELD(VisualizeAAAA);
  COPYFIELD(VisualizeABC);
  COPYFIELD(VisualizeBA);
  COPYFIELD(VisualizeBAB);
  COPYFIELD(VisualizeAC);
  COPYFIELD(VisualizeCB);
  COPYFIELD(VisualizeBC);
  COPYFIELD(VisualizeBCB);
  COPYFIELD(VisualizeCA);
  COPYFIELD(VisualizeCAC);
  COPYFIELD(VisualizeBAC);
  COPYFIELD(VisualizeCAB);
  COPYFIELD(VisualizeSyringe);
  COPYFIELD(nVisualizePoints);

  // These are the same three kinds for which CreateDummyDataStructures and SetLoadDefaults set up
  // the spectral arrays; for other kinds the target's arrays stay untouched.
  const DATATYPE t = fromXP->DataType;
  if (t == ANISOTROPISOTHERM || t == FLUORQUENCHISOTHERM || t == SWLIMITSISOTHERM) {
    // Values and their fit flags are copied as a pair. If the source has only one of the two,
    // neither is taken, so the target never mixes its own flags with foreign values.
    if (fromXP->pSpectralChanges && fromXP->piFitSpectralChanges) {
      CopySpectralTable(toXP->pSpectralChanges, fromXP->pSpectralChanges);
      CopySpectralTable(toXP->piFitSpectralChanges, fromXP->piFitSpectralChanges);
    }
    if (fromXP->LocalAnisotropySpecies && fromXP->pFitLocalAnisotropySpecies) {
      CopySpectralTable(toXP->LocalAnisotropySpecies, fromXP->LocalAnisotropySpecies);
      CopySpectralTable(toXP->pFitLocalAnisotropySpecies, fromXP->pFitLocalAnisotropySpecies);
    }
  }

  COPYFIELD(SpecDataModel);
  COPYFIELD(bNoIsothermAveragingForSpectroscopy);
  COPYFIELD(bAnisotropyIsothermAveraging);
  COPYFIELD(bLocalAnisotropySpecies);
  COPYFIELD(bXpWithQuenchFactors);
  COPYFIELD(XPMAXSEDREACT);
  COPYFIELD(XPMAXSEDREACTCOMPONENTS);
  COPYFIELD(XPNSEDREACTSPECIES);
  COPYFIELD(XPNSEDREACTCOMPONENTS);
  COPYFIELD(XPCurrentComponent);
  COPYFIELD(bUseMonteCarloNoise);
  COPYFIELD(bUseMonteCarloResiduals);
  COPYFIELD(MonteCarloNoise);
  COPYFIELD(bWithHDExchange);
  COPYFIELD(HDExchangeDmolfract);
  COPYFIELD(bConcCorrectionLocalAllowed);
  COPYFIELD(DLSCoherenceAreas);
  COPYFIELD(bFitDLSCoherenceAreas);
  COPYFIELD(bIsFieldACF);
}

#undef COPYFIELD

namespace {

// Gives n + 1 null pointers, released with delete[]. Data sets count from 1, so slot 0 stays
// unused. The nulls matter: the scan branch of CreateDummyDataStructures tests a slot to see
// whether its view has already been made.
template <typename T>
T** NewSlots(int n) {
  T** p = new T*[n + 1];
  for (int i = 0; i <= n; ++i) p[i] = nullptr;
  return p;
}

// Both arrays are indexed 1..n, and the caller owns the result. With a null source the block is
// returned just as vector() delivers it, and a caller who needs particular values must write them.
float* NewFilled(const float* src, int n) {
  float* v = vector(1, n);
  if (src)
    for (int i = 1; i <= n; ++i) v[i] = src[i];
  return v;
}

// arr must be a block indexed from 1, as vector(1, n) returns it; the last argument passes that
// lower bound on.
CVector* NewView(float* arr, int n) {
  CVector* v = new CVector();
  v->UseNRCArray(arr, static_cast<unsigned int>(n), 1);
  return v;
}

// The extra byte holds the terminator: "dummy1.0" has 8 characters and takes 9 bytes. The text
// must not be null, and the result is released with delete[].
char* NewText(const char* s) {
  char* t = new char[std::strlen(s) + 1];
  std::strcpy(t, s);
  return t;
}

// Number of data sets and components of a synthetic shell by type and kind; false for a
// combination that has no shell.
struct DummyLayout {
  int nfiles = 1;
  int ncomp = -1;  // -1: PCIsoNComp unchanged
  int nspec = -1;  // -1: PCIsoNSpec unchanged
  // Selects the radial grid and the scan headers, and leaves out the concentration, smooth-curve
  // and confidence-limit tables that the other types get.
  bool scans = false;
  // Adds the injection tables and makes the point number the x value.
  bool itc = false;
};

// The first test that holds decides. A model that is none of the three interacting kinds counts as
// one component.
int ModelComponentCount() {
  if (IsTwoComponentInteractingSystem()) return 2;
  if (IsThreeComponentInteractingSystem()) return 3;
  if (IsQuadComponentInteractingSystem()) return 4;
  return 1;
}

// Fills *l from the type, the kind and the current model. The order of the tests matters: the
// general ISOTHERM branch accepts every kind, so the specific isotherm branches must stand before
// it. On false, *l keeps its defaults.
bool ChooseDummyLayout(EXPERIMENTTYPE e, DATATYPE t, int nfiles, int oldNFILES, DummyLayout* l) {
  const int nc = ModelComponentCount();
  if (e == SPRSOLCOMP && t == SURFCOMPISOTHERM) {
    l->ncomp = l->nspec = 2;
  } else if (e == SURFBIND && t == SURFTITRATION) {
    l->ncomp = l->nspec = 2;
  } else if ((e == SPECTROSCOPY && t == FLUORQUENCHISOTHERM) ||
             (e == ANISOTROPY && t == ANISOTROPISOTHERM)) {
    l->ncomp = l->nspec = nc;
  } else if (e == ISOTHERM &&
             (t == GILBERTPOPISO || t == SWCOMPLEXISOTHERM || t == SWLIMITSISOTHERM)) {
    // One data set per component; a model of another kind keeps the count the shell had
    // (at least one data set).
    l->nfiles = nc >= 2 ? nc : (oldNFILES >= 1 ? oldNFILES : 1);
    // A two-component model gives two data sets with both counts at 2. A one-component model on a
    // shell that had three data sets keeps the three, but with both counts at 1.
    l->ncomp = l->nspec = nc;
  } else if (e == ISOTHERM && t == PPOPISOTHERM) {
    // One data set per macroscopic species: two components forming three species give three data
    // sets. With a count of 0 there is still one data set, while PCIsoNSpec is stored as 0.
    const int nspec = InteractingModelMacroscopicSpeciesNumber;
    l->nfiles = nspec >= 1 ? nspec : 1;
    l->ncomp = nc;
    l->nspec = nspec;
  } else if (e == ISOTHERM) {
    // The remaining isotherm kinds set only the component count; nspec stays -1, so PCIsoNSpec
    // keeps its value.
    l->ncomp = nc;
  } else if (e == ITC && t == TITRATION) {
    l->itc = true;
  } else if ((e == SEDVELOCITY || e == MULTISEDEQ) && t == ABSORBANCE) {
    // Only the scan types take the number of data sets from the caller; every other branch derives
    // it or uses the default of 1.
    if (nfiles < 1) return false;
    l->nfiles = nfiles;
    l->scans = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// ExperimentType, DataType, the abscissa flags and ExperimentalNoise must be set beforehand, for
// instance by copying a template, since they decide what is built. The experiment must hold no
// data tables yet, because step 6 assigns those pointers anew. A false return comes before any
// field is changed. Concentration arrays that are passed in are read at 1..n.
bool CExperiment::CreateDummyDataStructures(int nfiles, long npoints, float* pcavecs,
                                            float* pcbvecs, float* pccvecs) {
  DummyLayout lay;
  if (npoints < 1 || npoints > 100000000L ||
      !ChooseDummyLayout(ExperimentType, DataType, nfiles, NFILES, &lay))
    return false;
  // The upper limit of 100 million keeps this conversion lossless, and n + 1 still fits in an int.
  const int n = static_cast<int>(npoints);

  // Step 1: total concentrations of A, B, C (given or 1..n) and of D (1..n).
  float* work[5] = {nullptr, NewFilled(pcavecs, n), NewFilled(pcbvecs, n), NewFilled(pccvecs, n),
                    NewFilled(nullptr, n)};
  // NewFilled has already copied the arrays that were given; only the missing ones get the ramp,
  // for n = 4 the values 1, 2, 3, 4. There is no argument for D, so component 4 always gets it.
  for (int c = 1; c <= 4; ++c) {
    const float* given = c == 1 ? pcavecs : c == 2 ? pcbvecs : c == 3 ? pccvecs : nullptr;
    if (!given)
      for (int i = 1; i <= n; ++i) work[c][i] = static_cast<float>(i);
  }

  // Step 2: sizes.
  NFILES = lay.nfiles;
  if (lay.ncomp >= 0) PCIsoNComp = lay.ncomp;
  if (lay.nspec >= 0) PCIsoNSpec = lay.nspec;
  if (ExperimentType == SPECTROSCOPY) bDataIsOriginal = true;
  if (ExperimentType == ANISOTROPY) bAnisotropyIsothermAveraging = true;
  if (ExperimentType == ISOTHERM && CalibNDAT) {
    if (ppCalibAnalyteConc && ppCalibAnalyteConc[1]) free_vector(ppCalibAnalyteConc[1], 1, 1);
    if (ppCalibSignal && ppCalibSignal[1]) free_vector(ppCalibSignal[1], 1, 1);
    delete[] ppCalibAnalyteConc;
    delete[] ppCalibSignal;
    free_ivector(CalibNDAT, 1, 1);
    CalibNDAT = ivector(1, NFILES);
    ppCalibAnalyteConc = NewSlots<float>(NFILES);
    ppCalibSignal = NewSlots<float>(NFILES);
  }
  if (lay.itc) {
    // One entry more than there are points: with 20 points the index runs to 21.
    ITCinjvol = vector(1, n + 1);  // zero volumes
    ITCinjconc = vector(1, n + 1);
    ITCcellconc = vector(1, n + 1);
  }

  // Step 3: the radial grid of the scan types, from 0.01 cm inside the meniscus to 0.01 cm
  // beyond the bottom.
  float* grid = nullptr;
  if (lay.scans) {
    // Exactly zero, the value the constructor leaves, is taken as not set. A position copied from
    // a template is kept.
    if (Meniscus == 0.0f) Meniscus = 6.2f;
    if (Bottom == 0.0f) Bottom = 7.2f;
    grid = vector(1, n);
    // The n points enclose n - 1 intervals. With the defaults 6.2 and 7.2 and n = 103, the step is
    // 1.02 / 102 = 0.01, and the grid runs from 6.19 to 7.21. A single point gets step 0, which
    // avoids a division by zero.
    const float step = n > 1 ? (Bottom - Meniscus + 0.02f) / static_cast<float>(n - 1) : 0.0f;
    for (int i = 1; i <= n; ++i) grid[i] = Meniscus - 0.01f + static_cast<float>(i - 1) * step;
  }

  // Step 4: headers of the scan types, taken over from an earlier first header.
  XLAPARAMETER* old = pAllParams;
  // The earlier headers stay reachable through old until the new ones are filled. The types
  // without scans end with no headers at all.
  pAllParams = nullptr;
  if (lay.scans) {
    pAllParams = new XLAPARAMETER[NFILES + 1]();
    for (int f = 1; f <= NFILES; ++f) {
      XLAPARAMETER& h = pAllParams[f];
      // Every new header takes its values from the first old one, so all data sets then share the
      // same time and speed. Only without old headers do the times rise with f.
      if (old) {
        const XLAPARAMETER& s = old[1];
        h.cell = s.cell;
        h.Temperature = s.Temperature;
        h.Omega = s.Omega;
        h.ElapsedSeconds = s.ElapsedSeconds;
        h.OmegaSquareT = s.OmegaSquareT;
        h.RealTime = s.RealTime;
        h.Accelerationdwdt = s.Accelerationdwdt;
        h.Wavelength = s.Wavelength;
        h.nAverages = s.nAverages;
        h.nPoints = s.nPoints;
        h.ScanType = s.ScanType;
        h.couldreadftime = s.couldreadftime;
      } else {
        h.cell = 1;
        h.Temperature = 20.0f;
        h.Omega = 50000.0f;
        h.ElapsedSeconds = f;
        h.OmegaSquareT = f * 2.7415e7;
        h.RealTime = h.ElapsedSeconds;
        h.Wavelength = 100.0f;
        h.nAverages = 1;
        h.Meniscus = 6.2f;
        h.nPoints = n;
        h.ScanType = 'R';
        h.couldreadftime = 0;
      }
      std::strcpy(h.commentline, "synthetic");
    }
  }
  // Must follow the loop, which reads old[1] for each data set. Deleting a null pointer does
  // nothing.
  delete[] old;

  // Step 5: folder, local concentrations and extra parameters.
  delete[] pDataDirectory;
  pDataDirectory = NewText(TEMPPATH);
  // An existing block is reused, but its values are reset either way. The four entries belong to
  // A, B, C and D.
  if (!pLocalConcentrations) pLocalConcentrations = vector(1, 4);
  for (int c = 1; c <= 4; ++c) pLocalConcentrations[c] = 0.0f;
  if (!pLocalExtraConcs) pLocalExtraConcs = vector(1, NEXTRACONCS);
  for (int j = 1; j <= NEXTRACONCS; ++j) pLocalExtraConcs[j] = 0.0f;
  if (ppMultiLocalConcentrations) free_matrix(ppMultiLocalConcentrations, 1, 1, 1, 8);
  if (ppMultiLocalExtraConcs) free_matrix(ppMultiLocalExtraConcs, 1, 1, 1, NEXTRACONCS);
  ppMultiLocalConcentrations = matrix(1, NFILES, 1, 8);
  ppMultiLocalExtraConcs = matrix(1, NFILES, 1, NEXTRACONCS);
  ReplaceMolarRatios(NFILES, 0.0f);

  // Step 6: the data sets.
  ppDataFileNames = NewSlots<char>(NFILES);
  NDAT = ivector(1, NFILES);
  CTIMEORDER = ivector(1, NFILES);
  ppRData = NewSlots<float>(NFILES);
  ppAData = NewSlots<float>(NFILES);
  ppADataRef = NewSlots<float>(NFILES);
  ppAFit = NewSlots<float>(NFILES);
  ppAFittmp = NewSlots<float>(NFILES);
  ppARes = NewSlots<float>(NFILES);
  ppCX = NewSlots<CVector>(NFILES);
  ppCY = NewSlots<CVector>(NFILES);
  ppCYRef = NewSlots<CVector>(NFILES);
  ppCYFit = NewSlots<CVector>(NFILES);
  ppCYRes = NewSlots<CVector>(NFILES);
  ppCurves = NewSlots<CCurve>(NFILES);
  ppCurvesRef = NewSlots<CCurve>(NFILES);
  ppFitCurves = NewSlots<CCurve>(NFILES);
  ppResCurves = NewSlots<CCurve>(NFILES);
  if (!lay.scans) {
    ppCAData = NewSlots<float>(NFILES);
    ppCBData = NewSlots<float>(NFILES);
    ppCCData = NewSlots<float>(NFILES);
    ppCDData = NewSlots<float>(NFILES);
    ppPrettyCAData = NewSlots<float>(NFILES);
    ppPrettyCBData = NewSlots<float>(NFILES);
    ppPrettyCCData = NewSlots<float>(NFILES);
    ppPrettyCDData = NewSlots<float>(NFILES);
    ppPrettyFit = NewSlots<float>(NFILES);
    PrettyNDAT = ivector(1, NFILES);
    ppCXPretty = NewSlots<CVector>(NFILES);
    ppADataConfidenceLimitUp = NewSlots<float>(NFILES);
    ppADataConfidenceLimitDown = NewSlots<float>(NFILES);
  }
  // The component on the abscissa of the non-scan types (0: none).
  const int abscissa = bAIsAbzissa ? 1 : bBIsAbzissa ? 2 : bCIsAbzissa ? 3 : bDIsAbzissa ? 4 : 0;
  for (int f = 1; f <= NFILES; ++f) {
    // Large enough for any f: 5 letters, at most 10 digits, ".0" and the terminator make 18
    // characters.
    char name[32];
    std::snprintf(name, sizeof name, "dummy%d.0", f);
    ppDataFileNames[f] = NewText(name);
    NDAT[f] = n;
    ppAData[f] = vector(1, n);
    ppAFit[f] = vector(1, n);
    ppAFittmp[f] = vector(1, n);
    ppARes[f] = vector(1, n);
    if (lay.scans) {
      // Each data set gets its own copy of the grid, because the shared one is released at the
      // end.
      ppRData[f] = NewFilled(grid, n);
      ppADataRef[f] = vector(1, n);
      MakeScanViews(f);
      // The reference view is added only where MakeScanViews left the slot null, so an existing
      // one is not replaced.
      if (!ppCYRef[f]) {
        ppCYRef[f] = NewView(ppADataRef[f], n);
        ppCurvesRef[f] = new CCurve(ppCX[f], ppCYRef[f]);
      }
    } else {
      if (lay.itc) {
        // Titration points are plotted by their number, so x is 1..n, and the reference signal
        // gets the same values.
        ppRData[f] = vector(1, n);
        ppADataRef[f] = vector(1, n);
        for (int i = 1; i <= n; ++i) ppRData[f][i] = ppADataRef[f][i] = static_cast<float>(i);
      } else {
        ppRData[f] = NewFilled(abscissa ? work[abscissa] : nullptr, n);
      }
      // The data tables and the smooth-curve tables start with the same total concentrations but
      // in separate blocks, so changing one does not alter the other.
      ppCAData[f] = NewFilled(work[1], n);
      ppCBData[f] = NewFilled(work[2], n);
      ppCCData[f] = NewFilled(work[3], n);
      ppCDData[f] = NewFilled(work[4], n);
      ppPrettyCAData[f] = NewFilled(work[1], n);
      ppPrettyCBData[f] = NewFilled(work[2], n);
      ppPrettyCCData[f] = NewFilled(work[3], n);
      ppPrettyCDData[f] = NewFilled(work[4], n);
      PrettyNDAT[f] = n;
      ppPrettyFit[f] = vector(1, n);
      ppADataConfidenceLimitUp[f] = vector(1, n);
      ppADataConfidenceLimitDown[f] = vector(1, n);
      for (int i = 1; i <= n; ++i) {
        // The limits lie symmetrically around zero. A noise of 0.5 gives +0.5 and -0.5, and
        // DataConfidenceLimitAverage below becomes their distance, 1.0.
        ppADataConfidenceLimitUp[f][i] = static_cast<float>(ExperimentalNoise);
        ppADataConfidenceLimitDown[f][i] = static_cast<float>(-ExperimentalNoise);
      }
      float* pretty[5] = {nullptr, ppPrettyCAData[f], ppPrettyCBData[f], ppPrettyCCData[f],
                          ppPrettyCDData[f]};
      ppCX[f] = NewView(ppRData[f], n);
      ppCY[f] = NewView(ppAData[f], n);
      ppCYRes[f] = NewView(ppARes[f], n);
      // The fit curve is drawn from the smooth-curve tables, ppPrettyFit over the chosen
      // concentration, and not from ppAFit.
      ppCYFit[f] = NewView(ppPrettyFit[f], n);
      // Without an abscissa component an empty vector takes the place, so the fit curve is still
      // built from a valid pointer.
      ppCXPretty[f] = abscissa ? NewView(pretty[abscissa], n) : new CVector();
      ppCurves[f] = new CCurve(ppCX[f], ppCY[f]);
      ppFitCurves[f] = new CCurve(ppCXPretty[f], ppCYFit[f]);
      ppResCurves[f] = new CCurve(ppCX[f], ppCYRes[f]);
    }
    CTIMEORDER[f] = f;
  }
  // Limits of zero width (no noise) cannot weight anything: the fit is then unweighted.
  bWeightWithDataConfidenceLimit = ExperimentalNoise > 0;
  DataConfidenceLimitAverage = static_cast<float>(2.0 * ExperimentalNoise);

  // Step 7: fit windows over every point.
  AllocateFitWindowTables(NFILES);
  for (int f = 1; f <= NFILES; ++f)
    pFitRightLimInd[f] = pStretchFitRightLimInd[f] = iVelBoundMax[f] = n;

  // Step 8: spectroscopy and anisotropy kinds.
  if (DataType == FLUORQUENCHISOTHERM && ExperimentType == SPECTROSCOPY) {
    // Needs the data sets of step 6. Slot 1 is still null here, since only the scan types and ITC
    // fill ppADataRef in the loop.
    ppADataRef[1] = NewFilled(ppAData[1], n);
    bDataIsOriginal = true;
    bNoIsothermAveragingForSpectroscopy = true;
  }
  if (DataType == ANISOTROPISOTHERM) bAnisotropyIsothermAveraging = true;
  if (DataType == FLUORQUENCHISOTHERM || DataType == ANISOTROPISOTHERM ||
      DataType == SWLIMITSISOTHERM) {
    bLocalAnisotropySpecies = false;
    bXpWithQuenchFactors = false;
    // Allocates only the arrays that are missing, so tables copied from a template keep their
    // values.
    InitializeSpectralChangeArrays();
  }

  // Step 9: display ranges and switches of the non-scan types.
  if (!lay.scans) {
    if (abscissa) {
      // Takes the first and last values without searching for the extremes, so a given array
      // should be in ascending order. The default ramp with n = 50 gives the range 1 to 50.
      IsothermLogCMin = IsothermCMin = work[abscissa][1];
      IsothermLogCMax = IsothermCMax = work[abscissa][n];
    }
    IsothermLogYMin = 1.0f;
    IsothermLogYMax = 10.0f;
    xBaseline = 0.0f;
    blocalAutoVaryBaseline = blocalFitRINoise = blocalFitTimeIndepNoise = false;
  }

  // Every stored table was filled by copying, so the work arrays can go. The grid exists for the
  // scan types only.
  if (grid) free_vector(grid, 1, n);
  for (int c = 1; c <= 4; ++c) free_vector(work[c], 1, n);
  return true;
}
