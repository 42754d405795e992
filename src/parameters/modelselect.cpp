// Model selection: the commands that select one interaction model or analysis mode, each a
// one-line member running the shared selection with its row of the model table; the reset that
// every selection runs first; the presets around the default parameter file; the ITC linkage
// check; the two-dimensional plot choice and the multi-wavelength assignment.
#include <cmath>
#include <cstdio>
#include <string>

#include "config/ioglobalpar.h"
#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "models/cmodels.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "parameters/modelstate.h"
#include "parameters/modeltable.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"
#include "resources/commandids.h"

bool bModelFromConfiguration = false;

namespace {

const char* const kSaltVaries = "Inconsistent ITC experiments: cannot have variation of salt concentration for this model";

// The first refusal of the ITC linkage check, or null when the loaded experiments suit the model.
const char* ItcLinkageRefusal(ItcLinkage rule) {
  const bool all = bAllXpITC, t = bAllXpITC_TemperatureVariation, b = bAllXpITC_BufferVariation,
             p = bAllXpITC_pHVariation, s = bAllXpITC_saltVariation;
  switch (rule) {
    case ItcLinkage::None:
      return nullptr;
    case ItcLinkage::Salt:
      if (!all || (s && (t || b || p)))
        return "Inconsistent ITC experiments: can't analyze variation of salt with variable T, pH, or buffer";
      if (!s) return "Inconsistent ITC experiments: require variation of salt concentration for this model";
      return nullptr;
    case ItcLinkage::ProtonBuffer:
      if (!all || !t || !b || !p) return "Inconsistent ITC experiments: need data from variable pH, T, and buffer";
      if (s) return kSaltVaries;
      return nullptr;
    case ItcLinkage::Buffer:
      if (!all || !b) return "Inconsistent ITC experiments: need data from variable buffer";
      if (s) return kSaltVaries;
      if (t) return "Inconsistent ITC experiments: cannot have variation of temperature for this model";
      if (p) return "Inconsistent ITC experiments: cannot have variation of pH for this model";
      return nullptr;
    case ItcLinkage::Temperature:
      if (!all || !t || b || p) return "Inconsistent ITC experiments: for this model, need only variable temperature";
      if (s) return kSaltVaries;
      return nullptr;
  }
  return nullptr;
}

void Clear(std::initializer_list<int*> flags) {
  for (int* f : flags) *f = 0;
}

// Component block of the non-interacting modes: no component but the first.
void ResetComponents(bool clearVaryConc) {
  for (int i = 1; i <= NMAXCOMPONENTS; i++) {
    pfConcentration[i] = 0.0f;
    piComponentExist[i] = 0;
    if (clearVaryConc) piVaryConc[i] = 0;
  }
  piComponentExist[1] = 1;
}

// Presets before the check mark.
void PresetBeforeMark(ModelPreset p) {
  if (p == ModelPreset::IASingleSpec) {
    bWithEqNonIdeality = bWithHydrodynamicsdepkd = bWithNonPartiSpec = false;
    bNonidealSelfAssoc = bNonidealHeteroAssoc = bFitkcdepsSelfAssoc = false;
    ihomoassocn = 1;
    ihomoassocincompn = 1;
    IncompetentFractA = 0.0f;
    logKaMoDi = 0.0f;
    Clear({&VaryHomoAssocKa, &VaryMassB, &VarylogHetkoff, &VaryEqSecondVirialB,
           &VaryIncompetentFractA, &VarylogKaMoDi, &VarySedDi, &VaryHetEnthalpyAB,
           &VaryHetEnthalpyABB, &VaryHetEnthalpyAAB, &VaryHetEnthalpyBB, &VaryHetEnthalpyAA,
           &VaryHetEnthalpyAABB});
  } else if (p == ModelPreset::ConfChange) {
    bWithNonPartiSpec = false;
    ihomoassocincompn = 1;
  }
}

// Presets that the default parameter file may override.
void PresetBeforeFile(ModelPreset p) {
  switch (p) {
    case ModelPreset::Isodesmic:
      IsodeFirstStepN = 2;
      IsodeAddN = 1;
      logIsodeKStep1 = 5.0f;
      logIsodeKStep2 = 0.0f;
      break;
    case ModelPreset::ABC2SiteIndep:
      logCoopAB12 = 0.0f;
      break;
    case ModelPreset::TripleComp:
      logHetKAC = 5.0f;
      SHetAC = 7.0f;
      HetEnthalpyAC = -8.0f;
      break;
    case ModelPreset::ABC2SiteComp:
    case ModelPreset::ABC2SiteCompMACRO:
      SHetABC = 1.0f;
      logCoopAB12 = 0.0f;
      break;
    case ModelPreset::ABC2SiteComp2:
      logHetAB2Ccoop = 0.0f;
      logCoopAB12 = 0.0f;
      HetBABCCoop = 0.0f;
      SHetABC = 1.0f;
      break;
    default:
      break;
  }
}

// Settings that override the default parameter file.
void PresetAfterFile(ModelPreset p) {
  switch (p) {
    case ModelPreset::ABC2SiteIndep:
      logHetKAC = logHetAB1Ccoop = logHetAB2Ccoop = HetBABCCoop = 0.0f;
      Clear({&VaryCtotHetC, &VaryMassC, &VarySHetC, &VaryIncompetentFractC, &VarylogHetKAC,
             &VarySHetAC, &VaryHetEnthalpyAC, &VarylogHetkoffAC});
      break;
    case ModelPreset::TripleComp:
      logHetABCcoop = SHetABC = HetEnthalpyddABC = 0.0f;
      logHetkoffABCdissoCcoop = logHetkoffABCdissoBcoop = 0.0f;
      Clear({&VarylogHetABCcoop, &VarySHetABC, &VaryHetEnthalpyddABC,
             &VarylogHetkoffABCdissoCcoop, &VarylogHetkoffABCdissoBcoop});
      break;
    case ModelPreset::ABC2SiteComp:
    case ModelPreset::ABC2SiteCompMACRO:
      HetBABCCoop = HetCBABCoop = HetCBABCCoop = 0.0f;
      Clear({&VaryHetBABCCoop, &VarySHetBABC, &VaryHetEnthalpyBABC, &VaryHetCBABCoop,
             &VarySHetCBAB, &VaryHetEnthalpyCBAB, &VaryHetCBABCCoop, &VarySHetCBABC,
             &VaryHetEnthalpydCBABC});
      if (p == ModelPreset::ABC2SiteCompMACRO) {
        logCoopAB12 = logHetAB2Ccoop = -0.60206f;
        Clear({&VaryAnisoBAABratio, &VaryAnisoBCCBratio, &VarySHetABC, &VaryHetEnthalpyddABC,
               &VarylogHetKab2Kab, &VarySHetAB2AB, &VaryHetEnthalpyAB2AB, &VarylogHetAB1Ccoop});
        for (int x = 1; x <= iMaxExp; x++) {
          CExperiment* e = ppAllExperiments ? ppAllExperiments[x] : nullptr;
          if (e && e->piFitSpectralChanges) {
            if (NMAXSpectralChanges >= 2) e->piFitSpectralChanges[2] = 0;
            if (NMAXSpectralChanges >= 5) e->piFitSpectralChanges[5] = 0;
          }
        }
      }
      break;
    case ModelPreset::ABC2SiteComp2:
      HetCBABCCoop = 0.0f;
      Clear({&VaryHetCBABCCoop, &VarySHetCBABC, &VaryHetEnthalpydCBABC});
      break;
    case ModelPreset::AABC2Site:
      VaryHetEnthalpyABB = 0;
      break;
    default:
      break;
  }
}

// Steps 11 to 13 of every full selection: solver work arrays resized for the new model, the
// model-dependent menu items, and a new persistent model table.
void FinishSelection(ZEZIWindow* w) {
  if (itervecalloc) {
    RemoveIterationVectors();
    InitializeIterationVectors();
  }
  w->UpdateModelDependentMenu();
  delete pGLOBALpersistentModel;
  pGLOBALpersistentModel = nullptr;
  pGLOBALpersistentModel = new CInteractionModel();
}

// The loadings a non-interacting model solved are signal (a total, with the other species as
// fractions of it); an interacting model reads molar loadings. Species k is taken as component
// k, and its signal becomes molar through the component's signal increment (pathlength x
// extinction coefficient x concentration factor); where that is not a positive number, or the
// new model has more components than there were species, the loading is the experiment's
// default of 1 uM. Which species took part is read from the loadings themselves (the total
// stands in the first one, an absent one holds 0), not from the species analysis of the
// session: an experiment file added may have been solved in another session, and a run of an
// interacting model clears that species list.
void SignalLoadingsToMolar(CExperiment& e, int components) {
  if (!e.pLocalConcentrations || !e.bLoadingsInSignalUnits) return;
  e.bLoadingsInSignalUnits = false;
  float* lc = e.pLocalConcentrations;
  const float ext[5] = {0, e.xExtinctionCoeffA, e.xExtinctionCoeffB, e.xExtinctionCoeffC, e.xExtinctionCoeffD};
  int first = 1;
  while (first < 4 && lc[first] == 0) first++;
  const double total = lc[first];
  double signal[5] = {};
  if (components <= 1) {  // every species is A in some state: the whole signal is A's
    signal[1] = total;
  } else {
    double rest = 1.0;
    for (int c = first + 1; c <= 4; c++) {
      signal[c] = total * lc[c];
      rest -= lc[c];
    }
    signal[first] = total * rest;
  }
  for (int c = 1; c <= 4; c++) {
    const double increment = static_cast<double>(e.Pathlength) * ext[c] * e.xConcentrationFactor;
    const double molar = signal[c] / increment;
    lc[c] = c <= components && increment > 0 && std::isfinite(molar) && molar > 0 ? static_cast<float>(molar)
                                                                                 : 1e-6f;
  }
  if (e.ABCMolarRatios && lc[1] > 0) e.ABCMolarRatios[1] = lc[2] / lc[1];
}

// Every experiment's signal loadings to molar ones at a switch to an interacting model. Loadings
// typed or read as molar stay as they are, and so do loadings of unknown kind that the refusal
// below lets through: the model selected reads them as molar.
void LoadingsToMolar(int components) {
  for (int x = 1; ppAllExperiments && x <= iMaxExp; x++) {
    CExperiment* e = ppAllExperiments[x];
    if (!e) continue;
    if (e->bLoadingsUnitsUnknown) {
      e->bLoadingsUnitsUnknown = false;
      e->bLoadingsInSignalUnits = false;
      continue;
    }
    SignalLoadingsToMolar(*e, components);
  }
}

// A switch from a non-interacting model cannot tell what loadings read from a file that did not
// say are: the signal a run of that model solved, or molar ones. It names the experiments and
// leaves the model as it is. A configuration's own model reads them as the session that saved
// them did, and an interacting model reads them as molar already.
std::string UnknownLoadingsRefusal() {
  if (!bNonInteract || bModelFromConfiguration) return std::string();
  std::string names;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; x++) {
    const CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bLoadingsUnitsUnknown || !e->pLocalConcentrations) continue;
    if (e->ExperimentType != SEDVELOCITY && e->ExperimentType != SEDEQUILIBRIUM) continue;
    names += plat::CFormat("%sxp%d (%g, %g)", names.empty() ? "" : ", ", x, e->pLocalConcentrations[1],
                           e->pLocalConcentrations[2]);
  }
  if (names.empty()) return names;
  return "cannot tell whether the loadings of " + names +
         " are signal, as a run of the current model solves them, or molar: the file they were read "
         "from was written before that was saved with them.\nThe model is not changed. Run the current "
         "model (Global Run) first: the loadings it solves are then taken over as molar ones.";
}

