// The configuration file: parsing, writing and reading back through the main window, relative
// and Windows-made files, redirection, and the checks of numbers used as indices.
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "../xpfiles/xp_fixture.h"
#include "common/sourcetree.h"
#include "config/ioconfig.h"
#include "config/modelkeys.h"
#include "distributions/distribstate.h"
#include "distributions/prior.h"
#include "fitting/fitstate.h"
#include "fitting/groups.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "kit/filenumbers.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/lammsettings.h"
#include "parameters/vbar.h"
#include "platform/sys/process.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"

namespace {

class Config : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    ClearConstraintRecords();
    DeleteGroups();
    bFitWithConstraints = false;
    bConfigDirIsRelative = false;
    CurrentConfigPath.clear();
    bConfigKnown = false;
    hb().setAutoAcknowledge(false);
  }
  void TearDown() override {
    ClearConstraintRecords();
    DeleteGroups();
    XpTest::TearDown();
  }
  // A velocity experiment in slot i saved as the experiment file `name` in the test folder.
  std::string SavedVelocity(int i, const std::string& name) {
    CExperiment* x = PutVelocity(i);
    EXPECT_NE(x, nullptr);
    const std::string path = dir_ + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(x->SaveExperiment(&W(), path.c_str()));
    return path;
  }
  std::string Messages() const {
    std::string s;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") s += e.caption + ": " + e.text + "\n";
    return s;
  }
  // Bound record i (the records allocated before).
  static void SetBound(int i, const char* label, float min, float max, int slot) {
    std::snprintf(ConstrainParamsNames[i], PARNAMEMAX, "%s", label);
    ConstrainParamsMin[i] = min;
    ConstrainParamsMax[i] = max;
    ConstrainParamsAbsoluteIndex[i] = slot;
  }
};

// The header of a configuration up to and including its settings count line.
std::string Head(const std::string& rows) {
  return "experiments:\n" + rows + "-1 0 end\n0.730000 0.300000 (vbar20, hydration)\n";
}
std::string Links(int rows, int cols, const std::string& row) {
  std::string s = "links:\n" + std::to_string(rows) + " (iMaxExp)\n" + std::to_string(cols) +
                  " (#links)\n";
  for (int i = 1; i <= rows; ++i) {
    std::string r = row;
    for (std::size_t p; (p = r.find('i')) != std::string::npos;) r.replace(p, 1, std::to_string(i));
    s += r + "\n";
  }
  return s;
}
const char* kModel = "model:\n1 (species analysis) \nparameter file:\nx.talvorn_PAR\n";

TEST(ConfigText, OlderLayoutsParseWithTheirDefaults) {
  // No settings line, a 5-column link table, no later sections.
  ConfigText c;
  std::string err;
  ASSERT_TRUE(ParseConfigText(Head("") + kModel + Links(30, 5, "i i i i i"), c, err)) << err;
  EXPECT_EQ(c.nSettings, 0);
  EXPECT_EQ(c.modelKey, 1);
  ASSERT_EQ(c.links.size(), 30u);
  // CONCSA, CONCSB, CONCSC, MENBOTS, EXTA, EXTB, EXTC, MWLSET, MWLWL
  const std::array<int, 9> want7 = {7, 7, 7, 7, 7, 7, 7, 0, 0};
  EXPECT_EQ(c.links[6], want7);
  EXPECT_FALSE(c.hasPrior || c.hasBounds || c.hasGroups);

  // A 7-column table keeps the multi-signal pair; the C links are the own slot.
  ASSERT_TRUE(ParseConfigText(Head("") + kModel + Links(2, 7, "1 2 3 4 5 6 7"), c, err)) << err;
  const std::array<int, 9> want2 = {1, 2, 2, 3, 4, 5, 2, 6, 7};
  EXPECT_EQ(c.links[1], want2);
}

// A settings count above the settings this program knows reads those it knows and passes over
// the rest up to the "model:" line: the model, parameter file and link rows stay where they
// are (a count of 40 over 34 settings once read the model key from a link row).
TEST(ConfigText, SettingsBeyondThoseKnownArePassedOverUpToTheModelLine) {
  auto settings = [](int n) {
    std::string s = "0.25 40000 (compressibility)\n";
    // Setting 10 is the correction level, 1 to 3; 4 and 19 to 21 are grid sizes, 10 or more;
    // 29 the grid's cut-off, at most 0.001; 5 max dc/c, at most 2; 34 the back-diffusion level,
    // at most 0.01.
    for (int i = 2; i <= n; ++i)
      s += (i == 10 ? std::string("2") : i == 29 ? std::string("1e-6") : i == 5 ? std::string("1")
            : i == 34 ? std::string("0.005")
                                                 : std::to_string(i == 4 || (i >= 19 && i <= 21) ? 100 * i : i)) +
           " (setting)\n";
    return s;
  };
  const std::string tail = "model:\n7 (model) \nparameter file:\nq.talvorn_PAR\n" +
                           Links(3, 9, "i i i i i i i 0 0");
  struct Case {
    int count, lines;
    const char* warning;
  } cases[] = {
      {40, 34, "line 4: the settings count 40 is larger than the 34 settings the file holds"},
      {40, 40, "line 4: 6 settings beyond the 34 this program knows were passed over"},
      {36, 35, "line 4: 1 setting beyond the 34 this program knows was passed over"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    ConfigText c;
    std::string err;
    const std::string text = Head("") + "g " + std::to_string(k.count) +
                             " (#global parameters)\n" + settings(k.lines) + tail;
    ASSERT_TRUE(ParseConfigText(text, c, err)) << err;
    EXPECT_EQ(c.modelKey, 7);
    EXPECT_EQ(c.parFile, "q.talvorn_PAR");
    EXPECT_EQ(c.settings[1], 0.25);
    EXPECT_EQ(c.settings[34], 0.005);
    ASSERT_EQ(c.links.size(), 3u);
    EXPECT_EQ(c.links[2], (std::array<int, 9>{3, 3, 3, 3, 3, 3, 3, 0, 0}));
    EXPECT_EQ(c.warnings, std::vector<std::string>{k.warning});
  }
  // More lines than the count before "model:" are no settings of it: the file is refused there.
  ConfigText c;
  std::string err;
  EXPECT_FALSE(ParseConfigText(Head("") + "g 35 (#global parameters)\n" + settings(37) + tail, c, err));
  EXPECT_EQ(err, "line 40: \"36 (setting)\" stands where the \"model:\" line belongs after 35 settings");
  EXPECT_FALSE(ParseConfigText(Head("") + "g 35 (#global parameters)\n" + settings(35), c, err));
  EXPECT_EQ(err, "line 40: the file ends before the \"model:\" line");
}

// The reacting solver's correction level (setting 10) is 1 to 3; earlier versions took 0 to 10
// and ran the levels beyond as 1 or 3. Such a file loads with the level that was run, and says it;
// a level no version wrote (2.5, 11) is refused at its line, as the Lamm settings file refuses it.
TEST(ConfigText, ACorrectionLevelBeyondOneToThreeLoadsAsTheLevelRun) {
  auto text = [](const char* level) {
    std::string s = Head("") + "g 10 (#global parameters)\n0 0 (compressibility)\n";
    for (int i = 2; i <= 9; ++i) s += i == 4 ? "500 (nGridSize)\n" : "0.5 (setting)\n";
    return s + level + " (SRCORRLEVEL)\n" + kModel + Links(1, 9, "1 1 1 1 1 1 1 0 0");
  };
  for (const auto& [level, used, warned] : {std::tuple<const char*, double, bool>{"7", 3, true},
                                            {"0", 1, true}, {"3", 3, false}, {"1", 1, false}}) {
    SCOPED_TRACE(level);
    ConfigText c;
    std::string err;
    ASSERT_TRUE(ParseConfigText(text(level), c, err)) << err;
    EXPECT_EQ(c.settings[10], used);
    ASSERT_EQ(c.warnings.size(), warned ? 1u : 0u);
    if (warned) {
      EXPECT_NE(c.warnings[0].find(std::string("correction level (1 to 3): ") + level +
                                   " must be a whole number from 1 to 3; " +
                                   std::to_string(static_cast<int>(used)) + " is used"),
                std::string::npos)
          << c.warnings[0];
    }
  }
  for (const char* level : {"2.5", "11", "-1"}) {
    SCOPED_TRACE(level);
    ConfigText c;
    std::string err;
    EXPECT_FALSE(ParseConfigText(text(level), c, err));
    EXPECT_EQ(err, std::string("line 14: correction level (1 to 3): ") + level +
                       " must be a whole number from 1 to 3");
  }
}

// Max dc/c (setting 5; below 0 the fixed step) is from 0.005 to 2 in the dialogs; earlier
// versions wrote any value. One beyond 2 loads as 2 with its sign, one below 0.005 as 0.005
// with its sign, one of 0 as the default 1, each said at its line; the ends load as they stand.
TEST(ConfigText, AMaxDcOverCTheDialogsRefuseLoadsAsTheNearestTheyTakeAndIsSaid) {
  auto text = [](const char* bound) {
    std::string s = Head("") + "g 5 (#global parameters)\n0 0 (compressibility)\n";
    for (int i = 2; i <= 3; ++i) s += "0.5 (setting)\n";
    s += "500 (nGridSize)\n";
    return s + bound + " (adjust dt with max relative increase)\n" + kModel + Links(1, 9, "1 1 1 1 1 1 1 0 0");
  };
  for (const auto& [bound, used] : {std::pair<const char*, double>{"2", 2}, {"-2", -2}, {"0.02", 0.02},
                                    {"0.005", 0.005}, {"101", 2}, {"1e30", 2}, {"-1e30", -2}, {"0", 1},
                                    {"1e-20", 0.005}, {"-1e-20", -0.005}, {"0.001", 0.005}, {"100", 2}}) {
    SCOPED_TRACE(bound);
    ConfigText c;
    std::string err;
    ASSERT_TRUE(ParseConfigText(text(bound), c, err)) << err;
    EXPECT_EQ(c.settings[5], used);
    const bool legal = std::string(bound) == "2" || std::string(bound) == "-2" || std::string(bound) == "0.02" ||
                       std::string(bound) == "0.005";
    ASSERT_EQ(c.warnings.size(), legal ? 0u : 1u);
    if (!legal) {
      EXPECT_EQ(c.warnings[0].find("line 9: max dc/c: "), 0u) << c.warnings[0];
    }
  }
  ConfigText c;
  std::string err;
  ASSERT_TRUE(ParseConfigText(text("1e30"), c, err)) << err;
  EXPECT_EQ(c.warnings, std::vector<std::string>{"line 9: max dc/c: 1e+30 must be from 0.005 to 2; 2 is used"});
}

// The grid sizes of the settings (4 nGridSize, 19 to 21 the default and the limits) take the
// Lamm settings' range: 0 or -1 left a run without vectors (the zero model, no box), 1e9 asked
// for 32 GB. A size beyond it loads as the nearest end, said at its line with the setting's
// name; the ends and a size inside load as they stand (a fraction rounded down, as ever).
TEST(ConfigText, AGridSizeBeyondTheLammSettingsRangeLoadsAsTheNearestAndIsSaid) {
  auto text = [](int at, const char* size) {
    std::string s = Head("") + "g 21 (#global parameters)\n0 0 (compressibility)\n";
    for (int i = 2; i <= 21; ++i) s += (i == at ? std::string(size) : i == 4 || i >= 19 ? "500" : "1") + " (setting)\n";
    return s + kModel + Links(1, 9, "1 1 1 1 1 1 1 0 0");
  };
  const struct {
    int setting;
    const char* stored;
    int used;
    const char* says;  // empty: taken as it stands
  } cases[] = {
      {4, "0", 10, "line 8: nGridSize: 0 must be a whole number from 10 to 50000; 10 is used"},
      {4, "-1", 10, "line 8: nGridSize: -1 must be a whole number from 10 to 50000; 10 is used"},
      {4, "1e9", 50000, "line 8: nGridSize: 1000000000 must be a whole number from 10 to 50000; 50000 is used"},
      {19, "1e9", 50000, "line 23: nDefaultGridSize: 1000000000 must be a whole number from 10 to 50000; 50000 is used"},
      {20, "9.5", 10, "line 24: nGridSizeUpperLimit: 9.5 must be a whole number from 10 to 50000; 10 is used"},
      {21, "-1", 10, "line 25: nGridSizeLowerLimit: -1 must be a whole number from 10 to 50000; 10 is used"},
      {4, "100", 100, ""},
      {4, "100.7", 100, ""},
      {4, "10", 10, ""},
      {21, "50000", 50000, ""},
      // the top of an earlier version's range, whose runs took minutes
      {21, "100000", 50000, "line 25: nGridSizeLowerLimit: 100000 must be a whole number from 10 to 50000; 50000 is used"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.setting) + ": " + k.stored);
    ConfigText c;
    std::string err;
    ASSERT_TRUE(ParseConfigText(text(k.setting, k.stored), c, err)) << err;
    EXPECT_EQ(c.settings[static_cast<std::size_t>(k.setting)], k.used);
    EXPECT_EQ(c.warnings, *k.says ? std::vector<std::string>{k.says} : std::vector<std::string>{});
  }
}

