// The variation ranges of a floated meniscus and bottom, asked when they are first floated.
#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "experiments/xpcollection.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "shell/zeziwindow.h"

namespace {

// A suggestion the prompt takes: the first of the candidates inside the row's range (a stored
// limit beyond it, a lower limit 0.03 cm below a position nearer 0 than that).
float Sound(std::initializer_list<double> candidates) {
  const TypedRange& r = NumberPromptOf(NumberPrompt::RadialLimit).range;
  for (double v : candidates)
    if (InTypedRange(r, static_cast<float>(v))) return static_cast<float>(v);
  return static_cast<float>(r.hi);
}

// Asks the upper and lower limit of one position (cm), suggesting the stored limits widened to
// at least the value ± 0.03 cm (limits of 0 count as unset), each within the range the prompt
// takes. Both are stored only when both were answered: a Cancel keeps what was there (false).
bool AskRange(int x, const char* what, float value, float& upper, float& lower) {
  char caption[80];
  std::snprintf(caption, sizeof caption, "DATA #%d: set range for %s variation", x, what);
  const double above = value + 0.03, below = value - 0.03;
  float hi = Sound({upper == 0.0f ? above : std::max<double>(upper, above), above, value});
  float lo = Sound({lower == 0.0f ? below : std::min<double>(lower, below), below, value, value / 2, hi / 2.0});
  if (!AskNumber(NumberPrompt::RadialLimit, &hi, hi, true, "enter upper limit", caption)) return false;
  if (!AskNumber(NumberPrompt::RadialLimit, &lo, lo, true, "enter lower limit", caption)) return false;
  upper = hi;
  lower = lo;
  return true;
}

}  // namespace

void ZEZIWindow::CmGetMinMaxMenBot(int x) {
  if (x < 1 || x > iMaxExp || !ppAllExperiments || !ppAllExperiments[x]) return;
  CExperiment& e = *ppAllExperiments[x];
  const EXPERIMENTTYPE t = e.ExperimentType;
  if (t == DLS || t == ISOTHERM || t == ITC || t == SURFBIND) return;
  // A Cancel ends the chain: the bottom is not asked after a cancelled meniscus.
  if (e.blocalVaryMeniscus && !AskRange(x, "meniscus", e.Meniscus, e.MAXMENISCUS, e.MINMENISCUS)) return;
  if (e.blocalVaryBottom) AskRange(x, "bottom", e.Bottom, e.MAXBOTTOM, e.MINBOTTOM);
}
