// Clipboard tables of one experiment's data, fit, residuals, noise and visualisation curves,
// as tab-separated text for a spreadsheet.
#include "shell/clipboard.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "experiments/xpcollection.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

void Cell(std::string& s, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  s += buf;
}

}  // namespace

std::string MultiColumnTableText(float* const* const* columns, int ncolumns, const int* lower,
                                 const int* upper, int nsets, ClipMask mask) {
  int rows = 0;
  for (int s = 1; s <= nsets; ++s) rows = std::max(rows, upper[s] - lower[s] + 1);
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int s = 1; s <= nsets; ++s) {
      const int i = lower[s] + r;
      if (mask.mask && !mask.Uses(i)) continue;
      const bool filler = r >= upper[s] - lower[s] + 1;
      for (int c = 0; c < ncolumns; ++c) {
        if (c > 0) text += '\t';
        if (filler) text += '0';
        else Cell(text, columns[c][s][i]);
      }
      text += s < nsets ? '\t' : '\n';
    }
  }
  return text;
}

std::string SingleXTableText(const float* x, float* const* ppY, int smallind, int highind,
                             int nsets, ClipMask mask) {
  std::string text;
  for (int i = smallind; i <= highind; ++i) {
    if (!mask.Uses(i)) continue;
    Cell(text, x[i]);
    text += nsets > 0 ? '\t' : '\n';
    for (int s = 1; s <= nsets; ++s) {
      Cell(text, ppY[s][i]);
      text += s < nsets ? '\t' : '\n';
    }
  }
  return text;
}

// ---- the writers of the main window ----

namespace {
void ToClipboard(const std::string& text) { plat::backend().setClipboardText(text); }
// Per-set windows from one common lower index.
std::vector<int> Same(int v, int nsets) { return std::vector<int>(nsets + 1, v); }
}  // namespace

void ZEZIWindow::MultiXTableToClipboard(float** ppX, float** ppY, int* psmallind, int* phighind,
                                        int nsets) {
  float* const* cols[] = {ppX, ppY};
  ToClipboard(MultiColumnTableText(cols, 2, psmallind, phighind, nsets, {}));
}

void ZEZIWindow::MultiXTableToClipboard(float** ppX, float** ppY, int smallind, int highind,
                                        int nsets) {
  auto lo = Same(smallind, nsets), hi = Same(highind, nsets);
  MultiXTableToClipboard(ppX, ppY, lo.data(), hi.data(), nsets);
}

void ZEZIWindow::MultiXYTableToClipboard(float** ppX, float** ppY, float** ppZ, int* psmallind,
                                         int* phighind, int nsets, ClipMask mask) {
  float* const* cols[] = {ppX, ppY, ppZ};
  ToClipboard(MultiColumnTableText(cols, 3, psmallind, phighind, nsets, mask));
}

void ZEZIWindow::MultiXYZTableToClipboard(float** ppA, float** ppB, float** ppC, float** ppZ,
                                          int* psmallind, int* phighind, int nsets,
                                          ClipMask mask) {
  float* const* cols[] = {ppA, ppB, ppC, ppZ};
  ToClipboard(MultiColumnTableText(cols, 4, psmallind, phighind, nsets, mask));
}

void ZEZIWindow::MultiXY1TableToClipboard(float** ppX, float** ppY, float** ppZ, int psmallind,
                                          int* phighind, int nsets, ClipMask mask) {
  auto lo = Same(psmallind, nsets);
  MultiXYTableToClipboard(ppX, ppY, ppZ, lo.data(), phighind, nsets, mask);
}

void ZEZIWindow::MultiXYZ1TableToClipboard(float** ppA, float** ppB, float** ppC, float** ppZ,
                                           int psmallind, int* phighind, int nsets,
                                           ClipMask mask) {
  auto lo = Same(psmallind, nsets);
  MultiXYZTableToClipboard(ppA, ppB, ppC, ppZ, lo.data(), phighind, nsets, mask);
}

