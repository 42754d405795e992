// The data model of the multi-signal analysis: the tables and settings, the set class and its
// storage, and the links of experiments to sets and signals.
#include "multisignal/mwlstate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "multisignal/multisignalstate.h"
#include "platform/ui/ui.h"

int gNSETS = 1;
int gNMULTIWLVEL = 2;
bool bNWLLINKSknown = false;
bool bMultiWL_1 = false, bMultiWL_2 = false, bMultiWL_3 = false;

// Tables count from 1: the first index is a discrete species (1 to 10) or a component (1 to 3),
// the second the signal. Row and column 0 are fillers.
float MultiWLExtDisc[11][4] = {};
float MultiWLExtCont1[4][4] = {}, MultiWLExtCont2[4][4] = {}, MultiWLExtCont3[4][4] = {};
float RealMultiWLExtDisc[11][4] = {};
float RealMultiWLExtCont1[4][4] = {}, RealMultiWLExtCont2[4][4] = {}, RealMultiWLExtCont3[4][4] = {};
// Holds the extinctions of the active discrete species only, closed up without gaps, so its row
// number is the place among the unknowns and not the species number.
float MultiWLactivediscE[11][4] = {};
float MultiWLChromoExt[4][4] = {};
bool bFitChromo1WL1 = false, bFitChromo1WL2 = false, bFitChromo1WL3 = false, bFitChromo2WL1 = false,
     bFitChromo2WL2 = false, bFitChromo2WL3 = false, bFitChromo3WL1 = false, bFitChromo3WL2 = false,
     bFitChromo3WL3 = false;
bool bExtInChromophoreMultiples = true;
int bExtInChromMultiplesDisc[11] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
bool bExtInChromMultiplesDiscExcept1 = false;
int WithCont1Chroms[4] = {0, 1, 1, 1}, WithCont2Chroms[4] = {0, 1, 1, 1}, WithCont3Chroms[4] = {0, 1, 1, 1};
int gNMULTIWLCONT1 = 0, gNMULTIWLCONT2 = 0, gNMULTIWLCONT3 = 0;
// Maps the rank of a component to its own number, with the switched-on components first.
// RankComponents rewrites these tables whenever GetNWLs gets that far.
int Cont1Indx[4] = {0, 1, 2, 3}, Cont2Indx[4] = {0, 1, 2, 3}, Cont3Indx[4] = {0, 1, 2, 3};
// The number of signals the parameters were entered for; 0 differs from any valid number, so a
// first run leads to the dialog.
int nMultiWLParametersEntered = 0;
double GlobExtScale = 0;
bool bWithMultWLTotalConcReg = false, bAutoAdjustWLTotalConcRegAlpha = false;
double dMultiWLTotalConcRegAlpha = 1.0, InitialdMultiWLTotalConcRegAlpha = 1.0;
double dMultiWLTotalConc1 = 0, dMultiWLTotalConc2 = 0, dMultiWLTotalConc3 = 0;
bool bAutoAdjustWLTotalConcTolerance = true;
double dMultiWLTotalConcTolerance = 0.05;
bool bTotalConcConstraintRelative = false;
float fMultiWLTotalConcSMIN = 0.1f, fMultiWLTotalConcSMAX = 100.0f;
double pMultiWLTotalConcVecGamma[4] = {0, 1, 1, 1};
double AddTikhonovRegAlpha = 0;
float fFoundWLTotoalConc1 = 0, fFoundWLTotoalConc2 = 0, fFoundWLTotoalConc3 = 0;
bool bHadNNLSProblemOnce = false, bHadNNLSProblemTwice = false, bNNLSProblemPersist = false;
bool bChromophoresUsed = false;
double dMultiWLDNorm = 0;

// These counts are static and so shared by all sets: sets with different numbers of signals or
// components cannot exist side by side.
int CmwlXSet::NMULTIWLVEL = 0;
int CmwlXSet::NMWLCONT1 = 0;
int CmwlXSet::NMWLCONT2 = 0;
int CmwlXSet::NMWLCONT3 = 0;
int CmwlXSet::nMultiWLlist = 0;

