#include "datafiles/xladat.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <vector>

#include "datafiles/textscan.h"
#include "kit/filenumbers.h"
#include "kit/wincurve.h"
#include "kit/nrutil.h"
#include "kit/physdomain.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"

bool bIsAbsorbanceData = false;
bool bIsInterferenceData = false;
bool bIsIntensityData = false;
bool bIsFluorescenceData = false;
bool bDontLoadSpikes = true;
float SPIKE = 0.4f;
float FLUORESCENCESPIKE = 100.0f;
float TMPSPIKE = 0.4f;
bool bSetnCols = false;
int iConstrainNCols = 2;

namespace {

constexpr const char* kScanLetters = "RWIPFV";
constexpr const char* kCommentExtra = "[] _-#/\\:,.";
// (60/2π)²: ω²t in rad²/s to rpm²·s.
constexpr double kRad2ToRpm2 = 91.189065278104;

enum class RowForm { FixedColumns, ThreeKept, TwoValues, ThreeDropThird };

struct Row {
  double r = 0, a = 0, n = 0;
  int line = 0;  // line of the row in the file
};

void ClearParams(XLAPARAMETER* p) { *p = XLAPARAMETER{}; }

// Reads a number starting six characters before the meniscus marker (0 when none). A number
// that is not finite or beyond a radius refuses the file.
bool ReadMeniscus(const std::string& text, float* meniscus) {
  *meniscus = 0.0f;
  size_t pos = text.find(" - meniscus");
  if (pos == std::string::npos) return true;
  size_t start = pos >= 6 ? pos - 6 : 0;
  std::string s = text.substr(start, pos - start);
  double v = plat::CAtof(s.c_str());
  if (CheckFileRange(v, -kMaxCellRadius, kMaxCellRadius) != NumberFault::None) {
    int line = 1;
    for (size_t i = 0; i < pos; ++i)
      if (text[i] == '\n') ++line;
    return RefuseFile(line, DescribeNumberFault(NumberFault::OutOfRange, "meniscus", s, -kMaxCellRadius,
                                                kMaxCellRadius));
  }
  *meniscus = static_cast<float>(v);
  return true;
}

// Rotor acceleration from rest at a constant rate: t_acc = 1.5 (rpm² t − ω²t_rpm) / rpm².
void EstimateAcceleration(XLAPARAMETER* p) {
  double rpm2 = static_cast<double>(p->Omega) * p->Omega;
  if (rpm2 <= 0.0) {
    // No rotor speed in the header: no acceleration phase can be estimated.
    p->AccelerationTime = 0.0;
    p->Accelerationdwdt = 1000000.0;
    return;
  }
  double w2t = p->OmegaSquareT * kRad2ToRpm2;
  p->AccelerationTime = (1.0 / rpm2) * 1.5 * (rpm2 * p->RealTime - w2t);
  if (p->AccelerationTime > 0.0)
    p->Accelerationdwdt = p->Omega / p->AccelerationTime;
  else
    p->Accelerationdwdt = 1000000.0;
}

// Voltage, gain and range from the comment line of a fluorescence scan.
bool ReadFluorescenceSettings(XLAPARAMETER* p) {
  p->isfluorescence = true;
  p->bTimeCorrectionOK = true;
  const char* c = p->commentline;
  if (const char* v = std::strstr(c, "Voltage: ")) {
    const double x = plat::CAtof(v + 9);
    if (CheckFileFloat(x) != NumberFault::None)
      return RefuseFile(1, DescribeNumberFault(NumberFault::NotFinite, "voltage", v + 9));
    p->voltage = static_cast<float>(x);
  }
  const struct {
    const char* key;
    int* dest;
    const char* name;
  } ints[] = {{"Gain: ", &p->gain, "gain"}, {"Range: ", &p->range, "range"}};
  for (const auto& k : ints) {
    const char* g = std::strstr(c, k.key);
    if (!g) continue;
    const char* text = g + std::strlen(k.key);
    const long x = plat::CAtol(text);
    if (x < -1000000 || x > 1000000)
      return RefuseFile(1, DescribeNumberFault(NumberFault::OutOfRange, k.name, text));
    *k.dest = static_cast<int>(x);
  }
  return true;
}

// The seven numbers of the parameter line after the letter, each checked against what its
// field holds: the integers must fit, the times and speeds must be finite and not negative.
bool ReadHeaderFields(datafiles::TokenStream& ts, XLAPARAMETER* p) {
  struct Field {
    const char* name;
    double lo, hi;
  };
  static const Field fields[7] = {
      {"cell", 0, 99},
      {"temperature", -273.15, 1000},
      {"rotor speed", 0, kMaxRotorSpeed},  // the rotor speeds a run takes
      {"elapsed time", 0, kMaxScanSeconds},  // seconds since the rotor started
      {"omega square t", 0, 1e30},
      {"wavelength", -1e6, 1e6},
      {"number of averages", 0, 1e8},
  };
  double f[7] = {0};
  for (int k = 0; k < 7; ++k) {
    if (!ts.Next(&f[k], fields[k].name)) {
      if (ts.Refused()) return false;
      return RefuseFile(ts.Line(), std::string("parameter line: ") + fields[k].name + " missing");
    }
    if (CheckFileRange(f[k], fields[k].lo, fields[k].hi) != NumberFault::None) {
      char tok[40];
      std::snprintf(tok, sizeof tok, "%g", f[k]);
      return RefuseFile(ts.Line(), DescribeNumberFault(NumberFault::OutOfRange, fields[k].name, tok,
                                                       fields[k].lo, fields[k].hi));
    }
  }
  p->cell = static_cast<int>(f[0]);
  p->Temperature = static_cast<float>(f[1]);
  p->Omega = static_cast<float>(f[2]);
  p->ElapsedSeconds = f[3];
  p->OmegaSquareT = f[4];
  p->Wavelength = static_cast<float>(f[5]);
  p->nAverages = static_cast<int>(f[6]);
  return true;
}

// A row of radius (or wavelength) 0: the instrument's padding after a scan's rows.
bool IsPaddingRow(const datafiles::NumberRow& row) { return row.values[0] == 0.0; }

// A scan holds nothing after its rows, so a line that is not a row ends them only as a caption
// (words only) after which the scan does not go on: a line that starts with a word but holds a
// number ("abc 6.06 0.05 0") is a row whose first field was damaged, and so is a caption after
// which the radii go on rising (a wavelength scan's rows have no order to go on by).
bool EndsScan(const std::string& text, const std::vector<datafiles::NumberRow>& table,
              const datafiles::RowsEnd& end, bool radial) {
  if (!end.caption) return RefuseFile(end.line, end.refusal);
  if (!radial || table.empty() || IsPaddingRow(table.back())) return true;
  datafiles::NumberRow next;
  if (!datafiles::FirstRowAfter(text, end, next) || next.values.size() < 2 ||
      !(next.values[0] >= table.back().values[0] && next.values[0] <= kMaxCellRadius))
    return true;
  return datafiles::RefuseRowsGoOn(end, "the scan", next.line);
}

// Radii of a radial scan: finite, inside a cell and not decreasing. Rows of radius 0 at the
// end are the instrument's padding and are left to the row form's rules.
bool CheckRadii(const std::vector<Row>& rows) {
  size_t end = rows.size();
  while (end > 0 && rows[end - 1].r == 0.0) --end;
  for (size_t i = 0; i < end; ++i) {
    const Row& row = rows[i];
    char buf[120];
    if (!(row.r > 0.0 && row.r <= kMaxCellRadius)) {
      std::snprintf(buf, sizeof buf, "radius %g cm is outside a cell (0 to %g cm)", row.r,
                    kMaxCellRadius);
      return RefuseFile(row.line, buf);
    }
    if (i > 0 && row.r < rows[i - 1].r) {
      std::snprintf(buf, sizeof buf, "radius %g cm is smaller than the radius before it (%g cm)",
                    row.r, rows[i - 1].r);
      return RefuseFile(row.line, buf);
    }
  }
  return true;
}

// Wavelengths of a wavelength scan: above 0 and at most 1e5 nm, but for the padding rows of 0
// at the end.
bool CheckWavelengths(const std::vector<Row>& rows) {
  size_t end = rows.size();
  while (end > 0 && rows[end - 1].r == 0.0) --end;
  for (size_t i = 0; i < end; ++i) {
    const std::string why = PhysDomainFault(PhysDomain::ScanWavelength, "wavelength (nm)", rows[i].r);
    if (!why.empty()) return RefuseFile(rows[i].line, why);
  }
  return true;
}

RowForm ChooseRowForm(const XLAPARAMETER& p, bool thirdColumnWanted, int* nvalues) {
  if (bSetnCols) {
    *nvalues = iConstrainNCols < 2 ? 2 : iConstrainNCols;
    return RowForm::FixedColumns;
  }
  if ((p.nAverages >= 2 && thirdColumnWanted && !bIsInterferenceData) || bIsIntensityData ||
      bIsFluorescenceData) {
    *nvalues = 3;
    return RowForm::ThreeKept;
  }
  if (bIsInterferenceData) {
    *nvalues = 2;
    return RowForm::TwoValues;
  }
  *nvalues = 3;
  return RowForm::ThreeDropThird;
}

// The name in a refusal of the values after the first column of a scan, all signals of its
// optics (ScanSignalDomain): absorbance (and its deviation), fringes, or a detector's counts.
const char* SignalName(char letter) {
  switch (letter) {
    case 'P': return "signal (fringes)";
    case 'I':
    case 'V': return "signal (intensity)";
    case 'F': return "signal (fluorescence)";
    default: return "signal (absorbance)";
  }
}

// Reads up to `nrows` complete rows; merges close radii and drops single spikes. Every value
// after the first column is refused at its line beyond the bounds of a signal, named `signal`.
std::vector<Row> ReadRows(datafiles::TokenStream& ts, int nrows, int nvalues, float resolution,
                          bool spikeFilter, const char* signal, PhysDomain domain) {
  std::vector<Row> slots;  // 0-based: slot k-1 holds row k
  slots.reserve(nrows > 0 ? nrows : 0);
  double groupFirstR = 0.0;
  int groupCount = 0;
  Row lastRead{};
  int repeated = 0, spikes = 0;
  constexpr int kSpikesNamed = 3;
  constexpr std::size_t kSpikeRows = 3;
  for (int read = 0; read < nrows; ++read) {
    double v[64] = {0};
    int want = nvalues < 64 ? nvalues : 64;
    bool complete = true;
    int line = 0;
    for (int j = 0; j < nvalues; ++j) {
      double x;
      if (!ts.Next(&x, j == 0 ? "radius" : j == 1 ? "signal" : "third column")) {
        complete = false;
        break;
      }
      if (j == 0) line = ts.Line();
      if (j > 0) {
        const std::string why = PhysDomainFault(domain, signal, x);
        if (!why.empty()) {
          RefuseFile(ts.Line(), why);
          return {};
        }
      }
      if (j < want) v[j] = x;
    }
    if (ts.Refused()) return {};
    if (!complete) break;  // never invent a row beyond the data
    Row row{v[0], v[1], nvalues >= 3 ? v[2] : 0.0, line};
    // A row that repeats the row before it (a line copied twice) is one point, not two; the
    // padding rows of radius 0 at the end repeat each other and stay for the row form's rules.
    if (read > 0 && row.r != 0.0 && row.r == lastRead.r && row.a == lastRead.a &&
        row.n == lastRead.n) {
      if (++repeated == 1)
        WarnFile(line, "the row repeats the row of line " + std::to_string(lastRead.line) +
                           ": taken once");
      continue;
    }
    lastRead = row;
    slots.push_back(row);
    size_t k = slots.size();  // 1-based slot of this row
    if (resolution > 0.0f && k >= 2) {
      if (row.r < groupFirstR + resolution) {
        Row& prev = slots[k - 2];
        double m = groupCount;
        prev.r = (m * prev.r + row.r) / (m + 1);
        prev.a = (m * prev.a + row.a) / (m + 1);
        prev.n = (m * prev.n + row.n) / (m + 1);
        ++groupCount;
        slots.pop_back();
        continue;
      }
      groupFirstR = row.r;
      groupCount = 1;
    } else if (k == 1) {
      groupFirstR = row.r;
      groupCount = 1;
    }
    if (spikeFilter) {
      // A spike is one row, or up to three side by side, that jump away from the rows on either
      // side of them and back: every row of it stands more than the limit beyond both, the same
      // way. Steps the same way are a steep stretch of the data (a boundary, the pile-up at the
      // bottom) and stay, as do four rows or more side by side (a dip that lasts is data).
      for (std::size_t m = 1; m <= kSpikeRows && k >= m + 3; ++m) {
        const double before = slots[k - 2 - m].a, after = slots[k - 1].a;
        bool spike = true;
        for (std::size_t j = k - 1 - m; j <= k - 2 && spike; ++j) {
          const double up = slots[j].a - before, down = slots[j].a - after;
          spike = std::fabs(up) > TMPSPIKE && std::fabs(down) > TMPSPIKE && up * down > 0.0 &&
                  up * (slots[k - 1 - m].a - before) > 0.0;
        }
        if (!spike) continue;
        // Said at its line: a dropped row is one point fewer in every fit of the scan.
        for (std::size_t j = k - 1 - m; j <= k - 2; ++j) {
          if (++spikes > kSpikesNamed) continue;
          const double a = slots[j].a;
          const std::string beside =
              m == 1 ? std::string("the rows beside it")
                     : plat::CFormat("the rows around the %d rows side by side it is one of", static_cast<int>(m));
          WarnFile(slots[j].line,
                   plat::CFormat("the row at radius %.4f cm, %s %g, jumps %.3g and %.3g from %s (%g and %g), more "
                                 "than the spike limit %g: dropped as a spike (Loading Options, Don't Load Spikes)",
                                 slots[j].r, signal, a, std::fabs(a - before), std::fabs(a - after), beside.c_str(),
                                 before, after, static_cast<double>(TMPSPIKE)));
        }
        slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(k - 1 - m), slots.begin() + static_cast<std::ptrdiff_t>(k - 1));
        break;
      }
    }
  }
  if (repeated > 1)
    WarnFile(0, std::to_string(repeated) + " rows repeat the row before them: each taken once");
  if (spikes > kSpikesNamed)
    WarnFile(0, std::to_string(spikes) + " rows were dropped as spikes (" + std::to_string(kSpikesNamed) +
                    " named above): Loading Options, Don't Load Spikes keeps them when unticked");
  return slots;
}

}  // namespace

