// One velocity experiment in the fluorescence-detected mode with two active fluorophores of
// different photophysics (3.6/h to 0.5; 0.4/h to 1, brightness 0.7), discrete species with their
// fluorophore counts, and scans made by the test from each species' Lamm solution under each
// fluorophore it carries (solved one species at a time: another route than the decomposition's).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "distributions/mixcontidisc.h"
#include "lamm/clammid.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignalfixture.h"
#include "parameters/modelstate.h"

class FluorescenceFixture : public MultiSignalTest {
 protected:
  void SetUp() override {
    MultiSignalTest::SetUp();
    bFloMultiContiDisc = true;
    saved_ = pFLUOROPHORES;
    pFLUOROPHORES = &set_;
    set_.Allocate(3);
    set_.IsActive[1] = set_.IsActive[2] = true;
    set_.LaserConeDiameter = 0;  // no cone shadow and no blur: faster, and not under test here
    set_.ConvolutionRadius = 0;
    CFluorophore& A = set_.pFLO[1];
    A.pRateConstantsOn[1] = 3.6f;
    A.pInfTimeSteadyStateOn[1] = 0.5f;
    CFluorophore& B = set_.pFLO[2];
    B.pRateConstantsOn[1] = 0.4f;
    B.pInfTimeSteadyStateOn[1] = 1.0f;
    B.pSpecificSignalCoeffs[1] = 0.7f;
    bMonoChromSimulationMode = false;
  }
  void TearDown() override {
    bFloMultiContiDisc = false;
    for (int k = 1; k <= MAXMIXCONTIDISC; ++k) MCDSpecExistArray[k] = 0;
    MultiSignalTest::TearDown();
    pFLUOROPHORES = saved_;
  }
  // Discrete species in slots 1.. with their fluorophore counts.
  void Species(const std::vector<double>& s, const std::vector<std::vector<float>>& counts) {
    for (size_t j = 0; j < s.size(); ++j) {
      Discrete(static_cast<int>(j + 1), s[j]);
      for (int f = 1; f <= 3; ++f) MultiWLExtDisc[j + 1][f] = f <= 2 ? counts[j][f - 1] : 0;
    }
    FloSetgNMULTIContiMwls(set_.GetNFLOs());
    InitializeMCDPlot();
  }
  // The scans: Σ_j c_j Σ_w count[j][w] · coefficient_w · (species j's Lamm solution solved on
  // its own under fluorophore w).
  void MakeScans(CExperiment& x, const std::vector<double>& s, const std::vector<std::vector<float>>& counts,
                 const std::vector<double>& conc) {
    ASSERT_EQ(x.NDAT[1], x.nCommonGrid);
    std::vector<std::vector<double>> y(x.NFILES + 1, std::vector<double>(x.nCommonGrid + 1, 0.0));
    float** out = matrix(1, x.NFILES, 1, x.nCommonGrid);
    for (size_t j = 0; j < s.size(); ++j)
      for (int w = 1; w <= 2; ++w) {
        if (counts[j][w - 1] == 0) continue;
        double S[2] = {0, x.S20ToSapp(s[j], x.fBufferViscosity, x.fBufferDensity, x.VBAR)};
        double D[2] = {0, x.D20ToDapp(DOf(s[j]) * 1e-7, x.fBufferViscosity, x.fAverageTemperature)};
        CLammIdeal p;
        p.CLSetGlobalModelNonIAIdeal();
        x.SetCLammSimStandardParameters(S[1], D[1], 1.0, 1, &p, nullptr, false);
        p.CLExtractAllFluorophoreParameters(&set_, w);
        float** tables[2] = {nullptr, out};
        ASSERT_EQ(p.CLRunList(1, S, D, x.VBAR, tables, x.pCommonDataGrid, x.nCommonGrid, nullptr, nullptr), 0);
        const double a = conc[j] * counts[j][w - 1] * set_.pFLO[w].pSpecificSignalCoeffs[1];
        for (int f = 1; f <= x.NFILES; ++f)
          for (int i = 1; i <= x.nCommonGrid; ++i) y[f][i] += a * out[f][i];
      }
    free_matrix(out, 1, x.NFILES, 1, x.nCommonGrid);
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.NDAT[f]; ++i) x.ppAData[f][i] = static_cast<float>(y[f][i]);
    x.MakeCommonDataAvgs();
    x.MCDNormalEquationsNeedRecalc = true;
  }
  CAllFluorophores set_;
  CAllFluorophores* saved_ = nullptr;
};

