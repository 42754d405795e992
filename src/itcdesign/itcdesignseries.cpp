// The interactive makers of the ITC design tool: one configuration from the user's set-ups, and
// a series of configurations over one or two logarithmic grids of cell concentrations with the
// syringe concentration of every experiment following one of three rules.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/ioconfig.h"
#include "experiments/xpcollection.h"
#include "experiments/xpcopies.h"
#include "experiments/xperimnt.h"
#include "itc/itcdesign.h"
#include "itcdesign/itcdesignscope.h"
#include "itcdesign/itcdesigntool.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "platform/sys/clocale.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "shell/zeziwindow.h"
#include "tools/toolshell.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kConfigCaption = "simulate ITC config";
constexpr const char* kSeriesCaption = "simulate ITC config series";

bool Yes(const char* text, const char* caption) {
  return plat::MessageBox(text, caption, plat::MB_YESNO) == plat::IDYES;
}

// The templates of one run, in slots 1..n while their dialogs are shown; released (and their
// slots emptied) on every way out.
class TemplateSet {
 public:
  explicit TemplateSet(int n) : t_(n + 1, nullptr), ninj(n + 1, 0.0f), injvol(n + 1, 0.0f) {
    for (int x = 1; x <= n; ++x) t_[x] = NewITCTemplateExperiment();
    ninj[1] = 30.0f;
    injvol[1] = 10.0f;
  }
  ~TemplateSet() {
    EmptySlots();
    for (CExperiment* t : t_) delete t;
  }
  TemplateSet(const TemplateSet&) = delete;
  TemplateSet& operator=(const TemplateSet&) = delete;

  int size() const { return static_cast<int>(t_.size()) - 1; }
  CExperiment* operator[](int x) const { return t_[x]; }
  CExperiment** data() { return t_.data(); }
  // Template x starts from template x − 1's set-up, injection count and volume.
  void FollowPrevious(int x) {
    CopyXpITCParameters(t_[x - 1], t_[x]);
    ninj[x] = ninj[x - 1];
    injvol[x] = injvol[x - 1];
  }
  void Place(int x, const std::string& name) {
    ppAllExperiments[x] = t_[x];
    t_[x]->iExperimentNumber = x;
    Name(x, name);
  }
  void Name(int x, const std::string& name) {
    std::snprintf(t_[x]->ExperimentFileName, 260, "%s", name.c_str());
  }
  void EmptySlots() {
    for (int x = 1; x <= size() && x <= iMaxExp; ++x)
      if (ppAllExperiments[x] == t_[x]) ppAllExperiments[x] = nullptr;
    CheckXpTypes();
  }

 private:
  std::vector<CExperiment*> t_;

 public:
  std::vector<float> ninj, injvol;
};

// The injection count, volume and experiment dialog of template x; false where the user cancelled
// one of them, which ends the run.
bool AskTemplate(ZEZIWindow* w, TemplateSet& ts, int x) {
  const std::string caption = ts[x]->ExperimentFileName;
  int n = static_cast<int>(std::max(1.0f, std::min(10000.0f, ts.ninj[x])));
  float v = ts.injvol[x];
  if (!AskCount(NumberPrompt::ItcInjections, &n, n, "number of injections:", caption.c_str())) return false;
  if (!AskNumber(NumberPrompt::Microlitres, &v, ts.injvol[x], true, "injection volume (all equal):",
                 caption.c_str()))
    return false;
  ts.ninj[x] = static_cast<float>(n);
  ts.injvol[x] = v;
  FlagScope silenced(bAddExperimentSILENCED, true);
  return w->ModifyExperiment(x);
}

// dir/name.talvorn for whatever extension was typed.
std::string WithConfigExtension(const std::string& path, const char* ext) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExt ? path.substr(0, dot) : path) + ext;
}

void ProgressText(const std::string& text) {
  auto dc = plat::MainWindow().ClientDC();
  if (dc) dc->TextOut(50, 70, text);
}

// A number of the series; a cancel ends the run.
bool Ask(NumberPrompt row, float* v, float sugg, const char* prompt) {
  *v = sugg;
  return AskNumber(row, v, sugg, true, prompt, kSeriesCaption);
}
bool AskCount(NumberPrompt row, int* n, int sugg, const char* prompt) {
  return ::AskCount(row, n, sugg, prompt, kSeriesCaption);
}

struct SeriesSettings {
  float nc = 100, p = 0;     // constant noise, noise per µM of cell concentration
  float kd = 1;              // reference Kd, µM
  std::vector<float> cells;  // 1..N_c
  ITCSyringeRule rule = ITCSyringeRule::KdMultiple;
  std::vector<float> r;  // 1..N_s
  float rmmin = 1.3f;
  int nr = 1;
};

