// How a back end gets the program's main window: the shell registers a factory that makes the
// main window's content (its paint, command table, mouse, key and drop handlers); the GUI and
// the script runner call it once the back end is up. Until a factory is registered, the window
// stays empty (no content).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace plat {

// Makes the main window's content; `args` are the command-line arguments after the program
// name (script options removed). The content sets the caption, menu and accelerators through
// MainWindow() as it starts.
using ContentFactory = std::function<std::unique_ptr<WindowContent>(const std::vector<std::string>& args)>;

void SetContentFactory(ContentFactory factory);
// The registered factory, or one that makes no content.
ContentFactory GetContentFactory();

}  // namespace plat
