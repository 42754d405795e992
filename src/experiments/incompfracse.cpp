// Adds an incompetent species of given molar mass and loading fraction to the fits of the
// multi-speed equilibrium experiments: an ideal exponential whose cell average, under mass
// conservation, is that fraction of component A's loading signal.
#include <cmath>

#include "evaluation/evaluation.h"
#include "evaluation/physconstants.h"
#include "evaluation/sedeq.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "shell/zeziwindow.h"

// Works on the fit in place: the species is added to whatever ppAFit already holds, so a second
// call adds a second contribution. A rotor-speed file without fit or radius data, or for which the
// mass conservation gives no finite result, is left as it was.
void CExperiment::AddIncompetentSpeciesToFit(double mw, double fraction) {
  if (!ppAFit || !ppRData || !pAllParams || !pLocalConcentrations) return;
  // The factor 1000 takes mw from kDa to g/mol. With VBAR 0.73, density 1.0 and mw 50 this gives
  // 0.27 * 50 * 1000 = 13500.
  const double buoyM = (1.0 - static_cast<double>(VBAR) * fBufferDensity) * mw * 1000.0;
  const CExperiment* partner = ConcentrationPartnerA(this);
  const double ctot = partner->pLocalConcentrations ? partner->pLocalConcentrations[1] : 0.0;
  const double b2 = static_cast<double>(Bottom) * Bottom;
  for (int f = 1; f <= NFILES; ++f) {
    if (!ppAFit[f] || !ppRData[f]) continue;
    const double sigma = SedEqSigma(this, f);
    double ca = 0, cc = 0, na = 0, nc = 0;
    if (!MassConservationAAn(Centerpiece, &ca, &cc, &na, &nc, nullptr, ctot, 0.0, sigma, buoyM, 1.0,
                             1.0, Bottom, Meniscus, Bottom) ||
        !std::isfinite(ca))
      continue;
    // The exponential below is 1 at r = Bottom, so amp is the species' signal there.
    const double amp = ca * xExtinctionCoeffA * Pathlength * xConcentrationFactor * fraction;
    for (int i = 1; i <= NDAT[f]; ++i) {
      const double r = ppRData[f][i];
      ppAFit[f][i] += static_cast<float>(amp * std::exp(buoyM * sigma * (r * r - b2)));
    }
  }
  UpdateDataMF(false);
}

void ZEZIWindow::CmSimulateIncompFracSE() {
  if (!bXpContainEquilibrium || !bSedEqMassConservation) return;
  const char* kCaption = "Add Incompetent Species To Data";
  // Declared outside the loop so that the last mass is offered again for the next species, while
  // the percentage starts at 0 each time.
  float mw = 0.0f;
  for (;;) {
    float percent = 0.0f;
    // A fraction of 0 ends the command.
    if (!AskNumber(NumberPrompt::MolarMassKDa, &mw, mw, true, "Mw (kDa)", kCaption) ||
        !AskNumber(NumberPrompt::Percent, &percent, 0.0f, true, "fraction component 1 (percent)", kCaption) ||
        percent == 0.0f) {
      // Species added in earlier rounds stay in the fits; the redraw shows them.
      Host().Invalidate();
      return;
    }
    for (int k = 1; k <= iMaxExp; ++k) {
      CExperiment* x = ppAllExperiments ? ppAllExperiments[k] : nullptr;
      if (x && x->bIsActive && x->ExperimentType == MULTISEDEQ)
        x->AddIncompetentSpeciesToFit(mw, percent / 100.0);
    }
  }
}