TEST(ConfigText, MalformedSectionsAreNamed) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"experiments:\n3 1 a.xp\n", "end row"},
      {"experiments:\nx 1 a.xp\n-1 0 end\n", "row 1"},
      {Head("") + "g 34 (#global parameters)\n0 0\n5 (x)\n", "setting 3"},
      {Head("") + "model:\nnone\n", "model key"},
      {Head("") + kModel + "links:\n30 (iMaxExp)\n9 (#links)\n1 1 1\n", "link row 1"},
      {Head("") + kModel + Links(1, 9, "1 1 1 1 1 1 1 0 0") + "prior file:\np\n10 (#spectral)\n",
       "spectral link row 1"},
      {Head("") + kModel + Links(1, 9, "1 1 1 1 1 1 1 0 0") +
           "prior file:\np\n0 (#spectral links)\n1 (#constraints)\nlabel 1 2\n",
       "constraint 1"},
      // A setting beyond the float store, or with a decimal comma, is refused at its line
      // (1e300 once became inf, "5,5" read as 5).
      {Head("") + "g 34 (#global parameters)\n0 0\n1e300 (x)\n", "setting 2 (line 6: 1e300 is out of range)"},
      {Head("") + "g 34 (#global parameters)\n0 0\n5,5 (x)\n", "setting 2 (line 6: \"5,5\" is not a number (decimal comma?))"},
      // "nan" was called a missing setting, and a huge count was cut to 1000 settings that
      // swallowed the model line.
      {Head("") + "g 34 (#global parameters)\n0 0\n1\nnan (x)\n", "setting 3 (line 7: \"nan\" is not a finite number)"},
      {Head("") + "g 2147483648 (#global parameters)\n0 0\n" + kModel,
       "line 4: settings count: 2147483648 is outside 0 to 1000"},
  };
  for (const auto& k : cases) {
    ConfigText c;
    std::string err;
    EXPECT_FALSE(ParseConfigText(k.text, c, err)) << k.text;
    EXPECT_NE(err.find(k.error), std::string::npos) << err;
  }
}

TEST(ConfigText, BoundLabelsKeepTheirBlanksAndBadRecordsAreDropped) {
  ConfigText c;
  std::string err;
  const std::string text = Head("") + kModel + Links(1, 9, "1 1 1 1 1 1 1 0 0") +
                           "prior file:\np\n0 (#spectral links)\n5 (#constraints)\n"
                           "meniscus (xp2) 5.9 6.1 17\n"
                           "log10(KAB) 7 5 3\n"         // minimum above maximum
                           "s (S) 1 2 5000\n"           // no such float-store slot
                           "M (xp1) -6e200 1 19\n"      // beyond what a float holds
                           "other (xp1) 1e-9 2.5e-7 18\n"
                           "1 (bFitWithConstraints)\n0 (#groups)\n";
  ASSERT_TRUE(ParseConfigText(text, c, err)) << err;
  ASSERT_EQ(c.bounds.size(), 2u);
  EXPECT_EQ(c.bounds[0].label, "meniscus (xp2)");
  EXPECT_FLOAT_EQ(c.bounds[0].min, 5.9f);
  EXPECT_EQ(c.bounds[0].slot, 17);
  EXPECT_FLOAT_EQ(c.bounds[1].min, 1e-9f);
  EXPECT_EQ(c.warnings.size(), 3u);
  EXPECT_TRUE(c.boundsOn);
  // A v-bar beyond what a float holds makes the file malformed, not an infinite v-bar.
  const std::string vbar = "experiments:\n-1 0 end\n-6e200 0.3 (vbar20, hydration)\n";
  EXPECT_FALSE(ParseConfigText(vbar + kModel, c, err));
  EXPECT_NE(err.find("vbar20"), std::string::npos) << err;
}

TEST(ConfigPaths, DeepSaveNamesAndCollisions) {
  struct Case {
    const char* xp;
    int slot;
    const char* want;
  } cases[] = {
      {"/d/an/run1_xp3.xp", 3, "/new/run2_xp3.xp"},
      {"/d/an/run1.xp", 5, "/new/run2_xp5.xp"},
      {"/d/other/cellA.xp", 2, "/new/run2_cellA.xp"},
      {"xp4.xp", 4, "/new/run2_xp4.xp"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(DeepSaveName("/new/run2.talvorn", "/d/an/run1.talvorn", k.xp, k.slot), k.want);
  std::vector<std::string> used;
  EXPECT_EQ(UniqueConfigTarget("/n/cell.xp", used), "/n/cell.xp");
  EXPECT_EQ(UniqueConfigTarget("/n/cell.xp", used), "/n/cell_2.xp");
  EXPECT_EQ(UniqueConfigTarget("/n/cell.xp", used), "/n/cell_3.xp");
  // Windows paths: a relative row keeps only its name.
  bool rel = false;
  EXPECT_EQ(ResolveConfigPath("sub\\x.xp", "D:\\an\\c.talvorn", &rel), "D:/an/x.xp");
  EXPECT_TRUE(rel);
  EXPECT_EQ(FormatConfigReal(2.43f), "2.430000");
  for (float v : {2.5e-7f, 1.0f / 3.0f, 123456.7f, -4e-12f})
    EXPECT_EQ(static_cast<float>(std::strtod(FormatConfigReal(v).c_str(), nullptr)), v);
}

TEST_F(Config, SavedConfigurationReadsBackWholeAndRewritesIdentically) {
  W();
  SavedVelocity(1, "a/cell.xp");
  SavedVelocity(2, "b/cell.xp");
  SavedVelocity(3, "c.xp");
  ppAllExperiments[2]->bIsActive = false;
  ppAllExperiments[2]->bShowExperiment = false;
  iLINKMENBOTS[3] = 1;
  iLINKCONCSA[1] = 3;
  ppiLINKSPECCHANGES[3][4] = 1;
  fAbsorbanceScanVelocity = 2.43f;
  fAbsorbanceScanRadialResolution = 0.008f;
  bFixedDt = true;
  SetMaxDcc(0.5);
  bSAFinalML = false;
  bSAFinalSimplex = false;
  nDefaultGridSize = 1234;
  AllocateConstraintRecords(2);
  SetBound(1, "meniscus (xp1)", 5.9f, 6.05f, 4);
  SetBound(2, "s (S)", 2.5e-7f, 1.0f, 9);
  bFitWithConstraints = true;
  MakeGroups({{3, 1}}, 2);

  const std::string cfg = dir_ + "run.talvorn";
  bMakeDeepCopyConfig = true;  // the two cell.xp files must not land on one name
  ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str())) << Messages();
  const std::string first = Read(cfg);
  EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), dir_ + "a/cell.xp")
      << "a deep copy leaves the experiments' own names";
  EXPECT_NE(first.find("1 1 " + dir_ + "run_cell.xp\n"), std::string::npos) << first;
  EXPECT_NE(first.find("2 0 " + dir_ + "run_cell_2.xp\n"), std::string::npos) << first;
  EXPECT_NE(first.find("-0.500000 (fixed -dt)\n"), std::string::npos);
  EXPECT_NE(first.find("meniscus (xp1) 5.900000 6.050000 4\n"), std::string::npos);
  EXPECT_NE(first.find("1 (#groups)\n2 3 1 \n"), std::string::npos);

  // Everything changes, then the file brings it back.
  RemoveAllData();
  ResetLinks();
  ppiLINKSPECCHANGES[3][4] = 3;
  fAbsorbanceScanVelocity = 1;
  fAbsorbanceScanRadialResolution = 1;
  bFixedDt = false;
  SetMaxDcc(1);
  bSAFinalML = true;
  nDefaultGridSize = 1000;
  ClearConstraintRecords();
  bFitWithConstraints = false;
  DeleteGroups();
  ASSERT_TRUE(W().ReadConfigFromFile(cfg.c_str())) << ConfigReadError << Messages();
  ASSERT_EQ(GetNExpAllocated(), 3);
  EXPECT_EQ(std::string(ppAllExperiments[2]->ExperimentFileName), dir_ + "run_cell_2.xp");
  EXPECT_FALSE(ppAllExperiments[2]->bIsActive);
  EXPECT_FALSE(ppAllExperiments[2]->bShowExperiment);
  EXPECT_EQ(iLINKMENBOTS[3], 1);
  EXPECT_EQ(iLINKCONCSA[1], 3);
  EXPECT_EQ(ppiLINKSPECCHANGES[3][4], 1);
  EXPECT_EQ(fAbsorbanceScanVelocity, 2.43f);
  EXPECT_EQ(fAbsorbanceScanRadialResolution, 0.008f);
  EXPECT_TRUE(bFixedDt);
  EXPECT_DOUBLE_EQ(MaxRelativeIncrease, 0.5);
  EXPECT_DOUBLE_EQ(UserRelativeIncrease, 0.5);
  EXPECT_DOUBLE_EQ(MinRelativeIncrease, 0.025);
  EXPECT_DOUBLE_EQ(DesiredRelativeIncrease, 0.1);
  EXPECT_FALSE(bSAFinalML || bSAFinalSimplex);
  EXPECT_EQ(nDefaultGridSize, 1234);
  ASSERT_EQ(iConstrainParams, 2);
  EXPECT_STREQ(ConstrainParamsNames[1], "meniscus (xp1)");
  EXPECT_EQ(ConstrainParamsMin[2], 2.5e-7f);
  EXPECT_EQ(CONSTRAINSTOREABSPOS[9], 1);
  EXPECT_TRUE(bFitWithConstraints);
  ASSERT_EQ(nActiveExptsOrGroups, 1);
  EXPECT_EQ(iiExptGroups[1][1], 3);
  EXPECT_EQ(iiExptGroups[1][2], 1);

  // Written again from what was read: the same text, up to the configuration's own name.
  const std::string second = dir_ + "again.talvorn";
  ASSERT_TRUE(W().SaveConfigToFile(second.c_str()));
  auto tail = [](std::string t, const std::string& name) {
    t = t.substr(t.find("-1 0 end"));
    for (std::size_t p; (p = t.find(name)) != std::string::npos;) t.replace(p, name.size(), "CFG");
    return t;
  };
  EXPECT_EQ(tail(Read(second), second), tail(first, cfg));
}

