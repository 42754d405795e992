// Branch of the "Global Parameters" command for the two-component hetero-association models
// A + B and the ITC linkage analyses of the one-site model.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/paramvector.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

using B = ParamsBack;
using D = PhysDomain;

// KaMap and KoffMap return no rows when this holds, and LinkageMap returns none when it does not.
// They name the same controls (s4Edit, HetkoffEdit, HetEnthalpyABEdit), so this shared test keeps
// one control from being read into two settings.
bool Linkage() {
  return bHetABCGlobalITCSalt || bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer ||
         bHetABCGlobalITCBuffer;
}
// Both templates swap the non-participating species rows for anisotropy rows. Fill, read-back and
// field list all test this, so a new template id has to be added here and in AnisotropyMap if it
// needs its own rows.
bool AnisotropyVariant(int id) { return id == 331 || id == 332; }

// Experiment 1 when it carries local concentrations.
CExperiment* FirstWithConcs() {
  // A missing experiment table, an empty slot 1 and an experiment without concentrations all give
  // null, so callers need a single test.
  CExperiment* e = ppAllExperiments ? ppAllExperiments[1] : nullptr;
  return e && e->pLocalConcentrations ? e : nullptr;
}

// Rows read in the order of the read-back; the two-component constants that the ITC linkage
// analyses reuse for their own parameters are left out for them.
ParamsFieldMap KaMap() {
  if (Linkage()) return {};
  return {{"s4Edit", "%.5f", &logHetKa, B::Float, "s4Ch", &VarylogHetKa, LogAssociationDomain()}};
}
ParamsFieldMap MassesMap() {
  // The boxes beside the masses say whether the fit varies them.
  return {{"d1Edit", "%.5f", &AssocMassA, B::Float, "d1Ch", &VaryMassA, D::MolarMass},
          {"d2Edit", "%.5f", &AssocMassB, B::Float, "d2Ch", &VaryMassB, D::MolarMass}};
}
ParamsFieldMap SValuesMap() {
  return {{"sHetAEdit", "%.3f", &SHetA, B::Float, "sHetACh", &VarySHetA, PhysDomain::SedimentationCoefficient},
          {"sHetBEdit", "%.3f", &SHetB, B::Float, "sHetBCh", &VarySHetB, PhysDomain::SedimentationCoefficient},
          {"sHetABEdit", "%.3f", &SHetAB, B::Float, "sHetABCh", &VarySHetAB, PhysDomain::SedimentationCoefficient}};
}
// The switches do not carry the names of their edits: s2Edit pairs with s3Ch and c3Edit with c4Ch.
// The box s2Ch is already taken by the mass balance switch, see HeteroFill and HeteroRead.
ParamsFieldMap IncompetentMap() {
  return {{"s2Edit", "%.5f", &IncompetentFractA, B::Float, "s3Ch", &VaryIncompetentFractA, D::Fraction},
          {"c3Edit", "%.5f", &IncompetentFractB, B::Float, "c4Ch", &VaryIncompetentFractB, D::Fraction}};
}
ParamsFieldMap KoffMap() {
  if (Linkage()) return {};
  return {{"HetkoffEdit", "%.5f", &logHetkoff, B::Float, "HetkoffCh", &VarylogHetkoff, LogDomain()},
          {"HetEnthalpyABEdit", "%.5f", &HetEnthalpyAB, B::Float, "HetEnthalpyABCh",
           &VaryHetEnthalpyAB}};
}

