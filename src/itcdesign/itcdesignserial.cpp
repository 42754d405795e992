// The serial confidence analysis of a series of simulated ITC configurations: each configuration
// is loaded and the F-statistics confidence search is run on it for one parameter with the same
// level, range and step; the intervals are written beside each configuration and into the
// series' results file, and a two-dimensional series shows their widths as a colour map over
// the two cell concentrations.
#include <cmath>
#include <cstdio>
#include <string>

#include "config/ioconfig.h"
#include "experiments/xpcollection.h"
#include "fitting/analysisadapter.h"
#include "fitting/confidence.h"
#include "fitting/constrainedfit.h"
#include "fitting/errorsurface.h"
#include "fitting/errorsurfaceplot.h"
#include "fitting/fitstate.h"
#include "fitting/fixedtask.h"
#include "fitting/floatstore.h"
#include "fitting/newoptimize.h"
#include "fitting/searchdialogues.h"
#include "itc/itcdesign.h"
#include "itcdesign/itcdesignscope.h"
#include "itcdesign/itcdesigntool.h"
#include "kit/numberprompt.h"
#include "kit/cwinplot.h"
#include "kit/matrixfiles.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "shell/zeziwindow.h"

namespace {

constexpr const char* kCaption = "Confidence Search";
constexpr float kNotFound = 1e10f;

bool Yes(const char* text, const char* caption) {
  return plat::MessageBox(text, caption, plat::MB_YESNO) == plat::IDYES;
}

// Everything the analysis holds once the parameter is chosen, released on every way out: the
// constrained-parameter store, the remembered fit flags, and the suspended painting.
class AnalysisHold {
 public:
  AnalysisHold() = default;
  ~AnalysisHold() {
    if (!held_) return;
    RestoreWhatToFloat();
    CleanupConstrainedParameters();
    bDontRefreshScreen2 = false;
  }
  void Take() { held_ = true; }
  AnalysisHold(const AnalysisHold&) = delete;
  AnalysisHold& operator=(const AnalysisHold&) = delete;

 private:
  bool held_ = false;
};

// Loads configuration i silently (or not) and makes it current; false when it was not read.
bool LoadConfiguration(ZEZIWindow* w, int i, bool silent) {
  const std::string& path = ppConfigFileNames[i];
  bool ok = false;
  {
    FlagScope silenced(bAddExperimentSILENCED, silent ? true : bAddExperimentSILENCED);
    ok = w->ReadConfigFromFile(path.c_str());
  }
  if (!ok) return false;
  MakeITCDesignConfigCurrent(w, path);
  return true;
}

struct SearchSettings {
  SearchRange range{0, 0, 0};
  float P = 0.683f;
};

// Steps 6-10 of the dialogue: P, range and step, and the constrained-fit options. False when
// cancelled.
bool AskSearchSettings(const std::string& label, float b, SearchSettings* s) {
  float P = REPORTP1;
  if (!AskNumber(NumberPrompt::ReportLevel, &P, REPORTP1, true, "please enter P (or factor if > 1)", kCaption))
    return false;
  REPORTP1 = P;
  s->P = P;
  const SearchRange def = SuggestConfidenceRange(label, b);
  SearchRange r = def;
  bDontRefreshScreen2 = true;
  const std::string prompt = plat::CFormat("search step-size: (best-fit %s=%.4f)", label.c_str(), b);
  if (!AskSearchRange(b, def, ConstrainedParameterRange(1), prompt, kCaption, &r, label)) return false;
  if (CheckSearchRange(r))
    plat::MessageBox(plat::CFormat("# of steps between min and max could exceed %d - reducing stepsize to %f",
                                   NMAXSEARCHTRIALS, r.step),
                     kCaption, plat::MB_OK);
  bAUTOCONSTRAINEDFITWITHSIMPLEX = Yes("add Simplex before Marquardt-Levenberg at each step?", kCaption);
  if (bAUTOCONSTRAINEDFITWITHSIMPLEX)
    bAUTOCONSTRAINEDFITALTERNATE =
        Yes("alternate Simplex and Marquardt-Levenberg until converged?", "Error Surface Projection");
  s->range = r;
  return true;
}

// The configuration's own result file: pname.dat in its folder. False when it cannot be written.
bool WriteConfigurationResult(const std::string& config, const std::string& name, float best, float P,
                              bool interrupted, bool flow, float low, bool fup, float up) {
  const std::string path = ITCDesignFolderOf(config) + "/" + ITCDesignFileStem(name) + ".dat";
  std::string text = plat::CFormat("best-fit: %f\n", best);
  if (interrupted) {
    text += plat::CFormat("%.1f%% level confidence interval search interrupted\n", 100.0 * P);
  } else {
    text += plat::CFormat("%.1f%% level confidence interval:\n", 100.0 * P);
    text += flow ? plat::CFormat("%e\n", low) : std::string("lower limit not found\n");
    text += fup ? plat::CFormat("%e\n", up) : std::string("upper limit not found\n");
  }
  if (plat::WriteFileAtomic(path, text)) return true;
  plat::MessageBox(plat::FileFailureText(plat::CFormat("could not open %s", path.c_str()), path, plat::FileAccess::Write),
                   "ERROR", plat::MB_OK);
  return false;
}

}  // namespace

