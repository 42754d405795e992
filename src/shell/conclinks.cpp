// The concentration-entry and link buttons under the data plots of sedimentation experiments:
// switching them on and off, building them, and the inverting drag line from a pressed button
// to the pointer (the link itself is made by the link actions of the parameter dialogs).
#include <cstdio>
#include <cstring>

#include "experiments/xpcollection.h"
#include "kit/screenbutton.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "shell/mouse.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

// Experiment numbers of the pressed A, B and C buttons, 0 for none. BeginDrag clears all three
// before it sets one.
int ConcLinkAClicked = 0, ConcLinkBClicked = 0, ConcLinkCClicked = 0;
int iConcLinkAClickedX = 0, iConcLinkAClickedY = 0, iConcLinkBClickedX = 0,
    iConcLinkBClickedY = 0, iConcLinkCClickedX = 0, iConcLinkCClickedY = 0;
// Both ends of the drag line. An origin of -1 means that no drag is under way, and
// ConcLinkCancelEv then has no line to erase.
int ConcLinkMouseOriginX = -1, ConcLinkMouseOriginY = -1, ConcLinkMouseDestX = -1,
    ConcLinkMouseDestY = -1;

namespace {

const char kCaption[] = "Show Concentration and Link Buttons";

// The thick drag line: five inverting strokes, so that drawing it twice removes it.
void DrawLinkLine(plat::WindowHost& host) {
  auto dc = host.ClientDC();
  dc->SetROP2(plat::gdi::R2_NOT);
  const int ox = ConcLinkMouseOriginX, oy = ConcLinkMouseOriginY;
  const int dx = ConcLinkMouseDestX, dy = ConcLinkMouseDestY;
  // Where strokes overlap, a pixel is inverted several times. A second pass with the same ends
  // inverts it just as often again, so its old colour returns; the ends must therefore not change
  // between drawing and erasing.
  const int off[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& o : off) {
    dc->MoveTo(ox + o[0], oy + o[1]);
    dc->LineTo(dx + o[0], dy + o[1]);
  }
}

bool TwoOrMore() {
  return IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() ||
         IsQuadComponentInteractingSystem();
}
bool ThreeOrMore() { return IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem(); }

// One slot per experiment, used from 1. The null entries matter, because the setup deletes list[x]
// before it stores a button, the first time too.
CScreenButton** NewList() {
  auto** list = new CScreenButton*[iMaxExp + 1];
  for (int i = 0; i <= iMaxExp; ++i) list[i] = nullptr;
  return list;
}

// Takes the pointer by reference and nulls it, so that the next setup allocates a new list instead
// of using the freed one.
void FreeList(CScreenButton**& list) {
  if (!list) return;
  for (int i = 1; i <= iMaxExp; ++i) delete list[i];
  delete[] list;
  list = nullptr;
}

}  // namespace

void ZEZIWindow::CmShowConcLinkButtons() {
  if (bShowConcLinkButtons) {
    ConcLinkButtonsKill();
    return;
  }
  // The flag must be on before SetupConcLinkButtons runs: with nothing to link that calls
  // ConcLinkButtonsKill, which returns at once while the flag is off and would leave the menu item
  // checked.
  CheckMenuItem(CM_SHOWCONCLINKBUTTONS, true);
  bShowConcLinkButtons = true;
  // Asked at each switching on until the answer is yes. The second question follows either answer,
  // so a no can be saved as well (0).
  if (!bAlwaysConcLinkButtonEntry) {
    bAlwaysConcLinkButtonEntry =
        MessageBox("always show buttons instead of menue sequence?", kCaption, plat::MB_YESNO) ==
        plat::IDYES;
    if (MessageBox("save in preferences?", kCaption, plat::MB_YESNO) == plat::IDYES)
      ChangeIniParams(4, bAlwaysConcLinkButtonEntry ? 1 : 0);
  }
  SetupConcLinkButtons();
}

