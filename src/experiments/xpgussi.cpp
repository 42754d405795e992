// GUSSI exchange files, one layout per experiment method, and the start of GUSSI on them.
#include "experiments/xpgussi.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

// Hands loaded data and fits to the external plotting program GUSSI through text files in the work
// folder. XpGussidfr picks one writer by experiment type. That writer checks the type again,
// builds the whole text in memory, has WriteExchangeFile store it and then calls StartGussi with
// the file and a switch naming the layout. A failed write ends the chain with false before any
// program is started, while a program that is absent or does not start leaves the result true. The
// path below is shared state: StartGussi fills it on first use if it is still empty.
std::string gussypath;

const std::string& BuildGussyPath() {
  // Overwrites the shared path on each call and returns a reference to it, so a caller that keeps
  // the reference sees later changes. StartGussi calls this only while the path is empty, so a
  // path set before that is kept.
  gussypath = std::string(TALVORNPATH) + "GUSSI/GUSSI.exe";
  return gussypath;
}

std::string NitpicPath() { return std::string(TALVORNPATH) + "NITPIC/NITPIC.exe"; }

// The program itself becomes the first element of the argument vector, followed by the given
// arguments as separate strings, so a path with blanks needs no quoting here. True means only that
// the process was started; a failure is shown in a box, with the system's reason when there is
// one.
bool StartOutsideProgram(ZEZIWindow* w, const std::string& program,
                         const std::vector<std::string>& args) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  const plat::ProcessResult r = plat::StartProcess(argv);
  if (r.started) return true;
  const std::string text = "cannot start " + program + (r.error.empty() ? "" : ": " + r.error);
  XPMessageBox(w, text.c_str(), "ERROR", plat::MB_OK | plat::MB_ICONERROR);
  return false;
}

void StartGussi(ZEZIWindow* w, const char* gussiSwitch, const std::string& dataFile) {
  if (gussypath.empty()) BuildGussyPath();
  // A missing program is passed over without a message; the exchange file has been written by then
  // and stays in the work folder.
  if (!std::filesystem::exists(gussypath)) return;
  StartOutsideProgram(w, gussypath, {gussiSwitch, dataFile});
}

namespace {

// End marks for the blocks of a file. Each has the same two-column shape as a data line. The
// writers append a mark even when its block holds no points, so the order of blocks within a set
// stays the same.
const char* const kEndSet = "-999.999 -999.999\n";
const char* const kEndData = "-666.666 -666.666\n";
const char* const kEndFit = "-777.777 -777.777\n";
const char* const kEndRes = "-888.888 -888.888\n";
const char* const kEndConf = "-333.333 -333.333\n";

// Writes an exchange file into the work folder; false after the writers' message.
bool WriteExchangeFile(const std::string& path, const std::string& text) {
  if (plat::WriteFileAtomic(path, text)) return true;
  ErrorMessage(plat::FileFailureText("\n\aAttention: could not open " + path, path, plat::FileAccess::Write).c_str(), 0);
  return false;
}

// Lets optional arrays enter a sum without a check by the caller: a null array counts as zero. The
// index itself is not checked.
float At(const float* v, int i) { return v ? v[i] : 0.0f; }

// The subtracted time-independent noise `cum` (on the common grid) at scan f's radii.
std::vector<float> NoiseAtScan(CExperiment& x, int f, float* cum) {
  const int n = x.NDAT[f];
  // One extra element, because the scan arrays count from 1; element 0 is unused. The zeros are
  // also the answer when there is no noise or no common grid, so callers add the result
  // unconditionally.
  std::vector<float> b(n + 1, 0.0f);
  if (!cum || !x.pCommonDataGrid || x.nCommonGrid < 1) return b;
  O1LinearMapToNewGrid(n, x.ppRData[f], b.data(), x.nCommonGrid, x.pCommonDataGrid, cum);
  return b;
}

// Point i of an isotherm or titration data set goes into the file.
bool Included(const CExperiment& x, int i) {
  // The mask matters only while the exclusion flag is set. Then just the value 1 admits a point,
  // and without a mask no point is admitted.
  if (!x.bSomeIsothermDataPointsExcluded) return true;
  return x.piMaskExcludedIsothermDataPoints && x.piMaskExcludedIsothermDataPoints[i] == 1;
}

// Checks the per-scan pointers as well as the tables, since the writers index both limits directly
// once this returns true.
bool WithConfidence(const CExperiment& x, int f) {
  return x.bWeightWithDataConfidenceLimit && x.DataConfidenceLimitAverage != 0.0f &&
         x.ppADataConfidenceLimitUp && x.ppADataConfidenceLimitDown &&
         x.ppADataConfidenceLimitUp[f] && x.ppADataConfidenceLimitDown[f];
}

// An index below 1 counts as unset and falls back to the end of the scan; the right one is also
// held to the scan length. With 100 points, limits 0 and 120 become 1 and 100. The left index is
// not held to the length, so lo can exceed hi, and loops from lo to hi then do nothing.
void Limits(const CExperiment& x, int f, int* lo, int* hi) {
  *lo = x.pFitLeftLimInd && x.pFitLeftLimInd[f] >= 1 ? x.pFitLeftLimInd[f] : 1;
  *hi = x.pFitRightLimInd && x.pFitRightLimInd[f] >= 1 ? std::min(x.pFitRightLimInd[f], x.NDAT[f])
                                                        : x.NDAT[f];
}

// Only an explicit Yes counts as true; any other result of the box is a No.
bool YesNo(ZEZIWindow* w, const std::string& text, const char* caption) {
  return XPMessageBox(w, text.c_str(), caption, plat::MB_YESNO) == plat::IDYES;
}

}  // namespace

