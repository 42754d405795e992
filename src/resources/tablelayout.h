// Placing the controls of a dialog template in tables: every field in a cell of a table, and
// the labels that name rows (column 0) and head columns (further right).
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class TableLayout {
 public:
  explicit TableLayout(plat::DialogTemplate& t) : t_(t) {}
  // The table that the following cells belong to.
  void Table(int block) { block_ = block; }
  // Puts control `id` into `row`, `column` of the current table.
  void Cell(int id, int row, int column, int span = 1);
  // A label in the current table, placed before the push buttons (it carries no field).
  void Label(const std::string& text, int row, int column, int span = 1, bool shown = true);

 private:
  plat::DialogTemplate& t_;
  int block_ = 0;
};
