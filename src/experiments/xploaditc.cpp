// Loading one ITC file into an experiment: the three readers in turn, the titration, the
// optional error file beside the data, the method defaults and the fit range.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "evaluation/physconstants.h"
#include "experiments/centerpiece.h"
#include "experiments/xperimnt.h"
#include "experiments/xploadutil.h"
#include "experiments/xpshell.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "shell/settings.h"

namespace {

// Copies entries 1 to n of a vector whose entry 0 is unused into a new vector(1, n), which the
// caller then owns. Where v is too short the rest becomes 0, so a reader may leave a column out.
float* CopyVector(const std::vector<float>& v, int n) {
  float* out = vector(1, n);
  for (int i = 1; i <= n; ++i) out[i] = i < static_cast<int>(v.size()) ? v[i] : 0.0f;
  return out;
}

// The path with its extension replaced (or added).
std::string WithExtension(const std::string& path, const char* ext) {
  // A dot before the last slash belongs to a directory and must not be cut: data/run.itc gives
  // data/run.error-dat, while a.b/run gives a.b/run.error-dat.
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  const std::string stem =
      (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? path
                                                                                : path.substr(0, dot);
  return stem + "." + ext;
}

}  // namespace

// Leaves one titration direction set among the flags handled here and zeroes the component ratios
// of the three- and four-component titrations, so nothing from an earlier setup carries over.
void CExperiment::SetITCTitrationToBintoA() {
  bITCTitrateBintoA = true;
  bITCTitrateAintoB = bITCTitrateBintoAC = bITCTitrateBCintoAC = bITCTitrateACintoB = false;
  bITCTitrateAintoBC = bITCTitrateAintoBCD = bITCTitrateBCintoA = bITCTitrateCintoAB = false;
  bITCTitrateABintoC = bITCTitrateAintoC = bITCTitrateCintoA = bITCTitrateBintoC = false;
  bITCTitrateCintoB = false;
  ITCTripleIniCtoARatio = ITCTripleIniCtoBRatio = ITCTripleIniBtoARatio = 0.0f;
  ITCTripleIniDtoBRatio = ITCTripleIniCtoBSyringeRatio = 0.0f;
}

// Returns false with bIsLoaded false if more than one file is counted or no reader accepts the
// file. On success the data sit in slot 1 of the 1-based arrays, and the flag is set once the
// tables are filled.
bool CExperiment::LoadITCData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory,
                              const char* DataFileNames) {
  const std::vector<std::string> names = XPSplitNames(DataFileNames);
  if (names.empty()) return false;
  if (bIsLoaded) {
    Meniscus = Bottom = 0.0f;
    FreeData();
    bIsLoaded = false;
  }
  const int nskip = nskipfiles < 1 ? 1 : nskipfiles;
  // Rounds up the number of files left after skipping: 3 names with a step of 3 give (3 + 2) / 3 =
  // 1 and pass, 3 names with a step of 2 give 2 and are refused. The file read is names[0].
  const int counted = static_cast<int>((names.size() + nskip - 1) / nskip);
  if (counted > 1) return false;

  // Trailing separators are stripped here because one slash is added back when pDataDirectory is
  // built.
  std::string dir = pLoadDataDirectory ? pLoadDataDirectory : "";
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  AllocateScanSlots(1);
  delete[] pAllParams;
  pAllParams = nullptr;
  piThermogramInjections = ivector(1, 1);
  piThermogramInjections[1] = 0;
  // The trailing parentheses null both entries, so slot 1 stays null when the file holds no
  // thermogram.
  ppiThermogramInjectionLengths = new int*[2]();
  ppppfThermogramData = new float***[2]();
  CTIMEORDER[1] = 1;
  pDataDirectory = XPNewText(dir + "/");
  const std::string nameext = XPNameAndExtension(names[0]);
  std::string path = std::string(pDataDirectory) + nameext;

  ITCFileData d;
  // The readers run in this order and stop at the first that accepts the file; none runs if the
  // path check fails.
  const bool read = XPValidatePath(pTWindow, path, bValidatePathFix) &&
                    (LoadBindWorksITCFile(path.c_str(), d) || LoadVPITCFileAll(path.c_str(), d) ||
                     LoadNITPICITCFile(path.c_str(), d));
  if (!read) {
    XPReportRefusedFile(pTWindow, path.c_str());
    AbandonLoad(1);
    bWeightWithDataConfidenceLimit = false;
    return false;
  }
  XPReportFileWarnings(pTWindow);
  const int n = d.n;
  ppDataFileNames[1] = XPNewText(nameext);
  NDAT[1] = n;
  DataType = TITRATION;
  ppRData[1] = CopyVector(d.MolarRatio, n);
  ppAData[1] = CopyVector(d.NormalisedHeat, n);
  ppADataRef[1] = CopyVector(d.RawHeat, n);
  ITCinjvol = CopyVector(d.InjVolume, n);
  // One entry more than there are injections, because entry 1 holds the state before the first
  // one.
  ITCinjconc = CopyVector(d.SyringeConc, n + 1);
  ITCcellconc = CopyVector(d.CellConc, n + 1);
  ITCcellvolume = d.CellVolume;
  SetITCTitrationToBintoA();

  if (bITCWasBindWorksData) {
    // Entry 1 of ITCinjconc arrives holding the syringe concentration, so it has to be read out
    // before it is overwritten with 0.
    ITCInicellconc = ITCcellconc[1];
    ITCsyringconc = ITCinjconc[1];
    ITCinjconc[1] = 0.0f;  // no titrant in the cell before the first injection
    bITCUnmixedNeck = false;
  } else {
    ITCInicellconc = ITCcellconc[1];
    // Zero marks the syringe concentration as unknown; the conversions to raw heat below test for
    // it.
    ITCsyringconc = 0.0f;
    bITCUnmixedNeck = true;
  }
  bITCRecalcConcs = true;
  bITCStoredConcs = false;
  SaveOriginalMolarRatio();

  if (d.ThermogramInjections > 0) {
    const int m = d.ThermogramInjections;
    piThermogramInjections[1] = m;
    ppiThermogramInjectionLengths[1] = ivector(1, m);
    ppppfThermogramData[1] = new float**[m + 1]();
    for (int j = 1; j <= m; ++j) {
      const int len = d.ThermogramLength[j];
      ppiThermogramInjectionLengths[1][j] = len;
      // An injection without points keeps its null matrix, so its length has to be checked before
      // the matrix is used.
      if (len < 1) continue;
      float** mat = matrix(1, 2, 1, len);
      for (int p = 1; p <= len; ++p) {
        mat[1][p] = d.ThermogramFirst[j][p];
        mat[2][p] = d.ThermogramSecond[j][p];
      }
      ppppfThermogramData[1][j] = mat;
    }
  }

  bPlotIsothermInLogUnits = false;
  ppAFit[1] = vector(1, n);
  ppAFittmp[1] = vector(1, n);
  ppARes[1] = vector(1, n);
  // Rebuilds the raw heats from the normalised ones: 2 at concentration 100 and volume 10 gives 2
  // * 100 * 10 * 1e-6 = 0.002. Without a syringe concentration the raw heats from the file stay.
  if (ITCsyringconc > 0) {
    ITCsyingeconcIniRef = ITCsyringconc;
    for (int j = 1; j <= n; ++j)
      ppADataRef[1][j] = ppAData[1][j] * ITCsyingeconcIniRef * ITCinjvol[j] * 1e-6f;
  }
  for (int j = 1; j <= n; ++j) {
    ppARes[1][j] = 0.0f;  // no fit yet, so no residual
    ppAFit[1][j] = ppAFittmp[1][j] = 0.0f;
  }
  MakeScanViews(1);
  if (bLoadedITCWasSIM) bITCwasSIM = true;

  // Confidence limits of the heats from "<name>.error-dat" beside the data file.
  bWeightWithDataConfidenceLimit = false;
  DataConfidenceLimitAverage = 0.0f;
  const std::string errorPath = WithExtension(path, "error-dat");
  std::vector<float> lo, hi;
  // The existence test comes first, so a missing error file is passed over and the data load
  // without weights.
  if (file_exists(errorPath.c_str()) && ReadITCErrorFile(errorPath.c_str(), n, lo, hi)) {
    ppADataConfidenceLimitDown = new float*[2]();
    ppADataConfidenceLimitUp = new float*[2]();
    ppADataRefConfidenceLimitDown = new float*[2]();
    ppADataRefConfidenceLimitUp = new float*[2]();
    ppADataConfidenceLimitDown[1] = CopyVector(lo, n);
    ppADataConfidenceLimitUp[1] = CopyVector(hi, n);
    ppADataRefConfidenceLimitDown[1] = vector(1, n);
    ppADataRefConfidenceLimitUp[1] = vector(1, n);
    // Same factor as for the raw heats above; with no syringe concentration the raw limits become
    // 0.
    const float scale = ITCsyringconc > 0 ? ITCsyingeconcIniRef * 1e-6f : 0.0f;
    for (int j = 1; j <= n; ++j) {
      ppADataRefConfidenceLimitDown[1][j] = lo[j] * scale * ITCinjvol[j];
      ppADataRefConfidenceLimitUp[1][j] = hi[j] * scale * ITCinjvol[j];
    }
    bWeightWithDataConfidenceLimit = true;
  }
  // The closing quote is added when LoadFilenamesString is made, since the messages below use the
  // text without it.
  std::string list = "\"" + dir + "\" \"\"" + nameext;
  if (bWeightWithDataConfidenceLimit) {
    char buf[600];
    for (int j = 1; j <= n; ++j) {
      // A NaN in a limit or heat fails these comparisons too and so counts as not bracketed. The
      // first bad point turns the weighting off but leaves the limit arrays allocated, so test the
      // flag and not the pointers.
      if (ppADataConfidenceLimitDown[1][j] <= ppAData[1][j] &&
          ppAData[1][j] <= ppADataConfidenceLimitUp[1][j])
        continue;
      std::snprintf(buf, sizeof buf,
                    "error reading confidence limits of isotherm data %s\n(data point #%d not "
                    "bracketed by interval)",
                    list.c_str(), j);
      ErrorMessage(buf, 0);
      bWeightWithDataConfidenceLimit = false;
      break;
    }
  }
  if (bWeightWithDataConfidenceLimit) {
    // Averages half the interval widths: limits 1 to 3 and 2 to 6 give (1 + 2) / 2 = 1.5.
    // Intervals of zero width can pass the bracket test but are refused here.
    double sum = 0;
    for (int j = 1; j <= n; ++j)
      sum += (ppADataConfidenceLimitUp[1][j] - ppADataConfidenceLimitDown[1][j]) / 2.0;
    DataConfidenceLimitAverage = static_cast<float>(sum / n);
    if (!(DataConfidenceLimitAverage > 0)) {
      const std::string msg = "error reading confidence limits of isotherm data " + list;
      ErrorMessage(msg.c_str(), 0);
      bWeightWithDataConfidenceLimit = false;
    }
  }
  LoadFilenamesString = XPNewText(list + "\"");

  Centerpiece = NOCENTERPIECE;
  Rotor = NOROTOR;
  fAverageTemperature = 25.0f;
  fBufferViscosity = STANDARDVISCOSITY;
  fBufferRelativeViscosity = 1.0f;
  // Repeats the 25 degrees of fAverageTemperature; the two must change together.
  fRT = (25.0f + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_;
  fBufferDensity = STANDARDDENSITY;
  bCorrectRotorStretchTI = bCorrectRotorStretchMC = false;
  blocalFitTimeIndepNoise = blocalFitRINoise = blocalAutoVaryBaseline = false;
  blocalVaryMeniscus = blocalVaryBottom = false;
  blocalVaryMeniscusWarned = true;
  xBaseline = 0.0f;
  Pathlength = 1.2f;
  Meniscus = 0.0f;
  Bottom = ppRData[1][n];

  // Fit range half a step beyond the first and last injection (no step with one injection).
  const float* x = ppRData[1];
  // Keeps the index inside the data; needs n of at least 1.
  const int good = std::clamp(iLastLoadedITCGoodDataStart, 1, n);
  // leftStep is already halved, rightStep is not. Ratios 0.1, 0.3 ... 1.9, 2.1 give 0.1 and 0.2,
  // hence limits 0.0 and 2.2 and an IsothermCMax of 2.22.
  const float leftStep = n >= 2 ? (x[2] - x[1]) / 2 : 0.0f;
  const float rightStep = n >= 2 ? x[n] - x[n - 1] : 0.0f;
  FitLeftLim = bITCwasSIM ? x[good] : x[1] - leftStep;
  FitRightLim = x[n] + rightStep / 2;
  IsothermCMin = x[1];
  IsothermCMax = FitRightLim + 0.1f * rightStep;
  // Must come before the index limits are set, as it creates those arrays and fills them with 1.
  AllocateLoadTables(1);
  pFitLeftLimInd[1] = pStretchFitLeftLimInd[1] = iVelBoundMin[1] = bITCwasSIM ? good : 1;
  pFitRightLimInd[1] = pStretchFitRightLimInd[1] = iVelBoundMax[1] = n;

  bExperimentalInitial = false;
  bConstantInitial = true;
  if (!bKnowExperimentFileName) std::snprintf(ExperimentFileName, 260, "%s...", pDataDirectory);

  bPaintFit = false;
  bIsLoaded = true;
  MakePlot();
  UpdateDataMF(true);
  XPExPaint(pTWindow);
  return true;
}
