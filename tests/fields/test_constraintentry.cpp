// Constraints entered through the parameter dialogs, through the whole program in script mode
// on the example analysis: down every way the entry can be answered (each suggestion taken, a
// Cancel at each question in turn) the entry changes the constraints and nothing else of the
// analysis; and a constraint goes with its experiment, while those of the other experiments
// follow theirs to their new numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "fitting/bounds.h"
#include "fitting/fitstate.h"
#include "fitting/floatstore.h"
#include "fitting/paramvector.h"
#include "parameters/globalparams.h"
#include "platform/sys/clocale.h"

namespace {

// The state of the open analysis an entry could touch, one "key" -> "value" each: every value
// and fit flag of the parameter store and the species block, the floated parameters with their
// values as the fit takes them, the fit flags as the float store records them, the fields of
// each experiment its dialog shows about the cell, and the constraints with their switch.
std::map<std::string, std::string> AnalysisState() {
  std::map<std::string, std::string> s;
  auto put = [&](const std::string& key, double v) { s[key] = plat::CFormat("%.9g", v); };
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  for (int i = 0; i < n; i++) {
    const ParamRow& r = rows[i];
    switch (r.type) {
      case ParamType::Float: put(r.name, *static_cast<const float*>(r.value)); break;
      case ParamType::Double: put(r.name, *static_cast<const double*>(r.value)); break;
      case ParamType::Int: put(r.name, *static_cast<const int*>(r.value)); break;
      case ParamType::Bool: put(r.name, *static_cast<const bool*>(r.value)); break;
    }
    if (r.vary)
      put(std::string(r.name) + " flag",
          r.varyIsBool ? *static_cast<const bool*>(r.vary) : *static_cast<const int*>(r.vary));
  }
  for (int k = 1; k <= 4; k++) {
    const std::string c = std::to_string(k);
    put("species " + c + " exists", piComponentExist[k]);
    put("species " + c + " c", pfConcentration[k]);
    put("species " + c + " D/M", pfDiffCoeff[k]);
    put("species " + c + " s", pfSed[k]);
    put("species " + c + " c flag", piVaryConc[k]);
    put("species " + c + " D/M flag", piVaryDiffCoeff[k]);
    put("species " + c + " s flag", piVarySed[k]);
  }
  const int m = SimValuesToOptiPars(0, nullptr);
  std::vector<float> v(m + 1);
  SimValuesToOptiPars(m, v.data());
  const std::vector<std::string> labels = ParameterLabels();
  for (int k = 1; k <= m; k++) put("floated " + labels[k - 1], v[k]);
  if (RememberWhatToFloat())
    for (int i = 1; i <= NFLOATSTORE; i++)
      if (FLOATSTORE[i]) put("float store slot " + std::to_string(i), 1);
  for (int x = 1; x <= iMaxExp; x++) {
    const CExperiment* e = ppAllExperiments[x];
    if (!e) continue;
    const std::string p = "xp" + std::to_string(x) + " ";
    put(p + "meniscus", e->Meniscus);
    put(p + "bottom", e->Bottom);
    put(p + "meniscus range", e->MINMENISCUS);
    s[p + "meniscus range"] += plat::CFormat(" - %.9g", e->MAXMENISCUS);
    put(p + "bottom range", e->MINBOTTOM);
    s[p + "bottom range"] += plat::CFormat(" - %.9g", e->MAXBOTTOM);
    put(p + "meniscus flag", e->blocalVaryMeniscus);
    put(p + "bottom flag", e->blocalVaryBottom);
    put(p + "range asked", e->blocalVaryMeniscusWarned);
    put(p + "baseline, RI and TI noise fitted",
        e->blocalAutoVaryBaseline * 100 + e->blocalFitRINoise * 10 + e->blocalFitTimeIndepNoise);
    put(p + "fit limits", e->FitLeftLim);
    s[p + "fit limits"] += plat::CFormat(" - %.9g", e->FitRightLim);
    put(p + "meniscus/bottom link", iLINKMENBOTS[x]);
    put(p + "active", e->bIsActive);
  }
  put("constraints on", bFitWithConstraints);
  for (int j = 1; j <= iConstrainParams; j++)
    s["constraint " + std::to_string(j)] =
        plat::CFormat("%s [%.9g - %.9g] slot %d", ConstrainParamsNames[j], ConstrainParamsMin[j],
                      ConstrainParamsMax[j], ConstrainParamsAbsoluteIndex[j]);
  return s;
}

// "key: before -> after" for every key that differs, one a line.
std::string Changes(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string text;
  for (const auto& [k, v] : a) {
    const auto at = b.find(k);
    const std::string w = at == b.end() ? "(none)" : at->second;
    if (w != v) text += k + ": " + v + " -> " + w + "\n";
  }
  for (const auto& [k, w] : b)
    if (!a.count(k)) text += k + ": (none) -> " + w + "\n";
  return text;
}

class ConstraintEntry : public ExampleSweepTest {
 protected:
  void TearDown() override {
    ResetConstraints();
    ExampleSweepTest::TearDown();
  }
  // The state after the example was opened and `script` run in a program of its own.
  std::map<std::string, std::string> Run(const std::string& script) {
    FreshWithExample();
    std::ostringstream out, err;
    rc_ = plat::script::RunScript("autoack on\ndialog 306\n" + script + "picture \"" + dir_ + "w.svg\"\n", "test",
                                  {dir_ + "example/twospecies.talvorn"}, out, err);  // the picture paints once
    err_ = err.str() + "\n" + out.str();
    return AnalysisState();
  }
  int rc_ = 0;
  std::string err_;
};

const char* const kMin = "messagebox Yes match \"enter MINIMUM\"\n";
const char* const kMax = "messagebox Yes match \"now enter MAXIMUM\"\n";
const char* const kNoMax = "messagebox No match \"now enter MAXIMUM\"\n";
const char* const kSpecies = "dialog \"Species Analysis\"\n";
const char* const kSpeciesCancel = "dialog \"Species Analysis\" press 2\n";
const char* const kXpCancel = "dialog \"Experimental Parameters\" press 2\n";
// The meniscus checked at 5.90 and its range prompts answered with their own suggestions.
const char* const kMeniscusMin =
    "dialog \"Experimental Parameters\" 466=1 469=5.90\ninput 5.93 match \"enter upper limit\"\n"
    "input 5.87 match \"enter lower limit\"\n";
const char* const kMeniscusMax = "dialog \"Experimental Parameters\" 469=6.00\n";
const char* const kEntry = "menu \"Modify/Add New Constraint\"\n";

// Every way through the entry on the example (M1, s1, M2 and s2 floated, the meniscus not):
// a Cancel at each question in turn leaves the analysis exactly as it was; answered through,
// the constraint is stored and switched on, and nothing else changes (the meniscus stayed at
// 5.95 and unfloated, where the unpacking once held it at the upper limit just typed, 5.93).
TEST_F(ConstraintEntry, EachWayThroughTheEntryChangesTheConstraintsOnly) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string m = kMin, species = kSpecies, menMin = kMeniscusMin, max = kMax;
  struct Case {
    const char* what;
    std::string answers;
    bool stored;
  } cases[] = {
      {"No at MINIMUM", "messagebox No match \"enter MINIMUM\"\n", false},
      // A Cancel in any dialog ends the entry: nothing after it is asked, nothing is stored.
      {"Cancel in Species Analysis", m + kSpeciesCancel, false},
      {"s1 and s2 ticked in a cancelled Species Analysis", m + "dialog \"Species Analysis\" 404=1 411=1 press 2\n",
       false},
      {"s1 ticked, Cancel in Experimental Parameters", m + "dialog \"Species Analysis\" 404=1\n" + kXpCancel, false},
      // A Cancel at a range prompt ends the entry: MAXIMUM is not asked.
      {"Cancel at the upper limit of the range",
       m + species + "dialog \"Experimental Parameters\" 466=1 469=5.90\ninput cancel match \"enter upper limit\"\n",
       false},
      {"Cancel at the lower limit of the range",
       m + species + "dialog \"Experimental Parameters\" 466=1 469=5.90\ninput 5.93 match \"enter upper limit\"\n" +
           "input cancel match \"enter lower limit\"\n",
       false},
      {"Cancel at MAXIMUM", m + species + menMin + kNoMax, false},
      {"TI noise unticked with the meniscus, Cancel at MAXIMUM",
       m + species + "dialog \"Experimental Parameters\" 466=1 469=5.90 465=0\ninput 5.93 match \"enter upper "
       "limit\"\ninput 5.87 match \"enter lower limit\"\n" + kNoMax, false},
      {"Cancel in the second Species Analysis", m + species + menMin + max + kSpeciesCancel, false},
      {"Cancel in the second Experimental Parameters", m + species + menMin + max + species + kXpCancel, false},
      {"6.00 typed in the second Experimental Parameters, then Cancel",
       m + species + menMin + max + species + "dialog \"Experimental Parameters\" 469=6.00 press 2\n", false},
      {"answered through", m + species + menMin + max + species + kMeniscusMax, true},
  };
  const auto before = Run("");
  ASSERT_EQ(rc_, 0) << err_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto after = Run(c.answers + kEntry);
    ASSERT_EQ(rc_, 0) << err_;
    std::string expected;
    if (c.stored)
      expected =
          "constraints on: 0 -> 1\nconstraint 1: (none) -> meniscus (xp1) [5.9000001 - 6] slot 1\n";
    EXPECT_EQ(Changes(before, after), expected);
  }
  // With that constraint stored, a Cancel in the first Species Analysis ends the entry before
  // MAXIMUM is asked: everything stays as it was, the constraint and the floated M and s among it.
  const std::string stored = m + species + menMin + max + species + kMeniscusMax + kEntry;
  const auto withConstraint = Run(stored);
  ASSERT_EQ(rc_, 0) << err_;
  const auto after = Run(stored + m + kSpeciesCancel + kEntry);
  ASSERT_EQ(rc_, 0) << err_;
  EXPECT_EQ(Changes(withConstraint, after), "");
}

