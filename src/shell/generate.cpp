// The data generator: synthetic data sets written from the loaded experiments as templates,
// with the current discrete-species model and the conditions asked per experiment.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "datafiles/xladat.h"
#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/sys/memory.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "shell/loadsave.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

const char kCaption[] = "GENERATE DATA";

// What the generator switches for its run is switched back on every way out, cancels included.
struct GeneratorRun {
  GeneratorRun() { bSimulateSeparateExperiments = true; }
  ~GeneratorRun() {
    plat::backend().setCursor(plat::Cursor::Arrow);
    bSimulateSeparateExperiments = false;
  }
};

// The question that offers slot i's experiment as a template (empty: the type has none).
std::string Question(EXPERIMENTTYPE type, int i) {
  const char* format = nullptr;
  switch (type) {
    case DLS: format = "generate DLS data (set #%d)"; break;
    case SEDEQUILIBRIUM: format = "generate AUC equilibrium data (set #%d)"; break;
    case ISOTHERM: format = "generate ISOTHERM data (set #%d)"; break;
    case SEDVELOCITY: format = "generate AUC velocity data (set #%d)"; break;
    case MULTISEDEQ: format = "generate AUC multi-sedeq data for template set #%d"; break;
    case SPRSOLCOMP: format = "generate solution competition data (using xp #%d as template)"; break;
    case ANISOTROPY:
      format = "generate steady-state anisotropy data (using xp #%d as template)";
      break;
    case SPECTROSCOPY: format = "generate spectroscopy data (using xp #%d as template)"; break;
    default: return {};
  }
  char text[120];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

// The bytes of `nscans` scan files of `npoints` rows each, from the writer's own text of one
// and two rows (a header and a row as wide as any the generator writes).
double ScanFilesBytes(int nscans, int npoints) {
  const float r[3] = {0.0f, 19.9999f, 19.9999f}, a[3] = {0.0f, -1.23456e10f, -1.23456e10f};
  auto text = [&](int n) {
    return static_cast<double>(FormatVUZFile("[T OK]synthetic", n, r, a, nullptr, 'R', 1, -20.0f, 200000,
                                             1000000000L, 1.2345e20f, 100.0f, false, 1).size());
  };
  const double one = text(1), row = text(2) - one;
  return nscans * (one + (npoints - 1) * row);
}

// What a generated set will write, for the save dialog: "20 scans of 334 points, 0.3 MB".
std::string WrittenSize(int nscans, int npoints) {
  char text[120];
  std::snprintf(text, sizeof text, "%d scan%s of %d points, %.3g MB", nscans, nscans == 1 ? "" : "s",
                npoints, ScanFilesBytes(nscans, npoints) / 1e6);
  return text;
}

// The memory a generated velocity set takes at the peak of its run, measured as the peak
// resident memory (bench/bench_generatorplot.cpp: 500 to 5000 scans of 334 and 1001 points,
// within 10 %): the program with the example, some 34 kB a scan (its header, names, views and
// curves) and 246 bytes a point (data, fit, residuals and their copies, the common grid, the Lamm
// solver's arrays). A window that draws the plots records each point's moves and lines in the
// data and residual plots as well: some 500 bytes a point more (5000 scans of 1001 points took
// 3.94 GB in the window, 1.39 GB without one). The plot takes time in proportion to the points:
// a key stops it.
constexpr double kHeldBytesProgram = 25e6;
constexpr double kHeldBytesPerScan = 34e3;
double HeldBytesPerPoint() {
  return plat::backend().drawsOnScreen() ? 746.0 : 246.0;
}

double HeldBytes(int nscans, int npoints) {
  return kHeldBytesProgram + static_cast<double>(nscans) * (kHeldBytesPerScan + npoints * HeldBytesPerPoint());
}

std::string Amount(double bytes) {
  char text[40];
  if (bytes >= 1e9) std::snprintf(text, sizeof text, "%.3g GB", bytes / 1e9);
  else std::snprintf(text, sizeof text, "%.3g MB", bytes / 1e6);
  return text;
}

// The most scans of `npoints` points whose run fits in the memory the program may take (no bound
// where that memory is not known).
double ScansThatFit(int npoints) {
  const double usable = static_cast<double>(plat::UsableMemoryBytes());
  if (!(usable > 0) || npoints < 1) return 1e300;
  return std::floor((usable - kHeldBytesProgram) / (kHeldBytesPerScan + npoints * HeldBytesPerPoint()));
}

// What a generated velocity set writes and holds, for the save dialog: "5000 scans of 334 points,
// 67.1 MB; about 601 MB in memory", and where that is more than the program may take, so.
std::string WrittenAndHeldSize(int nscans, int npoints) {
  const double held = HeldBytes(nscans, npoints), free = static_cast<double>(plat::UsableMemoryBytes());
  std::string s = WrittenSize(nscans, npoints) + "; about " + Amount(held) + " in memory";
  if (free > 0 && held > free) s += ", more than the " + Amount(free) + " the program may take";
  return s;
}

// The cell of a generated scan set: a meniscus a scan file's radii hold (from their least
// step) that leaves room for two points below the top of a cell, and a bottom at least the
// least spacing beyond it.
bool AskCell(float* meniscus, float* bottom, const char* title) {
  const TypedRange& cell = NumberPromptOf(NumberPrompt::Bottom).range;
  if (!AskNumberWithin(NumberPrompt::Meniscus, RealRange(kMinScanRadialStep, cell.hi - kMinScanRadialStep),
                       meniscus, *meniscus, "meniscus (cm)", title))
    return false;
  const float suggestion = std::max(*bottom, static_cast<float>(*meniscus + kMinScanRadialStep));
  return AskNumberWithin(NumberPrompt::Bottom, RealRange(*meniscus + kMinScanRadialStep, cell.hi), bottom,
                         suggestion, "bottom (cm)", title);
}

// The spacing of the points, from the least a scan file holds to the whole cell.
bool AskSpacing(float* dr, float meniscus, float bottom, const char* title) {
  const double span = static_cast<double>(bottom) - meniscus;
  return AskNumberWithin(NumberPrompt::RadialInterval, RealRange(kMinScanRadialStep, span), dr,
                         static_cast<float>(std::min<double>(*dr, span)), "density of points dr (cm)", title);
}

// The save dialog of one generated data set; false on cancel. `size` (what will be written)
// follows the title.
bool SaveAs(const char* preset, const char* title, int filterType, std::string& path,
            const std::string& size = std::string()) {
  LoadOldDirFile(IniDirectory);
  plat::SaveFileRequest req;
  req.title = size.empty() ? std::string(title) : std::string(title) + " (" + size + ")";
  req.filters = LoadFileFilters(filterType);
  req.initialFolder = IniDirectory;
  req.suggestedName = preset;
  req.askOverwrite = true;
  path = plat::backend().saveFileDialog(req);
  if (path.empty()) return false;
  OutputFileName = path;
  return true;
}

}  // namespace

