// The tools' interactive figures in the main window's mouse and key handlers. The main window
// hit-tests their plots, buttons and sliders in one fixed order and hands the first hit to the
// figure; the figures themselves never see a mouse or key message.
#include "shell/figurestages.h"

#include <cmath>

#include "experiments/xpcollection.h"
#include "fitting/errorsurfaceplot.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "kit/slider.h"
#include "platform/ui/ui.h"
#include "shell/viewrange.h"
#include "shell/zeziwindow.h"
#include "tools/ebelplot.h"
#include "tools/pppredict.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"

namespace {

// Null if there is no list, the index is outside 1..iMaxExp or the slot is empty, so the loops
// below need no check of the list themselves.
CXConcPlaneIsotherm* ExpPlane(int i) {
  return (ppAllConcPlanes && i >= 1 && i <= iMaxExp) ? ppAllConcPlanes[i] : nullptr;
}

// Shown: the figure exists, its show flag is set and its plot exists.
bool Shown(const CXConcPlaneIsotherm* p) { return p && p->bShowISOPPlot && p->pISOPPlot; }
bool VolumeShown() {
  const CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm;
  return v && v->bShowISOPPlot && v->pISOPPlot3d;
}
bool EbelShown() { return pCEbelPlot && pCEbelPlot->bShowPlot && pCEbelPlot->pISOPPlot3d; }

// A hit into `plot` at (X, Y) and the data point there.
bool PlotHit(CWINPlot* plot, float X, float Y, float& xd, float& yd) {
  // Set before the plot is tested, so callers may pass uninitialised variables even when there is
  // no plot.
  xd = yd = -1;
  return plot && plot->CheckClickAction(X, Y, &xd, &yd);
}

// The first of the buttons list[1..n] hit at (X, Y); 0 for none.
int ButtonHit(CScreenButton** list, int n, float X, float Y) {
  // The lists start at 1, which leaves 0 free for "none" and lets callers test the result
  // directly. Empty slots are skipped, and where buttons overlap the lower index wins.
  if (!list) return 0;
  for (int i = 1; i <= n; ++i)
    if (list[i] && list[i]->CheckClickAction(X, Y)) return i;
  return 0;
}

bool PlanePlotPress(CXConcPlaneIsotherm& p, ZEZIWindow& w, float X, float Y) {
  float xd, yd;
  if (!PlotHit(p.pISOPPlot, X, Y, xd, yd)) return false;
  p.ISOPPlotAction(xd, yd, &w);
  return true;
}

bool PlaneButtonsPress(CXConcPlaneIsotherm& p, ZEZIWindow& w, float X, float Y) {
  if (int i = ButtonHit(p.ppISOPButtons, p.nISOPButtons, X, Y)) {
    p.ISOPButtonActions(i, &w);
    return true;
  }
  // The species and signal actions are followed by a rebuild of the plot here; the action of the
  // first bank is called alone.
  if (int i = ButtonHit(p.ppISOPSpeciesButtons, p.nISOPSpeciesButtons, X, Y)) {
    p.ISOPSpeciesButtonActions(i, &w);
    p.MakeISOPPlot(&w);
    return true;
  }
  if (int i = ButtonHit(p.ppISOPSpeciesSignalButtons, p.nISOPSpeciesSignalButtons, X, Y)) {
    p.ISOPSpeciesSignalButtonActions(i, &w);
    p.MakeISOPPlot(&w);
    return true;
  }
  return false;
}

// The volume explorer's plot and buttons; its injection-type bank takes a press without
// consuming it (a miss removes the bank).
bool VolumePress(CXConcVolumeIsotherm& v, ZEZIWindow& w, float X, float Y) {
  float xd, yd;
  if (PlotHit(v.pISOPPlot3d, X, Y, xd, yd)) {
    v.ISOPPlotAction(xd, yd, &w);
    return true;
  }
  if (int i = ButtonHit(v.ppISOPButtons, v.nISOPButtons, X, Y)) {
    v.ISOPButtonActions(i, &w);
    return true;
  }
  if (int i = ButtonHit(v.ppISOPSpeciesButtons, v.nISOPSpeciesButtons, X, Y)) {
    v.ISOPSpeciesButtonActions(i, &w);
    return true;
  }
  if (int i = ButtonHit(v.ppISOPSpeciesSignalButtons, v.nISOPSpeciesSignalButtons, X, Y)) {
    v.ISOPSpeciesSignalButtonActions(i, &w);
    v.MakeISOPPlot3d(&w);
    v.RecalculateISOPPlot3d(&w, true);
    return true;
  }
  if (int i = ButtonHit(v.pCSelectionButtons, v.nselectionbuttons, X, Y)) {
    v.SelectionButtonsAction(i, &w);
    return true;
  }
  if (v.pITCSelectionButtons) {
    int k = 0;
    if (v.pITCSelectionButtons->CheckClickAction(X, Y, &k))
      v.SelectITCSimType(&w, k);
    else
      v.RemoveITCSelectionButtons(&w);
  }
  return false;
}

// A press on a figure's slider: the body starts a drag (consumed); a step pad has stepped the
// slider, whose value is applied, and the press goes on; a miss ends any drag.
template <class Figure>
bool SliderPress(Figure& f, ZEZIWindow& w, float X, float Y) {
  // A result of 0 or more is the new slider position, -2 and -3 are the step pads, and other
  // negative values are a miss.
  const float r = f.pSlider->CheckChangeSliderPos(&w, X, Y);
  if (r >= 0) {
    // The preparation comes before the first SliderActionMove. bSliderClicked is what later lets a
    // mouse move or a release recognise the drag.
    f.SliderActionPrepareforMoving(&w);
    f.bSliderClicked = true;
    f.SliderActionMove(&w, r);
    return true;
  }
  f.bSliderClicked = false;
  // Here r is only a code, so the value comes from sliderpercent, which the step has already
  // changed.
  if (r == -2 || r == -3)
    f.SliderAction(&w, f.pSlider->sliderpercent);
  else
    f.SliderActionStopMoving();
  return false;
}

// Ends a drag begun by SliderPress; without one it does nothing, so a release anywhere else in the
// window is harmless to the slider. A release on a step pad (-2 or -3) applies sliderpercent, one
// on the slider body applies the position hit.
template <class Figure>
void SliderRelease(Figure* f, ZEZIWindow& w, float X, float Y) {
  if (!f || !f->bSliderClicked || !f->pSlider) return;
  const float r = f->pSlider->CheckChangeSliderPos(&w, X, Y);
  f->bSliderClicked = false;
  f->SliderActionStopMoving();
  // A release off the slider ends the drag without applying a value.
  if (r == -1) return;
  f->pSlider->PlaySlider(&w);
  f->SliderAction(&w, r >= 0 ? r : f->pSlider->sliderpercent);
}

// Ends any drag even when the double click misses the slider; only a hit goes on to redraw the
// slider and apply the position.
template <class Figure>
void SliderDoubleClick(Figure& f, ZEZIWindow& w, float X, float Y) {
  const float r = f.pSlider->CheckChangeSliderPosLButtonDblClk(X, Y);
  f.bSliderClicked = false;
  f.SliderActionStopMoving();
  if (r == -1) return;
  f.pSlider->PlaySlider(&w);
  f.SliderAction(&w, r);
}

template <class Figure>
void SliderArrow(Figure& f, ZEZIWindow& w, int vk) {
  // Stays at -1 for keys other than the two arrows, so they change nothing. A negative result of a
  // step is dropped as well; otherwise v only says that the slider moved, and the value applied is
  // sliderpercent.
  float v = -1;
  if (vk == plat::VK_RIGHT)
    v = f.pSlider->MoveSliderRight();
  else if (vk == plat::VK_LEFT)
    v = f.pSlider->MoveSliderLeft();
  if (v < 0) return;
  f.SliderAction(&w, f.pSlider->sliderpercent);
  f.pSlider->PlaySlider(&w);
}

// The user's trajectory points over the volume explorer's current slice.
void DrawTrajectory(plat::gdi::DC& dc, CXConcVolumeIsotherm& v) {
  const struct {
    unsigned long col;
    SYMBOL symbol;
  } looks[] = {{0x000000, BOLDLINECIRCLES}, {0x33FFCC, OPENCIRCLE}};
  // Each point is drawn in both looks, and the order counts: the open circles go on top of the
  // bold ones.
  for (const auto& l : looks) {
    HMETAFILE mf =
        v.pISOPPlot3d->GetExternCurveMetafile(v.pAIsoTraj, v.pBIsoTraj, v.ntrIsoPoints, l.col, l.symbol, 5);
    if (mf) dc.PlayMetafile(*mf);
  }
}

// The trajectory drawn again straight into the window.
void ReplayTrajectory(ZEZIWindow& w, CXConcVolumeIsotherm& v) {
  if (!v.pISOPPlot3d) return;
  plat::WindowHost& host = w.Host();
  auto dc = host.ClientDC();
  const plat::gdi::Size client = host.ClientSize();
  // A fresh client DC lacks the main window's mapping; without it the points would not land on the
  // plot as it was painted.
  plat::SetMainWindowMapping(*dc, client.cx, client.cy);
  DrawTrajectory(*dc, v);
}

}  // namespace

