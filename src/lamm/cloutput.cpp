// Initial concentrations, and the per-step output: at each scan time the profile is
// interpolated onto the scan's radii, written into the caller's row (or the object's temporary
// row that is added later), optionally assembled slice by slice as the absorbance scanner
// passes the radii, and blurred by the scanner's radial resolution.
#include <cassert>
#include <cmath>
#include <cstdio>

#include "datafiles/xladat.h"
#include "kit/logconvolute.h"
#include "kit/nrutil.h"
#include "lamm/cldisplay.h"
#include "lamm/clammid.h"
#include "kit/wincurve.h"

// Fills the starting profile and, as the run proceeds, turns the moving solution into scans and
// movie frames. After a step, CLEachIterationOutput compares CLElapsedTime with CLnextcurvetime;
// once that is reached, CLAssembleScanProfile gathers the profile in CLCopyFree, CLOutputScanRow
// maps it onto the scan's radii, and CLSwitchToNextScan moves on in the order given by
// CLpCTIMEORDER. A scan can take several calls when the scanner is emulated, so its progress lives
// in members that must be reset between scans. Through CLtimert and CLrunning this code also
// steers the time loop.
void CLammIdeal::CLInitializeConcentrations() {
  int n = CLnGridSize;
  // Every pass starts here: a grid resized without its vectors would be written past their end.
  assert(n <= CLAllocatedGridSize());
  double r1 = CLGrid[1], d = CLbandthickness, c0 = CLIniUniConc;
  if (CLbBandAnalysis) {
    for (int i = 1; i <= n; i++) {
      if (CLbInvertBand)
        CLFree[i] = CLGrid[i] < r1 + d ? 0 : c0;
      else
        CLFree[i] = CLGrid[i] <= r1 + d ? c0 : 0;
    }
  } else if (CLbSynthBoundStepAnalysis) {
    for (int i = 1; i <= n; i++) CLFree[i] = CLGrid[i] < r1 + d ? CLpresteppercent * c0 : c0;
  } else if (CLbSpatialNonuniformInitial && !bPolyNonid && CLdInitialConcentrationProfile) {
    // The stored profile spans the cell (the setter refuses others), so every grid point lies
    // between two of its points: plain linear interpolation, whatever the number of points
    // (a grid point beyond either end, should the cell have moved, takes that end's value).
    const int np = CLnInitialConcentrationProfileGridN;
    const double* pg = CLdInitialConcentrationProfileGrid;
    const double* pc = CLdInitialConcentrationProfile;
    // This fill has to come before the mapping, or it would overwrite the interpolated values.
    for (int i = 1; i <= n; i++) CLFree[i] = CLGrid[i] < pg[1] ? pc[1] : pc[np];
    ShortMapToNewGrid(n, CLGrid, CLFree, CLnInitialConcentrationProfileGridN,
                      CLdInitialConcentrationProfileGrid, CLdInitialConcentrationProfile);
  } else {
    for (int i = 1; i <= n; i++) CLFree[i] = c0;
  }
  if (bPolyNonid && CLFreeMassSigNonidSpecArray) {
    // every species by the same rules with its own loading concentration; the signal is the
    // sum of the species' signals
    for (int i = 1; i <= n; i++) CLFree[i] = 0;
    // Replaces the profile set above, so CLFree is zeroed first and then summed. Two species
    // loaded at 0.5 and 1 with factors 2 and 3 give a signal of 1 + 3 = 4. The stored initial
    // profile is not used for them.
    for (int p = 1; p <= iCLPolyNonidConcLengh; p++) {
      double cp = dCLPolyNonidConcArray[p], e = dCLPolyNonidExtincArray[p];
      for (int i = 1; i <= n; i++) {
        double m = cp;
        if (CLbBandAnalysis)
          m = CLbInvertBand ? (CLGrid[i] < r1 + d ? 0 : cp) : (CLGrid[i] <= r1 + d ? cp : 0);
        else if (CLbSynthBoundStepAnalysis)
          m = CLGrid[i] < r1 + d ? CLpresteppercent * cp : cp;
        CLFreeMassSigNonidSpecArray[p][i] = m;
        CLFreeNonidSpecArray[p][i] = e * m;
        CLFree[i] += e * m;
      }
    }
  }
  if (bSecondSignalState && CLFreeDark) {
    for (int i = 0; i <= n; i++) CLFreeDark[i] = 0;
    if (bInitialBurned) InitialBurn();
  }
}

