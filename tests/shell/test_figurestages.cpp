// The tools' figures in the main window's mouse and key handlers, driven through recording
// stand-ins of the explorers: the Esc chain takes one kind of figure per key (all
// concentration-space figures at once, going on), a figure's hit comes before the marker lines,
// the sliders follow press, move, release and the arrows, a right drag in a figure draws its
// trajectory, and Enter leaves tentative lines alone while a main concentration figure is shown.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "fitting/errorsurfaceplot.h"
#include "kit/cwinplot.h"
#include "kit/glide.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "kit/slider.h"
#include "plot/plot_fixtures.h"
#include "shell/mouse.h"
#include "shell/viewrange.h"
#include "speciation/pspplot.h"
#include "tools/ebelplot.h"
#include "tools/pppredict.h"
#include "tools/xpconcvol.h"
#include "xpfiles/xp_fixture.h"

namespace {

using K = plat::MouseEvent::Kind;
constexpr int kW = 1120, kH = 800;

std::vector<std::string> gCalls;

// An explorer that records the events the main window hands it.
template <class Base>
class Recording : public Base {
 public:
  explicit Recording(std::string name) : name_(std::move(name)) {}
  void ISOPPlotAction(float, float, ZEZIWindow*) override { gCalls.push_back(name_ + " press"); }
  void ISOPButtonActions(int i, ZEZIWindow*) override {
    gCalls.push_back(name_ + " button " + std::to_string(i));
  }
  void ISOPConcInfo(ZEZIWindow*, plat::gdi::Point) override { gCalls.push_back(name_ + " info"); }
  void ISOPlotActionDBL(float, float, ZEZIWindow*) override { gCalls.push_back(name_ + " double"); }
  // A trajectory switches the information cursor on and off, as the explorers do.
  void ISOPMouseTrajStart(float, float, ZEZIWindow*) override {
    bPPCursorI = true;
    gCalls.push_back(name_ + " trajectory start");
  }
  void ISOPMouseTrajEnd(float, float, ZEZIWindow*) override {
    bPPCursorI = false;
    gCalls.push_back(name_ + " trajectory end");
  }
  void ISOPMouseTrajRDblClk(float, float, ZEZIWindow*) override {
    gCalls.push_back(name_ + " right double");
  }

