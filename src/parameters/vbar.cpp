// Partial specific volume commands: the global value, the invariant particle model with its
// band of s-values and alternative value, fitting VBAR20, and the solvent compressibility.
#include "parameters/vbar.h"

#include <cmath>
#include <cstdio>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/modeltable.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"

// Decides which partial specific volume a species gets and runs the commands that change the
// settings behind that choice. CmEnterVBar and CmFitVBar write global flags and values, partly
// through AskBandAndAlternative; GetCurrentVBAR reads them for a given s-value, so a change shows
// at the next lookup. That lookup also asks ModelCanbVaryVBAR, so the overwrite flag can stay on
// while an unsuitable model falls back to local values. CmCompressibility stands apart and sets
// the compressibility globals defined here.
bool bWithCompressibility = false;
float COMPRESSIBILITY = 0.000459f;
float CompressibilityCriticalRPM = 40000.0f;
// A reference, not a copy: a limit assigned by CmCompressibility shows under both names.
float& CompressLimit = CompressibilityCriticalRPM;

bool ModelCanbVaryVBAR() {
  if (iQUBENMENU != 0 || !(bGlobMixContiDisc || bMixContiDisc)) return false;
  // Indices run from 1 to iMaxExp inclusive. Inactive experiments count here, so switching one off
  // doesn't change the answer.
  for (int x = 1; x <= iMaxExp; x++) {
    const CExperiment* e = ppAllExperiments ? ppAllExperiments[x] : nullptr;
    if (e && (e->ExperimentType == SEDVELOCITY || e->ExperimentType == SEDEQUILIBRIUM ||
              e->ExperimentType == MULTISEDEQ))
      return true;
  }
  return false;
}

bool NeedAnyHDExchange() {
  if (!ModelCanbVaryVBAR() || !bInvariantParticleVBARoverwrite) return false;
  for (int x = 1; x <= iMaxExp; x++) {
    // The table needs no null check: ModelCanbVaryVBAR returned true, so it found an entry in it.
    const CExperiment* e = ppAllExperiments[x];
    if (e && e->bIsActive && e->bWithHDExchange && e->HDExchangeDmolfract > 0.0f) return true;
  }
  return false;
}

// The band is tested before the alternative, and both its ends are inclusive. With a band of 2 to
// 6 S, a species at 6 gets VBAR20; one at 6.1 gets VBAR20alt if that is in use, otherwise the
// experiment's own VBAR.
float CExperiment::GetCurrentVBAR(float s20value) {
  if (iQUBENMENU != 0 || !ModelCanbVaryVBAR() || !bInvariantParticleVBARoverwrite) return VBAR;
  if (fVaryVBARSmin <= s20value && s20value <= fVaryVBARSmax) return VBAR20;
  if (bUseVBAR20alt) return VBAR20alt;
  return VBAR;
}

namespace {

bool Ask(ZEZIWindow* w, const char* text, const char* caption) {
  return w->MessageBox(text, caption, plat::MB_YESNO) == plat::IDYES;
}

// The band of s-values in which VBAR20 applies, and what applies outside it.
void AskBandAndAlternative(ZEZIWindow* w, const char* minText, const char* maxText,
                           const char* confirmCaption) {
  float lo = fVaryVBARSmin, hi = fVaryVBARSmax;
  if (AskNumberPair(NumberPrompt::SLimit, &lo, &hi, fVaryVBARSmin, fVaryVBARSmax, minText, maxText, "FIT VBAR20")) {
    fVaryVBARSmin = lo;
    fVaryVBARSmax = hi;
  }
  float v = 0;
  char text[200];
  if (bUseVBAR20alt)
    std::snprintf(text, sizeof text,
                  "outside this range, currently using global vbar20alt (%.4f), %s - change any of this?",
                  VBAR20alt, bVaryVBAR20alt ? "fitted" : "fix");
  else
    std::snprintf(text, sizeof text,
                  "outside this range, currently using local vbar values - change any of this?");
  if (Ask(w, text, confirmCaption)) {
    if (Ask(w, "outside this range, use alternatve global vbar20? (if no, we use local vbar)",
            "FIT VBAR20")) {
      // Switched on before the value is asked: if that prompt returns false, the alternative still
      // applies, with the previous VBAR20alt.
      bUseVBAR20alt = true;
    } else {
      bUseVBAR20alt = false;
      // Cleared as well, because GetCurrentVBAR no longer returns VBAR20alt and a fit of it would
      // have nothing to act on there.
      bVaryVBAR20alt = false;
    }
    if (bUseVBAR20alt) {
      v = VBAR20alt;
      if (AskNumber(NumberPrompt::PartialSpecificVolume, &v, VBAR20alt, true,
                    "alternate global vbar20", "FIT VBAR20"))
        VBAR20alt = v;
      bVaryVBAR20alt = Ask(w, "fit for alternative vbar20?", "FIT VBAR20");
    }
  }
  // Depends on bInvariantParticleVBARoverwrite, so both callers settle that flag before they call;
  // set afterwards, it would come too late for this question.
  if (NeedAnyHDExchange()) {
    v = HDExchangeMax;
    if (AskNumber(NumberPrompt::DeuterationMassRatio, &v, HDExchangeMax, true, "maximum H/D exchange mass-ratio factor k=",
                  "FIT VBAR20"))
      HDExchangeMax = v;
  }
}

}  // namespace

