// Every number prompt at its call site: each command of the command table is run in a few
// sessions (the example analysis, an empty program, other models), with the questions answered
// as a user would (dialogs confirmed, yes to questions (no in a session of its own), velocity scans or an old experiment file
// to open, saves where the program suggests), and every number prompt it asks typed nan, inf,
// ±1e30, 0, -1, an empty field, "7 S", 1e-50 (0 as the float it is stored in) or 1e30 written
// out longer than any field. A value outside the prompt's row is asked again naming the field
// and its range; a value taken runs the command to its end with no box that names no field.
// Then every row of the prompt table must have been asked by some command.
#include <malloc.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "datafiles/isofiles.h"
#include "datafiles/xladat.h"
#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "fields/numbersweep.h"
#include "kit/cwinplot.h"
#include "kit/numberprompt.h"
#include "kit/screenbutton.h"
#include "kit/slider.h"
#include "parameters/vbar.h"
#include "shell/program_fixture.h"
#include "shell/script_session.h"
#include "tools/ebelplot.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"

namespace {

namespace fs = std::filesystem;
using plat::headless::Answer;
using plat::headless::Event;

struct Command {
  int id;
  const char* name;
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> all = {
#define TALVORN_COMMAND(id, name, method, text) {id, #name},
#include "resources/commands.def"
#undef TALVORN_COMMAND
  };
  return all;
}

// The sessions every command runs in: the example analysis as it opens, the program with
// nothing loaded, and the example under models whose commands ask prompts of their own. `start`
// runs before the command, its prompts answered with ordinary values. `no` answers No to the
// yes-or-no questions, which lead to prompts of their own; `noTo` only to those holding one
// of its texts (between |). `commands` (ids between blanks) limits a costly session to the commands it is for;
// `save` answers a save dialog that suggests no file with one in the run's folder; `fields`
// sets controls of the dialogs the command opens that it names, as they are confirmed
// ("ID CTRL=VALUE ..." between |). `cutAfter` names a row after whose answer a key ends the
// computation that follows (a command that refits hundreds of times after its last prompt).
// `prepare` sets, before each run, state no command sets. `clicks`, where given, take the place
// of the commands: mouse events at places the program's state after the start gives (its
// buttons, its plots). "{dir}" in `start` stands for the run's folder.
struct Click {
  const char* name;
  std::string (*lines)();  // the script's mouse lines, read from the program after the start
};

struct Session {
  const char* name;
  bool example;
  const char* start;
  bool no = false;
  const char* commands = nullptr;
  const char* noTo = nullptr;
  bool save = false;
  const char* fields = nullptr;
  const char* cutAfter = nullptr;
  void (*prepare)() = nullptr;
  std::vector<Click> clicks = {};
};

// Client pixel "x y" (in the default 1120 x 800 window) of a point in the program's logical
// coordinates (1400 across, 1000 down), and the mouse lines of a click there.
std::string Pixel(double X, double Y) {
  return std::to_string(std::lround(X / 1.25)) + " " + std::to_string(std::lround(Y * 0.8));
}
std::string ClickAt(const CScreenButton* b, bool twice = false) {
  if (!b) return "";
  const std::string at = Pixel(0.5 * (b->xlower + b->xupper), 0.5 * (b->ylower + b->yupper));
  std::string lines = "mouse ldown " + at + "\nmouse lup " + at + "\n";
  return twice ? lines + "mouse ldbl " + at + "\nmouse lup " + at + "\n" : lines;
}
// The isotherm explorer of experiment 1 and its button `k`.
CXConcPlaneIsotherm* Explorer() { return ppAllConcPlanes ? ppAllConcPlanes[1] : nullptr; }
std::string ClickExplorerButton(int k) {
  CXConcPlaneIsotherm* e = Explorer();
  return e && e->ppISOPButtons && k <= e->nISOPButtons ? ClickAt(e->ppISOPButtons[k]) : "";
}

// The controls `fields` sets in dialog `id`.
std::vector<std::pair<int, std::string>> SessionFields(const char* fields, int id) {
  std::vector<std::pair<int, std::string>> set;
  std::istringstream all(fields ? fields : "");
  for (std::string dialog; std::getline(all, dialog, '|');) {
    std::istringstream words(dialog);
    int at = 0;
    if (!(words >> at) || at != id) continue;
    for (std::string w; words >> w;)
      if (const std::size_t eq = w.find('='); eq != std::string::npos)
        set.emplace_back(std::atoi(w.substr(0, eq).c_str()), w.substr(eq + 1));
  }
  return set;
}
const Session kSessions[] = {
    {"example", true, ""},
    {"empty", false, ""},
    {"hetero", true, "command 267\n"},
    {"multiwavelength", true, "command 739\n"},
    {"fluorescence", true, "command 1022\n"},
    // The fluorescence model's Monte Carlo after a run of one species carrying fluorophore 1:
    // before a run it is refused.
    {"fluorescence-run", true, "command 1022\ndialog 1021 820=1 777=1 626=1 616=50000 636=4 740=1 press 1\n"
                               "command 212\ncommand 213\n", false, " 1081 "},
    {"no", true, "", true},
    // Two experiments (the example and an old file of it): the weight range refits both under
    // each weighting, without a simplex first. The F-statistics search after it is declined: it
    // walks each parameter out to its limits in steps of a third of its error, some 60 refits of
    // both experiments per direction.
    {"twoexperiments", true, "command 523\n", false, " 597 ", "add Simplex before|search projections"},
    // The ITC design series and a single simulated configuration, written into the run's folder.
    {"itcseries", true, "", false, " 580 ", "optimal final molar ratio", true},
    {"itcconfig", true, "", false, " 580 ", "create series of configs", true},
    // The generators of a two-component model with the simulation defaults off: they ask the
    // counts the defaults fix.
    {"generators", true, "command 267\ncommand 1019\n", false, " 579 581 1013 1014 1015 1016 1017 "},
    // The meniscus floated in the experiment's dialog: its range is asked.
    {"meniscus", true, "", false, " 525 ", nullptr, false, "399 466=1"},
    // The population of a two-component model along a constant molar ratio.
    {"ratio", true, "command 267\n", false, " 550 ", "titration of constant"},
    // The confidence search of s1 (unchecked in the parameters), without a simplex at each step
    // (the parameters are shown once first, so that the start-up's showing is the session's).
    {"confidence", true, "command 212\n", false, " 574 ", "add Simplex before", false, "306 404=0"},
    // Data Mark Size with a two-dimensional distribution on show: a 2-D grid of 30 nodes (s 1-10
    // by 1, f/f0 1-2 by 0.5) run on the example.
    {"twod", true, "dialog 306\ndialog 318 434=0 406=1 407=10 405=1 420=1 421=2 426=0.5 445=0 press 1\ncommand 527\n"
                   "command 212\ncommand 542\ncommand 213\n", false, " 211 "},
    // VBAR20 of the hybrid model with an experiment in H/D exchange: the s band it applies in and
    // the exchange ratio.
    {"vbar", true, "dialog 306\ncommand 348\ndialog 399 486=1 488=0.5 press 1\ncommand 525\n", false, " 218 "},
    // The serial analysis with no series made in the program: a list file is opened (its
    // dimension is asked before it is read).
    // A generated velocity isotherm of the A + B model: its hydrodynamic nonideality.
    {"isotherm", true, "command 267\ncommand 1013\n", false, " 551 ", nullptr, true},
    // A generated titration of the A + B model, its syringe concentration erased in its dialog.
    {"itc", true, "command 267\ncommand 579\n", false, " 525 ", nullptr, true, "893 678=0"},
    {"series", true, "dialog 306\nopen series.txt match \"config series\"\n", false, " 582 "},
    // The 1-dimensional error-surface projection of s1 (unchecked): stopped by a key once its
    // report levels are answered, before it traces the example.
    {"projection", true, "command 212\n", false, " 577 ", "add Simplex before", false, "306 404=0", "ReportLevel"},
    // The weight search of two experiments, stopped by a key once its prompts are answered.
    {"weights", true, "command 523\n", false, " 595 ", "add Simplex before", false, nullptr, "MaxSigmaAdjustment"},
    // A titration isotherm of the A + B model, loaded with local concentration corrections allowed:
    // its correction factors and its curves' limits on log axes.
    {"isotherm-data", false,
     "open \"{dir}titration.isotherm\"\ndialog 695 466=1 press 1\ninput 0.73 match \"global vbar\"\n"
     "save \"{dir}titration.xp\"\ncommand 735\ncommand 267\n",
     false, " 165 1085 "},
    // Four velocity experiments under the multi-wavelength model, two sets of two signals, its
    // first segment switched on: the set and signal of a table to copy.
    {"signalsets", true, "command 523\ncommand 523\ncommand 523\ncommand 739\ndialog 787 809=1 601=20 770=1 771=0.5 773=0.3 774=1 776=0 press 1\ncommand 212\n",
     false, " 127 274 "},
    // The "e" button of the example's panel: which of its scans to open.
    {"panel", true, "", false, nullptr, nullptr, false, nullptr, nullptr, nullptr,
     {{"e button", [] {
        CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr;
        return x && x->pDataPlot && x->pDataPlot->nButtons >= 4 ? ClickAt(x->pDataPlot->ppButtons[4].get()) : "";
      }}}},
    // The value of a slider on show (the frictional ratio of the Ebel plot), typed after a
    // double click on it.
    {"slider", false, "command 1020\n", false, nullptr, nullptr, false, nullptr, nullptr, nullptr,
     {{"slider value", [] {
        return pCEbelPlot && pCEbelPlot->pSlider ? ClickAt(pCEbelPlot->pSlider->pValueButton.get(), true) : "";
      }}}},
    // The isotherm's concentration explorer: its plot range, the crop to limits and a dilution
    // series drawn across the map with the right button.
    {"explorer", false,
     "open \"{dir}titration.isotherm\"\ndialog 695 press 1\ninput 0.73 match \"global vbar\"\n"
     "save \"{dir}titration.xp\"\ncommand 735\ncommand 267\ncommand 1018\n",
     false, nullptr, "make dilution series", false, nullptr, nullptr, nullptr,
     {{"plot range", [] { return ClickExplorerButton(3); }},
      {"crop to limits", [] { return ClickExplorerButton(4); }},
      {"dilution series", [] {
        CXConcPlaneIsotherm* e = Explorer();
        if (!e || !e->pISOPPlot) return std::string();
        CWINPlot* p = e->pISOPPlot;
        const auto at = [p](double fx, double fy) {
          return Pixel(p->RToX(static_cast<float>(p->GetRMin() + fx * (p->GetRMax() - p->GetRMin()))),
                       p->ODToY(static_cast<float>(p->GetODMin() + fy * (p->GetODMax() - p->GetODMin()))));
        };
        return "mouse rdown " + at(0.25, 0.25) + "\nmouse move " + at(0.5, 0.5) + "\nmouse rup " + at(0.75, 0.75) + "\n";
      }}}},
    // The generators with the explorers off (no command turns them off), so that their
    // concentrations are asked by prompts; the surface competition reads the calibration isotherm
    // written beside the first save.
    {"generators-prompted", true, "command 267\ncommand 1019\n", false, " 1012 1017 ", nullptr, true, nullptr, nullptr,
     [] { bWithGraphicConcFinish = false; }},
};

// Rows that no command reaches, and what asks them: code no command calls. Their prompts are
// typed into where that code is called directly (numbersweep::SweepPrompt). Keep this list short,
// and take a row off once a session reaches it.
const std::set<std::string> kUnreached = {
    "MolarMassKDa", "Percent",  // the incompetent species added to equilibrium data
                                // (IncompetentSpecies.EveryTyped...)
    "ScanCycleTime",            // the reader of instrument method files
                                // (LammDormantRotorProfile.EveryTyped...)
};

// A value of the row that keeps the command short: the suggestion where it is one (small, for
// a count), else a small value inside the range.
std::string GoodValue(const NumberPromptRow& row, const std::string& suggested) {
  double v = 0;
  std::string why;
  if (ReadPromptNumber(row, suggested, "", v, why) && (!row.range.whole || std::fabs(v) <= 10)) return suggested;
  const TypedRange& r = row.range;
  double good;
  if (r.whole)
    good = InTypedRange(r, 1) ? 1 : r.lo;
  else if (r.lo <= -kTypedFloatMax)
    good = InTypedRange(r, 1) ? 1 : r.hi;
  else if (!r.loOpen)
    good = r.lo;
  else
    good = r.lo + (std::isfinite(r.hi) && r.hi < 1e30 ? (r.hi - r.lo) / 2 : 1);
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", good);
  return text;
}

// A file system in memory for the runs' program folders, when it is one, may be written and
// has room to spare (a container's may be a few MB).
constexpr const char* kMemoryFolder = "/dev/shm";
bool RoomInMemoryFolder(const char* path) {
  struct statfs info {};
  return statfs(path, &info) == 0 && info.f_type == TMPFS_MAGIC && access(path, W_OK) == 0 &&
         static_cast<unsigned long long>(info.f_bavail) * info.f_bsize >= (256ull << 20);
}

// What one run of a command saw.
struct Seen {
  std::vector<std::string> faults;
  std::set<std::string> rowsAsked;     // rows asked at least once
  std::set<std::string> takenFields;   // fields of the prompts that took the typed value
  std::vector<Event> boxesAfterTaken;  // boxes shown after a prompt took the typed value
  std::set<std::string> captions;      // captions of every box shown
  int answers = 0;                     // prompts answered after the command started
  bool cut = false;                    // a key was pressed after the last of them
  bool askedAfterCut = false;          // ... and yet another prompt came
};

class PromptSweep : public ExampleSweepTest {
 protected:

