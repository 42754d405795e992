// Data sets with known parameters for judging how fits end, each made with the program's own
// writers and models and loaded as a user would: A + B at sedimentation equilibrium (cells at
// three speeds), one species at equilibrium whose molar mass lies beyond the limit a run takes,
// A + B titrations (ITC tables with a baseline, a slope, a cell concentration stated off the
// truth, two classes of sites), A + B velocity cells (heteroset.h), non-interacting species in
// velocity (with a typed meniscus range), the example analysis of the source tree, and a
// straight line with a slope held at 0 or above injected as its own fit problem.
//
// Each generator leaves the model at the true values with nothing floated but what it names;
// the caller chooses the starts and the optimizer.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../tests/common/massaction.h"
#include "datafiles/itcfiles.h"
#include "datafiles/xladat.h"
#include "evaluation/sedeq.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitproblem.h"
#include "fitting/newoptimize.h"
#include "kit/gausdev.h"
#include "parameters/lammsettings.h"
#include "heteroset.h"
#include "titrationheats.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/ui/window.h"
#include "resources/commandids.h"
#include "velocityset.h"

namespace endcases {

inline plat::headless::HeadlessBackend& Hb() { return plat::headless::defaultBackend(); }

// Runs fn in a child process within `limit` seconds (the engine's state is global: one fit
// cannot disturb the next) and returns what it wrote; where it wrote nothing, *status says how
// it ended (waitpid's status). thrown makes the text of an exception; *piped is false where no
// pipe could be opened.
inline std::string InChildProcess(const std::function<std::string()>& fn, int limit,
                                  const std::function<std::string(const std::exception&)>& thrown, int* status,
                                  bool* piped) {
  int fds[2];
  *piped = pipe(fds) == 0;
  if (!*piped) return "";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    alarm(static_cast<unsigned>(limit));
    std::string text;
    try {
      text = fn();
    } catch (const std::exception& e) {
      text = thrown(e);
    }
    const ssize_t wrote = ::write(fds[1], text.data(), text.size());
    (void)wrote;
    _exit(0);
  }
  ::close(fds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t k; (k = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(k));
  ::close(fds[0]);
  *status = 0;
  waitpid(pid, status, 0);
  return text;
}

// The example analysis beside the build folder of the running program ("" where none is known).
inline std::string ExampleBesideTheBuild() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return (exe.parent_path().parent_path() / "examples/two-species").string();
}

// Clears every fit flag of the model's parameter rows.
inline void FloatNothing() {
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  for (int i = 0; i < n; ++i)
    if (rows[i].vary) {
      if (rows[i].varyIsBool) *static_cast<bool*>(const_cast<void*>(rows[i].vary)) = false;
      else *static_cast<int*>(const_cast<void*>(rows[i].vary)) = 0;
    }
}

// Puts x into slot n of the experiment list.
inline void Slot(CExperiment& x, int n) {
  AllocateExperimentArray();
  ppAllExperiments[n] = &x;
  x.iExperimentNumber = n;
}

// ---- sedimentation equilibrium ----

// Interference scans of npts points from r0 in steps dr, one per speed (rpm), written into
// folder `sub` and loaded as one equilibrium experiment; the meniscus and bottom 0.05 cm beyond
// the first and last point, the signal 0 until the caller computes it.
inline std::unique_ptr<CExperiment> LoadEquilibrium(const std::string& sub, const std::vector<float>& rpms,
                                                    int npts = 120, float r0 = 6.85f, float dr = 0.0025f) {
  const std::string dir = benchvel::Folder() + sub;
  std::filesystem::create_directories(dir);
  std::string names;
  std::vector<float> r(npts + 1), s(npts + 1, 0.0f);
  for (size_t k = 0; k < rpms.size(); ++k) {
    for (int i = 1; i <= npts; ++i) r[i] = r0 + (i - 1) * dr;
    const double t = 30000 + 600.0 * k, w = 2 * M_PI * rpms[k] / 60;
    const std::string name = "s" + std::to_string(100 + k) + ".ip1";
    plat::FILETIME ft{};
    SaveCurveInVUZFormat((dir + "/" + name).c_str(), npts, r.data(), s.data(), nullptr, "scan", true, ft, ft, ft,
                         false, 'P', 1, 20.0f, static_cast<long>(rpms[k]), static_cast<long>(t),
                         static_cast<float>(w * w * t), 280, 1);
    names += (k ? " " : "") + name;
  }
  auto x = std::make_unique<CExperiment>();
  x->ExperimentType = SEDEQUILIBRIUM;
  x->LoadVUZData(nullptr, dir.c_str(), names.c_str());
  x->SetLoadDefaults();
  x->Meniscus = r0 - 0.05f;
  x->Bottom = r0 + (npts - 1) * dr + 0.05f;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  return x;
}

