// The three fixed templates in which the parameter-array and matrix dialogs are built at run
// time, chosen by the number of rows.
#pragma once

#include "platform/ui/dialog.h"

constexpr int IDD_PARAMSBOX_SMALL = 1086;   // 1 to 4 rows
constexpr int IDD_PARAMSBOX_MEDIUM = 1097;  // 5 and 6 rows
constexpr int IDD_PARAMSBOX_LARGE = 1096;   // 7 rows and more

// The template for `rows` rows: OK (1), Cancel (2), two hidden disabled edit fields (1087,
// 1090) and two hidden disabled check boxes (1088, 1091), caption "Testing Dialog Boxes".
plat::DialogTemplate ParamsBoxTemplate(int rows);