void ZEZIWindow::SingleXTableToClipboard(float* pX, float** ppY, int smallind, int highind,
                                         int nsets, ClipMask mask) {
  ToClipboard(SingleXTableText(pX, ppY, smallind, highind, nsets, mask));
}

// ---- commands ----

namespace {

bool IsIsothermKind(EXPERIMENTTYPE t) {
  return t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
}

// The experiment whose table is copied: 1 when one experiment is held, else asked; null (after
// "invalid data set #" where no experiment has the number) when nothing is to be copied.
CExperiment* CopiedExperiment(ZEZIWindow& w, const char* caption) {
  const int held = GetNExpAllocated();
  if (held == 0) return nullptr;
  int n = 1;
  if (held != 1) {
    float v = 1.0f;
    if (!GetFloat(&v, 1.0f, true, "Data Set #", caption)) return nullptr;
    n = static_cast<int>(v);
  }
  CExperiment* x = (ppAllExperiments && n >= 1 && n <= iMaxExp) ? ppAllExperiments[n] : nullptr;
  if (!x) w.MessageBox("invalid data set #", "", plat::MB_OK);
  return x;
}

struct WaitCursor {
  WaitCursor() { plat::backend().setCursor(plat::Cursor::Wait); }
  ~WaitCursor() { plat::backend().setCursor(plat::Cursor::Arrow); }
};

}  // namespace

// Data (0), fit (1) or residual (2) table of one experiment.
void ZEZIWindow::CopyValueTable(int which, const char* caption) {
  CExperiment* x = CopiedExperiment(*this, caption);
  if (!x || x->NFILES < 1) return;
  WaitCursor wait;
  float** y = which == 0 ? x->ppAData : which == 1 ? x->ppAFit : x->ppARes;
  if (!y) return;
  const int n = x->NFILES;
  const ClipMask mask{x->piMaskExcludedIsothermDataPoints, x->NDAT ? x->NDAT[1] : 0};
  const int dt = x->DataType;
  if (IsIsothermKind(x->ExperimentType)) {
    if (x->PCIsoNComp > 3) return;
    const bool three = x->PCIsoNComp == 3;
    if (which == 1 &&
        MessageBox("pretty curves? (otherwise for discrete data points)", "COPY FIT DATA TABLE",
                   plat::MB_YESNO) == plat::IDYES) {
      if (!x->ppPrettyFit || !x->PrettyNDAT) return;
      if (three)
        MultiXYZ1TableToClipboard(x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyCCData,
                                  x->ppPrettyFit, 1, x->PrettyNDAT, n, {});
      else
        MultiXY1TableToClipboard(x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyFit, 1,
                                 x->PrettyNDAT, n, {});
    } else if (which == 1) {
      if (three)
        MultiXYZ1TableToClipboard(x->ppCAData, x->ppCBData, x->ppCCData, y, 1, x->NDAT, n, mask);
      else
        MultiXY1TableToClipboard(x->ppCAData, x->ppCBData, y, 1, x->NDAT, n, mask);
    } else if (three) {
      MultiXYZTableToClipboard(x->ppCAData, x->ppCBData, x->ppCCData, y, x->pFitLeftLimInd,
                               x->pFitRightLimInd, n, mask);
    } else {
      MultiXYTableToClipboard(x->ppCAData, x->ppCBData, y, x->pFitLeftLimInd, x->pFitRightLimInd,
                              n, mask);
    }
  } else if (x->ExperimentType == SEDVELOCITY && x->bPartialBoundaryFit) {
    MultiXTableToClipboard(x->ppRData, y, x->pFitLeftLimInd, x->pFitRightLimInd, n);
  } else if ((dt == INTERFERENCE || dt == AUTOCORRELATIONFCT || dt == ELECTROPHORESISDATA ||
              dt == FLUORESCENCEDATA || dt == TITRATION) &&
             !x->bCorrectRotorStretchTI && (which == 0 || !x->bPartialBoundaryFit)) {
    SingleXTableToClipboard(x->ppRData[1], y, x->pFitLeftLimInd[1], x->pFitRightLimInd[1], n,
                            mask);
  } else if (x->bCorrectRotorStretchTI && x->pStretchFitLeftLimInd) {
    MultiXTableToClipboard(x->ppRData, y, x->pStretchFitLeftLimInd, x->pStretchFitRightLimInd, n);
  } else {
    MultiXTableToClipboard(x->ppRData, y, x->pFitLeftLimInd, x->pFitRightLimInd, n);
  }

  if (which == 0 && x->bWeightWithDataConfidenceLimit && n == 1 &&
      x->ppADataConfidenceLimitDown && x->ppADataConfidenceLimitUp &&
      x->ppADataConfidenceLimitDown[1] && x->ppADataConfidenceLimitUp[1] &&
      MessageBox("copy now error bars into clipboard? (please paste current contents first)",
                 "COPY DATA TABLE", plat::MB_YESNO) == plat::IDYES)
    SingleXTableToClipboard(x->ppADataConfidenceLimitDown[1], x->ppADataConfidenceLimitUp,
                            x->pFitLeftLimInd[1], x->pFitRightLimInd[1], 1, mask);
}

