// The settings of simulated annealing asked when it is chosen as the fit method.
#include <cmath>
#include <string>

#include "fitting/newoptimize.h"
#include "kit/winutil.h"
#include "platform/ui/ui.h"

void AskAnnealingSettings() {
  const char* caption = "Fit With Simulated Annealing";
  float f = 0;
  if (GetFloat(&f, SAmaxTemp, true, "starting 'temperature' (rel increase glob.chisq)", caption)) {
    SAmaxTemp = f;
    SATemperature = f;
  }
  if (GetFloat(&f, static_cast<float>(nSANumberOfTemps), true, "# of temperature steps", caption)) {
    int n = static_cast<int>(f);
    // The schedule runs from the starting temperature down to 0 and needs two steps.
    if (n < 2) {
      std::string text = "the number of temperature steps must be at least 2 (entered " + std::to_string(n) +
                         ") - keeping " + std::to_string(nSANumberOfTemps);
      plat::MessageBox(text, caption, plat::MB_OK);
    } else {
      nSANumberOfTemps = n;
    }
  }
  if (GetFloat(&f, static_cast<float>(nSAItMax), true, "# of iterations per temperature", caption))
    nSAItMax = static_cast<int>(f);
  float suggest = bSAFinalML ? 1.0f : bSAFinalSimplex ? 2.0f : 0.0f;
  if (GetFloat(&f, suggest, true, "final ML (1), Simplex (2), or none (0)", caption)) {
    bSAFinalML = f == 1.0f;
    bSAFinalSimplex = f == 2.0f;
  }
}
