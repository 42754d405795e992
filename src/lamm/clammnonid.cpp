// The non-ideal solution object: its storage, copies, loaders, and the total concentration at
// a time from the boundary table or the movie.
#include "lamm/clammnonid.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datafiles/xladat.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"

CLammNonIdeal::CLammNonIdeal() { bMakeNonIdealMultiThread = true; }

// Any template gives its base parameters; only one whose runtime type is CLammNonIdeal also gives
// its table, movie pointers and limits. A null template leaves the member defaults.
CLammNonIdeal::CLammNonIdeal(const CLammIdeal* cltemplate) {
  bMakeNonIdealMultiThread = true;
  if (!cltemplate) return;
  CopyCLammParams(*cltemplate);
  if (auto* t = dynamic_cast<const CLammNonIdeal*>(cltemplate)) CopyCLammNonIdealParams(t);
}

CLammNonIdeal::~CLammNonIdeal() {
  CLNIcofs_DeAllocate();
  CLNonIdRemoveHinderedLookupTables();
}

// All vectors are carved out of one zeroed block and indexed from 1. With T = 2 and F = 3 the
// block has 19 values: rows at offsets 0 and 4, levels at 8, radii at 12, times at 16, so times[2]
// is the last element, 18. An old table is dropped first, even when the sizes are then refused.
bool CLammNonIdeal::CLNIcofs_Allocate(int T, int F) {
  CLNIcofs_DeAllocate();
  if (T < 1 || F < 1) return false;
  // rows t = 1..T of F + 1 values, then the levels, the current radii and the times
  CLNIcofs_hNonidCofsArrays.assign((size_t)T + (size_t)(T + 2) * (F + 1) + 1, 0.0);
  double* b = CLNIcofs_hNonidCofsArrays.data();
  // Entry 0 stays null, because rows are numbered from 1.
  CLNIcofs_ppNonIdCtotTable.assign(T + 1, nullptr);
  for (int t = 1; t <= T; t++) CLNIcofs_ppNonIdCtotTable[t] = b + (size_t)(t - 1) * (F + 1);
  CLNIcofs_pLowResBoundaryC = b + (size_t)(F + 1) * T;
  CLNIcofs_pLowResBoundaryR = b + (size_t)(F + 1) * (T + 1);
  CLNIcofs_pNonIdCtotTableTimes = b + (size_t)(F + 1) * (T + 2);  // [1..T]
  CLNIcofs_NTTOT = T;
  CLNIcofs_NFRACTS = F;
  CLNIcofs_bAllocated = true;
  return true;
}

// The pointers aim into the cleared block, so they are reset with it. CLNIcofs_NTTOT and
// CLNIcofs_NFRACTS keep their old values, which is why readers must test CLNIcofs_bAllocated and
// not the sizes.
void CLammNonIdeal::CLNIcofs_DeAllocate() {
  CLNIcofs_hNonidCofsArrays.clear();
  CLNIcofs_ppNonIdCtotTable.clear();
  CLNIcofs_pNonIdCtotTableTimes = CLNIcofs_pLowResBoundaryC = CLNIcofs_pLowResBoundaryR = nullptr;
  CLNIcofs_bAllocated = false;
}

void CLammNonIdeal::CLNonIdRemoveHinderedLookupTables() {
  // The count decides ownership: at 0 nothing is deleted. Resetting it with the pointers makes a
  // second call harmless.
  if (CLNonId_SigHindTableN > 0) {
    delete[] CLNonId_SvsSigHindTable;
    delete[] CLNonId_DvsSigHindTable;
  }
  CLNonId_SvsSigHindTable = CLNonId_DvsSigHindTable = nullptr;
  CLNonId_SigHindTableN = 0;
}

