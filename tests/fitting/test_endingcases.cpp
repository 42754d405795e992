// How fits of generated data end through Global Fit (the cases of bench/endingcases.h, which
// bench_endings classes at large): a fit either ends at the optimum of its data, or says that it
// did not; an entry on a bound is a converged answer only where the data push it beyond by
// little; a program limit is never an answer; annealing without a final stage that spends its
// budget ends at its best point saying so.
//
// "At the optimum" is the rule of the benchmark: the total chi-square within half a unit of the
// optimum's, in units of the optimum's variance.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../bench/endingcases.h"
#include "fitting/fitending.h"
#include "fitting/fitfixture.h"
#include "fitting/velocityfit_fixture.h"
#include "modelscope.h"
#include "parameters/store_snapshot.h"

namespace {

class EndingCases : public VelocityFitTest {
 protected:
  void SetUp() override {
    VelocityFitTest::SetUp();
    keep_ = {SAmaxTemp, SATemperature, nSANumberOfTemps, nSAItMax, bSAFinalML, bSAFinalSimplex};
  }
  void TearDown() override {
    ClearRandomSeed();
    bMarquardLevenbergMin = bSimAnnealMin = false;
    SAmaxTemp = keep_.tmax, SATemperature = keep_.t, nSANumberOfTemps = keep_.temps, nSAItMax = keep_.its;
    bSAFinalML = keep_.ml, bSAFinalSimplex = keep_.simplex;
    bFitMandS = false;
    bSedEqMassConservation = false;
    for (int e = 1; e <= 3; ++e) ppAllExperiments[e] = nullptr;
    cells_.clear();
    VelocityFitTest::TearDown();
    std::filesystem::remove_all(benchvel::Folder());
  }
  static void Method(bool ml) {
    bMarquardLevenbergMin = ml;
    bSimAnnealMin = false;
    SATemperature = 1.0f;
  }
  // Global Fit as the window runs it (the generators at the tests' seed); the boxes it showed.
  std::string GlobalFit() {
    endcases::Hb().clear();
    endcases::Hb().setAutoAcknowledge(true);
    W().CmFitStart();
    std::string boxes;
    for (const auto& e : endcases::Hb().transcript())
      if (e.kind == "messagebox") boxes += e.caption + ": " + e.text + "\n";
    return boxes;
  }
  // A + B at equilibrium (the generator's three cells) with log K, both masses and every cell's
  // loadings floated, fitted by Marquardt-Levenberg from the generator's values: its reduced
  // chi-square (*n: the points it divides by) and its point (*optimum).
  double EquilibriumOptimum(long* n, std::vector<float>* optimum) {
    cells_ = endcases::MakeEquilibriumAB(&W(), {});
    VarylogHetKa = VaryMassA = VaryMassB = VaryCtotHetA = VaryCtotHetB = 1;
    Method(true);
    GlobalFit();
    const double chi = Chi(n);
    *optimum = Point();
    return chi;
  }
  // The reduced chi-square where the fit ended, and the number of points it divides by.
  double Chi(long* n = nullptr) {
    EvaluateAllExperiments(&W());
    const double chi = CalculateReducedChiSquare();
    if (n) *n = CExperiment::nglobresapp;
    return chi;
  }
  // The packed parameters of the fit; Point(v) puts them back.
  static std::vector<float> Point() {
    FitProblem& fp = ProductionFitProblem();
    std::vector<float> v(fp.Count() + 1);
    fp.Pack(fp.Count(), v.data());
    return v;
  }
  static void Point(std::vector<float> v) { ProductionFitProblem().Unpack(v.data()); }
  // The distance of a reduced chi-square from the optimum's in units of total chi-square,
  // scaled by the optimum's variance.
  static double Units(double chi, double opt, long n) { return (chi - opt) * static_cast<double>(n) / std::max(1.0, opt); }

  // The titration of the cases (log K 5, -12 kcal/mol, c = 3, 2 % noise, +40 cal/mol of
  // baseline), its table stating the cell `stated` times the true one, loaded with the baseline
  // floated from 0; log K, the enthalpy and the incompetent fraction of A floated.
  void Titration(double stated = 1.0, double noise = 0.02) {
    endcases::Titration t;
    t.stated = stated, t.noise = noise;
    ASSERT_TRUE(endcases::LoadTitration(&W(), t, "titration.dat", true, false));
    endcases::FloatNothing();
    VarylogHetKa = VaryHetEnthalpyAB = VaryIncompetentFractA = 1;
  }
  // Starts the titration's fit from log K 4.5, -10 kcal/mol and the fraction f, the baseline 0.
  static void TitrationStart(float f) {
    logHetKa = 4.5f, HetEnthalpyAB = -10.0f, IncompetentFractA = f;
    ppAllExperiments[1]->ITCBaseline = 0;
  }
  // The titration's fit from the fraction f by either optimizer; the boxes it showed.
  std::string FitTitration(float f, bool ml) {
    TitrationStart(f);
    Method(ml);
    return GlobalFit();
  }

