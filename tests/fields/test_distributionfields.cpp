// The distribution dialogs through the whole program, with the example analysis loaded: a
// value no solve can use is refused naming its field; a run whose species cannot describe the
// data stops with one message naming the settings that made them, where it used to end in
// amplitudes that were not numbers; the values beside each one run to finite amplitudes.
#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "distributions/distribstate.h"
#include "distributions/mcdchecks.h"
#include "distributions/prior.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "multisignal/mwldialog.h"
#include "multisignal/mwlstate.h"
#include "parameters/store_snapshot.h"
#include "platform/sys/clocale.h"

namespace {

// Answers that let c(s) and 2-D runs solve here: the internal solve, no outside one.
const char* const kSolveHere =
    "messagebox Yes match \"pre-calculate\"\nmessagebox No match \"external optimization\"\n";
// The exchange of normal equations off (the 2-D dialog holds the switch): c(s) then applies
// its regularisation, whose strength the confidence level sets.
const char* const kExchangeOff = "command 527\ndialog 318 445=0\ncommand 212\n";

class DistributionFields : public ExampleSweepTest {
 protected:
  // Runs `script` in a fresh program with the example opened (its own dialog confirmed), the
  // settings of the dialogs as this process started with them; the message boxes shown after
  // the start, "CAPTION|TEXT" one a line.
  std::string Boxes(const std::string& script) {
    FreshWithExample();
    start_.reset();  // back to the settings it saved
    start_.emplace();
    bExportNormalEquations = true;
    std::ostringstream out, err;
    rc_ = plat::script::RunScript("autoack on\ndialog 306\n" + script, "test", {dir_ + "example/twospecies.talvorn"},
                                  out, err);
    err_ = err.str();
    std::string boxes;
    count_ = 0;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.text.find("pre-calculate") == std::string::npos &&
          e.text.find("external optimization") == std::string::npos) {
        boxes += e.caption + "|" + e.text + "\n";
        ++count_;
      }
    return boxes;
  }
  // The run gave the first experiment a finite amplitude and the distribution an amount.
  static void ExpectSolved() {
    ASSERT_NE(ppAllExperiments[1], nullptr);
    EXPECT_TRUE(std::isfinite(ppAllExperiments[1]->xConcentrationFactor) &&
                ppAllExperiments[1]->xConcentrationFactor > 0)
        << ppAllExperiments[1]->xConcentrationFactor;
    double total = 0;
    for (int k = 1; k <= nDistribSpecies; ++k) total += pDistributionArray[k];
    EXPECT_TRUE(std::isfinite(total) && total > 0) << total;
  }
  std::optional<StoreSnapshot> start_;
  int rc_ = 0;
  int count_ = 0;  // boxes shown by the last script
  std::string err_;
};

// A confidence level above 1 is the chi-square ratio itself: beyond the largest ratio the F
// statistics bracket it is refused, as is a frictional ratio of 1e30; levels and ratios beside
// them regularise the c(s) of frictional ratio 1.2.
TEST_F(DistributionFields, ConfidenceRatioBeyondTheFStatisticsIsRefusedAndLevelsBesideItRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  std::string boxes = Boxes("command 520\ndialog 320 413=1e30 press 1,2\ncommand 212\n");
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_NE(boxes.find("Input Error|Invalid Entry\nconfidence level (F-ratio): 1e+30 must be above 0 and at most 1e+12"),
            std::string::npos)
      << boxes;
  // A frictional ratio no particle has: the species' molar masses would leave the float range.
  boxes = Boxes("command 520\ndialog 320 419=1e30 press 1,2\ncommand 212\n");
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_NE(boxes.find("Input Error|Invalid Entry\nfrictional ratio: 1e+30 must be from 1 to 100"), std::string::npos)
      << boxes;
  const std::string ratio = "|P > 1 => interpreting P value as chi-square ratio\n";
  const struct {
    const char* level;
    std::string boxes;
  } runs[] = {
      {"0.68", ""},
      {"0.95", ""},
      {"1.05", ratio},
      // A ratio the regularisation cannot reach with these data: the search ends at its limit,
      // saying which setting asked for it.
      {"100", ratio + "Error|too many iterations finding root: the sum of squares did not reach 100 times its best, "
                      "the ratio that confidence level (F-ratio) 100 sets\n"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.level);
    boxes = Boxes(std::string(kExchangeOff) + "command 520\ndialog 320 413=" + r.level + "\ncommand 212\ncommand 213\n");
    EXPECT_EQ(rc_, 0) << err_;
    EXPECT_FLOAT_EQ(AcceptedVarianceRatio, std::stof(r.level));
    EXPECT_EQ(boxes, r.boxes);
    ExpectSolved();
  }
}

