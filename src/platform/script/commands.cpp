/*
 * Turns one tokenised script line into something prepared on the headless backend or an action on
 * its window. Execute sorts by the first word: lines for answer() only tell the backend what to
 * reply or hold later, so they must stand before the action that raises the question, and they do
 * not start the program. The remaining lines go to action(), which builds the program's content
 * through start() once it is needed; size, quit and seed run without that. A handler that refuses
 * a line returns false with the error text set, and RunScript stops there.
 */
#include "platform/script/commands.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/app/app.h"
#include "platform/ui/dialog.h"

namespace plat::script {

namespace {
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only the token is lowered, so w must be given in lower case. A quoted token never counts as a
// keyword: input "cancel" types that word, while input cancel presses Cancel.
bool isWord(const Token& t, const char* w) { return !t.quoted && lower(t.text) == w; }

// The whole text must be a decimal number: "12x" is refused because the conversion stops before
// the end. On failure v keeps its old value.
bool parseInt(const std::string& s, int& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  long x = std::strtol(s.c_str(), &end, 10);
  // A number beyond an int is refused, not wrapped into one ("4294967297" is no 1).
  if (*end != '\0' || errno == ERANGE || x < INT_MIN || x > INT_MAX) return false;
  v = static_cast<int>(x);
  return true;
}

// Takes a button's name in any case, else its numeric id. Callers treat every value below 0 as
// refusal, so a typed negative number is turned down just like an unknown name.
int parseButton(const std::string& s) {
  static const std::pair<const char*, int> names[] = {
      {"ok", IDOK}, {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
      {"ignore", IDIGNORE}, {"yes", IDYES}, {"no", IDNO}};
  for (auto& [n, id] : names)
    if (lower(s) == n) return id;
  int v = 0;
  return parseInt(s, v) ? v : -1;
}

// Removes a trailing "match TEXT" from the arguments; false when "match" has no text.
bool takeMatch(std::vector<Token>& args, std::string& match) {
  // The first unquoted "match" decides. For messagebox Yes match "Save it?" it is found at index 1
  // of 3, and 1 + 2 equals the size, so the text is taken and the arguments shrink to Yes. Without
  // the word, both outputs stay as they were and the result is still true.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!isWord(args[i], "match")) continue;
    if (i + 2 != args.size()) return false;
    match = args[i + 1].text;
    args.resize(i);
    return true;
  }
  return true;
}

// Words are put back together with one blank each, so a run of blanks survives only inside quotes.
std::string joined(const std::vector<Token>& t, std::size_t from) {
  std::string s;
  for (std::size_t i = from; i < t.size(); ++i) s += (i > from ? " " : "") + t[i].text;
  return s;
}

// A press or double click carries its own button in held, while a release and a move carry none. A
// scripted drag must therefore add "left" or "right" to its move lines.
bool mouseKind(const std::string& s, MouseEvent::Kind& k, unsigned& held) {
  static const struct {
    const char* name;
    MouseEvent::Kind kind;
    unsigned held;
  } kinds[] = {{"ldown", MouseEvent::Kind::LButtonDown, MK_LBUTTON},
               {"lup", MouseEvent::Kind::LButtonUp, 0},
               {"ldbl", MouseEvent::Kind::LButtonDblClk, MK_LBUTTON},
               {"rdown", MouseEvent::Kind::RButtonDown, MK_RBUTTON},
               {"rup", MouseEvent::Kind::RButtonUp, 0},
               {"rdbl", MouseEvent::Kind::RButtonDblClk, MK_RBUTTON},
               {"move", MouseEvent::Kind::Move, 0}};
  for (auto& m : kinds)
    if (lower(s) == m.name) {
      k = m.kind;
      held = m.held;
      return true;
    }
  return false;
}
}  // namespace

void Runner::start() {
  // Several paths lead here, among them every window action and Finish(), yet the content may be
  // built only once.
  if (started_) return;
  started_ = true;
  content_ = GetContentFactory()(args_);
  b_.window().SetContent(content_.get());
  b_.window().ProcessPending();
}

void Runner::Finish() {
  // A script holding nothing but answers, size or seed has not started the program yet; it runs
  // here.
  start();
  b_.window().ProcessPending();
}

void Runner::Close() {
  if (content_) {
    // The window holds a bare pointer to the content, so it must let go before the object is
    // destroyed. A second call, such as the destructor's after RunScript's own, finds content_
    // empty and does nothing.
    b_.window().SetContent(nullptr);
    content_.reset();
  }
}

bool Runner::Execute(const std::vector<Token>& t, std::string& error) {
  // The line must hold at least one token, as the first is read unchecked; RunScript skips empty
  // lines.
  const std::string kw = lower(t[0].text);
  if (kw == "messagebox" || kw == "input" || kw == "dialog" || kw == "open" || kw == "save" ||
      kw == "key" || kw == "autoack" || kw == "clipboard")
    return answer(t, error);
  return action(t, error);
}

bool Runner::answer(const std::vector<Token>& t, std::string& error) {
  const std::string kw = lower(t[0].text);
  std::vector<Token> args(t.begin() + 1, t.end());
  std::string match;
  // A dialog is named by its first argument and the clipboard takes the whole rest of the line, so
  // "match" is an ordinary word in both.
  if (kw != "dialog" && kw != "clipboard" && !takeMatch(args, match)) {
    error = "\"match\" must be followed by one text at the end of the line";
    return false;
  }
  if (kw == "messagebox") {
    int button = args.size() == 1 ? parseButton(args[0].text) : -1;
    if (button < 0) {
      error = "messagebox needs one answer: OK, Cancel, Yes, No, Abort, Retry or Ignore";
      return false;
    }
    b_.expectMessageBox(match, button);
  } else if (kw == "input") {
    if (args.size() != 1) {
      error = "input needs one text (quoted when it holds blanks) or cancel";
      return false;
    }
    if (isWord(args[0], "cancel")) b_.expectInputCancel(match);
    else b_.expectInput(match, args[0].text);
  } else if (kw == "open") {
    std::vector<std::string> paths;
    // Cancel is passed on as an empty list of paths; a quoted "cancel" is a file name.
    if (!(args.size() == 1 && isWord(args[0], "cancel")))
      for (auto& a : args) paths.push_back(a.text);
    b_.expectOpenFile(match, paths);
  } else if (kw == "save") {
    if (args.size() != 1) {
      error = "save needs one path or cancel";
      return false;
    }
    b_.expectSaveFile(match, isWord(args[0], "cancel") ? "" : args[0].text);
  } else if (kw == "key") {
    int n = 0;
    if (args.empty() || args.size() > 2 || !parseInt(args[0].text, n) || n < 1) {
      error = "key needs the poll number (1 or more) and optionally a character";
      return false;
    }
    int ch = ' ';
    if (args.size() == 2) {
      // The single-character test comes before the number test: key 3 5 gives the character '5',
      // code 53, while key 3 27 gives code 27. The cast keeps bytes above 127 positive, apart from
      // the -1 of none.
      if (isWord(args[1], "none")) ch = -1;
      else if (args[1].text.size() == 1) ch = static_cast<unsigned char>(args[1].text[0]);
      else if (!parseInt(args[1].text, ch)) {
        error = "the key's character is one character, a number, or none";
        return false;
      }
    }
    b_.injectKeyAtPoll(n, ch);
  } else if (kw == "autoack") {
    if (args.size() != 1 || !(isWord(args[0], "on") || isWord(args[0], "off"))) {
      error = "autoack needs on or off";
      return false;
    }
    b_.setAutoAcknowledge(isWord(args[0], "on"));
  } else if (kw == "clipboard") {
    b_.setClipboardText(joined(t, 1));
  } else {  // dialog
    if (args.empty()) {
      error = "dialog needs a template id or caption";
      return false;
    }
    std::vector<std::pair<int, std::string>> fields;
    std::vector<int> buttons;
    // Argument 0 names the dialog, so fields start at 1. The word press ends them: all that
    // follows is read as buttons, hence the break after the inner loop.
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (isWord(args[i], "press")) {
        for (std::size_t j = i + 1; j < args.size(); ++j) {
          std::string list = args[j].text;
          std::size_t start = 0;
          // "yes,no" gives "yes" from 0 and "no" from 4. The test includes start == size so that
          // the empty piece after a trailing comma, as in "ok,", is still looked at and refused.
          while (start <= list.size()) {
            std::size_t comma = list.find(',', start);
            std::string one = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            int id = parseButton(one);
            if (id < 0) {
              error = "unknown button \"" + one + "\"";
              return false;
            }
            buttons.push_back(id);
            if (comma == std::string::npos) break;
            start = comma + 1;
          }
        }
        break;
      }
      // The first '=' splits the field, so 101=a=b sets field 101 to "a=b". The id must be a
      // number; the value may be empty.
      std::size_t eq = args[i].text.find('=');
      int id = 0;
      if (eq == std::string::npos || !parseInt(args[i].text.substr(0, eq), id)) {
        error = "dialog fields are written ID=VALUE, then press BUTTON[,BUTTON]";
        return false;
      }
      fields.emplace_back(id, args[i].text.substr(eq + 1));
    }
    // A dialog line without press is answered with OK.
    if (buttons.empty()) buttons.push_back(IDOK);
    b_.expectDialog(args[0].text, fields, buttons);
  }
  return true;
}

