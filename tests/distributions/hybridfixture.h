// Velocity experiments for the hybrid-distribution tests: scans written and loaded, data made
// by the ordinary non-interacting evaluation (an independent route through the Lamm solver)
// from known species, then analysed by the hybrid model. The hybrid settings are restored.
#pragma once

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "distributions/distributionruns.h"
#include "distributions/hybridreset.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "evaluation/evalfixture.h"
#include "evaluation/hydrodynamics.h"
#include "parameters/modelstate.h"

struct TrueSpecies {
  double s;     // S
  double conc;  // signal units
};

// On any base that loads velocity experiments (the evaluation tests' fixture, or one with the
// main window for fits).
template <class Base>
class HybridTestOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    bWITHMULTITHREAD = false;
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) {
      MCDSpecExistArray[i] = 0;
      MCDglobS[i] = MCDglobM[i] = 0;
    }
    nMCDspecies1 = nMCDspecies2 = nMCDspecies3 = 0;
    MCDlinlog1 = MCDlinlog2 = MCDlinlog3 = true;
    MCDWithTikhReg = false;
    MCDWPval = 0.7f;
    MCDbNormalize = false;
    bMCDfloatSpec1 = false;
    bMCDlinkM = bMCDlinkS = false;
    bInMCDOpt = false;
    IniMaxEntPriorLists();
  }
  void TearDown() override {
    EmptyHybridLists();
    MCDWithTikhReg = false;
    bMixContiDisc = bGlobMixContiDisc = false;
    bWITHMULTITHREAD = true;
    Base::TearDown();
  }

  static constexpr float kFF0 = 1.3f;
  // D20,w (1e-7 cm²/s) of a species of s with the frictional ratio kFF0.
  static float DOf(double s) {
    const float M = static_cast<float>(CalculateS20andff0ToM(static_cast<float>(s), kFF0));
    return SvedbergEqS20MtoD20(static_cast<float>(s), M);
  }
  static float MOf(double s) {
    return static_cast<float>(CalculateS20andff0ToM(static_cast<float>(s), kFF0));
  }

  // Data of the species by the non-interacting evaluation, plus TI(r), RI(scan) and Gaussian
  // noise of sigma (fixed seed).
  void MakeData(CExperiment& x, const std::vector<TrueSpecies>& sp, double sigma = 0,
                std::function<double(double)> ti = nullptr, std::function<double(int)> ri = nullptr) {
    // The evaluation takes the first component's concentration as the total and the
    // others' as fractions of it.
    std::vector<int> exist(4, 0);
    double total = 0;
    for (const TrueSpecies& t : sp) total += t.conc;
    for (size_t c = 0; c < sp.size(); ++c) {
      exist[c] = 1;
      pfSed[c + 1] = static_cast<float>(sp[c].s);
      pfDiffCoeff[c + 1] = DOf(sp[c].s);
      pfConcentration[c + 1] = static_cast<float>(c == 0 ? total : sp[c].conc / total);
    }
    Base::SetComponents(exist);
    bAutoVaryConc = false;
    NoAlgebOpt = true;
    const bool t = x.blocalFitTimeIndepNoise, r = x.blocalFitRINoise, b = x.blocalAutoVaryBaseline;
    x.blocalFitTimeIndepNoise = x.blocalFitRINoise = x.blocalAutoVaryBaseline = false;
    x.RunSedimentation(nullptr);
    NoAlgebOpt = false;
    x.blocalFitTimeIndepNoise = t, x.blocalFitRINoise = r, x.blocalAutoVaryBaseline = b;
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i) {
        double v = x.ppAFit[k][i];
        if (ti) v += ti(x.ppRData[k][i]);
        if (ri) v += ri(k);
        if (sigma > 0) v += sigma * noise(gen);
        x.ppAData[k][i] = static_cast<float>(v);
      }
    x.MakeCommonDataAvgs();
    Base::SetComponents({1, 0, 0, 0});
  }

  // One linear segment [smin, smax] of n points with the frictional ratio kFF0.
  static void Segment(float smin, float smax, int n) {
    nMCDspecies1 = n;
    MCDsmin1 = smin;
    MCDsmax1 = smax;
    MCDlinlog1 = true;
    MCDff01 = kFF0;
  }
  static void Discrete(int slot, double s) {
    MCDSpecExistArray[slot] = 1;
    MCDglobS[slot] = static_cast<float>(s);
    MCDglobM[slot] = MOf(s);
  }

  // A loaded velocity experiment in slot 1 (interference: the common grid is the scans' radii).
  std::unique_ptr<CExperiment> Velocity(int nscans, int npts, float dr = 0.004f) {
    auto x = this->Load(SEDVELOCITY, Base::Times(nscans, 600, 300), npts, 6.0f, dr);
    Base::Slot(*x, 1);
    x->bIsActive = true;
    return x;
  }

  static double SumSquaredResiduals(const CExperiment& x) {
    double s = 0;
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = x.pFitLeftLimInd[k]; i <= x.pFitRightLimInd[k]; ++i) {
        const double d = x.ppAData[k][i] - x.ppAFit[k][i];
        s += d * d;
      }
    return s;
  }
};

using HybridTest = HybridTestOn<EvalTest>;
