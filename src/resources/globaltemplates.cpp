/*
 * Builds a family of dialog templates that all hold the same controls in the same order and differ
 * in which of them are visible, on which line they stand and what caption they carry. Templates()
 * fills a map once, on first use, with row lists that the model functions put together from shared
 * blocks. GlobalParamsTemplate looks up an id there and passes the rows to
 * MakeGlobalParamsTemplate, which resolves each field name to a control id. GlobalParamsFieldLabel
 * reads the same rows to name an edit field. A field's name says little about its use, since the
 * models borrow the same fields for different quantities.
 */
#include "resources/globaltemplates.h"

#include <deque>
#include <map>
#include <stdexcept>

#include "platform/ui/ui.h"

using plat::ControlKind;

// The order of this list becomes the order of the controls in each template built here, so an
// entry inserted, moved or removed shifts the controls in all of them. The ids do not follow that
// order: 455 stands between 431 and 432, and the block 382 to 393 comes last. The final number is
// a field width and matters for edits only.
const std::vector<GlobalParamsControl>& GlobalParamsControls() {
  static const std::vector<GlobalParamsControl> controls = {
    {"comp1Ch", 401, ControlKind::CheckBox, 0},
    {"c1Ch", 402, ControlKind::CheckBox, 0},
    {"d1Ch", 403, ControlKind::CheckBox, 0},
    {"s1Ch", 404, ControlKind::CheckBox, 0},
    {"c1Edit", 405, ControlKind::Edit, 20},
    {"d1Edit", 406, ControlKind::Edit, 20},
    {"s1Edit", 407, ControlKind::Edit, 20},
    {"comp2Ch", 408, ControlKind::CheckBox, 0},
    {"c2Ch", 409, ControlKind::CheckBox, 0},
    {"d2Ch", 410, ControlKind::CheckBox, 0},
    {"s2Ch", 411, ControlKind::CheckBox, 0},
    {"c2Edit", 412, ControlKind::Edit, 20},
    {"d2Edit", 413, ControlKind::Edit, 20},
    {"s2Edit", 414, ControlKind::Edit, 20},
    {"comp3Ch", 415, ControlKind::CheckBox, 0},
    {"c3Ch", 416, ControlKind::CheckBox, 0},
    {"d3Ch", 417, ControlKind::CheckBox, 0},
    {"s3Ch", 418, ControlKind::CheckBox, 0},
    {"c3Edit", 419, ControlKind::Edit, 20},
    {"d3Edit", 420, ControlKind::Edit, 20},
    {"s3Edit", 421, ControlKind::Edit, 20},
    {"comp4Ch", 422, ControlKind::CheckBox, 0},
    {"c4Ch", 423, ControlKind::CheckBox, 0},
    {"d4Ch", 424, ControlKind::CheckBox, 0},
    {"s4Ch", 425, ControlKind::CheckBox, 0},
    {"c4Edit", 426, ControlKind::Edit, 20},
    {"d4Edit", 427, ControlKind::Edit, 20},
    {"s4Edit", 428, ControlKind::Edit, 20},
    {"xinitCh", 429, ControlKind::RadioButton, 0},
    {"constinitCh", 430, ControlKind::RadioButton, 0},
    {"timederivCh", 431, ControlKind::CheckBox, 0},
    {"rinoiseCh", 455, ControlKind::CheckBox, 0},
    {"baselineCh", 432, ControlKind::CheckBox, 0},
    {"blEdit", 433, ControlKind::Edit, 20},
    {"meniscusCh", 434, ControlKind::CheckBox, 0},
    {"mnEdit", 435, ControlKind::Edit, 20},
    {"bottomCh", 436, ControlKind::CheckBox, 0},
    {"boEdit", 437, ControlKind::Edit, 20},
    {"toEdit", 438, ControlKind::Edit, 20},
    {"grEdit", 439, ControlKind::Edit, 20},
    {"mxEdit", 440, ControlKind::Edit, 20},
    {"claverieCh", 441, ControlKind::CheckBox, 0},
    {"adapgridCh", 442, ControlKind::CheckBox, 0},
    {"sgridEdit", 443, ControlKind::Edit, 20},
    {"sgridCh", 444, ControlKind::CheckBox, 0},
    {"autosgridCh", 445, ControlKind::CheckBox, 0},
    {"fixeddtCh", 446, ControlKind::CheckBox, 0},
    {"locBaselineCh", 447, ControlKind::CheckBox, 0},
    {"globBaselineCh", 448, ControlKind::CheckBox, 0},
    {"locBottomCh", 449, ControlKind::CheckBox, 0},
    {"globBottomCh", 450, ControlKind::CheckBox, 0},
    {"locMeniscusCh", 451, ControlKind::CheckBox, 0},
    {"globMeniscusCh", 452, ControlKind::CheckBox, 0},
    {"locConcCh", 453, ControlKind::CheckBox, 0},
    {"globConcCh", 454, ControlKind::CheckBox, 0},
    {"filenameEdit", 478, ControlKind::Edit, 260},
    {"filenameEdit2", 672, ControlKind::Edit, 260},
    {"XSpecEditM", 696, ControlKind::Edit, 20},
    {"XSpecEditS", 697, ControlKind::Edit, 20},
    {"XSpecWithCh", 698, ControlKind::CheckBox, 0},
    {"XSpecMCh", 699, ControlKind::CheckBox, 0},
    {"XSpecSCh", 700, ControlKind::CheckBox, 0},
    {"XSpecCCh", 714, ControlKind::CheckBox, 0},
    {"XSpecEditV", 961, ControlKind::Edit, 20},
    {"XSpecVCh", 962, ControlKind::CheckBox, 0},
    {"sHetAEdit", 719, ControlKind::Edit, 20},
    {"sHetACh", 720, ControlKind::CheckBox, 0},
    {"sHetBEdit", 721, ControlKind::Edit, 20},
    {"sHetBCh", 722, ControlKind::CheckBox, 0},
    {"sHetABEdit", 723, ControlKind::Edit, 20},
    {"sHetABCh", 724, ControlKind::CheckBox, 0},
    {"sHetABBEdit", 725, ControlKind::Edit, 20},
    {"sHetABBCh", 726, ControlKind::CheckBox, 0},
    {"sHetAAEdit", 727, ControlKind::Edit, 20},
    {"sHetAACh", 728, ControlKind::CheckBox, 0},
    {"sHetAABEdit", 729, ControlKind::Edit, 20},
    {"sHetAABCh", 730, ControlKind::CheckBox, 0},
    {"sHetBBEdit", 731, ControlKind::Edit, 20},
    {"sHetBBCh", 732, ControlKind::CheckBox, 0},
    {"sHetAABBEdit", 733, ControlKind::Edit, 20},
    {"sHetAABBCh", 734, ControlKind::CheckBox, 0},
    {"eqVirialBEdit", 849, ControlKind::Edit, 20},
    {"eqFloatVirialBCh", 850, ControlKind::CheckBox, 0},
    {"eqWithVirialBCh", 851, ControlKind::CheckBox, 0},
    {"eqWithHydrodynkdCh", 852, ControlKind::CheckBox, 0},
    {"HetkoffEdit", 863, ControlKind::Edit, 20},
    {"HetkoffCh", 864, ControlKind::CheckBox, 0},
    {"Hetkoff2Edit", 865, ControlKind::Edit, 20},
    {"Hetkoff2Ch", 866, ControlKind::CheckBox, 0},
    {"HetkoffAAEdit", 867, ControlKind::Edit, 20},
    {"HetkoffAACh", 868, ControlKind::CheckBox, 0},
    {"HetEnthalpyABEdit", 908, ControlKind::Edit, 20},
    {"HetEnthalpyABCh", 909, ControlKind::CheckBox, 0},
    {"HetEnthalpyABBEdit", 910, ControlKind::Edit, 20},
    {"HetEnthalpyABBCh", 911, ControlKind::CheckBox, 0},
    {"HetEnthalpyAABEdit", 918, ControlKind::Edit, 20},
    {"HetEnthalpyAABCh", 919, ControlKind::CheckBox, 0},
    {"HetEnthalpyAABBEdit", 920, ControlKind::Edit, 20},
    {"HetEnthalpyAABBCh", 921, ControlKind::CheckBox, 0},
    {"HetEnthalpyAAEdit", 922, ControlKind::Edit, 20},
    {"HetEnthalpyAACh", 923, ControlKind::CheckBox, 0},
    {"HetEnthalpyBBEdit", 924, ControlKind::Edit, 20},
    {"HetEnthalpyBBCh", 925, ControlKind::CheckBox, 0},
    {"KBACCh", 382, ControlKind::CheckBox, 0},
    {"KBACEdit", 383, ControlKind::Edit, 20},
    {"sBACCh", 384, ControlKind::CheckBox, 0},
    {"sBACEdit", 385, ControlKind::Edit, 20},
    {"dHBACCh", 386, ControlKind::CheckBox, 0},
    {"dHBACEdit", 387, ControlKind::Edit, 20},
    {"KCABCh", 388, ControlKind::CheckBox, 0},
    {"KCABEdit", 389, ControlKind::Edit, 20},
    {"sCABCh", 390, ControlKind::CheckBox, 0},
    {"sCABEdit", 391, ControlKind::Edit, 20},
    {"dHCABCh", 392, ControlKind::CheckBox, 0},
    {"dHCABEdit", 393, ControlKind::Edit, 20},
  };
  return controls;
}