void ClientThousandths(ZEZIWindow& w, plat::gdi::Point p, float& X, float& Y) {
  const plat::gdi::Size s = w.Host().ClientSize();
  // Converts pixels to thousandths of the client area, the units of the hit tests, rounded down: x
  // = 333 in a window 800 wide gives 416.25, hence 416. An empty window gives 0 instead of a
  // division by zero.
  X = s.cx > 0 ? std::floor(1000.0f * p.x / s.cx) : 0.0f;
  Y = s.cy > 0 ? std::floor(1000.0f * p.y / s.cy) : 0.0f;
}

// The order of the tests decides who gets a press where figures overlap: main plane figure, volume
// explorer and its slider, Ebel plot, the experiments' figures, then the PP plot. True means the
// press is used up; after false the caller may go on with it.
bool FiguresLButtonDown(ZEZIWindow& w, float X, float Y) {
  if (CXConcPlaneIsotherm* p = pMainConcPlaneIsotherm; p && p->bShowISOPPlot)
    if (PlanePlotPress(*p, w, X, Y) || PlaneButtonsPress(*p, w, X, Y)) return true;
  if (CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm; v && v->bShowISOPPlot)
    if (VolumePress(*v, w, X, Y)) return true;
  // The slider is tested apart from the plot and depends on pSlider alone. A step pad changes the
  // value yet returns false, so the figures below still see that press.
  if (CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm; v && v->pSlider)
    if (SliderPress(*v, w, X, Y)) return true;
  if (CXEbelPlotFigure* e = pCEbelPlot; e && e->bShowPlot) {
    float xd, yd;
    if (PlotHit(e->pISOPPlot3d, X, Y, xd, yd)) {
      e->ISOPPlotAction(xd, yd, &w);
      return true;
    }
    if (int i = ButtonHit(e->ppISOPButtons, e->nISOPButtons, X, Y)) {
      e->ISOPButtonActions(i, &w);
      return true;
    }
    if (e->pSlider && SliderPress(*e, w, X, Y)) return true;
  }
  // Buttons come before the plot here, the reverse of the main plane figure, so a button lying
  // over an experiment's plot gets the press.
  for (int i = 1; i <= iMaxExp; ++i) {
    CXConcPlaneIsotherm* p = ExpPlane(i);
    if (p && p->bShowISOPPlot && (PlaneButtonsPress(*p, w, X, Y) || PlanePlotPress(*p, w, X, Y)))
      return true;
  }
  if (bShowPPPlot) {
    float xd, yd;
    if (PlotHit(pPPPlot, X, Y, xd, yd)) {
      PPPlotAction(xd, yd, &w);
      return true;
    }
    // Built anew at each press because it copies the button pointers; a static table would keep
    // pointers to buttons since deleted or replaced. A null button is skipped, and the first hit
    // ends the search.
    const struct {
      CScreenButton* button;
      void (*action)(ZEZIWindow*);
    } buttons[] = {{pPPSvalueButton, PPSvalueButtonAction},
                   {pPPMvalueButton, PPMvalueButtonAction},
                   {pPPSwvalueButton, PPSwvalueButtonAction},
                   {pPPSunvalueButton, PPSunvalueButtonAction},
                   {pPPCompositionButton, PPCompositionButtonAction},
                   {pPPUndistFractButton, PPUndistFractButtonAction},
                   {pPPBoundaryRatioButton, PPBoundaryRatioButtonAction},
                   {pPPConcInputButton, PPConcInputButtonAction},
                   {pPPParamInputButton, PPParamInputButtonAction},
                   {pPPCancelButton, PPCancelButtonAction},
                   {pPPSaveToFileButton, PPSaveToFileButtonAction},
                   {pPPMovieButton, PPMovieButtonAction},
                   {pPPExport3dButton, PPExport3dButtonAction},
                   {pPPInfoButton, PPInfoButtonAction},
                   {pPPCropConcButton, PPCropConcButtonAction}};
    for (const auto& b : buttons)
      if (b.button && b.button->CheckClickAction(X, Y)) {
        b.action(&w);
        return true;
      }
  }
  return false;
}

