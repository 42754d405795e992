// Reacting sedimentation velocity through the experiment evaluation on the calling thread and
// on worker threads: limits with closed or independent answers (no binding gives the sum of
// the single-species Lamm solutions; the amount in the cell stays the loading), the incompetent
// fractions, the choice between the rapid and the kinetic path, the refusals and messages, and
// threaded runs equal to the serial ones.
#include <cmath>

#include "evaluation/reacting.h"
#include "evaluation/reactfixture.h"
#include "evaluation/svkinetix.h"
#include "lamm/clammid.h"
#include "shell/settings.h"

namespace {

class EvalReactingVelocity : public ReactTest {
 protected:
  // The sum of ideal Lamm solutions (s, D, amplitude) on x's scans.
  static std::vector<std::vector<float>> LammSum(CExperiment& x,
                                                 const std::vector<std::array<double, 3>>& species) {
    std::vector<std::vector<float>> sum(x.NFILES + 1);
    for (int k = 1; k <= x.NFILES; ++k) sum[k].assign(x.NDAT[k], 0.0f);
    for (const auto& sp : species) {
      for (int k = 1; k <= x.NFILES; ++k)
        for (int i = 1; i <= x.NDAT[k]; ++i) x.ppAFit[k][i] = 0;
      CLammIdeal lamm;
      lamm.CLSetGlobalModelNonIAIdeal();
      x.RunCLammSimStandard(sp[0], sp[1], sp[2], 1, &lamm, nullptr);
      for (int k = 1; k <= x.NFILES; ++k)
        for (int i = 1; i <= x.NDAT[k]; ++i) sum[k][i - 1] += x.ppAFit[k][i];
    }
    return sum;
  }
  static double Plateau(const CExperiment& x) { return x.ppAFit[1][x.NDAT[1] - 30]; }
};

// Without binding (K → 0) the reacting run is the sum of the Lamm solutions of free A and B;
// an incompetent fraction of B sediments apart with the external-dimer factors and its own
// amplitude fraction · path length · εB · concentration factor · loading.
TEST_F(EvalReactingVelocity, NoBindingEqualsFreeSpeciesAndIncompetentBIsAnExternalDimer) {
  Model(&bHetABC);
  logHetKa = -3, logHetkoff = -2;
  IncompetentFractB = 0.1f;
  bExternDimerIncomp = true;
  ExternDimerSFact = 1.5, ExternDimerDFact = 0.7;
  auto x = Velocity();
  Slot(*x, 1);
  x->RunSedimentation(nullptr);
  auto fit = Fits(*x);
  const double sA = x->XPSvecSpecies[1], DA = x->XPDvecSpecies[1];
  const double sB = x->XPSvecSpecies[2], DB = x->XPDvecSpecies[2];
  const double aA = 1.2 * 1e5 * 2e-6, aB = 1.2 * 5e4 * 3e-6;
  auto ref = LammSum(*x, {{sA, DA, aA}, {sB, DB, 0.9 * aB}, {1.5 * sB, 0.7 * DB, 0.1 * aB}});
  ASSERT_GT(aA + aB, 0.4);
  std::vector<std::vector<float>> r(ref.size());
  for (size_t k = 1; k < ref.size(); ++k) r[k] = ref[k];
  EXPECT_LT(MaxDiff(fit, r), 5e-3 * (aA + aB));
  EXPECT_EQ(Boxes(""), 0);
}

// The amount in the cell is the loading: ∫ fit r dr over the whole cell of an early scan equals
// the total signal times (b² − m²)/2, for fast and slow binding alike.
TEST_F(EvalReactingVelocity, AmountInTheCellIsTheLoading) {
  Model(&bHetABC);
  logHetKa = 6.5f;
  for (float koff : {-0.5f, -3.0f}) {
    logHetkoff = koff;
    auto x = Load(SEDVELOCITY, {300, 600}, 600, 6.0f, 0.0018f);
    x->Pathlength = 1.2f, x->xConcentrationFactor = 1;
    x->xExtinctionCoeffA = 1e5f, x->xExtinctionCoeffB = 5e4f;
    x->pLocalConcentrations[1] = 2e-6f, x->pLocalConcentrations[2] = 3e-6f;
    x->Meniscus = x->ppRData[1][1];
    x->Bottom = x->ppRData[1][x->NDAT[1]];
    Slot(*x, 1);
    x->RunSedimentation(nullptr);
    const float* r = x->ppRData[1];
    const float* c = x->ppAFit[1];
    double integral = 0;
    for (int i = 1; i < x->NDAT[1]; ++i) integral += 0.5 * (c[i] * r[i] + c[i + 1] * r[i + 1]) * (r[i + 1] - r[i]);
    const double loading = 1.2 * (1e5 * 2e-6 + 5e4 * 3e-6);
    const double expected = loading * (x->Bottom * x->Bottom - x->Meniscus * x->Meniscus) / 2;
    EXPECT_NEAR(integral, expected, 5e-3 * expected) << "log koff " << koff;
  }
}

// Monomer-dimer just above and just below koff = 0.1/s: the rapid global-array run and the
// kinetic reacting run describe nearly the same sedimentation (0.1/s is fast against the run).
TEST_F(EvalReactingVelocity, MonomerDimerContinuousAcrossTheRateThreshold) {
  Model(&bMonoDimer);
  logKaMoDi = 5.5f;
  SedCoeffMo = 4, SedCoeffDi = 6.5f;
  auto x = Velocity({4e-6f, 0, 0, 0});
  Slot(*x, 1);
  logHetkoff = -0.98f;
  x->RunSedimentation(nullptr);
  EXPECT_TRUE(bSedReactInstantEq);
  auto rapid = Fits(*x);
  logHetkoff = -1.02f;
  x->RunSedimentation(nullptr);
  EXPECT_FALSE(bSedReactInstantEq);
  auto kinetic = Fits(*x);
  const double plateau = Plateau(*x);
  ASSERT_GT(plateau, 0.3);
  EXPECT_LT(MaxDiff(rapid, kinetic), 5e-3 * plateau);
}

// A single species of an interacting system is one Lamm solution at amplitude 1.0.
TEST_F(EvalReactingVelocity, SingleSpeciesIsTheNonInteractingRunAtUnitAmplitude) {
  auto x = Velocity();
  Slot(*x, 1);
  SedCoeffMo = 4.5f;
  Model(&bIASingleSpec);
  x->RunSedimentation(nullptr);
  auto single = Fits(*x);
  Model(&bNonInteract);
  SetComponents({1, 0, 0, 0});
  pfSed[1] = 4.5f;
  bFitMandS = true;
  pfDiffCoeff[1] = AssocMassA;
  pfConcentration[1] = 1.0f;
  x->pLocalConcentrations[1] = 1.0f;
  x->RunSedimentation(nullptr);
  bFitMandS = false;
  EXPECT_EQ(MaxDiff(single, Fits(*x)), 0.0);
}

TEST_F(EvalReactingVelocity, RefusalsAndOnceMessages) {
  auto x = Velocity();
  Slot(*x, 1);
  for (bool* flag : {&bHetABC2Site_comp, &bHetAABBCC2Site, &bHetABCGlobalITCSalt}) {
    Model(flag);
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    x->ppAFit[1][5] = 1;
    x->RunSedimentation(nullptr);
    EXPECT_EQ(Boxes("not yet implemented for velocity analysis"), 1);
    EXPECT_EQ(x->ppAFit[1][5], 0);
  }
  // Monomer-dimer: the mass balance switched on once; an unknown incompetent oligomer warns,
  // naming the field, and sediments as monomer.
  Model(&bMonoDimer);
  logHetkoff = 0;
  bSedEqMassConservation = false;
  IncompetentFractA = 0.1f;
  ihomoassocincompn = 3;
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  x->RunSedimentation(nullptr);
  x->RunSedimentation(nullptr);
  EXPECT_EQ(Boxes("switching on mass balance constraint"), 1);
  EXPECT_EQ(Boxes("incompetent n: unknown incompetent oligomer - assume to be incompentent monomer"), 2);
  EXPECT_TRUE(bSedEqMassConservation);
}

// With every testing suggestion accepted the table is the untested one; a new s of AB becomes
// the model parameter.
TEST_F(EvalReactingVelocity, TestingPromptsAcceptedLeaveTheTable) {
  Model(&bHetABC);
  logHetkoff = -2;
  auto x = Velocity({2e-6f, 3e-6f, 0, 0}, 2);
  Slot(*x, 1);
  x->RunSedimentation(nullptr);
  const double M = x->XPMvecSpecies[3], D = x->XPDvecSpecies[3], e = x->XPExtivecSpecies[3];
  auto& hb = plat::headless::defaultBackend();
  auto shown = [](double v) {
    char buf[15];
    FormatFloatSuggestion(static_cast<float>(v), buf);
    return std::string(buf);
  };
  SRTESTING = true;
  hb.expectInput("Mass AB", shown(M));
  hb.expectInput("s AB", shown(SHetAB));
  hb.expectInput("AB Extinction", shown(e));
  x->RunSedimentation(nullptr);
  EXPECT_EQ(x->XPMvecSpecies[3], M);
  EXPECT_EQ(x->XPDvecSpecies[3], D);
  EXPECT_EQ(x->XPExtivecSpecies[3], e);
  hb.expectInput("Mass AB", shown(M));
  hb.expectInput("s AB", "7.25");
  hb.expectInput("AB Extinction", shown(e));
  x->RunSedimentation(nullptr);
  EXPECT_EQ(SHetAB, 7.25f);
  EXPECT_GT(x->XPDvecSpecies[3], D);
}

class EvalReactingThreads : public EvalReactingVelocity {
 protected:
  void SetUp() override {
    EvalReactingVelocity::SetUp();
    keepThreads_ = iNUMBEROFLAMMTHREADS;
    bAllXpVelocity = true;
  }
  void TearDown() override {
    iNUMBEROFLAMMTHREADS = keepThreads_;
    bparallel = true;
    EvalReactingVelocity::TearDown();
  }
  int keepThreads_ = 1;
};

TEST_F(EvalReactingThreads, Eligibility) {
  struct Case {
    bool* flag;
    float koff, koff2;
    bool threads;
  };
  const Case cases[] = {{&bHetABC, 2, 0, true},           {&bQuadABCD, 2, 0, true},
                        {&bMonoDimer, -1, 0, true},        {&bMonoDimer, -0.99f, 0, false},
                        {&bMonoDimerTetramer, 0, -2, true}, {&bMonoDimerTetramer, 0, 0, false},
                        {&b2StepIsodesmic, -3, 0, false},   {&bHetAABC2Site, -3, 0, false}};
  for (const Case& c : cases) {
    Model(c.flag);
    logHetkoff = c.koff, logHetkoff2 = c.koff2;
    EXPECT_EQ(CanRunMultiThreadSVKinetix(), c.threads) << (c.flag - &bHetABC) << " " << c.koff;
  }
  Model(&bHetABC);
  SRTESTING = true;
  EXPECT_FALSE(CanRunMultiThreadSVKinetix());
  SRTESTING = false;
  bAllXpVelocity = false;
  EXPECT_FALSE(CanRunMultiThreadSVKinetix());
}

TEST_F(EvalReactingThreads, ErrorFlagsOfTheExperiment) {
  auto x = Velocity({2e-6f, 3e-6f, 0, 0}, 2);
  x->xpDiscretizationError = x->xpTriDiagError = 0;
  EXPECT_FALSE(XPTranslateCLammErrors(x.get(), 0));
  EXPECT_TRUE(XPTranslateCLammErrors(x.get(), 4));
  EXPECT_EQ(x->xpDiscretizationError + x->xpTriDiagError, 0);
  EXPECT_TRUE(XPTranslateCLammErrors(x.get(), 3));
  EXPECT_EQ(x->xpTriDiagError, 1);
  XPSimulationErrorCheck(x.get(), nullptr);
  EXPECT_EQ(Boxes("singular tridiagonal matrix!"), 1);
  EXPECT_TRUE(bSimForDistributionError);
}

// Four experiments with an incompetent fraction of B: one, two, four and eight threads and the
// serial loop give the same fits to the bit; the calling-thread evaluation the same to float
// rounding.
TEST_F(EvalReactingThreads, ThreadedRunsEqualSerialAndCallingThread) {
  Model(&bHetABC);
  logHetKa = 6, logHetkoff = -2.5f;
  IncompetentFractB = 0.15f;
  std::vector<std::unique_ptr<CExperiment>> xs;
  for (int i = 1; i <= 4; ++i) {
    xs.push_back(Velocity({1e-6f * i, 2e-6f, 0, 0}, 3));
    Slot(*xs.back(), i);
  }
  auto all = [&] {
    std::vector<std::vector<std::vector<float>>> f;
    for (auto& x : xs) f.push_back(Fits(*x));
    return f;
  };
  bparallel = false;
  RunMultiThreadSVKinetix(nullptr);
  const auto serial = all();
  ASSERT_GT(serial[3][1][20], 0.1f);
  bparallel = true;
  for (int n : {1, 2, 4, 8}) {
    iNUMBEROFLAMMTHREADS = n;
    for (auto& x : xs)
      for (int k = 1; k <= x->NFILES; ++k) x->ppAFit[k][7] = -1;
    RunMultiThreadSVKinetix(nullptr);
    const auto f = all();
    for (size_t i = 0; i < xs.size(); ++i)
      EXPECT_EQ(MaxDiff(f[i], serial[i]), 0.0) << n << " threads, experiment " << i + 1;
  }
  for (size_t i = 0; i < xs.size(); ++i) {
    xs[i]->RunSedimentation(nullptr);
    EXPECT_LT(MaxDiff(Fits(*xs[i]), serial[i]), 1e-5) << "experiment " << i + 1;
  }
}

// A failed meniscus check in the preparation starts no worker: the fits stay as they were.
TEST_F(EvalReactingThreads, FailedPreparationRunsNothing) {
  Model(&bHetABC);
  auto x1 = Velocity({2e-6f, 3e-6f, 0, 0}, 2), x2 = Velocity({2e-6f, 3e-6f, 0, 0}, 2);
  Slot(*x1, 1);
  Slot(*x2, 2);
  x1->Meniscus = 0;  // no meniscus set, and none entered
  for (int i = 0; i < 6; ++i) plat::headless::defaultBackend().expectInputCancel("");
  x1->MINMENISCUS = x1->MAXMENISCUS = x1->MINBOTTOM = x1->MAXBOTTOM = 0;
  x2->ppAFit[1][3] = 0.25f;
  iNUMBEROFLAMMTHREADS = 2;
  RunMultiThreadSVKinetix(nullptr);
  EXPECT_TRUE(bSimForDistributionError);
  EXPECT_EQ(x2->ppAFit[1][3], 0.25f);
}

}  // namespace

