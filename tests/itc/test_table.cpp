// The ITC table of a titration written and read back, and a write that fails said once.
#include <filesystem>
#include <unistd.h>

#include "datafiles/itcfiles.h"
#include "itc_fixture.h"

TEST_F(ITCModelTest, ITCModelTableReadsBack) {
  ModelScope model(&bHetABC);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  const Titration t;
  CExperiment* x = Make(t);
  x->ITCSyringConcCorrFactor = 0.9f;
  for (int i = 1; i <= t.n; ++i) x->ppADataRef[1][i] = 1e-6f * i;
  ASSERT_TRUE(ITCRunHeatModel(x, nullptr));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("talvorn-itc-" + std::to_string(::getpid()) + ".dat"))
                               .string();
  for (int i = 1; i <= t.n; ++i) x->ppAData[1][i] = 0.0f;
  ASSERT_TRUE(x->SaveFit(nullptr, path.c_str(), 0.0f));
  // Saving renormalised the measured heats to the corrected syringe concentration.
  EXPECT_NEAR(x->ppAData[1][2], 2e-6 / (90.0 * 10.0 * 1e-6), 1e-6);
  ITCFileData d;
  ASSERT_TRUE(LoadVPITCFileAll(path.c_str(), d));
  ASSERT_EQ(d.n, t.n);
  std::vector<double> cell(t.n + 2), inj(t.n + 2);
  ITCCalculateConcentrations(true, t.V, t.c0, 0.9f * t.S, x->ITCinjvol, t.n, cell.data(), inj.data());
  const double ratios[] = {0.07117, 0.14286, 0.21506};
  for (int i = 1; i <= t.n; ++i) {
    const double r = inj[i + 1] / cell[i];  // titrant after over cell before
    EXPECT_NEAR(d.MolarRatio[i], r, 1e-6) << i;
    EXPECT_NEAR(d.NormalisedHeat[i], x->ppAFit[1][i], 1e-6 * 1e4) << i;
    EXPECT_NEAR(d.InjVolume[i], t.v, 0.01) << i;
    EXPECT_NEAR(d.SyringeConc[i + 1], inj[i + 1], 6e-3) << i;  // printed in mM
    EXPECT_NEAR(d.CellConc[i + 1], cell[i + 1], 6e-3) << i;
  }
  // With the syringe as entered the first ratios are those of the unmixed neck.
  x->ITCSyringConcCorrFactor = 1.0f;
  ASSERT_TRUE(x->SaveITC(path.c_str()));
  ASSERT_TRUE(LoadVPITCFileAll(path.c_str(), d));
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(d.MolarRatio[i], ratios[i - 1], 6e-6) << i;
  std::filesystem::remove(path);

  // A table that cannot be written is said once, and the save reports the failure.
  const std::string bad = "/nonexistent-folder-talvorn/x.dat";
  hb().expectMessageBox("could not open " + bad, plat::IDOK);
  EXPECT_FALSE(x->SaveFit(nullptr, bad.c_str(), 0.0f));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}
