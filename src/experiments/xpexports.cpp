// Exports of an experiment's data: fits (optionally with synthetic noise), raw data within the
// fit window, residuals, the systematic noise terms, intensity data as absorbance, re-aligned
// interference data and the averaged DLS correlation function. Every scan file goes through the
// scan writer, which marks it time-checked and gives it back its source's file times.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/xladat.h"
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "experiments/xppath.h"
#include "experiments/xpshell.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/ui.h"

namespace {

using PathParts = XPPathParts;

PathParts SplitPath(const std::string& path) { return XPSplitPath(path); }

// The first character is replaced, not preceded: "x00012" with 'f' becomes "f00012". An empty base
// gives just the new character.
std::string WithFirstChar(std::string base, char c) {
  if (base.empty()) return std::string(1, c);
  base[0] = c;
  return base;
}

bool IsSedimentation(EXPERIMENTTYPE t) {
  return t == SEDVELOCITY || t == SEDEQUILIBRIUM || t == MULTISEDEQ;
}

// The files an export could not create, reported together once it is done.
class ExportFailures {
 public:
  void Add(const std::string& path) { paths_.push_back(path); }
  // True when every file was written; otherwise one box names each file left out.
  bool Report() const {
    if (paths_.empty()) return true;
    std::string text;
    for (const std::string& p : paths_)
      text += plat::FileFailureText("Attention: could not open " + p, p, plat::FileAccess::Write) + "\n";
    XPMessageBox(nullptr, text.c_str(), "ERROR", plat::MB_OK);
    return false;
  }

 private:
  std::vector<std::string> paths_;
};

// The destructor sets the arrow on every way out of the scope, so early returns need no cursor
// code of their own. It is the arrow that comes back, not whichever cursor was set before.
class WaitCursor {
 public:
  WaitCursor() { plat::backend().setCursor(plat::Cursor::Wait); }
  ~WaitCursor() { plat::backend().setCursor(plat::Cursor::Arrow); }
};

}  // namespace

bool CExperiment::ExportsAvailable() { return true; }

// Yields the 1-based, inclusive range of points to export for scan f. The rotor-stretch limits win
// over the velocity-boundary limits, which win over the plain fit limits. Both special sets are
// looked at only when the plain limits of the scan are set, that is, at least 1; otherwise the
// whole scan is taken.
void CExperiment::ExportWindow(int f, int* lo, int* hi) const {
  if (!pFitLeftLimInd || !pFitRightLimInd || pFitLeftLimInd[f] < 1 || pFitRightLimInd[f] < 1) {
    *lo = 1;
    *hi = NDAT[f];
  } else if (bCorrectRotorStretchTI && pStretchFitLeftLimInd && pStretchFitRightLimInd) {
    *lo = pStretchFitLeftLimInd[f];
    *hi = pStretchFitRightLimInd[f];
  } else if (bVelBoundSlope && iVelBoundMin && iVelBoundMax) {
    *lo = iVelBoundMin[f];
    *hi = iVelBoundMax[f];
  } else {
    *lo = pFitLeftLimInd[f];
    *hi = pFitRightLimInd[f];
  }
  // Each end is clamped on its own side only, so the result can have lo above hi, as with 1 and 0
  // for a scan without points. Callers must treat that as an empty window.
  if (*lo < 1) *lo = 1;
  if (*hi > NDAT[f]) *hi = NDAT[f];
}

