// The "Global Parameters" command: the shared fields of every template, the choice of the
// template, the dialog, the shared read-back and the steps after OK.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "experiments/txpbox.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "models/cmodels.h"
#include "parameters/lammsettings.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "resources/globaltemplates.h"
#include "shell/zeziwindow.h"
#include "speciation/pspplot.h"
#include "tools/pppredict.h"

namespace {

const char* const kComp[] = {nullptr, "comp1Ch", "comp2Ch", "comp3Ch", "comp4Ch"};
const char* const kCCh[] = {nullptr, "c1Ch", "c2Ch", "c3Ch", "c4Ch"};
const char* const kDCh[] = {nullptr, "d1Ch", "d2Ch", "d3Ch", "d4Ch"};
const char* const kSCh[] = {nullptr, "s1Ch", "s2Ch", "s3Ch", "s4Ch"};
const char* const kCEdit[] = {nullptr, "c1Edit", "c2Edit", "c3Edit", "c4Edit"};
const char* const kDEdit[] = {nullptr, "d1Edit", "d2Edit", "d3Edit", "d4Edit"};
const char* const kSEdit[] = {nullptr, "s1Edit", "s2Edit", "s3Edit", "s4Edit"};

void SetCheck(TTransferStruct& r, const char* name, bool on) {
  if (std::uint32_t* s = ParamsCheckField(r, name)) *s = on ? 1u : 0u;
}
bool On(const TTransferStruct& r, const char* name) { return ParamsCheckState(r, name) != 0; }

// Step 4: the fields every template shares.
void FillSharedFields(TTransferStruct& r) {
  for (const char* e :
       {"XSpecEditM", "XSpecEditV", "XSpecEditS", "sHetAEdit", "sHetBEdit", "sHetABEdit",
        "sHetABBEdit", "sHetAAEdit", "sHetAABEdit", "sHetBBEdit", "sHetAABBEdit",
        "eqVirialBEdit", "HetkoffEdit", "Hetkoff2Edit", "HetkoffAAEdit", "HetEnthalpyABEdit",
        "HetEnthalpyABBEdit", "HetEnthalpyAABEdit", "HetEnthalpyAABBEdit", "HetEnthalpyAAEdit",
        "HetEnthalpyBBEdit"})
    PutParamsText(r, e, "0");
  r.eqFloatVirialBCh = r.eqWithVirialBCh = r.eqWithHydrodynkdCh = 0;
  // The D field holds a molar mass while M and s parametrise the species, except in the
  // self-association models that keep D there.
  const bool masses = bFitMandS && !(bIASingleSpec || bMonoDimer || bConfChangeKin || bMonoTrimer);
  for (int n = 1; n <= 4; n++) {
    SetCheck(r, kComp[n], piComponentExist[n] != 0);
    SetCheck(r, kCCh[n], piVaryConc[n] != 0);
    SetCheck(r, kDCh[n], piVaryDiffCoeff[n] != 0);
    SetCheck(r, kSCh[n], piVarySed[n] != 0);
    PutParamsNumber(r, kCEdit[n], n <= 2 ? "%.3e" : "%.5f", pfConcentration[n]);
    PutParamsNumber(r, kDEdit[n], masses ? "%.0f" : "%.5f", pfDiffCoeff[n]);
    PutParamsNumber(r, kSEdit[n], "%.5f", pfSed[n]);
  }
  r.claverieCh = bClaverieCN;
  r.sgridCh = bMovingGrid;
  PutParamsNumber(r, "toEdit", "%.3f", FITTOL * 100.0);
  PutParamsNumber(r, "grEdit", "%.0f", nGridSize);
  PutParamsNumber(r, "mxEdit", "%.4f", UserRelativeIncrease);
}

// Models whose dialogs carry their own parameters in the species, tolerance and grid fields.
bool OwnsSpeciesFields() {
  return IsThreeComponentInteractingSystem() || bQuadABCD || bHetABC2Site_indep;
}

// Step 7. A field whose text is still what the shared fill wrote, or what the dialog showed
// (a branch's own value in a borrowed field), leaves its value exactly as it was; a field the
// user changed is taken.
void SharedReadBack(const TTransferStruct& r, const FitParamsRun& run, bool oldMovingGrid) {
  bDontRefreshScreen = false;
  if (OwnsSpeciesFields()) return;
  auto changed = [&](const char* e) {
    return !ParamsEditUnchanged(r, run.sharedFilled, e) && !ParamsEditUnchanged(r, run.filled, e);
  };
  for (int n = 1; n <= 4; n++) {
    if (changed(kCEdit[n])) pfConcentration[n] = static_cast<float>(ParamsEditNumber(r, kCEdit[n]));
    if (changed(kDEdit[n])) pfDiffCoeff[n] = static_cast<float>(ParamsEditNumber(r, kDEdit[n]));
    // The boundary model shows its boundary fraction in the second s field: that field is not
    // species 2's s-value there.
    const bool fraction = bVelBoundSlope && n == 2;
    if (changed(kSEdit[n]) && !fraction) pfSed[n] = static_cast<float>(ParamsEditNumber(r, kSEdit[n]));
  }
  if (changed("toEdit")) FITTOL = static_cast<float>(ParamsEditNumber(r, "toEdit") * 0.01);
  if (changed("grEdit")) {
    // The dialog refuses sizes outside the accepted range; a size that still lies outside is
    // left alone rather than handed to the solver's allocation.
    const double g = std::floor(static_cast<float>(ParamsEditNumber(r, "grEdit")));
    if (g >= kMinGridSize && g <= kMaxGridSize && static_cast<int>(g) != nGridSize) {
      nGridSize = static_cast<int>(g);
      ChangeNGrid(nGridSize);
    }
  }
  if (changed("mxEdit") && ParamsEditNumber(r, "mxEdit") != UserRelativeIncrease)
    SetMaxDcc(ParamsEditNumber(r, "mxEdit"));
  for (int n = 1; n <= 4; n++) piComponentExist[n] = On(r, kComp[n]) && !run.diverted[n] ? 1 : 0;
  if (!IsInteractingSystem()) {
    for (int n = 1; n <= 4; n++) {
      piVaryConc[n] = On(r, kCCh[n]);
      piVaryDiffCoeff[n] = On(r, kDCh[n]);
      piVarySed[n] = On(r, kSCh[n]);
    }
    bClaverieCN = r.claverieCh != 0;
    bMovingGrid = r.sgridCh != 0;
    bConclocal = r.locConcCh != 0;
    if (bMovingGrid != oldMovingGrid && itervecalloc) RemoveIterationVectors();
  }
}

GlobalParamsDataKinds CurrentDataKinds() {
  GlobalParamsDataKinds k;
  k.fitMandS = bFitMandS;
  k.nonparti = bWithNonPartiSpec;
  k.itc = bXpContainITC;
  k.allItc = bAllXpITC;
  k.edition = iQUBENMENU != 0;
  k.spectroscopy = bXpContainSpectroscopy;
  k.anisotropy = bXpContainAnisotropy;
  return k;
}

// Final step 1: the correction factors of isotherm data under three- and four-component models.
void AskIsothermCorrections() {
  if (!bXpContainIsotherm ||
      !(IsThreeComponentInteractingSystem() || IsQuadComponentInteractingSystem()))
    return;
  struct Component {
    int* vary;
    bool* fit;
    double* factor;
    const char* title;
  };
  const Component comps[] = {
      {&VaryCtotHetA, &bIsoConcCorrectionFitA, &CtotHetACorrection, "component A:"},
      {&VaryCtotHetB, &bIsoConcCorrectionFitB, &CtotHetBCorrection, "component B:"},
      {&VaryCtotHetC, &bIsoConcCorrectionFitC, &CtotHetCCorrection, "component C:"},
      {&VaryCtotHetD, &bIsoConcCorrectionFitD, &CtotHetDCorrection, "component D:"}};
  for (const Component& c : comps)
    if (bAllXpIsotherm && *c.vary) *c.fit = true;
  if (!bIsoConcCorrectionUsed) return;
  for (const Component& c : comps) {
    if (!*c.fit) continue;
    // A cancelled prompt keeps the suggestion.
    float f = static_cast<float>(*c.factor);
    AskNumber(NumberPrompt::CorrectionFactor, &f, f, true, "Concentration Correction: ", c.title);
    *c.factor = f;
  }
}

}  // namespace

