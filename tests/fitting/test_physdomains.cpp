// Global Fit of quantities whose physical domain includes negative values: the s of a floating
// species (a lipoprotein rises towards the meniscus), simulated by the Lamm solver, written by
// the scan writer, loaded as a user would and fitted by Marquardt-Levenberg from a less
// negative start. And the limits a run takes for s, M and D, which every fit keeps its
// entries within.
#include "platform/headless/headless.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fitfixture.h"
#include "distributions/distribstate.h"
#include "fitting/fitending.h"
#include "fitting/floatstore.h"
#include "fitting/mlcore.h"
#include "fitting/paramvector.h"
#include "modelscope.h"
#include "parameters/paramsdialog.h"
#include "parameters/store_snapshot.h"
#include "velocityfit_fixture.h"

namespace {

class PhysDomainFitTest : public VelocityFitTest {};

// A species of s −3 S floats from the bottom towards the meniscus. Started at −2.7 S, Marquardt-
// Levenberg takes s to −3 (within a few standard errors of the noise 0.01) instead of holding it
// at a bound of 0 that does not exist for s.
TEST_F(PhysDomainFitTest, FloatingSpeciesNegativeSReachesTheTruthWithMarquardtLevenberg) {
  W();
  const float sTrue = -3.0f;
  const std::vector<double> times = Times(10, 600, 400);
  grid_ = Load(SEDVELOCITY, times, 120, 6.0f, 1.0f / 120);
  SetComponents({1, 0, 0, 0});
  pfSed[1] = sTrue;
  pfDiffCoeff[1] = D;
  NoAlgebOpt = true;
  bAutoVaryConc = false;
  grid_->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  const int n = grid_->NDAT[grid_->NFILES];
  // Cleared at the bottom, the plateau near the meniscus.
  ASSERT_LT(grid_->ppAFit[grid_->NFILES][n - 2], 0.05f);
  ASSERT_GT(grid_->ppAFit[grid_->NFILES][n / 10], 0.5f);
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0.0f, sigma);
  auto x = WriteAndLoad(*grid_, times, "float", [&](int k, int i) { return c0 * grid_->ppAFit[k][i] + noise(gen); });
  x->ExperimentalNoise = sigma;
  Slot(*x, 1);
  CheckXpTypes();
  bAutoVaryConc = true;
  pfSed[1] = 0.9f * sTrue;
  piVarySed[1] = 1;
  piVaryDiffCoeff[1] = 0;
  ASSERT_EQ(ParameterLabels(), std::vector<std::string>{"s1"});
  bMarquardLevenbergMin = true;
  W().CmFitStart();
  bMarquardLevenbergMin = false;
  EXPECT_EQ(LastFitEnding().Text(), "");
  EXPECT_NEAR(pfSed[1], sTrue, 0.01);
}

}  // namespace

