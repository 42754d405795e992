// The hybrid continuous/discrete distribution in a whole session on the headless back end, run
// by scripts as a new user would: the generator's scans of three known species load, the local
// hybrid model is selected by its command and given one continuous segment with regularisation
// in its dialog; Global Run fits, Integrate over a range drawn around each peak gives its area and
// weight-average s, and the copied distribution table holds the species; the global hybrid model
// then runs on the same data, and a prior peak saved with the configuration comes back with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ioconfig.h"
#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/generated_session.h"
#include "distributions/mcdplot.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "shell/settings.h"

namespace {

class HybridSession : public GeneratedSessionTest {
 protected:
  void TearDown() override {
    StartModels();
    nMCDspecies1 = nMCDspecies2 = nMCDspecies3 = 0;
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) MCDSpecExistArray[i] = 0;
    MakeGlobalMCDLists();
    MCDWithTikhReg = false;
    IniMaxEntPriorLists();
    CurrentConfigPath.clear();
    bConfigKnown = false;
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    GeneratedSessionTest::TearDown();
  }
  // Client pixel (default client 1120 x 800) of an s-value on the distribution plot, as the
  // window converts logical units.
  static int SPix(float s) {
    return static_cast<int>(std::floor(pMCDPlot->RToX(s) * 1120.0 / (static_cast<double>(1.4f) * 1000.0)));
  }
  static int PlotY() { return static_cast<int>(std::floor((pMCDPlot->YODMin + pMCDPlot->YODMax) / 2.0 * 800 / 1000.0)); }
  // Integrate, then a right-button drag from s1 to s2 across the distribution plot.
  static std::string IntegrateDrawn(float s1, float s2) {
    const std::string y = " " + std::to_string(PlotY());
    return "command 940\nmouse rdown " + std::to_string(SPix(s1)) + y + " right\nmouse move " +
           std::to_string(SPix(s2)) + y + " right\nmouse rup " + std::to_string(SPix(s2)) + y + "\n";
  }
  struct Integral {
    float from, to, area, average;
  };
  // The integrals the message boxes "INTEGRATE DISTRIBUTION" reported, in order.
  std::vector<Integral> Integrals() const {
    std::vector<Integral> found;
    const std::string key = "messagebox\tINTEGRATE DISTRIBUTION\t";
    for (size_t at = out_.find(key); at != std::string::npos; at = out_.find(key, at + 1)) {
      const std::string text = out_.substr(at + key.size(), out_.find('\n', at) - at - key.size());
      Integral i{};
      const size_t c = text.find("concentration [Signal] = "), w = text.find("Average s-value = ");
      if (std::sscanf(text.c_str(), "Integral from %f to %f", &i.from, &i.to) == 2 && c != std::string::npos &&
          w != std::string::npos && std::sscanf(text.c_str() + c, "concentration [Signal] = %e", &i.area) == 1 &&
          std::sscanf(text.c_str() + w, "Average s-value = %f", &i.average) == 1)
        found.push_back(i);
    }
    return found;
  }
};

