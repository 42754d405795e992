// The tools' figures in the program's own Qt window as the user sees them: the effective-particle
// calculator's colour map with its fifteen buttons, a frame of the co-sedimentation movie taken
// while the movie runs, and the B-v figure with its slider and nineteen buttons. The pictures
// stay in the build folder (pp_calculator_qt.png, pp_movie_qt.png, bv_figure_qt.png).
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "kit/slider.h"
#include "modelscope.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "shell/zeziwindow.h"
#include "tools/ebelplot.h"
#include "tools/ppmovie.h"
#include "tools/pppredict.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"
#include "experiments/xperimnt.h"
#include "experiments/xpcollection.h"
#include "datafiles/isofiles.h"
#include "shell/settings.h"
#include "tools/xpconcplane.h"

namespace {

using guitest::App;
using guitest::settle;

std::string KeptPicture(const std::string& name) {
  const char* build = std::getenv("TALVORN_BUILD_DIR");
  return std::string(build ? build : ".") + "/" + name;
}

class ToolsQt : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {logHetKa, SHetA, SHetB, SHetAB};
    logHetKa = 6;
    SHetA = 3;
    SHetB = 5;
    SHetAB = 7;
    pw_ = std::make_unique<guitest::ProgramWindow>("talvorn-guitools-");
    ASSERT_TRUE(pw_->zw);
    auto& w = App().Window();
    w.resize(1120, 800);
    w.Invalidate();
    settle();
  }
  void TearDown() override {
    delete pMainConcPlaneIsotherm;
    pMainConcPlaneIsotherm = nullptr;
    delete pMainConcVolumeIsotherm;
    pMainConcVolumeIsotherm = nullptr;
    SetPPMovieClock(nullptr);
    DeletePPPlot(nullptr, true);
    if (pCEbelPlot) {
      pCEbelPlot->DeleteIsoPPlot3d(true);
      delete pCEbelPlot;
      pCEbelPlot = nullptr;
    }
    pw_.reset();
    logHetKa = saved_[0];
    SHetA = saved_[1];
    SHetB = saved_[2];
    SHetAB = saved_[3];
  }
  ZEZIWindow& W() { return *pw_->zw; }
  QImage Repainted() {
    App().Window().Invalidate();
    settle();
    return App().Window().Picture().copy();
  }
  // Fraction of the pixels of a button's rectangle (logical) that are not white.
  double Inked(const QImage& img, const CScreenButton& b) {
    const int l = W().XLogToPix(b.xlower) + 1, r = W().XLogToPix(b.xupper) - 1;
    const int t = W().YLogToPix(b.yupper) + 1, bo = W().YLogToPix(b.ylower) - 1;
    int n = 0, all = 0;
    for (int y = t; y < bo; ++y)
      for (int x = l; x < r; ++x) {
        if (!img.valid(x, y)) continue;
        ++all;
        n += img.pixel(x, y) != qRgb(255, 255, 255);
      }
    return all ? static_cast<double>(n) / all : 0.0;
  }
  static int Colours(const QImage& img, int l, int t, int r, int b) {
    std::set<QRgb> seen;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        if (img.valid(x, y)) seen.insert(img.pixel(x, y));
    return static_cast<int>(seen.size());
  }
  static int Count(const QImage& img, QRgb c, int l, int t, int r, int b) {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) n += img.valid(x, y) && img.pixel(x, y) == c;
    return n;
  }

  ModelScope model_{&bHetABC};
  std::unique_ptr<guitest::ProgramWindow> pw_;
  std::vector<float> saved_;
};