// Adds Gaussian noise of sigma to the fitted values of x (computed at the truth) as its data.
inline void DataFromFit(CExperiment& x, float sigma, std::mt19937& gen) {
  std::normal_distribution<float> noise(0.0f, sigma);
  for (int k = 1; k <= x.NFILES; ++k)
    for (int i = 1; i <= x.NDAT[k]; ++i) x.ppAData[k][i] = x.ppAFit[k][i] + noise(gen);
  x.ExperimentalNoise = sigma;
  x.bNoiseIsDefault = false;
  x.MakeCommonDataAvgs();
}

// A + B <-> AB at equilibrium: cells at the loadings (M of A and B), each with a scan at every
// speed, extinctions 5e4 and 8e4 per M and cm, noise 0.005. Floated: nothing.
struct EquilibriumAB {
  float logK = 5.0f, MA = 30000.0f, MB = 45000.0f;
  std::vector<std::pair<float, float>> loadings{{4e-6f, 6e-6f}, {8e-6f, 4e-6f}, {6e-6f, 1.2e-5f}};
  std::vector<float> rpms{10000.0f, 15000.0f, 20000.0f};
  float noise = 0.005f;
  unsigned seed = 37;
};

inline std::vector<std::unique_ptr<CExperiment>> MakeEquilibriumAB(ZEZIWindow* w, const EquilibriumAB& s) {
  if (!bHetABC) SelectModel(w, 267);
  bHetABC = true;
  bNonInteract = false;
  bSedEqMassConservation = true;
  bAutoVaryConc = false;
  FloatNothing();
  logHetKa = s.logK, AssocMassA = s.MA, AssocMassB = s.MB;
  IncompetentFractA = IncompetentFractB = 0;
  std::mt19937 gen(s.seed);
  std::vector<std::unique_ptr<CExperiment>> cells;
  for (size_t c = 0; c < s.loadings.size(); ++c) {
    auto x = LoadEquilibrium("eq" + std::to_string(c + 1), s.rpms);
    x->Centerpiece = DOUBLESECTOR;
    x->xExtinctionCoeffA = 5e4f, x->xExtinctionCoeffB = 8e4f;
    x->Pathlength = 1.2f, x->xConcentrationFactor = 1.0f;
    x->pLocalConcentrations[1] = s.loadings[c].first, x->pLocalConcentrations[2] = s.loadings[c].second;
    x->xBaseline = 0;
    x->XPCurrentComponent = 1;
    SimMeniscus = x->Meniscus, SimBottom = x->Bottom;
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
    SedEqCalculateABC(x.get());
    DataFromFit(*x, s.noise, gen);
    Slot(*x, static_cast<int>(c) + 1);
    cells.push_back(std::move(x));
  }
  CheckXpTypes();
  return cells;
}

// The model of non-interacting species by s and M, nothing floated, the loadings not solved.
inline void SpeciesModel() {
  bHetABC = false;
  bNonInteract = true;
  bSpeciesAnalysis = true;
  bFitMandS = true;
  bAutoVaryConc = false;
  FloatNothing();
}

// One species at equilibrium whose molar mass is M (a factor above the limit a run takes, 1e12
// g/mol), at speeds so low that the gradient of so large a mass shows across the column:
// loading solved at every evaluation, M (as D/M, fitting M and s) the one parameter floated.
inline std::unique_ptr<CExperiment> MakeEquilibriumSpecies(ZEZIWindow* w, float M, const std::vector<float>& rpms,
                                                          float noise = 0.005f, unsigned seed = 41) {
  SpeciesModel();
  for (int c = 1; c <= 4; ++c) piComponentExist[c] = c == 1, pfConcentration[c] = 0.0f;
  pfConcentration[1] = 0.8f, pfSed[1] = 4.0f, pfDiffCoeff[1] = M;
  auto x = LoadEquilibrium("mass", rpms);
  x->Centerpiece = DOUBLESECTOR;
  x->xBaseline = 0;
  x->iExperimentNumber = 1;
  Slot(*x, 1);
  CheckXpTypes();
  EvaluateAllExperiments(w);
  std::mt19937 gen(seed);
  DataFromFit(*x, noise, gen);
  bAutoVaryConc = true;
  piVaryDiffCoeff[1] = 1;
  return x;
}

