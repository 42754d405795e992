// The fluorescence-detected decomposition: scans made by the test from each species' Lamm
// solutions under each fluorophore's photophysics, times counts and brightness, decompose into
// the loadings; solutions are remade only for what changed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "distributions/mixcontidisc.h"
#include "distributions/normaleqcore.h"
#include "lamm/clammid.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "fluorescencefixture.h"
#include "parameters/modelstate.h"
#include "shell/settings.h"

namespace {

class FluorescenceSV : public FluorescenceFixture {};

const std::vector<double> kS{3.0, 5.0, 7.0};
const std::vector<std::vector<float>> kCounts{{1, 0}, {0, 1}, {1, 1}};
const std::vector<double> kConc{0.3, 0.4, 0.3};

TEST_F(FluorescenceSV, TwoFluorophoresThreeSpeciesDecomposeIntoTheLoadings) {
  CExperiment& x = Signal(1, 0, 0, 10, 80);
  Species(kS, kCounts);
  ASSERT_EQ(MCDnSimSpecsFlo, 3);
  ASSERT_EQ(nMCDlist, 3);
  MakeScans(x, kS, kCounts, kConc);
  RunFloMultiContiDisc(nullptr);
  ASSERT_NE(ppmwlXSets[1], nullptr);
  ASSERT_NE(x.FloLocMultiWLDiscConcs, nullptr);
  for (int r = 1; r <= 3; ++r) EXPECT_NEAR(x.FloLocMultiWLDiscConcs[r], kConc[r - 1], 1e-5 * kConc[r - 1]) << r;
  // Species 1 carries no fluorophore 2, species 2 no fluorophore 1: no solutions for them.
  double none = 0;
  for (int f = 1; f <= x.NFILES; ++f)
    for (int i = 1; i <= x.nCommonGrid; ++i)
      none += std::fabs(x.ppppAMCDLammFitDataFlo[2][1][f][i]) + std::fabs(x.ppppAMCDLammFitDataFlo[1][2][f][i]);
  EXPECT_EQ(none, 0.0);
  EXPECT_LT(MaxResidual(x), 1e-5);
  // The integration over the s range, per fluorophore: each discrete species counts for the
  // fluorophores it carries (species 3 for both), none for a fluorophore it lacks.
  struct Range {
    float lo, hi;
    double total[3], mean[3];
  };
  for (const Range& r : {Range{0.1f, 100.0f, {0, 0.6, 0.7}, {0, (0.9 + 2.1) / 0.6, (2.0 + 2.1) / 0.7}},
                         Range{4.0f, 6.0f, {0, 0.0, 0.4}, {0, 0.0, 5.0}}}) {
    std::vector<float> integral(4, 0), average(4, 0);
    std::vector<char*> names(4, nullptr);
    MCDContiIntegration(r.lo, r.hi, integral.data(), average.data(), names.data());
    for (int j = 1; j <= 2; ++j) {
      ASSERT_NE(names[j], nullptr);
      EXPECT_EQ(std::string(names[j]), std::to_string(j));
      EXPECT_NEAR(integral[j], r.total[j], 1e-5) << r.lo << " fluorophore " << j;
      EXPECT_NEAR(average[j], r.mean[j], 1e-4) << r.lo << " fluorophore " << j;
      delete[] names[j];
    }
    EXPECT_EQ(names[3], nullptr);
  }
}

// More active velocity experiments than sets: the run is refused with the multi-signal run's
// message, no set is made and no experiment is given a fit (20 would be fitted, the others not).
TEST_F(FluorescenceSV, MoreExperimentsThanSetsAreRefused) {
  ASSERT_LT(iMaxmwlXSets, iMaxExp);
  for (int slot = 1; slot <= iMaxmwlXSets + 1; ++slot) Signal(slot, 0, 0, 2, 20);
  Species(kS, kCounts);
  hb().expectMessageBox("21 multi-wavelength sets: at most 20 sets can be analysed", plat::IDOK);
  RunFloMultiContiDisc(nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  for (int s = 1; s <= iMaxmwlXSets; ++s) EXPECT_EQ(ppmwlXSets[s], nullptr) << s;
  for (int slot = 1; slot <= iMaxmwlXSets + 1; ++slot) EXPECT_FALSE(ppAllExperiments[slot]->bPaintFit) << slot;
}

TEST_F(FluorescenceSV, OnlyWhatChangedIsSolvedAgain) {
  CExperiment& x = Signal(1, 0, 0, 6, 60);
  Species(kS, kCounts);
  MakeScans(x, kS, kCounts, kConc);
  RunFloMultiContiDisc(nullptr);
  auto flags = [&](int w) {
    std::vector<int> f;
    for (int m = 1; m <= 3; ++m) f.push_back(x.MCDupdateFlo[w][m]);
    return f;
  };
  // Fluorophore 2's rate: its solutions only, of the species that carry it.
  set_.pFLO[2].pRateConstantsOn[1] = 0.5f;
  RunFloMultiContiDisc(nullptr);
  EXPECT_EQ(flags(1), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(flags(2), (std::vector<int>{0, 1, 1}));
  // Species 3's s: that species, for both fluorophores it carries.
  Discrete(3, 7.5);
  RunFloMultiContiDisc(nullptr);
  EXPECT_EQ(flags(1), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(flags(2), (std::vector<int>{0, 0, 1}));
  // A set-wide optics value: everything again.
  set_.LaserPowerTimeDrift = 0.1f;
  RunFloMultiContiDisc(nullptr);
  EXPECT_EQ(flags(1), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(flags(2), (std::vector<int>{0, 1, 1}));
  // After all of that the decomposition still returns the loadings of fresh scans.
  const std::vector<double> s2{3.0, 5.0, 7.5};
  MakeScans(x, s2, kCounts, kConc);
  RunFloMultiContiDisc(nullptr);
  for (int r = 1; r <= 3; ++r) EXPECT_NEAR(x.FloLocMultiWLDiscConcs[r], kConc[r - 1], 1e-5 * kConc[r - 1]) << r;
}

TEST_F(FluorescenceSV, OneFluorophoreWithASegmentHasOnePlusNUnknowns) {
  set_.IsActive[2] = false;
  CExperiment& x = Signal(1, 0, 0, 6, 60);
  Segment(1.0f, 8.0f, 12);
  MultiWLExtCont1[1][1] = 2;  // component 1 carries two of fluorophore 1
  WithCont1Chroms[2] = WithCont1Chroms[3] = 0;
  Species({4.0}, {{1, 0}});
  ASSERT_EQ(MCDnSimSpecsFlo, 1 + 12);
  MakeScans(x, {4.0}, {{1, 0}}, {0.5});
  RunFloMultiContiDisc(nullptr);
  // The basis of a grid point is count × coefficient × that point's solution.
  for (int f = 1; f <= x.NFILES; f += 2)
    for (int i = 1; i <= x.nCommonGrid; i += 7)
      EXPECT_FLOAT_EQ(x.pppAMCDLammFitData[1 + 5][f][i], 2 * x.ppppAMCDLammFitDataFlo[1][1 + 5][f][i]);
  EXPECT_NEAR(x.FloLocMultiWLDiscConcs[1], 0.5, 1e-4);
}

TEST_F(FluorescenceSV, RefusalsOfTheRun) {
  hb().setAutoAcknowledge(true);
  Signal(1, 0, 0, 4, 30);
  Species({4.0}, {{1, 0}});
  set_.IsActive[3] = true;
  set_.Allocate(4);
  set_.IsActive[4] = true;
  RunFloMultiContiDisc(nullptr);
  EXPECT_EQ(Boxes("this flo monochrome multi-component model is implemented only for velocity experiments"), 1);
  set_.IsActive[3] = set_.IsActive[4] = false;
  Bare(2, SEDEQUILIBRIUM);
  RunFloMultiContiDisc(nullptr);
  EXPECT_GE(Boxes("Only SV experiments allowed in this model"), 1);
  EXPECT_EQ(gNSETS, 1);
  ASSERT_NE(ppmwlXSets[1], nullptr);
  EXPECT_EQ(ppmwlXSets[1]->ppmwlX[1], ppAllExperiments[1]) << "only velocity experiments get sets";
  EXPECT_EQ(ppmwlXSets[2], nullptr);
  // Two velocity sets with the total-concentration constraint.
  Signal(3, 0, 0, 4, 30);
  bWithMultWLTotalConcReg = true;
  RunFloMultiContiDisc(nullptr);
  EXPECT_EQ(Boxes("total concentration constraint only possible for single flo monochrome data set"), 1);
  hb().setAutoAcknowledge(false);
}

}  // namespace

namespace {

// The right-hand side of new data on worker threads equals that of a full build, for every
// noise model, bit for bit on any thread count, and writes neither the bases nor the data.
TEST_F(FluorescenceSV, MonteCarloRightHandSidesMatchTheFullBuildOnAnyThreadCount) {
  CExperiment& x = Signal(1, 0, 0, 6, 60);
  Species(kS, kCounts);
  MakeScans(x, kS, kCounts, kConc);
  RunFloMultiContiDisc(nullptr);
  const int n = nMCDlist;
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, 0.01);
  struct Variant {
    bool ti, ri, base;
  } variants[] = {{false, false, false}, {false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
  for (const Variant& v : variants) {
    x.blocalFitTimeIndepNoise = v.ti;
    x.blocalFitRINoise = v.ri;
    x.blocalAutoVaryBaseline = v.base;
    x.MCDNormalEquationsNeedRecalc = true;
    RunFloMultiContiDisc(nullptr);
    // New data (as a Monte-Carlo iteration makes them); the bases stay.
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.nCommonGrid; ++i) x.ppACommonGridAbs[f][i] += static_cast<float>(noise(gen));
    std::vector<float> basis, data;
    for (int u = 1; u <= n; ++u)
      for (int f = 1; f <= x.NFILES; ++f)
        for (int i = 1; i <= x.nCommonGrid; ++i) basis.push_back(x.pppAMCDLammFitData[u][f][i]);
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.nCommonGrid; ++i) data.push_back(x.ppACommonGridAbs[f][i]);
    std::vector<std::vector<double>> rhs;
    std::vector<double> ssq;
    const int keep = iNUMBEROFTHREADS;
    for (bool threaded : {false, true}) {
      bWITHMULTITHREAD = threaded;
      iNUMBEROFTHREADS = 3;
      x.MonteCarloIterationMultiWLContiDiscLocalFlo();
      bWITHMULTITHREAD = false;
      iNUMBEROFTHREADS = keep;
      rhs.emplace_back(x.MCDpNormalEquationsInhomo + 1, x.MCDpNormalEquationsInhomo + n + 1);
      ssq.push_back(x.MCDNormalEquationSumSquareData);
    }
    EXPECT_EQ(rhs[0], rhs[1]);
    EXPECT_EQ(ssq[0], ssq[1]);
    // Without the centred species of the last build (none is kept after a stopped build) they
    // are centred again on the workers: the same bits.
    ForgetKeptCentring(x);
    bWITHMULTITHREAD = true;
    iNUMBEROFTHREADS = 3;
    x.MonteCarloIterationMultiWLContiDiscLocalFlo();
    bWITHMULTITHREAD = false;
    iNUMBEROFTHREADS = keep;
    EXPECT_EQ(rhs[0], std::vector<double>(x.MCDpNormalEquationsInhomo + 1, x.MCDpNormalEquationsInhomo + n + 1));
    std::vector<float> basis2, data2;
    for (int u = 1; u <= n; ++u)
      for (int f = 1; f <= x.NFILES; ++f)
        for (int i = 1; i <= x.nCommonGrid; ++i) basis2.push_back(x.pppAMCDLammFitData[u][f][i]);
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.nCommonGrid; ++i) data2.push_back(x.ppACommonGridAbs[f][i]);
    EXPECT_EQ(basis, basis2);
    EXPECT_EQ(data, data2);
    // The full build from the same data.
    x.MCDCalculateNew = true;
    x.MCDBuildNormalEquations();
    for (int u = 1; u <= n; ++u)
      EXPECT_NEAR(rhs[0][u - 1], x.MCDpNormalEquationsInhomo[u], 1e-12 * std::fabs(x.MCDpNormalEquationsInhomo[u]))
          << v.ti << v.ri << v.base << " " << u;
    EXPECT_NEAR(ssq[0], x.MCDNormalEquationSumSquareData, 1e-12 * x.MCDNormalEquationSumSquareData);
  }
}

TEST_F(FluorescenceSV, MonteCarloThreadsDealTheUnknownsRoundRobin) {
  CExperiment& x = Signal(1, 0, 0, 4, 40);
  Segment(1.0f, 8.0f, 6);
  WithCont1Chroms[2] = WithCont1Chroms[3] = 0;
  MultiWLExtCont1[1][1] = 1;
  set_.IsActive[2] = false;
  Species({4.0}, {{1, 0}});
  ASSERT_EQ(nMCDlist, 7);
  MakeScans(x, {4.0}, {{1, 0}}, {0.5});
  RunFloMultiContiDisc(nullptr);
  std::vector<int> owner;
  RightHandSideForNewData(x, HybridNormalEqFamily(x), NEKind::Plain, 3, &owner);
  EXPECT_EQ(owner, (std::vector<int>{0, 2, 3, 1, 2, 3, 1, 2}));
  RightHandSideForNewData(x, HybridNormalEqFamily(x), NEKind::Plain, 1, &owner);
  EXPECT_EQ(owner, (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 1}));
  // Plain: Σ data · basis accumulated here in double.
  for (int u = 1; u <= 7; ++u) {
    double s = 0;
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = x.iCommonGridLeftLimIndVEC[f]; i <= x.iCommonGridRightLimIndVEC[f]; ++i)
        s += static_cast<double>(x.ppACommonGridAbs[f][i]) * x.pppAMCDLammFitData[u][f][i];
    EXPECT_NEAR(x.MCDpNormalEquationsInhomo[u], s, 1e-12 * std::fabs(s)) << u;
  }
}

}  // namespace
