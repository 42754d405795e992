// The five buttons in the corner of each experiment panel: "%d" (the number), "X" (remove),
// "i" (inactive), "e" (open a data file) and "s" (concentration-plane explorer).
#include <cmath>
#include <cstdio>
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "kit/numberprompt.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "platform/sys/process.h"
#include "tools/xpconcplane.h"

namespace {

// Keeps the panel buttons in step with their experiments and carries out what a click asks for.
// Buttons are found by a one-based number, and a missing experiment, plot or button gives null,
// which callers test or pass on harmlessly. A change becomes visible in a fixed order: the state
// is toggled, the button's metafile is redrawn, and the metafile is played into the window.
// ExperimentButtonAction dispatches clicks, while PlayAllExperimentButtons refreshes every visible
// panel after the collection has changed.
CScreenButton* Button(CExperiment* x, int b) {
  if (!x || !x->pDataPlot || b < 1 || b > x->pDataPlot->nButtons ||
      static_cast<int>(x->pDataPlot->ppButtons.size()) <= b)
    return nullptr;
  return x->pDataPlot->ppButtons[b].get();
}

void Replay(CScreenButton* b, ZEZIWindow* w) {
  if (b && w) b->PlayButton(w);
}

void ToggleAndReplay(CExperiment* x, int b, ZEZIWindow* w) {
  if (CScreenButton* btn = Button(x, b)) {
    btn->ToggleState();
    btn->DrawScreenButtonMetaFile();
    Replay(btn, w);
  }
}

// The directory and the file name are joined without a separator, so pDataDirectory must already
// end with one.
void OpenDataFile(CExperiment* x) {
  if (x->NFILES < 1 || !x->ppDataFileNames || !x->pDataDirectory) return;
  int k = 1;
  if (x->NFILES > 1) {
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "open data set #: (1 - %d)", x->NFILES);
    // If AskCount returns false the first position is used; other answers are limited to the range
    // 1 to NFILES.
    if (!AskCount(NumberPrompt::ScanNumber, &k, 1, prompt, "OPEN DATA FILE")) k = 1;
    if (k < 1) k = 1;
    if (k > x->NFILES) k = x->NFILES;
    // The number entered is a position in the sequence; CTIMEORDER turns it into the index of the
    // file name.
    k = x->CTIMEORDER[k];
  }
  std::string path = std::string(x->pDataDirectory) + x->ppDataFileNames[k];
  OpenFileForEditing(path.c_str());
}

}  // namespace

void PlayAllExperimentButtons(ZEZIWindow* pTWindow) {
  if (bAddExperimentSILENCED || !ppAllExperiments) return;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    if (!x || !x->pDataPlot || x->pDataPlot->nButtons < 1) continue;
    if (!x->bShowExperiment) continue;  // a panel hidden by zooming into another one
    // ToggleState only flips, so the current state is tested first; otherwise each replay would
    // reverse the button.
    if (!x->bIsActive) {
      if (CScreenButton* b3 = Button(x, 3); b3 && !b3->bonstate) b3->ToggleState();
      if (CScreenButton* b5 = Button(x, 5)) {
        if (IsTwoComponentInteractingSystem()) {
          if (!b5->bonstate) b5->ToggleState();
        } else if (b5->bonstate) {
          b5->ToggleState();
        }
      }
    }
    char num[16];
    // The caption is set on each replay because sorting and removal can give a panel another
    // number.
    std::snprintf(num, sizeof num, "%d", i);
    if (CScreenButton* b1 = Button(x, 1)) {
      int len = static_cast<int>(std::char_traits<char>::length(num));
      b1->SetButtonText(num, len, num, len);
    }
    for (int b = 1; b <= x->pDataPlot->nButtons; ++b) {
      CScreenButton* btn = Button(x, b);
      if (!btn) continue;
      btn->DrawScreenButtonMetaFile();
      Replay(btn, pTWindow);
    }
  }
}

void ToggleExperimentButton(ZEZIWindow* pTWindow, int x) {
  if (!ppAllExperiments || x < 1 || x > iMaxExp) return;
  ToggleAndReplay(ppAllExperiments[x], 1, pTWindow);
}

void ExperimentButtonAction(ZEZIWindow* pTWindow, int xpnb, int buttonnb) {
  if (!ppAllExperiments || xpnb < 1 || xpnb > iMaxExp) return;
  CExperiment* x = ppAllExperiments[xpnb];
  if (!x) return;
  switch (buttonnb) {
    case 1:
      XPCmModifyExperiment(pTWindow, xpnb);
      break;
    case 2:
      ToggleAndReplay(x, 2, pTWindow);
      // The short pause leaves the pressed button on screen before its panel goes.
      DelaySecs(0.05f);
      // This deletes the experiment, so x must not be used after it.
      RemoveExperiment(pTWindow, xpnb);
      XPConfigUnknown(pTWindow);
      XPCmDataRange(pTWindow);
      break;
    case 3:
      ToggleAndReplay(x, 3, pTWindow);
      x->bIsActive = !x->bIsActive;
      // Visibility follows activity, so a deactivated experiment also disappears from the view.
      x->bShowExperiment = x->bIsActive;
      XPCmUpdateView(pTWindow);
      XPExPaint(pTWindow);
      XPUpdateXPDependentMenu(pTWindow);
      break;
    case 4:
      OpenDataFile(x);
      break;
    case 5: {
      CScreenButton* b5 = Button(x, 5);
      // Opens the explorer only for a two-component model without one in this slot. Any other
      // click deletes what is there, so an explorer can still be closed after the model has
      // changed.
      if (IsTwoComponentInteractingSystem() && !ppAllConcPlanes[xpnb]) {
        ppAllConcPlanes[xpnb] = new CXConcPlaneIsotherm();
        ppAllConcPlanes[xpnb]->SetupFromXPandShowExpData(pTWindow, xpnb);
        if (b5 && !b5->bonstate) b5->ToggleState();
      } else {
        delete ppAllConcPlanes[xpnb];
        ppAllConcPlanes[xpnb] = nullptr;
        // The button is on exactly while the slot holds an explorer.
        if (b5 && b5->bonstate) b5->ToggleState();
      }
      if (b5) {
        b5->DrawScreenButtonMetaFile();
        Replay(b5, pTWindow);
      }
      break;
    }
    default:
      break;
  }
}
