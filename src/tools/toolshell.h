// The main-window services the tools use, defined on the shell side: the work and program
// folders, the repaint request and the global-parameter dialog. Each call accepts a null
// window (tests).
#pragma once

#include <string>

class ZEZIWindow;

// The work folder (ends with a separator) and the program folder.
std::string ToolsWorkFolder();
std::string ToolsProgramFolder();
// Invalidates the whole client area; the repaint follows when the command has returned.
void ToolsRepaint(ZEZIWindow* w);
// Opens the global-parameter dialog of the current model; false when it was cancelled.
bool ToolsOpenGlobalParameters(ZEZIWindow* w);
// The species population command in piggy-back mode (inputs and outputs in speciation/relpop.h),
// for two or three components; nothing without a window.
void ToolsSpeciesRelPop(ZEZIWindow* w, bool threeComponents);
