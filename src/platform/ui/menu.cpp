/*
 * Finds and edits items of a menu tree in place by command id. Searches go depth first in menu
 * order and stop at the first Command with the id, so a later duplicate is not reached. Inserting
 * or removing shifts the items of the list concerned, so a pointer from find must not be kept
 * across either. The accelerator lookup works on its own table, apart from the tree.
 */
#include "platform/ui/menu.h"

namespace plat {

namespace {
MenuItem* findIn(std::vector<MenuItem>& items, int id) {
  for (auto& it : items) {
    // The kind is tested as well as the id because separators and popups keep the default id 0 and
    // must not match a search for 0.
    if (it.kind == MenuItem::Kind::Command && it.id == id) return &it;
    if (it.kind == MenuItem::Kind::Popup)
      if (MenuItem* f = findIn(it.items, id)) return f;
  }
  return nullptr;
}

// The container holding the item with `id`, and its position.
std::vector<MenuItem>* ownerOf(std::vector<MenuItem>& items, int id, std::size_t& pos) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    // `pos` is written only on a match and indexes the returned list, not the whole tree.
    if (items[i].kind == MenuItem::Kind::Command && items[i].id == id) {
      pos = i;
      return &items;
    }
    if (items[i].kind == MenuItem::Kind::Popup)
      if (auto* o = ownerOf(items[i].items, id, pos)) return o;
  }
  return nullptr;
}

// Appends to `ids` and adds to `seps` without resetting them, so the recursion accumulates;
// callers start with both empty.
void collect(const std::vector<MenuItem>& items, std::vector<int>& ids, int& seps) {
  for (auto& it : items) {
    if (it.kind == MenuItem::Kind::Command) ids.push_back(it.id);
    if (it.kind == MenuItem::Kind::Separator) ++seps;
    if (it.kind == MenuItem::Kind::Popup) collect(it.items, ids, seps);
  }
}
}  // namespace

MenuItem* MenuBar::find(int id) { return findIn(popups, id); }
// The cast lets both overloads share one search; findIn only reads, and the result is const again.
const MenuItem* MenuBar::find(int id) const { return findIn(const_cast<std::vector<MenuItem>&>(popups), id); }

bool MenuBar::check(int id, bool on) {
  MenuItem* m = find(id);
  if (!m) return false;
  m->checked = on;
  return true;
}

bool MenuBar::enable(int id, bool on) {
  MenuItem* m = find(id);
  if (!m) return false;
  m->grayed = !on;
  return true;
}

bool MenuBar::insertBefore(int beforeId, const MenuItem& item) {
  std::size_t pos = 0;
  auto* owner = ownerOf(popups, beforeId, pos);
  if (!owner) return false;
  // With ids 10, 20 in a popup and `beforeId` 20, `pos` is 1 and the item lands between them.
  owner->insert(owner->begin() + static_cast<std::ptrdiff_t>(pos), item);
  return true;
}

bool MenuBar::remove(int id) {
  std::size_t pos = 0;
  auto* owner = ownerOf(popups, id, pos);
  if (!owner) return false;
  owner->erase(owner->begin() + static_cast<std::ptrdiff_t>(pos));
  return true;
}

std::vector<int> MenuBar::commandIds() const {
  std::vector<int> ids;
  int seps = 0;
  collect(popups, ids, seps);
  return ids;
}

int MenuBar::separatorCount() const {
  std::vector<int> ids;
  int seps = 0;
  collect(popups, ids, seps);
  return seps;
}

int AcceleratorTable::lookup(const std::string& key, bool ctrl, bool alt, bool shift) const {
  // Modifiers must match exactly: Ctrl+Shift+C does not fire an entry for Ctrl+C. The first
  // matching entry wins.
  for (auto& a : entries)
    if (a.key == key && a.ctrl == ctrl && a.alt == alt && a.shift == shift) return a.id;
  return 0;
}

}  // namespace plat
