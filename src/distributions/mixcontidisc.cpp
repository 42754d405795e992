// The hybrid continuous/discrete model: its settings, the list of basis species, the basis
// functions of each experiment (Lamm solutions at unit loading concentration), the local and
// the global run, and the fitted curves from the amplitudes.
#include "distributions/mixcontidisc.h"
#include "distributions/normaleqcore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "distributions/distributionruns.h"
#include "distributions/kernelstate.h"
#include "distributions/mcdsignals.h"
#include "distributions/prior.h"
#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "fitting/newoptimize.h"
#include "kit/progressline.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "lamm/clammid.h"
#include "legacysolvers/simsettings.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

// ---- settings of the model (values at start-up) ----
float MCDglobM[MAXMIXCONTIDISC + 1] = {};
// Slot arrays are indexed 1..MAXMIXCONTIDISC and element 0 belongs to no species. A slot's s and M
// stay stored while its entry in MCDSpecExistArray is off.
float MCDglobS[MAXMIXCONTIDISC + 1] = {};
int MCDSpecExistArray[MAXMIXCONTIDISC + 1] = {};
// Maps the position of an active discrete species back to its slot. With slots 1 and 3 switched
// on, slotOf[1] = 1, slotOf[2] = 3 and the rest are 0, so a zero marks the end of the active ones.
void MCDActiveDiscreteSlots(int (&slotOf)[MAXMIXCONTIDISC + 1]) {
  for (int r = 0; r <= MAXMIXCONTIDISC; ++r) slotOf[r] = 0;
  for (int k = 1, r = 0; k <= MAXMIXCONTIDISC; ++k)
    if (MCDSpecExistArray[k] == 1) slotOf[++r] = k;
}
int MCDfitM[MAXMIXCONTIDISC + 1] = {};
int MCDfitS[MAXMIXCONTIDISC + 1] = {};
bool bMCDlinkM = false, bMCDlinkS = false;
// With a link on, slots from..to hold a factor instead of an absolute value: the entry is
// multiplied by that of the base slot when the species list is made.
int nMCDlinkMBase = 1, nMCDlinkMfrom = 2, nMCDlinkMto = 4;
int nMCDlinkSBase = 1, nMCDlinkSfrom = 2, nMCDlinkSto = 4;
// Makes the species of slot 1 a negative one: its basis functions change sign, so a non-negative
// amplitude lowers the fitted curve.
bool bMCDfloatSpec1 = false;
// Says that the sign choice for slot 1 was changed; MCDPrepareRun then recomputes that basis even
// though its s and D are the same.
bool bMCDfloatSpecChanged = false;
// Numbers of grid points of the three continuous segments. A segment with 0 points is left out of
// the list.
int nMCDspecies1 = 0, nMCDspecies2 = 0, nMCDspecies3 = 0;
float MCDsmin1 = 0.2f, MCDsmin2 = 17.0f, MCDsmin3 = 17.0f;
float MCDsmax1 = 4.0f, MCDsmax2 = 60.0f, MCDsmax3 = 60.0f;
// True selects a grid equally spaced in s, false one equally spaced in ln s.
bool MCDlinlog1 = true, MCDlinlog2 = true, MCDlinlog3 = true;
float MCDff01 = 1.5f, MCDff02 = 1.2f, MCDff03 = 1.2f;
bool MCDfitff01 = true, MCDfitff02 = true, MCDfitff03 = true;
bool MCDWithTikhReg = false;
// Above 0.5 and below 1 this is a confidence level; above 1 it is taken directly as the allowed
// ratio of the sums of squares. At 0.5 or less, or at exactly 1, the solution stays unregularised.
float MCDWPval = 0.7f;
bool MCDbNormalize = false;
// While this is set the runs skip the regularisation, and a run that cannot go on raises
// BKBINTERRUPT and JUMPOUT so that the optimizer stops too.
bool bInMCDOpt = false;
bool bUseNormalEqProgressBar = true;

// ---- the species list ----
int nMCDlist = 0, MCDnactivedisc = 0;
// The lists run from 1 to nMCDlist: first the active discrete species in slot order, then segments
// 1, 2 and 3. Matrices, solution vectors and basis tables use the same order, so a change here
// must be made in all of them.
double* MCDSlist = nullptr;
double* MCDDlist = nullptr;
float* MCDactivesdiscM = nullptr;
float* MCDactivesdiscS = nullptr;
float* MCDcont1S = nullptr;
float* MCDcont2S = nullptr;
float* MCDcont3S = nullptr;
float* MCDcont1M = nullptr;
float* MCDcont2M = nullptr;
float* MCDcont3M = nullptr;
// List position of the species whose basis has its sign reversed, or 0 when there is none.
int nMCDnegspecies = 0;
int oldnspecies1 = 0, oldnspecies2 = 0, oldnspecies3 = 0, oldnshortlist = 0;
double* PriorProb1P = nullptr;
double* PriorProb2P = nullptr;
double* PriorProb3P = nullptr;
double *PriorProbMWLSeg11P = nullptr, *PriorProbMWLSeg12P = nullptr, *PriorProbMWLSeg13P = nullptr;
double *PriorProbMWLSeg21P = nullptr, *PriorProbMWLSeg22P = nullptr, *PriorProbMWLSeg23P = nullptr;
double *PriorProbMWLSeg31P = nullptr, *PriorProbMWLSeg32P = nullptr, *PriorProbMWLSeg33P = nullptr;

// ---- progress ----
CProgressLine* CPNormalEqProgress = nullptr;
int iNormalEqProgressX = 10, iNormalEqProgressY = 65;
// Window for the progress text of the regularisation search; null keeps the search silent. It has
// to be reset when a run ends, because the window belongs to the caller.
ZEZIWindow* hdcnormEQ = nullptr;

