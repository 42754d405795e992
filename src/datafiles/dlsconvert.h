// Converters of the text exports of DLS instruments and correlators into the system's DLS
// files. Each converter has a core over the input text that returns the files to write (so that
// fuzz targets and tests reach it without files) and a wrapper that reads the input and writes
// the files through SaveCurveInDLSFormat. Lags are written as they are (not as powers of 10),
// values as g2 − 1. No command reaches them.
#pragma once

#include <string>
#include <vector>

#include "datafiles/dlsdat.h"

namespace datafiles {

struct DLSConvertedFile {
  std::string name;           // output path
  std::string comment;
  DLSPARAMETER header{};
  std::vector<float> lag;     // 1-based: element 0 unused
  std::vector<float> value;   // 1-based
  int Points() const { return static_cast<int>(lag.size()) - 1; }
};

// Largest channel count a converter accepts.
constexpr int kMaxDLSChannels = 1000;

// Cores. Each returns the converter's result (see the wrappers); on a refusal (0 or false) the
// list is empty. `outname` is the output name given (multi-measurement converters use only its
// folder); `inname` is the input file name (the comment of the multi-measurement files).
int ConvertDynamicsV7(const std::string& text, const std::string& outname, float refindex,
                      float solviscosity, float wavelength, float scatangle, float temperature,
                      bool commas, std::vector<DLSConvertedFile>& out);
int ConvertPhotoCor(const std::string& text, const std::string& outname,
                    std::vector<DLSConvertedFile>& out);
bool Convert2col(const std::string& text, const std::string& outname, bool g2m1, float timeunit,
                 float baselinecountrate, float temperature, float elapsedsecs, float countrate,
                 float refindex, float visc, float scatangle, float wavelength,
                 std::vector<DLSConvertedFile>& out);
int ConvertBrookhaven(const std::string& text, const std::string& outname, bool dos,
                      std::vector<DLSConvertedFile>& out);
bool ConvertDynamicsV4(const std::string& text, const std::string& inname,
                       const std::string& outname, float refindex, float solviscosity,
                       float wavelength, float scatangle, float temperature, int nchannels,
                       std::vector<DLSConvertedFile>& out);
int ConvertDLSFiles(const std::string& text, const std::string& inname, const std::string& outname,
                    float refindex, float solviscosity, int nchannels, float scatangle,
                    float wavelength, std::vector<DLSConvertedFile>& out);
int ConvertDLSFiles2638(const std::string& text, const std::string& inname,
                        const std::string& outname, float refindex, float solviscosity,
                        int nchannels, bool bwithtimecourse, std::vector<DLSConvertedFile>& out);

// Writes the converted files (bDontLog set for the writes, bSaveFieldToIntensity cleared);
// false when one could not be written.
bool WriteConvertedDLSFiles(const std::vector<DLSConvertedFile>& files);

}  // namespace datafiles

// The converters: 1 / true / the number of measurements on success, 0 / false on a refusal
// (a name missing, an input that cannot be read or is empty, a marker or key missing, channel
// counts beyond the data or above 1000).
int MakeDLSFilesDynamicsV7(const char* InFileName, const char* OutFileName, float refindex,
                           float solviscosity, float wavelength, float scatangle, float temperature);
int MakeDLSFilesDynamicsV6(const char* InFileName, const char* OutFileName, float refindex,
                           float solviscosity, float wavelength, float scatangle, float temperature);
int MakeDLSFilesPhotoCor(const char* InFileName, const char* OutFileName);
bool Make2colDLSFile(const char* InFileName, const char* OutFileName, float timeunit,
                     float baselinecountrate, float temperature, float elapsedsecs, float countrate,
                     float refindex, float visc, float scatangle, float wavelength);
bool Make2colDLSFileg2m1(const char* InFileName, const char* OutFileName, float temperature,
                         float elapsedsecs, float countrate, float refindex, float visc,
                         float scatangle, float wavelength);
int MakeBrookhavenFile(const char* InFileName, const char* OutFileName);
int MakeBrookhavenFileDOS(const char* InFileName, const char* OutFileName);
bool MakeDLSFilesDynamicsV4(const char* infilename, const char* outfilename, float refindex,
                            float solviscosity, float wavelength, float scatangle,
                            float temperature, int nchannels);
int MakeDLSFiles(const char* infilename, const char* outfilename, const char* commentline,
                 float refindex, float solviscosity, int nchannels, float scatangle,
                 float wavelength);
int MakeDLSFiles2638(const char* infilename, const char* outfilename, const char* commentline,
                     float refindex, float solviscosity, int nchannels, bool bwithtimecourse);
