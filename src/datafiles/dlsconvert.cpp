// DLS instrument export converters (see dlsconvert.h).
#include "datafiles/dlsconvert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>

#include "datafiles/textscan.h"
#include "kit/filenumbers.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"

namespace datafiles {

namespace {

// The line of `text` that the rows read one line at a time start on, so that a refusal names
// the line of the whole file.
thread_local int tLineBase = 0;

// The number that starts at `pos` after white space; false when none does. The number is a
// whole token (kit/filenumbers.h): one that is not finite, has a decimal comma ("25,0" would
// read as 25) or has other characters glued to it ("25.0abc") refuses the file, naming its
// line. A token that does not start like a number is no number here (a caption, a row of text).
bool NumberAt(const std::string& text, size_t& pos, double* v) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // White space is skipped through the reference, so `pos` may have moved even when the call
  // returns false; only a successful read moves it past the token.
  if (pos >= text.size()) return false;
  size_t e = pos;
  while (e < text.size() && !std::isspace(static_cast<unsigned char>(text[e]))) ++e;
  const std::string_view token = std::string_view(text).substr(pos, e - pos);
  // This false is a quiet one: nothing is reported, and the caller decides whether the rows have
  // simply ended. The false further down comes with a refusal in the file report.
  if (!StartsLikeNumber(token)) return false;
  double d = 0;
  const NumberFault fault = ParseFileNumber(token, d);
  if (fault != NumberFault::None) {
    const int line = tLineBase + 1 + static_cast<int>(std::count(text.begin(), text.begin() + pos, '\n'));
    RefuseFile(line, DescribeNumberFault(fault, "", token));
    return false;
  }
  // Set only after the parse succeeded, so that the next call starts on the white space behind
  // this number.
  pos = e;
  *v = d;
  return true;
}

// The first number after `key` (and, with `sep`, after the first `sep` that follows the key).
bool NumberAfter(const std::string& text, const std::string& key, char sep, double* v,
                 size_t from = 0) {
  // The first occurrence at or after `from` decides; when no number follows it, later occurrences
  // are not tried.
  size_t p = text.find(key, from);
  if (p == std::string::npos) return false;
  p += key.size();
  // Text between the key and the separator, such as padding, is passed over. A zero `sep` means
  // the number follows the key directly, apart from white space.
  if (sep) {
    p = text.find(sep, p);
    if (p == std::string::npos) return false;
    ++p;
  }
  return NumberAt(text, p, v);
}

DLSPARAMETER Header(float temperature, double elapsed, float countrate, float refindex,
                    float visc, float angle, float wavelength) {
  // Value-initialised, so fields not set below are zero rather than indeterminate.
  DLSPARAMETER h{};
  h.Temperature = temperature;
  h.ElapsedSeconds = elapsed;
  h.CountRate = countrate;
  h.SolventRefractiveIndex = refindex;
  h.SolventViscosity = visc;
  h.ScatteringAngle = angle;
  h.Wavelength = wavelength;
  h.IsFieldACF = false;
  return h;
}

// The slash stays on the result, so a file name can be appended directly: "data/run.txt" gives
// "data/". A bare name gives an empty string, and the new file then has a relative name without a
// folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Only the folder of `outname` is used; its file name is dropped. For "data/run.txt" and k = 3 the
// result is "data/00003.dlsdat".
std::string MeasurementName(const std::string& outname, int k) {
  char n[32];
  std::snprintf(n, sizeof n, "%05d.dlsdat", k);
  return FolderOf(outname) + n;
}

DLSConvertedFile File(const std::string& name, const std::string& comment, const DLSPARAMETER& h) {
  DLSConvertedFile f;
  f.name = name;
  f.comment = comment;
  f.header = h;
  // Element 0 of both arrays is filler: the points are appended behind it and so count from 1,
  // which is how Checked walks them. Both arrays must always grow together.
  f.lag.assign(1, 0.0f);
  f.value.assign(1, 0.0f);
  return f;
}

// `n` pairs (lag, value) from `pos` on; false when the text ends first.
bool ReadPairs(const std::string& text, size_t pos, int n, std::vector<double>& lag,
               std::vector<double>& value) {
  // `pos` is a copy, so the caller's position stays at the first pair and a caller that needs the
  // text behind the pairs has to step over them itself. On false the arrays are only partly
  // filled.
  lag.assign(n, 0.0);
  value.assign(n, 0.0);
  for (int k = 0; k < n; ++k)
    if (!NumberAt(text, pos, &lag[k]) || !NumberAt(text, pos, &value[k])) return false;
  return true;
}

// The summary table of the multi-measurement exports: m = line ends counted from the third
// character after "SOS" up to the next `stop`, less one; then m rows of `cols` numbers read
// from just after "SOS". False when a marker or a number is missing.
bool SummaryTable(const std::string& text, char stop, int cols, int* m,
                  std::vector<std::vector<double>>& rows, size_t* after) {
  const size_t sos = text.find("SOS");
  if (sos == std::string::npos || sos + 3 > text.size()) return false;
  // The caller picks a `stop` character that first appears after the table, because its position
  // sets the number of rows.
  const size_t end = text.find(stop, sos + 3);
  if (end == std::string::npos) return false;
  // The line end right after "SOS" is counted too, hence the less one. "SOS", two rows and then
  // `stop` at the start of the next line make 3 line ends, so m = 2.
  const long lines = std::count(text.begin() + static_cast<long>(sos + 3),
                                text.begin() + static_cast<long>(end), '\n') - 1;
  // Checked before the count is narrowed to int and used to size `rows`.
  if (lines < 1 || lines > kMaxDLSChannels) return false;
  *m = static_cast<int>(lines);
  size_t pos = sos + 3;
  // The numbers are read as one stream of m * cols tokens; line ends count as plain white space
  // here, so only the count above ties rows to lines.
  rows.assign(*m, std::vector<double>(cols, 0.0));
  for (auto& row : rows)
    for (double& v : row)
      if (!NumberAt(text, pos, &v)) return false;
  *after = pos;
  return true;
}

}  // namespace

