// The reaction step and the local equilibrium: the worked cases of the instantaneous and the
// finite-rate modes, and the relaxation of A + B ⇌ AB in a cell without transport against its
// closed-form solution.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetixfixture.h"

class KinetixReaction : public KinetixTest {};

namespace {
// The explicit reaction step of A + B ⇌ AB (or the closed form) for the objects made in a scope.
struct PairStep {
  explicit PairStep(bool closedForm) : keep(bKinetixClosedFormPair) { bKinetixClosedFormPair = closedForm; }
  ~PairStep() { bKinetixClosedFormPair = keep; }
  bool keep;
};

// Uniform concentrations (units of the scale) in the test and current rows of every point.
void Fill(CSedKinetix& p, std::vector<double> v) {
  for (size_t k = 0; k < v.size(); k++)
    for (int j = 1; j <= p.CKXnGridSize; j++)
      p.CKXTestFreeReactMolar[k + 1][j] = p.CKXFreeReactMolar[k + 1][j] =
          p.CKXOldFreeReactMolar[k + 1][j] = v[k];
}
}  // namespace

TEST_F(KinetixReaction, PairSolveRegimes) {
  struct Row {
    double xt, yt, K, x, y, z;
    const char* why;
  } rows[] = {
      {1, 2, 3, 0.215250437, 1.215250437, 0.784749563, "quadratic, smaller root"},
      {5, 0.003, 3, 4.9971875, 0.0001875, 0.0028125, "Y a trace in X"},
      {1e-13, 1, 3, 1e-13, 1, 0, "no X"},
      {1, 1e-7, 3, 1 - 3e-7 / 4, 1e-7 / 4, 3e-7 / 4, "trace of Y"},
      {1e-7, 2e-7, 1, 1e-7, 2e-7, 0, "weak binding"},
      {3, 1, 1e9, 2, 0, 1, "complete binding, X in excess"},
  };
  for (const Row& r : rows) {
    double x, y, z;
    CKXPairSolve(r.xt, r.yt, r.K, &x, &y, &z);
    EXPECT_NEAR(x, r.x, 1e-9 * r.xt) << r.why;
    EXPECT_NEAR(y, r.y, 1e-9 * r.yt) << r.why;
    EXPECT_NEAR(z, r.z, 1e-9) << r.why;
  }
}

TEST_F(KinetixReaction, InstantaneousHeteroAssociationWithFluxRecord) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1.0 / 3, 10, 1, 1);  // scale 1: K = s/KD = 3
  auto p = KinetixArrays(t, 4);
  p->CKXSedReactConcScale = 1;
  p->CKXbSedReactInstantEq = true;
  Fill(*p, {1, 2, 0});
  for (int j = 1; j <= 4; j++) p->CKXTestReactFlux[1][j] = 7;  // stale contents
  p->CKXSRCORRLEVEL = 1;
  p->CKXSRReactAllSpecies(1, 1);
  EXPECT_NEAR(p->CKXTestFreeReactMolar[1][2], 0.215250437, 1e-9);
  EXPECT_NEAR(p->CKXTestFreeReactMolar[2][2], 1.215250437, 1e-9);
  EXPECT_NEAR(p->CKXTestFreeReactMolar[3][2], 0.784749563, 1e-9);
  EXPECT_EQ(p->CKXTestReactFlux[1][2], 7);  // level 1 records nothing
  Fill(*p, {1, 2, 0});
  p->CKXSRCORRLEVEL = 2;
  p->CKXSRReactAllSpecies(1, 1);
  EXPECT_NEAR(p->CKXTestReactFlux[1][3], -0.784749563, 1e-9);
  EXPECT_NEAR(p->CKXTestReactFlux[2][3], -0.784749563, 1e-9);
  EXPECT_NEAR(p->CKXTestReactFlux[3][3], 0.784749563, 1e-9);
}

