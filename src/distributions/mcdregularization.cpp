// Tikhonov regularisation of the hybrid model's continuous segments: A_α = A + α R with R the
// second-difference penalty DᵀD of every segment divided by the segment's prior, and α chosen
// by a Brent search on ln(α/α_scale) so that the sum of squared residuals grows by the
// variance ratio that F statistics allow at the confidence level MCDWPval.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/brent.h"
#include "kit/stats.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"

namespace {

// Element (r, c) of DᵀD for a segment of m points (r, c = 0..m-1), D the second-difference
// operator with rows (1, −2, 1). Segments of one or two points have no second difference and
// are not penalised.
double DtD(int r, int c, int m) {
  if (m < 3) return 0.0;
  double s = 0;
  // Row j of D touches columns j, j+1, j+2 with (1, −2, 1), j = 0..m-3.
  static const double d[3] = {1.0, -2.0, 1.0};
  for (int j = 0; j < m - 2; ++j) {
    const int a = r - j, b = c - j;
    if (a >= 0 && a < 3 && b >= 0 && b < 3) s += d[a] * d[b];
  }
  return s;
}

void AddPenalty(double** target, double alpha) {
  if (alpha == 0) return;
  const int n[] = {nMCDspecies1, nMCDspecies2, nMCDspecies3};
  const double* prior[] = {PriorProb1P, PriorProb2P, PriorProb3P};
  int first = MCDGetDiscSpecs() + 1;
  for (int k = 0; k < 3; ++k) {
    const int m = n[k] > 0 ? n[k] : 0;
    for (int r = 0; r < m; ++r) {
      const int lo = r - 2 < 0 ? 0 : r - 2, hi = r + 2 > m - 1 ? m - 1 : r + 2;
      for (int c = lo; c <= hi; ++c) {
        const double b = DtD(r, c, m);
        if (b == 0) continue;
        const double pr = prior[k] ? prior[k][r + 1] : 1.0, pc = prior[k] ? prior[k][c + 1] : 1.0;
        target[first + r][first + c] += alpha * b / (pr * pc);
      }
    }
    first += m;
  }
}

// A penalty this many times the data's own diagonal leaves the data below the square root of
// the rounding in every element of a segment: a stronger weight changes nothing the numbers
// can resolve, and far beyond it the solve sees rounding alone.
constexpr double kStrongestPenaltyOverData = 1e8;

// The largest useful weight α: where α times the penalty's diagonal is kStrongestPenaltyOverData
// times the diagonal of the normal matrix A at every penalised node; infinite without one.
double StrongestUsefulWeight(double** A) {
  const int n[] = {nMCDspecies1, nMCDspecies2, nMCDspecies3};
  const double* prior[] = {PriorProb1P, PriorProb2P, PriorProb3P};
  double most = 0;
  int first = MCDGetDiscSpecs() + 1;
  for (int k = 0; k < 3; ++k) {
    const int m = n[k] > 0 ? n[k] : 0;
    for (int r = 0; r < m; ++r) {
      const double pr = prior[k] ? prior[k][r + 1] : 1.0, penalty = DtD(r, r, m) / (pr * pr);
      if (penalty > 0 && A[first + r][first + r] / penalty > most) most = A[first + r][first + r] / penalty;
    }
    first += m;
  }
  return most > 0 ? kStrongestPenaltyOverData * most : HUGE_VAL;
}

void CopyMatrix(double** to, double** from, int n) {
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q) to[p][q] = from[p][q];
}

double Sosq(double syy, const double* b, double** A, const double* c, int n) {
  double lin = 0, quad = 0;
  for (int p = 1; p <= n; ++p) {
    lin += c[p] * b[p];
    double row = 0;
    for (int q = 1; q <= n; ++q) row += A[p][q] * c[q];
    quad += c[p] * row;
  }
  return syy - 2 * lin + quad;
}

bool PBBoth(const CExperiment& e) {
  return e.bPartialBoundaryFit && MCDVariantOf(e) == MCDNoiseVariant::TIRI;
}