void SelectInteraction(ZEZIWindow* w, const ModelRow& r) {
  if (const char* refusal = ItcLinkageRefusal(r.itc)) {
    w->MessageBox(refusal, "ERROR", plat::MB_OK);
    return;
  }
  if (const std::string refusal = UnknownLoadingsRefusal(); !refusal.empty()) {
    w->MessageBox(refusal.c_str(), "SWITCHING MODELS", plat::MB_OK);
    return;
  }
  LoadingsToMolar(r.components);
  if (!bFitMandS) w->CmFitMandS();
  w->ConfigUnknown();
  w->UnCheckAllSystems();
  *r.flag = true;
  bAutoVaryConc = false;
  bNonInteract = false;
  PresetBeforeMark(r.preset);
  w->CheckMenuItem(r.id, true);
  NoVariations();
  FITTOL = 0.001f;
  concdetectionlimit = 4e-8f;
  if (r.massConservation) bSedEqMassConservation = true;
  PresetBeforeFile(r.preset);
  w->ReadDefaultGlobalParams();
  PresetAfterFile(r.preset);
  if (r.svNotice && bXpContainSVEL)
    w->MessageBox("Sedimentation velocity will be assumed as INSTANTANEOUS reaction relative to "
                  "sedimentation.\nFinite kinetics not yet implemented",
                  "ATTENTION", plat::MB_OK);
  FinishSelection(w);
}

