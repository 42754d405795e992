// The overview export of isotherm data for the outside plotting program: up to three panels of
// data, residual and smooth-fit files with their pattern files, and the control file.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpgussi.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

namespace {

int countisothermdata = 0;

bool OverviewKind(DATATYPE t) {
  switch (t) {
    case TITRATION: case SWISOTHERMDATA: case PPOPISOTHERM: case GILBERTSWFASTISO:
    case GILBERTPOPISO: case SWCOMPLEXISOTHERM: case SWLIMITSISOTHERM:
    case SIGFRACTCOMPLEXISOTHERM: case SURFCOMPISOTHERM: case ANISOTROPISOTHERM:
    case MWISOTHERMDATA:
      return true;
    default:
      return false;
  }
}

bool OverviewType(EXPERIMENTTYPE e) {
  return e == ISOTHERM || e == SPRSOLCOMP || e == ANISOTROPY || e == ITC;
}

// Whether a later entry of kind `t` joins a panel whose first entry is of kind `first`.
bool Combines(DATATYPE first, DATATYPE t) {
  auto in = [t](std::initializer_list<DATATYPE> l) {
    for (DATATYPE d : l)
      if (d == t) return true;
    return false;
  };
  switch (first) {
    case TITRATION: return t == TITRATION;
    case MWISOTHERMDATA: return t == MWISOTHERMDATA;
    case SWISOTHERMDATA:
      return in({SWISOTHERMDATA, GILBERTSWFASTISO, SWCOMPLEXISOTHERM, SWLIMITSISOTHERM});
    case GILBERTSWFASTISO: case SWCOMPLEXISOTHERM: case SWLIMITSISOTHERM:
      return in({SWISOTHERMDATA, GILBERTSWFASTISO, SWCOMPLEXISOTHERM});
    case PPOPISOTHERM: case GILBERTPOPISO: return in({PPOPISOTHERM, GILBERTPOPISO});
    case SURFCOMPISOTHERM: case ANISOTROPISOTHERM: return in({SURFCOMPISOTHERM, ANISOTROPISOTHERM});
    default: return false;
  }
}

// File letter of a panel by the kind of its first entry. The two s-value kinds of the complex
// and limits isotherms take "s" like the other s-value kinds, the signal-fraction kind "f", so
// that no panel writes the unlettered names of the 3D export.
const char* PanelLetter(DATATYPE t) {
  switch (t) {
    case MWISOTHERMDATA: return "M";
    case PPOPISOTHERM: case GILBERTPOPISO: return "p";
    case SURFCOMPISOTHERM: return "c";
    case TITRATION: return "i";
    case ANISOTROPISOTHERM: return "a";
    case SIGFRACTCOMPLEXISOTHERM: return "f";
    default: return "s";
  }
}

int AbscissaCode(const CExperiment& x) {
  if (x.ExperimentType == ITC) return 5;
  return x.bAIsAbzissa ? 1 : x.bBIsAbzissa ? 2 : x.bCIsAbzissa ? 3 : x.bDIsAbzissa ? 4 : 0;
}

float VecAt(CVector** v, int f, int i, float fallback) {
  return v && v[f] && v[f]->pData && i >= 1 && static_cast<unsigned>(i) <= v[f]->lnElements
             ? v[f]->pData[i - 1]
             : fallback;
}

bool WriteOrSay(const std::string& path, const std::string& text) {
  if (plat::WriteFileAtomic(path, text)) return true;
  ErrorMessage(("\n\aAttention: could not open " + path).c_str(), 0);
  return false;
}

// The five files of one panel; false after a file could not be written.
bool WritePanel(const std::vector<CExperiment*>& panel, int n, std::string* dataFile) {
  const std::string stem =
      std::string(TEMPPATH) + PanelLetter(panel.front()->DataType) + plat::CFormat("isotherm_%d", n);
  std::string pattern, data, res, pretty, prettyPattern;
  for (size_t p = 0; p < panel.size(); ++p) {
    const CExperiment& x = *panel[p];
    const bool itc = x.ExperimentType == ITC;
    for (int f = 1; f <= x.NFILES; ++f) {
      plat::CAppendF(pattern, "%d %d %d %d %d\n", static_cast<int>(p + 1), f, x.NDAT[f],
                     static_cast<int>(x.DataType), AbscissaCode(x));
      for (int i = 1; i <= x.NDAT[f]; ++i) {
        if (itc) {
          plat::CAppendF(data, "%e %e\n", x.ppRData[f][i], 0.001f * x.ppAData[f][i]);
          plat::CAppendF(res, "%e %e\n", x.ppRData[f][i], 0.001f * x.ppARes[f][i]);
        } else {
          const float cx = VecAt(x.ppCX, f, i, x.ppRData[f][i]);
          plat::CAppendF(data, "%e %e\n", cx, VecAt(x.ppCY, f, i, x.ppAData[f][i]));
          plat::CAppendF(res, "%e %e\n", cx, VecAt(x.ppCYRes, f, i, x.ppARes[f][i]));
        }
      }
      const int np = itc ? x.NDAT[f] : (x.PrettyNDAT ? x.PrettyNDAT[f] : 0);
      plat::CAppendF(prettyPattern, "%d %d %d\n", static_cast<int>(p + 1), f, np);
      for (int i = 1; i <= np; ++i) {
        if (itc)
          plat::CAppendF(pretty, "%e %e\n", x.ppRData[f][i], 0.001f * x.ppAFit[f][i]);
        else
          plat::CAppendF(pretty, "%e %e\n", VecAt(x.ppCXPretty, f, i, 0.0f),
                         VecAt(x.ppCYFit, f, i, x.ppPrettyFit && x.ppPrettyFit[f] ? x.ppPrettyFit[f][i] : 0.0f));
      }
    }
  }
  *dataFile = stem + ".dat";
  return WriteOrSay(*dataFile, data) && WriteOrSay(stem + "_xppattern.dat", pattern) &&
         WriteOrSay(stem + "_resdat.dat", res) && WriteOrSay(stem + "_prettyfit.dat", pretty) &&
         WriteOrSay(stem + "_prettyxppattern.dat", prettyPattern);
}

}  // namespace

