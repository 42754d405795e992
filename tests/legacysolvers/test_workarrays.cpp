// Work arrays and grid of the global-array solvers, the reacting-species table and the molar
// distributions.
#include <cmath>

#include "legacysolvers/gafixture.h"
#include "legacysolvers/sedreact.h"

using GlobalArrayWorkArrays = GlobalArrayState;

TEST_F(GlobalArrayWorkArrays, ChangeNGridNeedsAllocatedArraysAndTwoNodes) {
  nGridSize = 300;
  EXPECT_FALSE(ChangeNGrid(400));  // nothing allocated: nothing changes
  EXPECT_EQ(nGridSize, 300);
  EXPECT_EQ(itervecalloc, 0);
  StaticGrid(300, 6.0f, 7.2f);
  for (int bad : {1, 0, -5}) {
    EXPECT_FALSE(ChangeNGrid(bad));
    EXPECT_EQ(nGridSize, 300);
    EXPECT_EQ(itervecalloc, 1);
  }
  ASSERT_TRUE(ChangeNGrid(50));
  EXPECT_EQ(nGridSize, 50);
  EXPECT_EQ(oldgridsize, 50);
  EXPECT_DOUBLE_EQ(Grid[50], 7.2f);
  nGridSize = 1;
  EXPECT_FALSE(ChangeNGrid(1));
  RemoveIterationVectors();
  EXPECT_FALSE(InitializeIterationVectors());  // one node cannot make a grid
  EXPECT_EQ(itervecalloc, 0);
}

TEST_F(GlobalArrayWorkArrays, FamiliesFollowTheModelAndMethod) {
  bHetABC = true;
  StaticGrid(40, 6.0f, 7.2f);
  EXPECT_NE(hHetFree, nullptr);
  EXPECT_NE(FreeA, nullptr);
  EXPECT_EQ(hsrad, nullptr);
  EXPECT_EQ(hmmats, nullptr);
  EXPECT_EQ(mhr, nullptr);
  EXPECT_EQ(phiNEXTdiag, nullptr);
  // A model command: monomer-dimer replaces the multi-component by the one-component block.
  bHetABC = false;
  bMonoDimer = true;
  RemoveIterationVectors();
  ASSERT_TRUE(InitializeIterationVectors());
  EXPECT_EQ(hHetFree, nullptr);
  EXPECT_EQ(FreeA, nullptr);
  ASSERT_NE(hsrad, nullptr);
  for (double* v : {srad, drad, TestFree, aoneupip, atwosubim})
    for (int k = 0; k <= 40; ++k) ASSERT_EQ(v[k], 0.0);  // zero-filled
  // A second call allocates nothing and keeps what is there.
  double* before = Free;
  Free[3] = 2.5;
  ASSERT_TRUE(InitializeIterationVectors());
  EXPECT_EQ(Free, before);
  EXPECT_EQ(Free[3], 2.5);
  // The moving grid brings its block, with the end-of-step matrix in the left-hand bands.
  bMovingGrid = true;
  ASSERT_TRUE(ChangeNGrid(40));
  ASSERT_NE(hmmats, nullptr);
  EXPECT_EQ(phiNEXTsub, Ediagminus1);
  EXPECT_EQ(phiNEXTdiag, vol);
  EXPECT_EQ(phiNEXTup, Ediagadd1);
  EXPECT_EQ(mhr + 41, phimaxspeedsub);  // one block, in list order
  RemoveIterationVectors();
  for (double* v : {Free, Grid, bup, mhr, srad, phiNEXTup, hbup}) EXPECT_EQ(v, nullptr);
  RemoveIterationVectors();  // twice is harmless
}

