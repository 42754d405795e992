// How a fit that did not converge ends: a fit that evaluated no point successfully or whose
// chi-square never changed says so, a numerical failure inside a fit ends it at its best point
// with the routine's reason, the note of a limit names the value the model holds, and the
// error analyses started from such a point say that it is not a converged fit.
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "evaluation/sedeqnonideal.h"
#include "evaluation/svkinetix.h"
#include "experiments/xpresulttext.h"
#include "fitfixture.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/montecarlo.h"
#include "kit/nrutil.h"
#include "parameters/store_snapshot.h"
#include "heterofit_fixture.h"
#include "platform/headless/headless.h"
#include "platform/ui/window.h"
#include "resources/commandids.h"

bool MLMonteCarlo(ZEZIWindow* pWind, long nsims, float confidencelevel, char* datastoredir, bool buseprev);

namespace {

using fittest::LeastSquaresProblem;

plat::headless::HeadlessBackend& Hb() { return plat::headless::defaultBackend(); }

// The texts of the message boxes shown since the last clear, but the solver's own warnings.
std::vector<std::string> ShownBoxes() {
  std::vector<std::string> out;
  for (const auto& e : Hb().transcript())
    if (e.kind == "messagebox" && e.caption != "DISCRETIZATION ERROR") out.push_back(e.caption + ": " + e.text);
  return out;
}

int Count(const std::vector<std::string>& boxes, const std::string& part) {
  int n = 0;
  for (const auto& b : boxes) n += b.find(part) != std::string::npos;
  return n;
}

struct Method {
  const char* name;
  bool ml, annealing;
};
const Method kMethods[] = {{"simplex", false, false}, {"Marquardt-Levenberg", true, false}, {"annealing", false, true}};

void Choose(const Method& m) {
  bMarquardLevenbergMin = m.ml;
  bSimAnnealMin = m.annealing;
  SATemperature = m.annealing ? SAmaxTemp : 1.0f;
}

// Whether an entry sits on a bound of its domain, the rule every optimizer's ending is judged
// by: a thousandth of a finite domain's width; on an open-ended one, five decades nearer the
// bound than its start (a D/M that a wild start of 8e5 left at 300 is a value, not a limit; a
// molar mass it left at 1.3 g/mol is on the limit).
TEST(EntryOnBound, OnlyAnEntryThatSitsOnItsBoundIsOnIt) {
  const double inf = HUGE_VAL;
  struct Case { EntryDomain d; double v, start; bool on; double bound; const char* why; };
  const Case cases[] = {
      {{0, 1, "fraction"}, 0.0, 0.1, true, 0, "a fraction at 0"},
      {{0, 1, "fraction"}, 0.9995, 0.5, true, 1, "within a thousandth of 1"},
      {{0, 1, "fraction"}, 0.002, 0.5, false, 0, "two thousandths off"},
      {{0, inf, "D/M2"}, 303.714, 8e5, false, 0, "the wild start's end"},
      {{0, inf, "M2"}, 0.3, 8e5, true, 0, "six decades down"},
      {{0, inf, "M2"}, 1.286, 8e5, true, 0, "five decades down"},
      {{0, inf, "M2"}, 9.0, 8e5, false, 0, "short of five decades"},
      {{0, inf, "c"}, 0.0, 0.0, true, 0, "started and ended on 0"},
      {{0, inf, "c"}, 1e-9, 1e-9, false, 0, "a small value that did not move"},
      {{1, inf, "f/f0"}, 1.0, 1.5, true, 1, "f/f0 at 1"},
      {{1, inf, "f/f0"}, 1.01, 1.5, false, 1, "f/f0 near 1"},
      {{-inf, inf, "s"}, 0.0, 3.0, false, 0, "signed"},
      {{0, inf, "M2"}, -1.0, 1.0, true, 0, "beyond the bound"},
  };
  for (const Case& c : cases) {
    double bound = -7;
    EXPECT_EQ(EntryOnBound(c.d, c.v, c.start, &bound), c.on) << c.why;
    if (c.on) EXPECT_EQ(bound, c.bound) << c.why;
  }
}

class FitEndingsEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    Hb().clear();
    Hb().setAutoAcknowledge(true);
    nSANumberOfTemps = 2;
    nSAItMax = 40;
    bOptiTmpSave = false;
  }
  void TearDown() override {
    bMarquardLevenbergMin = bSimAnnealMin = false;
    SATemperature = 1.0f;
    Hb().setAutoAcknowledge(false);
    Hb().clear();
  }
  fittest::EngineState engine_;
  fittest::LineData line_;
};