// ---- non-interacting species in velocity ----

// A species by its loading (signal units), s (S) and molar mass (g/mol).
struct VelocitySpecies {
  float c, s, M;
};

// Interference scans at 50 000 rpm from 6.35 to 7.1 cm (nscans of npts points, every 600 s from
// 1200 s), meniscus `meniscus`, bottom 7.2 cm: the species computed by the program at the
// truth on a grid of 2000 points, plus noise, loaded as experiment 1 with the species model
// (s and M) holding the species. Floated: nothing; typed meniscus range 6.2 to 6.3 cm.
struct VelocityShape {
  int nscans = 16, npts = 150;
  float noise = 0.005f;
  unsigned seed = 43;
};

inline void SetSpecies(const std::vector<VelocitySpecies>& sp) {
  for (int c = 1; c <= 4; ++c) {
    piComponentExist[c] = c <= static_cast<int>(sp.size());
    pfConcentration[c] = c <= static_cast<int>(sp.size()) ? sp[c - 1].c : 0.0f;
    if (c <= static_cast<int>(sp.size())) pfSed[c] = sp[c - 1].s, pfDiffCoeff[c] = sp[c - 1].M;
  }
}

// Computes the species at the truth into the fits of x (grid 2000) and makes its data of them.
inline void VelocityData(ZEZIWindow* w, CExperiment& x, const std::vector<VelocitySpecies>& sp, float meniscus,
                         const VelocityShape& shape) {
  SetSpecies(sp);
  x.Meniscus = meniscus;
  const int grid = nGridSize;
  nGridSize = 2000;
  EvaluateAllExperiments(w);
  nGridSize = grid;
  std::mt19937 gen(shape.seed);
  DataFromFit(x, shape.noise, gen);
}

inline std::unique_ptr<CExperiment> MakeVelocitySpecies(ZEZIWindow* w, const std::vector<VelocitySpecies>& sp,
                                                        float meniscus, const VelocityShape& shape = {}) {
  SpeciesModel();
  benchvel::ScanShape g;
  g.nscans = shape.nscans, g.npts = shape.npts;
  g.r0 = 6.35f, g.dr = (7.1f - 6.35f) / (shape.npts - 1);
  g.t0 = 600, g.dt = 600;
  auto x = benchvel::WriteAndLoad("vel", 50000.0f, [](int, int) { return 0.0f; }, g);
  x->Bottom = 7.2f;
  x->FitLeftLim = 6.35f, x->FitRightLim = 7.1f;
  x->SetFitLeftLimIndices();
  x->SetFitRightLimIndices();
  x->MINMENISCUS = 6.2f, x->MAXMENISCUS = 6.3f, x->MINBOTTOM = 7.15f, x->MAXBOTTOM = 7.25f;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  x->xBaseline = 0;
  Slot(*x, 1);
  CheckXpTypes();
  VelocityData(w, *x, sp, meniscus, shape);
  return x;
}

// ---- titrations ----

// B titrated into A: n injections of v µl into V µl from a syringe of S µM, the cell holding
// c0 µM of A (the c-value K c0 sets c0); heats per mole of injectant in cal/mol with a
// baseline (cal/mol) and a slope (kcal/mol per molar ratio), Gaussian noise a fraction of the
// first heat; the syringe 20 times the cell, to a molar ratio of about 3.5 (25 injections).
// The table states the cell `stated` times the cell it was made with. With n2 > 0 the heats
// are those of two classes of independent sites on A: one (log K, dH) and n2 (logK2, dH2).
struct Titration {
  double logK = 5.0, dH = -12.0, c = 3.0, baseline = 40.0, slope = 0.0, noise = 0.02, stated = 1.0;
  double n2 = 0.0, logK2 = 0.0, dH2 = 0.0;
  int n = 25;
  float V = static_cast<float>(kITCTableCellVolume), v = 10.0f;
  unsigned seed = 2024;
  double Cell() const { return c / std::pow(10.0, logK) * 1e6; }  // µM
  double Syringe() const { return 20.0 * Cell(); }
  // The syringe concentration as typed into the program.
  std::string SyringeTyped() const {
    char text[40];
    std::snprintf(text, sizeof text, "%g", Syringe());
    return text;
  }
};

