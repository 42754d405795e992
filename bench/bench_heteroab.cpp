// The A + B <-> AB velocity fit on the reacting solver, on the data of heteroset.h (two cells,
// 40 absorbance scans of 400 points each at full shape; the second argument of each benchmark
// gives the scans per cell, 10 for quick runs: --benchmark_filter='/10(/|$)').
//
// BM_Evaluation — the cost of one evaluation at log koff −3, −2 and −1: per cell the solver's
// accepted steps, transport test steps, node-steps (test steps × grid points × species), the
// share of steps the reaction shortened and the seconds; the accepted steps in each quarter of
// the run's time (the pile-up at the bottom grows with time); the wall time of one evaluation
// of both cells on one and on two worker threads; the rms and largest difference of the scans
// from the reference that made the data (in noise units). Goal: the reaction does not set the
// steps (at most a tenth of them shortened by it, so that a cell costs the same at any
// off-rate) and the scans stay within 0.05 of the noise (rms) of the reference (goal_met).
//
// BM_ChiSquareSmoothness — chi-square (absolute, Σ((data − fit)/σ)²) along log K, log koff and
// s(AB) through the true values (koff 0.01/s) on a fine step (0.15 standard errors over ±1.5),
// a quartic fitted through it, and the largest deviation from the quartic.
// Goal: the largest deviation stays below the restart rule's chi-square tolerance (the
// improvement it takes as no improvement), which a step of chi-square would otherwise pass
// for a minimum (goal_met).
//
// BM_Fit — the fit of log K, s(AB) and the four loadings (case 0: koff 0.01/s held; case 1:
// koff 0.001/s floated too) from a start 10 to 20 % off (log K 6.6, s(AB) 5.72 S, the loadings
// 10 to 20 % off, log koff −3.3 on the slow side), by Marquardt-Levenberg and then by
// the default optimizer (the restarted simplex) from the same start: evaluations, seconds, the
// largest distance from the least-squares optimum in its standard errors, and the reduced
// chi-square above the optimum's. The optimum: Marquardt-Levenberg from the true values, run
// again from its end until chi-square stops falling; its standard errors from the covariance
// matrix there. A fit still running after the cap (third argument, seconds) is stopped as by
// the key, and its best point counts. Goal: the default optimizer within 0.5 standard errors
// of the optimum in at most 3 times Marquardt-Levenberg's time (goal_met).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "evaluation/reacting.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "heteroset.h"
#include "kinetics/sedkinetix.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "legacysolvers/sedreact.h"
#include "shell/preferences.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// The program, started once for all benchmarks.
ZEZIWindow* Window() {
  static std::unique_ptr<ZEZIApp> app = [] {
    auto a = benchvel::StartProgram();
    bAlwaysCheckFileTimestamp = false;
    bSimulationOutput = false;
    bOptiTmpSave = false;
    bSimAnnealMin = false;
    return a;
  }();
  return app->GetMainWindow();
}

// The cells of one benchmark, taken off the experiment list when it ends.
struct Cells {
  std::vector<float> reference;  // the scans without noise
  std::vector<std::unique_ptr<CExperiment>> x;
  explicit Cells(const benchhet::Shape& s) : x(benchhet::MakeCells(Window(), s, &reference)) {}
  ~Cells() { benchhet::Unregister(); }
  // The rms and the largest difference of the current fits from the reference, in noise units.
  std::pair<double, double> FromReference() const {
    const std::vector<float> f = benchhet::ScanValues(x, true);
    double sum = 0, worst = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      const double d = std::fabs(static_cast<double>(f[i]) - reference[i]);
      sum += d * d, worst = std::max(worst, d);
    }
    const double noise = x[0]->ExperimentalNoise;
    return {std::sqrt(sum / std::max<size_t>(1, f.size())) / noise, worst / noise};
  }
};