// Runs the program on a script in a fresh process with the program folder `home`; its
// transcript goes to `out`. The exit status, -1 when it could not run.
int RunScriptProcess(const std::string& home, const std::string& script, const std::string& out,
                     const std::vector<std::string>& args) {
  const std::string exe = sourcetree::Program().string();
  if (exe.empty() || !std::filesystem::exists(exe)) return -1;
  std::vector<std::string> argv = {"sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\"", "sh", out, "env",
                                   "TALVORN_HOME=" + home, exe, "--script", script};
  argv.insert(argv.end(), args.begin(), args.end());
  int code = -1;
  return plat::RunProcess(argv, &code).started ? code : -1;
}

TEST_F(Config, StartupDefaultComesBackInAFreshProcess) {
  ASSERT_TALVORN_PROGRAM();
  W();
  SavedVelocity(1, "a.xp");
  SavedVelocity(2, "b.xp");
  ppAllExperiments[2]->bShowExperiment = false;
  iLINKMENBOTS[2] = 1;
  nDefaultGridSize = 1234;
  AllocateConstraintRecords(1);
  SetBound(1, "meniscus (xp1)", 5.9f, 6.05f, 4);
  MakeGroups({{2, 1}}, 2);
  pfSed[1] = 4.25f;
  const std::string cfg = dir_ + "run.talvorn", home = dir_ + "home/";
  ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str())) << Messages();
  std::filesystem::create_directories(home);

  // The first start opens the configuration and makes it the start-up default; the second
  // start reads that default and saves it under a new name.
  plat::WriteFileAtomic(dir_ + "first.script",
                        "dialog 302 press 1\nautoack on\ndialog 306\ncommand 802\nquit\n");
  ASSERT_EQ(RunScriptProcess(home, dir_ + "first.script", dir_ + "first.txt", {cfg}), 0)
      << Read(dir_ + "first.txt");
  const std::string again = dir_ + "again.talvorn";
  plat::WriteFileAtomic(dir_ + "second.script", "autoack on\nsave " + again +
                             "\nmessagebox No match \"include new copies\"\ncommand 803\nquit\n");
  ASSERT_EQ(RunScriptProcess(home, dir_ + "second.script", dir_ + "second.txt", {}), 0)
      << Read(dir_ + "second.txt");
  auto named = [](std::string t, const std::string& name) {
    for (std::size_t p; (p = t.find(name)) != std::string::npos;) t.replace(p, name.size(), "CFG");
    return t;
  };
  const std::string first = Read(cfg);
  EXPECT_NE(first.find("meniscus (xp1) 5.900000 6.050000 4\n"), std::string::npos) << first;
  EXPECT_EQ(named(Read(again), again), named(first, cfg));
  EXPECT_EQ(Read(again + "_PAR"), Read(cfg + "_PAR"));
}

// The continuous c(s) and the two-dimensional distributions, saved with everything their
// dialogs and the regularisation menu hold, reopen in a new program that saves them again into
// the same parameter file; read back here, every value is what was saved.
// The example fitted with the default simplex from a false-minimum start (s 40 % low, M 60 %
// high, seed 1: it ends on a plateau where species 1 does nothing) either reaches the optimum
// and says nothing, or says in a box and on the result line how it ended; it never blames the
// noise, never leaves "not converged" on the line without a box, and never opens two.
TEST_F(Config, AFalseMinimumOfTheDefaultSimplexIsSaidInABox) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  const std::filesystem::path example = sourcetree::Example();
  const std::string ex = dir_ + "example/", home = dir_ + "home/";
  std::filesystem::copy(example, ex, std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(home);
  plat::WriteFileAtomic(dir_ + "f.script", "dialog 302 press 1\nautoack on\nseed 1\n"
                                           "dialog 306 406=80800 407=2.1 413=234700 414=4.2\ncommand 215\n"
                                           "picture " + dir_ + "f.svg\n");
  ASSERT_EQ(RunScriptProcess(home, dir_ + "f.script", dir_ + "f.txt", {ex + "twospecies.talvorn"}), 0)
      << Read(dir_ + "f.txt");
  const std::string out = Read(dir_ + "f.txt"), svg = Read(dir_ + "f.svg");
  EXPECT_EQ(out.find("off by a factor"), std::string::npos) << out;
  // The simplex's own ending short of convergence is said in a box; residuals that follow a
  // curve along the data open the box that says so, under its own caption.
  const bool failed = out.find("messagebox\tGlobal Fit: NOT CONVERGED\tSimplex ") != std::string::npos;
  EXPECT_EQ(svg.find("not converged") != std::string::npos, failed) << out;
  const bool misfit =
      out.find("messagebox\tGlobal Fit: SYSTEMATIC RESIDUALS\tThe residuals are systematic:") != std::string::npos;
  if (misfit) {
    EXPECT_NE(out.find("systematic residuals: a false minimum, the wrong model"), std::string::npos) << out;
  }
  EXPECT_EQ(out.find("Global Fit: NOISE"), std::string::npos) << out;
  // One box at most: an ending short of convergence is never followed by the misfit box.
  std::size_t boxes = 0;
  for (std::size_t p = 0; (p = out.find("\nmessagebox\t", p)) != std::string::npos; ++p) ++boxes;
  EXPECT_EQ(boxes, failed || misfit ? 1u : 0u) << out;
}

// The example's Global Run as a user starts it, in fresh programs. Fit limits written in
// reverse (FitLeftLim 6.9 above FitRightLim 6.889) are refused at the load naming the line;
// limits in order but beyond the scans' last point (6.894) hold no point: the load says so and
// sets the window to the data, the same numbers in every run (a window index of 0, "no point",
// once made each run read unwritten memory); the example itself keeps its window and its chi-square; and its parameter file with
// one line written twice is refused naming that line, not a value shifted into the next one.
TEST_F(Config, TheExampleWithDamagedFitLimitsOrParameterFile) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  const std::filesystem::path example = sourcetree::Example();
  int runs = 0;
  // One program on a fresh copy of the example, its xp1.xp lines 13 and 14 (and its _PAR
  // line `parLine`, when given, written twice) replaced; the transcript and the chi-square line.
  auto run = [&](const char* left, const char* right, int parLine, std::string& out) {
    const std::string tag = std::to_string(++runs), ex = dir_ + "ex" + tag + "/", home = dir_ + "home" + tag + "/";
    std::filesystem::copy(example, ex, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(home);
    std::string xp;
    for (const std::string& l : Lines(Read(ex + "xp1.xp")))
      xp += (l.find("(FitLeftLim)") != std::string::npos    ? std::string(left) + " (FitLeftLim)"
             : l.find("(FitRightLim)") != std::string::npos ? std::string(right) + " (FitRightLim)"
                                                            : l) + "\n";
    plat::WriteFileAtomic(ex + "xp1.xp", xp);
    if (parLine > 0) {
      std::string par;
      int k = 0;
      for (const std::string& l : Lines(Read(ex + "twospecies.talvorn_PAR")))
        par += l + "\n" + (++k == parLine ? l + "\n" : "");
      plat::WriteFileAtomic(ex + "twospecies.talvorn_PAR", par);
    }
    const bool loads = parLine == 0 && std::string(left) < right;
    // The model's dialog follows a configuration that loaded, with or without its parameters.
    plat::WriteFileAtomic(dir_ + "w.script", std::string("dialog 302 press 1\nautoack on\n") +
                                                  (loads || parLine > 0 ? "dialog 306\n" : "") +
                                                  (loads ? "menu \"Global Run\"\n" : "") +
                                                  "picture " + dir_ + "w" + tag + ".svg\n");
    EXPECT_EQ(RunScriptProcess(home, dir_ + "w.script", dir_ + "w.txt", {ex + "twospecies.talvorn"}), 0)
        << Read(dir_ + "w.txt");
    out = Read(dir_ + "w.txt");
    const std::string svg = Read(dir_ + "w" + tag + ".svg");
    const std::size_t at = svg.find("glob red chisq = ");
    return at == std::string::npos ? std::string() : svg.substr(at, svg.find('<', at) - at);
  };
  std::string out;
  EXPECT_EQ(run("6.900000", "6.889000", 0, out), "");
  EXPECT_NE(out.find("/xp1.xp, line 14: FitRightLim: 6.889 must lie above FitLeftLim 6.9"),
            std::string::npos) << out;
  // Beyond the data: no point to fit, said naming the file and its lines; the window is set to
  // the data, all 150 points of each of the 12 scans, and every run gives the same numbers.
  const std::string beyond = run("6.900000", "6.940000", 0, out);
  EXPECT_NE(out.find("/xp1.xp\\nlines 13-14: the fit window 6.9 to 6.94 cm (FitLeftLim, FitRightLim) lies beyond "
                     "the data, whose radii run from 6.0000 to 6.8940 cm"),
            std::string::npos) << out;
  EXPECT_NE(beyond.find("(n = 1800)"), std::string::npos) << beyond;
  EXPECT_EQ(run("6.900000", "6.940000", 0, out), beyond);
  // The example as written: 148 of the 150 points of each scan from 6.005 to 6.889 cm.
  const std::string chisq = run("6.005000", "6.889000", 0, out);
  ASSERT_NE(chisq.find("(n = 1776)"), std::string::npos) << chisq;
  EXPECT_NEAR(std::atof(chisq.c_str() + 17), 228.44, 0.05) << chisq;
  // Line 8 (piVaryConc[1]) written twice.
  EXPECT_EQ(run("6.005000", "6.889000", 8, out), "");
  EXPECT_NE(out.find("line 9: piVaryConc[2]: the line repeats line 8 (piVaryConc[1])"), std::string::npos) << out;
  EXPECT_EQ(out.find("M = 0"), std::string::npos) << out;
}