// Both figures are told of each release; the one whose bSliderClicked is off ignores it.
void FigureSlidersLButtonUp(ZEZIWindow& w, float X, float Y) {
  SliderRelease(pMainConcVolumeIsotherm, w, X, Y);
  SliderRelease(pCEbelPlot, w, X, Y);
}

// Asks only whether a plot exists, not whether it is shown; FiguresMouseMove makes the finer
// tests. The wishes for right releases and double clicks build on this one.
bool FiguresWantMoves() {
  return (pMainConcVolumeIsotherm && pMainConcVolumeIsotherm->pISOPPlot3d) ||
         (pMainConcPlaneIsotherm && pMainConcPlaneIsotherm->pISOPPlot) || pPPPlot;
}

void FiguresMouseMove(ZEZIWindow& w, plat::gdi::Point point, float X, float Y) {
  if (bPPCursorI) {
    // The trajectory line from the right press to the pointer (drawn while the right button
    // is held), then the figure's concentrations at the pointer.
    auto lineStep = [&] {
      // Drawing the same line twice removes it, so the old line goes first and the new one
      // follows. PrevEndPoint must then hold the end just drawn, or the next step would erase the
      // wrong line. If a second shown figure repeats the step for the same point, its two strokes
      // cancel out.
      EndPoint = point;
      w.DrawMouseLine(BeginPoint, PrevEndPoint);
      w.DrawMouseLine(BeginPoint, EndPoint);
      PrevEndPoint = EndPoint;
    };
    if (bShowPPPlot && pPPPlot) {
      lineStep();
      PPConcInfo(&w, point);
    }
    for (int i = 1; i <= iMaxExp; ++i)
      if (CXConcPlaneIsotherm* p = ExpPlane(i); Shown(p)) {
        lineStep();
        p->ISOPConcInfo(&w, point);
      }
    if (Shown(pMainConcPlaneIsotherm)) {
      lineStep();
      pMainConcPlaneIsotherm->ISOPConcInfo(&w, point);
    }
    if (VolumeShown()) {
      lineStep();
      pMainConcVolumeIsotherm->ISOPConcInfo(&w, point);
    }
  }
  CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm;
  // Continues the drag that SliderPress began. Moving off the slider body ends it and applies the
  // last position at once, without waiting for the release.
  if (v && v->pSlider && v->bSliderClicked) {
    const float r = v->pSlider->CheckChangeSliderPos(&w, X, Y);
    if (r >= 0) {
      v->SliderActionMove(&w, r);
    } else {
      v->bSliderClicked = false;
      v->SliderActionStopMoving();
      v->SliderAction(&w, v->pSlider->sliderpercent);
    }
  }
}

