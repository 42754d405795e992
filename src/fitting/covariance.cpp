#include "fitting/covariance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xpnoisecheck.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/solvererrors.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "fitting/trajectory.h"
#include "kit/gausdev.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/progressline.h"
#include "kit/runstop.h"
#include "kit/winutil.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/boxstyle.h"
#include "platform/ui/ui.h"

namespace {

void Append(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& s, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  s += buf;
}

const char* Label(int k) { return ppParameterNames && ppParameterNames[k] ? ppParameterNames[k] : ""; }

// The forward differences of the fit's own derivative steps (1e-5..1e-3 relative) see every
// step of a model whose values change discretely with its parameters (an adaptive solver's
// step or grid count), and the derivatives of weakly determined parameters such as molar
// masses come out too large: errors several times smaller than the data's scatter. The
// equations are built again by central differences over a step of a fraction of each
// parameter's error, estimated from the equations before with the residuals' own scale; the
// steps are never smaller than the fit's step and at most a hundred times it. Since an error
// underestimated that way gives too small a step again, the steps are renewed (up to three
// rounds) until each agrees within a factor 2 with the error it yields.
void CovarianceFromErrorScaleSteps(ZEZIWindow* pWind, FitProblem& fp, double* a, int* pia, int n) {
  const int npts = fp.NumPoints();
  if (npts <= n || !(mlsosq > 0.0)) return;
  std::vector<std::vector<double>> saved(n + 1, std::vector<double>(n + 1));
  std::vector<double> savedbeta(n + 1), fitstep(n + 1);
  auto keep = [&] {
    for (int i = 1; i <= n; i++) {
      savedbeta[i] = pbeta[i];
      for (int j = 1; j <= n; j++) saved[i][j] = ppalpha[i][j];
    }
  };
  auto restore = [&] {
    for (int i = 1; i <= n; i++) {
      pbeta[i] = savedbeta[i];
      for (int j = 1; j <= n; j++) ppalpha[i][j] = saved[i][j];
    }
  };
  keep();
  double savedsosq = mlsosq;
  for (int j = 1; j <= n; j++) fitstep[j] = std::fabs(MLDPARAMS[j] - a[j]);
  std::vector<double> steps = MLErrorScaleSteps(n, npts, fitstep, kCovarianceStepErrors);
  for (int round = 1; round <= 3; round++) {
    if (!mlcofCentral(pWind, a, pia, n, steps.data(), ppalpha, pbeta, &mlsosq)) {
      if (JUMPOUT) return;
      restore();
      mlsosq = savedsosq;
      return;
    }
    keep();
    savedsosq = mlsosq;
    const std::vector<double> next = MLErrorScaleSteps(n, npts, fitstep, kCovarianceStepErrors);
    bool settled = true;
    for (int j = 1; j <= n; j++)
      if (next[j] > 2.0 * steps[j] || next[j] < 0.5 * steps[j]) settled = false;
    if (settled) return;
    steps = next;
  }
}

}  // namespace

bool bCovarianceStepsFromErrors = true;
const double kCovarianceStepErrors = 0.5;
const double kCovarianceConvergedErrors = 0.5;