// One program on a fresh copy of the example in the folder `dir`, the line of its `file` that
// holds `marker` written as "VALUE MARKER", running `lines` after the disclaimer and ending in a
// picture: the transcript into `out`, the picture's text returned.
std::string RunChangedExample(const std::string& dir, const std::string& file, const std::string& marker,
                              const std::string& value, const std::string& lines, std::string& out) {
  const auto whole = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string ex = dir + "example/", home = dir + "home/";
  std::filesystem::create_directories(ex);
  std::filesystem::copy(sourcetree::Example(), ex, std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(home);
  std::istringstream in(whole(ex + file));
  std::string text;
  for (std::string l; std::getline(in, l);) text += (l.find(marker) != std::string::npos ? value + " " + marker : l) + "\n";
  plat::WriteFileAtomic(ex + file, text);
  plat::WriteFileAtomic(dir + "run.script", "dialog 302 press 1\nautoack on\n" + lines + "picture " + dir + "run.svg\n");
  EXPECT_EQ(RunScriptProcess(home, dir + "run.script", dir + "run.txt", {ex + "twospecies.talvorn"}), 0)
      << whole(dir + "run.txt");
  out = whole(dir + "run.txt");
  return whole(dir + "run.svg");
}

// The text of the result line that starts with `head` ("" when none).
std::string ResultLine(const std::string& svg, const std::string& head) {
  const std::size_t at = svg.find(head);
  return at == std::string::npos ? std::string() : svg.substr(at, svg.find('<', at) - at);
}

// Max dc/c by every door, the example's Global Run: the configuration's setting and the Global
// Parameters field set the value the run takes, as the Lamm settings do (both were left beside
// the species' solver, which ran at 1 whatever they held: 228.4425 in place of the 228.4323 of
// max dc/c 0.1), and the Lamm settings show it. A stored value below the least loads as the
// least (0.005: one run of the example takes some 25 CPU-s; 0.001, the least before, took 130).
TEST_F(Config, TheExampleRunsTheMaxDcOverCThatEveryDoorSets) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  int runs = 0;
  // The configuration holding `stored` as max dc/c; the transcript and the chi-square (0: none).
  auto run = [&](const char* stored, const std::string& lines, std::string& out) {
    const std::string chisq =
        ResultLine(RunChangedExample(dir_ + "dcc" + std::to_string(++runs) + "/", "twospecies.talvorn",
                                     "(adjust dt with max relative increase)", stored, lines, out),
                   "glob red chisq = ");
    return chisq.empty() ? 0.0 : std::atof(chisq.c_str() + 17);
  };
  // The Lamm settings opened and closed: the max dc/c they show.
  const std::string show = "dialog 880 press 2\ncommand 711\n";
  std::string out;
  EXPECT_NEAR(run("1.000000", "dialog 306\n" + show + "command 213\n", out), 228.4425, 0.003);
  EXPECT_NE(out.find("872=1.00;"), std::string::npos) << out;
  EXPECT_NEAR(run("0.1", "dialog 306\n" + show + "command 213\n", out), 228.4323, 0.003);
  EXPECT_NE(out.find("872=0.10;"), std::string::npos) << out;
  EXPECT_NEAR(run("1.000000", "dialog 306 440=0.1\n" + show + "command 213\n", out), 228.4323, 0.003);
  EXPECT_NE(out.find("872=0.10;"), std::string::npos) << out;
  run("1e-20", "dialog 306\n" + show, out);
  EXPECT_NE(out.find("line 10: max dc/c: 1e-20 must be from 0.005 to 2; 0.005 is used"), std::string::npos) << out;
  EXPECT_NE(out.find("872=0.005;"), std::string::npos) << out;
}

// The species' loadings are solved linearly after the simulation: their start, stored in the
// parameter file or typed in Species Analysis, changes nothing the run returns. A start of 1e8
// or more ran the species at that loading, where the solver's repairs in signal units made
// another profile: c = 0.388 | 0.000 and a reduced chi-square of 387 in place of 228.44.
TEST_F(Config, TheSpeciesLoadingStartChangesNothingTheLinearSolveReturns) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  int runs = 0;
  auto run = [&](const char* stored, const std::string& typed, std::string& loadings) {
    std::string out;
    const std::string svg = RunChangedExample(dir_ + "c" + std::to_string(++runs) + "/", "twospecies.talvorn_PAR",
                                              "(pfConcentration #1)", stored, "dialog 306" + typed + "\ncommand 213\n", out);
    loadings = ResultLine(svg, "c = ");
    const std::string chisq = ResultLine(svg, "glob red chisq = ");
    return chisq.empty() ? 0.0 : std::atof(chisq.c_str() + 17);
  };
  std::string loadings;
  for (const char* start : {"1.000000", "1e6", "1e8", "1e11", "1e30"}) {
    SCOPED_TRACE(start);
    EXPECT_NEAR(run(start, "", loadings), 228.4425, 0.0005);
    EXPECT_EQ(loadings, "c = 1.043 | 0.365 | ");
  }
  EXPECT_NEAR(run("1.000000", " 405=1e8", loadings), 228.4425, 0.0005);
  EXPECT_EQ(loadings, "c = 1.043 | 0.365 | ");
}

// A meniscus or bottom in its range (1 to 20 cm) but far from the radii of the data, or a meniscus
// past them: the run leaves the experiment out naming the value and the data's nearest radius (a meniscus of 1 cm
// on data from 6 cm solved a loading of 2872, chi-square 490, without a word). A meniscus of
// 5.01 cm, under 1 cm before the data but making a column of 1.93 cm to the bottom (no cell's),
// ran to 493.5 without a word, and one of 5.25 cm (a column a cell holds, but 0.75 cm short of
// the data, which a cell's scans never start so far past) to 493.4; one at 6.880 cm, the data ending at 6.894, left one row of each
// scan, fitted to a chi-square of 0 with a ZERO MODEL box: both are refused before the run. The
// example's own (5.95 cm) and one 0.2 cm below the data run as before.
TEST_F(Config, AMeniscusOrBottomFarFromTheDataIsSaidAtTheRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  int runs = 0;
  auto run = [&](const char* marker, const char* value, std::string& out) {
    const std::string chisq =
        ResultLine(RunChangedExample(dir_ + "m" + std::to_string(++runs) + "/", "xp1.xp", marker, value,
                                     "dialog 306\ncommand 213\n", out),
                   "glob red chisq");
    return chisq;
  };
  std::string out;
  EXPECT_EQ(run("(Meniscus)", "1.000000", out), "glob red chisq: none (no experiment evaluated)");
  EXPECT_NE(out.find("experiment #1: meniscus (cm) 1 lies 5 cm below the data's first radius (6 cm)"),
            std::string::npos) << out;
  EXPECT_EQ(run("(Bottom)", "20.000000", out), "glob red chisq: none (no experiment evaluated)");
  EXPECT_NE(out.find("experiment #1: bottom (cm) 20 lies 13.1 cm beyond the data's last radius (6.894 cm)"),
            std::string::npos) << out;
  // A meniscus past the data (to 6.894 cm) but before the bottom ran on no point: "glob red chisq
  // = 0.000000e+00 (n = 12)", loadings 0, the meniscus never named.
  EXPECT_EQ(run("(Meniscus)", "6.900000", out), "glob red chisq: none (no experiment evaluated)");
  EXPECT_NE(out.find("experiment #1: meniscus (cm) 6.9 lies at or beyond the data's last radius (6.894 cm): no radius "
                     "of the data, which run from 6 to 6.894 cm, lies in the solution column"),
            std::string::npos) << out;
  EXPECT_EQ(run("(Meniscus)", "5.010000", out), "glob red chisq: none (no experiment evaluated)");
  EXPECT_NE(out.find("experiment #1: meniscus (cm) 5.01 and bottom (cm) 6.944 make a solution column of 1.93 cm, "
                     "longer than the 1.7 cm of any cell, over data that run from 6 to 6.894 cm"),
            std::string::npos) << out;
  EXPECT_EQ(run("(Meniscus)", "5.250000", out), "glob red chisq: none (no experiment evaluated)");
  EXPECT_NE(out.find("experiment #1: meniscus (cm) 5.25 lies 0.75 cm below the data's first radius (6 cm), more than "
                     "the 0.5 cm a cell's scans start past its meniscus"),
            std::string::npos) << out;
  EXPECT_EQ(run("(Meniscus)", "6.880000", out), "glob red chisq: none (no experiment evaluated)");
  EXPECT_NE(out.find("experiment #1: its fit window, radii 6.885 to 6.889 cm (meniscus 6.88 cm), holds 12 points (at "
                     "most 1 in a scan) of data that run from 6 to 6.894 cm"),
            std::string::npos) << out;
  EXPECT_EQ(out.find("ZERO MODEL"), std::string::npos) << out;
  for (const char* meniscus : {"5.950000", "5.800000"}) {
    SCOPED_TRACE(meniscus);
    const std::string chisq = run("(Meniscus)", meniscus, out);
    EXPECT_EQ(out.find("cannot evaluate"), std::string::npos) << out;
    EXPECT_NE(chisq.find("(n = 1776)"), std::string::npos) << chisq;
    if (std::string(meniscus) == "5.950000") {
      EXPECT_NEAR(std::atof(chisq.c_str() + 17), 228.4425, 0.0005);
    }
  }
}

