// The initial (loading) scan of a sedimentation-velocity experiment: loading, release, and the
// polynomial extrapolation of its parts outside the fit window.
#include <cstdio>
#include <string>
#include <vector>

#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "kit/polint.h"
#include "kit/sounds.h"
#include "evaluation/physconstants.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

namespace {

// Keeps the separate initial scan of a sedimentation-velocity experiment and reshapes it outside
// the fit window. LoadIniData releases the old scan, reads a new one and works out whether it has
// the time of the first data slot. The two extrapolation commands rewrite the signal in place:
// SupportPoints averages measured points just inside the window, and polint carries the polynomial
// through them outwards. Radius and signal arrays count from 1, and the radii are taken to rise
// with the index.
bool CanExtrapolateIni(DATATYPE d, EXPERIMENTTYPE t) {
  // SPRSOLCOMP is loaded as SURFCOMPISOTHERM, which the range below accepts, so the experiment
  // type must be refused first.
  if (t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY) return false;
  return d == ABSORBANCE || d == FLUORESCENCEDATA || (d >= SURFCOMPISOTHERM && d <= LEBSISOTHERMDATA);
}

void NotImplemented() {
  plat::MessageBox("extrapolation of initial scan for these data not implemented!", "ERROR",
                   plat::MB_OK, false);
}

// p + 1 support points, each the mean of m consecutive points starting at `start` and going in
// direction `dir`; stored in ascending order of radius.
void SupportPoints(const float* r, const float* a, int start, int dir, int m, int p, float* xs,
                   float* ys) {
  // With start 10, dir -1, m 3 and p 1, points 10, 9, 8 go to slot 2 and points 7, 6, 5 to slot 1.
  // The caller must supply (p + 1) * m points and an m of at least 1.
  for (int k = 0; k <= p; ++k) {
    double sr = 0.0, sa = 0.0;
    for (int j = 0; j < m; ++j) {
      int i = start + dir * (k * m + j);
      sr += r[i];
      sa += a[i];
    }
    int slot = dir > 0 ? k + 1 : p + 1 - k;
    xs[slot] = static_cast<float>(sr / m);
    ys[slot] = static_cast<float>(sa / m);
  }
}

}  // namespace

void CExperiment::ExtrapolateIniToMeniscus() {
  if (!CanExtrapolateIni(DataType, ExperimentType)) {
    NotImplemented();
    return;
  }
  if (!(FitLeftLim > Meniscus) || NDATIni < 1 || !pIniScanR || !pIniScanA) return;
  const int p = IniPolOrder < 1 ? 1 : IniPolOrder;
  const float rex = FitLeftLim + (FitLeftLim - Meniscus) * INIEXTRADISTFACT;
  int i0 = 1;
  while (i0 <= NDATIni && pIniScanR[i0] < Meniscus) ++i0;
  int iff = i0;
  while (iff <= NDATIni && pIniScanR[iff] < FitLeftLim) ++iff;
  if (iff > NDATIni) return;  // the scan does not reach the fit limit
  int ie = iff;
  while (ie < NDATIni && pIniScanR[ie] < rex) ++ie;
  // Whole points per group: iff 20, ie 31 and p 2 give m 3, so points 20 to 28 are used and the
  // rest are left out. Rounding down keeps the groups from reaching ie.
  const int m = (ie - iff) / (p + 1);
  if (m < 1) return;  // too few points beyond the limit: the scan stays as it is
  std::vector<float> xs(p + 2), ys(p + 2);
  SupportPoints(pIniScanR, pIniScanA, iff, +1, m, p, xs.data(), ys.data());
  for (int i = 1; i <= iff; ++i) {
    float y, dy;
    polint(xs.data(), ys.data(), p + 1, pIniScanR[i], &y, &dy);
    pIniScanA[i] = y < xBaseline ? xBaseline : y;
  }
  // Runs from the limit towards the meniscus so that a cap carries on: 0.5, 0.3, 0.4 becomes 0.3,
  // 0.3, 0.4.
  for (int i = iff - 1; i >= 1; --i)
    if (pIniScanA[i] > pIniScanA[i + 1]) pIniScanA[i] = pIniScanA[i + 1];
}

