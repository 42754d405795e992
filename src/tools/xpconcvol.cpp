// The concentration-volume explorer: the template, the three-dimensional grid of the four
// slicing modes, the signal with the differential heats of the titration types, cropping, the
// stacked plot with one recording per plane, the plane slider and the hand-back.
#include "tools/xpconcvol.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/physconstants.h"
#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "kit/slider.h"
#include "kit/wincurve.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "speciation/relpop.h"
#include "tools/toolshell.h"
#include "tools/xpgenerate.h"

CXConcVolumeIsotherm* pMainConcVolumeIsotherm = nullptr;
bool bUserDoubleClickPassedThroughToTraj = false;

namespace {

// Marks a concentration of zero among logarithms, since zero has none. It is compared exactly, so
// it has to be handed on unchanged and not calculated with.
constexpr float kZero = 999999.0f;
// NaN counts as zero concentration too, so it does not spread into the linear values.
bool IsZero(float v) { return v == kZero || std::isnan(v); }
// Turns -6 into 1e-6, and the zero mark into 0.
double Lin(float logv) { return IsZero(logv) ? 0.0 : std::pow(10.0, logv); }

// Gives zeroed room for indices 1 to n. The former contents are lost, and a vector wrapped around
// the old array must not be used any more.
void Replace(float*& p, long n) {
  delete[] p;
  p = new float[n + 1]();
}

}  // namespace

// The numbers after the label are component indices, 0 for A, 1 for B and 2 for C: syringe, cell,
// second syringe component, second cell component, with -1 for none. "AC into B" is thus 0, 1, 2,
// -1. Types outside 1 to 14 give null, which callers have to test.
const ITCTitrationType* ITCTitrationTypeOf(int type) {
  static const ITCTitrationType kTypes[14] = {
      {"A into B", 0, 1, -1, -1},   {"B into A", 1, 0, -1, -1},   {"C into A", 2, 0, -1, -1},
      {"A into C", 0, 2, -1, -1},   {"B into C", 1, 2, -1, -1},   {"C into B", 2, 1, -1, -1},
      {"B into AC", 1, 0, -1, 2},   {"AC into B", 0, 1, 2, -1},   {"BC into AC", 1, 0, 2, 2},
      {"BC into A", 1, 0, 2, -1},   {"A into BC", 0, 1, -1, 2},   {"C into AB", 2, 0, -1, 1},
      {"AB into C", 0, 2, 1, -1},   {"A into BC", 0, 1, -1, 2},
  };
  return type >= 1 && type <= 14 ? &kTypes[type - 1] : nullptr;
}

// Divides the change of R to the next grid point along the titrant's axis by the change in linear
// concentration. If R rises from 2 to 5 while the titrant goes from 1e-6 to 3e-6, the result is
// 1.5e6. All arrays run from 1 to n * n * m.
void DifferentialHeats(int type, int n, int m, const float* logA, const float* logB, const float* logC,
                       const float* R, float r, float* out) {
  // The axes whose steps make the heat: a, b, c, or the two of a mixed titrant.
  int ax1 = -1, ax2 = -1;
  // Type 14 has a label in the table but no axis here. It returns like an unknown type and leaves
  // out untouched.
  switch (type) {
    case 1: case 4: case 11: ax1 = 0; break;
    case 2: case 5: case 7: ax1 = 1; break;
    case 3: case 6: case 12: ax1 = 2; break;
    case 8: ax1 = 0; ax2 = 2; break;
    case 9: case 10: ax1 = 1; ax2 = 2; break;
    case 13: ax1 = 0; ax2 = 1; break;
    default: return;
  }
  const long n2 = static_cast<long>(n) * n;
  // j runs fastest, then i, then the plane k. With n = 10, the point i = 2, j = 3 has index 13 in
  // plane 1 and 113 in plane 2. The grid loops of the class use the same order.
  auto idx = [&](int i, int j, int k) { return j + static_cast<long>(n) * (i - 1) + n2 * (k - 1); };
  const float* logs[3] = {logA, logB, logC};
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= m; ++k) {
        const long x = idx(i, j, k);
        // At the end of an axis a point is its own neighbour, which makes its step zero; the
        // second pass below replaces these values.
        const long nb[3] = {i < n ? idx(i + 1, j, k) : x, j < n ? idx(i, j + 1, k) : x, k < m ? idx(i, j, k + 1) : x};
        float dQ[3], dc[3];
        for (int a = 0; a < 3; ++a) {
          dQ[a] = R[nb[a]] - R[x];
          // A point with zero concentration gets a step of zero on that axis, so it is treated as
          // vanishing even if its neighbour is not zero.
          dc[a] = IsZero(logs[a][x]) ? 0.0f : static_cast<float>(Lin(logs[a][nb[a]]) - Lin(logs[a][x]));
        }
        float value;
        bool vanish;
        if (ax2 < 0) {
          vanish = dc[ax1] == 0;
          value = vanish ? 0.0f : dQ[ax1] / dc[ax1];
        } else {
          // For a mixed titrant both axes are joined as a root of squares, the second weighted by
          // r. With r = 1, heat steps 3 and 4 and concentration steps 1 and 2 this is sqrt(25 /
          // 5), about 2.24. The result has no sign.
          vanish = dc[ax1] == 0 && r * dc[ax2] == 0;
          const float den = dc[ax1] * dc[ax1] + r * r * dc[ax2] * dc[ax2];
          value = vanish ? 0.0f : std::sqrt((dQ[ax1] * dQ[ax1] + r * r * dQ[ax2] * dQ[ax2]) / den);
        }
        // A vanishing step takes the preceding point's value; the first point has none: 0.
        out[x] = vanish ? (x > 1 ? out[x - 1] : 0.0f) : value;
      }
  // The last point of each axis copies the one before it. At an edge shared by several axes the
  // last test wins, so k goes before j and j before i. The loops run upwards, so the source is
  // already final; an axis of one point is left alone.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= m; ++k) {
        const long x = idx(i, j, k);
        if (i == n && n > 1) out[x] = out[idx(i - 1, j, k)];
        if (j == n && n > 1) out[x] = out[idx(i, j - 1, k)];
        if (k == m && m > 1) out[x] = out[idx(i, j, k - 1)];
      }
}

