// The isotherm overview export: panels assembled by number, their files and the control file,
// and the start of the plotting program.
#include <cmath>

#include "evaluation/physconstants.h"
#include "experiments/xpgussi.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "platform/sys/process.h"
#include "xp_fixture.h"

namespace {

std::vector<std::string> g_argv;
void Record(const std::vector<std::string>& argv) { g_argv = argv; }

class IsothermOverview : public XpTest {
 protected:
  CExperiment* Put(int slot, EXPERIMENTTYPE e, DATATYPE t, int npoints) {
    auto* x = new CExperiment;
    x->ExperimentType = e;
    x->DataType = t;
    EXPECT_TRUE(x->CreateDummyDataStructures(1, npoints, nullptr, nullptr, nullptr));
    for (int i = 1; i <= npoints; ++i) {
      x->ppAData[1][i] = 100.0f * slot + i;
      x->ppAFit[1][i] = 2000.0f;
      x->ppARes[1][i] = 0.5f;
    }
    x->bIsActive = x->bIsLoaded = true;
    x->iExperimentNumber = slot;
    ppAllExperiments[slot] = x;
    return x;
  }
  // The program numbers its exports on from its earlier ones: the number of the export whose
  // data file is `stem`N.dat in this test's fresh temp folder (0 when there is none).
  static int ExportNumber(const std::string& stem) {
    for (const auto& e : std::filesystem::directory_iterator(TEMPPATH)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(stem, 0) != 0 || name.size() <= stem.size() + 4) continue;
      const std::string n = name.substr(stem.size(), name.size() - stem.size() - 4);
      if (name.compare(name.size() - 4, 4, ".dat") == 0 && n.find_first_not_of("0123456789") == std::string::npos)
        return std::stoi(n);
    }
    return 0;
  }
};

TEST_F(IsothermOverview, PanelsFilesAndControlFile) {
  W();
  Put(1, ISOTHERM, SWISOTHERMDATA, 3);
  Put(2, ISOTHERM, SWLIMITSISOTHERM, 2);
  Put(3, ITC, TITRATION, 4);
  const std::string exe = std::string(TALVORNPATH) + "bin/tessaplot.exe";
  std::filesystem::create_directories(std::string(TALVORNPATH) + "bin");
  std::ofstream(exe) << "";
  plat::SetProcessHook(&Record);
  // Panel 1: 1 and 2 combine, 3 (a titration) is skipped silently, 1 again is refused and so is
  // every entry after it; 0 ends the panel.
  for (const char* n : {"1", "2", "3", "1"}) hb().expectInput("panel 1", n);
  hb().expectMessageBox("", plat::IDOK);
  hb().expectInput("panel 1", "2");
  hb().expectMessageBox("", plat::IDOK);
  hb().expectInput("panel 1", "0");
  hb().expectMessageBox("add another panel", plat::IDYES);
  for (const char* n : {"3", "1", "0"}) hb().expectInput("panel 2", n);
  hb().expectMessageBox("add another panel", plat::IDNO);
  for (int b : {plat::IDYES, plat::IDNO, plat::IDYES, plat::IDNO}) hb().expectMessageBox("plot", b);
  W().CmPlotIsotherm2D();
  plat::SetProcessHook(nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);

  const std::string t = TEMPPATH;
  // The limits isotherm joins an s-value panel; the panel takes the letter of its first entry.
  const int first = ExportNumber("sisotherm_");
  ASSERT_GT(first, 0);
  const std::string s1 = "sisotherm_" + std::to_string(first), i2 = "iisotherm_" + std::to_string(first + 1);
  const auto n1 = [&](const char* suffix) { return Read(t + s1 + suffix); };
  EXPECT_EQ(n1("_xppattern.dat"), "1 1 3 6 1\n2 1 2 19 1\n");
  ASSERT_EQ(Lines(n1(".dat")).size(), 5u);
  EXPECT_EQ(Lines(n1(".dat"))[3], "1.000000e+00 2.010000e+02");
  EXPECT_EQ(Lines(n1("_resdat.dat"))[0], "1.000000e+00 5.000000e-01");
  EXPECT_EQ(n1("_prettyxppattern.dat"), "1 1 3\n2 1 2\n");
  // The titration panel: molar ratio and heats in kcal.
  const auto n2 = [&](const char* suffix) { return Read(t + i2 + suffix); };
  EXPECT_EQ(n2("_xppattern.dat"), "1 1 4 11 5\n");
  EXPECT_EQ(Lines(n2(".dat"))[1], "2.000000e+00 3.020000e-01");
  EXPECT_EQ(Lines(n2("_prettyfit.dat"))[0], "1.000000e+00 2.000000e+00");
  EXPECT_EQ(Read(t + "2dplotcontrolfile.dat"),
            "1 0 1 0 " + t + s1 + ".dat\n1 0 1 0 " + t + i2 + ".dat\n");
  EXPECT_EQ(g_argv, (std::vector<std::string>{exe, "1000", t + "2dplotcontrolfile.dat"}));
}

