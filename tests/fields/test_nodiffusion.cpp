// Species without diffusion through the whole program: the example analysis switched to s and D,
// both species at 2.8 S with D = 0, one Global Run without noise or baseline fitted. Its scans
// are the sharp boundary of the Lamm equation without diffusion: no material inside
// r_b = m·exp(s·ω²t), the plateau beyond it diluted radially to c0·(m/r_b)² (c0 from the first
// scan). Beside it D = 1e-9 cm²/s runs and gives the same scans away from the boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "parameters/globalparams.h"

using NoDiffusionProgram = ExampleSweepTest;

TEST_F(NoDiffusionProgram, ASpeciesWithDZeroRunsAsASharpBoundaryWithItsPlateauDilutedRadially) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  std::vector<std::vector<float>> scans;
  // D in the dialog's unit, 1e-7 cm²/s.
  for (const char* D : {"0", "0.01"}) {
    SCOPED_TRACE(std::string("D = ") + D + "e-7 cm2/s");
    FreshWithExample();
    // No noise or baseline fitted with the run: the scans are the model alone.
    {
      std::ifstream in(dir_ + "example/xp1.xp");
      std::stringstream text;
      text << in.rdbuf();
      std::string xp = text.str();
      for (const char* flag : {"(blocalFitTimeIndepNoise)", "(blocalFitRINoise)", "(blocalAutoVaryBaseline)"}) {
        const size_t at = xp.find(std::string("1 ") + flag);
        ASSERT_NE(at, std::string::npos) << flag;
        xp[at] = '0';
      }
      std::ofstream(dir_ + "example/xp1.xp") << xp;
    }
    const std::string script = std::string("autoack on\ndialog 306\ncommand 217\n") +
                               "dialog 400 406=" + D + " 413=" + D + " 414=2.8\ncommand 212\ncommand 213\n";
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(script, "test", {dir_ + "example/twospecies.talvorn"}, out, err);
    ASSERT_EQ(rc, 0) << err.str() << out.str();
    EXPECT_EQ(out.str().find("must be above 0"), std::string::npos) << out.str();
    const CExperiment* x = ppAllExperiments[iFirstAllocatedExperiment];
    ASSERT_NE(x, nullptr);
    // The loading in the run's signal units, from the first scan's plateau.
    const double m = x->Meniscus, s = 2.8e-13, top = x->Bottom - 0.15;
    auto boundary = [&](int f) { return m * std::exp(s * x->pAllParams[f].OmegaSquareT); };
    double c0 = 0;
    for (int i = x->pFitLeftLimInd[1]; i <= x->pFitRightLimInd[1] && !(c0 > 0); i++)
      if (x->ppRData[1][i] > boundary(1) + 0.02) c0 = x->ppAFit[1][i] * std::pow(boundary(1) / m, 2);
    ASSERT_GT(c0, 0.1);
    double inside = 0, plateau = 0;
    for (int f = 1; f <= x->NFILES; f++) {
      const double rb = boundary(f);
      for (int i = x->pFitLeftLimInd[f]; i <= x->pFitRightLimInd[f]; i++) {
        const double r = x->ppRData[f][i], c = x->ppAFit[f][i];
        if (r < rb - 0.02) inside = std::fmax(inside, std::fabs(c));
        if (r > rb + 0.02 && r < top) plateau = std::fmax(plateau, std::fabs(c - c0 * (m / rb) * (m / rb)));
      }
      // Away from the boundary, for the comparison of the two runs.
      std::vector<float> away;
      for (int i = x->pFitLeftLimInd[f]; i <= x->pFitRightLimInd[f]; i++)
        away.push_back(std::fabs(x->ppRData[f][i] - rb) > 0.02 ? x->ppAFit[f][i] / (float)c0 : -1.0f);
      scans.push_back(away);
    }
    EXPECT_LT(inside, 1e-3 * c0);
    EXPECT_LT(plateau, 1e-3 * c0);
  }
  // D = 1e-9 cm²/s spreads the boundary by a few micrometres: away from it, the same scans.
  ASSERT_EQ(scans.size() % 2, 0u);
  const size_t half = scans.size() / 2;
  double dev = 0;
  for (size_t f = 0; f < half; f++)
    for (size_t i = 0; i < scans[f].size(); i++)
      if (scans[f][i] >= 0 && scans[f + half][i] >= 0) dev = std::fmax(dev, std::fabs(scans[f][i] - scans[f + half][i]));
  EXPECT_LT(dev, 1e-3);
}

// The single non-ideal species takes D = 0 (no diffusion) while its D is fixed: it was refused
// as "D: 0 must be ... and not 0". A fit of D starts above 0, and a D no molecule has is refused
// as before. (The dialog alone: a non-ideal run leaves the solver's step limits of the session
// changed for the runs of the next tests in this process.)
TEST_F(NoDiffusionProgram, TheNonIdealSpeciesTakesDZeroWhileItsDIsFixed) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* fields;
    const char* refusal;  // empty: taken
  } cases[] = {
      {"406=0 403=0", ""},
      {"406=0 403=1", "D: 0 (no diffusion) must be above 0 to be fitted"},
      {"406=1e30 403=0", "D: 1e+30 must be from 0 to 10000 (1e-7 cm^2/s)"},
      {"406=0.5 403=1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    FreshWithExample();
    const std::string refused = *c.refusal ? " press 1,2" : "";
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("autoack on\ndialog 306\ncommand 521\ndialog 315 " + std::string(c.fields) +
                                               refused + "\ncommand 212\n",
                                           "test", {dir_ + "example/twospecies.talvorn"}, out, err);
    ASSERT_EQ(rc, 0) << err.str() << out.str();
    if (*c.refusal) {
      EXPECT_NE(out.str().find(std::string("Invalid Entry\\n") + c.refusal + "\t"), std::string::npos) << out.str();
      continue;
    }
    EXPECT_EQ(out.str().find("Invalid Entry"), std::string::npos) << out.str();
    EXPECT_EQ(kcdepDiffcoeff, static_cast<float>(std::atof(c.fields + 4)));
  }
}
