// Priors of the hybrid segments from peak lists, the two-point rule for peaks narrower than
// the grid, and the prior file written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "parameters/modelstate.h"
#include "platform/headless/headless.h"

namespace {

class HybridPrior : public ::testing::Test {
 protected:
  void SetUp() override {
    IniMaxEntPriorLists();
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) MCDSpecExistArray[i] = 0;
    nMCDspecies1 = 11;  // 1, 2, ..., 11 S: step h = 1
    MCDsmin1 = 1.0f;
    MCDsmax1 = 11.0f;
    MCDlinlog1 = true;
    nMCDspecies2 = nMCDspecies3 = 0;
    MakeGlobalMCDLists();
    plat::headless::defaultBackend().clear();
    dir_ = std::filesystem::temp_directory_path() / ("talvorn_prior_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    IniMaxEntPriorLists();
    nMCDspecies1 = 0;
    MakeGlobalMCDLists();
    std::filesystem::remove_all(dir_);
  }
  static void Peak(int list, int i, double s, double w, double a) {
    PriorPeakList l = PriorList(list);
    l.s[i] = s, l.width[i] = w, l.amplitude[i] = a;
  }
  static int Boxes(const std::string& part) {
    int n = 0;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.text.find(part) != std::string::npos) ++n;
    return n;
  }
  std::filesystem::path dir_;
};

