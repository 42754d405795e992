// One range per quantity: for each physical quantity that more than one dialog, prompt or stored
// check takes, every one of them takes exactly the values of the quantity's row of the one table
// (PhysDomainRange), judged at the ends of that row, just beyond them and inside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/mcdchecks.h"
#include "kit/numberprompt.h"
#include "kit/physdomain.h"
#include "modelscope.h"
#include "parameters/globalparams.h"
#include "parameters/paramsbranches.h"
#include "parameters/paramsdialog.h"
#include "parameters/paramsfields.h"
#include "resources/globaltemplates.h"
#include "store_snapshot.h"

namespace {

// What one place says of a value: "" when it takes it, else why not.
using RangeVerdict = std::function<std::string(double)>;

struct RangeSource {
  std::string name;
  RangeVerdict verdict;
};

RangeVerdict RangeField(const ParamsDomain& d) {
  return [d](double v) { return ParamsDomainFault(d, v); };
}
RangeVerdict RangeField(FieldQuantity q) {
  return [q](double v) { return FieldQuantityFault(q, v); };
}
RangeVerdict RangePrompt(NumberPrompt id) {
  return [id](double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    double read = 0;
    std::string why;
    return ReadPromptNumber(NumberPromptOf(id), text, "value", read, why) ? std::string() : why + " ";
  };
}
// The row of edit `edit` in the Global Parameters dialog of the current model (branch
// `branch`); a row without an edit when there is none.
ParamsFieldRow RangeModelRow(const ParamsBranch& branch, const char* edit) {
  for (const ParamsFieldRow& r : branch.fields(CurrentGlobalParamsTemplate()))
    if (r.edit && std::strcmp(r.edit, edit) == 0) return r;
  ADD_FAILURE() << edit;
  return ParamsFieldRow();
}
// The domain of edit `edit` of the species analysis's Global Parameters dialog (species 1),
// with M or D in the d field.
ParamsDomain RangeSpeciesRow(const char* edit, bool masses) {
  ModelScope model(&bSpeciesAnalysis);
  bFitMandS = masses;
  return RangeModelRow(kSpeciesBranch, edit).domain;
}
// The check before a run (and after a load) of the model `flag` with `set` storing the value:
// the faults it names that start with `label`.
RangeVerdict RangeStored(bool* flag, const std::string& label, std::function<void(double)> set) {
  return [flag, label, set](double v) {
    StoreSnapshot keep;
    ModelScope model(flag);
    set(v);
    std::string named;
    for (const std::string& f : ModelConstantsFaults())
      if (f.rfind(label, 0) == 0) named += f;
    return named;
  };
}

// What the Global Parameters dialog of model `flag` says of a typed value of edit `edit`.
RangeVerdict RangeModelField(bool* flag, const ParamsBranch& branch, const char* edit) {
  return [flag, &branch, edit](double v) {
    ModelScope model(flag);
    return ParamsDomainFault(RangeModelRow(branch, edit).domain, v);
  };
}
// What the check before a run (and after a parameter file's load) says of the value stored
// where the edit keeps it: the faults named with the edit's label.
RangeVerdict RangeModelStored(bool* flag, const ParamsBranch& branch, const char* edit) {
  return [flag, &branch, edit](double v) {
    StoreSnapshot keep;
    ModelScope model(flag);
    const ParamsFieldRow r = RangeModelRow(branch, edit);
    if (!r.value) return std::string("no row");
    r.value.Set(v);
    std::string label = GlobalParamsFieldLabel(CurrentGlobalParamsTemplate(), edit);
    label = (label.empty() ? std::string(edit) : label) + " = ";
    std::string named;
    for (const std::string& f : ModelConstantsFaults())
      if (f.rfind(label, 0) == 0) named += f;
    return named;
  };
}

}  // namespace

