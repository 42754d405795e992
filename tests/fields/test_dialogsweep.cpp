// Every number field of the model dialogs, reached through the program: each model's command
// opens its dialog in a session with the example analysis loaded, the dialog's visible edit
// fields are taken from its template (the program's own table), and each field in turn is typed
// nan, inf, ±1e30, 0, -1, an empty field, "7 S", 1e-50 or 1e30 written out longer than any field
// (the others as opened) before OK; the long 1e30 must have the verdict of 1e30. The value is
// refused with an "Input Error" box naming the field while the dialog stays open, or it is taken
// and a Global Run ends without a crash, a hang or a box the ordinary run does not show that
// names no field.
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "fields/examplesweep.h"
#include "fields/numbersweep.h"
#include "multisignal/flodialog.h"
#include "common/kindfiles.h"
#include "datafiles/isofiles.h"
#include "datafiles/itcfiles.h"
#include "experiments/txpbox.h"
#include "experiments/xperimnt.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
#include "parameters/paramsdialog.h"
#include "resources/commandids.h"
#include "resources/flotemplates.h"
#include "resources/globaltemplates.h"
#include "distributions/distribstate.h"
#include "distributions/mcdchecks.h"
#include "resources/mcdtemplates.h"
#include "resources/mwltemplates.h"
#include "resources/paramsbox.h"
#include "resources/xptemplates.h"
#include "shell/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using plat::headless::Answer;
using plat::headless::Event;

// The data a session runs on: the example as it is, the example cut to its first three scans
// (a short simulation), one small ITC titration alone, the cut example with that titration, or
// one small spectroscopic or anisotropy titration alone; for the experiment dialogs also the cut
// example read as sedimentation equilibrium at one or several speeds, a DLS correlation, a
// two-component isotherm of weighted s, a surface-binding and an SPR competition titration.
enum class Data { Example, Short, Itc, ShortItc, Spectro, Aniso, Equilibrium, MultiSpeed, Dls, SwIsotherm, Surface, SprCompetition };

// Whether the session's data are (a version of) the example analysis, which the program opens.
bool FromExample(Data d) {
  return d == Data::Example || d == Data::Short || d == Data::ShortItc || d == Data::Equilibrium ||
         d == Data::MultiSpeed;
}

// A dialog and how the program reaches it: the model's command (its dialog opens with Global
// Parameters, after `pre`), the fields set on it in every run before the typed one (a hybrid
// segment ticked, so that a run has species) and, where the swept dialog is one the model's
// dialog opens after it, that dialog's id and its base fields.
struct Session {
  Session(std::string n, int c) : name(std::move(n)), command(c) {}
  std::string name;
  int command = 0;
  std::vector<std::pair<int, std::string>> base;
  Data data = Data::Short;
  std::string pre;
  int dialog = 0;  // the template the program's table chooses (0: the model's own dialog code)
  int follow = 0;  // the dialog swept, opened after the model's
  std::vector<std::pair<int, std::string>> followBase;
  // For ITC data: the conditions of the first titration and of a second one that differ (a
  // linked analysis needs them varied), as fields of their experiment dialogs.
  std::vector<std::pair<int, std::string>> first, second;
  bool bounded = false;  // each run stops after kRunBudget (a reacting system on velocity data)
  bool tickFirst = false;  // `base` is set in the model's dialog before the data load (the
                           // dialog for the data has no such box)
  std::set<int> skip;    // fields swept already under the same name on each kind of its data
  // The command of each round that opens the swept dialog: Global Parameters, or Experiment
  // Parameters for the experiment dialog of the session's one experiment (`experiment`).
  int open = 212;
  bool experiment = false;
  // A dialog built at run time (the parameter-array dialogs): its swept fields with the names a
  // refusal must carry, and a part of its caption that tells it from others of its template.
  std::vector<std::pair<int, std::string>> built;
  std::string builtCaption;
};

// The template the Global Parameters command opens for the model of `row` with data of kinds `k`
// (0 when it opens none of these templates).
int ChosenTemplate(const ModelRow& row, const GlobalParamsDataKinds& k) {
  int count = 0;
  const ModelRow* rows = ModelRows(&count);
  std::vector<bool> was;
  for (int i = 0; i < count; ++i) was.push_back(*rows[i].flag), *rows[i].flag = false;
  *row.flag = true;
  const GlobalParamsChoice c = ChooseGlobalParamsTemplate(k);
  for (int i = 0; i < count; ++i) *rows[i].flag = was[i];
  return c.action == GlobalParamsChoice::Open ? c.templateId : 0;
}

// The experiment template the program chooses for data of `type` under the model of command `model`.
int XPDialogTemplateFor(int model, EXPERIMENTTYPE type) {
  int count = 0;
  const ModelRow* rows = ModelRows(&count);
  std::vector<bool> was;
  for (int i = 0; i < count; ++i) was.push_back(*rows[i].flag), *rows[i].flag = rows[i].id == model;
  CExperiment x;
  x.ExperimentType = type;
  const int id = XPDialogTemplateId(x);
  for (int i = 0; i < count; ++i) *rows[i].flag = was[i];
  return id;
}

