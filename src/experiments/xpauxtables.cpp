// Per-experiment auxiliary tables: free-species visualisation, the reacting-species table,
// excluded isotherm points, and the ITC molar ratios and heat normalisation.
#include <algorithm>
#include <cstring>
#include <string>

#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "legacysolvers/sedreact.h"

// Builds and frees the auxiliary tables of one experiment, and converts isothermal titration data
// between raw and normalised heats. Tables are one-based, and a count stored beside a table gives
// the range with which it is later freed, so count and table must change together. Heats follow a
// reference path: RawHeatsFromNormalised fills ppADataRef, and ReNormalizeInjectionHeats divides
// that reference by a syringe concentration to refill ppAData. SaveOriginalMolarRatio must run
// before SetOriginalPlotMolarRatio can restore the ratios that RecalculatePlotMolarRatio
// overwrites. A second AllocateVisualizeFree returns at once, so new limits or point counts need
// RemoveVisualizeFree first.
bool CExperiment::AllocateVisualizeFree() {
  if (VisualizationDataAllocated) return true;
  ppRVisualize = new float*[NFILES + 1]();
  ppAVisualize = new float*[NFILES + 1]();
  if (ExperimentType == ITC && NDAT) nVisualizePoints = NDAT[1];
  const int n = nVisualizePoints;
  for (int f = 1; f <= NFILES; ++f) {
    ppRVisualize[f] = vector(1, n);
    ppAVisualize[f] = vector(1, n);
    for (int i = 1; i <= n; ++i) {
      // Titration points take the measured ratios instead of an even grid. All files get the
      // length of file 1, so a shorter file is padded with zeros.
      if (ExperimentType == ITC) {
        ppRVisualize[f][i] = i <= NDAT[f] ? ppRData[f][i] : 0.0f;
      } else {
        // A single point sits at the left limit.
        float step = n > 1 ? (FitRightLim - FitLeftLim) / (n - 1) : 0.0f;
        // Spreads n points evenly with both limits included: limits 6.0 and 7.0 with n = 11 give a
        // step of 0.1, so point 1 is 6.0 and point 11 is 7.0.
        ppRVisualize[f][i] = FitLeftLim + (i - 1) * step;
      }
    }
  }
  VisualizationDataAllocated = true;
  return true;
}

// Undoes AllocateVisualizeFree. NFILES and nVisualizePoints must still hold the values used there,
// because they give the number of rows and the range of each one.
void CExperiment::RemoveVisualizeFree() {
  for (float** pp : {ppRVisualize, ppAVisualize}) {
    if (!pp) continue;
    for (int f = 1; f <= NFILES; ++f)
      if (pp[f]) free_vector(pp[f], 1, nVisualizePoints);
    delete[] pp;
  }
  ppRVisualize = ppAVisualize = nullptr;
  VisualizationDataAllocated = false;
  // The display switches go off with the tables, so none stays on for curves that no longer exist.
  VisualizeA = VisualizeB = VisualizeC = VisualizeAB = VisualizeABB = VisualizeABBB =
      VisualizeAABB = VisualizeAAB = VisualizeAA = VisualizeBB = VisualizeAAAA = VisualizeABC =
          VisualizeBA = VisualizeBAB = VisualizeAC = VisualizeCB = VisualizeBC = VisualizeBCB =
              VisualizeCA = VisualizeCAC = VisualizeBAC = VisualizeCAB = VisualizeSyringe = false;
}

// The two minima are taken independently and may come from different species: masses 50 and 100
// with s-values 4 and 3.5 give 50 and 3.5.
void CExperiment::MakeSedReactSmallestSpecies() {
  if (!XPbSedReactSpecVecsAllocated || XPNSEDREACTSPECIES < 1) return;
  XPSRSmallestSpecM = XPMvecSpecies[1];
  XPSRSmallestSpecS = XPSvecSpecies[1];
  // The second bound keeps the index inside the table when the species count exceeds its capacity.
  for (int k = 2; k <= XPNSEDREACTSPECIES && k <= XPMAXSEDREACT; ++k) {
    XPSRSmallestSpecM = std::min(XPSRSmallestSpecM, XPMvecSpecies[k]);
    XPSRSmallestSpecS = std::min(XPSRSmallestSpecS, XPSvecSpecies[k]);
  }
}

