// The program's fixed paths and start-up arguments: the program folder, the work folder "temp",
// the settings files that live in the program folder, and fresh temporary names.
#pragma once

#include <string>

#include "shell/settings.h"  // the path buffers and start-up arguments

// Sets TALVORNPATH from the platform's program folder. Returns false when the folder's path
// does not fit the path buffers (the caller reports it).
bool SetProgramPath(const std::string& programFolder);
// Builds TEMPPATH (creating the folder; "could not create %s" / "ERROR" when that fails and
// start-up goes on), the model and configuration file names, the sound files and the settings
// file names.
void InitializeDirectories();
// Reads the one optional argument: "*.talvorn" becomes the start-up configuration, "*.xp" the
// start-up experiment (extensions compared case-sensitively); anything else is ignored. Any
// argument sets bSuppressLoadingProgress.
void ParseStartupArguments(int argc, const char* const* argv);
// A fresh name "%s~temp%d%s" in the work folder that names no existing file; kept in TEMPFILENAME.
// nullptr (and an empty TEMPFILENAME) when the name does not fit the path buffer.
const char* MakeTempName(const char* extension);
// Copies `src` into a path buffer; false (and an empty buffer) when it does not fit.
bool CopyPath(char (&dst)[TALVORN_MAXPATH], const std::string& src);
