// The state sweep: every command of the command table, from a few states of the program
// (nothing loaded; the example fitted; an ITC titration fitted; a c(s) of the example fitted; a
// DLS data set fitted; the example fitted under a constraint stored; two experiments with a
// linked concentration fitted), down every answer path:
//   suggested   each question's suggestion taken (OK, Yes, the text suggested)
//   typed       every dialog answered with its fields typed away from what they show (numbers
//               times 1.01, integers plus 1; or numbers and integers times 2; check boxes
//               toggled, radio choices and list choices moved on) and every number prompt alike
//   Cancel at K the K-th question that can be cancelled cancelled, on each of these paths, for
//               every K the path asked; after it every question cancelled too, or answered on
// A Monte Carlo's prompt for its iterations takes 3 on every path. A number refused and asked
// again takes the prompt's first suggestion; a prompt asked a fifth time with the same text on
// one path is cancelled (a Cancel of that path). The whole state of the open
// analysis is written down before the command and after it, and every difference is classed by
// its path. On a path answered through (no Cancel given; a No is an answer) every change is
// "purpose": the command's to make, listed in DIR/STATE/purpose for reading by hand. On a path
// with a Cancel nothing may change but
//   said      a part a box or prompt of the run named
//   follows   a result line, the distribution or a fitted curve that moved with a said change
//   done      what the command did before the Cancel, having marked its work done
//   FAULT     anything else
// A run is also classed: ends, quit (the command ended the program), crashed (a signal),
// loop (more than kBound questions on one path, or no end within the wall-clock deadline), or
// past-cap (still computing at the processor limit).
//
// Each state is made once, in a process of its own; every run is a child forked from it, so
// that a fitted state costs one fit. The state written down:
//   values        the parameter file (every parameter of the model) and the fit vector at full
//                 precision, labelled as the fit labels it
//   flags         the fit flags of the parameter file, and the float store slot by slot
//   bounds        the constraint records (label, minimum, maximum, slot), the slots constrained
//                 and the switch
//   model         the model of the configuration and the parameter file
//   settings      the rest of the configuration (solver settings, links)
//   fields        every line of each experiment's file as the writer would write it
//   window        each experiment's fit limits (full precision), per-scan limit indices and the
//                 excluded points
//   files         the experiments' file names, data file names, scans and points
//   data          a digest of each experiment's data, its radii and a titration's raw heats
//   curves        each experiment's fitted curves, residuals, drawn fit and common-grid fit
//   noise         each experiment's time- and radially-invariant noise
//   distribution  the distribution table as "Copy Distribution Table" copies it
//   result        the result text of the window (the text of its picture)
//   disk          the program's settings files in its folder, by content
//
//   build/state_sweep [-j N] [-c CPU_SECONDS] [-w WALL_SECONDS] [-s STATE,...] [-f ID,...]
//                     [-k DEEPEST] [-o DIR] [-t 1]
// (-k: cancel at most at the DEEPEST-th question; by default at every one. -t 1: no runs, the
// table of the states' rows already in DIR, as sweeps of one state each in parallel leave them.)
// Not part of CI. Prints one line per run with a fault or a bad end, then the table.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

#include "datafiles/dlsdat.h"
#include "datafiles/itcfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresulttext.h"
#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/paramvector.h"
#include "platform/headless/headless.h"
#include "platform/script/commands.h"
#include "platform/script/script.h"
#include "platform/sys/files.h"
#include "platform/ui/answers.h"
#include "platform/ui/dialog.h"
#include "resources/mcdtemplates.h"
#include "resources/mwltemplates.h"
#include "platform/sys/process.h"
#include "shell/entry.h"
#include "shell/paths.h"

namespace fs = std::filesystem;
using plat::headless::Answer;
using plat::headless::Event;

