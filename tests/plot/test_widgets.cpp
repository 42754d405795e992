// Screen buttons, banks, sliders, the progress line and the mouse glide.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/cwinplot.h"
#include "kit/glide.h"
#include "kit/nrutil.h"
#include "kit/progressline.h"
#include "kit/screenbutton.h"
#include "kit/slider.h"
#include "platform/headless/headless.h"
#include "platform/gdi/listdc.h"
#include "platform/headless/window.h"
#include "platform/ui/window.h"

using plat::headless::defaultBackend;

TEST(ScreenButton, HitTestInThousandthsWithTheExtentFactor) {
  CScreenButton b;
  b.SetFrame(50, 140, 80, 200);
  // relx 100 gives x = 139.99999..., just left of the edge at 140.
  EXPECT_FALSE(b.CheckClickAction(100, 60));
  EXPECT_FALSE(b.bonstate);
  EXPECT_TRUE(b.CheckClickAction(101, 50));  // top edge included
  EXPECT_TRUE(b.bonstate);
  EXPECT_TRUE(b.GetHMetaFile());             // toggling records the picture
  b.nstates = 1;
  EXPECT_TRUE(b.CheckClickAction(120, 80));
  EXPECT_TRUE(b.bonstate);  // one-state: no toggle
  CScreenButton flat;
  flat.SetFrame(50, 140, 80, 140);  // zero width
  EXPECT_FALSE(flat.CheckClickAction(100, 60));
}

TEST(ScreenButton, HiddenButtonsAndLongTexts) {
  CScreenButton b;
  b.SetFrame(50, 140, 80, 200);
  ASSERT_TRUE(b.DrawScreenButtonMetaFile());
  HMETAFILE old = b.GetHMetaFile();
  b.bHide = true;
  EXPECT_FALSE(b.CheckClickAction(120, 60));
  EXPECT_TRUE(b.DrawScreenButtonMetaFile());
  EXPECT_EQ(b.GetHMetaFile(), old);
  std::string longText(2000, 'a');
  b.SetButtonText(longText.data(), 2000, longText.data(), 2000);
  EXPECT_EQ(std::string(b.ButtonText).size(), 999u);
}

TEST(ScreenButton, PictureHasBackgroundBevelAndCentredText) {
  CScreenButton b;
  b.SetFrame(50, 140, 80, 200);
  char t[] = "go";
  b.SetButtonText(t, 2, t, 2);
  b.DrawScreenButtonMetaFile();
  auto texts = b.GetHMetaFile()->all<plat::gdi::op::TextOut>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->p, (plat::gdi::Point{170, 79}));
  auto fills = b.GetHMetaFile()->all<plat::gdi::op::FillRect>();
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->brush.color, 0xC8C8C8u);
}

TEST(ScreenButtonBank, ThirteenButtonsShareBorderRows) {
  CScreenButtonBank bank;
  bank.SetFrames(13, 50, 225, 310, 290);
  ASSERT_EQ(bank.nbuttons, 13);
  EXPECT_EQ(bank.ppButtons[1]->yupper, 50);
  EXPECT_EQ(bank.ppButtons[1]->ylower, 71);
  EXPECT_EQ(bank.ppButtons[13]->ylower, 311);
  int which = -5;
  EXPECT_TRUE(bank.CheckClickAction(180, 70, &which));  // border row of buttons 1 and 2
  EXPECT_EQ(which, 1);
  EXPECT_TRUE(bank.Getbonstate(1));
  EXPECT_FALSE(bank.CheckClickAction(100, 70, &which));
  EXPECT_EQ(which, 0);
  EXPECT_FALSE(bank.Getbonstate(14));
  EXPECT_FALSE(bank.GetHMetaFile(0));
  EXPECT_TRUE(bank.DrawScreenButtonMetaFileAll());
  EXPECT_EQ(bank.GetHMetaFileAll()->all<plat::gdi::op::TextOut>().size(), 13u);
  CScreenButtonBank empty;
  which = -5;
  EXPECT_FALSE(empty.CheckClickAction(180, 70, &which));
  EXPECT_EQ(which, -5);
}

