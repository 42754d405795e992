// A sedimentation-velocity fit through the main window: one species of known s, D and loading
// simulated by the Lamm solver, written by the scan writer and loaded as a user would.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "evaluation/evalfixture.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "modelscope.h"
#include "parameters/store_snapshot.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"
#include "testseed.h"

class VelocityFitTest : public EvalTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // The parameter store and the Lamm settings as this test found them, put back at its end
    // (a test's Lamm settings dialog sets the grid size and max dc/c of every later run).
    store_.emplace();
    appdir_ = (fs::temp_directory_path() / ("talvorn_globalfit_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(appdir_);
    plat::SetProgramFolder(appdir_);
    SetProgramPath(appdir_);
    InitializeDirectories();
    std::ofstream(appdir_ + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
    // The program starts with its first model and generators, whatever an earlier test left.
    StartModels();
    RestartTestGenerators();
    static const char* argv0 = "talvorn";
    app_ = StartTalvorn(1, &argv0);
    bSimAnnealMin = bMarquardLevenbergMin = false;  // the simplex, as a first fit uses
    EvalTest::SetUp();
    fittol_ = FITTOL;
    // The fit's notes on adjusted limits are acknowledged as a user would.
    plat::headless::defaultBackend().setAutoAcknowledge(true);
  }
  void TearDown() override {
    EvalTest::TearDown();
    plat::headless::defaultBackend().setAutoAcknowledge(false);
    app_.reset();
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    FITTOL = fittol_;
    store_.reset();
    bSaveFitTrajectory = false;
    plat::SetProgramFolder("");
    std::filesystem::remove_all(appdir_);
  }
  ZEZIWindow& W() { return *app_->GetMainWindow(); }

  // Writes scan set `stem` whose k-th scan, taken at times[k-1], holds data(k, i) on the grid of
  // `grid`, and loads it.
  std::unique_ptr<CExperiment> WriteAndLoad(const CExperiment& grid, const std::vector<double>& times,
                                            const std::string& stem, const std::function<float(int, int)>& data) {
    std::string names;
    for (int k = 1; k <= grid.NFILES; ++k) {
      const int n = grid.NDAT[k];
      const float r0 = grid.ppRData[k][1], dr = (grid.ppRData[k][n] - r0) / (n - 1);
      const std::string name = stem + std::to_string(100 + k) + ".ip1";
      Write(name, 'P', 50000, times[k - 1], n, r0, dr,
            [&](float r) { return data(k, static_cast<int>(std::lround((r - r0) / dr)) + 1); });
      names += (k > 1 ? " " : "") + name;
    }
    auto x = std::make_unique<CExperiment>();
    x->ExperimentType = SEDVELOCITY;
    EXPECT_TRUE(x->LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
    x->SetLoadDefaults();
    x->Meniscus = grid.Meniscus;
    x->Bottom = grid.Bottom;
    return x;
  }

  // Parameter errors from the covariance report, by label.
  static std::map<std::string, double> ReportedErrors(const std::string& report) {
    std::map<std::string, double> err;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
      const size_t colon = line.find(": \t");
      double value, error;
      if (colon == std::string::npos || colon < 30 ||
          std::sscanf(line.c_str() + colon + 3, "%le\t(%le)", &value, &error) != 2)
        continue;
      std::string label = line.substr(0, colon);
      label.erase(label.find_last_not_of(' ') + 1);
      err[label] = error;
    }
    return err;
  }

  // The reduced chi-square of every evaluation recorded in the fit trajectory files, in order.
  static std::vector<double> TrajectoryChiSquares() {
    std::vector<double> chi;
    for (const auto& f : std::filesystem::directory_iterator(TEMPPATH)) {
      if (f.path().filename().string().rfind("FitTrajectory_", 0) != 0) continue;
      std::ifstream in(f.path());
      std::string line;
      while (std::getline(in, line))
        if (size_t at = line.find("--> "); at != std::string::npos) chi.push_back(std::stod(line.substr(at + 4)));
    }
    return chi;
  }

  static double TrueTI(double r) { return 0.03 * std::cos(15.0 * r); }
  static double TrueRI(int k) { return 0.02 - 0.002 * k; }

  // The species of s and D at unit loading simulated on the scans of grid_ (its ppAFit), no
  // linear parameter solved.
  void SimulateOnGrid() {
    pfSed[1] = s;
    pfDiffCoeff[1] = D;
    NoAlgebOpt = true;
    bAutoVaryConc = false;
    grid_->RunSedimentation(nullptr);
    NoAlgebOpt = false;
  }

  // One species of known s, D and loading simulated on scans at `times` of `npts` points from
  // 6 cm to 7 cm, with TI, RI and Gaussian noise (its own per slot), written and loaded again
  // as experiment `slot` with its noise solved.
  std::unique_ptr<CExperiment> MakeExperiment(const std::vector<double>& times = Times(20, 600, 300),
                                              int npts = 200, int slot = 1) {
    W();
    grid_ = Load(SEDVELOCITY, times, npts, 6.0f, 1.0f / npts);
    SimulateOnGrid();
    EXPECT_GT(grid_->ppAFit[grid_->NFILES][npts - npts / 20], 0.5f);  // the plateau
    EXPECT_LT(grid_->ppAFit[grid_->NFILES][npts / 10], 0.01f);       // cleared behind the boundary
    std::mt19937 gen(6 + slot);
    std::normal_distribution<float> noise(0.0f, sigma);
    std::vector<std::vector<float>> raw(grid_->NFILES + 1);
    for (int k = 1; k <= grid_->NFILES; ++k)
      for (int i = 0; i < npts + noiseSpan - 1; ++i) raw[k].push_back(noise(gen));
    auto noiseAt = [&](int k, int i) {
      float sum = 0.0f;
      for (int j = 0; j < noiseSpan; ++j) sum += raw[k][i - 1 + j];
      return sum / static_cast<float>(noiseSpan);
    };
    auto x = WriteAndLoad(*grid_, times, slot == 1 ? "fit" : "fit" + std::to_string(slot) + "_", [&](int k, int i) {
      return static_cast<float>(c0 * grid_->ppAFit[k][i] + TrueTI(grid_->ppRData[k][i]) + TrueRI(k)) + noiseAt(k, i);
    });
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
    x->blocalAutoVaryBaseline = false;
    x->ExperimentalNoise = sigma;
    Slot(*x, slot);
    CheckXpTypes();
    bAutoVaryConc = true;
    // Start 20 % off, s and D floated; loading and noise are solved at every step.
    pfSed[1] = 1.2f * s;
    pfDiffCoeff[1] = 0.8f * D;
    piVarySed[1] = piVaryDiffCoeff[1] = 1;
    return x;
  }

  const float s = 4.0f, D = 6.0f, c0 = 3.0f;
  float sigma = 0.01f;  // Gaussian noise of the data
  // Points along a scan whose draws each point's noise averages (1: white noise of sigma). A
  // moving average of 3 correlates near neighbours as a detector's smoothing does.
  int noiseSpan = 1;
  std::unique_ptr<CExperiment> grid_;
  float fittol_ = 0;
  std::string appdir_;
  std::unique_ptr<ZEZIApp> app_;
  std::optional<StoreSnapshot> store_;
};
