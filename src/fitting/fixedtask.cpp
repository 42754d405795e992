// Fits with parameters held fixed: the task state, split and merge, the selection by number
// and the count of algebraically eliminated linear parameters.
#include "fitting/fixedtask.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "platform/ui/ui.h"

float* pStartingParameterStore = nullptr;
std::vector<std::string> ppStartingParameterNames;
int nStartingParameters = 0;
int nStartingParameters_pluslinear = 0;
float* pStartingParameterStoreCovarErrors = nullptr;
float* pAfterConstrainParameterStore = nullptr;
std::vector<std::string> ppAfterConstrainParameterNames;
int nAfterConstrainParameters = 0;
float* pConstrainedParameterStore = nullptr;
float* pConstrainedParameterStoreCovarErrors = nullptr;
std::vector<std::string> ppConstrainedParameterNames;
int nConstrainedParameters = 0;
int* piConstrainedParameterPosition = nullptr;
float* pCurrentBestFitParameterStore = nullptr;
float* pCurrentTESTFitParameterStore = nullptr;
float* pCurrentTESTFitParameterStore2 = nullptr;


// A problem that supplies no interrupt callback counts as not interrupted, so the callback is
// tested before it is called.
bool ProblemInterrupted(const AnalysisProblem& problem) {
  return problem.interrupted && problem.interrupted();
}

// Walks the vector once with a cursor for each part. Only the next fixed position is compared with
// i, so the positions must ascend; one out of order would not match and its entry would go to the
// floated part. With ndim 4 and positions 2 and 4, entries 2 and 4 become fixed 1 and 2, and
// entries 1 and 3 become floated 1 and 2.
void ConstrainOptiParsSplitUp(int ndim, const float* pPoints, int nfloat, float* pfparsfloat,
                              int nconstrained, float* pfparsconstrained,
                              const int* piconstrainedpositions) {
  int kf = 0, kc = 0;
  for (int i = 1; i <= ndim; ++i) {
    if (kc < nconstrained && piconstrainedpositions && piconstrainedpositions[kc + 1] == i) {
      // The cursor moves even when the part is null, so the other part still receives its own
      // entries.
      ++kc;
      if (pfparsconstrained) pfparsconstrained[kc] = pPoints[i];
    } else if (kf < nfloat) {
      ++kf;
      if (pfparsfloat) pfparsfloat[kf] = pPoints[i];
    }
  }
}

// Takes the same walk as the split, so both must be given the same counts and positions. Where a
// part is null, pPoints keeps the values it had, which lets a caller overwrite the floated or the
// fixed entries alone.
void ConstrainOptiPars(int ndim, float* pPoints, int nfloat, const float* pfparsfloat,
                       int nconstrained, const float* pfparsconstrained,
                       const int* piconstrainedpositions) {
  int kf = 0, kc = 0;
  for (int i = 1; i <= ndim; ++i) {
    if (kc < nconstrained && piconstrainedpositions && piconstrainedpositions[kc + 1] == i) {
      ++kc;
      if (pfparsconstrained) pPoints[i] = pfparsconstrained[kc];
    } else if (kf < nfloat) {
      ++kf;
      if (pfparsfloat) pPoints[i] = pfparsfloat[kf];
    }
  }
}

namespace {

// Takes the pointer by reference and nulls it, so that a repeated clean-up does not free it twice.
// The length is raised to 1 to match the allocations, which are made at least that long.
void freeVec(float*& v, int n) {
  if (v) free_vector(v, 1, std::max(n, 1));
  v = nullptr;
}

}  // namespace

namespace {
std::vector<ParameterRange> gStartingRanges;  // 1-based
}  // namespace

void SetStartingParameterRanges(const std::vector<ParameterRange>& ranges) { gStartingRanges = ranges; }

ParameterRange ConstrainedParameterRange(int kc) {
  const float inf = std::numeric_limits<float>::infinity();
  if (kc < 1 || kc > nConstrainedParameters || !piConstrainedParameterPosition) return {-inf, inf};
  // Translates the number among the fixed entries into the position in the starting vector, by
  // which the ranges are indexed. The size test below also covers the case that no ranges were
  // set.
  const int i = piConstrainedParameterPosition[kc];
  if (i < 1 || i >= static_cast<int>(gStartingRanges.size())) return {-inf, inf};
  return gStartingRanges[i];
}

float KeepSearchBoundInRange(float proposal, float best, ParameterRange r) {
  // A best fit that itself lies outside the range, or is NaN, gives no usable direction, so the
  // proposal is returned as it is.
  if (!(best >= r.lo && best <= r.hi)) return proposal;
  // With a range of 0 to 10 and a best fit of 5, a proposal of -2 becomes 0.5 and one of 12
  // becomes 9.5.
  if (proposal <= r.lo) return r.lo + 0.1f * (best - r.lo);
  if (proposal >= r.hi) return r.hi - 0.1f * (r.hi - best);
  return proposal;
}

