// Updates of the hybrid model's normal equations: after one species' basis changed, the update
// twin of every noise variant (the partial-boundary ones too) gives the very numbers a full build
// of the same bases gives; an update whose last build was of another variant, other windows or
// was stopped by a key gives the full build too.
#include <cmath>
#include <vector>

#include "hybridfixture.h"

namespace {

class HybridUpdates : public HybridTest {
 protected:
  // Two species with TI and RI noise, analysed by one discrete species and a 4-point segment.
  std::unique_ptr<CExperiment> TwoSpeciesBesideASegment() {
    auto x = Velocity(8, 60);
    MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002, [](double r) { return 0.01 * r; },
             [](int k) { return 0.001 * k; });
    Segment(1.0f, 4.0f, 4);
    Discrete(1, 5.0);
    MakeGlobalMCDLists();
    bMixContiDisc = true;
    return x;
  }
};

struct Equations {
  std::vector<double> A, A2, b;
};

Equations Snapshot(const CExperiment& x) {
  Equations q;
  for (int p = 1; p <= nMCDlist; ++p) {
    q.b.push_back(x.MCDpNormalEquationsInhomo[p]);
    for (int r = 1; r <= nMCDlist; ++r) {
      q.A.push_back(x.MCDppNormalEquationsMatrix[p][r]);
      q.A2.push_back(x.MCDppNormalEquationsMatrix2[p][r]);
    }
  }
  return q;
}

// A new basis for species 1, as a re-simulation would leave it; flags species 1 alone.
void ChangeFirstBasis(CExperiment& x) {
  float** a = x.pppAMCDLammFitData[1];
  for (int f = 1; f <= x.NFILES; ++f)
    for (int i = 1; i <= x.nCommonGrid; ++i) a[f][i] = 1.1f * a[f][i] + 0.001f * static_cast<float>(i % 7);
  for (int s = 1; s <= nMCDlist; ++s) x.MCDupdate[s] = s == 1;
}

// The update (MCDCalculateNew false, species 1 flagged) and then a full build of the same
// bases; the matrices and right-hand sides are compared bit for bit (A2 is the partial-boundary
// TI+RI iteration's second matrix, untouched by the other variants).
void ExpectUpdateEqualsFullBuild(CExperiment& x) {
  x.MCDCalculateNew = false;
  x.MCDBuildNormalEquations();
  const Equations update = Snapshot(x);
  x.MCDCalculateNew = true;
  x.MCDBuildNormalEquations();
  const Equations full = Snapshot(x);
  int differ = 0;
  for (size_t j = 0; j < full.A.size(); ++j) differ += update.A[j] != full.A[j] || update.A2[j] != full.A2[j];
  for (size_t j = 0; j < full.b.size(); ++j) differ += update.b[j] != full.b[j];
  EXPECT_EQ(differ, 0);
}

struct Variant {
  bool ti, ri, base, pb;
};

void Use(CExperiment& x, const Variant& v) {
  x.blocalFitTimeIndepNoise = v.ti;
  x.blocalFitRINoise = v.ri;
  x.blocalAutoVaryBaseline = v.base;
  x.bPartialBoundaryFit = v.pb;
  x.PBFsmin = 0.0f;
  x.PBFsmax = 1000.0f;
  x.SetFitLeftLimIndices();
  x.SetFitRightLimIndices();
}

TEST_F(HybridUpdates, OneChangedBasisGivesTheFullBuildsNumbersInEveryVariant) {
  auto x = TwoSpeciesBesideASegment();
  const Variant rows[] = {{false, false, false, false}, {false, false, true, false},
                          {true, false, false, false},  {false, true, false, false},
                          {true, true, false, false},   {true, false, false, true},
                          {true, true, false, true}};
  for (const Variant& v : rows) {
    SCOPED_TRACE(::testing::Message() << "TI " << v.ti << " RI " << v.ri << " base " << v.base
                                      << " partial boundary " << v.pb);
    Use(*x, v);
    x->MCDNormalEquationsNeedRecalc = true;
    x->RunMixContiDiscLocal(nullptr);
    ChangeFirstBasis(*x);
    ExpectUpdateEqualsFullBuild(*x);
  }
}