// Common body of SaveFits, SaveRawDataFilesLim and SaveResiduals: it copies the window of each
// scan into temporary columns and writes one file per scan. A file that cannot be written does not
// stop the loop; it is collected, and the result is false once the others are done.
bool CExperiment::SaveScanWindows(const char* filename, ExportValues what, bool bconvtoabs) {
  if (!IsSedimentation(ExperimentType) || !pAllParams) return false;
  WaitCursor wait;
  const PathParts given = SplitPath(filename ? filename : "");
  // Residuals are differences, not intensities, so they get neither the reference column nor the
  // logarithm, whatever the data type.
  const bool intensity = DataType == INTENSITY && what != ExportValues::Residuals;
  ExportFailures failures;
  for (int f = 1; f <= NFILES; ++f) {
    int lo = 1, hi = 0;
    ExportWindow(f, &lo, &hi);
    // Both ends count: a window from 5 to 9 holds 5 points.
    const int n = hi - lo + 1;
    if (n < 1) continue;  // an empty window: no file for this scan
    const std::string scanName = ppDataFileNames[f] ? ppDataFileNames[f] : "";
    const PathParts scan = SplitPath(scanName);
    std::string out;
    const char* prefix = "fitted to ";
    float** values = ppAFit;
    switch (what) {
      case ExportValues::Fit:
        out = given.folder + given.base + "_" + scan.base + scan.ext;
        break;
      case ExportValues::RawData:
        // Only the folder of the given name is used here; the file name comes from the scan
        // itself, so its base has no effect on raw data.
        out = given.folder + WithFirstChar(scan.base, 'f') + scan.ext;
        values = ppAData;
        break;
      case ExportValues::Residuals:
        out = given.folder + given.base + "_" + scan.base + scan.ext;
        values = ppARes;
        prefix = "residuals to ";
        break;
    }
    // The columns are copies because the writer gets arrays that start at index 1, while the
    // window may start anywhere. They also keep the conversion below away from the experiment's
    // own arrays. The bounds passed to free_vector must match those used here.
    float* r = vector(1, n);
    float* a = vector(1, n);
    float* ref = intensity && ppADataRef && ppADataRef[f] ? vector(1, n) : nullptr;
    for (int k = 1; k <= n; ++k) {
      // Maps the output index to the scan index: with lo at 5, k = 1 reads point 5 and k = n reads
      // point hi.
      const int i = lo + k - 1;
      r[k] = ppRData[f][i];
      a[k] = values[f][i];
      if (ref) ref[k] = ppADataRef[f][i];
      // A reference of 1000 over a value of 100 gives 1. The reference column itself is still
      // written unconverted.
      if (ref && bconvtoabs) a[k] = std::log10(ref[k] / a[k]);
    }
    const std::string comment = prefix + scanName;
    if (!SaveCurveInVUZFormat(out.c_str(), n, r, a, ref, comment.c_str(),
                              pAllParams[f].bTimeCorrectionOK, &pAllParams[f]))
      failures.Add(out);
    free_vector(r, 1, n);
    free_vector(a, 1, n);
    if (ref) free_vector(ref, 1, n);
  }
  return failures.Report();
}

bool CExperiment::SaveFits(const char* filename, bool bconvtoabs) {
  return SaveScanWindows(filename, ExportValues::Fit, bconvtoabs);
}

bool CExperiment::SaveRawDataFilesLim(const char* filename, bool bconvtoabs) {
  return SaveScanWindows(filename, ExportValues::RawData, bconvtoabs);
}

bool CExperiment::SaveResiduals(const char* filename) {
  return SaveScanWindows(filename, ExportValues::Residuals, false);
}

// Entry point for saving a fit with optional noise. The two isotherm types hand the noise on to
// their own savers; sedimentation and ITC have no noise argument in theirs, so the noise is added
// to ppAFit around the call and taken out again.
bool CExperiment::SaveFit(ZEZIWindow* pTWindow, const char* filename, float noise) {
  if (ExperimentType == NONE) return false;
  const bool sed = IsSedimentation(ExperimentType);
  if (!sed && ExperimentType != SPECTROSCOPY && ExperimentType != ANISOTROPY &&
      ExperimentType != ITC) {
    XPMessageBox(pTWindow, "saving this experiment type not yet implemented", "ERROR",
                 plat::MB_OK);
    return false;
  }
  if (ExperimentType == SPECTROSCOPY) return SaveSpectroscopyIsotherm(filename, noise);
  if (ExperimentType == ANISOTROPY) return SaveAnisotropyIsotherm(filename, noise);

  // The noise goes into the written values only: the fit is put back afterwards, so a later
  // save without noise and the residuals see the model again.
  std::vector<std::vector<float>> kept;
  // ITC values take noise on a scale 1000 times larger: an entry of 0.5 becomes a sigma of 500.
  const float sigma = ExperimentType == ITC ? 1000.0f * noise : noise;
  // Zero, negative and NaN noise all fail the first test and save the plain fit. The second test
  // is on sigma, not noise, so an ITC entry that overflows in the multiplication is also left out.
  if (noise > 0.0f && std::isfinite(sigma) && ppAFit) {
    // One extra slot lets kept use the 1-based scan number directly; slot 0 stays empty. Without
    // noise kept has size 0 and the restoring loop does nothing.
    kept.resize(NFILES + 1);
    for (int f = 1; f <= NFILES; ++f) {
      if (!ppAFit[f]) continue;
      // Point 1 of the fit goes to element 0 of the copy, which is why the restoring loop reads i
      // - 1.
      kept[f].assign(ppAFit[f] + 1, ppAFit[f] + 1 + NDAT[f]);
      for (int i = 1; i <= NDAT[f]; ++i) ppAFit[f][i] += gausdev(sigma);
    }
  }
  bool ok = true;
  if (sed)
    ok = SaveFits(filename, false);
  else
    ok = SaveITC(filename);
  // Runs whether or not the save succeeded, and must stay ahead of the return. Copying the old
  // values back is exact, whereas subtracting the noise again could leave float rounding in the
  // fit.
  for (int f = 1; f < static_cast<int>(kept.size()); ++f)
    for (int i = 1; i <= static_cast<int>(kept[f].size()); ++i) ppAFit[f][i] = kept[f][i - 1];
  return ok;
}

