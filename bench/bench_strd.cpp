// The Marquardt-Levenberg core on the NIST StRD nonlinear problems: for every problem and both
// starts, the fit time and, as counters, the smallest log relative error over the parameters
// ("lre", correct significant digits; 0 when the fit failed), the evaluations made and the
// damped steps. The
// data folder is $TALVORN_STRD_DIR, or ../shared/data/nist-strd/ from the working folder.
// Nelson has two predictors and is fitted in log y: its x is the observation's index into the
// two predictor columns. The parameters are held in single precision as the fit's store holds
// them; model values, differences and normal equations are double.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/fitting/fitfixture.h"
#include "../tests/fitting/strd.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "platform/headless/headless.h"

extern bool bSimAnnealMin;
extern bool bMarquardLevenbergMin;

namespace {

// The models compute in double from the stored single-precision parameters (a float product
// such as b1·b2 would put single-precision rounding into the model values).
using Model = double (*)(double, const std::vector<double>&);
using B = const std::vector<double>&;

const double kPi = 3.14159265358979323846;

// Nelson's predictors (time, temperature), indexed by observation.
std::vector<double> g_nelsonTime, g_nelsonTemp;

double Nelson(double i, B b) {
  const size_t k = static_cast<size_t>(i);
  return b[1] - b[2] * g_nelsonTime[k] * std::exp(-b[3] * g_nelsonTemp[k]);
}

// Turns a problem read as "y x1" into Nelson's form: log y against the observation index, with
// the second predictor read from the file's third column. False when a row lacks it.
bool PrepareNelson(const std::string& path, fittest::StrdProblem* s) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  g_nelsonTime.clear();
  g_nelsonTemp.clear();
  for (size_t i = 60; i < lines.size(); i++) {
    std::istringstream row(lines[i]);
    double y, x1, x2;
    if (row >> y >> x1 >> x2) {
      g_nelsonTime.push_back(x1);
      g_nelsonTemp.push_back(x2);
    }
  }
  if (g_nelsonTime.size() != s->y.size()) return false;
  for (size_t k = 0; k < s->y.size(); k++) {
    s->y[k] = std::log(s->y[k]);
    s->x[k] = static_cast<double>(k);
  }
  return true;
}

struct Case {
  const char* name;
  int p;
  Model f;
};

