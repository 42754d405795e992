#include "config/ioconfig.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <filesystem>

#include "config/ioglobalpar.h"
#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "fitting/paramvector.h"
#include "kit/filenumbers.h"
#include "kit/physdomain.h"
#include "lamm/clsettings.h"
#include "platform/sys/clocale.h"

std::string CurrentConfigPath;
bool bConfigKnown = false;
std::string RelativeConfigPath;
bool bConfigDirIsRelative = false;
bool bMakeDeepSaveConfig = false;
bool bMakeDeepCopyConfig = false;
bool bCopyRemoveTI = false;
bool bXPAlreadyInPlace = false;
std::string ConfigReadError;
bool bMakeConfigDirsRelative = false;
bool bMakeAbsolutePathSave = false;
bool bDoNotRenameXps = false;

namespace {

// A read position over the text with its CRs removed. Numbers are read in free format: blanks
// and line ends before a number are skipped.
class Cursor {
 public:
  explicit Cursor(const std::string& text) {
    t_.reserve(text.size());
    for (char c : text)
      if (c != '\r') t_ += c;
  }
  bool OnlySpaceLeft() const {
    for (std::size_t i = p_; i < t_.size(); ++i)
      if (!std::isspace(static_cast<unsigned char>(t_[i]))) return false;
    return true;
  }
  void SkipSpace() {
    while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
  }
  bool Number(double& v) {
    SkipSpace();
    if (p_ >= t_.size()) return false;
    const char* s = t_.c_str() + p_;
    // Only decimal numbers: no "inf", "nan" or hexadecimal forms. A token that is not one is
    // named, so that the message says what stood where the number belongs.
    const char c0 = *s == '+' || *s == '-' ? s[1] : *s;
    if (!(std::isdigit(static_cast<unsigned char>(c0)) || c0 == '.')) return Refuse(p_);
    char* end = nullptr;
    v = plat::CStrtod(s, &end);
    if (end == s || !std::isfinite(v)) return Refuse(p_);
    // The number is a whole token ("0,5" is refused, not read as 0) and fits the float store
    // its values go to.
    const char next = *end;
    NumberFault f = NumberFault::None;
    if (next == ',') f = NumberFault::DecimalComma;
    else if (next != '\0' && next != '(' && next != '#' && !std::isspace(static_cast<unsigned char>(next)))
      f = NumberFault::Malformed;
    else f = CheckFileFloat(v);
    if (f != NumberFault::None) {
      std::size_t tokEnd = static_cast<std::size_t>(end - t_.c_str());
      while (tokEnd < t_.size() && !std::isspace(static_cast<unsigned char>(t_[tokEnd]))) ++tokEnd;
      LastNumberFault() = plat::CFormat("line %d: ", LineAt(p_)) +
                          DescribeNumberFault(f, "", std::string_view(t_).substr(p_, tokEnd - p_));
      return false;
    }
    p_ += static_cast<std::size_t>(end - s);
    return true;
  }
  // Records why the token at `pos` is no number (as the checked reader names it) and fails.
  bool Refuse(std::size_t pos) {
    std::size_t e = pos;
    while (e < t_.size() && !std::isspace(static_cast<unsigned char>(t_[e])) && t_[e] != '(') ++e;
    const std::string_view token = std::string_view(t_).substr(pos, e - pos);
    double ignored = 0;
    NumberFault f = ParseFileNumber(token, ignored);
    if (f == NumberFault::None) f = NumberFault::Malformed;
    LastNumberFault() = plat::CFormat("line %d: ", LineAt(pos)) + DescribeNumberFault(f, "", token);
    return false;
  }
  // The 1-based line of a position.
  int LineAt(std::size_t pos) const {
    int n = 1;
    for (std::size_t i = 0; i < pos && i < t_.size(); ++i) n += t_[i] == '\n';
    return n;
  }
  // The last number refused on this thread ("line N: ..."), empty when none.
  static std::string& LastNumberFault() {
    thread_local std::string fault;
    return fault;
  }
  // The next character after blanks and line ends; 0 at the end.
  char Char() {
    SkipSpace();
    return p_ < t_.size() ? t_[p_++] : '\0';
  }
  // The next non-blank word on the current line.
  std::string Word() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t')) ++p_;
    std::size_t b = p_;
    while (p_ < t_.size() && !std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    return t_.substr(b, p_ - b);
  }
  void SkipLine() {
    while (p_ < t_.size() && t_[p_] != '\n') ++p_;
    if (p_ < t_.size()) ++p_;
  }
  // The rest of the current line; false when the text has ended.
  bool Line(std::string& out) {
    if (p_ >= t_.size()) return false;
    std::size_t e = t_.find('\n', p_);
    if (e == std::string::npos) e = t_.size();
    out = t_.substr(p_, e - p_);
    p_ = e < t_.size() ? e + 1 : e;
    return true;
  }
  // The 1-based line of the read position.
  int Line() const { return LineAt(p_); }
  bool AtLineEnd() const { return p_ >= t_.size() || t_[p_] == '\n'; }
  void Advance() { if (p_ < t_.size()) ++p_; }

