// Loading isotherm data files into an experiment: general isotherms, surface binding, SPR
// competition with its calibration, spectroscopy, anisotropy and partial-concentration files;
// and the calibration lookup and surface-concentration steps of the surface experiments.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/isofiles.h"
#include "kit/filenumbers.h"
#include "evaluation/physconstants.h"
#include "experiments/centerpiece.h"
#include "experiments/xperimnt.h"
#include "experiments/xploadutil.h"
#include "experiments/xpshell.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

namespace {

// Reads isotherm files into the slots of an experiment and serves the surface experiments with a
// calibration lookup and two in-place steps. LoadIsothermData picks the data type, frees old data,
// allocates slots and reads each chosen file into an IsothermFileData; StoreIsothermSlot turns
// that into 1-based arrays and curves, and CheckIsothermConfidenceLimits decides whether the
// limits can serve as weights. A partial-concentration file instead fills one slot per species and
// ends the file loop. Plot ranges, fixed buffer values and full-length fit limits follow once the
// slots are filled.
float* NewVector(const std::vector<float>& v, int n) {
  float* out = vector(1, n);
  // The vectors count from 1, so element 0 is skipped; points missing at the end of a short vector
  // become 0.
  for (int i = 1; i <= n; ++i) out[i] = i < static_cast<int>(v.size()) ? v[i] : 0.0f;
  return out;
}

CVector* View(float* arr, int n) {
  CVector* v = new CVector();
  v->UseNRCArray(arr, static_cast<unsigned int>(n), 1);
  return v;
}

// Points that a short or empty vector lacks count as zero, so an absent component column passes.
bool AllZero(const std::vector<float>& v, int n) {
  for (int i = 1; i <= n && i < static_cast<int>(v.size()); ++i)
    if (v[i] != 0.0f) return false;
  return true;
}

IsoGridSettings GridSettings() {
  IsoGridSettings s;
  s.nPretty = NPRETTY;
  s.prettyDist = PRETTYDIST;
  s.singleCurve = bSHOWISOTHERMSINGLEPRETTYCURVE;
  return s;
}

// Minimum and maximum of `v[1..n]`, and of its positive values.
struct Range {
  // For -1, 0, 0.5 and 3 the result is lo -1, hi 3, logLo 0.5 and logHi 3. The two flags tell a
  // range never filled from one that is really 0.
  bool any = false, anyPositive = false;
  float lo = 0, hi = 0, logLo = 0, logHi = 0;
  void Add(float x) {
    // The first value replaces the initial 0, which would otherwise stay as the minimum of purely
    // positive data.
    if (!any) lo = hi = x;
    any = true;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
    if (x > 0) {
      if (!anyPositive) logLo = logHi = x;
      anyPositive = true;
      logLo = std::min(logLo, x);
      logHi = std::max(logHi, x);
    }
  }
  void Add(const float* v, int n) {
    if (!v) return;
    for (int i = 1; i <= n; ++i) Add(v[i]);
  }
};

}  // namespace

