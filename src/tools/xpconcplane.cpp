// The concentration-plane explorer: creation, the template experiment, the grid and the
// evaluation of the shown quantity, the relative-signal storage and the hand-back of a drawn
// trajectory to the experiment generator.
#include "tools/xpconcplane.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "speciation/relpop.h"
#include "tools/pppredict.h"
#include "tools/toolshell.h"
#include "tools/xpgenerate.h"

// Turns a loaded experiment into a map of one quantity over a square grid of two log10
// concentrations. A stripped copy of the experiment serves as template; CalculateIsoPVec evaluates
// the grid points from it, either by running the model on a temporary experiment or by picking a
// species or signal row. It does nothing without a template, so one has to be set first. The
// speciation results, the ITC titration direction and the simulation output flag are globals
// shared by the explorers, so evaluating one map replaces results left by another. A drawn
// trajectory leaves through ReturnSimulationConcs, which also discards the template.
CXConcPlaneIsotherm* pMainConcPlaneIsotherm = nullptr;
bool bAllConcPlanesOn = false;
int ConcPlaneSimulateXPNumber = 0;

namespace {

// Runs the model on a temporary experiment without progress output, wait cursor shown.
void QuietRun(CExperiment& t, ZEZIWindow* w) {
  // Output is off only for the duration of the run; afterwards the flag is set to true, whatever
  // it was before the call.
  bSimulationOutput = false;
  t.bIsActive = true;
  plat::backend().setCursor(plat::Cursor::Wait);
  t.RunSedimentation(w);
  plat::backend().setCursor(plat::Cursor::Arrow);
  bSimulationOutput = true;
}

// Replaces the speciation tool's output block by the two Gilbert boundary fractions.
void GilbertFractions(const CExperiment& g, int nmax) {
  // The name buffers are freed with the old species count, so iExternRelPopnspec must keep its
  // value until this loop is done; it becomes 2 only further down. Slot 0 is unused.
  if (ExternRelPopspeciesnamemat) {
    for (int s = 1; s <= iExternRelPopnspec; ++s) delete[] ExternRelPopspeciesnamemat[s];
    delete[] ExternRelPopspeciesnamemat;
    ExternRelPopspeciesnamemat = nullptr;
  }
  iExternRelPopnamemaxlength = 100;
  ExternRelPopspeciesnamemat = new char*[3]();
  const char* const names[3] = {nullptr, "undisturbed boundary", "reaction boundary"};
  for (int s = 1; s <= 2; ++s) {
    ExternRelPopspeciesnamemat[s] = new char[iExternRelPopnamemaxlength]();
    std::snprintf(ExternRelPopspeciesnamemat[s], iExternRelPopnamemaxlength, "%s", names[s]);
  }
  AllocateExtRelPopSpecs(2, nmax);
  iExternRelPopnspec = 2;
  iExternRelPopnvals = nmax;
  // Each point's two fitted values are scaled to a sum of one: 3 and 1 become 0.75 and 0.25. A sum
  // of zero gives 0 for both fractions instead of a division by zero.
  for (int i = 1; i <= nmax; ++i) {
    const float f1 = g.ppAFit[1][i], f2 = g.ppAFit[2][i];
    const float sum = f1 + f2;
    ppExternRelPopspeciespercentconcmat[1][i] = sum != 0 ? f1 / sum : 0.0f;
    ppExternRelPopspeciespercentconcmat[2][i] = sum != 0 ? f2 / sum : 0.0f;
  }
}

}  // namespace

CXConcPlaneIsotherm::CXConcPlaneIsotherm()
    : IsoFRAMEtop(PPPFRAMEtop),
      IsoFRAMEbottom(PPPFRAMEbottom),
      IsoFRAMEleft(PPPFRAMEleft),
      IsoFRAMEright(PPPFRAMEright),
      ISOPSpeciesName(new char[1000]()) {}

CXConcPlaneIsotherm::~CXConcPlaneIsotherm() {
  // Releases the figure together with the buttons, template and relative signals; the grid arrays
  // and the name buffer are released here.
  DeleteIsoPPlot(true);
  delete[] pAiIso;
  delete[] pBiIso;
  delete[] pIsoSignal;
  delete[] ISOPSpeciesName;
}

