// The error-surface plot: the curve and colour map built from the stores, the probe of another
// P level, save and copy, rescaling (a pixel check of the drawn map), the mouse information
// line, the external mode and removal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fitting/confidence.h"
#include "fitting/errorsurface.h"
#include "fitting/errorsurfaceplot.h"
#include "fitting/fixedtask.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "kit/stats.h"
#include "platform/gdi/raster.h"
#include "platform/headless/headless.h"
#include "platform/ui/window.h"
#include "xpfiles/xp_fixture.h"

namespace {

namespace gdi = plat::gdi;
constexpr int kW = 1399, kH = 1000;

class ErrorAnalysisPlot : public XpTest {
 protected:
  plat::headless::HeadlessBackend& ui = plat::headless::defaultBackend();
  float savedP1 = REPORTP1, savedPoints = REPORTNPOINTS, savedPars = REPORTNPARS;

  void SetUp() override {
    XpTest::SetUp();
    W();
    ui.clear();
    ui.window().SetClientSize(kW, kH);
    // A task fixing "a" (and "b" for two dimensions) so that the plot has its labels.
    float values[4] = {0, 1.0f, 2.0f, 3.0f};
    SetupConstrainedTask(3, values, {"", "a", "b", "c"}, nullptr, {"", "c"}, 0);
  }
  void TearDown() override {
    EXPECT_EQ(ui.pendingAnswers(), 0u);
    CleanUpErrorSurfacePlot(nullptr, true);
    CleanupConstrainedParameters();
    bES_EXTERNAL = bESMinus1Black = bESMinus1Skip = false;
    REPORTP1 = savedP1;
    REPORTNPOINTS = savedPoints;
    REPORTNPARS = savedPars;
    XpTest::TearDown();
  }