PhysDomain ScanSignalDomain(char letter) {
  switch (letter) {
    case 'P': return PhysDomain::ScanFringes;
    case 'I':
    case 'V':
    case 'F': return PhysDomain::ScanCounts;
    default: return PhysDomain::ScanAbsorbance;
  }
}

double LargestScanSignal(const float* a, int n) {
  double largest = 0;
  for (int i = 1; i <= n; ++i) {
    const double v = std::fabs(static_cast<double>(a[i]));
    largest = std::isfinite(v) ? std::max(largest, v) : HUGE_VAL;
  }
  return largest;
}

std::string UnwritableScanSignal(double largest, char letter, const char* lower) {
  const double bound = PhysDomainRange(ScanSignalDomain(letter)).hi;
  if (largest <= bound) return {};
  const char* scan = letter == 'P' ? "an interference" : letter == 'F' ? "a fluorescence"
                     : letter == 'I' || letter == 'V' ? "an intensity" : "an absorbance";
  return plat::CFormat("the generated signal reaches %g, beyond the %g %s scan file holds: lower %s; nothing was written",
                       largest, bound, scan, lower);
}

bool HasTimeCheckedMarker(const char* comment) {
  return comment && (std::strstr(comment, "[TIMESTAMP CORRECTED") || std::strstr(comment, "[T OK]"));
}