// This layout is a table without end marks: each row holds radius, time-independent noise and
// radial-independent noise, then radius, data and fit for each scan. Two scans give 3 + 2 * 3 = 9
// numbers per row. The row number means a grid point, a scan or a data point depending on the
// column, so columns of different length must be padded.
bool CExperiment::XpGussi097SVdfr() {
  if (ExperimentType != SEDVELOCITY && ExperimentType != ELECTROPHORESIS) return false;
  if (NFILES < 1) return false;
  // The common-grid range widened by one point at each end where the grid allows.
  int from = iCommonGridLeftLimInd > 1 ? iCommonGridLeftLimInd - 1 : iCommonGridLeftLimInd;
  int to = iCommonGridRightLimInd < nCommonGrid ? iCommonGridRightLimInd + 1 : iCommonGridRightLimInd;
  // Without a grid the range becomes 1 to 0, which makes ngrid zero. With a grid but no valid left
  // limit it starts at 1. In the normal case limits 5 and 20 on a grid of 100 points become 4 and
  // 21, hence 18 rows.
  if (!pCommonDataGrid || from < 1) from = 1, to = pCommonDataGrid ? std::min(to, nCommonGrid) : 0;
  const int ngrid = to >= from ? to - from + 1 : 0;
  // The row count starts from the larger of grid range and scan count, as the radial-independent
  // noise takes one row per scan; the loop below raises it to the longest scan.
  int nmax = std::max(ngrid, NFILES);
  std::vector<int> lo(NFILES + 1), len(NFILES + 1);
  for (int f = 1; f <= NFILES; ++f) {
    int hi = 0;
    Limits(*this, f, &lo[f], &hi);
    len[f] = std::max(0, hi - lo[f] + 1);
    nmax = std::max(nmax, len[f]);
  }
  // Scan f fills column group CTIMEORDER[f]; its radial-independent noise goes to that row.
  std::vector<int> scanOfGroup(NFILES + 1, 0);
  std::vector<std::vector<float>> b(NFILES + 1);
  for (int f = 1; f <= NFILES; ++f) {
    // Inverts the time order: if CTIMEORDER[1] is 2, scan 1 fills group 2. An entry left at 0
    // marks a group without a scan, which is written as zeros.
    scanOfGroup[CTIMEORDER[f]] = f;
    b[f] = NoiseAtScan(*this, f, pCumCommonTIBaseline);
  }
  std::string text;
  for (int j = 1; j <= nmax; ++j) {
    float r = 0.0f, ti = 0.0f, ri = 0.0f;
    if (j <= ngrid) {
      const int g = from + j - 1;
      r = pCommonDataGrid[g];
      // The total noise is the part already subtracted from the data plus the part from the
      // current fit.
      ti = At(pCumCommonTIBaseline, g) + At(pCommonTIBaseline, g);
    }
    if (blocalFitRINoise && j <= NFILES) {
      const int f = scanOfGroup[j];
      if (f) ri = At(pCumCommonRIBaseline, f) + At(pCommonRIBaseline, f);
    }
    plat::CAppendF(text, "%e %e %e ", r, ti, ri);
    for (int g = 1; g <= NFILES; ++g) {
      const int f = scanOfGroup[g];
      if (f && j <= len[f]) {
        const int i = lo[f] + j - 1;
        // Only the subtracted noise is put back, and equally to data and fit, so their difference
        // is unchanged. The index i runs on the scan's own points, which is why the noise was
        // first mapped to its radii.
        const float add = b[f][i] + At(pCumCommonRIBaseline, f);
        plat::CAppendF(text, "%e %e %e ", ppRData[f][i], ppAData[f][i] + add, ppAFit[f][i] + add);
      } else {
        // Padding keeps each group in its columns when this scan is shorter than the longest one.
        plat::CAppendF(text, "%e %e %e ", 0.0, 0.0, 0.0);
      }
    }
    text += '\n';
  }
  const std::string path = std::string(TEMPPATH) + "svdfrdata.dat";
  if (!WriteExchangeFile(path, text)) return false;
  StartGussi(nullptr, "--svdfr", path);
  return true;
}

