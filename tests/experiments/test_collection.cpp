// The experiment collection: slots, removal and renumbering, exchange with link remapping,
// summary flags, propagation of linked concentrations, panel frames and curve colours.
#include <gtest/gtest.h>

#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "kit/nrutil.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "tools/xpconcplane.h"

namespace {

// The slots, link tables and option flags live outside the class and outlast a test, so the
// fixture puts them back both before and after each one. A test can then rely on empty slots,
// links that point to their own number and an empty message transcript.
class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocateExperimentArray();
    RemoveAllData();
    ResetLinks();
    plat::headless::defaultBackend().clear();
    bHetABC = false;
    bNonInteract = true;
    bConcBMolarRatio = false;
    bSedEqMassConservation = false;
    bLOADSILENT = false;
  }
  void TearDown() override {
    RemoveAllData();
    ResetLinks();
    bHetABC = false;
  }
  // An experiment linked to its own number has no link, so "reset" writes the index itself into
  // each table. Slots count from 1, and entry 0 is not touched.
  static void ResetLinks() {
    int* t[7] = {iLINKCONCSA, iLINKCONCSB, iLINKCONCSC, iLINKMENBOTS,
                 iLINKEXTCOEFFA, iLINKEXTCOEFFB, iLINKEXTCOEFFC};
    for (int* tab : t)
      for (int i = 1; i <= iMaxExp; ++i) tab[i] = i;
    for (int i = 1; i <= iMaxExp; ++i)
      for (int j = 1; j <= NMAXSpectralChanges; ++j) ppiLINKSPECCHANGES[i][j] = i;
  }
  // An experiment of a type with `nscans` scans at the given rotor speed, put into slot i.
  static CExperiment* Put(int i, EXPERIMENTTYPE type, int nscans = 0, float rpm = 40000) {
    // The object is handed over to the slot: callers may ignore the returned pointer, and no test
    // deletes it itself.
    CExperiment* x = new CExperiment;
    x->ExperimentType = type;
    x->DataType = ABSORBANCE;
    x->SetLoadDefaults();
    if (nscans > 0) {
      x->NFILES = nscans;
      // Scans count from 1, so one element more is needed: two scans take three elements, with
      // element 0 unused.
      x->pAllParams = new XLAPARAMETER[nscans + 1]();
      for (int f = 1; f <= nscans; ++f) x->pAllParams[f].Omega = rpm;
      x->ppMultiLocalConcentrations = matrix(1, nscans, 1, 8);
    }
    // The slot and the number inside the experiment have to agree. Removing, sorting and switching
    // are checked for keeping them equal.
    ppAllExperiments[i] = x;
    x->iExperimentNumber = i;
    return x;
  }
  // Searches everything said since the last clear(), so a test that expects a message to be absent
  // must clear the transcript first.
  static bool Seen(const std::string& text) {
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.text.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(CollectionTest, FullCollectionRefusesAThirtyFirstExperiment) {
  for (int i = 1; i <= iMaxExp; ++i) Put(i, SEDVELOCITY);
  // The object count is taken after the slots are filled. If a refused load left an experiment
  // behind, the comparison below would be one too high.
  const int objects = CExperiment::nExperiments;
  plat::headless::defaultBackend().expectMessageBox("LOADING FAILED", plat::IDOK);
  EXPECT_EQ(AddExperiment(nullptr, "/tmp", "a.ra1 b.ra1", SEDVELOCITY), 0);
  EXPECT_EQ(newExperimentNumber, 0);
  EXPECT_EQ(CExperiment::nExperiments, objects);
  EXPECT_TRUE(Seen("AddExperiment: maximum # of experiments reached"));
}

TEST_F(CollectionTest, FailedLoadLeavesTheSlotEmpty) {
  auto& hb = plat::headless::defaultBackend();
  hb.expectMessageBox("LOAD ERROR", plat::IDOK);
  hb.expectMessageBox("LOADING FAILED", plat::IDOK);
  // The return value is 1 although nothing was loaded, so it does not tell success.
  // newExperimentNumber staying 0 does.
  EXPECT_EQ(AddExperiment(nullptr, "/nonexistent", "a.ra1 b.ra1", SEDVELOCITY), 1);
  EXPECT_EQ(newExperimentNumber, 0);
  EXPECT_EQ(ppAllExperiments[1], nullptr);
  EXPECT_EQ(GetNExpAllocated(), 0);
}

TEST_F(CollectionTest, RemovingRenumbersAndResetsLinks) {
  Put(1, SEDVELOCITY);
  Put(2, SEDVELOCITY);
  CExperiment* third = Put(3, SEDVELOCITY);
  // Neither end of this link is the experiment that is removed. It is reset all the same, because
  // the numbers that links refer to shift with the removal.
  iLINKCONCSA[3] = 1;
  plat::headless::defaultBackend().expectMessageBox("", plat::IDOK);
  // The return value is the number of experiments left: 2 after this call, 1 after the next
  // removal, and still 1 when slot 99 is asked for.
  EXPECT_EQ(RemoveExperiment(nullptr, 2), 2);
  EXPECT_EQ(ppAllExperiments[2], third);
  EXPECT_EQ(third->iExperimentNumber, 2);
  EXPECT_EQ(ppAllExperiments[3], nullptr);
  EXPECT_EQ(iLINKCONCSA[3], 3);
  EXPECT_TRUE(Seen("Re-enter redirections (links)"));
  // Without links no message is shown.
  plat::headless::defaultBackend().clear();
  EXPECT_EQ(RemoveExperiment(nullptr, 1), 1);
  // This holds only because the transcript was cleared after the first removal, whose message
  // would otherwise still be found.
  EXPECT_FALSE(Seen("Re-enter redirections"));
  // A number outside the slots removes nothing.
  EXPECT_EQ(RemoveExperiment(nullptr, 99), 1);
}

// An experiment's concentration-plane explorer goes with it: removed with it, moved and
// renumbered when the slots are compacted or exchanged, and all removed with all data.
TEST_F(CollectionTest, ExplorersFollowTheirExperiments) {
  Put(1, SEDVELOCITY);
  Put(2, SEDVELOCITY);
  Put(3, SEDVELOCITY);
  // Keeps the pointers by their first numbers, so that the tests below compare the objects
  // themselves and not just the numbers they carry.
  CXConcPlaneIsotherm* e[4] = {nullptr};
  for (int i = 1; i <= 3; ++i) {
    e[i] = ppAllConcPlanes[i] = new CXConcPlaneIsotherm;
    e[i]->AssociatedXPNumber = i;
  }
  // The explorer e[1] goes with experiment 1, so that pointer must not be used from here on. The
  // other two move down by one.
  RemoveExperiment(nullptr, 1);
  EXPECT_EQ(ppAllConcPlanes[1], e[2]);
  EXPECT_EQ(ppAllConcPlanes[2], e[3]);
  EXPECT_EQ(ppAllConcPlanes[3], nullptr);
  EXPECT_EQ(e[2]->AssociatedXPNumber, 1);
  EXPECT_EQ(e[3]->AssociatedXPNumber, 2);
  // Before the switch slot 1 holds e[2] and slot 2 holds e[3]. Afterwards they have changed places
  // and each carries its new slot number.
  SwitchExperiments(1, 2);
  EXPECT_EQ(ppAllConcPlanes[1], e[3]);
  EXPECT_EQ(e[3]->AssociatedXPNumber, 1);
  EXPECT_EQ(e[2]->AssociatedXPNumber, 2);
  // Switched on by hand to show that removing all data also turns it off, since no explorer is
  // left to show.
  bAllConcPlanesOn = true;
  RemoveAllData();
  EXPECT_EQ(ppAllConcPlanes[1], nullptr);
  EXPECT_EQ(ppAllConcPlanes[2], nullptr);
  EXPECT_FALSE(bAllConcPlanesOn);
}

// Experiments outside the collection (the tools' templates and temporaries) are not counted.
TEST_F(CollectionTest, CountIsTheExperimentsHeld) {
  EXPECT_EQ(GetNExpAllocated(), 0);
  Put(1, SEDVELOCITY);
  // With these two, three experiment objects exist but one slot is filled. A count of constructed
  // objects would give 3 where 1 is expected.
  CExperiment templateOfATool;
  CExperiment another;
  EXPECT_EQ(GetNExpAllocated(), 1);
  Put(2, ITC);
  EXPECT_EQ(GetNExpAllocated(), 2);
}

// The gaps before slots 3 and 7 are closed without changing the order of the two experiments, and
// each gets the number of its new slot.
TEST_F(CollectionTest, SortCompactsTheSlots) {
  CExperiment* a = Put(3, SEDVELOCITY);
  CExperiment* b = Put(7, DLS);
  SortExperiments();
  EXPECT_EQ(ppAllExperiments[1], a);
  EXPECT_EQ(ppAllExperiments[2], b);
  EXPECT_EQ(b->iExperimentNumber, 2);
  EXPECT_EQ(ppAllExperiments[3], nullptr);
}

TEST_F(CollectionTest, SwitchCarriesTheLinksAlong) {
  CExperiment* a = Put(1, SEDVELOCITY);
  CExperiment* b = Put(2, SEDVELOCITY);
  Put(3, SEDVELOCITY);
  iLINKCONCSA[2] = 1;       // experiment 2 uses A of experiment 1
  iLINKMENBOTS[3] = 2;      // experiment 3 uses meniscus of experiment 2
  ppiLINKSPECCHANGES[3][4] = 1;
  // Two things happen to each link table: the entries of 1 and 2 change places, and any value 1
  // becomes 2 and the reverse. The A links 1, 1, 3 of experiments 1 to 3 therefore become 2, 2, 3.
  SwitchExperiments(1, 2);
  EXPECT_EQ(ppAllExperiments[1], b);
  EXPECT_EQ(ppAllExperiments[2], a);
  EXPECT_EQ(b->iExperimentNumber, 1);
  EXPECT_EQ(iLINKCONCSA[1], 2);  // formerly 2, now uses the former 1 at its new number
  EXPECT_EQ(iLINKCONCSA[2], 2);  // the former 1 keeps its own value
  EXPECT_EQ(iLINKMENBOTS[3], 1);
  EXPECT_EQ(ppiLINKSPECCHANGES[3][4], 2);
  // The former experiment 2 was linked to itself here. Its entry moves to row 1 and its value is
  // renumbered from 2 to 1, so it is still unlinked.
  EXPECT_EQ(ppiLINKSPECCHANGES[1][1], 1);
  // Invalid numbers change nothing.
  SwitchExperiments(2, 1);
  // The call above gives the larger number first, and this one names an empty slot. Both are
  // refused.
  SwitchExperiments(1, 9);
  EXPECT_EQ(ppAllExperiments[1], b);
}

TEST_F(CollectionTest, SummaryFlags) {
  Put(1, SEDEQUILIBRIUM);
  Put(2, MULTISEDEQ);
  CheckXpTypes();
  EXPECT_TRUE(bXpContainEquilibrium);
  EXPECT_TRUE(bXpContainAUC && bXpContainAUCDirect && bXpContainAUCorDLS);
  EXPECT_FALSE(bAllXpEquilibrium);  // the types differ
  EXPECT_FALSE(bXpContainSVEL);
  // With no active experiment left, the "all" flags must be false too, and not true for want of a
  // counterexample.
  ppAllExperiments[1]->bIsActive = ppAllExperiments[2]->bIsActive = false;
  CheckActiveXpTypes();
  EXPECT_FALSE(bXpContainEquilibrium || bXpContainAUC || bAllXpEquilibrium);
  // The slots are emptied before they are filled again, because Put overwrites the slot pointer
  // without deleting what it held.
  RemoveAllData();
  CExperiment* i1 = Put(1, ITC);
  CExperiment* i2 = Put(2, ITC);
  // Only the pH differs. The temperatures are equal from the load defaults, so just one of the two
  // variation flags may be set.
  i1->fpH = 7.0f;
  i2->fpH = 8.0f;
  CheckXpTypes();
  EXPECT_TRUE(bAllXpITC && bXpContainITC);
  EXPECT_TRUE(bAllXpITC_pHVariation);
  EXPECT_FALSE(bAllXpITC_TemperatureVariation);
}

TEST_F(CollectionTest, LinkedConcentrationsWithMolarRatio) {
  bHetABC = true;
  bNonInteract = false;
  bConcBMolarRatio = true;
  CExperiment* a = Put(1, SEDVELOCITY);
  CExperiment* b = Put(2, SEDVELOCITY);
  a->pLocalConcentrations[1] = 2e-6f;
  a->ABCMolarRatios[1] = 3.0f;
  b->pLocalConcentrations[1] = 5e-6f;
  b->ABCMolarRatios[1] = 1.0f;
  iLINKCONCSB[2] = 1;  // only the B ratio is linked; c_A of experiment 2 is its own
  UpdateABCConcs();
  // The ratio is taken from experiment 1 but c_A is not, so c_B of experiment 2 becomes its own
  // 5e-6 times 3, which is 15e-6.
  EXPECT_FLOAT_EQ(b->pLocalConcentrations[1], 5e-6f);
  EXPECT_FLOAT_EQ(b->ABCMolarRatios[1], 3.0f);
  EXPECT_FLOAT_EQ(b->pLocalConcentrations[2], 15e-6f);
  // Without the ratio option values are copied and the ratio follows them.
  bConcBMolarRatio = false;
  // The B link from above is still in place, so both concentrations now come from experiment 1,
  // and the ratio is worked out from them as 4e-6 / 2e-6 = 2.
  iLINKCONCSA[2] = 1;
  a->pLocalConcentrations[2] = 4e-6f;
  UpdateABCConcs();
  EXPECT_FLOAT_EQ(b->pLocalConcentrations[1], 2e-6f);
  EXPECT_FLOAT_EQ(b->pLocalConcentrations[2], 4e-6f);
  EXPECT_FLOAT_EQ(b->ABCMolarRatios[1], 2.0f);
}

TEST_F(CollectionTest, LinksToEmptyOrInvalidSlotsAreRefused) {
  bHetABC = true;
  bNonInteract = false;
  CExperiment* a = Put(1, SEDVELOCITY);
  a->pLocalConcentrations[1] = 7e-6f;
  iLINKCONCSA[1] = 5;  // empty slot
  iLINKCONCSB[1] = 99; // out of range
  // A refused link is set back to the experiment's own number, so the table is valid afterwards
  // and the experiment keeps its own concentration.
  UpdateABCConcs();
  EXPECT_EQ(iLINKCONCSA[1], 1);
  EXPECT_EQ(iLINKCONCSB[1], 1);
  EXPECT_FLOAT_EQ(a->pLocalConcentrations[1], 7e-6f);
  EXPECT_FALSE(IsValidExperimentLink(0));
  EXPECT_TRUE(IsValidExperimentLink(1));
  // Slot 2 lies inside the range but is empty. A valid link needs both a number in range and an
  // experiment there.
  EXPECT_FALSE(IsValidExperimentLink(2));
}

TEST_F(CollectionTest, PerScanLinksCopyOnlyTheScansTheLinkedExperimentHas) {
  bHetABC = true;
  bNonInteract = false;
  CExperiment* a = Put(1, SEDEQUILIBRIUM, 2);
  CExperiment* b = Put(2, SEDEQUILIBRIUM, 3);
  // The two scans get different values, so a copy taken from the wrong scan would show. The 9e-5
  // below marks scans that were not overwritten.
  for (int f = 1; f <= 2; ++f) a->ppMultiLocalConcentrations[f][1] = 1e-5f * f;
  for (int f = 1; f <= 3; ++f) b->ppMultiLocalConcentrations[f][1] = 9e-5f;
  iLINKCONCSA[2] = 1;
  UpdateABCConcs();
  EXPECT_FLOAT_EQ(b->ppMultiLocalConcentrations[1][1], 1e-5f);
  EXPECT_FLOAT_EQ(b->ppMultiLocalConcentrations[2][1], 2e-5f);
  EXPECT_FLOAT_EQ(b->ppMultiLocalConcentrations[3][1], 9e-5f);  // experiment 1 has no scan 3
}

TEST_F(CollectionTest, MultiSpeedLinkToFewerScansIsSwitched) {
  bHetABC = true;
  bNonInteract = false;
  // The rotor speeds are all Put's default, so only the number of scans can make these links bad.
  bSedEqMassConservation = true;
  Put(1, MULTISEDEQ, 2);
  Put(2, MULTISEDEQ, 3);
  Put(3, MULTISEDEQ, 3);
  iLINKCONCSA[2] = 1;
  iLINKCONCSA[3] = 1;
  plat::headless::defaultBackend().expectMessageBox("switching link", plat::IDOK);
  UpdateABCConcs();
  EXPECT_TRUE(Seen("bad link of local conc. A of xp2 (3 files) to xp1 (2 files) - switching link"));
  // The link is turned round: experiment 2 with its three scans becomes the source and experiment
  // 1 points to it. Experiment 3 also pointed to 1 and is led on to 2, which is why a single
  // message is enough.
  EXPECT_EQ(iLINKCONCSA[2], 2);
  EXPECT_EQ(iLINKCONCSA[1], 2);
  EXPECT_EQ(iLINKCONCSA[3], 2);
}

TEST_F(CollectionTest, MultiSpeedLinkWithOtherRotorSpeedsIsRemoved) {
  bHetABC = true;
  bNonInteract = false;
  // Both have two scans, so the scan count gives no reason to object and the speeds alone decide.
  // Turning the link round would not help here, so it is dropped.
  Put(1, MULTISEDEQ, 2, 20000);
  Put(2, MULTISEDEQ, 2, 30000);
  iLINKCONCSB[2] = 1;
  plat::headless::defaultBackend().expectMessageBox("eliminating link", plat::IDOK);
  UpdateABCConcs();
  EXPECT_TRUE(Seen("rotor speeds incompatible for linking local conc B of xp2 and xp1 - eliminating link"));
  EXPECT_EQ(iLINKCONCSB[2], 2);
}

// Frames of n experiments in the default layout.
struct Frame {
  // The d values belong to the data panel and the r values to the residuals panel below it. The
  // two share left and right.
  int left, right, dtop, dbottom, rtop, rbottom;
};
// The layout depends on how many experiments exist, so all n are created before the first frame is
// calculated and all are deleted before the next call.
std::vector<Frame> Frames(int n) {
  std::vector<CExperiment*> xs;
  for (int k = 1; k <= n; ++k) {
    xs.push_back(new CExperiment);
    xs.back()->iExperimentNumber = k;
  }
  std::vector<Frame> out;
  for (CExperiment* x : xs) {
    x->CalculateXFrame();
    out.push_back({x->XFrameLeft, x->XFrameRight, x->XDataFrameTop, x->XDataFrameBottom,
                   x->XResFrameTop, x->XResFrameBottom});
  }
  for (CExperiment* x : xs) delete x;
  return out;
}

TEST_F(CollectionTest, PanelFrames) {
  // An experiment left over from elsewhere would count as one more panel and shift all the numbers
  // below.
  ASSERT_EQ(CExperiment::nExperiments, 0);
  auto one = Frames(1);
  EXPECT_EQ(one[0].left, 50);
  EXPECT_EQ(one[0].right, 985);
  EXPECT_EQ(one[0].dtop, 25);
  EXPECT_EQ(one[0].dbottom, 740);
  EXPECT_EQ(one[0].rtop, 739);
  EXPECT_EQ(one[0].rbottom, 950);
  auto two = Frames(2);
  EXPECT_EQ(two[0].left, 50);
  // The width from 50 to 985 is 935. Less a gap of 60 it leaves 437.5 for each panel, so the first
  // ends at 487.5 and the second starts at 547.5, both cut to whole numbers.
  EXPECT_EQ(two[0].right, 487);
  EXPECT_EQ(two[1].left, 547);
  EXPECT_EQ(two[1].right, 985);
  EXPECT_EQ(Frames(3)[2].right, 984);  // 935/3 in single precision
  auto four = Frames(4);
  // The spacing is shared by all experiments. It is set to the 60 seen between 487 and 547 above,
  // so that later frames start from that gap.
  CExperiment::AllXFrameHorSpacing = 60;
  EXPECT_EQ(four[0].dtop, 25);
  EXPECT_EQ(four[0].dbottom, 358);
  EXPECT_EQ(four[0].rtop, 357);
  EXPECT_EQ(four[0].rbottom, 472);
  // Four experiments make two rows, and the fourth stands in the lower one.
  EXPECT_EQ(four[3].dtop, 502);
  EXPECT_EQ(four[3].dbottom, 861);
  EXPECT_EQ(four[3].rtop, 860);
  EXPECT_EQ(four[3].rbottom, 950);
  // With linked scales the residuals panel starts one unit above the end of the data panel.
  // Unlinked, the two stand 30 apart, from 716 to 746. The switch is shared by all experiments and
  // has to be put back.
  CExperiment::bResidualsLinkScaletoDataPlot = false;
  auto unlinked = Frames(1);
  CExperiment::bResidualsLinkScaletoDataPlot = true;
  EXPECT_EQ(unlinked[0].dbottom, 716);
  EXPECT_EQ(unlinked[0].rtop, 746);
}

TEST_F(CollectionTest, CurveColours) {
  // Colours are packed with red in the lowest byte, then green, then blue, so 0x0000FF is pure
  // red.
  auto red = [](unsigned long c) { return static_cast<int>(c & 0xFF); };
  auto green = [](unsigned long c) { return static_cast<int>((c >> 8) & 0xFF); };
  auto blue = [](unsigned long c) { return static_cast<int>((c >> 16) & 0xFF); };
  bScaleColorTime = false;
  EXPECT_EQ(CExperiment::GetCurveColor(1, 20), 0x0000FFul);
  EXPECT_EQ(red(CExperiment::GetCurveColor(15, 20)), 185);  // curve 1 darkened
  EXPECT_EQ(green(CExperiment::GetCurveColor(15, 20)), 0);
  unsigned long c8 = CExperiment::GetCurveColor(8, 20);  // a = 40, b = 255
  EXPECT_EQ(red(c8), 255);
  EXPECT_EQ(green(c8), 40);
  EXPECT_EQ(blue(c8), 40);
  EXPECT_EQ(CExperiment::GetCurveColor(0, 20), 0ul);
  bScaleColorTime = true;
  EXPECT_EQ(CExperiment::GetCurveColor(0, 10), 0ul);
  unsigned long mid = CExperiment::GetCurveColor(3, 10);  // t = 0.3: g = 0.5, b = 1
  // Half of 255 is 127.5, and the fraction is dropped, not rounded.
  EXPECT_EQ(red(mid), 0);
  EXPECT_EQ(green(mid), 127);
  EXPECT_EQ(blue(mid), 255);
  EXPECT_EQ(red(CExperiment::GetCurveColor(10, 10)), 191);  // t = 1: 1 − 0.1/0.4 = 0.75
  CExperiment x;
  x.DataType = TITRATION;
  // Titration data have their own colour, with red 255 and green 69. Time scaling is still on here
  // and would have given red 191 for the last of one curve.
  EXPECT_EQ(x.XPGetCurveColor(1, 1), 0x0045FFul);
}

}  // namespace
