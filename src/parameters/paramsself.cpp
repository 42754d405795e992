// Branches of the "Global Parameters" command for the continuous and two-dimensional
// distributions, non-ideal sedimentation and the self-association models.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "distributions/distribstate.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/filenumbers.h"
#include "kit/physdomain.h"
#include "parameters/ormodels.h"
#include "parameters/paramsbranches.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"
#include "resources/globaltemplates.h"
#include "shell/paths.h"
#include "shell/zeziwindow.h"

namespace {

using B = ParamsBack;
using D = PhysDomain;

// ---- c(s) -----------------------------------------------------------------------------------

// The s range (signed, within the typed bounds of an s), the confidence level P (a ratio when
// above 1) and the frictional ratio of every species.
ParamsFieldMap ContinuousMap() {
  return {{"c1Edit", "%.0f", &nDistribSpecies, B::Floor, nullptr, {}, WholeDomain()},
          {"d1Edit", "%.2f", &Smin, B::Float, nullptr, {}, D::SedimentationCoefficient},
          {"s1Edit", "%.2f", &Smax, B::Float, nullptr, {}, D::SedimentationCoefficient},
          {"c3Edit", "%.3f", &PriorFrictionalRatio, B::Float, "c3Ch", &iFitPriorFrictionalRatio,
           FrictionRatioDomain()},
          {"d2Edit", "%.2f", &AcceptedVarianceRatio, B::Float, nullptr, {}, ConfidenceOrRatioDomain()}};
}
ParamsFieldMap ContinuousFields(int) { return ContinuousMap(); }

// The number typed into an edit field, read as the files' numbers are (a whole token, no
// decimal comma); false with the reason, after the field's label, when it is none.
bool TypedNumber(const plat::Dialog& d, const char* edit, const std::string& label, double& v, std::string& why) {
  return ParseTypedNumber(d.GetText(GlobalParamsControlId(edit)), label, v, why);
}

// "s min 5 lies at or above s max 2", or "" when the range holds more than one value.
std::string RangeFault(const std::string& minLabel, double lo, const std::string& maxLabel, double hi) {
  if (lo < hi) return std::string();
  return plat::CFormat("%s %g must lie below %s %g", minLabel.c_str(), lo, maxLabel.c_str(), hi);
}

std::string ContinuousCheck(const plat::Dialog& d) {
  double n = 0, lo = 0, hi = 0;
  std::string why;
  if (!TypedNumber(d, "c1Edit", "resolution", n, why)) return why;
  why = DistributionCountFault(n, 1);
  if (!why.empty()) return "resolution: " + why;
  if (!TypedNumber(d, "d1Edit", "s min", lo, why) || !TypedNumber(d, "s1Edit", "s max", hi, why))
    return why;
  return RangeFault("s min", lo, "s max", hi);
}

void ContinuousFill(TTransferStruct& r, FitParamsRun&) { FillParamsFields(r, ContinuousMap()); }
void ContinuousRead(TTransferStruct& r, FitParamsRun& run) {
  ReadParamsFields(r, run.filled, ContinuousMap());
}

// ---- Two-dimensional distributions ----------------------------------------------------------

ParamsFieldMap TwoDMap() {
  const char* f = "%.3f";
  const B F = B::Float;
  // Masses as every molar mass, radii above 0, frictional ratios from 1 to 100, s signed within
  // the bounds of an s; the steps and the node count are checked with the grid they make
  // (TwoDCheck).
  const D P = D::Positive, S = D::SedimentationCoefficient, M = D::MolarMass;
  const ParamsDomain R = FrictionRatioDomain();
  if (b2dDistMFFAnalysis)
    return {{"d1Edit", f, &Mmin2dfocus, F, nullptr, {}, M},
            {"s1Edit", f, &Mmax2dfocus, F, nullptr, {}, M},
            {"c1Edit", f, &Minc2dfocus},
            {"d3Edit", f, &ff0min2dfocus, F, nullptr, {}, R},
            {"s3Edit", f, &ff0max2dfocus, F, nullptr, {}, R},
            {"c4Edit", f, &ff0inc2dfocus},
            {nullptr, nullptr, {}, B::Float, "meniscusCh", &bUse2grids2d},
            {"c3Edit", f, &MminCoarse2d, F, nullptr, {}, M},
            {"blEdit", f, &MmaxCoarse2d, F, nullptr, {}, M},
            {"boEdit", "%d", &MngridCoarse2d, B::Floor, nullptr, {}, WholeDomain()},
            {"d4Edit", f, &ff0minCoarse2d, F, nullptr, {}, R},
            {"sgridEdit", f, &ff0maxCoarse2d, F, nullptr, {}, R},
            {"mnEdit", f, &ff0incCoarse2d},
            {"d2Edit", "%.2f", &AcceptedVarianceRatio, F, nullptr, {}, ConfidenceOrRatioDomain()},
            {nullptr, nullptr, {}, B::Float, "comp4Ch", &bUseGridFromFile},
            {nullptr, nullptr, {}, B::Float, "autosgridCh", &bExportNormalEquations}};
  const bool sr = b2dDistSRAnalysis;
  const ParamsDomain Y = sr ? ParamsDomain(P) : R;
  return {{"d1Edit", f, &Smin2dfocus, F, nullptr, {}, S},
          {"s1Edit", f, &Smax2dfocus, F, nullptr, {}, S},
          {"c1Edit", f, &Sinc2dfocus},
          {"d3Edit", f, sr ? &Rmin2dfocus : &ff0min2dfocus, F, nullptr, {}, Y},
          {"s3Edit", f, sr ? &Rmax2dfocus : &ff0max2dfocus, F, nullptr, {}, Y},
          {"c4Edit", f, sr ? &Rinc2dfocus : &ff0inc2dfocus},
          {nullptr, nullptr, {}, B::Float, "meniscusCh", &bUse2grids2d},
          {"c3Edit", f, &SminCoarse2d, F, nullptr, {}, S},
          {"blEdit", f, &SmaxCoarse2d, F, nullptr, {}, S},
          {"boEdit", f, &SincCoarse2d},
          {"d4Edit", f, sr ? &RminCoarse2d : &ff0minCoarse2d, F, nullptr, {}, Y},
          {"sgridEdit", f, sr ? &RmaxCoarse2d : &ff0maxCoarse2d, F, nullptr, {}, Y},
          {"mnEdit", f, sr ? &RincCoarse2d : &ff0incCoarse2d},
          {"d2Edit", "%.2f", &AcceptedVarianceRatio, F, nullptr, {}, ConfidenceOrRatioDomain()},
          {nullptr, nullptr, {}, B::Float, "comp4Ch", &bUseGridFromFile},
          {nullptr, nullptr, {}, B::Float, "autosgridCh", &bExportNormalEquations}};
}

// " (read from FILE, line N)" for each of the edits whose setting holds a value read from a
// parameter file that the field still shows: a refusal names the line that caused it.
std::string FileSourceNote(std::initializer_list<std::pair<const char*, double>> typed) {
  std::string note;
  const ParamsFieldMap map = TwoDMap();
  for (const auto& [edit, v] : typed)
    for (const ParamsFieldRow& row : map) {
      if (!row.edit || std::strcmp(row.edit, edit) != 0 || row.value.kind != ParamsValueRef::Kind::Float)
        continue;
      const float* setting = static_cast<const float*>(row.value.p);
      const std::string where = GridSettingSource(setting);
      if (!where.empty() && *setting == static_cast<float>(v))
        note += (note.empty() ? " (read from " : "; ") + where;
    }
  return note.empty() ? note : note + ")";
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
    if (!why.empty()) return f.label + ": " + why + FileSourceNote({{f.edit, v}});
  }
  if (d.IsChecked(GlobalParamsControlId("comp4Ch"))) return std::string();
  // Each range holds more than one value: a focus range upside down would otherwise be
  // dropped from the grid without a word.
  const bool two = d.IsChecked(GlobalParamsControlId("meniscusCh"));
  for (std::size_t a = 0; a < 2; ++a) {
    const GridAxisSettings& g = a == 0 ? gx : gy;
    const std::string& n = a == 0 ? x : y;
    std::string why = RangeFault(n + " min", g.min, n + " max", g.max);
    if (!why.empty())
      return why + FileSourceNote({{a == 0 ? "d1Edit" : "d3Edit", g.min}, {a == 0 ? "s1Edit" : "s3Edit", g.max}});
    if (two) why = RangeFault(n + " min (coarse)", g.minCoarse, n + " max (coarse)", g.maxCoarse);
    if (!why.empty())
      return why + FileSourceNote({{a == 0 ? "c3Edit" : "d4Edit", g.minCoarse},
                                   {a == 0 ? "blEdit" : "sgridEdit", g.maxCoarse}});
  }
  const std::string why = TwoDGridFault(gx, gy, two);
  return why.empty() ? why : "the grid cannot be made: " + why;
}

