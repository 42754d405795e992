// The active fit problem as the error analyses see it.
#include "fitting/analysisadapter.h"

#include <cmath>
#include <memory>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "fitting/trajectory.h"
#include "kit/winutil.h"

// Wraps the active fit problem in callbacks that the error analyses can call without knowing the
// fitting engine. The entry count and the labels are taken once here, while parameter values,
// chi-square and residuals are read from the model at each call, so build a new one when the
// active problem or its number of parameters changes. Vectors are 1-based, so buffers have n + 1
// floats and callers must supply a readable slot 0.
AnalysisProblem ActiveAnalysisProblem(ZEZIWindow* pWind) {
  FitProblem* fp = &ActiveFitProblem();
  AnalysisProblem p;
  int n = fp->Count();
  p.n = n;
  // Labels of the current vector, taken once from the parameter store.
  auto labels = std::make_shared<std::vector<std::string>>(n + 1);
  if (n > 0) {
    std::vector<float> v(n + 1);
    fp->Pack(n, v.data());
    // The store needs room for n entries before the vector is written to it.
    if (ParameterStoreSize() < n) AllocateParameterStore(n);
    OptiParsToMCStore(v.data());
    for (int i = 1; i <= n; ++i)
      (*labels)[i] = ppParameterNames && ppParameterNames[i] ? ppParameterNames[i] : "";
  }
  p.pack = [fp, n](float* v) { fp->Pack(n, v); };
  p.unpack = [fp, n](const float* v) {
    // Working on a copy keeps the caller's vector unchanged whatever the callee does with its
    // buffer.
    std::vector<float> copy(v, v + n + 1);
    fp->Unpack(copy.data());
  };
  p.objective = [pWind, n](const float* v) -> double {
    std::vector<float> copy(v, v + n + 1);
    return SimplexSim(copy.data(), pWind);
  };
  p.reducedChiSquare = [] { return CalculateReducedChiSquare(); };
  // The shared pointer keeps the names alive for every copy of this callback; an index above n
  // gives an empty string.
  p.label = [labels](int i) { return i < static_cast<int>(labels->size()) ? (*labels)[i] : std::string(); };
  p.npoints = [] { return static_cast<double>(CExperiment::nglobres); };
  p.residuals = [fp, pWind, n](const float* v, std::vector<double>& r) {
    std::vector<float> copy(v, v + n + 1);
    // Evaluating first makes the fits read below belong to v. After a stop, r is left untouched.
    if (SimplexSim(copy.data(), pWind) >= OBJECTIVE_STOPPED) return false;
    int np = fp->NumPoints();
    if (np <= 0) return false;
    std::vector<double> fit(np);
    std::vector<MLPointWeight> w(np);
    fp->CurrentFits(fit.data());
    fp->PointWeights(w.data());
    r.assign(np, 0.0);
    for (int k = 0; k < np; ++k) {
      double dy = (w[k].data - fit[k]) * w[k].dyscale;
      double c = dy < 0 ? w[k].cneg : w[k].cpos;
      // The root lets the squared residual carry the weight once: data 5, fit 3, scale 1, cpos 1
      // and weight 4 give 2 * 1 * 2 = 4. A negative weight counts as 0, which avoids a NaN.
      r[k] = dy * c * std::sqrt(std::max(w[k].weight, 0.0));
    }
    return true;
  };
  p.interrupted = [] { return JUMPOUT || BKBINTERRUPT; };
  // Only JUMPOUT is reset, so interrupted stays true while BKBINTERRUPT is set.
  p.clearInterrupt = [] { JUMPOUT = false; };
  p.randomize = [fp](float** pp, int nvert, int) { fp->Randomize(nvert, pp); };
  p.concScaling = [fp, n](bool on, float* ratio) {
    if (!on) {
      fp->ScaleConcentrations(false);
      return;
    }
    // The same parameters are packed before and after the switch, and scaling stays on afterwards.
    // A plain 2 that becomes 0.5 gives a ratio of 0.25; a zero on either side gives 1, which
    // avoids dividing by zero.
    std::vector<float> plain(n + 1), scaled(n + 1);
    fp->Pack(n, plain.data());
    fp->ScaleConcentrations(true);
    fp->Pack(n, scaled.data());
    for (int i = 1; i <= n; ++i)
      ratio[i] = plain[i] != 0.0f && scaled[i] != 0.0f && plain[i] != scaled[i] ? scaled[i] / plain[i] : 1.0f;
  };
  p.trajectory = true;
  p.fittol = FITTOL;
  p.covarFile = MLCurvatureFilePath();
  return p;
}
