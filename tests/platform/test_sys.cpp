// Processes start without a shell; files are replaced through a temporary name.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/sys/process.h"

namespace fs = std::filesystem;

namespace {
struct Sys : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("talvorn_sys_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
};
}  // namespace

TEST_F(Sys, ArgumentsAreNeverInterpretedByAShell) {
  // Through a shell this would also create "talvorn_marker" in the working folder.
  std::string evil = (dir / "data; touch talvorn_marker $(touch talvorn_marker2)").string();
  int code = -1;
  plat::ProcessResult r = plat::RunProcess({"touch", evil}, &code);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(evil));  // one file with the whole name, and nothing else ran
  EXPECT_EQ(entries(), 1u);
  EXPECT_FALSE(fs::exists("talvorn_marker"));
  EXPECT_FALSE(fs::exists("talvorn_marker2"));
}

TEST_F(Sys, StartFailuresAndExitCodesAreReported) {
  int code = 0;
  plat::ProcessResult r = plat::RunProcess({"talvorn-no-such-program"}, &code);
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(code, -1);
  r = plat::RunProcess({"false"}, &code);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(plat::StartProcess({}).started);
}

TEST_F(Sys, AtomicWriteReplacesTheFileOrLeavesTheOldOne) {
  std::string path = (dir / "talvornparams.ini").string();
  ASSERT_TRUE(plat::WriteFileAtomic(path, "1\n2\n"));
  ASSERT_TRUE(plat::WriteFileAtomic(path, "3\n"));
  std::string back;
  ASSERT_TRUE(plat::ReadFile(path, back));
  EXPECT_EQ(back, "3\n");

  // A write that fails half-way (the file size limit stops it) keeps the old file whole and
  // leaves no temporary behind.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  bool ok = plat::WriteFileAtomic(path, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  ASSERT_TRUE(plat::ReadFile(path, back));
  EXPECT_EQ(back, "3\n");
  EXPECT_EQ(entries(), 1u);

  EXPECT_FALSE(plat::WriteFileAtomic((dir / "missing" / "f.txt").string(), "x"));
}

// The readers of text files read a file with a UTF-8 byte-order mark as the file without it;
// only a mark at the very start is dropped, and ReadFile keeps every byte.
TEST_F(Sys, TextFilesAreReadWithoutTheirByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string written, read;
  } cases[] = {{bom + "1 (x)\n", "1 (x)\n"}, {"1 (x)\n", "1 (x)\n"}, {bom, ""},
               {"1\n" + bom + "2\n", "1\n" + bom + "2\n"}, {bom + bom + "1\n", bom + "1\n"},
               {"\xEF\xBB" "1\n", "\xEF\xBB" "1\n"}};
  const std::string path = (dir / "t.txt").string();
  for (const auto& c : cases) {
    ASSERT_TRUE(plat::WriteFileAtomic(path, c.written));
    std::string text, bytes;
    ASSERT_TRUE(plat::ReadTextFile(path, text));
    EXPECT_EQ(text, c.read);
    ASSERT_TRUE(plat::ReadFile(path, bytes));
    EXPECT_EQ(bytes, c.written);
  }
  std::string none;
  EXPECT_FALSE(plat::ReadTextFile((dir / "missing.txt").string(), none));
}

