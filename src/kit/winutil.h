// The utilities through which the system talks to the user outside the main window's own
// drawing: the error box, number prompts, key polling for long computations, delays.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

class TFrameWindow;  // the platform's frame window (declared by the window layer)

// The system-wide interrupt flag: set by a long loop when WinKbHit reports a key, and by a
// failing solver to stop the other workers; cleared at the start of every solver run. Worker
// threads read and write it, hence atomic. Whether a key or a failure raised it is told by
// KeyInterruptNoted and SolverFailureRaised.
extern std::atomic<bool> BKBINTERRUPT;

// True when a key poll (WinKbHit) reported a key since the last ClearKeyInterrupt: the fit
// tells a key that stopped its evaluation from a solver that gave up.
bool KeyInterruptNoted();
void ClearKeyInterrupt();

// A solver that cannot compute the model raises the failure with its message (the first one
// is kept; any thread). Inside a fit the fit collects it: the call returns true, the caller
// shows nothing, and the fit ends saying where the model failed and why, once. Otherwise it
// returns false and the caller shows its message as before.
bool RaiseSolverFailure(const std::string& message);
// True when a failure was raised since the last clear; its message into *message.
bool SolverFailureRaised(std::string* message = nullptr);
void ClearSolverFailure();
// While one exists, raised failures are collected (the fit's whole run, its final evaluation
// included).
class SolverFailureCollection {
 public:
  SolverFailureCollection();
  ~SolverFailureCollection();
  SolverFailureCollection(const SolverFailureCollection&) = delete;
  SolverFailureCollection& operator=(const SolverFailureCollection&) = delete;
};

// The key poll of a solver's time loop, asked once per step. On the user-interface thread it
// polls the keyboard (WinKbHit) at its first ask and then at most every kInterval, reading the
// clock every kStride asks; on a worker thread (or for a solver owned by one) it reads
// BKBINTERRUPT, which the user-interface thread raises on a key while it waits for the workers.
// True when the run should stop.
class InterruptPoll {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};
  static constexpr unsigned kStride = 8;
  explicit InterruptPoll(bool worker = false) : worker_(worker) {}
  bool Stop();

 private:
  bool worker_;
  unsigned asks_ = 0;
  std::chrono::steady_clock::time_point last_{};
};
// A pending-key flag read and cleared only by NewWinKbHit.
extern bool GLOBALKBHIT;
// True while the optimizer evaluates the model during a fit: the numerics then stay quiet
// (repeated solver messages are counted silently up to a maximum, see CountSolverMessage in
// models/massaction.h; no progress drawing). Set and cleared by the fitting engine.
extern bool bInOptimization;
// Raised by an evaluation that refused to run and has told the user why (more sets than the
// multi-signal models analyse, a mode they do not cover): nothing was computed. The fitting
// engine clears it before each evaluation and ends the fit at the first refusal.
extern bool bEvaluationRefused;

void ErrorMessage(char* text, int exityn);
void ErrorMessage(const char* text, int exityn);
void DelaySecs(float secs);

// True when a key was pressed since the last poll. Consumes key presses only: any other input
// stays with the back end (close requests are honoured after the running command). Always
// false on a worker thread.
bool WinKbHit();
bool WinKbHit(TFrameWindow* pTWindow);
// Like WinKbHit, and delivers the typed character; a key without a character (an arrow key)
// returns true at once with *charCode set to 0.
bool WinKbHitChar(int* charCode);
bool NewWinKbHit(TFrameWindow* pTWindow);
bool InterruptableDelay(TFrameWindow* pTWindow, float secs);
int GetKbChar(TFrameWindow* pTWindow);

int file_exists(const char* filename);
// Opens a file in the user's text editor ($VISUAL, $EDITOR) or the desktop's opener; when
// none can be started, says so in a box naming the file. False then.
bool OpenFileForEditing(const char* path);
// Opens a report the program has written to `path` (its `what`: "covariance report") in the
// text editor. Where none can be started, a box under `caption` with `style` says where the
// report was written and why no editor started, and shows `shown` (the report, or its form for
// a box), so that a command never ends without showing its result.
void OpenWrittenReport(const std::string& path, const std::string& what, const std::string& shown,
                       const std::string& caption, unsigned style);
// The same for a report shown as it was written: the box shows the file's text.
void OpenWrittenReport(const std::string& path, const std::string& what, const std::string& caption,
                       unsigned style);


// The text a number prompt shows for a suggestion: "%f" above 0.01, "%e" otherwise, and "%e"
// whenever "%f" would not fit the 14-character edit field.
void FormatFloatSuggestion(float sugg, char out[15]);