namespace {

constexpr const char* kLinkCaption = "INITIALIZE MULTI-WL SVEL";

void ClearChromophoreFits() {
  for (bool* f : {&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo1WL3, &bFitChromo2WL1, &bFitChromo2WL2,
                  &bFitChromo2WL3, &bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3})
    *f = false;
}

int Positive(int n) { return n > 0 ? n : 0; }

bool AskYes(const char* text) {
  return plat::MessageBox(text, kLinkCaption, plat::MB_YESNO, false) == plat::IDYES;
}

// A number prompt of the link questions: a dismissed prompt keeps the suggestion, and raises
// *cancelled when the caller takes a Cancel as leaving the questions.
int AskInt(NumberPrompt id, const char* prompt, int sugg, bool* cancelled) {
  int v = sugg;
  if (!AskCount(id, &v, sugg, prompt, kLinkCaption)) {
    v = sugg;
    if (cancelled) *cancelled = true;
  }
  return v;
}

}  // namespace

// ---- matrices ----

void MWLMatrix::Resize(int n) {
  // Rows and columns count from 1, so the block has n + 1 places each way. For n = 3 the stride is
  // 4, row 2 starts at element 8, and entry [2][3] is element 11. Row 0 has no pointer and must
  // not be used.
  n_ = n > 0 ? n : 0;
  const size_t stride = static_cast<size_t>(n_) + 1;
  data_.assign(stride * stride, 0.0);
  rows_.assign(stride, nullptr);
  // The row pointers lead into data_, so they are laid anew after each assign, and a pointer taken
  // earlier must not be used after a Resize.
  for (int i = 1; i <= n_; ++i) rows_[i] = data_.data() + static_cast<size_t>(i) * stride;
}

void MWLMatrix::Clear() {
  n_ = 0;
  data_.clear();
  data_.shrink_to_fit();
  rows_.clear();
  rows_.shrink_to_fit();
}

// ---- the set ----

CmwlXSet::CmwlXSet() = default;

// Frees the set's own tables; the experiments in ppmwlX are not deleted, as the set merely refers
// to them.
CmwlXSet::~CmwlXSet() { DeallocateMultiWLGlobalData(); }

// Needs SetMWLMode first: while NMULTIWLVEL is 0 every signal number is rejected. A slot already
// taken is overwritten, so of two experiments with the same signal the later one stays.
bool CmwlXSet::AssignExperiment(int wl, CExperiment* pX) {
  if (wl < 1 || wl > NMULTIWLVEL || wl > NMAXWL) {
    plat::MessageBox("cannot assign experiment to CmwlXSet", "ERROR", plat::MB_OK, false);
    return false;
  }
  ppmwlX[wl] = pX;
  return true;
}

// Stricter than a test for filled slots: an experiment that is present but inactive also makes the
// set incomplete.
bool CmwlXSet::IsComplete() const {
  if (NMULTIWLVEL < 1) return false;
  for (int w = 1; w <= NMULTIWLVEL && w <= NMAXWL; ++w)
    if (!ppmwlX[w] || !ppmwlX[w]->bIsActive) return false;
  return true;
}

// A refused number of signals leaves the earlier mode in place, since nothing is stored before the
// check.
bool CmwlXSet::SetMWLMode(int nwl, int nwlcont1, int nwlcont2, int nwlcont3) {
  if (nwl < 1 || nwl > 3) {
    plat::MessageBox("only dual and triple wavelength analysis implemented", "ERROR", plat::MB_OK,
                     false);
    return false;
  }
  NMULTIWLVEL = nwl;
  // A segment cannot have more components than there are signals: with two signals a request for 3
  // becomes 2, and a negative request becomes 0.
  NMWLCONT1 = std::min(Positive(nwlcont1), nwl);
  NMWLCONT2 = std::min(Positive(nwlcont2), nwl);
  NMWLCONT3 = std::min(Positive(nwlcont3), nwl);
  return true;
}

