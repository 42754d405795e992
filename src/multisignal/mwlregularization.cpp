// The two regularisations of a multi-signal set's global problem and the choice of their
// weights: a total-concentration penalty per chromophore, λ g_c (W_c·x − V_c)², and a
// second-difference (Tikhonov) penalty on each component distribution relative to its prior.
// Both weights are found by a walk in ln(weight) in unit steps and then Brent's method.
#include <cmath>
#include <cstdio>
#include <functional>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "experiments/xperimnt.h"
#include "kit/brent.h"
#include "kit/linsolve.h"
#include "kit/stats.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "multisignal/mwlstate.h"
#include "platform/ui/ui.h"

namespace {

constexpr int kBrentMaxIter = 300;
constexpr double kBrentRelEps = 2.0e-8;

// Brent's root of a trial residual on [x1, x2]. f1 and f2 are the residuals already known at
// the ends (they are not evaluated again). A root that is not bracketed (both ends larger than
// tol and of one sign) is reported and the search goes on. After the iteration limit the
// message is shown and the best point reached is returned.
double BrentRootOfResidual(const std::function<double(double)>& f, double x1, double f1, double x2,
                           double f2, double tol, const char* unbracketed) {
  auto onUnbracketed = [&] {
    if (std::fabs(f1) > tol && std::fabs(f2) > tol) ErrorMessage(unbracketed, 0);
  };
  const BrentOutcome out =
      BrentIterateKnownEnds(f, x1, f1, x2, f2, tol, kBrentRelEps, kBrentMaxIter, onUnbracketed);
  if (!out.converged) ErrorMessage("Maximum number of iterations exceeded in zbrent", 0);
  return out.root;
}

// Element (r, c) of BᵀB for m points, B the (m−2)×m second-difference operator (1, −2, 1);
// r, c = 1..m.
double SecondDifference(int r, int c, int m) {
  // Row j of B covers points j to j + 2, so a product arises only where both r and c lie in that
  // row. For m = 6, element (3, 3) sums 1 + 4 + 1 = 6, element (3, 4) is −4 and element (1, 1) is
  // 1. Elements more than two apart are 0.
  static const double d[3] = {1.0, -2.0, 1.0};
  double s = 0;
  for (int j = 1; j <= m - 2; ++j) {
    const int a = r - j, b = c - j;
    if (a >= 0 && a < 3 && b >= 0 && b < 3) s += d[a] * d[b];
  }
  return s;
}

void RecordIterationLimit(bool atLimit) {
  if (atLimit) {
    // The second flag is decided before the first is set; in the other order a single hit would
    // already count as two.
    if (bHadNNLSProblemOnce) bHadNNLSProblemTwice = true;
    bHadNNLSProblemOnce = true;
    bNNLSProblemPersist = true;
  } else {
    // Persistence follows the latest solve alone, while the other two flags keep what happened
    // since the last clearing.
    bNNLSProblemPersist = false;
  }
}

void ClearIterationRecord() { bHadNNLSProblemOnce = bHadNNLSProblemTwice = bNNLSProblemPersist = false; }

}  // namespace

// ---- solving ----

bool CmwlXSet::SolveRegularized(bool* atLimit) {
  // Solves the pAlphaReg system under the rule that no concentration is negative, and leaves the
  // result in MultiWLpNormalEquationsSolution, where MultiWLCalculateSOSQ and the
  // total-concentration report read it. The caller must have filled that system first.
  const int n = nMultiWLlistalloc;
  double itmax = 0, count = 0;
  double* x = MultiWLpNormalEquationsSolution.data();
  const bool ok = n < 1 || CholNNLS(n, MultiWLNNLSpset.data(), x, MultiWLNNLSgradient.data(),
                                    pMultiWLGlobAlphaRegInhomo.data(), ppMultiWLGlobAlphaRegMatrix.p(),
                                    MultiWLNNLStestb.data(), TempppMultiWLGlobMatrix.p(),
                                    MultiWLNNLStestsol.data(), MultiWLNNLScholsol.data(),
                                    MultiWLNNLScholdiag.data(), &itmax, &count);
  // With no unknowns both counters are still 0 and would compare as a limit reached, hence the
  // test on n.
  const bool limit = n >= 1 && count >= itmax;
  if (atLimit) *atLimit = limit;
  // The solver's fallback for a passive set that is not positive definite may go negative:
  // concentrations stay at 0 or above. At the iteration limit its clipped solution is kept.
  for (int u = 1; u <= n; ++u)
    if (!(x[u] >= 0.0)) x[u] = 0.0;
  // A failure other than the iteration limit clears the solution, so no half-finished
  // concentrations reach a later step.
  if (!ok && !limit) {
    for (int u = 1; u <= n; ++u) x[u] = 0.0;
    return false;
  }
  return true;
}

