// The concentration-plane explorer's screen buttons (the ten fixed ones, one per species, one
// per relative signal) with their actions, and the cropping of the map to the practical limits.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/numberprompt.h"
#include "kit/screenbutton.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "speciation/relpop.h"
#include "tools/pppredict.h"
#include "tools/toolshell.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"

namespace {

// Any answer other than yes counts as no, so closing the question leaves things as they were.
bool Yes(const char* q, const char* caption = "") {
  return plat::MessageBox(q, caption, plat::MB_YESNO) == plat::IDYES;
}
void Note(const char* text) { plat::MessageBox(text, "", plat::MB_OK); }

// The prompt works on a copy that starts at the current value, so *value changes only when the
// entry is confirmed. Callers chain these calls with || and stop at the first cancel; values
// confirmed before it stay changed.
bool Ask(NumberPrompt row, float* value, const char* prompt) {
  float v = *value;
  if (!AskNumber(row, &v, *value, true, prompt, nullptr)) return false;
  *value = v;
  return true;
}

// Returns a new button that the caller owns; here it goes into a 1-based list that KillList frees.
// The frame order is top, left, bottom, right. Nothing is drawn yet: the caller follows with
// Redraw.
CScreenButton* MakeButton(float top, float left, float bottom, float right, const std::string& off,
                          const std::string& on, unsigned long onColour, unsigned long background, bool state) {
  auto* b = new CScreenButton;
  b->SetFrame(top, left, bottom, right);
  std::string o = off, n = on;
  // The lengths count the terminating zero, so "exit" is passed as 5. The two strings are locals
  // that end with this function.
  b->SetButtonText(o.data(), static_cast<int>(o.size()) + 1, n.data(), static_cast<int>(n.size()) + 1);
  b->ButtonBackgroundColorON = onColour;
  b->ButtonBackgroundColor = background;
  b->bonstate = state;
  return b;
}

// The metafile is drawn anew before it is played, so a state or colour changed just before reaches
// the screen. A null button is skipped.
void Redraw(CScreenButton* b, ZEZIWindow* w) {
  if (!b) return;
  b->DrawScreenButtonMetaFile();
  b->PlayButton(w);
}

// Turns the button's toggle into a set: a button already in the wanted state is left alone, so
// callers may repeat the call.
void SetState(CScreenButton* b, bool on) {
  if (b && b->bonstate != on) b->ToggleState();
}

// Lists hold their buttons in slots 1 to n and leave slot 0 unused, so n must not exceed the count
// the array was built for. The pointer is taken by reference and ends null, which the other
// methods test as "no buttons".
void KillList(CScreenButton**& list, int n) {
  if (list)
    for (int i = 1; i <= n; ++i) delete list[i];
  delete[] list;
  list = nullptr;
}

// Suggested maximum total injection volume (µl) for a cell volume never cropped before.
float SuggestedInjectionVolume(float V) {
  // The bounds are exclusive: a 1400 µl cell suggests 300, a 200 µl cell 40 and a 190 µl cell 50.
  // A size outside these bands, such as 500, gets the current injection fraction times the volume.
  if (V > 1300 && V < 1500) return 300;
  if (V > 900 && V < 1100) return 100;
  if (V > 195 && V < 250) return 40;
  if (V > 180 && V < 195) return 50;
  return SimITCtotinjfraction * V;
}

}  // namespace

