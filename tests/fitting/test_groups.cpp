// Experiment groups: the picking dialogue, names and header, and the group chi-square.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "fitting/groups.h"
#include "platform/headless/headless.h"

namespace {

// Experiments in the given slots (velocity data, all active unless listed inactive).
class Groups : public ::testing::Test {
 protected:
  CExperiment** saved = nullptr;
  int savedMax = 0;
  CExperiment* xps[31] = {};
  CExperiment** table = nullptr;
  void Place(std::initializer_list<int> slots, EXPERIMENTTYPE t = SEDVELOCITY) {
    for (int x : slots) {
      xps[x] = new CExperiment();
      xps[x]->ExperimentType = t;
      xps[x]->bIsActive = true;
      table[x] = xps[x];
    }
  }
  void SetUp() override {
    saved = ppAllExperiments;
    savedMax = iMaxExp;
    iMaxExp = 30;
    table = new CExperiment*[31]();
    ppAllExperiments = table;
    plat::headless::defaultBackend().clear();
  }
  void TearDown() override {
    DeleteGroups();
    for (auto* e : xps) delete e;
    delete[] table;
    ppAllExperiments = saved;
    iMaxExp = savedMax;
  }
};

}  // namespace

TEST_F(Groups, PickingThreeAndOneThenZeroLeavesTheRestAsGroupsOfTheirOwn) {
  Place({1, 3, 4});
  auto& b = plat::headless::defaultBackend();
  b.expectInput("group 1", "3");
  b.expectInput("group 1", "1");
  b.expectInput("group 1", "0");
  b.expectInput("group 2", "0");
  PickGroupsDialogue(nullptr);
  ASSERT_EQ(nActiveExptsOrGroups, 2);
  EXPECT_EQ(iGroupMaxNbXp, 3);
  EXPECT_STREQ(ppGroupNames[1], "g1 - {3|1}");
  EXPECT_STREQ(ppGroupNames[2], "xp 4 -SV-AUC");
  EXPECT_STREQ(strGroupHeader, "groups:  \ngroup 1: xps 3|1\ngroup 2: xp 4 -SV-AUC\n");
  EXPECT_TRUE(AllGroupedXpsActive());
  xps[4]->bIsActive = false;
  EXPECT_FALSE(AllGroupedXpsActive());
}

TEST_F(Groups, ATakenOrInactiveExperimentIsExplainedAndAskedAgain) {
  Place({1, 2});
  Place({5});
  xps[5]->bIsActive = false;
  auto& b = plat::headless::defaultBackend();
  b.setAutoAcknowledge(true);
  b.expectInput("group 1", "1");
  b.expectInput("group 1", "1");  // already taken
  b.expectInput("group 1", "5");  // inactive
  b.expectInput("group 1", "7");  // empty slot
  b.expectInput("group 1", "2");
  PickGroupsDialogue(nullptr);
  b.setAutoAcknowledge(false);
  ASSERT_EQ(nActiveExptsOrGroups, 1);
  EXPECT_EQ(iGroupSizes[1], 2);
  std::string said;
  for (const auto& e : b.transcript())
    if (e.kind == "messagebox") said += e.text + "\n";
  EXPECT_EQ(said,
            "sorry, xp# 1 is already taken - pick another\n"
            "sorry, xp# 5 is currently inactive - pick another\n"
            "sorry, xp# 7 doesn't exist - pick another\n");
}

TEST_F(Groups, UngroupingMakesOneNamedGroupPerActiveExperiment) {
  Place({1, 2}, ITC);
  UngroupExperiments();
  ASSERT_EQ(nActiveExptsOrGroups, 2);
  EXPECT_STREQ(strGroupHeader, "experiments ungrouped\n");
  EXPECT_STREQ(ppGroupNames[1], "xp 1 -ITC   ");
}

TEST_F(Groups, AnsweringZeroFirstMakesEveryExperimentItsOwnGroup) {
  Place({2, 6});
  auto& b = plat::headless::defaultBackend();
  b.expectMessageBox("Experiment Groups", plat::IDYES);  // "currently no groups - ..."
  b.expectInput("group 1", "0");
  GroupsCommand(nullptr);
  ASSERT_EQ(nActiveExptsOrGroups, 2);
  // One group per experiment counts as no grouping: the command asks as if there were none.
  b.expectMessageBox("Experiment Groups", plat::IDNO);
  GroupsCommand(nullptr);
  EXPECT_EQ(nActiveExptsOrGroups, 0);
  EXPECT_TRUE(b.transcript().back().text.find("currently no groups") != std::string::npos);
}

// A cancelled prompt ends the picking without a table, at a group's first member, at a later
// member or in a later group, and leaves the groups made before it; "0" at the same place ends
// the group only (the table made first).
TEST_F(Groups, ACancelledPickEndsThePickingAndKeepsTheGroupsThere) {
  Place({1, 2, 3});
  auto& b = plat::headless::defaultBackend();
  b.expectInput("group 1", "3");
  b.expectInput("group 1", "1");
  b.expectInput("group 1", "0");
  b.expectInput("group 2", "0");
  ASSERT_TRUE(PickGroupsDialogue(nullptr));
  const std::string header = strGroupHeader;
  ASSERT_EQ(header, "groups:  \ngroup 1: xps 3|1\ngroup 2: xp 2 -SV-AUC\n");
  const struct {
    const char* what;
    std::vector<const char*> answered;  // "group 1" prompts answered before the Cancel
    const char* cancelled;
  } cases[] = {
      {"first member", {}, "group 1"},
      {"second member", {"2"}, "group 1"},
      {"the next group", {"2", "0"}, "group 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* a : c.answered) b.expectInput("group 1", a);
    b.expectInputCancel(c.cancelled);
    EXPECT_FALSE(PickGroupsDialogue(nullptr));
    EXPECT_EQ(strGroupHeader, header);
    EXPECT_EQ(nActiveExptsOrGroups, 2);
  }
}
