// The hybrid distribution dialogs as data.
#include "resources/mcdtemplates.h"

#include <string>

#include "platform/ui/ui.h"
#include "resources/tablelayout.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

ControlTemplate Edit(int id, std::size_t limit = 19) { return {id, ControlKind::Edit, "", true, false, limit}; }
// The buttons that end a dialog.
void Buttons(plat::DialogTemplate& t) {
  // Both builders call this after their last field, and neither gives the two buttons a cell in a
  // table.
  t.controls.push_back({plat::IDOK, ControlKind::PushButton, "OK", true, false, 0});
  t.controls.push_back({plat::IDCANCEL, ControlKind::PushButton, "Cancel", true, false, 0});
}
ControlTemplate Check(int id, const std::string& text) { return {id, ControlKind::CheckBox, text, true, false, 0}; }
ControlTemplate Radio(int id, const char* text, bool first) {
  return {id, ControlKind::RadioButton, text, true, first, 0};
}

// The segments as rows of a table under "continuous ", the regularisation, the discrete
// species as rows of a table of M and s with their fit boxes, and the links.
plat::DialogTemplate MakeHybrid(int id, const char* caption) {
  plat::DialogTemplate t;
  t.id = id;
  t.caption = caption;
  // The ids come from the per-segment arrays of the header because they follow no common step: the
  // resolutions are 601, 607 and 829.
  for (int k = 0; k < 3; ++k) {
    t.controls.push_back(Check(kMCDSegmentId[k], "segment " + std::to_string(k + 1)));
    t.controls.push_back(Edit(kMCDResolutionId[k]));
    t.controls.push_back(Edit(kMCDSminId[k]));
    t.controls.push_back(Edit(kMCDSmaxId[k]));
    t.controls.push_back(Radio(kMCDLinearId[k], "linear", true));
    t.controls.push_back(Radio(kMCDLogId[k], "log", false));
    t.controls.push_back(Edit(kMCDFF0Id[k]));
    t.controls.push_back(Check(kMCDFitFF0Id[k], "fit ff0"));
    t.controls.push_back(Check(kMCDPriorId[k], "PP"));
  }
  t.controls.push_back(Check(613, "with Tikhonov Regularization P="));
  t.controls.push_back(Edit(614));
  t.controls.push_back(Check(615, "normalize distributions"));
  for (int i = 1; i <= 10; ++i) {
    // The species ids run in blocks of ten, offset by the 1-based i: species 3 has box 628, M edit
    // 618, M fit box 648, s edit 638 and s fit box 658. An eleventh species would collide, as 615
    // + 11 is already the box of species 1.
    t.controls.push_back(Check(625 + i, i == 1 ? std::string("sp.1") : "species " + std::to_string(i)));
    // The first species alone has this extra box, so it goes into the list between that species'
    // box and its M edit.
    if (i == 1) t.controls.push_back(Check(887, "neg."));
    t.controls.push_back(Edit(615 + i));
    t.controls.push_back(Check(645 + i, "M" + std::to_string(i)));
    t.controls.push_back(Edit(635 + i));
    t.controls.push_back(Check(655 + i, "S" + std::to_string(i)));
  }
  t.controls.push_back(Check(667, "link molar mass in multiples of #"));
  t.controls.push_back(Edit(668));
  t.controls.push_back(Edit(669));
  t.controls.push_back(Edit(670));
  t.controls.push_back(Check(679, "link s values in multiples of #"));
  t.controls.push_back(Edit(680));
  t.controls.push_back(Edit(681));
  t.controls.push_back(Edit(682));
  Buttons(t);
  TableLayout l(t);
  // These cells go into the table the layout starts with; the first explicit switch is to table 1
  // below.
  l.Label("continuous ", 0, 0);
  l.Label("resolution", 0, 1);
  l.Label("s min", 0, 2);
  l.Label("s max", 0, 3);
  l.Label("frictional ratio", 0, 6);
  for (int k = 0; k < 3; ++k) {
    // Listed by column, so the position in this array decides which heading a control stands
    // under: index 1 is the resolution, index 6 the frictional ratio. Segment 3 (k = 2) fills row
    // 3 with 836, 829, 830, 831, 832, 835, 833, 834, 975.
    const int ids[9] = {kMCDSegmentId[k], kMCDResolutionId[k], kMCDSminId[k], kMCDSmaxId[k], kMCDLinearId[k],
                        kMCDLogId[k],     kMCDFF0Id[k],        kMCDFitFF0Id[k], kMCDPriorId[k]};
    for (int c = 0; c < 9; ++c) l.Cell(ids[c], 1 + k, c);
  }
  l.Table(1);
  l.Cell(613, 0, 0);
  l.Cell(614, 0, 1);
  l.Cell(615, 1, 0, 2);
  l.Table(2);
  l.Label("M", 0, 2);
  l.Label("fit", 0, 3);
  l.Label("s", 0, 4);
  l.Label("fit", 0, 5);
  l.Cell(887, 1, 1);
  // Row 0 holds the headings, so species i sits in row i. Column 1 stays empty except for box 887
  // in row 1.
  for (int i = 1; i <= 10; ++i) {
    l.Cell(625 + i, i, 0);
    l.Cell(615 + i, i, 2);
    l.Cell(645 + i, i, 3);
    l.Cell(635 + i, i, 4);
    l.Cell(655 + i, i, 5);
  }
  l.Table(3);
  for (int r = 0; r < 2; ++r) {
    // Each box is followed by its three edits at consecutive ids: 667 by 668 to 670, 679 by 680 to
    // 682. The edits land in columns 1, 3 and 5, with the labels between them.
    const int box = r == 0 ? 667 : 679;
    l.Cell(box, r, 0);
    l.Cell(box + 1, r, 1);
    l.Label("for species from #", r, 2);
    l.Cell(box + 2, r, 3);
    l.Label("to #", r, 4);
    l.Cell(box + 3, r, 5);
  }
  return t;
}

