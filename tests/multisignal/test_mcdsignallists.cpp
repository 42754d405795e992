// The hybrid species list in the multi-signal modes, made by the one list builder: counts and
// order of the fluorescence unknowns, the short list, the extinction rows of the present discrete
// species, the prior maps following the segments' signal orders; and the distribution plot's
// per-signal curves of the fluorescence mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "distributions/mcddialogs.h"
#include "distributions/mcdplot.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "kit/cwinplot.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignalfixture.h"
#include "parameters/modelstate.h"

namespace {

class MCDSignalLists : public MultiSignalTest {
 protected:
  void SetUp() override {
    MultiSignalTest::SetUp();
    saved_ = pFLUOROPHORES;
    pFLUOROPHORES = &set_;
    set_.Allocate(3);
    set_.IsActive[1] = set_.IsActive[2] = true;
  }
  void TearDown() override {
    bFloMultiContiDisc = bMultiWLContiDisc = false;
    MultiSignalTest::TearDown();
    pFLUOROPHORES = saved_;
  }
  // Two discrete species (2 and 9 S); segment 1 of five points 0.5..2.5 S carried by both
  // fluorophores, segment 2 of three points 3..5 S by fluorophore 2 only.
  static void TwoFluorophoreModel() {
    Discrete(1, 2.0);
    Discrete(3, 9.0);
    Segment(0.5f, 2.5f, 5);
    nMCDspecies2 = 3;
    MCDsmin2 = 3.0f;
    MCDsmax2 = 5.0f;
    MCDlinlog2 = true;
    MCDff02 = kFF0;
    WithCont1Chroms[1] = WithCont1Chroms[2] = 1;
    WithCont1Chroms[3] = 0;
    WithCont2Chroms[1] = WithCont2Chroms[3] = 0;
    WithCont2Chroms[2] = 1;
    bFloMultiContiDisc = true;
    FloSetgNMULTIContiMwls(2);
  }
  CAllFluorophores set_;
  CAllFluorophores* saved_ = nullptr;
};

// The fluorescence list: discrete species, then per fluorophore rank the blocks of the
// segments that rank uses; the count is ndisc + Σ_k (signals of k) × N_k.
TEST_F(MCDSignalLists, FluorescenceListRepeatsEachSegmentPerFluorophore) {
  TwoFluorophoreModel();
  ASSERT_EQ(gNMULTIWLCONT1, 2);
  ASSERT_EQ(gNMULTIWLCONT2, 1);
  MakeGlobalMCDLists();
  EXPECT_EQ(nMCDlist, 2 + 2 * 5 + 1 * 3);
  EXPECT_EQ(CalculateMCDnSimSpecsFlo(), nMCDlist);
  ASSERT_EQ(nMCDShortList, 2 + 5 + 3);
  std::vector<double> seg1, seg2;
  for (int i = 0; i < 5; ++i) seg1.push_back(0.5 + 0.5 * i);
  for (int i = 0; i < 3; ++i) seg2.push_back(3.0 + 1.0 * i);
  std::vector<double> expect{2.0, 9.0};
  for (double s : seg1) expect.push_back(s);  // rank 1: segment 1, segment 2
  for (double s : seg2) expect.push_back(s);
  for (double s : seg1) expect.push_back(s);  // rank 2: segment 1 only
  ASSERT_EQ(static_cast<int>(expect.size()), nMCDlist);
  for (int u = 1; u <= nMCDlist; ++u) EXPECT_NEAR(MCDSlist[u], expect[u - 1], 1e-6) << u;
  for (int m = 1; m <= nMCDShortList; ++m) {
    EXPECT_NEAR(MCDShortSlist[m], m <= 2 ? expect[m - 1] : m <= 7 ? seg1[m - 3] : seg2[m - 8], 1e-6);
    EXPECT_GT(MCDShortDlist[m], 0);
  }
  // The same D wherever a short species repeats.
  EXPECT_EQ(MCDDlist[3], MCDDlist[11]);
  // Back to the single-signal model: the plain list.
  bFloMultiContiDisc = false;
  MakeGlobalMCDLists();
  EXPECT_EQ(nMCDlist, 2 + 5 + 3);
}

// The prior maps follow the signal orders: segment 2's slot 1 is fluorophore 2, so its map is
// the prior of segment 2, spectrum 2, built from list 8 at the rebuild.
TEST_F(MCDSignalLists, PriorMapsFollowTheSegmentsSignalOrder) {
  TwoFluorophoreModel();
  ASSERT_EQ(Cont2Indx[1], 2);
  const PriorPeakList seg22 = PriorList(8), seg2 = PriorList(2);
  seg22.s[1] = 4.0;
  seg22.width[1] = 0.5;
  seg22.amplitude[1] = 3.0;
  *seg22.on = true;
  MakeGlobalMCDLists();
  EXPECT_EQ(MapPriorProbMWLSeg21P, PriorProbMWLSeg22P);
  EXPECT_TRUE(bMapWithPriorProbMWLSeg21);
  EXPECT_EQ(MapPriorProbMWLSeg11P, PriorProbMWLSeg11P);
  EXPECT_EQ(MapPriorProbMWLSeg12P, PriorProbMWLSeg12P);
  ASSERT_NE(MapPriorProbMWLSeg21P, nullptr);
  // 1 + A·exp(−(s − 4)²/w²) on the grid 3, 4, 5.
  EXPECT_NEAR(MapPriorProbMWLSeg21P[2], 4.0, 1e-12);
  EXPECT_NEAR(MapPriorProbMWLSeg21P[1], 1 + 3 * std::exp(-4.0), 1e-6);
  // The single-signal priors are not built from their lists in this mode.
  seg2.s[1] = 4.0;
  seg2.width[1] = 0.5;
  seg2.amplitude[1] = 3.0;
  *seg2.on = true;
  MakeGlobalMCDLists();
  EXPECT_EQ(PriorProb2P[2], 1.0);
}

// Multi-wavelength mode: row j of the extinction matrix is the j-th present slot's.
TEST_F(MCDSignalLists, ExtinctionRowsOfThePresentDiscreteSpecies) {
  bMultiWLContiDisc = true;
  Discrete(1, 3.0);
  Discrete(4, 7.0);
  for (int w = 1; w <= 3; ++w) {
    RealMultiWLExtDisc[1][w] = static_cast<float>(w);
    RealMultiWLExtDisc[2][w] = 50.0f;  // slot 2 absent
    RealMultiWLExtDisc[4][w] = static_cast<float>(10 * w);
  }
  MakeGlobalMCDLists();
  ASSERT_EQ(nMCDlist, 2);
  for (int w = 1; w <= 3; ++w) {
    EXPECT_EQ(MultiWLactivediscE[1][w], static_cast<float>(w));
    EXPECT_EQ(MultiWLactivediscE[2][w], static_cast<float>(10 * w));
    EXPECT_EQ(MultiWLactivediscE[3][w], 0.0f);
  }
}

// The plot in the fluorescence mode: one segment curve per signal the segment has, the priors
// of the signals whose flag is set, and a concentration axis over those rows only.
TEST_F(MCDSignalLists, FluorescencePlotDrawsEachSegmentPerSignal) {
  CExperiment& x = Signal(1, 0, 0, 4, 40);
  TwoFluorophoreModel();
  MakeGlobalMCDLists();
  InitializeMCDPlot();
  ASSERT_TRUE(x.AllocateMCDLammFitDataAllFlo(nMCDlist, MCDnactivedisc, 5, 3, 0));
  x.MCDLammNFlo = 2;
  for (int r = 1; r <= 2; ++r) x.FloLocMultiWLDiscConcs[r] = 0.1f * r;
  for (int f = 1; f <= 3; ++f) {
    for (int i = 1; i <= 5; ++i) x.FloLocMultiWLCont1Concs[f][i] = f <= 2 ? 0.5f * f : 7.0f;
    for (int i = 1; i <= 3; ++i) x.FloLocMultiWLCont2Concs[f][i] = f == 1 ? 0.3f : 9.0f;
  }
  // Rows beyond a segment's signals (segment 1 row 3, segment 2 rows 2 and 3) have no curve.
  EXPECT_TRUE(x.GetLocalMCDMetaFileConti1Flo(1));
  EXPECT_TRUE(x.GetLocalMCDMetaFileConti1Flo(2));
  EXPECT_FALSE(x.GetLocalMCDMetaFileConti1Flo(3));
  EXPECT_TRUE(x.GetLocalMCDMetaFileConti2Flo(1));
  EXPECT_FALSE(x.GetLocalMCDMetaFileConti2Flo(2));
  EXPECT_FALSE(x.GetLocalMCDMetaFileConti3Flo(1));
  EXPECT_TRUE(x.GetLocalMCDMetaFilePrior1Flo(2, 1.0));
  EXPECT_FALSE(x.GetLocalMCDMetaFilePrior2Flo(2, 1.0));
  // The axis: the largest value of the rows the segments have (1.0), not the 7 and 9 beyond.
  SetMCDDistRange(0.0f, 20.0f);
  EXPECT_FLOAT_EQ(pMCDPlot->GetODMax(), 1.0f);
  // Overlays: the plot, the discrete species, three segment curves, one flagged prior.
  x.FlobWithLocMultiWLPrior1[2] = true;
  EXPECT_EQ(MCDOverlayMetaFiles().size(), 1u + 1 + 3 + 1);
  // None while a parameter dialog is open.
  bPARAMBOXOPEN = true;
  EXPECT_TRUE(MCDOverlayMetaFiles().empty());
  bPARAMBOXOPEN = false;
  x.FreeMCDLammFitData();
}

}  // namespace