void CLammNonIdeal::CopyCLammNonIdealParams(const CLammNonIdeal* t) {
  // Copying onto itself would clear the table before it could be read.
  if (!t || t == this) return;
  CLNIcofs_NIstepsize = t->CLNIcofs_NIstepsize;
  CLNIcofs_DeAllocate();
  CLNIcofs_NTTOT = t->CLNIcofs_NTTOT;
  CLNIcofs_NFRACTS = t->CLNIcofs_NFRACTS;
  // The table is copied by value into a block of its own, so either object can be destroyed first.
  // The current radii are not copied; they stay zero until the next table update computes them.
  if (t->CLNIcofs_bAllocated && CLNIcofs_Allocate(t->CLNIcofs_NTTOT, t->CLNIcofs_NFRACTS)) {
    int T = CLNIcofs_NTTOT, F = CLNIcofs_NFRACTS;
    for (int r = 1; r <= T; r++)
      for (int f = 1; f <= F; f++) CLNIcofs_ppNonIdCtotTable[r][f] = t->CLNIcofs_ppNonIdCtotTable[r][f];
    for (int r = 1; r <= T; r++) CLNIcofs_pNonIdCtotTableTimes[r] = t->CLNIcofs_pNonIdCtotTableTimes[r];
    for (int f = 1; f <= F; f++) CLNIcofs_pLowResBoundaryC[f] = t->CLNIcofs_pLowResBoundaryC[f];
  }
  CLNIcofs_ctotsavepath = t->CLNIcofs_ctotsavepath;
  bWriteCtotToFile = t->bWriteCtotToFile;
  iCtotToFileSimNumber = t->iCtotToFileSimNumber;
  // the movie is shared, not copied
  CLNICtotMovie = t->CLNICtotMovie;
  CLNI_MovieFrameTimes = t->CLNI_MovieFrameTimes;
  CLNI_MovieRadialGrid = t->CLNI_MovieRadialGrid;
  CLNI_nMovieFrames = t->CLNI_nMovieFrames;
  CLNI_nMovieRadialResolution = t->CLNI_nMovieRadialResolution;
  CLNI_GotMovie = t->CLNI_GotMovie;
  CLNonIdLinearLimitConc = t->CLNonIdLinearLimitConc;
  CLNonIdLinearLimit_ks = t->CLNonIdLinearLimit_ks;
  CLNonIdLinearLimit_kD = t->CLNonIdLinearLimit_kD;
  CLNonIdLastPhi = t->CLNonIdLastPhi;
  CLNonIdHinderedPrecision = t->CLNonIdHinderedPrecision;
  CLNonId_SigHindTableN = 0;  // the reserved tables are not shared
  CLNonId_SigHindTable_MaxSig = t->CLNonId_SigHindTable_MaxSig;
  CLNonId_SignalToTableIncrement = t->CLNonId_SignalToTableIncrement;
  CLNonId_SvsSigHindTable = CLNonId_DvsSigHindTable = nullptr;
}

void CLammNonIdeal::CLSetGlobalModelNonidealCofsParams(float logks, float logkd,
                                                       double sigpermgml, bool bhindered,
                                                       bool bsticky) {
  CLbNonInteract = false;
  CLbNonIdealInteract = CLbLocalSandD = CLbContiDistribSNonideal1DiscM = true;
  CLbSingleNonidealSpec = bPolyNonid = false;
  CLStoreNonidCoefficients(logks, logkd, true, true, sigpermgml, bhindered, bsticky);
  CLbAutoDynamicGridSize = CLbOptimizeClaverieGrid = false;
  CLbForceShutOffBackDiffusion = true;
  // The loaders set this flag, so the model has to be selected before its table or movie is
  // loaded; selecting it again clears the flag.
  bCLNonidLoadOK = false;
}

bool CLammNonIdeal::CLLoadNonidealCofsScanTableParams(int nttot, int nfracts, double** table,
                                                      double* times, double* levels,
                                                      double stepsize, const char* savetopath) {
  CLNIcofs_NIstepsize = stepsize;
  // A table that cannot be held leaves the load invalid.
  if (!table || !times || !levels || !CLNIcofs_Allocate(nttot, nfracts)) {
    bCLNonidLoadOK = false;
    return false;
  }
  for (int t = 1; t <= nttot; t++) {
    for (int f = 1; f <= nfracts; f++) CLNIcofs_ppNonIdCtotTable[t][f] = table[t][f];
    CLNIcofs_pNonIdCtotTableTimes[t] = times[t];
  }
  for (int f = 1; f <= nfracts; f++) {
    CLNIcofs_pLowResBoundaryC[f] = levels[f];
    CLNIcofs_pLowResBoundaryR[f] = 0;
  }
  CLNIcofs_ctotsavepath = savetopath ? savetopath : "";
  // Restarts the numbering of the written files, as a movie load also does.
  CLNI_CtotVeccounti = 0;
  bCLNonidLoadOK = bCLGlobalModelLoadOK = true;
  return true;
}

