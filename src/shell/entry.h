// Hands the program's main window to the platform: the GUI and the script runner call the
// registered factory once their back end is up, and it runs the whole start-up sequence.
#pragma once

void RegisterTalvornMainWindow();
