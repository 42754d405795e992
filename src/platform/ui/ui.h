// The user-interface services of the platform layer: message boxes, prompts, file dialogs,
// clipboard, key polling, cursors, sounds and quitting. The analysis code calls only these;
// a back end (headless or Qt) implements them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace plat {

class Dialog;
class WindowHost;
namespace gdi {
class Metafile;
}

// Message box styles and answers. The values are those the system's code was written with.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The answers a box of `style` offers, in the order its buttons stand (an OK box only IDOK).
std::vector<int> BoxAnswers(unsigned style);
// An answer's button word ("OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"); another
// number as its digits.
std::string AnswerName(int answer);
// The offered answers as words, "Yes or No", "Abort, Retry or Ignore".
std::string BoxAnswerNames(unsigned style);

enum class Cursor { Arrow, Cross, Wait, SizeWE };

// An open-file dialog request. Filters are (description, pattern list) pairs, patterns separated by ';'.
struct OpenFileRequest {
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;
  std::string initialFolder;
  bool multiple = false;
  bool mustExist = true;
};
struct SaveFileRequest {
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;
  std::string initialFolder;
  std::string suggestedName;
  std::string defaultExtension;  // without the dot
  bool askOverwrite = true;
};

// A back end answers every question the system asks the user. The questions (message box,
// input, dialogs, file dialogs) may be asked from worker threads too: the back end runs them on
// the user-interface thread and blocks the worker until they are answered. Key polling from a
// worker reports no key.
class Backend {
 public:
  virtual ~Backend() = default;

  // Shows a modal message box; returns IDOK, IDCANCEL, IDYES or IDNO. `owned` is false for
  // boxes without owner window (ErrorMessage, start-up boxes).
  virtual int messageBox(const std::string& text, const std::string& caption, unsigned style,
                         bool owned) = 0;
  // A one-line input dialog; `text` holds the suggestion on entry and the whole typed text on
  // OK. Returns true on OK.
  virtual bool inputDialog(const std::string& caption, const std::string& prompt, std::string& text) = 0;
  // Open dialog: returns the chosen paths (empty on cancel).
  virtual std::vector<std::string> openFileDialog(const OpenFileRequest& req) = 0;
  // Save dialog: returns the chosen path (empty on cancel).
  virtual std::string saveFileDialog(const SaveFileRequest& req) = 0;

  virtual void setClipboardText(const std::string& text) = 0;
  virtual std::string clipboardText() = 0;
  // Puts a picture on the clipboard: the metafile replayed with its window extent mapped onto
  // a picture of the given size in 0.01 mm (13000 × 9000 is 130 mm × 90 mm).
  virtual void setClipboardPicture(const gdi::Metafile& picture, int widthHundredthsMm,
                                   int heightHundredthsMm) = 0;

  virtual void beep(unsigned style) = 0;
  // Plays a .wav file; `sync` waits for its end. A missing file is silent.
  virtual void playSound(const std::string& path, bool sync) = 0;
  virtual void setCursor(Cursor c) = 0;

  // Key polling for long computations on the user-interface thread. Consumes key presses
  // only; other input is held back (paint and timers go on). Returns true when a key was
  // pressed; `charCode` (when not null) receives the typed character or -1 for a key that
  // produces none.
  virtual bool pollKey(int* charCode) = 0;
  // Whether a key press is pending, without consuming it.
  virtual bool peekKey() = 0;

  // Runs a template dialog modally: Dialog::Begin has run; the back end shows the controls,
  // lets the user edit them and hands every button press to Dialog::Press until it reports
  // that the dialog has ended. Closing the dialog otherwise presses IDCANCEL.
  virtual void runDialog(Dialog& d) = 0;

  // The one main window.
  virtual WindowHost& mainWindow() = 0;

  // Runs `fn` on the user-interface thread: at once when called there; from another thread
  // queued (wait false) or waiting for its end (wait true).
  virtual void runOnUiThread(std::function<void()> fn, bool wait) = 0;

  // Asks the message loop to end after the running command has returned.
  virtual void requestQuit(int exitCode) = 0;
  virtual bool quitRequested() const = 0;

  // Whether the main window is shown on a screen: its plots are then kept as drawing records
  // (each point's moves and lines) for repainting, which costs memory in proportion to the points.
  virtual bool drawsOnScreen() const = 0;
};

// The active back end. The headless back end is installed by default.
Backend& backend();
// Installs `b` (not owned); null re-installs the default headless back end.
void setBackend(Backend* b);

// Convenience wrappers.
int MessageBox(const std::string& text, const std::string& caption, unsigned style = MB_OK,
               bool owned = true);
void Beep(unsigned style);

}  // namespace plat