namespace {

int nAllocDisc = 0;  // sizes the discrete arrays were made with

// Gives n + 1 elements so that indices 1..n are valid; element 0 gets the fill value as well. The
// caller owns the array and returns it through DeleteArray.
template <typename T>
T* NewArray(int n, T fill) {
  T* p = new T[n + 1];
  for (int i = 0; i <= n; ++i) p[i] = fill;
  return p;
}
// Sets the pointer to null after the release, so a second call does nothing and tests for null
// tell whether the array exists.
template <typename T>
void DeleteArray(T*& p) {
  delete[] p;
  p = nullptr;
}

// Returns the setting as it stands, which may be negative before the settings are checked; callers
// that need a count treat values below 1 as an empty segment.
int SegmentSize(int k) { return k == 1 ? nMCDspecies1 : k == 2 ? nMCDspecies2 : nMCDspecies3; }

// The entries of a discrete slot, with the links of s and M applied.
float LinkedValue(const float* glob, int i, bool link, int base, int from, int to) {
  float v = glob[i];
  // The factor is the base slot's raw entry, so links do not chain, and the base need not be
  // switched on. With base M = 50000 and an entry of 2 in a linked slot, that species gets M =
  // 100000.
  if (link && i >= from && i <= to && base >= 1 && base <= MAXMIXCONTIDISC) v *= glob[base];
  return v;
}

// Releases all that MakeSingleSignalList allocates and clears the recorded sizes with it, so no
// size outlives its array.
void ReleaseListArrays() {
  DeleteArray(MCDSlist);
  DeleteArray(MCDDlist);
  DeleteArray(MCDactivesdiscS);
  DeleteArray(MCDactivesdiscM);
  float** segS[] = {&MCDcont1S, &MCDcont2S, &MCDcont3S};
  float** segM[] = {&MCDcont1M, &MCDcont2M, &MCDcont3M};
  for (int k = 0; k < 3; ++k) {
    DeleteArray(*segS[k]);
    DeleteArray(*segM[k]);
  }
  double** priors[] = {&PriorProb1P,        &PriorProb2P,        &PriorProb3P,
                       &PriorProbMWLSeg11P, &PriorProbMWLSeg12P, &PriorProbMWLSeg13P,
                       &PriorProbMWLSeg21P, &PriorProbMWLSeg22P, &PriorProbMWLSeg23P,
                       &PriorProbMWLSeg31P, &PriorProbMWLSeg32P, &PriorProbMWLSeg33P};
  for (double** p : priors) DeleteArray(*p);
  // The multi-signal prior maps point into the arrays just released.
  for (double** p : {&MapPriorProbMWLSeg11P, &MapPriorProbMWLSeg12P, &MapPriorProbMWLSeg13P,
                     &MapPriorProbMWLSeg21P, &MapPriorProbMWLSeg22P, &MapPriorProbMWLSeg23P,
                     &MapPriorProbMWLSeg31P, &MapPriorProbMWLSeg32P, &MapPriorProbMWLSeg33P})
    *p = nullptr;
  oldnspecies1 = oldnspecies2 = oldnspecies3 = 0;
  nAllocDisc = 0;
}

// Grid point i of n between smin and smax: equally spaced in s, or in ln s (with the
// logarithms of the limits in single precision).
float GridPoint(int i, int n, float smin, float smax, bool lin) {
  // One point sits at the lower limit; this also keeps n - 1 = 0 out of the divisions below.
  if (n <= 1) return smin;
  // Five points from 0.2 to 4.0 have a step of 3.8 / 4 = 0.95 and fall on 0.2, 1.15, 2.1, 3.05 and
  // 4.0.
  if (lin) return smin + (i - 1) * (smax - smin) / (n - 1);
  // Three points from 1 to 100 fall on 1, 10 and 100. Both limits must be positive, which
  // SegmentProblem checks before a grid is made.
  const float lmin = std::log(smin), lmax = std::log(smax);
  return static_cast<float>(std::exp(lmin + (i - 1) * (lmax - lmin) / (n - 1)));
}

// Why a segment's settings cannot make a grid, or null when they can.
const char* SegmentProblem(int n, float smin, float smax, bool lin) {
  if (n < 0 || n > MAXMCDSEGMENTPOINTS) return "resolution outside 0 to the allowed maximum";
  // The limits of an empty segment are never used, so bad values there must not block the other
  // segments.
  if (n == 0) return nullptr;
  if (!std::isfinite(smin) || !std::isfinite(smax)) return "s-limit not a number";
  if (!lin && (smin <= 0 || smax <= 0)) return "logarithmic grid needs s min and s max > 0";
  return nullptr;
}

}  // namespace

// Stops at the first segment that cannot make a grid and writes its number and reason into why.
// The buffer may be null, and it is left untouched when the settings are valid.
bool MCDSegmentSettingsValid(char* why, int nwhy) {
  const int n[] = {nMCDspecies1, nMCDspecies2, nMCDspecies3};
  const float lo[] = {MCDsmin1, MCDsmin2, MCDsmin3};
  const float hi[] = {MCDsmax1, MCDsmax2, MCDsmax3};
  const bool lin[] = {MCDlinlog1, MCDlinlog2, MCDlinlog3};
  for (int k = 0; k < 3; ++k) {
    if (const char* p = SegmentProblem(n[k], lo[k], hi[k], lin[k])) {
      if (why) std::snprintf(why, nwhy, "segment %d: %s", k + 1, p);
      return false;
    }
  }
  return true;
}

void InitializeGlobMixContiDiscArrays() {
  // The slot arrays are fixed-size globals; the first call clears them, later calls keep them.
  static bool done = false;
  if (done) return;
  done = true;
  for (int i = 0; i <= MAXMIXCONTIDISC; ++i) {
    MCDglobM[i] = MCDglobS[i] = 0.0f;
    MCDfitM[i] = MCDfitS[i] = MCDSpecExistArray[i] = 0;
  }
}

// Counts entries equal to 1, the same test by which the list is filled. Other code takes this
// count plus 1 as the position of the first continuous point, so the two tests must stay alike.
int MCDGetDiscSpecs() {
  int n = 0;
  for (int i = 1; i <= MAXMIXCONTIDISC; ++i)
    if (MCDSpecExistArray[i] == 1) ++n;
  return n;
}

// Negative segment sizes count as zero. Two active discrete species with segments of 100, 0 and 50
// points give 152.
int MCDGetTotalSpecs() {
  auto pos = [](int n) { return n > 0 ? n : 0; };
  return MCDGetDiscSpecs() + pos(nMCDspecies1) + pos(nMCDspecies2) + pos(nMCDspecies3);
}

