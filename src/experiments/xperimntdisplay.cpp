// The two plots of an experiment panel: curves, symbols, colours, labels, the residual window
// and the every-Nth display of interference scans.
#include <cmath>
#include <cstdio>

#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"
#include "shell/settings.h"
#include "tools/xpconcplane.h"

namespace {

// The value has the same byte, 200, in each of its three channels, so it gives the same grey
// whether red is read from the low or the high end.
unsigned long Grey200() { return 0xC8C8C8; }

// The flags are tested from top to bottom and the first one set decides, so the order matters if
// more than one is on. With none set the result is null, which the callers take as "leave the
// label as it is".
const char* HeatLabel(const CExperiment& x) {
  if (x.bITCTitrateBintoA) return "heat B into A [kcal/mol]";
  if (x.bITCTitrateAintoB) return "heat A into B [kcal/mol]";
  if (x.bITCTitrateBCintoAC) return "heat B+C into A+C [kcal/mol]";
  if (x.bITCTitrateBintoAC) return "heat B into A+C [kcal/mol]";
  if (x.bITCTitrateACintoB) return "heat A+C into B [kcal/mol]";
  if (x.bITCTitrateAintoBC) return "heat A into B+C [kcal/mol]";
  if (x.bITCTitrateAintoBCD) return "heat A into B+C+D [kcal/mol]";
  if (x.bITCTitrateBCintoA) return "heat B+C into A [kcal/mol]";
  if (x.bITCTitrateCintoAB) return "heat C into A+B [kcal/mol]";
  if (x.bITCTitrateABintoC) return "heat A+B into C [kcal/mol]";
  if (x.bITCTitrateCintoA) return "heat C into A [kcal/mol]";
  if (x.bITCTitrateAintoC) return "heat A into C [kcal/mol]";
  if (x.bITCTitrateBintoC) return "heat B into C [kcal/mol]";
  if (x.bITCTitrateCintoB) return "heat C into B [kcal/mol]";
  return nullptr;
}

// First flag set wins, as in HeatLabel. Null makes ApplyPlotLabels skip SetXLabel.
const char* AbscissaLabel(const CExperiment& x) {
  if (x.bAIsAbzissa) return "cA [M]";
  if (x.bBIsAbzissa) return "cB [M]";
  if (x.bCIsAbzissa) return "cC [M]";
  if (x.bDIsAbzissa) return "cD [M]";
  return nullptr;
}

const char* ACFLabel(const CExperiment& x) {
  return x.bIsFieldACF ? "g(1) field autocorrelation fct" : "g(2)-1 intensity autocorrelation fct";
}

// These kinds get a logarithmic ordinate as well when bPlotIsothermInLogUnits is on. MakePlot and
// UpdateDataMF both ask here, so a newly built plot and an updated one agree.
bool LogOrdinateKind(DATATYPE d) { return d == PPOPISOTHERM || d == GILBERTPOPISO; }

}  // namespace

// Only the absorbance case writes into buf and returns it; the other labels are string literals.
// The caller must therefore keep buf alive as long as it uses the result, and must expect null for
// kinds that have no entry.
const char* CExperiment::RelaxedYLabel(char* buf, int nbuf) const {
  switch (DataType) {
    case ABSORBANCE:
    {
      // Whole nanometres without a cast: a wavelength beyond an int still prints.
      const double w = pAllParams && std::isfinite(pAllParams[1].Wavelength)
                           ? std::floor(static_cast<double>(pAllParams[1].Wavelength))
                           : 0.0;
      // The floor comes before the formatting because %.0f alone would round: 280.7 gives "OD280"
      // here, not "OD281". A missing parameter block or a wavelength that is not finite prints as
      // 0.
      std::snprintf(buf, nbuf, "absorbance [OD%.0f]", w);
    }
      return buf;
    case INTENSITY:
    case ELECTROPHORESISDATA: return "intensity";
    case INTERFERENCE: return "fringes";
    case TITRATION: return HeatLabel(*this);
    case SURFTITRATION: return "surface binding";
    case SWISOTHERMDATA: return "sw isotherm";
    case SURFCOMPISOTHERM: return "surface binding signal";
    case ANISOTROPISOTHERM: return "anisotropy";
    case FLUORQUENCHISOTHERM: return "spectral signal";
    case PPOPISOTHERM: return "partial conc. isotherm";
    case MWISOTHERMDATA: return "Mw isotherm";
    case AUTOCORRELATIONFCT: return ACFLabel(*this);
    default: return nullptr;
  }
}