  void Fresh() {
    // A generation left waiting in an explorer ends with its program, whose experiments (the
    // template among them) are freed with the collection; here the next program starts in the
    // same process.
    pSIMParameterTemplateXP = nullptr;
    // Switches a command or a session's start turns (the simulation defaults, the columns of
    // data files, the solvent's compressibility): each program starts with them as the program
    // does, not as the run before left them.
    bXPSimStandardParams = true;
    bSetnCols = false;
    bWithCompressibility = false;
    FreshWithExample();
    std::ifstream in(dir_ + "example/xp1.xp");
    std::ofstream old(dir_ + "example/old.xp");
    std::string line;
    for (int i = 1; i <= 37 && std::getline(in, line); ++i) old << line << '\n';
    scans_.clear();
    std::istringstream names(WriteVelocityTemplate(dir_, "scan", 4));
    for (std::string n; names >> std::quoted(n);) scans_.push_back(n);
    // A titration isotherm (B into 2 uM A), also the calibration isotherm beside a generator's
    // first save.
    const int n = 8;
    std::vector<float> ca(n + 1, 2e-6f), cb(n + 1), signal(n + 1);
    for (int i = 1; i <= n; ++i) {
      cb[i] = static_cast<float>(2e-7 * std::pow(100.0, (i - 1.0) / (n - 1)));
      signal[i] = 1 + 3 * cb[i] / (cb[i] + 1e-6f);
    }
    const std::string table = IsothermTableText(n, ca.data(), cb.data(), nullptr, signal.data());
    std::ofstream(dir_ + "titration.isotherm") << table;
    std::ofstream(dir_ + "saved1.siso") << table;
  }

