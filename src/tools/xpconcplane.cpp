// The explorers' globals.
#include "tools/xpconcplane.h"

CXConcPlaneIsotherm* pMainConcPlaneIsotherm = nullptr;