// Deleting a null pointer does nothing and both members are cleared afterwards, so repeated calls
// are harmless and the null tests elsewhere in the class stay valid.
void CExperiment::DeletePlots() {
  delete pDataPlot;
  delete pResPlot;
  pDataPlot = pResPlot = nullptr;
}

// Moves a plot (if there is one) to a new frame and records its picture again.
static void Reframe(CWINPlot* plot, int top, int left, int bottom, int right) {
  if (!plot) return;
  plot->SetFrame(top, left, bottom, right);
  plot->MakeMetaFile();
}

// Sets only axis properties and records no picture. The frame setters call it after the frame
// members are filled in, because it reads XResFrameBottom, and before Reframe, so that the
// recorded picture has the right title.
void CExperiment::ApplyRadiusAxis(bool dataAlone) {
  const bool radial = (ExperimentType == SEDVELOCITY || ExperimentType == SEDEQUILIBRIUM ||
                       ExperimentType == MULTISEDEQ) &&
                      (DataType == ABSORBANCE || DataType == INTERFERENCE || DataType == INTENSITY ||
                       DataType == FLUORESCENCEDATA);
  // The title stands 26 to 44 units below the frame: only the bottom row of panels has room.
  const bool room = XResFrameBottom >= AllXFrameBottom;
  if (pDataPlot) {
    // The lower axis is tight only when the residual plot sits directly beneath and shares the
    // scale; a data plot shown alone gets its normal axis back.
    pDataPlot->bTightBottomAxis = !dataAlone && bResidualsLinkScaletoDataPlot;
    if (radial) {
      // With both plots visible the residual plot is the lower one and bears the title, so the
      // data plot drops its own.
      if (dataAlone && room) pDataPlot->SetXLabel("radius [cm]");
      else pDataPlot->RemoveXLabel();
    }
  }
  if (pResPlot && radial) {
    if (room) pResPlot->SetXLabel("radius [cm]");
    else pResPlot->RemoveXLabel();
  }
}

void CExperiment::SetBothFrames() {
  CalculateXFrame();
  ApplyRadiusAxis(false);
  Reframe(pDataPlot, XDataFrameTop, XFrameLeft, XDataFrameBottom, XFrameRight);
  Reframe(pResPlot, XResFrameTop, XFrameLeft, XResFrameBottom, XFrameRight);
}

// The data plot takes the whole panel, from its own top down to the bottom of the residual frame.
// The residual plot is not touched and keeps its former frame.
void CExperiment::SetDataFrameOnly() {
  CalculateXFrame();
  ApplyRadiusAxis(true);
  Reframe(pDataPlot, XDataFrameTop, XFrameLeft, XResFrameBottom, XFrameRight);
}

// Counterpart of SetDataFrameOnly: the residual plot starts at the top of the data frame. The
// radius title stays as the last ApplyRadiusAxis call left it.
void CExperiment::SetResFrameOnly() {
  CalculateXFrame();
  Reframe(pResPlot, XDataFrameTop, XFrameLeft, XResFrameBottom, XFrameRight);
}

void CExperiment::RescaleToShowAllExperiments() { SetBothFrames(); }

// Fills the frame members by hand from the area shared by all panels instead of calling
// CalculateXFrame. They hold until a method that does call it, such as SetBothFrames, runs again.
void CExperiment::RescaleToShowThisExperimentOnly() {
  const int VD = bResidualsLinkScaletoDataPlot ? AllXVerticalDistAlt : AllXVerticalDist;
  // Turns the ratio of data height to residual height into the data plot's fraction of the sum: a
  // ratio of 3 gives 3 / 4 = 0.75.
  const float q = DataToResRatio / (DataToResRatio + 1.0f);
  XFrameLeft = AllXFrameLeft;
  XFrameRight = AllXFrameRight;
  XDataFrameTop = AllXFrameTop;
  XResFrameBottom = AllXFrameBottom;
  XDataFrameBottom = static_cast<int>(std::floor(q * static_cast<float>(AllXFrameBottom - AllXFrameTop - VD)));
  XResFrameTop = XDataFrameBottom + VD;
  const int k = iExperimentNumber;
  // Experiment numbers count from 1. The plane is moved along only if it names this experiment as
  // its partner, so a plane tied to another panel keeps its frame.
  if (ppAllConcPlanes && k >= 1 && k <= iMaxExp && ppAllConcPlanes[k] &&
      ppAllConcPlanes[k]->AssociatedXPNumber == k)
    ppAllConcPlanes[k]->SetAssociatedXPFrame(XDataFrameTop, XFrameLeft, XResFrameBottom, XFrameRight);
  ApplyRadiusAxis(false);
  Reframe(pDataPlot, XDataFrameTop, XFrameLeft, XDataFrameBottom, XFrameRight);
  Reframe(pResPlot, XResFrameTop, XFrameLeft, XResFrameBottom, XFrameRight);
}