// The offset is added in both cases; runs with a ramp or variable speed count from RealTime, the
// others from ElapsedSeconds.
double CLammIdeal::CLScanTime(int f) const {
  const XLAPARAMETER& h = pVUZDataToSimulate[f];
  return CLAbsOffsetTime + ((CLbRampOmega || CLVariableRotorSpeed) ? h.RealTime : h.ElapsedSeconds);
}

// Rows that are to be added to existing data go to the temporary array first, so the caller's
// values are not overwritten. The result may be null, which CLOutputScanRow checks.
float* CLammIdeal::CLTargetRow(int f) {
  if (bCLWithVariableOutputGrid || bCLAddToSameOutputGrid) return CLpptmpOutputArray[f];
  return CLppOutputArray[f];
}

// Must make the same choice as CLScanNPoints, since the radii and their number are used together.
// Adding to the same grid still uses the common radii.
float* CLammIdeal::CLScanRadii(int f) {
  return bCLWithVariableOutputGrid ? CLppVarOutputGrid[f] : CLpOutputGrid;
}

int CLammIdeal::CLScanNPoints(int f) {
  return bCLWithVariableOutputGrid ? CLpVarnout[f] : CLpnout;
}

// Scanner emulation: slice j of N ends at meniscus + j Δ v; each slice takes the profile of the
// moment the scanner leaves it. Returns true when the scan is complete.
bool CLammIdeal::CLAssembleScanProfile([[maybe_unused]] int f) {
  int n = CLnGridSize, N = CLNumberOfScanTimeUpdates;
  // At least three slices are needed, because the first, the middle and the last ones are handled
  // by separate branches.
  bool emulate = CLfAbsorbanceScanVelocity > 0 && CLbCorrectAbsorbanceTimeRes && N > 2;
  if (!emulate) {
    // The copy is made even without emulation because the radial blur works in place; applied to
    // CLFree it would feed back into the simulation.
    for (int i = 1; i <= n; i++) CLCopyFree[i] = CLFree[i];
    return true;
  }
  double v = CLfAbsorbanceScanVelocity / 60.0;  // cm/s
  CLTotalScanTimeNeeded = (CLBottom - CLMeniscus) / v;
  CLScanTimeAccuInterval = CLTotalScanTimeNeeded / N;
  double slice = CLScanTimeAccuInterval;
  // Continues after the last copied point and stops before endpos, so a grid point lying exactly
  // on the boundary belongs to the next slice. This relies on radii that increase with the index.
  auto copyBelow = [&](double endpos) {
    int i = CLiScanTimeGridIndexAccumulated + 1, start = i;
    while (i <= n && CLGrid[i] < endpos) {
      CLCopyFree[i] = CLFree[i];
      i++;
    }
    CLiScanTimeGridIndexInterval = i - start;
    CLiScanTimeGridIndexAccumulated += CLiScanTimeGridIndexInterval;
  };
  if (CLiScanTimeUpdatesMade == 0) {
    CLiScanTimeGridIndexAccumulated = 0;
    CLAbsScannerEndPos = CLMeniscus + slice * v;
    copyBelow(CLAbsScannerEndPos);
    // Clears the part not yet scanned, which may still hold the previous scan.
    for (int i = CLiScanTimeGridIndexAccumulated + 1; i <= n; i++) CLCopyFree[i] = 0;
    CLScanTimeAccumulated = CLElapsedTime - CLnextcurvetime + slice;
    CLiScanTimeUpdatesMade = 1;
    CLbAccuCopying = true;
    return false;
  }
  // With a scan time of 1000 s, slices of 10 s and 10 s accumulated, the next slice is due at 1020
  // s. The small tolerance keeps rounding from delaying it by a whole step.
  if (CLElapsedTime < CLnextcurvetime + CLScanTimeAccumulated + slice - 1e-10) return false;
  if (CLiScanTimeUpdatesMade < N - 1) {
    CLAbsScannerEndPos = CLMeniscus + (CLiScanTimeUpdatesMade + 1) * slice * v;
    copyBelow(CLAbsScannerEndPos);
    CLScanTimeAccumulated += slice;
    CLiScanTimeUpdatesMade++;
    return false;
  }
  // The last slice takes the rest of the grid without a radius test, since the strict comparison
  // in copyBelow would leave out a point at the bottom itself.
  for (int i = CLiScanTimeGridIndexAccumulated + 1; i <= n; i++) CLCopyFree[i] = CLFree[i];
  CLiScanTimeGridIndexAccumulated = n;
  CLScanTimeAccumulated += slice;
  CLiScanTimeUpdatesMade++;
  CLbAccuCopying = false;
  return true;
}

