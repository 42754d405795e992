// Scan output of a reacting-system run: the output set-up, the scan clock that makes the
// steps land on the scan (and strip) times, the optional emulation of the scanning absorbance
// optics, the progress display and the key poll.
#include <cstdio>

#include "datafiles/xladat.h"
#include "kinetics/sedkinetix.h"
#include "kit/logconvolute.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"

// Turns the running simulation into stored scans and steers the step clock. CKXSetOutputParameters
// has to run first: it stores the caller's arrays, the scan order and the optics settings, and
// sizes the staging matrix. CKXEachIterationOutput then does nothing but display until a scan time
// is reached. From there it gathers the profile in CKXCopyFree, at once or segment by segment as
// the scanner moves, maps it onto the output radii and sets the next target time. The accumulators
// for the current scan persist between calls, so one scan may span many steps.
void CSedKinetix::FreeStaging() {
  if (CKXpptmpOutputArray)
    free_matrix(CKXpptmpOutputArray, 1, CKXnrowstmpOutputArray, 1, CKXlengthtmpOutputArray);
  CKXpptmpOutputArray = nullptr;
  CKXnrowstmpOutputArray = CKXlengthtmpOutputArray = 0;
}

void CSedKinetix::MakeStaging(int rows, int cols) {
  FreeStaging();
  // With an empty size the pointer stays null, which the scan output tests before it takes a row.
  if (rows < 1 || cols < 1) return;
  CKXpptmpOutputArray = matrix(1, rows, 1, cols);
  // Rows that no scan has reached yet read as 0.
  for (int i = 1; i <= rows; i++)
    for (int j = 1; j <= cols; j++) CKXpptmpOutputArray[i][j] = 0;
  CKXnrowstmpOutputArray = rows;
  CKXlengthtmpOutputArray = cols;
}

void CSedKinetix::CKXSetOutputParameters(ZEZIWindow* pwind, CWINPlot* pdataplot,
                                         XLAPARAMETER* pxladata, float** ppdataout,
                                         float* poutgrid, int nout, float** ppoutgrid, int* pnout,
                                         bool bsimoutput, int* pctimeorder, int nfiles,
                                         bool inopt, bool bcorrectabstimeres, float fabsscanvel,
                                         bool bcorrectabsradres, float fscanabsradres,
                                         bool bisabsdata, int dispx, int dispy) {
  CKXpExWind = pwind;
  CKXpDataPlot = pdataplot;
  pVUZDataToSimulate = pxladata;
  CKXppOutputArray = ppdataout;
  CKXpOutputGrid = poutgrid;
  CKXpnout = nout;
  // Without a common grid each scan brings its own radii and point count, and all four per-scan
  // arrays are required.
  bCKXWithVariableOutputGrid = !poutgrid || nout == 0;
  CKXppVarOutputGrid = ppoutgrid;
  CKXpVarnout = pnout;
  bool good = bCKXWithVariableOutputGrid ? (ppoutgrid && pxladata && ppdataout && pnout)
                                         : (pxladata && ppdataout);
  CKXbSimulationOutput = bsimoutput;
  // The old index is freed with the old CKXNFILES, so this must come before the new count is
  // stored.
  if (bCKXownctimeorder && CKXpCTIMEORDER) free_ivector(CKXpCTIMEORDER, 1, CKXNFILES);
  bCKXownctimeorder = false;
  CKXpCTIMEORDER = pctimeorder;
  CKXNFILES = nfiles;
  // With no order given, scans are taken as numbered: 1, 2, 3 and so on.
  if (!pctimeorder && nfiles > 0) {
    CKXpCTIMEORDER = ivector(1, nfiles);
    for (int i = 1; i <= nfiles; i++) CKXpCTIMEORDER[i] = i;
    bCKXownctimeorder = true;
  }
  CKXbInOptimization = inopt;
  CKXbCorrectAbsorbanceTimeRes = bcorrectabstimeres;
  CKXbCorrectAbsorbanceRadialRes = bcorrectabsradres;
  if (fabsscanvel > 0) CKXfAbsorbanceScanVelocity = fabsscanvel;
  if (fscanabsradres > 0) CKXfAbsorbanceScanRadialResolution = fscanabsradres;
  // A velocity that is zero, negative or NaN leaves the stored value alone but switches its
  // correction off; the resolution below is treated alike.
  if (!(fabsscanvel > 0)) CKXbCorrectAbsorbanceTimeRes = false;
  if (!(fscanabsradres > 0)) CKXbCorrectAbsorbanceRadialRes = false;
  CKXbIsAbsorbanceData = bisabsdata;
  if (!bisabsdata) CKXbCorrectAbsorbanceTimeRes = CKXbCorrectAbsorbanceRadialRes = false;
  CKXTextOutX = dispx;
  CKXTextOutY = dispy;
  FreeStaging();
  if (bCKXWithVariableOutputGrid && pnout && nfiles > 0) {
    int cols = 0;
    // The matrix is rectangular, so the longest scan sets its width.
    for (int i = 1; i <= nfiles; i++)
      if (pnout[i] > cols) cols = pnout[i];
    MakeStaging(nfiles, cols);
  } else if (bCKXAddToSameOutputGrid) {
    // Adding mode outlasts a new set-up, but its matrix was just freed and has to be rebuilt for
    // the new sizes.
    MakeStaging(CKXNFILES, CKXpnout);
  }
  bCKXOutputParamsLoadOK = good && nfiles > 0;
}