// Each optimizer on the weighted straight line: a model that does not depend on its
// parameters, one that no point can evaluate (NaN), and the line started at its least-squares
// solution. The first two end "not converged" with their reason in one box and in the note
// of the last fit (Marquardt-Levenberg, also as annealing's last stage, by its curvature); a
// fit from the solution, which may well end exactly at its start, ends without either.
TEST_F(FitEndingsEngine, AFitThatLearntNothingSaysSoAndOneFromTheMinimumDoesNot) {
  struct Case {
    const char* name;
    std::function<double(double, const std::vector<float>&)> model;  // null: the line
    bool atSolution;
    const char* says;  // nullptr: by the method (flat), or converged (at the solution)
  };
  const Case cases[] = {
      {"flat", [](double, const std::vector<float>&) { return 1.0; }, false, nullptr},
      {"no value", [](double, const std::vector<float>&) { return std::nan(""); }, false,
       "evaluated no point successfully"},
      {"at the solution", nullptr, true, nullptr}};
  for (const Method& m : kMethods)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ", " + c.name);
      Choose(m);
      LeastSquaresProblem p;
      line_.Install(p, c.atSolution ? static_cast<float>(line_.a) : 3.0f,
                    c.atSolution ? static_cast<float>(line_.b) : -2.0f);
      if (c.model) p.model = c.model;
      Hb().clear();
      Hb().setAutoAcknowledge(true);
      OptimizeProblem(p, nullptr);
      const char* says = c.says;
      if (!says && !c.atSolution)
        says = m.ml || m.annealing ? "never moved from its start: the fitted points do not change with any parameter"
                    : "found the same chi-square at every point it evaluated";
      if (says) {
        EXPECT_NE(LastFitEnding().Text().find(says), std::string::npos) << LastFitEnding().Text();
        EXPECT_NE(LastFitEnding().Text().find("not converged"), std::string::npos);
        EXPECT_EQ(Count(ShownBoxes(), says), 1);
      } else {
        EXPECT_EQ(LastFitEnding().Text(), "");
        EXPECT_EQ(Count(ShownBoxes(), "not converged"), 0);
      }
    }
}

// A numerical failure (nrerror's exception) part way through each optimizer, in annealing's
// final Marquardt-Levenberg stage too: the fit ends at the best point it evaluated, says why
// with the routine's text, leaves no optimization running, and the next fit runs to the
// solution.
TEST_F(FitEndingsEngine, ANumericalFailureEndsTheFitAtItsBestPoint) {
  int failed = 0;
  for (const Method& m : kMethods)
    for (const int at : {2, 9, 60}) {
      SCOPED_TRACE(std::string(m.name) + ", failure at evaluation " + std::to_string(at));
      Choose(m);
      LeastSquaresProblem p;
      line_.Install(p, 3.0f, -2.0f);
      const auto honest = p.f;
      float best = 1e30f;
      std::vector<float> bestpar;
      int n = 0;
      p.f = [&](const std::vector<float>& q) {
        if (++n == at) nrerror("Singular matrix in routine ludcmp");
        const float v = honest(q);
        if (v < best) best = v, bestpar = q;
        return v;
      };
      Hb().clear();
      Hb().setAutoAcknowledge(true);
      const bool fitted = OptimizeProblem(p, nullptr).fitted;
      if (n < at) continue;  // the fit ended before
      ++failed;
      EXPECT_FALSE(fitted);
      ASSERT_FALSE(bestpar.empty());
      EXPECT_EQ(p.par[1], bestpar[1]);
      EXPECT_EQ(p.par[2], bestpar[2]);
      EXPECT_NE(
          LastFitEnding().Text().find("stopped on a numerical failure (Singular matrix in routine ludcmp) at the best point "
                                "so far: not converged"),
          std::string::npos)
          << LastFitEnding().Text();
      EXPECT_FALSE(bInOptimization);
      EXPECT_FALSE(JUMPOUT);
      // The optimizers' state was released: the next fit starts and ends as any other.
      p.f = honest;
      p.par = {0, 3.0f, -2.0f};
      Hb().clear();
      Hb().setAutoAcknowledge(true);
      EXPECT_TRUE(OptimizeProblem(p, nullptr).fitted);
      EXPECT_EQ(LastFitEnding().Text(), "");
      EXPECT_NEAR(p.par[1], line_.a, 0.05);
      EXPECT_NEAR(p.par[2], line_.b, 0.05);
    }
  EXPECT_GE(failed, 7);
}