  // chi = 1 + (x − 1)² at x = from, from + 0.1, ..., to.
  static void Parabola1d(float from, float to) {
    LineMap m;
    for (int i = 0; from + 0.1f * i <= to + 1e-4f; ++i) {
      float x = from + 0.1f * i;
      m.x.push_back(x);
      m.chi.push_back(1.0f + (x - 1.0f) * (x - 1.0f));
    }
    StoreErrorSurface1d(m, 1.2f, 1.5f);
    MakeErrorSurfacePlot(nullptr, 1);
  }
  // An 11 × 9 grid of chi = 1 + x1² + x2² with x1 in [-1, 1], x2 in [-2, 2].
  static AreaMap Bowl() {
    AreaMap map;
    for (int c = 0; c <= 10; ++c) {
      AreaColumn col;
      col.x1 = -1.0f + 0.2f * c;
      for (int r = 0; r <= 8; ++r) {
        col.x2.push_back(-2.0f + 0.5f * r);
        col.chi.push_back(1.0f + col.x1 * col.x1 + col.x2.back() * col.x2.back());
      }
      map.push_back(col);
    }
    return map;
  }
  static void Show2d(const AreaMap& map) {
    PrepareErrorSurface2d(-1, 1, -2, 2);
    MakeErrorSurfacePlot(nullptr, 2);
    Update2dErrorSurfacePlot(nullptr, map);
  }
  std::string lastMessage() const {
    auto events = ui.transcript();
    for (auto e = events.rbegin(); e != events.rend(); ++e)
      if (e->kind == "messagebox") return e->text;
    return {};
  }
  // Client pixel of a data point of the plot (the window is 1399 × 1000 pixels).
  static gdi::Point PixelOf(float x, float y) {
    return {pESErrorSurfacePlot->RToX(x), pESErrorSurfacePlot->ODToY(y)};
  }
  static gdi::Image Render() {
    gdi::Image img(kW, kH);
    gdi::RasterDC dc(img);
    plat::SetMainWindowMapping(dc, kW, kH);
    PaintErrorSurface(dc);
    return img;
  }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST_F(ErrorAnalysisPlot, OneDimensionalCurveWithItsLevelsAndButtons) {
  Parabola1d(0.0f, 2.0f);
  ASSERT_TRUE(bESShowErrorSurfacePlot);
  ASSERT_NE(pESErrorSurfacePlot, nullptr);
  EXPECT_TRUE(bESCursor);
  EXPECT_EQ(pESErrorSurfacePlot->GetKurvenZahl(), 3);
  EXPECT_EQ(pESErrorSurfacePlot->GetCurveSymbol(0), BOLDLINE);
  EXPECT_EQ(pESErrorSurfacePlot->GetCurveColor(1), gdi::RGB(200, 0, 200));
  EXPECT_EQ(pESErrorSurfacePlot->GetCurveColor(2), gdi::RGB(255, 0, 0));
  for (CScreenButton* b : {pESErrorSurfaceSaveButton, pESErrorSurfaceCopyButton, pESErrorSurfacePLevelButton,
                           pESErrorSurfaceCancelButton})
    ASSERT_NE(b, nullptr);
  EXPECT_EQ(pESErrorSurfaceRescaleButton, nullptr);  // two dimensions only
  EXPECT_STREQ(pESErrorSurfaceSaveButton->ButtonText, "SAVE error surface projection");
  EXPECT_EQ(pESErrorSurfaceCopyButton->yupper, 75);
  EXPECT_EQ(pESErrorSurfaceCopyButton->ylower, 99);
  // An empty map makes no plot.
  CleanUpErrorSurfacePlot(nullptr, true);
  MakeErrorSurfacePlot(nullptr, 1);
  EXPECT_EQ(pESErrorSurfacePlot, nullptr);
  EXPECT_FALSE(bESShowErrorSurfacePlot);
}

TEST_F(ErrorAnalysisPlot, ProbeReportsTheIntervalAtTheNewLevelAndMovesTheSecondLine) {
  struct Row {
    float from, to;
    const char* P;
    const char* expected;
  } rows[] = {
      {0.0f, 2.0f, "1.5", "best-fit value of a is 1.0000, (factor 1.500000 increase) confidence interval [0.2000 - 1.8000]"},
      {0.0f, 2.0f, "3", "best-fit value of a is 1.0000, (factor 3.000000 increase) confidence interval not determined "},
      {1.0f, 2.0f, "1.5", "best-fit value of a is 1.0000, (factor 1.500000 increase) confidence interval [not found - 1.8000]"},
      {0.0f, 1.0f, "1.5", "best-fit value of a is 1.0000, (factor 1.500000 increase) confidence interval [0.2000 - not found]"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.expected);
    Parabola1d(r.from, r.to);
    ui.expectInput("please enter P", r.P);
    ui.expectMessageBox("Confidence Search", plat::IDOK);
    ESErrorSurfacePLevelButtonAction(nullptr);
    EXPECT_EQ(lastMessage(), r.expected);
    for (int i = 1; i <= npline95; ++i) EXPECT_FLOAT_EQ(p2ConfLimitY[i], std::stof(r.P));
    EXPECT_FALSE(pESErrorSurfacePLevelButton->bonstate);  // released again
  }
  // A level below 1: the F-statistics ratio and its degrees of freedom are reported.
  Parabola1d(0.0f, 2.0f);
  REPORTNPOINTS = 200;
  REPORTNPARS = 3;
  ui.expectInput("please enter P", "0.95");
  ui.expectMessageBox("Confidence Search", plat::IDOK);
  ESErrorSurfacePLevelButtonAction(nullptr);
  double ratio = AcceptableVarianceAltFlexPointsParams(0.95f, 200, 3);
  EXPECT_NEAR(ACCEPTVARIANCE, ratio, 1e-6);
  EXPECT_NE(lastMessage().find("% confidence interval ["), std::string::npos);
  EXPECT_NE(lastMessage().find("\n(for P = 0.950000, critical chisq ratio = "), std::string::npos);
  EXPECT_NEAR(p2ConfLimitY[1], ratio, 1e-5);
  // A cancelled question changes nothing.
  ui.expectInputCancel("please enter P");
  ESErrorSurfacePLevelButtonAction(nullptr);
  EXPECT_NEAR(p2ConfLimitY[1], ratio, 1e-5);
}

TEST_F(ErrorAnalysisPlot, SaveAndCopyWriteEveryMappedPoint) {
  Show2d(Bowl());
  ASSERT_EQ(nChiSquareMap, 99);
  const std::string path = dir_ + "map.dat";
  ui.expectSaveFile("enter filename to save error projection", path);
  ESErrorSurfaceSaveButtonAction(&W());
  std::istringstream in(Slurp(path));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    float a, b, c;
    char extra;
    ASSERT_EQ(std::sscanf(line.c_str(), "%f %f %f %c", &a, &b, &c, &extra), 3) << line;
    ++n;
    EXPECT_FLOAT_EQ(a, pChiSquareMapPara[n]);
    EXPECT_FLOAT_EQ(b, pChiSquareMapPara2[n]);
    EXPECT_NEAR(c, 1 + a * a + b * b, 1e-5);
  }
  EXPECT_EQ(n, 99);
  // A file that cannot be written is reported, nothing is left behind.
  const std::string bad = dir_ + "missing/map.dat";
  ui.expectSaveFile("enter filename", bad);
  ui.expectMessageBox("Error", plat::IDOK);
  ESErrorSurfaceSaveButtonAction(&W());
  EXPECT_NE(lastMessage().find("Attention: could not open " + bad), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(bad));

