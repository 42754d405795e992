// Script mode on a small window content: answers, prompts, pictures and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "common/sourcetree.h"
#include "democontent.h"
#include "platform/app/app.h"
#include "platform/headless/headless.h"
#include "platform/script/script.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"

namespace fs = std::filesystem;
using plat::script::RunScript;

namespace {
struct ScriptTest : ::testing::Test {
  fs::path dir;
  std::ostringstream out, err;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("talvorn_script_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    plat::SetContentFactory(MakeDemoContent);
  }
  void TearDown() override {
    plat::SetContentFactory(nullptr);
    fs::remove_all(dir);
    plat::headless::defaultBackend().clear();
  }
  int run(const std::string& text) { return RunScript(text, "test.script", {}, out, err); }
};
}  // namespace

TEST(ScriptTokens, QuotesGroupWordsAndEscape) {
  std::vector<plat::script::Token> t;
  std::string error;
  ASSERT_TRUE(plat::script::Tokenize(R"(input "a \"b\" c" match x 101="1 2")", t, error));
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[1].text, "a \"b\" c");
  EXPECT_TRUE(t[1].quoted);
  EXPECT_FALSE(t[2].quoted);
  EXPECT_EQ(t[4].text, "101=1 2");
  EXPECT_FALSE(plat::script::Tokenize("input \"open", t, error));
}

TEST_F(ScriptTest, AnswersPromptsAndPicturesOfTheWindow) {
  std::string png = (dir / "window.png").string(), svg = (dir / "window.svg").string();
  std::string script =
      "# a question, a number prompt and pictures\n"
      "size 280 200\r\n"
      "messagebox Yes match QUESTION\n"
      "menu File/Ask a Question\n"
      "input abc match PANELS\n"   // refused with a beep ...
      "input 3 match PANELS\n"     // ... then accepted
      "command 102\n"
      "picture \"" + png + "\"\n"
      "picture \"" + svg + "\"\n";
  ASSERT_EQ(run(script), 0) << err.str();
  std::string t = out.str();
  EXPECT_NE(t.find("messagebox\tQUESTION\tShow the panels in red?\tYes"), std::string::npos) << t;
  EXPECT_NE(t.find("beep"), std::string::npos);
  EXPECT_NE(t.find("input\tPANELS"), std::string::npos);
  std::string bytes;
  ASSERT_TRUE(plat::ReadFile(png, bytes));
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  ASSERT_TRUE(plat::ReadFile(svg, bytes));
  // Three red panels: the fill colour appears three times in the SVG.
  std::size_t n = 0;
  for (std::size_t p = bytes.find("#dc2828"); p != std::string::npos; p = bytes.find("#dc2828", p + 1)) ++n;
  EXPECT_EQ(n, 3u);
}

TEST_F(ScriptTest, FailuresNameTheLineAndTheQuestion) {
  EXPECT_EQ(run("command 101\n"), 1);  // the question is not answered
  EXPECT_NE(err.str().find("QUESTION"), std::string::npos) << err.str();
  err.str("");
  EXPECT_EQ(run("command 9999\n"), 1);
  EXPECT_NE(err.str().find("test.script:1"), std::string::npos) << err.str();
  err.str("");
  EXPECT_EQ(run("messagebox Yes\n"), 1);  // an answer nobody asked for
  EXPECT_NE(err.str().find("never asked"), std::string::npos) << err.str();
  err.str("");
  EXPECT_EQ(run("size 10\n"), 1);
  err.str("");
  // A window no screen holds (its picture would need petabytes) is refused naming the bound,
  // so is a number beyond an int; the largest size taken is drawn.
  for (const char* huge : {"size 99999999 99999999\n", "size 8193 100\n", "size 4294967297 100\n"}) {
    SCOPED_TRACE(huge);
    EXPECT_EQ(run(huge), 1);
    EXPECT_NE(err.str().find("each from 1 to 8192"), std::string::npos) << err.str();
    err.str("");
  }
  EXPECT_EQ(run("size 8192 4\npicture \"" + (dir / "wide.png").string() + "\"\n"), 0) << err.str();
  err.str("");
  EXPECT_EQ(run("menu File/Nonexistent\n"), 1);
  err.str("");
  // An answer the Yes/No question does not offer fails at its line, naming the box and the
  // answers it offers; its twin, Yes, runs (above).
  for (const char* answer : {"OK", "Cancel", "Retry", "1"}) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(run(std::string("messagebox ") + answer + " match QUESTION\ncommand 101\n"), 1);
    EXPECT_NE(err.str().find("test.script:"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("message box \"QUESTION\": Show the panels in red? (it offers Yes or No)"),
              std::string::npos)
        << err.str();
    err.str("");
  }
}