// A meniscus typed in the experiment's dialog past the data's boundary (6.80 or 6.82 cm on data
// from 6.0 to 6.894 cm: the window keeps 14 or 11 rows of each scan, all on the plateau) ran to
// a ZERO MODEL box that blamed the model: the run leaves the experiment out before it, saying
// the boundary lies before the meniscus and naming the window and the data's range. One of 6.83
// (9 rows) is refused by the count of rows. The example's meniscus, one at the data's first
// radius and a window of 10 rows that holds the early scans' boundary run as before.
TEST_F(Config, AMeniscusTypedPastTheBoundaryIsRefusedBeforeTheRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  int runs = 0;
  auto run = [&](const char* meniscus, const char* right, std::string& out) {
    const std::string lines = std::string("dialog 306\ndialog 399 469=") + meniscus + " press 1\ncommand 525\ncommand 213\n";
    return ResultLine(RunChangedExample(dir_ + "mt" + std::to_string(++runs) + "/", "xp1.xp", "(FitRightLim)", right,
                                        lines, out),
                      "glob red chisq");
  };
  struct Case {
    const char* meniscus;
    const char* right;
    const char* said;  // "" runs
  } cases[] = {
      {"6.80", "6.889000",
       "experiment #1: the data's rows before its meniscus (6.8 cm), radii 6 to 6.77 cm, less the noise offsets of their "
       "radii and scans, vary by 0.11, 17 times their noise (0.0066) and more than the 0.016 of the rows in its fit "
       "window, radii 6.805 to 6.889 cm: the boundary lies before the meniscus"},
      {"6.82", "6.889000", "window, radii 6.825 to 6.889 cm: the boundary lies before the meniscus, outside the solution "
                           "column the run fits: set the meniscus of these data, which run from 6 to 6.894 cm"},
      {"6.83", "6.889000", "holds at most 9 rows of a scan of data that run from 6 to 6.894 cm"},
      {"5.95", "6.889000", ""},
      {"6.0", "6.889000", ""},
      {"5.95", "6.060000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.meniscus) + " to " + c.right);
    std::string out;
    const std::string chisq = run(c.meniscus, c.right, out);
    EXPECT_EQ(out.find("ZERO MODEL"), std::string::npos) << out;
    if (*c.said) {
      EXPECT_EQ(chisq, "glob red chisq: none (no experiment evaluated)");
      EXPECT_NE(out.find(c.said), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("cannot evaluate"), std::string::npos) << out;
      EXPECT_EQ(chisq.find("none"), std::string::npos) << chisq;
    }
  }
}

// A stored noise of 1e-45 loads as the least, 1e-10, with a word; the run's result then names
// that noise beside the rmsd of its residuals, whose reduced chi-square (5.7e17) it makes. The
// example's own noise (0.005 against residuals of 0.076 before the fit) and a noise equal to
// the rmsd get no such word.
TEST_F(Config, ANoiseFarBelowTheResidualsIsSaidInTheRunsResult) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  int runs = 0;
  auto run = [&](const char* noise, std::string& out) {
    return ResultLine(RunChangedExample(dir_ + "nz" + std::to_string(++runs) + "/", "xp1.xp", "(ExperimentalNoise)",
                                        noise, "dialog 306\ncommand 213\n", out),
                      "locrmsd=");
  };
  std::string out;
  const std::string low = run("1e-45", out);
  EXPECT_NE(out.find("ExperimentalNoise: 1e-45 must be 0 or from 1e-10 to 1e+10; 1e-10 is used"), std::string::npos)
      << out;
  EXPECT_NE(low.find("noise 1e-10 far below its rmsd 0.07557: its red chisq (rmsd/noise)^2 is 5.7e+17"),
            std::string::npos) << low;
  EXPECT_EQ(run("0.005000", out), "locrmsd=0.075572 (n=1776)");
  EXPECT_EQ(run("0.0756", out), "locrmsd=0.075572 (n=1776)");
  // A fit at that noise evaluates its points (reduced chi-squares of 1e17 are values, not the
  // mark of a stopped fit) and improves on its start, as the same fit at the example's noise.
  for (const char* noise : {"1e-45", "0.005000"}) {
    const std::string fitted = ResultLine(RunChangedExample(dir_ + "nzfit" + std::to_string(++runs) + "/", "xp1.xp",
                                                            "(ExperimentalNoise)", noise, "dialog 306\ncommand 215\n",
                                                            out),
                                          "sim #");
    EXPECT_NE(fitted, "") << noise << ": " << out;
    EXPECT_EQ(fitted.find("evaluated no point"), std::string::npos) << noise << ": " << fitted;
    EXPECT_EQ(fitted.find("not converged"), std::string::npos) << noise << ": " << fitted;
  }
}

// The example's c(s) with its frictional ratio floated from 1.2, under a v-bar of 0.9 that makes
// its boundaries broader than any f/f0 of 1 or more gives: the data favour a value below 1. The
// simplex and annealing evaluated and ended at 0.699, a value no run takes (the dialog's f/f0 is
// 1 to 100), and called it a stop at the limit; every optimizer now holds its trial points at 1,
// ends there and says the data favour a value beyond it. The example as written fits f/f0 1.447
// as before.
TEST_F(Config, AFloatedFrictionalRatioStaysWithinItsDomainInEveryOptimizer) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  int runs = 0;
  auto fit = [&](const char* vbar, const std::string& optimizer, std::string& out) {
    const std::string lines = "seed 1\ndialog 306\ncommand 520\ndialog 320 405=40 406=0.5 407=15 419=1.2 416=1 "
                              "413=0.7 press 1\ncommand 212\n" + optimizer +
                              "messagebox Yes match \"pre-calculate internally?\"\n"
                              "messagebox No match \"external optimization complete?\"\ncommand 215\n";
    const std::string ff0 = ResultLine(
        RunChangedExample(dir_ + "ff" + std::to_string(++runs) + "/", "xp1.xp", "(VBAR)", vbar, lines, out), "f/f0 = ");
    return ff0.empty() ? 0.0 : std::atof(ff0.c_str() + 7);
  };
  const std::string annealing = "input 2 match \"starting\"\ninput 2 match \"temperature steps\"\n"
                                "input 20 match \"iterations per\"\ninput 0 match \"final ML\"\ncommand 958\n";
  for (const auto& [name, optimizer] : {std::pair<const char*, std::string>{"Simplex", "command 959\n"},
                                        {"Simulated annealing", annealing},
                                        {"Marquardt-Levenberg", "command 818\n"}}) {
    SCOPED_TRACE(name);
    std::string out;
    EXPECT_FLOAT_EQ(fit("0.9", optimizer, out), 1.0f) << out;
    EXPECT_NE(out.find(std::string(name) + " stopped at the limit 1 of frictional ratio, the data favouring a "
                                           "value beyond it"),
              std::string::npos) << out;
  }
  std::string out;
  EXPECT_NEAR(fit("0.730000", "command 959\n", out), 1.447, 0.0015) << out;
  EXPECT_EQ(out.find("PriorFrictionalRatio"), std::string::npos) << out;
}

TEST_F(Config, DistributionModelsComeBackInAFreshProcess) {
  ASSERT_TALVORN_PROGRAM();
  W();
  SavedVelocity(1, "a.xp");
  struct Saved {
    int n, fitff0, reg;
    float smin, smax, ff0, p, sfocus[3], yfocus[3], coarse[3];
    bool two, fromFile, exportEq, ml;
    std::string grid, results;
  };
  const auto take = [] {
    const bool mff = b2dDistMFFAnalysis, sr = b2dDistSRAnalysis;
    return Saved{nDistribSpecies, iFitPriorFrictionalRatio,
                 bMaxEntRegularization ? 2 : bTikhonovRegularization ? 1 : 0, Smin, Smax,
                 PriorFrictionalRatio, AcceptedVarianceRatio,
                 {mff ? Mmin2dfocus : Smin2dfocus, mff ? Mmax2dfocus : Smax2dfocus, mff ? Minc2dfocus : Sinc2dfocus},
                 {sr ? Rmin2dfocus : ff0min2dfocus, sr ? Rmax2dfocus : ff0max2dfocus, sr ? Rinc2dfocus : ff0inc2dfocus},
                 {mff ? MminCoarse2d : SminCoarse2d, mff ? MngridCoarse2d : SincCoarse2d,
                  sr ? RincCoarse2d : ff0incCoarse2d},
                 bUse2grids2d, bUseGridFromFile, bExportNormalEquations, bMarquardLevenbergMin,
                 GRIDFILE2D, RESULTSFILE2D};
  };
  const auto put = [this](float v) {
    nDistribSpecies = static_cast<int>(10 * v);
    iFitPriorFrictionalRatio = v > 3;
    Smin = v / 4, Smax = 5 * v, PriorFrictionalRatio = 1 + v / 16, AcceptedVarianceRatio = 0.5f + v / 32;
    for (float* f : {&Smin2dfocus, &Rmin2dfocus, &SminCoarse2d}) *f = v / 8;
    ff0min2dfocus = Mmin2dfocus = MminCoarse2d = 1 + v / 8;  // f/f0 is 1 or more, M 1 g/mol or more
    for (float* f : {&Smax2dfocus, &ff0max2dfocus, &Rmax2dfocus, &Mmax2dfocus}) *f = 3 * v;
    for (float* f : {&Sinc2dfocus, &ff0inc2dfocus, &Rinc2dfocus, &Minc2dfocus, &SincCoarse2d, &ff0incCoarse2d,
                     &RincCoarse2d})
      *f = v / 64;
    MngridCoarse2d = 2 * v;
    bUse2grids2d = v < 3;
    bUseGridFromFile = bMarquardLevenbergMin = v > 3;
    bExportNormalEquations = v < 3;
    std::snprintf(GRIDFILE2D, TALVORN_MAXPATH, "%s", (dir_ + "grid (" + std::to_string(v) + ").2ddat").c_str());
    std::snprintf(RESULTSFILE2D, TALVORN_MAXPATH, "%s", (dir_ + "results " + std::to_string(v) + ".2ddat").c_str());
  };
  // The values of the current model (c(s) or two-dimensional) and those all four hold.
  const auto same = [](const Saved& a, const Saved& b) {
    if (bContinuousSDistribution) {
      EXPECT_EQ(a.n, b.n);
      EXPECT_EQ(a.fitff0, b.fitff0);
      EXPECT_EQ(a.smin, b.smin);
      EXPECT_EQ(a.smax, b.smax);
      EXPECT_EQ(a.ff0, b.ff0);
    } else {
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.sfocus[k], b.sfocus[k]) << k;
        EXPECT_EQ(a.yfocus[k], b.yfocus[k]) << k;
        EXPECT_EQ(a.coarse[k], b.coarse[k]) << k;
      }
      EXPECT_EQ(a.two, b.two);
      EXPECT_EQ(a.fromFile, b.fromFile);
      EXPECT_EQ(a.grid, b.grid);
      EXPECT_EQ(a.results, b.results);
    }
    EXPECT_EQ(a.reg, b.reg);
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(a.exportEq, b.exportEq);
    EXPECT_EQ(a.ml, b.ml);
  };
  const int keys[] = {contisdistkey, dist2dsffkey, dist2dmffkey, dist2dsrkey};
  for (int key : keys) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(W().SetDefaultModel(key));
    put(3.5f);
    W().CmNoReg();  // not the regularisation the model's command chooses
    const Saved saved = take();
    const std::string name = std::to_string(key), cfg = dir_ + name + ".talvorn", home = dir_ + "home" + name + "/";
    ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str())) << Messages();
    std::filesystem::create_directories(home);
    const std::string again = dir_ + name + "again.talvorn";
    plat::WriteFileAtomic(GRIDFILE2D, "");  // the dialog asks for a grid file that does not open
    // The opened configuration shows its parameter dialog, confirmed unchanged.
    const int dialog = key == contisdistkey ? 320 : key == dist2dsffkey ? 318 : key == dist2dmffkey ? 317 : 319;
    plat::WriteFileAtomic(dir_ + "s.script", "dialog 302 press 1\nautoack on\ndialog " + std::to_string(dialog) +
                                                 "\nsave " + again +
                                                 "\nmessagebox No match \"include new copies\"\ncommand 803\nquit\n");
    ASSERT_EQ(RunScriptProcess(home, dir_ + "s.script", dir_ + "s.txt", {cfg}), 0) << Read(dir_ + "s.txt");
    EXPECT_EQ(Read(again + "_PAR"), Read(cfg + "_PAR")) << Read(dir_ + "s.txt");
    EXPECT_NE(Read(again).find("model:\n" + name + " ("), std::string::npos) << Read(again);

    W().CmSpeciesAnalysis();
    put(2.0f);
    ASSERT_TRUE(W().ReadConfigFromFile(again.c_str())) << ConfigReadError << Messages();
    ASSERT_EQ(GetGlobalModelID(), key);
    same(take(), saved);
  }
  W().CmSpeciesAnalysis();
  bMarquardLevenbergMin = false;
}

