// Parameter-array and matrix dialogs.
#include "kit/paramarraydlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/nrutil.h"
#include "kit/numberfields.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/paramsbox.h"

// Asks the user for an array of numbers, each with a check box, in a modal dialog whose rows are
// made at run time. GetParameterArray copies the caller's arrays into file-wide work copies, and
// the dialog's constructor, SetupWindow and CanClose read and write those. The globals must
// therefore be filled before a GetParamsBoxBox is constructed, and they serve one dialog at a
// time. The caller's arrays change only after Execute returns IDOK.
int linesystart = 10;
int linesyoffset = 28;
int textheight = 18;
int currentliney = 0;

int GetParamsBoxngetparameters = 0;
float* GetParamsBoxfgetvalues = nullptr;
int* GetParamsBoxigetvary = nullptr;
char** GetParamsBoxparameternames = nullptr;
char** GetParamsBoxparameterextratext = nullptr;
int GetParamsBoxnextracheck = 0;
int* GetParamsBoxiextracheck = nullptr;
char** GetParamsBoxextrachecktext = nullptr;
char GetParamsBoxCaption[1000] = "Testing Dialog Boxes";
namespace {
ParameterRowRule rowRule;  // the rule of the dialog on show
}

GetParamsBoxTransferStruct::GetParamsBoxTransferStruct()
    : Text1Edit(""), Test1Ch(0), Text2Edit(""), Test2Ch(0) {}
GetParamsBoxTransferStruct myGetParamsBoxTransferStruct;

namespace {
using plat::ControlKind;
using plat::ControlTemplate;

constexpr int kValueChars = 100;

// Control ids are a base plus the 1-based index, so row 3 has its value at 1003 and its check box
// at 2003. The three ranges stay apart as long as an index is below 1000.
int RowValueId(int p) { return 1000 + p; }
int RowCheckId(int p) { return 2000 + p; }
int ExtraCheckId(int x) { return 3000 + x; }

// The template with the rows of the parameter array added after its own controls.
plat::DialogTemplate BuildRows(int templateRows) {
  plat::DialogTemplate t = ParamsBoxTemplate(templateRows);
  t.caption = GetParamsBoxCaption;
  const int n = GetParamsBoxngetparameters;
  for (int p = 1; p <= n; ++p) {
    currentliney = linesystart + linesyoffset * (p - 1);
    // A missing names array or a null entry gives an empty label, so the row still gets its check
    // box and value field.
    const char* name = GetParamsBoxparameternames ? GetParamsBoxparameternames[p] : "";
    t.controls.push_back({-p, ControlKind::Static, name ? name : "", true, false, 0});
    t.controls.push_back({RowCheckId(p), ControlKind::CheckBox, "", true, false, 0});
    // %f writes the largest float with 39 digits before the point and 6 after it; with sign and
    // terminator that is 48 characters, so 64 hold any float.
    char value[64];
    std::snprintf(value, sizeof value, "%f", GetParamsBoxfgetvalues[p]);
    t.controls.push_back({RowValueId(p), ControlKind::Edit, value, true, false, kValueChars});
    if (GetParamsBoxparameterextratext) {
      const char* extra = GetParamsBoxparameterextratext[p];
      t.controls.push_back({-100 * p, ControlKind::Static, extra ? extra : "", true, false, 0});
    }
  }
  for (int x = 1; x <= GetParamsBoxnextracheck; ++x) {
    currentliney = linesyoffset * (x + n - 1) + 20;
    const char* label = GetParamsBoxextrachecktext ? GetParamsBoxextrachecktext[x] : "";
    t.controls.push_back({-1, ControlKind::Static, label ? label : "", true, false, 0});
    t.controls.push_back({ExtraCheckId(x), ControlKind::CheckBox, "", true, false, 0});
  }
  return t;
}

}  // namespace

// The rows are built in the base initialiser, before nlines and nextracheckboxes are set, which is
// why BuildRows takes its counts from the globals. The transfer buffers are reset to "0" and
// unchecked before they are registered, so nothing from an earlier dialog carries over.
GetParamsBoxBox::GetParamsBoxBox(TWindow*, int templateId, GetParamsBoxTransferStruct& transfer)
    : plat::Dialog(BuildRows(templateId == IDD_PARAMSBOX_SMALL    ? 1
                             : templateId == IDD_PARAMSBOX_MEDIUM ? 5
                                                                  : 7)) {
  nlines = GetParamsBoxngetparameters;
  nextracheckboxes = GetParamsBoxnextracheck;
  std::snprintf(transfer.Text1Edit, sizeof transfer.Text1Edit, "0");
  std::snprintf(transfer.Text2Edit, sizeof transfer.Text2Edit, "0");
  transfer.Test1Ch = transfer.Test2Ch = 0;
  TransferEdit(1087, transfer.Text1Edit, sizeof transfer.Text1Edit);
  TransferCheck(1088, &transfer.Test1Ch);
  TransferEdit(1090, transfer.Text2Edit, sizeof transfer.Text2Edit);
  TransferCheck(1091, &transfer.Test2Ch);
}

