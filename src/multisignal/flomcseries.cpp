// Monte Carlo of the fluorescence-detected decomposition: the store of the iterations' solutions,
// the series with its progress line and per-iteration file, and the report per fluorophore.
#include "multisignal/flomcseries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/mixcontidisc.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/montecarlo.h"
#include "fitting/newoptimize.h"
#include "kit/progressline.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/ui.h"

// Runs a Monte Carlo series over the decomposition held in ppmwlXSets and turns the iterations'
// solutions into text. MCMCMonteCarloDistributions drives it: set-up, store allocation, solution
// of the measured data, iterations, clean-up. The set-up must come before the allocation, because
// it fixes the row length. The store outlives the series, so the report can be made again for
// other integration limits or another level without new iterations. The report works through the
// program's result tables: it copies one stored solution after another into them, integrates, and
// finally puts the fit's solution back.
double* hMonteCarloArray = nullptr;
double** ppMCSolutionStore = nullptr;
double* pMCSSRStore = nullptr;
int nMCsimsallocated = 0;
int nMClength = 0;
int nMonteCarloSim = 0;
int nMonteCarloTotalSims = 0;
// Number of leading rows in the store that hold a finished iteration. An interrupted series leaves
// it below nMonteCarloTotalSims, and readers must stop here, since the rows beyond it are still
// zero.
int nMCcompletedSims = 0;
// Entry s is true when at least one set could not be solved in iteration s; such rows are stored
// but kept out of the file and the statistics.
bool* pMCFailedStore = nullptr;
bool bMonteCarloForIntegration = false;
char mcstorename[1024] = "";
char MultiWLMessageFlo2[200] = "";

namespace {

// The containers here own the memory, and the global pointers above are views into it. Resizing
// one of them without publishing its pointer again would leave the global dangling.
std::vector<double> storeBlock;
std::vector<double*> storeRows;
std::vector<double> ssrStore;
std::unique_ptr<bool[]> failedFlags;
// The decomposition of the measured data the series started from ([1..nMClength]; empty when
// none was solved): what the report measures the iterations against and leaves in the tables.
std::vector<double> fitSolution;
bool withFile = false;
ZEZIWindow* seriesWindow = nullptr;
std::unique_ptr<CProgressLine> seriesProgress;
bool progressShown = false;

}  // namespace

// Replaces any earlier store, fitSolution included, so the measured data's solution may only be
// saved after this call. With 3 simulations of length 4 the stride is 5, the block has 25 values
// and the rows start at offsets 0, 5 and 10. Zero simulations are accepted; a negative count or a
// length below 1 leaves the store empty and returns false.
bool MCMCAllocateMonteCarloStore(int nsims, int length) {
  MCMCCleanUpMonteCarloStore();
  if (nsims < 0 || length < 1) return false;
  // One zero-initialised block of (length + 1) × (nsims + 2) values; row s starts at
  // (length + 1) × (s − 1) and is read from index 1.
  const size_t stride = static_cast<size_t>(length) + 1;
  storeBlock.assign(stride * (static_cast<size_t>(nsims) + 2), 0.0);
  // Slot 0 stays null because simulations count from 1.
  storeRows.assign(static_cast<size_t>(nsims) + 1, nullptr);
  for (int s = 1; s <= nsims; ++s) storeRows[s] = storeBlock.data() + stride * (s - 1);
  ssrStore.assign(static_cast<size_t>(nsims) + 1, 0.0);
  failedFlags.reset(new bool[static_cast<size_t>(nsims) + 1]());
  hMonteCarloArray = storeBlock.data();
  ppMCSolutionStore = storeRows.data();
  pMCSSRStore = ssrStore.data();
  pMCFailedStore = failedFlags.get();
  nMCsimsallocated = nsims;
  nMClength = length;
  nMCcompletedSims = 0;
  return true;
}

void MCMCCleanUpMonteCarloStore() {
  storeBlock.clear();
  storeBlock.shrink_to_fit();
  storeRows.clear();
  ssrStore.clear();
  failedFlags.reset();
  fitSolution.clear();
  hMonteCarloArray = nullptr;
  ppMCSolutionStore = nullptr;
  pMCSSRStore = nullptr;
  pMCFailedStore = nullptr;
  nMCsimsallocated = nMClength = nMCcompletedSims = 0;
}

