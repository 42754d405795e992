// The experiment view of the paint: panels from slot 30 down to 1 (data plot, marker lines,
// fits and noise, residual plot), then the ad-hoc plot, the result text, the panel buttons and
// the frames of experiment groups.
#include <vector>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "parameters/modelstate.h"
#include "shell/preferences.h"
#include "shell/figurestages.h"
#include "shell/zeziwindow.h"
#include "tools/xpconcplane.h"

// Draws the experiment panels and what is laid over them. PaintExperimentView goes through the
// slots; for each shown one PaintPanel plays the data recording, PaintMarkerLines and PaintFits
// add lines and curves on top, and the residual plot follows. Distribution overlays, the ad-hoc
// plot, buttons and group frames come after the panels so that these do not cover them. The flags
// and TempLim defined here are shared with the mouse handlers, which set them to have a tentative
// line drawn in place of a stored one.
bool bSetMeniscus = false;
bool bSetFitLeftLim = false;
float TempLim = 0.0f;
bool bPaintData = true;
bool bPaintResiduals = true;
bool bNoScreenRedraw = false;
bool bDontEraseAdHocPlot = false;
bool bShowConcLinkButtons = false;
CScreenButton** ppConcAButtons = nullptr;
CScreenButton** ppConcBButtons = nullptr;
CScreenButton** ppConcCButtons = nullptr;
CScreenButton* pConfirmButton = nullptr;
CScreenButton* pCancelButton = nullptr;

const plat::gdi::Color MeniscusColor = plat::gdi::RGB(255, 0, 0);
const plat::gdi::Color BottomColor = plat::gdi::RGB(0, 0, 255);
const plat::gdi::Color FitLimColor = plat::gdi::RGB(0, 255, 0);
const plat::gdi::Color MaxMeniscusColor = plat::gdi::RGB(200, 200, 200);
const plat::gdi::Color StretchMeniscusColor = plat::gdi::RGB(255, 220, 220);
const plat::gdi::Color StretchBottomColor = plat::gdi::RGB(220, 220, 255);
const plat::gdi::Color StretchFitLimColor = plat::gdi::RGB(220, 255, 220);

namespace {

void Play(plat::gdi::DC& dc, const HMETAFILE& mf) {
  if (mf) dc.PlayMetafile(*mf);
}

// Types not listed count as having a meniscus and a bottom to draw, so a new type without them has
// to be added to the false cases.
bool IsAUCType(const CExperiment& x) {
  switch (x.ExperimentType) {
    case DLS: case ISOTHERM: case ITC: case SURFBIND: case SPRSOLCOMP: case SPECTROSCOPY:
    case ANISOTROPY:
      return false;
    default:
      return true;
  }
}

void PlayButton(plat::gdi::DC& dc, CScreenButton* b) {
  if (b) Play(dc, b->GetHMetaFile());
}

void PlayConcLinkButtons(plat::gdi::DC& dc) {
  if (!bShowConcLinkButtons) return;
  for (CScreenButton** list : {ppConcAButtons, ppConcBButtons, ppConcCButtons})
    if (list)
      for (int k = 1; k <= iMaxExp; ++k) PlayButton(dc, list[k]);
}

bool IsIsothermKind(EXPERIMENTTYPE t) {
  return t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
}

}  // namespace

// The pixel of a value on experiment k's data plot.
static int ValuePixel(ZEZIWindow& w, CExperiment& x, float value) {
  // The mouse code finds a line's grab position by the same two mappings, so both have to change
  // together. The data plot must not be null.
  return w.XLogToPix(x.pDataPlot->RToX(value));
}