// Fills slot f of the tables made by AllocateIsothermSlots. The slot's pointers are overwritten
// without being freed, so it must be empty.
void CExperiment::StoreIsothermSlot(int f, IsothermFileData& d, const char* nameext) {
  const int n = d.n;
  const int m = d.m;
  NDAT[f] = n;
  PrettyNDAT[f] = m;
  ppCAData[f] = NewVector(d.CA, n);
  ppCBData[f] = NewVector(d.CB, n);
  ppCCData[f] = NewVector(d.CC, n);
  ppCDData[f] = NewVector(d.CD, n);
  ppAData[f] = NewVector(d.Signal, n);
  ppPrettyCAData[f] = NewVector(d.PrettyCA, m);
  ppPrettyCBData[f] = NewVector(d.PrettyCB, m);
  ppPrettyCCData[f] = NewVector(d.PrettyCC, m);
  ppPrettyCDData[f] = NewVector(d.PrettyCD, m);
  // Limits are kept only as a pair. Their tables are made when the first file with limits arrives,
  // not together with the other slot tables.
  if (!d.ConfidenceLimitUp.empty() && !d.ConfidenceLimitDown.empty()) {
    if (!ppADataConfidenceLimitUp) ppADataConfidenceLimitUp = XPNewPointerArray<float*>(NFILES);
    if (!ppADataConfidenceLimitDown) ppADataConfidenceLimitDown = XPNewPointerArray<float*>(NFILES);
    ppADataConfidenceLimitUp[f] = NewVector(d.ConfidenceLimitUp, n);
    ppADataConfidenceLimitDown[f] = NewVector(d.ConfidenceLimitDown, n);
  }
  // Otherwise CalibNDAT[f] keeps the 0 from AllocateIsothermSlots, and TransposeConcToSignal
  // answers 0 for the slot.
  if (d.calibNDAT > 0) {
    CalibNDAT[f] = d.calibNDAT;
    ppCalibAnalyteConc[f] = NewVector(d.CalibAnalyteConc, d.calibNDAT);
    ppCalibSignal[f] = NewVector(d.CalibSignal, d.calibNDAT);
  }
  // These flags belong to the whole experiment and must be set before IsothermAbscissa is called
  // below; the file stored last decides them.
  bAIsAbzissa = d.abscissa[0];
  bBIsAbzissa = d.abscissa[1];
  bCIsAbzissa = d.abscissa[2];
  bDIsAbzissa = d.abscissa[3];
  ppDataFileNames[f] = XPNewText(nameext);

  ppPrettyFit[f] = vector(1, m);
  for (int i = 1; i <= m; ++i) ppPrettyFit[f][i] = 0.0f;
  ppAFit[f] = vector(1, n);
  ppAFittmp[f] = vector(1, n);
  ppARes[f] = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    ppAFit[f][i] = ppAFittmp[f][i] = 0.0f;
    ppARes[f][i] = 0.0f;  // no fit yet, so no residual
  }
  float* x = IsothermAbscissa(f, false);
  float* xp = IsothermAbscissa(f, true);
  ppCX[f] = View(x, x ? n : 0);
  ppCXPretty[f] = View(xp, xp ? m : 0);
  ppCY[f] = View(ppAData[f], n);
  ppCYFit[f] = View(ppPrettyFit[f], m);
  ppCYRes[f] = View(ppARes[f], n);
  // Data and residuals share the measured abscissa; the fit curve has its own grid, with m points
  // instead of n.
  ppCurves[f] = new CCurve(ppCX[f], ppCY[f]);
  ppFitCurves[f] = new CCurve(ppCXPretty[f], ppCYFit[f]);
  ppResCurves[f] = new CCurve(ppCX[f], ppCYRes[f]);
}

float* CExperiment::IsothermAbscissa(int f, bool pretty) const {
  float** const data[4] = {ppCAData, ppCBData, ppCCData, ppCDData};
  float** const grid[4] = {ppPrettyCAData, ppPrettyCBData, ppPrettyCCData, ppPrettyCDData};
  const bool flag[4] = {bAIsAbzissa, bBIsAbzissa, bCIsAbzissa, bDIsAbzissa};
  // The first flag set wins, in the order A to D: with B and D both set, B is the abscissa. With
  // none set the result is null, which callers have to test.
  for (int c = 0; c < 4; ++c) {
    if (!flag[c]) continue;
    float** a = pretty ? grid[c] : data[c];
    return a ? a[f] : nullptr;
  }
  return nullptr;
}

