// The error analyses swept over the kinds of experiment: each case is fitted in a `talvorn
// --script` run of its own, then the covariance matrix, a Monte Carlo of 20 iterations and the
// F-statistics confidence search of one parameter run on the fit, each followed by a Global
// Run and a refit. Per case the fit's reduced chi-square and its values with their scaled
// covariance errors, then one line per analysis:
//   MC/cov  the Monte Carlo spread of each parameter over its covariance error scaled by the
//           square root of the reduced chi-square (range over the parameters; 0.5 .. 2 is sound)
//   mean    the largest distance of the iterations' mean from the fit in standard errors of the
//           mean, |mean - fit| / (SD / sqrt(m)) over m iterations (within 3 is sound; the
//           program's own test of the mean, "landed away", says where it stands off)
//   F/cov   the half width of the confidence interval over the scaled covariance error of the
//           parameter searched
//   run     reduced chi-square of the Global Run after the analysis over the fit's (1: same)
//   refit   reduced chi-square of the refit after the analysis over the fit's
// The fluorescence model's cases run its own Monte Carlo (command 1081) too, in a run of its own,
// with a line per s range (and fluorophore of a segment): the spread of the integrated
// concentration over the iterations over its spread over independent noise draws solved at the
// fit's nonlinear parameters (0.5 .. 2 is sound), and the mean against the fit's integral as
// above; then whether the distribution, the parameters and the picture are as before it.
// Not a test (no test runs it): built on demand and run by hand (about a minute),
//   cmake --build build -j4 --target sweep_errors talvorn && build/sweep_errors [CASE...]
// with the program `talvorn` beside it and the example at ../examples/two-species. A case that
// cannot be scripted or whose run fails says so on its line.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/isofiles.h"
#include "datafiles/itcfiles.h"
#include "datafiles/xladat.h"
#include "resources/flotemplates.h"
#include "resources/globaltemplates.h"
#include "resources/mwltemplates.h"

namespace {

namespace fs = std::filesystem;

fs::path BesideMe(const char* relative) { return fs::read_symlink("/proc/self/exe").parent_path() / relative; }

std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }

// ---- the cases ----

struct Setup {
  std::string prepare;   // a run of its own that writes the data first ("" none)
  std::string config;    // the configuration opened at start ("" none)
  std::string load;      // script lines that load the data, set the model and its start
  std::string uncheck;   // script lines that uncheck the searched parameter in its dialog
  std::string searched;  // the searched parameter's label as the reports name it
  double width = 5;      // the search's range: this many scaled covariance errors either side
  std::string fit;       // script lines answering the questions of each run, fit and covariance
  // The fluorescence model's own Monte Carlo (command 1081), run after the fit on the s ranges
  // given, and its comparison: the integrals' scatter over independent noise draws, each its own
  // experiment, solved by a Global Run in a run of their own (`drawsLoad`; @FF0@ stands for the
  // fit's frictional ratio). The model's discrete species and the fluorophores (ranks) of its
  // one continuous segment (0: none).
  std::vector<std::pair<double, double>> floRanges;
  std::string drawsLoad;
  int draws = 0, floDiscrete = 0, floRanks = 0;
};

// Of several experiments, the search offers each one's parameters in turn: none is changed.
const char* const kNoExperimentEdited = "input cancel match \"edit experiment#\"\n";

struct Case {
  const char* name;
  std::function<Setup(const fs::path&)> make;  // writes the data into the folder
};

// A + B single-site heats per mole of injectant (cal/mol), concentrations recalculated as the
// program does with an unmixed neck: B (syringe S µM) into A (cell c0 µM), n injections of v µl.
struct Titration {
  int n = 25;
  double V = kITCTableCellVolume, c0 = 10.0, S = 100.0, v = 10.0;
};
void StateConcs(const Titration& t, int k, double* cell, double* inj) {
  const double U = (k - 1) * t.v, a = U / (2.0 * t.V);
  *cell = k == 1 ? t.c0 : t.c0 * (1.0 - a) / (1.0 + a);
  *inj = k == 1 ? 0.0 : t.S * (U / t.V) / (1.0 + a);
}
double ComplexAB(double a, double b, double K) {
  const double s = a + b + 1.0 / K;
  return 0.5 * (s - std::sqrt(std::max(0.0, s * s - 4.0 * a * b)));
}

// log K 6.05, ΔH -9.7 kcal/mol, a baseline of -70 cal/mol and 1 % noise; log K, ΔH and the
// baseline floated from off the truth. stored: the table's concentrations are used as stored.
Setup ITCCase(const fs::path& dir, bool stored) {
  Titration t;
  std::vector<double> ab(t.n + 2);
  std::vector<float> r(t.n + 1), h(t.n + 1), v(t.n + 1, static_cast<float>(t.v)), s(t.n + 2), c(t.n + 2);
  for (int k = 1; k <= t.n + 1; ++k) {
    double cell, inj;
    StateConcs(t, k, &cell, &inj);
    s[k] = static_cast<float>(inj);
    c[k] = static_cast<float>(cell);
    ab[k] = ComplexAB(cell * 1e-6, inj * 1e-6, std::pow(10.0, 6.05));
  }
  std::mt19937 gen(2024);
  const double w = t.v / (2.0 * t.V);
  std::vector<double> q(t.n + 1);
  for (int i = 1; i <= t.n; ++i)
    q[i] = 1000.0 * -9.7 * (ab[i + 1] * (1 + w) - ab[i] * (1 - w)) * t.V / (t.S * t.v * 1e-6);
  std::normal_distribution<double> noise(0.0, 0.01 * std::fabs(q[1]));
  for (int i = 1; i <= t.n; ++i) {
    r[i] = s[i + 1] / c[i + 1];
    h[i] = static_cast<float>(q[i] - 70.0 + noise(gen));
  }
  const std::string table = (dir / "titration.dat").string();
  WriteITCDatFile(table.c_str(), t.n, r.data(), h.data(), v.data(), s.data(), c.data());
  Setup out;
  out.load = "command 267\nopen \"" + table + "\"\ndialog 893 463=1 458=0" + (stored ? " 675=0 677=1" : "") +
             " press 1\ninput 100\nsave \"" + table + ".xp\"\ncommand 905\ncommand 213\ndialog \"A + B <--> AB\" " +
             Id("s4Edit") + "=5.6 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") + "=-9 " + Id("HetEnthalpyABCh") +
             "=1 press 1\ncommand 212\ncommand 818\n";
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\ndialog 893\n";
  out.searched = "log10(KAB)";
  return out;
}

// The example: two species in twelve interference scans, TI and RI noise solved algebraically,
// the loadings of both species fitted.
Setup ExampleCase(const fs::path& dir) {
  const char* env = std::getenv("TALVORN_EXAMPLE");
  const fs::path example = env ? fs::path(env) : BesideMe("../examples/two-species");
  fs::copy(example, dir / "example", fs::copy_options::recursive);
  Setup out;
  out.config = (dir / "example" / "twospecies.talvorn").string();
  out.load = "dialog 306\n";
  out.uncheck = "dialog 306 404=0\ndialog 399\n";
  out.searched = "s1";
  out.width = 40;  // the interval counts the noise parameters solved algebraically
  return out;
}

// The generator's template of an equilibrium cell (6.8 to 7.2 cm, 40 points), and the script
// lines that load it as three experiments.
fs::path EquilibriumTemplate(const fs::path& dir) {
  const int n = 40;
  std::vector<float> r(n + 1), a(n + 1);
  for (int i = 1; i <= n; ++i) {
    r[i] = 6.8f + 0.01f * i;
    a[i] = 0.2f + 0.01f * i;
  }
  const fs::path raw = dir / "raw.RA1";
  std::ofstream(raw) << FormatVUZFile("equilibrium", n, r.data(), a.data(), nullptr, 'R', 1, 20.0f, 15000, 100000,
                                      2.5e14f, 280, false, 1);
  return raw;
}
std::string LoadTemplateCells(const fs::path& raw, const fs::path& dir) {
  std::string s;
  for (int k = 1; k <= 3; ++k) {
    s += "open \"" + raw.string() + "\"\ndialog 693 press 1\n";
    if (k == 1) s += "input 0.73 match \"global vbar\"\n";
    s += "save \"" + (dir / ("raw" + std::to_string(k) + ".xp")).string() + "\"\ncommand 236\n";
  }
  return s;
}

// The three cells' fits saved with noise 0.005 (the data the analyses are run on), as the
// equilibrium cases make them.
std::string SaveThreeNoisyFits(const fs::path& dir) {
  std::string s;
  for (int k = 1; k <= 3; ++k)
    s += "input " + std::to_string(k) + " match \"save experiment #\"\nsave \"" +
         (dir / "fit" / ("f" + std::to_string(k) + ".dat")).string() +
         "\" match \"save fit in\"\ninput 0.005 match \"add noise?\"\n";
  return s;
}

// The three saved fits loaded as equilibrium experiments (6.8 to 7.2 cm) and saved as xp1..3.
std::string LoadThreeSavedFits(const fs::path& dir) {
  std::string load;
  for (int k = 1; k <= 3; ++k) {
    load += "open @FIT" + std::to_string(k) + "@\ndialog 693 469=6.8 470=7.2 press 1\n";
    if (k == 1) load += "input 0.73 match \"global vbar\"\n";
    load += "save \"" + (dir / ("fit" + std::to_string(k) + ".xp")).string() + "\"\ncommand 236\n";
  }
  return load;
}

// Sedimentation equilibrium of A + B <-> AB (log K 5.5, 30 and 50 kDa), three cells at 12, 15
// and 18 krpm with mass conservation, written by the program's generator with noise 0.005 in a
// run of their own; the constant and the masses floated from 5 % off.
Setup EquilibriumCase(const fs::path& dir) {
  struct Cell {
    float a, b;
    int rpm;
  };
  const Cell cells[3] = {{4, 6, 12000}, {8, 4, 15000}, {6, 12, 18000}};
  auto q = [](const fs::path& p) { return "\"" + p.string() + "\""; };
  const fs::path raw = EquilibriumTemplate(dir);
  fs::create_directories(dir / "gen");
  fs::create_directories(dir / "fit");
  auto loadings = [&](int k, bool links) {
    const std::string x = std::to_string(k);
    std::string s;
    if (links) s += "input " + x + " match \"conc A of exp #" + x + "\"\n";
    s += "input " + std::to_string(cells[k - 1].a) + " match \"total ca\"\n";
    if (links) s += "input " + x + " match \"conc B of exp #" + x + "\"\n";
    return s + "input " + std::to_string(cells[k - 1].b) + " match \"total cb\"\n";
  };
  auto params = [&](float off, const char* vary) {
    auto set = [&](const char* edit, const char* box, float value) {
      return " " + Id(edit) + "=" + std::to_string(value) + " " + Id(box) + "=" + vary;
    };
    return "dialog \"A + B <--> AB\"" + set("s4Edit", "s4Ch", (1 - off) * 5.5f) +
           set("d1Edit", "d1Ch", (1 + off) * 30000.0f) + set("d2Edit", "d2Ch", (1 - off) * 50000.0f) + " " +
           Id("s2Ch") + "=1 press 1\ncommand 212\n";
  };
  Setup out;
  std::string s = "seed 1\n" + LoadTemplateCells(raw, dir);
  s += "messagebox Yes match \"switch model?\"\ndialog \"Discrete Distribution\"\n";
  for (int k = 1; k <= 3; ++k)
    s += "messagebox Yes match \"generate AUC equilibrium data (set #" + std::to_string(k) +
         ")\"\ninput 1 match \"total concentration\"\ninput 0.99823 match \"buffer density\"\n"
         "input 20 match \"temperature\"\ninput " + std::to_string(cells[k - 1].rpm) +
         " match \"rotor speed\"\ninput 6.8 match \"meniscus\"\ninput 7.2 match \"bottom\"\n"
         "input 0 match \"std of noise\"\ninput 0.008 match \"density of points\"\nsave " +
         q(dir / "gen" / ("t" + std::to_string(k) + ".RA1")) + " match \"save generated equilibrium\"\n";
  // The loadings of the three cells (command 515).
  std::string loadingCommand =
      "messagebox No match \"show buttons instead\"\nmessagebox No match \"save in preferences\"\n";
  for (int k = 1; k <= 3; ++k)
    loadingCommand += "input " + std::to_string(k) + " match \"Experiment #\"\n" + loadings(k, true);
  loadingCommand += "command 515\n";
  s += "command 214\ncommand 267\n" + params(0.0f, "0") + loadingCommand + "command 213\n";
  s += SaveThreeNoisyFits(dir);
  out.prepare = s + "command 203\n";
  // The saved fits (named after the dummy name f<k>) found when the second run is written.
  const std::string load = LoadThreeSavedFits(dir);
  out.load = load + "command 267\n" + params(0.05f, "1") + loadingCommand;
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\n" + kNoExperimentEdited;
  out.searched = "log10(KAB)";
  return out;
}

