// The ITC design tool's series list reader over arbitrary bytes: the first byte picks a 1-d or
// 2-d series; the rest, split at NUL bytes, is the list file and the one or two parameter files
// beside it. What it loads must hold as many names and finite values as its count says.
#include <cmath>
#include <string>
#include <vector>

#include "harness.h"
#include "itc/itcdesign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzz::QuietBackend(), true);
  (void)quiet;
  if (size < 1) return 0;
  const int ndim = data[0] % 2 + 1;
  std::vector<std::string> parts(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 3) parts.emplace_back();
    else parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(3);
  const char* names[3] = {"confignamelist.dat", "simparam1.dat", "simparam2.dat"};
  std::string list;
  for (int k = 0; k < 3; ++k) {
    const std::string path = fuzz::WriteScratch(
        names[k], reinterpret_cast<const uint8_t*>(parts[k].data()), parts[k].size());
    if (k == 0) list = path;
  }
  SetSeriesDimension(ndim);
  const int n = PopulateConfigNames(list.c_str());
  FUZZ_CHECK(n >= 0 && n == nConfigFileNames);
  if (n > 0) {
    FUZZ_CHECK(static_cast<int>(ppConfigFileNames.size()) == n + 1 && ParamList1 != nullptr);
    FUZZ_CHECK((ndim == 2) == (ParamList2 != nullptr));
    for (int i = 1; i <= n; ++i) {
      FUZZ_CHECK(!ppConfigFileNames[i].empty());
      FUZZ_CHECK(std::isfinite(ParamList1[i]));
      if (ParamList2) FUZZ_CHECK(std::isfinite(ParamList2[i]));
    }
    FUZZ_CHECK(Param1Min <= Param1Max);
  }
  DeleteConfigFileNames();
  return 0;
}
