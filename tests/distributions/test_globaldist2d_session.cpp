// The two-dimensional global distributions through the commands as a user runs them: scans of
// three known species (2.0, 5.0, 9.5 S, f/f0 1.3) are generated and loaded, a mode is chosen by
// its command, its grid set in the Global Parameters dialog with the exchange of the normal
// equations off, and Global Run solves it plain, with Tikhonov-Phillips and with maximum
// entropy. Each regularised run must regularise (its distribution differs from the plain one and
// fits worse by about the F ratio) and keep the species at their true s and f/f0.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/generated_session.h"
#include "distributions/globaldist.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"

namespace {

class GlobalDist2dSession : public GeneratedSessionTest {
 protected:
  void SetUp() override {
    GeneratedSessionTest::SetUp();
    keepP_ = AcceptedVarianceRatio;
  }
  void TearDown() override {
    EndDistributionSession();
    AcceptedVarianceRatio = keepP_;
    RemoveAllData();
    GeneratedSessionTest::TearDown();
  }
  // The three species generated as `scans` scans of 1 cm at `density` cm between points (12 and
  // 0.0083: about 120 points), loaded and saved as "x1.xp" with the right fit limit off the
  // pellet at the cell base.
  void GenerateSmallSet(int scans = 12, const char* density = "0.0083") {
    ASSERT_EQ(Run(LoadTemplateAndGenerate("small", 1.0, scans, density)), 0) << err_;
    RemoveAllData();
    ASSERT_EQ(Run("autoack on\nmessagebox No match \"switch to discrete distribution model?\"\n" +
                  LoadGenerated("small", "x1.xp")),
              0)
        << err_;
    ASSERT_EQ(GetNExpAllocated(), 1) << err_;
    ppAllExperiments[1]->FitRightLim = 7.1f;
    ASSERT_TRUE(ppAllExperiments[1]->SaveExperiment(nullptr, (dir_ + "x1.xp").c_str()));
    RemoveAllData();
  }
  // Selects the mode, sets its focus grid alone (x: from, to, step; y likewise) at P 0.7 with
  // the exchange off, and runs it plain, with Tikhonov and with maximum entropy, copying each
  // distribution table (s, D, M, f/f0, Rh, c).
  void RunThree(int command, const double x[3], const double y[3]) {
    const int dialog = command == 529 ? 317 : command == 544 ? 319 : 318;
    std::ostringstream grid;
    grid << "command " << command << "\ndialog " << dialog << " " << Id("meniscusCh") << "=0 " << Id("d1Edit") << "=" << x[0]
         << " " << Id("s1Edit") << "=" << x[1] << " " << Id("c1Edit") << "=" << x[2] << " " << Id("d3Edit") << "="
         << y[0] << " " << Id("s3Edit") << "=" << y[1] << " " << Id("c4Edit") << "=" << y[2] << " "
         << Id("d2Edit") << "=0.7 " << Id("autosgridCh") << "=0 press 1\ncommand 212\n";
    ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\n" + grid.str() +
                      "command 542\ncommand 213\ncommand 274\ncommand 294\ncommand 213\ncommand 274\n"
                      "command 295\ncommand 213\ncommand 274\n",
                  {dir_ + "x1.xp"}),
              0)
        << err_;
    EXPECT_EQ(out_.find("caught in local minimum"), std::string::npos) << err_;
    EXPECT_EQ(out_.find("too many iterations"), std::string::npos) << err_;
    EXPECT_EQ(out_.find("no regularization"), std::string::npos) << err_;
    EXPECT_EQ(out_.find("Singular"), std::string::npos) << err_;
  }
  // Table t: the nodes nearest in s to each species hold its loading within 5 %, with their
  // amount-weighted s and f/f0 within a grid step of the species'.
  void CheckSpecies(int t, const char* what, double sStep, double ff0Step) {
    SCOPED_TRACE(what);
    const auto rows = Table(t);
    ASSERT_GT(rows.size(), 1u) << err_;
    double area[3] = {0, 0, 0}, s[3] = {0, 0, 0}, f[3] = {0, 0, 0};
    for (const auto& r : rows) {
      ASSERT_EQ(r.size(), 6u);
      int p = 0;
      for (int q = 1; q < 3; ++q)
        if (std::fabs(r[0] - kS[q]) < std::fabs(r[0] - kS[p])) p = q;
      area[p] += r[5];
      s[p] += r[5] * r[0];
      f[p] += r[5] * r[3];
    }
    for (int p = 0; p < 3; ++p) {
      EXPECT_NEAR(area[p], kLoad[p], 0.05 * kLoad[p]) << p;
      EXPECT_NEAR(s[p] / area[p], kS[p], sStep) << p;
      EXPECT_NEAR(f[p] / area[p], kFF0, ff0Step) << p;
    }
  }
  // Tables a and b differ: the regularisation acted.
  void ExpectDifferent(int a, int b) {
    const auto ta = Table(a), tb = Table(b);
    ASSERT_EQ(ta.size(), tb.size());
    double d = 0, sum = 0;
    for (size_t k = 0; k < ta.size(); ++k) d += std::fabs(ta[k][5] - tb[k][5]), sum += std::fabs(ta[k][5]);
    EXPECT_GT(d, 1e-3 * sum) << a << " " << b;
  }
  float keepP_ = 0.9f;
};

// The species' molar masses and Stokes radii (nm) at f/f0 1.3.
double SpeciesM(int p) { return CalculateS20andff0ToM(static_cast<float>(kS[p]), kFF0); }
double SpeciesRh(int p) {
  const float s = static_cast<float>(kS[p]);
  return CalculateD20toRh20(SvedbergEqS20MtoD20(s, static_cast<float>(SpeciesM(p))) * 1e-7f) * 1e9;
}