// A comment is skipped whole, whatever quotes it holds; a quote left open on a line that runs
// is still refused.
TEST_F(ScriptTest, CommentLinesAreSkippedWholeQuotesAndAll) {
  EXPECT_EQ(run("# say \"hello\n  # an odd \" in an indented comment\n#\"\nsize 280 200\n"), 0)
      << err.str();
  err.str("");
  EXPECT_EQ(run("# fine\nsize 280 \"200\n"), 1);
  EXPECT_NE(err.str().find("unclosed quote"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("test.script:2"), std::string::npos) << err.str();
}

// A script an editor saved with a UTF-8 byte-order mark runs as the same script without it (the
// mark once made its first line a word no line starts with).
TEST_F(ScriptTest, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
  const std::string path = (dir / "bom.script").string();
  ASSERT_TRUE(plat::WriteFileAtomic(path, "\xEF\xBB\xBFsize 280 200\npicture " + (dir / "w.svg").string() + "\n"));
  EXPECT_EQ(plat::script::RunScriptFile(path, {}, out, err), 0) << err.str();
  EXPECT_TRUE(fs::exists(dir / "w.svg"));
  EXPECT_EQ(run("\xEF\xBB\xBF# a comment first\nsize 280 200\n"), 0) << err.str();
  // With CR LF line ends besides, as an editor on another system saves it.
  EXPECT_EQ(run("\xEF\xBB\xBFsize 280 200\r\npicture " + (dir / "crlf.svg").string() + "\r\n"), 0) << err.str();
  EXPECT_TRUE(fs::exists(dir / "crlf.svg"));
  // Elsewhere the mark is text like any other.
  EXPECT_EQ(run("size 280 200\n\xEF\xBB\xBFsize 280 200\n"), 1);
  EXPECT_NE(err.str().find("test.script:2"), std::string::npos) << err.str();
}

// The transcript is written as the run goes, each line flushed at once: a run stopped from
// outside leaves every line up to its last event, here a failing last line.
TEST_F(ScriptTest, TranscriptLinesAreFlushedAsTheyHappen) {
  struct FlushLog : std::stringbuf {
    std::vector<std::string> at;  // the text written at each flush
    int sync() override {
      at.push_back(str());
      return 0;
    }
  } log;
  std::ostream stream(&log);
  EXPECT_EQ(RunScript("messagebox Yes match QUESTION\ncommand 101\nmenu File/Nonexistent\n", "t", {}, stream, err), 1);
  const std::string t = log.str();
  ASSERT_FALSE(log.at.empty());
  EXPECT_EQ(log.at.back(), t);
  std::size_t lines = 0;
  for (std::size_t k = 0; k < log.at.size(); ++k) {
    const std::string& s = log.at[k];
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.back(), '\n') << "a flush in the middle of a line";
    EXPECT_EQ(t.compare(0, s.size(), s), 0) << "earlier text changed";
    lines = static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
    EXPECT_EQ(lines, k + 1) << "one flush per line";
  }
  EXPECT_NE(t.find("messagebox\tQUESTION\tShow the panels in red?\tYes"), std::string::npos) << t;
}

TEST_F(ScriptTest, KeysMouseDropsAndQuit) {
  std::string script =
      "input cancel\n"  // answers come before the action that asks
      "press N ctrl\n"  // the accelerator of the number prompt
      "messagebox OK match DROPPED\n"
      "drop /data/a.xp \"/data/b c.xp\"\n"
      "mouse ldown 10 10 ctrl\n"
      "command 103\n"
      "command 101\n";  // not reached: the program has quit
  ASSERT_EQ(run(script), 0) << err.str();
  EXPECT_NE(out.str().find("input\tPANELS"), std::string::npos);
  EXPECT_NE(out.str().find("/data/b c.xp"), std::string::npos);
  EXPECT_NE(out.str().find("quit"), std::string::npos);
}

TEST_F(ScriptTest, TheProgramRunsAScriptWithoutADisplay) {
  ASSERT_TALVORN_PROGRAM();
  const std::string exe = sourcetree::Program().string();
  std::string script = (dir / "run.script").string(), png = (dir / "w.png").string();
  // The program keeps its settings in its own folder: a fresh one, so the disclaimer comes.
  const std::string home = "TALVORN_HOME=" + dir.string();
  ASSERT_TRUE(plat::WriteFileAtomic(
      script, "dialog 302 press 1\nmessagebox OK match \"this Monte Carlo runs for\"\nmenu \"Statistics/Monte-Carlo for MCMC SV analysis\"\n"
              "messagebox OK match \"MCMC Condition Calculator\"\ncommand 1032\npicture " + png + "\n"));
  int code = -1;
  ASSERT_TRUE(plat::RunProcess({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", home, exe, "--script", script}, &code).started);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(png));
  EXPECT_TRUE(fs::exists(dir / "talvornparams.ini"));
  ASSERT_TRUE(plat::WriteFileAtomic(script, "command 1032\n"));  // an unanswered message (no fluorophores)
  ASSERT_TRUE(plat::RunProcess({"env", home, exe, "--script", script}, &code).started);
  EXPECT_EQ(code, 1);
}
