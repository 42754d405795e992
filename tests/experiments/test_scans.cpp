// Loading scan sets written by the system's own writer: file list, time order, equivalent
// times, data kinds, the common grid, fit limits, rotor stretch and noise pre-processing.
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fitting/newoptimize.h"
#include "kit/wincurve.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "scanfixture.h"
#include "shell/settings.h"

namespace {

// Straight line in the radius: 0.2 at 6.0 cm, rising 0.5 per cm, so 0.125 at 5.85 and 0.775 at
// 7.15. Linear interpolation reproduces it up to rounding, which lets the tests compute the
// expected value at radii that lie between scan points.
float Linear(float r) { return 0.2f + 0.5f * (r - 6.0f); }

// Follows one load from the file list to the fit window. Each scan has 261 points in steps of
// 0.005 cm, so it runs from 5.85 to 5.85 + 260 * 0.005 = 7.15 cm.
TEST_F(ScanSetTest, LoadsAbsorbanceScansOntoANewGrid) {
  // Files in name order are not in time order.
  Write("a.ra1", 'R', 40000, 1800, 261, 5.85f, 0.005f, Linear);
  Write("b.ra1", 'R', 40000, 600, 261, 5.85f, 0.005f, Linear);
  Write("c.ra1", 'R', 40000, 1200, 261, 5.85f, 0.005f, Linear);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1 c.ra1"));
  EXPECT_TRUE(x.bIsLoaded);
  EXPECT_EQ(x.DataType, ABSORBANCE);
  ASSERT_EQ(x.NFILES, 3);
  EXPECT_EQ(x.NDAT[1], 261);
  EXPECT_STREQ(x.ppDataFileNames[2], "b.ra1");
  // CTIMEORDER maps a rank in time to a file number, both counted from 1: the 600 s scan is file
  // 2, the 1200 s scan file 3 and the 1800 s scan file 1. The files themselves stay in list order.
  EXPECT_EQ(x.CTIMEORDER[1], 2);
  EXPECT_EQ(x.CTIMEORDER[2], 3);
  EXPECT_EQ(x.CTIMEORDER[3], 1);
  // The equivalent time ω²t/ω² replaces the header time, which stays in RealTime.
  // ω²t is written with five significant digits.
  EXPECT_NEAR(x.pAllParams[1].ElapsedSeconds, 1800.0, 1800.0 * 2e-5);
  EXPECT_DOUBLE_EQ(x.pAllParams[1].RealTime, 1800.0);
  // The stored string quotes the directory and the list separately, and the list begins with a
  // blank inside its quotes.
  std::string expect = "\"" + dir_ + "\" \" a.ra1 b.ra1 c.ra1\"";
  EXPECT_STREQ(x.LoadFilenamesString, expect.c_str());
  // Until someone sets them, meniscus and bottom are the first and last radius of the scans.
  EXPECT_FLOAT_EQ(x.Meniscus, 5.85f);
  EXPECT_FLOAT_EQ(x.Bottom, 7.15f);
  EXPECT_FLOAT_EQ(x.fAverageTemperature, 20.0f);
  // Absorbance always gets a new grid of 0.001 cm from one step above the mean first radius.
  ASSERT_TRUE(x.bNewCommonData);
  EXPECT_NE(x.pCommonDataGrid, x.ppRData[1]);
  EXPECT_NEAR(x.pCommonDataGrid[1], 5.851f, 1e-5);
  EXPECT_NEAR(x.pCommonDataGrid[2] - x.pCommonDataGrid[1], 0.001f, 1e-5);
  // The last grid point has to reach the end of the scans but may pass it only slightly, so the
  // 0.001 cm steps cover the whole range without a long tail beyond the data.
  EXPECT_GE(x.pCommonDataGrid[x.nCommonGrid], 7.15f);
  EXPECT_LE(x.pCommonDataGrid[x.nCommonGrid], 7.1521f);
  // A linear signal maps exactly inside the scans.
  for (int j = 1; j < x.nCommonGrid - 2; j += 97)
    EXPECT_NEAR(x.ppACommonGridAbs[2][j], Linear(x.pCommonDataGrid[j]), 2e-5);
  // All three scans carry the same signal, so their average must equal it too.
  EXPECT_NEAR(x.pCommonAvgData[500], Linear(x.pCommonDataGrid[500]), 2e-5);
  // The fit window: the left limit keeps 0.005 cm off the meniscus.
  EXPECT_FLOAT_EQ(x.FitLeftLim, 5.855f);
  // The right limit likewise stays 0.005 cm inside, at 7.15 - 0.005. On the 0.005 cm raw spacing
  // the two limits fall on point 2 (5.855) and point 260 (5.85 + 259 * 0.005 = 7.145).
  EXPECT_FLOAT_EQ(x.FitRightLim, 7.145f);
  EXPECT_EQ(x.pFitLeftLimInd[1], 2);
  EXPECT_EQ(x.pFitRightLimInd[1], 260);
  EXPECT_EQ(x.iVelBoundMax[3], 260);
  EXPECT_EQ(x.iCommonGridLeftLimIndVEC[1], x.iCommonGridLeftLimInd);
  // No fit yet, so no residual (not the data against a fit of zero).
  EXPECT_EQ(x.ppARes[1][10], 0.0f);
  ASSERT_NE(x.pppACommonLammFitData[4], nullptr);
}

TEST_F(ScanSetTest, CurvesAreViewsReleasedWithTheData) {
  Write("a.ra1", 'R', 40000, 600, 50, 6.0f, 0.01f, Linear);
  Write("b.ra1", 'R', 40000, 1200, 50, 6.0f, 0.01f, Linear);
  // The counter is shared by all curves in the process, so the test compares against its value at
  // the start. The inner block ends the experiment's life before the last comparison.
  const int curves = CCurve::count;
  {
    CExperiment x;
    x.ExperimentType = SEDVELOCITY;
    ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1"));
    // Two scans give six curves, among them one data and one residual curve per scan.
    EXPECT_EQ(CCurve::count, curves + 6);
    // A curve points straight at element 1 of the one-based array and holds no copy. Its element 0
    // is therefore array element 1, and it is valid only as long as the experiment's arrays are.
    EXPECT_EQ(x.ppCurves[2]->X->pData, x.ppRData[2] + 1);
    EXPECT_EQ(x.ppResCurves[1]->Y->pData, x.ppARes[1] + 1);
    EXPECT_EQ(x.ppCurves[1]->X->lnElements, 50u);
    // Loading again replaces the data and its views.
    ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "b.ra1 a.ra1"));
    // Had the first load's curves been kept, the count would now be twelve above the start.
    EXPECT_EQ(CCurve::count, curves + 6);
  }
  EXPECT_EQ(CCurve::count, curves);
}