// Picks the rows by model flag; the first branch that matches wins, and a model with none of these
// flags gets an empty map. One control can stand for different settings: sHetAAEdit holds SHetABBB
// for the trimer but SHetAA for the models with an AA species.
ParamsFieldMap ModelMap() {
  const char* f = "%.5f";
  ParamsFieldMap m;
  if (bHetABC2Site || bHetABTrimer) {
    // The trimer keeps its own ratio and off-rate for the second step, but both models share the
    // switches VarylogKa2Ka1ratio and VarylogHetkoff2.
    m = {{"mnEdit", f, bHetABTrimer ? &logKa2Ka1ratiotrimer : &logKa2Ka1ratio, B::Float,
          "meniscusCh", &VarylogKa2Ka1ratio, LogCooperativityDomain()},
         {"sHetABBEdit", f, &SHetABB, B::Float, "sHetABBCh", &VarySHetABB, PhysDomain::SedimentationCoefficient},
         {"Hetkoff2Edit", f, bHetABTrimer ? &logHetkoff2trimer : &logHetkoff2, B::Float,
          "Hetkoff2Ch", &VarylogHetkoff2, LogDomain()},
         {"HetEnthalpyABBEdit", f, &diffHetEnthalpyABB, B::Float, "HetEnthalpyABBCh",
          &VaryHetEnthalpyABB}};
    // The third binding step borrows controls named for other species, and edit and switch names
    // do not match: sHetAABEdit goes with autosgridCh, sHetBBEdit with sHetAABCh, sHetAABBEdit
    // with sHetBBCh. Pairing them by name would tie a value to another value's switch.
    if (bHetABTrimer) {
      m.push_back({"sHetAAEdit", f, &SHetABBB, B::Float, "sHetAABBCh", &VarySHetABBB, PhysDomain::SedimentationCoefficient});
      m.push_back({"sHetAABEdit", f, &logKa3Ka1ratio, B::Float, "autosgridCh", &VarylogKa3Ka1ratio, LogCooperativityDomain()});
      m.push_back({"sHetBBEdit", f, &logHetkoff3, B::Float, "sHetAABCh", &VarylogHetkoff3, LogDomain()});
      m.push_back({"sHetAABBEdit", f, &diffHetEnthalpyABBB, B::Float, "sHetBBCh",
                   &VaryHetEnthalpyABBB});
    }
  } else if (bHetAABC2Site || bHetAABBCC2Site) {
    m = {{"mnEdit", f, &logKa2Ka1ratio, B::Float, "meniscusCh", &VarylogKa2Ka1ratio, LogCooperativityDomain()},
         {"d4Edit", f, &logHetKaAMoDi, B::Float, "d4Ch", &VarylogHetKaAMoDi, LogAssociationDomain()},
         {"s3Edit", f, &logHetKaA2, B::Float, "comp4Ch", &VarylogHetKaA2, LogAssociationDomain()},
         {"sHetAAEdit", f, &SHetAA, B::Float, "sHetAACh", &VarySHetAA, PhysDomain::SedimentationCoefficient},
         {"sHetAABEdit", f, &SHetAAB, B::Float, "sHetAABCh", &VarySHetAAB, PhysDomain::SedimentationCoefficient},
         {"sHetAABBEdit", f, &SHetAABB, B::Float, "sHetAABBCh", &VarySHetAABB, PhysDomain::SedimentationCoefficient},
         {"HetEnthalpyAAEdit", f, &HetEnthalpyAA, B::Float, "HetEnthalpyAACh", &VaryHetEnthalpyAA},
         {"HetEnthalpyAABEdit", f, &diffHetEnthalpyAAB, B::Float, "HetEnthalpyAABCh",
          &VaryHetEnthalpyAAB},
         {"HetEnthalpyAABBEdit", f, &diffHetEnthalpyAABB, B::Float, "HetEnthalpyAABBCh",
          &VaryHetEnthalpyAABB}};
    if (bHetAABBCC2Site) {
      m.push_back({"boEdit", f, &logHetKaBMoDi, B::Float, "rinoiseCh", &VarylogHetKaBMoDi, LogAssociationDomain()});
      m.push_back({"blEdit", f, &logHetKaB2, B::Float, "timederivCh", &VarylogHetKaB2, LogAssociationDomain()});
      // Shown but not taken back from the dialog: HeteroRead computes this ratio from the other
      // constants once they are read.
      m.push_back({"sgridEdit", f, &logKb2b1ratio, B::FillOnly});
      m.push_back({"sHetBBEdit", f, &SHetBB, B::Float, "sHetBBCh", &VarySHetBB, PhysDomain::SedimentationCoefficient});
      m.push_back({"sHetABBEdit", f, &SHetABB, B::Float, "sHetABBCh", &VarySHetABB, PhysDomain::SedimentationCoefficient});
      m.push_back({"HetEnthalpyABBEdit", f, &diffHetEnthalpyABB, B::Float, "HetEnthalpyABBCh",
                   &VaryHetEnthalpyABB});
      m.push_back({"HetEnthalpyBBEdit", f, &HetEnthalpyBB, B::Float, "HetEnthalpyBBCh",
                   &VaryHetEnthalpyBB});
      // A row without an edit field carries just a check box, here the closure switch.
      m.push_back({nullptr, nullptr, {}, B::Float, "fixeddtCh", &bHetAABBCC2SiteClosure});
    }
  } else if (bHetAABBCCHomoHetero) {
    m = {{"mnEdit", f, &logKa2Ka1ratio, B::Float, "meniscusCh", &VarylogKa2Ka1ratio, LogCooperativityDomain()},
         {"d4Edit", f, &logHetKaAMoDi, B::Float, "d4Ch", &VarylogHetKaAMoDi, LogAssociationDomain()},
         {"boEdit", f, &logHetKaBMoDi, B::Float, "rinoiseCh", &VarylogHetKaBMoDi, LogAssociationDomain()},
         {"sHetAAEdit", f, &SHetAA, B::Float, "sHetAACh", &VarySHetAA, PhysDomain::SedimentationCoefficient},
         {"sHetBBEdit", f, &SHetBB, B::Float, "sHetBBCh", &VarySHetBB, PhysDomain::SedimentationCoefficient},
         {"sHetAABBEdit", f, &SHetAABB, B::Float, "sHetAABBCh", &VarySHetAABB, PhysDomain::SedimentationCoefficient},
         {"HetEnthalpyAAEdit", f, &HetEnthalpyAA, B::Float, "HetEnthalpyAACh", &VaryHetEnthalpyAA},
         {"HetEnthalpyBBEdit", f, &HetEnthalpyBB, B::Float, "HetEnthalpyBBCh", &VaryHetEnthalpyBB},
         {"HetEnthalpyAABBEdit", f, &diffHetEnthalpyAABB, B::Float, "HetEnthalpyAABBCh",
          &VaryHetEnthalpyAABB}};
  }
  return m;
}