  struct {
    float tmax, t;
    int temps, its;
    bool ml, simplex;
  } keep_{};
  StoreSnapshot store_;
  ModelScope model_{nullptr};
  std::vector<std::unique_ptr<CExperiment>> cells_;
};

// A titration with its baseline and slope floated (log K 5, c = 3): the default simplex, at
// several seeds and from below and above the optimum, ends at the optimum (the lowest of the
// fits, within half a unit of chi-square) or says "not converged".
TEST_F(EndingCases, ATitrationWithBaselineAndSlopeFloatedEndsAtTheOptimumOrSaysSo) {
  endcases::Titration t;
  t.slope = 0.03;
  ASSERT_TRUE(endcases::LoadTitration(&W(), t, "titration.dat", true, true));
  endcases::FloatNothing();
  VarylogHetKa = VaryHetEnthalpyAB = 1;
  ASSERT_TRUE(ppAllExperiments[1]->VaryITCBaseline);
  struct Result {
    double chi;
    bool converged;
    std::string text;
  };
  std::vector<Result> results;
  long n = 0;
  for (const unsigned seed : {1u, 2u, 3u})
    for (const float logK : {4.0f, 6.0f}) {
      logHetKa = logK, HetEnthalpyAB = logK < 5 ? -10.0f : -14.0f;
      ppAllExperiments[1]->ITCBaseline = 0, ppAllExperiments[1]->ITCBaselineSlope = 0;
      Method(false);
      SetRandomSeed(seed);
      GlobalFit();
      ClearRandomSeed();
      const FitEnding& ending = LastFitEnding();
      results.push_back({Chi(&n), ending.Converged(), ending.Text()});
    }
  double opt = HUGE_VAL;
  for (const Result& r : results) opt = std::min(opt, r.chi);
  for (const Result& r : results) {
    if (r.converged)
      EXPECT_LE(Units(r.chi, opt, n), 0.5) << r.text << ": reduced chi-square " << r.chi << ", optimum " << opt;
    else
      EXPECT_NE(r.text.find("not converged"), std::string::npos) << r.text;
  }
}

const std::string kFractionNote = "incomp A fraction at its limit 0 (the data favour a value beyond it)";

// The protein fully active (its incompetent fraction truly 0), the data push the fraction a
// little below 0: from a fraction of 0.01 either optimizer ends at the optimum, on the bound,
// converged with its one note. (The optimum: the simplex's ending from there.)
TEST_F(EndingCases, AFractionTrulyZeroEndsConvergedOnItsBoundWithOneNote) {
  ASSERT_NO_FATAL_FAILURE(Titration());
  double opt = 0;
  long n = 0;
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    const std::string boxes = FitTitration(0.01f, ml);
    const FitEnding& ending = LastFitEnding();
    EXPECT_EQ(ending.kind, FitEndKind::ConvergedOnBound) << ending.Text();
    EXPECT_EQ(ending.Text(), kFractionNote);
    EXPECT_EQ(boxes, "");
    EXPECT_NEAR(IncompetentFractA, 0.0f, 1e-4f);
    const double chi = Chi(&n);
    if (!ml) opt = chi;
    else EXPECT_LE(Units(chi, opt, n), 0.5) << "reduced chi-square " << chi << ", simplex " << opt;
  }
}

// Marquardt-Levenberg started with the fraction on its bound 0 once stopped 23 units of
// chi-square above the optimum (the baseline near +55 cal/mol where the optimum has +365),
// converged with only the bound's note. It must reach the optimum or say "not converged".
TEST_F(EndingCases, MarquardtLevenbergFromTheFractionOnItsBoundReachesTheOptimumOrSaysSo) {
  ASSERT_NO_FATAL_FAILURE(Titration());
  TitrationStart(0.01f);
  Method(false);
  GlobalFit();
  long n = 0;
  const double opt = Chi(&n);
  TitrationStart(0.0f);
  Method(true);
  const std::string boxes = GlobalFit();
  const double chi = Chi();
  const std::string text = LastFitEnding().Text();
  EXPECT_TRUE(Units(chi, opt, n) <= 0.5 || text.find("not converged") != std::string::npos)
      << "reduced chi-square " << chi << " where the optimum has " << opt << " (" << Units(chi, opt, n)
      << " units), ending \"" << text << "\", baseline " << ppAllExperiments[1]->ITCBaseline;
}

