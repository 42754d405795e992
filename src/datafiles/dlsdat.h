// DLS correlation files (".dlsdat"): a comment line, a parameter line and rows of lag time and
// correlation value. Lag times are kept in memory as their decimal logarithm; the values as
// the field autocorrelation g1 or as g2 − 1.
#pragma once

#include <string>

class CCurve;

struct DLSPARAMETER {
  char commentline[100];
  float Temperature;             // whole degrees as read
  double ElapsedSeconds;
  float CountRate;
  float SolventRefractiveIndex;
  float SolventViscosity;
  float ScatteringAngle;         // degrees
  float Wavelength;
  int nPoints;
  bool IsFieldACF;               // values are g1 (true) or g2 − 1 (false)
};

extern bool bIsDLSData;             // set by every successful read
extern bool bSaveFieldToIntensity;  // the writer turns g1 back into g2 − 1
extern bool bDontLog;               // the writer writes the stored lag values as they are

// Reads a DLS file: 1 read, 0 failed (no message). New [1..n] arrays of log10 lag times and of
// correlation values, owned by the caller. A lag time of 0 or below refuses the file.
int LoadDLSFile(const char* filename, DLSPARAMETER* pParams, int* pnpoints, float** ppCT,
                float** ppACC, bool bLoadIntensityACF);
int LoadDLSText(const std::string& contents, DLSPARAMETER* pParams, int* pnpoints, float** ppCT,
                float** ppACC, bool bLoadIntensityACF);

// g1 → g2 − 1 (v² with the sign of v); only when IsFieldACF is set.
bool ConvertFieldToIntensity(int ndat, float* pacc, DLSPARAMETER* pParams);
// g2 − 1 → g1 (√v with the sign of v); only when IsFieldACF is clear.
bool ConvertIntensityToField(int ndat, float* pacc, DLSPARAMETER* pParams);

// Writers: false, writing nothing, when the file cannot be created (the caller reports
// "\n\aAttention: could not open %s"). A value above 1 draws the format warning after writing.
bool SaveCurveInDLSFormat(const char* filename, int ndat, float* pact, float* pacc,
                          const char* comment, const DLSPARAMETER* pParams);
bool SaveCurveInDLSFormat(const char* filename, int ndat, float* pact, float* pacc,
                          const char* comment, float temperature, long elapsedtime,
                          float countrate, float refractiveindex, float viscosity,
                          float scatteringangle, float wavelength, bool bIsFieldACF);
bool SaveCurveInDLSFormat(const char* filename, CCurve* pCurve, const char* comment,
                          float temperature, long elapsedtime, float countrate,
                          float refractiveindex, float viscosity, float scatteringangle,
                          float wavelength, bool bIsFieldACF);
