// Writes the example analysis with the system's own writers:
//   make_example DIR
// Sedimentation-velocity scans of two non-interacting species (s and M below, loading in
// fringes) simulated by the Lamm solver at 50000 rpm, with Gaussian noise of 0.005 fringes; the
// experiment file and its scans; and a configuration of the species model whose start values
// lie 15-25 % off the true ones, ready for a Global Fit.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/ioconfig.h"
#include "config/ioglobalpar.h"
#include "datafiles/xladat.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace fs = std::filesystem;

namespace {

// The species of the example: s (S), M (g/mol), loading (fringes).
constexpr float kS[] = {0, 3.5f, 7.0f};
constexpr float kM[] = {0, 50000.0f, 150000.0f};
constexpr float kC[] = {0, 0.6f, 0.4f};
constexpr int kScans = 12, kPoints = 150;
constexpr float kR0 = 6.0f, kDr = 0.006f, kRpm = 50000;
constexpr double kFirst = 900, kStep = 600;  // s
constexpr float kSigma = 0.005f;

bool WriteScans(const std::string& dir, const std::string& stem,
                const std::function<float(int, int)>& signal, std::string& names) {
  names.clear();
  for (int k = 1; k <= kScans; ++k) {
    std::vector<float> r(kPoints + 1), a(kPoints + 1);
    for (int i = 1; i <= kPoints; ++i) r[i] = kR0 + (i - 1) * kDr, a[i] = signal(k, i);
    const double t = kFirst + (k - 1) * kStep, w = 2 * M_PI * kRpm / 60.0;
    const std::string name = stem + std::to_string(100 + k) + ".ip1";
    plat::FILETIME ft{};
    if (!SaveCurveInVUZFormat((dir + name).c_str(), kPoints, r.data(), a.data(), nullptr,
                              "two species example", true, ft, ft, ft, false, 'P', 1, 20.0f,
                              static_cast<long>(kRpm), static_cast<long>(t),
                              static_cast<float>(w * w * t), 280, 1))
      return false;
    names += (k > 1 ? " " : "") + name;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example DIR\n");
    return 2;
  }
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  const std::string out = fs::absolute(argv[1]).string() + "/";
  fs::create_directories(out);
  const fs::path tmp = fs::temp_directory_path() / ("talvorn-example-" + std::to_string(::getpid()));
  fs::create_directories(tmp / "scans");
  const std::string home = tmp.string() + "/", scans = (tmp / "scans").string() + "/";
  plat::SetProgramFolder(home);
  SetProgramPath(home);
  std::ofstream(home + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
  static const char* argv0 = "talvorn";
  auto app = StartTalvorn(1, &argv0);
  ZEZIWindow& w = *app->GetMainWindow();
  bDontAskVBar20 = true;
  bAlwaysCheckFileTimestamp = false;

  // The grid: flat scans at the times of the example, evaluated with the true species.
  std::string names;
  if (!WriteScans(scans, "grid", [](int, int) { return 0.0f; }, names)) return 1;
  CExperiment grid;
  grid.ExperimentType = SEDVELOCITY;
  if (!grid.LoadVUZData(nullptr, scans.c_str(), names.c_str())) return 1;
  grid.SetLoadDefaults();
  grid.Meniscus = kR0 - 0.05f;
  grid.Bottom = kR0 + (kPoints - 1) * kDr + 0.05f;
  // Without noise terms and solved loadings the solver writes the signal straight into the fit.
  grid.blocalFitTimeIndepNoise = grid.blocalFitRINoise = grid.blocalAutoVaryBaseline = false;
  bFitMandS = true;
  bAutoVaryConc = false;
  for (int c = 1; c <= 4; ++c) {
    piComponentExist[c] = c <= 2;
    pfSed[c] = c <= 2 ? kS[c] : 0;
    pfDiffCoeff[c] = c <= 2 ? kM[c] : 0;
  }
  // The first component holds the total loading, the later ones their fractions of it.
  pfConcentration[1] = kC[1] + kC[2];
  pfConcentration[2] = kC[2] / (kC[1] + kC[2]);
  NoAlgebOpt = true;
  grid.RunSedimentation(nullptr);
  NoAlgebOpt = false;
  float top = 0;
  for (int k = 1; k <= kScans; ++k)
    for (int i = 1; i <= kPoints; ++i) top = std::fmax(top, grid.ppAFit[k][i]);
  if (std::fabs(top - (kC[1] + kC[2])) > 0.1f) {
    std::fprintf(stderr, "the simulated plateau is %g, not the loading %g\n", top, kC[1] + kC[2]);
    return 1;
  }

  // The data: the simulated signal with noise, written as scans beside the example.
  std::mt19937 gen(20261212);
  std::normal_distribution<float> noise(0.0f, kSigma);
  if (!WriteScans(scans, "ts", [&](int k, int i) { return grid.ppAFit[k][i] + noise(gen); }, names))
    return 1;
  auto* x = new CExperiment;
  x->ExperimentType = SEDVELOCITY;
  if (!x->LoadVUZData(nullptr, scans.c_str(), names.c_str())) return 1;
  x->SetLoadDefaults();
  x->Meniscus = grid.Meniscus;
  x->Bottom = grid.Bottom;
  // The noise the data carry: the weight of the experiment and the size of every error estimate.
  x->ExperimentalNoise = kSigma;
  x->MonteCarloNoise = kSigma;
  ppAllExperiments[1] = x;
  x->iExperimentNumber = 1;

  // The start of the fit: s and M off the true values, loadings solved with each evaluation.
  const float start[] = {0, 0.8f, 1.2f};
  for (int c = 1; c <= 2; ++c) {
    pfSed[c] = kS[c] * start[c];
    pfDiffCoeff[c] = kM[c] * (2.0f - start[c]) * 0.95f;
    piVarySed[c] = piVaryDiffCoeff[c] = 1;
  }
  bAutoVaryConc = true;

  // The configuration with its experiment file and scans in folders beside it.
  bMakeConfigDirsRelative = true;
  const bool ok = w.SaveConfigToFile((out + "twospecies.talvorn").c_str());
  bMakeConfigDirsRelative = false;
  std::ofstream(out + "true-values.txt")
      << plat::CFormat("pfSed #1 %g\nMass #1 %g\npfSed #2 %g\nMass #2 %g\n", kS[1], kM[1], kS[2],
                       kM[2]);
  app.reset();
  plat::SetProgramFolder("");
  fs::remove_all(tmp);
  std::printf("%s\n", ok ? ("example written to " + out).c_str() : "the configuration could not be written");
  return ok ? 0 : 1;
}