TEST(Slider, KnobSizeAndFraction) {
  CScreenSlider s;
  s.SetFrame(100, 0, 120, 90 / 1.4f);
  EXPECT_EQ(s.xupper - s.xlower, 64);
  CScreenSlider s90;
  s90.SetFrame(100, 10, 120, 100);
  EXPECT_EQ(s90.sliderhalfwidth, 3);
  CScreenSlider s20;
  s20.SetFrame(100, 10, 120, 30);
  EXPECT_EQ(s20.sliderhalfwidth, 1);
  s90.SetSliderFraction(0.5f);
  EXPECT_EQ(s90.sliderpos, 55);
  s90.SetSliderFraction(1.5f);
  EXPECT_EQ(s90.sliderpercent, 0.5f);
  EXPECT_FLOAT_EQ(s90.CalculateSliderPercent(1000, 0), 1.0f);
  EXPECT_EQ(s90.CheckChangeSliderPos(50, 200), -1);
}

namespace {
std::unique_ptr<CScreenSliderDiscreteValueButton> Discrete(std::vector<float> values, float lo,
                                                           float hi, bool log) {
  auto s = std::make_unique<CScreenSliderDiscreteValueButton>();
  s->SetRight();
  s->SetFrame(100, 100, 120, 500);
  s->SetMinMaxValues(lo, hi, log);
  char name[] = "ff0", unit[] = "";
  s->SetParamAndUnitName(name, unit, 1.0f);
  float* v = vector(1, static_cast<long>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) v[i + 1] = values[i];
  s->SetDiscreteValueArray(static_cast<int>(values.size()), v, log);
  free_vector(v, 1, static_cast<long>(values.size()));
  return s;
}
}  // namespace

TEST(DiscreteSlider, SnapsToTheNearestAllowedValue) {
  auto s = Discrete({1, 2, 5, 10}, 1, 10, false);
  EXPECT_EQ(s->SetSliderFraction(0.3f), 3);  // target 3.7
  EXPECT_FLOAT_EQ(s->sliderpercent, 4.0f / 9.0f);
  EXPECT_STREQ(s->pValueButton->ButtonText, "ff0 = 5.000 ");
  auto tie = Discrete({0, 2, 4}, 0, 4, false);
  EXPECT_EQ(tie->SetSliderFraction(0.25f), 1);  // target 1: the first of two nearest
  EXPECT_EQ(s->MoveSliderRight(), 1.0f);
  EXPECT_EQ(s->MoveSliderRight(), -1.0f);
  EXPECT_EQ(s->iCurrentValue, 4);
  s->SetSliderFraction(0);
  EXPECT_EQ(s->MoveSliderLeft(), -1.0f);
}

TEST(DiscreteSlider, FirstValueZeroOnALogarithmicSlider) {
  auto s = Discrete({1e-9f, 1e-8f, 1e-7f, 1e-6f}, -9, -6, true);
  s->ScalingFactor = 1e6f;
  s->FirstValueZero();
  EXPECT_EQ(s->SetSliderFraction(0.2f), 1);
  EXPECT_EQ(s->sliderpercent, 0);
  EXPECT_STREQ(s->pValueButton->ButtonText, "ff0 = 0.000 ");
  EXPECT_EQ(s->SetSliderFraction(0.5f), 2);  // target -7.5: -8 and -7 tie, the first wins
  EXPECT_EQ(s->MoveSliderLeft(), 0.0f);
  EXPECT_EQ(s->iCurrentValue, 1);
}

TEST(DiscreteSlider, PadsAndValueEntry) {
  defaultBackend().clear();
  auto s = Discrete({1, 2, 5, 10}, 1, 10, false);
  s->SetSliderFraction(0);
  // Increase pad right of the track (x 501..520 in logical units: relx 360).
  EXPECT_EQ(s->CheckChangeSliderPos(nullptr, 360, 110), -2);
  EXPECT_EQ(s->iCurrentValue, 2);
  EXPECT_FALSE(s->pPadIncrease->bonstate);
  s->SetSliderFraction(1);
  EXPECT_EQ(s->CheckChangeSliderPos(nullptr, 360, 110), -2);  // no further value: still -2
  EXPECT_EQ(s->iCurrentValue, 4);
  EXPECT_EQ(s->CheckChangeSliderPos(nullptr, 68, 110), -3);  // decrease pad at x 80..99
  EXPECT_EQ(s->iCurrentValue, 3);
  EXPECT_EQ(s->CheckChangeSliderPos(nullptr, 5, 110), -1);
  // Value box right of the increase pad: a typed value snaps; cancel changes nothing, and a value
  // beyond the slider's span is asked again with the span.
  defaultBackend().expectInput("", "2.2");
  EXPECT_GE(s->CheckChangeSliderPosLButtonDblClk(400, 110), 0);
  EXPECT_EQ(s->iCurrentValue, 2);
  defaultBackend().expectInputCancel("");
  EXPECT_EQ(s->CheckChangeSliderPosLButtonDblClk(400, 110), -1);
  defaultBackend().expectInput("", "50");
  defaultBackend().expectInputCancel("\"50\" refused: value must be from 1 to 10");
  EXPECT_EQ(s->CheckChangeSliderPosLButtonDblClk(400, 110), -1);
  EXPECT_EQ(s->iCurrentValue, 2);
  bool prompted = false;
  for (auto& e : defaultBackend().transcript())
    if (e.kind == "input" && e.text.find("enter value between 1.000 and 10.000") != std::string::npos)
      prompted = true;
  EXPECT_TRUE(prompted);
}

