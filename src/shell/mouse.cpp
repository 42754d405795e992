// The left button, pointer moves and double clicks of the main window. A press is tested in one
// fixed order (figures, link buttons, confirm buttons, marker lines, panel buttons) and the
// first hit takes it; a press that gets as far as the marker lines answers a pending decision
// "no" first.
#include <cmath>
#include <cstdio>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "fitting/errorsurfaceplot.h"
#include "kit/cwinplot.h"
#include "kit/glide.h"
#include "kit/screenbutton.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "shell/figurestages.h"
#include "shell/mouse.h"
#include "shell/viewrange.h"
#include "shell/zeziwindow.h"

// Turns pointer events into marker line edits, zoom steps and drags between link buttons. A line
// drag runs through three handlers: the press sets one kind flag, bGrabLine and GrabPlotNumber;
// moves keep TempLim and TempLimPixx at the pointer; the release lets the line glide and, unless
// that already settled it, sets bGrabLineWaitConfirm and puts up the yes/no buttons. A left double
// click places a tentative line, a right one goes back one zoom level. All this state lives in
// globals shared with the painting code, which reads TempLim and the bSet flags.
bool bCursorArrow = true;
bool bSetBottom = false, bSetFitRightLim = false;
char xmousepostext[30] = "";

namespace {

// Slots are numbered from 1, so 0 and anything above iMaxExp give null, as does a missing array.
// The loops to 30 below rely on this when iMaxExp is smaller.
CExperiment* Slot(int i) {
  return (ppAllExperiments && i >= 1 && i <= iMaxExp) ? ppAllExperiments[i] : nullptr;
}

bool AnySelectRange() {
  for (int i = 1; i <= 30; ++i)
    if (SelectRange[i]) return true;
  return false;
}

bool IsIsothermKind(EXPERIMENTTYPE t) {
  return t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
}

// The eight marker pixels of experiment n's data plot, in the order the press tests them.
void ComputeRefpix(ZEZIWindow& w, CExperiment& x) {
  auto px = [&](float v) { return w.XLogToPix(x.pDataPlot->RToX(v)); };
  MeniscusRefpix = px(x.Meniscus);
  BottomRefpix = px(x.Bottom);
  FitLeftLimRefpix = px(x.FitLeftLim);
  FitRightLimRefpix = px(x.FitRightLim);
  MinMeniscusRefpix = px(x.MINMENISCUS);
  MaxMeniscusRefpix = px(x.MAXMENISCUS);
  MinBottomRefpix = px(x.MINBOTTOM);
  MaxBottomRefpix = px(x.MAXBOTTOM);
}

// The tolerance is strict: with bGrabPixPrecision at 4, a line at 200 is hit from 197 to 203 but
// not from 196 or 204.
bool Near(int x, int r) { return std::abs(x - r) < bGrabPixPrecision; }

// The value of client pixel px on experiment n's data plot.
float PixelValue(ZEZIWindow& w, int n, int px) {
  CExperiment* x = Slot(n);
  return x && x->pDataPlot ? x->pDataPlot->XToR(w.XPixToLog(px)) : 0.0f;
}

}  // namespace

