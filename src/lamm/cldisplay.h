// Progress drawing of the Lamm solver into the main window. Worker threads may call these:
// the drawing is handed to the platform layer's queue and happens on the user-interface thread.
#pragma once

class ZEZIWindow;
class CWINPlot;

// Text at (x, y) of the window's client area.
void CLDrawProgressText(ZEZIWindow* pwind, int x, int y, const char* text);
// A line curve of n points (1-based x, y) in the colour `rgb` (0x00BBGGRR) over the plot.
void CLDrawProgressCurve(ZEZIWindow* pwind, CWINPlot* pplot, const float* x, const float* y,
                         int n, unsigned rgb);
