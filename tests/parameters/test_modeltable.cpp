// The model table built from the flags and the parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/nrutil.h"
#include "models/cmodels.h"
#include "parameters/globalparams.h"
#include "parameters/modeltable.h"

namespace {

// Sets exactly one model flag (null: none).
void Only(bool* flag) {
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  // Clears through the flag pointers of the model table. Options outside that table, such as
  // bHetAABBCC2SiteClosure, keep their value, which is why the tests set and restore them
  // separately.
  for (int i = 0; i < n; i++) *rows[i].flag = false;
  if (flag) *flag = true;
}

// Puts the species analysis back as the selected model when a test ends, also when a failed ASSERT
// returns early. It covers the model flags only; a test that changes parameters sets them back
// itself.
struct Restore {
  ~Restore() { Only(&bSpeciesAnalysis); }
};

}  // namespace

TEST(ModelTable, HeteroAssociationAtTheStartValues) {
  Restore r;
  Only(&bHetABC);
  CInteractionModel m;
  EXPECT_EQ(m.ModelType, BINABC);
  ASSERT_EQ(m.ncomps, 2);
  ASSERT_EQ(m.nspecs, 3);
  const char* names[] = {"A", "B", "AB"};
  // Expected values per species, in the order A, B, AB. A free component has constant 1, and AB
  // has 10^6 from logHetKa = 6. The table counts from 1 and these arrays from 0, hence the i - 1
  // below.
  const double stoichA[] = {1, 0, 1}, stoichB[] = {0, 1, 1}, K[] = {1, 1, 1e6}, s[] = {3.5, 5, 6.5},
               h[] = {0, 0, -10};
  for (int i = 1; i <= 3; i++) {
    EXPECT_STREQ(m.SpecNames[i], names[i - 1]);
    EXPECT_EQ(m.ppStoichMat[1][i], stoichA[i - 1]);
    EXPECT_EQ(m.ppStoichMat[2][i], stoichB[i - 1]);
    // The tolerance scales with the constant, because 1e6 comes from raising 10 to a float
    // parameter while the components are plain 1.
    EXPECT_NEAR(m.SpecTotBindingConstants[i], K[i - 1], 1e-6 * K[i - 1]);
    EXPECT_DOUBLE_EQ(m.SpecVelocities[i], s[i - 1]);
    EXPECT_DOUBLE_EQ(m.SpecEnthalpies[i], h[i - 1]);
  }
  EXPECT_STREQ(m.ModelString, "A+B<->C hetero-association model");
}

TEST(ModelTable, ModelsWithoutATableGiveAnEmptyOne) {
  Restore r;
  for (bool* f : {&bMonoDimer, &b2StepIsodesmic, &bHetABCGlobalITCTemp, &bSpeciesAnalysis, &bMixContiDisc,
                  &bNonIdealSedimentation}) {
    Only(f);
    CInteractionModel m;
    EXPECT_EQ(m.ncomps, 0);
    EXPECT_EQ(m.nspecs, 0);
    EXPECT_EQ(m.ModelType, NOMODEL);
    EXPECT_EQ(m.SpecNames, nullptr);
    EXPECT_STREQ(m.ModelString, "");
    // Slot 0 is unused: components count from 1. The totals themselves are ordinary ones, so the
    // refusal comes from the empty table.
    double tot[3] = {0, 1e-6, 1e-6};
    EXPECT_FALSE(m.CalculateEPT(2, tot));
  }
}

