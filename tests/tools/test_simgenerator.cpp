// The experiment generator's preparations: ITC schemes and injection volume, equilibrium rotor
// speeds against the sedimentation-equilibrium gradient, simulation configuration paths, model
// refusals, cancelled dialogs, the full collection, a generation started while one waits, and
// the synthetic velocity scan headers against the integral of ω² over the rotor ramp.
#include "generator_fixture.h"

#include "evaluation/physconstants.h"

namespace fs = std::filesystem;

namespace {

class SimGeneratorCommands : public GeneratorTest {};

TEST(SimGenerator, InjectionVolumeAndTitrationSchemesRoundTrip) {
  EXPECT_NEAR(DefaultSimITCInjectionVolume(1400.0f), 18.6f, 1e-5);  // a third over 25, 0.1 µl down
  EXPECT_NEAR(DefaultSimITCInjectionVolume(200.0f), 2.6f, 1e-5);
  EXPECT_NEAR(DefaultSimITCInjectionVolume(0.0f), 0.0f, 1e-9);

  plat::headless::defaultBackend().setAutoAcknowledge(true);
  const float savedRatios[3] = {SimITCmixcellratio, SimITCmixcellratio2, SimITCmixsyringeratio};
  const int savedType = SimITCtype;
  // Every scheme written onto an experiment sets exactly its own flag, which reads back as the
  // same scheme, and carries its ratio members back into the plan.
  for (int type = 1; type <= 14; ++type) {
    CExperiment x;
    SimITCtype = type;
    SimITCsyringconc = 2e-4f;
    SimITCcellconc = 2e-5f;
    SimITCmixcellratio = 0.5f;
    SimITCmixcellratio2 = 0.25f;
    SimITCmixsyringeratio = 2.0f;
    TranslateSimITCConditions(&x);
    EXPECT_NEAR(x.ITCsyringconc, 200.0f, 1e-3);
    EXPECT_EQ(x.ITCsyingeconcIniRef, x.ITCsyringconc);
    EXPECT_NEAR(x.ITCInicellconc, 20.0f, 1e-4);
    EXPECT_EQ(SimITCTypeOfFlags(x), type) << type;
    const bool flags[] = {x.bITCTitrateAintoB, x.bITCTitrateBintoA, x.bITCTitrateCintoA,
                          x.bITCTitrateAintoC, x.bITCTitrateBintoC, x.bITCTitrateCintoB,
                          x.bITCTitrateBintoAC, x.bITCTitrateACintoB, x.bITCTitrateBCintoAC,
                          x.bITCTitrateBCintoA, x.bITCTitrateAintoBC, x.bITCTitrateCintoAB,
                          x.bITCTitrateABintoC, x.bITCTitrateAintoBCD};
    int set = 0;
    for (bool f : flags) set += f;
    EXPECT_EQ(set, 1) << type;
    SimITCmixcellratio = SimITCmixcellratio2 = SimITCmixsyringeratio = 0.0f;
    SetSimITCConditionsFromTemplate(&x);
    EXPECT_EQ(SimITCtype, type);
    EXPECT_NEAR(SimITCsyringconc, 2e-4f, 1e-9);
    EXPECT_NEAR(SimITCInjVols, 0.0f, 1e-9);  // the experiment's cell volume is 0 here
  }
  // Scheme 9 carries two ratios, scheme 14 the second cell ratio.
  {
    CExperiment x;
    x.bITCTitrateBCintoAC = true;
    x.ITCTripleIniCtoARatio = 0.3f;
    x.ITCTripleIniCtoBSyringeRatio = 4.0f;
    SetSimITCConditionsFromTemplate(&x);
    EXPECT_FLOAT_EQ(SimITCmixcellratio, 0.3f);
    EXPECT_FLOAT_EQ(SimITCmixsyringeratio, 4.0f);
    CExperiment y;
    y.bITCTitrateAintoBCD = true;
    y.ITCTripleIniCtoBRatio = 0.7f;
    y.ITCTripleIniDtoBRatio = 0.9f;
    SetSimITCConditionsFromTemplate(&y);
    EXPECT_FLOAT_EQ(SimITCmixcellratio, 0.7f);
    EXPECT_FLOAT_EQ(SimITCmixcellratio2, 0.9f);
  }
  // No flag: the scheme stays; an unknown scheme clears every flag.
  {
    CExperiment x;
    x.bITCTitrateAintoB = false;
    SimITCtype = 7;
    SetSimITCConditionsFromTemplate(&x);
    EXPECT_EQ(SimITCtype, 7);
    x.bITCTitrateBintoA = true;
    SimITCtype = 15;
    TranslateSimITCConditions(&x);
    EXPECT_EQ(SimITCTypeOfFlags(x), 0);
  }
  SimITCtype = savedType;
  SimITCmixcellratio = savedRatios[0];
  SimITCmixcellratio2 = savedRatios[1];
  SimITCmixsyringeratio = savedRatios[2];
  plat::headless::defaultBackend().setAutoAcknowledge(false);
  plat::headless::defaultBackend().clear();
}

// The total syringe volume is a volume in µL above 0: -1 and 0 are asked again with the reason,
// 280 µL is taken as a fifth of a 1400 µL cell; the injection count that follows is its own.
TEST(SimGenerator, ASyringeVolumeOfZeroOrBelowIsAskedAgainAndTheVolumeBesideItTaken) {
  auto& b = plat::headless::defaultBackend();
  b.clear();
  b.setAutoAcknowledge(true);
  const bool savedStandard = bXPSimStandardParams;
  const float savedFraction = SimITCtotinjfraction;
  const int savedN = SimITCnInjections, savedType = SimITCtype;
  bXPSimStandardParams = false;
  CExperiment x;
  x.ITCcellvolume = 1400.0f;
  for (const char* t : {"-1", "0", "280", "20"}) b.expectInput("", t);
  SetSimITCConditionsFromTemplate(&x);
  EXPECT_EQ(b.pendingAnswers(), 0u);
  EXPECT_FLOAT_EQ(SimITCtotinjfraction, 0.2f);
  EXPECT_EQ(SimITCnInjections, 20);
  std::vector<std::string> asked;
  for (const auto& e : b.transcript())
    if (e.kind == "input") asked.push_back(e.text);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[1], "\"-1\" refused: total syringe volume must be from 0.01 to 100000\ntotal syringe volume");
  EXPECT_EQ(asked[2].rfind("\"0\" refused: total syringe volume must be from 0.01 to 100000", 0), 0u) << asked[2];
  EXPECT_EQ(asked[3], "# of injections (>= 2)");
  bXPSimStandardParams = savedStandard;
  SimITCtotinjfraction = savedFraction;
  SimITCnInjections = savedN;
  SimITCtype = savedType;
  b.setAutoAcknowledge(false);
  b.clear();
}

