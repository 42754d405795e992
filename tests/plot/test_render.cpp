// Real plots rendered to PNG and SVG: linear and logarithmic axes, symbols, error bars and a
// colour density with its bar. The pictures are written to the build folder for inspection;
// the test checks that the picture is not blank and that the frame sits where the recording
// says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "plot_fixtures.h"

#include "platform/gdi/raster.h"
#include "platform/gdi/svgdc.h"
#include "platform/sys/files.h"
#include "platform/ui/window.h"

namespace gdi = plat::gdi;

namespace {
constexpr int kWidth = 1400, kHeight = 1000;

struct Figure {
  // Linear: exponential decay with crosses, error bars and a fitted line.
  std::unique_ptr<TestCurve> data = TestCurve::Of(25, [](int i) {
    return 5 * std::exp(-0.15 * i) + 0.3 * std::sin(1.7 * i);
  });
  std::unique_ptr<TestCurve> fit = TestCurve::Of(25, [](int i) { return 5 * std::exp(-0.15 * i); });
  std::vector<float> up, down;
  // Logarithmic: a binding isotherm over four decades.
  std::unique_ptr<TestCurve> iso;
  // Colour density: a 2-d Gaussian over a grid.
  std::unique_ptr<TestCurve> grid;
  std::vector<float> density;
  CWINPlot lin, log, dens;

  Figure() {
    up.push_back(0);
    down.push_back(0);
    for (int i = 0; i < 25; ++i) {
      up.push_back(data->y[i] + 0.4f);
      down.push_back(data->y[i] - 0.4f);
    }
    lin.SetFrame(60, 60, 460, 470);
    lin.SetXLabel("time (s)");
    lin.SetYLabel("signal");
    lin.AddCaptionText("linear");
    lin.AddCurve(&data->curve);
    lin.AddCurve(&fit->curve);
    lin.SetSymbol(0, CIRCLE);
    lin.SetSymbolSize(4);
    lin.SetCurveColor(1, 0x000000);
    lin.AddUpErrorBars(0, up.data(), 25);
    lin.AddDownErrorBars(0, down.data(), 25);
    lin.MakeMetaFile();

    std::vector<float> cx, cy;
    for (int i = 0; i <= 40; ++i) {
      float c = std::pow(10.0f, -9 + 0.1f * i);
      cx.push_back(c);
      cy.push_back(c / (c + 1e-7f));
    }
    iso = std::make_unique<TestCurve>(cx, cy);
    log.SetFrame(60, 560, 460, 960);
    log.SwitchPlotXlindataaslogON();
    log.SwitchPlotYlindataaslogON();
    log.SetXLabel("concentration (M)");
    log.AddCaptionText("log-log");
    log.AddCurve(&iso->curve);
    log.SetSymbol(0, TRIANGLE);
    log.SetSymbolSize(5);
    log.WITHLINE = 1;
    log.MakeMetaFile();

    std::vector<float> gx, gy;
    for (int i = 0; i < 30; ++i)
      for (int j = 0; j < 30; ++j) {
        gx.push_back(static_cast<float>(i));
        gy.push_back(static_cast<float>(j));
        density.push_back(std::exp(-((i - 12) * (i - 12) + (j - 17) * (j - 17)) / 60.0f));
      }
    grid = std::make_unique<TestCurve>(gx, gy);
    dens.SetFrame(540, 60, 940, 600);
    dens.AddCurve(&grid->curve);
    dens.SetSymbol(0, SOLIDRECT);
    dens.DataMarkSize = 6;
    dens.AsymDataMarkSize = 9;
    dens.AddColorDensity(0, density.data(), 0, static_cast<int>(density.size()) - 1, true);
    dens.AddColorDensityBar(40);
    dens.AddColorDensityTicks();
    dens.AddColorDensityBarCaption(0, -10, "density");
    dens.AddCaptionText("colour density");
    dens.MakeMetaFile();
  }

  template <typename DC>
  void Paint(DC& dc) {
    plat::SetMainWindowMapping(dc, kWidth, kHeight);
    for (CWINPlot* p : {&lin, &log, &dens})
      if (p->GetHMetaFile()) dc.PlayMetafile(*p->GetHMetaFile());
  }
};

std::string OutPath(const std::string& name) {
  const char* dir = std::getenv("TALVORN_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}
}  // namespace

TEST(PlotRender, FigureToPngAndSvg) {
  Figure f;
  gdi::Image img(kWidth, kHeight);
  gdi::RasterDC dc(img);
  f.Paint(dc);
  ASSERT_TRUE(gdi::WritePng(OutPath("plot_render.png"), img));
  gdi::SvgDC svg(kWidth, kHeight);
  f.Paint(svg);
  ASSERT_TRUE(plat::WriteFileAtomic(OutPath("plot_render.svg"), svg.Document()));

  long inked = 0;
  for (gdi::Color c : img.pixels) inked += c != 0xFFFFFF;
  EXPECT_GT(inked, 20000);

  // The linear plot's frame: left edge at logical 83 (60 x 1.4 truncated), top at 60.
  auto px = [](int x) { return static_cast<int>(std::lround(x * (kWidth / 1399.0))); };
  auto black_near = [&](int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (img.contains(x + dx, y + dy) && img.at(x + dx, y + dy) == 0x000000) return true;
    return false;
  };
  ASSERT_EQ(f.lin.XRMin, 83);
  int midy = (f.lin.YODMin + f.lin.YODMax) / 2;
  EXPECT_TRUE(black_near(px(f.lin.XRMin), midy));
  EXPECT_TRUE(black_near(px(f.lin.XRMax), midy));
  EXPECT_TRUE(black_near(px((f.lin.XRMin + f.lin.XRMax) / 2), f.lin.YODMax));
  // Inside the frame, away from curves, the background stays white.
  EXPECT_EQ(img.at(px(f.lin.XRMax) - 30, f.lin.YODMax + 30), 0xFFFFFFu);
  EXPECT_NE(svg.Document().find("<svg"), std::string::npos);
}
