// The experiment's own values through the whole program: v-bar, buffer density, viscosity,
// meniscus and noise typed into the velocity experiment's dialog of the example analysis, each
// value in a fresh program. A value is refused naming its field, or taken and run once by Global
// Run: then it is held as a value of its field's quantity, a run whose every loading came out 0
// (a zero model) says so naming the field, and the dialog opened again shows a text that reads
// back as the value held; a run without a noise says what its reduced chi-square then holds.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "evaluation/families.h"
#include "experiments/txpbox.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresulttext.h"
#include "fields/examplesweep.h"
#include "fields/numbersweep.h"
#include "parameters/globalparams.h"
#include "resources/commandids.h"
#include "resources/xptemplates.h"

namespace {

using plat::headless::Answer;
using plat::headless::Event;

constexpr int kVelocity = 399;  // the velocity experiment's template
constexpr const char* kMark = "xpsweep-session-starts";

// The value field `id` of experiment e holds, as its dialog reads a text back into it.
double Held(const CExperiment& e, int id) {
  switch (id) {
    case 458: return e.VBAR;
    case 459: return e.fBufferDensity;
    case 460: return e.fBufferViscosity;
    case 469: return e.Meniscus;
    default: return e.ExperimentalNoise;
  }
}
// ... and what a text shown in it reads back as (the viscosity is shown in P, held in Pa s; the
// noise is held in double precision).
double ReadBack(int id, const std::string& text) {
  const double v = std::strtod(text.c_str(), nullptr);
  if (id == 460) return static_cast<float>(v / 10.0);
  if (id == 471) return v;
  return static_cast<float>(v);
}

// The field's quantity in the velocity template.
FieldQuantity QuantityOf(int id) {
  for (const NumberField& f : XPNumberFields(kVelocity))
    if (f.id == id) return f.quantity;
  return FieldQuantity::Signed;
}

// What one value's program saw.
struct XpSeen {
  bool refused = false;
  std::vector<Event> refusals, after;  // boxes while the dialog stayed open, and after it closed
  std::string reopened;                // the field's text as the dialog opened again
  bool held = false;                   // the experiment was there after the run
  double value = 0;                    // the value it held
  bool zero = false;                   // every loading came out 0
  double chisq = 0;
  std::string chisqLine;               // the result text's line of the global reduced chi-square
};

class XpDialogSweep : public ExampleSweepTest {
 protected:
  // Opens the example, types `text` into field `id` of the experiment's dialog and presses OK
  // (Cancel after a refusal), runs Global Run, and opens the dialog again to read the field.
  XpSeen TypeAndRun(int id, const std::string& text) {
    FreshWithExample();
    auto& b = numbersweep::hb();
    b.clear();
    int asked = 0;
    bool armed = false;
    XpSeen seen;
    b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
      Answer a;
      a.kind = kind;
      if (!armed)
        for (const Event& e : b.transcript())
          if (e.kind == "clipboard" && e.text == kMark) armed = true;
      if (kind == Answer::Kind::Dialog) {
        if (armed && q.caption == "Experimental Parameters") {
          ++asked;
          if (asked == 1) a.fields = {{id, text}};
          a.buttons = {asked == 1 ? plat::IDOK : plat::IDCANCEL};
          return a;
        }
        a.buttons = {plat::IDOK};
        return a;
      }
      if (kind == Answer::Kind::MessageBox) {
        a.button = (q.style & plat::MB_TYPEMASK) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
        return a;
      }
      if (kind == Answer::Kind::Input) a.texts = {q.answer};
      return a;
    });
    std::ostringstream out, err;
    const std::string script = "autoack on\ncommand " + std::to_string(CM_SPECIESANALYSIS) + "\nclipboard " + kMark +
                               "\ncommand 525\ncommand 213\ncommand 525\n";
    const int rc = plat::script::RunScript(script, "xpsweep", {dir_ + "example/twospecies.talvorn"}, out, err);
    b.setResponder({});
    EXPECT_EQ(rc, 0) << err.str();
    // The dialog's closings (its event is written as it closes): the first with OK takes the
    // value; one with Cancel after a refusal leaves it.
    const std::vector<Event> t = b.transcript();
    std::vector<std::size_t> closings;
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i].kind == "dialog" && t[i].caption == "Experimental Parameters") closings.push_back(i);
    bool started = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      started = started || (t[i].kind == "clipboard" && t[i].text == kMark);
      if (!started || t[i].kind != "messagebox" || (t[i].style & plat::MB_TYPEMASK) != plat::MB_OK) continue;
      if (t[i].caption == "Input Error") seen.refused = true;
      (closings.empty() || i < closings.front() ? seen.refusals : seen.after).push_back(t[i]);
    }
    if (!closings.empty()) {
      const std::string& shown = t[closings.back()].text;
      const std::string key = std::to_string(id) + "=";
      std::size_t at = shown.find(key);
      while (at != std::string::npos && at != 0 && shown[at - 1] != ' ') at = shown.find(key, at + 1);
      if (at != std::string::npos) seen.reopened = shown.substr(at + key.size(), shown.find(';', at) - at - key.size());
    }
    if (const CExperiment* e = ppAllExperiments ? ppAllExperiments[1] : nullptr) {
      seen.held = true;
      seen.value = Held(*e, id);
      seen.zero = e->pLocalConcentrations && e->pLocalConcentrations[1] == 0 && e->pLocalConcentrations[2] == 0;
      XpResultText text;
      e->BuildGlobalText(text, false);
      seen.chisqLine = text.line[kGlobSsrLine];
    }
    seen.chisq = CExperiment::globredchisq;
    return seen;
  }
};