// The buttons of the table: (top, bottom) rows relative to the explorer, texts and colours.
void CXConcPlaneIsotherm::ISOPSetupButtons(ZEZIWindow* w) {
  // Rebuilding starts from nothing, and the kill also drops the stored reference and the
  // difference display. Setting up the buttons therefore ends a comparison in progress.
  ISOPKillButtons();
  const bool itc = IsITCTemplate();
  const bool neutral = NeutralKind();
  const bool surf = SurfaceTitrationTemplate();
  const bool picking = bSEPickTrajectories || bSVPickTrajectories;
  const bool attached = AssociatedXPNumber >= 1;
  const int T = AssociatedXPFrameTop, L = AssociatedXPFrameLeft, h = buttonheight;
  // The two frames list their sides in different orders: the attached one runs top, bottom, left,
  // right, the standalone one top, left, bottom, right. MakeButton takes the second order, so the
  // attached values are reordered when passed on.
  struct Row {
    int k;
    std::string off, on;
    bool state;
    unsigned long onColour, background;
    int atop, abottom, aleft, aright;  // attached rows
    int stop, sleft, sbottom, sright;  // standalone frame
  };
  // For a neutral kind the first two buttons have the same colour on and off, so they look inert;
  // ISOPButtonActions ignores presses on them as well.
  const unsigned long nOn = neutral ? 0xFAFAFA : 0xC8C8FF, nBg = neutral ? 0xFAFAFA : 0xF0F0F0;
  const std::string exitText = attached ? "simulate"
                               : (bISOPWaitingForReturn && pIsoTemplateXP) ? "exit and simulate"
                                                                           : "exit";
  // Attached rows stack downwards from T in steps of h, with gaps between groups, and 9 and 10
  // share the line between 6 and 7. With T = 100 and h = 20, button 6 spans 215 to 234, buttons 9
  // and 10 235 to 254, and button 7 265 to 284. The key k, not the position in this table, is the
  // number that ISOPButtonActions receives.
  const Row rows[] = {
      {1, itc ? "titrate B into A" : "switch to signal", itc ? "showing titration of B into A" : "showing signal",
       itc ? SimITCtype == 2 : !bISOPShowSpecies, nOn, nBg, T, T + h - 1, L - 95, L + 20, 50, 30, 74, 220},
      {2, itc ? "titrate A into B" : "switch to species fraction",
       itc ? "showing titration of A into B" : "showing species fraction", itc ? SimITCtype == 1 : bISOPShowSpecies,
       nOn, nBg, T + h, T + 2 * h - 1, L - 95, L + 20, 75, 30, 99, 220},
      {3, "change plotted range", "change plotted range", false, 0xC8C8FF, 0xF0F0F0, T + 5 + 2 * h,
       T + 5 + 3 * h - 1, L - 95, L + 20, 105, 30, 129, 220},
      {4, "crop to limits", "cropping", bIsoPCropConc && !surf, surf ? 0xFAFAFAul : 0xC8C8FFul,
       surf ? 0xFAFAFAul : 0xF0F0F0ul, T + 5 + 3 * h, T + 5 + 4 * h - 1, L - 95, L + 20, 130, 30, 154, 220},
      {5, picking ? "right dbl click to pick loading conc" : "pick trajectory",
       picking ? "showing SE traj. (switch off)" : "showing trajectory (switch off)", bISOPUserMouseTraj, 0xFAC8C8,
       0xFAE6E6, T + 5 + 4 * h, T + 5 + 5 * h - 1, L - 95, L + 20, 155, 30, 179, 220},
      {6, "new parameters", "new parameters", false, 0xC8C8FF, 0xF0F0F0, T + 15 + 5 * h, T + 15 + 6 * h - 1,
       L - 95, L + 20, 190, 30, 214, 220},
      {7, "export plot data to file", "export plot data to file", false, 0xC8C8FF, 0xF0F0F0, T + 25 + 7 * h,
       T + 25 + 8 * h - 1, L - 95, L + 20, 250, 30, 274, 220},
      {8, exitText, exitText, false, 0xC8C8FF, 0xF0F0F0, T + 25 + 8 * h, T + 25 + 9 * h - 1, L - 95, L + 20,
       275, 30, 299, 220},
      {9, "reference", "reference", false, 0x96FA96, 0xE6FAE6, T + 15 + 6 * h, T + 15 + 7 * h - 1, L - 95,
       L - 38, 215, 30, 239, 124},
      {10, "difference", "showing difference", false, 0x9696FF, 0xF0F0F0, T + 15 + 6 * h, T + 15 + 7 * h - 1,
       L - 37, L + 20, 215, 125, 239, 220},
  };
  // ISOPButtonActions and ShowTrajectoryButtons index up to slot 10 without testing single entries
  // and rely on this count. The extra slot keeps the numbering 1-based, and the () sets the slots
  // to null.
  nISOPButtons = 10;
  ppISOPButtons = new CScreenButton*[nISOPButtons + 1]();
  for (const Row& r : rows) {
    CScreenButton* b =
        attached ? MakeButton(static_cast<float>(r.atop), static_cast<float>(r.aleft), static_cast<float>(r.abottom),
                              static_cast<float>(r.aright), r.off, r.on, r.onColour, r.background, r.state)
                 : MakeButton(static_cast<float>(r.stop), static_cast<float>(r.sleft), static_cast<float>(r.sbottom),
                              static_cast<float>(r.sright), r.off, r.on, r.onColour, r.background, r.state);
    // The same flag makes ISOPButtonActions ignore button 1, so a hidden button has no action
    // either.
    if (r.k == 1) b->bHide = bISOPButtonDontShowFirstForITC;
    ppISOPButtons[r.k] = b;
  }
  // First free pixel row below button 8. ISOPSetupSpeciesButtons starts the attached species
  // column from it.
  loweredgeofISOPButtons = attached ? T + 25 + 9 * h : 300;
  for (int k = 1; k <= nISOPButtons; ++k) Redraw(ppISOPButtons[k], w);
}

// The reference map goes with the buttons, because buttons 9 and 10 are what show and control it.
// Safe to repeat: the lists end null and the count zero.
void CXConcPlaneIsotherm::ISOPKillButtons() {
  KillList(ppISOPButtons, nISOPButtons);
  nISOPButtons = 0;
  delete[] pIsoSignalReference;
  pIsoSignalReference = nullptr;
  bISOPReferenceAvailable = bISOPShowDifference = false;
}

