// GUSSI exchange files parsed back: layouts, markers, and the subtracted noise added back.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "experiments/xpgussi.h"
#include "exportfixture.h"
#include "platform/sys/process.h"
#include "shell/paths.h"
#include "shell/settings.h"

namespace {

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Reading stops at the first thing that is not a number, so the size of the result also shows
// whether a line was numeric throughout.
std::vector<double> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  double d;
  while (in >> d) v.push_back(d);
  return v;
}

// The process hook is a plain function pointer and cannot carry an object with it, so the recorded
// arguments have to be kept in a global.
std::vector<std::string> g_argv;
void Record(const std::vector<std::string>& argv) { g_argv = argv; }

// The program folder of this test process (TALVORN_HOME) for the lifetime of the object: the
// GUSSI program is looked for there, never in the build folder that concurrent test programs
// share, where another test's stand-in program file would be found and really started.
class OwnProgramFolder {
 public:
  // Both paths are copied before either is changed, since the destructor has to restore them.
  // Without TALVORN_HOME the program path is set to an empty string and the temporary folder stays
  // as it was.
  OwnProgramFolder() : saved_(TALVORNPATH), savedTemp_(TEMPPATH) {
    const char* home = std::getenv("TALVORN_HOME");
    SetProgramPath(home ? home : "");
    // The exchange files go into the program's own work folder, not the current one.
    if (home) std::snprintf(TEMPPATH, sizeof TEMPPATH, "%s/temp/", home);
  }
  ~OwnProgramFolder() {
    SetProgramPath(saved_);
    std::snprintf(TEMPPATH, sizeof TEMPPATH, "%s", savedTemp_.c_str());
  }

 private:
  std::string saved_, savedTemp_;
};

// A stand-in GUSSI program file, so that the writers start it (through the recording hook).
class FakeGussi {
 public:
  FakeGussi() {
    path_ = BuildGussyPath();
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    // The stream is a temporary and closes at the end of the statement, leaving an empty file. Its
    // presence is enough, because the hook records the start and no process is run.
    std::ofstream(path_) << "";
    g_argv.clear();
    plat::SetProcessHook(&Record);
  }
  ~FakeGussi() {
    plat::SetProcessHook(nullptr);
    std::filesystem::remove(path_);
  }

 private:
  // Declared before path_ so that it is constructed first: BuildGussyPath in the constructor body
  // must already see the own folder. The paths are restored only after the destructor body has
  // removed the file.
  OwnProgramFolder folder_;
  std::string path_;
};

// Fills only the arrays that are still null, so it can be called on an experiment whose loading
// has already allocated some of them.
void AllocateNoise(CExperiment& x) {
  const int n = x.nCommonGrid;
  if (!x.pCommonTIBaseline) x.pCommonTIBaseline = vector(1, n);
  if (!x.pCumCommonTIBaseline) x.pCumCommonTIBaseline = vector(1, n);
  if (!x.pCommonRIBaseline) x.pCommonRIBaseline = vector(1, x.NFILES);
  if (!x.pCumCommonRIBaseline) x.pCumCommonRIBaseline = vector(1, x.NFILES);
}