CXConcVolumeIsotherm::CXConcVolumeIsotherm() {
  bis3d = true;
  ISOPSpeciesName[0] = '\0';
}

CXConcVolumeIsotherm::~CXConcVolumeIsotherm() {
  // With true this also releases the template, the buttons and the volume arrays. pCiIso is not
  // among them, so it is deleted separately.
  DeleteIsoPPlot3d(true);
  delete[] pCiIso;
  pCiIso = nullptr;
  delete pITCSelectionButtons;
  pITCSelectionButtons = nullptr;
}

// The branches test xp but change the template, and the first match decides. AddXpTemplate has to
// leave a template behind, because t is used without a test.
int CXConcVolumeIsotherm::SetupXConcVolumeIsothermGivenData(ZEZIWindow* w, CExperiment* xp, bool withoutput) {
  AddXpTemplate(xp);
  CExperiment* t = pIsoTemplateXP;
  bSEPickTrajectories = bSVPickTrajectories = bISOPShowSpecies = false;
  const char* note = nullptr;
  if (xp->DataType == GILBERTPOPISO) {
    t->DataType = SWISOTHERMDATA;
    note = "EPT not implemented for 3 component systems - showing sw instead";
  } else if (xp->DataType == PPOPISOTHERM) {
    bISOPShowSpecies = true;
    t->DataType = SWISOTHERMDATA;
    note = "showing sw signal in addition to species";
  } else if (xp->ExperimentType == MULTISEDEQ && xp->DataType == ABSORBANCE) {
    DummyScansLike(t, xp);
    t->DataType = MWISOTHERMDATA;
    t->ExperimentType = ISOTHERM;
    bSEPickTrajectories = true;
    note = "showing Mw signal in addition to species";
  } else if (xp->ExperimentType == SEDVELOCITY && xp->DataType == ABSORBANCE) {
    bSVPickTrajectories = true;
    t->DataType = SWISOTHERMDATA;
    t->ExperimentType = ISOTHERM;
    note = "showing sw signal in addition to species";
  } else if (xp->DataType == TITRATION && xp->ExperimentType == ITC) {
    bISOPShowSpecies = true;
    if (const ITCTitrationType* tt = ITCTitrationTypeOf(SimITCtype); tt && SimITCtype <= 13)
      std::snprintf(ISOPSpeciesName, 1000, "partial dQ/dc tit %s", tt->label);
    // Preselects the first relative signal, the row from which CalculateIsoPVec3d derives the
    // heats.
    nISOPSpeciesSignalNumber = 1;
    bISOPCropWasDoneOnce = false;
    if (!bHetABCTriple && !bHetABC_comp)
      note = "ITC titration 3d isotherm for 3 component systems not yet fully implemented (need more SIMITCtypes)";
  }
  if (withoutput && note) plat::MessageBox(note, "", plat::MB_OK);
  // Has to be cleared before the drawing below, or RecalculateISOPPlot3d would sample an earlier
  // trajectory.
  bISOPUserMouseTraj = false;
  if (withoutput) {
    // The order matters: this call allocates the plot and arrays that RecalculateISOPPlot3d fills,
    // and the latter returns false without them.
    MakeISOPPlot3d(w);
    RecalculateISOPPlot3d(w, true);
  }
  return 1;
}

void CXConcVolumeIsotherm::SetFrame(int top, int left, int bottom, int right) {
  IsoFRAMEtop = top;
  IsoFRAMEleft = left;
  IsoFRAMEbottom = bottom;
  IsoFRAMEright = right;
  // An existing plot takes the new frame at once. The slider keeps its place until SetupSlider
  // computes it again from the frame.
  if (pISOPPlot3d) pISOPPlot3d->SetFrame(top, left, bottom, right);
}

