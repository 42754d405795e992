// Marker lines set by mouse and keys on a loaded velocity experiment: grabbing within the pixel
// tolerance, dropping and confirming with the on-screen buttons, the decision table with its
// limit rules, the glide, double-click selection with Enter's nearer-limit rule, the Esc chain
// and the hover cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "kit/cwinplot.h"
#include "kit/glide.h"
#include "kit/screenbutton.h"
#include "shell/mouse.h"
#include "shell/viewrange.h"
#include "xpfiles/xp_fixture.h"

namespace {

using K = plat::MouseEvent::Kind;
constexpr int kW = 1120, kH = 800;

struct MarkerSet {
  float men, bot, fl, fr, minm, maxm, minb, maxb;
};

void SetLines(CExperiment& x, const MarkerSet& l) {
  x.Meniscus = l.men;
  x.Bottom = l.bot;
  x.FitLeftLim = l.fl;
  x.FitRightLim = l.fr;
  x.MINMENISCUS = l.minm;
  x.MAXMENISCUS = l.maxm;
  x.MINBOTTOM = l.minb;
  x.MAXBOTTOM = l.maxb;
}
MarkerSet GetLines(const CExperiment& x) {
  return {x.Meniscus,    x.Bottom,      x.FitLeftLim, x.FitRightLim,
          x.MINMENISCUS, x.MAXMENISCUS, x.MINBOTTOM,  x.MAXBOTTOM};
}

void ResetMouseState() {
  GrabPlotNumber = 0;
  for (bool* f : {&bGrabMeniscus, &bGrabBottom, &bGrabFitLeftLim, &bGrabFitRightLim,
                  &bGrabMinMeniscus, &bGrabMaxMeniscus, &bGrabMinBottom, &bGrabMaxBottom,
                  &bGrabLine, &bGrabLineWaitConfirm, &bGrabAlongMeniscusLimits,
                  &bGrabAlongBottomLimits, &bSetMeniscus, &bSetFitLeftLim,
                  &bMouseCapturedByConcLinkButton})
    *f = false;
  TempLim = 0;
  TempLimPixx = 0;
  for (int i = 0; i <= 30; ++i) bSelectLim[i] = SelectRange[i] = false;
  Capturing = false;
  bDontMoveMouse = true;
  bCursorArrow = true;
}

class MarkerLines : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    W();
    hb().window().SetClientSize(kW, kH);
    ResetMouseState();
    x_ = PutVelocity(1);
    ASSERT_NE(x_, nullptr);
    if (!x_->pDataPlot) x_->MakePlot();
    ASSERT_NE(x_->pDataPlot, nullptr);
    x_->pDataPlot->MakeMetaFile();
    x_->bShowExperiment = true;
    x_->bIsActive = true;
    // Radii 6.015 .. 6.9 are on the plot.
    SetLines(*x_, {6.1f, 6.85f, 6.2f, 6.8f, 6.05f, 6.15f, 6.82f, 6.88f});
    W().WindXExt = kW;
    W().WindYExt = kH;
    hb().clear();
    hb().window().SetContent(&W());
    hb().window().SetClientSize(kW, kH);
  }
  void TearDown() override {
    W().CleanupYesNoButtons(false);
    ResetMouseState();
    XpTest::TearDown();
  }
  int Pix(float v) { return W().XLogToPix(x_->pDataPlot->RToX(v)); }
  float Value(int px) { return x_->pDataPlot->XToR(W().XPixToLog(px)); }
  int MidY() { return W().YLogToPix((x_->pDataPlot->YODMin + x_->pDataPlot->YODMax) / 2); }
  void Mouse(K k, int x, int y, unsigned mods = 0) { hb().window().Mouse(k, x, y, mods); }
  void Key(int ch, int vk = 0) {
    plat::KeyEvent e;
    e.key = vk;
    e.ch = ch;
    W().KeyDown(e);
  }
  // Client pixel in the middle of a screen button.
  static plat::gdi::Point Centre(const CScreenButton& b) {
    const double lx = (b.xlower + b.xupper) / 2.0, ly = (b.yupper + b.ylower) / 2.0;
    return {static_cast<int>(lx * kW / (1.4f * 1000.0)) + 1, static_cast<int>(ly * kH / 1000.0) + 1};
  }
  void Click(const CScreenButton* b) {
    ASSERT_NE(b, nullptr);
    const auto p = Centre(*b);
    Mouse(K::LButtonDown, p.x, p.y, plat::MK_LBUTTON);
    Mouse(K::LButtonUp, p.x, p.y);
  }
  // A drop of `flag`'s line at `drop` on experiment 2, answered "yes" `yeses` times (the
  // second answers a follow-up question); the eight values then match `expect`.
  struct Decision {
    const char* name;
    bool* flag;
    float drop;
    MarkerSet start, expect;
  };
  void ExpectDecision(CExperiment& e, const Decision& r, int yeses) {
    ResetMouseState();
    SetLines(e, r.start);
    GrabPlotNumber = 2;
    *r.flag = true;
    TempLim = r.drop;
    bGrabLineWaitConfirm = true;
    for (int k = 1; k <= yeses; ++k) {
      ASSERT_TRUE(bGrabLineWaitConfirm) << r.name << " answer " << k;
      W().GrabLineConfirmBoxAction(true);
    }
    const MarkerSet got = GetLines(e);
    const float* g = &got.men;
    const float* x = &r.expect.men;
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(g[k], x[k], 2e-6f) << r.name << " field " << k;
    EXPECT_FALSE(*r.flag) << r.name;
    EXPECT_EQ(TempLim, 0.0f) << r.name;
    W().CleanupYesNoButtons(false);
  }
  int Cursors(const std::string& name) {
    int n = 0;
    for (const auto& e : hb().transcript()) n += e.kind == "cursor" && e.text == name;
    return n;
  }
  CExperiment* x_ = nullptr;
};

}  // namespace