  // Runs command `c` in a fresh session, typing `typed` into the first asking of each number
  // prompt. With `cutAfter`, a key is pressed once that many prompts are answered and no value
  // was taken: what the command then computes is what the run with ordinary values computed.
  // `action` holds the script lines that run it ("command ID" or mouse events).
  Seen RunCommand(const Session& session, const std::string& action, const std::string& typed, int cutAfter = 0) {
    Fresh();
    Seen run;
    bool armed = false;  // the command has started: the session's start is over
    std::optional<int> attempt;
    const NumberPromptRow* row = nullptr;
    std::string field;      // the field the re-asking must name
    std::string suggested;  // what the asking before it suggested
    int prompts = 0, lastDialog = 0, dialogPresses = 0, saves = 0;
    bool dialogArmed = false;  // a dialog was shown since the command started
    std::map<std::string, int> asks;  // askings of each row
    std::set<std::string> refusedRows;  // rows the typed value was refused by, not yet asked again
    bool taken = false;
    SetNumberPromptWatch([&](const NumberPromptRow& r, int a) {
      row = &r;
      attempt = a;
    });
    auto& b = numbersweep::hb();
    // The script runner keeps the transcript: the command has started once the mark is in it.
    std::size_t markAt = 0, takenAt = 0;
    auto isArmed = [&] {
      if (!armed) {
        const std::vector<Event> t = b.transcript();
        for (std::size_t i = 0; i < t.size() && !armed; ++i)
          if (t[i].kind == "clipboard" && t[i].text == kMark) armed = true, markAt = i;
      }
      return armed;
    };
    const auto answer = [&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
      Answer a;
      a.kind = kind;
      switch (kind) {
        case Answer::Kind::Dialog: {
          // Confirmed as it opens; one that stays open is cancelled.
          const int id = std::atoi(q.text.c_str());
          // The command's first dialog is no showing again of one the session's start confirmed.
          if (isArmed() && !std::exchange(dialogArmed, true)) lastDialog = 0;
          dialogPresses = id == lastDialog ? dialogPresses + 1 : 0;
          lastDialog = id;
          if (dialogPresses > 1) return std::nullopt;
          a.buttons = {dialogPresses ? plat::IDCANCEL : plat::IDOK};
          if (!dialogPresses && isArmed()) a.fields = SessionFields(session.fields, id);
          return a;
        }
        case Answer::Kind::MessageBox: {
          const unsigned type = q.style & plat::MB_TYPEMASK;
          bool no = session.no;
          for (std::string_view rest = session.noTo ? session.noTo : ""; !rest.empty() && !no;) {
            const std::string_view part = rest.substr(0, rest.find('|'));
            no = q.text.find(part) != std::string::npos;
            rest.remove_prefix(std::min(rest.size(), part.size() + 1));
          }
          a.button = type == plat::MB_YESNO || type == plat::MB_YESNOCANCEL ? (no ? plat::IDNO : plat::IDYES)
                     : type == plat::MB_RETRYCANCEL                           ? plat::IDCANCEL
                     : type == plat::MB_ABORTRETRYIGNORE                      ? plat::IDABORT
                                                                              : plat::IDOK;
          return a;
        }
        case Answer::Kind::OpenFile:
          // Data files: velocity scans; an experiment: one written before its pathlength and
          // rotor were kept. Anything else is cancelled.
          if (q.caption == "select files") a.texts = scans_;
          if (q.caption == "select experiment") a.texts = {dir_ + "example/old.xp"};
          return a;
        case Answer::Kind::SaveFile:
          // Saved where the program suggests inside this run's folder, else cancelled.
          if (q.text.rfind(dir_, 0) == 0) a.texts = {q.text};
          if (q.text.empty() && session.save) a.texts = {dir_ + "saved" + std::to_string(++saves)};
          return a;
        case Answer::Kind::Input: break;
      }
      const std::optional<int> at = attempt;
      attempt.reset();
      if (++prompts > 40) {  // a command that keeps asking is left
        a.button = plat::IDCANCEL;
        if (prompts == 41) run.faults.push_back("asks more than 40 prompts: " + q.text);
        return a;
      }
      if (!isArmed()) {  // the session's start
        if (at && *at > 0) a.button = plat::IDCANCEL;
        a.texts = {at ? GoodValue(*row, q.answer) : q.answer};
        return a;
      }
      if (!at) {  // a prompt for a text
        a.texts = {q.answer};
        return a;
      }
      run.rowsAsked.insert(row->name);
      if (*at == 0) {
        // The typed value goes to the first asking of each row; a row asked again (a table of
        // values, a loop that ends on a value of its own, a check across prompts) takes the
        // value beside it up to three times, so a 2 x 2 table is filled, and is then cancelled.
        const int n = asks[row->name]++;
        if (n >= 4) {
          a.button = plat::IDCANCEL;
          return a;
        }
        field = row->field ? row->field : q.text;
        suggested = q.answer;
        a.texts = {n == 0 ? typed : GoodValue(*row, q.answer)};
        if (n == 0) {
          double v = 0;
          std::string why;
          if (ReadPromptNumber(*row, typed, q.text.c_str(), v, why)) {
            if (!taken) takenAt = b.transcript().size();
            taken = true;
            run.takenFields.insert(field);
          } else {
            refusedRows.insert(row->name);
          }
        }
        return a;
      }
      // Asked again: the reason comes first, naming the field and the range.
      refusedRows.erase(row->name);
      const std::string must = " must " + TypedRangeText(row->range);
      const std::string reason = q.text.substr(0, q.text.find('\n'));
      if (reason.find(must) == std::string::npos)
        run.faults.push_back(std::string(row->name) + " asked again without its range: " + q.text);
      if (*at > 1) {
        run.faults.push_back(std::string(row->name) + " refused the value beside the typed one: " + q.text);
        a.button = plat::IDCANCEL;
        return a;
      }
      // The asking again suggests the refused text: the value beside it is that of the first
      // asking's suggestion (the middle of a wide range, such as a chi-square factor of 5e5,
      // can make a command run for hours).
      a.texts = {GoodValue(*row, suggested)};
      return a;
    };
    bool keyAfterRow = false;  // the session's `cutAfter` key was pressed
    b.setResponder([&](Answer::Kind kind, const Event& q) {
      const NumberPromptRow* asked = kind == Answer::Kind::Input && attempt ? row : nullptr;
      std::optional<Answer> a = answer(kind, q);
      if (kind != Answer::Kind::Input || !armed) return a;
      double v = 0;
      std::string why;
      if (asked && session.cutAfter && !keyAfterRow && std::strcmp(asked->name, session.cutAfter) == 0 && a &&
          a->button != plat::IDCANCEL && !a->texts.empty() && ReadPromptNumber(*asked, a->texts[0], "", v, why)) {
        b.injectKeyAtPoll(1);
        keyAfterRow = true;
      }
      if (run.cut) run.askedAfterCut = true;
      if (++run.answers == cutAfter && !taken) {
        // Held down: every step of the computation that follows (a command that refits again
        // after a stopped search) ends at its first look at the keyboard.
        for (int k = 0; k < kHeldKeys; ++k) b.injectKeyAtPoll(1);
        run.cut = true;
      }
      return a;
    });
    std::ostringstream out, err;
    if (session.prepare) session.prepare();
    std::string start = session.start;
    for (std::size_t at; (at = start.find("{dir}")) != std::string::npos;) start.replace(at, 5, dir_);
    const std::string script = std::string("autoack on\n") + start + "clipboard " + kMark +
                               "\n" + action;
    std::vector<std::string> files;
    if (session.example) files.push_back(dir_ + "example/twospecies.talvorn");
    const int rc = plat::script::RunScript(script, "sweep", files, out, err);
    b.setResponder({});
    isArmed();
    const std::vector<Event> t = b.transcript();
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i].kind != "messagebox" || !armed || i < markAt) continue;
      run.captions.insert(t[i].caption);
      if (taken && i >= takenAt) run.boxesAfterTaken.push_back(t[i]);
    }
    SetNumberPromptWatch({});
    // A value the row refuses is asked again (a prompt that cut a long text took a part of it).
    for (const std::string& r : refusedRows)
      run.faults.push_back(r + " took \"" + typed + "\", which it refuses, without asking again");
    if (rc != 0 && !b.quitRequested()) run.faults.push_back("the script failed: " + err.str() + out.str().substr(0, 3000));
    return run;
  }

  void SweepSession(const Session& session, const std::string& report, const std::string& progress);
  static const NumberPromptRow& Row(const std::string& name) {
    for (const NumberPromptRow& r : NumberPromptTable())
      if (r.name == name) return r;
    throw std::runtime_error("no prompt row " + name);
  }
  // Whether every row of `rows` gives text `a` the verdict and the stored value it gives `b`.
  static bool ReadAlike(const std::string& a, const std::string& b, const std::set<std::string>& rows) {
    return std::all_of(rows.begin(), rows.end(), [&](const std::string& name) {
      double va = 0, vb = 0;
      std::string why;
      const bool ta = ReadPromptNumber(Row(name), a, "", va, why), tb = ReadPromptNumber(Row(name), b, "", vb, why);
      return ta == tb && (!ta || va == vb);
    });
  }
  static std::string Listed(const char* what, const std::set<std::string>& names) {
    std::string list = what;
    for (const std::string& n : names) list += " [" + Oneline(n) + "]";
    return list;
  }
  static std::string Oneline(std::string t) {
    std::replace(t.begin(), t.end(), '\n', ' ');
    return t;
  }

  std::vector<std::string> scans_;  // velocity scans to load
  static constexpr const char* kMark = "sweep-command-starts";
  static constexpr int kHeldKeys = 200;  // key presses that stand for a key held down
};