// Ticks the boxes from the work copies, where any nonzero flag counts as set. CanClose writes back
// 1 or 0, so a flag passed in as 2 comes back as 1 if its box stays ticked.
void GetParamsBoxBox::SetupWindow() {
  for (int p = 1; p <= nlines; ++p)
    if (GetParamsBoxigetvary[p]) SetCheck(RowCheckId(p), true);
  for (int x = 1; x <= nextracheckboxes; ++x)
    if (GetParamsBoxiextracheck[x]) SetCheck(ExtraCheckId(x), true);
}

bool GetParamsBoxBox::CanClose() {
  // Every value is read whole ("7 S" is no number) before any is taken, so a refusal leaves
  // the values as they were.
  std::vector<float> read(nlines + 1);
  for (int p = 1; p <= nlines; ++p) {
    // The label becomes the name used in messages: "Kd: " is cut to "Kd", and a label that is
    // empty or only blanks and colons becomes "value 3" for row 3.
    std::string name = GetParamsBoxparameternames && GetParamsBoxparameternames[p] ? GetParamsBoxparameternames[p] : "";
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
    if (name.empty()) name = "value " + std::to_string(p);
    double v = 0;
    std::string why;
    if (!ParseFieldNumber(GetText(RowValueId(p)), name, v, why)) return RefuseEntry(why);
    // An empty rule tests false and accepts every number that parses. The rule sees the double as
    // typed, before it is narrowed to float.
    if (rowRule)
      if (const std::string fault = rowRule(p, v); !fault.empty())
        return RefuseEntry(name + ": " + plat::CFormat("%g", v) + " " + fault);
    read[p] = static_cast<float>(v);
  }
  for (int p = 1; p <= nlines; ++p) {
    GetParamsBoxfgetvalues[p] = read[p];
    GetParamsBoxigetvary[p] = IsChecked(RowCheckId(p)) ? 1 : 0;
  }
  for (int x = 1; x <= nextracheckboxes; ++x)
    GetParamsBoxiextracheck[x] = IsChecked(ExtraCheckId(x)) ? 1 : 0;
  return true;
}

bool GetParameterArray(TFrameWindow*, int npars, float* vals, int* varyflags, char** names,
                       char** extrapartext, int nextraflags, int* extraflags,
                       char** extraflagstext, char* title, const ParameterRowRule& rule) {
  // Leaves before any global is touched, so the caption of an earlier call also stays.
  if (npars < 1) return false;
  // A null title keeps the caption of the call before. Passing the title through "%s" keeps
  // percent signs in it literal, and it is cut at 999 characters.
  if (title) std::snprintf(GetParamsBoxCaption, sizeof GetParamsBoxCaption, "%s", title);
  GetParamsBoxngetparameters = npars;
  GetParamsBoxfgetvalues = vector(1, npars);
  GetParamsBoxigetvary = ivector(1, npars);
  for (int p = 1; p <= npars; ++p) {
    GetParamsBoxfgetvalues[p] = vals[p];
    GetParamsBoxigetvary[p] = varyflags[p];
  }
  GetParamsBoxparameternames = names;
  GetParamsBoxparameterextratext = extrapartext;
  // A positive count without an array becomes 0, so no extra boxes are built and the later loops
  // never reach the null extraflags.
  GetParamsBoxnextracheck = (nextraflags > 0 && extraflags) ? nextraflags : 0;
  GetParamsBoxiextracheck = nullptr;
  if (GetParamsBoxnextracheck > 0) {
    GetParamsBoxiextracheck = ivector(1, nextraflags);
    for (int x = 1; x <= nextraflags; ++x) GetParamsBoxiextracheck[x] = extraflags[x];
  }
  GetParamsBoxextrachecktext = extraflagstext;

  int templateId = npars <= 4 ? IDD_PARAMSBOX_SMALL
                               : (npars <= 6 ? IDD_PARAMSBOX_MEDIUM : IDD_PARAMSBOX_LARGE);
  rowRule = rule;
  // The rule is in force only while the dialog runs. The temporary dialog is destroyed at the end
  // of this statement, before the work arrays are freed below.
  bool ok = GetParamsBoxBox(nullptr, templateId, myGetParamsBoxTransferStruct).Execute() == plat::IDOK;
  rowRule = nullptr;
  if (ok) {
    for (int p = 1; p <= npars; ++p) {
      vals[p] = GetParamsBoxfgetvalues[p];
      varyflags[p] = GetParamsBoxigetvary[p];
    }
    for (int x = 1; x <= GetParamsBoxnextracheck; ++x) extraflags[x] = GetParamsBoxiextracheck[x];
  }
  // The bounds must match those given at allocation, because these arrays are offset to start at
  // 1.
  free_vector(GetParamsBoxfgetvalues, 1, npars);
  free_ivector(GetParamsBoxigetvary, 1, npars);
  if (GetParamsBoxiextracheck) free_ivector(GetParamsBoxiextracheck, 1, nextraflags);
  GetParamsBoxfgetvalues = nullptr;
  GetParamsBoxigetvary = nullptr;
  GetParamsBoxiextracheck = nullptr;
  return ok;
}
