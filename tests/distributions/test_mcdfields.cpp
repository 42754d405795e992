// The hybrid dialogs' discrete species written into their 20-character fields and read back: a
// molar mass too long for its field keeps its value (1e30 was cut to "1000000015047466219" and
// read back as 1e18), and one that fits is shown as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "distributions/mcdfields.h"

namespace {

struct DiscreteRecord {
  char M[MAXMIXCONTIDISC][20];
  char S[MAXMIXCONTIDISC][20];
  std::uint16_t exist[MAXMIXCONTIDISC], fitM[MAXMIXCONTIDISC], fitS[MAXMIXCONTIDISC];
};

TEST(MCDFields, AMolarMassTooLongForItsFieldIsWrittenAndReadBackWhole) {
  const float kept1 = MCDglobM[1], kept2 = MCDglobM[2], s1 = MCDglobS[1], s2 = MCDglobS[2];
  MCDglobM[1] = 1e30f;
  MCDglobM[2] = 65000.0f;
  MCDglobS[1] = MCDglobS[2] = 4.0f;
  DiscreteRecord t{};
  FillMCDDiscrete(t, 2);
  EXPECT_STREQ(t.M[1], "65000.0000 ");
  EXPECT_LT(std::strlen(t.M[0]), sizeof t.M[0]);
  EXPECT_FLOAT_EQ(static_cast<float>(FieldNumber(t.M[0])), 1e30f) << t.M[0];
  ReadMCDDiscrete(t, 2);  // confirmed unchanged
  EXPECT_EQ(MCDglobM[1], 1e30f);
  EXPECT_EQ(MCDglobM[2], 65000.0f);
  MCDglobM[1] = kept1, MCDglobM[2] = kept2, MCDglobS[1] = s1, MCDglobS[2] = s2;
}

}  // namespace