namespace {

// Steps of the species list common to every mode; false when no list was made.
bool MakeSingleSignalList() {
  // The old arrays go first, so a list that cannot be made leaves null pointers and a zero count
  // instead of data from earlier settings.
  ReleaseListArrays();
  char why[200];
  if (!MCDSegmentSettingsValid(why, sizeof why)) {
    // Settings from a file the dialog never saw: no list, and the runs say why.
    nMCDlist = 0;
    MCDnactivedisc = 0;
    nMCDnegspecies = 0;
    return false;
  }
  // The arrays are sized by this count while the loops below fill them from the same settings;
  // both must count species alike or the filling would run past the end.
  nMCDlist = MCDGetTotalSpecs();
  MCDnactivedisc = 0;
  nMCDnegspecies = 0;
  if (nMCDlist < 1) return false;
  MCDSlist = NewArray<double>(nMCDlist, 0.0);
  MCDDlist = NewArray<double>(nMCDlist, 0.0);

  MCDnactivedisc = MCDGetDiscSpecs();
  nAllocDisc = MCDnactivedisc;
  if (MCDnactivedisc > 0) {
    MCDactivesdiscS = NewArray<float>(MCDnactivedisc, 0.0f);
    MCDactivesdiscM = NewArray<float>(MCDnactivedisc, 0.0f);
  }
  // Tables of addresses let one loop treat the three segments alike and store the new arrays in
  // the separate globals.
  float** segS[] = {&MCDcont1S, &MCDcont2S, &MCDcont3S};
  float** segM[] = {&MCDcont1M, &MCDcont2M, &MCDcont3M};
  double** prior[] = {&PriorProb1P, &PriorProb2P, &PriorProb3P};
  double** mwl[3][3] = {{&PriorProbMWLSeg11P, &PriorProbMWLSeg12P, &PriorProbMWLSeg13P},
                        {&PriorProbMWLSeg21P, &PriorProbMWLSeg22P, &PriorProbMWLSeg23P},
                        {&PriorProbMWLSeg31P, &PriorProbMWLSeg32P, &PriorProbMWLSeg33P}};
  int* oldn[] = {&oldnspecies1, &oldnspecies2, &oldnspecies3};
  for (int k = 0; k < 3; ++k) {
    const int n = SegmentSize(k + 1);
    // An empty segment keeps null pointers and an old size of 0 from the release above.
    if (n <= 0) continue;
    *segS[k] = NewArray<float>(n, 0.0f);
    *segM[k] = NewArray<float>(n, 0.0f);
    *oldn[k] = n;
    *prior[k] = NewArray<double>(n, 1.0);
    // A prior of 1 is neutral, since the penalty is divided by it; the prior routines fill in
    // other values later.
    for (int w = 0; w < 3; ++w) *mwl[k][w] = NewArray<double>(n, 1.0);
  }

  // The position j runs on from the discrete species into the segments, which gives the list its
  // order.
  int j = 0;
  for (int i = 1; i <= MAXMIXCONTIDISC; ++i) {
    if (MCDSpecExistArray[i] != 1) continue;
    ++j;
    const float s = LinkedValue(MCDglobS, i, bMCDlinkS, nMCDlinkSBase, nMCDlinkSfrom, nMCDlinkSto);
    const float M = LinkedValue(MCDglobM, i, bMCDlinkM, nMCDlinkMBase, nMCDlinkMfrom, nMCDlinkMto);
    MCDSlist[j] = s;
    MCDDlist[j] = SvedbergEqS20MtoD20(s, M) * 1e-7;
    MCDactivesdiscS[j] = s;
    MCDactivesdiscM[j] = M;
    // Slot 1 is visited first, so when it is active it has list position 1 and the slot number can
    // serve as the list index.
    if (i == 1) nMCDnegspecies = bMCDfloatSpec1 ? 1 : 0;
  }

  const float lo[] = {MCDsmin1, MCDsmin2, MCDsmin3};
  const float hi[] = {MCDsmax1, MCDsmax2, MCDsmax3};
  const bool lin[] = {MCDlinlog1, MCDlinlog2, MCDlinlog3};
  // A segment is a grid in s alone: its single ff0 value fixes M at every point, and D then
  // follows from s and M.
  const float ff0[] = {MCDff01, MCDff02, MCDff03};
  for (int k = 0; k < 3; ++k) {
    const int n = SegmentSize(k + 1);
    for (int i = 1; i <= n; ++i) {
      const float s = GridPoint(i, n, lo[k], hi[k], lin[k]);
      const float M = static_cast<float>(CalculateS20andff0ToM(s, ff0[k]));
      ++j;
      MCDSlist[j] = s;
      MCDDlist[j] = SvedbergEqS20MtoD20(s, M) * 1e-7;
      (*segS[k])[i] = s;
      (*segM[k])[i] = M;
    }
  }
  return true;
}

}  // namespace

// Must follow any change of the species settings. The signal lists are completed even when no list
// was made, while the range and the priors are left alone then because their arrays do not exist.
void MakeGlobalMCDLists() {
  const bool made = MakeSingleSignalList();
  MCDMakeSignalLists();
  if (!made) return;
  SetMCDFullRangeIfUnset();
  // The list build has released the prior arrays and cleared the multi-signal maps into them, so
  // the maps are renewed before any priors are written.
  if (bMultiWLContiDisc || bFloMultiContiDisc) {
    MWLMapPrior();
    MWLMakePriorProb();
  } else {
    MCDMakePriorProb();
  }
}

// Compares sizes, not contents: a list of equal length with other s or D values keeps its arrays
// here, and MCDPrepareRun finds that difference species by species.
void FollowMCDListSize(bool recompute) {
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    if (e->MCDLammFitnmws != nMCDlist) {
      e->AllocateMCDLammFitData(nMCDlist, MCDnactivedisc, nMCDspecies1, nMCDspecies2, nMCDspecies3);
      if (recompute) e->MCDCalculateNew = true;
    }
    if (e->MCDNormalEquationnmws != nMCDlist) {
      e->MCDAllocateNormalEquationData(nMCDlist);
      if (recompute) e->MCDCalculateNew = true;
    }
  }
}

// ---- basis and work arrays of one experiment ----