TEST_F(ToolsQt, CalculatorShowsItsColourMapAndFifteenButtons) {
  PPPredictCommand(&W());
  ASSERT_NE(pPPPlot, nullptr);
  const QImage img = Repainted();
  img.save(QString::fromStdString(KeptPicture("pp_calculator_qt.png")));
  // The map: a colour scale of many shades inside the plot's frame.
  const int l = W().XLogToPix(pPPPlot->XRMin), r = W().XLogToPix(pPPPlot->XRMax);
  const int t = W().YLogToPix(pPPPlot->YODMax), b = W().YLogToPix(pPPPlot->YODMin);
  ASSERT_GT(r - l, 200);
  ASSERT_GT(b - t, 200);
  EXPECT_GT(Colours(img, l, t, r, b), 40);
  EXPECT_LT(Count(img, qRgb(255, 255, 255), l + 2, t + 2, r - 2, b - 2), (r - l) * (b - t) / 4)
      << "the map fills its frame";
  CScreenButton* buttons[] = {pPPSvalueButton,       pPPMvalueButton,      pPPSwvalueButton,
                              pPPSunvalueButton,     pPPCompositionButton, pPPUndistFractButton,
                              pPPBoundaryRatioButton, pPPConcInputButton,  pPPParamInputButton,
                              pPPCancelButton,       pPPSaveToFileButton,  pPPMovieButton,
                              pPPExport3dButton,     pPPInfoButton,        pPPCropConcButton};
  for (int i = 0; i < 15; ++i) {
    ASSERT_NE(buttons[i], nullptr) << i;
    EXPECT_GT(Inked(img, *buttons[i]), 0.3) << "button " << i << " " << buttons[i]->ButtonText;
  }
  // Another quantity repaints the map in other colours: the composition's fixed range.
  const QImage first = img;
  PPCompositionButtonAction(&W());
  const QImage second = Repainted();
  int differ = 0;
  for (int y = t + 2; y < b - 2; y += 3)
    for (int x = l + 2; x < r - 2; x += 3) differ += first.pixel(x, y) != second.pixel(x, y);
  EXPECT_GT(differ, (r - l) * (b - t) / 9 / 4);
}

// A clock that advances 20 ms per reading and, at the chosen frame's key poll, keeps the window's
// picture and ends the movie.
class FrameGrabClock : public PPMovieClock {
 public:
  explicit FrameGrabClock(int frame) : frame_(frame) {}
  double Milliseconds() override { return ms_ += 20; }
  bool KeyPressed() override {
    if (++polls_ < frame_) return false;
    picture = App().Window().Picture().copy();
    return true;
  }
  QImage picture;

 private:
  int frame_, polls_ = 0;
  double ms_ = 0;
};

TEST_F(ToolsQt, MovieFrameShowsParticlesAndReferenceLines) {
  PPPredictCommand(&W());
  FrameGrabClock clock(40);
  SetPPMovieClock(&clock);
  PPPlotActionDBL(0, std::log10(5.0f), &W());  // a double click at A 1 µM, B 5 µM
  ASSERT_FALSE(clock.picture.isNull());
  clock.picture.save(QString::fromStdString(KeptPicture("pp_movie_qt.png")));
  EXPECT_FALSE(bShowPPMovie) << "the key ends the movie";
  EXPECT_NE(pPPPlot, nullptr) << "and the calculator is back";
  const QImage& img = clock.picture;
  const int l = W().XLogToPix(int(PPPFRAMEleft * xyExtentRatio)),
            r = W().XLogToPix(int(PPPFRAMEright * xyExtentRatio));
  const int t = W().YLogToPix(PPPFRAMEtop), b = W().YLogToPix(PPPFRAMEbottom);
  // Squares of B, circles of A, complexes and lines in their colours inside the frame.
  auto rgb = [](unsigned long c) { return qRgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); };
  EXPECT_GT(Count(img, rgb(Bcolor), l, t, r, b), 200) << "B";
  EXPECT_GT(Count(img, rgb(Acolor), l, t, r, b), 50) << "A";
  EXPECT_GT(Count(img, rgb(ABcolor), l, t, r, b), 50) << "complexes";
  // The calculator is gone from the screen while the movie runs: no map, no buttons.
  EXPECT_LT(Colours(img, l, t, r, b), 20);
  const int bl = W().XLogToPix(30), br = W().XLogToPix(220), bt = W().YLogToPix(50),
            bb = W().YLogToPix(450);
  EXPECT_EQ(Count(img, qRgb(255, 255, 255), bl, bt, br, bb), (br - bl) * (bb - bt));
}