TEST_F(ExportTest, VelocityTableAddsTheSubtractedNoiseBack) {
  LoadThree();  // scans written newest first: CTIMEORDER is 3, 2, 1
  ASSERT_EQ(x_.CTIMEORDER[1], 3);
  // Scan 2 now has 40 points in its window and the others more, so its columns end earlier than
  // theirs.
  x_.pFitLeftLimInd[2] = 21;  // a shorter window for scan 2
  x_.pFitRightLimInd[2] = 60;
  std::vector<std::vector<float>> before(4);
  // One element more than the number of points is copied, so that before[f][i] has the same
  // 1-based index as the data.
  for (int f = 1; f <= 3; ++f) before[f].assign(x_.ppAData[f], x_.ppAData[f] + x_.NDAT[f] + 1);
  x_.blocalFitTimeIndepNoise = x_.blocalFitRINoise = true;
  AllocateNoise(x_);
  for (int j = 1; j <= x_.nCommonGrid; ++j)
    x_.pCommonTIBaseline[j] = 0.02f * (x_.pCommonDataGrid[j] - 6.0f);
  for (int f = 1; f <= 3; ++f) x_.pCommonRIBaseline[f] = 0.01f * f;
  x_.SubtractTIRIfromRawData();
  // Without this check the test would also pass if nothing had been subtracted and nothing added
  // back.
  ASSERT_GT(std::fabs(x_.ppAData[1][50] - before[1][50]), 1e-3);  // the noise is out of the data
  // The fit is set 0.001 below the data that are already free of noise. Once the noise is added
  // back, the file must show it 0.001 below the original data.
  for (int f = 1; f <= 3; ++f)
    for (int i = 1; i <= x_.NDAT[f]; ++i) x_.ppAFit[f][i] = x_.ppAData[f][i] - 0.001f;

  // Has to exist before the export, which looks for the program file and writes into the temporary
  // folder set here.
  FakeGussi gussi;
  ASSERT_TRUE(x_.XpGussidfr(nullptr));
  const std::string path = std::string(TEMPPATH) + "svdfrdata.dat";
  EXPECT_EQ(g_argv, (std::vector<std::string>{gussypath, "--svdfr", path}));
  const auto lines = FileLines(path);
  // The table takes one grid point more than the fit range on each side, where the grid has one.
  const int from = x_.iCommonGridLeftLimInd > 1 ? x_.iCommonGridLeftLimInd - 1 : 1;
  const int to = x_.iCommonGridRightLimInd < x_.nCommonGrid ? x_.iCommonGridRightLimInd + 1
                                                             : x_.iCommonGridRightLimInd;
  ASSERT_EQ(static_cast<int>(lines.size()), to - from + 1);  // longer than any scan window
  std::vector<std::vector<double>> rows;
  for (const auto& l : lines) {
    rows.push_back(Numbers(l));
    // Each row holds 12 numbers: radius, time-independent noise and radial-independent noise, then
    // radius, data and fit for each of the three scans.
    ASSERT_EQ(rows.back().size(), 3u + 3u * 3u) << l;
  }
  for (int j : {0, 100, static_cast<int>(rows.size()) - 1}) {
    const float r = x_.pCommonDataGrid[from + j];
    EXPECT_NEAR(rows[j][0], r, 1e-5);
    EXPECT_NEAR(rows[j][1], 0.02 * (r - 6.0), 1e-5);
  }
  for (int f = 1; f <= 3; ++f) {
    // Scans stand in time order, so scan 3 is first: its columns start at 3 and its
    // radial-independent noise is in row 0. Scan 1 starts at column 9, with its noise in row 2.
    const int g = x_.CTIMEORDER[f];
    EXPECT_NEAR(rows[g - 1][2], 0.01 * f, 1e-6);
    const int lo = x_.pFitLeftLimInd[f], hi = x_.pFitRightLimInd[f];
    for (int j = 0; j < static_cast<int>(rows.size()); ++j) {
      const double* c = &rows[j][3 * g];
      // Row j is simply the next point of the scan's window and is not matched to the grid radius
      // in column 0. Below the window the columns are filled with zeros, for scan 2 from row 40
      // on.
      if (j <= hi - lo) {
        const int i = lo + j;
        EXPECT_NEAR(c[0], x_.ppRData[f][i], 1e-5);
        EXPECT_NEAR(c[1], before[f][i], 2e-5) << "scan " << f << " point " << i;
        EXPECT_NEAR(c[2], before[f][i] - 0.001, 2e-5);
      } else {
        EXPECT_EQ(c[0], 0.0);
        EXPECT_EQ(c[1], 0.0);
        EXPECT_EQ(c[2], 0.0);
      }
    }
  }
  EXPECT_EQ(rows[3][2], 0.0);  // no radial-independent noise after the last scan's row
}

TEST_F(ExportTest, EquilibriumFileWithoutNoiseFitting) {
  LoadThree();
  // The loaded velocity scans are only relabelled, since the equilibrium writer goes by the
  // experiment type.
  x_.ExperimentType = SEDEQUILIBRIUM;
  x_.blocalFitTimeIndepNoise = x_.blocalFitRINoise = false;
  ASSERT_TRUE(x_.XpGussi097SE());
  EXPECT_FALSE(x_.XpGussiDLS());  // not its type: nothing written
  const auto lines = FileLines(std::string(TEMPPATH) + "SEdata.dat");
  std::vector<std::string> markers;
  int data = 0;
  for (const auto& l : lines) {
    // Data lines begin with a radius, which is positive, so a leading minus can only be a marker.
    // "0 nan" stands where a noise curve would be if noise had been fitted.
    if (l[0] == '-' || l.find("nan") != std::string::npos)
      markers.push_back(l);
    else
      ++data;
  }
  const int n1 = x_.pFitRightLimInd[1] - x_.pFitLeftLimInd[1] + 1;
  EXPECT_EQ(data, 2 * 3 * n1);
  std::vector<std::string> expect;
  for (int f = 1; f <= 3; ++f)
    for (const char* m : {"-666.666 -666.666", "-777.777 -777.777", "-999.999 -999.999"}) expect.push_back(m);
  for (const char* m : {"-1001 -1001", "0 nan", "-1010 -1010", "-1100 -1100", "0 nan", "-1110 -1110"})
    expect.push_back(m);
  // Comparing the whole list also fixes the order: three markers after one another for each scan,
  // then the two noise sections.
  EXPECT_EQ(markers, expect);
  EXPECT_EQ(Numbers(lines[0]).size(), 2u);
}

