// The command that switches the automatic time-stamp check and stores it as preference 10.
#include "shell/shell_fixture.h"

namespace {

class TimeStampCommand : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    app_ = StartTalvorn(1, &argv0_);
    hb().clear();
  }
  // The number on line 11 of the preferences file.
  double Entry10() {
    std::istringstream in(Read("talvornparams.ini"));
    std::string line;
    for (int i = 0; i <= 10; ++i) std::getline(in, line);
    return std::atof(line.c_str());
  }
  const char* argv0_ = "talvorn";
  std::unique_ptr<ZEZIApp> app_;
};

TEST_F(TimeStampCommand, OnWithANewThreshold) {
  hb().expectMessageBox("SET PREFERENCE", plat::IDYES);
  hb().expectInput("SET PREFERENCE", "1.01");
  app_->GetMainWindow()->CmCheckTimestamps();
  EXPECT_TRUE(bAlwaysCheckFileTimestamp);
  EXPECT_NEAR(TIMESTAMPTHRESHOLD, 1.01, 1e-6);
  EXPECT_NEAR(Entry10(), 1000.0, 1.0);
}

TEST_F(TimeStampCommand, OffKeepsTheThresholdInTheSign) {
  TIMESTAMPTHRESHOLD = 1.005;
  hb().expectMessageBox("SET PREFERENCE", plat::IDNO);
  app_->GetMainWindow()->CmCheckTimestamps();
  EXPECT_FALSE(bAlwaysCheckFileTimestamp);
  EXPECT_NEAR(TIMESTAMPTHRESHOLD, 1.005, 1e-9);
  EXPECT_DOUBLE_EQ(Entry10(), -500.0);  // 1.005 − 1 lies just below 0.005
}

}  // namespace
