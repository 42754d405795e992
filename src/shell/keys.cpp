// Keys the main window handles itself: any character removes the ad-hoc plot; Esc closes one
// kind of figure or cancels pending mouse work, one step per key; Enter or Tab confirms a
// dropped marker line or applies the tentative limit lines of a double click; the arrows
// fine-move the tentative line of a right-button selection and step the figures' sliders.
#include <cmath>
#include <cstdio>
#include <utility>

#include "experiments/xpcollection.h"
#include "fitting/errorsurfaceplot.h"
#include "kit/cwinplot.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "shell/figurestages.h"
#include "shell/mouse.h"
#include "shell/viewrange.h"
#include "shell/zeziwindow.h"
#include "speciation/pspplot.h"

namespace {

CExperiment* Slot(int i) {
  return (ppAllExperiments && i >= 1 && i <= iMaxExp) ? ppAllExperiments[i] : nullptr;
}

bool IsIsothermKind(EXPERIMENTTYPE t) {
  return t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
}

int Pix(ZEZIWindow& w, CExperiment& x, float v) { return w.XLogToPix(x.pDataPlot->RToX(v)); }

}  // namespace

// Esc during a right drag ends it completely (capture, cursor, device context, selection) and
// cancels a pending point exclusion; the arrows move the tentative line of a selection.
void ZEZIWindow::EvKeyDown(const plat::KeyEvent& e) {
  if (e.key == plat::VK_ESCAPE && RButtonDown) {
    EndRightDrag(*this);
    ExcludeIsothermDataPointsInXP = 0;
  }
  const bool held = GetNExpAllocated() > 0;
  if (!held && !FiguresWantKeys()) return;
  if (held && (e.key == plat::VK_LEFT || e.key == plat::VK_RIGHT)) {
    int a = 0;
    for (int i = 1; i <= 30 && a == 0; ++i) {
      CExperiment* x = Slot(i);
      if (SelectRange[i] && x && !IsIsothermKind(x->ExperimentType)) a = i;
    }
    CExperiment* x = Slot(a);
    if (x && x->pDataPlot) {
      TempLim += e.key == plat::VK_LEFT ? -0.0003f : 0.0003f;
      InvertVertLine(Pix(*this, *x, TempLim), true, a);
      std::snprintf(xmousepostext, sizeof xmousepostext, "%1.4f    ", TempLim);
      host_.ClientDC()->TextOut(10, 50, xmousepostext);
    }
  }
  // The sliders of the volume explorer and the B-v figure.
  FiguresKeyDown(*this, e.key);
}

