// The evaluation frame, the standard Lamm run, the non-interacting amplitudes and the checks
// before a simulation.
#include <cmath>

#include "evalfixture.h"
#include "lamm/clammid.h"

namespace {

using plat::IDNO;
using plat::IDOK;
using plat::IDYES;

class EvalFrameTest : public EvalTest {};

TEST_F(EvalFrameTest, TranslatesLammErrorCodes) {
  CExperiment x;
  struct {
    int code;
    bool result;
    int discr, tridiag;
  } rows[] = {{-1, false, 0, 0}, {0, false, 0, 0}, {1, true, 0, 0}, {2, true, 1, 0},
              {3, true, 0, 1},   {5, true, 0, 0},  {7, true, 0, 0}};
  for (auto r : rows) {
    x.ResetCLammErrors();
    EXPECT_EQ(x.TranslateCLammErrors(r.code), r.result) << r.code;
    EXPECT_EQ(DiscretizationError, r.discr) << r.code;
    EXPECT_EQ(TriDiagError, r.tridiag) << r.code;
  }
}

TEST_F(EvalFrameTest, DiscretisationBoxOncePerFitButEveryTimeOutside) {
  auto& be = plat::headless::defaultBackend();
  DiscretizationError = 1;
  bInOptimization = true;
  bDiscretErrorWasWarned = false;
  be.expectMessageBox("change grid size", IDOK);
  for (int i = 0; i < 3; ++i) SimulationErrorCheck(nullptr);
  EXPECT_EQ(Boxes("change grid size"), 1);
  EXPECT_TRUE(bSimForDistributionError);
  bInOptimization = false;
  be.expectMessageBox("change grid size", IDOK);
  be.expectMessageBox("change grid size", IDOK);
  SimulationErrorCheck(nullptr);
  SimulationErrorCheck(nullptr);
  EXPECT_EQ(Boxes("change grid size"), 3);
  DiscretizationError = 0;
  bDiscretErrorWasWarned = false;
}

TEST_F(EvalFrameTest, ScanModeAddsComponentsAndCommonGridKeepsSlots) {
  auto x = Load(SEDVELOCITY, Times(6, 600, 600), 120, 6.0f, 0.01f);
  auto run = [&](double s, int compo) {
    CLammIdeal p;
    p.CLSetGlobalModelNonIAIdeal();
    x->RunCLammSimStandard(s, 6e-7, 1.0, compo, &p, nullptr);
  };
  auto zero = [&] {
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
  };
  auto copy = [&] {
    std::vector<float> v;
    for (int k = 1; k <= x->NFILES; ++k) v.insert(v.end(), x->ppAFit[k] + 1, x->ppAFit[k] + x->NDAT[k] + 1);
    return v;
  };
  zero();
  run(2.0, 1);
  auto a = copy();
  zero();
  run(8.0, 2);
  auto b = copy();
  zero();
  run(2.0, 1);
  run(8.0, 2);
  auto both = copy();
  for (size_t i = 0; i < both.size(); i += 13) EXPECT_NEAR(both[i], a[i] + b[i], 1e-6) << i;

  // Common-grid mode: component 2 overwrites its slot and leaves slot 1; adding mode adds.
  bAutoVaryConc = true;
  for (int k = 1; k <= x->NFILES; ++k)
    for (int r = 1; r <= x->nCommonGrid; ++r)
      x->pppACommonLammFitData[1][k][r] = 7, x->pppACommonLammFitData[2][k][r] = 1;
  run(8.0, 2);
  EXPECT_EQ(x->pppACommonLammFitData[1][3][50], 7.0f);
  EXPECT_NEAR(x->pppACommonLammFitData[2][3][50], b[2 * 120 + 49], 1e-6);
  bAccumulateSVData = true;
  run(8.0, 2);
  bAccumulateSVData = false;
  EXPECT_NEAR(x->pppACommonLammFitData[2][3][50], 2 * b[2 * 120 + 49], 1e-6);
}

TEST_F(EvalFrameTest, InactiveExperimentIsLeftAlone) {
  auto x = Load(SEDVELOCITY, Times(3, 600, 600), 50, 6.0f, 0.02f);
  x->ppAFit[1][5] = 3.0f;
  x->bIsActive = false;
  x->bPaintFit = false;
  x->RunSedimentation(nullptr);
  EXPECT_EQ(x->ppAFit[1][5], 3.0f);
  EXPECT_FALSE(x->bPaintFit);
}

TEST_F(EvalFrameTest, RotorSpeedOfTheScanTakenLast) {
  // File order differs from time order: the last scan in time is the second file.
  auto x = Load(SEDEQUILIBRIUM, {3600, 9000, 5400}, 60, 6.8f, 0.005f, 0, 'P', 0,
                {20000, 15000, 25000});
  x->Centerpiece = NOCENTERPIECE;
  NoAlgebOpt = true;
  x->RunSedimentation(nullptr);
  EXPECT_EQ(SimOmega, 15000.0);
  auto m = Load(MULTISEDEQ, {3600, 9000}, 60, 6.8f, 0.005f, 0, 'P', 0, {30000, 35000});
  m->Centerpiece = NOCENTERPIECE;
  m->RunSedimentation(nullptr);
  EXPECT_EQ(SimOmega, 15000.0);  // multi-speed data leave it
  EXPECT_TRUE(m->bPaintFit);
}

TEST_F(EvalFrameTest, IntensityFitIsTransmittedLight) {
  // A species without buoyant mass gives a flat absorbance equal to its concentration.
  pfSed[1] = 0.0f;
  for (float absorbance : {0.0f, 1.0f}) {
    pfConcentration[1] = absorbance;
    auto x = Load(SEDEQUILIBRIUM, {3600, 7200}, 40, 6.8f, 0.005f, 20000, 'I', 0.5f);
    ASSERT_EQ(x->DataType, INTENSITY);
    for (int k = 1; k <= 2; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppADataRef[k][i] = 800.0f + i;
    x->Centerpiece = NOCENTERPIECE;
    NoAlgebOpt = true;
    x->RunSedimentation(nullptr);
    EXPECT_NEAR(x->ppAFit[2][7], (800.0f + 7) * (absorbance == 0 ? 1.0f : 0.1f), 1e-3);
  }
}

TEST_F(EvalFrameTest, KernelModeWritesOnlyTheKernel) {
  auto x = Load(SEDVELOCITY, Times(4, 600, 600), 80, 6.0f, 0.015f);
  x->pppAContiLammFitData = new float**[2];
  x->pppAContiLammFitData[1] = matrix(1, x->NFILES, 1, x->nCommonGrid);
  x->ppAFit[2][3] = 5.0f;
  x->bPaintFit = false;
  bSimForDistribution = true;
  CurrentMNumber = 1;
  Sedcoeff = 5.0;
  Diffcoeff = 6e-7;
  x->RunSedimentation(nullptr);
  bSimForDistribution = false;
  EXPECT_EQ(x->ppAFit[2][3], 5.0f);
  EXPECT_FALSE(x->bPaintFit);
  EXPECT_GT(x->pppAContiLammFitData[1][4][x->nCommonGrid / 2], 0.1f);
  free_matrix(x->pppAContiLammFitData[1], 1, x->NFILES, 1, x->nCommonGrid);
  delete[] x->pppAContiLammFitData;
  x->pppAContiLammFitData = nullptr;
}

TEST_F(EvalFrameTest, NoModelFamilyEndsWithAZeroFit) {
  auto x = Load(SEDVELOCITY, Times(3, 600, 600), 50, 6.0f, 0.02f);
  x->ppAFit[1][5] = 3.0f;
  bNonInteract = false;
  plat::headless::defaultBackend().expectMessageBox("model not implemented", IDOK);
  x->RunSedimentation(nullptr);
  EXPECT_EQ(x->ppAFit[1][5], 0.0f);
  EXPECT_FALSE(x->bPaintFit);
}

TEST_F(EvalFrameTest, DecliningTheIsothermCorrectionKeepsTheFit) {
  auto x = Load(SEDVELOCITY, Times(3, 600, 600), 50, 6.0f, 0.02f);
  x->ppAFit[1][5] = 3.0f;
  CtotHetBCorrection = 1.05;
  bXpContainIsotherm = bIsoConcCorrectionUsed = true;
  bIsothermCorrectionWarned = false;
  plat::headless::defaultBackend().expectMessageBox("will change nominal isotherm", IDNO);
  x->RunSedimentation(nullptr);
  EXPECT_EQ(x->ppAFit[1][5], 3.0f);
  CtotHetBCorrection = 1.0;
  bXpContainIsotherm = bIsoConcCorrectionUsed = false;
}

// Amplitudes of the non-interacting components: the first carries the total, later ones
// fractions of it (no computation for electrophoresis data, so only the amplitudes count).
TEST_F(EvalFrameTest, ComponentAmplitudesFromTotalAndFractions) {
  auto x = Load(SEDVELOCITY, Times(2, 600, 600), 30, 6.0f, 0.02f);
  x->ExperimentType = ELECTROPHORESIS;
  SetComponents({1, 0, 1, 0});
  pfConcentration[1] = 2.0f, pfConcentration[3] = 0.25f;
  x->RunSedimentation(nullptr);
  EXPECT_FLOAT_EQ(fSimCompoConcentrations[1], 1.5f);
  EXPECT_FLOAT_EQ(fSimCompoConcentrations[2], 0.0f);
  EXPECT_FLOAT_EQ(fSimCompoConcentrations[3], 0.5f);
  bSpeciesMassBalance = true;
  x->pLocalConcentrations[1] = 4.0f;
  x->RunSedimentation(nullptr);
  EXPECT_FLOAT_EQ(fSimCompoConcentrations[1], 3.0f);
  EXPECT_FLOAT_EQ(fSimCompoConcentrations[3], 1.0f);
  bSpeciesMassBalance = false;
  pfConcentration[3] = 1.5f;  // fractions above 1: the first amplitude is 0, not negative
  x->RunSedimentation(nullptr);
  EXPECT_FLOAT_EQ(fSimCompoConcentrations[1], 0.0f);
  SetComponents({0, 0, 0, 0});
  x->RunSedimentation(nullptr);
  EXPECT_EQ(firstexistcompo, 0);
}

TEST_F(EvalFrameTest, MolarMassModeAndNegativeKernelsOfEquilibrium) {
  auto x = Load(SEDVELOCITY, Times(2, 600, 600), 30, 6.0f, 0.02f);
  x->ExperimentType = ELECTROPHORESIS;
  bFitMandS = true;
  pfSed[1] = 4.0f, pfDiffCoeff[1] = 50000.0f;
  x->RunSedimentation(nullptr);
  EXPECT_NEAR(Diffcoeff, 7.1875e-7, 1e-10);
  bFitMandS = false;
  // A kernel of negative s in equilibrium still has a buoyant mass.
  auto e = Load(SEDEQUILIBRIUM, {3600, 7200}, 30, 6.8f, 0.01f, 20000);
  e->Centerpiece = NOCENTERPIECE;
  e->pppAContiLammFitData = new float**[2];
  e->pppAContiLammFitData[1] = matrix(1, e->NFILES, 1, e->nCommonGrid);
  bSimForDistribution = true;
  Sedcoeff = -3.0, Diffcoeff = 5e-7;
  e->RunSedimentation(nullptr);
  bSimForDistribution = false;
  EXPECT_LT(Mbuoy, 0.0);
  free_matrix(e->pppAContiLammFitData[1], 1, e->NFILES, 1, e->nCommonGrid);
  delete[] e->pppAContiLammFitData;
  e->pppAContiLammFitData = nullptr;
}

TEST_F(EvalFrameTest, WrongDataKindForDLSIsRefused) {
  auto x = Load(SEDVELOCITY, Times(2, 600, 600), 30, 6.0f, 0.02f);
  x->ExperimentType = DLS;
  plat::headless::defaultBackend().expectMessageBox("no autocorrelation data in DLS experiment", IDOK);
  x->RunSedimentation(nullptr);
  EXPECT_TRUE(bSimForDistributionError);
}

// ---- checks before a simulation ----

TEST_F(EvalFrameTest, MeniscusLimitQuestionComesOnce) {
  auto x = Load(SEDVELOCITY, Times(2, 600, 600), 30, 6.0f, 0.02f);
  x->Meniscus = 5.95f;
  x->FitLeftLim = 6.0f;
  x->MAXMENISCUS = 0;
  x->MINMENISCUS = 0;
  x->MakeMeniscusBottomRunSedimentationAdjustments(nullptr);
  EXPECT_EQ(Boxes("inconsistent"), 0);
  x->MINMENISCUS = 6.0f;
  plat::headless::defaultBackend().expectMessageBox("inconsistent with meniscus/bottom", IDNO);
  x->MakeMeniscusBottomRunSedimentationAdjustments(nullptr);
  x->MakeMeniscusBottomRunSedimentationAdjustments(nullptr);
  EXPECT_EQ(Boxes("inconsistent with meniscus/bottom"), 1);
}

TEST_F(EvalFrameTest, MaxMeniscusFollowsTheFitLimitInLinkedExperiments) {
  auto a = Load(SEDVELOCITY, Times(2, 600, 600), 30, 6.0f, 0.02f);
  auto b = Load(SEDVELOCITY, Times(2, 600, 600), 30, 6.0f, 0.02f);
  Slot(*a, 1);
  Slot(*b, 2);
  iLINKMENBOTS[1] = 2;
  a->Meniscus = b->Meniscus = 5.97f;
  a->MAXMENISCUS = b->MAXMENISCUS = 5.99f;
  a->MINMENISCUS = b->MINMENISCUS = 5.9f;
  a->FitLeftLim = 5.98f;
  plat::headless::defaultBackend().expectMessageBox("repositioning max meniscus", IDOK);
  a->MakeMeniscusBottomRunSedimentationAdjustments(nullptr);
  EXPECT_FLOAT_EQ(a->MAXMENISCUS, 5.98f);
  EXPECT_FLOAT_EQ(b->MAXMENISCUS, 5.98f);
}

TEST_F(EvalFrameTest, LinkedConcentrationsNeedTheSameRotorSpeeds) {
  std::vector<float> speeds(20, 50000), other(20, 50000);
  other[6] = 45000;  // scan 7
  auto a = Load(SEDVELOCITY, Times(20, 600, 300), 20, 6.0f, 0.05f, 0, 'P', 0, speeds);
  // The loader warns about the odd scan of the second set.
  plat::headless::defaultBackend().expectMessageBox("was taken at 45000 rpm", IDOK);
  auto b = Load(SEDVELOCITY, Times(20, 600, 300), 20, 6.0f, 0.05f, 0, 'P', 0, other);
  Slot(*a, 1);
  Slot(*b, 2);
  iLINKCONCSA[1] = 2;
  plat::headless::defaultBackend().expectMessageBox(
      "rotor speeds incompatible for linking local concentrations of xp1", IDOK);
  EXPECT_FALSE(a->CheckRotorSpeedsCompatible(nullptr));
  // The evaluation refused by it simulates nothing and says so to the runs that wait on it.
  plat::headless::defaultBackend().expectMessageBox(
      "rotor speeds incompatible for linking local concentrations of xp1", IDOK);
  bSimForDistributionError = false;
  a->ppAFit[1][3] = 2.0f;
  a->RunSedimentation(nullptr);
  EXPECT_TRUE(bSimForDistributionError);
  EXPECT_EQ(a->ppAFit[1][3], 2.0f);
  bSedEqMassConservation = true;
  EXPECT_TRUE(a->CheckRotorSpeedsCompatible(nullptr));
  bSedEqMassConservation = false;
}

TEST_F(EvalFrameTest, UnsetBottomAsksAndStopsTheRun) {
  auto x = Load(SEDVELOCITY, Times(2, 600, 600), 30, 6.0f, 0.02f);
  x->Bottom = 0;
  x->MINMENISCUS = 5.9f, x->MAXMENISCUS = 5.96f, x->MAXBOTTOM = 7.3f, x->MINBOTTOM = 0;
  auto& be = plat::headless::defaultBackend();
  // Answered to its end, the chain stores every value (this evaluation is not simulated).
  be.expectMessageBox("set Meniscus and Bottom first", IDOK);
  be.expectInput("meniscus", "5.95");
  be.expectInput("bottom", "7.2");
  be.expectInput("min bottom", "7.1");
  x->ppAFit[1][3] = 2.0f;
  x->RunSedimentation(nullptr);
  EXPECT_FLOAT_EQ(x->Meniscus, 5.95f);
  EXPECT_FLOAT_EQ(x->Bottom, 7.2f);
  EXPECT_FLOAT_EQ(x->MINBOTTOM, 7.1f);
  EXPECT_TRUE(bSimForDistributionError);
  EXPECT_EQ(x->ppAFit[1][3], 2.0f);  // not simulated
  EXPECT_EQ(be.pendingAnswers(), 0u);
  // A Cancel ends the chain and keeps what was there, the values answered before it too; the
  // next evaluation under the same command asks nothing again.
  x->Bottom = x->MINBOTTOM = 0;
  be.expectMessageBox("set Meniscus and Bottom first", IDOK);
  be.expectInput("meniscus", "6.5");
  be.expectInputCancel("bottom");
  x->RunSedimentation(nullptr);
  EXPECT_FLOAT_EQ(x->Meniscus, 5.95f);
  EXPECT_EQ(x->Bottom, 0.0f);
  EXPECT_EQ(be.pendingAnswers(), 0u);
  const std::size_t shown = be.transcript().size();
  x->RunSedimentation(nullptr);
  EXPECT_EQ(be.transcript().size(), shown) << "nothing asked again";
  EXPECT_EQ(x->ppAFit[1][3], 2.0f);
}

// Normalised spectroscopy data: a point without free signal cannot be divided by it; it keeps
// its value and stays out of the fit (residual sum, count and baseline average) until a later
// normalisation finds signal there.
TEST_F(EvalFrameTest, SpectroscopyPointWithoutFreeSignalLeavesTheFit) {
  auto x = Load(SEDVELOCITY, {1, 2}, 6, 6.0f, 0.01f);  // scan 2: data 0, fit 0
  x->ExperimentType = SPECTROSCOPY;
  x->Pathlength = 1, x->xConcentrationFactor = 1, x->xExtinctionCoeffA = 2;
  x->bDataIsOriginal = false, x->bNormalizeSpectroscopyData = true;
  x->nNumberExcludedIsothermDataPoints = 0;
  const int n = x->NDAT[1];
  x->ppCAData = new float*[3]();
  ASSERT_NE(x->ppADataRef, nullptr);  // the loader's table of reference data, still empty
  x->ppCAData[1] = vector(1, n);
  x->ppADataRef[1] = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    x->ppCAData[1][i] = i == 3 ? 0.0f : 0.5f * i;
    const double S = 2.0 * x->ppCAData[1][i];
    x->ppADataRef[1][i] = i == 3 ? 7.0f : static_cast<float>(4 * S);  // normalised: 3
  }
  for (int k = 1; k <= 2; ++k) {
    x->pFitLeftLimInd[k] = 1, x->pFitRightLimInd[k] = n;
    for (int i = 1; i <= n; ++i) x->ppAFit[k][i] = k == 1 ? 3.0f : 0.0f;
  }
  x->AdjustSpectroscopyData();
  EXPECT_FLOAT_EQ(x->ppAData[1][2], 3.0f);
  EXPECT_FLOAT_EQ(x->ppAData[1][3], 7.0f);
  EXPECT_EQ(x->CalculateLocalSSR(), 0.0);
  EXPECT_EQ(x->nlocres, 2 * n - 1);
  EXPECT_EQ(x->AveragePpARes(), 0.0f);
  x->ppCAData[1][3] = 1.0f;  // now there is signal to normalise by: the point is back
  x->ppADataRef[1][3] = 8.0f;
  x->AdjustSpectroscopyData();
  EXPECT_EQ(x->CalculateLocalSSR(), 0.0);
  EXPECT_EQ(x->nlocres, 2 * n);
  // Released as the velocity experiment it was loaded as, with its common grid.
  x->ExperimentType = SEDVELOCITY;
}

}  // namespace
