// The synthetic experiment writers driven from the Generate commands: each written file read
// back by the program's own readers, generated data against the closed-form A + B <-> AB
// isotherms, the loaded simulation configuration fitted back by Global Fit, and the failures
// (a file that cannot be written, a trajectory abandoned).
#include "generator_fixture.h"

#include "../itc/itc_fixture.h"
#include "datafiles/isofiles.h"
#include "datafiles/itcfiles.h"
#include "datafiles/xladat.h"
#include "resources/globaltemplates.h"

namespace fs = std::filesystem;

namespace {

class SimWriter : public GeneratorTest {
 protected:
  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
  // Global Fit from log K = start (floated), the other parameters fixed.
  void FitConstantFrom(float start) {
    hb().expectDialog("A + B <--> AB", {{GlobalParamsControlId("s4Edit"), std::to_string(start)},
                                        {GlobalParamsControlId("s4Ch"), "1"}});
    W().CmFitParams();
    W().CmFitStart();
  }
  // The experiment loaded from the generated file and its configuration made current.
  CExperiment* Generated(const std::string& xp) {
    EXPECT_EQ(Loaded(), 1);
    CExperiment* x = FirstLoaded();
    EXPECT_NE(x, nullptr);
    if (!x) return nullptr;
    EXPECT_EQ(std::string(x->ExperimentFileName), xp);
    EXPECT_TRUE(bConfigKnown);
    EXPECT_EQ(CurrentConfigPath, std::string(SimConfigName));
    EXPECT_TRUE(fs::exists(SimConfigName));
    // The temporary data folder is gone; the data lie in the copy folder beside the file.
    EXPECT_FALSE(fs::exists(fs::path(xp).replace_extension()));
    EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
    return x;
  }
};

TEST_F(SimWriter, ITCFromPromptsHoldsTheSingleSiteIsothermAndFitsBack) {
  bWithGraphicConcFinish = false;
  const std::string xp = Suggested("SimITC");
  hb().expectSaveFile("generate ITC data", xp);
  hb().expectDialog("893", {{471, "0"}});  // noise 0
  hb().expectInput("injections volumes (equal):", "10");
  W().CmGenerateITCxp();
  CExperiment* x = Generated(xp);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->ExperimentType, ITC);
  ASSERT_EQ(x->NDAT[1], 25);
  EXPECT_TRUE(x->VaryITCBaseline);
  // Exact heats: the closed-form single-site isotherm of the template's titration. The
  // experiment, read with its concentrations recalculated, shows the molar ratio of injection j
  // as the titrant after it over the cell after it; the table holds the titrant after it over
  // the cell before it.
  Titration tt;
  tt.n = 25;
  tt.unmixedNeck = x->bITCUnmixedNeck;
  const std::vector<double> q = SingleSiteHeats(tt, 6.0, -10.0);
  for (int j = 1; j <= 25; ++j) {
    EXPECT_NEAR(x->ppAData[1][j], q[j - 1], 1e-4 * std::fabs(q[0])) << j;
    double c, s, c2, s2;
    StateConcs(tt, j, &c, &s);
    StateConcs(tt, j + 1, &c2, &s2);
    EXPECT_NEAR(x->ppRData[1][j], s2 / c2, 1e-4 * s2 / c2) << j;
  }
  // The table beside the experiment file holds what the reader gives back.
  fs::path table;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(xp).parent_path()))
    if (e.path().extension() == ".dat") table = e.path();
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.filename().string(), "SimITC_1_1.dat");
  ITCFileData d;
  ASSERT_TRUE(LoadVPITCFileAll(table.string().c_str(), d));
  EXPECT_NEAR(d.NormalisedHeat[5], q[4], 1e-4 * std::fabs(q[0]));
  for (int j = 1; j <= 25; ++j) {
    double c, s, c2, s2;
    StateConcs(tt, j, &c, &s);
    StateConcs(tt, j + 1, &c2, &s2);
    EXPECT_NEAR(d.MolarRatio[j], s2 / c, 1e-4 * s2 / c) << j;
  }
  // Global Fit from log K 5.5 comes back to 6.
  FitConstantFrom(5.5f);
  EXPECT_NEAR(logHetKa, 6.0f, 1e-3);
}