TEST_F(ToolsQt, BvFigureShowsItsCurvesSliderAndNineteenButtons) {
  EbelPlotCommand(&W());
  ASSERT_NE(pCEbelPlot, nullptr);
  CXEbelPlotFigure& f = *pCEbelPlot;
  const QImage img = Repainted();
  img.save(QString::fromStdString(KeptPicture("bv_figure_qt.png")));
  ASSERT_NE(f.ppISOPButtons, nullptr);
  int shown = 0;
  for (int i = 1; i <= f.nISOPButtons; ++i) {
    if (!f.ppISOPButtons[i]) continue;
    ++shown;
    EXPECT_GT(Inked(img, *f.ppISOPButtons[i]), 0.3) << "button " << i << " " << f.ppISOPButtons[i]->ButtonText;
  }
  EXPECT_EQ(shown, 19);
  ASSERT_NE(f.pSlider, nullptr);
  EXPECT_GT(Inked(img, *f.pSlider), 0.9) << "slider track";
  // The plot: the curves and the region inked well inside the frame.
  const int l = W().XLogToPix(int(f.IsoFRAMEleft * xyExtentRatio)),
            r = W().XLogToPix(int(f.IsoFRAMEright * xyExtentRatio));
  const int t = W().YLogToPix(f.IsoFRAMEtop), b = W().YLogToPix(f.IsoFRAMEbottom);
  const int area = (r - l) * (b - t);
  ASSERT_GT(area, 40000);
  EXPECT_GT(area - Count(img, qRgb(255, 255, 255), l, t, r, b), area / 100);
  EXPECT_GT(Colours(img, l, t, r, b), 3);
  // The slider at another f/f0 replays another picture.
  f.SliderAction(&W(), 0.0f);
  const QImage other = Repainted();
  int differ = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) differ += img.pixel(x, y) != other.pixel(x, y);
  EXPECT_GT(differ, 100);
}

// The generator's plane explorer: its colour map of a spectroscopy template, the ten buttons,
// and after "switch to species fraction" the species and relative-signal columns.
TEST_F(ToolsQt, PlaneExplorerShowsItsMapTenButtonsAndSpeciesColumns) {
  CExperiment x;
  x.ExperimentType = SPECTROSCOPY;
  x.DataType = FLUORQUENCHISOTHERM;
  x.Pathlength = 1;
  x.xExtinctionCoeffA = 30000;
  x.xExtinctionCoeffB = 50000;
  const bool nonInteract = bNonInteract;
  bNonInteract = false;
  auto* e = new CXConcPlaneIsotherm;
  pMainConcPlaneIsotherm = e;
  e->npp1dIso = 40;
  e->SetupXConcPlaneIsothermGivenData(&W(), &x, true);
  ASSERT_NE(e->pISOPPlot, nullptr);
  const QImage img = Repainted();
  img.save(QString::fromStdString(KeptPicture("conc_plane_qt.png")));
  const int l = W().XLogToPix(e->pISOPPlot->XRMin), r = W().XLogToPix(e->pISOPPlot->XRMax);
  const int t = W().YLogToPix(e->pISOPPlot->YODMax), b = W().YLogToPix(e->pISOPPlot->YODMin);
  ASSERT_GT(r - l, 200);
  EXPECT_GT(Colours(img, l, t, r, b), 20);
  ASSERT_EQ(e->nISOPButtons, 10);
  for (int k = 1; k <= 10; ++k) EXPECT_GT(Inked(img, *e->ppISOPButtons[k]), 0.3) << k;
  e->ISOPButtonActions(2, &W());
  const QImage species = Repainted();
  species.save(QString::fromStdString(KeptPicture("conc_plane_species_qt.png")));
  // The standalone explorer stacks both columns at the same places: the signal buttons (A, B, AB)
  // over the first species buttons.
  EXPECT_GE(e->nISOPSpeciesButtons, 3);
  EXPECT_EQ(e->nISOPSpeciesSignalButtons, 3);
  for (int k = 1; k <= e->nISOPSpeciesSignalButtons; ++k)
    EXPECT_GT(Inked(species, *e->ppISOPSpeciesSignalButtons[k]), 0.3) << k;
  bNonInteract = nonInteract;
}