bool Runner::action(const std::vector<Token>& t, std::string& error) {
  const std::string kw = lower(t[0].text);
  if (kw == "size") {
    // Beyond a screen's size no window is drawn: a picture of 99999999 pixels square would
    // need petabytes.
    constexpr int kMaxSide = 8192;
    int cx = 0, cy = 0;
    if (t.size() != 3 || !parseInt(t[1].text, cx) || !parseInt(t[2].text, cy) || cx < 1 || cy < 1 ||
        cx > kMaxSide || cy > kMaxSide) {
      error = "size needs the client width and height in pixels, each from 1 to " + std::to_string(kMaxSide);
      return false;
    }
    b_.window().SetClientSize(cx, cy);
    // Before the start there is no content to repaint, and start() does the pending work itself.
    if (started_) b_.window().ProcessPending();
    return true;
  }
  if (kw == "quit") {
    // This only sets a flag; RunScript leaves its loop on it and still calls Finish(), so the
    // program is started even when quit is the first line.
    finished_ = true;
    return true;
  }
  // Handled ahead of start(), so a seed line at the top of a script is applied before the content
  // is built.
  if (kw == "seed") {
    unsigned int seed = 0;
    if (t.size() != 2 || !ParseSeed(t[1].text, seed)) {
      error = "seed needs one whole number from 0 to 4294967295";
      return false;
    }
    if (!ApplySeed(seed)) {
      error = "the program takes no seed";
      return false;
    }
    return true;
  }
  // The commands below act on a living window, so the first of them starts the program.
  start();
  if (Finished()) return true;  // the program quit during its start-up
  if (kw == "command" || kw == "menu") return command(t, kw == "menu", error);
  if (kw == "press") return press(t, error);
  if (kw == "mouse") return mouse(t, error);
  if (kw == "drop") return drop(t, error);
  if (kw == "picture") return picture(t, error);
  error = "unknown script command \"" + t[0].text + "\"";
  return false;
}

