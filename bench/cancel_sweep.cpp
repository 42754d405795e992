// The window's cancel paths: every command of the command table, in a few states of the
// program (nothing loaded, the example analysis loaded, an ITC titration loaded and fitted),
// is run once for each question it asks that can be cancelled, accepting the questions before
// it and cancelling that one and every one after it (a Cancel button, No where a box has only
// Yes and No). Each run is a child process of its own, on a fresh copy of the example, under a
// limit of processor seconds. A run is classed:
//   ends      the chain ended after the Cancel
//   crashed   the child ended on a signal other than the limit's
//   loop      more than kBound questions after the Cancel (or kBound accepted before it)
//   past-cap  still computing at the limit (a command that computes, not a chain)
//   quit      the command ended the program (Exit)
// and, for a Cancel at the first question, whether the state changed: the configuration and
// parameter file the program writes, the loaded data, and the reduced chi-square of a Global Run
// (in the states with data), before the command and after the Cancel.
//
//   build/cancel_sweep [-j N] [-c CPU_SECONDS] [-s STATE[,STATE]] [-f ID[,ID]] [-o DIR] [-g 0]
// (-g 0: no Global Runs, the configuration and the data only)
// Not part of CI (some 30 processor-minutes). Prints one line per run and the table.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "platform/headless/headless.h"
#include "platform/script/script.h"
#include "shell/entry.h"

namespace fs = std::filesystem;
using plat::headless::Answer;
using plat::headless::Event;


namespace {

constexpr int kBound = 25;        // questions after a Cancel (or accepted before it) that make a loop
constexpr int kDeepest = 10;      // the deepest question cancelled
const std::string kArmed = "CANCEL-SWEEP-ARMED";
const std::string kDone = "CANCEL-SWEEP-DONE";

struct Command {
  int id;
  std::string text;
};

std::vector<Command> ReadCommands(const fs::path& def) {
  std::vector<Command> out;
  std::ifstream in(def);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("TALVORN_COMMAND(", 0) != 0) continue;
    Command c;
    c.id = std::atoi(line.c_str() + 16);
    const size_t q = line.find('"');
    c.text = q == std::string::npos ? "" : line.substr(q + 1, line.rfind('"') - q - 1);
    const size_t tab = c.text.find("\\t");
    if (tab != std::string::npos) c.text.resize(tab);
    out.push_back(c);
  }
  return out;
}