bool CExperiment::AllocateMCDLammFitData(int nmws, int ndiscrete, int ncont1, int ncont2,
                                         int ncont3) {
  // The old basis is released before the checks, so any failure leaves a basis size of 0. The next
  // MCDPrepareRun sees that this differs from the list and tries again.
  FreeMCDLammFitData();
  if (nmws < 1 || NFILES < 1 || nCommonGrid < 1) return false;
  // Grid points count from 1, so each row has one unused element at its start.
  const size_t row = static_cast<size_t>(nCommonGrid) + 1;
  // The cast comes first so that the product is formed in size_t and not in int. 100 species, 50
  // scans and 500 grid points need 100 * 50 * 501 = 2505000 floats, about 10 MB.
  const size_t values = static_cast<size_t>(nmws) * NFILES * row;
  // All curves share one zeroed block. It comes from calloc and has to go back through free,
  // unlike the two pointer tables.
  float* block = static_cast<float*>(std::calloc(values, sizeof(float)));
  float*** tables = new (std::nothrow) float**[nmws + 1];
  float** rows = new (std::nothrow) float*[static_cast<size_t>(nmws) * NFILES + 1];
  // Any of the three may have failed; free and delete[] accept null, so one branch cleans up every
  // combination.
  if (!block || !tables || !rows) {
    std::free(block);
    delete[] tables;
    delete[] rows;
    return false;
  }
  tables[0] = nullptr;
  rows[0] = nullptr;
  for (int s = 1; s <= nmws; ++s) {
    // Species s starts NFILES pointers after species s - 1, and its scans are reached with indices
    // 1..NFILES. With 50 scans, species 2 uses rows[51] to rows[100]. For species 1 the offset is
    // 0, so tables[1] is the start of the row table, and the release depends on that.
    tables[s] = rows + static_cast<size_t>(s - 1) * NFILES;  // tables[s][1..NFILES]
    for (int f = 1; f <= NFILES; ++f)
      tables[s][f] = block + (static_cast<size_t>(s - 1) * NFILES + (f - 1)) * row;
  }
  pppAMCDLammFitData = tables;
  hMCDArrays = block;
  MCDLammFitnmws = nmws;
  MCDlocSlist = NewArray<double>(nmws, 0.0);
  MCDlocDlist = NewArray<double>(nmws, 0.0);
  ExpCondMCDlocSlist = NewArray<double>(nmws, 0.0);
  ExpCondMCDlocDlist = NewArray<double>(nmws, 0.0);
  // Every basis starts out flagged, since the new block holds only zeros.
  MCDupdate = NewArray<int>(nmws, 1);
  // The sizes are kept per experiment because the global settings may change before the arrays do;
  // MCDCopySolutionToConcs checks against them when it writes.
  allocdisc = ndiscrete > 0 ? ndiscrete : 0;
  alloccont1 = ncont1 > 0 ? ncont1 : 0;
  alloccont2 = ncont2 > 0 ? ncont2 : 0;
  alloccont3 = ncont3 > 0 ? ncont3 : 0;
  if (allocdisc) {
    MCDlocDiscConcs = NewArray<float>(allocdisc, 0.0f);
    LocMultiWLDiscConcs = NewArray<float>(allocdisc, 0.0f);
  }
  float** conc[] = {&MCDlocCont1Concs, &MCDlocCont2Concs, &MCDlocCont3Concs};
  float** mwlc[] = {&LocMultiWLCont1Concs, &LocMultiWLCont2Concs, &LocMultiWLCont3Concs};
  float** mwlp[] = {&LocMultiWLPrior1, &LocMultiWLPrior2, &LocMultiWLPrior3};
  const int nc[] = {alloccont1, alloccont2, alloccont3};
  for (int k = 0; k < 3; ++k) {
    if (!nc[k]) continue;
    *conc[k] = NewArray<float>(nc[k], 0.0f);
    *mwlc[k] = NewArray<float>(nc[k], 0.0f);
    *mwlp[k] = NewArray<float>(nc[k], 1.0f);
  }
  return true;
}

void CExperiment::FreeMCDLammFitData() {
  ForgetKeptCentring(*this);
  FreeFloResultTables();  // the fluorescence results hang on the same basis
  // The block pointer stands for the whole set: the arrays below are made only after the block was
  // obtained, so without it there is nothing more to release.
  if (!hMCDArrays) {
    MCDLammFitnmws = 0;
    return;
  }
  std::free(hMCDArrays);
  hMCDArrays = nullptr;
  // The row table is reachable only through the entry for species 1, so it must be deleted before
  // the table that holds that entry.
  if (pppAMCDLammFitData) delete[] (pppAMCDLammFitData[1]);  // the row table
  delete[] pppAMCDLammFitData;
  pppAMCDLammFitData = nullptr;
  DeleteArray(MCDlocSlist);
  DeleteArray(MCDlocDlist);
  DeleteArray(ExpCondMCDlocSlist);
  DeleteArray(ExpCondMCDlocDlist);
  DeleteArray(MCDupdate);
  DeleteArray(MCDlocDiscConcs);
  DeleteArray(LocMultiWLDiscConcs);
  for (float** p : {&MCDlocCont1Concs, &MCDlocCont2Concs, &MCDlocCont3Concs,
                    &LocMultiWLCont1Concs, &LocMultiWLCont2Concs, &LocMultiWLCont3Concs,
                    &LocMultiWLPrior1, &LocMultiWLPrior2, &LocMultiWLPrior3})
    DeleteArray(*p);
  MCDLammFitnmws = 0;
  allocdisc = alloccont1 = alloccont2 = alloccont3 = 0;
}

// ---- change detection (step B) ----

