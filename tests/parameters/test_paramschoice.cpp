// The choice of the "Global Parameters" template from the model and the kinds of data.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "parameters/paramsdialog.h"
#include "resources/globaltemplates.h"

namespace {

// Checks which Global Parameters template is chosen for a model flag and a set of data kinds. The
// model flags are shared global state reached through the pointers in the model table, so a test
// clears them, sets the one it needs and then asks ChooseGlobalParamsTemplate. The kinds of data
// are passed as a value built from a short string of letters. The tests cover the expected
// template numbers, the cases where no dialog opens, and whether the templates that can be chosen
// are built and titled. Each test ends by setting bSpeciesAnalysis again, so that later tests in
// the same program find a model selected.
bool* FlagNamed(const char* name) {
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  for (int i = 0; i < n; i++)
    if (std::strcmp(rows[i].flagName, name) == 0) return rows[i].flag;
  return nullptr;
}

// Writes through the pointers in the rows, so the global flags themselves change although the rows
// are const. It leaves no listed model selected, and the caller must set one.
void ClearModelFlags() {
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  for (int i = 0; i < n; i++) *rows[i].flag = false;
}

// Data kinds from letters: M fitMandS, N nonparti, I ITC, A all ITC, E edition, S spectroscopy,
// Y anisotropy.
GlobalParamsDataKinds Kinds(const std::string& s) {
  // Starts from the default kinds, which an empty string returns unchanged. The order of letters
  // does not matter, and a letter without a case is skipped without an error.
  GlobalParamsDataKinds k;
  for (char c : s) {
    switch (c) {
      case 'M': k.fitMandS = true; break;
      case 'N': k.nonparti = true; break;
      case 'I': k.itc = true; break;
      // All-ITC data also counts as ITC data, so both flags are set. A choice that tests only itc
      // would therefore match "A" too.
      case 'A': k.allItc = k.itc = true; break;
      case 'E': k.edition = true; break;
      case 'S': k.spectroscopy = true; break;
      case 'Y': k.anisotropy = true; break;
    }
  }
  return k;
}

// One expectation: the flag's name as spelled in the model table, the letters for Kinds, and the
// template number.
struct Row {
  const char* flag;
  const char* kinds;
  int expected;
};

}  // namespace

TEST(TemplateChoice, ModelAndDataKindsChooseTheTemplate) {
  // Several rows for one model pin down which kind wins. For bHetABC, "I" gives 914 but "A" gives
  // 1038 although it sets itc as well, so all-ITC data must be judged ahead of plain ITC.
  const Row rows[] = {
      {"bSpeciesAnalysis", "M", 306},        {"bSpeciesAnalysis", "", 400},
      {"bVelBoundSlope", "M", 933},          {"bVelBoundSlope", "", 932},
      {"bSpeciesMassBalance", "M", 316},     {"bDiscreteDistribution", "M", 307},
      {"bDiscreteDistribution", "", 308},    {"bContinuousSDistribution", "", 320},
      {"b2dDistMFFAnalysis", "", 317},       {"b2dDistSFFAnalysis", "", 318},
      {"b2dDistSRAnalysis", "", 319},        {"bNonIdealSedimentation", "", 315},
      {"bHomoNAssoc", "N", 705},             {"bHomoNAssoc", "", 398},
      {"bIASingleSpec", "N", 907},           {"bConfChangeKin", "", 934},
      {"bMonoDimer", "NY", 1054},            {"bMonoDimer", "N", 706},
      {"bMonoDimer", "Y", 1053},             {"bMonoDimer", "S", 321},
      {"bMonoTrimer", "N", 707},             {"bMonoDimerTetramer", "", 323},
      {"bMonoMmerNmer", "N", 710},           {"bMonoTetraOctamer", "", 324},
      {"b2StepIsodesmic", "N", 564},         {"b2StepIsodesmic", "", 565},
      {"bHetABC", "NI", 912},                {"bHetABC", "N", 701},
      {"bHetABC", "SI", 332},                {"bHetABC", "A", 1038},
      {"bHetABC", "E", 1038},                {"bHetABC", "I", 914},
      {"bHetABC", "", 314},                  {"bHetABC2Site", "NI", 913},
      {"bHetABC2Site", "S", 331},            {"bHetABC2Site", "I", 915},
      {"bHetABC2Site", "", 480},             {"bHetABTrimer", "NI", 170},
      {"bHetABTrimer", "N", 171},            {"bHetABTrimer", "S", 172},
      {"bHetABTrimer", "A", 1040},           {"bHetABTrimer", "I", 174},
      {"bHetAABC2Site", "N", 703},           {"bHetAABC2Site", "A", 926},
      {"bHetAABC2Site", "E", 1041},          {"bHetAABC2Site", "", 685},
      {"bHetAABBCC2Site", "I", 927},         {"bHetAABBCCHomoHetero", "N", 337},
      {"bHetAABBCCHomoHetero", "E", 1043},   {"bHetAABBCCHomoHetero", "", 338},
      {"bHetABCGlobalITCSalt", "A", 572},    {"bHetABCGlobalITCTemp", "A", 571},
      {"bHetABCGlobalITCBuffer", "A", 576},  {"bHetABCGlobalITCTempPHBuffer", "A", 570},
      {"bHetABCTriple", "N", 930},           {"bHetABCTriple", "A", 1044},
      {"bHetABCTriple", "I", 929},           {"bHetABC_comp", "NS", 372},
      {"bHetABC_comp", "N", 355},            {"bHetABC_comp", "S", 373},
      {"bHetABC_comp", "E", 1045},           {"bHetABC_comp", "", 356},
      {"bHetABBCTriple", "NI", 943},         {"bHetABBCTriple", "N", 946},
      {"bHetABBCTriple", "I", 942},          {"bHetABBCTriple", "S", 945},
      {"bHetABC2Site_indep", "NS", 374},     {"bHetABC2Site_indep", "NI", 362},
      {"bHetABC2Site_indep", "N", 363},      {"bHetABC2Site_indep", "SA", 375},
      {"bHetABC2Site_indep", "A", 1047},     {"bHetABC2Site_indep", "I", 364},
      {"bHetABC2Site_indep", "", 366},       {"bHetABBCCTriple", "NI", 949},
      {"bHetABBCCTriple", "E", 1048},        {"bHetABBCCTriple", "", 951},
      {"bHetABC2Site_comp", "NI", 367},      {"bHetABC2Site_comp", "S", 377},
      {"bHetABC2Site_comp", "I", 371},       {"bHetABC2Site_comp", "", 369},
      {"bHetABC2Site_compMACRO", "NS", 556}, {"bHetABC2Site_compMACRO", "N", 557},
      {"bHetABC2Site_compMACRO", "A", 1050}, {"bHetABC2Site_compMACRO", "", 560},
      {"bHetABC2Site_comp2", "NI", 397},     {"bHetABC2Site_comp2", "S", 482},
      {"bHetABC2Site_comp2", "I", 485},      {"bHetABC2Site_comp2", "", 483},
      {"bQuadABCD", "NSI", 1083},
  };
  for (const Row& r : rows) {
    // Without this the flag of the previous row would stay set and two models would be selected at
    // once.
    ClearModelFlags();
    bool* flag = FlagNamed(r.flag);
    // A name missing from the model table gives null; the assertion ends the test before the
    // pointer is written through.
    ASSERT_NE(flag, nullptr) << r.flag;
    *flag = true;
    const GlobalParamsChoice c = ChooseGlobalParamsTemplate(Kinds(r.kinds));
    EXPECT_EQ(c.action, GlobalParamsChoice::Open) << r.flag << " " << r.kinds;
    EXPECT_EQ(c.templateId, r.expected) << r.flag << " " << r.kinds;
  }
  ClearModelFlags();
  bSpeciesAnalysis = true;
}