 private:
  std::string name_;
};

class FigureStages : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    W();
    x_ = PutVelocity(1);
    ASSERT_NE(x_, nullptr);
    if (!x_->pDataPlot) x_->MakePlot();
    ASSERT_NE(x_->pDataPlot, nullptr);
    x_->pDataPlot->MakeMetaFile();
    x_->bShowExperiment = x_->bIsActive = true;
    x_->Meniscus = 6.1f;
    x_->Bottom = 6.85f;
    x_->FitLeftLim = 6.2f;
    x_->FitRightLim = 6.8f;
    W().WindXExt = kW;
    W().WindYExt = kH;
    hb().clear();
    hb().window().SetContent(&W());
    hb().window().SetClientSize(kW, kH);
    gCalls.clear();
    ClearMouse();
  }
  void TearDown() override {
    TearDownFigures();
    XpTest::TearDown();
  }
  void TearDownFigures() {
    for (int i = 1; i <= iMaxExp; ++i) {
      delete ppAllConcPlanes[i];
      ppAllConcPlanes[i] = nullptr;
    }
    if (volume_) volume_->RemoveITCSelectionButtons(&W());
    pMainConcPlaneIsotherm = nullptr;
    pMainConcVolumeIsotherm = nullptr;
    pCEbelPlot = nullptr;
    main_.reset();
    volume_.reset();
    ebel_.reset();
    DeletePPPlot(&W(), true);
    KillPPMovie(&W());
    DeletePSPPlot(nullptr);
    pESErrorSurfacePlot = nullptr;
    bESShowErrorSurfacePlot = bPPCursor = bPPCursorI = false;
    plots_.clear();
    gCalls.clear();
    ClearMouse();
  }
  static void ClearMouse() {
    for (bool* f : {&bGrabMeniscus, &bGrabBottom, &bGrabFitLeftLim, &bGrabFitRightLim, &bGrabMinMeniscus,
                    &bGrabMaxMeniscus, &bGrabMinBottom, &bGrabMaxBottom, &bGrabLine, &bGrabLineWaitConfirm,
                    &bSetMeniscus, &bSetFitLeftLim})
      *f = false;
    GrabPlotNumber = 0;
    for (int i = 0; i <= 30; ++i) bSelectLim[i] = SelectRange[i] = false;
    TempLim = 0;
    Capturing = false;
    bDontMoveMouse = true;
  }

  // A figure plot over the window thousandths of frame_.
  CWINPlot3d* Plot() {
    plots_.push_back(std::make_unique<CWINPlot3d>());
    plots_.back()->SetFrame(frame_[0], frame_[1], frame_[2], frame_[3]);
    return plots_.back().get();
  }
  // A plot over frame_ for a plane explorer, which owns its plot.
  CWINPlot* OwnedPlot() const {
    auto* p = new CWINPlot;
    p->SetFrame(frame_[0], frame_[1], frame_[2], frame_[3]);
    return p;
  }
  CXConcVolumeIsotherm& Volume() {
    if (!volume_) volume_ = std::make_unique<Recording<CXConcVolumeIsotherm>>("volume");
    pMainConcVolumeIsotherm = volume_.get();
    return *volume_;
  }
  CXEbelPlotFigure& Ebel() {
    if (!ebel_) ebel_ = std::make_unique<CXEbelPlotFigure>();
    pCEbelPlot = ebel_.get();
    return *ebel_;
  }
  // A slider over (top, left, bottom, right), x logical, with the values 1..5, at 1.
  std::unique_ptr<CScreenSliderDiscreteValueButton> Slider(float top, float left, float bottom, float right) {
    auto s = std::make_unique<CScreenSliderDiscreteValueButton>();
    s->SetRight();
    s->SetFrame(top, left, bottom, right);
    s->SetMinMaxValues(1, 5, false);
    float* v = vector(1, 5);
    for (int i = 1; i <= 5; ++i) v[i] = static_cast<float>(i);
    s->SetDiscreteValueArray(5, v, false);
    free_vector(v, 1, 5);
    s->SetSliderFraction(0);
    return s;
  }

  // Shows the figures named by letters: C, I the calculator's movie and information cursors,
  // K the volume explorer's selection bank, P the calculator's plot, E experiment 1's plane,
  // M the main plane, V the volume explorer, B the B-v figure, S the error surface, O the
  // calculator's movie, Y the species-population plot.
  void Show(const std::string& s) {
    auto has = [&](char c) { return s.find(c) != std::string::npos; };
    bPPCursor = has('C');
    bPPCursorI = has('I');
    if (has('K')) {
      Volume().pITCSelectionButtons = new CScreenButtonBank;
      volume_->pITCSelectionButtons->SetFrames(3, 900, 900, 990, 990);
    }
    if (has('P')) {
      pPPPlot = new CWINPlot;
      pPPPlot->SetFrame(frame_[0], frame_[1], frame_[2], frame_[3]);
      bShowPPPlot = true;
    }
    if (has('E')) {
      ppAllConcPlanes[1] = new Recording<CXConcPlaneIsotherm>("plane");
      ppAllConcPlanes[1]->pISOPPlot = OwnedPlot();
      ppAllConcPlanes[1]->bShowISOPPlot = true;
    }
    if (has('M')) {
      main_ = std::make_unique<Recording<CXConcPlaneIsotherm>>("main");
      main_->pISOPPlot = OwnedPlot();
      main_->bShowISOPPlot = true;
      pMainConcPlaneIsotherm = main_.get();
    }
    if (has('V')) {
      Volume().pISOPPlot3d = Plot();
      volume_->bShowISOPPlot = true;
    }
    if (has('B')) {
      // The figure owns its plot.
      Ebel().pISOPPlot3d = new CWINPlot3d;
      ebel_->pISOPPlot3d->SetFrame(frame_[0], frame_[1], frame_[2], frame_[3]);
      ebel_->bShowPlot = true;
    }
    if (has('S')) {
      pESErrorSurfacePlot = Plot();
      bESShowErrorSurfacePlot = true;
    }
    if (has('O')) {
      pPPMoviePlot = new CWINPlot;
      bShowPPMovie = true;
    }
    if (has('Y')) {
      pPSPPlot = new CWINPlot;
      bShowPSPPlot = true;
    }
  }
  std::string Shown() const {
    std::string s;
    if (bPPCursor) s += 'C';
    if (bPPCursorI) s += 'I';
    if (pMainConcVolumeIsotherm && pMainConcVolumeIsotherm->pITCSelectionButtons) s += 'K';
    if (bShowPPPlot && pPPPlot) s += 'P';
    if (ppAllConcPlanes[1]) s += 'E';
    if (main_ && main_->bShowISOPPlot) s += 'M';
    if (volume_ && volume_->bShowISOPPlot) s += 'V';
    if (ebel_ && ebel_->bShowPlot) s += 'B';
    if (bESShowErrorSurfacePlot) s += 'S';
    if (bShowPPMovie && pPPMoviePlot) s += 'O';
    if (bShowPSPPlot && pPSPPlot) s += 'Y';
    return s;
  }

  void Key(int ch, int vk = 0) {
    plat::KeyEvent e;
    e.key = vk;
    e.ch = ch;
    W().KeyDown(e);
  }
  void Mouse(K k, int x, int y, unsigned mods = 0) { hb().window().Mouse(k, x, y, mods); }
  // Client pixel of window thousandths (plots) and of logical x (buttons and sliders).
  static int PixX(float X) { return static_cast<int>(X * kW / 1000.0f) + 1; }
  static int PixY(float Y) { return static_cast<int>(Y * kH / 1000.0f) + 1; }
  static int LogX(float lx) { return static_cast<int>(lx * kW / 1400.0f) + 1; }
  int LinePix(float v) { return W().XLogToPix(x_->pDataPlot->RToX(v)); }
  int MidY() { return W().YLogToPix((x_->pDataPlot->YODMin + x_->pDataPlot->YODMax) / 2); }

  CExperiment* x_ = nullptr;
  int frame_[4] = {0, 0, 1000, 1000};  // top, left, bottom, right of the figures' plots
  std::unique_ptr<TestCurve> curve_;    // gives a figure's plot its mapping
  std::vector<std::unique_ptr<CWINPlot3d>> plots_;
  std::unique_ptr<Recording<CXConcPlaneIsotherm>> main_;
  std::unique_ptr<Recording<CXConcVolumeIsotherm>> volume_;
  std::unique_ptr<CXEbelPlotFigure> ebel_;
};

}  // namespace

