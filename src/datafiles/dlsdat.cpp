#include "datafiles/dlsdat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datafiles/textscan.h"
#include "kit/filenumbers.h"
#include "kit/wincurve.h"
#include "kit/nrutil.h"
#include "kit/physdomain.h"
#include "kit/winutil.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"

bool bIsDLSData = false;
bool bSaveFieldToIntensity = false;
bool bDontLog = false;

namespace {
constexpr const char* kCommentExtra = " #\\_/:,.";

float SignedSqrt(float v) {
  if (v > 0) return std::sqrt(v);
  if (v < 0) return -std::sqrt(-v);
  return 0.0f;
}
float SignedSquare(float v) { return v < 0 ? -v * v : v * v; }
}  // namespace

bool ConvertFieldToIntensity(int ndat, float* pacc, DLSPARAMETER* pParams) {
  if (!pParams || !pParams->IsFieldACF) return false;
  for (int i = 1; i <= ndat; ++i) pacc[i] = SignedSquare(pacc[i]);
  pParams->IsFieldACF = false;
  return true;
}

bool ConvertIntensityToField(int ndat, float* pacc, DLSPARAMETER* pParams) {
  if (!pParams || pParams->IsFieldACF) return false;
  for (int i = 1; i <= ndat; ++i) pacc[i] = SignedSqrt(pacc[i]);
  pParams->IsFieldACF = true;
  return true;
}

namespace {
// A row of two zeros: a correlator's unused channel.
bool IsZeroRow(const datafiles::NumberRow& row) {
  return row.values.size() == 2 && row.values[0] == 0.0 && row.values[1] == 0.0;
}

// Whether `row` would be read as the correlation's next row after the lag `lastLag` (0 when no
// row was read yet): two values, not padding, its lag not below the last and both within their
// ranges.
bool ContinuesCorrelation(const datafiles::NumberRow& row, double lastLag, char letter) {
  if (row.values.size() != 2 || IsZeroRow(row)) return false;
  const double lag = row.values[0], val = row.values[1] - (letter == 'C' ? 1.0 : 0.0);
  if (!InPhysDomain(PhysDomain::LagTime, lag) || !InPhysDomain(PhysDomain::Correlation, val)) return false;
  return lastLag > 0.0 ? lag >= lastLag : lag <= kMaxFirstLagTime;
}

// The line that is not a row of numbers after the rows `table` ends the correlation where the
// correlation's rows stop there: after padding, or where the first row after the line (past
// blank lines and text) would not be read as the correlation's next one. An instrument writes
// its count-rate block under a caption that may hold numbers ("Count Rate History 1 s (kHz)").
// A line that begins as a row does (lag and correlation both start like numbers: "1e-5
// 0.6kHz"), or one after which the correlation goes on, is a damaged row: refused at its line.
bool EndsCorrelation(const std::string& text, const std::vector<datafiles::NumberRow>& table,
                     const datafiles::RowsEnd& end, char letter) {
  if (end.leadingNumbers >= 2) return RefuseFile(end.line, end.refusal);
  if (!table.empty() && IsZeroRow(table.back())) return true;
  const double lastLag = table.empty() || table.back().values.size() != 2 ? 0.0 : table.back().values[0];
  datafiles::NumberRow next;
  if (!datafiles::FirstRowAfter(text, end, next) || !ContinuesCorrelation(next, lastLag, letter)) return true;
  return datafiles::RefuseRowsGoOn(end, "the correlation", next.line);
}

// The radius (m) of the spheres whose field correlation falls to half its first value at the
// lag `halfLag` (s), by Stokes-Einstein at the file's temperature, viscosity and scattering
// vector; 0 when the header's values give none.
double HalfDecayRadius(const DLSPARAMETER& p, double halfLag) {
  const double viscosity = 0.1 * p.SolventViscosity;  // poise as read, Pa s here
  if (!PhysDomainFault(PhysDomain::Viscosity, "viscosity", p.SolventViscosity).empty()) return 0.0;
  const double kT = 1.380649e-23 * (p.Temperature + 273.15);
  const double q = 4.0 * M_PI * p.SolventRefractiveIndex * std::sin(p.ScatteringAngle * M_PI / 360.0) /
                   p.Wavelength;
  if (!(kT > 0) || !(q > 0)) return 0.0;
  return kT * q * q * halfLag / (6.0 * M_PI * viscosity * std::log(2.0));
}
}  // namespace