TEST_F(ScanSetTest, EveryNthFileAndTheNotesFile) {
  std::string names;
  for (int k = 1; k <= 20; ++k) {
    // Numbers from 101 to 120 keep every name equally long, so name order and time order agree.
    std::string n = "s" + std::to_string(100 + k) + ".RA1";
    Write(n, 'R', 40000, 100.0 * k, 50, 6.0f, 0.01f, Linear);
    names += (k > 1 ? " " : "") + n;
  }
  // Must be set before the load, which applies it while building the file list. A step of 3 over
  // 20 names takes numbers 1, 4, 7 and so on up to 19, which makes 7 files.
  nskipfiles = 3;
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
  ASSERT_EQ(x.NFILES, 7);
  const char* want[] = {"s101.RA1", "s104.RA1", "s107.RA1", "s110.RA1", "s113.RA1", "s116.RA1", "s119.RA1"};
  for (int f = 1; f <= 7; ++f) EXPECT_STREQ(x.ppDataFileNames[f], want[f - 1]);
  // The notes file sits beside the scans and takes over their extension, upper case included.
  EXPECT_EQ(NotesFileName, dir_ + "/notes.RA1");
}

// Both scans have identical radii, so nothing needs interpolating and the common arrays can be the
// raw arrays themselves.
TEST_F(ScanSetTest, InterferenceScansShareTheirGrid) {
  Write("a.ip1", 'P', 40000, 900, 100, 6.0f, 0.01f, Linear);
  Write("b.ip1", 'P', 40000, 300, 100, 6.0f, 0.01f, Linear);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ip1 b.ip1"));
  EXPECT_EQ(x.DataType, INTERFERENCE);
  EXPECT_FALSE(x.bNewCommonData);
  EXPECT_EQ(x.pCommonDataGrid, x.ppRData[2]);  // the earliest scan
  // The mapped data is the same memory as the raw data here. A write through one pointer shows in
  // the other, and the array may be released only once.
  EXPECT_EQ(x.ppACommonGridAbs[1], x.ppAData[1]);
  // For interference data the load defaults switch on fitting of both time-independent and
  // radial-independent noise.
  x.SetLoadDefaults();
  EXPECT_TRUE(x.blocalFitTimeIndepNoise && x.blocalFitRINoise);
}