void RunSerialAnalysis(ZEZIWindow* w) {
  // Step 1: the series made since start-up, or a list read from disk.
  if (nConfigFileNames > 0) {
    nMaxResults = nConfigFileNames;
    auto extent = [](const float* v, float* lo, float* hi) {
      *lo = 1e30f;
      *hi = -1e30f;
      for (int i = 1; v && i <= nConfigFileNames; ++i) {
        *lo = std::min(*lo, v[i]);
        *hi = std::max(*hi, v[i]);
      }
    };
    extent(ParamList1, &Param1Min, &Param1Max);
    if (ParamList2) extent(ParamList2, &Param2Min, &Param2Max);
  } else {
    char list[260] = "";
    if (!w->GetAPath(list, 260, "enter table of config series names")) return;
    int d = 2;
    if (!AskCount(NumberPrompt::SeriesDimension, &d, 2, "1-dim or 2-dim?", "serial analysis")) return;
    SetSeriesDimension(d);
    if (PopulateConfigNames(list) < 1) return;
  }
  // Step 2: configuration 1, evaluated, its parameters shown.
  if (!LoadConfiguration(w, 1, false)) return;
  w->CmSimulate();
  w->CmFitParams();
  // Step 3: the parameter.
  bSTOPSUBDIMSEARCH = false;
  bool chosen = false;
  {
    FlagScope task(bSearchConfidenceInterval, true);
    chosen = GetConstrainedParameters(w);
  }
  if (!chosen) return;
  AnalysisHold hold;
  hold.Take();
  // Step 4.
  if (nConstrainedParameters != 1) {
    plat::MessageBox("sorry, only 1-dimensional confidence intervals are implemented", kCaption, plat::MB_OK);
    return;
  }
  // Step 5.
  AllocateSearchWorkVectors();
  const std::string label = ppConstrainedParameterNames[1];
  SearchSettings s;
  if (!AskSearchSettings(label, pConstrainedParameterStore[1], &s)) return;
  // The degrees of freedom as the interactive search counts them (floated and algebraic
  // parameters, the problem's residuals), so that both give one configuration the same interval.
  {
    const AnalysisProblem problem = ActiveAnalysisProblem(w);
    SetReportDegreesOfFreedom(s.P, static_cast<float>(nStartingParameters_pluslinear),
                              problem.npoints ? static_cast<float>(problem.npoints()) : REPORTNPOINTS);
  }
  // Step 12.
  ResetConfigResults(label.c_str());
  SetupSerialAnalyisPlot(w);
  // Step 13.
  for (int i = 1; i <= nConfigFileNames; ++i) {
    if (!LoadConfiguration(w, i, true)) return;  // the reader has said why
    RestoreWhatToFloat();
    w->CmSimulate();
    float best = pConstrainedParameterStore[1];
    float up = 0.0f, low = 0.0f, maxval = s.range.maxval, minval = s.range.minval;
    bool fup = false, flow = false;
    bDontRefreshScreen2 = false;
    plat::backend().setCursor(plat::Cursor::Wait);
    SearchConfidenceInterval(ActiveAnalysisProblem(w), s.range.step, &maxval, &minval, &best, &up, &fup,
                             &low, &flow);
    plat::backend().setCursor(plat::Cursor::Arrow);
    bDontRefreshScreen2 = true;
    if (!flow) low = -kNotFound;
    if (!fup) up = kNotFound;
    const bool interrupted = bSTOPSUBDIMSEARCH;
    if (!WriteConfigurationResult(ppConfigFileNames[i], label, pConstrainedParameterStore[1], s.P,
                                  interrupted, flow, low, fup, up))
      return;
    if (interrupted) return;
    AddConfigResult(low, up);
    WriteResultsToFile(ppConfigFileNames[i].c_str(), label.c_str());
    UpdateSerialAnalysisPlot(w);
  }
}

