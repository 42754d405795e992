// The main of every test program: each run gets a fresh program folder (TALVORN_HOME) with its
// work folder "temp/", so settings files, reports and scratch files written through the
// program's folders land there and no run sees files left by another. The folder is removed at
// the end. The current folder stays the build folder; the files of the source tree a test reads
// are found through tests/common/sourcetree.h, wherever the build folder is.
// The random generators start from a fixed seed instead of the clock, so a test that fits from
// random starts takes the same path on every run and a failure can be repeated.
// Before every test the program's start state is put back (tests/common/startstate.h): a test
// passes alone, whole and in any order (--gtest_shuffle) alike.
// With TALVORN_THREAD_RECORD naming a file, each test run adds a line "<program> <test> <n>" to
// it, n the threads it started (through the program's workers, a std::thread of its own or a
// library: every pthread_create is counted): the thread pass checks its list of tests by that
// record (scripts/check-sanitizers.sh thread).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "common/startstate.h"
#include "testseed.h"

namespace {
std::atomic<long> g_threadsStarted{0};
}

// Counts every thread the process starts. Left out of sanitized builds, whose runtimes
// intercept the same call (the record is made by the plain build).
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create next = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  ++g_threadsStarted;
  return next(thread, attr, start, arg);
}
constexpr bool kCountsThreads = true;
#else
constexpr bool kCountsThreads = false;
#endif

namespace {

class EachTest : public ::testing::EmptyTestEventListener {
 public:
  EachTest(std::string program, const char* record) : program_(std::move(program)), record_(record ? record : "") {}
  void OnTestStart(const ::testing::TestInfo&) override {
    start_.PutBack();
    threadsAtStart_ = g_threadsStarted.load();
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (record_.empty()) return;
    // One write per line to a file opened for appending: the lines of programs running at
    // once do not mix.
    const std::string line = program_ + " " + info.test_suite_name() + "." + info.name() + " " +
                             std::to_string(g_threadsStarted.load() - threadsAtStart_) + "\n";
    const int fd = ::open(record_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      std::perror(("test main: cannot add to " + record_).c_str());
    if (fd >= 0) ::close(fd);
  }

 private:
  const std::string program_, record_;
  const ProgramStartState start_;
  long threadsAtStart_ = 0;
};

}  // namespace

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
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new EachTest(fs::path(argv[0]).filename().string(), kCountsThreads ? std::getenv("TALVORN_THREAD_RECORD") : nullptr));
  const int result = RUN_ALL_TESTS();

  fs::remove_all(home, ec);
  return result;
}