bool CExperiment::XpGussi097SE() {
  if (ExperimentType != SEDEQUILIBRIUM && ExperimentType != MULTISEDEQ) return false;
  // With the rotor stretch correction each scan has its own time-independent baseline; otherwise
  // all scans share the common one. Either is read on the common grid by NoiseAtScan.
  const bool perScan = ExperimentType == MULTISEDEQ && bCorrectRotorStretchTI && ppCumTIBaselines;
  std::string text;
  for (int f = 1; f <= NFILES; ++f) {
    int lo = 1, hi = 0;
    Limits(*this, f, &lo, &hi);
    const std::vector<float> b = NoiseAtScan(*this, f, perScan ? ppCumTIBaselines[f] : pCumCommonTIBaseline);
    const float ri = At(pCumCommonRIBaseline, f);
    for (int i = lo; i <= hi; ++i) plat::CAppendF(text, "%f\t%f\n", ppRData[f][i], ppAData[f][i] + b[i] + ri);
    text += kEndData;
    for (int i = lo; i <= hi; ++i) plat::CAppendF(text, "%f\t%f\n", ppRData[f][i], ppAFit[f][i] + b[i] + ri);
    text += kEndFit;
    text += kEndSet;
  }
  text += "-1001 -1001\n";
  if (blocalFitTimeIndepNoise && pCommonDataGrid) {
    const int from = iCommonGridLeftLimInd > 1 ? iCommonGridLeftLimInd - 1 : std::max(1, iCommonGridLeftLimInd);
    for (int r = from; r <= iCommonGridRightLimInd && r <= nCommonGrid; ++r)
      plat::CAppendF(text, "%f\t%f\n", pCommonDataGrid[r],
                     At(pCumCommonTIBaseline, r) + At(pCommonTIBaseline, r));
  } else {
    text += "0 nan\n";
  }
  text += "-1010 -1010\n-1100 -1100\n";
  if (!blocalFitRINoise) {
    text += "0 nan\n";
  } else {
    for (int f = 1; f <= NFILES; ++f) {
      const float noise = At(pCumCommonRIBaseline, f) + At(pCommonRIBaseline, f);
      // The first column carries the scan's stretch value times 0.001, so 250 is written as
      // 0.250000; without the correction it is 0.
      if (ExperimentType == MULTISEDEQ && bCorrectRotorStretchTI && piStretch)
        plat::CAppendF(text, "%f\t%f\n", piStretch[f] * 0.001f, noise);
      else
        plat::CAppendF(text, "0\t%f\n", noise);
    }
  }
  text += "-1110 -1110\n";
  const std::string path = std::string(TEMPPATH) + "SEdata.dat";
  if (!WriteExchangeFile(path, text)) return false;
  StartGussi(nullptr, "--sedfr", path);
  return true;
}