TEST_F(MarkerLines, PressGrabsWithinStrictTwoPixelsAndFitLimitBeforeMeniscus) {
  const int y = MidY();
  for (int d : {-1, 0, 1, 2, -2}) {
    ResetMouseState();
    Mouse(K::LButtonDown, Pix(6.2f) + d, y, plat::MK_LBUTTON);
    EXPECT_EQ(bGrabFitLeftLim, std::abs(d) < 2) << d;
    EXPECT_EQ(bGrabLine, std::abs(d) < 2) << d;
    bGrabLine = false;
  }
  // A fit limit on the meniscus is grabbed as the fit limit.
  ResetMouseState();
  x_->FitLeftLim = x_->Meniscus;
  Mouse(K::LButtonDown, Pix(x_->Meniscus), y, plat::MK_LBUTTON);
  EXPECT_TRUE(bGrabFitLeftLim);
  EXPECT_FALSE(bGrabMeniscus);
  EXPECT_EQ(GrabPlotNumber, 1);
  EXPECT_TRUE(bSelectLim[1]);
  // Press and release unmoved: the line's pixel-quantised value is proposed with the buttons.
  Mouse(K::LButtonUp, Pix(x_->Meniscus), y);
  EXPECT_FALSE(bGrabLine);
  EXPECT_TRUE(bGrabLineWaitConfirm);
  EXPECT_EQ(TempLimPixx, Pix(6.1f));
  EXPECT_FLOAT_EQ(TempLim, Value(Pix(6.1f)));
  ASSERT_NE(pConfirmButton, nullptr);
  ASSERT_NE(pCancelButton, nullptr);
  EXPECT_STREQ(pConfirmButton->ButtonText, "confirm");
  EXPECT_STREQ(pCancelButton->ButtonText, "cancel");
  EXPECT_LT(pConfirmButton->ylower, pCancelButton->yupper + 1);  // confirm above cancel
}

TEST_F(MarkerLines, ZoomRectangleHeldBlocksTheGrab) {
  Capturing = true;
  SelectRange[1] = true;
  Mouse(K::LButtonDown, Pix(6.2f), MidY(), plat::MK_LBUTTON);
  EXPECT_FALSE(bGrabLine);
  EXPECT_FALSE(bGrabFitLeftLim);
}