// c(bottom)/c(meniscus) and the meniscus depletion of one ideal species at equilibrium, from
// the exponential gradient with mass conservation.
double GradientRatio(double rpm, double M, double m, double b, double T) {
  const double w = rpm * 2.0 * M_PI / 60.0;
  const double sigma = (1.0 - 1.005 * 0.73) * w * w * M / (2.0 * 8.314472e7 * (T + 273.15));
  return std::exp(sigma * (b * b - m * m));
}
double MeniscusFraction(double rpm, double M, double m, double b, double T) {
  const double w = rpm * 2.0 * M_PI / 60.0;
  const double s = (1.0 - 1.005 * 0.73) * w * w * M / (2.0 * 8.314472e7 * (T + 273.15)) * (b * b - m * m);
  return s / std::expm1(s);
}

TEST(SimGenerator, EquilibriumSpeedsFollowTheGradient) {
  const SESpeeds s = SESimulationSpeeds(50000, 150000, 6.7f, 7.2f, 4.0f, 1.005f, 0.73f);
  EXPECT_EQ(s.rpm[1], 5400.0f);
  EXPECT_EQ(s.rpm[2], 10200.0f);
  EXPECT_EQ(s.rpm[3], 18000.0f);
  // Speed 1: the largest species reaches a bottom/meniscus ratio of 7 within 100 rpm; speed 2:
  // the smallest reaches 10; speed 3: the first 1000 rpm at which the smallest is depleted to
  // 1 % at the meniscus (0.011 at 17000, 0.0057 at 18000).
  EXPECT_LE(GradientRatio(s.rpm[1], 150000, 6.7, 7.2, 4), 7.0);
  EXPECT_GT(GradientRatio(s.rpm[1] + 100, 150000, 6.7, 7.2, 4), 7.0);
  EXPECT_LE(GradientRatio(s.rpm[2], 50000, 6.7, 7.2, 4), 10.0);
  EXPECT_GT(GradientRatio(s.rpm[2] + 100, 50000, 6.7, 7.2, 4), 10.0);
  EXPECT_NEAR(MeniscusFraction(17000, 50000, 6.7, 7.2, 4), 0.011, 5e-4);
  EXPECT_NEAR(MeniscusFraction(18000, 50000, 6.7, 7.2, 4), 0.0057, 5e-5);
  // A species too light to be depleted below 1 % up to 60000 rpm: no third speed.
  EXPECT_EQ(SESimulationSpeeds(300, 600, 6.7f, 7.2f, 4.0f, 1.005f, 0.73f).rpm[3], 0.0f);
}