bool bGlobalParamsCancelled = false;

void ZEZIWindow::CmFitParams() {
  bGlobalParamsCancelled = false;
  bConstraintInfoReleased = true;
  CheckModelMenu();
  const bool bOldWithNonPartiSpec = bWithNonPartiSpec;
  if (bAutoVaryConc)
    for (int n = 1; n <= 4; n++)
      if (piComponentExist[n]) piVaryConc[n] = 1;

  if (bMixContiDisc || bGlobMixContiDisc) {
    GetMixContiDiscParameters();
  } else if (bMultiWLContiDisc) {
    GetMultiWLContiDiscParameters();
  } else if (bFloMultiContiDisc) {
    GetMonoChromFloMultiContiDiscParameters();
  } else {
    PreCheckFloatingParamsForXps();
    TTransferStruct& r = ParamTransferStruct;
    FillSharedFields(r);
    const bool bOldbMovingGrid = bMovingGrid;
    bDontRefreshScreen = true;

    const GlobalParamsChoice choice = ChooseGlobalParamsTemplate(CurrentDataKinds());
    if (choice.action == GlobalParamsChoice::EndSilently) {
      bDontRefreshScreen = false;
      return;
    }
    FitParamsRun run;
    run.window = this;
    run.templateId = choice.action == GlobalParamsChoice::Open ? choice.templateId : 0;
    run.sharedFilled = r;
    const ParamsBranch* branch = SelectedParamsBranch();
    if (branch) branch->fill(r, run);
    run.filled = r;
    if (run.templateId != 0 && TParamsBox(this, run.templateId, r).Execute() == plat::IDCANCEL) {
      bDontRefreshScreen = false;
      bGlobalParamsCancelled = true;
      return;
    }
    // The dialog of Global Parameters is the command's work: a question after it keeps it.
    CommandWorkDone(CM_FITPARAMS);
    if (branch) branch->read(r, run);
    SharedReadBack(r, run, bOldbMovingGrid);
    ConstrainParameters(this);
    if (bSpeciesAnalysis) {
      for (int n = 1; n <= 4; n++)
        if (piComponentExist[n]) piVaryConc[n] = 1;
      bAutoVaryConc = true;
    } else if (bVelBoundSlope) {
      for (int n = 1; n <= 4; n++) piVaryConc[n] = 0;
    }
  }

  AskIsothermCorrections();
  if (bWithNonPartiSpec && !bOldWithNonPartiSpec) {
    CmFitParams();  // once more, with the non-participating species variant
    CmLocalConcNonParti();
    if (!bNonPartiSpecMenu) {
      if (Menu().insertBefore(CM_INITIALIZEPARAMS,
                              plat::MenuItem::command("Concentrations (&non-participating species)",
                                                      CM_LOCALCONCNONPARTI)))
        bNonPartiSpecMenu = true;
      MenuChanged();
    }
  }
  // The species population plot and the effective-particle calculator follow the new
  // parameters.
  if (bShowPSPPlot) CmSpeciesRelPopPlot();
  if (bShowPPPlot && pPPPlot && (bHetABC || bHetABC2Site || bHetABTrimer)) MakePPPlot(this);
  if (IsInteractingSystem()) NoVariations();
  if (!bWithNonPartiSpec)
    bFitNonPartiMass = bFitNonPartiVbar = bFitNonPartiS = bFitNonPartiConc = false;
  CheckMenuItem(CM_NONIDEALSEDCOEFFINISOTHERM,
                bShowHydrodynamicIAIsothermMenu && (bNonidealSelfAssoc || bNonidealHeteroAssoc));
  if (IsInteractingSystem() && bSomeXpContainQuenchFactors && pGLOBALpersistentModel)
    pGLOBALpersistentModel->AskUserForQuenchFactorsAllXp(this);
}

