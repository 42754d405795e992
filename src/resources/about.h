// The About dialog, which also serves as the start-up disclaimer: template 302 for the full
// program, 1037 for the ITC-only edition.
#pragma once

#include "platform/ui/dialog.h"

constexpr int IDD_ABOUT = 302;
constexpr int IDD_ABOUT_QUBEN = 1037;

plat::DialogTemplate AboutDialogTemplate(bool quben);