TEST_F(Config, WindowsMadeRelativeFileWithCRLFLoadsBesideItself) {
  W();
  const std::string d1 = SavedVelocity(1, "data1.xp");
  const std::string x = SavedVelocity(2, "x.xp");
  RemoveAllData();
  const std::string cfg = dir_ + "c.talvorn";
  std::string text = "experiments:\r\n3 1 data1.xp\r\n7 0 sub\\x.xp\r\n-1 0 end\r\n"
                     "0.720000 0.000000 (vbar20, hydration)\r\n"
                     "model:\r\n1 (species analysis) \r\nparameter file:\r\nD:\\an\\c.talvorn_PAR\r\n" +
                     Links(30, 9, "i i i i i i i 0 0");
  for (std::size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += 2)
    if (p == 0 || text[p - 1] != '\r') text.insert(p, "\r");
  std::ofstream(cfg, std::ios::binary) << text;
  COMPRESSIBILITY = 1;
  SRTESTING = bSRFixedDt = bShutOffBackDiffusion = true;
  bRampOmega = false;
  // The parameter file named is not there: said, and the model's defaults stand.
  hb().expectMessageBox("could not find file D:/an/c.talvorn_PAR", plat::IDOK);
  ASSERT_TRUE(W().ReadConfigFromFile(cfg.c_str())) << ConfigReadError << Messages();
  ASSERT_EQ(GetNExpAllocated(), 2);
  EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), d1) << "slot 3 loads into 1";
  EXPECT_EQ(std::string(ppAllExperiments[2]->ExperimentFileName), x) << "slot 7 loads into 2";
  EXPECT_TRUE(ppAllExperiments[1]->bIsActive);
  EXPECT_FALSE(ppAllExperiments[2]->bIsActive);
  EXPECT_FALSE(ppAllExperiments[2]->bShowExperiment);
  EXPECT_TRUE(bConfigDirIsRelative);
  EXPECT_FLOAT_EQ(VBAR20, 0.72f);
  // An older file without settings: the defaults of the missing items.
  EXPECT_EQ(COMPRESSIBILITY, 0.0f);
  EXPECT_FALSE(SRTESTING || bSRFixedDt || bShutOffBackDiffusion);
  EXPECT_TRUE(bRampOmega);
  EXPECT_FALSE(bTimesFromWWT);
  EXPECT_FALSE(bNWLLINKSknown) << "a loaded experiment without multi-signal set";

  // Saved again while relative: bare names, so the folder can move.
  ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str()));
  const std::string moved = dir_ + "moved/";
  std::filesystem::create_directories(moved);
  for (const char* f : {"c.talvorn", "c.talvorn_PAR", "c.talvorn_PRIOR", "data1.xp", "x.xp"})
    std::filesystem::copy_file(dir_ + f, moved + f);
  EXPECT_NE(Read(cfg).find("1 1 data1.xp\n2 0 x.xp\n"), std::string::npos) << Read(cfg);
  RemoveAllData();
  ASSERT_TRUE(W().ReadConfigFromFile((moved + "c.talvorn").c_str())) << ConfigReadError;
  EXPECT_EQ(std::string(ppAllExperiments[2]->ExperimentFileName), moved + "x.xp");
}

// A configuration, its parameter file and its experiment file, each saved by an editor with a
// UTF-8 byte-order mark, read as the same files without it (the mark made the configuration's
// first line no line, the parameter file no parameter file, the experiment file no data).
TEST_F(Config, FilesWithAByteOrderMarkReadAsWithout) {
  W();
  SavedVelocity(1, "b.xp");
  const std::string cfg = dir_ + "b.talvorn";
  ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str())) << Messages();
  const float vbar = VBAR20;
  for (const char* file : {"b.talvorn", "b.talvorn_PAR", "b.xp"}) {
    SCOPED_TRACE(file);
    const std::string path = dir_ + file, plain = Read(path);
    ASSERT_FALSE(plain.empty());
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" + plain;
    RemoveAllData();
    hb().clear();
    ASSERT_TRUE(W().ReadConfigFromFile(cfg.c_str())) << ConfigReadError << Messages();
    EXPECT_EQ(Messages(), "");
    ASSERT_EQ(GetNExpAllocated(), 1);
    EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), dir_ + "b.xp");
    EXPECT_FLOAT_EQ(VBAR20, vbar);
    std::ofstream(path, std::ios::binary) << plain;
  }
}

// Through the window: the configuration loads, one box names the setting and the value, and
// the run's bound is the one said (the Global Parameters dialog takes it as it stands).
TEST_F(Config, AMaxDcOverCAboveTheGreatestLoadsAsTheGreatestWithOneNotice) {
  W();
  SavedVelocity(1, "a.xp");
  RemoveAllData();
  const std::string cfg = dir_ + "old.talvorn";
  std::ofstream(cfg) << Head("1 1 a.xp\n") + "g 5 (#global parameters)\n0 0 (compressibility)\n40000 (CompressLimit)\n"
                        "0.5 (threshold s)\n500 (nGridSize)\n1e+30 (adjust dt with max relative increase)\n" +
                            kModel + Links(30, 9, "i i i i i i i 0 0");
  hb().expectMessageBox("could not find file", plat::IDOK);  // no parameter file
  hb().expectMessageBox("Loading Configuration", plat::IDOK);
  ASSERT_TRUE(W().ReadConfigFromFile(cfg.c_str())) << ConfigReadError << Messages();
  EXPECT_EQ(MaxRelativeIncrease, 2);
  EXPECT_EQ(UserRelativeIncrease, 2);
  EXPECT_FALSE(bFixedDt);
  const std::string msg = Messages();
  EXPECT_NE(msg.find("max dc/c: 1e+30 must be from 0.005 to 2; 2 is used"), std::string::npos) << msg;
}

TEST_F(Config, NumbersUsedAsIndicesAreChecked) {
  W();
  SavedVelocity(1, "a.xp");
  SavedVelocity(2, "b.xp");
  RemoveAllData();
  const std::string cfg = dir_ + "bad.talvorn";
  std::string links = Links(30, 9, "i i i i i i i 0 0");
  links.replace(links.find("\n1 1 1 1 1 1 1 0 0\n"), 19, "\n1 2 99 7 -4 1 1 300 0\n");
  std::ofstream(cfg) << Head("1 1 a.xp\n2 1 b.xp\n") + kModel + links +
                            "prior file:\nbad.talvorn_PRIOR\n10 (#spectral links)\n" +
                            [] {
                              std::string s;
                              for (int i = 1; i <= 30; ++i) {
                                for (int k = 1; k <= 10; ++k)
                                  s += std::to_string(i == 2 && k == 3 ? 0 : i) + " ";
                                s += "\n";
                              }
                              return s;
                            }() +
                            "0 (#constraints)\n0 (bFitWithConstraints)\n"
                            "1 (#groups)\n3 1 2 2 \n";
  hb().expectMessageBox("could not find file", plat::IDOK);  // no parameter file either
  hb().expectMessageBox("could not load prior file", plat::IDOK);  // it does not exist
  hb().expectMessageBox("Loading Configuration", plat::IDOK);
  ASSERT_TRUE(W().ReadConfigFromFile(cfg.c_str())) << ConfigReadError << Messages();
  EXPECT_EQ(iLINKCONCSB[1], 2) << "a link to a loaded experiment stays";
  EXPECT_EQ(iLINKCONCSC[1], 1) << "slot 99 does not exist";
  EXPECT_EQ(iLINKMENBOTS[1], 1) << "slot 7 is empty";
  EXPECT_EQ(iLINKEXTCOEFFA[1], 1);
  EXPECT_EQ(iLINKMWLSET[1], 0) << "no multi-signal set 300";
  EXPECT_EQ(ppiLINKSPECCHANGES[2][3], 2);
  EXPECT_EQ(nActiveExptsOrGroups, 0) << "a group naming slot 2 twice is rejected";
  const std::string msg = Messages();
  EXPECT_NE(msg.find("unlinked"), std::string::npos) << msg;
  EXPECT_NE(msg.find("groups"), std::string::npos) << msg;
}

TEST_F(Config, RedirectionIsFollowedAndCyclesAreStopped) {
  W();
  SavedVelocity(1, "a.xp");
  hb().expectMessageBox("ERROR", plat::IDOK);
  EXPECT_FALSE(W().SaveConfigToFile((dir_ + "sub/real.talvorn").c_str())) << "no such folder";
  std::filesystem::create_directories(dir_ + "sub");
  ASSERT_TRUE(W().SaveConfigToFile((dir_ + "sub/real.talvorn").c_str()));
  RemoveAllData();
  std::ofstream(dir_ + "sub/hop.talvorn") << "CALL real.talvorn  \r\n";
  std::ofstream(dir_ + "start.talvorn") << "CALL sub/hop.talvorn\n";
  ASSERT_TRUE(W().ReadConfigFromFile((dir_ + "start.talvorn").c_str())) << ConfigReadError;
  EXPECT_EQ(GetNExpAllocated(), 1);

  std::ofstream(dir_ + "p.talvorn") << "CALL q.talvorn\n";
  std::ofstream(dir_ + "q.talvorn") << "CALL p.talvorn\n";
  hb().expectMessageBox("Attention", plat::IDOK);
  EXPECT_FALSE(W().ReadConfigFromFile((dir_ + "p.talvorn").c_str()));
  EXPECT_NE(Messages().find("cycle"), std::string::npos);
  EXPECT_EQ(GetNExpAllocated(), 1) << "nothing was removed";
}

