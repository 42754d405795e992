// A `talvorn --script` run on a copy of the example analysis in a child process, as the
// benchmarks of whole-program runs measure it: its processor time and peak resident memory.
//
// The program is the `talvorn` beside the benchmark; the example folder is
// ../examples/two-species from the benchmark's folder, or TALVORN_EXAMPLE when that is set.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace scriptrun {

namespace fs = std::filesystem;

inline fs::path BesideMe(const char* relative) {
  return fs::read_symlink("/proc/self/exe").parent_path() / relative;
}

inline fs::path ExampleFolder() {
  const char* env = std::getenv("TALVORN_EXAMPLE");
  return env ? fs::path(env) : BesideMe("../examples/two-species");
}

struct Outcome {
  bool ok = false;        // the program ended with 0
  double seconds = 0;     // processor time, user and system
  double peakMB = 0;      // peak resident memory
};

// A fresh folder `work` with a program folder (home/) and a copy of the example (example/).
inline void Prepare(const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work / "home");
  fs::copy(ExampleFolder(), work / "example", fs::copy_options::recursive);
}

// Runs `script` (written to work/run.script) on work/example/twospecies.talvorn, with its
// transcript in work/transcript.txt.
inline Outcome Run(const fs::path& work, const std::string& script) {
  const fs::path file = work / "run.script";
  std::ofstream(file) << script;
  const std::string program = BesideMe("talvorn").string();
  const std::string config = (work / "example" / "twospecies.talvorn").string();
  const std::string home = (work / "home").string();
  const std::string transcript = (work / "transcript.txt").string();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TALVORN_HOME", home.c_str(), 1);
    if (!freopen(transcript.c_str(), "w", stdout)) _exit(126);
    execl(program.c_str(), program.c_str(), "--script", file.c_str(), config.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Outcome o;
  o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  o.seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
              usage.ru_stime.tv_usec * 1e-6;
  o.peakMB = usage.ru_maxrss / 1024.0;  // kB
  return o;
}

}  // namespace scriptrun