void CExperiment::ExtrapolateIniToBottom() {
  if (!CanExtrapolateIni(DataType, ExperimentType)) {
    NotImplemented();
    return;
  }
  if (!(FitRightLim < Bottom) || NDATIni < 1 || !pIniScanR || !pIniScanA) return;
  const int p = IniPolOrder < 1 ? 1 : IniPolOrder;
  // The support region reaches three gap widths inwards: limit 7.1 and bottom 7.2 give 6.8.
  const float rex = FitRightLim - 3.0f * (Bottom - FitRightLim);
  int i0 = NDATIni;
  while (i0 >= 1 && pIniScanR[i0] > Bottom) --i0;
  int iff = i0;
  while (iff >= 1 && pIniScanR[iff] > FitRightLim) --iff;
  if (iff < 1) return;
  int ie = iff;
  while (ie > 1 && pIniScanR[ie] > rex) --ie;
  const int m = (iff - ie) / (p + 1);
  if (m < 1) return;
  std::vector<float> xs(p + 2), ys(p + 2);
  SupportPoints(pIniScanR, pIniScanA, iff, -1, m, p, xs.data(), ys.data());
  for (int i = NDATIni; i >= iff; --i) {
    float y, dy;
    polint(xs.data(), ys.data(), p + 1, pIniScanR[i], &y, &dy);
    pIniScanA[i] = y < xBaseline ? xBaseline : y;
  }
}

// free_vector needs the bounds used at allocation, so NDATIni is cleared only after the three
// releases.
void CExperiment::FreeIniData() {
  if (pIniScanR) free_vector(pIniScanR, 1, NDATIni);
  if (pIniScanA) free_vector(pIniScanA, 1, NDATIni);
  if (pIniScanARef) free_vector(pIniScanARef, 1, NDATIni);
  pIniScanR = pIniScanA = pIniScanARef = nullptr;
  NDATIni = 0;
}

int CExperiment::LoadIniData(ZEZIWindow* pTWindow, const char* filename) {
  if (ExperimentType != SEDVELOCITY) return 0;
  if (!bIsLoaded || NFILES < 1) {
    XPMessageBox(pTWindow, "please load data files first", "", plat::MB_OK);
    return 0;
  }
  FreeIniData();
  std::string path = filename ? filename : "";
  if (!XPValidatePath(pTWindow, path, bValidatePathFix) ||
      !LoadVUZFile(path.c_str(), &IniParam, &NDATIni, &pIniScanR, &pIniScanA, &pIniScanARef,
                   nullptr, 0.0f)) {
    XPReportRefusedFile(pTWindow, path.c_str());
    NDATIni = 0;
    return 0;
  }
  XPReportFileWarnings(pTWindow);
  if (bAlwaysCheckFileTimestamp && pAllParams[1].bTimeCorrectionOK != IniParam.bTimeCorrectionOK) {
    PlaySoundError();
    char buf[600];
    std::snprintf(buf, sizeof buf, "%s\n time stamp correction discrepancy with previous data!",
                  path.c_str());
    XPMessageBox(pTWindow, buf, "LOAD ERROR", plat::MB_OK);
  }
  if (bTimesFromWWT) {
    // Turns revolutions per minute into radians per second, then divides: 3000 gives about 314.16,
    // so an OmegaSquareT of 9.87e7 gives about 1000 s. A zero speed keeps the file's own time.
    float omega = 2.0f * _PI_ * IniParam.Omega / 60.0f;
    if (omega > 0.0f) IniParam.ElapsedSeconds = IniParam.OmegaSquareT / (omega * omega);
  }
  const int first = CTIMEORDER[1];
  // Compared exactly, and only after the time may have been recomputed above; on a match the
  // slot's fit is simply its data.
  bFirstIsIni = IniParam.ElapsedSeconds == pAllParams[first].ElapsedSeconds;
  if (bFirstIsIni)
    for (int i = 1; i <= NDAT[first]; ++i) ppAFit[first][i] = ppAData[first][i];
  if (FitLeftLim != 0.0f) SetFitLeftLimIndices();
  if (FitRightLim != 0.0f) SetFitRightLimIndices();
  return 1;
}