// Takes one point per line until a line does not start with two numbers. A refused number also
// just ends the loop, so this function can return 1 with the points before it; Checked in the
// public wrapper turns that into a failure. It should therefore be called only through the
// wrapper.
static int ConvertDynamicsV7Unchecked(const std::string& raw, const std::string& outname, float refindex,
                      float solviscosity, float wavelength, float scatangle, float temperature,
                      bool commas, std::vector<DLSConvertedFile>& out) {
  out.clear();
  if (raw.empty() || outname.empty()) return 0;
  std::string text = raw;
  // Numbers are split at white space, so "1.0,1.85" has to become two tokens first. `raw` is not
  // empty here, which makes begin() + 1 valid, and replacing character for character keeps the
  // line numbers right.
  if (commas) std::replace(text.begin() + 1, text.end(), ',', ' ');
  // Rows start on the line after the first "Coef", or on the second line.
  const size_t coef = text.find("Coef");
  // Without "Coef" the search starts at 0 and finds the end of the first line, which puts the rows
  // on the second.
  const size_t nl = text.find('\n', coef == std::string::npos ? 0 : coef);
  if (nl == std::string::npos) return 0;
  DLSConvertedFile f = File(outname, "", Header(temperature, 0, 1, refindex, solviscosity, scatangle,
                                                wavelength));
  size_t pos = nl + 1;
  // Rows beyond kMaxDLSChannels are left unread, and the conversion still succeeds with those
  // already taken.
  while (pos < text.size() && f.Points() < kMaxDLSChannels) {
    // A last line without a line end runs to the end of the text; `pos` then becomes size + 1 and
    // the loop stops.
    const size_t eol = std::min(text.find('\n', pos), text.size());
    const std::string line = text.substr(pos, eol - pos);
    size_t p = 0;
    double lag, g2;
    tLineBase = static_cast<int>(std::count(text.begin(), text.begin() + pos, '\n'));
    const bool row = NumberAt(line, p, &lag) && NumberAt(line, p, &g2);
    // Reset before the break below, as a base left behind would be added to the line numbers of
    // later reads on this thread that work on the whole text.
    tLineBase = 0;
    if (!row) break;  // an empty or other row
    // The lag is scaled by 1e-6, so 2.5 is stored as 2.5e-6, and a g2 of 1.85 is stored as 0.85.
    // Further numbers on the row are ignored.
    f.lag.push_back(static_cast<float>(lag * 1e-6));
    f.value.push_back(static_cast<float>(g2 - 1.0));
    pos = eol + 1;
  }
  if (f.Points() < 1) return 0;
  out.push_back(std::move(f));
  return 1;
}

