// The Lamm-solver settings dialog as data: its controls, and its group boxes as tables.
#include "resources/lammtemplate.h"

#include <vector>

#include "resources/tablelayout.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

// This helper and the two below always set the visible flag, the fourth value, so the hidden
// controls 147 and 148 are written out in full in the list.
ControlTemplate Edit(int id, std::size_t limit = 19) { return {id, ControlKind::Edit, "", true, false, limit}; }
ControlTemplate Check(int id, const char* text) { return {id, ControlKind::CheckBox, text, true, false, 0}; }
// `first` is true on the button that opens a set of alternatives: 142 opens the algorithms 142 to
// 144, and 141 opens the pair 141 and 957.
ControlTemplate Radio(int id, const char* text, bool first) {
  return {id, ControlKind::RadioButton, text, true, first, 0};
}

// The controls in their order, then each group box as a table of its own: its title, then a
// line per setting (a label or box, and the value it names beside it).
plat::DialogTemplate Make() {
  plat::DialogTemplate t;
  t.id = 880;
  t.caption = "Numerical Control of Lamm Equation Solution";
  t.controls = {
      Radio(142, "automatic finite element algorithm", true),
      Radio(143, "Claverie algorithm", false),
      Radio(144, "moving hat algorithm", false),
      Check(145, "automatic s_grid"), Edit(146),
      Edit(870),
      Edit(149),
      Radio(141, "times from wwt", true),
      Radio(957, "ramp rotor speed", false),
      Check(873, "fix timestep"),
      Edit(872),
      Check(136, "automatic dynamic grid size"),
      Edit(137),
      Edit(138),
      Edit(139),
      Edit(140),
      Check(150, "optimize time-invariant grid spacing"),
      Check(151, "dynamically truncate grid"), Edit(152),
      Check(879, "shut off back-diffusion"),
      Edit(135),
      Edit(874),
      Edit(875),
      Check(876, "limit stepsize control to fitting limits"),
      Edit(877),
      Check(342, "mulit-threaded kinetics"),
      Check(341, "fix dt (sr)"),
      Check(153, "simulate time resolution"),
      Check(154, "simulate radial resolution"),
      Edit(155),
      Edit(156),
      Check(878, "tesing mode"),
      Check(884, "save intermediate results to c:\\temp"),
      {147, ControlKind::Edit, "", false, false, 19},
      {148, ControlKind::CheckBox, "Experimental Initial Distribution", false, false, 0},
      {1, ControlKind::PushButton, "OK", true, false, 0},
      {2, ControlKind::PushButton, "Cancel", true, false, 0},
  };
  // A line: the label (none for a box, which names itself) or box in column 0, the value in 1.
  struct Line {
    const char* label;
    // Control ids, with 0 for an empty column; this works because no control in the list has id 0.
    int first, value;
  };
  struct Group {
    // Null for a group without a title, whose lines then start at row 0 instead of row 1.
    const char* title;
    std::vector<Line> lines;
  };
  const Group groups[] = {
      {"Finite Element Algorithm",
       {{nullptr, 142, 0}, {nullptr, 143, 0}, {nullptr, 144, 0}, {nullptr, 145, 146},
        {"normalized s for automatic change", 0, 870}, {"when optimized", 0, 149}}},
      {"Temporal Discretization", {{nullptr, 141, 0}, {nullptr, 957, 0}, {nullptr, 873, 0}, {"max dc/c", 0, 872}}},
      {"Finite Element Spatial Discretization",
       {{nullptr, 136, 0}, {"default FE grid size", 0, 137}, {"points per sigma", 0, 138}, {"lower limit", 0, 139},
        {"upper limit", 0, 140}, {nullptr, 150, 0}, {nullptr, 151, 152}}},
      {"Backdiffusion", {{nullptr, 879, 0}, {"level", 0, 135}}},
      {"Sedimentation/Reaction Systems",
       {{"max relative sedimentation per step", 0, 874}, {"max relative chemical reaction per step", 0, 875},
        {nullptr, 876, 0}, {"correction level (1 to 3)", 0, 877}, {nullptr, 342, 0}, {nullptr, 341, 0}}},
      {"Account for Finite Resolution in ABS",
       {{nullptr, 153, 0}, {nullptr, 154, 0}, {"radial range of convolution (cm)", 0, 155},
        {"scan velocity (cm/min)", 0, 156}}},
      {nullptr, {{nullptr, 878, 0}, {nullptr, 884, 0}}}};
  // Each control of the list gets one cell below, except OK and Cancel, so a new setting needs
  // both an entry in the list and a line in a group.
  TableLayout l(t);
  int table = 0;
  for (const Group& g : groups) {
    // Tables are numbered 0 to 6 in the order of `groups`; paneStarts below relies on these
    // numbers.
    l.Table(table++);
    int row = 0;
    // The title spans both columns and takes row 0, so under "Temporal Discretization" box 141
    // lands in row 1 and "max dc/c" with edit 872 in row 4.
    if (g.title) l.Label(g.title, row++, 0, 2);
    for (const Line& line : g.lines) {
      // Label and box share column 0, so a line sets one or the other: {nullptr, 145, 146} puts
      // box 145 in column 0 and edit 146 beside it.
      if (line.label) l.Label(line.label, row, 0);
      if (line.first) l.Cell(line.first, row, 0);
      if (line.value) l.Cell(line.value, row, 1);
      ++row;
    }
  }
  // The fit tolerance and the initial distribution are kept hidden.
  l.Label("Fit Tolerance", 2, 0, 1, false);
  // Table 6 is still the current one, and its untitled group filled rows 0 and 1, so the hidden
  // controls take rows 2 and 3. Another line in that group would land on them.
  l.Cell(147, 2, 1);
  l.Cell(148, 3, 0);
  // Table 3, "Backdiffusion", opens the second pane; tables 0 to 2 stay in the first.
  t.paneStarts = {3};
  return t;
}

}  // namespace

const plat::DialogTemplate& LammDialogTemplate() {
  static const plat::DialogTemplate t = Make();
  return t;
}