fs::path SourceDir() {
  if (const char* s = std::getenv("TALVORN_SOURCE")) return s;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// A titration of 20 injections of 10 µl (100 µM into 10 µM) with single-site heats.
void WriteTitration(const fs::path& path) {
  const int n = 20;
  const double V = kITCTableCellVolume;
  std::vector<float> ratio(n + 1), heat(n + 1), vol(n + 1, 10.0f), syr(n + 2), cell(n + 2);
  for (int k = 1; k <= n + 1; ++k) {
    const double f = std::exp(-10.0 * (k - 1) / V);  // the cell's dilution by overflow
    cell[k] = static_cast<float>(10.0 * f);
    syr[k] = static_cast<float>(100.0 * (1 - f));
  }
  for (int i = 1; i <= n; ++i) {
    ratio[i] = syr[i + 1] / cell[i + 1];
    heat[i] = static_cast<float>(-10.0 / (1 + std::exp(4.0 * (ratio[i] - 1.0))) - 0.3);
  }
  WriteITCDatFile(path.c_str(), n, ratio.data(), heat.data(), vol.data(), syr.data(), cell.data());
}

// The script that brings the program into a state (every question on the way is accepted).
std::string StateScript(const std::string& state, const fs::path& work) {
  if (state == "itc") {
    const std::string table = (work / "titration.dat").string();
    return "command 267\nopen \"" + table + "\"\ndialog 893 press 1\ninput 100\nsave \"" + table +
           ".xp\"\ncommand 905\n"
           "dialog \"A + B <--> AB\" 428=5.5 425=1 908=-8 909=1 press 1\ncommand 212\ncommand 215\n";
  }
  return "";
}

struct ChainResult {
  bool reached = false;  // the chain asked its K-th cancellable question
  int asked = 0, afterCancel = 0, acceptedBefore = 0;
  std::string cancelled, after;  // the question cancelled; the last one after it
};

std::string Oneline(std::string t, size_t cut = 90) {
  for (char& c : t)
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  return t.size() > cut ? t.substr(0, cut) : t;
}

// The answers: accept (OK, Yes, the suggested text, a file) or cancel (Cancel, No, OK).
Answer Accept(Answer::Kind kind, const Event& q, const fs::path& work, int n) {
  Answer a;
  a.kind = kind;
  switch (kind) {
    case Answer::Kind::MessageBox: {
      const unsigned t = q.style & plat::MB_TYPEMASK;
      a.button = t == plat::MB_YESNO || t == plat::MB_YESNOCANCEL ? plat::IDYES
                 : t == plat::MB_RETRYCANCEL                       ? plat::IDRETRY
                 : t == plat::MB_ABORTRETRYIGNORE                  ? plat::IDIGNORE
                                                                   : plat::IDOK;
      break;
    }
    case Answer::Kind::Input:
      a.texts = {q.answer.empty() ? "1" : q.answer};
      break;
    case Answer::Kind::OpenFile:
      a.texts = {(work / "example" / "xp1.xp").string()};
      break;
    case Answer::Kind::SaveFile: {
      std::string ext = fs::path(q.text).extension().string();
      a.texts = {(work / ("saved" + std::to_string(n) + (ext.empty() ? ".txt" : ext))).string()};
      break;
    }
    case Answer::Kind::Dialog:
      a.buttons = {plat::IDOK};
      break;
  }
  return a;
}

bool Cancellable(Answer::Kind kind, const Event& q) {
  if (kind != Answer::Kind::MessageBox) return true;
  const unsigned t = q.style & plat::MB_TYPEMASK;
  return t != plat::MB_OK;
}

Answer Cancel(Answer::Kind kind, const Event& q) {
  Answer a;
  a.kind = kind;
  switch (kind) {
    case Answer::Kind::MessageBox: {
      const unsigned t = q.style & plat::MB_TYPEMASK;
      a.button = t == plat::MB_OK ? plat::IDOK : t == plat::MB_YESNO ? plat::IDNO : plat::IDCANCEL;
      break;
    }
    case Answer::Kind::Input:
      a.button = plat::IDCANCEL;
      break;
    case Answer::Kind::OpenFile:
    case Answer::Kind::SaveFile:
      break;  // no path: Cancel
    case Answer::Kind::Dialog:
      a.buttons = {plat::IDCANCEL};
      break;
  }
  return a;
}

const char* KindName(Answer::Kind k) {
  switch (k) {
    case Answer::Kind::MessageBox: return "box";
    case Answer::Kind::Input: return "input";
    case Answer::Kind::OpenFile: return "open";
    case Answer::Kind::SaveFile: return "save";
    case Answer::Kind::Dialog: return "dialog";
  }
  return "?";
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The state the program holds: its configuration and parameter file as it writes them (the
// temporary names taken out), and a digest of the loaded data.
std::string StateOf(const std::vector<Event>& t, size_t from) {
  std::string path;
  for (size_t i = from; i < t.size(); ++i)
    if (t[i].kind == "clipboard" && t[i].text.find(".talvorn\n") != std::string::npos)
      path = t[i].text.substr(0, t[i].text.find('\n'));
  std::string s;
  if (!path.empty()) {
    const std::string stem = fs::path(path).stem().string();
    for (const char* ext : {"", "_PAR"}) {
      std::string text = ReadFile(path + ext);
      for (size_t at; (at = text.find(stem)) != std::string::npos;) text.replace(at, stem.size(), "TMP");
      s += text;
    }
  }
  double digest = 0;
  int points = 0;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    const CExperiment* e = ppAllExperiments[x];
    if (!e || !e->NDAT || !e->ppAData) continue;
    for (int f = 1; f <= e->NFILES; ++f)
      for (int i = 1; e->ppAData[f] && i <= e->NDAT[f]; ++i, ++points)
        digest += (x * 7 + f * 3 + i % 11) * (double)e->ppAData[f][i] + (e->ppRData && e->ppRData[f] ? e->ppRData[f][i] : 0);
  }
  char buf[80];
  std::snprintf(buf, sizeof buf, "\ndata %d points, digest %.9g\n", points, digest);
  return s + buf;
}

std::string ChiSquareOf(const std::vector<Event>& t, size_t from, const fs::path& svg) {
  (void)t, (void)from;
  const std::string s = ReadFile(svg);
  const size_t at = s.find("glob red chisq");
  if (at == std::string::npos) return "none";
  return s.substr(at, s.find('<', at) - at);
}

// The phase of the script: 0 making the state, 1 the command, 2 reading the state again; told by
// the last marker the script put on the clipboard.
int PhaseOf(const std::vector<Event>& t) {
  for (size_t i = t.size(); i-- > 0;)
    if (t[i].kind == "clipboard" && (t[i].text == kArmed || t[i].text == kDone)) return t[i].text == kArmed ? 1 : 2;
  return 0;
}

// One chain, in this (child) process: the state is made, the command run with its K-th
// cancellable question cancelled; writes the result line to work/result.
int RunChain(const std::string& state, const Command& cmd, int K, const fs::path& work, bool check, bool globalRun) {
  auto& b = plat::headless::defaultBackend();
  RegisterTalvornMainWindow();
  ChainResult r;
  int cancellable = 0, answers = 0;
  bool cancelled = false;
  b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
    ++answers;
    const int phase = PhaseOf(b.transcript());
    if (phase != 1) {
      if (answers > 200) return std::nullopt;
      return Accept(kind, q, work, answers);
    }
    ++r.asked;
    const std::string what = std::string(KindName(kind)) + " \"" + Oneline(q.caption, 40) + "\": " + Oneline(q.text);
    if (cancelled) {
      r.after = what;
      if (++r.afterCancel > kBound) return std::nullopt;
      return Cancel(kind, q);
    }
    if (Cancellable(kind, q) && ++cancellable == K) {
      cancelled = r.reached = true;
      r.cancelled = what;
      return Cancel(kind, q);
    }
    if (++r.acceptedBefore > kBound) return std::nullopt;
    return Accept(kind, q, work, answers);
  });
  std::ostringstream out, err;
  std::vector<std::string> files;
  const bool data = state != "empty";
  if (state == "example") files.push_back((work / "example" / "twospecies.talvorn").string());
  const fs::path svgBefore = work / "before.svg", svgAfter = work / "after.svg";
  const bool run = check && data && globalRun;
  std::string script = "dialog 302 press 1\nautoack on\n" + StateScript(state, work);
  if (check) script += "command 964\n" + std::string(run ? "command 213\npicture " + svgBefore.string() + "\n" : "");
  script += "clipboard " + std::string(kArmed) + "\ncommand " + std::to_string(cmd.id) + "\nclipboard " + kDone + "\n";
  if (check) script += "command 964\n" + std::string(run ? "command 213\npicture " + svgAfter.string() + "\n" : "");
  const int rc = plat::script::RunScript(script, "chain", files, out, err);
  std::ofstream(work / "script") << script;
  std::ofstream(work / "transcript.txt") << out.str() << err.str();
  const std::vector<Event> t = b.transcript();
  size_t armed = t.size(), done = t.size();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].kind == "clipboard" && t[i].text == kArmed) armed = i;
    else if (t[i].kind == "clipboard" && t[i].text == kDone) done = i;
  std::ofstream rep(work / "result");
  if (armed == t.size()) {
    rep << "state-failed " << Oneline(err.str(), 300) << "\n";
    return 0;
  }
  const bool quit = b.quitRequested() && done == t.size();
  std::string verdict = quit ? "quit" : done < t.size() ? "ends" : "";
  if (verdict.empty()) {
    const std::string e = err.str();
    verdict = e.find("unexpected") == std::string::npos ? "failed " + Oneline(e, 200)
              : r.reached                                ? "loop"
              : r.acceptedBefore > kBound                ? "accept-loop"
                                                         : "failed " + Oneline(e, 200);
  }
  std::string changed = "-";
  if (check && r.reached && verdict == "ends") {
    std::vector<Event> head(t.begin(), t.begin() + static_cast<long>(armed));
    const std::string before = StateOf(head, 0), after = StateOf(t, done);
    changed = after == before ? "same" : "CHANGED";
    if (run && ChiSquareOf({}, 0, svgBefore) != ChiSquareOf({}, 0, svgAfter)) changed = "CHANGED";
    if (changed == "CHANGED") {
      std::ofstream(work / "state.before") << before << (run ? ChiSquareOf({}, 0, svgBefore) : "") << "\n";
      std::ofstream(work / "state.after") << after << (run ? ChiSquareOf({}, 0, svgAfter) : "") << "\n";
    }
  }
  rep << (r.reached ? "reached" : "unreached") << "\t" << verdict << "\t" << changed << "\t" << r.asked << "\t"
      << r.cancelled << "\t" << r.after << "\n";
  return 0;
}