TEST_F(HybridPrior, WidthZeroPeaksFollowTheTwoPointRule) {
  bWithPriorProb1 = true;
  struct Row {
    double s, a;
    int t;          // grid point that takes the first share (s_t = t)
    double first, second;  // what is added to t and t+1
    const char* why;
  };
  const Row rows[] = {
      {5.0, 3.0, 5, 6.0, 0.0, "on a grid point: 2A/h on it alone"},
      {5.5, 3.0, 5, 3.0, 3.0, "halfway: A/h on each"},
      {1.5, 3.0, 1, 0.0, 0.0, "first interval: nothing"},
      {10.5, 3.0, 10, 0.0, 0.0, "last interval: nothing"},
      {20.0, 3.0, 1, 0.0, 0.0, "outside the grid: nothing"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    IniMaxEntPriorLists();
    bWithPriorProb1 = true;
    Peak(1, 1, r.s, 0.0, r.a);
    MCDMakePriorProb();
    double total = 0;
    for (int i = 1; i <= 11; ++i) total += PriorProb1P[i] - 1.0;
    EXPECT_NEAR(PriorProb1P[r.t] - 1.0, r.first, 1e-3);
    EXPECT_NEAR(PriorProb1P[r.t + 1] - 1.0, r.second, 1e-3);
    EXPECT_NEAR(total, r.first + r.second, 1e-3);
  }
  // Off-centre: the pair's profile is centred on the peak.
  IniMaxEntPriorLists();
  bWithPriorProb1 = true;
  Peak(1, 1, 5.3, 0.0, 2.0);
  MCDMakePriorProb();
  const double c5 = PriorProb1P[5] - 1, c6 = PriorProb1P[6] - 1;
  EXPECT_NEAR(c5 + c6, 4.0, 1e-9);
  TwoPointContext c{4, 5, 6, 7, 2.0, 5.3};
  EXPECT_NEAR(TwoPointIntegrateFun(c, (c5 - c6) / 2), 0.0, 1e-3);
}

TEST_F(HybridPrior, GaussianPeaksAddAndUnsetPeaksAreSkipped) {
  bWithPriorProb1 = true;
  Peak(1, 3, 4.0, 1.5, 2.0);  // peak 2 unset: the single-signal prior still uses peak 3
  MCDMakePriorProb();
  for (int i = 1; i <= 11; ++i)
    EXPECT_NEAR(PriorProb1P[i], 1.0 + 2.0 * std::exp(-(4.0 - i) * (4.0 - i) / 2.25), 1e-12) << i;
  // The multi-signal builder stops at the first unset peak.
  double prior[12];
  for (double& p : prior) p = 1.0;
  PriorPeakList l = PriorList(1);
  MWLMakePriorProbToArrays(l.s, l.width, l.amplitude, MCDcont1S, 11, prior);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(prior[i], 1.0);
  // Without the switch every entry is exactly 1.
  bWithPriorProb1 = false;
  MCDMakePriorProb();
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(PriorProb1P[i], 1.0);
}

TEST_F(HybridPrior, FileRoundTripAndRefusedLengths) {
  Peak(1, 1, 4.25, 0.5, 12.5);
  Peak(2, 10, 7.125, 0.0, 3.0);
  Peak(12, 4, 1.5, 2.0, 100.0);
  const std::string path = (dir_ / "a.talvorn_PRIOR").string();
  ASSERT_TRUE(WritePriorToFile(path.c_str()));
  const std::string text = PriorFileText();
  EXPECT_EQ(text.substr(0, 29), "\t4.250000\t0.500000\t12.500000\n");
  IniMaxEntPriorLists();
  ASSERT_TRUE(ReadPriorFromFile(path.c_str(), true));
  EXPECT_EQ(PriorList(1).s[1], 4.25);
  EXPECT_EQ(PriorList(2).s[10], 7.125);
  EXPECT_EQ(PriorList(2).width[10], 0.0);
  EXPECT_EQ(PriorList(12).amplitude[4], 100.0);
  EXPECT_EQ(PriorList(3).width[1], -1.0);
  EXPECT_TRUE(bWithPriorProb1);
  EXPECT_TRUE(bWithPriorProb2);
  EXPECT_FALSE(bWithPriorProb3);
  EXPECT_FALSE(bWithPriorProbMWLSeg33);
  // In the multi-signal mode the read switches on the multi-signal lists only.
  IniMaxEntPriorLists();
  bMultiWLContiDisc = true;
  ASSERT_TRUE(ReadPriorFromFile(path.c_str(), true));
  bMultiWLContiDisc = false;
  EXPECT_TRUE(bWithPriorProbMWLSeg33);
  EXPECT_FALSE(bWithPriorProbMWLSeg11);
  EXPECT_FALSE(bWithPriorProb1);
  bWithPriorProbMWLSeg33 = false;

  // 119 and 121 lines are refused; the lists stay and the switches still follow them.
  for (int extra : {-1, 1}) {
    std::string cut = text;
    if (extra < 0) cut.erase(cut.rfind('\n', cut.size() - 2) + 1);
    else cut += "\n";
    const std::string bad = (dir_ / "bad.talvorn_PRIOR").string();
    std::ofstream(bad) << cut;
    bWithPriorProb1 = false;
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().expectMessageBox("could not load prior file", plat::IDOK);
    EXPECT_FALSE(ReadPriorFromFile(bad.c_str(), true)) << extra;
    EXPECT_EQ(Boxes("could not load prior file"), 1);
    EXPECT_EQ(PriorList(1).s[1], 4.25);
    EXPECT_TRUE(bWithPriorProb1);
  }
  // The message names the file and what is wrong with it; a file cut in its last number (no
  // line end, "100.0" become "10") was once loaded without a word.
  std::string lastCut = text;
  lastCut.erase(lastCut.size() - 6);
  std::string comma = text;
  comma.replace(comma.find("4.250000"), 8, "4,25");
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {{lastCut, "line 120 has no line end (the file may have been cut)"},
               {comma, "line 1: \"4,25\" is not a number (decimal comma?)"},
               {text + "\n", "it holds 121 lines, not 120"}};
  const std::string bad = (dir_ / "bad.talvorn_PRIOR").string();
  for (const Case& c : cases) {
    std::ofstream(bad, std::ios::binary) << c.text;
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().expectMessageBox("could not load prior file " + bad + "\n" + c.says,
                                                      plat::IDOK);
    EXPECT_FALSE(ReadPriorFromFile(bad.c_str(), false)) << c.says;
    EXPECT_EQ(plat::headless::defaultBackend().pendingAnswers(), 0u);
    EXPECT_EQ(PriorList(12).amplitude[4], 100.0);
  }
  // A folder that does not exist: the write says it failed.
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().expectMessageBox("could not write prior file", plat::IDOK);
  EXPECT_FALSE(WritePriorToFile((dir_ / "missing" / "x.talvorn_PRIOR").string().c_str()));
}

}  // namespace
