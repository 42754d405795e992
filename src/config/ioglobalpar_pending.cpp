// Placeholders until the configuration and parameter files are built: the start-up sequence
// calls these; each does the least start-up needs. Replace with the real implementations.
#include <string>

#include "config/ioglobalpar.h"
#include "shell/zeziwindow.h"

bool bMakeConfigDirsRelative = false;
bool bMakeAbsolutePathSave = false;
bool bDoNotRenameXps = false;

void IniModelFileNames() {}
void IniConfigFileNames() {}
bool CanSaveGlobalParams() { return false; }

// Nothing is read or set yet, so these report failure; start-up carries on with built-in values.
bool ZEZIWindow::ReadDefaultGlobalParams() { return false; }
void ZEZIWindow::WriteDefaultGlobalParamsFile() {}
void ZEZIWindow::SetDefaultModel(int) {}
bool ZEZIWindow::SetDefaultConfig() { return false; }
void ZEZIWindow::LoadStartupConfig(const char* fileName) {
  // Named on the command line: say why nothing was loaded.
  std::string text = std::string("could not read ") + fileName +
                     "\n\nReading configuration files is not available yet in this version.";
  MessageBox(text.c_str(), "LOAD ERROR", 0);
}
void ZEZIWindow::ReadGlobalParams(const char*, bool) { CommandNotAvailable("read global parameters from file"); }
void ZEZIWindow::ConfigUnknown() { SetCaption("TALVORN Analysis"); }
