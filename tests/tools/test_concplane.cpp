// The concentration-plane explorer without a window: the grid and its index order, the panel
// frame, the titration slope against the quadratic's finite differences, the sample points of
// line, Job and calorimetric trajectories, the mixing volumes, a drawn series with its plan,
// the hand-back, the decade lines, cropping, the reference buttons and the command that opens
// explorers for all experiments.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "tools/mixplan.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"
#include "tools_fixture.h"
#include "common/massaction.h"
#include "common/scopedenv.h"
#include "platform/ui/boxstyle.h"

namespace {

class ConcPlane : public ToolsTest {
 protected:
  // A quenching isotherm of 4 points per line and the answers of a drawn dilution series of 3
  // samples of 400 from stocks of 10 mg/ml.
  void ExpectDrawnSeries(CXConcPlaneIsotherm& e) {
    Template(e, SPECTROSCOPY, FLUORQUENCHISOTHERM);
    e.npp1dIso = 4;
    auto& be = Backend();
    be.expectInput("# of samples", "3");
    be.expectInput("standard sample volume", "400");
    be.expectInput("highest (stock) mg/ml conc of A", "10");
    be.expectInput("highest (stock) mg/ml conc of B", "10");
    be.expectMessageBox("", plat::IDYES);  // make dilution series?
  }
  void SetUp() override {
    ToolsTest::SetUp();
    saved_.assign({SimITCsyringconc, SimITCcellconc, SimITCInjVols, SimITCtotinjfraction, HetEnthalpyAB,
                   PPUserMouse3MMThresholdMGML});
    savedInts_ = {SimITCtype, SimITCnInjections};
    savedStd_ = bXPSimStandardParams;
    savedEnds_ = {bPPUserMouseXStart, bPPUserMouseYStart, bPPUserMouseXEnd, bPPUserMouseYEnd};
  }
  void TearDown() override {
    SimITCsyringconc = saved_[0];
    SimITCcellconc = saved_[1];
    SimITCInjVols = saved_[2];
    SimITCtotinjfraction = saved_[3];
    HetEnthalpyAB = saved_[4];
    PPUserMouse3MMThresholdMGML = saved_[5];
    SimITCtype = savedInts_[0];
    SimITCnInjections = savedInts_[1];
    bXPSimStandardParams = savedStd_;
    bPPUserMouseXStart = savedEnds_[0];
    bPPUserMouseYStart = savedEnds_[1];
    bPPUserMouseXEnd = savedEnds_[2];
    bPPUserMouseYEnd = savedEnds_[3];
    ToolsTest::TearDown();
  }
  // A template of the given kind on the explorer (without showing anything).
  static void Template(CXConcPlaneIsotherm& e, EXPERIMENTTYPE t, DATATYPE d, float cellvol = 1400) {
    CExperiment x;
    x.ExperimentType = t;
    x.DataType = d;
    x.ITCcellvolume = cellvol;
    x.Pathlength = 1;
    e.AddXpTemplate(&x);
  }
  static void Line(float xs, float ys, float xe, float ye) {
    bPPUserMouseXStart = xs;
    bPPUserMouseYStart = ys;
    bPPUserMouseXEnd = xe;
    bPPUserMouseYEnd = ye;
  }
  std::vector<float> saved_;
  std::vector<int> savedInts_;
  std::vector<float> savedEnds_;
  bool savedStd_ = true;
};

TEST_F(ConcPlane, GridRunsBOverAWithBothEndsIncluded) {
  CXConcPlaneIsotherm e;
  e.npp1dIso = 5;
  e.MakeGrid();
  ASSERT_EQ(e.npptheoIso, 25);
  EXPECT_FLOAT_EQ(e.pAiIso[1], -8);
  EXPECT_FLOAT_EQ(e.pBiIso[1], -8);
  EXPECT_FLOAT_EQ(e.pAiIso[2], -8);  // j steps B inside
  EXPECT_FLOAT_EQ(e.pBiIso[2], -7);
  EXPECT_FLOAT_EQ(e.pAiIso[6], -7);  // x = (i − 1)n + j
  EXPECT_FLOAT_EQ(e.pBiIso[6], -8);
  EXPECT_FLOAT_EQ(e.pAiIso[25], -4);
  EXPECT_FLOAT_EQ(e.pBiIso[25], -4);
}

TEST_F(ConcPlane, PanelFrameIsTenPercentNarrowerWithMarksPerGridPoint) {
  CXConcPlaneIsotherm e;
  e.npp1dIso = 100;
  e.SetAssociatedXPFrame(100, 200, 700, 1200);
  EXPECT_EQ(e.AssociatedXPFrameLeft, 300);
  EXPECT_EQ(e.AssociatedXPFrameRight, 1100);
  EXPECT_EQ(e.XPdynamicDataMarkSize, 8);  // wider than high: 800 / 100
  EXPECT_EQ(e.buttonheight, 24);          // floor(0.04 · 600)
  e.SetAssociatedXPFrame(0, 0, 1000, 500);
  EXPECT_EQ(e.XPdynamicDataMarkSize, 10);
  EXPECT_EQ(e.buttonheight, 25);
}

// The calorimetric map of A + B <-> AB: the change of [AB]·ΔH·1000 per molar titrant between
// neighbours, the last row and column repeating their inner neighbours.
TEST_F(ConcPlane, TitrationSlopeIsTheFiniteDifferenceOfTheComplexHeat) {
  HetEnthalpyAB = -10;
  for (int type : {1, 2}) {
    SimITCtype = type;
    CXConcPlaneIsotherm e;
    Template(e, ITC, TITRATION);
    e.npp1dIso = 6;
    e.bISOPShowSpecies = true;
    e.nISOPSpeciesSignalNumber = 1;
    e.MakeGrid();
    std::vector<float> out(e.npptheoIso + 1, 0);
    e.CalculateIsoPVec(nullptr, e.npptheoIso, e.pAiIso, e.pBiIso, out.data());
    const int n = 6;
    auto heat = [&](int x) {
      return ComplexAB(std::pow(10.0, e.pAiIso[x]), std::pow(10.0, e.pBiIso[x]), 1e6) * -10 * 1000;
    };
    for (int i = 1; i < n; ++i)
      for (int j = 1; j < n; ++j) {
        const int x = (i - 1) * n + j, nb = type == 1 ? x + n : x + 1;
        const double dc = type == 1 ? std::pow(10.0, e.pAiIso[nb]) - std::pow(10.0, e.pAiIso[x])
                                    : std::pow(10.0, e.pBiIso[nb]) - std::pow(10.0, e.pBiIso[x]);
        const double expect = (heat(nb) - heat(x)) / dc;
        EXPECT_NEAR(out[x], expect, 1e-3 * std::fabs(expect) + 1e-3) << type << " " << x;
      }
    for (int j = 1; j <= n; ++j) EXPECT_EQ(out[(n - 1) * n + j], out[(n - 2) * n + j]);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(out[(i - 1) * n + n], out[(i - 1) * n + n - 1]);
  }
}

TEST_F(ConcPlane, SamplePointsOfLineJobAndTitration) {
  CXConcPlaneIsotherm e;
  e.bISOPUserMouseTraj = true;
  e.ISOPUserMouseNSamples = 5;
  Line(-7, -5, -5, -7);
  float a, b;
  ASSERT_TRUE(e.GetISOPSampleTrajConc(3, true, &a, &b));
  EXPECT_FLOAT_EQ(a, -6);
  EXPECT_FLOAT_EQ(b, -6);
  EXPECT_FALSE(e.GetISOPSampleTrajConc(6, true, &a, &b));
  // Job: the sum is half the summed end totals, the ratio B/A log-spaced.
  e.bPPWantJob = true;
  const double sum = 0.5 * (1e-7 + 1e-5 + 1e-5 + 1e-7);
  for (int k = 1; k <= 5; ++k) {
    ASSERT_TRUE(e.GetISOPSampleTrajConc(k, false, &a, &b));
    EXPECT_NEAR(a + b, sum, 1e-6 * sum);
    EXPECT_NEAR(std::log10(b / a), 2 - (k - 1) * 1.0, 1e-4);
  }
  // ITC: k injections of v into V.
  Template(e, ITC, TITRATION, 1400);
  e.bPPWantJob = false;
  SimITCtype = 1;
  SimITCInjVols = 10;
  SimITCsyringconc = 1e-4f;
  SimITCcellconc = 1e-5f;
  ASSERT_TRUE(e.GetISOPSampleTrajConc(2, false, &a, &b));
  EXPECT_NEAR(a, 20 * 1e-4 / 1420, 1e-12);
  EXPECT_NEAR(b, 1400 * 1e-5 / 1420, 1e-12);
  SimITCtype = 2;
  ASSERT_TRUE(e.GetISOPSampleTrajConc(2, false, &a, &b));
  EXPECT_NEAR(b, 20 * 1e-4 / 1420, 1e-12);
  EXPECT_NEAR(a, 1400 * 1e-5 / 1420, 1e-12);
}

TEST_F(ConcPlane, MixingVolumesBalanceTheMass) {
  float vA, vB, vbuf;
  ASSERT_TRUE(CXConcPlaneIsotherm::IsoMixABFromStock(1, 0, 10, 10, 440, &vA, &vB, &vbuf));
  EXPECT_FLOAT_EQ(vA, 44);
  EXPECT_FLOAT_EQ(vB, 0);
  EXPECT_FLOAT_EQ(vbuf, 396);
  EXPECT_FALSE(CXConcPlaneIsotherm::IsoMixABFromStock(11, 0, 10, 10, 440, &vA, &vB, &vbuf));
  EXPECT_FALSE(CXConcPlaneIsotherm::IsoMixABFromStock(6, 6, 10, 10, 440, &vA, &vB, &vbuf));
  EXPECT_EQ(vA + vB + vbuf, 0.0f);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0, 6);
  for (int t = 0; t < 200; ++t) {
    const float wA = u(rng), wB = u(rng), sA = 1 + u(rng), sB = 1 + u(rng), V = 100 + 100 * u(rng);
    const bool ok = CXConcPlaneIsotherm::IsoMixABFromStock(wA, wB, sA, sB, V, &vA, &vB, &vbuf);
    EXPECT_EQ(ok, wA <= sA && wB <= sB && V * wA / sA + V * wB / sB <= V);
    if (!ok) continue;
    EXPECT_NEAR(vA * sA, V * wA, 1e-3f * V);
    EXPECT_NEAR(vB * sB, V * wB, 1e-3f * V);
    EXPECT_NEAR(vA + vB + vbuf, V, 1e-3f);
    EXPECT_GE(vbuf, -1e-3f);
  }
}

