// The ITC design tool's arithmetic and its series list and results store.
#include "itc/itcdesign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/sys/files.h"
#include "platform/ui/ui.h"

int nConfigFileNames = 0;
std::vector<std::string> ppConfigFileNames;
float* ParamList1 = nullptr;
float* ParamList2 = nullptr;
int nMaxResults = 0;
// PopulateConfigNames sets these ranges from the lists it reads; AddConfigFileName leaves them
// unchanged.
float Param1Min = 0, Param1Max = 0, Param2Min = 0, Param2Max = 0;
bool b1dmap = false, b2dmap = false;

int nResults = 0;
float** ConfigResults = nullptr;
std::string ResultParameterName;

namespace {

// The list vectors hold exactly nConfigFileNames entries.
void FreeParamList(float*& v) {
  // free_vector takes the bounds the vector was allocated with, so the lists must be freed before
  // nConfigFileNames changes.
  if (v) free_vector(v, 1, nConfigFileNames);
  v = nullptr;
}

// Returns a new 1-based vector with the n - 1 old values followed by `value`, and frees v, so the
// caller must replace its pointer. With v null the earlier entries become 0: Grown(nullptr, 3, 5)
// gives 0, 0, 5.
float* Grown(float* v, int n, float value) {
  float* out = vector(1, n);
  for (int i = 1; i < n; ++i) out[i] = v ? v[i] : 0.0f;
  out[n] = value;
  if (v) free_vector(v, 1, n - 1);
  return out;
}

// Values are taken to lie within ±1e30. For n = 0 the starting values remain, leaving lo above hi.
void Extent(const float* v, int n, float* lo, float* hi) {
  *lo = 1e30f;
  *hi = -1e30f;
  for (int i = 1; i <= n; ++i) {
    *lo = std::min(*lo, v[i]);
    *hi = std::max(*hi, v[i]);
  }
}

void ShowError(const std::string& text) {
  plat::MessageBox(text, "ERROR", plat::MB_OK | plat::MB_ICONERROR);
}

// The most configurations a series list may name.
constexpr int kMaxSeriesConfigurations = 1000000;

// The list's count line: one whole number from 1 to the most a series holds, nothing else;
// false with the reason when it is not.
bool ParseCount(const std::string& line, int* n, std::string& why) {
  // The carriage return is trimmed as well, so Windows line ends do no harm: " 12\r" gives b = 1,
  // e = 2 and the token "12". A blank line gives an empty token.
  const std::size_t b = line.find_first_not_of(" \t\r");
  const std::size_t e = line.find_last_not_of(" \t\r");
  const std::string_view token =
      b == std::string::npos ? std::string_view() : std::string_view(line).substr(b, e - b + 1);
  double v = 0;
  NumberFault f = ParseFileNumber(token, v);
  // The checks run in order and the first fault is the one reported: 2.5 is a number but stops
  // here as malformed, while 0 passes and is left to the range check.
  if (f == NumberFault::None && v != std::floor(v)) f = NumberFault::Malformed;
  if (f == NumberFault::None) f = CheckFileInteger(v, 1, kMaxSeriesConfigurations, *n);
  if (f == NumberFault::None) return true;
  why = DescribeNumberFault(f, "number of configurations", token, 1, kMaxSeriesConfigurations);
  return false;
}

// One simparam file into a new vector of exactly n values; null when it holds another count
// or its last row was cut (the writer ends every row with a line end).
float* ReadParamFile(const std::string& path, int n, const char* listfile) {
  std::string text;
  int cutLine = 0;
  // A cut number can still parse and keep the count right: 1.200000e+02 cut to 1.200000e+0 reads
  // as 1.2. The missing line end gives it away. If the text cannot be read, this test is skipped
  // and FileToNRCVector decides.
  if (plat::ReadTextFile(path, text) && UnterminatedRowStart(text, &cutLine) != std::string_view::npos) {
    ShowError(plat::CFormat("%s, line %d: the last row has no line end (the file may have been cut): "
                            "the series was not read",
                            path.c_str(), cutLine));
    return nullptr;
  }
  int size = 0;
  std::string p = path;
  float* v = FileToNRCVector(p.data(), &size, 1);
  if (!v) return nullptr;
  if (size != n) {
    free_vector(v, 1, size);
    ShowError(plat::CFormat("could not find compatible # of points in %s", listfile));
    return nullptr;
  }
  return v;
}

}  // namespace

// Equal steps in the logarithm give equal ratios between neighbours: a = 1, b = 100, n = 3 yields
// 1, 10, 100. The early return for n = 1 avoids a division by n - 1 = 0.
float ITCDesignGridValue(float a, float b, int n, int i) {
  if (n <= 1) return a;
  const double la = std::log(static_cast<double>(a)), lb = std::log(static_cast<double>(b));
  return static_cast<float>(std::exp(la + (lb - la) * (i - 1) / static_cast<double>(n - 1)));
}

