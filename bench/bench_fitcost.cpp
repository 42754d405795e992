// What a fit costs to its end: the evaluations each fit of a small table makes from its start to
// its verdict (the end-point test included), with the reduced chi-square it ends at and its
// ending, so that one build's counts can be set beside another's. The table:
//   the example analysis (two species by s and M, the restarted simplex) at program seeds 1, 2,
//   3 and 4711, and from three far starts (the simplex at seeds 1, 2 and 3, and
//   Marquardt-Levenberg);
//   A + B at sedimentation equilibrium (three cells at three speeds, log K 5 and both masses
//   floated) from log K 2 and 2.5, the simplex at three seeds and Marquardt-Levenberg, and with
//   the loadings of every cell floated too from log K 2, 2.25 and 2.5 (the simplex at four
//   seeds; also with the masses held at the truth, and at a tenth of the loadings and noise);
//   the NIST StRD problems Roszman1 and Rat43 from both certified starts with
//   Marquardt-Levenberg, with the correct significant digits of the result ("lre").
// Every fit runs in a process of its own (the fitting engine keeps global state). The StRD data
// folder is $TALVORN_STRD_DIR, or ../shared/data/nist-strd/ from the working folder; the
// example is the one beside the build (or --example DIR).
//   bench_fitcost [--only TEXT] [--example DIR] [benchmark flags]
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../tests/fitting/fitfixture.h"
#include "../tests/fitting/strd.h"
#include "benchonce.h"
#include "endingcases.h"
#include "experiments/xpcollection.h"
#include "experiments/xpnoisecheck.h"
#include "fitting/fitending.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "platform/headless/headless.h"
#include "platform/ui/window.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"