bool CExperiment::SaveTimeIndependentNoise(const char* filename) {
  if ((ExperimentType != SEDVELOCITY && ExperimentType != MULTISEDEQ) || !blocalFitTimeIndepNoise ||
      !pCommonDataGrid || !pCommonTIBaseline || !pAllParams)
    return false;
  const PathParts given = SplitPath(filename ? filename : "");
  const PathParts first = SplitPath(ppDataFileNames && ppDataFileNames[1] ? ppDataFileNames[1] : "");
  // The baseline is shared by all scans, so there is one file; it borrows the extension of the
  // first scan.
  const std::string out = given.folder + given.base + first.ext;
  // Each limit falls back separately to its end of the grid: on a grid of 500 points, a right
  // limit of 0 or 600 becomes 500.
  const int lo = iCommonGridLeftLimInd >= 1 ? iCommonGridLeftLimInd : 1;
  const int hi = iCommonGridRightLimInd >= 1 && iCommonGridRightLimInd <= nCommonGrid
                     ? iCommonGridRightLimInd
                     : nCommonGrid;
  const int n = hi - lo + 1;
  if (n < 1) return false;
  float* r = vector(1, n);
  float* a = vector(1, n);
  for (int k = 1; k <= n; ++k) {
    const int i = lo + k - 1;
    r[k] = pCommonDataGrid[i];
    // The second array is optional and counts as zero when it is not allocated.
    a[k] = pCommonTIBaseline[i] + (pCumCommonTIBaseline ? pCumCommonTIBaseline[i] : 0.0f);
  }
  ExportFailures failures;
  if (!SaveCurveInVUZFormat(out.c_str(), n, r, a, nullptr, "time-independent noise ", true,
                            &pAllParams[1]))
    failures.Add(out);
  free_vector(r, 1, n);
  free_vector(a, 1, n);
  return failures.Report();
}

bool CExperiment::SaveRadialIndependentNoise(const char* filename) {
  if ((ExperimentType != SEDVELOCITY && ExperimentType != MULTISEDEQ) || !blocalFitRINoise ||
      !pCommonRIBaseline || !pAllParams || NFILES < 1)
    return false;
  float* x = vector(1, NFILES);
  float* y = vector(1, NFILES);
  for (int k = 1; k <= NFILES; ++k) {
    // CTIMEORDER turns the output position into a scan number. Time and offset must both be read
    // through s, or the pairs would mix different scans.
    const int s = CTIMEORDER[k];
    x[k] = static_cast<float>(pAllParams[s].ElapsedSeconds);
    y[k] = pCommonRIBaseline[s] + (pCumCommonRIBaseline ? pCumCommonRIBaseline[s] : 0.0f);
  }
  // O1VecSaveXY is given a writable buffer, so the const name is copied first.
  std::string name = filename ? filename : "";
  // A failure here is only returned, without the message box the scan exports show.
  const bool ok = O1VecSaveXY(name.data(), NFILES, x, y) != 0;
  free_vector(x, 1, NFILES);
  free_vector(y, 1, NFILES);
  return ok;
}

