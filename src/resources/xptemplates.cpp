// The experiment dialog templates as data: for each template its visible rows from top to
// bottom (a label, an edit, a switch); every other control of the record follows hidden.
#include "resources/xptemplates.h"

#include <map>
#include <set>

#include "platform/ui/ui.h"
#include <string>

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

// One visible row: a label, an edit control and a switch (any may be absent: 0).
struct Row {
  // Null with an edit means no static at all; null without an edit still gives an empty one, so a
  // row holding only a switch starts with a blank label.
  const char* label;
  int edit;
  int check;
  const char* checkText;
  bool radio = false;
  // Counts only for a radio switch: XPDialogTemplate lets every check box start a group whatever
  // this says.
  bool groupStart = false;
};

// Every record control: id and whether it is an edit.
const int kEdits[] = {473, 474, 468, 456, 458, 459, 460, 461, 462, 469, 470, 471, 344, 472, 477,
                      479, 674, 676, 678, 689, 736, 889, 892, 163, 902, 903, 165, 904, 970, 182,
                      183, 184, 185, 186, 379, 192, 193, 194, 195, 196, 381, 488, 489, 492, 494};
// These 55 switches and the 45 edits above make up the 100 controls. A new record control must be
// added to one of the lists, or templates whose rows do not show it would lack it.
const int kSwitches[] = {475, 476, 457, 463, 464, 465, 466, 467, 345, 346, 347, 673, 675, 677,
                         690, 691, 737, 738, 881, 885, 886, 887, 888, 890, 891, 894, 895, 896,
                         897, 898, 899, 164, 900, 901, 938, 939, 953, 954, 162, 177, 178, 179,
                         180, 181, 378, 187, 188, 189, 190, 191, 380, 486, 487, 491, 493};

// The ten fields of every template: headline, file line, comment, activity, noise, Monte-Carlo
// noise with its radio pair, and the temperature.
std::vector<Row> Common(int id) {
  const bool itc = id == 573 || id == 893;
  return {
      {"experiment", 468, 0, nullptr},
      {"data files", 456, 0, nullptr},
      {"Comment", 472, 457, "active"},
      {"noise", 471, 347, "*sqrt     (N1/Nx)"},
      {nullptr, 0, 345, "use for sigma of MC sims:", true, true},
      {"MC noise", 344, 346, "use local rmsd", true, false},
      {itc ? "Temperature [C]" : "Temperature", 736, 0, nullptr},
  };
}

// Used whole by Sedimentation and without its first row by Isotherm, so the heading must stay
// first.
std::vector<Row> Extinction() {
  return {
      {"For Associating Systems:", 0, 0, nullptr},
      {"extinction coefficient A", 473, 475, "float"},
      {"redirect xt A", 676, 675, "redirect xt A"},
      {"extinction coefficient B", 474, 476, "float"},
      {"redirect xt B", 678, 677, "redirect xt B"},
      {"extinction coefficient C", 889, 890, "float"},
      {"redirect xt C", 892, 891, "redirect xt C"},
  };
}

// Builds 399, 693 and 692. The order of the pushes is the order on screen, so a row special to one
// template is pushed at its place in the sequence.
std::vector<Row> Sedimentation(int id) {
  std::vector<Row> r = {
      {"v-bar (ml/g)", 458, 0, nullptr},
      {"Centerpiece", 477, 0, nullptr},
      {"buffer density (g/ml)", 459, 0, nullptr},
      {"Pathlength", 479, 0, nullptr},
  };
  if (id == 399) r.push_back({"buffer viscosity (P)", 460, 0, nullptr});
  // In 693 the label stands alone: edit 689 is not placed there, follows hidden, and XPFieldLabel
  // finds no label for it.
  r.push_back({"Rotor type", id == 693 ? 0 : 689, 0, nullptr});
  if (id == 399) r.push_back({nullptr, 0, 738, "no backdiffusion necessary"});
  // 693 and 692 both show these two, but XPDialogDisabledControls greys them in 693, along with
  // 464 and 465 from the rows below.
  if (id != 399) {
    r.push_back({nullptr, 0, 690, "TI noise rotor stretch"});
    r.push_back({nullptr, 0, 691, "mass cons. w. rotor stretch"});
  }
  const std::vector<Row> rest = {
      {nullptr, 0, 463, "fit baseline"},
      {"meniscus (cm)", 469, 466, "Meniscus"},
      {"redirect men./bot.", 674, 673, "redirect men./bot."},
      {nullptr, 0, 464, "fit RI Noise"},
      {"bottom (cm)", 470, 467, "Bottom"},
      {nullptr, 0, 465, "fit TI Noise"},
  };
  r.insert(r.end(), rest.begin(), rest.end());
  const auto ext = Extinction();
  r.insert(r.end(), ext.begin(), ext.end());
  // Ids are reused with other meanings: 894 is a check box here and a titration radio button in
  // Itc, where 902 and 903 hold molar ratios.
  if (id == 399) {
    r.push_back({nullptr, 0, 894, "partial boundary fitting"});
    r.push_back({"smin", 903, 0, nullptr});
    r.push_back({"smax", 902, 0, nullptr});
  }
  r.push_back({"correct for HD Exchange: buffer D mol fraction", 488, 486, "correct for HD Exchange"});
  return r;
}

