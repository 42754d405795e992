// The ITC commands of the main window: the thermodynamic report written and opened, and a
// reference titration subtracted from a sample, both loaded from the program's own tables.
#include <cmath>

#include "../modelscope.h"
#include "../xpfiles/xp_fixture.h"
#include "config/ioconfig.h"
#include "datafiles/itcfiles.h"
#include "itc/itcreport.h"
#include "parameters/globalparams.h"
#include "platform/sys/process.h"

namespace {

std::vector<std::vector<std::string>> gStarted;
void Record(const std::vector<std::string>& argv) { gStarted.push_back(argv); }

class ITCCommands : public XpTest {
 protected:
  void TearDown() override {
    plat::SetProcessHook(nullptr);
    CurrentConfigPath = savedConfig_;
    XpTest::TearDown();
  }
  // A table of n injections of 10 µl into 1414.4 µl with heats heat(i) (cal/mol).
  void WriteTable(const std::string& name, float scale) {
    const int n = 5;
    std::vector<float> r(n + 1), h(n + 1), v(n + 1, 10.0f), s(n + 2), c(n + 2);
    for (int i = 1; i <= n + 1; ++i) {
      s[i] = 0.1f * (i - 1);
      c[i] = 0.01f;
    }
    for (int i = 1; i <= n; ++i) {
      r[i] = 0.1f * i;
      h[i] = scale * (-1000.0f * (n + 1 - i));
    }
    ASSERT_TRUE(WriteITCDatFile((dir_ + "data/" + name).c_str(), n, r.data(), h.data(), v.data(),
                                s.data(), c.data()));
  }
  void LoadTable(const std::string& name) {
    hb().expectOpenFile("select files", {dir_ + "data/" + name});
    hb().expectDialog("893", {});
    hb().expectInput("enter syringe concentration", "100");
    hb().expectSaveFile("save experiment xp file as", dir_ + name + ".xp");
    ASSERT_TRUE(hb().window().Command(905));
  }
  std::string savedConfig_ = CurrentConfigPath;
};

}  // namespace

TEST_F(ITCCommands, ThermoReportIsWrittenBesideTheConfigurationAndOpened) {
  W();
  ModelScope model(&bHetABC);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  gStarted.clear();
  plat::SetProcessHook(Record);
  CurrentConfigPath = dir_ + "run1.talvorn";
  ASSERT_TRUE(hb().window().Command(963));
  const std::string path = dir_ + "run1_.talvorn_thermo_results.txt";
  const std::string text = Read(path);
  EXPECT_EQ(text.substr(0, path.size() + 1), path + "\n");
  EXPECT_TRUE(text.find("K = 1.000e+06 M^-1") != std::string::npos);
  EXPECT_EQ(text.back(), ' ');
  EXPECT_EQ(text.substr(text.size() - 2), "\n ");
  ASSERT_EQ(gStarted.size(), 1u);
  EXPECT_EQ(gStarted[0].back(), path);
  // A folder that cannot take the file: the message, no editor.
  CurrentConfigPath = dir_ + "missing/run2.talvorn";
  hb().expectMessageBox("could not open file " + dir_ + "missing/run2_.talvorn_thermo_results.txt for writing",
                        plat::IDOK);
  ASSERT_TRUE(hb().window().Command(963));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(gStarted.size(), 1u);
}

TEST_F(ITCCommands, ReferenceSubtractionReplacesSampleAndReference) {
  W();
  WriteTable("sample.dat", 1.0f);
  WriteTable("blank.dat", 0.25f);
  LoadTable("sample.dat");
  LoadTable("blank.dat");
  ASSERT_EQ(GetNExpAllocated(), 2);
  const std::vector<float> sample(ppAllExperiments[1]->ppAData[1] + 1, ppAllExperiments[1]->ppAData[1] + 6);
  const std::vector<float> blank(ppAllExperiments[2]->ppAData[1] + 1, ppAllExperiments[2]->ppAData[1] + 6);
  // The same slot twice is refused before anything changes.
  hb().expectMessageBox("proceed", plat::IDYES);
  hb().expectInput("which one is sample", "1");
  hb().expectInput("which one is reference", "1.7");  // not a slot number: asked again
  hb().expectInput("experiment number must be a whole number from 1 to 30", "1");
  hb().expectMessageBox("two different experiments", plat::IDOK);
  ASSERT_TRUE(hb().window().Command(598));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(GetNExpAllocated(), 2);
  // A slot out of range is asked again; a cancel then ends silently.
  hb().expectMessageBox("proceed", plat::IDYES);
  hb().expectInput("which one is sample", "31");
  hb().expectInputCancel("experiment number must be a whole number from 1 to 30");
  ASSERT_TRUE(hb().window().Command(598));
  EXPECT_EQ(hb().pendingAnswers(), 0u);

  hb().expectMessageBox("proceed", plat::IDYES);
  hb().expectInput("which one is sample", "2");  // the larger heats are "sample" here
  hb().expectInput("which one is reference", "1");
  hb().setAutoAcknowledge(true);
  ASSERT_TRUE(hb().window().Command(598));
  hb().setAutoAcknowledge(false);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "data/blank_corr.error-dat"));  // no limits
  ASSERT_TRUE(std::filesystem::exists(dir_ + "data/blank_corr.dat"));
  ASSERT_EQ(GetNExpAllocated(), 1);
  CExperiment* x = ppAllExperiments[1];
  ASSERT_NE(x, nullptr);
  EXPECT_STREQ(x->ppDataFileNames[1], "blank_corr.dat");
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(x->ppAData[1][i], blank[i - 1] - sample[i - 1], 1e-2) << i;
}
