// Dialog template 880 "Numerical Control of Lamm Equation Solution".
#pragma once

#include "platform/ui/dialog.h"

const plat::DialogTemplate& LammDialogTemplate();
