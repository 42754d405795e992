// Sedimentation-equilibrium signal of one ideal species and of the non-participating species,
// on the per-scan frame shared by the equilibrium models: σ from each scan's own speed and
// temperature, meniscus and bottom stretched per scan for multi-speed data, the reference
// radius the unstretched bottom.
#include "evaluation/sedeq.h"

#include <cmath>

#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"
#include "legacysolvers/simsettings.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"

bool bUnsupportedCenterpieceWarned = false;

namespace {
struct ScanFrame {
  double sigma, men, bot, refrad, rref;
};

ScanFrame Frame(CExperiment* e, int s) {
  if (WinKbHit()) BKBINTERRUPT = true;
  ScanFrame f;
  f.sigma = SedEqSigma(e, s);
  f.men = SimMeniscus;
  f.bot = SimBottom;
  if (e->ExperimentType == MULTISEDEQ && e->bCorrectRotorStretchMC && e->fStretch) {
    f.men += e->fStretch[s];
    f.bot += e->fStretch[s];
  }
  f.refrad = SimBottom;
  f.rref = f.refrad * f.refrad;
  return f;
}

bool CommonGridOutput(CExperiment* e) {
  return bAutoVaryConc || e->blocalFitTimeIndepNoise || e->blocalFitRINoise;
}
}  // namespace

double SedEqSigma(CExperiment* pxp, int s) {
  const XLAPARAMETER& h = pxp->pAllParams[s];
  double omega = h.Omega * 2.0 * _PI_ / 60.0;
  double T = h.Temperature + _ABSOLUTETEMPERATURE_;
  return omega * omega / (2.0 * _GASCONSTANT_ * T);
}

bool SedEqCenterpieceSupported(CExperiment* pxp) {
  CENTERPIECETYPE c = pxp->Centerpiece;
  if (c == NOCENTERPIECE || c == DOUBLESECTOR || c == SIXCHANNEL) return true;
  if (!bUnsupportedCenterpieceWarned) {
    plat::MessageBox("centerpiece type not implemented", "ERROR", plat::MB_OK);
    bUnsupportedCenterpieceWarned = true;
  }
  return false;
}

void SedEqCalculate(CExperiment* pxp, double buoyM, double conc) {
  CExperiment& e = *pxp;
  bMCForIsotherm = false;
  const int comp = e.XPCurrentComponent;
  for (int f = 1; f <= e.NFILES; ++f) {
    const int s = e.CTIMEORDER[f];
    ScanFrame fr = Frame(pxp, s);
    double amp = conc;
    if (buoyM != 0) {
      double norm = AvConcSedEqExponential(e.Centerpiece, 1.0, fr.sigma, buoyM, fr.refrad, fr.men,
                                           fr.bot);
      amp = norm != 0 ? conc / norm : 0.0;
    }
    const double k = buoyM * fr.sigma;
    auto profile = [&](float* out, const float* radii, int n, bool add) {
      for (int i = 1; i <= n; ++i) {
        double r = radii[i];
        double v = amp * std::exp(k * (r * r - fr.rref));
        out[i] = add ? static_cast<float>(out[i] + v) : static_cast<float>(v);
      }
    };
    if (bSimForDistribution) {
      float*** kern = (bMixContiDisc || bGlobMixContiDisc) ? e.pppAMCDLammFitData
                                                           : e.pppAContiLammFitData;
      if (kern && kern[CurrentMNumber])
        profile(kern[CurrentMNumber][s], e.pCommonDataGrid, e.nCommonGrid, false);
    } else if (CommonGridOutput(pxp)) {
      if (e.ppMultiLocalConcentrations && e.ppMultiLocalConcentrations[s])
        e.ppMultiLocalConcentrations[s][comp] = static_cast<float>(amp);
      profile(e.pppACommonLammFitData[comp][s], e.pCommonDataGrid, e.nCommonGrid, false);
    } else {
      profile(e.ppAFit[s], e.ppRData[s], e.NDAT[s], true);
    }
  }
}

void SedEqAddNonPartiSpec(CExperiment* pxp) {
  if (!bWithNonPartiSpec || !pSimNonPartiConcs) return;
  CExperiment& e = *pxp;
  bMCForIsotherm = false;
  const double mb = SimNonPartiBuoyantMass;
  for (int f = 1; f <= e.NFILES; ++f) {
    const int s = e.CTIMEORDER[f];
    ScanFrame fr = Frame(pxp, s);
    double amp;
    if (bSedEqMassConservation) {
      double norm = AvConcSedEqExponential(e.Centerpiece, 1.0, fr.sigma, mb, fr.refrad, fr.men,
                                           fr.bot);
      amp = norm != 0 ? pSimNonPartiConcs[1] / norm : 0.0;
    } else {
      amp = pSimNonPartiConcs[s];
    }
    const double k = mb * fr.sigma;
    const bool common = CommonGridOutput(pxp);
    float* out = common ? e.pppACommonLammFitData[e.XPCurrentComponent][s] : e.ppAFit[s];
    const float* radii = common ? e.pCommonDataGrid : e.ppRData[s];
    const int n = common ? e.nCommonGrid : e.NDAT[s];
    for (int i = 1; i <= n; ++i) {
      double r = radii[i];
      out[i] = static_cast<float>(out[i] + amp * std::exp(k * (r * r - fr.rref)));
    }
  }
}