bool CExperiment::MCDPrepareRun(bool global) {
  // Starts from no recalculation and lets each reason below switch it on. The result is
  // MCDCalculateNew for a whole run or MCDupdate for single species, which the simulation and the
  // equation build both follow.
  MCDCalculateNew = false;
  // The flag is consumed here and set again at the end; a finished build clears it, so finding it
  // set means that the last run left no usable equations.
  if (MCDNormalEquationsNeedRecalc) {
    MCDCalculateNew = true;
    MCDNormalEquationsNeedRecalc = false;
  }
  if (MCDLammFitnmws != nMCDlist) {
    if (!AllocateMCDLammFitData(nMCDlist, MCDnactivedisc, nMCDspecies1, nMCDspecies2,
                                nMCDspecies3)) {
      ErrorMessage("could not allocate normal equation arrays, increase memory or take fewer scans",
                   0);
      return false;
    }
    MCDCalculateNew = true;
  }
  if (MCDNormalEquationnmws != nMCDlist) {
    if (!MCDAllocateNormalEquationData(nMCDlist)) return false;
    MCDCalculateNew = true;
  }
  // These positions shape every basis function or the range that is fitted, so a change in one of
  // them invalidates all species at once. The values used are remembered for the next run.
  if (MCDMeniscus != Meniscus || MCDBottom != Bottom || MCDFitLeftLim != FitLeftLim ||
      MCDFitRightLim != FitRightLim) {
    MCDCalculateNew = true;
    MCDMeniscus = Meniscus;
    MCDBottom = Bottom;
    MCDFitLeftLim = FitLeftLim;
    MCDFitRightLim = FitRightLim;
  }
  // This comparison is made in the global form alone, and MCDVBAR is not updated by a local run.
  if (global && MCDVBAR != VBAR) {
    MCDCalculateNew = true;
    MCDVBAR = VBAR;
  }
  int flagged = 0;
  for (int s = 1; s <= nMCDlist; ++s) {
    // Switching the sign of species 1 changes neither s nor D, so the comparison below would miss
    // it. It applies to list position 1, where slot 1 stands when active.
    const bool negChanged = bMCDfloatSpecChanged && MCDSpecExistArray[1] == 1 && s == 1;
    // Exact comparison is intended: the local lists are copies of the global ones, so any
    // difference at all means a changed setting.
    if (MCDCalculateNew || MCDlocDlist[s] != MCDDlist[s] || MCDlocSlist[s] != MCDSlist[s] ||
        negChanged) {
      MCDupdate[s] = 1;
      MCDlocSlist[s] = MCDSlist[s];
      MCDlocDlist[s] = MCDDlist[s];
      ++flagged;
    } else {
      MCDupdate[s] = 0;
    }
  }
  // When every species changed there is nothing to keep, and a whole run lets velocity data use
  // the list solver instead of one simulation per species.
  if (flagged == nMCDlist) MCDCalculateNew = true;
  // The new s and D are recorded above before their bases exist: until this run's equations
  // are built, the next run is a whole one (a failed or interrupted simulation, or a run that
  // stops before the build, must not leave old bases looking current).
  MCDNormalEquationsNeedRecalc = true;
  return true;
}

// ---- basis functions (step C) ----

namespace {
// The command under which a kernel grid held at the upper limit was said (once per command).
int gGridHeldSaidUnder = -1;
}  // namespace