void CLammNonIdeal::CLLoadNonidealCofsConsolidatedMovie(int frames, int points, float** movie,
                                                        double* times) {
  if (!movie || !times || frames <= 0 || points <= 0) return;
  // A wrong point count switches off a movie loaded earlier, while the unusable arguments tested
  // above leave everything as it was.
  if (points != CLnDefaultGridSize) {
    CLNI_GotMovie = false;
    return;
  }
  CLNICtotMovie = movie;
  CLNI_MovieFrameTimes = times;
  CLNI_nMovieFrames = frames;
  CLNI_nMovieRadialResolution = points;
  CLNI_GotMovie = true;
  CLNI_CtotVeccounti = 0;
  bCLNonidLoadOK = bCLGlobalModelLoadOK = true;
}

namespace {
// The first index t2 (1..n) whose time exceeds `time` (n when none does), the index before it
// and the weight of `time` between their times (the first time counted from 0).
void Bracket(const double* times, int n, double time, int* t1, int* t2, double* tau1,
             double* tau2, double* w) {
  // For times 100, 200, 300 and time 250 this gives t1 = 2, t2 = 3 and weight 0.5. At time 50 it
  // gives t1 = 0, t2 = 1 and weight 0.5, counted from 0. Past the last time the weight exceeds 1:
  // time 400 gives 2. Equal times give 1 instead of a division by zero. At least one time is
  // needed.
  int k = 1;
  while (k < n && !(times[k] > time)) k++;
  *t2 = k;
  *t1 = k - 1;
  *tau1 = k <= 1 ? 0 : times[k - 1];
  *tau2 = times[k];
  *w = *tau2 != *tau1 ? (time - *tau1) / (*tau2 - *tau1) : 1;
}
}  // namespace

void CLammNonIdeal::CLNIUpdateCtotVectorFromScanFract(double time) {
  // A movie takes precedence over the table, even when both are loaded.
  if (CLNI_GotMovie) {
    CLNIUpdateCtotVectorFromMovie(time);
    return;
  }
  int n = CLnGridSize, T = CLNIcofs_NTTOT, F = CLNIcofs_NFRACTS;
  if (!CLNIcofs_bAllocated || !SimNonidCtotVec) return;
  Bracket(CLNIcofs_pNonIdCtotTableTimes, T, time, &iNIt1, &iNIt2, &tNIt1, &tNIt2, &NItweight);
  double* R = CLNIcofs_pLowResBoundaryR;
  const double* C = CLNIcofs_pLowResBoundaryC;
  for (int f = 1; f <= F; f++) {
    rNIt2 = CLNIcofs_ppNonIdCtotTable[iNIt2][f];
    // Before the first table time there is no earlier row, so each level starts from the meniscus
    // at time 0. With the meniscus at 6.0 and a first radius of 6.2 at time 100, time 50 gives
    // 6.1.
    rNIt1 = iNIt1 < 1 ? CLMeniscus : CLNIcofs_ppNonIdCtotTable[iNIt1][f];
    R[f] = rNIt1 + (rNIt2 - rNIt1) * NItweight;
  }
  double* ct = SimNonidCtotVec;
  for (int k = 1; k < CLiActiveLOWLIM && k <= n; k++) ct[k] = 0;
  // From here u and v are the radii of levels j - 1 and j. The index only moves forward, so one
  // pass serves the whole grid, provided that grid radii and level radii both increase.
  int j = F >= 2 ? 2 : 1;
  double u = R[1], v = R[j];
  // A single level has no segment to interpolate in, so it becomes a step: 0 below its radius, the
  // level's value from there on.
  bool past = F < 2;
  for (int k = CLiActiveLOWLIM; k <= n; k++) {
    double r = CLGrid[k];
    // With levels 0.1, 0.2, 0.3, step 0.1 and radii 6.1, 6.2, 6.4, the point 6.3 moves j to 3 and
    // gets 0.2 + 0.1 * 0.1 / 0.2 = 0.25. From 6.4 outwards the last level is held. The formula
    // uses the step size and not the difference of levels, so the two must agree.
    while (!past && v <= r) {
      if (j >= F) {
        past = true;
        break;
      }
      j++;
      u = v;
      v = R[j];
    }
    double c;
    if (past)
      c = F < 2 && r < R[1] ? 0 : C[F];
    else if (v == u)
      c = C[j];
    else
      c = C[j - 1] + (r - u) * CLNIcofs_NIstepsize / (v - u);
    // Inside the first radius the first segment is extended inwards and can fall below zero: in
    // the same example 6.05 gives 0.05, but 5.95 gives -0.05 and is cut to 0.
    ct[k] = c < 0 ? 0 : c;
  }
  if (bWriteCtotToFile) WriteCtotToFile(time, 1);
}

