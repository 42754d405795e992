/*
 * Checks the two menu resources, their accelerator tables and the window's response table, first
 * each by itself and then against one another. The menu trees are walked recursively to count
 * entries and collect check marks, while command ids are gathered into sets for comparison. The
 * last test joins all three sources: an id offered by a menu or an accelerator must be bound in
 * the response table, and bound ids outside the full menu are sorted by whether something can
 * still send them.
 */
#include <algorithm>
#include <functional>
#include <set>

#include "resources/menus.h"
#include "shell_fixture.h"

namespace {

struct Counts {
  int barPopups = 0, subPopups = 0, commands = 0, separators = 0, barCommands = 0;
};

// Adds to the caller's totals without resetting them, so each menu needs a fresh Counts. A command
// directly on the bar raises both commands and barCommands.
void CountItems(const std::vector<plat::MenuItem>& items, bool bar, Counts& c) {
  for (const auto& it : items) {
    switch (it.kind) {
      case plat::MenuItem::Kind::Popup:
        (bar ? c.barPopups : c.subPopups)++;
        // Passing false makes popups at any deeper level count as subPopups.
        CountItems(it.items, false, c);
        break;
      case plat::MenuItem::Kind::Separator: c.separators++; break;
      case plat::MenuItem::Kind::Command:
        c.commands++;
        if (bar) c.barCommands++;
        break;
    }
  }
}

// The set drops duplicates, so a size equal to the counted commands shows that no id occurs twice.
std::set<int> Ids(const plat::MenuBar& m) {
  auto v = m.commandIds();
  return {v.begin(), v.end()};
}

}  // namespace

TEST(Menus, ResourceCounts) {
  struct Row {
    plat::MenuBar bar;
    int barPopups, subPopups, commands, separators, barCommands;
  } rows[] = {{LoadMenuMENU1(), 13, 6, 158, 40, 2}, {LoadMenuMQUBEN(), 9, 3, 78, 17, 3}};
  for (const Row& r : rows) {
    Counts c;
    CountItems(r.bar.popups, true, c);
    EXPECT_EQ(c.barPopups, r.barPopups) << r.bar.name;
    EXPECT_EQ(c.subPopups, r.subPopups) << r.bar.name;
    EXPECT_EQ(c.commands, r.commands) << r.bar.name;
    EXPECT_EQ(c.separators, r.separators) << r.bar.name;
    EXPECT_EQ(c.barCommands, r.barCommands) << r.bar.name;
    EXPECT_EQ(Ids(r.bar).size(), static_cast<std::size_t>(r.commands)) << "ids are distinct";
    EXPECT_EQ(r.bar.popups.back().text, "&Help") << "Help sits at the right end";
  }
  EXPECT_EQ(LoadMenuMENU1().popups.size() + 0, 15u);  // 13 popups and 2 commands on the bar
}

TEST(Menus, ResourceCheckMarksAndShortcutLabels) {
  const plat::MenuBar m = LoadMenuMENU1();
  std::set<int> checked;
  // The lambda calls itself through the named std::function, captured by reference; an auto
  // variable could not be used in its own initializer.
  std::function<void(const std::vector<plat::MenuItem>&)> walk = [&](const auto& items) {
    for (const auto& it : items) {
      if (it.kind == plat::MenuItem::Kind::Command && it.checked) checked.insert(it.id);
      if (it.kind == plat::MenuItem::Kind::Popup) walk(it.items);
    }
  };
  walk(m.popups);
  EXPECT_EQ(checked, (std::set<int>{971, 232, 209, 671, 343, 247, 600, 217, 959}));
  // The Lamm options are reached with Alt+G (Ctrl+G runs the GUSSI export), as the label shows.
  EXPECT_EQ(m.find(711)->text, "Lamm Equation Options\tAlt+G");
  EXPECT_TRUE(LoadMenuMQUBEN().find(959)->checked);
}

TEST(Menus, AcceleratorTables) {
  const plat::AcceleratorTable a = LoadAccelerators(IDA_MENU1), q = LoadAccelerators(IDA_MQUBEN);
  EXPECT_EQ(a.entries.size(), 20u);
  EXPECT_EQ(q.entries.size(), 13u);
  EXPECT_EQ(q.entries.back().id, 525) << "Ctrl+X is the last entry";
  struct Row {
    const char* key;
    bool ctrl, alt;
    int full, quben;
  } rows[] = {{"G", true, false, 594, 594}, {"G", false, true, 711, 0}, {"M", false, true, 134, 0},
              {"X", true, false, 525, 525}, {"V", true, false, 965, 0}, {"T", true, false, 963, 963},
              {"Z", true, false, 0, 0}};
  // Modifiers select the entry: with G the full table gives 594 for Ctrl and 711 for Alt, the
  // other table 594 and 0.
  for (const Row& r : rows) {
    EXPECT_EQ(a.lookup(r.key, r.ctrl, r.alt, false), r.full) << r.key;
    EXPECT_EQ(q.lookup(r.key, r.ctrl, r.alt, false), r.quben) << r.key;
  }
}

TEST(Menus, ResponseTableBindsEveryCommand) {
  const auto& table = ZEZIWindow::ResponseTable();
  std::set<int> bound;
  for (const auto& e : table) bound.insert(e.id);
  ASSERT_EQ(table.size(), 203u);
  // Equal table and set sizes prove that no id is bound twice.
  ASSERT_EQ(bound.size(), 203u);

  const std::set<int> full = Ids(LoadMenuMENU1()), quben = Ids(LoadMenuMQUBEN());
  for (int id : full) EXPECT_TRUE(bound.count(id)) << id;
  for (int id : quben) EXPECT_TRUE(bound.count(id)) << id;
  std::set<int> accel;
  for (int t : {IDA_MENU1, IDA_MQUBEN})
    for (const auto& e : LoadAccelerators(t).entries) {
      accel.insert(e.id);
      EXPECT_TRUE(bound.count(e.id)) << e.id;
    }

  // 45 ids beyond "MENU_1"; 16 of them can be sent by the ITC-only menu, an accelerator or a
  // run-time insertion, the other 29 by nothing.
  const std::set<int> inserted = {128, 129, 165, 333, 526, 551, 566, 567, 568, 569, 575, 713, 806};
  int outside = 0, sendable = 0;
  std::set<int> boundOnly;
  // Each id outside the full menu is counted once, even if several sources send it. For example,
  // 132 raises outside, matches none of the three sets and lands in boundOnly.
  for (int id : bound) {
    if (full.count(id)) continue;
    ++outside;
    if (quben.count(id) || accel.count(id) || inserted.count(id))
      ++sendable;
    else
      boundOnly.insert(id);
  }
  EXPECT_EQ(outside, 45);
  EXPECT_EQ(sendable, 16);
  EXPECT_EQ(boundOnly, (std::set<int>{132, 199, 214, 216, 233, 234, 248, 265, 350, 499,
                                      520, 527, 529, 530, 531, 532, 533, 534, 535, 537,
                                      538, 544, 545, 580, 582, 583, 687, 688, 817}));
}