TEST_F(MarkerLines, MeniscusDroppedConfirmedAndLimitsMovedAlong) {
  const MarkerSet before = GetLines(*x_);
  const int y = MidY();
  const int from = Pix(6.1f), to = Pix(6.12f);
  Mouse(K::LButtonDown, from, y, plat::MK_LBUTTON);
  ASSERT_TRUE(bGrabMeniscus);
  Mouse(K::Move, from + 3, y, plat::MK_LBUTTON);
  Mouse(K::Move, to, y, plat::MK_LBUTTON);
  EXPECT_EQ(TempLimPixx, to);
  Mouse(K::LButtonUp, to, y);
  const float dropped = TempLim;
  EXPECT_FLOAT_EQ(dropped, Value(to));
  Click(pConfirmButton);
  // The meniscus is at the drop; nothing else needed a change yet.
  EXPECT_FLOAT_EQ(x_->Meniscus, dropped);
  EXPECT_FLOAT_EQ(x_->MINMENISCUS, before.minm);
  EXPECT_FLOAT_EQ(x_->FitLeftLim, before.fl);
  // The follow-up question stands where the first one stood.
  EXPECT_TRUE(bGrabAlongMeniscusLimits);
  ASSERT_NE(pConfirmButton, nullptr);
  EXPECT_STREQ(pConfirmButton->ButtonText, "move fit limits, too?");
  Click(pConfirmButton);
  EXPECT_FALSE(bGrabAlongMeniscusLimits);
  EXPECT_EQ(pConfirmButton, nullptr);
  EXPECT_FLOAT_EQ(x_->MINMENISCUS, dropped - (before.men - before.minm));
  EXPECT_FLOAT_EQ(x_->MAXMENISCUS, dropped - (before.men - before.maxm));
  EXPECT_FLOAT_EQ(x_->FitLeftLim, before.fl);
}

TEST_F(MarkerLines, CancelAndPressElsewhereLeaveTheExperimentUnchanged) {
  const MarkerSet before = GetLines(*x_);
  const int y = MidY();
  Mouse(K::LButtonDown, Pix(6.05f), y, plat::MK_LBUTTON);
  ASSERT_TRUE(bGrabMinMeniscus);
  Mouse(K::Move, Pix(6.3f), y, plat::MK_LBUTTON);
  Mouse(K::LButtonUp, Pix(6.3f), y);
  Click(pCancelButton);
  const MarkerSet cancelled = GetLines(*x_);
  EXPECT_EQ(std::memcmp(&before, &cancelled, sizeof before), 0);
  EXPECT_FALSE(bGrabMinMeniscus);
  EXPECT_EQ(pConfirmButton, nullptr);
  // A press on another line while a decision waits answers "no" and grabs that line at once.
  Mouse(K::LButtonDown, Pix(6.05f), y, plat::MK_LBUTTON);
  Mouse(K::LButtonUp, Pix(6.4f), y);
  ASSERT_TRUE(bGrabLineWaitConfirm);
  Mouse(K::LButtonDown, Pix(6.8f), y, plat::MK_LBUTTON);
  EXPECT_FALSE(bGrabMinMeniscus);
  EXPECT_TRUE(bGrabFitRightLim);
  MarkerSet now = GetLines(*x_);
  EXPECT_EQ(std::memcmp(&before, &now, sizeof before), 0);
}