namespace {

struct FileTimes {
  plat::FILETIME creation, access, write;
};

int LoadVUZCore(const std::string& contents, const FileTimes* times, XLAPARAMETER* pParams,
                int* pnpoints, float** ppR, float** ppA, float** ppN, bool* pbTOK,
                float resolution) {
  if (!pParams || !pnpoints || !ppR || !ppA) return 0;
  ClearParams(pParams);
  if (times) {
    pParams->filetimestamp1 = times->creation;
    pParams->filetimestamp2 = times->access;
    pParams->filetimestamp3 = times->write;
    pParams->couldreadftime = 1;
  }
  if (contents.empty()) return RefuseFile(0, "the file is empty");
  const std::string text =
      datafiles::DropUnterminatedRow(datafiles::NormalizeLineEnds(contents), 2);

  std::string comment = datafiles::FilterCommentLine(text, kCommentExtra);
  std::memcpy(pParams->commentline, comment.c_str(), comment.size() + 1);
  pParams->bTimeCorrectionOK = HasTimeCheckedMarker(pParams->commentline);
  if (pbTOK) *pbTOK = pParams->bTimeCorrectionOK;

  if (!ReadMeniscus(text, &pParams->Meniscus)) return 0;

  size_t pos = datafiles::EndOfFirstLine(text);
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos >= text.size()) return RefuseFile(2, "no parameter line");
  char letter = text[pos];
  if (std::strchr(kScanLetters, letter) == nullptr || letter == 0)
    return RefuseFile(2, "the parameter line does not start with a scan type (R I P F W V)");
  bIsAbsorbanceData = bIsInterferenceData = bIsIntensityData = bIsFluorescenceData = false;
  switch (letter) {
    case 'R':
    case 'W':
      bIsAbsorbanceData = true;
      TMPSPIKE = SPIKE;
      break;
    case 'I':
    case 'V':
      bIsIntensityData = true;
      break;
    case 'P':
      bIsInterferenceData = true;
      break;
    case 'F':
      bIsFluorescenceData = true;
      TMPSPIKE = FLUORESCENCESPIKE;
      break;
  }
  pParams->ScanType = letter;