TEST_F(KinetixReaction, FiniteRateStepAndItsCorrection) {
  ModelFlag m(&bHetABC);
  PairStep explicitStep(false);
  SpeciesTable t;
  t.HetABC(1, 0.01, 1, 1);
  auto p = KinetixArrays(t, 3);
  p->CKXSedReactConcScale = 1;
  p->CKXbSedReactInstantEq = false;
  // Reference (0.8, 1.8, 0.7) = mean of old and test; local equilibrium 0.8·1.8/KD ≈ 1.44.
  // Take KD so that E = 0.9: KD = 0.8·1.8/0.9 = 1.6.
  p->CKXKDvecspecies[3] = 1.6;
  Fill(*p, {1.0, 2.0, 0.5});
  for (int j = 1; j <= 3; j++) {
    p->CKXOldFreeReactMolar[1][j] = 0.6;
    p->CKXOldFreeReactMolar[2][j] = 1.6;
    p->CKXOldFreeReactMolar[3][j] = 0.9;
  }
  p->CKXSRReactAllSpecies(10, 1);
  EXPECT_NEAR(p->CKXKinReactRefConcs[3][1], 0.7, 1e-15);
  EXPECT_NEAR(p->CKXEQMolarTest[3][1], 0.9, 1e-12);
  EXPECT_NEAR(p->CKXTestFreeReactMolar[1][2], 0.98, 1e-12);
  EXPECT_NEAR(p->CKXTestFreeReactMolar[2][2], 1.98, 1e-12);
  EXPECT_NEAR(p->CKXTestFreeReactMolar[3][2], 0.52, 1e-12);
  EXPECT_NEAR(p->CKXTestReactFlux[3][2], 0.02, 1e-12);
  // Correcting step: corrected (1, 2, 0.5), test flux (−0.1, −0.1, 0.1): the test reaction is
  // taken out first (1.1, 2.1, 0.4), then the step adds ξ at the new reference.
  for (int j = 1; j <= 3; j++) {
    p->CKXFreeReactMolar[1][j] = 1.0, p->CKXFreeReactMolar[2][j] = 2.0,
    p->CKXFreeReactMolar[3][j] = 0.5;
    p->CKXTestReactFlux[1][j] = -0.1, p->CKXTestReactFlux[2][j] = -0.1,
    p->CKXTestReactFlux[3][j] = 0.1;
    // Old profiles so that the reference is again (0.8, 1.8, 0.7) after the take-out.
    p->CKXOldFreeReactMolar[1][j] = 0.5, p->CKXOldFreeReactMolar[2][j] = 1.5,
    p->CKXOldFreeReactMolar[3][j] = 1.0;
  }
  p->CKXSRReactAllSpecies(10, 0);
  EXPECT_NEAR(p->CKXFreeReactMolar[1][1], 1.08, 1e-12);
  EXPECT_NEAR(p->CKXFreeReactMolar[2][1], 2.08, 1e-12);
  EXPECT_NEAR(p->CKXFreeReactMolar[3][1], 0.42, 1e-12);
}

TEST_F(KinetixReaction, FiniteRateBoundsKeepEverySpeciesNonNegative) {
  {
    ModelFlag m(&bHetABC);
    PairStep explicitStep(false);
    SpeciesTable t;
    t.HetABC(1e-3, 100, 1, 1);
    auto p = KinetixArrays(t, 2);
    p->CKXSedReactConcScale = 1;
    p->CKXbREACTCENTERED = false;
    Fill(*p, {0.1, 2, 0.5});
    p->CKXSRReactAllSpecies(10, 1);  // koff·dt = 1000: ξ limited to the free A
    EXPECT_NEAR(p->CKXTestFreeReactMolar[1][1], 0, 1e-15);
    EXPECT_NEAR(p->CKXTestFreeReactMolar[3][1], 0.6, 1e-15);
  }
  {
    ModelFlag m(&bMonoDimerTetramer);
    SpeciesTable t;
    t.nspecies = 3, t.ncomponents = 1;
    t.Species(1, 2, 6e-7, 1, {1});
    t.Species(2, 3, 5e-7, 2, {2});
    t.Species(3, 5, 4e-7, 4, {4});
    t.KA[2] = 1e8, t.KA[3] = 1e20, t.koff[2] = 50, t.koff[3] = 1e-3;
    auto p = KinetixArrays(t, 2);
    p->CKXSedReactConcScale = 1;
    p->CKXSelfAssStoich1 = 2, p->CKXSelfAssStoich2 = 4, p->CKXSelfASsocSeqStep2 = 2;
    p->CKXbREACTCENTERED = false;
    Fill(*p, {1, 0, 0});
    p->CKXSRReactAllSpecies(10, 1);  // 2ξ1 would exceed the monomer: ξ1 = A/2
    EXPECT_NEAR(p->CKXTestFreeReactMolar[1][1], 0, 1e-15);
    EXPECT_NEAR(p->CKXTestFreeReactMolar[2][1], 0.5, 1e-15);
  }
}

TEST_F(KinetixReaction, TripleAtItsInstantaneousEquilibriumDoesNotReact) {
  ModelFlag m(&bHetABCTriple);
  SpeciesTable t;
  t.nspecies = 6, t.ncomponents = 3;
  t.KD[4] = 2, t.KD[5] = 0.5, t.KD[6] = 3;  // KD4 ≠ KD5
  for (int k = 4; k <= 7; k++) t.koff[k] = 0.05;
  auto p = KinetixArrays(t, 2);
  p->CKXSedReactConcScale = 1;
  for (int k = 4; k <= 6; k++) p->CKXKAvecspecies[k] = 1 / t.KD[k];
  double A = 0.7, B = 1.1, C = 0.4;
  Fill(*p, {A, B, C, A * B / 2, A * C / 0.5, A * B * C / 3});
  p->CKXSRReactAllSpecies(5, 1);
  for (int k = 1; k <= 6; k++) EXPECT_NEAR(p->CKXTestReactFlux[k][1], 0, 1e-15) << k;
}

