// The velocity experiment's dialog and the Lamm settings through the whole program: a value
// typed there is refused naming its field, or taken and run to a finite model.
#include <cmath>
#include <filesystem>

#include "evaluation/families.h"
#include "experiments/txpbox.h"
#include "fields/numbersweep.h"
#include "fitting/velocityfit_fixture.h"
#include "lamm/lammfixture.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "resources/xptemplates.h"

using numbersweep::hb;
using numbersweep::NumberEntry;

namespace {

class FieldRuns : public VelocityFitTest {
 protected:
  // A run of the model on the experiment as it now is; its every point is a number.
  void RunAndCheck(CExperiment& x) {
    W().CmSimulate();
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i)
        if (!std::isfinite(x.ppAFit[k][i])) {
          ADD_FAILURE() << "scan " << k << " point " << i << ": " << x.ppAFit[k][i];
          return;
        }
  }
};

TEST_F(FieldRuns, VelocityDialogAndLammSettingsTakeOnlyValuesThatRun) {
  auto x = MakeExperiment(Times(6, 2000, 600), 60);
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  RunAndCheck(*x);
  ASSERT_GT(x->ppAFit[x->NFILES][50], 0.5f) << "the run computes a boundary";
  std::vector<NumberEntry> entries;
  for (const NumberField& f : XPNumberFields(399)) {
    if (XPFieldLabel(399, f.id).empty()) continue;  // shown in no row of the template
    entries.push_back({"velocity experiment", f.name, f.quantity, [this, f, &x](const std::string& text) {
                         std::vector<std::pair<int, std::string>> set = {{f.id, text}};
                         if (f.whenChecked) set.push_back({f.whenChecked, "1"});
                         hb().expectDialog("399", set);
                         W().CmModifyExperiment(1);
                         if (numbersweep::DialogTaken()) RunAndCheck(*x);
                       }, "399"});
  }
  for (const NumberField& f : LammNumberFields())
    entries.push_back({"Lamm settings", f.name, f.quantity, [this, f, &x](const std::string& text) {
                         hb().expectDialog("880", {{f.id, text}});
                         // Not kept as the start-up default.
                         numbersweep::DecliningQuestions([this] { W().GetLammEqParameters(); });
                         if (numbersweep::DialogTaken()) RunAndCheck(*x);
                       }, "880"});
  numbersweep::Sweep(entries);
}

}  // namespace

