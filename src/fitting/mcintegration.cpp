// The integration ranges of the Monte-Carlo analysis in the hybrid distribution mode.
#include <cstdio>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/montecarlo.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"

bool bMonteCarloMixContiDiscMCIntegration = false;
int MonteCarloMCDIntegrationnranges = 0;
// Limits of range r sit at index r in both arrays, counted from 1; element 0 is unused.
float pMonteCarloMixContiDiscMCIntegrationSLowLim[MonteCarloMCDIntegrationnrangesmax + 1] = {};
float pMonteCarloMixContiDiscMCIntegrationSUpLim[MonteCarloMCDIntegrationnrangesmax + 1] = {};
int MonteCarloMCDIntegrationnxp = 0;

// Starts by discarding earlier ranges, so refusing the first prompt returns 0 and switches the
// integration off.
int AskMonteCarloIntegrationRanges(float firstS, float lastS) {
  const char* caption = "Monte-Carlo Error Analysis";
  MonteCarloMCDIntegrationnranges = 0;
  MonteCarloMCDIntegrationnxp = GetNExpAllocated();
  float smin = firstS, smax = lastS;
  for (;;) {
    float lo = smin, hi = smax;
    if (AskNumberPair(NumberPrompt::SLimit, &lo, &hi, smin, smax, "s-min for integration", "s-max for integration",
                      caption)) {
      int r = ++MonteCarloMCDIntegrationnranges;
      // The accepted pair also replaces smin and smax, so the next prompt starts from this range
      // and not from firstS and lastS.
      pMonteCarloMixContiDiscMCIntegrationSLowLim[r] = smin = lo;
      pMonteCarloMixContiDiscMCIntegrationSUpLim[r] = smax = hi;
    }
    // A refused prompt ends the loop only while no range exists; later the ranges entered are kept
    // and the question below is still asked.
    if (MonteCarloMCDIntegrationnranges == 0) break;
    if (plat::MessageBox("another integration range?", caption, plat::MB_YESNO) != plat::IDYES) break;
    // Checked before the next increment, so the index cannot run past the arrays.
    if (MonteCarloMCDIntegrationnranges >= MonteCarloMCDIntegrationnrangesmax) {
      char msg[80];
      std::snprintf(msg, sizeof msg, "at most %d integration ranges", MonteCarloMCDIntegrationnrangesmax);
      plat::MessageBox(msg, caption, plat::MB_OK);
      break;
    }
  }
  bMonteCarloMixContiDiscMCIntegration = MonteCarloMCDIntegrationnranges > 0;
  return MonteCarloMCDIntegrationnranges;
}

// Gives two entries, integral then average, per active experiment and range: 2 ranges with 3
// active experiments make 12. Either output may be null, so a call with both null just counts.
// values is filled from index 1 but labels is appended to, so values[k] belongs to label k-1 of a
// list that began empty.
int MonteCarloIntegrationEntries(float* values, std::vector<std::string>* labels) {
  if (!bMonteCarloMixContiDiscMCIntegration || !ppAllExperiments) return 0;
  std::vector<float> integral(iMaxExp + 1, 0.0f), average(iMaxExp + 1, 0.0f);
  std::vector<char*> names(iMaxExp + 1, nullptr);
  int k = 0;
  char label[400];
  for (int r = 1; r <= MonteCarloMCDIntegrationnranges; ++r) {
    float lo = pMonteCarloMixContiDiscMCIntegrationSLowLim[r], hi = pMonteCarloMixContiDiscMCIntegrationSUpLim[r];
    MCDContiIntegration(lo, hi, integral.data(), average.data(), names.data());
    for (int j = 1; j <= iMaxExp; ++j) {
      if (!ppAllExperiments[j] || !ppAllExperiments[j]->bIsActive) continue;
      const char* name = names[j] ? names[j] : "";
      for (int q = 0; q < 2; ++q) {
        ++k;
        if (values) values[k] = q == 0 ? integral[j] : average[j];
        if (labels) {
          std::snprintf(label, sizeof label, q == 0 ? "signal%d (%.3f to %.3f) (%s)" : "sw%d (%.3f to %.3f) (%s)",
                        r, lo, hi, name);
          labels->push_back(label);
        }
      }
    }
    // The names set by the integration call belong to this function and are released after each
    // range, once the labels have copied them. Resetting to null keeps a stale pointer from being
    // read or freed again in the next pass.
    for (char*& n : names) {
      delete[] n;
      n = nullptr;
    }
  }
  return k;
}
