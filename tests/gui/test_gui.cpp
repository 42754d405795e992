// GUI smoke test on Qt's offscreen platform: the main window shows its picture, runs
// commands, draws transient drawing during a long command, holds input back while polling,
// shows Qt's boxes and template dialogs, and runs Global Fit in the program's own window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QCloseEvent>
#include <QLineEdit>
#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <unistd.h>
#include <map>
#include <set>

#include "datafiles/xladat.h"
#include "kit/numberprompt.h"
#include "experiments/xpcollection.h"
#include "evaluation/physconstants.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "parameters/globalparams.h"
#include "resources/commandids.h"
#include "resources/globaltemplates.h"
#include "resources/flotemplates.h"
#include "resources/mwltemplates.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"
#include "kit/winutil.h"
#include "platform/gdi/raster.h"
#include "platform/qt/gui.h"
#include "platform/threads.h"
#include "platform/ui/dialog.h"
#include "gui_fixture.h"

using namespace plat::gdi;
using guitest::AnswerDialog;
using guitest::App;
using guitest::ClickButton;
using guitest::ProgramWindow;
using guitest::settle;

namespace {
class Content : public plat::WindowContent {
 public:
  Color color = RGB(0, 0, 255);
  int paints = 0, mice = 0, polls = 0;
  bool keySeen = false, visibleAfterClose = false;
  int ch = 0;
  QImage midCommand;
  CScreenButton* button = nullptr;  // played through the window's client DC, as panels do
  void Paint(DC& dc, int, int) override {
    ++paints;
    if (button) button->PlayButton(nullptr);
    dc.FillRect({100, 100, 1299, 900}, Brush::Solid(color));
    dc.FillRect({100, 920, 300, 980}, Brush::Solid(RGB(200, 0, 0)));  // a third colour without fonts
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(700, 20, "TALVORN Analysis");
  }
  bool Command(int id) override {
    if (id == 1) {
      color = RGB(0, 160, 0);
      plat::MainWindow().Invalidate();
      return true;
    }
    if (id == 2) return longCommand();
    if (id == 3) {  // a close request while the command runs, outside any key poll
      auto& w = static_cast<plat::qt::QtMainWindow&>(plat::MainWindow());
      w.close();
      visibleAfterClose = w.isVisible();
      return true;
    }
    return false;
  }
  void Mouse(const plat::MouseEvent&) override { ++mice; }