namespace {
// The lines drawn straight onto the window since the last paint, in client pixels.
std::vector<plat::gdi::DrawItem> TransientLines(plat::headless::HeadlessWindow& hw) {
  std::vector<plat::gdi::DrawItem> out;
  for (auto& it : hw.Transient()) {
    if (it.kind != plat::headless::TransientItem::Kind::Draw) continue;
    plat::gdi::ListDC dc;
    it.drawing.ReplayInto(dc);
    for (auto& d : dc.items)
      if (d.kind == plat::gdi::DrawItem::Kind::Line) out.push_back(d);
  }
  return out;
}
}  // namespace

TEST(ProgressLine, GrowsOverSavedPixelsAndIsClamped) {
  auto& hw = static_cast<plat::headless::HeadlessWindow&>(plat::MainWindow());
  hw.Reset();
  hw.ProcessPending();  // the first paint; later transient drawing shows over it
  CProgressLine line;
  line.Setup(nullptr, 10, 10);
  auto items = hw.Transient();
  ASSERT_EQ(items.size(), 1u);  // Setup saves the background and draws nothing
  ASSERT_EQ(items[0].kind, plat::headless::TransientItem::Kind::SaveBits);
  EXPECT_EQ(items[0].rect, (plat::gdi::Rect{9, 7, 112, 14}));  // 103 x 7 pixels

  line.Progress(0.5f, nullptr);
  auto lines = TransientLines(hw);
  ASSERT_EQ(lines.size(), 8u);  // four grey rows, then four red rows
  for (int k = 4; k < 8; ++k) {
    EXPECT_EQ(lines[k].pen.color, 0x0000FFu);
    EXPECT_EQ(lines[k].pts[0].x, 10);
    EXPECT_EQ(lines[k].pts[1].x, 60);  // end pixel excluded: columns 10 .. 59
  }
  line.Progress(0.5f, nullptr);  // not greater: nothing
  EXPECT_EQ(TransientLines(hw).size(), 8u);
  line.Progress(2.0f, nullptr);  // beyond fMax: the full bar, not beyond it
  EXPECT_EQ(line.fCurrent, 1.0f);
  lines = TransientLines(hw);
  ASSERT_EQ(lines.size(), 16u);
  for (auto& l : lines) EXPECT_LE(l.pts[1].x, 110);
  line.Close(nullptr);
  items = hw.Transient();
  EXPECT_EQ(items.back().kind, plat::headless::TransientItem::Kind::RestoreBits);
  EXPECT_EQ(items.back().handle, items.front().handle);
}

// Drawing into a given DC (printing) holds the bar at its end the same way.
TEST(ProgressLine, DrawingIntoADCIsClampedToo) {
  CProgressLine line;
  line.xlower = 10;
  line.xupper = 110;
  line.ylower = 10;
  plat::gdi::ListDC dc;
  line.ProgressDC(3.0f, &dc);
  EXPECT_EQ(line.fCurrent, 1.0f);
  int lines = 0;
  for (auto& d : dc.items)
    if (d.kind == plat::gdi::DrawItem::Kind::Line) {
      ++lines;
      EXPECT_LE(d.pts[1].x, 110);
    }
  EXPECT_EQ(lines, 8);
}

TEST(Glide, SwitchedOffByDefault) {
  ASSERT_TRUE(bDontMoveMouse);
  TPoint p{10, 10};
  ResetMouseTime();
  AddMouseTime(p);
  AddMouseTime(p);
  EXPECT_EQ(MouseXVelocity(), 0);
  int* x = nullptr;
  float* dt = nullptr;
  int n = -1;
  EXPECT_FALSE(CalculateMouseTrajectory(&x, &dt, &n, 0, 1000, 10));
  EXPECT_EQ(n, -1);
}