TEST_F(IsothermOverview, SignalFractionPanelHasALetterOfItsOwn) {
  W();
  Put(1, ISOTHERM, SIGFRACTCOMPLEXISOTHERM, 2);
  hb().expectInput("panel 1", "1");
  hb().expectInput("panel 1", "0");
  hb().expectMessageBox("add another panel", plat::IDNO);
  for (int k = 0; k < 4; ++k) hb().expectMessageBox("plot", plat::IDNO);
  hb().expectMessageBox("", plat::IDOK);  // no plotting program installed
  W().CmPlotIsotherm2D();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  bool lettered = false;
  for (const auto& e : std::filesystem::directory_iterator(TEMPPATH))
    lettered = lettered || e.path().filename().string().rfind("fisotherm_", 0) == 0;
  EXPECT_TRUE(lettered);
  EXPECT_TRUE(Seen("could not find module " + std::string(TALVORNPATH) + "bin/tessaplot.exe"));
}

TEST_F(IsothermOverview, NoPanelWritesNothingAndAsksNothingFurther) {
  W();
  Put(1, ISOTHERM, SWISOTHERMDATA, 2)->bIsActive = false;  // inactive: refused
  hb().expectInput("panel 1", "1");
  hb().expectMessageBox("incompatible", plat::IDOK);
  hb().expectInput("panel 1", "7");  // beyond the filled slots: no experiment, refused
  hb().expectMessageBox("incompatible", plat::IDOK);
  hb().expectInput("panel 1", "0");
  W().CmPlotIsotherm2D();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(std::filesystem::exists(std::string(TEMPPATH) + "2dplotcontrolfile.dat"));
}


