// Noise-corrected copies of scan files, and the interference and blank-scan operations that no
// command reaches.
#include <cmath>
#include <string>
#include <vector>

#include "experiments/noisecopy.h"
#include "experiments/xpfile.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/ui.h"

namespace {

// Takes noise or offsets out of scans in two ways: into new files, from scans read afresh, or in
// place in the loaded data. For a copy, the TI profile is mapped from the common grid to the radii
// of the scan read, subtracted, tested against the range the scan's reader holds, and saved with
// the parameters that were read. NoiseCorrectedCopyFault makes the same correction without
// writing, so a failure can be known beforehand. The in-place operations shift ppAData and then
// refresh what depends on it. The accessors at the end look up or set scan temperatures and times.
bool IsScanType(EXPERIMENTTYPE t) {
  return t == SEDVELOCITY || t == SEDEQUILIBRIUM || t == MULTISEDEQ;
}

// Owns the 1-based vectors the loader fills and frees them with n as their upper bound, so n must
// keep the loaded length. Pass it by reference: a copy would free the same vectors twice.
struct Scan {
  XLAPARAMETER p{};
  int n = 0;
  float* r = nullptr;
  float* a = nullptr;
  float* third = nullptr;
  ~Scan() {
    if (r) free_vector(r, 1, n);
    if (a) free_vector(a, 1, n);
    if (third) free_vector(third, 1, n);
  }
};

bool ReadScanForCorrection(ZEZIWindow* w, bool fix, const char* infilename, Scan& s) {
  std::string path = infilename ? infilename : "";
  if (!XPValidatePath(w, path, fix) ||
      !LoadVUZFile(path.c_str(), &s.p, &s.n, &s.r, &s.a, &s.third, nullptr, 0.0f)) {
    XPReportRefusedFile(w, path.c_str());
    return false;
  }
  XPReportFileWarnings(w);
  // Intensity data become absorbance, log10(third / a): a reference of 1000 over a sample of 100
  // gives 1. Rows where either value is not positive keep the value read, as they have no
  // logarithm.
  if (bIsIntensityData && s.third)
    for (int i = 1; i <= s.n; ++i)
      if (s.a[i] > 0.0f && s.third[i] > 0.0f) s.a[i] = std::log10(s.third[i] / s.a[i]);
  return true;
}

// TI noise (current plus removed) mapped onto the scan's radii.
float* NoiseAtRadii(CExperiment& x, const Scan& s) {
  // The file read still carries the noise already subtracted from the loaded data, so the removed
  // profile is added to the current one. The caller frees the returned vector with the bounds 1 to
  // s.n.
  float* total = vector(1, x.nCommonGrid);
  for (int j = 1; j <= x.nCommonGrid; ++j)
    total[j] = x.pCommonTIBaseline[j] + (x.pCumCommonTIBaseline ? x.pCumCommonTIBaseline[j] : 0.0f);
  float* noise = vector(1, s.n);
  O1LinearMapToNewGrid(s.n, s.r, noise, x.nCommonGrid, x.pCommonDataGrid, total);
  free_vector(total, 1, x.nCommonGrid);
  return noise;
}

void ReportCouldNotOpen(const char* name) {
  const std::string path = name ? name : "";
  const std::string t = plat::FileFailureText("\n\aAttention: could not open " + path, path, plat::FileAccess::Write);
  ErrorMessage(t.c_str(), 0);
}

// Whether the scans of `x` are copied noise-corrected at all.
bool CorrectsScans(const CExperiment& x) {
  return IsScanType(x.ExperimentType) && x.blocalFitTimeIndepNoise && x.pCommonTIBaseline;
}

// The scan's signal less its noise: the TI noise within the fit window, the RI offset of the scan
// (`offset`) at every radius, as the scan is shifted as a whole. [1..s.n].
std::vector<float> CorrectedSignal(CExperiment& x, const Scan& s, float offset) {
  float* noise = NoiseAtRadii(x, s);
  std::vector<float> out(static_cast<std::size_t>(s.n) + 1, 0.0f);
  for (int i = 1; i <= s.n; ++i) {
    // Outside the fit limits the TI part is dropped but the offset stays. With limits 6.0 and 7.1,
    // a TI value of 0.020 and an offset of 0.005, 0.025 is removed at 6.5 and 0.005 at 7.2.
    if (s.r[i] < x.FitLeftLim || s.r[i] > x.FitRightLim) noise[i] = 0.0f;
    noise[i] += offset;
    out[static_cast<std::size_t>(i)] = s.a[i] - noise[i];
  }
  free_vector(noise, 1, s.n);
  return out;
}

// Why the corrected values v[1..n] at the radii r[1..n] cannot be written as a scan of the
// letter `letter`: the first row beyond the bound its reader holds; else "".
std::string UnwritableCorrection(char letter, const float* r, const float* v, int n, const char* name) {
  const PhysDomain d = ScanSignalDomain(letter);
  // Stops at the first bad row; with n = 0 there is none and the result is empty.
  for (int i = 1; i <= n; ++i) {
    if (InPhysDomain(d, v[i])) continue;
    const char* scan = letter == 'P' ? "an interference" : letter == 'F' ? "a fluorescence"
                       : letter == 'I' || letter == 'V' ? "an intensity" : "an absorbance";
    return plat::CFormat("%s, row at %.4f cm: the corrected signal %g lies beyond the %g %s scan file holds",
                         name, r[i], v[i], PhysDomainRange(d).hi, scan);
  }
  return {};
}
std::string UnwritableCorrection(const Scan& s, const std::vector<float>& out, const char* name) {
  return UnwritableCorrection(s.p.ScanType, s.r, out.data(), s.n, name);
}

// The RI offset removed from scan `f` of `x`.
float RemovedOffset(const CExperiment& x, int f) {
  // Current and removed offsets are summed for the same reason as the TI profiles; without a
  // fitted RI term the scan is not shifted.
  return x.blocalFitRINoise && x.pCommonRIBaseline && x.pCumCommonRIBaseline
             ? x.pCommonRIBaseline[f] + x.pCumCommonRIBaseline[f]
             : 0.0f;
}

}  // namespace