bool CExperiment::CopySedReactSpecTableToGlobal() {
  // Equal capacities are required because the loops below index both sides with the global maxima.
  // All checks come before the first write, so a refusal leaves the global table as it was.
  if (!XPbSedReactSpecVecsAllocated || XPMAXSEDREACT != MAXSEDREACT ||
      XPMAXSEDREACTCOMPONENTS != MAXSEDREACTCOMPONENTS)
    return false;
  if (!SvecSpecies || !DvecSpecies || !MvecSpecies || !ExtivecSpecies || !koffvecSpecies ||
      !KDvecspecies || !KAvecspecies || !SedReactIniConcsTot || !SpeciesContentOfComponents ||
      !koffIntoSpeciesMat)
    return false;  // the global table was never allocated
  NSEDREACTSPECIES = XPNSEDREACTSPECIES;
  NSEDREACTCOMPONENTS = XPNSEDREACTCOMPONENTS;
  // Copies the full capacity, not just the species in use, so nothing from an earlier experiment
  // remains in the unused entries.
  for (int k = 1; k <= MAXSEDREACT; ++k) {
    SvecSpecies[k] = XPSvecSpecies[k];
    DvecSpecies[k] = XPDvecSpecies[k];
    MvecSpecies[k] = XPMvecSpecies[k];
    ExtivecSpecies[k] = XPExtivecSpecies[k];
    koffvecSpecies[k] = XPkoffvecSpecies[k];
    KDvecspecies[k] = XPKDvecspecies[k];
    KAvecspecies[k] = XPKAvecspecies[k];
  }
  for (int c = 1; c <= MAXSEDREACTCOMPONENTS; ++c) SedReactIniConcsTot[c] = XPSedReactIniConcsTot[c];
  for (int k = 1; k <= MAXSEDREACT; ++k) {
    for (int c = 1; c <= MAXSEDREACTCOMPONENTS; ++c)
      SpeciesContentOfComponents[k][c] = XPSpeciesContentOfComponents[k][c];
    for (int j = 1; j <= MAXSEDREACT; ++j) koffIntoSpeciesMat[k][j] = XPkoffIntoSpeciesMat[k][j];
  }
  return true;
}

bool CExperiment::XpCanExcludeInvididualDataPoints() {
  // A range test on the enumeration: the order of EXPERIMENTTYPE matters, and a type inserted
  // between ISOTHERM and ANISOTROPY would be accepted here too.
  return ExperimentType >= ISOTHERM && ExperimentType <= ANISOTROPY;
}

// Adds points to the exclusion list and returns how many are excluded afterwards. The one-based
// list names the points and the mask has one entry per data point, 1 for kept and 0 for excluded.
// With 5 points, point 2 already excluded and a request for 4, 4 and 9, only one 4 is added: the
// result is 2 and the mask reads 1, 0, 1, 0, 1.
int CExperiment::UpdateExcludedIsothermDataPoints(int* newexclusionlist, int nnewpoints,
                                                  bool resetall) {
  if (!XpCanExcludeInvididualDataPoints()) return 0;
  const int ndat = (NDAT && NFILES >= 1) ? NDAT[1] : 0;
  // A reset that finds excluded points drops list and mask together and returns without reading
  // newexclusionlist.
  if (resetall && nNumberExcludedIsothermDataPoints > 0) {
    if (piListExcludedIsothermDataPoints)
      free_ivector(piListExcludedIsothermDataPoints, 1, nNumberExcludedIsothermDataPoints);
    if (piMaskExcludedIsothermDataPoints) free_ivector(piMaskExcludedIsothermDataPoints, 1, ndat);
    piListExcludedIsothermDataPoints = nullptr;
    piMaskExcludedIsothermDataPoints = nullptr;
    nNumberExcludedIsothermDataPoints = 0;
    bSomeIsothermDataPointsExcluded = false;
    MakePlot();
    UpdateDataMF(true);
    UpdateResMF(true);
    return 0;
  }
  const int nold = nNumberExcludedIsothermDataPoints;
  auto inOldList = [&](int p) {
    for (int k = 1; k <= nold; ++k)
      if (piListExcludedIsothermDataPoints[k] == p) return true;
    return false;
  };
  std::vector<int> added;
  for (int k = 1; k <= nnewpoints && newexclusionlist; ++k) {
    int p = newexclusionlist[k];
    // A point named twice in one call is listed once.
    if (p >= 1 && p <= ndat && !inOldList(p) &&
        std::find(added.begin(), added.end(), p) == added.end())
      added.push_back(p);
  }
  // Nothing new was named, so list, mask and plot stay untouched.
  if (added.empty()) return nold;
  const int nnew = nold + static_cast<int>(added.size());
  int* list = ivector(1, nnew);
  for (int k = 1; k <= nold; ++k) list[k] = piListExcludedIsothermDataPoints[k];
  for (size_t k = 0; k < added.size(); ++k) list[nold + 1 + static_cast<int>(k)] = added[k];
  // The old list is freed only after its entries have been copied, and with its old length.
  if (piListExcludedIsothermDataPoints) free_ivector(piListExcludedIsothermDataPoints, 1, nold);
  piListExcludedIsothermDataPoints = list;
  nNumberExcludedIsothermDataPoints = nnew;
  if (!piMaskExcludedIsothermDataPoints) piMaskExcludedIsothermDataPoints = ivector(1, ndat);
  // The mask is rebuilt from the whole list, which also initialises it when it has just been
  // allocated.
  for (int i = 1; i <= ndat; ++i) piMaskExcludedIsothermDataPoints[i] = 1;
  for (int k = 1; k <= nnew; ++k) piMaskExcludedIsothermDataPoints[list[k]] = 0;
  bSomeIsothermDataPointsExcluded = nnew > 0;
  MakePlot();
  return nnew;
}

