// A two-site competition model runs a spectroscopic titration of two columns with C appended
// (C's concentrations and signal 0). Through the whole program, headless: a signal typed for C
// before the first run is set to 0 by the append, one typed after it is saved with the
// experiment, and the reopened experiment holds it and runs to the same reduced chi-square.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "shell/program_fixture.h"

namespace {

class CompetitionAppendWholeProgram : public WholeProgramTest {
 protected:
  std::string ReadText(const std::string& name) const {
    std::ifstream in(dir_ + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The reduced chi-square on the result line of a picture, "" when it has none.
  std::string RedChisq(const std::string& svg) const {
    const std::string text = ReadText(svg);
    const std::size_t p = text.find("red chisq = ");
    return p == std::string::npos ? "" : text.substr(p, text.find(' ', p + 12) - p);
  }
  // The value a dialog line of the transcript shows for control `id` ("" when absent); the
  // `nth` dialog line of template 352.
  std::string Shown(int nth, int id) const {
    std::size_t p = 0;
    for (int k = 0; k <= nth; ++k) {
      p = out_.find("dialog\tExperimental Parameters\t", p);
      if (p == std::string::npos) return "";
      if (k < nth) ++p;
    }
    const std::string line = out_.substr(p, out_.find('\n', p) - p);
    const std::string key = "; " + std::to_string(id) + "=";
    const std::size_t v = line.find(key);
    return v == std::string::npos ? "" : line.substr(v + key.size(), line.find(';', v + key.size()) - v - key.size());
  }
};

TEST_F(CompetitionAppendWholeProgram, SignalTypedForTheAppendedCSurvivesASaveAndReopen) {
  Write("t.siso", "1 2 0.5\n2 2 0.7\n4 2 0.9\n8 2 1.1\n16 2 1.2\n");
  const std::string d = dir_;
  const std::string script =
      "autoack on\n"
      // Loaded with B shining and a C signal typed before any C exists.
      "open \"" + d + "t.siso\"\ndialog 328 474=5e5 889=7e5\nsave \"" + d + "t.xp\"\ncommand 176\n"
      "command 359\nmessagebox Yes match \"append data with C\"\ncommand 213\n"
      "picture \"" + d + "p1.svg\"\n"
      // Dialog 1: the appended C, signal 0. Dialog 2 (Save Experiment): a signal for C, fitted.
      "dialog 352 press 2\ncommand 525\n"
      "dialog 352 889=3e5 890=1\nsave \"" + d + "t2.xp\"\ncommand 524\n"
      "command 239\nopen \"" + d + "t2.xp\"\ncommand 523\ncommand 213\npicture \"" + d + "p2.svg\"\n"
      // Dialog 3: the reopened experiment.
      "dialog 352 press 2\ncommand 525\n";
  ASSERT_EQ(Run(script), 0) << err_;
  EXPECT_EQ(Shown(1, 889), "0.000e+00") << out_;
  EXPECT_EQ(Shown(1, 890), "0") << out_;
  EXPECT_NE(ReadText("t2.xp").find("\n3.000000e+05 (xExtinctionCoeffC)\n1 (bVaryExtinctionCoeffC)\n"),
            std::string::npos);
  EXPECT_EQ(Shown(3, 889), "3.000e+05") << out_;
  EXPECT_EQ(Shown(3, 890), "1") << out_;
  ASSERT_NE(ppAllExperiments[1], nullptr);
  const CExperiment& x = *ppAllExperiments[1];
  EXPECT_EQ(x.PCIsoNComp, 3);
  EXPECT_TRUE(x.bAllComponentCZero);
  for (int i = 1; i <= x.NDAT[1]; ++i) EXPECT_EQ(x.ppCCData[1][i], 0.0f) << i;
  EXPECT_FLOAT_EQ(x.xExtinctionCoeffC, 3e5f);
  const std::string before = RedChisq("p1.svg");
  ASSERT_NE(before, "");
  EXPECT_EQ(RedChisq("p2.svg"), before);
}

}  // namespace