TEST_F(SimWriter, ITCNoiseHasTheTemplateAmplitude) {
  bWithGraphicConcFinish = false;
  SetRandomSeed(11);
  const std::string xp = Suggested("SimITC");
  hb().expectSaveFile("generate ITC data", xp);
  hb().expectDialog("893", {});  // the default noise, 100 cal/mol
  hb().expectInput("injections volumes (equal):", "10");
  W().CmGenerateITCxp();
  CExperiment* x = Generated(xp);
  ASSERT_NE(x, nullptr);
  Titration tt;
  tt.n = 25;
  tt.unmixedNeck = x->bITCUnmixedNeck;
  const std::vector<double> q = SingleSiteHeats(tt, 6.0, -10.0);
  double ss = 0.0;
  for (int j = 1; j <= 25; ++j) ss += std::pow(x->ppAData[1][j] - q[j - 1], 2);
  const double rms = std::sqrt(ss / 25.0);
  EXPECT_NEAR(rms, 100.0, 3.0 * 100.0 / std::sqrt(50.0));
  ClearRandomSeed();
}

TEST_F(SimWriter, SpectroscopyHandedBackByTheExplorerFitsBack) {
  const std::string xp = Suggested("SimSpecoiso");
  hb().expectDialog("A + B <--> AB", {});
  hb().expectSaveFile("generate spectroscopy isotherm data", xp);
  hb().expectDialog("", {{471, "0"}});
  PrepareAndArm(GetSpectroscopyIsoxpSimulationPrepared);
  EXPECT_FLOAT_EQ(pSIMParameterTemplateXP->xExtinctionCoeffA, 1e6f);  // the first slot's signal
  // A titration of B into 1 µM A, 0.05 .. 20 µM, handed back as the explorer does.
  std::vector<float> a, b;
  for (int i = 0; i < 12; ++i) {
    a.push_back(1e-6f);
    b.push_back(static_cast<float>(0.05e-6 * std::pow(400.0, i / 11.0)));
  }
  HandBack(a, b);
  ConcPlaneSimulateXPNumber = 0;
  CXConcPlaneIsothermFollowUp(&W(), true);
  EXPECT_EQ(pMainConcPlaneIsotherm, nullptr);
  CExperiment* x = Generated(xp);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->ExperimentType, SPECTROSCOPY);
  ASSERT_EQ(x->NDAT[1], 12);
  // The file beside the experiment reads back with the handed-back concentrations, and its
  // signals follow free A: εA [A] + (εA + Δε) [AB], [AB] from the quadratic.
  fs::path file;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(xp).parent_path()))
    if (e.path().extension() == ".siso") file = e.path();
  ASSERT_FALSE(file.empty());
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermFile(file.string().c_str(), d, IsoGridSettings{}));
  ASSERT_EQ(d.n, 12);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_NEAR(d.CA[i], a[i - 1], 1e-12);
    EXPECT_NEAR(d.CB[i], b[i - 1], 1e-6 * b[i - 1] + 1e-12);
  }
  // Monotone in B (the complex signals more than free A here) and at the truth the fit is the data.
  for (int i = 2; i <= 12; ++i) EXPECT_NE(d.Signal[i], d.Signal[1]);
  W().CmSimulate();
  double ss = 0.0, scale = 0.0;
  for (int i = 1; i <= 12; ++i) {
    ss += std::pow(x->ppAFit[1][i] - x->ppAData[1][i], 2);
    scale += std::pow(x->ppAData[1][i], 2);
  }
  EXPECT_LT(ss, 1e-8 * scale);
  FitConstantFrom(5.4f);
  EXPECT_NEAR(logHetKa, 6.0f, 1e-3);
}

TEST_F(SimWriter, SurfaceBindingLinesStartWithTheImmobilizedAmount) {
  bWithGraphicConcFinish = false;
  const std::string xp = Suggested("SimSurfBindiso");
  hb().expectDialog("A + B <--> AB", {});
  hb().expectSaveFile("generate surface binding isotherm data", xp);
  hb().expectInput("lowest conc B", "0.1");
  hb().expectInput("highest conc B", "10");
  W().CmGenerateSurfBindIsoxp();
  CExperiment* x = Generated(xp);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ExperimentType, SURFBIND);
  fs::path file;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(xp).parent_path()))
    if (e.path().extension() == ".surfiso") file = e.path();
  ASSERT_FALSE(file.empty());
  const std::vector<std::string> lines = Lines(file.string());
  ASSERT_EQ(lines.size(), 10u);
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("100.000000 ", 0), 0u) << l;
  EXPECT_EQ(lines[0].substr(0, 20), "100.000000 0.100000 ");
  EXPECT_EQ(lines[9].substr(0, 18), "100.000000 10.0000");
}

