// Loading DLS correlation files written by the system's own writer: slots, time order,
// solution values from the headers, the fit range, and the field/intensity switch.
#include <cmath>
#include <string>

#include "datafiles/dlsdat.h"
#include "evaluation/physconstants.h"
#include "scanfixture.h"

namespace {

// Writes small files into the fixture's folder and loads them by name, so each expected value can
// be traced to the arguments of WriteDLS.
class DLSLoadTest : public ScanSetTest {
 protected:
  // Five lag times 1e-6..1e-4 s with intensity autocorrelation values 0.81, 0.49, ...
  void WriteDLS(const std::string& name, long seconds, float viscosity, float temperature = 20) {
    // The lags are given as base-10 logarithms of seconds and element 0 is unused. The g2 values
    // are the squares of 0.9, 0.7, 0.5, 0.3 and 0.1, which makes the field form easy to check.
    float lag[6] = {0, -6, -5.5f, -5, -4.5f, -4};
    float g2[6] = {0, 0.81f, 0.49f, 0.25f, 0.09f, 0.01f};
    const std::string path = dir_ + "/" + name;
    ASSERT_TRUE(SaveCurveInDLSFormat(path.c_str(), 5, lag, g2, "dls", temperature, seconds,
                                     100.0f, 1.33f, viscosity, 90.0f, 6.328e-5f, false));
  }
  bool Load(CExperiment& x, const char* names) {
    x.ExperimentType = DLS;
    x.bValidatePathFix = false;
    return x.LoadDLSData(nullptr, dir_.c_str(), names);
  }
};

TEST_F(DLSLoadTest, SlotsInTimeOrderWithHeaderValues) {
  WriteDLS("a.dlsdat", 300, 2.0f, 20);
  WriteDLS("b.dlsdat", 100, 4.0f, 22);
  WriteDLS("c.dlsdat", 200, 3.0f, 24);
  CExperiment x;
  ASSERT_TRUE(Load(x, "a.dlsdat b.dlsdat c.dlsdat"));
  EXPECT_TRUE(x.bIsLoaded);
  EXPECT_EQ(x.DataType, AUTOCORRELATIONFCT);
  ASSERT_EQ(x.NFILES, 3);
  // The slots keep the order of the names, while CTIMEORDER lists slots by time. With 300, 100 and
  // 200 seconds the earliest is slot 2, then 3, then 1.
  EXPECT_EQ(x.CTIMEORDER[1], 2);
  EXPECT_EQ(x.CTIMEORDER[2], 3);
  EXPECT_EQ(x.CTIMEORDER[3], 1);
  EXPECT_TRUE(x.bIsFieldACF);
  EXPECT_TRUE(x.bFitDLSCoherenceAreas);
  EXPECT_NEAR(x.ppAData[1][1], 0.9f, 1e-5);  // field form: √(g2 − 1)
  EXPECT_EQ(x.ppADataRef[1][1], 0.0f);
  EXPECT_EQ(x.ppARes[2][3], 0.0f);  // no fit yet, so no residual
  EXPECT_EQ(x.pAllParams, nullptr);
  EXPECT_DOUBLE_EQ(x.pAllDLSParams[2].ElapsedSeconds, 100.0);
  EXPECT_FLOAT_EQ(x.fAverageTemperature, 22.0f);
  // The mean of the viscosities 2, 4 and 3 is 3, and the experiment holds a tenth of it.
  EXPECT_FLOAT_EQ(x.fBufferViscosity, 0.3f);
  EXPECT_FLOAT_EQ(x.fBufferRelativeViscosity, 0.3f / STANDARDVISCOSITY);
  // The fit range is in the same logarithmic lags as the data, so it runs from the first lag, -6,
  // to the last, -4.
  EXPECT_FLOAT_EQ(x.Meniscus, -6.0f);
  EXPECT_FLOAT_EQ(x.FitRightLim, -4.0f);
  EXPECT_EQ(x.pFitLeftLimInd[3], 1);
  EXPECT_EQ(x.pFitRightLimInd[3], 5);
  const std::string list = "\"" + dir_ + "\" \" a.dlsdat b.dlsdat c.dlsdat\"";
  EXPECT_STREQ(x.LoadFilenamesString, list.c_str());
  ASSERT_NE(x.pDataPlot, nullptr);
}

TEST_F(DLSLoadTest, EqualTimesKeepTheirOrderAndEveryNthFileCounts) {
  WriteDLS("a.dlsdat", 100, 1);
  WriteDLS("b.dlsdat", 100, 1);
  WriteDLS("c.dlsdat", 100, 1);
  WriteDLS("d.dlsdat", 50, 1);
  CExperiment x;
  ASSERT_TRUE(Load(x, "a.dlsdat b.dlsdat c.dlsdat"));
  // With three equal times the sort has no reason to move anything, so it must leave the slots in
  // the order named.
  EXPECT_EQ(x.CTIMEORDER[1], 1);
  EXPECT_EQ(x.CTIMEORDER[3], 3);
  nskipfiles = 2;
  // Every second name is taken, so a and c are loaded, while b and the early d are passed over.
  // The same object is loaded again, and its three former slots give way to two.
  ASSERT_TRUE(Load(x, "a.dlsdat b.dlsdat c.dlsdat d.dlsdat"));
  ASSERT_EQ(x.NFILES, 2);
  EXPECT_STREQ(x.ppDataFileNames[2], "c.dlsdat");
}

TEST_F(DLSLoadTest, ConversionsActOnEverySlotAndComeBack) {
  WriteDLS("a.dlsdat", 100, 1);
  WriteDLS("b.dlsdat", 200, 1);
  CExperiment x;
  ASSERT_TRUE(Load(x, "a.dlsdat b.dlsdat"));
  x.XpDLSConvertFieldToIntensityAutocorrelation();
  EXPECT_FALSE(x.bIsFieldACF);
  for (int f = 1; f <= 2; ++f) EXPECT_NEAR(x.ppAData[f][2], 0.49f, 1e-5) << f;
  // A second call leaves the values alone: the headers know their form.
  x.XpDLSConvertFieldToIntensityAutocorrelation();
  // Squaring 0.49 once more would give 0.2401.
  EXPECT_NEAR(x.ppAData[2][2], 0.49f, 1e-5);
  x.XpDLSConvertIntensityToFieldAutocorrelation();
  EXPECT_TRUE(x.bIsFieldACF);
  for (int f = 1; f <= 2; ++f) EXPECT_NEAR(x.ppAData[f][2], 0.7f, 1e-5) << f;
  // Other experiment kinds are left alone.
  x.ExperimentType = ISOTHERM;
  x.XpDLSConvertFieldToIntensityAutocorrelation();
  EXPECT_TRUE(x.bIsFieldACF);
  x.ExperimentType = DLS;
}

TEST_F(DLSLoadTest, RefusedFileReleasesTheSlotsBefore) {
  WriteDLS("a.dlsdat", 100, 1);
  CExperiment x;
  plat::headless::defaultBackend().expectMessageBox("LOAD ERROR", plat::IDOK);
  // The first file has already filled slot 1 when the second one is refused. The load must undo
  // that too, so the arrays are null and the data type is back to none.
  EXPECT_FALSE(Load(x, "a.dlsdat missing.dlsdat"));
  EXPECT_FALSE(x.bIsLoaded);
  EXPECT_EQ(x.NDAT, nullptr);
  EXPECT_EQ(x.pAllDLSParams, nullptr);
  EXPECT_EQ(x.DataType, NODATA);
}

}  // namespace
