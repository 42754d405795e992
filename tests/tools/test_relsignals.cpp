// Relative species signals of the explorers against closed forms: the A + B <-> AB speciation
// from its quadratic, signal fractions from extinction weights, heat contents ΔH·[X]·1000, the
// syringe term of a self-associating titrant from the monomer-dimer quadratic, the acceptance
// rules, the row storage and the mass-only mode.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "experiments/xperimnt.h"
#include "models/massaction.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"
#include "tools_fixture.h"
#include "common/massaction.h"

namespace {


// Checks the signal rows that CXConcPlaneIsotherm and CXConcVolumeIsotherm compute at given total
// concentrations, against values worked out independently in each test. The fixture saves the
// model globals the tests overwrite, and supplies one experiment setup and one short list of
// concentration points. A test typically selects a model, sets enthalpies or spectral changes,
// calls SpeciesRelativeSignals, then compares ppRelativeSignalMat[row][point] and the row names.
// Rows and points both count from 1. The model globals are read at call time, so they must be set
// before the call whose rows are checked.
class SpeciesRelSignals : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // The order here is a contract with the pointer list in TearDown, which restores by position.
    // A global added to one list must be added at the same place in the other, or values end up in
    // the wrong variables.
    saved = {HetEnthalpyAB, HetEnthalpyABB, HetEnthalpyABBB, HetEnthalpyAA, HetEnthalpyBB, HetEnthalpyAAB,
             HetEnthalpyAABB, diffHetEnthalpyABB, diffHetEnthalpyAAB, diffHetEnthalpyAABB, AssocMassC,
             SimITCsyringconc, logHetKaAMoDi};
    // Kept apart from the vector because it is an int and the vector holds floats.
    savedType = SimITCtype;
  }
  void TearDown() override {
    float* g[] = {&HetEnthalpyAB, &HetEnthalpyABB, &HetEnthalpyABBB, &HetEnthalpyAA, &HetEnthalpyBB,
                  &HetEnthalpyAAB, &HetEnthalpyAABB, &diffHetEnthalpyABB, &diffHetEnthalpyAAB,
                  &diffHetEnthalpyAABB, &AssocMassC, &SimITCsyringconc, &logHetKaAMoDi};
    // Restores before the base TearDown runs, the reverse of SetUp, where the base goes first.
    for (size_t i = 0; i < saved.size(); ++i) *g[i] = saved[i];
    SimITCtype = savedType;
    ToolsTest::TearDown();
  }
  // An experiment of the given kind with path length and extinctions.
  static CExperiment* Xp(CExperiment& x, EXPERIMENTTYPE t, DATATYPE d) {
    x.ExperimentType = t;
    x.DataType = d;
    x.Pathlength = 1.2f;
    x.xExtinctionCoeffA = 30000;
    x.xExtinctionCoeffB = 50000;
    x.xExtinctionCoeffC = 20000;
    return &x;
  }
  // log10 molar totals of a few points around K.
  std::vector<float> la{0, -7, -6, -6, -5, -4.5f};
  std::vector<float> lb{0, -6, -6, -7, -5.5f, -4};
  // Element 0 of la and lb is padding for the 1-based arrays, so six entries make five points.
  int n() const { return static_cast<int>(la.size()) - 1; }
  std::vector<float> saved;
  int savedType = 0;
};