// Writes all NDAT points of each scan, ignoring the fit window, so the experiment's arrays can go
// to the writer without copying. Aligned files are named 'a' plus the rest of the scan name; raw
// ones put the given base in front, so "new_" and "c1.ra1" give "new_c1.ra1".
bool CExperiment::SaveWholeScans(const char* filename, bool aligned) {
  if (!aligned && !IsSedimentation(ExperimentType)) return false;
  if (!pAllParams || !ppRData) return false;
  WaitCursor wait;
  const PathParts given = SplitPath(filename ? filename : "");
  ExportFailures failures;
  for (int f = 1; f <= NFILES; ++f) {
    const std::string scanName = ppDataFileNames[f] ? ppDataFileNames[f] : "";
    const PathParts scan = SplitPath(scanName);
    const std::string out = aligned ? given.folder + WithFirstChar(scan.base, 'a') + scan.ext
                                    : given.folder + given.base + scanName;
    float* third = !aligned && ppADataRef ? ppADataRef[f] : nullptr;
    const std::string comment = aligned ? "aligned " + scanName : std::string();
    if (!SaveCurveInVUZFormat(out.c_str(), NDAT[f], ppRData[f], ppAData[f], third, comment.c_str(),
                              pAllParams[f].bTimeCorrectionOK, &pAllParams[f]))
      failures.Add(out);
  }
  return failures.Report();
}

bool CExperiment::SaveRawDataFiles(const char* filename) { return SaveWholeScans(filename, false); }

bool CExperiment::SaveNewInterferenceData(const char* filename) {
  return SaveWholeScans(filename, true);
}

namespace {

// The extension (".ri1") of an intensity scan with its "i" after the first letter turned into
// "a" (".ra1"), keeping the case; empty when that place holds no "i".
std::string AbsorbanceExtension(const std::string& ext) {
  // Index 0 is the dot and index 1 the first letter, so the "i" sits at index 2. The size test
  // comes first to keep that access in range.
  if (ext.size() < 3 || (ext[2] != 'i' && ext[2] != 'I')) return std::string();
  std::string e = ext;
  e[2] = ext[2] == 'i' ? 'a' : 'A';
  return e;
}

}  // namespace

// Output goes to the data directory under names derived from the scans; no file name is asked for.
bool CExperiment::SaveIntensityScans(int pass) {
  // pass 0: absorbance log10(ref/sample) with the reference as third column; pass 1 and 2:
  // pseudo-absorbance log10(1000/sample) ("S") and log10(1000/reference) ("R").
  const std::string folder = pDataDirectory ? pDataDirectory : "";
  ExportFailures failures;
  for (int f = 1; f <= NFILES; ++f) {
    const PathParts scan = SplitPath(ppDataFileNames[f] ? ppDataFileNames[f] : "");
    const std::string ext = AbsorbanceExtension(scan.ext);
    if (ext.empty()) return false;  // not an intensity scan name: stop here
    const std::string base =
        pass == 0 ? scan.base : WithFirstChar(scan.base, pass == 1 ? 'S' : 'R');
    const std::string out = folder + base + ext;
    const int n = NDAT[f];
    float* a = vector(1, n);
    for (int i = 1; i <= n; ++i) {
      const float sample = ppAData[f][i];
      // A missing reference reads as 0, which the tests below turn into the fixed value 10.
      const float ref = ppADataRef && ppADataRef[f] ? ppADataRef[f][i] : 0.0f;
      if (pass == 0)
        a[i] = sample > 0.0f && ref > 0.0f ? std::log10(ref / sample) : 10.0f;
      else {
        const float v = pass == 1 ? sample : ref;
        // The logarithm needs a positive reading; others are written as 10. A reading of 100 gives
        // log10(10) = 1.
        a[i] = v > 0.0f ? std::log10(1000.0f / v) : 10.0f;
      }
    }
    // h refers to the experiment's own header, not a copy. Its ScanType is 'R' only while the file
    // is written and must be put back before the next scan.
    XLAPARAMETER& h = pAllParams[f];
    const char type = h.ScanType;
    h.ScanType = 'R';
    float* third = pass == 0 && ppADataRef ? ppADataRef[f] : nullptr;
    if (!SaveCurveInVUZFormat(out.c_str(), n, ppRData[f], a, third, "", h.bTimeCorrectionOK, &h))
      failures.Add(out);
    h.ScanType = type;
    free_vector(a, 1, n);
  }
  return failures.Report();
}