// Sedimentation equilibrium of one species (50 kDa) in three cells with loadings 0.5, 1 and 1.5
// at 15 krpm (multispeed: at 12, 15 and 18 krpm), written by the program's generator with noise
// 0.005 in a run of their own; the loadings (species analysis) and the baselines solved
// algebraically, M floated from 47.5 kDa.
Setup EquilibriumSpeciesCase(const fs::path& dir, bool multispeed) {
  auto q = [](const fs::path& p) { return "\"" + p.string() + "\""; };
  const fs::path raw = EquilibriumTemplate(dir);
  fs::create_directories(dir / "fit");
  auto species = [](const char* caption, const char* m, const char* vary) {
    return std::string("dialog \"") + caption + "\" " + Id("comp1Ch") + "=1 " + Id("d1Edit") + "=" + m + " " +
           Id("d1Ch") + "=" + vary + " " + Id("s1Edit") + "=4 " + Id("s1Ch") + "=0 " + Id("comp2Ch") + "=0 " +
           Id("comp3Ch") + "=0 " + Id("comp4Ch") + "=0 press 1\n";
  };
  std::string s = "seed 1\n" + LoadTemplateCells(raw, dir);
  s += "messagebox Yes match \"switch model?\"\n" + species("Discrete Distribution", "50000", "0");
  for (int k = 1; k <= 3; ++k)
    s += "messagebox Yes match \"generate AUC equilibrium data (set #" + std::to_string(k) + ")\"\ninput " +
         std::to_string(0.5 * k) + " match \"total concentration\"\ninput 0.99823 match \"buffer density\"\n"
         "input 20 match \"temperature\"\ninput " + std::to_string(multispeed ? 9000 + 3000 * k : 15000) +
         " match \"rotor speed\"\ninput 6.8 match \"meniscus\"\ninput 7.2 match \"bottom\"\ninput 0.005 match \"std of noise\"\ninput 0.008 match \"density of points\"\n"
         "save " + q(dir / "fit" / ("f" + std::to_string(k) + ".RA1")) + " match \"save generated equilibrium\"\n";
  Setup out;
  out.prepare = s + "command 214\n";
  std::string load;
  for (int k = 1; k <= 3; ++k) {
    load += "open @FIT" + std::to_string(k) + "@\ndialog 693 469=6.8 470=7.2 463=1 press 1\n";
    if (k == 1) load += "input 0.73 match \"global vbar\"\n";
    load += "save " + q(dir / ("fit" + std::to_string(k) + ".xp")) + "\ncommand 236\n";
  }
  out.load = load + "command 198\n" + species("Species Analysis", "47500", "1") + "command 212\n";
  out.uncheck = "dialog \"Species Analysis\" " + Id("d1Ch") + "=0\n" + kNoExperimentEdited;
  out.searched = "D/M1";
  return out;
}

// Surface binding (flow): B from 10 nM to 10 µM over 2 µM of sites, the bound B as signal
// (log K 6.05) with noise of 1 % of its plateau; log K floated from 5.6.
std::string WriteSurface(const fs::path& dir) {
  const int n = 12;
  std::mt19937 gen(4711);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<float> ca(n + 1), cb(n + 1), sig(n + 1);
  const double K = std::pow(10.0, 6.05);
  for (int i = 1; i <= n; ++i) {
    const double b = 1e-8 * std::pow(1e3, (i - 1.0) / (n - 1));
    ca[i] = 2e-6f;
    cb[i] = static_cast<float>(b);
    sig[i] = static_cast<float>(2.0 * K * b / (1.0 + K * b) + 2.0 * noise(gen));
  }
  const fs::path path = dir / "flow.surfisotherm";
  std::ofstream(path) << IsothermTableText(n, ca.data(), cb.data(), nullptr, sig.data());
  return path.string();
}
std::string LoadSurface(const std::string& path) {
  return "open \"" + path + "\"\ndialog 937 473=2 474=1 press 1\nsave \"" + path + ".xp\"\ncommand 936\n";
}
Setup SurfaceCase(const fs::path& dir) {
  Setup out;
  out.load = "command 267\n" + LoadSurface(WriteSurface(dir)) + "dialog \"A + B <--> AB\" " + Id("s4Edit") +
             "=5.6 " + Id("s4Ch") + "=1 press 1\ncommand 212\n";
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\ndialog 937\n";
  out.searched = "log10(KAB)";
  return out;
}
// SPR competition: B titrated into 1 µM A in solution from 10 nM to 10 µM (log K 6.05), the
// free A read by the surface through a straight calibration (10 µM to a signal of 10), noise
// 0.01; log K floated from 5.6.
Setup SPRCompetitionCase(const fs::path& dir) {
  const int n = 12;
  std::mt19937 gen(4711);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::ostringstream text;
  text << "CALIBRATION\n0 0\n10 10\nCOMPETITION_DATA\n";
  for (int i = 1; i <= n; ++i) {
    const double at = 1e-6, bt = 1e-8 * std::pow(1e3, (i - 1.0) / (n - 1));
    const double a = at - ComplexAB(at, bt, std::pow(10.0, 6.05));
    text << at * 1e6 << ' ' << bt * 1e6 << ' ' << 1e6 * a + noise(gen) << '\n';
  }
  const fs::path path = dir / "competition.sprsolc";
  std::ofstream(path) << text.str();
  Setup out;
  out.load = "command 267\nopen \"" + path.string() + "\"\ndialog 168 737=1 press 1\nsave \"" + path.string() +
             ".xp\"\ncommand 166\ndialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.6 " + Id("s4Ch") +
             "=1 press 1\ncommand 212\n";
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\ndialog 168\n";
  out.searched = "log10(KAB)";
  return out;
}

// A global fit of the recalculated titration and the surface binding: one constant.
Setup TitrationAndSurfaceCase(const fs::path& dir) {
  Setup out = ITCCase(dir, false);
  const std::size_t model = out.load.find("dialog \"A + B <--> AB\"");
  out.load.insert(model, LoadSurface(WriteSurface(dir)));
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\n" + kNoExperimentEdited;
  return out;
}

// A titration of A (held at `ca`, molar) by B over `decades` from `cb1`: n rows of the isotherm
// table with the signal s0 + ds [AB] / ca of A + B at log K, and noise of `noise` absolute.
std::string WriteTitration(const fs::path& path, double logK, double ca, double cb1, double decades, double s0,
                           double ds, double noise) {
  const int n = 12;
  std::mt19937 gen(4711);
  std::normal_distribution<double> e(0.0, noise);
  std::vector<float> a(n + 1), b(n + 1), sig(n + 1);
  for (int i = 1; i <= n; ++i) {
    const double cb = cb1 * std::pow(10.0, decades * (i - 1.0) / (n - 1));
    a[i] = static_cast<float>(ca);
    b[i] = static_cast<float>(cb);
    sig[i] = static_cast<float>(s0 + ds * ComplexAB(ca, cb, std::pow(10.0, logK)) / ca + e(gen));
  }
  std::ofstream(path) << IsothermTableText(n, a.data(), b.data(), nullptr, sig.data());
  return path.string();
}

// Spectroscopy: B titrated into 5 µM A (log K 5.7); A's increment 1e6 per M, B dark, the
// complex's change floated from -4e5 (truth -5e5); noise 0.01 of a signal of 5 .. 2.5.
std::string LoadSpectroscopy(const fs::path& dir) {
  const std::string path = WriteTitration(dir / "titration.siso", 5.7, 5e-6, 2e-7, 2.5, 5.0, -2.5, 0.01);
  return "open \"" + path + "\"\ndialog 329 473=1000000 474=0 182=-400000 177=1 press 1\nsave \"" + path +
         ".xp\"\ncommand 176\n";
}
Setup SpectroscopyCase(const fs::path& dir) {
  Setup out;
  out.load = "command 267\n" + LoadSpectroscopy(dir) + "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.2 " +
             Id("s4Ch") + "=1 press 1\ncommand 212\n";
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\ndialog 329\n";
  out.searched = "log10(KAB)";
  return out;
}

// Anisotropy of 0.1 µM labelled A titrated with B (log K 6.7): anisotropy 0.1 free, 0.2 bound,
// A and AB equally bright, B dark, noise 0.001; log K and the complex's anisotropy floated (from
// 6.3 and 0.18), those of A and B held.
Setup AnisotropyCase(const fs::path& dir) {
  const std::string path = WriteTitration(dir / "polar.faniso", 6.7, 1e-7, 1e-8, 3.0, 0.1, 0.1, 0.001);
  Setup out;
  out.load = "command 267\nopen \"" + path + "\"\ndialog 326 473=1 474=0 182=0 177=0 press 1\nsave \"" + path +
             ".xp\"\ncommand 167\ndialog \"A + B <--> AB\" " + Id("s4Edit") + "=6.3 " + Id("s4Ch") + "=1 " +
             Id("toEdit") + "=0.1 " + Id("fixeddtCh") + "=0 " + Id("mxEdit") + "=0 " + Id("rinoiseCh") + "=0 " +
             Id("XSpecEditM") + "=0.18 " + Id("baselineCh") + "=1 press 1\ncommand 212\n";
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\ndialog 326\n";
  out.searched = "log10(KAB)";
  return out;
}

// A global fit of the spectroscopy and the surface binding: one constant.
Setup SpectroscopyAndSurfaceCase(const fs::path& dir) {
  Setup out = SpectroscopyCase(dir);
  const std::size_t model = out.load.find("dialog \"A + B <--> AB\"");
  out.load.insert(model, LoadSurface(WriteSurface(dir)));
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\n" + kNoExperimentEdited;
  return out;
}

// Isotherms from sedimentation: the weight-average s of A + B (log K 5.7; 3, 5 and 6.6 S) with
// B titrated into 2 µM A and A into 3 µM B, 1 % noise; the constant and s(AB) floated.
Setup SedimentationIsothermCase(const fs::path& dir) {
  std::mt19937 gen(4711);
  std::normal_distribution<double> noise(0.0, 0.01);
  auto write = [&](const char* name, bool varyB) {
    const int n = 12;
    std::vector<float> ca(n + 1), cb(n + 1), s(n + 1);
    for (int i = 1; i <= n; ++i) {
      const double x = 2e-7 * std::pow(300.0, (i - 1.0) / (n - 1));
      ca[i] = static_cast<float>(varyB ? 2e-6 : x);
      cb[i] = static_cast<float>(varyB ? x : 3e-6);
      const double ab = ComplexAB(ca[i], cb[i], std::pow(10.0, 5.7));
      s[i] = static_cast<float>((3.0 * (ca[i] - ab) + 5.0 * (cb[i] - ab) + 2 * 6.6 * ab) / (ca[i] + cb[i]) *
                                (1 + noise(gen)));
    }
    const fs::path path = dir / name;
    std::ofstream(path) << IsothermTableText(n, ca.data(), cb.data(), nullptr, s.data());
    return path.string();
  };
  const std::string a = write("titrate_b.isotherm", true), b = write("titrate_a.isotherm", false);
  Setup out;
  out.load = "open \"" + a + "\" \"" + b + "\"\ndialog 695 press 1\ninput 0.73 match \"global vbar\"\nsave \"" + a +
             ".xp\"\ncommand 735\ncommand 267\ndialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.0 " + Id("s4Ch") +
             "=1 " + Id("sHetAEdit") + "=3 " + Id("sHetACh") + "=0 " + Id("sHetBEdit") + "=5 " + Id("sHetBCh") +
             "=0 " + Id("sHetABEdit") + "=6.0 " + Id("sHetABCh") + "=1 press 1\ncommand 212\n";
  out.uncheck = "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0\ndialog 695\n";
  out.searched = "log10(KAB)";
  return out;
}

// ---- isotherms from sedimentation of three and four components ----

// A species of the components A, B, C (and D): how many of each it holds, the log10 of its
// overall association constant (M^-1 per bound component; 0 for a free component) and its s (S).
struct Species {
  int n[4];
  double logK, s;
};

