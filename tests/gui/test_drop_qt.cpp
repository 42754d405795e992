// Files given to the program's own Qt window: dropped as a file manager drops them, the drop
// reaches the program, which loads the file as an experiment of its kind; and the filters of
// the file dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/isofiles.h"
#include "platform/ui/ui.h"
#include "shell/loadsave.h"
#include "gui_fixture.h"

namespace {

using guitest::App;
using guitest::ProgramWindow;

TEST(DropOnQt, ASurfaceBindingFileDroppedOnTheWindowLoads) {
  // The load names the window after the file; the tests after this one meet the caption of
  // the start again.
  struct KeepCaption {
    QString title = App().Window().windowTitle();
    ~KeepCaption() { App().Window().setWindowTitle(title); }
  } keep;
  ProgramWindow pw("talvorn-guidrop-");
  ASSERT_TRUE(pw.zw);
  auto& w = App().Window();
  const std::string file = (pw.dir / "data" / "surface.surfisotherm").string();
  {
    const int n = 4;
    std::vector<float> ca(n + 1, 2e-6f), cb(n + 1), s(n + 1);
    for (int i = 1; i <= n; ++i) {
      cb[i] = 1e-8f * static_cast<float>(1 << (2 * i));
      s[i] = 100.0f * cb[i] / (cb[i] + 1e-7f);
    }
    std::ofstream(file) << IsothermTableText(n, ca.data(), cb.data(), nullptr, s.data());
  }

  // The user answers what the load asks: OK in the experiment's dialog and in notes, and the
  // experiment file's name offered by the save dialog.
  std::vector<std::string> asked;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m) return;
    if (auto* box = qobject_cast<QMessageBox*>(m)) {
      asked.push_back("box " + box->text().toStdString());
      box->accept();
    } else if (auto* save = qobject_cast<QFileDialog*>(m)) {
      asked.push_back("save");
      save->selectFile(QString::fromStdString(file + ".xp"));
      static_cast<QDialog*>(save)->accept();  // the Save button
    } else if (auto* d = qobject_cast<QDialog*>(m)) {
      asked.push_back("dialog " + d->windowTitle().toStdString());
      for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == "OK") {
          b->click();
          break;
        }
    }
  });
  answer.start();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  answer.stop();
  guitest::settle();

  ASSERT_NE(ppAllExperiments, nullptr);
  ASSERT_NE(ppAllExperiments[1], nullptr) << ::testing::PrintToString(asked);
  const CExperiment& x = *ppAllExperiments[1];
  EXPECT_EQ(x.ExperimentType, SURFBIND);
  EXPECT_EQ(x.NFILES, 1);
  EXPECT_EQ(x.NDAT[1], 4);
  EXPECT_FLOAT_EQ(x.xExtinctionCoeffA, 2.0f);  // the surface concentration of A in the file
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked.front().rfind("dialog", 0), 0u) << asked.front();
  EXPECT_EQ(asked.back(), "save");
  EXPECT_TRUE(std::filesystem::exists(file + ".xp"));
}

// The open dialog of each kind lists its filters as the user reads them: the description with
// its patterns once, and a description that names its patterns in its own way shows the
// patterns that the dialog applies.
TEST(DropOnQt, OpenDialogFiltersShowTheirPatternsOnce) {
  App();
  QStringList shown;
  guitest::AnswerDialog<QFileDialog> cancel("the open dialog", [&](QFileDialog* d) {
    shown = d->nameFilters();
    d->reject();
  });
  plat::OpenFileRequest req;
  req.title = "select files";
  req.filters = LoadFileFilters(ISOTHERM);
  req.filters.insert(req.filters.end(), LoadFileFilters(SEDVELOCITY).begin(),
                     LoadFileFilters(SEDVELOCITY).begin() + 2);
  EXPECT_TRUE(plat::backend().openFileDialog(req).empty());
  EXPECT_EQ(shown.join(" | ").toStdString(),
            "Isotherm Files (*.isotherm) | All Files (*.*) | All AUC Files (*.IP* *.R* *.F*) | "
            "AUC Interference Files (*.IP*)");
}

}  // namespace