  datafiles::TokenStream ts(text, pos + 1);
  if (!ReadHeaderFields(ts, pParams)) return 0;
  pParams->RealTime = pParams->OmSquareTime = pParams->ElapsedSeconds;

  EstimateAcceleration(pParams);

  if (letter == 'F' && !ReadFluorescenceSettings(pParams)) return 0;

  int nvalues = 3;
  RowForm form = ChooseRowForm(*pParams, ppN != nullptr, &nvalues);
  bool spikeFilter = bDontLoadSpikes && (bIsAbsorbanceData || bIsFluorescenceData);
  // The rows run from the parameter line to the first line of text; rows of radius (or
  // wavelength) 0 pad the end of a scan and are not read.
  std::vector<datafiles::NumberRow> table;
  datafiles::RowsEnd end;
  datafiles::ReadRowsToLine(text, ts.Position(), ts.Line(), table, {"radius", SignalName(letter), "third column"},
                            end);
  if (end.line > 0 && !EndsScan(text, table, end, letter != 'W' && letter != 'V')) return 0;
  const int nrows = datafiles::RowsBeforePadding(table, IsPaddingRow);
  if (nrows < 0) return 0;
  std::vector<Row> rows = ReadRows(ts, nrows, nvalues, resolution, spikeFilter, SignalName(letter),
                                   ScanSignalDomain(letter));
  if (ts.Refused() || CurrentFileReport().refused) return 0;
  const bool radial = letter != 'W' && letter != 'V';
  if (radial ? !CheckRadii(rows) : !CheckWavelengths(rows)) return 0;