bool CXConcPlaneIsotherm::IsITCTemplate() const {
  return pIsoTemplateXP && pIsoTemplateXP->DataType == TITRATION &&
         pIsoTemplateXP->ExperimentType == ITC;
}

bool CXConcPlaneIsotherm::SurfaceTitrationTemplate() const {
  return pIsoTemplateXP && pIsoTemplateXP->DataType == SURFTITRATION &&
         pIsoTemplateXP->ExperimentType == SURFBIND;
}

bool CXConcPlaneIsotherm::NeutralKind() const {
  if (!pIsoTemplateXP) return false;
  const DATATYPE d = pIsoTemplateXP->DataType;
  return SurfaceTitrationTemplate() ||
         (pIsoTemplateXP->ExperimentType == ISOTHERM &&
          (d == SWCOMPLEXISOTHERM || d == SWLIMITSISOTHERM || d == SIGFRACTCOMPLEXISOTHERM));
}

bool CXConcPlaneIsotherm::MakeISOPPlot3d(ZEZIWindow* w) { return bis3d ? false : MakeISOPPlot(w); }
bool CXConcPlaneIsotherm::RecalculateISOPPlot3d(ZEZIWindow*, bool) { return false; }

// For a three-component explorer the results of both calls are dropped and 1 is returned; only the
// plane passes on whether its plot could be made.
int CXConcPlaneIsotherm::MakeISOPPlotAny(ZEZIWindow* w) {
  if (bis3d) {
    MakeISOPPlot3d(w);
    RecalculateISOPPlot3d(w, true);
    return 1;
  }
  return MakeISOPPlot(w);
}

// The frame is remembered even while no plot exists; an existing plot is moved at once.
void CXConcPlaneIsotherm::SetFrame(int top, int left, int bottom, int right) {
  IsoFRAMEtop = top;
  IsoFRAMEleft = left;
  IsoFRAMEbottom = bottom;
  IsoFRAMEright = right;
  if (pISOPPlot) pISOPPlot->SetFrame(top, left, bottom, right);
}

void CXConcPlaneIsotherm::SetupFromXPandShowExpData(ZEZIWindow* w, int xpnb) {
  if (xpnb < 1 || xpnb > iMaxExp || !ppAllExperiments || !ppAllExperiments[xpnb]) return;
  CExperiment* x = ppAllExperiments[xpnb];
  // Must be set before SetAssociatedXPFrame, which divides by it to get the mark size. It makes a
  // grid of 100 × 100 = 10000 points.
  npp1dIso = 100;
  AssociatedXPNumber = xpnb;
  bWithGivenExpData = true;
  // SimITCtype is global: 1 means A is titrated into B, 2 means B into A. With neither flag set
  // the previous direction stays in force, and setting up another ITC experiment changes the
  // direction for every explorer.
  if (x->DataType == TITRATION && x->ExperimentType == ITC) {
    if (x->bITCTitrateAintoB)
      SimITCtype = 1;
    else if (x->bITCTitrateBintoA)
      SimITCtype = 2;
  }
  // With both plots present the frame runs from the top of the data plot to the bottom of the
  // residuals plot; otherwise the frame stored in the experiment is used.
  if (x->pDataPlot && x->pResPlot)
    SetAssociatedXPFrame(static_cast<int>(x->pDataPlot->YODMax), static_cast<int>(x->pDataPlot->XRMin),
                         static_cast<int>(x->pResPlot->YODMin), static_cast<int>(x->pDataPlot->XRMax));
  else
    SetAssociatedXPFrame(x->XDataFrameTop, x->XFrameLeft, x->XResFrameBottom, x->XFrameRight);
  CreateExperimentalDataTrajectory(w, x);
  MakeISOPPlotAny(w);
}