// The decision table, one branch per row, on an experiment without data (no index clamping).
TEST_F(MarkerLines, DecisionBranchesAndLimitRules) {
  auto* bare = new CExperiment;
  ppAllExperiments[2] = bare;
  const MarkerSet base{5.9f, 7.2f, 6.0f, 7.0f, 5.85f, 5.95f, 7.1f, 7.25f};
  const Decision rows[] = {
      // Rule L after a left fit limit: the upper meniscus bound goes just left of it.
      {"left fit limit, rule L", &bGrabFitLeftLim, 6.0f, {5.9f, 7.2f, 6.1f, 7.0f, 5.85f, 6.05f, 7.1f, 7.25f},
       {5.9f, 7.2f, 6.0f, 7.0f, 5.85f, 5.999f, 7.1f, 7.25f}},
      {"rule L inert without bound", &bGrabFitLeftLim, 6.0f, {5.9f, 7.2f, 6.1f, 7.0f, 5.85f, 0.0f, 7.1f, 7.25f},
       {5.9f, 7.2f, 6.0f, 7.0f, 5.85f, 0.0f, 7.1f, 7.25f}},
      {"left dropped right of right", &bGrabFitLeftLim, 7.05f, base,
       {5.9f, 7.2f, 7.0f, 7.05f, 5.85f, 5.95f, 7.1f, 7.25f}},
      {"left below meniscus", &bGrabFitLeftLim, 5.8f, base,
       {5.9f, 7.2f, 5.9f, 7.0f, 5.85f, 5.899f, 7.1f, 7.25f}},
      {"right beyond bottom", &bGrabFitRightLim, 7.3f, base,
       {5.9f, 7.2f, 6.0f, 7.2f, 5.85f, 5.95f, 7.201f, 7.25f}},
      {"lower meniscus bound above upper", &bGrabMinMeniscus, 5.97f, base,
       {5.95f, 7.2f, 6.0f, 7.0f, 5.95f, 5.97f, 7.1f, 7.25f}},
      {"upper meniscus bound below meniscus", &bGrabMaxMeniscus, 5.88f, base,
       {5.88f, 7.2f, 6.0f, 7.0f, 5.85f, 5.88f, 7.1f, 7.25f}},
      {"lower bottom bound above bottom", &bGrabMinBottom, 7.22f, base,
       {5.9f, 7.22f, 6.0f, 7.0f, 5.85f, 5.95f, 7.22f, 7.25f}},
      {"upper bottom bound below lower", &bGrabMaxBottom, 7.05f, base,
       {5.9f, 7.1f, 6.0f, 7.0f, 5.85f, 5.95f, 7.05f, 7.1f}},
      {"bottom inside fit window", &bGrabBottom, 6.9f, base,
       {5.9f, 6.9f, 6.0f, 6.9f, 5.85f, 5.95f, 6.9f, 7.25f}},
      {"meniscus right of fit limit", &bGrabMeniscus, 6.02f, base,
       {6.02f, 7.2f, 6.02f, 7.0f, 5.85f, 6.02f, 7.1f, 7.25f}},
  };
  for (const Decision& r : rows) ExpectDecision(*bare, r, 1);
}

// "Yes" to the follow-up question moves only the limits that are set: one that is 0 keeps what
// the first answer gave it (not the displacement itself), so the line stays inside its limits.
TEST_F(MarkerLines, FollowUpMovesOnlyLimitsThatAreSet) {
  auto* bare = new CExperiment;
  ppAllExperiments[2] = bare;
  const Decision rows[] = {
      {"meniscus, no limits", &bGrabMeniscus, 5.92f, {5.9f, 7.2f, 6.0f, 7.0f, 0, 0, 0, 0},
       {5.92f, 7.2f, 6.0f, 7.0f, 0, 5.92f, 0, 0}},
      {"meniscus, lower limit only", &bGrabMeniscus, 5.92f, {5.9f, 7.2f, 6.0f, 7.0f, 5.85f, 0, 0, 0},
       {5.92f, 7.2f, 6.0f, 7.0f, 5.87f, 5.92f, 0, 0}},
      {"meniscus, both limits", &bGrabMeniscus, 5.92f, {5.9f, 7.2f, 6.0f, 7.0f, 5.85f, 5.95f, 0, 0},
       {5.92f, 7.2f, 6.0f, 7.0f, 5.87f, 5.97f, 0, 0}},
      {"bottom, no limits", &bGrabBottom, 7.18f, {5.9f, 7.2f, 6.0f, 7.0f, 0, 0, 0, 0},
       {5.9f, 7.18f, 6.0f, 7.0f, 0, 0, 0, 7.18f}},
      {"bottom, both limits", &bGrabBottom, 7.18f, {5.9f, 7.2f, 6.0f, 7.0f, 0, 0, 7.1f, 7.25f},
       {5.9f, 7.18f, 6.0f, 7.0f, 0, 0, 7.08f, 7.23f}},
  };
  for (const Decision& r : rows) ExpectDecision(*bare, r, 2);
}

