// Propagation of linked loading concentrations between experiments.
#include <algorithm>
#include <cstdio>

#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"

namespace {

// Brings linked loading concentrations of components A, B and C up to date across the experiments.
// Each iLINKCONCS table holds, per experiment slot, the slot it takes its value from; an entry
// equal to its own index means no link. UpdateABCConcs first puts the links of MULTISEDEQ
// experiments in order, by reversing or dropping them, and then copies values into the experiments
// that have local concentrations.
CExperiment* Xp(int i) {
  return (ppAllExperiments && i >= 1 && i <= iMaxExp) ? ppAllExperiments[i] : nullptr;
}

// The experiment that experiment i takes a value from; a link that names no occupied slot is
// refused and the entry is set back to i.
int LinkedOrSelf(int* table, int i) {
  int m = table[i];
  if (m != i && !IsValidExperimentLink(m)) table[i] = m = i;
  return m;
}

void Note(const char* text) { plat::MessageBox(text, "", plat::MB_OK, false); }

// Makes the experiment with more files the reference. If xp1 with 5 files links to xp3 with 3,
// entries 1 and 3 both become 1.
void SwitchToReference(int* L, int n, char letter) {
  int m = LinkedOrSelf(L, n);
  if (m == n) return;
  CExperiment* xn = Xp(n);
  CExperiment* xm = Xp(m);
  if (xm->NFILES >= xn->NFILES) return;
  char buf[300];
  std::snprintf(buf, sizeof buf,
                "bad link of local conc. %c of xp%d (%d files) to xp%d (%d files) - switching link",
                letter, n, xn->NFILES, m, xm->NFILES);
  Note(buf);
  L[n] = n;
  L[m] = n;
  // Others that followed m are moved to n, so that they do not end in a chain through m.
  for (int x = 1; x <= iMaxExp; ++x)
    if (Xp(x) && x != n && x != m && L[x] == m) L[x] = n;
}

void DropIncompatibleLink(int* L, int n, char letter, bool message) {
  int m = LinkedOrSelf(L, n);
  if (m == n) return;
  CExperiment* xn = Xp(n);
  CExperiment* xm = Xp(m);
  bool incompatible = xn->NFILES != xm->NFILES;
  // Speeds are compared slot by slot and exactly, and a missing parameter table counts as
  // incompatible.
  for (int f = 1; !incompatible && f <= xn->NFILES; ++f)
    if (!xn->pAllParams || !xm->pAllParams || xn->pAllParams[f].Omega != xm->pAllParams[f].Omega)
      incompatible = true;
  if (!incompatible) return;
  if (message) {
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "rotor speeds incompatible for linking local conc %c of xp%d and xp%d - eliminating link",
                  letter, n, m);
    Note(buf);
  }
  L[n] = n;
}

void CopyWholeExperimentConcs(int i) {
  CExperiment* x = Xp(i);
  auto from = [](int* L, int i) -> CExperiment* {
    int m = LinkedOrSelf(L, i);
    CExperiment* xm = Xp(m);
    return (m != i && xm && xm->pLocalConcentrations) ? xm : nullptr;
  };
  float* c = x->pLocalConcentrations;
  if (bConcBMolarRatio) {
    // c[1] must be settled before c[2] is derived from it: A of 2 and a ratio of 1.5 give B of 3.
    // In this mode the B link hands over the molar ratio, not the concentration.
    if (CExperiment* a = from(iLINKCONCSA, i)) c[1] = a->pLocalConcentrations[1];
    if (CExperiment* b = from(iLINKCONCSB, i))
      if (b->ABCMolarRatios && x->ABCMolarRatios) x->ABCMolarRatios[1] = b->ABCMolarRatios[1];
    if (x->ABCMolarRatios) c[2] = c[1] * x->ABCMolarRatios[1];
    if (CExperiment* cc = from(iLINKCONCSC, i)) c[3] = cc->pLocalConcentrations[3];
  } else {
    if (CExperiment* a = from(iLINKCONCSA, i)) c[1] = a->pLocalConcentrations[1];
    if (CExperiment* b = from(iLINKCONCSB, i)) c[2] = b->pLocalConcentrations[2];
    if (CExperiment* cc = from(iLINKCONCSC, i)) c[3] = cc->pLocalConcentrations[3];
    // Keeps the ratio in step with the copied values; without A it is set to 0 instead of dividing
    // by zero.
    if (x->ABCMolarRatios) x->ABCMolarRatios[1] = c[1] > 0 ? c[2] / c[1] : 0.0f;
  }
}

// Per-scan concentrations: a linked experiment supplies only the scans it has.
void CopyPerScanConcs(int i) {
  CExperiment* x = Xp(i);
  if (!x->ppMultiLocalConcentrations) return;
  int* tables[3] = {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC};
  for (int col = 1; col <= 3; ++col) {
    int m = LinkedOrSelf(tables[col - 1], i);
    CExperiment* xm = Xp(m);
    if (m == i || !xm || !xm->ppMultiLocalConcentrations) continue;
    int nf = std::min(x->NFILES, xm->NFILES);
    for (int f = 1; f <= nf; ++f)
      x->ppMultiLocalConcentrations[f][col] = xm->ppMultiLocalConcentrations[f][col];
  }
}

}  // namespace

void UpdateABCConcs() {
  if (!ppAllExperiments) return;
  if (IsInteractingSystem()) {
    int* tables[3] = {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC};
    const char letters[3] = {'A', 'B', 'C'};
    for (int n = 1; n <= iMaxExp; ++n) {
      CExperiment* x = Xp(n);
      if (!x || x->ExperimentType != MULTISEDEQ) continue;
      // Reversal comes first, because DropIncompatibleLink would delete a link between different
      // file counts that can still be turned round.
      for (int k = 0; k < 3; ++k) SwitchToReference(tables[k], n, letters[k]);
      // Under mass conservation whole-experiment values are copied further down, so the scans need
      // not match in rotor speed.
      if (!bSedEqMassConservation)
        for (int k = 0; k < 3; ++k) DropIncompatibleLink(tables[k], n, letters[k], k < 2);
    }
  }
  if (!(IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() ||
        IsQuadComponentInteractingSystem()))
    return;
  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = Xp(i);
    if (!x || !x->pLocalConcentrations) continue;
    if (bSedEqMassConservation || x->ExperimentType == SEDVELOCITY || x->ExperimentType == DLS)
      CopyWholeExperimentConcs(i);
    else
      CopyPerScanConcs(i);
  }
}