TEST_F(SimWriter, IsothermTextsOfTheSedimentationKinds) {
  // A partial-concentration isotherm of two components and three species: header 2 3, lines of
  // two concentrations and three signals; the general kind carries its confidence limits.
  CExperiment t;
  t.ExperimentType = ISOTHERM;
  t.DataType = PPOPISOTHERM;
  std::vector<float> a = {0, 1e-6f, 2e-6f}, b = {0, 3e-6f, 4e-6f};
  ASSERT_TRUE(t.CreateDummyDataStructures(1, 2, a.data(), b.data(), nullptr));
  ASSERT_EQ(t.PCIsoNComp, 2);
  ASSERT_EQ(t.PCIsoNSpec, 3);
  ASSERT_EQ(t.NFILES, 3);
  for (int f = 1; f <= 3; ++f)
    for (int i = 1; i <= 2; ++i) t.ppAFit[f][i] = 0.1f * f + i;
  const std::string text = SVIsothermText(t);
  EXPECT_EQ(text,
            "PARTIAL CONCENTRATION ISOTHERM 2 3\n"
            "1.000000 3.000000 1.100000 1.200000 1.300000\n"
            "2.000000 4.000000 2.100000 2.200000 2.300000\n");
  CExperiment g;
  g.ExperimentType = ISOTHERM;
  g.DataType = SWISOTHERMDATA;
  ASSERT_TRUE(g.CreateDummyDataStructures(1, 2, a.data(), b.data(), nullptr));
  for (int i = 1; i <= 2; ++i) {
    g.ppAFit[1][i] = 4.0f + i;
    g.ppADataConfidenceLimitDown[1][i] = 3.9f + i;
    g.ppADataConfidenceLimitUp[1][i] = 4.1f + i;
  }
  const std::string general = SVIsothermText(g);
  EXPECT_EQ(general,
            "1.000000 3.000000 5.000000\n2.000000 4.000000 6.000000\nCONFIDENCE\n"
            "4.900000 5.100000\n5.900000 6.100000\n");
  // Read back by the general isotherm reader: the values and the limits.
  const std::string path = dir_ + "g.isotherm";
  std::ofstream(path) << general;
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermFile(path.c_str(), d, IsoGridSettings{}));
  ASSERT_EQ(d.n, 2);
  EXPECT_NEAR(d.CB[2], 4e-6f, 1e-12);
  EXPECT_FLOAT_EQ(d.Signal[2], 6.0f);
  ASSERT_EQ(d.ConfidenceLimitUp.size(), 3u);
  EXPECT_FLOAT_EQ(d.ConfidenceLimitUp[1], 5.1f);
}

TEST_F(SimWriter, VelocityScansCarryPureNoiseOutsideTheCellAndReadBack) {
  bWithGraphicConcFinish = false;
  SetRandomSeed(5);
  const std::string xp = Suggested("SimSV");
  hb().expectDialog("A + B <--> AB", {});
  hb().expectSaveFile("generate SV data", xp);
  hb().expectInput("run length (h)", "0.2");
  hb().expectDialog("", {});
  hb().expectInput("micromolar loading conc A", "2");
  hb().expectInput("molar signal increment A", "50000");
  hb().expectInput("optical pathlength", "1.2");
  hb().expectInput("micromolar loading conc B", "3");
  hb().expectInput("molar signal increment B", "100000");
  W().CmGenerateSVxp();
  CExperiment* x = Generated(xp);
  ClearRandomSeed();
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->ExperimentType, SEDVELOCITY);
  ASSERT_EQ(x->NFILES, 50);
  EXPECT_NEAR(x->pLocalConcentrations[1], 2e-6f, 1e-12);
  EXPECT_NEAR(x->pLocalConcentrations[2], 3e-6f, 1e-12);
  // Inside the meniscus the scans hold noise around 0 only (amplitude 0.005), inside the cell
  // the plateau of 2 µM × 50000 + 3 µM × 100000 at 1.2 cm.
  double ss = 0.0;
  int n = 0;
  for (int f = 1; f <= x->NFILES; ++f)
    for (int i = 1; i <= x->NDAT[f]; ++i)
      if (x->ppRData[f][i] < 6.1f - 1e-4f) {
        ss += x->ppAData[f][i] * x->ppAData[f][i];
        ++n;
      }
  ASSERT_GT(n, 100);
  EXPECT_NEAR(std::sqrt(ss / n), 0.005, 3.0 * 0.005 / std::sqrt(2.0 * n));
  const int last = x->NDAT[1] - 60;
  EXPECT_NEAR(x->ppAData[1][last], 1.2 * (2e-6 * 50000 + 3e-6 * 100000), 0.03);
  // Scan files: read back by the scan reader with the header written.
  fs::path scan;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(xp).parent_path()))
    if (e.path().filename() == "SimSV_1_7.r00") scan = e.path();
  ASSERT_FALSE(scan.empty());
  EXPECT_EQ(Lines(scan.string())[0], "[T OK]");
}

