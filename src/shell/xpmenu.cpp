// The menu entries that come and go with the kinds of loaded experiments, and the switch
// between the full menu and the ITC-only menu.
#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "fitting/bounds.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "resources/commandids.h"
#include "shell/settings.h"
#include "shell/zeziwindow.h"

bool bVisualizeFreeComplexMenu = false;
bool bShowConcLinkButtonMenu = false;
bool bVisualizeConcCorrectionMenu = false;
bool bShowHydrodynamicIAIsothermMenu = false;
bool bVisualizeExcludeDataMenus = false;
bool bVisualizeITCSaltDependenceModelMenu = false;
bool bVisualizeITCTemperatureDependenceModelMenu = false;
bool bVisualizeITCBufferPhTemperatureDependenceModelMenu = false;
bool bVisualizeITCBufferDependenceModelMenu = false;
int iQUBENMENU = 0;

namespace {

constexpr const char* kConcentrationsLabel = "&Concentrations (indep + associating species)";

// Inserts a command before `beforeId`; the flag records whether the entry is present.
void InsertEntry(plat::MenuBar& m, bool& flag, int id, const char* label, int beforeId) {
  flag = m.insertBefore(beforeId, plat::MenuItem::command(label, id));
}

// Deletes an entry; a failed deletion leaves the flag as it was.
bool DeleteEntry(plat::MenuBar& m, bool& flag, int id) {
  const bool ok = m.remove(id);
  if (ok) flag = false;
  return ok;
}

// Puts "Concentrations" entry 515 back at the end of its popup.
void RestoreConcentrationsEntry(plat::MenuBar& m) {
  for (plat::MenuItem& p : m.popups) {
    if (p.kind == plat::MenuItem::Kind::Popup && p.text == "Concentrations") {
      p.items.push_back(plat::MenuItem::command(kConcentrationsLabel, CM_INITIALIZEPARAMS));
      return;
    }
  }
}

void ClearRunTimeMenuFlags() {
  bVisualizeFreeComplexMenu = false;
  bShowConcLinkButtonMenu = false;
  bVisualizeConcCorrectionMenu = false;
  bShowHydrodynamicIAIsothermMenu = false;
  bVisualizeExcludeDataMenus = false;
  bVisualizeITCSaltDependenceModelMenu = false;
  bVisualizeITCTemperatureDependenceModelMenu = false;
  bVisualizeITCBufferPhTemperatureDependenceModelMenu = false;
  bVisualizeITCBufferDependenceModelMenu = false;
  bAssignWLMenu = bNonPartiSpecMenu = bFitVBARMenu = false;
}

// One ITC linkage model: present exactly while its condition holds.
void LinkageEntry(plat::MenuBar& m, bool& flag, int id, const char* label, bool condition) {
  if (condition && !flag)
    InsertEntry(m, flag, id, label, CM_HETABC);
  else if (!condition && flag)
    DeleteEntry(m, flag, id);
}

}  // namespace

XpMenuKinds CurrentXpMenuKinds() {
  XpMenuKinds k;
  k.equilibrium = bXpContainEquilibrium;
  k.itc = bXpContainITC;
  k.isotherm = bXpContainIsotherm;
  k.sIsotherm = bXpContainSwIsotherm;
  k.allITC = bAllXpITC;
  k.allIsotherm = bAllXpIsotherm;
  k.temperatureVaries = bAllXpITC_TemperatureVariation;
  k.bufferVaries = bAllXpITC_BufferVariation;
  k.pHVaries = bAllXpITC_pHVariation;
  k.saltVaries = bAllXpITC_saltVariation;
  k.isoConcCorrectionAllowed = AnyIsothermAllowsConcCorrection();
  return k;
}

void ZEZIWindow::UpdateXPDependentMenu() {
  // The bounds of a removed experiment go with it, and with the last of them the switch and
  // their list.
  Menu().check(CM_CONSTRAINTS, bFitWithConstraints);
  Menu().enable(CM_LISTCONSTRAINTS, iConstrainParams > 0);
  if (GetNExpAllocated() == 0) {
    // With nothing loaded the full menu drops every experiment-dependent entry, so entries of
    // a removed last experiment do not linger; the ITC-only menu stays as it is.
    if (iQUBENMENU == 0) ApplyXPDependentMenu(XpMenuKinds{});
    return;
  }
  CheckXpTypes();
  ApplyXPDependentMenu(CurrentXpMenuKinds());
}

