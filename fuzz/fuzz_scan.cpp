// The scan reader over arbitrary bytes, in each row form.
#include <cmath>
#include <string>

#include "datafiles/xladat.h"
#include "harness.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/physdomain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int form = 0; form < 3; ++form) {
    bSetnCols = form == 2;
    iConstrainNCols = 4;
    XLAPARAMETER p{};
    int n = 0;
    float *r = nullptr, *a = nullptr, *third = nullptr;
    const int ok = LoadVUZText(text, &p, &n, &r, &a, form == 1 ? &third : nullptr, nullptr,
                               form == 1 ? 0.002f : 0.0f);
    FUZZ_CHECK(ok == 0 || ok == 1);
    if (!ok) {
      FUZZ_CHECK(CurrentFileReport().refused || size == 0);
      continue;
    }
    FUZZ_CHECK(n >= 1 && n == p.nPoints);
    FUZZ_CHECK(std::isfinite(p.Temperature) && std::isfinite(p.Omega) && p.Omega >= 0);
    FUZZ_CHECK(std::isfinite(p.ElapsedSeconds) && p.ElapsedSeconds >= 0 && std::isfinite(p.OmegaSquareT));
    FUZZ_CHECK(std::isfinite(p.Wavelength) && std::isfinite(p.Meniscus));
    FUZZ_CHECK(p.cell >= 0 && p.cell <= 99 && p.nAverages >= 0);
    const bool radial = p.ScanType != 'W' && p.ScanType != 'V';
    // Every signal within the bounds its optics hold (merged rows are means of values within them).
    const PhysDomain signal = ScanSignalDomain(p.ScanType);
    for (int i = 1; i <= n; ++i) {
      FUZZ_CHECK(std::isfinite(r[i]) && std::isfinite(a[i]));
      if (radial && r[i] != 0.0f) FUZZ_CHECK(r[i] > 0.0f && r[i] <= 20.0f);
      if (!radial && r[i] != 0.0f) FUZZ_CHECK(InPhysDomain(PhysDomain::ScanWavelength, r[i]));
      FUZZ_CHECK(InPhysDomain(signal, a[i]));
      if (third) FUZZ_CHECK(std::isfinite(third[i]) && InPhysDomain(signal, third[i]));
    }
    free_vector(r, 1, n);
    free_vector(a, 1, n);
    if (third) free_vector(third, 1, n);
  }
  bSetnCols = false;
  iConstrainNCols = 2;
  return 0;
}