 private:
  std::string t_;
  std::size_t p_ = 0;
};

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The largest settings count a configuration may give.
constexpr int kMaxConfigSettings = 1000;

// A whole number from the file; INT_MIN when it is none (the check of the value says so later).
int WholeOrInvalid(double v) {
  if (v != std::floor(v) || v < -2147483647.0 || v > 2147483647.0) return INT_MIN;
  return static_cast<int>(v);
}

// A count or key from the file as an int, held within +-1e9 (a file's number can be any size).
int BoundedInt(double v) { return static_cast<int>(std::fmax(-1e9, std::fmin(1e9, v))); }

std::string Fail(std::string& error, const std::string& what) {
  error = what;
  return what;
}

}  // namespace

namespace {
bool ParseConfigTextUnchecked(const std::string& text, ConfigText& c, std::string& error);
}  // namespace

bool ParseConfigText(const std::string& text, ConfigText& c, std::string& error) {
  Cursor::LastNumberFault().clear();
  const bool ok = ParseConfigTextUnchecked(text, c, error);
  if (!ok && !Cursor::LastNumberFault().empty()) {
    // The number was there but refused: name it rather than calling it missing.
    const std::size_t missing = error.rfind(" is missing");
    if (missing != std::string::npos) error.erase(missing);
    error += " (" + Cursor::LastNumberFault() + ")";
  }
  return ok;
}

