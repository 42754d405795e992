// The main-window commands of the multi-signal mode: the D-norm and condition calculators.
#include <cmath>
#include <cstdio>
#include <string>

#include "kit/winutil.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlcalc.h"
#include "multisignal/mwlstate.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

constexpr const char* kCalc = "MSSV CALCULATOR";

bool ChromophoreTableHoldsValues() {
  for (int c = 1; c <= 3; ++c)
    for (int w = 1; w <= 3; ++w)
      if (MultiWLChromoExt[c][w] != 0) return true;
  return false;
}

// A prompt whose Cancel keeps the suggestion (the calculator's planning questions).
float AskOrKeep(const char* prompt, float sugg) {
  float v = sugg;
  if (!GetFloat(&v, sugg, true, prompt, kCalc)) v = sugg;
  return v;
}

}  // namespace

void ZEZIWindow::CmDNormCalculator() {
  for (;;) {
    const bool held = ChromophoreTableHoldsValues();
    float answer = 2;
    int n = 0;
    for (;;) {
      if (!GetFloat(&answer, 2.0f, true, "number of components", kCalc)) return;
      n = static_cast<int>(std::floor(answer));
      // The chromophore table holds three components at three signals.
      if (n <= 3) break;
      plat::MessageBox("the calculator takes 1, 2 or 3 components", kCalc, plat::MB_OK, false);
    }
    if (n == 1) {
      dMultiWLDNorm = 1;
      plat::MessageBox("Dnorm = 1", kCalc, plat::MB_OK, false);
    } else if (n >= 2) {
      float previous = answer;
      for (int c = 1; c <= n; ++c)
        for (int w = 1; w <= n; ++w) {
          char prompt[64];
          std::snprintf(prompt, sizeof prompt, "component %d, extinction %d:", c, w);
          const float sugg = held ? MultiWLChromoExt[c][w] : c == 1 ? previous : MultiWLChromoExt[1][w];
          float v = sugg;
          if (!GetFloat(&v, sugg, true, prompt, kCalc)) return;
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
  const float scans = AskOrKeep("# of scans:", 50);
  if (scans < 1) return;
  const int N = static_cast<int>(std::floor(scans));
  const float dt = AskOrKeep("time between scans (sec):", 600);
  if (dt <= 0) return;
  float rpm = 50000, meniscus = 6;
  const bool rpmOk = GetFloat(&rpm, 50000, true, "rotor speed (rpm):", kCalc);
  const bool menOk = GetFloat(&meniscus, 6, true, "meniscus (cm):", kCalc);
  if (!rpmOk || !menOk) return;
  float s = 2.8f;
  while (GetFloat(&s, s, true, "s-value (0 to quit):", kCalc) && s > 0) {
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
    if (r.kappa > 0) {
      std::snprintf(buf, sizeof buf, "%d chromophores distinguishable with condition number = %.3e\n", n, r.kappa);
      text += buf;
      if (r.error > 0) {
        std::snprintf(buf, sizeof buf,
                      " with %d effective data points, a 1%% relative error of data acquisition will propagate "
                      "to a relative error in component concentrations of:  %.2f %%\n",
                      static_cast<int>(std::floor(r.neff)), 100 * r.error);
        text += buf;
      }
      text += "eigenvalues:";
    } else {
      std::snprintf(buf, sizeof buf, "%d chromophores indistinguishable!!!\n eigenvalues:", n);
      text += buf;
    }
    for (int i = 1; i <= n; ++i) {
      std::snprintf(buf, sizeof buf, i < n ? " %.3e |" : " %.3e \n", r.eigen[i]);
      text += buf;
    }
    std::snprintf(buf, sizeof buf, "\nDnorm = %f", dnorm);
    text += buf;
    plat::MessageBox(text, "MSSV Condition Calculator", plat::MB_OK, false);
  }
}
