// The distribution commands of the main window: a range drawn with the right button in the
// distribution plot integrates or rescales it (and nothing happens without the plot), and the
// prior and distribution tables refuse data-set and signal numbers that name no data.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/globaldist.h"
#include "distributions/mcddialogs.h"
#include "distributions/mcdplot.h"
#include "distributions/prior.h"
#include "distributions/segmentfields.h"
#include "kit/screenbutton.h"
#include "kit/cwinplot.h"
#include "kit/wincurve.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "shell/viewrange.h"
#include "shell/windowcommands.h"
#include "xpfiles/xp_fixture.h"

namespace {

using K = plat::MouseEvent::Kind;
// Pixel-quantised s: client pixels and logical units both truncate, about 0.01 S each here.
constexpr float kPixelS = 0.03f;

class DistributionTest : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    ShowWindow();
    ASSERT_NE(PutVelocity(1), nullptr);
    ASSERT_NE(PutVelocity(2), nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    CleanUpMCDPlot();
    bIntegrateDist = bRescaleDist = bGetDistRange = false;
    // The arrays the test lent went with it; the lists the program made are released.
    for (auto& takeBack : lent_) takeBack();
    lent_.clear();
    bMixContiDisc = bMultiWLContiDisc = false;
    gNSETS = gNMULTIWLVEL = 0;
    nMCDspecies1 = 0;
    MakeGlobalMCDLists();
    bWithPriorProb1 = bShowSappDiffBroadeing = false;
    XpTest::TearDown();
  }
  // Points a slot of the program at an array of the test, taken back in TearDown.
  template <class T>
  void Lend(T*& slot, T* p) {
    slot = p;
    lent_.push_back([&slot] { slot = nullptr; });
  }
  std::vector<std::function<void()>> lent_;
  // The distribution plot of a curve over s = 1..11 in its panel below the data plots.
  void MakePlot() {
    for (int i = 0; i <= 10; ++i) {
      s_[i] = 1.0f + i;
      c_[i] = 0.1f * i;
    }
    curve_ = std::make_unique<CCurve>(s_, c_, 11, 0, 0);
    pMCDPlot = new CWINPlot;
    pMCDPlot->SetFrame(CONTINFRAMETOP, 50, 950, 985);
    pMCDPlot->AddCurve(curve_.get());
    pMCDPlot->SetRange(1, 11, 0, 1);
  }
  float s_[11], c_[11];
  std::unique_ptr<CCurve> curve_;
  int SPix(float s) { return W().XLogToPix(pMCDPlot->RToX(s)); }
  int PlotY() { return W().Host().ClientSize().cy * 9 / 10; }
  void Mouse(K k, int x, int y, unsigned mods = 0) { hb().window().Mouse(k, x, y, mods); }
  void RightDrag(int from, int to, int y) {
    Mouse(K::RButtonDown, from, y, plat::MK_RBUTTON);
    Mouse(K::Move, to, y, plat::MK_RBUTTON);
    Mouse(K::RButtonUp, to, y);
  }
  std::string LastMessage() const {
    std::string m;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") m = e.text;
    return m;
  }
};

// Three species of segment 1 at s = 2, 4, 6 with masses 10, 20, 30 kDa.
struct Segment1 {
  std::vector<float> s{0, 2, 4, 6}, m{0, 1e4f, 2e4f, 3e4f};
  Segment1() {
    nMCDspecies1 = 3;
    MCDcont1S = s.data();
    MCDcont1M = m.data();
  }
  ~Segment1() { MCDcont1S = MCDcont1M = nullptr; }
};

}  // namespace

TEST_F(DistributionTest, NothingHappensWithoutThePlot) {
  hb().expectMessageBox("no distribution shown", plat::IDOK);  // says what it integrates
  W().CmIntegrate();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(bIntegrateDist || bGetDistRange);
  hb().setClipboardText("kept");
  RightDrag(300, 600, PlotY());
  EXPECT_FALSE(bRescaleDist || bGetDistRange || SelectDistRange);
  // No continuous distribution held: each copy says so, and the clipboard keeps its text.
  hb().expectMessageBox("no distribution to copy", plat::IDOK);
  W().CmCopyDistribTable();
  hb().expectMessageBox("no distribution to copy", plat::IDOK);
  W().CmCopyPriorTable();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(hb().clipboardText(), "kept");
  // Twin: a c(s) distribution held is copied, s with D, M, f/f0, Rh and c(s) a row per point.
  ASSERT_TRUE(ResizeDistributionTable(2));
  const float values[][2] = {{1, 2}, {5, 4}, {1e4f, 3e4f}, {1.2f, 1.2f}, {2, 3}, {0.5f, 0.25f}};
  int column = 0;
  for (float* a : {pSArray, pDArray, pMArray, pFF0Array, pRhArray, pDistributionArray}) {
    a[1] = values[column][0];
    a[2] = values[column][1];
    ++column;
  }
  W().CmCopyDistribTable();
  ResizeDistributionTable(0);
  EXPECT_EQ(hb().clipboardText(), "1\t5\t10000\t1.2\t2\t0.5\n2\t4\t30000\t1.2\t3\t0.25\n");
}

