// Synthetic sedimentation velocity, equilibrium and DLS data: the current model evaluated on a
// new (or the loaded) grid, Gaussian noise added, and the scans written in the instrument
// formats so that they load and fit like measured data.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/xladat.h"
#include "distributions/distributionruns.h"
#include "distributions/distribstate.h"
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "experiments/xppath.h"
#include "experiments/xpshell.h"
#include "kit/gausdev.h"
#include "kit/physdomain.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/gdi/device.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

namespace {

constexpr double kFourPiSquare = 39.47841760435743;

char* NewText(const std::string& s) {
  char* t = new char[s.size() + 1];
  std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

template <typename T>
T** NewSlots(int n) {
  T** p = new T*[n + 1];
  for (int i = 0; i <= n; ++i) p[i] = nullptr;
  return p;
}

// Folder, base name and extension without its point of the output file name.
struct OutputName {
  std::string folder, base, ext;
};

OutputName SplitOutput(const char* filename) {
  const XPPathParts p = XPSplitPath(filename ? filename : "");
  return {p.folder, p.base, p.ext.empty() ? std::string() : p.ext.substr(1)};
}

// The box of a write that failed: the file, and how many of the set were written before it
// (the first failure ends the writing; a full disk fails every later file).
std::string WritingStopped(const std::string& path, int written, int all) {
  return plat::FileFailureText("Attention: could not open " + path, path, plat::FileAccess::Write) + "\n" +
         std::to_string(written) + " of " + std::to_string(all) + " scans were written";
}

}  // namespace

// Grid points i = 1, 2 ... at the meniscus + (i - 1) dr, as the scans lay them in single
// precision, while they stay at or below the bottom; a step below the least spacing gives none.
int GeneratedScanPoints(float meniscus, float bottom, float dr) {
  if (!(dr >= static_cast<float>(kMinScanRadialStep)) || !(bottom >= meniscus)) return 0;
  const auto at = [&](int i) { return meniscus + static_cast<float>(i - 1) * dr; };
  int n = static_cast<int>(std::floor((static_cast<double>(bottom) - meniscus) / dr)) + 1;
  while (n > 1 && at(n) > bottom) --n;
  while (at(n + 1) <= bottom) ++n;
  return n;
}

int GeneratedScanLimit(float meniscus, float bottom, float dr) {
  const int n = GeneratedScanPoints(meniscus, bottom, dr);
  if (n < 1) return 0;
  const int common = CommonGridPoints(meniscus, meniscus + static_cast<float>(n - 1) * dr, CommonGridPointLimit(1) + 1);
  return CommonGridScanLimit(std::max(n, common));
}

double SyntheticOmegaSquareT(double rpm, double t, double accel, double* speedAtScan,
                             double* rampTime) {
  *speedAtScan = rpm;
  *rampTime = 0.0;
  if (rpm <= 0.0 || t <= 0.0) return 0.0;
  const double full = rpm * rpm * kFourPiSquare / 3600.0 * t;
  if (!(accel > 0.0)) return full;
  const double tacc = rpm / accel;
  if (t >= tacc) {
    *rampTime = tacc;
    const double w = 2.0 * _PI_ * rpm / 60.0;
    return (t - tacc) / t * full + w * w * tacc / 3.0;
  }
  // Still accelerating: the rotor runs at a·t, the ramp so far lasted t.
  *speedAtScan = accel * t;
  *rampTime = t;
  const double w = 2.0 * _PI_ * accel * t / 60.0;
  return w * w * t / 3.0;
}

void CExperiment::PrepareSyntheticRun(float noise) {
  bAutoVaryConc = false;
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = false;
  for (int f = 1; f <= NFILES; ++f)
    for (int i = 1; i <= NDAT[f]; ++i) {
      ppARes[f][i] = noise != 0.0f ? gausdev(noise) : 0.0f;
      ppAFit[f][i] = ppAFittmp[f][i] = 0.0f;
    }
  xBaseline = 0.0f;
  bSimulationOutput = true;
}

bool CExperiment::ReadySyntheticGrid(float noise) {
  SortTimeOrder();
  FreeCommonData();
  if (!MakeCommonData()) return false;
  AllocateLammSimData();
  PrepareSyntheticRun(noise);
  return true;
}

bool CExperiment::EvaluateSynthetic(ZEZIWindow* pTWindow) {
  ClearKeyInterrupt();
  if (bContinuous) {
    bGenerateContiSed = true;
    const std::string path = std::string(TEMPPATH) + "results.2ddat";
    const std::string text = "put synthetic distribution in " + path;
    plat::MessageBox(text, "ATTENTION", plat::MB_OK, false);
    RunContiSed(pTWindow);
    bGenerateContiSed = false;
  } else {
    const bool keep = NoAlgebOpt;
    NoAlgebOpt = true;
    RunSedimentation(pTWindow);
    NoAlgebOpt = keep;
  }
  // A key stops the solver where it is: the scans would hold an unfinished model.
  if (!KeyInterruptNoted()) return true;
  ClearKeyInterrupt();
  XPMessageBox(pTWindow, "the simulation was stopped by a key: nothing was written", "NOTHING WRITTEN", plat::MB_OK);
  return false;
}

void CExperiment::ShowSyntheticDeviation(ZEZIWindow* pTWindow, float noise) {
  XPExPaint(pTWindow);
  if (!(noise > 0.0f)) return;
  char text[64];
  std::snprintf(text, sizeof text, "mean dev = %f  ", CalculateLocalSSR());
  if (auto dc = XPClientDC(pTWindow)) dc->TextOut(10, 50, text);
}

void CExperiment::RunContiSed(ZEZIWindow* pTWindow) { RunGlobalDiscreteDistribution(pTWindow); }

// A new set of scans on the grid meniscus..bottom in steps dr; names "%05d.<ext>" or, with one
// scan and `single` set, the given name.
bool CExperiment::BuildSyntheticScans(int nscans, float dr, float rpm, const char* filename,
                                      bool equilibrium) {
  if (Meniscus > Bottom || nscans < 1) return false;
  const int n = GeneratedScanPoints(Meniscus, Bottom, dr);
  if (n < 1 || nscans > GeneratedScanLimit(Meniscus, Bottom, dr)) return false;
  const float meniscus = Meniscus, bottom = Bottom;
  RemoveLammSimData();
  FreeIniData();
  FreeData();
  Meniscus = meniscus;
  Bottom = bottom;
  if (!ABCMolarRatios) ReplaceMolarRatios(4, 1.0f);
  bExperimentalInitial = false;
  bConstantInitial = true;
  float c0 = 0.0f;
  for (int c = 1; c <= 4; ++c)
    if (piComponentExist && piComponentExist[c]) {
      c0 = pfConcentration[c];
      break;
    }
  NDATIni = n;
  pIniScanR = vector(1, n);
  pIniScanA = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    pIniScanR[i] = Meniscus + static_cast<float>(i - 1) * dr;
    pIniScanA[i] = c0;
  }
  IniParam = XLAPARAMETER{};
  std::strcpy(IniParam.commentline, "synthetic");
  IniParam.Omega = rpm;
  IniParam.Wavelength = 100.0f;
  IniParam.nAverages = 1;
  IniParam.Meniscus = Meniscus;
  IniParam.nPoints = n;

