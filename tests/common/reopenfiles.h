// Data that the save-and-reopen checks load (the whole-program tests and bench/reopen_sweep),
// written by the system's own writers.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/itcfiles.h"

namespace reopenfiles {

// 20 injections of 10 ul, made with 200 uM in the syringe and 20 uM in the cell, with sigmoid
// heats around a molar ratio of 1; the file "titration.dat" in `dir` (ending in a separator).
inline std::string WriteTitration(const std::string& dir) {
  const int n = 20;
  std::vector<float> ratio(n + 1), heat(n + 1), vol(n + 1, 10.0f), syr(n + 2), cell(n + 2);
  for (int k = 1; k <= n + 1; ++k) {
    const double f = std::exp(-10.0 * (k - 1) / kITCTableCellVolume);
    cell[k] = static_cast<float>(20.0 * f);
    syr[k] = static_cast<float>(200.0 * (1 - f));
  }
  for (int i = 1; i <= n; ++i) {
    ratio[i] = syr[i + 1] / cell[i + 1];
    heat[i] = static_cast<float>(-10.0 / (1 + std::exp(4.0 * (ratio[i] - 1.0))) - 0.3);
  }
  const std::string path = dir + "titration.dat";
  return WriteITCDatFile(path.c_str(), n, ratio.data(), heat.data(), vol.data(), syr.data(), cell.data())
             ? path
             : "";
}

// 152 lags from 1 us to 7.5 ms (log10 of the last, -2.1249387, is -2.124939 in six decimals)
// with a decaying correlation; the file "scatter.dlsdat" in `dir`.
inline std::string WriteCorrelation(const std::string& dir) {
  const int n = 152;
  std::vector<float> lag(n + 1), g2(n + 1);
  for (int i = 1; i <= n; ++i) {
    lag[i] = static_cast<float>(-6.0 + (std::log10(7.5e-3) + 6.0) * (i - 1) / (n - 1));
    g2[i] = static_cast<float>(0.8 * std::exp(-2.0 * std::pow(10.0, lag[i]) / 1e-4));
  }
  const std::string path = dir + "scatter.dlsdat";
  return SaveCurveInDLSFormat(path.c_str(), n, lag.data(), g2.data(), "dls", 20.0f, 300, 100.0f, 1.33f,
                              1.002f, 90.0f, 6.328e-5f, false)
             ? path
             : "";
}

}  // namespace reopenfiles
