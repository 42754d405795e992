// The main window on the headless back end with A + B <-> AB (K = 1e6 per M, ΔH = −10 kcal/mol)
// for the experiment generator, its state and the configuration put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../modelscope.h"
#include "../parameters/store_snapshot.h"
#include "../xpfiles/xp_fixture.h"
#include "config/ioconfig.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/gausdev.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "tools/xpconcplane.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"

class GeneratorTest : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    W();  // the start-up selects its default model: the test's model comes after it
    store_ = std::make_unique<StoreSnapshot>();
    model_ = std::make_unique<ModelScope>(&bHetABC);
    savedNonInteract_ = bNonInteract;
    bNonInteract = false;
    logHetKa = 6.0f;
    HetEnthalpyAB = -10.0f;
    AssocMassA = 50000.0f;
    AssocMassB = 100000.0f;
    savedStandard_ = bXPSimStandardParams;
    savedGraphic_ = bWithGraphicConcFinish;
    bXPSimStandardParams = true;
    bWithGraphicConcFinish = true;
    savedConfig_ = CurrentConfigPath;
    bConfigKnown = false;
    CurrentConfigPath.clear();
    SimITCtype = 0;
    SimITCnInjections = 25;
    SimITCtotinjfraction = 0.25f;
    SimSavePath[0] = SimConfigName[0] = '\0';
    ResetRandomGenerators();
    hb().setAutoAcknowledge(true);
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    FinishWithoutSimulations(nullptr);
    delete pMainConcPlaneIsotherm;
    pMainConcPlaneIsotherm = nullptr;
    delete pMainConcVolumeIsotherm;
    pMainConcVolumeIsotherm = nullptr;
    hb().setAutoAcknowledge(false);
    hb().clear();
    bXPSimStandardParams = savedStandard_;
    bWithGraphicConcFinish = savedGraphic_;
    CurrentConfigPath = savedConfig_;
    bConfigKnown = false;
    XpTest::TearDown();
    model_.reset();
    store_.reset();
    bNonInteract = savedNonInteract_;
  }
  static int Loaded() {
    int n = 0;
    for (int i = 1; i <= iMaxExp; ++i) n += ppAllExperiments[i] != nullptr;
    return n;
  }
  static CExperiment* FirstLoaded() {
    for (int i = 1; i <= iMaxExp; ++i)
      if (ppAllExperiments[i]) return ppAllExperiments[i];
    return nullptr;
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  static int Boxes(const std::string& part) {
    int n = 0;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && e.text.find(part) != std::string::npos) ++n;
    return n;
  }
  // The path the generator suggests for the first experiment of stem in a new simulation
  // configuration n of the work folder.
  static std::string Suggested(const std::string& stem, int n = 1, int m = 1) {
    return std::string(TEMPPATH) + "simconfig" + std::to_string(n) + ".talvorn/" + stem + "_" +
           std::to_string(m) + ".xp";
  }
  // Hands a trajectory back as the explorer does: the three molar vectors and their count.
  static void HandBack(const std::vector<float>& a, const std::vector<float>& b) {
    const int n = static_cast<int>(a.size());
    float* va = vector(1, n);
    float* vb = vector(1, n);
    float* vc = vector(1, n);
    for (int i = 1; i <= n; ++i) {
      va[i] = a[i - 1];
      vb[i] = b[i - 1];
      vc[i] = 0.0f;
    }
    *ppSIMcavecs = va;
    *ppSIMcbvecs = vb;
    *ppSIMccvecs = vc;
    iSIMnpoints = n;
  }

  std::unique_ptr<StoreSnapshot> store_;
  std::unique_ptr<ModelScope> model_;
  bool savedNonInteract_ = false, savedStandard_ = true, savedGraphic_ = true;
  std::string savedConfig_;
};
