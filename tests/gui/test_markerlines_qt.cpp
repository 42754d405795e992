// Marker lines in the program's own Qt window, driven by Qt mouse and key events as a user
// makes them: a grabbed fit limit follows the pointer as an inverted line, and at the drop the
// line and the confirm and cancel buttons are in the window picture at once (before any event
// is processed), right of the drop point left of logical x 1250 and left of it beyond; a
// repaint keeps them; the confirm button applies the drop. A Ctrl double click and Enter set
// the meniscus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "gui_fixture.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "shell/mouse.h"
#include "shell/zeziwindow.h"

namespace {

using guitest::App;
using guitest::settle;

void Send(QWidget* to, QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const QPointF at(x, y);
  QMouseEvent e(type, at, to->mapToGlobal(at), button, held, mods);
  QApplication::sendEvent(to, &e);
}
void Press(QWidget* c, int x, int y) {
  Send(c, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
}
void Release(QWidget* c, int x, int y) {
  Send(c, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}
void Drag(QWidget* c, int x, int y) { Send(c, QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }

QRgb Inverted(QRgb c) { return qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)); }

// Pixels of a rectangle that differ from the same pixels of `before`.
int Changed(const QImage& img, const QImage& before, int l, int t, int r, int b) {
  int n = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) n += img.valid(x, y) && img.pixel(x, y) != before.pixel(x, y);
  return n;
}

class MarkerLinesQt : public ::testing::Test {
 protected:
  void SetUp() override {
    pw_ = std::make_unique<guitest::ProgramWindow>("talvorn-guilines-");
    ASSERT_TRUE(pw_->zw);
    const std::filesystem::path& dir = pw_->dir;
    const int ndat = 300;
    std::vector<float> r(ndat + 1), a(ndat + 1);
    std::string names;
    for (int k = 1; k <= 3; ++k) {
      for (int i = 1; i <= ndat; ++i) {
        r[i] = 6.0f + 1.2f * i / ndat;
        a[i] = 0.1f + 0.7f / (1.0f + std::exp(-(r[i] - 6.2f - 0.2f * k) / 0.02f));
      }
      const std::string name = "s" + std::to_string(k) + ".RA1";
      std::ofstream(dir / "data" / name)
          << FormatVUZFile("[T OK] marker lines", ndat, r.data(), a.data(), nullptr, 'R', 1, 20.0f, 50000,
                           600L * k, 600.0f * k * 2.74e7f, 280, false, 1);
      names += (names.empty() ? "" : " ") + name;
    }
    AllocateExperimentArray();
    x_ = new CExperiment;
    ASSERT_TRUE(x_->LoadData(nullptr, (dir / "data").c_str(), names.c_str(), SEDVELOCITY));
    x_->Meniscus = 5.98f, x_->Bottom = 7.25f, x_->FitLeftLim = 6.05f, x_->FitRightLim = 7.1f;
    x_->MINMENISCUS = 5.95f, x_->MAXMENISCUS = 6.0f, x_->MINBOTTOM = 7.22f, x_->MAXBOTTOM = 7.28f;
    ppAllExperiments[1] = x_;
    x_->iExperimentNumber = 1;
    x_->bShowExperiment = true;
    x_->RescaleToShowAllExperiments();
    x_->UpdateDataMF(true);
    x_->UpdateResMF(true);
    auto& w = App().Window();
    w.resize(1120, 800);
    w.Invalidate();
    settle();
    canvas_ = w.centralWidget();
    ASSERT_GT(canvas_->width(), 1050);
  }
  void TearDown() override {
    W().CleanupYesNoButtons(false);
    bGrabLineWaitConfirm = bGrabLine = bGrabFitLeftLim = bGrabFitRightLim = bGrabMeniscus = false;
    for (int i = 0; i <= 30; ++i) bSelectLim[i] = false;
    pw_.reset();
  }
  ZEZIWindow& W() { return *pw_->zw; }
  int Pix(float v) { return W().XLogToPix(x_->pDataPlot->RToX(v)); }
  float Value(int px) { return x_->pDataPlot->XToR(W().XPixToLog(px)); }
  int FrameTop() { return W().YLogToPix(x_->XDataFrameTop); }
  int FrameBottom() { return W().YLogToPix(x_->XDataFrameBottom); }
  QImage Shown() { return App().Window().Picture().copy(); }