std::vector<Row> Dls() {
  return {
      {nullptr, 0, 886, "field autocorrelation g(1)", true, true},
      {nullptr, 0, 885, "intensity autocorrelation g(2)-1", true, false},
      {nullptr, 0, 463, "fit baseline", false, true},
      {"v-bar (ml/g)", 458, 0, nullptr},
      {"amplitude", 479, 0, nullptr},
      {"buffer density (g/ml)", 459, 0, nullptr},
      {"buffer viscosity (P)", 460, 0, nullptr},
  };
}

std::vector<Row> Isotherm() {
  // The eight radio buttons from 737 to 464 are one group, with the smin edit 469 just before the
  // last of them; 898 opens a second group that it shares with 187.
  std::vector<Row> r = {
      {nullptr, 0, 463, "plot in log units"},
      {"v-bar (ml/g)", 458, 0, nullptr},
      {"buffer density (g/ml)", 459, 0, nullptr},
      {"buffer viscosity (P)", 460, 0, nullptr},
      {nullptr, 0, 737, "sw isotherm", true, true},
      {nullptr, 0, 738, "Mw isotherm", true, false},
      {nullptr, 0, 881, "partial conc. isotherm", true, false},
      {nullptr, 0, 885, "EPT sw fast ", true, false},
      {nullptr, 0, 886, "EPT partial conc. ", true, false},
      {nullptr, 0, 888, "all complex signal fraction", true, false},
      {nullptr, 0, 887, "all complex sw", true, false},
      {"smin", 469, 464, "sw isotherm with limits smin", true, false},
      {"to smax", 470, 0, nullptr, false, true},
      {nullptr, 0, 898, "slow interconv.", true, true},
      {nullptr, 0, 187, "rapidly reacting", true, false},
      {nullptr, 0, 465, "signal instead of sw", false, true},
  };
  const auto ext = Extinction();
  r.insert(r.end(), ext.begin() + 1, ext.end());
  r.push_back({"Pathlength", 479, 0, nullptr});
  // Switch 467 is greyed by XPDialogDisabledControls for 695; edit 689 is not in that list.
  r.push_back({"extinction coefficient D", 689, 467, "extinction coefficient D"});
  r.push_back({nullptr, 0, 691, "signal quenching of complexes"});
  r.push_back({"redirect quench-factor", 165, 188, "redirect quench-factor"});
  r.push_back({nullptr, 0, 466, "allow concentration correction factors"});
  return r;
}

// Edits 474 and 889 appear without their float switches 476 and 890, which XPDialogTemplate still
// adds hidden.
std::vector<Row> SurfBind() {
  return {
      {nullptr, 0, 464, "fit Baseline"},
      {"surface conc. A", 473, 475, "float"},
      {"signal B/A", 474, 0, nullptr},
      {"signal C/A", 889, 0, nullptr},
      {nullptr, 0, 463, "plot in log units"},
  };
}

std::vector<Row> SprCompetition() {
  return {
      {nullptr, 0, 463, "plot in log units"},
      {nullptr, 0, 737, "free A binds to surface (as in calibration section)", true, true},
      {nullptr, 0, 738, "free B binds to surface (as in calibration section)", true, false},
      {nullptr, 0, 881, "free C binds to surface (as in calibration section)", true, false},
  };
}