void CLammIdeal::CLOutputScanRow(int f) {
  if (CLbCorrectAbsorbanceRadialRes)
    CLLogConvoluteScan(CLnGridSize, (double)CLfAbsorbanceScanRadialResolution, CLGrid, CLCopyFree);
  float* row = CLTargetRow(f);
  float* radii = CLScanRadii(f);
  int np = CLScanNPoints(f);
  if (!row || !radii || np < 1) return;
  O1LinearMapToNewGrid(np, radii, row, CLnGridSize, CLGrid, CLCopyFree);
  if (CLbSimulationOutput && CLpExWind && CLpDataPlot && !CLbInOptimization && !CLbInContiOpt) {
    static const unsigned colours[] = {0, 0x00960096u, 0x0000FF00u, 0x00FF0000u, 0x00969600u};
    unsigned rgb = (CLSimNumber >= 1 && CLSimNumber <= 4) ? colours[CLSimNumber] : 0u;
    CLDrawProgressCurve(CLpExWind, CLpDataPlot, radii, row, np, rgb);
  }
}

// Requires CLnextcurve < CLNFILES on entry, because the incremented value is used as an index at
// once. The timer is set to the new scan time so that steps end on it.
void CLammIdeal::CLSwitchToNextScan() {
  CLnextcurve++;
  CLnextcurvetime = CLScanTime(CLpCTIMEORDER[CLnextcurve]);
  CLtimeron = 1;
  CLtimert = CLnextcurvetime;
  CLiScanTimeGridIndexAccumulated = 0;
  CLScanTimeAccumulated = 0;
  CLiScanTimeUpdatesMade = 0;
}

// The times are copied, including the unused entry 0, so the caller must supply nframes + 1
// values. The radii and the output arrays are kept as pointers and have to outlive the recording.
// Unusable arguments leave the present state as it is.
void CLammIdeal::InitiateMovieRecording(int nframes, int nmoviegrid, float** ppArray,
                                        float*** pppSpecArray, double* times, float* pradgrid) {
  if ((!ppArray && !pppSpecArray) || !times || !pradgrid || nframes < 1 || nmoviegrid < 1) return;
  nMovieFrames = nframes;
  nMovieGrid = nmoviegrid;
  MovieFrameTimes.assign(times, times + nframes + 1);
  pMovieRadGrid = pradgrid;
  ppMovieArray = ppArray;
  pppMovieSpecArray = pppSpecArray;
  bRecordMovieFrames = true;
  CLStartMovie();
}

// The first frame and the target of this object (a list item records into its own movie).
void CLammIdeal::CLStartMovie() {
  iNextMovieFrame = 1;
  nMovieFramesRecorded = 0;
  NextMovieFrameTime = nMovieFrames > 0 ? MovieFrameTimes[1] : 0;
  ppMovieTarget = pppMovieSpecArray ? pppMovieSpecArray[CLSimNumber] : ppMovieArray;
}

void CLammIdeal::RecordAdvanceMovieFrame(double time) {
  if (!bRecordMovieFrames || iNextMovieFrame > nMovieFrames || time < NextMovieFrameTime) return;
  // the moving hat's nodes at this time, as for a scan
  if (CLbMovingGrid && !CLbClaverieCN && CLmhr) CLMapCurrentGrid();
  CLRecordMovieFrame(time, CLGrid);
}

// Writes at most one frame per call, with the profile of the current time. If frames are due at
// 100 and 101 s and a step ends at 110 s, the first gets that profile and the second waits for the
// next call.
void CLammIdeal::CLRecordMovieFrame(double time, double* grid) {
  if (!bRecordMovieFrames || !ppMovieTarget || iNextMovieFrame > nMovieFrames) return;
  if (time < NextMovieFrameTime) return;
  O1LinearMapToNewGrid(nMovieGrid, pMovieRadGrid, ppMovieTarget[iNextMovieFrame], CLnGridSize,
                       grid, CLFree);
  nMovieFramesRecorded = iNextMovieFrame;
  iNextMovieFrame++;
  if (iNextMovieFrame <= nMovieFrames) NextMovieFrameTime = MovieFrameTimes[iNextMovieFrame];
}