// Experiments first..first+N_r·N_s−1 at cell concentration c: replicate fastest.
void SetUpGroup(TemplateSet& ts, const SeriesSettings& s, int first, float c) {
  const int ns = static_cast<int>(s.r.size()) - 1;
  for (int j = 1; j <= ns; ++j)
    for (int rep = 1; rep <= s.nr; ++rep) {
      const int x = first + (j - 1) * s.nr + rep - 1;
      CExperiment* t = ts[x];
      t->ITCInicellconc = c;
      const float S = ITCDesignSyringeConc(s.rule, t->ITCcellvolume, ts.ninj[x], ts.injvol[x], c,
                                           s.kd, s.r[j], s.rmmin);
      t->ITCsyringconc = t->ITCsyingeconcIniRef = S;
      ts.Name(x, plat::CFormat("simITC_xp%d_rep%d_scratio%d", x, rep, j));
      t->ExperimentalNoise = ITCDesignNoise(s.nc, s.p, c);
    }
}

bool AskSyringeRule(SeriesSettings& s) {
  if (Yes("for syringe concentration: use the optimal final molar ratio Rm = 6.4/c^0.2 + 13/c ?",
          kSeriesCaption)) {
    s.rule = ITCSyringeRule::OptimalRatio;
    s.r.assign(2, 0.0f);
    return Ask(NumberPrompt::PositiveMolarRatio, &s.rmmin, 1.3f, "minimal Rm ratio:");
  }
  const bool kd = Yes("for syringe concentration: final xfold Kd / 2fold final molar ratio mininmum ?",
                      kSeriesCaption);
  s.rule = kd ? ITCSyringeRule::KdMultiple : ITCSyringeRule::FixedRatio;
  int ns = 1;
  if (!AskCount(NumberPrompt::ItcDesignRatios, &ns, kd ? 1 : 3,
                kd ? "# of syringe/Kd ratios per config:" : "# of syringe/cell ratios per config:"))
    return false;
  s.r.assign(ns + 1, 0.0f);
  if (ns == 1)
    return Ask(NumberPrompt::PositiveMolarRatio, &s.r[1], kd ? 3.0f : 10.0f,
               kd ? "final [titrant]/Kd ratio:" : "use syringe/cell ratio:");
  float lo = 0, hi = 0;
  if (!Ask(NumberPrompt::PositiveMolarRatio, &lo, kd ? 1.0f : 3.0f,
           kd ? "minimum final [titrant]/Kd ratio:" : "minimum syringe/cell ratio:") ||
      !Ask(NumberPrompt::PositiveMolarRatio, &hi, kd ? 10.0f : 30.0f,
           kd ? "maximum final [titrant]/Kd ratio:" : "maximum syringe/cell ratio:"))
    return false;
  for (int j = 1; j <= ns; ++j) s.r[j] = ITCDesignGridValue(lo, hi, ns, j);
  return true;
}

bool AskCellGrid(SeriesSettings& s, bool twoD) {
  const float kdsugg = static_cast<float>(std::pow(10.0, -static_cast<double>(logHetKa)) * 1e6);
  int nc = 2;
  auto count = [&] {
    return AskCount(NumberPrompt::ItcDesignCellConcentrations, &nc, 2,
                    twoD ? "number of cell concentrations in series:" : "number of cell concentrations:");
  };
  if (twoD && !count()) return false;
  if (!Ask(NumberPrompt::PositiveMicromolar, &s.kd, kdsugg, "reference Kd for simulation:")) return false;
  if (!twoD && !count()) return false;
  float lo = 0, hi = 0;
  if (!Ask(NumberPrompt::PositiveMicromolar, &lo, s.kd, "minimal cell concentration:") ||
      !Ask(NumberPrompt::PositiveMicromolar, &hi, 100.0f * s.kd, "maximal cell concentration:"))
    return false;
  s.cells.assign(nc + 1, 0.0f);
  for (int i = 1; i <= nc; ++i) s.cells[i] = ITCDesignGridValue(lo, hi, nc, i);
  return true;
}

}  // namespace

void GenerateITCConfig(ZEZIWindow* pWind) {
  char path[260] = "";
  if (!pWind->GetASavePath(path, 260, "enter filename to save ITC config", "talvorn")) return;
  const std::string config = WithConfigExtension(path, ".talvorn");
  int nxps = 1;
  if (!AskCount(NumberPrompt::ItcConfigExperiments, &nxps, 1, "number of experiments in config:", kConfigCaption))
    return;
  // The open analysis stays (set aside while the templates' dialogs use the slots) until the
  // last question is answered; a Cancel at any of them ends the command with nothing written.
  ExperimentsSetAside aside;
  TemplateSet ts(nxps);
  for (int x = 1; x <= nxps; ++x) {
    if (x > 1) ts.FollowPrevious(x);
    ts.Place(x, plat::CFormat("simulated_ITC_xp_#_%d", x));
    if (!AskTemplate(pWind, ts, x)) return;
  }
  CheckXpTypes();
  if (!ToolsOpenGlobalParameters(pWind)) return;
  ts.EmptySlots();
  aside.PutBack();
  ClearForGeneratedITCConfig(pWind);
  char save[260];
  std::snprintf(save, sizeof save, "%s", config.c_str());
  MakeSimulatedITCconfigFromScratch(false, pWind, save, nxps, ts.data(), ts.ninj.data(),
                                    ts.injvol.data());
}