// A drawn series from right to left: the same line, its prompts, the snapping questions and the
// plan handed to the editor.
TEST_F(ConcPlane, DrawnDilutionSeriesWritesItsPlan) {
  CXConcPlaneIsotherm e;
  ExpectDrawnSeries(e);
  e.ISOPMouseTrajStart(-5, -5.05f, nullptr);
  e.ISOPMouseTrajEnd(-7, -7, nullptr);
  EXPECT_TRUE(e.bISOPUserMouseTraj);
  EXPECT_FLOAT_EQ(bPPUserMouseXStart, -7);  // exchanged: A increases along the line
  EXPECT_FLOAT_EQ(bPPUserMouseXEnd, -5.05f);  // snapped to the start's ratio
  EXPECT_FALSE(e.bPPWantJob);
  const std::string plan = Read("ExperimentalPlan.txt");
  EXPECT_EQ(plan.rfind("proposed 3 samples along trajectory:\n\n", 0), 0u) << plan;
  EXPECT_NE(plan.find("based on available stock of A: 10.000 mg/ml\n"), std::string::npos);
  ASSERT_FALSE(started().empty());
  EXPECT_EQ(started().back().back(), dir_ + "ExperimentalPlan.txt");
  EXPECT_TRUE(e.bShowISOPPlot);
  // A click without a drag drops the trajectory.
  e.ISOPMouseTrajStart(-6, -6, nullptr);
  e.ISOPMouseTrajEnd(-6, -6, nullptr);
  EXPECT_FALSE(e.bISOPUserMouseTraj);
}

