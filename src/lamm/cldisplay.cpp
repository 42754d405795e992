#include "lamm/cldisplay.h"

// The main window and its queued drawing are not part of this build yet; until they are,
// progress texts and curves are dropped here. Every caller in the solver goes through these two
// functions, so connecting them to the platform's queued drawing is a local change.
void CLDrawProgressText(ZEZIWindow* pwind, int x, int y, const char* text) {
  (void)pwind;
  (void)x;
  (void)y;
  (void)text;
}

void CLDrawProgressCurve(ZEZIWindow* pwind, CWINPlot* pplot, const float* x, const float* y,
                         int n, unsigned rgb) {
  (void)pwind;
  (void)pplot;
  (void)x;
  (void)y;
  (void)n;
  (void)rgb;
}
