// Multi-signal sets: the questions that link experiments to sets and signals, the component
// tables, the set's mode and completeness, the order of the unknowns, the effective
// extinctions and the D-norm.
#include <cmath>
#include <string>

#include "multisignalfixture.h"

namespace {

using MultiSignalSets = MultiSignalTest;

// Experiments are numbered through the signals of one set before the next set starts, so the
// signal varies fastest. With nine experiments and three signals, experiment 5 belongs to set (5 -
// 1) / 3 + 1 = 2 and signal 4 % 3 + 1 = 2.
TEST_F(MultiSignalSets, GuessedSignalCountsLinkInStandardOrder) {
  struct Row {
    int m, guess, sets;
  };
  for (const Row& r : {Row{4, 2, 2}, Row{5, 1, 5}, Row{9, 3, 3}}) {
    SCOPED_TRACE(r.m);
    ClearCollection();
    for (int x = 1; x <= r.m; ++x) Bare(x);
    // The answers are scripted before the call because the questions are asked inside
    // bUserSetNWLLinks.
    hb().expectMessageBox(std::to_string(r.guess) + " wavelengths correct?", plat::IDYES);
    hb().expectMessageBox("standard configuration", plat::IDYES);
    EXPECT_TRUE(bUserSetNWLLinks());
    EXPECT_EQ(gNMULTIWLVEL, r.guess);
    EXPECT_EQ(gNSETS, r.sets);
    EXPECT_TRUE(bNWLLINKSknown);
    for (int x = 1; x <= r.m; ++x) {
      EXPECT_EQ(iLINKMWLSET[x], (x - 1) / r.guess + 1) << x;
      EXPECT_EQ(iLINKMWLWL[x], (x - 1) % r.guess + 1) << x;
    }
  }
}

TEST_F(MultiSignalSets, AskedSignalCountIsCheckedAndLinksAskedOneByOne) {
  // Six experiments: no guess, 2 suggested; 4 is asked again with the reason, then 3 is taken.
  for (int x = 1; x <= 6; ++x) Bare(x);
  hb().expectInput("# of wavelengths", "4");
  // The second prompt carries the allowed range, which for six experiments ends at 3; taking 3
  // then leaves 6 / 3 = 2 sets.
  hb().expectInput("number of wavelengths must be a whole number from 1 to 3", "3");
  hb().expectMessageBox("standard configuration", plat::IDYES);
  EXPECT_TRUE(bUserSetNWLLinks());
  EXPECT_EQ(gNMULTIWLVEL, 3);
  EXPECT_EQ(gNSETS, 2);

  // Nine experiments, the guess refused, 2 does not divide 9.
  ClearCollection();
  for (int x = 1; x <= 9; ++x) Bare(x);
  hb().expectMessageBox("3 wavelengths correct?", plat::IDNO);
  hb().expectInput("# of wavelengths", "2");
  hb().expectMessageBox("2 wavelength incompatible with 9 experiments", plat::IDOK);
  // One signal divides any count, so the nine experiments become nine sets of one signal each.
  hb().expectInput("# of wavelengths", "1");
  hb().expectMessageBox("standard configuration", plat::IDYES);
  EXPECT_TRUE(bUserSetNWLLinks());
  EXPECT_EQ(gNSETS, 9);

  // Two experiments typed in by hand onto the same set and signal: incomplete.
  ClearCollection();
  // The links are zeroed by hand so that the outcome rests on the typed answers and not on the
  // nine-experiment case above.
  for (int x = 1; x <= 9; ++x) iLINKMWLSET[x] = iLINKMWLWL[x] = 0;
  Bare(1);
  Bare(2);
  hb().expectMessageBox("2 wavelengths correct?", plat::IDYES);
  hb().expectMessageBox("standard configuration", plat::IDNO);
  // Two answers per experiment, its set and its signal. Both land on set 1, signal 1, which leaves
  // signal 2 without data, and the refusal puts the counts back to one signal and no sets.
  for (const char* a : {"1", "1", "1", "1"}) hb().expectInput("Experiment", a);
  EXPECT_FALSE(bUserSetNWLLinks());
  EXPECT_EQ(gNMULTIWLVEL, 1);
  EXPECT_EQ(gNSETS, 0);
}

TEST_F(MultiSignalSets, LinksRoundTripThroughTheChecksWithoutQuestions) {
  Bare(1), Bare(2), Bare(3), Bare(4);
  // Element 0 is padding. Experiments 1 to 4 become (2,2), (1,2), (2,1), (1,1): each pair occurs
  // once but not in the standard order, so the check has to go by completeness and not by
  // sequence.
  const int set[] = {0, 2, 1, 2, 1}, wl[] = {0, 2, 2, 1, 1};
  for (int x = 1; x <= 4; ++x) iLINKMWLSET[x] = set[x], iLINKMWLWL[x] = wl[x];
  gNSETS = 2;
  gNMULTIWLVEL = 2;
  bNWLLINKSknown = true;
  EXPECT_EQ(GetNWLs(), 2);  // no question: the script is empty
  EXPECT_TRUE(bNWLLINKSknown);
  EXPECT_TRUE(bMultiWL_2);
  // A non-velocity experiment: -1 without asking.
  Bare(5, SEDEQUILIBRIUM);
  EXPECT_EQ(GetNWLs(), -1);
  EXPECT_FALSE(bNWLLINKSknown);
}

TEST_F(MultiSignalSets, ComponentTablesListSwitchedOnComponentsFirst) {
  Bare(1), Bare(2);
  iLINKMWLSET[1] = iLINKMWLSET[2] = 1;
  iLINKMWLWL[1] = 1, iLINKMWLWL[2] = 2;
  bNWLLINKSknown = true;
  WithCont1Chroms[1] = 0, WithCont1Chroms[2] = 1, WithCont1Chroms[3] = 0;
  WithCont2Chroms[1] = 1, WithCont2Chroms[2] = 0, WithCont2Chroms[3] = 1;
  ASSERT_EQ(GetNWLs(), 2);
  EXPECT_EQ(gNMULTIWLCONT1, 1);
  // The index table is a permutation: component 2, the one switched on, moves to the front and the
  // others follow in ascending order.
  EXPECT_EQ(Cont1Indx[1], 2); EXPECT_EQ(Cont1Indx[2], 1); EXPECT_EQ(Cont1Indx[3], 3);
  // Component 3 goes with fewer than three signals.
  EXPECT_EQ(WithCont2Chroms[3], 0);
  // Component 3 is cleared before the counting, so the flags 1, 0, 1 give a count of 1, and
  // component 2 keeps its place ahead of 3.
  EXPECT_EQ(gNMULTIWLCONT2, 1);
  EXPECT_EQ(Cont2Indx[1], 1); EXPECT_EQ(Cont2Indx[2], 2); EXPECT_EQ(Cont2Indx[3], 3);
  EXPECT_EQ(gNMULTIWLCONT3, 2);  // 1 and 2 on, 3 cut
}

TEST_F(MultiSignalSets, ModeCompletenessAndAssignment) {
  // Three components are asked for in the first segment, but two signals can carry only two, so
  // the count is cut to 2.
  ASSERT_TRUE(CmwlXSet::SetMWLMode(2, 3, 1, 0));
  EXPECT_EQ(CmwlXSet::NMWLCONT1, 2);
  EXPECT_EQ(CmwlXSet::NMWLCONT2, 1);
  EXPECT_EQ(CmwlXSet::NMWLCONT3, 0);
  hb().expectMessageBox("only dual and triple wavelength analysis implemented", plat::IDOK);
  EXPECT_FALSE(CmwlXSet::SetMWLMode(4, 1, 1, 1));
  // A refused mode leaves the previous one in force.
  EXPECT_EQ(CmwlXSet::NMULTIWLVEL, 2);

  CmwlXSet set;
  CExperiment& a = Bare(1);
  CExperiment& b = Bare(2);
  hb().expectMessageBox("cannot assign experiment to CmwlXSet", plat::IDOK);
  // Slot 3 lies beyond the two signals of the current mode, which is held in static members and so
  // has to be set before experiments are assigned.
  EXPECT_FALSE(set.AssignExperiment(3, &a));
  EXPECT_TRUE(set.AssignExperiment(1, &a));
  EXPECT_FALSE(set.IsComplete());
  EXPECT_TRUE(set.AssignExperiment(2, &b));
  EXPECT_TRUE(set.IsComplete());
  b.bIsActive = false;
  // Completeness is worked out afresh on each call, so switching off an experiment that is already
  // assigned makes the set incomplete.
  EXPECT_FALSE(set.IsComplete());
}

TEST_F(MultiSignalSets, UnknownsAreDiscreteThenRankBlocksOfTheSegments) {
  Discrete(1, 2.0), Discrete(4, 5.0);
  Segment(1.0f, 6.0f, 50);
  nMCDspecies2 = 30, MCDsmin2 = 7, MCDsmax2 = 12, MCDlinlog2 = true, MCDff02 = kFF0;
  MakeGlobalMCDLists();
  CmwlXSet::SetMWLMode(2, 2, 1, 0);
  CmwlXSet::SetNSpec();
  // 2 discrete species + 2 components × 50 points + 1 component × 30 points = 132. The order has
  // one entry more, since element 0 is unused.
  ASSERT_EQ(CmwlXSet::nMultiWLlist, 132);
  const std::vector<MWLUnknown> u = MWLUnknownOrder();
  ASSERT_EQ(u.size(), 133u);
  struct Row {
    int u, L, seg, rank;
  };
  // The rows sit on the block boundaries. L is the place in the list of s-values, 2 + 50 + 30 = 82
  // long, and the second component of segment 1 goes back over it: unknown 83 has L = 3 again and
  // unknown 132 ends at L = 52.
  for (const Row& r : {Row{1, 1, 0, 0}, Row{2, 2, 0, 0}, Row{3, 3, 1, 1}, Row{52, 52, 1, 1},
                       Row{53, 53, 2, 1}, Row{82, 82, 2, 1}, Row{83, 3, 1, 2}, Row{132, 52, 1, 2}}) {
    EXPECT_EQ(u[r.u].L, r.L) << r.u;
    EXPECT_EQ(u[r.u].seg, r.seg) << r.u;
    EXPECT_EQ(u[r.u].rank, r.rank) << r.u;
  }
  // d 1, 40 points in two components: 81.
  MCDSpecExistArray[4] = 0;
  nMCDspecies2 = 0;
  Segment(1.0f, 6.0f, 40);
  MakeGlobalMCDLists();
  CmwlXSet::SetMWLMode(2, 2, 0, 0);
  CmwlXSet::SetNSpec();
  // 1 + 2 × 40 = 81, and the second component starts at unknown 1 + 40 + 1 = 42.
  EXPECT_EQ(CmwlXSet::nMultiWLlist, 81);
  EXPECT_EQ(MWLUnknownOrder()[42].rank, 2);
}

TEST_F(MultiSignalSets, EffectiveExtinctionsFromChromophoreMultiples) {
  Discrete(1, 2.0), Discrete(2, 4.0), Discrete(3, 6.0);
  MultiWLChromoExt[1][1] = 1.0f, MultiWLChromoExt[1][2] = 0.3f;
  MultiWLChromoExt[2][1] = 0.2f, MultiWLChromoExt[2][2] = 0.9f;
  const float entered[4][3] = {{}, {1, 0, 0}, {1, 2, 0}, {5, 6, 7}};
  for (int k = 1; k <= 3; ++k)
    for (int c = 1; c <= 3; ++c) MultiWLExtDisc[k][c] = entered[k][c - 1];
  bExtInChromMultiplesDisc[3] = 0;  // species 3 keeps its entered values
  MultiWLExtCont2[2][1] = 2, MultiWLExtCont2[2][2] = 1;
  MakeRealWLExt();
  EXPECT_FLOAT_EQ(RealMultiWLExtDisc[1][1], 1.0f);
  EXPECT_FLOAT_EQ(RealMultiWLExtDisc[1][2], 0.3f);
  // Species 2 holds one chromophore 1 and two chromophore 2: 1 × 1.0 + 2 × 0.2 = 1.4 at signal 1
  // and 1 × 0.3 + 2 × 0.9 = 2.1 at signal 2.
  EXPECT_FLOAT_EQ(RealMultiWLExtDisc[2][1], 1.4f);
  EXPECT_FLOAT_EQ(RealMultiWLExtDisc[2][2], 2.1f);
  EXPECT_FLOAT_EQ(RealMultiWLExtDisc[3][3], 7.0f);
  EXPECT_FLOAT_EQ(RealMultiWLExtCont2[2][1], 2.2f);
  EXPECT_FLOAT_EQ(RealMultiWLExtCont2[2][2], 1.5f);
  // With this flag the value at signal 2 is the entered 0 itself and no longer the 0.3 computed
  // from the multiples.
  bExtInChromMultiplesDiscExcept1 = true;
  MakeRealWLExt();
  EXPECT_FLOAT_EQ(RealMultiWLExtDisc[1][2], 0.0f);
  // The active list's copy follows the existing slots.
  MCDSpecExistArray[1] = 0;
  MakeMultiWLactivediscE();
  // With slot 1 gone the list closes up: entry 1 is slot 2 and entry 2 is slot 3.
  EXPECT_FLOAT_EQ(MultiWLactivediscE[1][2], 2.1f);
  EXPECT_FLOAT_EQ(MultiWLactivediscE[2][3], 7.0f);
}

TEST_F(MultiSignalSets, DNormIsTheSineOfTheAngleAndIgnoresRowScale) {
  struct Row {
    float e[2][2];
    double dnorm;
  };
  // The angle between the rows (1.0, 0.3) and (0.2, 0.9); its sine is 0.84 / (1.044 × 0.922),
  // about 0.873.
  const double theta = std::atan2(0.9, 0.2) - std::atan2(0.3, 1.0);
  // Parallel rows give 0, and so does a row of zeros, whose length cannot be divided by. The last
  // case scales the rows by 10 and 0.1 and must give the same sine as the one before.
  for (const Row& r : {Row{{{1, 0}, {0, 1}}, 1.0}, Row{{{1, 1}, {2, 2}}, 0.0}, Row{{{1, 2}, {0, 0}}, 0.0},
                       Row{{{1.0f, 0.3f}, {0.2f, 0.9f}}, std::fabs(std::sin(theta))},
                       Row{{{10.0f, 3.0f}, {0.02f, 0.09f}}, std::fabs(std::sin(theta))}}) {
    for (int c = 1; c <= 2; ++c)
      for (int w = 1; w <= 2; ++w) MultiWLChromoExt[c][w] = r.e[c - 1][w - 1];
    EXPECT_NEAR(MultiWLDNormOf(2), r.dnorm, 1e-6);
  }
  EXPECT_EQ(MultiWLDNormOf(1), 1.0);
  for (int c = 1; c <= 3; ++c)
    for (int w = 1; w <= 3; ++w) MultiWLChromoExt[c][w] = c == w ? 2.0f : 0.0f;
  // For three signals the determinant 8 is divided by the row lengths 2 × 2 × 2, so orthogonal
  // rows give 1 whatever their size.
  EXPECT_NEAR(MultiWLDNormOf(3), 1.0, 1e-12);
}

}  // namespace