// Random drops of every kind: the limit rules hold after each branch that applies them, and a
// "no" leaves every field bit for bit.
TEST_F(MarkerLines, RandomDropsKeepLimitRulesAndNoChangesNothing) {
  auto* bare = new CExperiment;
  ppAllExperiments[2] = bare;
  bool* kinds[] = {&bGrabMeniscus, &bGrabBottom, &bGrabFitLeftLim, &bGrabFitRightLim,
                   &bGrabMinMeniscus, &bGrabMaxMeniscus, &bGrabMinBottom, &bGrabMaxBottom};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> r(5.8f, 7.3f);
  std::uniform_int_distribution<int> pick(0, 7);
  SetLines(*bare, {5.9f, 7.2f, 6.0f, 7.0f, 5.85f, 5.95f, 7.1f, 7.25f});
  for (int n = 0; n < 400; ++n) {
    ResetMouseState();
    GrabPlotNumber = 2;
    const int k = pick(rng);
    *kinds[k] = true;
    TempLim = r(rng);
    const MarkerSet before = GetLines(*bare);
    const bool yes = n % 3 != 0;
    W().GrabLineConfirmBoxAction(yes);
    if (yes && bGrabAlongMeniscusLimits + bGrabAlongBottomLimits && n % 2) W().GrabLineConfirmBoxAction(true);
    const MarkerSet after = GetLines(*bare);
    if (!yes) {
      EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << n;
      continue;
    }
    const bool ruleL = k != 1 && k != 3 && k != 6 && k != 7;  // meniscus kinds and left limit
    const bool ruleB = k == 1 || k == 2 || k == 3 || k == 6 || k == 7;
    if (ruleL && after.fl > 0 && after.maxm > 0) EXPECT_LE(after.maxm, after.fl) << n;
    if (ruleB && after.fr > 0 && after.minb > 0) EXPECT_GE(after.minb, after.fr) << n;
    W().CleanupYesNoButtons(false);
  }
}

TEST_F(MarkerLines, ConfirmButtonsSideAndRememberedPlace) {
  // Logical x = pixel × 1399.99997615814 / 1120: pixel 1000 lies just below 1250, 1001 above.
  W().SetupYesNoButtons(1000, 400);
  ASSERT_NE(pConfirmButton, nullptr);
  EXPECT_GT(pConfirmButton->xlower, 1249);  // right of the point
  W().CleanupYesNoButtons(false);
  W().SetupYesNoButtons(1001, 400);
  EXPECT_LT(pConfirmButton->xupper, 1251);  // left of the point
  W().CleanupYesNoButtons(false);
  bAltYesNoButton = true;
  W().SetupYesNoButtons(10, 10);
  bAltYesNoButton = false;
  EXPECT_EQ(YesNoButtonPosX, 1001);
  EXPECT_EQ(YesNoButtonPosY, 400);
  EXPECT_STREQ(pConfirmButton->ButtonText, "move fit limits, too?");
  // A missing button makes the answer do nothing.
  W().CleanupYesNoButtons(false);
  bGrabMeniscus = true;
  GrabPlotNumber = 1;
  TempLim = 6.3f;
  W().YesNoButtonAction(true);
  EXPECT_TRUE(bGrabMeniscus);
  EXPECT_FLOAT_EQ(x_->Meniscus, 6.1f);
}

TEST_F(MarkerLines, GlideEndsOnKeys) {
  bDontMoveMouse = false;
  // The samples 6 ms apart on a clock of the test's own, whatever the load of the machine.
  static long clockMs = 0;
  SetMouseClock([] { return clockMs; });
  struct SteadyClockAgain {
    ~SteadyClockAgain() { SetMouseClock(nullptr); }
  } steadyAgain;
  const int y = MidY();
  auto fling = [&]() {
    Mouse(K::LButtonDown, Pix(6.2f), y, plat::MK_LBUTTON);
    for (int k = 1; k <= 4; ++k) {
      clockMs += 6;
      Mouse(K::Move, Pix(6.2f) + 8 * k, y, plat::MK_LBUTTON);
    }
    Mouse(K::LButtonUp, Pix(6.2f) + 40, y);
  };
  // Esc during the glide undoes the drop.
  hb().injectKeyAtPoll(3, 27);
  fling();
  EXPECT_TRUE(bMouseSlidingCaught);
  EXPECT_FALSE(bGrabLineWaitConfirm);
  EXPECT_FALSE(bGrabFitLeftLim);
  EXPECT_FLOAT_EQ(x_->FitLeftLim, 6.2f);
  EXPECT_EQ(pConfirmButton, nullptr);
  // A letter ends it undecided: the buttons ask.
  hb().injectKeyAtPoll(3, 'q');
  fling();
  EXPECT_FALSE(bMouseSlidingCaught);
  EXPECT_TRUE(bGrabLineWaitConfirm);
  EXPECT_NE(pConfirmButton, nullptr);
  EXPECT_GT(TempLim, 6.2f);  // it glided on to the right
  // Enter takes it.
  Key(13, plat::VK_RETURN);
  EXPECT_GT(x_->FitLeftLim, 6.2f);
}