void CXConcPlaneIsotherm::SetAssociatedXPFrame(int top, int left, int bottom, int right) {
  AssociatedXPFrameTop = top;
  AssociatedXPFrameBottom = bottom;
  // The left and right edges move inwards by a tenth of the width: 100 and 600 become 150 and 550.
  AssociatedXPFrameLeft = static_cast<int>(std::floor(left + 0.1 * (right - left)));
  AssociatedXPFrameRight = static_cast<int>(std::floor(right - 0.1 * (right - left)));
  const int n = npp1dIso > 0 ? npp1dIso : 1;
  // The mark size is the pixel share of one grid point along the longer direction. The full width
  // decides which direction is longer, but the narrowed width is what gets divided: 400 wide with
  // 100 points gives 4.
  const int D = std::abs(top - bottom) >= std::abs(right - left)
                    ? std::abs(bottom - top)
                    : std::abs(AssociatedXPFrameLeft - AssociatedXPFrameRight);
  XPdynamicDataMarkSize = static_cast<int>(std::floor(static_cast<double>(D) / n));
  // Buttons take 4 % of the frame height, capped at 25: a height of 500 gives 20, and from 625
  // upwards the cap applies.
  buttonheight = std::min(25, static_cast<int>(std::floor(0.04 * std::abs(top - bottom))));
}

// The explorer owns its template. The old one is deleted before the copy is made, so xp must not
// be the current template itself.
void CXConcPlaneIsotherm::AddXpTemplate(CExperiment* xp) {
  delete pIsoTemplateXP;
  pIsoTemplateXP = new CExperiment();
  CopyXpParametersButNoDataNoPlots(xp, pIsoTemplateXP);
}

// Only the template is changed, never xp. Each kind that the plane cannot show directly is mapped
// to a related isotherm kind, and the flags set here later steer CalculateIsoPVec and the
// trajectory picking.
bool CXConcPlaneIsotherm::SetupXConcPlaneIsothermGivenData(ZEZIWindow* w, CExperiment* xp,
                                                           bool withoutput) {
  AddXpTemplate(xp);
  CExperiment* t = pIsoTemplateXP;
  // All three flags are cleared first because the template may have been of another kind before;
  // each branch turns on only what it needs.
  bSEPickTrajectories = bSVPickTrajectories = bISOPShowSpecies = false;
  const char* note = nullptr;
  if (xp->DataType == GILBERTPOPISO) {
    t->DataType = GILBERTSWFASTISO;
    bISOPShowSpecies = true;
    // Row 2 is the reaction boundary in the block that GilbertFractions fills.
    nISOPSpeciesNumber = 2;
    note = "showing EPT sfast in addition to EPT pop";
  } else if (xp->DataType == PPOPISOTHERM) {
    t->DataType = SWISOTHERMDATA;
    bISOPShowSpecies = true;
    nISOPSpeciesNumber = 3;
    note = "showing sw signal in addition to species";
  } else if (xp->DataType == ABSORBANCE && xp->ExperimentType == MULTISEDEQ) {
    // The dummy scans are created while the template still has the kind of the loaded data; only
    // then is it turned into an isotherm.
    DummyScansLike(t, xp);
    t->DataType = MWISOTHERMDATA;
    t->ExperimentType = ISOTHERM;
    bSEPickTrajectories = true;
    note = "showing Mw signal in addition to species";
  } else if (xp->DataType == ABSORBANCE && xp->ExperimentType == SEDVELOCITY) {
    t->DataType = SWISOTHERMDATA;
    t->ExperimentType = ISOTHERM;
    bSVPickTrajectories = true;
    note = "showing sw signal in addition to species";
  } else if (xp->DataType == TITRATION && xp->ExperimentType == ITC) {
    // An ITC template keeps its kind. Selecting signal row 1 makes CalculateIsoPVec show the slope
    // of the total heat rather than a species fraction.
    bISOPShowSpecies = true;
    if (SimITCtype == 1)
      std::strcpy(ISOPSpeciesName, "norm. tot. reaction heat change tit A into B");
    else if (SimITCtype == 2)
      std::strcpy(ISOPSpeciesName, "norm. tot. reaction heat change tit B into A");
    nISOPSpeciesSignalNumber = 1;
    bISOPCropWasDoneOnce = false;
  }
  // A trajectory drawn for the previous template no longer counts, so ReturnSimulationConcs does
  // nothing until a new one is drawn.
  bISOPUserMouseTraj = false;
  if (withoutput) {
    if (note) plat::MessageBox(note, "", plat::MB_OK);
    MakeISOPPlotAny(w);
  }
  return true;
}