// A titration of B into 1 µM A, 0.05 .. 20 µM.
void Titration12(std::vector<float>& a, std::vector<float>& b) {
  for (int i = 0; i < 12; ++i) {
    a.push_back(1e-6f);
    b.push_back(static_cast<float>(0.05e-6 * std::pow(400.0, i / 11.0)));
  }
}

fs::path FindFile(const std::string& xp, const std::string& ext) {
  for (const auto& e : fs::recursive_directory_iterator(fs::path(xp).parent_path()))
    if (e.path().extension() == ext) return e.path();
  return {};
}

TEST_F(SimWriter, SurfaceCompetitionKeepsItsCalibrationAndReadsBack) {
  // The calibration: a general isotherm of B (µM in the file) and signal.
  const std::string cal = dir_ + "cal.isotherm";
  std::ofstream(cal) << "0 1 10\n0 2 18\n0 5 30\n";
  const std::string xp = Suggested("SimSurfCompiso");
  hb().expectDialog("A + B <--> AB", {});
  hb().expectSaveFile("generate surface competition isotherm data", xp);
  hb().expectInput("surface binding species", "2");
  hb().expectSaveFile("generate surface competition isotherm data", cal);
  PrepareAndArm(GetSurfCompIsoxpSimulationPrepared);
  CExperiment* t = pSIMParameterTemplateXP;
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->SurfCompBindFreeB);
  EXPECT_FALSE(t->SurfCompBindFreeA);
  ASSERT_NE(t->CalibNDAT, nullptr);
  ASSERT_EQ(t->CalibNDAT[1], 3);
  EXPECT_NEAR(t->ppCalibAnalyteConc[1][2], 2.0f, 1e-5);  // µM as the competition file keeps it
  EXPECT_FLOAT_EQ(t->ppCalibSignal[1][3], 30.0f);
  std::vector<float> a, b;
  Titration12(a, b);
  HandBack(a, b);
  ConcPlaneSimulateXPNumber = 0;
  CXConcPlaneIsothermFollowUp(&W(), true);
  CExperiment* x = Generated(xp);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ExperimentType, SPRSOLCOMP);
  EXPECT_TRUE(x->SurfCompBindFreeB);
  const fs::path file = FindFile(xp, ".sprsolc");
  ASSERT_FALSE(file.empty());
  const std::vector<std::string> lines = Lines(file.string());
  ASSERT_EQ(lines.size(), 1u + 3u + 1u + 12u);
  EXPECT_EQ(lines[0], "CALIBRATION");
  EXPECT_EQ(lines[2], "2.000000 18.000000");
  EXPECT_EQ(lines[4], "COMPETITION_DATA");
  IsothermFileData d;
  ASSERT_TRUE(IsSPRSurfCompIsothermFile(file.string().c_str()));
  ASSERT_TRUE(LoadSPRSurfCompIsothermFile(file.string().c_str(), d, IsoGridSettings{}));
  ASSERT_EQ(d.n, 12);
  ASSERT_EQ(d.calibNDAT, 3);
  EXPECT_NEAR(d.CB[12], b[11], 1e-6 * b[11]);
}