void ZEZIWindow::EvLButtonDown(unsigned, plat::gdi::Point point) {
  if (bAdHocPlotShown && !bDontEraseAdHocPlot) {
    EraseAdHocPlot();
    ExPaint();
  }
  const plat::gdi::Size s = host_.ClientSize();
  WindXExt = static_cast<float>(s.cx);
  WindYExt = static_cast<float>(s.cy);
  float X = 0, Y = 0;
  ClientThousandths(*this, point, X, Y);

  // Figures: the error surface, then the tools' figures and their sliders.
  if (ESErrorSurfaceLButtonDown(this, X, Y)) return;
  if (FiguresLButtonDown(*this, X, Y)) return;

  // Concentration-link buttons.
  if (bShowConcLinkButtons) {
    struct Bank {
      CScreenButton** list;
      void (ZEZIWindow::*click)(int, int, int);
    };
    const Bank banks[] = {{ppConcAButtons, &ZEZIWindow::ConcLinkAEvLClick},
                          {ppConcBButtons, &ZEZIWindow::ConcLinkBEvLClick},
                          {ppConcCButtons, &ZEZIWindow::ConcLinkCEvLClick}};
    for (const Bank& b : banks) {
      if (!b.list) continue;
      for (int i = 1; i <= iMaxExp; ++i)
        if (b.list[i] && b.list[i]->CheckClickAction(X, Y)) {
          (this->*b.click)(i, point.x, point.y);
          // Tells the move handler to draw the link line and the release to look for a target
          // button, ahead of their handling of marker lines.
          bMouseCapturedByConcLinkButton = true;
          return;
        }
    }
  }

  // Confirm buttons.
  if (pConfirmButton && pConfirmButton->CheckClickAction(X, Y)) {
    YesNoButtonAction(true);
    return;
  }
  if (pCancelButton && pCancelButton->CheckClickAction(X, Y)) {
    YesNoButtonAction(false);
    return;
  }

  // A decision still pending is answered "no".
  GrabLineConfirmBoxAction(false);

  // Marker lines of the data plot under the press.
  const int n = PointIsInPlotNb(point);
  CExperiment* xp = Slot(n);
  if (n > 0 && xp && xp->pDataPlot && !(Capturing && (AnySelectRange() || SelectDistRange))) {
    ComputeRefpix(*this, *xp);
    struct Line {
      int ref;
      bool* flag;
    };
    // The order settles ties: when a fit limit and the meniscus both lie within the tolerance, the
    // fit limit is grabbed, since the first match returns.
    const Line lines[] = {{FitLeftLimRefpix, &bGrabFitLeftLim},   {FitRightLimRefpix, &bGrabFitRightLim},
                          {MeniscusRefpix, &bGrabMeniscus},       {BottomRefpix, &bGrabBottom},
                          {MinMeniscusRefpix, &bGrabMinMeniscus}, {MaxMeniscusRefpix, &bGrabMaxMeniscus},
                          {MinBottomRefpix, &bGrabMinBottom},     {MaxBottomRefpix, &bGrabMaxBottom}};
    for (const Line& l : lines) {
      if (!Near(point.x, l.ref)) continue;
      *l.flag = true;
      bGrabLine = true;
      // Kept for the whole drag, so that later moves are converted with this panel's scale even
      // after the pointer has left it.
      GrabPlotNumber = n;
      InvertVertLine(point.x, false, n);
      bSelectLim[n] = true;
      ResetMouseTime();
      TPoint p = point;
      AddMouseTime(p);
      return;
    }
  }

  // Panel buttons.
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = Slot(i);
    if (!x || !x->pDataPlot || x->pDataPlot->nButtons < 1) continue;
    for (int b = 1; b <= x->pDataPlot->nButtons; ++b) {
      // Guards against an nButtons beyond the vector. Buttons count from 1 but element 0 takes up
      // a place, so a size of 5 allows b up to 4.
      if (b >= static_cast<int>(x->pDataPlot->ppButtons.size())) break;
      CScreenButton* button = x->pDataPlot->ppButtons[b].get();
      if (button && button->CheckClickAction(X, Y)) {
        ExperimentButtonAction(this, i, b);
        return;
      }
    }
  }

  // The distribution plot's test button: the click has toggled it; draw it at once, then act.
  if (pTestButton && pTestButton->CheckClickAction(X, Y)) {
    pTestButton->PlayButton(this);
    TestButtonAction(this);
  }
}

void ZEZIWindow::EvLButtonUp(unsigned, plat::gdi::Point point) {
  if (bAdHocPlotShown && !bDontEraseAdHocPlot) {
    EraseAdHocPlot();
    ExPaint();
  }
  float X = 0, Y = 0;
  ClientThousandths(*this, point, X, Y);
  FigureSlidersLButtonUp(*this, X, Y);

  // Drop of a concentration-link drag.
  if (bMouseCapturedByConcLinkButton && bShowConcLinkButtons) {
    struct Bank {
      CScreenButton** list;
      int clicked;
      void (ZEZIWindow::*action)(int, int, int);
    };
    const Bank banks[] = {{ppConcAButtons, ConcLinkAClicked, &ZEZIWindow::ConcLinkAEvLAction},
                          {ppConcBButtons, ConcLinkBClicked, &ZEZIWindow::ConcLinkBEvLAction},
                          {ppConcCButtons, ConcLinkCClicked, &ZEZIWindow::ConcLinkCEvLAction}};
    for (const Bank& b : banks) {
      // A bank whose clicked index is not above 0 is passed over, so a drop counts only on a
      // button of a bank that has a press recorded.
      if (!b.list || b.clicked <= 0) continue;
      for (int i = 1; i <= iMaxExp; ++i)
        if (b.list[i] && b.list[i]->CheckClickAction(X, Y)) {
          (this->*b.action)(i, point.x, point.y);
          bMouseCapturedByConcLinkButton = false;
          return;
        }
    }
    // Released over no matching button: the drag is given up. The flag must fall here too, or
    // later moves would go on drawing the link line.
    bMouseCapturedByConcLinkButton = false;
    ConcLinkCancelEv();
    return;
  }

  if (Capturing && (AnySelectRange() || SelectDistRange)) return;

  if (bGrabLine) {
    bGrabLine = false;
    TempLimPixx = point.x;
    TempLim = PixelValue(*this, GrabPlotNumber, point.x);
    // Cleared before the glide, so that a true value afterwards can only come from this glide. In
    // that case the decision is already made and no buttons are put up.
    bMouseSlidingCaught = false;
    TPoint p = point;
    AddMouseTime(p);
    MouseDecelerate();
    if (bMouseSlidingCaught) {
      bGrabLineWaitConfirm = false;
      return;
    }
    bGrabLineWaitConfirm = true;
    if (bGrabMeniscus || bGrabBottom || bGrabFitLeftLim || bGrabFitRightLim || bGrabMinMeniscus ||
        bGrabMaxMeniscus || bGrabMinBottom || bGrabMaxBottom)
      SetupYesNoButtons(point.x, point.y);
  }
}

