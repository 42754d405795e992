// Commands of the isotherm options: concentration correction factors, hydrodynamic
// non-ideality of the s-value in signal-weighted s isotherms, and the local concentrations of
// the non-participating species.
#include <cstdio>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/zeziwindow.h"

// Asks for a correction factor and a fit flag per component of the selected model, then sets the
// menu's check mark and, when ITC data are loaded, asks whether the factors apply there too.
// Without an isotherm it clears bIsoConcCorrectionUsed and returns before any prompt, leaving
// factors and fit flags as they were.
void ZEZIWindow::CmIsoConcCorrection() {
  if (!bVisualizeConcCorrectionMenu) return;
  if (!bXpContainIsotherm) {
    bIsoConcCorrectionUsed = false;
    return;
  }
  bool allowed = false;
  // Experiment slots are 1-based and may be null. One isotherm that allows the local correction is
  // enough to open the prompts.
  for (int x = 1; x <= iMaxExp; x++) {
    const CExperiment* e = ppAllExperiments[x];
    if (e && e->ExperimentType == ISOTHERM && e->bConcCorrectionLocalAllowed) allowed = true;
  }
  // The pointers lead straight to the global parameters, so an answer takes effect at once; there
  // is no later commit step.
  struct Component {
    const char* name;
    double* factor;
    bool* fit;
    int* vary;
    bool asked;
  };
  const bool two = IsTwoComponentInteractingSystem(), three = IsThreeComponentInteractingSystem(),
             four = IsQuadComponentInteractingSystem();
  // A is asked for whatever the model, the others as the component count grows: a three-component
  // model prompts for A, B and C, and D's factor and flag are skipped untouched.
  const Component comps[] = {
      {"A", &CtotHetACorrection, &bIsoConcCorrectionFitA, &VaryCtotHetA, true},
      {"B", &CtotHetBCorrection, &bIsoConcCorrectionFitB, &VaryCtotHetB, two || three || four},
      {"C", &CtotHetCCorrection, &bIsoConcCorrectionFitC, &VaryCtotHetC, three || four},
      {"D", &CtotHetDCorrection, &bIsoConcCorrectionFitD, &VaryCtotHetD, four}};
  const char* caption = "isotherm concentration correction";
  if (allowed) {
    bIsoConcCorrectionUsed = true;
    for (const Component& c : comps) {
      if (!c.asked) continue;
      char text[80];
      std::snprintf(text, sizeof text, "correction factor for conc %s", c.name);
      // The prompt works on a float while the store holds a double, so a factor such as 1.1
      // returns rounded to single precision. 1.0 survives exactly, which the comparison with 1.0
      // further down relies on.
      float f = static_cast<float>(*c.factor);
      AskNumber(NumberPrompt::CorrectionFactor, &f, f, true, text, caption);  // cancel keeps the old factor
      *c.factor = f;
      std::snprintf(text, sizeof text, "float correction factor for conc %s?", c.name);
      const bool yes = MessageBox(text, caption, plat::MB_YESNO) == plat::IDYES;
      *c.fit = yes;
      // The loading concentration floats with its factor only when every experiment is an
      // isotherm; otherwise the other data determine it.
      if (bAllXpIsotherm) *c.vary = yes ? 1 : 0;
    }
  } else {
    bIsoConcCorrectionUsed = false;
    // Only the fit flags are cleared here; factors entered earlier keep their values.
    for (const Component& c : comps) *c.fit = false;
  }
  bool fitOrFactor = false;
  // Runs over all four components, including those not asked for, so a D factor of 1.05 counts
  // even under a two-component model.
  for (const Component& c : comps) fitOrFactor |= *c.fit || *c.factor != 1.0;
  CheckMenuItem(CM_ISOCONCCORRECTION,
                (bIsoConcCorrectionUsed || bApplyITCConcentrationCorrection) && fitOrFactor);
  if (bXpContainITC) {
    bApplyITCConcentrationCorrection =
        MessageBox("Concentration correction factors != 1.0 --> apply to ITC?", "Warning",
                   plat::MB_YESNO) == plat::IDYES;
    bITCConcentrationCorrectionWarned =
        MessageBox("suppress this warning in the rest of this TALVORN session?", "Warning",
                   plat::MB_YESNO) == plat::IDYES;
  }
}