// Every dialog of every model of the model table, each once: the model's dialog with the
// example's velocity data; its variants for diffusion coefficients in place of molar masses,
// for ITC data alone, for ITC with velocity data, for spectroscopic and anisotropy data, and
// with non-participating species (ticked in the model's dialog, which the next Global
// Parameters then opens as its variant); the prior peaks of a hybrid segment, and the zapping
// dialog of a fluorophore.
std::vector<Session> Sessions() {
  // The dialogs swept on the example as it is since the sweep began; the others run on less.
  const std::set<int> onExample = {306, 321, 314, 565, 315, 316, 307, 320, 318};
  GlobalParamsDataKinds m, d, itcOnly, itc, spectro, aniso;
  m.fitMandS = itcOnly.fitMandS = itc.fitMandS = spectro.fitMandS = aniso.fitMandS = true;
  itcOnly.itc = itcOnly.allItc = itc.itc = true;
  spectro.spectroscopy = aniso.spectroscopy = aniso.anisotropy = true;  // anisotropy is spectroscopy
  auto withNonParti = [](GlobalParamsDataKinds k) {
    k.nonparti = true;
    return k;
  };
  const GlobalParamsDataKinds npM = withNonParti(m), npItc = withNonParti(itcOnly), npSpectro = withNonParti(spectro),
                              npAniso = withNonParti(aniso);
  struct Variant {
    const char* name;
    const GlobalParamsDataKinds& kinds;
    Data data;
    const char* pre;
    const GlobalParamsDataKinds* ticked;  // with non-participating species: the kinds without
  };
  const Variant variants[] = {{"", m, Data::Short, "", nullptr},
                              {", D and s", d, Data::Short, "command 217\n", nullptr},
                              {", ITC data", itcOnly, Data::Itc, "", nullptr},
                              {", ITC and velocity data", itc, Data::ShortItc, "", nullptr},
                              {", spectroscopy data", spectro, Data::Spectro, "", nullptr},
                              {", anisotropy data", aniso, Data::Aniso, "", nullptr},
                              {", non-participating species", npM, Data::Short, "", &m},
                              {", non-participating species, ITC data", npItc, Data::Itc, "", &itcOnly},
                              {", non-participating species, spectroscopy data", npSpectro, Data::Spectro, "", &spectro},
                              {", non-participating species, anisotropy data", npAniso, Data::Aniso, "", &aniso}};
  std::vector<Session> out;
  std::set<int> swept;
  // The visible number fields of template `id` with their names.
  auto named = [](int id) {
    std::set<std::pair<int, std::string>> f;
    for (const plat::ControlTemplate& c : GlobalParamsTemplate(id).controls)
      if (c.kind == plat::ControlKind::Edit && c.visible)
        for (const GlobalParamsControl& g : GlobalParamsControls())
          if (g.id == c.id) f.insert({c.id, GlobalParamsFieldLabel(id, g.name)});
    return f;
  };
  int count = 0;
  const ModelRow* rows = ModelRows(&count);
  for (const ModelRow* r = rows; r != rows + count; ++r) {
    const std::string text = *r->text ? r->text : r->method;
    if (r->sequence == ModelSequence::Hybrid) {
      // These models have dialogs of their own; a hybrid run needs a segment. Three scans show
      // each value's run as twelve do (the same verdicts), at a third of the cost.
      Session s{text, r->id};
      if (r->flag == &bMixContiDisc || r->flag == &bGlobMixContiDisc)
        s.base = {{kMCDSegmentId[0], "1"}, {kMCDResolutionId[0], "20"}};
      s.data = Data::Short;
      out.push_back(s);
      continue;
    }
    for (const Variant& v : variants) {
      const int id = ChosenTemplate(*r, v.kinds);
      if (id == 0 || !swept.insert(id).second) continue;
      Session s{text + v.name, r->id};
      s.dialog = id;
      const bool velocity = v.data == Data::Short || v.data == Data::ShortItc;
      s.bounded = r->sequence == ModelSequence::Interaction && velocity;
      // Experiment dialog fields: temperature 736, linked salt 460, pH 477, and the buffer's
      // switches, PBS 737 (the first's) and TRIS 738.
      const std::vector<std::pair<int, std::string>> tris = {{737, "0"}, {738, "1"}};
      if (r->itc == ItcLinkage::Salt) s.first = {{460, "50"}}, s.second = {{460, "150"}};
      if (r->itc == ItcLinkage::Temperature) s.second = {{736, "15"}};
      if (r->itc == ItcLinkage::Buffer) s.second = tris;
      if (r->itc == ItcLinkage::ProtonBuffer) s.second = {{736, "15"}, {477, "7"}, tris[0], tris[1]};
      s.data = v.data == Data::Short && onExample.count(id) ? Data::Example : v.data;
      s.pre = v.pre;
      // With ITC and velocity data together, a field the model's dialogs for velocity data and
      // for ITC data both showed under the same name has had every value run on each kind (the
      // model's check of a field is the same in all its ITC variants); the rest is swept.
      if (v.data == Data::ShortItc) {
        const auto velocity = named(ChosenTemplate(*r, m)), titrations = named(ChosenTemplate(*r, itcOnly));
        for (const auto& f : named(id))
          if (velocity.count(f) && titrations.count(f)) s.skip.insert(f.first);
      }
      // Non-participating species: the box is ticked in the model's dialog for the same data, which
      // then opens again as the variant; that is swept in the fields it adds (the others have
      // been swept on the same data under the same name).
      if (v.ticked) {
        const int plain = ChosenTemplate(*r, *v.ticked), box = GlobalParamsControlId("XSpecWithCh");
        s.base = {{box, "1"}};
        s.follow = id;
        // The dialog for spectroscopic data of some three-component models has no such box: it is
        // ticked in the model's dialog before the data are there.
        const auto& c = GlobalParamsTemplate(plain).controls;
        s.tickFirst = std::none_of(c.begin(), c.end(), [box](const plat::ControlTemplate& t) {
          return t.id == box && t.visible;
        });
        const auto before = named(plain);
        for (const auto& f : named(id))
          if (before.count(f)) s.skip.insert(f.first);
      }
      out.push_back(s);
    }
  }
  // The prior peaks of the hybrid's first segment, every peak ticked (an unticked peak keeps
  // no value); regularisation on, so that the prior counts.
  Session prior{"hybrid global, prior peaks of segment 1", CM_GLOBALMIXCONTIDISC};
  prior.base = {{kMCDSegmentId[0], "1"}, {kMCDResolutionId[0], "20"}, {kMCDPriorId[0], "1"}, {613, "1"}};
  prior.data = Data::Short;
  prior.follow = MCDPriorDialogTemplate().id;
  for (int i = 0; i < 10; ++i) {
    prior.followBase.push_back({978 + i, "1"});
    prior.followBase.push_back({988 + i, std::to_string(1 + i)});
    prior.followBase.push_back({998 + i, "0.2"});
    prior.followBase.push_back({kMCDPeakAmplitudeId[i], "10"});
  }
  out.push_back(prior);
  // The zapping dialog of the first fluorophore, which the fluorescence model's dialog opens
  // when its zap(r) box is ticked.
  Session zap{"fluorescence, zapping of fluorophore 1", CM_MONOCHROMFLOMULTICONTIDISC};
  zap.base = {{FloZapRId(0), "1"}};
  zap.data = Data::Short;
  zap.follow = ZapRDialogTemplate().id;
  zap.followBase = {{kZapWithResetId, "1"}, {kZapResetTimeId, "1000"}};
  zap.skip = {kZapFluorophoreId};  // shown, never edited
  out.push_back(zap);
  // The experiment dialog of each data type (its template as the program chooses it for the
  // data and the model), opened by Experiment Parameters for the session's one experiment, under
  // a model that evaluates the data (A + B for titrations and isotherms, the example's species
  // otherwise).
  const int species = CM_SPECIESANALYSIS, ab = CM_HETABC;
  const struct {
    const char* name;
    int model;
    Data data;
    std::vector<std::pair<int, std::string>> first;  // fields of the load's own dialog
    std::vector<std::pair<int, std::string>> second = {};  // a second experiment's, if one loads
  } kinds[] = {{"velocity", species, Data::Short, {}},
               {"sedimentation equilibrium", species, Data::Equilibrium, {}},
               {"multi-speed equilibrium", species, Data::MultiSpeed, {}},
               {"ITC", ab, Data::Itc, {}},
               {"ITC, linked co-solvent analysis", CM_HETABCGLOBALITCSALT, Data::Itc, {{460, "50"}}, {{460, "150"}}},
               {"spectroscopy", ab, Data::Spectro, {}},
               {"anisotropy", ab, Data::Aniso, {}},
               {"DLS", species, Data::Dls, {}},
               {"isotherm of weighted s, quench factors", ab, Data::SwIsotherm, {{464, "1"}, {691, "1"}}},
               {"surface binding", ab, Data::Surface, {{473, "2"}, {474, "1"}}},
               {"SPR competition", ab, Data::SprCompetition, {}}};
  auto experiment = [](const std::string& name, int model, Data data) {
    Session x{"experiment dialog, " + name, model};
    x.data = data;
    x.open = CM_MODIFYEXPERIMENTS;
    x.experiment = true;
    return x;
  };
  for (const auto& k : kinds) {
    Session x = experiment(std::string(k.name) + " data", k.model, k.data);
    x.first = k.first;
    x.second = k.second;
    out.push_back(x);
  }
  // The spectroscopy and anisotropy templates the other models choose, each once, under the
  // first model of the table that chooses it.
  std::set<int> titrations = {XPDialogTemplateFor(ab, SPECTROSCOPY), XPDialogTemplateFor(ab, ANISOTROPY)};
  for (const ModelRow* r = rows; r != rows + count; ++r)
    for (const EXPERIMENTTYPE type : {SPECTROSCOPY, ANISOTROPY})
      if (titrations.insert(XPDialogTemplateFor(r->id, type)).second)
        out.push_back(experiment(std::string(type == SPECTROSCOPY ? "spectroscopy" : "anisotropy") + " data, " +
                                     (*r->text ? r->text : r->method),
                                 r->id, type == SPECTROSCOPY ? Data::Spectro : Data::Aniso));
  // The quench factors of the isotherm's complex AB and the experiment's link, which Global
  // Parameters asks after the model's dialog for an isotherm of weighted s with quench factors.
  Session quench{"A + B, quench factors of an isotherm of weighted s", ab};
  quench.data = Data::SwIsotherm;
  quench.first = {{464, "1"}, {691, "1"}};
  quench.follow = IDD_PARAMSBOX_SMALL;
  quench.built = {{1001, "(1) Quench Complex AB"}, {1002, "link xp#1 to xp#"}};
  quench.builtCaption = "Quench Factors for xp#1";
  out.push_back(quench);
  return out;
}

