// Each experiment kind, as a scientist meets it in a whole program run: a file written by the
// system's own writer (or in the format that its generator writes) loads through its menu item
// and by a drop on the window, the experiment-parameter dialog of its kind opens (and is
// cancelled, leaving the experiment as loaded), and the window shows the kind's result text.
// A saved fit and a generated data set load back as the data that were written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "evaluation/families.h"
#include "datafiles/dlsdat.h"
#include "datafiles/isofiles.h"
#include "datafiles/itcfiles.h"
#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "parameters/modeltable.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "shell/entry.h"
#include "shell/settings.h"
#include "shell/script_session.h"
#include "shell/shell_fixture.h"
#include "common/kindfiles.h"

namespace {

struct Kind {
  const char* name;
  EXPERIMENTTYPE type;
  std::string (*write)(const std::string&);
  const char* menu;
  int dialog;
  const char* answers;  // the kind's own questions while it loads
  const char* text;     // a line of the kind's result text
};

const Kind kKinds[] = {
    {"ITC", ITC, kindfiles::WriteITC, "Data/Load New ITC Data", 893,
     "input 200 match \"syringe concentration\"\n", "csyr = 200.0, ccell = 99.0"},
    {"DLS", DLS, kindfiles::WriteDLS, "Data/Load New DLS Data", 694, "", "t=20.0C,d=0.99823g/ml"},
    {"spectroscopy", SPECTROSCOPY, kindfiles::WriteSpectroscopy, "Data/Load New Spectroscopy Data", 328, "",
     "sigA=1.000e+06"},
    {"sedimentation isotherm", ISOTHERM, kindfiles::WriteSedIsotherm, "Data/Load New AUC Isotherm Data", 695,
     "input 0.73 match \"global vbar\"\n", "(vbar20=0.7300"},  // no rmsd: no model evaluates it
    {"surface binding", SURFBIND, kindfiles::WriteSurfaceBinding,
     "Data/Load New Surface Binding Equilibrium Data (Flow)", 937, "", "surf conc A = 2.0"},
    {"SPR competition", SPRSOLCOMP, kindfiles::WriteSPRCompetition,
     "Data/Load New Competitive Surface Binding//Solution Equilibrium Data (Flow)", 168, "",
     ">t=20.0C<"},
    {"anisotropy", ANISOTROPY, kindfiles::WriteAnisotropy, "Data/Load New Steady-State Anisotropy Data", 169,
     "", "sigA=1.000e+06"},
};

class KindScript : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    RegisterTalvornMainWindow();
    model_ = SelectedModelRow();
    bDontAskVBar20 = false;  // as at the start of the program; other fixtures set it
  }
  void TearDown() override {
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    ShellTest::TearDown();
  }
  // One program run from an empty collection: the file comes in by the kind's menu item or by a
  // drop, the kind's dialog is
  // answered OK during the load and cancelled when opened again from the menu, a global run
  // puts up the result text, and the window is kept as a picture.
  int Run(const Kind& k, const std::string& file, bool byMenu) {
    RemoveAllData();
    const std::string dialog = "dialog " + std::to_string(k.dialog);
    const std::string load = byMenu ? "menu \"" + std::string(k.menu) + "\"\n"
                                    : "drop \"" + file + "\"\n";
    const std::string script = "autoack on\n" + (byMenu ? "open \"" + file + "\"\n" : "") +
                               dialog + " press 1\n" + k.answers + "save \"" + file + ".xp\"\n" +
                               load + dialog +
                               " press 2\nmenu \"Experiment Parameters\"\nmenu \"Global Run\"\n"
                               "picture \"" + dir_ + "window.svg\"\n";
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(script, "test", {}, out, err);
    out_ = out.str();
    err_ = err.str() + "\n" + out_;
    return rc;
  }
  int Dialogs() const {
    int n = 0;
    for (std::size_t at = 0; (at = out_.find("\ndialog\tExperimental Parameters\t", at)) !=
                             std::string::npos;
         ++at)
      ++n;
    return n;
  }
  std::string out_, err_;
  const ModelRow* model_ = nullptr;
};