// Prepares arrays, plot, slider and buttons but calculates no signal and records no plane;
// RecalculateISOPPlot3d has to follow.
bool CXConcVolumeIsotherm::MakeISOPPlot3d(ZEZIWindow* w) {
  // This also deletes the slider, so SetupSlider must come after it.
  if (bShowISOPPlot || pISOPPlot3d) DeleteIsoPPlot3d(false);
  SetupSlider(w);
  SetupSelectionButtons(w);
  const int n = npp1dIso, m = npp1dIsoC;
  // With n = 40 and m = 20 a plane has 1600 points and the volume 32000.
  npptheoIso = n * n;
  npptheoIso3d = static_cast<long>(npptheoIso) * m;
  // The four isoComp arrays span the whole volume. pAiIso, pBiIso and pIsoSignal hold one plane,
  // and pCiIso one value for each plane.
  Replace(pAisoComp, npptheoIso3d);
  Replace(pBisoComp, npptheoIso3d);
  Replace(pCisoComp, npptheoIso3d);
  Replace(pSigisoComp, npptheoIso3d);
  Replace(pAiIso, npptheoIso);
  Replace(pBiIso, npptheoIso);
  Replace(pIsoSignal, npptheoIso);
  Replace(pCiIso, m);
  const float Amin = IsoLogConcScale - IsoPlotrangeA, Amax = IsoLogConcScale + IsoPlotrangeA;
  const float Bmin = IsoLogConcScale - IsoPlotrangeB, Bmax = IsoLogConcScale + IsoPlotrangeB;
  // The coordinates are the same in each plane, so one set is enough. The step divides by n - 1,
  // so n must be at least 2.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      pAiIso[j + n * (i - 1)] = Amin + (i - 1) * (Amax - Amin) / (n - 1);
      pBiIso[j + n * (i - 1)] = Bmin + (j - 1) * (Bmax - Bmin) / (n - 1);
    }
  // These are replaced at once below, hence no reset to null. Former vectors must go because
  // Replace has deleted the arrays they were wrapped around.
  delete pABiIsoCurve;
  delete pAiIsoV;
  delete pBiIsoV;
  pAiIsoV = new CVector();
  pAiIsoV->UseNRCArray(pAiIso, static_cast<unsigned>(npptheoIso), 1);
  pBiIsoV = new CVector();
  pBiIsoV->UseNRCArray(pBiIso, static_cast<unsigned>(npptheoIso), 1);
  pABiIsoCurve = new CCurve(pAiIsoV, pBiIsoV);
  pISOPPlot3d = new CWINPlot3d();
  pISOPPlot3d->SetFrame(IsoFRAMEtop, IsoFRAMEleft, IsoFRAMEbottom, IsoFRAMEright);
  pISOPPlot3d->SetBackgroundWhite(false);
  pISOPPlot3d->AllocateAllMetaFiles(m);
  fnpp1dIsoC = static_cast<float>(m);
  // Starts near the middle plane: 20 planes give 11. A single plane would give 2, which the next
  // line brings back to 1.
  currentHMetaFilenumber = static_cast<int>(std::floor(0.5 * m + 0.5)) + 1;
  if (currentHMetaFilenumber > m) currentHMetaFilenumber = m;
  pISOPPlot3d->AddCurve(pABiIsoCurve);
  // The plot gets pIsoSignal once, here. RecalculateISOPPlot3d then refills this same array before
  // it records each plane, so the array must not be reallocated in between.
  pISOPPlot3d->AddColorDensity(0, pIsoSignal, 1, npptheoIso, false);
  pISOPPlot3d->bWithColorDensityBar = true;
  pISOPPlot3d->ColorDensityBarXOffset = 50;
  const bool itc = pIsoTemplateXP && pIsoTemplateXP->ExperimentType == ITC;
  if (itc)
    pISOPPlot3d->SetColorDensityMinus1WhiteON();
  else
    pISOPPlot3d->SetColorDensityMinus1BlackON();
  pISOPPlot3d->AddColorDensityTicks();
  pISOPPlot3d->AddColorDensityBarCaption(0, -10, ISOPSpeciesName);
  if (itc) pISOPPlot3d->MakeColorDensityStartPurple(true);
  if (SymbolSize3d >= 0) pISOPPlot3d->DataMarkSize = SymbolSize3d;
  CWINPlot::ErrorBarCaption = static_cast<int>(std::floor(1.5 * pISOPPlot3d->DataMarkSize));
  pISOPPlot3d->SetSymbol(0, SOLIDSQUARE);
  // Has to be set before the buttons are created on the next line.
  if (IsITCTemplate()) bISOPButtonDontShowFirstForITC = true;
  if (nISOPButtons == 0) ISOPSetupButtons(w);
  if (bISOPShowSpecies) {
    if (nISOPSpeciesButtons > 0 && !ppISOPSpeciesButtons) ISOPSetupSpeciesButtons(w);
    if (nNumberRelativeSignals > 0 && !ppISOPSpeciesSignalButtons) {
      nISOPSpeciesSignalButtons = nNumberRelativeSignals;
      ISOPSetupSpeciesSignalButtons(w);
    }
  }
  bShowISOPPlot = true;
  return true;
}

namespace {

// The caption of the colour bar outside the species view; null: leave it.
const char* Caption3d(const CExperiment* t, std::string& buf) {
  if (!t) return "";
  switch (t->ExperimentType) {
    case SEDVELOCITY: return "sw";
    case DLS: case SEDEQUILIBRIUM: case MULTISEDEQ: return "Mw";
    case ISOTHERM:
      switch (t->DataType) {
        case SWISOTHERMDATA: case PPOPISOTHERM: return "sw";
        case MWISOTHERMDATA: return "Mw";
        case GILBERTSWFASTISO: case GILBERTPOPISO: return "sfast";
        case SWCOMPLEXISOTHERM: return "sw fast";
        case SWLIMITSISOTHERM: return "sw limits";
        case SIGFRACTCOMPLEXISOTHERM: return "signal fraction fast";
        default: return "";
      }
    case ITC: {
      const ITCTitrationType* tt = SimITCtype <= 13 ? ITCTitrationTypeOf(SimITCtype) : nullptr;
      // Null makes the caller keep the caption already set. This happens for type 14 and for
      // unknown types.
      if (!tt) return nullptr;
      // The text is put together in the caller's buffer, because the returned pointer is used
      // after this function has ended.
      buf = std::string("tot dQ/dc tit ") + tt->label;
      return buf.c_str();
    }
    case SURFBIND: case SPRSOLCOMP: return "RU";
    case SPECTROSCOPY: return "signal";
    case ANISOTROPY: return "anisotropy";
    default: return "";
  }
}

}  // namespace

