// Local loading concentrations of the experiments and their links: the initialising dialogue,
// the prompt sequence of one experiment, and the actions of the on-screen link buttons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/numberprompt.h"
#include "kit/screenbutton.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "parameters/paraminit.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

// Collects loading concentrations and link targets by experiment, storing them in the experiments'
// arrays and in the global tables iLINKCONCSA, iLINKCONCSB and iLINKCONCSC. A table entry equal to
// its own index means that the experiment has its own value; another number names the experiment
// whose value it uses. The command handler chooses between on-screen buttons, a prompt sequence
// and a simple loop with one value per experiment. In the prompt sequence the link is settled
// before the values, because a linked experiment needs none. Pairs of button clicks change the
// same tables and arrays, so both routes work on one shared state.
bool bParamsInitialized = false;

namespace {

const char* const kCaption = "INITIALIZE CONCENTRATIONS";

// The bounds are tested before the array is indexed, so a typed number such as 0 or iMaxExp + 1
// gives null instead of a read outside the slots. Slots count from 1.
CExperiment* Loaded(int n) {
  return n >= 1 && n <= iMaxExp && ppAllExperiments ? ppAllExperiments[n] : nullptr;
}
bool Active(int n) {
  const CExperiment* e = Loaded(n);
  return e && e->bIsActive;
}
// The first active experiment from slot n on, or 0.
int NextActive(int n) {
  // A start beyond iMaxExp skips the loop and gives 0, so callers can pass x + 1 after the last
  // slot.
  for (int k = std::max(n, 1); k <= iMaxExp; k++)
    if (Active(k)) return k;
  return 0;
}

// Asks a concentration in uM for a value kept in M; a cancelled prompt keeps it.
void AskMicromolar(const char* prompt, float& molar) {
  // Works on a copy: 2.5e-6 M is offered as 2.5 and an accepted 4 is stored as 4e-6. On cancel the
  // stored value is left untouched, without even the rounding of a conversion there and back.
  float v = molar * 1e6f;
  if (AskNumber(NumberPrompt::LoadingConcentration, &v, v, true, prompt, kCaption)) molar = v * 1e-6f;
}
void AskRatio(const char* prompt, float& value) {
  float v = value;
  if (AskNumber(NumberPrompt::MolarRatio, &v, v, true, prompt, kCaption)) value = v;
}

// The link prompt of experiment i into `table`: a number naming no loaded experiment is
// refused; without mass conservation, multi-speed sets must have as many files to be linked.
void AskLink(ZEZIWindow* w, const char* prompt, int* table, int i) {
  // A lone experiment in slot 1 has nothing to link to, so it gets its own value without a
  // question and the caller goes straight on to the concentrations.
  if (GetNExpAllocated() == 1 && i == 1) {
    table[i] = i;
    return;
  }
  // The present link is the suggestion, and a cancelled prompt leaves it in force. The caller then
  // reads the table again to decide whether values are needed.
  int j = table[i];
  if (!AskCount(NumberPrompt::ExperimentSlot, &j, table[i], prompt, kCaption)) return;
  if (!Loaded(j)) {
    w->MessageBox("invalid redirection (will be ignored)", "ERROR", plat::MB_OK);
    // Falling back to the experiment itself makes the caller ask for its own values after the
    // message.
    j = i;
  }
  table[i] = j;
  if (bSedEqMassConservation) return;
  // Neither pointer is null here: InitializeSedEqABC has already turned away an empty slot i, and
  // j was replaced by i if it named no experiment.
  const CExperiment* a = Loaded(i);
  const CExperiment* b = Loaded(j);
  if (a->ExperimentType != MULTISEDEQ && b->ExperimentType != MULTISEDEQ) return;
  // Free concentrations are kept per file, so linked sets must match file by file: 3 files against
  // 2 puts the link back to i. A link to itself always has equal counts and passes without a
  // message.
  if (a->NFILES != b->NFILES) {
    w->MessageBox(
        "invalid redirection for MULTISEDEQ sets without mass conservation \n(redirection will "
        "be ignored)",
        "ERROR", plat::MB_OK);
    table[i] = i;
  } else if (table[i] != i) {
    w->MessageBox("redirection between MULTISEDEQ: make sure that files are loaded in the same "
                  "order",
                  "ATTENTION", plat::MB_OK);
  }
}

// One component's values of experiment i: a loading total, or a free concentration at the
// reference radius per data file (equilibrium without mass conservation).
struct ComponentPrompts {
  // Both texts are used as snprintf formats, so a reworded text must keep its placeholders, their
  // types and their order.
  const char* total;  // "%d" experiment
  const char* free;   // "%d" experiment, "%s" file
  int entry;          // 1 A, 2 B, 3 C
  bool ratio;         // the total is the molar ratio B/A (unscaled)
};

// Velocity and DLS data take totals whatever the mass conservation setting; among the
// sedimentation types only the equilibrium ones can need values per file.
bool TotalsOnly(const CExperiment& e) {
  return bSedEqMassConservation || e.ExperimentType == SEDVELOCITY || e.ExperimentType == DLS;
}

void AskTotal(CExperiment& e, int i, const ComponentPrompts& c) {
  char text[200];
  std::snprintf(text, sizeof text, c.total, i);
  // The ratio has its own array, where B/A is entry 1. In this mode the concentration of B in
  // pLocalConcentrations[2] is neither shown nor changed.
  if (c.ratio) {
    if (e.ABCMolarRatios) AskRatio(text, e.ABCMolarRatios[1]);
  } else if (e.pLocalConcentrations) {
    AskMicromolar(text, e.pLocalConcentrations[c.entry]);
  }
}

void AskFree(CExperiment& e, int i, int f, const ComponentPrompts& c) {
  // A file without a row of concentrations is passed over without a prompt. Rows and file names
  // are indexed from 1, like the experiments.
  if (!e.ppMultiLocalConcentrations || !e.ppMultiLocalConcentrations[f]) return;
  char text[400];
  std::snprintf(text, sizeof text, c.free, i,
                e.ppDataFileNames && e.ppDataFileNames[f] ? e.ppDataFileNames[f] : "");
  AskMicromolar(text, e.ppMultiLocalConcentrations[f][c.entry]);
}

}  // namespace

