// The sweep of typed values over number entries: each value is refused with the field named,
// or taken and run without a box that names no field. Entries are (where, field, how to type a
// value), so that every way of asking for a number (dialog fields, prompts) joins one sweep.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/numberfields.h"
#include "kit/numberprompt.h"
#include "platform/headless/headless.h"

namespace numbersweep {


// A text longer than any field: 1e30 written out with 42 digits. A field or prompt that cut it
// to its width took 1 where 1e30 itself is refused.
inline constexpr const char* kLongTyped = "1.00000000000000000000000000000000000000000e30";
// The values typed into every field: 1e-50 is 0 in the float a value is stored in. The values
// taken last (0, -1) are those the sweeps were written with, so a field swept before another
// leaves that one's dialog as it did.
inline const char* const kTyped[] = {"nan", "inf", "1e30", "-1e30", kLongTyped, "0", "1e-50", "-1", "", "7 S"};

// Which of the typed values a sweep runs, by whether the shared reader reads them. Those read
// reach the code behind the field or prompt: under the sanitizers a sweep types only those, the
// reader refusing the others before that code. A plain build types every value, or with
// TALVORN_SWEEP_REFUSED_ONLY=1 only those the reader refuses: CI's plain pass, whose address pass
// types the rest, so that each value is run once.
enum class Share { Every, Read, Refused };
inline Share SweptShare() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return Share::Read;
#else
  const char* only = std::getenv("TALVORN_SWEEP_REFUSED_ONLY");
  return only && *only && std::string(only) != "0" ? Share::Refused : Share::Every;
#endif
}
// Whether a value the reader reads (`read`) or refuses is typed in this run.
inline bool Swept(bool read) {
  const Share share = SweptShare();
  return share == Share::Every || (share == Share::Read) == read;
}

// The smallest positive float: 1e-45 is stored as 1.4e-45, not 0.
inline constexpr const char* kSmallestFloat = "1e-45";

// A value typed at a range's end, and whether it lies beyond it.
struct EndText {
  std::string text;
  bool beyond = false;
};

// The texts the ends of range `r` give, as a float stores them: its least and greatest values
// (the float next to an open end), the floats just beyond both, and the smallest positive float;
// an end at the float range's edge gives none. Whole ranges give their ends and the counts next
// to them.
inline std::vector<EndText> EndTexts(const TypedRange& r) {
  std::vector<EndText> out;
  auto put = [&out, &r](double v, bool beyond) {
    char b[40];
    std::snprintf(b, sizeof b, r.whole ? "%.0f" : "%.9g", v);
    for (const EndText& e : out)
      if (e.text == b) return;
    out.push_back({b, beyond});
  };
  const float inf = std::numeric_limits<float>::infinity();
  if (r.lo > -kTypedFloatMax) {
    const float lo = static_cast<float>(r.lo);
    if (r.whole)
      put(r.lo, false), put(r.lo - 1, true);
    else
      put(r.loOpen ? std::nextafter(lo, inf) : lo, false), put(r.loOpen ? lo : std::nextafter(lo, -inf), true);
  }
  if (r.hi < kTypedFloatMax) {
    const float hi = static_cast<float>(r.hi);
    if (r.whole)
      put(r.hi, false), put(r.hi + 1, true);
    else
      put(r.hiOpen ? std::nextafter(hi, -inf) : hi, false), put(r.hiOpen ? hi : std::nextafter(hi, inf), true);
  }
  // The smallest float beside them: beyond the range where its least value is above it.
  const float least = std::nextafter(0.0f, inf);
  bool have = false;
  for (EndText& e : out)
    if (e.text == "1.40129846e-45") e.text = kSmallestFloat, have = true;  // the float of "1e-45"
  if (!have) out.push_back({kSmallestFloat, !InTypedRange(r, least)});
  return out;
}

// One way of entering a number: `type` scripts the answer that puts `text` into the field and
// presses OK, and runs the program until it has asked (and, where the value was taken, run
// with it). A refusal of a dialog (`dialog`: its template id) is followed by Cancel.
struct NumberEntry {
  std::string where;
  std::string field;  // its name, which a refusal must carry
  FieldQuantity quantity;
  std::function<void(const std::string& text)> type;
  std::string dialog;
};

inline plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }

// A value of quantity `q` that every dialog takes, so that only the typed field can fail.
inline std::string Typical(FieldQuantity q, int id) {
  using Q = FieldQuantity;
  switch (q) {
    case Q::Radius:
    case Q::CellRadius: return id == 469 ? "6.0" : "7.2";  // meniscus above the bottom
    case Q::PartialVolume: return "0.73";
    case Q::Density: return "1.0";
    case Q::Viscosity: return "0.01002";
    case Q::Celsius: return "20";
    case Q::Fraction: return "0.5";
    case Q::Centerpiece: return "2";
    case Q::Rotor: return "8";
    case Q::ExperimentNumber: return "1";
    case Q::LogCutOff: return "-6";
    case Q::SedimentationCoefficient: return id == 902 || id == 470 ? "10" : "1";  // s max above s min
    default: return "1";
  }
}