// Appends the row of the current nMonteCarloSim, so the caller must have filled that row and its
// SSR first. The file is opened and closed on each call, which leaves the lines written so far
// complete on disk if the series ends early.
void MCUpdateFile() {
  if (!ppMCSolutionStore || nMonteCarloSim < 1 || nMonteCarloSim > nMCsimsallocated) return;
  std::FILE* f = std::fopen(mcstorename, "a");
  if (!f) {
    // Fetched before the text is formatted, since later library calls may overwrite the last
    // error.
    const std::error_code why = plat::LastError();
    char text[1100];
    std::snprintf(text, sizeof text, "\n\aAttention: could not open %s", mcstorename);
    ErrorMessage(plat::FileFailureText(text, mcstorename, plat::FileAccess::Write, why).c_str(), 0);
    return;
  }
  std::fprintf(f, "sim# %d (SSR = %e): ", nMonteCarloSim, pMCSSRStore[nMonteCarloSim]);
  for (int k = 1; k <= nMClength; ++k) std::fprintf(f, "%e ", ppMCSolutionStore[nMonteCarloSim][k]);
  std::fprintf(f, "\n");
  std::fflush(f);
  std::fclose(f);
}

// Builds the sets and prepares each for synthetic data, stopping at the first that fails. Set 1
// must exist, as the series reads its solutions without a further null check. The progress line
// and seriesWindow are touched only after success, so a failed set-up needs no clean-up call from
// the caller.
bool MCMCMonteCarloSetupIterations(ZEZIWindow* pWind) {
  MultiWLMessageFlo2[0] = '\0';
  if (!MakeFloSets(pWind, true)) return false;
  bool ok = ppmwlXSets && ppmwlXSets[1];
  for (int s = 1; ok && s <= iMaxmwlXSets; ++s)
    if (ppmwlXSets[s] && !ppmwlXSets[s]->MonteCarloPrepareFloMCMCXSet(pWind)) ok = false;
  if (!ok) {
    // Whatever was set up gives its measured data back.
    for (int s = 1; ppmwlXSets && s <= iMaxmwlXSets; ++s)
      if (ppmwlXSets[s] && ppmwlXSets[s]->ppmwlX[1]) ppmwlXSets[s]->ppmwlX[1]->FreeMonteCarloData(true);
    return false;
  }
  seriesWindow = pWind;
  if (pWind) {
    seriesProgress = std::make_unique<CProgressLine>();
    seriesProgress->Setup(pWind, 10, 65);
    progressShown = true;
    char text[120];
    std::snprintf(text, sizeof text, "set up %d Monte Carlo iterations         ", nMonteCarloTotalSims);
    CLDrawProgressText(pWind, 10, 50, text);
  }
  return true;
}

// Returns false to end the series, not to report a failed solve; that goes into pMCFailedStore and
// the series carries on.
bool MCMCMonteCarloRunIteration() {
  if (progressShown && seriesProgress && seriesWindow) {
    // The cast to float keeps the division from truncating: iteration 25 of 100 gives 0.25. A
    // total of zero shows as complete instead of dividing by zero.
    seriesProgress->Progress(nMonteCarloTotalSims > 0 ? static_cast<float>(nMonteCarloSim) / nMonteCarloTotalSims : 1.0f,
                            seriesWindow);
    char text[120];
    std::snprintf(text, sizeof text, "Monte Carlo Iteration #%d of %d (hit any key to interrupt...)", nMonteCarloSim,
                  nMonteCarloTotalSims);
    CLDrawProgressText(seriesWindow, 10, 50, text);
  }
  bool solved = true;
  // The loop does not stop at a failure: the remaining sets are still run, and one failure marks
  // the whole iteration.
  for (int s = 1; ppmwlXSets && s <= iMaxmwlXSets; ++s)
    if (ppmwlXSets[s] && !ppmwlXSets[s]->MonteCarloRunIterationFloMCMCXSet()) solved = false;
  if (pMCFailedStore && nMonteCarloSim >= 1 && nMonteCarloSim <= nMCsimsallocated)
    pMCFailedStore[nMonteCarloSim] = !solved;
  // A key press and a stop request raised elsewhere share the MCJUMPOUT flag. It is cleared once
  // seen, so it ends this series only. The check follows the solve, so the iteration during which
  // the key was pressed is computed but not stored.
  if (WinKbHit()) MCJUMPOUT = true;
  if (MCJUMPOUT) {
    MCJUMPOUT = false;
    return false;
  }
  return true;
}