// The ITC linkage analyses reuse fields of the one-site dialog for their own parameters.
ParamsFieldMap LinkageMap() {
  ParamsFieldMap m;
  if (!Linkage()) return m;
  m.push_back({"s4Edit", "%.5f", &logKa25, B::Float, "s4Ch", &VarylogKa25, LogAssociationDomain()});
  // The same two controls change meaning with the analysis. HetEnthalpyABEdit holds deltaH25, or
  // nlinkedion for salt; HetkoffEdit holds HeatCapacity25, pKafree or ReferenceSaltConc. The tests
  // are independent of each other, so the rows stay distinct as long as a single linkage flag is
  // set.
  if (bHetABCGlobalITCTemp || bHetABCGlobalITCBuffer || bHetABCGlobalITCTempPHBuffer)
    m.push_back({"HetEnthalpyABEdit", "%.5f", &deltaH25, B::Float, "HetEnthalpyABCh", &VarydeltaH25});
  if (bHetABCGlobalITCTemp || bHetABCGlobalITCTempPHBuffer)
    m.push_back({"HetkoffEdit", "%.2f", &HeatCapacity25, B::Milli, "HetkoffCh", &VaryHeatCapacity25});
  if (bHetABCGlobalITCBuffer)
    m.push_back({"HetkoffEdit", "%.2f", &pKafree, B::Float, "HetkoffCh", &VarypKafree});
  if (bHetABCGlobalITCSalt) {
    m.push_back({"HetEnthalpyABEdit", "%.3f", &nlinkedion, B::Float, "HetEnthalpyABCh",
                 &Varynlinkedion});
    // The reference concentration has no switch beside it, so this dialog offers no way to vary it
    // in the fit.
    m.push_back({"HetkoffEdit", "%.2f", &ReferenceSaltConc, B::Float, nullptr, {}, D::Positive});
  }
  // These rows reuse s-value and enthalpy controls that ModelMap also names. They do not collide
  // as long as the linkage analyses run with the one-site model, for which ModelMap is empty.
  if (bHetABCGlobalITCTempPHBuffer) {
    const char* f = "%.4f";
    // pKa within what the fits keep it in.
    m.push_back({"sHetBBEdit", f, &pKafree, B::Float, "sHetBBCh", &VarypKafree, PhysDomain::LogAcidity});
    m.push_back({"sHetAABBEdit", f, &deltaHprotonationfree, B::Float, "sHetAABBCh",
                 &VarydeltaHprotonationfree});
    m.push_back({"sHetAAEdit", f, &deltaCpprotonationfree, B::Milli, "sHetAACh",
                 &VarydeltaCpprotonationfree});
    // A shift in pKa can have either sign, so its range runs from -10 to 10 instead of using the
    // range of a pKa.
    m.push_back({"sHetAABEdit", f, &deltapKacomplex_free, B::Float, "sHetAABCh",
                 &VarydeltapKacomplex_free, ParamsDomain(-10.0, 10.0)});
    m.push_back({"sHetABBEdit", f, &deltadeltaHHprotonationcomplex_free, B::Float, "sHetABBCh",
                 &VarydeltadeltaHHprotonationcomplex_free});
    m.push_back({"HetEnthalpyABBEdit", f, &deltadeltaCpprotonationcomplex_free, B::Milli,
                 "HetEnthalpyABBCh", &VarydeltadeltaCpprotonationcomplex_free});
  }
  return m;
}

