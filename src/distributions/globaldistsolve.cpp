// Solve of the global distribution: alternation of experiment amplitudes and non-negative
// least squares, then a Levenberg-Marquardt refinement that keeps the distribution positive
// (step to the constraint, subspace steps, deleted directions), for the plain, Tikhonov and
// maximum-entropy objectives.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "experiments/xpcollection.h"
#include "distributions/mixcontidisc.h"
#include "distributions/progresstext.h"
#include "experiments/xperimnt.h"
#include "kit/linsolve.h"
#include "kit/nnls_chol.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "shell/windowcommands.h"

double TikhAlpha = 0, MaxEntLambda = 0;
double mrqalamda = -1, MLtestsosq = 0, distochisq = 0;
double mrqstandardtolerance = 1e-9, mrqtolerance = 1e-9;
bool mrqgotoconstraint = true, mrqMakeNextStepInSubspace = false;
double mrqapproachconstraintfact = 0.9, minstepfact = 1.0;
bool MLbconverged = false, MLbsecondconverged = false;
double AverageSolution = 0, MaxEntSumSolution = 0, Entropy = 0;
int MaxEntmaxiter = 100, MaxEntItercount = 0;
long DistSolveInnerSteps = 0;
double DistSolveWork = 0;

namespace {

int N() { return nDistribSpecies; }

void PollKey() {
  if (!BKBINTERRUPT && WinKbHit()) BKBINTERRUPT = true;
}

// `work` multiply-adds of the solve about to be done; the keyboard is read whenever KeyPollWork
// of them were counted since the last read (the first call reads it): true once the solve should
// end.
bool KeyStopsAfter(double work) {
  static double pending = HUGE_VAL;
  if (BKBINTERRUPT) return true;
  DistSolveWork += work;
  pending += work;
  if (pending >= KeyPollWork) {
    pending = 0;
    PollKey();
  }
  return BKBINTERRUPT;
}

// One inner iteration of `work` multiply-adds (globaldist.h); true once the solve should end.
bool KeyStopsSolve(double work) {
  ++DistSolveInnerSteps;
  return KeyStopsAfter(work);
}

double Squared(int n) { return static_cast<double>(n) * n; }

bool TikhonovOn() { return !bMaxEntRegularization && TikhAlpha > 0; }

double Mean(const double* c) {
  double s = 0;
  for (int i = 1; i <= N(); ++i) s += c[i];
  return N() > 0 ? s / N() : 0.0;
}

// Amplitudes of a trial distribution. With a regularisation term the first amplitude is held at
// 1 and the distribution is not rescaled: the term is not invariant to the scale of c, and the
// gradient and curvature describe the objective at c itself, not at a rescaled copy (stepping
// with the one and judging the other made the maximum-entropy refinement reject every step
// near its minimum and stop far from it). The distribution is normalised once at the end.
void TrialAmplitudes(double* c) {
  if (bMaxEntRegularization || TikhonovOn()) {
    CalculateExpAmplitudeFromGlobalDistribution(testAmplitudes, c, false);
    testAmplitudes[1] = 1;
  } else {
    CalculateExpAmplitudeFromGlobalDistribution(testAmplitudes, c, true);
  }
}

}  // namespace

void DisplayOptimizationStatus(const char* text, double sosq) {
  if (!hdcnormEQ) return;
  char line[200];
  std::snprintf(line, sizeof line, "optimizing %s sosq = %f", text, sosq);
  DistProgressText(hdcnormEQ, 10, 100, line);
}

void SolveExpAmpandGlobDist(double* A, double* c) {
  const int n = N();
  TikhAlpha = 0;
  if (bMaxEntRegularization) {
    mrqgotoconstraint = false;
    for (int i = 1; i <= n; ++i)
      if (c[i] <= 0) c[i] = AverageSolution * 1e-7;
  } else {
    MaxEntLambda = 0;
    mrqgotoconstraint = true;
    mrqtolerance = mrqstandardtolerance;
    MakeGlobalNormalEquations(A);
    double sold = CalculateGlobalNormalEqSOSQ(A, c);
    for (int pass = 1; pass <= 10 && !BKBINTERRUPT; ++pass) {
      CalculateExpAmplitudeFromGlobalDistribution(A, c, true);
      CalculateDistConstantC(A, c, 0);
      const double snew = CalculateGlobalNormalEqSOSQ(A, c);
      if (std::fabs(snew - sold) < 1e-10) break;
      sold = snew;
    }
    if (BKBINTERRUPT) return;  // a key: the distribution stays where the solve ended
    AverageSolution = Mean(c);
  }
  CalculateExpAmplitudeFromGlobalDistribution(A, c, true);
  MarquardLevenbergSolveDist(A, c);
}

