// The "Global Parameters" dialog: its transfer record, the templates and the check on OK.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "distributions/globaldist.h"
#include "parameters/ormodels.h"
#include "parameters/paramsdialog.h"
#include "parameters/paramsfields.h"
#include "platform/headless/headless.h"
#include "platform/ui/ui.h"
#include "resources/globaltemplates.h"

namespace {

plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }

int CountEvents(const char* kind, const char* text = nullptr) {
  int n = 0;
  for (const auto& e : hb().transcript())
    if (e.kind == kind && (!text || e.text == text)) n++;
  return n;
}

class GlobalParamsDialog : public ::testing::Test {
 protected:
  void SetUp() override { hb().clear(); }
  void TearDown() override { EXPECT_EQ(hb().pendingAnswers(), 0u); }
};

}  // namespace

TEST_F(GlobalParamsDialog, RecordHasTheFieldsWidthsAndDefaultsOfTheTable) {
  const auto& controls = GlobalParamsControls();
  ASSERT_EQ(controls.size(), 115u);
  std::size_t bytes = 0, edits = 0;
  for (const auto& c : controls) {
    bytes += c.kind == plat::ControlKind::Edit ? c.width : 4;
    edits += c.kind == plat::ControlKind::Edit;
  }
  EXPECT_EQ(edits, 48u);
  EXPECT_EQ(sizeof(TTransferStruct), bytes) << "fields follow one another without gaps";
  EXPECT_EQ(GlobalParamsControlId("filenameEdit"), 478);
  EXPECT_EQ(GlobalParamsControlId("dHCABEdit"), 393);
  EXPECT_EQ(GlobalParamsControlId("noSuchField"), 0);

  TTransferStruct r;
  const std::set<std::string> on = {"comp1Ch", "c1Ch", "s1Ch", "comp2Ch", "c2Ch", "s2Ch",
                                    "comp3Ch", "c3Ch", "s3Ch", "comp4Ch", "c4Ch", "s4Ch",
                                    "constinitCh", "timederivCh", "claverieCh"};
  std::size_t i = 0;
  ForEachParamsField(r, [&](auto& f) {
    const auto& c = controls[i++];
    if constexpr (std::is_same_v<std::decay_t<decltype(f)>, std::uint32_t>) {
      EXPECT_NE(c.kind, plat::ControlKind::Edit) << c.name;
      EXPECT_EQ(f, on.count(c.name) ? 1u : 0u) << c.name;
    } else {
      EXPECT_EQ(c.kind, plat::ControlKind::Edit) << c.name;
      EXPECT_EQ(sizeof f, c.width) << c.name;
      EXPECT_STREQ(f, "") << c.name;
    }
  });
  EXPECT_EQ(i, 115u);
}

TEST_F(GlobalParamsDialog, EveryTemplateHoldsAllRecordControlsInRecordOrder) {
  for (int id : GlobalParamsTemplateIds()) {
    const plat::DialogTemplate t = GlobalParamsTemplate(id);
    EXPECT_EQ(t.id, id);
    std::vector<int> record;
    for (const auto& c : t.controls)
      if (c.id >= 100 && c.id < 2000) record.push_back(c.id);
    ASSERT_EQ(record.size(), 115u) << id;
    for (std::size_t k = 0; k < record.size(); k++)
      EXPECT_EQ(record[k], GlobalParamsControls()[k].id) << id;
  }
}

TEST_F(GlobalParamsDialog, SpeciesTemplatesShowTheirFieldsWithLabels) {
  struct Case {
    int id;
    const char* caption;
    const char* dLabel;
  };
  for (const Case& k : {Case{306, "Species Analysis", "M"}, Case{400, "Species Analysis", "D"}}) {
    const plat::DialogTemplate t = GlobalParamsTemplate(k.id);
    EXPECT_EQ(t.caption, k.caption);
    std::set<int> shown;
    for (const auto& c : t.controls) {
      if (!c.visible || c.kind == plat::ControlKind::Static ||
          c.kind == plat::ControlKind::PushButton)
        continue;
      shown.insert(c.id);
      if (c.id == 403) EXPECT_EQ(c.text, k.dLabel);
      if (c.id == 404) EXPECT_EQ(c.text, "s");
      if (c.id == 401) EXPECT_EQ(c.text, "Species 1");
      if (c.id == 422) EXPECT_EQ(c.text, "Species 4");
    }
    // comp, d check and edit, s check and edit of each species.
    const std::set<int> expected = {401, 403, 404, 406, 407, 408, 410, 411, 413, 414,
                                    415, 417, 418, 420, 421, 422, 424, 425, 427, 428};
    EXPECT_EQ(shown, expected) << k.id;
  }
  // The boundary-fraction template shows s2Edit only with its static label.
  const plat::DialogTemplate t = GlobalParamsTemplate(933);
  int visibleRecord = 0;
  bool label = false;
  for (const auto& c : t.controls) {
    if (c.visible && c.id >= 100 && c.id < 2000) visibleRecord++;
    label |= c.text == "boundary fraction fitted (central)";
  }
  EXPECT_EQ(visibleRecord, 5);
  EXPECT_TRUE(label);
}