// Tests only that a figure exists; FiguresRButtonDown can still return false if none of them is
// shown.
bool FiguresWantRightPress() {
  return pCEbelPlot || pMainConcVolumeIsotherm || pPPPlot || pESErrorSurfacePlot;
}

// An experiment's figure takes the press only when its plot is hit. Each later figure takes it as
// soon as it is shown, even on a miss, so with the PP plot open the main plane figure and the
// volume explorer get no right press.
bool FiguresRButtonDown(ZEZIWindow& w, float X, float Y) {
  float xd, yd;
  for (int i = 1; i <= iMaxExp; ++i) {
    CXConcPlaneIsotherm* p = ExpPlane(i);
    if (Shown(p) && PlotHit(p->pISOPPlot, X, Y, xd, yd)) {
      p->ISOPMouseTrajStart(xd, yd, &w);
      return true;
    }
  }
  if (bShowPPPlot && pPPPlot) {
    if (PlotHit(pPPPlot, X, Y, xd, yd)) PPMouseTrajStart(xd, yd, &w);
    return true;
  }
  if (CXConcPlaneIsotherm* p = pMainConcPlaneIsotherm; Shown(p)) {
    if (PlotHit(p->pISOPPlot, X, Y, xd, yd)) p->ISOPMouseTrajStart(xd, yd, &w);
    return true;
  }
  if (VolumeShown()) {
    CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm;
    if (PlotHit(v->pISOPPlot3d, X, Y, xd, yd)) v->ISOPMouseTrajStart(xd, yd, &w);
    return true;
  }
  if (bESShowErrorSurfacePlot && pESErrorSurfacePlot) {
    if (PlotHit(pESErrorSurfacePlot, X, Y, xd, yd)) PPMouseTrajStart(xd, yd, &w);
    return true;
  }
  return false;
}

