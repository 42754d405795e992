// The reacting-system solver against solvers and theory it shares no code with: the monomer-
// dimer system at rising rate constants against the rapid self-association solver on the global
// work arrays, and the reaction boundary of a rapid A + B system against the effective particle
// theory of its two boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kinetics/kinetixfixture.h"
#include "legacysolvers/solverfixture.h"
#include "models/ept.h"

namespace {
// Largest deviation of a kinetic run's scans from reference rows at radii, per scan.
double Deviation(const KinetixRun& k, const std::vector<std::vector<double>>& ref,
                 const std::vector<double>& radii) {
  double dev = 0;
  for (int f = 1; f <= k.nfiles(); f++)
    for (size_t i = 0; i < radii.size(); i++)
      dev = std::fmax(dev, std::fabs(k.At(f, radii[i]) - ref[f - 1][i]));
  return dev;
}

// Counts the steps of a run and ends it past a cap (a run that would take hours fails fast);
// the scans are written as without the hook.
CSedKinetix* gCountedRun = nullptr;
long gStepCap = 0;
void CapSteps(double relinc) {
  gCountedRun->CKXEachIterationOutput(relinc);
  if (gCountedRun->CKXNumberOfIterations >= gStepCap) gCountedRun->CKXrunning = 0;
}
}  // namespace

// Monomer 4 S, dimer 7 S (association constant Ka in 1/M, loading c0 in signal units, 1e5 per
// molar monomer) on 1000 nodes, scans at 1800, 2700 and 3600 s: the rapid self-association
// solver on the global work arrays as the reference, and kinetic runs of the same system.
class KinetixCompare : public GlobalArrayRunTest {
 protected:
  const std::vector<double> times_ = {1800, 2700, 3600};
  static constexpr int kNodes = 1000;
  std::vector<double> radii_;
  std::vector<std::vector<double>> ref_;
  double Ka_ = 0, c0_ = 0;

  // The oligomer of the reference and of the kinetic runs: its size, s (S) and D (cm²/s).
  double n_ = 2, sn_ = 7, Dn_ = 5e-7;
  double maxrinc_ = 1;
  // A tetramer beside the dimer (monomer-dimer-tetramer), its overall association constant
  // (1/M³) and off-rate; 0: none.
  double K4_ = 0, s4_ = 10, D4_ = 3.5e-7, koff4_ = 0;

  void RapidDimerReference(double Ka, double c0) {
    Ka_ = Ka, c0_ = c0;
    Experiment(times_);
    logKaMoDi = (float)std::log10(Ka);
    SimSedCoeffMo = 4, SimSedCoeffDi = (float)sn_;
    SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = Dn_;
    if (K4_ > 0) {
      // The 1-2-4 solver in signal units (1e5 per molar monomer).
      logKaMoTe148 = (float)std::log10(Ka), logKaMoOct148 = (float)std::log10(K4_);
      Vary148SecondStepDiff = false;
      SimSedCoeffMo148 = 4, SimSedCoeffTe148 = (float)sn_, SimSedCoeffOct148 = (float)s4_;
      SimDiffcoeffMo148 = 7e-7, SimDiffcoeffTe148 = Dn_, SimDiffcoeffOct148 = D4_;
    }
    Run(false, kNodes, c0);
    ASSERT_EQ(TriDiagError + DiscretizationError, 0);
    for (double r = 6.02; r <= 7.0 + 1e-9; r += 0.01) radii_.push_back(r);
    ref_.assign(times_.size(), {});
    for (size_t k = 0; k < times_.size(); k++)
      for (double r : radii_) ref_[k].push_back(FitAt((int)k + 1, r));
  }
  struct Result {
    int code;
    long steps;
    double dev;  // from the reference
    std::vector<double> scans;  // at radii_, scan after scan
  };
  // The largest difference between the scans of two runs.
  static double Distance(const Result& a, const Result& b) {
    double d = 0;
    for (size_t i = 0; i < a.scans.size(); i++) d = std::fmax(d, std::fabs(a.scans[i] - b.scans[i]));
    return d;
  }
  Result KineticDimer(double koff) {
    SpeciesTable t;
    t.nspecies = K4_ > 0 ? 3 : 2, t.ncomponents = 1;
    t.Species(1, 4, 7e-7, 1e5, {1});
    t.Species(2, sn_, Dn_, n_ * 1e5, {n_});
    t.KA[2] = Ka_, t.koff[2] = koff, t.tot[1] = c0_ / 1e5;
    if (K4_ > 0) {
      t.Species(3, s4_, D4_, 4e5, {4});
      t.KA[3] = K4_, t.koff[3] = koff4_;
    }
    KinetixRun k(50000, times_, 241);
    k.ngrid = kNodes;
    k.maxrinc = maxrinc_;
    CSedKinetix& p = k.Load(t);
    p.CKXpStepOutput = CapSteps;
    gCountedRun = &p, gStepCap = 100000;
    const int code = k.Run();
    gCountedRun = nullptr;
    std::vector<double> scans;
    for (int f = 1; f <= k.nfiles(); f++)
      for (double r : radii_) scans.push_back(k.At(f, r));
    return {code, p.CKXNumberOfIterations, Deviation(k, ref_, radii_), scans};
  }
};