bool CXConcVolumeIsotherm::RecalculateISOPPlot3d(ZEZIWindow* w, bool recalcall) {
  // Both are made by MakeISOPPlot3d; without them there is nothing to fill or record.
  if (!pISOPPlot3d || !pCiIso) return false;
  plat::backend().setCursor(plat::Cursor::Wait);
  const int n = npp1dIso, m = npp1dIsoC;
  const float Amin = IsoLogConcScale - IsoPlotrangeA, Amax = IsoLogConcScale + IsoPlotrangeA;
  const float Bmin = IsoLogConcScale - IsoPlotrangeB, Bmax = IsoLogConcScale + IsoPlotrangeB;
  bfirstCvalueZero = false;
  const bool itc = IsITCTemplate();
  // Limits of the plane parameter as logarithms. For the ratio modes they lie around a ratio of 1,
  // so a range of 2 means 0.01 to 100.
  float lo = -IsoPlotrangeC, hi = IsoPlotrangeC;
  const char* ylabel = "log10([B])";
  std::string pname, unit;
  float factor = 1.0f;
  if (bCisConstant) {
    // A constant [C] is a concentration and not a ratio, so it is centred on IsoLogConcScale. The
    // factor of 1e6 turns molar into uM for the slider.
    lo = IsoLogConcScale - IsoPlotrangeC;
    hi = IsoLogConcScale + IsoPlotrangeC;
    pname = "[C]";
    unit = "uM";
    factor = 1e6f;
    // Types 1 and 2 involve only A and B, so their first plane is given no C at all. In the
    // [B]/[A] mode the same is done with B for types 3 and 4, which involve only A and C.
    bfirstCvalueZero = itc && (SimITCtype == 1 || SimITCtype == 2);
  } else if (bCRatioAisConstant || bCRatioBisConstant) {
    pname = bCRatioAisConstant ? "[C]/[A] ratio" : "[C]/[B] ratio";
    bfirstCvalueZero = itc && (SimITCtype == 1 || SimITCtype == 2);
  } else {
    pname = "[B]/[A] ratio";
    ylabel = "log10([C])";
    bfirstCvalueZero = itc && (SimITCtype == 3 || SimITCtype == 4);
  }
  // Spaces the planes evenly in the logarithm: -2 to 2 with five planes gives -2, -1, 0, 1, 2. A
  // single plane gets lo without a division by zero.
  for (int k = 1; k <= m; ++k) pCiIso[k] = lo + (k - 1) * (hi - lo) / (m > 1 ? m - 1 : 1);
  IsoPAmin = Amin;
  IsoPAmax = Amax;
  IsoPBmin = Bmin;
  IsoPBmax = Bmax;
  pISOPPlot3d->SetRange(Amin, Amax, Bmin, Bmax);
  pISOPPlot3d->SetXLabel("log10([A])");
  pISOPPlot3d->SetYLabel(ylabel);
  if (pSlider) {
    pSlider->SetParamAndUnitName(pname.data(), unit.data(), factor);
    pSlider->SetMinMaxValues(lo, hi, true);
    pSlider->SetDiscreteValueArray(m, pCiIso, false);
  }
  if (bfirstCvalueZero) {
    if (pSlider) pSlider->FirstValueZero();
    // Not a logarithm here: read as one, 0 would mean 1. Code that uses pCiIso therefore has to
    // check bfirstCvalueZero for plane 1 first.
    pCiIso[1] = 0;
    currentHMetaFilenumber = 1;
    if (pSlider) pSlider->SetSliderFraction(0);
  } else if (pSlider) {
    // Plane 11 of 21 puts the slider at 0.5.
    pSlider->SetSliderFraction((currentHMetaFilenumber - 1) / (fnpp1dIsoC > 1 ? fnpp1dIsoC - 1 : 1));
  }
  if (pSlider) pSlider->DrawScreenSliderMetaFile();
  const long n2 = static_cast<long>(n) * n;
  // Without recalcall the signals in pSigisoComp are used as they stand, and only cropping,
  // difference, colour scale and recordings are done again.
  if (recalcall) {
    // The plane's own coordinates follow the current ranges too (the curve of every plane).
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        pAiIso[j + n * (i - 1)] = Amin + (i - 1) * (Amax - Amin) / (n - 1);
        pBiIso[j + n * (i - 1)] = Bmin + (j - 1) * (Bmax - Bmin) / (n - 1);
      }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= m; ++k) {
          const long x = j + static_cast<long>(n) * (i - 1) + n2 * (k - 1);
          const float la = Amin + (i - 1) * (Amax - Amin) / (n - 1);
          const float lv = Bmin + (j - 1) * (Bmax - Bmin) / (n - 1);
          // The component set by the plane: C, or B in the [B]/[A] mode, where C lies on the
          // vertical axis instead.
          const float third = (k == 1 && bfirstCvalueZero) ? kZero : CalculateCmolarFromAandBmolar(la, lv, k, true);
          pAisoComp[x] = la;
          if (bARatioBisConstant) {
            pCisoComp[x] = lv;
            pBisoComp[x] = third;
          } else {
            pBisoComp[x] = lv;
            pCisoComp[x] = third;
          }
          pSigisoComp[x] = static_cast<float>(k);
        }
    CalculateIsoPVec3d(w, npptheoIso3d, pAisoComp, pBisoComp, pCisoComp, pSigisoComp);
  }
  // Cropping overwrites signals with -1 and does not bring any back, so wider limits take effect
  // only after a call with recalcall set.
  if (bIsoPCropConc) CropIsoPVec3d(npptheoIso3d, pAisoComp, pBisoComp, pCisoComp, pSigisoComp);
  if (bISOPReferenceAvailable && bISOPShowDifference && pIsoSignalReference)
    DifferenceToReference(pSigisoComp, pIsoSignalReference, npptheoIso3d, false);
  // One range is taken over all planes, so a colour means the same signal wherever the slider
  // stands.
  ABCiIsoMin = 1e10f;
  ABCiIsoMax = -1e10f;
  for (long x = 1; x <= npptheoIso3d; ++x) {
    if (pSigisoComp[x] == -1.0f) continue;
    ABCiIsoMin = std::min(ABCiIsoMin, pSigisoComp[x]);
    ABCiIsoMax = std::max(ABCiIsoMax, pSigisoComp[x]);
  }
  pISOPPlot3d->AddColorDensityFixMinMax(ABCiIsoMin, ABCiIsoMax);
  std::string buf;
  if (bISOPShowSpecies)
    pISOPPlot3d->AddColorDensityBarCaption(0, -10, ISOPSpeciesName);
  else if (const char* cap = Caption3d(pIsoTemplateXP, buf))
    pISOPPlot3d->AddColorDensityBarCaption(0, -10, cap);
  for (int k = 1; k <= m; ++k) {
    // Plane k starts after n2 * (k - 1) points of the volume. Its signals go into the array that
    // the plot was given, and then the plane is recorded.
    for (long x = 1; x <= n2; ++x) pIsoSignal[x] = pSigisoComp[x + n2 * (k - 1)];
    pISOPPlot3d->MakeMetaFile(k);
  }
  if (bISOPUserMouseTraj) MakeMouseTraj(w);
  plat::backend().setCursor(plat::Cursor::Arrow);
  ToolsRepaint(w);
  return true;
}