  // Polls like a long computation: a click, a close request and a key arrive meanwhile.
  bool longCommand() {
    auto& w = static_cast<plat::qt::QtMainWindow&>(plat::MainWindow());
    QWidget* canvas = w.centralWidget();
    QPointF at(20, 20);
    QApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                    Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(&w, new QCloseEvent);
    QApplication::postEvent(canvas, new QKeyEvent(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, "f"));
    QApplication::postEvent(canvas, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    auto dc = w.ClientDC();
    dc->SelectPen(Pen::Solid(0, RGB(255, 0, 0)));
    dc->MoveTo(0, 5);
    dc->LineTo(300, 5);
    midCommand = canvas->grab().toImage();
    plat::MainWindow().Invalidate();  // repainted only after the command
    int before = paints;
    for (polls = 1; polls < 2000 && !keySeen; ++polls) keySeen = WinKbHitChar(&ch);
    EXPECT_EQ(paints, before);
    return true;
  }
};

Content& TheContent() {
  static Content* c = [] {
    auto* content = new Content;
    App().Window().SetContent(content);
    App().Window().resize(700, 500);
    return content;
  }();
  return *c;
}

std::size_t distinctColours(const QImage& img) {
  std::set<QRgb> colours;
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
  return colours.size();
}
}  // namespace

TEST(Gui, MainWindowShowsItsPictureAndRunsCommands) {
  Content& c = TheContent();
  settle();
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
  EXPECT_EQ(App().Window().windowTitle().toStdString(), "TALVORN Analysis");
  ASSERT_TRUE(App().Window().RunCommand(1));
  settle();
  QImage shot = App().Window().grab().toImage();
  // In this program's own work folder: a fixed name in the shared temporary folder races with
  // another run of the same test on the machine.
  const char* home = std::getenv("TALVORN_HOME");
  auto path = (home ? std::filesystem::path(home) / "temp" : std::filesystem::temp_directory_path()) /
              "talvorn_gui_smoke.png";
  ASSERT_TRUE(shot.save(QString::fromStdString(path.string())));
  QImage back(QString::fromStdString(path.string()));
  std::filesystem::remove(path);
  ASSERT_FALSE(back.isNull());
  EXPECT_GT(distinctColours(back), 2u);  // not blank: white, the panel and text at least
  QWidget* canvas = App().Window().centralWidget();
  QImage client = canvas->grab().toImage();
  EXPECT_EQ(client.pixel(canvas->width() / 2, canvas->height() / 2), qRgb(0, 160, 0));
  EXPECT_GT(c.paints, 0);
}

TEST(Gui, LongCommandsShowTransientDrawingAndHoldInputBack) {
  Content& c = TheContent();
  settle();
  int mice = c.mice;
  ASSERT_TRUE(App().Window().RunCommand(2));
  EXPECT_TRUE(c.keySeen);
  EXPECT_EQ(c.ch, ' ');  // Alt+F before it did not count
  EXPECT_EQ(c.mice, mice);  // the click was not dispatched into the running command
  EXPECT_EQ(c.midCommand.pixel(100, 5), qRgb(255, 0, 0));
  settle();
  EXPECT_FALSE(App().Window().isVisible());  // the close request was honoured afterwards
  App().Window().show();
  settle();
}

TEST(Gui, ACloseRequestDuringACommandWaitsForItsEnd) {
  Content& c = TheContent();
  settle();
  ASSERT_TRUE(App().Window().isVisible());
  ASSERT_TRUE(App().Window().RunCommand(3));
  EXPECT_TRUE(c.visibleAfterClose);  // not closed under the running command
  settle();
  EXPECT_FALSE(App().Window().isVisible());  // closed once it returned
  App().Window().show();
  settle();
}

TEST(Gui, QtBoxesAndTemplateDialogs) {
  TheContent();
  {
    AnswerDialog<QMessageBox> no("the question box", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_EQ(plat::MessageBox("go on?", "QUESTION", plat::MB_YESNO), plat::IDNO);
  }

  plat::DialogTemplate t{300, "species", {
      {10, plat::ControlKind::Static, "molar mass", true, false, 0},
      {11, plat::ControlKind::Edit, "", true, false, 0},
      {12, plat::ControlKind::CheckBox, "fixed", true, false, 0},
      {plat::IDOK, plat::ControlKind::PushButton, "OK", true, false, 0},
      {plat::IDCANCEL, plat::ControlKind::PushButton, "Cancel", true, false, 0}}};
  std::string mw = "1";
  std::uint16_t fixed = 0;
  plat::Dialog d(t);
  d.TransferEdit(11, &mw);
  d.TransferCheck(12, &fixed);
  AnswerDialog<> ok("the species dialog", [](QWidget* w) {
    w->findChild<QLineEdit*>()->setText("65000");
    w->findChild<QCheckBox*>()->setChecked(true);
    ClickButton(w, "OK");
  });
  EXPECT_EQ(d.Execute(), plat::IDOK);
  EXPECT_EQ(mw, "65000");
  EXPECT_EQ(fixed, plat::BF_CHECKED);
}

// A box of 49 lines, taller than the screen, fits the screen and scrolls its text: its OK button
// lies within the box and the box within the screen's height. A short box beside it shows its
// text in its own label, as before.
TEST(Gui, LongBoxFitsTheScreenAndScrollsAShortBoxIsUnchanged) {
  TheContent();
  struct Seen {
    int height = 0, screen = 0, okBottom = -1, scrollMax = 0;
    bool okVisible = false, scrolls = false, labelShown = false;
  };
  auto look = [](QMessageBox* box, Seen& s) {
    s.height = box->frameGeometry().height();
    s.screen = box->screen()->availableGeometry().height();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    s.okVisible = ok && ok->isVisible();
    s.okBottom = ok ? ok->mapTo(box, QPoint(0, ok->height())).y() : -1;
    auto* scroll = box->findChild<QScrollArea*>();
    s.scrolls = scroll && scroll->isVisible();
    s.scrollMax = s.scrolls ? scroll->verticalScrollBar()->maximum() : 0;
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    s.labelShown = label && label->isVisible() && label->text() == box->text();
    if (ok) ok->click();
  };
  std::string text;
  for (int i = 1; i <= 49; ++i)
    text += "line " + std::to_string(i) + ": a scan of the file holds a value outside its range and was left out\n";
  Seen tall;
  {
    AnswerDialog<QMessageBox> answer("the 49-line box", [&](QMessageBox* box) { look(box, tall); });
    EXPECT_EQ(plat::MessageBox(text, "WARNING", plat::MB_OK), plat::IDOK);
  }
  EXPECT_TRUE(tall.scrolls);
  EXPECT_GT(tall.scrollMax, 0);
  EXPECT_LE(tall.height, tall.screen);
  EXPECT_TRUE(tall.okVisible);
  EXPECT_GT(tall.okBottom, 0);
  EXPECT_LE(tall.okBottom, tall.height);
  Seen small;
  {
    AnswerDialog<QMessageBox> answer("the short box", [&](QMessageBox* box) { look(box, small); });
    EXPECT_EQ(plat::MessageBox("line 1\nline 2\nline 3", "WARNING", plat::MB_OK), plat::IDOK);
  }
  EXPECT_FALSE(small.scrolls);
  EXPECT_TRUE(small.labelShown);
  EXPECT_TRUE(small.okVisible);
  EXPECT_LT(small.height, tall.height);
}

// The Qt edits take a text of any length (an edit limited to its record's width dropped the rest
// of a pasted "5.00000000000000e-03", leaving 5): the dialog reads it whole into its 19-character
// record with fewer digits, and a prompt reads "2.000000000e-03" whole.
TEST(Gui, QtEditsAndPromptsReadTheWholeText) {
  TheContent();
  plat::DialogTemplate t{301, "noise", {
      {10, plat::ControlKind::Static, "noise", true, false, 0},
      {11, plat::ControlKind::Edit, "", true, false, 0},
      {plat::IDOK, plat::ControlKind::PushButton, "OK", true, false, 0},
      {plat::IDCANCEL, plat::ControlKind::PushButton, "Cancel", true, false, 0}}};
  char noise[20] = "0.01";
  plat::Dialog d(t);
  d.TransferEdit(11, noise, sizeof noise);
  AnswerDialog<> ok("the noise dialog", [](QWidget* w) {
    w->findChild<QLineEdit*>()->setText("5.00000000000000e-03");
    ClickButton(w, "OK");
  });
  EXPECT_EQ(d.Execute(), plat::IDOK);
  EXPECT_STREQ(noise, "0.005");
  AnswerDialog<> typed("the prompt", [](QWidget* w) {
    w->findChild<QLineEdit*>()->setText("2.000000000e-03");
    ClickButton(w, "OK");
  });
  float v = 0;
  ASSERT_TRUE(AskNumber(NumberPrompt::PositiveNumber, &v, 1, true, "syringe concentration", "ITC"));
  EXPECT_FLOAT_EQ(v, 0.002f);
}

TEST(Gui, OurPngEncoderIsReadByQt) {
  Image img(70, 40, RGB(10, 20, 30));
  img.at(3, 4) = RGB(250, 1, 2);
  QImage q = QImage::fromData(QByteArray::fromStdString(EncodePng(img)), "PNG");
  ASSERT_FALSE(q.isNull());
  EXPECT_EQ(q.width(), 70);
  EXPECT_EQ(q.pixel(3, 4), qRgb(250, 1, 2));
  EXPECT_EQ(q.pixel(69, 39), qRgb(10, 20, 30));
}

TEST(Gui, AWorkersQuestionIsShownWhileTheUserInterfaceThreadWaits) {
  TheContent();
  // The box comes when the worker asks, at no fixed time after the start.
  AnswerDialog<QMessageBox> yes("the worker's question", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
  int answer = 0;
  plat::WorkerThread worker([&] { answer = plat::MessageBox("go on?", "WORKER", plat::MB_YESNO); });
  worker.Join();  // would never return if the box waited for a blocked user-interface thread
  EXPECT_EQ(answer, plat::IDYES);
}

TEST(Gui, MenusAndAcceleratorsRunCommands) {
  Content& c = TheContent();
  auto& w = App().Window();
  plat::MenuBar bar;
  bar.popups.push_back(plat::MenuItem::popup(
      "&View", {plat::MenuItem::command("&Green\tF5", 1), plat::MenuItem::separator(),
                plat::MenuItem::command("&Nothing", 3)}));
  w.SetMenuBar(bar);
  w.MenuBar().check(3, true);
  w.MenuBar().enable(3, false);
  w.MenuChanged();
  settle();
  ASSERT_EQ(w.menuBar()->actions().size(), 1);
  QMenu* view = w.menuBar()->actions()[0]->menu();
  ASSERT_NE(view, nullptr);
  auto items = view->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_FALSE(items[2]->isEnabled());

  c.color = RGB(0, 0, 255);
  items[0]->trigger();  // the menu item runs command 1
  EXPECT_EQ(c.color, RGB(0, 160, 0));

  c.color = RGB(0, 0, 255);
  plat::AcceleratorTable acc;
  acc.entries.push_back({"F5", false, false, false, 1});
  w.SetAccelerators(acc);
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(&w, &f5);
  EXPECT_EQ(c.color, RGB(0, 160, 0));
}

// Alt and a letter underlined in the menu bar ("&Global Parameters") is an accelerator of the
// table too (Alt+G, the Lamm options): the window claims the key before the bar's shortcut, so
// the key runs the table's command. Alt with a letter the table does not hold stays the bar's.
TEST(Gui, AnAltAcceleratorIsTheTablesBeforeTheMenuBarsLetter) {
  Content& c = TheContent();
  auto& w = App().Window();
  plat::MenuBar bar;
  bar.popups.push_back(plat::MenuItem::popup("&View", {plat::MenuItem::command("&Nothing", 3)}));
  bar.popups.push_back(plat::MenuItem::command("&Global", 4));
  w.SetMenuBar(bar);
  plat::AcceleratorTable acc;
  acc.entries.push_back({"G", false, true, false, 1});
  w.SetAccelerators(acc);
  settle();
  QWidget* canvas = w.centralWidget();
  for (const auto& [key, claimed] : {std::pair{Qt::Key_G, true}, std::pair{Qt::Key_V, false}}) {
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::AltModifier);
    override.ignore();
    QApplication::sendEvent(canvas, &override);
    EXPECT_EQ(override.isAccepted(), claimed) << key;
  }
  c.color = RGB(0, 0, 255);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::AltModifier, "g");
  QApplication::sendEvent(canvas, &press);
  EXPECT_EQ(c.color, RGB(0, 160, 0));
}

TEST(Gui, CommandsOnTheBarItselfAndLiteralAmpersands) {
  Content& c = TheContent();
  auto& w = App().Window();
  plat::MenuBar bar;
  bar.popups.push_back(plat::MenuItem::popup("&Plot", {plat::MenuItem::command("data, fit & residuals", 3)}));
  bar.popups.push_back(plat::MenuItem::command("&Green", 1));
  w.SetMenuBar(bar);
  settle();
  auto actions = w.menuBar()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[1]->menu(), nullptr);
  EXPECT_EQ(actions[0]->menu()->actions()[0]->text(), "data, fit && residuals");  // shows "&"
  c.color = RGB(0, 0, 255);
  actions[1]->trigger();
  EXPECT_EQ(c.color, RGB(0, 160, 0));
}