// Finds each value by its label instead of by position. Viscosity is scaled by 0.01 and wavelength
// by 1e-9, so 0.89 cP becomes 0.0089 and 633 nm becomes 6.33e-7. The elapsed time in the header is
// fixed at 1.
static int ConvertPhotoCorUnchecked(const std::string& text, const std::string& outname,
                    std::vector<DLSConvertedFile>& out) {
  out.clear();
  if (text.empty() || outname.empty()) return 0;
  // The labels are matched letter for letter, "Scatteting" included, so changing one makes the
  // conversion return 0. Their order here sets the index in `v` that the code below uses; their
  // order in the file does not matter.
  const char* keys[] = {"Temperature, C", "Viscosity, cP", "Refractive index", "Laser wavelength, nm",
                        "Scatteting angle, deg", "Mean signal intensity, Hz", "Sample time, s",
                        "Number of channels"};
  double v[8];
  for (int k = 0; k < 8; ++k)
    if (!NumberAfter(text, keys[k], ':', &v[k])) return 0;
  const double nd = v[7];
  // The negated comparison also catches NaN, and the range is settled before the cast to int. A
  // fraction is cut off: 64.9 gives 64 channels.
  if (!(nd >= 1.0) || nd > kMaxDLSChannels) return 0;
  const int n = static_cast<int>(nd);
  // The wavelength in metres, as the other converters and the DLS evaluation have it.
  DLSConvertedFile f = File(outname, "", Header(static_cast<float>(v[0]), 1, static_cast<float>(v[5]),
                                                static_cast<float>(v[2]), static_cast<float>(v[1] * 0.01),
                                                static_cast<float>(v[4]), static_cast<float>(v[3] * 1e-9)));
  for (int k = 1; k <= n; ++k) {
    double arg, acf;
    // The closing bracket in the key keeps channel 1 from matching "ARG[10]". One missing channel
    // fails the whole conversion.
    if (!NumberAfter(text, plat::CFormat("ARG[%d] =", k), 0, &arg) ||
        !NumberAfter(text, plat::CFormat("ACF[%d] =", k), 0, &acf))
      return 0;
    // ARG is a multiple of the sample time: ARG 4 with a sample time of 1e-7 s gives a lag of 4e-7
    // s. ACF is stored as read, without subtracting 1.
    f.lag.push_back(static_cast<float>(arg * v[6]));
    f.value.push_back(static_cast<float>(acf));
  }
  out.push_back(std::move(f));
  return 1;
}

// Serves two inputs. With `g2m1` the values are stored as read and the lags scaled by 1e-6;
// otherwise the lags are scaled by `timeunit` and the values divided by the baseline count rate,
// less 1.
static bool Convert2colUnchecked(const std::string& text, const std::string& outname, bool g2m1, float timeunit,
                 float baselinecountrate, float temperature, float elapsedsecs, float countrate,
                 float refindex, float visc, float scatangle, float wavelength,
                 std::vector<DLSConvertedFile>& out) {
  out.clear();
  if (outname.empty()) return false;
  // Written as a negation so that a NaN baseline is turned away as well as zero and negative ones.
  if (!g2m1 && !(baselinecountrate > 0.0f)) return false;  // no baseline to normalise by
  std::vector<std::pair<double, double>> rows;
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  // The row limit is a hundred times that of the other converters; rows beyond it are left unread.
  while (std::getline(lines, line) && rows.size() < static_cast<size_t>(kMaxDLSChannels) * 100) {
    size_t p = 0;
    double a, b;
    // The base is the number of lines before this one, so it takes the old value of the counter.
    // Blank lines and captions have to count too, which is why this stands ahead of the row test.
    tLineBase = lineNo++;
    // Captions before the rows are passed over; a line after them that is not a row (a caption,
    // with or without numbers among its words) starts another block (an instrument's count-rate
    // history), which is not part of the correlation.
    if (NumberAt(line, p, &a) && NumberAt(line, p, &b)) {
      rows.emplace_back(a, b);
      continue;
    }
    // Blank lines between rows are passed over. A line holding a single number is not a row
    // either, so it ends the block. A refused number ahead of the first row does not stop the
    // loop, but Checked discards the result afterwards.
    if (!rows.empty() && line.find_first_not_of(" \t\r") != std::string::npos) break;
  }
  tLineBase = 0;
  if (rows.empty()) return false;
  for (auto& [lag, value] : rows) {
    // The bindings are references, so the rows are converted in place. Without `g2m1`, a value of
    // 300 over a baseline of 200 becomes 300 / 200 - 1 = 0.5.
    lag *= g2m1 ? 1e-6 : timeunit;
    if (!g2m1) value = value / baselinecountrate - 1.0;
  }
  // Pairs compare by lag first and then by value, so rows with equal lags end up in order of
  // value. With `g2m1` the file's order is kept.
  if (!g2m1) std::stable_sort(rows.begin(), rows.end());
  // Elapsed time is cut to whole seconds: 12.7 is stored as 12.
  DLSConvertedFile f = File(outname, "", Header(temperature, std::trunc(elapsedsecs), countrate,
                                                refindex, visc, scatangle, wavelength));
  for (const auto& [lag, value] : rows) {
    f.lag.push_back(static_cast<float>(lag));
    f.value.push_back(static_cast<float>(value));
  }
  out.push_back(std::move(f));
  return true;
}