// The one procedure behind the local and the global form: the start, the condition, the
// target, the scale, the bracket and the search.
struct RegForm {
  CExperiment& e;
  bool global;
  int n;
  double** A() const { return global ? e.MCDppGlobNormalEquationsMatrix : e.MCDppNormalEquationsMatrix; }
  double** Aalpha() const { return global ? e.MCDppAlphaGlobNormalMatrix : e.MCDppAlphaNormalMatrix; }
  double* b() const { return global ? e.MCDpGlobNormalEquationsInhomo : e.MCDpNormalEquationsInhomo; }
  double* x() const { return global ? e.MCDpGlobNormalEquationsSolution : e.MCDpNormalEquationsSolution; }
  double Ntot() const { return global ? e.MCDGlobNEntot : e.MCDNEntot; }
  double SOSQ() { return global ? e.MCDGlobCalculateSOSQ() : e.MCDCalculateSOSQ(); }
  void Zero() {
    for (int k = 1; k <= n; ++k) x()[k] = 0;
  }
  void MakeAlpha(double alpha) {
    if (global)
      e.MCDMakeRegularizedGlobNormalMatrix(alpha);
    else
      e.MCDMakeRegularizedNormalMatrix(alpha);
  }
  // Solve at α; the sum of squares, or a negative value on failure (solution zero).
  double SolveAt(double alpha) {
    if (PBBoth(e)) {
      if (global || !e.PBTIRICholNNLS(alpha)) {
        Zero();
        return -1;
      }
      return e.MCDCurrentSOSQ;
    }
    MakeAlpha(alpha);
    if (!MCDSolveNNLS(e, n, Aalpha(), b(), x())) {
      Zero();
      return -1;
    }
    return SOSQ();
  }
  bool lastFailed = false;  // the last solve found no solution
  double lastRatio = 0;     // the ratio of sums of squares the last solve reached
  double Objective(double xlog) {
    const double alpha = std::exp(xlog) * e.MCDalphascale;
    const double sosq = SolveAt(alpha);
    lastFailed = sosq < 0;
    if (sosq < 0) return 1e10;
    const double r = lastRatio = e.MCDsosq0 > 0 ? sosq / e.MCDsosq0 : 1.0;
    const double pest = r >= 1 ? 1 - FProbabilityAltFlexPointsParams(r, Ntot(), n) : 0.0;
    if (hdcnormEQ) {
      char text[160];
      std::snprintf(text, sizeof text, "Scaling regularization alpha=%f, P = %f (please wait...)",
                    alpha, pest);
      CLDrawProgressText(hdcnormEQ, 10, 490, text);
    }
    return r - e.MCDAdjustToVarianceRatio;
  }
  double Search(double x1, double x2, double tol) {
    auto f = [this](double v) { return Objective(v); };
    BrentOutcome out = BrentIterate(f, x1, x2, tol, 2.0e-8, 300, [] {
      ErrorMessage("Root must be bracketed in zbrent", 0);
    });
    if (!out.converged) {
      ErrorMessage("Maximum number of iterations exceeded in zbrent", 0);
      return 0.0;
    }
    return out.root;
  }

  // False when no solution was found, at the start or at the chosen strength (the solution is
  // then zero).
  bool Run() {
    e.MCDalphaopt = 0;  // until a strength is found
    // Start: the unregularised solution.
    const double s0 = SolveAt(0.0);
    if (s0 < 0) return false;
    e.MCDsosq0 = e.MCDCurrentSOSQ = s0;
    const double P = MCDWPval;
    if (!(P > 0.5 && P != 1 && n > 3)) {
      if (!bInMCDOpt)
        MessageBoxOncePerFit("no regularization:  either P < 0.5, P = 1, or to low resolution", "", plat::MB_OK);
      return true;
    }
    double ratio;
    if (P > 1) {
      MessageBoxOncePerFit("P > 1 => interpreting P value as chi-square ratio", "", plat::MB_OK);
      ratio = P;
    } else {
      const double N = Ntot();
      ratio = AcceptableVarianceAltFlexPointsParams(P, N, n < N ? n : 1);
    }
    e.MCDAdjustToVarianceRatio = ratio;
    double trace = 0;
    for (int i = 1; i <= n; ++i) trace += A()[i][i];
    e.MCDalphascale = trace / (6.0 * n - 12.0);
    const double xlo = std::log(1e-7);
    double xhi = std::log(10.0 * n);
    // Data fitted exactly leave no sum of squares to grow; when the weakest strength already
    // lies above the target (or its solve failed) no strength in the range reaches the ratio
    // either. Both are said once and the unregularised solution stays.
    const double flo = e.MCDsosq0 > 0 ? Objective(xlo) : 1.0;
    if (flo > 0) {
      MessageBoxOncePerFit(kRegularizationNotPossible, "ERROR DURING REGULARIZATION", plat::MB_OK, false);
      if (SolveAt(0.0) < 0) return false;
      e.MCDalphaopt = 0;
      e.MCDCurrentSOSQ = s0;
      return true;
    }
    double fhi = Objective(xhi);
    // The weight grows up to the strongest the numbers resolve (a ratio typed as P may lie
    // beyond all that smoothing can reach).
    const double xmax = std::log(StrongestUsefulWeight(A()) / e.MCDalphascale);
    for (int k = 0; k < 100 && fhi < 0 && xhi < xmax; ++k) {
      xhi = std::min(xhi + 1, xmax);
      fhi = Objective(xhi);
    }
    double xstar = xhi;
    if (fhi < 0) {
      // Even the strongest smoothing tried stays within the allowed ratio: that smoothest
      // solution is the one the confidence level accepts.
      // A prior peak far above the column's guide is the usual cause: it is named.
      // A ratio typed as P is named with the ratio the smoothest solution reaches.
      std::string text = std::string("regularization: the target chi-square ratio is not reached even at the "
                                     "largest weight; the most strongly regularized solution is kept") +
                         PriorPeaksAboveGuide();
      if (P > 1)
        text += plat::CFormat("\nP: the chi-square ratio %g lies above the %.4g that the most strongly "
                              "regularized solution reaches",
                              P, lastRatio);
      plat::MessageBox(text.c_str(), "ATTENTION", plat::MB_OK, false);
    } else {
      const BrentOutcome out =
          BrentIterateKnownEnds([this](double v) { return Objective(v); }, xlo, flo, xhi, fhi,
                                (ratio - 1) * 0.001, 2.0e-8, 300, [] {});
      xstar = out.root;
      if (!out.converged) {
        ErrorMessage("Maximum number of iterations exceeded in zbrent", 0);
        xstar = 0.0;
      }
    }
    Objective(xstar);
    if (lastFailed) return false;
    e.MCDalphaopt = std::exp(xstar);
    e.MCDCurrentSOSQ = PBBoth(e) && !global ? e.MCDCurrentSOSQ : SOSQ();
    return true;
  }
};

}  // namespace