// Takes logarithmic concentrations and writes nmax signals. There are three ways: the species
// view, the heats of a titration, and for the rest a simulation. Where it returns early, out keeps
// what it held.
void CXConcVolumeIsotherm::CalculateIsoPVec3d(ZEZIWindow* w, long nmax, float* pAi, float* pBi, float* pCi,
                                              float* out) {
  if (!pIsoTemplateXP || nmax < 1) return;
  std::vector<float> cA(nmax + 1), cB(nmax + 1), cC(nmax + 1);
  for (long i = 1; i <= nmax; ++i) {
    cA[i] = static_cast<float>(Lin(pAi[i]));
    cB[i] = static_cast<float>(Lin(pBi[i]));
    cC[i] = static_cast<float>(Lin(pCi[i]));
  }
  // The simulation works on a copy of the parameters that is deleted on return, so the template
  // does not receive the dummy data.
  auto T = std::make_unique<CExperiment>();
  CopyXpParametersButNoDataNoPlots(pIsoTemplateXP, T.get());
  const CExperiment* tp = pIsoTemplateXP;
  const DATATYPE d = tp->DataType;
  const bool itc = IsITCTemplate();
  const int n = npp1dIso, m = npp1dIsoC;
  // The heats are differences between neighbouring grid points, so they make sense for the
  // complete grid only. For another number of points heats does nothing.
  const bool wholeGrid = nmax == static_cast<long>(n) * n * m;
  auto heats = [&](int row) {
    if (wholeGrid)
      DifferentialHeats(SimITCtype, n, m, pAi, pBi, pCi, ppRelativeSignalMat[row], SimITCmixsyringeratio, out);
  };
  // The three complex-isotherm types are excluded here, so they are simulated further down even
  // when the species view is on.
  if (bISOPShowSpecies && d != SWCOMPLEXISOTHERM && d != SWLIMITSISOTHERM && d != SIGFRACTCOMPLEXISOTHERM) {
    const bool gilbert = tp->ExperimentType == ISOTHERM && (d == GILBERTPOPISO || d == GILBERTSWFASTISO);
    if (gilbert) {
      plat::MessageBox("EPT not implemented", "error", plat::MB_OK);
    } else {
      // ToolsSpeciesRelPop gets its input through globals that point into the local vectors. They
      // are reset right after the call, because the vectors vanish when this method returns.
      bPiggyBackForNamesAndPercentOnly = true;
      iExternalRelPopInputnmax = static_cast<int>(nmax);
      pExternalRelPopInputpAiconc = cA.data();
      pExternalRelPopInputpBiconc = cB.data();
      pExternalRelPopInputpCiconc = cC.data();
      ToolsSpeciesRelPop(w, true);
      bPiggyBackForNamesAndPercentOnly = false;
      pExternalRelPopInputpAiconc = pExternalRelPopInputpBiconc = pExternalRelPopInputpCiconc = nullptr;
    }
    if (iExternRelPopnspec != nISOPSpeciesButtons) {
      ISOPSpeciesKillButtons();
      nISOPSpeciesButtons = iExternRelPopnspec;
      ISOPSetupSpeciesButtons(w);
    }
    if ((d == SURFCOMPISOTHERM && tp->ExperimentType == SPRSOLCOMP) || gilbert) {
      ISOPSpeciesSignalKillButtons();
      nISOPSpeciesSignalNumber = 0;
    } else if (SpeciesRelativeSignals3d(T.get(), nmax, pAi, pBi, pCi, true) > 0 &&
               nNumberRelativeSignals != nISOPSpeciesSignalButtons) {
      // Read before the buttons are removed. If a signal was selected, the choice moves to the
      // first one, because the old number might exceed the new count.
      const bool selected = nISOPSpeciesSignalNumber > 0;
      ISOPSpeciesSignalKillButtons();
      nISOPSpeciesSignalButtons = nNumberRelativeSignals;
      if (selected) nISOPSpeciesSignalNumber = 1;
      ISOPSetupSpeciesSignalButtons(w);
    }
    // Zero remains if the selected species has no row or the number of calculated values does not
    // match nmax.
    for (long i = 1; i <= nmax; ++i) out[i] = 0;
    if (nISOPSpeciesNumber != 0 && iExternRelPopnvals == nmax && nISOPSpeciesNumber <= iExternRelPopnspec &&
        ppExternRelPopspeciespercentconcmat)
      for (long i = 1; i <= nmax; ++i) out[i] = ppExternRelPopspeciespercentconcmat[nISOPSpeciesNumber][i];
    // A titration without any selection would show only zeros, so the first signal is taken.
    if (itc && nISOPSpeciesSignalNumber == 0 && nISOPSpeciesNumber == 0) nISOPSpeciesSignalNumber = 1;
    // The selected row itself must exist, not only as many buttons.
    if (nISOPSpeciesSignalNumber != 0 && nidatRelativeSignals == nmax &&
        nISOPSpeciesSignalNumber <= nNumberRelativeSignals && ppRelativeSignalMat) {
      // A selected signal overwrites the species percentages written above. For a titration its
      // row is first turned into heats.
      if (itc)
        heats(nISOPSpeciesSignalNumber);
      else
        for (long i = 1; i <= nmax; ++i) out[i] = ppRelativeSignalMat[nISOPSpeciesSignalNumber][i];
    }
    return;
  }
  if (itc) {
    for (long i = 1; i <= nmax; ++i) out[i] = 0;
    if (SpeciesRelativeSignals3d(T.get(), nmax, pAi, pBi, pCi, true) >= 1 && nidatRelativeSignals == nmax) heats(1);
    return;
  }
  const int nf = tp->NFILES >= 1 ? tp->NFILES : 1;
  if (!T->CreateDummyDataStructures(nf, nmax, cA.data(), cB.data(), cC.data())) return;
  // A global that is off only during the run. A return placed between here and the line that sets
  // it again would leave it off for the rest of the program.
  bSimulationOutput = false;
  T->bIsActive = true;
  T->RunSedimentation(w);
  bSimulationOutput = true;
  // The signal is the fitted curve of the first data set; without it out is not written.
  if (T->ppAFit && T->ppAFit[1])
    for (long i = 1; i <= nmax; ++i) out[i] = T->ppAFit[1][i];
}

