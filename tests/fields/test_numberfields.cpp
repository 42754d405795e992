// Every number field of the template dialogs, taken from the program's own tables (the
// templates' visible edit controls and the field tables that say what each may hold), with
// nan, inf, ±1e30, 0, -1, an empty field and "7 S" typed into each.
#include <algorithm>
#include <cstdio>
#include <set>

#include "experiments/txpbox.h"
#include "fields/numbersweep.h"
#include "parameters/lammsettings.h"
#include "resources/lammtemplate.h"
#include "resources/xptemplates.h"
#include "xpfiles/xp_fixture.h"

using numbersweep::NumberEntry;

namespace {

// The visible edits of the experiment templates that hold text, not a number.
const std::set<int> kTextFields = {468, 456, 472};

class NumberFields : public XpTest {};

// A transfer record whose number fields of template `id` hold a typical value of their quantity.
XTransferStruct TypicalRecord(int id) {
  XTransferStruct ts;
  const std::vector<NumberField> fields = XPNumberFields(id);
  for (XField& x : XFields(ts))
    for (const NumberField& g : fields)
      if (x.id == g.id && x.text)
        std::snprintf(x.text, x.size, "%s", numbersweep::Typical(g.quantity, g.id).c_str());
  return ts;
}

// Each template through its dialog class, every other field holding a typical value of its
// quantity; the Lamm settings through the main window.
TEST_F(NumberFields, EveryDialogFieldRefusesNamingItOrTakes) {
  std::vector<NumberEntry> entries;
  for (int id : XPDialogTemplateIds()) {
    const std::vector<NumberField> fields = XPNumberFields(id);
    std::set<int> listed;
    for (const NumberField& f : fields) listed.insert(f.id);
    const plat::DialogTemplate t = XPDialogTemplate(id);
    const std::vector<int> greyed = XPDialogDisabledControls(id);
    const XTransferStruct typical = TypicalRecord(id);  // made once: each value types into a copy
    for (const plat::ControlTemplate& c : t.controls)
      if (c.kind == plat::ControlKind::Edit && c.visible && !kTextFields.count(c.id))
        EXPECT_TRUE(listed.count(c.id)) << "template " << id << " shows field " << c.id << " with no rule";
    for (const NumberField& f : fields) {
      const auto c = std::find_if(t.controls.begin(), t.controls.end(),
                                  [&](const plat::ControlTemplate& k) { return k.id == f.id; });
      if (c == t.controls.end() || !c->visible || std::count(greyed.begin(), greyed.end(), f.id)) continue;
      entries.push_back({"experiment dialog " + std::to_string(id), f.name, f.quantity,
                         [id, f, typical](const std::string& text) {
                           XTransferStruct ts = typical;
                           // A link field is typed with its switch on.
                           std::vector<std::pair<int, std::string>> set = {{f.id, text}};
                           if (f.whenChecked) set.push_back({f.whenChecked, "1"});
                           hb().expectDialog(std::to_string(id), set);
                           TXPBox(nullptr, id, ts).Execute();
                         },
                         std::to_string(id)});
    }
  }
  W();
  std::set<int> lamm;
  for (const NumberField& f : LammNumberFields()) {
    lamm.insert(f.id);
    entries.push_back({"Lamm settings", f.name, f.quantity, [this, f](const std::string& text) {
                         // No to the question whether to keep the settings taken as the
                         // start-up default.
                         hb().expectDialog("880", {{f.id, text}});
                         numbersweep::DecliningQuestions([this] { W().GetLammEqParameters(); });
                       }, "880"});
  }
  for (const plat::ControlTemplate& c : LammDialogTemplate().controls)
    if (c.kind == plat::ControlKind::Edit && c.visible)
      EXPECT_TRUE(lamm.count(c.id)) << "the Lamm dialog shows field " << c.id << " with no rule";
  numbersweep::Sweep(entries);
}

// Values at the edges of the physical ranges: far beyond is refused naming the field, while a
// large ordinary value, and a negative one where the sign means something, is taken.
TEST_F(NumberFields, PhysicalRangesRefuseTheAbsurdAndTakeTheOrdinary) {
  struct Case {
    int dialog;
    std::vector<std::pair<int, std::string>> typed;
    const char* says;  // empty: taken
  } cases[] = {
      {399, {{473, "1e30"}}, "extinction coefficient A: 1e+30 must be from 0 to 1e+12"},
      {399, {{474, "2.5e6"}}, ""},
      {695, {{689, "-1e30"}}, "extinction coefficient D: -1e+30 must be from 0 to 1e+12"},
      {329, {{182, "-1e30"}}, "AB: -1e+30 must be from -1e+12 to 1e+12"},
      {329, {{182, "-3.5e4"}, {473, "-2e5"}}, ""},  // a quenching complex, a difference signal
      {937, {{474, "1e30"}}, "signal B/A: 1e+30 must be from -1e+12 to 1e+12"},
      {694, {{479, "1e30"}}, "amplitude: 1e+30 must be above 0 and at most 10"},
      {694, {{479, "0.95"}}, ""},
      {399, {{903, "-1e30"}}, "smin: -1e+30 must be from -100000 to 100000"},
      {399, {{903, "5"}, {902, "5"}}, "\"smin\" (5 S) must differ from \"smax\" (5 S)"},
      {399, {{903, "-2"}, {902, "2e4"}}, ""},
      {399, {{903, "5"}, {902, "2"}}, ""},  // swapped into order when read back
      {695, {{470, "1e30"}}, "to smax: 1e+30 must be from -100000 to 100000"},
      {695, {{469, "3"}, {470, "3"}}, "\"smin\" (3 S) must be below \"to smax\" (3 S)"},
      {695, {{469, "0.5"}, {470, "12"}}, ""},
      // The monomer-dimer anisotropy template's species anisotropies.
      {1052, {{461, "1e30"}}, "monomer: 1e+30 must be from 0 to 1000"},
      {1052, {{462, "-0.1"}}, "dimer: -0.1 must be from 0 to 1000"},
      {1052, {{461, "0.21"}, {462, "0.35"}}, ""},
      {1052, {{461, "150"}, {462, "260"}}, ""},  // milli-anisotropy data
      // A fluorescence model's complex shines with the sum of its components' signals (the run
      // refused the experiment without naming a field): AB of A + B, ABB of the two-site model.
      {329, {{473, "-1"}}, "\"component A\" (-1) + \"component B\" (1): the sum of component extinction coeffs"},
      {329, {{473, "0"}, {474, "0"}}, "\"component A\" (0) + \"component B\" (0): the sum"},
      {329, {{473, "-1"}, {474, "2"}}, ""},
      {329, {{473, "0"}}, ""},  // A dark, B bright
      {330, {{473, "-2"}}, "\"component A\" (-2) + 2 x \"component B\" (1): the sum"},
      {330, {{473, "-3"}}, ""},
      {328, {{473, "-1"}}, ""},  // no fluorescence model chosen: no complex to check
      // The three-component models alike: AC of A + B + C, CB of the two-site competition
      // models (a titration of two columns appends C as 0 and the run still refuses a dark CB).
      {351, {{473, "0"}, {889, "0"}}, "\"component A\" (0) + \"component C\" (0): the sum"},
      {351, {{473, "0"}}, ""},  // A dark, its complexes shine with B and C
      {352, {{474, "0"}, {889, "0"}}, "\"component B\" (0) + \"component C\" (0): the sum"},
      {352, {{474, "0"}}, ""},
      {554, {{889, "-1"}}, "\"component B\" (1) + \"component C\" (-1): the sum"},
      {554, {{889, "-0.5"}}, ""},
      {490, {{473, "-1"}, {889, "1"}, {474, "2"}}, "\"component A\" (-1) + \"component C\" (1): the sum"},
      {490, {{473, "-1"}, {889, "2"}, {474, "2"}}, ""},
      {354, {{474, "0"}, {889, "0"}}, ""},  // anisotropy weighs by the species' anisotropies
      // The linked co-solvent analysis takes the logarithm of the co-solute's concentration.
      {573, {{460, "0"}}, "linked salt [mM]: 0 must be from 1e-06 to 10000"},
      // 1e-45 mM was 0 in molar at the run: the least is 1 nM.
      {573, {{460, "1e-45"}}, "linked salt [mM]: 1e-45 must be from 1e-06 to 10000"},
      {573, {{460, "1e-6"}}, ""},
      {573, {{460, "150"}}, ""},
      // The isotherm's quench-factor redirection names an experiment, read with its switch on.
      {695, {{188, "1"}, {165, "1e30"}}, "redirect quench-factor: 1e+30 must be a whole number from 1 to 2147483647"},
      {695, {{188, "1"}, {165, "0.5"}}, "redirect quench-factor: 0.5 must be a whole number from 1 to 2147483647"},
      {695, {{188, "1"}, {165, "2"}}, ""},
      {695, {{188, "0"}, {165, "1e30"}}, ""},  // not read while the redirection is off
  };
  W();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + " " + c.typed.front().second);
    hb().clear();
    XTransferStruct ts = TypicalRecord(c.dialog);
    if (*c.says) {
      hb().expectDialog(std::to_string(c.dialog), c.typed, {plat::IDOK, plat::IDCANCEL});
      hb().expectMessageBox(c.says, plat::IDOK);
    } else {
      hb().expectDialog(std::to_string(c.dialog), c.typed);
    }
    const int ended = TXPBox(nullptr, c.dialog, ts).Execute();
    EXPECT_EQ(ended, *c.says ? plat::IDCANCEL : plat::IDOK);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
  }
}

}  // namespace