// Rebuilds both plots and returns how many scans were added, which is less than NFILES if a key
// stopped the loop and 0 if there was nothing to plot. It does not call MakeMetaFile itself; the
// Update methods do that.
int CExperiment::MakePlot(bool stopOnKey) {
  // This test precedes DeletePlots, so a call without curves leaves the existing plots in place.
  if (!ppCurves || NFILES < 1 || !ppCurves[1]) return 0;
  DeletePlots();
  pDataPlot = new CWINPlot();
  pResPlot = new CWINPlot();
  CalculateXFrame();
  pDataPlot->SetFrame(XDataFrameTop, XFrameLeft, XDataFrameBottom, XFrameRight);
  pResPlot->SetFrame(XResFrameTop, XFrameLeft, XResFrameBottom, XFrameRight);
  if (bResidualsLinkScaletoDataPlot) {
    pDataPlot->SetTightAxisBottom();
    pResPlot->SetTightAxisTop();
    pResPlot->bBidirectionalTopTicks = true;
  }
  int plotted = 0;
  for (int c = 1; c <= NFILES; ++c) {
    // A poll per scan: adding one reads only that scan's points.
    if (stopOnKey && WinKbHit()) break;
    // Set after the key poll, so it counts only scans really added: a key seen before scan 4
    // leaves 3.
    plotted = c;
    // Two numberings meet here. c is the position in time and gives the plot's curve index c - 1,
    // while s is the slot in the data arrays. If CTIMEORDER[1] is 3, the data of slot 3 become
    // curve 0. Plot calls need c - 1 and array accesses need s.
    const int s = CTIMEORDER[c];
    const unsigned long col = XPGetCurveColor(c, NFILES);
    pDataPlot->AddCurve(ppCurves[s]);
    pDataPlot->SetSymbol(c - 1, FULLCIRCLE);
    pDataPlot->SetCurveColor(c - 1, col);
    pResPlot->AddCurve(ppResCurves[s]);
    pResPlot->SetSymbol(c - 1, LINE);
    pResPlot->SetCurveColor(c - 1, col);
    if (bWeightWithDataConfidenceLimit && ppADataConfidenceLimitUp && ppADataConfidenceLimitDown) {
      pDataPlot->AddUpErrorBars(c - 1, ppADataConfidenceLimitUp[s], NDAT[s]);
      pDataPlot->AddDownErrorBars(c - 1, ppADataConfidenceLimitDown[s], NDAT[s]);
    }
  }
  if (bSomeIsothermDataPointsExcluded && piMaskExcludedIsothermDataPoints) {
    // The mask is passed with the point count of the first file only. Masked points appear as grey
    // crosses in both plots.
    pDataPlot->LoadExcludedPointMask(piMaskExcludedIsothermDataPoints, NDAT[1], CROSS, Grey200(), 3);
    pResPlot->LoadExcludedPointMask(piMaskExcludedIsothermDataPoints, NDAT[1], CROSS, Grey200(), 3);
    pDataPlot->bDontScaleExcluded = false;
    pResPlot->bDontScaleExcluded = true;
  }
  if (DataType == INTENSITY && ppCurvesRef) {
    // Reference curves come after the scans and run only as far as the scans that were plotted,
    // each in the colour of its scan.
    for (int c = 1; c <= plotted; ++c) {
      const int s = CTIMEORDER[c];
      if (!ppCurvesRef[s]) continue;
      pDataPlot->AddCurve(ppCurvesRef[s]);
      // The index is read back from the plot because empty slots are skipped, so it cannot be
      // worked out from c.
      const int idx = pDataPlot->GetKurvenZahl() - 1;
      pDataPlot->SetSymbol(idx, SYMPOINT);
      pDataPlot->SetCurveColor(idx, XPGetCurveColor(c, NFILES));
    }
  }
  // Must follow the loop that adds the curves: it addresses them by index and replaces the symbols
  // set there for several data kinds.
  ApplyPlotSymbols();
  ApplyPlotLabels();
  ApplyRadiusAxis(false);
  if (IsIsothermKind(DataType)) {
    if (bPlotIsothermInLogUnits) {
      pDataPlot->SwitchPlotXlindataaslogON();
      pResPlot->SwitchPlotXlindataaslogON();
      // Only the data plot gets a logarithmic ordinate. Residuals are differences and can be zero
      // or negative, so theirs stays linear.
      if (LogOrdinateKind(DataType)) {
        pDataPlot->SwitchPlotYlindataaslogON();
        pDataPlot->AbszissaNotZero();
      }
    } else {
      pDataPlot->SwitchPlotXlindataaslogOFF();
      pResPlot->SwitchPlotXlindataaslogOFF();
    }
    pDataPlot->bNoXBackTrack = true;
    pResPlot->bNoXBackTrack = true;
    // ToggleLine flips the state, so without the test a plot that already has its line would lose
    // it.
    if (!pResPlot->WITHLINE) pResPlot->ToggleLine();
  }
  pDataPlot->SetupTRButton_i(iExperimentNumber);
  return plotted;
}