// Also serves the path where the set-up succeeded but the store could not be allocated, so it must
// not rely on any iteration having run.
void MCMCCleanUpMonteCarloIterations(ZEZIWindow* pWind) {
  for (int s = 1; ppmwlXSets && s <= iMaxmwlXSets; ++s)
    if (ppmwlXSets[s]) ppmwlXSets[s]->MonteCarloCleanupFloMCMCXSet();
  if (bWithMultWLTotalConcReg && ppmwlXSets && ppmwlXSets[1]) {
    fFoundWLTotoalConc1 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc1);
    fFoundWLTotoalConc2 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc2);
    fFoundWLTotoalConc3 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc3);
  }
  for (int k = 1; ppAllExperiments && k <= iMaxExp; ++k)
    if (ppAllExperiments[k] && ppAllExperiments[k]->bIsActive) ppAllExperiments[k]->bPaintFit = true;
  // The window given at set-up stands in when none is passed, so this has to come before
  // seriesWindow is cleared.
  if (progressShown && seriesProgress && (pWind || seriesWindow)) seriesProgress->Close(pWind ? pWind : seriesWindow);
  seriesProgress.reset();
  progressShown = false;
  seriesWindow = nullptr;
}

// Returns true for an interrupted series too; the caller tells from nMCcompletedSims how far it
// came. False means that nothing was iterated.
bool MCMCMonteCarloDistributions(ZEZIWindow* pWind, int nsims, const char* path, bool withfile) {
  if (!bFloMultiContiDisc) return false;
  nMonteCarloSim = 0;
  nMonteCarloTotalSims = nsims;
  MCMCCleanUpMonteCarloStore();
  withFile = withfile;
  if (withfile) {
    // The file "<name>_MC0.dat" in the chosen folder; lines are appended.
    std::string p = path ? path : "";
    const size_t cut = p.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    // Only the last extension is cut, and a leading dot does not count as one: "out/run.a.xyz"
    // gives "out/run.a_MC0.dat", while ".xyz" gives ".xyz_MC0.dat".
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    std::snprintf(mcstorename, sizeof mcstorename, "%s%s_MC%d.dat", folder.c_str(), name.c_str(), nMonteCarloSim);
  }
  if (!MCMCMonteCarloSetupIterations(pWind)) return false;
  // The store follows the set-up, which fixes the number of unknowns.
  if (!MCMCAllocateMonteCarloStore(nsims, CmwlXSet::nMultiWLlist)) {
    MCMCCleanUpMonteCarloIterations(pWind);
    return false;
  }
  // The measured data's own decomposition (the bases and normal equations just built from them).
  if (CmwlXSet* set = ppmwlXSets[1]) {
    // A solution too short for nMClength + 1 values is not taken; fitSolution then stays empty and
    // the report goes without the comparison with the fit.
    if (set->MonteCarloSolveMeasuredFloMCMCXSet() &&
        static_cast<int>(set->MultiWLpNormalEquationsSolution.size()) > nMClength)
      fitSolution.assign(set->MultiWLpNormalEquationsSolution.begin(),
                         set->MultiWLpNormalEquationsSolution.begin() + nMClength + 1);
  }
  // Raised only after the measured data are solved, and lowered after the clean-up, so the
  // iterations and the clean-up both run with it set.
  bInMonteCarloProc = true;
  MCJUMPOUT = false;
  for (int s = 1; s <= nsims; ++s) {
    nMonteCarloSim = s;
    if (!MCMCMonteCarloRunIteration()) break;
    CmwlXSet* set = ppmwlXSets[1];
    // Only set 1 is stored, although every set was run. The solution is copied because the next
    // iteration solves into the same set.
    pMCSSRStore[s] = set->MultiWLCurrentSOSQ;
    const int n = std::min(nMClength, set->nMultiWLlistalloc);
    for (int k = 1; k <= n; ++k) ppMCSolutionStore[s][k] = set->MultiWLpNormalEquationsSolution[k];
    // Advanced only once row s is complete, so the report never reads a half-filled row.
    nMCcompletedSims = s;
    if (withfile && !pMCFailedStore[s]) MCUpdateFile();
  }
  MCMCCleanUpMonteCarloIterations(pWind);
  bInMonteCarloProc = false;
  return true;
}

