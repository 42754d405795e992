// The main-window services the experiment generator uses, defined on the shell side. Each call
// accepts a null window (tests): dialogs then answer "cancelled" and writes do nothing.
#pragma once

#include <string>

class ZEZIWindow;

// The save dialog on a suggested path (nchar characters, default extension `defext`); false on
// cancel.
bool GenSuggestASavePath(ZEZIWindow* w, char* path, int nchar, const char* title, const char* defext);
// Saves the current configuration at `path` with copies of its experiments.
bool GenDeepSaveConfig(ZEZIWindow* w, const char* path);
// Writes the current configuration (the "Update Current Configuration" command).
void GenUpdateConfig(ZEZIWindow* w);
// Shows `path` in the window caption.
void GenSetCaption(ZEZIWindow* w, const std::string& path);
// Remembers `folder` as the last configuration folder.
void GenSaveOldConfigDir(ZEZIWindow* w, const std::string& folder);