// The generator writes 16 scans (not the 40 of a typical run) to keep the session short; the
// species stay well resolved.
TEST_F(HybridSession, CsOfGeneratedSpeciesThenTheGlobalModel) {
  ASSERT_NO_FATAL_FAILURE(GenerateLoadAndSaveThree("three"));
  // One linear segment 0.5-15.35 S of 100 points (step 0.15 S: the species on nodes), f/f0 1.3,
  // no discrete species, Tikhonov regularisation at P 0.7; the table of the continuous
  // distribution copied after each run (the discrete species declined).
  const std::string segment = " 809=1 601=100 602=0.5 603=15.35 604=1 605=1.3 606=0 973=0 613=1 614=0.7 press 1\n";
  const std::string runAndCopy =
      "command 212\ncommand 213\nmessagebox No match \"copy discrete species\"\n"
      "messagebox Yes match \"copy continuous distribution 1\"\ncommand 274\n";
  const std::string local = "autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 549\ndialog 666" + segment;
  // The model set up once shows the distribution plot as the fitting session will (one set, the
  // s-range of the segment): its axes give the pixels of the drawn ranges.
  ASSERT_EQ(Run(local + "command 212\n", {dir_ + "x1.xp"}), 0) << err_;
  ASSERT_NE(pMCDPlot, nullptr);
  ASSERT_FLOAT_EQ(MCDPlotSmax, 15.35f);
  RemoveAllData();
  // Ranges drawn around each peak, the last one past the grid's end.
  const float bounds[4] = {0.3f, 3.5f, 7.25f, 15.6f};
  std::string integrate;
  for (int p = 0; p < 3; ++p) integrate += IntegrateDrawn(bounds[p], bounds[p + 1]);
  ASSERT_EQ(Run(local + runAndCopy + integrate, {dir_ + "x1.xp"}), 0) << err_;
  ASSERT_EQ(GetNExpAllocated(), 1) << err_;
  EXPECT_EQ(out_.find("no regularization"), std::string::npos) << err_;
  const double localRms = ppAllExperiments[1]->locrmsd;
  CheckPeaks(0, "local", 3, 2, 0.075);
  const std::vector<Integral> integrals = Integrals();
  ASSERT_EQ(integrals.size(), 3u) << err_;
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(integrals[p].from, bounds[p], 0.05);  // a pixel is about 0.02 S here
    EXPECT_NEAR(integrals[p].to, bounds[p + 1], 0.05);
    EXPECT_NEAR(integrals[p].area, kLoad[p], 0.01 * kLoad[p]);
    EXPECT_NEAR(integrals[p].average, kS[p], 0.075);
  }
  // The global model (one distribution for all sets, scaled by each set's factor) on the same
  // data, opened afresh.
  RemoveAllData();
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 348\ndialog 349" + segment + runAndCopy,
                {dir_ + "x1.xp"}),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 1) << err_;
  EXPECT_EQ(out_.find("no regularization"), std::string::npos) << err_;
  // Residuals at the noise (0.005; the regularisation adds a percent or so to the sum of squares).
  // With one set the global model is the local one, and both searches stop at the same multiple
  // of the same unregularised sum of squares: the same rms.
  EXPECT_NEAR(localRms, 0.005, 1e-4);
  EXPECT_NEAR(ppAllExperiments[1]->locrmsd, localRms, 1e-3 * localRms);
  CheckPeaks(4, "global", 3, 2, 0.075);  // after the local table and the three integrals

  // A prior peak entered for the segment ("PP" with regularisation opens the peak dialog) is saved
  // with the configuration and comes back when the configuration is read.
  RemoveAllData();
  std::string withPrior = segment;
  withPrior.replace(withPrior.find("973=0"), 5, "973=1");
  const std::string cfg = dir_ + "hybrid.talvorn";
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 348\ndialog 349" + withPrior +
                    "dialog 976 978=1 988=5 998=0.5 1008=20 press 1\ncommand 212\n"
                    "save \"" + cfg + "\" match \"configuration filename\"\n"
                    "messagebox No match \"include new copies\"\ncommand 803\n",
                {dir_ + "x1.xp"}),
            0)
      << err_;
  ASSERT_TRUE(std::filesystem::exists(cfg + "_PRIOR")) << err_;
  RemoveAllData();
  IniMaxEntPriorLists();
  // The program starts with the configuration it saved last (it offers its global hybrid model);
  // the user reads it again by the command.
  ASSERT_EQ(Run("autoack on\nmessagebox Yes match \"switch to global hybrid\"\n"
                "open \"" + cfg + "\" match \"select configuration file\"\ndialog 349 press 2\ncommand 804\n"),
            0)
      << err_;
  EXPECT_EQ(GetNExpAllocated(), 1) << err_;
  const PriorPeakList prior = PriorList(1);
  EXPECT_FLOAT_EQ(prior.s[1], 5.0f);
  EXPECT_FLOAT_EQ(prior.width[1], 0.5f);
  EXPECT_FLOAT_EQ(prior.amplitude[1], 20.0f);
  EXPECT_EQ(prior.width[2], -1.0);
  EXPECT_TRUE(bWithPriorProb1);
}

}  // namespace