// Changes the colours in place, with the same colour call as MakePlot, and so avoids rebuilding
// the plots. The pictures are recorded again at the end because they were made with the old
// colours.
void CExperiment::RecolourPlots() {
  if (!pDataPlot || !pResPlot || !CTIMEORDER) return;
  int ref = NFILES;  // the reference curves of intensity data follow the scans
  for (int c = 1; c <= NFILES; ++c) {
    const unsigned long col = XPGetCurveColor(c, NFILES);
    // The plot may hold fewer curves than there are scans if MakePlot was stopped by a key.
    if (c - 1 < pDataPlot->GetKurvenZahl()) pDataPlot->SetCurveColor(c - 1, col);
    if (c - 1 < pResPlot->GetKurvenZahl()) pResPlot->SetCurveColor(c - 1, col);
    // ref advances only where a reference curve exists, matching the empty slots that MakePlot
    // skips.
    if (DataType == INTENSITY && ppCurvesRef && ppCurvesRef[CTIMEORDER[c]] &&
        ref < pDataPlot->GetKurvenZahl())
      pDataPlot->SetCurveColor(ref++, col);
  }
  pDataPlot->MakeMetaFile();
  pResPlot->MakeMetaFile();
}

// Both plots must exist, as nothing is tested here. In the interference and final branches the
// residual curves are left as they are, so they keep the plain lines from MakePlot.
void CExperiment::ApplyPlotSymbols() {
  if (DataType == INTERFERENCE) {
    pDataPlot->SetSymbolSize(0);
    // With 51 scans or more the curves become plain lines; up to 50 they keep their circles at
    // size 0.
    if (NFILES > 50)
      for (int c = 1; c <= NFILES; ++c) pDataPlot->SetSymbol(c - 1, LINE);
  } else if (IsIsothermKind(DataType)) {
    for (int c = 1; c <= NFILES; ++c) {
      unsigned long col = XPGetCurveColor(c, NFILES);
      pDataPlot->SetSymbol(c - 1, FULLCIRCLE);
      pResPlot->SetSymbol(c - 1, FULLCIRCLE);
      pDataPlot->SetCurveColor(c - 1, col);
      pResPlot->SetCurveColor(c - 1, col);
    }
    pDataPlot->SetSymbolSize(5);
    pResPlot->SetSymbolSize(5);
  } else if (DataType == TITRATION) {
    for (int c = 1; c <= NFILES; ++c) {
      pDataPlot->SetSymbol(c - 1, FULLCIRCLE);
      pResPlot->SetSymbol(c - 1, FULLCIRCLE);
    }
    int size = bITCwasSIM ? 2 : 5;
    pDataPlot->SetSymbolSize(size);
    pResPlot->SetSymbolSize(size);
  } else {
    pDataPlot->SetSymbolSize(2);
  }
}

