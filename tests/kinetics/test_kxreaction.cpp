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
  // Level 1 would record nothing; the instantaneous steps of A + B run at level 3 at least,
  // whose correction needs the flux.
  EXPECT_EQ(p->CKXStepCorrectionLevel(), 3);
  EXPECT_NEAR(p->CKXTestReactFlux[1][2], -0.784749563, 1e-9);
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
  for (bool exact : {false, true}) {
    ModelFlag m(&bMonoDimerTetramer);
    PairStep step(exact);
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
    p->CKXSRReactAllSpecies(10, 1);
    double** c = p->CKXTestFreeReactMolar;
    if (!exact) {
      // 2ξ1 would exceed the monomer: ξ1 = A/2.
      EXPECT_NEAR(c[1][1], 0, 1e-15);
      EXPECT_NEAR(c[2][1], 0.5, 1e-15);
    } else {
      // The relaxation within the step: the monomer nearly used up, the tetramer formed.
      EXPECT_GT(c[1][1], 0);
      EXPECT_GT(c[2][1], 0);
      EXPECT_GT(c[3][1], 0.2);
    }
    EXPECT_NEAR(c[1][1] + 2 * c[2][1] + 4 * c[3][1], 1, 1e-12);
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

namespace {
// A self-association in a cell without transport: monomer A, m-mer P (m A ⇌ P, rate constant
// koff1, association constant K1) and, for the two-step models, n-mer Q (q P ⇌ Q, q = n/m,
// koff2, K2), integrated by fine Runge-Kutta steps from the rate laws alone.
struct SelfAssociationCase {
  const char* name;
  bool* model;
  double m, q;  // q = 0: one reaction
  double K1, K2, koff1, koff2;
  bool explicitChecked;  // the explicit step at its limit is checked too
};
struct SelfAssociationOde {
  const SelfAssociationCase& c;
  void Rates(const double* x, double* d) const {
    const double A = std::fmax(x[0], 0), P = std::fmax(x[1], 0);
    const double r1 = c.koff1 * (c.K1 * std::pow(A, c.m) - P);
    const double r2 = c.q > 0 ? c.koff2 * (c.K2 * std::pow(P, c.q) - x[2]) : 0;
    d[0] = -c.m * r1, d[1] = r1 - c.q * r2, d[2] = r2;
  }
  // x advanced over t in Runge-Kutta steps of at most h.
  void Advance(double* x, double t, double h) const {
    const int n = (int)std::ceil(t / h);
    const double s = t / n;
    for (int i = 0; i < n; i++) {
      double k1[3], k2[3], k3[3], k4[3], y[3];
      Rates(x, k1);
      for (int j = 0; j < 3; j++) y[j] = x[j] + s / 2 * k1[j];
      Rates(y, k2);
      for (int j = 0; j < 3; j++) y[j] = x[j] + s / 2 * k2[j];
      Rates(y, k3);
      for (int j = 0; j < 3; j++) y[j] = x[j] + s * k3[j];
      Rates(y, k4);
      for (int j = 0; j < 3; j++) x[j] += s / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
    }
  }
  // The fastest relaxation rate at x (the slowest with `slowest`): the largest (smallest)
  // eigenvalue of minus the Jacobian of the rates with respect to the reaction extents, by
  // central differences.
  double FastestRate(const double* x, bool slowest = false) const {
    const int nr = c.q > 0 ? 2 : 1;
    const double dir[2][3] = {{-c.m, 1, 0}, {0, -c.q, 1}};
    double J[2][2] = {{0, 0}, {0, 0}};
    for (int b = 0; b < nr; b++) {
      double xp[3], xm[3], dp[3], dm[3];
      const double e = 1e-6 * (x[0] + x[1] + x[2]);
      for (int j = 0; j < 3; j++) xp[j] = x[j] + e * dir[b][j], xm[j] = x[j] - e * dir[b][j];
      Rates(xp, dp), Rates(xm, dm);
      // The extent rates are the complexes' rates: P's own reaction for the first (P + q Q),
      // Q's for the second.
      J[0][b] = ((dp[1] + c.q * dp[2]) - (dm[1] + c.q * dm[2])) / (2 * e);
      J[1][b] = (dp[2] - dm[2]) / (2 * e);
    }
    if (nr == 1) return -J[0][0];
    const double tr = J[0][0] + J[1][1], det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    return (-tr + (slowest ? -1 : 1) * std::sqrt(tr * tr - 4 * det)) / 2;
  }
};
}  // namespace

// Monomer-trimer, a monomer-5-mer and the self-associations in two steps relaxing from monomer
// alone in a cell without transport, against the rate laws integrated independently. The
// explicit step (exact step off), at the longest step the solver's reaction limit allows,
// relaxes without overshooting the equilibrium and stays within a quarter of the distance it
// started from; a limit taken from the rate koff·(1 + eq·n/A) instead of koff·(1 + eq·n²/A),
// n times too slow, overshoots and the oscillation grows. The exact step follows the solution
// at any step length, from a hundredth to a hundred relaxation times, with the second reaction
// as fast as the first, far slower or far faster, and with n no multiple of m (3-mer, 5-mer).
TEST_F(KinetixReaction, SelfAssociationRelaxationWithoutTransportFollowsItsRateLaw) {
  const SelfAssociationCase cases[] = {
      {"trimer", &bMonoTrimer, 3, 0, 10, 0, 0.02, 0, true},
      {"5-mer", &bHomoNAssoc, 5, 0, 10, 0, 0.5, 0, true},
      {"dimer-tetramer", &bMonoDimerTetramer, 2, 2, 10, 10, 1, 0.3, true},
      {"dimer-tetramer, slow second step", &bMonoDimerTetramer, 2, 2, 10, 10, 1, 1e-2, false},
      {"dimer-tetramer, fast second step", &bMonoDimerTetramer, 2, 2, 10, 10, 1e-2, 10, false},
      {"tetramer-octamer", &bMonoTetraOctamer, 4, 2, 100, 30, 0.2, 0.05, false},
      {"3-mer-5-mer", &bMonoMmerNmer, 3, 5.0 / 3, 30, 3, 0.1, 1, false},
  };
  for (const SelfAssociationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModelFlag flag(c.model);
    const SelfAssociationOde ode{c};
    // The equilibrium and its fastest rate, from the rate laws.
    double eq[3] = {1, 0, 0};
    const double start[3] = {1, 0, 0};
    const double rate0 = ode.FastestRate(start);
    for (int i = 0; i < 200; i++) ode.Advance(eq, 1 / rate0, 0.01 / rate0);
    ode.Advance(eq, 40 / ode.FastestRate(eq, true), 0.01 / rate0);
    const double rateEq = ode.FastestRate(eq), distance = 1 - eq[0];
    // Until the slower of two reactions has relaxed too.
    const double horizon = 20 / ode.FastestRate(eq, true);
    // The largest distance of the solver's monomer from the exact one over 20 relaxation
    // times (of the slower mode; at most 2000 steps), in steps from the solver's reaction limit
    // (dt = 0) or of dt.
    auto relax = [&](bool closedForm, double dt, bool* overshoot) {
      PairStep step(closedForm);
      SpeciesTable t;
      t.nspecies = c.q > 0 ? 3 : 2, t.ncomponents = 1;
      t.Species(1, 2, 6e-7, 1, {1});
      t.Species(2, 3, 5e-7, c.m, {c.m});
      if (c.q > 0) t.Species(3, 5, 4e-7, c.m * c.q, {c.m * c.q});
      t.KA[2] = c.K1, t.koff[2] = c.koff1;
      t.KA[3] = c.K2 * std::pow(c.K1, c.q), t.koff[3] = c.koff2;
      auto p = KinetixArrays(t, 2);
      p->CKXSedReactConcScale = 1;
      p->CKXSelfAssStoich1 = c.m, p->CKXSelfAssStoich2 = c.m * c.q, p->CKXSelfASsocSeqStep2 = c.q;
      Fill(*p, {1, 0, 0});
      double x[3] = {1, 0, 0}, tt = 0, err = 0;
      const int N = t.nspecies;
      *overshoot = false;
      while (tt < horizon && (dt == 0 || tt < 2000 * dt)) {
        for (int k = 1; k <= N; k++)
          for (int j = 1; j <= 2; j++)
            p->CKXOldFreeReactMolar[k][j] = p->CKXTestFreeReactMolar[k][j] = p->CKXFreeReactMolar[k][j];
        double h = dt;
        if (h == 0) {
          p->CKXMakeEqMolar(true, false);
          h = p->CKXReactionStabilityLimit(2 / rateEq);
        }
        p->CKXSRReactAllSpecies(h, 1);
        for (int k = 1; k <= N; k++)
          for (int j = 1; j <= 2; j++) p->CKXFreeReactMolar[k][j] = p->CKXTestFreeReactMolar[k][j];
        ode.Advance(x, h, 0.02 / rate0);
        tt += h;
        const double A = p->CKXFreeReactMolar[1][1];
        err = std::fmax(err, std::fabs(A - x[0]));
        if (A < eq[0] - 1e-3 * distance) *overshoot = true;
        // The monomer total is kept.
        double total = 0;
        for (int k = 1; k <= N; k++) total += (k == 1 ? 1 : k == 2 ? c.m : c.m * c.q) * p->CKXFreeReactMolar[k][1];
        EXPECT_NEAR(total, 1, 1e-12);
      }
      return err / distance;
    };
    bool overshoot = false;
    if (c.explicitChecked) {
      const double explicitErr = relax(false, 0, &overshoot);
      EXPECT_FALSE(overshoot);
      EXPECT_LT(explicitErr, 0.25);  // measured 0.15-0.18; 0.5-1.1 with the limit n times too slow
    }
    for (double dt : {0.01, 1.0, 100.0}) {
      EXPECT_LT(relax(true, dt / rateEq, &overshoot), 1e-4) << "dt " << dt << " relaxation times";
      EXPECT_FALSE(overshoot);
    }
  }
}

namespace {
// The rate law of a binary network in species space, dc/dt = Σ_q ν_q·koff_q·(Ka_q·x·y − z),
// by classical RK4 at a step far below every relaxation time.
std::vector<double> RungeKutta(const std::vector<CKXBinaryReaction>& net, std::vector<double> c, double t,
                               int steps) {
  auto f = [&](const std::vector<double>& y) {
    std::vector<double> d(y.size(), 0);
    for (const CKXBinaryReaction& r : net) {
      const double v = r.koff * (r.Ka * y[r.x] * y[r.y] - y[r.z]);
      d[r.x] -= v, d[r.y] -= v, d[r.z] += v;
    }
    return d;
  };
  const double h = t / steps;
  for (int i = 0; i < steps; i++) {
    auto axpy = [&](const std::vector<double>& k, double a) {
      std::vector<double> y = c;
      for (size_t j = 0; j < y.size(); j++) y[j] += a * k[j];
      return y;
    };
    const auto k1 = f(c), k2 = f(axpy(k1, h / 2)), k3 = f(axpy(k2, h / 2)), k4 = f(axpy(k3, h));
    for (size_t j = 0; j < c.size(); j++) c[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
  }
  return c;
}

std::vector<double> Apply(const std::vector<CKXBinaryReaction>& net, std::vector<double> c, const double* xi) {
  for (size_t q = 0; q < net.size(); q++) c[net[q].x] -= xi[q], c[net[q].y] -= xi[q], c[net[q].z] += xi[q];
  return c;
}
}  // namespace

// A uniform cell (no transport) of the triple complex A, B, C, AB, AC, ABC with ABC relaxing
// some thousand times faster than AB and AC, or with every reaction slow, of A + B + B and of
// A + B + B + B: one implicit step of a whole transport step lands where a fine RK4 integration
// of the rate law does, keeps every component's total to rounding and no species negative; from
// far off equilibrium (no complex at all) and from the slow approach with the fast complex
// already at its equilibrium.
TEST(KinetixImplicitStep, UniformCellFollowsTheRateLawAtStepsFarBeyondTheFastRelaxation) {
  // Species 0..5 = A, B, C, AB, AC, ABC; scaled units.
  const std::vector<CKXBinaryReaction> triple = {
      {0, 1, 3, 0.1, 2}, {0, 2, 4, 0.5, 3}, {4, 1, 5, 200, 40}, {3, 2, 5, 300, 60}};
  // Every reaction slow against the step: the implicit step follows each at its own pace.
  const std::vector<CKXBinaryReaction> slow = {
      {0, 1, 3, 1e-3, 2}, {0, 2, 4, 2e-3, 3}, {4, 1, 5, 1e-2, 40}, {3, 2, 5, 1e-2, 60}};
  const std::vector<CKXBinaryReaction> abb = {{0, 1, 2, 0.05, 5}, {2, 1, 3, 400, 2}};
  // A + B + B + B: A, B, AB, ABB, ABBB, the last step far faster than the first.
  const std::vector<CKXBinaryReaction> trimer = {{0, 1, 2, 0.01, 5}, {2, 1, 3, 0.5, 2}, {3, 1, 4, 300, 1}};
  const struct Case {
    const char* what;
    const std::vector<CKXBinaryReaction>* net;
    std::vector<double> c0;
    double dt;
  } cases[] = {
      {"triple, nothing bound", &triple, {1, 0.8, 0.6, 0, 0, 0}, 5},
      {"triple, ABC formed, AB and AC far from theirs", &triple, {0.5, 0.3, 0.2, 0.05, 0.02, 0.2}, 20},
      {"triple, a short step", &triple, {1, 0.8, 0.6, 0, 0, 0}, 0.01},
      {"triple, slow rates, nothing bound", &slow, {1, 0.8, 0.6, 0, 0, 0}, 100},
      {"triple, slow rates, ABC far above its equilibrium", &slow, {0.1, 0.05, 0.02, 0.05, 0.02, 0.8}, 500},
      {"A + B + B, nothing bound", &abb, {1, 2, 0, 0}, 10},
      {"A + B + B, B a trace", &abb, {1, 1e-4, 0, 0}, 10},
      {"A + B + B + B, nothing bound", &trimer, {1, 3, 0, 0, 0}, 20},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const auto& net = *k.net;
    double xi[4];
    const int substeps = CKXImplicitReactionExtents(net.data(), (int)net.size(), (int)k.c0.size(), k.c0.data(),
                                                     k.c0.data(), k.dt, xi);
    EXPECT_LT(substeps, 600) << "the step follows the slow reactions, not the fast one";
    const std::vector<double> got = Apply(net, k.c0, xi);
    const std::vector<double> want = RungeKutta(net, k.c0, k.dt, 200000);
    double sum = 0;
    for (double v : k.c0) sum += v;
    for (size_t j = 0; j < got.size(); j++) {
      EXPECT_GE(got[j], 0) << "species " << j;
      EXPECT_NEAR(got[j], want[j], 5e-4 * std::fmax(want[j], 1e-3 * sum)) << "species " << j;
    }
    // Components: A in species 0, 3, 4, 5 (A + B + B: 0, 2, 3); B and C likewise.
    const std::vector<std::vector<int>> parts =
        &net == &abb      ? std::vector<std::vector<int>>{{0, 2, 3}, {1, 2, 3, 3}}
        : &net == &trimer ? std::vector<std::vector<int>>{{0, 2, 3, 4}, {1, 2, 3, 3, 4, 4, 4}}
                          : std::vector<std::vector<int>>{{0, 3, 4, 5}, {1, 3, 5}, {2, 4, 5}};
    for (const auto& p : parts) {
      double before = 0, after = 0;
      for (int s : p) before += k.c0[s], after += got[s];
      EXPECT_NEAR(after, before, 1e-13 * sum);
    }
  }
}

// A velocity run of the triple complex (3 µM of each component, AB and AC formed at 1e-3 and
// 2e-3/s) with ABC formed slowly: the implicit step serves the points of the bottom pile-up
// (and at 0.03/s most of the cell) where the explicit step shortens the steps to follow ABC.
// At such rates the explicit step is accurate, and the two runs' scans agree to 1.5e-3 of the
// loaded signal (measured 1.2e-4 and 4.9e-4), the implicit run in a few hundred steps.
TEST(KinetixImplicitStep, TripleComplexAtSlowRatesAgreesWithTheExplicitStep) {
  ModelFlag flag(&bHetABCTriple);
  const std::shared_ptr<void> restore(nullptr, [keep = bKinetixImplicitReaction](void*) { bKinetixImplicitReaction = keep; });
  for (const double kabc : {1e-3, 3e-2}) {
    SCOPED_TRACE(kabc);
    std::vector<double> scans[2];
    long steps[2] = {0, 0}, substeps[2] = {0, 0};
    for (const int implicit : {1, 0}) {
      bKinetixImplicitReaction = implicit == 1;
      SpeciesTable t;
      t.nspecies = 6, t.ncomponents = 3;
      t.Species(1, 4, 6e-7, 1e5, {1, 0, 0});
      t.Species(2, 2, 8e-7, 1e5, {0, 1, 0});
      t.Species(3, 3, 7e-7, 1e5, {0, 0, 1});
      t.Species(4, 6, 5e-7, 2e5, {1, 1, 0});
      t.Species(5, 6.5, 5e-7, 2e5, {1, 0, 1});
      t.Species(6, 8, 4e-7, 3e5, {1, 1, 1});
      t.KD[4] = 1e-6, t.KD[5] = 2e-6, t.KD[6] = 2e-13;
      t.koff[4] = 1e-3, t.koff[5] = 2e-3, t.koff[6] = t.koff[7] = kabc;
      t.tot[1] = t.tot[2] = t.tot[3] = 3e-6;
      KinetixRun r(50000, {1200, 2400, 3600}, 101, 6.2, 7.2);
      r.ngrid = 300;
      CSedKinetix& p = r.Load(t, 2);
      ASSERT_EQ(r.Run(), 0);
      for (int f = 1; f <= r.nfiles(); f++)
        for (int i = 1; i <= 96; i++) scans[implicit].push_back(r.out[f][i]);  // the pile-up's last 5 points apart
      steps[implicit] = p.CKXNumberOfIterations, substeps[implicit] = p.CKXnImplicitSubsteps;
    }
    EXPECT_GT(substeps[1], 0) << "the implicit step served";
    EXPECT_EQ(substeps[0], 0);
    double worst = 0;
    for (size_t i = 0; i < scans[0].size(); i++) worst = std::fmax(worst, std::fabs(scans[1][i] - scans[0][i]));
    EXPECT_LT(worst, 1.5e-3 * 0.9) << "the loaded signal is 0.9";
    EXPECT_LT(steps[1], 600);
    EXPECT_LE(steps[1], steps[0]);
  }
}

// A + B + B + B (three sites on B, stepwise dissociation constants 1, 3 and 9 times 10 nM, off-
// rates koff, 2 koff and 3 koff; 3 µM A and 9 µM B): the relaxation of its complexes where B
// piles up cut the explicit step far below the transport's (14 093 steps at 0.01/s, and at
// 0.1/s the run ended with the discretisation error after 1 915 steps). The implicit step
// serves those points: at 1e-3/s the scans agree with the explicit step's to 1.5e-3 of the
// loaded signal (measured 1.9e-4), and at 0.1/s the run reaches its last scan in transport
// steps (367).
TEST(KinetixImplicitStep, TrimerWithTightBindingRunsInTransportSteps) {
  ModelFlag flag(&bHetABTrimer);
  const std::shared_ptr<void> restore(nullptr, [keep = bKinetixImplicitReaction](void*) { bKinetixImplicitReaction = keep; });
  auto run = [](double koff, bool implicit, std::vector<double>* scans, long* steps) {
    bKinetixImplicitReaction = implicit;
    SpeciesTable t;
    t.nspecies = 5, t.ncomponents = 2;
    t.Species(1, 4, 6e-7, 1e5, {1, 0});
    t.Species(2, 2, 8e-7, 1e5, {0, 1});
    t.Species(3, 5, 5.5e-7, 2e5, {1, 1});
    t.Species(4, 6, 5e-7, 3e5, {1, 2});
    t.Species(5, 7, 4.5e-7, 4e5, {1, 3});
    t.KD[3] = 1e-8, t.KD[4] = 3e-8, t.KD[5] = 9e-8;
    t.koff[3] = koff, t.koff[4] = 2 * koff, t.koff[5] = 3 * koff;
    t.tot[1] = 3e-6, t.tot[2] = 9e-6;
    KinetixRun r(50000, {1200, 2400, 3600}, 101, 6.2, 7.2);
    r.ngrid = 300;
    CSedKinetix& p = r.Load(t, 2);
    const int code = r.Run();
    for (int f = 1; f <= r.nfiles(); f++)
      for (int i = 1; i <= 96; i++) scans->push_back(r.out[f][i]);  // the pile-up's last 5 points apart
    *steps = p.CKXNumberOfIterations;
    EXPECT_GT(p.CKXnImplicitSubsteps, implicit ? 0 : -1);
    return code;
  };
  std::vector<double> implicitScans, explicitScans, fast;
  long implicitSteps = 0, explicitSteps = 0, fastSteps = 0;
  ASSERT_EQ(run(1e-3, true, &implicitScans, &implicitSteps), 0);
  ASSERT_EQ(run(1e-3, false, &explicitScans, &explicitSteps), 0);
  double worst = 0;
  for (size_t i = 0; i < implicitScans.size(); i++) worst = std::fmax(worst, std::fabs(implicitScans[i] - explicitScans[i]));
  EXPECT_LT(worst, 1.5e-3 * 1.2) << "the loaded signal is 1.2";
  EXPECT_LT(implicitSteps, explicitSteps / 3);
  EXPECT_EQ(run(0.1, true, &fast, &fastSteps), 0);
  EXPECT_LT(fastSteps, 600);
}
