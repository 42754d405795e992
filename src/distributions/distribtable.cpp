// The parameter table of the global distributions (s, D, M, f/f0, Rh and the amounts per
// species), the two-dimensional grids (coarse grid with a focus region, or a grid file), the
// results file, the exchange of normal equations, distribution and amplitudes with an
// outside optimiser through text files, and the distribution plot.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "distributions/mcdplot.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit/winvecmo.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"

// ---- settings (start values) ----
DISTRIBUTIONPLOTTYPE DistributionPlotType = S_DISTRIB;
bool bUseGridFromFile = false;
int nDistribSpecies = 100;
float Smin = 1.0f, Smax = 10.0f;
float PriorFrictionalRatio = 1.2f;
int iFitPriorFrictionalRatio = 0;
float AcceptedVarianceRatio = 0.9f;
float Smin2dfocus = 3.5f, Smax2dfocus = 5.5f, Sinc2dfocus = 0.2f, SminCoarse2d = 1.0f,
      SmaxCoarse2d = 10.0f, SincCoarse2d = 0.5f;
float ff0min2dfocus = 1.2f, ff0max2dfocus = 1.6f, ff0inc2dfocus = 0.1f, ff0minCoarse2d = 1.0f,
      ff0maxCoarse2d = 2.0f, ff0incCoarse2d = 0.2f;
float Rmin2dfocus = 8.0f, Rmax2dfocus = 13.0f, Rinc2dfocus = 1.0f, RminCoarse2d = 1.0f,
      RmaxCoarse2d = 50.0f, RincCoarse2d = 5.0f;
float Mmin2dfocus = 30000.0f, Mmax2dfocus = 100000.0f, Minc2dfocus = 10000.0f,
      MminCoarse2d = 1000.0f, MmaxCoarse2d = 1000000.0f;
float MngridCoarse2d = 10.0f;
bool bUse2grids2d = true;
bool bExportNormalEquations = true;
bool bGenerateContiSed = false;

// ---- table and plot ----
bool bDistributionDataAllocated = false;
bool bDistributionPlotArraysAllocated = false;
float *pSArray = nullptr, *pDArray = nullptr, *pMArray = nullptr, *pFF0Array = nullptr,
      *pRhArray = nullptr, *pDistributionArray = nullptr;
float grid2dnx = 0, grid2dny = 0, grid2dxcol = 0, grid2dycol = 0, grid2dnongridspecs = 0;
char EXTERNALCOMMFILE[260] = "", EXTERNALCONCSFILE[260] = "", EXTERNALAMPSFILE[260] = "";

