// The settings of simulated annealing asked when it is chosen as the fit method.
#include <cmath>
#include <string>

#include "fitting/newoptimize.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"

bool AskAnnealingSettings() {
  const char* caption = "Fit With Simulated Annealing";
  float f = 0;
  // A Cancel at the first prompt declines annealing: nothing is changed and nothing more asked.
  if (!AskNumber(NumberPrompt::AnnealStartTemperature, &f, SAmaxTemp, true,
                 "starting 'temperature' (rel increase glob.chisq)", caption))
    return false;
  SAmaxTemp = f;
  SATemperature = f;
  int n = 0;
  if (AskCount(NumberPrompt::AnnealTemperatureSteps, &n, std::max(2, nSANumberOfTemps), "# of temperature steps",
               caption)) {
    // The schedule runs from the starting temperature down to 0 and needs two steps (the row's least).
    nSANumberOfTemps = n;
  }
  if (AskCount(NumberPrompt::AnnealIterations, &n, std::max(1, nSAItMax), "# of iterations per temperature", caption))
    nSAItMax = n;
  int final = 0;
  if (AskCount(NumberPrompt::AnnealFinalOptimiser, &final, bSAFinalML ? 1 : bSAFinalSimplex ? 2 : 0,
               "final ML (1), Simplex (2), or none (0)", caption)) {
    bSAFinalML = final == 1;
    bSAFinalSimplex = final == 2;
  }
  return true;
}
