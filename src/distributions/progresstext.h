// Progress texts of the global distribution solves, drawn at most every 100 ms of wall time per
// line: a solve makes thousands of refinement steps and search evaluations, and in the Qt window
// drawing each step's text took several times longer than the step itself. A text held back is
// drawn by FlushDistProgressText when the solve ends, so the line shows the last state.
#pragma once

#include <chrono>
#include <functional>

class ZEZIWindow;

// Draws `text` at (x, y) of the client area now when the line at y was last drawn at least
// 100 ms ago (or never), else keeps it as the line's pending text.
void DistProgressText(ZEZIWindow* w, int x, int y, const char* text);
// Draws every pending text; call when a solve ends. The lines keep their times, so that the
// many short solves of a fit are held to the same rate.
void FlushDistProgressText();
// Flushes when it goes out of scope, also when the solve is abandoned.
struct DistProgressFlush {
  DistProgressFlush() = default;
  DistProgressFlush(const DistProgressFlush&) = delete;
  DistProgressFlush& operator=(const DistProgressFlush&) = delete;
  ~DistProgressFlush();
};
// The clock of the throttle; tests set a fixed one (an empty function restores the steady clock).
void SetDistProgressClock(std::function<std::chrono::steady_clock::time_point()> clock);