  const OutputName out = SplitOutput(filename);
  NFILES = nscans;
  LoadFilenamesString = NewText("generated");
  pDataDirectory = NewText(out.folder);
  ppDataFileNames = NewSlots<char>(NFILES);
  NDAT = ivector(1, NFILES);
  CTIMEORDER = ivector(1, NFILES);
  pAllParams = new XLAPARAMETER[NFILES + 1]();
  for (float*** pp : {&ppRData, &ppAData, &ppADataRef, &ppAFit, &ppAFittmp, &ppARes})
    *pp = NewSlots<float>(NFILES);
  for (CVector*** pp : {&ppCX, &ppCY, &ppCYRef, &ppCYFit, &ppCYRes}) *pp = NewSlots<CVector>(NFILES);
  for (CCurve*** pp : {&ppCurves, &ppCurvesRef, &ppFitCurves, &ppResCurves})
    *pp = NewSlots<CCurve>(NFILES);
  for (int f = 1; f <= NFILES; ++f) {
    char name[300];
    if (equilibrium)
      std::snprintf(name, sizeof name, "%s.%s", out.base.c_str(), out.ext.empty() ? "r00" : out.ext.c_str());
    else
      std::snprintf(name, sizeof name, "%05d.r00", f);
    ppDataFileNames[f] = NewText(name);
    NDAT[f] = n;
    ppRData[f] = vector(1, n);
    for (int i = 1; i <= n; ++i) ppRData[f][i] = pIniScanR[i];
    for (float** pp : {ppAData, ppADataRef, ppAFit, ppAFittmp, ppARes}) pp[f] = vector(1, n);
    XLAPARAMETER& h = pAllParams[f];
    std::strcpy(h.commentline, "synthetic");
    h.ScanType = 'R';
    h.cell = 1;
    h.Temperature = fAverageTemperature;
    h.Omega = rpm;
    h.Wavelength = 100.0f;
    h.nAverages = 1;
    h.Meniscus = Meniscus;
    h.nPoints = n;
    CTIMEORDER[f] = f;
    MakeScanViews(f);
  }
  // Fit window over the whole grid.
  // The window ends at the last grid point (at most the bottom), so that no limit lies beyond
  // the data.
  FitLeftLim = Meniscus;
  FitRightLim = pIniScanR[n];
  for (int** pp : {&pFitLeftLimInd, &pFitRightLimInd, &pStretchFitLeftLimInd, &pStretchFitRightLimInd,
                   &iVelBoundMin, &iVelBoundMax, &iVelBoundVisible})
    *pp = ivector(1, NFILES);
  VelBoundSolventPlat = dvector(1, NFILES);
  VelBoundSolutionPlat = dvector(1, NFILES);
  ppMultiLocalExtraConcs = matrix(1, NFILES, 1, NEXTRACONCS);
  if (equilibrium) {
    ppMultiLocalConcentrations = matrix(1, NFILES, 1, 8);
    for (int f = 1; f <= NFILES; ++f)
      for (int j = 1; j <= 8; ++j) ppMultiLocalConcentrations[f][j] = defaultconc;
  }
  for (int f = 1; f <= NFILES; ++f) {
    pFitLeftLimInd[f] = pStretchFitLeftLimInd[f] = iVelBoundMin[f] = 1;
    pFitRightLimInd[f] = pStretchFitRightLimInd[f] = iVelBoundMax[f] = n;
  }
  DataType = ABSORBANCE;
  bIsLoaded = true;
  return true;
}

