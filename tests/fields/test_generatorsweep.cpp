// The data generator's number prompts swept through the whole program: the example analysis is
// opened, Generate makes velocity scans from its experiment, and each prompt in turn is typed
// the values of every sweep (nan, inf, ±1e30, 0, 1e-50, -1, an empty text, "7 S", 1e30 written
// out longer than any field) and the ends of its range, the others answered with what they
// suggest. A value is asked again with the field and its range, or taken, run to its end within
// a bounded processor time, and written as scans that read back with the values typed.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "fields/numbersweep.h"
#include "kit/numberprompt.h"

namespace {

namespace fs = std::filesystem;
using plat::headless::Answer;
using plat::headless::Event;

// The generator's prompts for a velocity template, in the order it asks them.
const NumberPrompt kRows[] = {NumberPrompt::Concentration,  NumberPrompt::BufferViscosity,
                              NumberPrompt::BufferDensity,  NumberPrompt::Temperature,
                              NumberPrompt::RotorSpeed,     NumberPrompt::Meniscus,
                              NumberPrompt::Bottom,         NumberPrompt::NoiseLevel,
                              NumberPrompt::RadialInterval, NumberPrompt::SimulatedScanInterval,
                              NumberPrompt::SimulatedScans, NumberPrompt::RotorAcceleration};

// The processor time one generation may take: the example's scans take a fraction of a second.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kRunBudget = 60;
#else
constexpr double kRunBudget = 10;
#endif

// What one generation with a typed value did.
struct Generated {
  bool taken = false;               // the swept prompt took the typed value
  std::optional<double> value;      // ... as stored
  std::map<std::string, double> answered;  // every row's value as answered (stored)
  std::vector<std::string> faults;
  std::vector<Event> boxes;         // message boxes after the value was taken
  double seconds = 0;               // processor time of the run
};

class GeneratorSweep : public ExampleSweepTest {
 protected:
  // Generates from the example with `typed` in the first asking of row `swept`; a refused value
  // is asked again and answered with the first asking's suggestion.
  Generated Generate(NumberPrompt swept, const std::string& typed) {
    FreshWithExample();
    fs::create_directories(dir_ + "gen");
    Generated g;
    const NumberPromptRow* row = nullptr;
    int attempt = 0;
    SetNumberPromptWatch([&](const NumberPromptRow& r, int a) {
      static thread_local NumberPromptRow seen;
      seen = r;  // the row as asked: its range narrowed where the generator narrows it
      row = &seen;
      attempt = a;
    });
    bool started = false;
    std::string suggested, field, range;
    auto& b = numbersweep::hb();
    b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
      Answer a;
      a.kind = kind;
      switch (kind) {
        case Answer::Kind::Dialog: a.buttons = {plat::IDOK}; return a;
        case Answer::Kind::MessageBox: {
          const unsigned type = q.style & plat::MB_TYPEMASK;
          a.button = type == plat::MB_YESNO || type == plat::MB_YESNOCANCEL ? plat::IDYES : plat::IDOK;
          if (g.taken) g.boxes.push_back(q);
          return a;
        }
        case Answer::Kind::SaveFile: a.texts = {dir_ + "gen/velo"}; return a;
        case Answer::Kind::OpenFile: return a;
        case Answer::Kind::Input: break;
      }
      const NumberPromptRow* r = std::exchange(row, nullptr);
      if (!r) {  // a prompt for a text
        a.texts = {q.answer};
        return a;
      }
      started = true;
      double v = 0;
      std::string why;
      if (r->id != swept) {
        a.texts = {q.answer};
        if (ReadPromptNumber(*r, q.answer, q.text.c_str(), v, why)) g.answered[r->name] = v;
        return a;
      }
      if (attempt == 0) {
        field = r->field ? r->field : q.text;
        range = TypedRangeText(r->range);
        suggested = q.answer;
        a.texts = {typed};
        if (ReadPromptNumber(*r, typed, q.text.c_str(), v, why)) {
          g.taken = true;
          g.value = v;
          g.answered[r->name] = v;
        }
        return a;
      }
      // Asked again: the reason first, naming the field and the range it is asked within.
      const std::string reason = q.text.substr(0, q.text.find('\n'));
      if (reason.find(field + " must " + range) == std::string::npos)
        g.faults.push_back("asked again without the field and its range: " + reason);
      if (g.taken || attempt > 1) {
        g.faults.push_back("asked again after taking the value: " + reason);
        a.button = plat::IDCANCEL;
        return a;
      }
      a.texts = {suggested};
      if (ReadPromptNumber(*r, suggested, q.text.c_str(), v, why)) g.answered[r->name] = v;
      return a;
    });
    std::ostringstream out, err;
    const std::clock_t t0 = std::clock();
    const int rc = plat::script::RunScript("autoack on\ncommand 214\n", "generator sweep",
                                           {dir_ + "example/twospecies.talvorn"}, out, err);
    g.seconds = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    b.setResponder({});
    SetNumberPromptWatch({});
    if (rc != 0) g.faults.push_back("the script failed: " + err.str());
    if (!started) g.faults.push_back("the generator asked no number");
    return g;
  }

  // The scans written, read back: their count, speed, first radius and last time hold the
  // values answered.
  void CheckWritten(const Generated& g, std::vector<std::string>& faults) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ + "gen")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    const auto at = [&g](const char* name) { return g.answered.count(name) ? g.answered.at(name) : std::nan(""); };
    const double scans = at("SimulatedScans");
    if (names.size() != static_cast<std::size_t>(scans)) {
      faults.push_back("wrote " + std::to_string(names.size()) + " scans of " + std::to_string(scans));
      return;
    }
    std::string list;
    for (const std::string& n : names) list += n + "\n";
    CExperiment y;
    y.ExperimentType = SEDVELOCITY;
    bDontLoadSpikes = false;
    if (!y.LoadVUZData(nullptr, (dir_ + "gen").c_str(), list.c_str())) {
      faults.push_back("the scans written do not load back");
      return;
    }
    const XLAPARAMETER& last = y.pAllParams[y.NFILES];
    const double rpm = at("RotorSpeed"), meniscus = at("Meniscus"), interval = at("SimulatedScanInterval");
    if (std::fabs(last.Omega - rpm) > 1 && !(g.answered.count("RotorAcceleration") && last.Omega < rpm))
      faults.push_back("the last scan's speed is " + std::to_string(last.Omega) + " rpm, not " + std::to_string(rpm));
    if (std::fabs(y.ppRData[1][1] - meniscus) > 1e-4)
      faults.push_back("the first radius is " + std::to_string(y.ppRData[1][1]) + " cm, not " + std::to_string(meniscus));
    if (std::fabs(last.RealTime - scans * interval) > 1 + 1e-6 * scans * interval)
      faults.push_back("the last scan's time is " + std::to_string(last.RealTime) + " s, not " +
                       std::to_string(scans * interval));
  }

  void SweepRow(NumberPrompt swept, const std::string& report, const std::string& progress) {
    std::ofstream out(report);
    const NumberPromptRow& r = NumberPromptOf(swept);
    std::vector<std::string> texts(std::begin(numbersweep::kTyped), std::end(numbersweep::kTyped));
    for (const numbersweep::EndText& e : numbersweep::EndTexts(r.range)) texts.push_back(e.text);
    std::set<std::string> ordinary;  // the captions of the run with the suggested values
    bool first = true;
    for (const std::string& typed : texts) {
      const std::string where = std::string(r.name) + ", typed \"" + typed + "\"";
      std::ofstream(progress) << where;
      // Under the sanitizers only the values the row may take, which reach the generator's code
      // (after the first, nan, the run of the suggestions): the shared reader refuses the others
      // before it, and the generation then runs with the suggestion. CI's plain pass types only
      // the others.
      double v = 0;
      std::string why;
      if (!first && !numbersweep::Swept(ReadPromptNumber(r, typed, "", v, why))) continue;
      const Generated g = Generate(swept, typed);
      std::vector<std::string> faults = g.faults;
      if (g.seconds > kRunBudget) faults.push_back("took " + std::to_string(g.seconds) + " s of processor time");
      if (first) {
        // nan is refused by every row: the run of the suggestions.
        for (const Event& e : numbersweep::hb().transcript())
          if (e.kind == "messagebox") ordinary.insert(e.caption);
        if (g.taken) faults.push_back("nan was taken");
      }
      if (g.taken) {
        const std::string field = r.field ? r.field : "";
        for (const Event& e : g.boxes)
          if (!ordinary.count(e.caption) && (field.empty() || e.text.find(field) == std::string::npos))
            faults.push_back("a box names no field: " + e.caption + ": " + e.text);
        // A signal beyond what a scan file holds is said, naming the field, and nothing is written.
        bool unwritten = false;
        for (const Event& e : numbersweep::hb().transcript())
          if (e.kind == "messagebox" && e.caption == "NOTHING WRITTEN") {
            unwritten = true;
            if (!field.empty() && e.text.find(field) == std::string::npos)
              faults.push_back("a box names no field: " + e.caption + ": " + e.text);
          }
        if (unwritten && !fs::is_empty(dir_ + "gen")) faults.push_back("scans were written after NOTHING WRITTEN");
        if (!unwritten &&
            (g.boxes.empty() || std::all_of(g.boxes.begin(), g.boxes.end(), [&](const Event& e) { return ordinary.count(e.caption) > 0; })))
          CheckWritten(g, faults);
      } else if (!fs::is_empty(dir_ + "gen")) {
        CheckWritten(g, faults);
      }
      for (const std::string& f : faults) out << "fault\t" << where << ": " << f << '\n';
      out << "run\t" << where << (g.taken ? " taken" : " refused") << '\n';
      out.flush();
      first = false;
    }
    out << "end\n";
  }
};

}  // namespace