// The counts give the lengths for the release, so they are zeroed last. The ranges go too, which
// is why they have to be set after a task is set up.
void CleanupConstrainedParameters() {
  gStartingRanges.clear();
  int n = std::max(nStartingParameters, 1);
  freeVec(pCurrentBestFitParameterStore, n);
  freeVec(pCurrentTESTFitParameterStore, n);
  freeVec(pCurrentTESTFitParameterStore2, n);
  freeVec(pStartingParameterStore, n);
  freeVec(pStartingParameterStoreCovarErrors, n);
  freeVec(pAfterConstrainParameterStore, std::max(nAfterConstrainParameters, 1));
  freeVec(pConstrainedParameterStore, std::max(nConstrainedParameters, 1));
  freeVec(pConstrainedParameterStoreCovarErrors, std::max(nConstrainedParameters, 1));
  if (piConstrainedParameterPosition)
    free_ivector(piConstrainedParameterPosition, 1, std::max(nConstrainedParameters, 1));
  piConstrainedParameterPosition = nullptr;
  ppStartingParameterNames.clear();
  ppAfterConstrainParameterNames.clear();
  ppConstrainedParameterNames.clear();
  nStartingParameters = nStartingParameters_pluslinear = 0;
  nAfterConstrainParameters = nConstrainedParameters = 0;
}

// Vectors that exist are left alone, contents included, so a repeated call is harmless. The length
// comes from nStartingParameters, so the task must be set up first.
void AllocateSearchWorkVectors() {
  int n = std::max(nStartingParameters, 1);
  if (!pCurrentBestFitParameterStore) pCurrentBestFitParameterStore = vector(1, n);
  if (!pCurrentTESTFitParameterStore) pCurrentTESTFitParameterStore = vector(1, n);
  if (!pCurrentTESTFitParameterStore2) pCurrentTESTFitParameterStore2 = vector(1, n);
}

int SetupConstrainedTask(int n, const float* values, const std::vector<std::string>& labels,
                         const float* errors, const std::vector<std::string>& remaining,
                         int nlinear) {
  // Clears the previous task before the arguments are read, so values, labels and errors must not
  // be the task's own stores.
  CleanupConstrainedParameters();
  if (n <= 0) return 0;
  nStartingParameters = n;
  nStartingParameters_pluslinear = n + nlinear;
  pStartingParameterStore = vector(1, n);
  pStartingParameterStoreCovarErrors = vector(1, n);
  ppStartingParameterNames.assign(n + 1, std::string());
  for (int i = 1; i <= n; ++i) {
    pStartingParameterStore[i] = values[i];
    pStartingParameterStoreCovarErrors[i] = errors ? errors[i] : 0.0f;
    ppStartingParameterNames[i] = labels[i];
  }
  // The remaining set: entries whose label is among the remaining labels, in order.
  int m = static_cast<int>(remaining.size()) - 1;
  if (m < 0) m = 0;
  nAfterConstrainParameters = m;
  pAfterConstrainParameterStore = vector(1, std::max(m, 1));
  ppAfterConstrainParameterNames.assign(m + 1, std::string());
  // What is not remaining is to be fixed: 5 starting entries with 3 remaining labels give k = 2.
  int k = n - m;
  nConstrainedParameters = std::max(k, 0);
  pConstrainedParameterStoreCovarErrors = vector(1, std::max(k, 1));
  if (k <= 0) return 0;
  pConstrainedParameterStore = vector(1, k);
  piConstrainedParameterPosition = ivector(1, k);
  ppConstrainedParameterNames.assign(k + 1, std::string());
  int kc = 0, kf = 0;
  for (int i = 1; i <= n; ++i) {
    // Entries are matched by label text, so two entries that share a label are both kept if it is
    // among the remaining ones. The limits k and m in the branches below keep such duplicates from
    // writing past the arrays.
    bool kept = std::find(remaining.begin() + 1, remaining.end(), labels[i]) != remaining.end();
    if (!kept && kc < k) {
      ++kc;
      pConstrainedParameterStore[kc] = values[i];
      pConstrainedParameterStoreCovarErrors[kc] = pStartingParameterStoreCovarErrors[i];
      ppConstrainedParameterNames[kc] = labels[i];
      piConstrainedParameterPosition[kc] = i;
    } else if (kept && kf < m) {
      ++kf;
      pAfterConstrainParameterStore[kf] = values[i];
      ppAfterConstrainParameterNames[kf] = labels[i];
    }
  }
  // The number really fixed, which is below k when duplicate labels were kept; callers have to
  // check it.
  nConstrainedParameters = kc;
  return kc;
}

