// Isotherms of the limits kind share the concentration range of their smooth model curves.
#include <cmath>

#include "../xpfiles/xp_fixture.h"
#include "experiments/isoprettylimits.h"

namespace {

class PrettyLimits : public XpTest {
 protected:
  // An isotherm with one scan whose smooth curve of A (and of B, when bFrom > 0) runs
  // geometrically over NPRETTY points.
  CExperiment* Isotherm(int slot, DATATYPE type, float aFrom, float aTo, float bFrom, float bTo) {
    auto* x = new CExperiment;
    x->ExperimentType = ISOTHERM;
    x->DataType = type;
    x->NFILES = 1;
    x->PrettyNDAT = ivector(1, 1);
    x->PrettyNDAT[1] = NPRETTY;
    auto curve = [](float from, float to) {
      float** a = new float*[2]();
      a[1] = vector(1, NPRETTY);
      for (int k = 1; k <= NPRETTY; ++k)
        a[1][k] = from * std::pow(to / from, (k - 1.0f) / (NPRETTY - 1));
      return a;
    };
    x->ppPrettyCAData = curve(aFrom, aTo);
    if (bFrom > 0) x->ppPrettyCBData = curve(bFrom, bTo);
    ppAllExperiments[slot] = x;
    return x;
  }
};

TEST_F(PrettyLimits, CurvesOfLimitsIsothermsSpanTheCommonRange) {
  W();  // the window sets its own curve length first
  const int keep = NPRETTY;
  NPRETTY = 5;
  CExperiment* a = Isotherm(1, SWLIMITSISOTHERM, 1e-6f, 1e-4f, 2e-6f, 2e-6f);  // B held constant
  CExperiment* b = Isotherm(2, SWLIMITSISOTHERM, 1e-7f, 1e-5f, 1e-6f, 1e-3f);
  CExperiment* other = Isotherm(3, SWISOTHERMDATA, 1e-9f, 1e-8f, 0, 0);
  ASSERT_TRUE(W().HarmonizePrettyLimitsForSlimIsotherms());
  for (CExperiment* x : {a, b}) {
    EXPECT_FLOAT_EQ(x->ppPrettyCAData[1][1], 1e-7f);
    EXPECT_FLOAT_EQ(x->ppPrettyCAData[1][3], 1e-7f * std::sqrt(1000.0f)) << "geometric";
    EXPECT_FLOAT_EQ(x->ppPrettyCAData[1][5], 1e-4f);
  }
  EXPECT_FLOAT_EQ(a->ppPrettyCBData[1][4], 2e-6f) << "a constant component is left alone";
  EXPECT_FLOAT_EQ(b->ppPrettyCBData[1][1], 1e-6f);
  EXPECT_FLOAT_EQ(b->ppPrettyCBData[1][5], 1e-3f);
  EXPECT_FLOAT_EQ(other->ppPrettyCAData[1][1], 1e-9f) << "other isotherm kinds keep theirs";

  // One curve alone has nothing to share with.
  RemoveAllData();
  Isotherm(1, SWLIMITSISOTHERM, 1e-6f, 1e-4f, 0, 0);
  EXPECT_FALSE(W().HarmonizePrettyLimitsForSlimIsotherms());
  // Limits that are not 0 < low < up change nothing.
  EXPECT_FALSE(ApplyIsothermPrettyLimitsToAll(false, 1e-4f, 1e-6f, 0, 1, 0, 0, -1, 1));
  NPRETTY = keep;
}


// Curves longer than NPRETTY continue the progression beyond the upper limit; NPRETTY = 1 puts
// point 1 at the lower limit, with finite values after it.
TEST_F(PrettyLimits, LongCurvesContinueAndOnePointCurvesAreDefined) {
  W();
  const int keep = NPRETTY;
  struct Case {
    int built, npretty, point;
    double expect;  // relative to the lower limit 1e-6 (upper limit 1e-4)
  } cases[] = {{100, 50, 50, 100.0},
               {100, 50, 100, std::pow(100.0, 99.0 / 49.0)},
               {2, 1, 1, 1.0},
               {2, 1, 2, 100.0}};
  for (const Case& c : cases) {
    RemoveAllData();
    NPRETTY = c.built;
    CExperiment* a = Isotherm(1, SWLIMITSISOTHERM, 1e-7f, 1e-5f, 0, 0);
    NPRETTY = c.npretty;
    ASSERT_TRUE(ApplyIsothermPrettyLimitsToAll(false, 1e-6f, 1e-4f, 0, 0, 0, 0, 0, 0));
    EXPECT_NEAR(a->ppPrettyCAData[1][c.point], 1e-6 * c.expect, 1e-5 * 1e-6 * c.expect)
        << c.npretty << " " << c.point;
  }
  NPRETTY = keep;
}

}  // namespace
