// The experiment dialog: the OK check of the visible fields, values kept when their text was
// not touched, the experiment choice of the menu command, links and the sedimentation fields.
#include "experiments/txpbox.h"
#include "resources/xptemplates.h"
#include "xp_fixture.h"

namespace {

class XpDialog : public XpTest {};

TEST_F(XpDialog, OkRuleOfNumberFields) {
  PutVelocity(1);
  W();
  struct Row {
    const char* text;
    bool ok;
  } rows[] = {{"", false},    {"abc", false},      {"-0", false},       {"1e-50", false},
              {"0", false},   {"0.000", false},    {".5", true},        {"  0.7 ", true},
              {"5", false},   {"5.01", false},     {"0.7 ml/g", false}, {"-0.7", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    hb().clear();
    // v-bar (0.01 to 5 ml/g; the whole text one number; 5 floats in water what the global
    // v-bar 0.73 sinks): a refused text keeps the dialog open; Cancel then ends it.
    hb().expectDialog("399", {{458, r.text}}, {plat::IDOK, plat::IDCANCEL});
    if (!r.ok) hb().expectMessageBox("Input Error", plat::IDOK);
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
  }
  // A negative noise (P rule) is refused.
  hb().expectDialog("399", {{471, "-0.01"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Input Error", plat::IDOK);
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(Seen("Invalid Entry"));
}

// A refused entry names its field and the text; a meniscus at or beyond the bottom is
// refused; every edit of the velocity template carries a label.
TEST_F(XpDialog, RefusalsNameTheFieldAndMeniscusStaysBelowBottom) {
  CExperiment* x = PutVelocity(1);
  W();
  struct Case {
    std::vector<std::pair<int, std::string>> set;
    const char* says;  // empty: accepted
    bool movesWindow = false;  // the meniscus typed takes the fit window in, and says so
  } cases[] = {
      {{{469, "abc"}}, "Invalid Entry\nmeniscus (cm): \"abc\" is not a number"},
      {{{458, "x1"}}, "Invalid Entry\nv-bar (ml/g): \"x1\" is not a number"},
      {{{469, "7.3"}, {470, "7.2"}}, "meniscus (7.3 cm) must be at a smaller radius than the bottom (7.2 cm)"},
      {{{469, "7.2"}, {470, "7.2"}}, "smaller radius than the bottom"},
      // Values that would run to a zero model, a solver failure or a cast out of range.
      {{{470, "1e30"}}, "bottom (cm): 1e+30 must be from 1 to 20"},
      {{{469, "-1"}}, "meniscus (cm): -1 must be from 1 to 20"},
      {{{460, "0"}}, "buffer viscosity (P): 0 must be from 0.0001 to 1000"},
      {{{460, "7 S"}}, "buffer viscosity (P): \"7 S\" is not a number"},
      {{{736, "1e30"}}, "Temperature: 1e+30 must be above -273.15 and at most 1000"},
      {{{736, "-300"}}, "Temperature: -300 must be above -273.15 and at most 1000"},
      {{{458, "-1"}}, "v-bar (ml/g): -1 must be from 0.01 to 5"},
      // The smallest float was taken as a v-bar and a noise (reduced chi-square 5.7e87).
      {{{458, "1e-45"}}, "v-bar (ml/g): 1e-45 must be from 0.01 to 5"},
      {{{471, "1e-45"}}, "noise: 1e-45 must be 0 or from 1e-10 to 1e+10"},
      {{{471, "1e-30"}}, "noise: 1e-30 must be 0 or from 1e-10 to 1e+10"},
      {{{458, "0.01"}, {471, "1e-10"}}, ""},
      {{{458, "0.73"}, {471, "0"}}, ""},
      {{{459, "0"}}, "buffer density (g/ml): 0 must be from 0.5 to 5"},
      {{{689, "1e30"}}, "Rotor type: 1e+30 must be 0, 4 or 8"},
      {{{477, "2.5"}}, "Centerpiece: 2.5 must be a whole number from 0 to 6"},
      {{{460, "0.01002"}, {736, "-5"}, {459, "1.0"}, {689, "4"}, {477, "0"}}, ""},
      // The window the load set (the scans' range within the margins of the cell) follows the
      // meniscus without a word; one the user set says so (below).
      {{{469, "6.02"}, {470, "7.2"}}, ""},
      {{{469, "6.03"}}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    hb().clear();
    if (*c.says) {
      hb().expectDialog("399", c.set, {plat::IDOK, plat::IDCANCEL});
      hb().expectMessageBox("Input Error", plat::IDOK);
    } else {
      hb().expectDialog("399", c.set);
    }
    if (c.movesWindow) {
      x->FitLeftLim = 6.028f;  // the user's window, set inside the data
      hb().expectMessageBox("FIT WINDOW", plat::IDOK);
    }
    W().CmModifyExperiment(1);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(Seen("reached beyond meniscus"), c.movesWindow);
    if (*c.says) EXPECT_TRUE(Seen(c.says));
  }
  // The window starts 0.005 cm right of the meniscus, as a load of the experiment puts it.
  EXPECT_TRUE(Seen("The fit window 6.0280 to 6.8950 cm reached beyond meniscus 6.0300 or bottom 7.2000:\n"
                   "it is now 6.0350 to 6.8950 cm."));
  EXPECT_FLOAT_EQ(x->FitLeftLim, 6.035f);
  EXPECT_FLOAT_EQ(x->Meniscus, 6.03f);
  EXPECT_FLOAT_EQ(x->fBufferViscosity, 0.001002f);
  EXPECT_FLOAT_EQ(x->fAverageTemperature, -5.0f);
  EXPECT_EQ(x->Rotor, FOURHOLE);
  for (int id : XPDialogTemplateIds())
    for (const plat::ControlTemplate& ctl : XPDialogTemplate(id).controls)
      if (ctl.kind == plat::ControlKind::Edit && ctl.visible)
        EXPECT_FALSE(XPFieldLabel(id, ctl.id).empty()) << id << " " << ctl.id;
}

TEST_F(XpDialog, HiddenFieldsAreNotCheckedAndUntouchedValuesKeepTheirDigits) {
  CExperiment* x = PutVelocity(1);
  W();
  x->Meniscus = 5.91234f;
  x->xConcentrationFactor = 1.23456f;  // shown in no sedimentation template
  x->ExperimentalNoise = 0.00003;      // shown as "0.0000"
  x->WeightExperiment = -1.0;          // hidden, fails its rule
  hb().expectDialog("399", {{472, "edited"}});
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(Seen("Invalid Entry"));
  EXPECT_FLOAT_EQ(x->Meniscus, 5.91234f);
  EXPECT_FLOAT_EQ(x->xConcentrationFactor, 1.23456f);
  EXPECT_DOUBLE_EQ(x->ExperimentalNoise, 0.00003);
  EXPECT_STREQ(x->Comment, "edited");
  // A typed value is taken as typed; a meniscus typed inside the fit window takes the window in.
  hb().expectDialog("399", {{469, "6.1"}, {471, "0.02"}});
  hb().expectMessageBox("FIT WINDOW", plat::IDOK);
  W().CmModifyExperiment(1);
  EXPECT_FLOAT_EQ(x->FitLeftLim, 6.105f);
  EXPECT_FLOAT_EQ(x->Meniscus, 6.1f);
  EXPECT_DOUBLE_EQ(x->ExperimentalNoise, 0.02);
}

TEST_F(XpDialog, MenuCommandWalksTheExperiments) {
  for (int nexp : {4, 3}) {
    SCOPED_TRACE(nexp);
    RemoveAllData();
    for (int i = 1; i <= nexp; ++i) PutVelocity(i);
    W();
    hb().clear();
    // 2.5 names no experiment: asked again, saying that a whole number is wanted.
    hb().expectInput("EDIT EXPERIMENTAL PARAMETERS", "2.5");
    hb().expectInput("must be a whole number from 0 to 30", "2");
    hb().expectDialog("399", {{472, "two"}});
    if (nexp == 4) {
      hb().expectInput("EDIT EXPERIMENTAL PARAMETERS", "3");
      hb().expectDialog("399", {{472, "three"}});
    }
    hb().expectInputCancel("EDIT EXPERIMENTAL PARAMETERS");  // the walk ends on Cancel
    W().CmModifyExperiments();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_TRUE(W().bModifiedExperiments);
    EXPECT_STREQ(ppAllExperiments[2]->Comment, "two");
    if (nexp == 4) {
      EXPECT_STREQ(ppAllExperiments[3]->Comment, "three");
    }
  }
  // One experiment: its dialog at once.
  RemoveAllData();
  PutVelocity(1);
  hb().expectDialog("399", {}, {plat::IDCANCEL});
  W().CmModifyExperiments();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(XpDialog, LinksOfCoefficientsAndMeniscus) {
  for (int i = 1; i <= 3; ++i) PutVelocity(i);
  W();
  iLINKEXTCOEFFA[2] = 1;
  hb().expectDialog("399", {{675, "1"}, {676, "2"}});
  hb().expectMessageBox("ERROR", plat::IDOK);
  W().CmModifyExperiment(3);
  EXPECT_EQ(iLINKEXTCOEFFA[3], 3);
  EXPECT_TRUE(Seen("invalid redirection (will be ignored)"));
  // A link to an empty slot is refused the same way.
  hb().expectDialog("399", {{677, "1"}, {678, "17"}});
  hb().expectMessageBox("ERROR", plat::IDOK);
  W().CmModifyExperiment(3);
  EXPECT_EQ(iLINKEXTCOEFFB[3], 3);
  // A link to an unlinked experiment floats the coefficient.
  hb().expectDialog("399", {{891, "1"}, {892, "1"}, {890, "0"}});
  hb().expectMessageBox("ATTENTION", plat::IDOK);
  W().CmModifyExperiment(3);
  EXPECT_EQ(iLINKEXTCOEFFC[3], 1);
  EXPECT_TRUE(ppAllExperiments[3]->bVaryExtinctionCoeffC);
  // Meniscus and bottom linked with only the meniscus floated: both float.
  hb().expectDialog("399", {{466, "1"}, {673, "1"}, {674, "1"}});
  hb().expectMessageBox("ATTENTION", plat::IDOK);
  W().CmModifyExperiment(3);
  EXPECT_EQ(iLINKMENBOTS[3], 1);
  EXPECT_TRUE(ppAllExperiments[3]->blocalVaryBottom);
  EXPECT_TRUE(Seen("note: both meniscus and bottom will be dependent on exp #1"));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(XpDialog, VelocityTemplateFieldsAndFirstFloatAsksRanges) {
  CExperiment* x = PutVelocity(1);
  W();
  hb().expectDialog("399", {{738, "1"}, {894, "1"}, {903, "5.5"}, {902, "2.5"}, {486, "1"},
                            {488, "0.25"}, {466, "1"}});
  hb().expectInput("meniscus variation", "6.2");
  hb().expectInput("meniscus variation", "5.9");
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(x->bContainsNoBackdiffusion);
  EXPECT_TRUE(x->bPartialBoundaryFit);
  EXPECT_FLOAT_EQ(x->PBFsmin, 2.5f);  // swapped into order
  EXPECT_FLOAT_EQ(x->PBFsmax, 5.5f);
  EXPECT_TRUE(x->bWithHDExchange);
  EXPECT_FLOAT_EQ(x->HDExchangeDmolfract, 0.25f);
  EXPECT_FLOAT_EQ(x->MAXMENISCUS, 6.2f);
  EXPECT_FLOAT_EQ(x->MINMENISCUS, 5.9f);
  EXPECT_TRUE(x->blocalVaryMeniscusWarned);
  // The lent fields are given back.
  EXPECT_EQ(W().XPTransferStruct.MwIsoCh, 0u);
  EXPECT_EQ(W().XPTransferStruct.ITCTitrateBintoACh, 0u);
  // Floating again does not ask.
  hb().expectDialog("399", {});
  W().CmModifyExperiment(1);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(XpDialog, EveryTemplateHoldsAllControls) {
  XTransferStruct t;
  EXPECT_EQ(XFields(t).size(), 100u);
  EXPECT_EQ(t.activeCh, 1u);
  EXPECT_EQ(XPDialogTemplateIds().size(), 27u);
  for (int id : XPDialogTemplateIds()) {
    const plat::DialogTemplate d = XPDialogTemplate(id);
    EXPECT_EQ(d.caption, "Experimental Parameters");
    for (const XField& f : XFields(t)) {
      bool found = false;
      for (const auto& c : d.controls) found = found || c.id == f.id;
      EXPECT_TRUE(found) << id << " " << f.id;
    }
  }
}

}  // namespace
