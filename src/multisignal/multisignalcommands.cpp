// The main-window commands of the multi-signal and fluorescence modes: the D-norm and condition
// calculators.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitkeeper.h"
#include "fitting/montecarlo.h"
#include "kit/numberprompt.h"
#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "multisignal/flocalc.h"
#include "multisignal/flomcseries.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlcalc.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "shell/clipboard.h"
#include "shell/zeziwindow.h"

namespace {

constexpr const char* kCalc = "MSSV CALCULATOR";

// Tells whether the table has been filled: one entry other than zero is enough.
bool ChromophoreTableHoldsValues() {
  for (int c = 1; c <= 3; ++c)
    for (int w = 1; w <= 3; ++w)
      if (MultiWLChromoExt[c][w] != 0) return true;
  return false;
}


}  // namespace

void ZEZIWindow::CmDNormCalculator() {
  for (;;) {
    // Taken once before the prompts, because the entries made below fill the table and would
    // change the answer halfway through.
    const bool held = ChromophoreTableHoldsValues();
    // The chromophore table holds three components at three signals.
    int n = 0;
    if (!AskCount(NumberPrompt::MultiSignalComponents, &n, 2, "number of components", kCalc)) return;
    if (n == 1) {
      dMultiWLDNorm = 1;
      plat::MessageBox("Dnorm = 1", kCalc, plat::MB_OK, false);
    } else if (n >= 2) {
      float previous = static_cast<float>(n);
      for (int c = 1; c <= n; ++c)
        for (int w = 1; w <= n; ++w) {
          char prompt[64];
          std::snprintf(prompt, sizeof prompt, "component %d, extinction %d:", c, w);
          // A filled table suggests its own values. Otherwise the first component is offered the
          // number just entered, starting from n, and later components the first one's value at
          // the same signal. With n = 2 and an empty table the first prompt suggests 2; after an
          // entry of 1.5 the second suggests 1.5.
          const float sugg = held ? MultiWLChromoExt[c][w] : c == 1 ? previous : MultiWLChromoExt[1][w];
          float v = sugg;
          // Ending the command here leaves the values entered so far in the table, and they are
          // offered again next time.
          if (!AskNumber(NumberPrompt::ExtinctionCoefficient, &v, sugg, true, prompt, kCalc)) return;
          MultiWLChromoExt[c][w] = v;
          previous = v;
        }
      dMultiWLDNorm = MultiWLDNormOf(n);
      MWLConditionCalculator(n, static_cast<float>(dMultiWLDNorm));
    }
    if (plat::MessageBox("check another set of chromophores?", kCalc, plat::MB_YESNO, false) != plat::IDYES)
      return;
  }
}

void ZEZIWindow::MWLConditionCalculator(int n, float dnorm) {
  if (n < 2 || n > 3) return;
  int N = 50;
  // Cancelling the scan count or the interval falls back to the default, whereas cancelling the
  // rotor speed or the meniscus ends the calculator.
  if (!AskCount(NumberPrompt::SimulatedScans, &N, 50, "# of scans:", kCalc)) N = 50;
  float dt = 600;
  if (!AskNumber(NumberPrompt::SimulatedScanInterval, &dt, 600, true, "time between scans (sec):", kCalc)) dt = 600;
  float rpm = 50000, meniscus = 6;
  // Both answers are collected before either is tested, so the meniscus prompt appears even after
  // the rotor speed was cancelled.
  const bool rpmOk =
      AskNumber(NumberPrompt::RotorSpeed, &rpm, 50000, true, "rotor speed (rpm):", kCalc);
  const bool menOk = AskNumber(NumberPrompt::Meniscus, &meniscus, 6, true, "meniscus (cm):", kCalc);
  if (!rpmOk || !menOk) return;
  float s = 2.8f;
  // The variable s is both suggestion and answer, so the last value is offered again in the next
  // round. Zero, a negative number or a cancel ends the loop.
  while (AskNumber(NumberPrompt::SValueOrQuit, &s, s, true, "s-value (0 to quit):", kCalc) && s > 0) {
    const MWLConditionResult r = MWLCondition(n, N, dt, rpm, meniscus, s);
    const auto& E = MultiWLChromoExt;
    char buf[400];
    std::string text;
    if (n == 2) {
      std::snprintf(buf, sizeof buf, "C1w1 = %f, C1w2 = %f\nC2w1 = %f, C2w2 = %f\n\n", E[1][1], E[1][2], E[2][1],
                    E[2][2]);
    } else {
      std::snprintf(buf, sizeof buf,
                    "C1w1 = %f, C1w2 = %f, C1w3 = %f\nC2w1 = %f, C2w2 = %f, C2w3 = %f\nC3w1 = %f, C3w2 = %f, "
                    "C3w3 = %f\n\n",
                    E[1][1], E[1][2], E[1][3], E[2][1], E[2][2], E[2][3], E[3][1], E[3][2], E[3][3]);
    }
    text += buf;
    text += ConditionSentences("chromophores", n, r.kappa, r.neff, r.error, r.eigen);
    std::snprintf(buf, sizeof buf, "\nDnorm = %f", dnorm);
    text += buf;
    plat::MessageBox(text, "MSSV Condition Calculator", plat::MB_OK, false);
  }
}