namespace {

constexpr int kBound = 40;  // questions on one path that make a loop
constexpr int kGiveUp = 5;  // the same prompt asked this often on one path is cancelled
const std::string kArmed = "STATE-SWEEP-ARMED";
const std::string kDone = "STATE-SWEEP-DONE";
const std::vector<std::string> kStates = {"empty", "example", "itc", "cs", "dls", "constraint", "linked", "multisignal"};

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

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Oneline(std::string t, size_t cut = 90) {
  for (char& c : t)
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  return t.size() > cut ? t.substr(0, cut) : t;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---- the data of the states ----------------------------------------------------------------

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

// An intensity autocorrelation decaying with 2 Gamma = 5e4 /s, 40 lags evenly in log10 from 1 µs
// to 10 ms, written as the file's lag column takes them (ms), with a small alternating
// deviation. The single species' s floated alone (D follows s at its fixed M) converges.
void WriteDLS(const fs::path& path) {
  const int n = 40;
  std::vector<float> lag(n + 1), g2(n + 1);
  for (int i = 1; i <= n; ++i) {
    const double t = std::pow(10.0, -6.0 + 4.0 * (i - 1) / (n - 1));
    lag[i] = static_cast<float>(std::log10(t * 1e3));
    g2[i] = static_cast<float>(0.8 * std::exp(-5e4 * t) + (i % 2 ? 0.002 : -0.002));
  }
  SaveCurveInDLSFormat(path.c_str(), n, lag.data(), g2.data(), "dls", 20.0f, 300, 100.0f, 1.33f, 1.0f, 90.0f,
                       6.328e-5f, false);
}

// The example's configuration with a second experiment beside it (a copy of the first), as
// `name` in the folder; `second` is the second experiment's line of links (its concentration
// of A linked to the first's: "1 2 2 2 2 2 2 0 0").
void WriteTwoExperiments(const fs::path& folder, const std::string& name, const std::string& second) {
  fs::copy_file(folder / "xp1.xp", folder / "xp2.xp", fs::copy_options::overwrite_existing);
  fs::copy_file(folder / "twospecies.talvorn_PAR", folder / (name + "_PAR"), fs::copy_options::overwrite_existing);
  std::istringstream in(ReadFile(folder / "twospecies.talvorn"));
  std::ofstream out(folder / name);
  bool links = false;
  int linkLine = 0;
  for (std::string line; std::getline(in, line);) {
    if (line == "1 1 xp1.xp") line += "\n2 1 xp2.xp";
    if (line == "twospecies.talvorn_PAR") line = name + "_PAR";
    if (line == "links:") links = true;
    else if (links && line.find('(') == std::string::npos && ++linkLine == 2) line = second;
    out << line << '\n';
  }
}

// The lines that make a state (every question on the way without a scripted answer takes its
// suggestion); the state's start-up files.
std::string StateScript(const std::string& state, const fs::path& base) {
  const std::string ex = (base / "example").string();
  if (state == "example" || state == "linked") return "dialog 306\ncommand 215\n";
  // The two experiments as the two signals of one set, decomposed by the multi-signal model and
  // fitted (every question on the way takes its suggestion).
  if (state == "multisignal") {
    // species 1 and 2 of the example, s floated, each one chromophore 1 seen alike in both
    // signals; no continuous segment
    std::ostringstream mwl;
    mwl << "dialog 787";
    const double s[2] = {3.5, 7.0}, m[2] = {50000, 150000};
    for (int k = 0; k < 2; ++k)
      mwl << " " << MWLExistId(k) << "=1 " << MWLSId(k) << "=" << s[k] << " " << MWLMassId(k) << "=" << m[k] << " "
          << MWLFitSId(k) << "=1 " << MWLFitMId(k) << "=0 " << MWLDiscExtId(k, 0) << "=1 " << MWLDiscExtId(k, 1) << "=0";
    for (int w = 0; w < 2; ++w) mwl << " " << MWLChromoId(0, w) << "=1";
    mwl << " " << kMWLDiscMultiplesId << "=1 " << kMWLContMultiplesId << "=1";
    for (int seg = 0; seg < 3; ++seg) mwl << " " << kMCDSegmentId[seg] << "=0";
    return "command 739\ncommand 806\n" + mwl.str() + " press 1\ncommand 212\ncommand 215\n";
  }
  // The example fitted, then s1 held between 3.0 and 4.0 S (its other parameters unchecked) and
  // fitted again under that constraint.
  if (state == "constraint")
    return "dialog 306\ncommand 215\nmessagebox Yes match \"check parameters\"\n"
           "dialog 306 402=0 403=0 404=1 409=0 410=0 411=0 407=3.0 press 1\ndialog 399 press 1\n"
           "messagebox Yes match \"MAXIMUM\"\ndialog 306 407=4.0 press 1\ndialog 399 press 1\ncommand 589\ncommand 215\n";
  if (state == "cs")
    return "seed 1\ndialog 306\ncommand 520\ndialog 320 405=40 406=0.5 407=15 419=1.2 416=1 413=0.7 press 1\n"
           "command 212\nmessagebox Yes match \"pre-calculate internally?\"\n"
           "messagebox No match \"external optimization complete?\"\ncommand 215\n";
  if (state == "itc") {
    const std::string table = (base / "titration.dat").string();
    return "command 267\nopen \"" + table + "\"\ndialog 893 press 1\ninput 100\nsave \"" + table +
           ".xp\"\ncommand 905\n"
           "dialog \"A + B <--> AB\" 428=5.5 425=1 908=-8 909=1 press 1\ncommand 212\ncommand 215\n";
  }
  if (state == "dls") {
    const std::string file = (base / "scatter.dlsdat").string();
    return "open \"" + file + "\"\ndialog 694 press 1\nsave \"" + file + ".xp\"\ncommand 298\n"
           "dialog 306 404=1 press 1\ncommand 212\ncommand 215\n";
  }
  return "";
}

std::vector<std::string> StateArgs(const std::string& state, const fs::path& base) {
  if (state == "example" || state == "cs" || state == "constraint")
    return {(base / "example" / "twospecies.talvorn").string()};
  if (state == "linked") return {(base / "example" / "linked.talvorn").string()};
  if (state == "multisignal") return {(base / "example" / "twin.talvorn").string()};
  return {};
}

// ---- the answers ---------------------------------------------------------------------------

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
  return (q.style & plat::MB_TYPEMASK) != plat::MB_OK;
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

// ---- the state -----------------------------------------------------------------------------

using State = std::map<std::string, std::string>;  // "part|name" -> value

// "value (label)" lines: the label, or the whole line where there is none.
void AddLabelledLines(State& s, const std::string& text, const std::function<std::string(const std::string&)>& partOf,
                      const std::string& prefix) {
  std::istringstream in(text);
  std::map<std::string, int> seen;
  std::string section;
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line.back() == ':') {
      section = line;
      continue;
    }
    std::string label, value = line;
    const size_t open = line.find(" (");
    if (open != std::string::npos && line.back() == ')') {
      label = line.substr(open + 2, line.size() - open - 3);
      value = line.substr(0, open);
    } else {
      label = "line " + std::to_string(lineNo);
    }
    const std::string name = prefix + (section.empty() ? "" : section + " ") + label;
    const int k = ++seen[name];
    const std::string part = partOf(section + "|" + label + "|" + value);
    if (part.empty()) continue;
    s[part + "|" + name + (k > 1 ? "#" + std::to_string(k) : "")] = value;
  }
}

bool IsFlagLabel(const std::string& label) {
  const std::string l = Lower(label);
  return l.find("vary") != std::string::npos ||
         ((l[0] == 'b' || l[0] == 'i') && l.find("fit") != std::string::npos) ||
         l.find("fitflag") != std::string::npos || l.rfind("mcdfit", 0) == 0 || l.find("float") != std::string::npos;
}

std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// Runs one script line; false when it failed (the error kept).
bool Line(plat::script::Runner& r, const std::string& line, std::string& error) {
  std::vector<plat::script::Token> t;
  if (!plat::script::Tokenize(line, t, error)) return false;
  if (t.empty()) return true;
  try {
    return r.Execute(t, error);
  } catch (const plat::headless::UnexpectedQuestion& q) {
    error = q.what();
    return false;
  }
}

fs::path gBase;  // the folder of the state's own files

std::string Hash(const std::string& bytes) {
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
}