void MCMCMonteCarloSw(ZEZIWindow* pWind, int nsims, float P, float smin, float smax, const char* path,
                      bool withfile) {
  if (MCMCMonteCarloDistributions(pWind, nsims, path, withfile)) MCMCMonteCarloChangeIntegration(pWind, P, smin, smax);
}

// Gives 1-based ranks into the sorted values that enclose the central fraction P. For 20 values at
// 0.95 the products are 0.5 and 19.5, so the floors are 0 and 19, and the clamp lifts the lower
// rank to 1. For n = 0 both ranks are 1, so the caller must rule out an empty sample itself.
void MCMCRanks(int n, float P, int* lower, int* upper) {
  // The ranks as the single-precision level gives them: 100 values at 0.68 give 15 and 84.
  const float N = static_cast<float>(n);
  double lo = std::floor((1 - P) * 0.5 * N);
  double up = std::floor(((1 - P) * 0.5 + P) * N);
  lo = std::clamp(lo, 1.0, std::max(1.0, static_cast<double>(n)));
  up = std::clamp(up, 1.0, std::max(1.0, static_cast<double>(n)));
  *lower = static_cast<int>(lo);
  *upper = static_cast<int>(up);
}

namespace {

struct Summary {
  double mean = 0, sd = 0;
  float lower = 0, upper = 0;
};

// Takes the values by copy because it shifts them for select; the caller's samples keep their
// order. An empty sample gives all zeros.
Summary Summarise(std::vector<float> v, float P) {
  Summary r;
  const int n = static_cast<int>(v.size());
  if (n < 1) return r;
  double sum = 0;
  for (float x : v) sum += x;
  r.mean = sum / n;
  double ss = 0;
  for (float x : v) ss += (x - r.mean) * (x - r.mean);
  // Divides by n, not n - 1: the values 1 and 3 give a deviation of 1.
  r.sd = std::sqrt(ss / n);
  int kl = 1, ku = 1;
  MCMCRanks(n, P, &kl, &ku);
  v.insert(v.begin(), 0.0f);  // 1-based for select
  r.lower = select(static_cast<unsigned long>(kl), static_cast<unsigned long>(n), v.data());
  r.upper = select(static_cast<unsigned long>(ku), static_cast<unsigned long>(n), v.data());
  return r;
}

}  // namespace