// Where no text editor starts, the drawn series' plan is shown in a box beside its file; the
// test above is the twin with an editor.
TEST_F(ConcPlane, ADrawnSeriesPlanIsShownWhereNoEditorStarts) {
  CXConcPlaneIsotherm e;
  ExpectDrawnSeries(e);
  const std::string missing = dir_ + "no-such-editor";
  ScopedEnv visual("VISUAL", missing);
  e.ISOPMouseTrajStart(-5, -5.05f, nullptr);
  e.ISOPMouseTrajEnd(-7, -7, nullptr);
  const std::string plan = Read("ExperimentalPlan.txt");
  ASSERT_EQ(plan.rfind("proposed 3 samples along trajectory:\n\n", 0), 0u) << plan;
  EXPECT_TRUE(started().empty());
  int shown = 0;
  for (const auto& b : Boxes())
    if (b.caption == "EXPERIMENTAL PLAN") {
      ++shown;
      EXPECT_TRUE(b.style & plat::MB_FIXEDFONT);
      EXPECT_EQ(b.text, "The experimental plan was written to\n" + dir_ + "ExperimentalPlan.txt\n\nbut no text editor could "
                        "be started (could not start " + missing + ": No such file or directory):\n\n" +
                            plan.substr(0, plan.size() - 1));
    }
  EXPECT_EQ(shown, 1);
}