void CSedKinetix::CKXSetAddingMode(bool badding) {
  // Variable grids are staged anyway, so the mode has no meaning there.
  if (bCKXWithVariableOutputGrid) return;
  bCKXAddToSameOutputGrid = badding;
  if (badding && !CKXpptmpOutputArray) MakeStaging(CKXNFILES, CKXpnout);
}

void CSedKinetix::CKXSetAbsOffsetTime(float r1) {
  CKXAbsOffsetTime = 0;
  if (CKXbIsAbsorbanceData && CKXfAbsorbanceScanVelocity > 0 && CKXbCorrectAbsorbanceTimeRes) {
    // Seconds the scanner needs from r1 to the meniscus. With r1 = 5.8, a meniscus at 6.0 and 6
    // cm/min this is 0.2 * 60 / 6 = 2 s; a start beyond the meniscus gives 0.
    double t = ((double)CKXSimMeniscus - (double)r1) * 60 / CKXfAbsorbanceScanVelocity;
    CKXAbsOffsetTime = t < 0 ? 0 : t;
  }
}

bool CSedKinetix::CKXWinKbHit() {
  if (CKXINOWNTHREAD) return false;
  return WinKbHit();
}

void CSedKinetix::CLLogConvoluteScan(int np, double convwidth, double* pradvals,
                                     double* psignals) {
  LogConvoluteProfile(np, convwidth, pradvals, psignals, CKXconvabs);
}