int ReadSerialResults(const char* resultsfile) {
  DeleteConfigFileNames();
  int rows = 0;
  std::string file = resultsfile ? resultsfile : "";
  float** m = ReadNRCMatrix(file.data(), 3, &rows);
  if (!m) return 0;
  if (rows < 1) {
    free_matrix(m, 1, 3, 1, rows);
    return 0;
  }
  // Each row is an interval: a lower limit above the upper one is no result of the search (a
  // damaged or edited file), and its width would be drawn as if it were one.
  for (int r = 1; r <= rows; ++r)
    if (!(m[1][r] <= m[2][r])) {
      plat::MessageBox(plat::CFormat("%s, line %d: the lower limit %g lies above the upper limit %g: "
                                     "the results were not read",
                                     file.c_str(), r, m[1][r], m[2][r]),
                       "ERROR", plat::MB_OK);
      free_matrix(m, 1, 3, 1, rows);
      return 0;
    }
  std::string base = file.substr(file.find_last_of('/') + 1);
  if (base.find_last_of('.') != std::string::npos) base = base.substr(0, base.find_last_of('.'));
  ResetConfigResults(base.c_str());
  SetSeriesDimension(2);
  const std::string list = ITCDesignFolderOf(file) + "/confignamelist.dat";
  const int n = PopulateConfigNames(list.c_str());
  // The map is drawn over log10 of the parameters (cell concentrations).
  bool positive = true;
  for (int i = 1; i <= n; ++i) positive = positive && ParamList1[i] > 0 && ParamList2[i] > 0;
  if (n < 1 || !positive) {
    if (n >= 1)
      plat::MessageBox(plat::CFormat("the map needs positive parameters: the series of %s holds one that is not",
                                     list.c_str()),
                       "ERROR", plat::MB_OK);
    free_matrix(m, 1, 3, 1, rows);
    DeleteConfigFileNames();
    return 0;
  }
  if (n != rows)
    plat::MessageBox(plat::CFormat("could not find compatible # of points in %s", list.c_str()), "ERROR",
                     plat::MB_OK);
  for (int r = 1; r <= rows && r <= n; ++r) AddConfigResult(m[1][r], m[2][r]);
  free_matrix(m, 1, 3, 1, rows);
  return nResults;
}

void ShowSerialAnalysisPlot(ZEZIWindow* w) {
  char file[260] = "";
  if (!w->GetAPath(file, 260, "enter table of config series names")) return;
  if (ReadSerialResults(file) < 1) return;
  SetupSerialAnalyisPlot(w);
  UpdateSerialAnalysisPlot(w);
}

void SetupSerialAnalyisPlot(ZEZIWindow* pTWindow) {
  if (!b2dmap) return;
  CleanUpErrorSurfacePlot(pTWindow, true);
  bES_EXTERNAL = true;
  bESMinus1Skip = true;
  std::snprintf(ESExt_SaveButtonString, 100, "SAVE data");
  std::snprintf(ESExt_CopyButtonString, 100, "COPY data");
  std::snprintf(ESExt_CancelButtonString, 100, "CANCEL");
  std::snprintf(ESExt_RescaleButtonString, 100, "Rescale color");
  std::snprintf(ESExt_Title, 100, "confidence intervals of %s", ResultParameterName.c_str());
  std::snprintf(ESExt_XLabel, 100, "log10 cell conc 1");
  std::snprintf(ESExt_YLabel, 100, "log10 cell conc 2");
  CopyParametersToPlot();
  MakeErrorSurfacePlot(pTWindow, 2);
}

