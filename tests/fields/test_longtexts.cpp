// Texts longer than their field through the whole program, on the loaded example: a dialog field
// and a prompt read the whole text (a noise typed "5.00000000000000e-03" was cut to 5, a
// confidence level "6.830000000000000e-01" to 6.83), a field refuses a text that does not fit
// naming it, and a text of the field's full width is taken as typed. A prompt's value is checked
// as the float it is stored in: 1e-50 is 0 there and is asked again, 0.01, the least confidence level, is taken.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "experiments/xpcollection.h"
#include "fields/examplesweep.h"
#include "kit/stats.h"

namespace {

class LongTexts : public ExampleSweepTest {
 protected:
  // Runs `script` on a fresh copy of the example; the script's output.
  std::string Run(const std::string& script) {
    FreshWithExample();
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(script, "test", {dir_ + "example/twospecies.talvorn"}, out, err);
    EXPECT_EQ(rc, 0) << err.str() << out.str();
    return out.str();
  }
  // The boxes shown, one per line.
  static std::string Boxes() {
    std::string boxes;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox") boxes += e.caption + ": " + e.text + "\n";
    return boxes;
  }
};

TEST_F(LongTexts, TheExperimentDialogReadsALongNumberWholeTakesAFullWidthOneAndRefusesATextThatDoesNotFit) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  struct Case {
    const char* typed;  // into the noise field, 19 characters wide
    float noise;        // stored; 0: refused (the noise stays as it was)
  };
  const Case cases[] = {
      {"5.00000000000000e-03", 0.005f},    // 20 characters: was cut to "5.00000000000000e-0", 5
      {"0.00500000000000000", 0.005f},     // the full width
      {"0.0050000000000000000000001", 0.005f},
      {"5.00000000000000e-03 OD", 0.0f},   // no number, and longer than the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string press = c.noise != 0 ? "press 1" : "press 1,2";
    Run(std::string("autoack on\ndialog 306\ndialog 399 471=\"") + c.typed + "\" " + press + "\ncommand 525\n");
    ASSERT_TRUE(ppAllExperiments && ppAllExperiments[1]);
    const std::string boxes = Boxes();
    if (c.noise != 0) {
      EXPECT_FLOAT_EQ(ppAllExperiments[1]->ExperimentalNoise, c.noise);
      EXPECT_EQ(boxes.find("Input Error"), std::string::npos) << boxes;
    } else {
      EXPECT_NE(boxes.find("Input Error: Invalid Entry\nnoise: \"5.00000000000000e-03 OD\" is longer than the 19 "
                           "characters the field holds"),
                std::string::npos)
          << boxes;
      EXPECT_NE(ppAllExperiments[1]->ExperimentalNoise, 5.0f);
    }
  }
}

TEST_F(LongTexts, APromptReadsALongNumberWholeAndAsksAgainForAValueThatIsZeroAsAFloat) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  bAlternateFStatistics = false;
  struct Case {
    const char* typed;  // the confidence level, then what is typed when it is asked again
    double level;       // the level the critical value is computed for
    bool refused;
  };
  const Case cases[] = {
      {"6.830000000000000e-01", 0.683, false},  // 21 characters: was cut to "6.830000000000", 6.83
      {"1e-50\ninput 0.683", 0.683, true},      // stored as 0: refused, then 0.683
      {"0.01", 0.01, false},  // the least confidence level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string out =
        Run(std::string("autoack on\ndialog 306\ncommand 213\ninput ") + c.typed + "\ninput 100\ninput 10\ncommand 882\n");
    std::string asked;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "input") asked += e.text + "\n";
    EXPECT_EQ(asked.find("\"1e-50\" is 0 in single precision, and confidence level must be at least 0.01 and below 1") !=
                  std::string::npos,
              c.refused)
        << asked;
    const std::size_t at = out.find("confidence level is ");
    ASSERT_NE(at, std::string::npos) << out;
    const double chi = CalculateReducedChiSquare();
    EXPECT_NEAR(std::stod(out.substr(at + 20)), chi * AcceptableVarianceAltFlexPointsParams(c.level, 100, 10),
                1e-5 * chi);
  }
}

}  // namespace