// The concentrations of the species by the law of mass action. The logs x of the free
// concentrations make the mass balances g_j(x) = sum_k n_kj K_k exp(n_k . x) - tot_j vanish;
// their Jacobian H_ij = sum_k n_ki n_kj c_k is positive definite, so the Newton step -H^-1 g
// lowers the sum of the squared relative imbalances: Newton steps (at most 5 in a log each) with
// backtracking on that sum. A component of total 0 is absent with its complexes. Ends the sweep
// where a balance is not met to 1e-12.
std::vector<double> SolveSpecies(const std::vector<Species>& sp, const double tot[4]) {
  const std::size_t ns = sp.size();
  std::vector<int> on;  // the components present
  for (int j = 0; j < 4; ++j)
    if (tot[j] > 0) on.push_back(j);
  const std::size_t m = on.size();
  double x[4] = {0, 0, 0, 0};
  for (int j : on) x[j] = std::log(tot[j]);
  std::vector<double> c(ns);
  double g[4];
  auto evaluate = [&](const double* y) {  // the concentrations, the imbalances and their sum
    for (std::size_t k = 0; k < ns; ++k) {
      double e = sp[k].logK * std::log(10.0);
      bool present = true;
      for (int j = 0; j < 4; ++j) {
        present = present && (sp[k].n[j] == 0 || tot[j] > 0);
        e += sp[k].n[j] * y[j];
      }
      c[k] = present ? std::exp(e) : 0.0;
    }
    double sum = 0;
    for (int j : on) {
      g[j] = -tot[j];
      for (std::size_t k = 0; k < ns; ++k) g[j] += sp[k].n[j] * c[k];
      sum += (g[j] / tot[j]) * (g[j] / tot[j]);
    }
    return sum;
  };
  double r = evaluate(x);
  for (int it = 0; it < 500 && r > 1e-28; ++it) {
    // H d = -g by elimination with partial pivoting over the components present.
    double a[4][5];
    for (std::size_t p = 0; p < m; ++p) {
      for (std::size_t q = 0; q < m; ++q) {
        a[p][q] = 0;
        for (std::size_t k = 0; k < ns; ++k) a[p][q] += sp[k].n[on[p]] * sp[k].n[on[q]] * c[k];
      }
      a[p][m] = -g[on[p]];
    }
    for (std::size_t p = 0; p < m; ++p) {
      std::size_t best = p;
      for (std::size_t q = p + 1; q < m; ++q)
        if (std::fabs(a[q][p]) > std::fabs(a[best][p])) best = q;
      std::swap(a[p], a[best]);
      for (std::size_t q = p + 1; q < m; ++q) {
        const double f = a[q][p] / a[p][p];
        for (std::size_t k = p; k <= m; ++k) a[q][k] -= f * a[p][k];
      }
    }
    double d[4] = {0, 0, 0, 0};
    double longest = 0;
    for (std::size_t p = m; p-- > 0;) {
      double v = a[p][m];
      for (std::size_t q = p + 1; q < m; ++q) v -= a[p][q] * d[on[q]];
      d[on[p]] = v / a[p][p];
      longest = std::max(longest, std::fabs(d[on[p]]));
    }
    double t = longest > 5 ? 5 / longest : 1, y[4];
    for (int half = 0; half < 60; ++half, t *= 0.5) {
      for (int j = 0; j < 4; ++j) y[j] = x[j] + t * d[j];
      if (evaluate(y) < r) break;
    }
    std::copy(y, y + 4, x);
    r = evaluate(x);
  }
  if (!(r <= 1e-24)) {
    std::fprintf(stderr, "the mass action was not solved (relative imbalance %g)\n", std::sqrt(r));
    std::exit(1);
  }
  return c;
}

// A titration series of 12 points: the titrated component (0 A, 1 B, 2 C, 3 D) from 0.2 µM over
// 300-fold, the others at the given totals (M).
struct Series {
  const char* name;
  double tot[4];
  int titrated;
};

// The weight-average s of every series (every component as bright per mole: a species counts
// with the number of its components) with 1 % noise, written as isotherm tables of `ncomp`
// concentrations (µM) into `dir`: their names, quoted, separated by blanks.
std::string WriteSwIsotherms(const fs::path& dir, const std::vector<Species>& sp, int ncomp,
                             std::initializer_list<Series> series) {
  std::mt19937 gen(4711);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::string files;
  for (const Series& set : series) {
    std::string table;
    for (int i = 1; i <= 12; ++i) {
      double tot[4] = {set.tot[0], set.tot[1], set.tot[2], set.tot[3]};
      tot[set.titrated] = 2e-7 * std::pow(300.0, (i - 1.0) / 11);
      const std::vector<double> c = SolveSpecies(sp, tot);
      double sum = 0;
      for (std::size_t k = 0; k < sp.size(); ++k)
        sum += (sp[k].n[0] + sp[k].n[1] + sp[k].n[2] + sp[k].n[3]) * sp[k].s * c[k];
      char line[64];
      for (int j = 0; j < ncomp; ++j) {
        std::snprintf(line, sizeof line, "%f ", static_cast<float>(tot[j]) * 1e6);
        table += line;
      }
      std::snprintf(line, sizeof line, "%f\n",
                    static_cast<float>(sum / (tot[0] + tot[1] + tot[2] + tot[3]) * (1 + noise(gen))));
      table += line;
    }
    const fs::path path = dir / set.name;
    std::ofstream(path) << table;
    files += (files.empty() ? "\"" : " \"") + path.string() + "\"";
  }
  return files;
}

// The free components A, B and C at 3, 5 and 4 S, followed by `complexes`.
std::vector<Species> WithFree(std::initializer_list<Species> complexes) {
  std::vector<Species> sp = {{{1, 0, 0}, 0, 3.0}, {{0, 1, 0}, 0, 5.0}, {{0, 0, 1}, 0, 4.0}};
  sp.insert(sp.end(), complexes);
  return sp;
}

// " id=value" for each named field of a parameter dialog.
std::string Fields(std::initializer_list<std::pair<const char*, double>> fields) {
  std::string out;
  char value[32];
  for (const auto& [name, v] : fields) {
    std::snprintf(value, sizeof value, "%g", v);
    out += " " + Id(name) + "=" + value;
  }
  return out;
}

// The free components' s (3, 5 and 4 S), held; log K(AB) and its s (6.6 S) in the fields all
// three-component dialogs share, log K(AB) floated from `logKAB`.
std::string SharedTernaryFields(double logKAB) {
  return Fields({{"sHetAEdit", 3}, {"sHetACh", 0}, {"sHetBEdit", 5}, {"sHetBCh", 0}, {"c1Edit", 4},
                 {"sHetABBCh", 0}, {"d4Edit", logKAB}, {"d4Ch", 1}, {"sHetAAEdit", 6.6}, {"sHetAACh", 0}});
}

// The isotherms in `files` loaded under the model of `command`, its dialog `dialog` answered
// with `fields`, the constant `searched` searched.
Setup TernarySetup(const fs::path& dir, int command, int dialog, const std::string& files, const std::string& fields,
                   const char* searched) {
  const std::string d = "dialog " + std::to_string(dialog);
  Setup out;
  out.load = "command " + std::to_string(command) + "\nopen " + files +
             "\ndialog 695 press 1\ninput 0.73 match \"global vbar\"\nsave \"" + (dir / "iso.xp").string() +
             "\"\ncommand 735\n" + d + fields + " press 1\ncommand 212\n";
  out.uncheck = d + " " + Id("s4Ch") + "=0\ndialog 695\n";
  out.searched = searched;
  return out;
}

// The three series of the ternary rows: B titrated into 2 µM A without C and beside 5 µM
// C, C titrated into 2 µM A beside 3 µM B.
const Series kNoC{"no_c.isotherm", {2e-6, 0, 0, 0}, 1}, kWithC{"with_c.isotherm", {2e-6, 0, 5e-6, 0}, 1},
    kTitrateC{"titrate_c.isotherm", {2e-6, 3e-6, 0, 0}, 2};

// Competition and triple complex: A, B and C binding as AB, AC and (where the triple complex
// is formed, cooperativity log q) ABC, K(ABC) = q K(AB) K(AC); AB 6.6, AC 6.0, ABC 8 S; log
// K(AB) 5.7, log K(AC) 6.0, log q 0.5, the constants floated from 0.3 below. Competition: B
// titrated into 2 µM A without C and beside 5 µM C. Triple complex: these two and C titrated
// into 2 µM A beside 3 µM B, the cooperativity floated too.
Setup TernaryIsothermCase(const fs::path& dir, bool triple) {
  std::vector<Species> sp = WithFree({{{1, 1, 0}, 5.7, 6.6}, {{1, 0, 1}, 6.0, 6.0}});
  if (triple) sp.push_back({{1, 1, 1}, 5.7 + 6.0 + 0.5, 8.0});
  const std::string files =
      triple ? WriteSwIsotherms(dir, sp, 3, {kNoC, kWithC, kTitrateC}) : WriteSwIsotherms(dir, sp, 3, {kNoC, kWithC});
  std::string fields = SharedTernaryFields(5.4) +
                       Fields({{"sHetABEdit", 6.0}, {"sHetABCh", 0}, {"s4Edit", 5.7}, {"s4Ch", 1}});
  if (triple) fields += Fields({{"sHetAABEdit", 8}, {"sHetAABCh", 0}, {"s3Edit", 0.2}, {"comp4Ch", 1}});
  return TernarySetup(dir, triple ? 888 : 358, triple ? 929 : 356, files, fields, "log10(KAC)");
}

// The multi-site models: A with two sites for B (AB and BA, both log K 5.7 and 6.6 S; BAB 8.5 S,
// no cooperativity between the sites), log K(AB) floated from 5.4 in each. The fields of the
// second site, its log cooperativity `coop` (0 in the microscopic models).
std::string SecondSiteFields(double coop = 0) {
  return Fields({{"s1Edit", 0}, {"comp2Ch", 0}, {"grEdit", 1}, {"eqWithHydrodynkdCh", 0}, {"Hetkoff2Edit", coop},
                 {"baselineCh", 0}, {"sHetABBEdit", 8.5}, {"Hetkoff2Ch", 0}});
}
std::vector<Species> TwoSitesForB(std::initializer_list<Species> more) {
  std::vector<Species> sp = WithFree({{{1, 1, 0}, 5.7, 6.6}, {{1, 1, 0}, 5.7, 6.6}, {{1, 2, 0}, 11.4, 8.5}});
  sp.insert(sp.end(), more);
  return sp;
}
// The rows of C's binding the multi-site dialogs share: its log K, floated from `logK`, the s of
// its first complex (6 S), the log cooperativity `coop` (floated where `floatCoop`), the s or
// s-ratio `s2` of the complex it makes, a second log cooperativity `coop2` (0 in the microscopic
// models) and the s or s-ratio `s3`.
std::string ThirdComponentFields(double logK, double coop, bool floatCoop, double s2, double s3, double coop2 = 0) {
  return Fields({{"s4Edit", logK}, {"s4Ch", 1}, {"sHetABEdit", 6.0}, {"sHetABCh", 0}, {"s3Edit", coop},
                 {"comp4Ch", floatCoop ? 1 : 0}, {"sHetAABEdit", s2}, {"sHetAABCh", 0}, {"sHetAABBEdit", coop2},
                 {"sHetAABBCh", 0}, {"blEdit", s3}, {"c3Ch", 0}});
}

// Quadruple complex: C binds A (log K(AC) 6.0, 6.0 S) with a cooperativity of log 0.5 to a B on
// either site (ABC, BAC 8 S) and of log 1.0 to both (BABC 10 S). Floated: log K(AB), log K(AC)
// from 5.7 and log K[AB]C/KAC from 0.2.
Setup ABBCTripleCase(const fs::path& dir) {
  const std::vector<Species> sp = TwoSitesForB({{{1, 0, 1}, 6.0, 6.0}, {{1, 1, 1}, 12.2, 8.0}, {{1, 1, 1}, 12.2, 8.0},
                                                 {{1, 2, 1}, 18.4, 10.0}});
  const std::string files = WriteSwIsotherms(dir, sp, 3, {kNoC, kWithC, kTitrateC});
  const std::string fields =
      SharedTernaryFields(5.4) + SecondSiteFields() +
      ThirdComponentFields(5.7, 0.2, true, 8, 1) +
      Fields({{"HetEnthalpyABBEdit", 1.0}, {"HetEnthalpyABCh", 0}, {"HetEnthalpyABEdit", 10}, {"eqWithVirialBCh", 0}});
  return TernarySetup(dir, 941, 945, files, fields, "log10(KAC)");
}

// Quintuple complex: C binds B, free (BC, log K 5.5, 6.0 S) or on A with a cooperativity of log
// 0.5 (ABC, BAC 8 S; BABC, CBAB 10 S; CBABC 11.5 S). Floated: log K(AB), log K(BC) from 5.2 and
// log K[AB]C/KBC from 0.2.
Setup ABBCCTripleCase(const fs::path& dir) {
  const std::vector<Species> sp =
      TwoSitesForB({{{0, 1, 1}, 5.5, 6.0}, {{1, 1, 1}, 11.7, 8.0}, {{1, 1, 1}, 11.7, 8.0}, {{1, 2, 1}, 17.4, 10.0},
                    {{1, 2, 1}, 17.4, 10.0}, {{1, 2, 2}, 23.4, 11.5}});
  const std::string files = WriteSwIsotherms(dir, sp, 3, {kNoC, kWithC, kTitrateC});
  const std::string fields =
      SharedTernaryFields(5.4) + SecondSiteFields() +
      ThirdComponentFields(5.2, 0.2, true, 8, 1) +
      Fields({{"HetEnthalpyABBEdit", 0}, {"HetEnthalpyABCh", 0}, {"HetEnthalpyABEdit", 10}, {"eqWithVirialBCh", 0},
              {"HetkoffAAEdit", 0}, {"HetEnthalpyAACh", 0}, {"HetEnthalpyAAEdit", 1}, {"HetEnthalpyAABBCh", 0},
              {"toEdit", 0}, {"HetEnthalpyABBCh", 0}, {"HetEnthalpyBBEdit", 11.5}, {"comp3Ch", 0}});
  return TernarySetup(dir, 947, 951, files, fields, "log10(KBC)");
}