namespace {

// The production parameter vector (its rows, unpacking clamps and domains) under an objective
// of its own: points at x = 1..10 made by y = x k / v with v = truth, against the same y of the
// one floated quantity v as the model holds it.
struct CappedVectorProblem : fittest::LeastSquaresProblem {
  std::function<float()> stored;
  bool capped = true;  // false: the domains without the limits a run takes
  int Count() override { return SimValuesToOptiPars(0, nullptr); }
  void Pack(int n, float* v) override { SimValuesToOptiPars(n, v); }
  void Unpack(float* v) override {
    OptiParsToSimValues(v);
    par = {0.0f, stored()};
  }
  bool FitsAreDouble() override { return false; }
  void DerivativeSteps(int n, const double* v, double* out) override {
    MakeMLDPARAMS(n, const_cast<double*>(v));
    if (out != MLDPARAMS)
      for (int i = 1; i <= n; i++) out[i] = MLDPARAMS[i];
  }
  std::vector<EntryDomain> Domains() override {
    std::vector<EntryDomain> d = ProductionFitProblem().Domains();
    for (EntryDomain& e : d) {
      if (capped) continue;
      if (e.loCap) e.lo = -HUGE_VAL, e.answerAtLo = false, e.loCap = false;
      if (e.hiCap) e.hi = HUGE_VAL, e.answerAtHi = false, e.hiCap = false;
    }
    return d;
  }
  void Points(double k, double truth) {
    x.clear(), y.clear(), sigma.clear();
    for (int i = 1; i <= 10; ++i) {
      x.push_back(i);
      y.push_back(i * k / truth);
      sigma.push_back(1.0);
    }
    model = [k](double xi, const std::vector<float>& b) { return xi * k / b[1]; };
  }
};

const char* const kLimitMethods[] = {"simplex", "Marquardt-Levenberg", "annealing"};

struct CappedQuantity {
  const char* name;
  bool* model;
  std::function<void()> setup;  // floats the one quantity
  float* value;
  float start;    // the example's value
  double k;       // residuals of about 1000 at the start
  const char* label;
  float limit;    // the limit a run takes, beyond which the data drive it
  PhysDomain quantity;
  const char* runLabel;  // the stored check before a run names it so; "" when not checked here
};

class FitLimits : public ::testing::Test {
 protected:
  fittest::EngineState engine;
  StoreSnapshot keep;
  bool sa = bSimAnnealMin, ml = bMarquardLevenbergMin, svel = bXpContainSVELorDLS, auc = bXpContainAUCorDLS;
  float temperature = SATemperature;
  void SetUp() override { bXpContainSVELorDLS = bXpContainAUCorDLS = true; }
  void TearDown() override {
    bSimAnnealMin = sa;
    bMarquardLevenbergMin = ml;
    SATemperature = temperature;
    bXpContainSVELorDLS = svel;
    bXpContainAUCorDLS = auc;
  }
  // fit(q) for each quantity floated alone (every other fit flag cleared: a cleared float store
  // written back clears each flag owning a slot), under each of the first `methods` optimizers.
  void ForEachFit(int methods, const std::function<void(const CappedQuantity&)>& fit) {
    for (const CappedQuantity& q : Quantities()) {
      StoreSnapshot values;
      ModelScope model(q.model);
      InitializeFloatStore();
      RestoreWhatToFloat();
      q.setup();
      ASSERT_EQ(ParameterLabels(), std::vector<std::string>{q.label}) << q.name;
      for (int m = 0; m < methods; ++m) {
        SCOPED_TRACE(std::string(q.name) + ", " + kLimitMethods[m]);
        bMarquardLevenbergMin = m == 1;
        bSimAnnealMin = m == 2;
        SATemperature = m == 2 ? SAmaxTemp : 1.0f;
        fit(q);
      }
    }
  }
  // Fits q from `start` to points made by `truth`; the ending and the evaluations made.
  static FitEnding Fit(const CappedQuantity& q, float start, double truth, bool capped = true,
                       int* evaluations = nullptr) {
    *q.value = start;
    CappedVectorProblem p;
    p.capped = capped;
    p.stored = [&q] { return *q.value; };
    p.Points(q.k, truth);
    const FitEnding ending = OptimizeProblem(p, nullptr);
    if (evaluations) *evaluations = p.evaluations;
    return ending;
  }
  static std::vector<CappedQuantity> Quantities() {
    const auto species = [](bool masses, int* vary) {
      return [masses, vary] {
        bFitMandS = masses;
        for (int c = 1; c <= 4; ++c) {
          piComponentExist[c] = c == 1;
          piVaryConc[c] = piVarySed[c] = piVaryDiffCoeff[c] = 0;
        }
        pfDiffCoeff[1] = masses ? 57000.0f : 6.0f;
        pfSed[1] = 4.6f;
        *vary = 1;
      };
    };
    const float maxS = static_cast<float>(kMaxSedimentationS), maxM = static_cast<float>(kMaxMolarMass);
    return {
        {"species M", &bSpeciesAnalysis, species(true, &piVaryDiffCoeff[1]), &pfDiffCoeff[1], 57000.0f, 5.7e7,
         "D/M1", maxM, PhysDomain::MolarMass, "Species 1 M"},
        {"species s", &bSpeciesAnalysis, species(true, &piVarySed[1]), &pfSed[1], 4.6f, 4.6e3, "s1", maxS,
         PhysDomain::SedimentationCoefficient, "Species 1 s"},
        {"floating species s", &bSpeciesAnalysis, species(true, &piVarySed[1]), &pfSed[1], -4.6f, 4.6e3, "s1",
         -maxS, PhysDomain::SedimentationCoefficient, "Species 1 s"},
        {"monomer-dimer s2", &bMonoDimer, [] { VarySedDi = 1; }, &SedCoeffDi, 6.2f, 6.2e3, "s2", maxS,
         PhysDomain::SedimentationCoefficient, ""},
        {"A + B molar mass B", &bHetABC, [] { VaryMassB = 1; }, &AssocMassB, 57000.0f, 5.7e7, "molar mass B", maxM,
         PhysDomain::MolarMass, ""},
        {"A + B sAB", &bHetABC, [] { VarySHetAB = 1; }, &SHetAB, 6.5f, 6.5e3, "sAB", maxS,
         PhysDomain::SedimentationCoefficient, ""},
        {"c(s) f/f0", &bContinuousSDistribution, [] { iFitPriorFrictionalRatio = 1; }, &PriorFrictionalRatio, 1.2f,
         1.2e3, "frictional ratio", static_cast<float>(kMaxFrictionRatio), PhysDomain::SpeciesFrictionRatio, ""},
    };
  }
};

}  // namespace