void ZEZIWindow::SetupConcLinkButtons() {
  // Without equilibrium mass conservation or velocity data there is nothing to link: the
  // buttons go off and none are built.
  if (!bSedEqMassConservation && !bXpContainSVEL) {
    ConcLinkButtonsKill();
    return;
  }
  DisplayInfo(this);
  const bool two = TwoOrMore(), three = ThreeOrMore();
  if (!ppConcAButtons) ppConcAButtons = NewList();
  if (two && !ppConcBButtons) ppConcBButtons = NewList();
  if (three && !ppConcCButtons) ppConcCButtons = NewList();
  // Can run again at any time: each pass replaces the experiment's buttons, or removes them if it
  // is inactive, of another type or has no concentrations.
  for (int x = 1; x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments ? ppAllExperiments[x] : nullptr;
    const bool sed = e && e->bIsActive &&
                     (e->ExperimentType == SEDVELOCITY || e->ExperimentType == SEDEQUILIBRIUM ||
                      e->ExperimentType == MULTISEDEQ);
    auto clear = [&](CScreenButton** list) {
      if (!list) return;
      delete list[x];
      list[x] = nullptr;
    };
    if (!sed || !e->pLocalConcentrations) {
      clear(ppConcAButtons);
      if (two) clear(ppConcBButtons);
      if (three) clear(ppConcCButtons);
      continue;
    }
    // An experiment linked to itself shows its own value, otherwise the number of the one it
    // follows. The factor 1e6 turns molar into micromolar: 5e-6 gives " cA=5.00 uM ".
    char textA[64];
    if (iLINKCONCSA[x] == x)
      std::snprintf(textA, sizeof textA, " cA=%.2f uM ", e->pLocalConcentrations[1] * 1e6);
    else
      std::snprintf(textA, sizeof textA, " as in  #%d ", iLINKCONCSA[x]);
    const float h = WindYExt * 22 * 0.001f;
    // The width follows the length of the A text and is used for B and C too. Twelve characters
    // give 9 * 12 + 6 = 114 at a WindXExt of 1400; with left = 100, A ends at 214, B spans 216 to
    // 330 and C starts at 332.
    const float w = (9.0f * static_cast<float>(std::strlen(textA)) + 6) * WindXExt / 1400.0f;
    const float left = static_cast<float>(static_cast<int>(1.2 * e->XFrameLeft + 85));
    const float y = static_cast<float>(static_cast<int>(1.2 * h + e->XDataFrameTop + 320));
    // Replaces the button in slot x and draws it at once. `own` selects the background colour that
    // sets an own value apart from a linked one.
    auto make = [&](CScreenButton** list, const char* text, bool own, float l) {
      delete list[x];
      auto* b = new CScreenButton;
      b->SetFrame(y - h, l, y, l + w);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s", text);
      const int n = static_cast<int>(std::strlen(buf));
      b->SetButtonText(buf, n, buf, n);
      b->ButtonBackgroundColor = own ? 0xC8C8FAul : 0xC8C8C8ul;
      b->DrawScreenButtonMetaFile();
      b->PlayButton(this);
      list[x] = b;
    };
    make(ppConcAButtons, textA, iLINKCONCSA[x] == x, left);
    if (two) {
      char textB[64];
      // A link goes before the ratio, and the ratio before the plain concentration; without
      // ABCMolarRatios the concentration is shown even in ratio mode.
      if (iLINKCONCSB[x] != x)
        std::snprintf(textB, sizeof textB, " as in  #%d ", iLINKCONCSB[x]);
      else if (bConcBMolarRatio && e->ABCMolarRatios)
        std::snprintf(textB, sizeof textB, " cA/cB=%.2f ", e->ABCMolarRatios[1]);
      else
        std::snprintf(textB, sizeof textB, " cB=%.2f uM ", e->pLocalConcentrations[2] * 1e6);
      make(ppConcBButtons, textB, iLINKCONCSB[x] == x, left + w + 2);
    }
    if (three) {
      char textC[64];
      if (iLINKCONCSC[x] == x)
        std::snprintf(textC, sizeof textC, " cC=%.2f uM ", e->pLocalConcentrations[3] * 1e6);
      else
        std::snprintf(textC, sizeof textC, " as in  #%d ", iLINKCONCSC[x]);
      make(ppConcCButtons, textC, iLINKCONCSC[x] == x, left + 2 * w + 4);
    }
  }
}