void CmwlXSet::ProgressText(const char* text) const {
  if (hdcnormEQ) CLDrawProgressText(hdcnormEQ, 10, 490, text);
}

void CmwlXSet::IterationRecordMessage() const {
  // The three flags describe the solves since the last ClearIterationRecord; without a hit no
  // message appears.
  if (!bHadNNLSProblemOnce) return;
  const char* form = bHadNNLSProblemTwice
                         ? (bNNLSProblemPersist ? "set %d: encountered problem in NNLS twice or more, persistent"
                                                : "set %d: encountered problem in NNLS twice or more, but "
                                                  "disappeared after converging")
                         : (bNNLSProblemPersist ? "set %d: encountered problem in NNLS once, persistent"
                                                : "set %d: encountered problem in NNLS once, but disappeared "
                                                  "after converging");
  char text[160];
  std::snprintf(text, sizeof text, form, setnb);
  plat::MessageBox(text, "ERROR DURING REGULARIZATION", plat::MB_OK, false);
}

// ---- the penalties ----

double CmwlXSet::TotalConcPenaltyScale() const {
  // Gives the penalty the size of the data term: for each experiment the sum of squared weights
  // times the mean diagonal of its normal equations, added over the set. Squared weights summing
  // to 2 and diagonals 3 and 5 contribute 2 · 4 = 8. The total-concentration weight thus keeps its
  // meaning when the amount of data or the extinction changes.
  double F = 0;
  const int n = nMultiWLlistalloc;
  for (int i = 1; i <= NMULTIWLVEL; ++i) {
    const CExperiment* e = ppmwlX[i];
    if (!e || !e->pMultiWLLocExtinctionInh || !e->MCDppNormalEquationsMatrix) continue;
    double tE = 0, tA = 0;
    for (int u = 1; u <= n && u <= e->nMultiWLAlloc; ++u)
      tE += e->pMultiWLLocExtinctionInh[u] * e->pMultiWLLocExtinctionInh[u];
    // A fluorescence set weighs its unknowns by their fluorophore counts.
    if (bFlo && e->ppMultiWLLocExtinctionMat)
      for (int u = 1; u <= n && u <= e->nMultiWLAlloc; ++u)
        for (int w = 1; w <= e->nmultiwl; ++w)
          tE += e->ppMultiWLLocExtinctionMat[u][w] * e->ppMultiWLLocExtinctionMat[u][w];
    for (int k = 1; k <= nMCDlist; ++k) tA += e->MCDppNormalEquationsMatrix[k][k];
    F += nMCDlist > 0 ? tE * tA / nMCDlist : 0.0;
  }
  return F;
}

void CmwlXSet::AddTotalConcPenalty(MWLMatrix& A, std::vector<double>& b, double alpha) {
  // A negative weight switches the penalty off, and without count weights there is nothing to
  // constrain.
  if (alpha < 0 || ppdMultiWLTotalConcsCountWeights.size() < NMAXWL) return;
  const int n = nMultiWLlistalloc;
  // The strength is shared among the signals: weight 1, scale 600 and 3 signals give λ = 600 ·
  // 0.01 / 3 = 2.
  const double lambda = alpha * TotalConcPenaltyScale() * 0.01 / NMULTIWLVEL;
  for (int c = 1; c <= NMULTIWLVEL; ++c) {
    const double* W = ppdMultiWLTotalConcsCountWeights[c];
    const double g = lambda * pMultiWLTotalConcVecGamma[c];
    const double V = pMultiWLTotalConcVec[c];
    // A target of 0 means none: that chromophore's total is left free, as in the defect.
    if (V == 0) continue;
    for (int u = 1; u <= n; ++u) {
      if (W[u] == 0) continue;
      // Minimising g (W·x − V)² adds g V W to the right side and g W Wᵀ to the matrix. With g = 1,
      // W = (1, 2) and V = 3 the right side gains (3, 6) and the matrix rows gain (1, 2) and (2,
      // 4).
      b[u] += g * V * W[u];
      double* a = A[u];
      for (int v = 1; v <= n; ++v) a[v] += g * W[u] * W[v];
    }
  }
}

