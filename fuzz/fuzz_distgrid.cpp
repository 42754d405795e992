// The two-dimensional grid reader (a grid file, or a results file read back as one) over
// arbitrary bytes: the first byte picks the grid kind (s × f/f0, s × Rh, M × f/f0) and the room
// the caller has; the rest is the file. The reader may count more nodes than it has room for
// (the run counts first and reads again into tables of that size) but writes only into the
// room given; the nodes it writes and the grid dimensions it keeps are finite, and the
// dimensions are whole numbers the grid's index arithmetic can take.
#include <cmath>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "harness.h"
#include "kit/physdomain.h"
#include "shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzz::QuietBackend(), true);
  (void)quiet;
  if (size < 1) return 0;
  const int kind = data[0] % 3;
  const int room = data[0] / 3 % 40;
  b2dDistSFFAnalysis = kind == 0;
  b2dDistSRAnalysis = kind == 1;
  b2dDistMFFAnalysis = kind == 2;
  const std::string path = fuzz::WriteScratch("grid.2ddat", data + 1, size - 1);
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", path.c_str());
  // Exactly the room given (index 0 unused), so that a write past it is caught.
  std::vector<float> s(static_cast<size_t>(room) + 1, -1.0f), m(s), ff(s);
  const int n = Read2dGridFromFile(s.data(), m.data(), ff.data(), room);
  FUZZ_CHECK(n >= 0);
  if (n > 0) {
    for (float v : {grid2dnx, grid2dny}) FUZZ_CHECK(std::isfinite(v) && v >= 0 && v <= 1e6f && v == std::floor(v));
    for (int k = 1; k <= n && k <= room; ++k) {
      if (kind == 2)
        FUZZ_CHECK(std::isfinite(m[static_cast<size_t>(k)]));
      else
        FUZZ_CHECK(std::isfinite(s[static_cast<size_t>(k)]));
      FUZZ_CHECK(std::isfinite(ff[static_cast<size_t>(k)]));
      // The f/f0 of the modes that take it, and the radius of s × Rh, are values of a species.
      FUZZ_CHECK(kind == 1 ? ff[static_cast<size_t>(k)] > 0
                           : InPhysDomain(PhysDomain::SpeciesFrictionRatio, ff[static_cast<size_t>(k)]));
    }
  }
  b2dDistSFFAnalysis = b2dDistSRAnalysis = b2dDistMFFAnalysis = false;
  return 0;
}