// K c ≈ 1 at the loading: as the dissociation rate rises, the kinetic solution approaches the
// instantaneous-equilibrium solution of the global-array solver.
TEST_F(KinetixCompare, MonomerDimerApproachesTheRapidSelfAssociationSolver) {
  ModelFlag m(&bMonoDimer);
  // 1000 nodes: the two schemes then differ by about 1e-3 of the loading (6e-3 on 500).
  RapidDimerReference(1e5, 0.5);
  std::vector<double> dev;
  for (double koff : {0.01, 0.1, 1.0}) {
    const Result r = KineticDimer(koff);
    ASSERT_EQ(r.code, 0) << "koff " << koff;
    dev.push_back(r.dev);
  }
  // Measured: 4.6e-3, 1.3e-3 and 0.9e-3 of the loading for koff 0.01, 0.1 and 1/s.
  EXPECT_LT(dev[1], 0.5 * dev[0]);
  EXPECT_LT(dev[2], dev[1]);
  EXPECT_LT(dev[2], 2e-3 * c0_);
}

// Log K 9 at 3 uM: at log k- -1 the dimer relaxes within a few hundredths of a second where
// the scans see it, at log k- -2 within about a second, both faster than the transport steps
// (seconds). The reaction step follows the relaxation in closed form, so each run takes the
// steps of a run whose reaction hardly moves (log k- -5), not tens of thousands of steps
// limited by the reaction, and its scans are those of the rapid self-association solver.
TEST_F(KinetixCompare, FastMonomerDimerFollowsItsLocalEquilibriumInTransportSteps) {
  ModelFlag m(&bMonoDimer);
  RapidDimerReference(1e9, 0.3);
  const Result slow = KineticDimer(1e-5), fast = KineticDimer(0.1), middle = KineticDimer(0.01);
  for (const Result& r : {slow, fast, middle}) EXPECT_EQ(r.code, 0);
  // Measured: 356 steps each; 5e-7 and 2e-6 of the loading from the rapid solver. Before, the
  // fast run ended at the step floor after 65 s and the middle one took 41 265 steps.
  EXPECT_LE(fast.steps, 2 * slow.steps);
  EXPECT_LE(middle.steps, 2 * slow.steps);
  EXPECT_LT(fast.dev, 1e-4 * c0_);
  EXPECT_LT(middle.dev, 1e-4 * c0_);
}

