// The headless main window: painting in the logical space, repaint after commands, the
// transient overlay, events, worker-thread marshalling and the rendered picture.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

#include <thread>

#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "platform/gdi/raster.h"
#include "platform/headless/headless.h"
#include "platform/ui/window.h"

using namespace plat::gdi;
using plat::headless::defaultBackend;

namespace {
// Fills the left half of the logical space in blue; command 1 switches to green, command 2
// fails numerically, command 3 does nothing visible.
class Panel : public plat::WindowContent {
 public:
  Color color = RGB(0, 0, 255);
  int paints = 0;
  std::vector<plat::MouseEvent> mice;
  std::vector<int> keys;
  std::vector<std::string> dropped;
  void Paint(DC& dc, int, int) override {
    ++paints;
    dc.FillRect({0, 0, 700, 1000}, Brush::Solid(color));
  }
  bool Command(int id) override {
    if (id == 1) {
      color = RGB(0, 255, 0);
      plat::MainWindow().Invalidate();
      return true;
    }
    if (id == 2) nrerror("singular matrix in ludcmp");
    return id == 3;
  }
  void Mouse(const plat::MouseEvent& e) override { mice.push_back(e); }
  void KeyDown(const plat::KeyEvent& e) override { keys.push_back(e.key); }
  void DropFiles(const std::vector<std::string>& p) override { dropped = p; }
};

struct WindowTest : ::testing::Test {
  plat::headless::HeadlessBackend& b = defaultBackend();
  plat::headless::HeadlessWindow& w = defaultBackend().window();
  Panel panel;
  void SetUp() override {
    b.clear();
    w.SetContent(&panel);
    w.SetClientSize(140, 100);
  }
  void TearDown() override { b.clear(); }
};
}  // namespace

TEST_F(WindowTest, PaintFillsTheMappedLogicalSpaceAndFollowsCommands) {
  Image img = w.RenderImage();
  EXPECT_EQ(img.at(10, 50), RGB(0, 0, 255));
  EXPECT_EQ(img.at(69, 99), RGB(0, 0, 255));   // logical x 700 → pixel 70, exclusive
  EXPECT_EQ(img.at(70, 50), RGB(255, 255, 255));
  int before = panel.paints;
  EXPECT_TRUE(w.Command(1));  // invalidates: repainted once the command has returned
  EXPECT_EQ(panel.paints, before + 1);
  EXPECT_EQ(w.RenderImage().at(10, 50), RGB(0, 255, 0));
  EXPECT_TRUE(w.Command(3));
  EXPECT_EQ(panel.paints, before + 1);  // nothing invalidated, nothing painted
  EXPECT_FALSE(w.Command(99));
}

TEST_F(WindowTest, NumericalFailureAbandonsOnlyTheCommand) {
  b.expectMessageBox("Error", plat::IDOK);
  EXPECT_TRUE(w.Command(2));  // nrerror's box is shown and the dispatcher returns
  EXPECT_FALSE(b.quitRequested());
  auto t = b.transcript();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back().text, "singular matrix in ludcmp");
  EXPECT_TRUE(w.Command(1));  // the program goes on
}

TEST_F(WindowTest, InvertingLinesDrawnTwiceEraseAndRepaintSupersedesTransients) {
  Image clean = w.RenderImage();
  auto dc = w.ClientDC();
  dc->SetROP2(R2_NOT);
  dc->MoveTo(60, 10);
  dc->LineTo(60, 90);
  Image once = w.RenderImage();
  EXPECT_EQ(once.at(60, 10), ~RGB(0, 0, 255) & 0xFFFFFF);
  EXPECT_EQ(once.at(60, 89), ~RGB(0, 0, 255) & 0xFFFFFF);
  EXPECT_EQ(once.at(60, 90), RGB(0, 0, 255));  // the end pixel is excluded
  dc->MoveTo(60, 10);
  dc->LineTo(60, 90);
  EXPECT_EQ(w.RenderImage().pixels, clean.pixels);

  dc->SetROP2(R2_COPYPEN);
  dc->SelectPen(Pen::Solid(0, RGB(255, 0, 0)));
  dc->MoveTo(100, 0);
  dc->LineTo(100, 50);
  EXPECT_EQ(w.RenderImage().at(100, 20), RGB(255, 0, 0));
  w.UpdateNow();
  EXPECT_TRUE(w.Transient().empty());
  EXPECT_EQ(w.RenderImage().pixels, clean.pixels);
}

