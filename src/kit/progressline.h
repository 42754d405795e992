// A thin progress bar drawn straight onto the main window's client area (device pixels) while a
// long command runs; the pixels under it are saved first and put back by Close.
#pragma once

#include "kit/plotgdi.h"

class ZEZIWindow;

class CProgressLine {
 public:
  CProgressLine() = default;
  ~CProgressLine();
  CProgressLine(const CProgressLine&) = delete;
  CProgressLine& operator=(const CProgressLine&) = delete;

  void Setup(ZEZIWindow* pTWindow, int xpos, int ypos);
  void MakeItBlue() { LineColorDone = 0xFF6400; }
  void MakeItPurple() { LineColorDone = 0xB400B4; }
  // Draws the bar up to `done` (of fMax); it only grows, and never beyond its right end.
  void Progress(float done, ZEZIWindow* pTWindow);
  void ProgressDC(float done, TDC* hdc);
  void Close(ZEZIWindow* pTWindow);
  bool CaptureBackground(ZEZIWindow* pTWindow);
  bool RestoreBackground(ZEZIWindow* pTWindow);

  float fMax = 1.0f;
  float fCurrent = 0;
  int Length = 100;  // pixels
  int Height = 3;    // half the height of the saved background; the bar is four rows high
  unsigned long LineColorDone = 0x0000FF;
  unsigned long LineColorNotYetDone = 0xC8C8C8;
  int xupper = 0, xlower = 0, yupper = 0, ylower = 0;
  bool bRestoreBackground = false;
  int hBackgroundBitmap = 0;  // the main window's saved-pixels handle

 private:
  void DrawBar(TDC& dc, int xd);
};