namespace {

constexpr const char* kFloCalc = "MCMC Condition Calculator";

// The range is tested before the table is indexed, so a slot number typed by the user can be
// passed in as it is.
bool IsVelocity(int slot) {
  return ppAllExperiments && slot >= 1 && slot <= iMaxExp && ppAllExperiments[slot] &&
         ppAllExperiments[slot]->ExperimentType == SEDVELOCITY;
}

// The velocity experiment whose scan times are used, or null.
CExperiment* FloConditionExperiment() {
  if (!ppAllExperiments) return nullptr;
  const int loaded = GetNExpAllocated();
  // A single loaded experiment is used if it is a velocity run. With several loaded, a lone
  // velocity run is taken without asking and only two or more lead to the prompt.
  if (loaded == 1) {
    for (int x = 1; x <= iMaxExp; ++x)
      if (ppAllExperiments[x]) return IsVelocity(x) ? ppAllExperiments[x] : nullptr;
    return nullptr;
  }
  int nvel = 0, last = 0;
  for (int x = 1; x <= iMaxExp; ++x)
    if (IsVelocity(x)) ++nvel, last = x;
  if (nvel == 1) return ppAllExperiments[last];
  if (nvel < 2) return nullptr;
  int k = 1;
  if (!AskCount(NumberPrompt::ExperimentSlot, &k, 1, "calculate for experiment #:", kFloCalc)) k = 1;
  // A slot that holds no velocity run gives null, and FloConditionTimes then offers a simulated
  // series instead.
  if (!IsVelocity(k)) return nullptr;
  return ppAllExperiments[k];
}

// Scan times [1..N] of the chosen experiment in time order, or of a planned series; empty when
// the user ends the command.
std::vector<float> FloConditionTimes() {
  std::vector<float> t;
  if (CExperiment* e = FloConditionExperiment(); e && e->NFILES > 0 && e->pAllParams) {
    t.assign(e->NFILES + 1, 0.0f);
    for (int i = 1; i <= e->NFILES; ++i) {
      // CTIMEORDER, when present, gives the file number for the i-th scan in time; without it the
      // files are taken as numbered.
      const int f = e->CTIMEORDER ? e->CTIMEORDER[i] : i;
      t[i] = static_cast<float>(e->pAllParams[f].RealTime);
    }
    return t;
  }
  if (plat::MessageBox("sorry, no SV data available for time-points ... simulate?", kFloCalc, plat::MB_YESNO,
                       false) != plat::IDYES)
    return t;
  int n = 50;
  if (!AskCount(NumberPrompt::SimulatedScans, &n, 50, "# of scans:", kFloCalc)) n = 50;
  float dt = 600;
  if (!AskNumber(NumberPrompt::SimulatedScanInterval, &dt, 600, true, "time between scans (sec):", kFloCalc))
    dt = 600;
  t.assign(n + 1, 0.0f);
  // The first scan lies one interval after the start, not at zero: an interval of 600 gives 600,
  // 1200, 1800. Slot 0 is unused.
  for (int i = 1; i <= n; ++i) t[i] = static_cast<float>(i * static_cast<double>(dt));
  return t;
}

// The weighted signal courses as the window's ad-hoc plot, played at once.
void ShowFloConditionPlot(const FloConditionResult& r, const std::vector<float>& times) {
  ForgetAdHocPlot();
  pCAdHocPlot = new CAdHocPlot();
  // A plain pointer into the object that pCAdHocPlot holds, so it must not be deleted or used
  // beyond that object's life.
  pAdHocPlot = pCAdHocPlot->pCPlot.get();
  pAdHocPlot->DataMarkSize = 2;
  CWINPlot::ErrorBarCaption = 3;
  const int N = static_cast<int>(times.size()) - 1;
  using plat::gdi::RGB;
  const unsigned long colours[] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255)};
  for (int f = 1; f <= r.nflo; ++f) {
    float* x = vector(1, N);
    float* y = vector(1, N);
    for (int i = 1; i <= N; ++i) {
      x[i] = times[i];
      // With the square root of the weight on each course, the product of two plotted curves at
      // one time is w times both signals, which is the term that CalculateConditionNumber sums.
      y[i] = std::sqrt(r.weights[i]) * r.signals[f][i];
    }
    const int c = pCAdHocPlot->AddNRCPlot(N, x, y, true);
    // The arrays are freed here only if the curve was refused; otherwise they are left with the
    // plot.
    if (c < 0) {
      free_vector(x, 1, N);
      free_vector(y, 1, N);
      continue;
    }
    pAdHocPlot->SetSymbol(c, CIRCLE);
    // There are four colours, so curves from index 3 on share the last one.
    pAdHocPlot->SetCurveColor(c, colours[c < 3 ? c : 3]);
  }
  pAdHocPlot->SetFrame(100, 100, 900, 900);
  pAdHocPlot->SetXLabel("time");
  pAdHocPlot->SetYLabel("weighted signal contribution T*sqrt(w)");
  PlayAdHocPlotNow();
}

}  // namespace

