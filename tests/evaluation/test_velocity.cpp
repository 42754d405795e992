// Sedimentation velocity evaluated end to end: scans written and loaded, a model made by the
// evaluation itself in scan mode, then data built from it with known concentrations, noise and
// baseline, which the algebraic step must recover.
#include <cmath>
#include <functional>

#include "evalfixture.h"
#include "parameters/paramsdialog.h"

namespace {

using Profile = std::vector<std::vector<float>>;  // [scan][point], 1-based inside

class EvalVelocityTest : public EvalTest {
 protected:
  // The model of the current components in scan mode, without any algebraic step.
  Profile Simulate(CExperiment& x) {
    const bool autoc = bAutoVaryConc;
    bool ti = x.blocalFitTimeIndepNoise, ri = x.blocalFitRINoise, b = x.blocalAutoVaryBaseline;
    bAutoVaryConc = false;
    x.blocalFitTimeIndepNoise = x.blocalFitRINoise = x.blocalAutoVaryBaseline = false;
    NoAlgebOpt = true;
    x.RunSedimentation(nullptr);
    NoAlgebOpt = false;
    bAutoVaryConc = autoc;
    x.blocalFitTimeIndepNoise = ti, x.blocalFitRINoise = ri, x.blocalAutoVaryBaseline = b;
    Profile p(x.NFILES + 1);
    for (int k = 1; k <= x.NFILES; ++k) p[k].assign(x.ppAFit[k], x.ppAFit[k] + x.NDAT[k] + 1);
    return p;
  }
  // data(k, i) = scale·model + TI(r) + RI(k) + baseline, written into the scans (the common
  // grid of interference data is the scans' own radii).
  static void SetData(CExperiment& x, const Profile& model, double scale,
                      const std::function<double(double)>& ti,
                      const std::function<double(int)>& ri, double baseline) {
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i)
        x.ppAData[k][i] = static_cast<float>(scale * model[k][i] + ti(x.ppRData[k][i]) + ri(k) +
                                             baseline);
    x.MakeCommonDataAvgs();
  }
  static double WindowMeanTI(const CExperiment& x, const std::function<double(int)>& ti) {
    double s = 0;
    int n = 0;
    for (int r = x.iCommonGridLeftLimInd; r <= x.iCommonGridRightLimInd; ++r, ++n) s += ti(r);
    return s / n;
  }
};

double TrueTI(double r) { return 0.02 * std::sin(20.0 * r); }
double TrueRI(int k) { return 0.003 * k - 0.05; }

TEST_F(EvalVelocityTest, RecoversConcentrationNoiseAndBaselineOfOneSpecies) {
  auto x = Load(SEDVELOCITY, Times(40, 400, 100), 400, 6.0f, 0.0025f);
  ASSERT_FALSE(x->bNewCommonData);  // one radial grid: the common grid is the scans' radii
  Profile F = Simulate(*x);
  double plateau = F[x->NFILES][100];
  ASSERT_GT(plateau, 0.5);
  SetData(*x, F, 0.7, TrueTI, TrueRI, 0.05);

  bAutoVaryConc = true;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = true;
  x->RunSedimentation(nullptr);
  EXPECT_TRUE(x->bPaintFit);
  EXPECT_NEAR(x->pLocalConcentrations[1], 0.7, 0.7 * 1e-5);
  EXPECT_LE(MaxResidual(*x), 1e-5 * plateau);
  // A constant moves freely between TI and RI; the baseline is absorbed into them.
  auto est = [&](int r) { return static_cast<double>(x->pCommonTIBaseline[r]); };
  auto tru = [&](int r) { return TrueTI(x->pCommonDataGrid[r]); };
  const double mEst = WindowMeanTI(*x, est), mTrue = WindowMeanTI(*x, tru);
  for (int r = x->iCommonGridLeftLimInd; r <= x->iCommonGridRightLimInd; r += 37)
    EXPECT_NEAR(est(r) - mEst, tru(r) - mTrue, 1e-5) << r;
  for (int k = 1; k <= x->NFILES; k += 7)
    EXPECT_NEAR(x->pCommonRIBaseline[k] + mEst, TrueRI(k) + mTrue + 0.05, 1e-5) << k;
}

