/*
 * Holds the group table as global arrays counted from 1 and computes residual figures from it.
 * MakeGroups drops the old table, allocates and fills the new one, then has MakeGroupNames derive
 * the names and header; UngroupExperiments takes the same path with one slot per group. The
 * residual functions get their slots through Members, skip inactive ones and recalculate each
 * experiment before reading its sums. The table stores slot numbers, so it does not follow later
 * changes of activity, which AllGroupedXpsActive detects. PickActive works on the caller's list of
 * allowed slots and leaves the table alone.
 */
#include "fitting/groups.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "fitting/xpweight.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "kit/nrutil.h"
#include "platform/ui/ui.h"

// The dimension the tables were allocated with, kept because freeing them needs the same bounds.
// It can exceed the number of groups.
int iGroupMaxNbXp = 0;
int nActiveExptsOrGroups = 0;
// Row g holds slot numbers in columns 1 to iGroupSizes[g]; the rest of the row is 0.
int** iiExptGroups = nullptr;
int* iGroupSizes = nullptr;
char** ppGroupNames = nullptr;
char strGroupHeader[1000] = "";

namespace {

const int GROUPNAMEMAX = 100;

bool ActiveSlot(int x) {
  return ppAllExperiments && x >= 1 && x <= iMaxExp && ppAllExperiments[x] && ppAllExperiments[x]->bIsActive;
}

const char* Kind(EXPERIMENTTYPE t) {
  switch (t) {
    case SEDVELOCITY: return "SV-AUC";
    case DLS: return "DLS   ";
    case SEDEQUILIBRIUM:
    case MULTISEDEQ: return "SE-AUC";
    case ISOTHERM: return "AUCISO";
    case ITC: return "ITC   ";
    case SURFBIND: return "SURFBI";
    case SPRSOLCOMP: return "SPR-SC";
    case SPECTROSCOPY: return "SPECTR";
    case ANISOTROPY: return "FAI   ";
    default: return "";
  }
}

// Joins in a separate string because snprintf must not read from the buffer it writes to. Text
// beyond 999 characters is cut off.
void AppendHeader(const std::string& s) {
  std::string h = strGroupHeader;
  h += s;
  std::snprintf(strGroupHeader, sizeof strGroupHeader, "%s", h.c_str());
}

// Sums the weighted residuals of the given experiment slots (the weighting of the objective).
double GroupChi(const std::vector<int>& slots, int* pnglob) {
  double sum = 0;
  int ntot = 0;
  for (int x : slots) {
    if (!ActiveSlot(x)) continue;
    CExperiment& e = *ppAllExperiments[x];
    e.CalculateLocalSSR();
    const int n = e.nlocres;
    const double w = ExperimentWeight(e);
    // The extra weighting factor divides both the sum and the point count. The count is cut to a
    // whole number after each such experiment: 100 points with a factor of 3 add 33 to an empty
    // total.
    if (e.bMultiplyWeightSqrtNxN1) {
      sum += w * e.locssr / e.flocextraweightfact;
      ntot = static_cast<int>(ntot + n / e.flocextraweightfact);
    } else {
      sum += w * e.locssr;
      ntot += n;
    }
  }
  // With no points counted the result is 0 and *pnglob keeps its old value, so a caller that reads
  // it must set it beforehand.
  if (ntot == 0) return 0;
  if (pnglob) *pnglob = ntot;
  return sum / ntot;
}

// An invalid group number or a missing table gives an empty list, which the residual functions
// turn into 0.
std::vector<int> Members(int g) {
  std::vector<int> m;
  if (g < 1 || g > nActiveExptsOrGroups || !iiExptGroups) return m;
  for (int j = 1; j <= iGroupSizes[g]; j++) m.push_back(iiExptGroups[g][j]);
  return m;
}

}  // namespace

// dest must have room for GROUPNAMEMAX characters. An inactive experiment still shows its kind; an
// empty slot 3 gives just "xp 3 -".
void NameExpt(int x, char* dest) {
  const char* kind = ActiveSlot(x) || (ppAllExperiments && ppAllExperiments[x])
                         ? Kind(ppAllExperiments[x]->ExperimentType)
                         : "";
  std::snprintf(dest, GROUPNAMEMAX, "xp%2d -%s", x, kind);
}

// The counts are reset last because the frees above them depend on them: names go by the number of
// groups, the tables by their allocated dimension. Clearing the pointers lets a second call do
// nothing.
void DeleteGroups() {
  if (iiExptGroups) free_imatrix(iiExptGroups, 1, iGroupMaxNbXp, 1, iGroupMaxNbXp);
  if (iGroupSizes) free_ivector(iGroupSizes, 1, iGroupMaxNbXp);
  if (ppGroupNames) {
    for (int g = 1; g <= nActiveExptsOrGroups; g++) delete[] ppGroupNames[g];
    delete[] ppGroupNames;
  }
  iiExptGroups = nullptr;
  iGroupSizes = nullptr;
  ppGroupNames = nullptr;
  strGroupHeader[0] = '\0';
  nActiveExptsOrGroups = 0;
  iGroupMaxNbXp = 0;
}