TEST_F(ScanSetTest, IntensityScansShowTheThirdColumn) {
  // The two columns are 100r and 10r, so their ratio is 10 at every radius and the logarithm is 1
  // wherever it is checked. Named function objects are needed because Write takes the address of
  // the third column's function.
  std::function<float(float)> third = [](float r) { return 100.0f * r; };
  std::function<float(float)> second = [](float r) { return 10.0f * r; };
  Write("a.ri1", 'I', 40000, 900, 100, 6.0f, 0.01f, second, &third);
  Write("b.ri1", 'I', 40000, 300, 100, 6.0f, 0.01f, second, &third);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ri1 b.ri1"));
  EXPECT_EQ(x.DataType, INTENSITY);
  // At the first radius, 6.0 cm, the third column gives 600 and the second 60: ppAData holds the
  // third and ppADataRef the second.
  EXPECT_NEAR(x.ppAData[1][1], 600.0f, 1e-3);
  EXPECT_NEAR(x.ppADataRef[1][1], 60.0f, 1e-3);
  EXPECT_NEAR(x.ppACommonGridAbs[1][50], 1.0f, 1e-5);  // log10(third / second)
}

TEST_F(ScanSetTest, RefusedLists) {
  Write("a.ra1", 'R', 40000, 900, 50, 6.0f, 0.01f, Linear);
  auto& hb = plat::headless::defaultBackend();
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  // The expected box is announced with its title and answer before the call that raises it; the
  // transcript then shows the text that was used.
  hb.expectMessageBox("ERROR", plat::IDOK);
  EXPECT_FALSE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1"));
  EXPECT_EQ(hb.transcript().back().text, "only one file selected");
  hb.expectMessageBox("LOAD ERROR", plat::IDOK);
  EXPECT_FALSE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 missing.ra1"));
  EXPECT_EQ(hb.transcript().back().text, dir_ + "/missing.ra1\nno such file");
  // The first file of the refused list can be read, yet nothing of it remains: a failed load
  // leaves the experiment empty, with null pointers and a file count of zero.
  EXPECT_FALSE(x.bIsLoaded);
  EXPECT_EQ(x.DataType, NODATA);
  EXPECT_EQ(x.NFILES, 0);
  EXPECT_EQ(x.ppAData, nullptr);
  EXPECT_EQ(x.pDataDirectory, nullptr);
}

TEST_F(ScanSetTest, FitLimitsAreKeptInsideTheCell) {
  // 131 points in steps of 0.01 cm again span 5.85 to 7.15 cm.
  for (const char* n : {"a.ra1", "b.ra1"}) Write(n, 'R', 40000, n[0] == 'a' ? 600 : 1200, 131, 5.85f, 0.01f, Linear);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1"));
  // The meniscus is moved inside the scans and the bottom beyond their last radius, so cell limits
  // and data limits differ.
  x.Meniscus = 5.9f;
  x.Bottom = 7.2f;
  // A limit on the meniscus moves to 5.9 + 0.005; one beyond the bottom falls back to that same
  // value; one well inside the window is left alone.
  struct Row {
    float left;
    float expect;
  } rows[] = {{5.9f, 5.905f}, {7.3f, 5.905f}, {6.5f, 6.5f}};
  for (const Row& r : rows) {
    x.FitLeftLim = r.left;
    x.FitRightLim = 7.1f;
    x.SetFitLeftLimIndices();
    EXPECT_FLOAT_EQ(x.FitLeftLim, r.expect);
    // The index is the first scan point at or beyond the limit. For 5.905 that is point 7 (5.91),
    // since point 6 (5.90) lies before it.
    EXPECT_GE(x.ppRData[1][x.pFitLeftLimInd[1]], x.FitLeftLim);
    EXPECT_LT(x.ppRData[1][x.pFitLeftLimInd[1] - 1], x.FitLeftLim);
  }
  // A right limit beyond the scans: one message, the limit becomes the last radius.
  auto& hb = plat::headless::defaultBackend();
  // Clearing the transcript lets the boxes counted below belong to the right limit alone.
  hb.clear();
  hb.expectMessageBox("Error", plat::IDOK);
  x.FitRightLim = 7.3f;
  x.SetFitRightLimIndices();
  EXPECT_NEAR(x.FitRightLim, 7.15f, 1e-5);
  int boxes = 0;
  for (const auto& e : hb.transcript())
    if (e.kind == "messagebox") ++boxes;
  // Both scans end at 7.15 and so fall short of 7.3, but only the first is reported. Once the
  // limit has been lowered, the second scan fits.
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(hb.transcript().back().text.find("possible problem with right limit in file a.ra1"),
            std::string::npos);
  EXPECT_EQ(x.pFitRightLimInd[1], 131);
  EXPECT_EQ(x.iCommonGridRightLimIndVEC[2], x.iCommonGridRightLimInd);
  // The right index rounds inwards: the grid point it names lies at or before the limit.
  EXPECT_LE(x.pCommonDataGrid[x.iCommonGridRightLimInd], x.FitRightLim);
  // Scans starting further out raise the left limit.
  x.Meniscus = 5.8f;
  // 5.82 satisfies the meniscus rule (5.8 + 0.005), so it is the start of the data at 5.85 that
  // moves the limit here.
  x.FitLeftLim = 5.82f;
  x.SetFitLeftLimIndices();
  EXPECT_FLOAT_EQ(x.FitLeftLim, 5.85f);
}

