#include "platform/threads.h"

#include <atomic>
#include <thread>

namespace plat {

namespace {
// Static initialisation runs on the main thread, which is the user-interface thread.
std::thread::id g_uiThread = std::this_thread::get_id();
}  // namespace

bool OnUiThread() { return std::this_thread::get_id() == g_uiThread; }
void SetUiThread() { g_uiThread = std::this_thread::get_id(); }

}  // namespace plat