void CmwlXSet::SetNSpec() {
  // Each component of a segment has its own unknown at every grid point. With 2 discrete species,
  // 100 points with two components and 50 points with one, the list has 2 + 200 + 50 = 252
  // unknowns.
  nMultiWLlist = MCDnactivedisc + NMWLCONT1 * Positive(nMCDspecies1) +
                 NMWLCONT2 * Positive(nMCDspecies2) + NMWLCONT3 * Positive(nMCDspecies3);
}

// Appends the address and byte length of each block that makes up the solution. The addresses hold
// until the set's storage is next allocated or freed; empty blocks are left out.
void CmwlXSet::AddSolutionRegions(std::vector<std::pair<void*, std::size_t>>& r) {
  auto whole = [&r](auto& v) {
    if (!v.empty()) r.emplace_back(v.data(), v.size() * sizeof(v[0]));
  };
  whole(discStore_);
  for (std::vector<float>& c : contStore_) whole(c);
  whole(MultiWLpNormalEquationsSolution);
  // The regularisation strength the result text shows beside the decomposition.
  for (double* v : {&ExtScale, &dFoundTotalConc1, &dFoundTotalConc2, &dFoundTotalConc3, &MultiWLalphaopt,
                    &MultiWLalphascale})
    r.emplace_back(v, sizeof(double));
}

void AddMultiSignalSolutionRegions(std::vector<std::pair<void*, std::size_t>>& r) {
  // The slots count from 1 and may be empty, either in part or altogether when no array exists
  // yet.
  for (int q = 1; ppmwlXSets && q <= iMaxmwlXSets; ++q)
    if (ppmwlXSets[q]) ppmwlXSets[q]->AddSolutionRegions(r);
  for (float* v : {&fFoundWLTotoalConc1, &fFoundWLTotoalConc2, &fFoundWLTotoalConc3})
    r.emplace_back(v, sizeof(float));
}

// Sizes the storage from the current model, so a change of species, grid or mode needs a new call.
// Old storage is released first if any view is still set, and everything starts at zero.
void CmwlXSet::AllocateMultiWLGlobalData() {
  if (MultiWLDiscConcs || MultiWLCont1Concs || MultiWLCont2Concs || MultiWLCont3Concs)
    DeallocateMultiWLGlobalData();
  MultiWLndiscalloc = Positive(MCDnactivedisc);
  discStore_.assign(static_cast<size_t>(MultiWLndiscalloc) + 1, 0.0f);
  MultiWLDiscConcs = discStore_.data();
  const int npts[] = {Positive(nMCDspecies1), Positive(nMCDspecies2), Positive(nMCDspecies3)};
  int* nalloc[] = {&MultiWLncont1alloc, &MultiWLncont2alloc, &MultiWLncont3alloc};
  float*** view[] = {&MultiWLCont1Concs, &MultiWLCont2Concs, &MultiWLCont3Concs};
  for (int k = 0; k < 3; ++k) {
    *nalloc[k] = npts[k];
    // A segment's components lie in one block, with one row for each possible signal whatever the
    // mode. With 100 points the stride is 101 and row 2 starts at element 202; the rows and the
    // points count from 1.
    const size_t stride = static_cast<size_t>(npts[k]) + 1;
    contStore_[k].assign(stride * (NMAXWL + 1), 0.0f);
    contRows_[k].assign(NMAXWL + 1, nullptr);
    for (int w = 1; w <= NMAXWL; ++w) contRows_[k][w] = contStore_[k].data() + w * stride;
    *view[k] = contRows_[k].data();
  }
  // Relies on SetNSpec having been called after the last change of the model; an outdated count
  // would not match the order from MWLUnknownOrder.
  const int n = Positive(nMultiWLlist);
  const size_t len = static_cast<size_t>(n) + 1;
  for (std::vector<double>* v :
       {&MultiWLpNormalEquationsSolution, &pMultiWLGlobAlphaRegInhomo, &pMultiWLGlobInhomo,
        &pMultiWLGlobInhomoSOSQ, &pMultiWLGlobInhomo_MC, &TemppMultiWLGlobInhomo,
        &MultiWLNNLSgradient, &MultiWLNNLStestb, &MultiWLNNLStestsol, &MultiWLNNLScholsol,
        &MultiWLNNLScholdiag})
    v->assign(len, 0.0);
  MultiWLNNLSpset.assign(len, 0);
  for (MWLMatrix* m : {&ppMultiWLGlobMatrix, &ppMultiWLGlobAlphaRegMatrix, &ppMultiWLGlobMatrixSOSQ,
                       &ppMultiWLGlobMatrix_MC, &TempppMultiWLGlobMatrix})
    m->Resize(n);
  nMultiWLlistalloc = n;
  // The weight table has NMAXWL rows and n columns: one square block of the larger size.
  ppdMultiWLTotalConcsCountWeights.Resize(std::max(n, NMAXWL));
  for (int c = 1; c <= 3; ++c) {
    pMultiWLTotalConcVec[c] = 0;
    pMultiWLTotalConcVecGamma[c] = 1.0;
  }
}