TEST(Gui, SavedPixelsComeBackExactly) {
  TheContent();
  settle();
  auto& w = App().Window();
  QWidget* canvas = w.centralWidget();
  QImage before = canvas->grab().toImage();
  int h = w.SaveBits({9, 7, 113, 14});
  {
    auto dc = w.ClientDC();
    dc->SelectPen(Pen::Solid(0, RGB(255, 0, 0)));
    for (int y = 9; y <= 12; ++y) {
      dc->MoveTo(10, y);
      dc->LineTo(60, y);
    }
  }
  EXPECT_EQ(canvas->grab().toImage().pixel(10, 9), qRgb(255, 0, 0));
  w.RestoreBits(h);
  w.FreeBits(h);
  EXPECT_EQ(canvas->grab().toImage(), before);
}

// A long command (a fit drawing its progress at every evaluation) repaints the window at most
// once per interval of a test clock; what it drew meanwhile is shown when the interval has passed
// and events are processed, and when the command ends, so the window ends with its last state.
TEST(Gui, TransientDrawingDuringACommandIsShownAtMostOncePerInterval) {
  TheContent();
  settle();
  auto& w = App().Window();
  QWidget* canvas = w.centralWidget();
  struct PaintCounter : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      n += e->type() == QEvent::Paint;
      return false;
    }
  } painted;
  canvas->installEventFilter(&painted);
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  plat::qt::QtMainWindow::SetTransientClock([&] { return now; });
  const auto interval = plat::qt::QtMainWindow::kTransientInterval;
  auto fill = [&](int k) { w.ClientDC()->FillRect({10, 10, 40, 30}, Brush::Solid(RGB(k, 0, 255 - k))); };
  std::vector<int> counts;  // paints after each step
  w.RunHandler([&] {
    for (int k = 0; k < 20; ++k) fill(k);  // the first shown at once, the others held
    counts.push_back(painted.n);
    now += interval;
    fill(100);  // the interval has passed: shown at once
    fill(101);
    counts.push_back(painted.n);
    // The held drawing comes up while the command polls, after the interval of wall time.
    QElapsedTimer waited;
    waited.start();
    while (painted.n == counts.back() && waited.elapsed() < 5000) QApplication::processEvents();
    counts.push_back(painted.n);
    fill(102);
    fill(103);
    counts.push_back(painted.n);
  });
  counts.push_back(painted.n);  // the command has ended
  canvas->removeEventFilter(&painted);
  plat::qt::QtMainWindow::SetTransientClock(nullptr);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 3, 4}));
  EXPECT_EQ(canvas->grab().toImage().pixel(20, 20), qRgb(103, 0, 152));
  w.Invalidate();
  settle();
}