TEST_F(ConcPlane, CalorimetricTrajectoryAlongTheWrongAxisOffersToSwitch) {
  CXConcPlaneIsotherm e;
  Template(e, ITC, TITRATION, 1400);
  SimITCtype = 1;
  Backend().expectMessageBox("", plat::IDNO);  // making titration B into A - switch view?
  e.ISOPMouseTrajStart(-6, -7, nullptr);
  e.ISOPMouseTrajEnd(-6.1f, -5, nullptr);
  EXPECT_FALSE(e.bISOPUserMouseTraj);
  EXPECT_EQ(SimITCtype, 1);
  // Fewer than two injections: dropped.
  SimITCnInjections = 1;
  e.ISOPMouseTrajStart(-7, -6, nullptr);
  e.ISOPMouseTrajEnd(-5, -6.1f, nullptr);
  EXPECT_FALSE(e.bISOPUserMouseTraj);
  // A plan: 25 injections of a quarter of the cell, syringe from the far end.
  SimITCnInjections = 25;
  SimITCtotinjfraction = 0.25f;
  bXPSimStandardParams = true;
  e.npp1dIso = 4;
  e.ISOPMouseTrajStart(-7, -6, nullptr);
  e.ISOPMouseTrajEnd(-5, -6.1f, nullptr);
  EXPECT_TRUE(e.bISOPUserMouseTraj);
  EXPECT_NEAR(SimITCcellconc, 1e-6, 1e-12);
  EXPECT_NEAR(SimITCsyringconc, 1e-5 / 0.25, 1e-10);
  EXPECT_FLOAT_EQ(SimITCInjVols, 0.25f * 1400 / 25);
  const auto boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "simulate ITC");
  EXPECT_EQ(boxes.back().text,
            "cell concentration B = 1.000 uM\nsyringe concentration A = 40.00 uM\n25 injections of 14.00 ul "
            "each\n[using default parameters: with total 350 ul in syringe (1400 ul in cell)]");
}

TEST_F(ConcPlane, HandBackDeliversSamplesAndClearsTheTemplate) {
  CXConcPlaneIsotherm e;
  Template(e, ITC, TITRATION);
  int n = 0;
  float *a = nullptr, *b = nullptr, *c = nullptr;
  e.pnReturnIsothermN = &n;
  e.ppReturnIsothermcA = &a;
  e.ppReturnIsothermcB = &b;
  e.ppReturnIsothermcC = &c;
  e.ReturnSimulationConcs(nullptr, false);  // no trajectory: nothing
  EXPECT_EQ(n, 0);
  e.bISOPUserMouseTraj = true;
  e.ISOPUserMouseNSamples = 4;
  e.ReturnSimulationConcs(nullptr, false);
  ASSERT_EQ(n, 4);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(a[k], 1e-10f);
    EXPECT_EQ(b[k], 1e-10f);
    EXPECT_EQ(c[k], 1e-10f);
  }
  EXPECT_EQ(e.pIsoTemplateXP, nullptr);
  EXPECT_EQ(ConcPlaneSimulateXPNumber, 0);
  for (float* v : {a, b, c}) free_vector(v, 1, 4);
}

