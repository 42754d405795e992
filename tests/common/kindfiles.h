// Small data files of each experiment kind, written by the system's own writers (or in the
// format its generators write), for the whole-program tests that load them through the menus.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/isofiles.h"
#include "datafiles/itcfiles.h"

namespace kindfiles {

// Ten injections: molar ratios 0.2 .. 2.0, heats rising from -10 to -1 kcal/mol.
inline std::string WriteITC(const std::string& dir) {
  const int n = 10;
  std::vector<float> ratio(n + 1), heat(n + 1), vol(n + 1, 10.0f), syr(n + 2), cell(n + 2);
  for (int i = 1; i <= n + 1; ++i) {
    if (i <= n) {
      ratio[i] = 0.2f * i;
      heat[i] = -11.0f + i;
    }
    syr[i] = 20.0f * (i - 1);
    cell[i] = 100.0f - i;
  }
  const std::string path = dir + "titration.dat";
  EXPECT_TRUE(WriteITCDatFile(path.c_str(), n, ratio.data(), heat.data(), vol.data(), syr.data(),
                              cell.data()));
  return path;
}

// A titration of 20 injections of 10 ul (100 uM into 10 uM, the cell diluted by overflow) with
// sigmoid heats about a molar ratio of 1, written to `path`.
inline void WriteSigmoidTitration(const std::string& path) {
  const int n = 20;
  const double V = kITCTableCellVolume;
  std::vector<float> ratio(n + 1), heat(n + 1), vol(n + 1, 10.0f), syr(n + 2), cell(n + 2);
  for (int k = 1; k <= n + 1; ++k) {
    const double f = std::exp(-10.0 * (k - 1) / V);
    cell[k] = static_cast<float>(10.0 * f);
    syr[k] = static_cast<float>(100.0 * (1 - f));
  }
  for (int i = 1; i <= n; ++i) {
    ratio[i] = syr[i + 1] / cell[i + 1];
    heat[i] = static_cast<float>(-10.0 / (1 + std::exp(4.0 * (ratio[i] - 1.0))) - 0.3);
  }
  EXPECT_TRUE(WriteITCDatFile(path.c_str(), n, ratio.data(), heat.data(), vol.data(), syr.data(), cell.data()));
}

// Five lag times 1e-6 .. 1e-4 s with a decaying intensity autocorrelation.
inline std::string WriteDLS(const std::string& dir) {
  float lag[6] = {0, -6, -5.5f, -5, -4.5f, -4};
  float g2[6] = {0, 0.81f, 0.49f, 0.25f, 0.09f, 0.01f};
  const std::string path = dir + "scatter.dlsdat";
  EXPECT_TRUE(SaveCurveInDLSFormat(path.c_str(), 5, lag, g2, "dls", 20.0f, 300, 100.0f, 1.33f,
                                   1.0f, 90.0f, 6.328e-5f, false));
  return path;
}

// A titration of A by B in the rows of the isotherm writers: cA fixed, n concentrations of B
// rising by `step` from `cb1` (molar), and a binding curve s0 + ds cB / (cB + kd).
inline std::string WriteTitrationOfA(const std::string& path, int n, float ca, float cb1, float step,
                              float s0, float ds, float kd) {
  std::vector<float> cav(n + 1, ca), cb(n + 1), s(n + 1);
  for (int i = 1; i <= n; ++i) {
    cb[i] = i == 1 ? cb1 : cb[i - 1] * step;
    s[i] = s0 + ds * cb[i] / (cb[i] + kd);
  }
  std::ofstream(path) << IsothermTableText(n, cav.data(), cb.data(), nullptr, s.data());
  return path;
}

// Spectroscopy: cA 1 uM, cB from 0.1 to 12.8 uM.
inline std::string WriteSpectroscopy(const std::string& dir) {
  return WriteTitrationOfA(dir + "titration.siso", 8, 1e-6f, 1e-7f, 2, 1, 1, 1e-6f);
}

// A sedimentation isotherm as the isotherm generator writes it for a one-component model: the
// loading concentration of A (uM) and the weighted-average s, then the confidence limits.
inline std::string WriteSedIsotherm(const std::string& dir) {
  const std::string path = dir + "sw.isotherm";
  std::ofstream(path) << "0.100000 4.100000\n0.300000 4.300000\n1.000000 4.800000\n"
                         "3.000000 5.500000\n10.000000 6.200000\nCONFIDENCE\n"
                         "4.000000 4.200000\n4.200000 4.400000\n4.700000 4.900000\n"
                         "5.400000 5.600000\n6.100000 6.300000\n";
  return path;
}

// Surface binding: the surface concentration of A (2 uM) on every row, the analyte B rising.
inline std::string WriteSurfaceBinding(const std::string& dir) {
  return WriteTitrationOfA(dir + "surface.surfisotherm", 6, 2e-6f, 1e-8f, 4, 0, 100, 1e-7f);
}

// SPR competition: the calibration of the free analyte, then A fixed and B rising.
inline std::string WriteSPRCompetition(const std::string& dir) {
  const std::string path = dir + "competition.sprsolc";
  std::ofstream(path) << "CALIBRATION\n0.01 2\n0.1 15\n1 60\n10 95\nCOMPETITION_DATA\n"
                         "1 0.1 55\n1 0.3 48\n1 1 30\n1 3 12\n1 10 4\n";
  return path;
}

// Anisotropy of A (0.1 uM) titrated with B.
inline std::string WriteAnisotropy(const std::string& dir) {
  return WriteTitrationOfA(dir + "polar.faniso", 8, 1e-7f, 1e-8f, 2, 0.1f, 0.1f, 2e-7f);
}

}  // namespace kindfiles