const char* const kRegularizationNotPossible =
    "regularization not possible: the data are fitted exactly, the smallest weight already "
    "exceeds the target chi-square ratio, or the solver failed; solution without regularization";

void CExperiment::MCDMakeRegularizedNormalMatrix(double alpha) {
  CopyMatrix(MCDppAlphaNormalMatrix, MCDppNormalEquationsMatrix, nMCDlist);
  AddPenalty(MCDppAlphaNormalMatrix, alpha);
}
void CExperiment::MCDMakeRegularizedGlobNormalMatrix(double alpha) {
  CopyMatrix(MCDppAlphaGlobNormalMatrix, MCDppGlobNormalEquationsMatrix, nMCDlist);
  AddPenalty(MCDppAlphaGlobNormalMatrix, alpha);
}
void CExperiment::MCDMakeRegularizedNormalMatrix2(double alpha) {
  CopyMatrix(MCDppAlphaNormalMatrix2, MCDppNormalEquationsMatrix2, nMCDlist);
  AddPenalty(MCDppAlphaNormalMatrix2, alpha);
}

double CExperiment::MCDCalculateSOSQ() {
  return Sosq(MCDNormalEquationSumSquareData, MCDpNormalEquationsInhomo,
              MCDppNormalEquationsMatrix, MCDpNormalEquationsSolution, nMCDlist);
}
double CExperiment::MCDGlobCalculateSOSQ() {
  return Sosq(MCDGlobNormalEquationSumSquareData, MCDpGlobNormalEquationsInhomo,
              MCDppGlobNormalEquationsMatrix, MCDpGlobNormalEquationsSolution, nMCDlist);
}

void CExperiment::MCDContiRegularization() { RegForm{*this, false, nMCDlist}.Run(); }
bool MCDContiRegularizationSolved(CExperiment& e) { return RegForm{e, false, nMCDlist}.Run(); }
void CExperiment::MCDGlobContiRegularization() { RegForm{*this, true, nMCDlist}.Run(); }
double CExperiment::MCDRegOptiSim(double x) { return RegForm{*this, false, nMCDlist}.Objective(x); }
double CExperiment::MCDGlobRegOptiSim(double x) {
  return RegForm{*this, true, nMCDlist}.Objective(x);
}
double CExperiment::MCDzbrentRegOptiSim(double x1, double x2, double tol) {
  return RegForm{*this, false, nMCDlist}.Search(x1, x2, tol);
}
double CExperiment::MCDGlobzbrentRegOptiSim(double x1, double x2, double tol) {
  return RegForm{*this, true, nMCDlist}.Search(x1, x2, tol);
}