// w must be positive. For w = 32, w^0.2 is 2, so Rm = 3.2 + 0.41 = 3.61; with rmmin = 4 the result
// is 4.
float ITCDesignOptimalRm(float w, float rmmin) {
  const float rm = 6.4f / std::pow(w, 0.2f) + 13.0f / w;
  return rm < rmmin ? rmmin : rm;
}

float ITCDesignSyringeConc(ITCSyringeRule rule, float V, float n, float v, float c, float kd,
                           float r, float rmmin) {
  // Both factors are computed for every rule, so V and n*v must not be zero. V = 1000, n = 10, v =
  // 10 gives fs = 1100 / 100 = 11 and fc = 1100 / 1000 = 1.1.
  const float fs = (V + n * v) / (n * v);  // syringe stock to final titrant in the cell
  const float fc = (n * v + V) / V;        // initial to final cell concentration
  switch (rule) {
    // The final titrant s / fs is at least 2c, and exactly 2c when fs * kd is below c. With fs =
    // 11 and c = 10, kd = 1 and r = 30 give s = 330, a final 30; kd = 0.5 and r = 60 also start at
    // 330, but 5.5 < 10 caps s at 220.
    case ITCSyringeRule::KdMultiple: {
      float s = fs * r * kd;
      if (fs * kd < c && s / fs > 2.0f * c) s = 2.0f * fs * c;
      if (s / fs < 2.0f * c) s = 2.0f * fs * c;
      return s;
    }
    case ITCSyringeRule::OptimalRatio:
      // c / fc is the diluted cell concentration at the end; Rm times that is the final titrant,
      // and fs scales it back to the stock. With c = kd = 10, fs = 11 and fc = 1.1, Rm is 19.4 and
      // the stock 1940.
      return ITCDesignOptimalRm(c / kd, rmmin) * c / fc * fs;
    case ITCSyringeRule::FixedRatio:
      // Here r relates the undiluted stock to the initial cell concentration, so neither dilution
      // factor enters.
      return r * c;
  }
  return 0.0f;
}

// The constant and the proportional part add in quadrature: nc = 3, p = 0.4, c = 10 gives sqrt(9 +
// 16) = 5.
float ITCDesignNoise(float nc, float p, float c) {
  return std::sqrt(nc * nc + (p * c) * (p * c));
}

// Call this before PopulateConfigNames, which reads simparam2.dat only if b2dmap is set. A value
// other than 1 or 2 clears both flags.
void SetSeriesDimension(int ndim) {
  b1dmap = ndim == 1;
  b2dmap = ndim == 2;
}

void ResetConfigResults(const char* parametername) {
  // The matrix is freed with the row count it was allocated for, so nResults is reset afterwards.
  // A null name keeps the former ResultParameterName.
  if (ConfigResults) free_matrix(ConfigResults, 1, nResults, 1, 2);
  ConfigResults = nullptr;
  nResults = 0;
  if (parametername) ResultParameterName = parametername;
}

void AddConfigResult(float lowerlim, float upperlim) {
  // The matrix grows by one row per call: the old rows are copied before their matrix is freed,
  // and nResults rises last because free_matrix still needs the old count.
  float** m = matrix(1, nResults + 1, 1, 2);
  for (int i = 1; i <= nResults; ++i) {
    m[i][1] = ConfigResults[i][1];
    m[i][2] = ConfigResults[i][2];
  }
  m[nResults + 1][1] = lowerlim;
  m[nResults + 1][2] = upperlim;
  if (ConfigResults) free_matrix(ConfigResults, 1, nResults, 1, 2);
  ConfigResults = m;
  ++nResults;
}

namespace {

// The list alone (names and parameter lists); the results store stays.
void ClearList() {
  FreeParamList(ParamList1);
  FreeParamList(ParamList2);
  // Entry 0 stays as a placeholder so that the first configuration lands at index 1.
  ppConfigFileNames.assign(1, std::string());
  nConfigFileNames = 0;
  nMaxResults = 0;
}

}  // namespace

void DeleteConfigFileNames() {
  ClearList();
  ResetConfigResults(nullptr);
}

// Appends one configuration and keeps names and parameter lists the same length. Anything but ndim
// = 2 drops an existing second list; a second list begun late has 0 for the earlier
// configurations. nConfigFileNames is raised last, once all parts have grown.
void AddConfigFileName(const char* newconf, int ndim, float p1, float p2) {
  if (ppConfigFileNames.empty()) ppConfigFileNames.assign(1, std::string());
  const int n = nConfigFileNames + 1;
  ParamList1 = Grown(ParamList1, n, p1);
  if (ndim == 2) {
    ParamList2 = Grown(ParamList2, n, p2);
  } else if (ParamList2) {
    free_vector(ParamList2, 1, n - 1);
    ParamList2 = nullptr;
  }
  // Trimming to entries 0..n-1 makes push_back place the new name at index n.
  ppConfigFileNames.resize(n);
  ppConfigFileNames.push_back(newconf ? newconf : "");
  nConfigFileNames = n;
}