TEST_F(SpeciesRelSignals, OpticalFractionsOfABFollowTheQuadraticAndTheWeights) {
  CExperiment x;
  const double K = 1e6, L = 1.2, eA = 30000, eB = 50000;
  for (bool spectro : {false, true}) {
    Xp(x, spectro ? SPECTROSCOPY : ISOTHERM, spectro ? NODATA : SWISOTHERMDATA);
    // Set in both passes, though only spectroscopy may use it; the isotherm pass thereby shows
    // that the change is ignored there.
    const float sc1 = 7000;
    // The array pointer is null on a new experiment, so it has to be allocated before element 1 is
    // written.
    x.InitializeSpectralChangeArrays();
    x.pSpectralChanges[1] = sc1;
    CXConcPlaneIsotherm f;
    ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 3);
    EXPECT_STREQ(f.RelativeSignalNames[1], "(signal A)/(signal tot)");
    EXPECT_STREQ(f.RelativeSignalNames[2], "(signal B)/(signal tot)");
    EXPECT_STREQ(f.RelativeSignalNames[3], "(signal AB)/(signal tot)");
    EXPECT_EQ(f.nidatRelativeSignals, n());
    for (int i = 1; i <= n(); ++i) {
      const double a = std::pow(10.0, la[i]), b = std::pow(10.0, lb[i]);
      const double ab = ComplexAB(a, b, K);
      // The denominator weighs the totals with the extinctions of the free components, without any
      // spectral change. At point 2 both totals are 1e-6, so it is 1.2 * (0.03 + 0.05) = 0.096.
      const double tot = L * (a * eA + b * eB);
      EXPECT_NEAR(f.ppRelativeSignalMat[1][i], (a - ab) * L * eA / tot, 1e-5) << i;
      EXPECT_NEAR(f.ppRelativeSignalMat[2][i], (b - ab) * L * eB / tot, 1e-5) << i;
      // The complex weighs 80000 in the isotherm pass and 87000 in the spectroscopy pass. At point
      // 2, ab is 0.382e-6, so its share is 0.382 or 0.415; with the free shares 0.232 and 0.386
      // the sum is 1 or about 1.033, which is why only the first pass checks for 1.
      const double wab = eA + eB + (spectro ? sc1 : 0.0);
      EXPECT_NEAR(f.ppRelativeSignalMat[3][i], ab * L * wab / tot, 1e-5) << i;
      // Without spectral change the shares of the signal add up to the whole.
      if (!spectro) {
        EXPECT_NEAR(f.ppRelativeSignalMat[1][i] + f.ppRelativeSignalMat[2][i] + f.ppRelativeSignalMat[3][i], 1,
                    1e-5);
      }
    }
  }
}

// A map recomputed over the same points keeps its block and follows the new constant; a kind
// with another row count gets new rows.
TEST_F(SpeciesRelSignals, RecomputedRowsFollowTheModel) {
  CExperiment x;
  Xp(x, ISOTHERM, SWISOTHERMDATA);
  const double L = 1.2, eA = 30000, eB = 50000;
  CXConcPlaneIsotherm f;
  ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 3);
  // Only the address is kept, to tell reuse of the block from a new allocation that happens to
  // hold correct values.
  const float* block = f.hMemppRelativeSignalMat;
  // Raises K from 1e6 to 1e7, which at point 2 moves the complex from 0.382e-6 to about 0.730e-6,
  // so rows left over from the first call would fail the comparison.
  logHetKa = 7;
  ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 3);
  EXPECT_EQ(f.hMemppRelativeSignalMat, block);
  EXPECT_STREQ(f.RelativeSignalNames[3], "(signal AB)/(signal tot)");
  for (int i = 1; i <= n(); ++i) {
    const double a = std::pow(10.0, la[i]), b = std::pow(10.0, lb[i]);
    const double ab = ComplexAB(a, b, 1e7);
    EXPECT_NEAR(f.ppRelativeSignalMat[3][i], ab * L * (eA + eB) / (L * (a * eA + b * eB)), 1e-5) << i;
  }
  // The same explorer now goes from three optical rows to a single heat row. The constant is still
  // 1e7, hence the 1e7 in the expected heat.
  Xp(x, ITC, TITRATION);
  HetEnthalpyAB = -10;
  ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 1);
  EXPECT_EQ(f.nNumberRelativeSignals, 1);
  for (int i = 1; i <= n(); ++i) {
    const double a = std::pow(10.0, la[i]), b = std::pow(10.0, lb[i]);
    EXPECT_NEAR(f.ppRelativeSignalMat[1][i], ComplexAB(a, b, 1e7) * -10 * 1000, 1e-6 * 1e4) << i;
  }
}

TEST_F(SpeciesRelSignals, SpectroscopyWithoutSpectralChangesUsesPlainWeights) {
  CExperiment x;
  Xp(x, SPECTROSCOPY, NODATA);
  // Guards the premise: were the array allocated, the null case would go untested.
  ASSERT_EQ(x.pSpectralChanges, nullptr);
  CXConcPlaneIsotherm f;
  ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 3);
  for (int i = 1; i <= n(); ++i)
    EXPECT_NEAR(f.ppRelativeSignalMat[1][i] + f.ppRelativeSignalMat[2][i] + f.ppRelativeSignalMat[3][i], 1, 1e-5);
}