ParamsFieldMap TwoDFields(int) { return TwoDMap(); }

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
          {"s1Edit", "%.3f", &kcdepSedcoeff, B::Float, "s1Ch", &VarykcdepSedcoeff, PhysDomain::SedimentationCoefficient},
          {"d1Edit", "%.3f", &kcdepDiffcoeff, B::Float, "d1Ch", &VarykcdepDiffcoeff, DiffusionDomain(true)},
          {"c2Edit", "%.3f", &kcdeps, B::Float, "c2Ch", &Varykcdeps, LogDomain()},
          {"c3Edit", "%.3f", &kcdepd, B::Float, "c3Ch", &Varykcdepd, LogDomain()},
          {nullptr, nullptr, {}, B::Float, "d2Ch", &bRepulsiveCdep}};
}

ParamsFieldMap NonIdealFields(int) { return NonIdealMap(); }

// D = 0 is the model without diffusion, taken while D is fixed; a fit of D starts above 0.
std::string NonIdealCheck(const plat::Dialog& d) {
  if (!d.IsChecked(GlobalParamsControlId("d1Ch"))) return std::string();
  double v = 0;
  std::string why;
  if (!TypedNumber(d, "d1Edit", "D", v, why)) return why;
  return static_cast<float>(v) == 0.0f ? "D: 0 (no diffusion) must be above 0 to be fitted" : std::string();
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
    m = {{"c2Edit", "%.1f", &ihomoassocn, B::Float, nullptr, {}, PhysDomain::Stoichiometry},
         {"s4Edit", f, &HomoAssocKa, B::Float, "s4Ch", &VaryHomoAssocKa, LogDomain()},
         {"s3Edit", f, &SedCoeffMo, B::Float, "s1Ch", &VarySedMo, PhysDomain::SedimentationCoefficient},
         {"d3Edit", f, &SedCoeffDi, B::Float, "c2Ch", &VarySedDi, PhysDomain::SedimentationCoefficient}};
  } else if (bIASingleSpec) {
    m = {{"s3Edit", f, &SedCoeffMo, B::Float, "s1Ch", &VarySedMo, PhysDomain::SedimentationCoefficient}};
  } else if (bConfChangeKin || bMonoDimer || bMonoTrimer) {
    m = {{"s4Edit", f, &logKaMoDi, B::Float, "s4Ch", &VarylogKaMoDi, LogDomain()},
         {"s3Edit", f, &SedCoeffMo, B::Float, "s1Ch", &VarySedMo, PhysDomain::SedimentationCoefficient},
         {"d3Edit", f, &SedCoeffDi, B::Float, "c2Ch", &VarySedDi, PhysDomain::SedimentationCoefficient}};
    if (bMonoDimer && AnisotropyVariant(templateId)) {
      m.push_back({"toEdit", "%.4f", &AnisoA, B::Float, "fixeddtCh", &VaryAnisoA});
      m.push_back({"mxEdit", "%.4f", &AnisoAA, B::Float, "rinoiseCh", &VaryAnisoAA});
    }
  } else if (TwoStep()) {
    m = {{"s3Edit", f, &SedCoeffMo148, B::Float, "s1Ch", &VarySedMo148, PhysDomain::SedimentationCoefficient},
         {"d3Edit", f, &SedCoeffTe148, B::Float, "c2Ch", &VarySedTe148, PhysDomain::SedimentationCoefficient},
         {"boEdit", f, &SedCoeffOct148, B::Float, "comp4Ch", &VarySedOct148, PhysDomain::SedimentationCoefficient},
         {"s4Edit", f, &logKaMoTe148, B::Float, "s4Ch", &VarylogKaMoTe148, LogDomain()},
         {"c2Edit", f, &logKaMoOct148, B::Float, "d4Ch", &VarylogKaMoOct148, LogDomain()},
         {nullptr, nullptr, {}, B::Float, "timederivCh", &Vary148SecondStepDiff},
         {"Hetkoff2Edit", f, &logHetkoff2, B::Float, "Hetkoff2Ch", &VarylogHetkoff2, LogDomain()}};
  } else if (b2StepIsodesmic) {
    m = {{"s4Edit", f, &logIsodeKStep1, B::Float, "s4Ch", &VarylogIsodeKStep1, LogDomain()},
         {"c2Edit", f, &logIsodeKStep2, B::Float, "d4Ch", &VarylogIsodeKStep2, LogDomain()},
         {"s3Edit", f, &IsodeSedcoeff1, B::Float, "s1Ch", &VaryIsodeSedcoeff1, DiffusingSedimentationDomain()},
         {"d3Edit", f, &IsodeSedcoeff2, B::Float, "c2Ch", &VaryIsodeSedcoeff2, DiffusingSedimentationDomain()},
         {"boEdit", f, &IsodeSedcoeffExponent, B::Float, "comp4Ch", &VaryIsodeSedcoeffExponent,
          ScaleExponentDomain()}};
  }
  if (!bIASingleSpec && !b2StepIsodesmic)
    m.push_back({"HetkoffEdit", f, &logHetkoff, B::Float, "HetkoffCh", &VarylogHetkoff, LogDomain()});
  if (!bIASingleSpec)
    m.push_back({"c3Edit", "%.1f", &ihomoassocincompn, B::Float, nullptr, {}, PhysDomain::Stoichiometry});
  return m;
}