void ZEZIWindow::EvMouseMove(unsigned, plat::gdi::Point point) {
  const bool held = GetNExpAllocated() > 0;
  if (!held && !FiguresWantMoves() && !pESErrorSurfacePlot) return;
  float X = 0, Y = 0;
  ClientThousandths(*this, point, X, Y);
  FiguresMouseMove(*this, point, X, Y);

  // The error surface's information line.
  if (bESShowErrorSurfacePlot && pESErrorSurfacePlot && bESCursor) {
    EndPoint = point;
    // The old line is drawn a second time and then the new one, so PrevEndPoint has to match the
    // last line drawn exactly. The selection rectangle below works the same way.
    DrawMouseLine(BeginPoint, PrevEndPoint);
    DrawMouseLine(BeginPoint, EndPoint);
    PrevEndPoint = EndPoint;
    ESErrorSurfaceInfo(this, point);
  }
  if (!held) return;

  if (bMouseCapturedByConcLinkButton && bShowConcLinkButtons) {
    ConcLinkMove(point.x, point.y, true);
    return;
  }
  const bool anySelect = AnySelectRange();
  if (bGrabLine) {
    if (!bGrabLineWaitConfirm) {
      TPoint p = point;
      AddMouseTime(p);
    }
    InvertVertLine(point.x, true, GrabPlotNumber);
    TempLimPixx = point.x;
    TempLim = PixelValue(*this, GrabPlotNumber, point.x);
    return;
  }
  if (Capturing && (anySelect || SelectDistRange)) {
    EndPoint.x = point.x;
    EndPoint.y = point.y;
    DrawMouseRect(BeginPoint, PrevEndPoint);
    DrawMouseRect(BeginPoint, EndPoint);
    PrevEndPoint = EndPoint;
    return;
  }

  // Hover: the double arrow over a line that a press would grab.
  const int p = PointIsInPlotNb(point);
  CExperiment* xp = Slot(p);
  if (p <= 0 || !xp || !xp->pDataPlot) return;
  ComputeRefpix(*this, *xp);
  const int refs[] = {MeniscusRefpix,    BottomRefpix,      FitLeftLimRefpix, FitRightLimRefpix,
                      MinMeniscusRefpix, MaxMeniscusRefpix, MinBottomRefpix,  MaxBottomRefpix};
  // A dropped line stands at TempLimPixx, which need not be any of the eight stored positions, so
  // it is tested separately.
  bool over = bGrabLineWaitConfirm && Near(point.x, TempLimPixx);
  for (int r : refs) over = over || Near(point.x, r);
  if (over) {
    plat::backend().setCursor(plat::Cursor::SizeWE);
    bCursorArrow = false;
  } else if (!bCursorArrow) {
    plat::backend().setCursor(plat::Cursor::Arrow);
    bCursorArrow = true;
  }
}

