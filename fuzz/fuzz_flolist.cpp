// The fluorophore list reader over arbitrary text: the number at the start of each line fills the
// list as the parameter file's fluorophore lines do (a line without one ends it). A list the
// reader refuses leaves the model as it was; a list it takes gives counts within their limits,
// finite signal levels, a model whose own list reads back into the same list, and optimiser
// lists that apply back.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "kit/nrutil.h"
#include "multisignal/fluorophore.h"

namespace {

std::vector<float> Saved(CAllFluorophores& set) {
  int n = 0;
  set.CreateListofTotalNumberOfParametersToBeSaved(&n, nullptr, 0, 0);
  FUZZ_CHECK(n >= 1 && n <= CAllFluorophores::kListCapacity);
  int m = n;
  float* v = set.CreateListofTotalNumberOfParametersToBeSaved(&m, nullptr, 0, 0);
  FUZZ_CHECK(v && m == n);
  std::vector<float> out(v, v + n + 1);
  free_vector(v, 1, n);
  out[0] = 0;
  return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 1; k < a.size(); ++k)
    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
  return true;
}

void Fresh(CAllFluorophores& set) {
  set.Allocate(3);
  set.IsActive[1] = true;
  set.GetNFLOs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (fuzz::QuietBackend(), true);
  (void)quiet;
  constexpr int kList = CAllFluorophores::kListCapacity;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<float> list(kList + 1, 0.0f);
  int found = 0;
  for (size_t at = 0; at < text.size() && found < kList;) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    char* stop = nullptr;
    const double v = std::strtod(line.c_str(), &stop);
    if (stop == line.c_str() || !std::isfinite(v) || std::fabs(v) > 3e38) break;
    list[++found] = static_cast<float>(v);
  }

  CAllFluorophores set;
  Fresh(set);
  const std::vector<float> before = Saved(set);
  if (!set.RestoreListofTotalNumberOfParametersToBeSaved(list.data(), kList, found)) {
    FUZZ_CHECK(SameBits(Saved(set), before));
    return 0;
  }
  FUZZ_CHECK(set.nFLO >= 1 && set.nFLO <= CAllFluorophores::kMaxFluorophores);
  FUZZ_CHECK(set.nresettimes >= 0 && set.nresettimes <= 1000);
  set.GetNFLOs();
  for (int i = 1; i <= set.nFLO; ++i) {
    const CFluorophore& f = set.pFLO[i];
    FUZZ_CHECK(f.nWavelengths >= 1 && f.nWavelengths <= 3);
    FUZZ_CHECK(f.nResetTimes >= 0 && f.nResetTimes <= 1000);
    FUZZ_CHECK(f.nInitialBurn >= 0 && f.nInitialBurn <= 1000);
    for (double t : {0.0, 150.0, 3600.0, 1e5})
      for (int w = 1; w <= f.nWavelengths; ++w) FUZZ_CHECK(std::isfinite(f.GetRelativeTemporalSignalLevel(w, t)));
  }
  // The model's own list is a fixed point of restore and write.
  const std::vector<float> written = Saved(set);
  CAllFluorophores again;
  Fresh(again);
  FUZZ_CHECK(again.RestoreListofTotalNumberOfParametersToBeSaved(written.data(), static_cast<int>(written.size()) - 1,
                                                                 static_cast<int>(written.size()) - 1));
  FUZZ_CHECK(SameBits(Saved(again), written));
  // The optimiser's lists fit the model and apply back.
  int n = -1;
  const float* values = set.MakeListOfAdjustableParameters(&n);
  FUZZ_CHECK(n == set.CountAdjustableParameters());
  const std::vector<float> copy(values, values + n + 1);
  FUZZ_CHECK(set.ApplyListOfAdjustableParameters(copy.data(), n));
  int nflags = -1;
  const int* flags = set.CreateListOfPotentialVariables(&nflags);
  const std::vector<int> fcopy(flags, flags + nflags + 1);
  FUZZ_CHECK(set.ApplyListOfVariation(fcopy.data(), nflags));
  FUZZ_CHECK(SameBits(Saved(set), written));
  return 0;
}