void CExperiment::SaveOriginalMolarRatio() {
  if (!NDAT || NFILES < 1) return;
  // The old copy has to be freed before the count changes, since the count is its length.
  if (pOriginalMolarRatioData) free_vector(pOriginalMolarRatioData, 1, nOriginalMolarRatioData);
  nOriginalMolarRatioData = NDAT[1];
  pOriginalMolarRatioData = vector(1, nOriginalMolarRatioData);
  for (int i = 1; i <= nOriginalMolarRatioData; ++i) pOriginalMolarRatioData[i] = ppRData[1][i];
}

// Inverse of ReNormalizeInjectionHeats at the concentration ITCsyingeconcIniRef, for file 1 only.
// With concentration 100 and injection volume 10 the factor is 0.001, so a normalised heat of
// -5000 becomes -5, and dividing by the same factor restores it.
void CExperiment::RawHeatsFromNormalised() {
  if (!NDAT || NFILES < 1 || !ppAData || !ppAData[1] || !ppADataRef || !ppADataRef[1] || !ITCinjvol)
    return;
  for (int j = 1; j <= NDAT[1]; ++j) {
    const float f = 1e-6f * ITCsyingeconcIniRef * ITCinjvol[j];
    ppADataRef[1][j] = ppAData[1][j] * f;
    if (!bWeightWithDataConfidenceLimit) continue;
    if (ppADataRefConfidenceLimitDown && ppADataRefConfidenceLimitDown[1] && ppADataConfidenceLimitDown &&
        ppADataConfidenceLimitDown[1])
      ppADataRefConfidenceLimitDown[1][j] = ppADataConfidenceLimitDown[1][j] * f;
    if (ppADataRefConfidenceLimitUp && ppADataRefConfidenceLimitUp[1] && ppADataConfidenceLimitUp &&
        ppADataConfidenceLimitUp[1])
      ppADataRefConfidenceLimitUp[1][j] = ppADataConfidenceLimitUp[1][j] * f;
  }
}

// Recomputes ppAData from the untouched reference, so repeated calls with different concentrations
// do not accumulate. The concentration and the injection volumes must not be zero, as they form
// the divisor.
void CExperiment::ReNormalizeInjectionHeats(float syringeconc) {
  if (!ppADataRef || !ITCinjvol) return;
  for (int f = 1; f <= NFILES; ++f) {
    if (!ppADataRef[f]) continue;
    for (int i = 1; i <= NDAT[f]; ++i) {
      const float div = syringeconc * ITCinjvol[i] * 1e-6f;
      ppAData[f][i] = ppADataRef[f][i] / div;
      if (bWeightWithDataConfidenceLimit) {
        if (ppADataRefConfidenceLimitDown && ppADataRefConfidenceLimitDown[f] &&
            ppADataConfidenceLimitDown && ppADataConfidenceLimitDown[f])
          ppADataConfidenceLimitDown[f][i] = ppADataRefConfidenceLimitDown[f][i] / div;
        if (ppADataRefConfidenceLimitUp && ppADataRefConfidenceLimitUp[f] &&
            ppADataConfidenceLimitUp && ppADataConfidenceLimitUp[f])
          ppADataConfidenceLimitUp[f][i] = ppADataRefConfidenceLimitUp[f][i] / div;
      }
    }
  }
  // The average half-width of the limits in file 1 has to follow the new scale: limits 12 and 8
  // contribute 2.
  if (bWeightWithDataConfidenceLimit) {
    double s = 0.0;
    int n = NDAT[1];
    bool have = ppADataConfidenceLimitUp && ppADataConfidenceLimitDown &&
                ppADataConfidenceLimitUp[1] && ppADataConfidenceLimitDown[1];
    if (have)
      for (int i = 1; i <= n; ++i)
        s += (ppADataConfidenceLimitUp[1][i] - ppADataConfidenceLimitDown[1][i]) * 0.5;
    DataConfidenceLimitAverage = (have && n > 0) ? static_cast<float>(s / n) : 0.0f;
    // Written as a negated comparison so that a NaN is caught as well as zero and negative values.
    // Weighting is then switched off after the message.
    if (!(DataConfidenceLimitAverage > 0.0f)) {
      std::string t = std::string("error reading with transformation of confidence limits of isotherm data ") +
                      (LoadFilenamesString ? LoadFilenamesString : "");
      ErrorMessage(t.c_str(), 0);
      bWeightWithDataConfidenceLimit = false;
    }
  }
}