// Two-site competition of A and C for B: C also carries two sites for B (BC, CB log K 6.0 and
// 6.0 S; BCB 7.5 S). B titrated into 2 µM A without C and beside 5 µM C; log K(AB) and log K(CB)
// floated, from 5.4 and 5.7.
Setup TwoSiteCompetitionCase(const fs::path& dir) {
  const std::vector<Species> sp = TwoSitesForB({{{0, 1, 1}, 6.0, 6.0}, {{0, 1, 1}, 6.0, 6.0}, {{0, 2, 1}, 12.0, 7.5}});
  const std::string files = WriteSwIsotherms(dir, sp, 3, {kNoC, kWithC});
  const std::string fields = SharedTernaryFields(5.4) + SecondSiteFields() + ThirdComponentFields(5.7, 0, false, 1, 7.5);
  return TernarySetup(dir, 359, 369, files, fields, "log10(KBC)");
}

// The same with macroscopic constants: K(AB1) and K(CB1) for the first B (log 5.7 and 6.0),
// K(AB2)/K(AB1) and K(CB2)/K(CB1) for the second (log -0.6 each: two like sites).
Setup TwoSiteCompetitionMacroCase(const fs::path& dir) {
  const std::vector<Species> sp = WithFree(
      {{{1, 1, 0}, 5.7, 6.6}, {{1, 2, 0}, 10.8, 8.5}, {{0, 1, 1}, 6.0, 6.0}, {{0, 2, 1}, 11.4, 7.5}});
  const std::string files = WriteSwIsotherms(dir, sp, 3, {kNoC, kWithC});
  const std::string fields =
      SharedTernaryFields(5.4) + SecondSiteFields(-0.6) + ThirdComponentFields(5.7, 0, false, 1, 7.5, -0.6);
  return TernarySetup(dir, 553, 560, files, fields, "log10(KBC)");
}

// Two-site competition of B and C for A: C binds either site of A (AC, CA log K 6.0 and 6.0 S;
// CAC 7.5 S) and beside a B with a cooperativity of log 0.3 (BAC, CAB 8 S). Floated: log K(AB),
// log K(AC) from 5.7 and the cooperativity from 0.
Setup TwoSiteCompetitionForACase(const fs::path& dir) {
  const std::vector<Species> sp = TwoSitesForB({{{1, 0, 1}, 6.0, 6.0}, {{1, 0, 1}, 6.0, 6.0}, {{1, 0, 2}, 12.0, 7.5},
                                                 {{1, 1, 1}, 12.0, 8.0}, {{1, 1, 1}, 12.0, 8.0}});
  const std::string files = WriteSwIsotherms(dir, sp, 3, {kNoC, kWithC, kTitrateC});
  const std::string fields =
      SharedTernaryFields(5.4) + SecondSiteFields() +
      ThirdComponentFields(5.7, 0, false, 1, 7.5) +
      Fields({{"KBACEdit", 0}, {"KBACCh", 1}, {"sBACEdit", 8}, {"sBACCh", 0}, {"KCABEdit", 0}, {"KCABCh", 0},
              {"sCABEdit", 1}, {"sCABCh", 0}});
  return TernarySetup(dir, 395, 483, files, fields, "log10(KBC)");
}

// The four-component ring A-B-C-D: pairs AB, BC, CD and DA (log K 5.7, 5.5, 6.0 and 5.2; 6.6,
// 6.0, 5.5 and 5.0 S), the chains of three without cooperativity (ABC 8, BCD 7.5, CDA 7.0, DAB
// 7.8 S) and the closed ring ABCD (log K 17.4, the four pairs' sum with a cooperativity of -5;
// 9.5 S); D free at 3.5 S. B titrated into 2 µM A, D titrated into 2 µM A, and C titrated into 2
// µM A beside 3 µM B and 3 µM D; log K of AB, BC and DA floated from 0.3 below.
Setup QuadRingCase(const fs::path& dir) {
  std::vector<Species> sp = WithFree({{{0, 0, 0, 1}, 0, 3.5},    {{1, 1, 0, 0}, 5.7, 6.6},  {{0, 1, 1, 0}, 5.5, 6.0},
                                      {{0, 0, 1, 1}, 6.0, 5.5},  {{1, 0, 0, 1}, 5.2, 5.0},  {{1, 1, 1, 0}, 11.2, 8.0},
                                      {{0, 1, 1, 1}, 11.5, 7.5}, {{1, 0, 1, 1}, 11.2, 7.0}, {{1, 1, 0, 1}, 10.9, 7.8},
                                      {{1, 1, 1, 1}, 17.4, 9.5}});
  const std::string files = WriteSwIsotherms(dir, sp, 4,
                                             {{"titrate_b.isotherm", {2e-6, 0, 0, 0}, 1},
                                              {"titrate_d.isotherm", {2e-6, 0, 0, 0}, 3},
                                              {"titrate_c.isotherm", {2e-6, 3e-6, 0, 3e-6}, 2}});
  const std::string fields =
      SharedTernaryFields(5.4) +
      Fields({{"KCABEdit", 3.5},          {"KCABCh", 0},         {"s4Edit", 5.2},          {"s4Ch", 1},
              {"sHetABEdit", 6.0},        {"sHetABCh", 0},       {"s1Edit", 6.0},          {"comp2Ch", 0},
              {"grEdit", 5.5},            {"eqWithHydrodynkdCh", 0}, {"HetEnthalpyABBEdit", 4.9}, {"HetEnthalpyABCh", 1},
              {"HetEnthalpyABEdit", 5.0}, {"eqWithVirialBCh", 0}, {"s3Edit", 0},           {"comp4Ch", 0},
              {"sHetAABEdit", 8},         {"sHetAABCh", 0},      {"Hetkoff2Edit", 0},      {"baselineCh", 0},
              {"sHetABBEdit", 7.5},       {"Hetkoff2Ch", 0},     {"sHetAABBEdit", 0},      {"sHetAABBCh", 0},
              {"blEdit", 7.0},            {"c3Ch", 0},           {"HetkoffAAEdit", 0},     {"HetEnthalpyAACh", 0},
              {"HetEnthalpyAAEdit", 7.8}, {"HetEnthalpyAABBCh", 0}, {"toEdit", -5},        {"HetEnthalpyABBCh", 0},
              {"HetEnthalpyBBEdit", 9.5}, {"comp3Ch", 0},        {"KBACCh", 0}});
  return TernarySetup(dir, 1084, 1083, files, fields, "log10(KBC)");
}

// DLS of one species (5 S, 100 kDa, loading 1) written by the program's generator with noise
// 1e-4 on a template of 40 lag times from 1 µs to 0.1 s (90°, 633 nm) in a run of its own; s and
// the loading floated, s from 4.5.
Setup DLSCase(const fs::path& dir) {
  const int n = 40;
  std::vector<float> lag(n + 1), g2(n + 1);
  for (int i = 1; i <= n; ++i) {
    lag[i] = static_cast<float>(-6.0 + 5.0 * (i - 1) / (n - 1));
    g2[i] = 0.5f;
  }
  const fs::path tmpl = dir / "template.dlsdat", made = dir / "gen" / "scatter.dlsdat";
  SaveCurveInDLSFormat(tmpl.c_str(), n, lag.data(), g2.data(), "dls", 20.0f, 300, 100.0f, 1.33f, 0.01002f, 90.0f,
                       6.328e-5f, false);
  fs::create_directories(dir / "gen");
  auto load = [](const fs::path& p) {
    return "open \"" + p.string() + "\"\ndialog 694 press 1\nsave \"" + p.string() + ".xp\"\ncommand 298\n";
  };
  auto species = [](const char* s, const char* vary) {
    return "dialog \"Discrete Distribution\" " + Id("comp1Ch") + "=1 " + Id("d1Edit") + "=100000 " + Id("d1Ch") +
           "=0 " + Id("s1Edit") + "=" + s + " " + Id("s1Ch") + "=" + vary + " " + Id("c1Edit") + "=1 " + Id("c1Ch") +
           "=" + vary + " " + Id("comp2Ch") + "=0 " + Id("comp3Ch") + "=0 " + Id("comp4Ch") + "=0 press 1\n";
  };
  Setup out;
  out.prepare = "seed 1\n" + load(tmpl) + "messagebox Yes match \"switch model?\"\n" + species("5", "0") +
                "messagebox Yes match \"generate DLS data (set #1)\"\ninput 1 match \"total concentration\"\n"
                "input 0.01002 match \"buffer viscosity\"\ninput 0.99823 match \"buffer density\"\n"
                "input 20 match \"temperature\"\ninput 0.0001 match \"std of noise\"\nsave \"" +
                made.string() + "\" match \"save generated DLS data\"\ncommand 214\n";
  out.load = load(made) + "command 513\n" + species("4.5", "1") + "command 212\n";
  out.uncheck = "dialog \"Discrete Distribution\" " + Id("s1Ch") + "=0\ndialog 694\n";
  out.searched = "s1";
  return out;
}

// Absorbance scans (three unless said) of a plain boundary (60 points from 6.015 cm, 600 s apart) named
// <tag>1..3.RA1 in `dir`, as the generator's template: their names, quoted, each after a blank.
std::string WriteVelocityTemplate(const fs::path& dir, const std::string& tag, int nscans = 3) {
  std::string scans;
  const int ndat = 60;
  std::vector<float> r(ndat + 1), a(ndat + 1);
  for (int s = 1; s <= nscans; ++s) {
    for (int i = 1; i <= ndat; ++i) {
      r[i] = 6.0f + 0.015f * i;
      a[i] = (r[i] > 6.1f + 0.1f * s) ? 0.8f : 0.05f;
    }
    const long t = 600L * s;
    const fs::path name = dir / (tag + std::to_string(s) + ".RA1");
    std::ofstream(name) << FormatVUZFile("[T OK] measured", ndat, r.data(), a.data(), nullptr, 'R', 1, 20.0f, 50000, t,
                                         static_cast<float>(t) * 2.74e7f, 280, false, 1);
    scans += " \"" + name.string() + "\"";
  }
  return scans;
}