// Monomer-trimer (4 and 9 S) at Ka·c² ≈ 1 on the loading (3 uM): at koff 10/s the trimer
// relaxes within a fraction of a second, far faster than the transport steps. The reaction step
// follows the exact relaxation, so the run takes the steps of a run whose reaction hardly moves
// (koff 1e-5/s), and its scans are those of the rapid self-association solver; so are those of
// the monomer-n-mer model with n = 3. At a slow koff (1e-4/s) the exact step gives the scans of
// the explicit step.
TEST_F(KinetixCompare, FastMonomerTrimerAndNmerFollowTheirLocalEquilibriumInTransportSteps) {
  n_ = 3, sn_ = 9, Dn_ = 4e-7;
  {
    ModelFlag m(&bMonoTrimer);
    RapidDimerReference(1e11, 0.3);
  }
  Result slow, fast, nmer, slowExact, slowExplicit, fineExplicit;
  {
    ModelFlag m(&bMonoTrimer);
    slow = KineticDimer(1e-5), fast = KineticDimer(10), slowExact = KineticDimer(1e-4);
    const bool keep = bKinetixClosedFormPair;
    bKinetixClosedFormPair = false;
    slowExplicit = KineticDimer(1e-4);
    maxrinc_ = 0.25;  // steps a quarter as long
    fineExplicit = KineticDimer(1e-4);
    maxrinc_ = 1;
    bKinetixClosedFormPair = keep;
  }
  {
    ModelFlag m(&bHomoNAssoc);
    nmer = KineticDimer(10);
  }
  for (const Result& r : {slow, fast, nmer, slowExact, slowExplicit, fineExplicit}) EXPECT_EQ(r.code, 0);
  // Measured: 506 steps each; 7e-6 of the loading from the rapid solver. Before, 7 692 steps
  // for the fast trimer, limited by the reaction, and 1.1e5 steps on 500 nodes at koff 0.1/s.
  EXPECT_LE(fast.steps, 2 * slow.steps);
  EXPECT_LE(nmer.steps, 2 * slow.steps);
  EXPECT_LT(fast.dev, 1e-4 * c0_);
  EXPECT_LT(nmer.dev, 1e-4 * c0_);
  // Slow: the exact step lies within the explicit step's own time error of its result, taken
  // against the explicit step at a quarter of the step length (measured 4.0e-5 and 6.3e-5).
  EXPECT_LT(Distance(slowExact, fineExplicit), Distance(slowExplicit, fineExplicit));
}

// Monomer (4 S), dimer (6 S) and tetramer (10 S) at Ka·c ≈ 0.5 and K4·c³ ≈ 0.5 on the loading
// (5 uM). With both reactions relaxing within a tenth of a second (koff 10 and 5/s), far faster
// than the transport steps, the reaction step follows their relaxation within the step, so the run
// takes the steps of a run whose reactions hardly move (1e-5/s), and its scans are those of the
// rapid 1-2-4 solver. At off-rates of 1e-3/s the step gives the explicit step's scans, within
// that step's own time error (taken against the explicit step at a quarter of the step length);
// so it does at 0.02 and 0.01/s, where the explicit step needs several times the steps.
TEST_F(KinetixCompare, FastMonomerDimerTetramerFollowsItsLocalEquilibriumInTransportSteps) {
  n_ = 2, sn_ = 6, Dn_ = 4.5e-7, K4_ = 4e15;
  ModelFlag m(&bMonoDimerTetramer);
  RapidDimerReference(1e5, 0.5);
  auto run = [&](double koff, double koff4, bool exact, double maxrinc = 1) {
    const bool keep = bKinetixClosedFormPair;
    bKinetixClosedFormPair = exact;
    koff4_ = koff4, maxrinc_ = maxrinc;
    const Result r = KineticDimer(koff);
    bKinetixClosedFormPair = keep;
    maxrinc_ = 1;
    return r;
  };
  const Result slow = run(1e-5, 1e-5, true), fast = run(10, 5, true);
  const Result slowExact = run(1e-3, 1e-3, true), slowExplicit = run(1e-3, 1e-3, false),
               fineExplicit = run(1e-3, 1e-3, false, 0.25);
  const Result middleExact = run(0.02, 0.01, true), middleExplicit = run(0.02, 0.01, false);
  for (const Result& r : {slow, fast, slowExact, slowExplicit, fineExplicit, middleExact, middleExplicit})
    EXPECT_EQ(r.code, 0);
  // Measured: 601 steps for each exact run (the explicit step: 1 165 at 0.02/s); 6.7e-5 of the
  // loading from the rapid solver (3.3e-4 at koff 1 and 0.5/s, where the reactions lag).
  EXPECT_LE(fast.steps, 2 * slow.steps);
  EXPECT_LT(fast.dev, 1.5e-4 * c0_);
  // Measured 7.3e-5 and 1.8e-4 of the loading; at 0.02/s 8.9e-5.
  EXPECT_LT(Distance(slowExact, fineExplicit), Distance(slowExplicit, fineExplicit));
  EXPECT_LT(Distance(middleExact, middleExplicit), 3e-4 * c0_);
}