void ZEZIWindow::EvRButtonDblClk(unsigned, plat::gdi::Point point) {
  if (bAdHocPlotShown && !bDontEraseAdHocPlot) {
    EraseAdHocPlot();
    ExPaint();
  }
  // Paint returns early while this is set, so it has to be cleared before the repaint at the end
  // can show the new range.
  bDontRefreshScreen = false;
  if (GetNExpAllocated() == 0 || bGrabLine) return;
  SelectDistRange = false;
  if (bGrabLineWaitConfirm && bGrabAlongMeniscusLimits) GrabLineConfirmBoxAction(false);
  float X = 0, Y = 0;
  ClientThousandths(*this, point, X, Y);
  // A figure's plot takes the double click; a shown main figure that was missed only repaints.
  const int figure = FiguresRButtonDblClk(*this, X, Y);
  if (figure == 1) return;
  if (figure == 0 && PointIsInDistPlot(point)) {
    CmFullScaleDist();
  } else if (figure == 0) {
    const int p = PointIsInPlotNb(point);
    for (int j = 1; j <= 30; ++j) {
      SelectRange[j] = false;
      CExperiment* x = Slot(j);
      if (j != p || !x) continue;
      // Level 1 is the full range, higher levels index the saved ranges. From 3 the step goes to 2
      // and restores the entries at [j][2]; from 2 it goes to 1 and shows the full range; from 1
      // it would reach 0, so the index is put back to 1 with a beep and no repaint.
      if (--PrevRangeIndex[j] < 1) {
        PrevRangeIndex[j] = 1;
        plat::backend().beep(0);
        return;
      }
      if (!x->pDataPlot) continue;
      const int lev = PrevRangeIndex[j];
      if (lev == 1) x->pDataPlot->SetFullRange();
      else if (MouseDeterminedRanges)
        x->pDataPlot->SetRange(PrevXMin[j][lev], PrevXMax[j][lev], PrevYMin[j][lev], PrevYMax[j][lev]);
      else
        x->pDataPlot->SetXAutoYRange(PrevXMin[j][lev], PrevXMax[j][lev]);
      x->pDataPlot->MakeMetaFile();
    }
    // The zoom has changed the scale under a line that waits for its decision. Its value TempLim
    // stays, and the pixel is worked out anew.
    CExperiment* g = Slot(GrabPlotNumber);
    if (bGrabLineWaitConfirm && g && g->pDataPlot)
      TempLimPixx = XLogToPix(g->pDataPlot->RToX(TempLim));
  }
  ExPaint();
}

void ZEZIWindow::EvLButtonDblClk(unsigned modKeys, plat::gdi::Point point) {
  if (bAdHocPlotShown && !bDontEraseAdHocPlot) {
    EraseAdHocPlot();
    ExPaint();
  }
  bDontRefreshScreen = false;
  if (GetNExpAllocated() == 0 && !FiguresWantDoubleClicks()) return;
  float X = 0, Y = 0;
  ClientThousandths(*this, point, X, Y);
  if (FiguresLButtonDblClk(*this, X, Y)) return;
  // A double click on the test button goes on as a press: the hit test toggles the button and
  // the press toggles it back, draws it and acts.
  if (pTestButton && pTestButton->CheckClickAction(X, Y)) EvLButtonDown(modKeys, point);
  if (bGrabLine) return;
  if (bGrabLineWaitConfirm && bGrabAlongMeniscusLimits) GrabLineConfirmBoxAction(false);
  if (bGrabLineWaitConfirm) {
    InvertVertLine(point.x, true, GrabPlotNumber);
    TempLimPixx = point.x;
    TempLim = PixelValue(*this, GrabPlotNumber, point.x);
    return;
  }
  const int p = PointIsInPlotNb(point);
  for (int i = 1; i <= 30; ++i) {
    CExperiment* x = Slot(i);
    // Each slot but the clicked one loses its mark, so at most one panel carries the tentative
    // line; a click outside the panels clears them all.
    if (i != p || !x || !x->pDataPlot || IsIsothermKind(x->ExperimentType)) {
      bSelectLim[i] = false;
      continue;
    }
    // A nonzero TempLim is taken as the sign that an inverted line is already on screen; 0 stands
    // for none.
    const bool erase = TempLim != 0.0f;
    TempLim = x->pDataPlot->XToR(XPixToLog(point.x));
    // Drawn at the pixel worked out from the value, not at the click itself, because a repaint
    // places the line from TempLim by the same route; the two then coincide despite rounding.
    InvertVertLine(XLogToPix(x->pDataPlot->RToX(TempLim)), erase, i);
    bSelectLim[i] = true;
    // The comparison is exact: Control alone with the left button means the meniscus, while a
    // plain click, or one with Shift added, means the left fit limit. Painting then hides the
    // stored line of the chosen kind.
    if (modKeys == (plat::MK_LBUTTON | plat::MK_CONTROL)) {
      bSetMeniscus = true;
      bSetFitLeftLim = false;
    } else {
      bSetFitLeftLim = true;
      bSetMeniscus = false;
    }
  }
  // The trailing blanks let a shorter text cover the end of a longer earlier one; 6.5 gives 6.5000
  // and four blanks.
  std::snprintf(xmousepostext, sizeof xmousepostext, "%1.4f    ", TempLim);
  auto dc = host_.ClientDC();
  dc->TextOut(10, 50, xmousepostext);
}