// Visible edits that hold text, not a number: the 2-D distribution's output and grid file names.
bool TextField(int ctl) {
  return ctl == GlobalParamsControlId("filenameEdit") || ctl == GlobalParamsControlId("filenameEdit2");
}
// ... and in the experiment dialog: the experiment's kind, its file names and the comment.
bool XPTextField(int ctl) { return ctl == 468 || ctl == 456 || ctl == 472; }

// Findings known and not mended yet: (the dialogs' ids, blank-separated, or "" for any; the
// field's record name or null for any; the typed value or "" for any; a part of the finding, or
// parts separated by |). Each says why it stands. None stands now.
struct Known {
  const char* dialogs;
  const char* field;
  const char* typed;
  const char* finding;
};
const std::vector<Known> kKnownFaults = {};

// Whether `text` holds one of the parts of `list` (separated by `sep`).
bool HoldsOneOf(const std::string& text, const std::string& list, char sep) {
  std::istringstream parts(list);
  for (std::string part; std::getline(parts, part, sep);)
    if (!part.empty() && text.find(part) != std::string::npos) return true;
  return false;
}

bool KnownFault(int dialog, int field, const std::string& typed, const std::string& finding) {
  return std::any_of(std::begin(kKnownFaults), std::end(kKnownFaults), [&](const Known& k) {
    const std::string ids = std::string(" ") + k.dialogs + " ";
    return (!*k.dialogs || ids.find(" " + std::to_string(dialog) + " ") != std::string::npos) &&
           (!k.field || GlobalParamsControlId(k.field) == field) && (!*k.typed || typed == k.typed) &&
           HoldsOneOf(finding, k.finding, '|');
  });
}

// The template of dialog `id` from the program's tables; nothing for dialogs outside the sweep.
std::optional<plat::DialogTemplate> TemplateOf(int id) {
  const std::vector<int> global = GlobalParamsTemplateIds();
  if (std::count(global.begin(), global.end(), id)) return GlobalParamsTemplate(id);
  if (id == MCDGlobalDialogTemplate().id) return MCDGlobalDialogTemplate();
  if (id == MCDLocalDialogTemplate().id) return MCDLocalDialogTemplate();
  for (int n = 1; n <= 3; ++n)
    if (id == MultiWLDialogTemplate(n).id) return MultiWLDialogTemplate(n);
  if (id == MonoChromFloDialogTemplate().id) return MonoChromFloDialogTemplate();
  if (id == MCDPriorDialogTemplate().id) return MCDPriorDialogTemplate();
  if (id == ZapRDialogTemplate().id) return ZapRDialogTemplate();
  return std::nullopt;
}

// Whether `id` is one of the experiment dialog's templates.
bool IsExperimentTemplate(int id) {
  const std::vector<int>& ids = XPDialogTemplateIds();
  return std::count(ids.begin(), ids.end(), id) > 0;
}

// The template of the dialog session `s` sweeps, `id`: an experiment template in a session of
// the experiment dialogs, the fields built at run time where the session lists them.
std::optional<plat::DialogTemplate> SweptTemplate(const Session& s, int id) {
  if (s.experiment) return IsExperimentTemplate(id) ? std::optional(XPDialogTemplate(id)) : std::nullopt;
  if (!s.built.empty() && id == s.follow) {
    plat::DialogTemplate t;
    t.id = id;
    for (const auto& [ctl, name] : s.built) t.controls.push_back({ctl, plat::ControlKind::Edit, "", true, false, 0});
    return t;
  }
  return TemplateOf(id);
}

// The name a refusal of field `ctl` must carry: the row's name in the Global Parameters
// dialogs, the name the multi-signal and fluorescence dialogs check the field by; elsewhere
// (the hybrid templates have no table of names) empty, and the refusal must give a reason
// beyond "Invalid Entry".
std::string FieldName(const Session& s, int dialog, int ctl) {
  if (s.experiment)
    for (const NumberField& f : XPNumberFields(dialog))
      if (f.id == ctl) return f.name;
  for (const auto& [id, name] : s.built)
    if (id == ctl) return name;
  if (dialog == MCDPriorDialogTemplate().id)
    for (const TypedField& f : MCDPriorPeakFields())
      if (f.id == ctl) return f.label;
  for (const GlobalParamsControl& c : GlobalParamsControls())
    if (c.id == ctl) return GlobalParamsFieldLabel(dialog, c.name);
  const bool multi = dialog == MultiWLDialogTemplate(1).id || dialog == MultiWLDialogTemplate(2).id ||
                     dialog == MultiWLDialogTemplate(3).id;
  if (multi || dialog == MonoChromFloDialogTemplate().id || dialog == ZapRDialogTemplate().id)
    for (const TypedField& f : multi                                      ? MultiWLDialogFields()
                               : dialog == MonoChromFloDialogTemplate().id ? MonoChromFloDialogFields()
                                                                           : ZapRDialogFields())
      if (f.id == ctl) return f.label;
  return "";
}

