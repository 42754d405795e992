// Isotherm experiments built in code for the isotherm model tests, with the parameter store,
// the model flags and the isotherm switches put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../modelscope.h"
#include "../parameters/store_snapshot.h"
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "isotherms/isothermflags.h"
#include "isotherms/isotherms.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "legacysolvers/simsettings.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "common/massaction.h"

using Totals = std::array<double, 3>;  // A, B, C in mol/L
using DataSet = std::vector<Totals>;

// Puts the global switches in a known state before each test and hands out small isotherm
// experiments that the fixture owns. A test sets its parameters, gets an experiment from Make or
// Make1, runs an isotherm routine on it and reads the fit arrays, which count data sets and points
// from 1. A derived fixture with its own SetUp has to call this one first, as the switches are
// global and would otherwise carry over from the test before.
class IsoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is shared by all tests, so messages and expected answers of an earlier test are
    // dropped here.
    hb().clear();
    bInOptimization = false;
    for (float* f : {&IncompetentFractA, &IncompetentFractB, &IncompetentFractC, &IncompetentFractD})
      *f = 0.0f;
    for (double* c : {&CtotHetACorrection, &CtotHetBCorrection, &CtotHetCCorrection,
                      &CtotHetDCorrection})
      *c = 1.0;
    bNonidealHeteroAssoc = bNonidealSelfAssoc = bWithEqNonIdeality = false;
    bWithNonPartiSpec = false;
    // Tests of refusals inside fits compare this counter with an exact number, so it has to start
    // from zero.
    EPTErrorCount = 0;
  }
  void TearDown() override {
    // These four flags are only checked, not reset: a routine that raises one for its own use has
    // to lower it again before it returns. EXPECT lets the resets below run even after a failure.
    EXPECT_FALSE(SimSwAInvisible);
    EXPECT_FALSE(SimComplexOnlyVisible);
    EXPECT_FALSE(bPartialPop);
    EXPECT_FALSE(bMCForIsotherm);
    bPseudoParticleIsotherm = true;
    bInOptimization = false;
  }
  static plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }
  // The texts of the message boxes shown so far.
  static std::vector<std::string> Messages() {
    // Keeps the order in which the boxes appeared and leaves out the other kinds of transcript
    // entries.
    std::vector<std::string> texts;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") texts.push_back(e.text);
    return texts;
  }

  // An isotherm experiment with one data set per entry of `sets`; its dense curve repeats the
  // data points. Standard buffer, path 1, signal coefficients 1.
  CExperiment* Make(int ncomp, const std::vector<DataSet>& sets, DATATYPE type = SWISOTHERMDATA) {
    // Held by a smart pointer while it is being filled, then moved into owned_ at the end.
    auto x = std::make_unique<CExperiment>();
    const int n = static_cast<int>(sets.size());
    x->ExperimentType = ISOTHERM;
    x->DataType = type;
    x->iExperimentNumber = 1;
    x->NFILES = n;
    x->PCIsoNComp = ncomp;
    x->NDAT = ivector(1, n);
    x->PrettyNDAT = ivector(1, n);
    // Allocates n + 1 pointers, all null, so that data sets can be numbered 1 to n; slot 0 stays
    // null.
    auto slots = [n] { return new float*[n + 1](); };
    float*** cols[] = {&x->ppCAData, &x->ppCBData, &x->ppCCData};
    float*** pcols[] = {&x->ppPrettyCAData, &x->ppPrettyCBData, &x->ppPrettyCCData};
    for (int j = 0; j < 3; ++j) {
      *cols[j] = slots();
      *pcols[j] = slots();
    }
    x->ppAFit = slots();
    x->ppPrettyFit = slots();
    x->ppAData = slots();
    x->ppARes = slots();
    for (int f = 1; f <= n; ++f) {
      const int m = static_cast<int>(sets[f - 1].size());
      // The dense curve gets the same number of points as the data, which lets one loop fill both.
      x->NDAT[f] = x->PrettyNDAT[f] = m;
      for (int j = 0; j < 3; ++j) {
        (*cols[j])[f] = vector(1, m);
        (*pcols[j])[f] = vector(1, m);
        // Shifts from the zero-based input to one-based arrays: sets[0][1][2], the C of the second
        // point, goes to ppCCData[1][2]. The C column is filled even when ncomp is 2.
        for (int c = 1; c <= m; ++c)
          (*cols[j])[f][c] = (*pcols[j])[f][c] = static_cast<float>(sets[f - 1][c - 1][j]);
      }
      for (float*** p : {&x->ppAFit, &x->ppPrettyFit, &x->ppAData, &x->ppARes}) {
        (*p)[f] = vector(1, m);
        // A marker no routine is expected to produce. It shows whether a point was written at all,
        // which 0 could not, since 0 is a regular result for a point without material.
        for (int c = 1; c <= m; ++c) (*p)[f][c] = -777.0f;
      }
    }
    // Has to come before the loop, which writes into pSpectralChanges.
    x->InitializeSpectralChangeArrays();
    for (int k = 1; k <= NMAXSpectralChanges; ++k) x->pSpectralChanges[k] = 0.0f;
    x->Pathlength = 1.0f;
    x->xConcentrationFactor = 1.0f;
    // With path and coefficients at 1, a population signal has the same number as its
    // concentration in mol/L; a test that needs another signal changes the coefficient afterwards.
    x->xExtinctionCoeffA = x->xExtinctionCoeffB = x->xExtinctionCoeffC = 1.0f;
    x->xExtinctionCoeffD = 0.0f;
    x->fBufferViscosity = STANDARDVISCOSITY;
    x->fBufferDensity = STANDARDDENSITY;
    x->VBAR = VBAR20;
    x->SWLIMITSISOTHERMsmin = 1.0f;
    x->SWLIMITSISOTHERMsmax = 10.0f;
    x->SWLIMITSISOTHERMslow = true;
    owned_.push_back(std::move(x));
    // The caller gets a plain pointer and must not delete it. It stays valid when further
    // experiments are made, because a growing vector moves the smart pointers and not the
    // experiments.
    return owned_.back().get();
  }
  // One data set with a single point, so its result is at ppAFit[1][1].
  CExperiment* Make1(int ncomp, const Totals& t, DATATYPE type = SWISOTHERMDATA) {
    return Make(ncomp, {DataSet{t}}, type);
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the
  // changes made in both. Members go in reverse order, so the experiments are deleted before the
  // snapshot.
  StoreSnapshot store_;
  std::vector<std::unique_ptr<CExperiment>> owned_;
};

