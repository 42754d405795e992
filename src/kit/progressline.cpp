// The progress line.
#include "kit/progressline.h"

#include "platform/ui/window.h"

using plat::gdi::Pen;

CProgressLine::~CProgressLine() {
  if (hBackgroundBitmap) plat::MainWindow().FreeBits(hBackgroundBitmap);
}

void CProgressLine::Setup(ZEZIWindow* pTWindow, int xpos, int ypos) {
  xlower = xpos;
  xupper = xpos + Length;
  ylower = ypos;
  yupper = ypos + Height;
  CaptureBackground(pTWindow);
  Progress(0, pTWindow);
}

void CProgressLine::DrawBar(TDC& dc, int xd) {
  const int x0 = xlower, x1 = xupper, y = ylower;
  Pen old = dc.SelectPen(Pen::Solid(0, LineColorNotYetDone));
  for (int row : {y, y + 1, y + 2, y - 1}) {
    dc.MoveTo(x0, row);
    dc.LineTo(x1, row);
  }
  dc.SelectPen(Pen::Solid(0, LineColorDone));
  for (int row : {y, y + 1, y + 2, y - 1}) {
    dc.MoveTo(x0, row);
    dc.LineTo(xd, row);
  }
  dc.SelectPen(old);
}

// A value beyond fMax is held at fMax: the done part would otherwise run past the bar and the
// saved background, leaving a trace after Close.
void CProgressLine::Progress(float done, ZEZIWindow*) {
  if (!(done > fCurrent)) return;
  fCurrent = done > fMax ? fMax : done;
  int xd = static_cast<int>(xlower + Length * fCurrent / fMax);
  auto dc = plat::MainWindow().ClientDC();
  DrawBar(*dc, xd);
}

void CProgressLine::ProgressDC(float done, TDC* hdc) {
  if (!(done > fCurrent) || !hdc) return;
  fCurrent = done > fMax ? fMax : done;
  DrawBar(*hdc, static_cast<int>(xlower + fCurrent * Length / fMax));
}

void CProgressLine::Close(ZEZIWindow* pTWindow) { RestoreBackground(pTWindow); }

bool CProgressLine::CaptureBackground(ZEZIWindow*) {
  plat::WindowHost& w = plat::MainWindow();
  if (hBackgroundBitmap) w.FreeBits(hBackgroundBitmap);
  // Columns xlower - 1 .. xupper + 1 and rows ylower - Height .. yupper, bounds included.
  hBackgroundBitmap =
      w.SaveBits(plat::gdi::Rect{xlower - 1, ylower - Height, xupper + 2, yupper + 1});
  bRestoreBackground = hBackgroundBitmap > 0;
  return bRestoreBackground;
}

bool CProgressLine::RestoreBackground(ZEZIWindow*) {
  if (!hBackgroundBitmap) return false;
  plat::MainWindow().RestoreBits(hBackgroundBitmap);
  return true;
}