void CmwlXSet::DeallocateMultiWLGlobalData() {
  discStore_.clear();
  for (int k = 0; k < 3; ++k) {
    contStore_[k].clear();
    contRows_[k].clear();
  }
  // The views point into the vectors just cleared, so they have to be null again; the next
  // allocation also uses them to tell whether there is storage to release.
  MultiWLDiscConcs = nullptr;
  MultiWLCont1Concs = MultiWLCont2Concs = MultiWLCont3Concs = nullptr;
  // Swapping with an empty vector gives the memory back at once, whereas clear would keep the
  // capacity.
  for (std::vector<double>* v :
       {&MultiWLpNormalEquationsSolution, &pMultiWLGlobAlphaRegInhomo, &pMultiWLGlobInhomo,
        &pMultiWLGlobInhomoSOSQ, &pMultiWLGlobInhomo_MC, &TemppMultiWLGlobInhomo,
        &MultiWLNNLSgradient, &MultiWLNNLStestb, &MultiWLNNLStestsol, &MultiWLNNLScholsol,
        &MultiWLNNLScholdiag})
    std::vector<double>().swap(*v);
  std::vector<int>().swap(MultiWLNNLSpset);
  for (MWLMatrix* m : {&ppMultiWLGlobMatrix, &ppMultiWLGlobAlphaRegMatrix, &ppMultiWLGlobMatrixSOSQ,
                       &ppMultiWLGlobMatrix_MC, &TempppMultiWLGlobMatrix,
                       &ppdMultiWLTotalConcsCountWeights})
    m->Clear();
  MultiWLndiscalloc = MultiWLncont1alloc = MultiWLncont2alloc = MultiWLncont3alloc = 0;
  nMultiWLlistalloc = 0;
}

// ---- order of the unknowns ----

std::vector<MWLUnknown> MWLUnknownOrder() {
  // Place 0 is a filler, so that unknown u is order[u]. Callers that use the list as a count must
  // subtract one.
  std::vector<MWLUnknown> order(1);
  const int d = Positive(MCDnactivedisc);
  for (int r = 1; r <= d; ++r) order.push_back({r, 0, 0, r});
  const int npts[] = {Positive(nMCDspecies1), Positive(nMCDspecies2), Positive(nMCDspecies3)};
  const int ncomp[] = {CmwlXSet::NMWLCONT1, CmwlXSet::NMWLCONT2, CmwlXSet::NMWLCONT3};
  // Gives the last basis entry before each segment. With 2 discrete species and segments of 3 and
  // 2 points it is 2, 5, 7, so point 1 of the second segment is basis entry 6.
  const int first[] = {d, d + npts[0], d + npts[0] + npts[1]};
  // The component runs outermost and the segment inside it. With the sizes above and two
  // components in segment 1 but one in segment 2, unknowns 3 to 5 are segment 1 rank 1, 6 and 7
  // are segment 2, and 8 to 10 are segment 1 rank 2, which use basis entries 3 to 5 again.
  for (int y = 1; y <= CmwlXSet::NMULTIWLVEL; ++y)
    for (int k = 0; k < 3; ++k) {
      if (y > ncomp[k]) continue;
      for (int c = 1; c <= npts[k]; ++c) order.push_back({first[k] + c, k + 1, y, c});
    }
  return order;
}

