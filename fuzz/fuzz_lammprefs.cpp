// The Lamm-solver preferences file over arbitrary bytes: whatever is read, the settings written
// back read back to the same file; what a read accepts is finite, inside its range, and what
// the settings dialog takes.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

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
    FUZZ_CHECK(SRCORRLEVEL >= 1 && SRCORRLEVEL <= 3);
    for (double x : {static_cast<double>(SCHANGEMETHOD), SettingsBackDiffusionLimit,
                     static_cast<double>(fGridSizePPS), GridSedCoeff, static_cast<double>(FITTOL),
                     UserRelativeIncrease, RELCUTOFFLIM, SRMAXSED, SRMAXREACT,
                     static_cast<double>(fAbsorbanceScanVelocity)})
      FUZZ_CHECK(std::isfinite(x) && x >= 0);
    // Every setting the dialog edits holds a value the dialog itself would take.
    const std::pair<int, double> edited[] = {
        {870, SCHANGEMETHOD},        {135, SettingsBackDiffusionLimit},
        {137, nDefaultGridSize},     {138, fGridSizePPS},
        {140, nGridSizeUpperLimit},  {139, nGridSizeLowerLimit},
        {146, GridSedCoeff},         {872, UserRelativeIncrease},
        {149, SCHANGEMETHODOPT},     {152, std::log10(RELCUTOFFLIM)},
        {155, fAbsorbanceScanRadialResolution}, {156, fAbsorbanceScanVelocity},
        {874, SRMAXSED},             {875, SRMAXREACT},
        {877, SRCORRLEVEL}};
    for (const NumberField& f : LammNumberFields())
      for (const auto& [id, v] : edited)
        if (id == f.id) FUZZ_CHECK(FieldQuantityFault(f.quantity, static_cast<float>(v)).empty());
  }
  const std::string once = fuzz::ScratchFolder() + "once.ini";
  const std::string twice = fuzz::ScratchFolder() + "twice.ini";
  FUZZ_CHECK(SaveLammPreferencesFile(once.c_str()));
  FUZZ_CHECK(ReadLammPreferencesFile(once.c_str()));
  FUZZ_CHECK(SaveLammPreferencesFile(twice.c_str()));
  FUZZ_CHECK(Slurp(once) == Slurp(twice));
  return 0;
}
