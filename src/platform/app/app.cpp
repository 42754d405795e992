#include "platform/app/app.h"

#include <mutex>

namespace plat {

namespace {
std::mutex g_mu;
ContentFactory g_factory;
}  // namespace

void SetContentFactory(ContentFactory factory) {
  std::lock_guard lk(g_mu);
  g_factory = std::move(factory);
}

ContentFactory GetContentFactory() {
  std::lock_guard lk(g_mu);
  if (g_factory) return g_factory;
  return [](const std::vector<std::string>&) { return std::unique_ptr<WindowContent>(); };
}

}  // namespace plat
