// The noise that weights each experiment: a noise never set or far from the scatter of the
// residuals is named once after a fit and in the covariance report, which states the noise it
// assumed; the covariance errors scale with that noise; search ranges proposed from those
// errors stay inside each parameter's physical range.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "experiments/xpnoisecheck.h"
#include "experiments/xpresulttext.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/fixedtask.h"
#include "fitting/paramvector.h"
#include "platform/ui/boxstyle.h"
#include "velocityfit_fixture.h"

namespace {

class NoiseWeightsTest : public VelocityFitTest {};

// An experiment in a slot with the residual statistics a fit would leave.
struct Stats {
  double noise;
  bool assumed;
  double rmsd;
  const char* expect;  // a part of the warning; "" for none
};

TEST_F(NoiseWeightsTest, WarnsOfNoiseNeverSetOrFarFromTheResiduals) {
  const Stats rows[] = {
      {0.005, false, 0.005, ""},                            // set and matching
      {0.005, false, 0.00545, ""},                          // 1.19 on 100 points: 1.3 sd, within noise
      {0.005, false, 0.0099, "12.3 standard deviations above what that noise explains: a false minimum"},
                                                            // 3.9 on 100 points: within 4, but no noise
      {0.005, false, 0.0101, "reduced chi-square 4.08"},    // just beyond 4
      {0.005, false, 0.05, "misses the data: its points are too few to tell"},  // residuals too few to judge
      {1.0, false, 0.005, "reduced chi-square 2.5e-05"},    // the example's field of 1.0
      {0.0003, true, 0.0003, ""},                           // a DLS default that happens to fit
      {0.005, true, 0.005275, ""},                          // within 1.5 and chance: noted in the result text
      {0.005, true, 0.006, ""},                             // 1.44 on 100 points: 2.8 sd, within chance
      // Within 1.5 but beyond chance (1.69 on 100 points: 4.1 sd; 2.19: 6.4 sd): a false minimum
      // or a default that is not the instrument's noise, as where the noise was set.
      {0.005, true, 0.0065, "never set; reduced chi-square 1.69 with noise 0.005 (rmsd 0.0065), 4.1 standard "
                            "deviations above what that noise explains: a false minimum"},
      {0.005, true, 0.0074, "default noise 0.005"},
      {0.005, true, 0.0076, "default noise 0.005"},         // beyond 1.5 either side: reported
      {0.005, true, 0.0033, "default noise 0.005"},
      {0.005, true, 0.01, "default noise 0.005"},           // a factor 2, as on a c(s)
      {0.0, false, 0.005, "no noise set"},                  // weighted 1 against the others
  };
  for (const Stats& r : rows) {
    CExperiment x;
    x.ExperimentType = DLS;
    Slot(x, 1);
    x.bIsActive = true;
    x.ExperimentalNoise = r.noise;
    x.bNoiseIsDefault = r.assumed;
    x.nlocres = 100;
    x.locrmsd = r.rmsd;
    const std::vector<NoiseCheck> c = CheckExperimentNoise();
    ASSERT_EQ(c.size(), 1u);
    const std::string w = NoiseWarningText(c);
    if (*r.expect == 0) {
      EXPECT_EQ(w, "") << r.noise << " " << r.rmsd;
    } else {
      EXPECT_NE(w.find(r.expect), std::string::npos) << w;
      EXPECT_NE(w.find("xp #1 (DLS)"), std::string::npos) << w;
    }
    // Residuals above a noise never set: a false minimum is named beside the noise, and the
    // instrument's noise as what tells them apart; never where the noise was set.
    EXPECT_EQ(w.find("false minimum") != std::string::npos && w.find("set the instrument's noise") != std::string::npos,
              r.assumed && r.rmsd > r.noise && !w.empty())
        << w;
    EXPECT_NE(NoiseAssumedText(c).find("xp #1 (DLS)"), std::string::npos);
    // The result text says when the noise is a default, whether reported or not.
    EXPECT_EQ(XpNoiseNote(x).find("default noise") != std::string::npos, r.assumed) << XpNoiseNote(x);
    // An experiment without a model fit is not judged.
    x.bNoModelFit = true;
    EXPECT_TRUE(CheckExperimentNoise().empty());
    ppAllExperiments[1] = nullptr;
  }
}

// The example's case: data with noise 0.01 weighted by a noise of 1.0. The fit says so once,
// the covariance report names the noise it assumed, and its errors are those of the assumed
// noise: 100 times those the true noise gives.
TEST_F(NoiseWeightsTest, AWrongNoiseIsNamedOnceAndScalesTheCovarianceErrors) {
  auto x = MakeExperiment();
  FITTOL = 0.001f;
  W().CmFitStart();
  EXPECT_EQ(Boxes("does not match their data"), 0);
  std::string right;
  ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &right));
  EXPECT_NE(right.find("noise assumed per experiment"), std::string::npos) << right;
  EXPECT_NE(right.find("xp #1 (SEDVELOCITY): noise 0.01,"), std::string::npos) << right;
  EXPECT_EQ(right.find("WARNING"), std::string::npos) << right;
  EXPECT_NE(right.find("\nrandom seed "), std::string::npos) << right;

  x->ExperimentalNoise = 1.0;
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  W().CmFitStart();
  EXPECT_EQ(Boxes("does not match their data"), 1);
  EXPECT_EQ(Boxes("xp #1 (SEDVELOCITY): reduced chi-square"), 1);
  std::string wrong;
  ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &wrong));
  EXPECT_NE(wrong.find("WARNING: the noise does not match the data"), std::string::npos) << wrong;
  const double ratio = ReportedErrors(wrong)["s1"] / ReportedErrors(right)["s1"];
  EXPECT_NEAR(ratio, 100.0, 30.0) << wrong;  // errors scale with the noise assumed
}