// Panel buttons play themselves through the window's client DC while the window paints: the
// drawing must reach the picture being painted, without a second painter or a nested repaint
// (the warning handler fails the test on either).
TEST(Gui, ButtonsPlayedDuringPaintAreDrawn) {
  Content& c = TheContent();
  auto& w = App().Window();
  w.resize(700, 500);
  settle();
  CScreenButton b;
  b.SetFrame(400, 40, 460, 140);  // logical units, right of the left edge, over the panel
  char text[] = "x";
  b.SetButtonText(text, 1, text, 1);
  ASSERT_TRUE(b.DrawScreenButtonMetaFile());
  c.button = &b;
  w.Invalidate();
  settle();
  QWidget* canvas = w.centralWidget();
  QImage img = canvas->grab().toImage();
  c.button = nullptr;
  const double sx = canvas->width() / 1399.0, sy = canvas->height() / 1000.0;
  const QRgb face = qRgb(0xC8, 0xC8, 0xC8);
  int facePixels = 0, textPixels = 0;
  for (int y = static_cast<int>(402 * sy); y < static_cast<int>(458 * sy); ++y)
    for (int x = static_cast<int>(42 * sx); x < static_cast<int>(138 * sx); ++x) {
      facePixels += img.pixel(x, y) == face;
      textPixels += qRed(img.pixel(x, y)) < 0x80 && qBlue(img.pixel(x, y)) > 0x60 && qBlue(img.pixel(x, y)) < 0xC0;
    }
  const int area = static_cast<int>(96 * sx) * static_cast<int>(56 * sy);
  EXPECT_GT(facePixels, area / 2);  // the face is filled, not an empty frame over the panel
  EXPECT_GT(textPixels, 0);         // and carries its dark-blue letter
  w.Invalidate();
  settle();
}