// The cell stated 40 % below the concentration that made the heats: no fraction of incompetent
// A can describe them (the fraction ends on 0, the reduced chi-square 2.3 over 25 injections
// weighted by their true noise). The fit must say that it does not describe the data (a misfit,
// not converged) and never blame the noise.
TEST_F(EndingCases, ACellStatedFortyPercentLowIsAMisfitNotNoise) {
  ASSERT_NO_FATAL_FAILURE(Titration(0.6));
  TitrationStart(0.01f);
  Method(false);
  const std::string boxes = GlobalFit();
  const FitEnding& ending = LastFitEnding();
  EXPECT_EQ(boxes.find("NOISE"), std::string::npos) << boxes;
  EXPECT_EQ(boxes.find("(its noise is correlated"), std::string::npos) << boxes;
  EXPECT_TRUE(ending.kind == FitEndKind::Misfit || !ending.Converged()) << ending.Text() << "\n" << boxes;
  EXPECT_NE(ending.Text(), kFractionNote);
}

// Stated 3 % low with noise of 0.3 % of the first heat, the data lie some 57 units of
// chi-square beyond the bound (against the fit with the cell corrected to its true value): the
// ending must not be the bound's note alone.
TEST_F(EndingCases, ACellStatedThreePercentLowFarBeyondTheBoundIsNotTheBoundNoteAlone) {
  ASSERT_NO_FATAL_FAILURE(Titration(0.97, 0.003));
  // The cell corrected: the model of the data, whose chi-square the bound is measured against.
  ppAllExperiments[1]->ITCCellConcCorrFactor = 1.0f / 0.97f;
  TitrationStart(0.01f);
  Method(false);
  GlobalFit();
  long n = 0;
  const double free = Chi(&n);
  ppAllExperiments[1]->ITCCellConcCorrFactor = 1.0f;
  TitrationStart(0.01f);
  const std::string boxes = GlobalFit();
  const double bound = Chi();
  ASSERT_GT(Units(bound, free, n), 40.0) << "the data no longer lie far beyond the bound";
  const FitEnding& ending = LastFitEnding();
  EXPECT_FALSE(ending.kind == FitEndKind::ConvergedOnBound && ending.Text() == kFractionNote)
      << Units(bound, free, n) << " units beyond the bound, and the ending is its note alone\n" << boxes;
}

// Equilibrium data of one species whose molar mass is 2 % above 1e12 g/mol, the limit a run
// takes: Marquardt-Levenberg from 5e11 ends on the limit, which the data push it beyond (reduced
// chi-square 2.7). A program limit is never an answer: not converged, "stopped at the limit".
TEST_F(EndingCases, AMolarMassPushedPastTheProgramLimitIsNotConverged) {
  cells_.push_back(endcases::MakeEquilibriumSpecies(&W(), 1.02e12f, {2.0f, 3.0f, 4.0f}));
  pfDiffCoeff[1] = 5e11f;
  Method(true);
  const std::string boxes = GlobalFit();
  const FitEnding& ending = LastFitEnding();
  EXPECT_EQ(pfDiffCoeff[1], 1e12f);
  EXPECT_FALSE(ending.Converged()) << ending.Text();
  EXPECT_NE(ending.Text().find("stopped at the limit"), std::string::npos) << ending.Text();
  EXPECT_NE(ending.Text().find("not converged"), std::string::npos) << ending.Text();
}

// Twin: the same data made with 0.9e12 g/mol, inside the limit, end at it converged with
// nothing to say.
TEST_F(EndingCases, AMolarMassInsideTheProgramLimitConverges) {
  cells_.push_back(endcases::MakeEquilibriumSpecies(&W(), 0.9e12f, {2.0f, 3.0f, 4.0f}));
  pfDiffCoeff[1] = 5e11f;
  Method(true);
  const std::string boxes = GlobalFit();
  EXPECT_EQ(LastFitEnding().Text(), "") << boxes;
  EXPECT_NEAR(pfDiffCoeff[1], 0.9e12f, 0.05e12f);
}

