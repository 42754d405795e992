/*
 * Drives the application's menu commands through a simulated window and checks the menu bar,
 * global settings, preference file and recorded dialogs that result. Each test starts a fresh
 * application on a known preference file, then either applies a set of data kinds to the menu or
 * sends a command or key. Answers to prompts are queued before the command that asks for them.
 * Menu order is checked by looking up the command that directly follows a given one in its popup.
 */
#include <functional>

#include "resources/menus.h"
#include "shell_fixture.h"

namespace {
const char* kArgv0 = "talvorn";

// Position of `id` among the items of its popup, or -1.
int IndexOf(const plat::MenuBar& m, int id, int& before) {
  // The search goes depth first, and a std::function is used because the lambda has to call itself
  // for nested popups.
  std::function<int(const std::vector<plat::MenuItem>&)> walk = [&](const auto& items) -> int {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].kind == plat::MenuItem::Kind::Command && items[i].id == id) {
        // Only a command directly after the match counts as its neighbour; a match that is last,
        // or followed by an item of another kind, gives -1.
        before = i + 1 < items.size() && items[i + 1].kind == plat::MenuItem::Kind::Command
                     ? items[i + 1].id
                     : -1;
        return static_cast<int>(i);
      }
      // The test is r >= 0 because 0 is a valid hit: the first item of the popup.
      if (items[i].kind == plat::MenuItem::Kind::Popup)
        if (int r = walk(items[i].items); r >= 0) return r;
    }
    return -1;
  };
  return walk(m.popups);
}
// Returns 0 when `id` is not in the menu and -1 when it is there without a command right after it,
// so a failed check shows which case occurred.
int NextId(const plat::MenuBar& m, int id) {
  int before = 0;
  return IndexOf(m, id, before) >= 0 ? before : 0;
}
}  // namespace

class Commands : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    app_ = StartTalvorn(1, &kArgv0);
  }
  ZEZIWindow& W() { return *app_->GetMainWindow(); }
  // Fetched anew on each call, so checks made after a menu switch do not hold on to an earlier
  // reference.
  plat::MenuBar& M() { return hb().window().MenuBar(); }
  std::unique_ptr<ZEZIApp> app_;
};

TEST_F(Commands, EquilibriumEntriesComeAndGo) {
  XpMenuKinds eq;
  eq.equilibrium = true;
  W().ApplyXPDependentMenu(eq);
  EXPECT_EQ(NextId(M(), 128), 333) << "128 and then 333 before 543";
  EXPECT_EQ(NextId(M(), 333), 543);
  EXPECT_EQ(NextId(M(), 129), 274);
  EXPECT_TRUE(M().find(598)->grayed);

  W().ApplyXPDependentMenu(XpMenuKinds{});
  for (int id : {128, 129, 333}) EXPECT_EQ(M().find(id), nullptr) << id;
  EXPECT_FALSE(bVisualizeFreeComplexMenu || bShowConcLinkButtonMenu);
}

TEST_F(Commands, ItcLinkageModels) {
  XpMenuKinds itc;
  itc.itc = itc.allITC = true;
  itc.bufferVaries = true;
  W().ApplyXPDependentMenu(itc);
  EXPECT_EQ(NextId(M(), 575), 267);
  for (int id : {567, 568, 569}) EXPECT_EQ(M().find(id), nullptr) << id;
  EXPECT_NE(M().find(566), nullptr);
  EXPECT_FALSE(M().find(598)->grayed);

  // The flags set above stay set, so this case is buffer plus temperature, and the pH step below
  // makes it all three, which brings in 569.
  itc.temperatureVaries = true;  // buffer and temperature without pH: no row matches
  W().ApplyXPDependentMenu(itc);
  for (int id : {567, 568, 569, 575}) EXPECT_EQ(M().find(id), nullptr) << id;
  itc.pHVaries = true;
  W().ApplyXPDependentMenu(itc);
  EXPECT_NE(M().find(569), nullptr);
}

TEST_F(Commands, ConcentrationEntryReturnsWhenIsothermsAreNotAlone) {
  XpMenuKinds iso;
  iso.isotherm = iso.allIsotherm = iso.sIsotherm = true;
  W().ApplyXPDependentMenu(iso);
  EXPECT_NE(M().find(165), nullptr);
  EXPECT_EQ(M().find(515), nullptr);
  EXPECT_EQ(NextId(M(), 551), 218);

  // Applied on top of the isotherm-only menu, so this also shows that an entry removed by an
  // earlier call is put back.
  XpMenuKinds mixed = iso;
  mixed.allIsotherm = false;
  mixed.equilibrium = true;
  W().ApplyXPDependentMenu(mixed);
  EXPECT_NE(M().find(165), nullptr);
  EXPECT_NE(M().find(515), nullptr) << "the general entry is back";

  W().ApplyXPDependentMenu(XpMenuKinds{});
  EXPECT_EQ(M().find(165), nullptr);
  EXPECT_NE(M().find(515), nullptr);
  EXPECT_EQ(M().find(551), nullptr);
  EXPECT_EQ(M().find(566), nullptr);
}