namespace {

// The step to the minimum of the quadratic model that the gradient and the curvature give,
// for every parameter in its own standard errors. A point that no fit ended at (typed in, read
// from a file), where that step moves a parameter by half an error or more, is no least-squares
// optimum: the report says so, and by how much. At the point the last fit ended, its ending
// says it (the start-point note). "gradient significant, the optimum lies ... standard errors
// away in <parameter>", or "" where the point is an optimum.
// The share of the weighting noise's errors that the residuals bear out: the reduced
// chi-square where it lies below 1 (a noise never set, or set far above the residuals, would
// measure the step in errors the data do not have and hide it), else 1. Set where the matrix
// is computed.
double gResidualShare = 1.0;

std::string CovGradientWords(int n) {
  double worst = 0.0;
  int which = 0;
  for (int i = 1; i <= n; i++) {
    if (!(ppcovar[i][i] > 0.0)) continue;
    double step = 0.0;
    for (int k = 1; k <= n; k++) step += ppcovar[i][k] * pbeta[k];
    const double errors = std::fabs(step) / std::sqrt(ppcovar[i][i] * gResidualShare);
    if (!(errors <= worst)) worst = errors, which = i;
  }
  if (which == 0 || worst < kCovarianceConvergedErrors) return "";
  std::string t;
  Append(t, "gradient significant, the optimum lies %.2g standard errors away in %s", worst, Label(which));
  return t;
}

std::string CovConvergenceText(int n) {
  const std::string words = CovGradientWords(n);
  return words.empty() ? words : "\nnot converged: " + words + "\n";
}

// Chi-square, the parameters and the gradient: the report's head, alike in file and box.
std::string CovReportHeadText(int n, const std::string& startnote, bool fitted) {
  std::string t;
  Append(t, "chisquare = %e\nparams:\n", mlsosq);
  for (int i = 1; i <= n; i++) Append(t, "%s = %1.3e; \n", Label(i), pExternParameterStore[i]);
  t += "\ngradient/chisquare:\n";
  for (int i = 1; i <= n; i++) Append(t, "%s: %1.3e\n", Label(i), pExternParameterStore[i] * pbeta[i] / mlsosq);
  if (!fitted) t += CovConvergenceText(n);
  if (!startnote.empty()) t += "\n" + startnote + "\n";
  t += "\n\n parameter (error), and cross correlation matrix {cov(i,j)/sqrt(cov(i,i)*cov(j,j))}\n";
  return t;
}

bool CovCorrelationDefined(int l, int m) { return ppcovarnormmat[l][l] != 0 && ppcovarnormmat[m][m] != 0; }
// The error column of entry l: an entry the fitted points do not change with (left out of the
// inverse, where it reads 0) has no error, and 0 would say it is exact.
std::string CovErrorText(int l) {
  if (!CovCorrelationDefined(l, l)) return "(no effect)";
  std::string t;
  Append(t, "(%1.3e)", std::sqrt(ppcovar[l][l]));
  return t;
}
double CovCorrelation(int l, int m) { return ppcovar[m][l] / std::sqrt(ppcovar[l][l] * ppcovar[m][m]); }

// The matrix as the report file holds it: tab-separated fields, headings cut to 10 characters.
std::string CovMatrixFileText(int n) {
  std::string t = std::string(54, ' ') + "\t     \t  ";
  for (int i = 1; i <= n; i++) {
    if (std::strlen(Label(i)) <= 10)
      Append(t, "   %10s  \t", Label(i));
    else
      t += std::string(Label(i), 10) + "\t";
  }
  t += "\n";
  for (int l = 1; l <= n; l++) {
    Append(t, "%-30s: \t%1.3e\t%s:\t  ", Label(l), pExternParameterStore[l], CovErrorText(l).c_str());
    for (int m = 1; m <= n; m++) {
      if (CovCorrelationDefined(l, m))
        Append(t, "%1.6f\t", CovCorrelation(l, m));
      else
        t += "   -   \t";
    }
    t += "\n";
  }
  return t;
}

std::string CovPadLeft(const std::string& s, size_t w) { return s.size() >= w ? s : std::string(w - s.size(), ' ') + s; }
std::string CovPadRight(const std::string& s, size_t w) { return s.size() >= w ? s : s + std::string(w - s.size(), ' '); }

// The matrix for a fixed-width box, laid out with blanks only (the file's tabs would land on
// the box's own tab stops): names, values and errors padded to their widest entry, every
// correlation column of one width and right-aligned, its heading right-aligned over it. Names
// that would not fit a column as headings are numbered instead, the columns headed by the numbers.
std::string CovMatrixBoxText(int n) {
  const size_t kColumn = 11;  // "-0.765421" and at least two blanks before it
  size_t longest = 0;
  for (int i = 1; i <= n; i++) longest = std::max(longest, std::strlen(Label(i)));
  const bool numbered = longest > kColumn - 2;
  std::vector<std::string> names(n + 1), values(n + 1), errors(n + 1);
  size_t wn = 0, wv = 0, we = 0;
  for (int i = 1; i <= n; i++) {
    names[i] = numbered ? CovPadLeft(std::to_string(i), std::to_string(n).size()) + " " + Label(i) : Label(i);
    Append(values[i], "%1.3e", pExternParameterStore[i]);
    errors[i] = CovErrorText(i);
    wn = std::max(wn, names[i].size());
    wv = std::max(wv, values[i].size());
    we = std::max(we, errors[i].size());
  }
  // name " : " value " " error ":" — the columns follow.
  const size_t prefix = wn + 3 + wv + 1 + we + 1;
  std::string t = std::string(prefix, ' ');
  for (int i = 1; i <= n; i++) t += CovPadLeft(numbered ? std::to_string(i) : std::string(Label(i)), kColumn);
  t += "\n";
  for (int l = 1; l <= n; l++) {
    t += CovPadRight(names[l], wn) + " : " + CovPadLeft(values[l], wv) + " " + CovPadLeft(errors[l], we) + ":";
    for (int m = 1; m <= n; m++) {
      std::string c = "-";
      if (CovCorrelationDefined(l, m)) {
        c.clear();
        Append(c, "%1.6f", CovCorrelation(l, m));
      }
      t += CovPadLeft(c, kColumn);
    }
    t += "\n";
  }
  return t;
}

// The random seed and the noise each experiment was weighted by: the report's tail.
std::string CovReportTailText() {
  std::string t;
  Append(t, "\n%s\n", SeedText());
  // The errors scale with the noise each experiment is weighted by: say which noise that was.
  const std::vector<NoiseCheck> noise = CheckExperimentNoise();
  if (!noise.empty()) {
    t += "\n\nnoise assumed per experiment (the errors above scale with it):\n" + NoiseAssumedText(noise);
    const std::string warnings = NoiseWarningText(noise);
    if (!warnings.empty()) t += "\nWARNING: the noise does not match the data:\n" + warnings;
    const std::string misfits = MisfitWarningText(noise);
    if (!misfits.empty()) t += "\nWARNING: the residuals are systematic, not noise:\n" + misfits;
  }
  return t;
}

}  // namespace

