// A species solved on its template directly and the same species solved through the list
// runners (which solve a copy of the template) give the same profiles bit for bit, for
// templates that use the settings a copy must carry over.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "lammfixture.h"
#include "platform/headless/headless.h"

namespace {

struct CopyCase {
  std::string name;
  std::function<void(LammSetup&)> before;    // fixture settings read by Load
  std::function<void(CLammIdeal&)> after;    // settings given to the loaded template
};

bool SameScans(float** a, float** b, int nfiles, int nout) {
  for (int f = 1; f <= nfiles; f++)
    if (std::memcmp(a[f] + 1, b[f] + 1, nout * sizeof(float)) != 0) return false;
  return true;
}

TEST(CopyFromTemplate, ListItemsSolveLikeTheTemplateItself) {
  plat::headless::defaultBackend().clear();
  BKBINTERRUPT = false;
  static float stepTimes[3] = {0, 0, 500}, stepSpeeds[3] = {0, 30000, 50000};
  static float stepAccel[3] = {0, 300, 300};
  auto none = [](auto&) {};
  const std::vector<CopyCase> cases = {
      {"static grid", none, none},
      {"moving hat", [](LammSetup& s) { s.movinghat = true; }, none},
      {"rotor ramp",
       [](LammSetup& s) {
         s.ramp = true;
         s.acceleration = 250;
         s.acceltime = 200;
       },
       none},
      {"speed schedule", none,
       [](CLammIdeal& p) { p.CLLoadVariableRotorSpeedParams(2, stepTimes, stepSpeeds, stepAccel, 0, 0); }},
      {"fixed step length", [](LammSetup& s) { s.fixdt = true; },
       [](CLammIdeal& p) { p.CLuserdefdt = 2.5; }},
      {"fixed grid", [](LammSetup& s) { s.autosize = s.optimize = false; s.defngrid = 350; }, none},
      {"absorbance scan time", none,
       [](CLammIdeal& p) {
         p.CLbIsAbsorbanceData = p.CLbCorrectAbsorbanceTimeRes = true;
         p.CLfAbsorbanceScanVelocity = 1.5f;
       }},
      {"synthetic boundary", none,
       [](CLammIdeal& p) {
         p.CLbSynthBoundStepAnalysis = true;
         p.CLbandthickness = 0.2;
         p.CLpresteppercent = 0.3;
       }},
      {"band", none,
       [](CLammIdeal& p) {
         p.CLbBandAnalysis = true;
         p.CLbandthickness = 0.05;
       }},
      {"dense solvent", none,
       [](CLammIdeal& p) {
         p.CLbufferdensity = 1.05;
         p.CLbufferviscosity = 0.0013;
       }},
      {"cosolute gradient", none,
       [](CLammIdeal& p) {
         CLSecondComponentSettings c;
         c.nGrid = 150;
         c.iniConc = 1.0;
         c.bConcDependent = c.bIsCsCl = true;
         c.bDynamicGradient = true;
         c.densCoeffs = {0.998, 0, 12.0};
         p.CLSetSecondComponentParams(c);
       }},
  };
  const double s = 6.5, D = 5e-7;
  const std::vector<double> times = {400, 900, 1500};
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    LammSetup direct(s, D, 50000, times, 121);
    c.before(direct);
    CLammIdeal& p = direct.Load();
    c.after(p);
    // the steps a list item takes, on the template itself
    p.SetNewSimParamsandOuputArray(s, D, direct.out, direct.grid, direct.nout, nullptr, nullptr);
    p.CLCalculateFF0(p.CLTEMPERATURE, 0.73f, p.CLBUFFERDENSITY, p.CLRELVISCOSITY);
    ASSERT_EQ(p.CLRunSedimentation(), 0);

    ListSetup L({s}, {D}, times, 121);
    c.before(L.base);
    c.after(L.Template());
    L.Clear(-1);
    ASSERT_EQ(L.RunSerial(), 0);
    EXPECT_TRUE(SameScans(direct.out, L.out[1], (int)times.size(), 121)) << "serial";
    L.Clear(-1);
    L.base.p->CLSetNumberOfThreads(2);
    ASSERT_EQ(L.RunThreaded(), 0);
    EXPECT_TRUE(SameScans(direct.out, L.out[1], (int)times.size(), 121)) << "threaded";
    // the case solved something: the profile changed between the first and the last scan
    EXPECT_NE(std::memcmp(direct.out[1] + 1, direct.out[3] + 1, 121 * sizeof(float)), 0);
  }
}

}  // namespace