// The omega square t of a velocity scan against its time at its speed: they differ by the
// acceleration phase (the clock started with the rotor, or when it reached its speed) and by a
// time at a lower speed before, the same for every scan of the run. Those load silently; a scan
// whose omega square t no such phase reconciles with its time (written 1000 times too large,
// half its value) is named in the load's warning.
TEST_F(ScanSetTest, OmegaSquareTThatTheTimeCannotGiveIsNamed) {
  // Square of the angular speed at 50000 rpm, about 2.7416e7 per s². Times 1200 s it gives
  // 3.2899e10, from which the figures in the expected warnings follow: a thousandfold is
  // 3.2899e13, half is 1.6449e10.
  const double w2 = std::pow(2 * M_PI * 50000 / 60.0, 2);
  // Writes scans a, b, c at 600, 1200, 1800 s (plus `start`) with omega square t of their time
  // less `lag`, times `factor` for the scans named in `damaged`.
  const auto write = [&](double start, double lag, double factor, const std::string& damaged) {
    std::string names;
    for (int k = 1; k <= 3; ++k) {
      // Each scan's name is a single letter, so `damaged` can list several scans as a plain string
      // of letters.
      const std::string name(1, static_cast<char>('a' + k - 1));
      const double t = start + 600.0 * k;
      const std::string path = Write(name + ".ra1", 'R', 50000, t, 41, 6.0f, 0.02f, Linear);
      std::string text, line;
      std::ifstream in(path);
      for (int n = 1; std::getline(in, line); ++n) {
        if (n == 2) {
          const double w2t = w2 * (t - lag) * (damaged.find(name) != std::string::npos ? factor : 1.0);
          // Only the second line, the header, is replaced; the data rows pass through unchanged.
          // `%.4e` gives the five significant digits the warning texts are compared with.
          line = plat::CFormat("R 1 20.0 50000 %.0f %.4e 280 1", t, w2t);
        }
        text += line + "\n";
      }
      // The input has to be closed before the same path is opened for writing, which truncates it.
      in.close();
      std::ofstream(path) << text;
      names += (names.empty() ? "" : " ") + name + ".ra1";
    }
    return names;
  };
  const struct {
    const char* what;
    // With start and lag both 3600 the headers read 4200, 4800 and 5400 s while omega square t
    // still stands for 600, 1200 and 1800 s. A negative lag makes omega square t stand for 100 s
    // more than the clock shows.
    double start, lag, factor;
    const char* damaged;
    std::vector<std::string> named;  // the scans the warning names; none: no warning
  } cases[] = {
      {"the clock of the rotor at speed", 0, 0, 1, "", {}},
      {"a five-minute acceleration from rest", 0, 200, 1, "", {}},
      {"a clock started at speed", 0, -100, 1, "", {}},
      {"an hour at rest before", 3600, 3600, 1, "", {}},
      {"one scan 1000 times too large", 0, 0, 1000, "b",
       {"b.ra1: its omega square t 3.2899e+13 is 1200", " s at 50000 rpm, more than its time of 1200 s can give"}},
      {"every scan 1000 times too large", 0, 0, 1000, "abc", {"a.ra1", "b.ra1", "c.ra1"}},
      {"one scan at half its value", 0, 0, 0.5, "b",
       {"b.ra1: its omega square t 1.6449e+10 is 600 s at 50000 rpm and its time 1200 s, 600 s apart where the other "
        "scans' lie", "no acceleration phase reconciles them"}},
  };
  auto& hb = plat::headless::defaultBackend();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same three files, so no scan of an earlier case is left in the set.
    const std::string names = write(c.start, c.lag, c.factor, c.damaged);
    hb.clear();
    // A box is announced only where a warning is due. The check for pending answers after the load
    // then proves that it really appeared.
    if (!c.named.empty()) hb.expectMessageBox("LOAD WARNING", plat::IDOK);
    CExperiment x;
    x.ExperimentType = SEDVELOCITY;
    // A doubtful omega square t only warns: the load succeeds in every case.
    ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
    EXPECT_EQ(hb.pendingAnswers(), 0u);
    std::string said;
    for (const auto& e : hb.transcript())
      if (e.kind == "messagebox") said += e.text;
    if (c.named.empty()) EXPECT_EQ(said, "");
    for (const std::string& n : c.named) EXPECT_NE(said.find(n), std::string::npos) << said;
    // Scans that were not altered must not appear in the warning. With "abc" each scan is skipped
    // here.
    for (const char* n : {"a.ra1", "b.ra1", "c.ra1"})
      if (std::string(c.damaged).find(n[0]) == std::string::npos)
        EXPECT_EQ(said.find(n), std::string::npos) << n << " is fine: " << said;
  }
}

