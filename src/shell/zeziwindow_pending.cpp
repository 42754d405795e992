// Window services whose work belongs to subsystems not built yet.
#include "shell/zeziwindow.h"

// The parameter dialog of the fluorescence-detected mode belongs to that subsystem.
void ZEZIWindow::GetMonoChromFloMultiContiDiscParameters() {
  CommandNotAvailable("Global Parameters");
}