const Case kCases[] = {
    {"Misra1a", 2, [](double x, B b) { return b[1] * (1 - std::exp(-b[2] * x)); }},
    {"Chwirut2", 3, [](double x, B b) { return std::exp(-b[1] * x) / (b[2] + b[3] * x); }},
    {"Chwirut1", 3, [](double x, B b) { return std::exp(-b[1] * x) / (b[2] + b[3] * x); }},
    {"Lanczos3", 6,
     [](double x, B b) { return b[1] * std::exp(-b[2] * x) + b[3] * std::exp(-b[4] * x) + b[5] * std::exp(-b[6] * x); }},
    {"Gauss1", 8,
     [](double x, B b) {
       return b[1] * std::exp(-b[2] * x) + b[3] * std::exp(-std::pow(x - b[4], 2) / (b[5] * b[5])) +
              b[6] * std::exp(-std::pow(x - b[7], 2) / (b[8] * b[8]));
     }},
    {"Gauss2", 8,
     [](double x, B b) {
       return b[1] * std::exp(-b[2] * x) + b[3] * std::exp(-std::pow(x - b[4], 2) / (b[5] * b[5])) +
              b[6] * std::exp(-std::pow(x - b[7], 2) / (b[8] * b[8]));
     }},
    {"DanWood", 2, [](double x, B b) { return b[1] * std::pow(x, b[2]); }},
    {"Misra1b", 2, [](double x, B b) { return b[1] * (1 - std::pow(1 + b[2] * x / 2, -2)); }},
    {"Kirby2", 5,
     [](double x, B b) { return (b[1] + b[2] * x + b[3] * x * x) / (1 + b[4] * x + b[5] * x * x); }},
    {"Hahn1", 7,
     [](double x, B b) {
       return (b[1] + b[2] * x + b[3] * x * x + b[4] * x * x * x) / (1 + b[5] * x + b[6] * x * x + b[7] * x * x * x);
     }},
    {"MGH17", 5, [](double x, B b) { return b[1] + b[2] * std::exp(-x * b[4]) + b[3] * std::exp(-x * b[5]); }},
    {"Lanczos1", 6,
     [](double x, B b) { return b[1] * std::exp(-b[2] * x) + b[3] * std::exp(-b[4] * x) + b[5] * std::exp(-b[6] * x); }},
    {"Lanczos2", 6,
     [](double x, B b) { return b[1] * std::exp(-b[2] * x) + b[3] * std::exp(-b[4] * x) + b[5] * std::exp(-b[6] * x); }},
    {"Gauss3", 8,
     [](double x, B b) {
       return b[1] * std::exp(-b[2] * x) + b[3] * std::exp(-std::pow(x - b[4], 2) / (b[5] * b[5])) +
              b[6] * std::exp(-std::pow(x - b[7], 2) / (b[8] * b[8]));
     }},
    {"Misra1c", 2, [](double x, B b) { return b[1] * (1 - std::pow(1 + 2 * b[2] * x, -0.5)); }},
    {"Misra1d", 2, [](double x, B b) { return b[1] * b[2] * x / (1 + b[2] * x); }},
    {"Roszman1", 4, [](double x, B b) { return b[1] - b[2] * x - std::atan(b[3] / (x - b[4])) / kPi; }},
    {"ENSO", 9,
     [](double x, B b) {
       return b[1] + b[2] * std::cos(2 * kPi * x / 12) + b[3] * std::sin(2 * kPi * x / 12) +
              b[5] * std::cos(2 * kPi * x / b[4]) + b[6] * std::sin(2 * kPi * x / b[4]) +
              b[8] * std::cos(2 * kPi * x / b[7]) + b[9] * std::sin(2 * kPi * x / b[7]);
     }},
    {"MGH09", 4, [](double x, B b) { return b[1] * (x * x + x * b[2]) / (x * x + x * b[3] + b[4]); }},
    {"Thurber", 7,
     [](double x, B b) {
       return (b[1] + b[2] * x + b[3] * x * x + b[4] * x * x * x) / (1 + b[5] * x + b[6] * x * x + b[7] * x * x * x);
     }},
    {"BoxBOD", 2, [](double x, B b) { return b[1] * (1 - std::exp(-b[2] * x)); }},
    {"Rat42", 3, [](double x, B b) { return b[1] / (1 + std::exp(b[2] - b[3] * x)); }},
    {"MGH10", 3, [](double x, B b) { return b[1] * std::exp(b[2] / (x + b[3])); }},
    {"Eckerle4", 3, [](double x, B b) { return (b[1] / b[2]) * std::exp(-0.5 * std::pow((x - b[3]) / b[2], 2)); }},
    {"Rat43", 4, [](double x, B b) { return b[1] / std::pow(1 + std::exp(b[2] - b[3] * x), 1 / b[4]); }},
    {"Bennett5", 3, [](double x, B b) { return b[1] * std::pow(b[2] + x, -1 / b[3]); }},
    {"Nelson", 3, Nelson},
};

std::string Folder() {
  const char* env = std::getenv("TALVORN_STRD_DIR");
  return env ? std::string(env) + "/" : std::string("../shared/data/nist-strd/");
}

void BM_Strd(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const int start = static_cast<int>(state.range(1));
  state.SetLabel(std::string(c.name) + " start " + std::to_string(start));
  fittest::StrdProblem s;
  const std::string path = Folder() + c.name + ".dat";
  if (!fittest::ReadStrd(path, c.p, &s) || (c.f == Nelson && !PrepareNelson(path, &s))) {
    state.SkipWithError("data file not found");
    return;
  }
  plat::headless::defaultBackend().setAutoAcknowledge(true);  // "not converged" at the step limit
  bSimAnnealMin = false;
  bMarquardLevenbergMin = true;
  bOptiTmpSave = false;
  double lre = 0;
  int evals = 0, steps = 0;
  for (auto _ : state) {
    fittest::LeastSquaresProblem prob;
    fittest::LoadStrd(s, start, fittest::InDouble(c.f), &prob);
    OptimizeProblem(prob, nullptr);
    lre = fittest::StrdDigits(prob.par, s);
    evals = prob.evaluations;
    steps = nsimpl;
  }
  state.counters["lre"] = lre;
  state.counters["evaluations"] = evals;
  state.counters["steps"] = steps;
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < static_cast<int>(sizeof kCases / sizeof kCases[0]); i++)
    for (int start : {1, 2}) b->Args({i, start});
}

}  // namespace

BENCHMARK(BM_Strd)->Apply(Cases)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
