// The DLS reader over arbitrary bytes, as g2 - 1 and as g1.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/textscan.h"
#include "harness.h"
#include "kit/filenumbers.h"
#include "kit/physdomain.h"
#include "kit/nrutil.h"

namespace {

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Whether a file that loaded read past a damaged row: the first line after the parameter line's
// seven numbers that is not a row of whole finite numbers ends the correlation, and when its
// first two fields start like numbers ("1e-5 0.6kHz") it is a row with a damaged field, which
// must be refused. A last line without its line end is left out with a warning.
bool ReadPastDamagedRow(std::string text) {
  if (text.find('\n') == std::string::npos) return false;
  text.erase(text.rfind('\n') + 1);  // the cut last line
  size_t p = text.find('\n');
  while (p < text.size() && Blank(text[p])) ++p;
  ++p;  // the parameter letter
  for (int k = 0; k < 7; ++k) {
    while (p < text.size() && Blank(text[p])) ++p;
    while (p < text.size() && !Blank(text[p])) ++p;
  }
  while (p < text.size()) {
    const size_t eol = text.find('\n', p);
    std::vector<std::string> tokens;
    for (size_t q = p; q < eol;) {
      while (q < eol && Blank(text[q])) ++q;
      size_t end = q;
      while (end < eol && !Blank(text[end])) ++end;
      if (end > q) tokens.push_back(text.substr(q, end - q));
      q = end;
    }
    p = eol + 1;
    for (const std::string& t : tokens) {
      double v = 0.0;
      if (ParseFileNumber(t, v) == NumberFault::None && CheckFileFloat(v) == NumberFault::None) continue;
      return tokens.size() >= 2 && datafiles::StartsLikeNumber(tokens[0]) && datafiles::StartsLikeNumber(tokens[1]);
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool intensity : {true, false}) {
    DLSPARAMETER p{};
    int n = 0;
    float *ct = nullptr, *acc = nullptr;
    if (!LoadDLSText(text, &p, &n, &ct, &acc, intensity)) continue;
    FUZZ_CHECK(n >= 1 && n == p.nPoints);
    FUZZ_CHECK(!ReadPastDamagedRow(text));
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
