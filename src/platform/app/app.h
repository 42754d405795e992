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

// How a seed given to the program (`talvorn --seed N`, a script line `seed N`) fixes its random
// generators: the shell registers it. ApplySeed is false when none is registered.
using SeedHandler = std::function<void(unsigned int seed)>;
void SetSeedHandler(SeedHandler handler);
bool ApplySeed(unsigned int seed);
// Reads a seed: decimal digits only, 0 … 4294967295.
bool ParseSeed(const std::string& text, unsigned int& seed);

}  // namespace plat