// The keyboard is read between the passes and along the rows, as in MaxEntmrqcof; a key leaves
// the curvature unfinished (no step follows).
void InitializeCurvature(double* A, double* c) {
  const int n = N();
  const double rows = static_cast<double>(n) * iMappedMaxExp;
  if (KeyStopsAfter(rows * n)) return;
  MakeGlobalNormalEquations(A);
  if (KeyStopsAfter(rows * n)) return;
  CalculateExpAmpGradients(c);
  for (int k = 1; k <= n; ++k) {
    if (KeyStopsAfter(kKeyPollTouchWork * k)) return;  // the first touch of the curvature
    for (int l = 1; l <= k; ++l) MLCurvatureAlpha[k][l] = ppGlobalNormalEquationsMatrix[k][l];
  }
  std::vector<double> T(static_cast<size_t>(n) + 1);
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    const CExperiment& x = *ppMappedExperiments[e];
    const double* G = ExpAmpGradient[e];
    const double* b = x.pNormalEquationsInhomo;
    const double s = sumsummmuffsigma[e], a = A[e];
    for (int k = 1; k <= n; ++k) {
      if (KeyStopsAfter(n)) return;
      double mc = 0;
      for (int q = 1; q <= n; ++q) mc += x.ppNormalEquationsMatrix[k][q] * c[q];
      T[k] = 2 * mc;
    }
    for (int k = 1; k <= n; ++k) {
      if (KeyStopsAfter(k)) return;
      for (int l = 1; l <= k; ++l)
        MLCurvatureAlpha[k][l] += -G[k] * b[l] - G[l] * b[k] + G[k] * G[l] * s + a * G[k] * T[l] +
                                  a * G[l] * T[k];
    }
  }
  if (TikhonovOn())
    for (int k = 1; k <= n; ++k) {
      if (KeyStopsAfter(k)) return;
      for (int l = 1; l <= k; ++l) MLCurvatureAlpha[k][l] += TikhAlpha * ppSquareSecondDerivMatrix[k][l];
    }
  for (int k = 1; k <= n; ++k) {
    if (KeyStopsAfter(kKeyPollTouchWork * (n - k))) return;  // a column across the rows
    for (int l = k + 1; l <= n; ++l) MLCurvatureAlpha[k][l] = MLCurvatureAlpha[l][k];
  }
}