// Looks up the extinction of one unknown at one signal. For a segment the rank is first turned
// into the component's own number, since the tables are kept by component; for a discrete species
// the point is its place among the active ones. A signal out of range contributes 0.
double MWLExtinction(const MWLUnknown& u, int signal) {
  if (signal < 1 || signal > NMAXWL) return 0.0;
  switch (u.seg) {
    case 0:
      return u.point >= 1 && u.point <= MAXMIXCONTIDISC ? MultiWLactivediscE[u.point][signal] : 0.0;
    case 1:
      return RealMultiWLExtCont1[Cont1Indx[u.rank]][signal];
    case 2:
      return RealMultiWLExtCont2[Cont2Indx[u.rank]][signal];
    default:
      return RealMultiWLExtCont3[Cont3Indx[u.rank]][signal];
  }
}

// Closes up the rows of the existing species: if only species 2 and 5 exist, they go to rows 1 and
// 2. It must run again after a change of the real extinctions or of the existing species.
void MakeMultiWLactivediscE() {
  int j = 0;
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) {
    if (MCDSpecExistArray[k] != 1) continue;
    ++j;
    for (int w = 1; w <= 3; ++w) MultiWLactivediscE[j][w] = RealMultiWLExtDisc[k][w];
  }
  // The remaining rows are zeroed, so a species that was switched off leaves no old extinction
  // behind.
  for (++j; j <= MAXMIXCONTIDISC; ++j)
    for (int w = 1; w <= 3; ++w) MultiWLactivediscE[j][w] = 0;
}

// ---- links ----

bool bMWLSetsComplete() {
  // Without link tables the answer is yes only when there is no set to fill.
  if (!iLINKMWLSET || !iLINKMWLWL) return gNSETS <= 0;
  for (int s = 1; s <= gNSETS; ++s)
    for (int w = 1; w <= gNMULTIWLVEL; ++w) {
      // Exactly one active experiment is required for each signal of each set, so a doubled link
      // fails just as a missing one does.
      int count = 0;
      for (int x = 1; x <= iMaxExp; ++x)
        if (ppAllExperiments && ppAllExperiments[x] && ppAllExperiments[x]->bIsActive && iLINKMWLSET[x] == s &&
            iLINKMWLWL[x] == w)
          ++count;
      if (count != 1) return false;
    }
  return true;
}