// Whether the last dialog shown ended with OK.
inline bool DialogTaken() {
  bool taken = false;
  for (const auto& ev : hb().transcript())
    if (ev.kind == "dialog") taken = ev.answer.size() >= 5 && ev.answer.compare(ev.answer.size() - 5, 5, "-> OK") == 0;
  return taken;
}

// Runs `body` answering No to the questions no scripted answer takes (the Lamm settings ask
// whether to keep what they took as the start-up default); a refusal's OK box is acknowledged.
inline void DecliningQuestions(const std::function<void()>& body) {
  using plat::headless::Answer;
  hb().setResponder([](Answer::Kind kind, const plat::headless::Event& q) -> std::optional<Answer> {
    if (kind != Answer::Kind::MessageBox) return std::nullopt;
    Answer a;
    a.kind = kind;
    const unsigned t = q.style & plat::MB_TYPEMASK;
    a.button = t == plat::MB_YESNO || t == plat::MB_YESNOCANCEL ? plat::IDNO : plat::IDOK;
    return a;
  });
  struct Reset {
    ~Reset() { hb().setResponder({}); }
  } reset;
  body();
}

// What the sweep saw: every box shown names the field (or the run ends without one).
inline void Sweep(const std::vector<NumberEntry>& entries) {
  for (const NumberEntry& e : entries) {
    for (const char* typed : kTyped) {
      SCOPED_TRACE(e.where + ", " + e.field + ": \"" + typed + "\"");
      hb().clear();
      hb().setAutoAcknowledge(true);
      hb().setTranscriptSink([&e](const plat::headless::Event& ev) {
        if (ev.kind == "messagebox" && ev.caption == "Input Error" && !e.dialog.empty())
          hb().expectDialog(e.dialog, {}, {plat::IDCANCEL});
      });
      try {
        e.type(typed);
      } catch (const std::exception& x) {
        ADD_FAILURE() << "unexpected question: " << x.what();
      }
      bool refused = false;
      for (const auto& ev : hb().transcript()) {
        // Questions (the Lamm settings ask whether to keep them as the start-up default) are
        // not reports.
        if (ev.kind != "messagebox" || (ev.style & plat::MB_TYPEMASK) != plat::MB_OK) continue;
        refused = refused || ev.caption == "Input Error";
        EXPECT_NE(ev.text.find(e.field), std::string::npos) << "a box names no field: " << ev.text;
      }
      // A value taken must be one of the field's quantity.
      if (!refused) {
        double v = 0;
        std::string why;
        ASSERT_TRUE(ParseFieldNumber(typed, e.field, v, why)) << "taken although " << why;
        EXPECT_EQ(FieldQuantityFault(e.quantity, static_cast<float>(v)), "");
      }
      hb().setTranscriptSink({});
      hb().setAutoAcknowledge(false);
    }
  }
}