bool FiguresWantRightRelease() { return FiguresWantMoves() || pESErrorSurfacePlot; }

void EraseFigureTrajectoryLines(ZEZIWindow& w) {
  if (!bPPCursorI) return;
  if (bShowPPPlot && pPPPlot) w.DrawMouseLine(BeginPoint, PrevEndPoint);
  if (Shown(pMainConcPlaneIsotherm)) w.DrawMouseLine(BeginPoint, PrevEndPoint);
  if (VolumeShown()) w.DrawMouseLine(BeginPoint, PrevEndPoint);
}

// Returns 1 when a plot was hit and its trajectory ended, 2 when a figure is shown but the release
// fell outside its plot, and 0 when no figure answered. A miss on an experiment's figure does not
// count as 2, since the search simply goes on.
int FiguresRButtonUp(ZEZIWindow& w, float X, float Y) {
  float xd, yd;
  for (int i = 1; i <= iMaxExp; ++i) {
    CXConcPlaneIsotherm* p = ExpPlane(i);
    if (Shown(p) && PlotHit(p->pISOPPlot, X, Y, xd, yd)) {
      p->ISOPMouseTrajEnd(xd, yd, &w);
      return 1;
    }
  }
  if (bShowPPPlot && pPPPlot) {
    if (!PlotHit(pPPPlot, X, Y, xd, yd)) return 2;
    PPMouseTrajEnd(xd, yd, &w);
    return 1;
  }
  if (CXConcPlaneIsotherm* p = pMainConcPlaneIsotherm; Shown(p)) {
    if (!PlotHit(p->pISOPPlot, X, Y, xd, yd)) return 2;
    p->ISOPMouseTrajEnd(xd, yd, &w);
    return 1;
  }
  if (VolumeShown()) {
    CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm;
    if (!PlotHit(v->pISOPPlot3d, X, Y, xd, yd)) return 2;
    v->ISOPMouseTrajEnd(xd, yd, &w);
    return 1;
  }
  return 0;
}

// Uses the same three results as FiguresRButtonUp, but the PP plot is not asked.
int FiguresRButtonDblClk(ZEZIWindow& w, float X, float Y) {
  float xd, yd;
  for (int i = 1; i <= iMaxExp; ++i) {
    CXConcPlaneIsotherm* p = ExpPlane(i);
    if (Shown(p) && PlotHit(p->pISOPPlot, X, Y, xd, yd)) {
      p->ISOPMouseTrajRDblClk(xd, yd, &w);
      return 1;
    }
  }
  if (CXConcPlaneIsotherm* p = pMainConcPlaneIsotherm; Shown(p)) {
    if (!PlotHit(p->pISOPPlot, X, Y, xd, yd)) return 2;
    p->ISOPMouseTrajRDblClk(xd, yd, &w);
    return 1;
  }
  if (VolumeShown()) {
    CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm;
    if (!PlotHit(v->pISOPPlot3d, X, Y, xd, yd)) return 2;
    v->ISOPMouseTrajRDblClk(xd, yd, &w);
    return 1;
  }
  return 0;
}