TEST(ModelTable, ClosureAndRingOptionsChooseTheTypeAndTheConstant) {
  Restore r;
  Only(&bHetAABBCC2Site);
  logHetKa = 5.5f;
  bHetAABBCC2SiteClosure = true;
  {
    // The table takes the flags and parameters as they are when the object is built, so each
    // setting of an option needs a new object.
    CInteractionModel m;
    EXPECT_EQ(m.ModelType, BINAABBCC2SiteClosed);
    ASSERT_EQ(m.nspecs, 8);
    EXPECT_STREQ(m.SpecNames[8], "AABB");
    // Closed ring: two hetero contacts at 5.5 each, the ratio, and the dimer constants of both A
    // and B.
    const double e = 2 * 5.5 + logKa2Ka1ratio + logHetKaAMoDi + logHetKaBMoDi;
    EXPECT_NEAR(std::log10(m.SpecTotBindingConstants[8]), e, 1e-5);
  }
  bHetAABBCC2SiteClosure = false;
  {
    CInteractionModel m;
    EXPECT_EQ(m.ModelType, BINAABBCC2Site);
    // Open form: 2 * logHetKaA2 takes the place of logHetKaBMoDi, and the other terms are those of
    // the closed ring.
    const double e = 2 * logHetKaA2 + logKa2Ka1ratio + 2 * 5.5 + logHetKaAMoDi;
    EXPECT_NEAR(std::log10(m.SpecTotBindingConstants[8]), e, 1e-5);
  }
  bHetAABBCC2SiteClosure = true;
  logHetKa = 6.0f;

  Only(&bQuadABCD);
  logHetKCD = 4.0f;
  // The meaning of this value depends on bABCDEnergyTot. When the flag is set, it is the log of
  // the whole ABCD constant, so 17 gives 1e17, and the enthalpy is the total of -30 too. When it
  // is clear, 17 is added to the step constants: 6 + 5 + 4 + 0 + 1 + 17 = 33.
  logHetABCDcoop = 17.0f;
  HetEnthalpyddABCD = -30.0f;
  bABCDEnergyTot = true;
  {
    CInteractionModel m;
    EXPECT_EQ(m.ModelType, QUADQuadABCDEnergyTot);
    ASSERT_EQ(m.nspecs, 13);
    EXPECT_STREQ(m.SpecNames[13], "ABCD");
    EXPECT_NEAR(m.SpecTotBindingConstants[13], 1e17, 1e12);
    EXPECT_DOUBLE_EQ(m.SpecEnthalpies[13], -30.0);
    EXPECT_STREQ(m.ModelString, "A+B+C+D<->...<->ABCD quad complex model");
  }
  bABCDEnergyTot = false;
  {
    CInteractionModel m;
    EXPECT_EQ(m.ModelType, QUADQuadABCD);
    EXPECT_NEAR(std::log10(m.SpecTotBindingConstants[13]), 6 + 5 + 4 + 0 + 1 + 17, 1e-5);
  }
  // Later tests in the same process build tables from these globals, so the changed values are set
  // back here.
  logHetKCD = 0.0f;
  logHetABCDcoop = 0.0f;
  HetEnthalpyddABCD = 0.0f;
}

TEST(ModelTable, CompetitionConstantsAndVelocities) {
  Restore r;
  Only(&bHetABC_comp);
  CInteractionModel m;
  EXPECT_EQ(m.ModelType, TRIPLEABC_comp);
  ASSERT_EQ(m.nspecs, 5);
  EXPECT_NEAR(m.SpecTotBindingConstants[4], 1e6, 1);
  EXPECT_NEAR(m.SpecTotBindingConstants[5], 1e5, 0.1);
  EXPECT_DOUBLE_EQ(m.SpecVelocities[5], SHetAC);
  EXPECT_STREQ(m.ModelString, "A+B+C<->AB+C<->AC+B  competition model");
  double tot[4] = {0, 1e-6, 1e-6, 1e-6};
  // The totals are given for three components but the count says 2, and a count other than the
  // table's own is refused.
  EXPECT_FALSE(m.CalculateEPT(2, tot)) << "counts must match";
}

