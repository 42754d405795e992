// Experiments for the evaluation tests: scan sets written by the system's own writer and
// loaded, with the model state (non-interacting species, switches) set in code and restored.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "distributions/kernelstate.h"
#include "experiments/xpcollection.h"
#include "legacysolvers/simsettings.h"
#include "evaluation/evaluation.h"
#include "evaluation/physconstants.h"
#include "experiments/scanfixture.h"
#include "fitting/fitstate.h"
#include "kit/winutil.h"
#include "evaluation/families.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

class EvalTest : public ScanSetTest {
 protected:
  void SetUp() override {
    ScanSetTest::SetUp();
    ResetNoModelReports();  // a message shown once per command was not shown in this test yet
    bNonInteract = true;
    bSpeciesMassBalance = false;
    bFitMandS = false;
    bAutoVaryConc = false;
    NoAlgebOpt = false;
    bSimulationOutput = false;
    bSimForDistribution = false;
    bSimForDistributionError = false;
    bInOptimization = false;
    bSedEqMassConservation = false;
    SetComponents({1, 0, 0, 0});
    for (int c = 1; c <= 4; ++c) {
      pfSed[c] = 4.0f;
      pfDiffCoeff[c] = 6.0f;
      pfConcentration[c] = 0.0f;
    }
    pfConcentration[1] = 1.0f;
  }
  void TearDown() override {
    // Experiments put into the collection leave it, and the links point home again.
    if (ppAllExperiments)
      for (int i = 1; i <= iMaxExp; ++i) {
        ppAllExperiments[i] = nullptr;
        for (int* t : {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC, iLINKMENBOTS, iLINKEXTCOEFFA,
                       iLINKEXTCOEFFB, iLINKEXTCOEFFC})
          t[i] = i;
      }
    bAutoVaryConc = true;
    NoAlgebOpt = false;
    SetComponents({1, 0, 0, 0});
    pfConcentration[1] = 0.5f;
    for (int c = 1; c <= 4; ++c) pfSed[c] = 4.0f, pfDiffCoeff[c] = 5.0f;
    ScanSetTest::TearDown();
  }
  static void SetComponents(std::vector<int> exist) {
    for (int c = 1; c <= 4; ++c) piComponentExist[c] = exist[c - 1];
  }

  // nscans interference scans of npts points from r0 in steps dr at rpm, the k-th (file order)
  // at times[k-1] seconds, data a(r) = value; loaded as an active experiment of `type`.
  std::unique_ptr<CExperiment> Load(EXPERIMENTTYPE type, const std::vector<double>& times,
                                    int npts, float r0, float dr, float rpm = 50000,
                                    char scantype = 'P', float value = 0.0f,
                                    const std::vector<float>& rpms = {}) {
    std::string names;
    for (size_t k = 0; k < times.size(); ++k) {
      std::string name = "s" + std::to_string(100 + k) + ".ip1";
      float speed = rpms.empty() ? rpm : rpms[k];
      Write(name, scantype, speed, times[k], npts, r0, dr, [value](float) { return value; });
      names += (k ? " " : "") + name;
    }
    auto x = std::make_unique<CExperiment>();
    x->ExperimentType = type;
    EXPECT_TRUE(x->LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
    x->SetLoadDefaults();
    x->Meniscus = r0 - 0.05f;
    x->Bottom = r0 + (npts - 1) * dr + 0.05f;
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
    return x;
  }

  static std::vector<double> Times(int n, double first, double step) {
    std::vector<double> t;
    for (int k = 0; k < n; ++k) t.push_back(first + k * step);
    return t;
  }

  // Puts x into slot n of the collection (the slots are emptied again by TearDown).
  static void Slot(CExperiment& x, int n) {
    AllocateExperimentArray();
    ppAllExperiments[n] = &x;
    x.iExperimentNumber = n;
  }

  // Number of message boxes in the transcript whose text contains `part`.
  static int Boxes(const std::string& part) {
    int n = 0;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.text.find(part) != std::string::npos) ++n;
    return n;
  }

  // Largest |data − fit| over every point of every scan.
  static double MaxResidual(const CExperiment& x) {
    double m = 0;
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i)
        m = std::max(m, std::fabs(static_cast<double>(x.ppAData[k][i]) - x.ppAFit[k][i]));
    return m;
  }
};