void ZEZIWindow::CmCopyDataTable() { CopyValueTable(0, "COPY DATA TABLE"); }
void ZEZIWindow::CmCopyFitTable() { CopyValueTable(1, "COPY FIT DATA TABLE"); }
void ZEZIWindow::CmCopyResTable() { CopyValueTable(2, "COPY FIT DATA TABLE"); }

void ZEZIWindow::CmCopyRITable() {
  CExperiment* x = CopiedExperiment(*this, "COPY RI TABLE");
  if (!x || !x->blocalFitRINoise || !x->pCommonRIBaseline || !x->CTIMEORDER) return;
  WaitCursor wait;
  const int n = x->NFILES;
  std::vector<float> t(n + 1, 0.0f), v(n + 1, 0.0f);
  for (int s = 1; s <= n; ++s) {
    const int f = x->CTIMEORDER[s];
    const bool dls = x->DataType == AUTOCORRELATIONFCT;
    if (dls && x->pAllDLSParams) t[s] = static_cast<float>(x->pAllDLSParams[f].ElapsedSeconds);
    else if (!dls && x->pAllParams) t[s] = static_cast<float>(x->pAllParams[f].ElapsedSeconds);
    v[s] = x->pCommonRIBaseline[f];
  }
  float* sets[2] = {nullptr, v.data()};
  SingleXTableToClipboard(t.data(), sets, 1, n, 1, {});
}

void ZEZIWindow::CmCopyTITable() {
  CExperiment* x = CopiedExperiment(*this, "COPY TI TABLE");
  if (!x || !x->blocalFitTimeIndepNoise || !x->pCommonDataGrid || !x->pCommonTIBaseline) return;
  WaitCursor wait;
  float* sets[2] = {nullptr, x->pCommonTIBaseline};
  SingleXTableToClipboard(x->pCommonDataGrid, sets, x->iCommonGridLeftLimInd,
                          x->iCommonGridRightLimInd, 1, {});
}

void ZEZIWindow::CmCopyVisualizeSpecies() {
  if (GetNExpAllocated() == 0 || !bVisualizeFreeComplex) return;
  CExperiment* x = CopiedExperiment(*this, "COPY DATA TABLE");
  if (!x || !x->VisualizationDataAllocated || !x->ppRVisualize || !x->ppAVisualize) return;
  WaitCursor wait;
  MultiXTableToClipboard(x->ppRVisualize, x->ppAVisualize, 1, x->nVisualizePoints, x->NFILES);
}