// Data made by an s of twice 1e5 S (or -2e5 S), a molar mass of 2e12 g/mol or an f/f0 of 200,
// fitted from the example's values: every optimizer ends with the value on the limit a run
// takes, and the check before the next run takes the value. (The fits left 2e12 or -2e5 in the
// model, which the next run refused, and said nothing.) A limit of the program is no answer:
// the fit says it stopped there, not converged, in one box.
TEST_F(FitLimits, AFitDrivenBeyondTheLimitsARunTakesEndsOnThemNamingThem) {
  ForEachFit(3, [](const CappedQuantity& q) {
    auto& hb = plat::headless::defaultBackend();
    hb.clear();
    hb.setAutoAcknowledge(true);
    EXPECT_TRUE(Fit(q, q.start, 2.0 * q.limit).fitted);
    hb.setAutoAcknowledge(false);
    char said[200];
    std::snprintf(said, sizeof said, "stopped at the limit %g of %s (ended at %g): not converged",
                  static_cast<double>(q.limit), q.label, static_cast<double>(q.limit));
    EXPECT_EQ(LastFitEnding().Text(), said);
    int boxes = 0;
    for (const auto& e : hb.transcript()) boxes += e.kind == "messagebox";
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(*q.value, q.limit);
    EXPECT_TRUE(InPhysDomain(q.quantity, *q.value));
    if (*q.runLabel)
      for (const std::string& f : ModelConstantsFaults()) EXPECT_NE(f.rfind(q.runLabel, 0), 0u) << f;
  });
}

// Twin: the same quantities fitted to points their example values made, from 20 % off: each
// fit ends on the value that made the points with nothing said, at the very value and after
// the same evaluations as with the domains the fits had without the limits a run takes.
TEST_F(FitLimits, AnOrdinaryFitIsTheSameAsWithoutTheLimits) {
  ForEachFit(2, [](const CappedQuantity& q) {
    float ended[2];
    int evaluations[2];
    for (bool capped : {true, false}) {
      SetSeedSource(fittest::FixedSeed);
      ResetRandomGenerators();
      EXPECT_TRUE(Fit(q, 1.2f * q.start, q.start, capped, &evaluations[capped]).fitted);
      EXPECT_EQ(LastFitEnding().Text(), "");
      EXPECT_NEAR(*q.value, q.start, 1e-3 * std::fabs(q.start));
      ended[capped] = *q.value;
    }
    EXPECT_EQ(ended[0], ended[1]);
    EXPECT_EQ(evaluations[0], evaluations[1]);
  });
}

