// Thread identity for the platform layer, and worker threads whose failures come back to the
// thread that waits for them.
#pragma once

#include <atomic>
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
// running command is abandoned there instead of the program ending. Join on the
// user-interface thread keeps serving what the worker asks of it (message boxes, drawing)
// while it waits, and records key presses for the next poll. The destructor joins and drops a
// failure nobody asked for.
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
          done_ = true;
        }) {}
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the end of the thread and rethrows its failure, if any.
  void Join();
  bool Done() const { return done_; }

 private:
  std::exception_ptr failure_;
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: starts once failure_ exists
};

}  // namespace plat