TEST_F(KindScript, EachKindLoadsByMenuAndDropOpensItsDialogAndShowsItsText) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const std::string file = k.write(dir_);
    for (bool byMenu : {true, false}) {
      SCOPED_TRACE(byMenu ? "by menu" : "by drop");
      ASSERT_EQ(Run(k, file, byMenu), 0) << err_;
      ASSERT_NE(ppAllExperiments[1], nullptr);
      const CExperiment& x = *ppAllExperiments[1];
      EXPECT_EQ(x.ExperimentType, k.type);
      EXPECT_TRUE(x.bIsLoaded);
      EXPECT_EQ(x.NFILES, 1);
      if (k.type == SPRSOLCOMP) {
        EXPECT_EQ(x.CalibNDAT[1], 4);  // read with its calibration
      }
      EXPECT_EQ(GetNExpAllocated(), 1);
      // The kind's template once while loading and once from the menu; the script runner
      // stops on a dialog of another template.
      EXPECT_EQ(Dialogs(), 2) << out_;
      const std::string svg = Read("window.svg");
      EXPECT_NE(svg.find(k.text), std::string::npos) << svg;
      const std::string name = file.substr(file.find_last_of('/') + 1) + ".xp";
      EXPECT_NE(svg.find(">" + name + "<"), std::string::npos) << name;
      // Global Run: a kind the current model evaluates shows its chi-square; another is left
      // out of the run, said once, and no chi-square is shown for a run that did not happen.
      if (WhyNotEvaluable(x).empty()) {
        EXPECT_NE(svg.find("glob red chisq = "), std::string::npos);
      } else {
        EXPECT_NE(out_.find("left out of the run"), std::string::npos) << out_;
        EXPECT_EQ(out_.find("cannot evaluate:"), out_.rfind("cannot evaluate:")) << out_;
        EXPECT_NE(svg.find("glob red chisq: none"), std::string::npos);
        EXPECT_EQ(svg.find("glob red chisq = "), std::string::npos);
      }
    }
  }
}

}  // namespace

