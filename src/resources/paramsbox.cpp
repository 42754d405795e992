/*
 * Gives every row count the same six controls and only picks the id by size: 4 rows or fewer, even
 * 0, take 1086, 5 and 6 take 1097, 7 takes 1096.
 */
#include "resources/paramsbox.h"

plat::DialogTemplate ParamsBoxTemplate(int rows) {
  using plat::ControlKind;
  plat::DialogTemplate t;
  t.id = rows <= 4 ? IDD_PARAMSBOX_SMALL : (rows <= 6 ? IDD_PARAMSBOX_MEDIUM : IDD_PARAMSBOX_LARGE);
  t.caption = "Testing Dialog Boxes";
  t.controls = {
      {1, ControlKind::PushButton, "OK", true, false, 0},
      {2, ControlKind::PushButton, "Cancel", true, false, 0},
      {1087, ControlKind::Edit, "", false, false, 0},
      {1088, ControlKind::CheckBox, "", false, false, 0},
      {1090, ControlKind::Edit, "", false, false, 0},
      {1091, ControlKind::CheckBox, "", false, false, 0},
  };
  return t;
}
