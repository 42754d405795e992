// Exports of fits, raw data, residuals and noise, read back by the scan reader.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "datafiles/dlsdat.h"
#include "kit/nrutil.h"
#include "parameters/ormodels.h"
#include "platform/sys/filetimes.h"
#include "exportfixture.h"

namespace {

TEST_F(ExportTest, FitsAndRawDataOfTheFitWindowReadBack) {
  LoadThree();
  ASSERT_NE(x_.pAllParams[1].couldreadftime, 0);
  // Scan 1 is cut to points 11 to 40, which makes 30 points in its file.
  x_.pFitLeftLimInd[1] = 11;
  x_.pFitRightLimInd[1] = 40;
  x_.pFitLeftLimInd[2] = 50;  // an empty window: no file for scan 2
  x_.pFitRightLimInd[2] = 49;
  // Limits of 0 mean "not set" and export the whole scan. This differs from the crossed limits of
  // scan 2, which mean an empty window and give no file.
  x_.pFitLeftLimInd[3] = x_.pFitRightLimInd[3] = 0;  // no limits: every point
  // The exports use this name differently. Fits and residuals drop the extension and add an
  // underscore and the scan's name, while the limited raw data take only the folder and put "f"
  // before the shortened scan name.
  const std::string given = out_ + "run.dat";
  ASSERT_TRUE(x_.SaveFits(given.c_str(), false));
  ExpectWindow(out_ + "run_00001.RA1", 1, 11, 40, x_.ppAFit, "fitted to 00001.RA1");
  EXPECT_FALSE(Exists("run_00002.RA1"));
  ExpectWindow(out_ + "run_00003.RA1", 3, 1, 100, x_.ppAFit, "fitted to 00003.RA1");
  ASSERT_TRUE(x_.SaveRawDataFilesLim(given.c_str(), false));
  ExpectWindow(out_ + "f0001.RA1", 1, 11, 40, x_.ppAData, "fitted to 00001.RA1");
  EXPECT_FALSE(Exists("f0002.RA1"));
  // Residuals go to the same names as the fits above and replace them, so the fits had to be
  // checked first.
  ASSERT_TRUE(x_.SaveResiduals(given.c_str()));
  ExpectWindow(out_ + "run_00003.RA1", 3, 1, 100, x_.ppARes, "residuals to 00003.RA1");
  // Whole scans: the given base name followed by the scan's name; aligned copies with "a".
  ASSERT_TRUE(x_.SaveRawDataFiles(given.c_str()));
  // Scan 2 has an empty fit window but is written here in full, since this export ignores the
  // window.
  ExpectWindow(out_ + "run00002.RA1", 2, 1, 100, x_.ppAData, "[T OK]");
  ASSERT_TRUE(x_.SaveNewInterferenceData(given.c_str()));
  ExpectWindow(out_ + "a0002.RA1", 2, 1, 100, x_.ppAData, "aligned 00002.RA1");
}

// Three different windows are set for each scan, so the first and last point in the file tell
// which one was used. The stretch window wins over the boundary window, and the fit limits serve
// when neither option is on.
TEST_F(ExportTest, WindowChoice) {
  LoadThree();
  for (int f = 1; f <= 3; ++f) {
    x_.pFitLeftLimInd[f] = 5;
    x_.pFitRightLimInd[f] = 90;
    x_.pStretchFitLeftLimInd[f] = 7;
    x_.pStretchFitRightLimInd[f] = 80;
    x_.iVelBoundMin[f] = 20;
    x_.iVelBoundMax[f] = 30;
  }
  // This option is global and would carry over into other tests, so it is kept and put back at the
  // end.
  const bool keep = bVelBoundSlope;
  struct Case {
    bool stretch, velbound;
    int lo, hi;
  } cases[] = {{false, false, 5, 90}, {false, true, 20, 30}, {true, false, 7, 80}, {true, true, 7, 80}};
  for (const Case& c : cases) {
    x_.bCorrectRotorStretchTI = c.stretch;
    bVelBoundSlope = c.velbound;
    ASSERT_TRUE(x_.SaveResiduals((out_ + "w.dat").c_str()));
    ExpectWindow(out_ + "w_00002.RA1", 2, c.lo, c.hi, x_.ppARes, "residuals");
  }
  bVelBoundSlope = keep;
}

TEST_F(ExportTest, NoiseGoesIntoTheFileOnly) {
  LoadThree();
  const float before = x_.ppAFit[2][17];
  ASSERT_TRUE(x_.SaveFit(nullptr, (out_ + "n.dat").c_str(), 0.01f));
  Back noisy = Read(out_ + "n_00002.RA1");
  ASSERT_TRUE(noisy.ok);
  double ss = 0;
  int lo = x_.pFitLeftLimInd[2];
  // The values read back count from 0, while the fit in memory starts at the left limit, so
  // element k belongs to point lo + k.
  for (int k = 0; k < noisy.n; ++k) ss += std::pow(noisy.a[k] - x_.ppAFit[2][lo + k], 2);
  const double rms = std::sqrt(ss / noisy.n);
  // The noise is random, so its spread is only held between half and twice the 0.01 asked for.
  EXPECT_GT(rms, 0.005);
  EXPECT_LT(rms, 0.02);
  EXPECT_FLOAT_EQ(x_.ppAFit[2][17], before);  // the fit in memory is the model's
  ASSERT_TRUE(x_.SaveFit(nullptr, (out_ + "n.dat").c_str(), 0.0f));
  ExpectWindow(out_ + "n_00002.RA1", 2, lo, x_.pFitRightLimInd[2], x_.ppAFit, "fitted to");
}

TEST_F(ExportTest, UnsupportedTypeAndFailedFiles) {
  CExperiment dls;
  dls.ExperimentType = DLS;
  dls.DataType = AUTOCORRELATIONFCT;
  plat::headless::defaultBackend().expectMessageBox("ERROR", plat::IDOK);
  EXPECT_FALSE(dls.SaveFit(nullptr, (dir_ + "/d.dat").c_str(), 0.0f));
  EXPECT_EQ(LastBoxText(), "saving this experiment type not yet implemented");
  CExperiment none;
  // An experiment without a type is refused as well, but quietly: no answer to a message box is
  // queued for it.
  EXPECT_FALSE(none.SaveFit(nullptr, (dir_ + "/d.dat").c_str(), 0.0f));

  // A folder standing where scan 2's file would go: that file is reported, the others written.
  LoadThree();
  // A file cannot be opened under the name of a folder. The inner folder keeps it from being
  // empty, so a plain remove would not clear it away either.
  std::filesystem::create_directories(out_ + "b_00002.RA1/x");
  plat::headless::defaultBackend().expectMessageBox("ERROR", plat::IDOK);
  EXPECT_FALSE(x_.SaveFits((out_ + "b.dat").c_str(), false));
  const std::string text = LastBoxText();
  EXPECT_NE(text.find("could not open " + out_ + "b_00002.RA1"), std::string::npos) << text;
  EXPECT_EQ(text.find("00001"), std::string::npos);
  EXPECT_TRUE(Exists("b_00001.RA1"));
  EXPECT_TRUE(Exists("b_00003.RA1"));
  // Both queued answers were used up, so the failed scan did bring up its message.
  EXPECT_EQ(plat::headless::defaultBackend().pendingAnswers(), 0u);
}

TEST_F(ExportTest, SystematicNoise) {
  LoadThree();
  const int n = x_.nCommonGrid;
  x_.blocalFitTimeIndepNoise = true;
  x_.blocalFitRINoise = true;
  // Loading may have allocated these already, so only missing ones are added. The time-independent
  // arrays have one value per grid point, the radial-independent ones one per scan.
  if (!x_.pCommonTIBaseline) x_.pCommonTIBaseline = vector(1, n);
  if (!x_.pCumCommonTIBaseline) x_.pCumCommonTIBaseline = vector(1, n);
  if (!x_.pCommonRIBaseline) x_.pCommonRIBaseline = vector(1, 3);
  if (!x_.pCumCommonRIBaseline) x_.pCumCommonRIBaseline = vector(1, 3);
  for (int i = 1; i <= n; ++i) {
    x_.pCommonTIBaseline[i] = 0.001f * i;
    // The cumulative arrays hold noise already taken out of the data. The export has to give the
    // sum of both parts: 0.001 i + 0.5 on the grid and 0.1 f + 0.01 for the scans.
    x_.pCumCommonTIBaseline[i] = 0.5f;
  }
  for (int f = 1; f <= 3; ++f) {
    x_.pCommonRIBaseline[f] = 0.1f * f;
    x_.pCumCommonRIBaseline[f] = 0.01f;
  }
  ASSERT_TRUE(x_.SaveTimeIndependentNoise((out_ + "TIN.rxx").c_str()));
  // The extension given was .rxx, but the file is written as .RA1.
  Back b = Read(out_ + "TIN.RA1");
  ASSERT_TRUE(b.ok);
  const int lo = x_.iCommonGridLeftLimInd, hi = x_.iCommonGridRightLimInd;
  ASSERT_EQ(b.n, hi - lo + 1);
  EXPECT_NEAR(b.r[0], x_.pCommonDataGrid[lo], 1e-5);
  // Element 3 of the values read back is grid point lo + 3.
  EXPECT_NEAR(b.a[3], 0.001f * (lo + 3) + 0.5f, 1e-5);
  EXPECT_NE(std::strstr(b.h.commentline, "time-independent noise"), nullptr);

  // Scans were written newest first: the lines come in time order.
  ASSERT_TRUE(x_.SaveRadialIndependentNoise((out_ + "rin.txt").c_str()));
  std::ifstream in(out_ + "rin.txt");
  std::vector<std::pair<double, double>> rows;
  double t, v;
  while (in >> t >> v) rows.emplace_back(t, v);
  ASSERT_EQ(rows.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const int s = 3 - k;  // scan 3 is the earliest
    EXPECT_NEAR(rows[k].first, x_.pAllParams[s].ElapsedSeconds, 0.01);
    // The first row belongs to scan 3 and so holds 0.3 + 0.01 = 0.31.
    EXPECT_NEAR(rows[k].second, 0.1 * s + 0.01, 1e-5);
  }
  x_.blocalFitTimeIndepNoise = false;
  // Without the fitting option there is no such noise to export, and the call returns false.
  EXPECT_FALSE(x_.SaveTimeIndependentNoise((out_ + "TIN2.rxx").c_str()));
}

TEST_F(ExportTest, IntensityAsAbsorbanceKeepsCaseAndFolder) {
  LoadThree("RI1", 'I');
  ASSERT_EQ(x_.DataType, INTENSITY);
  ASSERT_TRUE(x_.SaveIntensityAsAbsorbance());
  Back b = Read(dir_ + "/00002.RA1");
  ASSERT_TRUE(b.ok);
  ASSERT_EQ(b.n, 100);
  EXPECT_EQ(b.h.ScanType, 'R');
  EXPECT_EQ(x_.pAllParams[2].ScanType, 'I');  // restored after the write
  // Absorbance is the base-10 logarithm of reference over sample intensity. Both ends and the
  // middle are checked, with b.a counting from 0.
  for (int i : {1, 50, 100})
    EXPECT_NEAR(b.a[i - 1], std::log10(x_.ppADataRef[2][i] / x_.ppAData[2][i]), 1e-5);
  ASSERT_TRUE(x_.SaveIntensityAsPseudoAbsorbance());
  Back s = Read(dir_ + "/S0003.RA1");
  Back r = Read(dir_ + "/R0003.RA1");
  ASSERT_TRUE(s.ok && r.ok);
  // Here sample and reference are written apart, each against a constant 1000, into files whose
  // first character becomes S or R. Element 9 is point 10.
  EXPECT_NEAR(s.a[9], std::log10(1000.0f / x_.ppAData[3][10]), 1e-5);
  EXPECT_NEAR(r.a[9], std::log10(1000.0f / x_.ppADataRef[3][10]), 1e-5);
  // A name without "i" in the extension's second place stops before anything is written.
  delete[] x_.ppDataFileNames[1];
  // The experiment owns its file names, so the old one is released and the new one comes from
  // new[] as well.
  x_.ppDataFileNames[1] = new char[10];
  std::strcpy(x_.ppDataFileNames[1], "x.RB1");
  EXPECT_FALSE(x_.SaveIntensityAsPseudoAbsorbance());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Sx.RA1"));
}

TEST_F(ExportTest, VelocityBoundaryIndices) {
  LoadThree();
  // Scan 1 rises from 0.1 to 0.892 over its window; scan 2 is flat and keeps its indices.
  for (int i = 1; i <= 100; ++i) x_.ppAData[2][i] = 0.3f;
  x_.iVelBoundMin[2] = 7;
  x_.iVelBoundMax[2] = 8;
  x_.pFitLeftLimInd[3] = x_.pFitRightLimInd[3] = 0;
  // A fraction of 0.8 leaves 0.1 of the step outside at each end. For a rise from 0.1 to 0.892 the
  // two levels are 0.1792 and 0.8128.
  VelBoundFraction = 0.8;
  x_.CalculateVelBoundIndices();
  const int a = x_.pFitLeftLimInd[1], b = x_.pFitRightLimInd[1];
  const double lo = x_.ppAData[1][a], hi = x_.ppAData[1][b];
  EXPECT_DOUBLE_EQ(x_.VelBoundSolventPlat[1], lo);
  EXPECT_DOUBLE_EQ(x_.VelBoundSolutionPlat[1], hi);
  const double cl = lo + 0.1 * (hi - lo), ch = lo + 0.9 * (hi - lo);
  // Each index is the first point above its level: that point is higher, and the one before it is
  // not.
  EXPECT_GT(x_.ppAData[1][x_.iVelBoundMin[1]], cl);
  EXPECT_LE(x_.ppAData[1][x_.iVelBoundMin[1] - 1], cl);
  EXPECT_GT(x_.ppAData[1][x_.iVelBoundMax[1]], ch);
  EXPECT_LE(x_.ppAData[1][x_.iVelBoundMax[1] - 1], ch);
  EXPECT_EQ(x_.iVelBoundMin[2], 7);
  EXPECT_EQ(x_.iVelBoundMax[2], 8);
  // Scan 3 has no fit limits, so there are no plateaus to read and both are set to 1.
  EXPECT_DOUBLE_EQ(x_.VelBoundSolventPlat[3], 1.0);
  EXPECT_DOUBLE_EQ(x_.VelBoundSolutionPlat[3], 1.0);
}

}  // namespace