// A dry run of the copy: returns the reason for the first scan that cannot be read or written, and
// an empty string when there is none or when nothing would be corrected. Faults are returned, not
// shown.
std::string NoiseCorrectedCopyFault(CExperiment& x) {
  if (!CorrectsScans(x) || x.NFILES < 1 || !x.ppDataFileNames) return {};
  const XpDataLocation loc = XpParseLocation(x.LoadFilenamesString ? x.LoadFilenamesString : "", x.ExperimentFileName);
  std::string source = loc.directory;
  // The file names are appended directly, so a directory without a final separator gets one; an
  // empty directory stays empty.
  if (!source.empty() && source.back() != '/' && source.back() != '\\') source += '/';
  for (int f = 1; f <= x.NFILES; ++f) {
    const std::string path = source + x.ppDataFileNames[f];
    Scan s;
    if (!LoadVUZFile(path.c_str(), &s.p, &s.n, &s.r, &s.a, &s.third, nullptr, 0.0f))
      return FileRefusalText().empty() ? path + ": could not be read" : FileRefusalText();
    // Must stay the same conversion as in ReadScanForCorrection, or the values tested here would
    // differ from those written.
    if (bIsIntensityData && s.third)
      for (int i = 1; i <= s.n; ++i)
        if (s.a[i] > 0.0f && s.third[i] > 0.0f) s.a[i] = std::log10(s.third[i] / s.a[i]);
    const std::string why = UnwritableCorrection(s, CorrectedSignal(x, s, RemovedOffset(x, f)), path.c_str());
    if (!why.empty()) return why;
  }
  return {};
}

void CExperiment::SubtractOffsetAndTINoiseFromFile(ZEZIWindow* pTWindow, const char* infilename,
                                                   const char* outfilename, float offset) {
  if (!CorrectsScans(*this)) return;
  Scan s;
  if (!ReadScanForCorrection(pTWindow, bValidatePathFix, infilename, s)) return;
  const std::vector<float> out = CorrectedSignal(*this, s, offset);
  // A copy the reader would refuse is not written: the copy checked its scans before it began
  // (NoiseCorrectedCopyFault), so this only guards a path that did not.
  if (const std::string why = UnwritableCorrection(s, out, outfilename); !why.empty()) {
    ErrorMessage(("the noise-corrected scan was not written: " + why).c_str(), 0);
    return;
  }
  if (!SaveCurveInVUZFormat(outfilename, s.n, s.r, const_cast<float*>(out.data()), nullptr,
                            "time-independent noise corrected file ", true, &s.p))
    ReportCouldNotOpen(outfilename);
  if (MCDNormalEquationnmws > 0) MCDNormalEquationsNeedRecalc = true;
}