TEST_F(WindowTest, SavedPixelRectanglesComeBackExactly) {
  // A progress bar: save the background, draw over it, put the background back.
  Image clean = w.RenderImage();
  int h = w.SaveBits({9, 7, 113, 14});
  auto dc = w.ClientDC();
  dc->SelectPen(Pen::Solid(0, RGB(255, 0, 0)));
  for (int y = 9; y <= 12; ++y) {
    dc->MoveTo(10, y);
    dc->LineTo(60, y);
  }
  EXPECT_EQ(w.RenderImage().at(10, 9), RGB(255, 0, 0));
  w.RestoreBits(h);
  w.FreeBits(h);
  EXPECT_EQ(w.RenderImage().pixels, clean.pixels);
}

// A frame of many symbols played onto the window is one transient drawing, and it shows what
// the symbols drawn one by one show.
TEST_F(WindowTest, PlayedMetafileReachesTheWindowAsOneDrawing) {
  plat::gdi::RecordingDC rec;
  for (int k = 0; k < 20; ++k) {
    rec.SelectPen(Pen::Solid(0, k % 2 ? RGB(255, 0, 0) : RGB(0, 160, 0)));
    rec.SelectBrush(Brush::Solid(k % 2 ? RGB(255, 0, 0) : RGB(0, 160, 0)));
    rec.Rectangle(5 + 8 * k, 20, 10 + 8 * k, 25);
  }
  rec.SetROP2(R2_NOT);
  rec.MoveTo(2, 40);
  rec.LineTo(150, 40);
  const auto frame = rec.Close();
  const Image clean = w.RenderImage();
  {
    auto dc = w.ClientDC();
    frame->ReplayInto(*dc);  // one by one
  }
  const Image single = w.RenderImage();
  EXPECT_NE(single.pixels, clean.pixels);
  EXPECT_GE(w.Transient().size(), 21u);
  w.UpdateNow();
  ASSERT_TRUE(w.Transient().empty());
  {
    auto dc = w.ClientDC();
    dc->PlayMetafile(*frame);
  }
  EXPECT_EQ(w.Transient().size(), 1u);
  EXPECT_EQ(w.RenderImage().pixels, single.pixels);
}

TEST_F(WindowTest, EventsReachTheContentAndAcceleratorsRunCommands) {
  w.Mouse(plat::MouseEvent::Kind::LButtonDown, 30, 40, plat::MK_LBUTTON | plat::MK_CONTROL);
  ASSERT_EQ(panel.mice.size(), 1u);
  EXPECT_EQ(panel.mice[0].pos, (Point{30, 40}));
  EXPECT_EQ(panel.mice[0].modKeys, plat::MK_LBUTTON | plat::MK_CONTROL);

  plat::AcceleratorTable acc;
  acc.entries.push_back({"F5", false, false, false, 1});
  w.SetAccelerators(acc);
  w.Key({plat::VK_F5, -1});
  EXPECT_EQ(panel.color, RGB(0, 255, 0));  // the accelerator ran command 1 ...
  EXPECT_TRUE(panel.keys.empty());         // ... before any key handler
  w.Key({plat::VK_LEFT, -1});
  EXPECT_EQ(panel.keys, std::vector<int>{plat::VK_LEFT});

  EXPECT_FALSE(w.Drop({"/tmp/a.xp"}));  // files are not accepted yet
  w.AcceptFiles(true);
  EXPECT_TRUE(w.Drop({"/tmp/a.xp", "/tmp/b.xp"}));
  EXPECT_EQ(panel.dropped.size(), 2u);
}

