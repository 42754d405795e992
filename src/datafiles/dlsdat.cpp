#include "datafiles/dlsdat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "datafiles/textscan.h"
#include "kit/wincurve.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"

bool bIsDLSData = false;
bool bSaveFieldToIntensity = false;
bool bDontLog = false;

namespace {
constexpr const char* kDLSLetters = "AC";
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

int LoadDLSText(const std::string& contents, DLSPARAMETER* pParams, int* pnpoints, float** ppCT,
                float** ppACC, bool bLoadIntensityACF) {
  if (!pParams || !pnpoints || !ppCT || !ppACC || contents.empty()) return 0;
  const std::string text = datafiles::NormalizeLineEnds(contents);
  *pParams = DLSPARAMETER{};

  int nrows = datafiles::CountSectionRows(text, kDLSLetters);
  std::string comment = datafiles::FilterCommentLine(text, kCommentExtra);
  std::memcpy(pParams->commentline, comment.c_str(), comment.size() + 1);

  size_t pos = datafiles::EndOfFirstLine(text);
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  if (pos >= text.size()) return 0;
  char letter = text[pos];
  if (letter != 'A' && letter != 'C') return 0;

  datafiles::TokenStream ts(text, pos + 1);
  double f[7] = {0};
  for (double& x : f)
    if (!ts.Next(&x)) x = 0.0;
  pParams->Temperature = static_cast<float>(static_cast<int>(f[0]));
  pParams->ElapsedSeconds = f[1];
  pParams->CountRate = static_cast<float>(f[2]);
  pParams->SolventRefractiveIndex = static_cast<float>(f[3]);
  pParams->SolventViscosity = static_cast<float>(f[4]);
  pParams->ScatteringAngle = static_cast<float>(f[5]);
  pParams->Wavelength = static_cast<float>(f[6]);

  std::vector<std::pair<double, double>> rows;
  for (int k = 0; k < nrows; ++k) {
    double lag, val;
    if (!ts.Next(&lag)) break;
    if (!ts.Next(&val)) break;  // an incomplete last row is not a row
    if (!(lag > 0.0)) return 0;  // no logarithm: not valid input
    rows.emplace_back(std::log10(lag), val);
  }
  if (rows.empty()) return 0;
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

int LoadDLSFile(const char* filename, DLSPARAMETER* pParams, int* pnpoints, float** ppCT,
                float** ppACC, bool bLoadIntensityACF) {
  if (!filename) return 0;
  std::string contents;
  if (!plat::ReadFile(filename, contents)) return 0;
  return LoadDLSText(contents, pParams, pnpoints, ppCT, ppACC, bLoadIntensityACF);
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