void InitializeSedEqABC(ZEZIWindow* pWind, int i) {
  plat::Beep(plat::MB_OK);
  CExperiment* e = Loaded(i);
  if (!e) return;
  const EXPERIMENTTYPE t = e->ExperimentType;
  const bool sedimentation = t == SEDVELOCITY || t == DLS || t == SEDEQUILIBRIUM || t == MULTISEDEQ;
  // With the button preference set, the buttons take the place of the prompts and nothing is asked
  // here. Once they are on show this test fails, and a further call runs the prompts.
  if ((bSedEqMassConservation || bXpContainSVEL || bXpContainDLS) && sedimentation &&
      !bShowConcLinkButtons && bAlwaysConcLinkButtonEntry) {
    pWind->CmShowConcLinkButtons();
    return;
  }
  // The range test depends on the order of EXPERIMENTTYPE: a type inserted between ISOTHERM and
  // ANISOTROPY would also be linked to itself and get no prompts.
  if (t >= ISOTHERM && t <= ANISOTROPY) {
    iLINKCONCSA[i] = iLINKCONCSB[i] = iLINKCONCSC[i] = i;
    return;
  }
  if (!sedimentation) return;

  if (IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() ||
      IsQuadComponentInteractingSystem()) {
    // A quad system is asked for the same three components as a three-component one.
    const bool withC = IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem();
    struct Component {
      const char* link;
      int* table;
      ComponentPrompts values;
    };
    // Built anew on each call because bConcBMolarRatio selects the texts and the storage for B.
    // The order A, B, C matters: the loop below stops after two entries when there is no C.
    const Component comps[] = {
        {"conc A of exp #%d linked to exp #", iLINKCONCSA,
         {"total ca loaded [uM] in experiment %d:", "free ca(at rb in uM) in exp %d, file %s:", 1,
          false}},
        {bConcBMolarRatio ? "molar ratio B/A of exp #%d linked to exp #"
                          : "conc B of exp #%d linked to exp #",
         iLINKCONCSB,
         {bConcBMolarRatio ? "molar ratio of total cb/ca in experiment %d:"
                           : "total cb loaded [uM] in experiment %d:",
          "free cb(at rb in uM) in exp %d, file %s:", 2, bConcBMolarRatio}},
        {"conc C of exp #%d linked to exp #", iLINKCONCSC,
         {"total c loaded [uM] in experiment %d:", "free c(at rb in uM) in exp %d, file %s:", 3,
          false}}};
    for (int k = 0; k < (withC ? 3 : 2); k++) {
      const Component& c = comps[k];
      char text[200];
      std::snprintf(text, sizeof text, c.link, i);
      AskLink(pWind, text, c.table, i);
      // Links are decided per component, so A may come from another experiment while B is still
      // asked for here.
      if (c.table[i] != i) continue;
      if (TotalsOnly(*e)) {
        AskTotal(*e, i, c.values);
      } else {
        for (int f = 1; f <= e->NFILES; f++) AskFree(*e, i, f, c.values);
      }
    }
    return;
  }

  // One-component models: one link for all; the two-step isodesmic model also takes B.
  char text[200];
  std::snprintf(text, sizeof text, "concs of exp #%d linked to exp #", i);
  // The A link stands for the whole experiment in these models: if it points elsewhere, B is not
  // asked for either.
  AskLink(pWind, text, iLINKCONCSA, i);
  if (iLINKCONCSA[i] != i) return;
  const ComponentPrompts a = {"total ca loaded [uM] in experiment %d:",
                              "free ca(at rb in uM) in exp %d, file %s:", 1, false};
  const ComponentPrompts b = {"total cb loaded [uM] in experiment %d:",
                              "free cb(at rb in uM) in exp %d, file %s:", 2, false};
  // B is asked for unless a listed model is active, so a new model with A alone must be added to
  // this list.
  const bool withB = !(bHomoNAssoc || bMonoDimerTetramer || bIASingleSpec || bConfChangeKin ||
                       bMonoMmerNmer || bMonoTetraOctamer || bMonoDimer || bMonoTrimer);
  if (TotalsOnly(*e)) {
    AskTotal(*e, i, a);
    if (withB) AskTotal(*e, i, b);
  } else {
    // Goes file by file with A and B together, whereas the branch for several components finishes
    // all files of one component before the next.
    for (int f = 1; f <= e->NFILES; f++) {
      AskFree(*e, i, f, a);
      if (withB) AskFree(*e, i, f, b);
    }
  }
}

