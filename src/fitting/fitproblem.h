// The fit as the optimizers see it. The simplex, annealing and Marquardt-Levenberg drivers
// reach the model only through this interface: the length of the parameter vector, packing
// and unpacking it, the objective, the random start points, the derivative steps and, for
// the normal equations, the fitted points with their weights. The production fit (all active
// experiments, the current model) is one implementation; tests inject others.
#pragma once

#include <cmath>
#include <string>
#include <vector>

class ZEZIWindow;

// The values an entry can physically take (lo, hi; ±infinity where unbounded) and its label.
// answerAtLo, answerAtHi: a true value can lie on that bound itself (the loading of an absent
// species at 0, a fraction at 0 or 1), so a fit that converged there converged; a molar mass
// or D at 0, f/f0 at 1 or a clamp's limit is no answer. decades: the entry is the log10 of a
// constant, whose physical scale is a decade whatever range its clamp allows.
struct EntryDomain {
  double lo;
  double hi;
  std::string label;
  bool answerAtLo = false;
  bool answerAtHi = false;
  bool decades = false;
  // The extent of the values the quantity can take in this analysis, where the bounds do not
  // give it (a baseline across the span of the data's signal); 0: none known.
  double span = 0.0;
  // The bound is the limit a run takes (an s within +-1e5 S, a molar mass up to 1e12 g/mol),
  // far beyond the values the quantity takes: it bounds the entry, and a true value can lie
  // beyond it (answerAtLo, answerAtHi), but it is no scale of the entry.
  bool loCap = false;
  bool hiCap = false;
  // A bare parameter of a problem that names no quantities (no physical scale is known).
  bool bare = false;
  // The bounds that give the entry a scale: a cap counts as no bound.
  double ScaleLo() const { return loCap ? -HUGE_VAL : lo; }
  double ScaleHi() const { return hiCap ? HUGE_VAL : hi; }
};

// The weight of one fitted point in the normal equations: dy = (data - fit) * dyscale,
// wt = weight * c², with c = cneg when dy < 0 and cpos otherwise.
struct MLPointWeight {
  double data = 0;
  double dyscale = 1;
  double weight = 1;
  double cneg = 1;
  double cpos = 1;
};

class FitProblem {
 public:
  virtual ~FitProblem() = default;

  // Length of the parameter vector in the current state.
  virtual int Count() = 0;
  // Writes entries 1..n of the current parameters into v.
  virtual void Pack(int n, float* v) = 0;
  // Writes the vector into the model (with its clamps).
  virtual void Unpack(float* v) = 0;
  // Writes v into the model, evaluates it and returns the reduced chi-square. The interrupt
  // and the trajectory are handled around it by SimplexSim.
  virtual float Evaluate(float* v, ZEZIWindow* pWind) = 0;
  // True when the model's solvers reported the last evaluation failed: its value belongs to
  // no model, whatever it is.
  virtual bool LastEvaluationFailed() { return false; }
  // Rows 2..npoints of pp perturbed from row 1.
  virtual void Randomize(int npoints, float** pp) = 0;
  // The shifted value of every entry 1..n of x for its forward difference, into out[1..n].
  virtual void DerivativeSteps(int n, const double* x, double* out);
  // The domain of every entry of the packed vector (index 0 unused), which the damped steps of
  // Marquardt-Levenberg never leave; empty when the entries are unbounded (the default).
  virtual std::vector<EntryDomain> Domains() { return {}; }

  // The fitted points of the last evaluation, in a fixed order (0-based), in double so that
  // models computed in double keep their precision through the differences.
  virtual int NumPoints() { return 0; }
  virtual void CurrentFits(double* /*fit*/) {}
  // True when the fits are computed in double: the derivative steps and the convergence test
  // of Marquardt-Levenberg then work at double resolution. The production fit's models are
  // single precision.
  virtual bool FitsAreDouble() { return false; }
  virtual void PointWeights(MLPointWeight* /*w*/) {}

  // Hooks of the drivers; the production fit fills them, test problems need none.
  virtual bool Prepare(ZEZIWindow*) { return true; }  // limits, incompetent flags, repaint
  virtual void ScaleConcentrations(bool /*on*/) {}
  virtual void BeforeFinalEvaluation() {}   // mark normal equations for recalculation
  virtual void AfterFinalEvaluation() {}    // clean up the discrete distribution
  virtual void AfterRelease(ZEZIWindow*) {}            // rerun continuous distributions
  virtual void BestSoFar(ZEZIWindow*) {}    // the best-so-far configuration copy during a fit
  virtual void TmpSave(ZEZIWindow*) {}      // the copy at the end of a fit
  virtual void IterationDisplay(ZEZIWindow*) {}
  virtual void Display(ZEZIWindow*) {}
  virtual void Repaint(ZEZIWindow*) {}
  // The result painted at once, before a box that ends the fit.
  virtual void ShowResult(ZEZIWindow*) {}
  // Fills the parameter store (values and labels) from the vector; the default labels are
  // "p1", "p2", ...
  virtual void StoreParameters(float* v);
  // The point v in words for the user, "label = value" per entry ("p1 = 3.2" by default).
  virtual std::string DescribePoint(const float* v);
};

// The problem the optimizers work on: the production fit unless a caller installed another.
FitProblem& ActiveFitProblem();
FitProblem& ProductionFitProblem();

// Installs a problem for the lifetime of the object and restores the previous one after.
class ScopedFitProblem {
 public:
  explicit ScopedFitProblem(FitProblem& p);
  ~ScopedFitProblem();
  ScopedFitProblem(const ScopedFitProblem&) = delete;
  ScopedFitProblem& operator=(const ScopedFitProblem&) = delete;

 private:
  FitProblem* previous_;
};