// Needs the store and the sets still in place, and returns an empty string when they are not,
// which the caller takes as nothing to show. The result tables serve as working space during the
// call.
std::string MCMCMonteCarloReport(float P, float smin, float smax) {
  char buf[1200];
  if (!ppMCSolutionStore || !ppmwlXSets || !ppmwlXSets[1] || !ppAllExperiments) return {};
  // Per fluorophore of the first active experiment (the labels come from the integration).
  int m = GetNExpAllocated();
  for (int x = 1; x <= iMaxExp; ++x)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) {
      m = ppAllExperiments[x]->MCDLammNFlo;
      break;
    }
  if (m < 1) return {};
  std::vector<std::vector<float>> c(m + 1), w(m + 1);
  std::vector<std::string> labels(m + 1);
  // The integrals of the decomposition in the result tables: c and sw of each fluorophore.
  auto integrate = [&](std::vector<float>& integral, std::vector<float>& average) {
    integral.assign(m + 1, 0.0f);
    average.assign(m + 1, 0.0f);
    // Sized for the larger of the two counts, because m may come from one experiment's
    // fluorophores while the integration's labels may run up to iMaxExp. The names arrive as new[]
    // strings, which are copied into labels and then released here.
    std::vector<char*> names(std::max(m, iMaxExp) + 1, nullptr);
    MCDContiIntegration(smin, smax, integral.data(), average.data(), names.data());
    for (int j = 1; j <= m; ++j)
      if (names[j]) labels[j] = names[j];
    for (char* p : names) delete[] p;
  };
  // The fit's integrals, from the decomposition the series started from.
  std::vector<float> fitC, fitW, integral, average;
  CmwlXSet* set = ppmwlXSets[1];
  // The length is compared first, so a solution of another size is never copied. A successful copy
  // already puts the fit into the result tables, which the integration that follows reads.
  const bool withFit = static_cast<int>(fitSolution.size()) == nMClength + 1 &&
                       set->MonteCarloCopyResultsOverFloMCMCXSet(nMClength, fitSolution.data());
  if (withFit) integrate(fitC, fitW);
  int failed = 0;
  // Only the iterations that were run, and of those only the ones whose solve succeeded.
  for (int s = 1; s <= nMCcompletedSims; ++s) {
    if (pMCFailedStore[s]) {
      ++failed;
      continue;
    }
    // A solution the set refuses is passed over without entering the failed count, so the number
    // used can be lower than completed minus failed.
    if (!set->MonteCarloCopyResultsOverFloMCMCXSet(nMClength, ppMCSolutionStore[s])) continue;
    integrate(integral, average);
    for (int j = 1; j <= m; ++j) {
      c[j].push_back(integral[j]);
      w[j].push_back(average[j]);
    }
  }
  std::snprintf(buf, sizeof buf, "Integral from %f to %f:\n\n", smin, smax);
  std::string text = buf;
  // Each accepted iteration adds one value to c and to w for every fluorophore, so the length of
  // c[1] stands for all of them.
  const int used = static_cast<int>(c[1].size());
  if (nMCcompletedSims < nMonteCarloTotalSims) {
    std::snprintf(buf, sizeof buf, "series stopped after %d of %d iterations\n", nMCcompletedSims,
                  nMonteCarloTotalSims);
    text += buf;
  }
  if (failed > 0) {
    std::snprintf(buf, sizeof buf, "%d iterations without solution (solver failed) are left out\n", failed);
    text += buf;
  }
  // Leaves before the fit is put back at the end, as no iteration was copied into the tables
  // successfully.
  if (used < 1) {
    text += "no Monte Carlo iteration to evaluate\n";
    return text;
  }
  // The iterations used may resolve fewer levels than those asked for (a series stopped, solves
  // that failed): intervals from ranks the level does not resolve are left out.
  const bool resolved = used > 2 && InTypedRange(MonteCarloResolvedLevels(used), P);
  if (!resolved) {
    std::snprintf(buf, sizeof buf,
                  "confidence level %g needs at least %ld iterations, %d were used: no intervals are given\n", P,
                  MonteCarloIterationsForLevel(P), used);
    text += buf;
  }
  if (nMCcompletedSims < nMonteCarloTotalSims || failed > 0 || !resolved) text += "\n";
  // The iterations' means of sw and c against the fit's, as the other Monte Carlo tests them.
  std::vector<MonteCarloMeanOffset> offsets;
  if (withFit && used > 2) {
    // Rows and columns count from 1, with sw in the odd columns and c in the even ones:
    // fluorophore 2 has sw in column 3 and c in column 4. The lookups in offLine rely on the same
    // layout.
    std::vector<std::vector<float>> rows(used + 1, std::vector<float>(2 * m + 1, 0.0f));
    std::vector<float*> store(used + 1, nullptr);
    std::vector<float> best(2 * m + 1, 0.0f);
    for (int j = 1; j <= m; ++j) {
      for (int k = 1; k <= used; ++k) rows[k][2 * j - 1] = w[j][k - 1], rows[k][2 * j] = c[j][k - 1];
      best[2 * j - 1] = fitW[j];
      best[2 * j] = fitC[j];
    }
    for (int k = 1; k <= used; ++k) store[k] = rows[k].data();
    offsets = MonteCarloMeanOffsets(store.data(), used, 2 * m, best);
  }
  int off = 0;
  // Returns an empty string unless the entry's mean was found off the fit, and counts the hits in
  // off, which decides whether the closing explanation is printed. A standard deviation of zero
  // prints as infinity instead of dividing by zero.
  auto offLine = [&](int entry, const char* what, float fit) {
    if (offsets.empty() || !offsets[entry].off) return std::string();
    const MonteCarloMeanOffset& o = offsets[entry];
    ++off;
    std::snprintf(buf, sizeof buf,
                  "  the iterations' mean %s stands %.1f standard errors of the mean (%.2f standard deviations) %s "
                  "the fit's %.6f\n",
                  what, std::fabs(o.t), o.sd > 0 ? std::fabs(o.mean - fit) / o.sd : HUGE_VAL,
                  o.mean > fit ? "above" : "below", fit);
    return std::string(buf);
  };
  for (int j = 1; j <= m; ++j) {
    const Summary sw = Summarise(w[j], P);
    const Summary sc = Summarise(c[j], P);
    if (!resolved) {
      std::snprintf(buf, sizeof buf,
                    "%s:\n\taverage sw = %.6f\n(simple stddev of all values = %.6f)\naverage c = %.4f\n",
                    labels[j].c_str(), sw.mean, sw.sd, sc.mean);
    } else {
      std::snprintf(buf, sizeof buf,
                    "%s:\n\taverage sw = %.6f\n %.2f%% confidence interval from %.6f to %.6f\n(simple stddev of "
                    "all values = %.6f, assuming Gaussian distributed error)\naverage c = %.4f, confidence interval "
                    "from %.6f to %.6f\n",
                    labels[j].c_str(), sw.mean, P, sw.lower, sw.upper, sw.sd, sc.mean, sc.lower, sc.upper);
    }
    text += buf;
    // Both calls write to the shared buf, but each returns its own string, so the order in which
    // they are evaluated does not matter.
    if (withFit) text += offLine(2 * j - 1, "sw", fitW[j]) + offLine(2 * j, "c", fitC[j]);
    text += "\n";
  }
  if (off > 0) {
    std::snprintf(buf, sizeof buf,
                  "the iterations' mean stands off the fit beyond chance (a t test of the mean of the %d "
                  "iterations, which a sound fit fails in at most one report in a thousand): a bias of the method, "
                  "or a fit not at its optimum; the %s the iterations' own, not centred on the fit.\nThe amounts "
                  "are solved non-negative in every iteration: each takes up part of its noise as amounts where the "
                  "fit has none or little, which moves amount and sw between ranges of s, in proportion to the "
                  "noise; the fit of the measured data carries the same bias.\n",
                  used, resolved ? "confidence intervals are" : "standard deviations are those of");
    text += buf;
    if (MCDWithTikhReg && (nMCDspecies1 > 0 || nMCDspecies2 > 0 || nMCDspecies3 > 0))
      text += "The segments are regularised: each iteration smooths once more the regularised fit its synthetic "
              "data are made from, which spreads amount from the peaks to their sides and between ranges of s, as "
              "far as the regularisation smooths.\n";
  }
  // The result tables hold the fit again.
  if (withFit) set->MonteCarloCopyResultsOverFloMCMCXSet(nMClength, fitSolution.data());
  if (text.size() > 10000) text.resize(10000);
  return text;
}

// Works from the stored solutions alone, so it can be called repeatedly with new limits after one
// series.
void MCMCMonteCarloChangeIntegration(ZEZIWindow*, float P, float smin, float smax) {
  const std::string text = MCMCMonteCarloReport(P, smin, smax);
  if (!text.empty()) plat::MessageBox(text, "Monte Carlo for MCMC Distributions", plat::MB_OK, false);
}
