// Clipboard tables of one experiment's data, fit, residuals, noise and visualisation curves,
// as tab-separated text for a spreadsheet.
#include "shell/clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/prior.h"
#include "experiments/xpcollection.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

// Turns curves held in 1-based arrays into tab-separated text and hands it to the system
// clipboard. Two text builders do the formatting: one gives each set its own x columns, the other
// shares one x column between the sets. Thin window methods above them gather column pointers and
// index limits. The copy commands pick an experiment or signal set, check that the wanted arrays
// exist, choose the matching table shape and call those methods. A command that offers several
// tables in turn puts each on the clipboard separately, so the user pastes one before accepting
// the next.
void Cell(std::string& s, float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  s += buf;
}

}  // namespace

// Lays the sets side by side, each with ncolumns columns, one text row per step from that set's
// own lower index. Set numbers start at 1, so slot 0 of lower, upper and columns[c] is never read.
// With no rows in any set the text is empty.
std::string MultiColumnTableText(float* const* const* columns, int ncolumns, const int* lower,
                                 const int* upper, int nsets, ClipMask mask) {
  int rows = 0;
  // The longest set decides the row count: limits 1..3 and 1..2 give 3 rows, and the second set is
  // filled up in the third.
  for (int s = 1; s <= nsets; ++s) rows = std::max(rows, upper[s] - lower[s] + 1);
  std::string text;
  for (int r = 0; r < rows; ++r) {
    for (int s = 1; s <= nsets; ++s) {
      const int i = lower[s] + r;
      // The mask is tested against the array index, not the row number, and a masked index writes
      // nothing at all, not even its tab or line end. A row therefore drops out whole when the
      // sets start at the same index.
      if (mask.mask && !mask.Uses(i)) continue;
      // Tested before the arrays are read, so a short set is never read past its upper limit. The
      // zeros written instead keep the later sets in their own columns.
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

// Writes x[i] once per row and then the value of each set at the same index, so every set must
// cover smallind..highind, both ends included. A range with highind below smallind gives empty
// text.
std::string SingleXTableText(const float* x, float* const* ppY, int smallind, int highind,
                             int nsets, ClipMask mask) {
  std::string text;
  for (int i = smallind; i <= highind; ++i) {
    if (!mask.Uses(i)) continue;
    Cell(text, x[i]);
    // With no sets the x value is the whole row and needs the line end itself, as the loop below
    // does not run.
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
  // The vectors own the limits until this call returns; the text is finished by then, so no
  // pointer outlives them.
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

// Experiments of these kinds are copied with ppCAData, ppCBData and, for three components,
// ppCCData as x columns, in place of ppRData.
bool IsIsothermKind(EXPERIMENTTYPE t) {
  return t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
}

// The experiment whose table is copied: 1 when one experiment is held, else asked; null (after
// "invalid data set #" where no experiment has the number) when nothing is to be copied.
CExperiment* CopiedExperiment(ZEZIWindow& w, const char* caption) {
  const int held = GetNExpAllocated();
  if (NoDataSaid(caption, "the table copied is that of a loaded experiment")) return nullptr;
  int n = 1;
  // With a single experiment held the question is skipped and slot 1 is taken. A cancelled
  // question returns null without a message, so callers simply stop on null.
  if (held != 1) {
    if (!AskCount(NumberPrompt::ExperimentSlot, &n, 1, "Data Set #", caption)) return nullptr;
  }
  // The number typed is an experiment slot, so it is checked against iMaxExp and not against the
  // count held; a slot within range can still be empty and gives the same message.
  CExperiment* x = (ppAllExperiments && n >= 1 && n <= iMaxExp) ? ppAllExperiments[n] : nullptr;
  if (!x) w.MessageBox("invalid data set #", "", plat::MB_OK);
  return x;
}

// Shows the wait cursor for the life of the object. The destructor sets the arrow on each way out
// of the scope, early returns included, so no path has to reset it by hand.
struct WaitCursor {
  WaitCursor() { plat::backend().setCursor(plat::Cursor::Wait); }
  ~WaitCursor() { plat::backend().setCursor(plat::Cursor::Arrow); }
};

}  // namespace

// Decides from the values themselves: one non-zero point in any file's fit curve counts as a fit,
// while curves that are absent or zero throughout count as none. Files without a curve are
// skipped.
bool NoFitYet(const CExperiment& x) {
  if (x.bNoModelFit) return true;
  if (!x.ppAFit || !x.NDAT) return true;
  for (int f = 1; f <= x.NFILES; ++f)
    for (int i = 1; x.ppAFit[f] && i <= x.NDAT[f]; ++i)
      if (x.ppAFit[f][i] != 0.0f) return false;
  return true;
}

// Data (0), fit (1) or residual (2) table of one experiment.
void ZEZIWindow::CopyValueTable(int which, const char* caption) {
  // The shape of the table follows from the experiment kind first, then from how its files share
  // an x grid. The order of the branches matters, since an earlier one takes cases that a later
  // condition would also accept.
  CExperiment* x = CopiedExperiment(*this, caption);
  if (!x || x->NFILES < 1) return;
  if (which != 0 && NoFitYet(*x)) {
    MessageBox("no fit yet", caption, plat::MB_OK);
    return;
  }
  WaitCursor wait;
  float** y = which == 0 ? x->ppAData : which == 1 ? x->ppAFit : x->ppARes;
  if (!y) return;
  const int n = x->NFILES;
  // The mask is given the point count of file 1 as its length, or 0 when no counts are held.
  // Branches that pass no mask copy excluded points too.
  const ClipMask mask{x->piMaskExcludedIsothermDataPoints, x->NDAT ? x->NDAT[1] : 0};
  const int dt = x->DataType;
  if (IsIsothermKind(x->ExperimentType)) {
    if (x->PCIsoNComp > 3) return;
    const bool three = x->PCIsoNComp == 3;
    // The question comes up for the fit table alone, since data and residuals exist only at the
    // measured points.
    if (which == 1 &&
        MessageBox("pretty curves? (otherwise for discrete data points)", "COPY FIT DATA TABLE",
                   plat::MB_YESNO) == plat::IDYES) {
      // These curves have their own grid running 1..PrettyNDAT, so they go out with an empty mask:
      // the mask numbers data points, which do not correspond to points of this grid.
      if (!x->ppPrettyFit || !x->PrettyNDAT) return;
      if (three)
        MultiXYZ1TableToClipboard(x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyCCData,
                                  x->ppPrettyFit, 1, x->PrettyNDAT, n, {});
      else
        MultiXY1TableToClipboard(x->ppPrettyCAData, x->ppPrettyCBData, x->ppPrettyFit, 1,
                                 x->PrettyNDAT, n, {});
    } else if (which == 1) {
      // The fit at the data points runs from 1 to NDAT, whereas the data and residual tables below
      // are cut to the fit limits. The two can thus differ in length for the same experiment.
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
    // Each file brings its own x column and its own limits here. This is tested before the
    // shared-grid case, so such an experiment never reaches it, even when its data type is listed
    // there.
    MultiXTableToClipboard(x->ppRData, y, x->pFitLeftLimInd, x->pFitRightLimInd, n);
  } else if ((dt == INTERFERENCE || dt == AUTOCORRELATIONFCT || dt == ELECTROPHORESISDATA ||
              dt == FLUORESCENCEDATA || dt == TITRATION) &&
             !x->bCorrectRotorStretchTI && (which == 0 || !x->bPartialBoundaryFit)) {
    // One x column serves all files, taken with its limits from file 1, so the files' values must
    // lie on the same grid.
    SingleXTableToClipboard(x->ppRData[1], y, x->pFitLeftLimInd[1], x->pFitRightLimInd[1], n,
                            mask);
  } else if (x->bCorrectRotorStretchTI && x->pStretchFitLeftLimInd) {
    // With the rotor stretch correction on, the files' x values are written separately and the
    // limits come from the stretch arrays; when those are not held, the ordinary fit limits in the
    // last branch apply.
    MultiXTableToClipboard(x->ppRData, y, x->pStretchFitLeftLimInd, x->pStretchFitRightLimInd, n);
  } else {
    MultiXTableToClipboard(x->ppRData, y, x->pFitLeftLimInd, x->pFitRightLimInd, n);
  }

  // Offered after the data table is already on the clipboard, because accepting replaces it. Asked
  // only for a single-file experiment with both limit curves present.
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

// Writes elapsed seconds against the RI baseline value, one row per file. NoiseFittedOrSaid gates
// the copy on the noise having been fitted.
void ZEZIWindow::CmCopyRITable() {
  CExperiment* x = CopiedExperiment(*this, "COPY RI TABLE");
  if (!x || !NoiseFittedOrSaid(x->blocalFitRINoise, x->iExperimentNumber, "RI", "COPY RI TABLE")) return;
  if (!x->pCommonRIBaseline || !x->CTIMEORDER) return;
  WaitCursor wait;
  const int n = x->NFILES;
  std::vector<float> t(n + 1, 0.0f), v(n + 1, 0.0f);
  for (int s = 1; s <= n; ++s) {
    // Rows follow CTIMEORDER, so row s shows file f = CTIMEORDER[s]. Time and baseline must both
    // be read with f, or the pairs would come apart.
    const int f = x->CTIMEORDER[s];
    const bool dls = x->DataType == AUTOCORRELATIONFCT;
    // Autocorrelation data keep their times in a different parameter array. Where the array needed
    // is not held, the time stays 0 and the baseline value is still written.
    if (dls && x->pAllDLSParams) t[s] = static_cast<float>(x->pAllDLSParams[f].ElapsedSeconds);
    else if (!dls && x->pAllParams) t[s] = static_cast<float>(x->pAllParams[f].ElapsedSeconds);
    v[s] = x->pCommonRIBaseline[f];
  }
  // Sets are counted from 1, so the first pointer is a placeholder that is never read; the tables
  // below use the same layout.
  float* sets[2] = {nullptr, v.data()};
  SingleXTableToClipboard(t.data(), sets, 1, n, 1, {});
}

// Writes the common grid against the TI baseline, between the common grid's limits. Both arrays
// are passed directly, without a copy, as they are already indexed alike.
void ZEZIWindow::CmCopyTITable() {
  CExperiment* x = CopiedExperiment(*this, "COPY TI TABLE");
  if (!x || !NoiseFittedOrSaid(x->blocalFitTimeIndepNoise, x->iExperimentNumber, "TI", "COPY TI TABLE")) return;
  if (!x->pCommonDataGrid || !x->pCommonTIBaseline) return;
  WaitCursor wait;
  float* sets[2] = {nullptr, x->pCommonTIBaseline};
  SingleXTableToClipboard(x->pCommonDataGrid, sets, x->iCommonGridLeftLimInd,
                          x->iCommonGridRightLimInd, 1, {});
}

// Ends without a message when nothing is loaded, the display flag is off or the curves are not
// allocated. Each file has its own x column, with nVisualizePoints rows for all of them.
void ZEZIWindow::CmCopyVisualizeSpecies() {
  if (GetNExpAllocated() == 0 || !bVisualizeFreeComplex) return;
  CExperiment* x = CopiedExperiment(*this, "COPY DATA TABLE");
  if (!x || !x->VisualizationDataAllocated || !x->ppRVisualize || !x->ppAVisualize) return;
  WaitCursor wait;
  MultiXTableToClipboard(x->ppRVisualize, x->ppAVisualize, 1, x->nVisualizePoints, x->NFILES);
}

// ---- prior and distribution tables ----

namespace {

const char kPriorCaption[] = "COPY PRIOR TABLE";
const char kDistribCaption[] = "COPY DISTRIBUTION TABLE";

// The commands test this mode before the multi-signal one, so it wins if flags of both are set.
bool HybridMode() { return bMixContiDisc || bGlobMixContiDisc; }
bool MultiSignalMode() { return bMultiWLContiDisc || bFloMultiContiDisc; }

// The s values, molar masses and species count of continuous segment k (1..3).
struct Segment {
  float* s;
  float* m;
  int n;
};
// The pointers are those of the global arrays, not copies, so a Segment is good only while these
// stay allocated. Any k other than 1 or 2 gives the third segment.
Segment SegmentOf(int k) {
  switch (k) {
    case 1: return {MCDcont1S, MCDcont1M, nMCDspecies1};
    case 2: return {MCDcont2S, MCDcont2M, nMCDspecies2};
    default: return {MCDcont3S, MCDcont3M, nMCDspecies3};
  }
}

// The prior of segment k for signal w of the multi-signal models (null for w outside 1..3).
const double* SignalPrior(int k, int w) {
  return (w >= 1 && w <= 3) ? MWLMappedPrior(k, w) : nullptr;
}

// Copies x, molar masses and one value column (rows 1..n); nothing when a list is missing.
void CopySpeciesTable(ZEZIWindow& w, float* x, float* m, float* values, int n) {
  // The lists are checked only when there are rows to read; with n of 0 the table is empty text
  // and no pointer is used.
  if (n > 0 && (!x || !m || !values)) return;
  float* sets[3] = {nullptr, m, values};
  w.SingleXTableToClipboard(x, sets, 1, n, 2, {});
}
// A prior (double values) copied as floats; a missing prior is a column of zeros.
void CopySpeciesTable(ZEZIWindow& w, float* x, float* m, const double* values, int n) {
  // Sized for index 1..n with slot 0 unused; a negative n is treated as 0. The buffer lives until
  // the float overload has built its text.
  std::vector<float> v(static_cast<size_t>(std::max(n, 0)) + 1, 0.0f);
  if (values)
    for (int i = 1; i <= n; ++i) v[i] = static_cast<float>(values[i]);
  CopySpeciesTable(w, x, m, v.data(), n);
}

bool Yes(ZEZIWindow& w, const std::string& question, const char* caption) {
  return w.MessageBox(question.c_str(), caption, plat::MB_YESNO) == plat::IDYES;
}
// The format must hold exactly one %d, filled with k; text beyond 95 characters is cut off.
std::string Numbered(const char* format, int k) {
  char text[96];
  std::snprintf(text, sizeof text, format, k);
  return text;
}

// The multi-signal set to copy: 1 unless several sets exist, then asked. 0 after a cancel;
// -1 (after "invalid data set #") for a number that names no held set.
int ChooseSignalSet(ZEZIWindow& w, const char* caption) {
  // With one set or none the answer is 1 without a question, so the caller must still check that
  // set 1 exists before using it.
  int q = 1;
  if (gNSETS > 1) {
    if (!AskCount(NumberPrompt::MultiSignalSet, &q, 1, "Multi-WL Set #", caption)) return 0;
    if (q < 1 || q > gNSETS) {
      w.MessageBox("invalid data set #", "", plat::MB_OK);
      return -1;
    }
  }
  return q;
}

// The signals of one segment, asked in turn ("WL or Chromophore #", suggesting the next one)
// while a next signal exists; `copy(w)` copies signal w. False when the command is to end: a
// cancel, or a number outside the signals held ("invalid data set #").
template <typename Copy>
bool SignalLoop(ZEZIWindow& win, const char* caption, Copy copy) {
  int w = 0;
  float suggestion = 1.0f;
  do {
    // With gNMULTIWLVEL of 2, 1 is suggested first; copying 1 suggests 2, and copying 2 ends the
    // loop. Typing 2 at once ends it after one copy, as the loop goes on from the number typed.
    if (!AskCount(NumberPrompt::MultiSignalSignal, &w, suggestion, "WL or Chromophore #", caption)) return false;
    if (w < 1 || w > gNMULTIWLVEL) {
      win.MessageBox("invalid data set #", "", plat::MB_OK);
      return false;
    }
    copy(w);
    suggestion = static_cast<float>(w + 1);
  } while (w + 1 <= gNMULTIWLVEL);
  return true;
}

// The six-column table of the continuous distribution held: s, D, M, f/f0, Rh and c.
void CopyContinuousDistribution(ZEZIWindow& w, const char* caption) {
  if (!bDistributionDataAllocated || !pSArray || !pDArray || !pMArray || !pFF0Array ||
      !pRhArray || !pDistributionArray) {
    w.MessageBox("no distribution to copy: the table copied is the continuous distribution of the last run or fit "
                 "of a distribution model - run one first",
                 caption, plat::MB_OK);
    return;
  }
  // The S array is the shared first column, so five sets make up the six columns.
  float* sets[6] = {nullptr, pDArray, pMArray, pFF0Array, pRhArray, pDistributionArray};
  // The table's own length: a resolution typed since the run has made no table of its size.
  w.SingleXTableToClipboard(pSArray, sets, 1, DistributionTableLength(), 5, {});
}

}  // namespace

// Which prior is copied depends on the model mode: hybrid, multi-signal, or the plain continuous
// distribution for the rest.
void ZEZIWindow::CmCopyPriorTable() {
  if (NoDataSaid(CommandLabel(CM_COPYPRIORTABLE), "the prior copied is that of a distribution of the loaded experiments"))
    return;
  if (HybridMode()) {
    // The answer is only checked for null: the priors copied below are global and the same for
    // every experiment.
    if (!CopiedExperiment(*this, kPriorCaption)) return;
    const bool with[3] = {bWithPriorProb1, bWithPriorProb2, bWithPriorProb3};
    const double* priors[3] = {PriorProb1P, PriorProb2P, PriorProb3P};
    for (int k = 1; k <= 3; ++k) {
      const Segment seg = SegmentOf(k);
      // Segments without species or without a prior in use are passed over without a question.
      if (seg.n <= 0 || !with[k - 1]) continue;
      if (Yes(*this, Numbered("copy prior of continuous distribution %d to clipboard?", k),
              kPriorCaption))
        CopySpeciesTable(*this, seg.s, seg.m, priors[k - 1], seg.n);
    }
  } else if (MultiSignalMode()) {
    // The prior maps are global: the set number only has to name a held set.
    if (ChooseSignalSet(*this, kPriorCaption) <= 0) return;
    for (int k = 1; k <= 3; ++k) {
      const Segment seg = SegmentOf(k);
      if (seg.n <= 0) continue;
      if (!Yes(*this, Numbered("copy prior of continuous segment %d to clipboard?", k),
               kPriorCaption))
        continue;
      // A cancel or a bad signal number ends the whole command, so later segments are not offered;
      // answering no to the question above only skips this segment.
      if (!SignalLoop(*this, kPriorCaption, [&](int w) {
            CopySpeciesTable(*this, seg.s, seg.m, SignalPrior(k, w), seg.n);
          }))
        return;
    }
  } else {
    CopyContinuousDistribution(*this, kPriorCaption);
  }
}

// Takes the same three modes as the prior copy, but the concentrations belong to the chosen
// experiment or signal set, while the s and M lists beside them are global.
void ZEZIWindow::CmCopyDistribTable() {
  if (NoDataSaid(CommandLabel(CM_COPYDISTRIBTABLE), "the distribution copied is that of the loaded experiments")) return;
  if (HybridMode()) {
    CExperiment* x = CopiedExperiment(*this, kDistribCaption);
    if (!x) return;
    if (Yes(*this, "copy discrete species to clipboard?", kDistribCaption))
      CopySpeciesTable(*this, MCDactivesdiscS, MCDactivesdiscM, x->MCDlocDiscConcs,
                       MCDnactivedisc);
    float* concs[3] = {x->MCDlocCont1Concs, x->MCDlocCont2Concs, x->MCDlocCont3Concs};
    for (int k = 1; k <= 3; ++k) {
      const Segment seg = SegmentOf(k);
      if (seg.n <= 0) continue;
      if (Yes(*this, Numbered("copy continuous distribution %d to clipboard?", k),
              kDistribCaption))
        CopySpeciesTable(*this, seg.s, seg.m, concs[k - 1], seg.n);
    }
  } else if (MultiSignalMode()) {
    const int q = ChooseSignalSet(*this, kDistribCaption);
    if (q <= 0) return;
    // The number was checked against gNSETS; the pointer table has its own size, iMaxmwlXSets, and
    // may hold an empty slot, so both are tested before use. The message appears only where the
    // user was asked for a number.
    const CmwlXSet* set = ppmwlXSets && q <= iMaxmwlXSets ? ppmwlXSets[q] : nullptr;
    if (!set) {
      if (gNSETS > 1) MessageBox("invalid data set #", "", plat::MB_OK);
      return;
    }
    if (MCDnactivedisc > 0 && Yes(*this, "copy discrete species to clipboard?", kDistribCaption))
      CopySpeciesTable(*this, MCDactivesdiscS, MCDactivesdiscM, set->MultiWLDiscConcs,
                       MCDnactivedisc);
    // Indexed first by segment (0..2 for k of 1..3), then by signal w from 1.
    float** concs[3] = {set->MultiWLCont1Concs, set->MultiWLCont2Concs, set->MultiWLCont3Concs};
    for (int k = 1; k <= 3; ++k) {
      const Segment seg = SegmentOf(k);
      if (seg.n <= 0) continue;
      if (!Yes(*this, Numbered("copy continuous segment %d to clipboard?", k), kDistribCaption))
        continue;
      if (!SignalLoop(*this, kDistribCaption, [&](int w) {
            // A missing concentration list copies nothing and leaves the clipboard as it was,
            // unlike a missing prior, which is written as zeros.
            CopySpeciesTable(*this, seg.s, seg.m, concs[k - 1] ? concs[k - 1][w] : nullptr,
                             seg.n);
          }))
        return;
    }
  } else {
    CopyContinuousDistribution(*this, kDistribCaption);
  }
}
