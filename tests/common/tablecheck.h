// What a reader needs to fill in a dialog laid out as tables: every shown field has a cell of
// its own, and a text names it: its own caption (a check box), the label or captioned box
// just left of it, or the name of its row (column 0) together with a heading above it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace tablecheck {

inline bool isField(const plat::ControlTemplate& c) {
  return c.kind != plat::ControlKind::Static && c.kind != plat::ControlKind::PushButton;
}
inline bool isButtonBox(const plat::ControlTemplate& c) {
  return c.kind == plat::ControlKind::CheckBox || c.kind == plat::ControlKind::RadioButton;
}
// A text that names what stands beside or below it.
inline bool names(const plat::ControlTemplate& c) {
  return c.visible && !c.text.empty() && (c.kind == plat::ControlKind::Static || isButtonBox(c));
}

// The faults of template `t`, one line each ("id 614: ..."); empty when it reads as tables.
inline std::vector<std::string> Faults(const plat::DialogTemplate& t) {
  std::vector<std::string> faults;
  auto placed = [](const plat::ControlTemplate& c) { return c.row >= 0 && c.column >= 0; };
  auto same = [](const plat::ControlTemplate& a, const plat::ControlTemplate& b) {
    return a.block == b.block && a.row == b.row;
  };
  auto covers = [](const plat::ControlTemplate& c, int column) {
    return c.column <= column && column < c.column + std::max(1, c.span);
  };
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const plat::ControlTemplate& c = t.controls[i];
    if (c.kind == plat::ControlKind::PushButton || !c.visible) continue;
    const std::string who = "id " + std::to_string(c.id) + " \"" + c.text + "\": ";
    if (!placed(c)) {
      if (isField(c)) faults.push_back(who + "has no cell");
      continue;
    }
    for (std::size_t j = 0; j < i; ++j) {
      const plat::ControlTemplate& o = t.controls[j];
      if (!o.visible || !placed(o) || !same(c, o) || o.kind == plat::ControlKind::PushButton) continue;
      for (int k = c.column; k < c.column + std::max(1, c.span); ++k)
        if (covers(o, k)) {
          faults.push_back(who + "shares its cell with id " + std::to_string(o.id) + " \"" + o.text + "\"");
          break;
        }
    }
    if (!isField(c) || (isButtonBox(c) && !c.text.empty())) continue;
    const plat::ControlTemplate* left = nullptr;
    bool rowName = false, heading = false;
    for (const plat::ControlTemplate& o : t.controls) {
      if (&o == &c || !o.visible || !placed(o) || o.block != c.block) continue;
      if (o.row == c.row && o.column + std::max(1, o.span) <= c.column &&
          (!left || o.column > left->column))
        left = &o;
      if (o.row == c.row && o.column == 0 && names(o)) rowName = true;
      if (o.row < c.row && o.kind == plat::ControlKind::Static && names(o) && covers(o, c.column)) heading = true;
    }
    if (!(left && names(*left)) && !(rowName && heading))
      faults.push_back(who + "is named by no label, box or heading");
  }
  return faults;
}

}  // namespace tablecheck