namespace {

std::string gExample, gOnly;
std::vector<std::unique_ptr<CExperiment>> gCells;  // kept alive by the fit's process

// One fit: its case, how it starts, and what it ran with.
struct Fit {
  Fit(std::string n, std::string s, bool m, unsigned sd, std::function<bool(ZEZIWindow*)> set)
      : name(std::move(n)), start(std::move(s)), ml(m), seed(sd), setup(std::move(set)) {}
  std::string name, start;
  bool ml = false;
  unsigned seed = 1;
  std::function<bool(ZEZIWindow*)> setup;  // data, model and start set; false: not available
  std::function<double()> digits;          // correct digits of the result (StRD); null: none
  fittest::LeastSquaresProblem* injected = nullptr;
};

// ---- the cases ----

bool Example(ZEZIWindow* w) { return endcases::OpenExample(w, gExample); }

// A + B at equilibrium from log K logK: the masses floated from 36 and 40 kg/mol, or held at
// the truth; the loadings of every cell floated or not; the loadings and the noise `scale` times
// those of the generator.
std::function<bool(ZEZIWindow*)> EquilibriumFrom(float logK, bool loadings, bool masses = true, float scale = 1.0f) {
  return [logK, loadings, masses, scale](ZEZIWindow* w) {
    endcases::EquilibriumAB eqs;
    for (auto& l : eqs.loadings) l.first *= scale, l.second *= scale;
    eqs.noise *= scale;
    gCells = endcases::MakeEquilibriumAB(w, eqs);
    VarylogHetKa = 1;
    VaryMassA = VaryMassB = masses ? 1 : 0;
    if (loadings) VaryCtotHetA = VaryCtotHetB = 1;
    logHetKa = logK;
    if (masses) AssocMassA = 36000, AssocMassB = 40000;
    return true;
  };
}

std::string StrdFolder() {
  const char* env = std::getenv("TALVORN_STRD_DIR");
  return env ? std::string(env) + "/" : std::string("../shared/data/nist-strd/");
}

// The StRD problems, their models computed in double from the stored parameters.
struct Strd {
  const char* name;
  int p;
  double (*f)(double, const std::vector<double>&);
};
const Strd kStrd[] = {
    {"Roszman1", 4,
     [](double x, const std::vector<double>& b) {
       return b[1] - b[2] * x - std::atan(b[3] / (x - b[4])) / 3.14159265358979323846;
     }},
    {"Rat43", 4,
     [](double x, const std::vector<double>& b) { return b[1] / std::pow(1 + std::exp(b[2] - b[3] * x), 1 / b[4]); }},
};

fittest::StrdProblem gStrd;
fittest::LeastSquaresProblem gProblem;

std::vector<Fit> Table() {
  std::vector<Fit> out;
  for (const unsigned seed : {1u, 2u, 3u, 4711u}) out.push_back({"example", "its own", false, seed, Example});
  out.push_back({"example", "its own", true, 1, Example});
  struct Far {
    const char* label;
    float s1, m1, s2, m2;
  };
  for (const Far& f : {Far{"s -40 % M +60 %", 2.1f, 80800, 4.2f, 234700}, Far{"s +40 % M -60 %", 4.9f, 20000, 9.8f, 60000},
                       Far{"s +50 % M -40 %", 5.25f, 30000, 10.5f, 90000}})
    for (const unsigned seed : {1u, 2u, 3u, 0u})
      out.push_back({"example far", f.label, seed == 0, seed ? seed : 1, [f](ZEZIWindow* w) {
                       if (!Example(w)) return false;
                       pfSed[1] = f.s1, pfDiffCoeff[1] = f.m1, pfSed[2] = f.s2, pfDiffCoeff[2] = f.m2;
                       return true;
                     }});
  for (const float k : {2.0f, 2.5f}) {
    char label[40];
    std::snprintf(label, sizeof label, "log K %.1f", k);
    for (const unsigned seed : {1u, 2u, 3u})
      out.push_back({"equilibrium A+B", label, false, seed, EquilibriumFrom(k, false)});
    out.push_back({"equilibrium A+B", label, true, 1, EquilibriumFrom(k, false)});
  }
  // The loadings of every cell floated too: from a far log K the loadings of A and B in one cell
  // can trade.
  for (const float k : {2.0f, 2.25f, 2.5f}) {
    char label[40];
    std::snprintf(label, sizeof label, "log K %.3g", k);
    for (const unsigned seed : {1u, 2u, 3u, 4u})
      out.push_back({"eq A+B loadings", label, false, seed, EquilibriumFrom(k, true)});
    out.push_back({"eq A+B loadings", label, true, 1, EquilibriumFrom(k, true)});
    for (const unsigned seed : {1u, 2u, 3u, 4u})
      out.push_back({"eq K+loadings", label, false, seed, EquilibriumFrom(k, true, false)});
    for (const unsigned seed : {1u, 2u, 3u, 4u})
      out.push_back({"eq loadings/10", label, false, seed, EquilibriumFrom(k, true, true, 0.1f)});
  }
  for (const Strd& s : kStrd)
    for (const int start : {1, 2}) {
      Fit f(s.name, "start " + std::to_string(start), true, 1, nullptr);
      f.injected = &gProblem;
      f.setup = [s, start](ZEZIWindow*) {
        if (!fittest::ReadStrd(StrdFolder() + s.name + ".dat", s.p, &gStrd)) return false;
        fittest::LoadStrd(gStrd, start, fittest::InDouble(s.f), &gProblem);
        return true;
      };
      f.digits = [] { return fittest::StrdDigits(gProblem.par, gStrd); };
      out.push_back(f);
    }
  return out;
}

// ---- one fit ----

const char* KindName(FitEndKind k) {
  switch (k) {
    case FitEndKind::Converged: return "converged";
    case FitEndKind::ConvergedOnBound: return "on bound";
    case FitEndKind::Key: return "key";
    case FitEndKind::ModelFailed: return "model failed";
    case FitEndKind::NumericalFailure: return "numerical failure";
    case FitEndKind::Refused: return "refused";
    case FitEndKind::NothingLearnt: return "nothing learnt";
    case FitEndKind::Limit: return "limit";
    case FitEndKind::OptimizerCap: return "cap";
    case FitEndKind::Undetermined: return "undetermined";
    case FitEndKind::Misfit: return "misfit";
  }
  return "?";
}

// The fit's line of the table: evaluations, reduced chi-square (or digits) and ending.
std::string RunFit(ZEZIWindow* w, const Fit& f) {
  plat::headless::HeadlessBackend& hb = plat::headless::defaultBackend();
  if (!f.setup(w)) return "not available";
  bMarquardLevenbergMin = f.ml;
  bSimAnnealMin = false;
  SATemperature = 1.0f;
  SetRandomSeed(f.seed);
  hb.clear();
  hb.setAutoAcknowledge(true);
  nOptiItTot = 0;
  FitEnding ending;
  long evals = 0;
  double figure = 0;
  if (f.injected) {
    f.injected->evaluations = 0;
    ending = OptimizeProblem(*f.injected, nullptr);
    evals = f.injected->evaluations;
    figure = f.digits();
  } else {
    plat::DispatchCommand(*w, CM_FITSTART);
    ending = LastFitEnding();
    evals = nOptiItTot;
    EvaluateAllExperiments(w);
    figure = CalculateReducedChiSquare();
  }
  char line[400];
  // A converged fit whose residuals warn of its noise (or of a chi-square its noise does not
  // explain) says so in its box: the line marks it.
  const bool worded = !NoiseWarningText(ending.residuals).empty();
  std::snprintf(line, sizeof line, "%6ld  %s %-10.7g  %s%s", evals, f.digits ? "lre" : "chi", figure,
                (std::string(KindName(ending.kind)) + (ending.message.empty() ? "" : ": " + ending.message)).c_str(),
                worded ? " (noise box)" : "");
  return line;
}

// Runs fn in a child process, within `limit` seconds; what it wrote, or how it ended.
std::string InChild(const std::function<std::string()>& fn, int limit) {
  int status = 0;
  bool piped = true;
  const std::string text = endcases::InChildProcess(
      fn, limit, [](const std::exception& e) { return std::string("exception: ") + e.what(); }, &status, &piped);
  if (!piped) return "no pipe";
  if (!text.empty()) return text;
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

void BM_FitCost(benchmark::State& state) {
  auto app = benchvel::StartProgram();
  ZEZIWindow* w = app->GetMainWindow();
  bAlwaysCheckFileTimestamp = false;
  bOptiTmpSave = false;
  bWITHMULTITHREAD = false;
  iNUMBEROFTHREADS = iNUMBEROFLAMMTHREADS = 1;
  int fits = 0;
  for (auto _ : state) {
    std::printf("%-16s %-16s %-7s %-5s %6s  %s\n", "case", "start", "method", "seed", "evals", "result, ending");
    for (const Fit& f : Table()) {
      if (!gOnly.empty() && (f.name + " " + f.start).find(gOnly) == std::string::npos) continue;
      const std::string r = InChild([&] { return RunFit(w, f); }, 600);
      std::printf("%-16s %-16s %-7s %-5u %s\n", f.name.c_str(), f.start.c_str(), f.ml ? "ML" : "simplex", f.seed,
                  r.c_str());
      std::fflush(stdout);
      ++fits;
    }
  }
  state.counters["fits"] = fits;
  app.reset();
  std::filesystem::remove_all(benchvel::Folder());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  gExample = endcases::ExampleBesideTheBuild();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--only" && i + 1 < argc)
      gOnly = argv[++i];
    else if (a == "--example" && i + 1 < argc)
      gExample = argv[++i];
    else
      rest.push_back(argv[i]);
  }
  benchonce::Run("BM_FitCost", BM_FitCost, rest);
  return 0;
}