void MaxEntmrqcof(double* c, double** curvature, double* gradient, double* chisq) {
  const int n = N();
  PollKey();
  const bool maxent = bMaxEntRegularization;
  double h = 0;
  if (maxent) {
    for (int i = 1; i <= n; ++i) {
      if (c[i] <= 1e-14) c[i] = 1e-14;
      MLlogsolution[i] = std::log(c[i] / MaxEntSumSolution);
    }
    h = MaxEntLambda / 2;
  }
  // Each pass below is some n² multiply-adds per experiment (seconds at a few thousand nodes on a
  // loaded machine): the keyboard is read between them and along their rows, and a key leaves
  // the sums unfinished (the callers take no step then).
  const double rows = static_cast<double>(n) * iMappedMaxExp;
  if (KeyStopsAfter(rows * n)) return;
  TrialAmplitudes(c);
  if (KeyStopsAfter(rows * n)) return;
  MakeGlobalNormalEquations(testAmplitudes);
  if (KeyStopsAfter(rows * n)) return;
  CalculateExpAmpGradients(c);
  const double* A = testAmplitudes;
  std::vector<std::vector<double>> Mc(static_cast<size_t>(iMappedMaxExp) + 1);
  std::vector<double> cb(static_cast<size_t>(iMappedMaxExp) + 1, 0.0);
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    const CExperiment& x = *ppMappedExperiments[e];
    Mc[e].assign(static_cast<size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k) {
      if (KeyStopsAfter(n)) return;
      double s = 0;
      for (int q = 1; q <= n; ++q) s += x.ppNormalEquationsMatrix[k][q] * c[q];
      Mc[e][k] = s;
      cb[e] += c[k] * x.pNormalEquationsInhomo[k];
    }
  }
  for (int k = 1; k <= n; ++k) {
    if (KeyStopsAfter(TikhonovOn() ? n + iMappedMaxExp : iMappedMaxExp)) return;
    double beta = pGlobalNormalEquationsInhomo[k];
    double curv = ppGlobalNormalEquationsMatrix[k][k];
    for (int e = 1; e <= iMappedMaxExp; ++e) {
      const CExperiment& x = *ppMappedExperiments[e];
      const double G = ExpAmpGradient[e][k], s = sumsummmuffsigma[e], a = A[e];
      beta -= a * G * s + a * a * Mc[e][k] - G * cb[e];
      curv += -2 * G * x.pNormalEquationsInhomo[k] + G * G * s + 4 * a * G * Mc[e][k];
    }
    if (TikhonovOn()) {
      double sc = 0;
      for (int m = 1; m <= n; ++m) sc += c[m] * ppSquareSecondDerivMatrix[m][k];
      beta -= TikhAlpha * sc;
      curv += TikhAlpha * ppSquareSecondDerivMatrix[k][k];
    }
    if (maxent) {
      beta -= h * (MLlogsolution[k] + 1);
      curv += h / c[k];
    }
    gradient[k] = beta;
    curvature[k][k] = curv;
  }
  double chi = GlobalNormalEquationsSumSquareData;
  for (int e = 1; e <= iMappedMaxExp; ++e)
    chi += A[e] * A[e] * sumsummmuffsigma[e] - 2 * A[e] * cb[e];
  if (TikhonovOn()) {
    double csc = 0;
    for (int k = 1; k <= n; ++k) {
      if (KeyStopsAfter(n)) return;
      for (int l = 1; l <= n; ++l) csc += c[k] * ppSquareSecondDerivMatrix[k][l] * c[l];
    }
    chi += TikhAlpha * csc;
  }
  if (maxent) {
    double s = 0;
    for (int i = 1; i <= n; ++i) s += c[i] * MLlogsolution[i];
    Entropy = -s;
    chi += MaxEntLambda * s;
  }
  *chisq = chi;
}

namespace {

// Pivot of a direction relative to its diagonal element below which the direction lies in the
// span of the others to working precision (a grid node without support of its own in the data
// and the regularisation).
const double kStepPivotTol = 1e3 * DBL_EPSILON;
// The least fall of the objective, relative to it, that freeing a held component may promise
// (some hundred roundings of a sum of squares).
const double kEnterGain = 64 * DBL_EPSILON;

// The damped step system, factorised once per step over the directions that carry information
// of their own: a direction whose pivot vanishes (no data support, or a column dependent on the
// others) or turns negative gets no step of its own. The directions that a step may have to
// block (candidates) enter the factor last, so that blocking some of them only takes the
// factor's tail off and adds the others back, in place of a new factorisation.
class StepSystem {
 public:
  explicit StepSystem(int n) : chol_(n), blocked_(static_cast<size_t>(n) + 1, 0), n_(n) {}
  int Size() const { return n_; }
  // candidate(i): direction i may be blocked later.
  template <typename Candidate>
  void Factorise(double** covar, Candidate candidate) {
    chol_.Clear();
    tail_.clear();
    std::fill(blocked_.begin(), blocked_.end(), 0);
    // Each column added costs up to n² operations: a key ends the factorisation (the step is
    // then not taken).
    for (int i = 1; i <= n_; ++i)
      if (!candidate(i)) {
        if (KeyStopsSolve(Squared(n_))) return;
        Add(covar, i);
      }
    for (int i = 1; i <= n_; ++i)
      if (candidate(i)) {
        if (KeyStopsSolve(Squared(n_))) return;
        tail_.push_back(i);
        Add(covar, i);
      }
  }
  void Block(const std::vector<int>& directions, double** covar) {
    for (int d : directions) blocked_[d] = 1;
    size_t first = tail_.size();
    for (size_t j = 0; j < tail_.size(); ++j)
      if (blocked_[tail_[j]]) {
        first = j;
        break;
      }
    // Off the end of the factor, last first (no rotations), then back what stays.
    for (size_t j = tail_.size(); j > first; --j) chol_.Remove(tail_[j - 1]);
    for (size_t j = first; j < tail_.size(); ++j) Add(covar, tail_[j]);
  }
  void Solve(const double* rhs, double* da) { chol_.Solve(rhs, da, n_); }