// Asks for the limits in turn and returns false at the first cancelled prompt. Values accepted
// before that stay changed.
bool CXConcVolumeIsotherm::GetISOPPlotCroppingInput3d(ZEZIWindow*) {
  auto ask = [](NumberPrompt row, float* v, const char* prompt) {
    // The prompt works on a copy, so a cancelled entry leaves the old limit in place.
    float x = *v;
    if (!AskNumber(row, &x, *v, true, prompt, "")) return false;
    *v = x;
    return true;
  };
  if (bISOPCropWasDoneOnce && plat::MessageBox("same limits as previously?", "", plat::MB_YESNO) == plat::IDYES)
    return true;
  const CExperiment* t = pIsoTemplateXP;
  const bool spr = t && t->DataType == SURFCOMPISOTHERM && t->ExperimentType == SPRSOLCOMP;
  auto stocks = [&] {
    return ask(NumberPrompt::StockMassConcentration, &PPCropAMaxMgml, "highest (stock) mg/ml conc of A") &&
           ask(NumberPrompt::StockMassConcentration, &PPCropBMaxMgml, "highest (stock) mg/ml conc of B") &&
           ask(NumberPrompt::StockMassConcentration, &PPCropCMaxMgml, "highest (stock) mg/ml conc of C");
  };
  if (spr) {
    // Zero extinction coefficients make the signal in CropIsoPVec3d zero, which lies within the
    // limits of 1e10. The stock concentrations and the mixing test thus decide alone.
    PPCropAMinMgml = PPCropBMinMgml = PPCropCMinMgml = 0;
    PPCropMinSig = -1e10f;
    PPCropMaxSig = 1e10f;
    PPExtA = PPExtB = PPExtC = 0;
    if (!stocks()) return false;
  } else if (IsITCTemplate()) {
    const float V = t->ITCcellvolume;
    float v = SimITCtotinjfraction * V;
    // Only the first time is a volume proposed from the cell size, such as 300 for a cell of 1400
    // or 40 for one of 200. Other sizes keep the present fraction, and the user can change the
    // proposal at the prompt.
    if (bXPSimStandardParams && !bISOPCropWasDoneOnce) {
      if (V > 1300 && V < 1500) v = 300;
      else if (V > 900 && V < 1100) v = 100;
      else if (V > 195 && V < 250) v = 40;
      else if (V > 180 && V < 195) v = 50;
    }
    if (bXPSimStandardParams) {
      if (!ask(NumberPrompt::Microlitres, &v, "maximum tot injection volume")) return false;
      // Kept as a fraction of the cell volume: 300 in 1400 is about 0.21.
      if (V > 0) SimITCtotinjfraction = v / V;
    }
    if (!stocks()) return false;
  } else {
    if (!ask(NumberPrompt::MassConcentration, &PPCropAMinMgml, "lowest desired mg/ml conc of A") ||
        !ask(NumberPrompt::MassConcentration, &PPCropBMinMgml, "lowest desired mg/ml conc of B") ||
        !ask(NumberPrompt::MassConcentration, &PPCropCMinMgml, "lowest desired mg/ml conc of C") || !stocks() ||
        !ask(NumberPrompt::Signal, &PPCropMinSig, "minimum signal") || !ask(NumberPrompt::Signal, &PPCropMaxSig, "maximum signal"))
      return false;
    // Pathlength and extinction coefficients come from the template if there is one; the user is
    // asked only without it.
    if (t) {
      PPPathlength = t->Pathlength;
      PPExtA = t->xExtinctionCoeffA;
      PPExtB = t->xExtinctionCoeffB;
      PPExtC = t->xExtinctionCoeffC;
    } else if (!ask(NumberPrompt::ExtinctionCoefficient, &PPExtA, "molar extinction coefficient of A ") ||
               !ask(NumberPrompt::ExtinctionCoefficient, &PPExtB, "molar extinction coefficient of B") ||
               !ask(NumberPrompt::ExtinctionCoefficient, &PPExtC, "molar extinction coefficient of C ") || !ask(NumberPrompt::Pathlength, &PPPathlength, "optical pathlength")) {
      return false;
    }
    bCropMinSet = true;
  }
  // Reached only when every prompt was accepted, so a cancelled first entry is not offered as the
  // previous limits.
  bISOPCropWasDoneOnce = true;
  return true;
}

// Marks each point that could not be prepared from the stocks or lies outside the limits with -1.
// Signals of the other points are not touched.
void CXConcVolumeIsotherm::CropIsoPVec3d(long nmax, float* pAi, float* pBi, float* pCi, float* out) {
  const bool itc = IsITCTemplate();
  for (long x = 1; x <= nmax; ++x) {
    const double a = Lin(pAi[x]), b = Lin(pBi[x]), c = Lin(pCi[x]);
    // Molar concentration times molar mass gives mg/ml: 1e-6 M at a mass of 50000 is 0.05.
    const float wA = static_cast<float>(a * AssocMassA), wB = static_cast<float>(b * AssocMassB),
                wC = static_cast<float>(c * AssocMassC);
    bool keep;
    if (itc) {
      const float V = pIsoTemplateXP->ITCcellvolume;
      float vA = 0, vB = 0, vC = 0, vbuf = 0;
      // The stock limits are tested first, so the mixing test runs only for points that no stock
      // is too dilute for.
      keep = wA <= PPCropAMaxMgml && wB <= PPCropBMaxMgml && wC <= PPCropCMaxMgml &&
             IsoMixABCFromStock3d(wA, wB, wC, PPCropAMaxMgml, PPCropBMaxMgml, PPCropCMaxMgml, V, &vA, &vB, &vC, &vbuf);
      // The volume needed from the syringe must not exceed what is injected in total. With a cell
      // of 200 and a fraction of 0.2 that is 40, so a point that needs 45 is cropped. This applies
      // to types 1 and 2.
      const float inj = SimITCtotinjfraction * V;
      if (keep && ((SimITCtype == 1 && inj < vA) || (SimITCtype == 2 && inj < vB))) keep = false;
    } else {
      // Absorbance as the sum over the components: 1e-5 M with a coefficient of 50000 and a
      // pathlength of 1.2 adds 0.6.
      const double sig = (a * PPExtA + b * PPExtB + c * PPExtC) * PPPathlength;
      keep = wA >= PPCropAMinMgml && wA <= PPCropAMaxMgml && wB >= PPCropBMinMgml && wB <= PPCropBMaxMgml &&
             wC >= PPCropCMinMgml && wC <= PPCropCMaxMgml &&
             IsoMixABCFromStock3d(wA, wB, wC, PPCropAMaxMgml, PPCropBMaxMgml, PPCropCMaxMgml, PPSampleVolume,
                                  nullptr, nullptr, nullptr, nullptr) &&
             sig >= PPCropMinSig && sig <= PPCropMaxSig;
    }
    if (!keep) out[x] = -1;
  }
}

