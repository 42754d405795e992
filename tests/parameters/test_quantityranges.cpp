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
// The domain of edit `edit` of the species analysis's Global Parameters dialog (species 1),
// with M or D in the d field.
ParamsDomain RangeSpeciesRow(const char* edit, bool masses) {
  ModelScope model(&bSpeciesAnalysis);
  bFitMandS = masses;
  for (const ParamsFieldRow& r : kSpeciesBranch.fields(CurrentGlobalParamsTemplate()))
    if (r.edit && std::strcmp(r.edit, edit) == 0) return r.domain;
  ADD_FAILURE() << edit;
  return ParamsDomain();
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
        {"experiment field", RangeField(FieldQuantity::Sedimentation)},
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
        {"experiment field", RangeField(FieldQuantity::Concentration)},
        {"prompt", RangePrompt(NumberPrompt::Concentration)}}},
      {"fraction",
       PhysDomain::Fraction,
       {{"experiment field", RangeField(FieldQuantity::Fraction)},
        {"boundary fraction", RangeField(ParamsDomain(PhysDomain::Fraction))}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quantity);
    const PhysRange r = PhysDomainRange(c.row);
    // The ends, a step beyond each (a finite upper end only), and a value inside.
    std::vector<double> probes = {r.lo, r.lo - std::fmax(1.0, std::fabs(r.lo)) * 1e-3};
    if (std::isfinite(r.hi)) probes.insert(probes.end(), {r.hi, r.hi * (1 + 1e-3)});
    probes.push_back(std::isfinite(r.hi) ? (r.lo + r.hi) / 2 : r.lo + 1);
    for (const double v : probes) {
      const bool in = InPhysDomain(c.row, static_cast<float>(v));
      for (const RangeSource& s : c.sources) {
        const std::string why = s.verdict(v);
        EXPECT_EQ(why.empty(), in) << s.name << " at " << v << ": " << (why.empty() ? "taken" : why);
      }
    }
  }
}
