// The isotherm, SPR competition, partial-concentration and ITC readers over arbitrary bytes.
// The first byte picks the reader; what any of them loads must be finite and as long as it says.
#include <cmath>
#include <string>
#include <vector>

#include "datafiles/isofiles.h"
#include "datafiles/itcfiles.h"
#include "harness.h"
#include "kit/physdomain.h"

namespace {

// Tables are 1-based and both ends are inclusive, so reaching index to takes at least to + 1
// elements: to = 5 needs a size of 6. The size test comes first because the loop indexes without a
// check. With to = 0 the loop does nothing, yet an empty vector still fails.
bool Finite(const std::vector<float>& v, int from, int to) {
  if (static_cast<int>(v.size()) <= to) return false;
  for (int i = from; i <= to; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

void CheckIsotherm(const IsothermFileData& d) {
  FUZZ_CHECK(d.n >= 1);
  FUZZ_CHECK(Finite(d.CA, 1, d.n) && Finite(d.Signal, 1, d.n));
  for (int i = 1; i <= d.n; ++i) FUZZ_CHECK(InPhysDomain(PhysDomain::Signal, d.Signal[i]));
  // Zero is allowed here: the four Pretty tables are then not looked at and may be empty.
  FUZZ_CHECK(d.m >= 0);
  if (d.m > 0)
    FUZZ_CHECK(Finite(d.PrettyCA, 1, d.m) && Finite(d.PrettyCB, 1, d.m) &&
               Finite(d.PrettyCC, 1, d.m) && Finite(d.PrettyCD, 1, d.m));
}

void CheckITC(const ITCFileData& d) {
  FUZZ_CHECK(d.n >= 1);
  FUZZ_CHECK(Finite(d.MolarRatio, 1, d.n) && Finite(d.NormalisedHeat, 1, d.n));
  FUZZ_CHECK(Finite(d.InjVolume, 1, d.n));
  // The two concentration tables run one entry past the n injections, so n = 10 needs indices 1 to
  // 11. This length check has to precede the loop below, which indexes up to n + 1.
  FUZZ_CHECK(Finite(d.SyringeConc, 1, d.n + 1) && Finite(d.CellConc, 1, d.n + 1));
  // Concentrations (µM) within the size the ITC dialog's fields take.
  const double most = PhysDomainRange(PhysDomain::Micromolar).hi;
  // The bound is on magnitude, so a negative concentration down to -most passes.
  for (int i = 1; i <= d.n + 1; ++i) FUZZ_CHECK(std::fabs(d.SyringeConc[i]) <= most && std::fabs(d.CellConc[i]) <= most);
  FUZZ_CHECK(std::isfinite(d.CellVolume));
  // Heats and ratios within their quantities' bounds.
  for (int i = 1; i <= d.n; ++i)
    FUZZ_CHECK(InPhysDomain(PhysDomain::MolarHeat, d.NormalisedHeat[i]) &&
               InPhysDomain(PhysDomain::MolarRatio, d.MolarRatio[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzz::QuietBackend(), true);
  (void)quiet;
  if (size < 1) return 0;
  // An input of one byte gives the chosen reader an empty text.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const IsoGridSettings grid;
  // Remainders 0 to 5 have their own case and 6 falls to default: a first byte of 13 gives 6, the
  // ITC error reader.
  switch (data[0] % 7) {
    case 0: {
      IsothermFileData d;
      if (LoadIsothermText(text, d, grid)) CheckIsotherm(d);
      break;
    }
    case 1: {
      IsothermFileData d;
      // The loader runs only on text the recogniser accepts.
      if (IsSPRSurfCompIsothermText(text) && LoadSPRSurfCompIsothermText(text, d, grid)) {
        CheckIsotherm(d);
        FUZZ_CHECK(Finite(d.CalibAnalyteConc, 1, d.calibNDAT) && Finite(d.CalibSignal, 1, d.calibNDAT));
        for (int i = 1; i <= d.calibNDAT; ++i) FUZZ_CHECK(InPhysDomain(PhysDomain::Signal, d.CalibSignal[i]));
      }
      break;
    }
    case 2: {
      int nc = 0, ns = 0;
      // The Gilbert recogniser is asked only when the first one declines; whichever accepts
      // supplies the counts used below.
      if (IsPConcIsothermText(text, &nc, &ns) || IsPConcIsothermGilbertText(text, &nc, &ns)) {
        FUZZ_CHECK(nc >= 1 && ns >= 1);
        // At most four of the ns data sets are loaded, which bounds the work when a file claims
        // many.
        for (int k = 1; k <= ns && k <= 4; ++k) {
          // A new d for each k, so nothing carries over from the previous load.
          IsothermFileData d;
          if (LoadPConcIsothermText(text, nc, ns, k, d, grid)) CheckIsotherm(d);
        }
      }
      break;
    }
    case 3: {
      ITCFileData d;
      if (LoadBindWorksITCText(text, d)) CheckITC(d);
      break;
    }
    case 4: {
      ITCFileData d;
      if (LoadVPITCText(text, d)) CheckITC(d);
      break;
    }
    case 5: {
      ITCFileData d;
      if (LoadNITPICITCText(text, d)) CheckITC(d);
      break;
    }
    default: {
      std::vector<float> lo, up;
      if (ReadITCErrorText(text, 5, lo, up))
        for (int i = 1; i <= 5; ++i) FUZZ_CHECK(Finite(lo, 1, 5) && Finite(up, 1, 5) && lo[i] <= up[i]);
      break;
    }
  }
  return 0;
}