// The common start of the non-interacting modes: reset, then the mode's own flag with the
// automatic Lamm scheme and the detection limit of signal units.
void BeginMode(ZEZIWindow* w, const ModelRow& r) {
  w->ConfigUnknown();
  w->UnCheckAllSystems();
  concdetectionlimit = 0.001f;
  bNonInteract = true;
  bAutoSimMethod = true;
  *r.flag = true;
}

void SelectSpecies(ZEZIWindow* w, const ModelRow& r) {
  BeginMode(w, r);
  bSimulateSeparateExperiments = true;
  bGlobalFitTotalConcs = false;
  bAutoVaryConc = true;
  w->CheckMenuItem(r.id, true);
  NoVariations();
  ResetComponents(r.id == CM_SPECIESANALYSIS);
  w->ReadDefaultGlobalParams();
  FinishSelection(w);
}

void SelectMassBalance(ZEZIWindow* w, const ModelRow& r) {
  if (!bFitMandS) w->CmFitMandS();
  BeginMode(w, r);
  bAutoVaryConc = false;
  w->CheckMenuItem(r.id, true);
  NoVariations();
  ResetComponents(false);
  piVaryConc[1] = 1;
  // Loading concentrations entered in M become signal units (the factor is kept as designed).
  for (int x = 1; x <= iMaxExp; x++) {
    CExperiment* e = ppAllExperiments ? ppAllExperiments[x] : nullptr;
    if (e && e->bIsActive && e->pLocalConcentrations && e->pLocalConcentrations[1] < 2e-6f)
      e->pLocalConcentrations[1] *= 1e5f;
  }
  w->ReadDefaultGlobalParams();
}

