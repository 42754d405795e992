// Small helpers shared by the data loaders of the experiment kinds.
#pragma once

#include <cstring>
#include <string>

class CExperiment;

// A new[]-allocated copy of s (the experiment's name fields are released with delete[]).
inline char* XPNewText(const std::string& s) {
  char* t = new char[s.size() + 1];
  std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

// An array of n + 1 null pointers (entry 0 unused).
template <typename T>
T* XPNewPointerArray(int n) {
  T* p = new T[n + 1];
  for (int i = 0; i <= n; ++i) p[i] = nullptr;
  return p;
}

// The extension of a file name with its full stop, or empty.
inline std::string XPExtension(const std::string& name) {
  const size_t p = name.find_last_of('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

// Releases the calibration tables of an experiment (the vectors of every data set, the pointer
// arrays and the counts). The tables, when they exist, hold max(NFILES, 1) data sets.
void XPFreeCalibration(CExperiment& x);