TEST_F(FigureStages, EscapeChainTakesOneKindPerKey) {
  const char esc = 27;
  struct Row {
    const char* shown;
    std::string keys;
    std::vector<std::string> after;  // the figures left after each key
  } rows[] = {
      // Cursors go off and the same Esc goes on; the bank ends it; then one kind per Esc, with
      // all concentration-space figures at once followed by the error surface.
      // Closing the movie brings the calculator's plot back.
      {"CIKPEMVBSOY", std::string(5, esc), {"PEMVBSOY", "EMVBSOY", "OY", "PY", "Y"}},
      {"PS", std::string(2, esc), {"S", ""}},
      {"SO", std::string(3, esc), {"O", "P", ""}},
      {"EY", std::string(1, esc), {""}},
      {"MVO", std::string(1, esc), {"P"}},
      {"CY", std::string(1, esc), {""}},
      // Any key removes the selection bank and nothing else.
      {"KP", "aa", {"P", "P"}},
  };
  for (const Row& r : rows) {
    Show(r.shown);
    ASSERT_EQ(Shown(), r.shown);
    for (std::size_t k = 0; k < r.keys.size(); ++k) {
      Key(r.keys[k], r.keys[k] == esc ? plat::VK_ESCAPE : 0);
      EXPECT_EQ(Shown(), r.after[k]) << r.shown << " key " << k + 1;
    }
    TearDownFigures();
  }
}