// Monomer-dimer at log K 11 and monomer-trimer at log K 16 (in 1/M²) with the monomer's s (and
// D) at 0: the oligomer leaves the meniscus, where the monomer that cannot move keeps
// re-forming it. The run goes to its last scan, and its scans are those of a monomer at
// 0.001 S (no stop for depletion at the meniscus either: the scans still hold the boundary).
TEST(KinetixMonomerDimer, AMonomerThatDoesNotSedimentRunsToTheLastScan) {
  struct Row {
    bool* model;
    double n, Ka;
  } rows[] = {{&bMonoDimer, 2, 1e11}, {&bMonoTrimer, 3, 1e16}};
  for (const Row& row : rows) {
    ModelFlag m(row.model);
    std::vector<std::vector<double>> scans;
    for (const double s1 : {0.0, 1e-3}) {
      SCOPED_TRACE(testing::Message() << "n " << row.n << " s1 " << s1);
      SpeciesTable t;
      t.nspecies = 2, t.ncomponents = 1;
      t.Species(1, s1, 0, 1e5, {1});
      t.Species(2, 10, 5e-7, row.n * 1e5, {row.n});
      t.KA[2] = row.Ka, t.koff[2] = 0.1, t.tot[1] = 6e-6;
      KinetixRun k(50000, {900, 1800, 2700, 3600, 4500, 5400}, 101, 6.2, 7.2);
      k.ngrid = 500;
      CSedKinetix& p = k.Load(t, s1);
      ASSERT_EQ(k.Run(), 0) << p.CKXFailure;
      EXPECT_FALSE(p.CKXbDepletionStopped);
      EXPECT_LT(p.CKXNumberOfIterations, 2000);  // measured 645 each
      scans.emplace_back();
      for (int f = 1; f <= k.nfiles(); f++)
        for (int i = 1; i <= 96; i++) scans.back().push_back(k.out[f][i]);  // short of the pile-up
    }
    double dev = 0, top = 0;
    for (size_t i = 0; i < scans[0].size(); i++) {
      dev = std::max(dev, std::fabs(scans[0][i] - scans[1][i]));
      top = std::max(top, scans[1][i]);
    }
    EXPECT_GT(top, 0.5) << row.n;  // the plateau; 0.6 loaded
    EXPECT_LT(dev, 1e-3 * top) << row.n;
  }
}