namespace {
bool ParseConfigTextUnchecked(const std::string& text, ConfigText& c, std::string& error) {
  c = ConfigText{};
  error.clear();
  // A first line "CALL <path>" hands the reading to another configuration.
  {
    std::size_t e = text.find('\n');
    std::string first = text.substr(0, e);
    if (first.rfind("CALL ", 0) == 0) {
      c.redirect = Trim(first.substr(5));
      if (c.redirect.empty()) {
        Fail(error, "the redirection line names no file");
        return false;
      }
      return true;
    }
  }
  Cursor in(text);
  std::string line;
  double v = 0, w = 0;

  // Experiment list.
  in.SkipLine();  // "experiments:"
  bool ended = false;
  for (int k = 1; k <= iMaxExp + 1; ++k) {
    if (in.OnlySpaceLeft()) break;
    if (!in.Number(v) || !in.Number(w)) {
      Fail(error, plat::CFormat("experiment row %d is malformed", k));
      return false;
    }
    std::string path;
    if (!in.AtLineEnd()) in.Advance();  // the one separating character
    in.Line(path);
    if (v == -1 && w == 0) {
      ended = true;
      break;
    }
    c.rows.push_back({WholeOrInvalid(v), w > 0 ? 1 : 0, Trim(path)});
    if (c.rows.back().path.empty()) {
      Fail(error, plat::CFormat("experiment row %d names no file", k));
      return false;
    }
  }
  if (!ended) {
    Fail(error, "the experiment list has no end row \"-1 0 end\"");
    return false;
  }

  // v-bar and hydration.
  if (!in.Number(v) || !in.Number(w) || CheckFileFloat(v) != NumberFault::None ||
      CheckFileFloat(w) != NumberFault::None) {
    Fail(error, "the line of vbar20 and hydration is malformed");
    return false;
  }
  c.vbar20 = static_cast<float>(v);
  c.hydration = static_cast<float>(w);
  in.SkipLine();

  // Settings; an older file has none, and its "model:" line is consumed here.
  if (in.Char() == 'g') {
    if (!in.Number(v)) {
      Fail(error, "the settings count is missing");
      return false;
    }
    // No file holds more than a few dozen settings: a larger count is a damaged line, whose
    // count would swallow the lines after it.
    if (CheckFileInteger(v, 0, kMaxConfigSettings, c.nSettings) != NumberFault::None) {
      Fail(error, plat::CFormat("line %d: ", in.Line()) +
                      DescribeNumberFault(NumberFault::OutOfRange, "settings count",
                                          plat::CFormat("%.10g", v), 0, kMaxConfigSettings));
      return false;
    }
  }
  const int countLine = in.Line();
  in.SkipLine();
  for (int i = 1; i <= std::min(c.nSettings, kConfigSettings); ++i) {
    if (!in.Number(v)) {
      Fail(error, plat::CFormat("setting %d is missing", i));
      return false;
    }
    c.settings[static_cast<std::size_t>(i)] = v;
    // Setting 10, the reacting solver's correction level: an earlier version's level loads as
    // the level that ran, and is said; a level no version wrote is refused at its line.
    if (i == 10) {
      const CLCorrectionLevel level = CLTakeCorrectionLevel(plat::CFormat("%.17g", v), true);
      const std::string at = plat::CFormat("line %d: ", in.Line());
      if (level.level == 0) {
        Fail(error, at + level.said);
        return false;
      }
      if (!level.said.empty()) c.warnings.push_back(at + level.said);
      c.settings[10] = level.level;
    }
    // Setting 5, max dc/c (below 0: the fixed step): a value the dialogs refuse loads as the
    // nearest they take, and is said.
    if (i == 5) {
      const CLMaxRelativeIncrease bound = CLTakeMaxRelativeIncrease(v);
      if (!bound.said.empty()) c.warnings.push_back(plat::CFormat("line %d: ", in.Line()) + bound.said);
      c.settings[5] = bound.value;
    }
    // Setting 29, the relative cut-off of a truncated grid, as the Lamm settings take its
    // logarithm: one beyond (a cut-off of 1 left the second species of a run out) loads as the
    // nearest, and is said.
    if (i == 29) {
      const FieldRange r = FieldQuantityRange(FieldQuantity::LogCutOff);
      const double lo = std::pow(10.0, r.lo), hi = std::pow(10.0, r.hi);
      if (!(v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9))) {
        const double nearest = v > hi ? hi : lo;
        c.warnings.push_back(plat::CFormat("line %d: RELCUTOFFLIM: %.10g must be from %g to %g; %g is used",
                                           in.Line(), v, lo, hi, nearest));
        c.settings[29] = nearest;
      }
    }
    // Setting 22, the points per sigma, as the Lamm settings file takes it: a value beyond the
    // range (where the answer moves by more than 1 %) loads as the nearest, and is said; one of 0
    // or below has no nearest and is refused.
    if (i == 22) {
      const CLStoredPointsPerS pps = CLTakeGridPointsPerS(v, "fGridSizePPS");
      if (pps.refused) {
        Fail(error, plat::CFormat("line %d: ", in.Line()) + pps.said);
        return false;
      }
      if (!pps.said.empty()) c.warnings.push_back(plat::CFormat("line %d: ", in.Line()) + pps.said);
      c.settings[22] = pps.value;
    }
    // Setting 34, the back-diffusion level: a value beyond the Lamm settings' range loads as the
    // nearest, and is said.
    if (i == 34) {
      const FieldRange r = FieldQuantityRange(FieldQuantity::BackDiffusionLevel);
      if (!InTypedRange(r, v)) {
        const double nearest = v > r.hi ? r.hi : r.lo;
        c.warnings.push_back(plat::CFormat("line %d: %s: %.10g must %s; %g is used", in.Line(),
                                           "SettingsBackDiffusionLimit", v,
                                           TypedRangeText(r).c_str(), nearest));
        c.settings[static_cast<std::size_t>(i)] = nearest;
      }
    }
    // Settings 4 and 19 to 21, grid sizes: a size beyond the Lamm settings' range (0 left the
    // run without vectors, 1e9 asked for tens of gigabytes) loads as the nearest, and is said.
    if (i == 4 || (i >= 19 && i <= 21)) {
      static const char* const names[] = {"nDefaultGridSize", "nGridSizeUpperLimit", "nGridSizeLowerLimit"};
      const CLStoredGridSize size = CLTakeGridSize(v, i == 4 ? "nGridSize" : names[i - 19]);
      if (!size.said.empty()) c.warnings.push_back(plat::CFormat("line %d: ", in.Line()) + size.said);
      c.settings[static_cast<std::size_t>(i)] = size.value;
    }
    if (i == 1) {
      if (!in.Number(w)) {
        Fail(error, "setting 1 (compressibility) is missing its value");
        return false;
      }
      c.settings[kConfigSettings + 1] = w;
    }
    in.SkipLine();
  }
  if (c.nSettings > kConfigSettings) {
    // Settings this program does not know are passed over up to the "model:" line; the count
    // never reaches past it, so the model and link rows are never taken for settings.
    int extra = 0;
    for (;;) {
      const int at = in.Line();
      if (!in.Line(line)) {
        Fail(error, plat::CFormat("line %d: the file ends before the \"model:\" line", at));
        return false;
      }
      if (Trim(line).rfind("model:", 0) == 0) break;
      if (++extra > c.nSettings - kConfigSettings) {
        Fail(error, plat::CFormat("line %d: \"%.40s\" stands where the \"model:\" line "
                                  "belongs after %d settings",
                                  at, Trim(line).c_str(), c.nSettings));
        return false;
      }
    }
    c.warnings.push_back(
        extra > 0 ? plat::CFormat("line %d: %d setting%s beyond the %d this program knows %s "
                                  "passed over",
                                  countLine, extra, extra == 1 ? "" : "s", kConfigSettings,
                                  extra == 1 ? "was" : "were")
                  : plat::CFormat("line %d: the settings count %d is larger than the %d settings "
                                  "the file holds",
                                  countLine, c.nSettings, kConfigSettings));
  } else if (c.nSettings > 0) {
    in.SkipLine();  // "model:"
  }