// Species none of which matches the data (every s of a c(s) or 2-D grid at 0 or below, a
// discrete species of s 0 that the systematic noise takes up whole, or one floating against
// sedimenting data) leave every amount 0: the run stops with one message naming them, where it
// said "error calculating xp amplitude" and wrote amounts that were not numbers. Beside each,
// the values that run.
TEST_F(DistributionFields, RunsWhoseSpeciesMatchNothingStopNamingThemAndTheValuesBesideRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* script;
    const char* says;  // empty: runs without a box
  } cases[] = {
      {"command 520\ndialog 320 406=-5 407=-1\ncommand 212\ncommand 213\n",
       "Error|no species from s min -5 to s max -1 S with frictional ratio 1.2 describes the data: every amount "
       "came out 0"},
      {"command 520\ndialog 320 406=-1 407=8\ncommand 212\n", ""},
      {"command 527\ndialog 318 406=-1 407=0 419=-1 433=0\ncommand 212\ncommand 213\n",
       "Error|no node of the grid from s min -1, s max 0, s min (coarse) -1, s max (coarse) 0 S describes the data"},
      {"command 513\ndialog 307 407=0\ncommand 212\ncommand 213\n",
       "Species 1 s 0 S, Species 1 M 57000: no signal is left once the baseline and the systematic noise are "
       "taken out"},
      {"command 513\ndialog 307 407=-1\ncommand 212\ncommand 213\n",
       "Species 1 s -1 S, Species 1 M 57000: its signal does not match the data"},
      {"command 513\ndialog 307 407=3.5\ncommand 212\ncommand 213\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const bool runs = !*c.says;
    // A run that goes on asks how to solve; a stopped one asks nothing more.
    const std::string script = runs && std::string(c.script).find("command 513") == std::string::npos
                                   ? std::string(c.script) + kSolveHere + "command 213\n"
                                   : c.script;
    const std::string boxes = Boxes(script);
    EXPECT_EQ(rc_, 0) << err_;
    if (runs) {
      EXPECT_EQ(boxes, "");
      ExpectSolved();
      continue;
    }
    EXPECT_NE(boxes.find(c.says), std::string::npos) << boxes;
    EXPECT_EQ(count_, 1) << boxes;
  }
  // A species the noise takes up whole beside one that is determined: the run ends and names
  // the undetermined one by the field that shows its amount, whatever amount was typed there (the
  // run puts the amount it finds into it); typed beside an s that leaves a signal, the amount 0
  // runs without a box.
  for (const char* amount : {"", " 405=0", " 405=1e-45"}) {
    SCOPED_TRACE(amount);
    const std::string boxes =
        Boxes(std::string("command 513\ndialog 307 407=0 408=1") + amount + "\ncommand 212\ncommand 213\n");
    EXPECT_EQ(rc_, 0) << err_;
    EXPECT_EQ(boxes,
              "WARNING|the amount of a species is undetermined (shown as 0):\nSpecies 1 c, with Species 1 s 0 S, "
              "Species 1 M 57000: no signal is left once the baseline and the systematic noise are taken out\n");
    ExpectSolved();
  }
  EXPECT_EQ(Boxes("command 513\ndialog 307 407=3.5 405=0\ncommand 212\ncommand 213\n"), "");
  EXPECT_EQ(rc_, 0) << err_;
  ExpectSolved();
}

// The 2-D grid's settings: an s beyond the typed bounds of an s, a frictional ratio beyond 100,
// a range that would make more nodes than a run takes (named by the range typed, not only the
// step) and a max dc/c beyond the step bound are refused; the values beside them are taken and
// run.
TEST_F(DistributionFields, TwoDRefusalsNameTheFieldTypedAndTheValuesBesideRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* typed;
    const char* says;
  } refused[] = {
      {"407=1e30", "s max: 1e+30 must be from -100000 to 100000 S"},
      {"421=1e30", "ff0 max: 1e+30 must be from 1 to 100"},
      {"407=100000", "s increment of 0.2 gives more than 10000 nodes on the s axis from s min 3.5 to s max 100000"},
      {"440=1e30", "max dc/c: 1e+30 must be from 0.005 to 2"},
      {"440=100", "max dc/c: 100 must be from 0.005 to 2"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.typed);
    const std::string boxes = Boxes(std::string("command 527\ndialog 318 ") + c.typed + " press 1,2\ncommand 212\n");
    EXPECT_EQ(rc_, 0) << err_;
    EXPECT_NE(boxes.find(c.says), std::string::npos) << boxes;
  }
  const std::string boxes =
      Boxes(std::string("command 527\ndialog 318 421=3 440=2\ncommand 212\n") + kSolveHere + "command 213\n");
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_EQ(boxes, "");
  ExpectSolved();
}

