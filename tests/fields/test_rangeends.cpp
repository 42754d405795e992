// The ends of the quantities' ranges, from the one table (kit/physdomain.h): every dialog field,
// prompt row and physical domain takes its least and greatest values as typed (0.01 is stored as
// the float 0.0099999998, which is the least v-bar, not one below it) and refuses the floats
// just beyond them; the smallest positive float, 1e-45, is refused where a quantity's least
// meaningful value lies above it; a refusal shows the value as typed; a stored value beyond the
// ends is held to the nearest one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fields/numbersweep.h"
#include "kit/numberfields.h"
#include "kit/numberprompt.h"
#include "parameters/paramsfields.h"

namespace {

using numbersweep::EndText;
using numbersweep::EndTexts;

// The quantities, from the first to the last row of the table.
std::vector<FieldQuantity> Quantities() {
  std::vector<FieldQuantity> q;
  for (int i = 0; i <= static_cast<int>(FieldQuantity::Anisotropy); ++i) q.push_back(static_cast<FieldQuantity>(i));
  return q;
}

TEST(RangeEnds, EveryFieldPromptAndDomainTakesItsEndsAsTypedAndRefusesTheFloatsBeyond) {
  for (FieldQuantity q : Quantities()) {
    if (q == FieldQuantity::Rotor) continue;  // 0, 4 or 8: no range
    for (const EndText& e : EndTexts(TypedRangeOf(q))) {
      SCOPED_TRACE("quantity " + std::to_string(static_cast<int>(q)) + ": " + e.text);
      const std::string why = NumberFieldFault(e.text, q, "the field");
      EXPECT_EQ(why.empty(), !e.beyond) << why;
      if (e.beyond) EXPECT_EQ(why.rfind("the field: " + e.text + " ", 0), 0u) << why;
    }
  }
  for (const NumberPromptRow& row : NumberPromptTable())
    for (const EndText& e : EndTexts(row.range)) {
      SCOPED_TRACE(std::string(row.name) + ": " + e.text);
      double v = 0;
      std::string why;
      EXPECT_EQ(ReadPromptNumber(row, e.text, "the value", v, why), !e.beyond) << why;
    }
  for (FieldQuantity q : Quantities()) {
    const int d = static_cast<int>(q);
    const ParamsDomain domain(q);
    for (const EndText& e : EndTexts(ParamsDomainRange(domain))) {
      SCOPED_TRACE("domain " + std::to_string(d) + ": " + e.text);
      const double v = std::strtod(e.text.c_str(), nullptr);
      const double kept = ParamsDomainRange(domain).whole ? v : static_cast<float>(v);
      EXPECT_EQ(ParamsDomainFault(domain, kept).empty(), !e.beyond);
    }
  }
}

// The quantities where 1e-45 was taken: the least meaningful value is taken, 1e-45 and the
// float just below the least are refused with the range, and a quantity that takes 0 (no noise
// given, a syringe not entered) still takes it.
TEST(RangeEnds, TheSmallestFloatIsRefusedWhereTheLeastMeaningfulValueIsTaken) {
  struct Case {
    FieldQuantity q;
    const char* least;
    const char* says;  // the range a refusal states
    bool zero;         // 0 is taken
  };
  const Case cases[] = {
      {FieldQuantity::NoiseLevel, "1e-10", "must be 0 or from 1e-10 to 1e+10", true},
      {FieldQuantity::ConfidenceLevel, "0.01", "must be at least 0.01 and below 1", false},
      {FieldQuantity::PartialVolume, "0.01", "must be from 0.01 to 5", false},
      {FieldQuantity::ItcCellVolume, "1", "must be from 1 to 100000", false},
      {FieldQuantity::SyringeMicromolar, "1e-9", "must be 0 or from 1e-09 to 10000000", true},
      {FieldQuantity::Micromolar, "1e-9", "must be from 1e-09 to 10000000", false},
      {FieldQuantity::Microlitres, "0.01", "must be from 0.01 to 100000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.least);
    EXPECT_EQ(NumberFieldFault(c.least, c.q, "f"), "");
    EXPECT_EQ(NumberFieldFault("1e-45", c.q, "f"), std::string("f: 1e-45 ") + c.says);
    EXPECT_EQ(NumberFieldFault("0", c.q, "f").empty(), c.zero);
    EXPECT_EQ(NumberFieldFault("-1", c.q, "f"), std::string("f: -1 ") + c.says);
  }
  // A molar mass, in the Global Parameters, hybrid, multi-signal and fluorescence dialogs and
  // the prompts: from 1 g/mol.
  const ParamsDomain mass(PhysDomain::MolarMass);
  EXPECT_EQ(ParamsDomainFault(mass, 1), "");
  EXPECT_EQ(ParamsDomainFault(mass, 1.4e-45f), "must be from 1 to 1e+12 g/mol");
  // The prompts of the same quantities.
  for (NumberPrompt id : {NumberPrompt::MonteCarloLevel, NumberPrompt::NoiseLevel, NumberPrompt::MolarMass,
                          NumberPrompt::PartialSpecificVolume, NumberPrompt::ItcSyringeConcentration,
                          NumberPrompt::Microlitres, NumberPrompt::ReportLevel}) {
    const NumberPromptRow& row = NumberPromptOf(id);
    SCOPED_TRACE(row.name);
    double v = 0;
    std::string why;
    EXPECT_FALSE(ReadPromptNumber(row, "1e-45", "the value", v, why));
    EXPECT_NE(why.find("\"1e-45\" refused: "), std::string::npos) << why;
  }
}

// One quantity, one range: the rotor speed of a prompt, of a velocity scan and of a method
// file; the convolution radius of the fluorescence model and the Lamm settings' range.
TEST(RangeEnds, AQuantityHasOneRangeWhereverItIsTyped) {
  const TypedRange prompt = NumberPromptOf(NumberPrompt::RotorSpeed).range;
  EXPECT_EQ(prompt.hi, FieldQuantityRange(FieldQuantity::RotorSpeed).hi);
  EXPECT_EQ(prompt.hi, kMaxRotorSpeed);
  const TypedRange radius = ParamsDomainRange(QuantityDomain(FieldQuantity::RadialSpan));
  EXPECT_EQ(radius.lo, 0);
  EXPECT_EQ(radius.hi, 20);
}

// A refusal shows the value as typed where "%g" would round it: 100000.01 is no s, though "%g"
// shows it as 100000; "%g" stays where it is the value ("1e+30").
TEST(RangeEnds, ARefusalShowsTheValueAsTyped) {
  EXPECT_EQ(NumberFieldFault("1e30", FieldQuantity::SedimentationCoefficient, "s"), "s: 1e+30 must be from -100000 to 100000");
  EXPECT_EQ(NumberFieldFault(" 100000.01 ", FieldQuantity::SedimentationCoefficient, "Species 1 s"),
            "Species 1 s: 100000.01 must be from -100000 to 100000");
  EXPECT_EQ(NumberFieldFault("5.000001", FieldQuantity::PartialVolume, "v-bar (ml/g)"),
            "v-bar (ml/g): 5.000001 must be from 0.01 to 5");
}

// A stored value beyond a range is held to the nearest value it takes: to an end it passed, to
// the least value where it lies between 0 and a range that takes 0 besides (a noise stays a
// noise), to 0 below that; none below an open end.
TEST(RangeEnds, AStoredValueBeyondTheEndsIsHeldToTheNearest) {
  const TypedRange noise = FieldQuantityRange(FieldQuantity::NoiseLevel);
  EXPECT_EQ(NearestInRange(noise, 1e-20), kMinNoise);
  EXPECT_EQ(NearestInRange(noise, -3), 0);
  EXPECT_EQ(NearestInRange(noise, 0), 0);
  EXPECT_EQ(NearestInRange(noise, 2e10), 1e10);
  EXPECT_EQ(NearestInRange(noise, 0.5), 0.5);
  EXPECT_TRUE(std::isnan(NearestInRange(FieldQuantityRange(FieldQuantity::Pathlength), -1)));
  EXPECT_EQ(NearestInRange(FieldQuantityRange(FieldQuantity::Density), -1), kMinDensity);
  EXPECT_TRUE(std::isnan(NearestInRange(noise, NAN)));
  EXPECT_EQ(NearestInRange(FieldQuantityRange(FieldQuantity::CorrectionLevel), 7.6), 3);
}

}  // namespace