// The range of field `ctl` of dialog `dialog` from the program's tables (the experiment
// dialogs' quantities, the rows of the model's Global Parameters branch, the fields of the
// dialogs of their own), with the switch it is checked under (0: none); none where the field is
// read in another form (shown in thousandths, forced into a range, its integer part) or has a
// rule of its own.
struct RangeOfField {
  TypedRange range;
  int when = 0;
  std::string label = {};  // the name a dialog of its own checks the field by
};
std::optional<RangeOfField> FieldRange(const Session& s, int dialog, int ctl) {
  if (s.experiment) {
    for (const NumberField& f : XPNumberFields(dialog))
      if (f.id == ctl && !f.rule && f.quantity != FieldQuantity::Rotor)
        return RangeOfField{TypedRangeOf(f.quantity), f.whenChecked};
    return std::nullopt;
  }
  if (!s.built.empty()) return std::nullopt;
  auto typedField = [ctl](const std::vector<TypedField>& fields) -> std::optional<RangeOfField> {
    for (const TypedField& f : fields)
      if (f.id == ctl) return RangeOfField{ParamsDomainRange(f.domain), f.when, f.label};
    return std::nullopt;
  };
  if (dialog == MCDPriorDialogTemplate().id) return typedField(MCDPriorPeakFields());
  if (dialog == ZapRDialogTemplate().id) return typedField(ZapRDialogFields());
  if (dialog == MonoChromFloDialogTemplate().id) return typedField(MonoChromFloDialogFields());
  for (int n = 1; n <= 3; ++n)
    if (dialog == MultiWLDialogTemplate(n).id) return typedField(MultiWLDialogFields());
  if (dialog == MCDGlobalDialogTemplate().id || dialog == MCDLocalDialogTemplate().id)
    return typedField(MixContiDiscDialogFields());
  // Global Parameters: the first row of the edit in the branch of the session's model.
  std::string edit;
  for (const GlobalParamsControl& c : GlobalParamsControls())
    if (c.id == ctl) edit = c.name;
  int count = 0;
  const ModelRow* rows = ModelRows(&count);
  std::vector<bool> was;
  for (int i = 0; i < count; ++i) was.push_back(*rows[i].flag), *rows[i].flag = rows[i].id == s.command;
  const ParamsBranch* branch = SelectedParamsBranch();
  const ParamsFieldMap map = branch && branch->fields ? branch->fields(dialog) : ParamsFieldMap();
  for (int i = 0; i < count; ++i) *rows[i].flag = was[i];
  for (const ParamsFieldRow& row : map) {
    if (!row.edit || edit != row.edit) continue;
    if (row.back != ParamsBack::Float && row.back != ParamsBack::Abs) return std::nullopt;
    RangeOfField r{ParamsDomainRange(row.domain), row.domainWhen ? GlobalParamsControlId(row.domainWhen) : 0};
    // Its absolute value is kept: a value below 0 is no value beyond the range.
    if (row.back == ParamsBack::Abs && r.range.lo <= 0) r.range.lo = -HUGE_VAL;
    return r;
  }
  return std::nullopt;
}

// A box as the sweep compares it with the ordinary run's: caption and text without digits.
std::string Shape(const Event& e) {
  std::string s = e.caption + "|";
  for (char ch : e.text)
    if (!std::isdigit(static_cast<unsigned char>(ch))) s += ch;
  return s;
}

std::string Oneline(std::string t) {
  std::replace(t.begin(), t.end(), '\n', ' ');
  return t;
}

// What one run saw.
struct Seen {
  int dialog = 0;                  // the model's dialog
  bool refused = false;            // it stayed open after OK
  std::vector<Event> refusals;     // boxes shown while it stayed open
  std::vector<Event> after;        // boxes shown after it closed
  std::string fault;               // the script failed
  std::string shown;               // the dialog's fields as it closed ("id=text; ...")
  double seconds = 0;              // processor time from its asking to the next (its run)
  int nodes = 0;                   // the distribution nodes after it (those it ran, in a distribution)
  bool typed = true;               // the swept dialog opened for the value (else it has no verdict)
};

// The nodes of the last distribution run (a grid's, or the species of a c(s); its setting where
// none ran).
int DistributionNodesRun() { return nDistribSpecies; }

// The processor time this process has used, in seconds.
double ProcessorSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

// A value typed into field `ctl` (none when 0), and where; `with` sets the switch the field is
// read under.
struct Typed {
  int ctl = 0;
  std::string text, where;
  std::vector<std::pair<int, std::string>> with = {};
};

class DialogSweep : public ExampleSweepTest {
 protected:

  // A fresh program with the session's data: the example copy cut to its first three scans, and
  // a titration of 8 injections of B into A (and a copy, the second of a linked analysis).
  void Prepare(Data data) {
    FreshWithExample();
    if (data == Data::Short || data == Data::ShortItc || data == Data::Equilibrium || data == Data::MultiSpeed) {
      const std::string xp = dir_ + "example/xp1.xp";
      std::ifstream in(xp);
      std::stringstream text;
      text << in.rdbuf();
      std::string t = text.str();
      const std::size_t from = t.find(" ts104.ip1"), to = t.find('"', from);
      t.replace(from, to - from, "");
      t.replace(t.find("12 (NFILES)"), 2, "3");
      // Its scans read as those of an equilibrium at one speed or at several.
      if (data == Data::Equilibrium || data == Data::MultiSpeed)
        t.replace(0, t.find('\n'), data == Data::Equilibrium ? "3 (ExperimentType:  SEDEQUILIBRIUM)"
                                                              : "4 (ExperimentType:  MULTISEDEQ)");
      in.close();
      std::ofstream(xp) << t;
    }
    if (data == Data::Itc || data == Data::ShortItc) {
      const int n = 8;
      const float V = static_cast<float>(kITCTableCellVolume), v = 10, c0 = 10, S = 100;
      std::vector<float> r(n + 2), h(n + 2), vol(n + 2, v), syr(n + 2), cell(n + 2);
      for (int k = 1; k <= n + 1; ++k) {
        const float f = std::pow(1 - v / V, static_cast<float>(k - 1));
        cell[k] = c0 * f;
        syr[k] = S * (1 - f);
      }
      for (int i = 1; i <= n; ++i) {
        r[i] = syr[i + 1] / cell[i + 1];
        h[i] = -10.0f + 0.5f * static_cast<float>(i);
      }
      for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(WriteITCDatFile(itc(k).c_str(), n, r.data(), h.data(), vol.data(), syr.data(), cell.data()));
    }
    if (data == Data::Dls) kindfiles::WriteDLS(dir_);
    if (data == Data::Surface) kindfiles::WriteSurfaceBinding(dir_);
    if (data == Data::SprCompetition) kindfiles::WriteSPRCompetition(dir_);
    if (data == Data::SwIsotherm) {
      // B titrated into 2 uM A, the weighted s rising from 4 S to 7 S.
      const int n = 6;
      std::vector<float> a(n + 1, 2e-6f), b(n + 1), sw(n + 1);
      for (int i = 1; i <= n; ++i) {
        b[i] = 2e-7f * std::pow(4.0f, static_cast<float>(i - 1));
        sw[i] = 4 + 3 * b[i] / (b[i] + 1e-6f);
      }
      std::ofstream(titration(data)) << IsothermTableText(n, a.data(), b.data(), nullptr, sw.data());
    }
    if (data == Data::Spectro || data == Data::Aniso) {
      // A (1 uM for the spectrum, 0.1 uM for the anisotropy) titrated with B in 8 steps doubling
      // from a tenth of A, the signal rising by half its start to saturation at Kd = cA.
      const int n = 8;
      const float ca = data == Data::Spectro ? 1e-6f : 1e-7f, s0 = data == Data::Spectro ? 1.0f : 0.1f;
      std::vector<float> a(n + 1, ca), b(n + 1), sig(n + 1);
      for (int i = 1; i <= n; ++i) {
        b[i] = 0.1f * ca * std::pow(2.0f, static_cast<float>(i - 1));
        sig[i] = s0 * (1 + 0.5f * b[i] / (b[i] + ca));
      }
      std::ofstream(titration(data)) << IsothermTableText(n, a.data(), b.data(), nullptr, sig.data());
    }
  }
  std::string itc(int k) const { return dir_ + "titration" + std::to_string(k) + ".dat"; }
  // The k-th titration file of the session's data.
  std::string titration(Data data, int k = 0) const {
    switch (data) {
      case Data::Spectro: return dir_ + "titration.siso";
      case Data::Aniso: return dir_ + "titration.faniso";
      case Data::Dls: return dir_ + "scatter.dlsdat";
      case Data::SwIsotherm: return dir_ + "titration.isotherm";
      case Data::Surface: return dir_ + "surface.surfisotherm";
      case Data::SprCompetition: return dir_ + "competition.sprsolc";
      default: return itc(k);
    }
  }
  // The command that loads the session's data file: ITC 905, spectroscopy 176, anisotropy 167,
  // DLS 298, an isotherm 735, surface binding 936, SPR competition 166.
  static int LoadCommand(Data data) {
    switch (data) {
      case Data::Spectro: return CM_LOADSPECTROSCOPYEXPERIMENT;
      case Data::Aniso: return CM_LOADANISOTROPYEXPERIMENT;
      case Data::Dls: return CM_LOADDLSEXPERIMENT;
      case Data::SwIsotherm: return CM_LOADISOTHERMEXPERIMENT;
      case Data::Surface: return CM_LOADSURFBINDEXPERIMENT;
      case Data::SprCompetition: return CM_LOADSURFBINDCOMPEXPERIMENT;
      default: return CM_LOADITCEXPERIMENT;
    }
  }