  if (form == RowForm::TwoValues || form == RowForm::ThreeDropThird) {
    while (!rows.empty() && rows.back().r == 0.0) rows.pop_back();
  }
  if (rows.empty()) return RefuseFile(0, "no data rows");

  int n = static_cast<int>(rows.size());
  float* r = vector(1, n);
  float* a = vector(1, n);
  float* third = nullptr;
  bool keepThird = (form == RowForm::ThreeKept) && ppN != nullptr;
  if (keepThird) third = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    r[i] = static_cast<float>(rows[i - 1].r);
    a[i] = static_cast<float>(rows[i - 1].a);
    if (third) third[i] = static_cast<float>(rows[i - 1].n);
  }
  *ppR = r;
  *ppA = a;
  if (keepThird) *ppN = third;
  pParams->nPoints = n;
  *pnpoints = n;
  if (letter == 'F') bIsAbsorbanceData = true;
  return 1;
}

}  // namespace

int LoadVUZText(const std::string& contents, XLAPARAMETER* pParams, int* pnpoints, float** ppR,
                float** ppA, float** ppN, bool* pbTOK, float resolution) {
  ClearFileReport();
  return LoadVUZCore(contents, nullptr, pParams, pnpoints, ppR, ppA, ppN, pbTOK, resolution);
}