// After the evaluation: signal = fit + noise (kept in the residuals), time order, common grid,
// fit-limit indices; then every scan written in the output folder.
bool CExperiment::FinishSyntheticScans(ZEZIWindow* pTWindow, float noise) {
  double largest = 0.0;
  for (int f = 1; f <= NFILES; ++f) {
    for (int i = 1; i <= NDAT[f]; ++i) ppAData[f][i] = ppAFit[f][i] + ppARes[f][i];
    largest = std::max(largest, LargestScanSignal(ppAData[f], NDAT[f]));
  }
  // Scans the readers would refuse are not written: a signal beyond what an absorbance scan (the
  // form written) holds.
  if (const std::string why = UnwritableScanSignal(largest, 'R', "the total concentration or the noise");
      !why.empty()) {
    XPMessageBox(pTWindow, why.c_str(), "NOTHING WRITTEN", plat::MB_OK);
    return false;
  }
  SortTimeOrder();
  FreeCommonData();
  if (!MakeCommonData()) return false;
  AllocateLammSimData();
  if (FitLeftLim != 0.0f) SetFitLeftLimIndices();
  if (FitRightLim != 0.0f) SetFitRightLimIndices();
  std::string failed;
  int written = 0;
  for (int f = 1; f <= NFILES && failed.empty(); ++f) {
    // A key stops the writing of many scans; those written stay, and the box says how many.
    if (f > 1 && WinKbHit()) {
      failed = "writing stopped by a key: " + std::to_string(written) + " of the " + std::to_string(NFILES) +
               " scans were written to " + pDataDirectory;
      XPMessageBox(pTWindow, failed.c_str(), "GENERATE DATA", plat::MB_OK);
      break;
    }
    const std::string path = std::string(pDataDirectory) + ppDataFileNames[f];
    if (!SaveCurveInVUZFormat(path.c_str(), NDAT[f], ppRData[f], ppAData[f], nullptr, nullptr, true,
                              &pAllParams[f])) {
      failed = WritingStopped(path, written, NFILES);
      XPMessageBox(pTWindow, failed.c_str(), "ERROR", plat::MB_OK);
    } else {
      ++written;
    }
  }
  bPaintFit = false;
  // A key stops the plot of many scans; the files are written by then.
  if (const int plotted = MakePlot(true); plotted < NFILES) {
    char text[200];
    if (written == NFILES)
      std::snprintf(text, sizeof text, "plotting stopped by a key: %d of the %d scans are shown; all %d were written",
                    plotted, NFILES, NFILES);
    else
      std::snprintf(text, sizeof text, "plotting stopped by a key: %d of the %d scans are shown; %d were written",
                    plotted, NFILES, written);
    XPMessageBox(pTWindow, text, "GENERATE DATA", plat::MB_OK);
  }
  UpdateDataMF(true);
  ShowSyntheticDeviation(pTWindow, noise);
  return failed.empty();
}

