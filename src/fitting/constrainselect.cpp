// The interactive choice of the parameters held fixed: the current fit is the starting set,
// the user unchecks fit flags in the parameter dialogs, and the entries that left the vector
// become the fixed ones. The fit flags are put back afterwards.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "fitting/analysisadapter.h"
#include "fitting/covariance.h"
#include "fitting/fitstate.h"
#include "fitting/fixedtask.h"
#include "fitting/floatstore.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "kit/nrutil.h"
#include "parameters/globalparams.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

struct Packed {
  int n = 0;
  std::vector<float> values;       // 1-based
  std::vector<std::string> labels; // 1-based
};

Packed PackCurrent(ZEZIWindow* pWind) {
  AnalysisProblem p = ActiveAnalysisProblem(pWind);
  Packed out;
  out.n = p.n;
  out.values.assign(p.n + 1, 0.0f);
  out.labels.assign(p.n + 1, std::string());
  if (p.n > 0) p.pack(out.values.data());
  for (int i = 1; i <= p.n; ++i) out.labels[i] = p.label(i);
  return out;
}

// Standard errors of the scaled parameters from the diagonal of their covariance matrix; 0
// where it is not positive or the matrix could not be computed.
std::vector<float> ScaledErrors(ZEZIWindow* pWind, int n) {
  std::vector<float> e(n + 1, 0.0f);
  double** m = dmatrix(1, n, 1, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m[i][j] = 0.0;
  int dim = n;
  if (MLCovarianceMatrix(pWind, m, &dim) && dim == n)
    for (int i = 1; i <= n; ++i) e[i] = m[i][i] > 0.0 ? static_cast<float>(std::sqrt(m[i][i])) : 0.0f;
  free_dmatrix(m, 1, n, 1, n);
  return e;
}

}  // namespace

bool GetConstrainedParameters(ZEZIWindow* pWind) {
  const bool analysis = bSearchConfidenceInterval || bTraceErrorProjection;
  // A point a fit ended at short of converging (a key, a limit) is no best fit.
  const bool fitted = StartPointNote(ActiveFitProblem()).empty();
  const char* caption = bSearchConfidenceInterval ? "Confidence Search"
                        : bTraceErrorProjection   ? "Error Surface Projection"
                                                  : "Constrain Parameters";
  struct Refresh {
    Refresh() { bDontRefreshScreen2 = true; }
    ~Refresh() { bDontRefreshScreen2 = false; }
  } refresh;
  CheckGlobalLocalIncomp();
  DisplayInfo(pWind);
  Packed start = PackCurrent(pWind);
  const int n = start.n;
  if (n <= 0) {
    // A search or projection asked for with nothing to vary says why.
    if (analysis)
      plat::MessageBox(std::string("no parameter is floated - ") +
                           (bSearchConfidenceInterval ? "a confidence search" : "an error surface projection") +
                           " varies floated parameters: float them and fit first",
                       caption, plat::MB_OK);
    return false;
  }
  const int nlinear = GetNumberOfFloatingLinearBaselineParameters();
  std::vector<float> errors = ScaledErrors(pWind, n);
  // The model cannot be evaluated (the user was told why): there is nothing to search.
  if (RefusedThisCommand()) return false;
  const std::vector<ParameterRange> ranges = ParameterRanges();
  // The starting set alone first (nothing fixed), for the list shown to the user.
  SetupConstrainedTask(n, start.values.data(), start.labels, errors.data(), start.labels, nlinear);
  DisplayAdjustableParameters(pWind, pStartingParameterStore, n);

  if (!RememberWhatToFloat()) {
    CleanupConstrainedParameters();
    return false;
  }
  const char* instruction = bSearchConfidenceInterval
                                ? "\nuncheck parameter for which confidence interval should be determined:"
                            : bTraceErrorProjection ? "\nuncheck parameter for which error projection should be traced:"
                                                    : "\nuncheck parameters that should be constrained:";
  plat::MessageBox(instruction, caption, plat::MB_OK);
  // From here the borrowed dialogs write into the analysis: a chain that ends without its
  // search or constraint (a refusal below) is put back by the command dispatch as a Cancel is.
  struct AbandonUnlessSet {
    bool set = false;
    ~AbandonUnlessSet() {
      if (!set) plat::NoteAbandoned();
    }
  } abandon;
  // A Cancel in either dialog ends the chain: nothing is searched or constrained, and the
  // command dispatch puts back what the dialogs wrote.
  const long cancels = plat::CancelCount();
  const auto cancelled = [&] {
    if (plat::CancelCount() == cancels) return false;
    RestoreWhatToFloat();
    CleanupConstrainedParameters();
    return true;
  };
  pWind->CmFitParams();
  if (cancelled()) return false;
  // The experiments' own fit flags (local concentrations, baselines ...).
  pWind->CmModifyExperiments();
  if (cancelled()) return false;
  if (bVaryVBAR && plat::MessageBox("uncheck floating VBAR?", "", plat::MB_YESNO) == plat::IDYES)
    bVaryVBAR = false;

  Packed remaining = PackCurrent(pWind);
  const int k = n - remaining.n;
  if (k <= 0) {
    RestoreWhatToFloat();
    CleanupConstrainedParameters();
    plat::MessageBox(analysis ? "Error: need to switch off floating of the parameter of interest - aborted"
                              : "Error: need to switch off floating parameters to constrain  - aborted",
                     caption, plat::MB_OK);
    return false;
  }
  SetupConstrainedTask(n, start.values.data(), start.labels, errors.data(), remaining.labels, nlinear);
  SetStartingParameterRanges(ranges);
  std::string text = nConstrainedParameters == 1 ? "constrained is:\n" : "constrained are:\n";
  char line[80];
  for (int i = 1; i <= nConstrainedParameters; ++i) {
    std::snprintf(line, sizeof line, fitted ? " (current best-fit is %f)\n" : " (current value is %f, not a converged fit)\n",
                  pConstrainedParameterStore[i]);
    text += ppConstrainedParameterNames[i] + line;
  }
  plat::MessageBox(text, "Constrain Parameters", plat::MB_OK);
  RestoreWhatToFloat();
  const int now = PackCurrent(pWind).n;
  if (now == n && nConstrainedParameters > 0) {
    abandon.set = true;
    return true;
  }
  char msg[120];
  std::snprintf(msg, sizeof msg, "oops - number of fitting parameters (%d) don't match original (%d)", now, n);
  plat::MessageBox(msg, caption, plat::MB_OK);
  CleanupConstrainedParameters();
  return false;
}
