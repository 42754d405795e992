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

}  // namespace