// Brings the buttons in line with the explorer's state. With a trajectory present, button 5 lights
// up and the exit button turns green to show that there is something to simulate; without one,
// both are left as they are.
void CXConcPlaneIsotherm::ShowTrajectoryButtons(ZEZIWindow* w) {
  if (nISOPButtons < 10 || !ppISOPButtons) return;
  if (bISOPUserMouseTraj) {
    SetState(ppISOPButtons[5], true);
    ppISOPButtons[8]->ButtonBackgroundColor = 0xC8FAC8;
    Redraw(ppISOPButtons[5], w);
    Redraw(ppISOPButtons[8], w);
  }
  SetState(ppISOPButtons[10], bISOPShowDifference);
  Redraw(ppISOPButtons[10], w);
}

// Carries out button k, numbered as in ISOPSetupButtons. Most cases change the flags and button
// states first and then call MakeISOPPlotAny, which builds the map from them. For an ITC template
// buttons 1 and 2 choose the titration direction instead of signal or species.
void CXConcPlaneIsotherm::ISOPButtonActions(int k, ZEZIWindow* w) {
  if (nISOPButtons < 10 || !ppISOPButtons || k < 1 || k > nISOPButtons) return;
  CScreenButton** b = ppISOPButtons;
  const bool itc = IsITCTemplate();
  switch (k) {
    case 1:
      if (NeutralKind() || !bISOPShowSpecies || bISOPButtonDontShowFirstForITC) return;
      if (itc) {
        SimITCtype = 2;
        if (bHetAABBCC2Site || bHetAABBCCHomoHetero) {
          Note("need to account for constant dQ/dX offset from dilution of pre-formed BB complex in syringe.");
          // The concentration is held in M and shown in µM: 1e-4 M appears as 100. A cancel leaves
          // the stored value, and the switch of direction goes on.
          float v = SimITCsyringconc * 1e6f;
          if (AskNumber(NumberPrompt::Concentration, &v, v, true, "approx. syringe conc of B [uM]",
                        nullptr))
            SimITCsyringconc = v * 1e-6f;
        }
        SetState(b[1], true);
        SetState(b[2], false);
        // Species and relative signals exclude each other: the number of the kind not shown is 0.
        // Signal 1 is the total reaction heat. SimITCtype must already be set here, because the
        // call below words the plot's name by it.
        nISOPSpeciesNumber = 0;
        nISOPSpeciesSignalNumber = 1;
        ISOPSpeciesSignalButtonActions(1, w);
      } else {
        bISOPShowSpecies = false;
        SetState(b[1], true);
        SetState(b[2], false);
        // Both selection columns belong to the species view and go with it. The signal kill also
        // clears the selected signal; the species number is set afresh when button 2 brings the
        // view back.
        ISOPSpeciesKillButtons();
        ISOPSpeciesSignalKillButtons();
      }
      MakeISOPPlotAny(w);
      return;
    case 2:
      if (NeutralKind()) return;
      if (!bISOPShowSpecies) {
        // Systems of three or four components get the message and keep the signal view, since
        // neither the flag nor the buttons change.
        if (IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem()) {
          Note("species plot of 3 component systems not yet implemented");
        } else {
          bISOPShowSpecies = true;
          SetState(b[1], false);
          SetState(b[2], true);
          // The species view opens on species 3 with no relative signal selected.
          nISOPSpeciesNumber = 3;
          nISOPSpeciesSignalNumber = 0;
        }
      } else if (itc) {
        // Reached when the species view is already on, where an ITC template uses this button for
        // titrating A into B. The syringe then holds A, so the models asked about are those with
        // an AA complex, one more than in case 1.
        SimITCtype = 1;
        if (bHetAABC2Site || bHetAABBCC2Site || bHetAABBCCHomoHetero) {
          Note("need to account for constant dQ/dX offset from dilution of pre-formed AA complex in syringe.");
          float v = SimITCsyringconc * 1e6f;
          if (AskNumber(NumberPrompt::Concentration, &v, v, true, "approx. syringe conc of A [uM]",
                        nullptr))
            SimITCsyringconc = v * 1e-6f;
        }
        SetState(b[1], false);
        SetState(b[2], true);
        nISOPSpeciesNumber = 0;
        nISOPSpeciesSignalNumber = 1;
        ISOPSpeciesSignalButtonActions(1, w);
      }
      MakeISOPPlotAny(w);
      return;
    case 3: {
      float c = IsoConcScale * 1e6f;
      if (!AskNumber(NumberPrompt::PositiveMicromolar, &c, c, true, "center plot at concentration (micromolar)",
                     nullptr))
        return;
      // The scale is kept in M together with its logarithm, and the two must change together: 10
      // µM is stored as 1e-5 and -5. The logarithm needs a centre above zero.
      IsoConcScale = c * 1e-6f;
      IsoLogConcScale = std::log10(IsoConcScale);
      if (!Ask(NumberPrompt::DecadeSpan, &IsoPlogrange, "range in # of decades")) return;
      MakeISOPPlotAny(w);
      return;
    }
    case 4:
      if (SurfaceTitrationTemplate()) return;
      if (bIsoPCropConc) {
        SetState(b[4], false);
        bIsoPCropConc = false;
      } else {
        // The button shows a stronger colour while the limits are being asked. The usual colour is
        // put back before the last redraw, and a cancelled entry leaves both the button and the
        // cropping off.
        const unsigned long keep = b[4]->ButtonBackgroundColorON;
        b[4]->ButtonBackgroundColorON = 0x3232FF;
        SetState(b[4], true);
        Redraw(b[4], w);
        bIsoPCropConc = GetISOPPlotCroppingInput(w);
        SetState(b[4], bIsoPCropConc);
        b[4]->ButtonBackgroundColorON = keep;
      }
      Redraw(b[4], w);
      // The copy passes on the switched-off state as well as the limits. It skips this plane,
      // which is why the plot call below is still needed.
      if (NumberCXConcPlanesShown() >= 2 && Yes("apply to all experiments?", "crop action"))
        CXConcPlaneCopyCropToAll(w, AssociatedXPNumber);
      MakeISOPPlotAny(w);
      return;
    case 5:
      // Three outcomes: a trajectory in use is switched off, an earlier one is offered again, and
      // otherwise the user is told how to draw one. In the last case the button is lit just while
      // the message is open, and the cross cursor stays as a sign that a line is expected.
      if (bISOPUserMouseTraj) {
        bISOPUserMouseTraj = false;
        SetState(b[5], false);
        MakeISOPPlotAny(w);
      } else if (bISOPUserMouseTrajDoneOnce && Yes("show previous?")) {
        bISOPUserMouseTraj = true;
        SetState(b[5], true);
        MakeISOPPlotAny(w);
      } else {
        SetState(b[5], true);
        Redraw(b[5], w);
        Note("to enter trajectory right click and drag a line");
        SetState(b[5], false);
        Redraw(b[5], w);
        plat::backend().setCursor(plat::Cursor::Cross);
      }
      return;
    case 6:
      SetState(b[6], true);
      Redraw(b[6], w);
      // The dialog's result is not looked at, so the map is rebuilt after a cancel too.
      ToolsOpenGlobalParameters(w);
      SetState(b[6], false);
      MakeISOPPlotAny(w);
      return;
    case 7:
      SetState(b[7], true);
      Redraw(b[7], w);
      plat::backend().setCursor(plat::Cursor::Wait);
      ISOPSaveDataToFile(w);
      plat::backend().setCursor(plat::Cursor::Arrow);
      // Keeps the button lit a moment longer, so that a quick export is still noticeable.
      DelaySecs(0.1f);
      SetState(b[7], false);
      Redraw(b[7], w);
      return;
    case 8: {
      // Two situations end in a simulation: another command is waiting for concentrations, or the
      // explorer is attached to an experiment with given data. In both, leaving without a
      // trajectory has to be confirmed; any other explorer just closes.
      const bool waiting = bISOPWaitingForReturn;
      const bool attached = AssociatedXPNumber >= 1 && bWithGivenExpData;
      if (waiting || attached) {
        if (bISOPUserMouseTraj) {
          // With no command waiting, nothing has yet said where the concentrations go; this call
          // points the return pointers at the simulation's arrays before ReturnSimulationConcs
          // runs.
          if (!waiting) AfterthoughtSetupGraphic2compIsothermConcs(w);
          // Read before the plot is deleted, so that the answer comes from the explorer while it
          // is still complete.
          const bool concs = !IsITCTemplate();
          DeleteIsoPPlot(true);
          ReturnSimulationConcs(w, concs);
        } else if (Yes("no trajectory for simulation - exit anyway?")) {
          DeleteIsoPPlot(true);
          // A waiting command gets its follow-up even though no concentrations were returned; the
          // false distinguishes this from the simulated case.
          if (waiting) CXConcPlaneIsothermFollowUp(w, false);
        } else {
          Note("to enter trajectory right click and drag a line");
        }
      } else {
        DeleteIsoPPlot(true);
      }
      ToolsRepaint(w);
      return;
    }
    case 9:
      if (bISOPReferenceAvailable) {
        delete[] pIsoSignalReference;
        pIsoSignalReference = nullptr;
        bISOPReferenceAvailable = false;
        SetState(b[9], false);
        bISOPShowDifference = false;
        SetState(b[10], false);
        b[10]->ButtonBackgroundColor = 0xF0F0F0;
      } else if (pIsoSignal && npptheoIso > 0) {
        // The reference is a copy of its own, so it survives later rebuilds of pIsoSignal. The
        // values are 1-based, hence npptheoIso + 1 floats, slot 0 included.
        delete[] pIsoSignalReference;
        pIsoSignalReference = new float[npptheoIso + 1]();
        std::memcpy(pIsoSignalReference, pIsoSignal, sizeof(float) * (npptheoIso + 1));
        bISOPReferenceAvailable = true;
        SetState(b[9], true);
        bISOPShowDifference = false;
        SetState(b[10], false);
        // A green background marks the difference button as usable; clearing the reference sets it
        // back to grey.
        b[10]->ButtonBackgroundColor = 0x96F096;
      }
      Redraw(b[9], w);
      Redraw(b[10], w);
      return;
    case 10:
      if (!bISOPReferenceAvailable) {
        Note("reference not set");
      } else {
        bISOPShowDifference = !bISOPShowDifference;
        SetState(b[10], bISOPShowDifference);
      }
      MakeISOPPlotAny(w);
      return;
    default:
      return;
  }
}