// The rows an update keeps belong to the last build; when that build was of another variant,
// over other windows, or stopped by a key, only a full build gives the right equations.
TEST_F(HybridUpdates, AnUpdateOfAnotherBuildIsAFullBuild) {
  auto x = TwoSpeciesBesideASegment();
  enum class Between { Variant, FitLimit, KeyStop };
  const float left = x->FitLeftLim;
  for (Between what : {Between::Variant, Between::FitLimit, Between::KeyStop}) {
    SCOPED_TRACE(static_cast<int>(what));
    Use(*x, {false, true, false, false});  // RI
    x->MCDNormalEquationsNeedRecalc = true;
    x->RunMixContiDiscLocal(nullptr);
    switch (what) {
      case Between::Variant:
        Use(*x, {true, true, false, false});  // TI + RI
        break;
      case Between::FitLimit: {
        const int before = x->iCommonGridLeftLimIndVEC[1];
        x->FitLeftLim = left + 0.02f;
        x->SetFitLeftLimIndices();
        ASSERT_GT(x->iCommonGridLeftLimIndVEC[1], before);
        break;
      }
      case Between::KeyStop:
        BKBINTERRUPT = true;
        x->MCDMakeNormalEquationWithRI();
        BKBINTERRUPT = false;
        EXPECT_TRUE(x->MCDNormalEquationsNeedRecalc);  // the next run builds them whole
        break;
    }
    ChangeFirstBasis(*x);
    ExpectUpdateEqualsFullBuild(*x);
    x->FitLeftLim = left;
  }
}

// A run whose bases could not be simulated (here the kernel refuses data that are no longer
// absorbance or interference) must not leave the equations looking current: the next run, with
// the cause removed and nothing changed since, gives a whole build's numbers of the new s.
TEST_F(HybridUpdates, AFailedBasisSimulationIsRedoneByTheNextRun) {
  auto x = TwoSpeciesBesideASegment();
  Use(*x, {true, true, false, false});
  x->MCDNormalEquationsNeedRecalc = true;
  x->RunMixContiDiscLocal(nullptr);
  ASSERT_FALSE(x->MCDNormalEquationsNeedRecalc);

  Discrete(1, 5.5);
  MakeGlobalMCDLists();
  const auto kind = x->DataType;
  x->DataType = AUTOCORRELATIONFCT;
  plat::headless::defaultBackend().expectMessageBox("no AUC data", plat::IDOK);
  x->RunMixContiDiscLocal(nullptr);
  x->DataType = kind;
  ASSERT_TRUE(bSimForDistributionError);
  EXPECT_TRUE(x->MCDNormalEquationsNeedRecalc);

  x->RunMixContiDiscLocal(nullptr);
  const Equations next = Snapshot(*x);
  x->MCDNormalEquationsNeedRecalc = true;
  x->RunMixContiDiscLocal(nullptr);
  const Equations full = Snapshot(*x);
  EXPECT_EQ(next.A, full.A);
  EXPECT_EQ(next.b, full.b);
}

// The global run prepares every experiment before it simulates any: when the first one's bases
// fail, the second's were never simulated, and the next global run must redo both.
TEST_F(HybridUpdates, AGlobalRunStoppedByOneExperimentRedoesEveryExperiment) {
  auto x = TwoSpeciesBesideASegment();
  auto y = Load(SEDVELOCITY, Times(8, 600, 300), 60, 6.0f, 0.004f);
  Slot(*y, 2);
  y->bIsActive = true;
  MakeData(*y, {{2.0, 0.15}, {5.0, 0.2}}, 0.002);
  bMixContiDisc = false;
  bGlobMixContiDisc = true;
  RunGlobMixContiDisc(nullptr);

  Discrete(1, 5.5);
  MakeGlobalMCDLists();
  const auto kind = x->DataType;
  x->DataType = AUTOCORRELATIONFCT;
  plat::headless::defaultBackend().expectMessageBox("no AUC data", plat::IDOK);
  RunGlobMixContiDisc(nullptr);
  x->DataType = kind;
  ASSERT_TRUE(bSimForDistributionError);
  EXPECT_TRUE(y->MCDNormalEquationsNeedRecalc);

  RunGlobMixContiDisc(nullptr);
  const Equations nextX = Snapshot(*x), nextY = Snapshot(*y);
  x->MCDNormalEquationsNeedRecalc = y->MCDNormalEquationsNeedRecalc = true;
  RunGlobMixContiDisc(nullptr);
  EXPECT_EQ(nextX.A, Snapshot(*x).A);
  EXPECT_EQ(nextY.A, Snapshot(*y).A);
  EXPECT_EQ(nextY.b, Snapshot(*y).b);
}

}  // namespace