// Gives the concentration set by plane cparam, in the same form as the inputs: logarithms if
// babinlog is set, otherwise molar. In the [B]/[A] mode the result is B, not C. cparam counts from
// 1 and is not checked against the number of planes.
float CXConcVolumeIsotherm::CalculateCmolarFromAandBmolar(float ainp, float binp, int cparam, bool babinlog) {
  if (bfirstCvalueZero && cparam == 1) return babinlog ? kZero : 0.0f;
  // pCiIso holds a logarithm. A value of 0.301 is a ratio of 2, so 1e-6 M of A gives 2e-6 M.
  const double p = std::pow(10.0, pCiIso[cparam]);
  const double a = babinlog ? Lin(ainp) : ainp, b = babinlog ? Lin(binp) : binp;
  double r;
  if (bCRatioAisConstant || bARatioBisConstant)
    r = p * a;
  else if (bCRatioBisConstant)
    r = p * b;
  else
    r = p;
  if (!babinlog) return static_cast<float>(r);
  return r > 0 ? static_cast<float>(std::log10(r)) : kZero;
}

// Turns a position in the plot into three molar concentrations. In plane value 1 of the [C]/[A]
// mode, x = -6 and y = -5 give A = 1e-6, B = 1e-5 and C = 1e-5. Output pointers may be null.
void CXConcVolumeIsotherm::CalculateABCmolarFromXandY(float x, float y, int icparam, float* pA, float* pB, float* pC) {
  const double p = (icparam == 1 && bfirstCvalueZero) || !pCiIso ? 0.0 : std::pow(10.0, pCiIso[icparam]);
  const double a = std::pow(10.0, x), v = std::pow(10.0, y);
  double A = a, B = v, C = p;
  if (bCRatioAisConstant) C = p * a;
  else if (bCRatioBisConstant) C = p * v;
  else if (bARatioBisConstant) {
    B = p * a;
    C = v;
  }
  if (pA) *pA = static_cast<float>(A);
  if (pB) *pB = static_cast<float>(B);
  if (pC) *pC = static_cast<float>(C);
}

// Moves a click to the nearest grid point and returns the concentrations and signal of that point,
// not of the click itself. Without a grid the outputs stay unwritten.
void CXConcVolumeIsotherm::CalculateDiscreteABCmolarFromXandY(float xclick, float yclick, int icparam, float* pA,
                                                              float* pB, float* pC, float* pSig) {
  if (!pAiIso || !pBiIso) return;
  float A = 0, B = 0, C = 0;
  CalculateABCmolarFromXandY(xclick, yclick, icparam, &A, &B, &C);
  const float la = std::log10(A), lv = std::log10(bARatioBisConstant ? C : B);
  const int n = npp1dIso;
  int bi = 1, bj = 1;
  float best = 1e10f;
  // A is the same for all j, so the first point of each group of n is enough; the search for the
  // vertical axis likewise needs only the first n entries. A click outside the range ends at the
  // edge.
  for (int i = 1; i <= n; ++i)
    if (std::fabs(la - pAiIso[1 + n * (i - 1)]) < best) {
      best = std::fabs(la - pAiIso[1 + n * (i - 1)]);
      bi = i;
    }
  best = 1e10f;
  for (int j = 1; j <= n; ++j)
    if (std::fabs(lv - pBiIso[j]) < best) {
      best = std::fabs(lv - pBiIso[j]);
      bj = j;
    }
  const int x = bj + n * (bi - 1);
  const float a = static_cast<float>(std::pow(10.0, pAiIso[x])), v = static_cast<float>(std::pow(10.0, pBiIso[x]));
  // The signal is read from the volume, n * n points further on for each plane, and not from
  // pIsoSignal, which holds the plane recorded last.
  if (pSig && pSigisoComp) *pSig = pSigisoComp[x + static_cast<long>(n) * n * (icparam - 1)];
  const float third = CalculateCmolarFromAandBmolar(a, v, icparam, false);
  if (pA) *pA = a;
  if (pB) *pB = bARatioBisConstant ? third : v;
  if (pC) *pC = bARatioBisConstant ? v : third;
}

void CXConcVolumeIsotherm::ReturnSimulationConcs(ZEZIWindow* w, bool bmakeconcvecs) {
  if (!bISOPUserMouseTraj) return;
  const int N = ISOPUserMouseNSamples;
  float* v[3] = {vector(1, N), vector(1, N), vector(1, N)};
  // The tiny concentration of 1e-10 is what the caller receives when bmakeconcvecs is false.
  for (int s = 1; s <= N; ++s) v[0][s] = v[1][s] = v[2][s] = 1e-10f;
  if (bmakeconcvecs)
    for (int s = 1; s <= N; ++s) {
      float a, b, c;
      if (!GetISOPSampleTrajConc3d(s, true, &a, &b, &c)) {
        bISOPUserMouseTraj = false;
        // On failure the vectors are freed before any result pointer is touched, so the receiver's
        // variables stay as they were.
        for (float* p : v) free_vector(p, 1, N);
        return;
      }
      v[0][s] = static_cast<float>(Lin(a));
      v[1][s] = static_cast<float>(Lin(b));
      v[2][s] = static_cast<float>(Lin(c));
    }
  if (pnReturnIsothermN) *pnReturnIsothermN = N;
  float** to[3] = {ppReturnIsothermcA, ppReturnIsothermcB, ppReturnIsothermcC};
  // Each vector passes to the receiver if a target is set, and the receiver then owns it.
  // Otherwise it is freed here with the same bounds it was allocated with.
  for (int c = 0; c < 3; ++c) {
    if (to[c])
      *to[c] = v[c];
    else
      free_vector(v[c], 1, N);
  }
  delete pIsoTemplateXP;
  pIsoTemplateXP = nullptr;
  ConcPlaneSimulateXPNumber = 0;
  CXConcVolumeIsothermFollowUp(w, true);
}

