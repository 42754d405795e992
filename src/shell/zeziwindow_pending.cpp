// Window services whose work belongs to subsystems not built yet.
#include "shell/zeziwindow.h"

// The distribution overlays are drawn here once their subsystem exists.
void ZEZIWindow::PaintDistributionOverlays(plat::gdi::DC&) {}

// The parameter dialogs of the hybrid distribution and multi-signal modes belong to those
// subsystems.
void ZEZIWindow::GetMixContiDiscParameters() { CommandNotAvailable("Global Parameters"); }
void ZEZIWindow::GetMultiWLContiDiscParameters() { CommandNotAvailable("Global Parameters"); }
void ZEZIWindow::GetMonoChromFloMultiContiDiscParameters() {
  CommandNotAvailable("Global Parameters");
}
