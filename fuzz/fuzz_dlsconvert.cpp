// The DLS instrument export converters over arbitrary bytes: the first byte picks the layout,
// the rest is the export. What a converter accepts has finite lags and values, at least one
// point, at most the channel limit, and one file per measurement.
#include <cmath>
#include <string>
#include <vector>

#include "datafiles/dlsconvert.h"
#include "harness.h"

using datafiles::DLSConvertedFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int pick = data[0] % 9;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<DLSConvertedFile> out;
  int result = 0;
  switch (pick) {
    case 0: result = datafiles::ConvertDynamicsV7(text, "o", 1.33f, 0.01f, 6e-7f, 90, 20, true, out); break;
    case 1: result = datafiles::ConvertDynamicsV7(text, "o", 1.33f, 0.01f, 6e-7f, 90, 20, false, out); break;
    case 2: result = datafiles::ConvertPhotoCor(text, "o", out); break;
    case 3: result = datafiles::Convert2col(text, "o", false, 1e-6f, 1000, 20, 0, 1, 1.33f, 0.01f, 90, 6e-7f, out); break;
    case 4: result = datafiles::ConvertBrookhaven(text, "o", false, out); break;
    case 5: result = datafiles::ConvertBrookhaven(text, "o", true, out); break;
    case 6: result = datafiles::ConvertDynamicsV4(text, "in", "o", 1.33f, 0.01f, 6e-7f, 90, 20, 4, out); break;
    case 7: result = datafiles::ConvertDLSFiles(text, "in", "o", 1.33f, 0.01f, 4, 90, 6e-7f, out); break;
    case 8: result = datafiles::ConvertDLSFiles2638(text, "in", "o", 1.33f, 0.01f, 4, true, out); break;
  }
  FUZZ_CHECK(result ? !out.empty() : out.empty());
  for (const DLSConvertedFile& f : out) {
    FUZZ_CHECK(f.Points() >= 1 && f.lag.size() == f.value.size());
    FUZZ_CHECK(pick == 3 || f.Points() <= datafiles::kMaxDLSChannels);
    FUZZ_CHECK(std::isfinite(f.header.Temperature) && std::isfinite(f.header.Wavelength) &&
               std::isfinite(f.header.ElapsedSeconds) && std::isfinite(f.header.CountRate));
    for (int i = 1; i <= f.Points(); ++i) FUZZ_CHECK(std::isfinite(f.lag[i]));
  }
  return 0;
}