TEST_F(MarkerLines, DoubleClickAndEnterApplyTheNearerLimit) {
  const int y = MidY();
  // Ctrl double click: a meniscus or bottom; 6.3 lies nearer the meniscus 6.1 than the bottom.
  Mouse(K::LButtonDblClk, Pix(6.3f), y, plat::MK_LBUTTON | plat::MK_CONTROL);
  EXPECT_TRUE(bSetMeniscus);
  EXPECT_TRUE(bSelectLim[1]);
  const float t = TempLim;
  EXPECT_FLOAT_EQ(t, Value(Pix(6.3f)));
  Key(13, plat::VK_RETURN);
  EXPECT_FLOAT_EQ(x_->Meniscus, t);
  EXPECT_FLOAT_EQ(x_->Bottom, 6.85f);
  EXPECT_FALSE(bSelectLim[1]);
  EXPECT_EQ(TempLim, 0.0f);
  // At exactly the midpoint the meniscus is replaced.
  SetLines(*x_, {6.0f, 7.0f, 6.2f, 6.8f, 0, 0, 0, 0});
  TempLim = 6.5f;
  bSelectLim[1] = bSetMeniscus = true;
  Key(9, plat::VK_TAB);
  EXPECT_FLOAT_EQ(x_->Meniscus, 6.5f);
  EXPECT_FLOAT_EQ(x_->Bottom, 7.0f);
  // Ctrl+Shift (13): a fit limit; left of the meniscus it replaces the nearer limit and is
  // raised to the meniscus.
  SetLines(*x_, {6.1f, 6.85f, 6.2f, 6.8f, 0, 0, 0, 0});
  Mouse(K::LButtonDblClk, Pix(6.05f), y, plat::MK_LBUTTON | plat::MK_CONTROL | plat::MK_SHIFT);
  EXPECT_TRUE(bSetFitLeftLim);
  EXPECT_FALSE(bSetMeniscus);
  Key(13, plat::VK_RETURN);
  EXPECT_FLOAT_EQ(x_->FitLeftLim, 6.1f + 0.005f);  // the fit window keeps 0.005 from the meniscus
  EXPECT_FLOAT_EQ(x_->FitRightLim, 6.8f);
  // An isotherm-kind plot selects nothing.
  x_->ExperimentType = ISOTHERM;
  Mouse(K::LButtonDblClk, Pix(6.3f), y, plat::MK_LBUTTON);
  EXPECT_FALSE(bSelectLim[1]);
  x_->ExperimentType = SEDVELOCITY;
}

// A meniscus set by a line across the fit window takes the window in; set back, it gives the
// window back, as the experiment's dialog does. A window set between is the user's and stays.
TEST_F(MarkerLines, AMeniscusLineSetBackGivesTheFitWindowBack) {
  auto meniscus = [this](float at) {
    TempLim = at;
    bSelectLim[1] = bSetMeniscus = true;
    Key(13, plat::VK_RETURN);
  };
  SetLines(*x_, {6.1f, 6.85f, 6.2f, 6.8f, 0, 0, 0, 0});
  meniscus(6.3f);
  EXPECT_FLOAT_EQ(x_->FitLeftLim, 6.3f + 0.005f);
  meniscus(6.1f);
  EXPECT_FLOAT_EQ(x_->Meniscus, 6.1f);
  EXPECT_FLOAT_EQ(x_->FitLeftLim, 6.2f);
  EXPECT_FLOAT_EQ(x_->FitRightLim, 6.8f);
  meniscus(6.3f);
  x_->FitLeftLim = 6.6f;
  x_->SetFitLeftLimIndices();
  meniscus(6.1f);
  EXPECT_FLOAT_EQ(x_->FitLeftLim, 6.6f);
}