namespace {

// What a scientist does after a fit: "Save Fit Data" writes the fit of a spectroscopy titration,
// and the file dropped on the window comes back as a new experiment whose data are that fit.
TEST_F(KindScript, SavedFitLoadsBackAsData) {
  ASSERT_NE(model_, nullptr);
  const Kind& k = kKinds[2];
  const std::string file = k.write(dir_), saved = dir_ + "fit.siso";
  const std::string script = "autoack on\nmenu \"A+B <-> AB Hetero-Association\"\n"
                             "open \"" + file + "\"\ndialog 329 press 1\nsave \"" + file +
                             ".xp\"\nmenu \"" + k.menu + "\"\nmenu \"Global Run\"\n"
                             "save \"" + saved + "\" match \"save fit in\"\n"
                             "input 0 match \"add noise?\"\nmenu \"Save Fit Data\"\n"
                             "dialog 329 press 1\nsave \"" + saved + ".xp\"\n"
                             "drop \"" + saved + "\"\n";
  std::ostringstream out, err;
  ASSERT_EQ(plat::script::RunScript(script, "test", {}, out, err), 0) << err.str() << out.str();
  // Back to the model of the start after the checks (it outlives the run in this process); the
  // switch forgets the fit, which is compared first.
  struct Restore {
    int id;
    void operator()() const {
      std::ostringstream o, e;
      plat::script::RunScript("autoack on\ncommand " + std::to_string(id) + "\n", "test", {}, o, e);
    }
    ~Restore() { (*this)(); }
  } restore{model_->id};
  ASSERT_EQ(GetNExpAllocated(), 2) << out.str();
  const CExperiment &a = *ppAllExperiments[1], &b = *ppAllExperiments[2];
  EXPECT_EQ(b.ExperimentType, SPECTROSCOPY);
  ASSERT_EQ(b.NDAT[1], a.NDAT[1]);
  double moved = 0;
  for (int i = 1; i <= a.NDAT[1]; ++i) {
    EXPECT_NEAR(b.ppCBData[1][i], a.ppCBData[1][i], 1e-12 + 1e-6 * a.ppCBData[1][i]);
    EXPECT_NEAR(b.ppAData[1][i], a.ppAFit[1][i], 1e-5 * (1 + std::fabs(a.ppAFit[1][i])));
    moved += std::fabs(a.ppAFit[1][i] - a.ppAData[1][i]);
  }
  EXPECT_GT(moved, 1e-3);  // the fit is not the data it was fitted to
  restore();
  EXPECT_EQ(SelectedModelRow(), model_);
}


// The data generator run on a loaded velocity experiment writes a synthetic set; loaded again by
// the menu as a new experiment, its scans are the generated data, the steep pile-up at the
// bottom included (the spike filter of the reader is on).
TEST_F(KindScript, GeneratedSetLoadsBackAsData) {
  ASSERT_NE(model_, nullptr);
  ASSERT_TRUE(bDontLoadSpikes);
  const std::string scans = WriteVelocityTemplate(dir_, "scan");
  std::filesystem::create_directories(dir_ + "gen");
  std::string gen;
  for (int f = 1; f <= 4; ++f) gen += " \"" + dir_ + "gen/0000" + std::to_string(f) + ".r00\"";
  const std::string velocity = "menu \"Data/Load New Sedimentation Velocity Data\"\n";
  const std::string script =
      "autoack on\nopen" + scans + "\ninput 1 match \"LOAD FILES\"\ndialog 399 press 1\n"
      "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "run.xp\"\n" + velocity +
      "messagebox Yes match \"switch model?\"\ndialog 307\n"
      "messagebox Yes match \"generate AUC velocity data (set #1)\"\n"
      "input 1 match \"total concentration\"\ninput 0.01002 match \"buffer viscosity\"\n"
      "input 0.99823 match \"buffer density\"\ninput 20 match \"temperature\"\n"
      "input 50000 match \"rotor speed\"\ninput 6.2 match \"meniscus\"\n"
      "input 7.2 match \"bottom\"\ninput 0.01 match \"std of noise\"\n"
      "input 0.003 match \"density of points\"\ninput 500 match \"time interval\"\n"
      "input 4 match \"number of simulated scans\"\n"
      "messagebox No match \"rotor acceleration\"\n"
      "save \"" + dir_ + "gen/velo.dat\" match \"save generated velocity data as\"\n"
      "command 214\nopen" + gen + "\ninput 1 match \"LOAD FILES\"\ndialog 399 press 1\n"
      "save \"" + dir_ + "gen.xp\"\n" + velocity + "command " + std::to_string(model_->id) +
      "\n";
  std::ostringstream out, err;
  ASSERT_EQ(plat::script::RunScript(script, "test", {}, out, err), 0) << err.str() << out.str();
  ASSERT_EQ(GetNExpAllocated(), 2) << out.str();
  const CExperiment &g = *ppAllExperiments[1], &b = *ppAllExperiments[2];
  ASSERT_EQ(g.NFILES, 4);
  ASSERT_EQ(b.NFILES, 4);
  for (int f = 1; f <= 4; ++f) {
    ASSERT_EQ(b.NDAT[f], g.NDAT[f]);
    EXPECT_DOUBLE_EQ(b.pAllParams[f].RealTime, 500.0 * f);
    for (int i = 1; i <= g.NDAT[f]; ++i) {
      EXPECT_NEAR(b.ppRData[f][i], g.ppRData[f][i], 1e-5);
      EXPECT_NEAR(b.ppAData[f][i], g.ppAData[f][i], 1e-5 + 5e-6 * std::fabs(g.ppAData[f][i]));
    }
  }
}


// A surface-binding experiment added after an experiment of another kind keeps the surface
// concentration of A read from its file; the settings shared with the first experiment still
// come from it.
TEST_F(KindScript, SurfaceBindingAfterAnotherKindKeepsItsSurfaceConcentration) {
  const std::string iso = kindfiles::WriteSedIsotherm(dir_), surf = kindfiles::WriteSurfaceBinding(dir_);
  const std::string script = "autoack on\ndialog 695 press 1\ninput 0.73 match \"global vbar\"\n"
                             "save \"" + iso + ".xp\"\ndrop \"" + iso + "\"\n"
                             "dialog 937 press 1\nsave \"" + surf + ".xp\"\ndrop \"" + surf +
                             "\"\nmenu \"Global Run\"\npicture \"" + dir_ + "window.svg\"\n";
  std::ostringstream out, err;
  ASSERT_EQ(plat::script::RunScript(script, "test", {}, out, err), 0) << err.str() << out.str();
  ASSERT_EQ(GetNExpAllocated(), 2);
  const CExperiment &first = *ppAllExperiments[1], &x = *ppAllExperiments[2];
  ASSERT_EQ(x.ExperimentType, SURFBIND);
  EXPECT_FLOAT_EQ(x.xExtinctionCoeffA, 2.0f);
  EXPECT_NE(first.xExtinctionCoeffA, 2.0f);
  EXPECT_EQ(x.xExtinctionCoeffB, first.xExtinctionCoeffB);
  EXPECT_EQ(x.VBAR, first.VBAR);
  EXPECT_NE(Read("window.svg").find("surf conc A = 2.0"), std::string::npos);
}

}  // namespace