// A + B at equilibrium (three cells at three speeds, log K 5; log K, both masses and the six
// loadings floated): from log K 1.5 and 2.5 a fit that reaches the optimum never names log K
// undetermined. The simplex from 1.5 at the program's seed 3 did, at the optimum: here after its
// cap and a polish that reached it (log K and five loadings named, "the residuals are systematic
// there: not converged"); in the benchmark, from the true loadings, as a converged fit (+-116).
// Twin: with B absent from the data log K has no effect, and is named undetermined.
TEST_F(EndingCases, AnEquilibriumFitFromFarBelowAtTheOptimumNamesNoLogKUndetermined) {
  long n = 0;
  std::vector<float> optimum;
  const double opt = EquilibriumOptimum(&n, &optimum);
  const struct {
    unsigned seed;
    float start;
  } fits[] = {{3, 1.5f}, {1, 2.5f}};
  for (const auto& [seed, start] : fits) {
    SCOPED_TRACE("simplex at seed " + std::to_string(seed) + " from log K " + std::to_string(start));
    Point(optimum);
    logHetKa = start, AssocMassA = 36000, AssocMassB = 40000;
    Method(false);
    SetRandomSeed(seed);
    GlobalFit();
    ClearRandomSeed();
    if (Units(Chi(), opt, n) > 0.5) continue;  // off the optimum: judged elsewhere
    EXPECT_EQ(LastFitEnding().Text().find("undetermined"), std::string::npos) << LastFitEnding().Text();
  }
}

// A + B at equilibrium (three cells at three speeds, log K 5) fitted by the simplex from log K 2.5
// with one cell's loadings of A and B traded (their signal kept): at the program's seed 2 it
// stops far above the optimum with that cell's residuals following a curve along its scans (a
// false minimum, the overall reduced chi-square below 4). It must say so; at seed 1 the same
// start reaches the optimum and ends clean.
TEST_F(EndingCases, AFalseMinimumIsSaidTheOptimumBesideItEndsClean) {
  long n = 0;
  std::vector<float> optimum;
  const double opt = EquilibriumOptimum(&n, &optimum);
  for (const unsigned seed : {2u, 1u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Point(optimum);
    logHetKa = 2.5f, AssocMassA = 36000, AssocMassB = 40000;
    CExperiment* x = ppAllExperiments[1 + seed % 3];
    const float a = x->pLocalConcentrations[1], b = x->pLocalConcentrations[2];
    x->pLocalConcentrations[1] = b * 8.0f / 5.0f, x->pLocalConcentrations[2] = a * 5.0f / 8.0f;
    Method(false);
    SetRandomSeed(seed);
    const std::string boxes = GlobalFit();
    ClearRandomSeed();
    const double units = Units(Chi(), opt, n);
    if (units > 0.5) {
      EXPECT_LT(Chi(), 4.0);
      EXPECT_EQ(LastFitEnding().kind, FitEndKind::Misfit) << units << " units above the optimum: " << LastFitEnding().Text();
      EXPECT_NE(boxes.find("SYSTEMATIC RESIDUALS"), std::string::npos) << boxes;
    } else {
      EXPECT_EQ(LastFitEnding().Text(), "");
      EXPECT_EQ(boxes, "");
    }
    if (seed == 2) EXPECT_GT(units, 0.5) << "the start no longer ends in the false minimum";
  }
}

// A key that stopped a Global Run is left set when the run ends: the Global Fit after it (a
// titration, whose model reads no key itself) once took it at its second evaluation and ended
// "stopped: the model could not be computed at ...". The fit now runs to its optimum. Twin: a
// key pressed during the fit still stops it as a key.
TEST_F(EndingCases, AKeyLeftByAnEarlierRunDoesNotStopTheNextFitOnePressedDuringItDoes) {
  endcases::Titration t;
  ASSERT_TRUE(endcases::LoadTitration(&W(), t, "titration.dat", true, false));
  endcases::FloatNothing();
  VarylogHetKa = VaryHetEnthalpyAB = 1;
  for (const bool during : {false, true}) {
    SCOPED_TRACE(during ? "a key during the fit" : "a key left by the run before");
    logHetKa = 6.0f, HetEnthalpyAB = -10.0f;
    Method(false);
    endcases::Hb().clear();
    endcases::Hb().setAutoAcknowledge(true);
    if (during)
      endcases::Hb().injectKeyAtPoll(3, ' ');
    else
      BKBINTERRUPT = true;
    W().CmFitStart();
    const FitEnding& ending = LastFitEnding();
    if (during) {
      EXPECT_EQ(ending.kind, FitEndKind::Key) << ending.Text();
    } else {
      EXPECT_TRUE(ending.Converged()) << ending.Text();
      EXPECT_GT(nOptiItTot, 20) << ending.Text();
    }
  }
}

TEST_F(EndingCases, AnEquilibriumFitWithoutBNamesLogKUndeterminedProbingItOnce) {
  endcases::EquilibriumAB s;
  for (auto& l : s.loadings) l.second = 0;
  cells_ = endcases::MakeEquilibriumAB(&W(), s);
  VarylogHetKa = VaryMassA = 1;
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    logHetKa = 3, AssocMassA = 33000;
    Method(ml);
    GlobalFit();
    EXPECT_NE(LastFitEnding().Text().find("left undetermined by the data: log10(KAB)"), std::string::npos)
        << LastFitEnding().Text();
    // The optimizer probed log K across its range from this end point: the end-point test takes
    // that verdict instead of probing again (71 and 61 evaluations when it did, 57 and 47 now).
    EXPECT_LE(nOptiItTot, ml ? 52 : 62);
  }
}