 private:
  void Add(double** covar, int i) {
    if (!blocked_[i] && covar[i][i] != 0.0) chol_.Add(covar, i, kStepPivotTol);
  }
  PassiveCholesky chol_;
  std::vector<char> blocked_;
  std::vector<int> tail_;
  int n_;
};

// The subspace scheme's step when the full step leaves the positive side or a subspace step is
// pending: every direction that the step would move the wrong way is blocked at once and the
// step solved again (a blocked direction has no step, da = 0, and so stays allowed); then the
// step goes to a fraction of the way to the nearest constraint, and a component that would
// reach it within 1 % of the step is left out of the next step. False: a component already
// negative would cross zero (no step).
bool SubspaceStep(StepSystem& step, const double* a, double* da, double* atry) {
  const int n = N();
  auto allowed = [&](int i) {
    return (a[i] > 1e-14 || da[i] >= 0) &&
           (!mrqMakeNextStepInSubspace || MLsubspacedimensions[i] != 0 || da[i] >= 0);
  };
  std::vector<int> blocked;
  for (int guard = 0; guard <= n; ++guard) {
    if (KeyStopsSolve(Squared(n))) return false;
    blocked.clear();
    for (int i = 1; i <= n; ++i) {
      MLigooddirections[i] = allowed(i) ? 1 : 0;
      if (!MLigooddirections[i]) blocked.push_back(i);
    }
    if (blocked.empty()) break;
    step.Block(blocked, MLmrqcovar);
    step.Solve(MaxEntMrqOneda, da);
  }
  minstepfact = 1;
  for (int i = 1; i <= n; ++i) atry[i] = a[i] + da[i];
  const bool pending = mrqMakeNextStepInSubspace;
  mrqMakeNextStepInSubspace = false;
  for (int i = 1; i <= n; ++i) {
    if (!pending) MLsubspacedimensions[i] = 1;
    if (atry[i] > 0) continue;
    if (a[i] < 0) return false;
    const double t = std::fabs(a[i] / da[i]);
    if (t < 0.01) {
      MLsubspacedimensions[i] = 0;
      mrqMakeNextStepInSubspace = true;
    }
    if (t < minstepfact) minstepfact = t;
  }
  if (minstepfact > 0.01)
    mrqMakeNextStepInSubspace = false;
  else
    minstepfact *= mrqapproachconstraintfact;
  for (int i = 1; i <= n; ++i) atry[i] = a[i] + minstepfact * da[i];
  return true;
}

// The step of the step-to-constraint scheme: x ≥ 0 minimising the quadratic model
// q(x) = ½(x − a)ᵀC(x − a) − βᵀ(x − a) of the damped step system, by an active-set walk from
// x = a: the model's minimiser over the free components is the trial; the walk goes toward it
// until a free component reaches zero, which is then held there, and goes on until the trial is
// feasible; then the held component whose model gradient points most into the feasible side is
// freed, until none does. Components at zero (≤ 1e-14) start held; a direction whose pivot
// vanishes or turns negative gets no step of its own, as in the plain step. Stopping the step at
// the first component that reaches zero settled one component per step of the refinement: a
// distribution with a hundred components at zero took a hundred steps, more than the
// refinement's step limit allows at two hundred nodes. A held component is freed only where
// freeing it alone would lower the model by more than kEnterGain of the objective: at the
// non-negative optimum of a grid of thousands of nearly alike nodes, the gradients' rounding
// freed them by the thousand, each pass costing the grid's size times the free set, to lower
// the objective by 1e-22 of itself, far below what its evaluation resolves.
class BoundedModelStep {
 public:
  explicit BoundedModelStep(int n)
      : chol_(n), state_(static_cast<size_t>(n) + 1), stuck_(static_cast<size_t>(n) + 1),
        r_(static_cast<size_t>(n) + 1), u_(static_cast<size_t>(n) + 1), n_(n) {}
  int Size() const { return n_; }