// The stoichiometry of a chromophore without extinctions is set back to 0 with the message
// that says so, which now names each field it sets to 0 and the value it held; a chromophore
// with an extinction keeps its stoichiometries.
TEST_F(DistributionFields, AbsentChromophoreBoxesNameTheFieldsTheySetToZero) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string start =
      "messagebox Yes match \"wavelengths correct\"\nmessagebox Yes match \"standard configuration\"\n"
      "command 739\n";
  // Species 1 (4 S, 50 kDa) in multiples of chromophores 1 and 2, of which only 2 has an
  // extinction at the signal, and segment 1's spectrum.
  const std::string fields = "770=1e30 626=1 636=4 616=50000 740=2 741=1 780=1.5 853=1";
  std::string boxes = Boxes(start + "dialog 786 " + fields + "\ncommand 212\n");
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_NE(boxes.find("ATTENTION|Stoichiometry of non-existent chromophore #1 must be zero.  Setting this to zero in "
                       "discrete species #1. Please double-check!\nspecies 1 extinction 1: 2 set to 0\n"),
            std::string::npos)
      << boxes;
  EXPECT_NE(boxes.find("ATTENTION|Stoichiometry of non-existent chromophore #1 must be zero.  Setting this to zero in "
                       "segment 1. Please double-check!\nsegment 1 spectrum 1 extinction 1: 1e+30 set to 0\n"),
            std::string::npos)
      << boxes;
  EXPECT_EQ(MultiWLExtCont1[1][1], 0.0f);
  EXPECT_EQ(MultiWLExtDisc[1][1], 0.0f);
  // Chromophore 1 with an extinction at the signal.
  boxes = Boxes(start + "dialog 786 770=2 626=1 636=4 616=50000 740=2 853=1 777=1.5\ncommand 212\n");
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_EQ(boxes.find("non-existent"), std::string::npos) << boxes;
  EXPECT_EQ(MultiWLExtCont1[1][1], 2.0f);
  EXPECT_EQ(MultiWLExtDisc[1][1], 2.0f);
}

// A discrete species of the fluorescence model carries one fluorophore: the box that keeps the
// first and sets the others to 0 names each of those fields with its value; a species with one
// fluorophore runs without it.
TEST_F(DistributionFields, ThePureFluorophoreBoxNamesTheFieldsItKeepsAndSetsToZero) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  // Species 1 ticked (4 S, 50 kDa) with fluorophores 1 and 2.
  auto species = [](const char* second) {
    return std::string("command 1022\ndialog 1021 626=1 616=50000 636=4 740=1 741=") + second + "\ncommand 212\n";
  };
  std::string boxes = Boxes(species("2"));
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_NE(boxes.find("ATTENTION|Error: Discrete species limited to pure fluorophores.  Setting other contributions to "
                       "zero in discrete species. Please double-check!\nspecies 1 fluo#1: 1 kept\nspecies 1 fluo#2: 2 "
                       "set to 0\n"),
            std::string::npos)
      << boxes;
  EXPECT_EQ(MultiWLExtDisc[1][2], 0.0f);
  boxes = Boxes(species("0"));
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_EQ(boxes.find("pure fluorophores"), std::string::npos) << boxes;
  EXPECT_EQ(MultiWLExtDisc[1][1], 1.0f);
}

