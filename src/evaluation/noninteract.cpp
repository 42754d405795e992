// The non-interacting species model: up to four independent components, each simulated by the
// calculator of the experiment type; also the kernels of the size distributions (one species
// with Sedcoeff and Diffcoeff set by the caller).
#include <cstdio>

#include "distributions/kernelstate.h"
#include "evaluation/dls.h"
#include "evaluation/evaluation.h"
#include "evaluation/families.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/physconstants.h"
#include "evaluation/sedeq.h"
#include "evaluation/evalwords.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"

float cfraction = 1.0f;

namespace {
void Refuse(CExperiment* e, ZEZIWindow* w, const char* fmt, bool kernelError) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, e->iExperimentNumber);
  ReportNoModel(w, buf);
  if (kernelError) bSimForDistributionError = true;
}

// The share of existing component i in the total: the first component's is what the later
// fractions leave, the others' are their fractions (never below 0).
float ComponentShare(int i) {
  float share = pfConcentration[i];
  if (i == firstexistcompo) {
    double later = 0;
    for (int k = i + 1; k <= 4; ++k)
      if (piComponentExist[k]) later += pfConcentration[k];
    share = static_cast<float>(1.0 - later);
  }
  return share < 0 ? 0.0f : share;
}

// The loading of existing component i that the simulation of experiment e takes (signal units).
// Loadings solved after the simulation (linearly, from its profile at the loading simulated)
// are simulated at a unit loading whatever their start: the solvers' repairs of small negative
// values are in signal units (the moving hat's end value below -0.001), so a start of 1e8 made
// another profile and another solution (c = 0.388 | 0.000 in place of 1.043 | 0.365).
float ComponentLoading(const CExperiment& e, int i) {
  if (bAutoVaryConc) return e.xConcentrationFactor;
  const float total = bSpeciesMassBalance ? e.pLocalConcentrations[1] : pfConcentration[firstexistcompo];
  return ComponentShare(i) * e.xConcentrationFactor * total;
}

// A velocity experiment in which no species is loaded has a fit of zeros whatever s and D are:
// a fit would wander through them. Unless a floated total can still load it, it is said once
// and the evaluation refused, which ends a fit without a result.
bool RefuseUnloaded(const CExperiment& e, ZEZIWindow* w) {
  for (int i = 1; i <= 4; ++i)
    if (piComponentExist[i] && ComponentLoading(e, i) != 0) return false;
  if (bSpeciesMassBalance && piComponentExist[1] && piVaryConc[1] && e.xConcentrationFactor != 0) return false;
  ReportNoModel(w, plat::CFormat("experiment %d: no species is loaded (every loading is 0): nothing to fit",
                                 e.iExperimentNumber));
  bEvaluationRefused = true;
  return true;
}
// The species' D follows from s and M through the buoyancy in water at 20 °C, 1 − v̄20·ρ20: a
// global v-bar at or near 1/ρ20 (1.0018 ml/g) gives every species a D at or below 0, or one
// without bound (s = 4.8e6 S at 1.001773 ml/g), which no solver takes (it showed the solver's
// boxes, naming no field, and a zero model). Said once, naming the setting, and the evaluation
// refused.
bool RefuseUnbuoyant(const CExperiment& e, ZEZIWindow* w) {
  const std::string why = GlobalBuoyancyFault(true);
  if (why.empty()) return false;
  ReportNoModel(w, plat::CFormat("experiment %d: ", e.iExperimentNumber) + why);
  bEvaluationRefused = true;
  return true;
}
}  // namespace