namespace {
int LoadDLSCore(const std::string& contents, DLSPARAMETER* pParams, int* pnpoints, float** ppCT,
                float** ppACC, bool bLoadIntensityACF) {
  if (!pParams || !pnpoints || !ppCT || !ppACC) return 0;
  if (contents.empty()) return RefuseFile(0, "the file is empty");
  const std::string text =
      datafiles::DropUnterminatedRow(datafiles::NormalizeLineEnds(contents), 2);
  *pParams = DLSPARAMETER{};

  std::string comment = datafiles::FilterCommentLine(text, kCommentExtra);
  std::memcpy(pParams->commentline, comment.c_str(), comment.size() + 1);

  size_t pos = datafiles::EndOfFirstLine(text);
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos >= text.size()) return RefuseFile(2, "no parameter line");
  char letter = text[pos];
  if (letter != 'A' && letter != 'C')
    return RefuseFile(2, "the parameter line does not start with A or C");

  datafiles::TokenStream ts(text, pos + 1);
  static const char* const names[7] = {"temperature", "elapsed time", "count rate",
                                       "refractive index", "viscosity", "scattering angle",
                                       "wavelength"};
  double f[7] = {0};
  int fline[7] = {0};
  for (int k = 0; k < 7; ++k) {
    if (ts.Next(&f[k], names[k])) {
      fline[k] = ts.Line();
      continue;
    }
    if (ts.Refused()) return 0;
    return RefuseFile(ts.Line(), std::string("parameter line: ") + names[k] + " missing");
  }
  int wholeDegrees = 0;
  if (CheckFileInteger(f[0], -273, 1000, wholeDegrees) != NumberFault::None) {
    char tok[40];
    std::snprintf(tok, sizeof tok, "%g", f[0]);
    return RefuseFile(ts.Line(), DescribeNumberFault(NumberFault::OutOfRange, "temperature", tok,
                                                     -273, 1000));
  }
  // The quantities the scattering vector is made of: a value out of its range would give a
  // model that cannot meet the data, without a word.
  const struct {
    int k;
    PhysDomain d;
  } optics[] = {{3, PhysDomain::RefractiveIndex},
                {5, PhysDomain::ScatteringAngle},
                {6, PhysDomain::LaserWavelength}};
  for (const auto& o : optics) {
    std::string why = PhysDomainFault(o.d, names[o.k], f[o.k]);
    if (why.empty()) continue;
    if (o.k == 6 && f[6] > 1e-3)
      why += "; the wavelength is written in metres (633 nm as 6.33e-07)";
    return RefuseFile(fline[o.k], why);
  }
  pParams->Temperature = static_cast<float>(wholeDegrees);
  pParams->ElapsedSeconds = f[1];
  pParams->CountRate = static_cast<float>(f[2]);
  pParams->SolventRefractiveIndex = static_cast<float>(f[3]);
  pParams->SolventViscosity = static_cast<float>(f[4]);
  pParams->ScatteringAngle = static_cast<float>(f[5]);
  pParams->Wavelength = static_cast<float>(f[6]);

