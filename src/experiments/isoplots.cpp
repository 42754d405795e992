// The overview export of isotherm data for the outside plotting program: up to three panels of
// data, residual and smooth-fit files with their pattern files, and the control file; and the
// 3D export of a two-component system: data, concentration grids and model matrices.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpgussi.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

namespace {

// Number of the last panel written. It is not reset between commands, so a later plot gets new
// file names instead of replacing the files of an earlier one.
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
  // The answer depends on which entry came first: s-value data accept a limits isotherm after
  // them, but a panel opened by a limits isotherm takes no second one. Signal-fraction data reach
  // the default and so stay alone in their panel.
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

// ITC takes precedence over the abscissa flags. Among these the first one set in the order A to D
// decides, and 0 means that none is set.
int AbscissaCode(const CExperiment& x) {
  if (x.ExperimentType == ITC) return 5;
  return x.bAIsAbzissa ? 1 : x.bBIsAbzissa ? 2 : x.bCIsAbzissa ? 3 : x.bDIsAbzissa ? 4 : 0;
}

// Takes the 1-based index of the data arrays and reads the 0-based pData. A missing or too short
// vector yields the fallback, which the caller has already evaluated, so the array behind the
// fallback must be readable even when the vector is used.
float VecAt(CVector** v, int f, int i, float fallback) {
  return v && v[f] && v[f]->pData && i >= 1 && static_cast<unsigned>(i) <= v[f]->lnElements
             ? v[f]->pData[i - 1]
             : fallback;
}

// The result lets callers chain writes with && and stop at the first failure, so that the user
// sees one message and not one per file.
bool WriteOrSay(const std::string& path, const std::string& text) {
  if (plat::WriteFileAtomic(path, text)) return true;
  ErrorMessage(plat::FileFailureText("\n\aAttention: could not open " + path, path, plat::FileAccess::Write).c_str(), 0);
  return false;
}

// The five files of one panel; false after a file could not be written.
bool WritePanel(const std::vector<CExperiment*>& panel, int n, std::string* dataFile) {
  // The first entry alone gives the letter, even if later entries are of another combinable kind.
  // A titration panel with n = 3 gets the stem "iisotherm_3" in the temporary folder.
  const std::string stem =
      std::string(TEMPPATH) + PanelLetter(panel.front()->DataType) + plat::CFormat("isotherm_%d", n);
  std::string pattern, data, res, pretty, prettyPattern;
  for (size_t p = 0; p < panel.size(); ++p) {
    const CExperiment& x = *panel[p];
    const bool itc = x.ExperimentType == ITC;
    for (int f = 1; f <= x.NFILES; ++f) {
      // Points of successive files follow each other in the data file without a separator. The
      // point count in this line is what tells a reader where one file ends and the next begins,
      // so pattern and data must be written in the same order.
      plat::CAppendF(pattern, "%d %d %d %d %d\n", static_cast<int>(p + 1), f, x.NDAT[f],
                     static_cast<int>(x.DataType), AbscissaCode(x));
      for (int i = 1; i <= x.NDAT[f]; ++i) {
        // ITC values are taken straight from the arrays and scaled by 0.001; data, residuals and
        // fit need the same factor to stay comparable.
        if (itc) {
          plat::CAppendF(data, "%e %e\n", x.ppRData[f][i], 0.001f * x.ppAData[f][i]);
          plat::CAppendF(res, "%e %e\n", x.ppRData[f][i], 0.001f * x.ppARes[f][i]);
        } else {
          // The same abscissa serves data and residual, so the two files match line by line.
          const float cx = VecAt(x.ppCX, f, i, x.ppRData[f][i]);
          plat::CAppendF(data, "%e %e\n", cx, VecAt(x.ppCY, f, i, x.ppAData[f][i]));
          plat::CAppendF(res, "%e %e\n", cx, VecAt(x.ppCYRes, f, i, x.ppARes[f][i]));
        }
      }
      // For ITC the fit at the measured points stands in for a smooth curve, hence the count NDAT.
      // Other kinds use their own count, or 0 without a smooth curve; the pattern line is still
      // written, so its file keeps one line per data file.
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
  // The order matters only on failure: files written before the failing one remain on disk.
  return WriteOrSay(*dataFile, data) && WriteOrSay(stem + "_xppattern.dat", pattern) &&
         WriteOrSay(stem + "_resdat.dat", res) && WriteOrSay(stem + "_prettyfit.dat", pretty) &&
         WriteOrSay(stem + "_prettyxppattern.dat", prettyPattern);
}

}  // namespace

// Collects and writes one panel at a time, then asks for the plot style, writes the control file
// that names the panels and starts the plotting program on it.
void ZEZIWindow::CmPlotIsotherm2D() {
  const char* kIncompatible = "data type incompatible for combining into same plot";
  std::vector<std::string> panelFiles;
  for (int k = 1; k <= 3; ++k) {
    std::vector<CExperiment*> panel;
    std::vector<int> numbers;
    // Stays set for the rest of this panel: after one number has been entered twice, further
    // numbers are refused too, and the selection can only be ended. The next panel starts afresh.
    bool repeated = false;
    const std::string prompt = plat::CFormat("include in panel %d data from xp# (0 to finish)", k);
    for (;;) {
      int n = 0;
      // Cancelling, 0 and a number beyond the slots alike end the selection; what was chosen so
      // far is kept.
      if (!AskCount(NumberPrompt::ExperimentSlotOrNone, &n, 0, prompt.c_str(), "SELECT DATA FOR ISOTHERM PLOT") ||
          n < 1 || n > iMaxExp)
        break;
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
        // A kind that does not fit the first entry is passed over without a message, unlike the
        // refusals above.
        if (!Combines(panel.front()->DataType, x->DataType)) continue;
        // ITC experiments can share a data type with other titrations, so the kind test alone
        // would let those in; WritePanel treats the two differently.
        if (panel.front()->ExperimentType == ITC && x->ExperimentType != ITC) continue;
      }
      panel.push_back(x);
      numbers.push_back(n);
    }
    // An empty selection ends the collecting but not the command: panels already written are still
    // plotted.
    if (panel.empty()) break;
    std::string dataFile;
    // A failed write ends the whole command before any control file exists.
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
  // One line per panel, with the same four switches on each. Their order is not that of the
  // questions: color yes, tight no, residuals yes and symbols no give "1 0 1 0" before the file
  // name.
  for (const std::string& f : panelFiles)
    plat::CAppendF(control, "%d %d %d %d %s\n", color, symbols, withRes, tight, f.c_str());
  const std::string controlPath = std::string(TEMPPATH) + "2dplotcontrolfile.dat";
  if (!WriteOrSay(controlPath, control)) return;
  const std::string exe = std::string(TALVORNPATH) + "bin/tessaplot.exe";
  // Checked only now, so the exported files are there for the user even if the program is not
  // installed.
  if (!std::filesystem::exists(exe)) {
    ErrorMessage(("\n\aAttention: could not find module " + exe).c_str(), 0);
    return;
  }
  // The plotting program takes a start number before the control file.
  StartOutsideProgram(this, exe, {"1000", controlPath});
}

// ---- the 3D export ----

namespace {

// Counts separately from the panels of the overview export, again without a reset between
// commands.
int countisotherm3d = 0;

bool Iso3DKind(const CExperiment& x) {
  switch (x.DataType) {
    case SWISOTHERMDATA: case GILBERTSWFASTISO: case SWCOMPLEXISOTHERM: case SWLIMITSISOTHERM:
    case MWISOTHERMDATA:
      return x.ExperimentType == ISOTHERM;
    default:
      return false;
  }
}

// Compared exactly, since the model matrices are later computed with the coefficients and path
// length of the first experiment alone and have to hold for the other data too.
bool Iso3DMatches(const CExperiment& first, const CExperiment& x) {
  return x.DataType == first.DataType && x.xExtinctionCoeffA == first.xExtinctionCoeffA &&
         x.xExtinctionCoeffB == first.xExtinctionCoeffB && x.Pathlength == first.Pathlength;
}

// Concentrations from 10^floor(log10(min)) in the steps of `perDecade` (10: 1, 2, .. 10 times the
// decade; 5: 2, 4, 6, 8, 10 times; 3: 2, 5, 10 times) up to the first value at or above max, at
// most 90 values.
std::vector<double> DecadeGrid(double min, double max, int perDecade) {
  static const std::vector<double> ten = {2, 3, 4, 5, 6, 7, 8, 9, 10}, five = {2, 4, 6, 8, 10},
                                   three = {2, 5, 10};
  // Each list starts above 1 and ends at 10, so the end of one decade is the start of the next and
  // no value appears twice.
  const std::vector<double>& steps = perDecade == 10 ? ten : perDecade == 5 ? five : three;
  // Needs min above 0 for the logarithm. With min 0.3, max 2.5 and 5 steps the decade is 0.1 and
  // the grid 0.1, 0.2, 0.4, 0.6, 0.8, 1, 2, 4. If max is not above the decade, the grid is that
  // one value.
  double decade = std::pow(10.0, std::floor(std::log10(min)));
  std::vector<double> g = {decade};
  while (g.back() < max && g.size() < 90) {
    for (double m : steps) {
      g.push_back(m * decade);
      if (g.back() >= max || g.size() >= 90) break;
    }
    decade *= 10.0;
  }
  return g;
}

// One row per A value, one column per B value.
std::string Matrix(size_t rows, size_t cols, const std::function<double(size_t, size_t)>& at) {
  // Calls at(row, column) with 0-based indices; callers that read the 1-based fit arrays add the 1
  // themselves.
  std::string s;
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < cols; ++j) plat::CAppendF(s, "%e ", at(i, j));
    s += '\n';
  }
  return s;
}

// Sets bInOptimization for its lifetime and restores it, also when the run abandons the command.
class QuietRun {
 public:
  // Keeps the earlier value instead of assuming false, so an optimization flag that was already
  // set survives.
  QuietRun() : keep_(bInOptimization) { bInOptimization = true; }
  ~QuietRun() { bInOptimization = keep_; }