// Old names are freed by the current group count, so that count must not change between making the
// names and calling this again.
void MakeGroupNames() {
  if (ppGroupNames) {
    for (int g = 1; g <= nActiveExptsOrGroups; g++) delete[] ppGroupNames[g];
    delete[] ppGroupNames;
  }
  ppGroupNames = new char*[nActiveExptsOrGroups + 1]();
  std::snprintf(strGroupHeader, sizeof strGroupHeader, "groups:  \n");
  for (int g = 1; g <= nActiveExptsOrGroups; g++) {
    ppGroupNames[g] = new char[GROUPNAMEMAX]();
    char line[300];
    // A single experiment lends the group its own name; larger groups list their slots, so group 2
    // with slots 1 and 3 becomes "g2 - {1|3}".
    if (iGroupSizes[g] == 1) {
      NameExpt(iiExptGroups[g][1], ppGroupNames[g]);
      std::snprintf(line, sizeof line, "group %d: %s\n", g, ppGroupNames[g]);
    } else {
      std::string slots;
      for (int j = 1; j <= iGroupSizes[g]; j++) {
        if (j > 1) slots += "|";
        slots += std::to_string(iiExptGroups[g][j]);
      }
      std::snprintf(ppGroupNames[g], GROUPNAMEMAX, "g%d - {%s}", g, slots.c_str());
      std::snprintf(line, sizeof line, "group %d: xps %s\n", g, slots.c_str());
    }
    AppendHeader(line);
  }
}

// nactive sizes both table dimensions, so neither the number of groups nor the size of one group
// may exceed it. Empty input leaves no groups at all.
void MakeGroups(const std::vector<std::vector<int>>& groups, int nactive) {
  DeleteGroups();
  if (nactive < 1 || groups.empty()) return;
  iGroupMaxNbXp = nactive;
  nActiveExptsOrGroups = static_cast<int>(groups.size());
  iiExptGroups = imatrix(1, nactive, 1, nactive);
  iGroupSizes = ivector(1, nactive);
  for (int g = 1; g <= nactive; g++) {
    iGroupSizes[g] = 0;
    for (int j = 1; j <= nactive; j++) iiExptGroups[g][j] = 0;
  }
  for (int g = 1; g <= nActiveExptsOrGroups; g++) {
    const std::vector<int>& m = groups[g - 1];
    iGroupSizes[g] = static_cast<int>(m.size());
    for (size_t j = 0; j < m.size(); j++) iiExptGroups[g][j + 1] = m[j];
  }
  MakeGroupNames();
}

void UngroupExperiments() {
  std::vector<std::vector<int>> groups;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; x++)
    if (ActiveSlot(x)) groups.push_back({x});
  MakeGroups(groups, static_cast<int>(groups.size()));
  // Must follow MakeGroups, which has just written the ordinary group listing into the header.
  if (nActiveExptsOrGroups > 0) std::snprintf(strGroupHeader, sizeof strGroupHeader, "experiments ungrouped\n");
}

// Without groups the answer is false, not vacuously true.
bool AllGroupedXpsActive() {
  if (nActiveExptsOrGroups < 1 || !iiExptGroups) return false;
  for (int g = 1; g <= nActiveExptsOrGroups; g++)
    for (int x : Members(g))
      if (!ActiveSlot(x)) return false;
  return true;
}

// Pools squares and points before the root and, unlike GroupChi, applies no experiment weights.
// Sums of 4 over 100 points and 12 over 300 give sqrt(16/400) = 0.2.
double LocalGroupAvgRSMD(int g) {
  double ssr = 0;
  long n = 0;
  for (int x : Members(g)) {
    if (!ActiveSlot(x)) continue;
    CExperiment& e = *ppAllExperiments[x];
    e.CalculateLocalSSR();
    ssr += e.locssr;
    n += e.nlocres;
  }
  return n > 0 ? std::sqrt(ssr / n) : 0.0;
}

double LocalGroupReducedChiSquare(int g, int* pnglob) { return GroupChi(Members(g), pnglob); }

// list is read from index 1. All slots are pooled before dividing, so larger groups weigh more,
// and a group listed twice counts twice.
double LocalGroupsReducedChiSquare(int* list, int nlist, int* pnglob) {
  std::vector<int> slots;
  for (int i = 1; i <= nlist; i++)
    for (int x : Members(list[i])) slots.push_back(x);
  return GroupChi(slots, pnglob);
}

int PickActive(ZEZIWindow*, char* header, int* iallowed, bool* cancelled) {
  std::string prompt = "0 to end group, or xp# ";
  bool any = false;
  for (int x = 1; x <= iMaxExp; x++) {
    if (iallowed[x] != 1) continue;
    prompt += any ? " | " + std::to_string(x) : std::to_string(x);
    any = true;
  }
  // With nothing left to pick it returns 0 without asking and leaves *cancelled as it was.
  if (!any) return 0;
  // Static, so the previous answer carries over into the next call's prompt, even one for another
  // group.
  static int last = 0;
  for (;;) {
    int x = 0;
    if (!AskCount(NumberPrompt::ExperimentSlotOrNone, &x, last, prompt.c_str(), header)) {
      if (cancelled) *cancelled = true;
      return 0;
    }
    last = x;
    if (x < 1) return 0;
    if (iallowed[x] == 1) return x;
    char text[100];
    // An active slot that is not allowed counts as taken, which holds when the caller started with
    // all active slots allowed, as PickGroupsDialogue does.
    if (ActiveSlot(x))
      std::snprintf(text, sizeof text, "sorry, xp# %d is already taken - pick another", x);
    else if (ppAllExperiments && ppAllExperiments[x])
      std::snprintf(text, sizeof text, "sorry, xp# %d is currently inactive - pick another", x);
    else
      std::snprintf(text, sizeof text, "sorry, xp# %d doesn't exist - pick another", x);
    plat::MessageBox(text, header, plat::MB_OK);
  }
}