TEST(QuantityRanges, EveryFieldPromptAndStoredCheckOfAQuantityTakesItsOneRange) {
  const auto species = [](double v, float* slot, bool masses) {
    bFitMandS = masses;
    piComponentExist[1] = 1;
    *slot = static_cast<float>(v);
  };
  const auto discrete = [](double v, float* slot) {
    MCDSpecExistArray[1] = 1;
    MCDglobM[1] = 50000, MCDglobS[1] = 3;
    *slot = static_cast<float>(v);
  };
  const std::vector<TypedField> hybridSpecies = MCDDiscreteFields(1, 616, 636, 626);
  const std::vector<TypedField> segment = MCDSegmentFields(0);
  const struct {
    const char* quantity;
    PhysDomain row;
    std::vector<RangeSource> sources;
  } cases[] = {
      {"s",
       PhysDomain::SedimentationCoefficient,
       {{"species dialog", RangeField(RangeSpeciesRow("s1Edit", true))},
        {"hybrid dialog", RangeField(hybridSpecies[1].domain)},
        {"segment s min", RangeField(segment[1].domain)},
        {"experiment field", RangeField(FieldQuantity::SedimentationCoefficient)},
        {"s limit prompt", RangePrompt(NumberPrompt::SLimit)},
        {"stored species", RangeStored(&bSpeciesAnalysis, "Species 1 s", [&](double v) { species(v, &pfSed[1], true); })},
        {"stored hybrid", RangeStored(&bMixContiDisc, "species 1 s", [&](double v) { discrete(v, &MCDglobS[1]); })}}},
      {"M",
       PhysDomain::MolarMass,
       {{"species dialog", RangeField(RangeSpeciesRow("d1Edit", true))},
        {"hybrid dialog", RangeField(hybridSpecies[0].domain)},
        {"prompt", RangePrompt(NumberPrompt::MolarMass)},
        {"stored species", RangeStored(&bSpeciesAnalysis, "Species 1 M", [&](double v) { species(v, &pfDiffCoeff[1], true); })},
        {"stored hybrid", RangeStored(&bMixContiDisc, "species 1 M", [&](double v) { discrete(v, &MCDglobM[1]); })},
        {"stored multi-wavelength", RangeStored(&bMultiWLContiDisc, "species 1 M", [&](double v) { discrete(v, &MCDglobM[1]); })}}},
      {"D",
       PhysDomain::DiffusionCoefficient,
       {{"species dialog", RangeField(RangeSpeciesRow("d1Edit", false))},
        {"non-ideal species dialog", RangeField(DiffusionDomain(true))},
        {"stored species", RangeStored(&bSpeciesAnalysis, "Species 1 D", [&](double v) { species(v, &pfDiffCoeff[1], false); })}}},
      {"s from 0",
       PhysDomain::GridSedimentation,
       {{"Lamm settings field", RangeField(FieldQuantity::GridSedimentation)},
        {"s-value prompt", RangePrompt(NumberPrompt::SValueOrQuit)},
        {"s limit prompt", RangePrompt(NumberPrompt::SLimitNonNegative)}}},
      {"f/f0",
       PhysDomain::SpeciesFrictionRatio,
       {{"hybrid segment", RangeField(segment[3].domain)},
        {"c(s) and 2-D dialogs", RangeField(FrictionRatioDomain())},
        {"stored hybrid", RangeStored(&bMixContiDisc, "segment 1 frictional ratio", [](double v) {
           nMCDspecies1 = 20;
           MCDff01 = static_cast<float>(v);
         })}}},
      {"loading concentration",
       PhysDomain::LoadingConcentration,
       {{"interaction dialogs", RangeField(LoadingDomain())},
        {"syringe field", RangeField(FieldQuantity::SyringeMicromolar)},
        {"prompt", RangePrompt(NumberPrompt::LoadingConcentration)}}},
      {"concentration in uM",
       PhysDomain::Micromolar,
       {{"ITC field", RangeField(FieldQuantity::Micromolar)},
        {"syringe prompt", RangePrompt(NumberPrompt::ItcSyringeConcentration)},
        {"prompt", RangePrompt(NumberPrompt::PositiveMicromolar)}}},
      {"concentration",
       PhysDomain::NonNegative,
       {{"species dialog", RangeField(RangeSpeciesRow("c1Edit", true))},
        {"experiment field", RangeField(FieldQuantity::NonNegative)},
        {"prompt", RangePrompt(NumberPrompt::Concentration)}}},
      {"fraction",
       PhysDomain::Fraction,
       {{"experiment field", RangeField(FieldQuantity::Fraction)},
        {"boundary fraction", RangeField(ParamsDomain(PhysDomain::Fraction))}}},
      {"log K",
       PhysDomain::LogAssociation,
       {{"hetero-association dialog", RangeModelField(&bHetABC, kHeteroBranch, "s4Edit")},
        {"stored hetero-association", RangeModelStored(&bHetABC, kHeteroBranch, "s4Edit")},
        {"stored two-site ternary", RangeModelStored(&bHetABC2Site_comp, kTernaryBranch, "s4Edit")}}},
      {"log cooperativity",
       PhysDomain::LogCooperativity,
       {{"two-site dialog", RangeModelField(&bHetABC2Site, kHeteroBranch, "mnEdit")},
        {"stored two-site", RangeModelStored(&bHetABC2Site, kHeteroBranch, "mnEdit")}}},
      {"pKa",
       PhysDomain::LogAcidity,
       {{"proton linkage dialog", RangeModelField(&bHetABCGlobalITCTempPHBuffer, kHeteroBranch, "sHetBBEdit")}}},
      {"other decimal logarithms",
       PhysDomain::DecimalLog,
       {{"monomer-dimer log K", RangeModelField(&bMonoDimer, kSelfAssocBranch, "s4Edit")},
        {"stored monomer-dimer log K", RangeModelStored(&bMonoDimer, kSelfAssocBranch, "s4Edit")},
        {"stored hetero-association log koff", RangeModelStored(&bHetABC, kHeteroBranch, "HetkoffEdit")}}},
      {"scale exponent",
       PhysDomain::ScaleExponent,
       {{"isodesmic dialog", RangeModelField(&b2StepIsodesmic, kSelfAssocBranch, "boEdit")},
        {"stored isodesmic", RangeModelStored(&b2StepIsodesmic, kSelfAssocBranch, "boEdit")}}},
      {"stoichiometry",
       PhysDomain::Stoichiometry,
       {{"monomer-n-mer dialog", RangeModelField(&bHomoNAssoc, kSelfAssocBranch, "c2Edit")},
        {"stored monomer-n-mer", RangeModelStored(&bHomoNAssoc, kSelfAssocBranch, "c2Edit")},
        {"stored isodesmic step", RangeModelStored(&b2StepIsodesmic, kSelfAssocBranch, "c4Edit")}}},
      {"first step stoichiometry",
       PhysDomain::FirstStepStoichiometry,
       {{"isodesmic dialog", RangeModelField(&b2StepIsodesmic, kSelfAssocBranch, "d2Edit")},
        {"stored isodesmic", RangeModelStored(&b2StepIsodesmic, kSelfAssocBranch, "d2Edit")}}},
      {"oligomer size",
       PhysDomain::OligomerSize,
       {{"monomer-m-mer-n-mer dialog", RangeModelField(&bMonoMmerNmer, kSelfAssocBranch, "c4Edit")},
        {"stored monomer-m-mer-n-mer", RangeModelStored(&bMonoMmerNmer, kSelfAssocBranch, "c4Edit")}}},
      {"segment resolution",
       PhysDomain::SegmentResolution,
       {{"hybrid segment", RangeField(segment[0].domain)},
        {"stored hybrid", RangeStored(&bMixContiDisc, "segment 1 resolution", [](double v) {
           nMCDspecies1 = static_cast<int>(v);
         })}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quantity);
    const PhysRange r = PhysDomainRange(c.row);
    // The ends, a step beyond each (a finite upper end only), and a value inside. A count steps
    // by 1; its upper end is checked where a float holds the end and the whole number beyond
    // it (a count up to what an int holds has no storable value beyond).
    const double step = r.whole ? 1.0 : std::fmax(1.0, std::fabs(r.lo)) * 1e-3;
    std::vector<double> probes = {r.lo, r.lo - step};
    const bool upper = std::isfinite(r.hi) && (!r.whole || r.hi < 16777216.0);
    if (upper) probes.insert(probes.end(), {r.hi, r.whole ? r.hi + 1 : r.hi * (1 + 1e-3)});
    probes.push_back(std::isfinite(r.hi) ? std::floor(std::fmin((r.lo + r.hi) / 2, r.lo + 1e6)) : r.lo + 1);
    if (!r.whole && std::isfinite(r.hi)) probes.back() = (r.lo + r.hi) / 2;
    for (const double v : probes) {
      const bool in = InPhysDomain(c.row, static_cast<float>(v));
      for (const RangeSource& s : c.sources) {
        const std::string why = s.verdict(v);
        EXPECT_EQ(why.empty(), in) << s.name << " at " << v << ": " << (why.empty() ? "taken" : why);
      }
    }
  }
}