  // Opens the session's dialog in a fresh program, sets its base fields and the first of
  // `typed` (each a value and where it is typed) into control `ctl` (none when 0) and presses
  // OK. While the dialog stays open, the next value goes into the field, with the base fields
  // again, and OK. A value taken closes the dialog and Global Run runs with it; then Global
  // Parameters opens the dialog again for the next value. When none is left, Cancel ends the
  // program. A refused value leaves the dialog open and the program as it was; a value taken
  // changes only the typed field, which the next value overwrites (the base fields are set
  // again), so the values after it need no program of their own (a fresh program for each
  // gives the same verdicts at several times the cost). What each value tried saw, in order
  // (at least one).
  // A value of `sameAs` typed after the value it maps to was taken is stored as that one (1e30
  // written out long; 1e-50, the float 0, after 0): its verdict and boxes up to the run count,
  // and its run, the same as that one's, is stopped by a key at once.
  // The fields of `restore` are set as well (each but the typed one): the texts the swept fields
  // opened with, so that a value taken in one field does not stand while the next is swept.
  std::vector<Seen> RunChain(const Session& s, const std::vector<Typed>& typed, const std::string& progress,
                             const std::map<std::string, std::string>& sameAs = {},
                             const std::vector<std::pair<int, std::string>>& restore = {}) {
    std::ofstream(progress) << typed.front().where;
    Prepare(s.data);
    Seen run;
    auto& b = numbersweep::hb();
    bool armed = false;  // the session's start is over: the mark is in the transcript
    std::size_t looked = 0;  // the events looked at for it
    auto isArmed = [&] {
      if (!armed) {
        if (b.transcriptSize() < looked) looked = 0;  // cleared since
        const std::vector<Event> fresh = b.transcriptFrom(looked);
        looked += fresh.size();
        for (const Event& e : fresh)
          if (e.kind == "clipboard" && e.text == kMark) armed = true;
      }
      return armed;
    };
    std::vector<std::size_t> asked;  // where the transcript stood at each asking of the swept dialog
    std::vector<double> askedAt;     // ... and the processor time then
    std::vector<int> nodesAt;        // ... and the nodes of the distribution run before it
    int lastDialog = 0, presses = 0, loads = 0, editAsked = 0;
    std::vector<std::size_t> stoppedAt(typed.size(), SIZE_MAX);  // ... and when each run's time was up
    std::string caption;
    std::set<std::string> taken;  // the values taken so far
    std::size_t tried = 0;        // the values typed
    bool last = false;            // the value before was taken
    b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
      Answer a;
      a.kind = kind;
      switch (kind) {
        case Answer::Kind::Dialog: {
          const int id = std::atoi(q.text.c_str());
          const bool swept = isArmed() && SweptTemplate(s, id) &&
                             (s.follow ? id == s.follow && q.caption.find(s.builtCaption) != std::string::npos
                                       : run.dialog == 0 || run.dialog == id);
          if (swept && asked.size() <= typed.size()) {
            run.dialog = id;
            const std::size_t next = asked.size();
            asked.push_back(b.transcriptSize());
            askedAt.push_back(ProcessorSeconds());
            nodesAt.push_back(DistributionNodesRun());
            if (next == 0) caption = q.caption;
            // The value before was taken when its dialog closed before this asking.
            if (next > 0 && next <= typed.size()) {
              const std::vector<Event> t = b.transcriptFrom(asked[next - 1]);
              last = std::any_of(t.begin(), t.end(),
                                 [&](const Event& e) { return e.kind == "dialog" && e.caption == caption; });
              if (last) taken.insert(std::to_string(typed[next - 1].ctl) + " " + typed[next - 1].text);
            }
            b.injectKeyWhen({});  // the budget of a value refused
            lastDialog = 0;       // each opening of the swept dialog starts a new round
            // A box ticked before the data load opens the model's dialog for other data in the
            // next round: a new program goes on after a value taken.
            if (next < typed.size() && !(s.tickFirst && last)) {
              ++tried;
              const Typed& v = typed[next];
              std::ofstream(progress) << v.where;
              a.fields = s.follow ? s.followBase : s.base;
              for (const auto& f : restore)
                if (f.first != v.ctl) a.fields.push_back(f);
              if (v.ctl) a.fields.push_back({v.ctl, v.text});
              a.fields.insert(a.fields.end(), v.with.begin(), v.with.end());
              a.buttons = {plat::IDOK};
              // What follows runs for a bounded time: a key stops it after kRunBudget seconds
              // of this process's time, and the boxes after the key do not count.
              const std::clock_t from = std::clock();
              std::size_t& stop = stoppedAt[next];
              const auto same = sameAs.find(v.text);
              if (same != sameAs.end() && taken.count(std::to_string(v.ctl) + " " + same->second))
                b.injectKeyWhen([&b, &stop] {
                  stop = b.transcriptSize();
                  return true;
                });
              else if (s.bounded)
                b.injectKeyWhen([&b, &stop, from] {
                if (std::clock() - from < kRunBudget * CLOCKS_PER_SEC) return false;
                stop = b.transcriptSize();
                return true;
              });
            } else {
              // Nothing is left to type: the program ends here.
              a.buttons = {plat::IDCANCEL};
              b.requestQuit(0);
            }
            return a;
          }
          // The model's dialog before the one swept: its base fields.
          if (s.follow && armed && TemplateOf(id) && id != s.follow) a.fields = s.base;
          // The box ticked before the data load, in the model's dialog and its variant.
          if (!armed && s.tickFirst && TemplateOf(id)) {
            a.fields = s.base;
            a.buttons = {plat::IDOK};
            return a;
          }
          // Each titration's experiment, taken (the second with its own conditions).
          if (!armed && q.caption == "Experimental Parameters") {
            a.fields = loads++ == 0 ? s.first : s.second;
            // B shines: beside it C, which the two-site competition models append to this
            // titration of two columns with signal 0, would leave their complexes of B and C
            // without a signal, which their dialog refuses at OK as their run does.
            if (s.data == Data::Spectro && a.fields.empty()) a.fields = {{474, "1000"}};
            a.buttons = {plat::IDOK};
            return a;
          }
          // Any other dialog is confirmed as it opens; one that stays open is cancelled.
          presses = id == lastDialog ? presses + 1 : 0;
          lastDialog = id;
          if (presses > 1) return std::nullopt;
          a.buttons = {presses ? plat::IDCANCEL : plat::IDOK};
          return a;
        }
        case Answer::Kind::MessageBox: {
          const unsigned type = q.style & plat::MB_TYPEMASK;
          a.button = type == plat::MB_YESNO || type == plat::MB_YESNOCANCEL ? plat::IDYES
                     : type == plat::MB_RETRYCANCEL                           ? plat::IDCANCEL
                     : type == plat::MB_ABORTRETRYIGNORE                      ? plat::IDABORT
                                                                              : plat::IDOK;
          return a;
        }
        case Answer::Kind::Input:
          // Experiment Parameters with two experiments asks which: the first, then no other.
          if (s.experiment && isArmed() && q.caption == "EDIT EXPERIMENTAL PARAMETERS") {
            if (editAsked++ % 2) a.button = plat::IDCANCEL;
            else a.texts = {"1"};
            return a;
          }
          a.texts = {q.answer};  // the suggestion
          return a;
        case Answer::Kind::OpenFile:  // the titration, while it loads; else cancelled
          if (!isArmed()) a.texts = {titration(s.data, loads)};
          return a;
        case Answer::Kind::SaveFile:  // the titrations' experiment files
          if (!isArmed()) a.texts = {titration(s.data, loads) + ".xp"};
          return a;
      }
      return a;
    });
    std::ostringstream out, err;
    // The model's command (the program starts with it, the example confirming its own dialog),
    // the data file's load, then Global Parameters (212) or Experiment Parameters (525) and
    // Global Run (213).
    const bool example = FromExample(s.data);
    const bool titration = s.data != Data::Example && s.data != Data::Short && s.data != Data::Equilibrium &&
                           s.data != Data::MultiSpeed;
    const std::string model = "command " + std::to_string(s.command) + "\n";
    const std::string loadOne = "command " + std::to_string(LoadCommand(s.data)) + "\n";
    const std::string load = (s.tickFirst ? "command 212\n" : "") + (s.second.empty() ? loadOne : loadOne + loadOne);
    // A round of Global Parameters and Global Run for each value that may be taken, and one to end
    // (one round where the box was ticked before the data load).
    std::string rounds;
    for (std::size_t k = 0; k <= (s.tickFirst ? 0 : typed.size()); ++k) rounds += "command " + std::to_string(s.open) + "\ncommand 213\n";
    const std::string script = "autoack on\n" + model + (titration ? load + model : "") + "clipboard " + kMark +
                               "\n" + s.pre + rounds;
    std::vector<std::string> files;
    if (example) files.push_back(dir_ + "example/twospecies.talvorn");
    const int rc = plat::script::RunScript(script, "sweep", files, out, err);
    const double endedAt = ProcessorSeconds();
    const int endedWith = DistributionNodesRun();
    b.setResponder({});
    b.injectKeyWhen({});
    // Each value's boxes: those between its asking of the model's dialog and the next asking,
    // before the dialog's end (it was refused when the dialog stayed open) and after it (up to
    // where a key stopped its run).
    const std::vector<Event> t = b.transcript();
    std::vector<Seen> runs(std::max<std::size_t>(1, tried), run);
    // A program that never opened the swept dialog for a value (another template came) typed
    // nothing: that value was neither taken nor refused.
    if (tried == 0) runs.front().typed = false;
    for (std::size_t k = 0; k < asked.size() && k < runs.size(); ++k) {
      Seen& r = runs[k];
      const std::size_t end = k + 1 < asked.size() ? asked[k + 1] : t.size();
      r.seconds = (k + 1 < askedAt.size() ? askedAt[k + 1] : endedAt) - askedAt[k];
      r.nodes = k + 1 < nodesAt.size() ? nodesAt[k + 1] : endedWith;
      r.refused = k + 1 < asked.size() && std::none_of(t.begin() + static_cast<std::ptrdiff_t>(asked[k]),
                                                        t.begin() + static_cast<std::ptrdiff_t>(end), [&](const Event& e) {
                                                          return e.kind == "dialog" && e.caption == caption;
                                                        });
      const std::size_t to = r.refused ? end : std::min(end, stoppedAt[k]);
      bool closed = false;
      for (std::size_t i = asked[k]; i < to; ++i) {
        if (!closed && t[i].kind == "dialog" && t[i].caption == caption) {
          closed = true;
          r.shown = t[i].text;
          continue;
        }
        if (t[i].kind != "messagebox" || (t[i].style & plat::MB_TYPEMASK) != plat::MB_OK) continue;
        (closed ? r.after : r.refusals).push_back(t[i]);
      }
    }
    if (rc != 0 && !b.quitRequested())
      runs.back().fault = "the script failed: " + Oneline(err.str() + out.str()).substr(0, 2000);
    return runs;
  }

  // With `ends`, each field is typed the values at the ends of its range (numbersweep::EndTexts)
  // in place of the sweep's values: only the fields whose names hold one of `ends` (all when it
  // is empty). A value beyond them must be refused.
  void SweepSession(const Session& s, const std::string& report, const std::string& progress,
                    const std::vector<std::string>* ends = nullptr);
 public:
  // One session in a process of its own (ForkSweeps): its own program folder.
  void SweepOne(const Session& s, const std::string& report, const std::string& progress,
                const std::vector<std::string>* ends) {
    SetUp();
    SweepSession(s, report, progress, ends);
    TearDown();
  }
 protected:

  static constexpr const char* kMark = "sweep-session-starts";
  // The processor time a run may take after the dialog (an ordinary run of the example's
  // species takes a few hundredths of a second; a three-component reacting system minutes).
  static constexpr double kRunBudget = 0.1;
  // The processor time a value at the ends of a field's range may take to run or be refused
  // (an ordinary run of any session takes well under a second; the sanitizers slow it several
  // times).
