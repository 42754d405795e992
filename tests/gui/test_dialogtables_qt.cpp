// The table templates on Qt: every control given a cell stands in that cell of its table's
// grid (one grid per table), headings included; the pictures are kept for the reader.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <cstdlib>
#include <map>
#include <string>

#include "gui_fixture.h"
#include "platform/ui/dialog.h"
#include "resources/flotemplates.h"
#include "resources/mcdtemplates.h"
#include "resources/mwltemplates.h"

namespace {

// The grid that holds `w` and the cell it stands in (row, column, column span).
QGridLayout* GridOf(QWidget* w, int& row, int& column, int& span) {
  auto* grid = w->parentWidget() ? qobject_cast<QGridLayout*>(w->parentWidget()->layout()) : nullptr;
  const int index = grid ? grid->indexOf(w) : -1;
  if (index < 0) return nullptr;
  int rows = 0;
  grid->getItemPosition(index, &row, &column, &rows, &span);
  return grid;
}

QString TextOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return {};
}

}  // namespace

TEST(DialogTablesQt, ControlsStandInTheCellsTheTemplateGives) {
  guitest::App();
  for (const plat::DialogTemplate* t : {&MultiWLDialogTemplate(1), &MultiWLDialogTemplate(2), &MultiWLDialogTemplate(3),
                                        &MonoChromFloDialogTemplate(), &MCDLocalDialogTemplate(),
                                        &MCDPriorDialogTemplate()}) {
    plat::Dialog d(*t);
    int placed = 0, wrong = 0;
    std::string firstWrong;
    bool shown = false;
    QTimer::singleShot(100, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w) return;
      shown = true;
      std::map<int, QGridLayout*> gridOf;  // table -> its grid
      std::map<QGridLayout*, int> tableOf;
      auto note = [&](const plat::ControlTemplate& c, const std::string& what) {
        ++wrong;
        if (firstWrong.empty()) firstWrong = std::to_string(c.id) + " \"" + c.text + "\": " + what;
      };
      for (const plat::ControlTemplate& c : t->controls) {
        if (c.row < 0 || c.column < 0 || c.kind == plat::ControlKind::PushButton) continue;
        ++placed;
        if (c.id == 0) continue;  // the labels, once the grids are known
        QWidget* x = w->findChild<QWidget*>(QString("control%1").arg(c.id));
        int row = -1, column = -1, span = 0;
        QGridLayout* grid = x ? GridOf(x, row, column, span) : nullptr;
        if (!grid) {
          note(c, "not in a grid");
          continue;
        }
        if (row != c.row || column != c.column || span != std::max(1, c.span)) note(c, "in another cell");
        auto [g, fresh] = gridOf.emplace(c.block, grid);
        auto [b, freshTable] = tableOf.emplace(grid, c.block);
        if (g->second != grid || b->second != c.block) note(c, "in another table's grid");
        if (x->isVisibleTo(w) != c.visible) note(c, "shown when it should be hidden, or the reverse");
      }
      // Whatever stands in a label's cell of its table's grid shows the label's text.
      for (const plat::ControlTemplate& c : t->controls) {
        if (c.id != 0 || c.row < 0 || c.column < 0 || c.kind != plat::ControlKind::Static) continue;
        QLayoutItem* item = gridOf.count(c.block) ? gridOf[c.block]->itemAtPosition(c.row, c.column) : nullptr;
        QWidget* x = item ? item->widget() : nullptr;
        if (!x || TextOf(x).toStdString() != c.text) note(c, "no such label in its cell");
      }
      QWidget* shownPart = w;
      if (auto* area = w->findChild<QScrollArea*>(); area && area->widget()) shownPart = area->widget();
      const char* build = std::getenv("TALVORN_BUILD_DIR");
      shownPart->grab().toImage().save(
          QString::fromStdString(std::string(build ? build : ".") + "/dialog_" + std::to_string(t->id) + "_table.png"));
      for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == "Cancel") b->click();
    });
    QTimer::singleShot(10000, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    EXPECT_EQ(d.Execute(), plat::IDCANCEL) << t->id;
    ASSERT_TRUE(shown) << t->id;
    EXPECT_GT(placed, 30) << t->id;
    EXPECT_EQ(wrong, 0) << t->id << ": " << firstWrong;
  }
}