  // The rows run from the parameter line to the first line that is not a row of numbers where
  // the correlation stops (an instrument's count-rate block after it, under its caption, is not
  // read); rows of "0 0" pad the end.
  std::vector<datafiles::NumberRow> table;
  datafiles::RowsEnd end;
  datafiles::ReadRowsToLine(text, ts.Position(), ts.Line(), table, {"lag time", "correlation"}, end);
  if (end.line > 0 && !EndsCorrelation(text, table, end, letter)) return 0;
  const int ndata = datafiles::RowsBeforePadding(table, IsZeroRow);
  if (ndata < 0) return 0;
  std::vector<std::pair<double, double>> rows;
  std::vector<int> rowLines;
  double lastLag = 0.0, lastVal = 0.0;
  int lastLine = 0;
  for (int k = 0; k < ndata; ++k) {
    const int line = table[k].line;
    if (table[k].values.size() != 2)
      return RefuseFile(line, plat::CFormat("the line holds %d number%s where a row holds two, a lag time "
                                            "and a correlation",
                                            static_cast<int>(table[k].values.size()),
                                            table[k].values.size() == 1 ? "" : "s"));
    const double lag = table[k].values[0], val = table[k].values[1];
    if (!(lag > 0.0))  // no logarithm
      return RefuseFile(line, "lag time " + FileValueText(lag) + " must be above 0");
    // Lags are read in seconds: a first lag where no correlator's first channel lies is refused,
    // and the read says what it sees and asks for the units, not what they might be.
    if (lastLine == 0 && lag > kMaxFirstLagTime)
      return RefuseFile(line, "the first lag time " + FileValueText(lag) + " s lies above " +
                                  FileValueText(kMaxFirstLagTime) +
                                  " s, where no correlator's first channel lies: lag times are read in "
                                  "seconds (1 us as 1e-06); check the units of the lags");
    // A lag of a measurement, in seconds: 1e13 (a misplaced exponent) would stretch the lag
    // axis and the fit's time scale without a word.
    if (std::string why = PhysDomainFault(PhysDomain::LagTime, "lag time", lag); !why.empty())
      return RefuseFile(line, why);
    // Lags rise from row to row (a repeated lag with another value is a measurement): a lag
    // below the one before it is a row out of place or a second function pasted in.
    if (lastLine > 0 && lag < lastLag)
      return RefuseFile(line, "lag time " + FileValueText(lag) + " lies below the lag before it (" +
                                  FileValueText(lastLag) + ", line " + std::to_string(lastLine) +
                                  "): the lags must rise from row to row");
    // A row copied twice would count as two points of the correlation function; a lag time
    // repeated with another value is a measurement and stays.
    if (lastLine > 0 && lag == lastLag && val == lastVal)
      return RefuseFile(line, plat::CFormat("the row (lag time %g, correlation %g) repeats the row "
                                            "of line %d",
                                            lag, val, lastLine));
    lastLag = lag;
    lastVal = val;
    lastLine = line;
    // g2 - 1 (letter A) or g2 (letter C) of a normalised correlation function.
    std::string why = PhysDomainFault(PhysDomain::Correlation,
                                      letter == 'C' ? "correlation g2 - 1" : "correlation",
                                      letter == 'C' ? val - 1.0 : val);
    if (!why.empty()) return RefuseFile(line, why);
    rows.emplace_back(std::log10(lag), val);
    rowLines.push_back(line);
  }
  if (rows.empty()) return RefuseFile(0, "no data rows");
  // Where the field correlation falls to half its first value (interpolated between two rows in
  // the logarithm of the lag) sets the size of the spheres that would decay so. A size far beyond
  // what light scattering measures is what lags written in microseconds give, and what a gel or
  // a glass measured in seconds gives as well: the file is read, and the warning says what the
  // decay is and asks for the lags' units, never which of the two it is.
  {
    const auto g1 = [&rows, letter](size_t i) {
      return SignedSqrt(static_cast<float>(rows[i].second - (letter == 'C' ? 1.0 : 0.0)));
    };
    const double start = g1(0);
    for (size_t i = 1; start > 0 && i < rows.size(); ++i) {
      if (!(g1(i) < 0.5 * start)) continue;
      const double a = g1(i - 1), b = g1(i), t = (a - 0.5 * start) / (a - b);
      const double halfLag = std::pow(10.0, rows[i - 1].first + t * (rows[i].first - rows[i - 1].first));
      const double radius = HalfDecayRadius(*pParams, halfLag);
      if (radius > kMaxScatteringRadius)
        WarnFile(rowLines[i],
                 plat::CFormat("the correlation falls to half its first value by the lag %.3g s, the decay of "
                               "spheres of %.3g mm radius at the file's temperature, viscosity, angle and "
                               "wavelength, slower than any sphere light scattering sizes in solution (up "
                               "to some micrometres): lag times are read in seconds (1 us as 1e-06); check "
                               "the units of the lags",
                               halfLag, radius * 1e3));
      break;
    }
  }
  bIsDLSData = true;

