// A + B <-> AB sedimentation velocity data for the benchmarks of the reacting solver and of the
// fits on it: A (3 S, 40 kg/mol) and B (5 S, 80 kg/mol) form AB (6.5 S), log K 6 (1/M), with
// a finite off-rate; two cells loaded with 3 + 3 and 2 + 6 µM, absorbance scans at 50 000 rpm
// (extinctions 4e4 and 8e4 per M and cm, path 1.2 cm), meniscus 6.0 and bottom 7.2 cm,
// Gaussian noise.
//
// The data are the program's own reacting solver at the true values on a finer grid with
// shorter steps than the fits use (a converged reference), plus noise; the fits then run at
// the Lamm settings of the program's start. MakeCells leaves both cells in slots 1 and 2 of the
// experiment list with the model at the true values and nothing floated; Float chooses what
// the fit floats.
#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "evaluation/reacting.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/services.h"
#include "kinetics/sedkinetix.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "velocityset.h"

namespace benchhet {

// The shape of the data: scans per cell, points per scan, the off-rate, the noise and its seed,
// and the reference grid of the data (points in the cell).
struct Shape {
  int scans = 40, points = 400;
  double logkoff = -2;
  float noise = 0.005f;
  unsigned seed = 1;
  int referenceGrid = 2000;
  double referenceMaxRelativeIncrease = 0.25;
};

// The true values.
constexpr float kLogK = 6.0f, kSA = 3.0f, kSB = 5.0f, kSAB = 6.5f, kMA = 40000.0f, kMB = 80000.0f;
constexpr float kLoadings[2][2] = {{3e-6f, 3e-6f}, {2e-6f, 6e-6f}};
constexpr float kMeniscus = 6.0f, kBottom = 7.2f;
constexpr float kRpm = 50000.0f;

// The scans of a shape: from 6.02 cm to 7.15 cm, 40 scans from 600 s to 8400 s (fewer scans
// span the same time). The solver runs to the bottom at 7.2 cm, where the material piles up;
// the fit leaves out the last 0.05 cm, whose steep rise depends on the grid.
inline benchvel::ScanShape ScanShapeOf(const Shape& s) {
  benchvel::ScanShape g;
  g.nscans = s.scans, g.npts = s.points;
  g.r0 = 6.02f, g.dr = (7.15f - 6.02f) / (s.points - 1);
  g.dt = 200.0 * 39 / (s.scans - 1), g.t0 = 600 - g.dt;
  g.type = 'R';
  return g;
}

// The A + B model selected as the program selects it, at the true values.
inline void SelectModel(ZEZIWindow* w, double logkoff) {
  if (!bHetABC) SelectModel(w, 267);
  bHetABC = true;
  bNewSedReactSimulation = true;
  logHetKa = kLogK, logHetkoff = static_cast<float>(logkoff);
  SHetA = kSA, SHetB = kSB, SHetAB = kSAB;
  AssocMassA = kMA, AssocMassB = kMB;
  IncompetentFractA = IncompetentFractB = 0;
}

// The scans of both cells, cell by cell and scan by scan.
inline std::vector<float> ScanValues(const std::vector<std::unique_ptr<CExperiment>>& cells, bool fits) {
  std::vector<float> v;
  for (const auto& x : cells)
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) v.push_back(fits ? x->ppAFit[k][i] : x->ppAData[k][i]);
  return v;
}

// The two cells, evaluated at the truth on the reference settings, with noise; owned by the
// caller, registered in slots 1 and 2. The reference scans without noise go to *reference.
inline std::vector<std::unique_ptr<CExperiment>> MakeCells(ZEZIWindow* w, const Shape& s,
                                                           std::vector<float>* reference = nullptr) {
  AllocateExperimentArray();
  SelectModel(w, s.logkoff);
  bAutoVaryConc = false;
  std::vector<std::unique_ptr<CExperiment>> cells;
  for (int c = 0; c < 2; ++c) {
    auto x = benchvel::WriteAndLoad("cell" + std::to_string(c + 1), kRpm, [](int, int) { return 0.0f; },
                                    ScanShapeOf(s));
    x->Meniscus = kMeniscus, x->Bottom = kBottom;
    x->FitLeftLim = 6.02f, x->FitRightLim = 7.15f;
    x->SetFitLeftLimIndices();
    x->SetFitRightLimIndices();
    x->Pathlength = 1.2f, x->xConcentrationFactor = 1.0f;
    x->xExtinctionCoeffA = 4e4f, x->xExtinctionCoeffB = 8e4f;
    x->pLocalConcentrations[1] = kLoadings[c][0], x->pLocalConcentrations[2] = kLoadings[c][1];
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
    x->xBaseline = 0;
    x->ExperimentalNoise = s.noise;
    x->iExperimentNumber = c + 1;
    ppAllExperiments[c + 1] = x.get();
    cells.push_back(std::move(x));
  }
  CheckXpTypes();
  const int grid = nGridSize;
  const double mri = MaxRelativeIncrease;
  nGridSize = s.referenceGrid, MaxRelativeIncrease = s.referenceMaxRelativeIncrease;
  EvaluateAllExperiments(w);
  nGridSize = grid, MaxRelativeIncrease = mri;
  if (reference) *reference = ScanValues(cells, true);
  std::mt19937 gen(s.seed);
  std::normal_distribution<float> noise(0.0f, s.noise);
  for (auto& x : cells) {
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAData[k][i] = x->ppAFit[k][i] + noise(gen);
    x->MakeCommonDataAvgs();
  }
  return cells;
}

// Floats log K, s(AB) and the four loadings, and the off-rate when `koff`.
inline void Float(bool koff) {
  VarylogHetKa = 1, VarySHetAB = 1, VaryCtotHetA = 1, VaryCtotHetB = 1;
  VarylogHetkoff = koff ? 1 : 0;
}

// Removes the cells from the experiment list (before the caller frees them).
inline void Unregister() {
  ppAllExperiments[1] = ppAllExperiments[2] = nullptr;
}

}  // namespace benchhet