// Reads a header of plain numbers by position, then the (lag, value) pairs, then, for the newer
// layout, the text lines that make up the comment. All header tokens must be numbers, even those
// not used.
static int ConvertBrookhavenUnchecked(const std::string& text, const std::string& outname, bool dos,
                      std::vector<DLSConvertedFile>& out) {
  out.clear();
  if (text.empty() || outname.empty()) return 0;
  // Tokens 1..37 of the header (1..23 for the older layout) with their positions.
  const int nhead = dos ? 23 : 37;
  // One element more than needed, so that the index equals the token number; element 0 stays
  // unused. Token 23, the baseline, is read in both layouts.
  std::vector<double> tok(nhead + 1, 0.0);
  size_t pos = 0;
  for (int k = 1; k <= nhead; ++k) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= text.size()) return 0;
    const size_t end = std::min(text.find_first_of(" \t\r\n", pos), text.size());
    // NumberAt gets a copy, since `pos` is still needed to find the line and the token for the
    // message when the read fails.
    size_t p = pos;
    if (!NumberAt(text, p, &tok[k])) {
      // NumberAt reports a malformed number itself but stays silent on a token that does not start
      // like one. Only that second case is reported here, so the first report is not overwritten.
      if (!CurrentFileReport().refused)
        RefuseFile(1 + static_cast<int>(std::count(text.begin(), text.begin() + pos, '\n')),
                   DescribeNumberFault(NumberFault::Malformed, "header",
                                       std::string_view(text).substr(pos, end - pos)));
      return 0;
    }
    pos = end;
  }
  // The channel count is the sum of two blocks, 128 and 64 giving 192; the older layout has only
  // the first.
  const double n1 = std::floor(tok[7]), n2 = dos ? 0.0 : std::floor(tok[21]);
  const double nd = n1 + n2;
  const double baseline = tok[23];
  // The negated form rejects NaN counts too. The baseline is a divisor below, so zero must not get
  // through.
  if (!(n1 >= 0.0 && n2 >= 0.0 && nd >= 1.0 && nd <= kMaxDLSChannels) || !(baseline != 0.0) ||
      !std::isfinite(baseline))
    return 0;
  const int n = static_cast<int>(nd);
  std::vector<double> lag, value;
  // This call leaves `pos` at the first pair, and the loop below then moves it over the same 2 * n
  // numbers. That loop needs no check of its own, as those numbers have just been read
  // successfully.
  if (!ReadPairs(text, pos, n, lag, value)) return 0;
  // Advance past the pairs to find the lines after them.
  for (int k = 0; k < 2 * n; ++k) {
    double d;
    NumberAt(text, pos, &d);
  }
  std::string comment;
  if (!dos) {
    std::vector<std::string> lines;
    size_t p = pos;
    // The first piece is what remains of the last pair's line, which is why the comment starts
    // from lines[1].
    for (int k = 0; k < 5 && p <= text.size(); ++k) {
      const size_t eol = std::min(text.find('\n', p), text.size());
      lines.push_back(text.substr(p, eol - p));
      p = eol + 1;
    }
    // Pads a file that ends early with empty lines, so that indexes 1 to 4 below are valid.
    lines.resize(5);
    for (auto& l : lines)
      if (!l.empty() && l.back() == '\r') l.pop_back();
    comment = "sample: " + lines[1] + ", operator: " + lines[2] + ", " + lines[3] + ", " + lines[4];
  }
  // The temperature is converted from kelvin to Celsius, 298.15 becoming 25. Token 12 is scaled by
  // 0.01 and token 10 by 1e-9, the factors ConvertPhotoCorUnchecked uses for viscosity and
  // wavelength.
  DLSConvertedFile f = File(outname, comment,
                            Header(static_cast<float>(tok[11] - 273.15), 0, static_cast<float>(tok[2]),
                                   static_cast<float>(tok[14]), static_cast<float>(tok[12] * 0.01),
                                   static_cast<float>(tok[9]), static_cast<float>(tok[10] * 1e-9)));
  for (int k = 0; k < n; ++k) {
    f.lag.push_back(static_cast<float>(lag[k] * 1e-6));
    // A value of 1500 with a baseline of 1000 is stored as 0.5.
    f.value.push_back(static_cast<float>(value[k] / baseline - 1.0));
  }
  out.push_back(std::move(f));
  return 1;
}

namespace {

// The n pairs of measurement k of the V4 and summary exports: 26 characters after the end of its
// "Measurement number k" marker. False when the marker or the data are missing.
bool MeasurementPairs(const std::string& text, int k, int n, std::vector<double>& lag,
                      std::vector<double>& value) {
  const std::string marker = plat::CFormat("Measurement number %d", k);
  size_t p = 0;
  while ((p = text.find(marker, p)) != std::string::npos) {
    const size_t end = p + marker.size();
    // A digit right after the marker means a longer number: looking for 1 also finds the start of
    // "Measurement number 12", which is skipped.
    if (end >= text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))) {
      // The first true match decides: if its data are short or unreadable, the search does not go
      // on to a later marker.
      return end + 26 <= text.size() && ReadPairs(text, end + 26, n, lag, value);
    }
    p = end;
  }
  return false;
}