  int n = static_cast<int>(rows.size());
  float* ct = vector(1, n);
  float* acc = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    ct[i] = static_cast<float>(rows[i - 1].first);
    acc[i] = static_cast<float>(rows[i - 1].second);
    if (letter == 'C') acc[i] -= 1.0f;
  }
  pParams->nPoints = n;
  *pnpoints = n;
  pParams->IsFieldACF = false;
  if (!bLoadIntensityACF) ConvertIntensityToField(n, acc, pParams);
  *ppCT = ct;
  *ppACC = acc;
  return 1;
}
}  // namespace

int LoadDLSText(const std::string& contents, DLSPARAMETER* pParams, int* pnpoints, float** ppCT,
                float** ppACC, bool bLoadIntensityACF) {
  ClearFileReport();
  return LoadDLSCore(contents, pParams, pnpoints, ppCT, ppACC, bLoadIntensityACF);
}

int LoadDLSFile(const char* filename, DLSPARAMETER* pParams, int* pnpoints, float** ppCT,
                float** ppACC, bool bLoadIntensityACF) {
  ClearFileReport();
  if (!filename) return 0;
  NameFileReport(filename);
  std::string contents;
  if (!plat::ReadTextFile(filename, contents))
    return datafiles::RefuseUnreadableFile(filename);
  const int ok = LoadDLSCore(contents, pParams, pnpoints, ppCT, ppACC, bLoadIntensityACF);
  NameFileReport(filename);
  return ok;
}

bool SaveCurveInDLSFormat(const char* filename, int ndat, float* pact, float* pacc,
                          const char* comment, float temperature, long elapsedtime,
                          float countrate, float refractiveindex, float viscosity,
                          float scatteringangle, float wavelength, bool bIsFieldACF) {
  if (!filename) return false;
  std::string out = comment ? comment : "";
  out += '\n';
  plat::CAppendF(out, "A %f %ld %.2f %f %f %f %e\n", temperature, elapsedtime, countrate,
                 refractiveindex, viscosity, scatteringangle, wavelength);
  bool above1 = false;
  for (int i = 1; i <= ndat; ++i) {
    float v = pacc[i];
    if (bIsFieldACF && bSaveFieldToIntensity) v = SignedSquare(v);
    double lag = bDontLog ? pact[i] : std::pow(10.0, static_cast<double>(pact[i]));
    plat::CAppendF(out, "   %1.5e  %1.5e \n", lag, v);
    if (v > 1.0f) above1 = true;
  }
  if (!plat::WriteFileAtomic(filename, out)) return false;
  if (above1) ErrorMessage("please check DLSDAT format - should be g(2)-1", 0);
  return true;
}

bool SaveCurveInDLSFormat(const char* filename, int ndat, float* pact, float* pacc,
                          const char* comment, const DLSPARAMETER* pParams) {
  if (!pParams) return false;
  return SaveCurveInDLSFormat(filename, ndat, pact, pacc, comment ? comment : pParams->commentline,
                              pParams->Temperature, static_cast<long>(pParams->ElapsedSeconds),
                              pParams->CountRate, pParams->SolventRefractiveIndex,
                              pParams->SolventViscosity, pParams->ScatteringAngle,
                              pParams->Wavelength, pParams->IsFieldACF);
}

bool SaveCurveInDLSFormat(const char* filename, CCurve* pCurve, const char* comment,
                          float temperature, long elapsedtime, float countrate,
                          float refractiveindex, float viscosity, float scatteringangle,
                          float wavelength, bool bIsFieldACF) {
  if (!pCurve || !pCurve->X || !pCurve->Y || !pCurve->X->pData || !pCurve->Y->pData) return false;
  int n = static_cast<int>(std::min(pCurve->X->lnElements, pCurve->Y->lnElements));
  return SaveCurveInDLSFormat(filename, n, pCurve->X->pData - 1, pCurve->Y->pData - 1, comment,
                              temperature, elapsedtime, countrate, refractiveindex, viscosity,
                              scatteringangle, wavelength, bIsFieldACF);
}
