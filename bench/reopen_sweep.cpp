// Save, then reopen: for every kind of experiment, each number its experiment dialog lets a user
// type is changed from the file's value (one field per run), the analysis run and saved, then
// reopened in a new program, as a configuration and as an experiment file. A run is:
//   first    the kind is loaded (the example's velocity experiment from its configuration), its
//            model set, the configuration saved as it stands ("before"); the field typed in the
//            experiment dialog; a Global Run (its result line), the data table of the fit window
//            (Copy Data Table), the dialog's fields; then Save Experiment and Save Configuration
//   config   the configuration saved last, opened in a new program: the same Global Run, table
//            and fields
//   xp       the configuration "before" with its experiment replaced by the saved experiment file,
//            opened in a new program: the same again
// A reopened run agrees where its fields (every field of the experiment dialog), its table (every
// point of the fit window) and its Global Run line (reduced chi-square and n) are those of the
// first. A field the dialog refuses, or whose value asks a question, is counted as such.
//
//   build/reopen_sweep [-j N] [-k KIND[,KIND]] [-o DIR]
// Not part of CI (some 3 processor-minutes). Prints one line per field and the table.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
  WriteFile(w / (name + ".script"), "dialog 302 press 1\nautoack on\n" + script + "quit\n");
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

// The numbers a user types: the fields shown with a decimal point or an exponent.
std::vector<std::pair<std::string, double>> TypedFields(const std::string& fields) {
  std::vector<std::pair<std::string, double>> out;
  std::stringstream ss(fields);
  for (std::string item; std::getline(ss, item, ';');) {
    while (!item.empty() && item[0] == ' ') item.erase(0, 1);
    const size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    const std::string id = item.substr(0, eq), v = item.substr(eq + 1);
    if (v.find_first_of(".eE") == std::string::npos) continue;
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0' || !std::isfinite(d)) continue;
    out.push_back({id, d});
  }
  return out;
}

// The script after the setup: the configuration "before" saved, the field typed, the run and
// what it shows, then the experiment and the configuration saved.
// w: the folder of the configurations and the saved experiment.
std::string FirstScript(const fs::path& w, const std::string& field, double value) {
  char typed[64] = "";
  if (!field.empty()) std::snprintf(typed, sizeof typed, " %s=%.6g", field.c_str(), value);
  return "save \"" + (w / "before.talvorn").string() +
         "\"\nmessagebox No match \"include new copies\"\ncommand 803\n"
         "dialog \"Experimental Parameters\"" + typed + " press 1\nmenu \"Experiment Parameters\"\n"
         "command 213\npicture \"" + (w / "first.svg").string() + "\"\ncommand 258\n"
         "dialog \"Experimental Parameters\" press 2\nmenu \"Experiment Parameters\"\n"
         "dialog \"Experimental Parameters\" press 1\nsave \"" + (w / "X.xp").string() + "\"\ncommand 524\n"
         "save \"" + (w / "after.talvorn").string() +
         "\"\nmessagebox No match \"include new copies\"\ncommand 803\n"
         "dialog \"Experimental Parameters\" press 2\nmenu \"Experiment Parameters\"\n";
}

std::string ReopenScript(const fs::path& w, const std::string& model, const std::string& svg) {
  return "dialog \"" + model + "\" press 1\ncommand 213\npicture \"" + (w / svg).string() +
         "\"\ncommand 258\ndialog \"Experimental Parameters\" press 2\nmenu \"Experiment Parameters\"\n";
}

struct Outcome {
  std::string first = "ok";      // ok, or why the first program stopped
  std::string fields[2], window[2], chisq[2];  // per reopening: "=" or what differs
};

