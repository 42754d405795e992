// GUI smoke test on Qt's offscreen platform: the main window shows its picture, runs
// commands, draws transient drawing during a long command, holds input back while polling,
// and shows Qt's boxes and template dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "kit/winutil.h"
#include "platform/gdi/raster.h"
#include "platform/qt/gui.h"
#include "platform/threads.h"
#include "platform/ui/dialog.h"

using namespace plat::gdi;

namespace {
class Content : public plat::WindowContent {
 public:
  Color color = RGB(0, 0, 255);
  int paints = 0, mice = 0, polls = 0;
  bool keySeen = false, visibleAfterClose = false;
  int ch = 0;
  QImage midCommand;
  void Paint(DC& dc, int, int) override {
    ++paints;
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

int argc = 1;
char arg0[] = "test_gui";
char* argv[] = {arg0, nullptr};

plat::qt::GuiApp& App() {
  static plat::qt::GuiApp* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new plat::qt::GuiApp(argc, argv);
  }();
  return *app;
}

Content& TheContent() {
  static Content* c = [] {
    auto* content = new Content;
    App().Start([content](const std::vector<std::string>&) { return std::unique_ptr<plat::WindowContent>(); }, {});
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

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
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
  auto path = std::filesystem::temp_directory_path() / "talvorn_gui_smoke.png";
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
  QTimer::singleShot(50, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(plat::MessageBox("go on?", "QUESTION", plat::MB_YESNO), plat::IDNO);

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
  QTimer::singleShot(50, [] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) return;
    w->findChild<QLineEdit*>()->setText("65000");
    w->findChild<QCheckBox*>()->setChecked(true);
    for (auto* b : w->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  EXPECT_EQ(d.Execute(), plat::IDOK);
  EXPECT_EQ(mw, "65000");
  EXPECT_EQ(fixed, plat::BF_CHECKED);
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
  QTimer::singleShot(50, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::Yes)->click();
  });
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
