// The main window's side of the hybrid distribution: painting its plot and the toggle button.
#include "distributions/mcdplot.h"
#include "kit/screenbutton.h"
#include "shell/zeziwindow.h"

void ZEZIWindow::PaintDistributionOverlays(plat::gdi::DC& dc) {
  for (const HMETAFILE& mf : MCDOverlayMetaFiles())
    if (mf) dc.PlayMetafile(*mf);
  if (HMETAFILE mf = GetContiDistributionMetaFile()) dc.PlayMetafile(*mf);
}

// The click has toggled the button; the repaint draws the plot with or without the
// diffusion-broadened shapes.
void TestButtonAction(ZEZIWindow* pTWindow) {
  if (!pTestButton) return;
  bShowSappDiffBroadeing = pTestButton->bonstate;
  if (pTWindow) pTWindow->ExPaint();
}