TEST_F(ConcPlane, DecadeLinesOfTheCalorimetricMap) {
  struct Row {
    float centre, half;
    int type;
    std::vector<float> lines;
  };
  const Row rows[] = {
      {-6, 2, 1, {-7, -6, -5}},
      {-6, 2, 2, {-7, -6, -5}},
      {-6.5f, 1.5f, 1, {-7, -6}},  // Amax = −5 is no line
      {-6.3f, 0.3f, 1, {-6}},      // under a decade: floor(Amin) + 1
      {-6, 2, 3, {}},               // no titration direction: none
  };
  for (const Row& r : rows) {
    SimITCtype = r.type;
    CXConcPlaneIsotherm e;
    Template(e, ITC, TITRATION);
    e.npp1dIso = 3;
    e.IsoLogConcScale = r.centre;
    e.IsoPlogrange = r.half;
    e.MakeISOPPlot(nullptr);
    ASSERT_EQ(e.nGridLines, static_cast<int>(r.lines.size())) << r.centre << " " << r.half;
    for (int g = 1; g <= e.nGridLines; ++g) {
      float* fixed = r.type == 2 ? e.ppAGridlines[g] : e.ppBGridlines[g];
      float* span = r.type == 2 ? e.ppBGridlines[g] : e.ppAGridlines[g];
      EXPECT_FLOAT_EQ(fixed[1], r.lines[g - 1]);
      EXPECT_FLOAT_EQ(fixed[10], r.lines[g - 1]);
      EXPECT_FLOAT_EQ(span[1], r.centre - r.half);
      EXPECT_FLOAT_EQ(span[10], r.centre + r.half);
    }
  }
}

TEST_F(ConcPlane, CroppingBlanksAndTheRangeIgnoresBlankedPoints) {
  CXConcPlaneIsotherm e;
  Template(e, SPECTROSCOPY, FLUORQUENCHISOTHERM);
  e.npp1dIso = 5;
  e.bIsoPCropConc = true;
  e.PPCropAMaxMgml = e.PPCropBMaxMgml = 0;  // nothing can be made
  e.MakeISOPPlot(nullptr);
  for (int x = 1; x <= e.npptheoIso; ++x) EXPECT_EQ(e.pIsoSignal[x], -1.0f);
  EXPECT_EQ(e.ABiIsoMin, 1e10f);
  EXPECT_EQ(e.ABiIsoMax, -1e10f);
  // Only totals above 1 µM of A (0.03 mg/ml) pass the lower limit.
  e.PPCropAMaxMgml = e.PPCropBMaxMgml = 10;
  e.PPCropAMinMgml = 0.03f;
  e.PPCropMinSig = -1;
  e.PPCropMaxSig = 1e9f;
  std::vector<float> out(e.npptheoIso + 1, 5);
  e.CropIsoPVec(e.npptheoIso, e.pAiIso, e.pBiIso, out.data());
  for (int x = 1; x <= e.npptheoIso; ++x)
    EXPECT_EQ(out[x] == -1.0f, std::pow(10.0, e.pAiIso[x]) * 30000 < 0.03f - 1e-6) << x;
}