bool bUserSetNWLLinks(bool* cancelled) {
  // A Cancel at any of the questions ends them, whether or not the caller asks about it (a run
  // that asks for the links took a cancelled count as its suggestion and asked on).
  bool own = false;
  if (!cancelled) cancelled = &own;
  *cancelled = false;
  std::vector<int> slots;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    if (e->ExperimentType != SEDVELOCITY) break;
    slots.push_back(x);
  }
  const int m = static_cast<int>(slots.size());
  if (m == 0 || !iLINKMWLSET || !iLINKMWLWL) {
    gNMULTIWLVEL = 1;
    gNSETS = 0;
    return false;
  }
  // Kept so that a Cancel in the middle of the link questions can undo the counts and the links
  // already entered.
  const int oldNWL = gNMULTIWLVEL, oldNSETS = gNSETS;
  std::vector<std::pair<int, int>> oldLinks;
  for (int x : slots) oldLinks.emplace_back(iLINKMWLSET[x], iLINKMWLWL[x]);
  int guess = 0;
  // A number divisible by 6 fits both two and three signals, so no guess is offered for it.
  // Otherwise 4 experiments suggest 2 signals, 9 suggest 3 and 5 suggest 1.
  if (m % 6 != 0) {
    if (m % 2 == 0) guess = 2;
    else if (m % 3 == 0) guess = 3;
    else guess = 1;
  }
  char text[300];
  if (guess) {
    std::snprintf(text, sizeof text, "%d wavelengths correct?", guess);
    if (!AskYes(text)) guess = 0;
  }
  if (guess) {
    gNMULTIWLVEL = guess;
  } else {
    float sugg = m % 2 == 0 ? 2.0f : m % 3 == 0 ? 3.0f : 1.0f;
    for (;;) {
      const int n = AskInt(NumberPrompt::MultiSignalWavelengths, "# of wavelengths", static_cast<int>(sugg), cancelled);
      // Nothing is changed yet.
      if (cancelled && *cancelled) return false;
      if (n < 1 || n > 3) {
        plat::MessageBox("# of wavelengths must be between 1 and 3", kLinkCaption, plat::MB_OK, false);
        sugg = 1;
        continue;
      }
      // Every set needs the same number of signals: 2 signals do not fit 9 experiments. The
      // suggestion then falls back to 1, which divides any number.
      if (m % n != 0) {
        std::snprintf(text, sizeof text, "%d wavelength incompatible with %d experiments", n, m);
        plat::MessageBox(text, kLinkCaption, plat::MB_OK, false);
        sugg = 1;
        continue;
      }
      gNMULTIWLVEL = n;
      break;
    }
  }
  gNSETS = m / gNMULTIWLVEL;
  std::snprintf(text, sizeof text,
                "%d sets of %d wavelength each in standard configuration?\n(i.e. experiments in "
                "order of set1/wl1 - set1/wl2 - ... - set2/wl1 - set2/wl2 - ...)",
                gNSETS, gNMULTIWLVEL);
  if (AskYes(text)) {
    // The slots are taken in ascending order and inactive ones are skipped: four experiments with
    // two signals get set/signal 1/1, 1/2, 2/1 and 2/2.
    int s = 1, w = 1;
    for (int x : slots) {
      iLINKMWLSET[x] = s;
      iLINKMWLWL[x] = w;
      if (++w > gNMULTIWLVEL) {
        w = 1;
        ++s;
      }
    }
  } else {
    int ssugg = 1, wsugg = 1;
    for (int x : slots) {
      std::snprintf(text, sizeof text, "Experiment %d: Set#", x);
      const int s = AskInt(NumberPrompt::MultiSignalLinkSet, text, ssugg, cancelled);
      std::snprintf(text, sizeof text, "Experiment %d: WL#", x);
      // After a Cancel at the set question the signal question is not shown; the value taken here
      // is dropped by the undo below.
      const int w = cancelled && *cancelled ? wsugg : AskInt(NumberPrompt::MultiSignalLinkSignal, text, wsugg, cancelled);
      if (cancelled && *cancelled) {
        // The counts and the links entered so far go back to what they were.
        gNMULTIWLVEL = oldNWL;
        gNSETS = oldNSETS;
        for (std::size_t i = 0; i < slots.size(); ++i) {
          iLINKMWLSET[slots[i]] = oldLinks[i].first;
          iLINKMWLWL[slots[i]] = oldLinks[i].second;
        }
        return false;
      }
      iLINKMWLSET[x] = s;
      iLINKMWLWL[x] = w;
      // The next suggestion continues from the answer given, not from a count: after set 1, signal
      // 2 of two signals it is set 2, signal 1.
      if (w + 1 > gNMULTIWLVEL) {
        ssugg = s + 1;
        wsugg = 1;
      } else {
        ssugg = s;
        wsugg = w + 1;
      }
    }
  }
  // The answers can still leave a signal empty or doubled. With the number of sets at 0 no link is
  // in range, so CheckNWLLinks finds the links unknown the next time too.
  if (!bMWLSetsComplete()) {
    gNMULTIWLVEL = 1;
    gNSETS = 0;
    return false;
  }
  bNWLLINKSknown = true;
  return true;
}

