// Loading isotherm files into an experiment: slots and name list, data kinds, the partial
// concentration species slots, SPR calibrations, confidence limits and plot ranges; the
// calibration lookup and the surface-binding steps.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "kit/wincurve.h"
#include "scanfixture.h"

namespace {

class IsoLoadTest : public IsoFileTest {
 protected:
  bool Load(CExperiment& x, EXPERIMENTTYPE type, const char* names) {
    x.ExperimentType = type;
    x.bValidatePathFix = false;
    return x.LoadIsothermData(nullptr, dir_.c_str(), names);
  }
};

TEST_F(IsoLoadTest, TwoFilesLoadAsTwoSlots) {
  WriteText("a.isotherm", "1 0.5\n2 0.7\n4 0.9\n");
  WriteText("b.isotherm", "4 0.9\n2 0.6\n1 0.4\n0.5 0.2\n");
  CExperiment x;
  ASSERT_TRUE(Load(x, ISOTHERM, "a.isotherm b.isotherm"));
  EXPECT_TRUE(x.bIsLoaded);
  EXPECT_EQ(x.DataType, SWISOTHERMDATA);
  ASSERT_EQ(x.NFILES, 2);
  EXPECT_EQ(x.NDAT[1], 3);
  EXPECT_EQ(x.NDAT[2], 4);
  EXPECT_EQ(x.ppRData, nullptr);
  EXPECT_EQ(x.pAllParams, nullptr);
  EXPECT_FLOAT_EQ(x.ppCAData[1][3], 4e-6f);
  EXPECT_EQ(x.ppCBData[1][1], 0.0f);
  EXPECT_FLOAT_EQ(x.ppAData[2][1], 0.2f);  // rows in falling order come back rising
  EXPECT_EQ(x.PCIsoNComp, 1);
  EXPECT_TRUE(x.bAIsAbzissa);
  EXPECT_EQ(x.PrettyNDAT[1], 50);
  EXPECT_FLOAT_EQ(x.ppPrettyCAData[1][1], 1e-7f);
  EXPECT_EQ(x.ppPrettyFit[1][10], 0.0f);
  EXPECT_EQ(x.ppARes[2][4], 0.0f);  // no fit yet, so no residual
  EXPECT_EQ(x.CTIMEORDER[2], 2);
  EXPECT_STREQ(x.ppDataFileNames[2], "b.isotherm");
  const std::string list = "\"" + dir_ + "\" \" a.isotherm b.isotherm\"";
  EXPECT_STREQ(x.LoadFilenamesString, list.c_str());
  // Ranges over data and grid points: the grid reaches a tenth of the lowest and ten times the
  // highest concentration.
  EXPECT_NEAR(x.IsothermCMin, 5e-8f, 1e-12);
  EXPECT_NEAR(x.IsothermCMax, 4e-5f, 1e-10);
  EXPECT_FLOAT_EQ(x.IsothermLogCMin, x.IsothermCMin);
  EXPECT_FLOAT_EQ(x.IsothermYMin, 0.2f);
  EXPECT_FLOAT_EQ(x.IsothermYMax, 0.9f);
  EXPECT_FLOAT_EQ(x.fAverageTemperature, 20.0f);
  EXPECT_FLOAT_EQ(x.Pathlength, 1.2f);
  EXPECT_EQ(x.pFitRightLimInd[2], 4);
  EXPECT_EQ(x.ppMultiLocalConcentrations[2][8], defaultconc);
  EXPECT_FALSE(x.bWeightWithDataConfidenceLimit);
  // Curves: data and residuals over the A concentrations, the smooth fit over the grid.
  EXPECT_EQ(x.ppCurves[1]->X->pData, x.ppCAData[1] + 1);
  EXPECT_EQ(x.ppFitCurves[1]->X->pData, x.ppPrettyCAData[1] + 1);
  EXPECT_EQ(x.ppFitCurves[1]->Y->pData, x.ppPrettyFit[1] + 1);
  ASSERT_NE(x.pDataPlot, nullptr);
}

TEST_F(IsoLoadTest, DataKindsAndExtinctionCoefficientsFollowTheType) {
  WriteText("a.siso", "2 1 0.5\n2 2 0.7\n2 4 0.9\n");
  struct Case { EXPERIMENTTYPE type; DATATYPE kind; float eA, eB; float path; };
  const Case cases[] = {
      {SPECTROSCOPY, FLUORQUENCHISOTHERM, 1e6f, 0, 1},
      {ANISOTROPY, ANISOTROPISOTHERM, 1e6f, 0, 1},
      {SPRSOLCOMP, SURFCOMPISOTHERM, 1e6f, 1e6f, 1},
      {ISOTHERM, SWISOTHERMDATA, 7, 7, 1.2f},
      // The surface concentration of A from the first A value: 2e-6 M gives 2.
      {SURFBIND, SURFTITRATION, 2, 7, 1.2f},
  };
  for (const Case& c : cases) {
    CExperiment x;
    x.xExtinctionCoeffA = x.xExtinctionCoeffB = 7;
    if (c.type == SPRSOLCOMP) plat::headless::defaultBackend().setAutoAcknowledge(true);
    ASSERT_TRUE(Load(x, c.type, "a.siso")) << c.type;
    plat::headless::defaultBackend().setAutoAcknowledge(false);
    EXPECT_EQ(x.DataType, c.kind) << c.type;
    EXPECT_FLOAT_EQ(x.xExtinctionCoeffA, c.eA) << c.type;
    EXPECT_FLOAT_EQ(x.xExtinctionCoeffB, c.eB) << c.type;
    EXPECT_FLOAT_EQ(x.Pathlength, c.path) << c.type;
    EXPECT_EQ(x.PCIsoNComp, 2) << c.type;
    EXPECT_TRUE(x.bBIsAbzissa) << c.type;  // B changes, A stays
    // Without a calibration section the SPR reader refuses and the general one reads it.
    EXPECT_EQ(x.CalibNDAT[1], 0);
    EXPECT_EQ(x.TransposeConcToSignal(1, 3.0f), 0.0f);
  }
}

TEST_F(IsoLoadTest, SPRCompetitionKeepsItsCalibration) {
  WriteText("c.sprsolc",
            "CALIBRATION\n1 10\n2 20\n4 30\nCOMPETITION_DATA\n1 0.5 30\n1 1 25\n1 2 20\n");
  CExperiment x;
  ASSERT_TRUE(Load(x, SPRSOLCOMP, "c.sprsolc"));
  ASSERT_EQ(x.CalibNDAT[1], 3);
  EXPECT_FLOAT_EQ(x.ppCalibAnalyteConc[1][3], 4.0f);  // kept in µM
  EXPECT_EQ(x.NDAT[1], 3);
  EXPECT_TRUE(x.bBIsAbzissa);
  // The lookup: interpolation inside, straight lines through the end pairs outside.
  struct Case { float c, s; };
  for (const Case& c : {Case{3, 25}, Case{5, 35}, Case{0.5f, 5}, Case{0, 0}, Case{-1, 0},
                        Case{2, 20}, Case{0.01f, 0.1f}})
    EXPECT_FLOAT_EQ(x.TransposeConcToSignal(1, c.c), c.s) << c.c;
  EXPECT_EQ(x.TransposeConcToSignal(2, 3), 0.0f);  // no such slot
}

TEST_F(IsoLoadTest, CalibrationWithCoincidingOrSinglePointsStaysDefined) {
  WriteText("c.sprsolc",
            "CALIBRATION\n1 10\n1 20\n4 30\n4 40\nCOMPETITION_DATA\n1 0.5 30\n1 1 25\n");
  WriteText("d.sprsolc", "CALIBRATION\n2 10\nCOMPETITION_DATA\n1 0.5 30\n1 1 25\n");
  CExperiment x;
  ASSERT_TRUE(Load(x, SPRSOLCOMP, "c.sprsolc d.sprsolc"));
  EXPECT_FLOAT_EQ(x.TransposeConcToSignal(1, 0.5f), 15.0f);  // mean where points coincide
  EXPECT_FLOAT_EQ(x.TransposeConcToSignal(1, 9.0f), 35.0f);
  EXPECT_FLOAT_EQ(x.TransposeConcToSignal(1, 2.5f), 25.0f);
  EXPECT_FLOAT_EQ(x.TransposeConcToSignal(2, 100.0f), 10.0f);
}

TEST_F(IsoLoadTest, PartialConcentrationFileGivesOneSlotPerSpecies) {
  WriteText("p.dat", "partial concentration isotherm 2 3\n10 5 0.1 0.2 0.3\n20 5 1 2 3\n");
  CExperiment x;
  ASSERT_TRUE(Load(x, ISOTHERM, "p.dat"));
  EXPECT_EQ(x.DataType, PPOPISOTHERM);
  ASSERT_EQ(x.NFILES, 3);
  EXPECT_EQ(x.PCIsoNComp, 2);
  EXPECT_EQ(x.PCIsoNSpec, 3);
  EXPECT_FLOAT_EQ(x.ppCAData[2][1], 1e-5f);
  EXPECT_FLOAT_EQ(x.ppCBData[2][1], 5e-6f);
  EXPECT_FLOAT_EQ(x.ppAData[2][1], 0.2f);
  EXPECT_FLOAT_EQ(x.ppAData[3][2], 3.0f);
  EXPECT_STREQ(x.ppDataFileNames[3], "p.dat");
  const std::string list = "\"" + dir_ + "\" \" p.dat\"";
  EXPECT_STREQ(x.LoadFilenamesString, list.c_str());
  // With further names: a box, then the first file alone.
  WriteText("a.isotherm", "1 0.5\n2 0.7\n");
  plat::headless::defaultBackend().expectMessageBox("", plat::IDOK);
  ASSERT_TRUE(Load(x, ISOTHERM, "p.dat a.isotherm"));
  EXPECT_EQ(x.NFILES, 3);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "LOAD ERROR -> CAN ONLY LOAD ONE PARTIAL CONCENTRATION ISOTHERM");
  // After another name: refused.
  plat::headless::defaultBackend().expectMessageBox("LOAD ERROR", plat::IDOK);
  EXPECT_FALSE(Load(x, ISOTHERM, "a.isotherm p.dat"));
  EXPECT_EQ(x.DataType, NODATA);
  // The Gilbert variant.
  WriteText("g.dat", "GILBERT PARTIAL CONCENTRATION ISOTHERM 2 2\n1 2 .1 .2\n2 2 .3 .4\n");
  ASSERT_TRUE(Load(x, ISOTHERM, "g.dat"));
  EXPECT_EQ(x.DataType, GILBERTPOPISO);
  EXPECT_EQ(x.NFILES, 2);
}

