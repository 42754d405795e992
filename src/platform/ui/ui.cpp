#include "platform/ui/ui.h"

#include "platform/headless/headless.h"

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
  return backend().messageBox(text, caption, style, owned);
}

void Beep(unsigned style) { backend().beep(style); }

}  // namespace plat
