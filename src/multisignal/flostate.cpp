// The fluorescence mode's globals, its fluorophore and component counts, and its species lists.
#include "multisignal/flostate.h"

#include <vector>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "platform/ui/ui.h"

// Keeps the fluorescence mode's globals and turns the model settings into the list of unknowns.
// GetNWLsFlo counts fluorophores and experiments and orders each segment's components; these
// counts give the number of unknowns and, through FloUnknownOrder, their sequence. MakeFloLongList
// then expands the short species list to one entry per unknown. Counts must therefore be current
// before a list is made, and both lists belong together.
CAllFluorophores* pFLUOROPHORES = nullptr;
bool bMonoChromSimulationMode = false;
int MCDnSimSpecsFlo = 0;
char MultiWLMessageFlo[200];
int nMCDShortList = 0;
double* MCDShortSlist = nullptr;
double* MCDShortDlist = nullptr;

namespace {

// The three tables are indexed by segment 1 to 3, so the loops can treat the segments alike.
// kCount points at the globals themselves, and writing through it changes the model's component
// counts.
int* const kWith[] = {nullptr, WithCont1Chroms, WithCont2Chroms, WithCont3Chroms};
int* const kIndx[] = {nullptr, Cont1Indx, Cont2Indx, Cont3Indx};
int* const kCount[] = {nullptr, &gNMULTIWLCONT1, &gNMULTIWLCONT2, &gNMULTIWLCONT3};

// Counts and orders the switched-on components of every segment (switched-on ones first).
void ComponentLists() {
  for (int k = 1; k <= 3; ++k) {
    int n = 0;
    // With components 1 and 3 on, the list becomes 1, 3, 2 and the count 2. Rank y up to the count
    // thus leads to a switched-on component.
    for (int c = 1; c <= 3; ++c)
      if (kWith[k][c]) kIndx[k][++n] = c;
    *kCount[k] = n;
    int pos = n;
    for (int c = 1; c <= 3; ++c)
      if (!kWith[k][c]) kIndx[k][++pos] = c;
  }
}

int Positive(int n) { return n > 0 ? n : 0; }

}  // namespace

void StopFloContiDiscVariation() {
  for (bool* f : {&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo1WL3, &bFitChromo2WL1, &bFitChromo2WL2,
                  &bFitChromo2WL3, &bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3})
    *f = false;
}

int GetNWLsFlo() {
  if (!pFLUOROPHORES) {
    gNMULTIWLVEL = 0;
    return -1;
  }
  gNMULTIWLVEL = pFLUOROPHORES->GetNFLOs();
  gNSETS = 0;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    if (e->ExperimentType == SEDVELOCITY)
      ++gNSETS;
    else
      plat::MessageBox("Only SV experiments allowed in this model", "ATTENTION", plat::MB_OK, false);
  }
  // Components beyond the number of fluorophores are switched off before the lists are made, so
  // with two fluorophores no segment keeps component 3.
  for (int k = 1; k <= 3; ++k) {
    if (gNMULTIWLVEL < 3) kWith[k][3] = 0;
    if (gNMULTIWLVEL < 2) kWith[k][2] = 0;
  }
  ComponentLists();
  bMultiWL_1 = gNMULTIWLVEL == 1;
  bMultiWL_2 = gNMULTIWLVEL == 2;
  bMultiWL_3 = gNMULTIWLVEL == 3;
  return gNMULTIWLVEL >= 1 && gNMULTIWLVEL <= 3 ? gNMULTIWLVEL : -1;
}

// Records n as the count the parameters were entered for, which MakeFloSets compares with the
// current one. The lists come last because they depend on the component counts and grid sizes set
// here.
void FloSetgNMULTIContiMwls(int n) {
  gNMULTIWLVEL = n;
  nMultiWLParametersEntered = n;
  ComponentLists();
  int* npts[] = {nullptr, &nMCDspecies1, &nMCDspecies2, &nMCDspecies3};
  for (int k = 1; k <= 3; ++k)
    if (*kCount[k] == 0) *npts[k] = 0;
  MakeFloMCDLists();
}

// Two discrete species, 50 points with 2 components and 30 points with 1 component give 2 + 100 +
// 30 = 132 unknowns.
int CalculateMCDnSimSpecsFlo() {
  MCDnSimSpecsFlo = MCDGetDiscSpecs() + gNMULTIWLCONT1 * Positive(nMCDspecies1) +
                    gNMULTIWLCONT2 * Positive(nMCDspecies2) + gNMULTIWLCONT3 * Positive(nMCDspecies3);
  return MCDnSimSpecsFlo;
}

// Discrete species come first, then rank by rank all segments with their points. One discrete
// species, segment 1 with 3 points and 2 components, and segment 2 with 2 points and 1 component
// give the short species 1, 2 3 4, 5 6, 2 3 4. The offset "before" also advances over a skipped
// segment, and output stops at n.
void FloUnknownOrder(FloUnknown* out, int n) {
  const int d = MCDGetDiscSpecs();
  const int npts[] = {0, Positive(nMCDspecies1), Positive(nMCDspecies2), Positive(nMCDspecies3)};
  int u = 0;
  for (int r = 1; r <= d && u < n; ++r) out[++u] = {r, 0, 0, r};
  for (int y = 1; y <= gNMULTIWLVEL; ++y)
    for (int k = 1, before = d; k <= 3; before += npts[k], ++k) {
      if (y > *kCount[k]) continue;
      for (int i = 1; i <= npts[k] && u < n; ++i) out[++u] = {before + i, y, k, i};
    }
}

void MakeFloMCDLists() { MakeGlobalMCDLists(); }

void MakeFloLongList() {
  // The hybrid list just made is the short list; the unknowns repeat its entries per rank.
  delete[] MCDShortSlist;
  delete[] MCDShortDlist;
  nMCDShortList = nMCDlist;
  MCDShortSlist = new double[nMCDShortList + 1]();
  MCDShortDlist = new double[nMCDShortList + 1]();
  for (int m = 1; m <= nMCDShortList && MCDSlist; ++m) {
    MCDShortSlist[m] = MCDSlist[m];
    MCDShortDlist[m] = MCDDlist[m];
  }
  if (nMCDlist < 1) return;
  // On entry nMCDlist must be the length of the short list. A second call without remaking that
  // list would take the long list for the short one.
  const int n = CalculateMCDnSimSpecsFlo();
  std::vector<FloUnknown> order(n + 1);
  FloUnknownOrder(order.data(), n);
  delete[] MCDSlist;
  delete[] MCDDlist;
  MCDSlist = new double[n + 1]();
  MCDDlist = new double[n + 1]();
  for (int u = 1; u <= n; ++u) {
    MCDSlist[u] = MCDShortSlist[order[u].m];
    MCDDlist[u] = MCDShortDlist[order[u].m];
  }
  nMCDlist = n;
}

void InitializeMonoChromFloContiDiscArrays() {
  static bool firsttime = true;
  // The fluorophore set has to exist before the GetNWLsFlo call below, which otherwise returns -1
  // without counting anything.
  if (!pFLUOROPHORES) {
    pFLUOROPHORES = new CAllFluorophores;
    pFLUOROPHORES->Allocate(3);
  }
  InitializeGlobMixContiDiscArrays();
  // The tables are fixed arrays here: the first call sets their starting values.
  if (firsttime) {
    firsttime = false;
    SetMultiWLTablesToStart();
  }
  GetNWLsFlo();
}

void InitializeMonoChromFloPlot() { InitializeMCDPlot(); }