// The automatic grid of a kernel that wanted more points than the upper limit of the grid size
// gives a coarser distribution than its points per sigma ask (the example's c(s) at an upper
// limit of 75: a reduced chi-square 20 % lower than converged), without failing: said once.
void SayKernelGridHeld(ZEZIWindow* w) {
  const double wanted = GridHeldAtUpperLimit();
  // The order of the tests matters: the once-per-command mark is asked for only when a grid was
  // held, so an unaffected kernel does not use up the message.
  if (!(wanted > nGridSizeUpperLimit) || !FirstUnderThisCommand(gGridHeldSaidUnder)) return;
  // Beyond the largest size the field accepts no higher limit would help, so another remedy is
  // given than a number to enter.
  const std::string remedy = wanted > kFieldGridSizeMax
                                 ? NoGridSizeServes()
                                 : plat::CFormat("set an upper limit of at least %.0f", std::ceil(wanted));
  const std::string text = plat::CFormat(
      "upper limit %d of the grid size: the automatic dynamic grid size of the distribution's kernels wanted up "
      "to %.0f points (%g per sigma), so their boundaries are coarser than asked and the distribution can differ "
      "from the one the settings converge to: ",
      nGridSizeUpperLimit, std::ceil(wanted), static_cast<double>(fGridSizePPS)) + remedy;
  XPMessageBox(w, text.c_str(), "GRID SIZE", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

bool CExperiment::MCDSimulateBases(ZEZIWindow* pTWindow, bool global, int slot, int nexp) {
  if (BKBINTERRUPT) return false;
  bSimForDistributionError = false;
  bSimForDistribution = true;
  // A whole run on velocity data simulates all species in one call; a partial run, or another
  // experiment type, goes through the flagged species one at a time below.
  if (MCDCalculateNew && ExperimentType == SEDVELOCITY) {
    for (int s = 1; s <= nMCDlist; ++s) {
      // The s and D of the list are standard values and are converted to the conditions of the
      // experiment here. The local form passes the buffer values explicitly, the global form uses
      // the overloads without them.
      if (global) {
        ExpCondMCDlocSlist[s] = S20ToSapp(MCDlocSlist[s]);
        ExpCondMCDlocDlist[s] = D20ToDapp(MCDlocDlist[s]);
      } else {
        ExpCondMCDlocSlist[s] = S20ToSapp(MCDlocSlist[s], fBufferViscosity, fBufferDensity, VBAR);
        ExpCondMCDlocDlist[s] = D20ToDapp(MCDlocDlist[s], fBufferViscosity, fAverageTemperature);
      }
    }
    CLammIdeal templ;
    templ.CLSetGlobalModelNonIAIdeal();
    templ.CLSetNumberOfThreads(iNUMBEROFLAMMTHREADS);
    CurrentMNumber = 1;
    SetCLammSimStandardParameters(ExpCondMCDlocSlist[1], ExpCondMCDlocDlist[1], 1.0, 1, &templ,
                                  global ? nullptr : pTWindow, bAccumulateSVData);
    // Errors and the held-grid record are cleared just before the run, so what is read afterwards
    // comes from this simulation alone.
    ResetCLammErrors();
    ResetGridHeldAtUpperLimit();
    bSimForDistribution = true;  // the reset above leaves the kernel mode alone; keep it explicit
    const int code =
        bWITHMULTITHREAD
            ? templ.CLRunMTList(nMCDlist, ExpCondMCDlocSlist, ExpCondMCDlocDlist, VBAR,
                                pppAMCDLammFitData, pCommonDataGrid, nCommonGrid, nullptr, nullptr)
            : templ.CLRunList(nMCDlist, ExpCondMCDlocSlist, ExpCondMCDlocDlist, VBAR,
                              pppAMCDLammFitData, pCommonDataGrid, nCommonGrid, nullptr, nullptr);
    TranslateCLammErrors(code);
    SimulationErrorCheck(pTWindow);
    // The note about a held grid is made only for kernels that were computed; after a failure the
    // error itself has been reported.
    if (code > 0) bSimForDistributionError = true;
    else SayKernelGridHeld(pTWindow);
    if (CPNormalEqProgress && pTWindow && nexp > 0)
      CPNormalEqProgress->Progress(static_cast<float>(slot) / nexp, pTWindow);
  } else {
    // Stops at the first error, so later species are not simulated; unflagged species keep the
    // basis of the previous run.
    for (int s = 1; s <= nMCDlist && !bSimForDistributionError; ++s) {
      if (!MCDupdate[s]) continue;
      CurrentMNumber = s;
      Diffcoeff = MCDlocDlist[s];
      Sedcoeff = MCDlocSlist[s];
      RunSedimentation(global ? nullptr : pTWindow);
      // Progress counts species over all experiments: species 10 of 100 in experiment 2 of 4 gives
      // (10 + 100) / 400 = 0.275.
      if (CPNormalEqProgress && pTWindow && nexp > 0)
        CPNormalEqProgress->Progress(
            static_cast<float>(s + (slot - 1) * nMCDlist) / (nexp * nMCDlist), pTWindow);
    }
  }
  // A negative species' new basis changes sign once; a kept one is negative already.
  if (nMCDnegspecies > 0 && nMCDnegspecies <= nMCDlist &&
      (MCDCalculateNew || MCDupdate[nMCDnegspecies]) && !bSimForDistributionError) {
    float** k = pppAMCDLammFitData[nMCDnegspecies];
    for (int f = 1; f <= NFILES; ++f)
      for (int i = 1; i <= nCommonGrid; ++i) k[f][i] = -k[f][i];
  }
  bSimForDistribution = false;
  if (bSimForDistributionError) {
    // Inside an optimization a failed simulation must end the whole fit, or the optimizer would go
    // on with curves that were not computed.
    if (bInMCDOpt) {
      BKBINTERRUPT = true;
      JUMPOUT = true;
    }
    return false;
  }
  if (!bInMCDOpt) BKBINTERRUPT = false;
  return true;
}

// ---- normal equations of one experiment (step D.7) ----

MCDNoiseVariant MCDVariantOf(const CExperiment& e) {
  // The order sets the precedence: both noise types together come first, then either one alone,
  // and a floating baseline counts only when neither noise type is fitted.
  if (e.blocalFitTimeIndepNoise && e.blocalFitRINoise) return MCDNoiseVariant::TIRI;
  if (e.blocalFitTimeIndepNoise) return MCDNoiseVariant::TI;
  if (e.blocalFitRINoise) return MCDNoiseVariant::RI;
  if (e.blocalAutoVaryBaseline) return MCDNoiseVariant::Baseline;
  return MCDNoiseVariant::Plain;
}

void CExperiment::MCDBuildNormalEquations() {
  MCDNormalEquationsNeedRecalc = false;  // a stopped build sets it again
  bool partial = !MCDCalculateNew;
  if (partial) {
    // A partial update pays only when at least one species is unflagged; with all flagged the full
    // build is used.
    partial = false;
    for (int s = 1; s <= nMCDlist; ++s)
      if (!MCDupdate[s]) partial = true;
  }
  // The update forms rely on the old equations for the unflagged species, so MCDupdate must still
  // be as MCDPrepareRun left it.
  switch (MCDVariantOf(*this)) {
    case MCDNoiseVariant::TIRI:
      partial ? MCDUpdateNormalEquationWithTIRI() : MCDMakeNormalEquationWithTIRI();
      break;
    case MCDNoiseVariant::TI:
      partial ? MCDUpdateNormalEquationWithTI() : MCDMakeNormalEquationWithTI();
      break;
    case MCDNoiseVariant::RI:
      partial ? MCDUpdateNormalEquationWithRI() : MCDMakeNormalEquationWithRI();
      break;
    case MCDNoiseVariant::Baseline:
      partial ? MCDUpdateNormalEquationsWithBaseline() : MCDMakeNormalEquationsWithBaseline();
      break;
    case MCDNoiseVariant::Plain:
      partial ? MCDUpdateNormalEquations() : MCDMakeNormalEquations();
      break;
  }
}

void CExperiment::MCDCopySolutionToConcs() {
  int p = 0;
  for (int i = 1; i <= MCDnactivedisc && i <= allocdisc; ++i)
    MCDlocDiscConcs[i] = static_cast<float>(MCDpNormalEquationsSolution[++p]);
  // Set anew because the loop above may stop early at allocdisc; the segments start after all
  // active discrete species in any case.
  p = MCDnactivedisc;
  float* conc[] = {MCDlocCont1Concs, MCDlocCont2Concs, MCDlocCont3Concs};
  const int nalloc[] = {alloccont1, alloccont2, alloccont3};
  for (int k = 0; k < 3; ++k) {
    const int n = SegmentSize(k + 1) > 0 ? SegmentSize(k + 1) : 0;
    for (int i = 1; i <= n; ++i) {
      // The position advances even for a point that cannot be stored, so the next segment stays
      // aligned. With 2 discrete species and 100 points in segment 1, segment 2 starts at solution
      // element 103.
      ++p;
      if (conc[k] && i <= nalloc[k]) conc[k][i] = static_cast<float>(MCDpNormalEquationsSolution[p]);
    }
  }
}

// ---- the runs ----

namespace {

bool MultiSpeedRefused(CExperiment& e) {
  return e.ExperimentType == MULTISEDEQ &&
         (e.blocalFitTimeIndepNoise || e.bCorrectRotorStretchTI || e.bCorrectRotorStretchMC);
}

void RefuseMultiSpeed(ZEZIWindow*) {
  plat::MessageBox("sorry - TI correction for MULTISEDEQ data not supported in this model",
                   "ATTENTION", plat::MB_OK);
  if (bInMCDOpt) {
    BKBINTERRUPT = true;
    JUMPOUT = true;
  }
}

// Ends a run that cannot go on without a list or its arrays: inside a fit the optimizer stops.
void StopRun(const char* why) {
  // A null reason means that no message is to be shown, but an optimizer is still stopped.
  if (why) ErrorMessage(why, 0);
  if (bInMCDOpt) {
    BKBINTERRUPT = true;
    JUMPOUT = true;
  }
}

bool SegmentsHavePoints() { return nMCDspecies1 > 0 || nMCDspecies2 > 0 || nMCDspecies3 > 0; }

const char kEmptyList[] =
    "the hybrid model has no species: enter a continuous segment or a discrete species";

// Closes the progress bar of the global run, if any.
struct ProgressGuard {
  ZEZIWindow* w;
  explicit ProgressGuard(ZEZIWindow* pw) : w(pw) {}
  // May be called repeatedly: the pointer is cleared after the first time. The global run uses
  // this to replace one bar by the next while the destructor covers the early returns.
  void Close() {
    if (CPNormalEqProgress) {
      CPNormalEqProgress->Close(w);
      delete CPNormalEqProgress;
      CPNormalEqProgress = nullptr;
    }
  }
  ~ProgressGuard() {
    Close();
    hdcnormEQ = nullptr;
  }
};

}  // namespace

// The steps build on one another: find what changed, simulate those bases, build the equations,
// solve them, then make the curves and concentrations. An early return leaves the plot flag
// bPaintFit as it was.
void CExperiment::RunMixContiDiscLocal(ZEZIWindow* pTWindow) {
  if (MultiSpeedRefused(*this)) {
    RefuseMultiSpeed(pTWindow);
    return;
  }
  if (nMCDlist < 1) {
    char why[200];
    // Distinguishes an empty model from settings that could not make a grid, for which why already
    // holds the reason.
    StopRun(MCDSegmentSettingsValid(why, sizeof why) ? kEmptyList : why);
    return;
  }
  if (!MCDPrepareRun(false)) {
    StopRun(nullptr);
    return;
  }
  // With slot and experiment count 0 the progress bar updates are skipped; the bar belongs to the
  // global run.
  if (!MCDSimulateBases(pTWindow, false, 0, 0)) return;

  ProgressGuard guard(pTWindow);
  hdcnormEQ = pTWindow;
  char text[120];
  std::snprintf(text, sizeof text, "calculating normal equations experiment #%d ",
                iExperimentNumber);
  if (pTWindow) CLDrawProgressText(pTWindow, 10, 470, text);
  MCDBuildNormalEquations();
  const int n = nMCDlist;
  if (!BKBINTERRUPT) {
    // The penalty divides by the priors, so they have to be current before the regularisation
    // starts.
    MCDMakePriorProb();
    if (MCDWithTikhReg && !bInMCDOpt && SegmentsHavePoints()) {
      // Without a solution the run ends as an unregularised one does: no new curves.
      if (!MCDContiRegularizationSolved(*this)) return;
    } else if (bPartialBoundaryFit && MCDVariantOf(*this) == MCDNoiseVariant::TIRI) {
      if (!PBTIRICholNNLS(0.0)) {
        for (int s = 1; s <= n; ++s) MCDpNormalEquationsSolution[s] = 0;
        return;
      }
    } else {
      // With weight 0 this is a plain copy of the normal matrix. The solver gets the copy, and the
      // sum of squares below is taken with the original.
      MCDMakeRegularizedNormalMatrix(0.0);
      if (!MCDSolveNNLS(*this, n, MCDppAlphaNormalMatrix, MCDpNormalEquationsInhomo,
                        MCDpNormalEquationsSolution)) {
        for (int s = 1; s <= n; ++s) MCDpNormalEquationsSolution[s] = 0;
        return;
      }
      MCDCurrentSOSQ = MCDCalculateSOSQ();
    }
  }
  hdcnormEQ = nullptr;
  if (BKBINTERRUPT) {
    plat::MessageBox("user interrupt", "ERROR", plat::MB_OK);
    return;
  }
  // The curves come from the solution vector, not from the concentrations, so the normalisation
  // below changes the distribution and leaves the fit as it is.
  MCDCalculateppAFit();
  MCDCopySolutionToConcs();
  if (MCDbNormalize) MCDContiNormalization();
  bPaintFit = true;
}

void RunMixContiDiscLocal(CExperiment* e, ZEZIWindow* pWind) {
  if (e) e->RunMixContiDiscLocal(pWind);
}

void RunGlobMixContiDisc(ZEZIWindow* pTWindow) {
  if (!ppAllExperiments) return;
  // All experiments are checked before any work starts, so a refusal leaves none of them half
  // updated.
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (e && e->bIsActive && MultiSpeedRefused(*e)) {
      RefuseMultiSpeed(pTWindow);
      return;
    }
  }
  if (nMCDlist < 1) {
    char why[200];
    StopRun(MCDSegmentSettingsValid(why, sizeof why) ? kEmptyList : why);
    return;
  }
  CExperiment* first = nullptr;
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    // The first active experiment also holds the global matrix, right side and solution.
    if (!first) first = e;
    if (!e->MCDPrepareRun(true)) {
      StopRun(nullptr);
      return;
    }
  }
  if (!first) return;

  ProgressGuard guard(pTWindow);
  if (bUseNormalEqProgressBar && pTWindow) {
    hdcnormEQ = pTWindow;
    CPNormalEqProgress = new CProgressLine;
    CLDrawProgressText(pTWindow, 10, 50, "calculating Lamm solutions  ");
    iNormalEqProgressX = 10;
    iNormalEqProgressY = 65;
    CPNormalEqProgress->Setup(pTWindow, iNormalEqProgressX, iNormalEqProgressY);
  }
  const int nexp = GetNExpAllocated();
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    if (!e->MCDSimulateBases(pTWindow, true, x, nexp)) return;
  }
  if (CPNormalEqProgress) {
    // The bar of the simulations is closed and deleted before the pointer takes the new one,
    // otherwise the first would leak.
    guard.Close();
    CPNormalEqProgress = new CProgressLine;
    CPNormalEqProgress->MakeItBlue();
    CLDrawProgressText(pTWindow, 10, 50, "calculating normal equations");
    CPNormalEqProgress->Setup(pTWindow, iNormalEqProgressX, iNormalEqProgressY);
  }
  // The weights have to be in place while the equations are built and are switched off again
  // afterwards, also when an interrupt skips some of the builds.
  MCDCalculateAllWeights();
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (e && e->bIsActive && !BKBINTERRUPT) e->MCDBuildNormalEquations();
  }
  MCDSwitchOffAllWeights();
  guard.Close();
  hdcnormEQ = nullptr;
  MCDMakePriorProb();
  if (BKBINTERRUPT) return;

  const int n = nMCDlist;
  if (!first->MCDAllocateGlobNormalEquationData(n)) {
    StopRun(nullptr);
    return;
  }
  CExperiment& F = *first;
  // The global sums are accumulated below, so they must start from zero in every run.
  F.MCDGlobNormalEquationSumSquareData = 0;
  F.MCDGlobNEntot = 0;
  for (int s = 1; s <= n; ++s) {
    F.MCDpGlobNormalEquationsSolution[s] = F.MCDpGlobNormalEquationsInhomo[s] = 0;
    for (int t = 1; t <= n; ++t) F.MCDppGlobNormalEquationsMatrix[s][t] = F.MCDppAlphaGlobNormalMatrix[s][t] = 0;
  }
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    // An experiment's amplitudes are c times the common ones, so its right side enters with c and
    // its matrix with c squared, while the data's own sum of squares is unscaled. For c = 2 these
    // factors are 2, 4 and 1.
    const double c = e->xConcentrationFactor;
    F.MCDGlobNormalEquationSumSquareData += e->MCDNormalEquationSumSquareData;
    F.MCDGlobNEntot += e->MCDNEntot;
    for (int s = 1; s <= n; ++s) {
      F.MCDpGlobNormalEquationsInhomo[s] += c * e->MCDpNormalEquationsInhomo[s];
      for (int t = 1; t <= n; ++t)
        F.MCDppGlobNormalEquationsMatrix[s][t] += c * c * e->MCDppNormalEquationsMatrix[s][t];
    }
  }
  if (MCDWithTikhReg && !bInMCDOpt && SegmentsHavePoints()) {
    F.MCDGlobContiRegularization();
  } else if (F.bPartialBoundaryFit && MCDVariantOf(F) == MCDNoiseVariant::TIRI) {
    for (int s = 1; s <= n; ++s) F.MCDpGlobNormalEquationsSolution[s] = 0;
  } else {
    F.MCDMakeRegularizedGlobNormalMatrix(0.0);
    if (!MCDSolveNNLS(F, n, F.MCDppAlphaGlobNormalMatrix, F.MCDpGlobNormalEquationsInhomo,
                      F.MCDpGlobNormalEquationsSolution))
      for (int s = 1; s <= n; ++s) F.MCDpGlobNormalEquationsSolution[s] = 0;
  }
  if (BKBINTERRUPT) {
    plat::MessageBox("user interrupt", "ERROR", plat::MB_OK);
    return;
  }
  // The global solution must survive the copies below: keep it apart.
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    // Turns the common solution back into the amplitudes of this experiment, the inverse of the
    // scaling used in the sums. Its sum of squares and curves then follow from its own equations.
    const double c = e->xConcentrationFactor;
    for (int s = 1; s <= n; ++s)
      e->MCDpNormalEquationsSolution[s] = c * F.MCDpGlobNormalEquationsSolution[s];
    e->MCDCurrentSOSQ = e->MCDCalculateSOSQ();
    e->MCDCalculateppAFit();
    e->MCDCopySolutionToConcs();
    if (MCDbNormalize) e->MCDContiNormalization();
    e->bPaintFit = true;
  }
}