TEST(TemplateChoice, ItcLinkageModelsWithoutAllItcDataEndSilently) {
  ClearModelFlags();
  bHetABCGlobalITCTemp = true;
  // "I" sets itc without allItc, so partial ITC data ends the same way as no data.
  EXPECT_EQ(ChooseGlobalParamsTemplate(Kinds("I")).action, GlobalParamsChoice::EndSilently);
  EXPECT_EQ(ChooseGlobalParamsTemplate(Kinds("")).action, GlobalParamsChoice::EndSilently);
  // With non-participating species no dialog opens; the read-back still runs.
  EXPECT_EQ(ChooseGlobalParamsTemplate(Kinds("NA")).action, GlobalParamsChoice::NoDialog);
  ClearModelFlags();
  // Here no model flag is set at all, which gives NoDialog and not EndSilently.
  EXPECT_EQ(ChooseGlobalParamsTemplate(Kinds("")).action, GlobalParamsChoice::NoDialog);
  bSpeciesAnalysis = true;
}

TEST(TemplateChoice, EveryTemplateTheTableCanChooseHasItsOwnRowsAndTitle) {
  std::set<int> built;
  for (int id : GlobalParamsTemplateIds()) built.insert(id);
  int n = 0;
  const ModelRow* rows = ModelRows(&n);
  int chosen = 0;
  for (int i = 0; i < n; i++) {
    ClearModelFlags();
    *rows[i].flag = true;
    // Twelve strings are tried per model, single kinds and some pairs.
    for (const char* kinds : {"", "M", "N", "NI", "NS", "NY", "I", "A", "E", "S", "Y", "SI"}) {
      const GlobalParamsChoice c = ChooseGlobalParamsTemplate(Kinds(kinds));
      // Combinations that open no dialog have no template to check.
      if (c.action != GlobalParamsChoice::Open) continue;
      chosen++;
      EXPECT_TRUE(built.count(c.templateId)) << rows[i].flagName << " " << kinds << " → "
                                             << c.templateId;
      // Only the bare general caption is refused. Templates may share a title, as 306 and 400 do
      // with "Species Analysis".
      EXPECT_NE(GlobalParamsTemplate(c.templateId).caption, "Global Parameters")
          << c.templateId;
    }
  }
  ClearModelFlags();
  bSpeciesAnalysis = true;
  // Keeps the test from passing with little checked: at twelve strings per model, more than 300
  // openings need at least 26 models.
  EXPECT_GT(chosen, 300);
}
