// Experiment groups: a partition of the active experiments into groups that the weighting
// analyses treat as units, with display names, a header text and group residuals.
#pragma once

#include <vector>

class ZEZIWindow;

extern char** ppGroupNames;     // [1..G], 100 characters each
extern char strGroupHeader[1000];

void DeleteGroups();
void MakeGroupNames();
// "xp%2d -" and the six-character kind of the experiment in slot x.
void NameExpt(int x, char* dest);
// Replaces the table by the given groups (slot numbers in picking order); N = nactive.
void MakeGroups(const std::vector<std::vector<int>>& groups, int nactive);
// One group per active experiment, header "experiments ungrouped\n".
void UngroupExperiments();
bool AllGroupedXpsActive();
double LocalGroupAvgRSMD(int g);
double LocalGroupReducedChiSquare(int g, int* pnglob);
double LocalGroupsReducedChiSquare(int* list, int nlist, int* pnglob);
// Prompts for one available slot (iallowed[1..iMaxExp] = 1); 0 ends the group. A cancelled
// prompt gives 0 too and sets *cancelled when given.
int PickActive(ZEZIWindow* pWind, char* header, int* iallowed, bool* cancelled = nullptr);
// The Groups command (596) and its picking dialogue; the window may be null. The dialogue
// returns false, the groups left as they were, when the user cancelled a prompt: a Cancel
// ends the command that asked, where "0" ends only the group.
void GroupsCommand(ZEZIWindow* w);
bool PickGroupsDialogue(ZEZIWindow* w);