// ---- species and relative-signal buttons ----
namespace {

// Place of button i of the species or signal column.
void ColumnFrame(bool attached, int y0, int i, int h, int L, float f[4]) {
  // Fills f in the order top, left, bottom, right. Attached, with y0 = 100 and h = 20, button 2
  // spans 135 to 154. Standalone, y0 and L are not used: the same button spans 170 to 189 at a
  // fixed horizontal place.
  if (attached) {
    f[0] = static_cast<float>(y0 + (i - 1) * h + 15);
    f[1] = static_cast<float>(L - 95);
    f[2] = static_cast<float>(y0 + i * h + 14);
    f[3] = static_cast<float>(L + 20);
  } else {
    f[0] = static_cast<float>((i - 1) * h + 150);
    f[1] = 1230;
    f[2] = static_cast<float>(i * h + 149);
    f[3] = 1370;
  }
}

// Templates of these two data types word their species as signal fractions rather than
// concentration fractions. A null template gives false.
bool GilbertKind(const CExperiment* t) {
  return t && (t->DataType == GILBERTSWFASTISO || t->DataType == GILBERTPOPISO);
}

}  // namespace

// The species names and nISOPSpeciesButtons must be in place before this call; without them
// nothing is built.
void CXConcPlaneIsotherm::ISOPSetupSpeciesButtons(ZEZIWindow* w) {
  if (!ExternRelPopspeciesnamemat || nISOPSpeciesButtons < 1) return;
  KillList(ppISOPSpeciesButtons, 0);
  const int T = AssociatedXPFrameTop, L = AssociatedXPFrameLeft, h = buttonheight, n = nISOPSpeciesButtons;
  int y0 = T + 175;
  // The attached column continues below the fixed buttons when their lower edge is known and
  // otherwise starts at a fixed offset from the frame's top.
  if (bWithGivenExpData) y0 = loweredgeofISOPButtons > 0 ? loweredgeofISOPButtons : T + 325;
  const bool gilbert = GilbertKind(pIsoTemplateXP);
  ppISOPSpeciesButtons = new CScreenButton*[n + 1]();
  for (int i = 1; i <= n; ++i) {
    float f[4];
    ColumnFrame(bWithGivenExpData, y0, i, h, L, f);
    char text[300];
    // A species beyond the named ones, or with a null name, gets an empty name instead of a read
    // outside the list.
    const char* name = i <= iExternRelPopnspec && ExternRelPopspeciesnamemat[i] ? ExternRelPopspeciesnamemat[i] : "";
    std::snprintf(text, sizeof text, gilbert ? "%s fraction" : "show %s fraction", name);
    ppISOPSpeciesButtons[i] =
        MakeButton(f[0], f[1], f[2], f[3], text, text, 0xF09696, 0xF0C8C8, i == nISOPSpeciesNumber);
    Redraw(ppISOPSpeciesButtons[i], w);
  }
  // Start of the relative-signal column. Attached, it lies one pixel below the last species
  // button, whose bottom is y0 + n * h + 14.
  loweredgeofSpeciesButtons = bWithGivenExpData ? y0 + n * h + 15 : n * h + 150;
}