// ---- Branch selection and the species branch -----------------------------------------------

namespace {

void SpeciesFill(TTransferStruct& r, FitParamsRun&) {
  if (bVelBoundSlope) PutParamsNumber(r, "s2Edit", "%.2f", VelBoundFraction);
  if (bDiscreteDistribution) {
    // The box shows the flag that the fit uses and the parameter file keeps; the switch of the
    // total concentrations follows it.
    bGlobalFitTotalConcs = piVaryConc[1] != 0;
    r.c1Ch = bGlobalFitTotalConcs;
  }
}

void SpeciesRead(TTransferStruct& r, FitParamsRun& run) {
  if (bVelBoundSlope && !ParamsEditUnchanged(r, run.filled, "s2Edit"))
    VelBoundFraction = ParamsEditNumber(r, "s2Edit");
  if (bDiscreteDistribution) bGlobalFitTotalConcs = r.c1Ch == 1;
}

// Concentrations 0 or more, s signed (a floating species sediments upwards) within +-1e5 S; M
// as every molar mass, D from 0 (the solver's model without diffusion, a sharp boundary) to
// 1e-3 cm^2/s.
ParamsFieldMap SpeciesFields(int) {
  using D = PhysDomain;
  const D diffusion = bFitMandS ? D::MolarMass : D::DiffusionCoefficient;
  ParamsFieldMap m;
  if (bVelBoundSlope)
    m.push_back({"s2Edit", nullptr, &VelBoundFraction, ParamsBack::Float, nullptr, {}, D::Fraction});
  // Named as the species dialogs name them (the mass-and-s dialog shows no concentration).
  static const char* const cName[] = {nullptr, "Species 1 c", "Species 2 c", "Species 3 c", "Species 4 c"};
  static const char* const mName[] = {nullptr, "Species 1 M", "Species 2 M", "Species 3 M", "Species 4 M"};
  static const char* const dName[] = {nullptr, "Species 1 D", "Species 2 D", "Species 3 D", "Species 4 D"};
  static const char* const sName[] = {nullptr, "Species 1 s", "Species 2 s", "Species 3 s", "Species 4 s"};
  for (int n = 1; n <= 4; n++) {
    // A species switched off may keep any number.
    m.push_back({kCEdit[n], nullptr, &pfConcentration[n], ParamsBack::Float, nullptr, {}, D::NonNegative,
                 kComp[n], cName[n]});
    m.push_back({kDEdit[n], nullptr, &pfDiffCoeff[n], ParamsBack::Float, nullptr, {}, diffusion, kComp[n],
                 bFitMandS ? mName[n] : dName[n]});
    m.push_back({kSEdit[n], nullptr, &pfSed[n], ParamsBack::Float, nullptr, {}, D::SedimentationCoefficient, kComp[n],
                 sName[n]});
  }
  return m;
}

}  // namespace