State DumpState(plat::script::Runner& r, const fs::path& dir) {
  auto& b = plat::headless::defaultBackend();
  State s;
  std::string error;
  // Configuration and parameter file as the program writes them.
  const size_t from = b.transcriptSize();
  Line(r, "command 964", error);
  std::string path;
  for (const Event& e : b.transcriptFrom(from))
    if (e.kind == "clipboard" && e.text.find(".talvorn\n") != std::string::npos) path = e.text.substr(0, e.text.find('\n'));
  if (!path.empty()) {
    const std::string stem = fs::path(path).stem().string();
    auto untemp = [&](std::string text) {
      for (size_t at; (at = text.find(stem)) != std::string::npos;) text.replace(at, stem.size(), "TMP");
      return text;
    };
    AddLabelledLines(s, untemp(ReadFile(path)), [](const std::string& key) -> std::string {
      const std::string section = key.substr(0, key.find('|'));
      if (section == "parameter file:") return "";
      if (section == "model:") return "model";
      // the experiment list: its lines have no label; the settings after it have theirs
      // the experiment list ("1 1 xp1.xp" ... "-1 0 end"); the settings after it
      if (section == "experiments:")
        return key.find(".xp") != std::string::npos || key.find(" end") != std::string::npos ? "files" : "settings";
      return "settings";
    }, "cfg ");
    int line = 0;
    AddLabelledLines(s, untemp(ReadFile(path + "_PAR")), [&line](const std::string& key) -> std::string {
      const size_t bar = key.find('|');
      const std::string label = key.substr(bar + 1, key.find('|', bar + 1) - bar - 1);
      if (++line == 1) return "model";
      if (label.find("# of parameter") != std::string::npos) return "model";
      return IsFlagLabel(label) ? "flags" : "values";
    }, "par ");
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(path + "_PAR", ec);
  } else {
    s["settings|configuration"] = "not written";
  }
  // The fit vector at full precision.
  const int n = SimValuesToOptiPars(0, nullptr);
  if (n > 0) {
    std::vector<float> v(n + 1);
    SimValuesToOptiPars(n, v.data());
    const std::vector<std::string> labels = ParameterLabels();
    std::map<std::string, int> seen;
    for (int k = 1; k <= n; ++k) {
      std::string l = k - 1 < static_cast<int>(labels.size()) ? labels[k - 1] : "entry " + std::to_string(k);
      const int d = ++seen[l];
      s["values|vec " + l + (d > 1 ? "#" + std::to_string(d) : "")] = Num(v[k]);
    }
  }
  // Bounds.
  s["bounds|switched on"] = bFitWithConstraints ? "1" : "0";
  for (int k = 1; k <= iConstrainParams; ++k)
    s["bounds|record " + std::to_string(k)] = std::string(ConstrainParamsNames && ConstrainParamsNames[k] ? ConstrainParamsNames[k] : "?") +
                                              " [" + Num(ConstrainParamsMin[k]) + ", " + Num(ConstrainParamsMax[k]) + "] slot " +
                                              std::to_string(ConstrainParamsAbsoluteIndex ? ConstrainParamsAbsoluteIndex[k] : 0);
  // Experiments.
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e) continue;
    const std::string xp = "xp" + std::to_string(x) + " ";
    s["files|" + xp + "file"] = e->ExperimentFileName ? e->ExperimentFileName : "";
    s["files|" + xp + "scans"] = std::to_string(e->NFILES);
    for (int f = 1; e->ppDataFileNames && f <= e->NFILES; ++f)
      s["files|" + xp + "data file " + std::to_string(f)] = e->ppDataFileNames[f] ? e->ppDataFileNames[f] : "";
    AddLabelledLines(s, e->FormatExperimentFile(e->ExperimentFileName ? e->ExperimentFileName : "x.xp"),
                     [](const std::string& key) -> std::string {
                       const size_t bar = key.find('|');
                       const std::string l = Lower(key.substr(bar + 1, key.find('|', bar + 1) - bar - 1));
                       if (l.find("file") != std::string::npos && l.find("name") != std::string::npos) return "files";
                       if (l.find("fit") != std::string::npos && (l.find("lim") != std::string::npos || l.find("range") != std::string::npos))
                         return "window";
                       return "fields";
                     }, xp);
    s["window|" + xp + "FitLeftLim"] = Num(e->FitLeftLim);
    s["window|" + xp + "FitRightLim"] = Num(e->FitRightLim);
    s["fields|" + xp + "active"] = e->bIsActive ? "1" : "0";
    std::string lims, excl;
    for (int f = 1; f <= e->NFILES; ++f) {
      if (e->pFitLeftLimInd) lims += std::to_string(e->pFitLeftLimInd[f]) + "-";
      if (e->pFitRightLimInd) lims += std::to_string(e->pFitRightLimInd[f]) + " ";
    }
    s["window|" + xp + "limit indices"] = lims;
    for (int i = 1; e->piMaskExcludedIsothermDataPoints && e->NDAT && i <= e->NDAT[1]; ++i)
      if (!e->piMaskExcludedIsothermDataPoints[i]) excl += std::to_string(i) + " ";
    s["window|" + xp + "excluded"] = excl;
    double digest = 0;
    int points = 0;
    for (int f = 1; e->NDAT && e->ppAData && f <= e->NFILES; ++f)
      for (int i = 1; e->ppAData[f] && i <= e->NDAT[f]; ++i, ++points)
        digest += (f * 3 + i % 11) * static_cast<double>(e->ppAData[f][i]) + (e->ppRData && e->ppRData[f] ? e->ppRData[f][i] : 0);
    s["data|" + xp + "digest"] = std::to_string(points) + " points, " + Num(digest);
    // The raw heats of a titration, the fitted curves and the noise arrays, byte for byte.
    auto rows = [&](float** a, const int* len) {
      std::string bytes;
      for (int f = 1; a && len && f <= e->NFILES; ++f)
        if (a[f] && len[f] > 0) bytes.append(reinterpret_cast<const char*>(a[f] + 1), sizeof(float) * len[f]);
      return bytes;
    };
    auto entries = [](const float* a, int n) {
      return a && n > 0 ? std::string(reinterpret_cast<const char*>(a + 1), sizeof(float) * n) : std::string();
    };
    s["data|" + xp + "raw heats"] = Hash(rows(e->ppADataRef, e->NDAT));
    s["data|" + xp + "radii"] = Hash(rows(e->ppRData, e->NDAT));
    s["curves|" + xp + "fit"] = Hash(rows(e->ppAFit, e->NDAT));
    s["curves|" + xp + "residuals"] = Hash(rows(e->ppARes, e->NDAT));
    s["curves|" + xp + "drawn fit"] = Hash(rows(e->ppPrettyFit, e->PrettyNDAT));
    std::string grid;
    for (const std::vector<float>& g : e->commonGridFit) grid.append(reinterpret_cast<const char*>(g.data()), sizeof(float) * g.size());
    s["curves|" + xp + "common-grid fit"] = Hash(grid);
    std::vector<int> gridLen(e->NFILES + 1, e->nCommonGrid);
    s["noise|" + xp + "TI"] = Hash(entries(e->pCommonTIBaseline, e->nCommonGrid) + rows(e->ppTIBaselines, gridLen.data()));
    s["noise|" + xp + "RI"] = Hash(entries(e->pCommonRIBaseline, e->NFILES));
  }
  // The float store: which parameters the fit floats, slot by slot, and the slots constrained.
  {
    std::string on, limited;
    for (int k = 1; k <= NFLOATSTORE; ++k)
      if (FLOATSTORE[k]) on += std::to_string(k) + " ";
    for (int k = 1; CONSTRAINSTOREABSPOS && k <= NFLOATSTORE; ++k)
      if (CONSTRAINSTOREABSPOS[k]) limited += std::to_string(k) + ":" + std::to_string(CONSTRAINSTOREABSPOS[k]) + " ";
    s["flags|float store"] = on;
    s["bounds|constrained slots"] = limited;
  }
  // The distribution as the copy puts it on the clipboard.
  const size_t from2 = b.transcriptSize();
  Line(r, "command 274", error);
  std::string table = "none";
  for (const Event& e : b.transcriptFrom(from2))
    if (e.kind == "clipboard") table = e.text;
  s["distribution|table"] = std::to_string(table.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(table));
  // The result text of each experiment as its panel shows it (the optimizer's counters on line
  // 0 count evaluations: they are no state of the analysis).
  std::vector<std::string> texts;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    if (!ppAllExperiments[x]) continue;
    XpResultText t;
    ppAllExperiments[x]->BuildGlobalText(t, false);
    for (int l = kGlobSsrLine; l < kResultLines; ++l) texts.push_back("xp" + std::to_string(x) + " " + t.line[l]);
    for (const std::string& c : t.conc) texts.push_back("xp" + std::to_string(x) + " " + c);
  }
  std::map<std::string, int> count;
  for (const std::string& t : texts) count[t]++;
  // each text once (a text drawn again over itself is the same text), keyed by itself: a
  // changed line is one text gone and one come
  for (const auto& [t, c] : count) s["result|" + t] = "shown";
  // The program's settings files on disk (the .ini files of its folder), their contents by name,
  // after the copy of the distribution above (which writes its own files beside them).
  std::error_code fe;
  const fs::path home = std::getenv("TALVORN_HOME") ? fs::path(std::getenv("TALVORN_HOME")) : fs::path();
  for (fs::recursive_directory_iterator it(home, fe), end; !home.empty() && !fe && it != end; it.increment(fe))
    if (it->is_regular_file() && it->path().extension() == ".ini") {
      std::string text = ReadFile(it->path());
      for (const std::string& own : {fs::path(dir).string(), gBase.string()})
        for (size_t at; !own.empty() && (at = text.find(own)) != std::string::npos;) text.replace(at, own.size(), "<WORK>");
      s["disk|" + fs::relative(it->path(), home).string()] = Hash(text);
    }
  // The run's own folder (each run works in a copy of the state's) named alike.
  for (const std::string& own : {fs::path(dir).string(), gBase.string()})
    for (auto& [key, v] : s)
      for (size_t at; !own.empty() && (at = v.find(own)) != std::string::npos;) v.replace(at, own.size(), "<WORK>");
  return s;
}

