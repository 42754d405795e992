/*
 * Throttles progress texts by their y coordinate: a text is either drawn at once or stored in its
 * line's record, where a newer one overwrites it until a flush draws the last. Drawing, flushing
 * and replacing the clock take the same mutex, because the map of lines and the clock are shared
 * by all callers. A scope guard flushes on destruction and swallows exceptions, since one leaving
 * a destructor would end the program.
 */
#include "distributions/progresstext.h"

#include <map>
#include <mutex>
#include <string>

#include "lamm/cldisplay.h"

namespace {

constexpr std::chrono::milliseconds kDistProgressInterval{100};

struct DistProgressLine {
  std::chrono::steady_clock::time_point drawn;
  ZEZIWindow* window = nullptr;
  int x = 0;
  std::string pending;
  bool hasPending = false;
};

// Fit evaluations may solve on worker threads; the drawing itself is queued to the window.
std::mutex gDistProgressMutex;

std::map<int, DistProgressLine>& DistProgressLines() {
  static std::map<int, DistProgressLine> lines;
  return lines;
}

// Holds an empty function until a clock is set, which DistProgressNow takes as the steady clock.
// Callers hold the mutex while they use the reference.
std::function<std::chrono::steady_clock::time_point()>& DistProgressClock() {
  static std::function<std::chrono::steady_clock::time_point()> clock;
  return clock;
}

std::chrono::steady_clock::time_point DistProgressNow() {
  auto& clock = DistProgressClock();
  return clock ? clock() : std::chrono::steady_clock::now();
}

}  // namespace

void DistProgressText(ZEZIWindow* w, int x, int y, const char* text) {
  if (!w || !text) return;
  std::lock_guard<std::mutex> lock(gDistProgressMutex);
  const auto now = DistProgressNow();
  auto [it, first] = DistProgressLines().try_emplace(y);
  DistProgressLine& line = it->second;
  // After a draw at 0 ms, a text at 60 ms is held back and one at 100 ms is drawn, which drops the
  // held one.
  if (first || now - line.drawn >= kDistProgressInterval) {
    line.drawn = now;
    line.hasPending = false;
    CLDrawProgressText(w, x, y, text);
    return;
  }
  line.window = w;
  line.x = x;
  line.pending = text;
  line.hasPending = true;
}

void FlushDistProgressText() {
  std::lock_guard<std::mutex> lock(gDistProgressMutex);
  const auto now = DistProgressNow();
  for (auto& [y, line] : DistProgressLines())
    if (line.hasPending) {
      line.hasPending = false;
      // A flush counts as a draw, so a text arriving 20 ms later is held back again.
      line.drawn = now;
      CLDrawProgressText(line.window, line.x, y, line.pending.c_str());
    }
}

DistProgressFlush::~DistProgressFlush() {
  try {
    FlushDistProgressText();
  } catch (...) {
    // Only a progress text is lost; the solve's own outcome goes on.
  }
}

void SetDistProgressClock(std::function<std::chrono::steady_clock::time_point()> clock) {
  std::lock_guard<std::mutex> lock(gDistProgressMutex);
  DistProgressClock() = std::move(clock);
}
