/*
 * Puts the smooth model curves of the isotherms with limits on one concentration range per
 * component. The harmonising method scans the global experiment list for the widest range of each
 * component, then hands the four ranges to the apply function, which rewrites the curve arrays in
 * place. Scan 1 stands for its whole experiment when ranges are read, while the rewrite covers
 * each scan that has an array.
 */
#include "experiments/isoprettylimits.h"

#include <cmath>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

bool IsLimitsIsotherm(const CExperiment* x) {
  return x && x->ExperimentType == ISOTHERM && x->DataType == SWLIMITSISOTHERM;
}

// The smooth-curve concentration arrays of the components A to D.
float** PrettyArray(CExperiment* x, int component) {
  float** const a[] = {x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyCCData, x->ppPrettyCDData};
  return a[component];
}

bool HasScan1(CExperiment* x, float** a) {
  return a && a[1] && x->PrettyNDAT && x->PrettyNDAT[1] >= 1;
}

}  // namespace

bool ApplyIsothermPrettyLimitsToAll(bool replot, float lowA, float upA, float lowB, float upB,
                                    float lowC, float upC, float lowD, float upD) {
  const float low[] = {lowA, lowB, lowC, lowD};
  const float up[] = {upA, upB, upC, upD};
  bool changed = false;
  for (int c = 0; c < 4; ++c) {
    // Written as a negation so that a NaN limit is skipped as well.
    if (!(low[c] > 0 && low[c] < up[c])) continue;
    // Equal steps in the logarithm: low 1, up 100 and NPRETTY 3 give 1, 10, 100.
    const double step = std::log(static_cast<double>(up[c]) / low[c]) / (NPRETTY > 1 ? NPRETTY - 1 : 1);
    for (int i = 1; i <= iMaxExp; ++i) {
      CExperiment* x = ppAllExperiments[i];
      if (!IsLimitsIsotherm(x)) continue;
      float** a = PrettyArray(x, c);
      // Equal first and last values mark a component held constant; a curve of one point is
      // skipped too.
      if (!HasScan1(x, a) || a[1][1] == a[1][x->PrettyNDAT[1]]) continue;
      for (int j = 1; j <= x->NFILES; ++j) {
        if (!a[j]) continue;
        for (int k = 1; k <= x->PrettyNDAT[j]; ++k)
          a[j][k] = static_cast<float>(low[c] * std::exp(step * (k - 1)));
      }
      if (replot) x->MakePlot();
      changed = true;
    }
  }
  return changed;
}

bool ZEZIWindow::HarmonizePrettyLimitsForSlimIsotherms() {
  // The ranges start inverted, so a component without data keeps low above up and is passed over
  // later.
  float low[4] = {1e10f, 1e10f, 1e10f, 1e10f};
  float up[4] = {1e-10f, 1e-10f, 1e-10f, 1e-10f};
  bool found = false, harmonise = false;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!IsLimitsIsotherm(x)) continue;
    for (int c = 0; c < 4; ++c) {
      float** a = PrettyArray(x, c);
      if (!HasScan1(x, a)) continue;
      const float first = a[1][1], last = a[1][x->PrettyNDAT[1]];
      if (last > up[c]) up[c] = last;
      if (first < low[c]) low[c] = first;
      if (found) harmonise = true;
      found = true;
    }
  }
  if (!harmonise) return false;
  return ApplyIsothermPrettyLimitsToAll(false, low[0], up[0], low[1], up[1], low[2], up[2], low[3],
                                        up[3]);
}