namespace {

namespace {
// Three absorbance velocity scans of a step moving out (60 rows, 50000 rpm, 600 s apart), scan
// k at `celsius[k - 1]`, as "<stem>k.RA1"; their names quoted, each after a space.
std::string WriteStepScans(const std::string& stem, const float celsius[3]) {
  std::string names;
  std::vector<float> r(61), a(61);
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= 60; ++i) {
      r[i] = 6.0f + 0.015f * i;
      a[i] = (r[i] > 6.1f + 0.1f * k) ? 0.8f : 0.05f;
    }
    const std::string name = stem + std::to_string(k) + ".RA1";
    std::ofstream(name) << FormatVUZFile("[T OK] velocity", 60, r.data(), a.data(), nullptr, 'R', 1, celsius[k - 1],
                                         50000, 600L * k, 600.0f * k * 2.74e7f, 280, false, 1);
    names += " \"" + name + "\"";
  }
  return names;
}
}  // namespace

// A DLS file in the units of the system's own writer (lag in s, wavelength in m, viscosity in
// poise) holding the field autocorrelation 0.9 exp(-D q^2 tau) of the start model's species at
// 20 C in water: the decay rate is computed here in cgs (D in cm^2/s, q in 1/cm), apart from
// the evaluation. A Global Run under the start model, the DLS experiment alone and after a
// velocity experiment, must then give the data back: baseline 0 and the amplitude 0.9 at zero
// lag. (Against a file with the wavelength in cm the model decays 1e4 times too slowly, nearly
// linearly over the lags, and only a huge amplitude with an equal negative baseline follows it.)
TEST_F(KindScript, DLSOfTheStartModelSpeciesFitsWithZeroBaseline) {
  const double s = 4e-13, M = 50000, vbar = 0.73, rho = 0.99823, T = 293.15;
  const double D = s * 8.314472e7 * T / (M * (1 - vbar * rho));
  const double q = 4 * M_PI * 1.33 * std::sin(M_PI / 4) / 632.8e-7;
  const int n = 41;
  std::vector<float> lag(n + 1), g2(n + 1);
  for (int i = 1; i <= n; ++i) {
    lag[i] = -7.0f + 0.1f * (i - 1);  // 0.1 us .. 1 ms
    const double g1 = 0.9 * std::exp(-D * q * q * std::pow(10.0, lag[i]));
    g2[i] = static_cast<float>(g1 * g1);
  }
  const std::string dls = dir_ + "species.dlsdat";
  ASSERT_TRUE(SaveCurveInDLSFormat(dls.c_str(), n, lag.data(), g2.data(), "dls", 20.0f, 300, 100.0f,
                                   1.33f, 0.01002f, 90.0f, 632.8e-9f, false));
  const float at20[3] = {20.0f, 20.0f, 20.0f};
  const std::string scans = WriteStepScans(dir_ + "scan", at20);
  const std::string velocity = "open" + scans +
                               "\ninput 1 match \"LOAD FILES\"\n"
                               "dialog 399 press 1\ninput 0.73 match \"global vbar\"\n"
                               "save \"" +
                               dir_ +
                               "run.xp\"\n"
                               "menu \"Data/Load New Sedimentation Velocity Data\"\n";
  for (bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "after a velocity experiment" : "alone");
    RemoveAllData();
    const std::string script = "autoack on\n" + (beside ? velocity : std::string()) + "open \"" +
                               dls + "\"\ndialog 694 press 1\nsave \"" + dls + ".xp\"\n" +
                               "menu \"Data/Load New DLS Data\"\nmenu \"Global Run\"\n";
    std::ostringstream out, err;
    ASSERT_EQ(plat::script::RunScript(script, "test", {}, out, err), 0) << err.str() << out.str();
    ASSERT_EQ(GetNExpAllocated(), beside ? 2 : 1);
    const CExperiment& x = *ppAllExperiments[beside ? 2 : 1];
    ASSERT_EQ(x.ExperimentType, DLS);
    EXPECT_NEAR(x.fBufferViscosity, 0.001002, 1e-7);
    EXPECT_NEAR(x.xBaseline, 0, 1e-3);
    // the fitted loading concentration times 1e-5 M is the amplitude at zero lag
    EXPECT_NEAR(1e-5 * M * x.pLocalConcentrations[1], 0.9, 2e-3);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(x.ppAFit[1][i], x.ppAData[1][i], 2e-3) << i;
  }
}

}  // namespace