// ITC (573 under the salt-linkage model, else 893).
std::vector<Row> Itc(int id) {
  const bool salt = id == 573;
  // The 14 titration radio buttons from 894 to 901 are one group. The headings and molar-ratio
  // edits standing between them carry no group flag, so they do not break it; marking a row in the
  // middle with groupStart would split the choice in two.
  std::vector<Row> r = {
      {"baseline", 458, 463, "baseline"},
      {"slope", 479, 673, "slope"},
      {"cell conc [uM]", 676, 0, nullptr},
      {"linked salt [mM]", 460, 0, nullptr},
      {"corr. factor", 184, 177, "corr. factor"},
      {nullptr, 0, 179, "fit local", true, true},
      {nullptr, 0, 180, "fit global", true, false},
      {"pH", 477, 0, nullptr, false, true},
      {"Buffer Ionization Enthalpy", 0, 0, nullptr},
      {nullptr, 0, 737, "PBS", true, true},
      {nullptr, 0, 738, "TRIS", true, false},
      {nullptr, 0, 881, "HEPES", true, false},
      {nullptr, 0, 885, "imidazole", true, false},
      {nullptr, 0, 690, "cacodylate", true, false},
      {nullptr, 0, 886, "other", true, false},
      {"enthalpy [kcal/Mol]", 469, 0, nullptr, false, true},
      {"Buffer Ionization Heat Capacity [cal/(K*Mol)]", 674, 0, nullptr},
      {"syringe conc [uM]", 678, 0, nullptr},
      {"corr. factor", 186, 178, "corr. factor"},
      {nullptr, 0, 181, "fit local", true, true},
      {nullptr, 0, 378, "fit globa", true, false},
      {"cell volume [ul]", 970, 0, nullptr, false, true},
      {nullptr, 0, 675, "recalculate concs", true, true},
      {nullptr, 0, 677, "use stored concs", true, false},
      {nullptr, 0, 466, "unmixed neck"},
      {"binary interaction: titration of", 0, 0, nullptr},
      {nullptr, 0, 894, "B  into A", true, true},
      {nullptr, 0, 895, "A  into B", true, false},
      {salt ? "for ternary or quad interactions:" : "for ternary and quad interactions:", 0, 0,
       nullptr},
      {nullptr, 0, 938, "A  into C", true, false},
      {nullptr, 0, 939, "C  into A", true, false},
      {nullptr, 0, 953, "B  into C", true, false},
      {nullptr, 0, 954, "C  into B", true, false},
      {"molar ratio C/A", 902, 896, "B  into AC", true, false},
      {"molar ratio C/B", 163, 162, "BC  into AC", true, false},
      {nullptr, 0, 897, "AC into B", true, false},
      {"molar ratio C/B", 903, 898, "BC into A", true, false},
      {nullptr, 0, 899, "A  into BC", true, false},
      {"molar ratio D/B", 165, 164, "A  into BCD", true, false},
      {"molar ratio B/A", 904, 900, "C  into AB", true, false},
      {nullptr, 0, 901, "AB into C", true, false},
      {salt ? "local incomptent A" : "local incompetent A", 473, 475,
       salt ? "local incomptent A" : "local incompetent A", false, true},
      {nullptr, 0, 464, "fit"},
      {"local incompetent B", 474, 476, "local incompetent B"},
      {nullptr, 0, 465, "fit"},
      {"local incompetent C", 889, 890, "local incompetent C"},
      {nullptr, 0, 467, "fit"},
  };
  // Switch 891 serves both cases: beside edit 459 in 573, and as the fit box of incompetent D in
  // 893. Edit 459 is thus hidden in 893, and 689 with 691 in 573.
  if (salt) {
    r.push_back({"delta-H loc", 459, 891, "delta-H loc"});
  } else {
    r.push_back({"local incompetent D", 689, 691, "local incompetent D"});
    r.push_back({nullptr, 0, 891, "fit"});
  }
  r.push_back({"max", 470, 0, nullptr});
  r.push_back({nullptr, 0, 187, "use weighted fit"});
  return r;
}