TEST_F(Commands, MenuSwitchStartsTheRunTimeEntriesAfresh) {
  XpMenuKinds eq;
  eq.equilibrium = true;
  W().ApplyXPDependentMenu(eq);
  // Without this precondition, the check that the switch clears the flag would prove nothing.
  ASSERT_TRUE(bVisualizeFreeComplexMenu);

  hb().window().Command(1036);
  EXPECT_EQ(iQUBENMENU, 1);
  EXPECT_EQ(M().name, "MQUBEN");
  EXPECT_EQ(hb().window().Accelerators().resourceId, IDA_MQUBEN);
  EXPECT_EQ(hb().window().Caption(), "TALVORN Analysis");
  EXPECT_FALSE(bVisualizeFreeComplexMenu);

  // In the ITC-only menu, data that are not all ITC switch back to the full menu.
  W().ApplyXPDependentMenu(eq);
  EXPECT_EQ(iQUBENMENU, 0);
  EXPECT_EQ(M().name, "MENU_1");
  // The call above is checked for the change of menu alone; the run-time entries are looked for
  // after this second call.
  W().ApplyXPDependentMenu(eq);
  EXPECT_NE(M().find(128), nullptr) << "inserted again after the switch";
  EXPECT_NE(M().find(333), nullptr);
}

// The row order matters: rewriting the file does not reset the settings in memory, so the
// cancelled third row expects the single thread left by the second.
TEST_F(Commands, ThreadPreference) {
  struct Row {
    int yesNo;
    const char* count;  // null: cancel the prompt
    int save;  // 0: not asked
    bool on;
    int threads;
    const char* line2;
  } rows[] = {
      {plat::IDYES, "3", plat::IDYES, true, 3, "3.000000"},
      {plat::IDYES, "1", plat::IDYES, true, 1, "1.000000"},  // at least one thread (0 is asked again)
      // A Cancel at the count leaves the preference (on, with 1 thread) and its file as they were.
      {plat::IDYES, nullptr, 0, true, 1, nullptr},
      {plat::IDNO, nullptr, plat::IDNO, false, 1, nullptr},
  };
  for (const Row& r : rows) {
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    hb().expectMessageBox("SET PREFERENCE", r.yesNo);
    if (r.yesNo == plat::IDYES) {
      if (r.count)
        hb().expectInput("SET PREFERENCE", r.count);
      else
        hb().expectInputCancel("SET PREFERENCE");
    }
    if (r.save) hb().expectMessageBox("SET PREFERENCE", r.save);
    ASSERT_TRUE(hb().window().Command(130));
    // Zero left over means that every queued answer was asked for.
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(bWITHMULTITHREAD, r.on);
    EXPECT_EQ(iNUMBEROFTHREADS, r.threads);
    EXPECT_EQ(iNUMBEROFLAMMTHREADS, r.threads);
    EXPECT_EQ(M().find(130)->checked, r.on);
    const std::string file = Read("talvornparams.ini");
    if (r.line2)
      EXPECT_EQ(file.substr(file.find('\n') + 1, 8), r.line2);
    else
      EXPECT_EQ(file, "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  }
}

TEST_F(Commands, PrettyCurveAndStatisticsPreferences) {
  // 5000 is out of range, so the prompt comes again with the limits in its text; 1000 is the upper
  // bound and is accepted.
  hb().expectInput("SET PREFERENCE", "5000");
  hb().expectInput("must be a whole number from 1 to 1000", "1000");
  hb().expectMessageBox("save as default", plat::IDYES);
  hb().expectMessageBox("please reload", plat::IDOK);
  hb().window().Command(496);
  EXPECT_EQ(NPRETTY, 1000);
  EXPECT_EQ(Read("talvornparams.ini"),
            "1.000000\n0.000000\n0.000000\n1.000000\n0.000000\n0.000000\n0.000000\n1000.000000\n"
            "10.000000\n1.000000\n499.000000\n");

  hb().expectInputCancel("SET PREFERENCE");
  hb().window().Command(497);  // cancel ends the command
  EXPECT_EQ(PRETTYDIST, 10.0f);

  // The first No turns the option off and the second declines to save it, so the file still has 1
  // in its tenth line.
  hb().expectMessageBox("1992 Eq. 5", plat::IDNO);
  hb().expectMessageBox("save as default", plat::IDNO);
  hb().window().Command(591);
  EXPECT_FALSE(bAlternateFStatistics);
  EXPECT_FALSE(M().find(591)->checked);

  // Writes the settings in memory, including the one just declined as a default: the tenth value
  // is now 0. This command writes whole numbers, unlike the six decimals above.
  hb().window().Command(133);
  EXPECT_EQ(Read("talvornparams.ini"), "1\n0\n0\n1\n0\n0\n0\n1000\n10\n0\n499\n");
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(Commands, LabelsComeFromTheTableAndUnknownIdsAreNotCommands) {
  EXPECT_EQ(CommandLabel(CM_FITSTART), "Global Fit");
  EXPECT_FALSE(hb().window().Command(4242));
}

TEST_F(Commands, ControlGRunsTheExportAndAltGTheLammOptions) {
  hb().expectMessageBox("GUSSI", plat::IDNO);  // "GUSSI for data, fit, and residuals?"
  // The fourth field marks Control and the fifth Alt.
  hb().window().Key({'G', 'g', false, true, false});
  hb().expectDialog("880", {}, {plat::IDCANCEL});
  hb().window().Key({'G', 'g', false, false, true});
  auto t = hb().transcript();
  std::vector<std::string> shown;
  for (const auto& e : t)
    if (e.kind == "messagebox") shown.push_back(e.text);
  // Exactly one box shows that Alt+G did not start the export as well; stopping here also protects
  // the access to shown[0].
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("GUSSI"), std::string::npos);
  EXPECT_EQ(Count("dialog", "Numerical Control of Lamm Equation Solution"), 1);
}

TEST_F(Commands, ExitQuitsAfterItsQuestions) {
  hb().window().Command(230);
  EXPECT_TRUE(hb().quitRequested());
  EXPECT_EQ(Count("messagebox"), 0) << "nothing loaded, nothing asked";
}