// ---- fitted curves (step G) and normalisation (step H) ----

void CExperiment::MCDCalculateppAFit() {
  // Without a basis, a solution or a list there is nothing to combine, and the previous curves
  // stay.
  if (!pppAMCDLammFitData || !MCDpNormalEquationsSolution || nMCDlist < 1) return;
  NEKind kind = NEKind::Plain;
  switch (MCDVariantOf(*this)) {
    case MCDNoiseVariant::TIRI: kind = NEKind::TIRI; break;
    case MCDNoiseVariant::TI: kind = NEKind::TI; break;
    case MCDNoiseVariant::RI: kind = NEKind::RI; break;
    case MCDNoiseVariant::Baseline: kind = NEKind::Baseline; break;
    case MCDNoiseVariant::Plain: break;
  }
  // The partial-boundary TI+RI iteration leaves its own noise terms.
  const bool noiseKnown = kind == NEKind::TIRI && bPartialBoundaryFit;
  FitFromNormalEqFamily(*this, HybridNormalEqFamily(*this), kind, MCDpNormalEquationsSolution,
                        noiseKnown);
}

// Turns amplitudes into a density over s by dividing by the width each point stands for, so that
// the trapezoid integral returns their sum. For s = 1, 2, 3 and amplitudes 1, 2, 1 the result is
// 2, 2, 2, with integral 4. It works in place, so it must run once after each copy of the
// solution.
void CExperiment::MCDContiNormalization() {
  float* conc[] = {MCDlocCont1Concs, MCDlocCont2Concs, MCDlocCont3Concs};
  float* grid[] = {MCDcont1S, MCDcont2S, MCDcont3S};
  const int nalloc[] = {alloccont1, alloccont2, alloccont3};
  for (int k = 0; k < 3; ++k) {
    const int n = SegmentSize(k + 1);
    // A single point has no neighbour and thus no width; it keeps its plain amplitude.
    if (n < 2 || !conc[k] || !grid[k] || nalloc[k] < n) continue;
    float* c = conc[k];
    const float* s = grid[k];
    // An end point stands for half an interval, hence the factor 2, while an inner point stands
    // for half the distance between its two neighbours.
    c[1] = 2 * c[1] / std::fabs(s[2] - s[1]);
    for (int m = 2; m < n; ++m) c[m] = c[m] / (0.5f * std::fabs(s[m + 1] - s[m - 1]));
    c[n] = 2 * c[n] / std::fabs(s[n] - s[n - 1]);
  }
}

// Appends the address and byte length of each species list array, starting at element 1. An array
// that is not held still adds an entry with null and 0, so the number and order of entries do not
// depend on the model.
void AddHybridListRegions(SolutionRegions& r) {
  const bool list = nMCDlist > 0;
  auto add = [&r, list](auto* p, int n) {
    const bool held = list && p && n > 0;
    // The length covers the elements 1..n without the unused element 0: a list of 100 doubles
    // gives 800 bytes.
    r.emplace_back(held ? p + 1 : nullptr, held ? static_cast<std::size_t>(n) * sizeof *p : 0);
  };
  add(MCDSlist, nMCDlist);
  add(MCDDlist, nMCDlist);
  add(MCDactivesdiscS, MCDnactivedisc);
  add(MCDactivesdiscM, MCDnactivedisc);
  add(MCDcont1S, nMCDspecies1);
  add(MCDcont1M, nMCDspecies1);
  add(MCDcont2S, nMCDspecies2);
  add(MCDcont2M, nMCDspecies2);
  add(MCDcont3S, nMCDspecies3);
  add(MCDcont3M, nMCDspecies3);
}
