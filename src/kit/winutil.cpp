/*
 * Links long computations with the user: it notices key presses, passes solver failures to a
 * running fit, waits, and shows errors and written reports. Keys are taken from the platform back
 * end on the user-interface thread alone; a worker reads BKBINTERRUPT through InterruptPoll::Stop
 * instead. WinKbHit also notes the key it reports, so a caller that cleared both records before a
 * run can tell a key stop from a solver failure afterwards. The failure flag and its message
 * change under one mutex, while a count of live SolverFailureCollection objects decides who shows
 * the message.
 */
#include "kit/winutil.h"

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kit/runstop.h"
#include "kit/sounds.h"
#include "platform/sys/process.h"
#include "platform/threads.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"

std::atomic<bool> BKBINTERRUPT{false};
bool bInOptimization = false;
bool bEvaluationRefused = false;
bool GLOBALKBHIT = false;

namespace {
std::atomic<bool> gKeyNoted{false};
std::atomic<bool> gFailureRaised{false};
// A count rather than a flag, so that nested collections work: collecting ends when the last one
// is destroyed.
std::atomic<int> gCollecting{0};
std::mutex gFailureMutex;
std::string gFailureMessage;
}  // namespace

bool KeyInterruptNoted() { return gKeyNoted; }
void ClearKeyInterrupt() { gKeyNoted = false; }

namespace {
bool gRunStoppedByKey = false;
}  // namespace
bool RunStoppedByKey() { return gRunStoppedByKey; }
void SetRunStoppedByKey(bool stopped) { gRunStoppedByKey = stopped; }

bool RaiseSolverFailure(const std::string& message) {
  {
    std::lock_guard<std::mutex> lock(gFailureMutex);
    // Later failures before the next clear keep the first message, which names the original cause.
    if (!gFailureRaised) gFailureMessage = message;
    gFailureRaised = true;
  }
  return gCollecting > 0;
}

bool SolverFailureRaised(std::string* message) {
  std::lock_guard<std::mutex> lock(gFailureMutex);
  // Without a raised failure the caller's string is emptied, so no old text survives in it.
  if (message) *message = gFailureRaised ? gFailureMessage : std::string();
  return gFailureRaised;
}

void ClearSolverFailure() {
  std::lock_guard<std::mutex> lock(gFailureMutex);
  gFailureRaised = false;
  gFailureMessage.clear();
}

SolverFailureCollection::SolverFailureCollection() { ++gCollecting; }
SolverFailureCollection::~SolverFailureCollection() { --gCollecting; }

bool InterruptPoll::Stop() {
  if (worker_ || !plat::OnUiThread()) return BKBINTERRUPT;
  const unsigned ask = asks_++;
  // The counter starts at 0, so the first ask polls at once; after that only asks 8, 16, 24 and so
  // on get as far as reading the clock.
  if (ask % kStride != 0) return false;
  const auto now = std::chrono::steady_clock::now();
  if (ask > 0 && now - last_ < kInterval) return false;
  last_ = now;
  // The poll consumes the key, so a stop is reported once here and the caller must act on it.
  return WinKbHit();
}

namespace {
constexpr std::size_t kNumberField = 14;  // the 15-character buffer minus its terminator

}  // namespace

void FormatFloatSuggestion(float sugg, char out[15]) {
  char wide[64];
  // Zero, negative numbers and NaN fail this test and go straight to "%e".
  if (sugg > 0.01f) {
    std::snprintf(wide, sizeof wide, "%f", sugg);
    // 1234567 gives "1234567.000000", 14 characters, and fits; 12345678 would need 15 and becomes
    // "1.234568e+07".
    if (std::strlen(wide) <= kNumberField) {
      std::memcpy(out, wide, std::strlen(wide) + 1);
      return;
    }
  }
  std::snprintf(out, 15, "%e", sugg);
}

// The cast selects the char* overload; without it this function would call itself.
void ErrorMessage(const char* text, int exityn) { ErrorMessage(const_cast<char*>(text), exityn); }

