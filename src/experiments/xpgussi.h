// Exchange files of the outside plotting program GUSSI and the starts of outside programs.
#pragma once

#include <string>
#include <vector>

class ZEZIWindow;

// Path of the GUSSI program (program folder + "GUSSI/GUSSI.exe"), rebuilt by the GUSSI commands.
extern std::string gussypath;
// Rebuilds gussypath and returns it.
const std::string& BuildGussyPath();
// Path of the NITPIC program (program folder + "NITPIC/NITPIC.exe").
std::string NitpicPath();

// Starts `program` with `args` as a separate process through the argument vector (no shell, so
// a path with blanks stays one argument); the system does not wait for it. False, after the
// "ERROR" box, when it could not be started.
bool StartOutsideProgram(ZEZIWindow* w, const std::string& program,
                         const std::vector<std::string>& args);
// GUSSI on an exchange file with its switch, when the program is there (silently nothing
// otherwise).
void StartGussi(ZEZIWindow* w, const char* gussiSwitch, const std::string& dataFile);