namespace {

// A boxes' text of the last command.
std::string ShownBoxes() {
  std::string boxes;
  for (const auto& e : hb().transcript())
    if (e.kind == "messagebox") boxes += e.text + "\n";
  return boxes;
}

// Max dc/c 1e-20 was taken by the Lamm settings, kept as the start-up default at the user's
// word, and every Global Run after it wrote past the solver's vectors (its last fallback grew
// the grid after its last rebuild) and aborted, in that session and every one after. The dialog
// now refuses a max dc/c below the least that runs in seconds, naming the field, and keeps
// nothing; a settings file saved with it by an earlier version loads the least, said; 0.01
// beside it is taken and runs as ever. The solver itself, handed 1e-20 all the same, ends its
// run with its boxes on vectors that fit its grid (the address sanitizer's pass runs this
// program).
TEST_F(FieldRuns, AMaxDcOverCBelowTheLeastIsRefusedAndNeverAbortsARun) {
  auto x = MakeExperiment(Times(6, 2000, 600), 60);
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  const double kept = UserRelativeIncrease;
  hb().clear();
  hb().setTranscriptSink([](const plat::headless::Event& ev) {
    if (ev.kind == "messagebox" && ev.caption == "Input Error") hb().expectDialog("880", {}, {plat::IDCANCEL});
  });
  hb().expectDialog("880", {{872, "1e-20"}});
  hb().expectMessageBox("max dc/c", plat::IDOK);
  W().GetLammEqParameters();
  hb().setTranscriptSink({});
  EXPECT_NE(ShownBoxes().find("max dc/c: 1e-20 must be from 0.005 to 2"), std::string::npos) << ShownBoxes();
  EXPECT_EQ(UserRelativeIncrease, kept);
  EXPECT_FALSE(std::filesystem::exists(INILAMMPREFSFILE)) << "nothing was kept as the start-up default";

  hb().clear();
  hb().expectDialog("880", {{872, "0.01"}});
  hb().expectMessageBox("startup default", plat::IDYES);
  W().GetLammEqParameters();
  EXPECT_EQ(UserRelativeIncrease, 0.01);
  ASSERT_TRUE(std::filesystem::exists(INILAMMPREFSFILE));
  RunAndCheck(*x);
  EXPECT_GT(x->ppAFit[x->NFILES][50], 0.5f) << "the run computes a boundary";

  // A file an earlier version saved with 1e-20 loads the least, said with its line.
  std::string text;
  ASSERT_TRUE(plat::ReadFile(INILAMMPREFSFILE, text));
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  lines[16] = "9.99999968e-21";
  std::string back;
  for (const std::string& l : lines) back += l + "\n";
  ASSERT_TRUE(plat::WriteFileAtomic(INILAMMPREFSFILE, back));
  hb().clear();
  hb().expectMessageBox("Lamm settings file", plat::IDOK);
  W().ReadLammEqParameterPreferences();
  EXPECT_NE(ShownBoxes().find("line 17: max dc/c: 9.99999968e-21 must be from 0.005 to 2; 0.005 is used"),
            std::string::npos) << ShownBoxes();
  EXPECT_EQ(UserRelativeIncrease, 0.005);

  // The solver handed the value no reader takes, on the example's two species (the run that
  // aborted): every pass fails, and the last fallback's passes run on vectors of their grid.
  std::vector<double> times;
  for (int i = 0; i < 12; i++) times.push_back(900 + 600.0 * i);
  hb().clear();
  hb().setAutoAcknowledge(true);
  for (const auto& [sed, d] : {std::pair<double, double>{2.8, 4.41337e-7}, {8.4, 6.62006e-7}}) {
    LammSetup S(sed, d, 50000, times, 150, 5.95, 6.944);
    S.StartValues();
    S.userrinc = 1e-20;
    S.fitleft = 6.005;
    S.fitright = 6.889;
    CLammIdeal& p = S.Load();
    EXPECT_NE(p.CLRunSedimentation(), 0);
    EXPECT_EQ(p.CLnGridSize, p.CLAllocatedGridSize());
  }
  hb().setAutoAcknowledge(false);
  EXPECT_NE(ShownBoxes().find("cannot be computed: its time steps"), std::string::npos) << ShownBoxes();
}

// The tops of two ranges through Global Run. A global v-bar of 5 ml/g (its range is above 0
// and at most 5) gives a species whose D follows from s and M a negative D: the solver's boxes
// named no field and the model was zero; the run now refuses, naming the setting and why, and
// 0.73 beside it runs. s at the ends of its range, ±1e5 S, stepped for more than ten minutes: a
// boundary that crossed the cell long before the first scan now ends in no time at its
// equilibrium (nothing left in the body of the cell, a zero model in the fit window, said), beside
// 4 S that still forms a boundary.
TEST_F(FieldRuns, TheTopsOfVbarAndSRunOrAreRefusedNamingTheSetting) {
  auto x = MakeExperiment(Times(6, 2000, 600), 60);
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  pfSed[1] = s;
  const float keptD = pfDiffCoeff[1], keptVbar = VBAR20;
  bFitMandS = true;
  pfDiffCoeff[1] = 50000;  // M, g/mol
  for (float vbar : {5.0f, 0.73f}) {
    SCOPED_TRACE(vbar);
    VBAR20 = vbar;
    hb().clear();
    hb().setAutoAcknowledge(true);
    RunAndCheck(*x);
    hb().setAutoAcknowledge(false);
    if (vbar == 5.0f) {
      EXPECT_NE(ShownBoxes().find("global vbar at 20C 5 ml/g leaves no buoyancy"), std::string::npos) << ShownBoxes();
      EXPECT_EQ(ShownBoxes().find("CLammIdeal"), std::string::npos) << ShownBoxes();
    } else {
      EXPECT_EQ(ShownBoxes(), "");
      EXPECT_GT(x->ppAFit[x->NFILES][50], 0.5f) << "the run computes a boundary";
    }
  }
  VBAR20 = keptVbar;
  bFitMandS = false;
  pfDiffCoeff[1] = keptD;
  // the model itself: no baselines or loading solved beside it
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = false;
  bAutoVaryConc = false;
  for (float sed : {1e5f, -1e5f, s}) {
    SCOPED_TRACE(sed);
    pfSed[1] = sed;
    hb().clear();
    hb().setAutoAcknowledge(true);
    RunAndCheck(*x);
    hb().setAutoAcknowledge(false);
    if (sed == s) {
      EXPECT_EQ(ShownBoxes(), "");
      EXPECT_GT(x->ppAFit[x->NFILES][50], 0.5f) << "a boundary";
    } else {
      EXPECT_EQ(x->ppAFit[x->NFILES][30], 0.0f) << "nothing in the body of the cell";
      // and nothing in the fit window: a zero model, said as such and in no other box
      EXPECT_EQ(ShownBoxes().rfind("experiment #1: the model came out 0 at every point of the fit window", 0), 0u)
          << ShownBoxes();
    }
  }
  bAutoVaryConc = true;
}

// Solvent and cell values the dialog refuses, stored in an experiment (a file written before the
// dialog checked them, or edited by hand): Global Run leaves the experiment out naming the value,
// where v-bar 0 used to give the chi-square of a zero model and a bottom of 1e30 the solver's
// boxes. The values beside them run.
TEST_F(FieldRuns, StoredValuesTheDialogRefusesKeepTheExperimentOutOfTheRunNamingThem) {
  auto x = MakeExperiment(Times(6, 2000, 600), 60);
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  float CExperiment::*const stored[] = {&CExperiment::VBAR, &CExperiment::fBufferDensity,
                                        &CExperiment::fBufferViscosity, &CExperiment::Meniscus,
                                        &CExperiment::Bottom, &CExperiment::fAverageTemperature};
  std::vector<float> kept;
  for (auto f : stored) kept.push_back((*x).*f);
  const struct {
    float CExperiment::*field;
    float value;
    const char* says;  // empty: runs
  } cases[] = {
      {&CExperiment::VBAR, 0.0f, "experiment #1: v-bar (ml/g) 0 must be from 0.01 to 5"},
      {&CExperiment::fBufferDensity, -1.0f, "buffer density (g/ml) -1 must be from 0.5 to 5"},
      {&CExperiment::fBufferViscosity, 0.0f, "buffer viscosity (P) 0 must be from 0.0001 to 1000"},
      // Each in its range, but no buoyancy between them, or floating in water what the global
      // v-bar sinks: the zero model of reduced chi-square 369, and a floating species, silently.
      {&CExperiment::VBAR, 1.001773f, "v-bar (ml/g) 1.00177 with buffer density (g/ml) 0.99823 leaves no buoyancy"},
      {&CExperiment::fBufferDensity, 1.0f / 0.73f, "leaves no buoyancy a run can use"},
      {&CExperiment::VBAR, 5.0f, "v-bar (ml/g) 5 floats a particle in water at 20 C"},
      {&CExperiment::fBufferDensity, 1.2f, ""},  // a dense buffer (sucrose, CsCl) runs
      {&CExperiment::Meniscus, -1.0f, "meniscus (cm) -1 must be from 1 to 20"},
      {&CExperiment::Meniscus, 1e-45f, "meniscus (cm) 1.4013e-45 must be from 1 to 20"},
      {&CExperiment::Bottom, 1e30f, "bottom (cm) 1e+30 must be from 1 to 20"},
      {&CExperiment::fAverageTemperature, -300.0f, "Temperature -300 must be above -273.15"},
      {&CExperiment::Meniscus, 7.5f, "the meniscus (7.5 cm) must be at a smaller radius than the bottom"},
      {&CExperiment::Meniscus, 5.9f, ""},
      {&CExperiment::VBAR, 0.74f, ""},
      {&CExperiment::fAverageTemperature, 4.0f, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.says) + " " + std::to_string(c.value));
    for (std::size_t k = 0; k < kept.size(); ++k) (*x).*stored[k] = kept[k];
    (*x).*c.field = c.value;
    hb().clear();
    if (*c.says) hb().expectMessageBox("cannot evaluate", plat::IDOK);
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0.0f;
    RunAndCheck(*x);
    std::string boxes;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox") boxes += e.text + "\n";
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    if (*c.says) {
      EXPECT_NE(boxes.find(c.says), std::string::npos) << boxes;
    } else {
      EXPECT_EQ(boxes, "");
      EXPECT_GT(x->ppAFit[x->NFILES][50], 0.5f) << "the run computes a boundary";
    }
  }
  // A meniscus or bottom of 0 is one not yet set, which the run asks for.
  x->Meniscus = 0;
  EXPECT_EQ(StoredSedimentationFault(*x), "");
  x->Meniscus = 5.9f;
  x->Bottom = 0;
  EXPECT_EQ(StoredSedimentationFault(*x), "");
}

}  // namespace
