// The concentration-plane explorer's map: the grid as a colour-density curve with its colour
// bar and caption, the experiment's and the user's trajectories and loading points with their
// families, the equimolar line and the calorimetric decade lines; and its release.
#include <cmath>
#include <cstring>

#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/wincurve.h"
#include "kit/winvecmo.h"
#include "platform/ui/ui.h"
#include "tools/toolshell.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"

namespace {

// Arrays here are used from index 1, so they hold n + 1 floats. At least one point is announced
// even for n of zero or less. The vector does not take over the array: both are deleted
// separately, the vector first.
CVector* Wrap(float* arr, int n) {
  auto* v = new CVector();
  v->UseNRCArray(arr, static_cast<unsigned>(n > 0 ? n : 1), 1);
  return v;
}

template <class T>
void Drop(T*& p) {
  delete p;
  p = nullptr;
}
void DropArray(float*& p) {
  delete[] p;
  p = nullptr;
}

// A one-point marker: arrays, vectors and curve.
void MakeMarker(float a, float b, float*& pa, float*& pb, CVector*& va, CVector*& vb, CCurve*& c) {
  // Old arrays are released here, but va, vb and c are simply overwritten, so they must be null or
  // already freed on entry. MakeISOPPlot calls DeleteIsoPPlot before a redraw for this reason.
  DropArray(pa);
  DropArray(pb);
  // Element 0 is filler; the single point sits at index 1, where the wrapped vector starts
  // reading.
  pa = new float[2]{0, a};
  pb = new float[2]{0, b};
  va = Wrap(pa, 1);
  vb = Wrap(pb, 1);
  c = new CCurve(va, vb);
}
void FreeMarker(float*& pa, float*& pb, CVector*& va, CVector*& vb, CCurve*& c) {
  // The curve goes before its vectors and the vectors before their arrays, so no living object
  // refers to freed memory.
  Drop(c);
  Drop(va);
  Drop(vb);
  DropArray(pa);
  DropArray(pb);
}

// Wrappers of a trajectory family (arrays kept).
void WrapFamily(int size, const int* len, float** a, float** b, CVector**& va, CVector**& vb,
                CCurve**& c) {
  // The pointer arrays start out null. A member that lacks one of its two arrays therefore stays
  // null, which AddTwice skips and delete accepts.
  va = new CVector*[size + 1]();
  vb = new CVector*[size + 1]();
  c = new CCurve*[size + 1]();
  for (int f = 1; f <= size; ++f) {
    if (!a[f] || !b[f]) continue;
    va[f] = Wrap(a[f], len[f]);
    vb[f] = Wrap(b[f], len[f]);
    c[f] = new CCurve(va[f], vb[f]);
  }
}
void FreeFamilyEnv(int size, CVector**& va, CVector**& vb, CCurve**& c) {
  for (int f = 1; f <= size; ++f) {
    // The outer arrays are tested one by one because a family can have a size and data without
    // ever having been wrapped, for example the experiment's family when bSEPickTrajectories is
    // off.
    if (c) delete c[f];
    if (va) delete va[f];
    if (vb) delete vb[f];
  }
  delete[] c;
  delete[] va;
  delete[] vb;
  c = nullptr;
  va = vb = nullptr;
}
// Sets size to zero at the end. The wrappers must be freed before this call, because FreeFamilyEnv
// needs the same size to reach each member.
void FreeFamilyData(int& size, int*& len, float**& a, float**& b) {
  for (int f = 1; f <= size; ++f) {
    if (a) delete[] a[f];
    if (b) delete[] b[f];
  }
  delete[] a;
  delete[] b;
  delete[] len;
  a = b = nullptr;
  len = nullptr;
  size = 0;
}

// Adds a curve drawn twice: first with its line symbol, then as open circles.
void AddTwice(CWINPlot* p, int& next, CCurve* c, SYMBOL first, unsigned long col1, unsigned long col2) {
  // next must equal the number of curves already in the plot, as symbols and colours are set by
  // that index. A null curve adds nothing and leaves next alone, so the later curves still get
  // their own symbols.
  if (!c) return;
  p->AddCurve(c);
  p->SetSymbol(next, first);
  p->SetCurveColor(next, col1);
  ++next;
  p->AddCurve(c);
  p->SetSymbol(next, OPENCIRCLE);
  p->SetCurveColor(next, col2);
  ++next;
}

// The colour-bar caption of a template; null when none is set.
const char* Caption(const CXConcPlaneIsotherm& e) {
  // An empty caption and a null one differ: MakeISOPPlot sets the empty text, but for null it adds
  // no caption at all. Null comes from a titration whose type is neither 1 nor 2.
  const CExperiment* t = e.pIsoTemplateXP;
  if (!t) return "";
  // The species view takes precedence over the caption of the experiment type.
  if (e.bISOPShowSpecies) return e.ISOPSpeciesName;
  switch (t->ExperimentType) {
    case SEDVELOCITY:
      return "sw";
    case DLS:
    case SEDEQUILIBRIUM:
    case MULTISEDEQ:
      return "Mw";
    case ISOTHERM:
      switch (t->DataType) {
        case SWISOTHERMDATA:
        case PPOPISOTHERM:
          return "sw";
        case MWISOTHERMDATA:
          return "Mw";
        case GILBERTSWFASTISO:
        case GILBERTPOPISO:
          return "sfast";
        case SWCOMPLEXISOTHERM:
          return "sw fast";
        case SWLIMITSISOTHERM:
          return "sw limits";
        case SIGFRACTCOMPLEXISOTHERM:
          return "signal fraction fast";
        default:
          return "";
      }
    case ITC:
      if (SimITCtype == 1) return "norm. tot. reaction heat change tit A into B";
      if (SimITCtype == 2) return "norm. tot. reaction heat change tit B into A";
      return nullptr;
    case SURFBIND:
    case SPRSOLCOMP:
      return "RU";
    case SPECTROSCOPY:
      return "signal";
    case ANISOTROPY:
      return "anisotropy";
    default:
      return "";
  }
}

}  // namespace