// A long command draws its progress step after step without a repaint (a Monte-Carlo
// analysis hundreds of fits). The window holds a bounded amount however many steps are drawn,
// and shows exactly what keeping every drawing would show: inverted lines that cancel in
// pairs, and progress bars whose saved background comes back after older drawing was folded.
TEST_F(WindowTest, LongTransientDrawingIsHeldInBoundedMemory) {
  auto step = [&](int k) {
    auto dc = w.ClientDC();
    dc->SetROP2(R2_NOT);
    dc->MoveTo(0, 20 + k % 37);
    dc->LineTo(140, 20 + k % 37);
    dc->SetROP2(R2_COPYPEN);
    const int h = w.SaveBits({10, 5, 60, 12});
    dc->SelectPen(Pen::Solid(0, RGB(128, 0, 128)));
    dc->MoveTo(10, 8);
    dc->LineTo(10 + k % 50, 8);
    dc->TextOut(70, 80 + k % 3, "sim #" + std::to_string(k));
    if (k % 4 != 3) w.RestoreBits(h);  // most bars are closed, some stay on the window
    w.FreeBits(h);
  };
  auto draw = [&](int from, int to) {
    for (int k = from; k < to; ++k) step(k);
  };
  w.ProcessPending();
  w.SetTransientBudget(8 << 10);
  w.KeepFoldedPixels(true);  // a picture follows
  draw(0, 20);
  const std::size_t after20 = w.RetainedBytes();
  draw(20, 200);
  const std::size_t after200 = w.RetainedBytes();
  EXPECT_GT(w.FoldedCount(), 100u);
  // The folded pixels (140 x 100) and what stays under the budget; nothing per step.
  EXPECT_LE(after200, after20 + (8u << 10)) << after20;
  EXPECT_LE(after200, 140u * 100 * 4 + (8u << 10) + 1024);
  const Image folded = w.RenderImage();

  w.UpdateNow();
  EXPECT_EQ(w.FoldedCount(), 0u);
  w.SetTransientBudget(std::size_t{1} << 30);
  draw(0, 200);
  ASSERT_EQ(w.FoldedCount(), 0u);
  EXPECT_EQ(w.RenderImage().pixels, folded.pixels);

  // Where no picture is asked for, the older drawing is dropped without being rendered: the
  // bound holds all the same and nothing is kept as pixels.
  w.UpdateNow();
  w.KeepFoldedPixels(false);
  w.SetTransientBudget(8 << 10);
  draw(0, 200);
  EXPECT_GT(w.FoldedCount(), 100u);
  EXPECT_LE(w.RetainedBytes(), (8u << 10) + 1024);
}

TEST_F(WindowTest, WorkersAreMarshalled) {
  w.ProcessPending();  // the first paint is done
  b.expectMessageBox("worker", plat::IDYES);
  int answer = 0;
  bool polled = true;
  std::thread worker([&] {
    answer = plat::MessageBox("go on?", "worker", plat::MB_YESNO);
    polled = WinKbHit();  // no key polling off the user-interface thread
    auto dc = w.ClientDC();
    dc->SelectPen(Pen::Solid(0, RGB(255, 0, 0)));
    dc->MoveTo(0, 95);
    dc->LineTo(100, 95);
  });
  worker.join();
  EXPECT_EQ(answer, plat::IDYES);
  EXPECT_FALSE(polled);
  EXPECT_TRUE(w.Transient().empty());  // queued for the user-interface thread ...
  EXPECT_EQ(w.RenderImage().at(50, 95), RGB(255, 0, 0));  // ... and drawn there
}

