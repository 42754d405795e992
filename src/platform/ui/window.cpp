/*
 * Turns key presses and menu texts into command ids, and runs commands on a window's content. A
 * key event is first given a name, which is then looked up in the accelerator table, so the names
 * produced here must equal the table's key strings, case included. Menu texts are reduced to a
 * plain form and matched level by level through the popups. Both searches use 0 for "not found",
 * so a command with id 0 cannot be told from a miss.
 */
#include "platform/ui/window.h"

#include <cctype>

#include "platform/abandon.h"
#include "platform/gdi/metafile.h"
#include "platform/ui/ui.h"

namespace plat {

WindowHost& MainWindow() { return backend().mainWindow(); }

// Only CommandAbandoned is caught here; any other exception passes on to the caller.
bool DispatchCommand(WindowContent& content, int id) {
  try {
    return content.Command(id);
  } catch (const CommandAbandoned&) {
    // The failure has shown its message; the command is abandoned and the program goes on.
    return true;
  }
}

namespace {
// Reduces a menu text to the form used for comparison: "&Open\tCtrl+O" becomes "open". Trailing
// spaces are dropped after the cut at the tab.
std::string plainText(const std::string& menuText) {
  std::string out;
  for (char c : menuText) {
    if (c == '\t') break;
    if (c == '&') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// `at` is the path level being matched. A one-word path is looked for in popups of every depth; a
// longer one must match a popup at each level, starting from the top. When a matching popup holds
// no result, the search goes on with its siblings.
int findIn(const std::vector<MenuItem>& items, const std::vector<std::string>& path, std::size_t at) {
  for (const MenuItem& it : items) {
    if (at + 1 == path.size()) {
      if (it.kind == MenuItem::Kind::Command && plainText(it.text) == path[at]) return it.id;
      if (path.size() == 1 && it.kind == MenuItem::Kind::Popup)
        if (int id = findIn(it.items, path, at)) return id;
    } else if (it.kind == MenuItem::Kind::Popup && plainText(it.text) == path[at]) {
      if (int id = findIn(it.items, path, at + 1)) return id;
    }
  }
  return 0;
}
}  // namespace

int FindMenuCommand(const plat::MenuBar& bar, const std::string& text) {
  // "/" separates the levels of a path; "//" stands for a "/" of the item's own text.
  std::vector<std::string> path(1);
  // "File/Open" gives the levels "File" and "Open"; "On//Off" gives the single level "On/Off", the
  // increment skipping the second slash.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '/') path.back() += text[i];
    else if (i + 1 < text.size() && text[i + 1] == '/') path.back() += text[i++];
    else path.emplace_back();
  }
  for (std::string& p : path) p = plainText(p);
  if (int id = findIn(bar.popups, path, 0)) return id;
  // An item whose own text holds a "/" ("Constraints On/Off") is found by its whole text too.
  return path.size() > 1 ? findIn(bar.popups, {plainText(text)}, 0) : 0;
}

// Letter and digit keys carry their character codes, so they name themselves. A key without a name
// gives an empty string, which LookupAccelerator takes as no command.
std::string AcceleratorKeyName(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
  switch (key) {
    case VK_BACK: return "Back";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Return";
    case VK_ESCAPE: return "Escape";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PageUp";
    case VK_NEXT: return "PageDown";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Insert";
    case VK_DELETE: return "Delete";
    default: return {};
  }
}

int KeyFromName(const std::string& name) {
  if (name.size() == 1) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  // Tries each key code against AcceleratorKeyName, so a name added there is understood here too.
  // Case is ignored: "delete" gives VK_DELETE. One-character names were settled above.
  for (int k = 1; k < 0x100; ++k) {
    std::string n = AcceleratorKeyName(k);
    if (n.size() > 1 && n.size() == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < n.size(); ++i)
        same = same && std::tolower(static_cast<unsigned char>(n[i])) == std::tolower(static_cast<unsigned char>(name[i]));
      if (same) return k;
    }
  }
  return 0;
}

int LookupAccelerator(const AcceleratorTable& table, const KeyEvent& e) {
  std::string name = AcceleratorKeyName(e.key);
  if (name.empty()) return 0;
  return table.lookup(name, e.ctrl, e.alt, e.shift);
}

void SetMainWindowMapping(gdi::DC& dc, int clientWidth, int clientHeight) {
  // The mode comes first because GDI ignores extents set under its fixed-scale modes. Each axis
  // then scales by itself: logical x = kLogicalWidth lands on clientWidth, whatever the window's
  // proportions.
  dc.SetMapMode(gdi::MM_ANISOTROPIC);
  dc.SetWindowExt(gdi::kLogicalWidth, gdi::kLogicalHeight);
  dc.SetViewportExt(clientWidth, clientHeight);
  dc.SetWindowOrg(0, 0);
  dc.SetViewportOrg(0, 0);
}

}  // namespace plat
