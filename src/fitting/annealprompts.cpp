// The settings of simulated annealing asked when it is chosen as the fit method.
#include <cmath>
#include <string>

#include "fitting/newoptimize.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"

bool AskAnnealingSettings() {
  const char* caption = "Fit With Simulated Annealing";
  // The answers are taken together once the last is given: a Cancel at any prompt declines
  // annealing, changing nothing and asking nothing more.
  float temperature = 0;
  if (!AskNumber(NumberPrompt::AnnealStartTemperature, &temperature, SAmaxTemp, true,
                 "starting 'temperature' (rel increase glob.chisq)", caption))
    return false;
  // The schedule runs from the starting temperature down to 0 and needs two steps (the row's least).
  int steps = 0, iterations = 0, final = 0;
  if (!AskCount(NumberPrompt::AnnealTemperatureSteps, &steps, std::max(2, nSANumberOfTemps), "# of temperature steps",
                caption) ||
      !AskCount(NumberPrompt::AnnealIterations, &iterations, std::max(1, nSAItMax), "# of iterations per temperature",
                caption) ||
      !AskCount(NumberPrompt::AnnealFinalOptimiser, &final, bSAFinalML ? 1 : bSAFinalSimplex ? 2 : 0,
                "final ML (1), Simplex (2), or none (0)", caption))
    return false;
  SAmaxTemp = temperature;
  SATemperature = temperature;
  nSANumberOfTemps = steps;
  nSAItMax = iterations;
  bSAFinalML = final == 1;
  bSAFinalSimplex = final == 2;
  return true;
}