void CmwlXSet::AddTikhonov(MWLMatrix& A, double areg) {
  if (areg == 0) return;
  const std::vector<MWLUnknown> order = MWLUnknownOrder();
  const int n = static_cast<int>(order.size()) - 1;
  const int npts[] = {0, nMCDspecies1, nMCDspecies2, nMCDspecies3};
  const int ncomp[] = {0, NMWLCONT1, NMWLCONT2, NMWLCONT3};
  for (int w = 1; w <= NMULTIWLVEL; ++w)
    for (int k = 1; k <= 3; ++k) {
      const int m = npts[k];
      // Component w must exist in segment k, and distributions of 5 points or fewer are left
      // unsmoothed.
      if (ncomp[k] < w || m <= 5) continue;
      int first = 0;
      // Finds where the block of this component starts; its m points are then addressed as
      // consecutive unknowns from there.
      for (int u = 1; u <= n && !first; ++u)
        if (order[u].seg == k && order[u].rank == w) first = u;
      // A block reaching beyond the allocated unknowns is skipped, as the additions below would
      // write outside the matrix.
      if (!first || first + m - 1 > nMultiWLlistalloc) continue;
      const double* Q = MWLMappedPrior(k, w);
      // Only elements up to two off the diagonal are visited, because the second-difference
      // product is 0 elsewhere.
      for (int r = 1; r <= m; ++r)
        for (int c = r - 2 < 1 ? 1 : r - 2; c <= m && c <= r + 2; ++c) {
          // Dividing by the prior at both points penalises the curvature of x/Q instead of x: a
          // distribution proportional to its prior costs nothing. Without a prior the divisor is
          // 1, and plain curvature counts.
          const double q = Q ? Q[r] * Q[c] : 1.0;
          A[first + r - 1][first + c - 1] += areg * SecondDifference(r, c, m) / q;
        }
    }
}

void CmwlXSet::AddTotalConcConstraintsToGlobalMultiWLMatrix(double ctotalphainput) {
  const int n = nMultiWLlistalloc;
  // Starts from a fresh copy of the data terms, so repeated calls replace the earlier penalty and
  // do not add to it. The _MC pair made here is the base on which
  // MultiWLMakeRegularizedNormalMatrix_MC puts the smoothing.
  for (int u = 1; u <= n; ++u) {
    pMultiWLGlobInhomo_MC[u] = pMultiWLGlobInhomo[u];
    for (int v = 1; v <= n; ++v) ppMultiWLGlobMatrix_MC[u][v] = ppMultiWLGlobMatrix[u][v];
  }
  AddTotalConcPenalty(ppMultiWLGlobMatrix_MC, pMultiWLGlobInhomo_MC, ctotalphainput);
}

void CmwlXSet::MultiWLMakeRegularizedNormalMatrixTotalConc(double ctotalphainput) {
  const int n = nMultiWLlistalloc;
  // Writes straight into the system that SolveRegularized reads and leaves the _MC pair alone, so
  // trial weights do not disturb the base of the Tikhonov step.
  for (int u = 1; u <= n; ++u) {
    pMultiWLGlobAlphaRegInhomo[u] = pMultiWLGlobInhomo[u];
    for (int v = 1; v <= n; ++v) ppMultiWLGlobAlphaRegMatrix[u][v] = ppMultiWLGlobMatrix[u][v];
  }
  AddTotalConcPenalty(ppMultiWLGlobAlphaRegMatrix, pMultiWLGlobAlphaRegInhomo, ctotalphainput);
}

void CmwlXSet::MultiWLMakeRegularizedNormalMatrix_MC(double areg) {
  const int n = nMultiWLlistalloc;
  // Copies the _MC pair, so AddTotalConcConstraintsToGlobalMultiWLMatrix has to have filled it
  // with the wanted weight beforehand. An areg of 0 gives the system without smoothing.
  for (int u = 1; u <= n; ++u) {
    pMultiWLGlobAlphaRegInhomo[u] = pMultiWLGlobInhomo_MC[u];
    for (int v = 1; v <= n; ++v) ppMultiWLGlobAlphaRegMatrix[u][v] = ppMultiWLGlobMatrix_MC[u][v];
  }
  AddTikhonov(ppMultiWLGlobAlphaRegMatrix, areg);
}