bool CExperiment::SaveIntensityAsAbsorbance() {
  if (DataType != INTENSITY || !pAllParams) return false;
  const bool ok = SaveIntensityScans(0);
  plat::Beep(plat::MB_OK);
  return ok;
}

bool CExperiment::SaveIntensityAsPseudoAbsorbance() {
  if (DataType != INTENSITY || !pAllParams) return false;
  // Every name is checked before anything is written, in either pass.
  for (int f = 1; f <= NFILES; ++f)
    if (AbsorbanceExtension(SplitPath(ppDataFileNames[f] ? ppDataFileNames[f] : "").ext).empty())
      return false;
  // The single & makes both passes run even when one could not write a file. Their order does not
  // matter, since their names start with different letters.
  const bool ok = SaveIntensityScans(1) & SaveIntensityScans(2);
  plat::Beep(plat::MB_OK);
  return ok;
}

bool CExperiment::SaveAverageDLSData(const char* filename) {
  if (DataType != AUTOCORRELATIONFCT || !pAllDLSParams || !pCommonDataGrid || !pCommonAvgData)
    return false;
  DLSPARAMETER& h = pAllDLSParams[1];
  // The first data set's header is lent to the averaged curve with the average temperature in it,
  // so the old value is kept and put back after writing, whether that succeeded or not.
  const auto before = h.Temperature;
  h.Temperature = static_cast<decltype(h.Temperature)>(fAverageTemperature - _ABSOLUTETEMPERATURE_);
  ExportFailures failures;
  if (!SaveCurveInDLSFormat(filename, nCommonGrid, pCommonDataGrid, pCommonAvgData, "averaged", &h))
    failures.Add(filename ? filename : "");
  h.Temperature = before;
  return failures.Report();
}

// Fills the index limits that ExportWindow uses when bVelBoundSlope is set, along with the lowest
// and highest signal of each scan. Without fit limits a scan gets 1.0 for both levels and its
// indices stay as they were.
void CExperiment::CalculateVelBoundIndices() {
  if (!iVelBoundMin || !iVelBoundMax || !VelBoundSolventPlat || !VelBoundSolutionPlat) return;
  for (int f = 1; f <= NFILES; ++f) {
    double lo = 1.0, hi = 1.0;
    if (pFitLeftLimInd && pFitRightLimInd && pFitLeftLimInd[f] >= 1 && pFitRightLimInd[f] >= 1) {
      const int a = pFitLeftLimInd[f];
      const int b = pFitRightLimInd[f] <= NDAT[f] ? pFitRightLimInd[f] : NDAT[f];
      lo = hi = ppAData[f][a];
      for (int i = a; i <= b; ++i) {
        if (ppAData[f][i] > hi) hi = ppAData[f][i];
        if (ppAData[f][i] < lo) lo = ppAData[f][i];
      }
      const double F = VelBoundFraction;
      // The thresholds enclose the middle fraction F of the signal's rise. With F = 0.8, lo = 0.1
      // and hi = 1.1 they are 0.2 and 1.0.
      const double critlow = lo + (1.0 - F) * (hi - lo) / 2.0;
      const double crithigh = lo + (1.0 + F) * (hi - lo) / 2.0;
      // Takes the first point from the left strictly above the threshold. In a flat scan no point
      // is, so the earlier index remains.
      for (int i = a; i <= b; ++i)
        if (ppAData[f][i] > critlow) {
          iVelBoundMin[f] = i;
          break;
        }
      for (int i = a; i <= b; ++i)
        if (ppAData[f][i] > crithigh) {
          iVelBoundMax[f] = i;
          break;
        }
    }
    VelBoundSolventPlat[f] = lo;
    VelBoundSolutionPlat[f] = hi;
  }
}