void ZEZIWindow::CmCMCMConditionCalculator() {
  // The fluorophores are told apart by their signal courses: without the fluorescence model's
  // fluorophores, or with fewer than two in use, there is nothing to compare.
  if (!pFLUOROPHORES) {
    plat::MessageBox("no fluorophores defined: select the fluorescence model and enter its fluorophores first",
                     kFloCalc, plat::MB_OK, false);
    return;
  }
  // GetNFLOs also refreshes the map from active to absolute numbers, so the calculation that
  // follows works with the present selection.
  if (const int n = pFLUOROPHORES->GetNFLOs(); n < 2) {
    char text[160];
    std::snprintf(text, sizeof text, "%d fluorophore(s) in use: the calculator compares two or more", n);
    plat::MessageBox(text, kFloCalc, plat::MB_OK, false);
    return;
  }
  const std::vector<float> times = FloConditionTimes();
  // Slot 0 is unused, so a size of 2 is one scan and anything below means that there are no times.
  if (times.size() < 2) return;
  float rpm = 50000, meniscus = 6, noise = 5;
  const bool rpmOk =
      AskNumber(NumberPrompt::RotorSpeed, &rpm, 50000, true, "rotor speed (rpm):", kFloCalc);
  const bool menOk =
      AskNumber(NumberPrompt::Meniscus, &meniscus, 6, true, "meniscus (cm):", kFloCalc);
  const bool noiseOk = AskNumber(NumberPrompt::NoiseLevel, &noise, 5, true,
                                 "data acquisition noise (counts):", kFloCalc);
  // A cancelled prompt skips the calculation but still reaches the clearing of the plot below.
  if (rpmOk && menOk && noiseOk) {
    float s = 2.8f;
    while (AskNumber(NumberPrompt::SValueOrQuit, &s, s, true, "s-value (0 to quit):", kFloCalc) && s > 0) {
      const FloConditionResult r = FloCondition(*pFLUOROPHORES, times, rpm, meniscus, s);
      const std::string text = FloConditionReport(r, noise);
      // Drawn before the message box, so that the curves can be seen while the report is open.
      // Each s-value replaces the plot of the one before.
      ShowFloConditionPlot(r, times);
      plat::MessageBox(text, kFloCalc, plat::MB_OK, false);
    }
  }
  // Reached after the loop and after a cancelled prompt alike, so no plot of the calculator stays
  // in the window.
  EraseAdHocPlot();
  bAdHocPlotShown = false;
  ExPaint();
}

