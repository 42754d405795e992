// The panels of an experiment reloaded from its experiment file, replayed through Qt's painter
// as the main window shows them: the data plot holds the scans, the residual plot its frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "kit/cwinplot.h"
#include "platform/qt/painterdc.h"
#include "platform/ui/window.h"
#include "shell/preferences.h"

namespace {
// Qt allows one application object per process, so an existing one is kept. The zero passed to
// setenv leaves a platform already chosen in the environment in force. The argument variables are
// static because QApplication keeps references to them for its whole life.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char arg0[] = "test_gui";
  static char* argv[] = {arg0, nullptr};
  new QApplication(argc, argv);
}

// Counts pixels that are not pure white in a half-open rectangle. The bounds are clamped to the
// image, so a rectangle reaching outside it counts only the part within, and an empty one gives 0.
long Inked(const QImage& img, int x0, int y0, int x1, int y1) {
  long n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
      n += img.pixel(x, y) != qRgb(255, 255, 255);
  return n;
}
}  // namespace

TEST(XpPanelsOnQt, ReloadedExperimentShowsItsScans) {
  EnsureApp();
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("talvorn-xppanels-" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  bAlwaysCheckFileTimestamp = false;
  std::string names;
  // One element more than the 60 points, because the data are filled from index 1.
  std::vector<float> r(61), a(61);
  for (int s = 1; s <= 4; ++s) {
    for (int i = 1; i <= 60; ++i) {
      r[i] = 6.0f + 0.015f * i;
      // A sigmoid step from 0.05 up to 0.85 with its midpoint at 6.1 + 0.12 s, so scans 1 to 4
      // have midpoints 6.22, 6.34, 6.46 and 6.58, all within the radii 6.015 to 6.9.
      a[i] = 0.05f + 0.8f / (1.0f + std::exp(-(r[i] - 6.1f - 0.12f * s) / 0.02f));
    }
    const std::string name = "s" + std::to_string(s) + ".RA1";
    // The temporary stream closes at the end of this statement, so the scan is completely written
    // before LoadData opens it.
    std::ofstream(dir / "data" / name)
        << FormatVUZFile("[T OK] panel test", 60, r.data(), a.data(), nullptr, 'R', 1, 20.0f,
                         50000, 600L * s, 600.0f * s * 2.74e7f, 280, false, 1);
    names += (names.empty() ? "" : " ") + name;
  }
  CExperiment saved;
  ASSERT_TRUE(saved.LoadData(nullptr, (dir / "data").c_str(), names.c_str(), SEDVELOCITY));
  const std::string xp = (dir / "run.xp").string();
  ASSERT_TRUE(saved.SaveExperiment(nullptr, xp.c_str()));

  // A second, fresh object, so that what is drawn comes from the experiment file and not from the
  // state left in `saved`.
  CExperiment x;
  ASSERT_TRUE(x.ReloadExperiment(nullptr, xp.c_str()));
  ASSERT_NE(x.pDataPlot, nullptr);
  ASSERT_NE(x.pResPlot, nullptr);
  x.UpdateDataMF(true);
  x.UpdateResMF(true);

  const int w = 1400, h = 1000;
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    // The inner scope ends the painting before the image is saved and its pixels are counted.
    plat::qt::QPainterDC dc(img);
    plat::SetMainWindowMapping(dc, w, h);
    dc.PlayMetafile(*x.pDataPlot->GetHMetaFile());
    dc.PlayMetafile(*x.pResPlot->GetHMetaFile());
  }
  const char* build = std::getenv("TALVORN_BUILD_DIR");
  img.save(QString::fromStdString(std::string(build ? build : ".") + "/xp_panels_qt.png"));
  // The data plot (upper panel) is inked well beyond its frame: four scans of 60 points.
  const long data = Inked(img, 0, x.XDataFrameTop, w, x.XDataFrameBottom);
  const long res = Inked(img, 0, x.XResFrameTop, w, x.XResFrameBottom);
  EXPECT_GT(data, 3000) << "data panel";
  EXPECT_GT(res, 500) << "residual panel";
  // Strictly more than the data band alone, so some ink must lie outside it.
  EXPECT_GT(Inked(img, 0, 0, w, h), data);
  fs::remove_all(dir);
}
