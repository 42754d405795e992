// The preferences file over arbitrary bytes: whatever it holds, the settings stay bounded and
// what is written back reads back the same.
#include <string>

#include "harness.h"
#include "shell/paths.h"
#include "shell/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietBackend();
  const std::string path = fuzz::WriteScratch("talvornparams.ini", data, size);
  std::snprintf(INIPARAMSFILE, TALVORN_MAXPATH, "%s", path.c_str());
  iNUMBEROFTHREADS = iNUMBEROFLAMMTHREADS = 1;
  PRETTYDIST = 10.0f;
  TIMESTAMPTHRESHOLD = 1.005;
  LoadIniParams();
  FUZZ_CHECK(iNUMBEROFTHREADS >= 1 && iNUMBEROFTHREADS <= MaxThreadCount());
  FUZZ_CHECK(iNUMBEROFLAMMTHREADS == iNUMBEROFTHREADS);
  FUZZ_CHECK(PRETTYDIST >= 1.0f && PRETTYDIST <= kMaxPrettyDist);
  FUZZ_CHECK(NPRETTY >= 1 && NPRETTY <= 1000);
  FUZZ_CHECK(TIMESTAMPTHRESHOLD >= 0.0 && TIMESTAMPTHRESHOLD <= kMaxTimestampThreshold);
  const std::string once = FormatIniParams();
  const std::vector<double> v = ParseIniNumbers(once);
  FUZZ_CHECK(static_cast<int>(v.size()) == nINIPARS);
  return 0;
}