#if defined(__SANITIZE_THREAD__)
  static constexpr double kEndSeconds = 50;
#elif defined(__SANITIZE_ADDRESS__)
  static constexpr double kEndSeconds = 20;
#else
  static constexpr double kEndSeconds = 5;
#endif
  // The node pairs of a distribution grid that earn its run one more kEndSeconds (a grid of
  // 1 000 nodes doubles it; 4 950 nodes may take 128 s).
  static constexpr double kNodePairsPerBudget = 1e6;
};

// One session: the ordinary run first (its boxes are excused), then every field with every
// value. Findings are lines of `report`; the run in progress is the whole of `progress`.
void DialogSweep::SweepSession(const Session& s, const std::string& report, const std::string& progress,
                               const std::vector<std::string>* ends) {
  std::ofstream out(report);
  std::ofstream(progress) << s.name << ", as opened";
  const Seen base = RunChain(s, {{0, "", s.name + ", as opened"}}, progress).front();
  if (!base.fault.empty()) out << "fault\t" << s.name << ", as opened: " << base.fault << '\n';
  const std::optional<plat::DialogTemplate> t = SweptTemplate(s, base.dialog);
  if (!t || base.refused) {
    out << "fault\t" << s.name << ": no model dialog taken as opened (dialog " << base.dialog << ")";
    for (const Event& e : base.refusals) out << "; " << Oneline(e.caption + ": " + e.text);
    out << "\n";
    return;
  }
  if (s.dialog && base.dialog != s.dialog)
    out << "fault\t" << s.name << ": dialog " << base.dialog << " opened where the table chooses " << s.dialog << '\n';
  std::set<std::string> ordinary;
  for (const Event& e : base.after) ordinary.insert(Shape(e));
  // The texts the dialog showed as it closed in the ordinary run.
  std::map<int, std::string> opened;
  for (std::size_t at = 0; at < base.shown.size();) {
    const std::size_t end = std::min(base.shown.find("; ", at), base.shown.size());
    const std::string item = base.shown.substr(at, end - at);
    if (const std::size_t eq = item.find('='); eq != std::string::npos)
      opened[std::atoi(item.substr(0, eq).c_str())] = item.substr(eq + 1);
    at = end + 2;
  }
  // The swept fields with their names, and every value of each with where it is typed.
  struct Field {
    int id;
    std::string name;
  };
  std::vector<Field> swept;
  std::vector<Typed> values;
  std::vector<std::size_t> of;  // the field of each value
  std::vector<bool> beyond;     // whether the value lies beyond its field's range
  std::vector<std::pair<int, std::string>> restore;
  // The experiment dialog's fields shown greyed, and the switches its link fields are read under.
  const std::vector<int> greyed = s.experiment ? XPDialogDisabledControls(base.dialog) : std::vector<int>();
  std::map<int, int> under;
  if (s.experiment)
    for (const NumberField& f : XPNumberFields(base.dialog))
      if (f.whenChecked) under[f.id] = f.whenChecked;
  for (const plat::ControlTemplate& c : t->controls) {
    if (c.kind != plat::ControlKind::Edit || !c.visible || (s.experiment ? XPTextField(c.id) : TextField(c.id)) ||
        s.skip.count(c.id) || std::count(greyed.begin(), greyed.end(), c.id))
      continue;
    std::string name = FieldName(s, base.dialog, c.id);
    std::optional<RangeOfField> range;
    if (ends) {
      range = FieldRange(s, base.dialog, c.id);
      if (range && name.empty()) name = range->label;  // the hybrid dialogs' fields
      if (!range || (!ends->empty() && std::none_of(ends->begin(), ends->end(), [&name](const std::string& part) {
                       return name.find(part) != std::string::npos;
                     })))
        continue;
    }
    swept.push_back({c.id, name});
    if (opened.count(c.id)) restore.push_back({c.id, opened[c.id]});
    std::vector<std::pair<int, std::string>> with;
    if (range && range->when) under[c.id] = range->when;  // its value is checked with the switch on
    if (under.count(c.id)) {
      with = {{under[c.id], "1"}};
      if (opened.count(under[c.id])) restore.push_back({under[c.id], opened[under[c.id]]});
    }
    if (range) {
      for (const numbersweep::EndText& e : numbersweep::EndTexts(range->range)) {
        values.push_back({c.id, e.text,
                          s.name + " (" + std::to_string(base.dialog) + "), field " + std::to_string(c.id) + " \"" +
                              name + "\", typed \"" + e.text + "\" (" + (e.beyond ? "beyond" : "within") + " " +
                              RangeWords(range->range) + ")",
                          with});
        of.push_back(swept.size() - 1);
        beyond.push_back(e.beyond);
      }
      continue;
    }
    for (const char* typed : numbersweep::kTyped) {
      // Under the sanitizers only the values that parse as numbers, which reach the model's code
      // (the shared reader refuses the others before it); CI's plain pass types only the others.
      double v = 0;
      std::string why;
      if (!numbersweep::Swept(ParseFieldNumber(typed, "", v, why))) continue;
      values.push_back({c.id, typed,
                        s.name + " (" + std::to_string(base.dialog) + "), field " + std::to_string(c.id) +
                            (name.empty() ? "" : " \"" + name + "\"") + ", typed \"" + typed + "\"",
                        with});
      of.push_back(swept.size() - 1);
      beyond.push_back(false);
    }
  }
  // One program for the values of every field, the other swept fields set as they opened (a new
  // one for those left if it stopped asking).
  std::vector<std::map<std::string, bool>> refusedAs(swept.size());  // each value's verdict
  const std::map<std::string, std::string> sameAs = {{numbersweep::kLongTyped, "1e30"}, {"1e-50", "0"}};
  for (std::size_t from = 0; from < values.size();) {
    const std::vector<Seen> runs =
        RunChain(s, std::vector<Typed>(values.begin() + static_cast<std::ptrdiff_t>(from), values.end()), progress, sameAs,
                 restore);
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const Seen& run = runs[k];
      const Field& c = swept[of[from + k]];
      const std::string& name = c.name;
      const std::string& typed = values[from + k].text;
      const std::string& where = values[from + k].where;
      if (!run.typed) {
        out << "fault\t" << where << ": never typed: the program did not open dialog " << base.dialog
            << " for it\n";
        continue;
      }
      out << "verdict\t" << where << ": " << (run.refused ? "refused" : "taken") << '\n';
      refusedAs[of[from + k]][typed] = run.refused;
      auto report = [&](const std::string& finding) {
        out << (KnownFault(base.dialog, c.id, typed, finding) ? "known\t" : "fault\t") << where << ": " << finding
            << '\n';
      };
      if (!run.fault.empty()) report(run.fault);
      if (beyond[from + k] && !run.refused) report("taken beyond the field's range");
      // A value at the ends of the range runs to its result or refusal within the budget, and
      // a distribution within the time its grid needs: its normal equations, curvature and
      // exported equations are n² numbers each, under 1e-6 s of processor time per node pair
      // (the top of an f/f0 range at its default step makes grids of 4 950 to 8 449 nodes, 25 to
      // 40 s). A run that crawls or never ends still exceeds that many times over.
      const double pairs = static_cast<double>(run.nodes) * run.nodes;
      if (ends && run.seconds > kEndSeconds * (1 + pairs / kNodePairsPerBudget)) {
        char took[64];
        std::snprintf(took, sizeof took, "took %.1f s of processor time", run.seconds);
        report(took);
      }
      if (run.refused) {
        for (const Event& e : run.refusals) {
          // Without a name to match, the box must say more than "Invalid Entry".
          const bool says = e.caption == "Input Error" &&
                            (name.empty() ? e.text.find_first_not_of(" \n") != std::string::npos &&
                                                e.text.find_first_not_of(" \n", std::string("Invalid Entry").size()) !=
                                                    std::string::npos
                                          : e.text.find(name) != std::string::npos);
          // With the ends, a field read under a switch the session had off is typed with the
          // switch on: the dialog may refuse another field of the same group first (a species'
          // M of 0, a segment without points), which is its check, not a fault of this field.
          if (!says && ends && e.caption == "Input Error")
            out << "other\t" << where << ": refused for another field: " << Oneline(e.text) << '\n';
          else if (!says)
            report("refused with a box that names no field: " + Oneline(e.caption + ": " + e.text));
        }
        if (run.refusals.empty()) report("refused without a word");
        continue;
      }
      for (const Event& e : run.refusals)
        report("taken, after a box: " + Oneline(e.caption + ": " + e.text));
      for (const Event& e : run.after)
        if (!ordinary.count(Shape(e)) && (name.empty() || e.text.find(name) == std::string::npos))
          report("taken, then a box that names no field: " + Oneline(e.caption + ": " + e.text));
    }
    from += runs.size();
    out.flush();
  }
  // The text longer than the field is read whole: the verdict of 1e30 itself.
  for (std::size_t f = 0; f < swept.size(); ++f) {
    std::map<std::string, bool>& verdict = refusedAs[f];
    const Field& c = swept[f];
    if (verdict.count("1e30") && verdict.count(numbersweep::kLongTyped) &&
        verdict["1e30"] != verdict[numbersweep::kLongTyped])
      out << "fault\t" << s.name << " (" << base.dialog << "), field " << c.id
          << (c.name.empty() ? "" : " \"" + c.name + "\"") << ": 1e30 " << (verdict["1e30"] ? "refused" : "taken")
          << " but written out long " << (verdict["1e30"] ? "taken" : "refused") << " (the text was not read whole)\n";
  }
  const int fields = static_cast<int>(swept.size());
  out << "fields\t" << s.name << ": " << fields << " fields, " << static_cast<long>(ProcessorSeconds())
      << " s of processor time\n";
  out << "end\n";
}