// A template dialog taller than the screen scrolls instead of running off it, and an edit shows
// the start of a long text (the file list of an experiment) at a readable width.
TEST(Gui, TallTemplateDialogsScrollAndEditsShowTheirText) {
  TheContent();
  plat::DialogTemplate t{399, "Experimental Parameters", {}};
  for (int k = 0; k < 60; ++k) {
    t.controls.push_back({1000 + 2 * k, plat::ControlKind::Static, "field " + std::to_string(k), true, false, 0});
    t.controls.push_back({1001 + 2 * k, plat::ControlKind::Edit, "", true, false, 0});
  }
  t.controls.push_back({plat::IDOK, plat::ControlKind::PushButton, "OK", true, true, 0});
  t.controls.push_back({plat::IDCANCEL, plat::ControlKind::PushButton, "Cancel", true, false, 0});
  std::string files = "/data/run 7/cell2/00001.RA2 00002.RA2 00003.RA2";
  plat::Dialog d(t);
  d.TransferEdit(1001, &files);
  int height = 0, room = 0, editWidth = 0, textWidth = 0, cursor = -1;
  bool scrolls = false;
  AnswerDialog<> ok("the tall dialog", [&](QWidget* w) {
    height = w->frameGeometry().height();
    room = w->screen()->availableGeometry().height();
    scrolls = w->findChild<QScrollArea*>() != nullptr;
    for (auto* e : w->findChildren<QLineEdit*>())
      if (e->text().toStdString() == files) {
        editWidth = e->width();
        textWidth = e->fontMetrics().horizontalAdvance(e->text());
        cursor = e->cursorPosition();
      }
    ClickButton(w, "OK");
  });
  EXPECT_EQ(d.Execute(), plat::IDOK);
  EXPECT_TRUE(scrolls);
  EXPECT_GT(height, 0);
  EXPECT_LE(height, room);
  EXPECT_GE(editWidth, textWidth);
  EXPECT_EQ(cursor, 0);
}


// The species dialog of the global parameters: each number stands on the line of its switch
// ("M" beside the molar mass, "s" beside the sedimentation coefficient), and a species switch
// has a line of its own.
TEST(Gui, GlobalParameterEditsStandBesideTheirSwitches) {
  TheContent();
  plat::Dialog d(GlobalParamsTemplate(306));
  std::string mass = "57000", sed = "2.8";
  d.TransferEdit(GlobalParamsControlId("d1Edit"), &mass);
  d.TransferEdit(GlobalParamsControlId("s1Edit"), &sed);
  std::map<std::string, int> y;  // the first widget of each text -> its vertical centre
  AnswerDialog<> cancel("the species dialog", [&](QWidget* w) {
    auto note = [&](const QString& text, QWidget* x) {
      const int c = x->mapTo(w, x->rect().center()).y();
      auto [it, added] = y.emplace(text.toStdString(), c);
      if (!added) it->second = std::min(it->second, c);
    };
    for (auto* e : w->findChildren<QLineEdit*>()) note(e->text(), e);
    for (auto* b : w->findChildren<QCheckBox*>())
      if (b->isVisible()) note(b->text(), b);
    ClickButton(w, "Cancel");
  });
  d.Execute();
  ASSERT_TRUE(y.count("57000") && y.count("2.8") && y.count("M") && y.count("s") &&
              y.count("Species 1"));
  EXPECT_NEAR(y["57000"], y["M"], 3);
  EXPECT_NEAR(y["2.8"], y["s"], 3);
  EXPECT_LT(y["Species 1"], y["M"] - 5);
  EXPECT_LT(y["M"], y["s"] - 5);
}