  // Copy: three columns in two dimensions, two in one.
  auto columns = [](const std::string& text) {
    std::string first = text.substr(0, text.find('\n'));
    return 1 + static_cast<int>(std::count(first.begin(), first.end(), '\t'));
  };
  auto rows = [](const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); };
  ESErrorSurfaceCopyButtonAction(nullptr);
  EXPECT_EQ(columns(ui.clipboardText()), 3);
  EXPECT_EQ(rows(ui.clipboardText()), 99);
  Parabola1d(0.0f, 2.0f);
  ESErrorSurfaceCopyButtonAction(nullptr);
  EXPECT_EQ(columns(ui.clipboardText()), 2);
  EXPECT_EQ(rows(ui.clipboardText()), 21);
}

TEST_F(ErrorAnalysisPlot, ColourMapRangesCellsAndRescaleRedrawsAtOnce) {
  Show2d(Bowl());
  ASSERT_NE(pESErrorSurfacePlot, nullptr);
  ASSERT_NE(pESErrorSurfaceRescaleButton, nullptr);
  CWINPlot& p = *pESErrorSurfacePlot;
  EXPECT_EQ(p.GetKurvenZahl(), 4);  // map, two report lines, valley line
  // The axes: the map's extent widened by 5 % of its span on both sides.
  EXPECT_NEAR(p.GetRMin(), -1.1f, 1e-5);
  EXPECT_NEAR(p.GetRMax(), 1.1f, 1e-5);
  EXPECT_NEAR(p.GetODMin(), -2.2f, 1e-5);
  EXPECT_NEAR(p.GetODMax(), 2.2f, 1e-5);
  EXPECT_FLOAT_EQ(p.fColorDensityColorMin, 1.0f);
  EXPECT_FLOAT_EQ(p.fColorDensityColorMax, 6.0f);
  // Cells: 600 × 1.4 / 22 + 1 wide, 775 / 18 high.
  EXPECT_EQ(p.AsymDataMarkSize, 39);
  EXPECT_EQ(p.DataMarkSize, 43);

  // The cell of the highest chi-square (a corner) changes colour when the colour range is
  // widened far beyond the map; the lowest cell keeps the colour of the range's start.
  gdi::Point corner = PixelOf(1.0f, 2.0f), centre = PixelOf(0.0f, 0.0f);
  gdi::Image before = Render();
  gdi::Color cornerBefore = before.at(corner.x - 3, corner.y + 3), centreBefore = before.at(centre.x, centre.y);
  EXPECT_NE(cornerBefore, centreBefore);
  ui.expectInput("value for color min", "1");
  ui.expectInput("value for color max", "100");
  ESErrorSurfaceRescaleButtonAction(nullptr);
  EXPECT_FLOAT_EQ(p.fColorDensityColorMax, 100.0f);
  gdi::Image after = Render();
  EXPECT_NE(after.at(corner.x - 3, corner.y + 3), cornerBefore);
  EXPECT_EQ(after.at(centre.x, centre.y), centreBefore);
  // A cancelled question keeps the range.
  ui.expectInput("value for color min", "2");
  ui.expectInputCancel("value for color max");
  ESErrorSurfaceRescaleButtonAction(nullptr);
  EXPECT_FLOAT_EQ(p.fColorDensityColorMin, 1.0f);
  EXPECT_FLOAT_EQ(p.fColorDensityColorMax, 100.0f);
}