TEST_F(ScanSetTest, RotorStretch) {
  CExperiment x;
  x.ExperimentType = MULTISEDEQ;
  x.NFILES = 3;
  // Four elements because scans count from 1; the parentheses set all fields to zero, so only the
  // speeds matter below.
  x.pAllParams = new XLAPARAMETER[4]();
  x.pAllParams[1].Omega = 40000;
  x.pAllParams[2].Omega = 20000;
  x.pAllParams[3].Omega = 20000;
  x.Rotor = EIGHTHOLE;
  x.CalculateStretch();
  // The reference is the slowest scan, and of two equally slow ones the first. Its own stretch is
  // therefore zero.
  EXPECT_EQ(x.iStretchRefSet, 2);
  EXPECT_NEAR(x.fStretch[1], 0.011508f, 1e-6);
  EXPECT_FLOAT_EQ(x.fStretch[2], 0.0f);
  // The integer form counts in thousandths of a cm: 0.011508 is 11.5 of them and becomes 12.
  EXPECT_EQ(x.piStretch[1], 12);
  EXPECT_EQ(x.piStretch[2], 0);
  EXPECT_EQ(x.imaxStretch, 12);
  x.Rotor = NOROTOR;
  x.CalculateStretch();
  EXPECT_FLOAT_EQ(x.fStretch[1], 0.0f);
  x.Rotor = FOURHOLE;
  // With this change all three scans run at 20000 rpm. Stretch is relative to the reference speed,
  // so equal speeds give none, even with a real rotor.
  x.pAllParams[1].Omega = 20000;
  x.CalculateStretch();
  EXPECT_FLOAT_EQ(x.fmaxStretch, 0.0f);
  x.ExperimentType = ITC;
  // The flag is set first to show that CalculateStretch itself switches it off for this experiment
  // type.
  x.bCorrectRotorStretchTI = true;
  x.CalculateStretch();
  EXPECT_FALSE(x.bCorrectRotorStretchTI);
}