// ---- through the whole program ----

class FitEndings : public HeteroFitTest {
 protected:
  void TearDown() override {
    bFitMandS = false;
    HeteroFitTest::TearDown();
  }
  // Runs a command as the window does (a failure that abandons it is caught there), boxes
  // acknowledged; returns the boxes it showed.
  std::vector<std::string> Run(int id) {
    Hb().clear();
    Hb().setAutoAcknowledge(true);
    plat::DispatchCommand(W(), id);
    return ShownBoxes();
  }
  std::string ResultLine() {
    xs_.front()->MakeDisplayStringsGlobal();
    return XpResult.line[kNitLine];
  }
  // The experiment of OffsetExperiment, log K and s of AB floated, Marquardt-Levenberg.
  void HeteroExperiment() {
    ASSERT_TRUE(OffsetExperiment(0.3f));
    VarylogHetKa = VarySHetAB = 1;
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    bMarquardLevenbergMin = true;
  }
  std::string CovarianceReport() {
    std::string report;
    MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report);
    return report;
  }
};

// Started at a million times s and M (from a store: no dialog takes that s), the velocity
// experiment's boundary would leave the grid at once and every evaluation fail. The s is outside
// the range a stored s has as much as a typed one: either optimizer and the covariance matrix
// refuse before evaluating anything, naming s, and the parameters stay as they were. (A fit
// whose every evaluation fails ends saying so: FitEndingsEngine.)
TEST_F(FitEndings, AFitFromAnSBeyondItsRangeIsRefusedNamingItAndTheCovarianceToo) {
  xs_.push_back(MakeExperiment(Times(8, 600, 600), 100));
  bFitMandS = true;
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    bMarquardLevenbergMin = ml;
    pfSed[1] = 1e6f * 1.2f * s, pfDiffCoeff[1] = 1e6f * 60000.0f;
    const std::string named = "cannot run with its parameters:\n  Species 1 s = 4.8e+06: must be from -100000 to 100000 S";
    const auto boxes = Run(CM_FITSTART);
    EXPECT_EQ(Count(boxes, named), 1) << ::testing::PrintToString(boxes);
    EXPECT_EQ(Count(boxes, "NOISE"), 0) << ::testing::PrintToString(boxes);
    EXPECT_EQ(pfSed[1], 1e6f * 1.2f * s);
    const auto cov = Run(CM_COVARMAT);
    EXPECT_EQ(Count(cov, named), 1) << ::testing::PrintToString(cov);
  }
}

// log K entered as 1e300 once reached Marquardt-Levenberg, whose trial at the clamp met a
// singular matrix in the baseline solve and abandoned the command with the trial value left in
// place. The model's constants are now checked before the fit: it is refused naming log K,
// nothing is evaluated or changed. (A numerical
// failure inside a fit is ended at its best point: FitEndingsEngine.)
TEST_F(FitEndings, ALogKOfNoValueIsRefusedBeforeTheFitInsteadOfEndingInASingularMatrix) {
  ASSERT_NO_FATAL_FAILURE(HeteroExperiment());
  logHetKa = static_cast<float>(1e300);
  const auto boxes = Run(CM_FITSTART);
  EXPECT_EQ(Count(boxes, "Singular matrix"), 0) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Count(boxes, "log(Ka) = inf"), 1) << ::testing::PrintToString(boxes);
  EXPECT_EQ(Count(boxes, "NOISE"), 0);
  EXPECT_TRUE(std::isinf(logHetKa));
  EXPECT_FALSE(bInOptimization);
}