void WriteState(const State& s, const fs::path& p) {
  std::ofstream out(p);
  for (const auto& [k, v] : s) out << k << '\t' << v << '\n';
}

State ReadState(const fs::path& p) {
  State s;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) s[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return s;
}

// ---- what a message names -------------------------------------------------------------------

// Words that a message naming a change of each part holds.
std::vector<std::string> PartWords(const std::string& part) {
  if (part == "values") return {"parameter", "value"};
  if (part == "flags") return {"float", "fixed", "fit flag"};
  if (part == "bounds") return {"constrain", "bound"};
  if (part == "window") return {"range", "limit", "window", "exclu"};
  if (part == "files") return {"experiment", "file", "remov", "load"};
  if (part == "data") return {"data", "noise", "scan"};
  if (part == "distribution") return {"distribution"};
  if (part == "model") return {"model"};
  if (part == "noise") return {"noise", "baseline"};
  if (part == "disk") return {"setting", "saved", "file"};
  return {};
}

// ---- one run ------------------------------------------------------------------------------

struct Job {
  Command cmd;
  int typed = 0;          // 0: the suggestions; 1: typed away by 1 % (integers + 1); 2: by a factor of 2
  int K = 0;              // 0: no Cancel; K: a Cancel at the K-th cancellable question
  bool answerOn = false;  // after that Cancel the questions are answered on (else cancelled too)
};

std::string PathName(const Job& j) {
  std::string p = j.typed == 1 ? "typed x1.01" : j.typed == 2 ? "typed x2" : "suggested";
  if (j.K) p += " Cancel at " + std::to_string(j.K) + (j.answerOn ? " then answered on" : " then cancelled on");
  return p;
}

// The Cancel the user gives (a No to a Yes/No question is an answer, not a Cancel).
bool IsCancel(Answer::Kind kind, const Event& q) {
  if (kind != Answer::Kind::MessageBox) return true;
  const unsigned t = q.style & plat::MB_TYPEMASK;
  return t != plat::MB_OK && t != plat::MB_YESNO;
}

// The prompt of a number prompt's text, without the reason a number typed before was refused
// ("\"20.2\" refused: ... must be ...\n" or "no number was typed: ...\n" before it).
std::string PromptOf(const std::string& text) {
  const size_t nl = text.find('\n');
  if (nl == std::string::npos) return text;
  const std::string first = text.substr(0, nl);
  if ((first.rfind("\"", 0) == 0 || first.rfind("no number was typed", 0) == 0) && first.find(" must ") != std::string::npos)
    return text.substr(nl + 1);
  return text;
}

// A text typed away from a number: times 1.01 or 2 (an integer plus 1, or twice it; a zero
// becomes 0.01 or 1); "" for a text that is no number.
std::string TypedNumber(const std::string& text, int typed) {
  size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
  if (a == std::string::npos) return "";
  const std::string t = text.substr(a, b - a + 1);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return "";
  const bool integer = t.find_first_not_of("+-0123456789") == std::string::npos;
  if (integer) {
    const long n = std::strtol(t.c_str(), nullptr, 10);
    return std::to_string(typed == 1 ? n + 1 : n == 0 ? 1 : 2 * n);
  }
  const double w = v == 0 ? (typed == 1 ? 0.01 : 1.0) : v * (typed == 1 ? 1.01 : 2.0);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.7g", w);
  return buf;
}

