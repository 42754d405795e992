// The two-step isodesmic model evaluated for an experiment: sedimentation-equilibrium
// profiles of every scan and the weight-average s and molar-mass isotherms.
#include <cmath>

#include "evaluation/isodesmicxp.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "isotherms/isothermflags.h"
#include "kit/winutil.h"
#include "legacysolvers/simsettings.h"
#include "models/isodesmic.h"
#include "models/isodesmicsedeq.h"
#include "models/isodesmictext.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

namespace {

// ω²/(2RT) of a scan (cm⁻² per g/mol).
double ScanSigma(const XLAPARAMETER& scan) {
  // Omega is in revolutions per minute: 60000 gives 2π·1000, about 6283 rad/s.
  double omega = 2.0 * _PI_ * scan.Omega / 60.0;
  return omega * omega / (2.0 * _GASCONSTANT_ * (scan.Temperature + _ABSOLUTETEMPERATURE_));
}

// Concentrations are read from and written to the experiment that the link table names; when that
// slot is empty the experiment uses its own.
CExperiment* LinkedForConcA(CExperiment* pxp) {
  CExperiment* linked = ppAllExperiments[iLINKCONCSA[pxp->iExperimentNumber]];
  return linked ? linked : pxp;
}

// Visualised species of one scan: the monomer, else the n-mer, else all larger species.
double VisualizedSignal(const CExperiment* pxp, double r, double sigma, double MbA, double rref,
                        double P) {
  // x is 0 at rref, so there each term equals the signal of its species at the reference radius.
  double x = sigma * (r * r - rref * rref);
  auto term = [&](int i) {
    // An oligomer of size n carries n monomer signals and n times the buoyant monomer mass, so the
    // size stands both before and inside the exponential.
    return piOligomerSizes[i] * pPartialMolarConcsRefRad[i] * P * std::exp(piOligomerSizes[i] * MbA * x);
  };
  if (pxp->VisualizeA) return term(1);
  // The species table may hold the monomer alone; the test keeps term(2) from reading past the
  // species in use.
  if (pxp->VisualizeAA) return nAvConcSedEqExponentials >= 2 ? term(2) : 0.0;
  if (pxp->VisualizeAAAA) {
    double sum = 0.0;
    for (int i = 3; i <= nAvConcSedEqExponentials; ++i) sum += term(i);
    return sum;
  }
  return 0.0;
}

}  // namespace

// Each scan runs a closed cycle on the shared species table: allocate, find the free monomer at
// rref, fill the partial concentrations, evaluate, free. The table depends on the sigma and the
// cell limits of the scan, so it cannot be carried over to the next one.
void SedEqCalculate2StepIsodesmic(CExperiment* pxp) {
  CExperiment* linked = LinkedForConcA(pxp);
  for (int f = 1; f <= pxp->NFILES; ++f) {
    int ic = pxp->CTIMEORDER[f];
    // A key press only raises the flag; this loop still goes on to the last scan.
    if (WinKbHit()) BKBINTERRUPT = true;
    double sigma = ScanSigma(pxp->pAllParams[ic]);
    // rref keeps the unstretched bottom even when the cell limits are shifted below, so the stored
    // reference concentrations of all scans belong to the same radius.
    double meniscus = SimMeniscus, bottom = SimBottom, rref = SimBottom;
    if (pxp->ExperimentType == MULTISEDEQ && pxp->bCorrectRotorStretchMC) {
      meniscus += pxp->fStretch[f];
      bottom += pxp->fStretch[f];
    }
    double MbA = (1.0 - pxp->VBAR * pxp->fBufferDensity) * AssocMassA;
    double MbInc = ihomoassocincompn * MbA;
    double ctot = linked->pLocalConcentrations ? linked->pLocalConcentrations[1] : 0.0;
    IsodesAllocateSpeciesTable(pxp->Centerpiece, sigma, MbA, rref, meniscus, bottom, ctot);

    double c1ref = 0.0, cInc = 0.0;
    if (bSedEqMassConservation) {
      double fInc = IncompetentFractA;
      // Solve, and solve again while the species table proves too short at the bottom.
      for (int pass = 0; pass < 8; ++pass) {
        // Only the competent part takes part in the association: a ctot of 10 with an incompetent
        // fraction of 0.2 leaves 8 to conserve. A longer table changes the mass balance, hence the
        // new solution after each extension.
        MassConservationIsodes(pxp->Centerpiece, &c1ref, (1.0 - fInc) * ctot, sigma, MbA, rref,
                               meniscus, bottom);
        if (!IsodesExtendSpeciesTable(pxp->Centerpiece, sigma, MbA, rref, meniscus, bottom, c1ref))
          break;
      }
      linked->ppMultiLocalConcentrations[ic][1] = float(c1ref);
      // The incompetent material is one exponential, so its value at rref is its loading divided
      // by the cell average of that exponential: a loading of 2 and an average of 0.25 give 8.
      if (fInc != 0.0)
        cInc = fInc * ctot / AvConcSedEqExponential(pxp->Centerpiece, 1.0, sigma, MbInc, rref,
                                                    meniscus, bottom);
    } else {
      // Without mass conservation the stored value is an input, so the table is extended once with
      // nothing to solve, and cInc stays 0.
      c1ref = linked->ppMultiLocalConcentrations[ic][1];
      IsodesExtendSpeciesTable(pxp->Centerpiece, sigma, MbA, rref, meniscus, bottom, c1ref);
    }
    // Must follow the last extension, since it fills as many entries as the table then has;
    // VisualizedSignal reads them.
    IsodesPartialMolarConcsC1(c1ref, nAvConcSedEqExponentials, pPartialMolarConcsRefRad, nullptr);

    double P = pxp->Pathlength * pxp->xExtinctionCoeffA * pxp->xConcentrationFactor;
    if (bAutoVaryConc || pxp->blocalFitTimeIndepNoise || pxp->blocalFitRINoise) {
      float* out = pxp->pppACommonLammFitData[pxp->XPCurrentComponent][ic];
      for (int j = 1; j <= pxp->nCommonGrid; ++j)
        out[j] = float(IsodesProfileValue(pxp->pCommonDataGrid[j], sigma, MbA, rref, P, cInc, MbInc, true));
    } else {
      for (int i = 1; i <= pxp->NDAT[ic]; ++i)
        pxp->ppAFit[ic][i] =
            float(IsodesProfileValue(pxp->ppRData[ic][i], sigma, MbA, rref, P, cInc, MbInc, false));
    }
    // A visualisation row whose first radius is not positive is skipped.
    if (bVisualizeFreeComplex && pxp->VisualizationDataAllocated && pxp->ppRVisualize[ic][1] > 0) {
      for (int i = 1; i <= pxp->nVisualizePoints; ++i)
        pxp->ppAVisualize[ic][i] =
            float(VisualizedSignal(pxp, pxp->ppRVisualize[ic][i], sigma, MbA, rref, P));
    }
    // Comes last because the visualised signals still need the species sizes and concentrations.
    IsodesFreeSpeciesTable();
  }
}

