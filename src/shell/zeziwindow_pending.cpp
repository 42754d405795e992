// Window handlers and services whose work belongs to parts of the shell not built yet (mouse
// and keyboard handling of plots, marker lines and buttons; dropped files; the ad-hoc plot and
// the concentration-link buttons). The mouse and key handlers take no action until then.
#include <cmath>
#include <string>

#include "fitting/errorsurfaceplot.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "shell/viewrange.h"
#include "shell/zeziwindow.h"

// Esc during a right drag ends it completely (capture, cursor, device context, selection) and
// cancels a pending point exclusion; the other keys act once the keyboard commands are built.
void ZEZIWindow::EvKeyDown(const plat::KeyEvent& e) {
  if (e.key == plat::VK_ESCAPE && RButtonDown) {
    EndRightDrag(*this);
    ExcludeIsothermDataPointsInXP = 0;
  }
  if (e.key == plat::VK_ESCAPE && bESShowErrorSurfacePlot) CleanUpErrorSurfacePlot(this, true);
}
// Escape while the extra species are shown switches their display off, as the menu command does.
void ZEZIWindow::EvChar(const plat::KeyEvent& e) {
  if ((e.key == plat::VK_ESCAPE || e.ch == 27) && bVisualizeFreeComplex) CmVisualizeSpecies();
}
void ZEZIWindow::EvLButtonDown(unsigned, plat::gdi::Point point) {
  const plat::gdi::Size s = host_.ClientSize();
  WindXExt = static_cast<float>(s.cx);
  WindYExt = static_cast<float>(s.cy);
  if (s.cx > 0 && s.cy > 0)
    ESErrorSurfaceLButtonDown(this, std::floor(1000.0f * point.x / s.cx), std::floor(1000.0f * point.y / s.cy));
}
void ZEZIWindow::EvLButtonUp(unsigned, plat::gdi::Point) {}
void ZEZIWindow::EvMouseMove(unsigned, plat::gdi::Point point) {
  if (bESShowErrorSurfacePlot) ESErrorSurfaceInfo(this, point);
}
void ZEZIWindow::EvLButtonDblClk(unsigned, plat::gdi::Point) {}


// The distribution plot belongs to the size distributions, which are not built yet.
bool ZEZIWindow::PointIsInDistPlot(plat::gdi::Point) { return false; }
void ZEZIWindow::ConcLinkButtonsKill() {}

// The distribution overlays are drawn here once their subsystem exists.
void ZEZIWindow::PaintDistributionOverlays(plat::gdi::DC&) {}

// The parameter dialogs of the hybrid distribution and multi-signal modes belong to those
// subsystems.
void ZEZIWindow::GetMixContiDiscParameters() { CommandNotAvailable("Global Parameters"); }
void ZEZIWindow::GetMultiWLContiDiscParameters() { CommandNotAvailable("Global Parameters"); }
void ZEZIWindow::GetMonoChromFloMultiContiDiscParameters() {
  CommandNotAvailable("Global Parameters");
}