ParamsFieldMap AnisotropyMap(int templateId) {
  // HeteroRead also uses the empty map as its sign that the template has no anisotropies.
  if (!AnisotropyVariant(templateId)) return {};
  ParamsFieldMap m = {{"toEdit", "%.4f", &AnisoA, B::Abs, "fixeddtCh", &VaryAnisoA},
                      {"mxEdit", "%.4f", &AnisoB, B::Abs, "rinoiseCh", &VaryAnisoB},
                      {"XSpecEditM", "%.4f", &AnisoAB, B::Abs, "baselineCh", &VaryAnisoAB}};
  if (templateId == 331)
    m.push_back({"XSpecEditS", "%.4f", &AnisoABB, B::Abs, "XSpecSCh", &VaryAnisoABB});
  return m;
}

}  // namespace

// Fills c1Edit and c2Edit from the first source that applies: correction factors for isotherms,
// the concentrations of experiment 1, the texts already in the fields when keepSpeciesText is set,
// or 1. The unrounded numbers go to run.shownA and run.shownB, where ReadABConcentrations finds
// them again.
void FillABConcentrations(TTransferStruct& r, FitParamsRun& run, bool keepSpeciesText) {
  CExperiment* e = FirstWithConcs();
  if (bXpContainIsotherm) {
    run.shownA = CtotHetACorrection;
    run.shownB = CtotHetBCorrection;
    PutParamsNumber(r, "c1Edit", "%.3e", run.shownA);
    PutParamsNumber(r, "c2Edit", "%.3e", run.shownB);
  } else if (e) {
    // Filling also changes state: the global concentrations are set from experiment 1. With 5e-6 M
    // of A and a molar ratio of 2, CtotHetB becomes 1e-5 M, and the fields show 5 (uM) and 2 (the
    // ratio).
    CtotHetA = e->pLocalConcentrations[1];
    CtotHetB = bConcBMolarRatio ? e->pLocalConcentrations[1] * e->ABCMolarRatios[1]
                                : e->pLocalConcentrations[2];
    run.shownA = static_cast<double>(CtotHetA) * 1e6;
    run.shownB = bConcBMolarRatio ? e->ABCMolarRatios[1] : static_cast<double>(CtotHetB) * 1e6;
    PutParamsNumber(r, "c1Edit", "%.5f", run.shownA);
    PutParamsNumber(r, "c2Edit", "%.5f", run.shownB);
  } else if (keepSpeciesText) {
    run.shownA = ParamsEditNumber(r, "c1Edit");
    run.shownB = ParamsEditNumber(r, "c2Edit");
  } else {
    run.shownA = run.shownB = 1.0;
    PutParamsText(r, "c1Edit", "1");
    PutParamsText(r, "c2Edit", "1");
  }
}

