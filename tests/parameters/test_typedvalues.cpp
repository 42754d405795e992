// Numbers typed into the "Global Parameters" dialogs: a text that is no finite number in the
// float range, or a value outside what its quantity can take, keeps the dialog open with the
// field named and changes nothing; a model whose constants lie outside that is not run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "distributions/distribstate.h"
#include "evaluation/families.h"
#include "fitting/fitstate.h"
#include "param_fixture.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "resources/globaltemplates.h"

namespace {

class TypedValues : public ModelWindowTest {
 protected:
  void Select(bool& flag, bool interacting) {
    bSpeciesAnalysis = bWithNonPartiSpec = bFitMandS = false;
    bSedEqMassConservation = true;  // no notices about mass balance
    bNonInteract = !interacting;
    flag = true;
  }
  // Types `fields` into template `id` (every other field keeps what the command filled) and
  // presses the buttons.
  void Type(int id, const std::vector<std::pair<std::string, std::string>>& fields,
            std::vector<int> presses) {
    std::vector<std::pair<int, std::string>> f;
    for (const auto& [name, value] : fields) f.push_back({GlobalParamsControlId(name), value});
    hb().expectDialog(std::to_string(id), f, std::move(presses));
  }
  std::string LastMessage() {
    std::string m;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") m = e.text;
    return m;
  }
};

struct Refused {
  const char* model;
  bool* flag;
  bool interacting;
  bool masses;  // M and s parametrise the species
  int id;
  std::vector<std::pair<std::string, std::string>> typed;
  const char* says;  // the message after "Invalid Entry\n"
  float* kept;       // a value that must stay as it was
};

}  // namespace

TEST_F(TypedValues, NumbersOutsideTheirQuantityAreRefusedNamingTheField) {
  const Refused cases[] = {
      {"species", &bSpeciesAnalysis, false, true, 306, {{"d2Edit", "0"}, {"comp2Ch", "1"}},
       "Species 2 M: 0 must be from 1 to 1e+12 g/mol", &pfDiffCoeff[2]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"s2Edit", "nan"}},
       "Species 2 s: \"nan\" is not a finite number", &pfSed[2]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"s1Edit", "inf"}},
       "Species 1 s: \"inf\" is not a finite number", &pfSed[1]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"d1Edit", "1e300"}},
       "Species 1 M: 1e300 is beyond the range of a single-precision number", &pfDiffCoeff[1]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"s3Edit", "-1e300"}},
       "Species 3 s: -1e300 is beyond the range of a single-precision number", &pfSed[3]},
      {"species", &bSpeciesAnalysis, false, false, 400, {{"d1Edit", "-2"}},
       "Species 1 D: -2 must be from 0 to 10000 (1e-7 cm^2/s)", &pfDiffCoeff[1]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"d1Edit", "1e-50"}},
       "Species 1 M: 1e-50 is 0 in single precision, and must be from 1 to 1e+12 g/mol", &pfDiffCoeff[1]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"d1Edit", "1e30"}},
       "Species 1 M: 1e+30 must be from 1 to 1e+12 g/mol", &pfDiffCoeff[1]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"s1Edit", "1e30"}},
       "Species 1 s: 1e+30 must be from -100000 to 100000 S", &pfSed[1]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"s1Edit", ""}},
       "Species 1 s: a number is needed", &pfSed[1]},
      {"species", &bSpeciesAnalysis, false, true, 306, {{"s1Edit", "7 S"}},
       "Species 1 s: \"7 S\" is not a number", &pfSed[1]},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"s1Edit", "0"}, {"d1Edit", "1"}},
       "s min 1 must lie below s max 0", &Smax},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"d1Edit", "12"}, {"s1Edit", "5"}},
       "s min 12 must lie below s max 5", &Smin},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"c3Edit", "0"}},
       "frictional ratio: 0 must be from 1 to 100", &PriorFrictionalRatio},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"c3Edit", "-1"}},
       "frictional ratio: -1 must be from 1 to 100", &PriorFrictionalRatio},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"d2Edit", "-1"}},
       "confidence level (F-ratio): -1 must be above 0 and at most 1e+12", &AcceptedVarianceRatio},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"c1Edit", "2.5"}},
       "resolution: 2.5 must be a whole number", nullptr},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"s1Edit", "nan"}},
       "s max: \"nan\" is not a finite number", &Smax},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"s1Edit", "1e30"}},
       "s max: 1e+30 must be from -100000 to 100000 S", &Smax},
      {"c(s)", &bContinuousSDistribution, false, false, 320, {{"d1Edit", "-1e30"}},
       "s min: -1e+30 must be from -100000 to 100000 S", &Smin},
      {"2-D", &b2dDistSFFAnalysis, false, false, 318, {{"d1Edit", "9"}, {"s1Edit", "2"}},
       "s min 9 must lie below s max 2", &Smin2dfocus},
      {"2-D", &b2dDistSFFAnalysis, false, false, 318, {{"d3Edit", "-1"}},
       "ff0 min: -1 must be from 1 to 100", &ff0min2dfocus},
      {"2-D", &b2dDistSFFAnalysis, false, false, 318, {{"d2Edit", "inf"}},
       "confidence level (F-ratio): \"inf\" is not a finite number", &AcceptedVarianceRatio},
      {"A + B", &bHetABC, true, false, 314, {{"s4Edit", "310"}},
       "log(Ka): 310 must be from -20 to 12", &logHetKa},
      {"A + B", &bHetABC, true, false, 314, {{"s4Edit", "nan"}},
       "log(Ka): \"nan\" is not a finite number", &logHetKa},
      {"A + B", &bHetABC, true, false, 314, {{"d2Edit", "0"}}, "Mb: 0 must be from 1 to 1e+12 g/mol", &AssocMassB},
      {"A + B", &bHetABC, true, false, 314, {{"sHetABEdit", "-1e30"}},
       "sAB: -1e+30 must be from -100000 to 100000 S", &SHetAB},
      {"A + B", &bHetABC, true, false, 314, {{"HetkoffEdit", "1e300"}},
       "log(k-): 1e300 is beyond the range of a single-precision number", &logHetkoff},
      {"A + B", &bHetABC, true, false, 314, {{"HetkoffEdit", "400"}},
       "log(k-): 400 must be from -300 to 300", &logHetkoff},
      {"A + A", &bMonoDimer, true, false, 321, {{"s4Edit", "310"}},
       "log(Ka): 310 must be from -300 to 300", &logKaMoDi},
      {"A + A", &bMonoDimer, true, false, 321, {{"s3Edit", "1e30"}},
       "s(1): 1e+30 must be from -100000 to 100000 S", &SedCoeffMo},
      {"A + A", &bMonoDimer, true, false, 321, {{"c3Edit", "2.5"}},
       "incompetent n: 2.5 must be a whole number of 1 or more", nullptr},
      {"isodesmic", &b2StepIsodesmic, true, false, 565, {{"d2Edit", "1e30"}}, "oligomer n: 1e+30 must be a whole number from 2 to 2147483647", nullptr},
      {"isodesmic", &b2StepIsodesmic, true, false, 565, {{"d2Edit", "1"}}, "oligomer n: 1 must be a whole number of 2 or more", nullptr},
      {"isodesmic", &b2StepIsodesmic, true, false, 565, {{"c4Edit", "-1"}}, "increment m: -1 must be a whole number of 1 or more", nullptr},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.typed.front().first + "=" + c.typed.front().second);
    Select(*c.flag, c.interacting);
    bFitMandS = c.masses;
    const float before = c.kept ? *c.kept : 0.0f;
    hb().clear();
    Type(c.id, c.typed, {plat::IDOK, plat::IDCANCEL});
    hb().expectMessageBox("Invalid Entry", plat::IDOK);
    W().CmFitParams();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(LastMessage(), std::string("Invalid Entry\n") + c.says);
    if (c.kept) EXPECT_EQ(std::memcmp(c.kept, &before, sizeof before), 0) << *c.kept;
    *c.flag = false;
  }
}