TEST_F(SpeciesRelSignals, HeatOfABIsOneRowOfComplexHeatWithoutSyringeTerm) {
  CExperiment x;
  Xp(x, ITC, TITRATION);
  HetEnthalpyAB = -8;
  // Both titration directions must give the same heat, since neither A nor B self-associates in
  // this model and the syringe holds no preformed complex.
  for (int type : {1, 2}) {
    SimITCtype = type;
    SimITCsyringconc = 1e-4f;
    CXConcPlaneIsotherm f;
    ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 1);
    EXPECT_STREQ(f.RelativeSignalNames[1], "total reaction heat (AB)");
    for (int i = 1; i <= n(); ++i) {
      const double ab = ComplexAB(std::pow(10.0, la[i]), std::pow(10.0, lb[i]), 1e6);
      EXPECT_NEAR(f.ppRelativeSignalMat[1][i], ab * -8 * 1000, 1e-6 + 1e-5 * std::fabs(ab * 8000)) << i;
    }
  }
  // No enthalpy, no heat, and the fractions are 0 (not a division by zero).
  ModelScope twoSite(&bHetABC2Site);
  // With both enthalpies 0, the total that the two fraction rows are divided by is 0 as well.
  HetEnthalpyAB = 0;
  diffHetEnthalpyABB = 0;
  CXConcPlaneIsotherm f;
  ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 3);
  for (int r = 1; r <= 3; ++r)
    for (int i = 1; i <= n(); ++i) EXPECT_EQ(f.ppRelativeSignalMat[r][i], 0.0f);
}

TEST_F(SpeciesRelSignals, CalorimetryWritesDerivedEnthalpiesOpticsDoesNot) {
  ModelScope twoSite(&bHetABC2Site);
  HetEnthalpyAB = -6;
  diffHetEnthalpyABB = -2;
  // A value the model cannot derive from the other two, so an overwrite shows. Optics must leave
  // it at 99; calorimetry replaces it with the sum -6 + -2 = -8.
  HetEnthalpyABB = 99;
  CExperiment x;
  CXConcPlaneIsotherm f;
  f.SpeciesRelativeSignals(Xp(x, ISOTHERM, SWISOTHERMDATA), n(), la.data(), lb.data(), true);
  EXPECT_EQ(HetEnthalpyABB, 99.0f);
  EXPECT_EQ(f.SpeciesRelativeSignals(Xp(x, ITC, TITRATION), n(), la.data(), lb.data(), true), 3);
  EXPECT_FLOAT_EQ(HetEnthalpyABB, -8.0f);
  EXPECT_STREQ(f.RelativeSignalNames[1], "total complex heat change");
  EXPECT_STREQ(f.RelativeSignalNames[2], "heat AB fraction");
  EXPECT_STREQ(f.RelativeSignalNames[3], "heat ABB fraction");
  EXPECT_FALSE(bMCForIsotherm);
}

// The titrant A dimerises; the heat of dimer formed in the syringe enters with it. [AA]s from
// the monomer-dimer quadratic: S = a + 2Ka², the syringe term v·[AA]s·ΔH(AA)·1000.
TEST_F(SpeciesRelSignals, PreformedDimerInTheSyringeIsSubtractedOnTheComplexScale) {
  ModelScope aab(&bHetAABC2Site);
  logHetKaAMoDi = 5;
  HetEnthalpyAA = -4;
  const double KAA = 1e5, S = 2e-4;
  SimITCsyringconc = static_cast<float>(S);
  // Positive root of 2Ka² + a - S = 0. Here 8KS = 160, so a = (sqrt(161) - 1) / 4e5 = 2.92e-5 and
  // the dimer is 8.54e-5; a plus twice the dimer gives back S = 2e-4.
  const double a = (-1 + std::sqrt(1 + 8 * KAA * S)) / (4 * KAA);
  const double aaS = KAA * a * a;
  CExperiment x;
  Xp(x, ITC, TITRATION);
  // Returns a copy of row 1, padding included, because the explorer owning the rows goes out of
  // scope here. The vector A needs as many entries as la, since n() sets the number of points.
  auto total = [&](int type, std::vector<float> A) {
    SimITCtype = type;
    CXConcPlaneIsotherm f;
    f.SpeciesRelativeSignals(&x, n(), A.data(), lb.data(), true);
    std::vector<float> r(f.ppRelativeSignalMat[1], f.ppRelativeSignalMat[1] + n() + 1);
    return r;
  };
  const std::vector<float> t2 = total(2, la);  // B into A: B does not self-associate here
  const std::vector<float> t1 = total(1, la);
  for (int i = 1; i <= n(); ++i) {
    const double c = std::pow(10.0, la[i]);
    // Added volume per cell volume, solved from c = S·v / (1 + v). For c = 1e-5, v = 1/19 = 0.0526
    // and the term is about -0.018. All points of la lie below S, so v stays positive and finite.
    const double v = c / (S - c);
    EXPECT_NEAR(t2[i] - t1[i], v * aaS * -4 * 1000, 1e-6 * std::fabs(t2[i]) + 1e-9) << i;
  }
  // A cell total at or above the syringe total: the undiluted term.
  std::vector<float> atS(la.size(), static_cast<float>(std::log10(S) + 0.01));
  // The cell total is about 1.023 S, where c / (S - c) would turn negative; the expected term
  // therefore has no v factor and is about -0.342.
  const std::vector<float> u1 = total(1, atS), u2 = total(2, atS);
  EXPECT_NEAR(u2[1] - u1[1], aaS * -4 * 1000, 1e-5 * std::fabs(u2[1]) + 1e-9);
}