// The 3D export: data at standard conditions, the concentration grids and the model matrix of
// the current model at the grid points.
TEST_F(IsothermOverview, ThreeDExportWritesDataAndGridsThenNeedsTheModel) {
  W();
  const bool keepModel = bHetABC;
  const double keepCorr = CtotHetACorrection;
  const float keep[] = {logHetKa, SHetA, SHetB, SHetAB};
  bHetABC = true;  // A + B <-> AB
  CtotHetACorrection = 2.0;
  logHetKa = 5.0f;
  SHetA = 3.0f;
  SHetB = 5.0f;
  SHetAB = 7.0f;
  for (int slot : {1, 2, 3}) {
    CExperiment* x = Put(slot, ISOTHERM, slot == 3 ? MWISOTHERMDATA : SWISOTHERMDATA, 3);
    x->fBufferViscosity = STANDARDVISCOSITY;
    x->fBufferDensity = STANDARDDENSITY;
    x->VBAR = 0.73f;
    x->Pathlength = x->xConcentrationFactor = 1.0f;
    x->xExtinctionCoeffA = 1.0f;
    x->xExtinctionCoeffB = 2.0f;
    x->PCIsoNComp = 2;
    for (int i = 1; i <= 3; ++i) {
      x->ppCAData[1][i] = 1e-6f * i * slot;
      x->ppCBData[1][i] = 4e-6f * i;
    }
  }
  ppAllExperiments[2]->bConcCorrectionLocalAllowed = true;
  hb().expectMessageBox("enter numbers of experiments", plat::IDOK);
  // 1 and 2 combine; 3 is of another kind, 1 again is a repeat: both refused; 40 is no slot
  // and is asked again with the reason.
  for (const char* n : {"1", "2", "3"}) hb().expectInput("include dat from xp", n);
  hb().expectMessageBox("data type incompatible for combining into same plot", plat::IDOK);
  hb().expectInput("include dat from xp", "40");
  hb().expectInput("include dat from xp", "1");
  hb().expectMessageBox("data type incompatible for combining into same plot", plat::IDOK);
  hb().expectInput("include dat from xp", "0");
  hb().expectInput("display [Atot] min", "2e-7");
  hb().expectInput("display [Btot] min", "-1");  // not positive: the suggestion, 0.2 × 4e-6
  hb().expectInput("display [Atot] max", "5e-5");
  hb().expectInput("display [Btot] max", "9e-5");
  hb().expectInput("# concentrations per decade", "4");  // nearest: 5
  ASSERT_TRUE(hb().window().Command(350));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // The suggestions: a fifth of the smallest and five times the largest concentration.
  const auto suggested = [&](const std::string& prompt) {
    for (const auto& e : hb().transcript())
      if (e.kind == "input" && e.text == prompt) {
        const size_t at = e.answer.find("suggested ");
        return std::stod(e.answer.substr(at + 10));
      }
    return -1.0;
  };
  EXPECT_NEAR(suggested("display [Atot] min"), 2e-7, 1e-12);
  EXPECT_NEAR(suggested("display [Btot] min"), 8e-7, 1e-12);
  EXPECT_NEAR(suggested("display [Atot] max"), 6e-5, 1e-10);  // A of experiment 2 corrected
  EXPECT_NEAR(suggested("display [Btot] max"), 6e-5, 1e-10);

  ASSERT_GT(ExportNumber("isotherm_"), 0);
  const std::string t = std::string(TEMPPATH) + "isotherm_" + std::to_string(ExportNumber("isotherm_"));
  const auto data = Lines(Read(t + ".dat"));
  ASSERT_EQ(data.size(), 6u);
  const auto row = [&](size_t k) {
    std::istringstream in(data[k]);
    std::vector<double> v(3);
    in >> v[0] >> v[1] >> v[2];
    return v;
  };
  // In standard buffer s20,w is the measured s; experiment 2's A carries its correction.
  const std::vector<std::vector<double>> expect = {{3e-6, 12e-6, 103}, {12e-6, 12e-6, 203}};
  for (size_t k : {2u, 5u}) {
    const auto v = row(k);
    const auto& e = expect[k == 2 ? 0 : 1];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[c], e[c], 1e-5 * e[c]) << k << " " << c;
  }
  EXPECT_EQ(Read(t + "_xppattern.dat"), "3 3 ");
  // A: 1e-7 (the start of the decade of 2e-7), 2, 4, 6, 8e-7, 1e-6 ... up to the first value
  // at or above 5e-5: 6e-5.
  const auto ca = Lines(Read(t + "_catotmat.dat"));
  const auto cb = Lines(Read(t + "_cbtotmat.dat"));
  ASSERT_EQ(ca.size(), 14u);
  ASSERT_EQ(cb.size(), 14u);  // one row per A value
  EXPECT_EQ(ca[0].substr(0, 13), "1.000000e-07 ");
  EXPECT_EQ(ca[13].substr(0, 13), "6.000000e-05 ");
  // B from the suggested 8e-7: 1e-7, 2, 4, 6, 8e-7, 1e-6, ... 8e-5, 1e-4: the columns.
  std::string columns, row1;
  for (const char* b : {"1", "2", "4", "6", "8"}) columns += std::string(b) + ".000000e-07 ";
  for (const char* b : {"1", "2", "4", "6", "8"}) columns += std::string(b) + ".000000e-06 ";
  for (const char* b : {"1", "2", "4", "6", "8"}) columns += std::string(b) + ".000000e-05 ";
  columns += "1.000000e-04 ";
  EXPECT_EQ(cb[0], columns);
  EXPECT_EQ(cb[13], columns);
  for (int j = 0; j < 16; ++j) row1 += "2.000000e-07 ";
  EXPECT_EQ(ca[1], row1);
  // The model: the signal-weighted s of A + B at each grid pair (εA 1, εB 2).
  const auto fit = Lines(Read(t + "_fitmat.dat"));
  ASSERT_EQ(fit.size(), 14u);
  for (size_t i : {0u, 6u, 13u}) {
    std::istringstream ain(ca[i]), bin(cb[i]), fin(fit[i]);
    for (int j = 0; j < 16; ++j) {
      double a, b, y;
      ain >> a;
      bin >> b;
      fin >> y;
      const double p = a + b + 1e-5, ab = (p - std::sqrt(p * p - 4 * a * b)) / 2;
      const double expect = (3 * (a - ab) + 2 * 5 * (b - ab) + 3 * 7 * ab) / (a + 2 * b);
      EXPECT_NEAR(y, expect, 1e-5 * expect) << i << " " << j;
    }
  }
  EXPECT_TRUE(std::filesystem::exists(t + "_resmat.dat"));
  EXPECT_FALSE(bInOptimization);

  // Not a two-component system: nothing is asked.
  bHetABC = false;
  hb().clear();
  W().CmPlotIsotherm3D();
  EXPECT_TRUE(hb().transcript().empty());
  bHetABC = keepModel;
  CtotHetACorrection = keepCorr;
  logHetKa = keep[0];
  SHetA = keep[1];
  SHetB = keep[2];
  SHetAB = keep[3];
}

}  // namespace
