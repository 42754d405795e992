// The experiment dialogs on Qt, whose controls flow line by line without table cells: a reader
// tells what each control belongs to by the line it stands on. The pictures are kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QRadioButton>
#include <QScrollArea>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "platform/ui/dialog.h"
#include "resources/xptemplates.h"

namespace {

// The grid of the dialog that holds `w`, and its line there.
QGridLayout* FlowGridOf(QWidget* dialog, QWidget* w, int& line) {
  for (auto* g : dialog->findChildren<QGridLayout*>()) {
    const int index = g->indexOf(w);
    if (index < 0) continue;
    int column = 0, rows = 0, columns = 0;
    g->getItemPosition(index, &line, &column, &rows, &columns);
    return g;
  }
  return nullptr;
}

// The shown widgets on line `line` of `g` other than `w`.
std::vector<QWidget*> FlowNeighbours(QGridLayout* g, int line, QWidget* w) {
  std::vector<QWidget*> out;
  for (int col = 0; col < g->columnCount(); ++col)
    if (QLayoutItem* item = g->itemAtPosition(line, col); item && item->widget() && item->widget() != w &&
                                                           !item->widget()->isHidden())
      out.push_back(item->widget());
  return out;
}

bool BlankLabel(QWidget* x) {
  auto* l = qobject_cast<QLabel*>(x);
  return l && l->text().isEmpty();
}

}  // namespace

// Every experiment template (the titration dialog 573 with its 129 controls among them): a radio
// button shares its line only with buttons of its own group, a group's lines are not broken by
// other fields, and an edit shares its line only with its own label and the check box the
// template pairs with it.
TEST(DialogFlowQt, RadioGroupsAndFieldsKeepLinesOfTheirOwn) {
  guitest::App();
  for (int id : XPDialogTemplateIds()) {
    const plat::DialogTemplate t = XPDialogTemplate(id);
    plat::Dialog d(t);
    std::vector<std::string> faults;
    int radios = 0, edits = 0;
    bool shown = false;
    guitest::AnswerDialog<> cancel("dialog " + std::to_string(id), [&](QWidget* w) {
      shown = true;
      auto name = [&](QWidget* x) {
        if (auto* l = qobject_cast<QLabel*>(x)) return "label \"" + l->text().toStdString() + "\"";
        if (auto* b = qobject_cast<QAbstractButton*>(x)) return "\"" + b->text().toStdString() + "\"";
        return x->objectName().toStdString();
      };
      std::map<QButtonGroup*, std::set<int>> groupLines;
      std::map<QGridLayout*, std::map<int, std::vector<QWidget*>>> others;  // not radio buttons
      for (std::size_t k = 0; k < t.controls.size(); ++k) {
        const plat::ControlTemplate& c = t.controls[k];
        if (!c.visible || c.kind == plat::ControlKind::PushButton) continue;
        QWidget* x = w->findChild<QWidget*>(QString("control%1").arg(c.id));
        int line = -1;
        QGridLayout* g = x ? FlowGridOf(w, x, line) : nullptr;
        if (!g) {
          faults.push_back(std::to_string(c.id) + " is in no grid");
          continue;
        }
        const std::vector<QWidget*> near = FlowNeighbours(g, line, x);
        if (auto* r = qobject_cast<QRadioButton*>(x)) {
          ++radios;
          groupLines[r->group()].insert(line);
          for (QWidget* o : near) {
            auto* other = qobject_cast<QRadioButton*>(o);
            if (!BlankLabel(o) && !(other && other->group() == r->group()))
              faults.push_back(name(x) + " shares its line with " + name(o));
          }
        } else if (qobject_cast<QLineEdit*>(x)) {
          ++edits;
          const std::string label = XPFieldLabel(id, c.id);
          const bool pairedCheck = k + 1 < t.controls.size() && t.controls[k + 1].kind == plat::ControlKind::CheckBox;
          bool named = label.empty();
          for (QWidget* o : near) {
            auto* l = qobject_cast<QLabel*>(o);
            if (l && l->text().toStdString() == label) named = true;
            else if (!(pairedCheck && o->objectName() == QString("control%1").arg(t.controls[k + 1].id)))
              faults.push_back("edit " + std::to_string(c.id) + " (" + label + ") shares its line with " + name(o));
          }
          if (!named) faults.push_back("edit " + std::to_string(c.id) + " stands without its label \"" + label + "\"");
        }
        if (!qobject_cast<QRadioButton*>(x) && !BlankLabel(x)) others[g][line].push_back(x);
      }
      // A group's lines stand together: nothing but its captions between its first and last.
      for (const auto& [group, lines] : groupLines) {
        if (group->buttons().empty()) continue;
        int at = -1;
        QGridLayout* g = FlowGridOf(w, group->buttons().front(), at);
        for (int line = *lines.begin(); g && line <= *lines.rbegin(); ++line)
          for (QWidget* o : others[g][line])
            if (!qobject_cast<QLabel*>(o))
              faults.push_back(name(o) + " breaks the group of " + name(group->buttons().front()));
      }
      QWidget* shownPart = w;
      if (auto* area = w->findChild<QScrollArea*>(); area && area->widget()) shownPart = area->widget();
      const char* build = std::getenv("TALVORN_BUILD_DIR");
      shownPart->grab().toImage().save(
          QString::fromStdString(std::string(build ? build : ".") + "/flow_" + std::to_string(id) + ".png"));
      guitest::ClickButton(w, "Cancel");
    });
    EXPECT_EQ(d.Execute(), plat::IDCANCEL) << id;
    ASSERT_TRUE(shown) << id;
    EXPECT_GT(edits, 0) << id;
    if (id == 573) EXPECT_GE(radios, 20);
    EXPECT_TRUE(faults.empty()) << id << ": " << faults.size() << " faults, first: " << (faults.empty() ? std::string() : faults.front());
  }
}