namespace {

// Anisotropy data recorded in milli-anisotropy (a monomer of 150 mA dimerising towards 250 mA):
// the reader takes the numbers as they stand, so the monomer-dimer dialog takes species
// anisotropies in the same units, and Global Run fits the data with them; a value no anisotropy
// has in any of these units (above 1000) is refused naming the field.
TEST_F(KindScript, AnisotropyInMilliUnitsIsTakenWithItsSpeciesValues) {
  ASSERT_NE(model_, nullptr);
  const std::string file = dir_ + "milli.faniso";
  std::ofstream(file) << "0.100000 160.0\n0.300000 175.0\n1.000000 200.0\n3.000000 222.0\n"
                         "10.000000 238.0\n30.000000 245.0\n";
  const std::string script =
      "autoack on\ncommand 197\nopen \"" + file + "\"\n"
      "dialog 1052 466=1 461=150 462=250 press 1\nsave \"" + file + ".xp\"\n"
      "menu \"Data/Load New Steady-State Anisotropy Data\"\n"
      "dialog 1052 461=1001 press 1,2\nmessagebox OK match \"monomer: 1001 must be from 0 to 1000\"\n"
      "menu \"Experiment Parameters\"\nmenu \"Global Run\"\n";
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "test", {}, out, err);
  struct Restore {
    int id;
    ~Restore() {
      std::ostringstream o, e;
      plat::script::RunScript("autoack on\ncommand " + std::to_string(id) + "\n", "test", {}, o, e);
    }
  } restore{model_->id};
  ASSERT_EQ(rc, 0) << err.str() << out.str();
  ASSERT_EQ(GetNExpAllocated(), 1);
  const CExperiment& x = *ppAllExperiments[1];
  ASSERT_EQ(x.ExperimentType, ANISOTROPY);
  EXPECT_FLOAT_EQ(x.LocalAnisotropySpecies[1], 150.0f);
  EXPECT_FLOAT_EQ(x.LocalAnisotropySpecies[2], 250.0f);
  // The model is the average of the species' values: in their units, between them.
  ASSERT_NE(x.ppAFit, nullptr);
  for (int i = 1; i <= x.NDAT[1]; ++i) {
    EXPECT_GE(x.ppAFit[1][i], 150.0f - 1e-3f) << i;
    EXPECT_LE(x.ppAFit[1][i], 250.0f + 1e-3f) << i;
  }
}

}  // namespace