  // Grabs the line at `from`, drags it in steps and drops it at `to` at height y.
  void GrabAndDrop(int from, int to, int y) {
    Press(canvas_, from, y);
    settle();  // the press invalidates the window: its repaint comes before the pointer moves
    for (int s = 1; s <= 4; ++s) {
      Drag(canvas_, from + (to - from) * s / 4, y);
      settle();
    }
    Release(canvas_, to, y);
  }
  // Fraction of the column at x inside the data frame that is `before` inverted; the rows of
  // the buttons beside a drop at height `skip` (when given) do not count.
  double InvertedColumn(const QImage& img, const QImage& before, int x, int skip = -100) {
    int n = 0, all = 0;
    for (int y = FrameTop() + 2; y < FrameBottom() - 2; ++y) {
      if (std::abs(y - skip) < 20) continue;
      ++all;
      n += img.pixel(x, y) == Inverted(before.pixel(x, y));
    }
    return all ? static_cast<double>(n) / all : 0.0;
  }
  // The picture stays in the build folder for a look.
  static std::string KeptPicture(const std::string& name) {
    const char* build = std::getenv("TALVORN_BUILD_DIR");
    return std::string(build ? build : ".") + "/" + name;
  }

  std::unique_ptr<guitest::ProgramWindow> pw_;
  CExperiment* x_ = nullptr;
  QWidget* canvas_ = nullptr;
};

}  // namespace

TEST_F(MarkerLinesQt, DroppedLineAndItsButtonsShowAtOnceAndConfirmApplies) {
  const QImage before = Shown();
  const int y = (FrameTop() + FrameBottom()) / 2;
  const int from = Pix(6.05f), to = Pix(6.5f);
  ASSERT_GT(to - from, 100);
  ASSERT_LT(W().XPixToLog(to), 1250);
  GrabAndDrop(from + 1, to, y);
  ASSERT_TRUE(bGrabLineWaitConfirm);
  ASSERT_NE(pConfirmButton, nullptr);

  // At once: the picture as it stands after the release, no event processed since.
  const QImage drop = Shown();
  drop.save(QString::fromStdString(KeptPicture("dropped_line_qt.png")));
  EXPECT_GT(InvertedColumn(drop, before, to), 0.95);
  // The drag left no inverted trace behind between the grab and the drop.
  // (The press was answered by a full repaint, which the first move must not leave a trace of.)
  for (int x = from - 1; x < to - 2; x += x < from + 3 ? 1 : 5)
    EXPECT_LT(InvertedColumn(drop, before, x), 0.5) << x;
  // "confirm" right of the drop above it, "cancel" below it; nothing left of it.
  const int bw = 40, bh = 13;
  EXPECT_GT(Changed(drop, before, to + 3, y - bh, to + bw, y - 2), (bw - 3) * (bh - 2) / 2);
  EXPECT_GT(Changed(drop, before, to + 3, y + 1, to + bw, y + bh), (bw - 3) * (bh - 1) / 2);
  EXPECT_EQ(Changed(drop, before, to - bw, y - bh, to - 2, y + bh), 0);

  // A full repaint shows the same: the buttons and the line at the dropped value.
  App().Window().Invalidate();
  settle();
  const QImage repainted = canvas_->grab().toImage();
  // The paint draws it at the pixel of the dropped value, which the truncating conversions
  // put on the drop pixel or the one left of it.
  const int painted = Pix(TempLim);
  EXPECT_TRUE(painted == to || painted == to - 1) << painted << " " << to;
  EXPECT_GT(InvertedColumn(repainted, before, painted), 0.95);
  EXPECT_GT(Changed(repainted, before, to + 3, y - bh, to + bw, y - 2), (bw - 3) * (bh - 2) / 2);

  // The confirm button applies the drop; the repaint that follows shows the line at its place.
  Press(canvas_, to + bw / 2, y - bh / 2);
  Release(canvas_, to + bw / 2, y - bh / 2);
  settle();
  EXPECT_FALSE(bGrabLineWaitConfirm);
  EXPECT_EQ(pConfirmButton, nullptr);
  EXPECT_EQ(x_->FitLeftLim, Value(to));
  const QImage after = canvas_->grab().toImage();
  int green = 0;
  for (int yy = FrameTop() + 2; yy < FrameBottom() - 2; ++yy) green += after.pixel(painted, yy) == qRgb(0, 255, 0);
  EXPECT_GT(green, (FrameBottom() - FrameTop()) / 2);
  EXPECT_EQ(Changed(after, before, to + 3, y - bh, to + bw, y - 2) > (bw - 3) * (bh - 2) / 2, false)
      << "the buttons are gone";
}

