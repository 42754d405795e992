// Tables of numbers as clipboard text: cells separated by one tab, rows ended by one line feed,
// numbers in "%g" (6 significant digits), filler cells "0", no header.
#pragma once

#include <string>

class CExperiment;

// No run has computed this experiment's fit: the fit is all zero (as loaded) or the last
// evaluation found no model for it.
bool NoFitYet(const CExperiment& x);

// Which indices of a set are used: all when `mask` is null; else only the indices 1..n whose
// entry is 1 (an index the mask does not cover counts as excluded, as in the objective).
struct ClipMask {
  const int* mask = nullptr;
  int n = 0;
  bool Uses(int i) const { return !mask || (i >= 1 && i <= n && mask[i] == 1); }
};

// The texts of the table writers; the sets are s = 1..nsets of the 1-based array lists, each
// with its index window. A set whose window is shorter than the table writes filler zeros; a
// masked index writes nothing for its set, not even the separator.
std::string MultiColumnTableText(float* const* const* columns, int ncolumns, const int* lower,
                                 const int* upper, int nsets, ClipMask mask);
// One x column shared by all sets, then one y column per set; a masked row is left out.
std::string SingleXTableText(const float* x, float* const* ppY, int smallind, int highind,
                             int nsets, ClipMask mask);
