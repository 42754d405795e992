// Nonideal monomer-dimer equilibrium by the inverse equation against its defining relation and
// the ideal exponential; the fine-grid branch of the self-association signals against the
// fixed-point profile computed alone; the equilibrium dispatch of the hetero-association models.
#include <cmath>
#include <vector>

#include "evalfixture.h"
#include "evaluation/sedeq.h"
#include "evaluation/sedeqnonideal.h"
#include "modelscope.h"
#include "parameters/lammsettings.h"
#include "parameters/store_snapshot.h"

namespace {

class EvalHeteroNonidealTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    AssocMassA = 30000;
    ihomoassocn = 2;
    HomoAssocKa = 5;
    EqSecondVirialB = 0;
  }
  void TearDown() override {
    bWithEqNonIdeality = false;
    bSedEqMassConservation = false;
    bWithNonPartiSpec = false;
    EvalTest::TearDown();
  }
  std::unique_ptr<CExperiment> Make() {
    auto x = Load(SEDEQUILIBRIUM, {30000, 36000}, 200, 6.85f, 0.0015f, 15000);
    x->Centerpiece = DOUBLESECTOR;
    x->XPCurrentComponent = 1;
    x->xExtinctionCoeffA = 4e4f;
    x->Pathlength = 1.2f;
    x->xConcentrationFactor = 1.0f;
    SimMeniscus = x->Meniscus;
    SimBottom = x->Bottom;
    for (int k = 1; k <= x->NFILES; ++k) {
      x->ppMultiLocalConcentrations[k][1] = 1e-5f;
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
    }
    return x;
  }
  // Reduced monomer mass (no factor 1/2) and squared reference radius of scan s.
  static void Scan(CExperiment& x, int s, double* sigmo, double* rref2) {
    const double MbA = (1.0 - double(x.VBAR) * x.fBufferDensity) * AssocMassA;
    *sigmo = 2.0 * MbA * SedEqSigma(&x, s);
    const double r = x.ppRData[s][x.pFitRightLimInd[s]];
    *rref2 = r * r;
  }
  StoreSnapshot store_;
};

// B = 0: the ideal monomer exponential from the last point of the fit window, whatever K.
TEST_F(EvalHeteroNonidealTest, ZeroVirialIsTheIdealMonomer) {
  auto x = Make();
  HomoAssocKa = 7;
  NonidealSedEqCalculateHomoAssocInveq(x.get());
  for (int s = 1; s <= x->NFILES; ++s) {
    double sig, rr;
    Scan(*x, s, &sig, &rr);
    for (int i : {1, 90, 200}) {
      const double r = x->ppRData[s][i];
      const double expect = 1e-5f * std::exp(0.5 * sig * (r * r - rr)) * 1.2f * 4e4f;
      EXPECT_NEAR(x->ppAFit[s][i], expect, 2e-6 * expect);
    }
  }
}

// B > 0: every point satisfies the inverse equation (its radius from the linearised nonideal
// exponential at its concentration) within the search tolerance; without dimer the profile is
// monotonic and above the ideal one inside the reference radius; B -> 0 tends to ideal.
TEST_F(EvalHeteroNonidealTest, InverseEquationHoldsAtEveryPoint) {
  for (float lk : {5.0f, -1.0f}) {
    HomoAssocKa = lk;
    EqSecondVirialB = 300;
    auto x = Make();
    NonidealSedEqCalculateHomoAssocInveq(x.get());
    const double Ka = lk >= 0 ? std::pow(10.0, double(lk)) : 0.0, twoBM = 0.002 * 300 * AssocMassA;
    const double optics = 1.2f * 4e4f, cref = 1e-5f;
    double sig, rr;
    Scan(*x, 1, &sig, &rr);
    double previous = 0;
    for (int i = 1; i <= x->NDAT[1]; ++i) {
      const double r = x->ppRData[1][i], c = x->ppAFit[1][i] / optics;
      ASSERT_GT(c, 0);
      double sw = sig;
      if (Ka > 0) {
        const double cm = (std::sqrt(1 + 8 * Ka * c) - 1) / (4 * Ka), cd = Ka * cm * cm;
        sw = sig * (cm + 4 * cd) / (cm + 2 * cd);
      }
      const double r2 = rr + std::log(c / cref) / (0.5 * sw / (1 + twoBM * c));
      const double c0 = cref * std::exp(0.5 * sig * (r * r - rr));
      // A concentration error of c0·1e-4 moves the radius by about 1e-4/S.
      EXPECT_NEAR(r2, r * r, 2e-4 / (0.5 * sig)) << "point " << i;
      if (lk < 0) {
        EXPECT_GE(c, previous);
        if (r * r < rr - 1e-6) {
          EXPECT_GT(c, c0);
        }
      }
      previous = c;
    }
  }
  HomoAssocKa = -1;
  EqSecondVirialB = 1e-3f;
  auto x = Make();
  NonidealSedEqCalculateHomoAssocInveq(x.get());
  double sig, rr;
  Scan(*x, 2, &sig, &rr);
  const double r = x->ppRData[2][1];
  const double ideal = 1e-5f * std::exp(0.5 * sig * (r * r - rr)) * 1.2f * 4e4f;
  EXPECT_NEAR(x->ppAFit[2][1], ideal, 1e-4 * ideal);
}