void ZEZIWindow::CmMCMCMonteCarlo() {
  if (!bFloMultiContiDisc) {
    WrongModelSaid(CM_MCMCMONTECARLO, "no distribution to analyse",
                   "this Monte Carlo runs for \"" + CommandLabel(CM_MONOCHROMFLOMULTICONTIDISC) + "\"");
    return;
  }
  constexpr const char* kMC = "Monte Carlo for Distributions";
  // The synthetic data are the fit plus noise of its rmsd: before a run there is neither.
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x)
    if (const CExperiment* e = ppAllExperiments[x];
        e && e->bIsActive && e->ExperimentType == SEDVELOCITY && NoFitYet(*e)) {
      MessageBox("no fit yet: run the model or a fit first", kMC, plat::MB_OK);
      return;
    }
  int nsims = 100;
  float P = 0.68f, smin = 1, smax = 10;
  if (!AskCount(NumberPrompt::DistMonteCarloSimulations, &nsims, 100, "number of simulations", kMC)) return;
  if (!AskMonteCarloLevel(NumberPrompt::DistMonteCarloLevel, nsims, &P, 0.68f,
                          "confidence level of regularization (P-value, recommended 0.68)", kMC))
    return;
  if (!AskNumberPair(NumberPrompt::SLimitNonNegative, &smin, &smax, 1, 10, "left integration limit (smin)",
                     "right integration limit (smax)", kMC))
    return;
  // Only serves as a starting name for the path dialog; the loop of simulations begins after a
  // path has been chosen.
  char path[1024] = "blank";
  if (!SuggestASavePath(path, sizeof path, "select directory (dummy file) for Monte Carlo for Distributions", "*"))
    return;
  const bool withfile =
      plat::MessageBox("write distribution to file at each iteration?", "SET PREFERENCE", plat::MB_YESNO, false) ==
      plat::IDYES;
  plat::backend().setCursor(plat::Cursor::Wait);
  // Set after the last early return, so that each way out from here on passes the line that clears
  // it again.
  bMonteCarloForIntegration = true;
  {
    // The series and each report leave an iteration's distribution and fit curves in the result
    // tables (and the progress drew over the result text): the fit is put back after each.
    FitStateKeeper kept;
    MCMCMonteCarloSw(this, nsims, P, smin, smax, path, withfile);
    kept.Restore();
    bool more = true;
    // The limits just used are offered as the next suggestion. The changed integration is given no
    // number of simulations, only the limits and the level, so it depends on the store of the
    // series and the store must live as long as this loop.
    while (more && plat::MessageBox("other integration limits?", kMC, plat::MB_YESNO, false) == plat::IDYES) {
      // A cancelled limit ends the command; the store stays for the next series to replace.
      more = AskNumberPair(NumberPrompt::SLimitNonNegative, &smin, &smax, smin, smax, "left integration limit (smin)",
                           "right integration limit (smax)", kMC);
      if (more) {
        MCMCMonteCarloChangeIntegration(this, P, smin, smax);
        kept.Restore();
      }
    }
    // The store is removed when the user declines further limits, which leaves more true.
    if (more) MCMCCleanUpMonteCarloStore();
  }
  bMonteCarloForIntegration = false;
  ExPaint();
  plat::backend().setCursor(plat::Cursor::Arrow);
}