TEST_F(SpeciesRelSignals, TrimerSpectralWeights) {
  ModelScope trimer(&bHetABTrimer);
  CExperiment x;
  Xp(x, SPECTROSCOPY, NODATA);
  x.InitializeSpectralChangeArrays();
  // Element 1 multiplies the changes of the higher complexes in this model, while elements 2 and 3
  // are changes per bound B.
  x.pSpectralChanges[1] = 1.5f;
  x.pSpectralChanges[2] = 2000;
  x.pSpectralChanges[3] = 3000;
  CXConcPlaneIsotherm f;
  ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 5);
  // The solver's own species, weighted here.
  PlainSpeciation plain;
  for (int i = 1; i <= n(); ++i) {
    double c[5], nn[5];
    const double ka = std::pow(10.0, logHetKa);
    // The second and third constants are stored as log10 ratios to the first, so each is rebuilt
    // as ka times a power of ten.
    MassConservationABTrimer(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &nn[0], &nn[1], &nn[2], &nn[3],
                             &nn[4], std::pow(10.0, la[i]), std::pow(10.0, lb[i]), ka,
                             ka * std::pow(10.0, logKa2Ka1ratiotrimer), ka * std::pow(10.0, logKa3Ka1ratio), 0,
                             0, 0, 0, 0, 0);
    const double tot = 1.2 * (std::pow(10.0, la[i]) * 30000 + std::pow(10.0, lb[i]) * 50000);
    // The weight of ABB is 30000 + 100000 + 6000 = 136000; that of ABBB below is 30000 + 150000 +
    // 13500 = 193500.
    EXPECT_NEAR(f.ppRelativeSignalMat[4][i], c[3] * 1.2 * (30000 + 2 * 50000 + 2 * 1.5 * 2000) / tot, 1e-5);
    EXPECT_NEAR(f.ppRelativeSignalMat[5][i], c[4] * 1.2 * (30000 + 3 * 50000 + 3 * 1.5 * 3000) / tot, 1e-5);
  }
  EXPECT_STREQ(f.RelativeSignalNames[5], "(signal ABBB)/(signal tot)");
}

TEST_F(SpeciesRelSignals, RefusalsReleaseTheRowsAndOtherModelsGiveNone) {
  CExperiment x;
  CXConcPlaneIsotherm f;
  ASSERT_EQ(f.SpeciesRelativeSignals(Xp(x, ISOTHERM, SWISOTHERMDATA), n(), la.data(), lb.data(), true), 3);
  // Selects a row to show, so that the later reset to 0 on refusal is visible.
  f.nISOPSpeciesSignalNumber = 2;
  // A second call replaces the rows; the shown row stays.
  ASSERT_EQ(f.SpeciesRelativeSignals(&x, n(), la.data(), lb.data(), true), 3);
  EXPECT_EQ(f.nISOPSpeciesSignalNumber, 2);
  // A velocity experiment, or a Gilbert template: released, nothing shown.
  EXPECT_EQ(f.SpeciesRelativeSignals(Xp(x, SEDVELOCITY, ABSORBANCE), n(), la.data(), lb.data(), true), 0);
  EXPECT_EQ(f.ppRelativeSignalMat, nullptr);
  EXPECT_EQ(f.nISOPSpeciesSignalNumber, 0);
  EXPECT_EQ(f.nidatRelativeSignals, 0);
  CExperiment gilbert;
  Xp(gilbert, ISOTHERM, GILBERTPOPISO);
  f.pIsoTemplateXP = &gilbert;
  // The experiment itself is acceptable here; the attached template alone causes the refusal.
  EXPECT_EQ(f.SpeciesRelativeSignals(Xp(x, ISOTHERM, SWISOTHERMDATA), n(), la.data(), lb.data(), true), 0);
  // Detached so that the next call is judged on its model, and because gilbert, declared after f,
  // is destroyed before it.
  f.pIsoTemplateXP = nullptr;
  // A two-component model without rows (calorimetric linkage): no storage, the count of points kept.
  ModelScope linkage(&bHetABCGlobalITCSalt);
  EXPECT_EQ(f.SpeciesRelativeSignals(Xp(x, ITC, TITRATION), n(), la.data(), lb.data(), true), 0);
  EXPECT_EQ(f.ppRelativeSignalMat, nullptr);
  // Tells this case from a refusal, which sets the count to 0.
  EXPECT_EQ(f.nidatRelativeSignals, n());
}

