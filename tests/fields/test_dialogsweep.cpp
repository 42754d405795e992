// Every number field of the model dialogs, reached through the program: each model's command
// opens its dialog in a session with the example analysis loaded, the dialog's visible edit
// fields are taken from its template (the program's own table), and each field in turn is typed
// nan, inf, ±1e30, 0, -1, an empty field or "7 S" (the others as opened) before OK. The value is
// refused with an "Input Error" box naming the field while the dialog stays open, or it is taken
// and a Global Run ends without a crash, a hang or a box the ordinary run does not show that
// names no field.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "fields/examplesweep.h"
#include "fields/numbersweep.h"
#include "multisignal/flodialog.h"
#include "resources/flotemplates.h"
#include "resources/globaltemplates.h"
#include "resources/mcdtemplates.h"
#include "resources/mwltemplates.h"
#include "shell/program_fixture.h"

namespace {

namespace fs = std::filesystem;
using plat::headless::Answer;
using plat::headless::Event;

// A model's dialog: the command that chooses the model (its dialog opens with Global
// Parameters), and the fields set on it
// in every run before the typed one (a hybrid segment ticked, so that a run has species).
struct Session {
  const char* name;
  int command;
  std::vector<std::pair<int, std::string>> base;
};
const Session kSessions[] = {
    {"species analysis", 0, {}},  // the example's own model
    {"monomer-dimer", 197, {}},
    {"A + B", 267, {}},
    {"isodesmic", 563, {}},
    {"non-ideal", 521, {}},
    {"mass balance", 522, {}},
    {"discrete distribution", 513, {}},
    {"c(s)", 520, {}},
    {"2-D s-f/f0", 527, {}},
    {"hybrid global", 348, {{kMCDSegmentId[0], "1"}, {kMCDResolutionId[0], "20"}}},
    {"hybrid local", 549, {{kMCDSegmentId[0], "1"}, {kMCDResolutionId[0], "20"}}},
    {"multi-wavelength", 739, {}},
    {"fluorescence", 1022, {}},
};

// Visible edits that hold text, not a number: the 2-D distribution's output and grid file names.
bool TextField(int ctl) {
  return ctl == GlobalParamsControlId("filenameEdit") || ctl == GlobalParamsControlId("filenameEdit2");
}

// Findings known and not mended yet: (session, the field's record name or null for any, the
// typed value or "" for any, a part of the finding). Each says why it stands.
struct Known {
  const char* session;
  const char* field;
  const char* typed;
  const char* finding;
};
const std::vector<Known> kKnownFaults = {};

bool KnownFault(const std::string& session, int field, const std::string& typed, const std::string& finding) {
  return std::any_of(std::begin(kKnownFaults), std::end(kKnownFaults), [&](const Known& k) {
    return session == k.session && (!k.field || GlobalParamsControlId(k.field) == field) &&
           (!*k.typed || typed == k.typed) && finding.find(k.finding) != std::string::npos;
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
  return std::nullopt;
}

// The name a refusal of field `ctl` must carry: the row's name in the Global Parameters
// dialogs, the name the multi-signal and fluorescence dialogs check the field by; elsewhere
// (the hybrid templates have no table of names) empty, and the refusal must give a reason
// beyond "Invalid Entry".
std::string FieldName(int dialog, int ctl) {
  for (const GlobalParamsControl& c : GlobalParamsControls())
    if (c.id == ctl) return GlobalParamsFieldLabel(dialog, c.name);
  const bool multi = dialog == MultiWLDialogTemplate(1).id || dialog == MultiWLDialogTemplate(2).id ||
                     dialog == MultiWLDialogTemplate(3).id;
  if (multi || dialog == MonoChromFloDialogTemplate().id)
    for (const TypedField& f : multi ? MultiWLDialogFields() : MonoChromFloDialogFields())
      if (f.id == ctl) return f.label;
  return "";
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
};

class DialogSweep : public ExampleSweepTest {
 protected:

  // Opens the session's dialog in a fresh program, sets its base fields and `typed` into
  // control `ctl` (none when 0), presses OK (Cancel when it stays open), then runs Global Run.
  Seen RunOnce(const Session& s, int ctl, const std::string& typed) {
    FreshWithExample();
    Seen run;
    auto& b = numbersweep::hb();
    bool armed = false;    // the session's start is over
    int startDialogs = 1;  // dialogs of the program's start
    int asks = 0;          // askings of the model's dialog
    int lastDialog = 0, presses = 0;
    std::size_t openedAt = 0;  // where the transcript stood when it was first asked
    std::string caption;
    b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
      Answer a;
      a.kind = kind;
      // The program starts with the first command: the example opens with its own dialog,
      // confirmed as it stands, and the session's dialog is the next one.
      if (!armed && kind == Answer::Kind::Dialog && startDialogs-- == 0) armed = true;
      switch (kind) {
        case Answer::Kind::Dialog: {
          const int id = std::atoi(q.text.c_str());
          if (armed && (run.dialog == 0 || run.dialog == id) && asks < 2 && TemplateOf(id)) {
            run.dialog = id;
            if (asks++ == 0) {
              openedAt = b.transcript().size();
              caption = q.caption;
              a.fields = s.base;
              if (ctl) a.fields.push_back({ctl, typed});
              a.buttons = {plat::IDOK};
            } else {
              run.refused = true;
              a.buttons = {plat::IDCANCEL};
              // The Global Run that follows has nothing new to show: a key stops it at once.
              b.injectKeyAtPoll(1);
            }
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
          a.texts = {q.answer};  // the suggestion
          return a;
        default:
          return a;  // file dialogs cancelled
      }
    });
    std::ostringstream out, err;
    // The model's command, then Global Parameters (212), then Global Run (213).
    const std::string script = "autoack on\n" + (s.command ? "command " + std::to_string(s.command) + "\n" : "") +
                               "command 212\ncommand 213\n";
    const int rc = plat::script::RunScript(script, "sweep", {dir_ + "example/twospecies.talvorn"}, out, err);
    b.setResponder({});
    if (rc != 0 && !b.quitRequested()) run.fault = "the script failed: " + Oneline(err.str() + out.str()).substr(0, 2000);
    // The boxes between the first asking of the model's dialog and its end, and after it.
    const std::vector<Event> t = b.transcript();
    bool closed = false;
    for (std::size_t i = openedAt; i < t.size() && run.dialog; ++i) {
      if (!closed && t[i].kind == "dialog" && t[i].caption == caption) {
        closed = true;
        continue;
      }
      if (t[i].kind != "messagebox" || (t[i].style & plat::MB_TYPEMASK) != plat::MB_OK) continue;
      (closed ? run.after : run.refusals).push_back(t[i]);
    }
    return run;
  }

  void SweepSession(const Session& s, const std::string& report, const std::string& progress);

};

// One session: the ordinary run first (its boxes are excused), then every field with every
// value. Findings are lines of `report`; the run in progress is the whole of `progress`.
void DialogSweep::SweepSession(const Session& s, const std::string& report, const std::string& progress) {
  std::ofstream out(report);
  std::ofstream(progress) << s.name << ", as opened";
  const Seen base = RunOnce(s, 0, "");
  if (!base.fault.empty()) out << "fault\t" << s.name << ", as opened: " << base.fault << '\n';
  const std::optional<plat::DialogTemplate> t = TemplateOf(base.dialog);
  if (!t || base.refused) {
    out << "fault\t" << s.name << ": no model dialog taken as opened (dialog " << base.dialog << ")\n";
    return;
  }
  std::set<std::string> ordinary;
  for (const Event& e : base.after) ordinary.insert(Shape(e));
  int fields = 0;
  for (const plat::ControlTemplate& c : t->controls) {
    if (c.kind != plat::ControlKind::Edit || !c.visible || TextField(c.id)) continue;
    ++fields;
    const std::string name = FieldName(base.dialog, c.id);
    for (const char* typed : numbersweep::kTyped) {
      const std::string where = std::string(s.name) + " (" + std::to_string(base.dialog) + "), field " +
                                std::to_string(c.id) + (name.empty() ? "" : " \"" + name + "\"") + ", typed \"" +
                                typed + "\"";
      std::ofstream(progress) << where;
      const Seen run = RunOnce(s, c.id, typed);
      auto report = [&](const std::string& finding) {
        out << (KnownFault(s.name, c.id, typed, finding) ? "known\t" : "fault\t") << where << ": " << finding << '\n';
      };
      if (!run.fault.empty()) report(run.fault);
      if (run.refused) {
        for (const Event& e : run.refusals) {
          // Without a name to match, the box must say more than "Invalid Entry".
          const bool says = e.caption == "Input Error" &&
                            (name.empty() ? e.text.find_first_not_of(" \n") != std::string::npos &&
                                                e.text.find_first_not_of(" \n", std::string("Invalid Entry").size()) !=
                                                    std::string::npos
                                          : e.text.find(name) != std::string::npos);
          if (!says) report("refused with a box that names no field: " + Oneline(e.caption + ": " + e.text));
        }
        if (run.refusals.empty()) report("refused without a word");
        continue;
      }
      for (const Event& e : run.refusals)
        report("taken, after a box: " + Oneline(e.caption + ": " + e.text));
      for (const Event& e : run.after)
        if (!ordinary.count(Shape(e)) && (name.empty() || e.text.find(name) == std::string::npos))
          report("taken, then a box that names no field: " + Oneline(e.caption + ": " + e.text));
      out.flush();
    }
  }
  out << "fields\t" << s.name << " " << fields << '\n';
  out << "end\n";
}

// Every session swept in a process of its own, side by side: a crash or a hang names the
// session, the field and the value.
TEST_F(DialogSweep, EveryModelDialogFieldRefusesNamingItOrTakesAndRunsWholeProgram) {
  if (!HasExample()) GTEST_SKIP() << "the example is not there";
  const auto lines = numbersweep::ForkSweeps(
      dir_ + "dialogsweep-", static_cast<int>(std::size(kSessions)),
      [this](int i, const std::string& report, const std::string& progress) {
        SetUp();  // a program folder of this process's own
        SweepSession(kSessions[i], report, progress);
        TearDown();
      });
  int known = 0;
  for (const auto& [kind, text] : lines) {
    if (kind == "fault") ADD_FAILURE() << text;
    if (kind == "known") ++known;
    if (kind == "fields") std::printf("%s fields\n", text.c_str());
  }
  std::printf("%d findings on the list of known faults\n", known);
}

}  // namespace
