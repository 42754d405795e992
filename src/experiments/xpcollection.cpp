// The experiment collection: slots, creation from data files, removal, sorting, exchange of
// two experiments with their links, and the summary flags of the loaded kinds.
#include "experiments/xpcollection.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "experiments/xpshell.h"
#include "fitting/bounds.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "shell/settings.h"
#include "tools/xpconcplane.h"
#include "tools/xpgenerate.h"

// Owns the loaded experiments and keeps everything indexed by experiment number consistent with
// them. Slots run from 1 to iMaxExp, a null slot is free, and AllocateExperimentArray must have
// sized the arrays before slots are filled. AddExperiment fills the first free slot;
// RemoveExperiment empties one and lets SortExperiments close the gap. Explorers, links and
// parameter bounds refer to experiments by number, so whatever renumbers experiments must also
// move, remap or reset them. CheckXpTypes then derives the summary flags from the experiments
// present.
int iMaxExp = 30;
// One-based, with entry 0 unused. Experiments are created and deleted here, and a slot is set to
// null after its experiment is deleted.
CExperiment** ppAllExperiments = nullptr;
// Scratch array of SortExperiments; it owns nothing.
CExperiment** ppAllExperimentsTEMP = nullptr;
CExperiment** ppMappedExperiments = nullptr;
int iFirstAllocatedExperiment = 1;
// Outcome of the last AddExperiment: the slot that was filled, or 0 when the load failed, the
// dialog was cancelled or no slot was free.
int newExperimentNumber = 0;
// When set, AddExperiment skips the experiment dialog, sorting and repainting, which suits loading
// several files in a row.
bool bLOADSILENT = false;
bool bAddExperimentSILENCED = false;
int iMaxmwlXSets = 20;
CmwlXSet** ppmwlXSets = nullptr;
// One explorer per experiment slot, or null; it moves and is deleted together with the experiment
// of that slot.
CXConcPlaneIsotherm** ppAllConcPlanes = nullptr;
CProgressLine* CPLLoadingProgress = nullptr;

// Entry i of a link table names the experiment whose value experiment i uses. An entry equal to
// its own index means unlinked: if entry 3 holds 1, experiment 3 shares the value of experiment 1.
int* iLINKCONCSA = nullptr;
int* iLINKCONCSB = nullptr;
int* iLINKCONCSC = nullptr;
int* iLINKMENBOTS = nullptr;
int* iLINKEXTCOEFFA = nullptr;
int* iLINKEXTCOEFFB = nullptr;
int* iLINKEXTCOEFFC = nullptr;
// The same scheme with one row per experiment and one column per spectral change.
int** ppiLINKSPECCHANGES = nullptr;
// Here 0 means that the experiment belongs to no set, unlike the tables above, where the own
// number is the neutral value.
int* iLINKMWLSET = nullptr;
int* iLINKMWLWL = nullptr;

// Derived flags, recomputed as a whole by CheckTypes. They describe the collection at the time of
// the last check, so a change of experiments needs a new one.
bool bXpContainITC = false, bXpContainAnisotropy = false, bXpContainSpectroscopy = false,
     bXpContainSVEL = false, bXpContainDLS = false, bXpContainSwIsotherm = false,
     bXpContainEPTIsotherm = false, bXpContansKinetics = false, bXpContainAUCDirect = false,
     bXpContainEquilibrium = false, bXpContainAUC = false, bXpContainIsotherm = false,
     bSomeXpContainQuenchFactors = false, bXpContainAUCorDLS = false, bXpContainSVELorDLS = false;
bool bAllXpVelocity = false, bAllXpDLS = false, bAllXpEquilibrium = false, bAllXpIsotherm = false,
     bAllXpITC = false;
bool bAllXpITC_TemperatureVariation = false, bAllXpITC_BufferVariation = false,
     bAllXpITC_pHVariation = false, bAllXpITC_saltVariation = false;