namespace {

// Counts the switched-on components of a segment and lists them first in its index table.
void RankComponents(int* with, int* indx, int* count) {
  // The switched-off components follow the others, so the table stays a permutation of 1 to 3.
  // With components 2 and 3 on, it becomes 2, 3, 1 and the count 2; ranks above the count carry no
  // unknowns.
  int r = 0;
  for (int k = 1; k <= 3; ++k)
    if (with[k]) indx[++r] = k;
  *count = r;
  for (int k = 1; k <= 3; ++k)
    if (!with[k]) indx[++r] = k;
}

// 1: the links of the active velocity experiments are known and complete; 0: they are to be
// asked; -1: an active experiment is no velocity experiment (nothing to ask).
int CheckNWLLinks() {
  int count = 0;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    if (e->ExperimentType != SEDVELOCITY) {
      bNWLLINKSknown = false;
      return -1;
    }
    ++count;
    const int s = iLINKMWLSET ? iLINKMWLSET[x] : 0, w = iLINKMWLWL ? iLINKMWLWL[x] : 0;
    // The flag is only lowered in this function. Links that happen to be complete are therefore
    // still asked for until bUserSetNWLLinks has confirmed them.
    if (s <= 0 || s > gNSETS || w <= 0 || w > gNMULTIWLVEL) bNWLLINKSknown = false;
  }
  // Catches experiments activated or deactivated since the links were given: five active ones do
  // not fit two sets of two signals.
  if (count != gNMULTIWLVEL * gNSETS || !bMWLSetsComplete()) bNWLLINKSknown = false;
  return bNWLLINKSknown ? 1 : 0;
}

}  // namespace

// False means a Cancel and nothing else: answers that leave the sets incomplete also return true,
// so the caller has to read bNWLLINKSknown to learn whether the links are usable.
bool AskNWLLinksForSelection() {
  if (CheckNWLLinks() != 0) return true;
  bool cancelled = false;
  bUserSetNWLLinks(&cancelled);
  return !cancelled;
}

// Brings the state that depends on the number of signals up to date and returns that number, or -1
// if an active experiment is not a velocity experiment or the number is outside 1 to 3. A valid
// number does not mean the links are known.
int GetNWLs(bool askLinks) {
  const int links = CheckNWLLinks();
  if (links < 0) return -1;
  if (links == 0 && askLinks) bUserSetNWLLinks();
  for (int* with : {WithCont1Chroms, WithCont2Chroms, WithCont3Chroms}) {
    // Components beyond the number of signals are switched off before the ranking, so the counts
    // cannot exceed that number. The settings themselves are changed, so going back to three
    // signals does not switch them on again.
    if (gNMULTIWLVEL < 3) with[3] = 0;
    if (gNMULTIWLVEL < 2) with[2] = 0;
  }
  RankComponents(WithCont1Chroms, Cont1Indx, &gNMULTIWLCONT1);
  RankComponents(WithCont2Chroms, Cont2Indx, &gNMULTIWLCONT2);
  RankComponents(WithCont3Chroms, Cont3Indx, &gNMULTIWLCONT3);
  bMultiWL_1 = gNMULTIWLVEL == 1;
  bMultiWL_2 = gNMULTIWLVEL == 2;
  bMultiWL_3 = gNMULTIWLVEL == 3;
  if (gNMULTIWLVEL < 1 || gNMULTIWLVEL > 3) return -1;
  return gNMULTIWLVEL;
}

void InitializeMultiWLContiDiscArrays(bool askLinks) {
  InitializeGlobMixContiDiscArrays();
  // The tables are static arrays; their first-time values are laid once in the program's life.
  static bool first = true;
  // Later calls keep the extinctions the user entered and just refresh the links and component
  // ranks.
  if (first) {
    first = false;
    SetMultiWLTablesToStart();
  }
  GetNWLs(askLinks);
}