// Unlike SubtractOffsetAndTINoiseFromFile, this writes just the rows within the common grid's fit
// limits and removes the TI noise without any RI offset.
void CExperiment::SubtractTINoiseFromEq(ZEZIWindow* pTWindow, const char* infilename,
                                        const char* outfilename) {
  if (!IsScanType(ExperimentType) || !blocalFitTimeIndepNoise || !pCommonTIBaseline) return;
  // Both limits index pCommonDataGrid below, so they must lie on the grid and in order.
  if (iCommonGridLeftLimInd < 1 || iCommonGridRightLimInd > nCommonGrid ||
      iCommonGridLeftLimInd > iCommonGridRightLimInd)
    return;
  Scan s;
  if (!ReadScanForCorrection(pTWindow, bValidatePathFix, infilename, s)) return;
  float* noise = NoiseAtRadii(*this, s);
  const float rlo = pCommonDataGrid[iCommonGridLeftLimInd];
  const float rhi = pCommonDataGrid[iCommonGridRightLimInd];
  float* r = vector(1, s.n);
  float* out = vector(1, s.n);
  // Counts the rows kept, packed into 1 to k. The buffers have room for all s.n rows and are freed
  // with that bound, not with k. If no row lies within the limits, nothing is written or reported.
  int k = 0;
  for (int i = 1; i <= s.n; ++i) {
    if (s.r[i] < rlo || s.r[i] > rhi) continue;
    ++k;
    r[k] = s.r[i];
    out[k] = s.a[i] - noise[i];
  }
  // A scan its reader would refuse is not written.
  if (const std::string why = UnwritableCorrection(s.p.ScanType, r, out, k, outfilename); !why.empty())
    ErrorMessage(("the noise-corrected scan was not written: " + why).c_str(), 0);
  else if (k > 0 && !SaveCurveInVUZFormat(outfilename, k, r, out, nullptr,
                                          "time-independent noise corrected file ", true, &s.p))
    ReportCouldNotOpen(outfilename);
  free_vector(r, 1, s.n);
  free_vector(out, 1, s.n);
  free_vector(noise, 1, s.n);
  if (MCDNormalEquationnmws > 0) MCDNormalEquationsNeedRecalc = true;
}

bool CExperiment::SubtractBlankScan(const char* filename) {
  if (!IsScanType(ExperimentType) || NFILES < 1) return false;
  Scan s;
  if (!LoadVUZFile(filename, &s.p, &s.n, &s.r, &s.a, &s.third, nullptr, 0.0f)) {
    XPReportRefusedFile(nullptr, filename);
    return false;
  }
  XPReportFileWarnings(nullptr);
  for (int f = 1; f <= NFILES; ++f) {
    float* blank = vector(1, NDAT[f]);
    // The blank has its own radii, so it is interpolated onto each scan's before the subtraction.
    O1LinearMapToNewGrid(NDAT[f], ppRData[f], blank, s.n, s.r, s.a);
    for (int i = 1; i <= NDAT[f]; ++i) ppAData[f][i] -= blank[i];
    free_vector(blank, 1, NDAT[f]);
  }
  // The raw data changed, so the common-grid data are made anew from them.
  MakeCommonData();
  return true;
}

// Brings each later scan to within half a fringe of the first scan in time at the given radius by
// adding whole fringes, then adds offset to all scans. If the first scan has no point at or beyond
// the radius, nothing changes, not even by the offset.
void CExperiment::SortInterferenceOffset(float offset, float radius) {
  if (DataType != INTERFERENCE || NFILES < 1) return;
  const int ref = CTIMEORDER[1];
  int iref = 0;
  for (int i = 1; i <= NDAT[ref] && !iref; ++i)
    if (ppRData[ref][i] >= radius) iref = i;
  if (iref == 0) return;
  const float vref = ppAData[ref][iref];
  for (int c = 2; c <= NFILES; ++c) {
    int f = CTIMEORDER[c];
    int at = 0;
    for (int i = 1; i <= NDAT[f] && !at; ++i)
      if (ppRData[f][i] >= radius) at = i;
    // A scan that ends before the radius gets no fringe shift, but still receives the common
    // offset below.
    if (at == 0) continue;
    float d = ppAData[f][at] - vref;
    float shift = 0.0f;
    // Rounds the difference to whole fringes: d = 2.3 gives a shift of -2 and leaves 0.3, d = -1.7
    // gives +2 and also leaves 0.3. Differences of up to 0.5 either way are left alone.
    if (d > 0.5f) shift = -std::floor(d + 0.5f);
    if (d < -0.5f) shift = std::floor(-d + 0.5f);
    for (int i = 1; i <= NDAT[f]; ++i) ppAData[f][i] += shift;
  }
  if (offset != 0.0f)
    for (int f = 1; f <= NFILES; ++f)
      for (int i = 1; i <= NDAT[f]; ++i) ppAData[f][i] += offset;
  MakeCommonDataAvgs();
  UpdateDataMF(false);
}