  // Model and parameter file.
  if (!in.Number(v)) {
    Fail(error, "the model key is missing");
    return false;
  }
  c.modelKey = BoundedInt(std::floor(v));
  in.SkipLine();
  in.SkipLine();  // "parameter file:"
  in.Line(line);
  c.parFile = Trim(line);

  // Links.
  in.SkipLine();  // "links:"
  if (!in.Number(v)) {
    Fail(error, "the number of link rows is missing");
    return false;
  }
  in.SkipLine();
  if (!in.Number(w)) {
    Fail(error, "the number of link columns is missing");
    return false;
  }
  in.SkipLine();
  c.hasLinks = true;
  c.linkSlots = v < 0 ? 0 : (v > 100000 ? 100000 : static_cast<int>(v));
  c.linkColumns = w > 100 ? 100 : BoundedInt(w);
  const int ncols = c.linkColumns > 7 ? 9 : (c.linkColumns >= 6 ? 7 : 5);
  for (int x = 1; x <= c.linkSlots; ++x) {
    if (x > iMaxExp) {  // rows of slots this program does not have
      in.SkipLine();
      continue;
    }
    int vals[9];
    for (int j = 0; j < ncols; ++j) {
      if (!in.Number(v)) {
        Fail(error, plat::CFormat("link row %d is incomplete", x));
        return false;
      }
      vals[j] = WholeOrInvalid(v);
    }
    in.SkipLine();
    std::array<int, 9> r{};
    if (ncols == 9) {
      for (int j = 0; j < 9; ++j) r[static_cast<std::size_t>(j)] = vals[j];
    } else {
      // CONCSA, CONCSB, MENBOTS, EXTA, EXTB [, MWLSET, MWLWL]; C links are the own slot.
      r = {vals[0], vals[1], x, vals[2], vals[3], vals[4], x, ncols == 7 ? vals[5] : 0,
           ncols == 7 ? vals[6] : 0};
    }
    c.links.push_back(r);
  }

