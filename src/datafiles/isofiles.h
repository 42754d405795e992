// Isotherm data files: the general table of concentrations and signal (".isotherm",
// ".surfisotherm", ".siso", ".faniso"), the SPR surface competition file with its calibration
// (".sprsolc") and the partial-concentration files with one value per species. Every reader
// has a core over the file's text and a thin path wrapper; refusals go to the file report
// (kit/filenumbers.h). Concentrations are micromolar in the files and molar in memory.
#pragma once

#include <string>
#include <vector>

// The plotting grid's settings (the application's preferences).
struct IsoGridSettings {
  int nPretty = 50;         // grid points per segment
  double prettyDist = 10;   // factor the grid extends beyond the data at each end
  bool singleCurve = false; // "force single curve in isotherms"
};

// What an isotherm reader fills. Arrays are 1-based (entry 0 unused).
struct IsothermFileData {
  int n = 0;
  std::vector<float> CA, CB, CC, CD, Signal;  // 1..n, molar
  // Which component is the plot abscissa, A..D. The readers set or clear them as their format
  // says and leave the others as given on entry; the first set one counts.
  bool abscissa[4] = {true, false, false, false};
  int m = 0;
  std::vector<float> PrettyCA, PrettyCB, PrettyCC, PrettyCD;  // 1..m, molar
  std::vector<float> ConfidenceLimitUp, ConfidenceLimitDown;  // 1..n, or empty when none
  // SPR competition files only: the calibration as written (micromolar), 1..calibNDAT.
  std::vector<float> CalibAnalyteConc, CalibSignal;
  int calibNDAT = 0;
  // The component that the readers chose as the abscissa (0..3 for A..D).
  int Dominant() const;
};

// The message of a zero in the dominant column of a general isotherm file.
extern const char* const kIsoZeroDominantText;

bool LoadIsothermText(const std::string& text, IsothermFileData& out, const IsoGridSettings& s);
bool LoadIsothermFile(const char* filename, IsothermFileData& out, const IsoGridSettings& s);

bool IsSPRSurfCompIsothermText(const std::string& text);
bool IsSPRSurfCompIsothermFile(const char* filename);
bool LoadSPRSurfCompIsothermText(const std::string& text, IsothermFileData& out,
                                 const IsoGridSettings& s);
bool LoadSPRSurfCompIsothermFile(const char* filename, IsothermFileData& out,
                                 const IsoGridSettings& s);

// Probes of the two partial-concentration headers; they write the counts (each output may be
// null) only when the header is valid.
bool IsPConcIsothermText(const std::string& text, int* pcomponents, int* pspecies);
bool IsPConcIsotherm(const char* filename, int* pcomponents, int* pspecies);
bool IsPConcIsothermGilbertText(const std::string& text, int* pcomponents, int* pspecies);
bool IsPConcIsothermGilbert(const char* filename, int* pcomponents, int* pspecies);
// Reads species `loadspecnumber` (1..nspecies) of a file of `ncomponents` (1..3) components.
bool LoadPConcIsothermText(const std::string& text, int ncomponents, int nspecies,
                           int loadspecnumber, IsothermFileData& out, const IsoGridSettings& s);
bool LoadPConcIsothermFile(const char* filename, int ncomponents, int nspecies,
                           int loadspecnumber, IsothermFileData& out, const IsoGridSettings& s);

// The rows of a general isotherm file as the system writes them: per point i = 1..n the
// concentrations of A and B, and of C when `CC` is given, in micromolar with six decimals
// (the arrays hold molar values), then the signal.
std::string IsothermTableText(int n, const float* CA, const float* CB, const float* CC,
                              const float* signal);