void CXConcVolumeIsotherm::MakeMouseTraj(ZEZIWindow* w) {
  if (!bISOPUserMouseTraj) return;
  // The picking modes have no sampled path, so only the buttons below are updated for them.
  if (!bSEPickTrajectories && !bSVPickTrajectories) {
    ntrIsoPoints = ISOPUserMouseNSamples;
    Replace(pAIsoTraj, ntrIsoPoints);
    Replace(pBIsoTraj, ntrIsoPoints);
    Replace(pCIsoTraj, ntrIsoPoints);
    for (int s = 1; s <= ntrIsoPoints; ++s)
      if (!GetISOPSampleTrajConc3d(s, true, &pAIsoTraj[s], &pBIsoTraj[s], &pCIsoTraj[s])) {
        bISOPUserMouseTraj = false;
        break;
      }
    // The plot's vertical axis holds C in the [B]/[A] mode.
    if (bARatioBisConstant)
      for (int s = 1; s <= ntrIsoPoints; ++s) std::swap(pBIsoTraj[s], pCIsoTraj[s]);
  }
  // Tested again because a failed sample has just cleared it.
  if (bISOPUserMouseTraj) {
    bISOPUserMouseTrajDoneOnce = true;
    ShowTrajectoryButtons(w);
  }
}

void CXConcVolumeIsotherm::DeleteIsoPPlot3d(bool bKillButtons) {
  DeleteIsoPPlot(bKillButtons);
  delete[] pCIsoTraj;
  pCIsoTraj = nullptr;
  // The volume arrays survive a call with false; MakeISOPPlot3d replaces them when it builds the
  // next plot.
  if (bKillButtons) {
    for (float** p : {&pAisoComp, &pBisoComp, &pCisoComp, &pSigisoComp}) {
      delete[] *p;
      *p = nullptr;
    }
    npptheoIso3d = 0;
  }
  delete pISOPPlot3d;
  pISOPPlot3d = nullptr;
  delete pSlider;
  pSlider = nullptr;
  RemoveSelectionButtons();
  bShowISOPPlot = false;
}

// ---- the slider ----
void CXConcVolumeIsotherm::SetupSlider(ZEZIWindow* w) {
  delete pSlider;
  pSlider = new CScreenSliderDiscreteValueButton();
  pSlider->SetRight();
  // The slider lies 50 to 68 units above the plot and is 200 wide: for a frame with top 100 and
  // left 50 it goes from 32 to 50 and from 150 to 350.
  pSlider->SetFrame(static_cast<float>(IsoFRAMEtop - 68), static_cast<float>(IsoFRAMEleft + 100),
                    static_cast<float>(IsoFRAMEtop - 50), static_cast<float>(IsoFRAMEleft + 300));
  pSlider->ButtonBackgroundColor = 0xC800C8;
  pSlider->DrawScreenSliderMetaFile();
  // Skipped with one plane, where the division would be by zero.
  if (fnpp1dIsoC > 1) pSlider->SetSliderFraction((currentHMetaFilenumber - 1) / (fnpp1dIsoC - 1));
  pSlider->PlaySlider(w);
  bSliderClicked = false;
}

// Rounds to the nearest plane. With 21 planes a fraction of 0.5 gives 11 and 1 gives 21; a
// negative one gives 1, and the result is capped at the number of planes.
int CXConcVolumeIsotherm::PlaneOfFraction(float f) const {
  const double fl = std::floor((fnpp1dIsoC - 1) * f + 0.5);
  const int p = fl < 0 ? 1 : static_cast<int>(fl) + 1;
  return std::min(p, std::max(npp1dIsoC, 1));
}

// Opens the drag: ChangeISOPPlot3d draws only while this flag is set, until SliderActionStopMoving
// clears it.
void CXConcVolumeIsotherm::SliderActionPrepareforMoving(ZEZIWindow*) { bHoldingDC = true; }
void CXConcVolumeIsotherm::SliderActionStopMoving() { bHoldingDC = false; }

int CXConcVolumeIsotherm::ChangeISOPPlot3d() {
  if (!bHoldingDC || !pISOPPlot3d) return 0;
  plat::WindowHost& host = plat::MainWindow();
  auto dc = host.ClientDC();
  if (!dc) return 0;
  const plat::gdi::Size client = host.ClientSize();
  // The mapping has to be set before the recording is played, because the context is fetched anew
  // on each call.
  plat::SetMainWindowMapping(*dc, client.cx, client.cy);
  if (HMETAFILE h = pISOPPlot3d->GetHMetaFile3d(currentHMetaFilenumber)) dc->PlayMetafile(*h);
  return 1;
}

void CXConcVolumeIsotherm::SliderAction(ZEZIWindow*, float f) {
  currentHMetaFilenumber = PlaneOfFraction(f);
  // Moves the slider onto the plane actually shown: with 21 planes 0.52 leads to plane 11 and back
  // to 0.5.
  if (pSlider && fnpp1dIsoC > 1) pSlider->SetSliderFraction((currentHMetaFilenumber - 1) / (fnpp1dIsoC - 1));
  // A single click comes without a drag, so the flag is set just for this drawing. Restoring the
  // old value keeps a running drag alive.
  const bool held = bHoldingDC;
  bHoldingDC = true;
  ChangeISOPPlot3d();
  bHoldingDC = held;
}

void CXConcVolumeIsotherm::SliderActionMove(ZEZIWindow* w, float f) {
  const int p = PlaneOfFraction(f);
  // Most of the small movements of a drag stay within one plane and need no redrawing.
  if (p == currentHMetaFilenumber) return;
  currentHMetaFilenumber = p;
  if (pSlider && fnpp1dIsoC > 1) {
    pSlider->SetSliderFraction((p - 1) / (fnpp1dIsoC - 1));
    pSlider->PlaySlider(w);
  }
  ChangeISOPPlot3d();
}
