// Placeholder of the concentration-plane explorer until the tools subsystem builds it: it
// remembers its experiment and frame and shows nothing.
#include "tools/xpconcplane.h"

CXConcPlaneIsotherm::CXConcPlaneIsotherm() = default;
CXConcPlaneIsotherm::~CXConcPlaneIsotherm() = default;
void CXConcPlaneIsotherm::SetupFromXPandShowExpData(ZEZIWindow*, int xpnb) {
  AssociatedXPNumber = xpnb;
}
void CXConcPlaneIsotherm::SetAssociatedXPFrame(int top, int left, int bottom, int right) {
  FrameTop = top;
  FrameLeft = left;
  FrameBottom = bottom;
  FrameRight = right;
}
