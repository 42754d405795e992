// The model menu: check marks from the model flags, the items that exist only for some models
// or data, and the species visualisation command.
#include "experiments/xpcollection.h"
#include "parameters/modeltable.h"
#include "parameters/vbar.h"
#include "platform/ui/ui.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"
#include "resources/commandids.h"

// Brings the menu into line with the model state: each item that comes and goes has a flag telling
// whether it is now in the menu, and the flags guard against inserting it twice. CheckModelMenu
// rebuilds everything, first clearing through UnCheckModelMenu, then adding or dropping items
// through UpdateModelDependentMenu, and last setting the marks. The species command instead reads
// the selected model's row and turns the user's answers into selectors on each loaded experiment.
bool bAssignWLMenu = false, bNonPartiSpecMenu = false, bFitVBARMenu = false;

namespace {

// Inserts item `id` before `beforeId`; the flag records success and is otherwise unchanged.
void Insert(ZEZIWindow* w, bool& flag, int id, const char* text, int beforeId) {
  if (w->Menu().insertBefore(beforeId, plat::MenuItem::command(text, id))) flag = true;
  w->MenuChanged();
}

// The flag falls only when the item was found and removed, so it keeps matching the menu.
void Remove(ZEZIWindow* w, bool& flag, int id) {
  if (w->Menu().remove(id)) flag = false;
  w->MenuChanged();
}

}  // namespace

// Takes out the two items tied to particular models but only unchecks the VBAR item, whose
// presence UpdateModelDependentMenu decides.
void ZEZIWindow::UnCheckModelMenu() {
  if (bAssignWLMenu) Remove(this, bAssignWLMenu, CM_MULTIWLASSIGN);
  if (bNonPartiSpecMenu) Remove(this, bNonPartiSpecMenu, CM_LOCALCONCNONPARTI);
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  for (int i = 0; i < n; i++) Menu().check(rows[i].id, false);
  if (bFitVBARMenu) Menu().check(CM_FITVBAR, false);
  MenuChanged();
}

void ZEZIWindow::CheckModelMenu() {
  UnCheckModelMenu();
  // Must precede the CM_FITVBAR mark below, which is set only if the item exists by then.
  UpdateModelDependentMenu();
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  for (int i = 0; i < n; i++)
    if (*rows[i].flag) Menu().check(rows[i].id, true);
  if (bMultiWLContiDisc && !bAssignWLMenu)
    Insert(this, bAssignWLMenu, CM_MULTIWLASSIGN, "&Assign Multi-Wavelength Sets", CM_INITIALIZEPARAMS);
  if (bWithNonPartiSpec && !bNonPartiSpecMenu)
    Insert(this, bNonPartiSpecMenu, CM_LOCALCONCNONPARTI, "Concentrations (&non-participating species)", CM_INITIALIZEPARAMS);
  Menu().check(CM_MLFIT, false);
  Menu().check(CM_SIMANNEALFIT, false);
  Menu().check(CM_SIMPLEXFIT, false);
  // Marquardt-Levenberg wins if both flags are set; simplex is the fallback when neither is.
  Menu().check(bMarquardLevenbergMin ? CM_MLFIT : bSimAnnealMin ? CM_SIMANNEALFIT : CM_SIMPLEXFIT, true);
  if (bVaryVBAR && bFitVBARMenu) Menu().check(CM_FITVBAR, true);
  MenuChanged();
}

void ZEZIWindow::UpdateModelDependentMenu() {
  if (ModelCanbVaryVBAR()) {
    if (!bFitVBARMenu) Insert(this, bFitVBARMenu, CM_FITVBAR, "Fit VBAR20, invariant particle model", CM_ENTERVBAR);
  } else if (bFitVBARMenu) {
    Remove(this, bFitVBARMenu, CM_FITVBAR);
  }
  // Runs after the VBAR step because bFitVBARMenu picks the anchor: the item lands above Fit VBAR
  // if that is present, otherwise above CM_ENTERVBAR.
  if (bXpContainSwIsotherm) {
    if (!bShowHydrodynamicIAIsothermMenu)
      Insert(this, bShowHydrodynamicIAIsothermMenu, CM_NONIDEALSEDCOEFFINISOTHERM, "Corrections for Hydrodynamic Interactions",
             bFitVBARMenu ? CM_FITVBAR : CM_ENTERVBAR);
    Menu().check(CM_NONIDEALSEDCOEFFINISOTHERM, bShowHydrodynamicIAIsothermMenu && (bNonidealSelfAssoc || bNonidealHeteroAssoc));
  } else if (bShowHydrodynamicIAIsothermMenu) {
    Remove(this, bShowHydrodynamicIAIsothermMenu, CM_NONIDEALSEDCOEFFINISOTHERM);
  }
  MenuChanged();
}

// Works as a toggle: when already on, it drops the visualisation from every experiment and asks
// nothing.
void ZEZIWindow::CmVisualizeSpecies() {
  if (!bVisualizeFreeComplexMenu || bQuadABCD) return;
  if (bVisualizeFreeComplex) {
    bVisualizeFreeComplex = false;
    CheckMenuItem(CM_VISUALIZESPECIES, false);
    for (int x = 1; x <= iMaxExp; x++)
      if (ppAllExperiments[x]) ppAllExperiments[x]->RemoveVisualizeFree();
    return;
  }
  const ModelRow* row = SelectedModelRow();
  if (!row || row->group == SpeciesGroup::None) return;
  bVisualizeFreeComplex = true;
  CheckMenuItem(CM_VISUALIZESPECIES, true);
  int nq = 0;
  const SpeciesQuestion* questions = SpeciesQuestions(&nq);
  for (int x = 1; x <= iMaxExp; x++) {
    CExperiment* e = ppAllExperiments[x];
    if (!e) continue;
    e->AllocateVisualizeFree();
    for (int q = 0; q < nq; q++) e->*(questions[q].selector) = false;
  }
  // Padding both sides with spaces makes the search match whole names, so a flag name that merely
  // begins a longer listed one is not found. An empty list admits every model of the group.
  const std::string flag = std::string(" ") + row->flagName + " ";
  for (int q = 0; q < nq; q++) {
    const SpeciesQuestion& sq = questions[q];
    if (sq.group != row->group) continue;
    if (*sq.models && (std::string(" ") + sq.models + " ").find(flag) == std::string::npos) continue;
    // Condition 1 drops the question when all experiments are ITC; condition 2 asks it only when
    // at least one is.
    if (sq.condition == 1 && bAllXpITC) continue;
    if (sq.condition == 2 && !bXpContainITC) continue;
    if (MessageBox(sq.text, "Visualize Species", plat::MB_YESNO) != plat::IDYES) continue;
    for (int x = 1; x <= iMaxExp; x++) {
      CExperiment* e = ppAllExperiments[x];
      if (e && e->VisualizationDataAllocated) e->*(sq.selector) = true;
    }
    // The first Yes ends the questions, so at most one selector is set.
    return;
  }
}