// Absolute chi-square of both cells within their fit limits, from the current fits.
double ChiSquare(const Cells& c) {
  double sum = 0;
  for (const auto& x : c.x)
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) {
        const double r = x->ppRData[k][i];
        if (r < x->FitLeftLim || r > x->FitRightLim) continue;
        const double d = (x->ppAData[k][i] - x->ppAFit[k][i]) / x->ExperimentalNoise;
        sum += d * d;
      }
  return sum;
}

// One reacting run of cell x as the evaluation's worker runs it, with the solver's counts.
struct CellRun {
  long steps = 0, tests = 0, reactionLimited = 0;
  int grid = 0, species = 0, err = 0;
  double seconds = 0;
};
CellRun RunCell(CExperiment* x) {
  CellRun r;
  x->XPCurrentComponent = 1;
  x->XPAllocateSedReactSpecTable(MAXSEDREACT, MAXSEDREACTCOMPONENTS);
  FillSedReactSpeciesTable(x);
  x->MakeSedReactSmallestSpecies();
  CSedKinetix kx;
  kx.CKXINOWNTHREAD = true;
  LoadSedKinetixTable(x, &kx);
  LoadCKXStandard(x, x->XPSRSmallestSpecS, (1 - x->VBAR * x->fBufferDensity) * x->XPSRSmallestSpecM, 1, &kx,
                  Window());
  const auto t0 = Clock::now();
  r.err = kx.CKXRunSedimentationReact();
  r.seconds = Since(t0);
  r.steps = kx.CKXNumberOfIterations, r.tests = kx.CKXnTestSteps, r.reactionLimited = kx.CKXnReactionLimited;
  r.grid = kx.CKXnGridSize, r.species = kx.CKXNSEDREACTSPECIES;
  return r;
}

// Wall seconds of one evaluation of both cells on `threads` worker threads.
double EvaluationSeconds(int threads) {
  const int keep = iNUMBEROFLAMMTHREADS;
  iNUMBEROFLAMMTHREADS = threads;
  const auto t0 = Clock::now();
  EvaluateAllExperiments(Window());
  const double s = Since(t0);
  iNUMBEROFLAMMTHREADS = keep;
  return s;
}