TEST_F(SpeciesRelSignals, MassOnlyModeStoresTheLargestComplex) {
  CXConcPlaneIsotherm plane;
  plane.bPiggyBackSpeciesSignalsToMass = true;
  EXPECT_FALSE(plane.AllocateRelativeSignals(3, 10));
  // The null experiment and arrays show that this mode needs only the model and the masses.
  EXPECT_EQ(plane.SpeciesRelativeSignals(nullptr, 1, nullptr, nullptr, true), 0);
  EXPECT_FLOAT_EQ(plane.largestcomplexmass, 75000);
  {
    ModelScope s(&bHetAABBCCHomoHetero);
    plane.SpeciesRelativeSignals(nullptr, 1, nullptr, nullptr, true);
    EXPECT_FLOAT_EQ(plane.largestcomplexmass, 150000);
  }
  ModelScope comp(&bHetABC_comp);
  AssocMassC = 60000;
  CXConcVolumeIsotherm vol;
  vol.bPiggyBackSpeciesSignalsToMass = true;
  vol.SpeciesRelativeSignals3d(nullptr, 1, nullptr, nullptr, nullptr, true);
  // This is the 60000 of C plus 30000, above the 75000 found for A + B.
  EXPECT_FLOAT_EQ(vol.largestcomplexmass, 90000);
  // A model outside the list keeps the earlier value.
  plane.SpeciesRelativeSignals(nullptr, 1, nullptr, nullptr, true);
  // The competition model is still selected: the volume explorer has just handled it, but the
  // plane explorer keeps the 150000 from the scoped block.
  EXPECT_FLOAT_EQ(plane.largestcomplexmass, 150000);
  EXPECT_FALSE(bMCForIsotherm);
}

TEST_F(SpeciesRelSignals, VolumeRowsLeadWithTheTotalAndTakeTheZeroMarker) {
  ModelScope triple(&bHetABCTriple);
  CExperiment x;
  Xp(x, SPECTROSCOPY, NODATA);
  // 999999 marks a concentration of zero, which has no logarithm.
  std::vector<float> A{0, 999999, -6}, B{0, -6, -6}, C{0, -6, -5};
  CXConcVolumeIsotherm v;
  ASSERT_EQ(v.SpeciesRelativeSignals3d(&x, 2, A.data(), B.data(), C.data(), true), 7);
  EXPECT_STREQ(v.RelativeSignalNames[1], "total signal");
  EXPECT_STREQ(v.RelativeSignalNames[4], "(signal C)/(signal tot)");
  EXPECT_STREQ(v.RelativeSignalNames[7], "(signal ABC)/(signal tot)");
  // No A at point 1: the total signal is that of B and C alone, no complex with A.
  EXPECT_NEAR(v.ppRelativeSignalMat[1][1], 1.2 * (1e-6 * 50000 + 1e-6 * 20000), 1e-6);
  // Without A, both the free A share and the first complex row must be exactly 0.
  EXPECT_EQ(v.ppRelativeSignalMat[2][1], 0.0f);
  EXPECT_EQ(v.ppRelativeSignalMat[5][1], 0.0f);
  for (int i = 1; i <= 2; ++i) {
    float sum = 0;
    // Starts at row 2 because row 1 holds the absolute total, not a share.
    for (int r = 2; r <= 7; ++r) sum += v.ppRelativeSignalMat[r][i];
    EXPECT_NEAR(sum, 1, 1e-5) << i;
  }
  Xp(x, ITC, TITRATION);
  // Heat has no rows for the free species, so the seven optical rows shrink to the total and three
  // complex fractions.
  ASSERT_EQ(v.SpeciesRelativeSignals3d(&x, 2, A.data(), B.data(), C.data(), true), 4);
  EXPECT_STREQ(v.RelativeSignalNames[1], "total dQ/dX");
  EXPECT_STREQ(v.RelativeSignalNames[3], "dQ/dX(AC) fraction");
}

}  // namespace