// Every prompt of the generator, each in a process of its own: a hang or a crash names the row
// and the value.
TEST_F(GeneratorSweep, EveryPromptAsksAgainNamingItsFieldOrWritesScansThatHoldTheValue) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const int n = static_cast<int>(std::size(kRows));
  const auto lines = numbersweep::ForkSweeps(dir_ + "gensweep-", n, [&](int i, const std::string& report,
                                                                         const std::string& progress) {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    SetUp();
    try {
      SweepRow(kRows[i], report, progress);
    } catch (const std::exception& x) {
      std::ofstream(report, std::ios::app) << "fault\t" << NumberPromptOf(kRows[i]).name << ": " << x.what() << '\n';
    }
    TearDown();
  });
  // TALVORN_SWEEP_FINDINGS=FILE writes every value's verdict and every finding there.
  if (const char* to = std::getenv("TALVORN_SWEEP_FINDINGS")) {
    std::ofstream dump(to);
    for (const auto& [kind, text] : lines)
      if (kind != "end") dump << kind << '\t' << text << '\n';
  }
  int taken = 0;
  for (const auto& [kind, text] : lines) {
    if (kind == "fault") ADD_FAILURE() << text;
    if (kind == "run" && text.size() > 6 && text.compare(text.size() - 6, 6, " taken") == 0) ++taken;
  }
  // Typing only the values the reader refuses (CI's plain pass), none may be taken.
  if (numbersweep::SweptShare() == numbersweep::Share::Refused)
    EXPECT_EQ(taken, 0) << "a value the reader refuses was taken";
  else
    EXPECT_GT(taken, 0) << "no value was taken";
}
