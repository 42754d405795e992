// The reacting-system evaluation of all active velocity experiments on worker threads.
#pragma once

class ZEZIWindow;

// True when the active experiments are to be simulated together on worker threads.
bool CanRunMultiThreadSVKinetix();
void RunMultiThreadSVKinetix(ZEZIWindow* pWind);