TEST_F(GlobalArrayWorkArrays, GridRules) {
  const int n = 11;
  const float m = 6.0f, b = 7.2f;
  // Static grid: both ends are nodes, exactly.
  StaticGrid(n, m, b);
  EXPECT_EQ(Grid[1], m);
  EXPECT_EQ(Grid[n], b);
  EXPECT_NEAR(Grid[2] - Grid[1], (b - m) / (n - 1.0), 1e-12);
  // Neither flag: cell centres.
  bClaverieCN = false;
  ChangeBottomPos();
  EXPECT_NEAR(Grid[1], m + 0.5 * (b - m) / n, 1e-12);
  EXPECT_NEAR(Grid[n], b - 0.5 * (b - m) / n, 1e-12);
  // Moving grid: half a ratio step first for s ≥ 0, one and a half for s < 0.
  bMovingGrid = true;
  ASSERT_TRUE(ChangeNGrid(n));
  const double ratio = static_cast<double>(b) / m, q = std::pow(ratio, 1.0 / (n - 1));
  for (double s : {5.0, -5.0}) {
    SimSedcoeff = s;
    ChangeBottomPos();
    EXPECT_EQ(Grid[1], m);
    EXPECT_EQ(Grid[n], b);
    EXPECT_NEAR(Grid[2], m * std::pow(ratio, (s >= 0 ? 0.5 : 1.5) / (n - 1)), 1e-12);
    for (int j = 3; j < n; ++j) EXPECT_NEAR(Grid[j] / Grid[j - 1], q, 1e-12);
    EXPECT_NEAR(std::log(b / Grid[n - 1]) / std::log(q), s >= 0 ? 1.5 : 0.5, 1e-9);
  }
  // Without a meniscus the moving grid cannot be laid: the static rules apply.
  SimMeniscus = 0;
  bClaverieCN = true;
  ChangeBottomPos();
  EXPECT_NEAR(Grid[2], 0.72, 1e-6);
}

TEST_F(GlobalArrayWorkArrays, SpeciesTableAndMolarDistributions) {
  AllocateSedReactSpecTable();
  ASSERT_TRUE(bSedReactSpecVecsAllocated);
  double* s = SvecSpecies;
  AllocateSedReactSpecTable();  // once per program run
  EXPECT_EQ(SvecSpecies, s);
  SvecSpecies[MAXSEDREACT] = 1;
  SpeciesContentOfComponents[MAXSEDREACT][MAXSEDREACTCOMPONENTS] = 2;
  koffIntoSpeciesMat[MAXSEDREACT][MAXSEDREACT] = 3;
  EXPECT_EQ(MAXSEDREACTCOMPONENTS, 4);

  bMonoDimer = true;
  StaticGrid(30, 6.0f, 7.2f);
  ASSERT_TRUE(CheckSedReactMolarDistAllocation());
  EXPECT_EQ(SedReactNGrid, 30);
  // Species s occupies vectors 3 + 24(s − 1) ... of the block, in list order.
  EXPECT_EQ(FreeReactMolar[1], dSedReactMemvec + 3 * 31);
  EXPECT_EQ(KinReactRefConcs[MAXSEDREACT], dSedReactMemvec + (3 + 24 * MAXSEDREACT - 1) * 31);
  EXPECT_EQ(gamReactB, dSedReactMemvec + 2 * 31);
  FreeReactMolar[2][30] = 1;  // within the block
  // A new grid size re-makes them for that size.
  ASSERT_TRUE(ChangeNGrid(60));
  ASSERT_TRUE(CheckSedReactMolarDistAllocation());
  EXPECT_EQ(SedReactNGrid, 60);
  EXPECT_EQ(FreeReactMolar[2][30], 0.0);
  RemoveSedReactMolarDist();
  EXPECT_FALSE(bSedReactMolarVecsAllocated);
  EXPECT_EQ(FreeReactMolar, nullptr);
  // Without work arrays they are made as well.
  RemoveIterationVectors();
  ASSERT_TRUE(CheckSedReactMolarDistAllocation());
  EXPECT_EQ(itervecalloc, 1);
  RemoveSedReactMolarDist();
}