TEST_F(MarkerLines, EscapeChainOneStepPerKey) {
  const int y = MidY();
  // A dropped line waiting: Esc puts it back.
  Mouse(K::LButtonDown, Pix(6.8f), y, plat::MK_LBUTTON);
  Mouse(K::LButtonUp, Pix(6.5f), y);
  ASSERT_TRUE(bGrabLineWaitConfirm);
  Key(27, plat::VK_ESCAPE);
  EXPECT_FALSE(bGrabLineWaitConfirm);
  EXPECT_FLOAT_EQ(x_->FitRightLim, 6.8f);
  EXPECT_EQ(pConfirmButton, nullptr);
  // Nothing pending: a tentative line of a double click stays.
  Mouse(K::LButtonDblClk, Pix(6.3f), y, plat::MK_LBUTTON);
  Key(27, plat::VK_ESCAPE);
  EXPECT_TRUE(bSelectLim[1]);
  EXPECT_NE(TempLim, 0.0f);
  // Right arrow without a right-button selection moves nothing.
  const float t = TempLim;
  Key(-1, plat::VK_RIGHT);
  EXPECT_EQ(TempLim, t);
  // With a selection it moves the line by 0.0003; Esc then ends the selection.
  SelectRange[1] = true;
  Key(-1, plat::VK_RIGHT);
  EXPECT_FLOAT_EQ(TempLim, t + 0.0003f);
  Key(27, plat::VK_ESCAPE);
  EXPECT_FALSE(SelectRange[1]);
  EXPECT_EQ(TempLim, 0.0f);
  EXPECT_FALSE(bSetFitLeftLim);
}

TEST_F(MarkerLines, HoverShowsDoubleArrowWithinTolerance) {
  const int y = MidY();
  Mouse(K::Move, Pix(6.8f) + 2, y);
  EXPECT_EQ(Cursors("sizewe"), 0);
  Mouse(K::Move, Pix(6.8f) + 1, y);
  EXPECT_EQ(Cursors("sizewe"), 1);
  Mouse(K::Move, Pix(6.8f), y);
  EXPECT_EQ(Cursors("sizewe"), 2);
  Mouse(K::Move, Pix(6.5f), y);
  EXPECT_EQ(Cursors("arrow"), 1);
  Mouse(K::Move, Pix(6.6f), y);
  EXPECT_EQ(Cursors("arrow"), 1);  // set once, not at every move
}

TEST_F(MarkerLines, RightDoubleClickAtLevelOneBeepsWithoutRepaint) {
  PrevRangeIndex[1] = 1;
  hb().window().ProcessPending();
  const int paints = hb().window().PaintCount();
  Mouse(K::RButtonDblClk, Pix(6.5f), MidY(), plat::MK_RBUTTON);
  hb().window().ProcessPending();
  EXPECT_EQ(PrevRangeIndex[1], 1);
  EXPECT_EQ(hb().window().PaintCount(), paints);
  int beeps = 0;
  for (const auto& e : hb().transcript()) beeps += e.kind == "beep";
  EXPECT_EQ(beeps, 1);
}

namespace {
// Two velocity experiments with loading concentrations, buttons of component A only.
class ConcLinkButtons : public MarkerLines {
 protected:
  void SetUp() override {
    MarkerLines::SetUp();
    y_ = PutVelocity(2);
    ASSERT_NE(y_, nullptr);
    if (!y_->pDataPlot) y_->MakePlot();
    y_->bIsActive = true;
    x_->pLocalConcentrations[1] = 1.5e-6f;
    y_->pLocalConcentrations[1] = 3.0e-6f;
    bXpContainSVEL = true;
    bAlwaysConcLinkButtonEntry = true;
  }
  void TearDown() override {
    W().ConcLinkButtonsKill();
    bAlwaysConcLinkButtonEntry = false;
    MarkerLines::TearDown();
  }
  void Drag(const CScreenButton* from, const CScreenButton* to) {
    const auto a = Centre(*from), b = Centre(*to);
    Mouse(K::LButtonDown, a.x, a.y, plat::MK_LBUTTON);
    Mouse(K::Move, a.x + 7, a.y + 9, plat::MK_LBUTTON);
    Mouse(K::LButtonUp, b.x, b.y);
  }
  CExperiment* y_ = nullptr;
};
}  // namespace

