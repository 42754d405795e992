// The experiment-file reader over arbitrary bytes. A third line "DATA" is replaced by the
// location of three scans written once into the scratch folder, so that inputs get past the
// loading of the data and exercise every later line; other third lines exercise the location
// forms themselves. Questions other than OK boxes end an input (the back end throws).
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/ioglobalpar.h"
#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "harness.h"
#include "models/cmodels.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

std::string DataLine() {
  static const std::string line = [] {
    const std::string dir = fuzz::ScratchFolder() + "data";
    std::filesystem::create_directories(dir);
    plat::SetProgramFolder(fuzz::ScratchFolder());
    SetProgramPath(fuzz::ScratchFolder());
    InitializeDirectories();
    AllocateExperimentArray();
    std::string names;
    const int ndat = 40;
    std::vector<float> r(ndat + 1), a(ndat + 1);
    for (int s = 1; s <= 3; ++s) {
      for (int i = 1; i <= ndat; ++i) {
        r[i] = 6.0f + 0.02f * i;
        a[i] = r[i] > 6.1f + 0.15f * s ? 0.8f : 0.05f;
      }
      const long t = 600L * s;
      const std::string name = "scan" + std::to_string(s) + ".RA1";
      std::ofstream(dir + "/" + name) << FormatVUZFile("[T OK] fuzz", ndat, r.data(), a.data(),
                                                       nullptr, 'R', 1, 20.0f, 50000, t,
                                                       static_cast<float>(t) * 2.74e7f, 280,
                                                       false, 1);
      names += (names.empty() ? "" : " ") + name;
    }
    return "\"" + dir + "\" \" " + names + "\"";
  }();
  return line;
}

// The location of a small isotherm table beside the scans, for a third line "ISODATA".
std::string IsothermLine() {
  static const std::string line = [] {
    const std::string dir = fuzz::ScratchFolder() + "data";
    DataLine();
    std::ofstream(dir + "/q.isotherm") << "2 1 0.5\n2 2 0.7\n2 4 0.9\n";
    return "\"" + dir + "\" \" q.isotherm\"";
  }();
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string location = DataLine();
  // Lines 1 and 2 end at the first two line ends; a third line "DATA" names the scratch scans.
  const size_t e1 = text.find('\n');
  const size_t e2 = e1 == std::string::npos ? e1 : text.find('\n', e1 + 1);
  if (e2 != std::string::npos && text.compare(e2 + 1, 5, "DATA\n") == 0)
    text.replace(e2 + 1, 4, location);
  else if (e2 != std::string::npos && text.compare(e2 + 1, 8, "ISODATA\n") == 0)
    text.replace(e2 + 1, 7, IsothermLine());
  fuzz::QuietBackend();
  bAlwaysCheckFileTimestamp = false;
  bDontAskVBar20 = true;
  nskipfiles = 1;
  const std::string path = fuzz::ScratchFolder() + "f.xp";
  try {
    CExperiment x;
    if (x.ReloadExperimentText(nullptr, path.c_str(), text)) {
      FUZZ_CHECK(x.ExperimentType >= NONE && x.ExperimentType <= ANISOTROPY);
      FUZZ_CHECK(x.Rotor == NOROTOR || x.Rotor == FOURHOLE || x.Rotor == EIGHTHOLE);
      FUZZ_CHECK(std::isfinite(x.Meniscus) && std::isfinite(x.Bottom));
      FUZZ_CHECK(std::isfinite(x.Pathlength) && std::isfinite(x.ExperimentalNoise));
      FUZZ_CHECK(std::isfinite(x.WeightExperiment) && std::isfinite(x.fBufferDensity));
      // The loadings are of one kind: signal, molar, or not known.
      FUZZ_CHECK(!(x.bLoadingsUnitsUnknown && x.bLoadingsInSignalUnits));
      // Quench factors are factors, or redirections to another complex.
      if (x.DataType == SWLIMITSISOTHERM && x.bXpWithQuenchFactors && x.pSpectralChanges)
        for (int k = 1; k <= NMAXSpectralChanges; ++k)
          FUZZ_CHECK(QuenchFactorFault(x.pSpectralChanges[k], k, NMAXSpectralChanges).empty());
    }
  } catch (const std::exception&) {
    // A question the input led to (the back end has no answer) or a refused computation.
  }
  RemoveAllData();
  plat::headless::defaultBackend().clear();
  return 0;
}
