// Species tables of the reacting velocity models, against the general interaction-model table
// (composition, s and overall association constant of every species) and against the worked
// rows of the self-association and incompetent-fraction cases.
#include <cmath>
#include <random>

#include "evaluation/reacting.h"
#include "evaluation/reactfixture.h"
#include "models/cmodels.h"

namespace {

// Selects a model with Model, sets the global parameters, calls FillSedReactSpeciesTable and
// checks the arrays it writes into one experiment. SetUp builds that experiment and allocates the
// table, so a later fill in the same test reuses the same arrays and its results must be checked
// before the next fill. Rows count from 1, with the free components first and the complexes after
// them. One test compares whole tables with CInteractionModel; the others check single rows
// against numbers worked out by hand.
class EvalReactingTable : public ReactTest {
 protected:
  void SetUp() override {
    ReactTest::SetUp();
    x_ = Velocity();
    // Water at 20 °C: apparent s equals s20.
    x_->fBufferDensity = STANDARDDENSITY;
    x_->fBufferViscosity = STANDARDVISCOSITY;
    x_->fAverageTemperature = NORMALTEMPERATURECELSIUS;
    x_->VBAR = VBAR20;
    // Allocated at the maximum sizes because the tests switch models on this one experiment and
    // only refill the table. A fatal failure here keeps the test body from running.
    ASSERT_TRUE(x_->XPAllocateSedReactSpecTable(MAXSEDREACT, MAXSEDREACTCOMPONENTS));
  }
  std::unique_ptr<CExperiment> x_;
};

// Every hetero model with random parameters: each species of the table is a species of the
// interaction model's table with the same composition and s, and its overall association
// constant is 1/KD (for the two-site and trimer models, whose KD are stepwise, the product of
// the steps along its chain).
TEST_F(EvalReactingTable, HeteroSpeciesAgreeWithTheInteractionModel) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> logk(-1.0f, 1.5f), sv(2.0f, 12.0f);
  std::vector<float*> params = {&logHetKa, &logKa2Ka1ratio, &logKa2Ka1ratiotrimer, &logKa3Ka1ratio,
                                &logHetKAC, &logHetABCcoop, &logHetKab2Kab, &logCoopAB12,
                                &logHetAB1Ccoop, &logHetAB2Ccoop, &HetBABCCoop, &logHetKBC,
                                &HetCBABCoop, &HetCBABCCoop, &logHetKCD, &logHetKDA,
                                &logHetBCDcoop, &logHetCDAcoop, &logHetDABcoop, &logHetABCDcoop,
                                &logHetKaAMoDi, &logHetKaA2};
  std::vector<float*> svals = {&SHetA, &SHetB, &SHetC, &SHetD, &SHetAB, &SHetABB, &SHetABBB,
                               &SHetAC, &SHetABC, &SHetBC, &SHetBABC, &SHetCBABC, &SHetCD,
                               &SHetDA, &SHetBCD, &SHetCDA, &SHetDAB, &SHetABCD, &SHetAA,
                               &SHetAAB, &SHetAABB};
  // Holds the old parameters followed by the old s values; the restore at the end walks the lists
  // in this same order.
  std::vector<float> keep;
  for (float* p : params) keep.push_back(*p);
  for (float* p : svals) keep.push_back(*p);
  const float ratios[] = {SHetAB2AB, SHetAB2Cratio, RSHetCBAB};
  struct Case {
    bool* flag;
    // True when XPKDvecspecies holds the constant of one binding step, so that the overall
    // constant has to be multiplied up from the steps.
    bool stepwise;
  };
  const Case cases[] = {{&bHetABC, false},        {&bHetABC2Site, true},   {&bHetABTrimer, true},
                        {&bHetAABC2Site, false},  {&bHetABCTriple, false}, {&bHetABBCTriple, false},
                        {&bHetABBCCTriple, false}, {&bQuadABCD, false}};
  for (const Case& c : cases) {
    // Each entry becomes a value from 5 to 7.5, drawn separately so that two parameters swapped in
    // the table show up as a mismatch.
    for (float* p : params) *p = 6.0f + logk(rng);
    for (float* p : svals) *p = sv(rng);
    SHetAB2AB = 1.1f, SHetAB2Cratio = 0.9f, RSHetCBAB = 1.05f;
    Model(c.flag);
    ASSERT_TRUE(FillSedReactSpeciesTable(x_.get())) << "model " << (c.flag - &bHetABC);
    // Built without arguments, so it takes the model and its parameters from the globals; it must
    // come after Model and the random draws.
    CInteractionModel m;
    const int N = x_->XPNSEDREACTSPECIES, nc = x_->XPNSEDREACTCOMPONENTS;
    // With equal counts, finding every table species in the model below also leaves no model
    // species over, as long as the species are distinct.
    ASSERT_EQ(N, m.nspecs);
    ASSERT_EQ(nc, m.ncomps);
    for (int k = 1; k <= N; ++k) {
      // Overall constant of species k from the table.
      double K = 1;
      if (k > nc) {
        // Steps of 1e-6 M in row 3 and 1e-5 M in row 4 give species 4 an overall constant of 1e11.
        // The product starts at row 3 because rows 1 and 2 are free A and B.
        if (c.stepwise)
          for (int j = 3; j <= k; ++j) K /= x_->XPKDvecspecies[j];
        else
          K = 1 / x_->XPKDvecspecies[k];
      }
      bool found = false;
      // The two tables may order their species differently, so the partner is searched by s and
      // composition instead of by index.
      for (int j = 1; j <= m.nspecs && !found; ++j) {
        bool same = std::fabs(m.SpecVelocities[j] - x_->XPSvecSpecies[k]) < 1e-4 * m.SpecVelocities[j];
        // The indices are swapped between the tables: component first in ppStoichMat, species
        // first in XPSpeciesContentOfComponents.
        for (int i = 1; i <= nc; ++i)
          same = same && m.ppStoichMat[i][j] == x_->XPSpeciesContentOfComponents[k][i];
        if (!same) continue;
        found = true;
        // Compared as logarithms, so 1e-5 means about 0.0023 % whatever the size of the constant.
        EXPECT_NEAR(std::log10(m.SpecTotBindingConstants[j]), std::log10(K), 1e-5)
            << "species " << k << " of model " << (c.flag - &bHetABC);
      }
      EXPECT_TRUE(found) << "species " << k << " of model " << (c.flag - &bHetABC);
    }
  }
  size_t i = 0;
  for (float* p : params) *p = keep[i++];
  for (float* p : svals) *p = keep[i++];
  SHetAB2AB = ratios[0], SHetAB2Cratio = ratios[1], RSHetCBAB = ratios[2];
}

