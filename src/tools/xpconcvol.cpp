// The volume explorer's global.
#include "tools/xpconcvol.h"

CXConcVolumeIsotherm* pMainConcVolumeIsotherm = nullptr;