// Counts occurrences that do not overlap. `what` must not be empty, since the search would then
// never advance.
int CountOccurrences(const std::string& text, const std::string& what) {
  int m = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++m;
  return m;
}

// Subtracts 1 from each g2 and leaves the lags unscaled. `g2` must be at least as long as `lag`.
void AddPoints(DLSConvertedFile& f, const std::vector<double>& lag, const std::vector<double>& g2) {
  for (size_t i = 0; i < lag.size(); ++i) {
    f.lag.push_back(static_cast<float>(lag[i]));
    f.value.push_back(static_cast<float>(g2[i] - 1.0));
  }
}

}  // namespace

// Writes one curve per measurement plus their average, so `out` holds m + 1 files. Refractive
// index, viscosity, wavelength, angle and temperature come from the caller, not from the text.
static bool ConvertDynamicsV4Unchecked(const std::string& text, const std::string& inname,
                       const std::string& outname, float refindex, float solviscosity,
                       float wavelength, float scatangle, float temperature, int nchannels,
                       std::vector<DLSConvertedFile>& out) {
  out.clear();
  if (text.empty() || outname.empty() || nchannels < 1 || nchannels > kMaxDLSChannels) return false;
  // The count doubles as the highest number looked up, so measurements must be numbered 1 to m
  // without gaps: with 1, 2 and 4 the count is 3 and the lookup of 3 fails.
  const int m = CountOccurrences(text, "Measurement number ");
  if (m < 1) return false;
  std::vector<double> sum(nchannels, 0.0), lag0;
  for (int k = 1; k <= m; ++k) {
    std::vector<double> lag, g2;
    if (!MeasurementPairs(text, k, nchannels, lag, g2)) {
      // All or nothing: the curves already collected are dropped when one measurement cannot be
      // read.
      out.clear();
      return false;
    }
    // The elapsed-seconds field carries the measurement number k here, and the average below gets
    // 0.
    DLSConvertedFile f = File(MeasurementName(outname, k), inname,
                              Header(temperature, k, 1, refindex, solviscosity, scatangle, wavelength));
    AddPoints(f, lag, g2);
    out.push_back(std::move(f));
    for (int i = 0; i < nchannels; ++i) sum[i] += g2[i];
    // The average curve takes its lags from the first measurement; those of the others are not
    // compared with it.
    if (k == 1) lag0 = lag;
  }
  // The mean is taken over g2 itself and AddPoints subtracts 1 afterwards: 1.8 and 1.6 average to
  // 1.7, stored as 0.7.
  for (double& s : sum) s /= m;
  DLSConvertedFile avg = File(FolderOf(outname) + "average.dlsdat", inname,
                              Header(temperature, 0, 1, refindex, solviscosity, scatangle, wavelength));
  AddPoints(avg, lag0, sum);
  out.push_back(std::move(avg));
  return true;
}

// Joins two parts of the export: row k of the summary table supplies the header values of
// measurement k, and the "Measurement number k" block supplies its points. Unlike
// ConvertDynamicsV4Unchecked it adds no average.
static int ConvertDLSFilesUnchecked(const std::string& text, const std::string& inname, const std::string& outname,
                    float refindex, float solviscosity, int nchannels, float scatangle,
                    float wavelength, std::vector<DLSConvertedFile>& out) {
  out.clear();
  if (text.empty() || outname.empty() || nchannels < 1 || nchannels > kMaxDLSChannels) return 0;
  int m = 0;
  std::vector<std::vector<double>> rows;
  size_t after = 0;
  // The table is followed by the measurement blocks, so the "M" of the first marker ends it.
  if (!SummaryTable(text, 'M', 17, &m, rows, &after)) return 0;
  for (int k = 1; k <= m; ++k) {
    std::vector<double> lag, g2;
    if (!MeasurementPairs(text, k, nchannels, lag, g2)) {
      out.clear();
      return 0;
    }
    // Measurements count from 1 and rows from 0. Columns 13, 1 and 14, also counted from 0, are
    // used as temperature, elapsed seconds and count rate.
    const auto& r = rows[k - 1];
    DLSConvertedFile f =
        File(MeasurementName(outname, k), inname,
             Header(static_cast<float>(r[13]), r[1], static_cast<float>(r[14]), refindex, solviscosity,
                    scatangle, wavelength));
    AddPoints(f, lag, g2);
    out.push_back(std::move(f));
  }
  return m;
}

