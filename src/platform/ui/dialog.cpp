/*
 * Runs a dialog as a list of controls built from a template, apart from how a back end draws it.
 * The Transfer calls bind control ids to the caller's variables; Begin copies those variables into
 * the controls, and Press with IDOK copies them back once the texts fit and CanClose agrees. The
 * bindings hold plain pointers, so the variables must outlive the dialog's run, and bindings have
 * to be made before Begin to be filled in. ApplyField and DescribeFields set and list the same
 * controls as text.
 */
#include "platform/ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/sys/clocale.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"

namespace plat {

namespace {

// `text` without the blanks around it.
std::string Trimmed(const std::string& text) {
  const std::size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// The text of the number `text` holds (one finite number between blanks) in at most `most`
// characters: its shortest exact text, else as many significant digits as fit down to the nine
// that keep a float's value; "" when it holds no number or no such text fits.
std::string NumberWithin(const std::string& text, std::size_t most) {
  const std::string t = Trimmed(text);
  if (t.empty()) return std::string();
  char* end = nullptr;
  const double v = CStrtod(t.c_str(), &end);
  // Anything left after the number refuses the text: "1.5 mm" stops at the blank and gives "".
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::string();
  // Tries ever more digits until the text reads back as the same double, which 17 digits ensure:
  // "0.1000000000000" becomes "0.1" at the first try. When that exact text is too long, the loop
  // below gives up digits instead.
  for (int digits = 1; digits <= 17; ++digits) {
    const std::string exact = CFormat("%.*g", digits, v);
    if (CStrtod(exact.c_str(), nullptr) != v) continue;
    if (exact.size() <= most) return exact;
    break;
  }
  // With room for 12 characters, a third written with many digits is cut down to 10 digits,
  // "0.3333333333".
  for (int digits = 16; digits >= 9; --digits) {
    const std::string fewer = CFormat("%.*g", digits, v);
    if (fewer.size() <= most) return fewer;
  }
  return std::string();
}

// A label's text on one line, without the colon and blanks it ends with.
std::string LabelName(const std::string& text) {
  std::string one;
  for (char ch : text) {
    if (ch == '\n' || ch == '\t') ch = ' ';
    // Drops leading blanks and folds runs of them into one, so a label broken over lines reads as
    // a single phrase.
    if (!(ch == ' ' && (one.empty() || one.back() == ' '))) one += ch;
  }
  while (!one.empty() && (one.back() == ' ' || one.back() == ':')) one.pop_back();
  return one;
}

}  // namespace

Dialog::Dialog(const DialogTemplate& t) : tmpl_(t) {
  for (const ControlTemplate& c : tmpl_.controls) {
    Control k;
    k.id = c.id;
    k.kind = c.kind;
    k.visible = c.visible;
    k.group = c.group;
    k.limit = c.limit;
    k.row = c.row;
    k.column = c.column;
    k.span = c.span;
    k.block = c.block;
    if (c.kind == ControlKind::ListBox || c.kind == ControlKind::ComboBox) {
      std::size_t start = 0;
      // Items are separated by '\n', and an empty text gives no items. The <= keeps an empty item
      // after a closing newline: "A\nB\n" gives "A", "B" and "".
      while (!c.text.empty() && start <= c.text.size()) {
        std::size_t nl = c.text.find('\n', start);
        k.items.push_back(c.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
    } else {
      k.text = c.text;
    }
    controls_.push_back(std::move(k));
  }
}

int Dialog::Execute() {
  Begin();
  // SetupWindow may already have closed the dialog, which is then not run. A back end that returns
  // without closing it counts as a Cancel.
  if (!ended_) backend().runDialog(*this);
  if (!ended_) CloseWindow(IDCANCEL);
  if (result_ == IDCANCEL) NoteCancelled();
  return result_;
}

void Dialog::TransferEdit(int id, char* buffer, std::size_t size) {
  Binding b{id, Binding::Kind::Chars};
  b.chars = buffer;
  b.size = size;
  bindings_.push_back(b);
  // Leaves room for the terminating zero: a buffer of 10 limits the field to 9 characters. A limit
  // of 0 means none was set, and a tighter one from the template stays.
  if (Control* c = GetControl(id); c && size > 0 && (c->limit == 0 || c->limit > size - 1))
    c->limit = size - 1;
}
void Dialog::TransferEdit(int id, std::string* text) {
  Binding b{id, Binding::Kind::String};
  b.str = text;
  bindings_.push_back(b);
}
void Dialog::TransferCheck(int id, std::uint16_t* state) {
  Binding b{id, Binding::Kind::Check};
  b.check = state;
  bindings_.push_back(b);
}
void Dialog::TransferCheck(int id, std::uint32_t* state) {
  Binding b{id, Binding::Kind::Check32};
  b.check32 = state;
  bindings_.push_back(b);
}
void Dialog::TransferList(int id, std::vector<std::string>* items, int* selection) {
  Binding b{id, Binding::Kind::List};
  b.items = items;
  b.selection = selection;
  bindings_.push_back(b);
}

Control* Dialog::GetControl(int id) {
  for (auto& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}
const Control* Dialog::GetControl(int id) const {
  for (auto& c : controls_)
    if (c.id == id) return &c;
  return nullptr;
}

std::string Dialog::GetText(int id) const {
  const Control* c = GetControl(id);
  if (!c) return {};
  // A valid selection wins over the control's text; without one, a combo box gives what was typed
  // into it.
  if ((c->kind == ControlKind::ListBox || c->kind == ControlKind::ComboBox) && c->selection >= 0 &&
      c->selection < static_cast<int>(c->items.size()))
    return c->items[c->selection];
  return c->text;
}
void Dialog::SetText(int id, const std::string& text) {
  if (Control* c = GetControl(id)) {
    c->text = text;
  }
}
bool Dialog::IsChecked(int id) const {
  const Control* c = GetControl(id);
  return c && c->checked;
}

void Dialog::SetCheck(int id, bool on) {
  Control* c = GetControl(id);
  if (!c) return;
  c->checked = on;
  // Switching a button off leaves its group alone, so a group can end up with no button checked.
  if (!on || c->kind != ControlKind::RadioButton) return;
  // The group runs from the radio button that starts it to the next control that starts one.
  auto self = std::find_if(controls_.begin(), controls_.end(), [&](const Control& k) { return &k == c; });
  auto first = self;
  while (first != controls_.begin() && !first->group) --first;
  // With buttons A (starts a group), B, C and D (starts the next), checking B walks back to A,
  // clears A and C and stops at D. Controls of other kinds in between are passed over.
  for (auto it = first; it != controls_.end(); ++it) {
    if (it != first && it->group) break;
    if (it != self && it->kind == ControlKind::RadioButton) it->checked = false;
  }
}
void Dialog::Show(int id, bool visible) {
  if (Control* c = GetControl(id)) c->visible = visible;
}
void Dialog::Enable(int id, bool enabled) {
  if (Control* c = GetControl(id)) c->enabled = enabled;
}

void Dialog::CloseWindow(int id) {
  ended_ = true;
  result_ = id;
}

void Dialog::Begin() {
  ended_ = false;
  result_ = 0;
  // The bound values go in before SetupWindow, so that it sees them and its own changes are not
  // overwritten.
  TransferIn();
  SetupWindow();
}

bool Dialog::Press(int id) {
  if (ended_) return true;
  if (id == IDOK) {
    // The texts are fitted before CanClose, which therefore sees any shortened number. A refusal
    // at either step leaves the dialog open and the caller's variables untouched.
    if (const std::string why = FitBoundTexts(); !why.empty()) {
      Beep(MB_ICONASTERISK);
      MessageBox("Invalid Entry\n" + why, "Input Error", MB_OK);
    } else if (CanClose()) {
      TransferOut();
      CloseWindow(IDOK);
    }
  } else if (id == IDCANCEL) {
    CloseWindow(IDCANCEL);
  } else {
    ButtonPressed(id);
  }
  return ended_;
}

bool Dialog::ApplyField(int id, const std::string& value) {
  Control* c = GetControl(id);
  if (!c) return false;
  switch (c->kind) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      SetCheck(id, value == "1" || value == "on" || value == "checked" || value == "yes");
      break;
    case ControlKind::ListBox:
    case ControlKind::ComboBox: {
      auto it = std::find(c->items.begin(), c->items.end(), value);
      // An item's text goes before its index: in the list "10", "20", "1" the value "1" selects
      // the third item, not the one at index 1. An index past the end clears the selection, and so
      // does one too large for a long, as strtol then returns the largest long.
      if (it != c->items.end()) {
        c->selection = static_cast<int>(it - c->items.begin());
      } else if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
        long idx = std::strtol(value.c_str(), nullptr, 10);
        c->selection = idx < static_cast<long>(c->items.size()) ? static_cast<int>(idx) : -1;
      } else if (c->kind == ControlKind::ComboBox) {
        c->text = value;  // typed into the combo box's edit field
        c->selection = -1;
      } else {
        return false;
      }
      break;
    }
    default:
      SetText(id, value);
      break;
  }
  return true;
}

std::string Dialog::DescribeFields() const {
  std::string out;
  for (const Control& c : controls_) {
    std::string v;
    switch (c.kind) {
      case ControlKind::Edit: v = c.text; break;
      case ControlKind::CheckBox:
      case ControlKind::RadioButton: v = c.checked ? "1" : "0"; break;
      case ControlKind::ListBox:
      case ControlKind::ComboBox: v = GetText(c.id); break;
      // Controls that hold no value, such as labels, are left out; the rest read like "101=0.5;
      // 102=1".
      default: continue;
    }
    if (!out.empty()) out += "; ";
    out += std::to_string(c.id) + "=" + v;
  }
  return out;
}

std::string Dialog::FieldLabel(int id) const {
  auto at = std::find_if(controls_.begin(), controls_.end(), [id](const Control& c) { return c.id == id; });
  if (at == controls_.end()) return std::string();
  std::string name;
  if (at->row >= 0) {
    // The label of its row (column 0 of a table) and the heading of its column above it.
    const Control* rowLabel = nullptr;
    const Control* heading = nullptr;
    for (const Control& c : controls_) {
      if (c.kind != ControlKind::Static || c.block != at->block || LabelName(c.text).empty()) continue;
      // A field without a column takes a label that has none either; a field in a table takes the
      // one in column 0. The first that matches is kept.
      if (c.row == at->row && (at->column < 0 ? c.column < 0 : c.column == 0) && !rowLabel) rowLabel = &c;
      // The nearest heading above the field wins. A field in row 2, column 3, with "Layer 1:" in
      // its row and "Depth" above it, is named "Layer 1, Depth".
      if (at->column > 0 && c.column == at->column && c.row >= 0 && c.row < at->row &&
          (!heading || c.row > heading->row))
        heading = &c;
    }
    if (rowLabel) name = LabelName(rowLabel->text);
    if (heading) name += (name.empty() ? "" : ", ") + LabelName(heading->text);
  } else {
    // The nearest label before it, up to the field before it.
    for (auto it = at; it != controls_.begin();) {
      --it;
      // Stopping at an earlier edit field keeps this one from borrowing that field's label.
      if (it->kind == ControlKind::Edit) break;
      if (it->kind == ControlKind::Static && !LabelName(it->text).empty()) {
        name = LabelName(it->text);
        break;
      }
    }
  }
  return name.empty() ? "field " + std::to_string(id) : name;
}

std::string Dialog::FitBoundTexts() {
  for (const Binding& b : bindings_) {
    Control* c = GetControl(b.id);
    // Only character buffers have a fixed size; a text shorter than the buffer fits along with its
    // terminating zero.
    if (b.kind != Binding::Kind::Chars || b.size == 0 || !c || c->text.size() < b.size) continue;
    const std::string number = NumberWithin(c->text, b.size - 1);
    if (!number.empty()) {
      // The shortened number replaces the text in the control, so TransferOut stores it whole
      // instead of cutting off its end, which could lose an exponent.
      c->text = number;
      continue;
    }
    const std::string shown = c->text.size() > 40 ? c->text.substr(0, 40) + "..." : c->text;
    return FieldLabel(b.id) + ": \"" + shown + "\" is longer than the " + std::to_string(b.size - 1) +
           " characters the field holds";
  }
  return std::string();
}

void Dialog::TransferIn() {
  for (const Binding& b : bindings_) {
    Control* c = GetControl(b.id);
    if (!c) continue;
    switch (b.kind) {
      case Binding::Kind::Chars:
        // strnlen stops at the buffer's size, so a buffer filled without a terminating zero is not
        // read past its end.
        c->text.assign(b.chars, strnlen(b.chars, b.size));
        break;
      case Binding::Kind::String: c->text = *b.str; break;
      // Only BF_CHECKED counts as on; any other state shows as off and is stored as BF_UNCHECKED
      // on OK.
      case Binding::Kind::Check: c->checked = *b.check == BF_CHECKED; break;
      case Binding::Kind::Check32: c->checked = *b.check32 == BF_CHECKED; break;
      case Binding::Kind::List:
        c->items = *b.items;
        c->selection = *b.selection;
        break;
    }
  }
}

void Dialog::TransferOut() {
  for (const Binding& b : bindings_) {
    Control* c = GetControl(b.id);
    if (!c) continue;
    switch (b.kind) {
      case Binding::Kind::Chars: {
        // With no room even for the terminating zero nothing is written, and size - 1 below would
        // wrap around.
        if (b.size == 0) break;
        std::size_t n = std::min(c->text.size(), b.size - 1);
        std::memcpy(b.chars, c->text.data(), n);
        b.chars[n] = '\0';
        break;
      }
      case Binding::Kind::String: *b.str = c->text; break;
      case Binding::Kind::Check: *b.check = c->checked ? BF_CHECKED : BF_UNCHECKED; break;
      case Binding::Kind::Check32: *b.check32 = c->checked ? BF_CHECKED : BF_UNCHECKED; break;
      case Binding::Kind::List:
        *b.items = c->items;
        *b.selection = c->selection;
        break;
    }
  }
}

}  // namespace plat