void CSedKinetix::CKXEachIterationOutput(double relinc) {
  const int n = CKXnGridSize;
  const bool display = CKXbSimulationOutput && CKXpExWind && !CKXbInOptimization;
  if (display) {
    char line[128];
    std::snprintf(line, sizeof line, "dt = %f sec  ", CKXdt);
    CLDrawProgressText(CKXpExWind, CKXTextOutX, CKXTextOutY, line);
    std::snprintf(line, sizeof line, "#it = %ld   ", CKXNumberOfIterations);
    CLDrawProgressText(CKXpExWind, CKXTextOutX, CKXTextOutY + 20, line);
    std::snprintf(line, sizeof line, CKXTESTRUN ? "t = %.0f  " : "t = %.0f sec  ", CKXElapsedTime);
    CLDrawProgressText(CKXpExWind, CKXTextOutX, CKXTextOutY + 40, line);
    std::snprintf(line, sizeof line, "CKXri=%f  ", relinc);
    CLDrawProgressText(CKXpExWind, CKXTextOutX, CKXTextOutY + 60, line);
  }
  // Before the scan is due, its accumulators are held at zero.
  if (CKXElapsedTime < CKXnextcurvetime) {
    CKXiScanTimeGridIndexAccumulated = 0;
    CKXScanTimeAccumulated = 0;
    CKXiScanTimeUpdatesMade = 0;
    return;
  }
  // A key press ends the run but does not return: the output below still proceeds for this call.
  if (CKXWinKbHit()) {
    CKXrunning = 0;
    CKXINTERRUPT = true;
  }
  const int ic = CKXpCTIMEORDER[CKXnextcurve];
  bool complete = true;
  const double N = CKXNumberOfScanTimeUpdates;
  // More than two updates are needed for separate first, middle and last segments.
  if (CKXfAbsorbanceScanVelocity > 0 && CKXbCorrectAbsorbanceTimeRes && N > 2) {
    const double m = CKXSimMeniscus, b = CKXSimBottom;
    const double v = CKXfAbsorbanceScanVelocity / 60.0;  // cm/s
    CKXTotalScanTimeNeeded = (b - m) / v;
    // For a column from 6.0 to 7.2 cm at 0.1 cm/s the scan takes 12 s; with N = 4 each segment
    // lasts 3 s and covers 0.3 cm, so the first ends at 6.3.
    const double delta = CKXTotalScanTimeNeeded / N;
    CKXScanTimeAccuInterval = delta;
    int& u = CKXiScanTimeUpdatesMade;
    CKXAbsScannerEndPos = (u + 1) * delta * v + m;
    const double T = CKXnextcurvetime, t = CKXElapsedTime;
    double& a = CKXScanTimeAccumulated;
    int& k0 = CKXiScanTimeGridIndexAccumulated;
    int k = 0;
    while (k0 + k + 1 <= n && CKXGrid[k0 + k + 1] < CKXAbsScannerEndPos) k++;
    CKXiScanTimeGridIndexInterval = k;
    if (u == 0) {
      // The first segment also clears the points ahead of the scanner, removing the previous
      // scan's values.
      for (int i = 1; i <= n; i++) CKXCopyFree[i] = i <= k ? CKXFree[i] : 0;
      k0 = k;
      // The accumulated time starts with how late this step landed after the scan time.
      a = t - T + delta;
      u = 1;
      complete = false;
    } else if (u < N - 1) {
      // The tolerance lets a step that lands on the due time within rounding count as due; earlier
      // steps copy nothing.
      if (!(T + a + delta - 1e-10 > t)) {
        for (int i = k0 + 1; i <= k0 + k; i++) CKXCopyFree[i] = CKXFree[i];
        k0 += k;
        a += delta;
        u += 1;
      }
      complete = false;
    } else {
      if (T + a + delta - 1e-10 > t) {
        complete = false;
      } else {
        // The last segment runs to n, not to the scanner position, because the strict comparison
        // above would leave out a point lying exactly at the bottom.
        for (int i = k0 + 1; i <= n; i++) CKXCopyFree[i] = CKXFree[i];
        k0 = n;
        a += delta;
        u += 1;
      }
    }
  } else {
    for (int i = 1; i <= n; i++) CKXCopyFree[i] = CKXFree[i];
  }
  CKXbAccuCopying = !complete;

  if (complete) {
    // The blur waits for the whole profile and works on the copy, so CKXFree, the simulation's own
    // profile, is not passed to it.
    if (CKXbCorrectAbsorbanceRadialRes)
      CLLogConvoluteScan(n, CKXfAbsorbanceScanRadialResolution, CKXGrid, CKXCopyFree);
    float* row = nullptr;
    float* radii = nullptr;
    int np = 0;
    if (bCKXWithVariableOutputGrid) {
      row = CKXpptmpOutputArray ? CKXpptmpOutputArray[ic] : nullptr;
      radii = CKXppVarOutputGrid[ic];
      np = CKXpVarnout[ic];
    } else if (bCKXAddToSameOutputGrid) {
      row = CKXpptmpOutputArray ? CKXpptmpOutputArray[ic] : nullptr;
      radii = CKXpOutputGrid;
      np = CKXpnout;
    } else {
      row = CKXppOutputArray[ic];
      radii = CKXpOutputGrid;
      np = CKXpnout;
    }
    // A scan without a row or points is skipped, yet the clock still moves on to the next one.
    if (row && radii && np > 0) {
      O1LinearMapToNewGrid(np, radii, row, n, CKXGrid, CKXCopyFree);
      CKXScansWritten++;
      if (display && CKXpDataPlot) CLDrawProgressCurve(CKXpExWind, CKXpDataPlot, radii, row, np, 0x00960096u);
    }
  }

  if (!complete) {
    CKXbSwitchToNextCurve = false;
    // The next target is the due time of the next segment, the same sum the tests above compare
    // with the elapsed time.
    CKXtimert = CKXnextcurvetime + CKXScanTimeAccumulated + CKXScanTimeAccuInterval;
    CKXtimeron = 1;
  } else if (CKXnextcurve < CKXNFILES) {
    CKXbSwitchToNextCurve = true;
  } else {
    CKXbSwitchToNextCurve = false;
    CKXrunning = 0;
  }
  if (CKXbSwitchToNextCurve) {
    CKXnextcurve++;
    CKXnextcurvetime = ScanTime(CKXpCTIMEORDER[CKXnextcurve]);
    CKXtimeron = 1;
    CKXtimert = CKXnextcurvetime;
    // The next scan may already be due at the next call, which would bypass the reset at the top,
    // so the accumulators are cleared here too.
    CKXiScanTimeGridIndexAccumulated = 0;
    CKXScanTimeAccumulated = 0;
    CKXiScanTimeUpdatesMade = 0;
  }
}