TEST_F(SimWriter, AnisotropyHandedBackReadsBack) {
  const std::string xp = Suggested("SimAnisoiso");
  hb().expectDialog("A + B <--> AB", {});
  hb().expectSaveFile("generate anisotropy isotherm data", xp);
  hb().expectDialog("", {});
  PrepareAndArm(GetAnisoIsoxpSimulationPrepared);
  ASSERT_NE(pSIMParameterTemplateXP, nullptr);
  EXPECT_TRUE(pSIMParameterTemplateXP->bAnisotropyIsothermAveraging);
  std::vector<float> a, b;
  Titration12(a, b);
  HandBack(a, b);
  ConcPlaneSimulateXPNumber = 0;
  CXConcPlaneIsothermFollowUp(&W(), true);
  CExperiment* x = Generated(xp);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ExperimentType, ANISOTROPY);
  ASSERT_EQ(x->NDAT[1], 12);
  const fs::path file = FindFile(xp, ".faniso");
  ASSERT_FALSE(file.empty());
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermFile(file.string().c_str(), d, IsoGridSettings{}));
  ASSERT_EQ(d.n, 12);
  for (int i = 1; i <= 12; ++i) EXPECT_NEAR(x->ppAData[1][i], d.Signal[i], 1e-5f * (1 + std::fabs(d.Signal[i])));
}

TEST_F(SimWriter, EquilibriumScansAtTheComputedSpeedsReadBack) {
  bWithGraphicConcFinish = false;
  const std::string xp = Suggested("SimSE");
  hb().expectSaveFile("generate SE data", xp);
  hb().expectDialog("", {{471, "0"}});
  hb().expectInput("micromolar loading conc A", "2");
  hb().expectInput("molar signal increment A", "50000");
  hb().expectInput("optical pathlength", "1.2");
  hb().expectInput("micromolar loading conc B", "3");
  hb().expectInput("molar signal increment B", "100000");
  W().CmGenerateSExp();
  CExperiment* x = Generated(xp);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->ExperimentType, MULTISEDEQ);
  ASSERT_EQ(x->NFILES, 3);
  // Masses 50000 and 150000 (A + B): the speeds of the gradient rule.
  const float speeds[4] = {0, 5400, 10200, 18000};
  for (int f = 1; f <= 3; ++f) {
    EXPECT_FLOAT_EQ(x->pAllParams[f].Omega, speeds[f]) << f;
    EXPECT_EQ(x->NDAT[f], 521);
  }
  EXPECT_TRUE(bSedEqMassConservation);
  // Without noise: zero outside the meniscus, and mass is conserved in the cell: the mean
  // signal over the solution column of every scan is the loading signal.
  const double loading = 1.2 * (2e-6 * 50000 + 3e-6 * 100000);
  for (int f = 1; f <= 3; ++f) {
    double integral = 0.0, area = 0.0;
    for (int i = 2; i <= x->NDAT[f]; ++i) {
      const double r0 = x->ppRData[f][i - 1], r1 = x->ppRData[f][i];
      if (r0 < 6.7 || r1 > 7.2) {
        if (r1 < 6.7 - 1e-4) EXPECT_EQ(x->ppAData[f][i], 0.0f);
        continue;
      }
      integral += 0.5 * (x->ppAData[f][i - 1] * r0 + x->ppAData[f][i] * r1) * (r1 - r0);
      area += 0.5 * (r0 + r1) * (r1 - r0);
    }
    EXPECT_NEAR(integral / area, loading, 0.01 * loading) << f;
  }
}