// Every field a dialog shows typed away from its value: numbers as TypedNumber, every check box
// toggled, each group of radio buttons set to the choice after the one made, each list to the
// item after the one chosen. `back` gets what restores the fields as shown.
std::vector<std::pair<int, std::string>> TypeAway(const plat::Dialog& d, int typed,
                                                  std::vector<std::pair<int, std::string>>& back) {
  std::vector<std::pair<int, std::string>> out;
  back.clear();
  const std::vector<plat::Control>& cs = d.Controls();
  for (size_t i = 0; i < cs.size(); ++i) {
    const plat::Control& c = cs[i];
    if (!c.visible || !c.enabled) continue;
    switch (c.kind) {
      case plat::ControlKind::Edit: {
        const std::string t = TypedNumber(c.text, typed);
        if (t.empty()) break;
        out.push_back({c.id, t});
        back.push_back({c.id, c.text});
        break;
      }
      case plat::ControlKind::CheckBox:
        out.push_back({c.id, c.checked ? "0" : "1"});
        back.push_back({c.id, c.checked ? "1" : "0"});
        break;
      case plat::ControlKind::RadioButton: {
        if (i > 0 && cs[i - 1].kind == plat::ControlKind::RadioButton && !c.group) break;  // not a group's first
        std::vector<const plat::Control*> group;
        for (size_t k = i; k < cs.size() && cs[k].kind == plat::ControlKind::RadioButton && (k == i || !cs[k].group); ++k)
          if (cs[k].visible && cs[k].enabled) group.push_back(&cs[k]);
        for (size_t k = 0; group.size() > 1 && k < group.size(); ++k)
          if (group[k]->checked) {
            out.push_back({group[(k + 1) % group.size()]->id, "1"});
            back.push_back({group[k]->id, "1"});
            break;
          }
        break;
      }
      case plat::ControlKind::ListBox:
      case plat::ControlKind::ComboBox:
        if (c.items.size() > 1 && c.selection >= 0) {
          out.push_back({c.id, std::to_string((c.selection + 1) % c.items.size())});
          back.push_back({c.id, std::to_string(c.selection)});
        }
        break;
      default:
        break;
    }
  }
  return out;
}

// In the forked child: the command, its answers, the state after it.
int RunJob(plat::script::Runner& r, const Job& j, const fs::path& work, const fs::path& base) {
  auto& b = plat::headless::defaultBackend();
  int cancellable = 0, asked = 0, after = 0, typedCount = 0;
  bool cancelled = false, armed = false, reached = false, userCancel = false, workBeforeCancel = false;
  std::string cancelledWhat;
  std::map<std::string, int> quits, asks;
  std::map<std::string, std::string> firstSuggestion;
  // the dialog last typed away, where the transcript stood then, and how to put its fields back
  const plat::Dialog* typedDialog = nullptr;
  size_t typedAt = 0;
  std::vector<std::pair<int, std::string>> typedBack;
  std::ofstream msgs(work / "messages");
  auto cancel = [&](Answer::Kind kind, const Event& q) {
    if (IsCancel(kind, q) && !userCancel) {
      userCancel = true;
      // the command marked its work done before the Cancel (an experiment removed on the way,
      // which the dispatcher cannot put back, is no work the user asked for)
      workBeforeCancel = plat::WorkDone();
    }
    return Cancel(kind, q);
  };
  b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
    if (!armed) return Accept(kind, q, work, 0);
    ++asked;
    msgs << KindName(kind) << '\t' << Oneline(q.caption, 200) << '\t' << Oneline(q.text, 2000) << '\n' << std::flush;
    if (asked > kBound) throw plat::headless::UnexpectedQuestion("LOOP: more than " + std::to_string(kBound) + " questions");
    if (cancelled && !j.answerOn) {
      ++after;
      return cancel(kind, q);
    }
    if (!cancelled && Cancellable(kind, q) && ++cancellable == j.K) {
      cancelled = reached = true;
      cancelledWhat = std::string(KindName(kind)) + " \"" + Oneline(q.caption, 40) + "\": " + Oneline(q.text, 80);
      return cancel(kind, q);
    }
    // A Yes/No question asked again with the same text ("check another set of chromophores?")
    // takes No the second time: the first Yes took the path it opens.
    if (kind == Answer::Kind::MessageBox && (q.style & plat::MB_TYPEMASK) == plat::MB_YESNO &&
        ++quits["box " + q.text] > 1) {
      Answer a = Accept(kind, q, work, asked);
      a.button = plat::IDNO;
      return a;
    }
    Answer a = Accept(kind, q, work, asked);
    if (kind == Answer::Kind::Input) {
      // A number refused is asked again under the reason ("\"20.2\" refused: ...\n" before the
      // prompt), suggesting the text refused: it takes the prompt's first suggestion then.
      const std::string prompt = PromptOf(q.text);
      if (prompt != q.text && firstSuggestion.count(prompt)) {
        a.texts = {firstSuggestion[prompt]};
        return a;
      }
      firstSuggestion.emplace(prompt, a.texts.front());
      // A prompt asked again and again with the same text (an answer the program does not take,
      // given the same way each time) is cancelled the fifth time, as a user would end it.
      if (++asks[prompt] >= kGiveUp) {
        msgs << "gave up\t\t" << Oneline(prompt, 200) << '\n';
        return cancel(kind, q);
      }
      // A prompt that names its way out ("s-value (0 to quit):") takes its suggestion once, then
      // that way out: a calculator asking again is no loop.
      const size_t at = q.text.find(" to quit");
      if (at != std::string::npos && q.text.rfind('(', at) != std::string::npos && ++quits[q.text] > 1) {
        a.texts = {q.text.substr(q.text.rfind('(', at) + 1, at - q.text.rfind('(', at) - 1)};
        return a;
      }
      // A Monte Carlo runs 3 iterations on every path.
      if (q.text.find("number of iterations") != std::string::npos && q.text.find("per temperature") == std::string::npos) {
        a.texts = {"3"};
        return a;
      }
      // a number suggested can be typed away (counted on every path: the suggestions' path opens
      // the typed paths where it asked one)
      // (once per prompt: a typed number refused is asked again, and then takes the suggestion)
      const std::string t = TypedNumber(q.answer, j.typed ? j.typed : 1);
      if (!t.empty() && ++quits["typed " + q.text] == 1) {
        ++typedCount;
        if (j.typed) a.texts = {t};
      }
      return a;
    }
    if (kind == Answer::Kind::Dialog && !j.typed && b.askedDialog()) {
      std::vector<std::pair<int, std::string>> back;
      if (!TypeAway(*b.askedDialog(), 1, back).empty()) ++typedCount;
    }
    if (kind == Answer::Kind::Dialog && j.typed && b.askedDialog()) {
      const plat::Dialog* d = b.askedDialog();
      bool again = d == typedDialog;
      if (again)
        for (const Event& e : b.transcriptFrom(typedAt))
          again = again && e.kind != "dialog";
      if (again) {
        // the typed fields refused: the fields as shown, once; then the suggestion
        a.fields = typedBack;
        typedBack.clear();
      } else {
        a.fields = TypeAway(*d, j.typed, typedBack);
        typedDialog = d;
        typedAt = b.transcriptSize();
        if (!a.fields.empty()) ++typedCount;
      }
    }
    return a;
  });
  // The OK-only boxes come through autoack: they are messages too.
  const size_t from = b.transcriptSize();
  std::string error;
  armed = true;
  const bool ok = Line(r, "command " + std::to_string(j.cmd.id), error);
  armed = false;
  for (const Event& e : b.transcriptFrom(from))
    if (e.kind == "messagebox" && (e.style & plat::MB_TYPEMASK) == plat::MB_OK)
      msgs << "box\t" << Oneline(e.caption, 200) << '\t' << Oneline(e.text, 2000) << '\n';
  msgs.close();
  std::string verdict;
  if (b.quitRequested()) verdict = "quit";
  else if (!ok && error.find("LOOP:") != std::string::npos) verdict = "loop";
  else if (!ok) verdict = "failed " + Oneline(error, 200);
  else verdict = "ends";
  if (verdict == "ends") {
    b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> { return Accept(kind, q, work, 0); });
    WriteState(DumpState(r, work), work / "after");
  }
  std::ofstream(work / "result") << verdict << '\t' << cancellable << '\t' << (reached ? 1 : 0) << '\t' << cancelledWhat
                                 << '\t' << typedCount << '\t' << (userCancel ? 1 : 0) << '\t' << (workBeforeCancel ? 1 : 0)
                                 << '\n';
  (void)base;
  (void)after;
  return 0;
}