namespace {

// Takes the plot range from the current ratios, so it must run after they are set, and needs at
// least one point. The fit limits lie a tenth of the first spacing outside the chosen points:
// ratios starting 0.1, 0.3 with left index 1 give 0.08.
void SetMolarRatioRanges(CExperiment& x) {
  const float* r = x.ppRData[1];
  const int n = x.NDAT[1];
  const float d = n >= 2 ? r[2] - r[1] : 0.0f;
  x.IsothermCMin = r[1];
  x.IsothermCMax = r[n];
  if (x.pFitLeftLimInd && x.pFitRightLimInd) {
    int l = std::clamp(x.pFitLeftLimInd[1], 1, n), h = std::clamp(x.pFitRightLimInd[1], 1, n);
    x.FitLeftLim = r[l] - 0.1f * d;
    x.FitRightLim = r[h] + 0.1f * d;
  }
}

}  // namespace

void CExperiment::SetOriginalPlotMolarRatio() {
  // A saved copy of another length belongs to a different set of points and is not restored.
  if (!NDAT || NFILES < 1 || !pOriginalMolarRatioData || NDAT[1] != nOriginalMolarRatioData) return;
  for (int i = 1; i <= NDAT[1]; ++i) ppRData[1][i] = pOriginalMolarRatioData[i];
  ReNormalizeInjectionHeats(ITCsyingeconcIniRef);
  SetMolarRatioRanges(*this);
  RebuildDataMetaFile(false);
  XPRecordViewRange(iExperimentNumber, IsothermCMin, IsothermCMax, false, 0, 0);
}

void CExperiment::RecalculatePlotMolarRatio() {
  if (!ppRData || NFILES < 1 || !ITCinjvol) return;
  const int n = NDAT[1];
  // One entry more than there are injections: the ratio of injection i is read from entry i + 1.
  double* cell = dvector(1, n + 1);
  double* inj = dvector(1, n + 1);
  ITCCalculateConcentrations(bITCUnmixedNeck, ITCcellvolume, ITCCellConcCorrFactor * ITCInicellconc,
                             ITCSyringConcCorrFactor * ITCsyringconc, ITCinjvol, n, cell, inj);
  UseCellConc = cell;
  UseInjConc = inj;
  // Without a positive cell concentration there is nothing to divide by, and the injected
  // concentration itself is plotted.
  for (int i = 1; i <= n; ++i)
    ppRData[1][i] = static_cast<float>(cell[i + 1] > 0 ? inj[i + 1] / cell[i + 1] : inj[i + 1]);
  // Cleared before the arrays are freed, so the pointers never refer to released memory.
  UseCellConc = UseInjConc = nullptr;
  free_dvector(cell, 1, n + 1);
  free_dvector(inj, 1, n + 1);
  // Uses the same corrected syringe concentration as the ratios above, which keeps both axes
  // consistent: a factor of 1.1 on 100 divides the heats by 110 instead of 100.
  ReNormalizeInjectionHeats(ITCSyringConcCorrFactor * ITCsyringconc);
  SetMolarRatioRanges(*this);
  float ymin = 1e10f, ymax = -1e10f;
  for (int i = 1; i <= n; ++i) {
    ymin = std::min(ymin, ppAData[1][i]);
    ymax = std::max(ymax, ppAData[1][i]);
  }
  const float d = n >= 2 ? ppRData[1][2] - ppRData[1][1] : 0.0f;
  Meniscus = 0.0f;
  Bottom = ppRData[1][n] + 0.1f * d;
  RebuildDataMetaFile(true);
  // Leaves a tenth of the data height free at both ends: heats from -10 to 0 give a view from -11
  // to 1.
  XPRecordViewRange(iExperimentNumber, IsothermCMin, IsothermCMax, true, ymin - 0.1f * (ymax - ymin),
                  ymax + 0.1f * (ymax - ymin));
}