void ZEZIWindow::ApplyXPDependentMenu(const XpMenuKinds& k) {
  if (iQUBENMENU != 0 && !k.allITC) {
    CmGMMA();  // shows the full menu and runs this update for it
    return;
  }
  if (iQUBENMENU != 0) return;
  plat::MenuBar& m = Menu();

  if (k.equilibrium || k.itc) {
    if (!bVisualizeFreeComplexMenu) {
      InsertEntry(m, bVisualizeFreeComplexMenu, CM_VISUALIZESPECIES,
                  "Show Distribution of Extra Free or Complex Species", CM_SHOWLASTFITINFO);
      if (bVisualizeFreeComplexMenu)
        m.insertBefore(CM_COPYDISTRIBTABLE,
                       plat::MenuItem::command("Copy Distribution of Extra Free or Complex Species",
                                               CM_COPYVISUALIZESPECIES));
    }
    if (!bShowConcLinkButtonMenu && k.equilibrium)
      InsertEntry(m, bShowConcLinkButtonMenu, CM_SHOWCONCLINKBUTTONS,
                  "Show Concentration Entry and Link Buttons", CM_SHOWLASTFITINFO);
  } else {
    DeleteEntry(m, bVisualizeFreeComplexMenu, CM_VISUALIZESPECIES);
    m.remove(CM_COPYVISUALIZESPECIES);
    if (DeleteEntry(m, bShowConcLinkButtonMenu, CM_SHOWCONCLINKBUTTONS)) ConcLinkButtonsKill();
  }
  if (!bVisualizeFreeComplexMenu) bVisualizeFreeComplex = false;

  if (k.isotherm) {
    if (!bVisualizeConcCorrectionMenu) {
      InsertEntry(m, bVisualizeConcCorrectionMenu, CM_ISOCONCCORRECTION,
                  "Concentration Correction Factors", CM_INITIALIZEPARAMS);
      if (bVisualizeConcCorrectionMenu && k.allIsotherm) m.remove(CM_INITIALIZEPARAMS);
    }
    bIsoConcCorrectionUsed = k.isoConcCorrectionAllowed;
  } else {
    bIsoConcCorrectionUsed = false;
    if (bVisualizeConcCorrectionMenu)
      DeleteEntry(m, bVisualizeConcCorrectionMenu, CM_ISOCONCCORRECTION);
  }
  // The general concentration entry stays away only while the correction entry replaces it
  // for a collection of isotherms alone.
  if (!m.find(CM_INITIALIZEPARAMS) && !(k.allIsotherm && bVisualizeConcCorrectionMenu))
    RestoreConcentrationsEntry(m);

  if (k.sIsotherm) {
    if (!bShowHydrodynamicIAIsothermMenu)
      InsertEntry(m, bShowHydrodynamicIAIsothermMenu, CM_NONIDEALSEDCOEFFINISOTHERM,
                  "Corrections for Hydrodynamic Interactions",
                  bFitVBARMenu ? CM_FITVBAR : CM_ENTERVBAR);
    m.check(CM_NONIDEALSEDCOEFFINISOTHERM,
            bShowHydrodynamicIAIsothermMenu && (bNonidealSelfAssoc || bNonidealHeteroAssoc));
  } else if (bShowHydrodynamicIAIsothermMenu) {
    DeleteEntry(m, bShowHydrodynamicIAIsothermMenu, CM_NONIDEALSEDCOEFFINISOTHERM);
  }

  if (k.itc || k.isotherm) {
    if (!bVisualizeExcludeDataMenus)
      InsertEntry(m, bVisualizeExcludeDataMenus, CM_EXCLUDEISOTHERMDATAPOINTS,
                  "Exclude Isotherm Data Points", CM_ZOOMINONEDATASET);
  } else if (bVisualizeExcludeDataMenus) {
    DeleteEntry(m, bVisualizeExcludeDataMenus, CM_EXCLUDEISOTHERMDATAPOINTS);
  }

  const bool t = k.temperatureVaries, b = k.bufferVaries, p = k.pHVaries, s = k.saltVaries;
  LinkageEntry(m, bVisualizeITCSaltDependenceModelMenu, CM_HETABCGLOBALITCSALT,
               "A + B <-> AB Hetero-Association Global Linked Co-Solvent Analysis",
               k.allITC && s && !b && !p && !t);
  LinkageEntry(m, bVisualizeITCTemperatureDependenceModelMenu, CM_HETABCGLOBALITCTEMP,
               "A + B <-> AB Hetero-Association Global Temperature Variation Analysis",
               k.allITC && t && !s && !b && !p);
  LinkageEntry(m, bVisualizeITCBufferPhTemperatureDependenceModelMenu,
               CM_HETABCGLOBALITCTEMPPHBUFFER,
               "A + B <-> AB Hetero-Association Global Proton Linkage Analysis",
               k.allITC && b && p && t && !s);
  LinkageEntry(m, bVisualizeITCBufferDependenceModelMenu, CM_HETABCGLOBALITCBUFFER,
               "A + B <-> AB Hetero-Association Global Buffer Ionization Enthalpy Analysis",
               k.allITC && b && !s && !p && !t);

  m.enable(CM_SUBTRACTREFITC, k.itc);
  MenuChanged();
}

void ZEZIWindow::CmGMMA() {
  iQUBENMENU = iQUBENMENU != 0 ? 0 : 1;
  ShowMenuSet(iQUBENMENU != 0);
  // The menu comes afresh from its resource: nothing inserted earlier is in it, so the
  // run-time flags start again and the entries are brought in line with the experiments.
  ClearRunTimeMenuFlags();
  SetPreferenceCheckMarks();
  SetAnalysisMenuMarks();
  UpdateXPDependentMenu();
}

void ZEZIWindow::SetAnalysisMenuMarks() {
  plat::MenuBar& m = Menu();
  if (const ModelRow* row = SelectedModelRow()) m.check(row->id, true);
  m.check(CM_MLFIT, bMarquardLevenbergMin);
  m.check(CM_SIMANNEALFIT, bSimAnnealMin);
  m.check(CM_SIMPLEXFIT, !bMarquardLevenbergMin && !bSimAnnealMin);
  m.check(CM_FITMANDS, bFitMandS);
  m.check(CM_NOSPIKES, bDontLoadSpikes);
  m.check(CM_SAVEFITTRAJECTORY, bSaveFitTrajectory);
  m.check(CM_DISPLAYDATA, bPaintData);
  m.check(CM_DISPLAYRESIDUALS, bPaintResiduals);
  m.check(CM_SCANCOLORTEMP, bScaleColorTime);
  m.check(CM_NOSCREENREDRAW, bNoScreenRedraw);
  m.check(CM_TOGGLESHOWSTACKED, CExperiment::bShowStacked);
  m.check(CM_CONSTRAINTS, bFitWithConstraints);
  m.enable(CM_LISTCONSTRAINTS, iConstrainParams > 0);
  MenuChanged();
}
