// The shell with experiments in the collection: the Exit questions and the menu entries that
// follow the kinds of loaded experiments.
#include "experiments/xpcollection.h"
#include "shell_fixture.h"

namespace {
const char* kArgv0 = "talvorn";
}

class WithExperiments : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    app_ = StartTalvorn(1, &kArgv0);
  }
  void TearDown() override {
    RemoveAllData();
    app_.reset();
    ShellTest::TearDown();
  }
  // The collection slot holds the only lasting pointer to the new experiment, and RemoveAllData in
  // TearDown clears it. A slot already filled would be overwritten without a delete, so each call
  // needs an empty one. The menu is not touched here: a test calls UpdateXPDependentMenu
  // afterwards to see the effect.
  CExperiment* Add(int slot, EXPERIMENTTYPE type) {
    auto* x = new CExperiment();
    x->ExperimentType = type;
    ppAllExperiments[slot] = x;
    return x;
  }
  plat::MenuBar& M() { return hb().window().MenuBar(); }
  std::unique_ptr<ZEZIApp> app_;
};

TEST_F(WithExperiments, ExitAndCloseBoxAskToSaveTheData) {
  Add(1, SEDEQUILIBRIUM);
  // "Save All Experiments" writes nothing for an experiment without data.
  hb().expectMessageBox("ATTENTION", plat::IDYES);
  ASSERT_TRUE(hb().window().Command(230));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(hb().quitRequested());
  EXPECT_EQ(GetNExpAllocated(), 0) << "every experiment deleted";

  app_.reset();
  hb().clear();
  app_ = StartTalvorn(1, &kArgv0);
  Add(1, ITC);
  // Answering No must still let the window close: CanClose returns true and the quit request is
  // made, as with Yes above.
  hb().expectMessageBox("ATTENTION", plat::IDNO);
  EXPECT_TRUE(app_->GetMainWindow()->CanClose());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(hb().quitRequested());
}

TEST_F(WithExperiments, FirstEquilibriumExperimentInsertsItsEntries) {
  Add(1, SEDEQUILIBRIUM);
  app_->GetMainWindow()->UpdateXPDependentMenu();
  for (int id : {128, 129, 333}) EXPECT_NE(M().find(id), nullptr) << id;
  EXPECT_TRUE(M().find(598)->grayed);

  // The way back: with the collection empty, the same update has to take out the entries it
  // inserted.
  RemoveAllData();
  app_->GetMainWindow()->UpdateXPDependentMenu();
  for (int id : {128, 129, 333}) EXPECT_EQ(M().find(id), nullptr) << id;
}

TEST_F(WithExperiments, OnlyItcEnablesReferenceSubtraction) {
  Add(1, ITC);
  Add(2, ITC);
  app_->GetMainWindow()->UpdateXPDependentMenu();
  EXPECT_FALSE(M().find(598)->grayed);
  EXPECT_NE(M().find(566), nullptr);
  EXPECT_NE(M().find(128), nullptr);
  EXPECT_EQ(M().find(333), nullptr) << "link buttons only for equilibrium data";
}

TEST_F(WithExperiments, VelocityDataLeaveTheItcOnlyMenu) {
  // Puts the ITC-only menu in place first; the assert stops the test if that failed, since the
  // later checks would then prove nothing.
  hb().window().Command(1036);
  ASSERT_EQ(M().name, "MQUBEN");
  Add(1, ITC);
  app_->GetMainWindow()->UpdateXPDependentMenu();
  EXPECT_EQ(M().name, "MQUBEN");
  // One velocity experiment is enough to bring back MENU_1, even though the ITC experiment stays
  // in slot 1.
  Add(2, SEDVELOCITY);
  app_->GetMainWindow()->UpdateXPDependentMenu();
  EXPECT_EQ(M().name, "MENU_1");
  EXPECT_EQ(iQUBENMENU, 0);
}