namespace {

class EvalReactingSelf : public ReactTest {};

// The choice of path for velocity data: the three-species models go kinetic when the second
// step is slow; the two-step isodesmic model is always rapid, on the static grid, with its
// warning once.
TEST_F(EvalReactingSelf, PathChoiceAndTheIsodesmicWarning) {
  auto x = Velocity({4e-6f, 0, 0, 0}, 2);
  Slot(*x, 1);
  Model(&bMonoDimerTetramer);
  logHetkoff = 0, logHetkoff2 = -2;
  x->RunSedimentation(nullptr);
  EXPECT_FALSE(bSedReactInstantEq);
  EXPECT_EQ(MoMNassocM, 2);
  EXPECT_EQ(MoMNassocN, 4);
  EXPECT_GT(x->ppAFit[2][100], 0.1f);

  const bool warned = b2StepIsodesmicMoDiEvolutionWarned;
  b2StepIsodesmicMoDiEvolutionWarned = false;
  Model(&b2StepIsodesmic);
  bMovingGrid = true, bClaverieCN = false;
  logHetkoff = -3;
  x->RunSedimentation(nullptr);
  x->RunSedimentation(nullptr);
  EXPECT_TRUE(bSedReactInstantEq);
  EXPECT_TRUE(bClaverieCN);
  EXPECT_FALSE(bMovingGrid);
  EXPECT_EQ(Boxes("warning:  still need to test and debug b2StepIsodesmic with MoDiEvolution"), 1);
  b2StepIsodesmicMoDiEvolutionWarned = warned;
}

// Limits of the sedimentation-coefficient isotherm are not computed for self-association and
// say nothing; other types name the experiment.
TEST_F(EvalReactingSelf, IsothermLimitsSilentAndRefusedTypesNamed) {
  auto x = Velocity({4e-6f, 0, 0, 0}, 2);
  Slot(*x, 3);
  Model(&bMonoDimer);
  x->ExperimentType = ISOTHERM;
  x->DataType = SWLIMITSISOTHERM;
  EXPECT_TRUE(x->RunSelfAssociation(nullptr));
  EXPECT_EQ(Boxes(""), 0);
  x->ExperimentType = ITC;
  EXPECT_NE(WhyNotEvaluable(*x).find("no single component models implemented for ITC #3"),
            std::string::npos);
  EXPECT_FALSE(x->RunSelfAssociation(nullptr));
  EXPECT_EQ(Boxes("no single component models implemented for ITC #3"), 1);
}

}  // namespace
