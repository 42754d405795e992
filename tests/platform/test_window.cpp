// The headless main window: painting in the logical space, repaint after commands, the
// transient overlay, events, worker-thread marshalling and the rendered picture.
#include <gtest/gtest.h>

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

TEST(Png, EncodesStoredBlocksWithAValidLayout) {
  Image img(300, 250, RGB(10, 20, 30));  // more than 65535 bytes of rows: several blocks
  img.at(0, 0) = RGB(255, 0, 0);
  std::string png = EncodePng(img);
  ASSERT_GT(png.size(), 300u * 250 * 3);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(static_cast<unsigned char>(png[18]), 300 >> 8);
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 300 & 0xFF);
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}