// A set of files is replaced whole or not at all: one file that cannot be written (a folder
// in its place, a missing folder) leaves every other file as it was and no temporary behind.
TEST_F(Sys, FileSetReplacesAllFilesOrNone) {
  const std::string a = (dir / "a.talvorn").string(), b = (dir / "a.talvorn_PAR").string();
  ASSERT_TRUE(plat::WriteFileAtomic(a, "old a\n"));
  fs::create_directory(b);
  plat::FileSet set;
  set.Add(a, "new a\n");
  set.Add(b, "new b\n");
  set.Add((dir / "no" / "c").string(), "c\n");
  std::vector<std::string> failed;
  EXPECT_FALSE(set.Commit(false, &failed));
  EXPECT_EQ(failed, (std::vector<std::string>{b, (dir / "no" / "c").string()}));
  std::string back;
  ASSERT_TRUE(plat::ReadFile(a, back));
  EXPECT_EQ(back, "old a\n");
  EXPECT_EQ(entries(), 2u);

  fs::remove(b);
  plat::FileSet two;
  two.Add(a, "first\n");
  two.Add(b, "b\n");
  two.Add(a, "new a\n");  // the same path again replaces its contents
  const long flushes = plat::FlushCount();
  ASSERT_TRUE(two.Commit(true, &failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(plat::FlushCount() - flushes, 2);
  ASSERT_TRUE(plat::ReadFile(a, back));
  EXPECT_EQ(back, "new a\n");
  ASSERT_TRUE(plat::ReadFile(b, back));
  EXPECT_EQ(back, "b\n");
  EXPECT_EQ(entries(), 2u) << "no kept old version is left";
}

// A save over files that cannot get a second name (no hard links, or a file at its link
// limit) keeps their old versions by copy, so that a later rename that fails puts every file
// back byte for byte; an old file that cannot be kept at all stops the save before any file
// is replaced.
TEST_F(Sys, FileSetNeverLosesAnOldFileItCannotLink) {
  const std::string xp = (dir / "a_xp1.xp").string(), par = (dir / "a.talvorn_PAR").string(),
                    fresh = (dir / "a.talvorn_PRIOR").string(), cfg = (dir / "a.talvorn").string();
  const std::string oldXp("xp\r\n\0\xff", 6), oldPar = "7 \n1.5 (par)\n", oldCfg = "cfg\n";
  struct Case {
    const char* what;
    plat::FileSetFaults faults;
    bool saved;
    std::vector<std::string> failed;
  };
  const Case cases[] = {
      {"no link, configuration cannot be replaced", {par, "", cfg}, false, {cfg}},
      {"no link and no copy", {par, par, ""}, false, {par}},
      {"no link, every rename works", {par, "", ""}, true, {}},
      {"the first file cannot be replaced", {"", "", xp}, false, {xp}},
      {"nothing fails", {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [p, text] : {std::pair{xp, oldXp}, {par, oldPar}, {cfg, oldCfg}})
      ASSERT_TRUE(plat::WriteFileAtomic(p, text));
    fs::permissions(par, fs::perms::owner_read | fs::perms::group_read);
    plat::FileSet set;
    set.Add(xp, "new xp\n");
    set.Add(par, "new par\n");
    set.Add(fresh, "new prior\n");
    set.Add(cfg, "new cfg\n");
    plat::SetFileSetFaults(c.faults);
    std::vector<std::string> failed;
    const bool saved = set.Commit(false, &failed);
    plat::SetFileSetFaults({});
    EXPECT_EQ(saved, c.saved);
    EXPECT_EQ(failed, c.failed);
    std::string back;
    for (const auto& [p, before, after] :
         {std::tuple{xp, oldXp, std::string("new xp\n")}, {par, oldPar, "new par\n"},
          {cfg, oldCfg, "new cfg\n"}}) {
      ASSERT_TRUE(plat::ReadFile(p, back)) << p;
      EXPECT_EQ(back, c.saved ? after : before) << p;
    }
    EXPECT_EQ(fs::exists(fresh), c.saved) << "a file the save made new goes again";
    // The kept copy keeps the old file's permissions when it is put back.
    EXPECT_EQ(fs::status(par).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(entries(), c.saved ? 4u : 3u) << "no kept old version or temporary is left";
  }
}

// The reason a path cannot be made, read or written comes from the path's own state, whether
// or not the failing call left an error number.
TEST_F(Sys, FileFailuresNameThePathAndTheSystemsReason) {
  const std::string file = (dir / "file").string(), folder = (dir / "folder").string();
  std::ofstream(file) << "x\n";
  fs::create_directory(folder);
  using A = plat::FileAccess;
  const struct {
    std::string path;
    A how;
    int err;  // 0: nothing in the way
  } cases[] = {
      {file, A::MakeFolder, EEXIST},          {folder, A::MakeFolder, EEXIST},
      {folder + "/", A::MakeFolder, EEXIST},  {(dir / "none/new").string(), A::MakeFolder, ENOENT},
      {file + "/new", A::MakeFolder, ENOTDIR}, {(dir / "new").string(), A::MakeFolder, 0},
      {folder, A::Write, EISDIR},             {(dir / "none/f.txt").string(), A::Write, ENOENT},
      {file + "/f.txt", A::Write, ENOTDIR},   {file, A::Write, 0},
      {(dir / "f.txt").string(), A::Write, 0}, {folder, A::Read, EISDIR},
      {(dir / "none.txt").string(), A::Read, ENOENT}, {file + "/f.txt", A::Read, ENOTDIR},
      {file, A::Read, 0},                     {"", A::Read, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(static_cast<int>(c.how)));
    EXPECT_EQ(plat::ProbeFailure(c.path, c.how).value(), c.err);
    if (c.how == A::MakeFolder) {
      EXPECT_EQ(plat::CreateNewFolder(c.path).value(), c.err);
      EXPECT_EQ(fs::is_directory(c.path), c.err == 0 || c.path.rfind(folder, 0) == 0);
    }
  }
  // The path is named once, on the line after the message, before the reason; a caught error
  // wins over what the path shows now.
  EXPECT_EQ(plat::FileFailureText("could not create new directory", file, A::MakeFolder),
            "could not create new directory\n" + file + ": File exists");
  EXPECT_EQ(plat::FileFailureText("could not open " + folder, folder, A::Read),
            "could not open " + folder + "\nIs a directory");
  EXPECT_EQ(plat::FileFailureText("could not write", file, A::Write, std::make_error_code(std::errc::no_space_on_device)),
            "could not write\n" + file + ": No space left on device");
  EXPECT_EQ(plat::FileFailureText("could not open", file, A::Read), "could not open\n" + file + ": the system gave no reason");
}

TEST(Lines, ReadersAcceptBothLineEnds) {
  std::vector<std::string> lines;
  plat::SplitLines("a\r\nb\n\r\nc", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
}