bool Runner::command(const std::vector<Token>& t, bool byMenu, std::string& error) {
  headless::HeadlessWindow& w = b_.window();
  int id = 0;
  if (!byMenu) {
    if (t.size() != 2 || !parseInt(t[1].text, id)) {
      error = "command needs one command id";
      return false;
    }
  } else {
    std::string text = joined(t, 1);
    // Id 0 stands for "not found" here, which also covers a menu line without text.
    id = t.size() < 2 ? 0 : FindMenuCommand(w.MenuBar(), text);
    if (id == 0) {
      error = "no menu item \"" + text + "\"";
      return false;
    }
    // Only the menu form refuses a greyed item; command ID goes straight to the window.
    const MenuItem* item = w.MenuBar().find(id);
    if (item && item->grayed) {
      error = "the menu item \"" + text + "\" is greyed";
      return false;
    }
  }
  if (!w.Command(id)) {
    error = "command " + std::to_string(id) + " is not in the command table";
    return false;
  }
  return true;
}

bool Runner::press(const std::vector<Token>& t, std::string& error) {
  int key = t.size() >= 2 ? KeyFromName(t[1].text) : 0;
  if (key == 0) {
    error = "press needs a key name (A, 7, F5, Return, Escape, Left, Delete ...)";
    return false;
  }
  KeyEvent e;
  e.key = key;
  for (std::size_t i = 2; i < t.size(); ++i) {
    e.ctrl = e.ctrl || isWord(t[i], "ctrl");
    e.alt = e.alt || isWord(t[i], "alt");
    e.shift = e.shift || isWord(t[i], "shift");
  }
  // The character the key types, as a keyboard would give it.
  if (t[1].text.size() == 1 && !e.ctrl && !e.alt)
    e.ch = e.shift ? std::toupper(static_cast<unsigned char>(t[1].text[0]))
                   : std::tolower(static_cast<unsigned char>(t[1].text[0]));
  // These keys get their character whatever modifiers are held, unlike the single characters
  // above, which lose theirs under ctrl or alt.
  if (key == VK_RETURN) e.ch = '\r';
  if (key == VK_ESCAPE) e.ch = 27;
  if (key == VK_SPACE) e.ch = ' ';
  b_.window().Key(e);
  return true;
}