// The eight items of the two-dimensional plot choice with their types.
struct PlotChoice {
  int id;
  DISTRIBUTIONPLOTTYPE type;
};
const PlotChoice kPlotChoices[] = {
    {CM_2DPLOTMFF, M_FF_2dDISTRIBUTION}, {CM_2DPLOTSFF, S_FF_2dDISTRIBUTION}, {CM_2DPLOTRFF, Rh_FF_2dDISTRIBUTION},
    {CM_2DPLOTSD, S_D_2dDISTRIBUTION},  {CM_2DPLOTSM, s_M_2dDISTRIBUTION},  {CM_2DPLOTRM, Rh_M_2dDISTRIBUTION},
    {CM_2DPLOTMR, M_Rh_2dDISTRIBUTION}, {CM_2DPLOTSR, S_Rh_2dDISTRIBUTION}};

void SelectDistribution(ZEZIWindow* w, const ModelRow& r) {
  BeginMode(w, r);
  // A one-dimensional distribution is drawn over s, whatever two-dimensional view was chosen
  // for a two-dimensional mode before.
  if (DistributionPlotType != MASS_DISTRIB && DistributionPlotType != D_DISTRIB) {
    DistributionPlotType = S_DISTRIB;
    for (const PlotChoice& c : kPlotChoices) w->CheckMenuItem(c.id, false);
  }
  bSimulateSeparateExperiments = false;
  bGlobalFitTotalConcs = true;
  w->CheckMenuItem(r.id, true);
  NoVariations();
  if (r.id == CM_CONTINUOUSSDISTRIBUTION) w->CmRegbyMaxEnt();
  ResetComponents(false);
  if (r.id == CM_DISCRETEDISTRIBUTION) {
    w->ReadDefaultGlobalParams();
    w->CmDataRange();
  }
  FinishSelection(w);
}