// Collects the texts first and sets them at the end. byAbscissa starts true and is cleared for
// kinds whose x axis is not a component's concentration. RelaxedYLabel keeps its own list of
// texts, so a new data kind needs an entry in both.
void CExperiment::ApplyPlotLabels() {
  char buf[100];
  const char* y = nullptr;
  bool byAbscissa = true;
  switch (DataType) {
    case ABSORBANCE:
      y = RelaxedYLabel(buf, sizeof buf);
      byAbscissa = false;
      break;
    case TITRATION:
      y = HeatLabel(*this);
      // The labels read kcal/mol, and the factor shows a stored 5000 as 5.
      pDataPlot->SetYLabelScaleFactor(0.001f);
      pResPlot->SetYLabelScaleFactor(0.001f);
      byAbscissa = false;
      break;
    case SWISOTHERMDATA: y = "sw isotherm [S]"; break;
    case SURFTITRATION: y = "surface binding "; break;
    case SURFCOMPISOTHERM: y = "surface binding signal"; break;
    case FLUORQUENCHISOTHERM: y = "spectroscopy signal"; break;
    case ANISOTROPISOTHERM: y = "anisotropy signal"; break;
    case PPOPISOTHERM:
      y = "partial conc. isotherm";
      pDataPlot->nLineLegend = NFILES;
      break;
    case GILBERTSWFASTISO: y = "EPT fast sw isotherm"; break;
    case SWCOMPLEXISOTHERM: y = "sw all complexes isotherm"; break;
    case SWLIMITSISOTHERM: y = "sw within set limits isotherm"; break;
    case GILBERTPOPISO: y = "EPT partial conc. isotherm"; break;
    case SIGFRACTCOMPLEXISOTHERM: y = "signal fract. complexes isotherm"; break;
    case MWISOTHERMDATA: y = "Mw isotherm"; break;
    case INTENSITY:
    case ELECTROPHORESISDATA:
    case FLUORESCENCEDATA:
      y = "intensity";
      byAbscissa = false;
      break;
    case INTERFERENCE:
      y = "fringes";
      byAbscissa = false;
      break;
    case AUTOCORRELATIONFCT:
      y = ACFLabel(*this);
      byAbscissa = false;
      break;
    default: byAbscissa = false; break;
  }
  if (y) pDataPlot->SetYLabel(y);
  if (byAbscissa)
    if (const char* x = AbscissaLabel(*this)) pDataPlot->SetXLabel(x);
}

void CExperiment::UpdateDataMF(bool rescale) {
  if (!pDataPlot) return;
  if (IsIsothermKind(DataType)) {
    if (bPlotIsothermInLogUnits) {
      pDataPlot->SwitchPlotXlindataaslogON();
      if (LogOrdinateKind(DataType)) {
        pDataPlot->SwitchPlotYlindataaslogON();
        pDataPlot->AbszissaNotZero();
      }
    } else {
      pDataPlot->SwitchPlotXlindataaslogOFF();
    }
  }
  // The axis modes are settled first, so that the new range is found for the axes in use and the
  // picture is recorded last, with both in place.
  if (rescale) pDataPlot->Rescale();
  pDataPlot->MakeMetaFile();
}

// Loads only the index ranges of the residual curves; it neither computes residuals nor records a
// picture.
void CExperiment::LimitResidualCurves() {
  if (!pResPlot || !CTIMEORDER) return;
  const bool stretch = ExperimentType == MULTISEDEQ && bCorrectRotorStretchTI && pStretchFitLeftLimInd &&
                       pStretchFitRightLimInd;
  for (int c = 1; c <= NFILES && c <= pResPlot->GetKurvenZahl(); ++c) {
    const int s = CTIMEORDER[c];
    int l = 0, r = 0;
    // Decided scan by scan: one without valid stretch limits falls back to the ordinary fit
    // limits.
    if (stretch && pStretchFitLeftLimInd[s] > 0 && pStretchFitRightLimInd[s] > 0) {
      l = pStretchFitLeftLimInd[s];
      r = pStretchFitRightLimInd[s];
    } else if (pFitLeftLimInd && pFitRightLimInd) {
      l = pFitLeftLimInd[s];
      r = pFitRightLimInd[s];
    }
    // Data arrays count from 1 and plot points from 0, so limits 5 and 120 are passed as 4 and
    // 119. A scan with an unset limit keeps the range it had.
    if (l > 0 && r > 0) pResPlot->LoadIndexLimits(c - 1, l - 1, r - 1);
  }
}