TEST_F(EvalHeteroNonidealTest, NoOutputZeroReferenceAndTheZeroGuess) {
  EqSecondVirialB = 300;
  ihomoassocn = 3;
  auto x = Make();
  NonidealSedEqCalculateHomoAssocInveq(x.get());
  EXPECT_EQ(x->ppAFit[1][50], 0.0f);
  ihomoassocn = 2;
  for (int s = 1; s <= x->NFILES; ++s) x->ppMultiLocalConcentrations[s][1] = 0;
  NonidealSedEqCalculateHomoAssocInveq(x.get());
  EXPECT_EQ(x->ppAFit[1][50], 0.0f);
  Inveq.TargetR2 = 45.0;
  EXPECT_EQ(InveqMismatch(0), -1e10 - 45.0);
}

// The nonideal branch of the self-association signal equals the fixed-point profile computed
// alone on the 0.001 cm grid and interpolated to the scan's radii; the oligomer at the reference
// radius is stored in monomer-stoichiometry units.
TEST_F(EvalHeteroNonidealTest, FineGridBranchOfTheSelfAssociationSignal) {
  bWithEqNonIdeality = true;
  EqSecondVirialB = 200;
  HomoAssocKa = 5;
  ihomoassocn = 2;
  IncompetentFractA = 0;
  auto x = Make();
  SedEqCalculateHomoAssoc(x.get());
  const double MbA = (1.0 - double(x->VBAR) * x->fBufferDensity) * AssocMassA;
  const double men = x->Meniscus, bot = x->Bottom, K = 1e5;
  const int n = static_cast<int>(std::floor((bot - men) / 0.001 + 1e-9)) + 2;
  std::vector<double> grid(n + 1), c(n + 1);
  for (int i = 1; i <= n; ++i) grid[i] = men + (i - 1) * 0.001;
  grid[n] = bot;
  double c1 = 0, c2 = 0;
  const double sig = SedEqSigma(x.get(), 1);
  SedEqNonidealTwoStepHomoAssoc(grid.data(), c.data(), n, bot, men, bot, 1e-5f, &c1, &c2,
                                0.001 * 200 * AssocMassA, 2 * K, 0, sig, MbA, 2, 0);
  EXPECT_NEAR(x->ppMultiLocalConcentrations[1][2], c1 / 2, 1e-6 * c1);
  for (int i : {10, 100, 190}) {
    const double r = x->ppRData[1][i];
    int j = 1;
    while (grid[j + 1] < r) ++j;
    const double t = (r - grid[j]) / (grid[j + 1] - grid[j]);
    const double expect = (c[j] + t * (c[j + 1] - c[j])) * 1.2f * 4e4f;
    EXPECT_NEAR(x->ppAFit[1][i], expect, 1e-5 * expect) << i;
  }
  // Without the virial term the profile is the ideal sum of monomer and dimer.
  EqSecondVirialB = 0;
  SedEqCalculateHomoAssoc(x.get());
  const double r = x->ppRData[1][60], d = r * r - bot * bot, a = 1e-5f;
  const double ideal = (a * std::exp(MbA * sig * d) + 2 * K * a * a * std::exp(2 * MbA * sig * d)) * 1.2f * 4e4f;
  EXPECT_NEAR(x->ppAFit[1][60], ideal, 1e-5 * ideal);
}

// The equilibrium row of the dispatch: the member, then the non-participating species; the quad
// model refused by name with the fit left zero.
TEST_F(EvalHeteroNonidealTest, EquilibriumDispatch) {
  ModelScope model(&bHetABC);
  bNonInteract = false;
  logHetKa = 5;
  AssocMassB = 40000;
  NoAlgebOpt = true;
  bWithNonPartiSpec = true;
  auto x = Make();
  auto y = Make();
  for (auto* e : {x.get(), y.get()}) {
    e->xExtinctionCoeffB = 2e4f;
    for (int s = 1; s <= e->NFILES; ++s) e->ppMultiLocalConcentrations[s][2] = 2e-5f;
  }
  ASSERT_NE(x->ppMultiLocalExtraConcs, nullptr);
  for (int s = 1; s <= x->NFILES; ++s) x->ppMultiLocalExtraConcs[s][1] = 0.3f;
  Slot(*x, 1);
  x->RunSedimentation(nullptr);
  SedEqCalculateABC(y.get());
  for (int s = 1; s <= x->NFILES; ++s) {
    const double sig = SedEqSigma(x.get(), s), rb = x->Bottom;
    for (int i : {1, 120}) {
      const double r = x->ppRData[s][i];
      const double expect = y->ppAFit[s][i] + 0.3 * std::exp(SimNonPartiBuoyantMass * sig * (r * r - rb * rb));
      EXPECT_NEAR(x->ppAFit[s][i], expect, 2e-6 * expect);
    }
  }
  EXPECT_GT(SimNonPartiBuoyantMass, 0);
  EXPECT_EQ(pSimNonPartiConcs, nullptr);  // released with the evaluation

  ModelScope quad(&bQuadABCD);
  x->xExtinctionCoeffC = x->xExtinctionCoeffD = 1;
  plat::headless::defaultBackend().expectMessageBox("quad model not implemented for equilibrium experiment #1", plat::IDOK);
  x->RunSedimentation(nullptr);
  EXPECT_EQ(x->ppAFit[1][50], 0.0f);
  EXPECT_EQ(plat::headless::defaultBackend().pendingAnswers(), 0u);
}

}  // namespace
