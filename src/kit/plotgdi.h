// The drawing types of the platform layer under the names the plot engine and widgets use.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"

using TDC = plat::gdi::DC;
using TMetaFileDC = plat::gdi::RecordingDC;
// A recording; null means none. Holders share it, so deleting is dropping the handle.
using HMETAFILE = plat::gdi::MetafileHandle;