// Spectroscopy and anisotropy: signal increments, and the complex rows of the model.
std::vector<Row> Spectral(bool spectroscopy, const std::vector<std::pair<int, const char*>>& rows,
                          const char* heading) {
  // The four tables are indexed by the complex's slot, 1 to 8; entry 0 is only a filler, and a
  // slot above 8 would read past the end. Slot 4 gives value edit 185 with float switch 180, and
  // link edit 195 with switch 190. The ids are not consecutive throughout: slot 5 has edit 186,
  // but slot 6 has 379.
  static const int vary[9] = {0, 177, 178, 179, 180, 181, 378, 491, 493};
  static const int value[9] = {0, 182, 183, 184, 185, 186, 379, 492, 494};
  static const int lsw[9] = {0, 187, 188, 189, 190, 191, 380, 486, 487};
  static const int link[9] = {0, 192, 193, 194, 195, 196, 381, 488, 489};
  std::vector<Row> r = {
      {"component molar signal increments (per cm) ", 0, 0, nullptr},
      {"component A", 473, 475, "float"},
      {"redirect", 676, 675, "redirect"},
      {"component B", 474, 476, "float"},
      {"redirect", 678, 677, "redirect"},
      {"component C", 889, 890, "float"},
      {"redirect", 892, 891, "redirect"},
      {"Pathlength", 479, 0, nullptr},
  };
  if (spectroscopy) {
    r.push_back({nullptr, 0, 463, "normalize with signal of non-interacting mixture"});
    r.push_back({nullptr, 0, 465, "plot signal difference"});
  }
  r.push_back({rows.empty() ? "no complex for this model" : heading, 0, 0, nullptr});
  for (const auto& [k, name] : rows) {
    // For BAB in slot 3 this gives edit 184 with switch 179, then edit 194 with switch 189.
    r.push_back({name, value[k], vary[k], "float"});
    r.push_back({"link to xp", link[k], lsw[k], "link to xp"});
  }
  return r;
}

struct SpectralTemplate {
  // Ids of the two templates that share these rows; 0 where there is no partner, as for 1052 and
  // 1011.
  int spectroscopy, anisotropy;
  // Slot and label of each complex. Slots may skip numbers: 554 uses 1, 3, 4 and 6, so that its
  // BAB, CB and BCB sit in the same controls as those of 352.
  std::vector<std::pair<int, const char*>> rows;
  const char* heading;
};

const std::vector<SpectralTemplate>& SpectralTemplates() {
  static const char* kStd = "complex species signal changes";
  static const std::vector<SpectralTemplate> t = {
      {0, 1052, {{1, "AA"}}, kStd},
      {329, 326, {{1, "AB"}}, kStd},
      {330, 327, {{1, "AB"}, {2, "ABB"}}, kStd},
      {1011, 0, {{1, "AB"}, {2, "ABB/AB"}, {3, "ABBB/AB"}},
       "complex macroscopic signal changes per binding interface"},
      {351, 353, {{1, "AB"}, {2, "AC"}}, kStd},
      {352, 354, {{1, "AB"}, {2, "BA/AB"}, {3, "BAB"}, {4, "CB"}, {5, "BC/CB"}, {6, "BCB"}}, kStd},
      {554, 555, {{1, "AB"}, {3, "BAB"}, {4, "CB"}, {6, "BCB"}},
       "complex species signal changes [AB = BA, CB = BC]"},
      {490, 495,
       {{1, "AB"}, {2, "BA/AB"}, {3, "BAB"}, {4, "AC"}, {5, "CA/AC"}, {6, "CAC"}, {7, "BAC"},
        {8, "CAB/BAC"}},
       kStd},
      {360, 361, {{1, "AB"}, {2, "ABB"}, {3, "BA/AB"}}, kStd},
      {328, 169, {}, kStd},
  };
  return t;
}

// Picks the rows below the common ones: nine ids go to their own builders, the other 18 are looked
// up in SpectralTemplates. An id found in neither gives no rows, which leaves XPFieldLabel with
// the common labels alone.
std::vector<Row> RowsOf(int id) {
  switch (id) {
    case 399: case 693: case 692: return Sedimentation(id);
    case 694: return Dls();
    case 695: return Isotherm();
    case 937: return SurfBind();
    case 168: return SprCompetition();
    case 573: case 893: return Itc(id);
    default: break;
  }
  for (const SpectralTemplate& s : SpectralTemplates()) {
    if (id == s.spectroscopy) return Spectral(true, s.rows, s.heading);
    if (id == s.anisotropy) {
      std::vector<Row> r = Spectral(false, s.rows, s.heading);
      if (id == 1052) {
        r.push_back({nullptr, 0, 466, "local xp species anisotropy"});
        r.push_back({"monomer", 461, 464, "float"});
        r.push_back({"dimer", 462, 467, "float"});
      }
      return r;
    }
  }
  return {};
}

}  // namespace

