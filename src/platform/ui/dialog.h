// Modal dialogs from templates. A template is data (src/resources/): an id, a caption and its
// controls. A dialog class derives from Dialog, binds its transfer record's fields to controls
// in creation order, and overrides the hooks it needs:
//
//   struct TDiscBuf { char mw[20]; std::uint16_t fix; };
//   class TDiscBox : public plat::Dialog {
//    public:
//     TDiscBox(TDiscBuf* b) : Dialog(DiscTemplate()) {
//       TransferEdit(IDC_MW, b->mw, sizeof b->mw);
//       TransferCheck(IDC_FIX, &b->fix);
//     }
//     bool CanClose() override { return NumberFieldFault(GetText(IDC_MW), FieldQuantity::Positive, "M").empty(); }
//   };
//   if (TDiscBox(&buf).Execute() == plat::IDOK) ...
//
// Execute: the controls are made from the template, the bound fields are copied into them,
// SetupWindow runs, and the back end shows the dialog. An edit takes a text of any length. A
// press of IDOK first fits the texts to their char buffers: a number too long for its buffer is
// written with fewer digits of the same value (at least the nine a float keeps), any other text
// too long is refused in an "Input Error" box naming the field, and the dialog stays open. It
// then asks CanClose and, when it agrees, copies the controls back into the bound fields and
// ends with IDOK; IDCANCEL ends
// without copying; any other push button calls ButtonPressed, which may end the dialog with
// CloseWindow(id). Execute returns the closing id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class ControlKind { Edit, CheckBox, RadioButton, Static, PushButton, ListBox, ComboBox };

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  std::string text;      // label, initial edit text, or list items separated by '\n'
  bool visible = true;
  bool group = false;    // starts a group (radio buttons of a group exclude each other)
  std::size_t limit = 0; // Edit: the most characters its field stores (0: no limit); a longer
                         // text is read whole and refused at OK where it does not fit
  int row = -1;          // the line it shares with its label, edit and check box; -1: the
                         // lines follow the order of the controls
  // Tables: a control with a row and a column stands in that cell of table `block`; a label
  // there is a row name (column 0) or a column heading. Without a column a control on a row
  // takes the column of its kind (label, edit, check box).
  int column = -1;
  int span = 1;          // the columns it covers
  int block = 0;
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  std::vector<ControlTemplate> controls;
  // The tables are shown one below the other; each table named here starts a new column of
  // tables to the right.
  std::vector<int> paneStarts;
};

// Check box and radio button states of transfer records.
enum : std::uint16_t { BF_UNCHECKED = 0, BF_CHECKED = 1 };

// One control at run time.
struct Control {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  std::string text;
  bool checked = false;
  bool visible = true;
  bool enabled = true;
  bool group = false;
  std::size_t limit = 0;
  std::vector<std::string> items;  // ListBox, ComboBox
  int selection = -1;              // ListBox, ComboBox: index of the selected item, -1 none
  int row = -1;                    // as in ControlTemplate
  int column = -1;
  int span = 1;
  int block = 0;
};

class Dialog {
 public:
  explicit Dialog(const DialogTemplate& t);
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Shows the dialog modally on the active back end; returns the closing id.
  int Execute();

  // Hooks.
  virtual void SetupWindow() {}
  virtual bool CanClose() { return true; }
  virtual void ButtonPressed(int /*id*/) {}

  // Transfer bindings, in creation order. Edit texts go to a char buffer of `size` bytes
  // (terminator included) or to a std::string; check boxes and radio buttons to BF_* words;
  // list and combo boxes to their items and selection.
  void TransferEdit(int id, char* buffer, std::size_t size);
  void TransferEdit(int id, std::string* text);
  void TransferCheck(int id, std::uint16_t* state);
  void TransferCheck(int id, std::uint32_t* state);  // 32-bit switch words
  void TransferList(int id, std::vector<std::string>* items, int* selection);

  // Controls by id (null when the template has none with that id).
  Control* GetControl(int id);
  const Control* GetControl(int id) const;
  std::vector<Control>& Controls() { return controls_; }
  const std::vector<Control>& Controls() const { return controls_; }
  const DialogTemplate& Template() const { return tmpl_; }

  std::string GetText(int id) const;
  void SetText(int id, const std::string& text);
  bool IsChecked(int id) const;
  // Checking a radio button clears the other radio buttons of its group.
  void SetCheck(int id, bool on);
  void Show(int id, bool visible);
  void Enable(int id, bool enabled);

  // Ends the dialog with `id` (from a button handler).
  void CloseWindow(int id);

  // Used by the back ends. Begin makes the controls, copies the bound fields in and runs
  // SetupWindow. Press handles a button and returns true when the dialog has ended.
  void Begin();
  bool Press(int id);
  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  // Sets a control from typed text: edit text (whole), "1"/"0" for check boxes and
  // radio buttons, an item text or index for list and combo boxes. False for no such control.
  bool ApplyField(int id, const std::string& value);
  // "id=value" of every edit, check box, radio button and list, separated by "; ".
  std::string DescribeFields() const;
  // The name of field `id` as the dialog shows it: its row's label (and its column's heading in
  // a table), else the label before it; "field ID" when it has none.
  std::string FieldLabel(int id) const;

 private:
  struct Binding {
    int id;
    enum class Kind { Chars, String, Check, Check32, List } kind;
    char* chars = nullptr;
    std::size_t size = 0;
    std::string* str = nullptr;
    std::uint16_t* check = nullptr;
    std::uint32_t* check32 = nullptr;
    std::vector<std::string>* items = nullptr;
    int* selection = nullptr;
  };
  void TransferIn();
  void TransferOut();
  // Fits the texts of the edits bound to char buffers: a number longer than its buffer is
  // written with fewer digits of the same value; why a text still too long is refused
  // ("" when every text fits).
  std::string FitBoundTexts();

  DialogTemplate tmpl_;
  std::vector<Control> controls_;
  std::vector<Binding> bindings_;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace plat