TEST_F(FigureStages, EnterDoesNothingWhileAMainConcentrationFigureIsShown) {
  for (const char* figure : {"M", "V", "B"}) {
    Show(figure);
    bSelectLim[1] = bSetFitLeftLim = true;
    TempLim = 6.25f;
    Key(13);
    EXPECT_TRUE(bSelectLim[1]) << figure;
    EXPECT_FLOAT_EQ(x_->FitLeftLim, 6.2f) << figure;
    TearDownFigures();
  }
  bSelectLim[1] = bSetFitLeftLim = true;
  TempLim = 6.25f;
  Key(13);  // nothing shown: the nearer limit takes the line
  EXPECT_FALSE(bSelectLim[1]);
  EXPECT_FLOAT_EQ(x_->FitLeftLim, 6.25f);
}

TEST_F(FigureStages, AFigureHitComesBeforeTheMarkerLines) {
  const int x = LinePix(6.8f), y = MidY();
  // Each figure over the whole window takes the press on the right fit limit.
  struct Row {
    const char* figure;
    const char* call;
  } rows[] = {{"M", "main press"}, {"V", "volume press"}, {"B", ""}, {"E", "plane press"}, {"P", ""}};
  for (const Row& r : rows) {
    Show(r.figure);
    // The B-v figure reports the clicked particle in a box.
    if (std::string(r.figure) == "B") hb().expectMessageBox("", plat::IDOK);
    Mouse(K::LButtonDown, x, y, plat::MK_LBUTTON);
    EXPECT_FALSE(bGrabLine) << r.figure;
    EXPECT_EQ(gCalls, *r.call ? std::vector<std::string>{r.call} : std::vector<std::string>{}) << r.figure;
    TearDownFigures();
  }
  // The main plane comes before an experiment's plane; the plane's buttons before its plot.
  Show("ME");
  CScreenButton button;
  button.SetFrame(400, 400, 450, 450);
  CScreenButton* buttons[] = {nullptr, nullptr, &button};
  ppAllConcPlanes[1]->ppISOPButtons = buttons;
  ppAllConcPlanes[1]->nISOPButtons = 2;
  gCalls.clear();
  Mouse(K::LButtonDown, LogX(425), PixY(425), plat::MK_LBUTTON);
  main_->bShowISOPPlot = false;
  Mouse(K::LButtonDown, LogX(425), PixY(425), plat::MK_LBUTTON);
  ppAllConcPlanes[1]->ppISOPButtons = nullptr;
  EXPECT_EQ(gCalls, (std::vector<std::string>{"main press", "plane button 2"}));
  TearDownFigures();
  // With no figure shown the same press grabs the line.
  Mouse(K::LButtonDown, x, y, plat::MK_LBUTTON);
  EXPECT_TRUE(bGrabLine);
  EXPECT_TRUE(bGrabFitRightLim);
}

TEST_F(FigureStages, MissedSelectionBankGoesAndThePressGoesOn) {
  frame_[2] = frame_[3] = 100;  // the volume's plot in the corner
  Show("VK");
  Mouse(K::LButtonDown, LinePix(6.8f), MidY(), plat::MK_LBUTTON);
  EXPECT_EQ(volume_->pITCSelectionButtons, nullptr);
  EXPECT_TRUE(bGrabFitRightLim);
}