void ZEZIWindow::PaintMarkerLines(int k) {
  CExperiment& x = *ppAllExperiments[k];
  const bool auc = IsAUCType(x);
  // A line whose value lies outside the plot's current x range is left out: drawn at its
  // mapped position it would stand outside the frame, in the margin or another panel.
  auto shown = [&](float v) {
    const int lx = x.pDataPlot->RToX(v);
    return lx >= x.pDataPlot->XRMin && lx <= x.pDataPlot->XRMax;
  };
  auto line = [&](float v, plat::gdi::Color c) {
    if (shown(v)) DrawVertLine(ValuePixel(*this, x, v), c, k);
  };
  auto stretched = [&](float v, plat::gdi::Color c) {
    if (!x.fStretch) return;
    // One shifted copy per file: a meniscus at 6.00 with fStretch[2] = 0.01 gives a line at 6.01.
    // The reference set is left out, as the unshifted line stands for it.
    for (int i = 1; i <= x.NFILES; ++i)
      if (i != x.iStretchRefSet) line(v + x.fStretch[i], c);
  };
  const bool stretchMC = x.ExperimentType == MULTISEDEQ && x.bCorrectRotorStretchMC;
  const bool stretchTI =
      x.ExperimentType == MULTISEDEQ && x.bCorrectRotorStretchTI && x.blocalFitTimeIndepNoise;

  // Zero means not set. While bSetMeniscus is on, the stored line is hidden in each panel, because
  // the tentative one at TempLim takes its place; bSetFitLeftLim does the same for the left fit
  // limit.
  if (x.Meniscus != 0 && auc && !bSetMeniscus) {
    line(x.Meniscus, MeniscusColor);
    if (stretchMC) stretched(x.Meniscus, StretchMeniscusColor);
  }
  if (x.Bottom != 0 && auc) {
    line(x.Bottom, BottomColor);
    if (stretchMC) stretched(x.Bottom, StretchBottomColor);
  }
  if (auc)
    for (float v : {x.MAXMENISCUS, x.MINMENISCUS, x.MAXBOTTOM, x.MINBOTTOM})
      if (v != 0 && shown(v)) DrawDottedVertLine(ValuePixel(*this, x, v), MaxMeniscusColor, k);
  if (x.FitLeftLim != 0 && !bSetFitLeftLim) {
    line(x.FitLeftLim, FitLimColor);
    if (stretchTI) stretched(x.FitLeftLim, StretchFitLimColor);
  }
  if (x.FitRightLim != 0) {
    line(x.FitRightLim, FitLimColor);
    if (stretchTI) stretched(x.FitRightLim, StretchFitLimColor);
  }
  // The panel has just been painted afresh, so there is no earlier inverted line to undo and false
  // is passed.
  if (bSelectLim[k]) InvertVertLine(ValuePixel(*this, x, TempLim), false, k);
}