TEST_F(DistributionTest, IntegrationOverADrawnRange) {
  MakePlot();
  // Experiment 1 holds segment 1 (s = 2, 4, 6) at 1, 2, 3; experiment 2 holds nothing.
  bMixContiDisc = true;
  Segment1 seg;
  std::vector<float> concs{0, 1, 2, 3};
  Lend(ppAllExperiments[1]->MCDlocCont1Concs, concs.data());
  ppAllExperiments[1]->alloccont1 = 3;
  hb().expectMessageBox("SELECT INTEGRATION RANGE", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(CM_INTEGRATE));
  EXPECT_TRUE(bIntegrateDist && bGetDistRange);
  hb().expectMessageBox("INTEGRATE DISTRIBUTION", plat::IDOK);
  RightDrag(SPix(3), SPix(7), PlotY());
  float s1 = 0, s2 = 0;
  const std::string text = LastMessage();
  ASSERT_EQ(std::sscanf(text.c_str(), "Integral from %f to %f", &s1, &s2), 2) << text;
  EXPECT_NEAR(s1, 3.0f, kPixelS);
  EXPECT_NEAR(s2, 7.0f, kPixelS);
  // One paragraph (named by the experiment's file) and one table row per active experiment:
  // the points at 4 and 6 S lie in the range.
  const std::string name1 = ppAllExperiments[1]->ExperimentFileName;
  EXPECT_NE(text.find(name1 + ":\n\tconcentration [Signal] = 5.000000e+00\n\tWeight (Signal) "
                      "Average s-value = 5.200000\n\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(hb().clipboardText(), "5\t5.2\n0\t0\n");
  ppAllExperiments[1]->alloccont1 = 0;
  EXPECT_FALSE(bIntegrateDist || bRescaleDist || bGetDistRange || SelectDistRange);
}

TEST_F(DistributionTest, DrawnRangeRescalesAndDoubleClickRestores) {
  MakePlot();
  // The full range covers the model's species: one segment of 1..11 S.
  nMCDspecies1 = 11;
  MCDsmin1 = 1.0f;
  MCDsmax1 = 11.0f;
  MakeGlobalMCDLists();
  const float shownMin = pMCDPlot->GetRMin(), shownMax = pMCDPlot->GetRMax();
  RightDrag(SPix(4), SPix(4) + 10, PlotY());  // 10 pixels: no range
  EXPECT_FLOAT_EQ(pMCDPlot->GetRMin(), shownMin);
  EXPECT_FLOAT_EQ(pMCDPlot->GetRMax(), shownMax);
  EXPECT_TRUE(bRescaleDist);  // the press asked for a range
  RightDrag(SPix(8), SPix(4), PlotY());       // drawn leftwards
  EXPECT_NEAR(pMCDPlot->GetRMin(), 4.0f, kPixelS);
  EXPECT_NEAR(pMCDPlot->GetRMax(), 8.0f, kPixelS);
  EXPECT_FALSE(bRescaleDist || bGetDistRange);
  // A press above the distribution panel is not in it.
  RightDrag(SPix(5), SPix(9), W().Host().ClientSize().cy / 2);
  EXPECT_NEAR(pMCDPlot->GetRMax(), 8.0f, kPixelS);
  bRescaleDist = bGetDistRange = true;
  Mouse(K::RButtonDblClk, SPix(5), PlotY(), plat::MK_RBUTTON);
  EXPECT_FALSE(bRescaleDist || bGetDistRange);
  EXPECT_LE(pMCDPlot->GetRMin(), 1.0f);
  EXPECT_GE(pMCDPlot->GetRMax(), 11.0f);
}

TEST_F(DistributionTest, HybridTablesAskTheDataSetAndRefuseEmptySlots) {
  bMixContiDisc = true;
  Segment1 seg;
  std::vector<double> prior{0, 0.5, 0.25, 0.125};
  bWithPriorProb1 = true;
  Lend(PriorProb1P, prior.data());
  hb().expectInput("Data Set #", "2");
  hb().expectMessageBox("copy prior of continuous distribution 1 to clipboard?", plat::IDYES);
  W().CmCopyPriorTable();
  EXPECT_EQ(hb().clipboardText(), "2\t10000\t0.5\n4\t20000\t0.25\n6\t30000\t0.125\n");

  std::vector<float> concs{0, 1.5f, 0, 3e-7f};
  Lend(ppAllExperiments[2]->MCDlocCont1Concs, concs.data());
  hb().setClipboardText("kept");
  hb().expectInput("Data Set #", "3");
  hb().expectMessageBox("invalid data set #", plat::IDOK);
  W().CmCopyDistribTable();
  // 31 and 0 name no slot: asked again with the reason; Cancel ends the command.
  hb().expectInput("Data Set #", "31");
  hb().expectInput("experiment number must be a whole number from 1 to 30", "0");
  hb().expectInputCancel("experiment number must be a whole number from 1 to 30");
  W().CmCopyDistribTable();
  EXPECT_EQ(hb().clipboardText(), "kept");
  // No active discrete species: asked anyway, an empty table.
  hb().expectInput("Data Set #", "2.9");
  hb().expectInput("experiment number must be a whole number from 1 to 30", "2");
  hb().expectMessageBox("copy discrete species to clipboard?", plat::IDYES);
  hb().expectMessageBox("copy continuous distribution 1 to clipboard?", plat::IDNO);
  W().CmCopyDistribTable();
  EXPECT_EQ(hb().clipboardText(), "");
  hb().expectInput("Data Set #", "2");
  hb().expectMessageBox("copy discrete species to clipboard?", plat::IDNO);
  hb().expectMessageBox("copy continuous distribution 1 to clipboard?", plat::IDYES);
  W().CmCopyDistribTable();
  EXPECT_EQ(hb().clipboardText(), "2\t10000\t1.5\n4\t20000\t0\n6\t30000\t3e-07\n");
}

TEST_F(DistributionTest, MultiSignalTablesRefuseSetsAndSignalsBeyondTheHeldOnes) {
  bMultiWLContiDisc = true;
  Segment1 seg;
  gNSETS = 2;
  gNMULTIWLVEL = 3;
  std::vector<float> w1{0, 1, 2, 3}, w3{0, 7, 8, 9};
  float* signals[4] = {nullptr, w1.data(), nullptr, w3.data()};
  CmwlXSet set;
  set.MultiWLCont1Concs = signals;
  Lend(ppmwlXSets[1], &set);  // set 2 holds nothing

  hb().setClipboardText("kept");
  for (const char* q : {"3", "2"}) {
    hb().expectInput("Multi-WL Set #", q);
    hb().expectMessageBox("invalid data set #", plat::IDOK);
    W().CmCopyDistribTable();
  }
  hb().expectInput("Multi-WL Set #", "0");  // no set number: asked again, then cancelled
  hb().expectInputCancel("set number must be a whole number from 1 to 100000");
  W().CmCopyDistribTable();
  hb().expectInput("Multi-WL Set #", "1");
  hb().expectMessageBox("copy continuous segment 1 to clipboard?", plat::IDYES);
  hb().expectInput("WL or Chromophore #", "4");
  hb().expectMessageBox("invalid data set #", plat::IDOK);
  W().CmCopyDistribTable();
  EXPECT_EQ(hb().clipboardText(), "kept");
  // Signal 3 of three is copied and ends the loop.
  hb().expectInput("Multi-WL Set #", "1");
  hb().expectMessageBox("copy continuous segment 1 to clipboard?", plat::IDYES);
  hb().expectInput("WL or Chromophore #", "3");
  W().CmCopyDistribTable();
  EXPECT_EQ(hb().clipboardText(), "2\t10000\t7\n4\t20000\t8\n6\t30000\t9\n");

  // Priors: signal 1, then signal 4 of four signals (no prior map: a column of zeros), which
  // ends the loop.
  gNMULTIWLVEL = 4;
  std::vector<double> p11{0, 0.1, 0.2, 0.3};
  Lend(MapPriorProbMWLSeg11P, p11.data());
  hb().expectInput("Multi-WL Set #", "1");
  hb().expectMessageBox("copy prior of continuous segment 1 to clipboard?", plat::IDYES);
  hb().expectInput("WL or Chromophore #", "1");
  hb().expectInput("WL or Chromophore #", "4");
  W().CmCopyPriorTable();
  EXPECT_EQ(hb().clipboardText(), "2\t10000\t0\n4\t20000\t0\n6\t30000\t0\n");
  bool sawSignal1 = false;
  for (const auto& e : hb().transcript())
    if (e.kind == "clipboard" && e.text == "2\t10000\t0.1\n4\t20000\t0.2\n6\t30000\t0.3\n")
      sawSignal1 = true;
  EXPECT_TRUE(sawSignal1);
}

namespace {

// The local hybrid dialog: a ticked segment of resolution 0 is refused and kept open, and so
// is a resolution that is no whole number (2.7); a discrete species at the segment's s max is
// reported; Cancel leaves the dialog-open flag clear.
TEST_F(DistributionTest, HybridDialogRefusesAnEmptySegmentAndAFractionalResolution) {
  bMixContiDisc = true;
  nMCDspecies1 = 0;
  hb().expectDialog("666", {{809, "1"}, {601, "0"}, {602, "1"}, {603, "9"}, {605, "1.3"},
                            {626, "1"}, {636, "9"}, {616, "50000"}});
  hb().expectMessageBox("ERROR: uncheck segment 1 or enter resolution > 0", plat::IDOK);
  hb().expectDialog("666", {{601, "2.7"}});
  hb().expectMessageBox("Invalid Entry\nsegment 1 resolution: 2.7 must be a whole number", plat::IDOK);
  hb().expectDialog("666", {{601, "2"}});
  hb().expectMessageBox("possible error: discrete species 1 is inside continuous segment",
                        plat::IDOK);
  W().GetMixContiDiscParameters();
  EXPECT_EQ(nMCDspecies1, 2);
  EXPECT_EQ(nMCDlist, 3);
  EXPECT_FLOAT_EQ(MCDff01, 1.3f);
  EXPECT_FALSE(bPARAMBOXOPEN);
  hb().expectDialog("666", {}, {plat::IDCANCEL});
  W().GetMixContiDiscParameters();
  EXPECT_FALSE(bPARAMBOXOPEN);
  EXPECT_EQ(nMCDspecies1, 2);
  MCDSpecExistArray[1] = 0;
  nMCDspecies1 = 0;
  MakeGlobalMCDLists();
}

// The segment fields of the local dialog that give segment 1 five linear points of 1-9 S.
std::vector<std::pair<int, std::string>> Segment1Fields() {
  return {{809, "1"}, {601, "5"}, {602, "1"}, {603, "9"}, {604, "1"}, {807, "0"}, {605, "1.3"}};
}

// Grids the list cannot hold are refused by name before they reach the list: a resolution
// above the limit, a log grid through s <= 0.
TEST_F(DistributionTest, HybridDialogRefusesGridsTheListCannotHold) {
  bMixContiDisc = true;
  nMCDspecies1 = 0;
  auto fields = Segment1Fields();
  fields.push_back({601, "1e6"});
  hb().expectDialog("666", fields);
  hb().expectMessageBox("segment 1: resolution 1e6 is above the limit 2000", plat::IDOK);
  hb().expectDialog("666", {{601, "10"}, {604, "0"}, {807, "1"}, {602, "0"}});
  hb().expectMessageBox("segment 1: a log grid needs s min and s max above 0", plat::IDOK);
  hb().expectDialog("666", {{602, "0.5"}});
  W().GetMixContiDiscParameters();
  EXPECT_EQ(nMCDspecies1, 10);
  EXPECT_FALSE(MCDlinlog1);
  EXPECT_FLOAT_EQ(MCDsmin1, 0.5f);
  EXPECT_EQ(nMCDlist, 10);
  nMCDspecies1 = 0;
  MCDlinlog1 = true;
  MakeGlobalMCDLists();
}

// Every number of the hybrid dialog is read whole and checked against its quantity; a refusal
// names the field and the reason and keeps the dialog open with nothing stored. Beside each,
// the legitimate value is taken: f/f0 1, a floating discrete species (s -5), M given as 4e4.
TEST_F(DistributionTest, HybridDialogRefusesNumbersOutsideTheirQuantityNamingTheField) {
  bMixContiDisc = true;
  nMCDspecies1 = 0;
  struct Case {
    std::vector<std::pair<int, std::string>> typed;
    const char* says;
  };
  const Case cases[] = {
      {{{605, "0.5"}}, "segment 1 frictional ratio: 0.5 must be from 1 to 100"},
      {{{605, "0"}}, "segment 1 frictional ratio: 0 must be from 1 to 100"},
      {{{605, "101"}}, "segment 1 frictional ratio: 101 must be from 1 to 100"},
      {{{602, "9"}, {603, "1"}}, "segment 1 s min 9 must lie below segment 1 s max 1"},
      {{{602, "9"}}, "segment 1 s min 9 must lie below segment 1 s max 9"},
      {{{603, "1e30"}}, "segment 1 s max: 1e+30 must be from -100000 to 100000 S"},
      {{{636, "-1e30"}}, "species 1 s: -1e+30 must be from -100000 to 100000 S"},
      {{{616, "-1"}}, "species 1 M: -1 must be from 1 to 1e+12 g/mol"},
      {{{616, "1e-50"}}, "species 1 M: 1e-50 is 0 in single precision, and must be from 1 to 1e+12 g/mol"},
      {{{616, "1e30"}}, "species 1 M: 1e+30 must be from 1 to 1e+12 g/mol"},
      {{{616, "4e4 Da"}}, "species 1 M: \"4e4 Da\" is not a number"},
      {{{601, "nan"}}, "segment 1 resolution: \"nan\" is not a finite number"},
      {{{614, "-0.7"}, {613, "1"}}, "P: -0.7 must be above 0 and at most 1e+12"},
      {{{614, "1e13"}, {613, "1"}}, "P: 1e+13 must be above 0 and at most 1e+12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    hb().clear();
    auto fields = Segment1Fields();
    fields.insert(fields.end(), {{626, "1"}, {636, "12"}, {616, "50000"}});
    fields.insert(fields.end(), c.typed.begin(), c.typed.end());
    hb().expectDialog("666", fields, {plat::IDOK, plat::IDCANCEL});
    hb().expectMessageBox(std::string("Invalid Entry\n") + c.says, plat::IDOK);
    W().GetMixContiDiscParameters();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(nMCDspecies1, 0) << "nothing stored";
  }
  hb().clear();
  auto fields = Segment1Fields();
  // The edges beside: f/f0 100, P a ratio of 1e12; M 1e6.
  fields.insert(fields.end(), {{605, "100"}, {626, "1"}, {636, "-5"}, {616, "1e6"}, {614, "1e12"}, {613, "1"}});
  hb().expectDialog("666", fields);
  W().GetMixContiDiscParameters();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(nMCDspecies1, 5);
  EXPECT_EQ(MCDff01, 100.0f);
  EXPECT_EQ(MCDglobS[1], -5.0f);
  EXPECT_EQ(MCDglobM[1], 1e6f);
  MCDSpecExistArray[1] = 0;
  nMCDspecies1 = 0;
  MCDff01 = 1.2f;
  MakeGlobalMCDLists();
}

// "PP" without regularisation: the warning, the dialog closes, the switch is set and no peak
// dialog opens. With regularisation the peak dialog opens: a ticked peak of amplitude 0 and an
// unticked one are stored unset, a negative amplitude or a width that is no number keeps the
// dialog open; the next opening shows what was stored.
TEST_F(DistributionTest, PriorPeaksAskedOnlyWithRegularisation) {
  bMixContiDisc = true;
  nMCDspecies1 = 0;
  IniMaxEntPriorLists();
  auto fields = Segment1Fields();
  fields.push_back({973, "1"});
  fields.push_back({613, "0"});
  hb().expectDialog("666", fields);
  hb().expectMessageBox("Regularization Needs to be Switched on for Prior Probabilities to Take Effect",
                        plat::IDOK);
  W().GetMixContiDiscParameters();
  EXPECT_TRUE(bWithPriorProb1);
  EXPECT_EQ(nMCDspecies1, 5);
  EXPECT_EQ(PriorList(1).width[1], -1.0);

  hb().expectDialog("666", {{613, "1"}, {614, "0.7"}});
  hb().expectDialog("976", {{978, "1"}, {988, "3"}, {998, "0"}, {1008, "-1"},  // refused
                            {979, "1"}, {989, "5"}, {999, "0.5"}, {1009, "0"},
                            {980, "0"}, {990, "7"}, {1000, "1"}, {1010, "9"}});
  hb().expectMessageBox("Invalid Entry\npeak #1 amplitude: -1 must be 0 or more", plat::IDOK);
  hb().expectDialog("976", {{998, "wide"}});  // refused
  hb().expectMessageBox("Invalid Entry\npeak #1 width: \"wide\" is not a number", plat::IDOK);
  hb().expectDialog("976", {{998, "0"}, {1008, "12.5"}});
  W().GetMixContiDiscParameters();
  const PriorPeakList l = PriorList(1);
  EXPECT_EQ(l.s[1], 3.0);
  EXPECT_EQ(l.width[1], 0.0);
  EXPECT_EQ(l.amplitude[1], 12.5);
  EXPECT_EQ(l.width[2], -1.0) << "amplitude 0: unset";
  EXPECT_EQ(l.s[2], 5.0);
  EXPECT_EQ(l.width[3], -1.0);
  EXPECT_EQ(l.s[3], 0.0) << "not ticked: unset whatever its fields hold";
  EXPECT_TRUE(bWithPriorProb1);
  // The prior built from it: width 0 at 3 S on the grid 1, 3, 5, 7, 9 puts 2A/(s_3 - s_2) on 3 S.
  EXPECT_NEAR(PriorProb1P[2], 1.0 + 2 * 12.5 / 2.0, 1e-9);

  hb().expectDialog("976", {}, {plat::IDCANCEL});
  W().GetMCDPriorParameters(1);
  const PriorParamsTransferStruct& t = cPriorParamsTransferStruct;
  EXPECT_STREQ(t.title, "segment 1 ");
  EXPECT_TRUE(t.Peak[0]);
  EXPECT_STREQ(t.PeakLoc[0], "3.000 ");
  EXPECT_STREQ(t.PeakAmplitude[0], "12.5 ");
  EXPECT_FALSE(t.Peak[1]) << "a ticked peak of amplitude 0 comes back not ticked";
  EXPECT_STREQ(t.PeakLoc[1], "0.000 ");
  W().GetMCDPriorParameters(4);  // no such list in this mode: no dialog
  IniMaxEntPriorLists();
  MCDWithTikhReg = false;
  nMCDspecies1 = 0;
  MakeGlobalMCDLists();
}

// The hybrid dialog shows segment 1, species 1 and the links in their formats; an unticked
// segment box turns the segment off but keeps its frictional-ratio fit as entered.
TEST_F(DistributionTest, HybridDialogShowsItsFormatsAndAnUntickedSegmentKeepsItsFit) {
  SegmentOneScope values;
  bMixContiDisc = true;
  hb().expectDialog("666", {}, {plat::IDCANCEL});
  W().GetMixContiDiscParameters();
  ExpectSegmentOneShown(mcdTransferStruct);
  hb().expectDialog("666", {{809, "0"}, {602, "2"}, {616, "60000"}});
  W().GetMixContiDiscParameters();
  EXPECT_EQ(nMCDspecies1, 0);
  EXPECT_FLOAT_EQ(MCDsmin1, 2.0f);
  EXPECT_FLOAT_EQ(MCDglobM[1], 60000.0f);
  EXPECT_EQ(nMCDlinkMBase, 2);
  EXPECT_TRUE(MCDfitff01);
}

// Confirmed unchanged, the hybrid dialog keeps every digit of the values it shows rounded (a
// fitted f/f0 of a saved session reopened, whose dialog opens at the start); an edited field
// takes what was typed.
TEST_F(DistributionTest, HybridDialogConfirmedUnchangedKeepsUnroundedValues) {
  SegmentOneScope values;
  bMixContiDisc = true;
  const float pval = MCDWPval;
  MCDff01 = 1.31677771f, MCDsmin1 = 0.4567891f, MCDglobS[1] = 12.3456789f, MCDglobM[1] = 51234.56789f;
  MCDWPval = 0.6834567f;
  hb().expectDialog("666", {});
  W().GetMixContiDiscParameters();
  EXPECT_EQ(MCDff01, 1.31677771f);
  EXPECT_EQ(MCDsmin1, 0.4567891f);
  EXPECT_EQ(MCDglobS[1], 12.3456789f);
  EXPECT_EQ(MCDglobM[1], 51234.56789f);
  EXPECT_EQ(MCDWPval, 0.6834567f);
  hb().expectDialog("666", {{605, "1.317"}, {602, "0.46"}});
  W().GetMixContiDiscParameters();
  EXPECT_EQ(MCDff01, 1.317f);
  EXPECT_EQ(MCDsmin1, 0.46f);
  MCDWPval = pval;
}

}  // namespace

// A click on the distribution plot's button switches the diffusion-broadened shapes on, the next
// one off; the paint draws them only while on.
TEST_F(DistributionTest, TestButtonTogglesTheBroadenedShapes) {
  MakePlot();
  SetupTestButton();
  bMixContiDisc = true;
  Segment1 seg;
  std::vector<float> concs{0, 1, 2, 3};
  Lend(ppAllExperiments[1]->MCDlocCont1Concs, concs.data());
  ppAllExperiments[1]->alloccont1 = 3;
  const size_t plain = MCDOverlayMetaFiles().size();
  const plat::gdi::Size client = W().Host().ClientSize();
  const int px = static_cast<int>((pTestButton->xlower + pTestButton->xupper) / 2.0 / 1.4 * client.cx / 1000);
  const int py = static_cast<int>((pTestButton->yupper + pTestButton->ylower) / 2.0 * client.cy / 1000);
  auto click = [&] {
    Mouse(K::LButtonDown, px, py, plat::MK_LBUTTON);
    Mouse(K::LButtonUp, px, py);
  };
  click();
  EXPECT_TRUE(bShowSappDiffBroadeing);
  EXPECT_TRUE(pTestButton->bonstate);
  EXPECT_EQ(MCDOverlayMetaFiles().size(), plain + 1);  // the segment's broadened ends
  click();
  EXPECT_FALSE(bShowSappDiffBroadeing);
  EXPECT_EQ(MCDOverlayMetaFiles().size(), plain);
  // The single-signal plot stays while a parameter dialog is open.
  bPARAMBOXOPEN = true;
  EXPECT_EQ(MCDOverlayMetaFiles().size(), plain);
  bPARAMBOXOPEN = false;
  ppAllExperiments[1]->alloccont1 = 0;
}

// Copy Distribution Table after a c(s) table is held: six columns s, D, M, f/f0, Rh, c per
// species, in the table's order.
TEST_F(DistributionTest, ContinuousTableIsCopiedWithSixColumns) {
  const int keepN = nDistribSpecies;
  const float keepMin = Smin, keepMax = Smax;
  bContinuousSDistribution = true;
  nDistribSpecies = 3;
  Smin = 2.0f;
  Smax = 6.0f;
  ASSERT_TRUE(AllocateDistributionData());
  MakeParameterDistributionTable();
  pDistributionArray[1] = 0.25f, pDistributionArray[2] = 0.5f, pDistributionArray[3] = 0.125f;
  W().CmCopyDistribTable();
  const std::string text = hb().clipboardText();
  std::vector<std::vector<float>> rows;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::vector<float> row;
    const std::string line = text.substr(start, end - start);
    size_t p = 0;
    while (p < line.size()) {
      size_t q = line.find('\t', p);
      if (q == std::string::npos) q = line.size();
      row.push_back(std::stof(line.substr(p, q - p)));
      p = q + 1;
    }
    rows.push_back(row);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ASSERT_EQ(rows.size(), 3u) << text;
  const float s[] = {2, 4, 6}, c[] = {0.25f, 0.5f, 0.125f};
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(rows[k].size(), 6u) << text;
    EXPECT_NEAR(rows[k][0], s[k], 1e-5);
    EXPECT_NEAR(rows[k][1], pDArray[k + 1], 1e-5 * pDArray[k + 1]);
    EXPECT_NEAR(rows[k][2], pMArray[k + 1], 1e-4 * pMArray[k + 1]);
    EXPECT_NEAR(rows[k][3], PriorFrictionalRatio, 1e-5);
    EXPECT_NEAR(rows[k][4], pRhArray[k + 1], 1e-4 * pRhArray[k + 1]);
    EXPECT_NEAR(rows[k][5], c[k], 1e-6);
  }
  FreeDistributionData();
  EXPECT_FALSE(bDistributionDataAllocated);
  bContinuousSDistribution = false;
  nDistribSpecies = keepN;
  Smin = keepMin;
  Smax = keepMax;
}