void CmwlXSet::MultiWLAddTikhTermsToRegularizedNormalMatrix(double areg) {
  // Adds to whatever the system holds; it must follow a fresh
  // MultiWLMakeRegularizedNormalMatrixTotalConc, or smoothing from earlier trials would pile up.
  AddTikhonov(ppMultiWLGlobAlphaRegMatrix, areg);
}

// ---- the variance-ratio target ----

bool CmwlXSet::VarianceRatioTarget(double* tol) {
  // Sets how far the sum of squares may rise over the best fit. A P above 1 is used as that ratio
  // directly; otherwise the ratio is derived from P, the data points of the whole set and the
  // number of unknowns.
  const double P = MCDWPval;
  double ratio;
  if (P > 1) {
    plat::MessageBox("P > 1 => interpreting P value as chi-square ratio", "", plat::MB_OK, false);
    ratio = P;
  } else {
    double N = 0;
    for (int i = 1; i <= NMULTIWLVEL; ++i)
      if (ppmwlX[i]) N += ppmwlX[i]->MCDNEntot;
    MultiWLdegfree1 = MultiWLdegfree2 = N;
    const int n = nMultiWLlistalloc;
    ratio = AcceptableVarianceAltFlexPointsParams(P, N, n < N ? n : 1);
  }
  // The search tolerance is a thousandth of the allowed rise: a ratio of 1.05 gives 0.05 · 0.001 =
  // 0.00005.
  MultiWLAdjustToVarianceRatio = ratio;
  *tol = (ratio - 1) * 0.001;
  return true;
}

// ---- Tikhonov ----

double CmwlXSet::MultiWLRegOptiSim(double a) {
  // One trial of the Tikhonov search: a is the logarithm of the strength in units of
  // MultiWLalphascale, and the result is negative while the fit is still better than the target. A
  // ratio of 1.02 against a target of 1.05 returns −0.03. MultiWLsosq0 must already hold the sum
  // of squares of the unsmoothed solution.
  const double alpha = std::exp(a) * MultiWLalphascale;
  // Refits the total-concentration weight for this strength first, because that call also rebuilds
  // the _MC pair which the next statement copies.
  if (bWithMultWLTotalConcReg && bAutoAdjustWLTotalConcTolerance)
    InitialdMultiWLTotalConcRegAlpha = AdjustTotalConcRegGivenTikhonovReg(alpha);
  MultiWLMakeRegularizedNormalMatrix_MC(alpha);
  bool limit = false;
  // A failed solve reports a huge positive residual, as if the strength were far too great, which
  // ends the upward walk in MultiWLContiRegularization.
  if (!SolveRegularized(&limit)) return 1e10;
  RecordIterationLimit(limit);
  const double s = MultiWLCalculateSOSQ();
  if (s == 0) return 0;
  const double r = MultiWLsosq0 > 0 ? s / MultiWLsosq0 : 1.0;
  // The probability serves the progress text only; below a ratio of 1 it is shown as 0.
  const double pest = r >= 1 ? 1 - FProbabilityAltFlexPointsParams(r, MultiWLdegfree1, nMultiWLlistalloc) : 0.0;
  char text[200];
  std::snprintf(text, sizeof text, "set %d: scaling regularization alpha=%f, P = %f (please wait...)",
                setnb, alpha, pest);
  ProgressText(text);
  return r - MultiWLAdjustToVarianceRatio;
}

double CmwlXSet::MultiWLzbrentRegOptiSim(double x1, double x2, double tol) {
  return BrentRootOfResidual([this](double x) { return MultiWLRegOptiSim(x); }, x1,
                             MultiWLRegOptiSim(x1), x2, MultiWLRegOptiSim(x2), tol,
                             "Root must be bracketed in zbrent, try without Tikhonov regularization");
}

