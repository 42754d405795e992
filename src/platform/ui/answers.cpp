/*
 * Keeps the answers to a command's questions in process-wide atomics, of which BeginCommandAnswers
 * clears the two flags but neither the running cancel count nor the quiet depth.
 */
#include "platform/ui/answers.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<bool> g_cancelled{false};
std::atomic<bool> g_workDone{false};
std::atomic<long> g_cancels{0};
// A depth, so nested QuietQuestions stay quiet until the last one ends.
std::atomic<int> g_quiet{0};
}  // namespace

void BeginCommandAnswers() {
  g_cancelled = false;
  g_workDone = false;
}

void NoteCancelled() {
  if (g_quiet > 0) return;
  ++g_cancels;
  g_cancelled = true;
}

void NoteWorkDone() { g_workDone = true; }

void NoteAbandoned() { g_cancelled = true; }

bool CommandCancelled() { return g_cancelled; }
bool WorkDone() { return g_workDone; }
long CancelCount() { return g_cancels; }

QuietQuestions::QuietQuestions() { ++g_quiet; }
QuietQuestions::~QuietQuestions() { --g_quiet; }
bool QuestionsQuiet() { return g_quiet > 0; }

}  // namespace plat