TEST_F(KinetixReaction, ConformationalChangeAndItsLocalEquilibrium) {
  ModelFlag m(&bConfChangeKin);
  SpeciesTable t;
  t.nspecies = 2, t.ncomponents = 1;
  t.Species(1, 3, 6e-7, 1, {1});
  t.Species(2, 4, 6e-7, 1, {1});
  t.KA[2] = 3, t.koff[2] = 1, t.tot[1] = 4;
  auto p = KinetixArrays(t, 3);
  ASSERT_TRUE(p->CKXInitializeSedReactToEq());
  EXPECT_TRUE(p->CKXbSedReactInstantEq);  // koff 1 /s > 0.1
  EXPECT_NEAR(p->CKXSedReactIniMolarconcs[1], 3, 1e-14);
  EXPECT_NEAR(p->CKXSedReactIniMolarconcs[2], 1, 1e-14);
  p->CKXMakeEqMolar(false, false);
  EXPECT_NEAR(p->CKXEQMolar[2][2], (3.0 + 1.0) / 4 / 4, 1e-15);  // (a + b)/(1 + K), scaled
  // Instantaneous re-equilibration with the record: opposite fluxes.
  Fill(*p, {1, 0});
  p->CKXSRCORRLEVEL = 2;
  p->CKXSRReactAllSpecies(1, 1);
  EXPECT_NEAR(p->CKXTestFreeReactMolar[1][1], 0.75, 1e-15);
  EXPECT_NEAR(p->CKXTestReactFlux[1][1], -p->CKXTestReactFlux[2][1], 1e-15);
  // koff exactly 0.1 stays kinetic.
  t.koff[2] = 0.1;
  auto q = KinetixArrays(t, 3);
  q->CKXInitializeSedReactToEq();
  EXPECT_FALSE(q->CKXbSedReactInstantEq);
}

TEST_F(KinetixReaction, StartFillsTheCellWithTheLoadingEquilibrium) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, 1e-3, 2e-6, 0);
  auto p = KinetixArrays(t, 5);
  ASSERT_TRUE(p->CKXInitializeSedReactToEq());
  EXPECT_DOUBLE_EQ(p->CKXSedReactConcScale, 1e-6);
  EXPECT_NEAR(p->CKXMinTestCon, 0.002, 1e-15);
  EXPECT_FALSE(p->CKXbSedReactInstantEq);
  for (int j = 1; j <= 5; j++) {
    EXPECT_DOUBLE_EQ(p->CKXFreeReactMolar[1][j] * 1e-6, 2e-6);
    EXPECT_NEAR(p->CKXFree[j], 1e5 * 2e-6, 1e-15);
  }
  // Self-association stays kinetic whatever its koff.
  ModelFlag d(&bMonoDimer);
  SpeciesTable s;
  s.nspecies = 2, s.ncomponents = 1;
  s.Species(1, 2, 6e-7, 1, {1});
  s.Species(2, 3, 5e-7, 2, {2});
  s.KA[2] = 1e6, s.koff[2] = 100, s.tot[1] = 1e-5;
  auto q = KinetixArrays(s, 3);
  q->CKXInitializeSedReactToEq();
  EXPECT_FALSE(q->CKXbSedReactInstantEq);
  EXPECT_NEAR(q->CKXSedReactIniMolarconcs[1] + 2 * q->CKXSedReactIniMolarconcs[2], 1e-5, 1e-17);
  // Monomer at or below the log limit: no n-mer for the real-n model.
  ModelFlag h(&bHomoNAssoc);
  q->CKXmodel = CKXM_HOMONASSOC;
  q->CKXSelfAssStoich1 = 3;
  for (int j = 1; j <= 3; j++) q->CKXFreeReactMolar[1][j] = 0;
  q->CKXMakeEqMolar(false, false);
  EXPECT_EQ(q->CKXEQMolar[2][1], 0);
}