namespace {

// Gathers the seven shared-value tables so that they can be handled in a loop. The pointers are
// read afresh on each call because the tables do not exist until AllocateExperimentArray has run.
int** LinkTables() {
  static int** tables[7] = {&iLINKCONCSA,    &iLINKCONCSB,    &iLINKCONCSC,   &iLINKMENBOTS,
                            &iLINKEXTCOEFFA, &iLINKEXTCOEFFB, &iLINKEXTCOEFFC};
  static int* out[7];
  for (int t = 0; t < 7; ++t) out[t] = *tables[t];
  return out;
}

// Bounds-checked access: an index out of range or a collection not yet allocated gives null, just
// like an empty slot.
CExperiment* Slot(int i) {
  return (ppAllExperiments && i >= 1 && i <= iMaxExp) ? ppAllExperiments[i] : nullptr;
}

// Resets every link table to identity; true when some entry was not.
bool ResetAllLinks() {
  bool changed = false;
  int** t = LinkTables();
  for (int k = 0; k < 7; ++k)
    for (int i = 1; i <= iMaxExp; ++i) {
      // Compared before it is overwritten, since the result tells RemoveExperiment whether the
      // user has lost any links and must be told.
      if (t[k][i] != i) changed = true;
      t[k][i] = i;
    }
  for (int i = 1; i <= iMaxExp; ++i)
    for (int j = 1; j <= NMAXSpectralChanges; ++j) {
      if (ppiLINKSPECCHANGES[i][j] != i) changed = true;
      ppiLINKSPECCHANGES[i][j] = i;
    }
  return changed;
}

// Starting noise level for a new experiment, used for both the experimental and the Monte Carlo
// noise. Types not listed, such as SEDEQUILIBRIUM, get 0.005.
double DefaultNoise(EXPERIMENTTYPE t) {
  switch (t) {
    case DLS: return 0.0003;
    case SEDVELOCITY: return 0.01;
    case ISOTHERM: return 0.0001;
    case SURFBIND:
    case SPRSOLCOMP:
    case SPECTROSCOPY: return 1.0;
    case ANISOTROPY: return 0.01;
    case ITC: return 100.0;
    default: return 0.005;
  }
}

}  // namespace

// On false, top and bottom are left unchanged, so the caller must test the result before using
// them.
bool ExperimentDataFrame(int plotnb, int& top, int& bottom) {
  CExperiment* x = Slot(plotnb);
  if (!x) return false;
  top = x->XDataFrameTop;
  bottom = x->XDataFrameBottom;
  return true;
}

bool IsValidExperimentLink(int nb) { return nb >= 1 && nb <= iMaxExp && Slot(nb) != nullptr; }

void AllocateExperimentArray() {
  // Repeated calls do nothing. The arrays keep the size they get here, so iMaxExp must not be
  // raised afterwards.
  if (ppAllExperiments) return;
  ppAllExperiments = new CExperiment*[iMaxExp + 1]();
  ppAllExperimentsTEMP = new CExperiment*[iMaxExp + 1]();
  ppMappedExperiments = new CExperiment*[iMaxExp + 1]();
  int** tables[7] = {&iLINKCONCSA,    &iLINKCONCSB,    &iLINKCONCSC,   &iLINKMENBOTS,
                     &iLINKEXTCOEFFA, &iLINKEXTCOEFFB, &iLINKEXTCOEFFC};
  for (int** t : tables) {
    *t = new int[iMaxExp + 1];
    // Each entry starts as its own index, which means unlinked.
    for (int i = 0; i <= iMaxExp; ++i) (*t)[i] = i;
  }
  ppmwlXSets = new CmwlXSet*[iMaxmwlXSets + 1]();
  iLINKMWLSET = new int[iMaxExp + 1]();
  iLINKMWLWL = new int[iMaxExp + 1]();
  ppiLINKSPECCHANGES = new int*[iMaxExp + 1];
  ppiLINKSPECCHANGES[0] = nullptr;
  for (int i = 1; i <= iMaxExp; ++i) {
    ppiLINKSPECCHANGES[i] = new int[NMAXSpectralChanges + 1];
    for (int j = 0; j <= NMAXSpectralChanges; ++j) ppiLINKSPECCHANGES[i][j] = i;
  }
  ppAllConcPlanes = new CXConcPlaneIsotherm*[iMaxExp + 1]();
}

// The experiments held in the collection. (The class counter also counts the tools' private
// templates and temporaries, which would make one loaded experiment look like several.)
int GetNExpAllocated() {
  if (!ppAllExperiments) return 0;
  int n = 0;
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments[i]) ++n;
  return n;
}

// Also works before the collection is allocated, because Slot then gives null and the count is 0.
int GetNExpActive() {
  int n = 0;
  for (int i = 1; i <= iMaxExp; ++i)
    if (Slot(i) && Slot(i)->bIsActive) ++n;
  return n;
}