void CXConcPlaneIsotherm::DummyScansLike(CExperiment* t, const CExperiment* xp) {
  const int nf = xp->NFILES;
  // The point count of the first scan is used for all dummy scans; without scans nothing is
  // created and t stays as it was.
  const long np = (nf >= 1 && xp->NDAT) ? xp->NDAT[1] : 0;
  if (nf >= 1 && t->CreateDummyDataStructures(nf, np, nullptr, nullptr, nullptr))
    for (int f = 1; f <= nf; ++f)
      if (t->pAllParams && xp->pAllParams) t->pAllParams[f].Omega = xp->pAllParams[f].Omega;
}

// The three arrays are replaced on each call, so pointers taken from them earlier become invalid.
// Element 0 is allocated but unused.
void CXConcPlaneIsotherm::MakeGrid() {
  const int n = npp1dIso;
  npptheoIso = n * n;
  delete[] pAiIso;
  delete[] pBiIso;
  delete[] pIsoSignal;
  pAiIso = new float[npptheoIso + 1]();
  pBiIso = new float[npptheoIso + 1]();
  pIsoSignal = new float[npptheoIso + 1]();
  // Both axes share one range around the centre: with −6 and 2 it runs from −8 to −4, and 86
  // points per axis give a step of 4/85, about 0.047. A single point gets step 0 and so sits at
  // the lower end.
  const float amin = IsoLogConcScale - IsoPlogrange, amax = IsoLogConcScale + IsoPlogrange;
  const float step = n > 1 ? (amax - amin) / static_cast<float>(n - 1) : 0.0f;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      // B runs fastest: with n = 86, i = 2 and j = 3 give x = 89. TitrationSlope relies on this
      // order to find its neighbours.
      const int x = (i - 1) * n + j;
      pAiIso[x] = amin + static_cast<float>(i - 1) * step;
      pBiIso[x] = amin + static_cast<float>(j - 1) * step;
      // The signal starts as the running index; MakeGrid does not evaluate the model.
      pIsoSignal[x] = static_cast<float>(x);
    }
}

namespace {

// The change of the total heat per molar titrant along the titration direction, with the last
// row and column repeating their inner neighbours.
void TitrationSlope(int n, const float* pAi, const float* pBi, const float* S, float* out) {
  // The points must be the full n × n grid in MakeGrid's order. With no titration direction set,
  // out is left as the caller prepared it.
  const int nmax = n * n;
  if (SimITCtype != 1 && SimITCtype != 2) return;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const int x = (i - 1) * n + j;
      int nb = x;
      double dc = 0;
      if (SimITCtype == 1) {
        // The next A value lies a whole row further, the next B value one element further: for n =
        // 3 and x = 2 the neighbours are 5 and 3. On the last row or column nb stays x, so dc is 0
        // and the value before it is taken for now.
        if (i < n) nb = x + n;
        // The axes are logarithmic, so the difference is taken between molar values.
        dc = std::pow(10.0, pAi[nb]) - std::pow(10.0, pAi[x]);
      } else {
        if (j < n) nb = x + 1;
        dc = std::pow(10.0, pBi[nb]) - std::pow(10.0, pBi[x]);
      }
      if (dc != 0)
        out[x] = static_cast<float>((S[nb] - S[x]) / dc);
      else
        out[x] = x > 1 ? out[x - 1] : 0.0f;
    }
  // Ascending order matters, since the corner copies an element that this same pass has already
  // filled. For n = 3, elements 7 and 8 take 4 and 5, and 9 finally takes 8.
  for (int x = 1; x <= nmax; ++x) {
    const int i = (x - 1) / n + 1, j = (x - 1) % n + 1;
    if (i == n && n > 1) out[x] = out[x - n];
    if (j == n && x > 1) out[x] = out[x - 1];
  }
}

}  // namespace