namespace {

enum class Isotherm { Sw, Mw };

// Both isotherms share this loop and differ in the conversion factor, the value of the incompetent
// species and the point function. The early returns leave the fit arrays as they were.
void IsothermCalculate(CExperiment* pxp, Isotherm kind) {
  if (bPartialPop) return;
  if (kind == Isotherm::Mw && bWithEqNonIdeality) return;
  double conv, ks = 0.0, qInc;
  if (kind == Isotherm::Sw) {
    conv = pxp->bBufferCorrectionsMade ? 1.0 : pxp->S20ToSapp(1.0f);
    // The parameter is a decimal logarithm, scaled by the monomer mass: -2 with a mass of 50000
    // gives 0.01 · 50000 = 500.
    if (bNonidealSelfAssoc) ks = std::pow(10.0, double(logkcdepsmgml)) * AssocMassA;
    qInc = conv * SimSedcoeff;
  } else {
    conv = pxp->bBufferCorrectionsMade ? 1.0 : pxp->Mbuoy20ToMbuoyapp(1.0f, pxp->VBAR, pxp->fBufferDensity);
    qInc = conv * ihomoassocincompn * AssocMassA;
  }
  double corr = pxp->bConcCorrectionLocalAllowed ? CtotHetACorrection : 1.0;
  double f = IncompetentFractA;
  auto point = [&](double ctot) {
    return kind == Isotherm::Sw ? IsodesSwPoint(ctot, f, conv, ks, qInc) : IsodesMwPoint(ctot, f, conv, qInc);
  };
  for (int fi = 1; fi <= pxp->NFILES; ++fi) {
    for (int p = 1; p <= pxp->NDAT[fi]; ++p) {
      if (WinKbHit()) BKBINTERRUPT = true;
      pxp->ppAFit[fi][p] = float(point(corr * pxp->ppCAData[fi][p]));
    }
    if (!bInOptimization && pxp->ppPrettyCAData && pxp->ppPrettyFit)
      for (int p = 1; p <= pxp->PrettyNDAT[fi]; ++p)
        pxp->ppPrettyFit[fi][p] = float(point(corr * pxp->ppPrettyCAData[fi][p]));
  }
}

}  // namespace

void SwIsothermCalculate2StepIsodesmic(CExperiment* pxp) { IsothermCalculate(pxp, Isotherm::Sw); }
void MwIsothermCalculate2StepIsodesmic(CExperiment* pxp) { IsothermCalculate(pxp, Isotherm::Mw); }

void GetIsodesmicInfoThermoText(std::string& text) {
  double celsius = 20.0;
  // Slot 1 is looked at only once the collection is known to be allocated, so the order of the two
  // conditions matters.
  if (GetNExpAllocated() != 0 && ppAllExperiments[1]) celsius = ppAllExperiments[1]->fAverageTemperature;
  IsodesAppendThermoText(text, 273.15 + celsius);
}

void IsodesMakeKdandMDisplayInfo(std::string& str1, std::string& str2) {
  IsodesDisplayTexts(str1, str2, bXpContainSVEL);
}