// Returns 0 for a name that is not in the list, which can mark "not found" because no entry has
// that id. The map is made on the first call; if two entries had the same name, the later one
// would win.
int GlobalParamsControlId(const std::string& name) {
  static const std::map<std::string, int> ids = [] {
    std::map<std::string, int> m;
    for (const GlobalParamsControl& c : GlobalParamsControls()) m[c.name] = c.id;
    return m;
  }();
  auto it = ids.find(name);
  return it == ids.end() ? 0 : it->second;
}

// Works in two passes: the rows are first read into lookups keyed by control id, then the complete
// control list is walked and each entry takes its caption and line from them. Controls that no row
// names are still added, but hidden, so empty `rows` give a dialog that shows just OK and Cancel.
plat::DialogTemplate MakeGlobalParamsTemplate(int id, const std::string& caption,
                                              const std::vector<GlobalParamsRow>& rows) {
  plat::DialogTemplate t;
  t.id = id;
  t.caption = caption;
  // Being a key in this map is what makes a control visible; the text itself may be empty, as it
  // is for edits. If two rows name the same control, the later one overwrites both caption and
  // line, so a dialog must not use a field for two quantities.
  std::map<int, std::string> shown;  // control id -> caption of a visible switch
  std::map<int, int> line;            // control id -> its row, so that it stands beside its label
  // Label ids count up from a value above 962, the highest id in the control list, so labels and
  // fields of one template do not collide.
  int labelId = 2000;
  std::vector<plat::ControlTemplate> labels;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const GlobalParamsRow& r = rows[k];
    const int row = static_cast<int>(k);
    if (r.label) {
      labels.push_back({labelId++, ControlKind::Static, r.label});
      labels.back().row = row;
    }
    for (const char* name : {r.edit, r.check}) {
      if (!name) continue;
      const int cid = GlobalParamsControlId(name);
      // A misspelt field name stops the building of the template instead of silently losing the
      // field. The exception comes when that template is requested, not when Templates() is
      // filled, so a bad row shows up only for the ids that use it. Building every id from
      // GlobalParamsTemplateIds() checks them all.
      if (cid == 0) throw std::logic_error(std::string("no record field ") + name);
      // Compares pointers, not text: `name` is a copy of r.edit or r.check, so equality tells
      // which of the two the loop has reached. Only the switch takes the caption.
      shown[cid] = (name == r.check && r.checkText) ? r.checkText : "";
      line[cid] = row;
    }
  }
  // The labels come first, which shifts the fields by the number of labels: with three labels,
  // comp1Ch stands at index 3. Find a field by its id, not by its position.
  t.controls = labels;
  bool radioGroupOpen = false;
  for (const GlobalParamsControl& c : GlobalParamsControls()) {
    plat::ControlTemplate ct;
    ct.id = c.id;
    ct.kind = c.kind;
    auto it = shown.find(c.id);
    ct.visible = it != shown.end();
    // The entry is certain to exist, because `shown` and `line` are filled together. A hidden
    // control keeps the default row.
    if (ct.visible) ct.row = line[c.id];
    if (ct.visible && c.kind != ControlKind::Edit) ct.text = it->second;
    // One less than the width: 20 allows 19 characters, and the two file name fields with 260
    // allow 259. Hidden edits get their limit too.
    if (c.kind == ControlKind::Edit) ct.limit = c.width - 1;
    // The two radio buttons form one group of their own.
    ct.group = c.kind == ControlKind::RadioButton && !radioGroupOpen;
    // Set once the first radio button has passed, so xinitCh opens the group and constinitCh, the
    // next entry, joins it. Hidden buttons count as well.
    if (c.kind == ControlKind::RadioButton) radioGroupOpen = true;
    t.controls.push_back(ct);
  }
  t.controls.push_back({plat::IDOK, ControlKind::PushButton, "OK"});
  t.controls.push_back({plat::IDCANCEL, ControlKind::PushButton, "Cancel"});
  return t;
}

