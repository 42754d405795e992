// The number prompts' table: every row asks again, naming its field and its range, for the
// texts a user mistypes, and takes the values of its range.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/filenumbers.h"
#include "kit/numberfields.h"
#include "kit/numberprompt.h"
#include "platform/headless/headless.h"

using plat::headless::defaultBackend;

namespace {

std::vector<plat::headless::Event> Inputs() {
  std::vector<plat::headless::Event> v;
  for (const auto& e : defaultBackend().transcript())
    if (e.kind == "input") v.push_back(e);
  return v;
}

// Asks the row's prompt once with `typed` and, when it is refused, cancels the second asking.
bool AskRow(const NumberPromptRow& row, const std::string& typed, double* got) {
  auto& b = defaultBackend();
  b.clear();
  b.expectInput("", typed);
  b.expectInputCancel("");
  bool taken = false;
  if (row.range.whole) {
    long v = -12345;
    taken = AskCount(row.id, &v, 1, "the prompt", "T");
    if (!taken) EXPECT_EQ(v, -12345) << row.name;  // a cancel leaves the value
    *got = static_cast<double>(v);
  } else {
    float v = -12345.0f;
    taken = AskNumber(row.id, &v, 1.0f, true, "the prompt", "T");
    if (!taken) EXPECT_EQ(v, -12345.0f) << row.name;
    *got = v;
  }
  if (taken) b.clear();  // the cancel was not needed
  return taken;
}

}  // namespace

TEST(NumberPrompts, EveryRowRefusesWhatLiesOutsideItsRangeAndSaysWhy) {
  const std::vector<std::string> typed = {"nan", "inf", "1e30", "-1e30", "0", "-1", "", "7 S", "2.5"};
  ASSERT_GT(NumberPromptTable().size(), 30u);
  for (const NumberPromptRow& row : NumberPromptTable()) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(&NumberPromptOf(row.id), &row);
    // Counts are converted to int by their sites: their ranges stay inside it.
    if (row.range.whole) {
      EXPECT_GE(row.range.lo, INT_MIN);
      EXPECT_LE(row.range.hi, INT_MAX);
    }
    const std::string field = row.field ? row.field : "the prompt";
    for (const std::string& t : typed) {
      SCOPED_TRACE("typed \"" + t + "\"");
      char* end = nullptr;
      const double v = std::strtod(t.c_str(), &end);
      const bool inside = !t.empty() && *end == '\0' && InTypedRange(row.range, v);
      double got = 0;
      const bool taken = AskRow(row, t, &got);
      EXPECT_EQ(taken, inside);
      if (taken) {
        EXPECT_EQ(got, row.range.whole ? v : static_cast<double>(static_cast<float>(v)));  // stored in a float
        continue;
      }
      const auto in = Inputs();
      ASSERT_EQ(in.size(), 2u);
      EXPECT_EQ(in[0].text, "the prompt");
      // Asked again with the field, its range and the prompt itself.
      EXPECT_NE(in[1].text.find(field + " must " + TypedRangeText(row.range)), std::string::npos) << in[1].text;
      EXPECT_NE(in[1].text.find("\nthe prompt"), std::string::npos);
    }
    // The legitimate value beside the refusals: the lower end of a closed range, else a value inside.
    double good = row.range.loOpen ? row.range.lo + (std::isfinite(row.range.hi) && row.range.hi < 1e30
                                                          ? (row.range.hi - row.range.lo) / 2
                                                          : 1)
                                   : row.range.lo;
    if (row.range.lo <= -kTypedFloatMax) good = -3.5;
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", good);
    double got = 0;
    EXPECT_TRUE(AskRow(row, text, &got)) << text;
    EXPECT_NEAR(got, good, 1e-6 * std::fabs(good)) << text;
  }
  defaultBackend().clear();
}

TEST(NumberPrompts, RangesInWords) {
  const struct {
    TypedRange r;
    const char* text;
  } rows[] = {
      {WholeRange(1, 1000000), "be a whole number from 1 to 1000000"},
      {RealRange(0, 1, true, true), "lie strictly between 0 and 1"},
      {TypedRangeOf(PhysDomain::Positive), "be above 0"},
      {TypedRangeOf(PhysDomain::NonNegative), "be 0 or more"},
      {TypedRangeOf(PhysDomain::Signed), "be a finite number"},
      {TypedRangeOf(FieldQuantity::Celsius), "be above -273.15 and at most 1000"},
      {TypedRangeOf(FieldQuantity::PH), "be from 0 to 14"},
  };
  for (const auto& r : rows) EXPECT_EQ(TypedRangeText(r.r), r.text);
  // Whole: 1e3 is a whole number, 2.5 is not; both ends of a closed range are inside.
  EXPECT_TRUE(InTypedRange(WholeRange(1, 1000), 1e3));
  EXPECT_FALSE(InTypedRange(WholeRange(1, 1000), 2.5));
  EXPECT_TRUE(InTypedRange(TypedRangeOf(FieldQuantity::PH), 0) && InTypedRange(TypedRangeOf(FieldQuantity::PH), 14));
  EXPECT_FALSE(InTypedRange(TypedRangeOf(FieldQuantity::Celsius), -273.15));
  EXPECT_TRUE(InTypedRange(TypedRangeOf(FieldQuantity::Celsius), -273.0));
  // A range is worded once: a prompt, a dialog field and a file reader say the same of it.
  EXPECT_EQ(FieldQuantityFault(FieldQuantity::Fraction, 2),
            "must " + TypedRangeText(TypedRangeOf(FieldQuantity::Fraction)));
  EXPECT_EQ(PhysDomainFault(PhysDomain::Fraction, "f", 2),
            "f: 2 " + FieldQuantityFault(FieldQuantity::Fraction, 2));
  EXPECT_EQ(FieldQuantityFault(FieldQuantity::ConfidenceLevel, 1),
            "must be at least 0.01 and below 1");
  EXPECT_EQ(PhysDomainFault(PhysDomain::SedimentationCoefficient, "s", 1e30),
            "s: 1e+30 must be from -100000 to 100000 S");
  EXPECT_EQ(PhysDomainFault(PhysDomain::ScatteringAngle, "angle", 0),
            "angle: 0 must be above 0 and at most 180 degrees");
  EXPECT_EQ(PhysDomainFault(PhysDomain::FrictionRatio, "f/f0", 0.5), "f/f0: 0.5 must be 1 or more");
}

