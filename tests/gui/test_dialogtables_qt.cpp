// The table templates on Qt: every control given a cell stands in that cell of its table's
// grid (one grid per table), headings included; the pictures are kept for the reader.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>
#include <string>

#include "gui_fixture.h"
#include "platform/ui/dialog.h"
#include "resources/flotemplates.h"
#include "resources/lammtemplate.h"
#include "resources/mcdtemplates.h"
#include "resources/mwltemplates.h"

namespace {

// The grid that holds `w` and the cell it stands in (row, column, column span).
QGridLayout* GridOf(QWidget* w, int& row, int& column, int& span) {
  // A widget without a parent, or whose parent is laid out by something other than a grid, gives
  // null here, since qobject_cast passes null through.
  auto* grid = w->parentWidget() ? qobject_cast<QGridLayout*>(w->parentWidget()->layout()) : nullptr;
  const int index = grid ? grid->indexOf(w) : -1;
  // On this return the out parameters keep the caller's values, so they mean something only when
  // the result is not null.
  if (index < 0) return nullptr;
  int rows = 0;
  grid->getItemPosition(index, &row, &column, &rows, &span);
  return grid;
}

// An edit, or any other widget that is neither label nor button, gives an empty string, and so
// does a null pointer.
QString TextOf(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return {};
}

// A widget that spans several cells is returned for each cell it covers, so a heading over columns
// 1 and 2 is found from both. An empty cell gives null.
QWidget* At(QGridLayout* g, int row, int column) {
  QLayoutItem* item = g->itemAtPosition(row, column);
  return item ? item->widget() : nullptr;
}

// The edit a reader finds by its labels alone: in the table that shows `table` somewhere, the
// row named `row` (column 0) and the column under the heading `heading` (the first edit of the
// row when there is no heading).
QLineEdit* FieldByLabels(QWidget* dialog, const QString& table, const QString& row, const QString& heading) {
  // The search covers nested frames too, and goes on to the next grid when a matching one has no
  // suitable edit.
  for (auto* frame : dialog->findChildren<QWidget*>()) {
    auto* g = qobject_cast<QGridLayout*>(frame->layout());
    if (!g || frame->findChildren<QWidget*>().empty()) continue;
    bool inTable = false;
    int r = -1;
    // The whole grid is scanned without an early exit, because the table's text may stand below or
    // beside the row; if a row name occurs twice, the lower row wins.
    for (int i = 0; i < g->rowCount(); ++i)
      for (int j = 0; j < g->columnCount(); ++j)
        if (QWidget* x = At(g, i, j)) {
          // Any cell's text can identify the table, even another row's name: "times [sec]" picks
          // out the table in which "fluorophore #3" is then the row.
          inTable = inTable || TextOf(x) == table;
          if (j == 0 && TextOf(x) == row) r = i;
        }
    if (!inTable || r < 0) continue;
    // Column 0 holds the row names, so the edits are looked for from column 1.
    for (int j = 1; j < g->columnCount(); ++j) {
      bool headed = heading.isEmpty();
      // Only rows above the found one can head it, at any distance. A hidden label does not count,
      // since a reader would not see it.
      for (int i = 0; i < r && !headed; ++i) {
        QWidget* x = At(g, i, j);
        headed = x && qobject_cast<QLabel*>(x) && x->isVisible() && TextOf(x) == heading;
      }
      if (auto* e = qobject_cast<QLineEdit*>(At(g, r, j)); headed && e && e->isVisible()) return e;
    }
  }
  return nullptr;
}

}  // namespace

TEST(DialogTablesQt, ControlsStandInTheCellsTheTemplateGives) {
  guitest::App();
  for (const plat::DialogTemplate* t : {&MultiWLDialogTemplate(1), &MultiWLDialogTemplate(2), &MultiWLDialogTemplate(3),
                                        &MonoChromFloDialogTemplate(), &MCDLocalDialogTemplate(),
                                        &MCDPriorDialogTemplate(), &LammDialogTemplate()}) {
    plat::Dialog d(*t);
    int placed = 0, wrong = 0;
    std::string firstWrong;
    bool shown = false;
    // The answer is set up before Execute, which runs the dialog; the checks happen while it is on
    // screen, and the click on Cancel at their end closes it.
    guitest::AnswerDialog<> cancel("dialog " + std::to_string(t->id), [&](QWidget* w) {
      shown = true;
      std::map<int, QGridLayout*> gridOf;  // table -> its grid
      std::map<QGridLayout*, int> tableOf;
      // Every mismatch is counted, but only the first is described, to keep the failure message
      // short.
      auto note = [&](const plat::ControlTemplate& c, const std::string& what) {
        ++wrong;
        if (firstWrong.empty()) firstWrong = std::to_string(c.id) + " \"" + c.text + "\": " + what;
      };
      for (const plat::ControlTemplate& c : t->controls) {
        // A negative row or column marks a control without a cell; push buttons are left out
        // wherever they are.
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
        // A template span of 0 means one column, so it is compared as 1.
        if (row != c.row || column != c.column || span != std::max(1, c.span)) note(c, "in another cell");
        // emplace keeps the first pairing, and the two maps check both directions. If block 1 came
        // first in a grid and block 2 turns up in the same one, gridOf agrees but tableOf still
        // says 1, which is reported.
        auto [g, fresh] = gridOf.emplace(c.block, grid);
        auto [b, freshTable] = tableOf.emplace(grid, c.block);
        if (g->second != grid || b->second != c.block) note(c, "in another table's grid");
        if (x->isVisibleTo(w) != c.visible) note(c, "shown when it should be hidden, or the reverse");
      }
      // Whatever stands in a label's cell of its table's grid shows the label's text.
      for (const plat::ControlTemplate& c : t->controls) {
        if (c.id != 0 || c.row < 0 || c.column < 0 || c.kind != plat::ControlKind::Static) continue;
        // The count test keeps operator[] from inserting a null grid for a table in which no
        // control with an id was found; its labels are then reported as missing.
        QLayoutItem* item = gridOf.count(c.block) ? gridOf[c.block]->itemAtPosition(c.row, c.column) : nullptr;
        QWidget* x = item ? item->widget() : nullptr;
        if (!x || TextOf(x).toStdString() != c.text) note(c, "no such label in its cell");
      }
      // Grabbing the scroll area's inner widget puts the rows scrolled out of view into the
      // picture as well.
      QWidget* shownPart = w;
      if (auto* area = w->findChild<QScrollArea*>(); area && area->widget()) shownPart = area->widget();
      const char* build = std::getenv("TALVORN_BUILD_DIR");
      shownPart->grab().toImage().save(
          QString::fromStdString(std::string(build ? build : ".") + "/dialog_" + std::to_string(t->id) + "_table.png"));
      guitest::ClickButton(w, "Cancel");
    });
    EXPECT_EQ(d.Execute(), plat::IDCANCEL) << t->id;
    ASSERT_TRUE(shown) << t->id;
    // Without a minimum, a template that gave no cells would pass with nothing checked.
    EXPECT_GT(placed, 30) << t->id;
    EXPECT_EQ(wrong, 0) << t->id << ": " << firstWrong;
  }
}