  // x[1..n]: the constrained minimiser of the model. False when a component of a is negative
  // (no feasible start; no step). `objective`: its value at a.
  bool Run(const double* a, double** C, const double* beta, double* x, double objective) {
    chol_.Clear();
    gainFloor_ = 2 * kEnterGain * std::fabs(objective);
    for (int i = 1; i <= n_; ++i) {
      if (a[i] < 0) return false;
      // The start's factor: each component entering costs up to n² operations.
      if (KeyStopsSolve(Squared(n_))) return false;
      x[i] = a[i];
      stuck_[i] = 0;
      state_[i] = a[i] <= 1e-14 ? kHeld : Enter(C, i) ? kFree : kNoStep;
    }
    // Each pass either holds one more component or frees one; the model falls with every
    // change, so no set recurs in exact arithmetic. The guard stops rounding from cycling.
    for (int guard = 0; guard <= 4 * n_ + 10; ++guard) {
      if (KeyStopsSolve(2 * Squared(n_))) return false;  // no step: the solve ends where it is
      Trial(a, C, beta, x);
      double t = 1;
      int blocking = 0;
      for (int i = 1; i <= n_; ++i) {
        if (state_[i] != kFree || u_[i] >= 0) continue;
        const double den = x[i] - u_[i];
        const double ratio = den > 0 ? x[i] / den : 0.0;
        if (ratio < t) {
          t = ratio;
          blocking = i;
        }
      }
      if (blocking) {
        for (int i = 1; i <= n_; ++i)
          if (state_[i] == kFree) x[i] += t * (u_[i] - x[i]);
        for (int i = 1; i <= n_; ++i)
          if (state_[i] == kFree && (i == blocking || x[i] <= 0)) Hold(i, x);
        continue;
      }
      for (int i = 1; i <= n_; ++i)
        if (state_[i] == kFree) x[i] = u_[i];
      const int t_in = MostAttractedHeld(a, C, beta, x);
      if (!t_in) return true;
      if (!Enter(C, t_in)) {
        state_[t_in] = kNoStep;
        continue;
      }
      state_[t_in] = kFree;
      Trial(a, C, beta, x);
      if (u_[t_in] <= x[t_in]) {  // rounding: the model does not lift it after all
        Hold(t_in, nullptr);
        stuck_[t_in] = 1;
      }
    }
    return true;
  }
  bool Held(int i) const { return state_[i] != kFree; }

 private:
  enum { kFree, kHeld, kNoStep };

  bool Enter(double** C, int i) {
    return C[i][i] != 0.0 && chol_.Add(C, i, kStepPivotTol) == PassiveCholesky::ADDED;
  }
  void Hold(int i, double* x) {
    chol_.Remove(i);
    state_[i] = kHeld;
    if (x) x[i] = 0;
  }
  // u = the model's minimiser over the free components with the others where x holds them:
  // C_FF (u − a)_F = β_F − C_F,others (x − a)_others.
  void Trial(const double* a, double** C, const double* beta, const double* x) {
    Moved(a, x, true);
    for (int i = 1; i <= n_; ++i) {
      if (state_[i] != kFree) continue;
      double s = beta[i];
      for (int l : moved_) s -= C[i][l] * (x[l] - a[l]);
      r_[i] = s;
    }
    chol_.Solve(r_.data(), u_.data(), n_);
    for (int i = 1; i <= n_; ++i)
      if (state_[i] == kFree) u_[i] += a[i];
  }
  // moved_ = the components where x differs from a (those not free only, with heldOnly): the
  // others add nothing to the model's gradient. A few dozen of thousands of nodes at a sparse
  // distribution, so that each pass costs n times those, not n².
  void Moved(const double* a, const double* x, bool heldOnly) {
    moved_.clear();
    for (int l = 1; l <= n_; ++l)
      if (x[l] != a[l] && !(heldOnly && state_[l] == kFree)) moved_.push_back(l);
  }
  int MostAttractedHeld(const double* a, double** C, const double* beta, const double* x) {
    int best = 0;
    double bestg = 0;
    Moved(a, x, false);
    for (int i = 1; i <= n_; ++i) {
      if (state_[i] != kHeld || stuck_[i]) continue;
      double g = beta[i], mag = std::fabs(beta[i]);
      for (int l : moved_) {
        const double term = C[i][l] * (x[l] - a[l]);
        g -= term;
        mag += std::fabs(term);
      }
      if (g > 16 * DBL_EPSILON * mag && g > bestg && g * g > gainFloor_ * C[i][i]) {
        best = i;
        bestg = g;
      }
    }
    return best;
  }