void ZEZIWindow::CmGenerate() {
  if (!bDiscreteDistribution) {
    if (MessageBox("implemented only for discrete distribution - switch model?", kCaption,
                   plat::MB_YESNO) != plat::IDYES)
      return;
    CmDiscreteDistribution();
  }
  GeneratorRun run;
  // A Cancel in the model's dialog cancels the generator (the command puts the model back).
  const long cancels = plat::CancelCount();
  CmFitParams();
  if (plat::CancelCount() != cancels) return;
  plat::backend().setCursor(plat::Cursor::Wait);
  bSimulationOutput = true;

  auto ask = [](float* v, float suggestion, const char* prompt,
                NumberPrompt row = NumberPrompt::AnyNumber) {
    return AskNumber(row, v, suggestion, true, prompt, kCaption);
  };
  auto yes = [this](const std::string& question) {
    return MessageBox(question.c_str(), kCaption, plat::MB_YESNO) == plat::IDYES;
  };
  // A generator that ends having generated nothing (No to every set, a template it cannot
  // simulate) is put back as after a Cancel: the model it switched to and the values its
  // dialog took were for the sets it did not make.
  bool generated = false;
  struct NothingGenerated {
    const bool& generated;
    ~NothingGenerated() {
      if (!generated) plat::NoteAbandoned();
    }
  } nothing{generated};

  for (int i = 1; i <= iMaxExp; ++i) {
    CExperiment* x = ppAllExperiments ? ppAllExperiments[i] : nullptr;
    if (!x) continue;
    const EXPERIMENTTYPE type = x->ExperimentType;
    if (type == SURFBIND) {
      // No generator for surface binding: said before anything is asked or changed.
      MessageBox("simulate for ISOTHERM not implemented yet", "ERROR", plat::MB_OK);
      continue;
    }
    const std::string question = Question(type, i);
    if (question.empty() || !yes(question)) continue;
    if (type == SPRSOLCOMP || type == SPECTROSCOPY || type == ANISOTROPY) {
      MessageBox("sorry, this function is not implemented yet", "ERROR", plat::MB_OK);
      continue;
    }

    float total = 1.0f;
    if (!ask(&total, 1.0f, "total concentration", NumberPrompt::Concentration)) return;
    float viscosity = STANDARDVISCOSITY;
    if (type != SEDEQUILIBRIUM && type != MULTISEDEQ && type != ISOTHERM) {
      float v = 10.0f * STANDARDVISCOSITY;
      if (!ask(&v, v, "buffer viscosity (P)", NumberPrompt::BufferViscosity)) return;
      viscosity = 0.1f * v;
    }
    if (type != ISOTHERM) {
      float density = STANDARDDENSITY, temperature = 20.0f;
      if (!ask(&density, density, "buffer density (g/ml)", NumberPrompt::BufferDensity)) return;
      if (!ask(&temperature, temperature, "temperature (C)", NumberPrompt::Temperature)) return;
      x->xConcentrationFactor = total;
      x->fBufferDensity = density;
      x->fBufferViscosity = viscosity;
      x->fBufferRelativeViscosity = viscosity / STANDARDVISCOSITY;
      x->fAverageTemperature = temperature;
      x->fRT = (temperature + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_;
      x->xBaseline = 0.0f;
      pfConcentration[1] = 1.0f;
    }

    float rpm = 0.0f, noise = 0.01f;
    const bool eq = type == SEDEQUILIBRIUM;
    float meniscus = eq ? 6.8f : 6.2f, bottom = 7.2f;
    if (type == SEDEQUILIBRIUM || type == SEDVELOCITY) {
      rpm = eq ? 10000.0f : 50000.0f;
      if (!ask(&rpm, rpm, "rotor speed (rpm)", NumberPrompt::RotorSpeed)) return;
      if (!AskCell(&meniscus, &bottom, kCaption)) return;
      if (!ask(&noise, noise, "std of noise (OD)", NumberPrompt::NoiseLevel)) return;
      x->Meniscus = meniscus;
      x->Bottom = bottom;
    }
    if (type == ISOTHERM) {
      MessageBox("simulate for ISOTHERM not implemented yet", "ERROR", plat::MB_OK);
      continue;
    }

    // The template's own scans, written again with fresh noise (several speeds).
    auto templateSize = [x] {
      int points = 0;
      for (int f = 1; f <= x->NFILES; ++f) points = std::max(points, x->NDAT ? x->NDAT[f] : 0);
      return WrittenSize(x->NFILES, points);
    };
    std::string path;
    const int shown = XPMessagesShown();
    bool made = true;
    switch (type) {
      case DLS:
        noise = 0.0001f;
        if (!ask(&noise, noise, "std of noise (OD)", NumberPrompt::NoiseLevel)) return;
        if (!SaveAs("0000x.dlsdat", "save generated DLS data as", DLS, path)) return;
        made = x->GenerateDLSData(this, true, noise, path.c_str());
        break;
      case SEDEQUILIBRIUM: {
        float dr = 0.001f;
        if (!AskSpacing(&dr, meniscus, bottom, kCaption)) return;
        if (!SaveAs("0000x.R01", "save generated equilibrium data as", SEDEQUILIBRIUM, path,
                    WrittenSize(1, GeneratedScanPoints(meniscus, bottom, dr))))
          return;
        made = x->GenerateSedEqData(this, false, dr, rpm, noise, path.c_str());
        break;
      }
      case MULTISEDEQ:
        // The multi-speed set keeps its own grids; only its noise is asked.
        if (!ask(&noise, noise, "std of noise (OD)", NumberPrompt::NoiseLevel)) return;
        if (!SaveAs("0000x.R01", "save generated equilibrium data with same name in new directory:",
                    SEDEQUILIBRIUM, path, templateSize()))
          return;
        made = x->GenerateSedEqData(this, true, 0.0f, 0.0f, noise, path.c_str());
        break;
      case SEDVELOCITY: {
        float dr = 0.003f, interval = 500.0f, nscans = 20.0f, accel = -1.0f;
        if (!AskSpacing(&dr, meniscus, bottom, kCaption)) return;
        // The second scan's time within what a scan file holds.
        if (!AskNumberWithin(NumberPrompt::SimulatedScanInterval, RealRange(0, kMaxScanSeconds / 2, true), &interval,
                             interval, "time interval of scans (sec)", kCaption))
          return;
        // As many scans as the loader takes back: at least two (one is no velocity experiment),
        // their common grid within its memory bound.
        // And no more than the memory the program may take holds while they are made and shown.
        const int points = GeneratedScanPoints(meniscus, bottom, dr);
        const double others = std::min({NumberPromptOf(NumberPrompt::SimulatedScans).range.hi,
                                         static_cast<double>(GeneratedScanLimit(meniscus, bottom, dr)),
                                         std::floor(kMaxScanSeconds / interval)});
        const double fit = ScansThatFit(points);
        const double most = std::min(others, fit);
        std::string because;
        if (fit < others)
          because = "more scans of " + std::to_string(points) + " points do not fit in the " +
                    Amount(static_cast<double>(plat::UsableMemoryBytes())) +
                    " of memory the program may take (about " +
                    Amount(kHeldBytesPerScan + points * HeldBytesPerPoint()) + " a scan)";
        if (most < 2) {
          MessageBox(("not even two scans of " + std::to_string(points) + " points fit in the memory the program may take"
                      " - choose a coarser density of points")
                         .c_str(),
                     kCaption, plat::MB_OK);
          return;
        }
        if (!AskNumberWithin(NumberPrompt::SimulatedScans, WholeRange(2, most), &nscans,
                             std::min(nscans, static_cast<float>(most)), "number of simulated scans", kCaption,
                             because))
          return;
        if (yes("simulate with rotor acceleration phase?")) {
          accel = 200.0f;
          if (!ask(&accel, accel, "acceleration (rpm/sec)", NumberPrompt::RotorAcceleration)) return;
        }
        if (!SaveAs("", "save generated velocity data as", SEDVELOCITY, path,
                    WrittenAndHeldSize(static_cast<int>(nscans), points)))
          return;
        made = x->GenerateSedVelData(this, false, dr, rpm, noise, interval, 0.0f,
                                     static_cast<int>(nscans), accel, path.c_str());
        break;
      }
      default:
        break;
    }
    // The set was generated and written (or its failure said): the command's work.
    plat::NoteWorkDone();
    generated = true;
    // A set that could not be made is said, where the generator has not said why.
    if (!made && XPMessagesShown() == shown)
      MessageBox(("the data of set #" + std::to_string(i) + " could not be generated; nothing was written").c_str(),
                 "ERROR", plat::MB_OK);
  }
}