// An isotherm experiment's explorer from "Display 2d Isotherms", drawn inside the experiment's
// panel: its map between the panel's edges, its ten buttons in the column left of it.
TEST_F(ToolsQt, ExplorerAttachedToAnExperimentPanel) {
  const int n = 12;
  std::vector<float> ca(n + 1), cb(n + 1), s(n + 1);
  for (int i = 1; i <= n; ++i) {
    ca[i] = 2e-6f;
    cb[i] = static_cast<float>(2e-7 * std::pow(300.0, (i - 1.0) / (n - 1)));
    s[i] = 4.0f;
  }
  const std::string dir = std::string(TEMPPATH);
  std::ofstream(dir + "attached.isotherm") << IsothermTableText(n, ca.data(), cb.data(), nullptr, s.data());
  const bool silent = bLOADSILENT, nonInteract = bNonInteract;
  bLOADSILENT = true;
  bNonInteract = false;
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  AddExperiment(&W(), dir.c_str(), "attached.isotherm", ISOTHERM);
  bLOADSILENT = silent;
  ASSERT_NE(ppAllExperiments[1], nullptr);
  CExperiment* x = ppAllExperiments[1];
  DisplaySurfCompIsoxpCommand(&W());
  CXConcPlaneIsotherm* e = ppAllConcPlanes[1];
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->pISOPPlot, nullptr);
  const QImage img = Repainted();
  img.save(QString::fromStdString(KeptPicture("conc_plane_attached_qt.png")));
  // The map fills the explorer's frame, inside the experiment's panel.
  const int l = W().XLogToPix(e->pISOPPlot->XRMin), r = W().XLogToPix(e->pISOPPlot->XRMax);
  const int t = W().YLogToPix(e->pISOPPlot->YODMax), b = W().YLogToPix(e->pISOPPlot->YODMin);
  ASSERT_GT(r - l, 200);
  ASSERT_GT(b - t, 200);
  EXPECT_GT(Colours(img, l, t, r, b), 20);
  EXPECT_GE(e->pISOPPlot->XRMin, x->pDataPlot->XRMin);
  EXPECT_LE(e->pISOPPlot->XRMax, x->pDataPlot->XRMax);
  ASSERT_EQ(e->nISOPButtons, 10);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_GT(Inked(img, *e->ppISOPButtons[k]), 0.3) << k;
    EXPECT_LT(e->ppISOPButtons[k]->xupper, e->pISOPPlot->XRMin + 30) << k;
  }
  DisplaySurfCompIsoxpCommand(&W());  // off again
  EXPECT_EQ(ppAllConcPlanes[1], nullptr);
  RemoveAllData();
  bNonInteract = nonInteract;
}

// The volume explorer of a ternary calorimetric template: a plane, the slider, the four mode
// buttons and the open titration-type bank.
TEST_F(ToolsQt, VolumeExplorerShowsPlaneSliderModesAndBank) {
  ModelScope ternary(&bHetABCTriple);
  const int type = SimITCtype;
  SimITCtype = 1;
  CExperiment x;
  x.ExperimentType = ITC;
  x.DataType = TITRATION;
  x.ITCcellvolume = 1400;
  auto* v = new CXConcVolumeIsotherm;
  pMainConcVolumeIsotherm = v;
  v->npp1dIso = 20;
  v->npp1dIsoC = 5;
  v->SymbolSize3d = 16;
  v->SetupXConcVolumeIsothermGivenData(&W(), &x, true);
  v->SliderAction(&W(), 0.5f);
  v->ISOPButtonActions(2, &W());
  ASSERT_NE(v->pITCSelectionButtons, nullptr);
  const QImage img = Repainted();
  img.save(QString::fromStdString(KeptPicture("conc_volume_qt.png")));
  ASSERT_NE(v->pSlider, nullptr);
  EXPECT_GT(Inked(img, *v->pSlider), 0.5);
  for (int k = 1; k <= 4; ++k) EXPECT_GT(Inked(img, *v->pCSelectionButtons[k]), 0.3) << k;
  for (int k = 1; k <= 13; ++k) EXPECT_GT(Inked(img, *v->pITCSelectionButtons->ppButtons[k]), 0.3) << k;
  const int l = W().XLogToPix(v->pISOPPlot3d->XRMin), r = W().XLogToPix(v->pISOPPlot3d->XRMax);
  const int t = W().YLogToPix(v->pISOPPlot3d->YODMax), b = W().YLogToPix(v->pISOPPlot3d->YODMin);
  EXPECT_GT(Colours(img, l, t, r, b), 5);
  v->RemoveITCSelectionButtons(&W());
  SimITCtype = type;
}

}  // namespace