bool CExperiment::GenerateSedVelData(ZEZIWindow* pTWindow, bool fromgivendata, float dr, float rpm,
                                     float noise, float interval, float offset, int nscans,
                                     float accel, const char* filename) {
  if (!fromgivendata) {
    if (!BuildSyntheticScans(nscans, dr, rpm, filename, false)) return false;
    for (int f = 1; f <= NFILES; ++f) {
      XLAPARAMETER& h = pAllParams[f];
      const double t = offset != 0.0f ? offset + (f - 1) * static_cast<double>(interval)
                                      : f * static_cast<double>(interval);
      h.ElapsedSeconds = h.RealTime = t;
      double speed = rpm, tacc = 0.0;
      h.OmegaSquareT = SyntheticOmegaSquareT(rpm, t, accel, &speed, &tacc);
      if (accel > 0.0f) {
        h.Accelerationdwdt = accel;
        h.AccelerationTime = tacc;
        h.Omega = static_cast<float>(speed);
      }
      h.OmSquareTime = h.ElapsedSeconds;
    }
    ExperimentType = SEDVELOCITY;
    if (!ReadySyntheticGrid(noise)) return false;
  } else {
    if (NFILES < 1 || !pAllParams) return false;
    bAutoVaryConc = false;
    blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = false;
    xBaseline = 0.0f;
    bSimulationOutput = true;
  }
  const bool keepRamp = bRampOmega, keepWWT = bTimesFromWWT;
  bRampOmega = accel >= 0.0f;
  bTimesFromWWT = !bRampOmega;
  const bool evaluated = EvaluateSynthetic(pTWindow);
  bRampOmega = keepRamp;
  bTimesFromWWT = keepWWT;
  if (!evaluated) return false;
  if (bTimesFromWWT)
    for (int f = 1; f <= NFILES; ++f) {
      const double w = pAllParams[f].Omega * _PI_ / 30.0;
      if (w > 0.0) pAllParams[f].ElapsedSeconds = pAllParams[f].OmegaSquareT / (w * w);
    }
  ExperimentType = SEDVELOCITY;
  DataType = ABSORBANCE;
  return FinishSyntheticScans(pTWindow, noise);
}