void GenerateITCConfigSeries(ZEZIWindow* pWind) {
  DeleteConfigFileNames();
  if (!Yes("model and model parameters set?", kSeriesCaption)) return;
  char path[260] = "";
  if (!pWind->GetASavePath(path, 260, "enter filename to save ITC config series", "talvorn")) return;
  const std::string folder = WithConfigExtension(path, ".talvorn_series");
  if (const std::error_code made = plat::CreateNewFolder(folder)) {
    plat::MessageBox(plat::FileFailureText("could not create new directory", folder, plat::FileAccess::MakeFolder, made),
                     kSeriesCaption, plat::MB_OK);
    return;
  }
  // The folder goes again where a Cancel or a refusal at a later question ends the series before
  // a configuration is written into it; removing a folder that holds one fails. A series answered
  // through without a map keeps its (empty) folder.
  struct FolderIfUnused {
    std::string path;
    ~FolderIfUnused() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove(path, ignored);
    }
  } unused{folder};
  SeriesSettings s;
  if (!Ask(NumberPrompt::NoiseLevel, &s.nc, 100.0f, "constant noise contribution:") ||
      !Ask(NumberPrompt::NoiseLevel, &s.p, 0.0f, "noise ~ (cell conc/uM) factor:"))
    return;
  int dim = 0;
  if (Yes("1-d map of cell concs?", kSeriesCaption))
    dim = 1;
  else if (Yes("2-d map of cell concs?", kSeriesCaption))
    dim = 2;
  else
    Yes("3-d map of 2 cell concs and injection volumes?", kSeriesCaption);  // not offered
  if (dim == 0) {
    unused.path.clear();
    return;
  }
  SetSeriesDimension(dim);
  if (!AskCellGrid(s, dim == 2) || !AskSyringeRule(s)) return;
  if (!AskCount(NumberPrompt::ItcDesignReplicates, &s.nr, 1, "# of replicates per condition")) return;
  const int ns = static_cast<int>(s.r.size()) - 1;
  const int group = s.nr * ns, ne = dim * group;
  // Every experiment of a configuration, and the simulation beside them, need a collection slot.
  if (ne > iMaxExp) {
    plat::MessageBox(plat::CFormat("%d experiments per configuration (%d replicates x %d syringe values%s) "
                                   "exceed the %d experiment slots (iMaxExp)",
                                   ne, s.nr, ns, dim == 2 ? " x 2 groups" : "", iMaxExp),
                     kSeriesCaption, plat::MB_OK);
    return;
  }
  // As for one configuration: a Cancel at a template's questions leaves the open analysis.
  ExperimentsSetAside aside;
  TemplateSet ts(ne);
  const float startS = dim == 2 ? s.r[1] : 100.0f;
  for (int x = 1; x <= ne; ++x) ts[x]->ITCsyringconc = ts[x]->ITCsyingeconcIniRef = startS;
  const bool same = Yes("all xp's same parameters?", kSeriesCaption);
  for (int x = 1; x <= ne; ++x) {
    if (x > 1) ts.FollowPrevious(x);
    ts.Place(x, plat::CFormat("simulated_ITC_xp_#_%d", x));
    if (same && x > 1) continue;
    if (!AskTemplate(pWind, ts, x)) return;
  }
  CheckXpTypes();
  if (!ToolsOpenGlobalParameters(pWind)) return;
  ts.EmptySlots();
  aside.PutBack();
  ClearForGeneratedITCConfig(pWind);

  const int nc = static_cast<int>(s.cells.size()) - 1;
  auto make = [&](const std::string& name, bool removeAll, int ndim, float p1, float p2) {
    const std::string config = folder + "/" + name + ".talvorn";
    ProgressText(plat::CFormat("creating configuration %s   ", config.c_str()));
    char save[260];
    std::snprintf(save, sizeof save, "%s", config.c_str());
    if (MakeSimulatedITCconfigFromScratch(removeAll, pWind, save, ne, ts.data(), ts.ninj.data(),
                                          ts.injvol.data())) {
      AddConfigFileName(save, ndim, p1, p2);
      return;
    }
    // What a failed configuration left loaded goes, so that the next one starts empty.
    FlagScope silenced(bAddExperimentSILENCED, true);
    int guard = iMaxExp + 1;
    while (ppAllExperiments[1] && guard-- > 0) RemoveExperiment(pWind, 1);
  };
  if (dim == 1) {
    for (int i = 1; i <= nc; ++i) {
      SetUpGroup(ts, s, 1, s.cells[i]);
      make(plat::CFormat("cellc_%d", i), i < nc, 1, s.cells[i], 0.0f);
    }
  } else {
    for (int i = 1; i <= nc; ++i)
      for (int k = 1; k <= nc; ++k) {
        SetUpGroup(ts, s, 1, s.cells[i]);
        SetUpGroup(ts, s, group + 1, s.cells[k]);
        make(plat::CFormat("cellc_%d_cellc_%d", i, k), true, 2, s.cells[i], s.cells[k]);
      }
  }
  WriteConfigNamesToListFile();
  pWind->ConfigUnknown();
  ProgressText("all done!   ");
}