TEST_F(SimWriter, AfterTheFactPreparationFromALoadedExperiment) {
  bWithGraphicConcFinish = false;
  hb().expectSaveFile("generate ITC data", Suggested("SimITC"));
  hb().expectDialog("893", {{471, "0"}});
  hb().expectInput("injections volumes (equal):", "10");
  W().CmGenerateITCxp();
  CExperiment* first = FirstLoaded();
  ASSERT_NE(first, nullptr);
  // The loaded ITC experiment as the template of a new generation: its parameters, the path
  // beside it in the same simulation configuration.
  const std::string second = Suggested("SimITC", 1, 2);
  hb().expectSaveFile("generate experiment", second);
  AfterthoughtPrepareSimulation(&W(), first);
  CExperiment* t = pSIMParameterTemplateXP;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ExperimentType, ITC);
  EXPECT_EQ(t->ExperimentalNoise, 0.0);
  EXPECT_EQ(std::string(SimSavePath), second);
  // The explorer's plan: 20 µM in the cell, 300 µM in the syringe, 15 injections of 8 µl.
  SimITCtype = 1;
  SimITCcellconc = 20e-6f;
  SimITCsyringconc = 300e-6f;
  SimITCInjVols = 8.0f;
  HandBack(std::vector<float>(15, 0.0f), std::vector<float>(15, 0.0f));
  FinishSimulation(&W());
  ASSERT_EQ(Loaded(), 2);
  CExperiment* made = nullptr;
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments[i] && std::string(ppAllExperiments[i]->ExperimentFileName) == second)
      made = ppAllExperiments[i];
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->NDAT[1], 15);
  EXPECT_NEAR(made->ITCsyringconc, 300.0f, 1e-3);
  EXPECT_NEAR(made->ITCInicellconc, 20.0f, 1e-4);
  EXPECT_FLOAT_EQ(made->ITCinjvol[3], 8.0f);
  Titration tt;
  tt.n = 15;
  tt.c0 = 20;
  tt.S = 300;
  tt.v = 8;
  tt.unmixedNeck = made->bITCUnmixedNeck;
  const std::vector<double> q = SingleSiteHeats(tt, 6.0, -10.0);
  for (int j = 1; j <= 15; ++j) EXPECT_NEAR(made->ppAData[1][j], q[j - 1], 1e-4 * std::fabs(q[0])) << j;

  // A surface-binding experiment asks no path: the preparation is abandoned, nothing written.
  CExperiment sb;
  sb.ExperimentType = SURFBIND;
  sb.DataType = SURFTITRATION;
  AfterthoughtPrepareSimulation(&W(), &sb);
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(Loaded(), 2);
}

TEST_F(SimWriter, SedimentationIsothermCarriesItsLimitsAndReadsBack) {
  SetRandomSeed(3);
  const std::string xp = Suggested("SimSViso");
  hb().expectDialog("A + B <--> AB", {});
  hb().expectSaveFile("generate SV isotherm data", xp);
  hb().expectDialog("", {});
  PrepareAndArm(GetSVIsothermSimulationPrepared);
  ASSERT_NE(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(pSIMParameterTemplateXP->DataType, SWISOTHERMDATA);
  EXPECT_EQ(Boxes("please set noise, isotherm type"), 1);
  std::vector<float> a, b;
  Titration12(a, b);
  HandBack(a, b);
  ConcPlaneSimulateXPNumber = 0;
  CXConcPlaneIsothermFollowUp(&W(), true);
  ClearRandomSeed();
  CExperiment* x = Generated(xp);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->ExperimentType, ISOTHERM);
  EXPECT_FLOAT_EQ(x->VBAR, 0.73f);
  EXPECT_FLOAT_EQ(x->fBufferDensity, 1.005f);
  const fs::path file = FindFile(xp, ".isotherm");
  ASSERT_FALSE(file.empty());
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermFile(file.string().c_str(), d, IsoGridSettings{}));
  ASSERT_EQ(d.n, 12);
  ASSERT_EQ(d.ConfidenceLimitUp.size(), 13u);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_NEAR(d.ConfidenceLimitUp[i] - d.Signal[i], 0.05f, 1e-5f);
    EXPECT_NEAR(d.Signal[i] - d.ConfidenceLimitDown[i], 0.05f, 1e-5f);
    EXPECT_NEAR(x->ppAData[1][i], d.Signal[i], 1e-5f);
  }
  // Weight-average sedimentation coefficients: positive at every point.
  for (int i = 1; i <= 12; ++i) EXPECT_GT(d.Signal[i], 0.0f);
}

TEST_F(SimWriter, UnwritableFolderLoadsNothingAndKeepsTheConfiguration) {
  bWithGraphicConcFinish = false;
  // The experiment path lies under a file: its data folder cannot be made.
  std::ofstream(dir_ + "blocker") << "x";
  const std::string xp = dir_ + "blocker/SimITC_1.xp";
  hb().expectSaveFile("generate ITC data", xp);
  hb().expectDialog("893", {});
  hb().expectInput("injections volumes (equal):", "10");
  W().CmGenerateITCxp();
  EXPECT_EQ(Loaded(), 0);
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_FALSE(bConfigKnown);
  EXPECT_EQ(Boxes("could not be written"), 1);
}

}  // namespace
