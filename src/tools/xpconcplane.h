// The concentration-plane isotherm explorer attached to an experiment panel.
#pragma once

class ZEZIWindow;

class CXConcPlaneIsotherm {
 public:
  CXConcPlaneIsotherm();
  ~CXConcPlaneIsotherm();
  // Builds the explorer from experiment `xpnb` and shows its data.
  void SetupFromXPandShowExpData(ZEZIWindow* pTWindow, int xpnb);
  // Places the explorer over the experiment's panel.
  void SetAssociatedXPFrame(int top, int left, int bottom, int right);
  int AssociatedXPNumber = 0;
  int FrameTop = 0, FrameLeft = 0, FrameBottom = 0, FrameRight = 0;
};