TEST_F(EvalReactingTable, AplusBRowsMassesExtinctionsAndIncompetentB) {
  Model(&bHetABC);
  logHetKa = 6, logHetkoff = -1;
  IncompetentFractB = 0.2f;
  ASSERT_TRUE(FillSedReactSpeciesTable(x_.get()));
  const CExperiment& x = *x_;
  EXPECT_EQ(x.XPNSEDREACTSPECIES, 3);
  EXPECT_NEAR(x.XPKDvecspecies[3], 1e-6, 1e-18);
  EXPECT_NEAR(x.XPkoffvecSpecies[3], 0.1, 1e-15);
  // The row is the species that falls apart, the column a product, and the entry the number of
  // copies released: AB gives one A and one B.
  EXPECT_EQ(x.XPkoffIntoSpeciesMat[3][1], 1);
  EXPECT_EQ(x.XPkoffIntoSpeciesMat[3][2], 1);
  EXPECT_EQ(x.XPkoffIntoSpeciesMat[3][3], 0);
  EXPECT_DOUBLE_EQ(x.XPMvecSpecies[3], (double)AssocMassA + AssocMassB);
  EXPECT_NEAR(x.XPExtivecSpecies[3], 1.2 * (1e5 + 5e4), 0.1);
  EXPECT_NEAR(x.XPSedReactIniConcsTot[1], 2e-6, 1e-12);
  // Only the competent 80 % of B enters the reaction, 2.4 of 3 µM; A keeps its full 2 µM.
  EXPECT_NEAR(x.XPSedReactIniConcsTot[2], 0.8 * 3e-6, 1e-12);
  // D of the complex from its s and mass (Svedberg relation at 20 °C in water).
  EXPECT_NEAR(x.XPDvecSpecies[3], SvedbergEqS20MtoD20(SHetAB, AssocMassA + AssocMassB) * 1e-7,
              1e-6 * x.XPDvecSpecies[3]);
}