bool FiguresWantDoubleClicks() { return pCEbelPlot || FiguresWantMoves(); }

bool FiguresLButtonDblClk(ZEZIWindow& w, float X, float Y) {
  float xd, yd;
  if (bShowPPPlot) {
    // Both cursor modes end with the double click wherever it falls, before the plot is tested.
    if (bPPCursor) PPMovieButtonSwitchOff(&w);
    if (bPPCursorI) PPInfoButtonSwitchOff(&w);
    if (PlotHit(pPPPlot, X, Y, xd, yd)) {
      PPPlotActionDBL(xd, yd, &w);
      return true;
    }
  }
  // Unlike with the right button, a miss on a shown figure passes the double click on to the next
  // one.
  for (int i = 1; i <= iMaxExp; ++i) {
    CXConcPlaneIsotherm* p = ExpPlane(i);
    if (Shown(p) && PlotHit(p->pISOPPlot, X, Y, xd, yd)) {
      p->ISOPlotActionDBL(xd, yd, &w);
      return true;
    }
  }
  if (CXConcPlaneIsotherm* p = pMainConcPlaneIsotherm; Shown(p) && PlotHit(p->pISOPPlot, X, Y, xd, yd)) {
    p->ISOPlotActionDBL(xd, yd, &w);
    return true;
  }
  if (CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm;
      VolumeShown() && PlotHit(v->pISOPPlot3d, X, Y, xd, yd)) {
    v->ISOPlotActionDBL(xd, yd, &w);
    return true;
  }
  // A double click on this slider is not reported as used, so the Ebel plot is still tested after
  // it.
  if (CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm; v && v->pSlider) SliderDoubleClick(*v, w, X, Y);
  if (CXEbelPlotFigure* e = pCEbelPlot; e && e->bShowPlot) {
    if (PlotHit(e->pISOPPlot3d, X, Y, xd, yd)) {
      e->ISOPlotActionDBL(xd, yd, &w);
      return true;
    }
    if (e->pSlider) SliderDoubleClick(*e, w, X, Y);
  }
  return false;
}

void EscSwitchOffCalculatorCursors(ZEZIWindow& w) {
  if (bPPCursor) PPMovieButtonSwitchOff(&w);
  if (bPPCursorI) PPInfoButtonSwitchOff(&w);
  if (bPPCursorI) plat::backend().setCursor(plat::Cursor::Arrow);
}

// Returns true only if there was a bank to remove, so the caller can tell whether the call had any
// effect. EscDeleteCalculatorPlot and EscKillCalculatorMovie answer in the same way.
bool RemoveVolumeSelectionBank(ZEZIWindow& w) {
  CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm;
  if (!v || !v->pITCSelectionButtons) return false;
  v->RemoveITCSelectionButtons(&w);
  return true;
}

bool EscDeleteCalculatorPlot(ZEZIWindow& w) {
  if (!bShowPPPlot || !pPPPlot) return false;
  DeletePPPlot(&w, true);
  return true;
}

// Closes whatever concentration figures are shown, several at once if need be, and repaints the
// window in any case.
void EscCloseConcentrationFigures(ZEZIWindow& w) {
  for (int i = 1; i <= iMaxExp; ++i)
    if (Shown(ExpPlane(i))) ExperimentButtonAction(&w, i, 5);
  if (Shown(pMainConcPlaneIsotherm)) {
    // Called while the figure still exists, before its plot is deleted; the volume explorer below
    // keeps the same order.
    AbandonGeneration(&w);
    pMainConcPlaneIsotherm->DeleteIsoPPlot(true);
  }
  if (VolumeShown()) {
    AbandonGeneration(&w);
    pMainConcVolumeIsotherm->DeleteIsoPPlot3d(true);
  }
  if (EbelShown()) pCEbelPlot->DeleteIsoPPlot3d(true);
  w.ExPaint();
}

bool EscKillCalculatorMovie(ZEZIWindow& w) {
  if (!bShowPPMovie || !pPPMoviePlot) return false;
  KillPPMovie(&w);
  return true;
}