void ZEZIWindow::CmEnterVBar() {
  if (iQUBENMENU != 0) return;
  const CExperiment* first = ppAllExperiments ? ppAllExperiments[1] : nullptr;
  char prompt[100];
  std::snprintf(prompt, sizeof prompt, "global vbar at 20C (in xp1 vbar = %.3f)",
                first ? first->VBAR : VBAR20);
  float v = VBAR20;
  if (AskNumber(NumberPrompt::PartialSpecificVolume, &v, VBAR20, true, prompt,
                "MACROMOLECULAR PARAMETERS at 20C"))
    VBAR20 = v;
  // If the model doesn't allow it, the question is skipped and the flag keeps its earlier value,
  // which the next test then uses.
  if (ModelCanbVaryVBAR()) {
    const char* q = bInvariantParticleVBARoverwrite
                        ? "use invariant particle model and overwrite local xp vbar (allows fitting vbar)? (currently YES)"
                        : "use invariant particle model and overwrite local xp vbar (allows fitting vbar)? (currently NO)";
    unsigned style = plat::MB_YESNO;
    bInvariantParticleVBARoverwrite = MessageBox(q, "SET VBAR20", style) == plat::IDYES;
  }
  if (!bInvariantParticleVBARoverwrite) return;
  AskBandAndAlternative(this, "minimum s-value to apply current best-fit global vbar20",
                        "maximum s-value to apply current best-fit global vbar20", "SET VBAR20");
  for (int x = 1; x <= iMaxExp; x++) {
    const CExperiment* e = ppAllExperiments[x];
    // An exact float comparison: the smallest difference brings up a notice, one box per active
    // experiment.
    if (!e || !e->bIsActive || e->VBAR == VBAR20) continue;
    char text[160];
    // With the alternative in use, GetCurrentVBAR picks between VBAR20 and VBAR20alt and doesn't
    // reach the local value; without it, the local value still counts outside the band.
    if (bUseVBAR20alt)
      std::snprintf(text, sizeof text, "vbar(xp) is different from VBAR20 in xp #%.d - this will not be effective.", x);
    else
      std::snprintf(text, sizeof text,
                    "vbar(xp) is different from VBAR20 in xp #%.d - this will be effective only outside %.1f - %.1f S",
                    x, fVaryVBARSmin, fVaryVBARSmax);
    MessageBox(text, "ATTENTION", plat::MB_OK);
  }
}

void ZEZIWindow::CmFitVBar() {
  if (iQUBENMENU != 0) {
    bVaryVBAR = false;
    return;
  }
  if (!ModelCanbVaryVBAR()) bVaryVBAR = false;
  if (bVaryVBAR) {
    // The command is a toggle. Switching off ends the fit and the alternative but leaves
    // bInvariantParticleVBARoverwrite alone, so VBAR20 can go on replacing local values inside the
    // band.
    bVaryVBAR = bVaryVBAR20alt = bUseVBAR20alt = false;
    if (bFitVBARMenu) CheckMenuItem(CM_FITVBAR, false);
    return;
  }
  // Mass and vbar enter sedimentation together through the buoyancy term 1 - vbar * density, so
  // data at a single density can't separate them. Some active experiment must therefore differ
  // from experiment 1: densities of 1.00 and 1.02 do, while a difference up to 1e-8 counts as
  // equal.
  bool contrast = false;
  const CExperiment* first = ppAllExperiments ? ppAllExperiments[1] : nullptr;
  if (first)
    for (int x = 1; x <= iMaxExp; x++) {
      const CExperiment* e = ppAllExperiments[x];
      if (e && e->bIsActive && std::fabs(e->fBufferDensity - first->fBufferDensity) > 1e-8) contrast = true;
    }
  if (!contrast) {
    MessageBox("cannot fit for vbar, since no density contrast is available!", "FIT VBAR", plat::MB_OK);
    bVaryVBAR = bVaryVBAR20alt = bUseVBAR20alt = false;
    return;
  }
  bVaryVBAR = true;
  if (bFitVBARMenu) CheckMenuItem(CM_FITVBAR, true);
  MessageBox("now using invariant particle model to overwrite local xp vbar (allows fitting vbar).",
             "SET VBAR20", plat::MB_OK);
  bInvariantParticleVBARoverwrite = true;
  AskBandAndAlternative(this, "minimum s-value to apply fitted global vbar20",
                        "maximum s-value to apply fitted global vbar20", "FIT VBAR20");
}

void ZEZIWindow::CmCompressibility() {
  ConfigUnknown();
  if (bWithCompressibility) {
    bWithCompressibility = false;
    CheckMenuItem(CM_COMPRESSIBILITY, false);
    return;
  }
  // Switched on only when the questions are answered: a Cancel leaves it off, as it was.
  float compressibility = WATERCOMPRESSIBILITY;
  if (MessageBox("water compressibility (4.59e-4/MPa)?", "Solvent Compressibility", plat::MB_YESNO) !=
      plat::IDYES) {
    // The prompt works in units of 1e-4 per MPa: a stored 0.000459 is shown as 4.59, and an answer
    // of 5 becomes 0.0005.
    float v = COMPRESSIBILITY * 1e4f;
    if (!AskNumber(NumberPrompt::Compressibility, &v, COMPRESSIBILITY * 1e4f, true,
                   "compressibility [10^(-4)/MPa] (default water)", "Solvent Compressibility"))
      return;
    compressibility = v * 1e-4f;
  }
  // Starts from 40,000 each time, not from the limit set before.
  float rpm = 40000.0f;
  if (!AskNumber(NumberPrompt::RotorSpeed, &rpm, 40000.0f, true, "switch on for rpm > (default 40,000)",
                 "Solvent Compressibility"))
    return;
  COMPRESSIBILITY = compressibility;
  CompressibilityCriticalRPM = rpm;
  bWithCompressibility = true;
  CheckMenuItem(CM_COMPRESSIBILITY, true);
}
