// What range each experiment's data plot shows: the per-slot history of ten levels, the view
// commands, and the zoom by a rectangle dragged with the right mouse button.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "kit/numberprompt.h"
#include "kit/cwinplot.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "shell/figurestages.h"
#include "shell/mouse.h"
#include "shell/viewrange.h"
#include "shell/windowcommands.h"
#include "shell/zeziwindow.h"

// Keeps a history of plot ranges for each experiment slot and turns view commands and right-button
// drags into new levels of it. PrevRangeIndex holds the current level of a slot, and the PrevXMin
// group holds the limits stored per level. Commands work out a range, store it with PushRange and
// set it on the plot. A drag starts in EvRButtonDown, which marks its target in SelectRange or
// SelectDistRange, and ends in EvRButtonUp, which releases the mouse before
// ApplyRightDragRectangle turns pixels into plot units. Excluding points first sets
// ExcludeIsothermDataPointsInXP and leaves the rest to the next drag.
bool MouseDeterminedRanges = false;
bool SelectDistRange = false;
plat::gdi::Point BeginPoint{0, 0}, EndPoint{0, 0}, PrevEndPoint{0, 0};
bool Capturing = false;
// Slot whose points the next right drag excludes instead of zooming; 0 when no exclusion is
// pending.
int ExcludeIsothermDataPointsInXP = 0;
int SymbolSize2d = 10;
bool bScaleColorTime = true;

namespace {

// Slots count from 1. An index out of range or a missing table gives null, so callers test the
// result instead of checking the index themselves.
CExperiment* Slot(int i) {
  return (ppAllExperiments && i >= 1 && i <= iMaxExp) ? ppAllExperiments[i] : nullptr;
}

bool IsIsothermType(EXPERIMENTTYPE t) {
  return t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY ||
         t == ANISOTROPY;
}

// Applies the stored range of the experiment's current level.
void RestoreLevel(int i, CExperiment& x) {
  if (!x.pDataPlot) return;
  const int lev = PrevRangeIndex[i];
  // Level 0 or 1 shows the full range, even if limits are stored at level 1. Above that, mouse or
  // typed ranges restore both axes, while computed ones restore x and leave y to the plot.
  if (lev <= 1) x.pDataPlot->SetFullRange();
  else if (MouseDeterminedRanges)
    x.pDataPlot->SetRange(PrevXMin[i][lev], PrevXMax[i][lev], PrevYMin[i][lev], PrevYMax[i][lev]);
  else
    x.pDataPlot->SetXAutoYRange(PrevXMin[i][lev], PrevXMax[i][lev]);
  x.pDataPlot->MakeMetaFile();
}

// The data range of an isotherm-type experiment: x from its concentration limits, y over the
// data (and the smooth fit when asked).
void IsothermDataRange(const CExperiment& x, bool withFit, bool logY, float r[4]) {
  r[0] = x.bPlotIsothermInLogUnits ? x.IsothermLogCMin : x.IsothermCMin;
  r[1] = x.bPlotIsothermInLogUnits ? x.IsothermLogCMax : x.IsothermCMax;
  // Starting from a real point keeps the extremes within the data; files and points both count
  // from 1.
  float ymin = x.ppAData[1][1], ymax = ymin;
  for (int f = 1; f <= x.NFILES; ++f)
    for (int i = 1; i <= x.NDAT[f]; ++i) {
      ymin = std::min(ymin, x.ppAData[f][i]);
      ymax = std::max(ymax, x.ppAData[f][i]);
    }
  // The smooth curve may run beyond the points, so it widens y too. A missing curve, for the
  // experiment or for one file, is passed over.
  if (withFit && x.ppPrettyFit && x.PrettyNDAT)
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; x.ppPrettyFit[f] && i <= x.PrettyNDAT[f]; ++i) {
        ymin = std::min(ymin, x.ppPrettyFit[f][i]);
        ymax = std::max(ymax, x.ppPrettyFit[f][i]);
      }
  // On a log axis the margin is a factor, which keeps a positive minimum above zero; otherwise it
  // is a tenth of the span. Data from 2 to 12 give 1.8 to 13.2 with logY and 1 to 13 without.
  if (logY) {
    r[2] = 0.9f * ymin;
    r[3] = 1.1f * ymax;
  } else {
    r[2] = ymin - 0.1f * (ymax - ymin);
    r[3] = ymax + 0.1f * (ymax - ymin);
  }
}