// The list's title above a table of peaks: one row each, its location, width and amplitude.
plat::DialogTemplate MakePrior() {
  plat::DialogTemplate t;
  t.id = 976;
  t.caption = "Generate Prior Probability From Peaks";
  // Starts empty, with a text limit of 49; the layout below stretches it over all four columns.
  t.controls.push_back({977, ControlKind::Static, "", true, false, 49});
  for (int i = 0; i < 10; ++i) {
    // Boxes, locations and widths are runs of ten that touch (978, 988, 998), so the loop cannot
    // grow beyond ten peaks without reusing ids.
    t.controls.push_back(Check(978 + i, "peak #" + std::to_string(i + 1)));
    t.controls.push_back(Edit(988 + i));
    t.controls.push_back(Edit(998 + i));
    // The amplitudes need a lookup because their ids jump from 1010 to 111 after the third peak.
    t.controls.push_back(Edit(kMCDPeakAmplitudeId[i]));
  }
  Buttons(t);
  TableLayout l(t);
  l.Cell(977, 0, 0, 4);
  l.Label("Location (S)", 1, 1);
  l.Label("Width (S)\n(>= 0)", 1, 2);
  l.Label("Amplitude \n(1 - 1000)", 1, 3);
  for (int i = 0; i < 10; ++i) {
    // Rows 0 and 1 hold the title and the headings. Peak #4 (i = 3) is row 5, with ids 981, 991,
    // 1001 and 111.
    l.Cell(978 + i, 2 + i, 0);
    l.Cell(988 + i, 2 + i, 1);
    l.Cell(998 + i, 2 + i, 2);
    l.Cell(kMCDPeakAmplitudeId[i], 2 + i, 3);
  }
  return t;
}

}  // namespace

// The two hybrid templates differ in id and caption alone, so a change in MakeHybrid reaches both.
// Each is built on the first call of its function and then shared as a constant.
const plat::DialogTemplate& MCDGlobalDialogTemplate() {
  static const plat::DialogTemplate t =
      MakeHybrid(349, "Parameters for Hybrid Continuous Discrete Global Model");
  return t;
}
const plat::DialogTemplate& MCDLocalDialogTemplate() {
  static const plat::DialogTemplate t =
      MakeHybrid(666, "Parameters for Hybrid Local Continuous/Global Discrete Model");
  return t;
}
const plat::DialogTemplate& MCDPriorDialogTemplate() {
  static const plat::DialogTemplate t = MakePrior();
  return t;
}