void BM_Evaluation(benchmark::State& state) {
  benchhet::Shape shape;
  shape.logkoff = static_cast<double>(state.range(0));
  shape.scans = static_cast<int>(state.range(1));
  Cells cells(shape);
  const bool keep = bKinetixClosedFormPair;
  bKinetixClosedFormPair = state.range(2) == 1;
  for (auto _ : state) {
    for (int c = 0; c < 2; ++c) {
      CExperiment* x = cells.x[c].get();
      const std::string p = "cell" + std::to_string(c + 1) + "_";
      const CellRun r = RunCell(x);
      if (r.err) state.SkipWithError("solver failed");
      state.counters[p + "steps"] = static_cast<double>(r.steps);
      state.counters[p + "test_steps"] = static_cast<double>(r.tests);
      state.counters[p + "node_steps"] = static_cast<double>(r.tests) * r.grid * r.species;
      state.counters[p + "reaction_limited_share"] = r.steps ? static_cast<double>(r.reactionLimited) / r.steps : 0;
      state.counters[p + "seconds"] = r.seconds;
      state.counters["grid"] = r.grid;
      // Steps per quarter of the run: runs that end at the last scan of each quarter.
      const int nfiles = x->NFILES;
      long before = 0;
      for (int q = 1; q <= 4; ++q) {
        x->NFILES = nfiles * q / 4;
        const long steps = RunCell(x).steps;
        state.counters[p + "steps_q" + std::to_string(q)] = static_cast<double>(steps - before);
        before = steps;
      }
      x->NFILES = nfiles;
    }
    state.counters["evaluation_s_1thread"] = EvaluationSeconds(1);
    state.counters["evaluation_s_2threads"] = EvaluationSeconds(2);
    const auto [rms, worst] = cells.FromReference();
    state.counters["rms_from_reference_in_noise"] = rms;
    state.counters["max_from_reference_in_noise"] = worst;
    state.counters["goal_met"] = state.counters["cell1_reaction_limited_share"] <= 0.1 &&
                                         state.counters["cell2_reaction_limited_share"] <= 0.1 && rms <= 0.05
                                     ? 1
                                     : 0;
  }
  bKinetixClosedFormPair = keep;
}
// Arguments: log koff, scans per cell, the reaction step of A + B (0 explicit, bounded by the
// relaxation rate; 1 the closed form, the default).
BENCHMARK(BM_Evaluation)
    ->ArgsProduct({{-3, -2, -1}, {40, 10}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Least-squares fit of a quartic to (x, y); the largest deviation of y from it.
double QuarticDeviation(const std::vector<double>& x, const std::vector<double>& y) {
  const int m = 5, n = static_cast<int>(x.size());
  double A[5][6] = {};
  const double x0 = x[n / 2], scale = std::max(1e-30, std::fabs(x.back() - x.front()) / 2);
  for (int i = 0; i < n; ++i) {
    double p[5];
    p[0] = 1;
    for (int j = 1; j < m; ++j) p[j] = p[j - 1] * (x[i] - x0) / scale;
    for (int a = 0; a < m; ++a) {
      for (int b = 0; b < m; ++b) A[a][b] += p[a] * p[b];
      A[a][m] += p[a] * y[i];
    }
  }
  for (int c = 0; c < m; ++c) {  // Gauss-Jordan with partial pivoting
    int piv = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
    for (int k = 0; k <= m; ++k) std::swap(A[c][k], A[piv][k]);
    for (int r = 0; r < m; ++r) {
      if (r == c) continue;
      const double f = A[r][c] / A[c][c];
      for (int k = c; k <= m; ++k) A[r][k] -= f * A[c][k];
    }
  }
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    double v = 0, p = 1;
    for (int j = 0; j < m; ++j, p *= (x[i] - x0) / scale) v += A[j][m] / A[j][j] * p;
    worst = std::max(worst, std::fabs(y[i] - v));
  }
  return worst;
}

void BM_ChiSquareSmoothness(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));  // 0 log K, 1 log koff, 2 s(AB)
  benchhet::Shape shape;
  shape.scans = static_cast<int>(state.range(1));
  Cells cells(shape);
  const bool keep = bKinetixClosedFormPair;
  bKinetixClosedFormPair = state.range(2) == 1;
  float* p[3] = {&logHetKa, &logHetkoff, &SHetAB};
  const float probe[3] = {0.002f, 0.05f, 0.002f};
  const float centre = *p[which];
  auto chi = [&](float v) {
    *p[which] = v;
    EvaluateAllExperiments(Window());
    return ChiSquare(cells);
  };
  const int n = 21;
  std::vector<double> x, y;
  double se = 0, range = 0;
  for (auto _ : state) {
    // The standard error from the curvature over the probe step; the scan spans ±1.5 of it.
    const double c0 = chi(centre), curv = (chi(centre + probe[which]) + chi(centre - probe[which]) - 2 * c0) /
                                          (probe[which] * probe[which]);
    se = curv > 0 ? std::sqrt(2 / curv) : probe[which];
    range = 1.5 * se;
    for (int i = 0; i < n; ++i) {
      const float v = static_cast<float>(centre + range * (2.0 * i / (n - 1) - 1));
      x.push_back(v);
      y.push_back(chi(v));
    }
  }
  *p[which] = centre;
  bKinetixClosedFormPair = keep;
  const double dev = QuarticDeviation(x, y);
  int npoints = 0;
  for (const auto& c : cells.x)
    for (int k = 1; k <= c->NFILES; ++k) npoints += c->NDAT[k];
  const double tolerance = SimplexChiTolerance(FITTOL, npoints, 6) * y[n / 2];
  state.counters["largest_deviation"] = dev;
  state.counters["restart_tolerance"] = tolerance;
  state.counters["step_in_se"] = 2 * range / (n - 1) / se;
  state.counters["se"] = se;
  state.counters["chi2_at_truth"] = y[n / 2];
  state.counters["goal_met"] = dev < tolerance ? 1 : 0;
}
// Arguments: the parameter (0 log K, 1 log koff, 2 s(AB)), scans per cell, the reaction step
// of A + B (0 explicit, 1 closed form).
BENCHMARK(BM_ChiSquareSmoothness)
    ->ArgsProduct({{0, 1, 2}, {40, 10}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The production fit with a time cap: past it, the next evaluation reports a key press.
class CappedFit : public FitProblem {
 public:
  CappedFit(FitProblem& f, double cap) : f_(f), cap_(cap), start_(Clock::now()) {}
  int Count() override { return f_.Count(); }
  void Pack(int n, float* v) override { f_.Pack(n, v); }
  void Unpack(float* v) override { f_.Unpack(v); }
  float Evaluate(float* v, ZEZIWindow* w) override {
    const float chi = f_.Evaluate(v, w);
    if (Since(start_) > cap_) capped = BKBINTERRUPT = true;
    return chi;
  }
  void Randomize(int n, float** pp) override { f_.Randomize(n, pp); }
  void DerivativeSteps(int n, const double* x, double* out) override { f_.DerivativeSteps(n, x, out); }
  std::vector<EntryDomain> Domains() override { return f_.Domains(); }
  int NumPoints() override { return f_.NumPoints(); }
  void CurrentFits(double* fit) override { f_.CurrentFits(fit); }
  bool FitsAreDouble() override { return f_.FitsAreDouble(); }
  void PointWeights(MLPointWeight* w) override { f_.PointWeights(w); }
  bool Prepare(ZEZIWindow* w) override { return f_.Prepare(w); }
  void ScaleConcentrations(bool on) override { f_.ScaleConcentrations(on); }
  void BeforeFinalEvaluation() override { f_.BeforeFinalEvaluation(); }
  void AfterFinalEvaluation() override { f_.AfterFinalEvaluation(); }
  void AfterRelease(ZEZIWindow* w) override { f_.AfterRelease(w); }
  void BestSoFar(ZEZIWindow* w) override { f_.BestSoFar(w); }
  void TmpSave(ZEZIWindow* w) override { f_.TmpSave(w); }
  void IterationDisplay(ZEZIWindow* w) override { f_.IterationDisplay(w); }
  void Display(ZEZIWindow* w) override { f_.Display(w); }
  void Repaint(ZEZIWindow* w) override { f_.Repaint(w); }
  void StoreParameters(float* v) override { f_.StoreParameters(v); }
  bool capped = false;

 private:
  FitProblem& f_;
  double cap_;
  Clock::time_point start_;
};

struct FitResult {
  double seconds = 0, distance = 0, chi = 0;
  long evals = 0;
  bool capped = false;
  std::vector<double> d;  // the distance of each parameter, in standard errors (signed)
};

// One fit by the chosen method, stopped as by the key past the cap: its seconds, evaluations
// and reduced chi-square.
FitResult CappedRun(FitProblem& fp, double cap) {
  CappedFit capped(fp, cap);
  const auto t0 = Clock::now();
  OptimizeProblem(capped, Window());
  FitResult r;
  r.seconds = Since(t0);
  r.evals = nOptiItTot;
  r.capped = capped.capped;
  r.chi = CalculateReducedChiSquare();
  JUMPOUT = false;
  BKBINTERRUPT = false;
  return r;
}

// A capped fit from the loadings scaled by `f` (cell, component), with its ending when asked.
FitResult StartedRun(Cells& cells, const float (&f)[2][2], FitProblem& fp, double cap, std::string* ending) {
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 2; ++k) cells.x[c]->pLocalConcentrations[k + 1] = benchhet::kLoadings[c][k] * f[c][k];
  const FitResult r = CappedRun(fp, cap);
  if (ending) *ending = LastFitEnding().Text();
  return r;
}

void BM_Fit(benchmark::State& state) {
  const bool slow = state.range(0) == 1;
  benchhet::Shape shape;
  shape.logkoff = slow ? -3 : -2;
  shape.scans = static_cast<int>(state.range(1));
  const double cap = static_cast<double>(state.range(2));
  const bool keepStep = bKinetixClosedFormPair;
  bKinetixClosedFormPair = state.range(3) == 1;
  Cells cells(shape);
  iNUMBEROFLAMMTHREADS = 2;
  benchhet::Float(slow);
  FitProblem& fp = ProductionFitProblem();
  const int n = fp.Count();

  // The optimum and its standard errors.
  bMarquardLevenbergMin = true;
  double best = 1e30;
  for (int round = 0; round < 4; ++round) {
    OptimizeProblem(fp, Window());
    const double chi = CalculateReducedChiSquare();
    if (!(chi < best * (1 - 1e-6))) break;
    best = chi;
  }
  const double optChi = CalculateReducedChiSquare();
  std::vector<float> opt(n + 1), se(n + 1);
  fp.Pack(n, opt.data());
  double** cov = dmatrix(1, n, 1, n);
  int dim = n;
  MLCovarianceMatrixProblem(fp, Window(), cov, &dim, nullptr);
  // The covariance matrix is relative to the values; errors scaled by the reduced chi-square.
  for (int i = 1; i <= n; ++i) se[i] = static_cast<float>(std::sqrt(std::max(0.0, cov[i][i]) * optChi) * std::fabs(opt[i]));
  free_dmatrix(cov, 1, n, 1, n);

  auto start = [&] {
    logHetKa = 1.1f * benchhet::kLogK, SHetAB = 0.88f * benchhet::kSAB;
    if (slow) logHetkoff = -3.3f;
    const float f[2][2] = {{1.15f, 0.85f}, {0.9f, 1.2f}};
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 2; ++k) cells.x[c]->pLocalConcentrations[k + 1] = benchhet::kLoadings[c][k] * f[c][k];
  };
  auto run = [&](bool ml) {
    start();
    bMarquardLevenbergMin = ml;
    FitResult r = CappedRun(fp, cap);
    std::vector<float> v(n + 1);
    fp.Pack(n, v.data());
    for (int i = 1; i <= n; ++i) {
      r.d.push_back((static_cast<double>(v[i]) - opt[i]) / se[i]);
      r.distance = std::max(r.distance, std::fabs(r.d.back()));
    }
    return r;
  };
  FitResult ml, def;
  for (auto _ : state) {
    ml = run(true);
    def = run(false);
  }
  state.counters["opt_red_chi2"] = optChi;
  state.counters["ml_s"] = ml.seconds;
  state.counters["ml_evals"] = static_cast<double>(ml.evals);
  state.counters["ml_se"] = ml.distance;
  state.counters["ml_chi2_above"] = ml.chi - optChi;
  state.counters["default_s"] = def.seconds;
  state.counters["default_evals"] = static_cast<double>(def.evals);
  state.counters["default_se"] = def.distance;
  state.counters["default_chi2_above"] = def.chi - optChi;
  state.counters["default_capped"] = def.capped ? 1 : 0;
  state.counters["time_ratio"] = ml.seconds > 0 ? def.seconds / ml.seconds : 0;
  state.counters["goal_met"] = def.distance <= 0.5 && def.seconds <= 3 * ml.seconds && !def.capped ? 1 : 0;
  for (int i = 1; i <= n; ++i) {
    const std::string k = std::to_string(i);
    state.counters["p" + k + "_opt"] = opt[i];
    state.counters["p" + k + "_se"] = se[i];
    state.counters["p" + k + "_ml_in_se"] = ml.d[i - 1];
    state.counters["p" + k + "_default_in_se"] = def.d[i - 1];
  }
  bKinetixClosedFormPair = keepStep;
}
// Arguments: the case, scans per cell, the cap (s; past 3 times Marquardt-Levenberg's time the
// goal is missed anyway), the reaction step of A + B (0 explicit, 1 closed form).