int LoadVUZFile(const char* filename, XLAPARAMETER* pParams, int* pnpoints, float** ppR,
                float** ppA, float** ppN, bool* pbTOK, float resolution) {
  ClearFileReport();
  if (!filename || !pParams || !pnpoints || !ppR || !ppA) return 0;
  NameFileReport(filename);
  std::string contents;
  if (!plat::ReadTextFile(filename, contents))
    return datafiles::RefuseUnreadableFile(filename);
  FileTimes t;
  bool have = plat::GetFileTimes(filename, &t.creation, &t.access, &t.write);
  const int ok = LoadVUZCore(contents, have ? &t : nullptr, pParams, pnpoints, ppR, ppA, ppN,
                             pbTOK, resolution);
  NameFileReport(filename);
  return ok;
}

std::string FormatVUZFile(const std::string& comment, int ndat, const float* pR, const float* pA,
                          const float* pN, char type, int cell, float temperature, long rpm,
                          long elapsedsecs, float omegasquaret, float wavelength, bool wlform,
                          int nAverages) {
  std::string out = comment;
  out += '\n';
  if (wlform)
    plat::CAppendF(out, "%c %d %2.1f %ld %ld %1.4e %1.3f %d\n", type, cell, temperature, rpm,
                   elapsedsecs, omegasquaret, wavelength, nAverages);
  else
    plat::CAppendF(out, "%c %d %2.1f %ld %ld %1.4e %d %d\n", type, cell, temperature, rpm,
                   elapsedsecs, omegasquaret, static_cast<int>(wavelength), nAverages);
  for (int i = 1; i <= ndat; ++i) {
    if (pN)
      plat::CAppendF(out, "   %1.4f  %1.5e   %1.5e \n", pR[i], pA[i], pN[i]);
    else if (type == 'P')
      plat::CAppendF(out, "   %1.4f  %1.5e \n", pR[i], pA[i]);
    else
      plat::CAppendF(out, "   %1.4f  %1.5e   %1.5e \n", pR[i], pA[i], 0.0);
  }
  return out;
}

namespace {

// Every file the writers produce carries a time-checked marker: "[T OK]" is put directly in
// front of a comment that has none.
std::string MarkedComment(const char* comment) {
  std::string c = comment ? comment : "";
  if (!HasTimeCheckedMarker(c.c_str())) c = "[T OK]" + c;
  return c;
}

bool WriteScan(const char* filename, const std::string& text, bool restoretimes,
               const plat::FILETIME& ct, const plat::FILETIME& at, const plat::FILETIME& wt) {
  if (!filename || !plat::WriteFileAtomic(filename, text)) return false;
  if (restoretimes) plat::SetFileTimes(filename, ct, at, wt);  // a failure here is not reported
  return true;
}

}  // namespace