// A velocity set loaded through its menu item: a scan with one row of 1e30 fringes, or one at
// speed whose omega square t is 0 after 2000 s (the runs took it as unsedimented and refused the
// rotor as "too slow rotor acceleration", leaving the model at 0), refuses the set naming the
// file and the line; the same three scans with an ordinary signal and header load.
namespace {
// Interference scan k of a set at 40000 rpm, 1000·k s after the start (its omega square t that
// of a rotor at speed from 100 s, or `w2t` when that is 0 or more); its third row's signal
// `damaged` when not 0.
std::string WriteInterferenceScan(const std::string& dir, int k, double w2t, double damaged) {
  const double w2 = std::pow(2 * M_PI * 40000 / 60, 2);
  const int t = 1000 * k;
  std::string text = "[T OK] interference\n" +
                     plat::CFormat("P 1 20.0 40000 %d %.4e 660 1\n", t, w2t < 0 ? w2 * (t - 100) : w2t);
  for (int i = 0; i < 200; ++i) {
    const double r = 6.0 + 0.005 * i, a = 0.5 * (1 + std::tanh((r - 6.2 - 0.05 * k) / 0.02));
    text += plat::CFormat("   %.4f  %.5e \n", r, i == 2 && damaged != 0 ? damaged : a);
  }
  const std::string path = dir + "s" + std::to_string(k) + ".ip1";
  std::ofstream(path) << text;
  return path;
}
}  // namespace

TEST_F(KindScript, VelocityScansBeyondTheirSignalOrUnsedimentedAreRefusedNamingFileAndLine) {
  auto write = [&](int k, double w2t, double damaged) { return WriteInterferenceScan(dir_, k, w2t, damaged); };
  struct Case {
    double w2t, signal;  // of the second scan: -1 its ordinary omega square t, 0 its own signal
    const char* says;
  } cases[] = {{-1, 1e30, "s2.ip1\\nline 5: signal (fringes): 1e+30 must be from -10000 to 10000"},
               {0, 0, "s2.ip1, line 2: omega square t 0 after 2000 s at 40000 rpm"},
               {-1, 0.3, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says ? c.says : "ordinary");
    RemoveAllData();
    const std::string s1 = write(1, -1, 0), s2 = write(2, c.w2t, c.signal), s3 = write(3, -1, 0);
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("autoack on\nopen \"" + s1 + "\" \"" + s2 + "\" \"" + s3 +
                                               "\"\ninput 1 match \"every n\"\n" +
                                               (c.says ? "" : "dialog 399 press 1\ninput 0.73 match \"global vbar\"\nsave \"" + dir_ + "v.xp\"\n") + "command 200\n",
                                           "test", {}, out, err);
    ASSERT_EQ(rc, 0) << err.str() << out.str();
    const bool refused = out.str().find("messagebox\tLOAD ERROR\t") != std::string::npos;
    EXPECT_EQ(refused, c.says != nullptr) << out.str();
    if (c.says) {
      EXPECT_NE(out.str().find(c.says), std::string::npos) << out.str();
    }
    EXPECT_EQ(ppAllExperiments[1] != nullptr && ppAllExperiments[1]->bIsLoaded, c.says == nullptr);
  }
}