TEST_F(TypedValues, SignedQuantitiesStaySigned) {
  // A floating species sediments upwards; enthalpies and log K of either sign.
  Select(bSpeciesAnalysis, false);
  bFitMandS = true;
  Type(306, {{"s2Edit", "-1.5"}}, {plat::IDOK});
  W().CmFitParams();
  EXPECT_EQ(pfSed[2], -1.5f);
  bSpeciesAnalysis = false;
  Select(bHetABC, true);
  Type(314, {{"s4Edit", "-3"}, {"HetkoffEdit", "-250"}}, {plat::IDOK});
  W().CmFitParams();
  EXPECT_EQ(logHetKa, -3.0f);
  EXPECT_EQ(logHetkoff, -250.0f);
  // The s of a monomer from flotation to the largest particle s a dialog takes.
  bHetABC = false;
  Select(bMonoDimer, true);
  for (const auto& [typed, s] : {std::pair<const char*, float>{"-2", -2.0f}, {"1e5", 1e5f}}) {
    Type(321, {{"s3Edit", typed}}, {plat::IDOK});
    W().CmFitParams();
    EXPECT_EQ(SedCoeffMo, s);
  }
  // A c(s) range reaching below 0 (floating material), and the smallest isodesmic sizes.
  bMonoDimer = false;
  Select(bContinuousSDistribution, false);
  Type(320, {{"d1Edit", "-2"}, {"s1Edit", "1e5"}}, {plat::IDOK});
  W().CmFitParams();
  EXPECT_EQ(Smin, -2.0f);
  EXPECT_EQ(Smax, 1e5f);
  bContinuousSDistribution = false;
  Select(b2StepIsodesmic, true);
  Type(565, {{"d2Edit", "2"}, {"c4Edit", "1"}}, {plat::IDOK});
  W().CmFitParams();
  EXPECT_EQ(IsodeFirstStepN, 2);
  EXPECT_EQ(IsodeAddN, 1);
  b2StepIsodesmic = false;
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(TypedValues, AModelWhoseConstantsLieOutsideTheirRangeIsNotRun) {
  Add(1, SEDVELOCITY);  // a run with nothing loaded is refused for that first
  Select(bHetABC, true);
  logHetKa = 310.0f;  // as no dialog now takes it
  ResetNoModelReports();
  hb().expectMessageBox("cannot run with its parameters", plat::IDOK);
  W().CmSimulate();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_NE(LastMessage().find("log(Ka) = 310: must be from -20 to 12"), std::string::npos)
      << LastMessage();
  logHetKa = 5.0f;
  AssocMassA = std::nanf("");
  hb().clear();
  ResetNoModelReports();
  hb().expectMessageBox("cannot run with its parameters", plat::IDOK);
  W().CmSimulate();
  EXPECT_NE(LastMessage().find("Ma = nan: must be a finite number"), std::string::npos) << LastMessage();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// A stored value whose text is longer than its field reopens with the digits that fit: a mass
// of 1e30 shown with "%.0f" was cut to its first 19 digits and read back as 1e18; as no molar
// mass, OK then refuses it by its own value. Ordinary values keep their format, and OK on the
// unchanged fields keeps every value.
TEST_F(TypedValues, ValuesTooLongForTheirFieldReopenWhole) {
  Select(bSpeciesAnalysis, false);
  bFitMandS = true;
  piComponentExist[3] = 1;
  pfDiffCoeff[1] = 1e30f;
  pfDiffCoeff[2] = 114000.0f;
  pfDiffCoeff[3] = 50000.0f;
  pfSed[3] = 4.0f;
  pfConcentration[3] = 3e25f;
  Type(306, {}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Invalid Entry\nSpecies 1 M: 1e+30 must be from 1 to 1e+12 g/mol", plat::IDOK);
  W().CmFitParams();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(pfDiffCoeff[1], 1e30f);
  std::string fields;
  for (const auto& e : hb().transcript())
    if (e.kind == "dialog") fields = e.text;
  auto shown = [&fields](const char* name) {
    const std::string key = std::to_string(GlobalParamsControlId(name)) + "=";
    const std::size_t at = fields.find(key);
    if (at == std::string::npos) return std::string("(none)");
    return fields.substr(at + key.size(), fields.find(';', at) - at - key.size());
  };
  EXPECT_NEAR(std::atof(shown("d1Edit").c_str()) / 1e30, 1.0, 1e-6) << shown("d1Edit");
  pfDiffCoeff[1] = 57000.0f;
  hb().clear();
  Type(306, {}, {plat::IDOK});
  W().CmFitParams();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  for (const auto& e : hb().transcript())
    if (e.kind == "dialog") fields = e.text;
  EXPECT_NEAR(std::atof(shown("c3Edit").c_str()) / 3e25, 1.0, 1e-6) << shown("c3Edit");
  EXPECT_EQ(shown("d2Edit"), "114000");
  EXPECT_EQ(pfDiffCoeff[1], 57000.0f);
  EXPECT_EQ(pfConcentration[3], 3e25f);
}

// A molar mass has one range wherever it is typed: the pipetting planner's prompt ("A molar
// mass", which sets Ma), the A + B dialog's Ma and a species' M of the species analysis take
// and refuse the same values.
TEST_F(TypedValues, AMolarMassHasOneRangeAtThePromptAndInTheDialogs) {
  const struct {
    const char* typed;
    bool taken;
  } cases[] = {{"1e6", true}, {"1e12", true}, {"1.5e12", false}, {"1e30", false}, {"0", false}, {"1", true}, {"1e-45", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const float typed = static_cast<float>(std::atof(c.typed));
    // The prompt: a refused value is asked again, and cancelled there.
    AssocMassA = 30000.0f;
    hb().clear();
    hb().expectInput("# of samples", "7");
    hb().expectInput("mg/ml conc of A stock", "10");
    hb().expectInput("A molar mass", c.typed);
    hb().expectInputCancel(c.taken ? "mg/ml conc of B stock" : "A molar mass");
    W().CmPipetting();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(AssocMassA, c.taken ? typed : 30000.0f);
    // The dialogs.
    const struct {
      bool* flag;
      bool interacting;
      int id;
      const char* field;
      float* value;
      const char* label;
    } dialogs[] = {{&bHetABC, true, 314, "d1Edit", &AssocMassA, "Ma"},
                   {&bSpeciesAnalysis, false, 306, "d1Edit", &pfDiffCoeff[1], "Species 1 M"}};
    for (const auto& d : dialogs) {
      SCOPED_TRACE(d.label);
      Select(*d.flag, d.interacting);
      bFitMandS = true;
      *d.value = 30000.0f;
      hb().clear();
      if (c.taken) {
        Type(d.id, {{d.field, c.typed}}, {plat::IDOK});
      } else {
        Type(d.id, {{d.field, c.typed}}, {plat::IDOK, plat::IDCANCEL});
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", std::atof(c.typed));
        hb().expectMessageBox(std::string("Invalid Entry\n") + d.label + ": " + shown +
                                  " must be from 1 to 1e+12 g/mol",
                              plat::IDOK);
      }
      W().CmFitParams();
      EXPECT_EQ(hb().pendingAnswers(), 0u);
      EXPECT_EQ(*d.value, c.taken ? typed : 30000.0f);
      *d.flag = false;
    }
  }
}
