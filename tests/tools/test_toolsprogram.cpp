// The calculator walked through as a user does, on the headless program: the A + B map, a movie
// started by a double click and stopped by a key, a right drag along a dilution series whose plan
// is written and opened in the editor, the 3-D export, then the two-site and trimer models.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kit/winutil.h"
#include "modelscope.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "shell/program_fixture.h"
#include "shell/settings.h"
#include "tools/ppmovie.h"
#include "tools/pppredict.h"

namespace {

using ToolsWholeProgram = WholeProgramTest;

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The movie's time runs 20 ms per reading; the keys are the script's key polls.
class ScriptKeyClock : public PPMovieClock {
 public:
  double Milliseconds() override { return now += 20; }
  bool KeyPressed() override {
    ++polls;
    return keyed = WinKbHit();
  }
  double now = 0;
  int polls = 0;
  bool keyed = false;
};

// Pixels of the default 1120 x 800 window: the plot spans log10 -2..2 on both axes.
TEST_F(ToolsWholeProgram, CalculatorMovieDragExportAndOtherModels) {
  ModelScope restore(nullptr);
  ScriptKeyClock clock;
  SetPPMovieClock(&clock);
  const std::string script =
      "autoack on\n"
      "command 267\n"
      "command 334\n"
      "key 30 none\n"
      "mouse ldbl 559 294\n"  // A 1 µM, B 5 µM: the movie
      "input 5 match \"# of samples\"\n"
      "input 440 match \"standard sample volume\"\n"
      "input 1 match \"threshold\"\n"
      "input 10 match \"small partner\"\n"
      "input 10 match \"large partner\"\n"
      "messagebox Yes match \"dilution series\"\n"
      "mouse rdown 391 551\nmouse move 500 400\nmouse rup 727 249\n"  // 0.1 -> 10 µM, B/A fixed
      "mouse ldown 100 295\nmouse lup 100 295\n"                        // "export 3d plot"
      "command 481\ncommand 334\n"
      "command 175\ncommand 334\n";
  const int rc = Run(script);
  SetPPMovieClock(nullptr);
  ASSERT_EQ(rc, 0) << err_;
  // The key of the 30th poll ended the movie, long before its length.
  EXPECT_TRUE(clock.keyed);
  EXPECT_EQ(clock.polls, 30);
  EXPECT_LT(clock.now, 0.5 * 1000 * totaltimeacross);
  EXPECT_FALSE(bShowPPMovie);
  // The plan: written, opened in the editor as one argument, five rows of 440 µl.
  EXPECT_EQ(CountOf(out_, "process\t\t\"xdg-open\" \"" + std::string(TEMPPATH) + "ExperimentalPlan.txt\""), 1)
      << out_;
  std::ifstream in(std::string(TEMPPATH) + "ExperimentalPlan.txt");
  std::stringstream plan;
  plan << in.rdbuf();
  EXPECT_EQ(plan.str().rfind("proposed 5 samples along trajectory:", 0), 0u) << plan.str();
  EXPECT_EQ(CountOf(plan.str(), "440.0\n"), 5) << plan.str();
  // The export: the helper with its token and the eleven values.
  const size_t exp = out_.find("bin/vorpelantix\" \"31415926\" \"1\"");
  ASSERT_NE(exp, std::string::npos) << out_;
  const std::string line = out_.substr(exp, out_.find('\n', exp) - exp);
  EXPECT_EQ(CountOf(line, "\""), 1 + 2 * 12) << line;  // the path's closing quote, twelve quoted words
  // The two-site model builds its map; the trimer at the default parameters is refused once
  // with the theory's message and shown blank.
  EXPECT_EQ(CountOf(out_, "wrong order of velocities in EPT_ABBBC_transline"), 1) << out_;
  EXPECT_TRUE(bHetABTrimer);
  ASSERT_NE(pPPPlot, nullptr);
  EXPECT_TRUE(bShowPPPlot);
  DeletePPPlot(nullptr, true);
}

}  // namespace