TEST_F(ConcPlane, ReferenceAndDifferenceButtons) {
  CXConcPlaneIsotherm e;
  Template(e, SPECTROSCOPY, FLUORQUENCHISOTHERM);
  e.npp1dIso = 4;
  e.MakeISOPPlot(nullptr);
  ASSERT_EQ(e.nISOPButtons, 10);
  Backend().expectMessageBox("", plat::IDOK);
  e.ISOPButtonActions(10, nullptr);  // no reference yet
  EXPECT_EQ(Boxes().back().text, "reference not set");
  e.ISOPButtonActions(9, nullptr);
  EXPECT_TRUE(e.bISOPReferenceAvailable);
  EXPECT_EQ(e.ppISOPButtons[10]->ButtonBackgroundColor, 0x96F096u);
  e.ISOPButtonActions(10, nullptr);
  EXPECT_TRUE(e.bISOPShowDifference);
  for (int x = 1; x <= e.npptheoIso; ++x) EXPECT_EQ(e.pIsoSignal[x], 0.0f);
  // Cropped points stay blanked in the difference (not |-1 - reference|), the others are 0;
  // so do points blanked in a reference taken while cropping.
  e.bIsoPCropConc = true;
  e.PPCropAMinMgml = 0.03f;  // A above 1 µM
  e.PPCropMinSig = -1;
  e.PPCropMaxSig = 1e9f;
  auto blankedAtLowA = [&e] {
    int blanked = 0;
    for (int x = 1; x <= e.npptheoIso; ++x) {
      const bool low = std::pow(10.0, e.pAiIso[x]) * 30000 < 0.03f - 1e-6;
      blanked += low;
      EXPECT_EQ(e.pIsoSignal[x], low ? -1.0f : 0.0f) << x;
    }
    EXPECT_EQ(blanked, 8);
    EXPECT_EQ(e.ABiIsoMin, 0.0f);
  };
  e.MakeISOPPlot(nullptr);
  blankedAtLowA();
  e.ISOPButtonActions(9, nullptr);  // dropped, then taken again from the cropped map
  e.MakeISOPPlot(nullptr);
  e.ISOPButtonActions(9, nullptr);
  e.ISOPButtonActions(10, nullptr);
  e.bIsoPCropConc = false;
  e.MakeISOPPlot(nullptr);
  blankedAtLowA();
  e.ISOPButtonActions(9, nullptr);  // twice: dropped
  EXPECT_FALSE(e.bISOPReferenceAvailable);
  EXPECT_FALSE(e.bISOPShowDifference);
  EXPECT_EQ(e.pIsoSignalReference, nullptr);
  EXPECT_EQ(e.ppISOPButtons[10]->ButtonBackgroundColor, 0xF0F0F0u);
}

TEST_F(ConcPlane, InjectionVolumeSuggestedByCellVolume) {
  bXPSimStandardParams = true;
  struct Row {
    float cell;
    std::string suggested;
  };
  for (const Row& r : {Row{200, "40.000000"}, Row{1400, "300.000000"}, Row{600, "150.000000"}}) {
    SimITCtotinjfraction = 0.25f;
    Backend().clear();
    Backend().setAutoAcknowledge(true);
    CXConcPlaneIsotherm e;
    Template(e, ITC, TITRATION, r.cell);
    Backend().expectInput("maximum tot injection volume", r.suggested);
    Backend().expectInput("highest (stock) mg/ml conc of A", "10");
    Backend().expectInput("highest (stock) mg/ml conc of B", "10");
    ASSERT_TRUE(e.GetISOPPlotCroppingInput(nullptr));
    EXPECT_NEAR(SimITCtotinjfraction * r.cell, std::stof(r.suggested), 1e-3);
    bool suggestedSeen = false;
    for (const auto& ev : Backend().transcript())
      if (ev.text == "maximum tot injection volume")
        suggestedSeen = ev.answer.find("(suggested " + r.suggested + ")") != std::string::npos;
    EXPECT_TRUE(suggestedSeen) << r.cell;
  }
}

}  // namespace