// The hybrid, multi-signal and fluorescence dialogs' frictional ratio and P take the c(s)
// dialog's rule: f/f0 from 1 to 100, P above 0 and at most the largest ratio the F statistics
// bracket.
TEST(HybridFields, FrictionalRatioAndPTakeTheContinuousDistributionsLimits) {
  const ParamsDomain ff0 = MCDSegmentFields(0)[3].domain, P = MCDPvalField().domain;
  EXPECT_EQ(MCDSegmentFields(0)[3].label, "segment 1 frictional ratio");
  for (double v : {1.0, 1.2, 100.0}) EXPECT_EQ(ParamsDomainFault(ff0, v), "") << v;
  for (double v : {0.5, 101.0, 1e30}) EXPECT_EQ(ParamsDomainFault(ff0, v), "must be from 1 to 100") << v;
  for (double v : {0.68, 0.95, 1.05, 1e12}) EXPECT_EQ(ParamsDomainFault(P, v), "") << v;
  for (double v : {0.0, 1.1e12, 1e30}) EXPECT_EQ(ParamsDomainFault(P, v), "must be above 0 and at most 1e+12") << v;
}

// P above 1 is the chi-square ratio the hybrid's smoothing must reach. The greatest value the
// field takes, 1e12, lies beyond what the most strongly regularized solution reaches: the run
// keeps that solution and says so naming P with both ratios (it raised the weight to 1e45 times
// the data, where the solve saw rounding alone and ended in "Error: matrix not positive
// definite in NNLS"). A ratio within reach beside it is reached, in the local and the global
// form alike, as before.
TEST_F(DistributionFields, HybridRatioPBeyondAllSmoothingNamesPAndARatioWithinReachIsReached) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string ratioBox = "|P > 1 => interpreting P value as chi-square ratio\n";
  for (const char* form : {"command 549\ndialog 666", "command 348\ndialog 349"}) {
    auto run = [&](const char* P) {
      return Boxes(std::string(form) + " 809=1 601=20 613=1 614=" + P + "\ncommand 212\ncommand 213\n");
    };
    std::string boxes = run("1e12");
    EXPECT_EQ(rc_, 0) << err_;
    EXPECT_EQ(boxes.find("Error|"), std::string::npos) << boxes;
    const std::string said = "ATTENTION|regularization: the target chi-square ratio is not reached even at the largest "
                             "weight; the most strongly regularized solution is kept\nP: the chi-square ratio 1e+12 lies "
                             "above the ";
    EXPECT_NE(boxes.find(ratioBox + said), std::string::npos) << form << "\n" << boxes;
    const CExperiment& x = *ppAllExperiments[1];
    const double reached = x.MCDCurrentSOSQ / x.MCDsosq0;
    EXPECT_TRUE(reached > 1 && reached < 1e3) << reached;
    EXPECT_NE(boxes.find(plat::CFormat("above the %.4g that", reached)), std::string::npos) << reached << boxes;
    EXPECT_TRUE(x.bPaintFit) << form;
    boxes = run("1.2");
    EXPECT_EQ(boxes, ratioBox) << form;
    EXPECT_NEAR(ppAllExperiments[1]->MCDCurrentSOSQ / ppAllExperiments[1]->MCDsosq0, 1.2, 1e-3) << form;
    EXPECT_TRUE(ppAllExperiments[1]->bPaintFit) << form;
  }
}

// A prior peak's amplitude is any number 0 or more (its column's "1 - 1000" is a guide). One
// far above the guide leaves the regularisation unable to reach its target ratio: the box that
// says so names the peak and its amplitude. 1000 itself regularises the hybrid model quietly.
TEST_F(DistributionFields, PriorPeakAmplitudeFarAboveItsGuideIsNamedByTheRegularisationBox) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  // Hybrid global, segment 1 of resolution 20 with its prior, regularisation on.
  const std::string hybrid = "command 348\ndialog 349 809=1 601=20 973=1 613=1\n";
  std::string boxes =
      Boxes(hybrid + "dialog 976 978=1 988=3 998=0.2 979=1 989=5 999=0.2 1009=1e30\ncommand 212\ncommand 213\n");
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_EQ(PriorList(1).amplitude[2], 1e30);
  EXPECT_EQ(boxes.find("Input Error"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("ATTENTION|regularization: the target chi-square ratio is not reached even at the largest "
                       "weight; the most strongly regularized solution is kept\npeak #2 amplitude 1e+30\n"),
            std::string::npos)
      << boxes;
  boxes = Boxes(hybrid + "dialog 976 978=1 988=3 998=0.2 1008=1000\ncommand 212\ncommand 213\n");
  EXPECT_EQ(rc_, 0) << err_;
  EXPECT_EQ(boxes, "");
  EXPECT_EQ(PriorList(1).amplitude[1], 1000.0);
}

}  // namespace