struct Change {
  std::string key, before, after, cls;
};

struct Outcome {
  std::string verdict;
  int cancellable = 0, typed = 0;
  bool reached = false, userCancel = false, workBeforeCancel = false;
  std::string cancelled;
  std::vector<Change> changes;
  double cpu = 0;
};

// The changes of one run, classed. On a path answered through (no Cancel given; a No is an
// answer) every change is the command's "purpose", listed for reading by hand. On a path with a
// Cancel nothing may change but what the program said (a box or prompt of the run naming the
// part, "said", and the result lines and distribution that move with it, "follows"), or what the
// command had done before the Cancel came (it marked its work done: "done"); anything else is a
// FAULT.
std::vector<Change> Classify(const State& before, const State& after, const std::string& messages, bool userCancel,
                             bool workBeforeCancel) {
  // what the command said: the texts of its boxes and prompts (a dialog's caption names no change)
  std::string said;
  {
    std::istringstream in(messages);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("box\t", 0) == 0 || line.rfind("input\t", 0) == 0) said += Lower(line.substr(line.rfind('\t') + 1)) + "\n";
      // a file dialog answered with a path names the file the command writes
      else if (line.rfind("save\t", 0) == 0) said += Lower(line.substr(5, line.rfind('\t') - 5)) + "\n";
  }
  std::vector<Change> out;
  std::set<std::string> keys;
  for (const auto& [k, v] : before) keys.insert(k);
  for (const auto& [k, v] : after) keys.insert(k);

  for (const std::string& k : keys) {
    const auto b = before.find(k), a = after.find(k);
    const std::string bv = b == before.end() ? "(none)" : b->second, av = a == after.end() ? "(none)" : a->second;
    if (bv == av) continue;
    Change c{k, bv, av, ""};
    const std::string part = k.substr(0, k.find('|'));
    const std::string name = Lower(k.substr(k.find('|') + 1));
    if (!userCancel) c.cls = "purpose";
    else if (workBeforeCancel) c.cls = "done";
    else {
      bool named = false;
      for (const std::string& w : PartWords(part)) named = named || said.find(w) != std::string::npos;
      // the label's own words (the field or parameter)
      std::string label = name.substr(name.rfind(' ') == std::string::npos ? 0 : name.rfind(' ') + 1);
      if ((part == "fields" || part == "values" || part == "flags" || part == "settings") && label.size() > 3 &&
          said.find(label) != std::string::npos)
        named = true;
      // an experiment the run said it removed takes all its parts with it, and its lines of the
      // configuration (its links; the numbered lines after them move up)
      if (said.find("remov") != std::string::npos &&
          ((av == "(none)" && name.rfind("xp", 0) == 0) || (part == "settings" && name.rfind("cfg ", 0) == 0)))
        named = true;
      c.cls = part == "result" || part == "distribution" || part == "curves" ? "" : named ? "said" : "FAULT";
    }
    out.push_back(c);
  }
  // A result line, the distribution or a fitted curve follows a change the command said; an
  // experiment's fitted linear parameters (loading, baseline) follow a refit it said.
  bool moved = false, refit = false;
  for (const Change& c : out) {
    const std::string part = c.key.substr(0, c.key.find('|'));
    if (c.cls != "said") continue;
    moved = true;
    refit = refit || part == "values" || part == "data";
  }
  // The bounds said: the configuration's lines that write them (their count, the switch and a
  // line per bound, which starts with the parameter's label) follow.
  std::set<std::string> boundLabels;
  bool boundsSaid = false;
  for (const Change& c : out)
    if (c.cls == "said" && c.key.rfind("bounds|", 0) == 0) {
      boundsSaid = true;
      for (const std::string& v : {c.before, c.after})
        if (v.find(" [") != std::string::npos) boundLabels.insert(v.substr(0, v.find(" [")));
    }
  auto boundLine = [&](const Change& c) {
    if (!boundsSaid || c.key.rfind("settings|cfg ", 0) != 0) return false;
    if (Lower(c.key).find("constraint") != std::string::npos) return true;
    for (const std::string& v : {c.before, c.after})
      if (boundLabels.count(v.substr(0, v.find(' ')))) return true;
    return false;
  };
  for (Change& c : out) {
    if (c.cls == "FAULT" && boundLine(c)) c.cls = "follows";
    if (c.cls.empty()) c.cls = moved ? "follows" : "FAULT";
    else if (c.cls == "FAULT" && refit && c.key.rfind("fields|", 0) == 0 &&
             (c.key.find("LocalConcentrations") != std::string::npos || c.key.find("Baseline") != std::string::npos))
      c.cls = "follows";
  }
  return out;
}

// ---- the state server ------------------------------------------------------------------------

struct Options {
  int jobs = 3, cap = 40, wall = 240, deepest = 0;  // deepest 0: every cancellable question
  std::set<int> only;
  fs::path out;
};