  // The start-up default file ends here.
  if (in.OnlySpaceLeft()) return true;

  // Prior file.
  in.Line(line);
  if (line.find("prior") != std::string::npos) {
    in.Line(line);
    c.priorPath = Trim(line);
    c.hasPrior = !c.priorPath.empty();
  }
  if (in.OnlySpaceLeft()) return true;

  // Spectral links.
  if (!in.Number(v)) {
    Fail(error, "the number of spectral links is missing");
    return false;
  }
  in.SkipLine();
  c.hasSpectral = true;
  c.spectralCount = BoundedInt(v);
  if (c.spectralCount == NMAXSpectralChanges) {
    for (int x = 1; x <= iMaxExp; ++x) {
      std::array<int, 10> r{};
      for (int j = 0; j < 10; ++j) {
        if (!in.Number(v)) {
          Fail(error, plat::CFormat("spectral link row %d is incomplete", x));
          return false;
        }
        r[static_cast<std::size_t>(j)] = WholeOrInvalid(v);
      }
      in.SkipLine();
      c.spectral.push_back(r);
    }
  } else if (c.spectralCount > 0) {
    for (int x = 1; x <= iMaxExp; ++x) in.SkipLine();  // rows of a layout this program lacks
  }
  if (in.OnlySpaceLeft()) return true;

  // Bounds: label (it may hold blanks), minimum, maximum and float-store slot per line.
  if (!in.Number(v)) {
    Fail(error, "the number of constraints is missing");
    return false;
  }
  in.SkipLine();
  c.hasBounds = true;
  if (v > NFLOATSTORE) {
    Fail(error, "the number of constraints is too large");
    return false;
  }
  const int nbounds = BoundedInt(v);
  for (int k = 1; k <= nbounds; ++k) {
    if (!in.Line(line)) {
      Fail(error, plat::CFormat("constraint %d is missing", k));
      return false;
    }
    line = Trim(line);
    // The three numbers that end the line, read from the right.
    double num[3];
    std::size_t end = line.size();
    bool ok = true;
    for (int j = 2; j >= 0 && ok; --j) {
      while (end > 0 && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
      std::size_t b = end;
      while (b > 0 && !std::isspace(static_cast<unsigned char>(line[b - 1]))) --b;
      const std::string tok = line.substr(b, end - b);
      char* e = nullptr;
      num[j] = tok.empty() ? 0 : plat::CStrtod(tok.c_str(), &e);
      ok = !tok.empty() && e == tok.c_str() + tok.size() && std::isfinite(num[j]);
      end = b;
    }
    if (!ok) {
      Fail(error, plat::CFormat("constraint %d is malformed: %s", k, line.c_str()));
      return false;
    }
    ConfigText::Bound b{Trim(line.substr(0, end)), static_cast<float>(num[0]),
                        static_cast<float>(num[1]), WholeOrInvalid(num[2])};
    bool dup = false;
    for (const auto& o : c.bounds) dup = dup || o.slot == b.slot;
    if (b.label.empty() || b.label.size() >= static_cast<std::size_t>(PARNAMEMAX) ||
        b.slot < 1 || b.slot > NFLOATSTORE || !std::isfinite(b.min) || !std::isfinite(b.max) ||
        b.min > b.max || dup)
      c.warnings.push_back(plat::CFormat("constraint dropped: %s", line.c_str()));
    else
      c.bounds.push_back(b);
  }
  if (!in.Number(v)) {
    Fail(error, "the constraints switch is missing");
    return false;
  }
  in.SkipLine();
  c.boundsOn = nbounds >= 1 && v > 0;
  if (in.OnlySpaceLeft()) return true;

  // Groups.
  if (!in.Number(v)) {
    Fail(error, "the number of groups is missing");
    return false;
  }
  const std::string word = in.Word();
  in.SkipLine();
  c.hasGroups = true;
  if (word.find("#groups") != std::string::npos && v > 0) {
    if (v > iMaxExp) {
      c.warnings.push_back("groups ignored: more groups than experiment slots");
      return true;
    }
    const int ngroups = static_cast<int>(v);
    for (int g = 1; g <= ngroups; ++g) {
      if (!in.Number(v)) {
        Fail(error, plat::CFormat("the size of group %d is missing", g));
        return false;
      }
      if (v < 1 || v > iMaxExp || v != std::floor(v)) {
        c.warnings.push_back(plat::CFormat("groups ignored: group %d has a size of %g", g, v));
        c.groups.clear();
        return true;
      }
      std::vector<int> members;
      for (int m = 0; m < static_cast<int>(v); ++m) {
        if (!in.Number(w)) {
          Fail(error, plat::CFormat("a member of group %d is missing", g));
          return false;
        }
        members.push_back(WholeOrInvalid(w));
      }
      in.SkipLine();
      c.groups.push_back(members);
    }
  }
  return true;
}

}  // namespace

