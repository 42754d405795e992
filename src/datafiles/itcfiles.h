// ITC injection files: BindWorks text exports, the injection table with the columns
// DH INJV Xt Mt XMt NDH (also the system's own ITC file), the peak-integration export with its
// corrected thermogram, and per-injection error files. Each reader has a core over the file's
// text and a thin path wrapper; refusals go to the file report (kit/filenumbers.h).
// Concentrations come back as the file's values × 1000 (a file in mM gives µM).
#pragma once

#include <string>
#include <vector>

extern bool bITCWasBindWorksData;      // the last file read was a BindWorks export
extern bool bLoadedITCWasSIM;          // the first injection of the last table is excluded
extern int iLastLoadedITCGoodDataStart;  // first injection row not marked excluded

// What the readers fill; arrays are 1-based (entry 0 unused).
struct ITCFileData {
  int n = 0;                          // injections
  std::vector<float> MolarRatio;      // 1..n
  std::vector<float> NormalisedHeat;  // 1..n, per mole of injectant
  std::vector<float> RawHeat;         // 1..n (table readers)
  std::vector<float> InjVolume;       // 1..n
  std::vector<float> SyringeConc;     // 1..n+1, entry n+1 the closing value
  std::vector<float> CellConc;        // 1..n+1
  float CellVolume = 0;
  // Corrected thermogram of a peak-integration export: per injection the two value rows.
  int ThermogramInjections = 0;
  std::vector<int> ThermogramLength;                // 1..count
  std::vector<std::vector<float>> ThermogramFirst;  // 1..count, each 1..length
  std::vector<std::vector<float>> ThermogramSecond;
};

constexpr int kMaxBindWorksInjections = 1000;
constexpr int kMaxITCTableRows = 10000;
constexpr int kMaxThermogramInjections = 1000;
constexpr int kMaxThermogramPoints = 1000;
constexpr double kITCTableCellVolume = 1414.4;

bool LoadBindWorksITCText(const std::string& text, ITCFileData& out);
bool LoadBindWorksITCFile(const char* filename, ITCFileData& out);
// The table reader refuses files named ".nitpic" (left to the export reader).
bool LoadVPITCText(const std::string& text, ITCFileData& out);
bool LoadVPITCFileAll(const char* filename, ITCFileData& out);
bool LoadNITPICITCText(const std::string& text, ITCFileData& out);
bool LoadNITPICITCFile(const char* filename, ITCFileData& out);
// True when the file holds exactly n limit pairs; each pair is sorted into (lower, upper).
bool ReadITCErrorText(const std::string& text, int n, std::vector<float>& lower,
                      std::vector<float>& upper);
bool ReadITCErrorFile(const char* filename, int n, std::vector<float>& lower,
                      std::vector<float>& upper);

// The system's own table of n injections (arrays 1-based; concentrations 1..n+1 on the
// readers' scale). With raw heats they are written as DH and the closing row starts "-\t-".
// False when the file cannot be written (the caller reports it).
std::string ITCDatText(int n, const float* ratio, const float* heat, const float* vol,
                       const float* syringe, const float* cell, const float* rawHeat = nullptr);
bool WriteITCDatFile(const char* filename, int n, const float* ratio, const float* heat,
                     const float* vol, const float* syringe, const float* cell);
bool WriteITCDatFile(const char* filename, int n, const float* ratio, const float* heat,
                     const float* vol, const float* syringe, const float* cell,
                     const float* rawHeat);
