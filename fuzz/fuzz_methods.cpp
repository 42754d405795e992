// The rotor method file, the Monte-Carlo raw file and the default-model header over arbitrary
// bytes. The first byte picks the reader; what any of them loads is finite and in range.
#include <cmath>
#include <exception>
#include <string>

#include "config/modelkeys.h"
#include "fitting/montecarlo.h"
#include "harness.h"
#include "kit/nrutil.h"
#include "lamm/rotorspprof.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietBackend();
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      const std::string path = fuzz::WriteScratch("m.equ", data + 1, size - 1);
      CRotorSpeedProfile p;
      try {
        if (p.LoadRotorSpeedProfileEQU(path.c_str()))
          for (int k = 1; k <= p.nspeeds; ++k)
            FUZZ_CHECK(std::isfinite(p.speedchangetimes[k]) && p.newspeeds[k] >= 0 &&
                       p.newspeeds[k] <= 200000 && p.speedchangeaccel[k] > 0);
      } catch (const std::exception&) {
        // The scan cycle question that the quiet back end does not answer.
      }
      break;
    }
    case 1: {
      const std::string path = fuzz::WriteScratch("mc-raw", data + 1, size - 1);
      constexpr int N = 3;
      constexpr long nsims = 20;
      float** store = matrix(1, nsims + 1, 1, N);
      float* chisq = vector(1, nsims + 1);
      const int rows = ReadMonteCarloRaw(path, N, nsims, store, chisq);
      FUZZ_CHECK(rows >= 0 && rows <= nsims);
      for (int i = 1; i <= rows; ++i) {
        FUZZ_CHECK(std::isfinite(chisq[i]));
        for (int p = 1; p <= N; ++p) FUZZ_CHECK(std::isfinite(store[i][p]));
      }
      free_vector(chisq, 1, nsims + 1);
      free_matrix(store, 1, nsims + 1, 1, N);
      break;
    }
    default: {
      const int key = ModelKeyOfHeader(text);
      FUZZ_CHECK(key == 0 || FindModelKey(key) != nullptr || (key >= 1 && key <= 1000000));
      break;
    }
  }
  return 0;
}