TEST_F(FigureStages, SlidersFollowPressMoveReleaseAndArrows) {
  frame_[2] = frame_[3] = 20;  // the B-v plot in the corner
  auto vs = Slider(900, 300, 920, 700);
  auto bs = Slider(950, 300, 970, 700);
  Volume().pSlider = vs.get();  // the volume's slider works while the figure is hidden
  Show("B");
  ebel_->pSlider = bs.get();
  // The arrows step both sliders, within their ends.
  Key(-1, plat::VK_RIGHT);
  Key(-1, plat::VK_RIGHT);
  Key(-1, plat::VK_LEFT);
  EXPECT_EQ(vs->iCurrentValue, 2);
  EXPECT_EQ(bs->iCurrentValue, 2);
  for (int k = 0; k < 3; ++k) Key(-1, plat::VK_LEFT);
  EXPECT_EQ(vs->iCurrentValue, 1);
  // A press on the body starts a drag, a move follows it, the release ends it.
  Mouse(K::LButtonDown, LogX(500), PixY(910), plat::MK_LBUTTON);
  EXPECT_TRUE(volume_->bSliderClicked);
  EXPECT_EQ(vs->iCurrentValue, 3);
  Mouse(K::Move, LogX(690), PixY(910));
  EXPECT_EQ(vs->iCurrentValue, 5);
  Mouse(K::LButtonUp, LogX(600), PixY(910));
  EXPECT_FALSE(volume_->bSliderClicked);
  EXPECT_EQ(vs->iCurrentValue, 4);
  Mouse(K::Move, LogX(310), PixY(910));
  EXPECT_EQ(vs->iCurrentValue, 4);
  // A step pad steps the slider and the press goes on: it answers a pending decision "no".
  GrabPlotNumber = 1;
  bGrabFitRightLim = bGrabLineWaitConfirm = true;
  TempLim = 6.5f;
  Mouse(K::LButtonDown, LogX(710), PixY(960), plat::MK_LBUTTON);
  EXPECT_EQ(bs->iCurrentValue, 2);
  EXPECT_FALSE(ebel_->bSliderClicked);
  EXPECT_FALSE(bGrabLineWaitConfirm);
  EXPECT_FLOAT_EQ(x_->FitRightLim, 6.8f);
  ebel_->pSlider = nullptr;
  volume_->pSlider = nullptr;
}

TEST_F(FigureStages, MovesAndDoubleClicksReachTheShownPlanes) {
  frame_[2] = frame_[3] = 100;  // the figures' plots in the corner
  Show("MI");
  // The information cursor: every move reports the plane's concentrations.
  Mouse(K::Move, PixX(700), PixY(700));
  // Double clicks in the plot go to the plane; outside it the right one steps no zoom level.
  Mouse(K::LButtonDblClk, PixX(50), PixY(50), plat::MK_LBUTTON);
  Mouse(K::RButtonDblClk, PixX(50), PixY(50), plat::MK_RBUTTON);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"main info", "main double", "main right double"}));
  PrevRangeIndex[1] = 2;
  Mouse(K::RButtonDblClk, LinePix(6.5f), MidY(), plat::MK_RBUTTON);
  EXPECT_EQ(PrevRangeIndex[1], 2);
  EXPECT_EQ(gCalls.size(), 3u);
  // The calculator's double click switches its cursors off first.
  Show("PC");
  Mouse(K::LButtonDblClk, PixX(700), PixY(700), plat::MK_LBUTTON);
  EXPECT_FALSE(bPPCursor);
}

TEST_F(FigureStages, RightDragInAShownPlaneIsItsTrajectoryNotAZoom) {
  frame_[2] = frame_[3] = 100;  // the plane's plot in the corner
  Show("M");
  // Press in the plot, move with the information cursor on, release in the plot.
  Mouse(K::RButtonDown, PixX(50), PixY(50), plat::MK_RBUTTON);
  Mouse(K::Move, PixX(60), PixY(60), plat::MK_RBUTTON);
  Mouse(K::RButtonUp, PixX(70), PixY(70));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"main trajectory start", "main info", "main trajectory end"}));
  EXPECT_FALSE(W().RButtonDown);
  EXPECT_FALSE(Capturing);
  // A drag across the data plot selects and zooms nothing while the plane is shown.
  const int level = PrevRangeIndex[1];
  Mouse(K::RButtonDown, LinePix(6.3f), MidY(), plat::MK_RBUTTON);
  EXPECT_FALSE(SelectRange[1]);
  Mouse(K::Move, LinePix(6.6f), MidY() + 20, plat::MK_RBUTTON);
  Mouse(K::RButtonUp, LinePix(6.6f), MidY() + 20);
  EXPECT_EQ(PrevRangeIndex[1], level);
  EXPECT_EQ(gCalls.size(), 3u);
  // Hidden, the same drag zooms the data plot.
  main_->bShowISOPPlot = false;
  Mouse(K::RButtonDown, LinePix(6.3f), MidY(), plat::MK_RBUTTON);
  Mouse(K::Move, LinePix(6.6f), MidY() + 20, plat::MK_RBUTTON);
  Mouse(K::RButtonUp, LinePix(6.6f), MidY() + 20);
  EXPECT_EQ(PrevRangeIndex[1], level + 1);
}