// The count must still be the one the list was built with when KillList runs, so it is zeroed
// afterwards.
void CXConcPlaneIsotherm::ISOPSpeciesKillButtons() {
  KillList(ppISOPSpeciesButtons, nISOPSpeciesButtons);
  nISOPSpeciesButtons = 0;
}

// The species buttons work as a radio group: k goes on, the others off. The choice also clears any
// selected relative signal and its button, since the map shows one quantity at a time, and then
// replots.
void CXConcPlaneIsotherm::ISOPSpeciesButtonActions(int k, ZEZIWindow* w) {
  if (!ppISOPSpeciesButtons || k < 1 || k > nISOPSpeciesButtons) return;
  for (int i = 1; i <= nISOPSpeciesButtons; ++i) SetState(ppISOPSpeciesButtons[i], i == k);
  nISOPSpeciesNumber = k;
  const char* name = ExternRelPopspeciesnamemat && k <= iExternRelPopnspec ? ExternRelPopspeciesnamemat[k] : "";
  std::snprintf(ISOPSpeciesName, 1000, GilbertKind(pIsoTemplateXP) ? "%s signal fraction" : "%s conc fraction",
                name ? name : "");
  for (int i = 1; i <= nISOPSpeciesButtons; ++i) Redraw(ppISOPSpeciesButtons[i], w);
  nISOPSpeciesSignalNumber = 0;
  if (ppISOPSpeciesSignalButtons)
    for (int i = 1; i <= nISOPSpeciesSignalButtons; ++i) {
      SetState(ppISOPSpeciesSignalButtons[i], false);
      Redraw(ppISOPSpeciesSignalButtons[i], w);
    }
  MakeISOPPlotAny(w);
}

