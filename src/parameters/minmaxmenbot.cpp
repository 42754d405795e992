// The variation ranges of a floated meniscus and bottom, asked when they are first floated.
#include <algorithm>
#include <cstdio>

#include "experiments/xpcollection.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "shell/zeziwindow.h"

namespace {

// Asks the upper and lower limit of one position (cm), suggesting the stored limits widened to
// at least the value ± 0.03 cm; limits of 0 count as unset. A cancelled prompt stores the
// suggestion, so that a floated position always has a range around it.
void AskRange(int x, const char* what, float value, float& upper, float& lower) {
  char caption[80];
  std::snprintf(caption, sizeof caption, "DATA #%d: set range for %s variation", x, what);
  float hi = upper == 0.0f ? value + 0.03f : std::max(upper, value + 0.03f);
  float lo = lower == 0.0f ? value - 0.03f : std::min(lower, value - 0.03f);
  AskNumber(NumberPrompt::RadialLimit, &hi, hi, true, "enter upper limit", caption);
  upper = hi;
  AskNumber(NumberPrompt::RadialLimit, &lo, lo, true, "enter lower limit", caption);
  lower = lo;
}

}  // namespace

void ZEZIWindow::CmGetMinMaxMenBot(int x) {
  if (x < 1 || x > iMaxExp || !ppAllExperiments || !ppAllExperiments[x]) return;
  CExperiment& e = *ppAllExperiments[x];
  const EXPERIMENTTYPE t = e.ExperimentType;
  if (t == DLS || t == ISOTHERM || t == ITC || t == SURFBIND) return;
  if (e.blocalVaryMeniscus) AskRange(x, "meniscus", e.Meniscus, e.MAXMENISCUS, e.MINMENISCUS);
  if (e.blocalVaryBottom) AskRange(x, "bottom", e.Bottom, e.MAXBOTTOM, e.MINBOTTOM);
}