TEST_F(GlobalParamsDialog, OkChecksTheVisibleNumberFields) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // Numbers are read as strictly as the files' numbers: a whole token between blanks, finite,
  // inside the float range (a value below it reads as 0).
  const Case cases[] = {{"", false},      {"12abc", false}, {"abc", false},  {"6,0", false},
                        {"nan", false},   {"inf", false},   {"1e39", false}, {"-1e300", false},
                        {" 0", true},     {".0", true},     {"-0", true},    {"1e-50", true},
                        {"0", true},      {"0.0", true},    {"0e5", true},   {"00", true},
                        {"-3", true},     {".5", true},     {"-1e5", true},  {"3.4e38", false}};
  // Typed into species 1's s, which takes any number within +-1e5 S.
  for (const Case& k : cases) {
    hb().clear();
    TTransferStruct r;
    for (char* e : {r.d1Edit, r.d2Edit, r.d3Edit, r.d4Edit, r.s1Edit, r.s2Edit, r.s3Edit,
                    r.s4Edit})
      std::strcpy(e, "1");
    if (k.accepted) {
      hb().expectDialog("306", {{407, k.text}});
    } else {
      hb().expectDialog("306", {{407, k.text}}, {plat::IDOK, plat::IDCANCEL});
      hb().expectMessageBox("Invalid Entry", plat::IDOK);
    }
    const int ret = TParamsBox(nullptr, 306, r).Execute();
    EXPECT_EQ(ret, k.accepted ? plat::IDOK : plat::IDCANCEL) << '"' << k.text << '"';
    EXPECT_EQ(CountEvents("beep"), k.accepted ? 0 : 1) << k.text;
    int refusals = 0;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && e.text.rfind("Invalid Entry\nSpecies 1 s: ", 0) == 0 &&
          e.caption == "Input Error")
        refusals++;
    EXPECT_EQ(refusals, k.accepted ? 0 : 1) << k.text;
    // OK copies the typed text; Cancel leaves the record as it was.
    EXPECT_STREQ(r.s1Edit, k.accepted ? k.text : "1") << k.text;
    EXPECT_EQ(hb().pendingAnswers(), 0u);
  }
}

TEST_F(GlobalParamsDialog, HiddenFieldsAreNotCheckedAndKeepTheirTextAcrossDialogs) {
  TTransferStruct r;
  std::strcpy(r.grEdit, "-5");      // hidden in 306: a refusal could not be corrected
  std::strcpy(r.sHetAEdit, "abc");  // hidden too
  std::strcpy(r.blEdit, "kept");
  for (char* e : {r.d1Edit, r.d2Edit, r.d3Edit, r.d4Edit, r.s1Edit, r.s2Edit, r.s3Edit, r.s4Edit})
    std::strcpy(e, "2");
  hb().expectDialog("306", {{407, "4.5"}, {404, "0"}});
  EXPECT_EQ(TParamsBox(nullptr, 306, r).Execute(), plat::IDOK);
  EXPECT_STREQ(r.s1Edit, "4.5");
  EXPECT_EQ(r.s1Ch, 0u);
  EXPECT_STREQ(r.grEdit, "-5");
  EXPECT_STREQ(r.blEdit, "kept");

  // A second template shows what the first left in the record.
  hb().expectDialog("400", {});
  EXPECT_EQ(TParamsBox(nullptr, 400, r).Execute(), plat::IDOK);
  EXPECT_STREQ(r.s1Edit, "4.5");
  EXPECT_EQ(r.s1Ch, 0u);
}

// An edit's text is read whole: a number longer than the record's 19 characters is stored with
// fewer digits of its value (it was cut: "2.50000000000000000000e+03" became 2.5), a text of the
// full width as typed.
TEST_F(GlobalParamsDialog, EditsReadTheWholeNumberAndKeepAFullWidthOneAsTyped) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"2.50000000000000000000e+03", "2.5e+03"}, {"0000000000000000000000123456", "123456"},
               {"2.50000000000000000", "2.50000000000000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TTransferStruct r;
    for (char* e : {r.d1Edit, r.d2Edit, r.d3Edit, r.d4Edit, r.s1Edit, r.s2Edit, r.s3Edit, r.s4Edit})
      std::strcpy(e, "2");
    hb().expectDialog("306", {{406, c.typed}});
    EXPECT_EQ(TParamsBox(nullptr, 306, r).Execute(), plat::IDOK);
    EXPECT_STREQ(r.d1Edit, c.stored);
  }
}