void CXConcPlaneIsotherm::ISOPSetupSpeciesSignalButtons(ZEZIWindow* w) {
  if (!ppRelativeSignalMat || !RelativeSignalNames) return;
  KillList(ppISOPSpeciesSignalButtons, 0);
  // The count is cut to the signals that exist and stored back, so later loops stay inside the
  // array: 5 requested with 3 available gives 3. With none, the list stays null.
  const int n = std::min(nISOPSpeciesSignalButtons, nNumberRelativeSignals);
  nISOPSpeciesSignalButtons = n;
  if (n < 1) return;
  const int h = buttonheight, L = AssociatedXPFrameLeft, y0 = loweredgeofSpeciesButtons;
  ppISOPSpeciesSignalButtons = new CScreenButton*[n + 1]();
  for (int i = 1; i <= n; ++i) {
    float f[4];
    ColumnFrame(AssociatedXPNumber > 0, y0, i, h, L, f);
    const std::string name = RelativeSignalNames[i];
    ppISOPSpeciesSignalButtons[i] = MakeButton(f[0], f[1], f[2], f[3], "show " + name, "showing " + name, 0x96F096,
                                               0xC8F0C8, i == nISOPSpeciesSignalNumber);
    Redraw(ppISOPSpeciesSignalButtons[i], w);
  }
  // Rebuilding the column does not pass through the button action, so the name of a signal still
  // selected is restored here. ITC rows are heats and get no "signal fraction" suffix.
  if (nISOPSpeciesSignalNumber >= 1 && nISOPSpeciesSignalNumber <= n)
    std::snprintf(ISOPSpeciesName, 1000, IsITCTemplate() ? "%s" : "%s signal fraction",
                  RelativeSignalNames[nISOPSpeciesSignalNumber]);
}

void CXConcPlaneIsotherm::ISOPSpeciesSignalKillButtons() {
  KillList(ppISOPSpeciesSignalButtons, nISOPSpeciesSignalButtons);
  nISOPSpeciesSignalButtons = 0;
  nISOPSpeciesSignalNumber = 0;
}

// The counterpart of ISOPSpeciesButtonActions, clearing the species choice in turn, but it does
// not replot: ISOPButtonActions calls MakeISOPPlotAny after it, and a new caller has to do the
// same.
void CXConcPlaneIsotherm::ISOPSpeciesSignalButtonActions(int k, ZEZIWindow* w) {
  nISOPSpeciesSignalNumber = k;
  if (ppISOPSpeciesSignalButtons)
    for (int i = 1; i <= nISOPSpeciesSignalButtons; ++i) {
      SetState(ppISOPSpeciesSignalButtons[i], i == k);
      Redraw(ppISOPSpeciesSignalButtons[i], w);
    }
  // The first ITC row is the total heat, and its wording depends on the direction: type 1 titrates
  // A into B, type 2 B into A.
  if (IsITCTemplate() && k == 1 && (SimITCtype == 1 || SimITCtype == 2))
    std::strcpy(ISOPSpeciesName, SimITCtype == 1 ? "norm. tot. reaction heat change tit A into B"
                                                 : "norm. tot. reaction heat change tit B into A");
  else if (RelativeSignalNames && k >= 1 && k <= nNumberRelativeSignals)
    std::snprintf(ISOPSpeciesName, 1000, "%s signal fraction", RelativeSignalNames[k]);
  nISOPSpeciesNumber = 0;
  if (ppISOPSpeciesButtons)
    for (int i = 1; i <= nISOPSpeciesButtons; ++i) {
      SetState(ppISOPSpeciesButtons[i], false);
      Redraw(ppISOPSpeciesButtons[i], w);
    }
}

