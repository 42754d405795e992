// The configuration-file parser over arbitrary bytes: whatever it accepts holds only slots,
// links, bounds and groups inside their ranges, and whatever it refuses says why.
#include <cfloat>
#include <cmath>
#include <string>

#include "config/ioconfig.h"
#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietBackend();
  const std::string text(reinterpret_cast<const char*>(data), size);
  ConfigText c;
  std::string error;
  if (!ParseConfigText(text, c, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  if (!c.redirect.empty()) return 0;
  FUZZ_CHECK(static_cast<int>(c.rows.size()) <= iMaxExp);
  for (const auto& r : c.rows) FUZZ_CHECK(!r.path.empty());
  FUZZ_CHECK(c.nSettings >= 0 && c.nSettings <= 1000);
  // Settings go into float variables: nothing beyond the float range is accepted.
  for (double s : c.settings) FUZZ_CHECK(std::isfinite(s) && std::fabs(s) <= FLT_MAX);
  // Setting 10, the correction level, loads as one the reacting solver runs.
  if (c.nSettings >= 10 && c.settings.size() > 10)
    FUZZ_CHECK(c.settings[10] == 1 || c.settings[10] == 2 || c.settings[10] == 3);
  FUZZ_CHECK(std::isfinite(c.vbar20) && std::isfinite(c.hydration));
  FUZZ_CHECK(static_cast<int>(c.links.size()) <= iMaxExp);
  for (const auto& b : c.bounds) {
    FUZZ_CHECK(!b.label.empty());
    FUZZ_CHECK(b.slot >= 1 && b.slot <= NFLOATSTORE);
    FUZZ_CHECK(std::isfinite(b.min) && std::isfinite(b.max) && b.min <= b.max);
  }
  FUZZ_CHECK(static_cast<int>(c.groups.size()) <= iMaxExp);
  for (const auto& g : c.groups)
    FUZZ_CHECK(!g.empty() && static_cast<int>(g.size()) <= iMaxExp);
  return 0;
}
