// Branches of the "Global Parameters" command for the continuous and two-dimensional
// distributions, non-ideal sedimentation and the self-association models.
#include <cstdio>
#include <cstring>
#include <string>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/filenumbers.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
#include "platform/ui/ui.h"
#include "resources/globaltemplates.h"
#include "shell/paths.h"
#include "shell/zeziwindow.h"

namespace {

using B = ParamsBack;

// ---- c(s) -----------------------------------------------------------------------------------

ParamsFieldMap ContinuousMap() {
  return {{"c1Edit", "%.0f", &nDistribSpecies, B::Floor},
          {"d1Edit", "%.2f", &Smin},
          {"s1Edit", "%.2f", &Smax},
          {"c3Edit", "%.3f", &PriorFrictionalRatio, B::Float, "c3Ch", &iFitPriorFrictionalRatio},
          {"d2Edit", "%.2f", &AcceptedVarianceRatio}};
}

// The number typed into an edit field, read as the files' numbers are (a whole token, no
// decimal comma); false with the reason, after the field's label, when it is none.
bool TypedNumber(const plat::Dialog& d, const char* edit, const std::string& label, double& v, std::string& why) {
  std::string text = d.GetText(GlobalParamsControlId(edit));
  const std::size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  const NumberFault f = ParseFileNumber(text, v);
  if (f == NumberFault::None) return true;
  why = DescribeNumberFault(f, label, text);
  return false;
}

std::string ContinuousCheck(const plat::Dialog& d) {
  double n = 0;
  std::string why;
  if (!TypedNumber(d, "c1Edit", "resolution", n, why)) return why;
  why = DistributionCountFault(n, 1);
  return why.empty() ? why : "resolution: " + why;
}

void ContinuousFill(TTransferStruct& r, FitParamsRun&) { FillParamsFields(r, ContinuousMap()); }
void ContinuousRead(TTransferStruct& r, FitParamsRun& run) {
  ReadParamsFields(r, run.filled, ContinuousMap());
}

// ---- Two-dimensional distributions ----------------------------------------------------------

ParamsFieldMap TwoDMap() {
  const char* f = "%.3f";
  if (b2dDistMFFAnalysis)
    return {{"d1Edit", f, &Mmin2dfocus},        {"s1Edit", f, &Mmax2dfocus},
            {"c1Edit", f, &Minc2dfocus},        {"d3Edit", f, &ff0min2dfocus},
            {"s3Edit", f, &ff0max2dfocus},      {"c4Edit", f, &ff0inc2dfocus},
            {nullptr, nullptr, {}, B::Float, "meniscusCh", &bUse2grids2d},
            {"c3Edit", f, &MminCoarse2d},       {"blEdit", f, &MmaxCoarse2d},
            {"boEdit", "%d", &MngridCoarse2d, B::Floor},
            {"d4Edit", f, &ff0minCoarse2d},     {"sgridEdit", f, &ff0maxCoarse2d},
            {"mnEdit", f, &ff0incCoarse2d},     {"d2Edit", "%.2f", &AcceptedVarianceRatio},
            {nullptr, nullptr, {}, B::Float, "comp4Ch", &bUseGridFromFile},
            {nullptr, nullptr, {}, B::Float, "autosgridCh", &bExportNormalEquations}};
  const bool sr = b2dDistSRAnalysis;
  return {{"d1Edit", f, &Smin2dfocus},
          {"s1Edit", f, &Smax2dfocus},
          {"c1Edit", f, &Sinc2dfocus},
          {"d3Edit", f, sr ? &Rmin2dfocus : &ff0min2dfocus},
          {"s3Edit", f, sr ? &Rmax2dfocus : &ff0max2dfocus},
          {"c4Edit", f, sr ? &Rinc2dfocus : &ff0inc2dfocus},
          {nullptr, nullptr, {}, B::Float, "meniscusCh", &bUse2grids2d},
          {"c3Edit", f, &SminCoarse2d},
          {"blEdit", f, &SmaxCoarse2d},
          {"boEdit", f, &SincCoarse2d},
          {"d4Edit", f, sr ? &RminCoarse2d : &ff0minCoarse2d},
          {"sgridEdit", f, sr ? &RmaxCoarse2d : &ff0maxCoarse2d},
          {"mnEdit", f, sr ? &RincCoarse2d : &ff0incCoarse2d},
          {"d2Edit", "%.2f", &AcceptedVarianceRatio},
          {nullptr, nullptr, {}, B::Float, "comp4Ch", &bUseGridFromFile},
          {nullptr, nullptr, {}, B::Float, "autosgridCh", &bExportNormalEquations}};
}

// The grid as typed: every number of it, the steps (and the M resolution), and, unless the
// grid comes from a file, the grid they make.
std::string TwoDCheck(const plat::Dialog& d) {
  const std::string x = b2dDistMFFAnalysis ? "M" : "s", y = b2dDistSRAnalysis ? "R" : "ff0";
  struct Field {
    const char* edit;
    std::string label;
    double* into;
    bool step;
  };
  GridAxisSettings gx, gy;
  const Field fields[] = {
      {"d1Edit", x + " min", &gx.min, false},
      {"s1Edit", x + " max", &gx.max, false},
      {"c1Edit", x + " increment", &gx.inc, true},
      {"c3Edit", x + " min (coarse)", &gx.minCoarse, false},
      {"blEdit", x + " max (coarse)", &gx.maxCoarse, false},
      {"boEdit", x == "M" ? "M resolution" : x + " increment (coarse)", &gx.incCoarse, x != "M"},
      {"d3Edit", y + " min", &gy.min, false},
      {"s3Edit", y + " max", &gy.max, false},
      {"c4Edit", y + " increment", &gy.inc, true},
      {"d4Edit", y + " min (coarse)", &gy.minCoarse, false},
      {"sgridEdit", y + " max (coarse)", &gy.maxCoarse, false},
      {"mnEdit", y + " increment (coarse)", &gy.incCoarse, true}};
  for (const Field& f : fields) {
    double v = 0;
    std::string why;
    if (!TypedNumber(d, f.edit, f.label, v, why)) return why;
    *f.into = static_cast<float>(v);  // as the setting will hold it
    why = f.step ? DistributionStepFault(*f.into)
                 : f.edit == std::string("boEdit") ? DistributionCountFault(v, 2) : std::string();
    if (!why.empty()) return f.label + ": " + why;
  }
  if (d.IsChecked(GlobalParamsControlId("comp4Ch"))) return std::string();
  const std::string why = TwoDGridFault(gx, gy, d.IsChecked(GlobalParamsControlId("meniscusCh")));
  return why.empty() ? why : "the grid cannot be made: " + why;
}

void TwoDFill(TTransferStruct& r, FitParamsRun& run) {
  run.diverted[4] = true;
  FillParamsFields(r, TwoDMap());
  PutParamsText(r, "filenameEdit", RESULTSFILE2D);
  PutParamsText(r, "filenameEdit2", GRIDFILE2D);
}

void TwoDRead(TTransferStruct& r, FitParamsRun& run) {
  ReadParamsFields(r, run.filled, TwoDMap());
  std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", r.filenameEdit);
  if (bUseGridFromFile) std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", r.filenameEdit2);
}

// ---- Non-ideal sedimentation ----------------------------------------------------------------

ParamsFieldMap NonIdealMap() {
  return {{nullptr, nullptr, {}, B::Float, "c1Ch", &VarykcdepConcs},
          {"s1Edit", "%.3f", &kcdepSedcoeff, B::Float, "s1Ch", &VarykcdepSedcoeff},
          {"d1Edit", "%.3f", &kcdepDiffcoeff, B::Float, "d1Ch", &VarykcdepDiffcoeff},
          {"c2Edit", "%.3f", &kcdeps, B::Float, "c2Ch", &Varykcdeps},
          {"c3Edit", "%.3f", &kcdepd, B::Float, "c3Ch", &Varykcdepd},
          {nullptr, nullptr, {}, B::Float, "d2Ch", &bRepulsiveCdep}};
}

void NonIdealFill(TTransferStruct& r, FitParamsRun&) { FillParamsFields(r, NonIdealMap()); }
void NonIdealRead(TTransferStruct& r, FitParamsRun& run) {
  ReadParamsFields(r, run.filled, NonIdealMap());
}

// ---- Self-association -----------------------------------------------------------------------

bool TwoStep() { return bMonoDimerTetramer || bMonoTetraOctamer || bMonoMmerNmer; }
bool WithNonParti() { return !(bIASingleSpec || bConfChangeKin); }
bool AnisotropyVariant(int id) { return id == 1053 || id == 1054; }

CExperiment* FirstExperiment() { return ppAllExperiments ? ppAllExperiments[1] : nullptr; }

// The model's own constants and s-values (filled after, read after the common rows).
ParamsFieldMap SelfModelMap(int templateId) {
  ParamsFieldMap m;
  const char* f = "%.5f";
  if (bHomoNAssoc) {
    m = {{"c2Edit", "%.1f", &ihomoassocn},
         {"s4Edit", f, &HomoAssocKa, B::Float, "s4Ch", &VaryHomoAssocKa},
         {"s3Edit", f, &SedCoeffMo, B::Float, "s1Ch", &VarySedMo},
         {"d3Edit", f, &SedCoeffDi, B::Float, "c2Ch", &VarySedDi}};
  } else if (bIASingleSpec) {
    m = {{"s3Edit", f, &SedCoeffMo, B::Float, "s1Ch", &VarySedMo}};
  } else if (bConfChangeKin || bMonoDimer || bMonoTrimer) {
    m = {{"s4Edit", f, &logKaMoDi, B::Float, "s4Ch", &VarylogKaMoDi},
         {"s3Edit", f, &SedCoeffMo, B::Float, "s1Ch", &VarySedMo},
         {"d3Edit", f, &SedCoeffDi, B::Float, "c2Ch", &VarySedDi}};
    if (bMonoDimer && AnisotropyVariant(templateId)) {
      m.push_back({"toEdit", "%.4f", &AnisoA, B::Float, "fixeddtCh", &VaryAnisoA});
      m.push_back({"mxEdit", "%.4f", &AnisoAA, B::Float, "rinoiseCh", &VaryAnisoAA});
    }
  } else if (TwoStep()) {
    m = {{"s3Edit", f, &SedCoeffMo148, B::Float, "s1Ch", &VarySedMo148},
         {"d3Edit", f, &SedCoeffTe148, B::Float, "c2Ch", &VarySedTe148},
         {"boEdit", f, &SedCoeffOct148, B::Float, "comp4Ch", &VarySedOct148},
         {"s4Edit", f, &logKaMoTe148, B::Float, "s4Ch", &VarylogKaMoTe148},
         {"c2Edit", f, &logKaMoOct148, B::Float, "d4Ch", &VarylogKaMoOct148},
         {nullptr, nullptr, {}, B::Float, "timederivCh", &Vary148SecondStepDiff},
         {"Hetkoff2Edit", f, &logHetkoff2, B::Float, "Hetkoff2Ch", &VarylogHetkoff2}};
  } else if (b2StepIsodesmic) {
    m = {{"s4Edit", f, &logIsodeKStep1, B::Float, "s4Ch", &VarylogIsodeKStep1},
         {"c2Edit", f, &logIsodeKStep2, B::Float, "d4Ch", &VarylogIsodeKStep2},
         {"s3Edit", f, &IsodeSedcoeff1, B::Float, "s1Ch", &VaryIsodeSedcoeff1},
         {"d3Edit", f, &IsodeSedcoeff2, B::Float, "c2Ch", &VaryIsodeSedcoeff2},
         {"boEdit", f, &IsodeSedcoeffExponent, B::Float, "comp4Ch", &VaryIsodeSedcoeffExponent}};
  }
  if (!bIASingleSpec && !b2StepIsodesmic)
    m.push_back({"HetkoffEdit", f, &logHetkoff, B::Float, "HetkoffCh", &VarylogHetkoff});
  if (!bIASingleSpec) m.push_back({"c3Edit", "%.1f", &ihomoassocincompn});
  return m;
}

// The sizes the model reads before its constants (1-m-n and isodesmic).
ParamsFieldMap SelfSizesMap() {
  if (bMonoMmerNmer) return {{"d2Edit", "%.1f", &MoMNassocM}, {"c4Edit", "%.1f", &MoMNassocN}};
  if (b2StepIsodesmic)
    return {{"d2Edit", "%.1d", &IsodeFirstStepN, B::Floor}, {"c4Edit", "%.1d", &IsodeAddN, B::Floor}};
  return {};
}

void SelfFill(TTransferStruct& r, FitParamsRun& run) {
  if (TwoStep() || b2StepIsodesmic) run.diverted[4] = true;
  if (bXpContainIsotherm) {
    PutParamsNumber(r, "c1Edit", "%.3e", CtotHetACorrection);
  } else {
    CExperiment* e = FirstExperiment();
    if (e && e->pLocalConcentrations) CtotHetA = e->pLocalConcentrations[1];
    PutParamsNumber(r, "c1Edit", "%.3e", CtotHetA * 1e6);
  }
  r.c1Ch = VaryCtotHetA || (bAllXpIsotherm && bIsoConcCorrectionFitA);
  FillParamsFields(r, {{"d1Edit", "%.1f", &AssocMassA, B::Float, "d1Ch", &VaryMassA}});
  if (CExperiment* e = FirstExperiment())
    PutParamsNumber(r, "s1Edit", "%.1f", e->xExtinctionCoeffA);
  r.s2Ch = bSedEqMassConservation;
  run.oldMassConservation = bSedEqMassConservation;
  if (!bIASingleSpec) {
    FillParamsFields(r, {{"s2Edit", "%.5f", &IncompetentFractA, B::Unit, "s3Ch",
                          &VaryIncompetentFractA},
                         {"mnEdit", "%.5f", &logkcdepsmgml, B::Float, "meniscusCh",
                          &bNonidealSelfAssoc},
                         {"eqVirialBEdit", "%.4f", &EqSecondVirialB, B::Float, "eqWithVirialBCh",
                          &bWithEqNonIdeality}});
    r.bottomCh = bNonidealSelfAssoc && bFitkcdepsSelfAssoc;
    r.eqFloatVirialBCh = bWithEqNonIdeality && VaryEqSecondVirialB;
    r.eqWithHydrodynkdCh = bWithEqNonIdeality && bWithHydrodynamicsdepkd;
  }
  FillParamsFields(r, SelfSizesMap());
  FillParamsFields(r, SelfModelMap(run.templateId));
  if (WithNonParti()) FillNonParti(r, IsNonPartiTemplate(run.templateId));
}

void IncompetentFractionTests(ZEZIWindow* w) {
  if (IncompetentFractA != 0.0f && !bSedEqMassConservation) {
    w->MessageBox("setting incompetent fraction to zero, this requires mass balance constraint",
                  "PROBLEM", plat::MB_OK);
    IncompetentFractA = 0.0f;
    VaryIncompetentFractA = 0;
  }
  if (bWithEqNonIdeality && bSedEqMassConservation && IncompetentFractA > 0.0f) {
    w->MessageBox("setting incompetent fraction to zero, this is not implemented with "
                  "non-ideality, yet",
                  "PROBLEM", plat::MB_OK);
    IncompetentFractA = 0.0f;
    VaryIncompetentFractA = 0;
  }
}

void SelfRead(TTransferStruct& r, FitParamsRun& run) {
  ZEZIWindow* w = run.window;
  const TTransferStruct& was = run.filled;
  if (WithNonParti()) ReadNonParti(r, run, IsNonPartiTemplate(run.templateId));
  if (!bIASingleSpec) {
    if (r.meniscusCh) {
      bNonidealSelfAssoc = true;
      bNonidealHeteroAssoc = false;
      ReadParamsFields(r, was, {{"mnEdit", nullptr, &logkcdepsmgml}});
      bFitkcdepsSelfAssoc = r.bottomCh != 0;
    } else {
      bNonidealSelfAssoc = bFitkcdepsSelfAssoc = false;
      if (!(bMonoDimer || bMonoTrimer || bConfChangeKin)) bNonidealHeteroAssoc = false;
    }
  }
  if (bXpContainIsotherm) ReadParamsFields(r, was, {{"c1Edit", nullptr, &CtotHetACorrection}});
  ReadParamsFields(r, was, SelfSizesMap());
  if (bMonoMmerNmer) {
    if (MoMNassocN < MoMNassocM) std::swap(MoMNassocM, MoMNassocN);
    if (MoMNassocN == MoMNassocM) MoMNassocN = MoMNassocM + 1.0f;
  }
  if (b2StepIsodesmic) {
    if (IsodeAddN < 1) IsodeAddN = 1;
    if (IsodeFirstStepN < 2) IsodeFirstStepN = 2;
  }
  VaryCtotHetA = r.c1Ch != 0;
  ReadParamsFields(r, was, {{"d1Edit", nullptr, &AssocMassA, B::Float, "d1Ch", &VaryMassA}});
  if (!bIASingleSpec) {
    if (r.eqWithVirialBCh) {
      bWithEqNonIdeality = true;
      ReadParamsFields(r, was, {{"eqVirialBEdit", nullptr, &EqSecondVirialB}});
      VaryEqSecondVirialB = r.eqFloatVirialBCh != 0;
      bWithHydrodynamicsdepkd = r.eqWithHydrodynkdCh && bNonidealSelfAssoc;
    } else {
      bWithEqNonIdeality = false;
      VaryEqSecondVirialB = 0;
      bWithHydrodynamicsdepkd = false;
    }
  }
  ParamsFieldMap model = SelfModelMap(run.templateId);
  // ihomoassocincompn is read after the incompetent fraction.
  ParamsFieldMap incompn;
  for (auto it = model.begin(); it != model.end();)
    if (it->value.p == &ihomoassocincompn) {
      incompn.push_back(*it);
      it = model.erase(it);
    } else {
      ++it;
    }
  ReadParamsFields(r, was, model);
  if (bIASingleSpec) {
    bWithNonPartiSpec = bNonidealSelfAssoc = bNonidealHeteroAssoc = bFitkcdepsSelfAssoc = false;
    bWithEqNonIdeality = bWithHydrodynamicsdepkd = false;
    VaryEqSecondVirialB = VaryIncompetentFractA = VarylogKaMoDi = VarySedDi = VarylogHetkoff = 0;
    IncompetentFractA = 0.0f;
    logKaMoDi = 0.0f;
    ihomoassocincompn = 1;
    ApplyMassBalanceSwitch(r.s2Ch != 0, false, run);
    return;
  }
  ReadParamsFields(r, was, {{"s2Edit", nullptr, &IncompetentFractA, B::Unit, "s3Ch",
                             &VaryIncompetentFractA}});
  ReadParamsFields(r, was, incompn);
  ApplyMassBalanceSwitch(r.s2Ch != 0, false, run);
  if (bHomoNAssoc) {
    if (!bSedEqMassConservation && !bXpContainEquilibrium) bSedEqMassConservation = true;
    if (!bSedEqMassConservation) w->ConcLinkButtonsKill();
  }
  IncompetentFractionTests(w);
  if (bWithEqNonIdeality && bVisualizeFreeComplex) {
    w->MessageBox("switching display of free/complex off", "PROBLEM", plat::MB_OK);
    w->CmVisualizeSpecies();
  }
}

// The anisotropy variants of the monomer-dimer dialog carry the anisotropies in the tolerance
// and maximum relative increase fields; their texts and the two switches are put back as the
// shared fill left them, so the solver settings pass unchanged.
void SelfReadWithAnisotropy(TTransferStruct& r, FitParamsRun& run) {
  SelfRead(r, run);
  if (bMonoDimer && AnisotropyVariant(run.templateId)) {
    std::memcpy(r.toEdit, run.sharedFilled.toEdit, sizeof r.toEdit);
    std::memcpy(r.mxEdit, run.sharedFilled.mxEdit, sizeof r.mxEdit);
    r.fixeddtCh = run.sharedFilled.fixeddtCh;
    r.rinoiseCh = run.sharedFilled.rinoiseCh;
  }
}

}  // namespace

const ParamsBranch kContinuousBranch = {ContinuousFill, ContinuousRead, ContinuousCheck};
const ParamsBranch k2dBranch = {TwoDFill, TwoDRead, TwoDCheck};
const ParamsBranch kNonIdealBranch = {NonIdealFill, NonIdealRead};
const ParamsBranch kSelfAssocBranch = {SelfFill, SelfReadWithAnisotropy};