// Every session swept in a process of its own, side by side: a crash or a hang names the
// session, the field and the value.
TEST_F(DialogSweep, EveryModelDialogFieldRefusesNamingItOrTakesAndRunsWholeProgram) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  // TALVORN_SWEEP_ONLY=TEXT sweeps only the sessions whose name holds TEXT (while mending one).
  std::vector<Session> sessions;
  const char* only = std::getenv("TALVORN_SWEEP_ONLY");
  for (const Session& s : Sessions())
    if (!only || s.name.find(only) != std::string::npos) sessions.push_back(s);
  const auto lines = numbersweep::ForkSweeps(
      dir_ + "dialogsweep-", static_cast<int>(sessions.size()),
      [this, &sessions](int i, const std::string& report, const std::string& progress) {
        SetUp();  // a program folder of this process's own
        SweepSession(sessions[i], report, progress);
        TearDown();
      });
  // TALVORN_SWEEP_FINDINGS=FILE writes every verdict and finding there, sorted (to compare
  // two versions of the sweep or of the program).
  if (const char* to = std::getenv("TALVORN_SWEEP_FINDINGS")) {
    std::vector<std::string> all;
    for (const auto& [kind, text] : lines)
      if (kind != "fields" && kind != "end") all.push_back(kind + "\t" + text);
    std::sort(all.begin(), all.end());
    std::ofstream dump(to);
    for (const std::string& l : all) dump << l << '\n';
  }
  // Every experiment template is reached by a session of its data (when all are swept).
  if (!only)
    for (int id : XPDialogTemplateIds())
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [id](const auto& l) {
        return l.first == "verdict" && l.second.rfind("experiment dialog, ", 0) == 0 &&
               l.second.find("(" + std::to_string(id) + "), field") != std::string::npos;
      })) << "no session reaches the experiment dialog " << id;
  int known = 0;
  for (const auto& [kind, text] : lines) {
    if (kind == "fault") ADD_FAILURE() << text;
    if (kind == "known") ++known;
    if (kind == "fields") std::printf("%s\n", text.c_str());
  }
  std::printf("%d findings on the list of known faults\n", known);
}