bool ConfigPathIsAbsolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
         (path.size() >= 2 && path[1] == ':');
}

std::string ConfigFolderOf(const std::string& path) {
  const std::size_t s = path.find_last_of("/\\");
  if (s == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
  return path.substr(0, s + 1);
}

std::string ConfigNameOf(const std::string& path) {
  const std::size_t s = path.find_last_of("/\\");
  std::string name = s == std::string::npos ? path : path.substr(s + 1);
  if (s == std::string::npos && name.size() >= 2 && name[1] == ':') name = name.substr(2);
  return name;
}

std::string ConfigSlashes(std::string p) {
  for (char& ch : p)
    if (ch == '\\') ch = '/';
  return p;
}

namespace {
bool Exists(const std::string& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}
}  // namespace

std::string ResolveConfigPath(const std::string& path, const std::string& configPath,
                              bool* relative) {
  const std::string folder = ConfigSlashes(ConfigFolderOf(configPath));
  if (!ConfigPathIsAbsolute(path)) {
    if (relative) *relative = true;
    return folder + ConfigNameOf(path);
  }
  if (path.size() >= 2 && path[1] == ':') {
    // A path with a drive letter, written on another system: here it can only be found by its
    // name beside the configuration.
    const std::string here = ConfigSlashes(path.substr(2));
    if (Exists(here)) return here;
    const std::string beside = folder + ConfigNameOf(path);
    if (Exists(beside)) return beside;
    return ConfigSlashes(path);
  }
  return ConfigSlashes(path);
}

std::string DeepSaveName(const std::string& configPath, const std::string& currentConfigPath,
                         const std::string& xpFile, int slot) {
  auto stem = [](const std::string& name) {
    const std::size_t d = name.rfind('.');
    return d == std::string::npos ? name : name.substr(0, d);
  };
  const std::string xpName = ConfigNameOf(xpFile);
  const std::size_t dot = xpName.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : xpName.substr(dot);
  std::string suffix = stem(xpName);
  const std::string current = stem(ConfigNameOf(currentConfigPath));
  if (!current.empty() && suffix.rfind(current, 0) == 0) suffix = suffix.substr(current.size());
  if (!suffix.empty() && suffix[0] == '_') suffix = suffix.substr(1);
  if (suffix.empty()) suffix = plat::CFormat("xp%d", slot);
  return ConfigFolderOf(configPath) + stem(ConfigNameOf(configPath)) + "_" + suffix + ext;
}

std::string UniqueConfigTarget(const std::string& path, std::vector<std::string>& used) {
  auto taken = [&](const std::string& p) {
    for (const auto& u : used)
      if (u == p) return true;
    return false;
  };
  std::string out = path;
  if (taken(out)) {
    const std::size_t s = path.find_last_of("/\\");
    const std::size_t d = path.rfind('.');
    const bool hasExt = d != std::string::npos && (s == std::string::npos || d > s);
    const std::string base = hasExt ? path.substr(0, d) : path;
    const std::string ext = hasExt ? path.substr(d) : "";
    for (int k = 2; taken(out); ++k) out = base + plat::CFormat("_%d", k) + ext;
  }
  used.push_back(out);
  return out;
}

std::string FormatConfigReal(double v) {
  std::string s = plat::CFormat("%f", v);
  if (static_cast<float>(plat::CStrtod(s.c_str(), nullptr)) == static_cast<float>(v)) return s;
  return plat::CFormat("%.9g", v);
}
