// Placeholders of two experiment services until they are built: the conversion of a DLS
// intensity autocorrelation g2 − 1 = β·g1² into the field function (√ of each value, keeping
// its sign), and the baseline added onto the dense display curve of an isotherm fit.
#include <cmath>

#include "experiments/xperimnt.h"

void CExperiment::XpDLSConvertIntensityToFieldAutocorrelation() {
  if (ExperimentType != DLS || NFILES < 1 || !ppAData || !ppAData[1]) return;
  for (int i = 1; i <= NDAT[1]; ++i) {
    float v = ppAData[1][i];
    ppAData[1][i] = v >= 0 ? std::sqrt(v) : -std::sqrt(-v);
  }
  bIsFieldACF = true;
}

void CExperiment::AddBaselineToPrettyFit() {
  if (!ppPrettyFit || !PrettyNDAT) return;
  for (int k = 1; k <= NFILES; ++k)
    if (ppPrettyFit[k])
      for (int i = 1; i <= PrettyNDAT[k]; ++i) ppPrettyFit[k][i] += xBaseline;
}