// A window-sized picture, mostly blank as plots are: compressed to a small file whose rows
// inflate back to the exact pixels.
TEST(Png, CompressesAndInflatesBackToThePixels) {
  Image img(1120, 800, RGB(255, 255, 255));
  for (int x = 0; x < 1120; ++x) img.at(x, 400) = RGB(0, 0, 200);
  img.at(0, 0) = RGB(255, 0, 0);
  std::string png = EncodePng(img);
  EXPECT_LT(png.size(), 50000u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(static_cast<unsigned char>(png[18]), 1120 >> 8);
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 1120 & 0xFF);
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
  const std::size_t at = png.find("IDAT");
  ASSERT_NE(at, std::string::npos);
  const std::size_t len = (static_cast<unsigned char>(png[at - 4]) << 24) |
                          (static_cast<unsigned char>(png[at - 3]) << 16) |
                          (static_cast<unsigned char>(png[at - 2]) << 8) |
                          static_cast<unsigned char>(png[at - 1]);
  std::string raw(800 * (1 + 3 * 1120), '\0');
  uLongf rawLen = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen,
                       reinterpret_cast<const Bytef*>(png.data() + at + 4), len),
            Z_OK);
  ASSERT_EQ(rawLen, raw.size());
  auto pixel = [&](int x, int y) { return raw.substr(y * (1 + 3 * 1120) + 1 + 3 * x, 3); };
  EXPECT_EQ(pixel(0, 0), std::string("\xff\x00\x00", 3));
  EXPECT_EQ(pixel(700, 400), std::string("\x00\x00\xc8", 3));
  EXPECT_EQ(pixel(700, 401), std::string("\xff\xff\xff", 3));
}

// Menu texts with a "/" of their own are reached by script: "//" in a path, or the whole text.
TEST(MenuPath, SlashesInItemTexts) {
  plat::MenuBar bar;
  bar.popups.push_back(plat::MenuItem::popup(
      "&Fitting", {plat::MenuItem::command("Constraints On/Off", 587),
                   plat::MenuItem::command("&Off", 12)}));
  bar.popups.push_back(plat::MenuItem::popup("Constraints On", {plat::MenuItem::command("Off", 13)}));
  struct Case { const char* text; int id; };
  for (const Case& c : {Case{"Fitting/Constraints On//Off", 587}, Case{"constraints on//off", 587},
                        Case{"Constraints On/Off", 13},  // a path first: popup and item exist
                        Case{"Fitting/Off", 12}, Case{"Fitting/Constraints On/Off", 0},
                        Case{"Constraints On//Off", 587}})
    EXPECT_EQ(plat::FindMenuCommand(bar, c.text), c.id) << c.text;
  bar.popups.pop_back();
  EXPECT_EQ(plat::FindMenuCommand(bar, "Constraints On/Off"), 587);  // no such path: the whole text
}

// The marks of a curve (small ellipses of one logical size) cover the same number of pixels
// wherever they fall on the scaled window, instead of alternating between sizes.
TEST(Marks, EllipsesOfOneLogicalSizeAreEquallyLargeWhenScaled) {
  Image img(1120, 800);
  RasterDC dc(img);
  plat::SetMainWindowMapping(dc, 1120, 800);
  dc.SelectPen(Pen::Solid(0, RGB(0, 0, 200)));
  dc.SelectBrush(Brush::Solid(RGB(0, 0, 200)));
  const int n = 40;
  for (int k = 0; k < n; ++k) dc.Ellipse(100 + 17 * k - 2, 300 + 7 * k - 2, 100 + 17 * k + 2, 300 + 7 * k + 2);
  std::vector<int> inked(n, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) != RGB(255, 255, 255)) {
        const int k = static_cast<int>(std::lround((x * 1399.0 / 1120.0 - 100) / 17.0));
        ASSERT_TRUE(k >= 0 && k < n) << x << " " << y;
        ++inked[k];
      }
  for (int k = 1; k < n; ++k) EXPECT_EQ(inked[k], inked[0]) << k;
  EXPECT_GT(inked[0], 0);
}