namespace {

CWINPlot* pContiMPlot = nullptr;
CVector* pMasses = nullptr;
CVector* pWeights = nullptr;
CCurve* pDistribution = nullptr;
int gTableN = 0;  // length of the table arrays

constexpr float kEps = 1e-6f;

void CannotOpen(const std::string& name) {
  char text[400];
  std::snprintf(text, sizeof text, "\n\aAttention: could not open %s", name.c_str());
  plat::MessageBox(text, "ERROR", plat::MB_OK);
}

void FreeTable() {
  float** cols[] = {&pSArray, &pDArray, &pMArray, &pFF0Array, &pRhArray, &pDistributionArray};
  for (float** c : cols) {
    if (*c) free_vector(*c, 1, gTableN);
    *c = nullptr;
  }
  gTableN = 0;
  bDistributionPlotArraysAllocated = false;
}

void DeletePlot() {
  delete pDistribution;
  pDistribution = nullptr;
  delete pMasses;
  pMasses = nullptr;
  delete pWeights;
  pWeights = nullptr;
  delete pContiMPlot;
  pContiMPlot = nullptr;
}

bool IsTwoDPlot(DISTRIBUTIONPLOTTYPE t) {
  return t == M_FF_2dDISTRIBUTION || t == S_FF_2dDISTRIBUTION || t == S_D_2dDISTRIBUTION ||
         t == s_M_2dDISTRIBUTION || t == Rh_FF_2dDISTRIBUTION || t == S_Rh_2dDISTRIBUTION;
}

// An axis of a coarse grid with a finer focus region, values accumulated in single precision.
std::vector<float> FocusAxis(float cmin, float cmax, float cinc, float fmin, float fmax, float finc) {
  std::vector<float> v;
  if (!(cinc > 0) || !(finc > 0)) return v;
  if (fmin - cinc + kEps >= cmin || fmin - finc + kEps <= cmin) {
    for (float x = cmin; x <= fmin - cinc + kEps; x += cinc) v.push_back(x);
  } else {
    v.push_back(cmin);
  }
  for (float x = fmin; x <= fmax + kEps; x += finc) v.push_back(x);
  const float w = fmax + cinc;
  if (cmax + kEps >= w || w <= fmax + finc + kEps) {
    for (float x = w; x <= cmax + kEps; x += cinc) v.push_back(x);
  } else {
    v.push_back(cmax);
  }
  return v;
}

// The focus range alone: min + (m − 1)·step, the count by accumulation up to max (+ ε).
std::vector<float> RangeAxis(float mn, float mx, float inc, bool withEps) {
  std::vector<float> v;
  if (!(inc > 0)) return v;
  int count = 0;
  for (float x = mn; x <= mx + (withEps ? kEps : 0.0f); x += inc) ++count;
  for (int m = 1; m <= count; ++m) v.push_back(mn + static_cast<float>(m - 1) * inc);
  return v;
}

std::vector<float> MAxis() {
  std::vector<float> focus;
  if (Minc2dfocus > 0)
    for (int m = 1;; ++m) {
      const float x = Mmin2dfocus + static_cast<float>(m - 1) * Minc2dfocus;
      if (x > Mmax2dfocus + kEps) break;
      focus.push_back(x);
    }
  if (!bUse2grids2d) return focus;
  const int nc = static_cast<int>(std::floor(MngridCoarse2d));
  std::vector<float> coarse;
  const double p = 0.66666666;
  const double a = std::pow(MminCoarse2d, p), b = std::pow(MmaxCoarse2d, p);
  for (int m = 1; m <= nc; ++m) {
    const double t = nc > 1 ? a + (b - a) * (m - 1) / (nc - 1) : a;
    coarse.push_back(static_cast<float>(std::pow(t, 1.5)));
  }
  if (nc >= 1) {
    coarse.front() = MminCoarse2d;
    coarse.back() = MmaxCoarse2d;
  }
  std::vector<float> v;
  for (float x : coarse)
    if (x < Mmin2dfocus - kEps) v.push_back(x);
  v.insert(v.end(), focus.begin(), focus.end());
  size_t first = 0;
  while (first < coarse.size() && coarse[first] < Mmax2dfocus + kEps) ++first;
  for (size_t i = first; i < coarse.size(); ++i) v.push_back(coarse[i]);
  return v;
}

}  // namespace

int Calculate2dGrid(float* svals, float* Mvals, float* ff0vals, int nvals) {
  if (bUseGridFromFile) return Read2dGridFromFile(svals, Mvals, ff0vals, nvals);
  grid2dnongridspecs = 0;
  std::vector<float> xs, ys;
  const bool two = bUse2grids2d;
  if (b2dDistSFFAnalysis || b2dDistSRAnalysis) {
    xs = two ? FocusAxis(SminCoarse2d, SmaxCoarse2d, SincCoarse2d, Smin2dfocus, Smax2dfocus, Sinc2dfocus)
             : RangeAxis(Smin2dfocus, Smax2dfocus, Sinc2dfocus, true);
    if (b2dDistSFFAnalysis)
      ys = two ? FocusAxis(ff0minCoarse2d, ff0maxCoarse2d, ff0incCoarse2d, ff0min2dfocus, ff0max2dfocus,
                           ff0inc2dfocus)
               : RangeAxis(ff0min2dfocus, ff0max2dfocus, ff0inc2dfocus, true);
    else
      ys = two ? FocusAxis(RminCoarse2d, RmaxCoarse2d, RincCoarse2d, Rmin2dfocus, Rmax2dfocus, Rinc2dfocus)
               : RangeAxis(Rmin2dfocus, Rmax2dfocus, Rinc2dfocus, true);
    grid2dxcol = 2;
  } else if (b2dDistMFFAnalysis) {
    xs = MAxis();
    ys = two ? FocusAxis(ff0minCoarse2d, ff0maxCoarse2d, ff0incCoarse2d, ff0min2dfocus, ff0max2dfocus,
                         ff0inc2dfocus)
             : RangeAxis(ff0min2dfocus, ff0max2dfocus, ff0inc2dfocus, false);
    grid2dxcol = 1;
  } else {
    return 0;
  }
  grid2dycol = 5;
  const int nx = static_cast<int>(xs.size()), ny = static_cast<int>(ys.size());
  grid2dnx = static_cast<float>(nx);
  grid2dny = static_cast<float>(ny);
  for (int x = 1; x <= nx; ++x)
    for (int y = 1; y <= ny; ++y) {
      const int k = (x - 1) * ny + y;
      if (k > nvals) continue;
      const float xv = xs[x - 1], yv = ys[y - 1];
      if (b2dDistMFFAnalysis) {
        if (Mvals) Mvals[k] = xv;
      } else if (svals) {
        svals[k] = xv;
      }
      if (ff0vals) ff0vals[k] = yv;  // f/f0, or Rh (nm) in the s × Rh mode
    }
  return nx * ny;
}