void ZEZIWindow::ConcLinkButtonsKill() {
  if (!bShowConcLinkButtons) return;
  FreeList(ppConcAButtons);
  FreeList(ppConcBButtons);
  FreeList(ppConcCButtons);
  CheckMenuItem(CM_SHOWCONCLINKBUTTONS, false);
  bShowConcLinkButtons = false;
  // The buttons were drawn straight into the window, so only a repaint removes them from view.
  host_.Invalidate();
}

namespace {
void BeginDrag(ZEZIWindow& w, int& clicked, int& cx, int& cy, int x, int xpos, int ypos) {
  // Must come first: it erases the line of an earlier drag and zeroes the very variables that are
  // set next.
  w.ConcLinkCancelEv();
  clicked = x;
  cx = xpos;
  cy = ypos;
  // Both ends start at the press, so the erasing stroke of the first ConcLinkMove has no length.
  ConcLinkMouseOriginX = ConcLinkMouseDestX = xpos;
  ConcLinkMouseOriginY = ConcLinkMouseDestY = ypos;
}
}  // namespace

void ZEZIWindow::ConcLinkAEvLClick(int x, int xpos, int ypos) {
  BeginDrag(*this, ConcLinkAClicked, iConcLinkAClickedX, iConcLinkAClickedY, x, xpos, ypos);
}
void ZEZIWindow::ConcLinkBEvLClick(int x, int xpos, int ypos) {
  BeginDrag(*this, ConcLinkBClicked, iConcLinkBClickedX, iConcLinkBClickedY, x, xpos, ypos);
}
void ZEZIWindow::ConcLinkCEvLClick(int x, int xpos, int ypos) {
  BeginDrag(*this, ConcLinkCClicked, iConcLinkCClickedX, iConcLinkCClickedY, x, xpos, ypos);
}

void ZEZIWindow::ConcLinkMove(int xpos, int ypos, bool beraseold) {
  // Without a press on record the first move only sets the start point and draws nothing.
  if (ConcLinkMouseOriginX == -1 && ConcLinkMouseOriginY == -1) {
    ConcLinkMouseOriginX = ConcLinkMouseDestX = xpos;
    ConcLinkMouseOriginY = ConcLinkMouseDestY = ypos;
    return;
  }
  // A pointer in the same column or row as the origin leaves the line as it was last drawn.
  if (xpos == ConcLinkMouseOriginX || ypos == ConcLinkMouseOriginY) return;
  if (ConcLinkMouseOriginX < 0 || ConcLinkMouseOriginY < 0 || !beraseold) return;
  // Erases with the old end before the new one is stored; the other way round the old line would
  // stay on the screen.
  DrawLinkLine(host_);
  ConcLinkMouseDestX = xpos;
  ConcLinkMouseDestY = ypos;
  DrawLinkLine(host_);
}

void ZEZIWindow::ConcLinkCancelEv() {
  ConcLinkAClicked = ConcLinkBClicked = ConcLinkCClicked = 0;
  iConcLinkAClickedX = iConcLinkAClickedY = iConcLinkBClickedX = iConcLinkBClickedY = 0;
  iConcLinkCClickedX = iConcLinkCClickedY = 0;
  // The line is erased while its ends are still known, and only then are they reset to -1.
  if (ConcLinkMouseOriginX >= 0 && ConcLinkMouseOriginY >= 0) {
    DrawLinkLine(host_);
    ConcLinkMouseOriginX = ConcLinkMouseOriginY = ConcLinkMouseDestX = ConcLinkMouseDestY = -1;
  }
}