void CmwlXSet::MultiWLContiRegularization() {
  const int n = nMultiWLlistalloc;
  MultiWLalphaopt = 0;  // until a strength is found
  // The solution without smoothing comes first: it supplies the reference sum of squares, and it
  // is the result kept wherever the method returns early.
  MultiWLMakeRegularizedNormalMatrix_MC(0);
  if (!SolveRegularized()) return;
  MultiWLsosq0 = MultiWLCurrentSOSQ = MultiWLCalculateSOSQ();
  const double P = MCDWPval;
  // Smoothing needs a P above 0.5 other than 1 and at least 4 unknowns; the latter also keeps the
  // divisor 6n − 12 below positive.
  if (!(P > 0.5 && P != 1 && n >= 4)) {
    if (!bInMCDOpt)
      plat::MessageBox("no regularization:  either P < 0.5, P = 1, or to low resolution", "",
                       plat::MB_OK, false);
    return;
  }
  // Within an optimisation no strength is searched for, and the fit stays unsmoothed.
  if (bInMCDOpt) return;
  double tol = 0;
  VarianceRatioTarget(&tol);
  double trace = 0;
  for (int u = 1; u <= n; ++u) trace += ppMultiWLGlobMatrix[u][u];
  // For a block of n points the second-difference matrix has trace 6 (n − 2), as each of its n − 2
  // rows adds 1 + 4 + 1; for n = 10 that is 48. The quotient therefore gives smoothing and data
  // equal traces at a relative strength of 1.
  MultiWLalphascale = trace / (6.0 * n - 12.0);
  double x1 = std::log(1e-7), x2 = std::log(10.0 * n);
  InitialdMultiWLTotalConcRegAlpha = dMultiWLTotalConcRegAlpha;
  // A data set fitted exactly has no ratio to reach; a first trial above the target (or one
  // the solver failed) leaves nothing to search for. The unregularised solution stays.
  const double r1 = MultiWLsosq0 > 0 ? MultiWLRegOptiSim(x1) : 1.0;
  double f1 = r1, f2 = 0;
  if (r1 > 0) {
    plat::MessageBox(kRegularizationNotPossible, "ERROR DURING REGULARIZATION", plat::MB_OK, false);
    // The trial overwrote the solution, so the unsmoothed one has to be solved again.
    MultiWLMakeRegularizedNormalMatrix_MC(0);
    if (SolveRegularized()) MultiWLCurrentSOSQ = MultiWLCalculateSOSQ();
    return;
  }
  // Steps up by a factor e in strength until the residual turns non-negative. The lower end moves
  // along with its known residual, so the root ends up between x1 and x1 + 1 and neither end needs
  // another solve.
  if (r1 < 0) {
    for (int k = 0; k < 100; ++k) {
      x2 = x1 + 1;
      f2 = MultiWLRegOptiSim(x2);
      if (f2 >= 0) break;
      x1 = x2;
      f1 = f2;
    }
  } else {
    // Here the first trial met the target exactly; the far end is evaluated just to give Brent's
    // method its second point.
    f2 = MultiWLRegOptiSim(x2);
  }
  dMultiWLTotalConcRegAlpha = InitialdMultiWLTotalConcRegAlpha;
  // Drops what the walk recorded, so that the message below speaks of the refinement.
  ClearIterationRecord();
  const double root =
      BrentRootOfResidual([this](double x) { return MultiWLRegOptiSim(x); }, x1, f1, x2, f2, tol,
                          "Root must be bracketed in zbrent, try without Tikhonov regularization");
  // Solves once more at the root, since the last point Brent tried need not be the one returned;
  // the solution and matrices then belong to it.
  MultiWLRegOptiSim(root);
  IterationRecordMessage();
  // Stored in units of MultiWLalphascale: the strength applied is this value times that scale.
  MultiWLalphaopt = std::exp(root);
  MultiWLCurrentSOSQ = MultiWLCalculateSOSQ();
}

// ---- the total-concentration weight ----

