// A + B hetero-association velocity fits through the main window: the model selected as a
// user would, its constants and switches put back after each test.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "parameters/lammsettings.h"
#include "velocityfit_fixture.h"

class HeteroFitTest : public VelocityFitTest {
 protected:
  void SetUp() override {
    VelocityFitTest::SetUp();
    keepK_ = logHetKa, keepKoff_ = logHetkoff, keepS_ = SHetAB;
    keepVaryK_ = VarylogHetKa, keepVaryS_ = VarySHetAB, keepRamp_ = bRampOmega;
    keepML_ = bMarquardLevenbergMin, keepVaryKoff_ = VarylogHetkoff, keepGrid_ = nGridSize;
    if (!bSedReactSpecVecsAllocated) AllocateSedReactSpecTable();
  }
  void TearDown() override {
    bHetABC = false;
    bNonInteract = true;
    bSpeciesAnalysis = true;
    logHetKa = keepK_, logHetkoff = keepKoff_, SHetAB = keepS_;
    VarylogHetKa = keepVaryK_, VarySHetAB = keepVaryS_, bRampOmega = keepRamp_;
    bMarquardLevenbergMin = keepML_, VarylogHetkoff = keepVaryKoff_, nGridSize = keepGrid_;
    iNUMBEROFLAMMTHREADS = 1;
    VelocityFitTest::TearDown();
  }
  static void Optics(CExperiment& x, float cA, float cB) {
    x.Pathlength = 1.2f, x.xConcentrationFactor = 1;
    x.xExtinctionCoeffA = 1e5f, x.xExtinctionCoeffB = 5e4f;
    x.pLocalConcentrations[1] = cA, x.pLocalConcentrations[2] = cB;
    x.blocalFitTimeIndepNoise = x.blocalFitRINoise = x.blocalAutoVaryBaseline = false;
  }
  // The window, the A + B hetero-association model with the loadings as entered, no ramp.
  void SelectHeteroAssociation() {
    W();
    bNonInteract = false;
    bSpeciesAnalysis = false;
    bHetABC = true;
    bAutoVaryConc = false;
    bRampOmega = false;
  }
  // One A + B experiment (2 and cB µM, log K 6, log koff -2, s of AB 6.5 S; six scans 1200 s
  // apart of 60 points) whose scans carry a constant offset and Gaussian noise, loaded as the
  // data (entered with 2 µM of B) with its baseline solved at every evaluation; null when the
  // simulation reached no plateau.
  CExperiment* OffsetExperiment(float offset, float cB = 2e-6f) {
    SelectHeteroAssociation();
    logHetKa = 6.0f, logHetkoff = -2, SHetAB = 6.5f;
    const std::vector<double> times = Times(6, 1200, 1200);
    auto grid = Load(SEDVELOCITY, times, 60, 6.0f, 1.0f / 60);
    Optics(*grid, 2e-6f, cB);
    Slot(*grid, 1);
    CheckXpTypes();
    iNUMBEROFLAMMTHREADS = 1;
    RunMultiThreadSVKinetix(&W());
    if (!(grid->ppAFit[grid->NFILES][57] > 0.1f)) return nullptr;
    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, sigma);
    xs_.push_back(WriteAndLoad(*grid, times, "off_", [&](int k, int j) { return grid->ppAFit[k][j] + offset + noise(gen); }));
    CExperiment* x = xs_.back().get();
    Optics(*x, 2e-6f, 2e-6f);
    x->blocalAutoVaryBaseline = true;
    x->ExperimentalNoise = sigma;
    Slot(*x, 1);
    CheckXpTypes();
    return x;
  }
  std::vector<std::unique_ptr<CExperiment>> xs_;
  float keepK_ = 0, keepKoff_ = 0, keepS_ = 0, keepRamp_ = false;
  bool keepML_ = false;
  int keepVaryK_ = 0, keepVaryS_ = 0, keepVaryKoff_ = 0, keepGrid_ = 0;
};