// Reads all curves from a single table with one column per measurement and a last column for the
// average. The average is always produced, the single measurements only with `bwithtimecourse`.
static int ConvertDLSFiles2638Unchecked(const std::string& text, const std::string& inname,
                        const std::string& outname, float refindex, float solviscosity,
                        int nchannels, bool bwithtimecourse, std::vector<DLSConvertedFile>& out) {
  out.clear();
  if (text.empty() || outname.empty() || nchannels < 1 || nchannels > kMaxDLSChannels) return 0;
  double wl = 0, angle = 0;
  // The keys include the spaces and the equals sign, so the padding has to match the export
  // exactly.
  if (!NumberAfter(text, "Laser Wavelength (A)   =", 0, &wl) ||
      !NumberAfter(text, "Scattering Angle (deg) =", 0, &angle))
    return 0;
  int m = 0;
  std::vector<std::vector<double>> rows;
  size_t after = 0;
  if (!SummaryTable(text, '-', 11, &m, rows, &after)) return 0;
  const size_t coef = text.find("Coefficients (Ave)");
  if (coef == std::string::npos) return 0;
  size_t pos = coef + std::strlen("Coefficients (Ave)");
  std::vector<double> lag(nchannels);
  std::vector<std::vector<double>> g2(m + 1, std::vector<double>(nchannels));  // [m] = average
  // Each channel takes m + 2 numbers: the lag, m values and the average. With 3 measurements that
  // is 5 numbers per channel.
  for (int i = 0; i < nchannels; ++i) {
    if (!NumberAt(text, pos, &lag[i])) return 0;
    for (int k = 0; k <= m; ++k)
      if (!NumberAt(text, pos, &g2[k][i])) return 0;
  }
  // The file gives angstroms: 6328 becomes 6.328e-7 m.
  const float wavelength = static_cast<float>(wl * 1e-10);
  const float ang = static_cast<float>(angle);
  double tsum = 0, timesum = 0, csum = 0;
  for (int k = 1; k <= m; ++k) {
    const auto& r = rows[k - 1];
    tsum += r[7];
    timesum += r[1];
    csum += r[8];
    // Skips only the single file. The sums above must come first, as the average's header needs
    // them in either case.
    if (!bwithtimecourse) continue;
    DLSConvertedFile f = File(MeasurementName(outname, k), inname,
                              Header(static_cast<float>(r[7]), r[1], static_cast<float>(r[8]), refindex,
                                     solviscosity, ang, wavelength));
    AddPoints(f, lag, g2[k - 1]);
    out.push_back(std::move(f));
  }
  DLSConvertedFile avg =
      File(FolderOf(outname) + "average.dlsdat", inname,
           Header(static_cast<float>(tsum / m), std::trunc(timesum / m), static_cast<float>(csum / m),
                  refindex, solviscosity, ang, wavelength));
  // The averaged curve is the file's own last column, not a mean computed here; only its header
  // values are means.
  AddPoints(avg, lag, g2[m]);
  out.push_back(std::move(avg));
  // The result is the number of measurements, even when `out` holds just the average.
  return m;
}

namespace {

bool Finite(float v) { return std::isfinite(v); }

// Numbers that overflowed single precision (or a baseline near 0) refuse the export.
template <typename R>
R Checked(R result, std::vector<DLSConvertedFile>& out) {
  // A refusal is recorded in the file report and need not show in `result`, so it is looked at
  // first. `R{}` is 0 or false, and `out` is emptied with it so that no partial curves remain.
  if (CurrentFileReport().refused) {
    out.clear();
    return R{};
  }
  for (const DLSConvertedFile& f : out) {
    const DLSPARAMETER& h = f.header;
    bool ok = Finite(h.Temperature) && Finite(h.CountRate) && Finite(h.SolventRefractiveIndex) &&
              Finite(h.SolventViscosity) && Finite(h.ScatteringAngle) && Finite(h.Wavelength) &&
              std::isfinite(h.ElapsedSeconds);
    // Starts at 1 because element 0 is filler. A double too large for float would show up here as
    // infinity.
    for (int i = 1; ok && i <= f.Points(); ++i) ok = Finite(f.lag[i]) && Finite(f.value[i]);
    if (!ok) {
      out.clear();
      return R{};
    }
  }
  return result;
}

}  // namespace