void ApplyOrRedraw(CExperiment& x, const float r[4]) {
  // A range without width on either axis is not set, as when all isotherm values are equal and the
  // linear margin becomes 0. The data plot is then redrawn by UpdateDataMF instead. The residual
  // plot is updated in both cases.
  if (r[3] > r[2] && r[1] > r[0] && x.pDataPlot) {
    x.pDataPlot->SetRange(r[0], r[1], r[2], r[3]);
    x.pDataPlot->MakeMetaFile();
  } else {
    x.UpdateDataMF(true);
  }
  x.UpdateResMF(true);
}

// Chooses an experiment: none held 0, one held 1, else the prompt (cancel -1).
int ChooseExperiment(const char* prompt, const char* caption) {
  const int n = GetNExpAllocated();
  if (n == 0) return 0;
  if (n == 1) return 1;
  int v = 1;
  if (!AskCount(NumberPrompt::ExperimentSlot, &v, 1, prompt, caption)) return -1;
  // The number is returned as answered; callers still look it up with Slot.
  return v;
}

}  // namespace

// Moves slot i one level up and stores the range there. At the cap the level stops rising and its
// entry is overwritten: from level 9 with cap 9, min(10, 9) writes level 9 again, and from level
// 10 the same cap goes back to 9. In this file computed ranges pass 9 and typed or dragged ones
// 10. A slot outside 1..30 or a missing history stores nothing.
void PushRange(int i, int cap, float xmin, float xmax, float ymin, float ymax) {
  if (i < 1 || i > 30 || !PrevXMin) return;
  const int lev = std::min(PrevRangeIndex[i] + 1, cap);
  PrevRangeIndex[i] = lev;
  PrevXMin[i][lev] = xmin;
  PrevXMax[i][lev] = xmax;
  PrevYMin[i][lev] = ymin;
  PrevYMax[i][lev] = ymax;
}

// Gives every loaded experiment that has files a range covering its data. Isotherm types and ITC
// use their concentration limits; the others run from meniscus to bottom, with y taken over the
// common grid. Each call adds a history level rather than resetting it.
void ZEZIWindow::CmDataRange() {
  if (GetNExpAllocated() == 0) return;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = Slot(i);
    if (!x || x->NFILES < 1) continue;
    float r[4];
    if (IsIsothermType(x->ExperimentType) || x->ExperimentType == ITC) {
      // PPOPISOTHERM, GILBERTPOPISO and ITC leave the smooth fit out of the y range; the first two
      // also take the factor margins.
      const bool fit = x->DataType != PPOPISOTHERM && x->DataType != GILBERTPOPISO &&
                       x->ExperimentType != ITC && x->bPaintFit;
      IsothermDataRange(*x, fit, x->DataType == PPOPISOTHERM || x->DataType == GILBERTPOPISO, r);
    } else {
      r[0] = x->Meniscus - 0.01f;
      r[1] = x->Bottom + 0.01f;
      // Without the common grid there is no y range to compute, so the plot and its history stay
      // as they are.
      if (!x->ppACommonGridAbs || !x->CTIMEORDER) continue;
      const int l = x->iCommonGridLeftLimInd, h = x->iCommonGridRightLimInd;
      // CTIMEORDER gives the grid row of the j-th scan. Only columns from the left to the right
      // limit index, both included, count towards y.
      float ymin = x->ppACommonGridAbs[x->CTIMEORDER[1]][l], ymax = ymin;
      for (int j = 1; j <= x->NFILES; ++j)
        for (int k = l; k <= h; ++k) {
          const float a = x->ppACommonGridAbs[x->CTIMEORDER[j]][k];
          ymin = std::min(ymin, a);
          ymax = std::max(ymax, a);
          // The baseline can lie outside the scans, so the y range is widened to hold it.
          if (x->ExperimentType == MULTISEDEQ && x->pCommonTIBaseline) {
            ymin = std::min(ymin, x->pCommonTIBaseline[k]);
            ymax = std::max(ymax, x->pCommonTIBaseline[k]);
          }
        }
      // The fixed margin leaves a usable range even for flat data: a constant 0.5 gives 0.49 to
      // 0.51, which ApplyOrRedraw accepts.
      r[2] = ymin - 0.01f;
      r[3] = ymax + 0.01f;
    }
    PushRange(i, 9, r[0], r[1], r[2], r[3]);
    ApplyOrRedraw(*x, r);
  }
  // The Data Range command only rescales the plots: the result text on screen stays, drawn
  // again by the repaint. Called while loading or switching, the text would be stale.
  if (resultTextShown_ && OutermostCommand() == CM_DATARANGE) bWithSSROutput = true;
  CmUpdateView();
}