namespace {

// The caption and the texts inside the rows are plain pointers that own nothing. They must point
// to literals or to strings kept for the life of the program, as the static deques below do.
struct TemplateRows {
  const char* caption;
  std::vector<GlobalParamsRow> rows;
};

// "Species N TEXT", the name of a species field in messages (texts live as long as the program).
const char* SpeciesFieldName(int n, const char* text) {
  // A deque leaves its existing elements in place when one is appended. A vector would move the
  // strings as it grows, and pointers handed out earlier to short texts, which may be stored
  // inside the string object, would dangle. Each call adds an entry, but the calls all come from
  // the one-time filling of Templates(), so the number stays bounded.
  static std::deque<std::string> names;
  names.push_back("Species " + std::to_string(n) + " " + text);
  return names.back().c_str();
}

// The species block: per species its switch, then the M or D and the s fields.
std::vector<GlobalParamsRow> SpeciesRows(const char* dLabel, bool concentrations) {
  static const char* const comp[] = {"comp1Ch", "comp2Ch", "comp3Ch", "comp4Ch"};
  static const char* const species[] = {"Species 1", "Species 2", "Species 3", "Species 4"};
  // Each pair is {edit, switch}, and index n belongs to species n + 1. The pair d[2] of the next
  // table is thus d3Edit and d3Ch of species 3.
  static const char* const c[][2] = {
      {"c1Edit", "c1Ch"}, {"c2Edit", "c2Ch"}, {"c3Edit", "c3Ch"}, {"c4Edit", "c4Ch"}};
  static const char* const d[][2] = {
      {"d1Edit", "d1Ch"}, {"d2Edit", "d2Ch"}, {"d3Edit", "d3Ch"}, {"d4Edit", "d4Ch"}};
  static const char* const s[][2] = {
      {"s1Edit", "s1Ch"}, {"s2Edit", "s2Ch"}, {"s3Edit", "s3Ch"}, {"s4Edit", "s4Ch"}};
  std::vector<GlobalParamsRow> rows;
  for (int n = 0; n < 4; ++n) {
    rows.push_back({nullptr, nullptr, comp[n], species[n]});
    if (concentrations) rows.push_back({nullptr, c[n][0], c[n][1], "c", SpeciesFieldName(n + 1, "c")});
    // The caption on the dialog is the bare `dLabel`, the same for all four species. The fifth
    // value tells them apart elsewhere: for n = 1 and "M" it is "Species 2 M".
    rows.push_back({nullptr, d[n][0], d[n][1], dLabel, SpeciesFieldName(n + 1, dLabel)});
    rows.push_back({nullptr, s[n][0], s[n][1], "s", SpeciesFieldName(n + 1, "s")});
  }
  return rows;
}

// Species block with mass balance: "fit total concs" on c1, concentrations of species 2 to 4.
std::vector<GlobalParamsRow> MassBalanceRows(const char* dLabel) {
  // Species 1 gets no concentration field in this form: c1Ch appears under another meaning and
  // c1Edit stays hidden. Four more rows after the twelve of the species block make sixteen.
  std::vector<GlobalParamsRow> rows = SpeciesRows(dLabel, false);
  rows.push_back({nullptr, nullptr, "c1Ch", "fit total concs"});
  rows.push_back({nullptr, "c2Edit", "c2Ch", "c", SpeciesFieldName(2, "c")});
  rows.push_back({nullptr, "c3Edit", "c3Ch", "c", SpeciesFieldName(3, "c")});
  rows.push_back({nullptr, "c4Edit", "c4Ch", "c", SpeciesFieldName(4, "c")});
  return rows;
}

std::vector<GlobalParamsRow> DiscreteDistribution307() {
  std::vector<GlobalParamsRow> rows = SpeciesRows("M", false);
  const char* const c[] = {"c1Edit", "c2Edit", "c3Edit", "c4Edit"};
  // These edits have neither label nor switch, so the fifth value is the only name they have.
  // Without it GlobalParamsFieldLabel would fall back to the raw field name, such as "c1Edit".
  for (int n = 0; n < 4; ++n) rows.push_back({nullptr, c[n], nullptr, nullptr, SpeciesFieldName(n + 1, "c")});
  rows.push_back({nullptr, nullptr, "autosgridCh", "auto s hat"});
  return rows;
}

// Uses the fields of species 1 for the fitted values and borrows s2Edit for the boundary fraction.
// Templates 933 and 932 differ only in `dLabel`, so d1Edit holds "Mapp" in one and "Dapp" in the
// other.
std::vector<GlobalParamsRow> BoundarySlope(const char* dLabel) {
  return {{nullptr, "d1Edit", "d1Ch", dLabel},
          {nullptr, "s1Edit", "s1Ch", "s"},
          {"boundary fraction fitted (central)", "s2Edit", nullptr}};
}

// ---- Distributions and non-ideal sedimentation ---------------------------------------------

std::vector<GlobalParamsRow> ContinuousRows() {
  // The fields are borrowed from the species block: c1Edit holds the resolution, d1Edit and s1Edit
  // the two ends of the s range, c3Edit the frictional ratio and d2Edit the confidence level. Only
  // the ratio has a switch beside it.
  return {{"resolution", "c1Edit", nullptr},
          {"s min", "d1Edit", nullptr},
          {"s max", "s1Edit", nullptr},
          {nullptr, "c3Edit", "c3Ch", "frictional ratio"},
          {"confidence level (F-ratio)", "d2Edit", nullptr}};
}

// The two-dimensional grids; `x` and `y` name the two axes ("M", "s"; "ff0", "R").
std::vector<GlobalParamsRow> TwoDRows(const std::string& x, const std::string& y, bool s4) {
  static std::deque<std::string> texts;  // labels live as long as the program
  // Stores a composed label and returns a pointer to the stored text. A pointer taken directly
  // from an expression such as x + " min" would refer to a temporary that is gone once `rows` is
  // initialised.
  auto L = [](const std::string& t) {
    texts.push_back(t);
    return texts.back().c_str();
  };
  // With x = "s" and y = "R" the first labels read "s min", "s max", "s increment", "R min" and so
  // on. The coarse grid has no fields of its own and borrows blEdit, boEdit, sgridEdit, mnEdit and
  // others. The M axis changes one wording: boEdit is called "M resolution" there instead of "s
  // increment (coarse)".
  std::vector<GlobalParamsRow> rows = {
      {L(x + " min"), "d1Edit", nullptr},
      {L(x + " max"), "s1Edit", nullptr},
      {L(x + " increment"), "c1Edit", nullptr},
      {L(y + " min"), "d3Edit", nullptr},
      {L(y + " max"), "s3Edit", nullptr},
      {L(y + " increment"), "c4Edit", nullptr},
      {nullptr, nullptr, "meniscusCh", "use 2nd coarser grid"},
      {L(x + " min (coarse)"), "c3Edit", nullptr},
      {L(x + " max (coarse)"), "blEdit", nullptr},
      {L(x == "M" ? "M resolution" : x + " increment (coarse)"), "boEdit", nullptr},
      {L(y + " min (coarse)"), "d4Edit", nullptr},
      {L(y + " max (coarse)"), "sgridEdit", nullptr},
      {L(y + " increment (coarse)"), "mnEdit", nullptr},
      {"confidence level (F-ratio)", "d2Edit", nullptr},
      {"output file", "filenameEdit", nullptr},
      {nullptr, nullptr, "comp4Ch", "2d grid from file"},
      {"grid file", "filenameEdit2", nullptr},
      {nullptr, nullptr, "autosgridCh", "export normal equations"},
      {"Grid Size", "grEdit", nullptr},
      {"max dc/c", "mxEdit", nullptr}};
  // Templates 318 and 319, the grids with an s axis, get this additional row; the M-ff0 grid 317
  // does not.
  if (s4) rows.push_back({"s", "s4Edit", nullptr});
  return rows;
}

std::vector<GlobalParamsRow> NonIdealRows() {
  // By their captions, c2Edit and c3Edit take the base-10 logarithms of ks and kd: an entry of -2
  // means 0.01. For cload only the switch is shown, and c1Edit stays hidden.
  return {{nullptr, nullptr, "c1Ch", "cload"},
          {nullptr, "s1Edit", "s1Ch", "s"},
          {nullptr, "d1Edit", "d1Ch", "D"},
          {nullptr, "c2Edit", "c2Ch", "log10 (ks)"},
          {nullptr, "c3Edit", "c3Ch", "log10 (kd)"},
          {nullptr, nullptr, "d2Ch", "repulsive"},
          {"Tolerance", "toEdit", nullptr},
          {"Grid Size", "grEdit", nullptr},
          {"max dc/c", "mxEdit", nullptr},
          {nullptr, nullptr, "claverieCh", "Claverie Simulations"},
          {nullptr, nullptr, "sgridCh", "move hat"},
          {nullptr, nullptr, "adapgridCh", "auto method"}};
}

// ---- Non-participating species --------------------------------------------------------------

void AddNonParti(std::vector<GlobalParamsRow>& rows, bool group, const char* addText) {
  // XSpecWithCh is on the dialog in both cases, with a different caption. Without `group` it is
  // the only row and the M, vbar, s and c controls stay hidden; with it there are five rows. A
  // dialog that uses XSpecEditM or XSpecEditS for something else cannot take the group.
  if (!group) {
    rows.push_back({nullptr, nullptr, "XSpecWithCh", addText});
    return;
  }
  rows.push_back({nullptr, nullptr, "XSpecWithCh", "non-participating species"});
  rows.push_back({nullptr, "XSpecEditM", "XSpecMCh", "M"});
  rows.push_back({nullptr, "XSpecEditV", "XSpecVCh", "vbar"});
  rows.push_back({nullptr, "XSpecEditS", "XSpecSCh", "s"});
  rows.push_back({nullptr, nullptr, "XSpecCCh", "c"});
}

// ---- Self-association -----------------------------------------------------------------------

enum class Self { HomoN, Single, ConfChange, MonoDimer, MonoDimerAniso, MonoTrimer, TwoStep,
                  Isodesmic };

// The texts in which the self-association models differ; each model overrides just what it needs.
// A null s4 has a meaning of its own: SelfRows then leaves out the whole s4Edit row.
struct SelfLabels {
  const char* s1 = "s(1)";
  const char* c2 = "s (n)";
  const char* s4 = nullptr;
  const char* koff = "log(k-)";
};

// Builds a head of six rows, then the rows of the assembled species, then `extra`, then the
// non-participating part. The pairing of edit and switch is set row by row and often crosses the
// names: s3Edit stands beside s1Ch, and d3Edit beside c2Ch. Pairing them by name would join the
// wrong controls.
std::vector<GlobalParamsRow> SelfRows(Self m, bool nonparti, SelfLabels l,
                                      std::vector<GlobalParamsRow> extra = {}) {
  std::vector<GlobalParamsRow> rows = {
      {"c(xp1) (uM)", "c1Edit", nullptr},
      {nullptr, nullptr, "c1Ch", "vary local concs"},
      {nullptr, "d1Edit", "d1Ch", m == Self::ConfChange ? "M" : "M(1)"},
      {"ext.coeff. (xp1)", "s1Edit", nullptr},
      {nullptr, "s3Edit", "s1Ch", l.s1},
      {nullptr, nullptr, "s2Ch", "Mass Conservation"}};
  // The single species ends with the head, so anything passed in `extra` or `nonparti` has no
  // effect for it.
  if (m == Self::Single) return rows;
  rows.push_back({nullptr, "d3Edit", "c2Ch", l.c2});
  rows.push_back({"incompetent fraction", "s2Edit", "s3Ch", "fraction"});
  // The isodesmic dialogs show no rate constant. Further down, the conformational change dialog
  // likewise goes without "incompetent n" and the non-participating species.
  if (m != Self::Isodesmic) rows.push_back({nullptr, "HetkoffEdit", "HetkoffCh", l.koff});
  rows.push_back({nullptr, "mnEdit", "meniscusCh", "log10[ks/(mg/ml)] nonid sed"});
  rows.push_back({nullptr, nullptr, "bottomCh", "float ks"});
  rows.push_back({nullptr, "eqVirialBEdit", "eqWithVirialBCh", "with 2nd virial coeff. MB [ml/g]"});
  rows.push_back({nullptr, nullptr, "eqFloatVirialBCh", "float B"});
  rows.push_back({nullptr, nullptr, "eqWithHydrodynkdCh", "with hydrodyn kd=2B-ks"});
  if (l.s4) rows.push_back({nullptr, "s4Edit", "s4Ch", l.s4});
  if (m != Self::ConfChange) rows.push_back({"incompetent n", "c3Edit", nullptr});
  for (const GlobalParamsRow& r : extra) rows.push_back(r);
  if (m != Self::ConfChange) AddNonParti(rows, nonparti, "add non-part. species");
  return rows;
}

// `s2`, `k1` and `koff` describe the first step and go into the shared labels; `s4`, `k2`, `step`
// and `koff2` describe the second and become extra rows. For template 323, "log(Ka12)" lands on
// s4Edit and "log(Ka14)" on c2Edit. The seven strings stand in a row, so swapping two of them
// still compiles.
std::vector<GlobalParamsRow> TwoStepRows(bool nonparti, const char* s2, const char* s4,
                                         const char* k1, const char* k2, const char* step,
                                         const char* koff, const char* koff2, bool mn) {
  SelfLabels l;
  l.c2 = s2;
  l.s4 = k1;
  l.koff = koff;
  std::vector<GlobalParamsRow> extra = {{nullptr, "boEdit", "comp4Ch", s4},
                                        {nullptr, "c2Edit", "d4Ch", k2},
                                        {nullptr, nullptr, "timederivCh", step},
                                        {nullptr, "Hetkoff2Edit", "Hetkoff2Ch", koff2}};
  // Only the general m-n scheme, templates 710 and 325, has its two sizes typed in. In the 2-4 and
  // 4-8 dialogs d2Edit and c4Edit stay hidden.
  if (mn) {
    extra.push_back({"m", "d2Edit", nullptr});
    extra.push_back({"n (n>m)", "c4Edit", nullptr});
  }
  return SelfRows(Self::TwoStep, nonparti, l, extra);
}

// Borrows the pairs c2Edit/d4Ch and boEdit/comp4Ch that TwoStepRows uses for its second step. Mind
// the two sizes: here d2Edit is n and c4Edit is m, while in the two-step m-n dialogs d2Edit is m
// and c4Edit is n.
std::vector<GlobalParamsRow> IsodesmicRows(bool nonparti) {
  SelfLabels l;
  l.s4 = "log(Ka1n)";
  return SelfRows(Self::Isodesmic, nonparti, l,
                  {{nullptr, "c2Edit", "d4Ch", "L = log10(Kdi/Kd1n)"},
                   {nullptr, "boEdit", "comp4Ch", "scale exponent [log(sx/s2)/log x]"},
                   {"oligomer n", "d2Edit", nullptr},
                   {"increment m", "c4Edit", nullptr}});
}

// The anisotropy variants 1053 and 1054 are the ordinary dimer dialogs 321 and 706 with two more
// rows. The model passed on is the same, so all other rows and captions agree.
std::vector<GlobalParamsRow> MonoDimerRows(bool nonparti, bool aniso) {
  SelfLabels l;
  l.s4 = "log(Ka)";
  std::vector<GlobalParamsRow> extra;
  if (aniso) {
    extra.push_back({nullptr, "toEdit", "fixeddtCh", "Aniso(1)"});
    extra.push_back({nullptr, "mxEdit", "rinoiseCh", "Aniso (2)"});
  }
  return SelfRows(Self::MonoDimer, nonparti, l, extra);
}

std::vector<GlobalParamsRow> MonoTrimerRows(bool nonparti) {
  SelfLabels l;
  l.s4 = "log(Ka13)";
  l.c2 = "s (3)";
  std::vector<GlobalParamsRow> extra;
  if (nonparti) extra.push_back({nullptr, "Hetkoff2Edit", "Hetkoff2Ch", "log(koff)"});
  return SelfRows(Self::MonoTrimer, nonparti, l, extra);
}

// The size n of the assembly is typed into c2Edit, a field that stands next to no switch here,
// since c2Ch already belongs to d3Edit.
std::vector<GlobalParamsRow> HomoNRows(bool nonparti) {
  SelfLabels l;
  l.s4 = "log(Ka)";
  return SelfRows(Self::HomoN, nonparti, l, {{"n", "c2Edit", nullptr}});
}

// Replaces all four labels, as none of the defaults fits two conformations of one molecule. The
// `false` has no effect, because SelfRows adds no non-participating row for this model.
std::vector<GlobalParamsRow> ConfChangeRows() {
  SelfLabels l;
  l.s1 = "s(A)";
  l.c2 = "s(A*)";
  l.s4 = "log(Keq[A/A*])";
  l.koff = "log(kchange)";
  return SelfRows(Self::ConfChange, false, l);
}

const char* const kIsodesmicTitle =
    "A <--> [nA] <--> [(n+m)A] <--> [(n+2m)A] <--> [(n+3m)A <--> ... isodesmic]";

// ---- Two-component hetero-association --------------------------------------------------------

enum class Het { One, TwoSite, Trimer, AABC, AABBCC, HomoHetero, Salt, Temp, Buffer, Proton };
// Itc and ItcOnly produce identical rows and differ only in the template id they are registered
// under, such as 914 and 1038. Aniso excludes both ITC and non-participating species.
enum class HetVariant { Plain, NonParti, Itc, ItcOnly, NonPartiItc, Aniso };

// Assembles the dialog in layers: the common A, B and AB parameters, the extinction coefficients,
// the rate or linkage part, the rows of the particular model, and last the anisotropies or
// non-participating species. The layers borrow from one pool of fields. Before adding a row, check
// that no other layer reached with the same model and variant already uses its controls.
std::vector<GlobalParamsRow> HeteroRows(Het m, HetVariant v) {
  const bool itc = v == HetVariant::Itc || v == HetVariant::ItcOnly || v == HetVariant::NonPartiItc;
  const bool linkage = m == Het::Salt || m == Het::Temp || m == Het::Buffer || m == Het::Proton;
  // One gives "log(Ka)", TwoSite and Trimer "log(Ka1)", and the rest "log(KAB)". The four linkage
  // models also pass through that last case and are then corrected by the lines below, which
  // therefore have to follow it.
  const char* ka = m == Het::One ? "log(Ka)" : m == Het::TwoSite || m == Het::Trimer ? "log(Ka1)"
                                                                                      : "log(KAB)";
  if (m == Het::Temp) ka = "log10(Ka@25)";
  if (m == Het::Buffer || m == Het::Proton) ka = "log10(Ka_app)";
  if (m == Het::Salt) ka = "log10(Ka@ref)";
  std::vector<GlobalParamsRow> rows = {
      {"concentration of A (experiment 1)", "c1Edit", "c1Ch", "atot"},
      {"concentration of B or molar ratio B/A", "c2Edit", "c2Ch", "btot"},
      {nullptr, nullptr, "locBaselineCh", "both A,B in micromolar concentrations "},
      {nullptr, nullptr, "globBaselineCh", "A in micromolar conc and B/A molar ratio"},
      {nullptr, "s4Edit", "s4Ch", ka},
      {nullptr, "d1Edit", "d1Ch", "Ma"},
      {nullptr, "d2Edit", "d2Ch", "Mb"},
      {nullptr, nullptr, "d3Ch", "Mab"},
      {nullptr, "sHetAEdit", "sHetACh", "sA"},
      {nullptr, "sHetBEdit", "sHetBCh", "sB"},
      {nullptr, "sHetABEdit", "sHetABCh", "sAB"},
      {nullptr, nullptr, "s2Ch", "Mass Conservation"},
      {nullptr, "s2Edit", "s3Ch", "incfA"},
      {nullptr, "c3Edit", "c4Ch", "incfB"}};
  // In the anisotropy dialogs s1Edit and c4Edit stay hidden, as no extinction coefficients are
  // asked for.
  if (v != HetVariant::Aniso) {
    rows.push_back({"extico a", "s1Edit", nullptr});
    rows.push_back({"extico b", "c4Edit", nullptr});
  }
  // HetkoffEdit changes its meaning here: a rate constant in the ordinary models, a reference
  // concentration for salt, "nH+" for buffer, and a heat capacity change for temperature and
  // proton linkage. The linkage models show their HetEnthalpyAB row whatever `itc` says.
  if (m == Het::Salt) {
    rows.push_back({"reference cosolvent conc (mM):", "HetkoffEdit", nullptr});
    rows.push_back({nullptr, "HetEnthalpyABEdit", "HetEnthalpyABCh", "n linked ion"});
  } else if (linkage) {
    rows.push_back({nullptr, "HetkoffEdit", "HetkoffCh",
                    m == Het::Buffer ? "nH+" : "dCP (cal/MolK)"});
    rows.push_back({nullptr, "HetEnthalpyABEdit", "HetEnthalpyABCh",
                    m == Het::Temp ? "dHAB@25 (kcal/Mol)" : "dHAB_app (kcal/Mol)"});
  } else {
    rows.push_back({nullptr, "HetkoffEdit", "HetkoffCh", "log(k-)"});
    // In the ordinary models the enthalpy depends on the variant: template 314 goes without it,
    // while 912 and 914 show it.
    if (itc) rows.push_back({nullptr, "HetEnthalpyABEdit", "HetEnthalpyABCh", "dHAB"});
  }
  // The values of the complex are entered as differences from the free ones. With a pKa of 7 for
  // the free form and 8 in the complex, sHetBBEdit takes 7 and sHetAABEdit takes 1.
  if (m == Het::Proton) {
    rows.push_back({nullptr, "sHetBBEdit", "sHetBBCh", "pKa,free"});
    rows.push_back({nullptr, "sHetAABBEdit", "sHetAABBCh", "dHprot,free"});
    rows.push_back({nullptr, "sHetAAEdit", "sHetAACh", "dCp prot,free"});
    rows.push_back({nullptr, "sHetAABEdit", "sHetAABCh", "pKa,complex - pKa,free"});
    rows.push_back({nullptr, "sHetABBEdit", "sHetABBCh", "dHprot,complex - dHprot,free"});
    rows.push_back({nullptr, "HetEnthalpyABBEdit", "HetEnthalpyABBCh",
                    "dCp prot,complex - dCp prot,free"});
  }
  // The second site is entered relative to the first. With log(Ka1) = 6 and log10(Ka2/Ka1) = -1,
  // the second constant is 10^5; the enthalpy is likewise an increment over dHAB.
  if (m == Het::TwoSite || m == Het::Trimer) {
    rows.push_back({nullptr, "mnEdit", "meniscusCh", "log10(Ka2/Ka1)"});
    rows.push_back({nullptr, "sHetABBEdit", "sHetABBCh", "sABB"});
    rows.push_back({nullptr, "Hetkoff2Edit", "Hetkoff2Ch", "log(k-2/k-1)"});
    if (itc) rows.push_back({nullptr, "HetEnthalpyABBEdit", "HetEnthalpyABBCh", "dH(AB)B-dHAB"});
  }
  // Comes on top of the second-site rows, so a Trimer dialog has both sets. The reference points
  // differ: the third constant and rate are relative to the first step, but the enthalpy is the
  // difference from the second step, dH(AB)B.
  if (m == Het::Trimer) {
    rows.push_back({nullptr, "sHetAAEdit", "sHetAABBCh", "sABBB"});
    rows.push_back({nullptr, "sHetAABEdit", "autosgridCh", "log10(Ka3/Ka1)"});
    rows.push_back({nullptr, "sHetBBEdit", "sHetAABCh", "log(k-3/k-1)"});
    if (itc) rows.push_back({nullptr, "sHetAABBEdit", "sHetBBCh", "dH(ABB)B-dH(AB)B"});
  }
  // Both models with a self-associating A share these rows, and AABBCC adds those for B in the
  // next block. The pair mnEdit/meniscusCh, used for Ka2/Ka1 in the two-site models, holds another
  // ratio here.
  if (m == Het::AABC || m == Het::AABBCC) {
    rows.push_back({nullptr, "mnEdit", "meniscusCh", "log(K[BAA]B/K[AA]B)"});
    rows.push_back({nullptr, "d4Edit", "d4Ch", "log(KA12)"});
    rows.push_back({nullptr, "s3Edit", "comp4Ch", "log(K[AA]B/KAB)"});
    rows.push_back({nullptr, "sHetAAEdit", "sHetAACh", "sAA"});
    rows.push_back({nullptr, "sHetAABEdit", "sHetAABCh", "sAAB"});
    rows.push_back({nullptr, "sHetAABBEdit", "sHetAABBCh", "sAABB"});
    // The enthalpies form a chain in which each entry is the step from the previous one. Entries
    // of -5, -2 and 1 mean dHAA = -5, dH(AA)B = -7 and dH(AAB)B = -6.
    if (itc) {
      rows.push_back({nullptr, "HetEnthalpyAAEdit", "HetEnthalpyAACh", "dHAA"});
      rows.push_back({nullptr, "HetEnthalpyAABEdit", "HetEnthalpyAABCh", "dH(AA)B-dHAA"});
      rows.push_back({nullptr, "HetEnthalpyAABBEdit", "HetEnthalpyAABBCh", "dH(AAB)B-dH(AA)B"});
    }
  }
  // Takes rinoiseCh and fixeddtCh, the same switches the Aniso variant uses for B and A. This
  // model therefore cannot get an Aniso template unless one of the two uses moves to other
  // controls.
  if (m == Het::AABBCC) {
    rows.push_back({nullptr, "boEdit", "rinoiseCh", "log(KB12)"});
    rows.push_back({nullptr, "blEdit", "timederivCh", "log(KA[BB]/KAB)"});
    rows.push_back({"=>log(KA[BBA]/KA[BB])", "sgridEdit", nullptr});
    rows.push_back({nullptr, "sHetBBEdit", "sHetBBCh", "sBB"});
    rows.push_back({nullptr, "sHetABBEdit", "sHetABBCh", "sABB"});
    rows.push_back({nullptr, nullptr, "fixeddtCh", "ring closure AABB"});
    if (itc) {
      rows.push_back({nullptr, "HetEnthalpyABBEdit", "HetEnthalpyABBCh", "dH(AB)B-dHAB"});
      rows.push_back({nullptr, "HetEnthalpyBBEdit", "HetEnthalpyBBCh", "dHBB"});
    }
  }
  // In this model mnEdit takes the logarithm of a constant itself, K[AB][AB], and not of a ratio.
  // AA, BB and AABB have s fields, but there are no rows for AAB or ABB.
  if (m == Het::HomoHetero) {
    rows.push_back({nullptr, "mnEdit", "meniscusCh", "log(K[AB][AB])"});
    rows.push_back({nullptr, "d4Edit", "d4Ch", "log(KA12)"});
    rows.push_back({nullptr, "boEdit", "rinoiseCh", "log(KB12)"});
    rows.push_back({nullptr, "sHetAAEdit", "sHetAACh", "sAA"});
    rows.push_back({nullptr, "sHetBBEdit", "sHetBBCh", "sBB"});
    rows.push_back({nullptr, "sHetAABBEdit", "sHetAABBCh", "sAABB"});
    if (itc) {
      rows.push_back({nullptr, "HetEnthalpyAAEdit", "HetEnthalpyAACh", "dHAA"});
      rows.push_back({nullptr, "HetEnthalpyBBEdit", "HetEnthalpyBBCh", "dHBB"});
      rows.push_back({nullptr, "HetEnthalpyAABBEdit", "HetEnthalpyAABBCh", "dH[AB][AB]"});
    }
  }
  // The anisotropies of AB and ABB go into XSpecEditM and XSpecEditS, which AddNonParti uses for M
  // and s of its group. The `else` keeps the two uses out of one dialog. Linkage models take
  // neither branch.
  if (v == HetVariant::Aniso) {
    rows.push_back({nullptr, "toEdit", "fixeddtCh", "Aniso A"});
    rows.push_back({nullptr, "mxEdit", "rinoiseCh", "Aniso B"});
    rows.push_back({nullptr, "XSpecEditM", "baselineCh", m == Het::One ? "Ansio AB" : "Aniso AB"});
    if (m == Het::TwoSite) rows.push_back({nullptr, "XSpecEditS", "XSpecSCh", "Aniso ABB"});
  } else if (!linkage) {
    AddNonParti(rows, v == HetVariant::NonParti || v == HetVariant::NonPartiItc,
                "add non-participating species");
  }
  return rows;
}

// The variants of one hetero-association model, by template id.
void AddHetero(std::map<int, TemplateRows>& t, const char* title, Het m,
               std::initializer_list<std::pair<int, HetVariant>> ids) {
  // Assignment through the map means that an id given twice silently keeps the later rows, so
  // every new id has to be unique across all models.
  for (const auto& [id, v] : ids) t[id] = {title, HeteroRows(m, v)};
}

// ---- Three-component models and the four-component ring -------------------------------------

enum class Tern { Triple, Comp, ABBCTriple, Indep, ABBCCTriple, Comp3, Macro, Comp2 };
// Unlike the values of HetVariant, these flags are independent and can be combined: {true, false,
// true} asks for non-participating species together with spectroscopy.
struct TernVariant {
  bool nonparti = false, itc = false, spectro = false;
};

// The head shared by the three-component dialogs and the ring. With `indep` there is no component
// C, and c1Edit and c2Edit take the concentrations of A and B. Otherwise the same two edits hold
// "sC" and "incfC", so a dialog with C cannot show these concentration fields as well.
std::vector<GlobalParamsRow> TernaryComponentRows(bool indep, bool itc) {
  std::vector<GlobalParamsRow> rows = {
      {nullptr, nullptr, "c1Ch", indep ? "atot" : "optimize atot"},
      {nullptr, "d1Edit", "d1Ch", "Ma"},
      {nullptr, "sHetAEdit", "sHetACh", "sA"},
      {nullptr, "s2Edit", "s3Ch", "incfA"},
      {nullptr, nullptr, "c2Ch", indep ? "btot" : "optimize btot"},
      {nullptr, "d2Edit", "d2Ch", "Mb"},
      {nullptr, "sHetBEdit", "sHetBCh", "sB"},
      {nullptr, "c3Edit", "c4Ch", "incfB"}};
  if (indep) {
    rows.push_back({"concentration of A (experiment 1)", "c1Edit", nullptr});
    rows.push_back({"concentration of B or molar ratio B/A", "c2Edit", nullptr});
  } else {
    rows.push_back({nullptr, nullptr, "comp1Ch", "optimize ctot"});
    rows.push_back({nullptr, "c4Edit", "d3Ch", "Mc"});
    rows.push_back({nullptr, "c1Edit", "sHetABBCh", "sC"});
    rows.push_back({nullptr, "c2Edit", "bottomCh", "incfC"});
  }
  rows.push_back({nullptr, "d4Edit", "d4Ch", "log(KAB)"});
  rows.push_back({nullptr, "sHetAAEdit", "sHetAACh", "sAB"});
  // The AB enthalpy sits in eqVirialBEdit beside sHetBBCh, not in the HetEnthalpyAB fields as in
  // HeteroRows, because TernaryRows gives those to other quantities.
  if (itc) rows.push_back({nullptr, "eqVirialBEdit", "sHetBBCh", "dHAB"});
  rows.push_back({nullptr, nullptr, "s2Ch", "Mass Conservation"});
  rows.push_back({nullptr, nullptr, "locBaselineCh", "both A,B in micromolar concentrations "});
  rows.push_back({nullptr, nullptr, "globBaselineCh", "A in micromolar conc and B/A molar ratio"});
  return rows;
}

// After the common head the rows follow one of two paths. Triple and Comp have single AB and AC
// contacts with rate constants. The other models have a second site for B, with rows for BA and
// BAB, and show no rate constants; there the Hetkoff fields carry enthalpies and cooperativities.
std::vector<GlobalParamsRow> TernaryRows(Tern m, TernVariant v) {
  const bool itc = v.itc;
  std::vector<GlobalParamsRow> rows = TernaryComponentRows(m == Tern::Indep, itc);
  auto add = [&rows](const char* edit, const char* check, const char* text) {
    rows.push_back({nullptr, edit, check, text});
  };
  if (m == Tern::Triple || m == Tern::Comp) {
    add("s1Edit", "comp2Ch", "log(koffAB)");
    add("s4Edit", "s4Ch", "log(KAC)");
    add("sHetABEdit", "sHetABCh", "sAC");
    if (itc) add("sHetBBEdit", "eqFloatVirialBCh", "dHAC");
    add("d3Edit", "rinoiseCh", "log(koffAC)");
    // Comp ends with the AC rows, as its B and C compete and form no ABC. Triple goes on with the
    // full complex, whose constant is relative to AC: log(KAC) = 5 and an entry of 1 make
    // log(K[AB]C) = 6.
    if (m == Tern::Triple) {
      add("s3Edit", "comp4Ch", "log(K[AB]C/KAC)");
      add("sHetAABEdit", "sHetAABCh", "sABC");
      if (itc) add("mnEdit", "meniscusCh", "ddHABC");
      add("sHetAABBEdit", "sHetAABBCh", "log(koff[AB]C/koffAC)");
      rows.push_back({"log[{koff[AB]C/koffAC}\n     /{koff[AC]B/koffAB}]", "blEdit", "c3Ch"});
    }
  } else {
    const bool macro = m == Tern::Macro, comp2 = m == Tern::Comp2;
    // BA is entered relative to AB. With log(KAB) = 6 an entry of -1 makes log(KBA) = 5, while the
    // s value is a plain ratio: sAB = 4 and an entry of 1.1 give sBA = 4.4.
    add("s1Edit", "comp2Ch", "log(KBA/KAB)");
    add("grEdit", "eqWithHydrodynkdCh", "sBA/sAB");
    if (itc) add("HetkoffEdit", "HetkoffCh", "dHBA/dHAB");
    // The same controls hold the ratio of the second to the first constant in the macroscopic
    // model and a cooperativity in the microscopic ones.
    add("Hetkoff2Edit", "baselineCh", macro ? "log10(KAB2/KAB1)" : "log(coopB1-2)");
    add("sHetABBEdit", "Hetkoff2Ch", "sBAB");
    if (itc) add("boEdit", "HetkoffAACh", "ddHBAB");
    // The constant of [BA]C is relative to [AB]C, but that of [BAB]C is relative to AC again. With
    // log(KAC) = 5 and entries of 0.5 for [AB]C and 0.2 for [BA]C, log(K[BA]C) is 5.7, whereas an
    // entry of 1 for [BAB]C gives 6.
    if (m == Tern::ABBCTriple) {
      add("s4Edit", "s4Ch", "log(KAC)");
      add("sHetABEdit", "sHetABCh", "sAC");
      if (itc) add("sHetBBEdit", "eqFloatVirialBCh", "dHAC");
      add("s3Edit", "comp4Ch", "log(K[AB]C/KAC)");
      add("sHetAABEdit", "sHetAABCh", "sABC");
      if (itc) add("mnEdit", "meniscusCh", "ddH[AB]C");
      add("sHetAABBEdit", "sHetAABBCh", "log(K[BA]C/K[AB]C)");
      add("blEdit", "c3Ch", "sBAC/sABC");
      if (itc) add("d3Edit", "rinoiseCh", "ddH[BA]C/ddH[AB]C");
      add("HetEnthalpyABBEdit", "HetEnthalpyABCh", "log(K[BAB]C/KAC)");
      add("HetEnthalpyABEdit", "eqWithVirialBCh", "sBABC");
      if (itc) add("HetEnthalpyAABEdit", "HetEnthalpyAABCh", "ddH[BAB]C");
    } else if (m == Tern::Indep) {
      // With no component C in this model, the fields that the others use for their C terms are
      // free for the five anisotropies.
      if (v.spectro) {
        add("s3Edit", "comp4Ch", "Aniso A");
        add("sHetAABEdit", "sHetAABCh", "Aniso B");
        add("mnEdit", "meniscusCh", "Aniso AB");
        add("sHetAABBEdit", "sHetAABBCh", "Aniso BA/AB");
        add("blEdit", "c3Ch", "Aniso ABB");
      }
    } else {
      // Comp2 reads "log(KAC)", Macro "log(KCB1)", Comp3 "log(KCB)" and ABBCCTriple "log(KBC)". In
      // Comp2 the ligand C binds to A, in the other three to B, and the captions below split along
      // the same line.
      add("s4Edit", "s4Ch", comp2 ? "log(KAC)" : macro ? "log(KCB1)" : m == Tern::Comp3 ? "log(KCB)"
                                                                                    : "log(KBC)");
      add("sHetABEdit", "sHetABCh", comp2 ? "sAC" : m == Tern::ABBCCTriple ? "sBC" : "sCB");
      if (itc) add("sHetBBEdit", "eqFloatVirialBCh", comp2 ? "dHAC" : "dHCB");
      add("s3Edit", "comp4Ch", comp2 ? "log(KCA/KAC)" : "log(KBC/KCB)");
      add("sHetAABEdit", "sHetAABCh", comp2 ? "sCA/sAC" : "sBC/sCB");
      if (itc) add("mnEdit", "meniscusCh", comp2 ? "dHCA-dHAC" : "dHBC-dHCB");
      add("sHetAABBEdit", "sHetAABBCh",
          comp2 ? "log(coopC1-2 on A)" : macro ? "log10(KCB2/KCB1)" : "log(coopB1-2 on C)");
      add("blEdit", "c3Ch", comp2 ? "sCAC" : "sBCB");
      if (itc) add("d3Edit", "rinoiseCh", comp2 ? "ddHCAC/ddHBAB" : "ddHBCB/ddHBAB");
      // These rows use the same edit and switch pairs as the anisotropy rows further down. A
      // spectroscopic variant of this model would overwrite the captions set here; none is
      // registered in Templates().
      if (m == Tern::ABBCCTriple) {
        add("HetEnthalpyABBEdit", "HetEnthalpyABCh", "log(K[BAB]C/K[AB]C)");
        add("HetEnthalpyABEdit", "eqWithVirialBCh", "sBABC");
        if (itc) add("HetEnthalpyAABEdit", "HetEnthalpyAABCh", "ddH[BAB]C");
        add("HetkoffAAEdit", "HetEnthalpyAACh", "log(KC[BAB]/K[BAB]C)");
        add("HetEnthalpyAAEdit", "HetEnthalpyAABBCh", "sCBAB/sBABC");
        if (itc) add("HetEnthalpyAABBEdit", "HetEnthalpyBBCh", "ddHCBAB/ddH[BAB]C");
        add("toEdit", "HetEnthalpyABBCh", "log(KC[BABC]/K[BAB]C)");
        add("HetEnthalpyBBEdit", "comp3Ch", "sCBABC");
        if (itc) add("sgridEdit", "timederivCh", "ddHCBABC");
      }
      // Only this model has both B and C on the two sites of A, hence the mixed complexes BAC and
      // CAB. CAB is entered relative to BAC: cooperativity logs of 0.4 for BAC and 0.1 for the
      // ratio make 0.5 for CAB.
      if (comp2) {
        add("KBACEdit", "KBACCh", "log(coop BAC)");
        add("sBACEdit", "sBACCh", "sBAC");
        if (itc) add("dHBACEdit", "dHBACCh", "ddHBAC");
        add("KCABEdit", "KCABCh", "log(coop CAB/coop BAC)");
        add("sCABEdit", "sCABCh", "sCAB/sBAC");
        if (itc) add("dHCABEdit", "dHCABCh", "ddHCAB/ddHBAC");
      }
      if (v.spectro) {
        add("HetEnthalpyABBEdit", "HetEnthalpyABCh", "Aniso A");
        add("HetEnthalpyABEdit", "eqWithVirialBCh", "Aniso B");
        add("HetEnthalpyAABEdit", "HetEnthalpyAABCh", "Aniso C");
        add("HetkoffAAEdit", "HetEnthalpyAACh", "Aniso AB");
        add("HetEnthalpyAAEdit", "HetEnthalpyAABBCh", "Aniso BA/AB");
        add("HetEnthalpyAABBEdit", "HetEnthalpyBBCh", "Aniso ABB");
        add("toEdit", "HetEnthalpyABBCh", "Aniso CB");
        add("HetEnthalpyBBEdit", "comp3Ch", "Aniso BC/CB");
        add("sgridEdit", "timederivCh", "Aniso BCB");
        // filenameEdit serves as an ordinary parameter field here. Its input limit stays that of a
        // file name, 259 characters instead of 19.
        if (comp2) {
          add("mxEdit", "fixeddtCh", "Aniso BAC");
          add("filenameEdit", "autosgridCh", "Aniso CAB/BAC");
        }
      }
    }
    if (macro) {
      // The common head has already captioned this row "log(KAB)", so the text is exchanged
      // afterwards. The names are compared as strings because equal literals need not share an
      // address, and the null test comes first because a std::string cannot be built from a null
      // pointer.
      for (GlobalParamsRow& r : rows)
        if (r.check && std::string(r.check) == "d4Ch") r.checkText = "log(KAB1)";
    }
  }
  // Plain and ITC dialogs get the single switch, those with non-participating species the group of
  // five rows, and a spectroscopic one without such species gets nothing at all.
  if (!v.spectro || v.nonparti) AddNonParti(rows, v.nonparti, "add non-participating species");
  return rows;
}

// Extends the common head, always with ITC, to a ring of four components. The head supplies
// contact AB; the rows here add D, the contacts BC, CD and DA, the four three-membered complexes
// and ABCD, each with a constant, an s value and an enthalpy. That makes 18 + 30 = 48 rows.
std::vector<GlobalParamsRow> QuadRows() {
  std::vector<GlobalParamsRow> rows = TernaryComponentRows(false, true);
  const GlobalParamsRow more[] = {
      {nullptr, nullptr, "dHBACCh", "optimize dtot"},
      {nullptr, "sCABEdit", "sCABCh", "Md"},
      {nullptr, "KCABEdit", "KCABCh", "sD"},
      {nullptr, "dHCABEdit", "dHCABCh", "incD"},
      {nullptr, "s4Edit", "s4Ch", "log(KBC)"},
      {nullptr, "sHetABEdit", "sHetABCh", "sBC"},
      {nullptr, "sHetBBEdit", "eqFloatVirialBCh", "dHBC"},
      {nullptr, "s1Edit", "comp2Ch", "log(KCD)"},
      {nullptr, "grEdit", "eqWithHydrodynkdCh", "sCD"},
      {nullptr, "HetkoffEdit", "HetkoffCh", "dHCD"},
      {nullptr, "HetEnthalpyABBEdit", "HetEnthalpyABCh", "log(KDA)"},
      {nullptr, "HetEnthalpyABEdit", "eqWithVirialBCh", "sDA"},
      {nullptr, "HetEnthalpyAABEdit", "HetEnthalpyAABCh", "dHDA"},
      {nullptr, "s3Edit", "comp4Ch", "log(coopABC)"},
      {nullptr, "sHetAABEdit", "sHetAABCh", "sABC"},
      {nullptr, "mnEdit", "meniscusCh", "ddH(ABC)"},
      {nullptr, "Hetkoff2Edit", "baselineCh", "log(coopBCD)"},
      {nullptr, "sHetABBEdit", "Hetkoff2Ch", "sBCD"},
      {nullptr, "boEdit", "HetkoffAACh", "ddH(BCD)"},
      {nullptr, "sHetAABBEdit", "sHetAABBCh", "log(coopCDA)"},
      {nullptr, "blEdit", "c3Ch", "sCDA"},
      {nullptr, "d3Edit", "rinoiseCh", "ddH(CDA)"},
      {nullptr, "HetkoffAAEdit", "HetEnthalpyAACh", "log(coopDAB)"},
      {nullptr, "HetEnthalpyAAEdit", "HetEnthalpyAABBCh", "sDAB"},
      {nullptr, "HetEnthalpyAABBEdit", "HetEnthalpyBBCh", "ddH(DAB)"},
      {nullptr, "toEdit", "HetEnthalpyABBCh", "log(coopABCD)"},
      {nullptr, "HetEnthalpyBBEdit", "comp3Ch", "sABCD"},
      {nullptr, "sgridEdit", "timederivCh", "ddH(ABCD)"},
      {nullptr, nullptr, "KBACCh", "absolute logKtot[abcd] and dH[abcd]"},
      {nullptr, nullptr, "XSpecWithCh", "add non-participating species"}};
  rows.insert(rows.end(), std::begin(more), std::end(more));
  return rows;
}

void AddTernary(std::map<int, TemplateRows>& t, const char* title, Tern m,
                std::initializer_list<std::pair<int, TernVariant>> ids) {
  for (const auto& [id, v] : ids) t[id] = {title, TernaryRows(m, v)};
}

// Filled on the first call by the lambda and constant from then on, so pointers and iterators into
// the map stay valid for the rest of the program.
const std::map<int, TemplateRows>& Templates() {
  static const std::map<int, TemplateRows> t = [] {
  std::map<int, TemplateRows> t = {
      {306, {"Species Analysis", SpeciesRows("M", false)}},
      {400, {"Species Analysis", SpeciesRows("D", false)}},
      {933, {"Species Analysis", BoundarySlope("Mapp")}},
      {932, {"Species Analysis", BoundarySlope("Dapp")}},
      {316, {"Discrete Species with Mass Balance", MassBalanceRows("M")}},
      {307, {"Discrete Distribution", DiscreteDistribution307()}},
      {308, {"Discrete Distribution", MassBalanceRows("D")}},
      {320, {"Continuous Sedimentation Coefficient Distribution c(s)", ContinuousRows()}},
      {317, {"2d distribution M-ff0", TwoDRows("M", "ff0", false)}},
      {318, {"2d distribution s-ff0", TwoDRows("s", "ff0", true)}},
      {319, {"2d distribution s-R", TwoDRows("s", "R", true)}},
      {315, {"Non-Ideal Sedimentation", NonIdealRows()}},
      {705, {"A + A +... <--> [nA]", HomoNRows(true)}},
      {398, {"A + A +... <--> [nA]", HomoNRows(false)}},
      {907, {"A (single species of associating system)", SelfRows(Self::Single, false, {})}},
      {934, {"A <--> A*", ConfChangeRows()}},
      {706, {"A + A <--> [A2]", MonoDimerRows(true, false)}},
      {321, {"A + A <--> [A2]", MonoDimerRows(false, false)}},
      {1054, {"A + A <--> [A2]", MonoDimerRows(true, true)}},
      {1053, {"A + A <--> [A2]", MonoDimerRows(false, true)}},
      {707, {"A + A + A <--> [A3]", MonoTrimerRows(true)}},
      {322, {"A + A + A <--> [A3]", MonoTrimerRows(false)}},
      {708, {"A + A +... <--> [A2] + [A2] <--> [A4]",
             TwoStepRows(true, "s (2)", "s (4)", "log(Ka12)", "log(Ka14)", "2nd step 2-4",
                         "log(k-2)", "log(k-4/k-2)", false)}},
      {323, {"A + A +... <--> [A2] + [A2] <--> [A4]",
             TwoStepRows(false, "s (2)", "s (4)", "log(Ka12)", "log(Ka14)", "2nd step 2-4",
                         "log(k-2)", "log(k-4/k-2)", false)}},
      {709, {"A + A +... <--> [A4] + [A4] <--> [A8]",
             TwoStepRows(true, "s (4)", "s (8)", "log(Ka14)", "log(Ka18)", "2nd step 4-8",
                         "log(k-4)", "log(k-8/k-4)", false)}},
      {324, {"A + A +... <--> [A4] + [A4] <--> [A8]",
             TwoStepRows(false, "s (4)", "s (8)", "log(Ka14)", "log(Ka18)", "2nd step 4-8",
                         "log(k-4)", "log(k-8/k-4)", false)}},
      {710, {"A + A + ... <--> [mA] + ... <--> [nA]",
             TwoStepRows(true, "s (m)", "s (n)", "log(Ka1m)", "log(Ka1n)", "2nd step m-n",
                         "log(k-m)", "log(k-n/k-m)", true)}},
      {325, {"A + A + ... <--> [mA] + ... <--> [nA]",
             TwoStepRows(false, "s (m)", "s (n)", "log(Ka1m)", "log(Ka1n)", "2nd step m-n",
                         "log(k-m)", "log(k-n/k-m)", true)}},
      {564, {kIsodesmicTitle, IsodesmicRows(true)}},
      {565, {kIsodesmicTitle, IsodesmicRows(false)}},
  };
  using V = HetVariant;
  AddHetero(t, "A + B <--> AB", Het::One,
            {{314, V::Plain}, {701, V::NonParti}, {912, V::NonPartiItc}, {914, V::Itc},
             {1038, V::ItcOnly}, {332, V::Aniso}});
  AddHetero(t, "A + B + B <--> AB + B <--> ABB", Het::TwoSite,
            {{480, V::Plain}, {702, V::NonParti}, {913, V::NonPartiItc}, {915, V::Itc},
             {1039, V::ItcOnly}, {331, V::Aniso}});
  AddHetero(t, "A + B + B + B <--> AB + B + B <--> ABB + B <--> ABBB", Het::Trimer,
            {{172, V::Plain}, {171, V::NonParti}, {170, V::NonPartiItc}, {174, V::Itc},
             {1040, V::ItcOnly}});
  AddHetero(t, "A + A + B <--> AA + B <--> AAB <--> AABB (self-associating A)", Het::AABC,
            {{685, V::Plain}, {703, V::NonParti}, {926, V::Itc}, {1041, V::ItcOnly}});
  AddHetero(t, "A + A + B + B <--> AA + BB <--> AABB (self-associating A and B)", Het::AABBCC,
            {{686, V::Plain}, {704, V::NonParti}, {927, V::Itc}, {1042, V::ItcOnly}});
  AddHetero(t, "A + A + B + B <--> AB + AB <--> [AB][AB]", Het::HomoHetero,
            {{338, V::Plain}, {337, V::NonParti}, {339, V::Itc}, {1043, V::ItcOnly}});
  AddHetero(t, "ITC salt linkage: A + B <--> AB", Het::Salt, {{572, V::ItcOnly}});
  AddHetero(t, "ITC temperature linkage: A + B <--> AB", Het::Temp, {{571, V::ItcOnly}});
  AddHetero(t, "ITC buffer linkage: A + B <--> AB", Het::Buffer, {{576, V::ItcOnly}});
  AddHetero(t, "ITC proton linkage: A + B <--> AB", Het::Proton, {{570, V::ItcOnly}});
  // Variants: {non-participating species, ITC, spectroscopy}.
  const TernVariant P{}, N{true, false, false}, I{false, true, false}, NI{true, true, false},
      S{false, false, true}, NS{true, false, true};
  AddTernary(t, "A+B+C <-> AB+C <-> AC+B <-> ABC", Tern::Triple, {{929, P}, {930, N}, {1044, I}});
  AddTernary(t, "competitive A+B+C <-> AB+C <-> AC+B", Tern::Comp,
             {{356, P}, {355, N}, {372, NS}, {373, S}, {1045, I}});
  // Templates 942 and 1046 get the same variant I, so their rows are identical and just the ids
  // differ. The same holds below for 364 and 1047, 948 and 1048, 371 and 1049, 562 and 1050, and
  // 485 and 1051: a change to one of a pair reaches the other.
  AddTernary(t, "A+B+B+C <-> AB+B+C <-> BA+B+C <-> BAB+C <-> ABC+B <-> BAC+B <-> BABC",
             Tern::ABBCTriple, {{945, P}, {946, N}, {943, NI}, {942, I}, {1046, I}});
  AddTernary(t, "A+B+B <-> AB+B <-> BA + B <-> BAB; with 2 non-symmetric sites, microscop K",
             Tern::Indep,
             {{366, P}, {363, N}, {362, NI}, {364, I}, {1047, I}, {374, NS}, {375, S}});
  AddTernary(t, "(C + {B) + [A} + (B]+C) <-> ... <-> CBABC", Tern::ABBCCTriple,
             {{951, P}, {952, N}, {949, NI}, {948, I}, {1048, I}});
  AddTernary(t, "A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, "
                "microscop K",
             Tern::Comp3, {{369, P}, {368, N}, {367, NI}, {371, I}, {1049, I}, {376, NS}, {377, S}});
  AddTernary(t, "A+B+B+C forming complexes AB, BA, BAB, BC, CB, BCB; competing A and C for B, "
                "macroscopic K",
             Tern::Macro, {{560, P}, {557, N}, {558, NI}, {562, I}, {1050, I}, {556, NS}, {559, S}});
  AddTernary(t, "A+B+B+C+C forming complexes AB, BA, BAB, AC, CA, CAC, BAC, CAB; competing B and "
                "C for 2 sites on A, microscop K",
             Tern::Comp2, {{483, P}, {396, N}, {397, NI}, {485, I}, {1051, I}, {394, NS}, {482, S}});
  t[1083] = {"Quad Ring: (A + B + C + D) <-> (A+B)+(C+D) <-> (D+A) + (B+C) <-> (ABC)+D <->... <-> "
             "ABCD",
             QuadRows()};
  return t;
  }();
  return t;
}

}  // namespace