// A + B ⇌ AB with B (2 S) in excess and tight binding: between the undisturbed boundary of free B
// and the reaction boundary the cell holds free B alone, at the concentration the effective
// particle theory gives, and the reaction boundary moves with its effective s.
TEST_F(KinetixCompare, ReactionBoundaryMovesWithTheEffectiveParticle) {
  ModelFlag m(&bHetABC);
  const double KD = 1e-7, At = 1e-6, Bt = 3e-6, rpm = 60000;
  const double D = 2e-7;
  SpeciesTable t;
  t.HetABC(KD, 1, At, Bt, D, D, D);  // A 4 S, B 2 S, AB 6 S; koff 1/s: instantaneous
  const std::vector<double> times = {1500, 3000};
  KinetixRun k(rpm, times, 1201);
  k.ngrid = 1000;
  k.Load(t);
  ASSERT_EQ(k.Run(), 0);
  ASSERT_TRUE(k.p->CKXbSedReactInstantEq);
  const double w2 = std::pow(2 * M_PI * rpm / 60, 2) * 1e-13;

  // The theory names the slower component A: here that is B.
  auto ept = [&](double a, double b, double* vslow, double* vfast, double* slowsignal) {
    double af, bf, ab, crit, as, afa, bs, bfa;
    bool pa, pb;
    ASSERT_TRUE(EPT_ABC(2, 4, 6, 1 / KD, b, a, &af, &bf, &ab, &crit, &pa, &pb, vslow, vfast, &as,
                        &afa, &bs, &bfa));
    *slowsignal = 1e5 * (as + bs);
  };
  // Plateau totals of a rapid system: each component leaves at its weight-average s.
  auto plateau = [&](double T, double* a, double* b) {
    *a = At, *b = Bt;
    const int nsub = 400;
    const double h = T / nsub;
    auto deriv = [&](double A, double B, double* dA, double* dB) {
      double fa = CKXPositiveRoot(1 / KD, 1 + (B - A) / KD, A);
      double fb = CKXPositiveRoot(1 / KD, 1 + (A - B) / KD, B);
      double fab = fa * fb / KD;
      *dA = -2 * w2 * (4 * fa + 6 * fab);
      *dB = -2 * w2 * (2 * fb + 6 * fab);
    };
    for (int i = 0; i < nsub; i++) {
      double a1, b1, a2, b2, a3, b3, a4, b4;
      deriv(*a, *b, &a1, &b1);
      deriv(*a + h / 2 * a1, *b + h / 2 * b1, &a2, &b2);
      deriv(*a + h / 2 * a2, *b + h / 2 * b2, &a3, &b3);
      deriv(*a + h * a3, *b + h * b3, &a4, &b4);
      *a += h / 6 * (a1 + 2 * a2 + 2 * a3 + a4);
      *b += h / 6 * (b1 + 2 * b2 + 2 * b3 + b4);
    }
  };
  // Square of the reaction boundary's radius: the step from the free-B plateau (at ra) to the
  // full plateau (at rb), from the material missing inside rb.
  std::vector<double> rf2;
  for (int f = 1; f <= 2; f++) {
    double T = times[f - 1], a, b, vslow, vfast, slow;
    plateau(T, &a, &b);
    ept(a, b, &vslow, &vfast, &slow);
    const double rs = 6.0 * std::exp(vslow * w2 * T), rf = 6.0 * std::exp(vfast * w2 * T);
    const double ra = 0.5 * (rs + rf), rb = rf + 0.5 * (rf - rs);
    const double top = k.At(f, 6.9), mid = k.At(f, ra);
    EXPECT_NEAR(mid, slow, 1e-3 * top) << "scan " << f;  // measured 2e-4
    double missing = 0;
    const int n = 400;
    for (int i = 0; i < n; i++) {
      double r = ra + (rb - ra) * (i + 0.5) / n;
      missing += (top - k.At(f, r)) * r * (rb - ra) / n;
    }
    rf2.push_back(ra * ra + 2 * missing / (top - mid));
  }
  double a, b, vslow, vfast, slow;
  plateau(0.5 * (times[0] + times[1]), &a, &b);
  ept(a, b, &vslow, &vfast, &slow);
  double s = 0.5 * std::log(rf2[1] / rf2[0]) / (w2 * (times[1] - times[0]));
  EXPECT_NEAR(s, vfast, 1e-3 * vfast);  // measured 2e-4
}