TEST_F(IsoLoadTest, ConfidenceLimitsWeightOnlyWhenTheyBracketTheData) {
  WriteText("c.isotherm", "1 .5\n2 .7\n4 .9\nCONFIDENCE\n.4 .6\n.6 .8\n.8 1\n");
  WriteText("bad.isotherm", "1 .5\n2 .7\n4 .9\nCONFIDENCE\n.4 .6\n.8 .9\n.8 1\n");
  WriteText("none.isotherm", "1 .5\n2 .7\n");
  CExperiment x;
  ASSERT_TRUE(Load(x, ISOTHERM, "c.isotherm"));
  EXPECT_TRUE(x.bWeightWithDataConfidenceLimit);
  EXPECT_FLOAT_EQ(x.DataConfidenceLimitAverage, 0.1f);
  EXPECT_FLOAT_EQ(x.ppADataConfidenceLimitDown[1][2], 0.6f);
  // The last slot decides.
  ASSERT_TRUE(Load(x, ISOTHERM, "c.isotherm none.isotherm"));
  EXPECT_FALSE(x.bWeightWithDataConfidenceLimit);
  plat::headless::defaultBackend().expectMessageBox("", plat::IDOK);
  ASSERT_TRUE(Load(x, ISOTHERM, "bad.isotherm"));
  EXPECT_FALSE(x.bWeightWithDataConfidenceLimit);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("error reading confidence limits of isotherm data"),
            std::string::npos);
}

