// A molar ratio has one range wherever it comes in, run as a user runs the program: typed at the
// species population plot's "cB/cA ratio" prompt and read from the XMt column of a titration
// table, a ratio just below the largest (the largest concentration over the least) is taken and
// one just above it is refused, both naming the same range.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "shell/program_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kInside = "9.9e15";
constexpr const char* kOutside = "1.01e16";
constexpr const char* kRange = "must be from 0 to 1e+16";

class MolarRatioWholeProgram : public WholeProgramTest {
 protected:
  // A titration table whose second injection holds the molar ratio `ratio`.
  std::string Table(const char* name, const std::string& ratio) {
    const std::string path = dir_ + name;
    std::ofstream(path) << "DH\tINJV\tXt\tMt\tXMt\tNDH\n"
                           "0.000000\t10.00\t0.000000\t0.010000\t0.070952\t-8806.591044\n"
                           "0.000000\t10.00\t0.000705\t0.009930\t" + ratio + "\t-8667.664939\n"
                           "0.000000\t10.00\t0.001404\t0.009860\t0.214378\t-8641.578716\n"
                           "--\t0.01624\t0.00838\t-\t-\n";
    return path;
  }
  // The largest ratio the injections of the experiment in slot 1 were read with (the run then
  // takes them from the concentrations), or -1 when none is loaded.
  static double LoadedRatio() {
    CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr;
    if (!x || !x->bIsLoaded || !x->pOriginalMolarRatioData) return -1;
    double most = -1;
    for (int i = 1; i <= x->nOriginalMolarRatioData; ++i)
      most = std::max(most, static_cast<double>(x->pOriginalMolarRatioData[i]));
    return most;
  }
  // The first line of the transcript holding `text`, empty when none does.
  std::string Line(const std::string& text) const {
    std::istringstream in(out_);
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) return line;
    return "";
  }
};

}  // namespace

// The prompt took ratios up to 1e6 where a titration file took 1e16: both take the largest ratio
// of two concentrations the program takes, and refuse beyond it in the same words.
TEST_F(MolarRatioWholeProgram, ThePromptAndTheTitrationFileTakeTheSameRatios) {
  // The file door: the table with a ratio beyond, then the one with a ratio within, through the
  // ITC load command; the prompt door: the population plot of the two-site model along a
  // constant ratio B/A, typed beyond, then within.
  const std::string beyond = Table("beyond.dat", kOutside), within = Table("within.dat", kInside);
  ASSERT_EQ(Run("autoack on\ncommand 267\nopen \"" + beyond + "\"\ncommand 905\n"
                "open \"" + within + "\"\ndialog 893 press 1\ninput 100\nsave \"" + within + ".xp\"\ncommand 905\n"
                "command 481\nmessagebox No match \"titration of constant A?\"\n"
                "messagebox No match \"titration of constant B?\"\nmessagebox Yes match \"constant ratio B/A?\"\n"
                "input " + kOutside + " match \"cB/cA ratio\"\ninput " + kInside + " match \"cB/cA ratio\"\n"
                "input 0.1 match \"cA min\"\ninput 10 match \"cA max\"\ncommand 550\n"),
            0) << err_;
  EXPECT_NE(Line(std::string("line 3: XMt: 1.01e+16 ") + kRange), "") << out_;
  EXPECT_EQ(Line("within.dat\\nline"), "") << out_;
  EXPECT_FLOAT_EQ(LoadedRatio(), 9.9e15f);

  EXPECT_NE(Line(std::string("\"") + kOutside + "\" refused: cB/cA ratio " + kRange), "") << out_;
  std::ifstream totals(dir_ + "temp/__ctotA_ctotB_ctotC.dat");
  double a = 0, b = 0;
  ASSERT_TRUE(totals >> a >> b) << out_;
  EXPECT_NEAR(b / a, 9.9e15, 1e9);
}