// With two experiments, a constraint on the meniscus of the second: removing the second takes
// its constraint and the switch with it, where the constraint stayed on and the next fit of the
// other experiment said "CONSTRAINTS inactive"; removing the first, or switching the two, the
// constraint follows its meniscus to its new number (its slot and label), and nothing else of
// it changes.
TEST_F(ConstraintEntry, AConstraintGoesWithItsExperimentAndFollowsItWhenOthersMove) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string second =
      "open \"" + dir_ + "example/xp1.xp\"\nmenu \"Load Experiment\"\n" + kMin + kSpecies +
      "input 2 match \"edit experiment#\"\n" + kMeniscusMin +
      kMax + kSpecies + "input 2 match \"edit experiment#\"\n" + kMeniscusMax + kEntry;
  const std::string remove = "menu \"Remove Experiment\"\n";
  struct Case {
    const char* what;
    std::string script;
    int remaining;        // constraints left
    const char* label;    // of the one left
  } cases[] = {
      {"the second removed", "input 2 match \"remove experiment#\"\ninput 0 match \"remove experiment#\"\n" + remove,
       0, ""},
      {"the first removed", "input 1 match \"remove experiment#\"\ninput 0 match \"remove experiment#\"\n" + remove,
       1, "meniscus (xp1) [5.9000001 - 6] slot 1"},
      {"the two switched", "menu \"Switch Order of Experiments\"\n", 1, "meniscus (xp1) [5.9000001 - 6] slot 1"},
  };
  const auto before = Run(second);
  ASSERT_EQ(rc_, 0) << err_;
  ASSERT_EQ(before.at("constraint 1"), "meniscus (xp2) [5.9000001 - 6] slot 22");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto after = Run(second + c.script);
    ASSERT_EQ(rc_, 0) << err_;
    EXPECT_EQ(iConstrainParams, c.remaining);
    // The switch the result line says "CONSTRAINTS inactive" by: off once none is left.
    EXPECT_EQ(bFitWithConstraints, c.remaining > 0);
    if (c.remaining > 0) {
      EXPECT_EQ(after.at("constraint 1"), c.label);
      // The constraint clamps the meniscus it was entered on, wherever that now stands.
      ASSERT_NE(ppAllExperiments[1], nullptr);
      EXPECT_FLOAT_EQ(ppAllExperiments[1]->Meniscus, 5.95f);
    }
    EXPECT_EQ(after.count("constraint 2"), 0u);
  }
}

}  // namespace