void ZEZIWindow::CmNonidealSedCoeffInIsotherm() {
  if (!bShowHydrodynamicIAIsothermMenu || !bXpContainSwIsotherm) return;
  const char* caption = "hydrodynamic nonideality for s-value";
  const bool hetero = bHetABC || bHetABC2Site_indep || bHetABTrimer || bHetABC2Site ||
                      bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero;
  const bool self = bHomoNAssoc || bMonoDimer || bMonoTrimer || bConfChangeKin ||
                    bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer || b2StepIsodesmic;
  // The answer goes to one flag only, and the hetero group takes precedence.
  if (hetero || self) {
    const bool yes = MessageBox("with hydrodynamic nonideality in sedimentation?", caption,
                                plat::MB_YESNO) == plat::IDYES;
    (hetero ? bNonidealHeteroAssoc : bNonidealSelfAssoc) = yes;
  } else {
    MessageBox("currently not implemented", "ERROR", plat::MB_OK);
  }
  if (bNonidealHeteroAssoc || bNonidealSelfAssoc) {
    // Both model groups share this one ks and its one fit flag. The value is a decimal logarithm:
    // the start value -2.0458 means a ks of about 0.009 ml/mg.
    float ks = logkcdepsmgml;
    AskNumber(NumberPrompt::LogNonidealityKs, &ks, ks, true, "log10(ks[1/mg/ml])", caption);
    logkcdepsmgml = ks;
    bFitkcdepsSelfAssoc = MessageBox("float?", caption, plat::MB_YESNO) == plat::IDYES;
    CheckMenuItem(CM_NONIDEALSEDCOEFFINISOTHERM, true);
  } else {
    CheckMenuItem(CM_NONIDEALSEDCOEFFINISOTHERM, false);
  }
}

void ZEZIWindow::CmLocalConcNonParti() {
  if (!bWithNonPartiSpec || !IsInteractingSystem()) return;
  const bool none = bIASingleSpec || bConfChangeKin;  // these models take no such species
  // Every active experiment is visited; empty and inactive slots are skipped, not an end.
  for (int x = 1; x <= iMaxExp; x++) {
    CExperiment* e = ppAllExperiments[x];
    // The NFILES test guards the access to entry 1 below, which is also made when a single
    // concentration serves the whole experiment.
    if (!e || !e->bIsActive || !e->ppMultiLocalExtraConcs || e->NFILES < 1) continue;
    const EXPERIMENTTYPE t = e->ExperimentType;
    // Without mass conservation each equilibrium scan has its own concentration: three scans give
    // three prompts. With it, a SEDEQUILIBRIUM experiment gets one prompt, stored in entry 1, and
    // MULTISEDEQ is skipped.
    const bool perFile = !bSedEqMassConservation && (t == SEDEQUILIBRIUM || t == MULTISEDEQ);
    const bool one = none ? t == SEDVELOCITY ||
                                (bSedEqMassConservation && (t == DLS || t == SEDEQUILIBRIUM))
                          : t == SEDVELOCITY || t == DLS ||
                                (bSedEqMassConservation && t == SEDEQUILIBRIUM);
    if (!one && !perFile) continue;
    const int files = perFile ? e->NFILES : 1;
    for (int f = 1; f <= files; f++) {
      // A reference into the experiment's own table, so both the zeroing and an accepted answer
      // change the stored value directly.
      float& c = e->ppMultiLocalExtraConcs[f][1];
      if (none) {
        c = 0.0f;
        continue;
      }
      char text[400];
      if (perFile)
        std::snprintf(text, sizeof text, "exp #%d, scan %s", x,
                      e->ppDataFileNames && e->ppDataFileNames[f] ? e->ppDataFileNames[f] : "");
      else
        std::snprintf(text, sizeof text, "exp #%d", x);
      // The prompt edits a copy, so a cancelled prompt leaves the stored concentration alone and
      // the loop goes on to the next scan.
      float v = c;
      if (AskNumber(NumberPrompt::Concentration, &v, v, true, text, "c in signal units")) c = v;
    }
  }
}