// The multi-signal dialog of two signals (787) in Qt: the edits and labels on screen are those
// the template shows, each label with its own text; the controls only the three-signal dialog
// needs are hidden; Cancel ends it.
TEST(Gui, TwoSignalDialogShowsOnlyItsControls) {
  TheContent();
  const plat::DialogTemplate& t = MultiWLDialogTemplate(2);
  int shownEdits = 0;
  std::set<std::string> shownTexts, hiddenOnly;
  for (const auto& c : t.controls) {
    if (c.kind == plat::ControlKind::Edit && c.visible) ++shownEdits;
    if (c.kind != plat::ControlKind::Edit && !c.text.empty()) (c.visible ? shownTexts : hiddenOnly).insert(c.text);
  }
  for (const std::string& text : shownTexts) hiddenOnly.erase(text);
  ASSERT_GT(shownEdits, 0);
  ASSERT_FALSE(hiddenOnly.empty());
  plat::Dialog d(t);
  int visibleEdits = -1, visibleLabels = 0, shownLabels = 0;
  for (const auto& c : t.controls) shownLabels += c.kind == plat::ControlKind::Static && c.visible && !c.text.empty();
  std::vector<std::string> hiddenSeen;
  bool checked = false;
  AnswerDialog<> cancel("the two-signal dialog", [&](QWidget* w) {
    w->adjustSize();
    visibleEdits = 0;
    for (auto* e : w->findChildren<QLineEdit*>())
      if (e->isVisibleTo(w)) ++visibleEdits;
    for (auto* x : w->findChildren<QWidget*>()) {
      if (!x->isVisibleTo(w)) continue;
      QString text;
      if (auto* b = qobject_cast<QAbstractButton*>(x)) text = b->text();
      else if (auto* l = qobject_cast<QLabel*>(x)) text = l->text();
      if (!text.isEmpty() && hiddenOnly.count(text.toStdString())) hiddenSeen.push_back(text.toStdString());
      if (qobject_cast<QLabel*>(x) && !text.isEmpty()) ++visibleLabels;
    }
    const char* build = std::getenv("TALVORN_BUILD_DIR");
    w->grab().toImage().save(QString::fromStdString(std::string(build ? build : ".") + "/mwl_dialog_787_qt.png"));
    checked = true;
    ClickButton(w, "Cancel");
  });
  d.Execute();
  ASSERT_TRUE(checked) << "the dialog did not appear";
  EXPECT_EQ(visibleEdits, shownEdits);
  EXPECT_EQ(visibleLabels, shownLabels);  // every label carries its own text
  EXPECT_TRUE(hiddenSeen.empty()) << hiddenSeen.front();
}

// The fluorescence dialogs in Qt (1021 with every control shown, and the zapping dialog 1058):
// every edit and every label of the template is on screen with its own text, the dialog fits
// the screen (its rows scroll), and Cancel ends it.
TEST(Gui, FluorescenceDialogsShowEveryControl) {
  TheContent();
  for (const plat::DialogTemplate* t : {&MonoChromFloDialogTemplate(), &ZapRDialogTemplate()}) {
    int edits = 0, labels = 0, boxes = 0;
    for (const auto& c : t->controls) {
      edits += c.kind == plat::ControlKind::Edit;
      labels += c.kind == plat::ControlKind::Static && !c.text.empty();
      boxes += c.kind == plat::ControlKind::CheckBox || c.kind == plat::ControlKind::RadioButton;
    }
    plat::Dialog d(*t);
    int visibleEdits = -1, visibleLabels = 0, visibleBoxes = 0;
    bool fits = false, checked = false;
    AnswerDialog<> cancel("dialog " + std::to_string(t->id), [&](QWidget* w) {
      w->adjustSize();
      visibleEdits = 0;
      for (auto* e : w->findChildren<QLineEdit*>()) visibleEdits += e->isVisibleTo(w);
      for (auto* l : w->findChildren<QLabel*>()) visibleLabels += l->isVisibleTo(w) && !l->text().isEmpty();
      for (auto* b : w->findChildren<QAbstractButton*>())
        visibleBoxes += b->isVisibleTo(w) && b->isCheckable();
      const QScreen* screen = QApplication::primaryScreen();
      fits = !screen || w->height() <= screen->availableGeometry().height();
      const char* build = std::getenv("TALVORN_BUILD_DIR");
      // The picture holds every line: the scrolled rows when they scroll.
      QWidget* shown = w;
      if (auto* area = w->findChild<QScrollArea*>(); area && area->widget()) shown = area->widget();
      shown->grab().toImage().save(QString::fromStdString(std::string(build ? build : ".") + "/flo_dialog_" +
                                                          std::to_string(t->id) + "_qt.png"));
      checked = true;
      ClickButton(w, "Cancel");
    });
    EXPECT_EQ(d.Execute(), plat::IDCANCEL) << t->id;
    ASSERT_TRUE(checked) << "dialog " << t->id << " did not appear";
    EXPECT_EQ(visibleEdits, edits) << t->id;
    EXPECT_EQ(visibleLabels, labels) << t->id;
    EXPECT_EQ(visibleBoxes, boxes) << t->id;
    EXPECT_TRUE(fits) << t->id;
  }
}

