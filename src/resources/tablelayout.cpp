/*
 * Changes the caller's template in place, tagging each cell and label with the block last set by
 * Table, 0 at first.
 */
#include "resources/tablelayout.h"

#include <algorithm>

void TableLayout::Cell(int id, int row, int column, int span) {
  for (plat::ControlTemplate& c : t_.controls)
    if (id != 0 && c.id == id) {
      c.row = row;
      c.column = column;
      c.span = span;
      c.block = block_;
    }
}

void TableLayout::Label(const std::string& text, int row, int column, int span, bool shown) {
  plat::ControlTemplate c{0, plat::ControlKind::Static, text, shown, false, 0};
  c.row = row;
  c.column = column;
  c.span = span;
  c.block = block_;
  // Without a push button this is the end; labels keep call order either way.
  auto at = std::find_if(t_.controls.begin(), t_.controls.end(),
                         [](const plat::ControlTemplate& k) { return k.kind == plat::ControlKind::PushButton; });
  t_.controls.insert(at, c);
}