// Loads one data set into the first free slot, gives it default noise and solution values, and
// lets the user confirm them in the experiment dialog. A failed load or a cancelled dialog deletes
// the experiment and frees the slot again. Callers can read the outcome from newExperimentNumber.
int AddExperiment(ZEZIWindow* pTWindow, const char* pLoadDataDirectory, const char* DataFileNames,
                  EXPERIMENTTYPE type) {
  if (!ppAllExperiments) AllocateExperimentArray();
  int j = 0;
  bool loaded = false;
  for (int i = 1; i <= iMaxExp; ++i) {
    if (ppAllExperiments[i]) continue;
    j = i;
    CExperiment* x = new CExperiment();
    // Entered in the slot before loading, so that code run during the load already finds it in the
    // collection.
    ppAllExperiments[j] = x;
    // Taken before the load, so XPReportLoadFailed can compare it with the number of messages
    // shown by then.
    const int shown = XPMessagesShown();
    if (x->LoadData(pTWindow, pLoadDataDirectory, DataFileNames, type)) {
      loaded = true;
    } else {
      XPReportLoadFailed(pTWindow, shown, pLoadDataDirectory ? pLoadDataDirectory : "");
      delete x;
      ppAllExperiments[j] = nullptr;
      newExperimentNumber = 0;
    }
    // Only one slot is tried: a failed load would not go better in the next.
    break;
  }
  // j is still 0 only if the loop met no free slot.
  if (j == 0) {
    XPMessageBox(pTWindow, "AddExperiment: maximum # of experiments reached", "LOADING FAILED",
                 plat::MB_OK);
    newExperimentNumber = 0;
  }
  if (loaded) {
    CExperiment* x = ppAllExperiments[j];
    newExperimentNumber = j;
    x->ExperimentalNoise = DefaultNoise(type);
    x->MonteCarloNoise = x->ExperimentalNoise;
    x->bNoiseIsDefault = true;
    // Later experiments start with the solution and rotor values of experiment 1, so they need not
    // be typed again. The first one has nothing to copy from.
    if (j > 1 && ppAllExperiments[1]) {
      CExperiment* first = ppAllExperiments[1];
      x->VBAR = first->VBAR;
      x->fBufferDensity = first->fBufferDensity;
      x->fBufferViscosity = first->fBufferViscosity;
      // A surface-binding experiment holds in this field the surface concentration of A that
      // its loader read from the file: it stays.
      if (type != SURFBIND) x->xExtinctionCoeffA = first->xExtinctionCoeffA;
      x->xExtinctionCoeffB = first->xExtinctionCoeffB;
      x->xExtinctionCoeffC = first->xExtinctionCoeffC;
      x->Rotor = first->Rotor;
      x->bCorrectRotorStretchTI = first->bCorrectRotorStretchTI;
      x->bCorrectRotorStretchMC = first->bCorrectRotorStretchMC;
    }
    if (type == SEDVELOCITY && x->DataType == INTERFERENCE) {
      if (bShowOnly3rdIFPoint)
        x->SetDisplayOnlyEveryNthPoint();
      else
        x->ResetDisplayOnlyEveryNthPoint();
    }
    iLINKMWLSET[j] = iLINKMWLWL[j] = 0;
    // The silent test comes first, so the dialog does not open at all during a silent load.
    if (!bLOADSILENT && !XPCmModifyExperiment(pTWindow, j)) {
      // The experiment dialog was cancelled: the load adds nothing.
      delete x;
      ppAllExperiments[j] = nullptr;
      newExperimentNumber = 0;
      loaded = false;
      j = 0;
    } else {
      if (!bLOADSILENT && (IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() ||
                           IsQuadComponentInteractingSystem()))
        InitializeSedEqABC(pTWindow, j);
      XPConfigUnknown(pTWindow);
    }
  }
  // A silent load leaves sorting and redrawing to its caller, while the type flags and the menu
  // below are updated either way.
  if (!bLOADSILENT) SortExperiments();
  CheckXpTypes();
  XPUpdateXPDependentMenu(pTWindow);
  ResetWarningMessages();
  bAllSpectralChangesWerePickedIdentical = false;
  if (!bLOADSILENT) {
    for (int i = 1; i <= iMaxExp; ++i)
      if (ppAllExperiments[i]) ppAllExperiments[i]->RescaleToShowAllExperiments();
    PlayAllExperimentButtons(pTWindow);
  }
  return j;
}