// A fit that a key stopped is no converged fit: the covariance report and Monte Carlo started
// at the point it ended at say so, once; once the parameters change, they say it no more.
TEST_F(FitEndings, TheErrorAnalysesStartedWhereAFitStoppedShortSaySo) {
  ASSERT_NO_FATAL_FAILURE(HeteroExperiment());
  logHetKa = 5.8f;
  Hb().clear();
  Hb().setAutoAcknowledge(true);
  Hb().injectKeyAtPoll(2, ' ');
  plat::DispatchCommand(W(), CM_FITSTART);
  ASSERT_EQ(LastFitEnding().kind, FitEndKind::Key) << LastFitEnding().Text();

  const std::string start = "the start point is not a converged fit (STOPPED by a key";
  EXPECT_NE(CovarianceReport().find(start), std::string::npos);
  Hb().clear();
  Hb().setAutoAcknowledge(true);
  Hb().expectMessageBox("randomize starting point", plat::IDNO);
  Hb().expectMessageBox("show residuals", plat::IDNO);
  std::string path = appdir_ + "mc.dat";
  ASSERT_TRUE(MLMonteCarlo(&W(), 1, 0.68f, path.data(), false));
  EXPECT_EQ(Count(ShownBoxes(), start), 1) << ::testing::PrintToString(ShownBoxes());

  logHetKa += 0.01f;  // the parameters are no longer the point the fit ended at
  EXPECT_EQ(CovarianceReport().find("not a converged fit"), std::string::npos);
}

// Marquardt-Levenberg from an s of the complex entered as -6.5, which the model holds as 6.5
// (the value that made the data): the fit starts where the model is, inside the domain that
// ends at 0, rather than being held at that limit while the model holds +6.5. It converges on
// the value that made the data, with no limit named.
TEST_F(FitEndings, AnSValueEnteredNegativeStartsTheFitAtTheValueTheModelHolds) {
  ASSERT_NO_FATAL_FAILURE(HeteroExperiment());
  logHetKa = 5.8f;
  SHetAB = -6.5f;
  const auto boxes = Run(CM_FITSTART);
  EXPECT_EQ(Count(boxes, "stopped at the limit"), 0) << ::testing::PrintToString(boxes);
  EXPECT_EQ(LastFitEnding().Text().find("limit"), std::string::npos) << LastFitEnding().Text();
  EXPECT_NEAR(SHetAB, 6.5f, 0.1f);
  EXPECT_NEAR(logHetKa, 6.0f, 0.2f);
}

// Data of A alone fitted as A + B with B's loading floated: the loading ends on its floor 0,
// where the data push it, with one note by either optimizer: no "undetermined" beside it, and
// the covariance report gives it an error, since its derivative is taken over a step that the
// data register. Twin: log koff, which no complex makes felt, stays "(no effect)".
TEST_F(FitEndings, AnAbsentLoadingEndsOnItsBoundWithOneNoteAndAnError) {
  ASSERT_TRUE(OffsetExperiment(0.3f, 0.0f));
  VarylogHetKa = VarySHetAB = 0;
  VaryCtotHetB = 1;
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    bMarquardLevenbergMin = ml;
    xs_.front()->pLocalConcentrations[2] = 0.5e-6f;
    Run(CM_FITSTART);
    EXPECT_EQ(LastFitEnding().Text(), "ctot B (xp 1) at its limit 0 (the data favour a value beyond it)");
    EXPECT_EQ(xs_.front()->pLocalConcentrations[2], 0.0f);
    VarylogHetkoff = 1;
    const std::string report = CovarianceReport();
    VarylogHetkoff = 0;
    const auto err = ReportedErrors(report);
    EXPECT_GT(err.count("ctot B (xp 1)") ? err.at("ctot B (xp 1)") : 0.0, 0.0) << report;
    EXPECT_NE(report.find("(no effect)"), std::string::npos) << report;
  }
  VaryCtotHetB = 0;
}