namespace {
// Samples of a pointer moving at `speed` pixels per second, 10 ms apart.
void Samples(float speed, long lastGapMs = 10) {
  nMouseTimesRecorded = 8;
  for (int i = 1; i <= 8; ++i) {
    MouseTimes[i] = 1000 + 10 * (i - 1) + (i == 8 ? lastGapMs - 10 : 0);
    MousePoints[i] = {static_cast<int>(100 + speed * (MouseTimes[i] - 1000) / 1000), 50};
  }
}
}  // namespace

TEST(Glide, TrajectoryDeceleratesAndBounces) {
  bDontMoveMouse = false;
  Samples(1000);
  EXPECT_NEAR(MouseXVelocity(), 1000, 1);
  int* x = nullptr;
  float* dt = nullptr;
  int n = 0;
  ASSERT_TRUE(CalculateMouseTrajectory(&x, &dt, &n, 0, 5000, 300));
  // The speed falls by 2000 * 0.005 = 10 px/s per step: about 100 steps of the 401 room for.
  EXPECT_NEAR(n, 101, 2);
  EXPECT_EQ(x[1], 300);
  EXPECT_NEAR(x[2], 305, 1);
  EXPECT_FLOAT_EQ(dt[2], 0.005f);
  for (int i = 2; i <= n; ++i) EXPECT_GE(x[i], x[i - 1]);
  // Distance v^2 / 2a = 250 px, plus at most one pixel per step from rounding up.
  EXPECT_GE(x[n] - 300, 250);
  EXPECT_LE(x[n] - 300, 250 + 101);
  free_ivector(x, 1, n);
  free_vector(dt, 1, n);

  ASSERT_TRUE(CalculateMouseTrajectory(&x, &dt, &n, 0, 350, 300));
  int hit = 0;
  for (int i = 1; i <= n; ++i)
    if (x[i] == 350 && hit == 0) hit = i;
  ASSERT_GT(hit, 0);
  int j = hit;
  while (j < n && x[j] == 350) ++j;  // stops on the limit, then turns back
  EXPECT_LT(x[j], 350);
  for (int i = 1; i <= n; ++i) EXPECT_LE(x[i], 350);
  free_ivector(x, 1, n);
  free_vector(dt, 1, n);

  Samples(1000, 400);  // the pointer rested before the release
  EXPECT_EQ(MouseXVelocity(), 0);
  EXPECT_FALSE(CalculateMouseTrajectory(&x, &dt, &n, 0, 5000, 300));
  EXPECT_EQ(x, nullptr);
  bDontMoveMouse = true;
}

namespace {
// A window content that hit-tests a bank of buttons the way the main window does: the pointer
// in thousandths of the client area.
class BankContent : public plat::WindowContent {
 public:
  CScreenButtonBank bank;
  int lastHit = -1;
  void Paint(plat::gdi::DC& dc, int, int) override {
    if (bank.GetHMetaFileAll()) dc.PlayMetafile(*bank.GetHMetaFileAll());
  }
  bool Command(int) override { return false; }
  void Mouse(const plat::MouseEvent& e) override {
    if (e.kind != plat::MouseEvent::Kind::LButtonDown) return;
    plat::gdi::Size c = plat::MainWindow().ClientSize();
    float relx = std::floor(1000.0f * e.pos.x / c.cx), rely = std::floor(1000.0f * e.pos.y / c.cy);
    int which = 0;
    lastHit = bank.CheckClickAction(relx, rely, &which) ? which : 0;
    bank.DrawScreenButtonMetaFileAll();
    plat::MainWindow().Invalidate();
  }
};
}  // namespace

TEST(ScreenButtonBank, AnswersScriptedMouseEvents) {
  auto& hw = static_cast<plat::headless::HeadlessWindow&>(plat::MainWindow());
  hw.Reset();
  hw.SetClientSize(1400, 1000);
  BankContent content;
  content.bank.SetFrames(3, 100, 100, 160, 300);  // buttons 100-121, 120-141, 140-161
  content.bank.DrawScreenButtonMetaFileAll();
  hw.SetContent(&content);
  hw.Mouse(plat::MouseEvent::Kind::LButtonDown, 200, 130);  // relx 142 -> x 198.8, rely 130
  EXPECT_EQ(content.lastHit, 2);
  EXPECT_TRUE(content.bank.Getbonstate(2));
  hw.Mouse(plat::MouseEvent::Kind::LButtonDown, 50, 130);  // relx 35 -> x 49: left of the bank
  EXPECT_EQ(content.lastHit, 0);
  hw.ProcessPending();
  auto painted = hw.Painted();
  ASSERT_TRUE(painted);
  hw.SetContent(nullptr);
  hw.Reset();
}
