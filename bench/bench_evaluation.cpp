// Cost of one velocity evaluation against the bare Lamm solves of the same load (40 scans ×
// 400 points, TI + RI + concentrations, one and two species), of the algebraic step alone, and
// of the multi-speed TI system (30 scans × 2 components × 400 points) built from its reduced
// form against the direct sum over scans; one equilibrium evaluation of a 12-species ternary
// model against one ideal species on the same scans.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchcalibration.h"
#include "datafiles/xladat.h"
#include "evaluation/evaluation.h"
#include "evaluation/physconstants.h"
#include "evaluation/reacting.h"
#include "evaluation/sedeq.h"
#include "evaluation/svkinetix.h"
#include "experiments/xpcollection.h"
#include "kinetics/sedkinetix.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "parameters/lammsettings.h"
#include "shell/settings.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "lamm/clammid.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "shell/preferences.h"

namespace {

std::string ScanDir() {
  static std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("talvorn_bench_eval_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

// n interference scans of npts points, rpm each (or per scan), loaded as `type`.
std::unique_ptr<CExperiment> Load(EXPERIMENTTYPE type, int n, int npts, float r0, float dr,
                                  const std::vector<float>& rpm, double t0, double dt) {
  bAlwaysCheckFileTimestamp = false;
  std::string names, dir = ScanDir() + "/" + std::to_string(type) + "_" + std::to_string(n);
  std::filesystem::create_directories(dir);
  std::vector<float> r(npts + 1), a(npts + 1, 0.0f);
  for (int i = 1; i <= npts; ++i) r[i] = r0 + (i - 1) * dr;
  for (int k = 0; k < n; ++k) {
    std::string name = "s" + std::to_string(100 + k) + ".ip1";
    float speed = rpm[k % rpm.size()];
    double w = 2 * M_PI * speed / 60, t = t0 + k * dt;
    plat::FILETIME ft{};
    SaveCurveInVUZFormat((dir + "/" + name).c_str(), npts, r.data(), a.data(), nullptr, "scan",
                         true, ft, ft, ft, false, 'P', 1, 20.0f, static_cast<long>(speed),
                         static_cast<long>(t), static_cast<float>(w * w * t), 280, 1);
    names += (k ? " " : "") + name;
  }
  auto x = std::make_unique<CExperiment>();
  x->ExperimentType = type;
  x->LoadVUZData(nullptr, dir.c_str(), names.c_str());
  x->SetLoadDefaults();
  x->Meniscus = r0 - 0.05f;
  x->Bottom = r0 + (npts - 1) * dr + 0.05f;
  return x;
}

void Species(int n) {
  bNonInteract = true;
  for (int c = 1; c <= 4; ++c) piComponentExist[c] = c <= n;
  pfSed[1] = 4, pfDiffCoeff[1] = 6, pfConcentration[1] = 1;
  pfSed[2] = 8, pfDiffCoeff[2] = 4, pfConcentration[2] = 0.4f;
}

std::unique_ptr<CExperiment> Velocity(int nspecies) {
  Species(nspecies);
  auto x = Load(SEDVELOCITY, 40, 400, 6.0f, 0.0028f, {50000}, 400, 100);
  // Data: the model plus a little structure, so the step has something to solve.
  bAutoVaryConc = false;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  NoAlgebOpt = true;
  x->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  for (int k = 1; k <= x->NFILES; ++k)
    for (int i = 1; i <= x->NDAT[k]; ++i)
      x->ppAData[k][i] = 0.8f * x->ppAFit[k][i] + 0.01f * std::sin(30.0f * x->ppRData[k][i]) + 0.002f * k;
  x->MakeCommonDataAvgs();
  bAutoVaryConc = true;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  return x;
}

void BM_Evaluation(benchmark::State& state) {
  auto x = Velocity(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    x->RunSedimentation(nullptr);
    benchmark::DoNotOptimize(x->ppAFit[20][200]);
  }
}
BENCHMARK(BM_Evaluation)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The Lamm solves of the same load onto the common grid, nothing else.
void BM_BareLamm(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto x = Velocity(n);
  for (auto _ : state) {
    for (int c = 1; c <= n; ++c) {
      CLammIdeal p;
      p.CLSetGlobalModelNonIAIdeal();
      x->RunCLammSimStandard(x->S20ToSapp(pfSed[c]), x->D20ToDapp(pfDiffCoeff[c] * 1e-7), 1.0, c,
                             &p, nullptr);
    }
    benchmark::DoNotOptimize(x->pppACommonLammFitData[1][20][200]);
  }
}
BENCHMARK(BM_BareLamm)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The algebraic step alone (TI + RI + concentrations) on signals already simulated.
void BM_AlgebraicStep(benchmark::State& state) {
  auto x = Velocity(static_cast<int>(state.range(0)));
  x->RunSedimentation(nullptr);
  for (auto _ : state) {
    x->VelocityBaselineStuff();
    benchmark::DoNotOptimize(x->ppAFit[20][200]);
  }
}
BENCHMARK(BM_AlgebraicStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- multi-speed TI system ----

std::unique_ptr<CExperiment> MultiSpeed() {
  Species(2);
  auto x = Load(MULTISEDEQ, 30, 400, 6.9f, 0.0008f, {10000, 15000, 20000}, 20000, 3600);
  for (int k = 1; k <= x->NFILES; ++k) {
    double w = 2 * M_PI * x->pAllParams[k].Omega / 60;
    for (int c = 1; c <= 2; ++c) {
      x->ppMultiLocalConcentrations[k][c] = 1.0f;
      for (int r = 1; r <= x->nCommonGrid; ++r) {
        double rr = x->pCommonDataGrid[r];
        x->pppACommonLammFitData[c][k][r] = static_cast<float>(
            std::exp(c * 8000.0 * w * w / (2 * 8.314e7 * 293) * (rr * rr - 7.2 * 7.2)));
      }
    }
    for (int i = 1; i <= x->NDAT[k]; ++i)
      x->ppAData[k][i] = (0.5f + 0.01f * k) * x->pppACommonLammFitData[1][k][i] +
                         0.3f * x->pppACommonLammFitData[2][k][i] + 0.01f * std::cos(40.0f * x->ppRData[k][i]);
  }
  x->MakeCommonDataAvgs();
  return x;
}


void BM_MultiSpeedReduced(benchmark::State& state) {
  auto x = MultiSpeed();
  for (auto _ : state) {
    state.PauseTiming();
    auto y = MultiSpeed();
    state.ResumeTiming();
    y->MultiEQOptimizeTimeIDNoiseAndConcs();
    benchmark::DoNotOptimize(y->ppMultiLocalConcentrations[5][1]);
  }
}
BENCHMARK(BM_MultiSpeedReduced)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same normal matrix summed directly over scans: A_uv = Σ_f Σ_r F_j(k,r)F_l(k′,r)κ(f,k)κ(f,k′).
void BM_MultiSpeedDirectMatrix(benchmark::State& state) {
  auto x = MultiSpeed();
  const int N = x->NFILES, nc = 2, n = N * nc;
  const int L = x->iCommonGridLeftLimInd, R = x->iCommonGridRightLimInd;
  float** A = matrix(1, n, 1, n);
  for (auto _ : state) {
    const float invN = 1.0f / N;
    for (int u = 1; u <= n; ++u)
      for (int v = 1; v <= u; ++v) {
        int j = (u - 1) / N + 1, k = (u - 1) % N + 1, l = (v - 1) / N + 1, k2 = (v - 1) % N + 1;
        const float* Fj = x->pppACommonLammFitData[j][k];
        const float* Fl = x->pppACommonLammFitData[l][k2];
        double s = 0;
        for (int f = 1; f <= N; ++f) {
          float kk = ((f == k) ? 1.0f : 0.0f) - invN, kk2 = ((f == k2) ? 1.0f : 0.0f) - invN;
          for (int r = L; r <= R; ++r) s += static_cast<double>(Fj[r]) * Fl[r] * kk * kk2;
        }
        A[u][v] = A[v][u] = static_cast<float>(s);
      }
    benchmark::DoNotOptimize(A[n][n]);
  }
  free_matrix(A, 1, n, 1, n);
}
BENCHMARK(BM_MultiSpeedDirectMatrix)->Unit(benchmark::kMillisecond)->Iterations(2);

// One equilibrium evaluation of the 12-species two-site ternary model under mass conservation
// (30 scans × 400 points, signal on the scans' radii) against the same scans evaluated for one
// ideal species: the ratio is the cost of the speciation plus one exponential per distinct
// buoyant mass (9 for 12 species).
std::unique_ptr<CExperiment> Equilibrium() {
  std::vector<float> rpm;
  for (int k = 0; k < 30; ++k) rpm.push_back(10000.0f + 1000.0f * (k % 10));
  auto x = Load(MULTISEDEQ, 30, 400, 6.8f, 0.001f, rpm, 30000, 3600);
  x->Centerpiece = DOUBLESECTOR;
  x->XPCurrentComponent = 1;
  x->xExtinctionCoeffA = 5e4f, x->xExtinctionCoeffB = 8e4f, x->xExtinctionCoeffC = 3e4f;
  x->pLocalConcentrations[1] = 6e-6f, x->pLocalConcentrations[2] = 9e-6f;
  x->pLocalConcentrations[3] = 4e-6f;
  x->bCorrectRotorStretchMC = false;
  bAutoVaryConc = false;
  SimMeniscus = x->Meniscus;
  SimBottom = x->Bottom;
  AssocMassA = 30000, AssocMassB = 45000, AssocMassC = 20000;
  logHetKa = 5.3f, logHetKab2Kab = -0.3f, logCoopAB12 = 0.2f, logHetKBC = 5.4f;
  logHetAB1Ccoop = 0.3f, logHetAB2Ccoop = -0.2f, HetBABCCoop = 0.25f, HetCBABCoop = -0.15f;
  HetCBABCCoop = 0.1f;
  return x;
}

void BM_EquilibriumHetABBCCTriple(benchmark::State& state) {
  auto x = Equilibrium();
  bSedEqMassConservation = true;
  for (auto _ : state) {
    SedEqCalculateHetABBCCTriple(x.get());
    benchmark::DoNotOptimize(x->ppAFit[20][200]);
  }
  bSedEqMassConservation = false;
}
BENCHMARK(BM_EquilibriumHetABBCCTriple)->Unit(benchmark::kMillisecond);

void BM_EquilibriumOneSpecies(benchmark::State& state) {
  auto x = Equilibrium();
  for (auto _ : state) {
    SedEqCalculate(x.get(), 8100.0, 0.5);
    benchmark::DoNotOptimize(x->ppAFit[20][200]);
  }
}
BENCHMARK(BM_EquilibriumOneSpecies)->Unit(benchmark::kMillisecond);

// A + B velocity experiment (40 scans × 400 points, kinetic: koff 1e-3/s), loaded as a reacting
// run sees it: optics, loadings, the hetero model selected.
std::unique_ptr<CExperiment> HetABCVelocity() {
  bNonInteract = false;
  bHetABC = true;
  logHetKa = 6, logHetkoff = -3;
  bAutoVaryConc = false;
  bRampOmega = false;
  if (!bSedReactSpecVecsAllocated) AllocateSedReactSpecTable();
  auto x = Load(SEDVELOCITY, 40, 400, 6.0f, 0.0028f, {50000}, 400, 100);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  x->Pathlength = 1.2f, x->xConcentrationFactor = 1;
  x->xExtinctionCoeffA = 1e5f, x->xExtinctionCoeffB = 5e4f;
  x->pLocalConcentrations[1] = 2e-6f, x->pLocalConcentrations[2] = 3e-6f;
  return x;
}

// The whole evaluation of the A + B experiment (frame, table, reacting run, algebraic step)...
void BM_HetABCVelocityEvaluation(benchmark::State& state) {
  auto x = HetABCVelocity();
  for (auto _ : state) {
    x->RunSedimentation(nullptr);
    benchmark::DoNotOptimize(x->ppAFit[20][200]);
  }
  bHetABC = false;
}
BENCHMARK(BM_HetABCVelocityEvaluation)->Unit(benchmark::kMillisecond);

// ... against the bare reacting-system run of the same table.
void BM_HetABCBareKinetix(benchmark::State& state) {
  auto x = HetABCVelocity();
  x->RunSedimentation(nullptr);  // the table, once
  for (auto _ : state) {
    CSedKinetix kx;
    LoadSedKinetixTable(x.get(), &kx);
    LoadCKXStandard(x.get(), x->XPSRSmallestSpecS,
                    (1 - x->VBAR * x->fBufferDensity) * x->XPSRSmallestSpecM, 1, &kx, nullptr);
    benchmark::DoNotOptimize(kx.CKXRunSedimentationReact());
  }
  bHetABC = false;
}
BENCHMARK(BM_HetABCBareKinetix)->Unit(benchmark::kMillisecond);

// Global Run of n such experiments on the worker threads (range 0: experiments, 1: threads).
// Goal: at least 0.7·N the speed of one thread for N ≤ 4 (run pinned to cores 2-7); cpu_ms
// and cores_used as in benchcalibration.h.
void BM_ThreadedReactingRun(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<CExperiment>> xs;
  AllocateExperimentArray();
  for (int i = 1; i <= n; ++i) {
    xs.push_back(HetABCVelocity());
    ppAllExperiments[i] = xs.back().get();
    xs.back()->iExperimentNumber = i;
  }
  bAllXpVelocity = true;
  iNUMBEROFLAMMTHREADS = static_cast<int>(state.range(1));
  CoresUsed cores;
  for (auto _ : state) {
    cores.Time([] { RunMultiThreadSVKinetix(nullptr); });
    benchmark::DoNotOptimize(xs[0]->ppAFit[20][200]);
  }
  cores.Report(state);
  for (int i = 1; i <= n; ++i) ppAllExperiments[i] = nullptr;
  iNUMBEROFLAMMTHREADS = 1;
  bHetABC = false;
}
BENCHMARK(BM_ThreadedReactingRun)
    ->Args({4, 1})->Args({4, 2})->Args({4, 4})->Args({8, 1})->Args({8, 4})->Args({8, 8})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Rapid monomer-dimer velocity experiment (40 scans × 400 points, koff 1/s: the global-array
// solver), loaded as the self-association run sees it.
std::unique_ptr<CExperiment> MonoDimerVelocity() {
  bNonInteract = false;
  bMonoDimer = true;
  logKaMoDi = 5, SedCoeffMo = 6, SedCoeffDi = 10, logHetkoff = 0;
  bSedEqMassConservation = true;
  bAutoVaryConc = false;
  bRampOmega = false;
  auto x = Load(SEDVELOCITY, 40, 400, 6.0f, 0.0028f, {50000}, 400, 100);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  x->Pathlength = 1.2f, x->xConcentrationFactor = 1;
  x->xExtinctionCoeffA = 5e4f;
  x->pLocalConcentrations[1] = 6e-6f;
  return x;
}

// The whole evaluation of the monomer-dimer experiment (frame, coefficients, rapid run,
// algebraic step)...
void BM_MonoDimerVelocityEvaluation(benchmark::State& state) {
  auto x = MonoDimerVelocity();
  for (auto _ : state) {
    x->RunSedimentation(nullptr);
    benchmark::DoNotOptimize(x->ppAFit[20][200]);
  }
  bMonoDimer = false;
}
BENCHMARK(BM_MonoDimerVelocityEvaluation)->Unit(benchmark::kMillisecond);

// ... against the bare global-array run with the coefficients and grid the evaluation left.
void BM_MonoDimerBareMoDiEvolution(benchmark::State& state) {
  auto x = MonoDimerVelocity();
  x->RunSedimentation(nullptr);  // coefficients, solver method and grid, once
  for (auto _ : state) {
    for (int i = 1; i <= nGridSize; ++i) Free[i] = pfConcentration[1];
    StartGlobalArrayRun(x.get(), nullptr);
    if (bMovingGrid) MHMoDiEvolution();
    else MoDiEvolution();
    EndGlobalArrayRun();
    benchmark::DoNotOptimize(x->ppAFit[20][200]);
  }
  bMonoDimer = false;
}
BENCHMARK(BM_MonoDimerBareMoDiEvolution)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