namespace {

void HeteroFill(TTransferStruct& r, FitParamsRun& run) {
  UpdateABCConcs();
  // The state before the dialog is kept because the read-back changes bConcBMolarRatio before it
  // interprets the number in c2Edit.
  run.oldMassConservation = bSedEqMassConservation;
  run.oldMolarRatio = bConcBMolarRatio;
  if (bHetAABC2Site || bHetAABBCC2Site) run.diverted[4] = true;
  FillABConcentrations(r, run, false);
  r.c1Ch = VaryCtotHetA || (bAllXpIsotherm && bIsoConcCorrectionFitA);
  r.c2Ch = VaryCtotHetB || (bAllXpIsotherm && bIsoConcCorrectionFitB);
  // The two boxes are complementary views of one setting; HeteroRead looks at locBaselineCh alone.
  r.locBaselineCh = !bConcBMolarRatio;
  r.globBaselineCh = bConcBMolarRatio;
  CExperiment* x1 = ppAllExperiments ? ppAllExperiments[1] : nullptr;
  if (x1 && !bXpContainSpectroscopy) {
    PutParamsNumber(r, "s1Edit", "%.1f", x1->xExtinctionCoeffA);
    PutParamsNumber(r, "c4Edit", "%.1f", x1->xExtinctionCoeffB);
  }
  r.s2Ch = MassBalanceInUse();
  // Without the linkage rows the ITC analyses show the one-site constants first, then their own.
  FillParamsFields(r, {{"s4Edit", "%.5f", &logHetKa, B::Float, "s4Ch", &VarylogHetKa},
                       {"HetkoffEdit", "%.5f", &logHetkoff, B::Float, "HetkoffCh", &VarylogHetkoff},
                       {"HetEnthalpyABEdit", "%.5f", &HetEnthalpyAB, B::Float, "HetEnthalpyABCh",
                        &VaryHetEnthalpyAB}});
  FillParamsFields(r, MassesMap());
  FillParamsFields(r, SValuesMap());
  FillParamsFields(r, IncompetentMap());
  FillParamsFields(r, ModelMap());
  // Has to follow the one-site rows above, since it overwrites the same controls; in the reverse
  // order the linkage analyses would show logHetKa and logHetkoff in place of their own values.
  FillParamsFields(r, LinkageMap());
  FillParamsFields(r, AnisotropyMap(run.templateId));
  if (!AnisotropyVariant(run.templateId)) FillNonParti(r, IsNonPartiTemplate(run.templateId));
}

}  // namespace

// The number a concentration field holds: the filled value exactly while its text is unchanged.
static double Shown(const TTransferStruct& r, const FitParamsRun& run, const char* field,
                    double filled) {
  // The texts are rounded, so reading back an untouched field would shift the setting: 1.23456789
  // is shown as 1.23457. Returning the filled number keeps its full precision.
  return ParamsEditUnchanged(r, run.filled, field) ? filled : ParamsEditNumber(r, field);
}

