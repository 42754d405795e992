// Sound variants: counting, random choice without immediate repeat, the switch, file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/sounds.h"
#include "platform/headless/headless.h"

namespace fs = std::filesystem;
using plat::headless::defaultBackend;

namespace {
// Every test must create its files with touch() before calling setup(), because the variant counts
// are taken from what lies in the folder at that moment. The switch and the back end's transcript
// are global, so both are reset around each test.
struct Sounds : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("talvorn.sounds." + std::to_string(::getpid()));  // a dotted folder
    fs::create_directories(dir / "sounds");
    defaultBackend().clear();
    bSwitchOnSounds = true;
  }
  void TearDown() override {
    bSwitchOnSounds = false;
    // The folder name depends only on the process id, so tests run in one process share it; files
    // left here would be counted by the next test.
    fs::remove_all(dir);
    defaultBackend().clear();
  }
  void touch(const char* name) { std::ofstream(dir / "sounds" / name) << "RIFF"; }
  // Keeps the order of the plays and drops the folder, so tests compare bare file names.
  std::vector<std::string> played() {
    std::vector<std::string> out;
    for (auto& e : defaultBackend().transcript())
      if (e.kind == "sound") out.push_back(fs::path(e.text).filename().string());
    return out;
  }
  void setup() {
    SetSoundFilePaths(dir.string() + "/");
    IniSoundFiles();
  }
};
}  // namespace

TEST_F(Sounds, VariantsCountConsecutivelyFromTheBaseName) {
  touch("error.wav");
  touch("error2.wav");
  touch("error4.wav");
  touch("ok2.wav");  // without ok.wav there are none
  touch("hi.wav");
  setup();
  // error3.wav does not exist, so the count stops at error2.wav and error4.wav is not reached.
  EXPECT_EQ(nErrorSounds, 2);
  EXPECT_EQ(nOkSounds, 0);
  EXPECT_EQ(nHiSounds, 1);
  EXPECT_EQ(nByeSounds, 0);
}

TEST_F(Sounds, VariantNameInADottedFolderChangesOnlyTheFileName) {
  setup();
  std::string base = (dir / "sounds" / "ok.wav").string();
  // Indices 0 and 1 both mean the base name; numbering in file names starts at 2.
  EXPECT_EQ(std::string(MakeSoundFileIncrement(base, 3)), (dir / "sounds" / "ok3.wav").string());
  EXPECT_EQ(std::string(MakeSoundFileIncrement(base, 1)), base);
  EXPECT_EQ(std::string(MakeSoundFileIncrement(base, 0)), base);
  EXPECT_EQ(MakeSoundFileIncrement("", 2), nullptr);
}

TEST_F(Sounds, NoVariantPlaysTwiceInARow) {
  touch("error.wav");
  touch("error2.wav");
  setup();
  for (int i = 0; i < 20; ++i) PlaySoundError();  // all within a second or two: same seeds
  auto p = played();
  ASSERT_EQ(p.size(), 20u);
  // With only two variants, no immediate repeat means strict alternation.
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_NE(p[i], p[i - 1]) << "play " << i;
}

TEST_F(Sounds, OneVariantUsesTheBaseNameAndNoneIsSilentToo) {
  touch("question.wav");
  setup();
  PlaySoundQuestion();
  PlaySoundQuestion();
  EXPECT_EQ(played(), (std::vector<std::string>{"question.wav", "question.wav"}));
  defaultBackend().clear();
  PlaySoundAcknowledge();  // no file: the base name is tried, and the back end stays silent
  // The transcript records the request even though no ok.wav was created.
  EXPECT_EQ(played(), std::vector<std::string>{"ok.wav"});
}

TEST_F(Sounds, SwitchedOffPlaysNothing) {
  touch("error.wav");
  setup();
  bSwitchOnSounds = false;
  PlaySoundError();
  PlaySoundBye();
  PlaySoundFun((dir / "sounds" / "error.wav").string().c_str());
  EXPECT_TRUE(played().empty());
}

TEST_F(Sounds, FarewellWaitsForItsEnd) {
  touch("bye.wav");
  setup();
  PlaySoundBye();
  auto t = defaultBackend().transcript();
  ASSERT_EQ(t.size(), 1u);
  // The transcript entry carries the play mode in its caption.
  EXPECT_EQ(t[0].caption, "sync");
}
