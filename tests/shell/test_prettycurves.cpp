// Manual limits of the smooth isotherm curves: only 0 < lower < upper is taken, the curve is
// spaced geometrically between them, "0" applies them to every isotherm of the limits kind, and
// a slot that holds no isotherm is refused.
#include <cmath>

#include "experiments/isoprettylimits.h"
#include "xpfiles/xp_fixture.h"

namespace {

class PrettyManual : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    W();
    hb().clear();
    keep_ = NPRETTY;
    NPRETTY = 5;
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    NPRETTY = keep_;
    XpTest::TearDown();
  }
  // An isotherm with one scan whose smooth curve of A runs geometrically over NPRETTY points.
  CExperiment* Isotherm(int slot, float from, float to) {
    auto* x = new CExperiment;
    x->ExperimentType = ISOTHERM;
    x->DataType = SWLIMITSISOTHERM;
    x->NFILES = 1;
    x->PrettyNDAT = ivector(1, 1);
    x->PrettyNDAT[1] = NPRETTY;
    x->ppPrettyCAData = new float*[2]();
    x->ppPrettyCAData[1] = vector(1, NPRETTY);
    for (int k = 1; k <= NPRETTY; ++k)
      x->ppPrettyCAData[1][k] = from * std::pow(to / from, (k - 1.0f) / (NPRETTY - 1));
    ppAllExperiments[slot] = x;
    return x;
  }
  int keep_ = 50;
};

}  // namespace

TEST_F(PrettyManual, LimitsMustSatisfyZeroBelowLowerBelowUpper) {
  CExperiment* a = Isotherm(1, 1e-6f, 1e-4f);
  // A refused limit is asked again with the reason; a cancel there leaves the curve.
  struct Case {
    const char *lower, *upper;
    int refused;  // 0 none, 1 the lower limit, 2 the upper
  };
  const Case cases[] = {{"0", "", 1},          {"-2e-6", "", 1},
                        {"3e-5", "3e-5", 2},   {"4e-5", "1e-5", 2},
                        {"1e-7", "1e-3", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + " .. " + c.upper);
    const bool taken = c.refused == 0;
    hb().expectInput("change for xp #", "1");
    hb().expectInput("new lower limit of cA:", c.lower);
    if (c.refused == 1) hb().expectInputCancel("new lower limit of cA must be above 0");
    if (c.refused != 1) hb().expectInput("new upper limit of cA:", c.upper);
    if (c.refused == 2) hb().expectInputCancel("new upper limit of cA must be above ");
    W().CmPrettyCurvesManual();
    const float lo = taken ? 1e-7f : 1e-6f, hi = taken ? 1e-3f : 1e-4f;
    EXPECT_FLOAT_EQ(a->ppPrettyCAData[1][1], lo);
    EXPECT_FLOAT_EQ(a->ppPrettyCAData[1][3], std::sqrt(lo * hi));  // geometric midpoint
    EXPECT_FLOAT_EQ(a->ppPrettyCAData[1][5], hi);
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(std::isfinite(a->ppPrettyCAData[1][k]));
  }
}

TEST_F(PrettyManual, AnswerBelowOneHalfAppliesToAllAndOtherSlotsAreRefused) {
  CExperiment* a = Isotherm(1, 1e-6f, 1e-4f);
  CExperiment* b = Isotherm(2, 1e-8f, 1e-7f);
  ppAllExperiments[3] = new CExperiment;
  ppAllExperiments[3]->ExperimentType = SEDVELOCITY;

  hb().expectInput("change for xp #", "0.4");  // no slot number: asked again with the reason
  hb().expectInput("experiment number must be a whole number from 0 to 30", "0");
  hb().expectInput("new lower limit of cA:", "1e-7");
  hb().expectInput("new upper limit of cA:", "1e-3");
  W().CmPrettyCurvesManual();
  for (CExperiment* x : {a, b}) {
    EXPECT_FLOAT_EQ(x->ppPrettyCAData[1][1], 1e-7f);
    EXPECT_FLOAT_EQ(x->ppPrettyCAData[1][5], 1e-3f);
  }

  hb().expectInput("change for xp #", "3");
  hb().expectMessageBox("oops - that xp is not an isotherm", plat::IDOK);
  W().CmPrettyCurvesManual();
  // A single experiment's limits stay its own.
  hb().expectInput("change for xp #", "2");
  hb().expectInput("new lower limit of cA:", "1e-6");
  hb().expectInput("new upper limit of cA:", "1e-5");
  W().CmPrettyCurvesManual();
  EXPECT_FLOAT_EQ(b->ppPrettyCAData[1][5], 1e-5f);
  EXPECT_FLOAT_EQ(a->ppPrettyCAData[1][5], 1e-3f);
}