bool CExperiment::XpGussiDLS() {
  if (ExperimentType != DLS) return false;
  std::string text;
  for (int f = 1; f <= NFILES; ++f) {
    int lo = 1, hi = 0;
    Limits(*this, f, &lo, &hi);
    // The abscissa is stored as a decimal logarithm and is raised back here: -3 becomes 0.001000.
    // Comparing v with the member arrays tells which of the three blocks has just ended.
    for (float** v : {ppAData, ppAFit, ppARes}) {
      for (int i = lo; i <= hi; ++i)
        plat::CAppendF(text, "%f\t%f\n", std::pow(10.0, ppRData[f][i]), v[f][i]);
      text += v == ppAData ? kEndData : v == ppAFit ? kEndFit : kEndRes;
    }
    text += kEndSet;
  }
  const std::string path = std::string(TEMPPATH) + "dlsdata.dat";
  if (!WriteExchangeFile(path, text)) return false;
  StartGussi(nullptr, bIsFieldACF ? "--dls" : "--idls", path);
  return true;
}

bool CExperiment::XpGussi097ITC(ZEZIWindow* w) {
  if (ExperimentType != ITC) return false;
  // This experiment comes first; the others follow in slot order as the user accepts them.
  std::vector<CExperiment*> list{this};
  for (int k = 1; k <= iMaxExp; ++k) {
    CExperiment* o = ppAllExperiments ? ppAllExperiments[k] : nullptr;
    if (!o || o == this || o->ExperimentType != ITC) continue;
    if (YesNo(w, plat::CFormat("include ITC data from xp#%d in same plot?", k), "GUSSI")) list.push_back(o);
  }
  std::string text;
  for (CExperiment* p : list) {
    CExperiment& x = *p;
    for (int f = 1; f <= x.NFILES; ++f) {
      int lo = 1, hi = 0;
      Limits(x, f, &lo, &hi);
      for (float** v : {x.ppAData, x.ppAFit, x.ppARes}) {
        for (int i = lo; i <= hi; ++i)
          if (Included(x, i)) plat::CAppendF(text, "%f\t%f\n", x.ppRData[f][i], v[f][i]);
        text += v == x.ppAData ? kEndData : v == x.ppAFit ? kEndFit : kEndRes;
      }
      if (WithConfidence(x, f)) {
        for (int i = lo; i <= hi; ++i)
          if (Included(x, i))
            plat::CAppendF(text, "%e\t%e\n", x.ppADataConfidenceLimitUp[f][i],
                           x.ppADataConfidenceLimitDown[f][i]);
        text += kEndConf;
      }
      // A thermogram is offered only if its number of injections equals the number of data points.
      // The question stands last in the condition, so the user is not asked when the data cannot
      // supply one.
      if (x.piThermogramInjections && x.ppppfThermogramData && x.ppiThermogramInjectionLengths &&
          x.piThermogramInjections[f] == x.NDAT[f] &&
          YesNo(w, plat::CFormat("include thermogram of experiment %d in GUSSI plot", x.iExperimentNumber),
                "GUSSI")) {
        // Number of points cut off on the left and on the right: with 20 points and limits 3 to 18
        // this writes 2 and 2.
        plat::CAppendF(text, "%d\t%d\n", lo - 1, x.NDAT[f] - hi);
        if (x.bSomeIsothermDataPointsExcluded && x.piMaskExcludedIsothermDataPoints) {
          plat::CAppendF(text, "%d\t%d\n", x.nNumberExcludedIsothermDataPoints, 0);
          for (int i = lo; i <= hi; ++i)
            if (x.piMaskExcludedIsothermDataPoints[i] == 0) plat::CAppendF(text, "%d\t%d\n", i, 0);
        } else {
          text += "0\t0\n";
        }
        const int ninj = x.piThermogramInjections[f];
        for (int k = 1; k <= ninj; ++k) {
          // An injection without data writes no points but still gets its separator, so the later
          // injections keep their position. Separators stand between injections only; the last one
          // is closed by the -222.222 line.
          float** m = x.ppppfThermogramData[f][k];
          for (int p2 = 1; m && p2 <= x.ppiThermogramInjectionLengths[f][k]; ++p2)
            plat::CAppendF(text, "%e\t%e\n", m[1][p2], m[2][p2]);
          if (k < ninj) text += "-111.111 -111.111\n";
        }
        text += "-222.222 -222.222\n";
      }
      text += kEndSet;
    }
  }
  const std::string path = std::string(TEMPPATH) + "itcdata.dat";
  if (!WriteExchangeFile(path, text)) return false;
  StartGussi(w, "--itc", path);
  return true;
}