void CLammNonIdeal::CLNIUpdateCtotVectorFromMovie(double time) {
  // Movie points are matched to grid points by index, without interpolation in radius, so the
  // counts must be equal. Otherwise the vector keeps its previous contents.
  if (!CLNI_GotMovie || CLNI_nMovieRadialResolution != CLnGridSize || !SimNonidCtotVec) return;
  int np = CLNI_nMovieRadialResolution, nf = CLNI_nMovieFrames;
  Bracket(CLNI_MovieFrameTimes, nf, time, &iNIt1, &iNIt2, &tNIt1, &tNIt2, &NItweight);
  double* ct = SimNonidCtotVec;
  for (int j = 1; j < CLiActiveLOWLIM && j <= np; j++) ct[j] = 0;
  for (int j = CLiActiveLOWLIM; j <= np; j++) {
    // The last frame is used as soon as it is the upper bracket, and the first frame is used
    // unscaled before its own time. With frames at 100, 200 and 300, time 150 averages frames 1
    // and 2, while 250 already takes frame 3.
    if (iNIt2 >= nf) {
      ct[j] = CLNICtotMovie[nf][j];
    } else if (iNIt2 == 1) {
      ct[j] = CLNICtotMovie[1][j];
    } else {
      double a = CLNICtotMovie[iNIt1][j], b = CLNICtotMovie[iNIt2][j];
      double c = a + (b - a) * NItweight;
      // Small negative values down to -0.001 pass through; only larger undershoots are set to
      // zero.
      if (c < -0.001) c = 0;
      // At the outermost point the value may fall between two frames but not rise above the
      // earlier one.
      if (j == np && c > a) c = a;
      ct[j] = c;
    }
  }
  if (bWriteCtotToFile) WriteCtotToFile(time, 2);
}

void CLammNonIdeal::WriteCtotToFile(double time, int it) {
  // Only the one simulation whose number was chosen writes files, so other runs sharing these
  // settings do not advance their counter.
  if (CLSimNumber != iCtotToFileSimNumber || !SimNonidCtotVec) return;
  CLNI_CtotVeccounti++;
  std::vector<char> name(CLNIcofs_ctotsavepath.size() + 64);
  // The update that called is told apart by the digit after "sit": 1 for the table, 2 for the
  // movie. The counter is padded with blanks to three places, and the 64 extra characters hold the
  // fixed text and both numbers.
  std::snprintf(name.data(), name.size(), "%sit%dctot%3d.ip0", CLNIcofs_ctotsavepath.c_str(), it,
                CLNI_CtotVeccounti);
  int n = CLnGridSize;
  // Element 0 is unused, to keep the 1-based numbering of the grid.
  std::vector<float> r(n + 1), c(n + 1);
  for (int i = 1; i <= n; i++) {
    r[i] = (float)CLGrid[i];
    c[i] = (float)SimNonidCtotVec[i];
  }
  char comment[64];
  std::snprintf(comment, sizeof comment, "ctotvec t=%.0f", time);
  // The header is borrowed from the first scan in time order. Without one, nothing is saved and
  // the failure message below is issued.
  const XLAPARAMETER* hdr =
      pVUZDataToSimulate && CLpCTIMEORDER ? &pVUZDataToSimulate[CLpCTIMEORDER[1]] : nullptr;
  if (!hdr || !SaveCurveInVUZFormat(name.data(), n, r.data(), c.data(), nullptr, comment, true, hdr)) {
    const std::string msg = plat::FileFailureText(std::string("\n\aAttention: could not open ") + name.data(), name.data(),
                                                  plat::FileAccess::Write);
    ErrorMessage(msg.c_str(), 0);
  }
}