bool CExperiment::GenerateSedEqData(ZEZIWindow* pTWindow, bool fromgivendata, float dr, float rpm,
                                    float noise, const char* filename) {
  if (!fromgivendata) {
    if (!BuildSyntheticScans(1, dr, rpm, filename, true)) return false;
    XLAPARAMETER& h = pAllParams[1];
    h.ElapsedSeconds = h.RealTime = h.OmSquareTime = 100000.0;
    const double w = 2.0 * _PI_ * rpm / 60.0;
    h.OmegaSquareT = w * w * 100000.0;
    ExperimentType = SEDEQUILIBRIUM;
    if (!ReadySyntheticGrid(noise)) return false;
  } else {
    // The loaded scans keep their grids; fresh noise, and every scan a name of its own beside
    // the output file.
    if (NFILES < 1 || !pAllParams) return false;
    PrepareSyntheticRun(noise);
    const OutputName out = SplitOutput(filename);
    delete[] pDataDirectory;
    pDataDirectory = NewText(out.folder);
    for (int f = 1; f <= NFILES; ++f) {
      char name[300];
      std::snprintf(name, sizeof name, "%s%05d.%s", out.base.c_str(), f,
                    out.ext.empty() ? "r00" : out.ext.c_str());
      delete[] ppDataFileNames[f];
      ppDataFileNames[f] = NewText(name);
    }
  }
  if (!EvaluateSynthetic(pTWindow)) return false;
  if (!fromgivendata) {
    ExperimentType = SEDEQUILIBRIUM;
    FitLeftLim = Meniscus;
    FitRightLim = ppRData[1][NDAT[1]];
  }
  DataType = ABSORBANCE;
  return FinishSyntheticScans(pTWindow, noise);
}

bool CExperiment::GenerateDLSData(ZEZIWindow* pTWindow, bool, float noise, const char* filename) {
  if (ExperimentType != DLS || NFILES < 1 || !pAllDLSParams) {
    XPMessageBox(pTWindow, "incompatible DLS data as template", "ERROR", plat::MB_OK);
    return false;
  }
  PrepareSyntheticRun(noise);
  if (!EvaluateSynthetic(pTWindow)) return false;
  // The data are the field correlation g1 = fit + noise; the files hold g2 - 1 = g1² (with the
  // sign of g1), the form their header letter announces, so that they load back as g1.
  for (int f = 1; f <= NFILES; ++f)
    for (int i = 1; i <= NDAT[f]; ++i) ppAData[f][i] = ppAFit[f][i] + ppARes[f][i];
  FreeCommonData();
  MakeCommonData();
  if (FitLeftLim != 0.0f) SetFitLeftLimIndices();
  if (FitRightLim != 0.0f) SetFitRightLimIndices();
  pAllDLSParams[1].Temperature = fAverageTemperature;
  pAllDLSParams[1].SolventViscosity = 10.0f * fBufferViscosity;
  const OutputName out = SplitOutput(filename);
  delete[] pDataDirectory;
  pDataDirectory = NewText(out.folder);
  std::string failed;
  for (int f = 1; f <= NFILES && failed.empty(); ++f) {
    // One scan keeps the output's base name; several get their number in five digits.
    const std::string scan = ppDataFileNames[f] ? ppDataFileNames[f] : "";
    const size_t dot = scan.find_last_of('.');
    const std::string ext = dot == std::string::npos ? std::string() : scan.substr(dot);
    char number[16] = "";
    if (NFILES > 1) std::snprintf(number, sizeof number, "%05d", f);
    const std::string path = out.folder + out.base + number + ext;
    std::vector<float> g2(NDAT[f] + 1);
    for (int i = 1; i <= NDAT[f]; ++i) g2[i] = ppAData[f][i] * std::fabs(ppAData[f][i]);
    DLSPARAMETER h = pAllDLSParams[f];
    h.IsFieldACF = false;  // the values written are g2 - 1 already
    if (!SaveCurveInDLSFormat(path.c_str(), NDAT[f], ppRData[f], g2.data(), nullptr, &h))
      failed = WritingStopped(path, f - 1, NFILES);
  }
  if (!failed.empty()) XPMessageBox(pTWindow, failed.c_str(), "ERROR", plat::MB_OK);
  UpdateDataMF(true);
  ShowSyntheticDeviation(pTWindow, noise);
  return failed.empty();
}