int ConvertDynamicsV7(const std::string& text, const std::string& outname, float refindex,
                      float solviscosity, float wavelength, float scatangle, float temperature,
                      bool commas, std::vector<DLSConvertedFile>& out) {
  // The report must be cleared first, or a refusal left by an earlier file would fail this one.
  // The conversion is an argument of Checked, so it has finished, and `out` is filled, before
  // Checked looks at either.
  ClearFileReport();
  return Checked(ConvertDynamicsV7Unchecked(text, outname, refindex, solviscosity, wavelength,
                                            scatangle, temperature, commas, out), out);
}
int ConvertPhotoCor(const std::string& text, const std::string& outname,
                    std::vector<DLSConvertedFile>& out) {
  ClearFileReport();
  return Checked(ConvertPhotoCorUnchecked(text, outname, out), out);
}
bool Convert2col(const std::string& text, const std::string& outname, bool g2m1, float timeunit,
                 float baselinecountrate, float temperature, float elapsedsecs, float countrate,
                 float refindex, float visc, float scatangle, float wavelength,
                 std::vector<DLSConvertedFile>& out) {
  ClearFileReport();
  return Checked(Convert2colUnchecked(text, outname, g2m1, timeunit, baselinecountrate, temperature,
                                      elapsedsecs, countrate, refindex, visc, scatangle, wavelength,
                                      out), out);
}
int ConvertBrookhaven(const std::string& text, const std::string& outname, bool dos,
                      std::vector<DLSConvertedFile>& out) {
  ClearFileReport();
  // Checked leaves the report as it is, so the line and reason of a refused header can still be
  // read after this returns.
  return Checked(ConvertBrookhavenUnchecked(text, outname, dos, out), out);
}
bool ConvertDynamicsV4(const std::string& text, const std::string& inname,
                       const std::string& outname, float refindex, float solviscosity,
                       float wavelength, float scatangle, float temperature, int nchannels,
                       std::vector<DLSConvertedFile>& out) {
  ClearFileReport();
  return Checked(ConvertDynamicsV4Unchecked(text, inname, outname, refindex, solviscosity, wavelength,
                                            scatangle, temperature, nchannels, out), out);
}
int ConvertDLSFiles(const std::string& text, const std::string& inname, const std::string& outname,
                    float refindex, float solviscosity, int nchannels, float scatangle,
                    float wavelength, std::vector<DLSConvertedFile>& out) {
  ClearFileReport();
  return Checked(ConvertDLSFilesUnchecked(text, inname, outname, refindex, solviscosity, nchannels,
                                          scatangle, wavelength, out), out);
}
int ConvertDLSFiles2638(const std::string& text, const std::string& inname,
                        const std::string& outname, float refindex, float solviscosity,
                        int nchannels, bool bwithtimecourse, std::vector<DLSConvertedFile>& out) {
  ClearFileReport();
  return Checked(ConvertDLSFiles2638Unchecked(text, inname, outname, refindex, solviscosity,
                                              nchannels, bwithtimecourse, out), out);
}

bool WriteConvertedDLSFiles(const std::vector<DLSConvertedFile>& files) {
  // The two flags are globals that are changed around the saving; this one gets its former value
  // back at the end.
  const bool keepField = bSaveFieldToIntensity;
  bDontLog = true;
  bSaveFieldToIntensity = false;
  bool ok = true;
  for (const DLSConvertedFile& f : files) {
    // The save call is handed non-const pointers, so it works on copies and the caller's curves
    // stay untouched. The filler element goes along, while the length passed is the number of
    // points.
    std::vector<float> lag = f.lag, value = f.value;
    if (!SaveCurveInDLSFormat(f.name.c_str(), f.Points(), lag.data(), value.data(), f.comment.c_str(),
                              &f.header))
      ok = false;
  }
  bDontLog = false;
  bSaveFieldToIntensity = keepField;
  return ok;
}

}  // namespace datafiles

namespace {

using datafiles::DLSConvertedFile;

// Reads the whole input; false for a missing name, an unreadable or empty file.
bool ReadInput(const char* in, const char* out, std::string& text) {
  // The output name is checked before any reading, because the converters build their file names
  // from it.
  if (!in || !*in || !out || !*out) return false;
  return plat::ReadTextFile(in, text) && !text.empty();
}

// Passes on the converter's result unchanged, so callers learn whether the conversion worked, not
// whether the files were written. On 0 or false nothing is written.
template <typename R>
R WriteIf(R result, const std::vector<DLSConvertedFile>& files) {
  if (result && !files.empty()) datafiles::WriteConvertedDLSFiles(files);
  return result;
}

}  // namespace

int MakeDLSFilesDynamicsV7(const char* InFileName, const char* OutFileName, float refindex,
                           float solviscosity, float wavelength, float scatangle, float temperature) {
  std::string text;
  if (!ReadInput(InFileName, OutFileName, text)) return 0;
  std::vector<DLSConvertedFile> files;
  // `files` is filled while the first argument is evaluated. WriteIf takes it by reference and
  // therefore sees the finished curves.
  return WriteIf(datafiles::ConvertDynamicsV7(text, OutFileName, refindex, solviscosity, wavelength,
                                              scatangle, temperature, true, files),
                 files);
}