// "a/b/c.dat" gives "a/b", "c.dat" gives "." and "/c.dat" gives "/", so the result is never empty.
std::string ITCDesignFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string ITCDesignFileStem(const std::string& name) {
  std::string s = name;
  // The cast matters where char is signed: bytes above 127, as in UTF-8 names, would otherwise
  // compare below 32 and turn into '_'. "K/d" becomes "K_d", and ".." gets a leading '_' below.
  for (char& ch : s)
    if (ch == '/' || ch == '\\' || ch == ':' || static_cast<unsigned char>(ch) < 32) ch = '_';
  if (s.empty() || s == "." || s == "..") s = "_" + s;
  return s;
}

bool WriteConfigNamesToListFile() {
  if (nConfigFileNames < 1) return false;
  // "/data/s/c1/a.dat" gives "/data/s/c1", then "/data/s", so the list lands beside the
  // configuration folders.
  const std::string folder = ITCDesignFolderOf(ITCDesignFolderOf(ppConfigFileNames[1])) + "/";
  std::string list = plat::CFormat("%d\n", nConfigFileNames);
  for (int i = 1; i <= nConfigFileNames; ++i) list += ppConfigFileNames[i] + "\n";
  bool ok = true;
  auto write = [&](const std::string& name, const std::string& text) {
    // A failed write is reported and recorded in ok, but the remaining files are still attempted.
    if (plat::WriteFileAtomic(folder + name, text)) return;
    ShowError(plat::FileFailureText(plat::CFormat("could not open %s", (folder + name).c_str()), folder + name,
                                    plat::FileAccess::Write));
    ok = false;
  };
  write("confignamelist.dat", list);
  for (int k = 1; k <= 2; ++k) {
    const float* v = k == 1 ? ParamList1 : ParamList2;
    if (!v) continue;
    std::string text;
    for (int i = 1; i <= nConfigFileNames; ++i) text += plat::CFormat("%e\n", v[i]);
    write(k == 1 ? "simparam1.dat" : "simparam2.dat", text);
  }
  return ok;
}

int PopulateConfigNames(const char* listfile) {
  // Only the list is cleared; confidence intervals already in the results store survive a new
  // read.
  if (nConfigFileNames > 0) ClearList();
  const std::string path = listfile ? listfile : "";
  std::string text;
  if (!plat::ReadTextFile(path, text)) {
    ShowError(plat::FileFailureText(plat::CFormat("could not open %s", path.c_str()), path, plat::FileAccess::Read));
    return 0;
  }
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  int n = 0;
  std::string why = "the file is empty";
  if (lines.empty() || !ParseCount(lines[0], &n, why)) {
    ShowError(plat::CFormat("%s, line 1: %s: the series was not read", path.c_str(), why.c_str()));
    return 0;
  }
  // One path per line, of any length and with blanks; blank lines are not names.
  std::vector<std::string> names(1);
  // Collection stops once n names are found, so lines beyond them are ignored; too few names fail
  // the size check below, which counts the unused entry 0.
  for (size_t k = 1; k < lines.size() && static_cast<int>(names.size()) <= n; ++k)
    if (lines[k].find_first_not_of(" \t") != std::string::npos) names.push_back(lines[k]);
  if (static_cast<int>(names.size()) != n + 1) {
    ShowError(plat::CFormat("could not find compatible # of points in %s", path.c_str()));
    return 0;
  }
  const std::string folder = ITCDesignFolderOf(path) + "/";
  float* p1 = ReadParamFile(folder + "simparam1.dat", n, path.c_str());
  if (!p1) return 0;
  float* p2 = nullptr;
  if (b2dmap) {
    p2 = ReadParamFile(folder + "simparam2.dat", n, path.c_str());
    if (!p2) {
      // p1 is still owned by this function here, as the globals take over the vectors only after
      // all reads have succeeded.
      free_vector(p1, 1, n);
      return 0;
    }
  }
  ClearList();
  ppConfigFileNames = names;
  nConfigFileNames = n;
  ParamList1 = p1;
  ParamList2 = p2;
  nMaxResults = n;
  Extent(ParamList1, n, &Param1Min, &Param1Max);
  if (ParamList2) Extent(ParamList2, n, &Param2Min, &Param2Max);
  return n;
}

bool WriteResultsToFile(const char* configfile, const char* parametername) {
  const std::string folder = ITCDesignFolderOf(ITCDesignFolderOf(configfile ? configfile : ""));
  const std::string path = folder + "/" + ITCDesignFileStem(parametername ? parametername : "") + ".dat";
  // One row per result: lower limit, upper limit, an empty column, then the width. An empty store
  // writes an empty file.
  std::string text;
  for (int i = 1; i <= nResults; ++i)
    text += plat::CFormat("%f\t%f\t\t%f\n", ConfigResults[i][1], ConfigResults[i][2],
                          ConfigResults[i][2] - ConfigResults[i][1]);
  if (plat::WriteFileAtomic(path, text)) return true;
  ErrorMessage(
      plat::FileFailureText(plat::CFormat("\n\aAttention: could not open %s", path.c_str()), path, plat::FileAccess::Write)
          .c_str(),
      0);
  return false;
}