// Each session's commands with every typed value: the first value, nan, is refused by every
// row, so its run shows the boxes of ordinary values. Findings are lines of `report` ("fault"
// or "row" and the text); the command in progress is the whole of `progress`.
void PromptSweep::SweepSession(const Session& session, const std::string& report, const std::string& progress) {
  std::ofstream out(report);
  std::set<std::string> reached;
  // What the session runs: its commands, or its clicks at the places a run of its start gives.
  std::vector<std::pair<Command, std::string>> targets;
  if (session.clicks.empty()) {
    for (const Command& c : Commands())
      if (!session.commands || std::strstr(session.commands, (" " + std::to_string(c.id) + " ").c_str()))
        targets.push_back({c, "command " + std::to_string(c.id) + "\n"});
  }
  if (!session.clicks.empty()) {
    const Seen start = RunCommand(session, "", "");
    for (const std::string& f : start.faults) out << "fault\t" << session.name << ", start: " << Oneline(f) << '\n';
  }
  for (const Click& k : session.clicks) {
    const std::string lines = k.lines();
    if (lines.empty())
      out << "fault\t" << session.name << ": nothing to click for " << k.name << '\n';
    else
      targets.push_back({{0, k.name}, lines});
  }
  for (const auto& [c, action] : targets) {
    Seen base;
    // The first value is told by its place: string literals are merged in one build and not
    // in another (the address sanitizer keeps each apart), so their addresses do not compare.
    bool first = true;
    std::map<std::string, std::set<std::string>> sweptRows;  // each value typed and the rows its run asked
    for (const char* typed : numbersweep::kTyped) {
      const std::string where = std::string(session.name) + ", " + c.name + ", typed \"" + typed + "\"";
      std::ofstream(progress) << where;
      // A value every row the ordinary run asked refuses leaves the command the ordinary values:
      // its computation after the last prompt is that run's, and a key ends it (a command whose
      // prompts then go on is run again whole).
      const bool refusedByAll =
          !first && std::none_of(base.rowsAsked.begin(), base.rowsAsked.end(), [&](const std::string& name) {
            double v = 0;
            std::string why;
            return ReadPromptNumber(Row(name), typed, "", v, why);
          });
      int cut = refusedByAll && !session.cutAfter ? base.answers : 0;
      // Under the sanitizers only the values some row takes, which reach the command's code: the
      // shared reader refuses the others before it (CI's plain pass types only those). Nor a value
      // every row that an earlier value's run asked reads as it read that one (1e-50, the float
      // 0, after 0; 1e30 written out long after 1e30): the command gets the same numbers and
      // runs as it ran.
      if (!first && !numbersweep::Swept(!refusedByAll)) continue;
      if (numbersweep::SweptShare() == numbersweep::Share::Read) {
        if (std::any_of(sweptRows.begin(), sweptRows.end(), [&](const auto& swept) {
              return !swept.second.empty() && ReadAlike(typed, swept.first, swept.second);
            }))
          continue;
        // A value that no row takes as the command asks it (a range narrowed there) leaves the
        // command the ordinary values too: a key ends what it computes after the last prompt.
        if (!first && !session.cutAfter) cut = base.answers;
      }
      Seen run = RunCommand(session, action, typed, cut);
      if (run.askedAfterCut) run = RunCommand(session, action, typed);
      if (!first) sweptRows[typed] = run.rowsAsked;
      for (const std::string& f : run.faults) out << "fault\t" << where << ": " << Oneline(f) << '\n';
      // What the verdicts read: the rows asked, the fields that took the value, the boxes of the
      // ordinary run and those after a value taken.
      std::set<std::string> after;
      for (const Event& e : run.boxesAfterTaken) after.insert(e.caption + ": " + e.text);
      out << "run\t" << where << ":" << Listed(" asked", run.rowsAsked) << Listed(" took", run.takenFields)
          << " answers " << run.answers << Listed(" boxes", first ? run.captions : std::set<std::string>())
          << Listed(" after", after) << '\n';
      reached.insert(run.rowsAsked.begin(), run.rowsAsked.end());
      if (std::exchange(first, false)) {
        base = run;
        if (run.rowsAsked.empty()) break;  // no number prompt in this command
      }
      // A box the run with ordinary values does not show must name a field that took the value.
      for (const Event& e : run.boxesAfterTaken) {
        if (base.captions.count(e.caption)) continue;
        if (std::none_of(run.takenFields.begin(), run.takenFields.end(),
                         [&](const std::string& f) { return e.text.find(f) != std::string::npos; }))
          out << "fault\t" << where << ": a box names no field: " << e.caption << ": " << Oneline(e.text) << '\n';
      }
      out.flush();
    }
  }
  for (const std::string& r : reached) out << "row\t" << r << '\n';
  out << "end\n";
}