// The program's own window with 40 velocity scans (4 S, meniscus 6.0 cm, bottom 7.2 cm,
// 50000 rpm) painted through Qt: the panel buttons are drawn with their faces, the radius
// axis carries its title, and no painter warning arises (the handler fails the test).
TEST(Gui, FortyScansInTheProgramsWindow) {
  TheContent();
  ProgramWindow pw("talvorn-gui-");
  ASSERT_TRUE(pw.zw);
  auto& w = App().Window();
  namespace fs = std::filesystem;
  const fs::path& dir = pw.dir;

  const int ndat = 400;
  std::vector<float> r(ndat + 1), a(ndat + 1);
  std::string names;
  const double omega = 50000 * 2 * M_PI / 60, s = 4e-13;
  for (int k = 1; k <= 40; ++k) {
    const double t = 300.0 * k;
    const double rb = 6.0 * std::exp(s * omega * omega * t);
    for (int i = 1; i <= ndat; ++i) {
      r[i] = 6.0f + 1.2f * i / ndat;
      a[i] = static_cast<float>(0.8 * std::exp(-2 * s * omega * omega * t) / (1 + std::exp(-(r[i] - rb) / 0.01)));
    }
    const std::string name = "s" + std::to_string(100 + k) + ".RA1";
    std::ofstream(dir / "data" / name)
        << FormatVUZFile("[T OK] forty scans", ndat, r.data(), a.data(), nullptr, 'R', 1, 20.0f, 50000,
                         static_cast<long>(t), static_cast<float>(omega * omega * t), 280, false, 1);
    names += (names.empty() ? "" : " ") + name;
  }
  AllocateExperimentArray();
  auto* x = new CExperiment;
  ASSERT_TRUE(x->LoadData(nullptr, (dir / "data").c_str(), names.c_str(), SEDVELOCITY));
  x->Meniscus = 6.0f;
  x->Bottom = 7.2f;
  ppAllExperiments[1] = x;
  x->iExperimentNumber = 1;
  x->RescaleToShowAllExperiments();
  x->UpdateDataMF(true);
  x->UpdateResMF(true);
  w.resize(1120, 800);
  w.Invalidate();
  settle();
  QWidget* canvas = w.centralWidget();
  const QImage img = canvas->grab().toImage();
  const char* build = std::getenv("TALVORN_BUILD_DIR");
  img.save(QString::fromStdString(std::string(build ? build : ".") + "/window_40scans_qt.png"));

  const double sx = canvas->width() / 1399.0, sy = canvas->height() / 1000.0;
  auto count = [&](int l, int t, int rr, int b, auto pred) {
    int n = 0;
    for (int y = static_cast<int>(t * sy); y < static_cast<int>(b * sy); ++y)
      for (int xx = static_cast<int>(l * sx); xx < static_cast<int>(rr * sx); ++xx)
        if (img.valid(xx, y)) n += pred(img.pixel(xx, y));
    return n;
  };
  CWINPlot& plot = *x->pDataPlot;
  ASSERT_GE(plot.nButtons, 5);
  for (int b = 1; b <= plot.nButtons; ++b) {
    const CScreenButton& btn = *plot.ppButtons[b];
    if (btn.bHide || btn.SimplyTextBoxStyle) continue;
    // A filled face (its colour follows the button's state), not white inside a frame.
    const int area = static_cast<int>((btn.xupper - btn.xlower - 2) * sx) *
                     static_cast<int>((btn.ylower - btn.yupper - 2) * sy);
    const int faces = count(btn.xlower + 1, btn.yupper + 1, btn.xupper - 1, btn.ylower - 1,
                            [&](QRgb c) { return c != qRgb(255, 255, 255); });
    EXPECT_GT(faces, area / 3) << "button " << b << " drawn as an empty frame";
  }
  // The radius title under the residual plot.
  CWINPlot& res = *x->pResPlot;
  const int mid = (res.XRMin + res.XRMax) / 2;
  EXPECT_GT(count(mid - 60, res.YODMin + 26, mid + 60, res.YODMin + 44,
                  [](QRgb c) { return c != qRgb(255, 255, 255); }),
            20);
  // The scans are drawn into the data plot.
  EXPECT_GT(count(plot.XRMin + 5, plot.YODMax + 5, plot.XRMax - 5, plot.YODMin - 5,
                  [](QRgb c) { return c != qRgb(255, 255, 255); }),
            2000);

}