// The optimum of the plateau benchmarks: Marquardt-Levenberg from the truth, run again from its
// end; its reduced chi-square.
double PlateauOptimum(FitProblem& fp) {
  bMarquardLevenbergMin = true;
  OptimizeProblem(fp, Window());
  OptimizeProblem(fp, Window());
  return CalculateReducedChiSquare();
}

// The program's random generators started from seed sd.
void SeedProgram(unsigned sd) {
  static unsigned seed = 0;
  seed = sd;
  SetSeedSource([] { return seed; });
  ResetRandomGenerators();
}

// BM_Plateau — the default optimizer from a start above log K (log K 8.0, s(AB) 5.0 S, the
// loadings as in BM_Fit; truth 6 and 6.5), where complete binding fits nearly as well and the
// data leave log K free: per program seed its evaluations, seconds and reduced chi-square above
// the optimum's (from Marquardt-Levenberg started at the truth), whether the cap stopped it, and
// the ending the result text shows (the label); beside them the evaluations of the well-posed
// start of BM_Fit. Goal: every seed ends by itself within 5 times the well-posed evaluations,
// either at the optimum (0.01 above its reduced chi-square at most) or saying that it did not
// converge (goal_met). Arguments: scans per cell, seeds, the cap (s).
void BM_Plateau(benchmark::State& state) {
  benchhet::Shape shape;
  shape.logkoff = -2;
  shape.scans = static_cast<int>(state.range(0));
  const int seeds = static_cast<int>(state.range(1));
  const double cap = static_cast<double>(state.range(2));
  Cells cells(shape);
  iNUMBEROFLAMMTHREADS = 2;
  benchhet::Float(false);
  FitProblem& fp = ProductionFitProblem();
  const double optChi = PlateauOptimum(fp);
  bMarquardLevenbergMin = false;
  auto run = [&](float logK, float sAB, unsigned sd, std::string* ending) {
    SeedProgram(sd);
    logHetKa = logK, SHetAB = sAB;
    const float f[2][2] = {{1.15f, 0.85f}, {0.9f, 1.2f}};
    return StartedRun(cells, f, fp, cap, ending);
  };
  std::string label;
  bool goal = true;
  long wellPosed = 0;
  for (auto _ : state) {
    wellPosed = run(1.1f * benchhet::kLogK, 0.88f * benchhet::kSAB, 1, nullptr).evals;
    for (int sd = 1; sd <= seeds; ++sd) {
      std::string ending;
      const FitResult r = run(8.0f, 5.0f, static_cast<unsigned>(sd), &ending);
      const std::string k = "seed" + std::to_string(sd);
      state.counters[k + "_evals"] = static_cast<double>(r.evals);
      state.counters[k + "_s"] = r.seconds;
      state.counters[k + "_chi2_above"] = r.chi - optChi;
      state.counters[k + "_capped"] = r.capped ? 1 : 0;
      state.counters[k + "_logK"] = logHetKa;
      label += k + ": " + (ending.empty() ? "(no note)" : ending) + " | ";
      const bool said = ending.find("not converged") != std::string::npos;
      goal = goal && !r.capped && r.evals <= 5 * wellPosed && (r.chi - optChi <= 0.01 || said);
    }
  }
  state.counters["opt_red_chi2"] = optChi;
  state.counters["wellposed_evals"] = static_cast<double>(wellPosed);
  state.counters["goal_met"] = goal ? 1 : 0;
  state.SetLabel(label);
}
BENCHMARK(BM_Plateau)->Args({10, 3, 600})->Iterations(1)->Unit(benchmark::kSecond);