void CXConcPlaneIsotherm::FreeGridlines() {
  // nGridLines must still be the count used at allocation. It is reset below because MakeISOPPlot
  // sets it only for titrations of type 1 or 2 but loops over it for every map; an old count would
  // then index null arrays.
  for (int g = 1; g <= nGridLines; ++g) {
    if (ppCuGridlines) delete ppCuGridlines[g];
    if (ppVAGridlines) delete ppVAGridlines[g];
    if (ppVBGridlines) delete ppVBGridlines[g];
    if (ppAGridlines) delete[] ppAGridlines[g];
    if (ppBGridlines) delete[] ppBGridlines[g];
  }
  delete[] ppCuGridlines;
  delete[] ppVAGridlines;
  delete[] ppVBGridlines;
  delete[] ppAGridlines;
  delete[] ppBGridlines;
  ppCuGridlines = nullptr;
  ppVAGridlines = ppVBGridlines = nullptr;
  ppAGridlines = ppBGridlines = nullptr;
  nGridLines = 0;
}

void CXConcPlaneIsotherm::FreeIsoTrajFamilyEnv() {
  // Releases only vectors and curves. The family's concentrations stay, so the next MakeISOPPlot
  // can wrap them again.
  FreeFamilyEnv(ntrIsoPointFamilySize, ppVAIsoTrajFamily, ppVBIsoTrajFamily, ppIsoTrajCurveFamily);
}
void CXConcPlaneIsotherm::FreeIsoTrajFamilyXPEnv() {
  FreeFamilyEnv(ntrIsoPointFamilyXPSize, ppVAIsoTrajFamilyXP, ppVBIsoTrajFamilyXP, ppIsoTrajCurveFamilyXP);
}
void CXConcPlaneIsotherm::FreeIsoTrajFamilyData() {
  // Must come first, since FreeFamilyData zeroes the size that the release of the wrappers counts
  // with.
  FreeIsoTrajFamilyEnv();
  FreeFamilyData(ntrIsoPointFamilySize, ntrIsoPointsFamily, ppAIsoTrajFamily, ppBIsoTrajFamily);
}
void CXConcPlaneIsotherm::FreeIsoTrajFamilyXPData() {
  FreeIsoTrajFamilyXPEnv();
  FreeFamilyData(ntrIsoPointFamilyXPSize, ntrIsoPointsFamilyXP, ppAIsoTrajFamilyXP, ppBIsoTrajFamilyXP);
}