TEST_F(SimGeneratorCommands, ConfigurationPathsAndSuggestedNames) {
  char config[260] = "", path[260] = "";
  // No configuration: simconfig1 in the work folder, with its folder made and made current.
  PrepareConfigPaths(&W(), config, path, "SimSE", "generate SE data");
  const std::string c1 = std::string(TEMPPATH) + "simconfig1.talvorn/simconfig1.talvorn";
  EXPECT_EQ(std::string(config), c1);
  EXPECT_EQ(std::string(path), Suggested("SimSE"));
  EXPECT_TRUE(fs::is_directory(fs::path(c1).parent_path()));
  EXPECT_EQ(CurrentConfigPath, c1);
  // simconfig1 exists (saved deeply): the next number.
  ASSERT_TRUE(fs::exists(c1));
  bConfigKnown = false;
  PrepareConfigPaths(&W(), config, path, "SimSE", "generate SE data");
  EXPECT_EQ(std::string(config), std::string(TEMPPATH) + "simconfig2.talvorn/simconfig2.talvorn");
  // Inside a simulation configuration: reused, and "_2" once "_1" exists.
  bConfigKnown = true;
  CurrentConfigPath = c1;
  std::ofstream(Suggested("SimITC")) << "x";
  PrepareConfigPaths(&W(), config, path, "SimITC", "generate ITC data");
  EXPECT_EQ(std::string(config), c1);
  EXPECT_EQ(std::string(path), Suggested("SimITC", 1, 2));
  // A user configuration: a folder of its name beside it holds the simulation configurations.
  CurrentConfigPath = dir_ + "mine.talvorn";
  PrepareConfigPaths(&W(), config, path, "SimSV", "generate SV data");
  EXPECT_EQ(std::string(config), dir_ + "mine/simconfig1.talvorn/simconfig1.talvorn");
  EXPECT_EQ(std::string(path), dir_ + "mine/simconfig1.talvorn/SimSV_1.xp");
}

TEST_F(SimGeneratorCommands, UnsuitableModelsCancelledSaveAndFullCollection) {
  // Three components: the velocity-boundary command says why it does nothing.
  {
    ModelScope triple(&bHetABCTriple);
    hb().expectMessageBox("nothing to simulate with the model", plat::IDOK);
    W().CmGenerateSVxp();
    EXPECT_EQ(Boxes("this experiment is simulated for an interaction of two components (A + B)"), 1);
    EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  }
  // Four components: the ITC command accepts the model, its preparation refuses it.
  {
    ModelScope quad(&bQuadABCD);
    W().CmGenerateITCxp();
    EXPECT_EQ(Boxes("first switch to binding model and set parameters"), 1);
    EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  }
  // A cancelled save dialog: no template, no explorer, and the simulation configuration saved
  // for it is gone with its folder: the window is as it was.
  const std::string before = CurrentConfigPath;
  hb().expectSaveFile("generate ITC data", "");
  W().CmGenerateITCxp();
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(pMainConcPlaneIsotherm, nullptr);
  EXPECT_EQ(Loaded(), 0);
  EXPECT_EQ(CurrentConfigPath, before);
  EXPECT_FALSE(fs::exists(std::string(TEMPPATH) + "simconfig1.talvorn"));
  // Every slot taken: refused before any template is made.
  for (int i = 1; i <= iMaxExp; ++i) ppAllExperiments[i] = new CExperiment();
  hb().expectSaveFile("generate ITC data", Suggested("SimITC"));
  W().CmGenerateITCxp();
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(Boxes("no free experiment slot"), 1);
  RemoveAllData();
}

