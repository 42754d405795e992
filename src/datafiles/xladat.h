// Ultracentrifuge scan files: one scan per plain-text file with a comment line, a parameter
// line and one row per radial position. The header record XLAPARAMETER, the reader
// LoadVUZFile with its spike filter, the writers that mark every file they produce as
// time-checked and give it back the file times of its source, and the scan-set fingerprint.
#pragma once

#include <string>

#include "platform/sys/filetimes.h"

enum class PhysDomain;

class CCurve;

struct XLAPARAMETER {
  char commentline[100];     // line 1, filtered, at most 99 characters
  char ScanType;             // R I P F W V
  int cell;
  float Temperature;         // °C
  float Omega;               // rotor speed, rpm
  double ElapsedSeconds;     // s; in an experiment the equivalent time ω²t/ω²
  double OmegaSquareT;       // ω²t, rad²/s
  float Wavelength;          // seventh parameter-line field
  int nAverages;
  float Meniscus;            // cm, from the " - meniscus" marker, else 0
  int nPoints;
  double RealTime;           // s, elapsed time from the header; the writers write this value
  double OmSquareTime;       // s, equivalent time
  double Accelerationdwdt;   // rpm/s, estimated from the header
  double AccelerationTime;   // s, estimated duration of the acceleration phase
  bool bTimeCorrectionOK;
  plat::FILETIME filetimestamp1;  // creation
  plat::FILETIME filetimestamp2;  // last access
  plat::FILETIME filetimestamp3;  // last write
  int couldreadftime;
  bool isfluorescence;
  float voltage;
  int gain;
  int range;
};

// Kind of the scan read last (process-wide, set by the reader).
extern bool bIsAbsorbanceData;
extern bool bIsInterferenceData;
extern bool bIsIntensityData;
extern bool bIsFluorescenceData;
// Reader settings.
extern bool bDontLoadSpikes;        // spike filter on (true)
extern float SPIKE;                 // absorbance spike threshold (0.4)
extern float FLUORESCENCESPIKE;     // fluorescence spike threshold (1000 after start-up)
extern float TMPSPIKE;              // threshold in force for the file being read
extern bool bSetnCols;              // read a fixed number of columns per row
extern int iConstrainNCols;         // that number (2)

// The comment marks a scan whose elapsed time was checked or corrected.
bool HasTimeCheckedMarker(const char* comment);
// The bounds of the signals of a scan whose header letter is `letter`, by what its optics can
// hold: fringes ('P'), a detector's counts (intensity 'I' and 'V', fluorescence 'F'), else
// absorbance ('R', 'W').
PhysDomain ScanSignalDomain(char letter);
// The largest magnitude among a[1..n], HUGE_VAL where one is not finite: what a writer compares
// with the bound of the scan it writes (kMaxScanAbsorbance ...) before writing.
double LargestScanSignal(const float* a, int n);
// Why scans of `letter` whose largest signal is `largest` are not written ("the generated signal
// reaches 1e+05, beyond the 10000 an absorbance scan file holds: lower the total concentration
// or the noise; nothing was written", with `lower` naming what to lower), or "" when they can be.
std::string UnwritableScanSignal(double largest, char letter, const char* lower);

// Reads one scan file. Returns 1 when read, 0 on failure (no message). Arrays are new
// [1..n] kit vectors owned by the caller; ppN receives the third column only when the row form
// keeps it. On failure no arrays are handed out.
int LoadVUZFile(const char* filename, XLAPARAMETER* pParams, int* pnpoints, float** ppR,
                float** ppA, float** ppN, bool* pbTOK, float resolution);
// The same from the bytes of a file (file times are left unread: couldreadftime 0).
int LoadVUZText(const std::string& contents, XLAPARAMETER* pParams, int* pnpoints, float** ppR,
                float** ppA, float** ppN, bool* pbTOK, float resolution);

// Writers. Each returns false, writing nothing, when the file cannot be created; the caller
// reports "\n\aAttention: could not open %s". Files are written to a temporary name and renamed.
bool SaveCurveInVUZFormat(const char* filename, int ndat, float* pR, float* pA, float* pN,
                          const char* newcomment, bool bTOK, const XLAPARAMETER* pParams);
bool SaveCurveInVUZFormat(const char* filename, int ndat, float* pR, float* pA, float* pN,
                          const char* comment, bool bTOK, plat::FILETIME creationtime,
                          plat::FILETIME lastaccesstime, plat::FILETIME lastwritetime,
                          bool restoretimes, char type, int cell, float temperature, long rpm,
                          long elapsedsecs, float omegasquaret, int wavelength, int nAverages);
bool SaveWLCurveInVUZFormat(const char* filename, int ndat, float* pR, float* pA, float* pN,
                            const char* comment, bool bTOK, plat::FILETIME creationtime,
                            plat::FILETIME lastaccesstime, plat::FILETIME lastwritetime,
                            bool restoretimes, char type, int cell, float temperature, long rpm,
                            long elapsedsecs, float omegasquaret, float wavelength, int nAverages);

// The forms that take the radii and signals as a curve (views of 0-based elements).
bool SaveCurveInVUZFormat(const char* filename, CCurve* pCurve, float* pN, const char* newcomment,
                          bool bTOK, const XLAPARAMETER* pParams);
bool SaveCurveInVUZFormat(const char* filename, CCurve* pCurve, float* pN, const char* comment,
                          bool bTOK, plat::FILETIME creationtime, plat::FILETIME lastaccesstime,
                          plat::FILETIME lastwritetime, bool restoretimes, char type, int cell,
                          float temperature, long rpm, long elapsedsecs, float omegasquaret,
                          int wavelength, int nAverages);
bool SaveWLCurveInVUZFormat(const char* filename, CCurve* pCurve, float* pN, const char* comment,
                            bool bTOK, plat::FILETIME creationtime, plat::FILETIME lastaccesstime,
                            plat::FILETIME lastwritetime, bool restoretimes, char type, int cell,
                            float temperature, long rpm, long elapsedsecs, float omegasquaret,
                            float wavelength, int nAverages);

// The text of a scan file as the writers produce it (wlform: the W/V parameter line).
std::string FormatVUZFile(const std::string& comment, int ndat, const float* pR, const float* pA,
                          const float* pN, char type, int cell, float temperature, long rpm,
                          long elapsedsecs, float omegasquaret, float wavelength, bool wlform,
                          int nAverages);

// Fingerprint of a loaded scan set. No command reaches it.
class CSVDataFingerPrint {
 public:
  CSVDataFingerPrint();
  ~CSVDataFingerPrint();
  CSVDataFingerPrint(const CSVDataFingerPrint&) = delete;
  CSVDataFingerPrint& operator=(const CSVDataFingerPrint&) = delete;

  void LoadDataInfo(int nscans, const XLAPARAMETER* pParams, const int* pndat, float** ppA);
  bool ComparesWith(int nscans, const XLAPARAMETER* pParams, const int* pndat, float** ppA) const;

  int nfiles;
  int irefscanparams;
  XLAPARAMETER xlascanparams;
  int* pndatapoints;
  int irefdatapoint;
  float* prefdatvals;

 private:
  void Release();
};