namespace {

// The concentration-plane explorer of slot i belongs to the experiment there: it goes with it.
void DeleteExplorerOf(int i) {
  if (!ppAllConcPlanes) return;
  delete ppAllConcPlanes[i];
  ppAllConcPlanes[i] = nullptr;
}


}  // namespace

// Removes the experiment numbered which, closes the gap and returns how many remain. A number out
// of range removes nothing, but the collection is still sorted and repainted.
int RemoveExperiment(ZEZIWindow* pTWindow, int which) {
  if (!ppAllExperiments) return 0;
  // The bounds on the experiment's parameters go with it; those of the experiments after it
  // follow them to their new numbers.
  const BoundPlaces bounds = TakeBoundPlaces();
  if (which >= 1 && which <= iMaxExp) {
    for (int i = 1; i <= iMaxExp; ++i) {
      // Matched by experiment number, not by slot index.
      if (ppAllExperiments[i] && ppAllExperiments[i]->iExperimentNumber == which) {
        // Must come before the delete, as it receives the pointer to the experiment.
        GeneratorExperimentLeaving(ppAllExperiments[i]);
        delete ppAllExperiments[i];
        ppAllExperiments[i] = nullptr;
        DeleteExplorerOf(i);
      }
    }
  }
  SortExperiments();
  // Needs the new numbers, so it follows the sort, while the places were recorded before anything
  // was deleted.
  BoundsFollowExperiments(bounds);
  XPUpdateXPDependentMenu(pTWindow);
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments[i]) ppAllExperiments[i]->RescaleToShowAllExperiments();
  bool anyReset = false;
  // Links hold experiment numbers, which a removal shifts: with experiment 1 of 3 gone, the old 3
  // becomes 2 and a link to 3 would point at nothing. They are therefore all reset, and the user
  // is asked to enter them again if any existed.
  if (GetNExpAllocated() > 0) anyReset = ResetAllLinks();
  PlayAllExperimentButtons(pTWindow);
  if (anyReset)
    XPMessageBox(pTWindow, "Re-enter redirections (links) of concentrations, meniscus/bottom, ext coeffs",
                 "", plat::MB_OK);
  return GetNExpAllocated();
}

namespace {

// Every per-slot link table: the seven of shared values, then the multi-signal set and signal.
std::vector<int*> SlotLinkTables() {
  int** shared = LinkTables();
  std::vector<int*> t(shared, shared + 7);
  t.push_back(iLINKMWLSET);
  t.push_back(iLINKMWLWL);
  return t;
}

}  // namespace

// Empties the collection for temporary use and keeps experiments, explorers and links in this
// object until PutBack. Without an allocated collection aside_ stays unset and PutBack does
// nothing.
ExperimentsSetAside::ExperimentsSetAside() {
  if (!ppAllExperiments) return;
  aside_ = true;
  xps_.assign(iMaxExp + 1, nullptr);
  explorers_.assign(iMaxExp + 1, nullptr);
  for (int i = 1; i <= iMaxExp; ++i) {
    // The swap leaves null in each slot, so the collection looks empty and nothing is deleted.
    std::swap(xps_[i], ppAllExperiments[i]);
    if (ppAllConcPlanes) std::swap(explorers_[i], ppAllConcPlanes[i]);
  }
  // The slots start unlinked, as after a fresh start: shared values of their own, no set.
  const std::vector<int*> tables = SlotLinkTables();
  for (std::size_t k = 0; k < tables.size(); ++k) {
    // Each table is saved before it is reset. links_ first holds the nine slot tables, then one
    // row of spectral-change links per experiment.
    links_.emplace_back(tables[k], tables[k] + iMaxExp + 1);
    for (int i = 0; i <= iMaxExp; ++i) tables[k][i] = k < 7 ? i : 0;
  }
  for (int i = 1; i <= iMaxExp; ++i) {
    links_.emplace_back(ppiLINKSPECCHANGES[i], ppiLINKSPECCHANGES[i] + NMAXSpectralChanges + 1);
    for (int j = 0; j <= NMAXSpectralChanges; ++j) ppiLINKSPECCHANGES[i][j] = i;
  }
  // The flags must describe the emptied collection, not the experiments set aside.
  CheckXpTypes();
}