// The sizes the model reads before its constants (1-m-n and isodesmic).
ParamsFieldMap SelfSizesMap() {
  // The m-mer and n-mer are oligomers (2 or more) whose sizes the solvers cast to int; within a
  // million, a float holds each and the one above it exactly. The read-back puts them in order.
  if (bMonoMmerNmer) {
    return {{"d2Edit", "%.1f", &MoMNassocM, B::Float, nullptr, {}, PhysDomain::OligomerSize},
            {"c4Edit", "%.1f", &MoMNassocN, B::Float, nullptr, {}, PhysDomain::OligomerSize}};
  }
  // The isodesmic sizes are counted (an oligomer of 2 or more, a step of 1 or more), checked
  // before the cast to their whole-number settings.
  if (b2StepIsodesmic)
    return {{"d2Edit", "%.1d", &IsodeFirstStepN, B::Floor, nullptr, {}, PhysDomain::FirstStepStoichiometry},
            {"c4Edit", "%.1d", &IsodeAddN, B::Floor, nullptr, {}, PhysDomain::Stoichiometry}};
  return {};
}

// The rows every self-association dialog shares (c(xp1) in uM or a correction factor, M(1), the
// extinction coefficient, the incompetent fraction, the non-ideality), then the model's own.
ParamsFieldMap SelfFields(int templateId) {
  ParamsFieldMap m = {
      // The loading concentration in uM (at most 10 M), or the isotherms' correction factor.
      {"c1Edit", nullptr, {}, B::Float, nullptr, {}, LoadingDomain()},
      {"d1Edit", nullptr, &AssocMassA, B::Float, nullptr, {}, D::MolarMass},
      {"s1Edit", nullptr, {}, B::Float, nullptr, {}, FirstExperimentExtinctionDomain(kXpExtinctionAEdit)},
      {"s2Edit", nullptr, &IncompetentFractA, B::Float, nullptr, {}, D::Fraction},
      {"mnEdit", nullptr, &logkcdepsmgml, B::Float, nullptr, {}, LogDomain()},
      {"eqVirialBEdit", nullptr, &EqSecondVirialB}};
  for (const ParamsFieldMap& more : {SelfSizesMap(), SelfModelMap(templateId)})
    m.insert(m.end(), more.begin(), more.end());
  if (WithNonParti() && IsNonPartiTemplate(templateId))
    for (const ParamsFieldRow& r : NonPartiRows()) m.push_back(r);
  return m;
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
  r.s2Ch = MassBalanceInUse();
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

// The loading concentration of experiment 1 (uM; the store keeps M) and its extinction
// coefficient of A, where typed: the fields show them, so what is typed there is kept.
void ReadSelfLoading(const TTransferStruct& r, const TTransferStruct& was) {
  CExperiment* e = FirstExperiment();
  if (!ParamsEditUnchanged(r, was, "c1Edit")) {
    CtotHetA = static_cast<float>(ParamsEditNumber(r, "c1Edit") * 1e-6);
    if (e && e->pLocalConcentrations) e->pLocalConcentrations[1] = CtotHetA;
  }
  if (e && !ParamsEditUnchanged(r, was, "s1Edit"))
    e->xExtinctionCoeffA = static_cast<float>(ParamsEditNumber(r, "s1Edit"));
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
  if (bXpContainIsotherm)
    ReadParamsFields(r, was, {{"c1Edit", nullptr, &CtotHetACorrection}});
  else
    ReadSelfLoading(r, was);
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

// The rule between the self-association fields: the isodesmic incompetent size with the s it
// gives its oligomer (IsodesmicIncompetentFault, which the stored constants are checked by too).
std::string SelfCheck(const plat::Dialog& d) {
  if (!b2StepIsodesmic) return std::string();
  const int id = CurrentGlobalParamsTemplate();
  const auto label = [id](const char* edit) { return GlobalParamsFieldLabel(id, edit); };
  double size = 0, first = 0, sn = 0, exponent = 0;
  std::string why;
  if (!TypedNumber(d, "c3Edit", label("c3Edit"), size, why) || !TypedNumber(d, "d2Edit", label("d2Edit"), first, why) ||
      !TypedNumber(d, "d3Edit", label("d3Edit"), sn, why) || !TypedNumber(d, "boEdit", label("boEdit"), exponent, why))
    return why;
  return IsodesmicIncompetentFault(size, first, sn, exponent, d.GetText(GlobalParamsControlId("c3Edit")));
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

const ParamsBranch kContinuousBranch = {ContinuousFill, ContinuousRead, ContinuousCheck, ContinuousFields};
const ParamsBranch k2dBranch = {TwoDFill, TwoDRead, TwoDCheck, TwoDFields};
const ParamsBranch kNonIdealBranch = {NonIdealFill, NonIdealRead, NonIdealCheck, NonIdealFields};
const ParamsBranch kSelfAssocBranch = {SelfFill, SelfReadWithAnisotropy, SelfCheck, SelfFields};

// The incompetent oligomer sediments as the isodesmic series' oligomer of its size, s(n) (x/n)^e:
// its size must give an s within the bounds of every s (kMaxSedimentationS); a larger one leaves
// the cell within the first time step, which no run can follow.
std::string IsodesmicIncompetentFault(double size, double first, double sn, double exponent, const std::string& shown) {
  // The fields' own ranges are checked before; a size at or below the first oligomer's is not
  // scaled up.
  if (!(size > first && first >= 2)) return std::string();
  const double s = sn * std::pow(size / first, exponent);
  if (std::fabs(s) <= kMaxSedimentationS) return std::string();
  const int id = CurrentGlobalParamsTemplate();
  const auto label = [id](const char* edit) { return GlobalParamsFieldLabel(id, edit); };
  return plat::CFormat("%s: %s makes an oligomer of s %g S (%s %g S, %s %g, %s %g), beyond the largest s of %g S",
                       label("c3Edit").c_str(), shown.c_str(), s, label("d3Edit").c_str(), sn, label("d2Edit").c_str(),
                       first, label("boEdit").c_str(), exponent, kMaxSedimentationS);
}