void ZEZIWindow::CmFullRange() {
  // 0 stands for all experiments, and it also serves when a single one is loaded and nothing is
  // asked.
  int which = 0;
  if (GetNExpAllocated() > 1) {
    if (!AskCount(NumberPrompt::ExperimentSlotOrAll, &which, 1, "Data Set # (enter 0 for all)", "SET DISPLAY RANGE"))
      return;
  }
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = Slot(i);
    if (!x || !x->bShowExperiment || (which != 0 && which != i) || !x->pDataPlot) continue;
    SelectRange[i] = false;
    // Earlier zoom levels are dropped here, not just left behind: the next stored range goes to
    // level 2.
    PrevRangeIndex[i] = 1;
    if (IsIsothermType(x->ExperimentType)) {
      float r[4];
      IsothermDataRange(*x, x->bPaintFit, x->pDataPlot->IsPlotYlindataaslog(), r);
      // This raises the level from 1 to 2, so later restores use the stored limits instead of the
      // plot's own full range.
      PushRange(i, 9, r[0], r[1], r[2], r[3]);
      ApplyOrRedraw(*x, r);
    } else {
      x->pDataPlot->SetFullRange();
    }
    x->pDataPlot->MakeMetaFile();
  }
  ExPaint();
}

void ZEZIWindow::CmKeyboardRange() {
  if (NoDataSaid(CommandLabel(CM_KEYBOARDRANGE), "the range set is that of a loaded experiment's plot")) return;
  const int i = ChooseExperiment("Data Set #", "SET DISPLAY RANGE");
  if (i <= 0) return;
  // Display limits may be any number; a reversed pair is swapped.
  float v[4];
  const char* prompts[4] = {"smallest r", "highest r", "smallest absorbance", "highest absorbance"};
  // Nothing is stored until all four answers are in, so cancelling at any prompt leaves the plot
  // and its history untouched.
  for (int k = 0; k < 4; ++k)
    if (!AskNumber(NumberPrompt::AnyNumber, &v[k], 0.0f, false, prompts[k], "SET DISPLAY RANGE")) return;
  if (v[0] > v[1]) std::swap(v[0], v[1]);
  if (v[2] > v[3]) std::swap(v[2], v[3]);
  if (CExperiment* x = Slot(i)) {
    PushRange(i, 10, v[0], v[1], v[2], v[3]);
    if (x->pDataPlot) {
      const int lev = PrevRangeIndex[i];
      x->pDataPlot->SetRange(PrevXMin[i][lev], PrevXMax[i][lev], PrevYMin[i][lev], PrevYMax[i][lev]);
      x->pDataPlot->MakeMetaFile();
    }
  }
  // Typed limits count as mouse ranges, so RestoreLevel brings back the y limits as well as x.
  MouseDeterminedRanges = true;
  ExPaint();
}

void ZEZIWindow::CmToggleShowStacked() {
  if (GetNExpAllocated() == 0) return;
  // The flag is shared by all experiments, so it is switched once, before any of them is rescaled.
  CExperiment::bShowStacked = !CExperiment::bShowStacked;
  CheckMenuItem(CM_TOGGLESHOWSTACKED, CExperiment::bShowStacked);
  for (int i = 1; i <= iMaxExp; ++i)
    if (CExperiment* x = Slot(i)) x->RescaleToShowAllExperiments();
  CmDataRange();
}

namespace {

// Sets the frames after the data or the residuals were toggled. The flags are the new states, and
// changedData tells which one changed. Residuals switched off while data are on gives the data
// frame alone; with both off, the frames stay as they were.
void ApplyFrames(bool dataOn, bool resOn, bool changedData) {
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = Slot(i);
    if (!x) continue;
    const bool turnedOn = changedData ? dataOn : resOn;
    const bool other = changedData ? resOn : dataOn;
    if (!turnedOn) {
      if (other) changedData ? x->SetResFrameOnly() : x->SetDataFrameOnly();
    } else {
      if (other) x->SetBothFrames();
      else changedData ? x->SetDataFrameOnly() : x->SetResFrameOnly();
    }
    if (!x->pDataPlot) continue;
    // Unlike RestoreLevel, this sets the stored y limits whether or not MouseDeterminedRanges is
    // set.
    const int lev = PrevRangeIndex[i];
    if (lev > 1)
      x->pDataPlot->SetRange(PrevXMin[i][lev], PrevXMax[i][lev], PrevYMin[i][lev], PrevYMax[i][lev]);
    else
      x->pDataPlot->SetFullRange();
    x->pDataPlot->MakeMetaFile();
  }
}

}  // namespace

void ZEZIWindow::CmDisplayData() {
  if (GetNExpAllocated() == 0) return;
  // The flag must change before ApplyFrames, which expects the new state.
  bPaintData = !bPaintData;
  CheckMenuItem(CM_DISPLAYDATA, bPaintData);
  ApplyFrames(bPaintData, bPaintResiduals, true);
  ExPaint();
}

void ZEZIWindow::CmDisplayResiduals() {
  if (GetNExpAllocated() == 0) return;
  bPaintResiduals = !bPaintResiduals;
  CheckMenuItem(CM_DISPLAYRESIDUALS, bPaintResiduals);
  ApplyFrames(bPaintData, bPaintResiduals, false);
  ExPaint();
}

// Shows one experiment alone and then asks for the next, until 0 or an empty slot brings all of
// them back. Cancelling ends the loop with the present view kept.
void ZEZIWindow::CmZoomInOneDataSet() {
  if (GetNExpAllocated() == 1) return;
  int s = 1;
  for (;;) {
    int k = s;
    if (!AskCount(NumberPrompt::ExperimentSlotOrAll, &k, k, "zoom in # (0 for all)", "ZOOM IN EXPERIMENT")) return;
    {
      if (k == 0 || !Slot(k)) {
        for (int i = 1; i <= iMaxExp; ++i)
          if (CExperiment* x = Slot(i)) {
            x->bShowExperiment = true;
            x->RescaleToShowAllExperiments();
            RestoreLevel(i, *x);
          }
        CmUpdateView();
        return;
      }
      for (int i = 1; i <= iMaxExp; ++i)
        if (CExperiment* x = Slot(i)) x->bShowExperiment = false;
      CExperiment* x = Slot(k);
      x->RescaleToShowThisExperimentOnly();
      x->bShowExperiment = true;
      // The level is applied after rescaling, so a zoom made earlier in this slot is kept.
      RestoreLevel(k, *x);
    }
    ExPaint();
    s = k + 1;
    // Past the last loaded experiment the prompt offers 0: with slots 1 to 3 filled, answering 3
    // makes the next default "all".
    if (s > iMaxExp || !Slot(s)) s = 0;
  }
}

void ZEZIWindow::CmSetDataMarkSize() {
  // Only the marks change: the result text on screen is drawn again by every repaint.
  const bool keepText = resultTextShown_;
  const auto repaint = [this, keepText] {
    if (keepText) bWithSSROutput = true;
    ExPaint();
  };
  // With a two-dimensional distribution plot shown, the size of its colour marks is asked
  // first; a c(s) or discrete distribution curve keeps its own plot.
  const bool shown2d = TwoDDistributionPlotShown();
  if (shown2d) {
    int m = std::max(-1, std::min(1000, SymbolSize2d));
    if (!AskCount(NumberPrompt::AreaMarkSize, &m, m, "2d area color mark", "SET SIZE")) return;
    SymbolSize2d = m;
    Change2dPlot();
    repaint();
  }
  if (GetNExpAllocated() == 0) {
    if (!shown2d) NoDataSaid(CommandLabel(CM_SETDATAMARKSIZE), "the marks sized are those of a loaded experiment's plot");
    return;
  }
  const int i = ChooseExperiment("Data Set #", "SET DISPLAY RANGE");
  if (i < 0) return;
  CExperiment* x = Slot(i);
  if (!x) {
    MessageBox("invalid data set #", "", plat::MB_OK);
    return;
  }
  if (!x->pDataPlot) return;
  // The present size is held to -1..100 before it is offered as the default.
  int v = std::max(-1, std::min(100, x->pDataPlot->GetSymbolSize()));
  if (!AskCount(NumberPrompt::DataMarkSize, &v, v, "enter data mark size (-1 for lines):", "")) return;
  if (v >= 0) {
    x->pDataPlot->SetSymbolSize(v);
    // This value is shared by all plots, not kept per experiment; a mark size of 5 gives
    // floor(7.5) = 7.
    CWINPlot::ErrorBarCaption = static_cast<int>(std::floor(1.5 * x->pDataPlot->GetSymbolSize()));
  } else {
    // Curves in the plot count from 0, although the experiment's files count from 1.
    for (int c = 0; c < x->NFILES; ++c) x->pDataPlot->SetSymbol(c, LINE);
  }
  x->UpdateDataMF(false);
  repaint();
}

void ZEZIWindow::CmScanColorTemp() {
  bScaleColorTime = !bScaleColorTime;
  CheckMenuItem(CM_SCANCOLORTEMP, bScaleColorTime);
  for (int i = 1; i <= iMaxExp; ++i)
    if (CExperiment* x = Slot(i)) x->RecolourPlots();
  ExPaint();
}

void ZEZIWindow::CmNoScreenRedraw() {
  bNoScreenRedraw = !bNoScreenRedraw;
  CheckMenuItem(CM_NOSCREENREDRAW, bNoScreenRedraw);
}

void ZEZIWindow::CmShowLastFitInfo() {
  CalculateReducedChiSquare();
  DisplayInfo(this);
  // CmDataRange and CmSetDataMarkSize read this to keep the text on screen through their repaints.
  resultTextShown_ = true;
}

// ---- right-button drag ----

void ZEZIWindow::EvRButtonDown(unsigned, plat::gdi::Point point) {
  if (GetNExpAllocated() == 0 && !FiguresWantRightPress()) return;
  // A second press during a drag is ignored, which keeps the first starting corner.
  if (RButtonDown) return;
  BeginPoint = EndPoint = PrevEndPoint = point;
  // An integration range spans the distribution plot's full height.
  if (bIntegrateDist) BeginPoint.y = EndPoint.y = PrevEndPoint.y = YLogToPix(CONTINFRAMEBOTTOM);
  RButtonDown = true;
  Capturing = true;
  host_.SetCapture(true);
  plat::backend().setCursor(plat::Cursor::Cross);
  HoldDC = host_.ClientDC();
  // A shown figure takes the press: a trajectory starts in its plot.
  float X = 0, Y = 0;
  ClientThousandths(*this, point, X, Y);
  // This comes before the plot tests, so a press taken by a figure marks no plot for zooming.
  if (FiguresRButtonDown(*this, X, Y)) return;
  if (PointIsInDistPlot(point)) {
    plat::backend().setCursor(plat::Cursor::Cross);
    bRescaleDist = bGetDistRange = SelectDistRange = true;
    return;
  }
  SelectDistRange = false;
  const int p = PointIsInPlotNb(point);
  if (p > 0) {
    // Clearing first leaves one slot marked; ApplyRightDragRectangle uses the first marked slot it
    // finds.
    for (int i = 1; i <= 30; ++i) SelectRange[i] = false;
    SelectRange[p] = true;
  }
}

// Ends a drag without applying it. Capture, cursor and device context are given back and all marks
// are cleared, so no range changes.
void EndRightDrag(ZEZIWindow& w) {
  w.Host().SetCapture(false);
  plat::backend().setCursor(plat::Cursor::Arrow);
  w.HoldDC.reset();
  w.RButtonDown = false;
  Capturing = false;
  for (int i = 1; i <= 30; ++i) SelectRange[i] = false;
  SelectDistRange = false;
}

void ZEZIWindow::EvRButtonUp(unsigned, plat::gdi::Point point) {
  if (GetNExpAllocated() == 0 && !FiguresWantRightRelease()) return;
  if (RButtonDown) {
    EraseFigureTrajectoryLines(*this);
    EndPoint = point;
    // The figure lines and the rectangle are handled while HoldDC is still held; it is released
    // just below.
    bool anySelected = SelectDistRange;
    for (int i = 1; i <= 30; ++i) anySelected = anySelected || SelectRange[i];
    if (anySelected) DrawMouseRect(BeginPoint, PrevEndPoint);
    host_.SetCapture(false);
    plat::backend().setCursor(plat::Cursor::Arrow);
    HoldDC.reset();
    RButtonDown = false;
    Capturing = false;
    // A shown figure takes the release (its trajectory ends); a missed one draws no rectangle.
    float X = 0, Y = 0;
    ClientThousandths(*this, point, X, Y);
    const int figure = FiguresRButtonUp(*this, X, Y);
    // 1 means the figure used the release, and nothing more is done. 0 means no figure was
    // involved, so the rectangle applies. Other results skip the rectangle but still reach the
    // check of the waiting line.
    if (figure == 1) return;
    if (figure == 0) ApplyRightDragRectangle();
  }
  // This is reached even when no drag was under way, so a plain release also answers a waiting
  // line with false.
  if (bGrabLineWaitConfirm && bGrabAlongMeniscusLimits) GrabLineConfirmBoxAction(false);
}

// The rectangle of a right drag from BeginPoint to EndPoint: zooms the selected data plot,
// excludes its points, or sets a distribution range.
void ZEZIWindow::ApplyRightDragRectangle() {
  const int x1 = std::min(BeginPoint.x, EndPoint.x), x2 = std::max(BeginPoint.x, EndPoint.x);
  // Pixel rows grow downwards, so the larger y is the bottom edge and gives the lower data limit.
  const int yb = std::max(BeginPoint.y, EndPoint.y), yt = std::min(BeginPoint.y, EndPoint.y);
  int a = 0;
  for (int i = 1; i <= 30 && a == 0; ++i)
    if (SelectRange[i]) a = i;
  // Only the width counts. A drag from pixel 100 to 110 is taken as a click and changes no range;
  // one to 111 is applied.
  if (x2 - x1 > 10) {
    CExperiment* x = Slot(a);
    if (x && x->pDataPlot) {
      CWINPlot& p = *x->pDataPlot;
      const float rx1 = p.XToR(XPixToLog(x1)), rx2 = p.XToR(XPixToLog(x2));
      const float ry1 = p.YToOD(YPixToLog(yb)), ry2 = p.YToOD(YPixToLog(yt));
      // A slot was found here, so a is at least 1 and the idle value 0 cannot match. Exclusion
      // uses the x limits alone; the height of the rectangle does not matter.
      if (a == ExcludeIsothermDataPointsInXP) {
        FinishExcludeIsothermDataPoints(rx1, rx2);
      } else {
        PushRange(a, 10, rx1, rx2, ry1, ry2);
        p.SetRange(rx1, rx2, ry1, ry2);
        p.MakeMetaFile();
      }
    } else if (!x && SelectDistRange && pMCDPlot) {
      const float s1 = pMCDPlot->XToR(XPixToLog(x1)), s2 = pMCDPlot->XToR(XPixToLog(x2));
      if (bIntegrateDist) FinishIntegrateDist(s1, s2);
      if (bRescaleDist) FinishRescaleDist(s1, s2);
    }
    MouseDeterminedRanges = true;
    if (!bRescaleDist) ExPaint();
  }
  // The marks are cleared after short drags too, so the next one does not inherit a target.
  for (int i = 1; i <= 30; ++i) SelectRange[i] = false;
  SelectDistRange = false;
  // The range may have changed under a line that waits for its decision.
  CExperiment* g = Slot(GrabPlotNumber);
  if (bGrabLineWaitConfirm && g && g->pDataPlot)
    TempLimPixx = XLogToPix(g->pDataPlot->RToX(TempLim));
}