// Same converter as for V7, but commas are left alone, so the columns must be separated by white
// space.
int MakeDLSFilesDynamicsV6(const char* InFileName, const char* OutFileName, float refindex,
                           float solviscosity, float wavelength, float scatangle, float temperature) {
  std::string text;
  if (!ReadInput(InFileName, OutFileName, text)) return 0;
  std::vector<DLSConvertedFile> files;
  return WriteIf(datafiles::ConvertDynamicsV7(text, OutFileName, refindex, solviscosity, wavelength,
                                              scatangle, temperature, false, files),
                 files);
}

int MakeDLSFilesPhotoCor(const char* InFileName, const char* OutFileName) {
  std::string text;
  if (!ReadInput(InFileName, OutFileName, text)) return 0;
  std::vector<DLSConvertedFile> files;
  return WriteIf(datafiles::ConvertPhotoCor(text, OutFileName, files), files);
}

bool Make2colDLSFile(const char* InFileName, const char* OutFileName, float timeunit,
                     float baselinecountrate, float temperature, float elapsedsecs, float countrate,
                     float refindex, float visc, float scatangle, float wavelength) {
  std::string text;
  if (!ReadInput(InFileName, OutFileName, text)) return false;
  std::vector<DLSConvertedFile> files;
  return WriteIf(datafiles::Convert2col(text, OutFileName, false, timeunit, baselinecountrate,
                                        temperature, elapsedsecs, countrate, refindex, visc,
                                        scatangle, wavelength, files),
                 files);
}

bool Make2colDLSFileg2m1(const char* InFileName, const char* OutFileName, float temperature,
                         float elapsedsecs, float countrate, float refindex, float visc,
                         float scatangle, float wavelength) {
  std::string text;
  if (!ReadInput(InFileName, OutFileName, text)) return false;
  std::vector<DLSConvertedFile> files;
  // The two 1.0f stand for time unit and baseline, which are not used when `g2m1` is true.
  return WriteIf(datafiles::Convert2col(text, OutFileName, true, 1.0f, 1.0f, temperature, elapsedsecs,
                                        countrate, refindex, visc, scatangle, wavelength, files),
                 files);
}

int MakeBrookhavenFile(const char* InFileName, const char* OutFileName) {
  std::string text;
  if (!ReadInput(InFileName, OutFileName, text)) return 0;
  std::vector<DLSConvertedFile> files;
  return WriteIf(datafiles::ConvertBrookhaven(text, OutFileName, false, files), files);
}

int MakeBrookhavenFileDOS(const char* InFileName, const char* OutFileName) {
  std::string text;
  if (!ReadInput(InFileName, OutFileName, text)) return 0;
  std::vector<DLSConvertedFile> files;
  return WriteIf(datafiles::ConvertBrookhaven(text, OutFileName, true, files), files);
}

bool MakeDLSFilesDynamicsV4(const char* infilename, const char* outfilename, float refindex,
                            float solviscosity, float wavelength, float scatangle,
                            float temperature, int nchannels) {
  std::string text;
  if (!ReadInput(infilename, outfilename, text)) return false;
  std::vector<DLSConvertedFile> files;
  // The input name is passed on as well, as it becomes the comment of each file written.
  return WriteIf(datafiles::ConvertDynamicsV4(text, infilename, outfilename, refindex, solviscosity,
                                              wavelength, scatangle, temperature, nchannels, files),
                 files);
}

// The unnamed third parameter is accepted and ignored; the output folder comes from `outfilename`.
int MakeDLSFiles(const char* infilename, const char* outfilename, const char*, float refindex,
                 float solviscosity, int nchannels, float scatangle, float wavelength) {
  std::string text;
  if (!ReadInput(infilename, outfilename, text)) return 0;
  std::vector<DLSConvertedFile> files;
  return WriteIf(datafiles::ConvertDLSFiles(text, infilename, outfilename, refindex, solviscosity,
                                            nchannels, scatangle, wavelength, files),
                 files);
}

int MakeDLSFiles2638(const char* infilename, const char* outfilename, const char*, float refindex,
                     float solviscosity, int nchannels, bool bwithtimecourse) {
  std::string text;
  if (!ReadInput(infilename, outfilename, text)) return 0;
  std::vector<DLSConvertedFile> files;
  // A non-zero result counts the measurements in the export, not the files: with 10 measurements
  // and no time course it is 10, while only average.dlsdat is written.
  return WriteIf(datafiles::ConvertDLSFiles2638(text, infilename, outfilename, refindex, solviscosity,
                                                nchannels, bwithtimecourse, files),
                 files);
}
