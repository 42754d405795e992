// The large parameter dialogs read as tables: every shown edit and box has a cell of its own
// and is named by its caption, the label beside it, or its row's name with a column heading.
#include <gtest/gtest.h>

#include "common/tablecheck.h"
#include "resources/flotemplates.h"
#include "resources/lammtemplate.h"
#include "resources/mcdtemplates.h"
#include "resources/mwltemplates.h"

namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace

TEST(DialogTables, ParameterDialogsLaidOutAsTables) {
  for (const plat::DialogTemplate* t :
       {&MultiWLDialogTemplate(1), &MultiWLDialogTemplate(2), &MultiWLDialogTemplate(3), &MonoChromFloDialogTemplate(),
        &MCDGlobalDialogTemplate(), &MCDLocalDialogTemplate(), &MCDPriorDialogTemplate(), &LammDialogTemplate()}) {
    const std::vector<std::string> faults = tablecheck::Faults(*t);
    EXPECT_TRUE(faults.empty()) << t->id << "\n" << Join(faults);
    // Hidden fields keep a cell too, so a dialog that shows them later has a place for them.
    for (const plat::ControlTemplate& c : t->controls)
      if (tablecheck::isField(c)) EXPECT_TRUE(c.row >= 0 && c.column >= 0) << t->id << " " << c.id;
  }
}

// The check itself: a field without a cell, one sharing a cell, and one under a heading in a
// row without a name are each reported; a row name with a heading, or a label beside, suffice.
TEST(DialogTables, TheCheckFindsUnnamedAndStackedFields) {
  using plat::ControlKind;
  auto at = [](plat::ControlTemplate c, int row, int column, int span = 1) {
    c.row = row;
    c.column = column;
    c.span = span;
    return c;
  };
  plat::DialogTemplate t{1, "t", {}};
  t.controls = {at({0, ControlKind::Static, "xt wl 1", true, false, 0}, 0, 1, 2),
                at({0, ControlKind::Static, "chromophore #1", true, false, 0}, 1, 0),
                at({10, ControlKind::CheckBox, "", true, false, 0}, 1, 1),
                at({11, ControlKind::Edit, "", true, false, 0}, 1, 2),
                at({12, ControlKind::Edit, "", true, false, 0}, 2, 2)};
  EXPECT_EQ(Join(tablecheck::Faults(t)), "id 12 \"\": is named by no label, box or heading\n");
  t.controls.push_back(at({0, ControlKind::Static, "to", true, false, 0}, 2, 1));
  t.controls.push_back(at({13, ControlKind::Edit, "", true, false, 0}, 2, 2));
  t.controls.push_back({14, ControlKind::CheckBox, "normalize", true, false, 0});
  EXPECT_EQ(Join(tablecheck::Faults(t)),
            "id 13 \"\": shares its cell with id 12 \"\"\n"
            "id 14 \"normalize\": has no cell\n");
}
