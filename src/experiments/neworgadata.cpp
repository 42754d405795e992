// Loading a list of ultracentrifuge scan files into an experiment.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xploadutil.h"
#include "experiments/xpshell.h"
#include "kit/progressline.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

std::vector<std::string> XPSplitNames(const char* names) {
  std::vector<std::string> out;
  std::string cur;
  // The load commands separate names by line feeds so that a name may hold blanks; stored
  // lists (the experiment file) separate them by blanks.
  const char sep = (names && std::strchr(names, '\n')) ? '\n' : ' ';
  for (const char* p = names ? names : ""; *p; ++p) {
    if (*p == sep) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::string XPNameAndExtension(const std::string& entry) {
  size_t p = entry.find_last_of("/\\");
  return p == std::string::npos ? entry : entry.substr(p + 1);
}

namespace {

// The third of an acceleration phase that a scan's omega square t may exceed its time at speed
// by (a clock started when the rotor reached its speed), for phases of up to 30 minutes; no
// ultracentrifuge takes longer to reach its speed.
constexpr double kAccelerationSurplus = 600.0;

// How far two times of one scan may differ from what rounding and the rotor's speed about its
// nominal value make of them: 5 s and 1 % of the time.
double TimeTolerance(double t) { return 5.0 + 0.01 * std::fabs(t); }

// The scans of a velocity set whose omega square t cannot be reconciled with their time at their
// speed. The equivalent time (omega square t over the square of the angular velocity, what the
// runs take as the scan's time) lies below the file's time by the acceleration phase (and by any
// time at a lower speed before), the same for every scan of the run, and above it only by a
// third of an acceleration phase. A scan beyond that (an omega square t written 1000 times too
// large, a damaged header) is named; the scans at another speed are named for that already.
std::string OmegaSquareTMisfits(const CExperiment& x) {
  std::string text;
  const XLAPARAMETER& first = x.pAllParams[1];
  std::vector<int> checked;
  std::vector<double> offsets;
  for (int f = 1; f <= x.NFILES; ++f) {
    const XLAPARAMETER& hp = x.pAllParams[f];
    // Without a speed, a time or an omega square t there is nothing to compare.
    if (!(hp.Omega > 0.0f) || !(hp.RealTime > 0.0) || !(hp.OmegaSquareT > 0.0) ||
        std::fabs(hp.Omega - first.Omega) > 0.5f)
      continue;
    checked.push_back(f);
    offsets.push_back(hp.RealTime - hp.ElapsedSeconds);
  }
  if (checked.empty()) return text;
  std::vector<double> sorted = offsets;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
  const double usual = sorted[sorted.size() / 2];
  for (std::size_t k = 0; k < checked.size(); ++k) {
    const XLAPARAMETER& hp = x.pAllParams[checked[k]];
    const char* name = x.ppDataFileNames[checked[k]] ? x.ppDataFileNames[checked[k]] : "";
    const double t = hp.RealTime, teq = hp.ElapsedSeconds, tol = TimeTolerance(t);
    std::string why;
    if (teq - t > kAccelerationSurplus + tol)
      why = plat::CFormat(", more than its time of %.0f s can give", t);
    else if (std::fabs(offsets[k] - usual) > tol)
      why = plat::CFormat(" and its time %.0f s, %.0f s apart where the other scans' lie %.0f s apart", t, offsets[k],
                          usual);
    if (why.empty()) continue;
    text += plat::CFormat("%s: its omega square t %g is %.0f s at %.0f rpm%s; no acceleration phase reconciles "
                          "them (the header may be damaged; the runs take %.0f s)\n",
                          name, hp.OmegaSquareT, teq, hp.Omega, why.c_str(), teq);
  }
  return text;
}

// The scans of a velocity set taken at speed after some time whose omega square t is 0: the runs
// take omega square t over the square of the angular velocity as a scan's time, so such a scan
// would stand at the start of the run, unsedimented, and the rotor would seem to have taken its
// whole time to reach its speed (the run then refused it as "too slow rotor acceleration" and
// left the model at 0). Each is named with its file and the line of its parameters.
std::string UnsedimentedScans(const CExperiment& x) {
  std::string text;
  for (int f = 1; f <= x.NFILES; ++f) {
    const XLAPARAMETER& hp = x.pAllParams[f];
    if (!(hp.Omega > 0.0f) || !(hp.RealTime > 0.0) || hp.OmegaSquareT != 0.0) continue;
    const char* name = x.ppDataFileNames[f] ? x.ppDataFileNames[f] : "";
    text += plat::CFormat("%s%s%s, line 2: omega square t 0 after %.0f s at %.0f rpm: a scan at speed has an "
                          "omega square t above 0 (the header may be damaged)",
                          text.empty() ? "" : "\n", x.pDataDirectory ? x.pDataDirectory : "", name, hp.RealTime, hp.Omega);
  }
  return text;
}

// The scans of one velocity set that do not fit the first one: another scan type, another
// rotor speed, or a scan that ends well before the others (a file cut short), and scans whose
// omega square t does not fit their time. Empty when all fit.
std::string VelocitySetMisfits(const CExperiment& x) {
  std::string text;
  if (x.NFILES < 1) return text;
  const XLAPARAMETER& first = x.pAllParams[1];
  const char* firstName = x.ppDataFileNames[1] ? x.ppDataFileNames[1] : "";
  float reach = x.ppRData[1][x.NDAT[1]];
  for (int f = 2; f <= x.NFILES; ++f) reach = std::max(reach, x.ppRData[f][x.NDAT[f]]);
  char buf[700];
  for (int f = 1; f <= x.NFILES; ++f) {
    const XLAPARAMETER& hp = x.pAllParams[f];
    const char* name = x.ppDataFileNames[f] ? x.ppDataFileNames[f] : "";
    if (f > 1 && hp.ScanType != first.ScanType) {
      std::snprintf(buf, sizeof buf, "%s is a scan of type %c, the first scan (%s) of type %c\n", name,
                    hp.ScanType, firstName, first.ScanType);
      text += buf;
    }
    if (f > 1 && std::fabs(hp.Omega - first.Omega) > 0.5f) {
      std::snprintf(buf, sizeof buf, "%s was taken at %.0f rpm, the first scan (%s) at %.0f rpm\n",
                    name, hp.Omega, firstName, first.Omega);
      text += buf;
    }
    // More than 0.05 cm and five radial steps short of the others: not a matter of spacing.
    const int n = x.NDAT[f];
    const float last = x.ppRData[f][n];
    const float step = n >= 2 ? (last - x.ppRData[f][1]) / static_cast<float>(n - 1) : 0.0f;
    if (reach - last > std::max(0.05f, 5.0f * step)) {
      std::snprintf(buf, sizeof buf,
                    "%s ends at %.3f cm, the other scans reach %.3f cm: the file may be cut short\n",
                    name, last, reach);
      text += buf;
    }
  }
  return text + OmegaSquareTMisfits(x);
}

}  // namespace

bool CExperiment::AllocateScanSlots(int nfiles) {
  NFILES = nfiles;
  ppDataFileNames = XPNewPointerArray<char*>(nfiles);
  NDAT = ivector(1, nfiles);
  CTIMEORDER = ivector(1, nfiles);
  pAllParams = new XLAPARAMETER[nfiles + 1]();
  pAllDLSParams = nullptr;
  ppRData = XPNewPointerArray<float*>(nfiles);
  ppAData = XPNewPointerArray<float*>(nfiles);
  ppADataRef = XPNewPointerArray<float*>(nfiles);
  ppAFit = XPNewPointerArray<float*>(nfiles);
  ppAFittmp = XPNewPointerArray<float*>(nfiles);
  ppARes = XPNewPointerArray<float*>(nfiles);
  ppCX = XPNewPointerArray<CVector*>(nfiles);
  ppCY = XPNewPointerArray<CVector*>(nfiles);
  ppCYRef = XPNewPointerArray<CVector*>(nfiles);
  ppCYFit = XPNewPointerArray<CVector*>(nfiles);
  ppCYRes = XPNewPointerArray<CVector*>(nfiles);
  ppCurves = XPNewPointerArray<CCurve*>(nfiles);
  ppCurvesRef = XPNewPointerArray<CCurve*>(nfiles);
  ppFitCurves = XPNewPointerArray<CCurve*>(nfiles);
  ppResCurves = XPNewPointerArray<CCurve*>(nfiles);
  ppADataConfidenceLimitUp = ppADataConfidenceLimitDown = nullptr;
  ppADataRefConfidenceLimitUp = ppADataRefConfidenceLimitDown = nullptr;
  pIniScanR = pIniScanA = pIniScanARef = nullptr;
  NDATIni = 0;
  IniPolOrder = 1;
  INIEXTRADISTFACT = 1.0f;
  return true;
}

void CExperiment::AbandonLoad(int loaded) {
  NFILES = loaded;
  FreeData();
  bIsLoaded = false;
  DataType = NODATA;
}

bool CExperiment::LoadOneScan(ZEZIWindow* pTWindow, int f, const char* path, const char* nameext) {
  std::string p = path;
  if (!XPValidatePath(pTWindow, p, bValidatePathFix) ||
      !LoadVUZFile(p.c_str(), &pAllParams[f], &NDAT[f], &ppRData[f], &ppAData[f], &ppADataRef[f],
                   nullptr, 0.0f)) {
    XPReportRefusedFile(pTWindow, p.c_str());
    return false;
  }
  XPReportFileWarnings(pTWindow);
  ppDataFileNames[f] = XPNewText(nameext);
  XLAPARAMETER& hp = pAllParams[f];
  // Equivalent time ω²t/ω², with the angular velocity and its square in single precision.
  float omega = 2.0f * _PI_ * (1.0f / 60.0f) * hp.Omega;
  float omega2 = omega * omega;
  if (omega2 > 0.0f) hp.ElapsedSeconds = hp.OmegaSquareT / omega2;  // rpm 0: the file's time stays
  hp.OmSquareTime = hp.ElapsedSeconds;
  if (bIsIntensityData && ppADataRef[f]) {
    bExperimentalInitial = false;
    bConstantInitial = true;
    std::swap(ppAData[f], ppADataRef[f]);
  }
  const int n = NDAT[f];
  ppAFit[f] = vector(1, n);
  ppAFittmp[f] = vector(1, n);
  ppARes[f] = vector(1, n);
  for (int i = 1; i <= n; ++i) ppARes[f][i] = 0.0f;  // no fit yet, so no residual
  MakeScanViews(f);
  return true;
}

void CExperiment::SortTimeOrder() {
  for (int k = 1; k <= NFILES; ++k) CTIMEORDER[k] = k;
  int k = 1;
  while (k < NFILES) {
    if (pAllParams[CTIMEORDER[k]].ElapsedSeconds > pAllParams[CTIMEORDER[k + 1]].ElapsedSeconds) {
      std::swap(CTIMEORDER[k], CTIMEORDER[k + 1]);
      if (k > 1) --k;
    } else {
      ++k;
    }
  }
}

bool CExperiment::LoadVUZData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory,
                              const char* DataFileNames) {
  const bool equilibrium = ExperimentType == SEDEQUILIBRIUM || ExperimentType == MULTISEDEQ;
  std::vector<std::string> names = XPSplitNames(DataFileNames);
  if (names.size() <= 1 && !equilibrium) {
    XPMessageBox(pTWindow, "only one file selected", "ERROR", plat::MB_OK);
    return false;
  }
  if (NFILES > 0 || bIsLoaded) {
    if (DataType == AUTOCORRELATIONFCT) Meniscus = Bottom = 0.0f;
    RemoveLammSimData();
    FreeCommonData();
    FreeData();
    bIsLoaded = false;
    DataType = NODATA;
  }

  const int nskip = nskipfiles < 1 ? 1 : nskipfiles;
  std::vector<std::string> chosen;
  for (size_t i = 0; i < names.size(); i += nskip) chosen.push_back(names[i]);
  int nfiles = static_cast<int>(chosen.size());
  if (nfiles == 0 && equilibrium) {
    chosen.push_back(std::string());
    nfiles = 1;
  }

  std::string dir = pLoadDataDirectory ? pLoadDataDirectory : "";
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  AllocateScanSlots(nfiles);
  pDataDirectory = XPNewText(dir + "/");
  std::string list = "\"" + dir + "\" \"";

  for (int f = 1; f <= nfiles; ++f) {
    if (CPLLoadingProgress && !bSuppressLoadingProgress)
      CPLLoadingProgress->Progress(static_cast<float>(f) / nfiles, pTWindow);
    std::string nameext = XPNameAndExtension(chosen[f - 1]);
    std::string path = std::string(pDataDirectory) + nameext;
    if (f == 1) NotesFileName = std::string(pDataDirectory) + "notes" + XPExtension(nameext);
    if (!LoadOneScan(pTWindow, f, path.c_str(), nameext.c_str())) {
      AbandonLoad(f);
      return false;
    }
    list += " " + nameext;
  }
  list += "\"";
  LoadFilenamesString = XPNewText(list);
  if (ExperimentType == SEDVELOCITY) {
    const std::string unsedimented = UnsedimentedScans(*this);
    if (!unsedimented.empty()) {
      XPMessageBox(pTWindow, unsedimented.c_str(), "LOAD ERROR", plat::MB_OK);
      AbandonLoad(NFILES);
      return false;
    }
  }
  if (ExperimentType == SEDVELOCITY && !bLOADSILENT) {
    const std::string misfits = VelocitySetMisfits(*this);
    if (!misfits.empty()) XPMessageBox(pTWindow, misfits.c_str(), "LOAD WARNING", plat::MB_OK);
  }

  DataType = NODATA;
  if (bIsInterferenceData) DataType = INTERFERENCE;
  if (bIsAbsorbanceData) DataType = ABSORBANCE;
  if (bIsIntensityData) DataType = INTENSITY;
  if (bIsFluorescenceData) DataType = FLUORESCENCEDATA;

  bPaintFit = false;
  float tsum = 0.0f;
  for (int f = 1; f <= NFILES; ++f) tsum += pAllParams[f].Temperature;
  fAverageTemperature = tsum / NFILES;
  fRT = (fAverageTemperature + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_;
  fBufferDensity = STANDARDDENSITY;
  fBufferViscosity = STANDARDVISCOSITY;
  fBufferRelativeViscosity = 1.0f;
  if (Meniscus == 0.0f) Meniscus = ppRData[1][1];
  if (Bottom == 0.0f) Bottom = ppRData[1][NDAT[1]];

  SortTimeOrder();
  if (!bKnowExperimentFileName)
    std::snprintf(ExperimentFileName, 260, "%s...", pDataDirectory);
  if (!MakeCommonData()) {
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "the radii of these %d scans span too far for one radial grid "
                  "(%d points at most); check the radius column of the files",
                  NFILES, CommonGridPointLimit(NFILES));
    XPMessageBox(pTWindow, buf, "LOAD ERROR", plat::MB_OK);
    AbandonLoad(NFILES);
    return false;
  }
  SetupScanConcentrationsAndWindow();
  if (bAlwaysCheckFileTimestamp && !equilibrium) {
    double factor = 1.0;
    if (CheckIsTimestampBad(pTWindow, &factor)) {
      char buf[200];
      std::snprintf(buf, sizeof buf,
                    "VUZ/I file timestamp problem, factor %f:  fix in MORVIC and reload corrected files",
                    factor);
      XPMessageBox(pTWindow, buf, "ERROR", plat::MB_OK);
    }
  }
  bIsLoaded = true;
  MakePlot();
  UpdateDataMF(true);
  XPExPaint(pTWindow);
  return true;
}

void CExperiment::SetupScanConcentrationsAndWindow() {
  const int n = NFILES;
  if (ExperimentType == SEDEQUILIBRIUM || ExperimentType == MULTISEDEQ ||
      ExperimentType == ISOTHERM) {
    AllocateLocalConcTables(n);
  } else {
    // No extra (non-participating) concentrations until the user or a file sets them; the
    // experiment file writes this block, so it must never hold uninitialised values.
    ppMultiLocalExtraConcs = matrix(1, 1, 1, NEXTRACONCS);
    for (int j = 1; j <= NEXTRACONCS; ++j) ppMultiLocalExtraConcs[1][j] = 0.0f;
  }
  AllocateFitWindowTables(n);
  FitLeftLim = ppRData[1][1];
  FitRightLim = ppRData[1][NDAT[1]];
  if (FitLeftLim != 0.0f) SetFitLeftLimIndices();
  if (FitRightLim != 0.0f) SetFitRightLimIndices();
  for (int f = 1; f <= n; ++f) {
    iVelBoundMin[f] = pFitLeftLimInd[f];
    iVelBoundMax[f] = pFitRightLimInd[f];
  }
  if (ExperimentType == MULTISEDEQ) {
    if (!piStretch) piStretch = ivector(1, n);
    if (!fStretch) fStretch = vector(1, n);
  }
}
