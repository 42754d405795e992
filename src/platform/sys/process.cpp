/*
 * Starts programs directly from an argument vector, found on PATH by posix_spawnp and given this
 * process's environment. Both public starters go through spawn, which hands back a process id only
 * when a child really exists; an id still 0 tells them there is nothing to wait for. StartProcess
 * leaves the waiting to a detached thread, while RunProcess waits itself.
 */
#include "platform/sys/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace plat {

namespace {
std::atomic<ProcessHook> g_hook{nullptr};

ProcessResult spawn(const std::vector<std::string>& argv, pid_t* pidOut) {
  ProcessResult r;
  if (argv.empty() || argv[0].empty()) {
    r.error = "no program given";
    return r;
  }
  if (ProcessHook h = g_hook.load()) {
    h(argv);
    r.started = true;
    return r;
  }
  // The pointers reach into the strings of argv, which outlive the call, and the list must end
  // with a null pointer.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns the error number itself, so errno is not consulted here.
  if (rc != 0) {
    r.error = "could not start " + argv[0] + ": " + std::strerror(rc);
    return r;
  }
  r.started = true;
  if (pidOut) *pidOut = pid;
  return r;
}

// Reaps detached children so they do not linger as zombies.
void reapLater(pid_t pid) {
  std::thread([pid] {
    int st = 0;
    ::waitpid(pid, &st, 0);
  }).detach();
}
}  // namespace

ProcessResult StartProcess(const std::vector<std::string>& argv) {
  pid_t pid = 0;
  ProcessResult r = spawn(argv, &pid);
  if (r.started && pid > 0) reapLater(pid);
  return r;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, int* exitCode) {
  pid_t pid = 0;
  ProcessResult r = spawn(argv, &pid);
  // A start taken by the hook has no child and keeps the 0 set here.
  if (exitCode) *exitCode = r.started ? 0 : -1;
  if (r.started && pid > 0) {
    int st = 0;
    // A signal can interrupt the wait. Without the retry st would still be 0, which reads as a
    // normal exit with status 0.
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    if (exitCode) *exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  return r;
}

ProcessResult OpenInTextEditor(const std::string& path) {
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* ed = std::getenv(var);
    // A variable set to an empty string counts as not set.
    if (!ed || !*ed) continue;
    // An editor named by a path that runs no program cannot start: said before the start, so
    // that script mode (which records starts instead of making them) says it too.
    if (std::strchr(ed, '/') && ::access(ed, X_OK) != 0) {
      ProcessResult r;
      r.error = std::string("could not start ") + ed + ": " + std::strerror(errno);
      return r;
    }
    return StartProcess({ed, path});
  }
  return StartProcess({"xdg-open", path});
}

ProcessResult OpenInBrowser(const std::string& url) { return StartProcess({"xdg-open", url}); }

void SetProcessHook(ProcessHook hook) { g_hook.store(hook); }

}  // namespace plat