// The cell and injected concentrations (µM) before injection k of a titration of cell volume V
// and injections v, unmixed neck: cell c0 and syringe S diluted by the volume displaced so far.
inline void TitrationState(double V, double v, double c0, double S, int k, double* cell, double* inj) {
  const double U = (k - 1) * v, a = U / (2.0 * V);
  *cell = c0 * (1.0 - a) / (1.0 + a);
  *inj = S * (U / V) / (1.0 + a);
}

// The table of t as written (its float values, in double) and the noise of its heats
// (cal/mol): the concentrations of the states as the program derives them from the stated
// cell and the typed syringe (unmixed neck), the heats from the true ones.
struct TitrationData {
  titrheats::Table table;
  double sigma = 0;
};

inline TitrationData MakeTitration(const Titration& t) {
  const double K = std::pow(10.0, t.logK), c0 = t.Cell(), S = t.Syringe();
  const int n = t.n;
  const std::vector<double> vols(n, t.v);
  const titrheats::Table truth = titrheats::States(t.V, c0, S, vols);
  // What the table and the program hold: floats, the cell as stated, the syringe as typed.
  titrheats::Table tab = titrheats::States(t.V, static_cast<float>(c0 * t.stated),
                                           static_cast<float>(std::stod(t.SyringeTyped())), vols);
  std::vector<double> content(n + 2);
  for (int k = 1; k <= n + 1; ++k) {
    const double a = truth.cell[k] * 1e-6, b = truth.inj[k] * 1e-6;
    if (t.n2 > 0) {
      double theta[2];
      titrheats::TwoClasses(a, b, 1.0, K, t.n2, std::pow(10.0, t.logK2), theta);
      content[k] = 1000.0 * a * (t.dH * theta[0] + t.n2 * t.dH2 * theta[1]);
    } else {
      content[k] = 1000.0 * t.dH * ComplexAB(a, b, K);
    }
  }
  std::vector<double> q(n + 1);
  for (int i = 1; i <= n; ++i) q[i] = titrheats::InjectionHeat(truth, i, content[i], content[i + 1]);
  TitrationData d;
  d.sigma = t.noise * std::fabs(q[1]);
  std::mt19937 gen(t.seed);
  std::normal_distribution<double> noise(0.0, d.sigma);
  for (int k = 1; k <= n + 1; ++k) tab.cell[k] = static_cast<float>(tab.cell[k]), tab.inj[k] = static_cast<float>(tab.inj[k]);
  for (int i = 1; i <= n; ++i) {
    tab.ratio[i] = static_cast<float>(tab.inj[i + 1] / tab.cell[i + 1]);
    tab.heat[i] = static_cast<float>(q[i] + t.baseline + 1000.0 * t.slope * tab.ratio[i] + noise(gen));
  }
  d.table = tab;
  return d;
}

// Writes the table of t into `path` (the program's ITC table); the noise of its heats (cal/mol),
// 0 when it cannot be written.
inline double WriteTitration(const Titration& t, const std::string& path) {
  const TitrationData d = MakeTitration(t);
  const int n = t.n;
  std::vector<float> r(n + 1), h(n + 1), v(n + 1, t.v), s(n + 2), c(n + 2);
  for (int k = 1; k <= n + 1; ++k) s[k] = static_cast<float>(d.table.inj[k]), c[k] = static_cast<float>(d.table.cell[k]);
  for (int i = 1; i <= n; ++i) r[i] = static_cast<float>(d.table.ratio[i]), h[i] = static_cast<float>(d.table.heat[i]);
  if (!WriteITCDatFile(path.c_str(), n, r.data(), h.data(), v.data(), s.data(), c.data())) return 0.0;
  return d.sigma;
}

