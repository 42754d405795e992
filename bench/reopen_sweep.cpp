// Save, then reopen: for every kind of experiment, each value its experiment dialog and its
// global-parameter dialog let a user change is changed from the file's value (one per run), the
// analysis run, saved and fitted, then reopened in a new program, as a configuration and as an
// experiment file. A value is changed as a user would: a decimal typed 1 % below it and at twice
// it (0.01 where it is 0), a whole number typed one above it and at twice it, a check box
// toggled, a radio button of its group chosen. A constraint on a floated global parameter and,
// where a kind has two experiments, a link of the first experiment's meniscus and bottom to the
// second's are entered as well. A run is:
//   first    the kind is loaded (the example's velocity experiment from its configuration), its
//            model set, the configuration saved as it stands ("before"); the value changed; a
//            Global Run (its result line), the data table of the fit window (Copy Data Table),
//            the fields of both dialogs; Save Experiment and Save Configuration; then a Global
//            Fit (its result line) and the distribution (Copy Distribution Table)
//   config   the configuration saved last, opened in a new program: the same Global Run, table,
//            fields, Global Fit and distribution
//   xp       the configuration "before" with its experiment replaced by the saved experiment file,
//            opened in a new program: the same again (a change in the global dialog or a
//            constraint is not in that file: only the experiment's own fields, table and run
//            are compared there)
// A reopened run agrees where its fields, its table, its Global Run and Global Fit lines
// (reduced chi-square and n) and its distribution are those of the first. A value the program
// refuses, or that asks a question, is counted as such.
//
//   build/reopen_sweep [-j N] [-k KIND[,KIND]] [-o DIR]
// Not part of CI (some 20 processor-minutes). Prints one line per change and the table.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/common/reopenfiles.h"
#include "datafiles/xladat.h"
#include "resources/globaltemplates.h"
#include "resources/mwltemplates.h"
#include "resources/xptemplates.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