// Expects bConcBMolarRatio to hold the newly chosen mode already and run.oldMolarRatio the mode in
// which the fields were filled. It sets the switch for A but not the one for B, which HeteroRead
// sets afterwards.
void ReadABConcentrations(const TTransferStruct& r, FitParamsRun& run) {
  if (bXpContainIsotherm) {
    CtotHetACorrection = Shown(r, run, "c1Edit", run.shownA);
    CtotHetBCorrection = Shown(r, run, "c2Edit", run.shownB);
    // The fields held correction factors, not concentrations: the loading concentrations of
    // experiment 1 stay as they are.
    VaryCtotHetA = r.c1Ch != 0;
    return;
  }
  ZEZIWindow* w = run.window;
  const double a = Shown(r, run, "c1Edit", run.shownA);  // uM
  const double b = Shown(r, run, "c2Edit", run.shownB);  // uM, or B/A while the ratio was shown
  // The store keeps molar concentrations.
  CtotHetA = static_cast<float>(a * 1e-6);
  // The number is taken in the mode in which it was shown. With a = 10 and b = 2 this gives 2e-5 M
  // when b was a ratio, and 2e-6 M when it was a concentration.
  CtotHetB = static_cast<float>(run.oldMolarRatio ? a * 1e-6 * b : b * 1e-6);
  VaryCtotHetA = r.c1Ch != 0;
  CExperiment* e = FirstWithConcs();
  if (!e) return;
  float* lc = e->pLocalConcentrations;
  lc[1] = static_cast<float>(a * 1e-6);
  // Provisional: right when b is a concentration in uM. The branches below replace it wherever a
  // ratio determines B.
  lc[2] = static_cast<float>(b * 1e-6);
  const bool now = bConcBMolarRatio, before = run.oldMolarRatio;
  if (now && before) {
    e->ABCMolarRatios[1] = static_cast<float>(b);
    lc[2] = lc[1] * e->ABCMolarRatios[1];
  } else if (now != before) {
    // Asked just when the mode has changed. Yes keeps the stored ratio and derives B from it: a
    // ratio of 0.5 with 10 uM of A gives 5 uM of B. No takes the number in the field in its new
    // meaning, so 2 becomes a ratio of 2 or a concentration of 2 uM.
    const bool usePrevious =
        w->MessageBox("use previous molar ratio for experiment 1?", "switch to molar ratio",
                      plat::MB_YESNO) == plat::IDYES;
    if (now) {
      if (!usePrevious) e->ABCMolarRatios[1] = static_cast<float>(b);
      lc[2] = lc[1] * e->ABCMolarRatios[1];
    } else if (usePrevious) {
      lc[2] = lc[1] * e->ABCMolarRatios[1];
    }
  }
}