TEST_F(XpDialogSweep, TheExperimentsOwnValuesAreRefusedNamingTheFieldOrRunAndReopenAsHeld) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  // The ordinary values beside the ends of each range and the values that ran silently to a zero
  // model or a chi-square of 1e97.
  const std::map<int, std::vector<std::string>> extra = {
      {458, {"0.73", "1.002", "1.001773", "0.1", "5"}},
      {459, {"0.99823", "1.1"}},
      {460, {"0.01002", "1000"}},
      {469, {"5.95"}},
      {471, {"0.005", "1e-10", "0", "1e-50"}},
  };
  int runs = 0;
  for (const auto& [id, own] : extra) {
    const FieldQuantity q = QuantityOf(id);
    const std::string name = XPFieldLabel(kVelocity, id);
    std::vector<std::string> values = own;
    for (const numbersweep::EndText& e : numbersweep::EndTexts(TypedRangeOf(q))) values.push_back(e.text);
    for (const std::string& text : values) {
      SCOPED_TRACE(name + ": \"" + text + "\"");
      const XpSeen s = TypeAndRun(id, text);
      ++runs;
      if (s.refused) {
        for (const Event& e : s.refusals)
          EXPECT_NE(e.text.find(name), std::string::npos) << "refused naming no field: " << e.text;
        continue;
      }
      ASSERT_TRUE(s.held);
      // (the viscosity held in Pa s, its field in P)
      EXPECT_EQ(FieldQuantityFault(q, id == 460 ? static_cast<float>(10.0 * s.value) : s.value), "") << "held " << s.value;
      EXPECT_TRUE(std::isfinite(s.chisq));
      std::string boxes;
      for (const Event& e : s.after) boxes += e.caption + ": " + e.text + "\n";
      if (s.zero) {
        EXPECT_NE(boxes.find(name), std::string::npos) << "a silent zero model: " << boxes;
      }
      for (const Event& e : s.after)
        EXPECT_NE(e.text.find(name), std::string::npos) << "a box that names no field: " << e.text;
      EXPECT_EQ(ReadBack(id, s.reopened), s.value) << "reopens as \"" << s.reopened << "\"";
      // Without a noise the reduced chi-square is the mean square residual: its line says so.
      if (id == 471) {
        EXPECT_EQ(s.chisqLine.find("no noise set (noise 0)") != std::string::npos, s.value == 0) << s.chisqLine;
      }
    }
  }
  EXPECT_GT(runs, 20);
}

}  // namespace
