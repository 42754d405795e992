// The data generator: synthetic data sets written from the loaded experiments as templates,
// with the current discrete-species model and the conditions asked per experiment.
#include <cstdio>
#include <string>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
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

// The save dialog of one generated data set; false on cancel.
bool SaveAs(const char* preset, const char* title, int filterType, std::string& path) {
  LoadOldDirFile(IniDirectory);
  plat::SaveFileRequest req;
  req.title = title;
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
  CmFitParams();
  plat::backend().setCursor(plat::Cursor::Wait);
  bSimulationOutput = true;

  auto ask = [](float* v, float suggestion, const char* prompt,
                NumberPrompt row = NumberPrompt::AnyNumber) {
    return AskNumber(row, v, suggestion, true, prompt, kCaption);
  };
  auto yes = [this](const std::string& question) {
    return MessageBox(question.c_str(), kCaption, plat::MB_YESNO) == plat::IDYES;
  };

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
    if (type == SEDEQUILIBRIUM || type == SEDVELOCITY) {
      const bool eq = type == SEDEQUILIBRIUM;
      float meniscus = eq ? 6.8f : 6.2f, bottom = 7.2f;
      rpm = eq ? 10000.0f : 50000.0f;
      if (!ask(&rpm, rpm, "rotor speed (rpm)", NumberPrompt::RotorSpeed)) return;
      if (!ask(&meniscus, meniscus, "meniscus (cm)", NumberPrompt::Meniscus)) return;
      if (!ask(&bottom, bottom, "bottom (cm)", NumberPrompt::Bottom)) return;
      if (!ask(&noise, noise, "std of noise (OD)", NumberPrompt::NoiseLevel)) return;
      x->Meniscus = meniscus;
      x->Bottom = bottom;
    }
    if (type == ISOTHERM) {
      MessageBox("simulate for ISOTHERM not implemented yet", "ERROR", plat::MB_OK);
      continue;
    }

    std::string path;
    switch (type) {
      case DLS:
        noise = 0.0001f;
        if (!ask(&noise, noise, "std of noise (OD)", NumberPrompt::NoiseLevel)) return;
        if (!SaveAs("0000x.dlsdat", "save generated DLS data as", DLS, path)) return;
        x->GenerateDLSData(this, true, noise, path.c_str());
        break;
      case SEDEQUILIBRIUM: {
        float dr = 0.001f;
        if (!ask(&dr, dr, "density of points dr (cm)", NumberPrompt::RadialInterval)) return;
        if (!SaveAs("0000x.R01", "save generated equilibrium data as", SEDEQUILIBRIUM, path))
          return;
        x->GenerateSedEqData(this, false, dr, rpm, noise, path.c_str());
        break;
      }
      case MULTISEDEQ:
        // The multi-speed set keeps its own grids; only its noise is asked.
        if (!ask(&noise, noise, "std of noise (OD)", NumberPrompt::NoiseLevel)) return;
        if (!SaveAs("0000x.R01", "save generated equilibrium data with same name in new directory:",
                    SEDEQUILIBRIUM, path))
          return;
        x->GenerateSedEqData(this, true, 0.0f, 0.0f, noise, path.c_str());
        break;
      case SEDVELOCITY: {
        float dr = 0.003f, interval = 500.0f, nscans = 20.0f, accel = -1.0f;
        if (!ask(&dr, dr, "density of points dr (cm)", NumberPrompt::RadialInterval)) return;
        if (!ask(&interval, interval, "time interval of scans (sec)",
                 NumberPrompt::SimulatedScanInterval))
          return;
        if (!ask(&nscans, nscans, "number of simulated scans", NumberPrompt::SimulatedScans))
          return;
        if (yes("simulate with rotor acceleration phase?")) {
          accel = 200.0f;
          if (!ask(&accel, accel, "acceleration (rpm/sec)")) accel = -1.0f;
        }
        if (!SaveAs("", "save generated velocity data as", SEDVELOCITY, path)) return;
        x->GenerateSedVelData(this, false, dr, rpm, noise, interval, 0.0f,
                              static_cast<int>(nscans), accel, path.c_str());
        break;
      }
      default:
        break;
    }
  }
}
