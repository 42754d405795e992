// The program's command line, read before any window or display is touched, so that --help,
// --version and a wrong option work on a machine without a display.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct CommandLine {
  enum class Mode { Gui, Script, Help, Version, Refused };
  Mode mode = Mode::Gui;
  std::string script;              // Script: the script file
  std::vector<std::string> files;  // Gui and Script: the file arguments
  std::string error;               // Refused: what was wrong
  bool hasSeed = false;            // --seed N: the seed of every random generator
  unsigned int seed = 0;
};

// `args` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);
// The usage text that --help prints (and a refused command line, after its error).
std::string UsageText();
// "talvorn VERSION".
std::string VersionText();

}  // namespace plat
