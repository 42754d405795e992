// The ITC design tool's results file of a two-dimensional series over arbitrary bytes: split at
// NUL bytes into the results table, the series list beside it and its two parameter files.
// What it loads is no more results than configurations, of finite limits, and a map whose
// coordinates (log10 of the parameters) are finite.
#include <cmath>
#include <string>
#include <vector>

#include "harness.h"
#include "itc/itcdesign.h"
#include "itcdesign/itcdesigntool.h"
#include "fitting/errorsurface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzz::QuietBackend(), true);
  (void)quiet;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 4) parts.emplace_back();
    else parts.back() += static_cast<char>(data[i]);
  }
  parts.resize(4);
  const char* names[4] = {"series.dat", "confignamelist.dat", "simparam1.dat", "simparam2.dat"};
  std::string results;
  for (int k = 0; k < 4; ++k) {
    const std::string path = fuzz::WriteScratch(
        names[k], reinterpret_cast<const uint8_t*>(parts[k].data()), parts[k].size());
    if (k == 0) results = path;
  }
  const int r = ReadSerialResults(results.c_str());
  FUZZ_CHECK(r >= 0 && r == nResults);
  if (r > 0) {
    FUZZ_CHECK(r <= nConfigFileNames && r <= nMaxResults);
    for (int i = 1; i <= r; ++i)
      FUZZ_CHECK(std::isfinite(ConfigResults[i][1]) && std::isfinite(ConfigResults[i][2]));
    CopyParametersToPlot();
    FUZZ_CHECK(nChiSquareMap == nMaxResults);
    for (int i = 1; i <= nChiSquareMap; ++i)
      FUZZ_CHECK(std::isfinite(pChiSquareMapPara[i]) && std::isfinite(pChiSquareMapPara2[i]));
  }
  DeleteConfigFileNames();
  return 0;
}