namespace {

// The numbers of one line, each a whole token through the checked reader (no decimal comma,
// nothing glued to a number); false with the reason at the first token that is not a finite
// number.
bool LineNumbers(std::string_view line, std::vector<double>& out, std::string& why) {
  out.clear();
  std::size_t p = 0;
  while (true) {
    p = line.find_first_not_of(" \t\r", p);
    if (p == std::string_view::npos) return true;
    std::size_t e = line.find_first_of(" \t\r", p);
    if (e == std::string_view::npos) e = line.size();
    const std::string_view token = line.substr(p, e - p);
    double v = 0;
    const NumberFault f = ParseFileNumber(token, v);
    if (f != NumberFault::None) {
      why = DescribeNumberFault(f, "", token);
      return false;
    }
    out.push_back(v);
    p = e;
  }
}

}  // namespace

int Read2dGridFromFile(float* Svals, float* Mvals, float* FF0vals, int nvals) {
  std::string text;
  if (!plat::ReadFile(GRIDFILE2D, text)) {
    CannotOpen(GRIDFILE2D);
    return 0;
  }
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  int lineNo = 1;
  // A file that cannot be a grid is refused whole, with the line that is wrong.
  auto refuse = [&](const std::string& why) {
    char msg[600];
    std::snprintf(msg, sizeof msg, "grid file %s, line %d: %s: no grid read", GRIDFILE2D, lineNo,
                  why.c_str());
    plat::MessageBox(msg, "ERROR", plat::MB_OK);
    return 0;
  };
  if (lines.empty()) return 0;
  std::vector<double> h;
  std::string why;
  // The header's first five numbers count; the writer puts a sixth (0) after them.
  if (!LineNumbers(lines[0], h, why)) return refuse(why);
  if (h.size() < 5) return refuse("the header needs five numbers");
  for (int i = 0; i < 5; ++i)
    if (CheckFileFloat(h[static_cast<size_t>(i)]) != NumberFault::None)
      return refuse("the header holds a number beyond the float range");
  // The dimensions index the grid's nodes: whole numbers of a sane size.
  for (int d = 0; d < 2; ++d)
    if (h[static_cast<size_t>(d)] < 0 || h[static_cast<size_t>(d)] > 1e6 ||
        h[static_cast<size_t>(d)] != std::floor(h[static_cast<size_t>(d)]))
      return refuse("the grid dimensions must be whole numbers from 0 to 1000000");
  grid2dnx = static_cast<float>(h[0]);
  grid2dny = static_cast<float>(h[1]);
  grid2dxcol = static_cast<float>(h[2]);
  grid2dycol = static_cast<float>(h[3]);
  grid2dnongridspecs = static_cast<float>(h[4]);
  int k = 0;
  std::vector<double> n;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    lineNo = static_cast<int>(i) + 1;
    if (lines[i].find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!LineNumbers(lines[i], n, why)) return refuse(why);
    if (n.size() != 6)
      return refuse(plat::CFormat("a node needs six numbers, the line holds %d", static_cast<int>(n.size())));
    float v[6];
    for (int c = 0; c < 6; ++c) {
      if (CheckFileFloat(n[static_cast<size_t>(c)]) != NumberFault::None)
        return refuse(DescribeNumberFault(NumberFault::OutOfRange, "",
                                          plat::CFormat("%g", n[static_cast<size_t>(c)])));
      v[c] = static_cast<float>(n[static_cast<size_t>(c)]);
    }
    // The Rh column is in metres; the grid holds nm.
    v[3] *= 1e9f;
    if (!std::isfinite(v[3])) return refuse("the radius is beyond the float range in nm");
    ++k;
    if (k > nvals) continue;
    if (b2dDistMFFAnalysis) {
      if (Mvals) Mvals[k] = v[0];
      if (FF0vals) FF0vals[k] = v[4];
    } else if (b2dDistSRAnalysis) {
      // The radius column, converted to the nm of the grid.
      if (Svals) Svals[k] = v[1];
      if (FF0vals) FF0vals[k] = v[3];
    } else {
      if (Svals) Svals[k] = v[1];
      if (FF0vals) FF0vals[k] = v[4];
    }
  }
  // The nodes are the lines that follow; a header that promises another number is said once,
  // when the nodes are taken (the counting call stays silent).
  const double promised = h[0] * h[1] + h[4];
  if (k > 0 && promised != k && (Svals || Mvals || FF0vals)) {
    char msg[600];
    std::snprintf(msg, sizeof msg,
                  "grid file %s: the header gives %g x %g grid nodes and %g others, but %d node "
                  "lines follow: the %d lines were taken as the nodes",
                  GRIDFILE2D, h[0], h[1], h[4], k, k);
    plat::MessageBox(msg, "WARNING", plat::MB_OK);
  }
  return k;
}