// Multi-signal velocity: two species (3 S, 50 kDa and 7 S, 150 kDa at 0.4 and 0.6) carrying
// two chromophores, seen at two signals, each written by the program's generator (noise 0.002,
// ten scans at 50 krpm) on a template of three scans; the two signals loaded, linked and fitted
// in the multi-signal dialog with both s-values floated (from 10 % off), the concentrations
// solved as its linear parameters. @FILES:signalN@ are the generated scans of signal N.
Setup MultiSignalCase(const fs::path& dir, bool continuous = false) {
  const double conc[2] = {0.4, 0.6}, sv[2] = {3.0, 7.0}, mass[2] = {50000, 150000};
  const double chromo[2][2] = {{1.0, 0.3}, {0.2, 0.9}};
  const int multiples[2][2] = {{1, 0}, {1, 2}};
  const double path = 1.2;
  auto loading = [&](int k, int w) { return conc[k] * (multiples[k][0] * chromo[0][w] + multiples[k][1] * chromo[1][w]); };
  const std::string velocity = "menu \"Data/Load New Sedimentation Velocity Data\"\n";
  auto writeTemplate = [&](const std::string& tag) { return WriteVelocityTemplate(dir, tag); };
  auto generate = [&](int w, bool askModel) {
    const double total = path * (loading(0, w) + loading(1, w));
    std::string species = "dialog 307";
    for (int k = 0; k < 2; ++k) {
      const std::string n = std::to_string(k + 1);
      species += " " + Id(("comp" + n + "Ch").c_str()) + "=1 " + Id(("c" + n + "Edit").c_str()) + "=" +
                 std::to_string(k == 0 ? 1.0 : path * loading(k, w) / total) + " " + Id(("s" + n + "Edit").c_str()) +
                 "=" + std::to_string(sv[k]) + " " + Id(("d" + n + "Edit").c_str()) + "=" + std::to_string(mass[k]);
    }
    species += " " + Id("comp3Ch") + "=0 " + Id("comp4Ch") + "=0 press 1\n";
    const fs::path folder = dir / ("signal" + std::to_string(w + 1));
    fs::create_directories(folder);
    const std::string question = " match \"generate AUC velocity data (set #";
    std::string answers = std::string(askModel ? "messagebox Yes match \"switch model?\"\n" : "") + species;
    for (int slot = 1; slot <= 2; ++slot) {
      if (slot != w + 1) {
        answers += "messagebox No" + question + std::to_string(slot) + ")\"\n";
        continue;
      }
      answers += "messagebox Yes" + question + std::to_string(slot) + ")\"\ninput " + std::to_string(total) +
                 " match \"total concentration\"\ninput 0.01002 match \"buffer viscosity\"\n"
                 "input 0.99823 match \"buffer density\"\ninput 20 match \"temperature\"\n"
                 "input 50000 match \"rotor speed\"\ninput 6.2 match \"meniscus\"\ninput 7.2 match \"bottom\"\n"
                 "input 0.002 match \"std of noise\"\ninput 0.003 match \"density of points\"\n"
                 "input 300 match \"time interval\"\ninput 10 match \"number of simulated scans\"\n"
                 "messagebox No match \"rotor acceleration\"\nsave \"" + (folder / "velo.dat").string() +
                 "\" match \"save generated velocity data as\"\n";
    }
    return answers + "command 214\n";
  };
  const std::string cell = "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 press 1\n";
  Setup out;
  out.prepare = "seed 1\nopen" + writeTemplate("first") + cell + "input 0.73 match \"global vbar\"\nsave \"" +
                (dir / "t1.xp").string() + "\"\n" + velocity + "open" + writeTemplate("second") + cell + "save \"" +
                (dir / "t2.xp").string() + "\"\n" + velocity + generate(0, true) + generate(1, false);
  std::string mwl = "dialog 787";
  auto field = [&](int id, const std::string& v) { mwl += " " + std::to_string(id) + "=" + v; };
  for (int k = 0; k < 2; ++k) {
    field(MWLExistId(k), continuous ? "0" : "1");
    field(MWLSId(k), std::to_string(0.9 * sv[k]));
    field(MWLMassId(k), std::to_string(mass[k]));
    field(MWLFitSId(k), "1");
    field(MWLFitMId(k), "0");
    for (int c = 0; c < 2; ++c) field(MWLDiscExtId(k, c), std::to_string(multiples[k][c]));
  }
  for (int c = 0; c < 2; ++c)
    for (int w = 0; w < 2; ++w) field(MWLChromoId(c, w), std::to_string(chromo[c][w]));
  field(kMWLDiscMultiplesId, "1");
  field(kMWLContMultiplesId, "1");
  for (int seg = 0; seg < 3; ++seg) field(kMCDSegmentId[seg], continuous && seg == 0 ? "1" : "0");
  if (continuous) {
    field(kMCDResolutionId[0], "30");
    field(kMCDSminId[0], "1");
    field(kMCDSmaxId[0], "10");
    field(kMCDLinearId[0], "1");
    field(kMCDFF0Id[0], "1.2");
    field(kMCDFitFF0Id[0], "1");
    // Two spectra in the segment: the species' chromophore multiples.
    for (int sp = 0; sp < 3; ++sp) {
      field(kMWLSpectrumId[0][sp], sp < 2 ? "1" : "0");
      for (int c = 0; c < 3; ++c) field(kMWLContExtId[0][sp][c], std::to_string(sp < 2 && c < 2 ? multiples[sp][c] : 0));
    }
  }
  const std::string loaded = "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 463=0 press 1\n";
  out.load = "open @FILES:signal1@" + loaded +
             "input 0.73 match \"global vbar\"\nsave \"" + (dir / "s1.xp").string() + "\"\n" + velocity +
             "open @FILES:signal2@" + loaded + "save \"" + (dir / "s2.xp").string() + "\"\n" + velocity +
             "messagebox Yes match \"2 wavelengths correct?\"\nmessagebox Yes match \"standard configuration\"\n"
             "command 739\nmessagebox Yes match \"2 wavelengths correct?\"\n"
             "messagebox Yes match \"standard configuration\"\ncommand 806\n" + mwl + " press 1\ncommand 212\n";
  out.uncheck = "dialog 787 " + std::to_string(continuous ? kMCDFitFF0Id[0] : MWLFitSId(0)) + "=0\n" + kNoExperimentEdited;
  out.searched = continuous ? "MCDff01" : "MCDglobS1";
  out.width = 40;
  return out;
}

// Absorbance velocity of one species (4 S, 60 kDa, loading 0.8) written by the program's
// generator (noise 0.005, twelve scans 300 s apart at 50 krpm, points 0.003 cm apart) on a
// template of three scans; TI noise (and RI noise where `ri`) and the loading solved
// algebraically, s floated from 3.6. The scans' radii differ from the common 0.001 cm grid the
// TI noise is solved on. pbf: partial boundary fitting from 2 to 6 S.
Setup AbsorbanceVelocityCase(const fs::path& dir, bool ri, bool pbf = false) {
  const std::string scans = WriteVelocityTemplate(dir, "template");
  const std::string velocity = "menu \"Data/Load New Sedimentation Velocity Data\"\n";
  auto species = [](const char* caption, const char* s, const char* vary) {
    return std::string("dialog \"") + caption + "\" " + Id("comp1Ch") + "=1 " + Id("c1Edit") + "=1 " + Id("s1Edit") +
           "=" + s + " " + Id("s1Ch") + "=" + vary + " " + Id("d1Edit") + "=60000 " + Id("d1Ch") + "=0 " +
           Id("comp2Ch") + "=0 " + Id("comp3Ch") + "=0 " + Id("comp4Ch") + "=0 press 1\n";
  };
  fs::create_directories(dir / "gen");
  Setup out;
  out.prepare = "seed 1\nopen" + scans + "\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 press 1\n" +
                "input 0.73 match \"global vbar\"\nsave \"" + (dir / "t.xp").string() + "\"\n" + velocity +
                "messagebox Yes match \"switch model?\"\n" + species("Discrete Distribution", "4", "0") +
                "messagebox Yes match \"generate AUC velocity data (set #1)\"\ninput 0.8 match \"total concentration\"\n"
                "input 0.01002 match \"buffer viscosity\"\ninput 0.99823 match \"buffer density\"\n"
                "input 20 match \"temperature\"\ninput 50000 match \"rotor speed\"\ninput 6.2 match \"meniscus\"\n"
                "input 7.2 match \"bottom\"\ninput 0.005 match \"std of noise\"\ninput 0.003 match \"density of points\"\n"
                "input 300 match \"time interval\"\ninput 12 match \"number of simulated scans\"\n"
                "messagebox No match \"rotor acceleration\"\nsave \"" + (dir / "gen" / "velo.dat").string() +
                "\" match \"save generated velocity data as\"\ncommand 214\n";
  out.load = "open @FILES:gen@\ninput 1 match \"LOAD FILES\"\ndialog 399 469=6.2 470=7.2 463=0 464=" +
             std::string(ri ? "1" : "0") + " 465=1" + (pbf ? " 894=1 903=2 902=6" : "") + " press 1\ninput 0.73 match \"global vbar\"\nsave \"" +
             (dir / "s.xp").string() + "\"\n" + velocity + "command 198\n" + species("Species Analysis", "3.6", "1") +
             "command 212\n";
  out.uncheck = "dialog \"Species Analysis\" " + Id("s1Ch") + "=0\ndialog 399\n";
  out.searched = "s1";
  out.width = 40;
  return out;
}

// The two-step isodesmic self-association (M(1) 50 kDa, a dimer first then steps of one, log K
// 5 both steps) in sedimentation equilibrium: three cells, 5, 10 and 20 µM free at the bottom, at 12, 15
// and 18 krpm, the model's Global Run on the generator's template saved with noise 0.005 in a
// run of its own (the generator makes discrete species only); log K of the first step and M(1)
// floated from 5 % off.
Setup IsodesmicCase(const fs::path& dir) {
  const int rpm[3] = {12000, 15000, 18000};
  const double loading[3] = {5, 10, 20};
  auto q = [](const fs::path& p) { return "\"" + p.string() + "\""; };
  const fs::path raw = EquilibriumTemplate(dir);
  fs::create_directories(dir / "gen");
  fs::create_directories(dir / "fit");
  auto model = [](float off, const char* vary) {
    return "dialog 565 " + Id("d1Edit") + "=" + std::to_string((1 + off) * 50000.0f) + " " + Id("d1Ch") + "=" + vary +
           " " + Id("d2Edit") + "=2 " + Id("c4Edit") + "=1 " + Id("s4Edit") + "=" + std::to_string((1 - off) * 5.0f) +
           " " + Id("s4Ch") + "=" + vary + " " + Id("c2Edit") + "=5 " + Id("d4Ch") + "=0 " + Id("s1Ch") + "=0 " +
           Id("c2Ch") + "=0 " + Id("comp4Ch") + "=0 press 1\ncommand 212\n";
  };
  std::string loadingCommand;
  for (int k = 1; k <= 3; ++k)
    loadingCommand += "input " + std::to_string(k) + " match \"Experiment #\"\ninput " + std::to_string(k) +
                      " match \"concs of exp #" + std::to_string(k) + " linked\"\ninput " +
                      std::to_string(loading[k - 1]) + " match \"free ca\"\ninput 0 match \"free cb\"\n";
  loadingCommand += "command 515\n";
  std::string s = "seed 1\n" + LoadTemplateCells(raw, dir);
  s += "messagebox Yes match \"switch model?\"\ndialog \"Discrete Distribution\"\n";
  for (int k = 1; k <= 3; ++k)
    s += "messagebox Yes match \"generate AUC equilibrium data (set #" + std::to_string(k) +
         ")\"\ninput 1 match \"total concentration\"\ninput 0.99823 match \"buffer density\"\n"
         "input 20 match \"temperature\"\ninput " + std::to_string(rpm[k - 1]) +
         " match \"rotor speed\"\ninput 6.8 match \"meniscus\"\ninput 7.2 match \"bottom\"\n"
         "input 0 match \"std of noise\"\ninput 0.008 match \"density of points\"\nsave " +
         q(dir / "gen" / ("t" + std::to_string(k) + ".RA1")) + " match \"save generated equilibrium\"\n";
  s += "command 214\ncommand 563\n" + model(0.0f, "0") + loadingCommand + "command 213\n";
  s += SaveThreeNoisyFits(dir);
  Setup out;
  out.prepare = s + "command 203\n";
  const std::string load = LoadThreeSavedFits(dir);
  out.load = load + "command 563\n" + model(0.05f, "1") + loadingCommand;
  out.uncheck = "dialog 565 " + Id("s4Ch") + "=0\n" + kNoExperimentEdited;
  out.searched = "logIsodeKStep1";
  return out;
}

// The fluorescence model's dialog (1021): fluorophore 1 (brightness 1, 3.6/h to 0.5) and 2
// (0.7, 0.4/h to 1), no cone shadow, no blur, no segments but those `segment` turns on; the
// species given as (index, s, M, fluorophore carried, s floated), the others unchecked.
struct FloSpecies {
  int index;
  double s, mass;
  int fluorophore;
  bool floated;
};
std::string FloDialog(const std::vector<FloSpecies>& species, const std::string& segment = "") {
  std::string d = "dialog 1021";
  auto field = [&](int id, const std::string& v) { d += " " + std::to_string(id) + "=" + v; };
  for (int seg = 0; seg < 3; ++seg) field(kMCDSegmentId[seg], "0");
  d += segment;
  field(FloActiveId(0), "1");
  field(FloCoefficientId(0), "1");
  field(FloRateId(0), "3.6");
  field(kFloSteadyStateId[0], "0.5");
  field(FloActiveId(1), "1");
  field(FloCoefficientId(1), "0.7");
  field(FloRateId(1), "0.4");
  field(kFloSteadyStateId[1], "1");
  field(FloActiveId(2), "0");
  field(kFloConeId, "0");
  field(kFloConvolutionId, "0");
  for (int k = 0; k < 4; ++k) {
    field(MWLExistId(k), "0");
    for (int f = 0; f < 3; ++f) field(MWLDiscExtId(k, f), "0");
  }
  for (const FloSpecies& sp : species) {
    field(MWLExistId(sp.index), "1");
    field(MWLSId(sp.index), std::to_string(sp.s));
    field(MWLMassId(sp.index), std::to_string(sp.mass));
    field(MWLFitSId(sp.index), sp.floated ? "1" : "0");
    field(MWLFitMId(sp.index), "0");
    field(MWLDiscExtId(sp.index, sp.fluorophore), "1");
  }
  return d + " press 1\n";
}

// The answers of "Copy Distribution Table" (command 274) that copy the model's discrete species
// and then its segment's distribution of each fluorophore, one table each.
std::string FloCopyAnswers(const Setup& setup) {
  std::string s = setup.floDiscrete > 0 ? "messagebox Yes match \"copy discrete species to clipboard?\"\n" : "";
  if (setup.floRanks > 0) s += "messagebox Yes match \"copy continuous segment 1 to clipboard?\"\n";
  for (int j = 1; j <= setup.floRanks; ++j) s += "input " + std::to_string(j) + " match \"WL or Chromophore #\"\n";
  return s + "command 274\n";
}