void ExperimentsSetAside::PutBack() {
  if (!aside_) return;
  // Cleared first, so a second call cannot overwrite the collection with the saved pointers again.
  aside_ = false;
  for (int i = 1; i <= iMaxExp; ++i) {
    // The slot is overwritten without a delete, so temporary experiments must have been removed
    // before this point.
    ppAllExperiments[i] = xps_[i];
    if (ppAllConcPlanes) {
      delete ppAllConcPlanes[i];  // none is made for the tool's experiments; should one be, it goes
      ppAllConcPlanes[i] = explorers_[i];
    }
  }
  const std::vector<int*> tables = SlotLinkTables();
  // k runs on through both loops because links_ was filled in the same order: slot tables first,
  // then the spectral-change rows.
  std::size_t k = 0;
  for (; k < tables.size(); ++k) std::copy(links_[k].begin(), links_[k].end(), tables[k]);
  for (int i = 1; i <= iMaxExp; ++i, ++k) std::copy(links_[k].begin(), links_[k].end(), ppiLINKSPECCHANGES[i]);
  CheckXpTypes();
}

// Closes gaps while keeping the order: experiments in slots 1, 3 and 4 end up in slots 1, 2 and 3.
// The new number is written into each experiment first and then serves as its target slot. Links
// and bounds are not touched here, so a caller that removes experiments has to handle them.
void SortExperiments() {
  if (!ppAllExperiments) return;
  int k = 0;
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments[i]) ppAllExperiments[i]->iExperimentNumber = ++k;
  // Clears what the previous sort left, which would otherwise return as stale pointers in the
  // unused slots.
  for (int i = 1; i <= iMaxExp; ++i) ppAllExperimentsTEMP[i] = nullptr;
  // Each experiment's explorer moves with it; one without an experiment is deleted.
  std::vector<CXConcPlaneIsotherm*> explorers(iMaxExp + 1, nullptr);
  for (int i = 1; i <= iMaxExp; ++i) {
    if (!ppAllExperiments[i]) continue;
    const int to = ppAllExperiments[i]->iExperimentNumber;
    ppAllExperimentsTEMP[to] = ppAllExperiments[i];
    if (!ppAllConcPlanes || !ppAllConcPlanes[i]) continue;
    explorers[to] = ppAllConcPlanes[i];
    explorers[to]->AssociatedXPNumber = to;
    // Taken out of its old slot, so the cleanup below deletes just the explorers that had no
    // experiment.
    ppAllConcPlanes[i] = nullptr;
  }
  for (int i = 1; i <= iMaxExp; ++i) ppAllExperiments[i] = ppAllExperimentsTEMP[i];
  if (ppAllConcPlanes)
    for (int i = 1; i <= iMaxExp; ++i) {
      delete ppAllConcPlanes[i];
      ppAllConcPlanes[i] = explorers[i];
    }
  k = 0;
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments[i]) ppAllExperiments[i]->iExperimentNumber = ++k;
  iFirstAllocatedExperiment = 1;
  // More than three experiments switch the plots to the tight layout.
  if (k > 3)
    PlotTightMode();
  else
    PlotRelaxedMode();
}

// Exchanges two experiments and everything that refers to them by number. The numbers must be in
// ascending order and not exceed the count of experiments; otherwise nothing happens.
void SwitchExperiments(int nb1, int nb2) {
  int n = GetNExpAllocated();
  if (!(0 < nb1 && nb1 < nb2 && nb2 <= n)) return;
  if (!ppAllExperiments[nb1] || !ppAllExperiments[nb2]) return;
  // Recorded before the numbers change, so the bounds can follow their experiments at the end.
  const BoundPlaces bounds = TakeBoundPlaces();
  CExperiment* x1 = ppAllExperiments[nb1];
  CExperiment* x2 = ppAllExperiments[nb2];
  ppAllExperiments[nb1] = x2;
  x2->iExperimentNumber = nb1;
  ppAllExperiments[nb2] = x1;
  x1->iExperimentNumber = nb2;
  if (ppAllConcPlanes) {
    std::swap(ppAllConcPlanes[nb1], ppAllConcPlanes[nb2]);
    // Each explorer stores the number of its experiment, which has to match the slot it is now in.
    for (int k : {nb1, nb2})
      if (ppAllConcPlanes[k]) ppAllConcPlanes[k]->AssociatedXPNumber = k;
  }
  x2->RescaleToShowAllExperiments();
  x1->RescaleToShowAllExperiments();

  // The swap moves each experiment's own entry, and remap then corrects the numbers stored in all
  // entries. For experiments 1 and 3, with 3 linked to 1, both entries hold 1; after swap and
  // remap both hold 3, so the experiment now numbered 1 still links to its old partner, now
  // numbered 3.
  auto remap = [nb1, nb2](int v) { return v == nb1 ? nb2 : (v == nb2 ? nb1 : v); };
  int** t = LinkTables();
  for (int k = 0; k < 7; ++k) {
    std::swap(t[k][nb1], t[k][nb2]);
    for (int i = 1; i <= iMaxExp; ++i) t[k][i] = remap(t[k][i]);
  }
  // Exchanges the row pointers, not their contents; the loop below then remaps the stored numbers.
  std::swap(ppiLINKSPECCHANGES[nb1], ppiLINKSPECCHANGES[nb2]);
  for (int i = 1; i <= iMaxExp; ++i)
    for (int j = 1; j <= NMAXSpectralChanges; ++j)
      ppiLINKSPECCHANGES[i][j] = remap(ppiLINKSPECCHANGES[i][j]);
  BoundsFollowExperiments(bounds);
}