// A default noise, never set: after Global Fit the box opens only where it is off by more than
// the factor that matters (here 2, as on a c(s)); where the residuals confirm it (reduced
// chi-square near 1), the result text notes it and no box interrupts the scientist.
TEST_F(NoiseWeightsTest, ADefaultNoiseOpensTheBoxOnlyWhereItIsOff) {
  auto x = MakeExperiment();
  FITTOL = 0.001f;
  struct Case { float noise; int boxes; } cases[] = {{sigma, 0}, {2 * sigma, 1}};
  for (const Case& c : cases) {
    x->ExperimentalNoise = c.noise;
    x->bNoiseIsDefault = true;
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    W().CmFitStart();
    EXPECT_EQ(Boxes("does not match their data"), c.boxes) << c.noise;
    EXPECT_EQ(Boxes("default noise"), c.boxes) << c.noise;
    x->MakeDisplayStringsGlobal();
    EXPECT_NE(XpResult.line[kSsrLine].find(", default noise"), std::string::npos) << XpResult.line[kSsrLine];
  }
}

// A reduced chi-square far above 1 after Marquardt-Levenberg: the residuals tell a noise set
// too small (white: the noise is blamed, as before) from a fit that does not describe the data
// (systematic along the radius, here with s held 20 % off: said on the result text's first
// line and in the box, and the noise is not blamed). The optimizer converged either way: no
// "not converged". At the optimum with the right noise no box opens. The same holds for
// Single Experiment Fit.
TEST_F(NoiseWeightsTest, SystematicResidualsAreAMisfitNotAWrongNoise) {
  auto x = MakeExperiment();
  FITTOL = 0.001f;
  bMarquardLevenbergMin = true;
  struct Case {
    const char* what;
    bool floatS, local;
    float noise;  // times the noise of the data
    int misfitBoxes, noiseBoxes;
  } cases[] = {
      {"optimum", true, false, 1.0f, 0, 0},
      {"noise 10x too small", true, false, 0.1f, 0, 1},
      {"s held 20 % off", false, false, 1.0f, 1, 0},
      {"s held 20 % off, single experiment", false, true, 1.0f, 1, 0},
  };
  auto& hb = plat::headless::defaultBackend();
  for (const Case& c : cases) {
    pfSed[1] = 1.2f * s;
    pfDiffCoeff[1] = 0.8f * D;
    piVarySed[1] = c.floatS;
    x->ExperimentalNoise = c.noise * sigma;
    hb.clear();
    hb.setAutoAcknowledge(true);
    if (c.local) {
      hb.expectInput("Single Experiment", "1");
      hb.expectInputCancel("Single Experiment");
      W().CmLocalOptimize();
    } else {
      W().CmFitStart();
    }
    EXPECT_EQ(Boxes(std::string("The residuals are systematic:\nxp #1 (SEDVELOCITY): reduced chi-square ")),
              c.misfitBoxes) << c.what;
    EXPECT_EQ(Boxes("not converged"), 0) << c.what;
    EXPECT_TRUE(LastFitEnding().Converged()) << c.what;
    EXPECT_EQ(Boxes(kMisfitEnding), c.misfitBoxes) << c.what;
    EXPECT_EQ(Boxes("does not match their data"), c.noiseBoxes) << c.what;
    EXPECT_EQ(Boxes("off by a factor"), c.noiseBoxes) << c.what;
    EXPECT_EQ(Boxes("too few to tell"), 0) << c.what;
    EXPECT_EQ(LastFitEnding().Text(), c.misfitBoxes ? kMisfitEnding : "") << c.what;
    x->MakeDisplayStringsGlobal();
    EXPECT_EQ(XpResult.line[kNitLine].find(std::string("-- ") + kMisfitEnding) != std::string::npos,
              c.misfitBoxes == 1)
        << c.what << ": " << XpResult.line[kNitLine];
    // Where the noise is blamed its residuals are white; where the fit is, mostly smooth.
    CalculateReducedChiSquare();
    const std::vector<NoiseCheck> checks = CheckExperimentNoise();
    ASSERT_EQ(checks.size(), 1u);
    if (c.noiseBoxes) {
      EXPECT_LT(std::fabs(checks[0].smoothshare), 0.1) << c.what;
    }
    if (c.misfitBoxes) {
      EXPECT_GT(checks[0].smoothshare, 0.9) << c.what;
    }
    // The covariance report at such an end says so too, and does not scale the blame onto the
    // noise.
    if (c.misfitBoxes && !c.local) {
      std::string report;
      ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
      EXPECT_NE(report.find("WARNING: the residuals are systematic, not noise:\nxp #1 (SEDVELOCITY)"),
                std::string::npos) << report;
      EXPECT_EQ(report.find("WARNING: the noise does not match the data"), std::string::npos) << report;
    }
  }
  bMarquardLevenbergMin = false;
  piVarySed[1] = 1;
}

