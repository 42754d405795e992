// Loading ITC files into an experiment: the system's own table, BindWorks exports, excluded
// first injections, error files beside the data and the fit range.
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "kit/wincurve.h"
#include "scanfixture.h"

namespace {

// Writes small titration files into the fixture's directory, loads them into a CExperiment and
// checks the fields the load leaves behind. WriteTable goes through the system's own writer, while
// WriteText lays down exact bytes for foreign, excluded, error and broken files. Load sets the
// experiment type before calling the loader, and several tests load twice into one object to show
// that nothing stale survives. Data arrays are indexed from 1.
class ITCLoadTest : public ScanSetTest {
 protected:
  // A table of n injections with molar ratios 0.1, 0.2, ... and heats -10 + i.
  std::string WriteTable(const std::string& name, int n) {
    std::vector<float> ratio(n + 1), heat(n + 1), vol(n + 1, 10.0f), syr(n + 2), cell(n + 2);
    // The loop runs one past n because the two concentration arrays hold n + 1 states, while
    // ratios and heats exist per injection. Its first pass gives cell[1] = 100 - 1 = 99, the
    // initial cell concentration checked after loading.
    for (int i = 1; i <= n + 1; ++i) {
      if (i <= n) {
        ratio[i] = 0.1f * i;
        heat[i] = -10.0f + i;
      }
      syr[i] = 20.0f * (i - 1);
      cell[i] = 100.0f - i;
    }
    const std::string path = dir_ + "/" + name;
    EXPECT_TRUE(WriteITCDatFile(path.c_str(), n, ratio.data(), heat.data(), vol.data(),
                                syr.data(), cell.data()));
    return path;
  }
  void WriteText(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before a load reads it. Opening truncates, which lets a test rewrite the same name.
    std::ofstream(dir_ + "/" + name) << text;
  }
  static bool Load(CExperiment& x, const std::string& dir, const char* names) {
    x.ExperimentType = ITC;
    x.bValidatePathFix = false;
    return x.LoadITCData(nullptr, dir.c_str(), names);
  }
};

TEST_F(ITCLoadTest, OwnTableLoadsWithItsFitRange) {
  WriteTable("t.dat", 20);
  CExperiment x;
  x.bITCwasSIM = false;
  // This and the ratio below start opposite to what is expected after the load, so the checks
  // prove that loading resets them.
  x.bITCTitrateAintoB = true;
  x.ITCTripleIniCtoARatio = 3;
  ASSERT_TRUE(Load(x, dir_, "t.dat"));
  EXPECT_TRUE(x.bIsLoaded);
  EXPECT_EQ(x.DataType, TITRATION);
  ASSERT_EQ(x.NFILES, 1);
  ASSERT_EQ(x.NDAT[1], 20);
  EXPECT_FLOAT_EQ(x.ppRData[1][20], 2.0f);
  EXPECT_FLOAT_EQ(x.ppAData[1][3], -7.0f);
  EXPECT_EQ(x.ppADataRef[1][3], 0.0f);  // the table holds no raw heats
  EXPECT_EQ(x.ppARes[1][3], 0.0f);  // no fit yet, so no residual
  EXPECT_EQ(x.ppAFit[1][3], 0.0f);
  EXPECT_FLOAT_EQ(x.ITCcellvolume, 1414.4f);
  EXPECT_NEAR(x.ITCInicellconc, 99.0f, 1e-2);
  EXPECT_EQ(x.ITCsyringconc, 0.0f);
  EXPECT_TRUE(x.bITCUnmixedNeck);
  EXPECT_TRUE(x.bITCRecalcConcs);
  EXPECT_FALSE(x.bITCStoredConcs);
  EXPECT_TRUE(x.bITCTitrateBintoA);
  EXPECT_FALSE(x.bITCTitrateAintoB);
  EXPECT_EQ(x.ITCTripleIniCtoARatio, 0.0f);
  EXPECT_FALSE(x.bITCwasSIM);
  EXPECT_FALSE(x.bWeightWithDataConfidenceLimit);
  EXPECT_EQ(x.piThermogramInjections[1], 0);
  // Half a step beyond the first and last injection.
  EXPECT_FLOAT_EQ(x.FitLeftLim, 0.05f);
  // The ratios are 0.1 apart, so the limit is 2.0 + 0.05.
  EXPECT_FLOAT_EQ(x.FitRightLim, 2.05f);
  EXPECT_FLOAT_EQ(x.IsothermCMin, 0.1f);
  EXPECT_FLOAT_EQ(x.IsothermCMax, 2.06f);
  EXPECT_EQ(x.pFitLeftLimInd[1], 1);
  EXPECT_EQ(x.pFitRightLimInd[1], 20);
  EXPECT_FLOAT_EQ(x.Bottom, 2.0f);
  EXPECT_FLOAT_EQ(x.fAverageTemperature, 25.0f);
  std::string list = "\"" + dir_ + "\" \"\"t.dat\"";
  EXPECT_STREQ(x.LoadFilenamesString, list.c_str());
  EXPECT_STREQ(x.ppDataFileNames[1], "t.dat");
  ASSERT_NE(x.ppCurves[1], nullptr);
  // The curve points into the experiment's own array instead of a copy, starting at element 1, so
  // it is valid only as long as that array.
  EXPECT_EQ(x.ppCurves[1]->X->pData, x.ppRData[1] + 1);
  // Loading again replaces the data.
  WriteTable("u.dat", 5);
  ASSERT_TRUE(Load(x, dir_, "u.dat"));
  EXPECT_EQ(x.NDAT[1], 5);
}

TEST_F(ITCLoadTest, BindWorksExportKeepsItsSyringeConcentration) {
  WriteText("b.bnw", "BNW export\n3\n0.5\n0.05\n1.4\n0.049 0.5 10 1.41 -20\n"
                     "0.048 0.5 10 1.42 -15\n0.047 0.5 8 1.428 -5\n");
  CExperiment x;
  ASSERT_TRUE(Load(x, dir_, "b.bnw"));
  ASSERT_EQ(x.NDAT[1], 3);
  // The file's 0.5 and 0.05 come back a thousand times larger, as 500 and 50.
  EXPECT_FLOAT_EQ(x.ITCsyringconc, 500.0f);
  EXPECT_FLOAT_EQ(x.ITCsyingeconcIniRef, 500.0f);
  EXPECT_FLOAT_EQ(x.ITCInicellconc, 50.0f);
  EXPECT_EQ(x.ITCinjconc[1], 0.0f);
  EXPECT_FALSE(x.bITCUnmixedNeck);
  // The raw heat is recomputed from the normalised one: the file's heat of injection 1
  // (µJ) in µcal.
  for (int j = 1; j <= 3; ++j)
    EXPECT_FLOAT_EQ(x.ppADataRef[1][j],
                    x.ppAData[1][j] * 500.0f * x.ITCinjvol[j] * 1e-6f);
  // -20 / 4.187 is about -4.777. With concentration 500 and volume 10 the factor above is 0.005,
  // so the normalised heat is near -955.
  EXPECT_NEAR(x.ppADataRef[1][1], -20 / 4.187, 1e-4);
}

TEST_F(ITCLoadTest, ExcludedFirstInjectionMovesTheLeftLimit) {
  WriteText("s.dat",
            "DH INJV Xt Mt XMt NDH\n--\t2\t0.01\t0.1\t0.1\t-1\n0\t10\t0.02\t0.1\t0.2\t-2\n"
            "0\t10\t0.03\t0.1\t0.3\t-3\n--\t0.04\t0.09\t-\t-");
  CExperiment x;
  x.bITCwasSIM = false;
  ASSERT_TRUE(Load(x, dir_, "s.dat"));
  // The injection marked "--" still counts as data; the closing row, which has no heat or volume,
  // does not.
  ASSERT_EQ(x.NDAT[1], 3);
  EXPECT_TRUE(x.bITCwasSIM);
  EXPECT_FLOAT_EQ(x.FitLeftLim, x.ppRData[1][2]);
  EXPECT_EQ(x.pFitLeftLimInd[1], 2);
  EXPECT_EQ(x.iVelBoundMin[1], 2);
}

TEST_F(ITCLoadTest, OneInjectionHasNoHalfSteps) {
  WriteTable("one.dat", 1);
  CExperiment x;
  x.bITCwasSIM = false;
  ASSERT_TRUE(Load(x, dir_, "one.dat"));
  // A single ratio gives no spacing to halve, so both limits fall on the injection itself.
  EXPECT_FLOAT_EQ(x.FitLeftLim, 0.1f);
  EXPECT_FLOAT_EQ(x.FitRightLim, 0.1f);
  EXPECT_FLOAT_EQ(x.IsothermCMax, 0.1f);
}

TEST_F(ITCLoadTest, ErrorFileBesideTheDataWeightsTheHeats) {
  WriteTable("t.dat", 3);
  // Heats are -9, -8, -7: limits around each.
  WriteText("t.error-dat", "-9.5 -8.5\n-8.5 -7.5\n-7.5 -6.5\n");
  CExperiment x;
  ASSERT_TRUE(Load(x, dir_, "t.dat"));
  EXPECT_TRUE(x.bWeightWithDataConfidenceLimit);
  // Each pair of limits is 1 wide, hence 0.5 either side of its heat.
  EXPECT_FLOAT_EQ(x.DataConfidenceLimitAverage, 0.5f);
  EXPECT_FLOAT_EQ(x.ppADataConfidenceLimitDown[1][2], -8.5f);
  EXPECT_EQ(x.ppADataRefConfidenceLimitUp[1][2], 0.0f);  // no syringe concentration
  // One row more: ignored without a word.
  WriteText("t.error-dat", "-9.5 -8.5\n-8.5 -7.5\n-7.5 -6.5\n-1 1\n");
  ASSERT_TRUE(Load(x, dir_, "t.dat"));
  EXPECT_FALSE(x.bWeightWithDataConfidenceLimit);
  // The second load drops the limits of the first, so check the weighting flag before indexing
  // these arrays.
  EXPECT_EQ(x.ppADataConfidenceLimitUp, nullptr);
  EXPECT_TRUE(Boxes().empty());
  // Limits that miss a heat: reported, the heats used unweighted.
  WriteText("t.error-dat", "-9.5 -8.5\n-1 1\n-7.5 -6.5\n");
  // The answer must be queued before the load that raises the box.
  plat::headless::defaultBackend().expectMessageBox("", plat::IDOK);
  ASSERT_TRUE(Load(x, dir_, "t.dat"));
  EXPECT_FALSE(x.bWeightWithDataConfidenceLimit);
  ASSERT_EQ(Boxes().size(), 1u);
  // Points are counted from 1: the second heat, -8, lies outside -1 to 1.
  EXPECT_NE(Boxes()[0].text.find("data point #2 not"),
            std::string::npos);
}

TEST_F(ITCLoadTest, RefusedFilesLeaveTheExperimentEmpty) {
  WriteText("bad.dat", "this is no titration\n");
  CExperiment x;
  plat::headless::defaultBackend().expectMessageBox("", plat::IDOK);
  EXPECT_FALSE(Load(x, dir_, "bad.dat"));
  EXPECT_FALSE(x.bIsLoaded);
  EXPECT_EQ(x.DataType, NODATA);
  // After a refusal the count array is null, so it cannot be indexed.
  EXPECT_EQ(x.NDAT, nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, "LOAD ERROR");
  EXPECT_NE(Boxes()[0].text.find("bad.dat"),
            std::string::npos);
  // More than one file: refused without a box of its own.
  WriteTable("a.dat", 3);
  WriteTable("b.dat", 3);
  EXPECT_FALSE(Load(x, dir_, "a.dat b.dat"));
  // Boxes accumulate over the test, so a count still at 1 means the second refusal added none.
  EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace
