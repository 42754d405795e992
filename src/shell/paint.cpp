// Painting of the main window: everything shown is replayed from recordings at every paint.
#include "experiments/xpcollection.h"
#include "fitting/errorsurfaceplot.h"
#include "fitting/fitstate.h"
#include "kit/cwinplot.h"
#include "parameters/modelstate.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"
#include "kit/screenbutton.h"
#include "kit/slider.h"
#include "speciation/pspplot.h"
#include "tools/ebelplot.h"
#include "tools/pppredict.h"
#include "shell/figurestages.h"
#include "tools/xpconcvol.h"

// Decides what a repaint of the client area shows. Paint leaves early when there is nothing to
// show or refreshing is switched off, then shows either one full-window figure through PaintFigure
// or, if that returns false, the experiment view. Because plots are replayed from metafiles, a
// changed plot appears only after it has been recorded again. An ad-hoc plot is tracked by
// bAdHocPlotShown, which Paint clears and the mouse handlers test before they wipe the plot.
const char* const disclaimer0 = "DISCLAIMER:";
const char* const disclaimer1 =
    "THIS SOFTWARE IS PROVIDED AS IS, AND WITH ALL FAULTS.THERE ARE NO WARRANTIES";
const char* const disclaimer2 =
    "OF ANY KIND, EXPRESS, IMPLIED OR STATUTORY (INCLUDING, WITHOUT LIMITATION,";
const char* const disclaimer3 =
    "TIMELINESS, TRUTHFULNESS, SEQUENCE, COMPLETENESS, ACCURACY, FREEDOM FROM";
const char* const disclaimer4 =
    "INTERRUPTION).  THERE ARE NO IMPLIED WARRANTIES ARISING FROM TRADE USAGE,";
const char* const disclaimer5 =
    "COURSE OF DEALING, OR COURSE OF PERFORMANCE, OR THE IMPLIED WARRANTIES OF";
const char* const disclaimer6 =
    "MERCHANTABILITY OR FITNESS FOR A PARTICULAR PURPOSE.  THERE IS NO WARRANTY";
const char* const disclaimer7 =
    "THAT ANY SOFTWARE, INFORMATION, OR OUR EFFORTS WILL FULFILL ANY OF THE USERS";
const char* const disclaimer8 = "PARTICULAR NEEDS OR PURPOSES";

bool bAdHocPlotShown = false;

namespace {

// The nine disclaimer lines in grey, in client pixels at the top left.
void DrawDisclaimer(plat::gdi::DC& dc) {
  static const char* const lines[9] = {disclaimer0, disclaimer1, disclaimer2,
                                        disclaimer3, disclaimer4, disclaimer5,
                                        disclaimer6, disclaimer7, disclaimer8};
  dc.SaveDC();
  // The positions below are client pixels, while Paint is handed a DC mapped to logical units, so
  // the mapping is switched here and put back by RestoreDC.
  dc.SetMapMode(plat::gdi::MM_TEXT);
  plat::gdi::Font f;
  f.height = 12;
  f.weight = 600;
  f.family = plat::gdi::FontFamily::Serif;
  const plat::gdi::Font oldFont = dc.SelectFont(f);
  const plat::gdi::Color oldColor = dc.SetTextColor(plat::gdi::RGB(100, 100, 100));
  // The nine lines run from y = 55 down to 55 + 15 * 8 = 175.
  for (int i = 0; i < 9; ++i) dc.TextOut(10, 55 + 15 * i, lines[i]);
  dc.SetTextColor(oldColor);
  dc.SelectFont(oldFont);
  dc.RestoreDC();
}

}  // namespace

void ZEZIWindow::Paint(plat::gdi::DC& dc, int clientWidth, int clientHeight) {
  resultTextShown_ = false;  // a repaint replaces what was drawn before
  // Stands before the early returns so that the text appears even in an empty window; clearing the
  // flag makes it a one-time drawing.
  if (bFirstTimeStartUp) {
    DrawDisclaimer(dc);
    bFirstTimeStartUp = false;
  }
  if (GetNExpAllocated() == 0 && !pAdHocPlot && !AnyFigureShown()) return;
  if (bDontRefreshScreen || bDontRefreshScreen2) return;

  // The back end has mapped 1399 x 1000 logical units onto the client area.
  WindXExt = static_cast<float>(clientWidth);
  WindYExt = static_cast<float>(clientHeight);
  // Cleared only past the returns above: a suppressed paint leaves the flag as it was, and
  // PaintAdHocPlot sets it again if the plot is drawn in this pass.
  bAdHocPlotShown = false;
  if (PaintFigure(dc)) return;
  PaintExperimentView(dc);
}

namespace {

void PlayButton(plat::gdi::DC& dc, CScreenButton* b) {
  if (b && b->GetHMetaFile()) dc.PlayMetafile(*b->GetHMetaFile());
}

bool CalculatorShown() { return bShowPPPlot && pPPPlot; }
bool EbelFigureShown() { return pCEbelPlot && pCEbelPlot->bShowPlot && pCEbelPlot->pISOPPlot3d; }
bool MovieShown() { return bShowPPMovie && pPPMoviePlot; }

}  // namespace

// The full-window figures, in the order of precedence.
bool ZEZIWindow::AnyFigureShown() const {
  // For the error surface the existence of the plot is enough here, while PaintFigure also asks
  // for bESShowErrorSurfacePlot. A hidden surface therefore gets Paint past its empty check, and
  // the experiment view is drawn if no other figure is shown.
  return CalculatorShown() ||
         (pMainConcPlaneIsotherm && pMainConcPlaneIsotherm->bShowISOPPlot && pMainConcPlaneIsotherm->pISOPPlot) ||
         (pMainConcVolumeIsotherm && pMainConcVolumeIsotherm->bShowISOPPlot && pMainConcVolumeIsotherm->pISOPPlot3d) ||
         EbelFigureShown() || pESErrorSurfacePlot != nullptr ||
         MovieShown() || (bShowPSPPlot && pPSPPlot != nullptr);
}

// The first figure that is shown takes the whole paint. True is returned even if its recording is
// missing, so the experiment view does not appear in its place.
bool ZEZIWindow::PaintFigure(plat::gdi::DC& dc) {
  if (CalculatorShown()) {
    if (pPPPlot->GetHMetaFile()) dc.PlayMetafile(*pPPPlot->GetHMetaFile());
    for (CScreenButton* b : {pPPSvalueButton, pPPMvalueButton, pPPSwvalueButton, pPPSunvalueButton,
                             pPPCompositionButton, pPPUndistFractButton, pPPBoundaryRatioButton,
                             pPPConcInputButton, pPPParamInputButton, pPPCancelButton,
                             pPPSaveToFileButton, pPPMovieButton, pPPExport3dButton, pPPInfoButton,
                             pPPCropConcButton})
      PlayButton(dc, b);
    return true;
  }
  if (pMainConcPlaneIsotherm && pMainConcPlaneIsotherm->bShowISOPPlot && pMainConcPlaneIsotherm->pISOPPlot) {
    PaintConcPlane(dc, *pMainConcPlaneIsotherm);
    return true;
  }
  if (PaintConcVolume(dc)) return true;
  if (EbelFigureShown()) {
    CXEbelPlotFigure& e = *pCEbelPlot;
    if (HMETAFILE h = e.pISOPPlot3d->GetHMetaFile3d(e.currentHMetaFilenumber)) dc.PlayMetafile(*h);
    if (e.ppISOPButtons)
      for (int k = 1; k <= e.nISOPButtons; ++k) PlayButton(dc, e.ppISOPButtons[k]);
    PlayButton(dc, e.pSlider);
    return true;
  }
  if (bESShowErrorSurfacePlot && pESErrorSurfacePlot) {
    PaintErrorSurface(dc);
    return true;
  }
  if (MovieShown()) {
    // The flag is raised for this recording alone; left set, it would carry over into later
    // recordings of the same plot.
    pPPMoviePlot->MetaFileNoData = true;
    pPPMoviePlot->MakeMetaFile();
    pPPMoviePlot->MetaFileNoData = false;
    if (pPPMoviePlot->GetHMetaFile()) dc.PlayMetafile(*pPPMoviePlot->GetHMetaFile());
    return true;
  }
  if (bShowPSPPlot && pPSPPlot) {
    if (pPSPPlot->GetHMetaFile()) dc.PlayMetafile(*pPSPPlot->GetHMetaFile());
    return true;
  }
  return false;
}

// Resetting bDontEraseAdHocPlot makes a request to keep the plot hold for one plot only. The
// picture itself stays on screen until the next paint, which is why the mouse handlers call
// ExPaint right after.
void ZEZIWindow::EraseAdHocPlot() {
  ForgetAdHocPlot();
  bDontEraseAdHocPlot = false;
}