int ServeState(const std::string& state, const std::vector<Command>& commands, const Options& o, const fs::path& src) {
  const fs::path base = o.out / state / "base";
  gBase = base;
  fs::remove_all(o.out / state);
  fs::create_directories(base / "home");
  fs::copy(src / "examples/two-species", base / "example", fs::copy_options::recursive);
  WriteTitration(base / "titration.dat");
  WriteDLS(base / "scatter.dlsdat");
  WriteTwoExperiments(base / "example", "linked.talvorn", "1 2 2 2 2 2 2 0 0");
  WriteTwoExperiments(base / "example", "twin.talvorn", "2 2 2 2 2 2 2 0 0");
  setenv("TALVORN_HOME", (base / "home").c_str(), 1);
  if (chdir((base / "example").c_str()) != 0) return 1;

  auto& b = plat::headless::defaultBackend();
  b.clear();
  plat::setBackend(&b);
  plat::SetProcessHook([](const std::vector<std::string>& argv) {
    Event e;
    e.kind = "process";
    for (const std::string& a : argv) e.text += " \"" + a + "\"";
    plat::headless::defaultBackend().record(e);
  });
  b.setAutoAcknowledge(true);
  b.window().KeepFoldedPixels(true);
  RegisterTalvornMainWindow();
  b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> { return Accept(kind, q, base, 0); });
  plat::script::Runner runner(b, StateArgs(state, base));
  std::string error;
  std::istringstream script("dialog 302 press 1\n" + StateScript(state, base));
  for (std::string line; std::getline(script, line);)
    if (!Line(runner, line, error)) {
      std::ofstream(o.out / state / "rows") << "STATE-FAILED\t" << Oneline(error, 300) << '\n';
      std::cerr << state << ": the state could not be made: " << error << '\n';
      return 1;
    }
  // (with nothing loaded no disclaimer is shown at the start: its answer goes unused)
  if (state == "empty") b.clear();
  if (b.pendingAnswers() > 0) {
    std::ofstream(o.out / state / "rows") << "STATE-FAILED\tanswers of the state's script left unused\n";
    std::cerr << state << ": answers of the state's script left unused\n";
    return 1;
  }
  const State before = DumpState(runner, base);
  WriteState(before, o.out / state / "before");
  std::cout.flush();
  std::cerr.flush();

  std::vector<Job> queue;
  for (const Command& c : commands)
    if (o.only.empty() || o.only.count(c.id)) queue.push_back({c, 0, 0, false});
  std::map<pid_t, Job> running;
  std::ofstream rows(o.out / state / "rows");
  size_t next = 0;
  std::ofstream purposes(o.out / state / "purpose");
  auto workOf = [&](const Job& j) {
    return o.out / state / std::to_string(j.cmd.id) /
           (std::to_string(j.typed) + "-" + std::to_string(j.K) + (j.answerOn ? "-on" : ""));
  };
  while (next < queue.size() || !running.empty()) {
    while (next < queue.size() && static_cast<int>(running.size()) < o.jobs) {
      const Job j = queue[next++];
      const fs::path work = workOf(j);
      fs::remove_all(work);
      fs::create_directories(work);
      // the example as shipped (the state's own folder is written by the runs: the configuration's
      // temporary copies), and the state's program folder
      std::error_code ec;
      fs::copy(src / "examples/two-species", work / "example", fs::copy_options::recursive, ec);
      fs::copy(base / "home", work / "home", fs::copy_options::recursive, ec);
      const pid_t pid = fork();
      if (pid == 0) {
        const int fd = open((work / "transcript").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
          dup2(fd, 1);
          dup2(fd, 2);
        }
        setenv("TALVORN_HOME", (work / "home").c_str(), 1);
        plat::SetProgramFolder((work / "home").string());
        SetProgramPath((work / "home").string() + "/");
        InitializeDirectories();
        if (chdir((work / "example").c_str()) != 0) _exit(126);
        rlimit lim{static_cast<rlim_t>(o.cap), static_cast<rlim_t>(o.cap + 5)};
        setrlimit(RLIMIT_CPU, &lim);
        alarm(static_cast<unsigned>(o.wall));
        RunJob(runner, j, work, base);
        std::cout.flush();
        _exit(0);
      }
      running[pid] = j;
    }
    int status = 0;
    rusage use{};
    const pid_t pid = wait4(-1, &status, 0, &use);
    if (pid < 0) break;
    const Job j = running[pid];
    running.erase(pid);
    const fs::path work = workOf(j);
    Outcome r;
    r.cpu = use.ru_utime.tv_sec + use.ru_stime.tv_sec + 1e-6 * (use.ru_utime.tv_usec + use.ru_stime.tv_usec);
    std::vector<std::string> f;
    {
      std::stringstream ss(ReadFile(work / "result"));
      for (std::string w; std::getline(ss, w, '\t');) f.push_back(w);
      f.resize(7);
      for (std::string& w : f)
        while (!w.empty() && w.back() == '\n') w.pop_back();
    }
    if (WIFSIGNALED(status)) {
      const int sig = WTERMSIG(status);
      r.verdict = sig == SIGXCPU || sig == SIGKILL ? "past-cap" : sig == SIGALRM ? "loop" : "crashed (signal " + std::to_string(sig) + ")";
      if (sig == SIGALRM) r.verdict = "loop (wall deadline)";
    } else if (f[0].empty()) {
      r.verdict = "crashed (no result, exit " + std::to_string(WEXITSTATUS(status)) + ")";
    } else {
      r.verdict = f[0];
      r.cancellable = std::atoi(f[1].c_str());
      r.reached = f[2] == "1";
      r.cancelled = f[3];
      r.typed = std::atoi(f[4].c_str());
      r.userCancel = f[5] == "1";
      r.workBeforeCancel = f[6] == "1";
    }
    if (j.K > 0 && !r.reached && r.verdict == "ends") {
      fs::remove_all(work);  // the path asked fewer questions than this one cancels
      continue;
    }
    // A path answered through opens the paths that cancel at each of its questions in turn,
    // cancelling or answering on after it; the suggestions' path, where it asked a dialog or a
    // number, also the paths typed away from them.
    if (j.K == 0 && (r.verdict == "ends" || r.verdict == "quit")) {
      const int deepest = o.deepest > 0 ? std::min(r.cancellable, o.deepest) : r.cancellable;
      for (int k = 1; k <= deepest; ++k) {
        queue.push_back({j.cmd, j.typed, k, false});
        queue.push_back({j.cmd, j.typed, k, true});
      }
      if (j.typed == 0 && r.typed > 0) {
        queue.push_back({j.cmd, 1, 0, false});
        queue.push_back({j.cmd, 2, 0, false});
      }
    }
    if (r.verdict == "ends" && fs::exists(work / "after"))
      r.changes = Classify(before, ReadState(work / "after"), ReadFile(work / "messages"), r.userCancel,
                           r.workBeforeCancel);
    int purpose = 0, said = 0, fault = 0, follows = 0, done = 0;
    for (const Change& c : r.changes) {
      purpose += c.cls == "purpose";
      said += c.cls == "said";
      fault += c.cls == "FAULT";
      follows += c.cls == "follows";
      done += c.cls == "done";
    }
    rows << j.cmd.id << '\t' << PathName(j) << '\t' << r.verdict << '\t' << purpose << '\t' << said << '\t' << follows
         << '\t' << fault << '\t' << Num(r.cpu) << '\t' << j.cmd.text << '\t' << r.cancelled << '\t'
         << (r.userCancel ? 1 : 0) << '\t' << done << '\n';
    for (const Change& c : r.changes)
      if (c.cls == "purpose")
        purposes << j.cmd.id << '\t' << j.cmd.text << '\t' << PathName(j) << '\t' << c.key << '\t' << Oneline(c.before, 160)
                 << '\t' << Oneline(c.after, 160) << '\n';
    purposes.flush();
    {
      std::ofstream all(work / "changes");
      for (const Change& c : r.changes) all << c.cls << '\t' << c.key << '\t' << c.before << '\t' << c.after << '\n';
    }
    for (const Change& c : r.changes)
      if (c.cls != "purpose" && c.cls != "follows" && c.cls != "done")
        rows << "\t" << c.cls << '\t' << c.key << '\t' << Oneline(c.before, 120) << '\t' << Oneline(c.after, 120) << '\n';
    rows.flush();
    if (fault || r.verdict != "ends")
      std::printf("%-10s %5d %-40.40s %s %6.1fs %-12s purpose %d said %d done %d FAULT %d  %s\n", state.c_str(), j.cmd.id,
                  j.cmd.text.c_str(), PathName(j).c_str(), r.cpu, r.verdict.c_str(), purpose, said, done, fault,
                  r.cancelled.c_str());
    std::fflush(stdout);
    if (r.verdict == "ends" && !fault && !said) fs::remove_all(work / "example");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.out = fs::current_path() / "state-sweep";
  std::vector<std::string> states = kStates;
  bool tableOnly = false;  // -t 1: the table of runs made before (by several sweeps into one DIR)
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opt = argv[i], v = argv[i + 1];
    if (opt == "-j") o.jobs = std::max(1, std::atoi(v.c_str()));
    else if (opt == "-c") o.cap = std::atoi(v.c_str());
    else if (opt == "-w") o.wall = std::atoi(v.c_str());
    else if (opt == "-k") o.deepest = std::atoi(v.c_str());
    else if (opt == "-o") o.out = fs::absolute(v);
    else if (opt == "-t") tableOnly = std::atoi(v.c_str()) != 0;
    else if (opt == "-s" || opt == "-f") {
      std::stringstream ss(v);
      if (opt == "-s") states.clear();
      for (std::string w; std::getline(ss, w, ',');) {
        if (opt == "-s") states.push_back(w);
        else o.only.insert(std::atoi(w.c_str()));
      }
    }
  }
  const fs::path src = SourceDir();
  const std::vector<Command> commands = ReadCommands(src / "src/resources/commands.def");
  if (commands.empty()) {
    std::cerr << "no commands in " << (src / "src/resources/commands.def") << " (TALVORN_SOURCE names the tree)\n";
    return 1;
  }
  fs::create_directories(o.out);
  // One state at a time, each made in a process of its own.
  for (const std::string& s : states) {
    if (tableOnly) break;
    std::cout.flush();
    const pid_t pid = fork();
    if (pid == 0) _exit(ServeState(s, commands, o, src));
    int status = 0;
    waitpid(pid, &status, 0);
  }
  // The table.
  std::map<std::string, std::map<std::string, int>> table;  // state -> class -> count
  std::map<std::string, std::vector<std::string>> faults;   // "command: key" -> states/paths
  std::map<std::string, std::vector<std::string>> bad;       // crashes, loops, past-cap
  for (const std::string& s : states) {
    std::ifstream in(o.out / s / "rows");
    int id = 0;
    std::string text, path;
    for (std::string line; std::getline(in, line);) {
      std::vector<std::string> f;
      std::stringstream ss(line);
      for (std::string w; std::getline(ss, w, '\t');) f.push_back(w);
      if (f.empty()) continue;
      if (f[0] == "STATE-FAILED") {
        table[s]["state failed"]++;
        continue;
      }
      if (!f[0].empty()) {
        f.resize(12);
        id = std::atoi(f[0].c_str());
        path = f[1];
        text = f[8];
        auto& t = table[s];
        t["runs"]++;
        t[f[10] == "1" ? "cancel runs" : "answered runs"]++;
        const std::string v = f[2].substr(0, f[2].find(' '));
        t[v]++;
        t["purpose"] += std::atoi(f[3].c_str());
        t["said"] += std::atoi(f[4].c_str());
        t["follows"] += std::atoi(f[5].c_str());
        t["FAULT"] += std::atoi(f[6].c_str());
        t["done"] += std::atoi(f[11].c_str());
        // a quit on a path with a Cancel (the Cancel of Exit's save dialog) is listed too
        if (v != "ends" && (v != "quit" || path != "suggested"))
          bad[s + " " + f[0] + " " + text.substr(0, 40) + " " + path].push_back(f[2] + (f[9].empty() ? "" : ", cancelled " + f[9]));
      } else if (f.size() >= 3 && f[1] == "FAULT") {
        std::string key = f[2];
        // one line per command and state part (the result lines grouped)
        if (key.rfind("result|", 0) == 0) key = "result|text";
        faults[std::to_string(id) + " " + text.substr(0, 40) + ": " + key].push_back(s + " " + path);
      }
    }
  }
  std::printf("\n%-10s  runs  ends  quit crashed  loop past-cap failed | answered purpose | cancel   said follows   done  FAULT\n",
              "state");
  std::map<std::string, int> total;
  auto row = [](const std::string& name, std::map<std::string, int>& t) {
    std::printf("%-10s %5d %5d %5d %7d %5d %8d %6d | %8d %7d | %6d %6d %7d %6d %6d%s\n", name.c_str(), t["runs"], t["ends"],
                t["quit"], t["crashed"], t["loop"], t["past-cap"], t["failed"], t["answered runs"], t["purpose"],
                t["cancel runs"], t["said"], t["follows"], t["done"], t["FAULT"], t["state failed"] ? "  (state not made)" : "");
  };
  for (const std::string& s : states) {
    row(s, table[s]);
    for (auto& [k, v] : table[s]) total[k] += v;
  }
  row("all", total);
  std::printf("\nruns that did not end:\n");
  for (auto& [k, v] : bad) std::printf("  %s: %s\n", k.c_str(), v.front().c_str());
  std::printf("\nFAULT changes on paths with a Cancel (command: state part, where):\n");
  for (auto& [k, v] : faults) {
    std::string where;
    for (size_t i = 0; i < v.size() && i < 6; ++i) where += (i ? ", " : "") + v[i];
    if (v.size() > 6) where += ", ... (" + std::to_string(v.size()) + ")";
    std::printf("  %s  [%s]\n", k.c_str(), where.c_str());
  }
  return 0;
}
