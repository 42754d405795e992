#include "lamm/cldisplay.h"

#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"
#include "shell/zeziwindow.h"

// The main window's client DC draws at once on the user-interface thread and queues the
// drawing when called from a worker thread.
void CLDrawProgressText(ZEZIWindow* pwind, int x, int y, const char* text) {
  if (!pwind || !text) return;
  std::unique_ptr<plat::gdi::DC> dc = pwind->Host().ClientDC();
  if (dc) dc->TextOut(x, y, text);
}

// The plot engine's curve metafiles are not part of this build yet: the progress curve is
// dropped until CWINPlot::GetExternCurveMetafile exists. Every caller goes through here.
void CLDrawProgressCurve(ZEZIWindow* pwind, CWINPlot* pplot, const float* x, const float* y,
                         int n, unsigned rgb) {
  (void)pwind;
  (void)pplot;
  (void)x;
  (void)y;
  (void)n;
  (void)rgb;
}