// BM_PlateauStarts — starts on a plateau, by both optimizers (Marquardt-Levenberg and the
// restarted simplex) and several program seeds. Case 0: the slow off-rate (log koff −3, floated
// with log K, s(AB) and the loadings) started on the fast side, log koff −1.5, the rest near the
// truth (log K 6.1, s(AB) 6.4 S, the loadings 5 % off), where the reaction looks instantaneous.
// Case 1: log K from above (8.0, s(AB) 5.0 S, log koff −2 held), where complete binding fits
// nearly as well. Per optimizer and seed: evaluations, chi-square (absolute, Σ((data − fit)/σ)²)
// above the optimum's, whether the cap stopped it, and the ending (the label); beside them the
// evaluations of the well-posed start of BM_Fit. The optimum: Marquardt-Levenberg from the truth,
// run again from its end. Goal: every run ends by itself within 5 times the well-posed
// evaluations of its optimizer, at the optimum (4 above its chi-square at most) or saying that it
// did not converge (goal_met). Arguments: the case, scans per cell, seeds, the cap (s), the
// optimizers (1 Marquardt-Levenberg, 2 the simplex, 3 both).
void BM_PlateauStarts(benchmark::State& state) {
  const bool koff = state.range(0) == 0;
  benchhet::Shape shape;
  shape.logkoff = koff ? -3 : -2;
  shape.scans = static_cast<int>(state.range(1));
  const int seeds = static_cast<int>(state.range(2));
  const double cap = static_cast<double>(state.range(3));
  const long optimizers = state.range(4);
  Cells cells(shape);
  iNUMBEROFLAMMTHREADS = 2;
  benchhet::Float(koff);
  FitProblem& fp = ProductionFitProblem();
  const double optChi = PlateauOptimum(fp);
  const double dof = static_cast<double>(fp.NumPoints() - fp.Count());
  auto run = [&](bool ml, bool plateau, unsigned sd, std::string* ending) {
    SeedProgram(sd);
    bMarquardLevenbergMin = ml;
    float f[2][2] = {{1.15f, 0.85f}, {0.9f, 1.2f}};
    if (plateau && koff) {
      logHetKa = 6.1f, SHetAB = 6.4f, logHetkoff = -1.5f;
      f[0][0] = f[1][1] = 1.05f, f[0][1] = f[1][0] = 0.95f;
    } else if (plateau) {
      logHetKa = 8.0f, SHetAB = 5.0f;
    } else {
      logHetKa = 1.1f * benchhet::kLogK, SHetAB = 0.88f * benchhet::kSAB;
      if (koff) logHetkoff = -3.3f;
    }
    return StartedRun(cells, f, fp, cap, ending);
  };
  std::string label;
  bool goal = true;
  for (auto _ : state) {
    for (bool ml : {true, false}) {
      if (!(optimizers & (ml ? 1 : 2))) continue;
      const std::string m = ml ? "ml" : "simplex";
      const long wellPosed = run(ml, false, 1, nullptr).evals;
      state.counters[m + "_wellposed_evals"] = static_cast<double>(wellPosed);
      for (int sd = 1; sd <= seeds; ++sd) {
        std::string ending;
        const FitResult r = run(ml, true, static_cast<unsigned>(sd), &ending);
        const std::string k = m + "_seed" + std::to_string(sd);
        const double above = (r.chi - optChi) * dof;
        state.counters[k + "_evals"] = static_cast<double>(r.evals);
        state.counters[k + "_s"] = r.seconds;
        state.counters[k + "_chi2_above"] = above;
        state.counters[k + "_capped"] = r.capped ? 1 : 0;
        label += k + ": " + (ending.empty() ? "(no note)" : ending) + " | ";
        const bool said = ending.find("not converged") != std::string::npos;
        goal = goal && !r.capped && r.evals <= 5 * wellPosed && (above <= 4 || said);
      }
    }
  }
  bMarquardLevenbergMin = false;
  state.counters["opt_red_chi2"] = optChi;
  state.counters["goal_met"] = goal ? 1 : 0;
  state.SetLabel(label);
}
BENCHMARK(BM_PlateauStarts)
    ->Args({0, 10, 3, 900, 3})
    ->Args({1, 10, 6, 900, 3})
    ->Args({0, 10, 3, 900, 1})
    ->Args({1, 10, 3, 900, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_Fit)
    ->Args({0, 40, 1200, 1})
    ->Args({1, 40, 1200, 1})
    ->Args({0, 10, 600, 1})
    ->Args({1, 10, 600, 1})
    ->Args({0, 10, 600, 0})
    ->Args({1, 10, 600, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(benchvel::Folder());
  return 0;
}