// A run may end before the last frame time. With 7 of 10 frames recorded, frames 8 to 10 repeat
// frame 7; with none recorded they become zero.
void CLammIdeal::FinishupRemainingMovieFrames() {
  if (!bRecordMovieFrames || !ppMovieTarget) return;
  for (int f = nMovieFramesRecorded + 1; f <= nMovieFrames; f++)
    for (int i = 1; i <= nMovieGrid; i++)
      ppMovieTarget[f][i] = nMovieFramesRecorded > 0 ? ppMovieTarget[nMovieFramesRecorded][i] : 0;
}

void CLammIdeal::CLEachIterationOutput(double relinc) {
  if (bRecordMovieFrames) RecordAdvanceMovieFrame(CLElapsedTime);
  if (CLbSimulationOutput && CLpExWind && !CLbInOptimization && !CLbInContiOpt) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "dt = %f sec  ", CLdt);
    CLDrawProgressText(CLpExWind, 10, 70, buf);
    std::snprintf(buf, sizeof buf, "#it = %d   ", (int)CLNumberOfIterations);
    CLDrawProgressText(CLpExWind, 10, 90, buf);
    if (CLTESTRUN)
      std::snprintf(buf, sizeof buf, "t = %.0f sec (M=%f) %s", CLElapsedTime, CLMass,
                    bWhileBurning ? " (blasting) " : "");
    else
      std::snprintf(buf, sizeof buf, "t = %.0f sec  %s", CLElapsedTime,
                    bWhileBurning ? " (blasting) " : "");
    CLDrawProgressText(CLpExWind, 10, 110, buf);
    std::snprintf(buf, sizeof buf, "ri=%f  ", relinc);
    CLDrawProgressText(CLpExWind, 10, 130, buf);
  }
  if (CLElapsedTime >= CLnextcurvetime) {
    // A key press ends the run, but the output for this call is still carried out below.
    if (CLWinKbHit()) {
      CLrunning = 0;
      CLINTERRUPT = true;
    }
    if (CLbMovingGrid && !CLbClaverieCN && CLmhr) CLMapCurrentGrid();
    int f = CLpCTIMEORDER[CLnextcurve];
    bool complete = CLAssembleScanProfile(f);
    if (complete) {
      CLOutputScanRow(f);
      if (CLSedimentSecondComponent) CLSecondComponentOutput(f);
      CLnScansWritten = CLnextcurve;
    }
    if (!complete) {
      CLbSwitchToNextCurve = false;
      // The same sum as the due time tested in CLAssembleScanProfile, so the time loop can end a
      // step when the next slice is to be copied; the two must be changed together.
      CLtimert = CLnextcurvetime + CLScanTimeAccumulated + CLScanTimeAccuInterval;
      CLtimeron = 1;
    } else if (CLnextcurve < CLNFILES) {
      CLbSwitchToNextCurve = true;
      CLSwitchToNextScan();
    } else if (CLbRunToEquilibrium) {
      // Puts the next scan out of reach, so the run goes on without further output until another
      // condition stops it.
      CLnextcurvetime = 1e8;
      CLtimeron = 0;
    } else {
      CLrunning = 0;
    }
  } else {
    CLiScanTimeGridIndexAccumulated = 0;
    CLScanTimeAccumulated = 0;
    CLiScanTimeUpdatesMade = 0;
  }
}

void CLammIdeal::CLLogConvoluteScan(int n, double width, double* radii, double* absorbances) {
  // The member buffer is used when it exists and the profile fits the grid size; a longer one gets
  // a temporary array, as it could run past the buffer's end.
  if (!CLconvabs || n > CLnGridSize) {
    double* work = dvector(0, n);
    LogConvoluteProfile(n, width, radii, absorbances, work);
    free_dvector(work, 0, n);
    return;
  }
  LogConvoluteProfile(n, width, radii, absorbances, CLconvabs);
}

void CLammIdeal::CLLogConvoluteScan(int np, float width, float* radii, float* absorbances) {
  // A scan's number of points is independent of the simulation grid, so this version allocates its
  // own work array, freed with the same bounds.
  float* work = vector(0, np);
  LogConvoluteProfile(np, (double)width, radii, absorbances, work);
  free_vector(work, 0, np);
}
