// Sedimentation-equilibrium signal of one ideal species and of the non-participating species,
// on the per-scan frame shared by the equilibrium models: σ from each scan's own speed and
// temperature, meniscus and bottom stretched per scan for multi-speed data, the reference
// radius the unstretched bottom.
#include "evaluation/sedeq.h"

#include <cmath>

#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/physconstants.h"
#include "evaluation/sedeqnonideal.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"
#include "legacysolvers/simsettings.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"

// Builds equilibrium curves as sums of amp·exp(Mb·σ·(r² − rref)), so a concentration only has to
// be known at the reference radius. For a scan, SedEqFrame supplies geometry and σ; the amplitude
// then comes from a loading concentration and a cell average, or from a value already referred to
// that radius. The curve overwrites a kernel row or common-grid slot, or is added to the fit.
// SedEqAddNonPartiSpec adds to what is already there, so it has to run after the model. Inputs and
// results pass through globals and the experiment's arrays, which are indexed from 1.
bool bUnsupportedCenterpieceWarned = false;
float testExt1 = 0, testExt2 = 0, testExt3 = 0;

// A key press only raises BKBINTERRUPT; the frame is still completed, and the scan loops here
// carry on with it.
SedEqScanFrame SedEqFrame(CExperiment* e, int s) {
  if (WinKbHit()) BKBINTERRUPT = true;
  SedEqScanFrame f;
  f.sigma = SedEqSigma(e, s);
  f.men = SimMeniscus;
  f.bot = SimBottom;
  // The same stretch is added to both ends, so the column shifts without changing length: 6.0 to
  // 7.2 with a stretch of 0.02 becomes 6.02 to 7.22.
  if (e->ExperimentType == MULTISEDEQ && e->bCorrectRotorStretchMC && e->fStretch) {
    f.men += e->fStretch[s];
    f.bot += e->fStretch[s];
  }
  // Keeping the reference at the unstretched bottom gives the scans one common radius, so their
  // reference concentrations stay comparable when the stretch differs.
  f.refrad = SimBottom;
  f.rref = f.refrad * f.refrad;
  return f;
}

bool SedEqCommonGridOutput(CExperiment* e) {
  return bAutoVaryConc || e->blocalFitTimeIndepNoise || e->blocalFitRINoise;
}

// The two branches treat old contents differently: a repeated call leaves the common-grid slot
// unchanged but adds the signal to the fit a second time, so the fit has to be initialised
// beforehand.
void SedEqOutput(CExperiment* pxp, int s, const std::function<double(double)>& signal) {
  CExperiment& e = *pxp;
  if (SedEqCommonGridOutput(pxp)) {
    float* out = e.pppACommonLammFitData[e.XPCurrentComponent][s];
    for (int i = 1; i <= e.nCommonGrid; ++i) out[i] = static_cast<float>(signal(e.pCommonDataGrid[i]));
  } else {
    float* out = e.ppAFit[s];
    for (int i = 1; i <= e.NDAT[s]; ++i)
      out[i] = static_cast<float>(out[i] + signal(e.ppRData[s][i]));
  }
}

// A positive first radius marks a scan that has a display grid. The pointer tests come first
// because the last operand dereferences the array.
bool SedEqDisplayOn(CExperiment* pxp, int s) {
  return bVisualizeFreeComplex && pxp->VisualizationDataAllocated && pxp->ppRVisualize &&
         pxp->ppRVisualize[s][1] > 0;
}

