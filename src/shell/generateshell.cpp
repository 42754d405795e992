// The experiment generator's window services (tools/generateshell.h).
#include "tools/generateshell.h"

#include "shell/zeziwindow.h"

// Each function forwards to the window's own method and tolerates a null window: the two that
// return a result then give false, the others do nothing.
bool GenSuggestASavePath(ZEZIWindow* w, char* path, int nchar, const char* title, const char* defext) {
  return w && w->SuggestASavePath(path, nchar, title, defext);
}

bool GenDeepSaveConfig(ZEZIWindow* w, const char* path) { return w && w->DeepSaveConfig(path); }

// Returns nothing, so a caller cannot tell a skipped update from one that ran.
void GenUpdateConfig(ZEZIWindow* w) {
  if (w) w->CmUpdateConfig();
}

void GenSetCaption(ZEZIWindow* w, const std::string& path) {
  if (w) w->SetCaption(path);
}

void GenSaveOldConfigDir(ZEZIWindow* w, const std::string& folder) {
  if (w) w->SaveOldConfigDirFile(folder);
}
