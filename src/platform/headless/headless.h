// The scripted back end: every question is answered from a queue filled in advance, and
// everything shown is recorded in a transcript. An unexpected question throws
// UnexpectedQuestion with the caption and text it saw; it never blocks.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/window.h"
#include "platform/ui/ui.h"

namespace plat::headless {

class UnexpectedQuestion : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One scripted answer. `kind` names the question it answers; `match` (when not empty) must be
// contained in the question's caption (or, failing that, its text).
struct Answer {
  enum class Kind { MessageBox, Input, OpenFile, SaveFile, Dialog };
  Kind kind = Kind::MessageBox;
  std::string match;                // Dialog: the template id, or a part of the caption
  int button = IDOK;                // MessageBox: the answer; Input: IDOK or IDCANCEL
  std::vector<std::string> texts;   // Input: successive texts (one per OK); file dialogs: paths
  std::vector<std::pair<int, std::string>> fields;  // Dialog: control id and typed value
  std::vector<int> buttons;         // Dialog: the buttons pressed, in order
};

// One entry of the transcript.
struct Event {
  std::string kind;     // "messagebox", "input", "open", "save", "dialog", "beep", "sound",
                        // "clipboard", "clipboard-picture", "cursor", "quit", "menu",
                        // "caption"
  std::string caption;  // caption or title
  std::string text;     // text, prompt, path or clipboard contents
  std::string answer;   // what the script answered
  unsigned style = 0;
  bool owned = true;
};

class HeadlessBackend : public Backend {
 public:
  // Scripted answers, consumed in order.
  void expectMessageBox(const std::string& match, int button);
  void expectInput(const std::string& match, const std::string& text);  // OK with `text`
  void expectInputCancel(const std::string& match);
  void expectOpenFile(const std::string& match, std::vector<std::string> paths);
  void expectSaveFile(const std::string& match, const std::string& path);
  // A template dialog (matched by its template id, or a part of its caption): the fields are
  // set (control id, value as ApplyField takes it), then the buttons are pressed in order
  // until the dialog ends. A dialog still open after the presses takes the next scripted
  // dialog answer, or fails.
  void expectDialog(const std::string& match, std::vector<std::pair<int, std::string>> fields,
                    std::vector<int> buttons = {IDOK});
  // A key press (character `ch`, or -1 for one without a character) reported at the n-th
  // poll from now (n ≥ 1).
  void injectKeyAtPoll(int n, int ch = ' ');
  // A key press reported at the first poll at which `ready` holds (asked on the polling
  // thread), so that a test can press it at a counted point of a computation's work. It stays
  // set through clear() (a script clears the back end as it starts) until it is reported; an
  // empty `ready` drops the keys of this kind not yet reported.
  void injectKeyWhen(std::function<bool()> ready, int ch = ' ');

  // Answers the questions that find no scripted answer, instead of failing: it is given the
  // kind of question and what it shows (caption, text; the suggested text of an input prompt
  // as `answer`, the template id of a dialog as `text`, the style of a message box) and
  // returns the answer, or nothing to fail as without it. A dialog still open after the
  // answer's buttons asks it again. It stays set through clear(); empty to remove it.
  using Responder = std::function<std::optional<Answer>(Answer::Kind kind, const Event& asked)>;
  void setResponder(Responder responder);
  // The dialog being answered while the responder is asked about it (null otherwise): a
  // responder may read its controls to type away from what they show.
  const Dialog* askedDialog() const { return asked_; }

  // When set, an unanswered message box with only an OK button is answered OK and recorded
  // instead of failing (useful for scripts that only report). Off by default.
  void setAutoAcknowledge(bool on) { autoAck_ = on; }

  std::vector<Event> transcript() const;
  // The number of events recorded, and those from index `from` on: a caller that follows a
  // long transcript as it grows copies only what is new.
  std::size_t transcriptSize() const;
  std::vector<Event> transcriptFrom(std::size_t from) const;
  void record(Event e);
  // Called with every event as it is recorded (from whichever thread records it, one at a
  // time), so that a transcript can be written as the program goes; empty to stop.
  void setTranscriptSink(std::function<void(const Event&)> sink);
  std::size_t pendingAnswers() const;
  void clear();
  int pollCount() const { return polls_; }

  // Backend
  int messageBox(const std::string& text, const std::string& caption, unsigned style,
                 bool owned) override;
  bool inputDialog(const std::string& caption, const std::string& prompt, std::string& text) override;
  std::vector<std::string> openFileDialog(const OpenFileRequest& req) override;
  std::string saveFileDialog(const SaveFileRequest& req) override;
  void setClipboardText(const std::string& text) override;
  std::string clipboardText() override;
  void setClipboardPicture(const gdi::Metafile& picture, int widthHundredthsMm,
                           int heightHundredthsMm) override;
  // The last picture put on the clipboard (null when none).
  gdi::MetafileHandle clipboardPicture() const;
  void beep(unsigned style) override;
  void playSound(const std::string& path, bool sync) override;
  void setCursor(Cursor c) override;
  bool pollKey(int* charCode) override;
  bool peekKey() override;
  void requestQuit(int exitCode) override;
  bool quitRequested() const override { return quit_; }
  bool drawsOnScreen() const override { return false; }
  int exitCode() const { return exitCode_; }
  void runDialog(Dialog& d) override;
  WindowHost& mainWindow() override { return *window_; }
  HeadlessWindow& window() { return *window_; }
  void runOnUiThread(std::function<void()> fn, bool wait) override;
  // Runs the work that worker threads queued for the user-interface thread (on that thread;
  // elsewhere nothing happens). Polls and the window's event handling call it.
  void pumpUi();

  HeadlessBackend();
  ~HeadlessBackend() override;

 private:
  void append(Event e);  // records e and hands it to the sink
  Answer take(Answer::Kind kind, const std::string& caption, const std::string& text,
              const char* what, unsigned style = 0, const std::string& suggested = {});

  mutable std::recursive_mutex mu_;
  std::deque<Answer> answers_;
  std::vector<Event> transcript_;
  std::function<void(const Event&)> sink_;
  Responder responder_;
  std::vector<std::pair<int, int>> keys_;  // (poll number, char)
  std::vector<std::pair<std::function<bool()>, int>> keysWhen_;  // (condition, char)
  std::string clipboard_;
  gdi::MetafileHandle clipboardPicture_;
  int polls_ = 0;
  bool quit_ = false;
  int exitCode_ = 0;
  bool autoAck_ = false;
  std::deque<std::function<void()>> tasks_;
  std::recursive_mutex uiMu_;  // serialises work done on behalf of the user-interface thread
  std::unique_ptr<HeadlessWindow> window_;
  const Dialog* asked_ = nullptr;
};

// The back end installed when nothing else is.
HeadlessBackend& defaultBackend();

}  // namespace plat::headless