void ZEZIWindow::PaintFits(plat::gdi::DC& dc, int k) {
  CExperiment& x = *ppAllExperiments[k];
  CWINPlot& plot = *x.pDataPlot;
  const int n = x.NFILES;
  // Maps a position in time order to a file index. Data are looked up by the index but colours by
  // the position, so the colours run with time whatever the order of the files.
  auto scan = [&](int i) { return x.CTIMEORDER ? x.CTIMEORDER[i] : i; };

  if (bVisualizeFreeComplex && x.VisualizationDataAllocated && x.ppRVisualize && x.ppAVisualize) {
    for (int i = 1; i <= n; ++i) {
      const int s = scan(i);
      if (!x.ppRVisualize[s] || x.ppRVisualize[s][1] <= 0) continue;
      const unsigned long col =
          x.ExperimentType == ITC ? plat::gdi::RGB(0, 0, 255) : x.XPGetCurveColor(i, n);
      Play(dc, plot.GetExternCurveMetafile(x.ppRVisualize[s], x.ppAVisualize[s],
                                           x.nVisualizePoints, col, BOLDLINE, 1));
    }
  }

  if (x.ppFitCurves) {
    // The source of the drawn range is chosen once per experiment: limits per file under rotor
    // stretch, points 1 to PrettyNDAT for the isotherm kinds, otherwise the fit limit indices. If
    // the arrays a branch needs are missing, the next one is tried, and after the last no fit is
    // drawn.
    if (x.bCorrectRotorStretchTI && x.pStretchFitLeftLimInd && x.pStretchFitRightLimInd) {
      for (int i = 1; i <= n; ++i) {
        const int s = scan(i);
        Play(dc, plot.GetExternCurveMetafileLimInd(x.ppFitCurves[s], x.pStretchFitLeftLimInd[s],
                                                   x.pStretchFitRightLimInd[s],
                                                   x.XPGetCurveColor(i, n), LINE, 1));
      }
    } else if (IsIsothermKind(x.ExperimentType) && x.PrettyNDAT) {
      for (int i = 1; i <= n; ++i) {
        const int s = scan(i);
        Play(dc, plot.GetExternCurveMetafileLimInd(x.ppFitCurves[s], 1, x.PrettyNDAT[s],
                                                   x.XPGetCurveColor(i, n), LINE, 1));
      }
    } else if (x.pFitLeftLimInd && x.pFitRightLimInd) {
      // Serves as both start and step of the loop: at a value of 3, scans 3, 6 and 9 out of 10 are
      // drawn; at 1 the loop visits each scan.
      const int every = x.ExperimentType == SEDVELOCITY && x.DataType == INTERFERENCE &&
                                bShowOnly3rdIFPoint
                            ? DILUTEDISPLAYEVERYNTH
                            : 1;
      for (int i = every; i <= n; i += every) {
        const int s = scan(i);
        // A curve needs at least two points, so limits of 40 and 40 draw nothing.
        if (x.pFitLeftLimInd[s] >= x.pFitRightLimInd[s]) continue;
        Play(dc, plot.GetExternCurveMetafileLimInd(x.ppFitCurves[s], x.pFitLeftLimInd[s],
                                                   x.pFitRightLimInd[s], x.XPGetCurveColor(i, n),
                                                   LINE, 1));
      }
    }
  }

  if (bVelBoundSlope && x.ExperimentType == SEDVELOCITY) PaintBoundaryTraces(dc, k);
}

void ZEZIWindow::PaintBoundaryTraces(plat::gdi::DC& dc, int k) {
  CExperiment& x = *ppAllExperiments[k];
  if (!x.iVelBoundVisible || !x.iVelBoundMin || !x.iVelBoundMax || !x.ppRData || !x.ppAData)
    return;
  auto scan = [&](int i) { return x.CTIMEORDER ? x.CTIMEORDER[i] : i; };
  // Only the first unbroken run of visible scans is traced, so no line bridges a gap. With
  // visibility 0 0 1 1 1 0 1, first becomes 3 and scans 3 to 5 are taken; the seventh is ignored.
  int first = 1;
  while (first <= x.NFILES && x.iVelBoundVisible[scan(first)] == 0) ++first;
  std::vector<double> rmax, amax, rmin, amin;
  for (int i = first; i <= x.NFILES && x.iVelBoundVisible[scan(i)] != 0; ++i) {
    const int s = scan(i);
    rmax.push_back(x.ppRData[s][x.iVelBoundMax[s]]);
    amax.push_back(x.ppAData[s][x.iVelBoundMax[s]]);
    rmin.push_back(x.ppRData[s][x.iVelBoundMin[s]]);
    amin.push_back(x.ppAData[s][x.iVelBoundMin[s]]);
  }
  const int m = static_cast<int>(rmax.size());
  if (m < 2) return;
  // The overlay maker takes 1-based arrays.
  Play(dc, x.pDataPlot->GetExternCurveMetafile(rmax.data() - 1, amax.data() - 1, m, FitLimColor,
                                               LINE, 1));
  Play(dc, x.pDataPlot->GetExternCurveMetafile(rmin.data() - 1, amin.data() - 1, m, FitLimColor,
                                               LINE, 1));
}