void SelectHybrid(ZEZIWindow* w, const ModelRow& r) {
  // The multi-wavelength mode chosen by the user asks its links first: a Cancel there leaves the
  // model as it was. Chosen by a configuration or a parameter file, it asks them once selected
  // (a Cancel keeps the suggestions), so that the file's model stands.
  const bool userSelects = r.id == CM_MULTIWLCONTIDISC && !bModelFromConfiguration && !bDontLoadDefaults;
  if (userSelects && !AskNWLLinksForSelection()) return;
  BeginMode(w, r);
  if (r.id != CM_MONOCHROMFLOMULTICONTIDISC) StopFloContiDiscVariation();
  if (r.id != CM_MULTIWLCONTIDISC) StopMultiWLVariation();
  w->CheckMenuItem(r.id, true);
  if (r.id == CM_MULTIWLCONTIDISC && !bAssignWLMenu) {
    bAssignWLMenu = w->Menu().insertBefore(CM_INITIALIZEPARAMS, plat::MenuItem::command("&Assign Multi-Wavelength Sets", CM_MULTIWLASSIGN));
    w->MenuChanged();
  }
  NoVariations();
  if (r.id == CM_MIXCONTIDISC || r.id == CM_GLOBALMIXCONTIDISC) {
    InitializeGlobMixContiDiscArrays();
    InitializeMCDPlot();
  } else if (r.id == CM_MULTIWLCONTIDISC) {
    InitializeMultiWLContiDiscArrays(!userSelects);
    InitializeMultiWLPlot();
  } else {
    if (!pFLUOROPHORES) {
      pFLUOROPHORES = new CAllFluorophores();
      pFLUOROPHORES->Allocate(3);
    }
    InitializeMonoChromFloContiDiscArrays();
    InitializeMonoChromFloPlot();
  }
  ResetComponents(false);
  w->ReadDefaultGlobalParams();
  FinishSelection(w);
}

void SelectNonIdeal(ZEZIWindow* w, const ModelRow& r) {
  w->ConfigUnknown();
  w->UnCheckAllSystems();
  if (!bFitMandS) w->CmFitMandS();
  bAutoVaryConc = false;
  bNonInteract = false;
  *r.flag = true;
  bAutoSimMethod = false;
  ResetComponents(false);
  w->ReadDefaultGlobalParams();
  w->CheckMenuItem(r.id, true);
  FinishSelection(w);
}

void SelectTwoD(ZEZIWindow* w, const ModelRow& r) {
  BeginMode(w, r);
  bSimulateSeparateExperiments = false;
  if (r.id == CM_2DDISTSFF) w->Cm2dPlotSff();
  else if (r.id == CM_2DDISTMFF) w->Cm2dPlotMff();
  else w->Cm2dPlotSR();
  bGlobalFitTotalConcs = true;
  w->CheckMenuItem(r.id, true);
  NoVariations();
  w->CmRegbySecondDeriv();
  ResetComponents(false);
  FinishSelection(w);
}

void Choose2dPlot(ZEZIWindow* w, int id) {
  for (const PlotChoice& c : kPlotChoices) w->CheckMenuItem(c.id, false);
  w->CheckMenuItem(id, true);
  for (const PlotChoice& c : kPlotChoices)
    if (c.id == id && DistributionPlotType != c.type) {
      DistributionPlotType = c.type;
      Change2dPlot();
      w->ExPaint();
    }
  w->UpdateModelDependentMenu();
  delete pGLOBALpersistentModel;
  pGLOBALpersistentModel = new CInteractionModel();
}

}  // namespace

int SignalLoadingsToCurrentModel(int slot) {
  CExperiment* e = slot > 0 && slot <= iMaxExp && ppAllExperiments ? ppAllExperiments[slot] : nullptr;
  const ModelRow* r = SelectedModelRow();
  if (e && !bNonInteract && r && r->components > 0) SignalLoadingsToMolar(*e, r->components);
  return slot;
}

