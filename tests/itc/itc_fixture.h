// ITC experiments built in code for the heat-model tests, with the parameter store, the model
// flags and the ITC switches put back after each test; and the closed-form A + B references.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "../modelscope.h"
#include "../parameters/store_snapshot.h"
#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "common/massaction.h"

// One titration set-up: cell volume V and injections v_i (µl), cell and syringe stock (µM).
struct Titration {
  int n = 30;
  float V = 1400.0f, c0 = 10.0f, S = 100.0f, v = 10.0f;
  bool unmixedNeck = true;
};

class ITCModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hb().clear();
    bInOptimization = false;
    bVisualizeFreeComplex = false;
    bApplyITCConcentrationCorrection = false;
    for (float* f : {&IncompetentFractA, &IncompetentFractB, &IncompetentFractC, &IncompetentFractD})
      *f = 0.0f;
    for (double* c : {&CtotHetACorrection, &CtotHetBCorrection, &CtotHetCCorrection,
                      &CtotHetDCorrection})
      *c = 1.0;
    MALErrorCount = 0;
  }
  void TearDown() override {
    EXPECT_FALSE(bMCForIsotherm);
    EXPECT_EQ(UseCellConc, nullptr);
    bInOptimization = false;
    bVisualizeFreeComplex = false;
    bApplyITCConcentrationCorrection = false;
    BKBINTERRUPT = false;
  }
  static plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }

  // A B-into-A titration in scan 1, concentrations recalculated from the volumes; stored
  // concentrations and molar ratios as the loader keeps them; measured heats 0.
  CExperiment* Make(const Titration& t) {
    auto x = std::make_unique<CExperiment>();
    const int n = t.n;
    x->ExperimentType = ITC;
    x->iExperimentNumber = 1;
    x->NFILES = 1;
    x->NDAT = ivector(1, 1);
    x->NDAT[1] = n;
    for (float*** p : {&x->ppRData, &x->ppAData, &x->ppAFit, &x->ppADataRef, &x->ppARes}) {
      *p = new float*[2]();
      (*p)[1] = vector(1, n);
      for (int i = 1; i <= n; ++i) (*p)[1][i] = 0.0f;
    }
    x->ITCinjvol = vector(1, n);
    for (int i = 1; i <= n; ++i) x->ITCinjvol[i] = t.v;
    x->ITCcellvolume = t.V;
    x->ITCInicellconc = t.c0;
    x->ITCsyringconc = x->ITCsyingeconcIniRef = t.S;
    x->ITCCellConcCorrFactor = x->ITCSyringConcCorrFactor = 1.0f;
    x->bITCRecalcConcs = true;
    x->bITCUnmixedNeck = t.unmixedNeck;
    x->SetITCTitrationToBintoA();
    x->ITCcellconc = vector(1, n + 1);
    x->ITCinjconc = vector(1, n + 1);
    std::vector<double> cell(n + 2), inj(n + 2);
    ITCCalculateConcentrations(t.unmixedNeck, t.V, t.c0, t.S, x->ITCinjvol, n, cell.data(),
                               inj.data());
    for (int k = 1; k <= n + 1; ++k) {
      x->ITCcellconc[k] = static_cast<float>(cell[k]);
      x->ITCinjconc[k] = static_cast<float>(inj[k]);
    }
    for (int i = 1; i <= n; ++i) x->ppRData[1][i] = static_cast<float>(inj[i + 1] / cell[i + 1]);
    owned_.push_back(std::move(x));
    return owned_.back().get();
  }
  static std::vector<double> Fit(const CExperiment* x) {
    return std::vector<double>(x->ppAFit[1] + 1, x->ppAFit[1] + 1 + x->NDAT[1]);
  }

  StoreSnapshot store_;
  std::vector<std::unique_ptr<CExperiment>> owned_;
};


// Cell and titrant concentrations (µM) of state k (1 before the first injection) for equal
// injections v, in closed form: unmixed neck from the cumulative volume, growing volume from
// the telescoped dilutions.
inline void StateConcs(const Titration& t, int k, double* cell, double* inj) {
  const double V = t.V, v = t.v, U = (k - 1) * v;
  if (k == 1) {
    *cell = t.c0;
    *inj = 0.0;
  } else if (t.unmixedNeck) {
    const double a = U / (2.0 * V);
    *cell = t.c0 * (1.0 - a) / (1.0 + a);
    *inj = t.S * (U / V) / (1.0 + a);
  } else {
    *cell = t.c0 * (V - v) / (V + (k - 2) * v);
    *inj = t.S * U / (V + U);
  }
}

// Closed-form single-site heats per mole of injectant (cal/mol) with the displacement
// correction: q_i = 1000 ΔH ([AB]_{i+1}(1 + v/2V) − [AB]_i(1 − v/2V)) V / (S v 1e-6).
inline std::vector<double> SingleSiteHeats(const Titration& t, double logK, double dH) {
  const double K = std::pow(10.0, logK);
  std::vector<double> ab(t.n + 2), q(t.n);
  for (int k = 1; k <= t.n + 1; ++k) {
    double c, s;
    StateConcs(t, k, &c, &s);
    ab[k] = ComplexAB(c * 1e-6, s * 1e-6, K);
  }
  const double w = t.v / (2.0 * t.V);
  for (int i = 1; i <= t.n; ++i)
    q[i - 1] = 1000.0 * dH * (ab[i + 1] * (1 + w) - ab[i] * (1 - w)) * t.V / (t.S * t.v * 1e-6);
  return q;
}

// Damped Gauss-Newton least squares over np ≤ 3 parameters with forward-difference
// derivatives; the first parameter (a log K) moves at most 0.5 per step.
inline void GaussNewton(const std::function<std::vector<double>(const double*)>& model,
                        const std::vector<double>& data, double* p, int np, int iterations) {
  const int n = static_cast<int>(data.size());
  for (int it = 0; it < iterations; ++it) {
    const std::vector<double> f0 = model(p);
    std::vector<std::array<double, 3>> J(n);
    for (int k = 0; k < np; ++k) {
      double q[3] = {p[0], np > 1 ? p[1] : 0.0, np > 2 ? p[2] : 0.0};
      const double h = 1e-4 * std::max(1.0, std::fabs(p[k]));
      q[k] += h;
      const std::vector<double> f1 = model(q);
      for (int i = 0; i < n; ++i) J[i][k] = (f1[i] - f0[i]) / h;
    }
    double A[3][3] = {}, g[3] = {};
    for (int i = 0; i < n; ++i)
      for (int a = 0; a < np; ++a) {
        g[a] += J[i][a] * (data[i] - f0[i]);
        for (int b = 0; b < np; ++b) A[a][b] += J[i][a] * J[i][b];
      }
    for (int a = 0; a < np; ++a) A[a][a] *= 1.0 + 1e-3;
    // Gaussian elimination of the np × np system.
    for (int c = 0; c < np; ++c)
      for (int r = c + 1; r < np; ++r) {
        const double m = A[r][c] / A[c][c];
        for (int k = c; k < np; ++k) A[r][k] -= m * A[c][k];
        g[r] -= m * g[c];
      }
    double step[3];
    for (int r = np - 1; r >= 0; --r) {
      double v = g[r];
      for (int k = r + 1; k < np; ++k) v -= A[r][k] * step[k];
      step[r] = v / A[r][r];
    }
    step[0] = std::clamp(step[0], -0.5, 0.5);
    for (int k = 0; k < np; ++k) p[k] += step[k];
  }
}