// Takes in loaded experiments even when they are inactive, unlike the command handler, which
// suggests active ones. A cancelled prompt does not stop the run through the slots.
void InitializeSedEqABCAll(ZEZIWindow* pWind) {
  plat::Beep(plat::MB_OK);
  for (int i = 1; i <= iMaxExp; i++)
    if (Loaded(i)) InitializeSedEqABC(pWind, i);
}

void ZEZIWindow::CmInitializeParams() {
  const std::string caption = CommandLabel(CM_INITIALIZEPARAMS);
  if (!IsInteractingSystem() && !bNonIdealSedimentation && !bSpeciesMassBalance) {
    WrongModelSaid(CM_INITIALIZEPARAMS, "no concentrations to enter",
                   "they are the loading concentrations of an interacting system, of species with mass conservation "
                   "or of a single nonideal species");
    return;
  }
  if (NoDataSaid(caption, "the loading concentrations are entered per loaded experiment")) return;
  if (IsInteractingSystem()) {
    // With a single experiment in slot 1 there is no slot to choose, so its prompts start at once.
    // This path returns early and therefore sets bParamsInitialized itself.
    if (GetNExpAllocated() == 1 && Loaded(1)) {
      InitializeSedEqABC(this, 1);
      bParamsInitialized = true;
      return;
    }
    const bool sedData = bXpContainEquilibrium || bXpContainSVEL || bXpContainDLS;
    const char* caption = "Show Concentration and Link Buttons";
    if (((bSedEqMassConservation && bXpContainEquilibrium) || bXpContainSVEL || bXpContainDLS) &&
        !bShowConcLinkButtons && !bAlwaysConcLinkButtonEntry) {
      // The first answer applies at once, through the test that follows; the second only decides
      // whether it is also saved. While the answer is no, the question returns with the next use
      // of the command.
      bAlwaysConcLinkButtonEntry =
          MessageBox("show buttons instead of input dialog sequence?", caption, plat::MB_YESNO) ==
          plat::IDYES;
      if (MessageBox("save in preferences?", caption, plat::MB_YESNO) == plat::IDYES)
        ChangeIniParams(4, bAlwaysConcLinkButtonEntry ? 1 : 0);
    }
    // Without mass conservation, velocity and DLS data go to the prompt sequence even with the
    // preference set; InitializeSedEqABC can still switch to the buttons from there.
    if (sedData && bSedEqMassConservation && !bShowConcLinkButtons && bAlwaysConcLinkButtonEntry) {
      CmShowConcLinkButtons();
    } else {
      // The suggestion moves on to the next active experiment, so that empty or inactive slots
      // between experiments do not end the sequence.
      int current = NextActive(1);
      while (current != 0) {
        int n = current;
        if (!AskCount(NumberPrompt::ExperimentSlotOrNone, &n, current, "Experiment #", "Initialize Local Parameters"))
          break;
        if (n != 0) InitializeSedEqABC(this, n);
        // Continues from the number entered, not from the one suggested. With 1, 3 and 4 active,
        // entering 1 suggests 3 next, while entering 4 in its place ends the sequence without 3.
        current = n + 1 <= iMaxExp ? NextActive(n + 1) : 0;
      }
    }
  } else if (bNonIdealSedimentation || bSpeciesMassBalance) {
    // Every active experiment is asked; empty and inactive slots are skipped, not an end.
    for (int x = NextActive(1); x != 0; x = NextActive(x + 1)) {
      CExperiment* e = Loaded(x);
      if (!e->pLocalConcentrations) continue;
      char caption[40];
      std::snprintf(caption, sizeof caption, "Experiment #%d", x);
      // This value is shown and stored as it is, without the factor 1e6 that AskMicromolar
      // applies. A cancel ends the loop but keeps the values already entered.
      float v = e->pLocalConcentrations[1];
      if (!AskNumber(NumberPrompt::Concentration, &v, v, true, "Loading Concentration", caption))
        break;
      e->pLocalConcentrations[1] = v;
    }
  }
  bParamsInitialized = true;
}