const ParamsBranch kSpeciesBranch = {SpeciesFill, SpeciesRead, nullptr, SpeciesFields};

int CurrentGlobalParamsTemplate() {
  const GlobalParamsChoice c = ChooseGlobalParamsTemplate(CurrentDataKinds());
  return c.action == GlobalParamsChoice::Open ? c.templateId : 0;
}

// Whether the rows under switch `check` (none: always) take part in the model: a species of
// the species block while it exists; any other switch is not known here, so its rows do not.
static bool SpeciesRowsTakePart(const char* check) {
  if (!check) return true;
  for (int n = 1; n <= 4; n++)
    if (std::strcmp(check, kComp[n]) == 0) return piComponentExist[n] != 0;
  return false;
}

std::string ModelValuesInWords() {
  const ParamsBranch* branch = SelectedParamsBranch();
  const int id = CurrentGlobalParamsTemplate();
  if (!branch || !branch->fields || !id) return std::string();
  std::string words;
  std::set<std::string> said;
  for (const ParamsFieldRow& row : branch->fields(id)) {
    // Rows under a species' own switch are said only while the species is on: one switched off
    // plays no part.
    if (!row.edit || !row.value || !SpeciesRowsTakePart(row.domainWhen) || !said.insert(row.edit).second) continue;
    const std::string label = GlobalParamsFieldLabel(id, row.edit);
    if (label.empty()) continue;
    const double v = row.value.Get() * (row.back == ParamsBack::Milli ? 1000.0 : 1.0);
    words += (words.empty() ? "" : ", ") + label + " " + plat::CFormat("%g", v);
  }
  return words;
}

std::string LoadingFieldLabel(int c) {
  const ParamsBranch* branch = SelectedParamsBranch();
  const int id = CurrentGlobalParamsTemplate();
  if (!branch || !branch->fields || !id || (c != 1 && c != 2)) return std::string();
  // The loading rows hold no stored value: the read-back puts them into experiment 1.
  for (const ParamsFieldRow& row : branch->fields(id))
    if (row.edit && !row.value && row.domain.phys == PhysDomain::LoadingConcentration &&
        std::string(row.edit) == kCEdit[c])
      return GlobalParamsFieldLabel(id, row.edit);
  return std::string();
}

const ParamsBranch* SelectedParamsBranch() {
  if (bSpeciesAnalysis || bVelBoundSlope || bSpeciesMassBalance || bDiscreteDistribution)
    return &kSpeciesBranch;
  if (bContinuousSDistribution) return &kContinuousBranch;
  if (b2dDistMFFAnalysis || b2dDistSFFAnalysis || b2dDistSRAnalysis) return &k2dBranch;
  if (bNonIdealSedimentation) return &kNonIdealBranch;
  if (bHomoNAssoc || bIASingleSpec || bConfChangeKin || bMonoDimer || bMonoTrimer ||
      bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer || b2StepIsodesmic)
    return &kSelfAssocBranch;
  if (bHetABC || bHetABCGlobalITCSalt || bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer ||
      bHetABCGlobalITCBuffer || bHetABTrimer || bHetABC2Site || bHetAABC2Site ||
      bHetAABBCC2Site || bHetAABBCCHomoHetero)
    return &kHeteroBranch;
  if (bHetABCTriple || bHetABC_comp || bHetABBCTriple || bHetABC2Site_indep || bHetABBCCTriple ||
      bHetABC2Site_comp || bHetABC2Site_compMACRO || bHetABC2Site_comp2 || bQuadABCD)
    return &kTernaryBranch;
  return nullptr;
}