bool CExperiment::RunNonInteractingSpecies(ZEZIWindow* pTWindow) {
  const bool kernel = bSimForDistribution;
  if (!kernel) {
    firstexistcompo = 0;
    for (int c = 1; c <= 4; ++c)
      if (piComponentExist[c]) {
        firstexistcompo = c;
        break;
      }
  }
  if (!kernel && ExperimentType == SEDVELOCITY && IsAUCData(DataType) && RefuseUnloaded(*this, pTWindow))
    return false;
  if (!kernel && bFitMandS && (ExperimentType == SEDVELOCITY || ExperimentType == DLS) &&
      RefuseUnbuoyant(*this, pTWindow))
    return false;
  cfraction = 1.0f;
  BKBINTERRUPT = false;
  for (int i = 1; i <= 4; ++i) {
    if (BKBINTERRUPT) continue;
    XPCurrentComponent = i;
    const bool compute = kernel ? i == 1 : piComponentExist[i] != 0;
    if (!compute) {
      if (!kernel) fSimCompoConcentrations[i] = 0;
      continue;
    }
    float ci;
    if (!kernel) {
      cfraction = ComponentShare(i);
      ci = ComponentLoading(*this, i);
    } else {
      // The hybrid model's bases are at unit loading concentration (its global run scales
      // them by the concentration factor itself); the global distributions' at the factor.
      ci = (bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc) ? 1.0f : xConcentrationFactor;
    }
    fSimCompoConcentrations[i] = ci;

    if (!kernel) {
      if (bFitMandS) {
        Diffcoeff = SvedbergEqS20MtoD20(pfSed[i], pfDiffCoeff[i]) * 1e-7;
        Mbuoy = M20ToMbuoy20(pfDiffCoeff[i]);
      } else {
        Diffcoeff = 1e-7 * pfDiffCoeff[i];
        Mbuoy = M20ToMbuoy20(SvedbergEqS20D20toM(pfSed[i], pfDiffCoeff[i]));
      }
      Sedcoeff = pfSed[i];
    } else {
      const bool eq = ExperimentType == SEDEQUILIBRIUM || ExperimentType == MULTISEDEQ;
      float s = static_cast<float>(Sedcoeff), d = static_cast<float>(1e7 * Diffcoeff);
      Mbuoy = M20ToMbuoy20(eq ? SvedbergEqS20D20toMNegOK(s, d) : SvedbergEqS20D20toM(s, d));
    }
    SimDiffcoeff = D20ToDapp(Diffcoeff);
    SimSedcoeff = S20ToSapp(Sedcoeff);
    SimMbuoy = Mbuoy20ToMbuoyapp(static_cast<float>(Mbuoy), static_cast<float>(Sedcoeff));

    switch (ExperimentType) {
      case DLS:
        if (DataType != AUTOCORRELATIONFCT) {
          Refuse(this, pTWindow, "no autocorrelation data in DLS experiment #%d", true);
          return false;
        }
        if (!bIsFieldACF) XpDLSConvertIntensityToFieldAutocorrelation();
        DLSCalculate(this, static_cast<float>(1e-5 * SimMbuoy / (1.0 - VBAR * fBufferDensity) * ci));
        break;
      case SEDEQUILIBRIUM:
      case MULTISEDEQ:
        if (!IsAUCData(DataType)) {
          Refuse(this, pTWindow, "no AUC data in sedimentation equilibrium experiment #%d", true);
          return false;
        }
        SedEqCalculate(this, SimMbuoy, ci);
        break;
      case SEDVELOCITY: {
        if (!IsAUCData(DataType)) {
          Refuse(this, pTWindow, "no AUC data in sedimentation velocity experiment #%d", true);
          return false;
        }
        CLammIdeal* p = new CLammIdeal();
        p->CLSetGlobalModelNonIAIdeal();
        RunCLammSimStandard(SimSedcoeff, SimDiffcoeff, ci, i, p, pTWindow);
        delete p;
        break;
      }
      case ISOTHERM:
        Refuse(this, pTWindow, "no non-interacting species models implemented for ISOTHERM yet #%d", false);
        return false;
      case SURFBIND:
        Refuse(this, pTWindow, "no non-interacting species models implemented for SURFBIND yet #%d", false);
        return false;
      case SPRSOLCOMP:
        Refuse(this, pTWindow, "no non-interacting species models implemented for SPR competition data #%d", false);
        return false;
      case ANISOTROPY:
        Refuse(this, pTWindow, "no non-interacting species models implemented for ANISOTROPY data #%d", false);
        return false;
      case SPECTROSCOPY:
        Refuse(this, pTWindow, "no non-interacting species models implemented for SPECTROSCOPY data #%d", false);
        return false;
      case ITC:
        Refuse(this, pTWindow, "no non-interacting species models implemented for ITC #%d", false);
        return false;
      default:  // ELECTROPHORESIS: nothing is computed
        break;
    }
  }
  return true;
}