bool SaveCurveInVUZFormat(const char* filename, int ndat, float* pR, float* pA, float* pN,
                          const char* comment, [[maybe_unused]] bool bTOK, plat::FILETIME creationtime,
                          plat::FILETIME lastaccesstime, plat::FILETIME lastwritetime,
                          bool restoretimes, char type, int cell, float temperature, long rpm,
                          long elapsedsecs, float omegasquaret, int wavelength, int nAverages) {
  std::string text = FormatVUZFile(MarkedComment(comment), ndat, pR, pA, pN, type, cell,
                                   temperature, rpm, elapsedsecs, omegasquaret,
                                   static_cast<float>(wavelength), false, nAverages);
  return WriteScan(filename, text, restoretimes, creationtime, lastaccesstime, lastwritetime);
}

bool SaveWLCurveInVUZFormat(const char* filename, int ndat, float* pR, float* pA, float* pN,
                            const char* comment, [[maybe_unused]] bool bTOK, plat::FILETIME creationtime,
                            plat::FILETIME lastaccesstime, plat::FILETIME lastwritetime,
                            bool restoretimes, char type, int cell, float temperature, long rpm,
                            long elapsedsecs, float omegasquaret, float wavelength, int nAverages) {
  std::string text = FormatVUZFile(MarkedComment(comment), ndat, pR, pA, pN, type, cell,
                                   temperature, rpm, elapsedsecs, omegasquaret, wavelength, true,
                                   nAverages);
  return WriteScan(filename, text, restoretimes, creationtime, lastaccesstime, lastwritetime);
}

bool SaveCurveInVUZFormat(const char* filename, int ndat, float* pR, float* pA, float* pN,
                          const char* newcomment, bool bTOK, const XLAPARAMETER* pParams) {
  if (!pParams) return false;
  std::string comment = MarkedComment(newcomment ? newcomment : pParams->commentline);
  char t = pParams->ScanType;
  bool restore = pParams->couldreadftime != 0;
  long rpm = static_cast<long>(pParams->Omega);
  long secs = static_cast<long>(pParams->RealTime);
  float w2t = static_cast<float>(pParams->OmegaSquareT);
  if (t == 'W' || t == 'V')
    return SaveWLCurveInVUZFormat(filename, ndat, pR, pA, pN, comment.c_str(), bTOK,
                                  pParams->filetimestamp1, pParams->filetimestamp2,
                                  pParams->filetimestamp3, restore, t, pParams->cell,
                                  pParams->Temperature, rpm, secs, w2t, pParams->Wavelength,
                                  pParams->nAverages);
  return SaveCurveInVUZFormat(filename, ndat, pR, pA, pN, comment.c_str(), bTOK,
                              pParams->filetimestamp1, pParams->filetimestamp2,
                              pParams->filetimestamp3, restore, t, pParams->cell,
                              pParams->Temperature, rpm, secs, w2t,
                              static_cast<int>(pParams->Wavelength), pParams->nAverages);
}

CSVDataFingerPrint::CSVDataFingerPrint()
    : nfiles(0), irefscanparams(1), pndatapoints(nullptr), irefdatapoint(1), prefdatvals(nullptr) {
  xlascanparams = XLAPARAMETER{};
}

CSVDataFingerPrint::~CSVDataFingerPrint() { Release(); }

void CSVDataFingerPrint::Release() {
  if (pndatapoints) free_ivector(pndatapoints, 1, nfiles);
  if (prefdatvals) free_vector(prefdatvals, 1, nfiles);
  pndatapoints = nullptr;
  prefdatvals = nullptr;
  nfiles = 0;
}

void CSVDataFingerPrint::LoadDataInfo(int nscans, const XLAPARAMETER* pParams, const int* pndat,
                                      float** ppA) {
  Release();
  if (nscans < 1 || !pParams || !pndat || !ppA) return;
  nfiles = nscans;
  pndatapoints = ivector(1, nfiles);
  prefdatvals = vector(1, nfiles);
  int smallest = pndat[1];
  for (int f = 1; f <= nfiles; ++f) {
    pndatapoints[f] = pndat[f];
    if (pndat[f] < smallest) smallest = pndat[f];
  }
  irefdatapoint = static_cast<int>(std::floor(smallest * 0.5));
  if (irefdatapoint < 1) irefdatapoint = 1;
  for (int f = 1; f <= nfiles; ++f)
    prefdatvals[f] = pndat[f] >= irefdatapoint ? ppA[f][irefdatapoint] : 0.0f;
  const XLAPARAMETER& ref = pParams[irefscanparams];
  xlascanparams.ScanType = ref.ScanType;
  xlascanparams.cell = ref.cell;
  xlascanparams.Temperature = ref.Temperature;
  xlascanparams.Omega = ref.Omega;
  xlascanparams.ElapsedSeconds = ref.ElapsedSeconds;
  xlascanparams.Wavelength = ref.Wavelength;
  xlascanparams.RealTime = ref.RealTime;
}

