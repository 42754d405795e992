// The Lamm-solver preferences file over arbitrary bytes: whatever is read, the settings written
// back read back to the same file; what a read accepts is finite and inside its range.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"
#include "fitting/fitstate.h"
#include "parameters/lammsettings.h"

namespace {
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietBackend();
  const std::string path = fuzz::WriteScratch("talvornlammparams.ini", data, size);
  if (ReadLammPreferencesFile(path.c_str())) {
    // What was read is usable as it stands: counts in their ranges, every number finite.
    for (int g : {nDefaultGridSize, nGridSizeUpperLimit, nGridSizeLowerLimit})
      FUZZ_CHECK(g >= kMinGridSize && g <= kMaxGridSize);
    FUZZ_CHECK(nGridSizeLowerLimit <= nGridSizeUpperLimit);
    FUZZ_CHECK(SRCORRLEVEL >= 0 && SRCORRLEVEL <= 10);
    for (double x : {static_cast<double>(SCHANGEMETHOD), SettingsBackDiffusionLimit,
                     static_cast<double>(fGridSizePPS), GridSedCoeff, static_cast<double>(FITTOL),
                     UserRelativeIncrease, RELCUTOFFLIM, SRMAXSED, SRMAXREACT,
                     static_cast<double>(fAbsorbanceScanVelocity)})
      FUZZ_CHECK(std::isfinite(x) && x >= 0);
  }
  const std::string once = fuzz::ScratchFolder() + "once.ini";
  const std::string twice = fuzz::ScratchFolder() + "twice.ini";
  FUZZ_CHECK(SaveLammPreferencesFile(once.c_str()));
  FUZZ_CHECK(ReadLammPreferencesFile(once.c_str()));
  FUZZ_CHECK(SaveLammPreferencesFile(twice.c_str()));
  FUZZ_CHECK(Slurp(once) == Slurp(twice));
  return 0;
}