// An experiment file whose NFILES differs from the scans it names (2147483648, or a line repeated
// above it, which moves every item by one) is refused by a drop on the window naming the file and
// the line; the file as saved loads.
TEST_F(KindScript, AnExperimentFileCountThatDiffersFromItsDataNamesTheFileAndLine) {
  std::string names;
  for (int k = 1; k <= 3; ++k) names += " \"" + WriteInterferenceScan(dir_, k, -1, 0) + "\"";
  std::ostringstream out, err;
  ASSERT_EQ(plat::script::RunScript("autoack on\nopen" + names + "\ninput 1 match \"every n\"\ndialog 399 press 1\n" +
                                        "input 0.73 match \"global vbar\"\nsave \"" + dir_ + "v.xp\"\ncommand 200\n",
                                    "test", {}, out, err),
            0)
      << err.str() << out.str();
  std::string saved;
  ASSERT_TRUE(plat::ReadFile(dir_ + "v.xp", saved));
  const std::size_t at = saved.find("\n3 (NFILES)");
  ASSERT_NE(at, std::string::npos);
  const std::string line = std::to_string(2 + std::count(saved.begin(), saved.begin() + static_cast<long>(at), '\n'));
  std::string big = saved, repeated = saved;
  big.replace(at + 1, 1, "2147483648");
  std::size_t from = 0;  // line 20 (a switch of the fit) written twice
  for (int l = 1; l < 20; ++l) from = repeated.find('\n', from) + 1;
  repeated.insert(from, repeated.substr(from, repeated.find('\n', from) + 1 - from));
  struct Case {
    const char* name;
    const std::string* text;
    std::string says;
  } cases[] = {{"big.xp", &big, ", line " + line + ": NFILES: 2147483648 differs from the 3 data files loaded"},
               {"repeated.xp", &repeated, ", line " + line + ": NFILES: "},
               {"saved.xp", &saved, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveAllData();
    std::ofstream(dir_ + c.name) << *c.text;
    std::ostringstream o, e;
    const std::string answers = c.says.empty() ? "input 0.73 match \"volume at 20C\"\n" : "";
    ASSERT_EQ(plat::script::RunScript("autoack on\n" + answers + "drop \"" + dir_ + c.name + "\"\n", "test", {}, o, e), 0)
        << e.str() << o.str();
    const std::size_t error = o.str().find("messagebox\tLOAD ERROR\t" + dir_ + c.name + c.says);
    EXPECT_EQ(error != std::string::npos, !c.says.empty()) << o.str();
    EXPECT_EQ(ppAllExperiments[1] != nullptr && ppAllExperiments[1]->bIsLoaded, c.says.empty());
  }
}

// A temperature typed in the experiment dialog is every scan's; the experiment file saved after
// it reopened gave it to the dialog only, its scans (and so an equilibrium model) at their files'
// temperatures. Beside it, scans at temperatures of their own, nothing typed, reopen at theirs.
TEST_F(KindScript, ATemperatureTypedForTheExperimentIsEveryScansAgainWhenItsFileIsReopened) {
  const float own[3] = {19.9f, 20.0f, 20.1f};
  const std::string names = WriteStepScans(dir_ + "t", own);
  for (const char* typed : {"", " 736=19.8"}) {
    SCOPED_TRACE(*typed ? "typed 19.8" : "nothing typed");
    RemoveAllData();
    std::ostringstream out, err;
    ASSERT_EQ(plat::script::RunScript("autoack on\nopen" + names + "\ninput 1 match \"every n\"\ndialog 399" + typed +
                                          " press 1\ninput 0.73 match \"global vbar\"\nsave \"" + dir_ +
                                          "t.xp\"\ncommand 200\n",
                                      "test", {}, out, err),
              0)
        << err.str() << out.str();
    RemoveAllData();
    ASSERT_EQ(plat::script::RunScript("autoack on\ninput 0.73 match \"volume at 20C\"\ndrop \"" + dir_ + "t.xp\"\n",
                                      "test", {}, out, err),
              0)
        << err.str() << out.str();
    ASSERT_TRUE(ppAllExperiments[1] != nullptr && ppAllExperiments[1]->bIsLoaded) << out.str();
    const CExperiment& x = *ppAllExperiments[1];
    ASSERT_EQ(x.NFILES, 3);
    for (int f = 1; f <= 3; ++f) {
      const float expected = *typed ? 19.8f : own[f - 1];
      bool found = false;  // the scans are in the experiment in an order of their own
      for (int g = 1; g <= 3; ++g) found = found || x.pAllParams[g].Temperature == expected;
      EXPECT_TRUE(found) << expected;
    }
    EXPECT_NEAR(x.fAverageTemperature, *typed ? 19.8f : 20.0f, 1e-4);
  }
}
