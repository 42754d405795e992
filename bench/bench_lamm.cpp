// Lamm solver speed: static-grid and moving-hat solutions, and a distribution kernel of 150
// species solved serially and on 1, 2, 4 and 8 worker threads.
//
// Each solution reports its time per accepted node-step (grid size times accepted steps) as a
// ratio to a calibration loop built with the same flags: one tridiagonal product and one Thomas
// solve with divisions on 200 nodes, per node. A ratio of 1 means a step costs what the bare
// arithmetic of one Crank-Nicolson step costs on this machine. Both are timed in the CPU time
// of the running thread, so that the ratios hold on a loaded machine too; the wall time of the
// problems is the benchmark's own figure.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "../tests/lamm/lammfixture.h"
#include "../tests/lamm/lammreference.h"
#include "benchcalibration.h"
#include "lamm/clstepplan.h"

namespace {

std::vector<double> ScanTimes(int n, double last) {
  std::vector<double> t;
  for (int i = 1; i <= n; i++) t.push_back(last * i / n);
  return t;
}

// `seconds` is the thread CPU time of `runs` solutions of p's problem.
void Report(benchmark::State& state, const CLammIdeal& p, long runs, double seconds) {
  double nodesteps = (double)p.CLnGridSize * (double)p.CLNumberOfIterations;
  state.counters["grid"] = p.CLnGridSize;
  state.counters["steps"] = (double)p.CLNumberOfIterations;
  state.counters["ns_per_node_step"] = 1e9 * seconds / (runs * nodesteps);
  state.counters["ratio_to_calibration"] = seconds / (runs * nodesteps) / CalibrationPerNode();
  state.counters["moving_hat"] = p.CLbMovingGrid;
  // A run whose first pass fails (a failing edge at the lower limit of the static grid's
  // window, or a discretisation error) repeats it: the time per node-step of all passes is the
  // cost of the steps themselves.
  state.counters["passes"] = p.CLPassesRun;
  state.counters["ratio_all_passes"] =
      seconds / (runs * p.CLNodeStepsAllPasses) / CalibrationPerNode();
}

// Runs the problem of S (loaded by `load`) for every benchmark iteration.
template <class Load>
void RunProblem(benchmark::State& state, LammSetup& S, Load load) {
  long runs = 0;
  double seconds = 0;
  for (auto _ : state) {
    CLammIdeal& p = load(S);
    double t0 = ThreadSeconds();
    int code = p.CLRunSedimentation();
    seconds += ThreadSeconds() - t0;
    if (code != 0) state.SkipWithError("solver failed");
    benchmark::DoNotOptimize(S.out[S.nfiles()][S.nout / 2]);
    runs++;
  }
  Report(state, *S.p, runs, seconds);
}

// One run of S at the settings a standard run starts with, the fit window left-right; its
// thread CPU time.
double TimedStandardRun(benchmark::State& state, LammSetup& S, double left, double right) {
  S.StartValues();
  S.fitleft = left;
  S.fitright = right;
  CLammIdeal& p = S.Load(1.0);
  double t0 = ThreadSeconds();
  if (p.CLRunSedimentation() != 0) state.SkipWithError("solver failed");
  return ThreadSeconds() - t0;
}

std::vector<double> EvenTimes(int n, double first, double last) {
  std::vector<double> t;
  for (int i = 0; i < n; i++) t.push_back(first + (last - first) * i / (n - 1));
  return t;
}

void BM_Calibration(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CalibrationPerNode());
  state.counters["ns_per_node"] = 1e9 * CalibrationPerNode();
}
BENCHMARK(BM_Calibration)->Iterations(1);

// Problems at the settings a standard run starts with: 50000 rpm, meniscus 6.0, bottom 7.2,
// fit window 6.005-7.195, 40 scans; s in S and D in cm²/s; the scheme and grid as chosen
// automatically, or forced (static grid or moving hat of the size given).
struct Problem {
  double s, D, last;
  int scheme;  // 0 automatic, 1 static grid, 2 moving hat
  int ngrid;
  double maxdcc;
  double right = 7.195;  // right fit limit (a coarse moving hat swings near the bottom)
};