void ForgetShownResults(ZEZIWindow* w) {
  // Each experiment back to the view of its loading: no fitted scans and so no residuals, no
  // fitted baseline and none of the fitted systematic noise, time-invariant and
  // radial-invariant alike (subtracting the noise afterwards would remove only a part of it).
  for (int x = 1; x <= iMaxExp; x++) {
    CExperiment* e = ppAllExperiments ? ppAllExperiments[x] : nullptr;
    if (!e) continue;
    e->bPaintFit = false;
    for (int f = 1; e->ppAFit && e->NDAT && f <= e->NFILES; ++f)
      for (int i = 1; e->ppAFit[f] && i <= e->NDAT[f]; ++i) e->ppAFit[f][i] = 0;
    for (int i = 1; e->pCommonTIBaseline && i <= e->nCommonGrid; ++i) e->pCommonTIBaseline[i] = 0;
    for (int f = 1; e->pCommonRIBaseline && f <= e->NFILES; ++f) e->pCommonRIBaseline[f] = 0;
    for (int f = 1; e->ppTIBaselines && f <= e->NFILES; ++f)
      for (int i = 1; e->ppTIBaselines[f] && i <= e->nCommonGrid; ++i) e->ppTIBaselines[f][i] = 0;
  }
  bWithSSROutput = false;
  if (w) w->ExPaint();
}

namespace {

// The models whose species block holds the species' own molar masses (or D) and s-values.
const bool* const kSpeciesModels[] = {&bSpeciesAnalysis, &bVelBoundSlope, &bSpeciesMassBalance,
                                      &bDiscreteDistribution};
bool HoldsSpeciesValues(const bool* flag) {
  for (const bool* f : kSpeciesModels)
    if (f == flag) return true;
  return false;
}
bool SpeciesModelSelected() {
  for (const bool* f : kSpeciesModels)
    if (*f) return true;
  return false;
}

}  // namespace

void SelectModel(ZEZIWindow* w, int id) {
  const ModelRow* r = FindModelRow(id);
  if (!w || !r || *r->flag) return;
  // Every other model's dialog writes quantities of its own into the species block (a c(s)
  // range into species 1's M and s): a switch from it to a species model starts the species
  // from their start values, which the model's default parameter file may then replace. A
  // switch among the species models keeps the species.
  if (HoldsSpeciesValues(r->flag) && !SpeciesModelSelected()) InitialSpeciesValues();
  // What the window shows was fitted with the model before: once the new one is selected, the
  // panels are repainted without its fitted curves, result text and distribution plot.
  struct Forget {
    ZEZIWindow* w;
    const bool* flag;
    ~Forget() {
      if (*flag) ForgetShownResults(w);
    }
  } forget{w, r->flag};
  switch (r->sequence) {
    case ModelSequence::Species: SelectSpecies(w, *r); break;
    case ModelSequence::MassBalance: SelectMassBalance(w, *r); break;
    case ModelSequence::Distribution: SelectDistribution(w, *r); break;
    case ModelSequence::Hybrid: SelectHybrid(w, *r); break;
    case ModelSequence::NonIdeal: SelectNonIdeal(w, *r); break;
    case ModelSequence::TwoD: SelectTwoD(w, *r); break;
    case ModelSequence::Interaction: SelectInteraction(w, *r); break;
  }
}