// ---- practical limits ----
bool CXConcPlaneIsotherm::GetISOPPlotCroppingInput(ZEZIWindow*) {
  // Returns true when the limits can be used, either kept from before or entered now. A cancel
  // returns false without setting the done flag, though answers confirmed before it are kept.
  if (bISOPCropWasDoneOnce && Yes("same limits as previously?")) return true;
  const CExperiment* t = pIsoTemplateXP;
  const bool spr = t && t->DataType == SURFCOMPISOTHERM && t->ExperimentType == SPRSOLCOMP;
  if (spr || IsITCTemplate()) {
    if (spr) {
      // This kind is asked just for the stock concentrations. With zero extinction the signal
      // computed in CropIsoPVec is 0, which lies within ±1e10, so the signal test cannot blank a
      // point.
      PPCropAMinMgml = PPCropBMinMgml = 0;
      PPCropMinSig = -1e10f;
      PPCropMaxSig = 1e10f;
      PPExtA = PPExtB = 0;
    } else if (bXPSimStandardParams) {
      const float V = t->ITCcellvolume;
      float vol = bISOPCropWasDoneOnce ? SimITCtotinjfraction * V : SuggestedInjectionVolume(V);
      if (!AskNumber(NumberPrompt::Microlitres, &vol, vol, true, "maximum tot injection volume", nullptr)) return false;
      // The limit is kept as a fraction of the cell volume: 300 µl for a 1400 µl cell gives about
      // 0.214. A zero volume leaves the old fraction and avoids the division.
      if (V > 0) SimITCtotinjfraction = vol / V;
    }
    if (!Ask(NumberPrompt::StockMassConcentration, &PPCropAMaxMgml, "highest (stock) mg/ml conc of A") ||
        !Ask(NumberPrompt::StockMassConcentration, &PPCropBMaxMgml, "highest (stock) mg/ml conc of B"))
      return false;
    bISOPCropWasDoneOnce = true;
    return true;
  }
  if (!Ask(NumberPrompt::MassConcentration, &PPCropAMinMgml, "lowest desired mg/ml conc of A") ||
      !Ask(NumberPrompt::StockMassConcentration, &PPCropAMaxMgml, "highest (stock) mg/ml conc of A") ||
      !Ask(NumberPrompt::MassConcentration, &PPCropBMinMgml, "lowest desired mg/ml conc of B") ||
      !Ask(NumberPrompt::StockMassConcentration, &PPCropBMaxMgml, "highest (stock) mg/ml conc of B") || !Ask(NumberPrompt::Signal, &PPCropMinSig, "minimum signal") ||
      !Ask(NumberPrompt::Signal, &PPCropMaxSig, "maximum signal"))
    return false;
  // The signal limits are judged with the template's own path length and extinction coefficients;
  // without a template the earlier values stay.
  if (t) {
    PPPathlength = t->Pathlength;
    PPExtA = t->xExtinctionCoeffA;
    PPExtB = t->xExtinctionCoeffB;
  }
  // bCropMinSet records that minima and signal limits were entered, not just the stocks.
  // CXConcPlaneCopyCropToAll uses it to decide whether this plane can supply them to others.
  bCropMinSet = bISOPCropWasDoneOnce = true;
  return true;
}

// Overwrites with -1 each value of out whose mixture breaks a limit and leaves the others
// untouched. Points run from 1 to nmax, with pAi and pBi as decimal logarithms.
void CXConcPlaneIsotherm::CropIsoPVec(int nmax, float* pAi, float* pBi, float* out) {
  const bool itc = IsITCTemplate();
  for (int x = 1; x <= nmax; ++x) {
    const double a = std::pow(10.0, pAi[x]), b = std::pow(10.0, pBi[x]);
    // Molar concentration times mass gives mg/ml: a logarithm of -5 with a mass of 50000 is 0.5
    // mg/ml.
    const float wA = static_cast<float>(a * AssocMassA), wB = static_cast<float>(b * AssocMassB);
    bool blank;
    if (itc) {
      const float V = pIsoTemplateXP->ITCcellvolume;
      float vA = 0, vB = 0, vbuf = 0;
      // The order matters: the mixing volumes are worked out only when both totals are within the
      // stocks. If that is refused, vA and vB mean nothing, so the injection test below first
      // checks that the point is not yet blank.
      blank = wA > PPCropAMaxMgml || wB > PPCropBMaxMgml ||
              !IsoMixABFromStock(wA, wB, PPCropAMaxMgml, PPCropBMaxMgml, V, &vA, &vB, &vbuf);
      const float injectable = SimITCtotinjfraction * V;
      // The titrant must fit into the allowed injections: with a 200 µl cell and a fraction of
      // 0.2, a point needing 50 µl of the injected component is blanked, because 40 µl is the
      // limit.
      if (!blank && ((SimITCtype == 1 && injectable < vA) || (SimITCtype == 2 && injectable < vB))) blank = true;
    } else {
      // Signal of the two components without any term for complexes: 1e-5 M with a coefficient of
      // 50000 over a path of 1.2 contributes 0.6.
      const double sig = a * PPExtA * PPPathlength + b * PPExtB * PPPathlength;
      blank = wA < PPCropAMinMgml || wA > PPCropAMaxMgml || wB < PPCropBMinMgml || wB > PPCropBMaxMgml ||
              !IsoMixABFromStock(wA, wB, PPCropAMaxMgml, PPCropBMaxMgml, PPSampleVolume, nullptr, nullptr,
                                 nullptr) ||
              sig < PPCropMinSig || sig > PPCropMaxSig;
    }
    if (blank) out[x] = -1;
  }
}

