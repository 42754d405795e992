/*
 * Keeps two process-wide callbacks, the content factory and the seed handler, behind one mutex, so
 * that they can be registered and fetched from different threads.
 */
#include "platform/app/app.h"

#include <mutex>

namespace plat {

namespace {
std::mutex g_mu;
ContentFactory g_factory;
SeedHandler g_seedHandler;
}  // namespace

void SetSeedHandler(SeedHandler handler) {
  std::lock_guard lk(g_mu);
  g_seedHandler = std::move(handler);
}

bool ApplySeed(unsigned int seed) {
  SeedHandler h;
  {
    // The handler is copied under the lock but called after its release, so it may itself call
    // SetSeedHandler without deadlock.
    std::lock_guard lk(g_mu);
    h = g_seedHandler;
  }
  if (!h) return false;
  h(seed);
  return true;
}

bool ParseSeed(const std::string& text, unsigned int& seed) {
  // At most ten digits keeps stoull in range; 4294967296 passes here and fails the next check.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::stoull(text);
  if (v > 4294967295ULL) return false;
  seed = static_cast<unsigned int>(v);
  return true;
}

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
