// The Lamm-solver preferences file over arbitrary bytes: whatever is read, the settings written
// back read back to the same file.
#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"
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
  ReadLammPreferencesFile(path.c_str());
  const std::string once = fuzz::ScratchFolder() + "once.ini";
  const std::string twice = fuzz::ScratchFolder() + "twice.ini";
  FUZZ_CHECK(SaveLammPreferencesFile(once.c_str()));
  FUZZ_CHECK(ReadLammPreferencesFile(once.c_str()));
  FUZZ_CHECK(SaveLammPreferencesFile(twice.c_str()));
  FUZZ_CHECK(Slurp(once) == Slurp(twice));
  return 0;
}