void CXConcPlaneIsotherm::CalculateIsoPVec(ZEZIWindow* w, int nmax, float* pAi, float* pBi,
                                           float* out) {
  // On this early return, and when dummy structures cannot be created below, out keeps its
  // previous contents.
  if (!pIsoTemplateXP || nmax < 1) return;
  std::vector<float> cA(nmax + 1), cB(nmax + 1);
  for (int i = 1; i <= nmax; ++i) {
    cA[i] = static_cast<float>(std::pow(10.0, pAi[i]));
    cB[i] = static_cast<float>(std::pow(10.0, pBi[i]));
  }
  auto T = std::make_unique<CExperiment>();
  CopyXpParametersButNoDataNoPlots(pIsoTemplateXP, T.get());
  const CExperiment* tp = pIsoTemplateXP;
  const bool itc = IsITCTemplate();
  const DATATYPE d = tp->DataType;
  // These three isotherm kinds have no species display, so they are evaluated directly even when
  // the flag is on.
  const bool species = bISOPShowSpecies && d != SWCOMPLEXISOTHERM && d != SWLIMITSISOTHERM &&
                       d != SIGFRACTCOMPLEXISOTHERM;
  if (species) {
    const bool gilbert = tp->ExperimentType == ISOTHERM && (d == GILBERTPOPISO || d == GILBERTSWFASTISO);
    if (gilbert) {
      auto G = std::make_unique<CExperiment>();
      CopyXpParametersButNoDataNoPlots(pIsoTemplateXP, G.get());
      G->DataType = GILBERTPOPISO;
      G->ExperimentType = ISOTHERM;
      if (!G->CreateDummyDataStructures(2, nmax, cA.data(), cB.data(), nullptr)) return;
      QuietRun(*G, w);
      GilbertFractions(*G, nmax);
    } else {
      // The speciation tool reads its input through global pointers into the local vectors. They
      // must be cleared again after the call, because the vectors end with this function.
      bPiggyBackForNamesAndPercentOnly = true;
      iExternalRelPopInputnmax = nmax;
      pExternalRelPopInputpAiconc = cA.data();
      pExternalRelPopInputpBiconc = cB.data();
      pExternalRelPopInputpCiconc = nullptr;
      ToolsSpeciesRelPop(w, false);
      bPiggyBackForNamesAndPercentOnly = false;
      pExternalRelPopInputpAiconc = pExternalRelPopInputpBiconc = nullptr;
    }
    // Buttons are rebuilt only when the number of species has changed. An explorer inside an
    // experiment panel gets its command buttons first if it has none.
    if (iExternRelPopnspec != nISOPSpeciesButtons) {
      ISOPSpeciesKillButtons();
      nISOPSpeciesButtons = iExternRelPopnspec;
      if (nISOPButtons == 0 && bWithGivenExpData) ISOPSetupButtons(w);
      ISOPSetupSpeciesButtons(w);
    }
    // No relative signals are computed for these kinds; clearing the selection leaves the species
    // fraction as the shown quantity.
    if ((d == SURFCOMPISOTHERM && tp->ExperimentType == SPRSOLCOMP) || gilbert) {
      ISOPSpeciesSignalKillButtons();
      nISOPSpeciesSignalNumber = 0;
    } else {
      // Noted before the rows are recalculated, since FreeRelativeSignals resets the selection to
      // 0. If the buttons have to be rebuilt, an earlier selection falls back to row 1.
      const bool selected = nISOPSpeciesSignalNumber != 0;
      const int n = SpeciesRelativeSignals(T.get(), nmax, pAi, pBi, true);
      if (n > 0 && n != nISOPSpeciesSignalButtons) {
        ISOPSpeciesSignalKillButtons();
        nISOPSpeciesSignalButtons = nNumberRelativeSignals;
        ISOPSetupSpeciesSignalButtons(w);
        if (selected) nISOPSpeciesSignalNumber = 1;
      }
    }
    for (int i = 1; i <= nmax; ++i) out[i] = 0;
    // The row is copied only if the speciation result has exactly nmax values and contains the
    // selected species; otherwise the map stays zero.
    if (nISOPSpeciesNumber != 0 && iExternRelPopnvals == nmax &&
        nISOPSpeciesNumber <= iExternRelPopnspec && ppExternRelPopspeciespercentconcmat)
      for (int i = 1; i <= nmax; ++i) out[i] = ppExternRelPopspeciespercentconcmat[nISOPSpeciesNumber][i];
    // An ITC map with nothing selected shows the heat slope.
    if (itc && nISOPSpeciesSignalNumber == 0 && nISOPSpeciesNumber == 0) nISOPSpeciesSignalNumber = 1;
    // The selected row itself must exist (not merely the button count).
    if (nISOPSpeciesSignalNumber != 0 && nidatRelativeSignals == nmax &&
        nISOPSpeciesSignalNumber <= nNumberRelativeSignals && ppRelativeSignalMat) {
      // A selected signal overwrites the species fraction copied above. For ITC, row 1 is the
      // total heat and is shown as its slope, which requires nmax to equal npp1dIso squared; other
      // rows are copied unchanged.
      if (itc && nISOPSpeciesSignalNumber == 1)
        TitrationSlope(npp1dIso, pAi, pBi, ppRelativeSignalMat[1], out);
      else
        for (int i = 1; i <= nmax; ++i) out[i] = ppRelativeSignalMat[nISOPSpeciesSignalNumber][i];
    }
    return;
  }
  // Without species display the model itself is run at the grid points, and the fit of the first
  // data set is the map.
  if (!itc) {
    const int nf = tp->NFILES >= 1 ? tp->NFILES : 1;
    if (!T->CreateDummyDataStructures(nf, nmax, cA.data(), cB.data(), nullptr)) return;
    QuietRun(*T, w);
    if (T->ppAFit && T->ppAFit[1])
      for (int i = 1; i <= nmax; ++i) out[i] = T->ppAFit[1][i];
    return;
  }
  for (int i = 1; i <= nmax; ++i) out[i] = 0;
  if (SpeciesRelativeSignals(T.get(), nmax, pAi, pBi, true) >= 1 && nidatRelativeSignals == nmax)
    TitrationSlope(npp1dIso, pAi, pBi, ppRelativeSignalMat[1], out);
}

