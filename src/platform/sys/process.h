// Starting outside programs with an argument vector, never through a shell, so no file name
// can change what runs.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct ProcessResult {
  bool started = false;
  std::string error;  // why it could not start
};

// Starts argv[0] (looked up on PATH when it has no '/') with the given arguments, detached.
ProcessResult StartProcess(const std::vector<std::string>& argv);
// Starts and waits; exitCode receives the program's exit status (-1 when it did not exit normally).
ProcessResult RunProcess(const std::vector<std::string>& argv, int* exitCode);

// Opens a text file in the system's text editor: $VISUAL, else $EDITOR, else xdg-open. An editor
// named by a path that is no executable file fails without a start (also where a hook records
// the starts).
ProcessResult OpenInTextEditor(const std::string& path);
// Opens a web address or file with the desktop's default program (xdg-open).
ProcessResult OpenInBrowser(const std::string& url);

// A hook through which tests see every start request instead of starting programs.
// When set, StartProcess/RunProcess call it and report success without starting anything.
using ProcessHook = void (*)(const std::vector<std::string>& argv);
void SetProcessHook(ProcessHook hook);

}  // namespace plat