namespace {

void HeteroRead(TTransferStruct& r, FitParamsRun& run) {
  const TTransferStruct& was = run.filled;
  const ParamsFieldMap aniso = AnisotropyMap(run.templateId);
  if (!aniso.empty())
    ReadParamsFields(r, was, aniso);
  else
    ReadNonParti(r, run, IsNonPartiTemplate(run.templateId));
  // Must come before ReadABConcentrations, which compares this new mode with run.oldMolarRatio to
  // detect a switch.
  bConcBMolarRatio = r.locBaselineCh == 0;
  ReadParamsFields(r, was, KaMap());
  ReadABConcentrations(r, run);
  VaryCtotHetB = r.c2Ch != 0;
  CExperiment* x1 = ppAllExperiments ? ppAllExperiments[1] : nullptr;
  if (x1 && !bXpContainSpectroscopy) {
    // Written just when the text was edited, since the field shows one decimal and an untouched
    // value would otherwise lose the rest.
    if (!ParamsEditUnchanged(r, was, "s1Edit"))
      x1->xExtinctionCoeffA = static_cast<float>(ParamsEditNumber(r, "s1Edit"));
    if (!ParamsEditUnchanged(r, was, "c4Edit"))
      x1->xExtinctionCoeffB = static_cast<float>(ParamsEditNumber(r, "c4Edit"));
  }
  ReadParamsFields(r, was, MassesMap());
  // Accepting this dialog turns equilibrium non-ideality off and clears its virial coefficient,
  // whatever was set before.
  bWithEqNonIdeality = bWithHydrodynamicsdepkd = false;
  VaryEqSecondVirialB = 0;
  EqSecondVirialB = 0.0f;
  ReadParamsFields(r, was, SValuesMap());
  ApplyMassBalanceSwitch(r.s2Ch != 0, true, run);
  ReadParamsFields(r, was, IncompetentMap());
  ReadParamsFields(r, was, KoffMap());
  ReadParamsFields(r, was, ModelMap());
  // Closes the cycle: 2 logHetKaA2 + logKa2Ka1ratio + logHetKaAMoDi must equal the matching sum
  // for B. With 5, -0.5 and 4 on the A side and 5.2 and 3 for logHetKaB2 and logHetKaBMoDi, the
  // ratio is 13.5 - 13.4 = 0.1. It needs the values ModelMap has just read, so it stays after that
  // call.
  if (bHetAABBCC2Site)
    logKb2b1ratio = 2.0f * logHetKaA2 + logKa2Ka1ratio + logHetKaAMoDi - 2.0f * logHetKaB2 -
                    logHetKaBMoDi;
  ReadParamsFields(r, was, LinkageMap());
  UpdateABCConcs();
  // Done after the anisotropies have been read from these texts; restoring earlier would lose what
  // was typed, and not restoring would pass an anisotropy on as a solver setting.
  if (!aniso.empty()) {
    // The anisotropies borrowed the tolerance and maximum relative increase fields.
    std::memcpy(r.toEdit, run.sharedFilled.toEdit, sizeof r.toEdit);
    std::memcpy(r.mxEdit, run.sharedFilled.mxEdit, sizeof r.mxEdit);
  }
}

// The concentrations of A and B (uM, the ratio B/A, or correction factors), the extinction
// coefficients, then the model's rows as filled.
ParamsFieldMap HeteroFields(int templateId) {
  // Rows with a null format and no target serve for their range alone; FillABConcentrations and
  // ReadABConcentrations move the values themselves, because their meaning depends on the mode.
  ParamsFieldMap m = {{"c1Edit", nullptr, {}, B::Float, nullptr, {}, LoadingDomain()},
                      {"c2Edit", nullptr, {}, B::Float, nullptr, {}, LoadingDomain()}};
  if (!bXpContainSpectroscopy) {
    m.push_back({"s1Edit", nullptr, {}, B::Float, nullptr, {}, FirstExperimentExtinctionDomain(kXpExtinctionAEdit)});
    m.push_back({"c4Edit", nullptr, {}, B::Float, nullptr, {}, FirstExperimentExtinctionDomain(kXpExtinctionBEdit)});
  }
  for (const ParamsFieldMap& more : {KaMap(), MassesMap(), SValuesMap(), IncompetentMap(), KoffMap(),
                                     ModelMap(), LinkageMap(), AnisotropyMap(templateId)})
    m.insert(m.end(), more.begin(), more.end());
  if (!AnisotropyVariant(templateId) && IsNonPartiTemplate(templateId))
    for (const ParamsFieldRow& r : NonPartiRows()) m.push_back(r);
  return m;
}

}  // namespace

// The null entry is the place where other branches put a check across several fields; this branch
// has none and relies on the ranges given in its rows.
const ParamsBranch kHeteroBranch = {HeteroFill, HeteroRead, nullptr, HeteroFields};
