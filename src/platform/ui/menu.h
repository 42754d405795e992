// Menus and accelerator tables as data, with the run-time operations the system performs on
// them (check, enable/grey, insert before an id, delete by id, switch the whole bar).
#pragma once

#include <string>
#include <vector>

namespace plat {

struct MenuItem {
  enum class Kind { Command, Separator, Popup };
  Kind kind = Kind::Command;
  std::string text;              // with '&' mnemonics and an optional "\t" accelerator text
  int id = 0;                    // command id (Command items)
  bool checked = false;
  bool grayed = false;
  std::vector<MenuItem> items;   // Popup items

  static MenuItem command(std::string text, int id) {
    MenuItem m;
    m.text = std::move(text);
    m.id = id;
    return m;
  }
  static MenuItem separator() {
    MenuItem m;
    m.kind = Kind::Separator;
    return m;
  }
  static MenuItem popup(std::string text, std::vector<MenuItem> items) {
    MenuItem m;
    m.kind = Kind::Popup;
    m.text = std::move(text);
    m.items = std::move(items);
    return m;
  }
};

// A menu bar: top-level popups, identified by a resource name ("MENU_1").
struct MenuBar {
  std::string name;
  std::vector<MenuItem> popups;

  MenuItem* find(int id);
  const MenuItem* find(int id) const;
  // Run-time operations; each returns false when no item has the id.
  bool check(int id, bool on);
  bool enable(int id, bool on);
  // Inserts `item` before the item with id `beforeId` in the same popup.
  bool insertBefore(int beforeId, const MenuItem& item);
  bool remove(int id);
  // Every command id, in menu order (submenus included).
  std::vector<int> commandIds() const;
  int separatorCount() const;
};

// One accelerator: a key with modifiers mapped to a command id. `key` is an upper-case
// letter, a digit, or a named key ("F1", "Delete", "Left" ...).
struct Accelerator {
  std::string key;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  int id = 0;
};

struct AcceleratorTable {
  int resourceId = 0;
  std::vector<Accelerator> entries;
  // The command id bound to a key, or 0.
  int lookup(const std::string& key, bool ctrl, bool alt, bool shift) const;
};

}  // namespace plat