// Recomputes the residuals, passes the index ranges to the plot, optionally rescales, and records
// the picture. With linked scales it takes the data plot's current range, so the data plot should
// be updated first.
void CExperiment::UpdateResMF(bool rescale) {
  if (!pResPlot || NFILES < 1 || !ppARes) return;
  if (IsIsothermKind(DataType)) {
    if (bPlotIsothermInLogUnits)
      pResPlot->SwitchPlotXlindataaslogON();
    else
      pResPlot->SwitchPlotXlindataaslogOFF();
    if (rescale) {
      if (bResidualsLinkScaletoDataPlot && pDataPlot)
        pResPlot->SetXAutoYRange(pDataPlot->RMin, pDataPlot->RMax);
      else if (bPlotIsothermInLogUnits)
        pResPlot->SetXAutoYRange(IsothermLogCMin, IsothermLogCMax);
      else
        pResPlot->SetXAutoYRange(IsothermCMin, IsothermCMax);
    }
  }
  // Residuals belong to a fit shown: without one (the data loaded, a model selected since the
  // run) the plot holds none, not the data against a fit of zero.
  const bool noFit = !bPaintFit;
  // Both ends are clipped to the scan: with 400 points, limits of 0 and 500 fill points 1 to 400.
  // Points outside the limits keep their earlier values, and an upper limit below the lower one
  // writes nothing.
  auto residuals = [this, noFit](int f, int lo, int hi, bool zero) {
    for (int i = lo < 1 ? 1 : lo; i <= hi && i <= NDAT[f]; ++i)
      ppARes[f][i] = zero || noFit ? 0.0f : ppAData[f][i] - ppAFit[f][i];
  };
  // A fit limit of exactly zero counts as not set; the else branch then takes every point of every
  // scan.
  if (FitLeftLim != 0.0f && FitRightLim != 0.0f) {
    float xmax = FitRightLim;
    if (bCorrectRotorStretchTI && pStretchFitLeftLimInd && pStretchFitRightLimInd) {
      for (int f = 1; f <= NFILES; ++f) residuals(f, pStretchFitLeftLimInd[f], pStretchFitRightLimInd[f], false);
      for (int c = 1; c <= NFILES && c <= pResPlot->GetKurvenZahl(); ++c) {
        int s = CTIMEORDER[c];
        pResPlot->LoadIndexLimits(c - 1, pStretchFitLeftLimInd[s] - 1, pStretchFitRightLimInd[s] - 1);
      }
      // The axis has to reach past the common right limit, since stretched scans end further out:
      // 7.1 with a largest stretch of 0.05 gives 7.15.
      xmax = FitRightLim + fmaxStretch;
    } else if (bVelBoundSlope && iVelBoundMin && iVelBoundMax && iVelBoundVisible) {
      // A scan marked as not visible gets zeros within its limits instead of data minus fit. The
      // loop over f runs through the data slots, where order does not matter; the next one needs
      // time order to match the plot's curves.
      for (int f = 1; f <= NFILES; ++f) residuals(f, iVelBoundMin[f], iVelBoundMax[f], iVelBoundVisible[f] == 0);
      for (int c = 1; c <= NFILES && c <= pResPlot->GetKurvenZahl(); ++c) {
        int s = CTIMEORDER[c];
        pResPlot->LoadIndexLimits(c - 1, iVelBoundMin[s] - 1, iVelBoundMax[s] - 1);
      }
    } else if (pFitLeftLimInd && pFitRightLimInd) {
      for (int f = 1; f <= NFILES; ++f)
        if (pFitLeftLimInd[f] > 0 && pFitRightLimInd[f] > 0)
          residuals(f, pFitLeftLimInd[f], pFitRightLimInd[f], false);
      for (int c = 1; c <= NFILES && c <= pResPlot->GetKurvenZahl(); ++c) {
        int s = CTIMEORDER[c];
        if (pFitLeftLimInd[s] > 0 && pFitRightLimInd[s] > 0)
          pResPlot->LoadIndexLimits(c - 1, pFitLeftLimInd[s] - 1, pFitRightLimInd[s] - 1);
      }
    }
    if (rescale) {
      if (bResidualsLinkScaletoDataPlot && pDataPlot)
        pResPlot->SetXAutoYRange(pDataPlot->RMin, pDataPlot->RMax);
      else
        pResPlot->SetXAutoYRange(FitLeftLim, xmax);
    }
  } else {
    for (int f = 1; f <= NFILES; ++f) residuals(f, 1, NDAT[f], false);
    if (rescale) pResPlot->Rescale();
  }
  pResPlot->MakeMetaFile();
}