// ---- excluding titration-type points ----

void ZEZIWindow::CmExcludeIsothermDataPoints() {
  if (NoDataSaid(CommandLabel(CM_EXCLUDEISOTHERMDATAPOINTS), "the points excluded are those of a loaded titration"))
    return;
  const int i = ChooseExperiment("Data Set #", "EXCLUDE DATA POINTS");
  if (i < 0) return;
  CExperiment* x = Slot(i);
  if (!x) {
    MessageBox("invalid data set #", "", plat::MB_OK);
    return;
  }
  if (!x->XpCanExcludeInvididualDataPoints()) {
    MessageBox("excluding individual data points not implemented for this data type", "",
               plat::MB_OK);
    return;
  }
  if (!x->pDataPlot) return;
  if (x->bSomeIsothermDataPointsExcluded &&
      MessageBox("reset to include all data points?", "EXCLUDE DATA POINTS", plat::MB_YESNO) ==
          plat::IDYES) {
    // The slot is set first because the finishing call reads it; limits of 0 and 0 ask for all
    // points back.
    ExcludeIsothermDataPointsInXP = i;
    FinishExcludeIsothermDataPoints(0, 0);
    return;
  }
  // Nothing is excluded yet: the next wide enough right drag in this slot's plot supplies the x
  // range. Answering No to the reset question also leads here.
  ExcludeIsothermDataPointsInXP = i;
  plat::backend().setCursor(plat::Cursor::Cross);
}

void ZEZIWindow::FinishExcludeIsothermDataPoints(float rangexmin, float rangexmax) {
  const int n = ExcludeIsothermDataPointsInXP;
  CExperiment* x = Slot(n);
  if (rangexmin == 0.0f && rangexmax == 0.0f) {
    if (!x) return;
    PlayAllExperimentButtons(this);
    x->UpdateExcludedIsothermDataPoints(nullptr, 0, true);
    PlayAllExperimentButtons(this);
    ExPaint();
  } else {
    if (n <= 0 || n > GetNExpAllocated() || !x || !x->XpCanExcludeInvididualDataPoints()) return;
    // The list counts from 1 with a filler at index 0, hence the size less one below. With x
    // values 1 to 5 and a range of 2 to 4 it holds 0, 2, 3, 4 and the count passed is 3.
    std::vector<int> list(1, 0);
    // Points are looked up in the first file, and both range ends are included.
    for (int i = 1; i <= x->NDAT[1]; ++i) {
      const float v = x->ppRData[1][i];
      if (v >= rangexmin && v <= rangexmax) list.push_back(i);
    }
    x->UpdateExcludedIsothermDataPoints(list.data(), static_cast<int>(list.size()) - 1, false);
  }
  if (x->pDataPlot) x->pDataPlot->MakeMetaFile();
  if (x->pResPlot) x->pResPlot->MakeMetaFile();
  // With the pending slot cleared, the next drag in this plot zooms again.
  ExcludeIsothermDataPointsInXP = 0;
  PlayAllExperimentButtons(this);
  bWithSSROutput = true;
}