void ZEZIWindow::UnCheckAllSystems() {
  InteractingModelMacroscopicSpeciesNumber = 0;
  Clear({&VarylogHetKa, &VaryHomoAssocKa, &VarylogKaMoDi, &VarykcdepConcs, &VarykcdepDiffcoeff,
         &VarykcdepSedcoeff, &VarySedDi});
  bFitNonPartiConc = false;
  ConcLinkButtonsKill();
  bVisualizeFreeComplex = false;
  if (bVisualizeFreeComplexMenu) CheckMenuItem(CM_VISUALIZESPECIES, false);
  bWithNonPartiSpec = bSimForDistribution = bSimulateSeparateExperiments = bGlobalFitTotalConcs = false;
  if (bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc) ExpandExperimentPlots();
  FreeDistributionData();
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  for (int i = 0; i < n; i++) *rows[i].flag = false;
  bMultiWL_1 = bMultiWL_2 = bMultiWL_3 = false;
  bSedReactSimulation = bNonInteract = bNonidealSelfAssoc = bNonidealHeteroAssoc = false;
  bSedEqMassConservation = false;
  bVaryVBAR = bInvariantParticleVBARoverwrite = bVaryVBAR20alt = bUseVBAR20alt = false;
  Clear({&VarylogHetkoff, &VarylogHetkoff2, &VaryEqSecondVirialB, &VaryHetEnthalpyAB,
         &VaryHetEnthalpyABB, &VaryHetEnthalpyAAB, &VaryHetEnthalpyBB, &VaryHetEnthalpyAA,
         &VaryHetEnthalpyAABB, &VaryCtotHetC, &VaryIncompetentFractC, &VaryMassC, &VarySHetC,
         &VarySHetAC, &VarylogHetKAC, &VaryHetEnthalpyAC, &VarylogHetkoffAC, &VarySHetABC,
         &VarylogHetABCcoop, &VaryHetEnthalpyddABC, &VarylogHetkoffABCdissoCcoop,
         &VarylogHetkoffABCdissoBcoop, &VaryMassA, &VaryMassB});
  CtotHetACorrection = CtotHetBCorrection = CtotHetCCorrection = CtotHetDCorrection = 1.0;
  bIsoConcCorrectionFitA = bIsoConcCorrectionFitB = bIsoConcCorrectionFitC =
      bIsoConcCorrectionFitD = false;
  VaryGlobalITCCellConcCorrection = VaryGlobalITCSyringConcCorrection = 0;
  UnCheckModelMenu();
  if (pMCDPlot) CleanUpMCDPlot();
  ResetWarningMessages();
}

void ZEZIWindow::CmMultiWLAssign() {
  if (bMultiWLContiDisc && GetNExpAllocated() != 0) bUserSetNWLLinks();
}

void ZEZIWindow::Cm2dLoadPreviousData() {
  ConfigUnknown();
  Cm2dDistMFF();
}

void ZEZIWindow::Cm2dPlotMff() { Choose2dPlot(this, CM_2DPLOTMFF); }
void ZEZIWindow::Cm2dPlotSff() { Choose2dPlot(this, CM_2DPLOTSFF); }
void ZEZIWindow::Cm2dPlotRff() { Choose2dPlot(this, CM_2DPLOTRFF); }
void ZEZIWindow::Cm2dPlotSD() { Choose2dPlot(this, CM_2DPLOTSD); }
void ZEZIWindow::Cm2dPlotSM() { Choose2dPlot(this, CM_2DPLOTSM); }
void ZEZIWindow::Cm2dPlotRM() { Choose2dPlot(this, CM_2DPLOTRM); }
void ZEZIWindow::Cm2dPlotMR() { Choose2dPlot(this, CM_2DPLOTMR); }
void ZEZIWindow::Cm2dPlotSR() { Choose2dPlot(this, CM_2DPLOTSR); }