// A + B ⇌ AB relaxing in a cell without transport, from (1, 2, 0), against the closed-form
// solution: the explicit finite-rate step with an error of order koff·dt, and the closed-form
// step, exact at any step length (up to 100 times the relaxation time).
TEST_F(KinetixReaction, RelaxationWithoutTransportFollowsTheClosedForm) {
  ModelFlag m(&bHetABC);
  const double KD = 0.5, koff = 0.02, A0 = 1, B0 = 2;
  const double kon = koff / KD;
  // AB(t) = x1 x2 (1 − e^(−t/τ)) / (x2 − x1 e^(−t/τ)), x1 < x2 the roots of
  // kon x² − (kon (A0 + B0) + koff) x + kon A0 B0.
  double pp = kon * (A0 + B0) + koff, disc = std::sqrt(pp * pp - 4 * kon * kon * A0 * B0);
  double x1 = (pp - disc) / (2 * kon), x2 = (pp + disc) / (2 * kon);
  double rate = kon * (x2 - x1);
  auto exact = [&](double tt) {
    double e = std::exp(-rate * tt);
    return x1 * x2 * (1 - e) / (x2 - x1 * e);
  };
  // The largest error over 100 s in steps of dt.
  auto relax = [&](double dt) {
    SpeciesTable t;
    t.HetABC(KD, koff, 1, 1);
    auto p = KinetixArrays(t, 2);
    p->CKXSedReactConcScale = 1;
    p->CKXbSedReactInstantEq = false;
    Fill(*p, {A0, B0, 0});
    double tt = 0, err = 0;
    while (tt < 100 - 1e-9) {
      for (int k = 1; k <= 3; k++)
        for (int j = 1; j <= 2; j++)
          p->CKXOldFreeReactMolar[k][j] = p->CKXTestFreeReactMolar[k][j] = p->CKXFreeReactMolar[k][j];
      p->CKXSRReactAllSpecies(dt, 1);
      for (int k = 1; k <= 3; k++)
        for (int j = 1; j <= 2; j++) p->CKXFreeReactMolar[k][j] = p->CKXTestFreeReactMolar[k][j];
      tt += dt;
      err = std::fmax(err, std::fabs(p->CKXFreeReactMolar[3][1] - exact(tt)));
      // Every step keeps the totals.
      EXPECT_NEAR(p->CKXFreeReactMolar[1][1] + p->CKXFreeReactMolar[3][1], A0, 1e-13);
      EXPECT_NEAR(p->CKXFreeReactMolar[2][1] + p->CKXFreeReactMolar[3][1], B0, 1e-13);
    }
    return err;
  };
  {
    PairStep explicitStep(false);
    const double e1 = relax(1), e2 = relax(0.5);
    EXPECT_LT(e1, 0.03);  // relaxation rate × dt = 0.08 at dt = 1 s
    // Halving the step at least halves the error (first order or better).
    EXPECT_LT(e2, 0.6 * e1);
  }
  PairStep closedForm(true);
  for (double dt : {0.5, 1.0, 10.0, 100.0}) EXPECT_LT(relax(dt), 1e-12) << dt;
}

TEST_F(KinetixReaction, RingReactsInstantaneouslyAndKeepsItsTotals) {
  ModelFlag m(&bQuadABCD);
  SpeciesTable t;
  t.nspecies = 13, t.ncomponents = 4;
  for (int k = 5; k <= 8; k++) t.KD[k] = 1e-6;
  for (int k = 9; k <= 12; k++) t.KD[k] = 1e-12;
  t.KD[13] = 1e-19;
  for (int k = 5; k <= 13; k++) t.koff[k] = 1;
  t.tot[1] = 1e-6, t.tot[2] = 2e-6, t.tot[3] = 1e-6, t.tot[4] = 0.5e-6;
  int comp[14][4] = {{0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 1, 0, 0},
                     {0, 1, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 0}, {0, 1, 1, 1},
                     {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 1}};
  for (int k = 1; k <= 13; k++) t.Species(k, k, 5e-7, 1, {(double)comp[k][0], (double)comp[k][1],
                                                          (double)comp[k][2], (double)comp[k][3]});
  auto p = KinetixArrays(t, 3);
  ASSERT_TRUE(p->CKXInitializeSedReactToEq());
  EXPECT_TRUE(p->CKXbSedReactInstantEq);
  double totA = 0;
  for (int k = 1; k <= 13; k++) totA += comp[k][0] * p->CKXSedReactIniMolarconcs[k];
  EXPECT_NEAR(totA, 1e-6, 1e-18);
  EXPECT_GT(p->CKXSedReactIniMolarconcs[13], 0);
  // Perturb one point towards free forms only; the step re-speciates its totals.
  const double s = p->CKXSedReactConcScale;
  for (int k = 1; k <= 13; k++)
    for (int j = 1; j <= 3; j++) p->CKXTestFreeReactMolar[k][j] = p->CKXFreeReactMolar[k][j];
  for (int k = 5; k <= 13; k++) p->CKXTestFreeReactMolar[k][2] = 0;
  for (int c = 0; c < 4; c++) p->CKXTestFreeReactMolar[c + 1][2] = t.tot[c + 1] / s;
  p->CKXSRReactAllSpecies(1, 1);
  for (int k = 1; k <= 13; k++)
    EXPECT_NEAR(p->CKXTestFreeReactMolar[k][2], p->CKXFreeReactMolar[k][1],
                1e-9 * p->CKXFreeReactMolar[k][1] + 1e-15)
        << k;
}
