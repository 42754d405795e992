#include "platform/ui/ui.h"

#include "platform/headless/headless.h"
#include "platform/threads.h"

namespace plat {

namespace {
Backend* g_backend = nullptr;
}

Backend& backend() {
  if (!g_backend) g_backend = &headless::defaultBackend();
  return *g_backend;
}

void setBackend(Backend* b) { g_backend = b; }

int MessageBox(const std::string& text, const std::string& caption, unsigned style, bool owned) {
  if (OnUiThread()) return backend().messageBox(text, caption, style, owned);
  // A worker thread's box is shown by the user-interface thread; the worker waits for the answer.
  int answer = IDCANCEL;
  backend().runOnUiThread([&] { answer = backend().messageBox(text, caption, style, owned); }, true);
  return answer;
}

void Beep(unsigned style) { backend().beep(style); }

}  // namespace plat
