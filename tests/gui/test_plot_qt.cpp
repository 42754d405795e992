// A plot recording replayed through Qt's painter: the picture the main window shows. The
// rendering is written to the build folder as plot_qt.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kit/cwinplot.h"
#include "kit/wincurve.h"
#include "kit/winvecmo.h"
#include "platform/qt/painterdc.h"
#include "platform/ui/window.h"

namespace {
// Qt's painter needs an application object for its fonts; the other GUI tests of this program
// may have made one already.
void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char arg0[] = "test_gui";
  static char* argv[] = {arg0, nullptr};
  new QApplication(argc, argv);
}
}  // namespace

TEST(PlotOnQt, RecordingReplaysThroughThePainter) {
  EnsureApplication();
  std::vector<float> x, y;
  for (int i = 0; i < 30; ++i) {
    x.push_back(0.5f * i);
    y.push_back(3 * std::exp(-0.2f * i));
  }
  CVector vx, vy;
  vx.UseArray(x.data(), 30);
  vy.UseArray(y.data(), 30);
  CCurve curve(&vx, &vy);
  CWINPlot plot;
  plot.SetFrame(100, 100, 800, 900);
  plot.SetXLabel("time (s)");
  plot.AddCaptionText("decay");
  plot.AddCurve(&curve);
  plot.SetSymbol(0, FULLCIRCLE);
  plot.SetSymbolSize(6);
  ASSERT_TRUE(plot.MakeMetaFile());

  const int w = 1400, h = 1000;
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    plat::qt::QPainterDC dc(img);
    plat::SetMainWindowMapping(dc, w, h);
    dc.PlayMetafile(*plot.GetHMetaFile());
  }
  const char* dir = std::getenv("TALVORN_BUILD_DIR");
  img.save(QString::fromStdString(std::string(dir ? dir : ".") + "/plot_qt.png"));

  long inked = 0, red = 0;
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      QRgb p = img.pixel(xx, yy);
      inked += p != qRgb(255, 255, 255);
      red += p == qRgb(255, 0, 0);
    }
  EXPECT_GT(inked, 5000);
  EXPECT_GT(red, 500);  // the curve in stock colour 1
  // The frame's left edge (logical 140) and top edge (logical 100), scaled by 1400 / 1399.
  auto blackNear = [&](int px, int py) {
    for (int d = -1; d <= 1; ++d)
      if (img.pixel(px + d, py) == qRgb(0, 0, 0) || img.pixel(px, py + d) == qRgb(0, 0, 0))
        return true;
    return false;
  };
  EXPECT_TRUE(blackNear(static_cast<int>(std::lround(plot.XRMin * 1400.0 / 1399)), 450));
  EXPECT_TRUE(blackNear(700, plot.YODMax));
}