// Global Fit in the program's own Qt window: while it runs, the event loop keeps turning (a
// timer fires between evaluations), a window resized meanwhile is painted at its new size with
// the plots in it, and a key press stops the fit within the evaluation under way.
TEST(Gui, AFitInTheWindowKeepsPaintingAndAKeyStopsIt) {
  TheContent();
  ProgramWindow pw("talvorn-guifit-");
  ASSERT_TRUE(pw.zw);
  auto& w = App().Window();
  namespace fs = std::filesystem;
  const fs::path& dir = pw.dir;

  // 20 interference scans of one species (4 S, 6 F) simulated by the Lamm solver on the grid of
  // a blank scan set, written and loaded again; the fit starts at s 5, D 5 and floats both.
  const int ndat = 200;
  std::vector<float> r(ndat + 1), a(ndat + 1);
  const double omega = 50000 * 2 * M_PI / 60;
  AllocateExperimentArray();
  auto load = [&](const std::string& sub, const std::function<float(int, int)>& signal) {
    fs::create_directories(dir / sub);
    std::string names;
    for (int k = 1; k <= 20; ++k) {
      const double t = 600.0 * k;
      for (int i = 1; i <= ndat; ++i) r[i] = 6.02f + 1.15f * i / ndat, a[i] = signal(k, i);
      const std::string name = "s" + std::to_string(100 + k) + ".ip1";
      std::ofstream(dir / sub / name)
          << FormatVUZFile("[T OK] fit in the window", ndat, r.data(), a.data(), nullptr, 'P', 1, 20.0f, 50000,
                           static_cast<long>(t), static_cast<float>(omega * omega * t), 280, false, 1);
      names += (names.empty() ? "" : " ") + name;
    }
    auto* e = new CExperiment;
    EXPECT_TRUE(e->LoadData(nullptr, (dir / sub).c_str(), names.c_str(), SEDVELOCITY));
    e->SetLoadDefaults();
    e->Meniscus = 6.0f;
    e->Bottom = 7.2f;
    e->FitLeftLim = 6.05f, e->FitRightLim = 7.1f;
    e->MINMENISCUS = 5.9f, e->MAXMENISCUS = 6.04f, e->MINBOTTOM = 7.15f, e->MAXBOTTOM = 7.3f;
    e->blocalFitTimeIndepNoise = e->blocalFitRINoise = e->blocalAutoVaryBaseline = false;
    return e;
  };
  std::unique_ptr<CExperiment> grid(load("grid", [](int, int) { return 0.0f; }));
  pfSed[1] = 4.0f;
  pfDiffCoeff[1] = 6.0f;
  pfConcentration[1] = 1.0f;
  bAutoVaryConc = false;
  NoAlgebOpt = true;
  grid->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  bAutoVaryConc = true;
  auto* x = load("data", [&](int k, int i) { return grid->ppAFit[k][i]; });
  grid.reset();
  ppAllExperiments[1] = x;
  x->iExperimentNumber = 1;
  CheckXpTypes();
  x->RescaleToShowAllExperiments();
  bSimAnnealMin = bMarquardLevenbergMin = false;
  pfSed[1] = 5.0f;
  pfDiffCoeff[1] = 5.0f;
  piVarySed[1] = piVaryDiffCoeff[1] = 1;
  w.resize(1120, 800);
  w.Invalidate();
  settle();

  QWidget* canvas = w.centralWidget();
  QImage early, later;
  const QSize resized(1000, 720);
  // Moments of the fit counted in evaluations of the model, which the timer sees between them.
  const int resizeAt = 3, keyAt = 15;
  int ticks = 0, evaluationsAtKey = 0;
  std::vector<std::string> boxes;  // notes shown during the fit, acknowledged as a user would
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      box->accept();
      return;
    }
    if (!bInOptimization) return;
    ++ticks;
    if (early.isNull() && nOptiItTot >= resizeAt) {
      early = canvas->grab().toImage();
      w.resize(resized);  // the user resizes the window while the fit runs
    } else if (!evaluationsAtKey && nOptiItTot >= keyAt) {
      later = canvas->grab().toImage();
      evaluationsAtKey = nOptiItTot;
      QApplication::postEvent(canvas, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
    }
  });
  ticker.start();
  ASSERT_TRUE(w.RunCommand(CM_FITSTART));
  ticker.stop();

  for (const auto& b : boxes) ADD_FAILURE() << "box: " << b;
  ASSERT_GT(evaluationsAtKey, 0) << "the event loop did not turn during the fit (" << ticks << " timer calls)";
  ASSERT_FALSE(early.isNull());
  ASSERT_FALSE(later.isNull());
  EXPECT_EQ(later.size(), canvas->size());
  EXPECT_NE(later.size(), early.size());
  // The data plot is painted at the new size: its scans fill many pixels of the picture.
  auto inked = [](const QImage& img) {
    int n = 0;
    for (int yy = 0; yy < img.height(); yy += 2)
      for (int xx = 0; xx < img.width(); xx += 2) n += img.pixel(xx, yy) != qRgb(255, 255, 255);
    return n;
  };
  EXPECT_GT(inked(early), 2000);
  EXPECT_GT(inked(later), 2000);
  EXPECT_GT(distinctColours(later), 2u);
  // The key ended the fit with the evaluation under way and one more at the best point; a fit
  // to convergence from this start takes many more.
  EXPECT_LE(nOptiItTot, evaluationsAtKey + 2);
  EXPECT_FALSE(bInOptimization);
  EXPECT_FALSE(JUMPOUT);
  EXPECT_NE(pfSed[1], 5.0f);               // the model holds a point the fit reached …
  EXPECT_GT(std::fabs(pfSed[1] - 4.0f), 0.05f);  // … well before the minimum

  piVarySed[1] = piVaryDiffCoeff[1] = 0;
}