struct Row {
  std::string state;
  Command cmd;
  int K;
  std::string verdict, changed, cancelled, after;
  double cpu = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int jobs = 3, cap = 20;
  bool globalRun = true;
  std::set<std::string> states = {"empty", "example", "itc"};
  std::set<int> only;
  fs::path out = fs::current_path() / "cancel-sweep";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string o = argv[i], v = argv[i + 1];
    if (o == "-j") jobs = std::max(1, std::atoi(v.c_str()));
    else if (o == "-c") cap = std::atoi(v.c_str());
    else if (o == "-o") out = fs::absolute(v);
    else if (o == "-g") globalRun = v != "0";
    else if (o == "-s" || o == "-f") {
      std::stringstream ss(v);
      if (o == "-s") states.clear();
      for (std::string w; std::getline(ss, w, ',');) {
        if (o == "-s") states.insert(w);
        else only.insert(std::atoi(w.c_str()));
      }
    }
  }
  const fs::path src = SourceDir();
  std::vector<Command> commands = ReadCommands(src / "src/resources/commands.def");
  if (commands.empty()) {
    std::cerr << "no commands in " << (src / "src/resources/commands.def") << " (TALVORN_SOURCE names the tree)\n";
    return 1;
  }
  fs::create_directories(out);
  struct Job {
    std::string state;
    Command cmd;
    int K;
    fs::path work;
  };
  std::map<pid_t, Job> running;
  std::vector<Row> rows;
  // Each command's chains are run one after another (the next K only when the last reached its
  // question); the commands and states side by side.
  std::vector<Job> queue;
  for (const std::string& s : {std::string("empty"), std::string("example"), std::string("itc")}) {
    if (!states.count(s)) continue;
    for (const Command& c : commands)
      if (only.empty() || only.count(c.id)) queue.push_back({s, c, 1, out / s / std::to_string(c.id) / "1"});
  }
  auto start = [&](Job j) {
    fs::remove_all(j.work);
    fs::create_directories(j.work / "home");
    fs::copy(src / "examples/two-species", j.work / "example", fs::copy_options::recursive);
    if (j.state == "itc") WriteTitration(j.work / "titration.dat");
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("TALVORN_HOME", (j.work / "home").c_str(), 1);
      if (chdir((j.work / "example").c_str()) != 0) _exit(126);
      rlimit lim{static_cast<rlim_t>(cap), static_cast<rlim_t>(cap + 5)};
      setrlimit(RLIMIT_CPU, &lim);
      alarm(static_cast<unsigned>(cap * 20));  // a chain waiting on nothing
      const int fd = open((j.work / "transcript").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      _exit(RunChain(j.state, j.cmd, j.K, j.work, j.K == 1, globalRun));
    }
    running[pid] = j;
  };
  size_t next = 0;
  std::map<std::string, int> count;
  while (next < queue.size() || !running.empty()) {
    while (next < queue.size() && static_cast<int>(running.size()) < jobs) start(queue[next++]);
    int status = 0;
    rusage use{};
    const pid_t pid = wait4(-1, &status, 0, &use);
    if (pid < 0) break;
    Job j = running[pid];
    running.erase(pid);
    Row r{j.state, j.cmd, j.K, "", "-", "", "", use.ru_utime.tv_sec + use.ru_stime.tv_sec + 1e-6 * (use.ru_utime.tv_usec + use.ru_stime.tv_usec)};
    std::string line = ReadFile(j.work / "result");
    bool reached = true;
    if (WIFSIGNALED(status)) {
      const int sig = WTERMSIG(status);
      r.verdict = sig == SIGXCPU || sig == SIGKILL ? "past-cap" : sig == SIGALRM ? "hung" : "crashed (signal " + std::to_string(sig) + ")";
    } else if (line.rfind("state-failed", 0) == 0) {
      r.verdict = "state-failed";
      r.cancelled = Oneline(line.substr(13), 120);
      reached = false;
    } else {
      std::vector<std::string> f;
      std::stringstream ss(line);
      for (std::string w; std::getline(ss, w, '\t');) f.push_back(w);
      f.resize(6);
      reached = f[0] == "reached";
      r.verdict = f[1], r.changed = f[2], r.cancelled = f[4], r.after = f[5];
      while (!r.after.empty() && r.after.back() == '\n') r.after.pop_back();
      if (!reached && j.K > 1 && r.verdict == "ends") {
        fs::remove_all(j.work);
        continue;  // no question left to cancel
      }
      if (!reached) r.verdict = "no question (" + r.verdict + ")";
    }
    if (reached && r.verdict == "ends" && j.K < kDeepest)
      queue.push_back({j.state, j.cmd, j.K + 1, out / j.state / std::to_string(j.cmd.id) / std::to_string(j.K + 1)});
    const std::string cls = r.verdict.substr(0, r.verdict.find(' '));
    count[cls]++;
    if (r.changed == "CHANGED") count["changed"]++;
    std::printf("%-8s %5d %-40.40s K=%d %6.1fs  %-10s %-7s %s%s%s\n", j.state.c_str(), j.cmd.id, j.cmd.text.c_str(),
                j.K, r.cpu, r.verdict.c_str(), r.changed.c_str(), r.cancelled.c_str(),
                r.after.empty() ? "" : "  | last after: ", r.after.c_str());
    std::fflush(stdout);
    rows.push_back(r);
  }
  std::printf("\nruns %zu:", rows.size());
  for (auto& [k, v] : count) std::printf(" %s %d", k.c_str(), v);
  std::printf("\n");
  return 0;
}