// Lays zero extinctions with all components switched on. The component counts are not touched
// here; they follow when GetNWLs next ranks the components.
void SetMultiWLTablesToStart() {
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) {
    bExtInChromMultiplesDisc[k] = 1;
    for (int w = 1; w <= 3; ++w) MultiWLExtDisc[k][w] = RealMultiWLExtDisc[k][w] = 0;
  }
  for (auto* t : {MultiWLExtCont1, MultiWLExtCont2, MultiWLExtCont3, RealMultiWLExtCont1,
                  RealMultiWLExtCont2, RealMultiWLExtCont3, MultiWLChromoExt})
    for (int i = 0; i < 4; ++i)
      for (int w = 0; w < 4; ++w) t[i][w] = 0;
  for (int k = 1; k <= 3; ++k) {
    WithCont1Chroms[k] = WithCont2Chroms[k] = WithCont3Chroms[k] = 1;
    Cont1Indx[k] = Cont2Indx[k] = Cont3Indx[k] = k;
  }
}

void InitializeMultiWLPlot() { InitializeMCDPlot(); }

void StopMultiWLVariation() { ClearChromophoreFits(); }

namespace {
// These arrays list the segments' tables and the mode flags in a fixed order, so that the
// constructor and destructor below save and restore them with the same loop.
int* const kWith[3] = {WithCont1Chroms, WithCont2Chroms, WithCont3Chroms};
int* const kIndex[3] = {Cont1Indx, Cont2Indx, Cont3Indx};
int* const kCount[3] = {&gNMULTIWLCONT1, &gNMULTIWLCONT2, &gNMULTIWLCONT3};
bool* const kMode[3] = {&bMultiWL_1, &bMultiWL_2, &bMultiWL_3};
}  // namespace

// Takes a copy of the sets, signals, links, component ranks and mode flags for the lifetime of the
// object, so that code can change them for a while. The extinction tables and the CmwlXSet objects
// are not part of it.
MultiSignalSetsKept::MultiSignalSetsKept()
    : sets_(gNSETS),
      signals_(gNMULTIWLVEL),
      entered_(nMultiWLParametersEntered),
      known_(bNWLLINKSknown),
      discrimination_(dMultiWLDNorm) {
  if (iLINKMWLSET && iLINKMWLWL) {
    // The tables count from 1, so iMaxExp + 1 entries take in the last slot. Without link tables
    // the copies stay empty, and the length test in the destructor then skips them.
    set_.assign(iLINKMWLSET, iLINKMWLSET + iMaxExp + 1);
    signal_.assign(iLINKMWLWL, iLINKMWLWL + iMaxExp + 1);
  }
  for (int c = 0; c < 3; ++c) {
    mode_[c] = *kMode[c];
    std::copy(kWith[c], kWith[c] + 4, with_[c]);
    std::copy(kIndex[c], kIndex[c] + 4, index_[c]);
    count_[c] = *kCount[c];
  }
}

// Writes the kept values back without checking them against experiments activated or removed in
// the meantime; CheckNWLLinks does that when it is next called.
MultiSignalSetsKept::~MultiSignalSetsKept() {
  gNSETS = sets_;
  gNMULTIWLVEL = signals_;
  nMultiWLParametersEntered = entered_;
  bNWLLINKSknown = known_;
  dMultiWLDNorm = discrimination_;
  // The slots' tables are made once for the program's life; they are written back where they
  // still have the length kept.
  if (iLINKMWLSET && iLINKMWLWL && set_.size() == static_cast<size_t>(iMaxExp) + 1) {
    std::copy(set_.begin(), set_.end(), iLINKMWLSET);
    std::copy(signal_.begin(), signal_.end(), iLINKMWLWL);
  }
  for (int c = 0; c < 3; ++c) {
    *kMode[c] = mode_[c];
    std::copy(with_[c], with_[c] + 4, kWith[c]);
    std::copy(index_[c], index_[c] + 4, kIndex[c]);
    *kCount[c] = count_[c];
  }
}