TEST_F(ConcLinkButtons, QuestionsSaveTheAnswerAndButtonsShowOwnOrLinked) {
  bAlwaysConcLinkButtonEntry = false;
  std::ofstream(dir_ + "talvornparams.ini") << "1\n0\n0\n1\n1\n0\n0\n50\n10\n1\n499\n";
  iLINKCONCSA[2] = 1;
  hb().expectMessageBox("always show buttons instead of menue sequence?", plat::IDNO);
  hb().expectMessageBox("save in preferences?", plat::IDYES);
  W().CmShowConcLinkButtons();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(bAlwaysConcLinkButtonEntry);
  EXPECT_EQ(std::stod(Lines(Read(dir_ + "talvornparams.ini"))[4]), 0.0);
  ASSERT_TRUE(bShowConcLinkButtons);
  ASSERT_NE(ppConcAButtons, nullptr);
  EXPECT_EQ(ppConcBButtons, nullptr);  // one component
  ASSERT_NE(ppConcAButtons[1], nullptr);
  ASSERT_NE(ppConcAButtons[2], nullptr);
  EXPECT_STREQ(ppConcAButtons[1]->ButtonText, " cA=1.50 uM ");
  EXPECT_EQ(ppConcAButtons[1]->ButtonBackgroundColor, 0xC8C8FAul);
  EXPECT_STREQ(ppConcAButtons[2]->ButtonText, " as in  #1 ");
  EXPECT_EQ(ppConcAButtons[2]->ButtonBackgroundColor, 0xC8C8C8ul);
  // The second command switches them off.
  W().CmShowConcLinkButtons();
  EXPECT_FALSE(bShowConcLinkButtons);
  EXPECT_EQ(ppConcAButtons, nullptr);
}

TEST_F(ConcLinkButtons, InactiveExperimentHasNoneAndEquilibriumOnlyWithoutConservationNone) {
  y_->bIsActive = false;
  W().CmShowConcLinkButtons();
  ASSERT_NE(ppConcAButtons, nullptr);
  EXPECT_NE(ppConcAButtons[1], nullptr);
  EXPECT_EQ(ppConcAButtons[2], nullptr);
  W().ConcLinkButtonsKill();
  bXpContainSVEL = false;
  bSedEqMassConservation = false;
  W().CmShowConcLinkButtons();
  EXPECT_FALSE(bShowConcLinkButtons);
  EXPECT_EQ(ppConcAButtons, nullptr);
}

TEST_F(ConcLinkButtons, DragLinksAndReleaseOutsideCancels) {
  W().CmShowConcLinkButtons();
  ASSERT_TRUE(ppConcAButtons && ppConcAButtons[1] && ppConcAButtons[2]);
  // Released outside every button: nothing linked, the drag forgotten.
  const auto a = Centre(*ppConcAButtons[2]);
  Mouse(K::LButtonDown, a.x, a.y, plat::MK_LBUTTON);
  EXPECT_EQ(ConcLinkAClicked, 2);
  EXPECT_TRUE(bMouseCapturedByConcLinkButton);
  // A move level with the press leaves the line; a move off both axes draws it.
  Mouse(K::Move, a.x + 30, a.y, plat::MK_LBUTTON);
  EXPECT_EQ(ConcLinkMouseDestX, a.x);
  Mouse(K::Move, a.x + 30, a.y + 40, plat::MK_LBUTTON);
  EXPECT_EQ(ConcLinkMouseDestX, a.x + 30);
  Mouse(K::LButtonUp, 5, 5);
  EXPECT_FALSE(bMouseCapturedByConcLinkButton);
  EXPECT_EQ(ConcLinkAClicked, 0);
  EXPECT_EQ(ConcLinkMouseOriginX, -1);
  EXPECT_EQ(iLINKCONCSA[2], 2);
  // Dropped on experiment 1's button: 2 takes its concentration from 1.
  Drag(ppConcAButtons[2], ppConcAButtons[1]);
  EXPECT_EQ(iLINKCONCSA[2], 1);
  EXPECT_EQ(iLINKCONCSA[1], 1);
  EXPECT_FALSE(bMouseCapturedByConcLinkButton);
}