void ZEZIWindow::CmPlotIsotherm2D() {
  const char* kIncompatible = "data type incompatible for combining into same plot";
  std::vector<std::string> panelFiles;
  for (int k = 1; k <= 3; ++k) {
    std::vector<CExperiment*> panel;
    std::vector<int> numbers;
    bool repeated = false;
    const std::string prompt = plat::CFormat("include in panel %d data from xp# (0 to finish)", k);
    for (;;) {
      float v = 0.0f;
      if (!GetFloat(this, &v, 0.0f, true, prompt.c_str(), "SELECT DATA FOR ISOTHERM PLOT")) break;
      if (!(v >= 1.0f) || v >= static_cast<float>(iMaxExp) + 1.0f) break;
      const int n = static_cast<int>(std::floor(v));
      CExperiment* x = ppAllExperiments[n];
      bool known = false;
      for (int m : numbers) known = known || m == n;
      if (repeated || known || !x || !x->bIsActive || !OverviewType(x->ExperimentType) ||
          !OverviewKind(x->DataType)) {
        repeated = repeated || known;
        MessageBox(kIncompatible, "", plat::MB_OK);
        continue;
      }
      if (!panel.empty()) {
        if (!Combines(panel.front()->DataType, x->DataType)) continue;
        if (panel.front()->ExperimentType == ITC && x->ExperimentType != ITC) continue;
      }
      panel.push_back(x);
      numbers.push_back(n);
    }
    if (panel.empty()) break;
    std::string dataFile;
    if (!WritePanel(panel, ++countisothermdata, &dataFile)) return;
    panelFiles.push_back(dataFile);
    if (k == 3 || GetNExpAllocated() == 0 ||
        MessageBox("add another panel for same graph?", "", plat::MB_YESNO) != plat::IDYES)
      break;
  }
  if (panelFiles.empty()) return;
  auto yes = [&](const char* q) { return MessageBox(q, "", plat::MB_YESNO) == plat::IDYES ? 1 : 0; };
  const int color = yes("plot in color?");
  const int tight = yes("plot with tight axis limits?");
  const int withRes = yes("plot with residuals?");
  const int symbols = yes("plot with different symbols?");
  std::string control;
  for (const std::string& f : panelFiles)
    plat::CAppendF(control, "%d %d %d %d %s\n", color, symbols, withRes, tight, f.c_str());
  const std::string controlPath = std::string(TEMPPATH) + "2dplotcontrolfile.dat";
  if (!WriteOrSay(controlPath, control)) return;
  const std::string exe = std::string(TALVORNPATH) + "bin/tessaplot.exe";
  if (!std::filesystem::exists(exe)) {
    ErrorMessage(("\n\aAttention: could not find module " + exe).c_str(), 0);
    return;
  }
  // The plotting program takes a start number before the control file.
  StartOutsideProgram(this, exe, {"1000", controlPath});
}