bool CmwlXSet::MultiWLRegTotalConcSim(double logtestalpha, double* PResi, double* MResi) {
  // One trial of a total-concentration weight, given as its logarithm. It yields two residuals:
  // the rise of the sum of squares against its target, and the defect of the totals. The result is
  // true when the totals are within tolerance.
  MultiWLMakeRegularizedNormalMatrixTotalConc(std::exp(logtestalpha));
  // Positive only while AdjustTotalConcRegGivenTikhonovReg is searching at a fixed smoothing;
  // other trials run without smoothing.
  if (AddTikhonovRegAlpha > 0) MultiWLAddTikhTermsToRegularizedNormalMatrix(AddTikhonovRegAlpha);
  bool limit = false;
  if (!SolveRegularized(&limit)) return true;
  RecordIterationLimit(limit);
  const double s = MultiWLCalculateSOSQ();
  const double r = MultiWLsosq0 > 0 ? s / MultiWLsosq0 : 1.0;
  *PResi = r - MultiWLAdjustToVarianceRatio;
  // In the nested search this text is left out, as MultiWLRegOptiSim shows its own.
  if (AddTikhonovRegAlpha <= 0) {
    const double pest = r >= 1 ? 1 - FProbabilityAltFlexPointsParams(r, MultiWLdegfree1, nMultiWLlistalloc) : 0.0;
    char text[200];
    std::snprintf(text, sizeof text, "set %d: total conc regularization alpha=%f, P = %f (please wait...)",
                  setnb, std::exp(logtestalpha), pest);
    ProgressText(text);
  }
  *MResi = ReportTotalConcDefectFromTarget();
  // Once the totals are met the variance residual is set to 0, so it can no longer steer the
  // search.
  if (*MResi <= 0) *PResi = 0;
  return *MResi <= 0;
}

double CmwlXSet::MultiWLzbrentRegTotalConcSim(double x1, double x2, double tol, int OptiID) {
  double P = 0, M = 0;
  auto f = [&](double x) {
    MultiWLRegTotalConcSim(x, &P, &M);
    // OptiID 2 looks for the zero of the totals' defect; 1 and 3 look for that of the variance
    // residual.
    return OptiID == 2 ? M : P;
  };
  const double f1 = f(x1), f2 = f(x2);
  const double root = BrentRootOfResidual(f, x1, f1, x2, f2, tol, "Root must be bracketed in zbrent");
  // Repeats the trial at the root so that the stored solution matches the returned weight.
  f(root);
  return root;
}

double CmwlXSet::AutoAdjustWLTotalConcRegularization() {
  double weight = dMultiWLTotalConcRegAlpha;
  if (bInMCDOpt || (!bAutoAdjustWLTotalConcRegAlpha && !bAutoAdjustWLTotalConcTolerance)) return weight;
  // First solves without penalty or smoothing. This gives the reference sum of squares and shows
  // whether the totals are already met, in which case the stored weight is applied without a
  // search.
  MultiWLMakeRegularizedNormalMatrixTotalConc(0);
  AddTikhonovRegAlpha = 0;
  if (!SolveRegularized()) return weight;
  MultiWLsosq0 = MultiWLCurrentSOSQ = MultiWLCalculateSOSQ();
  if (ReportTotalConcDefectFromTarget() > 0) {
    double tol = 0;
    VarianceRatioTarget(&tol);
    double P = 0, M = 0, P2 = 0, M2 = 0;
    ClearIterationRecord();
    // Starts 3 units of ln below the stored weight, about a twentieth of it: a weight of 1 starts
    // at −3, that is 0.05.
    double x = weight > 0 ? std::log(weight) - 3 : -10.0;
    MultiWLRegTotalConcSim(x, &P, &M);
    double x2 = x;
    const bool alsoP = bAutoAdjustWLTotalConcRegAlpha;
    bool bracket = false;
    // Goes down when the totals are met with room to spare or the fit is already too poor, and up
    // otherwise, until one of the residuals changes side.
    if (M < 0 || (alsoP && P > 0)) {
      for (int k = 0; k < 20; ++k) {
        x2 = x - 1;
        MultiWLRegTotalConcSim(x2, &P2, &M2);
        if (M2 >= 0 || (alsoP && P2 < 0)) {
          // Sets x to the end one step from x2, so the two ends enclose the change just found.
          x = x2 + 1;
          bracket = true;
          break;
        }
        x = x2, P = P2, M = M2;
      }
    } else {
      for (int k = 0; k < 30; ++k) {
        x2 = x + 1;
        MultiWLRegTotalConcSim(x2, &P2, &M2);
        if (M2 < 0 || (alsoP && P2 > 0)) {
          x = x2 - 1;
          bracket = true;
          break;
        }
        x = x2, P = P2, M = M2;
      }
    }
    // Picks the residual that changes sign between the ends. P from −0.02 to 0.01 with M from 0.3
    // to 0.2 selects 1, the variance; a change in M alone selects 2. When both or neither change,
    // 3 also follows the variance.
    int OptiID = 2;
    if (alsoP) {
      if (P * P2 < 0 && M * M2 > 0) OptiID = 1;
      else if (P * P2 >= 0 && M * M2 < 0) OptiID = 2;
      else OptiID = 3;
    }
    double root = x;
    if (!bracket) {
      plat::MessageBox("sorry, MC constraint seems impossible to satisfy", "ERROR DURING REGULARIZATION",
                       plat::MB_OK, false);
    } else {
      root = MultiWLzbrentRegTotalConcSim(x, x2, tol, OptiID);
    }
    weight = std::exp(root);
    dMultiWLTotalConcRegAlpha = weight;
    IterationRecordMessage();
  }
  MakeGlobalMultiWLMatrix();
  // The trials touched only the system being solved; the chosen weight enters the _MC pair here,
  // from which MultiWLContiRegularization goes on.
  AddTotalConcConstraintsToGlobalMultiWLMatrix(weight);
  return weight;
}