void CopyParametersToPlot() {
  if (!b2dmap || nMaxResults <= 0 || !ParamList1 || !ParamList2) return;
  // The map's points live in the error-surface store at its shared capacity; the shared
  // capacity only grows (a later projection keeps its room).
  if (nMaxResults > nChiSquareMapMax) {
    nChiSquareMapMax = nMaxResults;
    FreeErrorSurfaceStores();
  }
  if (!pChiSquareMapPara || !pChiSquareMapPara2 || !pChiSquareMapChi) PrepareErrorSurface2d(0, 1, 0, 1);
  nChiSquareMap = nMaxResults;
  float smallest = 1e10f;
  for (int i = 1; i <= nMaxResults; ++i) {
    pChiSquareMapPara[i] = std::log10(ParamList1[i]);
    pChiSquareMapPara2[i] = std::log10(ParamList2[i]);
    if (i <= nResults) {
      pChiSquareMapChi[i] = std::fabs(ConfigResults[i][1] - ConfigResults[i][2]);
      smallest = std::min(smallest, pChiSquareMapChi[i]);
    } else {
      pChiSquareMapChi[i] = nResults > 0 ? -1.0f : 1.0f;
    }
  }
  if (nResults < nMaxResults)
    for (int i = 1; i <= nResults && i <= nMaxResults; ++i)
      if (pChiSquareMapChi[i] > 5.0f * smallest) pChiSquareMapChi[i] = 5.0f * smallest;
}

void UpdateSerialAnalysisPlot(ZEZIWindow*) {
  if (!b2dmap || nMaxResults <= 0 || !pESErrorSurfacePlot) return;
  CopyParametersToPlot();
  CWINPlot& p = *pESErrorSurfacePlot;
  float cmin = 1e10f, cmax = -1e10f;
  for (int i = 1; i <= nChiSquareMap; ++i) {
    if (pChiSquareMapChi[i] == -1.0f) continue;
    cmin = std::min(cmin, pChiSquareMapChi[i]);
    cmax = std::max(cmax, pChiSquareMapChi[i]);
  }
  p.AddColorDensityFixMinMax(cmin, cmax);
  const float x0 = std::log10(Param1Min), x1 = std::log10(Param1Max);
  const float y0 = std::log10(Param2Min), y1 = std::log10(Param2Max);
  const float s1 = x1 - x0, s2 = y1 - y0;
  p.SetRange(x0 - 0.05f * s1, x1 + 0.05f * s1, y0 - 0.05f * s2, y1 + 0.05f * s2);
  p.LoadIndexLimits(0, 0, nChiSquareMap - 1);
  const double root = std::sqrt(static_cast<double>(nMaxResults));
  const int height = static_cast<int>((ESFRAMEbottom - ESFRAMEtop) / (2.0 * root)) + 3;
  if (height >= 0) p.DataMarkSize = height;
  CWINPlot::ErrorBarCaption = static_cast<int>(std::floor(1.5 * p.DataMarkSize));
  const int width = static_cast<int>(1.4 * (ESFRAMEright - ESFRAMEleft) / (2.0 * root)) + 3;
  if (width >= 0) p.AsymDataMarkSize = width;
  p.MakeMetaFile();
  auto dc = plat::MainWindow().ClientDC();
  if (!dc) return;
  const plat::gdi::Size client = plat::MainWindow().ClientSize();
  plat::SetMainWindowMapping(*dc, client.cx, client.cy);
  if (nResults < nMaxResults)
    dc->FillRect(plat::gdi::Rect{1, 1, 1400, 1000}, plat::gdi::Brush::Solid(plat::gdi::RGB(255, 255, 255)));
  PaintErrorSurface(*dc);
}