void CXConcPlaneIsotherm::ReturnSimulationConcs(ZEZIWindow* w, bool bmakeconcvecs) {
  if (!bISOPUserMouseTraj) return;
  const int N = ISOPUserMouseNSamples;
  float* cA = vector(1, N);
  float* cB = vector(1, N);
  float* cC = vector(1, N);
  // With bmakeconcvecs false, these uniform 1e-10 values are what the receiver gets.
  for (int k = 1; k <= N; ++k) cA[k] = cB[k] = cC[k] = 1e-10f;
  if (bmakeconcvecs) {
    for (int k = 1; k <= N; ++k) {
      float a = 0, b = 0;
      // One unusable sample cancels the whole hand-back: the trajectory is dropped, nothing is
      // delivered and the follow-up is not called.
      if (!GetISOPSampleTrajConc(k, true, &a, &b)) {
        bISOPUserMouseTraj = false;
        free_vector(cA, 1, N);
        free_vector(cB, 1, N);
        free_vector(cC, 1, N);
        return;
      }
      // The samples come as log10 values, so −6 becomes 1e-6 molar. The third vector carries the
      // sample number, not a concentration.
      cA[k] = static_cast<float>(std::pow(10.0, a));
      cB[k] = static_cast<float>(std::pow(10.0, b));
      cC[k] = static_cast<float>(k);
    }
  }
  if (pnReturnIsothermN) *pnReturnIsothermN = N;
  // The receiver owns the vectors; without a receiver they are released here.
  auto Deliver = [N](float** to, float* v) {
    if (to)
      *to = v;
    else
      free_vector(v, 1, N);
  };
  Deliver(ppReturnIsothermcA, cA);
  Deliver(ppReturnIsothermcB, cB);
  Deliver(ppReturnIsothermcC, cC);
  // From here CalculateIsoPVec returns at once until a new template is set.
  delete pIsoTemplateXP;
  pIsoTemplateXP = nullptr;
  // Set before the follow-up call, so that code run from there finds the source of this
  // trajectory; 0 stands for the standalone explorer.
  ConcPlaneSimulateXPNumber = bWithGivenExpData ? AssociatedXPNumber : 0;
  CXConcPlaneIsothermFollowUp(w, true);
}