// Noise that a detector smoothed over 3 neighbouring points (a moving average: lag-1
// autocorrelation 2/3), fitted by the right model from the true values with its noise set far
// too small (reduced chi-square about 33). Its residuals are far from white between
// neighbours, which the program cannot tell from a misfit: the box names systematic residuals
// with all three causes (correlated noise among them), no text claims that the noise is
// correlated or blames the noise's factor, and nothing says "not converged". A real misfit
// beside it (s held 20 % off, the same noise) gets the same box.
TEST_F(NoiseWeightsTest, NoiseCorrelatedBetweenNeighboursIsNamedAmongTheCausesOfSystematicResiduals) {
  noiseSpan = 3;
  auto x = MakeExperiment();
  FITTOL = 0.001f;
  bMarquardLevenbergMin = true;
  auto& hb = plat::headless::defaultBackend();
  struct Case {
    const char* what;
    bool floatS;
    int misfitBoxes, noiseBoxes;
  } cases[] = {{"the optimum", true, 1, 0}, {"s held 20 % off", false, 1, 0}};
  for (const Case& c : cases) {
    pfSed[1] = c.floatS ? s : 1.2f * s;
    pfDiffCoeff[1] = c.floatS ? D : 0.8f * D;
    piVarySed[1] = c.floatS;
    x->ExperimentalNoise = 0.1f * sigma;
    hb.clear();
    hb.setAutoAcknowledge(true);
    W().CmFitStart();
    EXPECT_EQ(Boxes("not converged"), 0) << c.what;
    EXPECT_TRUE(LastFitEnding().Converged()) << c.what << ": " << LastFitEnding().Text();
    EXPECT_EQ(Boxes("off by a factor"), c.noiseBoxes) << c.what;
    EXPECT_EQ(Boxes("correlated between"), 0) << c.what;
    EXPECT_EQ(Boxes(kMisfitEnding), c.misfitBoxes) << c.what;
    int captioned = 0;
    for (const auto& e : hb.transcript())
      captioned += e.kind == "messagebox" && e.caption == "Global Fit: SYSTEMATIC RESIDUALS";
    EXPECT_EQ(captioned, c.misfitBoxes) << c.what;
    x->MakeDisplayStringsGlobal();
    EXPECT_EQ(XpResult.line[kNitLine].find("not converged"), std::string::npos) << XpResult.line[kNitLine];
    EXPECT_EQ(XpResult.line[kNitLine].find(kMisfitEnding) != std::string::npos, c.misfitBoxes == 1)
        << c.what << ": " << XpResult.line[kNitLine];
  }
  bMarquardLevenbergMin = false;
  piVarySed[1] = 1;
}

// The names of the records of a picture and of the pictures it plays, with every point and
// text, in order: two pictures that draw alike give the same string.
std::string Drawing(const plat::gdi::Metafile& mf) {
  std::ostringstream out;
  for (const plat::gdi::Record& r : mf.records) {
    out << r.index() << ':';
    if (auto* t = std::get_if<plat::gdi::op::TextOut>(&r)) out << t->text;
    if (auto* l = std::get_if<plat::gdi::op::Polyline>(&r))
      for (const auto& p : l->pts) out << p.x << ',' << p.y << ' ';
    if (auto* m = std::get_if<plat::gdi::op::MoveTo>(&r)) out << m->p.x << ',' << m->p.y;
    if (auto* m = std::get_if<plat::gdi::op::LineTo>(&r)) out << m->p.x << ',' << m->p.y;
    if (auto* m = std::get_if<plat::gdi::op::SetPixel>(&r)) out << m->p.x << ',' << m->p.y;
    if (auto* p = std::get_if<plat::gdi::op::Play>(&r); p && p->mf) out << '{' << Drawing(*p->mf) << '}';
    out << '\n';
  }
  return out.str();
}