TEST_F(MarkerLinesQt, ButtonsStandLeftOfADropBeyondLogicalX1250) {
  const QImage before = Shown();
  const int y = (FrameTop() + FrameBottom()) / 2;
  const int from = Pix(7.1f), to = Pix(7.18f);
  ASSERT_GE(W().XPixToLog(to), 1250);
  GrabAndDrop(from, to, y);
  ASSERT_TRUE(bGrabLineWaitConfirm);
  const QImage drop = Shown();
  EXPECT_GT(InvertedColumn(drop, before, to, y), 0.95);  // the buttons' frame may touch it
  const int bw = 40, bh = 13;
  EXPECT_GT(Changed(drop, before, to - bw, y - bh, to - 3, y - 2), (bw - 3) * (bh - 2) / 2);
  EXPECT_GT(Changed(drop, before, to - bw, y + 1, to - 3, y + bh), (bw - 3) * (bh - 1) / 2);
  EXPECT_EQ(Changed(drop, before, to + 2, y - bh, to + bw, y + bh), 0);
  // Cancel: the line stays where it was.
  Press(canvas_, to - bw / 2, y + bh / 2);
  Release(canvas_, to - bw / 2, y + bh / 2);
  settle();
  EXPECT_FALSE(bGrabLineWaitConfirm);
  EXPECT_EQ(x_->FitRightLim, 7.1f);
}

// Qt's double click with Ctrl reaches the window as key state 9 (left button and Ctrl); Enter
// then moves the nearer of meniscus and bottom to the clicked value, and the repaint after the
// key leaves no line at the old place.
TEST_F(MarkerLinesQt, CtrlDoubleClickAndEnterSetTheMeniscus) {
  const int y = (FrameTop() + FrameBottom()) / 2;
  const int at = Pix(6.3f);
  Press(canvas_, at, y);
  Release(canvas_, at, y);
  settle();  // the press's repaint comes before the second click, as at a user's pace
  Send(canvas_, QEvent::MouseButtonDblClick, at, y, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  Release(canvas_, at, y);
  settle();
  EXPECT_TRUE(bSelectLim[1]);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&App().Window(), &enter);
  settle();
  EXPECT_EQ(x_->Meniscus, Value(at));
  EXPECT_EQ(x_->Bottom, 7.25f);
  EXPECT_FALSE(bSelectLim[1]);
  // The window shows one meniscus line, at its new place.
  const QImage shown = canvas_->grab().toImage();
  auto red = [&](int x) {
    int n = 0;
    for (int yy = FrameTop() + 2; yy < FrameBottom() - 2; ++yy) n += shown.pixel(x, yy) == qRgb(255, 0, 0);
    return n;
  };
  EXPECT_GT(red(Pix(x_->Meniscus)), (FrameBottom() - FrameTop()) / 2);
  EXPECT_EQ(red(Pix(5.98f)), 0) << "the meniscus line at its old place";
}