TEST_F(SimGeneratorCommands, NewGenerationAbandonsTheWaitingOne) {
  // The command with an explorer that cannot show itself ends the generation at once.
  hb().expectSaveFile("generate ITC data", Suggested("SimITC"));
  hb().expectDialog("893", {});
  W().CmGenerateITCxp();
  if (pSIMParameterTemplateXP == nullptr) {
    EXPECT_EQ(pMainConcPlaneIsotherm, nullptr);
    EXPECT_EQ(Loaded(), 0);
    hb().expectSaveFile("generate ITC data", Suggested("SimITC"));
    hb().expectDialog("893", {});
    PrepareAndArm(GetITCxpSimulationPrepared);
    SetSimITCConditionsFromTemplate(pSIMParameterTemplateXP);
  }
  ASSERT_NE(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(pMainConcPlaneIsotherm->npp1dIso, 150);
  EXPECT_EQ(pMainConcPlaneIsotherm->pnReturnIsothermN, &iSIMnpoints);
  const int first = iSIMTemplateXP;
  EXPECT_EQ(ppAllExperiments[first], pSIMParameterTemplateXP);
  // The ITC plan of the 1400 µl template.
  EXPECT_NEAR(SimITCInjVols, 18.6f, 1e-5);
  EXPECT_NEAR(SimITCsyringconc, 1e-4f, 1e-10);
  EXPECT_NEAR(SimITCcellconc, 1e-5f, 1e-11);
  EXPECT_EQ(SimITCtype, 1);

  hb().expectSaveFile("generate ITC data", Suggested("SimITC"));
  hb().expectDialog("893", {});
  PrepareAndArm(GetITCxpSimulationPrepared);
  EXPECT_EQ(Loaded(), 1);  // the first template left its slot
  EXPECT_EQ(iSIMTemplateXP, first);
  // Escape while the explorer waits: the template goes, and so do the simulation configurations
  // saved for either generation: the window is as it was before the first.
  CXConcPlaneIsothermFollowUp(&W(), false);
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(pMainConcPlaneIsotherm, nullptr);
  EXPECT_EQ(Loaded(), 0);
  EXPECT_EQ(CurrentConfigPath.find("simconfig"), std::string::npos) << CurrentConfigPath;
  for (const char* made : {"simconfig1.talvorn", "simconfig2.talvorn"})
    EXPECT_FALSE(fs::exists(std::string(TEMPPATH) + made)) << made;
}

TEST_F(SimGeneratorCommands, EquilibriumPromptsAndACancelledMeniscus) {
  bXPSimStandardParams = false;
  // Two speeds typed: the second suggests the first answer; the grid starts 0.01 cm inside 6.8.
  hb().expectSaveFile("generate SE data", Suggested("SimSE"));
  hb().expectInput("number of rotor speeds:", "2");
  hb().expectInput("meniscus (cm)", "6.8");
  hb().expectInput("rotor speed #1:", "12000");
  hb().expectInput("rotor speed #2:", "20000");
  hb().expectDialog("", {});
  GetSESimulationPrepared(&W());
  CExperiment* t = pSIMParameterTemplateXP;
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->NFILES, 2);
  EXPECT_FLOAT_EQ(t->pAllParams[2].Omega, 20000.0f);
  EXPECT_FLOAT_EQ(t->pAllParams[1].Temperature, 4.0f);
  EXPECT_EQ(t->NDAT[1], 421);
  EXPECT_NEAR(t->ppRData[1][1], 6.79f, 1e-5);
  EXPECT_NEAR(t->ppRData[1][421], 7.21f, 1e-4);
  const double w = 20000.0 * 2.0 * M_PI / 60.0;
  EXPECT_NEAR(t->pAllParams[2].OmegaSquareT, w * w * 1e5, 1e-6 * w * w * 1e5);
  EXPECT_FLOAT_EQ(t->FitRightLim, 7.2f - 0.06f);
  EXPECT_NE(Boxes("for predicting meniscus position"), 0);
  // A cancelled meniscus abandons the preparation: no template without scans.
  hb().expectSaveFile("generate SE data", Suggested("SimSE"));
  hb().expectInput("number of rotor speeds:", "3");
  hb().expectInputCancel("meniscus (cm)");
  GetSESimulationPrepared(&W());
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(Loaded(), 0);
}

