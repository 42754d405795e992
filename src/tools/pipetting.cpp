// The pipetting planner.
#include "tools/pipetting.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "resources/commandids.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/boxstyle.h"
#include "platform/ui/ui.h"
#include "tools/toolshell.h"

namespace {

// Plans a series of A and B mixtures at a fixed sample volume, from the user's answers to a
// written report. The command collects a request through prompts, checks the end concentrations,
// has the plan computed, then writes its text to the work folder and opens it. The planning
// function shows no dialogs and reports failure only by its return value, so the command does the
// talking. Concentrations in the request and samples are molar, stocks are mg/ml and volumes are
// microlitres; micromolar values appear only in prompts and in the table.
const std::string kHyphens(93, '-');

void Append(std::string& s, const char* format, double v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, v);
  s += buf;
}

// A buffer volume this close below 0 comes from rounding the typed ends (a sample of the two
// stocks alone): it is taken as 0.
bool Feasible(double& vbuf, double volume) {
  if (vbuf >= 0) return true;
  // The tolerance grows with the sample volume: at 420 ul it is 0.0042 ul, so -0.001 becomes 0
  // while -0.01 is refused.
  if (vbuf >= -1e-5 * volume) {
    vbuf = 0;
    return true;
  }
  return false;
}

}  // namespace

// mg/ml equals g/l, so dividing by g/mol gives mol/l: 10 mg/ml at a molar mass of 50000 is 2e-4 M,
// or 200 uM.
double PipettingStockMolarA(const PipettingRequest& r) { return r.stockAmgml / r.massA; }
double PipettingStockMolarB(const PipettingRequest& r) { return r.stockBmgml / r.massB; }

// Works in three passes: the samples, their feasibility, the text. The plan is cleared first, and
// a refusal in the second pass leaves samples and sums filled but the text empty, so use the plan
// only after true. The masses, the stocks and, for a dilution, the ratio are divisors and must not
// be zero.
bool MakePipettingPlan(const PipettingRequest& r, PipettingPlan* plan) {
  *plan = PipettingPlan{};
  const double cAs = PipettingStockMolarA(r), cBs = PipettingStockMolarB(r);
  const int n = r.nsamples;
  // The step below divides by n - 1, so one sample cannot form a series.
  if (n < 2) return false;
  // A lowest concentration of 0 has no geometric series.
  if (!(r.Alow > 0) || !(r.Blow > 0) || !(r.Ahigh > 0) || !(r.Bhigh > 0)) return false;
  if (r.Alow > cAs || r.Blow > cBs || r.Ahigh > cAs || r.Bhigh > cBs) return false;
  // The constant factor between neighbours, taken from B when A is held and otherwise from A. From
  // 0.1 to 10 uM in 7 samples it is 100^(1/6), about 2.154, giving 0.1, 0.215, 0.464, 1 and so on.
  // Samples run from the low end to the high end.
  const double q = r.series == PipettingSeries::ConstantA
                       ? std::exp((std::log(r.Bhigh) - std::log(r.Blow)) / (n - 1))
                       : std::exp((std::log(r.Ahigh) - std::log(r.Alow)) / (n - 1));
  plan->samples.resize(n);
  for (int j = 0; j < n; ++j) {
    PipettingSample& s = plan->samples[j];
    if (j == 0) {
      s.A = r.Alow;
      s.B = r.Blow;
    } else {
      const PipettingSample& p = plan->samples[j - 1];
      s.A = r.series == PipettingSeries::ConstantA ? plan->samples[0].A : q * p.A;
      // In a dilution B is derived from the A just set, which keeps A/B at the ratio; the first
      // sample relies on the caller having set Blow to Alow / ratio.
      s.B = r.series == PipettingSeries::ConstantB   ? plan->samples[0].B
            : r.series == PipettingSeries::Dilution ? s.A / r.ratio
                                                     : q * p.B;
    }
    s.amgml = s.A * r.massA;
    s.bmgml = s.B * r.massB;
    s.vA = r.volume * s.amgml / r.stockAmgml;
    s.vB = r.volume * s.bmgml / r.stockBmgml;
    // Buffer fills whatever the stocks leave, and goes negative when they need more than the
    // sample volume; the loop below decides on that.
    s.vbuf = r.volume - s.vA - s.vB;
    plan->sumA += s.vA;
    plan->sumB += s.vB;
  }
  // A single infeasible sample rejects the whole plan. The reference is not const because a tiny
  // negative buffer volume is set to 0 in place.
  for (PipettingSample& s : plan->samples)
    if (!Feasible(s.vbuf, r.volume)) return false;

  std::string& t = plan->text;
  // Append passes a double, so the count is printed with %.0f rather than %d.
  Append(t, "%.0f samples along trajectory:\n\n", n);
  Append(t, "based on available stock of A: %.3f mg/ml\n", r.stockAmgml);
  Append(t, "and on available stock of B:   %.3f mg/ml\n\n\n", r.stockBmgml);
  t += "A (uM)\t  A (mg/ml)\t  B(uM)\t  B (mg/ml)\t  A (ul)   B (ul)  buffer (ul)  total (ul)\n";
  t += kHyphens + "\n";
  for (const PipettingSample& s : plan->samples) {
    Append(t, "%3.3f", s.A * 1e6);
    t += "\t  ";
    Append(t, "%3.3f", s.amgml);
    t += "\t\t  ";
    Append(t, "%3.3f", s.B * 1e6);
    t += "    ";
    Append(t, "%3.3f", s.bmgml);
    t += "\t  ";
    char buf[200];
    std::snprintf(buf, sizeof buf, "%3.1f\t   %3.1f\t    %3.1f        %3.1f\n", s.vA, s.vB, s.vbuf,
                  s.vA + s.vB + s.vbuf);
    t += buf;
  }
  t += kHyphens + "\n\n";
  char buf[200];
  std::snprintf(buf, sizeof buf, "requires total stock volume of A: %4.1f ul  (%2.3f mg)\n",
                plan->sumA, plan->sumA * 0.001 * r.stockAmgml);
  t += buf;
  std::snprintf(buf, sizeof buf, "     and total stock volume of B: %4.1f ul  (%2.3f mg)\n",
                plan->sumB, plan->sumB * 0.001 * r.stockBmgml);
  t += buf;
  return true;
}