void MakeParameterDistributionTable() {
  if (bGenerateContiSed || !pSArray) return;
  const int n = nDistribSpecies;
  for (int k = 1; k <= n; ++k) pDistributionArray[k] = 0;
  if (bDiscreteDistribution) {
    int k = 0;
    for (int i = 1; i <= 4 && k < n; ++i) {
      if (!piComponentExist[i]) continue;
      ++k;
      pSArray[k] = pfSed[i];
      if (bFitMandS) {
        pMArray[k] = pfDiffCoeff[i];
        pDArray[k] = SvedbergEqS20MtoD20(pSArray[k], pMArray[k]) * 1e-7f;
      } else {
        pDArray[k] = pfDiffCoeff[i] * 1e-7f;
        pMArray[k] = SvedbergEqS20D20toM(pSArray[k], pfDiffCoeff[i]);
      }
      pDistributionArray[k] = pfConcentration[i];
      pFF0Array[k] = CalculateHydratedFrictionalRatio20(pMArray[k], pSArray[k]);
      pRhArray[k] = CalculateD20toRh20(pDArray[k]);
    }
    return;
  }
  if (bContinuousSDistribution) {
    for (int k = 1; k <= n; ++k) {
      pSArray[k] = n > 1 ? Smin + static_cast<float>(k - 1) * (Smax - Smin) / static_cast<float>(n - 1) : Smin;
      pFF0Array[k] = PriorFrictionalRatio;
      pMArray[k] = static_cast<float>(CalculateS20andff0ToM(pSArray[k], pFF0Array[k]));
      pDArray[k] = SvedbergEqS20MtoD20(pSArray[k], pMArray[k]) * 1e-7f;
      pRhArray[k] = CalculateD20toRh20(pDArray[k]);
    }
    return;
  }
  if (b2dDistSFFAnalysis) {
    Calculate2dGrid(pSArray, pMArray, pFF0Array, n);
    for (int k = 1; k <= n; ++k) {
      pMArray[k] = static_cast<float>(CalculateS20andff0ToM(pSArray[k], pFF0Array[k]));
      pDArray[k] = SvedbergEqS20MtoD20(pSArray[k], pMArray[k]) * 1e-7f;
      pRhArray[k] = CalculateD20toRh20(pDArray[k]);
    }
    return;
  }
  if (b2dDistSRAnalysis) {
    Calculate2dGrid(pSArray, pMArray, pRhArray, n);
    for (int k = 1; k <= n; ++k) {
      pRhArray[k] *= 1e-9f;
      pDArray[k] = CalculateRh20toD20(pRhArray[k]);
      pMArray[k] = SvedbergEqS20D20toM(pSArray[k], pDArray[k] * 1e7f);
      pFF0Array[k] = CalculateAnHydrousFrictionalRatio20(pMArray[k], pSArray[k]);
    }
    return;
  }
  if (b2dDistMFFAnalysis) {
    Calculate2dGrid(pSArray, pMArray, pFF0Array, n);
    for (int k = 1; k <= n; ++k) {
      pSArray[k] = CalculateM20andff0ToS20(pMArray[k], pFF0Array[k]);
      pDArray[k] = SvedbergEqS20MtoD20(pSArray[k], pMArray[k]) * 1e-7f;
      pRhArray[k] = CalculateD20toRh20(pDArray[k]);
    }
    return;
  }
  for (int k = 1; k <= n; ++k) pSArray[k] = pDArray[k] = pMArray[k] = pFF0Array[k] = pRhArray[k] = 1;
}