void ZEZIWindow::CmSpeciesAnalysis() { SelectModel(this, CM_SPECIESANALYSIS); }
void ZEZIWindow::CmVelBoundSlope() { SelectModel(this, CM_VELBOUNDSLOPE); }
void ZEZIWindow::CmSpeciesMassBalance() { SelectModel(this, CM_SPECIESMASSBALANCE); }
void ZEZIWindow::CmDiscreteDistribution() { SelectModel(this, CM_DISCRETEDISTRIBUTION); }
void ZEZIWindow::CmMixContiDisc() { SelectModel(this, CM_MIXCONTIDISC); }
void ZEZIWindow::CmGlobalMixContiDisc() { SelectModel(this, CM_GLOBALMIXCONTIDISC); }
void ZEZIWindow::CmMultiWLContiDisc() { SelectModel(this, CM_MULTIWLCONTIDISC); }
void ZEZIWindow::CmMonoChromFloMultiContiDisc() { SelectModel(this, CM_MONOCHROMFLOMULTICONTIDISC); }
void ZEZIWindow::CmNonidealSedimentation() { SelectModel(this, CM_NONIDEALSEDIMENTATION); }
void ZEZIWindow::CmIASingleSpec() { SelectModel(this, CM_IASINGLESPEC); }
void ZEZIWindow::CmConfChangeKin() { SelectModel(this, CM_CONFCHANGEKIN); }
void ZEZIWindow::CmMonoDimer() { SelectModel(this, CM_MONODIMER); }
void ZEZIWindow::CmMonoTrimer() { SelectModel(this, CM_MONOTRIMER); }
void ZEZIWindow::CmMonoNmer() { SelectModel(this, CM_MONONMER); }
void ZEZIWindow::CmMonoDimerTetramer() { SelectModel(this, CM_MONODIMERTETRAMER); }
void ZEZIWindow::CmMonoTetraOctamer() { SelectModel(this, CM_MONOTETRAOCTAMER); }
void ZEZIWindow::CmMonoMmerNmer() { SelectModel(this, CM_MONOMMERNMER); }
void ZEZIWindow::CmIsodesmic() { SelectModel(this, CM_ISODESMIC); }
void ZEZIWindow::CmHetABC() { SelectModel(this, CM_HETABC); }
void ZEZIWindow::CmHetABC2Site() { SelectModel(this, CM_HETABC2SITE); }
void ZEZIWindow::CmHetABC2SiteIndep() { SelectModel(this, CM_HETABC2SITEINDEP); }
void ZEZIWindow::CmHetABTrimer() { SelectModel(this, CM_HETABTRIMER); }
void ZEZIWindow::CmHetAABC2Site() { SelectModel(this, CM_HETAABC2SITE); }
void ZEZIWindow::CmHetAABBCC2Site() { SelectModel(this, CM_HETAABBCC2SITE); }
void ZEZIWindow::CmHetAABBCCHomoHetero() { SelectModel(this, CM_HETAABBCCHOMOHETERO); }
void ZEZIWindow::CmHetABCTripleComp() { SelectModel(this, CM_HETABCTRIPLECOMP); }
void ZEZIWindow::CmHetABCTriple() { SelectModel(this, CM_HETABCTRIPLE); }
void ZEZIWindow::CmHetABC2SiteComp() { SelectModel(this, CM_HETABC2SITECOMP); }
void ZEZIWindow::CmHetABC2SiteCompMACRO() { SelectModel(this, CM_HETABC2SITECOMPMACRO); }
void ZEZIWindow::CmHetABC2SiteComp2() { SelectModel(this, CM_HETABC2SITECOMP2); }
void ZEZIWindow::CmHetABBCTriple() { SelectModel(this, CM_HETABBCTRIPLE); }
void ZEZIWindow::CmHetABBCCTriple() { SelectModel(this, CM_HETABBCCTRIPLE); }
void ZEZIWindow::CmQuadABCD() { SelectModel(this, CM_QUADABCD); }
void ZEZIWindow::CmHetABCGlobalITCSalt() { SelectModel(this, CM_HETABCGLOBALITCSALT); }
void ZEZIWindow::CmHetABCGlobalITCTemp() { SelectModel(this, CM_HETABCGLOBALITCTEMP); }
void ZEZIWindow::CmHetABCGlobalITCTempPHBuffer() { SelectModel(this, CM_HETABCGLOBALITCTEMPPHBUFFER); }
void ZEZIWindow::CmHetABCGlobalITCBuffer() { SelectModel(this, CM_HETABCGLOBALITCBUFFER); }
void ZEZIWindow::CmContinuousSDistribution() { SelectModel(this, CM_CONTINUOUSSDISTRIBUTION); }
void ZEZIWindow::Cm2dDistSFF() { SelectModel(this, CM_2DDISTSFF); }
void ZEZIWindow::Cm2dDistMFF() { SelectModel(this, CM_2DDISTMFF); }
void ZEZIWindow::Cm2dDistSR() { SelectModel(this, CM_2DDISTSR); }