TEST(NumberPrompts, BlanksAroundTheNumberAreTakenAndTheSuggestionOfACountIsShownWhole) {
  auto& b = defaultBackend();
  b.clear();
  b.expectInput("", "  42 ");
  int n = 0;
  ASSERT_TRUE(AskCount(NumberPrompt::MonteCarloIterations, &n, 1000, "number of iterations", "MC"));
  EXPECT_EQ(n, 42);
  EXPECT_EQ(Inputs()[0].answer, "  42  (suggested 1000)");
  b.clear();
}

// A refused text is named in the prompt asked again, which suggests the prompt's own suggestion
// (a value the row takes), never the refused text; a suggestion the row refuses is not offered
// either. Counts and reals alike.
TEST(NumberPrompts, APromptAskedAgainSuggestsItsSuggestionNotTheRefusedText) {
  auto& b = defaultBackend();
  const struct {
    const char* what;
    bool count;
    NumberPrompt row;
    float suggestion;
    const char* typed;
    bool offered;  // the second asking suggests what the first did (else nothing)
  } cases[] = {
      {"syringe concentration 0", false, NumberPrompt::ItcSyringeConcentration, 1.0f, "0", true},
      {"syringe concentration -5", false, NumberPrompt::ItcSyringeConcentration, 100.0f, "-5", true},
      {"not a number", false, NumberPrompt::PositiveNumber, 2.5f, "2,5", true},
      {"a suggestion the row refuses is not offered", false, NumberPrompt::PositiveNumber, 0.0f, "-1", false},
      {"a count of 0 iterations", true, NumberPrompt::MonteCarloIterations, 1000, "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    b.clear();
    b.expectInput("", c.typed);
    b.expectInputCancel("");
    if (c.count) {
      int n = 0;
      EXPECT_FALSE(AskCount(c.row, &n, static_cast<int>(c.suggestion), "the prompt", "T"));
    } else {
      float v = 0;
      EXPECT_FALSE(AskNumber(c.row, &v, c.suggestion, true, "the prompt", "T"));
    }
    const auto in = Inputs();
    ASSERT_EQ(in.size(), 2u);
    const std::string first = in[0].answer.substr(in[0].answer.find("(suggested "));
    EXPECT_NE(first, "(suggested )");
    EXPECT_EQ(in[1].answer, "Cancel " + (c.offered ? first : std::string("(suggested )")));
  }
  b.clear();
}

namespace {

// A field shows the value it holds: the format's text where that reads back as the value with
// no float artefact, else the fewest digits that do.
TEST(HeldNumberTexts, AFieldShowsTheDigitsThatReopenTheValueHeld) {
  const struct {
    const char* fmt;
    double v;
    bool single;
    const char* shown;
  } cases[] = {
      {"%.4f", 1e-10, false, "1e-10"},           // was "0.0000": reopened as no noise
      {"%.4f", 0.005, false, "0.0050"},          // as before
      {"%.0f", 1e12f, true, "1e+12"},            // was "999999995904"
      {"%.0f", 33333.33f, true, "33333.33"},     // was "33333"
      {"%.4f", 0.73f, true, "0.7300"},           // as before
      {"%.5f", 2.8f, true, "2.80000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string t = HeldNumberText(c.fmt, c.v, c.single);
    EXPECT_EQ(t, c.shown);
    const double back = std::strtod(t.c_str(), nullptr);
    EXPECT_EQ(c.single ? static_cast<double>(static_cast<float>(back)) : back, c.v);
  }
}

// A range that takes 0 as a value of its own beside it (a noise of 0 is none given) refuses a
// typed value that single precision makes 0, where the value typed was not 0; 0 itself and the
// least value beside it are taken.
TEST(HeldNumberTexts, AValueThatIsZeroOnlyInSinglePrecisionIsRefusedWhereZeroMeansNone) {
  EXPECT_EQ(NumberFieldFault("1e-50", FieldQuantity::NoiseLevel, "noise"),
            "noise: 1e-50 is 0 in single precision, not the value typed, and must be 0 or from 1e-10 to 1e+10");
  EXPECT_EQ(NumberFieldFault("0", FieldQuantity::NoiseLevel, "noise"), "");
  EXPECT_EQ(NumberFieldFault("1e-10", FieldQuantity::NoiseLevel, "noise"), "");
  EXPECT_EQ(NumberFieldFault("1e-50", FieldQuantity::NonNegative, "c"), "") << "0 in the range: taken as 0";
}

}  // namespace