bool CSVDataFingerPrint::ComparesWith(int nscans, const XLAPARAMETER* pParams, const int* pndat,
                                      float** ppA) const {
  if (nfiles == 0 || nscans != nfiles || !pParams || !pndat || !ppA) return false;
  for (int f = 1; f <= nfiles; ++f)
    if (pndat[f] != pndatapoints[f]) return false;
  for (int f = 1; f <= nfiles; ++f)
    if (std::fabs(ppA[f][irefdatapoint] - prefdatvals[f]) > 1e-6) return false;
  const XLAPARAMETER& ref = pParams[irefscanparams];
  return ref.ScanType == xlascanparams.ScanType && ref.cell == xlascanparams.cell &&
         ref.Temperature == xlascanparams.Temperature && ref.Omega == xlascanparams.Omega &&
         ref.ElapsedSeconds == xlascanparams.ElapsedSeconds &&
         ref.Wavelength == xlascanparams.Wavelength && ref.RealTime == xlascanparams.RealTime;
}

namespace {
// 1-based view of a curve's 0-based elements.
float* OneBased(CVector* v) { return v && v->pData ? v->pData - 1 : nullptr; }
int CurvePoints(CCurve* c) { return c && c->X && c->Y ? static_cast<int>(std::min(c->X->lnElements, c->Y->lnElements)) : 0; }
}  // namespace

bool SaveCurveInVUZFormat(const char* filename, CCurve* pCurve, float* pN, const char* newcomment,
                          bool bTOK, const XLAPARAMETER* pParams) {
  if (!pCurve) return false;
  return SaveCurveInVUZFormat(filename, CurvePoints(pCurve), OneBased(pCurve->X),
                              OneBased(pCurve->Y), pN, newcomment, bTOK, pParams);
}

bool SaveCurveInVUZFormat(const char* filename, CCurve* pCurve, float* pN, const char* comment,
                          bool bTOK, plat::FILETIME creationtime, plat::FILETIME lastaccesstime,
                          plat::FILETIME lastwritetime, bool restoretimes, char type, int cell,
                          float temperature, long rpm, long elapsedsecs, float omegasquaret,
                          int wavelength, int nAverages) {
  if (!pCurve) return false;
  return SaveCurveInVUZFormat(filename, CurvePoints(pCurve), OneBased(pCurve->X),
                              OneBased(pCurve->Y), pN, comment, bTOK, creationtime,
                              lastaccesstime, lastwritetime, restoretimes, type, cell, temperature,
                              rpm, elapsedsecs, omegasquaret, wavelength, nAverages);
}

bool SaveWLCurveInVUZFormat(const char* filename, CCurve* pCurve, float* pN, const char* comment,
                            bool bTOK, plat::FILETIME creationtime, plat::FILETIME lastaccesstime,
                            plat::FILETIME lastwritetime, bool restoretimes, char type, int cell,
                            float temperature, long rpm, long elapsedsecs, float omegasquaret,
                            float wavelength, int nAverages) {
  if (!pCurve) return false;
  return SaveWLCurveInVUZFormat(filename, CurvePoints(pCurve), OneBased(pCurve->X),
                                OneBased(pCurve->Y), pN, comment, bTOK, creationtime,
                                lastaccesstime, lastwritetime, restoretimes, type, cell,
                                temperature, rpm, elapsedsecs, omegasquaret, wavelength, nAverages);
}