// A protein of two classes of sites titrated (one site of each per A: log K 7 at -12 kcal/mol,
// log K 6 at -6 kcal/mol), its heats written as the program's table with 2 % noise of the first
// heat and loaded through the ITC load command as a user would, the baseline floated from 0 and
// weighted by its true noise. `second` false: the second class absent, the 1:1 model right.
bool LoadTwoClassTitration(ZEZIWindow* w, bool second) {
  endcases::Titration t;
  t.n = 30, t.logK = 7.0, t.c = 30.0, t.baseline = 40.0;
  const double K1 = 1e7, K2 = second ? 1e6 : 0.0, dH1 = -12000.0, dH2 = -6000.0;
  const double c0 = t.Cell(), S = t.Syringe();
  // Heat content (cal per litre) at cell total P and ligand total L (µM): free ligand by bisection.
  auto heat = [&](double P, double L) {
    P *= 1e-6, L *= 1e-6;
    double lo = 0.0, hi = L;
    for (int it = 0; it < 200; ++it) {
      const double f = 0.5 * (lo + hi);
      const double bound = P * (K1 * f / (1 + K1 * f) + K2 * f / (1 + K2 * f));
      (f + bound > L ? hi : lo) = f;
    }
    const double f = 0.5 * (lo + hi);
    return P * (dH1 * K1 * f / (1 + K1 * f) + dH2 * K2 * f / (1 + K2 * f));
  };
  std::vector<double> H(t.n + 2);
  std::vector<float> r(t.n + 1), h(t.n + 1), v(t.n + 1, t.v), s(t.n + 2), c(t.n + 2);
  for (int k = 1; k <= t.n + 1; ++k) {
    double cell, inj;
    endcases::TitrationState(t.V, t.v, c0, S, k, &cell, &inj);
    H[k] = heat(cell, inj);
    s[k] = static_cast<float>(inj), c[k] = static_cast<float>(cell);
  }
  const double wv = t.v / (2.0 * t.V);
  std::vector<double> q(t.n + 1);
  for (int i = 1; i <= t.n; ++i) q[i] = (H[i + 1] * (1 + wv) - H[i] * (1 - wv)) * t.V / (S * t.v * 1e-6);
  std::mt19937 gen(t.seed);
  const double sigma = 0.02 * std::fabs(q[1]);
  std::normal_distribution<double> noise(0.0, sigma);
  for (int i = 1; i <= t.n; ++i) {
    r[i] = s[i + 1] / c[i + 1];
    h[i] = static_cast<float>(q[i] + t.baseline + noise(gen));
  }
  plat::DispatchCommand(*w, 267);
  std::filesystem::create_directories(benchvel::Folder());
  const std::string path = benchvel::Folder() + "twoclass.dat";
  if (!WriteITCDatFile(path.c_str(), t.n, r.data(), h.data(), v.data(), s.data(), c.data())) return false;
  endcases::Hb().expectOpenFile("", {path});
  endcases::Hb().expectDialog("893", {{463, "1"}, {458, "0"}});
  endcases::Hb().expectInput("", std::to_string(S));
  endcases::Hb().expectSaveFile("", path + ".xp");
  plat::DispatchCommand(*w, 905);
  if (!ppAllExperiments || !ppAllExperiments[1] || ppAllExperiments[1]->ExperimentType != ITC) return false;
  ppAllExperiments[1]->ExperimentalNoise = static_cast<float>(sigma);
  ppAllExperiments[1]->bNoiseIsDefault = false;
  return true;
}