double SedEqSigma(CExperiment* pxp, int s) {
  const XLAPARAMETER& h = pxp->pAllParams[s];
  // Omega is in revolutions per minute: 3000 gives 3000·2π/60 ≈ 314.16 rad/s.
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

// The cell average of an exponential with amplitude 1 is the norm, so conc / norm is the reference
// amplitude whose average over the cell equals conc. With conc = 0.5 and a norm of 0.25 the
// amplitude is 2. A zero norm gives amplitude 0 instead of a division by zero.
void SedEqCalculate(CExperiment* pxp, double buoyM, double conc) {
  CExperiment& e = *pxp;
  bMCForIsotherm = false;
  const int comp = e.XPCurrentComponent;
  for (int f = 1; f <= e.NFILES; ++f) {
    const int s = e.CTIMEORDER[f];
    SedEqScanFrame fr = SedEqFrame(pxp, s);
    double amp = conc;
    // A zero buoyant mass gives a flat profile, exp(0) = 1, whose average is its amplitude, so
    // conc is used directly.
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
    // Distribution kernels take precedence over the common grid. They are overwritten in the row
    // of CurrentMNumber, a missing row is skipped, and the reference amplitude is not stored on
    // this path.
    if (bSimForDistribution) {
      float*** kern = (bMixContiDisc || bGlobMixContiDisc) ? e.pppAMCDLammFitData
                                                           : e.pppAContiLammFitData;
      if (kern && kern[CurrentMNumber])
        profile(kern[CurrentMNumber][s], e.pCommonDataGrid, e.nCommonGrid, false);
    } else if (SedEqCommonGridOutput(pxp)) {
      if (e.ppMultiLocalConcentrations && e.ppMultiLocalConcentrations[s])
        e.ppMultiLocalConcentrations[s][comp] = static_cast<float>(amp);
      profile(e.pppACommonLammFitData[comp][s], e.pCommonDataGrid, e.nCommonGrid, false);
    } else {
      profile(e.ppAFit[s], e.ppRData[s], e.NDAT[s], true);
    }
  }
}

// Both targets are added to, including the common-grid slot, which therefore must already hold the
// model's signal for this evaluation.
void SedEqAddNonPartiSpec(CExperiment* pxp) {
  if (!bWithNonPartiSpec || !pSimNonPartiConcs) return;
  CExperiment& e = *pxp;
  bMCForIsotherm = false;
  const double mb = SimNonPartiBuoyantMass;
  for (int f = 1; f <= e.NFILES; ++f) {
    const int s = e.CTIMEORDER[f];
    SedEqScanFrame fr = SedEqFrame(pxp, s);
    double amp;
    // With mass conservation, entry 1 of pSimNonPartiConcs is one loading concentration for the
    // whole experiment; otherwise entry s is already the amplitude at the reference radius of scan
    // s.
    if (bSedEqMassConservation) {
      double norm = AvConcSedEqExponential(e.Centerpiece, 1.0, fr.sigma, mb, fr.refrad, fr.men,
                                           fr.bot);
      amp = norm != 0 ? pSimNonPartiConcs[1] / norm : 0.0;
    } else {
      amp = pSimNonPartiConcs[s];
    }
    const double k = mb * fr.sigma;
    const bool common = SedEqCommonGridOutput(pxp);
    float* out = common ? e.pppACommonLammFitData[e.XPCurrentComponent][s] : e.ppAFit[s];
    const float* radii = common ? e.pCommonDataGrid : e.ppRData[s];
    const int n = common ? e.nCommonGrid : e.NDAT[s];
    for (int i = 1; i <= n; ++i) {
      double r = radii[i];
      out[i] = static_cast<float>(out[i] + amp * std::exp(k * (r * r - fr.rref)));
    }
  }
}

namespace {

// The three self-association members: monomer plus one or two oligomers.
enum class SelfAssoc { HomoN, MoDiTe, MN };

// One species of the signal: amplitude at the reference radius and buoyant molar mass.
struct Term {
  double amp = 0, mb = 0;
};

// Concentrations are read from and stored in the partner, while optics, buoyancy and geometry come
// from the experiment itself. Linked experiments can thus share molar concentrations yet differ in
// signal.
void SedEqSelfAssoc(CExperiment* pxp, SelfAssoc model) {
  CExperiment& e = *pxp;
  bMCForIsotherm = false;
  CExperiment* partner = ConcentrationPartnerA(pxp);
  const double MbA = (1.0 - static_cast<double>(e.VBAR) * e.fBufferDensity) * AssocMassA;
  const double optics = static_cast<double>(e.Pathlength) * e.xConcentrationFactor;
  const double extA = e.xExtinctionCoeffA;
  const double incstoich = ihomoassocincompn;
  const double x = IncompetentFractA;

  // Oligomer stoichiometries (s2 = 0: only one oligomer) and overall molar constants.
  double s1, s2 = 0, K1, K2 = 0;
  int oligomers = 2;
  switch (model) {
    case SelfAssoc::HomoN:
      s1 = ihomoassocn;
      // With ihomoassocn below 2 the constant is 0, which removes the oligomer term and leaves
      // only the monomer.
      K1 = ihomoassocn >= 2 ? std::pow(10.0, static_cast<double>(HomoAssocKa)) : 0.0;
      oligomers = 1;
      break;
    case SelfAssoc::MoDiTe:
      s1 = 2;
      s2 = 4;
      K1 = std::pow(10.0, static_cast<double>(logKaMoTe148));
      // K2 is the overall constant from four monomers. With the flag set, logKaMoOct148 describes
      // only the step from two dimers to the tetramer, so logs of 5 and 4 give 2·5 + 4 = 14;
      // without it, logKaMoOct148 is already the overall logarithm.
      K2 = Vary148SecondStepDiff
               ? std::pow(10.0, 2.0 * logKaMoTe148 + static_cast<double>(logKaMoOct148))
               : std::pow(10.0, static_cast<double>(logKaMoOct148));
      break;
    case SelfAssoc::MN:
    default:
      s1 = MoMNassocM;
      s2 = MoMNassocN;
      K1 = std::pow(10.0, static_cast<double>(logKaMoTe148));
      // The first oligomer's logarithm is scaled by s2/s1, the number of m-mers in one n-mer: m =
      // 3, n = 6 with logs 10 and 3 gives 2·10 + 3 = 23.
      K2 = Vary148SecondStepDiff
               ? std::pow(10.0, (s2 / s1) * logKaMoTe148 + static_cast<double>(logKaMoOct148))
               : std::pow(10.0, static_cast<double>(logKaMoOct148));
      break;
  }
  const double ext1 = SRTESTING ? testExt1 : s1 * extA;
  const double ext2 = SRTESTING ? testExt2 : s2 * extA;

  for (int f = 1; f <= e.NFILES; ++f) {
    const int s = e.CTIMEORDER[f];
    SedEqScanFrame fr = SedEqFrame(pxp, s);
    // The constants are passed multiplied by their stoichiometry. The continue bypasses the
    // storage, output and display steps below, so for this scan they are left to the called
    // routine.
    if (bWithEqNonIdeality) {
      SedEqNonidealSelfAssocScan(pxp, s, fr.sigma, fr.refrad, fr.men, fr.bot, MbA, s1 * K1,
                                 s2 * K2, s1, s2, oligomers);
      continue;
    }
    float* ref = partner->ppMultiLocalConcentrations ? partner->ppMultiLocalConcentrations[s]
                                                     : nullptr;
    double c1 = 0, co1 = 0, co2 = 0;  // free monomer and oligomers at the reference radius
    Term inc;
    if (bSedEqMassConservation) {
      const double ctot = partner->pLocalConcentrations ? partner->pLocalConcentrations[1] : 0.0;
      // Only the competent part enters the association equilibrium: with x = 0.1 and ctot = 10,
      // the solver gets 9 and the remaining 1 becomes the separate term inc.
      const double competent = x != 0 ? (1.0 - x) * ctot : ctot;
      double n1, n2, n3, ninc = 0;
      double* pinc = x != 0 ? &ninc : nullptr;
      const CENTERPIECETYPE cp = e.Centerpiece;
      switch (model) {
        case SelfAssoc::HomoN:
          MassConservationAAn(cp, &c1, &co1, &n1, &n2, pinc, competent, K1, fr.sigma, MbA, s1,
                              incstoich, fr.refrad, fr.men, fr.bot);
          break;
        case SelfAssoc::MoDiTe:
          MassConservationA124(cp, &c1, &co1, &co2, &n1, &n2, &n3, pinc, competent, K1, K2,
                               fr.sigma, MbA, 2 * MbA, 4 * MbA, incstoich, fr.refrad, fr.men,
                               fr.bot);
          break;
        case SelfAssoc::MN:
          MassConservationAmn(cp, &c1, &co1, &co2, &n1, &n2, &n3, pinc, competent, K1, K2,
                              static_cast<int>(s1), static_cast<int>(s2), fr.sigma, MbA,
                              s1 * MbA, s2 * MbA, incstoich * MbA, fr.refrad, fr.men, fr.bot);
          break;
      }
      if (x != 0 && ninc != 0) {
        // The extinction is extA without the factor incstoich because x·ctot counts monomers,
        // whatever the size of the inert oligomer.
        inc.amp = x * ctot / ninc * optics * extA;
        inc.mb = incstoich * MbA;
      }
      if (ref) ref[1] = static_cast<float>(c1);
    } else {
      c1 = ref ? ref[1] : 0.0;
      // The logarithm needs a positive argument, so at zero or below the oligomers stay 0.
      // Otherwise exp(s1·ln c1) is c1 to the power s1: c1 = 2e-6, s1 = 2 and K1 = 1e5 give 4e-7.
      if (c1 > 0) {
        const double lc = std::log(c1);
        co1 = K1 * std::exp(s1 * lc);
        co2 = oligomers == 2 ? K2 * std::exp(s2 * lc) : 0.0;
      }
      if (ref) {
        ref[2] = static_cast<float>(co1);
        if (oligomers == 2) ref[3] = static_cast<float>(co2);
      }
    }
    // Monomer, first and second oligomer, incompetent species (only with positive amplitude).
    Term t[4] = {{c1 * optics * extA, MbA}, {co1 * optics * ext1, s1 * MbA},
                 {co2 * optics * ext2, s2 * MbA}, inc};
    // With a single oligomer this stops before t[2]; the incompetent term t[3] is added
    // separately.
    const int nterms = oligomers + 1;
    auto signal = [&](double r) {
      const double d = r * r - fr.rref;
      double v = 0;
      for (int j = 0; j < nterms; ++j) v += t[j].amp * std::exp(t[j].mb * fr.sigma * d);
      if (t[3].amp > 0) v += t[3].amp * std::exp(t[3].mb * fr.sigma * d);
      return v;
    };
    SedEqOutput(pxp, s, signal);
    // Display of one chosen species.
    if (SedEqDisplayOn(pxp, s)) {
      // If several flags are set, the first in this order wins. VisualizeAA selects the first
      // oligomer whatever its size, and no usable flag leaves a zero curve.
      const Term* shown = e.VisualizeA ? &t[0]
                          : e.VisualizeAA ? &t[1]
                          : (e.VisualizeAAAA && oligomers == 2) ? &t[2]
                                                                 : nullptr;
      for (int i = 1; i <= e.nVisualizePoints; ++i) {
        const double r = e.ppRVisualize[s][i];
        e.ppAVisualize[s][i] =
            shown ? static_cast<float>(shown->amp * std::exp(shown->mb * fr.sigma * (r * r - fr.rref)))
                  : 0.0f;
      }
    }
  }
}

}  // namespace

// Only one link is followed, and an absent, out-of-range or empty link falls back to the
// experiment itself: experiment 3 linked to 1 uses 1, and a link of 0 keeps 3.
CExperiment* ConcentrationPartnerA(CExperiment* pxp) {
  const int n = pxp->iExperimentNumber;
  if (!iLINKCONCSA || !ppAllExperiments || n < 1 || n > iMaxExp) return pxp;
  const int L = iLINKCONCSA[n];
  return (L >= 1 && L <= iMaxExp && ppAllExperiments[L]) ? ppAllExperiments[L] : pxp;
}

void SedEqCalculateHomoAssoc(CExperiment* pxp) { SedEqSelfAssoc(pxp, SelfAssoc::HomoN); }
void SedEqCalculateHomoAssocMoDiTe(CExperiment* pxp) { SedEqSelfAssoc(pxp, SelfAssoc::MoDiTe); }
void SedEqCalculateHomoMN(CExperiment* pxp) { SedEqSelfAssoc(pxp, SelfAssoc::MN); }