  PassiveCholesky chol_;
  std::vector<int> state_, stuck_;
  std::vector<double> r_, u_;
  std::vector<int> moved_;
  double gainFloor_ = 0;  // 2 · kEnterGain · the objective at the start
  int n_;
};

}  // namespace

void NonNegativeMaxEntmrqmin(double* a, double** alpha, double* beta, double* chisq,
                             double* alamda) {
  const int n = N();
  PollKey();
  if (*alamda > 1e70) {
    *alamda = 0;
    return;
  }
  if (*alamda < 0) {
    *alamda = 0.001;
    MaxEntmrqcof(a, alpha, beta, chisq);
    if (BKBINTERRUPT) return;  // a key: the sums are unfinished, no step
    distochisq = *chisq;
    for (int i = 1; i <= n; ++i) MLmrqatry[i] = a[i];
  }
  double** covar = MLmrqcovar;
  double* da = MLmrqda;
  for (int j = 1; j <= n; ++j) {
    if (KeyStopsAfter(kKeyPollTouchWork * n)) return;  // no step (the first step touches covar first)
    for (int k = 1; k <= n; ++k) covar[j][k] = alpha[j][k];
    covar[j][j] = alpha[j][j] * (1.0 + *alamda);
    MaxEntMrqOneda[j] = beta[j];
  }
  double* atry = MLmrqatry;
  if (mrqgotoconstraint && *alamda != 0) {
    // One walk kept between steps (its factor's storage grows with the free set).
    static std::unique_ptr<BoundedModelStep> walk;
    if (!walk || walk->Size() != n) walk = std::make_unique<BoundedModelStep>(n);
    if (!walk->Run(a, covar, MaxEntMrqOneda, atry, distochisq)) return;
    for (int i = 1; i <= n; ++i) MLigooddirections[i] = walk->Held(i) ? 0 : 1;
    minstepfact = 1;
  } else {
    // Only a direction at zero, or one held out of a pending subspace step, can be blocked.
    const bool subspace = mrqMakeNextStepInSubspace;
    // One system kept between steps: its factor storage is n² numbers.
    static std::unique_ptr<StepSystem> system;
    if (!system || system->Size() != n) system = std::make_unique<StepSystem>(n);
    StepSystem& step = *system;
    step.Factorise(covar, [&](int i) { return a[i] <= 1e-14 || (subspace && MLsubspacedimensions[i] == 0); });
    if (BKBINTERRUPT) return;
    step.Solve(MaxEntMrqOneda, da);
    if (*alamda == 0) return;
    bool outside = false;
    for (int i = 1; i <= n; ++i) {
      atry[i] = a[i] + da[i];
      if (atry[i] <= 0) outside = true;
    }
    if ((outside || mrqMakeNextStepInSubspace) && !SubspaceStep(step, a, da, atry)) return;
  }
  for (int i = 1; i <= n; ++i)
    if (atry[i] < 1e-20) atry[i] = 1e-20;
  MaxEntmrqcof(atry, covar, da, chisq);
  if (BKBINTERRUPT) return;  // a key: the step is not taken
  if (*chisq > distochisq) {
    *alamda *= 10;
    *chisq = distochisq;
    return;
  }
  *alamda *= 0.1;
  distochisq = *chisq;
  for (int i = 1; i <= n; ++i) {
    beta[i] = da[i];
    a[i] = atry[i];
  }
  TrialAmplitudes(a);
  InitializeCurvature(testAmplitudes, a);
  // The full curvature has no entropy term; the diagonal of the accepted point has it (h/c_k,
  // the largest term for small components), as after an initialising step.
  if (bMaxEntRegularization)
    for (int k = 1; k <= n; ++k) alpha[k][k] = covar[k][k];
}