void CExperiment::RemoveFringeJumps() {
  if (DataType != INTERFERENCE || FitLeftLim == 0.0f || FitRightLim == 0.0f) return;
  for (int f = 1; f <= NFILES; ++f) {
    int lo = pFitLeftLimInd[f], hi = pFitRightLimInd[f];
    if (lo < 1 || hi > NDAT[f] || lo >= hi) continue;
    // Each pass takes one fringe off a jump, so larger jumps need several: a step of 2.1 becomes
    // 1.1, then 0.1, and the third pass finds nothing. Passes end when the upward and downward
    // jumps counted in one cancel; the cap bounds the loop.
    for (int pass = 0; pass < 1000; ++pass) {
      float running = 0.0f;
      for (int i = lo + 1; i <= hi; ++i) {
        float step = ppAData[f][i] - ppAData[f][i - 1];
        if (step >= 0.8f) running += 1.0f;
        if (step <= -0.8f) running -= 1.0f;
        // The whole rest of the window moves with point i, so later steps between neighbours keep
        // their size. Points beyond hi are not moved.
        if (step >= 0.8f || step <= -0.8f)
          for (int k = i; k <= hi; ++k) ppAData[f][k] -= (step > 0 ? 1.0f : -1.0f);
      }
      if (std::fabs(running) < 0.5f) break;
    }
  }
  MakeCommonDataAvgs();
}

void CExperiment::EliminateJitter(float xmin, float xmax) {
  if (DataType != INTERFERENCE || !pCommonDataGrid || !pCommonRIBaseline) return;
  int j0 = 0, j1 = 0;
  for (int j = 1; j <= nCommonGrid; ++j) {
    if (!j0 && pCommonDataGrid[j] >= xmin) j0 = j;
    if (!j1 && pCommonDataGrid[j] >= xmax) j1 = j;
  }
  // The window is j0 up to but not including j1. An xmax beyond the last grid point leaves j1 at 0
  // and ends here, as does an empty window, so windowMean never divides by zero.
  if (j0 == 0 || j1 <= j0) return;
  auto windowMean = [&](int f) {
    double s = 0.0;
    for (int j = j0; j < j1; ++j) s += ppACommonGridAbs[f][j];
    return s / (j1 - j0);
  };
  const int ref = CTIMEORDER[1];
  const double mref = windowMean(ref);
  // The first scan in time is the reference and keeps its data, so its offset is 0.
  pCommonRIBaseline[ref] = 0.0f;
  for (int c = 2; c <= NFILES; ++c) {
    int f = CTIMEORDER[c];
    // The scan's mean is taken before its data are shifted. Against a reference mean of 0.40, a
    // scan with mean 0.55 loses 0.15 everywhere, and 0.15 is recorded as its RI offset.
    float ri = static_cast<float>(windowMean(f) - mref);
    pCommonRIBaseline[f] = ri;
    for (int i = 1; i <= NDAT[f]; ++i) ppAData[f][i] -= ri;
  }
  UpdateDataMF(false);
}

// The argument is a 1-based position in time order, not a file index; CTIMEORDER translates it.
// Positions out of range, and types without scan parameters, get the experiment's average
// temperature.
float CExperiment::GetTemperature(int ordernb) {
  if (ordernb < 1 || ordernb > NFILES || !CTIMEORDER) return fAverageTemperature;
  if (DataType == AUTOCORRELATIONFCT && pAllDLSParams)
    return pAllDLSParams[CTIMEORDER[ordernb]].Temperature;
  // Relies on the order of the enumerators: types added between these two are treated the same
  // way.
  if (ExperimentType >= ISOTHERM && ExperimentType <= ANISOTROPY) return fAverageTemperature;
  return pAllParams ? pAllParams[CTIMEORDER[ordernb]].Temperature : fAverageTemperature;
}

void CExperiment::SetEveryScanTemperature(float celsius) {
  fAverageTemperature = celsius;
  // fRT depends on the temperature and must change with it; the sum converts Celsius to absolute
  // temperature.
  fRT = (celsius + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_;
  for (int f = 1; f <= NFILES; ++f) {
    if (ExperimentType == DLS && pAllDLSParams) pAllDLSParams[f].Temperature = celsius;
    else if (ExperimentType != DLS && pAllParams) pAllParams[f].Temperature = celsius;
  }
}

// Takes a position in time order like GetTemperature, and returns 0 where no elapsed time is held,
// so 0 does not prove a scan at the start.
double CExperiment::GetTime(int ordernb) {
  if (ordernb < 1 || ordernb > NFILES || !CTIMEORDER) return 0.0;
  if (DataType == AUTOCORRELATIONFCT && pAllDLSParams)
    return pAllDLSParams[CTIMEORDER[ordernb]].ElapsedSeconds;
  if (ExperimentType >= ISOTHERM && ExperimentType <= ANISOTROPY) return 0.0;
  return pAllParams ? pAllParams[CTIMEORDER[ordernb]].ElapsedSeconds : 0.0;
}
