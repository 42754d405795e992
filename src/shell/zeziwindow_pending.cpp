// Window services whose work belongs to subsystems not built yet.
#include "shell/zeziwindow.h"

// The parameter dialogs of the multi-signal modes belong to that subsystem.
void ZEZIWindow::GetMultiWLContiDiscParameters() { CommandNotAvailable("Global Parameters"); }
void ZEZIWindow::GetMonoChromFloMultiContiDiscParameters() {
  CommandNotAvailable("Global Parameters");
}
