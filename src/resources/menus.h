// The main window's resources: the full menu bar "MENU_1" with accelerator table 303 and icons
// 305/304, and the ITC-only menu bar "MQUBEN" with accelerator table 1036 and icons 1035/1034.
#pragma once

#include "platform/ui/menu.h"

constexpr int IDA_MENU1 = 303;      // accelerators used with "MENU_1"
constexpr int IDA_MQUBEN = 1036;    // accelerators used with "MQUBEN"
constexpr int IDI_SMALL_MENU1 = 305, IDI_LARGE_MENU1 = 304;
constexpr int IDI_SMALL_MQUBEN = 1035, IDI_LARGE_MQUBEN = 1034;

// Fresh copies of the resources, as loaded when a menu bar is shown.
plat::MenuBar LoadMenuMENU1();
plat::MenuBar LoadMenuMQUBEN();
plat::AcceleratorTable LoadAccelerators(int resourceId);  // 303 or 1036; empty otherwise