TEST_F(EvalVelocityTest, TwoSpeciesComeBackAsTotalAndFraction) {
  auto x = Load(SEDVELOCITY, Times(20, 400, 200), 300, 6.0f, 0.0035f);
  SetComponents({1, 1, 0, 0});
  pfSed[1] = 2.0f, pfSed[2] = 6.0f;
  pfDiffCoeff[1] = 6.0f, pfDiffCoeff[2] = 4.0f;
  pfConcentration[1] = 1.0f, pfConcentration[2] = 0.3f;  // c1 = 0.7, c2 = 0.3
  Profile F = Simulate(*x);
  SetData(*x, F, 1.0, TrueTI, TrueRI, 0.0);
  pfConcentration[1] = 2.0f, pfConcentration[2] = 0.5f;  // a different starting point
  bAutoVaryConc = true;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  x->RunSedimentation(nullptr);
  EXPECT_NEAR(x->pLocalConcentrations[1], 1.0, 1e-4);
  EXPECT_NEAR(x->pLocalConcentrations[2], 0.3, 1e-4);
  EXPECT_EQ(x->pLocalConcentrations[3], 0.0f);
  EXPECT_LE(MaxResidual(*x), 2e-5);  // float rounding of a plateau near 1
}

// Every row of the velocity algebraic step fits exactly the data its linear parameters can
// describe: the model at 0.6 of the simulated concentration where concentrations are solved,
// TI, RI and baseline where they are fitted.
TEST_F(EvalVelocityTest, EveryAlgebraicRowFitsWhatItCanDescribe) {
  auto x = Load(SEDVELOCITY, Times(12, 600, 300), 240, 6.0f, 0.004f);
  Profile F = Simulate(*x);
  struct Row {
    bool ti, base, autoc, ri;
    double scale, baseline;
    bool withTI, withRI;
  };
  const Row rows[] = {
      {true, false, true, true, 0.6, 0.03, true, true},
      {true, true, true, false, 0.6, 0.03, true, false},
      {true, false, false, true, 1.0, 0.03, true, true},
      {true, false, false, false, 1.0, 0.03, true, false},
      {false, true, true, true, 0.6, 0.03, false, true},
      {false, true, true, false, 0.6, 0.03, false, false},
      {false, true, false, true, 1.0, 0.0, false, true},
      {false, true, false, false, 1.0, 0.03, false, false},
      {false, false, true, true, 0.6, 0.0, false, false},  // RI has no effect here
      {false, false, false, false, 1.0, 0.0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "TI " << row.ti << " base " << row.base << " auto "
                                      << row.autoc << " RI " << row.ri);
    pfConcentration[1] = 1.0f;
    SetData(*x, F, row.scale, row.withTI ? TrueTI : [](double) { return 0.0; },
            row.withRI ? TrueRI : [](int) { return 0.0; }, row.baseline);
    bAutoVaryConc = row.autoc;
    x->blocalFitTimeIndepNoise = row.ti;
    x->blocalAutoVaryBaseline = row.base;
    x->blocalFitRINoise = row.ri;
    x->RunSedimentation(nullptr);
    EXPECT_LE(MaxResidual(*x), 2e-5);
    if (row.autoc) {
      EXPECT_NEAR(x->pLocalConcentrations[1], row.scale, 1e-4);
    }
  }
}

}  // namespace

namespace {

// Points of the last scan between 5 % and 95 % of its plateau: the width of the boundary.
int BoundaryWidth(const std::vector<std::vector<float>>& p, int plateauIndex) {
  const std::vector<float>& last = p.back();
  const double plateau = last[plateauIndex];
  int n = 0;
  for (std::size_t i = 1; i < last.size(); ++i)
    if (last[i] > 0.05 * plateau && last[i] < 0.95 * plateau) ++n;
  return n;
}

}  // namespace

// D = 0 is the solver's model without diffusion: the species analysis runs it (it is no longer
// refused as "must be above 0") and the boundary stays sharp, a few grid points wide, where D =
// 6e-7 cm²/s spreads it over many; its plateau is the same.
TEST_F(EvalVelocityTest, ADiffusionCoefficientOfZeroGivesASharpBoundary) {
  auto x = Load(SEDVELOCITY, Times(10, 600, 300), 400, 6.0f, 0.0025f);
  struct Species {
    Species() { bSpeciesAnalysis = true; }
    ~Species() { bSpeciesAnalysis = bFitMandS = false; }
  } species;
  const Profile diffusing = Simulate(*x);
  pfDiffCoeff[1] = 0.0f;
  EXPECT_EQ(ModelConstantsFault(), "");
  const Profile sharp = Simulate(*x);
  // With M in the field (M and s fitted) 0 is still no molar mass.
  bFitMandS = true;
  EXPECT_NE(ModelConstantsFault().find("M = 0: must be from 1"), std::string::npos) << ModelConstantsFault();
  bFitMandS = false;
  const int plateauIndex = 390;
  ASSERT_GT(sharp.back()[plateauIndex], 0.5f);
  EXPECT_NEAR(sharp.back()[plateauIndex], diffusing.back()[plateauIndex], 5e-3);  // radial dilution alone
  EXPECT_LE(BoundaryWidth(sharp, plateauIndex), 6);
  EXPECT_GE(BoundaryWidth(diffusing, plateauIndex), 4 * BoundaryWidth(sharp, plateauIndex));
}