// Builds a new template on each call. An unknown id is not an error: the caller gets a dialog
// titled "Global Parameters" in which all the fields are present but hidden.
plat::DialogTemplate GlobalParamsTemplate(int id) {
  auto it = Templates().find(id);
  if (it == Templates().end()) return MakeGlobalParamsTemplate(id, "Global Parameters", {});
  return MakeGlobalParamsTemplate(id, it->second.caption, it->second.rows);
}

// Gives the name of an edit field as template `id` presents it, cleaned up for use within a
// sentence. The result is empty when the id is unknown or no row of the template shows the field,
// so callers have to allow for that.
std::string GlobalParamsFieldLabel(int id, const std::string& edit) {
  auto it = Templates().find(id);
  if (it == Templates().end()) return std::string();
  for (const GlobalParamsRow& r : it->second.rows) {
    if (!r.edit || edit != r.edit) continue;
    // The explicit name wins over the label, the label over the switch's caption, and the raw
    // field name is the last resort. In template 306, d1Edit gives "Species 1 M"; in 321, s2Edit
    // gives "incompetent fraction" and not "fraction".
    std::string name = r.named ? r.named : r.label ? r.label : r.checkText ? r.checkText : edit;
    // One line, without the colon or blanks a label ends with.
    for (char& ch : name)
      if (ch == '\n') ch = ' ';
    // Collapses runs of blanks, which matters for labels broken over two lines: the line break and
    // the five blanks after it in the blEdit label of template 929 become one blank. The loop
    // below then strips the end, so "reference cosolvent conc (mM):" loses its colon.
    std::string one;
    for (char ch : name)
      if (!(ch == ' ' && !one.empty() && one.back() == ' ')) one += ch;
    while (!one.empty() && (one.back() == ' ' || one.back() == ':')) one.pop_back();
    return one;
  }
  return std::string();
}

// The ids come in ascending order, as the map is sorted by key, and not in the order of
// registration.
std::vector<int> GlobalParamsTemplateIds() {
  std::vector<int> ids;
  for (const auto& [id, rows] : Templates()) ids.push_back(id);
  return ids;
}
