// The progress texts of the distribution solves: at most one drawing per line every 100 ms, and
// the line ends showing the last text given, however fast the texts come.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "distributions/progresstext.h"
#include "platform/headless/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// The texts drawn on the window since its last repaint, by line (y), in order.
std::map<int, std::vector<std::string>> DrawnTexts(plat::headless::HeadlessWindow& w) {
  std::map<int, std::vector<std::string>> lines;
  for (const auto& item : w.Transient())
    if (item.kind == plat::headless::TransientItem::Kind::Draw)
      for (const auto* t : item.drawing.all<plat::gdi::op::TextOut>()) lines[t->p.y].push_back(t->text);
  return lines;
}

TEST(DistProgressText, DrawsAtMostEvery100msAndEndsWithTheLastText) {
  plat::headless::HeadlessWindow& w = plat::headless::defaultBackend().window();
  // The pointer only says that a window shows the run; the text goes to the main window.
  auto* shown = reinterpret_cast<ZEZIWindow*>(&w);
  struct Case {
    int stepMs;          // wall time between two texts
    size_t drawsPerLine; // drawings of each line, the flush included
  };
  // The test's clock runs on from the real one: earlier solves in this process drew lines at
  // real times, which a clock started at 0 would place in its future.
  Clock::time_point now = Clock::now();
  SetDistProgressClock([&] { return now; });
  // 50 texts per line: a frozen clock draws the first and, at the end, the last; steps of 30 ms
  // draw at 0, 120, …, 1440 ms (13) and the last at the end; steps of 100 ms or more draw each.
  for (const Case c : {Case{0, 2}, Case{30, 14}, Case{100, 50}, Case{250, 50}}) {
    SCOPED_TRACE(c.stepMs);
    now += std::chrono::seconds(1);  // the lines were drawn long ago
    w.UpdateNow();
    for (int k = 0; k < 50; ++k) {
      DistProgressText(shown, 10, 70, ("search " + std::to_string(k)).c_str());
      DistProgressText(shown, 10, 100, ("step " + std::to_string(k)).c_str());
      now += std::chrono::milliseconds(c.stepMs);
    }
    DistProgressText(nullptr, 10, 100, "no window, nothing drawn");
    FlushDistProgressText();
    const auto lines = DrawnTexts(w);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& [y, texts] : lines) {
      EXPECT_EQ(texts.size(), c.drawsPerLine) << y;
      EXPECT_EQ(texts.front(), y == 70 ? "search 0" : "step 0");
      EXPECT_EQ(texts.back(), y == 70 ? "search 49" : "step 49");
    }
    // A flush with nothing held back draws nothing.
    w.UpdateNow();
    FlushDistProgressText();
    EXPECT_TRUE(DrawnTexts(w).empty());
  }
  // The next solve keeps to the rate: within 100 ms of the last drawing its first text waits,
  // a later one is drawn at once; its last text is drawn when it ends, also when abandoned.
  now += std::chrono::seconds(1);
  w.UpdateNow();
  {
    DistProgressFlush atEnd;
    DistProgressText(shown, 10, 100, "run 1, first");
    DistProgressText(shown, 10, 100, "run 1, last");
  }
  try {
    DistProgressFlush atEnd;
    DistProgressText(shown, 10, 100, "run 2, first");
    now += std::chrono::milliseconds(100);
    DistProgressText(shown, 10, 100, "run 2, later");
    DistProgressText(shown, 10, 100, "run 2, last");
    throw std::runtime_error("abandoned");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(DrawnTexts(w)[100],
            (std::vector<std::string>{"run 1, first", "run 1, last", "run 2, later", "run 2, last"}));
  w.UpdateNow();
  SetDistProgressClock({});
}

}  // namespace
