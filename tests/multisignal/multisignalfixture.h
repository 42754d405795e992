// Multi-signal sets for the decomposition tests: velocity experiments in the collection, linked
// to sets and signals, whose data are made from the hybrid model's own Lamm bases times the
// species' path length and extinction, so that a decomposition must return the loadings.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "common/denselsq.h"
#include "distributions/hybridfixture.h"
#include "distributions/mcdplot.h"
#include "multisignalreset.h"
#include "experiments/xpcollection.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "platform/headless/headless.h"

class MultiSignalTest : public HybridTest {
 protected:
  void SetUp() override {
    HybridTest::SetUp();
    AllocateExperimentArray();
    for (int x = 1; x <= iMaxExp; ++x) iLINKMWLSET[x] = iLINKMWLWL[x] = 0;
    SetMultiWLTablesToStart();
    bExtInChromophoreMultiples = true;
    bExtInChromMultiplesDiscExcept1 = false;
    bWithMultWLTotalConcReg = false;
    bAutoAdjustWLTotalConcRegAlpha = false;
    bAutoAdjustWLTotalConcTolerance = true;
    dMultiWLTotalConcRegAlpha = InitialdMultiWLTotalConcRegAlpha = 1.0;
    dMultiWLTotalConcTolerance = 0.05;
    dMultiWLTotalConc1 = dMultiWLTotalConc2 = dMultiWLTotalConc3 = 0;
    bTotalConcConstraintRelative = false;
    fMultiWLTotalConcSMIN = 0.1f;
    fMultiWLTotalConcSMAX = 100.0f;
    gNSETS = 1;
    gNMULTIWLVEL = 2;
    bNWLLINKSknown = false;
  }
  void TearDown() override {
    // The extinction tables and switches a test changed are put back, so that a test of
    // another fixture in the same program starts from the program's own tables.
    SetMultiWLTablesToStart();
    bExtInChromMultiplesDiscExcept1 = false;
    DeleteMultiSignalSets();
    ForgetMultiSignalLinks();
    ClearCollection();
    CleanUpMCDPlot();
    xs_.clear();
    bWithMultWLTotalConcReg = false;
    dMultiWLTotalConc1 = dMultiWLTotalConc2 = dMultiWLTotalConc3 = 0;
    HybridTest::TearDown();
  }
  static plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }
  void ClearCollection() {
    for (int x = 1; x <= iMaxExp; ++x) ppAllExperiments[x] = nullptr;
  }

  // A loaded velocity experiment in slot `slot`, linked to set `set`, signal `wl`.
  CExperiment& Signal(int slot, int set, int wl, int nscans = 8, int npts = 50) {
    xs_.push_back(Load(SEDVELOCITY, Times(nscans, 600, 300), npts, 6.0f, 0.004f));
    CExperiment& x = *xs_.back();
    Slot(x, slot);
    x.bIsActive = true;
    iLINKMWLSET[slot] = set;
    iLINKMWLWL[slot] = wl;
    return x;
  }
  // A bare active experiment of `type` in a slot (for the link questions).
  CExperiment& Bare(int slot, EXPERIMENTTYPE type = SEDVELOCITY) {
    xs_.push_back(std::make_unique<CExperiment>());
    CExperiment& x = *xs_.back();
    x.ExperimentType = type;
    x.bIsActive = true;
    Slot(x, slot);
    return x;
  }

  // Data of an experiment: Σ_L amps[L]·(basis L of the current hybrid list), plus Gaussian
  // noise of sigma. The bases are the experiment's own, so the normal equations hold the data
  // exactly.
  static void DataFromBases(CExperiment& x, const std::vector<double>& amps, double sigma = 0,
                            unsigned seed = 11) {
    x.MCDNormalEquationsNeedRecalc = true;
    x.PrepareMultiWLContiDiscLocal(nullptr);
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.NDAT[f]; ++i) {
        double y = 0;
        for (int L = 1; L <= nMCDlist; ++L) y += amps[L] * x.pppAMCDLammFitData[L][f][i];
        if (sigma > 0) y += sigma * noise(gen);
        x.ppAData[f][i] = static_cast<float>(y);
      }
    x.MakeCommonDataAvgs();
    x.MCDNormalEquationsNeedRecalc = true;
  }

  // Links known, lists made, plot present: what the run needs before it is called.
  static void Ready(int nsignals) {
    gNMULTIWLVEL = nsignals;
    nMultiWLParametersEntered = nsignals;
    bNWLLINKSknown = true;
    MakeRealWLExt();
    MakeGlobalMCDLists();
    InitializeMCDPlot();
  }

  std::vector<std::unique_ptr<CExperiment>> xs_;
};