bool Runner::mouse(const std::vector<Token>& t, std::string& error) {
  MouseEvent::Kind kind;
  unsigned mods = 0;
  int x = 0, y = 0;
  // kind has no value until mouseKind succeeds; the early return keeps it from being used unset.
  if (t.size() < 4 || !mouseKind(t[1].text, kind, mods) || !parseInt(t[2].text, x) || !parseInt(t[3].text, y)) {
    error = "mouse needs ldown|lup|ldbl|rdown|rup|rdbl|move, x and y in client pixels";
    return false;
  }
  for (std::size_t i = 4; i < t.size(); ++i) {
    // Modifiers add to the mask from mouseKind: mouse ldown 10 20 ctrl sends MK_LBUTTON and
    // MK_CONTROL together.
    if (isWord(t[i], "ctrl")) mods |= MK_CONTROL;
    else if (isWord(t[i], "shift")) mods |= MK_SHIFT;
    else if (isWord(t[i], "left")) mods |= MK_LBUTTON;
    else if (isWord(t[i], "right")) mods |= MK_RBUTTON;
    else {
      error = "mouse modifiers are ctrl, shift, left and right";
      return false;
    }
  }
  b_.window().Mouse(kind, x, y, mods);
  return true;
}

bool Runner::drop(const std::vector<Token>& t, std::string& error) {
  std::vector<std::string> paths;
  // Each token is one path, so a path with blanks needs quotes.
  for (std::size_t i = 1; i < t.size(); ++i) paths.push_back(t[i].text);
  if (paths.empty()) {
    error = "drop needs at least one path";
    return false;
  }
  if (!b_.window().Drop(paths)) {
    error = "the window does not accept dropped files";
    return false;
  }
  return true;
}

bool Runner::picture(const std::vector<Token>& t, std::string& error) {
  const std::string path = t.size() == 2 ? t[1].text : "";
  // The ending alone, such as ".png", is no file name: something must precede it. Case does not
  // matter, so OUT.PNG is written as a PNG.
  std::string ext = lower(path.size() > 4 ? path.substr(path.size() - 4) : "");
  if (ext != ".png" && ext != ".svg") {
    error = "picture needs one file name ending in .png or .svg";
    return false;
  }
  bool ok = ext == ".svg" ? b_.window().SaveSvg(path) : b_.window().SavePng(path);
  if (!ok) error = "could not write " + path;
  return ok;
}

}  // namespace plat::script