// Every table: the species from the totals conserve each total and obey mass action with the
// table's constants; selected constants are written out here from the parameters.
TEST(ModelTable, EveryTypeConservesTotalsAndObeysMassAction) {
  Restore r;
  struct Case {
    bool* flag;
    MODELTYPE type;
    int nspecs;
    const char* complexName;  // one complex whose constant is checked
    double log10K;
  };
  const double kab = 6, kbc = 5, kac = 5;
  // The logs of the steps add up. For ABB this is 2 * 6 - 0.60206 = 11.39794, where -0.60206 is
  // log10(1/4), the ratio of the second to the first macroscopic constant of two equal independent
  // sites. For ABBB it is 18 - 0.4771 - 0.9542 = 16.5687.
  const std::vector<Case> cases = {
      {&bHetABC, BINABC, 3, "AB", kab},
      {&bHetABC2Site, BINABC2Site, 4, "ABB", 2 * kab - 0.60206},
      {&bHetABTrimer, BINABTrimer, 5, "ABBB", 3 * kab - 0.4771 - 0.9542},
      {&bHetAABC2Site, BINAABC2Site, 6, "AAB", 0.30103 + kab + 5},
      {&bHetAABBCC2Site, BINAABBCC2SiteClosed, 8, "ABB", 0.30103 + kab + 5},
      {&bHetAABBCCHomoHetero, BINAABBCCHomoHetero, 6, "AABB", 2 * kab - 0.60206},
      {&bHetABC2Site_indep, BINABC2Site_indep, 5, "BA", 0 + kab},
      {&bHetABCTriple, TRIPLEABCTriple, 6, "ABC", kab + kac + 1},
      {&bHetABBCTriple, TRIPLEABBCTriple, 10, "BABC", 2 * kab + 0 - 0.6021 + kac - 0.6021},
      {&bHetABBCCTriple, TRIPLEABBCCTriple, 12, "CBABC", 2 * kab - 0.6021 + 2 * kbc + 2 * -0.6021 + 0},
      {&bHetABC2Site_comp, TRIPLEABC2Site_comp, 9, "BCB", 2 * kbc},
      {&bHetABC2Site_compMACRO, TRIPLEABC2Site_compMACRO, 7, "BAB", 2 * kab - 0.6021},
      {&bHetABC2Site_comp2, TRIPLEABC2Site_comp2, 11, "CAB", kab + kbc + 0 + 0 - 0.6021},
      {&bHetABC_comp, TRIPLEABC_comp, 5, "AC", kac},
      {&bQuadABCD, QUADQuadABCD, 13, "ABC", kab + kbc + 1},
  };
  for (const Case& c : cases) {
    Only(c.flag);
    CInteractionModel m;
    EXPECT_EQ(m.ModelType, c.type) << c.complexName;
    ASSERT_EQ(m.nspecs, c.nspecs) << m.ModelString;
    int idx = 0;
    // Complexes follow the free components in the table, so the search starts at ncomps + 1 and an
    // index of 0 can only mean that the name was not found.
    for (int s = m.ncomps + 1; s <= m.nspecs; s++)
      if (std::string(m.SpecNames[s]) == c.complexName) idx = s;
    ASSERT_GT(idx, 0) << m.ModelString << " " << c.complexName;
    // The tolerance leaves room for the logs written here with four decimals, several of which may
    // add up in one constant.
    EXPECT_NEAR(std::log10(m.SpecTotBindingConstants[idx]), c.log10K, 2e-4) << m.ModelString;

    std::vector<double> tot(m.ncomps + 1, 0.0), species(m.nspecs + 1, 0.0);
    // Each component gets a different total (1, 2, 3, 4 µM), so that mixing up two components
    // would show in the sums. The vectors are one longer than the counts because slot 0 is unused.
    for (int k = 1; k <= m.ncomps; k++) tot[k] = 1e-6 * k;
    ASSERT_TRUE(m.CalculateSpeciesFromTotalConcs(m.ncomps, tot.data(), m.nspecs, species.data())) << m.ModelString;
    for (int k = 1; k <= m.ncomps; k++) {
      double sum = 0;
      for (int s = 1; s <= m.nspecs; s++) sum += m.ppStoichMat[k][s] * species[s];
      EXPECT_NEAR(sum, tot[k], 1e-6 * tot[k]) << m.ModelString << " component " << k;
    }
    for (int s = m.ncomps + 1; s <= m.nspecs; s++) {
      double expect = m.SpecTotBindingConstants[s];
      // A component that has no part in the complex has exponent 0 and gives a factor of 1, so the
      // product can run over all components.
      for (int k = 1; k <= m.ncomps; k++) expect *= std::pow(species[k], m.ppStoichMat[k][s]);
      // The floor of 1e-12 keeps the tolerance from shrinking to nothing for a complex that is
      // hardly populated.
      EXPECT_NEAR(species[s], expect, 1e-5 * std::max(expect, 1e-12)) << m.ModelString << " " << m.SpecNames[s];
    }
  }
}

// A + B <-> AB with s 3, 5, 7 S and K 1e6 M^-1 at 1 and 5 µM: the effective-particle boundaries of
// the closed form, 5 S (the B boundary) and 6.229670 S (the reaction boundary).
TEST(ModelTable, EffectiveParticleBoundariesOfHeteroAssociation) {
  Restore r;
  Only(&bHetABC);
  // Set before the table is built, since its velocities are taken from these parameters.
  SHetA = 3.0f;
  SHetB = 5.0f;
  SHetAB = 7.0f;
  CInteractionModel m;
  double tot[3] = {0, 1e-6, 5e-6};
  ASSERT_TRUE(m.CalculateEPT(2, tot));
  ASSERT_TRUE(m.CalculateEPT(2, tot)) << "a second call replaces the results";
  std::vector<double> b = {m.ppEPTBoundaryVelocitiesIsotherm[1][1], m.ppEPTBoundaryVelocitiesIsotherm[1][2]};
  // Sorted so that the test does not depend on which of the two boundaries is stored first. The
  // higher one can be checked by hand: in µM, (1 - x)(5 - x) = x gives x = 0.80742 of AB, and
  // since A totals 1 µM, the mean s of A and AB is 3 * 0.19258 + 7 * 0.80742 = 6.22967.
  std::sort(b.begin(), b.end());
  EXPECT_NEAR(b[0], 5.0, 1e-4);
  EXPECT_NEAR(b[1], 6.229670, 1e-4);
  // Back to the start values that the first test of this file expects.
  SHetA = 3.5f;
  SHetB = 5.0f;
  SHetAB = 6.5f;
}