// One field of one kind (empty: nothing typed), in work folder w.
Outcome RunOne(const Kind& k, const std::string& field, double value, const fs::path& w) {
  Outcome o;
  fs::remove_all(w);
  fs::create_directories(w);
  std::vector<std::string> args;
  const std::string setup = k.setup(w, args);
  const fs::path c = w / k.folder;
  std::string t1;
  if (RunProgram(w, "first", PickFirst(k, setup + FirstScript(c, field, value)), args, t1) != 0) {
    const size_t at = t1.rfind("script:");
    o.first = at == std::string::npos ? "failed" : "stopped: " + t1.substr(at, 120);
    for (char& c : o.first)
      if (c == '\n' || c == '\t') c = ' ';
    return o;
  }
  const std::string f1 = LastDialogFields(t1), c1 = LastClipboard(t1), r1 = RunLine(c / "first.svg");
  // The experiment file reopened in the configuration saved before the change.
  std::string before = ReadFile(c / "before.talvorn");
  for (const std::string& from : {(w / "E.xp").string(), std::string("1 1 xp1.xp")}) {
    const size_t at = before.find(from);
    if (at == std::string::npos) continue;
    before.replace(at, from.size(), from[0] == '1' ? "1 1 X.xp" : (c / "X.xp").string());
    break;
  }
  WriteFile(c / "beforeX.talvorn", before);
  for (int s = 0; s < 2; ++s) {
    std::string t2;
    const std::string svg = s == 0 ? "config.svg" : "xp.svg";
    const int rc = RunProgram(w, s == 0 ? "config" : "xp", PickFirst(k, k.reopen + ReopenScript(c, k.model, svg)),
                              {(c / (s == 0 ? "after.talvorn" : "beforeX.talvorn")).string()}, t2);
    if (rc != 0) {
      o.fields[s] = o.window[s] = o.chisq[s] = "reopen failed";
      continue;
    }
    const std::string f2 = LastDialogFields(t2), c2 = LastClipboard(t2), r2 = RunLine(c / svg);
    auto diff = [](const std::string& a, const std::string& b) -> std::string {
      if (a == b) return "=";
      std::stringstream sa(a), sb(b);
      std::string x, y, out;
      while (std::getline(sa, x, ';') && std::getline(sb, y, ';'))
        if (x != y) out += (out.empty() ? "" : ",") + x + "->" + y.substr(y.find('=') + 1);
      return out.empty() ? "differs" : out;
    };
    o.fields[s] = diff(f1, f2);
    o.window[s] = c1 == c2 ? "=" : "differs";
    o.chisq[s] = r1 == r2 ? "=" : r1 + " -> " + r2;
  }
  return o;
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
    std::string field;
    double value;
    fs::path work;
  };
  // The fields of each kind's dialog, from a run that types nothing.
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
    const auto fields = TypedFields(LastDialogFields(t));
    std::printf("%s: %zu typed fields%s\n", k.name.c_str(), fields.size(), rc ? " (the probe stopped)" : "");
    queue.push_back({&k, "", 0.0, out / k.name / "none"});
    for (const auto& [id, v] : fields)
      queue.push_back({&k, id, v != 0.0 ? v * 0.99 : 0.01, out / k.name / id});
  }
  std::fflush(stdout);
  std::map<pid_t, Job> running;
  struct Tally {
    int tried = 0, first = 0, fields[2] = {}, window[2] = {}, chisq[2] = {};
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
        const Outcome o = RunOne(*j.kind, j.field, j.value, j.work);
        {
          std::ofstream r(j.work / "outcome");
          r << o.first << "\n";
          for (int s = 0; s < 2; ++s) r << o.fields[s] << "\n" << o.window[s] << "\n" << o.chisq[s] << "\n";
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
    for (int s = 0; s < 2; ++s) {
      std::getline(r, o.fields[s]);
      std::getline(r, o.window[s]);
      std::getline(r, o.chisq[s]);
    }
    Tally& t = tally[j.kind->name];
    ++t.tried;
    const std::string name = j.field.empty() ? "(none)" : j.field;
    if (o.first != "ok") {
      t.stopped += " " + name;
      std::printf("%-22s %-6s %s\n", j.kind->name.c_str(), name.c_str(), o.first.c_str());
      continue;
    }
    ++t.first;
    for (int s = 0; s < 2; ++s) {
      t.fields[s] += o.fields[s] == "=";
      t.window[s] += o.window[s] == "=";
      t.chisq[s] += o.chisq[s] == "=";
      if (o.fields[s] != "=" || o.window[s] != "=" || o.chisq[s] != "=") t.differ[s] += " " + name;
      std::printf("%-22s %-6s %-6s fields %s | window %s | run %s\n", j.kind->name.c_str(), name.c_str(),
                  s == 0 ? "config" : "xp", o.fields[s].c_str(), o.window[s].c_str(), o.chisq[s].c_str());
    }
    std::fflush(stdout);
  }
  std::printf("\n| kind | saved as | runs | saved | fields equal | window equal | chi-square equal |\n"
              "|---|---|---|---|---|---|---|\n");
  for (const auto& [name, t] : tally)
    for (int s = 0; s < 2; ++s)
      std::printf("| %s | %s | %d | %d | %d | %d | %d |\n", name.c_str(), s == 0 ? "configuration" : "experiment",
                  t.tried, t.first, t.fields[s], t.window[s],
                  t.chisq[s]);
  for (const auto& [name, t] : tally) {
    if (!t.stopped.empty()) std::printf("%s: the first program stopped at:%s\n", name.c_str(), t.stopped.c_str());
    for (int s = 0; s < 2; ++s)
      if (!t.differ[s].empty())
        std::printf("%s (%s): differs at:%s\n", name.c_str(), s == 0 ? "configuration" : "experiment",
                    t.differ[s].c_str());
  }
  return 0;
}