std::string CovarianceReportText(int n, const std::string& startnote, bool fitted) {
  return CovReportHeadText(n, startnote, fitted) + CovMatrixFileText(n) + CovReportTailText();
}

std::string CovarianceBoxText(int n, const std::string& startnote, bool fitted) {
  return CovReportHeadText(n, startnote, fitted) + CovMatrixBoxText(n) + CovReportTailText();
}

std::string CovarianceReportPath(const std::string& configpath, const std::string& workfolder) {
  std::string folder = workfolder, name, ext;
  if (!configpath.empty()) {
    size_t slash = configpath.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : configpath.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? configpath : configpath.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    name = dot == std::string::npos ? file : file.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : file.substr(dot);
  }
  return folder + name + "_" + ext + "_CovarianceMatrix_Results.txt";
}

bool bInCovarianceEvaluations = false;

bool MLCovarianceMatrixProblem(FitProblem& fp, ZEZIWindow* pWind, double** catchm, int* pdim,
                               std::string* report, std::string* gradient) {
  ScopedFitProblem installed(fp);
  // How the last fit ended, while these parameters are still its end point.
  const FitEnding* ending = FitEndingAt(fp);
  const std::string startnote = StartPointNote(ending);
  const bool fitted = ending != nullptr;
  plat::backend().setCursor(plat::Cursor::Wait);
  if (pWind) {
    CPMLProgress = new CProgressLine();
    CPMLProgress->Setup(pWind, 10, 10);
  }
  auto closeProgress = [&] {
    if (!CPMLProgress) return;
    CPMLProgress->Close(pWind);
    delete CPMLProgress;
    CPMLProgress = nullptr;
  };
  nsimpl = 0;
  bool savedoutput = bSimulationOutput;
  bSimulationOutput = false;
  auto leave = [&](bool result) {
    closeProgress();
    bSimulationOutput = savedoutput;
    plat::backend().setCursor(plat::Cursor::Arrow);
    return result;
  };
  if (!fp.Prepare(pWind)) return leave(false);
  // Every evaluation of the matrix at parameters the solver cannot follow fails alike: its
  // discretisation error is said once.
  struct SayOnce {
    SayOnce() {
      bInCovarianceEvaluations = true;
      bDiscretErrorWasWarned = false;
    }
    ~SayOnce() { bInCovarianceEvaluations = false; }
  } sayOnce;
  fp.Repaint(pWind);
  JUMPOUT = false;
  nOptiIt = 0;
  nOptiItTot = 0;
  SetRunStoppedByKey(false);  // the result text no longer shows a stopped run
  fp.Display(pWind);
  const int n = fp.Count();
  if (n == 0) return leave(true);
  if (!AllocateMLSpace(n)) return leave(false);

  float* v = vector(1, n);
  double* a = dvector(1, n);
  int* pia = ivector(1, n);
  fp.Pack(n, v);
  for (int j = 1; j <= n; j++) {
    pMLUnits[j] = v[j];
    a[j] = v[j] != 0.0f ? 1.0 : 0.0;
    pia[j] = 1;
  }
  mlsosq = 0;
  ResetEvaluationTally();
  ForgetObjectiveStop();
  mlcof(pWind, a, pia, n, ppalpha, pbeta, &mlsosq);
  if (!JUMPOUT && bCovarianceStepsFromErrors) CovarianceFromErrorScaleSteps(pWind, fp, a, pia, n);
  const bool interrupted = JUMPOUT;
  JUMPOUT = false;
  // The evaluations stop alike at a key and at a point the model could not be computed at.
  const std::string failure = interrupted ? ObjectiveStopFailure() : std::string();
  ForgetObjectiveStop();  // no fit is under way to end with it
  // Equations from failed evaluations, or of fits that no parameter changes, have no inverse:
  // their errors would read 0.
  std::string refusal;
  bool curvature = false;
  for (int j = 1; j <= n; j++) curvature = curvature || ppalpha[j][j] != 0.0;
  if (SucceededEvaluations() == 0)
    refusal = "covariance matrix not computed: no evaluation of the model succeeded at these parameters";
  else if (!curvature)
    refusal = "covariance matrix not computed: the fitted points do not change with any parameter "
              "(gradient and curvature are zero)";
  bool result = true;
  if (!interrupted) {
    mllambda = 0;
    mlmin(pWind, a, pia, n, &mlsosq, &mllambda);
  }
  {
    const int dof = fp.NumPoints() - n;
    const double reduced = dof > 0 ? mlsosq / dof : 1.0;
    gResidualShare = reduced > 0.0 && reduced < 1.0 ? reduced : 1.0;
  }
  for (int j = 1; j <= n; j++) v[j] = static_cast<float>(a[j]);
  MLScaleParameters(v, n);
  SimplexSim(v, pWind);
  AllocateParameterStore(n);
  fp.StoreParameters(v);

  if (RefusedThisCommand()) {
    // The evaluation refused to run and said why: the start parameters go back, no report.
    fp.Unpack(v);
    result = false;
  } else if (!failure.empty()) {
    plat::MessageBox("covariance matrix not computed: " + failure, "ERROR ANALYSIS",
                     plat::MB_OK | plat::MB_ICONEXCLAMATION);
    result = false;
  } else if (interrupted) {
    // The derivatives of some parameters are missing: the matrices are not those of the fit.
    plat::MessageBox("covariance matrix not computed: interrupted by a key press", "ERROR ANALYSIS",
                     plat::MB_OK | plat::MB_ICONEXCLAMATION);
    result = false;
  } else if (!refusal.empty()) {
    plat::MessageBox(refusal, "ERROR ANALYSIS", plat::MB_OK | plat::MB_ICONEXCLAMATION);
    result = false;
  } else if (gradient) {
    *gradient = CovGradientWords(n);
  } else if (catchm) {
    if (pdim && *pdim >= n) {
      for (int i = 1; i <= n; i++)
        for (int j = 1; j <= n; j++) catchm[i][j] = ppcovarnormmat[i][j];
      *pdim = n;
    }
  } else {
    std::string text = CovarianceReportText(n, startnote, fitted);
    if (report) {
      *report = text;
    } else {
      std::string path = CovarianceReportPath(FitConfigPath(), FitWorkFolder());
      FILE* f = std::fopen(path.c_str(), "w");
      if (f) {
        std::fprintf(f, "%s ", text.c_str());
        std::fclose(f);
        OpenWrittenReport(path, "covariance report", CovarianceBoxText(n, startnote, fitted), "ERROR ANALYSIS",
                          plat::MB_OK | plat::MB_ICONEXCLAMATION | plat::MB_FIXEDFONT);
      } else {
        plat::MessageBox(plat::FileFailureText("could not open file " + path + " for writing", path, plat::FileAccess::Write),
                         "ERROR", plat::MB_OK | plat::MB_ICONERROR);
        plat::MessageBox(CovarianceBoxText(n, startnote, fitted), "ERROR ANALYSIS", plat::MB_OK | plat::MB_FIXEDFONT);
      }
    }
  }
  CleanupMLSpace(n);
  free_ivector(pia, 1, n);
  free_dvector(a, 1, n);
  free_vector(v, 1, n);
  if (bOptiTmpSave) fp.TmpSave(pWind);
  fp.Repaint(pWind);
  fp.Display(pWind);
  return leave(result);
}

std::string StartPointNoteByGradient(FitProblem& fp, ZEZIWindow* pWind) {
  if (const FitEnding* ending = FitEndingAt(fp)) return StartPointNote(ending);
  std::string gradient;
  if (!MLCovarianceMatrixProblem(fp, pWind, nullptr, nullptr, nullptr, &gradient) || gradient.empty()) return "";
  return "the start point is not a converged fit (" + gradient + ")";
}

bool MLCovarianceMatrix(ZEZIWindow* pWind, double** catchm, int* pdim) {
  if (!pWind) return false;
  return MLCovarianceMatrixProblem(ActiveFitProblem(), pWind, catchm, pdim, nullptr);
}