TEST_F(FigureStages, AnyKeyRedrawsTheUserTrajectoryOnItsSlice) {
  frame_[0] = frame_[1] = 100;
  frame_[2] = frame_[3] = 900;
  Show("V");
  auto vs = Slider(950, 300, 970, 700);
  volume_->pSlider = vs.get();
  curve_ = TestCurve::Of(11, [](int i) { return i; });
  volume_->pISOPPlot3d->AddCurve(&curve_->curve);
  float a[] = {0, 1, 5, 9}, b[] = {0, 2, 5, 8};  // 1-based
  volume_->pAIsoTraj = a;
  volume_->pBIsoTraj = b;
  volume_->ntrIsoPoints = 3;
  volume_->bISOPUserMouseTraj = true;
  volume_->PlayMouseTrajMetafile = volume_->currentHMetaFilenumber = 2;
  // The pen colours of what a key draws straight onto the window.
  auto keyDraws = [&] {
    hb().window().ProcessPending();
    const std::size_t before = hb().window().Transient().size();
    Key('x');
    hb().window().ProcessPending();
    const auto items = hb().window().Transient();
    std::set<plat::gdi::Color> pens;
    for (std::size_t i = before; i < items.size(); ++i)
      for (const auto& r : items[i].drawing.records)
        if (auto* p = std::get_if<plat::gdi::op::SelectPen>(&r)) pens.insert(p->pen.color);
    return pens;
  };
  EXPECT_EQ(keyDraws(), (std::set<plat::gdi::Color>{0x000000, 0x33FFCC}));
  volume_->currentHMetaFilenumber = 3;  // another slice shown: nothing
  EXPECT_TRUE(keyDraws().empty());
  volume_->pAIsoTraj = volume_->pBIsoTraj = nullptr;
  volume_->pSlider = nullptr;
}

// The distribution plot's test button: a press outside the data plots toggles it; a double click
// on it goes on as a press (the hit test toggles, the press toggles back).
TEST_F(FigureStages, DistributionTestButtonTogglesOnAPressAndADoubleClick) {
  CScreenButton button;
  char off[] = "disc. g*(s,tmax)", on[] = "no g*";
  button.SetButtonText(off, static_cast<int>(sizeof off) - 1, on, static_cast<int>(sizeof on) - 1);
  button.SetFrame(960, 1150, 990, 1290);
  ASSERT_TRUE(button.DrawScreenButtonMetaFile());
  pTestButton = &button;
  const int x = LogX(1220), y = PixY(975);
  Mouse(K::LButtonDown, x, y, plat::MK_LBUTTON);
  EXPECT_TRUE(button.bonstate);
  Mouse(K::LButtonUp, x, y);
  Mouse(K::LButtonDblClk, x, y, plat::MK_LBUTTON);
  EXPECT_TRUE(button.bonstate);
  Mouse(K::LButtonUp, x, y);
  Mouse(K::LButtonDown, x, y, plat::MK_LBUTTON);
  EXPECT_FALSE(button.bonstate);
  EXPECT_FALSE(bGrabLine);
  // A press beside it leaves it alone.
  Mouse(K::LButtonDown, LogX(1100), y, plat::MK_LBUTTON);
  EXPECT_FALSE(button.bonstate);
  pTestButton = nullptr;
}
