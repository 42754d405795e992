// The DLS reader over arbitrary bytes, as g2 - 1 and as g1.
#include <cmath>
#include <string>

#include "datafiles/dlsdat.h"
#include "harness.h"
#include "kit/physdomain.h"
#include "kit/nrutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool intensity : {true, false}) {
    DLSPARAMETER p{};
    int n = 0;
    float *ct = nullptr, *acc = nullptr;
    if (!LoadDLSText(text, &p, &n, &ct, &acc, intensity)) continue;
    FUZZ_CHECK(n >= 1 && n == p.nPoints);
    FUZZ_CHECK(std::isfinite(p.Temperature) && p.Temperature == std::trunc(p.Temperature));
    FUZZ_CHECK(std::isfinite(p.ElapsedSeconds) && std::isfinite(p.Wavelength));
    // The scattering vector's quantities lie in their ranges.
    FUZZ_CHECK(InPhysDomain(PhysDomain::ScatteringAngle, p.ScatteringAngle));
    FUZZ_CHECK(InPhysDomain(PhysDomain::RefractiveIndex, p.SolventRefractiveIndex));
    FUZZ_CHECK(InPhysDomain(PhysDomain::LaserWavelength, p.Wavelength));
    // Lags are times a correlator counts (kept as their decimal logarithms).
    const double lo = std::log10(kMinLagTime) - 1e-5, hi = std::log10(kMaxLagTime) + 1e-5;
    for (int i = 1; i <= n; ++i) FUZZ_CHECK(std::isfinite(acc[i]) && ct[i] >= lo && ct[i] <= hi);
    free_vector(ct, 1, n);
    free_vector(acc, 1, n);
  }
  return 0;
}
