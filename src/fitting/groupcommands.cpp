// The Groups command and its picking dialogue.
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "fitting/groups.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

const char* const kGroupsCaption = "Experiment Groups";

bool Yes(const std::string& text) {
  return plat::MessageBox(text, kGroupsCaption, plat::MB_YESNO) == plat::IDYES;
}

// Slots count from 1 up to and including iMaxExp and may be null. A null table gives 0.
int ActiveCount() {
  int n = 0;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; x++)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) ++n;
  return n;
}

}  // namespace

void GroupsCommand(ZEZIWindow* w) {
  const int nactive = ActiveCount();
  // Equal counts mean one group per experiment, which is treated as not grouped. With 5 active
  // experiments, groups {1,2},{3},{4},{5} give 4 against 5, so the existing grouping is offered
  // for change.
  if (nActiveExptsOrGroups > 0 && nActiveExptsOrGroups != nactive) {
    if (!Yes(std::string(strGroupHeader) + "\n\n - want to change?")) return;
    // NO here discards the groups, whereas NO to the question before leaves them untouched.
    if (!Yes("want to enter new group (YES) or abandon groups (NO)?")) {
      DeleteGroups();
      return;
    }
  } else if (!Yes("currently no groups - want to group experiments?")) {
    DeleteGroups();
    return;
  }
  PickGroupsDialogue(w);
}

bool PickGroupsDialogue(ZEZIWindow* w) {
  const int nactive = ActiveCount();
  if (nactive == 0) return true;
  // Indexed by slot number, hence the extra element. An entry drops to 0 once picked, so no slot
  // can land in two groups.
  std::vector<int> allowed(iMaxExp + 1, 0);
  for (int x = 1; x <= iMaxExp; x++)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) allowed[x] = 1;
  std::vector<std::vector<int>> groups;
  int placed = 0;
  bool cancelled = false;
  while (placed < nactive) {
    char header[100];
    std::snprintf(header, sizeof header, "pick xps for group %d", static_cast<int>(groups.size()) + 1);
    int first = PickActive(w, header, allowed.data(), &cancelled);
    if (cancelled) return false;
    // A 0 as the first pick of a group ends the picking altogether; a later 0 closes only the
    // current group.
    if (first == 0) break;
    std::vector<int> members{first};
    allowed[first] = 0;
    ++placed;
    while (placed < nactive) {
      int next = PickActive(w, header, allowed.data(), &cancelled);
      if (cancelled) return false;
      if (next == 0) break;
      members.push_back(next);
      allowed[next] = 0;
      ++placed;
    }
    groups.push_back(members);
  }
  // Active slots left unpicked become groups of one, so that the groups cover every active
  // experiment. With 1, 2, 4 and 5 active and only 2 and 4 picked, the result is {2,4},{1},{5}.
  for (int x = 1; x <= iMaxExp; x++)
    if (allowed[x] == 1) groups.push_back({x});
  MakeGroups(groups, nactive);
  return true;
}

void ZEZIWindow::CmGroupExperiments() { GroupsCommand(this); }
void ZEZIWindow::CmGMMMGroupExperiments() { PickGroupsDialogue(this); }
void ZEZIWindow::CmGMMMUngroupExperiments() { UngroupExperiments(); }