// Works in a fixed order: release the old map, wrap the trajectories, build the guide lines,
// calculate and crop the signal, then add the curves and record the plot. The curves refer to
// member arrays, which have to live until DeleteIsoPPlot.
bool CXConcPlaneIsotherm::MakeISOPPlot(ZEZIWindow* w) {
  // With false, the template, the buttons and the experiment's trajectory arrays survive, and they
  // are needed again below. With true they would be gone.
  if (bShowISOPPlot || pISOPPlot) DeleteIsoPPlot(false);
  // Both axes cover the same decades around IsoLogConcScale: a centre of -6 with a range of 2
  // gives -8 to -4.
  const float Amin = IsoLogConcScale - IsoPlogrange, Amax = IsoLogConcScale + IsoPlogrange;
  const float Bmin = Amin, Bmax = Amax;
  const bool picking = bSEPickTrajectories || bSVPickTrajectories;

  // The experiment's trajectory or loading point (with its family).
  if (bISOPShowTrajXP) {
    if (picking) {
      MakeMarker(AIsoTrajXPMarker, BIsoTrajXPMarker, pAIsoTrajXPMarker, pBIsoTrajXPMarker,
                 pVAIsoTrajXPMarker, pVBIsoTrajXPMarker, pIsoTrajXPCurveMarker);
      if (bSEPickTrajectories && ntrIsoPointFamilyXPSize > 0 && ppAIsoTrajFamilyXP && ppBIsoTrajFamilyXP)
        WrapFamily(ntrIsoPointFamilyXPSize, ntrIsoPointsFamilyXP, ppAIsoTrajFamilyXP, ppBIsoTrajFamilyXP,
                   ppVAIsoTrajFamilyXP, ppVBIsoTrajFamilyXP, ppIsoTrajCurveFamilyXP);
    } else if (pAIsoTrajXP && pBIsoTrajXP && ntrIsoPointsXP > 0) {
      pVAIsoTrajXP = Wrap(pAIsoTrajXP, ntrIsoPointsXP);
      pVBIsoTrajXP = Wrap(pBIsoTrajXP, ntrIsoPointsXP);
    }
  }
  // The user's trajectory or loading point.
  if (bISOPUserMouseTraj) {
    if (picking) {
      MakeMarker(AIsoTrajMarker, BIsoTrajMarker, pAIsoTrajMarker, pBIsoTrajMarker, pVAIsoTrajMarker,
                 pVBIsoTrajMarker, pIsoTrajCurveMarker);
      if (ntrIsoPointFamilySize > 0 && ppAIsoTrajFamily && ppBIsoTrajFamily)
        WrapFamily(ntrIsoPointFamilySize, ntrIsoPointsFamily, ppAIsoTrajFamily, ppBIsoTrajFamily,
                   ppVAIsoTrajFamily, ppVBIsoTrajFamily, ppIsoTrajCurveFamily);
    } else {
      // The user's path is sampled anew for each map. If a sample fails, the loop ends and the
      // flag is cleared, and the samples after it keep their initial zero.
      ntrIsoPoints = ISOPUserMouseNSamples;
      pAIsoTraj = new float[ntrIsoPoints + 1]();
      pBIsoTraj = new float[ntrIsoPoints + 1]();
      for (int k = 1; k <= ntrIsoPoints; ++k)
        if (!GetISOPSampleTrajConc(k, true, &pAIsoTraj[k], &pBIsoTraj[k])) {
          bISOPUserMouseTraj = false;
          break;
        }
      pVAIsoTraj = Wrap(pAIsoTraj, ntrIsoPoints);
      pVBIsoTraj = Wrap(pBIsoTraj, ntrIsoPoints);
    }
  }
  IsoPAmin = Amin;
  IsoPAmax = Amax;
  IsoPBmin = Bmin;
  IsoPBmax = Bmax;
  // A and B get the same value at each step, so the line runs along the diagonal of the map. The
  // step divides by nIsoEQMpoints - 1, so at least two points are needed.
  pAIsoEQM = new float[nIsoEQMpoints + 1]();
  pBIsoEQM = new float[nIsoEQMpoints + 1]();
  for (int k = 1; k <= nIsoEQMpoints; ++k)
    pAIsoEQM[k] = pBIsoEQM[k] = Amin + static_cast<float>(k - 1) * (Amax - Amin) / (nIsoEQMpoints - 1);

  // Calorimetric decade lines across the titrant's axis.
  const bool itc = IsITCTemplate();
  if (itc && (SimITCtype == 1 || SimITCtype == 2)) {
    // Type 2 puts B into A, so its lines lie at constant A and run along B; type 1 is the mirror
    // image.
    const bool constA = SimITCtype == 2;
    const float lo = constA ? Amin : Bmin, hi = constA ? Amax : Bmax;
    const float olo = constA ? Bmin : Amin, ohi = constA ? Bmax : Amax;
    int n = 1;
    // Counts the whole decades inside the axis. From -8.5 to -3.5 there are five, at -8 to -4;
    // from -8 to -4 there are three, at -7, -6 and -5, because the borders are left out.
    for (float line = std::floor(lo) + 1; line + 1 < hi; line += 1) ++n;
    nGridLines = n;
    ppAGridlines = new float*[n + 1]();
    ppBGridlines = new float*[n + 1]();
    ppVAGridlines = new CVector*[n + 1]();
    ppVBGridlines = new CVector*[n + 1]();
    ppCuGridlines = new CCurve*[n + 1]();
    for (int g = 1; g <= n; ++g) {
      const float at = std::floor(lo) + static_cast<float>(g);
      float* fixed = new float[iGridlinelength + 1]();
      float* span = new float[iGridlinelength + 1]();
      for (int k = 1; k <= iGridlinelength; ++k) {
        fixed[k] = at;
        span[k] = olo + static_cast<float>(k - 1) * (ohi - olo) / (iGridlinelength - 1);
      }
      // Here the two arrays pass to the members, and FreeGridlines deletes them.
      ppAGridlines[g] = constA ? fixed : span;
      ppBGridlines[g] = constA ? span : fixed;
      ppVAGridlines[g] = Wrap(ppAGridlines[g], iGridlinelength);
      ppVBGridlines[g] = Wrap(ppBGridlines[g], iGridlinelength);
      ppCuGridlines[g] = new CCurve(ppVAGridlines[g], ppVBGridlines[g]);
    }
  }

  // The grid and its values.
  MakeGrid();
  // The signal has to exist before it is cropped, and cropping precedes the difference because
  // DifferenceToReference carries the mark -1 through unchanged.
  CalculateIsoPVec(w, npptheoIso, pAiIso, pBiIso, pIsoSignal);
  if (bIsoPCropConc) CropIsoPVec(npptheoIso, pAiIso, pBiIso, pIsoSignal);
  if (bISOPReferenceAvailable && bISOPShowDifference && pIsoSignalReference)
    DifferenceToReference(pIsoSignal, pIsoSignalReference, npptheoIso, true);
  // Points marked -1 must not stretch the colour scale: values of 2, -1 and 5 give a range of 2 to
  // 5. If all points are marked, the starting values remain.
  ABiIsoMin = 1e10f;
  ABiIsoMax = -1e10f;
  for (int x = 1; x <= npptheoIso; ++x) {
    if (pIsoSignal[x] == -1.0f) continue;
    ABiIsoMin = std::min(ABiIsoMin, pIsoSignal[x]);
    ABiIsoMax = std::max(ABiIsoMax, pIsoSignal[x]);
  }

  pAiIsoV = Wrap(pAiIso, npptheoIso);
  pBiIsoV = Wrap(pBiIso, npptheoIso);
  pABiIsoCurve = new CCurve(pAiIsoV, pBiIsoV);
  // Without vectors there is no curve, and AddTwice later passes over the null pointer.
  if (pVAIsoTrajXP) pIsoTrajXPCurve = new CCurve(pVAIsoTrajXP, pVBIsoTrajXP);
  if (pVAIsoTraj) pIsoTrajCurve = new CCurve(pVAIsoTraj, pVBIsoTraj);
  pAIsoEQMV = Wrap(pAIsoEQM, nIsoEQMpoints);
  pBIsoEQMV = Wrap(pBIsoEQM, nIsoEQMpoints);
  pIsoEQMCurve = new CCurve(pAIsoEQMV, pBIsoEQMV);

  pISOPPlot = new CWINPlot();
  // A map attached to an experiment takes over that experiment's frame. Only left and right are
  // divided by xyExtentRatio; top and bottom are used as they are.
  const bool attached = AssociatedXPNumber >= 1;
  if (attached)
    pISOPPlot->SetFrame(AssociatedXPFrameTop, static_cast<int>(std::floor(AssociatedXPFrameLeft / xyExtentRatio)),
                        AssociatedXPFrameBottom,
                        static_cast<int>(std::floor(AssociatedXPFrameRight / xyExtentRatio)));
  else
    pISOPPlot->SetFrame(IsoFRAMEtop, IsoFRAMEleft, IsoFRAMEbottom, IsoFRAMEright);
  // The map has to be the first curve added, because the colour density and the symbol are set for
  // index 0 and the other curves count from 1.
  pISOPPlot->AddCurve(pABiIsoCurve);
  pISOPPlot->AddColorDensity(0, pIsoSignal, 1, npptheoIso, false);
  pISOPPlot->bWithColorDensityBar = true;
  pISOPPlot->ColorDensityBarXOffset = attached ? 10 : 50;
  if (bIsoPCropConc) {
    if (itc)
      pISOPPlot->SetColorDensityMinus1WhiteON();
    else
      pISOPPlot->SetColorDensityMinus1BlackON();
  } else {
    pISOPPlot->SetColorDensityMinus1BlackOFF();
  }
  pISOPPlot->AddColorDensityTicks();
  if (const char* cap = Caption(*this)) pISOPPlot->AddColorDensityBarCaption(0, -10, cap);
  pISOPPlot->AddColorDensityFixMinMax(ABiIsoMin, ABiIsoMax);
  if (itc) pISOPPlot->MakeColorDensityStartPurple(true);
  if (attached) {
    pISOPPlot->SetSymbol(0, SOLIDRECT2);
    pISOPPlot->DataMarkSize2 = XPdynamicDataMarkSize;
    pISOPPlot->AsymDataMarkSize2 = XPdynamicDataMarkSize;
    pISOPPlot->DataMarkSize = 5;
  } else {
    pISOPPlot->DataMarkSize = 5;
    pISOPPlot->SetSymbol(0, SOLIDSQUARE);
  }
  // A static member, so the value also applies to other plots. 1.5 times the mark size 5 is 7.5,
  // floored to 7.
  CWINPlot::ErrorBarCaption = static_cast<int>(std::floor(1.5 * 5));

  int next = 1;
  const bool equilibrium = bSEPickTrajectories;
  if (bISOPShowTrajXP) {
    if (picking) {
      if (bSEPickTrajectories && ppIsoTrajCurveFamilyXP)
        for (int f = 1; f <= ntrIsoPointFamilyXPSize; ++f)
          AddTwice(pISOPPlot, next, ppIsoTrajCurveFamilyXP[f], BOLDLINECIRCLES, 0x33FFCC, 0xFF0000);
      AddTwice(pISOPPlot, next, pIsoTrajXPCurveMarker, EXTRABOLDLINECIRCLES,
               equilibrium ? 0x0000FF : 0x33FFCC, 0xFF0000);
    } else {
      AddTwice(pISOPPlot, next, pIsoTrajXPCurve, BOLDLINECIRCLES, 0x33FFCC, 0xFF0000);
    }
  }
  // The curve is tested as well as the flag, because a failed sample clears the flag above while
  // the curve has still been made.
  if (bISOPUserMouseTraj || pIsoTrajCurve) {
    if (picking) {
      if (ppIsoTrajCurveFamily)
        for (int f = 1; f <= ntrIsoPointFamilySize; ++f)
          AddTwice(pISOPPlot, next, ppIsoTrajCurveFamily[f], BOLDLINECIRCLES, 0x000000, 0x33FFCC);
      AddTwice(pISOPPlot, next, pIsoTrajCurveMarker, EXTRABOLDLINECIRCLES,
               equilibrium ? 0xFF00FF : 0x33FFCC, 0x000000);
    } else {
      AddTwice(pISOPPlot, next, pIsoTrajCurve, BOLDLINECIRCLES, 0x000000, 0x33FFCC);
    }
  }
  pISOPPlot->AddCurve(pIsoEQMCurve);
  pISOPPlot->SetSymbol(next, DASH);
  pISOPPlot->SetCurveColor(next, 0x646464);
  ++next;
  for (int g = 1; g <= nGridLines; ++g) {
    pISOPPlot->AddCurve(ppCuGridlines[g]);
    pISOPPlot->SetSymbol(next, DASH);
    pISOPPlot->SetCurveColor(next, 0x969696);
    ++next;
  }
  pISOPPlot->SetRange(Amin, Amax, Bmin, Bmax);
  pISOPPlot->SetXLabel("log10([A])");
  pISOPPlot->SetYLabel("log10([B])");
  // The plot is recorded after the curves, range and labels are set; anything added later would
  // not be in this recording.
  pISOPPlot->MakeMetaFile();

  // Buttons survive DeleteIsoPPlot(false), so a redraw finds them and must not create a second
  // set.
  if (nISOPButtons == 0) ISOPSetupButtons(w);
  if (bISOPShowSpecies) {
    if (nISOPSpeciesButtons > 0 && !ppISOPSpeciesButtons) ISOPSetupSpeciesButtons(w);
    if (nNumberRelativeSignals > 0 && !ppISOPSpeciesSignalButtons) {
      nISOPSpeciesSignalButtons = nNumberRelativeSignals;
      ISOPSetupSpeciesSignalButtons(w);
    }
  }
  plat::backend().setCursor(plat::Cursor::Arrow);
  bShowISOPPlot = true;
  ToolsRepaint(w);
  if (bISOPUserMouseTraj) bISOPUserMouseTrajDoneOnce = true;
  ShowTrajectoryButtons(w);
  return bShowISOPPlot;
}