fs::path SourceDir() {
  if (const char* s = std::getenv("TALVORN_SOURCE")) return s;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

fs::path Program() { return fs::read_symlink("/proc/self/exe").parent_path() / "talvorn"; }

// A titration of A (ca) by B in the isotherm rows: cB rising by `step` from cb1, s0 + ds cB/(cB + kd).
std::string WriteTitrationOfA(const fs::path& path, int n, double ca, double cb1, double step,
                              double s0, double ds, double kd) {
  std::string text;
  double cb = cb1;
  char buf[200];
  for (int i = 1; i <= n; ++i, cb *= step) {
    std::snprintf(buf, sizeof buf, "%g %g %g\n", ca, cb, s0 + ds * cb / (cb + kd));
    text += buf;
  }
  WriteFile(path, text);
  return path.string();
}

// Velocity scans of one boundary as the scan writer writes them: four scans 600 s apart at 50000
// rpm and 20 C, 6.05 to 6.95 cm, the boundary from 6.2 cm on by 5 S; `letter` the optics ('R'
// absorbance, 'F' fluorescence) at `nm`, the plateau `top` over `base`, as "<stem>k<ext>". The
// "open" line of the files.
std::string WriteVelocityScans(const fs::path& w, char letter, const std::string& ext, double base, double top,
                               int nm = 280, const std::string& stem = "scan") {
  const int n = 181;
  std::vector<float> r(n + 1), a(n + 1);
  std::string open = "open";
  for (int k = 1; k <= 4; ++k) {
    const double w2t = 600.0 * k * 2.7416e7, rb = 6.2 * std::exp(5e-13 * w2t);
    for (int i = 1; i <= n; ++i) {
      r[i] = static_cast<float>(6.05 + 0.005 * (i - 1));
      a[i] = static_cast<float>(base + (top - base) * 0.5 * (1 + std::tanh((r[i] - rb) / 0.02)));
    }
    const fs::path f = w / (stem + std::to_string(k) + ext);
    WriteFile(f, FormatVUZFile("[T OK] velocity", n, r.data(), a.data(), nullptr, letter, 1, 20.0f, 50000,
                               600L * k, static_cast<float>(w2t), static_cast<float>(nm), false, 1));
    open += " \"" + f.string() + "\"";
  }
  return open + "\n";
}

// An equilibrium scan of a 20 kDa species at `rpm`, 6.8 to 7.2 cm (the exponential of the
// reduced mass, 0.27 cm-2 at 15000 rpm, from 0.2 OD at 6.8 cm), as `name`; its quoted path.
std::string WriteEquilibriumScan(const fs::path& w, long rpm = 15000, const std::string& name = "equilibrium.RA1") {
  const int n = 81;
  const double w2 = std::pow(2 * M_PI * rpm / 60, 2), sigma = 0.27 * w2 / 2.4674e6;
  std::vector<float> r(n + 1), a(n + 1);
  for (int i = 1; i <= n; ++i) {
    r[i] = static_cast<float>(6.8 + 0.005 * (i - 1));
    a[i] = static_cast<float>(0.02 + 0.2 * std::exp(sigma * (r[i] * r[i] - 6.8 * 6.8)));
  }
  const fs::path f = w / name;
  WriteFile(f, FormatVUZFile("equilibrium", n, r.data(), a.data(), nullptr, 'R', 1, 20.0f, rpm, 100000,
                             static_cast<float>(100000.0 * w2), 280, false, 1));
  return "\"" + f.string() + "\"";
}

const char* kVelocityAnswers = "input 1 match \"every n\"\ndialog 399 press 1\ninput 0.73 match \"global vbar\"\n";

struct Kind {
  std::string name;
  // Writes the data into the work folder; returns the script that loads it and sets the model
  // (the experiment saved on the way as E.xp), and the arguments of the program.
  std::function<std::string(const fs::path&, std::vector<std::string>&)> setup;
  std::string model;  // the caption of the model's dialog, asked at a reopened configuration's first action
  std::string folder;  // where the configurations and the saved experiment go (a relative
                       // configuration is saved in its own folder)
  bool several = false;  // more than one experiment: the dialog asks which (the first is typed into)
  std::string reopen;    // the answers a reopened configuration asks before its model's dialog
};

// The answers a kind's Global Run and Global Fit ask for before they start.
std::string FitAnswers(const Kind& k) {
  return k.model == "320" ? "messagebox Yes match \"pre-calculate internally?\"\n"
                            "messagebox No match \"external optimization complete?\"\n"
                          : "";
}

// The template of a kind's experiment dialog.
int XpTemplate(const Kind& k) {
  static const std::map<std::string, int> templates = {
      {"ITC", 893}, {"DLS", 694}, {"spectroscopy", 328}, {"anisotropy", 169}, {"surface binding", 937},
      {"SPR competition", 168}, {"sedimentation isotherm", 695}, {"equilibrium", 693},
      {"multi-speed equilibrium", 692}};
  const auto t = templates.find(k.name);
  return t == templates.end() ? 399 : t->second;
}

// The script with the experiment to edit or save answered before each showing of the dialog (the
// first), the asking again after it, and the data set of the table copied (the first).
std::string PickFirst(const Kind& k, std::string script) {
  if (!k.several) return script;
  const std::string dialog = "dialog \"Experimental Parameters\"", pick = "input 1 match \"edit experiment#\"\n",
                    end = "input cancel match \"edit experiment#\"\n";
  for (size_t at = script.find(dialog); at != std::string::npos; at = script.find(dialog, at)) {
    const size_t next = script.find('\n', at) + 1;
    if (script.compare(next, 5, "save ") == 0) {  // Save Experiment shows it after asking which
      const std::string which = "input 1 match \"save experiment #\"\n";
      script.insert(at, which);
      at = script.find('\n', next + which.size()) + 1;
      script.insert(at, "input cancel match \"save experiment #\"\n");
      continue;
    }
    script.insert(at, pick);
    at = next + pick.size();
    script.insert(at, end);
    at += end.size();
  }
  const std::string copy = "command 258\n", set = "input 1 match \"Data Set #\"\n";
  for (size_t at = script.find(copy); at != std::string::npos; at = script.find(copy, at + set.size() + copy.size()))
    script.insert(at, set);
  return script;
}

std::string LoadScript(const std::string& file, int dialog, const std::string& menu,
                       const std::string& answers, const fs::path& w) {
  return "open \"" + file + "\"\ndialog " + std::to_string(dialog) + " press 1\n" + answers +
         "save \"" + (w / "E.xp").string() + "\"\nmenu \"" + menu + "\"\n";
}
const std::string kAB = "command 267\ndialog \"A + B <--> AB\" 428=5.5 425=1 908=-8 909=1 press 1\ncommand 212\n";

std::vector<Kind> Kinds() {
  std::vector<Kind> k;
  k.push_back({"velocity", [](const fs::path& w, std::vector<std::string>& args) {
                 fs::copy(SourceDir() / "examples/two-species", w / "example", fs::copy_options::recursive);
                 args.push_back((w / "example/twospecies.talvorn").string());
                 return std::string("dialog 306 press 1\n");
               }, "306", "example"});
  k.push_back({"ITC", [](const fs::path& w, std::vector<std::string>&) {
                 return LoadScript(reopenfiles::WriteTitration(w.string() + "/"), 893, "Data/Load New ITC Data", "input 100\n", w) + kAB;
               }, "A + B <--> AB", ""});
  k.push_back({"DLS", [](const fs::path& w, std::vector<std::string>&) {
                 return LoadScript(reopenfiles::WriteCorrelation(w.string() + "/"), 694, "Data/Load New DLS Data", "", w);
               }, "306", ""});
  k.push_back({"spectroscopy", [](const fs::path& w, std::vector<std::string>&) {
                 const std::string f = WriteTitrationOfA(w / "titration.siso", 8, 1e-6, 1e-7, 2, 1, 1, 1e-6);
                 return LoadScript(f, 328, "Data/Load New Spectroscopy Data", "", w) + kAB;
               }, "A + B <--> AB", ""});
  k.push_back({"anisotropy", [](const fs::path& w, std::vector<std::string>&) {
                 const std::string f = WriteTitrationOfA(w / "polar.faniso", 8, 1e-7, 1e-8, 2, 0.1, 0.1, 2e-7);
                 return LoadScript(f, 169, "Data/Load New Steady-State Anisotropy Data", "", w) + kAB;
               }, "A + B <--> AB", ""});
  k.push_back({"surface binding", [](const fs::path& w, std::vector<std::string>&) {
                 const std::string f = WriteTitrationOfA(w / "surface.surfisotherm", 6, 2e-6, 1e-8, 4, 0, 100, 1e-7);
                 return LoadScript(f, 937, "Data/Load New Surface Binding Equilibrium Data (Flow)", "", w) + kAB;
               }, "A + B <--> AB", ""});
  k.push_back({"SPR competition", [](const fs::path& w, std::vector<std::string>&) {
                 WriteFile(w / "competition.sprsolc",
                           "CALIBRATION\n0.01 2\n0.1 15\n1 60\n10 95\nCOMPETITION_DATA\n"
                           "1 0.1 55\n1 0.3 48\n1 1 30\n1 3 12\n1 10 4\n");
                 return LoadScript((w / "competition.sprsolc").string(), 168,
                                   "Data/Load New Competitive Surface Binding//Solution Equilibrium Data (Flow)", "", w) + kAB;
               }, "A + B <--> AB", ""});
  k.push_back({"sedimentation isotherm", [](const fs::path& w, std::vector<std::string>&) {
                 WriteFile(w / "sw.isotherm",
                           "0.100000 4.100000\n0.300000 4.300000\n1.000000 4.800000\n"
                           "3.000000 5.500000\n10.000000 6.200000\n");
                 return LoadScript((w / "sw.isotherm").string(), 695, "Data/Load New AUC Isotherm Data",
                                   "input 0.73 match \"global vbar\"\n", w) + kAB;
               }, "A + B <--> AB", ""});
  k.push_back({"absorbance velocity", [](const fs::path& w, std::vector<std::string>&) {
                 return WriteVelocityScans(w, 'R', ".RA1", 0.05, 0.8) + kVelocityAnswers + "save \"" +
                        (w / "E.xp").string() + "\"\ncommand 200\n";
               }, "306", ""});
  k.push_back({"fluorescence velocity", [](const fs::path& w, std::vector<std::string>&) {
                 return WriteVelocityScans(w, 'F', ".FI1", 20, 300) + kVelocityAnswers + "save \"" +
                        (w / "E.xp").string() + "\"\ncommand 200\n";
               }, "306", ""});
  k.push_back({"c(s)", [](const fs::path& w, std::vector<std::string>&) {
                 return WriteVelocityScans(w, 'R', ".RA1", 0.05, 0.8) + kVelocityAnswers + "save \"" +
                        (w / "E.xp").string() + "\"\ncommand 200\ncommand 520\n"
                        "dialog 320 405=40 406=0.5 407=15 419=1.2 416=1 413=0.7 press 1\ncommand 212\n";
               }, "320", ""});
  k.push_back({"equilibrium", [](const fs::path& w, std::vector<std::string>&) {
                 return "open " + WriteEquilibriumScan(w) + "\ndialog 693 press 1\ninput 0.73 match \"global vbar\"\nsave \"" +
                        (w / "E.xp").string() + "\"\ncommand 236\n";
               }, "306", ""});
  k.push_back({"multi-wavelength", [](const fs::path& w, std::vector<std::string>&) {
                 return WriteVelocityScans(w, 'R', ".RA1", 0.05, 0.8, 280, "a") + kVelocityAnswers + "save \"" +
                        (w / "E.xp").string() + "\"\ncommand 200\n" +
                        WriteVelocityScans(w, 'R', ".RA2", 0.1, 1.2, 250, "b") +
                        "input 1 match \"every n\"\ndialog 399 press 1\nsave \"" + (w / "F.xp").string() +
                        "\"\ncommand 200\nmessagebox Yes match \"wavelengths correct\"\n"
                        "messagebox Yes match \"standard configuration\"\ncommand 739\n"
                        // its first segment of s on
                        "dialog 787 809=1 601=20 770=1 771=0.5 773=0.3 774=1 776=0 press 1\ncommand 212\n";
               }, "787", "", true,
               "messagebox Yes match \"wavelengths correct\"\nmessagebox Yes match \"standard configuration\"\n"});
  k.push_back({"multi-speed equilibrium", [](const fs::path& w, std::vector<std::string>&) {
                 return "open " + WriteEquilibriumScan(w, 12000, "e1.RA1") + " " + WriteEquilibriumScan(w, 15000, "e2.RA1") +
                        "\ndialog 692 press 1\ninput 0.73 match \"global vbar\"\nsave \"" + (w / "E.xp").string() +
                        "\"\ncommand 514\n";
               }, "306", ""});
  return k;
}

// Runs the program on a script (fresh program folder: the disclaimer first) in `w`; the transcript.
int RunProgram(const fs::path& w, const std::string& name, const std::string& script,
               const std::vector<std::string>& args, std::string& transcript) {
  fs::remove_all(w / ("home-" + name));
  fs::create_directories(w / ("home-" + name));
  // One seed for every program: a fit draws random numbers, so the same fit from the same state
  // ends at the same point only under the same seed.
  WriteFile(w / (name + ".script"), "dialog 302 press 1\nseed 1\nautoack on\n" + script + "quit\n");
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TALVORN_HOME", (w / ("home-" + name)).c_str(), 1);
    if (chdir(w.c_str()) != 0) _exit(126);
    rlimit lim{120, 125};
    setrlimit(RLIMIT_CPU, &lim);
    alarm(600);
    const int fd = open((w / (name + ".txt")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    std::vector<std::string> a = {Program().string(), "--script", (w / (name + ".script")).string()};
    a.insert(a.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  transcript = ReadFile(w / (name + ".txt"));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The text of the last transcript line starting with `key`, up to `end`: the fields of the
// last experiment dialog ("id=value; ..." as shown), the last text put on the clipboard.
std::string LastEvent(const std::string& t, const std::string& key, char end) {
  const size_t at = t.rfind(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  return t.substr(from, t.find(end, from) - from);
}
std::string LastDialogFields(const std::string& t) {
  return LastEvent(t, "\ndialog\tExperimental Parameters\t", '\t');
}
std::string LastClipboard(const std::string& t) { return LastEvent(t, "\nclipboard\t\t", '\n'); }

std::string RunLine(const fs::path& svg) {
  const std::string s = ReadFile(svg);
  const size_t at = s.find(">glob red chisq");
  if (at == std::string::npos) return "none";
  return s.substr(at + 1, s.find('<', at) - at - 1);
}

// The fields of a dialog as the transcript shows them ("id=value; ..."), by id.
std::map<int, std::string> FieldValues(const std::string& fields) {
  std::map<int, std::string> out;
  std::stringstream ss(fields);
  for (std::string item; std::getline(ss, item, ';');) {
    while (!item.empty() && item[0] == ' ') item.erase(0, 1);
    const size_t eq = item.find('=');
    if (eq != std::string::npos) out[std::atoi(item.substr(0, eq).c_str())] = item.substr(eq + 1);
  }
  return out;
}

// One change a user makes before the run, in the experiment dialog ("xp"), the global-parameter
// dialog ("global"), a constraint entered, or a link of two experiments typed in the first's dialog.
struct Change {
  enum Where { Xp, Global, Constraint, Link } where = Xp;
  std::string name;    // as printed: the control and what was done to it
  std::string fields;  // "id=value ..." as typed into the dialog
  std::string script;  // a constraint: the entry's answers and its command
};

// The controls a user can change in a template: shown and not greyed; per id its kind, block and row.
struct Shown {
  plat::ControlKind kind;
  int block, row;
};
std::map<int, Shown> Changeable(const plat::DialogTemplate& t, const std::vector<int>& greyed = {}) {
  std::map<int, Shown> out;
  for (const plat::ControlTemplate& c : t.controls)
    if (c.visible && c.id > 0 && std::find(greyed.begin(), greyed.end(), c.id) == greyed.end() &&
        (c.kind == plat::ControlKind::Edit || c.kind == plat::ControlKind::CheckBox ||
         c.kind == plat::ControlKind::RadioButton))
      out[c.id] = {c.kind, c.block, c.row};
  return out;
}

std::string Number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}

// A number shown in an edit: false for a text.
bool ShownNumber(const std::string& text, double& d) {
  char* end = nullptr;
  d = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(d);
}

// Every change of one dialog: a decimal 1 % below and at twice its value (0.01 where it is 0), a
// whole number one above and at twice it (1 and 2 where it is 0), a check box toggled, each
// radio button not chosen chosen.
void AddChanges(std::vector<Change>& out, Change::Where where, const std::string& prefix,
                const std::map<int, std::string>& values, const std::map<int, Shown>& shown) {
  auto add = [&](int id, const std::string& what, const std::string& typed) {
    out.push_back({where, prefix + std::to_string(id) + what, std::to_string(id) + "=" + typed, ""});
  };
  for (const auto& [id, sh] : shown) {
    const auto v = values.find(id);
    if (v == values.end()) continue;
    const std::string& text = v->second;
    double d = 0;
    if (sh.kind == plat::ControlKind::CheckBox) {
      add(id, "~", text == "1" ? "0" : "1");
    } else if (sh.kind == plat::ControlKind::RadioButton) {
      if (text == "0") add(id, "=1", "1");
    } else if (!ShownNumber(text, d)) {
      continue;
    } else if (text.find_first_of(".eE") != std::string::npos) {
      if (d == 0) {
        add(id, "=0.01", "0.01");
      } else {
        add(id, "*0.99", Number(d * 0.99));
        add(id, "*2", Number(d * 2));
      }
    } else {
      const long n = std::strtol(text.c_str(), nullptr, 10);
      add(id, "+1", std::to_string(n + 1));
      add(id, "*2", std::to_string(n == 0 ? 2 : 2 * n));
    }
  }
}

// A constraint on the first floated global parameter with a value: its box ticked in the
// MINIMUM pass, its range 0.1 % either side of its value. None when no parameter is floated.
bool ConstraintChange(const Kind& k, const std::string& model, const std::map<int, std::string>& values,
                      const std::map<int, Shown>& shown, Change& c) {
  for (const auto& [check, sc] : shown) {
    if (sc.kind != plat::ControlKind::CheckBox || sc.row < 0) continue;
    const auto flag = values.find(check);
    if (flag == values.end() || flag->second != "1") continue;
    for (const auto& [edit, se] : shown) {
      double d = 0;
      const auto v = values.find(edit);
      if (se.kind != plat::ControlKind::Edit || se.row != sc.row || se.block != sc.block || v == values.end() ||
          !ShownNumber(v->second, d) || d == 0)
        continue;
      const std::string dialog = "dialog \"" + model + "\" ", xp = "dialog \"Experimental Parameters\" press 1\n";
      const double lo = d * (d > 0 ? 0.999 : 1.001), hi = d * (d > 0 ? 1.001 : 0.999);
      c.where = Change::Constraint;
      c.name = "constraint" + std::to_string(edit);
      c.script = "messagebox Yes match \"enter MINIMUM\"\n" + dialog + std::to_string(check) + "=1 " +
                 std::to_string(edit) + "=" + Number(lo) + " press 1\n" +
                 (k.several ? "input 0 match \"edit experiment#\"\n" : xp) +
                 "messagebox Yes match \"now enter MAXIMUM\"\n" + dialog + std::to_string(edit) + "=" + Number(hi) +
                 " press 1\n" + (k.several ? "" : xp) + "menu \"Modify/Add New Constraint\"\n";
      return true;
    }
  }
  return false;
}

// The links a kind of two experiments offers in the first one's dialog: each redirect switch
// shown with its number, pointed at the second experiment.
void AddLinks(std::vector<Change>& out, const std::map<int, Shown>& shown) {
  for (const auto& [check, edit] : std::vector<std::pair<int, int>>{{673, 674}, {675, 676}, {677, 678}, {891, 892}})
    if (shown.count(check) && shown.count(edit))
      out.push_back({Change::Link, "link" + std::to_string(check), std::to_string(check) + "=1 " +
                     std::to_string(edit) + "=2", ""});
}

// What the change types, as answers and the command that shows the dialog.
std::string Typing(const Change& c, const std::string& model) {
  switch (c.where) {
    case Change::Xp:
    case Change::Link:
      return "dialog \"Experimental Parameters\" " + c.fields + " press 1\nmenu \"Experiment Parameters\"\n";
    case Change::Global: return "dialog \"" + model + "\" " + c.fields + " press 1\ncommand 212\n";
    case Change::Constraint: return c.script;
  }
  return "";
}

// What each program shows after the Global Run: the table, both dialogs' fields, then the
// Global Fit's line and the distribution.
std::string ShowScript(const std::string& model) {
  return "command 258\ndialog \"Experimental Parameters\" press 2\nmenu \"Experiment Parameters\"\n"
         "dialog \"" + model + "\" press 2\ncommand 212\n";
}
std::string FitScript(const Kind& k, const fs::path& w, const std::string& prefix) {
  // The c(s) fit says first that its kernels' grid is held below what they want (a box of its own).
  const std::string grid = k.model == "320" ? "messagebox OK match \"GRID SIZE\"\n" : "";
  // The multi-wavelength model asks which of its continuous segments to copy (its first, on) and
  // at which wavelength (the first, then no more).
  const std::string segment = k.model == "787" ? "messagebox Yes match \"copy continuous segment 1\"\ninput 1 match \"WL or Chromophore #\"\n"
                                                  "input cancel match \"WL or Chromophore #\"\n"
                                                : "";
  return grid + FitAnswers(k) + "command 215\npicture \"" + (w / (prefix + "fit.svg")).string() +
         "\"\nclipboard -\n" + segment + "command 274\n";
}

// The script after the setup: the configuration "before" saved, the change, the run and what it
// shows, the experiment and the configuration saved, then the fit.
// w: the folder of the configurations and the saved experiment.
std::string FirstScript(const Kind& k, const fs::path& w, const std::string& typing, const std::string& model) {
  return "save \"" + (w / "before.talvorn").string() +
         "\"\nmessagebox No match \"include new copies\"\ncommand 803\n" + typing + FitAnswers(k) +
         "command 213\npicture \"" + (w / "first.svg").string() + "\"\n" + ShowScript(model) +
         "dialog \"Experimental Parameters\" press 1\nsave \"" + (w / "X.xp").string() + "\"\ncommand 524\n"
         "save \"" + (w / "after.talvorn").string() +
         "\"\nmessagebox No match \"include new copies\"\ncommand 803\n"
         "dialog \"Experimental Parameters\" press 2\nmenu \"Experiment Parameters\"\n" + FitScript(k, w, "first");
}

std::string ReopenScript(const Kind& k, const fs::path& w, const std::string& model, const std::string& name) {
  return "dialog \"" + model + "\" press 1\n" + FitAnswers(k) + "command 213\npicture \"" + (w / (name + ".svg")).string() + "\"\n" +
         ShowScript(model) + FitScript(k, w, name);
}

// What a program showed: the fields of both dialogs, the table, the distribution, the two lines.
struct Shows {
  std::string xp, global, table, distribution, run, fit;
};
Shows Read(const std::string& t, const std::string& caption, const fs::path& w, const std::string& name) {
  Shows s;
  s.xp = LastDialogFields(t);
  s.global = LastEvent(t, "\ndialog\t" + caption + "\t", '\t');
  // The table is the copy before the marker "-" the script puts on the clipboard; the
  // distribution what the program put there after it (nothing: the marker).
  const size_t mark = t.rfind("\nclipboard\t\t-\t\n");
  const std::string upto = mark == std::string::npos ? t : t.substr(0, mark + 1);
  s.table = LastClipboard(upto);
  s.distribution = mark == std::string::npos ? "" : LastClipboard(t.substr(mark));
  s.run = RunLine(w / (name + ".svg"));
  s.fit = RunLine(w / (name + "fit.svg"));
  return s;
}

// The columns compared: experiment fields, global fields, table, Global Run, Global Fit, distribution.
constexpr int kColumns = 6;
const char* const kColumnNames[kColumns] = {"xp fields", "global fields", "window", "run", "fit", "distribution"};

struct Outcome {
  std::string first = "ok";  // ok, or why the first program stopped
  std::string col[2][kColumns];  // per reopening: "=", what differs, or "-" where not compared
};

std::string FieldDiff(const std::string& a, const std::string& b) {
  if (a == b) return "=";
  std::stringstream sa(a), sb(b);
  std::string x, y, out;
  while (std::getline(sa, x, ';') && std::getline(sb, y, ';'))
    if (x != y) out += (out.empty() ? "" : ",") + x + "->" + y.substr(y.find('=') + 1);
  return out.empty() ? "differs" : out;
}

// Two Global Fit lines agree where their n is the same and their reduced chi-squares lie within
// 0.1 % of each other: a reopened state differs from the saved one in the last digits the file
// keeps, and a fit started there ends as close as its tolerance lets it.
bool SameFit(const std::string& a, const std::string& b) {
  if (a == b) return true;
  double x = 0, y = 0;
  long n = 0, m = 0;
  if (std::sscanf(a.c_str(), "glob red chisq = %lf (n = %ld)", &x, &n) != 2 ||
      std::sscanf(b.c_str(), "glob red chisq = %lf (n = %ld)", &y, &m) != 2)
    return false;
  return n == m && std::fabs(x - y) <= 1e-3 * std::max(std::fabs(x), std::fabs(y));
}

// One change of one kind (none: nothing changed), in work folder w.
Outcome RunOne(const Kind& k, const Change* change, const std::string& model, const std::string& caption,
               const fs::path& w) {
  Outcome o;
  fs::remove_all(w);
  fs::create_directories(w);
  std::vector<std::string> args;
  const std::string setup = k.setup(w, args);
  const fs::path c = w / k.folder;
  std::string t1;
  const std::string typing = change ? Typing(*change, model) : "";
  const int rc = RunProgram(w, "first", PickFirst(k, setup + FirstScript(k, c, typing, model)), args, t1);
  if (rc != 0 && !fs::exists(c / "after.talvorn")) {
    const size_t at = t1.rfind("script:");
    o.first = at == std::string::npos ? "failed" : "stopped: " + t1.substr(at, 160);
    for (char& ch : o.first)
      if (ch == '\n' || ch == '\t') ch = ' ';
    return o;
  }
  if (change && change->where == Change::Constraint && t1.find("constrained i") == std::string::npos)
    o.first = "no constraint stored";
  const Shows s1 = Read(t1, caption, c, "first");
  // The experiment file reopened in the configuration saved before the change.
  std::string before = ReadFile(c / "before.talvorn");
  for (const std::string& from : {(w / "E.xp").string(), std::string("1 1 xp1.xp")}) {
    const size_t at = before.find(from);
    if (at == std::string::npos) continue;
    before.replace(at, from.size(), from[0] == '1' ? "1 1 X.xp" : (c / "X.xp").string());
    break;
  }
  WriteFile(c / "beforeX.talvorn", before);
  // A change outside the experiment is not in its file: the experiment's reopening is not compared.
  const bool xpOnly = change && (change->where == Change::Global || change->where == Change::Constraint);
  for (int r = 0; r < 2; ++r) {
    std::string* col = o.col[r];
    if (r == 1 && xpOnly) {
      for (int i = 0; i < kColumns; ++i) col[i] = "-";
      continue;
    }
    std::string t2;
    const std::string name = r == 0 ? "config" : "xp";
    const int rc2 = RunProgram(w, name, PickFirst(k, k.reopen + ReopenScript(k, c, model, name)),
                               {(c / (r == 0 ? "after.talvorn" : "beforeX.talvorn")).string()}, t2);
    if (rc2 != 0 && RunLine(c / (name + ".svg")) == "none") {
      for (int i = 0; i < kColumns; ++i) col[i] = "reopen failed";
      continue;
    }
    const Shows s2 = Read(t2, caption, c, name);
    col[0] = FieldDiff(s1.xp, s2.xp);
    col[1] = FieldDiff(s1.global, s2.global);
    col[2] = s1.table == s2.table ? "=" : "differs";
    col[3] = s1.run == s2.run ? "=" : s1.run + " -> " + s2.run;
    col[4] = SameFit(s1.fit, s2.fit) ? "=" : s1.fit + " -> " + s2.fit;
    col[5] = s1.distribution == s2.distribution ? "=" : "differs";
    if (rc != 0) col[4] = "first fit stopped";
    // A question at the fit of both programs is the fit's, not the file's: said as such.
    if (rc2 != 0) col[4] = rc != 0 ? "both fits stopped" : "reopened fit stopped";
  }
  return o;
}

// The template of the model's dialog, found by its id or, for a caption several templates
// share, by the one the program shows: each tried in a program of its own. The fields as shown.
bool FindModelTemplate(const Kind& k, const fs::path& w, plat::DialogTemplate& found, std::string& answer,
                       std::string& fields) {
  std::vector<std::pair<std::string, plat::DialogTemplate>> tries;
  if (k.model == "787") tries.push_back({"787", MultiWLDialogTemplate(2)});
  else if (std::isdigit(static_cast<unsigned char>(k.model[0])))
    tries.push_back({k.model, GlobalParamsTemplate(std::atoi(k.model.c_str()))});
  else
    for (int id : GlobalParamsTemplateIds())
      if (const plat::DialogTemplate t = GlobalParamsTemplate(id); t.caption == k.model)
        tries.push_back({std::to_string(id), t});
  for (const auto& [id, t] : tries) {
    fs::remove_all(w);
    fs::create_directories(w);
    std::vector<std::string> args;
    std::string tr;
    const std::string script = k.setup(w, args) + "dialog \"" + id + "\" press 2\ncommand 212\n";
    if (RunProgram(w, "model", script, args, tr) != 0) continue;
    found = t;
    answer = id;
    fields = LastEvent(tr, "\ndialog\t" + t.caption + "\t", '\t');
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int jobs = 3;
  std::set<std::string> only;
  fs::path out = fs::current_path() / "reopen-sweep";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string o = argv[i], v = argv[i + 1];
    if (o == "-j") jobs = std::max(1, std::atoi(v.c_str()));
    else if (o == "-o") out = fs::absolute(v);
    else if (o == "-k") {
      std::stringstream ss(v);
      for (std::string w; std::getline(ss, w, ',');) only.insert(w);
    }
  }
  if (!fs::exists(Program())) {
    std::cerr << "no program at " << Program() << "\n";
    return 1;
  }
  const std::vector<Kind> kinds = Kinds();
  struct Job {
    const Kind* kind;
    bool changed;
    Change change;
    std::string model, caption;  // the model dialog's answer (its id) and caption
    fs::path work;
  };
  // The fields of each kind's dialogs, from runs that change nothing.
  std::vector<Job> queue;
  for (const Kind& k : kinds) {
    if (!only.empty() && !only.count(k.name)) continue;
    const fs::path w = out / k.name / "probe";
    fs::remove_all(w);
    fs::create_directories(w);
    std::vector<std::string> args;
    std::string t;
    const int rc = RunProgram(w, "probe", PickFirst(k, k.setup(w, args) + "dialog \"Experimental Parameters\" press 2\n"
                                                                       "menu \"Experiment Parameters\"\n"), args, t);
    std::vector<Change> changes;
    const auto xpShown = Changeable(XPDialogTemplate(XpTemplate(k)), XPDialogDisabledControls(XpTemplate(k)));
    AddChanges(changes, Change::Xp, "", FieldValues(LastDialogFields(t)), xpShown);
    const size_t xp = changes.size();
    plat::DialogTemplate model;
    std::string answer = k.model, gfields;
    if (FindModelTemplate(k, out / k.name / "model", model, answer, gfields)) {
      const auto shown = Changeable(model);
      const auto values = FieldValues(gfields);
      AddChanges(changes, Change::Global, "g", values, shown);
      Change c;
      if (ConstraintChange(k, answer, values, shown, c)) changes.push_back(c);
    }
    const size_t global = changes.size() - xp;
    if (k.several) AddLinks(changes, xpShown);
    std::printf("%s: %zu changes in the experiment dialog, %zu in the global one (template %s)%s%s\n", k.name.c_str(),
                xp, global, answer.c_str(), model.caption.empty() ? " (its model dialog not found)" : "",
                rc ? " (the probe stopped)" : "");
    queue.push_back({&k, false, {}, answer, model.caption, out / k.name / "none"});
    for (const Change& c : changes) {
      std::string dir = c.name;
      for (char& ch : dir)
        if (ch == '*' || ch == '~' || ch == '=' || ch == '+') ch = '_';
      queue.push_back({&k, true, c, answer, model.caption, out / k.name / dir});
    }
  }
  std::fflush(stdout);
  std::map<pid_t, Job> running;
  struct Tally {
    int tried = 0, first = 0, equal[2][kColumns] = {}, compared[2] = {};
    std::string stopped, differ[2];
  };
  std::map<std::string, Tally> tally;
  size_t next = 0;
  while (next < queue.size() || !running.empty()) {
    while (next < queue.size() && static_cast<int>(running.size()) < jobs) {
      const Job j = queue[next++];
      std::cout.flush();
      const pid_t pid = fork();
      if (pid == 0) {
        const Outcome o = RunOne(*j.kind, j.changed ? &j.change : nullptr, j.model, j.caption, j.work);
        {
          std::ofstream r(j.work / "outcome");
          r << o.first << "\n";
          for (int s = 0; s < 2; ++s)
            for (int i = 0; i < kColumns; ++i) r << o.col[s][i] << "\n";
        }
        _exit(0);
      }
      running[pid] = j;
    }
    int status = 0;
    const pid_t pid = wait(&status);
    if (pid < 0) break;
    const Job j = running[pid];
    running.erase(pid);
    std::ifstream r(j.work / "outcome");
    Outcome o;
    std::getline(r, o.first);
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < kColumns; ++i) std::getline(r, o.col[s][i]);
    Tally& t = tally[j.kind->name];
    ++t.tried;
    const std::string name = j.changed ? j.change.name : "(none)";
    if (o.first != "ok" && o.col[0][0].empty()) {
      t.stopped += " " + name;
      std::printf("%-22s %-14s %s\n", j.kind->name.c_str(), name.c_str(), o.first.c_str());
      continue;
    }
    if (o.first != "ok") t.stopped += " " + name + "(" + o.first + ")";
    ++t.first;
    for (int s = 0; s < 2; ++s) {
      if (o.col[s][0] == "-") continue;
      ++t.compared[s];
      bool same = true;
      std::string line;
      for (int i = 0; i < kColumns; ++i) {
        t.equal[s][i] += o.col[s][i] == "=";
        same = same && o.col[s][i] == "=";
        line += std::string(i ? " | " : "") + kColumnNames[i] + " " + o.col[s][i];
      }
      if (!same) t.differ[s] += " " + name;
      std::printf("%-22s %-14s %-6s %s\n", j.kind->name.c_str(), name.c_str(), s == 0 ? "config" : "xp", line.c_str());
    }
    std::fflush(stdout);
  }
  std::printf("\n| kind | saved as | runs | saved | compared |");
  for (const char* c : kColumnNames) std::printf(" %s equal |", c);
  std::printf("\n|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& [name, t] : tally)
    for (int s = 0; s < 2; ++s) {
      std::printf("| %s | %s | %d | %d | %d |", name.c_str(), s == 0 ? "configuration" : "experiment", t.tried, t.first,
                  t.compared[s]);
      for (int i = 0; i < kColumns; ++i) std::printf(" %d |", t.equal[s][i]);
      std::printf("\n");
    }
  for (const auto& [name, t] : tally) {
    if (!t.stopped.empty()) std::printf("%s: the first program stopped at:%s\n", name.c_str(), t.stopped.c_str());
    for (int s = 0; s < 2; ++s)
      if (!t.differ[s].empty())
        std::printf("%s (%s): differs at:%s\n", name.c_str(), s == 0 ? "configuration" : "experiment",
                    t.differ[s].c_str());
  }
  return 0;
}