// Fluorescence-detected velocity: two species (3 S, 40 kDa at 1 carrying fluorophore 1; 6 S,
// 120 kDa at 0.5 carrying fluorophore 2) in eight scans 600 s apart at 50 krpm, made by the
// model's own simulation (a Global Run with a lone species 4 switches it on) with noise 0.01 on a
// template of eight scans in a run of their own, and 20 independent draws of the same. Fitted
// with both s-values floated from 10 % off, the concentrations solved as the decomposition's
// linear unknowns, or (`segment`) with one continuous segment of two components, each carrying
// one fluorophore (1 to 10 S at 20 points, not regularised unless `regularised`: Tikhonov at P
// 0.7), its frictional ratio floated from 1.2; TI and RI noise solved algebraically where `tiri`.
Setup FluorescenceCase(const fs::path& dir, bool tiri, bool segment = false, bool regularised = false) {
  const int draws = 20;
  const std::string scans = WriteVelocityTemplate(dir, "template", 8);
  const std::string velocity = "menu \"Data/Load New Sedimentation Velocity Data\"\n";
  const std::string cell = std::string("\ninput 1 match \"LOAD FILES\"\ndialog 399 469=5.95 470=7.0 463=0 464=") +
                           (tiri ? "1" : "0") + " 465=" + (tiri ? "1" : "0") + " 471=0.01 press 1\n";
  const std::string vbar = "input 0.73 match \"global vbar\"\n";
  const std::vector<FloSpecies> truth = {{0, 3.0, 40000, 0, false}, {1, 6.0, 120000, 1, false}};
  // Species 4 alone switches Global Run to the simulation; the two species read back from the
  // parameter file are then simulated, the data first and then each independent draw.
  auto simulate = [&](const fs::path& folder, int seed) {
    fs::create_directories(folder);
    return "seed " + std::to_string(seed) +
           "\ninput 1 match \"conc #1:\"\ninput 0.5 match \"conc #2:\"\ninput 0.01 match \"noise\"\nsave \"" +
           (folder / "generated").string() + "\" match \"save generated data in\"\ncommand 213\n";
  };
  auto files = [](const fs::path& folder) {
    std::string f;
    for (int a = 1; a <= 8; ++a) {
      char name[32];
      std::snprintf(name, sizeof name, "%05d.F00", a);
      f += " \"" + (folder / name).string() + "\"";
    }
    return f;
  };
  // The segment's fields: components 1 and 2 carrying fluorophore 1 and 2.
  auto withSegment = [regularised](const std::string& ff0, const char* floated) {
    std::string d;
    auto field = [&](int id, const std::string& v) { d += " " + std::to_string(id) + "=" + v; };
    field(kMCDSegmentId[0], "1");
    field(kMCDResolutionId[0], "20");
    field(kMCDSminId[0], "1");
    field(kMCDSmaxId[0], "10");
    field(kMCDLinearId[0], "1");
    field(kMCDFF0Id[0], ff0);
    field(kMCDFitFF0Id[0], floated);
    field(kMWLTikhId, regularised ? "1" : "0");
    if (regularised) field(kMWLPvalId, "0.7");
    for (int sp = 0; sp < 3; ++sp) {
      field(kMWLSpectrumId[0][sp], sp < 2 ? "1" : "0");
      for (int f = 0; f < 3; ++f) field(kMWLContExtId[0][sp][f], sp == f ? "1" : "0");
    }
    return d;
  };
  Setup out;
  out.prepare = "open" + scans + cell + vbar + "save \"" + (dir / "t.xp").string() + "\"\n" + velocity +
                "command 1022\n" + FloDialog(truth) + "command 212\ncommand 715\n" +
                FloDialog({{3, 5.0, 80000, 0, false}}) +
                "messagebox Yes match \"simulate?\"\ncommand 212\ndialog 1021 press 2\ncommand 716\n" +
                simulate(dir / "gen", 1);
  for (int k = 1; k <= draws; ++k) out.prepare += simulate(dir / "draws" / std::to_string(k), 100 + k);
  out.load = "open" + files(dir / "gen") + cell + vbar + "save \"" + (dir / "f.xp").string() + "\"\n" + velocity +
             "command 1022\n" +
             (segment ? FloDialog({}, withSegment("1.2", "1"))
                      : FloDialog({{0, 2.7, 40000, 0, true}, {1, 6.6, 120000, 1, true}})) +
             "command 212\n";
  out.uncheck = "dialog 1021 " + std::to_string(segment ? kMCDFitFF0Id[0] : MWLFitSId(0)) + "=0\ndialog 399\n";
  out.searched = segment ? "MCDff01" : "MCDglobS1";
  out.width = tiri ? 40 : 5;  // the interval counts the noise parameters solved algebraically
  out.floRanges = {{1, 4.5}, {4.5, 10}};
  out.floDiscrete = segment ? 0 : 2;
  out.floRanks = segment ? 2 : 0;
  out.draws = draws;
  for (int k = 1; k <= draws; ++k)
    out.drawsLoad += "open" + files(dir / "draws" / std::to_string(k)) + cell + (k == 1 ? vbar : "") + "save \"" +
                     (dir / ("d" + std::to_string(k) + ".xp")).string() + "\"\n" + velocity;
  out.drawsLoad += "command 1022\n" + (segment ? FloDialog({}, withSegment("@FF0@", "0")) : FloDialog(truth)) +
                   "command 212\ncommand 213\n";
  for (int k = 1; k <= draws; ++k)
    out.drawsLoad += "input " + std::to_string(k) + " match \"Multi-WL Set #\"\n" + FloCopyAnswers(out);
  return out;
}

// The example fitted by Marquardt-Levenberg.
Setup ExampleMLCase(const fs::path& dir) {
  Setup out = ExampleCase(dir);
  out.load += "command 818\n";
  return out;
}

// One species fitted to the example by Marquardt-Levenberg (species 2 left out of the model):
// TI and RI noise solved algebraically, the loading of the one species fitted. The fit is far
// from the data's noise (two species in the data); the analyses count its residuals as noise.
Setup OneSpeciesMLCase(const fs::path& dir) {
  Setup out = ExampleCase(dir);
  out.load = "dialog 306 " + Id("comp2Ch") + "=0\ncommand 818\n";
  return out;
}

// c(s) of the example (0.5 to 15 S at 40 points, regularised at a confidence of 0.68) with the
// frictional ratio floated from 1.2; the normal equations, exported by default, are solved
// internally at every command that asks.
Setup ContinuousCase(const fs::path& dir) {
  Setup out = ExampleCase(dir);
  out.load += "command 520\ndialog 320 " + Id("c1Edit") + "=40 " + Id("d1Edit") + "=0.5 " + Id("s1Edit") + "=15 " +
              Id("c3Edit") + "=1.2 " + Id("c3Ch") + "=1 " + Id("d2Edit") + "=0.68 press 1\ncommand 212\n";
  out.fit = "messagebox Yes match \"pre-calculate internally?\"\nmessagebox No match \"external optimization complete?\"\n";
  out.uncheck = "dialog 320 " + Id("c3Ch") + "=0\ndialog 399\n";
  out.searched = "frictional ratio";
  return out;
}

// The global hybrid distribution on the example: one global c(s) segment (0.5 to 15 S, 40
// points, Tikhonov at 0.68) with its frictional ratio floated from 1.2.
Setup GlobalHybridCase(const fs::path& dir) {
  Setup out = ExampleCase(dir);
  out.load += "command 348\ndialog 349 809=1 601=40 602=0.5 603=15 604=1 605=1.2 606=1 973=0 613=1 614=0.68 press 1\n"
              "command 212\n";
  out.uncheck = "dialog 349 606=0\ndialog 399\n";
  out.searched = "MCDff01";
  return out;
}

// The two-dimensional s x f/f0 distribution of the example (1.5 to 10 S by 0.5, f/f0 1.2 to 1.4
// by 0.1, no regularisation), the meniscus floated in the experiment's dialog.
Setup TwoDimensionalCase(const fs::path& dir) {
  Setup out = ExampleCase(dir);
  out.load += "dialog 399 466=1\ninput 5.97 match \"upper limit\"\ninput 5.93 match \"lower limit\"\ncommand 525\ncommand 527\ndialog 318 " + Id("meniscusCh") + "=1 " + Id("d1Edit") +
              "=1.5 " + Id("s1Edit") + "=10 " + Id("c1Edit") + "=0.5 " + Id("d3Edit") + "=1.2 " + Id("s3Edit") +
              "=1.4 " + Id("c4Edit") + "=0.1 " + Id("d2Edit") + "=0.7 " + Id("autosgridCh") +
              "=0 press 1\ncommand 212\ncommand 542\n";
  out.uncheck = "dialog 318\nmessagebox Yes match \"already exists - overwrite?\"\ndialog 399 466=0\n";
  out.searched = "meniscus (xp1)";
  return out;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"SV, TI/RI noise, loadings fitted (example)", ExampleCase},
      {"SV, TI/RI noise, loadings fitted (example), Marquardt-Levenberg", ExampleMLCase},
      {"SV, one species (of the example), TI/RI noise, Marquardt-Levenberg", OneSpeciesMLCase},
      {"c(s) with f/f0 floated, TI/RI noise (example)", ContinuousCase},
      {"global hybrid c(s), f/f0 floated (example)", GlobalHybridCase},
      {"2D s x f/f0, meniscus floated (example)", TwoDimensionalCase},
      {"ITC, concentrations recalculated", [](const fs::path& d) { return ITCCase(d, false); }},
      {"ITC, concentrations stored", [](const fs::path& d) { return ITCCase(d, true); }},
      {"SPR surface binding", SurfaceCase},
      {"SPR competition (free A read through a calibration)", SPRCompetitionCase},
      {"global: ITC (recalculated) + SPR surface binding", TitrationAndSurfaceCase},
      {"SE, A + B, three cells at three speeds, mass conservation", EquilibriumCase},
      {"SE, one species, three cells at one speed, loadings and baselines algebraic",
       [](const fs::path& d) { return EquilibriumSpeciesCase(d, false); }},
      {"SE, one species, three cells at three speeds, loadings and baselines algebraic",
       [](const fs::path& d) { return EquilibriumSpeciesCase(d, true); }},
      {"spectroscopy", SpectroscopyCase},
      {"anisotropy", AnisotropyCase},
      {"isotherms from sedimentation (weight-average s)", SedimentationIsothermCase},
      {"global: spectroscopy + SPR surface binding", SpectroscopyAndSurfaceCase},
      {"DLS, one species", DLSCase},
      {"multi-signal velocity, two species at two signals", [](const fs::path& d) { return MultiSignalCase(d); }},
      {"multi-signal velocity, continuous segment with f/f0 floated at two signals",
       [](const fs::path& d) { return MultiSignalCase(d, true); }},
      {"SV absorbance, one species, TI noise", [](const fs::path& d) { return AbsorbanceVelocityCase(d, false); }},
      {"SV absorbance, one species, TI and RI noise", [](const fs::path& d) { return AbsorbanceVelocityCase(d, true); }},
      {"SV absorbance, one species, TI noise, partial boundary",
       [](const fs::path& d) { return AbsorbanceVelocityCase(d, false, true); }},
      {"SV absorbance, one species, TI and RI noise, partial boundary",
       [](const fs::path& d) { return AbsorbanceVelocityCase(d, true, true); }},
      {"isodesmic self-association, SE, three cells at three speeds", IsodesmicCase},
      {"ternary: competition of B and C for A, isotherms from sedimentation (weight-average s)",
       [](const fs::path& d) { return TernaryIsothermCase(d, false); }},
      {"ternary: triple complex ABC, isotherms from sedimentation (weight-average s)",
       [](const fs::path& d) { return TernaryIsothermCase(d, true); }},
      {"ternary: quadruple complex BABC (two B sites on A, C on A), isotherms from sedimentation (s_w)",
       ABBCTripleCase},
      {"ternary: quintuple complex CBABC (two B sites on A, C on each B), isotherms from sedimentation (s_w)",
       ABBCCTripleCase},
      {"ternary: two-site competition of A and C for B, isotherms from sedimentation (s_w)", TwoSiteCompetitionCase},
      {"ternary: two-site competition of A and C for B, macroscopic constants, isotherms from sedimentation (s_w)",
       TwoSiteCompetitionMacroCase},
      {"ternary: two-site competition of B and C for A, isotherms from sedimentation (s_w)",
       TwoSiteCompetitionForACase},
      {"quaternary ring A-B-C-D, isotherms from sedimentation (s_w)", QuadRingCase},
      {"fluorescence-detected velocity, two species, s floated",
       [](const fs::path& d) { return FluorescenceCase(d, false); }},
      {"fluorescence-detected velocity, two species, s floated, TI and RI noise",
       [](const fs::path& d) { return FluorescenceCase(d, true); }},
      {"fluorescence-detected velocity, continuous segment of two fluorophores, f/f0 floated",
       [](const fs::path& d) { return FluorescenceCase(d, false, true); }},
      {"fluorescence-detected velocity, continuous segment of two fluorophores, f/f0 floated, regularised",
       [](const fs::path& d) { return FluorescenceCase(d, false, true, true); }},
  };
  return cases;
}