void ErrorMessage(char* text, int exityn) {
  PlaySoundError();
  plat::MessageBox(text ? text : "", "Error", plat::MB_OK | plat::MB_ICONINFORMATION, false);
  if (exityn) {
    PlaySoundBye();
    plat::backend().requestQuit(0);
  }
}

void DelaySecs(float secs) {
  // Written as a negation so that NaN returns at once too.
  if (!(secs > 0)) return;
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  auto wait = std::chrono::milliseconds(static_cast<long long>(secs * 1000));
  while (clock::now() - start < wait) {
  }
}

bool WinKbHit() {
  if (!plat::OnUiThread()) return false;
  if (!plat::backend().pollKey(nullptr)) return false;
  gKeyNoted = true;
  return true;
}

bool WinKbHit(TFrameWindow* pTWindow) { return pTWindow ? WinKbHit() : false; }

// Unlike WinKbHit this leaves the key note unset, so a key read here does not count as an
// interrupt.
bool WinKbHitChar(int* charCode) {
  if (!plat::OnUiThread()) return false;
  int ch = -1;
  if (!plat::backend().pollKey(&ch)) return false;
  // The low byte is taken as a signed char: code 233 is delivered as -23.
  if (charCode) *charCode = ch < 0 ? 0 : static_cast<int>(static_cast<signed char>(ch & 0xFF));
  return true;
}

bool NewWinKbHit(TFrameWindow* pTWindow) {
  if (!pTWindow) return false;
  // Polled before the flag is looked at, so a waiting key and a pending flag are both used up by
  // one call.
  bool hit = WinKbHit();
  if (GLOBALKBHIT) {
    GLOBALKBHIT = false;
    hit = true;
  }
  return hit;
}

bool InterruptableDelay(TFrameWindow* pTWindow, float secs) {
  if (!(secs > 0)) return false;
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  auto wait = std::chrono::milliseconds(static_cast<long long>(secs * 1000));
  while (clock::now() - start < wait) {
    // The key is peeked at, not polled, and no interrupt is noted; with a null window or on a
    // worker thread the full time is waited.
    if (pTWindow && plat::OnUiThread() && plat::backend().peekKey()) return true;
  }
  return false;
}

int GetKbChar(TFrameWindow* pTWindow) {
  if (!pTWindow || !plat::OnUiThread()) return -1;
  int ch = -1;
  if (!plat::backend().pollKey(&ch) || ch < 0) return -1;
  // The character's code appears at the top left of the window, in the default text style.
  char code[16];
  std::snprintf(code, sizeof code, "%d", ch);
  plat::MainWindow().ClientDC()->TextOut(5, 5, code);
  return ch;
}

// Tests by opening for reading, so a file that exists but may not be read counts as absent.
int file_exists(const char* filename) {
  if (!filename) return 0;
  std::FILE* f = std::fopen(filename, "r");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

void OpenWrittenReport(const std::string& path, const std::string& what, const std::string& shown,
                       const std::string& caption, unsigned style) {
  const plat::ProcessResult editor = plat::OpenInTextEditor(path);
  if (editor.started) return;
  plat::MessageBox("The " + what + " was written to\n" + path + "\n\nbut no text editor could be started (" +
                       editor.error + "):\n\n" + shown,
                   caption, style);
}

void OpenWrittenReport(const std::string& path, const std::string& what, const std::string& caption,
                       unsigned style) {
  // The text is read before the editor is tried, because the other overload needs it ready for its
  // box.
  std::string text;
  if (!plat::ReadTextFile(path, text)) text = "(the file could not be read back)";
  OpenWrittenReport(path, what, text, caption, style);
}

bool OpenFileForEditing(const char* path) {
  const plat::ProcessResult r = plat::OpenInTextEditor(path ? path : "");
  if (r.started) return true;
  const std::string text = std::string("could not open ") + (path ? path : "") +
                           "\nno text editor or file opener could be started (" + r.error +
                           ");\nset VISUAL or EDITOR to the editor to use";
  plat::MessageBox(text, "EDIT FILE", plat::MB_OK | plat::MB_ICONEXCLAMATION, true);
  return false;
}
