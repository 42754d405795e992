#include "platform/ui/ui.h"

#include <atomic>

#include "platform/headless/headless.h"
#include "platform/threads.h"

namespace plat {

namespace {
// Read by worker threads (their boxes go through it) while the user-interface thread may be
// the first to use it, so the pointer is atomic and the default is installed once.
std::atomic<Backend*> g_backend{nullptr};
}

Backend& backend() {
  Backend* b = g_backend.load(std::memory_order_acquire);
  if (!b) {
    Backend* fallback = &headless::defaultBackend();
    if (g_backend.compare_exchange_strong(b, fallback, std::memory_order_acq_rel)) b = fallback;
  }
  return *b;
}

void setBackend(Backend* b) { g_backend.store(b, std::memory_order_release); }

int MessageBox(const std::string& text, const std::string& caption, unsigned style, bool owned) {
  if (OnUiThread()) return backend().messageBox(text, caption, style, owned);
  // A worker thread's box is shown by the user-interface thread; the worker waits for the answer.
  int answer = IDCANCEL;
  backend().runOnUiThread([&] { answer = backend().messageBox(text, caption, style, owned); }, true);
  return answer;
}

void Beep(unsigned style) { backend().beep(style); }

}  // namespace plat