TEST_F(ScanSetTest, NoiseSubtractedAndRestored) {
  Write("a.ra1", 'R', 40000, 600, 131, 5.85f, 0.01f, Linear);
  Write("b.ra1", 'R', 40000, 1200, 131, 5.85f, 0.01f, Linear);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1"));
  x.blocalFitTimeIndepNoise = x.blocalFitRINoise = true;
  // The fits get a different constant for each scan, so restoring one from the other's values
  // would be noticed.
  for (int f = 1; f <= 2; ++f)
    for (int i = 1; i <= x.NDAT[f]; ++i) x.ppAFit[f][i] = 0.1f * f;
  // The copies start at element 1 of the one-based arrays, so element i of an array compares with
  // i - 1 of its copy.
  std::vector<float> data1(x.ppAData[1] + 1, x.ppAData[1] + x.NDAT[1] + 1);
  std::vector<float> fit2(x.ppAFit[2] + 1, x.ppAFit[2] + x.NDAT[2] + 1);
  std::vector<float> grid1(x.ppACommonGridAbs[1] + 1, x.ppACommonGridAbs[1] + x.nCommonGrid + 1);
  x.pCommonRIBaseline[1] = 0.05f;
  x.pCommonRIBaseline[2] = -0.02f;
  // The noise profile lives on the common grid and must be interpolated to the raw radii. That is
  // why the check on the raw data below allows 2e-4 rather than rounding error alone.
  for (int j = 1; j <= x.nCommonGrid; ++j) x.pCommonTIBaseline[j] = 0.01f * std::sin(10.0f * x.pCommonDataGrid[j]);
  x.SubtractTIRIfromRawData();
  EXPECT_FALSE(x.bDataIsOriginal);
  // Subtracting moves the current baselines into the cumulative ones, which are what a later
  // restore adds back.
  EXPECT_FLOAT_EQ(x.pCommonRIBaseline[1], 0.0f);
  EXPECT_FLOAT_EQ(x.pCumCommonRIBaseline[1], 0.05f);
  EXPECT_NEAR(x.ppAData[1][60], data1[59] - 0.05f - 0.01f * std::sin(10.0f * x.ppRData[1][60]), 2e-4);
  x.RestoreTIRIToRawData();
  EXPECT_TRUE(x.bDataIsOriginal);
  for (int i = 1; i <= x.NDAT[1]; ++i) EXPECT_NEAR(x.ppAData[1][i], data1[i - 1], 1e-5);
  // The fit is shifted together with the data, so it has to return to its old values as well.
  for (int i = 1; i <= x.NDAT[2]; ++i) EXPECT_NEAR(x.ppAFit[2][i], fit2[i - 1], 1e-5);
  for (int j = 1; j <= x.nCommonGrid; ++j) EXPECT_NEAR(x.ppACommonGridAbs[1][j], grid1[j - 1], 1e-5);
  EXPECT_FLOAT_EQ(x.pCommonRIBaseline[1], 0.05f);
  EXPECT_FLOAT_EQ(x.pCumCommonRIBaseline[1], 0.0f);
  EXPECT_NEAR(x.pCommonTIBaseline[100], 0.01f * std::sin(10.0f * x.pCommonDataGrid[100]), 1e-6);
  // Without TI fitting only the RI noise goes; the current TI profile is cleared first.
  x.blocalFitTimeIndepNoise = false;
  x.SubtractTIRIfromRawData();
  EXPECT_FLOAT_EQ(x.pCommonTIBaseline[100], 0.0f);
  EXPECT_FLOAT_EQ(x.pCumCommonTIBaseline[100], 0.0f);
  EXPECT_NEAR(x.ppAData[1][60], data1[59] - 0.05f, 1e-5);
}

TEST_F(ScanSetTest, NoiseCorrectedCopyOfAScanFile) {
  Write("a.ra1", 'R', 40000, 600, 131, 5.85f, 0.01f, Linear);
  Write("b.ra1", 'R', 40000, 1200, 131, 5.85f, 0.01f, Linear);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1"));
  x.blocalFitTimeIndepNoise = true;
  // A constant profile gives the same correction at any radius, so the expected values need no
  // interpolation.
  for (int j = 1; j <= x.nCommonGrid; ++j) x.pCommonTIBaseline[j] = 0.03f;
  x.FitLeftLim = 6.2f;
  x.FitRightLim = 6.8f;
  std::string out = dir_ + "/corrected.ra1";
  x.SubtractOffsetAndTINoiseFromFile(nullptr, (dir_ + "/a.ra1").c_str(), out.c_str(), 0.5f);
  XLAPARAMETER p;
  int n = 0;
  float *r = nullptr, *a = nullptr;
  // The copy is read back with the ordinary reader, whose return value 1 means success.
  ASSERT_EQ(LoadVUZFile(out.c_str(), &p, &n, &r, &a, nullptr, nullptr, 0), 1);
  ASSERT_EQ(n, 131);
  EXPECT_STREQ(p.commentline, "[T OK]time-independent noise corrected file ");
  // Point 1 lies at 5.85 cm, outside the 6.2 to 6.8 window, and point 60 at 5.85 + 59 * 0.01 =
  // 6.44 cm, inside it, where 0.03 + 0.5 is taken off.
  EXPECT_NEAR(a[1], Linear(r[1]) - 0.5f, 1e-4);             // outside the window: offset only
  EXPECT_NEAR(a[60], Linear(r[60]) - 0.53f, 1e-4);          // inside: noise and offset
  // The reader allocated these one-based arrays and the caller must free them with the same lower
  // bound.
  free_vector(r, 1, n);
  free_vector(a, 1, n);
}

TEST_F(ScanSetTest, FluorescenceScansWithASharedGridAreReleasedOnce) {
  // Equal radii: the grid is the earliest scan's radius array, released with the scans only.
  Write("a.fa1", 'F', 40000, 900, 60, 6.0f, 0.01f, Linear);
  Write("b.fa1", 'F', 40000, 300, 60, 6.0f, 0.01f, Linear);
  // Created on the heap so that the destructor runs at a chosen point, after the reload has
  // already released one set of arrays.
  auto* x = new CExperiment;
  x->ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x->LoadVUZData(nullptr, dir_.c_str(), "a.fa1 b.fa1"));
  EXPECT_EQ(x->DataType, FLUORESCENCEDATA);
  EXPECT_FALSE(x->bNewCommonData);
  EXPECT_EQ(x->pCommonDataGrid, x->ppRData[2]);
  // The swapped list makes file 1 the earliest, so the shared grid now belongs to another scan.
  ASSERT_TRUE(x->LoadVUZData(nullptr, dir_.c_str(), "b.fa1 a.fa1"));  // reload releases once
  delete x;
}