const std::vector<int>& XPDialogTemplateIds() {
  // XPDialogTemplate goes by this list: an id that has rows in RowsOf but is absent here would
  // still come out as 399, so a new template needs both.
  static const std::vector<int> ids = {399, 693, 692, 694, 695, 937, 168, 573, 893,
                                       329, 330, 1011, 351, 352, 554, 490, 360, 328,
                                       1052, 326, 327, 353, 354, 555, 495, 361, 169};
  return ids;
}

std::vector<int> XPDialogDisabledControls(int id) {
  switch (id) {
    case 693: return {690, 691, 464, 465};
    case 692: return {};
    case 695: return {467};
    default: break;
  }
  // All 18 spectral templates show the path length, edit 479, and grey it.
  for (const SpectralTemplate& s : SpectralTemplates())
    if (id == s.spectroscopy || id == s.anisotropy) return {479};
  return {};
}

// The same edit is named by its template: 479 is "Pathlength" in 399, "amplitude" in 694 and
// "slope" in 893. Headings without an edit all fall under key 0, where only the first stays.
std::string XPFieldLabel(int id, int editId) {
  // The labels of each template's edits (the first row that shows one), made once: the
  // dialogs and the runs' checks ask for them field by field.
  const auto of = [](int k) {
    std::map<int, std::string> m;
    for (const std::vector<Row>& rows : {Common(k), RowsOf(k)})
      for (const Row& r : rows)
        if (r.label) m.emplace(r.edit, r.label);
    return m;
  };
  // The initialiser runs during the first call only, while the lambda it refers to is still alive;
  // later calls just look up.
  static const std::map<int, std::map<int, std::string>> labels = [&of] {
    std::map<int, std::map<int, std::string>> all;
    for (int k : XPDialogTemplateIds()) all[k] = of(k);
    return all;
  }();
  const auto t = labels.find(id);
  // An id outside the list has its labels made again at each call; they are held in a named local
  // so that the reference below stays valid.
  const std::map<int, std::string> other = t == labels.end() ? of(id) : std::map<int, std::string>();
  const std::map<int, std::string>& m = t == labels.end() ? other : t->second;
  const auto l = m.find(editId);
  return l == m.end() ? std::string() : l->second;
}

plat::DialogTemplate XPDialogTemplate(int id) {
  bool known = false;
  for (int k : XPDialogTemplateIds()) known = known || k == id;
  if (!known) id = 399;
  plat::DialogTemplate t;
  t.id = id;
  t.caption = "Experimental Parameters";
  // Ids already created, filled by the row loop and read by the two hidden passes. An id that two
  // rows name is created once, for the first.
  std::set<int> placed;
  // Labels are numbered from 2001, clear of the record's ids, whose highest is 970.
  int labelId = 2000;
  auto add = [&](int cid, ControlKind kind, const char* text, bool visible, bool group) {
    ControlTemplate c;
    c.id = cid;
    c.kind = kind;
    c.text = text ? text : "";
    c.visible = visible;
    c.group = group;
    t.controls.push_back(c);
  };
  std::vector<Row> rows = Common(id);
  const std::vector<Row> own = RowsOf(id);
  rows.insert(rows.end(), own.begin(), own.end());
  for (const Row& r : rows) {
    if (r.label || !r.edit) add(++labelId, ControlKind::Static, r.label, true, false);
    if (r.edit && !placed.count(r.edit)) {
      add(r.edit, ControlKind::Edit, nullptr, true, false);
      placed.insert(r.edit);
    }
    if (r.check && !placed.count(r.check)) {
      // A check box starts a group of its own; a radio button does so only where its row says so.
      // Thus 345 opens a group and 346 joins it, though edit 344 comes between.
      add(r.check, r.radio ? ControlKind::RadioButton : ControlKind::CheckBox, r.checkText, true,
          r.groupStart || !r.radio);
      placed.insert(r.check);
    }
  }
  // With the switches below, this leaves every template holding each id of the record exactly
  // once, whatever its rows show.
  for (int e : kEdits)
    if (!placed.count(e)) add(e, ControlKind::Edit, nullptr, false, false);
  // Hidden switches are plain check boxes, even those that are radio buttons elsewhere, such as
  // 898; each starts a group, so none joins a radio group above.
  for (int s : kSwitches)
    if (!placed.count(s)) add(s, ControlKind::CheckBox, nullptr, false, true);
  add(plat::IDOK, ControlKind::PushButton, "OK", true, true);
  add(plat::IDCANCEL, ControlKind::PushButton, "Cancel", true, false);
  return t;
}