namespace {

// The component on an experiment's abscissa: 1..4 for A..D, 0 for none.
int OwnAbscissa(const CExperiment& x) {
  return x.bAIsAbzissa ? 1 : x.bBIsAbzissa ? 2 : x.bCIsAbzissa ? 3 : x.bDIsAbzissa ? 4 : 0;
}

int AskAbscissa(ZEZIWindow* w, const CExperiment& x, int k, int ncomp) {
  const int own = OwnAbscissa(x);
  auto ask = [&](const char* verb, char comp) {
    std::string q = x.bKnowExperimentFileName
                        ? plat::CFormat("%s component %c in absizza of xp#%d (%s)?", verb, comp, k,
                                        x.ExperimentFileName)
                        : plat::CFormat("%s component %c in absizza of xp#%d?", verb, comp, k);
    return YesNo(w, q, "GUSSI");
  };
  const bool more = ncomp >= 3;
  if (own == 1) {
    if (ask("keep", 'A')) return 1;
    // With two components, declining A leaves only B, so the second question is skipped. With
    // three or more, declining B as well leads to C.
    if (!more || ask("use", 'B')) return 2;
    return 3;
  }
  if (own == 2) {
    if (ask("keep", 'B')) return 2;
    if (!more || ask("use", 'A')) return 1;
    return 3;
  }
  if (own == 3 && more) {
    if (ask("keep", 'C')) return 3;
    if (ask("use", 'A')) return 1;
    return 2;
  }
  return 1;
}

}  // namespace

