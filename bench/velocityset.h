// Synthetic velocity experiments for the fit benchmarks: scans (by default 40 interference scans
// of 400 points) written in the scan file format into a temporary folder and loaded as an
// experiment.
#pragma once

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "experiments/xperimnt.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace benchvel {

inline std::string Folder() {
  static std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("talvorn_bench_vel_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string() + "/";
  }();
  return dir;
}

// Starts the program in the temporary folder with fresh preferences; message boxes are
// acknowledged (the fit's notes on adjusted limits).
inline std::unique_ptr<ZEZIApp> StartProgram() {
  plat::SetProgramFolder(Folder());
  SetProgramPath(Folder());
  InitializeDirectories();
  std::ofstream(Folder() + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
  static const char* argv0 = "talvorn";
  auto app = StartTalvorn(1, &argv0);
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  return app;
}

// The scans' shape: count, points, radii, times (s) and optics ('P' interference, 'R'
// absorbance).
struct ScanShape {
  int nscans = 40, npts = 400;
  float r0 = 6.0f, dr = 0.0028f;
  double t0 = 300, dt = 120;
  char type = 'P';
};

// Writes the scans of `shape` with signal a(k, i) into `sub` and loads them; the meniscus and
// bottom 0.05 cm beyond the first and last point.
inline std::unique_ptr<CExperiment> WriteAndLoad(const std::string& sub, float rpm,
                                          const std::function<float(int, int)>& a,
                                          const ScanShape& shape = {}) {
  const int nscans = shape.nscans, npts = shape.npts;
  const float r0 = shape.r0, dr = shape.dr;
  const std::string dir = Folder() + sub;
  std::filesystem::create_directories(dir);
  std::string names;
  std::vector<float> r(npts + 1), s(npts + 1);
  for (int k = 1; k <= nscans; ++k) {
    for (int i = 1; i <= npts; ++i) r[i] = r0 + (i - 1) * dr, s[i] = a(k, i);
    const double t = shape.t0 + shape.dt * k, w = 2 * M_PI * rpm / 60;
    const std::string name = "s" + std::to_string(100 + k) + (shape.type == 'R' ? ".ra1" : ".ip1");
    plat::FILETIME ft{};
    SaveCurveInVUZFormat((dir + "/" + name).c_str(), npts, r.data(), s.data(), nullptr, "scan", true, ft, ft,
                         ft, false, shape.type, 1, 20.0f, static_cast<long>(rpm), static_cast<long>(t),
                         static_cast<float>(w * w * t), 280, 1);
    names += (k > 1 ? " " : "") + name;
  }
  auto x = std::make_unique<CExperiment>();
  x->ExperimentType = SEDVELOCITY;
  x->LoadVUZData(nullptr, dir.c_str(), names.c_str());
  x->SetLoadDefaults();
  x->Meniscus = r0 - 0.05f;
  x->Bottom = r0 + (npts - 1) * dr + 0.05f;
  return x;
}

}  // namespace benchvel
