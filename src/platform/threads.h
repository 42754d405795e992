// Thread identity for the platform layer, and worker threads whose failures come back to the
// thread that waits for them.
#pragma once

#include <exception>
#include <thread>
#include <utility>

namespace plat {

// True on the user-interface thread (the thread that started the program, unless
// SetUiThread() was called from another one).
bool OnUiThread();
// Declares the calling thread the user-interface thread.
void SetUiThread();

// A std::thread whose function may fail by an exception (nrerror's NumericalFailure on a
// worker): the exception is kept and rethrown by Join on the joining thread, so that the
// running command is abandoned there instead of the program ending. The destructor joins and
// drops a failure nobody asked for.
class WorkerThread {
 public:
  template <typename F>
  explicit WorkerThread(F&& f)
      : thread_([this, fn = std::forward<F>(f)]() mutable {
          try {
            fn();
          } catch (...) {
            failure_ = std::current_exception();
          }
        }) {}
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the end of the thread and rethrows its failure, if any.
  void Join() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  std::exception_ptr failure_;
  std::thread thread_;  // last: starts once failure_ exists
};

}  // namespace plat