// Runs `sweep(i, report, progress)` for i = 0 .. n-1, each in a process of its own, as many
// side by side as the machine has cores and at least 4, so that the sweep keeps its share of a
// small machine beside the tests run in parallel with it (TALVORN_SWEEP_JOBS overrides). Every
// child holds a whole program, several hundred MB under the address sanitizer: forking all of
// them at once can exhaust a small machine's memory. A sweep writes its findings as lines
// "kind<TAB>text" to `report`, ending with "end", and keeps the whole of `progress` naming what
// it runs. One still running at its deadline (counted from its own start), or ended abnormally,
// fails the test naming its progress; the lines of every sweep are returned in order, those of
// one that did not end too (what it found before still counts).
inline std::vector<std::pair<std::string, std::string>> ForkSweeps(
    const std::string& base, int n, const std::function<void(int, const std::string&, const std::string&)>& sweep) {
  struct Child {
    pid_t pid = 0;
    std::string report, progress, last;
    std::chrono::steady_clock::time_point deadline;
    bool done = false, normal = false;
  };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const auto allowed = std::chrono::seconds(1500);
#else
  const auto allowed = std::chrono::seconds(300);
#endif
  const char* env = std::getenv("TALVORN_SWEEP_JOBS");
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int jobs = std::max(env ? std::atoi(env) : std::max(cores, 4), 1);
  std::vector<Child> children(static_cast<std::size_t>(std::max(n, 0)));
  // Reaps child `c`, waiting for it up to its deadline when `block`; whether it has ended.
  const auto reap = [](Child& c, bool block) {
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(c.pid, &status, WNOHANG)) == 0 && block &&
           std::chrono::steady_clock::now() < c.deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0 && !block) return false;
    std::ifstream progress(c.progress);
    std::string& last = c.last;
    std::getline(progress, last);
    if (done == 0) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &status, 0);
      ADD_FAILURE() << "no end by the deadline: " << last;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "the program ended abnormally (status " << status << ") in: " << last;
    } else {
      c.normal = true;
    }
    c.done = true;
    return true;
  };
  const auto running = [&] {
    return std::count_if(children.begin(), children.end(), [](const Child& c) { return c.pid > 0 && !c.done; });
  };
  std::fflush(nullptr);
  for (int i = 0; i < n; ++i) {
    // Wait for a free place, reaping whichever child ends first.
    while (running() >= jobs) {
      bool freed = false;
      for (Child& c : children)
        if (c.pid > 0 && !c.done && (std::chrono::steady_clock::now() >= c.deadline || reap(c, false))) {
          if (!c.done) reap(c, true);
          freed = true;
        }
      if (!freed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Child& c = children[static_cast<std::size_t>(i)];
    c.report = base + std::to_string(i) + ".report";
    c.progress = base + std::to_string(i) + ".progress";
    c.deadline = std::chrono::steady_clock::now() + allowed;
    c.pid = fork();
    if (c.pid < 0) {
      ADD_FAILURE() << "no process for sweep " << i;
      c.done = true;
      continue;
    }
    if (c.pid == 0) {
      try {
        sweep(i, c.report, c.progress);
      } catch (const std::exception& x) {
        std::ofstream(c.report, std::ios::app) << "fault\t" << x.what() << '\n';
      }
      std::fflush(nullptr);
      _exit(0);
    }
  }
  std::vector<std::pair<std::string, std::string>> lines;
  for (Child& c : children) {
    if (c.pid <= 0) continue;
    if (!c.done) reap(c, true);
    std::ifstream in(c.report);
    bool ended = false;
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      lines.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
      ended = ended || lines.back().first == "end";
    }
    if (c.normal) {
      EXPECT_TRUE(ended) << c.report << ": the sweep wrote no end (last: " << c.last << ")";
    }
  }
  return lines;
}

// Types every value into the first asking of the prompt of row `id` while `run` runs (code no
// command reaches, called as it is): each must be asked again with the reason naming the field
// and the row's range, then answered `answers[row]`, or be taken. Other rows are answered from
// `answers` (else their suggestion) once; a prompt asked a second time is cancelled, so a loop
// that asks until a value of its own ends. Message boxes are acknowledged; after a value taken,
// a box must name the field. `taken(value)` then checks what the run made of it.
inline void SweepPrompt(NumberPrompt id, const std::map<std::string, std::string>& answers,
                        const std::function<void()>& run, const std::function<void(double)>& taken) {
  const NumberPromptRow& swept = NumberPromptOf(id);
  for (const char* typed : kTyped) {
    SCOPED_TRACE(std::string(swept.name) + ": \"" + typed + "\"");
    hb().clear();
    hb().setAutoAcknowledge(true);
    const NumberPromptRow* row = nullptr;
    int attempt = 0;
    SetNumberPromptWatch([&](const NumberPromptRow& r, int a) { row = &r, attempt = a; });
    std::map<std::string, int> asked;
    std::string field;
    std::optional<double> took;
    hb().setResponder([&](plat::headless::Answer::Kind kind, const plat::headless::Event& q)
                          -> std::optional<plat::headless::Answer> {
      if (kind != plat::headless::Answer::Kind::Input) return std::nullopt;
      plat::headless::Answer a;
      a.kind = kind;
      const NumberPromptRow* r = std::exchange(row, nullptr);
      if (!r || (attempt == 0 && asked[r->name]++ > 0)) {
        a.button = plat::IDCANCEL;
        return a;
      }
      const auto answer = answers.find(r->name);
      const std::string other = answer != answers.end() ? answer->second : q.answer;
      if (r->id != swept.id || attempt > 0) {
        if (attempt > 0)
          EXPECT_NE(q.text.substr(0, q.text.find('\n')).find(field + " must " + TypedRangeText(r->range)),
                    std::string::npos)
              << "asked again without the field and its range: " << q.text;
        a.texts = {other};
        return a;
      }
      field = r->field ? r->field : q.text;
      double v = 0;
      std::string why;
      if (ReadPromptNumber(*r, typed, q.text.c_str(), v, why)) took = v;
      a.texts = {typed};
      return a;
    });
    run();
    hb().setResponder({});
    hb().setAutoAcknowledge(false);
    SetNumberPromptWatch({});
    EXPECT_GE(asked[swept.name], 1) << "the prompt was not asked";
    if (!took) continue;
    bool after = false;
    for (const plat::headless::Event& e : hb().transcript()) {
      after = after || (e.kind == "input" && e.text.find(field) != std::string::npos);
      if (after && e.kind == "messagebox")
        EXPECT_NE(e.text.find(field), std::string::npos) << "a box names no field: " << e.caption << ": " << e.text;
    }
    taken(*took);
  }
}

}  // namespace numbersweep
