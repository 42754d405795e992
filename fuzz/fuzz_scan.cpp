// The scan reader over arbitrary bytes, in each row form.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "datafiles/textscan.h"
#include "datafiles/xladat.h"
#include "harness.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/physdomain.h"

namespace {

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Whether a scan that loaded left out a row by taking it for text: after the parameter line,
// up to the first line of words only (a caption, which ends the rows), every line that holds
// a number must start with one. A line "abc 6.2 0.7 0.01" is a row with a damaged field, and
// reading it as text would cut the scan short without a word. A last line without its line
// end is left out with a warning and is not looked at.
bool RowTakenForText(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t pos = 0, eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1)
    lines.push_back(text.substr(pos, eol - pos));
  size_t k = 1;
  while (k < lines.size() && std::all_of(lines[k].begin(), lines[k].end(), Blank)) ++k;  // to the parameter line
  for (++k; k < lines.size(); ++k) {
    std::vector<std::string> tokens;
    for (size_t p = 0; p < lines[k].size();) {
      while (p < lines[k].size() && Blank(lines[k][p])) ++p;
      size_t end = p;
      while (end < lines[k].size() && !Blank(lines[k][end])) ++end;
      if (end > p) tokens.push_back(lines[k].substr(p, end - p));
      p = end;
    }
    if (tokens.empty()) continue;
    double v = 0.0;
    const bool holdsNumber = std::any_of(tokens.begin(), tokens.end(), [&v](const std::string& t) {
      return ParseFileNumber(t, v) == NumberFault::None;
    });
    if (!holdsNumber) return false;  // a caption: the rows end
    if (!datafiles::StartsLikeNumber(tokens[0])) return true;
  }
  return false;
}

}  // namespace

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
    FUZZ_CHECK(!RowTakenForText(text));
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
