// The c(s) data set of the distribution benchmarks: 40 interference scans × 400 points of three
// species (2.0, 5.0, 9.5 S, f/f0 1.3; 0.3, 0.4, 0.3) made by the ordinary evaluation, with TI and
// RI noise fitted, loaded as experiment 1; Gaussian noise of sigma added when given.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "shell/preferences.h"

// A velocity experiment of 40 zero scans of 400 points (6.0 cm on, 0.003 cm apart, 50 000 rpm,
// 150 s apart), written as files under the temporary folder and loaded, meniscus and bottom
// 0.05 cm outside the data.
inline std::unique_ptr<CExperiment> LoadZeroVelocityScans(const std::string& tag) {
  bAlwaysCheckFileTimestamp = false;
  auto d = std::filesystem::temp_directory_path() / ("talvorn_bench_" + tag + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  const int n = 40, npts = 400;
  const float r0 = 6.0f, dr = 0.003f, speed = 50000;
  std::vector<float> r(npts + 1), a(npts + 1, 0.0f);
  for (int i = 1; i <= npts; ++i) r[i] = r0 + (i - 1) * dr;
  std::string names;
  for (int k = 0; k < n; ++k) {
    std::string name = "s" + std::to_string(100 + k) + ".ip1";
    double w = 2 * M_PI * speed / 60, t = 300 + k * 150.0;
    plat::FILETIME ft{};
    SaveCurveInVUZFormat((d.string() + "/" + name).c_str(), npts, r.data(), a.data(), nullptr,
                         "scan", true, ft, ft, ft, false, 'P', 1, 20.0f, static_cast<long>(speed),
                         static_cast<long>(t), static_cast<float>(w * w * t), 280, 1);
    names += (k ? " " : "") + name;
  }
  auto x = std::make_unique<CExperiment>();
  x->ExperimentType = SEDVELOCITY;
  x->LoadVUZData(nullptr, d.string().c_str(), names.c_str());
  x->SetLoadDefaults();
  x->Meniscus = r0 - 0.05f;
  x->Bottom = r0 + (npts - 1) * dr + 0.05f;
  return x;
}

inline std::unique_ptr<CExperiment> LoadThreeSpeciesCs(const char* tag, double sigma = 0) {
  auto x = LoadZeroVelocityScans(tag);
  // Data: three species (2.0, 5.0, 9.5 S, f/f0 1.3; 0.3, 0.4, 0.3) by the ordinary evaluation.
  bNonInteract = true;
  const float s[3] = {2.0f, 5.0f, 9.5f}, c[3] = {0.3f, 0.4f, 0.3f};
  for (int j = 1; j <= 4; ++j) piComponentExist[j] = j <= 3;
  for (int j = 0; j < 3; ++j) {
    pfSed[j + 1] = s[j];
    pfDiffCoeff[j + 1] = SvedbergEqS20MtoD20(s[j], static_cast<float>(CalculateS20andff0ToM(s[j], 1.3f)));
    pfConcentration[j + 1] = c[j];
  }
  bFitMandS = false;  // the component block holds D
  bAutoVaryConc = false;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  NoAlgebOpt = true;
  x->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1.0);
  for (int k = 1; k <= x->NFILES; ++k)
    for (int i = 1; i <= x->NDAT[k]; ++i)
      x->ppAData[k][i] = static_cast<float>(x->ppAFit[k][i] + (sigma > 0 ? noise(gen) : 0.0));
  x->MakeCommonDataAvgs();
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  AllocateExperimentArray();
  ppAllExperiments[1] = x.get();
  x->iExperimentNumber = 1;
  x->bIsActive = true;
  return x;
}