// The prior peaks go into the configuration's "_PRIOR" file and come back with it; the read
// switches on the single-signal lists that hold a peak (width 0 counts), and no other.
TEST_F(Config, PriorPeaksComeBackWithTheConfiguration) {
  W();
  SavedVelocity(1, "a.xp");
  IniMaxEntPriorLists();
  const PriorPeakList l1 = PriorList(1), l2 = PriorList(2), l5 = PriorList(5);
  l1.s[2] = 4.25, l1.width[2] = 0.0, l1.amplitude[2] = 1.5;
  l5.s[10] = 7.123456, l5.width[10] = 0.5, l5.amplitude[10] = 2.0;
  const std::string cfg = dir_ + "p.talvorn";
  ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str())) << Messages();
  ASSERT_TRUE(std::filesystem::exists(cfg + "_PRIOR"));
  IniMaxEntPriorLists();
  RemoveAllData();
  ASSERT_TRUE(W().ReadConfigFromFile(cfg.c_str())) << ConfigReadError << Messages();
  EXPECT_DOUBLE_EQ(l1.s[2], 4.25);
  EXPECT_DOUBLE_EQ(l1.width[2], 0.0);
  EXPECT_DOUBLE_EQ(l1.amplitude[2], 1.5);
  EXPECT_NEAR(l5.s[10], 7.123456, 1e-6);  // six decimals, read in single precision
  EXPECT_DOUBLE_EQ(l5.width[10], 0.5);
  EXPECT_DOUBLE_EQ(l1.width[1], -1.0) << "an unset peak stays unset";
  EXPECT_TRUE(*l1.on);
  EXPECT_FALSE(*l2.on);
  EXPECT_FALSE(*l5.on) << "the multi-signal lists are switched on only in their modes";
  // The prior file dropped onto the window is read alone and switches its lists on.
  IniMaxEntPriorLists();
  W().EvDropFiles({cfg + "_PRIOR"});
  EXPECT_DOUBLE_EQ(l1.amplitude[2], 1.5);
  EXPECT_TRUE(*l1.on);
  // A prior file that cannot be written makes the saving of the configuration fail, and none of
  // its files is written.
  const std::string blocked = dir_ + "q.talvorn";
  std::filesystem::create_directories(blocked + "_PRIOR");
  hb().expectMessageBox("could not open file " + blocked + "_PRIOR for writing", plat::IDOK);
  EXPECT_FALSE(W().SaveConfigToFile(blocked.c_str()));
  EXPECT_FALSE(std::filesystem::exists(blocked));
  EXPECT_FALSE(std::filesystem::exists(blocked + "_PAR"));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  IniMaxEntPriorLists();
}

}  // namespace

// Multi-signal links made by each way of asking them (a guessed signal count, an asked one,
// links typed one by one) are written with the configuration and read back as they were;
// reading raises the set and signal counts to the links' and never lowers them.
TEST_F(Config, MultiSignalLinksOfEveryGuessPathComeBack) {
  struct Row {
    int n;
    std::string guess;   // the guessed count's question (empty: no guess, the count is asked)
    std::string asked;   // the asked count
    bool standard;
    std::vector<int> set, wl;
    int nsets, nsignals;
  };
  const std::vector<Row> rows = {
      {4, "2 wavelengths correct?", "", true, {1, 1, 2, 2}, {1, 2, 1, 2}, 2, 2},
      {5, "1 wavelengths correct?", "", true, {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, 5, 1},
      {6, "", "3", true, {1, 1, 1, 2, 2, 2}, {1, 2, 3, 1, 2, 3}, 2, 3},
      {4, "2 wavelengths correct?", "", false, {2, 2, 1, 1}, {2, 1, 2, 1}, 2, 2},
  };
  W();
  int r = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(++r));
    RemoveAllData();
    for (int x = 1; x <= iMaxExp; ++x) iLINKMWLSET[x] = iLINKMWLWL[x] = 0;
    for (int x = 1; x <= row.n; ++x) SavedVelocity(x, "r" + std::to_string(r) + "_" + std::to_string(x) + ".xp");
    if (!row.guess.empty()) hb().expectMessageBox(row.guess, plat::IDYES);
    else hb().expectInput("# of wavelengths", row.asked);
    hb().expectMessageBox("standard configuration", row.standard ? plat::IDYES : plat::IDNO);
    if (!row.standard)
      for (int x = 1; x <= row.n; ++x) {
        hb().expectInput("Experiment " + std::to_string(x) + ": Set#", std::to_string(row.set[x - 1]));
        hb().expectInput("Experiment " + std::to_string(x) + ": WL#", std::to_string(row.wl[x - 1]));
      }
    ASSERT_TRUE(bUserSetNWLLinks()) << Messages();
    ASSERT_EQ(hb().pendingAnswers(), 0u);
    const std::string cfg = dir_ + "mwl" + std::to_string(r) + ".talvorn";
    ASSERT_TRUE(W().SaveConfigToFile(cfg.c_str())) << Messages();

    RemoveAllData();
    for (int x = 1; x <= iMaxExp; ++x) iLINKMWLSET[x] = iLINKMWLWL[x] = 0;
    gNSETS = gNMULTIWLVEL = 1;
    bNWLLINKSknown = false;
    ASSERT_TRUE(W().ReadConfigFromFile(cfg.c_str())) << ConfigReadError << Messages();
    ASSERT_EQ(GetNExpAllocated(), row.n);
    for (int x = 1; x <= row.n; ++x) {
      EXPECT_EQ(iLINKMWLSET[x], row.set[x - 1]) << x;
      EXPECT_EQ(iLINKMWLWL[x], row.wl[x - 1]) << x;
    }
    EXPECT_EQ(iLINKMWLSET[row.n + 1], 0);
    EXPECT_EQ(gNSETS, row.nsets);
    EXPECT_EQ(gNMULTIWLVEL, row.nsignals);
    EXPECT_TRUE(bNWLLINKSknown);
    EXPECT_TRUE(bMWLSetsComplete());

    // Counts already above the links' stay.
    RemoveAllData();
    gNSETS = 7;
    gNMULTIWLVEL = 3;
    ASSERT_TRUE(W().ReadConfigFromFile(cfg.c_str())) << ConfigReadError << Messages();
    EXPECT_EQ(gNSETS, 7);
    EXPECT_EQ(gNMULTIWLVEL, 3);
  }
  for (int x = 1; x <= iMaxExp; ++x) iLINKMWLSET[x] = iLINKMWLWL[x] = 0;
  gNSETS = 1;
  gNMULTIWLVEL = 2;
  bNWLLINKSknown = false;
}