// The box that ends a fit stands over the fit it speaks of: when it opens, the window has been
// painted with that fit's curves and residuals (a repaint asked for during a command waits for
// the command's end, and the box would stand over the curves of the start).
TEST_F(NoiseWeightsTest, TheWindowShowsTheFitBeforeTheBoxOverIt) {
  auto x = MakeExperiment();
  FITTOL = 0.001f;
  x->ExperimentalNoise = 0.1f * sigma;  // the noise box follows the fit
  auto& hb = plat::headless::defaultBackend();
  auto& win = hb.window();
  plat::WindowContent* const content = win.Content();
  win.SetContent(&W());
  win.ProcessPending();  // the window as the scientist sees it before the fit
  const std::string before = Drawing(*win.Painted());
  std::string atBox;
  hb.setTranscriptSink([&](const plat::headless::Event& e) {
    if (e.kind == "messagebox" && e.caption == "Global Fit: NOISE") atBox = Drawing(*win.Painted());
  });
  W().CmFitStart();
  hb.setTranscriptSink({});
  ASSERT_FALSE(atBox.empty());
  win.Invalidate();
  win.UpdateNow();
  const std::string after = Drawing(*win.Painted());
  win.SetContent(content);
  EXPECT_NE(before, after);
  EXPECT_TRUE(atBox == after) << "the box stood over another picture than the fit's";
}

// Without a text editor the covariance report is shown in a box: as a table, in a fixed-width
// font that keeps the matrix in its columns (a box that wraps it is unreadable).
TEST_F(NoiseWeightsTest, CovarianceReportWithoutAnEditorIsShownAsATable) {
  auto x = MakeExperiment();
  FITTOL = 0.001f;
  W().CmFitStart();
  const char* visual = std::getenv("VISUAL");
  const std::string saved = visual ? visual : "";
  ::setenv("VISUAL", (appdir_ + "no-such-editor").c_str(), 1);
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  const bool ok = MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, nullptr);
  if (visual) ::setenv("VISUAL", saved.c_str(), 1); else ::unsetenv("VISUAL");
  ASSERT_TRUE(ok);
  int boxes = 0;
  for (const auto& e : plat::headless::defaultBackend().transcript())
    if (e.kind == "messagebox" && e.text.find("no text editor could be started") != std::string::npos) {
      ++boxes;
      EXPECT_TRUE(e.style & plat::MB_FIXEDFONT) << e.style;
      EXPECT_NE(e.text.find("s1"), std::string::npos) << e.text;
    }
  EXPECT_EQ(boxes, 1);
}

// The projection proposes its range as ten covariance errors around the best fit: with errors
// as large as the wrong noise gives, the lower end would be a negative s. It stays positive.
TEST_F(NoiseWeightsTest, ProposedSearchBoundsStayInThePhysicalRange) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    float proposal, best;
    ParameterRange r;
    float expect;
  } rows[] = {
      {-1.105f, 3.5f, {0, inf}, 0.35f},       // s: a tenth of the way from 0
      {2.0f, 3.5f, {0, inf}, 2.0f},           // inside: as proposed
      {1.4f, 0.9f, {0, 1}, 0.99f},            // a fraction above 1
      {-25.0f, 5.0f, {-20, 12}, -17.5f},      // log K below its limit
      {-7.0f, 5.0f, {-inf, inf}, -7.0f},      // unbounded
  };
  for (const Row& r : rows)
    EXPECT_NEAR(KeepSearchBoundInRange(r.proposal, r.best, r.r), r.expect, 1e-5) << r.proposal;

  // The D of a species cannot go below zero; its s may (a floating species). Both stay within
  // the limits a run takes (D up to 1e4, s within +-1e5 S), and a search bound proposed beyond
  // such a limit stays inside it.
  auto x = MakeExperiment();
  const std::vector<ParameterRange> ranges = ParameterRanges();
  const std::vector<std::string> labels = ParameterLabels();
  ASSERT_EQ(labels, (std::vector<std::string>{"D/M1", "s1"}));
  ASSERT_EQ(ranges.size(), labels.size() + 1);
  EXPECT_EQ(ranges[1].lo, 0.0f);
  EXPECT_EQ(ranges[1].hi, 1e4f);
  EXPECT_EQ(ranges[2].lo, -1e5f);
  EXPECT_EQ(ranges[2].hi, 1e5f);
  EXPECT_NEAR(KeepSearchBoundInRange(3e5f, 9e4f, ranges[2]), 99000.0f, 1.0f);
}

}  // namespace