// Earlier storage is not released here, so FreeRelativeSignals has to come first if any is held.
// The counts that CalculateIsoPVec checks are not set either; the caller must do that.
bool CXConcPlaneIsotherm::AllocateRelativeSignals(int nspec, long nvals) {
  if (bPiggyBackSpeciesSignalsToMass || nspec < 1 || nvals < 0) return false;
  const long stride = nvals + 1;
  hMemppRelativeSignalMat = new float[static_cast<size_t>((nspec + 1) * stride)]();
  ppRelativeSignalMat = new float*[nspec + 1]();
  // Each row has an unused element 0. With 2 species and 10 values the stride is 11, so row 2
  // starts at offset 11 and its first value is at 12.
  for (int s = 1; s <= nspec; ++s) ppRelativeSignalMat[s] = hMemppRelativeSignalMat + (s - 1) * stride;
  RelativeSignalNames = new char*[nspec + 1]();
  for (int s = 1; s <= nspec; ++s) RelativeSignalNames[s] = new char[RelativeSignalNamesLengh]();
  nRelativeSignalNamesHeld = nspec;
  nRelativeSignalValuesHeld = nvals;
  return true;
}

// Frees by the number of buffers actually held, not by the number of signals in use, which may
// differ. Pointers and counts are reset, so a second call has no effect. The signal selection is
// lost as well.
void CXConcPlaneIsotherm::FreeRelativeSignals() {
  delete[] hMemppRelativeSignalMat;
  hMemppRelativeSignalMat = nullptr;
  delete[] ppRelativeSignalMat;
  ppRelativeSignalMat = nullptr;
  if (RelativeSignalNames) {
    for (int s = 1; s <= nRelativeSignalNamesHeld; ++s) delete[] RelativeSignalNames[s];
    delete[] RelativeSignalNames;
    RelativeSignalNames = nullptr;
  }
  nRelativeSignalNamesHeld = 0;
  nRelativeSignalValuesHeld = 0;
  nNumberRelativeSignals = nidatRelativeSignals = nISOPSpeciesSignalNumber = 0;
}

int NumberCXConcPlanesShown() {
  int n = 0;
  if (!ppAllConcPlanes) return 0;
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllConcPlanes[i]) ++n;
  return n;
}

void DisplaySurfCompIsoxpCommand(ZEZIWindow* w) {
  // Without a two-component model or data there is no isotherm to draw: said, not ignored.
  const std::string caption = CommandLabel(CM_DISPLAYSURFCOMPISOXP);
  if (!IsTwoComponentInteractingSystem()) {
    plat::MessageBox("no isotherms to show with the model " + SelectedModelName() +
                         ": they are those of an interaction of two components (A + B) - select such a model "
                         "in the Model menu first",
                     caption, plat::MB_OK);
    return;
  }
  if (GetNExpAllocated() == 0) {
    plat::MessageBox("no data: an isotherm is shown in the panel of each loaded experiment - load data first",
                     caption, plat::MB_OK);
    return;
  }
  if (!ppAllConcPlanes) return;
  // Switched only after all checks, so a refused command leaves the state as it was.
  bAllConcPlanesOn = !bAllConcPlanesOn;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments[i];
    CScreenButton* b5 = nullptr;
    // Index 5 exists only if the plot has more than five buttons; otherwise b5 stays null and only
    // the explorer is handled.
    if (x && x->pDataPlot && static_cast<int>(x->pDataPlot->ppButtons.size()) > 5)
      b5 = x->pDataPlot->ppButtons[5].get();
    if (!bAllConcPlanesOn) {
      // Runs for each slot, including those without an experiment, so an explorer left behind by a
      // removed one is deleted too.
      delete ppAllConcPlanes[i];
      ppAllConcPlanes[i] = nullptr;
      if (b5 && b5->bonstate) b5->ToggleState();
    } else if (x) {
      // An explorer that already exists is kept with its settings. The button is toggled only if
      // it disagrees with the new state, so it always ends up matching.
      if (!ppAllConcPlanes[i]) {
        ppAllConcPlanes[i] = new CXConcPlaneIsotherm();
        ppAllConcPlanes[i]->SetupFromXPandShowExpData(w, i);
      }
      if (b5 && !b5->bonstate) b5->ToggleState();
    }
  }
  ToolsRepaint(w);
}