double CmwlXSet::AdjustTotalConcRegGivenTikhonovReg(double Tikhalpha) {
  if (bInMCDOpt || !bAutoAdjustWLTotalConcTolerance) return InitialdMultiWLTotalConcRegAlpha;
  MultiWLMakeRegularizedNormalMatrixTotalConc(InitialdMultiWLTotalConcRegAlpha);
  AddTikhonovRegAlpha = Tikhalpha;
  MultiWLAddTikhTermsToRegularizedNormalMatrix(Tikhalpha);
  if (std::fabs(ReportTotalConcDefectFromTarget()) > 1e-6) {
    double tol = (MultiWLAdjustToVarianceRatio - 1) * 0.001;
    double P = 0, M = 0, P2 = 0, M2 = 0;
    ClearIterationRecord();
    // Begins at the last weight used, as neighbouring Tikhonov trials tend to need similar
    // weights; without one it begins at −10.
    double x = InitialdMultiWLTotalConcRegAlpha > 0 ? std::log(InitialdMultiWLTotalConcRegAlpha) : -10.0;
    MultiWLRegTotalConcSim(x, &P, &M);
    double x2 = x;
    bool kept = false, bracket = false;
    // A negative defect means the weight is stronger than needed, so it is lowered until the
    // totals just miss the tolerance; otherwise it is raised until they meet it.
    if (M < 0) {
      for (int k = 0; k < 30; ++k) {
        x2 = x - 1;
        MultiWLRegTotalConcSim(x2, &P2, &M2);
        // The point before this step was already close enough to the tolerance limit, so it is
        // kept and no refinement follows.
        if (std::fabs(M) < tol) { kept = true; break; }
        if (M2 >= 0) { x = x2 + 1; bracket = true; break; }
        // Stops lowering at weights below exp(−20), about 2e-9, and keeps the point reached.
        if (x < -20) { kept = true; break; }
        x = x2, P = P2, M = M2;
      }
    } else {
      for (int k = 0; k < 30; ++k) {
        x2 = x + 1;
        MultiWLRegTotalConcSim(x2, &P2, &M2);
        if (std::fabs(M) < tol) { kept = true; break; }
        if (M2 < 0) { x = x2 - 1; bracket = true; break; }
        x = x2, P = P2, M = M2;
      }
    }
    // Refines on the totals' defect alone, and only between ends that enclose its zero; otherwise
    // the last point of the walk is the answer.
    const double root = kept || !bracket ? x : MultiWLzbrentRegTotalConcSim(x, x2, tol, 2);
    dMultiWLTotalConcRegAlpha = std::exp(root);
    // Reset so that later trials of the total-concentration weight do not inherit this smoothing.
    AddTikhonovRegAlpha = 0;
    IterationRecordMessage();
  }
  // Leaves the _MC pair holding the new weight, ready for MultiWLRegOptiSim to copy and smooth.
  AddTotalConcConstraintsToGlobalMultiWLMatrix(dMultiWLTotalConcRegAlpha);
  return dMultiWLTotalConcRegAlpha;
}