// ---- Link buttons ------------------------------------------------------------------------------

namespace {

// Shows experiment x's button of one component: its own concentration (pink) or the experiment
// it uses (grey), bold and pressed, drawn at once.
void RefreshButton(ZEZIWindow* w, char letter, int x) {
  // Any letter other than A or B selects C, both here and for the link table, so the two choices
  // must stay in step.
  CScreenButton** buttons = letter == 'A' ? ppConcAButtons : letter == 'B' ? ppConcBButtons
                                                                           : ppConcCButtons;
  int* table = letter == 'A' ? iLINKCONCSA : letter == 'B' ? iLINKCONCSB : iLINKCONCSC;
  CExperiment* e = Loaded(x);
  if (!buttons || !buttons[x] || !e) return;
  char text[64];
  // For example, table[3] = 1 gives " as in  #1 " on button 3, while an own B of 2.5e-6 M gives "
  // cB=2.50 uM ".
  const bool own = table[x] == x;
  if (!own)
    std::snprintf(text, sizeof text, " as in  #%d ", table[x]);
  else if (letter == 'B' && bConcBMolarRatio && e->ABCMolarRatios)
    std::snprintf(text, sizeof text, " cB/cA=%.2f ", e->ABCMolarRatios[1]);
  else if (e->pLocalConcentrations)
    std::snprintf(text, sizeof text, " c%c=%.2f uM ", letter,
                  e->pLocalConcentrations[letter - 'A' + 1] * 1e6);
  CScreenButton& b = *buttons[x];
  const int n = static_cast<int>(std::strlen(text));
  b.SetButtonText(text, n, text, n);
  b.MakeTextBold();
  b.bonstate = true;
  // Colour values 0x00BBGGRR: red 250, green 230, blue 230 for an own concentration.
  b.ButtonBackgroundColorON = own ? 0xE6E6FAul : 0xE6E6E6ul;
  b.DrawScreenButtonMetaFile();
  b.PlayButton(w);
}

// The same number twice asks for the experiment's own value; two different numbers link them.
// Every way out, success included, calls ConcLinkCancelEv, and a new return path must do so too.
void LinkAction(ZEZIWindow* w, char letter, int x, int pressed) {
  int* table = letter == 'A' ? iLINKCONCSA : letter == 'B' ? iLINKCONCSB : iLINKCONCSC;
  CExperiment* e = Loaded(x);
  if (!e || !Loaded(pressed)) {
    w->ConcLinkCancelEv();
    return;
  }
  if (x == pressed) {
    table[x] = x;
    char text[100];
    bool confirmed = false;
    if (letter == 'B' && bConcBMolarRatio) {
      std::snprintf(text, sizeof text, "total cb/ca molar loading ratio in experiment %d:", x);
      float v = e->ABCMolarRatios ? e->ABCMolarRatios[1] : 1.0f;
      confirmed = AskNumber(NumberPrompt::MolarRatio, &v, v, true, text, kCaption);
      if (confirmed && e->ABCMolarRatios) e->ABCMolarRatios[1] = v;
    } else {
      // Turns the letter into the array entry: A is 1, B is 2 and C is 3, as in ComponentPrompts.
      const int entry = letter - 'A' + 1;
      std::snprintf(text, sizeof text,
                    letter == 'A'   ? "total ca loaded [uM] in experiment %d:"
                    : letter == 'B' ? "total cb loaded [uM] in experiment %d:"
                                    : "total cc loaded [uM] in experiment %d:",
                    x);
      float v = e->pLocalConcentrations ? e->pLocalConcentrations[entry] * 1e6f : 0.0f;
      confirmed = AskNumber(NumberPrompt::LoadingConcentration, &v, v, true, text, kCaption);
      if (confirmed && e->pLocalConcentrations) e->pLocalConcentrations[entry] = v * 1e-6f;
      // The concentration of B keeps its value on cancel and its button is still shown anew.
      if (letter == 'B') confirmed = true;
    }
    if (!confirmed) {
      w->ConcLinkCancelEv();
      return;
    }
    RefreshButton(w, letter, x);
  } else {
    // The order of the two clicks does not matter. The higher number is linked to the lower if the
    // lower has its own value: 4 and 2 give table[4] = 2. If 2 is itself linked but 4 is not,
    // table[2] becomes 4. With both linked the request is refused, so a new link never points to
    // an experiment that is itself linked at that moment.
    const int s = std::min(x, pressed), l = std::max(x, pressed);
    if (table[s] == s) {
      table[l] = s;
      RefreshButton(w, letter, l);
    } else if (table[l] == l) {
      table[s] = l;
      RefreshButton(w, letter, s);
    } else {
      w->MessageBox("invalid redirection", "ERROR", plat::MB_OK);
      w->ConcLinkCancelEv();
      return;
    }
  }
  w->ConcLinkCancelEv();
}

}  // namespace

// The three handlers differ only in the letter and in the stored click number they pair with x;
// the letter then selects the buttons, link table and array entry.
void ZEZIWindow::ConcLinkAEvLAction(int x, int, int) { LinkAction(this, 'A', x, ConcLinkAClicked); }
void ZEZIWindow::ConcLinkBEvLAction(int x, int, int) { LinkAction(this, 'B', x, ConcLinkBClicked); }
void ZEZIWindow::ConcLinkCEvLAction(int x, int, int) { LinkAction(this, 'C', x, ConcLinkCClicked); }