TEST_F(ScanSetTest, RotorSpeedZeroKeepsTheRecordedTime) {
  Write("a.ra1", 'R', 0, 900, 20, 6.0f, 0.01f, Linear);
  Write("b.ra1", 'R', 0, 300, 20, 6.0f, 0.01f, Linear);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1"));
  // At speed zero both omega square t and omega square are zero, and their quotient has no value.
  // The header time is used instead, and time order still follows from it.
  EXPECT_DOUBLE_EQ(x.pAllParams[1].ElapsedSeconds, 900.0);
  EXPECT_TRUE(std::isfinite(x.pAllParams[2].AccelerationTime));
  EXPECT_EQ(x.CTIMEORDER[1], 2);
}

TEST_F(ScanSetTest, MonteCarloCopiesRestoreTheExperiment) {
  Write("a.ra1", 'R', 40000, 600, 80, 6.0f, 0.01f, Linear);
  Write("b.ra1", 'R', 40000, 1200, 80, 6.0f, 0.01f, Linear);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1"));
  for (int f = 1; f <= 2; ++f)
    for (int i = 1; i <= x.NDAT[f]; ++i) {
      // The offsets run 0, +0.01, -0.01 through the points, which gives a nonzero residual with a
      // known pattern to draw the noise level from.
      x.ppAFit[f][i] = x.ppAData[f][i] + 0.01f * ((i % 3) - 1);
      x.ppARes[f][i] = x.ppAData[f][i] - x.ppAFit[f][i];
    }
  // Computed before the Monte Carlo copies are allocated, because the noise level is then taken
  // from locrmsd.
  const double ssr = x.CalculateLocalSSR();
  std::vector<float> data(x.ppAData[1] + 1, x.ppAData[1] + x.NDAT[1] + 1);
  float avg = x.pCommonAvgData[200];
  ASSERT_TRUE(x.AllocateMonteCarloData());
  EXPECT_FLOAT_EQ(x.fMonteCarloNoise, static_cast<float>(x.locrmsd));
  x.MakeMonteCarloData(false);
  EXPECT_NE(x.ppAData[1][5], data[4]);
  x.FreeMonteCarloData(false);
  for (int i = 1; i <= x.NDAT[1]; ++i) EXPECT_FLOAT_EQ(x.ppAData[1][i], data[i - 1]);
  // Getting the same sum of squares again shows that data and fit still belong together after the
  // restore.
  EXPECT_NEAR(x.CalculateLocalSSR(), ssr, 1e-9);
  EXPECT_FLOAT_EQ(x.pCommonAvgData[200], avg);
  EXPECT_EQ(x.ppADataMonteCarloStore, nullptr);
  EXPECT_FLOAT_EQ(x.fMonteCarloNoise, 0.0f);
}

TEST_F(ScanSetTest, LoadingReportsSuspiciousTimeStamps) {
  // Instrument files without a time-checked marker: headers span 3000 s, the files 3100 s.
  std::string names;
  for (int k = 0; k < 10; ++k) {
    std::string name = "t" + std::to_string(k) + ".ra1";
    double t = 3000.0 * k / 9 + 600;
    double w = 2 * M_PI * 40000 / 60.0;
    std::ofstream o(dir_ + "/" + name);
    // The comment line carries no "[T OK]" marker, so these scans still count as unchecked.
    o << "instrument scan\nR 1 20.0 40000 " << static_cast<long>(t) << " " << w * w * t << " 280 1\n";
    for (int i = 0; i < 20; ++i) o << 6.0 + 0.01 * i << " 0.5 0.01\n";
    o.close();
    plat::FILETIME ft = plat::FileTimeFromUnix(1600000000 + static_cast<int64_t>(3100.0 * k / 9), 0);
    // The times are set after the file is closed, since writing would change the modification time
    // again. The files span 3100 s and the headers 600 to 3600 s, hence the factor 3100 / 3000 =
    // 1.033333.
    ASSERT_TRUE(plat::SetFileTimes(dir_ + "/" + name, ft, ft, ft));
    names += (k ? " " : "") + name;
  }
  bAlwaysCheckFileTimestamp = true;
  auto& hb = plat::headless::defaultBackend();
  hb.expectMessageBox("ERROR", plat::IDOK);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), names.c_str()));  // loading goes on
  EXPECT_EQ(hb.transcript().back().text,
            "VUZ/I file timestamp problem, factor 1.033333:  fix in MORVIC and reload corrected files");
  // Equilibrium experiments are not checked.
  hb.clear();
  CExperiment e;
  e.ExperimentType = SEDEQUILIBRIUM;
  ASSERT_TRUE(e.LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
  // No box was announced for this load, and an empty transcript shows that none was raised.
  EXPECT_TRUE(hb.transcript().empty());
}