// ---- plots ----

namespace {
// Room right of the two-dimensional plot's frame (thousandths of the width) for the colour bar
// and its tick labels, and the bar's distance from the frame (logical units).
constexpr int kColourBarRoom = 60;
constexpr int kColourBarOffset = 12;
}  // namespace

bool Allocate2dPlot() {
  if (!bDistributionPlotArraysAllocated) return false;
  const int n = gTableN;
  pContiMPlot = new CWINPlot;
  // The colour bar with its tick labels stands right of the frame: the frame gives it room.
  pContiMPlot->SetFrame(CONTINFRAMETOP, CONTINFRAMELEFT, CONTINFRAMEBOTTOM, CONTINFRAMERIGHT - kColourBarRoom);
  float* x = pSArray;
  float* y = pFF0Array;
  const char* xl = "sed coefficient [S]";
  const char* yl = "frictional ratio";
  switch (DistributionPlotType) {
    case M_FF_2dDISTRIBUTION: x = pMArray; xl = "molar mass [Da]"; break;
    case M_Rh_2dDISTRIBUTION: x = pMArray; y = pRhArray; xl = "molar mass [Da]"; yl = "Rh (m)"; break;
    case Rh_M_2dDISTRIBUTION: x = pRhArray; y = pMArray; xl = "Rh (m)"; yl = "molar mass [Da]"; break;
    case Rh_FF_2dDISTRIBUTION: x = pRhArray; xl = "Rh (m)"; break;
    case S_D_2dDISTRIBUTION: y = pDArray; yl = "diffusion coefficient [m^2/sec]"; break;
    case s_M_2dDISTRIBUTION: y = pMArray; yl = "molar mass [Da]"; break;
    case S_Rh_2dDISTRIBUTION: y = pRhArray; yl = "Rh [m]"; break;
    default: break;
  }
  pMasses = new CVector;
  pMasses->UseNRCArray(x, static_cast<unsigned>(n), 1);
  pWeights = new CVector;
  pWeights->UseNRCArray(y, static_cast<unsigned>(n), 1);
  pDistribution = new CCurve(pMasses, pWeights);
  pContiMPlot->AddCurve(pDistribution);
  pContiMPlot->AddColorDensity(0, pDistributionArray, 1, n, false);
  // The bar's ticks run from 0 to the largest amount of a node, so that a colour reads as an
  // amount in signal units.
  pContiMPlot->AddColorDensityBar(kColourBarOffset);
  pContiMPlot->AddColorDensityTicks();
  pContiMPlot->AddColorDensityBarCaption(0, -10, "c per node");
  pContiMPlot->SetSymbol(0, SOLIDSQUARE);
  if (SymbolSize2d >= 0) pContiMPlot->SetSymbolSize(SymbolSize2d);
  pContiMPlot->NoLine();
  pContiMPlot->SetXLabel(xl);
  pContiMPlot->SetYLabel(yl);
  return true;
}