TEST_F(ErrorAnalysisPlot, MouseInformationNamesTheNearestPoint) {
  const std::string pad(44, ' ');
  gdi::Size client{kW, kH};
  Parabola1d(0.0f, 2.0f);
  EXPECT_EQ(ESErrorSurfaceInfoText(PixelOf(1.31f, 1.1f), client), "a = 1.300000, chisq = 1.090000" + pad);
  EXPECT_EQ(ESErrorSurfaceInfoText(gdi::Point{5, 5}, client), std::string(131, ' '));
  Show2d(Bowl());
  EXPECT_EQ(ESErrorSurfaceInfoText(PixelOf(0.41f, -0.52f), client),
            "a = 0.400000, b = -0.500000, chisq = 1.410000" + pad);
  // Without the plot nothing is written.
  CleanUpErrorSurfacePlot(nullptr, true);
  EXPECT_EQ(ESErrorSurfaceInfoText(gdi::Point{700, 500}, client), "");
}

TEST_F(ErrorAnalysisPlot, ExternalColourMapKeepsMinusOneCellsOutOfTheRange) {
  bES_EXTERNAL = true;
  bESMinus1Skip = true;
  std::snprintf(ESExt_XLabel, sizeof ESExt_XLabel, "%s", "injections");
  std::snprintf(ESExt_PLevelButtonString, sizeof ESExt_PLevelButtonString, "%s", "probe");
  AreaMap map = Bowl();
  map[3].chi[4] = -1.0f;  // a cell without value
  Show2d(map);
  ASSERT_NE(pESErrorSurfacePlot, nullptr);
  EXPECT_FLOAT_EQ(pESErrorSurfacePlot->fColorDensityColorMin, 1.0f);
  EXPECT_EQ(pESErrorSurfacePlot->GetKurvenZahl(), 1);  // no report lines
  EXPECT_STREQ(pESErrorSurfacePLevelButton->ButtonText, "probe");
  // The probe only flashes: no question is asked.
  ESErrorSurfacePLevelButtonAction(nullptr);
  EXPECT_FALSE(pESErrorSurfacePLevelButton->bonstate);
  EXPECT_EQ(ESErrorSurfaceInfoText(PixelOf(0.41f, -0.52f), gdi::Size{kW, kH}),
            "0.400000, -0.500000 --> 1.410000" + std::string(44, ' '));
}

TEST_F(ErrorAnalysisPlot, CancelAndEscapeRemoveThePlotWithItsStores) {
  Parabola1d(0.0f, 2.0f);
  // The main window paints only the plot and its buttons while it is shown.
  gdi::Image img(kW, kH);
  gdi::RasterDC dc(img);
  plat::SetMainWindowMapping(dc, kW, kH);
  W().Paint(dc, kW, kH);
  long inked = 0;
  for (gdi::Color c : img.pixels) inked += c != 0xFFFFFF;
  EXPECT_GT(inked, 1000);
  ESErrorSurfaceCancelButtonAction(&W());
  EXPECT_EQ(pESErrorSurfacePlot, nullptr);
  EXPECT_EQ(pESErrorSurfaceSaveButton, nullptr);
  EXPECT_FALSE(bESShowErrorSurfacePlot);
  EXPECT_FALSE(bESCursor);
  EXPECT_EQ(nChiSquareMap, 0);
  Parabola1d(0.0f, 2.0f);
  plat::KeyEvent esc;
  esc.key = plat::VK_ESCAPE;
  esc.ch = 27;
  W().KeyDown(esc);
  EXPECT_EQ(pESErrorSurfacePlot, nullptr);
  EXPECT_EQ(pESErrorSurfaceCancelButton, nullptr);
}
