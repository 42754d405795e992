#include "platform/threads.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/ui.h"

namespace plat {

namespace {
// Static initialisation runs on the main thread, which is the user-interface thread.
std::thread::id g_uiThread = std::this_thread::get_id();
}  // namespace

bool OnUiThread() { return std::this_thread::get_id() == g_uiThread; }
void SetUiThread() { g_uiThread = std::this_thread::get_id(); }

void WorkerThread::Join() {
  if (OnUiThread()) {
    // Serve the worker's questions and drawing while waiting; a key pressed meanwhile stays
    // for the next poll.
    while (!done_) {
      backend().peekKey();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace plat