// The A + B model, then the table loaded through the ITC load command as a user would (its
// dialog with the baseline, and the slope, ticked to float from 0; the syringe concentration
// typed), as experiment 1, weighted by the noise its heats were made with, or left at the
// program's default weight when `defaultNoise`. False when it did not load.
inline bool LoadTitration(ZEZIWindow* w, const Titration& t, const std::string& name, bool baseline, bool slope,
                          bool defaultNoise = false) {
  plat::DispatchCommand(*w, 267);
  std::filesystem::create_directories(benchvel::Folder());
  const std::string path = benchvel::Folder() + name;
  const double sigma = WriteTitration(t, path);
  if (!(sigma > 0)) return false;
  std::vector<std::pair<int, std::string>> fields;
  if (baseline) fields.push_back({463, "1"}), fields.push_back({458, "0"});
  if (slope) fields.push_back({673, "1"}), fields.push_back({479, "0"});
  Hb().expectOpenFile("", {path});
  Hb().expectDialog("893", fields);
  Hb().expectInput("", t.SyringeTyped());
  Hb().expectSaveFile("", path + ".xp");
  plat::DispatchCommand(*w, 905);
  if (!ppAllExperiments || !ppAllExperiments[1] || ppAllExperiments[1]->ExperimentType != ITC) return false;
  if (defaultNoise) return true;
  ppAllExperiments[1]->ExperimentalNoise = static_cast<float>(sigma);
  ppAllExperiments[1]->bNoiseIsDefault = false;
  return true;
}

// ---- the example ----

// The example analysis (two species by s and M from 12 velocity scans) copied from `from` into
// the bench folder and opened; false when it is not there or did not open.
inline bool OpenExample(ZEZIWindow* w, const std::string& from) {
  namespace fs = std::filesystem;
  if (from.empty() || !fs::exists(from + "/twospecies.talvorn")) return false;
  const std::string to = benchvel::Folder() + "example";
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  if (chdir(to.c_str()) != 0) return false;
  return w->ReadConfigFromFile((to + "/twospecies.talvorn").c_str()) && ppAllExperiments && ppAllExperiments[1];
}

// ---- a line with a bounded slope ----

// y = a + q x at 40 points x = i/40 with noise 0.01, q held at 0 or above (a value below 0 is
// written back as 0, as the clamp of a D or a loading does; its bound is one no answer sits
// on). The data are made so that their unconstrained least-squares slope lies `below` standard
// errors under 0. The objective is the reduced chi-square over n - 2.
struct BoundedLine : FitProblem {
  std::vector<double> x, y;
  double sigma = 0.01, se = 0;
  float par[3] = {0, 1.0f, 0.0f};
  int evaluations = 0;

  BoundedLine(double below, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    double sx = 0, sxx = 0;
    for (int i = 0; i < 40; ++i) {
      x.push_back(i / 40.0);
      y.push_back(1.0 + noise(gen));
      sx += x.back(), sxx += x.back() * x.back();
    }
    const double n = static_cast<double>(x.size()), mx = sx / n, sxxc = sxx - n * mx * mx;
    se = sigma / std::sqrt(sxxc);
    double my = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) my += y[i] / n;
    for (size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my);
    const double q = sxy / sxxc, want = -below * se;
    for (size_t i = 0; i < x.size(); ++i) y[i] += (want - q) * x[i];
  }
  double Chi(const float* v) const {
    const double q = std::max(0.0f, v[2]);
    double ssq = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double r = (y[i] - v[1] - q * x[i]) / sigma;
      ssq += r * r;
    }
    return ssq / (static_cast<double>(x.size()) - 2);
  }
  int Count() override { return 2; }
  void Pack(int n, float* v) override {
    for (int i = 1; i <= n && i <= 2; ++i) v[i] = par[i];
  }
  void Unpack(float* v) override { par[1] = v[1], par[2] = std::max(0.0f, v[2]); }
  float Evaluate(float* v, ZEZIWindow*) override {
    v[2] = std::max(v[2], 0.0f);
    Unpack(v);
    ++evaluations;
    return static_cast<float>(Chi(v));
  }
  void Randomize(int npoints, float** pp) override {
    // The program's generator, which its seed fixes.
    for (int i = 2; i <= npoints; i++)
      for (int j = 1; j <= 2; j++) pp[i][j] = pp[1][j] == 0.0f ? gausdev(0.01f) : pp[1][j] * (1.0f + gausdev(0.01f));
  }
  std::vector<EntryDomain> Domains() override { return {{0, 0, ""}, {-HUGE_VAL, HUGE_VAL, "a"}, {0, HUGE_VAL, "q"}}; }
  int NumPoints() override { return static_cast<int>(x.size()); }
  bool FitsAreDouble() override { return true; }
  void CurrentFits(double* out) override {
    for (size_t i = 0; i < x.size(); ++i) out[i] = par[1] + par[2] * x[i];
  }
  void PointWeights(MLPointWeight* w) override {
    for (size_t i = 0; i < x.size(); ++i) w[i].data = y[i], w[i].weight = 1.0 / (sigma * sigma);
  }
};

}  // namespace endcases