// Filled in from the labels alone: the edit found under a row name and a column heading (the
// words the dialog shows) is the field of the record that the two words mean.
TEST(DialogTablesQt, FieldsFoundByTheirLabelsAreTheFieldsTheyName) {
  guitest::App();
  struct Case {
    const char* table;
    const char* row;
    const char* heading;
    int id;
  };
  // The labels count from 1 and the id arguments from 0: "fluorophore #3" with "recovery #4
  // [fract]" is FloRecoveryLevelId(2, 3). An empty heading takes the first visible edit of the
  // row.
  const std::vector<std::pair<const plat::DialogTemplate*, std::vector<Case>>> dialogs = {
      {&MultiWLDialogTemplate(2),
       {{"species 1", "species 2", "xt wl 2", MWLDiscExtId(1, 1)},
        {"species 1", "species 7", "s", MWLSId(6)},
        {"chromophore #1", "chromophore #2", "xt wl 1", MWLChromoId(1, 0)},
        {"segment 2", "spectrum 2", "xt1/chr1", kMWLContExtId[1][1][0]},
        {"segment 3", "segment 3", "frictional ratio", kMCDFF0Id[2]},
        {"total chromophore #2 [uM]", "total chromophore #2 [uM]", "", kMWLTotalId[1]}}},
      {&MonoChromFloDialogTemplate(),
       {{"fluorophore #2", "fluorophore #2", "rate constant [1/hour]", FloRateId(1)},
        {"fluorophore #1", "fluorophore #1", "steady state [fract}", kFloSteadyStateId[0]},
        {"times [sec]", "times [sec]", "recovery #3 [fract]", kFloResetTimeId[2]},
        {"times [sec]", "fluorophore #3", "recovery #4 [fract]", FloRecoveryLevelId(2, 3)},
        {"times [sec]", "fluorophore #2", "recovery #1 \n[fract 1= 100%]", FloRecoveryLevelId(1, 0)},
        {"species 1 (*)", "species 3", "fluo#2", MWLDiscExtId(2, 1)},
        {"segment 3", "signal 2", "fluoro 3", kMWLContExtId[2][1][2]},
        {"laser drift [%/hour]", "cone diameter [cm]", "", kFloConeId},
        {"laser drift [%/hour]", "convolution radius  [cm]", "", kFloConvolutionId}}}};
  for (const auto& [t, cases] : dialogs) {
    plat::Dialog d(*t);
    // Sized once, before TransferEdit is given the addresses of its elements; growing it later
    // would move them.
    std::vector<std::string> fields(cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) d.TransferEdit(cases[k].id, &fields[k]);
    std::vector<bool> found(cases.size(), false);
    guitest::AnswerDialog<> ok("dialog " + std::to_string(t->id), [&](QWidget* w) {
      for (std::size_t k = 0; k < cases.size(); ++k)
        if (QLineEdit* e = FieldByLabels(w, cases[k].table, cases[k].row, cases[k].heading)) {
          found[k] = true;
          // Each case types its own number, 1.5, 2.5 and so on, so a value that lands in another
          // case's field shows up in the comparison after OK.
          e->setText(QString::number(k + 1) + ".5");
        }
      guitest::ClickButton(w, "OK");
    });
    EXPECT_EQ(d.Execute(), plat::IDOK) << t->id;
    for (std::size_t k = 0; k < cases.size(); ++k) {
      EXPECT_TRUE(found[k]) << t->id << " " << cases[k].row << " / " << cases[k].heading;
      EXPECT_EQ(fields[k], std::to_string(k + 1) + ".5") << t->id << " " << cases[k].row << " / " << cases[k].heading;
    }
  }
}