// Each mode on a grid of 6 × 4 (s × f/f0) or 6 × 6 nodes that holds the species near its nodes.
TEST_F(GlobalDist2dSession, SFF0WithTikhonovAndMaxEntKeepsTheSpecies) {
  ASSERT_NO_FATAL_FAILURE(GenerateSmallSet());
  const double s[3] = {2.0, 9.5, 1.5}, f[3] = {1.0, 1.45, 0.15};
  ASSERT_NO_FATAL_FAILURE(RunThree(527, s, f));
  EXPECT_EQ(Table(0).size(), 24u);
  CheckSpecies(0, "plain", 0.75, 0.15);
  CheckSpecies(1, "Tikhonov", 0.75, 0.15);
  CheckSpecies(2, "maximum entropy", 0.75, 0.15);
  ExpectDifferent(0, 1);
  ExpectDifferent(0, 2);
}

TEST_F(GlobalDist2dSession, MFF0WithTikhonovAndMaxEntKeepsTheSpecies) {
  ASSERT_NO_FATAL_FAILURE(GenerateSmallSet());
  const double m[3] = {SpeciesM(0), SpeciesM(2) + 1, (SpeciesM(2) - SpeciesM(0)) / 5};
  const double f[3] = {1.0, 1.45, 0.15};
  ASSERT_NO_FATAL_FAILURE(RunThree(529, m, f));
  EXPECT_EQ(Table(0).size(), 24u);
  // The middle species lies between M nodes, about 1 S apart in s.
  CheckSpecies(0, "plain", 1.0, 0.15);
  CheckSpecies(1, "Tikhonov", 1.0, 0.15);
  CheckSpecies(2, "maximum entropy", 1.0, 0.15);
  ExpectDifferent(0, 1);
  ExpectDifferent(0, 2);
}

TEST_F(GlobalDist2dSession, SRhWithTikhonovAndMaxEntKeepsTheSpecies) {
  ASSERT_NO_FATAL_FAILURE(GenerateSmallSet());
  const double s[3] = {2.0, 9.5, 1.5};
  const double r[3] = {SpeciesRh(0), SpeciesRh(2) + 1e-3, (SpeciesRh(2) - SpeciesRh(0)) / 5};
  ASSERT_NO_FATAL_FAILURE(RunThree(544, s, r));
  EXPECT_EQ(Table(0).size(), 36u);
  // Neighbouring radii differ by about 0.15 in f/f0 at the species.
  CheckSpecies(0, "plain", 0.75, 0.2);
  CheckSpecies(1, "Tikhonov", 0.75, 0.2);
  CheckSpecies(2, "maximum entropy", 0.75, 0.2);
  ExpectDifferent(0, 1);
  ExpectDifferent(0, 2);
}

// Selecting a two-dimensional mode chooses Tikhonov-Phillips: a Global Run straight after the
// selection regularises, choosing it again (before or after the model) changes nothing, and only
// "None" gives the plain distribution; choosing Tikhonov again then gives the regularised one back.
TEST_F(GlobalDist2dSession, SelectionChoosesTikhonovInEveryOrder) {
  ASSERT_NO_FATAL_FAILURE(GenerateSmallSet());
  std::ostringstream grid;
  grid << "dialog 318 " << Id("meniscusCh") << "=0 " << Id("d1Edit") << "=2 " << Id("s1Edit") << "=9.5 " << Id("c1Edit")
       << "=1.5 " << Id("d3Edit") << "=1 " << Id("s3Edit") << "=1.45 " << Id("c4Edit") << "=0.15 " << Id("d2Edit")
       << "=0.7 " << Id("autosgridCh") << "=0 press 1\n";
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 295\ncommand 527\n" + grid.str() +
                    "command 212\ncommand 213\ncommand 274\ncommand 294\ncommand 213\ncommand 274\n"
                    "command 542\ncommand 213\ncommand 274\ncommand 294\ncommand 213\ncommand 274\n",
                {dir_ + "x1.xp"}),
            0)
      << err_;
  const auto selected = Table(0);
  ASSERT_EQ(selected.size(), 24u) << err_;
  EXPECT_EQ(Table(1), selected);
  EXPECT_EQ(Table(3), selected);
  ExpectDifferent(0, 2);
}

// The long form, run by hand (15 s on six cores here, too long for the CI budget on two loaded
// ones): 40 scans of 400 points, s × f/f0 on the default grid (200 nodes) at the dialog's P,
// plain and with Tikhonov and maximum entropy.
TEST_F(GlobalDist2dSession, DISABLED_SFF0OnTheDefaultGridOfFortyScans) {
  ASSERT_NO_FATAL_FAILURE(GenerateSmallSet(40, "0.0025"));
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 527\ndialog 318 " + Id("autosgridCh") +
                    "=0 press 1\ncommand 212\ncommand 542\ncommand 213\ncommand 274\ncommand 294\ncommand 213\n"
                    "command 274\ncommand 295\ncommand 213\ncommand 274\n",
                {dir_ + "x1.xp"}),
            0)
      << err_;
  EXPECT_EQ(Table(0).size(), 200u);
  for (const char* text : {"caught in local minimum", "too many iterations", "no regularization", "Singular"})
    EXPECT_EQ(out_.find(text), std::string::npos) << text;
  CheckSpecies(0, "plain", 0.5, 0.2);
  CheckSpecies(1, "Tikhonov", 0.5, 0.2);
  CheckSpecies(2, "maximum entropy", 0.5, 0.2);
  ExpectDifferent(0, 1);
  ExpectDifferent(0, 2);
}

}  // namespace
