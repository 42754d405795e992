// Self-association and hetero-association signals: equilibrium profiles against mass
// conservation in the sector and the equilibrium exponential, DLS models against mass action in
// closed form.
#include <cmath>
#include <functional>

#include "evalfixture.h"
#include "evaluation/dls.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/sedeq.h"
#include "parameters/lammsettings.h"

namespace {

// Model parameters the association signals read, restored after each test.
struct AssocParams {
  float massA = AssocMassA, massB = AssocMassB, homoKa = HomoAssocKa, fA = IncompetentFractA,
        fB = IncompetentFractB, te = logKaMoTe148, oct = logKaMoOct148, m = MoMNassocM,
        n = MoMNassocN, het = logHetKa, r2 = logKa2Ka1ratio, r2t = logKa2Ka1ratiotrimer,
        r3 = logKa3Ka1ratio, a2 = logHetKaA2, amodi = logHetKaAMoDi;
  int homon = ihomoassocn, incn = ihomoassocincompn;
  bool vary = Vary148SecondStepDiff, nonparti = bWithNonPartiSpec;
  ~AssocParams() {
    AssocMassA = massA, AssocMassB = massB, HomoAssocKa = homoKa, IncompetentFractA = fA;
    IncompetentFractB = fB, logKaMoTe148 = te, logKaMoOct148 = oct, MoMNassocM = m;
    MoMNassocN = n, logHetKa = het, logKa2Ka1ratio = r2, logKa2Ka1ratiotrimer = r2t;
    logKa3Ka1ratio = r3, logHetKaA2 = a2, logHetKaAMoDi = amodi, ihomoassocn = homon;
    ihomoassocincompn = incn, Vary148SecondStepDiff = vary, bWithNonPartiSpec = nonparti;
    bSedEqMassConservation = false;
  }
};

// Sector average of g(r) over [men, bot] (weight r) by Simpson's rule.
double SectorAverage(const std::function<double(double)>& g, double men, double bot) {
  const int n = 4000;
  const double h = (bot - men) / n;
  double num = 0, den = 0;
  for (int i = 0; i <= n; ++i) {
    const double r = men + i * h, w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    num += w * r * g(r);
    den += w * r;
  }
  return num / den;
}

class EvalSelfAssocSedEqTest : public EvalTest {
 protected:
  std::unique_ptr<CExperiment> Make() {
    auto x = Load(SEDEQUILIBRIUM, {30000, 36000}, 200, 6.85f, 0.0015f, 20000);
    x->Centerpiece = DOUBLESECTOR;
    x->XPCurrentComponent = 1;
    x->xExtinctionCoeffA = 1e5f;
    x->Pathlength = 1.2f;
    x->xConcentrationFactor = 1.0f;
    SimMeniscus = x->Meniscus;
    SimBottom = x->Bottom;
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
    return x;
  }
  static double MbA(const CExperiment& x) {
    return (1.0 - static_cast<double>(x.VBAR) * x.fBufferDensity) * AssocMassA;
  }
  AssocParams saved_;
};

// Each member under mass conservation: the fit is the species' exponentials at the stored free
// monomer (molar constants in closed form), and its sector average in monomer units is the
// loading, the incompetent fraction included.
TEST_F(EvalSelfAssocSedEqTest, MassConservationKeepsTheLoadingInTheSector) {
  struct Row {
    const char* name;
    void (*member)(CExperiment*);
    std::function<void()> set;
    double s1, s2;  // oligomer stoichiometries (0: absent)
    std::function<double()> K1, K2;
    double fraction, incn;
  };
  const Row rows[] = {
      {"monomer-dimer", SedEqCalculateHomoAssoc, [] { ihomoassocn = 2, HomoAssocKa = 5; }, 2, 0,
       [] { return 1e5; }, [] { return 0.0; }, 0, 1},
      {"monomer-dimer-tetramer, step constant", SedEqCalculateHomoAssocMoDiTe,
       [] { logKaMoTe148 = 5, logKaMoOct148 = 5, Vary148SecondStepDiff = true; }, 2, 4,
       [] { return 1e5; }, [] { return 1e15; }, 0, 1},
      {"monomer-trimer-hexamer, incompetent dimers", SedEqCalculateHomoMN,
       [] {
         MoMNassocM = 3, MoMNassocN = 6, logKaMoTe148 = 10, logKaMoOct148 = 25;
         Vary148SecondStepDiff = false, IncompetentFractA = 0.2f, ihomoassocincompn = 2;
       },
       3, 6, [] { return 1e10; }, [] { return 1e25; }, 0.2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AssocParams restore;
    auto x = Make();
    bSedEqMassConservation = true;
    AssocMassA = 30000;
    row.set();
    const double ctot = 1e-5;
    x->pLocalConcentrations[1] = static_cast<float>(ctot);
    row.member(x.get());
    const double mb = MbA(*x), rb = x->Bottom, eps = 1.2e5;
    for (int s = 1; s <= 2; ++s) {
      const double sigma = SedEqSigma(x.get(), s);
      const double c1 = x->ppMultiLocalConcentrations[s][1];
      ASSERT_GT(c1, 0);
      auto expo = [&](double k, double r) { return std::exp(k * mb * sigma * (r * r - rb * rb)); };
      const double Ninc = SectorAverage([&](double r) { return expo(row.incn, r); }, x->Meniscus, rb);
      auto total = [&](double r) {
        double t = c1 * expo(1, r) + row.s1 * row.K1() * std::pow(c1, row.s1) * expo(row.s1, r);
        if (row.s2) t += row.s2 * row.K2() * std::pow(c1, row.s2) * expo(row.s2, r);
        return t + row.fraction * ctot / Ninc * expo(row.incn, r);
      };
      EXPECT_NEAR(SectorAverage(total, x->Meniscus, rb), ctot, ctot * 2e-5);
      for (int i : {1, 80, 200}) {
        const double want = eps * total(x->ppRData[s][i]);
        EXPECT_NEAR(x->ppAFit[s][i], want, want * 2e-5) << "scan " << s << " point " << i;
      }
    }
  }
}

// A loading of 0 gives a zero profile; a linked experiment takes its partner's loading and
// writes the free monomer into the partner's row; n = 1 is one ideal species.
TEST_F(EvalSelfAssocSedEqTest, PartnerLoadingZeroLoadingAndSingleSpecies) {
  auto a = Make(), b = Make();
  Slot(*a, 1);
  Slot(*b, 2);
  bSedEqMassConservation = true;
  ihomoassocn = 2, HomoAssocKa = 5;
  a->pLocalConcentrations[1] = 0;
  b->pLocalConcentrations[1] = 1e-5f;
  SedEqCalculateHomoAssoc(a.get());
  EXPECT_EQ(a->ppAFit[1][1], 0.0f);
  EXPECT_EQ(a->ppAFit[2][200], 0.0f);
  a->pLocalConcentrations[1] = 1e-5f;
  b->pLocalConcentrations[1] = 0;
  b->ppMultiLocalConcentrations[1][1] = b->ppMultiLocalConcentrations[2][1] = -1;
  iLINKCONCSA[2] = 1;
  SedEqCalculateHomoAssoc(b.get());
  EXPECT_GT(b->ppAFit[1][1], 0.0f);
  EXPECT_EQ(b->ppMultiLocalConcentrations[1][1], -1.0f);
  EXPECT_GT(a->ppMultiLocalConcentrations[1][1], 0.0f);

  // Single species: the ideal exponential of the monomer at the loading.
  auto c = Make(), d = Make();
  ihomoassocn = 1;
  c->pLocalConcentrations[1] = 1e-5f;
  SedEqCalculateHomoAssoc(c.get());
  SedEqCalculate(d.get(), MbA(*d), 1.2e5 * 1e-5);
  for (int s = 1; s <= 2; ++s)
    for (int i : {1, 100, 200}) EXPECT_NEAR(c->ppAFit[s][i], d->ppAFit[s][i], d->ppAFit[s][i] * 1e-5);
}

// Without mass conservation the fitted free monomer sets the oligomers by mass action; a monomer
// of 0 or below gives zero oligomers (and only its own term). The common-grid row is replaced.
TEST_F(EvalSelfAssocSedEqTest, FittedMonomerWithoutMassConservation) {
  auto x = Make();
  logKaMoTe148 = 5, logKaMoOct148 = 14, Vary148SecondStepDiff = false;
  AssocMassA = 30000;
  const double c1 = 1e-5;
  x->ppMultiLocalConcentrations[1][1] = static_cast<float>(c1);
  x->ppMultiLocalConcentrations[2][1] = -2e-6f;
  x->ppMultiLocalConcentrations[2][2] = x->ppMultiLocalConcentrations[2][3] = 5;
  SedEqCalculateHomoAssocMoDiTe(x.get());
  const double c2 = 1e5 * c1 * c1, c4 = 1e14 * std::pow(c1, 4);
  EXPECT_NEAR(x->ppMultiLocalConcentrations[1][2], c2, c2 * 1e-6);
  EXPECT_NEAR(x->ppMultiLocalConcentrations[1][3], c4, c4 * 1e-6);
  EXPECT_EQ(x->ppMultiLocalConcentrations[2][2], 0.0f);
  EXPECT_EQ(x->ppMultiLocalConcentrations[2][3], 0.0f);
  const double mb = MbA(*x), sigma = SedEqSigma(x.get(), 1), rb = x->Bottom;
  for (int i : {1, 120, 200}) {
    const double r = x->ppRData[1][i], a = mb * sigma * (r * r - rb * rb);
    const double want = 1.2e5 * (c1 * std::exp(a) + 2 * c2 * std::exp(2 * a) + 4 * c4 * std::exp(4 * a));
    EXPECT_NEAR(x->ppAFit[1][i], want, want * 2e-5);
    const double mono = 1.2e5 * -2e-6 * std::exp(a);
    EXPECT_NEAR(x->ppAFit[2][i], mono, std::fabs(mono) * 2e-5);
  }
  // Common-grid output: computed twice, the row holds one profile.
  bAutoVaryConc = true;
  SedEqCalculateHomoAssocMoDiTe(x.get());
  const float once = x->pppACommonLammFitData[1][1][10];
  SedEqCalculateHomoAssocMoDiTe(x.get());
  EXPECT_EQ(x->pppACommonLammFitData[1][1][10], once);
  EXPECT_GT(once, 0.0f);
  bAutoVaryConc = false;
}

class EvalDLSAssocTest : public EvalTest {
 protected:
  // The experiment stays alive until the end of the test.
  CExperiment* Make(bool field = true) {
    owned_.push_back(Load(SEDVELOCITY, {1, 2}, 60, 6.0f, 0.02f));
    CExperiment* x = owned_.back().get();
    x->ExperimentType = DLS;
    x->DataType = AUTOCORRELATIONFCT;
    x->bIsFieldACF = field;
    x->DLSCoherenceAreas = 0.8;
    x->pAllDLSParams = new DLSPARAMETER[x->NFILES + 1]();
    // Rows for the species concentrations of each scan (released with the data).
    if (!x->ppMultiLocalConcentrations) x->ppMultiLocalConcentrations = matrix(1, x->NFILES, 1, 8);
    for (int k = 1; k <= x->NFILES; ++k) {
      x->pAllDLSParams[k].ScatteringAngle = 90;
      x->pAllDLSParams[k].SolventRefractiveIndex = 1.33f;
      x->pAllDLSParams[k].Wavelength = 633;
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppRData[k][i] = -1.0f + 0.05f * i, x->ppAFit[k][i] = 0;
      x->ppRData[k][1] = -12;  // zero lag
    }
    return x;
  }
  void TearDown() override {
    for (auto& x : owned_) {
      delete[] x->pAllDLSParams;
      x->pAllDLSParams = nullptr;
    }
    EvalTest::TearDown();
    owned_.clear();
  }
  std::vector<std::unique_ptr<CExperiment>> owned_;
  AssocParams saved_;
};

// Monomer-dimer: the free monomer solves c + 2Kc² = c_tot, and the field and intensity models
// are the c·M²-weighted decays normalised to the coherence factor at zero lag.
TEST_F(EvalDLSAssocTest, MonomerDimerAgainstMassActionInClosedForm) {
  ihomoassocn = 2, HomoAssocKa = 5, AssocMassA = 30000, IncompetentFractA = 0;
  SimDiffcoeffMo = 2.0e5, SimDiffcoeffDi = 1.3e5;
  const double K = 1e5, ctot = 1e-5, M = 30000;
  const double c1 = (-1 + std::sqrt(1 + 8 * K * ctot)) / (4 * K), c2 = K * c1 * c1;
  for (bool field : {true, false}) {
    SCOPED_TRACE(field ? "field" : "intensity");
    auto x = Make(field);
    x->pLocalConcentrations[1] = static_cast<float>(ctot);
    DLSCalculateHomoAssoc(x);
    EXPECT_NEAR(x->ppMultiLocalConcentrations[2][1], c1, c1 * 1e-6);
    const double a1 = c1 * M * M, a2 = c2 * 4 * M * M, q2 = DLSscatvect;
    for (int i : {1, 20, 40, 60}) {
      const double tau = std::pow(10.0, x->ppRData[2][i]);
      const double g = 0.8 * (a1 * std::exp(-1e-4 * 2.0e5 * q2 * tau) +
                              a2 * std::exp(-1e-4 * 1.3e5 * q2 * tau)) / (a1 + a2);
      const double want = field ? g : g * g;
      EXPECT_NEAR(x->ppAFit[2][i], want, want * 1e-5 + 1e-9) << i;
    }
    EXPECT_NEAR(x->ppAFit[1][1], field ? 0.8 : 0.64, 1e-6);
    EXPECT_TRUE(x->bIsFieldACF == field);  // the data are never converted here
  }
  // n = 1: all material is monomer, one exponential.
  ihomoassocn = 1;
  auto y = Make();
  y->pLocalConcentrations[1] = static_cast<float>(ctot);
  DLSCalculateHomoAssoc(y);
  EXPECT_NEAR(y->ppMultiLocalConcentrations[1][1], ctot, ctot * 1e-6);
  const double tau = std::pow(10.0, y->ppRData[1][30]);
  EXPECT_NEAR(y->ppAFit[1][30], 0.8 * std::exp(-1e-4 * 2.0e5 * DLSscatvect * tau), 1e-6);
}

// Each hetero-association model: the stored species conserve the totals of A and B (inert
// incompetent material included in free A and B), obey K for AB, and the model is the
// coherence factor at zero lag.
TEST_F(EvalDLSAssocTest, HeteroAssociationConservesTheTotals) {
  struct Row {
    const char* name;
    void (*member)(CExperiment*);
    std::vector<int> a, b;  // copies of A and B in the stored species 1..n
    int ab;                 // position of AB
    float fA;
  };
  const Row rows[] = {
      {"A+B", DLSCalculateABC, {1, 0, 1}, {0, 1, 1}, 3, 0},
      {"A+B, incompetent A", DLSCalculateABC, {1, 0, 1}, {0, 1, 1}, 3, 0.1f},
      {"two sites", DLSCalculateABC2Site, {1, 0, 1, 1}, {0, 1, 1, 2}, 3, 0},
      {"three sites", DLSCalculateABTrimer, {1, 0, 1, 1, 1}, {0, 1, 1, 2, 3}, 3, 0},
      {"self-associating A, two sites", DLSCalculateAABC2Site, {1, 0, 2, 1, 2, 2},
       {0, 1, 0, 1, 1, 2}, 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AssocParams restore;
    logHetKa = 6, logKa2Ka1ratio = -0.6f, logKa2Ka1ratiotrimer = -0.48f, logKa3Ka1ratio = -0.95f;
    logHetKaA2 = 0.3f, logHetKaAMoDi = 5.5f, IncompetentFractA = row.fA, IncompetentFractB = 0;
    auto x = Make();
    const double ta = 2e-6, tb = 3e-6;
    x->pLocalConcentrations[1] = static_cast<float>(ta);
    x->pLocalConcentrations[2] = static_cast<float>(tb);
    x->ppRData[1][60] = 13.5f;  // a lag where D of order 1e-7 cm²/s has decayed
    row.member(x);
    const float* c = x->ppMultiLocalConcentrations[2];
    double sa = 0, sb = 0;
    for (size_t j = 0; j < row.a.size(); ++j) sa += row.a[j] * c[j + 1], sb += row.b[j] * c[j + 1];
    EXPECT_NEAR(sa, ta, ta * 1e-5);
    EXPECT_NEAR(sb, tb, tb * 1e-5);
    const double freeA = c[1] - row.fA * ta;
    EXPECT_NEAR(c[row.ab], 1e6 * freeA * c[2], c[row.ab] * 1e-4);
    EXPECT_NEAR(x->ppAFit[1][1], 0.8, 1e-6);
    EXPECT_LT(x->ppAFit[1][60], 0.7f);
  }
}

// The non-participating species keeps its share of the zero-lag amplitude and decays with its
// own D; without any material the species part is 0 (not NaN); the models without a DLS signal
// leave the fit as it is.
TEST_F(EvalDLSAssocTest, NonParticipatingSpeciesEmptyMaterialAndEmptyModels) {
  auto x = Make();
  Slot(*x, 1);
  bWithNonPartiSpec = true;
  x->ppMultiLocalExtraConcs[1][1] = 0.3f;
  SimNonPartiD = 5e4;
  logHetKa = 6, IncompetentFractA = IncompetentFractB = 0;
  x->pLocalConcentrations[1] = x->pLocalConcentrations[2] = 0;
  DLSCalculateABC(x);
  const double tau = std::pow(10.0, x->ppRData[1][40]);
  EXPECT_NEAR(x->ppAFit[1][1], 0.3, 1e-6);
  EXPECT_NEAR(x->ppAFit[1][40], 0.3 * std::exp(-1e-4 * 5e4 * DLSscatvect * tau), 1e-6);
  bWithNonPartiSpec = false;
  for (int i = 1; i <= x->NDAT[1]; ++i) x->ppAFit[1][i] = 0;
  DLSCalculateABC(x);
  EXPECT_EQ(x->ppAFit[1][1], 0.0f);

  for (int i = 1; i <= x->NDAT[1]; ++i) x->ppAFit[1][i] = 0.25f;
  for (auto f : {DLSCalculateAABBCC2Site, DLSCalculateAABBCCHomoHetero, DLSCalculateHetABCTriple,
                 DLSCalculateHetABBCTriple, DLSCalculateHetABBCCTriple, DLSCalculateABC_comp,
                 DLSCalculateABC2Site_comp, DLSCalculateABC2Site_compMACRO,
                 DLSCalculateABC2Site_comp2, DLSCalculateABC2Site_indep})
    f(x);
  for (int i = 1; i <= x->NDAT[1]; ++i) ASSERT_EQ(x->ppAFit[1][i], 0.25f);
}

}  // namespace