// Passes the crop state of plane `source` to the other planes and replots each. Limits go just to
// planes that have none of their own yet. A cancelled prompt ends the whole copy, leaving the
// planes already handled changed.
void CXConcPlaneCopyCropToAll(ZEZIWindow* w, int source) {
  if (!ppAllConcPlanes || source < 1 || source > iMaxExp || !ppAllConcPlanes[source]) return;
  CXConcPlaneIsotherm* s = ppAllConcPlanes[source];
  const bool sourceITC = s->pIsoTemplateXP && s->pIsoTemplateXP->ExperimentType == ITC &&
                         s->pIsoTemplateXP->DataType == TITRATION;
  bool asked = false;
  // ref is the plane that supplies minima, signal limits and optical values. If the source has no
  // minima, ref stays 0 until the first plane needing them becomes the reference; planes after it
  // copy from that one instead of prompting again.
  int ref = s->bCropMinSet ? source : 0;
  for (int i = 1; i <= iMaxExp; ++i) {
    CXConcPlaneIsotherm* t = ppAllConcPlanes[i];
    if (i == source || !t) continue;
    t->bIsoPCropConc = s->bIsoPCropConc;
    if (s->bIsoPCropConc && !t->bISOPCropWasDoneOnce) {
      t->bISOPCropWasDoneOnce = s->bISOPCropWasDoneOnce;
      const CExperiment* tx = t->pIsoTemplateXP;
      const bool spr = tx && tx->DataType == SURFCOMPISOTHERM && tx->ExperimentType == SPRSOLCOMP;
      const bool itc = tx && tx->DataType == TITRATION && tx->ExperimentType == ITC;
      if (itc) {
        // The injection fraction is shared by all planes, so one answer serves them; with an ITC
        // source no question is asked here.
        if (sourceITC) asked = true;
        if (!asked) {
          asked = true;
          const float V = tx->ITCcellvolume;
          float vol = t->bISOPCropWasDoneOnce ? SimITCtotinjfraction * V : SuggestedInjectionVolume(V);
          if (!AskNumber(NumberPrompt::Microlitres, &vol, vol, true, "ITC: maximum tot injection volume", nullptr))
            return;
          if (V > 0) SimITCtotinjfraction = vol / V;
        }
      }
      t->PPCropAMaxMgml = s->PPCropAMaxMgml;
      t->PPCropBMaxMgml = s->PPCropBMaxMgml;
      if (!spr && !itc) {
        if (ref != 0 && ppAllConcPlanes[ref]) {
          const CXConcPlaneIsotherm* r = ppAllConcPlanes[ref];
          t->PPCropAMinMgml = r->PPCropAMinMgml;
          t->PPCropBMinMgml = r->PPCropBMinMgml;
          t->PPCropMinSig = r->PPCropMinSig;
          t->PPCropMaxSig = r->PPCropMaxSig;
          t->PPPathlength = r->PPPathlength;
          t->PPSampleVolume = r->PPSampleVolume;
          t->PPExtA = r->PPExtA;
          t->PPExtB = r->PPExtB;
        } else {
          ref = i;
          if (!t->bCropMinSet && (!Ask(NumberPrompt::MassConcentration, &t->PPCropAMinMgml, "lowest desired mg/ml conc of A") ||
                                  !Ask(NumberPrompt::MassConcentration, &t->PPCropBMinMgml, "lowest desired mg/ml conc of B") ||
                                  !Ask(NumberPrompt::Signal, &t->PPCropMinSig, "minimum signal") ||
                                  !Ask(NumberPrompt::Signal, &t->PPCropMaxSig, "maximum signal")))
            return;
        }
      }
    }
    if (t->ppISOPButtons && t->nISOPButtons >= 4) {
      SetState(t->ppISOPButtons[4], t->bIsoPCropConc);
      Redraw(t->ppISOPButtons[4], w);
    }
    t->MakeISOPPlotAny(w);
  }
}

// Makes an attached explorer act as if a simulation command had opened it: it prepares the
// simulation for its experiment, marks a return as pending and points the return pointers at the
// simulation's arrays. Without an experiment nothing changes.
void CXConcPlaneIsotherm::AfterthoughtSetupGraphic2compIsothermConcs(ZEZIWindow* w) {
  if (AssociatedXPNumber < 1 || !ppAllExperiments) return;
  AfterthoughtPrepareSimulation(w, ppAllExperiments[AssociatedXPNumber]);
  // The return pointers below copy these array addresses, so each array must exist first; a
  // missing one gets a single null slot.
  for (float*** holder : {&ppSIMcavecs, &ppSIMcbvecs, &ppSIMccvecs})
    if (!*holder) *holder = new float*[1]();
  bISOPWaitingForReturn = true;
  pnReturnIsothermN = &iSIMnpoints;
  ppReturnIsothermcA = ppSIMcavecs;
  ppReturnIsothermcB = ppSIMcbvecs;
  ppReturnIsothermcC = ppSIMccvecs;
}