TEST(GussiFiles, DlsLagsAreWrittenAsTimes) {
  CExperiment x;
  x.ExperimentType = DLS;
  x.DataType = AUTOCORRELATIONFCT;
  x.NFILES = 1;
  x.NDAT = ivector(1, 1);
  x.NDAT[1] = 2;
  // Element 0 is null because scans count from 1. Points that are not set below are expected to be
  // zero in the file.
  for (float*** pp : {&x.ppRData, &x.ppAData, &x.ppAFit, &x.ppARes}) *pp = new float*[2]{nullptr, vector(1, 2)};
  // Lags are held as base-10 logarithms, so 2 and 3 must come out as 100 and 1000.
  x.ppRData[1][1] = 2.0f;
  x.ppRData[1][2] = 3.0f;
  x.ppAData[1][1] = 0.5f;
  x.bIsFieldACF = true;
  OwnProgramFolder folder;
  ASSERT_TRUE(x.XpGussidfr(nullptr));
  const auto lines = FileLines(std::string(TEMPPATH) + "dlsdata.dat");
  // Data, fit and residuals each take two lines and a marker, which makes nine, and the end marker
  // is the tenth.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "100.000000\t0.500000");
  EXPECT_EQ(lines[1], "1000.000000\t0.000000");
  EXPECT_EQ(lines[2], "-666.666 -666.666");
  EXPECT_EQ(lines[5], "-777.777 -777.777");
  EXPECT_EQ(lines[8], "-888.888 -888.888");
  EXPECT_EQ(lines[9], "-999.999 -999.999");
}

TEST(GussiFiles, IsothermAndTitrationSections) {
  OwnProgramFolder folder;
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  const int keepPretty = NPRETTY;
  NPRETTY = 50;  // longer than the smooth curve: only its own points are written
  CExperiment iso;
  iso.ExperimentType = ISOTHERM;
  iso.DataType = SWISOTHERMDATA;
  iso.ExperimentalNoise = 0.1;
  ASSERT_TRUE(iso.CreateDummyDataStructures(1, 4, nullptr, nullptr, nullptr));
  for (int i = 1; i <= 4; ++i) {
    iso.ppAData[1][i] = 10.0f * i;
    iso.ppARes[1][i] = 0.5f * i;
    iso.ppPrettyFit[1][i] = 9.0f * i;
  }
  iso.bSomeIsothermDataPointsExcluded = true;
  iso.piMaskExcludedIsothermDataPoints = ivector(1, 4);
  // A 1 keeps the point. Point 2 disappears from the data, the residuals and the confidence
  // limits, while the fitted curve keeps all four of its points.
  for (int i : {1, 3, 4}) iso.piMaskExcludedIsothermDataPoints[i] = 1;  // point 2 left out
  // Answering no to keeping the factor leads to the question for a new one. The concentrations 1
  // to 4 are then multiplied by 2, which gives the 2, 4, 6 and 8 below.
  hb.expectMessageBox("keep concentration plot factor", plat::IDNO);
  hb.expectInput("concentration factor", "2");
  ASSERT_TRUE(iso.XpGussidfr(nullptr));
  EXPECT_EQ(hb.pendingAnswers(), 0u);
  auto lines = FileLines(std::string(TEMPPATH) + "isothermdata.dat");
  const std::vector<std::string> isoExpect = {
      "2.000000e+00\t1.000000e+01", "6.000000e+00\t3.000000e+01", "8.000000e+00\t4.000000e+01",
      "-666.666 -666.666",
      "2.000000e+00\t9.000000e+00", "4.000000e+00\t1.800000e+01", "6.000000e+00\t2.700000e+01",
      "8.000000e+00\t3.600000e+01", "-777.777 -777.777",
      "2.000000e+00\t5.000000e-01", "6.000000e+00\t1.500000e+00", "8.000000e+00\t2.000000e+00",
      "-888.888 -888.888",
      // confidence limits: lower first
      "-1.000000e-01\t1.000000e-01", "-1.000000e-01\t1.000000e-01", "-1.000000e-01\t1.000000e-01",
      "-333.333 -333.333", "-999.999 -999.999"};
  EXPECT_EQ(lines, isoExpect);
  // The mask was allocated by the test, so it is released here and the pointer cleared before the
  // experiment is destroyed.
  free_ivector(iso.piMaskExcludedIsothermDataPoints, 1, 4);
  iso.piMaskExcludedIsothermDataPoints = nullptr;
  iso.bSomeIsothermDataPointsExcluded = false;
  // This length is global, so it is put back before the titration part.
  NPRETTY = keepPretty;

  CExperiment itc;
  itc.ExperimentType = ITC;
  itc.DataType = TITRATION;
  itc.ExperimentalNoise = 0.25;
  ASSERT_TRUE(itc.CreateDummyDataStructures(1, 2, nullptr, nullptr, nullptr));
  ASSERT_TRUE(itc.XpGussidfr(nullptr));
  lines = FileLines(std::string(TEMPPATH) + "itcdata.dat");
  // Three sections of two lines and a marker make nine lines. Two lines of limits, their marker
  // and the end marker bring it to 13.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "1.000000\t0.000000");
  EXPECT_EQ(lines[9], "2.500000e-01\t-2.500000e-01");  // upper first
  EXPECT_EQ(lines[11], "-333.333 -333.333");
  EXPECT_EQ(lines[12], "-999.999 -999.999");
}

}  // namespace
