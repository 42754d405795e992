/*
 * Checks the command line at two levels. The first test feeds argument lists straight to the
 * parser and compares the mode, script, files and seed it returns, then looks at the error and
 * usage texts. The second starts the built program as a child process and compares exit codes, so
 * it also covers what the program does with the parsed result.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/sourcetree.h"
#include "platform/app/commandline.h"
#include "platform/sys/process.h"

using plat::CommandLine;
using Mode = CommandLine::Mode;

// The rows fix the order rules: "--script" or "--seed" after a file name is refused, while "-h"
// after one still gives help, and "--" turns "-odd name.xp" into a file. A seed must be plain
// decimal digits within 32 bits: 4294967295 is taken, 4294967296, "-1" and "1e3" are refused.
TEST(CommandLine, ModesFilesAndRefusals) {
  struct Row {
    std::vector<std::string> args;
    Mode mode;
    std::string script;
    std::vector<std::string> files;
    // The defaults let rows without a seed end after the file list.
    bool hasSeed = false;
    unsigned int seed = 0;
  } rows[] = {
      {{}, Mode::Gui, "", {}},
      {{"a.xp"}, Mode::Gui, "", {"a.xp"}},
      {{"--script", "s.txt", "c.talvorn"}, Mode::Script, "s.txt", {"c.talvorn"}},
      {{"--help"}, Mode::Help, "", {}},
      {{"a.xp", "-h"}, Mode::Help, "", {}},
      {{"--version"}, Mode::Version, "", {}},
      {{"--", "-odd name.xp"}, Mode::Gui, "", {"-odd name.xp"}},
      {{"--bogus"}, Mode::Refused, "", {}},
      {{"-x", "a.xp"}, Mode::Refused, "", {}},
      {{"--script"}, Mode::Refused, "", {}},
      {{"a.xp", "--script", "s.txt"}, Mode::Refused, "", {}},
      {{"--seed", "42", "c.talvorn"}, Mode::Gui, "", {"c.talvorn"}, true, 42},
      {{"--script", "s.txt", "--seed", "4294967295"}, Mode::Script, "s.txt", {}, true, 4294967295u},
      {{"--seed", "7", "--script", "s.txt"}, Mode::Script, "s.txt", {}, true, 7},
      {{"--seed"}, Mode::Refused, "", {}},
      {{"--seed", "-1"}, Mode::Refused, "", {}},
      {{"--seed", "4294967296"}, Mode::Refused, "", {}},
      {{"--seed", "1e3"}, Mode::Refused, "", {}},
      {{"a.xp", "--seed", "3"}, Mode::Refused, "", {}},
  };
  for (const Row& r : rows) {
    const CommandLine c = plat::ParseCommandLine(r.args);
    const std::string what = r.args.empty() ? "(none)" : r.args.front();
    EXPECT_EQ(c.mode, r.mode) << what;
    // A refusal must come with a reason, whatever its wording; only "--bogus" is checked below for
    // being named in it.
    if (r.mode == Mode::Refused) {
      EXPECT_FALSE(c.error.empty()) << what;
    }
    // Script, files and seed are compared only for the modes that go on to use them, so the empty
    // lists in the help and refused rows claim nothing.
    if (r.mode != Mode::Gui && r.mode != Mode::Script) continue;
    EXPECT_EQ(c.script, r.script) << what;
    EXPECT_EQ(c.files, r.files) << what;
    EXPECT_EQ(c.hasSeed, r.hasSeed) << what;
    if (r.hasSeed) {
      EXPECT_EQ(c.seed, r.seed) << what;
    }
  }
  EXPECT_NE(plat::ParseCommandLine({"--bogus"}).error.find("--bogus"), std::string::npos);
  const std::string usage = plat::UsageText();
  for (const char* part : {"--script FILE", "--seed N", "--help", "--version", "TALVORN_HOME", "file.xp"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
}

// The program answers --help, --version and a wrong option with no display at all.
TEST(CommandLine, ProgramNeedsNoDisplayForHelp) {
  ASSERT_TALVORN_PROGRAM();
  const std::string exe = sourcetree::Program().string();
  // env -u removes each variable from the child's environment only, so the test gives the same
  // result on a desktop and on a machine without a display.
  const std::vector<std::string> noDisplay = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                              "-u", "QT_QPA_PLATFORM"};
  struct Row {
    const char* option;
    int code;
  } rows[] = {{"--help", 0}, {"--version", 0}, {"--no-such-option", 2}};
  for (const Row& r : rows) {
    std::vector<std::string> argv = noDisplay;
    argv.push_back(exe);
    argv.push_back(r.option);
    // Starts at a value no row expects, so a code that was never filled in cannot pass for
    // success.
    int code = -1;
    ASSERT_TRUE(plat::RunProcess(argv, &code).started) << r.option;
    EXPECT_EQ(code, r.code) << r.option;
  }
}