bool AllocateDistributionData() {
  FreeDistributionData();
  const int n = nDistribSpecies;
  if (n < 1) return false;
  float** cols[] = {&pSArray, &pDArray, &pMArray, &pFF0Array, &pRhArray, &pDistributionArray};
  for (float** c : cols) {
    *c = vector(1, n);
    for (int k = 1; k <= n; ++k) (*c)[k] = 0;
  }
  gTableN = n;
  bDistributionPlotArraysAllocated = true;
  ShrinkExperimentPlotsForDistribution();
  // A two-dimensional view only of a two-dimensional distribution: a c(s) or discrete run after
  // one is drawn over s.
  if (IsTwoDPlot(DistributionPlotType) && (b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis)) {
    Allocate2dPlot();
  } else {
    if (DistributionPlotType != MASS_DISTRIB && DistributionPlotType != D_DISTRIB)
      DistributionPlotType = S_DISTRIB;
    pContiMPlot = new CWINPlot;
    pContiMPlot->SetFrame(CONTINFRAMETOP, CONTINFRAMELEFT, CONTINFRAMEBOTTOM, CONTINFRAMERIGHT);
    float* x = pSArray;
    const char* xl = "sed coefficient [S]";
    const char* yl = "c(s)";
    if (DistributionPlotType == MASS_DISTRIB) {
      x = pMArray;
      xl = "molar mass [Da]";
      yl = "c(M)";
    } else if (DistributionPlotType == D_DISTRIB) {
      x = pDArray;
      xl = "diffusion coefficient [F]";
      yl = "c(D)";
    }
    pMasses = new CVector;
    pMasses->UseNRCArray(x, static_cast<unsigned>(n), 1);
    pWeights = new CVector;
    pWeights->UseNRCArray(pDistributionArray, static_cast<unsigned>(n), 1);
    pDistribution = new CCurve(pMasses, pWeights);
    pContiMPlot->AddCurve(pDistribution);
    pContiMPlot->SetXLabel(xl);
    pContiMPlot->SetYLabel(yl);
    pContiMPlot->ToggleAbszissaFromZero();
    pContiMPlot->ToggleLine();
    if (bDiscreteDistribution) {
      pContiMPlot->SetSymbol(0, CIRCLEDROP);
      pContiMPlot->ToggleLine();
    }
  }
  bDistributionDataAllocated = true;
  return true;
}

void FreeDistributionData() {
  const bool had = bDistributionDataAllocated || pContiMPlot;
  FreeTable();
  DeletePlot();
  if (had) ExpandExperimentPlots();
  bDistributionDataAllocated = false;
  ForgetGlobalDistRegularizationNote();
}

void Change2dPlot() {
  if (!bDistributionPlotArraysAllocated) return;
  DeletePlot();
  ExpandExperimentPlots();
  ShrinkExperimentPlotsForDistribution();
  Allocate2dPlot();
}

HMETAFILE GetContiDistributionMetaFile() {
  if (!pContiMPlot) return HMETAFILE();
  pContiMPlot->Rescale();
  pContiMPlot->MakeMetaFile();
  return pContiMPlot->GetHMetaFile();
}

// ---- files ----

namespace {

void WriteHeader(std::FILE* f) {
  std::fprintf(f, "%e\t%e\t%e\t%e\t%e\t0\n", grid2dnx, grid2dny, grid2dxcol, grid2dycol,
               grid2dnongridspecs);
}

void WriteTable(std::FILE* f, bool withAmounts) {
  WriteHeader(f);
  for (int k = 1; k <= nDistribSpecies; ++k)
    std::fprintf(f, "%e\t%e\t%e\t%e\t%e\t%e\n", pMArray[k], pSArray[k], pDArray[k], pRhArray[k],
                 pFF0Array[k], withAmounts ? pDistributionArray[k] : 0.0f);
}

}  // namespace

void Write2dResultsToFile() {
  if (!pSArray) return;
  std::FILE* f = std::fopen(RESULTSFILE2D, "w");
  if (!f) {
    CannotOpen(RESULTSFILE2D);
    return;
  }
  WriteTable(f, true);
  std::fclose(f);
}