// The range of every other floated s, M, D and f/f0 row is its quantity's row of the table: the
// hybrid's species and segments, the non-participating species, the non-ideal species and the
// species' D, each ending on the limit a run takes as a bound an answer can lie beyond.
TEST_F(FitLimits, EveryFloatedSMDAndFrictionRatioRowHasItsQuantitysRange) {
  struct Saved {
    int fitM[MAXMIXCONTIDISC + 1], fitS[MAXMIXCONTIDISC + 1];
    bool ff0 = MCDfitff01, parti = bWithNonPartiSpec, mass = bFitNonPartiMass, sed = bFitNonPartiS,
         auc = bXpContainAUC;
    Saved() {
      std::copy(MCDfitM, MCDfitM + MAXMIXCONTIDISC + 1, fitM);
      std::copy(MCDfitS, MCDfitS + MAXMIXCONTIDISC + 1, fitS);
    }
    ~Saved() {
      std::copy(fitM, fitM + MAXMIXCONTIDISC + 1, MCDfitM);
      std::copy(fitS, fitS + MAXMIXCONTIDISC + 1, MCDfitS);
      MCDfitff01 = ff0, bWithNonPartiSpec = parti, bFitNonPartiMass = mass, bFitNonPartiS = sed;
      bXpContainAUC = auc;
    }
  } saved;
  const struct {
    bool* model;
    std::function<void()> setup;
    std::vector<std::string> labels;
    PhysDomain quantity[3];
  } cases[] = {
      {&bMixContiDisc,
       [] {
         MCDSpecExistArray[1] = MCDfitM[1] = MCDfitS[1] = 1;
         nMCDspecies1 = 10;
         MCDfitff01 = true;
       },
       {"MCDglobM1", "MCDglobS1", "MCDff01"},
       {PhysDomain::MolarMass, PhysDomain::SedimentationCoefficient, PhysDomain::SpeciesFrictionRatio}},
      {&bMonoDimer, [] { bWithNonPartiSpec = bFitNonPartiMass = bFitNonPartiS = true; },
       {"Mw non-part. species", "s non-part. species"},
       {PhysDomain::MolarMass, PhysDomain::GridSedimentation}},  // the s of its clamp: 0 or more
      {&bNonIdealSedimentation,
       [] {
         bXpContainAUC = true;
         VarykcdepDiffcoeff = VarykcdepSedcoeff = 1;
       },
       {"D", "ks"},
       {PhysDomain::DiffusionCoefficient, PhysDomain::SedimentationCoefficient}},
      {&bSpeciesAnalysis,
       [] {
         bFitMandS = false;
         piComponentExist[1] = piVaryDiffCoeff[1] = 1;
       },
       {"D/M1"},
       {PhysDomain::DiffusionCoefficient}},
  };
  for (const auto& c : cases) {
    StoreSnapshot values;
    ModelScope model(c.model);
    InitializeFloatStore();
    RestoreWhatToFloat();
    c.setup();
    const std::vector<std::string> labels = ParameterLabels();
    ASSERT_EQ(labels, c.labels);
    const std::vector<ParameterRange> ranges = ParameterRanges();
    ASSERT_EQ(ranges.size(), labels.size() + 1);
    for (size_t k = 1; k < ranges.size(); ++k) {
      SCOPED_TRACE(labels[k - 1]);
      const PhysRange want = PhysDomainRange(c.quantity[k - 1]);
      EXPECT_EQ(ranges[k].lo, static_cast<float>(want.lo));
      EXPECT_EQ(ranges[k].hi, static_cast<float>(want.hi));
      EXPECT_TRUE(ranges[k].hiCap && ranges[k].answerAtHi);
      EXPECT_EQ(ranges[k].loCap, want.loCap);
    }
  }
}
