#include "lamm/cldisplay.h"

#include <memory>

#include "kit/cwinplot.h"
#include "kit/plotgdi.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

// The platform's main window draws at once on the user-interface thread and queues the drawing
// when called from a worker thread; `pwind` only says that a window shows the run.
void CLDrawProgressText(ZEZIWindow* pwind, int x, int y, const char* text) {
  if (!pwind || !text) return;
  std::unique_ptr<plat::gdi::DC> dc = plat::MainWindow().ClientDC();
  if (dc) dc->TextOut(x, y, text);
}

// The curve is recorded over the plot's frame and scaling and played into the client area with
// the main window's anisotropic mapping.
void CLDrawProgressCurve(ZEZIWindow* pwind, CWINPlot* pplot, const float* x, const float* y,
                         int n, unsigned rgb) {
  if (!pwind || !pplot || !x || !y || n < 2) return;
  HMETAFILE mf = pplot->GetExternCurveMetafile(const_cast<float*>(x), const_cast<float*>(y), n,
                                               rgb, LINE, 0);
  if (!mf) return;
  plat::WindowHost& host = plat::MainWindow();
  std::unique_ptr<plat::gdi::DC> dc = host.ClientDC();
  if (!dc) return;
  plat::gdi::Size client = host.ClientSize();
  plat::SetMainWindowMapping(*dc, client.cx, client.cy);
  dc->PlayMetafile(*mf);
}