void ExportNormalEquations() {
  const std::string R = RESULTSFILE2D;
  std::snprintf(EXTERNALCOMMFILE, sizeof EXTERNALCOMMFILE, "%s_export.txt", R.c_str());
  std::snprintf(EXTERNALAMPSFILE, sizeof EXTERNALAMPSFILE, "%s_expamps.mat", R.c_str());
  std::snprintf(EXTERNALCONCSFILE, sizeof EXTERNALCONCSFILE, "%s_distconcs.mat", R.c_str());
  std::FILE* comm = std::fopen(EXTERNALCOMMFILE, "w");
  if (!comm) {
    CannotOpen(EXTERNALCOMMFILE);
    return;
  }
  const int n = nDistribSpecies;
  long npts = 0;
  for (int e = 1; e <= iMappedMaxExp; ++e) npts += ppMappedExperiments[e]->nlocres;
  std::fprintf(comm, "%d %d %ld\n", iMappedMaxExp, n, npts);
  const std::string specs = R + "_normaleq_specs.mat";
  std::fprintf(comm, "%s\n", specs.c_str());
  std::FILE* f = std::fopen(specs.c_str(), "w");
  if (!f) {
    CannotOpen(specs);
    std::fclose(comm);
    return;
  }
  WriteTable(f, false);
  std::fclose(f);
  for (int e = 1; e <= iMappedMaxExp; ++e) {
    char name[400];
    std::snprintf(name, sizeof name, "%s_normaleq%d.mat", R.c_str(), e);
    f = std::fopen(name, "w");
    if (!f) {
      CannotOpen(name);
      std::fclose(comm);
      return;
    }
    std::fprintf(comm, "%s\n", name);
    const CExperiment& x = *ppMappedExperiments[e];
    std::fprintf(f, "%e \n", x.NormalEquationSumSquareData);
    for (int p = 1; p <= n; ++p) std::fprintf(f, "%e ", x.pNormalEquationsInhomo[p]);
    std::fprintf(f, "\n");
    for (int p = 1; p <= n; ++p) {
      for (int q = 1; q <= n; ++q) std::fprintf(f, "%e ", x.ppNormalEquationsMatrix[p][q]);
      std::fprintf(f, "\n");
    }
    std::fclose(f);
  }
  std::fprintf(comm, "%s\n", EXTERNALCONCSFILE);
  std::fprintf(comm, "%s\n", EXTERNALAMPSFILE);
  std::fclose(comm);
  WriteDistributionToDisk();
}

void WriteDistributionToDisk() {
  if (!GlobDistSolution || !ExperimentAmplitudes) return;
  std::FILE* f = std::fopen(EXTERNALCONCSFILE, "w");
  if (!f) {
    CannotOpen(EXTERNALCONCSFILE);
    return;
  }
  for (int k = 1; k <= nDistribSpecies; ++k) std::fprintf(f, "%e\n", GlobDistSolution[k]);
  std::fclose(f);
  f = std::fopen(EXTERNALAMPSFILE, "w");
  if (!f) {
    CannotOpen(EXTERNALAMPSFILE);
    return;
  }
  for (int e = 1; e <= iMappedMaxExp; ++e) std::fprintf(f, "%e\n", ExperimentAmplitudes[e]);
  std::fclose(f);
}

bool ImportResults(double* pAmps, double* pDist) {
  const int n = nDistribSpecies, E = iMappedMaxExp;
  if (!EXTERNALCONCSFILE[0]) {
    const std::string R = RESULTSFILE2D;
    std::snprintf(EXTERNALAMPSFILE, sizeof EXTERNALAMPSFILE, "%s_expamps.mat", R.c_str());
    std::snprintf(EXTERNALCONCSFILE, sizeof EXTERNALCONCSFILE, "%s_distconcs.mat", R.c_str());
  }
  std::vector<double> c(static_cast<size_t>(n) + 1), a(static_cast<size_t>(E) + 1);
  // Exactly `count` numbers, each a whole token through the checked reader: a decimal comma
  // or a file of another problem (more numbers than nodes) imports nothing.
  auto readAll = [&](const char* name, std::vector<double>& v, int count) {
    std::string text;
    if (!plat::ReadFile(name, text)) {
      CannotOpen(name);
      return false;
    }
    std::vector<std::string> lines;
    plat::SplitLines(text, lines);
    std::string why;
    int found = 0;
    std::vector<double> row;
    for (std::size_t i = 0; i < lines.size() && why.empty(); ++i) {
      if (!LineNumbers(lines[i], row, why)) {
        why = plat::CFormat("line %d: ", static_cast<int>(i) + 1) + why;
        break;
      }
      for (double x : row)
        if (++found <= count) v[static_cast<size_t>(found)] = x;
    }
    if (why.empty() && found != count) why = plat::CFormat("the file holds %d", found);
    if (why.empty()) return true;
    char msg[600];
    std::snprintf(msg, sizeof msg, "could not read %d numbers from %s: nothing imported\n%s", count, name,
                  why.c_str());
    plat::MessageBox(msg, "ERROR", plat::MB_OK);
    return false;
  };
  // Only a complete read replaces the distribution and the amplitudes.
  if (!readAll(EXTERNALCONCSFILE, c, n) || !readAll(EXTERNALAMPSFILE, a, E)) return false;
  for (int k = 1; k <= n; ++k) pDist[k] = c[static_cast<size_t>(k)];
  for (int e = 1; e <= E; ++e) pAmps[e] = a[static_cast<size_t>(e)];
  return true;
}