// ---- Shared rules after OK -------------------------------------------------------------------

bool MassBalanceInUse() {
  if (bSedEqMassConservation) return true;
  for (int x = 1; x <= iMaxExp; x++)
    if (ppAllExperiments[x] && ppAllExperiments[x]->ExperimentType == SEDVELOCITY) return true;
  return false;
}

void ApplyMassBalanceSwitch(bool on, bool hetero, const FitParamsRun& run) {
  ZEZIWindow* w = run.window;
  bSedEqMassConservation = on;
  if (!bSedEqMassConservation) {
    for (int x = 1; x <= iMaxExp; x++) {
      const CExperiment* e = ppAllExperiments[x];
      if (!e || e->ExperimentType != SEDVELOCITY) continue;
      w->MessageBox(
          "switching on mass balance constraint!\n this is required for fitting with "
          "sedimentation velocity data",
          "PROBLEM", plat::MB_OK);
      bSedEqMassConservation = true;
      break;
    }
    if (hetero && bConcBMolarRatio) {
      if (bXpContainEquilibrium)
        w->MessageBox(
            "switching on mass balance constraint!\n this is required for using molar ratio "
            "B/A constraint",
            "PROBLEM", plat::MB_OK);
      bSedEqMassConservation = true;
    }
  }
  if (hetero && !run.oldMassConservation && bSedEqMassConservation && bXpContainEquilibrium)
    w->MessageBox("switching on mass balance constraint!\n Please initialize local concentrations!",
                  "ATTENTION", plat::MB_OK);
}

bool IsNonPartiTemplate(int id) {
  switch (id) {
    case 705: case 706: case 707: case 708: case 709: case 710: case 564: case 1054:
    case 912: case 913: case 170: case 701: case 702: case 171: case 703: case 704: case 337:
    case 930: case 355: case 372: case 943: case 946: case 362: case 363: case 374: case 949:
    case 952: case 367: case 368: case 376: case 556: case 557: case 558: case 394: case 396:
    case 397:
      return true;
    default:
      return false;
  }
}

// The non-participating species: a molar mass as every mass row, a v-bar as the experiment's
// (0.01 to 5 ml/g: 1e30 reversed its buoyancy) and a signed s (it floats where v-bar
// times the density exceeds 1; a velocity run that cannot use it says so naming the values).
ParamsFieldMap NonPartiRows() {
  return {{"XSpecEditM", "%.2f", &NonPartiMass, ParamsBack::Abs, "XSpecMCh", &bFitNonPartiMass,
           PhysDomain::MolarMass},
          {"XSpecEditV", "%.2f", &NonPartiVbar, ParamsBack::Abs, "XSpecVCh", &bFitNonPartiVbar,
           QuantityDomain(FieldQuantity::PartialVolume)},
          {"XSpecEditS", "%.3f", &NonPartiS, ParamsBack::Float, "XSpecSCh", &bFitNonPartiS,
           PhysDomain::SedimentationCoefficient},
          {nullptr, nullptr, {}, ParamsBack::Float, "XSpecCCh", &bFitNonPartiConc}};
}

ParamsDomain FirstExperimentExtinctionDomain(int xpEditId) {
  const CExperiment* x = ppAllExperiments && GetNExpAllocated() >= 1 ? ppAllExperiments[1] : nullptr;
  if (!x) return {};
  for (const NumberField& f : XPNumberFields(XPDialogTemplateId(*x))) {
    // Titrations keep other quantities in these fields.
    if (f.id != xpEditId || (f.quantity != FieldQuantity::Extinction && f.quantity != FieldQuantity::SignalChange))
      continue;
    const TypedRange r = TypedRangeOf(f.quantity);
    ParamsDomain d(r.lo, r.hi);
    d.whole = r.whole;
    return d;
  }
  return {};
}

void FillNonParti(TTransferStruct& r, bool group) {
  r.XSpecWithCh = bWithNonPartiSpec;
  if (group) FillParamsFields(r, NonPartiRows());
}

void ReadNonParti(const TTransferStruct& r, const FitParamsRun& run, bool group) {
  bWithNonPartiSpec = r.XSpecWithCh != 0;
  if (group) ReadParamsFields(r, run.filled, NonPartiRows());
}