// Each group is freed as curve, vectors, arrays, and the pointers are set to null, so a second
// call finds nothing left. The grid arrays pAiIso, pBiIso and pIsoSignal are not freed here.
void CXConcPlaneIsotherm::DeleteIsoPPlot(bool bKillButtons) {
  Drop(pIsoTrajCurve);
  Drop(pVAIsoTraj);
  Drop(pVBIsoTraj);
  DropArray(pAIsoTraj);
  DropArray(pBIsoTraj);
  FreeMarker(pAIsoTrajMarker, pBIsoTrajMarker, pVAIsoTrajMarker, pVBIsoTrajMarker, pIsoTrajCurveMarker);
  Drop(pIsoTrajXPCurve);
  Drop(pVAIsoTrajXP);
  Drop(pVBIsoTrajXP);
  FreeMarker(pAIsoTrajXPMarker, pBIsoTrajXPMarker, pVAIsoTrajXPMarker, pVBIsoTrajXPMarker,
             pIsoTrajXPCurveMarker);
  FreeGridlines();
  FreeIsoTrajFamilyEnv();
  FreeIsoTrajFamilyXPEnv();
  Drop(pIsoEQMCurve);
  Drop(pAIsoEQMV);
  Drop(pBIsoEQMV);
  DropArray(pAIsoEQM);
  DropArray(pBIsoEQM);
  Drop(pABiIsoCurve);
  Drop(pAiIsoV);
  Drop(pBiIsoV);
  Drop(pISOPPlot);
  // What a redraw can reuse goes only when the explorer is given up: the buttons, template,
  // relative signals and trajectory data.
  if (bKillButtons) {
    DropArray(pAIsoTrajXP);
    DropArray(pBIsoTrajXP);
    ntrIsoPointsXP = 0;
    ISOPKillButtons();
    ISOPSpeciesKillButtons();
    ISOPSpeciesSignalKillButtons();
    FreeRelativeSignals();
    Drop(pIsoTemplateXP);
    FreeIsoTrajFamilyData();
    FreeIsoTrajFamilyXPData();
  }
  bShowISOPPlot = false;
}

// Works in place on elements 1 to n, so a second call would subtract the reference again. A point
// marked -1 on either side stays marked. For 5 against a reference of 7 the result is 2 if
// absolute, otherwise -2.
void DifferenceToReference(float* v, const float* ref, long n, bool absolute) {
  for (long x = 1; x <= n; ++x) {
    if (v[x] == -1.0f || ref[x] == -1.0f) {
      v[x] = -1.0f;
      continue;
    }
    v[x] = absolute ? std::fabs(v[x] - ref[x]) : v[x] - ref[x];
  }
}