namespace {

bool Ask(NumberPrompt row, float* value, float suggestion, const char* prompt) {
  float v = suggestion;
  // The caller's value is changed only after an accepted answer; a cancelled prompt leaves it as
  // it was.
  if (!AskNumber(row, &v, suggestion, true, prompt, "")) return false;
  *value = v;
  return true;
}

bool Yes(const char* question) { return plat::MessageBox(question, "", plat::MB_YESNO) == plat::IDYES; }

}  // namespace

void PipettingCommand(ZEZIWindow*) {
  PipettingRequest r;
  if (!AskCount(NumberPrompt::PipettingSamples, &r.nsamples, 7, "# of samples", "")) return;
  float massA = AssocMassA, massB = AssocMassB;
  if (!Ask(NumberPrompt::StockMassConcentration, &r.stockAmgml, 10, "mg/ml conc of A stock")) return;
  if (!Ask(NumberPrompt::MolarMass, &massA, AssocMassA, "A molar mass")) return;
  // Stored at once, so the mass is kept as the next suggestion even if a later prompt is
  // cancelled.
  AssocMassA = massA;
  if (!Ask(NumberPrompt::StockMassConcentration, &r.stockBmgml, 10, "mg/ml conc of B stock")) return;
  if (!Ask(NumberPrompt::MolarMass, &massB, AssocMassB, "B molar mass")) return;
  AssocMassB = massB;
  r.massA = massA;
  r.massB = massB;
  const double cAs = PipettingStockMolarA(r), cBs = PipettingStockMolarB(r);
  float v1 = 0, v2 = 0, v3 = 0;
  if (Yes("dilution series?")) {
    r.series = PipettingSeries::Dilution;
    if (!Ask(NumberPrompt::PositiveMolarRatio, &v1, 1, "A/B molar ratio")) return;
    r.ratio = v1;
    // Suggests the highest A that needs no buffer, where A/cAs + A/(ratio*cBs) = 1. With stocks of
    // 200 uM A and 100 uM B at ratio 1 this is 66.7 uM: a third of the volume from A, two thirds
    // from B.
    if (!Ask(NumberPrompt::PositiveMicromolar, &v2, float(1e6 / (1 / (r.ratio * cBs) + 1 / cAs)), "highest A [uM]")) return;
    r.Ahigh = v2 * 1e-6;
    if (!Ask(NumberPrompt::PositiveMicromolar, &v3, float(0.01 * v2), "lowest A [uM]")) return;
    r.Alow = v3 * 1e-6;
    // B is not asked for in a dilution, but its ends are needed for the range check and the first
    // sample.
    r.Blow = r.Alow / r.ratio;
    r.Bhigh = r.Ahigh / r.ratio;
  } else if (Yes("titration constant A series?")) {
    r.series = PipettingSeries::ConstantA;
    if (!Ask(NumberPrompt::PositiveMicromolar, &v1, 1, "constant A [uM]")) return;
    r.Alow = r.Ahigh = v1 * 1e-6;
    // The constant A takes up Alow/cAs of the volume and B can fill the rest: 50 uM from a 200 uM
    // stock leaves B at most 75 % of its stock concentration.
    if (!Ask(NumberPrompt::PositiveMicromolar, &v2, float(cBs * 1e6 * (1 - r.Alow / cAs)), "highest B [uM]")) return;
    r.Bhigh = v2 * 1e-6;
    if (!Ask(NumberPrompt::PositiveMicromolar, &v3, float(0.01 * v2), "lowest B [uM]")) return;
    r.Blow = v3 * 1e-6;
  } else if (Yes("titration constant B series?")) {
    r.series = PipettingSeries::ConstantB;
    if (!Ask(NumberPrompt::PositiveMicromolar, &v1, 1, "constant B [uM]")) return;
    r.Blow = r.Bhigh = v1 * 1e-6;
    if (!Ask(NumberPrompt::PositiveMicromolar, &v2, float(cAs * 1e6 * (1 - r.Blow / cBs)), "highest A [uM]")) return;
    r.Ahigh = v2 * 1e-6;
    if (!Ask(NumberPrompt::PositiveMicromolar, &v3, float(0.01 * v2), "lowest A [uM]")) return;
    r.Alow = v3 * 1e-6;
  } else {
    return;
  }
  // The planner makes the same test, but doing it here reports a bad end before the volume is
  // asked for.
  const bool endsOk = r.Alow > 0 && r.Blow > 0 && r.Ahigh > 0 && r.Bhigh > 0 && r.Alow <= cAs &&
                      r.Blow <= cBs && r.Ahigh <= cAs && r.Bhigh <= cBs;
  if (!endsOk) {
    plat::MessageBox("concentration error", "", plat::MB_OK);
    return;
  }
  if (!Ask(NumberPrompt::Microlitres, &r.volume, 420, "sample volume [ul]")) return;
  PipettingPlan plan;
  // With the ends already accepted, this fails for fewer than two samples or when the two stocks
  // together exceed the sample volume.
  if (!MakePipettingPlan(r, &plan)) {
    plat::MessageBox("concentration error", "", plat::MB_OK);
    return;
  }
  const std::string path = ToolsWorkFolder() + "PipettingPlan.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    const std::error_code why = plat::LastError();
    plat::MessageBox(plat::FileFailureText("could not open file " + path + " for writing", path, plat::FileAccess::Write, why),
                     "ERROR",
                     plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  const bool written = std::fprintf(f, "%s ", plan.text.c_str()) >= 0;
  // Closed in a statement of its own, so the file is released even after a failed write.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    plat::MessageBox(plat::FileFailureText("could not write file " + path, path, plat::FileAccess::Write), "ERROR", plat::MB_OK | plat::MB_ICONERROR);
    return;
  }
  OpenWrittenReport(path, "pipetting plan", plan.text, CommandLabel(CM_PIPETTING),
                    plat::MB_OK | plat::MB_FIXEDFONT);
}