void ZEZIWindow::PaintPanel(plat::gdi::DC& dc, int k) {
  CExperiment& x = *ppAllExperiments[k];
  if (x.ExperimentType == SPECTROSCOPY) x.UpdateDataMF(true);
  if (bPaintData && x.pDataPlot) Play(dc, x.pDataPlot->GetHMetaFile());
  // Without a data plot the residual plot is skipped as well.
  if (!x.pDataPlot) return;
  if (bPaintData) {
    PaintMarkerLines(k);
    if (x.bPaintFit) PaintFits(dc, k);
    if (x.pCommonTIBaseline && x.blocalFitTimeIndepNoise && x.pCommonDataGrid)
      Play(dc, x.pDataPlot->GetExternCurveMetafile(x.pCommonDataGrid, x.pCommonTIBaseline,
                                                   x.nCommonGrid, plat::gdi::RGB(0, 0, 0), LINE,
                                                   1));
  }
  if (bPaintResiduals) {
    x.UpdateResMF(true);
    if (x.pResPlot) Play(dc, x.pResPlot->GetHMetaFile());
  }
}

void ZEZIWindow::PaintAdHocPlot(plat::gdi::DC& dc) {
  if (!pAdHocPlot) return;
  pAdHocPlot->MakeMetaFile();
  Play(dc, pAdHocPlot->GetHMetaFile());
  // The plot is dropped once it has been played, so it lasts only until the next paint. With
  // bDontEraseAdHocPlot set it is kept, and later paints draw it again.
  if (!bDontEraseAdHocPlot) EraseAdHocPlot();
  bAdHocPlotShown = true;
}

void ZEZIWindow::PaintGroupFrames(plat::gdi::DC& dc) {
  if (iGroupMaxNbXp < 1 || nActiveExptsOrGroups < 1 || !iiExptGroups || !iGroupSizes) return;
  for (int g = 1; g <= nActiveExptsOrGroups; ++g) {
    // Member 1 speaks for the group: if its slot is empty, the whole group goes without frames.
    // The colour comes from the group number g, so the members share it.
    CExperiment* first = ppAllExperiments[iiExptGroups[g][1]];
    if (!first) continue;
    const unsigned long c = first->XPGetCurveColor(g, nActiveExptsOrGroups);
    for (int j = 1; j <= iGroupSizes[g]; ++j) {
      CExperiment* x = ppAllExperiments[iiExptGroups[g][j]];
      if (!x) continue;
      if (x->pDataPlot) Play(dc, x->pDataPlot->GetHighlightFrameMetaFile(c));
      if (x->pResPlot) Play(dc, x->pResPlot->GetHighlightFrameMetaFile(c));
    }
  }
}

void ZEZIWindow::PaintExperimentView(plat::gdi::DC& dc) {
  // The slots run downwards so that lower numbers are painted later and lie on top where panels
  // overlap.
  if (ppAllExperiments && !bNoScreenRedraw)
    for (int k = 30; k >= 1; --k)
      if (k <= iMaxExp && ppAllExperiments[k] && ppAllExperiments[k]->bShowExperiment) {
        PaintPanel(dc, k);
        if (CXConcPlaneIsotherm* p = ppAllConcPlanes ? ppAllConcPlanes[k] : nullptr; p && p->bShowISOPPlot)
          PaintConcPlane(dc, *p);
      }
  PaintDistributionOverlays(dc);
  PaintAdHocPlot(dc);
  PlayButton(dc, pTestButton);
  PlayButton(dc, pConfirmButton);
  PlayButton(dc, pCancelButton);
  // The statistics are worked out and shown in one paint only: the flag falls here, and
  // resultTextShown_ stays true until the next call of Paint clears it.
  if (bWithSSROutput) {
    CalculateReducedChiSquare();
    DisplayInfo(this);
    bWithSSROutput = false;
    resultTextShown_ = true;
  }
  PlayConcLinkButtons(dc);
  PlayAllExperimentButtons(this);
  PaintGroupFrames(dc);
}

// Draws outside a paint, so it takes its own DC and has to set the extents and the logical mapping
// itself before the button recordings can land in the right place.
void ZEZIWindow::DisplayConcLinkButtons() {
  auto dc = host_.ClientDC();
  const plat::gdi::Size client = host_.ClientSize();
  WindXExt = static_cast<float>(client.cx);
  WindYExt = static_cast<float>(client.cy);
  plat::SetMainWindowMapping(*dc, client.cx, client.cy);
  PlayConcLinkButtons(*dc);
}