// Every session swept in a process of its own, side by side: a crash or a hang names the
// session and the command; then every row of the prompt table must have been asked.
TEST_F(PromptSweep, EveryPromptOfEveryCommandAsksAgainNamingItsFieldOrTakesTheValueAndRunsWholeProgram) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string base = dir_ + "sweep-";
  // TALVORN_SWEEP_ONLY=TEXT sweeps only the sessions whose name holds TEXT (while mending one;
  // the rows of the others then count as unreached).
  std::vector<const Session*> sessions;
  const char* only = std::getenv("TALVORN_SWEEP_ONLY");
  for (const Session& s : kSessions)
    if (!only || std::strstr(s.name, only)) sessions.push_back(&s);
  const int n = static_cast<int>(sessions.size());
  const auto lines = numbersweep::ForkSweeps(base, n, [&](int i, const std::string& report, const std::string& progress) {
    const Session& s = *sessions[i];
    // Each run makes and frees a whole program: freed memory is kept for the next instead of
    // going back to the system and coming again page by page, and the program folder, made and
    // removed with every run, lies in memory where the machine has room there.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (RoomInMemoryFolder(kMemoryFolder)) setenv("TMPDIR", kMemoryFolder, 1);
    SetUp();  // a program folder of this process's own
    try {
      SweepSession(s, report, progress);
    } catch (const std::exception& x) {
      std::ofstream(report, std::ios::app) << "fault\t" << s.name << ": " << x.what() << '\n';
    }
    TearDown();
  });
  // TALVORN_SWEEP_FINDINGS=FILE writes every run's verdict (the rows it asked, the fields that
  // took the value, the prompts answered, the boxes shown) and every finding there, sorted (to
  // compare two versions of the sweep or of the program).
  if (const char* to = std::getenv("TALVORN_SWEEP_FINDINGS")) {
    std::vector<std::string> all;
    for (const auto& [kind, text] : lines)
      if (kind != "end") all.push_back(kind + "\t" + text);
    std::sort(all.begin(), all.end());
    std::ofstream dump(to);
    for (const std::string& l : all) dump << l << '\n';
  }
  std::set<std::string> reached;
  for (const auto& [kind, text] : lines) {
    if (kind == "fault") ADD_FAILURE() << text;
    if (kind == "row") reached.insert(text);
  }
  std::string unreached;
  for (const NumberPromptRow& row : NumberPromptTable())
    if (!reached.count(row.name) && !kUnreached.count(row.name)) unreached += std::string(" ") + row.name;
  EXPECT_EQ(unreached, "") << "rows no command asked";
  // A row the sessions now reach comes off the list of unreached ones.
  std::string listed;
  for (const std::string& r : kUnreached)
    if (reached.count(r)) listed += " " + r;
  EXPECT_EQ(listed, "") << "rows asked that are still listed as unreached";
}

}  // namespace
