// Loading DLS correlation files into an experiment, one slot per file, and switching its data
// between the field and the intensity autocorrelation.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "experiments/xploadutil.h"
#include "experiments/xpshell.h"
#include "kit/nrutil.h"
#include "shell/settings.h"

// Reads a list of DLS correlation files into one experiment and converts its data between field
// and intensity autocorrelation. LoadDLSData clears earlier data, fills one slot per chosen file,
// then derives averages, limits and time order from the filled slots before the plot is made. A
// refused file ends the load. The slot headers in pAllDLSParams and the experiment-wide
// bIsFieldACF describe the form of the values, and the two conversions work from them.
bool CExperiment::LoadDLSData(ZEZIWindow* pTWindow, const char* pLoadDataDirectory,
                              const char* DataFileNames) {
  if (NFILES > 0 || bIsLoaded) {
    FreeCommonData();
    FreeData();
    bIsLoaded = false;
  }
  const std::vector<std::string> names = XPSplitNames(DataFileNames);
  // Every nskip-th name is taken: 7 names with 3 give the first, fourth and seventh. A value of 0
  // would keep the loop from advancing.
  const int nskip = nskipfiles < 1 ? 1 : nskipfiles;
  std::vector<std::string> chosen;
  for (size_t i = 0; i < names.size(); i += nskip) chosen.push_back(XPNameAndExtension(names[i]));
  // One empty name keeps nfiles at 1, which the averages and the slot 1 limits below count on.
  if (chosen.empty()) chosen.push_back(std::string());
  const int nfiles = static_cast<int>(chosen.size());

  std::string dir = pLoadDataDirectory ? pLoadDataDirectory : "";
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  AllocateScanSlots(nfiles);
  delete[] pAllParams;
  pAllParams = nullptr;
  // DLS slots keep their headers here instead of in pAllParams; the extra element lets f count
  // from 1.
  pAllDLSParams = new DLSPARAMETER[nfiles + 1]();
  pDataDirectory = XPNewText(dir + "/");
  // For /data with a.dat and b.dat the finished text is "/data" " a.dat b.dat".
  std::string list = "\"" + dir + "\" \"";
  DataType = AUTOCORRELATIONFCT;

  for (int f = 1; f <= nfiles; ++f) {
    NDAT[f] = 0;
    CTIMEORDER[f] = f;
    const std::string& nameext = chosen[f - 1];
    std::string path = std::string(pDataDirectory) + nameext;
    if (f == 1) NotesFileName = std::string(pDataDirectory) + "notes" + XPExtension(nameext);
    if (!XPValidatePath(pTWindow, path, bValidatePathFix) ||
        !LoadDLSFile(path.c_str(), &pAllDLSParams[f], &NDAT[f], &ppRData[f], &ppAData[f],
                     false)) {
      XPReportRefusedFile(pTWindow, path.c_str());
      AbandonLoad(f);
      return false;
    }
    XPReportFileWarnings(pTWindow);
    bIsFieldACF = bFitDLSCoherenceAreas = true;
    list += " " + nameext;
    ppDataFileNames[f] = XPNewText(nameext);
    const int n = NDAT[f];
    ppAFit[f] = vector(1, n);
    ppAFittmp[f] = vector(1, n);
    ppARes[f] = vector(1, n);
    ppADataRef[f] = vector(1, n);
    for (int i = 1; i <= n; ++i) {
      ppAFit[f][i] = ppAFittmp[f][i] = ppADataRef[f][i] = 0.0f;
      ppARes[f][i] = 0.0f;  // no fit yet, so no residual
    }
    MakeScanViews(f);
  }
  LoadFilenamesString = XPNewText(list + "\"");

  double tsum = 0, vsum = 0;
  for (int f = 1; f <= nfiles; ++f) {
    tsum += pAllDLSParams[f].Temperature;
    vsum += pAllDLSParams[f].SolventViscosity;
  }
  fAverageTemperature = static_cast<float>(tsum / nfiles);
  // The header viscosity is scaled by 0.1: an average of 0.9 is stored as 0.09.
  fBufferViscosity = static_cast<float>(0.1 * vsum / nfiles);
  fBufferRelativeViscosity = fBufferViscosity / STANDARDVISCOSITY;
  fRT = (fAverageTemperature + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_;
  fBufferDensity = STANDARDDENSITY;

  // The first and last abscissa values of slot 1 serve as both cell ends and fit limits, so the
  // whole of that curve starts inside the window.
  Meniscus = FitLeftLim = ppRData[1][1];
  Bottom = FitRightLim = ppRData[1][NDAT[1]];
  bExperimentalInitial = false;
  bConstantInitial = true;

  // Slots in order of rising elapsed time; equal times keep the list's order.
  int i = 1;
  // Only CTIMEORDER is permuted; the slots stay put. Times 30, 10, 20 go from order 1, 2, 3 to 2,
  // 1, 3 and then 2, 3, 1, stepping back after a swap where possible.
  while (i < nfiles) {
    if (pAllDLSParams[CTIMEORDER[i]].ElapsedSeconds >
        pAllDLSParams[CTIMEORDER[i + 1]].ElapsedSeconds) {
      std::swap(CTIMEORDER[i], CTIMEORDER[i + 1]);
      if (i > 1) --i;
    } else {
      ++i;
    }
  }
  if (!bKnowExperimentFileName) std::snprintf(ExperimentFileName, 260, "%s...", pDataDirectory);

  AllocateLoadTables(nfiles);

  MakeCommonData();
  SetFitLeftLimIndices();
  SetFitRightLimIndices();
  for (int f = 1; f <= nfiles; ++f) {
    iVelBoundMin[f] = pFitLeftLimInd[f];
    iVelBoundMax[f] = pFitRightLimInd[f];
  }
  bPaintFit = false;
  bIsLoaded = true;
  MakePlot();
  UpdateDataMF(true);
  XPExPaint(pTWindow);
  return true;
}

// Both conversions act on every slot: bIsFieldACF speaks for the whole experiment. A slot's
// header says which form its values are in, so a slot already in the wanted form is left.
void CExperiment::XpDLSConvertFieldToIntensityAutocorrelation() {
  if (ExperimentType != DLS || !ppAData || !NDAT) return;
  for (int f = 1; f <= NFILES; ++f) {
    if (!ppAData[f]) continue;
    if (pAllDLSParams) {
      ConvertFieldToIntensity(NDAT[f], ppAData[f], &pAllDLSParams[f]);
    } else if (bIsFieldACF) {
      // Without headers a temporary one tells the converter the present form. If the flag already
      // says intensity, such data are left alone.
      DLSPARAMETER h{};
      h.IsFieldACF = true;
      ConvertFieldToIntensity(NDAT[f], ppAData[f], &h);
    }
  }
  // Changed only after the loop, since slots without headers are judged by it.
  bIsFieldACF = false;
  if (pDataPlot) ApplyPlotLabels();
  UpdateDataMF(true);
}

void CExperiment::XpDLSConvertIntensityToFieldAutocorrelation() {
  if (ExperimentType != DLS || !ppAData || !NDAT) return;
  for (int f = 1; f <= NFILES; ++f) {
    if (!ppAData[f]) continue;
    if (pAllDLSParams) {
      ConvertIntensityToField(NDAT[f], ppAData[f], &pAllDLSParams[f]);
    } else if (!bIsFieldACF) {
      DLSPARAMETER h{};
      h.IsFieldACF = false;
      ConvertIntensityToField(NDAT[f], ppAData[f], &h);
    }
  }
  // Set after the loop for the same reason; a second call then leaves data without headers as they
  // are.
  bIsFieldACF = true;
  if (pDataPlot) ApplyPlotLabels();
  UpdateDataMF(true);
}