TEST_F(IsoLoadTest, RefusedFileReleasesTheSlotsBefore) {
  WriteText("a.isotherm", "1 0.5\n2 0.7\n");
  WriteText("z.isotherm", "0 0.5\n2 0.7\n");
  CExperiment x;
  plat::headless::defaultBackend().expectMessageBox("LOAD ERROR", plat::IDOK);
  EXPECT_FALSE(Load(x, ISOTHERM, "a.isotherm z.isotherm"));
  EXPECT_FALSE(x.bIsLoaded);
  EXPECT_EQ(x.DataType, NODATA);
  EXPECT_EQ(x.ppCAData, nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find(dir_ + "/z.isotherm"), std::string::npos);
  EXPECT_NE(Boxes()[0].text.find("please replace 0 value in isotherm"), std::string::npos);
}

// An SPR-competition file refused for a bad number keeps its own refusal (line 8), instead of
// the general reader's "fewer than two numbers" at line 1.
TEST_F(IsoLoadTest, SPRCompetitionRefusalNamesTheLineOfTheBadNumber) {
  WriteText("c.sprsolc",
            "CALIBRATION\n1 10\n2 20\n4 30\nCOMPETITION_DATA\n1 0.5 30\n1 1 25\n1 nan 20\n");
  CExperiment x;
  plat::headless::defaultBackend().expectMessageBox("LOAD ERROR", plat::IDOK);
  EXPECT_FALSE(Load(x, SPRSOLCOMP, "c.sprsolc"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("line 8: value: \"nan\" is not a finite number"), std::string::npos)
      << Boxes()[0].text;
}

TEST_F(IsoLoadTest, SurfaceBindingSteps) {
  WriteText("s.surfisotherm", "2 1 0.5\n2 2 0.7\n2 4 0.9\n");
  CExperiment x;
  ASSERT_TRUE(Load(x, SURFBIND, "s.surfisotherm"));
  x.xExtinctionCoeffA = 3e-6f;
  x.ScaleSurfaceConcsA();
  EXPECT_FLOAT_EQ(x.ppCAData[1][2], 3e-6f);
  x.xBaseline = 0.25f;
  x.AddBaselineToPrettyFit();
  EXPECT_FLOAT_EQ(x.ppPrettyFit[1][x.PrettyNDAT[1]], 0.25f);
  // Other kinds are left alone.
  WriteText("a.isotherm", "2 1 0.5\n2 2 0.7\n");
  CExperiment y;
  ASSERT_TRUE(Load(y, ISOTHERM, "a.isotherm"));
  y.xExtinctionCoeffA = 3;
  y.xBaseline = 1;
  y.ScaleSurfaceConcsA();
  y.AddBaselineToPrettyFit();
  EXPECT_FLOAT_EQ(y.ppCAData[1][1], 2e-6f);
  EXPECT_EQ(y.ppPrettyFit[1][1], 0.0f);
}

}  // namespace