namespace {

// Points per sigma of 0 or below have no nearest density of grid points: the configuration
// refuses them at their line, as the Lamm settings file does; one below the least loads as the
// least, said, at both doors.
TEST(ConfigText, PointsPerSigmaOfZeroAreRefusedAsTheLammSettingsFileRefusesThem) {
  auto text = [](const char* pps) {
    std::string s = Head("") + "g 22 (#global parameters)\n0 0 (compressibility)\n";
    for (int i = 2; i <= 22; ++i) s += (i == 22 ? std::string(pps) : i == 4 || i >= 19 ? "500" : "1") + " (setting)\n";
    return s + kModel + Links(1, 9, "1 1 1 1 1 1 1 0 0");
  };
  ConfigText c;
  std::string err;
  EXPECT_FALSE(ParseConfigText(text("0"), c, err));
  EXPECT_NE(err.find("line 26: fGridSizePPS: 0 must be from 3 to 50000"), std::string::npos) << err;
  ConfigText d;
  ASSERT_TRUE(ParseConfigText(text("0.1"), d, err)) << err;
  EXPECT_EQ(d.settings[22], 3);
  EXPECT_EQ(d.warnings, std::vector<std::string>{"line 26: fGridSizePPS: 0.1 must be from 3 to 50000; 3 is used"});
  ConfigText e;
  ASSERT_TRUE(ParseConfigText(text("5"), e, err)) << err;
  EXPECT_EQ(e.settings[22], 5);
  EXPECT_TRUE(e.warnings.empty());
}

// A copy of the example in `dir` whose files are changed by `edit` (the copy's folder given), the
// program run on its configuration with `lines` after the disclaimer, ending in a picture: the
// transcript into `out`, the picture's text returned.
std::string RunEditedExample(const std::string& dir, const std::function<void(const std::string&)>& edit,
                             const std::string& lines, std::string& out) {
  const std::string ex = dir + "example/", home = dir + "home/";
  std::filesystem::create_directories(ex);
  std::filesystem::copy(sourcetree::Example(), ex, std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(home);
  edit(ex);
  plat::WriteFileAtomic(dir + "run.script", "dialog 302 press 1\nautoack on\n" + lines + "picture " + dir + "run.svg\n");
  const auto whole = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(RunScriptProcess(home, dir + "run.script", dir + "run.txt", {ex + "twospecies.talvorn"}), 0)
      << whole(dir + "run.txt");
  out = whole(dir + "run.txt");
  return whole(dir + "run.svg");
}

// The file `path` with its line `line` (1-based) replaced by `text`.
void ReplaceLine(const std::string& path, int line, const std::string& text) {
  std::ifstream in(path);
  std::string all, l;
  for (int k = 1; std::getline(in, l); ++k) all += (k == line ? text : l) + "\n";
  in.close();
  plat::WriteFileAtomic(path, all);
}

// A scan refused at its line costs its experiment, said, not the configuration: the example's
// configuration holding a second experiment (first in its list) whose last scan row is 20000
// fringes loads the example's own experiment into slot 1 with its links, and runs it as the
// example alone (it refused the whole configuration: nothing was open). The twin: the second
// experiment with a base row of 202.827 fringes (a real file's) loads beside it.
TEST_F(Config, AScanRefusedAtItsLineCostsItsExperimentNotTheConfiguration) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  const auto twoExperiments = [](const std::string& lastRow) {
    return [lastRow](const std::string& ex) {
      std::filesystem::copy(ex + "_xp1.xp", ex + "_xp2.xp", std::filesystem::copy_options::recursive);
      ReplaceLine(ex + "_xp2.xp/ts101.ip1", 152, lastRow);
      std::filesystem::copy_file(ex + "xp1.xp", ex + "xp2.xp");
      ReplaceLine(ex + "xp2.xp", 3, "\"_xp2.xp\" \" ts101.ip1 ts102.ip1 ts103.ip1 ts104.ip1 ts105.ip1 ts106.ip1 "
                                    "ts107.ip1 ts108.ip1 ts109.ip1 ts110.ip1 ts111.ip1 ts112.ip1\"");
      ReplaceLine(ex + "twospecies.talvorn", 2, "1 1 xp2.xp\n2 1 xp1.xp");
    };
  };
  std::string out;
  const std::string refused = ResultLine(
      RunEditedExample(dir_ + "lost/", twoExperiments("   6.8940  2e4 "), "dialog 306\ncommand 213\n", out),
      "glob red chisq");
  EXPECT_NE(out.find("line 152: signal (fringes): 20000 must be from -10000 to 10000"), std::string::npos) << out;
  EXPECT_NE(out.find("experiment 1, file " + dir_ + "lost/example/xp2.xp, could not be loaded"), std::string::npos)
      << out;
  EXPECT_NE(out.find("it was left out"), std::string::npos) << out;
  EXPECT_EQ(out.find("could not read configuration"), std::string::npos) << out;
  EXPECT_EQ(out.find("unlinked"), std::string::npos) << out;
  ASSERT_NE(refused.find("(n = 1776)"), std::string::npos) << refused;
  EXPECT_NEAR(std::atof(refused.c_str() + 17), 228.4425, 0.0005) << refused;

  const std::string both = ResultLine(
      RunEditedExample(dir_ + "both/", twoExperiments("   6.8940  202.827 "), "dialog 306\ncommand 213\n", out),
      "glob red chisq");
  EXPECT_EQ(out.find("could not be loaded"), std::string::npos) << out;
  EXPECT_NE(both.find("(n = 3552)"), std::string::npos) << both;
}

// Links follow the experiments they name, in words: of three experiments, the third linked to
// the second, the second refused at its line, the third's links are said once, naming the third
// and the second by their number in the file and their file (they were said by slot, once for
// each link: "link 1 of experiment 2 named slot 2: unlinked"). The twin: the third linked to the
// first, which loads, is linked without a word.
TEST_F(Config, LinksToAnExperimentLeftOutNameTheExperimentsAndTheirFiles) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  const auto threeExperiments = [](const char* thirdLinks) {
    return [thirdLinks](const std::string& ex) {
      std::filesystem::copy(ex + "_xp1.xp", ex + "_xp2.xp", std::filesystem::copy_options::recursive);
      ReplaceLine(ex + "_xp2.xp/ts101.ip1", 152, "   6.8940  2e4 ");
      for (const char* xp : {"xp2.xp", "xp3.xp"}) std::filesystem::copy_file(ex + "xp1.xp", ex + xp);
      ReplaceLine(ex + "xp2.xp", 3, "\"_xp2.xp\" \" ts101.ip1 ts102.ip1 ts103.ip1 ts104.ip1 ts105.ip1 ts106.ip1 "
                                    "ts107.ip1 ts108.ip1 ts109.ip1 ts110.ip1 ts111.ip1 ts112.ip1\"");
      ReplaceLine(ex + "twospecies.talvorn", 49, thirdLinks);  // the links of the third experiment
      ReplaceLine(ex + "twospecies.talvorn", 2, "1 1 xp1.xp\n2 1 xp2.xp\n3 1 xp3.xp");
    };
  };
  std::string out;
  RunEditedExample(dir_ + "links/", threeExperiments("2 2 2 2 2 2 2 0 0"), "dialog 306\n", out);
  const std::string ex = dir_ + "links/example/";
  EXPECT_NE(out.find("experiment 2, file " + ex + "xp2.xp, could not be loaded"), std::string::npos) << out;
  const std::string said = "experiment 3 (" + ex + "xp3.xp): its links of loading of A, loading of B, loading of C, "
                           "meniscus and bottom, extinction coefficient of A, extinction coefficient of B, extinction "
                           "coefficient of C named experiment 2 (" + ex + "xp2.xp), which was left out: unlinked";
  const std::size_t at = out.find(said);
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("unlinked", at + said.size()), std::string::npos) << out;
  EXPECT_EQ(out.find("slot"), std::string::npos) << out;

  RunEditedExample(dir_ + "linked/", threeExperiments("1 1 1 1 1 1 1 0 0"), "dialog 306\n", out);
  EXPECT_NE(out.find("could not be loaded"), std::string::npos) << out;
  EXPECT_EQ(out.find("unlinked"), std::string::npos) << out;
}

// A row outside the fit window changes no fit: the example with a stray row of 200 fringes at
// its last radius (6.894 cm, beyond the window's 6.889) runs as the example.
TEST_F(Config, ARowOutsideTheFitWindowChangesNoRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  std::string out;
  const std::string chisq = ResultLine(
      RunEditedExample(dir_ + "stray/", [](const std::string& ex) { ReplaceLine(ex + "_xp1.xp/ts101.ip1", 152, "   6.8940  200 "); },
                       "dialog 306\ncommand 213\n", out),
      "glob red chisq");
  ASSERT_NE(chisq.find("(n = 1776)"), std::string::npos) << chisq;
  EXPECT_NEAR(std::atof(chisq.c_str() + 17), 228.4425, 0.0005) << chisq;
}

// One stray row inside the fit window of a scan of 0 to 1 fringe, at -10000 fringes (taken: a
// reduced chi-square of 2.05e9, no word) or at +10000 (every loading 0, "no species describes
// its data"); the first or last row of the window at 9000 fringes (fitted to 1.66e9, the box
// blaming the model); two adjacent rows at 100 fringes (3.5e5 in place of 228.44); one row at 5
// fringes in a scan running over 0.91 with a noise of 0.006 (fitted to 765.6, said only by the
// noise box): the run leaves the experiment out naming each row with its scan, file, radius and
// value. The twin:
// the example's own scans, their boundaries climbing steeply over a few rows, run as the example
// (every other run of the example here).
TEST_F(Config, AStrayRowInsideTheFitWindowIsNamedBeforeTheRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  struct Case {
    const char* file;
    std::vector<std::pair<int, std::string>> lines;  // line of the file, its new row
    std::vector<std::string> named;
  };
  const std::vector<Case> cases = {
      {"ts106.ip1", {{100, "6.5820  -10000"}}, {"scan 6 (ts106.ip1): its row at radius 6.5820 cm, -10000 fringes, stands "}},
      {"ts106.ip1", {{100, "6.5820  10000"}}, {"scan 6 (ts106.ip1): its row at radius 6.5820 cm, 10000 fringes, stands "}},
      {"ts106.ip1", {{100, "6.5820  5"}}, {"scan 6 (ts106.ip1): its row at radius 6.5820 cm, 5 fringes, stands 4.098 "}},
      {"ts101.ip1", {{4, "6.0060  9000"}}, {"scan 1 (ts101.ip1): its row at radius 6.0060 cm, 9000 fringes"}},
      {"ts112.ip1", {{151, "6.8880  9000"}}, {"scan 12 (ts112.ip1): its row at radius 6.8880 cm, 9000 fringes"}},
      {"ts104.ip1",
       {{100, "6.5820  100"}, {101, "6.5880  100"}},
       {"scan 4 (ts104.ip1): its row at radius 6.5820 cm, 100 fringes", "its row at radius 6.5880 cm, 100 fringes"}},
  };
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named.front());
    std::string out;
    const std::string chisq = ResultLine(
        RunEditedExample(dir_ + "stray" + std::to_string(++runs) + "/",
                         [&c](const std::string& ex) {
                           for (const auto& [line, row] : c.lines) ReplaceLine(ex + "_xp1.xp/" + c.file, line, "   " + row + " ");
                         },
                         "dialog 306\ncommand 213\n", out),
        "glob red chisq");
    EXPECT_EQ(chisq, "glob red chisq: none (no experiment evaluated)");
    EXPECT_NE(out.find("experiment #1: " + c.named.front()), std::string::npos) << out;
    for (const std::string& n : c.named) EXPECT_NE(out.find(n), std::string::npos) << out;
    EXPECT_NE(out.find(c.lines.size() == 1 ? ": a stray row" : ": stray rows"), std::string::npos) << out;
    EXPECT_EQ(out.find("ZERO MODEL"), std::string::npos) << out;
  }
}

// "Copy All Data And Save As New Config" with the noise removed writes only what its reader
// takes back: rows outside the fit window at +-9999.999 fringes (in the reader's bound) that the
// RI offsets would carry beyond it are named before anything is written; the example's own data
// are copied noise-corrected and the copy opens.
TEST_F(Config, ANoiseCorrectedCopyIsOneTheProgramReadsBack) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_TALVORN_PROGRAM();
  // The copy, and the model's dialog that follows a copy opened.
  const auto copy = [](const std::string& dir, bool opened) {
    return "dialog 306\ncommand 213\nsave \"" + dir + "copy.talvorn\"\nmessagebox Yes match \"remove TI and RI noise?\"\n" +
           (opened ? "dialog 306\n" : "") + "menu \"Copy All Data And Save As New Config\"\n";
  };
  std::string out;
  const std::string far = dir_ + "far/";
  RunEditedExample(far,
                   [](const std::string& ex) {
                     for (const char* scan : {"ts101.ip1", "ts102.ip1", "ts103.ip1"}) {
                       ReplaceLine(ex + "_xp1.xp/" + scan, 152, "   6.8940  9999.999 ");
                       ReplaceLine(ex + "_xp1.xp/" + scan, 3, "   6.0000  -9999.999 ");
                     }
                   },
                   copy(far, false), out);
  EXPECT_NE(out.find("the noise-corrected copy was not written: "), std::string::npos) << out;
  EXPECT_NE(out.find("_xp1.xp/ts10"), std::string::npos) << out;
  EXPECT_NE(out.find("lies beyond the 10000 an interference scan file holds"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(far + "copy.talvorn"));

  const std::string plain = dir_ + "plain/";
  RunEditedExample(plain, [](const std::string&) {}, copy(plain, true), out);
  EXPECT_EQ(out.find("not written"), std::string::npos) << out;
  EXPECT_EQ(out.find("could not read configuration"), std::string::npos) << out;
  ASSERT_TRUE(std::filesystem::exists(plain + "copy.talvorn/copy.talvorn")) << out;
  // Each copied scan is corrected, and reads back.
  int scans = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(plain + "copy.talvorn"))
    if (e.path().extension() == ".ip1") {
      ++scans;
      XLAPARAMETER p{};
      int n = 0;
      float *r = nullptr, *a = nullptr;
      ASSERT_EQ(LoadVUZFile(e.path().string().c_str(), &p, &n, &r, &a, nullptr, nullptr, 0.0f), 1)
          << e.path() << ": " << FileRefusalText();
      EXPECT_EQ(n, 150);
      free_vector(r, 1, n);
      free_vector(a, 1, n);
    }
  EXPECT_EQ(scans, 12);
}

}  // namespace