bool MainConcentrationFigureShown() {
  return Shown(pMainConcPlaneIsotherm) || VolumeShown() || EbelShown();
}

bool FiguresWantKeys() { return pMainConcVolumeIsotherm || pCEbelPlot; }

// Both sliders get the key, so one arrow press moves the volume explorer's and the Ebel plot's
// slider if both exist.
void FiguresKeyDown(ZEZIWindow& w, int vk) {
  if (CXConcVolumeIsotherm* v = pMainConcVolumeIsotherm; v && v->pSlider) {
    SliderArrow(*v, w, vk);
    // The trajectory belongs to the one slice numbered PlayMouseTrajMetafile. If that is 7,
    // stepping to slice 8 draws no points, and stepping back to 7 draws them again over the slice.
    // The test comes after SliderArrow so that it sees the slice the key led to.
    if (v->bISOPUserMouseTraj && v->PlayMouseTrajMetafile >= 1 &&
        v->PlayMouseTrajMetafile == v->currentHMetaFilenumber && v->ntrIsoPoints != 0 && v->pAIsoTraj &&
        v->pBIsoTraj)
      ReplayTrajectory(w, *v);
  }
  if (CXEbelPlotFigure* e = pCEbelPlot; e && e->pSlider) SliderArrow(*e, w, vk);
}

namespace {

// Null, hidden and not yet drawn buttons are skipped, so callers can pass any slot.
void PlayButtonMeta(plat::gdi::DC& dc, CScreenButton* b) {
  if (b && !b->bHide && b->GetHMetaFile()) dc.PlayMetafile(*b->GetHMetaFile());
}
void PlayButtonList(plat::gdi::DC& dc, CScreenButton** list, int n) {
  if (list)
    for (int k = 1; k <= n; ++k) PlayButtonMeta(dc, list[k]);
}

}  // namespace

// Paints the plot first and the buttons over it. The show flag is not tested here, so the caller
// decides whether the figure is to be seen.
void PaintConcPlane(plat::gdi::DC& dc, CXConcPlaneIsotherm& p) {
  if (p.pISOPPlot && p.pISOPPlot->GetHMetaFile()) dc.PlayMetafile(*p.pISOPPlot->GetHMetaFile());
  PlayButtonList(dc, p.ppISOPButtons, p.nISOPButtons);
  PlayButtonList(dc, p.ppISOPSpeciesButtons, p.nISOPSpeciesButtons);
  PlayButtonList(dc, p.ppISOPSpeciesSignalButtons, p.nISOPSpeciesSignalButtons);
}

// Returns false, with nothing painted, when the volume explorer is not shown.
bool PaintConcVolume(plat::gdi::DC& dc) {
  if (!VolumeShown()) return false;
  CXConcVolumeIsotherm& v = *pMainConcVolumeIsotherm;
  if (HMETAFILE h = v.pISOPPlot3d->GetHMetaFile3d(v.currentHMetaFilenumber)) dc.PlayMetafile(*h);
  // Painted after the slice, which would otherwise cover the points, and only if that slice is the
  // one they were set on.
  if (v.bISOPUserMouseTraj && v.PlayMouseTrajMetafile >= 1 && v.ntrIsoPoints > 0 &&
      v.currentHMetaFilenumber == v.PlayMouseTrajMetafile && v.pAIsoTraj && v.pBIsoTraj)
    DrawTrajectory(dc, v);
  PlayButtonList(dc, v.ppISOPButtons, v.nISOPButtons);
  PlayButtonList(dc, v.ppISOPSpeciesButtons, v.nISOPSpeciesButtons);
  PlayButtonList(dc, v.ppISOPSpeciesSignalButtons, v.nISOPSpeciesSignalButtons);
  PlayButtonList(dc, v.pCSelectionButtons, v.nselectionbuttons);
  // This bank holds its buttons in smart pointers, so it needs its own loop instead of
  // PlayButtonList; it too counts from 1.
  if (v.pITCSelectionButtons)
    for (int k = 1; k <= v.pITCSelectionButtons->nbuttons; ++k)
      PlayButtonMeta(dc, v.pITCSelectionButtons->ppButtons[k].get());
  PlayButtonMeta(dc, v.pSlider);
  return true;
}