// ---- a run and its results ----

// Runs `script` in the folder `work` with the program folder `home` (shared by a case's runs,
// as a user's successive sessions share it).
bool RunScript(const fs::path& work, const std::string& script, const std::string& config, const fs::path& home) {
  const fs::path file = work / "run.script";
  fs::create_directories(home);
  // A fresh program folder shows the disclaimer first.
  std::ofstream(file) << (fs::is_empty(home) ? "dialog 302 press 1\n" : "") << "autoack on\n" << script << "quit\n";
  const std::string program = BesideMe("talvorn").string();
  const std::string transcript = (work / "transcript.txt").string();
  fs::create_directories(home);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TALVORN_HOME", home.c_str(), 1);
    if (chdir(work.c_str()) != 0) _exit(125);
    if (!freopen(transcript.c_str(), "w", stdout)) _exit(126);
    if (!freopen((work / "errors.txt").c_str(), "w", stderr)) _exit(126);
    if (config.empty())
      execl(program.c_str(), program.c_str(), "--script", file.c_str(), static_cast<char*>(nullptr));
    else
      execl(program.c_str(), program.c_str(), "--script", file.c_str(), config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A program folder for one run: as the run that wrote the data left it (home0), else fresh.
fs::path Home(const fs::path& work, const char* name) {
  const fs::path home = work / name;
  fs::remove_all(home);
  if (fs::exists(work / "home0"))
    fs::copy(work / "home0", home, fs::copy_options::recursive);
  else
    fs::create_directories(home);
  return home;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FirstLine(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

// The reduced chi-square of the result text drawn in a picture (NAN when none).
double RedChiSquare(const fs::path& svg) {
  const std::string t = ReadAll(svg);
  const std::size_t at = t.find("glob red chisq = ");
  return at == std::string::npos ? NAN : std::atof(t.c_str() + at + 17);
}

struct Param {
  std::string name;
  double value = NAN, error = NAN;
};

// The parameters and errors of the covariance report written under `work` (empty when none).
std::vector<Param> CovarianceReport(const fs::path& work) {
  std::vector<Param> out;
  for (const auto& e : fs::recursive_directory_iterator(work)) {
    const std::string name = e.path().filename().string();
    if (name.find("_CovarianceMatrix_Results.txt") == std::string::npos) continue;
    std::ifstream in(e.path());
    bool table = false;
    for (std::string line; std::getline(in, line);) {
      if (line.find("cross correlation matrix") != std::string::npos) {
        table = true;
        std::getline(in, line);  // the headings
        continue;
      }
      if (!table) continue;
      const std::size_t colon = line.find(": \t");
      if (colon == std::string::npos) break;
      Param p;
      p.name = line.substr(0, colon);
      p.name.erase(p.name.find_last_not_of(' ') + 1);
      std::sscanf(line.c_str() + colon + 3, "%le", &p.value);
      const std::size_t paren = line.find('(', colon);
      if (paren != std::string::npos) std::sscanf(line.c_str() + paren + 1, "%le", &p.error);
      out.push_back(p);
    }
    break;
  }
  return out;
}

// Mean and standard deviation of every column of the iterations file but the last (chi-square).
struct Spread {
  std::vector<double> mean, sd;
  int rows = 0;
};
Spread Iterations(const fs::path& raw) {
  Spread s;
  std::vector<std::vector<double>> rows;
  std::ifstream in(raw);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::vector<double> v;
    for (double x; l >> x;) v.push_back(x);
    if (!v.empty()) rows.push_back(v);
  }
  s.rows = static_cast<int>(rows.size());
  if (s.rows < 2) return s;
  const std::size_t n = rows[0].size() - 1;
  s.mean.assign(n, 0.0);
  s.sd.assign(n, 0.0);
  for (const auto& r : rows)
    for (std::size_t k = 0; k < n && k < r.size(); ++k) s.mean[k] += r[k] / s.rows;
  for (const auto& r : rows)
    for (std::size_t k = 0; k < n && k < r.size(); ++k) s.sd[k] += (r[k] - s.mean[k]) * (r[k] - s.mean[k]);
  for (double& v : s.sd) v = std::sqrt(v / (s.rows - 1));
  return s;
}

// The first message box holding `text` in the transcript, "" when none.
std::string Box(const std::string& transcript, const std::string& text) {
  const std::size_t at = transcript.find(text);
  if (at == std::string::npos) return {};
  const std::size_t from = transcript.rfind('\n', at) + 1;
  return transcript.substr(from, transcript.find('\n', at) - from);
}

std::string Ratio(double a, double b) {
  char buf[32];
  if (!std::isfinite(a) || !std::isfinite(b) || b == 0.0) return "-";
  std::snprintf(buf, sizeof buf, "%.6g", a / b);
  return buf;
}

// The rows (s and c) of the next "Copy Distribution Table" line of the transcript from `*from`
// on (empty when none, and *from then npos), *from moved past it.
std::vector<std::pair<double, double>> CopiedTable(const std::string& transcript, std::size_t* from) {
  std::vector<std::pair<double, double>> rows;
  const std::size_t at = transcript.find("clipboard\t\t", *from);
  if (at == std::string::npos) {
    *from = std::string::npos;
    return rows;
  }
  const std::size_t end = transcript.find('\n', at);
  std::string text = transcript.substr(at + 11, end - at - 11);
  for (std::size_t nl; (nl = text.find("\\n")) != std::string::npos;) {
    double sv = 0, m = 0, conc = 0;
    if (std::sscanf(text.substr(0, nl).c_str(), "%lf %lf %lf", &sv, &m, &conc) == 3) rows.push_back({sv, conc});
    text.erase(0, nl + 2);
  }
  *from = end;
  return rows;
}

// A fluorescence decomposition as copied: the discrete species, then the segment's distribution
// of each fluorophore.
struct FloTables {
  std::vector<std::pair<double, double>> disc;
  std::vector<std::vector<std::pair<double, double>>> seg;
  bool operator==(const FloTables& o) const { return disc == o.disc && seg == o.seg; }
};
// The next decomposition copied in the transcript (false when it is not all there).
bool CopiedFlo(const Setup& setup, const std::string& transcript, std::size_t* from, FloTables* t) {
  *t = FloTables{};
  if (setup.floDiscrete > 0) t->disc = CopiedTable(transcript, from);
  for (int j = 1; j <= setup.floRanks && *from != std::string::npos; ++j) t->seg.push_back(CopiedTable(transcript, from));
  return *from != std::string::npos && (setup.floDiscrete == 0 || !t->disc.empty()) &&
         static_cast<int>(t->seg.size()) == setup.floRanks;
}
// The same decomposition with the values of a solution vector in the order of the unknowns
// (the discrete species, then each fluorophore's segment points).
FloTables FromSolution(const FloTables& like, const std::vector<double>& v) {
  FloTables t = like;
  std::size_t u = 0;
  for (auto& row : t.disc) row.second = u < v.size() ? v[u++] : NAN;
  for (auto& seg : t.seg)
    for (auto& row : seg) row.second = u < v.size() ? v[u++] : NAN;
  return t;
}
// What the program's integration gives fluorophore j (1..): the discrete species in the range
// and the fluorophore's segment points in it.
double Integral(const FloTables& t, int j, std::pair<double, double> range) {
  double sum = 0;
  auto add = [&](const std::vector<std::pair<double, double>>& rows) {
    for (const auto& [sv, conc] : rows)
      if (sv >= range.first && sv <= range.second) sum += conc;
  };
  add(t.disc);
  if (j >= 1 && j <= static_cast<int>(t.seg.size())) add(t.seg[j - 1]);
  return sum;
}

// The texts of a picture (the result text among them).
std::vector<std::string> PictureTexts(const fs::path& svg) {
  std::vector<std::string> out;
  const std::string t = ReadAll(svg);
  for (std::size_t at = 0; (at = t.find("<text", at)) != std::string::npos;) {
    const std::size_t open = t.find('>', at), close = t.find("</text>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    out.push_back(t.substr(open + 1, close - open - 1));
    at = close;
  }
  return out;
}

// The fields of each fluorescence parameter dialog shown in the transcript.
std::vector<std::string> FloDialogs(const std::string& transcript) {
  std::vector<std::string> out;
  for (std::size_t at = 0; (at = transcript.find("dialog\tParameters for Fluorescence", at)) != std::string::npos;) {
    const std::size_t tab = transcript.find('\t', at + 7), end = transcript.find('\n', at);
    out.push_back(transcript.substr(tab + 1, transcript.rfind('\t', end) - tab - 1));
    at = end;
  }
  return out;
}

double MeanOf(const std::vector<double>& x) {
  double sum = 0;
  for (double v : x) sum += v;
  return x.empty() ? NAN : sum / x.size();
}
double SDOf(const std::vector<double>& x) {
  const double m = MeanOf(x);
  double ss = 0;
  for (double v : x) ss += (v - m) * (v - m);
  return x.size() < 2 ? NAN : std::sqrt(ss / (x.size() - 1));
}

// The fluorescence model's own Monte Carlo (40 iterations, each iteration's solution written to
// its file) run by script after the fit, with a report per s range; the state before and after
// it; and the independent draws solved at the fit's nonlinear parameters held (the true s-values;
// the fit's frictional ratio). Per range and fluorophore: spread, the SD of the iterations'
// integral over the SD of the same integral over the draws (sound 0.5..2); mean, the iterations'
// mean integral from the fit's, in standard errors of the mean (within 3 sound); then whether the
// distribution, the parameters and floats, and the picture (the result text) are as the fit left
// them, and run/refit after the command.
void FluorescenceMonteCarlo(const Setup& setup, const fs::path& work, const std::string& config, double fit) {
  const int iterations = 40;
  const fs::path dir = work / "floMC";
  fs::create_directories(dir);
  const std::string copy = FloCopyAnswers(setup);
  const std::string show = "dialog 1021 press 2\ncommand 212\n";
  std::string mc = "input " + std::to_string(iterations) +
                   " match \"number of simulations\"\ninput 0.68 match \"confidence level\"\n";
  for (std::size_t r = 0; r < setup.floRanges.size(); ++r) {
    mc += (r == 0 ? "" : "messagebox Yes match \"other integration limits?\"\n");
    mc += "input " + std::to_string(setup.floRanges[r].first) + " match \"left integration limit\"\ninput " +
          std::to_string(setup.floRanges[r].second) + " match \"right integration limit\"\n";
    if (r == 0)
      mc += "save \"" + (dir / "mc").string() +
            "\" match \"select directory\"\nmessagebox Yes match \"write distribution to file at each iteration?\"\n";
    mc += "messagebox OK match \"Integral from\"\n";
  }
  mc += "messagebox No match \"other integration limits?\"\ncommand 1081\n";
  const std::string script = setup.load + "seed 1\ncommand 215\npicture \"" + (dir / "before.svg").string() + "\"\n" +
                             copy + show + mc + "picture \"" + (dir / "after.svg").string() + "\"\n" + copy + show +
                             "command 213\npicture \"" + (dir / "run.svg").string() + "\"\ncommand 215\npicture \"" +
                             (dir / "refit.svg").string() + "\"\n";
  const bool ok = RunScript(dir, script, config, Home(work, "homeC"));
  const std::string transcript = ReadAll(dir / "transcript.txt");
  std::size_t at = 0;
  FloTables before, after;
  const bool copied = CopiedFlo(setup, transcript, &at, &before) && CopiedFlo(setup, transcript, &at, &after);
  const std::vector<std::string> dialogs = FloDialogs(transcript);
  // The independent draws, each its own experiment and set, at the fit's frictional ratio.
  std::string draws = setup.drawsLoad;
  if (const std::size_t ff0 = draws.find("@FF0@"); ff0 != std::string::npos) {
    const std::string key = " " + std::to_string(kMCDFF0Id[0]) + "=";
    const std::size_t v = dialogs.empty() ? std::string::npos : dialogs.back().find(key);
    draws.replace(ff0, 5, v == std::string::npos ? "1.2" : std::to_string(std::atof(dialogs.back().c_str() + v + key.size())));
  }
  const fs::path dd = work / "draws";
  fs::create_directories(dd);
  const bool okD = RunScript(dd, draws, config, Home(work, "homeD"));
  const std::string drawn = ReadAll(dd / "transcript.txt");
  std::vector<FloTables> drawTables;
  for (std::size_t from = 0;;) {
    FloTables t;
    if (!CopiedFlo(setup, drawn, &from, &t)) break;
    drawTables.push_back(t);
  }
  // The iterations' solutions.
  std::vector<FloTables> iterated;
  std::ifstream in(dir / "mc_MC0.dat");
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find("): ");
    if (colon == std::string::npos) continue;
    std::istringstream l(line.substr(colon + 3));
    std::vector<double> v;
    for (double x; l >> x;) v.push_back(x);
    iterated.push_back(FromSolution(before, v));
  }
  for (const auto& range : setup.floRanges)
    for (int j = 1; j <= std::max(1, setup.floRanks); ++j) {
      std::vector<double> x, d;
      for (const FloTables& t : iterated) x.push_back(Integral(t, j, range));
      for (const FloTables& t : drawTables) d.push_back(Integral(t, j, range));
      const double mean = MeanOf(x), sd = SDOf(x), fitted = Integral(before, j, range);
      char label[64], spread[64];
      std::snprintf(label, sizeof label, "c%s(%g..%g S)", setup.floRanks > 0 ? std::to_string(j).c_str() : "",
                    range.first, range.second);
      std::snprintf(spread, sizeof spread, "spread/draws %.3g", SDOf(d) / sd > 0 ? sd / SDOf(d) : NAN);
      std::printf("  %-12s %-28s %-8.3g (%zu iterations, %zu draws; fit %.6g, mean %.6g)\n", label, spread,
                  std::fabs(mean - fitted) / (sd / std::sqrt(x.size())), x.size(), d.size(), fitted, mean);
    }
  const bool sameTable = copied && before == after;
  const bool sameParams = dialogs.size() >= 3 && dialogs[dialogs.size() - 2] == dialogs[dialogs.size() - 1];
  const bool sameText = PictureTexts(dir / "before.svg") == PictureTexts(dir / "after.svg");
  // The offsets the program's own reports said.
  int said = 0;
  for (std::size_t from = 0; (from = transcript.find("the iterations' mean ", from)) != std::string::npos; ++from)
    said += transcript.compare(transcript.find(' ', from + 21), 8, " stands ") == 0;
  std::printf("  %-12s distribution %s, parameters %s, picture %s, %d offsets said   %s / %s%s%s\n", "fluor. MC",
              sameTable ? "same" : "CHANGED", sameParams ? "same" : "CHANGED", sameText ? "same" : "CHANGED", said,
              Ratio(RedChiSquare(dir / "run.svg"), fit).c_str(), Ratio(RedChiSquare(dir / "refit.svg"), fit).c_str(),
              ok ? "" : ("  (the run failed: " + FirstLine(dir / "errors.txt") + ")").c_str(),
              okD ? "" : ("  (the draws' run failed: " + FirstLine(dd / "errors.txt") + ")").c_str());
}

void Sweep(const Case& c, const fs::path& root) {
  const fs::path work = root / std::to_string(std::hash<std::string>{}(c.name) % 100000);
  fs::remove_all(work);
  fs::create_directories(work);
  Setup setup = c.make(work);
  if (!setup.prepare.empty()) {
    const fs::path prep = work / "prepare";
    fs::create_directories(prep);
    if (!RunScript(prep, setup.prepare, "", work / "home0")) {
      std::printf("%s\n  the run that writes its data failed: see %s\n", c.name, (prep / "transcript.txt").c_str());
      return;
    }
    // @FILES:folder@: the generated scans (.r00) of that folder, quoted, in order.
    for (std::size_t at; (at = setup.load.find("@FILES:")) != std::string::npos;) {
      const std::size_t end = setup.load.find('@', at + 7);
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(work / setup.load.substr(at + 7, end - at - 7)))
        if (e.path().extension() == ".r00") names.push_back(e.path().string());
      std::sort(names.begin(), names.end());
      std::string files;
      for (const std::string& n : names) files += " \"" + n + "\"";
      setup.load.replace(at, end + 1 - at, files.empty() ? std::string(" \"none\"") : files.substr(1));
    }
    // The generator's files are named after their dummy names: @FITk@ is the k-th of fit/.
    for (int k = 1; k <= 9; ++k) {
      const std::string key = "@FIT" + std::to_string(k) + "@";
      const std::size_t at = setup.load.find(key);
      if (at == std::string::npos) continue;
      std::string found;
      for (const auto& e : fs::directory_iterator(work / "fit"))
        if (const std::string f = e.path().filename().string(), stem = "f" + std::to_string(k);
            f.rfind(stem, 0) == 0 && f.size() > stem.size() && (f[stem.size()] == '_' || f[stem.size()] == '.'))
          found = e.path().string();
      setup.load.replace(at, key.size(), "\"" + found + "\"");
    }
  }
  auto fits = [&](std::string script) {
    // The covariance command's note comes first: a queued answer takes the place of the autoack.
    for (const char* command : {"command 213\n", "command 215\n", "command 541\n", "command 547\n"}) {
      const std::string answers =
          setup.fit.empty() || std::string(command) != "command 541\n" ? setup.fit : "messagebox OK match parabolic\n" + setup.fit;
      for (std::size_t at = 0; !answers.empty() && (at = script.find(command, at)) != std::string::npos;
           at += answers.size() + 12)
        script.insert(at, answers);
    }
    return script;
  };
  const std::string mcPath = (work / "mc.dat").string();
  const std::string a = setup.load + "seed 1\ncommand 215\npicture \"" + (work / "fit.svg").string() +
                        "\"\ncommand 541\ncommand 213\npicture \"" + (work / "run_cov.svg").string() +
                        "\"\ncommand 215\npicture \"" + (work / "refit_cov.svg").string() +
                        "\"\ninput 20 match \"number of iterations\"\ninput 0.683 match \"confidence level\"\n"
                        "save \"" + mcPath +
                        "\"\nmessagebox No match \"add to pre-existing\"\nmessagebox No match randomize\n"
                        "messagebox No match \"show residuals\"\ncommand 547\ncommand 213\npicture \"" +
                        (work / "run_mc.svg").string() + "\"\ncommand 215\npicture \"" +
                        (work / "refit_mc.svg").string() + "\"\n";
  const auto t0 = std::chrono::steady_clock::now();
  const bool okA = RunScript(work, fits(a), setup.config, Home(work, "homeA"));
  const double fit = RedChiSquare(work / "fit.svg");
  const std::vector<Param> cov = CovarianceReport(work);
  const Spread mc = Iterations(mcPath + "-raw");
  std::printf("%s%s\n", c.name, okA ? "" : ("  (the run failed: " + FirstLine(work / "errors.txt") + ")").c_str());
  std::printf("  fit: reduced chi-square %.6g, %zu parameters\n", fit, cov.size());
  const double scale = std::sqrt(fit);
  // The fitted values with their scaled covariance errors, to set beside the truth.
  std::printf("  fitted:");
  for (const Param& q : cov) std::printf(" %s %.5g (%.2g)", q.name.c_str(), q.value, q.error * scale);
  std::printf("\n");
  std::printf("  %-12s %-28s %-8s %-8s\n", "analysis", "MC/cov (min..max, searched)", "mean", "run/refit");
  std::printf("  %-12s %-28s %-8s %s / %s\n", "covariance", "", "", Ratio(RedChiSquare(work / "run_cov.svg"), fit).c_str(),
              Ratio(RedChiSquare(work / "refit_cov.svg"), fit).c_str());
  double lo = INFINITY, hi = -INFINITY, worst = 0, searched = NAN, rounding = 0;
  for (std::size_t k = 0; k < cov.size() && k < mc.sd.size(); ++k) {
    const double r = mc.sd[k] / (cov[k].error * scale);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
    if (cov[k].name == setup.searched) searched = r;
    if (mc.sd[k] > 0) {
      const double sem = mc.sd[k] / std::sqrt(mc.rows);
      worst = std::max(worst, std::fabs(mc.mean[k] - cov[k].value) / sem);
      // The report gives the fit to four digits: a value's rounding can stand for standard errors.
      rounding = std::max(rounding, 5e-4 * std::fabs(cov[k].value) / sem);
    }
  }
  char range[64] = "-";
  if (mc.rows >= 2 && !cov.empty()) std::snprintf(range, sizeof range, "%.3g..%.3g, %.3g", lo, hi, searched);
  std::printf("  %-12s %-28s %-8.3g %s / %s  (%d iterations)\n", "Monte Carlo", range, worst,
              Ratio(RedChiSquare(work / "run_mc.svg"), fit).c_str(), Ratio(RedChiSquare(work / "refit_mc.svg"), fit).c_str(),
              mc.rows);
  if (rounding > 0.5)
    std::printf("  %-12s the covariance report's four digits of the fit stand for up to %.3g standard errors\n", "",
                rounding);
  // The program's own test of the mean (against the fit at full precision) and the cause it names.
  const std::string mcReport = ReadAll(mcPath);
  for (std::size_t at = 0; (at = mcReport.find("standard errors of the mean (", at)) != std::string::npos; ++at) {
    const std::size_t from = mcReport.rfind("stands ", at), to = mcReport.find(" the fit", at);
    std::printf("  %-12s the program: %s\n", "", mcReport.substr(from, to - from).c_str());
  }
  if (const std::size_t at = mcReport.find("departs from itself by up to"); at != std::string::npos)
    std::printf("  %-12s the cause it names: the scans read interpolated onto the grid (the signal read so "
                "departs %s)\n",
                "", mcReport.substr(at + 20, mcReport.find(" in scan", at) - at - 20).c_str());
  if (mcReport.find("solved non-negative in every fit") != std::string::npos)
    std::printf("  %-12s the cause it names: the non-negative solve of the distribution\n", "");
  if (setup.draws > 0) FluorescenceMonteCarlo(setup, work, setup.config, fit);

  // The confidence search in a run of its own, over the scaled covariance error's range.
  const Param* p = nullptr;
  for (const Param& q : cov)
    if (q.name == setup.searched) p = &q;
  if (!p || !std::isfinite(p->error)) {
    std::printf("  %-12s no covariance error of %s to size the search\n", "F-statistics", setup.searched.c_str());
    return;
  }
  const double e = p->error * scale;
  char range2[160];
  std::snprintf(range2, sizeof range2, "input %g match \"maximum value\"\ninput %g match \"minimum value\"\ninput %g match step-size\n",
                p->value + setup.width * e, p->value - setup.width * e, 0.02 * setup.width * e);
  const fs::path workB = work / "search";
  fs::create_directories(workB);
  const std::string b = setup.load + "seed 1\ncommand 215\npicture \"" + (workB / "fit.svg").string() +
                        "\"\n" + setup.fit + "messagebox OK match \"adjustable parameters\"\nmessagebox OK match \"uncheck parameter\"\n" +
                        setup.uncheck + "messagebox OK match \"constrained is\"\ninput 0.683 match \"please enter P\"\n" +
                        range2 + "messagebox No match \"add Simplex\"\ncommand 574\ncommand 213\npicture \"" +
                        (workB / "run_f.svg").string() + "\"\ncommand 215\npicture \"" + (workB / "refit_f.svg").string() +
                        "\"\n";
  const bool okB = RunScript(workB, fits(b), setup.config, Home(work, "homeB"));
  const std::string transcript = ReadAll(workB / "transcript.txt");
  const std::string report = Box(transcript, "% interval from ");
  float low = NAN, up = NAN;
  const std::size_t at = report.find("% interval from ");
  if (at != std::string::npos) std::sscanf(report.c_str() + at, "%% interval from %f to %f", &low, &up);
  const double fitB = RedChiSquare(workB / "fit.svg");
  std::printf("  %-12s %-28s %-8s %s / %s%s\n", "F-statistics",
              ("F/cov " + Ratio(0.5 * (up - low), e)).c_str(), "", Ratio(RedChiSquare(workB / "run_f.svg"), fitB).c_str(),
              Ratio(RedChiSquare(workB / "refit_f.svg"), fitB).c_str(),
              okB ? "" : ("  (the run failed: " + FirstLine(workB / "errors.txt") + ")").c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("  (%.0f s)\n", seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = fs::temp_directory_path() / ("talvorn-sweep-" + std::to_string(getpid()));
  std::printf("error analyses per kind: MC/cov = Monte Carlo spread / (covariance error * sqrt(red chisq)),\n"
              "mean = |iterations' mean - fit| / their standard error of the mean (largest over the parameters),\n"
              "run/refit = reduced chi-square of Global Run and of a refit after the analysis / the fit's\n\n");
  for (const Case& c : Cases()) {
    bool chosen = argc < 2;
    for (int i = 1; i < argc; ++i) chosen = chosen || std::string(c.name).find(argv[i]) != std::string::npos;
    if (chosen) Sweep(c, root);
    std::fflush(stdout);
  }
  std::printf("\nwork files under %s\n", root.c_str());
  return 0;
}