// Empties all slots together with their explorers. No sort is needed, as no experiment remains to
// be renumbered.
void RemoveAllData() {
  if (!ppAllExperiments) return;
  for (int i = 1; i <= iMaxExp; ++i) {
    GeneratorExperimentLeaving(ppAllExperiments[i]);
    delete ppAllExperiments[i];
    ppAllExperiments[i] = nullptr;
    DeleteExplorerOf(i);
  }
  bAllConcPlanesOn = false;
  // No data left, so no kinds of data: Global Parameters chooses its template by them.
  CheckXpTypes();
}

namespace {

// The functions below only ever set flags, so a check has to start with all of them cleared.
void ClearSummaryFlags() {
  bXpContainITC = bXpContainAnisotropy = bXpContainSpectroscopy = bXpContainSVEL = bXpContainDLS =
      bXpContainSwIsotherm = bXpContainEPTIsotherm = bXpContansKinetics = bXpContainAUCDirect =
          bXpContainEquilibrium = bXpContainAUC = bXpContainIsotherm = bSomeXpContainQuenchFactors =
              bXpContainAUCorDLS = bXpContainSVELorDLS = false;
  bAllXpVelocity = bAllXpDLS = bAllXpEquilibrium = bAllXpIsotherm = bAllXpITC = false;
  bAllXpITC_TemperatureVariation = bAllXpITC_BufferVariation = bAllXpITC_pHVariation =
      bAllXpITC_saltVariation = false;
}

// One experiment can set several flags. An ISOTHERM with SWISOTHERMDATA sets bXpContainSVEL,
// bXpContainSwIsotherm, bXpContainAUC and bXpContainIsotherm, and an ANISOTROPY experiment also
// counts as spectroscopy.
void ApplyContainRules(const CExperiment* x) {
  EXPERIMENTTYPE t = x->ExperimentType;
  DATATYPE d = x->DataType;
  if (t == ITC) bXpContainITC = true;
  if (t == ANISOTROPY) bXpContainAnisotropy = true;
  if (t == SPECTROSCOPY || t == ANISOTROPY) bXpContainSpectroscopy = true;
  if (t == SEDVELOCITY ||
      (t == ISOTHERM && d != MWISOTHERMDATA && d != PPOPISOTHERM && d != SIGFRACTCOMPLEXISOTHERM))
    bXpContainSVEL = true;
  if (t == DLS) bXpContainDLS = true;
  if (t == ISOTHERM && (d == SWISOTHERMDATA || d == SWCOMPLEXISOTHERM || d == SWLIMITSISOTHERM))
    bXpContainSwIsotherm = true;
  if (t == ISOTHERM && (d == GILBERTSWFASTISO || d == GILBERTPOPISO)) bXpContainEPTIsotherm = true;
  if (t == SEDVELOCITY) bXpContansKinetics = true;
  if (t == SEDVELOCITY || t == SEDEQUILIBRIUM || t == MULTISEDEQ) bXpContainAUCDirect = true;
  if (t == SEDEQUILIBRIUM || t == MULTISEDEQ) bXpContainEquilibrium = true;
  if (t == SEDVELOCITY || t == SEDEQUILIBRIUM || t == MULTISEDEQ || t == ISOTHERM)
    bXpContainAUC = true;
  if (t == ISOTHERM) bXpContainIsotherm = true;
  if (d == SWLIMITSISOTHERM && x->bXpWithQuenchFactors) bSomeXpContainQuenchFactors = true;
}

// Called only when the experiments considered share one type. Types without a flag of their own,
// such as SPECTROSCOPY, leave all of these false.
void SetAllFlag(EXPERIMENTTYPE ref) {
  switch (ref) {
    case SEDVELOCITY: bAllXpVelocity = true; break;
    case DLS: bAllXpDLS = true; break;
    case SEDEQUILIBRIUM:
    case MULTISEDEQ: bAllXpEquilibrium = true; break;
    case ISOTHERM: bAllXpIsotherm = true; break;
    case ITC: bAllXpITC = true; break;
    default: break;
  }
}

// Compares each experiment with the one in slot 1, and a single difference sets the flag. The
// comparison is exact, so even a small difference in temperature counts as variation. Slot 1 must
// be occupied, which CheckTypes ensures by returning early.
void CompareITCVariations(bool activeOnly) {
  if (!bAllXpITC) return;
  const CExperiment* ref = Slot(1);
  for (int i = 1; i <= iMaxExp; ++i) {
    const CExperiment* x = Slot(i);
    if (!x || (activeOnly && !x->bIsActive)) continue;
    if (x->fAverageTemperature != ref->fAverageTemperature) bAllXpITC_TemperatureVariation = true;
    if (x->fBufferIonizationEnthalpy != ref->fBufferIonizationEnthalpy) bAllXpITC_BufferVariation = true;
    if (x->fpH != ref->fpH) bAllXpITC_pHVariation = true;
    if (x->fCosolventConc != ref->fCosolventConc) bAllXpITC_saltVariation = true;
  }
}

// Recomputes all summary flags, from every experiment or only from the active ones. The order
// counts: the titration comparison reads bAllXpITC, which SetAllFlag sets, and the combined flags
// are built from the finished single ones.
void CheckTypes(bool activeOnly) {
  ClearSummaryFlags();
  if (!ppAllExperiments || !ppAllExperiments[1]) return;
  const CExperiment* refx = nullptr;
  // The first experiment that counts supplies the type with which the others are compared.
  for (int i = 1; i <= iMaxExp && !refx; ++i)
    if (Slot(i) && (!activeOnly || Slot(i)->bIsActive)) refx = Slot(i);
  if (!refx) return;
  EXPERIMENTTYPE ref = refx->ExperimentType;
  bool mixed = false;
  for (int i = 1; i <= iMaxExp; ++i) {
    const CExperiment* x = Slot(i);
    if (!x || (activeOnly && !x->bIsActive)) continue;
    if (x->ExperimentType != ref) mixed = true;
    ApplyContainRules(x);
  }
  if (!mixed) SetAllFlag(ref);
  CompareITCVariations(activeOnly);
  bXpContainAUCorDLS = bXpContainAUC || bXpContainDLS;
  bXpContainSVELorDLS = bXpContainSVEL || bXpContainDLS;
}

}  // namespace

// Both variants write the same flags, so the latest call decides whether these describe all
// experiments or only the active ones.
void CheckXpTypes() { CheckTypes(false); }
void CheckActiveXpTypes() { CheckTypes(true); }

// Applies the current bShowOnly3rdIFPoint setting to the interference velocity experiments already
// loaded; AddExperiment does the same for a new one.
bool ChangeAllDisplayNth() {
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = Slot(i);
    if (!x || x->ExperimentType != SEDVELOCITY || x->DataType != INTERFERENCE) continue;
    if (bShowOnly3rdIFPoint)
      x->SetDisplayOnlyEveryNthPoint();
    else
      x->ResetDisplayOnlyEveryNthPoint();
  }
  return true;
}

bool AnyIsothermAllowsConcCorrection() {
  for (int i = 1; i <= iMaxExp; ++i) {
    const CExperiment* x = Slot(i);
    if (!x || !x->bConcCorrectionLocalAllowed) continue;
    // Relies on the order of EXPERIMENTTYPE: types from ISOTHERM onwards qualify, with ITC taken
    // out explicitly. One match is enough.
    if (x->ExperimentType >= ISOTHERM && x->ExperimentType != ITC) return true;
  }
  return false;
}
