// The isotherm overview export: panels assembled by number, their files and the control file,
// and the start of the plotting program.
#include "experiments/xpgussi.h"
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
  const auto n1 = [&](const char* suffix) { return Read(t + "sisotherm_1" + suffix); };
  EXPECT_EQ(n1("_xppattern.dat"), "1 1 3 6 1\n2 1 2 19 1\n");
  EXPECT_EQ(Lines(n1(".dat")).size(), 5u);
  EXPECT_EQ(Lines(n1(".dat"))[3], "1.000000e+00 2.010000e+02");
  EXPECT_EQ(Lines(n1("_resdat.dat"))[0], "1.000000e+00 5.000000e-01");
  EXPECT_EQ(n1("_prettyxppattern.dat"), "1 1 3\n2 1 2\n");
  // The titration panel: molar ratio and heats in kcal.
  const auto n2 = [&](const char* suffix) { return Read(t + "iisotherm_2" + suffix); };
  EXPECT_EQ(n2("_xppattern.dat"), "1 1 4 11 5\n");
  EXPECT_EQ(Lines(n2(".dat"))[1], "2.000000e+00 3.020000e-01");
  EXPECT_EQ(Lines(n2("_prettyfit.dat"))[0], "1.000000e+00 2.000000e+00");
  EXPECT_EQ(Read(t + "2dplotcontrolfile.dat"),
            "1 0 1 0 " + t + "sisotherm_1.dat\n1 0 1 0 " + t + "iisotherm_2.dat\n");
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

}  // namespace
