// Writers of steady-state spectroscopy and anisotropy isotherm files: the model signal of the
// first file slot at its data concentrations, plus Gaussian noise, in the general isotherm
// table that LoadIsothermFile reads.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "experiments/xpisowriters.h"

#include "datafiles/isofiles.h"
#include "experiments/xperimnt.h"
#include "isotherms/isothermcalc.h"
#include "kit/gausdev.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "platform/abandon.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"

namespace {

using SteadyStateCalc = void (*)(CExperiment*);

SteadyStateCalc g_calcOverride = nullptr;

bool IsothermWriterModel() {
  return bHetABC || bHetABC2Site || bHetABC2Site_indep || bHetABC_comp || bHetABC2Site_comp ||
         bHetABC2Site_compMACRO || bHetABC2Site_comp2;
}

// The steady-state calculator of the selected model for an isotherm of `ncomp` components;
// null when the combination has none (nothing is recomputed then).
SteadyStateCalc SteadyStateCalculator(int ncomp) {
  struct Row {
    int ncomp;
    const bool* flag;
    SteadyStateCalc calc;
  };
  const Row rows[] = {
      {2, &bHetABC, FluoroSSBindCalcABC},
      {2, &bHetABC2Site, FluoroSSBindCalcABC2Site},
      {2, &bHetABC2Site_indep, FluoroSSBindCalcABC2Site_indep},
      {3, &bHetABC_comp, FluoroSSBindCalcABC_comp},
      {3, &bHetABC2Site_comp, FluoroSSBindCalcABC2Site_comp},
      {3, &bHetABC2Site_compMACRO, FluoroSSBindCalcABC2Site_compMACRO},
      {3, &bHetABC2Site_comp2, FluoroSSBindCalcABC2Site_comp2},
  };
  for (const Row& r : rows)
    if (r.ncomp == ncomp && *r.flag) return g_calcOverride ? g_calcOverride : r.calc;
  return nullptr;
}

// Points 1..n of a 1-based array, as a 1-based vector.
std::vector<float> Copy1(const float* v, int n) {
  std::vector<float> out(n + 1, 0.0f);
  std::copy(v + 1, v + n + 1, out.begin() + 1);
  return out;
}

// Runs the calculator; false when it abandoned (it has said why).
bool Recompute(SteadyStateCalc calc, CExperiment& x) {
  if (!calc) return true;
  try {
    calc(&x);
    return true;
  } catch (const plat::CommandAbandoned&) {
    return false;
  }
}

// The model signal of slot 1 as the file shows it: with `original` the signal of the
// unnormalised original data, computed with those switches and the experiment's own put back
// afterwards. False (the experiment as it was) when the signal cannot be computed.
bool WrittenSignal(CExperiment& x, bool original, std::vector<float>& signal) {
  const int n = x.NDAT[1];
  const float* fit = x.ppAFit[1];
  if (!original || (!x.bNormalizeSpectroscopyData && x.bDataIsOriginal)) {
    signal = Copy1(fit, n);
    return true;
  }
  const SteadyStateCalc calc = SteadyStateCalculator(x.PCIsoNComp);
  const std::vector<float> kept = Copy1(fit, n);
  const bool normalize = x.bNormalizeSpectroscopyData, isOriginal = x.bDataIsOriginal;
  x.bNormalizeSpectroscopyData = false;
  x.bDataIsOriginal = true;
  const bool computed = Recompute(calc, x);
  if (computed) signal = Copy1(x.ppAFit[1], n);
  x.bNormalizeSpectroscopyData = normalize;
  x.bDataIsOriginal = isOriginal;
  // The fit is computed again with the experiment's own switches; should that fail, the fit
  // held before is put back.
  if (!computed || !Recompute(calc, x))
    std::copy(kept.begin() + 1, kept.end(), x.ppAFit[1] + 1);
  return computed;
}

bool SaveIsothermOfFit(CExperiment& x, const char* filename, float noise, bool original) {
  if (!IsothermWriterModel()) return false;
  if (!filename || x.NFILES < 1 || !x.NDAT || x.NDAT[1] < 0 || !x.ppAFit || !x.ppAFit[1] ||
      !x.ppCAData || !x.ppCAData[1] || !x.ppCBData || !x.ppCBData[1])
    return false;
  const bool withC = x.PCIsoNComp == 3;
  if (withC && (!x.ppCCData || !x.ppCCData[1])) return false;
  const int n = x.NDAT[1];
  std::vector<float> signal;
  if (!WrittenSignal(x, original, signal)) return false;
  // A noise that is not a positive number adds nothing: a file of NaN signals is no data.
  if (noise > 0.0f && std::isfinite(noise))
    for (int i = 1; i <= n; ++i) signal[i] += gausdev(noise);
  const std::string text =
      IsothermTableText(n, x.ppCAData[1], x.ppCBData[1], withC ? x.ppCCData[1] : nullptr,
                        signal.data());
  if (!plat::WriteFileAtomic(filename, text)) {
    const std::string message =
        plat::FileFailureText(plat::CFormat("\n\aAttention: could not open %s", filename), filename, plat::FileAccess::Write);
    ErrorMessage(message.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace

void SetSteadyStateCalculatorOverride(void (*calc)(CExperiment*)) { g_calcOverride = calc; }

bool CExperiment::SaveSpectroscopyIsotherm(const char* filename, float noise) {
  return SaveIsothermOfFit(*this, filename, noise, true);
}

bool CExperiment::SaveAnisotropyIsotherm(const char* filename, float noise) {
  return SaveIsothermOfFit(*this, filename, noise, false);
}
