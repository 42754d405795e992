// The main of every test program: each run gets a fresh program folder (TALVORN_HOME) with its
// work folder "temp/", so settings files, reports and scratch files written through the
// program's folders land there and no run sees files left by another. The folder is removed at
// the end. The current folder stays the build folder; the files of the source tree a test reads
// are found through tests/common/sourcetree.h, wherever the build folder is.
// The random generators start from a fixed seed instead of the clock, so a test that fits from
// random starts takes the same path on every run and a failure can be repeated.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "testseed.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "talvorn-test-XXXXXX").string();
  if (ec || !::mkdtemp(pattern.data())) {
    std::perror("test main: cannot make a fresh program folder");
    return 1;
  }
  const fs::path home = pattern;
  fs::create_directories(home / "temp", ec);
  ::setenv("TALVORN_HOME", home.c_str(), 1);

  RestartTestGenerators();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();

  fs::remove_all(home, ec);
  return result;
}