void ZEZIWindow::EvChar(const plat::KeyEvent& e) {
  const int key = e.ch;
  const bool esc = key == 27;
  if (bAdHocPlotShown) {
    EraseAdHocPlot();
    ExPaint();
    return;
  }
  if (esc && bVisualizeFreeComplex) {
    CmVisualizeSpecies();
    host_.Invalidate();
    return;
  }
  // The tools' figures close here, one kind per Esc, except that all concentration-space
  // figures close together and the same Esc goes on to the next kind.
  if (esc) EscSwitchOffCalculatorCursors(*this);
  if (RemoveVolumeSelectionBank(*this)) return;  // any key
  if (esc && EscDeleteCalculatorPlot(*this)) return;
  if (esc) EscCloseConcentrationFigures(*this);
  if (esc && bESShowErrorSurfacePlot && pESErrorSurfacePlot) {
    CleanUpErrorSurfacePlot(this, true);
    return;
  }
  if (esc && EscKillCalculatorMovie(*this)) return;
  if (esc && bShowPSPPlot && pPSPPlot) {
    DeletePSPPlot(this);
    return;
  }
  if (GetNExpAllocated() == 0) return;

  if (esc) {
    ConcLinkButtonsKill();
    if (bGrabLineWaitConfirm) {
      GrabLineConfirmBoxAction(false);
      return;
    }
    RButtonDown = false;
    int a = 0;
    for (int i = 1; i <= 30 && a == 0; ++i)
      if (SelectRange[i]) a = i;
    if (a != 0) {
      for (int i = 1; i <= 30; ++i) SelectRange[i] = false;
      TempLim = 0.0f;
      bSetMeniscus = false;
      bSetFitLeftLim = false;
      CExperiment* x = Slot(a);
      if (x && x->pDataPlot) InvertVertLine(Pix(*this, *x, 0.0f), false, a);
      if (ExcludeIsothermDataPointsInXP >= 1) {
        ExcludeIsothermDataPointsInXP = 0;
        plat::backend().setCursor(plat::Cursor::Arrow);
      }
      ExPaint();
    }
    return;
  }

  if (key != 13 && key != 9) return;
  if (MainConcentrationFigureShown()) return;
  if (bGrabLineWaitConfirm) {
    GrabLineConfirmBoxAction(true);
    return;
  }
  for (int i = 1; i <= 30; ++i) {
    CExperiment* x = Slot(i);
    if (!x || (ppAllConcPlanes && i <= iMaxExp && ppAllConcPlanes[i])) continue;
    if (bSelectLim[i] && !IsIsothermKind(x->ExperimentType)) {
      if (bSetMeniscus) {
        bSetMeniscus = false;
        if (x->Meniscus == 0) x->Meniscus = TempLim;
        else if (x->Bottom == 0) x->Bottom = TempLim;
        else if (TempLim - x->Meniscus <= x->Bottom - TempLim) x->Meniscus = TempLim;
        else x->Bottom = TempLim;
        if (x->Meniscus > x->Bottom) std::swap(x->Meniscus, x->Bottom);
        // The fit window is re-derived, so that it never reaches beyond the new meniscus or
        // bottom into the air or the cell base (a dropped line keeps it inside them too); one
        // an earlier line moved comes back as far as the cell allows.
        float before[2];
        x->FollowCellWithFitWindow(before);
        if (x->ExperimentType == SEDVELOCITY && x->bPartialBoundaryFit) x->UpdateDataMF(true);
        x->UpdateResMF(true);
        if (x->blocalVaryMeniscus || x->blocalVaryBottom) CmGetMinMaxMenBot(i);
        // The line drawn below at the new place is immediate feedback; the repaint after the
        // key removes the line at the old place, which would otherwise stay as a second one.
        host_.Invalidate();
      }
      if (bSetFitLeftLim) {
        bSetFitLeftLim = false;
        if (x->FitLeftLim == 0) x->FitLeftLim = TempLim;
        else if (x->FitRightLim == 0) x->FitRightLim = TempLim;
        else if (std::fabs(TempLim - x->FitLeftLim) <= std::fabs(x->FitRightLim - TempLim))
          x->FitLeftLim = TempLim;
        else x->FitRightLim = TempLim;
        if (x->FitLeftLim > x->FitRightLim) std::swap(x->FitLeftLim, x->FitRightLim);
        if (x->Meniscus > 0 && x->FitLeftLim < x->Meniscus) x->FitLeftLim = x->Meniscus;
        if (x->Bottom > 0 && x->FitRightLim > x->Bottom) x->FitRightLim = x->Bottom;
        x->SetFitLeftLimIndices();
        x->SetFitRightLimIndices();
        x->UpdateResMF(true);
        host_.Invalidate();
      }
      bSelectLim[i] = false;
      TempLim = 0.0f;
    }
    if (x->bShowExperiment && x->pDataPlot) {
      auto lines = [&](float v, plat::gdi::Color c, plat::gdi::Color sc, bool stretched) {
        DrawVertLine(Pix(*this, *x, v), c, i);
        if (!stretched || !x->fStretch) return;
        for (int j = 1; j <= x->NFILES; ++j)
          if (j != x->iStretchRefSet) DrawVertLine(Pix(*this, *x, v + x->fStretch[j]), sc, i);
      };
      const bool stretchMC = x->ExperimentType == MULTISEDEQ && x->bCorrectRotorStretchMC;
      const bool stretchTI = x->ExperimentType == MULTISEDEQ && x->bCorrectRotorStretchTI &&
                             x->blocalFitTimeIndepNoise;
      if (x->Meniscus != 0 && !bSetMeniscus)
        lines(x->Meniscus, MeniscusColor, StretchMeniscusColor, stretchMC);
      if (x->Bottom != 0 && !bSetBottom) lines(x->Bottom, BottomColor, StretchBottomColor, stretchMC);
      if (x->FitLeftLim != 0 && !bSetFitLeftLim)
        lines(x->FitLeftLim, FitLimColor, StretchFitLimColor, stretchTI);
      if (x->FitRightLim != 0 && !bSetFitRightLim)
        lines(x->FitRightLim, FitLimColor, StretchFitLimColor, stretchTI);
      if (bSelectLim[i]) InvertVertLine(Pix(*this, *x, TempLim), false, i);
    }
  }
}