void CExperiment::CheckIsothermConfidenceLimits(int f, const std::string& list) {
  bWeightWithDataConfidenceLimit = ppADataConfidenceLimitUp && ppADataConfidenceLimitDown &&
                                   ppADataConfidenceLimitUp[f] && ppADataConfidenceLimitDown[f];
  if (!bWeightWithDataConfidenceLimit) return;
  char buf[1200];
  std::snprintf(buf, sizeof buf, "error reading confidence limits of isotherm data %s",
                list.c_str());
  const float* up = ppADataConfidenceLimitUp[f];
  const float* down = ppADataConfidenceLimitDown[f];
  for (int i = 1; i <= NDAT[f]; ++i) {
    // Written as the accepted case, so that a NaN in the data or in a limit also fails. One bad
    // point is enough to turn the weighting off.
    if (down[i] <= ppAData[f][i] && ppAData[f][i] <= up[i]) continue;
    ErrorMessage(buf, 0);
    bWeightWithDataConfidenceLimit = false;
    return;
  }
  double sum = 0;
  // Half the distance between the limits is averaged: 0.8 and 1.2 add 0.2. If the limits coincide
  // at every point, the average is 0 and is refused below.
  for (int i = 1; i <= NDAT[f]; ++i) sum += (up[i] - down[i]) / 2.0;
  DataConfidenceLimitAverage = NDAT[f] > 0 ? static_cast<float>(sum / NDAT[f]) : 0.0f;
  if (!(DataConfidenceLimitAverage > 0)) {
    ErrorMessage(buf, 0);
    bWeightWithDataConfidenceLimit = false;
  }
}

void CExperiment::AllocateIsothermSlots(int nfiles) {
  // The scan slots are reused, but an isotherm has no scan headers or radii, so those two tables
  // are released and set to null.
  AllocateScanSlots(nfiles);
  delete[] pAllParams;
  pAllParams = nullptr;
  delete[] ppRData;
  ppRData = nullptr;
  ppCAData = XPNewPointerArray<float*>(nfiles);
  ppCBData = XPNewPointerArray<float*>(nfiles);
  ppCCData = XPNewPointerArray<float*>(nfiles);
  ppCDData = XPNewPointerArray<float*>(nfiles);
  ppPrettyCAData = XPNewPointerArray<float*>(nfiles);
  ppPrettyCBData = XPNewPointerArray<float*>(nfiles);
  ppPrettyCCData = XPNewPointerArray<float*>(nfiles);
  ppPrettyCDData = XPNewPointerArray<float*>(nfiles);
  ppPrettyFit = XPNewPointerArray<float*>(nfiles);
  ppCXPretty = XPNewPointerArray<CVector*>(nfiles);
  ppCalibAnalyteConc = XPNewPointerArray<float*>(nfiles);
  ppCalibSignal = XPNewPointerArray<float*>(nfiles);
  PrettyNDAT = ivector(1, nfiles);
  CalibNDAT = ivector(1, nfiles);
  for (int f = 1; f <= nfiles; ++f) {
    NDAT[f] = PrettyNDAT[f] = CalibNDAT[f] = 0;
    CTIMEORDER[f] = f;
  }
}

