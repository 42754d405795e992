// The exchange files an outside optimiser writes back (the distribution and the experiment
// amplitudes) over arbitrary bytes: the first byte sets the number of nodes and experiments;
// the rest, split at the first NUL byte, is the distribution file and the amplitude file.
// Only a complete read of numbers the single-precision tables hold changes anything; otherwise
// both stay as they were.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "harness.h"
#include "kit/filenumbers.h"
#include "kit/physdomain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzz::QuietBackend(), true);
  (void)quiet;
  if (size < 1) return 0;
  const int keepN = nDistribSpecies, keepE = iMappedMaxExp;
  nDistribSpecies = 1 + data[0] % 16;
  iMappedMaxExp = 1 + data[0] / 16 % 4;
  std::string parts[2];
  int p = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0 && p == 0) p = 1;
    else parts[p] += static_cast<char>(data[i]);
  }
  const std::string concs = fuzz::WriteScratch(
      "distconcs.mat", reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
  const std::string amps = fuzz::WriteScratch(
      "expamps.mat", reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size());
  std::snprintf(EXTERNALCONCSFILE, sizeof EXTERNALCONCSFILE, "%s", concs.c_str());
  std::snprintf(EXTERNALAMPSFILE, sizeof EXTERNALAMPSFILE, "%s", amps.c_str());
  const int n = nDistribSpecies, E = iMappedMaxExp;
  std::vector<double> dist(static_cast<size_t>(n) + 1, 7.0), a(static_cast<size_t>(E) + 1, 7.0);
  const bool ok = ImportResults(a.data(), dist.data());
  // A file whose last line has no line end was cut, perhaps inside its last number: not taken.
  int cutLine = 0;
  for (const std::string& part : parts) FUZZ_CHECK(!ok || UnterminatedRowStart(part, &cutLine) == std::string::npos);
  // What is taken fits the single-precision table it ends in.
  const auto held = [](double v) { return std::isfinite(static_cast<float>(v)); };
  for (int k = 1; k <= n; ++k) FUZZ_CHECK(ok ? held(dist[static_cast<size_t>(k)]) : dist[static_cast<size_t>(k)] == 7.0);
  // Each node is an amount of signal.
  for (int k = 1; k <= n; ++k) FUZZ_CHECK(!ok || InPhysDomain(PhysDomain::NodeAmount, dist[static_cast<size_t>(k)]));
  for (int e = 1; e <= E; ++e) FUZZ_CHECK(ok ? held(a[static_cast<size_t>(e)]) : a[static_cast<size_t>(e)] == 7.0);
  nDistribSpecies = keepN;
  iMappedMaxExp = keepE;
  return 0;
}