TEST_F(ScanSetTest, MonteCarloRunReusesTheGrid) {
  Write("a.ra1", 'R', 40000, 600, 80, 6.0f, 0.01f, Linear);
  Write("b.ra1", 'R', 40000, 1200, 80, 6.0f, 0.01f, Linear);
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1"));
  float* grid = x.pCommonDataGrid;
  float* mapped = x.ppACommonGridAbs[1];
  float* ti = x.pCommonTIBaseline;
  x.pCommonTIBaseline[5] = 0.2f;
  // Raising the raw data by 1 makes a refreshed mapping visible, as the pointers alone would look
  // the same if nothing had been recomputed.
  for (int i = 1; i <= x.NDAT[1]; ++i) x.ppAData[1][i] += 1.0f;
  // The flag is read by MakeCommonData, so it is set just around this call and cleared before the
  // rebuild below.
  bInMonteCarloProc = true;
  x.MakeCommonData();
  bInMonteCarloProc = false;
  EXPECT_EQ(x.pCommonDataGrid, grid);
  EXPECT_EQ(x.ppACommonGridAbs[1], mapped);
  EXPECT_EQ(x.pCommonTIBaseline, ti);
  EXPECT_FLOAT_EQ(x.pCommonTIBaseline[5], 0.2f);  // the noise terms are kept
  EXPECT_NEAR(x.ppACommonGridAbs[1][100], Linear(grid[100]) + 1.0f, 2e-5);
  // Outside a Monte Carlo run the grid is built anew.
  x.MakeCommonData();
  // The rebuild may replace the arrays, so from here on values are read through the experiment and
  // not through the saved pointers.
  EXPECT_FLOAT_EQ(x.pCommonTIBaseline[5], 0.0f);
}

}  // namespace

TEST_F(ScanSetTest, RefusedScanNamesItsLineAndRadiiTooFarApartAreRefused) {
  Write("a.ra1", 'R', 40000, 900, 50, 6.0f, 0.01f, Linear);
  // One radius of 600000 cm in the second scan: refused by the reader, naming the line.
  const std::string bad = Write("b.ra1", 'R', 40000, 1800, 50, 6.0f, 0.01f, Linear);
  std::string text;
  ASSERT_TRUE(plat::ReadFile(bad, text));
  text.replace(text.find("   6.0200"), 9, "   600000");
  { std::ofstream(bad, std::ios::binary) << text; }
  auto& hb = plat::headless::defaultBackend();
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  hb.expectMessageBox("LOAD ERROR", plat::IDOK);
  EXPECT_FALSE(x.LoadVUZData(nullptr, dir_.c_str(), "a.ra1 b.ra1"));
  EXPECT_EQ(hb.transcript().back().text,
            dir_ + "/b.ra1\nline 5: radius 600000 cm is outside a cell (0 to 20 cm)");
  EXPECT_EQ(x.NFILES, 0);
  // Wavelength scans carry wavelengths, not radii: a first column running to hundreds of
  // thousands of nm is refused by the reader at the first row beyond 1e5 nm, not allocated.
  const auto flat = [](float) { return 0.5f; };
  Write("w1.ra1", 'W', 40000, 900, 50, 100.0f, 5000.0f, flat);
  Write("w2.ra1", 'W', 40000, 1800, 50, 100.0f, 5000.0f, flat);
  hb.expectMessageBox("LOAD ERROR", plat::IDOK);
  EXPECT_FALSE(x.LoadVUZData(nullptr, dir_.c_str(), "w1.ra1 w2.ra1"));
  EXPECT_NE(hb.transcript().back().text.find("line 23: wavelength (nm): 100100 must be above 0 and at most 100000"),
            std::string::npos)
      << hb.transcript().back().text;
  // The same experiment object has now refused two lists, and again it holds neither a grid nor
  // any files.
  EXPECT_FALSE(x.bIsLoaded);
  EXPECT_EQ(x.pCommonDataGrid, nullptr);
  EXPECT_EQ(x.NFILES, 0);
  EXPECT_EQ(hb.pendingAnswers(), 0u);
}
