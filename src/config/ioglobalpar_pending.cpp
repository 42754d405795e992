// Placeholders until the configuration and parameter files are built: the start-up sequence
// calls these; each does the least start-up needs. Replace with the real implementations.

#include "config/ioglobalpar.h"
#include "shell/zeziwindow.h"

// The configuration reader calls this for its parameter file: nothing is read yet.
bool ZEZIWindow::ReadGlobalParams(const char*, bool) { return false; }
// Nothing is written yet.
bool ZEZIWindow::SaveGlobalParams(const char*) { return true; }