// A refused value is shown as typed where "%g" would round it into the range: 100000.004 S was
// refused as "100000".
TEST_F(GlobalParamsDialog, ARefusedValueIsShownAsTypedWhereRoundingWouldHideWhy) {
  TTransferStruct r;
  for (char* e : {r.d1Edit, r.d2Edit, r.d3Edit, r.d4Edit, r.s1Edit, r.s2Edit, r.s3Edit, r.s4Edit}) std::strcpy(e, "2");
  hb().expectDialog("306", {{407, "100000.004"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Invalid Entry\nSpecies 1 s: 100000.004 must be from -100000 to 100000 S", plat::IDOK);
  EXPECT_EQ(TParamsBox(nullptr, 306, r).Execute(), plat::IDCANCEL);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// The distribution dialogs refuse node counts and grid steps that would make no distribution or
// no end of one, naming the field; the dialog stays open until they are mended.
TEST_F(GlobalParamsDialog, DistributionDialogsRefuseCountsAndStepsNamingTheField) {
  struct Case {
    int templateId;
    bool* model;
    const char* edit;
    const char* text;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {320, &bContinuousSDistribution, "c1Edit", "0", "resolution: 0 nodes: a whole number from 1 to 10000"},
      {320, &bContinuousSDistribution, "c1Edit", "1e9", "resolution: 1000000000 nodes"},
      {320, &bContinuousSDistribution, "c1Edit", "1e", "resolution: \"1e\" is not a number"},
      {320, &bContinuousSDistribution, "c1Edit", "250", ""},
      {318, &b2dDistSFFAnalysis, "c1Edit", "0", "s increment: a grid step of 0"},
      {318, &b2dDistSFFAnalysis, "c1Edit", "1e-9", "the grid cannot be made: s increment of 1e-09"},
      {318, &b2dDistSFFAnalysis, "mnEdit", "-1", "ff0 increment (coarse): a grid step of -1"},
      {318, &b2dDistSFFAnalysis, "c1Edit", "0.25", ""},
      {317, &b2dDistMFFAnalysis, "boEdit", "2147483648", "M resolution: 2147483648 nodes"},
      {319, &b2dDistSRAnalysis, "c4Edit", "nan", "R increment: \"nan\" is not a finite number"},
  };
  const bool species = bSpeciesAnalysis;  // the start-up model
  bSpeciesAnalysis = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + "=" + c.text);
    hb().clear();
    *c.model = true;
    TTransferStruct r;
    // The start-up grid (s × f/f0 numbers serve the other modes too) and shared fields.
    const std::pair<const char*, const char*> typed[] = {
        {"d1Edit", "3.5"}, {"s1Edit", "5.5"},  {"c1Edit", "0.2"}, {"d3Edit", "1.2"},   {"s3Edit", "1.6"},
        {"c4Edit", "0.1"}, {"c3Edit", "1"},    {"blEdit", "10"},  {"boEdit", "10"},    {"d4Edit", "1"},
        {"sgridEdit", "2"}, {"mnEdit", "0.2"}, {"d2Edit", "0.9"}, {"c2Edit", "1"},     {"s2Edit", "1"},
        {"s4Edit", "1"},   {"d2Edit", "0.9"},  {"grEdit", "500"}, {"mxEdit", "0.1"}};
    for (const auto& [edit, text] : typed) PutParamsText(r, edit, text);
    if (c.templateId == 320) PutParamsText(r, "c1Edit", "100");
    r.meniscusCh = 1;
    r.comp4Ch = 0;  // the grid from the settings, not from a file
    const std::vector<std::pair<int, std::string>> set = {{GlobalParamsControlId(c.edit), c.text}};
    if (*c.refusal) {
      hb().expectDialog(std::to_string(c.templateId), set, {plat::IDOK, plat::IDCANCEL});
      hb().expectMessageBox(c.refusal, plat::IDOK);
    } else {
      hb().expectDialog(std::to_string(c.templateId), set);
    }
    EXPECT_EQ(TParamsBox(nullptr, c.templateId, r).Execute(), *c.refusal ? plat::IDCANCEL : plat::IDOK);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    *c.model = false;
  }
  bSpeciesAnalysis = species;
}

// A whole-number field filled from a value beyond the int range shows the value, not an
// overflowed conversion.
TEST_F(GlobalParamsDialog, IntegerFieldsShowValuesBeyondTheIntRange) {
  TTransferStruct r;
  PutParamsNumber(r, "boEdit", "%d", 2147483648.0);
  EXPECT_STREQ(r.boEdit, "2147483648");
  PutParamsNumber(r, "boEdit", "%d", 10.7);
  EXPECT_STREQ(r.boEdit, "10");
}
