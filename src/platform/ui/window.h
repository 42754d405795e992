// The main window host: how the shell hands the one main window its content and reaches the
// window from commands.
//
// - The shell implements WindowContent: Paint draws the whole picture into a DC already mapped
//   from the logical space of 1399 × 1000 units (MM_ANISOTROPIC, window extent 1399 × 1000)
//   onto the client area (viewport extent = client size in pixels); mouse, key, drop and
//   command events arrive in client pixels.
// - The back end implements WindowHost: caption, menu bar and accelerators, Invalidate (a full
//   repaint after the running command has returned), UpdateNow (repaint at once), the client
//   size, mouse capture, and the transient overlay below.
//
// Transient overlay: ClientDC() gives a DC in client pixels (MM_TEXT) whose drawing shows at
// once, outside painting, also while a long command runs on the user-interface thread:
// inverting lines (R2_NOT, drawn twice to erase), coloured marker lines, progress bars, texts
// at pixel positions. SaveBits/RestoreBits copy pixel rectangles of what is shown. A full
// repaint supersedes all transient drawing (drawing made through ClientDC during Paint is kept
// until the next repaint). From a worker thread the drawing is queued to the user-interface
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/menu.h"

namespace plat {

// Modifier and button bits of mouse events (the values the system's handlers test).
enum : unsigned {
  MK_LBUTTON = 0x1,
  MK_RBUTTON = 0x2,
  MK_SHIFT = 0x4,
  MK_CONTROL = 0x8,
  MK_MBUTTON = 0x10,
};

struct MouseEvent {
  enum class Kind { LButtonDown, LButtonUp, LButtonDblClk, RButtonDown, RButtonUp, RButtonDblClk, Move };
  Kind kind = Kind::Move;
  gdi::Point pos;          // client pixels
  unsigned modKeys = 0;    // MK_* bits held during the event
};

// Virtual key codes of the keys the system handles (Windows values).
enum : int {
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
  VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
  VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73,
  VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79,
  VK_F11 = 0x7A, VK_F12 = 0x7B,
};

// A key press: `key` is the virtual key code ('A'..'Z', '0'..'9' or a VK_* value), `ch` the
// character it types (-1 for none), with the modifiers held.
struct KeyEvent {
  int key = 0;
  int ch = -1;
  bool shift = false, ctrl = false, alt = false;
};

// What the shell's main window implements.
class WindowContent {
 public:
  virtual ~WindowContent() = default;
  // Draws the whole picture; `dc` maps 1399 × 1000 logical units onto the client area of
  // `clientWidth` × `clientHeight` pixels.
  virtual void Paint(gdi::DC& dc, int clientWidth, int clientHeight) = 0;
  // Runs the command `id` to its end; false when the id is not in the command table.
  virtual bool Command(int id) = 0;
  virtual void Mouse(const MouseEvent& /*e*/) {}
  virtual void KeyDown(const KeyEvent& /*e*/) {}
  virtual void DropFiles(const std::vector<std::string>& /*paths*/) {}
  // Asked before the window closes; false keeps it open.
  virtual bool CanClose() { return true; }
};

// What the back end offers the main window.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual void SetContent(WindowContent* content) = 0;  // not owned
  virtual WindowContent* Content() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual std::string Caption() const = 0;

  // The menu bar shown; after changing it through MenuBar(), call MenuChanged().
  virtual void SetMenuBar(const plat::MenuBar& bar) = 0;
  virtual plat::MenuBar& MenuBar() = 0;
  virtual void MenuChanged() = 0;
  virtual void SetAccelerators(const AcceleratorTable& table) = 0;
  virtual const AcceleratorTable& Accelerators() const = 0;
  // Files may be dropped on the window.
  virtual void AcceptFiles(bool on) = 0;

  // Requests a full repaint once the running command has returned.
  virtual void Invalidate() = 0;
  // Repaints at once.
  virtual void UpdateNow() = 0;
  virtual gdi::Size ClientSize() const = 0;

  // The transient overlay (see above).
  virtual std::unique_ptr<gdi::DC> ClientDC() = 0;
  // Copies the pixels of `r` (client pixels, right/bottom exclusive); returns a handle > 0.
  virtual int SaveBits(const gdi::Rect& r) = 0;
  // Puts saved pixels back where they were taken; the handle stays valid until FreeBits.
  virtual void RestoreBits(int handle) = 0;
  virtual void FreeBits(int handle) = 0;

  virtual void SetCapture(bool on) = 0;
};

// The main window of the active back end.
WindowHost& MainWindow();

// Runs a command of the content through the command table and returns to the caller with the
// program's state intact when the command was abandoned by a numerical failure (its message
// has been shown). False when the id is unknown.
bool DispatchCommand(WindowContent& content, int id);

// The id of the first menu command whose text (mnemonic '&' and accelerator text removed)
// equals `text`, compared without case; `text` may be a path "Popup/Item", in which "//"
// stands for a "/" of an item's text ("Fitting/Constraints On//Off"); a text with a "/" that
// is no path names the item with that whole text ("Constraints On/Off"). 0 when none.
int FindMenuCommand(const plat::MenuBar& bar, const std::string& text);

// Accelerator key names ("A", "7", "F1", "Delete", "Left" ...) of virtual key codes and back;
// an empty name or 0 when the key has none.
std::string AcceleratorKeyName(int key);
int KeyFromName(const std::string& name);
// The command id an accelerator table binds to a key press, or 0.
int LookupAccelerator(const AcceleratorTable& table, const KeyEvent& e);

// Sets the mapping of the main window's logical space onto a client area.
void SetMainWindowMapping(gdi::DC& dc, int clientWidth, int clientHeight);

}  // namespace plat

// The class library's frame window, as the system's code names it: the main window derives
// from it, and the kit's utilities that take a window (key polling, prompts) accept it.
class TFrameWindow : public plat::WindowContent {};