void MarquardLevenbergSolveDist(double* A, double* c) {
  const int n = N();
  mrqalamda = -1;
  MLtestsosq = 0;
  InitializeCurvature(A, c);
  double sum = 0;
  for (int i = 1; i <= n; ++i) sum += c[i];
  MaxEntSumSolution = sum;
  AverageSolution = n > 0 ? sum / n : 0;
  // The step-to-constraint walk starts from the non-negative solution as it is: a node at zero
  // stays held there unless the model's gradient lifts it, and the walk factorises only the free
  // nodes (at a grid of thousands with a few dozen positive nodes, a few dozen columns in place
  // of all of them, each step). Lifting every zero node to a small amount made every node free
  // and each step a factorisation of the whole curvature, minutes per step at thousands of
  // nodes, to come back to the optimum the solve had already reached. The subspace scheme
  // (maximum entropy) needs every node positive.
  if (!mrqgotoconstraint)
    for (int i = 1; i <= n; ++i)
      if (c[i] == 0) c[i] = AverageSolution * 1e-4;
  NonNegativeMaxEntmrqmin(c, MLCurvatureAlpha, MLGradientBeta, &MLtestsosq, &mrqalamda);
  DisplayOptimizationStatus("ML", MLtestsosq);
  for (int i = 1; i <= n; ++i) MLdisttmp[i] = c[i];
  MaxEntItercount = 0;
  MLbconverged = MLbsecondconverged = false;
  while (!MLbsecondconverged && MaxEntItercount < MaxEntmaxiter) {
    PollKey();
    if (BKBINTERRUPT) break;  // a key ends the refinement at the current point
    ++MaxEntItercount;
    const double chiold = MLtestsosq;
    for (int i = 1; i <= n; ++i) MLdisttmp[i] = c[i];
    const double lamold = mrqalamda;
    NonNegativeMaxEntmrqmin(c, MLCurvatureAlpha, MLGradientBeta, &MLtestsosq, &mrqalamda);
    DisplayOptimizationStatus("ML", MLtestsosq);
    double d2 = 0;
    for (int i = 1; i <= n; ++i) d2 += (MLdisttmp[i] - c[i]) * (MLdisttmp[i] - c[i]);
    if (chiold == 0) return;
    const double chinew = MLtestsosq;
    if (chinew > chiold) continue;
    if (chinew == chiold && mrqalamda != 0 && mrqalamda > lamold) {
      if (mrqtolerance * mrqtolerance > d2) {
        if (MLbconverged)
          MLbsecondconverged = true;
        else
          MLbconverged = true;
      }
      continue;
    }
    if (std::fabs(chiold - chinew) / chiold >= mrqtolerance) continue;
    AverageSolution = Mean(c);
    bool gradient = false, moving = false;
    for (int i = 1; i <= n; ++i) {
      if (c[i] <= 1e-14) continue;
      if (std::fabs(MLGradientBeta[i] * AverageSolution / chiold) > mrqtolerance) gradient = true;
      if (MLdisttmp[i] != 0 && std::fabs((c[i] - MLdisttmp[i]) / MLdisttmp[i]) > mrqtolerance)
        moving = true;
    }
    // A small decrease while the gradient is still significant and the distribution still
    // moves: go on with the damping the accepted step left. Damping it again here held λ
    // where it was, and on an ill-conditioned block (neighbouring nodes the data hardly tell
    // apart) each step then only halved the distance to the minimum.
    if (gradient && moving) continue;
    if (MLbconverged) {
      MLbsecondconverged = true;
    } else {
      MLbconverged = true;
      InitializeCurvature(A, c);
      mrqalamda = -1;
      NonNegativeMaxEntmrqmin(c, MLCurvatureAlpha, MLGradientBeta, &MLtestsosq, &mrqalamda);
      for (int i = 1; i <= n; ++i) MLdisttmp[i] = c[i];
    }
  }
  CalculateExpAmplitudeFromGlobalDistribution(A, c, true);
}