// Two classes of sites fitted with the 1:1 model (the wrong model, with a finite optimum far
// above the noise): log K, the enthalpy and the baseline fitted, either optimizer ends converged
// naming the systematic residuals and nothing else, never blaming the noise nor calling it
// correlated. Twin: one class, the right model, ends clean.
class MisfitEndings : public EndingCases, public ::testing::WithParamInterface<bool> {};

TEST_P(MisfitEndings, TwoClassesOfSitesFittedOneToOneNameSystematicResidualsOneClassEndsClean) {
  const bool second = GetParam();
  ASSERT_TRUE(LoadTwoClassTitration(&W(), second));
  endcases::FloatNothing();
  VarylogHetKa = VaryHetEnthalpyAB = 1;
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    logHetKa = 6.5f, HetEnthalpyAB = -10.0f, ppAllExperiments[1]->ITCBaseline = 0;
    Method(ml);
    const std::string boxes = GlobalFit();
    const FitEnding& ending = LastFitEnding();
    EXPECT_EQ(boxes.find("NOISE"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("correlated between"), std::string::npos) << boxes;
    if (second) {
      EXPECT_EQ(ending.kind, FitEndKind::Misfit) << ending.Text() << "\n" << boxes << "reduced chi-square " << Chi();
      EXPECT_NE(boxes.find("SYSTEMATIC RESIDUALS"), std::string::npos) << boxes;
      // The enthalpy (-45 +- 4 kcal/mol by the covariance report) is no entry the data leave
      // undetermined, whatever the misfit's reduced chi-square.
      EXPECT_EQ(ending.Text(), kMisfitEnding);
    } else {
      EXPECT_EQ(ending.Text(), "") << boxes;
      EXPECT_EQ(boxes, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TwoClasses, MisfitEndings, ::testing::Bool());

// A cell stated 40 % low, weighted by a noise 5 times below the heats' (reduced chi-square near
// 60): the incompetent fraction ends on 0, the data pushing it far beyond, which the misfit the
// bound itself causes must not hide. Both optimizers end "stopped at the limit 0 of incomp A
// fraction ...: not converged". Twin: stated 1 % low, pushed slightly, both converge on the
// bound with its note.
class BoundReleaseEndings : public EndingCases, public ::testing::WithParamInterface<double> {};

TEST_P(BoundReleaseEndings, ABoundPushedFarUnderItsOwnMisfitIsSaidOnePushedSlightlyIsItsNote) {
  const double stated = GetParam();
  ASSERT_NO_FATAL_FAILURE(Titration(stated));
  ppAllExperiments[1]->ExperimentalNoise /= 8.0f;
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    const std::string boxes = FitTitration(0.01f, ml);
    const FitEnding& ending = LastFitEnding();
    if (stated < 0.9) {
      EXPECT_EQ(boxes.find("NOISE"), std::string::npos) << boxes;
      EXPECT_EQ(ending.kind, FitEndKind::Limit) << ending.Text() << "\n" << boxes;
      EXPECT_EQ(ending.Text().rfind("stopped at the limit 0 of incomp A fraction, the data favouring a value beyond", 0), 0u)
          << ending.Text();
    } else {
      EXPECT_EQ(ending.kind, FitEndKind::ConvergedOnBound) << ending.Text() << "\n" << boxes;
      EXPECT_EQ(ending.Text(), kFractionNote) << boxes;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CellStatedLow, BoundReleaseEndings, ::testing::Values(0.6, 0.99));

// A titration at c = 63 000 (log K 9 from 63 µM of A: every injection binds whole), log K and
// the enthalpy fitted: the data bound log K from below only. Both optimizers end with the one
// verdict "left undetermined by the data: log10(KAB) (at least L)", converged, wherever in the
// open range they stopped. Twin: at c = 30 log K is determined and both end clean.
class OpenLogKEndings : public EndingCases, public ::testing::WithParamInterface<double> {};

TEST_P(OpenLogKEndings, ALogKOpenUpwardIsOneVerdictFromBothOptimizersADeterminedOneEndsClean) {
  const double c = GetParam();
  endcases::Titration t;
  t.logK = 9.0, t.c = c;
  ASSERT_TRUE(endcases::LoadTitration(&W(), t, "titration.dat", true, false));
  endcases::FloatNothing();
  VarylogHetKa = VaryHetEnthalpyAB = 1;
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    logHetKa = 8.5f, HetEnthalpyAB = -10.0f, ppAllExperiments[1]->ITCBaseline = 0;
    Method(ml);
    const std::string boxes = GlobalFit();
    const FitEnding& ending = LastFitEnding();
    EXPECT_TRUE(ending.Converged()) << ending.Text();
    if (c > 1000) {
      const std::string said = "left undetermined by the data: log10(KAB) (at least ";
      ASSERT_EQ(ending.Text().rfind(said, 0), 0u) << ending.Text();
      const double least = std::stod(ending.Text().substr(said.size()));
      // The least value against the profile of the chi-square (log K held, the rest fitted):
      // held at it the fit lies 9 units or more above the end; half a decade above it, less.
      long n = 0;
      const double end = Chi(&n);
      VarylogHetKa = 0;
      for (const double held : {least, least + 0.5}) {
        logHetKa = static_cast<float>(held);
        Method(true);
        GlobalFit();
        EXPECT_EQ(Units(Chi(), end, n) >= 9.0, held == least) << "log K held at " << held << ": " << Units(Chi(), end, n);
      }
      VarylogHetKa = 1;
    } else {
      EXPECT_EQ(ending.Text(), "") << boxes;
      EXPECT_NEAR(logHetKa, 9.0f, 0.3f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CValue, OpenLogKEndings, ::testing::Values(63000.0, 30.0));

// A meniscus fitted (with s and D) within a range the user typed whose lower end lies 2e-5 cm
// below the optimum, on that end by a thousandth of the range: the data do not push beyond it,
// and the fit converged, saying nothing (it once said "stopped at the limit ... (ended at
// 6.20001): not converged"). Twin: the end typed 0.003 cm above the optimum, the data push
// beyond it, and the ending names that limit.
TEST_F(EndingCases, AMeniscusAtItsOptimumOnTheEndOfTheTypedRangeConvergesOnePushedBeyondIsNamed) {
  auto x = MakeExperiment(Times(5, 2400, 2400), 60);
  const float truth = x->Meniscus;
  x->MINMENISCUS = truth - 0.03f, x->MAXMENISCUS = truth + 0.03f;
  x->blocalVaryMeniscus = true;
  x->Meniscus = truth + 0.01f;
  Method(true);
  GlobalFit();
  const float optimum = x->Meniscus;
  ASSERT_EQ(LastFitEnding().Text(), "");
  for (const float lo : {optimum - 2e-5f, optimum + 0.003f}) {
    SCOPED_TRACE("lower end " + std::to_string(lo));
    x->MINMENISCUS = lo, x->MAXMENISCUS = optimum + 0.02f;
    for (const bool ml : {false, true}) {
      x->Meniscus = optimum + 0.01f;
      Method(ml);
      const std::string boxes = GlobalFit();
      const std::string text = LastFitEnding().Text();
      if (lo < optimum) {
        EXPECT_EQ(text, "") << boxes;
        EXPECT_NEAR(x->Meniscus, optimum, 1e-4f);
      } else {
        EXPECT_NE(text.find("meniscus (xp1)"), std::string::npos) << text;
        EXPECT_NE(text.find("limit"), std::string::npos) << text;
      }
    }
  }
  x->blocalVaryMeniscus = false;
}

// Simulated annealing without a final stage, three temperatures of 40 evaluations from the
// fraction at 0.1: its last temperature ends at its budget. It ends at its best point saying so
// ("at its limit of 40 at the last temperature", not converged); no Marquardt-Levenberg polish
// runs after it (once it did, 113 evaluations more, and the ending named the polish), only the
// end-point test's derivatives at its best point (2n + 1), which find it short of the optimum.
TEST_F(EndingCases, AnnealingWithoutAFinalStageEndsAtItsBudgetUnpolished) {
  ASSERT_NO_FATAL_FAILURE(Titration());
  TitrationStart(0.1f);
  bMarquardLevenbergMin = false;
  bSimAnnealMin = true;
  SAmaxTemp = 2.0f, SATemperature = SAmaxTemp, nSANumberOfTemps = 3, nSAItMax = 40;
  bSAFinalML = bSAFinalSimplex = false;
  const std::string boxes = GlobalFit();
  const std::string text = LastFitEnding().Text();
  EXPECT_EQ(LastFitEnding().kind, FitEndKind::OptimizerCap) << text;
  EXPECT_NE(text.find("at its limit of 40 at the last temperature"), std::string::npos) << text;
  EXPECT_EQ(text.find("polish"), std::string::npos) << text;
  EXPECT_NE(text.find("not converged"), std::string::npos) << text;
  EXPECT_LE(nOptiItTot, 3 * 40 + 30);
}

}  // namespace

// The line y = a + q x whose slope is held at 0 or above (as a D is), injected as the fit's
// problem; the data put the least-squares slope 0.5 or 5 standard errors below 0.
namespace {

class BoundedLineEndings : public ::testing::Test {
 protected:
  void SetUp() override {
    endcases::Hb().clear();
    endcases::Hb().setAutoAcknowledge(true);
  }
  void TearDown() override {
    bMarquardLevenbergMin = bSimAnnealMin = false;
    endcases::Hb().setAutoAcknowledge(false);
    endcases::Hb().clear();
  }
  // Fits the line from (a, q) by either optimizer; the ending.
  static FitEnding FitLine(double below, bool ml, float a, float q) {
    endcases::BoundedLine line(below, 11);
    line.par[1] = a, line.par[2] = q;
    bMarquardLevenbergMin = ml;
    bSimAnnealMin = false;
    endcases::Hb().clear();
    endcases::Hb().setAutoAcknowledge(true);
    return OptimizeProblem(line, nullptr);
  }
  fittest::EngineState engine_;
};

const struct {
  float a, q;
} kLineStarts[] = {{1.2f, 0.5f}, {0.8f, 0.0f}, {1.0f, 0.02f}};

// Half a standard error below 0: the slope's answer is the bound, and both optimizers say so
// alike, converged with the bound's note (Marquardt-Levenberg from the bound once named q
// undetermined, "no effect on the fit").
TEST_F(BoundedLineEndings, HalfAStandardErrorBelowTheBoundBothOptimizersConvergeWithItsNote) {
  for (const bool ml : {false, true})
    for (const auto& s : kLineStarts) {
      SCOPED_TRACE(std::string(ml ? "Marquardt-Levenberg" : "simplex") + " from q " + std::to_string(s.q));
      const FitEnding ending = FitLine(0.5, ml, s.a, s.q);
      EXPECT_EQ(ending.kind, FitEndKind::ConvergedOnBound) << ending.Text();
      EXPECT_EQ(ending.Text(), "q at its limit 0 (the data favour a value beyond it)");
    }
}

// Simulated annealing without a final stage (three temperatures of 40 evaluations from 2), seed
// 2 from (1.2, 0.5), half a standard error below the bound: its last temperature spends its
// budget on the optimum. The end-point test finds that point stationary, and the fit ends as the
// simplex and Marquardt-Levenberg end there, converged with the bound's note (it once ended
// "stopped after 128 evaluations, at its limit of 40 at the last temperature: not converged").
// Twin: annealing that spends its budget short of the optimum keeps its cap
// (EndingCases.AnnealingWithoutAFinalStageEndsAtItsBudgetUnpolished).
TEST_F(BoundedLineEndings, AnnealingThatSpentItsBudgetOnTheOptimumEndsAsTheOthersDoThere) {
  endcases::BoundedLine line(0.5, 11);
  line.par[1] = 1.2f, line.par[2] = 0.5f;
  bMarquardLevenbergMin = false;
  bSimAnnealMin = true;
  SAmaxTemp = 2.0f, SATemperature = SAmaxTemp, nSANumberOfTemps = 3, nSAItMax = 40;
  bSAFinalML = bSAFinalSimplex = false;
  SetRandomSeed(2);
  const FitEnding ending = OptimizeProblem(line, nullptr);
  ClearRandomSeed();
  SATemperature = 1.0f;
  EXPECT_GE(line.evaluations, 3 * 40) << "the annealing no longer spends its budget";
  EXPECT_EQ(ending.kind, FitEndKind::ConvergedOnBound) << ending.Text();
  EXPECT_EQ(ending.Text(), "q at its limit 0 (the data favour a value beyond it)");
}

// Five standard errors below 0 the data put the slope far beyond the bound, where no answer
// sits: not fitted under the bound, said alike by both optimizers as a stop at the limit.
TEST_F(BoundedLineEndings, FiveStandardErrorsBelowTheBoundIsAStopAtTheLimit) {
  for (const bool ml : {false, true})
    for (const auto& s : kLineStarts) {
      SCOPED_TRACE(std::string(ml ? "Marquardt-Levenberg" : "simplex") + " from q " + std::to_string(s.q));
      const FitEnding ending = FitLine(5.0, ml, s.a, s.q);
      EXPECT_EQ(ending.kind, FitEndKind::Limit) << ending.Text();
      EXPECT_EQ(ending.Text().rfind("stopped at the limit 0 of q", 0), 0u) << ending.Text();
      EXPECT_NE(ending.Text().find("not converged"), std::string::npos) << ending.Text();
    }
}

}  // namespace