// The ends of the fields' ranges (numbersweep::EndTexts: the least and greatest values, the
// floats just beyond them, the smallest positive float) typed into the fields whose names hold
// one of the parts given with each session (all fields where none are given), each session in a
// process of its own. A value within is taken and runs, or is refused naming the field; a value
// beyond is refused naming it.
void SweepEnds(DialogSweep& t, const std::string& dir, const std::vector<std::pair<std::string, std::vector<std::string>>>& chosen,
               const std::vector<Session>& all) {
  std::vector<std::pair<Session, std::vector<std::string>>> sessions;
  for (const auto& [name, fields] : chosen)
    for (const Session& s : all)
      if (s.name == name) sessions.push_back({s, fields});
  EXPECT_EQ(sessions.size(), chosen.size()) << "a session named is not among the sweep's";
  const auto lines = numbersweep::ForkSweeps(dir + "rangeends-", static_cast<int>(sessions.size()),
                                             [&](int i, const std::string& report, const std::string& progress) {
                                               t.SweepOne(sessions[i].first, report, progress, &sessions[i].second);
                                             });
  if (const char* to = std::getenv("TALVORN_SWEEP_FINDINGS")) {
    std::ofstream dump(to);
    for (const auto& [kind, text] : lines) dump << kind << '\t' << text << '\n';
  }
  int values = 0, other = 0;
  for (const auto& [kind, text] : lines) {
    if (kind == "fault") ADD_FAILURE() << text;
    if (kind == "verdict") ++values;
    if (kind == "other") ++other;
    if (kind == "fields") std::printf("%s\n", text.c_str());
  }
  EXPECT_GT(values, 0);
  std::printf("%d values at the ends of the ranges, %d refused for another field of the group\n", values, other);
}

// The fields where the smallest float was taken and ran into solver failures, ±0 errors or a
// reduced chi-square of 1e87, those whose range differed from the same quantity's elsewhere,
// those whose ends hung a run, and the non-participating species of a dialog that opens only
// after a box ticked before the data load.
TEST_F(DialogSweep, TheEndsOfTheRangesRunOrAreRefusedNamingTheField) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  SweepEnds(*this, dir_,
            {{"Species Analysis", {"Species 1 M"}},
             {"experiment dialog, velocity data", {"noise", "v-bar"}},
             {"experiment dialog, ITC data", {"cell volume", "syringe conc"}},
             {"Hybrid Global Continuous Distribution and Global Discrete Species", {"species 1 M"}},
             {"Multiwavelength Discrete/Continuous Distribution Analysis", {"total concentration from s"}},
             {"Monohromatic Multicomponent Fluorescence Distribution Analysis", {"convolution radius"}},
             // s at the ends of its range: the moving grid's step, a sliver of the run, crawled
             // for minutes to the last scan.
             {"Single Nonideal Species", {"s"}},
             // The box ticked in the velocity dialog before the spectroscopy data load: each
             // program after the first starts without the data kinds of the one before (their
             // spectroscopy would open the spectroscopy dialog, which has no such box).
             {"A+B+B <-> AB+B <-> BA + B <-> BAB; with 2 non-symmetric sites, microscop K, non-participating species, "
              "spectroscopy data",
              {}}},
            Sessions());
}

// Every field of every session with the ends of its range (about 4 CPU-minutes plain: run with
// --gtest_also_run_disabled_tests; TALVORN_SWEEP_ONLY=TEXT narrows it to the sessions whose name
// holds TEXT).
TEST_F(DialogSweep, DISABLED_TheEndsOfEveryFieldsRangeRunOrAreRefusedNamingTheField) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const char* only = std::getenv("TALVORN_SWEEP_ONLY");
  std::vector<std::pair<std::string, std::vector<std::string>>> chosen;
  const std::vector<Session> all = Sessions();
  for (const Session& s : all)
    if (!only || s.name.find(only) != std::string::npos) chosen.push_back({s.name, {}});
  SweepEnds(*this, dir_, chosen, all);
}

}  // namespace