void BM_Problem(benchmark::State& state, Problem pr) {
  LammSetup S(pr.s, pr.D, 50000, EvenTimes(40, pr.last / 33, pr.last), 300);
  S.StartValues();
  S.fitleft = 6.005;
  S.fitright = pr.right;
  S.userrinc = pr.maxdcc;
  if (pr.scheme) {
    S.autosim = false;
    S.movinghat = pr.scheme == 2;
  }
  if (pr.ngrid) {
    S.autosize = false;
    S.defngrid = pr.ngrid;
  }
  RunProblem(state, S, [](LammSetup& s) -> CLammIdeal& { return s.Load(1.0); });
}
// (The automatic choice takes the moving hat for the 20 S species: 2000 points, 29-34 ms,
// before its size followed its accuracy; 960 points, 8.7-9.0 ms, since.)
BENCHMARK_CAPTURE(BM_Problem, static_20S_start_values, Problem{20, 3e-7, 4000, 0, 0, 1.0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Problem, static_5S_start_values, Problem{5, 6.6e-7, 17000, 0, 0, 1.0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Problem, moving_hat_100S_start_values, Problem{100, 3e-7, 800, 0, 0, 1.0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Problem, moving_hat_100S_2000_dcc05, Problem{100, 3e-7, 800, 2, 2000, 0.5})
    ->Unit(benchmark::kMillisecond);
// On 200 nodes at max dc/c 1 most steps end with a negative meniscus value. Halving each step
// and taking it again until the value held cost 8.6-9.5 times the calibration per booked
// node-step (11.0 ms, 648 steps, 2904 attempts); the retake aimed at the length where the
// value holds and the steps cut ahead while it falls: 2.2-2.6 (3.6-4.1 ms, 788 steps, 1111
// attempts), window rms against the reference 5.75e-4 -> 5.76e-4 (100 nodes: 6407 -> 2036
// attempts, 2.85e-3 -> 2.85e-3). Goal: a booked node-step there costs about what one costs
// without repairs (1.6-2.0 at max dc/c 0.5 on the same grid).
BENCHMARK_CAPTURE(BM_Problem, moving_hat_20S_200, Problem{20, 3e-7, 4000, 2, 200, 1.0, 7.1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Problem, moving_hat_20S_200_dcc05, Problem{20, 3e-7, 4000, 2, 200, 0.5, 7.1})
    ->Unit(benchmark::kMillisecond);

// 4 S, 6e-7 cm²/s at 50000 rpm, meniscus 6.0, bottom 7.2, 60 scans over 3 h, 300 rpm/s ramp.
void BM_StaticGrid(benchmark::State& state) {
  LammSetup S(4, 6e-7, 50000, ScanTimes(60, 3 * 3600.0), 600);
  S.ramp = true;
  S.acceleration = 300;
  S.acceltime = 50000 / 300.0;
  RunProblem(state, S, [](LammSetup& s) -> CLammIdeal& { return s.Load(1.0); });
}
BENCHMARK(BM_StaticGrid)->Unit(benchmark::kMillisecond);

// 100 S at 50000 rpm, 3e-7 cm²/s.
void BM_MovingHat(benchmark::State& state) {
  LammSetup S(100, 3e-7, 50000, ScanTimes(30, 1500), 600);
  RunProblem(state, S, [](LammSetup& s) -> CLammIdeal& { return s.Load(1.0); });
}
BENCHMARK(BM_MovingHat)->Unit(benchmark::kMillisecond);

// The first pass of standard runs across the static grid's range (s 2-20 S, f/f0 1.2, scans
// until the boundary is near the bottom): the share of runs whose first pass is repeated and
// the node-steps of all passes over those of the accepted ones.
double DiffusionFromS(double s, double ff0);
void BM_FirstPassStands(benchmark::State& state) {
  int runs = 0, repeated = 0;
  double accepted = 0, all = 0, seconds = 0;
  for (auto _ : state) {
    for (int i = 0; i < 24; i++) {
      double s = 2 + 18.0 * i / 23, D = DiffusionFromS(s, 1.2);
      double w2 = std::pow(2 * M_PI * 50000 / 60, 2), last = std::log(7.1 / 6.0) / (w2 * s * 1e-13);
      LammSetup S(s, D, 50000, EvenTimes(40, last / 40, last), 300);
      seconds += TimedStandardRun(state, S, 6.05, 7.15);
      const CLammIdeal& p = *S.p;
      runs++;
      repeated += p.CLPassesRun > 1;
      accepted += (double)p.CLnGridSize * (double)p.CLNumberOfIterations;
      all += p.CLNodeStepsAllPasses;
    }
  }
  state.counters["runs"] = runs;
  state.counters["repeated_share"] = (double)repeated / runs;
  state.counters["all_over_accepted_nodesteps"] = all / accepted;
  state.counters["ms_per_run"] = 1e3 * seconds / runs;
}
BENCHMARK(BM_FirstPassStands)->Unit(benchmark::kMillisecond)->Iterations(1);

// The cost of the model accuracy: one run of each species that the fit-back tests fit against
// the independent reference (40 scans, 481 output points, fit window 6.05-7.15, the settings a
// fit uses): 2 S 22 kg/mol over 36 000 s; 2 S 20 kg/mol and 10 S 300 kg/mol over 15 000 s;
// 4 S 60 kg/mol and 6 S 150 kg/mol over 10 000 s after a 200 rpm/s ramp. Grid size, accepted
// steps and the thread CPU time per run.
void BM_FitBackSpecies(benchmark::State& state) {
  struct Sp {
    double s, M, last, accel;
  } const table[] = {{2, 22, 36000, 0}, {2, 20, 15000, 0}, {10, 300, 15000, 0},
                     {4, 60, 10000, 200}, {6, 150, 10000, 200}};
  const Sp& sp = table[state.range(0)];
  const double RT = 8.314462618e7 * 293.15, buoy = 1 - 0.73 * 0.99823;
  const double D = sp.s * 1e-13 * RT / (sp.M * 1e3 * buoy);
  LammSetup S(sp.s, D, 50000, ScanTimes(40, sp.last), 481);
  S.StartValues();
  S.fitleft = 6.05;
  S.fitright = 7.15;
  if (sp.accel > 0) {
    S.ramp = true;
    S.acceleration = sp.accel;
    S.acceltime = 50000 / sp.accel;
  }
  long runs = 0;
  double seconds = 0;
  for (auto _ : state) {
    CLammIdeal& p = S.Load(1.0);
    double t0 = ThreadSeconds();
    if (p.CLRunSedimentation() != 0) state.SkipWithError("solver failed");
    seconds += ThreadSeconds() - t0;
    runs++;
  }
  state.counters["grid"] = S.p->CLnGridSize;
  state.counters["steps"] = (double)S.p->CLNumberOfIterations;
  state.counters["ms_per_run"] = 1e3 * seconds / runs;
}
BENCHMARK(BM_FitBackSpecies)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One Global-Fit evaluation of the two-species example (examples/two-species: 50 000 rpm, 12
// scans 900-7500 s, 150 points, cell 5.95-6.944 cm, fit window 6.005-6.889) at its fit's
// start values (arg 0: 2.8 S 57 kg/mol and 8.4 S 114 kg/mol; arg 2 the same on the steps
// grown from the last step's change instead of the planned steps; arg 3 on the planned steps
// not rounded to the ladder of lengths) and at its true values (arg 1: 3.5 S 50 kg/mol and
// 7 S 150 kg/mol), both species at the settings a fit uses: grid size and accepted steps of
// each, their node-steps together and the thread CPU time per evaluation.
// Goal: the example's fit at most 1.5 times its cost before the planned steps, which moved the
// boundary 3 % of its width per step, refined the grid at the bottom and widened it from 1.4
// times the density asked (each needed for the fit-back accuracy): 1.06-1.09 ms per
// evaluation then (arg 2 measured beside arg 0), so at most 1.6 ms.
// Measured side by side (the least and the median of 7 alternating runs, thread CPU time, a
// loaded machine): before, arg 0 2.8-3.1 ms on 255 400 node-steps (400 x 291, 200 x 695) and
// arg 2 1.0-1.15 ms on 149 000: every planned step changed its length and so factorised its
// system anew, a chain of one division per node. Now arg 0 1.27-1.64 ms on 264 600 node-steps
// (400 x 296, 200 x 731), 1.27-1.42 times arg 2 of before and about 2 times faster: the
// factorisation runs through the leading minors, whose recurrence holds no division, beside the
// forward substitution; the planned steps are rounded down to the ladder 2^(k/16) s, so that
// runs of steps share one kept factorisation (3.6 % more node-steps, every step at most its
// planned length; arg 3, without the ladder, 1.57-1.74 ms); a kept factorisation forms the new
// profile's products in the forward sweep, and the back substitution compares fewer values per
// node. The whole example fit (examples/two-species/fit.sh, wall time with the program's start,
// medians of 5 and of 7 alternating runs; its evaluation count varies from run to run): 3.3-3.6
// s before, 1.7-2.1 s now.
void BM_ExampleEvaluation(benchmark::State& state) {
  struct Sp {
    double s, M;
  } const table[4][2] = {{{2.8, 57}, {8.4, 114}},
                         {{3.5, 50}, {7, 150}},
                         {{2.8, 57}, {8.4, 114}},
                         {{2.8, 57}, {8.4, 114}}};
  const bool planned = bLammPlannedSteps, ladder = bLammStepLadder;
  if (state.range(0) == 2) bLammPlannedSteps = false;
  if (state.range(0) == 3) bLammStepLadder = false;
  const double RT = 8.314462618e7 * 293.15, buoy = 1 - 0.73 * 0.99823;
  std::vector<double> times;
  for (int i = 0; i < 12; i++) times.push_back(900 + 600.0 * i);
  long runs = 0;
  double seconds = 0, nodesteps = 0;
  for (auto _ : state) {
    nodesteps = 0;
    for (int m = 0; m < 2; m++) {
      const Sp& sp = table[state.range(0)][m];
      const double D = sp.s * 1e-13 * RT / (sp.M * 1e3 * buoy);
      LammSetup S(sp.s, D, 50000, times, 150, 5.95, 6.944);
      seconds += TimedStandardRun(state, S, 6.005, 6.889);
      const CLammIdeal& p = *S.p;
      nodesteps += p.CLNodeStepsAllPasses;
      const char* grid[2] = {"grid1", "grid2"};
      const char* steps[2] = {"steps1", "steps2"};
      state.counters[grid[m]] = p.CLnGridSize;
      state.counters[steps[m]] = (double)p.CLNumberOfIterations;
    }
    runs++;
  }
  bLammPlannedSteps = planned;
  bLammStepLadder = ladder;
  state.counters["node_steps"] = nodesteps;
  state.counters["ms_per_evaluation"] = 1e3 * seconds / runs;
}
BENCHMARK(BM_ExampleEvaluation)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Max dc/c, the relative change a time step may make, against the thread CPU time of the
// example's evaluation (2.8 S and 8.4 S, 12 scans) at 10^-arg: the time grows as 1/max dc/c.
// The least value the dialogs take, kFieldMaxDccMin = 0.005, is where one Global Run of the
// example through the program takes 25 CPU-s (13 at 0.01, 1.1 at 0.1, 130 at 0.001, typed in the
// Lamm settings, stored in the configuration or the Lamm settings file alike; a loaded machine;
// the figures below were measured earlier and are ten to twenty times lower). Measured through the program (examples/two-species, one Global Run, user CPU with
// the program's start, a loaded machine): max dc/c 1: 0.03 s, 0.1: 0.07 s, 0.01: 0.6 s, 0.001:
// 6.2 s, 1e-4: 64 s; from 1e-5 down the step budget refuses the run (its steps would number
// some 7e8), and 1e-20 wrote past the solver's vectors in its last fallback and aborted. Here
// (thread CPU per evaluation, a loaded machine): 1: 3.2 ms, 0.1: 14 ms, 0.01: 0.19 s, 0.001:
// 2.4 s. Measured again through the program: 0.01: 0.4 s, 0.001: 4.2 s (typed in the Lamm
// settings) and 4.8 s (a stored 1e-20 loaded as 0.001); at 0.001 with a fixed grid of 10000
// points over 260 s. The grid sizes at max dc/c 1 (fixed grid, the same run): 10000 points
// 0.9 s, 30000 8.2 s, 50000 23 s (the largest the settings take, kFieldGridSizeMax), 100000
// 90 s.
void BM_LammMaxDcc(benchmark::State& state) {
  const double RT = 8.314462618e7 * 293.15, buoy = 1 - 0.73 * 0.99823;
  std::vector<double> times;
  for (int i = 0; i < 12; i++) times.push_back(900 + 600.0 * i);
  double seconds = 0;
  long runs = 0;
  for (auto _ : state) {
    for (const auto& [s, M] : {std::pair<double, double>{2.8, 57}, {8.4, 114}}) {
      LammSetup S(s, s * 1e-13 * RT / (M * 1e3 * buoy), 50000, times, 150, 5.95, 6.944);
      S.StartValues();
      S.userrinc = std::pow(10.0, -(double)state.range(0));
      S.fitleft = 6.005;
      S.fitright = 6.889;
      CLammIdeal& p = S.Load(1.0);
      const double t0 = ThreadSeconds();
      if (p.CLRunSedimentation() != 0) state.SkipWithError("solver failed");
      seconds += ThreadSeconds() - t0;
    }
    runs++;
  }
  state.counters["max_dcc"] = std::pow(10.0, -(double)state.range(0));
  state.counters["cpu_s_per_evaluation"] = seconds / runs;
}
BENCHMARK(BM_LammMaxDcc)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// A species settled before its first scan (s at the ends of its range, ±1e5 S, with an
// ordinary D; and with the D of a 57 kDa protein) against an ordinary one over the same 12
// scans: the settled ones are written without a step. Before, s 1e5 S stepped for minutes.
void BM_SettledSpecies(benchmark::State& state) {
  const double sd[4][2] = {{2.8, 4.41e-7}, {1e5, 6e-7}, {-1e5, 6e-7}, {1e5, 1e5 / 2.8 * 4.41e-7}};
  const double s = sd[state.range(0)][0], D = sd[state.range(0)][1];
  std::vector<double> times;
  for (int i = 0; i < 12; i++) times.push_back(900 + 600.0 * i);
  double seconds = 0;
  long runs = 0;
  for (auto _ : state) {
    LammSetup S(s, D, 50000, times, 150, 5.95, 6.944);
    seconds += TimedStandardRun(state, S, 6.005, 6.889);
    runs++;
  }
  state.counters["ms_per_run"] = 1e3 * seconds / runs;
}
BENCHMARK(BM_SettledSpecies)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Roughness of the model in s or D at the settings a fit uses: a 4 S, 60 kg/mol species (40
// scans, 300 points, read in the fit window 6.05-7.15), the parameter moved in 2K + 1 relative
// steps of `rel`; the largest second difference of the sum of squared differences to the
// profile at the centre, relative to the value for the widest step (a smooth model gives
// second differences near (k/K)² of it, rounding aside), and the spread of accepted step
// counts and grid sizes over the steps. Steps of 1e-5 stay within one grid size; steps of 1e-3
// (±2 %, some 100 standard errors of s) cross the sizes the automatic choice takes.
void Roughness(benchmark::State& state, bool inD) {
  bLammPlannedSteps = state.range(0) != 0;  // 1: the static grid's planned steps
  const double rel = 1e-6 * (double)state.range(1);
  const double s0 = 4, D0 = 5.99e-7, w2 = std::pow(2 * M_PI * 50000 / 60, 2);
  const double last = std::log(7.1 / 6.0) / (w2 * s0 * 1e-13);
  const int K = 10;
  std::vector<std::vector<float>> prof(2 * K + 1);
  std::vector<double> steps(2 * K + 1), grids(2 * K + 1);
  for (auto _ : state) {
    for (int k = -K; k <= K; k++) {
      double s = inD ? s0 : s0 * (1 + rel * k), D = inD ? D0 * (1 + rel * k) : D0;
      LammSetup S(s, D, 50000, EvenTimes(40, last / 40, last), 300);
      S.StartValues();
      S.fitleft = 6.05;
      S.fitright = 7.15;
      CLammIdeal& p = S.Load(1.0);
      if (p.CLRunSedimentation() != 0) state.SkipWithError("solver failed");
      steps[k + K] = (double)p.CLNumberOfIterations;
      grids[k + K] = (double)p.CLnGridSize;
      auto& v = prof[k + K];
      v.clear();
      for (int f = 1; f <= S.nfiles(); f++)
        for (int i = 1; i <= S.nout; i++)
          if (S.grid[i] >= 6.05 && S.grid[i] <= 7.15) v.push_back(S.out[f][i]);
    }
  }
  // chi(k): sum of squared differences to the centre profile; smooth: ∝ k²
  std::vector<double> chi(2 * K + 1, 0);
  for (int k = 0; k <= 2 * K; k++)
    for (size_t i = 0; i < prof[K].size(); i++) {
      double d = (double)prof[k][i] - prof[K][i];
      chi[k] += d * d;
    }
  // a smooth model: chi(k) = c k², second differences 2c everywhere
  double c = 0.5 * (chi[0] + chi[2 * K]) / (K * K), worst = 0;
  for (int k = 1; k < 2 * K; k++)
    worst = std::max(worst, std::fabs(chi[k - 1] - 2 * chi[k] + chi[k + 1] - 2 * c) / (2 * c));
  state.counters["second_diff_dev_rel"] = worst;
  // The same in the units of a fit: the norm of the second difference of the profiles over the
  // noise 0.005 is the size of a jump in standard errors of the parameter (a change of one
  // standard error moves the profiles by a norm of one noise); se_per_step is what one step is
  // worth in standard errors.
  double jump = 0, perStep = 0;
  for (int k = 1; k < 2 * K; k++) {
    double n2 = 0, d2 = 0;
    for (size_t i = 0; i < prof[K].size(); i++) {
      double d = (double)prof[k - 1][i] - 2.0 * prof[k][i] + prof[k + 1][i];
      double g = 0.5 * ((double)prof[k + 1][i] - prof[k - 1][i]);
      n2 += d * d;
      d2 += g * g;
    }
    jump = std::max(jump, std::sqrt(n2) / 0.005);
    if (k == K) perStep = std::sqrt(d2) / 0.005;
  }
  state.counters["jump_se"] = jump;
  state.counters["se_per_step"] = perStep;
  state.counters["steps_min"] = *std::min_element(steps.begin(), steps.end());
  state.counters["steps_max"] = *std::max_element(steps.begin(), steps.end());
  state.counters["grid_min"] = *std::min_element(grids.begin(), grids.end());
  state.counters["grid_max"] = *std::max_element(grids.begin(), grids.end());
  bLammPlannedSteps = true;
}
void BM_RoughnessInS(benchmark::State& state) { Roughness(state, false); }
void BM_RoughnessInD(benchmark::State& state) { Roughness(state, true); }
// arguments: planned steps (0/1), relative step in units of 1e-6
BENCHMARK(BM_RoughnessInS)->Args({0, 10})->Args({1, 10})->Args({1, 1000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RoughnessInD)->Args({0, 10})->Args({1, 10})->Args({1, 200})->Args({1, 1000})->Unit(benchmark::kMillisecond)->Iterations(1);

// D of a species of s (S) with frictional ratio ff0: M from s = M(1 − v̄ρ)/(N_A 6πη R0 f/f0)
// with R0 = (3 M v̄/(4π N_A))^(1/3), then D = RT s/(M(1 − v̄ρ)).
double DiffusionFromS(double s, double ff0) {
  const double NA = 6.02214076e23, R = 8.31451e7, T = 293.15, eta = 0.01002, vbar = 0.73,
               rho = 0.99823;
  double b = 1 - vbar * rho;
  double k = NA * 6 * M_PI * eta * ff0 * std::cbrt(3 * vbar / (4 * M_PI * NA)) / b;
  double M = std::pow(s * 1e-13 * k, 1.5);
  return R * T * s * 1e-13 / (M * b);
}


// Where the automatic choice should change from the static grid to the moving hat: one species
// (s in S, f/f0 1.2 or 1.6) at a rotor speed, 40 scans until its boundary would be at 7.3 cm
// (past the bottom), fit window 6.005-7.195, the settings a standard run starts with. The
// species runs on each scheme with its automatic grid size, and on the scheme the automatic
// choice takes; each is compared with the independent reference solution (rms over the window
// and all scans) and timed (thread CPU time, median of three runs). The choice is right when
// the scheme it takes is the cheaper one at an accuracy at least the other's.
// Goal: no problem on the scheme that is slower at equal or worse accuracy; the 20 S species
// at 50 000 rpm (f/f0 1.2) at most 0.23 of its static grid's time (five times the field's open
// Lamm solver, which took 1/21.8 of it) at a window rms no worse than the static grid's.
// Moving hat sized by the points per diffusion length (2000 for 20 S): 26.4 ms, rms 1.47e-4,
// against the static grid's 44.8 ms, 9.1e-4 (0.59). Sized by its accuracy (1060 points):
// 7.7 ms, 4.4e-4, against 39.9 ms, 9.1e-4 (0.19; about 6e-4 against 1.1e-3 with a reference on
// 2400 cells). Over the 80 problems the chosen scheme's time went 1672 -> 1366 ms, the moving
// hat's (42 problems) 1151 -> 832 ms, its median size 2000 -> 1751, the chosen scheme's
// median rms 1.19e-4 -> 1.25e-4; problems on the scheme that is slower and less accurate
// 0 -> 2: the 25 S and 20 S species at 40 000 and 50 000 rpm with f/f0 1.6 keep their
// widening static grid (283 points), which takes 5-14 % longer than the moving hat on its new
// size at 1.4e-4 against 8e-5 and 1.7e-5.
// The second set runs the moving hat at fixed sizes for the 12 S and 20 S species (20 S: 600
// points fail, 900 give 9.9e-4, 1200 2.8e-4, 1600 1.3e-4).
// arguments: s (S), rpm / 1000, 10 f/f0, the moving hat's size (0: automatic)
void BM_SchemeCrossover(benchmark::State& state) {
  const double s = (double)state.range(0), rpm = 1000.0 * state.range(1),
               ff0 = 0.1 * state.range(2), D = DiffusionFromS(s, ff0);
  const int hatgrid = state.range(3);  // the moving hat's size; 0: automatic
  const double w2 = std::pow(2 * M_PI * rpm / 60, 2), last = std::log(7.3 / 6.0) / (w2 * s * 1e-13);
  struct Outcome {
    double ms = 0, rms = 0;
    int grid = 0;
    bool hat = false;
  };
  std::vector<std::vector<double>> ref;
  auto run = [&](int scheme) {
    LammSetup S(s, D, rpm, EvenTimes(40, last / 33, last), 300);
    S.StartValues();
    S.fitleft = 6.005;
    S.fitright = 7.195;
    if (scheme) {
      S.autosim = false;
      S.movinghat = scheme == 2;
    }
    if (scheme == 2 && hatgrid > 0) {
      S.autosize = false;
      S.defngrid = hatgrid;
    }
    std::vector<double> t;
    Outcome o;
    for (int k = 0; k < 3; k++) {
      CLammIdeal& p = S.Load(1.0);
      double t0 = ThreadSeconds();
      if (p.CLRunSedimentation() != 0) state.SkipWithError("solver failed");
      t.push_back(ThreadSeconds() - t0);
    }
    std::sort(t.begin(), t.end());
    o.ms = 1e3 * t[1];
    o.grid = S.p->CLnGridSize;
    o.hat = S.p->CLbMovingGrid;
    if (ref.empty()) {
      std::vector<double> radii;
      for (int i = 1; i <= S.nout; i++) radii.push_back(S.grid[i]);
      int cells = s * rpm * rpm > 20 * 5e4 * 5e4 ? 2400 : 1200;
      ref = LammReference{s, D, rpm, S.men, S.bot, 1.0}.Solve(S.times, radii, cells,
                                                            std::min(1.0, last / 4000));
    }
    double sum = 0;
    int n = 0;
    for (int f = 1; f <= S.nfiles(); f++)
      for (int i = 1; i <= S.nout; i++) {
        if (S.grid[i] < 6.005 || S.grid[i] > 7.195) continue;
        double e = S.out[f][i] - ref[f - 1][i - 1];
        sum += e * e;
        n++;
      }
    o.rms = std::sqrt(sum / n);
    return o;
  };
  for (auto _ : state) {
    Outcome st = run(1), mh = run(2), au = run(0);
    state.counters["static_ms"] = st.ms;
    state.counters["static_rms"] = st.rms;
    state.counters["static_grid"] = st.grid;
    state.counters["hat_ms"] = mh.ms;
    state.counters["hat_rms"] = mh.rms;
    state.counters["hat_grid"] = mh.grid;
    state.counters["auto_takes_hat"] = au.hat;
    state.counters["s_w2_in_30000rpm"] = s * rpm * rpm / (3e4 * 3e4);
  }
}
BENCHMARK(BM_SchemeCrossover)
    ->ArgsProduct({{3, 5, 8, 10, 12, 16, 20, 25, 30, 40}, {30, 40, 50, 60}, {12, 16}, {0}})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SchemeCrossover)
    ->ArgsProduct({{12, 20}, {50}, {12}, {600, 900, 1200, 1600}})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

struct Kernel {
  ListSetup list;
  Kernel() : list(SList(), DList(), ScanTimes(40, 6000), 300) { list.Template(); }
  static std::vector<double> SList() {
    std::vector<double> s;
    for (int i = 0; i < 150; i++) s.push_back(1 + 19.0 * i / 149);
    return s;
  }
  static std::vector<double> DList() {
    std::vector<double> d;
    for (double s : SList()) d.push_back(DiffusionFromS(s, 1.2));
    return d;
  }
  std::vector<float> Snapshot() {
    std::vector<float> v;
    for (int m = 1; m <= list.nlist; m++)
      for (int f = 1; f <= list.base.nfiles(); f++)
        v.insert(v.end(), list.out[m][f] + 1, list.out[m][f] + 1 + list.base.nout);
    return v;
  }
};

std::vector<float>& SerialReference() {
  static std::vector<float> ref;
  return ref;
}

void BM_KernelSerial(benchmark::State& state) {
  Kernel k;
  for (auto _ : state) {
    BKBINTERRUPT = false;
    if (k.list.RunSerial() != 0) state.SkipWithError("list failed");
  }
  SerialReference() = k.Snapshot();
}
BENCHMARK(BM_KernelSerial)->Unit(benchmark::kMillisecond)->Iterations(2);

// Each item of the kernel list solved alone (thread CPU time), and the efficiency on N threads
// that its costs allow when the items are dealt round-robin by number and when the costliest is
// dealt first to the thread that is free first: the sum of the costs over N times the busiest
// thread's share (the runner's order from its estimate, each item to the worker free first).
// It does not depend on the machine's load, unlike the threaded runs below.
void BM_KernelItemCosts(benchmark::State& state) {
  Kernel k;
  std::vector<double> cost(k.list.nlist + 1, 0.0);
  CLammIdeal& t = *k.list.base.p;
  for (auto _ : state) {
    for (int m = 1; m <= k.list.nlist; m++) {
      double t0 = ThreadSeconds();
      CLSolveListItem(t, m, 1, k.list.s[m], k.list.D[m], 0.73, k.list.out[m],
                      k.list.base.grid, k.list.base.nout, nullptr, nullptr, 0, nullptr, nullptr);
      cost[m] += ThreadSeconds() - t0;
    }
  }
  double total = 0, lo = 1e30, hi = 0;
  for (int m = 1; m <= k.list.nlist; m++) {
    cost[m] /= (double)state.iterations();
    total += cost[m];
    lo = std::min(lo, cost[m]);
    hi = std::max(hi, cost[m]);
  }
  state.counters["item_ms_min"] = 1e3 * lo;
  state.counters["item_ms_max"] = 1e3 * hi;
  state.counters["ms_per_species"] = 1e3 * total / k.list.nlist;
  // the runner's order: by the estimate, not by the measured costs
  CLListDealer dealer(k.list.nlist, k.list.s.data(), k.list.D.data());
  const std::vector<int>& order = dealer.order;
  for (int N : {2, 4, 8}) {
    std::vector<double> rr(N, 0.0), lpt(N, 0.0);
    for (int m = 1; m <= k.list.nlist; m++) rr[m % N] += cost[m];
    for (int m : order) *std::min_element(lpt.begin(), lpt.end()) += cost[m];
    state.counters["round_robin_eff_" + std::to_string(N)] =
        total / (N * *std::max_element(rr.begin(), rr.end()));
    state.counters["costliest_first_eff_" + std::to_string(N)] =
        total / (N * *std::max_element(lpt.begin(), lpt.end()));
  }
}
BENCHMARK(BM_KernelItemCosts)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_KernelThreads(benchmark::State& state) {
  Kernel k;
  k.list.base.p->CLSetNumberOfThreads((int)state.range(0));
  for (auto _ : state) {
    BKBINTERRUPT = false;
    if (k.list.RunThreaded() != 0) state.SkipWithError("list failed");
  }
  std::vector<float> v = k.Snapshot();
  const std::vector<float>& ref = SerialReference();
  state.counters["identical_to_serial"] =
      !ref.empty() && ref.size() == v.size() &&
      std::memcmp(ref.data(), v.data(), v.size() * sizeof(float)) == 0;
}
BENCHMARK(BM_KernelThreads)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)
    ->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

// The static grid's size on the ladder, at the settings a standard run starts with: 5 S with
// 6.6e-7 cm²/s, 40 scans to 17000 s at 50000 rpm, 400 points, fit window 6.005-7.15 cm. A sweep of s over ±8 % by 0.04 % finds where the
// size changes; around each change s is stepped by 2e-6 of s. The jump is the change of the scans over the step that changes the size,
// less the smooth change of the steps beside it, as √Δχ² at noise 0.005 (the shift, in
// standard errors, of a parameter that would make that change); "se_smooth" is the largest
// such excess between steps that keep the size. (10 S with 4e-7 cm²/s meets no size change
// within ±8 %.)
struct LadderRun {
  std::vector<double> a;
  int size = 0;
};
LadderRun RunLadder(double s, double D, double last) {
  LammSetup S(s, D, 50000, EvenTimes(40, last / 33, last), 400);
  S.StartValues();
  S.fitleft = 6.005;
  S.fitright = 7.15;
  CLammIdeal& p = S.Load(1.0);
  p.CLRunSedimentation();
  LadderRun r;
  for (int f = 1; f <= S.nfiles(); ++f)
    for (int i = 1; i <= S.nout; ++i)
      if (S.grid[i] >= 6.005f && S.grid[i] <= 7.15f) r.a.push_back(S.out[f][i]);
  r.size = p.CLnGridSize;
  return r;
}

void BM_GridLadderStep(benchmark::State& state, double s1, double D, double last) {
  int changes = 0;
  double jump = 0, smooth = 0;
  for (auto _ : state) {
    std::vector<double> where;
    const double h = 4e-4 * s1;
    int previous = RunLadder(0.92 * s1, D, last).size;
    for (double s = 0.92 * s1 + h; s <= 1.08 * s1 + 1e-9; s += h) {
      const int size = RunLadder(s, D, last).size;
      if (size != previous) where.push_back(s - h);
      previous = size;
    }
    changes = static_cast<int>(where.size());
    for (double s0 : where) {
      std::vector<LadderRun> r;
      for (int k = 0; k <= 200; ++k) r.push_back(RunLadder(s0 + 2e-6 * s1 * k, D, last));
      // First differences, and each one's excess over the mean of its neighbours.
      for (size_t k = 1; k + 2 < r.size(); ++k) {
        double ss = 0;
        for (size_t i = 0; i < r[k].a.size(); ++i) {
          const double d = r[k + 1].a[i] - r[k].a[i];
          const double beside = 0.5 * ((r[k].a[i] - r[k - 1].a[i]) + (r[k + 2].a[i] - r[k + 1].a[i]));
          ss += (d - beside) * (d - beside);
        }
        const double z = std::sqrt(ss) / 0.005;
        const bool change = r[k + 1].size != r[k].size;
        const bool near = r[k].size != r[k - 1].size || r[k + 2].size != r[k + 1].size;
        if (change) jump = std::max(jump, z);
        else if (!near) smooth = std::max(smooth, z);
      }
    }
  }
  state.counters["size_changes"] = changes;
  state.counters["se_jump"] = jump;
  state.counters["se_smooth"] = smooth;
}
BENCHMARK_CAPTURE(BM_GridLadderStep, s5, 5.0, 6.6e-7, 17000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
