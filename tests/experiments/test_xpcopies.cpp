// Copies of experiment settings and the empty data structures of synthetic experiments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "parameters/ormodels.h"
#include "shell/settings.h"

namespace {

// Checks the placeholder data that CreateDummyDataStructures builds for each supported pair of
// experiment and data type, and the two functions that copy settings between experiments. The
// first group sets the types and a few inputs, makes the call, and reads back grid, headers,
// limits and flags; the types must be set before the call, since they decide what is built. The
// second group checks which fields are copied, which stay behind, and that copied tables belong to
// the target. Data sets and points count from 1 throughout.
TEST(SyntheticShell, VelocityShellHasGridHeadersAndNames) {
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  x.DataType = ABSORBANCE;
  ASSERT_TRUE(x.CreateDummyDataStructures(3, 101, nullptr, nullptr, nullptr));
  ASSERT_EQ(x.NFILES, 3);
  EXPECT_FLOAT_EQ(x.Meniscus, 6.2f);
  EXPECT_FLOAT_EQ(x.Bottom, 7.2f);
  for (int f = 1; f <= 3; ++f) {
    ASSERT_EQ(x.NDAT[f], 101);
    // The grid reaches 0.01 cm beyond both ends, from 6.19 to 7.21. With 101 points that makes 100
    // steps of 1.02 / 100 = 0.0102 cm.
    EXPECT_NEAR(x.ppRData[f][1], 6.19, 1e-5);
    EXPECT_NEAR(x.ppRData[f][2] - x.ppRData[f][1], 0.0102, 1e-5);
    EXPECT_NEAR(x.ppRData[f][101], 7.21, 1e-5);
    EXPECT_EQ(std::string(x.ppDataFileNames[f]), "dummy" + std::to_string(f) + ".0");
    const XLAPARAMETER& h = x.pAllParams[f];
    // Scan f is placed f seconds into the run, so the times and OmegaSquareT grow in proportion to
    // the scan number.
    EXPECT_DOUBLE_EQ(h.ElapsedSeconds, f);
    EXPECT_DOUBLE_EQ(h.RealTime, f);
    EXPECT_NEAR(h.OmegaSquareT, 2.7415e7 * f, 1.0);
    EXPECT_EQ(h.ScanType, 'R');
    EXPECT_FLOAT_EQ(h.Omega, 50000.0f);
    EXPECT_STREQ(h.commentline, "synthetic");
    EXPECT_EQ(x.CTIMEORDER[f], f);
    EXPECT_EQ(x.pFitLeftLimInd[f], 1);
    EXPECT_EQ(x.pFitRightLimInd[f], 101);
    EXPECT_EQ(x.iVelBoundMax[f], 101);
    ASSERT_NE(x.ppCurves[f], nullptr);
    ASSERT_NE(x.ppCurvesRef[f], nullptr);
    ASSERT_NE(x.ppFitCurves[f], nullptr);
  }
  EXPECT_STREQ(x.pDataDirectory, TEMPPATH);
  EXPECT_FLOAT_EQ(x.pLocalConcentrations[1], 0.0f);
  EXPECT_TRUE(x.bWeightWithDataConfidenceLimit);

  // One point: one radius 0.01 cm inside the meniscus, no step to divide by.
  CExperiment one;
  one.ExperimentType = MULTISEDEQ;
  one.DataType = ABSORBANCE;
  ASSERT_TRUE(one.CreateDummyDataStructures(1, 1, nullptr, nullptr, nullptr));
  ASSERT_EQ(one.NDAT[1], 1);
  EXPECT_NEAR(one.ppRData[1][1], 6.19, 1e-5);
}

TEST(SyntheticShell, HeadersTakenOverFromEarlierFirstHeader) {
  CExperiment x;
  x.ExperimentType = MULTISEDEQ;
  x.DataType = ABSORBANCE;
  // Meniscus and Bottom set before the call are kept, which moves the single radius to 6.0 - 0.01
  // = 5.99.
  x.Meniscus = 6.0f;
  x.Bottom = 7.0f;
  // Only header 1 exists here, while two scans are requested. Both new headers must take their
  // values from it, so the second shows that it was spread to every scan.
  x.pAllParams = new XLAPARAMETER[2]();
  x.pAllParams[1].Omega = 12000.0f;
  x.pAllParams[1].ElapsedSeconds = 5000.0;
  x.pAllParams[1].Temperature = 4.0f;
  x.pAllParams[1].Meniscus = 6.01f;
  ASSERT_TRUE(x.CreateDummyDataStructures(2, 1, nullptr, nullptr, nullptr));
  for (int f = 1; f <= 2; ++f) {
    EXPECT_FLOAT_EQ(x.pAllParams[f].Omega, 12000.0f);
    EXPECT_DOUBLE_EQ(x.pAllParams[f].ElapsedSeconds, 5000.0);
    EXPECT_FLOAT_EQ(x.pAllParams[f].Temperature, 4.0f);
    EXPECT_FLOAT_EQ(x.pAllParams[f].Meniscus, 0.0f);  // not among the fields taken over
    // One point: a single radius 0.01 cm inside the meniscus, no division by zero.
    ASSERT_EQ(x.NDAT[f], 1);
    EXPECT_NEAR(x.ppRData[f][1], 5.99, 1e-6);
  }
}

TEST(SyntheticShell, TitrationShell) {
  CExperiment x;
  x.ExperimentType = ITC;
  x.DataType = TITRATION;
  x.ExperimentalNoise = 0.5;
  // Seven data sets are requested, but a titration holds just one, and it gets no scan headers.
  ASSERT_TRUE(x.CreateDummyDataStructures(7, 12, nullptr, nullptr, nullptr));
  ASSERT_EQ(x.NFILES, 1);
  EXPECT_EQ(x.pAllParams, nullptr);
  for (int i = 1; i <= 12; ++i) {
    EXPECT_FLOAT_EQ(x.ppRData[1][i], i);
    EXPECT_FLOAT_EQ(x.ppADataRef[1][i], i);
    // Injection volumes start at zero, while the other columns without input simply count the
    // points from 1 to 12.
    EXPECT_FLOAT_EQ(x.ITCinjvol[i], 0.0f);
    EXPECT_FLOAT_EQ(x.ppCAData[1][i], i);
    // The limits are the noise itself on either side of zero, +0.5 and -0.5, not offsets added to
    // the data. Their average width is therefore 0.5 + 0.5 = 1.
    EXPECT_FLOAT_EQ(x.ppADataConfidenceLimitUp[1][i], 0.5f);
    EXPECT_FLOAT_EQ(x.ppADataConfidenceLimitDown[1][i], -0.5f);
  }
  EXPECT_FLOAT_EQ(x.DataConfidenceLimitAverage, 1.0f);
  EXPECT_TRUE(x.bWeightWithDataConfidenceLimit);
  // Without noise the limits have no width and weight nothing (the calorimetric evaluation
  // would otherwise report them as unreadable on every run).
  CExperiment quiet;
  quiet.ExperimentType = ITC;
  quiet.DataType = TITRATION;
  quiet.ExperimentalNoise = 0;
  ASSERT_TRUE(quiet.CreateDummyDataStructures(1, 12, nullptr, nullptr, nullptr));
  EXPECT_FALSE(quiet.bWeightWithDataConfidenceLimit);
  EXPECT_FLOAT_EQ(x.IsothermCMin, 1.0f);  // A is the abscissa at construction
  EXPECT_FLOAT_EQ(x.IsothermCMax, 12.0f);
  EXPECT_FALSE(x.blocalAutoVaryBaseline);
}

TEST(SyntheticShell, IsothermShellsFollowTheModel) {
  // The model flag is a global that the call reads, so it is put back at the end for the tests
  // that follow.
  const bool saved = bHetABC_comp;
  bHetABC_comp = true;  // a three-component model
  // Element 0 is a filler, since the call reads concentrations from index 1.
  float ca[4] = {0, 1e-6f, 2e-6f, 4e-6f};
  {
    CExperiment x;
    x.ExperimentType = ISOTHERM;
    x.DataType = SWLIMITSISOTHERM;
    // The choice of abscissa has to be made before the call, because the radius column and the
    // isotherm limits are filled from it.
    x.bAIsAbzissa = false;
    x.bBIsAbzissa = true;
    ASSERT_TRUE(x.CreateDummyDataStructures(1, 3, ca, nullptr, nullptr));
    // One data set is requested, but this data type gets three, matching the three components of
    // the model.
    EXPECT_EQ(x.NFILES, 3);
    EXPECT_EQ(x.PCIsoNComp, 3);
    EXPECT_EQ(x.PCIsoNSpec, 3);
    for (int j = 1; j <= NMAXSpectralChanges; ++j) EXPECT_FLOAT_EQ(x.pSpectralChanges[j], 1.0f);
    // Every data set carries the given A concentrations; set 2 stands for the others here.
    EXPECT_FLOAT_EQ(x.ppCAData[2][3], 4e-6f);
    // No B concentrations were passed, so the points are numbered instead.
    EXPECT_FLOAT_EQ(x.ppRData[3][2], 2.0f);  // B on the abscissa: 1, 2, 3
    EXPECT_FLOAT_EQ(x.IsothermLogCMax, 3.0f);
  }
  {
    CExperiment x;
    x.ExperimentType = SPECTROSCOPY;
    x.DataType = FLUORQUENCHISOTHERM;
    // Set to true so that the check below proves the call clears it.
    x.bXpWithQuenchFactors = true;
    ASSERT_TRUE(x.CreateDummyDataStructures(1, 3, ca, nullptr, nullptr));
    EXPECT_EQ(x.NFILES, 1);
    EXPECT_EQ(x.PCIsoNComp, 3);
    ASSERT_NE(x.ppADataRef[1], nullptr);
    EXPECT_TRUE(x.bNoIsothermAveragingForSpectroscopy);
    EXPECT_FALSE(x.bXpWithQuenchFactors);
    // Here the spectral changes start at 0, unlike the isotherm above, where they start at 1.
    EXPECT_FLOAT_EQ(x.pSpectralChanges[1], 0.0f);
    // The lower limit is the first given concentration. The macro compares relative to the size of
    // the values, so 1e-6 is not mistaken for 0.
    EXPECT_FLOAT_EQ(x.IsothermCMin, 1e-6f);
  }
  bHetABC_comp = saved;
}

TEST(SyntheticShell, UnsupportedTypesFail) {
  struct Case {
    EXPERIMENTTYPE e;
    // Some of these types work in other pairs, such as SEDVELOCITY with ABSORBANCE or ITC with
    // TITRATION; it is the combination that is refused.
    DATATYPE t;
  } cases[] = {{SEDEQUILIBRIUM, ABSORBANCE}, {SEDVELOCITY, INTERFERENCE}, {DLS, AUTOCORRELATIONFCT},
               {ITC, ABSORBANCE}, {NONE, NODATA}};
  for (const Case& c : cases) {
    CExperiment x;
    x.ExperimentType = c.e;
    x.DataType = c.t;
    EXPECT_FALSE(x.CreateDummyDataStructures(3, 10, nullptr, nullptr, nullptr)) << c.e << " " << c.t;
    // A refused call must leave the experiment empty, with no count that points to arrays which do
    // not exist.
    EXPECT_EQ(x.NFILES, 0);
    EXPECT_EQ(x.ppRData, nullptr);
  }
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  x.DataType = ABSORBANCE;
  // Zero data sets or zero points are refused even for a supported pair.
  EXPECT_FALSE(x.CreateDummyDataStructures(0, 10, nullptr, nullptr, nullptr));
  EXPECT_FALSE(x.CreateDummyDataStructures(2, 0, nullptr, nullptr, nullptr));
}

TEST(SettingCopies, ItcSettingsOnlyAndNullIgnored) {
  CExperiment a, b;
  a.ITCcellvolume = 1.4f;
  a.bITCTitrateCintoB = true;
  a.ITCBaseline = -0.3f;
  a.ExperimentalNoise = 0.02;
  a.Meniscus = 6.5f;  // not an ITC setting
  // A null source or target makes the call do nothing; the real copy follows.
  CopyXpITCParameters(&a, nullptr);
  CopyXpITCParameters(nullptr, &b);
  CopyXpITCParameters(&a, &b);
  EXPECT_FLOAT_EQ(b.ITCcellvolume, 1.4f);
  EXPECT_TRUE(b.bITCTitrateCintoB);
  EXPECT_FLOAT_EQ(b.ITCBaseline, -0.3f);
  EXPECT_DOUBLE_EQ(b.ExperimentalNoise, 0.02);
  // The meniscus keeps its initial 0, which shows that only the titration settings travel.
  EXPECT_FLOAT_EQ(b.Meniscus, 0.0f);
}

TEST(SettingCopies, SettingsWithoutDataAndHeaderRules) {
  CExperiment a;
  a.ExperimentType = SEDVELOCITY;
  a.DataType = ABSORBANCE;
  ASSERT_TRUE(a.CreateDummyDataStructures(2, 20, nullptr, nullptr, nullptr));
  // Changing the second header shows that the copy goes beyond the first one.
  a.pAllParams[2].Omega = 42000.0f;
  a.pAllParams[2].AccelerationTime = 12.0;
  a.VBAR = 0.71f;
  a.FitLeftLim = 6.3f;
  a.VisualizeBCB = true;
  a.XPNSEDREACTSPECIES = 5;
  std::strcpy(a.Comment, "source");

  CExperiment b;  // no headers: gets copies of the source's
  CopyXpParametersButNoDataNoPlots(&a, &b);
  EXPECT_EQ(b.ExperimentType, SEDVELOCITY);
  EXPECT_EQ(b.DataType, ABSORBANCE);
  EXPECT_FLOAT_EQ(b.Meniscus, 6.2f);
  EXPECT_FLOAT_EQ(b.VBAR, 0.71f);
  EXPECT_FLOAT_EQ(b.FitLeftLim, 6.3f);
  EXPECT_TRUE(b.VisualizeBCB);
  EXPECT_EQ(b.XPNSEDREACTSPECIES, 5);
  // The target's file count stays 0 although it now has two headers, so code that walks them
  // cannot take their number from b.NFILES.
  EXPECT_EQ(b.NFILES, 0);
  EXPECT_EQ(b.ppAData, nullptr);
  EXPECT_STREQ(b.Comment, "");
  ASSERT_NE(b.pAllParams, nullptr);
  EXPECT_FLOAT_EQ(b.pAllParams[2].Omega, 42000.0f);
  EXPECT_DOUBLE_EQ(b.pAllParams[2].AccelerationTime, 12.0);
  EXPECT_STREQ(b.pAllParams[2].commentline, "");  // not a copied field

  CExperiment c;  // has headers of its own: keeps them
  c.pAllParams = new XLAPARAMETER[2]();
  c.pAllParams[1].Omega = 3000.0f;
  XLAPARAMETER* own = c.pAllParams;
  CopyXpParametersButNoDataNoPlots(&a, &c);
  // Comparing the pointer shows that the array itself stays in place, not merely that its values
  // match.
  EXPECT_EQ(c.pAllParams, own);
  EXPECT_FLOAT_EQ(c.pAllParams[1].Omega, 3000.0f);

  CExperiment empty, d;  // a source without headers leaves the target without
  CopyXpParametersButNoDataNoPlots(&empty, &d);
  EXPECT_EQ(d.pAllParams, nullptr);
}

TEST(SettingCopies, CalibrationAndSpectralTables) {
  CExperiment a;
  a.ExperimentType = ISOTHERM;
  a.DataType = SWLIMITSISOTHERM;
  a.InitializeSpectralChangeArrays();
  a.pSpectralChanges[4] = 0.25f;
  a.piFitSpectralChanges[4] = 1;
  // CalibNDAT[1] gives the length of both calibration vectors of data set 1, so it must agree with
  // the vector(1, 2) calls below.
  a.CalibNDAT = ivector(1, 1);
  a.CalibNDAT[1] = 2;
  // The outer arrays come from new[] and the inner ones from vector, with a null in the unused
  // slot 0.
  a.ppCalibAnalyteConc = new float*[2]{nullptr, vector(1, 2)};
  a.ppCalibSignal = new float*[2]{nullptr, vector(1, 2)};
  a.ppCalibAnalyteConc[1][2] = 3.5f;
  a.ppCalibSignal[1][1] = 7.0f;
  CExperiment b;
  CopyXpParametersButNoDataNoPlots(&a, &b);
  // The target needs tables of its own, since each experiment releases what it holds and a shared
  // table would be released twice.
  ASSERT_NE(b.pSpectralChanges, a.pSpectralChanges);
  EXPECT_FLOAT_EQ(b.pSpectralChanges[4], 0.25f);
  EXPECT_EQ(b.piFitSpectralChanges[4], 1);
  ASSERT_NE(b.CalibNDAT, nullptr);
  EXPECT_EQ(b.CalibNDAT[1], 2);
  EXPECT_FLOAT_EQ(b.ppCalibAnalyteConc[1][2], 3.5f);
  EXPECT_FLOAT_EQ(b.ppCalibSignal[1][1], 7.0f);
  EXPECT_NE(b.ppCalibSignal[1], a.ppCalibSignal[1]);
  // A second copy replaces the target's tables (the first ones are released, not leaked), and a
  // target holding several data sets gets a table entry for each; every experiment releases its
  // own tables whatever its type and whether it holds data (a leak checker sees the release).
  a.ppCalibSignal[1][1] = 8.0f;
  CopyXpParametersButNoDataNoPlots(&a, &b);
  EXPECT_FLOAT_EQ(b.ppCalibSignal[1][1], 8.0f);
  CExperiment c;
  // The count is set before the copy because the target's tables are sized by it. The source fills
  // only entry 1; entries 2 and 3 must be null with length 0 so that they can be told from real
  // tables.
  c.NFILES = 3;
  CopyXpParametersButNoDataNoPlots(&a, &c);
  EXPECT_FLOAT_EQ(c.ppCalibAnalyteConc[1][2], 3.5f);
  for (int f = 2; f <= 3; ++f) {
    EXPECT_EQ(c.ppCalibSignal[f], nullptr);
    EXPECT_EQ(c.CalibNDAT[f], 0);
  }
}

}  // namespace