TEST_F(SimGeneratorCommands, VelocityScanHeadersFollowTheRotorRamp) {
  hb().expectDialog("A + B <--> AB", {});
  hb().expectSaveFile("generate SV data", Suggested("SimSV"));
  hb().expectInput("run length (h)", "0.5");
  hb().expectDialog("", {});
  GetSVSimulationPrepared(&W());
  CExperiment* t = pSIMParameterTemplateXP;
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->NFILES, 50);
  // Grid 6.09 .. 7.21 cm in steps of 0.002.
  EXPECT_EQ(t->NDAT[1], static_cast<int>(std::floor((7.21 - 6.09) / 0.002)) + 1);
  EXPECT_NEAR(t->ppRData[1][1], 6.09f, 1e-5);
  EXPECT_NEAR(t->ppRData[1][2] - t->ppRData[1][1], 0.002f, 1e-5);
  EXPECT_FLOAT_EQ(t->FitRightLim, 7.1f);
  EXPECT_FLOAT_EQ(t->FitLeftLim, 6.11f);
  EXPECT_FLOAT_EQ(t->MAXMENISCUS, 6.11f);
  // ω²t against the integral of ω(t)² for 200 rpm/s up to 50000 rpm (250 s), then constant:
  // scans every 36 s, the first six during the ramp.
  for (int f : {1, 3, 6, 7, 20, 50}) {
    const XLAPARAMETER& h = t->pAllParams[f];
    const double tt = f * 36.0;
    double integral = 0.0;
    const int steps = 20000;
    for (int k = 0; k < steps; ++k) {
      const double u = (k + 0.5) * tt / steps;
      const double rpm = std::min(200.0 * u, 50000.0);
      const double w = rpm * 2.0 * M_PI / 60.0;
      integral += w * w * tt / steps;
    }
    EXPECT_NEAR(h.OmegaSquareT, integral, 1e-6 * integral) << f;
    EXPECT_DOUBLE_EQ(h.RealTime, tt);
    EXPECT_FLOAT_EQ(h.Omega, static_cast<float>(std::min(200.0 * tt, 50000.0))) << f;
    EXPECT_STREQ(h.commentline, "synthetic");
  }
}

}  // namespace

// The dialog of an isotherm template shows the kind's placeholder data-file name beside the
// experiment name; the template keeps no file list and no data sets afterwards.
TEST_F(SimGeneratorCommands, IsothermTemplateDialogShowsThePlaceholderFile) {
  bXPSimStandardParams = false;  // the surface-binding dialog is shown only with the prompts on
  struct Kind {
    void (*prepare)(ZEZIWindow*);
    const char* stem;
    const char* caption;
    const char* placeholder;
  };
  const Kind kinds[] = {
      {GetSVIsothermSimulationPrepared, "SimSViso", "generate SV isotherm data", "simtemplate.isotherm"},
      {GetAnisoIsoxpSimulationPrepared, "SimAnisoiso", "generate anisotropy isotherm data", "simtemplate.faniso"},
      {GetSpectroscopyIsoxpSimulationPrepared, "SimSpecoiso", "generate spectroscopy isotherm data",
       "simtemplate.siso"},
      {GetSurfBindIsoxpSimulationPrepared, "SimSurfBindiso", "generate surface binding isotherm data",
       "template.surfiso"},
  };
  for (const Kind& k : kinds) {
    hb().clear();
    hb().setAutoAcknowledge(true);
    hb().expectDialog("A + B <--> AB", {});
    hb().expectSaveFile(k.caption, Suggested(k.stem));
    hb().expectDialog("", {});
    k.prepare(&W());
    CExperiment* t = pSIMParameterTemplateXP;
    ASSERT_NE(t, nullptr) << k.stem;
    std::string shown;
    for (const auto& e : hb().transcript())
      if (e.kind == "dialog" && e.text.find("456=") != std::string::npos) shown = e.text;
    EXPECT_NE(shown.find(std::string(" (") + k.placeholder + " ...)"), std::string::npos) << shown;
    EXPECT_EQ(t->ppDataFileNames, nullptr);
    EXPECT_EQ(t->CTIMEORDER, nullptr);
    EXPECT_EQ(t->NFILES, 0);
    FinishWithoutSimulations(&W());
    EXPECT_EQ(Loaded(), 0);
  }
}