// One non-ideal species at sedimentation equilibrium (the monomer-dimer model with the dimer
// switched off) on two scans at 12 000 and 18 000 rpm, made with M 50 000 and a second virial
// coefficient B of 2 ml/g at reference loading cref with Gaussian noise, the signal about 0.6 OD
// at the reference radius whatever the loading; fitted from B = 0.5 with M and the loadings
// floated.
class VirialFitEndings : public FitEndings {
 protected:
  void TearDown() override {
    bWithEqNonIdeality = false;
    FitEndings::TearDown();
  }
  void FitFromHalf(float cref, bool ml) {
    W();
    bNonInteract = bSpeciesAnalysis = false;
    bMonoDimer = true;
    bWithEqNonIdeality = true;
    bAutoVaryConc = false;
    VarylogKaMoDi = 0, logKaMoDi = HomoAssocKa = -5, ihomoassocn = 2;
    AssocMassA = 50000, EqSecondVirialB = 2;
    auto x = Load(SEDEQUILIBRIUM, {30000, 30600}, 120, 6.85f, 0.0025f, 15000, 'P', 0.0f, {12000, 18000});
    x->Centerpiece = DOUBLESECTOR;
    x->XPCurrentComponent = 1;
    x->xExtinctionCoeffA = 0.5f / cref, x->Pathlength = 1.2f, x->xConcentrationFactor = 1.0f;
    SimMeniscus = x->Meniscus, SimBottom = x->Bottom;
    for (int k = 1; k <= x->NFILES; ++k) {
      x->ppMultiLocalConcentrations[k][1] = cref;
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
    }
    NonidealSedEqCalculateHomoAssocInveq(x.get());
    std::mt19937 gen(3);
    std::normal_distribution<float> noise(0.0f, 0.005f);
    for (int k = 1; k <= x->NFILES; ++k) {
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAData[k][i] = x->ppAFit[k][i] + noise(gen);
      x->ppMultiLocalConcentrations[k][1] = 0.9f * cref;
    }
    x->ExperimentalNoise = 0.005f;
    x->MakeCommonDataAvgs();
    Slot(*x, 1);
    xs_.clear();
    xs_.push_back(std::move(x));
    CheckXpTypes();
    AssocMassA = 55000, EqSecondVirialB = 0.5f;
    VaryEqSecondVirialB = VaryMassA = VaryCtotHetA = 1;
    bMarquardLevenbergMin = ml;
    Run(CM_FITSTART);
  }
  StoreSnapshot store_;
  ModelScope model_{nullptr};
};

// B = 2 ml/g at a reference loading of 0.1 mM, where the data fix B to +-1.6: either optimizer
// ends at the optimum with nothing to say, although B's error exceeds a quarter of its value.
// Twin: the same signal from a loading 10^4 times lower, where no B within its physical range
// has an effect the data can see: B is named undetermined.
TEST_F(VirialFitEndings, AVirialCoefficientTheDataFixNearZeroIsNotNamedOneTheyCannotSeeIs) {
  for (const bool ml : {false, true})
    for (const float cref : {1e-4f, 1e-8f}) {
      SCOPED_TRACE(std::string(ml ? "Marquardt-Levenberg" : "simplex") + ", cref " + std::to_string(cref));
      FitFromHalf(cref, ml);
      const std::string ending = LastFitEnding().Text(), line = ResultLine();
      EXPECT_NEAR(CalculateReducedChiSquare(), 1.064, 0.001);  // the one minimum of the four fits
      EXPECT_NEAR(AssocMassA, 50000, 500);
      if (cref > 1e-6f) {
        EXPECT_EQ(ending, "");
        EXPECT_EQ(line.find("--"), std::string::npos) << line;
        EXPECT_NEAR(EqSecondVirialB, 2.0f, 0.5f);
      } else {
        EXPECT_NE(ending.find("left undetermined by the data: EqSecondVirialB"), std::string::npos) << ending;
        EXPECT_NE(line.find("-- left undetermined by the data: EqSecondVirialB"), std::string::npos) << line;
      }
    }
}

}  // namespace