TEST_F(EvalReactingTable, TripleSecondDissociationAndAABC2SiteRates) {
  Model(&bHetABCTriple);
  logHetkoff = -2, logHetkoffAC = -1, logHetkoffABCdissoBcoop = 0.5f, logHetkoffABCdissoCcoop = -0.5f;
  ASSERT_TRUE(FillSedReactSpeciesTable(x_.get()));
  const double k4 = 1e-2, k5 = 1e-1, k6 = k4 * std::pow(10.0, 0.5);
  EXPECT_NEAR(x_->XPkoffvecSpecies[6], k6, 1e-12);
  // With these inputs k6 is about 0.0316/s, and this rate is 0.316 · 3.16 · 0.1 = 0.1/s.
  EXPECT_NEAR(x_->XPkoffvecSpecies[7], std::pow(10.0, -0.5) * (k6 / k4) * k5, 1e-12);
  EXPECT_EQ(x_->XPkoffIntoSpeciesMat[6][5], 1);  // ABC → AC + B
  EXPECT_EQ(x_->XPkoffIntoSpeciesMat[6][2], 1);
  EXPECT_EQ(x_->XPkoffIntoSpeciesMat[7][4], 1);  // ABC → AB + C
  EXPECT_EQ(x_->XPkoffIntoSpeciesMat[7][3], 1);
  // Row 7 is no seventh species: it carries the second way in which ABC, species 6, dissociates.
  EXPECT_EQ(x_->XPNSEDREACTSPECIES, 6);

  Model(&bHetAABC2Site);
  logHetkoff = -3;
  ASSERT_TRUE(FillSedReactSpeciesTable(x_.get()));
  // These rows hold a fixed rate of 10/s; the 0.001/s set through logHetkoff does not reach them.
  for (int k = 3; k <= 6; ++k) EXPECT_EQ(x_->XPkoffvecSpecies[k], 10.0);
  EXPECT_EQ(x_->XPkoffIntoSpeciesMat[3][1], 2);  // AA → 2 A

  Model(&bQuadABCD);
  const float keep[] = {SHetDAB, SHetABCD};
  SHetDAB = 7, SHetABCD = 9;
  ASSERT_TRUE(FillSedReactSpeciesTable(x_.get()));
  // The globals can go back at once, since the checks below read only the filled table.
  SHetDAB = keep[0], SHetABCD = keep[1];
  EXPECT_EQ(x_->XPNSEDREACTCOMPONENTS, 4);
  EXPECT_EQ(x_->XPMvecSpecies[4], AssocMassD);
  EXPECT_NEAR(x_->XPSedReactIniConcsTot[4], 1e-6, 1e-12);
  EXPECT_NE(x_->XPDvecSpecies[12], x_->XPDvecSpecies[13]);
}

TEST_F(EvalReactingTable, SelfAssociationRows) {
  x_->XPSimSedCoeffMo = 4, x_->XPSimDiffcoeffMo = 6e-7f, x_->XPSimSedCoeffDi = 6,
  x_->XPSimDiffcoeffDi = 4e-7f;
  Model(&bMonoDimer);
  ihomoassocn = 2, HomoAssocKa = 5.5f, logHetkoff = -2;
  ASSERT_TRUE(FillSedReactSpeciesTable(x_.get()));
  const double ext1 = 1.2 * 1e5;
  EXPECT_EQ(x_->XPNSEDREACTSPECIES, 2);
  EXPECT_EQ(x_->XPSpeciesContentOfComponents[2][1], 2);
  EXPECT_DOUBLE_EQ(x_->XPMvecSpecies[2], 2.0 * AssocMassA);
  EXPECT_NEAR(x_->XPExtivecSpecies[1], ext1, 0.1);
  EXPECT_NEAR(x_->XPExtivecSpecies[2], 2 * ext1, 0.2);
  // Self-association rows are checked through the association constant, 10^5.5 or about 3.16e5 per
  // M, where the A + B row above was checked through KD.
  EXPECT_NEAR(x_->XPKAvecspecies[2], std::pow(10.0, 5.5), 1e-3);
  EXPECT_NEAR(x_->XPkoffvecSpecies[2], 0.01, 1e-15);
  EXPECT_EQ(x_->XPkoffIntoSpeciesMat[2][1], 2);
  EXPECT_NEAR(x_->XPSedReactIniConcsTot[1], 2e-6, 1e-12);

  // The s values of this model come from the experiment's own fields; the 10 set here is what row
  // 3 must return at the end.
  x_->XPSimSedCoeffMo148 = 3, x_->XPSimSedCoeffTe148 = 7, x_->XPSimSedCoeffOct148 = 10;
  Model(&bMonoTetraOctamer);
  MoMNassocM = 4, MoMNassocN = 8;
  Vary148SecondStepDiff = false;
  ASSERT_TRUE(FillSedReactSpeciesTable(x_.get()));
  EXPECT_EQ(x_->XPNSEDREACTSPECIES, 3);
  EXPECT_EQ(x_->XPkoffIntoSpeciesMat[3][2], 2);  // octamer → 2 tetramers
  EXPECT_EQ(x_->XPkoffIntoSpeciesMat[2][1], 4);
  // The octamer's constant comes straight from logKaMoOct148, although its dissociation runs
  // through the tetramer. The ratio makes the tolerance relative, whatever value that global
  // holds.
  EXPECT_NEAR(x_->XPKAvecspecies[3] / std::pow(10.0, (double)logKaMoOct148), 1.0, 1e-12);
  EXPECT_EQ(x_->XPSvecSpecies[3], 10);
}

}  // namespace
