// DLS correlation model of one non-interacting species (also the kernels of the size
// distributions).
#include "evaluation/dls.h"

#include <cmath>

#include "distributions/kernelstate.h"
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"

float DLSrefindex = 0, DLSscatangle = 0, DLSwavelength = 0, DLStemperature = 0, DLSscatvect = 0;

void DLSScatteringVector(CExperiment* pxp, int k) {
  if (WinKbHit()) BKBINTERRUPT = true;
  const DLSPARAMETER& p = pxp->pAllDLSParams[k];
  DLSrefindex = p.SolventRefractiveIndex;
  DLSscatangle = static_cast<float>(p.ScatteringAngle * 2.0 * _PI_ / 360.0);
  DLSwavelength = p.Wavelength;
  DLStemperature = p.Temperature;
  double q = 4.0 * _PI_ * DLSrefindex * std::sin(DLSscatangle / 2.0) / DLSwavelength;
  DLSscatvect = static_cast<float>(q * q);
}

void DLSCalculate(CExperiment* pxp, float A) {
  CExperiment& e = *pxp;
  if (!e.bIsFieldACF) e.XpDLSConvertIntensityToFieldAutocorrelation();
  const bool common = bAutoVaryConc || e.blocalFitTimeIndepNoise || e.blocalFitRINoise;
  for (int f = 1; f <= e.NFILES; ++f) {
    const int k = e.CTIMEORDER[f];
    DLSScatteringVector(pxp, k);
    const double rate = 1e-4 * SimDiffcoeff * DLSscatvect;
    float* out = nullptr;
    if (bSimForDistribution) {
      float*** kern = (bMixContiDisc || bGlobMixContiDisc) ? e.pppAMCDLammFitData
                                                           : e.pppAContiLammFitData;
      out = (kern && kern[CurrentMNumber]) ? kern[CurrentMNumber][k] : nullptr;
    } else if (common) {
      out = e.pppACommonLammFitData[e.XPCurrentComponent][k];
    }
    if (bSimForDistribution || common) {
      if (!out) continue;
      for (int r = 1; r <= e.nCommonGrid; ++r)
        out[r] = SimDiffcoeff > 0
                     ? static_cast<float>(A * std::exp(-rate * std::pow(10.0, e.pCommonDataGrid[r])))
                     : (r == 1 ? A : 0.0f);
    } else {
      float* fit = e.ppAFit[k];
      if (SimDiffcoeff > 0) {
        for (int i = 1; i <= e.NDAT[k]; ++i)
          fit[i] += static_cast<float>(A * std::exp(-rate * std::pow(10.0, e.ppRData[k][i])));
      } else {
        fit[1] += A;
      }
    }
  }
}