HMETAFILE CExperiment::GetDataMetaFile() { return pDataPlot ? pDataPlot->hMetaFile : nullptr; }
HMETAFILE CExperiment::GetResMetaFile() { return pResPlot ? pResPlot->hMetaFile : nullptr; }

// Applies only to interference scans of velocity runs. The comparison spares recording a new
// picture when the plot already uses this step.
void CExperiment::SetDisplayOnlyEveryNthPoint() {
  if (ExperimentType != SEDVELOCITY || DataType != INTERFERENCE) return;
  for (CWINPlot* p : {pDataPlot, pResPlot})
    if (p && p->iDiluteDisplayEveryNth != DILUTEDISPLAYEVERYNTH) {
      p->iDiluteDisplayEveryNth = DILUTEDISPLAYEVERYNTH;
      p->MakeMetaFile();
    }
}

void CExperiment::ResetDisplayOnlyEveryNthPoint() {
  if (ExperimentType != SEDVELOCITY || DataType != INTERFERENCE) return;
  for (CWINPlot* p : {pDataPlot, pResPlot})
    if (p && p->iDiluteDisplayEveryNth != 1) {
      // A step of 1 shows every point again.
      p->iDiluteDisplayEveryNth = 1;
      p->MakeMetaFile();
    }
}

void CExperiment::RebuildDataMetaFile(bool fullrange) {
  if (!pDataPlot) return;
  if (fullrange) pDataPlot->SetFullRange();
  pDataPlot->MakeMetaFile();
}

namespace {
// A column of n zeros in place of whatever the slot held (a column read with the data goes).
void ZeroedColumn(float*& column, int n) {
  // free_vector needs the bounds used at allocation, so the old column must have had the same
  // length n. The slot is passed by reference and ends up pointing to the new column.
  if (column) free_vector(column, 1, n);
  column = vector(1, n);
}
}  // namespace

// Raises a two-component isotherm to three by giving each file a column for C. The component count
// is also the guard: a second call finds 3 and returns at once.
void CExperiment::ExpandComponentCIsZero() {
  if (PCIsoNComp != 2 || !ppCCData || !ppPrettyCCData) return;
  for (int f = 1; f <= NFILES; ++f) {
    ZeroedColumn(ppCCData[f], NDAT[f]);
    // Without a PrettyNDAT table the column has a single element.
    ZeroedColumn(ppPrettyCCData[f], PrettyNDAT ? PrettyNDAT[f] : 1);
  }
  xExtinctionCoeffC = 0.0f;
  // The coefficient is zeroed and its vary flag cleared together, so the added component does not
  // bring in a new parameter to fit.
  bVaryExtinctionCoeffC = false;
  PCIsoNComp = 3;
  bAllComponentCZero = true;
}

// Accepts only three components, so starting from two, ExpandComponentCIsZero has to run first.
void CExperiment::ExpandComponentDIsZero() {
  if (PCIsoNComp != 3 || !ppCDData || !ppPrettyCDData) return;
  for (int f = 1; f <= NFILES; ++f) {
    ZeroedColumn(ppCDData[f], NDAT[f]);
    ZeroedColumn(ppPrettyCDData[f], PrettyNDAT ? PrettyNDAT[f] : 1);
  }
  xExtinctionCoeffD = 0.0f;
  bVaryExtinctionCoeffD = false;
  PCIsoNComp = 4;
  bAllComponentDZero = true;
}

// Drops the ordinate labels and halves the horizontal spacing that PlotRelaxedMode sets, from 60
// to 30. The spacing is shared by all panels and no frame is moved here, so the frames must be set
// again afterwards.
void PlotTightMode() {
  bool any = false;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments ? ppAllExperiments[i] : nullptr;
    if (!x) continue;
    any = true;
    if (x->pDataPlot) x->pDataPlot->RemoveYLabel();
  }
  // With no experiment loaded the spacing stays as it was.
  if (any) CExperiment::AllXFrameHorSpacing = 30;
}

void PlotRelaxedMode() {
  bool any = false;
  char buf[100];
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments ? ppAllExperiments[i] : nullptr;
    if (!x) continue;
    any = true;
    if (!x->pDataPlot) continue;
    // buf is overwritten for the next absorbance panel, so each label is handed over within its
    // own pass. A null label leaves the plot's present one.
    if (const char* y = x->RelaxedYLabel(buf, sizeof buf)) x->pDataPlot->SetYLabel(y);
  }
  if (any) CExperiment::AllXFrameHorSpacing = 60;
}