bool CExperiment::XpGussi097Isotherms(ZEZIWindow* w) {
  if (ExperimentType != ISOTHERM && ExperimentType != SURFBIND && ExperimentType != SPRSOLCOMP &&
      ExperimentType != SPECTROSCOPY && ExperimentType != ANISOTROPY)
    return false;
  std::vector<std::pair<CExperiment*, int>> list{{this, iExperimentNumber}};
  for (int k = 1; k <= iMaxExp; ++k) {
    CExperiment* o = ppAllExperiments ? ppAllExperiments[k] : nullptr;
    // Only experiments of exactly the same type can join, not any of the five accepted above.
    if (!o || o == this || o->ExperimentType != ExperimentType) continue;
    if (YesNo(w, plat::CFormat("include isotherm data from xp#%d in same plot?", k), "GUSSI"))
      list.emplace_back(o, k);
  }
  const int ncomp = IsTwoComponentInteractingSystem()     ? 2
                    : IsThreeComponentInteractingSystem() ? 3
                    : IsQuadComponentInteractingSystem()  ? 4
                                                          : 1;
  bool keep = true;
  // With a single component there is nothing to choose, so keep stays true and no question
  // appears.
  if (ncomp >= 2 && !YesNo(w, "keep component plotted in absizzas?", "GUSSI")) keep = false;
  float c = 1.0f;
  if (!YesNo(w, "keep concentration plot factor at 1.0?", "GUSSI")) {
    float v = 1.0f;
    // The factor stays at 1 unless the prompt is confirmed. It scales the abscissa of data, fit
    // and residuals alike, never the signal: a factor of 1000 writes a concentration of 0.002 as
    // 2.
    if (AskNumber(NumberPrompt::PositiveNumber, &v, 1.0f, true, "concentration factor", "GUSSI")) c = v;
  }
  std::string text;
  for (auto& [p, k] : list) {
    CExperiment& x = *p;
    // Without any abscissa flag the data are plotted against A.
    int comp = keep ? OwnAbscissa(x) : AskAbscissa(w, x, k, ncomp);
    if (comp == 0) comp = 1;
    // Slot 0 is empty so that component numbers 1 to 4 index the tables for A to D directly.
    float** conc[5] = {nullptr, x.ppCAData, x.ppCBData, x.ppCCData, x.ppCDData};
    float** pretty[5] = {nullptr, x.ppPrettyCAData, x.ppPrettyCBData, x.ppPrettyCCData,
                         x.ppPrettyCDData};
    for (int f = 1; f <= x.NFILES; ++f) {
      const float* cx = conc[comp] ? conc[comp][f] : nullptr;
      int lo = 1, hi = 0;
      Limits(x, f, &lo, &hi);
      for (int i = lo; i <= hi; ++i)
        if (Included(x, i)) plat::CAppendF(text, "%e\t%e\n", c * At(cx, i), x.ppAData[f][i]);
      text += kEndData;
      const float* px = pretty[comp] ? pretty[comp][f] : nullptr;
      // The fit is drawn on its own set of points, not at the data points, so neither the fit
      // limits nor the exclusion mask apply to it. A missing count gives 0 and leaves only the end
      // mark.
      const int np = std::min(NPRETTY, x.PrettyNDAT ? x.PrettyNDAT[f] : 0);
      for (int i = 1; px && x.ppPrettyFit && x.ppPrettyFit[f] && i <= np; ++i)
        plat::CAppendF(text, "%e\t%e\n", c * px[i], x.ppPrettyFit[f][i]);
      text += kEndFit;
      for (int i = lo; i <= hi; ++i)
        if (Included(x, i)) plat::CAppendF(text, "%e\t%e\n", c * At(cx, i), x.ppARes[f][i]);
      text += kEndRes;
      if (WithConfidence(x, f)) {
        for (int i = lo; i <= hi; ++i)
          if (Included(x, i))
            plat::CAppendF(text, "%e\t%e\n", x.ppADataConfidenceLimitDown[f][i],
                           x.ppADataConfidenceLimitUp[f][i]);
        text += kEndConf;
      }
      text += kEndSet;
    }
  }
  const std::string path = std::string(TEMPPATH) + "isothermdata.dat";
  if (!WriteExchangeFile(path, text)) return false;
  // The switch follows the data type of the experiment the call was made on, also for the
  // experiments added to its plot.
  StartGussi(w, DataType == PPOPISOTHERM || DataType == GILBERTPOPISO ? "--svpopisotherm" : "--svisotherm",
             path);
  return true;
}

bool CExperiment::XpGussidfr(ZEZIWindow* w) {
  if (NFILES == 0 || ExperimentType == NONE) return false;
  switch (ExperimentType) {
    case SEDVELOCITY:
    case ELECTROPHORESIS:
      return XpGussi097SVdfr();
    case SEDEQUILIBRIUM:
    case MULTISEDEQ:
      return XpGussi097SE();
    case DLS:
      return XpGussiDLS();
    case ITC:
      return XpGussi097ITC(w);
    // Types not listed above also land here; the isotherm writer returns false for those it does
    // not handle.
    default:
      return XpGussi097Isotherms(w);
  }
}