 private:
  bool keep_;
};

}  // namespace

// Runs in a fixed order: select experiments, write their data, derive the display range from these
// data, write the concentration grids, then compute the model on the same grid and write its
// matrices. Leaving at a prompt keeps the files written up to then.
void ZEZIWindow::CmPlotIsotherm3D() {
  if (!IsTwoComponentInteractingSystem()) return;
  const char* kCaption = "EXPORT TO 3D ISOTHERM";
  const char* kIncompatible = "data type incompatible for combining into same plot";
  MessageBox("enter numbers of experiments to export, enter 0 to finish", kCaption, plat::MB_OK);
  std::vector<CExperiment*> list;
  std::vector<int> numbers;
  bool repeated = false;
  for (;;) {
    int n = 0;
    if (!AskCount(NumberPrompt::ExperimentSlotOrNone, &n, 0, "include dat from xp", kCaption) || n == 0) break;
    // Asks again, whereas in the overview export such a number ends the selection.
    if (n > iMaxExp) continue;  // ignored
    CExperiment* x = ppAllExperiments[n];
    // As in the overview export, one duplicate makes the list refuse further numbers until the
    // selection ends.
    for (int m : numbers) repeated = repeated || m == n;
    if (repeated || !x || !x->bIsActive || !Iso3DKind(*x) ||
        (!list.empty() && !Iso3DMatches(*list.front(), *x))) {
      MessageBox(kIncompatible, "", plat::MB_OK);
      continue;
    }
    list.push_back(x);
    numbers.push_back(n);
  }
  if (list.empty()) return;

  // Data in standard conditions, with the extremes of the positive concentrations.
  const int n = ++countisotherm3d;
  const std::string stem = std::string(TEMPPATH) + plat::CFormat("isotherm_%d", n);
  std::string data, pattern;
  // Start values that the first positive concentration replaces; if there is none, the minimum
  // stays infinite and is reset before the prompts.
  double amin = HUGE_VAL, amax = 0, bmin = HUGE_VAL, bmax = 0;
  for (CExperiment* x : list) {
    const bool corr = x->bConcCorrectionLocalAllowed;
    for (int f = 1; f <= x->NFILES; ++f) {
      plat::CAppendF(pattern, "%d ", x->NDAT[f]);
      for (int i = 1; i <= x->NDAT[f]; ++i) {
        const double a = x->ppCAData[f][i] * (corr ? CtotHetACorrection : 1.0);
        const double b = x->ppCBData[f][i] * (corr ? CtotHetBCorrection : 1.0);
        const float y = x->ppAData[f][i];
        // Converting to standard conditions puts data from different buffers on one scale, the one
        // the model matrices below are computed for.
        const double std20 =
            x->DataType == MWISOTHERMDATA
                ? x->MbuoyappToMbuoy20(y, x->VBAR, x->fBufferDensity, VBAR20)
                : x->SappToS20(y, x->fBufferViscosity, x->fBufferDensity, x->GetCurrentVBAR(y));
        plat::CAppendF(data, "%e %e %e\n", a, b, std20);
        // Zero concentrations are written to the file but kept out of the range, because the grid
        // is logarithmic.
        if (a > 0) amin = std::min(amin, a), amax = std::max(amax, a);
        if (b > 0) bmin = std::min(bmin, b), bmax = std::max(bmax, b);
      }
    }
  }
  if (!WriteOrSay(stem + ".dat", data) || !WriteOrSay(stem + "_xppattern.dat", pattern)) return;

  // Display range and grid density; an entered value that is not above 0 keeps the suggestion
  // (so -1 takes the range of the data).
  const auto ask = [&](const char* prompt, double sugg, double* out) {
    // With a smallest [Atot] of 0.5 and a largest of 20 the prompts suggest 0.2 * 0.5 = 0.1 and 5
    // * 20 = 100. A false return means that the user cancelled.
    float v = static_cast<float>(sugg);
    if (!AskNumber(NumberPrompt::AnyNumber, &v, v, true, prompt, kCaption)) return false;
    *out = v > 0.0f ? v : sugg;
    return true;
  };
  if (amax == 0) amin = amax = 0;
  if (bmax == 0) bmin = bmax = 0;
  double lowA, lowB, upA, upB, density;
  if (!ask("display [Atot] min", 0.2 * amin, &lowA) || !ask("display [Btot] min", 0.2 * bmin, &lowB) ||
      !ask("display [Atot] max", 5.0 * amax, &upA) || !ask("display [Btot] max", 5.0 * bmax, &upB) ||
      !ask("# concentrations per decade (10/5/3)", 10.0, &density))
    return;
  // DecadeGrid takes the logarithm of both lower limits. The upper limits need no such test, as a
  // small one merely shortens the grid.
  if (!(lowA > 0 && lowB > 0)) {  // no positive concentration in the data and none entered
    MessageBox("the display range needs positive concentrations of A and B", kCaption, plat::MB_OK);
    return;
  }
  // Takes the nearest of the three densities; a tie goes to the denser grid, so 7.5 gives 10 and 4
  // gives 5.
  const int perDecade = std::fabs(density - 10) <= std::fabs(density - 5) ? 10
                        : std::fabs(density - 5) <= std::fabs(density - 3) ? 5 : 3;
  const std::vector<double> ga = DecadeGrid(lowA, upA, perDecade), gb = DecadeGrid(lowB, upB, perDecade);
  // Both matrices have the shape of the fit matrix, so the same row and column in the three files
  // belong to one concentration pair.
  if (!WriteOrSay(stem + "_catotmat.dat", Matrix(ga.size(), gb.size(), [&](size_t i, size_t) { return ga[i]; })) ||
      !WriteOrSay(stem + "_cbtotmat.dat", Matrix(ga.size(), gb.size(), [&](size_t, size_t j) { return gb[j]; })))
    return;

  // The model on the grid: a temporary experiment of the first one's kind in standard buffer.
  const CExperiment& first = *list.front();
  // At most 90 * 90 = 8100 points, by the limit in DecadeGrid.
  const size_t npts = ga.size() * gb.size();
  // One element more than there are points, since the data arrays count from 1 and element 0 is
  // unused.
  std::vector<float> ca(npts + 1), cb(npts + 1);
  for (size_t i = 0; i < ga.size(); ++i)
    for (size_t j = 0; j < gb.size(); ++j) {
      // B runs fastest. With 8 B values, row 2 and column 3 land at 1 + 2 * 8 + 3 = 20; the
      // matrices at the end read the results back by the same formula, so the two must change
      // together.
      ca[1 + i * gb.size() + j] = static_cast<float>(ga[i]);
      cb[1 + i * gb.size() + j] = static_cast<float>(gb[j]);
    }
  auto t = std::make_unique<CExperiment>();
  t->ExperimentType = first.ExperimentType;
  t->DataType = first.DataType;
  if (!t->CreateDummyDataStructures(1, static_cast<long>(npts), ca.data(), cb.data(), nullptr)) return;
  // Standard buffer and VBAR20 make the model come out under the same conditions as the converted
  // data written above.
  t->fBufferViscosity = STANDARDVISCOSITY;
  t->fBufferDensity = STANDARDDENSITY;
  t->VBAR = VBAR20;
  t->bBufferCorrectionsMade = true;
  // From here on the settings that shape the signal are taken from the first experiment, which
  // stands for the whole list.
  t->xExtinctionCoeffA = first.xExtinctionCoeffA;
  t->xExtinctionCoeffB = first.xExtinctionCoeffB;
  t->xConcentrationFactor = first.xConcentrationFactor;
  t->Pathlength = first.Pathlength;
  if (t->pSpectralChanges && first.pSpectralChanges)
    for (int k = 1; k <= NMAXSpectralChanges; ++k) t->pSpectralChanges[k] = first.pSpectralChanges[k];
  t->bAnisotropyIsothermAveraging = first.bAnisotropyIsothermAveraging;
  t->bLocalAnisotropySpecies = first.bLocalAnisotropySpecies;
  if (t->LocalAnisotropySpecies && first.LocalAnisotropySpecies)
    for (int k = 1; k <= NMAXSpectralChanges; ++k) t->LocalAnisotropySpecies[k] = first.LocalAnisotropySpecies[k];
  t->PCIsoNComp = first.PCIsoNComp;
  t->PCIsoNSpec = first.PCIsoNSpec;
  t->bSwIsothermAInvisible = first.bSwIsothermAInvisible;
  {
    // The block ends right after the run so that the flag is back to its old value before files
    // are written and a failure may have to be reported.
    QuietRun quiet;
    t->RunISOTHERM(this);
  }
  const size_t nb = gb.size();
  // The temporary experiment has a single file, hence index 1. If the fit matrix cannot be
  // written, the residual matrix is not tried.
  WriteOrSay(stem + "_fitmat.dat", Matrix(ga.size(), nb, [&](size_t i, size_t j) { return t->ppAFit[1][1 + i * nb + j]; })) &&
      WriteOrSay(stem + "_resmat.dat", Matrix(ga.size(), nb, [&](size_t i, size_t j) { return t->ppARes[1][1 + i * nb + j]; }));
}