int GetConstrainedParametersAuto(const AnalysisProblem& problem, int pnumber, int nlinear) {
  int n = problem.n;
  if (n <= 0 || pnumber < 1 || pnumber > n) return 0;
  std::vector<float> v(n + 1);
  problem.pack(v.data());
  std::vector<std::string> labels(n + 1), remaining(1);
  for (int i = 1; i <= n; ++i) {
    labels[i] = problem.label(i);
    if (i != pnumber) remaining.push_back(labels[i]);
  }
  // Read before the set-up but handed over after it, because the set-up's clean-up would discard
  // them. They are used only if they have one entry per parameter plus the unused entry 0.
  const std::vector<ParameterRange> ranges = ParameterRanges();
  // Anything but exactly one fixed entry is a failure, as when pnumber shares its label with
  // another parameter: the label is then still among the remaining ones and nothing is fixed.
  if (SetupConstrainedTask(n, v.data(), labels, nullptr, remaining, nlinear) != 1) return 0;
  if (static_cast<int>(ranges.size()) == n + 1) SetStartingParameterRanges(ranges);
  return 1;
}

std::string AdjustableParametersText(const float* allparameters, int nparams) {
  std::string text = (bSearchConfidenceInterval || bTraceErrorProjection)
                         ? "adjustable parameters are:\n"
                         : "starting parameters to be fitted are:\n";
  char line[64];
  for (int i = 1; i <= nparams; ++i) {
    // Only the number goes through the fixed buffer; the label is joined as a string, so its
    // length does not matter. A label "p1" with value 1500 gives "p1 (current value is
    // 1.500e+03)".
    std::snprintf(line, sizeof line, " (current value is %.3e)\n", allparameters[i]);
    text += (i < static_cast<int>(ppStartingParameterNames.size()) ? ppStartingParameterNames[i]
                                                                   : std::string()) +
            line;
  }
  return text;
}

namespace {

// The TI noise values of a velocity experiment the fit sees: it is solved on the common grid and
// read at every scan's points of its window, so the grid points nearest to those points count,
// each once (all scans' windows together: with partial boundary fitting each scan has a window
// of its own, and scans of absorbance data may lie at radii of their own). Less one, as the
// count of one scan's window always was (the last minus the first index). -1 without a grid.
int TINoiseValuesSeen(const CExperiment& e) {
  const float* grid = e.pCommonDataGrid;
  const int n = e.nCommonGrid;
  if (!grid || n < 1 || !e.ppRData || !e.NDAT) return -1;
  std::vector<char> seen(n + 1, 0);
  int count = 0;
  for (int f = 1; f <= e.NFILES; ++f) {
    if (!e.ppRData[f]) continue;
    // The scan's window is clipped to its data points; if nothing is left, the loop does not run.
    const int lo = std::max(e.pFitLeftLimInd[f], 1), hi = std::min(e.pFitRightLimInd[f], e.NDAT[f]);
    for (int i = lo; i <= hi; ++i) {
      const float r = e.ppRData[f][i];
      // Finds the first grid point not below r, which needs an ascending grid; j is n + 1 when r
      // lies beyond the last one.
      int j = static_cast<int>(std::lower_bound(grid + 1, grid + n + 1, r) - grid);
      // Steps back when r is past the grid or strictly nearer to the left neighbour. Between grid
      // points 6.0 and 6.1, r = 6.03 first finds 6.1 and moves back to 6.0.
      if (j > n || (j > 1 && r - grid[j - 1] < grid[j] - r)) --j;
      if (!seen[j]) {
        seen[j] = 1;
        ++count;
      }
    }
  }
  // When no point was seen this is -1 as well, so the caller falls back as it does without a grid.
  return count - 1;
}

}  // namespace

int GetNumberOfFloatingLinearBaselineParameters() {
  int count = 0;
  if (!ppAllExperiments) return 0;
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    // Offsets per scan replace the single baseline and are not added to it: 20 scans count 20, not
    // 21.
    int baseline = e->blocalFitRINoise ? e->NFILES : (e->blocalAutoVaryBaseline ? 1 : 0);
    switch (e->ExperimentType) {
      case SEDVELOCITY:
      case MULTISEDEQ:
        count += baseline;
        if (e->blocalFitTimeIndepNoise && e->pFitRightLimInd && e->pFitLeftLimInd) {
          const int seen = e->ExperimentType == SEDVELOCITY ? TINoiseValuesSeen(*e) : -1;
          // The fallback takes the window of scan 1 alone: indices 101 to 500 count 399.
          count += seen >= 0 ? seen : e->pFitRightLimInd[1] - e->pFitLeftLimInd[1];
        }
        break;
      // Without offsets per scan, one baseline is counted here whatever blocalAutoVaryBaseline
      // says.
      case DLS: count += e->blocalFitRINoise ? e->NFILES : 1; break;
      case SEDEQUILIBRIUM: count += baseline; break;
      case ITC:
      case SURFBIND:
      case SPECTROSCOPY:
      // For these types blocalFitRINoise has no influence on the count.
      case ANISOTROPY: count += e->blocalAutoVaryBaseline ? 1 : 0; break;
      default: break;
    }
  }
  return count;
}

bool DisplayAdjustableParameters(ZEZIWindow*, float* allparameters, int nparams) {
  // The labels come from the current task's starting names, so a task must be set up for them to
  // appear. The box only informs, and the result is false whatever happens in it.
  plat::MessageBox(AdjustableParametersText(allparameters, nparams), "", plat::MB_OK);
  return false;
}