namespace {

// Each map value is the model's value of a one-point experiment at that grid point's totals.
// Every kind of map shows at a grid point what the model gives for a one-point experiment of
// the same kind at that point's totals (this checks the index order and the template's
// adaptation against the model itself).
TEST_F(ConcPlane, MapValueEqualsTheModelAtThatPoint) {
  auto spectral = [](CExperiment& x) {
    x.pSpectralChanges = vector(1, NMAXSpectralChanges);
    x.LocalAnisotropySpecies = vector(1, NMAXSpectralChanges);
    x.piFitSpectralChanges = ivector(1, NMAXSpectralChanges);
    x.pFitLocalAnisotropySpecies = ivector(1, NMAXSpectralChanges);
    for (int i = 1; i <= NMAXSpectralChanges; ++i) {
      x.pSpectralChanges[i] = 0;
      x.LocalAnisotropySpecies[i] = 0;
      x.piFitSpectralChanges[i] = x.pFitLocalAnisotropySpecies[i] = 0;
    }
  };
  struct Kind {
    EXPERIMENTTYPE type;
    DATATYPE data;
    void (*more)(CExperiment&);
  };
  const Kind kinds[] = {
      {SPECTROSCOPY, FLUORQUENCHISOTHERM, nullptr},
      {ISOTHERM, SWISOTHERMDATA, nullptr},
      {ISOTHERM, MWISOTHERMDATA, nullptr},
      // An equilibrium experiment's map shows its Mw isotherm (the scans' speeds do not matter).
      {MULTISEDEQ, ABSORBANCE,
       [](CExperiment& x) {
         float a[3] = {0, 1e-6f, 1e-6f}, b[3] = {0, 1e-6f, 1e-6f};
         ASSERT_TRUE(x.CreateDummyDataStructures(2, 2, a, b, nullptr));
         x.pAllParams[1].Omega = 10000;
         x.pAllParams[2].Omega = 20000;
       }},
      {ANISOTROPY, ANISOTROPISOTHERM, nullptr},
      {SURFBIND, SURFTITRATION, [](CExperiment& x) { x.xExtinctionCoeffA = 100; }},
      {SURFBIND, SURFTITRATION, [](CExperiment& x) { x.blocalAutoVaryBaseline = true; x.xBaseline = 3; }},
      {ANISOTROPY, ANISOTROPISOTHERM, [](CExperiment& x) { x.blocalAutoVaryBaseline = true; x.xBaseline = 3; }},
      // The generator's spectroscopy template normalises; the baseline is fitted only to data.
      {SPECTROSCOPY, FLUORQUENCHISOTHERM, [](CExperiment& x) { x.bNormalizeSpectroscopyData = true; }},
  };
  for (const Kind& k : kinds) {
    CExperiment x;
    x.ExperimentType = k.type;
    x.DataType = k.data;
    x.Pathlength = 1;
    x.xExtinctionCoeffA = 30000;
    x.xExtinctionCoeffB = 50000;
    if (k.type == ANISOTROPY || k.type == SPECTROSCOPY) {
      spectral(x);
      x.pSpectralChanges[1] = 20000;
      x.LocalAnisotropySpecies[1] = 0.1f;
      x.LocalAnisotropySpecies[2] = 0.2f;
      x.LocalAnisotropySpecies[3] = 0.3f;
    }
    if (k.more) k.more(x);
    CXConcPlaneIsotherm e;
    e.SetupXConcPlaneIsothermGivenData(nullptr, &x, false);
    e.npp1dIso = 4;
    e.MakeGrid();
    std::vector<float> out(e.npptheoIso + 1, -7);
    e.CalculateIsoPVec(nullptr, e.npptheoIso, e.pAiIso, e.pBiIso, out.data());
    EXPECT_GT(std::fabs(out[16] - out[1]), 1e-3f * std::fabs(out[16])) << k.type << " " << k.data;
    for (int p : {1, 6, 11, 16}) {
      CExperiment one;
      CopyXpParametersButNoDataNoPlots(e.pIsoTemplateXP, &one);
      float a[2] = {0, static_cast<float>(std::pow(10.0, e.pAiIso[p]))};
      float b[2] = {0, static_cast<float>(std::pow(10.0, e.pBiIso[p]))};
      ASSERT_TRUE(one.CreateDummyDataStructures(1, 1, a, b, nullptr));
      one.bIsActive = true;
      one.RunSedimentation(nullptr);
      EXPECT_NE(one.ppAFit[1][1], 0.0f) << k.type << " " << k.data << " " << p;
      EXPECT_NEAR(out[p], one.ppAFit[1][1], 1e-5f * std::fabs(one.ppAFit[1][1]) + 1e-9f)
          << k.type << " " << k.data << " " << p;
    }
  }
}

}  // namespace