// The first refused file abandons the whole load and gives false. The current abscissa flags go
// into each IsothermFileData before reading and are taken back from it by StoreIsothermSlot.
bool CExperiment::LoadIsothermData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory,
                                   const char* DataFileNames) {
  switch (ExperimentType) {
    case SURFBIND: DataType = SURFTITRATION; break;
    case ANISOTROPY:
    case SPECTROSCOPY:
      DataType = ExperimentType == ANISOTROPY ? ANISOTROPISOTHERM : FLUORQUENCHISOTHERM;
      xExtinctionCoeffA = 1e6f;
      xExtinctionCoeffB = xExtinctionCoeffC = xExtinctionCoeffD = 0.0f;
      break;
    case SPRSOLCOMP:
      DataType = SURFCOMPISOTHERM;
      xExtinctionCoeffA = xExtinctionCoeffB = xExtinctionCoeffC = 1e6f;
      xExtinctionCoeffD = 0.0f;
      break;
    default: DataType = SWISOTHERMDATA; break;
  }
  // Held across FreeData and put back after it, so the type chosen above survives the release.
  const DATATYPE kind = DataType;
  if (bIsLoaded || NFILES > 0) {
    Meniscus = Bottom = 0.0f;
    FreeData();
    bIsLoaded = false;
  }
  DataType = kind;

  const std::vector<std::string> names = XPSplitNames(DataFileNames);
  const int nskip = nskipfiles < 1 ? 1 : nskipfiles;
  std::vector<std::string> chosen;
  for (size_t i = 0; i < names.size(); i += nskip) chosen.push_back(XPNameAndExtension(names[i]));
  if (chosen.empty()) chosen.push_back(std::string());
  int nfiles = static_cast<int>(chosen.size());

  std::string dir = pLoadDataDirectory ? pLoadDataDirectory : "";
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  AllocateIsothermSlots(nfiles);
  pDataDirectory = XPNewText(dir + "/");
  std::string list = "\"" + dir + "\" \"";
  const IsoGridSettings grid = GridSettings();

  for (int f = 1; f <= NFILES; ++f) {
    const std::string nameext = chosen[f - 1];
    std::string path = std::string(pDataDirectory) + nameext;
    if (f == 1) NotesFileName = std::string(pDataDirectory) + "notes" + XPExtension(nameext);
    bool ok = XPValidatePath(pTWindow, path, bValidatePathFix);
    int ncomp = 0, nspec = 0;
    bool plain = false, gilbert = false;
    if (ok) {
      plain = IsPConcIsotherm(path.c_str(), &ncomp, &nspec);
      int gc = 0, gs = 0;
      gilbert = IsPConcIsothermGilbert(path.c_str(), &gc, &gs);
      if (gilbert) {
        ncomp = gc;
        nspec = gs;
      }
    }
    // A partial-concentration file is read species by species into slots of its own; in a
    // list it may only come first.
    if (ok && (plain || gilbert) && f > 1) ok = false;
    if (ok && (plain || gilbert)) {
      DataType = gilbert ? GILBERTPOPISO : PPOPISOTHERM;
      PCIsoNComp = ncomp;
      PCIsoNSpec = nspec;
      // Further names are dropped after the message; only the first file is read.
      if (nfiles > 1)
        XPMessageBox(pTWindow, path.c_str(),
                     "LOAD ERROR -> CAN ONLY LOAD ONE PARTIAL CONCENTRATION ISOTHERM", plat::MB_OK);
      const DATATYPE pkind = DataType;
      // The slots were allocated for the number of files. They are released and made again for the
      // number of species, so a file with 3 species gives 3 slots that all carry its name.
      FreeData();
      DataType = pkind;
      nfiles = nspec;
      AllocateIsothermSlots(nfiles);
      pDataDirectory = XPNewText(dir + "/");
      for (int s = 1; s <= nfiles; ++s) {
        IsothermFileData d;
        d.abscissa[0] = bAIsAbzissa;
        d.abscissa[1] = bBIsAbzissa;
        d.abscissa[2] = bCIsAbzissa;
        d.abscissa[3] = bDIsAbzissa;
        if (!LoadPConcIsothermFile(path.c_str(), ncomp, nspec, s, d, grid)) {
          XPReportRefusedFile(pTWindow, path.c_str());
          AbandonLoad(s - 1);
          return false;
        }
        StoreIsothermSlot(s, d, nameext.c_str());
        if (s == 1) list += " " + nameext;
        CheckIsothermConfidenceLimits(s, list);
      }
      break;
    }
    IsothermFileData d;
    d.abscissa[0] = bAIsAbzissa;
    d.abscissa[1] = bBIsAbzissa;
    d.abscissa[2] = bCIsAbzissa;
    d.abscissa[3] = bDIsAbzissa;
    if (ok) {
      const bool spr = DataType == SURFCOMPISOTHERM;
      // Only SPR competition data try the calibration format first; for other types ok becomes
      // false here and the plain table reader below takes over.
      ok = spr && LoadSPRSurfCompIsothermFile(path.c_str(), d, grid);
      // A file with the calibration section that was refused keeps its own refusal (the line
      // of its bad number); only other files are tried as a plain isotherm table.
      const FileReadReport sprReport = CurrentFileReport();
      if (!ok && spr && IsSPRSurfCompIsothermFile(path.c_str())) {
        CurrentFileReport() = sprReport;
      } else if (!ok) {
        // A fresh record, so that nothing from the failed attempt remains among the plain table's
        // columns.
        d = IsothermFileData();
        d.abscissa[0] = bAIsAbzissa;
        d.abscissa[1] = bBIsAbzissa;
        d.abscissa[2] = bCIsAbzissa;
        d.abscissa[3] = bDIsAbzissa;
        ok = LoadIsothermFile(path.c_str(), d, grid);
      }
    }
    if (!ok) {
      XPReportRefusedFile(pTWindow, path.c_str());
      AbandonLoad(f);
      return false;
    }
    XPReportFileWarnings(pTWindow);
    list += " " + nameext;
    // The last column with a nonzero value sets the count: with B all zero but C not, the result
    // is 3, not 2. Each file sets it anew, so the last one counts.
    if (AllZero(d.CB, d.n) && AllZero(d.CC, d.n) && AllZero(d.CD, d.n))
      PCIsoNComp = 1;
    else if (AllZero(d.CC, d.n) && AllZero(d.CD, d.n))
      PCIsoNComp = 2;
    else if (AllZero(d.CD, d.n))
      PCIsoNComp = 3;
    else
      PCIsoNComp = 4;
    StoreIsothermSlot(f, d, nameext.c_str());
    CheckIsothermConfidenceLimits(f, list);
  }

  // Needs the stored slot, hence its place after the loop; a first CA of 2e-6 gives 2. An empty
  // first slot leaves the coefficient alone.
  if (DataType == SURFTITRATION && NDAT[1] >= 1) xExtinctionCoeffA = ppCAData[1][1] * 1e6f;
  LoadFilenamesString = XPNewText(list + "\"");

  bCorrectRotorStretchTI = bCorrectRotorStretchMC = false;
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = false;
  blocalVaryMeniscus = blocalVaryBottom = false;
  blocalVaryMeniscusWarned = true;
  xBaseline = 0.0f;
  Pathlength = (ExperimentType == SPRSOLCOMP || ExperimentType == ANISOTROPY ||
                ExperimentType == SPECTROSCOPY)
                   ? 1.0f
                   : 1.2f;
  Centerpiece = NOCENTERPIECE;
  bPaintFit = false;

  // Plot ranges: the abscissa over data and grid points, the signal over the data.
  if (IsothermAbscissa(1, false)) {
    Range r;
    r.Add(IsothermAbscissa(1, false)[1]);
    for (int f = 1; f <= NFILES; ++f) {
      r.Add(IsothermAbscissa(f, false), NDAT[f]);
      r.Add(IsothermAbscissa(f, true), PrettyNDAT[f]);
    }
    IsothermCMin = r.lo;
    IsothermCMax = r.hi;
    // Without a positive concentration the former logarithmic limits stay, since a logarithmic
    // axis cannot show zero or less.
    if (r.anyPositive) {
      IsothermLogCMin = r.logLo;
      IsothermLogCMax = r.logHi;
    }
  }
  Range y;
  for (int f = 1; f <= NFILES; ++f) y.Add(ppAData[f], NDAT[f]);
  if (y.any) {
    IsothermYMin = y.lo;
    IsothermYMax = y.hi;
  }
  if (y.anyPositive) {
    IsothermLogYMin = y.logLo;
    IsothermLogYMax = y.logHi;
  }

  // These values are fixed, not read from the files; the relative viscosity of 1 belongs to the
  // standard viscosity set beside it.
  fAverageTemperature = 20.0f;
  fRT = (20.0f + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_;
  fBufferDensity = STANDARDDENSITY;
  fBufferViscosity = STANDARDVISCOSITY;
  fBufferRelativeViscosity = 1.0f;
  Meniscus = Bottom = 0.0f;
  if (!bKnowExperimentFileName) std::snprintf(ExperimentFileName, 260, "%s...", pDataDirectory);

  AllocateLoadTables(NFILES);
  for (int f = 1; f <= NFILES; ++f) {
    // No radius window applies, so each slot's limits span all its points, 1 to NDAT[f].
    pFitLeftLimInd[f] = pStretchFitLeftLimInd[f] = iVelBoundMin[f] = 1;
    pFitRightLimInd[f] = pStretchFitRightLimInd[f] = iVelBoundMax[f] = NDAT[f];
  }

  bIsLoaded = true;
  MakePlot();
  UpdateDataMF(true);
  XPExPaint(pTWindow);
  return true;
}

// Reads the calibration curve by linear interpolation and extends the outer segments beyond its
// ends. With concentrations 1, 2, 4 and signals 10, 20, 30, c = 3 gives 25, c = 6 gives 40 and c =
// 0.5 gives 5. The concentrations must rise with the index.
float CExperiment::TransposeConcToSignal(int f, float c) const {
  if (!ppCalibAnalyteConc || !ppCalibSignal || !CalibNDAT || f < 1 || f > NFILES) return 0.0f;
  const float* q = ppCalibAnalyteConc[f];
  const float* p = ppCalibSignal[f];
  const int N = CalibNDAT[f];
  // Writing the test as !(c > 0) also catches NaN; such a concentration gives signal 0.
  if (!q || !p || N < 1 || !(c > 0)) return 0.0f;
  // The straight line through points a and b; coinciding concentrations give their mean
  // signal (the line is undefined there), a single point its signal.
  auto line = [&](int a, int b) -> double {
    if (q[b] == q[a]) return (static_cast<double>(p[a]) + p[b]) / 2.0;
    return p[a] + (static_cast<double>(c) - q[a]) * (static_cast<double>(p[b]) - p[a]) /
                      (static_cast<double>(q[b]) - q[a]);
  };
  double s = 0.0;
  if (N == 1) {
    s = p[1];
  } else if (c <= q[1]) {
    s = line(1, 2);
  } else if (c >= q[N]) {
    s = line(N - 1, N);
  } else {
    // Each interval is open on the left and closed on the right, so a c on an inner point is
    // matched once. If no interval matches, s stays 0.
    for (int k = 1; k < N; ++k)
      if (q[k] < c && c <= q[k + 1]) {
        s = line(k, k + 1);
        break;
      }
  }
  // Extending the first segment can go below zero: points (1, 1) and (2, 5) give -1 at 0.5, which
  // is returned as 0.
  return s > 0 ? static_cast<float>(s) : 0.0f;
}

void CExperiment::ScaleSurfaceConcsA() {
  if (ExperimentType != SURFBIND || !ppCAData || !NDAT) return;
  // Each point gets the one value of xExtinctionCoeffA in place of what it held, so repeating the
  // call changes nothing, but the loaded column is gone.
  for (int f = 1; f <= NFILES; ++f)
    if (ppCAData[f])
      for (int i = 1; i <= NDAT[f]; ++i) ppCAData[f][i] = xExtinctionCoeffA;
}

void CExperiment::AddBaselineToPrettyFit() {
  // The baseline is added in place, so this belongs after a newly computed fit: a second call on
  // the same values would add it twice.
  if (ExperimentType != SURFBIND || !ppPrettyFit || !PrettyNDAT) return;
  for (int f = 1; f <= NFILES; ++f)
    if (ppPrettyFit[f])
      for (int i = 1; i <= PrettyNDAT[f]; ++i) ppPrettyFit[f][i] += xBaseline;
}
